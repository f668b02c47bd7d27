/*
 * Discovery reads of the second message generation. Each method hands runQuery a command code, a
 * function that fills the request body and one that copies the matching answer arm into blocks the
 * caller will own. A record is copied whole first, then each counted array in it gets a block of
 * its own. The copy functions need not clean up: when a block cannot be had, the set is marked
 * failed, and runQuery releases every block made and returns an error.
 */
#include "discovery/ZIRE_DiscoveryAccess_2_0_Impl.h"

#include "discovery/DiscoveryQuery.h"

using discovery_detail::BlockSet;
using discovery_detail::defaultBody;
using discovery_detail::runQuery;

namespace {
char const kSource[] = "discovery/ZIRE_DiscoveryAccess_2_0_Impl";
}

int ZIRE_DiscoveryAccess_2_0_Impl::switchGetInfo2(void* handle, char* wwn, ms_gswitch_msg2** out) {
    return runQuery(
        "ZIRE_DiscoveryAccess_2_0_Impl::switchGetInfo2", kSource, handle, wwn != nullptr, out, true,
        MS_SWITCH_GET_INFO2, [&](ms_req_arg& r) { std::memcpy(r.ms_req_arg_u.gswitch2.wwn, wwn, 8); },
        [](auto const& u, BlockSet& b) {
            // The record copy is bitwise, so its array pointers still lead into the decoded
            // answer, which runQuery frees afterwards. Both array calls must therefore replace
            // them before the record is handed out.
            ms_gswitch_msg2* c = b.record(u.gswitch2);
            if (c == nullptr) return c;
            b.array(c->aux_set_1.aux_set_1_val, u.gswitch2.aux_set_1.aux_set_1_val, u.gswitch2.aux_set_1.aux_set_1_len);
            b.array(c->aux_set_2.aux_set_2_val, u.gswitch2.aux_set_2.aux_set_2_val, u.gswitch2.aux_set_2.aux_set_2_len);
            return c;
        });
}

int ZIRE_DiscoveryAccess_2_0_Impl::portGetInfo2(void* handle, char* wwn, ms_gport2_msg** out) {
    return runQuery(
        "ZIRE_DiscoveryAccess_2_0_Impl::portGetInfo2", kSource, handle, wwn != nullptr, out, true, MS_PORT_GET_INFO2,
        [&](ms_req_arg& r) { defaultBody(r, wwn); }, [](auto const& u, BlockSet& b) { return b.record(u.gport2); });
}

// There is no WWN to check, so the key counts as given. The port is not range-checked: -1 goes out
// as 4294967295.
int ZIRE_DiscoveryAccess_2_0_Impl::flportGetInfo(void* handle, int port, ms_gflport_msg** out) {
    return runQuery(
        "ZIRE_DiscoveryAccess_2_0_Impl::flportGetInfo", kSource, handle, true, out, true, MS_FLPORT_GET_INFO,
        [&](ms_req_arg& r) { r.ms_req_arg_u.gflport.value = static_cast<unsigned int>(port); },
        [](auto const& u, BlockSet& b) { return b.record(u.gflport); });
}

// The place for the answer is not cleared first: after a failed request *out still holds what the
// caller had there, so the return code must be checked before it is used.
int ZIRE_DiscoveryAccess_2_0_Impl::cpGetInfo(void* handle, char* wwn, int cp, cp_info_resp** out) {
    return runQuery(
        "ZIRE_DiscoveryAccess_2_0_Impl::cpGetInfo", kSource, handle, wwn != nullptr, out, false, MS_CP_GET_INFO,
        [&](ms_req_arg& r) {
            std::memcpy(r.ms_req_arg_u.gswitch.wwn, wwn, 8);
            // The cp number travels in the reserved1 field of the switch request body.
            r.ms_req_arg_u.gswitch.reserved1 = static_cast<unsigned int>(cp);
        },
        [](auto const& u, BlockSet& b) { return b.record(u.cp_info); });
}

int ZIRE_DiscoveryAccess_2_0_Impl::getPortModuleInfo(void* handle, char* wwn, ms_slot_resp** out) {
    return runQuery(
        "ZIRE_DiscoveryAccess_2_0_Impl::getPortModuleInfo", kSource, handle, wwn != nullptr, out, false,
        MS_GET_PORT_MODULE_INFO, [&](ms_req_arg& r) { defaultBody(r, wwn); },
        [](auto const& u, BlockSet& b) {
            ms_slot_resp* c = b.record(u.slot);
            if (c == nullptr) return c;
            b.array(c->modules.modules_val, u.slot.modules.modules_val, u.slot.modules.modules_len);
            // Null here means no modules or a failed allocation. In the second case modules_len is
            // still above 0, and the loop would go through a null pointer.
            if (c->modules.modules_val == nullptr) return c;
            // Each module's port list becomes a separate block. Two modules with 48 and 0 ports
            // give three blocks in all: the record, the module array and one port array, with the
            // second module's pointer null.
            for (u_int i = 0; i < c->modules.modules_len; ++i) {
                ms_portinfo& m = c->modules.modules_val[i];
                // The copy still points at the decoded answer's array.
                b.array(m.ports.ports_val, u.slot.modules.modules_val[i].ports.ports_val, m.ports.ports_len);
            }
            return c;
        });
}

int ZIRE_DiscoveryAccess_2_0_Impl::switchGetEnclosure2(void* handle, char* wwn, switch_enclosure2_resp** out) {
    return runQuery(
        "ZIRE_DiscoveryAccess_2_0_Impl::switchGetEnclosure2", kSource, handle, wwn != nullptr, out, false,
        MS_SWITCH_GET_ENCLOSURE2, [&](ms_req_arg& r) { defaultBody(r, wwn); },
        [](auto const& u, BlockSet& b) {
            auto const& e = u.enclosure2;
            switch_enclosure2_resp* c = b.record(e);
            if (c == nullptr) return c;
            // Replaces the four leading list pointers; the two calls after it do the same for the
            // lists that this form adds.
            discovery_detail::copyEnclosureLists(b, c, e);
            b.array(c->wwn_cards.wwn_cards_val, e.wwn_cards.wwn_cards_val, e.wwn_cards.wwn_cards_len);
            b.array(c->blades.blades_val, e.blades.blades_val, e.blades.blades_len);
            return c;
        });
}

int ZIRE_DiscoveryAccess_2_0_Impl::deviceGet2(void* handle, unsigned int index, char** out) {
    return runQuery(
        "ZIRE_DiscoveryAccess_2_0_Impl::deviceGet2", kSource, handle, true, out, true, MS_DEVICE_GET2,
        [&](ms_req_arg& r) { r.ms_req_arg_u.device_index = index; },
        [](auto const& u, BlockSet& b) {
            // The result is typed char* but is a record of fixed size, not a string: the length
            // comes from the type, and zero bytes inside it do not end the copy.
            char* c = static_cast<char*>(b.raw(sizeof(ms_gdevice_resp)));
            if (c != nullptr) std::memcpy(c, u.device, sizeof(ms_gdevice_resp));
            return c;
        });
}
