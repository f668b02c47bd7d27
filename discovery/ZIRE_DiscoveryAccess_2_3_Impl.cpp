/*
 * Sends one request per call and copies the answer into blocks for the caller. Each method is a
 * single runQuery call: its first lambda fills the request's union, its second copies the matching
 * member of the answer through a BlockSet. The flag after out is false for the enclosure alone,
 * the one read whose place stays as it was after a switch or RPC failure.
 */
#include "discovery/ZIRE_DiscoveryAccess_2_3_Impl.h"

#include "discovery/DiscoveryQuery.h"

using discovery_detail::BlockSet;
using discovery_detail::defaultBody;
using discovery_detail::runQuery;

namespace {
char const kSource[] = "discovery/ZIRE_DiscoveryAccess_2_3_Impl";
const size_t kDeviceBlock = 256;
}

// wwn must point to 8 raw bytes; of a text form, just the first 8 characters would be sent.
int ZIRE_DiscoveryAccess_2_3_Impl::switchGetInfo(void* handle, char* wwn, ms_gswitch_msg** out) {
    return runQuery(
        "ZIRE_DiscoveryAccess_2_3_Impl::switchGetInfo", kSource, handle, wwn != nullptr, out, true,
        MS_SWITCH_GET_INFO, [&](ms_req_arg& r) { std::memcpy(r.ms_req_arg_u.gswitch.wwn, wwn, 8); },
        [](auto const& u, BlockSet& b) { return b.record(u.gswitch); });
}

int ZIRE_DiscoveryAccess_2_3_Impl::portGetInfo(void* handle, char* wwn, ms_gport_msg** out) {
    return runQuery(
        "ZIRE_DiscoveryAccess_2_3_Impl::portGetInfo", kSource, handle, wwn != nullptr, out, true, MS_PORT_GET_INFO,
        [&](ms_req_arg& r) { std::memcpy(r.ms_req_arg_u.gport.wwn, wwn, 8); },
        [](auto const& u, BlockSet& b) { return b.record(u.gport); });
}

int ZIRE_DiscoveryAccess_2_3_Impl::switchGetEnclosure(void* handle, char* wwn, switch_enclosure_resp** out) {
    return runQuery(
        "ZIRE_DiscoveryAccess_2_3_Impl::switchGetEnclosure", kSource, handle, wwn != nullptr, out, false,
        MS_SWITCH_GET_ENCLOSURE, [&](ms_req_arg& r) { defaultBody(r, wwn); },
        [](auto const& u, BlockSet& b) {
            auto const& e = u.enclosure;
            switch_enclosure_resp* c = b.record(e);
            // Without a record there is nothing for copyEnclosureLists to fill.
            if (c == nullptr) return c;
            discovery_detail::copyEnclosureLists(b, c, e);
            return c;
        });
}

int ZIRE_DiscoveryAccess_2_3_Impl::deviceGet(void* handle, unsigned int index, char** out) {
    // No pointer comes in besides handle and out, so the argument check is a plain true, and index
    // 0 is sent like any other.
    return runQuery(
        "ZIRE_DiscoveryAccess_2_3_Impl::deviceGet", kSource, handle, true, out, true, MS_DEVICE_GET,
        [&](ms_req_arg& r) { r.ms_req_arg_u.device_index = index; },
        [](auto const& u, BlockSet& b) {
            char* c = static_cast<char*>(b.raw(kDeviceBlock));
            if (c != nullptr) {
                // The copy below covers 36 of the 256 bytes; this keeps the other 220 zero.
                std::memset(c, 0, kDeviceBlock);
                std::memcpy(c, u.device_api1, sizeof(ms_gdevice_resp_api1));
            }
            return c;
        });
}
