/*
 * Reads and changes switch, enclosure, slot, port, control and platform records through
 * management-server requests. Most reads run through one helper that checks the arguments, fills
 * the arm of the request, sends it, and gives the caller a deep copy of the answer's arm, to be
 * released with the matching free function. The setters place a selector and a value in an arm and
 * return the code of the request. Fabric discovery differs: it works on the decoded answer in
 * place, stores the WWNs it found in the primary connection, and then runs a callback, of which
 * copying is one use.
 */
#include "switchcalls/EnclosureCalls.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/WWNAddress.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/MsCall.h"
#include "switchcalls/SwitchInfoCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"

namespace {

// Stands in for text fields of a request that have nothing to say, since an XDR string cannot be
// encoded from a null pointer. It is shared by the requests, so nothing may write through it or
// free it.
char g_empty[1] = {0};

// Zeroes the length and the pointer together and frees nothing on purpose: in a byte copy the
// pointer still belongs to the answer, and freeing it would take the answer's block away.
template <class List>
void clear(List& list) {
    std::memset(&list, 0, sizeof list);
}

// Copies of the answers' lists. Each copyLists starts from a byte copy of the
// answer: it first empties every list of the copy, then copies them one by
// one, so that after a failure the copy holds only blocks of its own (or
// null) and its freeLists releases it.

void freeLists(ms_gsw_msg& m) {
    freeList(m.modules.modules_len, m.modules.modules_val);
    freeList(m.wwns.wwns_len, m.wwns.wwns_val);
}
bool copyLists(ms_gsw_msg& to, ms_gsw_msg const& from) {
    clear(to.modules);
    clear(to.wwns);
    return copyList(from.modules.modules_len, from.modules.modules_val, to.modules.modules_len,
                    to.modules.modules_val) &&
           copyList(from.wwns.wwns_len, from.wwns.wwns_val, to.wwns.wwns_len, to.wwns.wwns_val);
}

// The inner lists go first, because the only pointers to them lie in the array that is freed last.
// The null test covers a record whose length is set but whose array is missing.
void freeLists(ms_gfabric_msg& m) {
    if (m.switches.switches_val != nullptr)
        for (u_int i = 0; i < m.switches.switches_len; ++i)
            freeLists(m.switches.switches_val[i]);
    freeList(m.switches.switches_len, m.switches.switches_val);
}
bool copyLists(ms_gfabric_msg& to, ms_gfabric_msg const& from) {
    clear(to.switches);
    if (!copyList(from.switches.switches_len, from.switches.switches_val, to.switches.switches_len,
                  to.switches.switches_val))
        return false;
    // The switches came over with the answer's inner pointers still in them. All of them are
    // emptied before the first is copied: if the second of three switches fails, freeLists walks
    // all three, and the third must not point at the answer's lists.
    for (u_int i = 0; i < to.switches.switches_len; ++i) {
        clear(to.switches.switches_val[i].modules);
        clear(to.switches.switches_val[i].wwns);
    }
    for (u_int i = 0; i < to.switches.switches_len; ++i)
        if (!copyLists(to.switches.switches_val[i], from.switches.switches_val[i]))
            return false;
    return true;
}

void freeLists(switch_enclosure_resp& m) {
    freeList(m.psupplies.psupplies_len, m.psupplies.psupplies_val);
    freeList(m.temps.temps_len, m.temps.temps_val);
    freeList(m.fans.fans_len, m.fans.fans_val);
    freeList(m.switches.switches_len, m.switches.switches_val);
}
// The && chain stops at the first list that cannot be copied, and the lists after it stay empty
// from the clears above, so freeLists can run on the result. A list added to this record needs a
// clear, a copyList and a freeList; without the clear, a failed copy would free the answer's
// block.
bool copyLists(switch_enclosure_resp& to, switch_enclosure_resp const& from) {
    clear(to.switches);
    clear(to.fans);
    clear(to.temps);
    clear(to.psupplies);
    return copyList(from.switches.switches_len, from.switches.switches_val, to.switches.switches_len,
                    to.switches.switches_val) &&
           copyList(from.fans.fans_len, from.fans.fans_val, to.fans.fans_len, to.fans.fans_val) &&
           copyList(from.temps.temps_len, from.temps.temps_val, to.temps.temps_len, to.temps.temps_val) &&
           copyList(from.psupplies.psupplies_len, from.psupplies.psupplies_val, to.psupplies.psupplies_len,
                    to.psupplies.psupplies_val);
}

void freeLists(switch_enclosure2_resp& m) {
    freeList(m.blades.blades_len, m.blades.blades_val);
    freeList(m.wwn_cards.wwn_cards_len, m.wwn_cards.wwn_cards_val);
    freeList(m.psupplies.psupplies_len, m.psupplies.psupplies_val);
    freeList(m.temps.temps_len, m.temps.temps_val);
    freeList(m.fans.fans_len, m.fans.fans_val);
    freeList(m.switches.switches_len, m.switches.switches_val);
}
// Works as for the first enclosure record, with the cards and blades added. The clears must all
// come before the first copy, not each before its own.
bool copyLists(switch_enclosure2_resp& to, switch_enclosure2_resp const& from) {
    clear(to.switches);
    clear(to.fans);
    clear(to.temps);
    clear(to.psupplies);
    clear(to.wwn_cards);
    clear(to.blades);
    return copyList(from.switches.switches_len, from.switches.switches_val, to.switches.switches_len,
                    to.switches.switches_val) &&
           copyList(from.fans.fans_len, from.fans.fans_val, to.fans.fans_len, to.fans.fans_val) &&
           copyList(from.temps.temps_len, from.temps.temps_val, to.temps.temps_len, to.temps.temps_val) &&
           copyList(from.psupplies.psupplies_len, from.psupplies.psupplies_val, to.psupplies.psupplies_len,
                    to.psupplies.psupplies_val) &&
           copyList(from.wwn_cards.wwn_cards_len, from.wwn_cards.wwn_cards_val, to.wwn_cards.wwn_cards_len,
                    to.wwn_cards.wwn_cards_val) &&
           copyList(from.blades.blades_len, from.blades.blades_val, to.blades.blades_len, to.blades.blades_val);
}

// A module owns its port list, so the port lists are freed while the module array that points to
// them still exists.
void freeLists(ms_slot_resp& m) {
    if (m.modules.modules_val != nullptr)
        for (u_int i = 0; i < m.modules.modules_len; ++i)
            freeList(m.modules.modules_val[i].ports.ports_len, m.modules.modules_val[i].ports.ports_val);
    freeList(m.modules.modules_len, m.modules.modules_val);
}
bool copyLists(ms_slot_resp& to, ms_slot_resp const& from) {
    clear(to.modules);
    if (!copyList(from.modules.modules_len, from.modules.modules_val, to.modules.modules_len, to.modules.modules_val))
        return false;
    // A pass of its own, ahead of the copying: a failure at module 0 leaves the later modules with
    // empty port lists instead of the answer's.
    for (u_int i = 0; i < to.modules.modules_len; ++i)
        clear(to.modules.modules_val[i].ports);
    for (u_int i = 0; i < to.modules.modules_len; ++i) {
        ms_portinfo const& f = from.modules.modules_val[i];
        ms_portinfo& t = to.modules.modules_val[i];
        if (!copyList(f.ports.ports_len, f.ports.ports_val, t.ports.ports_len, t.ports.ports_val))
            return false;
    }
    return true;
}

void freeLists(ms_sslot_t& m) { freeList(m.settings.settings_len, m.settings.settings_val); }
bool copyLists(ms_sslot_t& to, ms_sslot_t const& from) {
    clear(to.settings);
    return copyList(from.settings.settings_len, from.settings.settings_val, to.settings.settings_len,
                    to.settings.settings_val);
}

// Serves one platform inside ms_platall; the array that holds the platform itself is freed by the
// overload below.
void freeLists(ms_plat_attrib& m) {
    freeList(m.mgmt_addrs.mgmt_addrs_len, m.mgmt_addrs.mgmt_addrs_val);
    freeList(m.node_names.node_names_len, m.node_names.node_names_val);
}
void freeLists(ms_platall& m) {
    if (m.plats.plats_val != nullptr)
        for (u_int i = 0; i < m.plats.plats_len; ++i)
            freeLists(m.plats.plats_val[i]);
    freeList(m.plats.plats_len, m.plats.plats_val);
}
bool copyLists(ms_platall& to, ms_platall const& from) {
    clear(to.plats);
    if (!copyList(from.plats.plats_len, from.plats.plats_val, to.plats.plats_len, to.plats.plats_val))
        return false;
    // Both lists of every platform are emptied before any is copied, so a failure in the loop
    // below leaves no platform sharing a block with the answer.
    for (u_int i = 0; i < to.plats.plats_len; ++i) {
        clear(to.plats.plats_val[i].mgmt_addrs);
        clear(to.plats.plats_val[i].node_names);
    }
    for (u_int i = 0; i < to.plats.plats_len; ++i) {
        ms_plat_attrib const& f = from.plats.plats_val[i];
        ms_plat_attrib& t = to.plats.plats_val[i];
        if (!copyList(f.mgmt_addrs.mgmt_addrs_len, f.mgmt_addrs.mgmt_addrs_val, t.mgmt_addrs.mgmt_addrs_len,
                      t.mgmt_addrs.mgmt_addrs_val) ||
            !copyList(f.node_names.node_names_len, f.node_names.node_names_val, t.node_names.node_names_len,
                      t.node_names.node_names_val))
            return false;
    }
    return true;
}

// Records without lists.
template <class T>
bool copyLists(T&, T const&) {
    // Overload resolution comes here only when no plain function above matches the record type. A
    // record that does have lists therefore needs its own copyLists and freeLists pair; without it
    // this version would report success and leave the copy pointing into the answer.
    return true;
}
template <class T>
void freeLists(T&) {}

// Releases a record made by readCopy or discoverFabricVisited, whole or half copied: the lists
// first, as their pointers are in the block, then the block from copyToBlock. Null is ignored.
template <class T>
void freeRecord(T* record) {
    if (record == nullptr)
        return;
    freeLists(*record);
    freeMemoryObject(record);
}

// The common path of the reads: the record pointer null first, the request
// filled by 'fill', the answer's arm picked by 'pick' copied with its lists.
template <class T, class Fill, class Pick>
int readCopy(char const* method, _CONX_DESCRIPTOR* handle, bool argumentsGiven, T** out, int code, Fill fill,
             Pick pick, ReplyElementVisitor* visitor = nullptr) {
    if (method != nullptr)
        switchCallTrace("Entering ", method);
    // Done before the arguments are checked, so after any failure a caller that gave a valid out
    // finds null there and has nothing to free.
    if (out != nullptr)
        *out = nullptr;
    if (handle == nullptr || !argumentsGiven || out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(code);
    // Runs only after the check above, which is why the fill functions can read the caller's WWN
    // or request without testing it for null.
    fill(call);
    int rc = call.read(handle, visitor);
    if (rc != 0)
        return rc;
    T const& answer = pick(call.answer());
    // A byte copy, so until copyLists has emptied its lists it shares them with the answer. It
    // must not be given to freeRecord before that.
    T* copy = static_cast<T*>(copyToBlock(&answer, sizeof(T)));
    if (copy == nullptr)
        return SWC_ERR_NO_MEMORY;
    // The caller's pointer is set only after this succeeds, so a partly copied record is never
    // handed out.
    if (!copyLists(*copy, answer)) {
        freeRecord(copy);
        return SWC_ERR_NO_MEMORY;
    }
    *out = copy;
    if (method != nullptr)
        switchCallTrace("Exiting ", method);
    return 0;
}

// The default request arm: the 8-byte key, the empty text, an empty list.
void keyed(MsCall& call, unsigned char const* key) {
    // The key must have 8 readable bytes; no length is passed along to check it.
    std::memcpy(call.arm().def.target, key, 8);
    call.arm().def.key = g_empty;
}

// Takes the number out of the pointer itself and never follows it: a caller passes 7 as the
// pointer value 7. Only the low 32 bits are kept, so on a 64-bit platform 0x100000005 gives 5.
uint32_t number(void const* value) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value)); }

}  // namespace

extern "C" {

// Each of these pairs with the call that returns its record type, and null is ignored. The record
// of switchGetInfo3 is allocated differently and has its own function further down.
void free_gfabric_msg(ms_gfabric_msg* record) { freeRecord(record); }
void free_gsw_msg(ms_gsw_msg* record) { freeRecord(record); }
void free_SwitchEnclosure_resp(switch_enclosure_resp* record) { freeRecord(record); }
void free_SwitchEnclosure2_resp(switch_enclosure2_resp* record) { freeRecord(record); }
void free_slot_resp(ms_slot_resp* record) { freeRecord(record); }
void free_sslot(ms_sslot_t* record) { freeRecord(record); }
void free_platall(ms_platall* record) { freeRecord(record); }

int discoverFabric(_CONX_DESCRIPTOR* handle, int32_t depth, ms_gfabric_msg** out) {
    return discoverFabricVisited(handle, depth, out, nullptr);
}

// The WWN goes into the gsw arm, not into the default arm that keyed fills for the calls below.
int discoverSwitch(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, ms_gsw_msg** out) {
    return readCopy(
        "discoverSwitch", handle, wwn != nullptr, out, MS_DISCOVER_SWITCH,
        [&](MsCall& c) { std::memcpy(c.arm().gsw.wwn, wwn, 8); }, [](auto& a) -> auto& { return a.gsw; });
}

int switchGetEnclosure(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, switch_enclosure_resp** out) {
    return readCopy(
        "switchGetEnclosure", handle, wwn != nullptr, out, MS_SWITCH_GET_ENCLOSURE,
        [&](MsCall& c) { keyed(c, wwn); }, [](auto& a) -> auto& { return a.enclosure; });
}

int switchGetEnclosure2(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, switch_enclosure2_resp** out) {
    return readCopy(
        "switchGetEnclosure2", handle, wwn != nullptr, out, MS_SWITCH_GET_ENCLOSURE2,
        [&](MsCall& c) { keyed(c, wwn); }, [](auto& a) -> auto& { return a.enclosure2; });
}

int getPortModuleInfo(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, ms_slot_resp** out) {
    return readCopy(
        "getPortModuleInfo", handle, wwn != nullptr, out, MS_GET_PORT_MODULE_INFO,
        [&](MsCall& c) { keyed(c, wwn); }, [](auto& a) -> auto& { return a.slot; });
}

int setPortModuleState(_CONX_DESCRIPTOR* handle, ms_sslot_t const* request, ms_sslot_t** out) {
    // An empty list may come with a null pointer, but a length of 2 with a null pointer is
    // refused, since encoding would read through it.
    bool given = request != nullptr &&
                 (request->settings.settings_len == 0 || request->settings.settings_val != nullptr);
    // The assignment copies the structure but not its list, so the arm points at the caller's
    // settings array, which must stay valid until the call returns. The answer is copied into a
    // separate record for the caller.
    return readCopy(
        "setPortModuleState", handle, given, out, MS_SET_PORT_MODULE_STATE,
        [&](MsCall& c) { c.arm().sslot = *request; }, [](auto& a) -> auto& { return a.sslot; });
}

int portGetInfo2(_CONX_DESCRIPTOR* handle, unsigned char const* port, ms_gport2_msg** out) {
    return readCopy(
        "portGetInfo2", handle, port != nullptr, out, MS_PORT_GET_INFO2, [&](MsCall& c) { keyed(c, port); },
        [](auto& a) -> auto& { return a.gport2; });
}

int portGetInfo3(_CONX_DESCRIPTOR* handle, unsigned char const* port, ms_gport_ng_msg** out) {
    // The extra demand for an RPC client is folded into the argument flag, so a missing one gives
    // SWC_ERR_BAD_ARGUMENT like a null port. The handle is tested before it is read. The null
    // method name below turns the trace lines off.
    bool given = port != nullptr && handle != nullptr && handle->rpcHandle != nullptr;
    return readCopy(
        nullptr, handle, given, out, MS_PORT_GET_INFO3, [&](MsCall& c) { keyed(c, port); },
        [](auto& a) -> auto& { return a.gport_ng; });
}

int portSetInfo2(_CONX_DESCRIPTOR* handle, int selector, unsigned char const* port, uint32_t value) {
    switchCallTrace("Entering ", "portSetInfo2");
    if (handle == nullptr || port == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_PORT_SET_INFO2);
    ms_gport2_msg& m = call.arm().gport2;
    std::memcpy(m.wwn, port, 8);
    // The selector travels in reserved1 and the value in the field placePortValue picks for it.
    // When that finds no place for the value, nothing is sent.
    m.reserved1 = static_cast<u_int>(selector);
    if (!placePortValue(m, selector, value))
        return SWC_ERR_BAD_ARGUMENT;
    int rc = call.send(handle);
    if (rc == 0)
        switchCallTrace("Exiting ", "portSetInfo2");
    return rc;
}

// What value means depends on the selector: for 53 it points to a text, for the others it is the
// number itself, so null is a valid 0 there.
int portSetInfo3(_CONX_DESCRIPTOR* handle, int selector, unsigned char const* port, void const* value) {
    if (handle == nullptr || handle->rpcHandle == nullptr || port == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_PORT_SET_INFO3);
    ms_gport_ng_msg& m = call.arm().gport_ng;
    std::memcpy(m.wwn, port, 8);
    m.reserved1 = static_cast<u_int>(selector);
    uint32_t v = number(value);
    switch (selector) {
    // Selector 1 with the value 2, for example, sends both state and port_cfg as 2.
    case 1:  // the state, and the same value as configuration
        m.state = v;
        m.port_cfg = v;
        break;
    case 48: case 49: case 50: case 51: case 52: case 54: m.port_cfg = v; break;
    case 53:
        // Only this selector follows the pointer, so only here is null an error.
        if (value == nullptr)
            return SWC_ERR_BAD_ARGUMENT;
        copyTextField(m.port_name, sizeof m.port_name, static_cast<char const*>(value));
        break;
    default:
        if (!placePortValue(m, selector, v))
            return SWC_ERR_BAD_ARGUMENT;
        break;
    }
    return call.send(handle);
}

int cpGetInfo(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t index, cp_info_resp** out) {
    return readCopy(
        "cpGetInfo", handle, wwn != nullptr, out, MS_CP_GET_INFO,
        [&](MsCall& c) {
            // This request names the switch in the gswitch arm and carries the index in reserved1,
            // so the keyed helper does not fit.
            std::memcpy(c.arm().gswitch.wwn, wwn, 8);
            c.arm().gswitch.reserved1 = static_cast<u_int>(index);
        },
        [](auto& a) -> auto& { return a.cp_info; });
}

// Releases a record of switchGetInfo3, which comes from malloc and so must not go to freeRecord.
// It also cleans up half-built copies: free ignores null, so it works at any stage once the
// pointers have been emptied.
void free_gswitch_msg_ng(ms_gswitch_msg_ng* record) {
    if (record == nullptr)
        return;
    std::free(record->sntp_address);
    std::free(record->syslog_ip.syslog_ip_val);
    freeList(record->sw.aux_set_1.aux_set_1_len, record->sw.aux_set_1.aux_set_1_val);
    freeList(record->sw.aux_set_2.aux_set_2_len, record->sw.aux_set_2.aux_set_2_val);
    std::free(record);
}

int switchGetInfo3(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, ms_gswitch_msg_ng** out) {
    if (out != nullptr)
        *out = nullptr;
    if (handle == nullptr || handle->rpcHandle == nullptr || wwn == nullptr || out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_SWITCH_GET_INFO3);
    std::memcpy(call.arm().gswitch_ng.sw.wwn, wwn, 8);
    // The field is a string of the request and has to be encodable even though the call only asks
    // for data.
    call.arm().gswitch_ng.sntp_address = g_empty;
    int rc = call.read(handle);
    if (rc != 0)
        return rc;
    ms_gswitch_msg_ng const& a = call.answer().gswitch_ng;
    auto* copy = static_cast<ms_gswitch_msg_ng*>(std::malloc(sizeof(ms_gswitch_msg_ng)));
    if (copy == nullptr)
        return SWC_ERR_NO_MEMORY;
    std::memcpy(copy, &a, sizeof a);
    // The byte copy brought the answer's pointers along. All four must be emptied before the first
    // path that calls free_gswitch_msg_ng, or it would free the answer's memory.
    copy->sntp_address = nullptr;
    clear(copy->syslog_ip);
    clear(copy->sw.aux_set_1);
    clear(copy->sw.aux_set_2);
    bool ok = true;
    // A missing address is no failure: the copy keeps null and ok stays true. Only a failed strdup
    // clears it.
    if (a.sntp_address != nullptr) {
        copy->sntp_address = strdup(a.sntp_address);
        ok = copy->sntp_address != nullptr;
    }
    // A length without an array counts as no entries. The copy's length is set only once its
    // entries are in place, so it never promises more than it holds.
    u_int n = a.syslog_ip.syslog_ip_val == nullptr ? 0 : a.syslog_ip.syslog_ip_len;
    if (ok && n > 0) {
        copy->syslog_ip.syslog_ip_val = static_cast<dotIP*>(std::malloc(static_cast<size_t>(n) * sizeof(dotIP)));
        ok = copy->syslog_ip.syslog_ip_val != nullptr;
        if (ok) {
            std::memcpy(copy->syslog_ip.syslog_ip_val, a.syslog_ip.syslog_ip_val, static_cast<size_t>(n) * sizeof(dotIP));
            copy->syslog_ip.syslog_ip_len = n;
        }
    }
    if (!ok) {
        free_gswitch_msg_ng(copy);
        return SWC_ERR_NO_MEMORY;
    }
    // Fills the embedded switch record, including the two sets emptied above. Its own code is
    // passed on, after everything copied so far has been released.
    rc = copyGSwitchInfo2(&copy->sw, &a.sw);
    if (rc != 0) {
        free_gswitch_msg_ng(copy);
        return rc;
    }
    *out = copy;
    return 0;
}

int switchSetInfo3(_CONX_DESCRIPTOR* handle, int selector, unsigned char const* wwn, void const* value, int count) {
    // The selectors of the second form go through switchSetInfo2; its second
    // text is not part of this call.
    int rc = switchSetInfo2(handle, selector, wwn, value, nullptr);
    // SWC_ERR_BAD_ARGUMENT is the sign that the second form did not take the request, and the
    // selectors below are then tried. Any other result, 0 included, is final, so a request that
    // went out is not sent again in the newer form.
    if (rc != SWC_ERR_BAD_ARGUMENT)
        return rc;
    if (handle == nullptr || handle->rpcHandle == nullptr || wwn == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_SWITCH_SET_INFO3);
    ms_gswitch_msg_ng& m = call.arm().gswitch_ng;
    std::memcpy(m.sw.wwn, wwn, 8);
    m.sw.reserved1 = static_cast<u_int>(selector);
    m.sntp_address = g_empty;
    // Frees the address array on every way out of the function. The result of send is worked out
    // before local objects are destroyed, so the array is still there while the request is
    // encoded.
    struct Entries {
        dotIP* p = nullptr;
        ~Entries() { std::free(p); }
    } entries;
    switch (selector) {
    // The number is cut to 16 bits here and in the next two cases: 1 stays 1, but 65536 becomes 0.
    case 9: m.beacon_enable = static_cast<u_short>(number(value)); break;
    case 10: m.rls_enable = static_cast<u_short>(number(value)); break;
    case 11: m.port_log_enable = static_cast<u_short>(number(value)); break;
    case 12:
    case 13:
        if (value == nullptr)
            return SWC_ERR_BAD_ARGUMENT;
        // The caller's text is borrowed for the length of the call, not copied. The cast only fits
        // the field's type.
        m.sntp_address = const_cast<char*>(static_cast<char const*>(value));
        break;
    case 15: {
        // A count of 0 is valid and sends an empty list, with or without a pointer. A negative
        // count is refused because the cast below would turn -1 into a length of 4294967295.
        if (count < 0 || (count > 0 && value == nullptr))
            return SWC_ERR_BAD_ARGUMENT;
        if (count > 0) {
            entries.p = static_cast<dotIP*>(std::calloc(static_cast<size_t>(count), sizeof(dotIP)));
            if (entries.p == nullptr)
                return SWC_ERR_NO_MEMORY;
            // The value is read as rows of 16 characters with no gaps, so entry 2 starts at byte
            // 32. The caller must supply count full rows, however short the texts in them are.
            auto const* from = static_cast<char const (*)[16]>(value);
            for (int i = 0; i < count; ++i)
                copyTextField(reinterpret_cast<char*>(entries.p[i]), sizeof(dotIP), from[i]);
        }
        m.syslog_ip.syslog_ip_len = static_cast<u_int>(count);
        m.syslog_ip.syslog_ip_val = entries.p;
        break;
    }
    // This selector has no value: the request carries only the WWN and the selector, and value and
    // count are ignored.
    case 17: break;
    default: return SWC_ERR_BAD_ARGUMENT;
    }
    return call.send(handle);
}

int setFruInfoState(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int operation, int fruType, int first,
                    int second, char const* text) {
    if (handle == nullptr || handle->rpcHandle == nullptr || wwn == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_SET_FRU_INFO_STATE);
    fru_set_msg& m = call.arm().fru_set;
    std::memcpy(m.wwn, wwn, 8);
    m.op = static_cast<sfru_operation>(operation);
    m.fru_type = static_cast<sfru_fruType>(fruType);
    m.unit1 = first;
    m.unit2 = second;
    copyTextField(m.text, sizeof m.text - 1, text);  // at most 39 characters, the NUL after them
    // Uses read and not send because success has two parts: the request must go through, and the
    // word in its answer must be 0.
    int rc = call.read(handle);
    if (rc != 0)
        return rc;
    // A nonzero word becomes the return value unchanged, so callers can see codes other than the
    // layer's own. The conversion to int makes 0xFFFFFFFF come back as -1.
    int word = static_cast<int>(call.answer().uvalue);
    if (word != 0) {
        setLastErrorString("Operation failed");
        return word;
    }
    return 0;
}

int platGetInfo(_CONX_DESCRIPTOR* handle, int32_t value, int32_t* result) {
    switchCallTrace("Entering ", "platGetInfo");
    if (handle == nullptr || result == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_PLAT_GET_INFO);
    call.arm().plat_info = value;
    // On failure the caller's result is left as it was, unlike the record reads, which null their
    // pointer first.
    int rc = call.read(handle);
    if (rc != 0)
        return rc;
    *result = call.answer().ivalue;
    switchCallTrace("Exiting ", "platGetInfo");
    return 0;
}

// There is no argument to check, hence the constant true, and the request goes out with its arm as
// MsCall set it up.
int platGetAll(_CONX_DESCRIPTOR* handle, ms_platall** out) {
    return readCopy(
        "platGetAll", handle, true, out, MS_PLAT_GET_ALL, [](MsCall&) {},
        [](auto& a) -> auto& { return a.platall; });
}

int platSetInfo(_CONX_DESCRIPTOR* handle, ms_splatinfo_req* request) {
    switchCallTrace("Entering ", "platSetInfo");
    if (handle == nullptr || request == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    ms_result res;
    // XDR decoding allocates where it finds a null pointer and writes through any other, so the
    // result has to start as all zeros.
    std::memset(&res, 0, sizeof res);
    int rc = PlatSvrCall(handle, request, &res);
    if (rc != 0)
        return rc;
    // The answer's content is not used, but decoding may have allocated memory inside it, which
    // has to be released here.
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ms_result), reinterpret_cast<char*>(&res));
    switchCallTrace("Exiting ", "platSetInfo");
    return 0;
}

}  // extern "C"

// Hands the decoded answer to use without copying it. The answer belongs to the local call object,
// so use must not keep a pointer into it after returning, and whatever it returns becomes the
// result.
int discoverFabricInPlace(_CONX_DESCRIPTOR* handle, int32_t depth, ReplyElementVisitor* visitor,
                          std::function<int(ms_gfabric_msg&)> const& use) {
    switchCallTrace("Entering ", "discoverFabric");
    if (handle == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_DISCOVER_FABRIC);
    call.arm().gfabric.depth = static_cast<fabric_discover_depth>(depth);
    int rc = call.read(handle, visitor);
    if (rc != 0)
        return rc;
    ms_gfabric_msg& answer = call.answer().gfabric;
    // These four fields, and value in each switch below, are zeroed before use sees the answer, so
    // callers cannot rely on what the reply held there.
    answer.v1 = answer.v2 = answer.v3 = answer.v4 = 0;
    std::vector<WWNAddress> elements;
    // A null array counts as no switches, whatever the length says. The list keeps the order of
    // the reply.
    elements.reserve(answer.switches.switches_val == nullptr ? 0 : answer.switches.switches_len);
    for (u_int i = 0; answer.switches.switches_val != nullptr && i < answer.switches.switches_len; ++i) {
        ms_gsw_msg& sw = answer.switches.switches_val[i];
        sw.value = 0;
        elements.emplace_back(reinterpret_cast<unsigned char const*>(sw.wwn));
    }
    {
        // The inner block gives the primary connection back before use runs. That connection is
        // held exclusively, so a callback that needed it would otherwise wait for its own caller.
        // If it cannot be had, the call fails although the discovery succeeded, and use is not
        // run.
        BorrowedRPCConn conn(handle, true);
        if (conn.get() == nullptr)
            return SWC_ERR_NO_CONNECTION;
        conn.get()->setIEWWNList(std::move(elements));
    }
    rc = use(answer);
    if (rc == 0)
        switchCallTrace("Exiting ", "discoverFabric");
    return rc;
}

int discoverFabricVisited(_CONX_DESCRIPTOR* handle, int32_t depth, ms_gfabric_msg** out,
                          ReplyElementVisitor* visitor) {
    if (out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    *out = nullptr;
    // The copy is made inside the callback because the answer is gone once discoverFabricInPlace
    // returns. The caller's pointer is set only after both copying steps succeed, and the caller
    // releases the record with free_gfabric_msg.
    return discoverFabricInPlace(handle, depth, visitor, [&](ms_gfabric_msg& answer) {
        ms_gfabric_msg* copy = static_cast<ms_gfabric_msg*>(copyToBlock(&answer, sizeof answer));
        if (copy == nullptr)
            return SWC_ERR_NO_MEMORY;
        if (!copyLists(*copy, answer)) {
            // Releases the switches copied so far with their inner lists; copyLists has left no
            // pointer into the answer for it to reach.
            freeRecord(copy);
            return SWC_ERR_NO_MEMORY;
        }
        *out = copy;
        return 0;
    });
}
