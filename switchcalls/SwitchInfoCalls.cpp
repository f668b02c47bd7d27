/*
 * Reads and changes switch, port and switch group records by remote call. A call checks its
 * arguments, builds an MsCall for its procedure code, fills the matching request arm and then
 * either reads an answer or just sends. Reads of plain records share one template that copies the
 * answer's arm into a block for the caller; the second switch information form needs a deeper copy
 * because it carries two lists. The switch information setters share one path in which a selector
 * decides which field receives the caller's value.
 */
#include "switchcalls/SwitchInfoCalls.h"

#include <cstring>
#include <type_traits>

#include "switchcalls/MsCall.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"

namespace {

// Selectors of the information setters.
enum : int {
    // The values are single bits but are compared whole, so one request changes one selection: 3
    // is not address 1 plus address 2, it matches no case and is refused.
    SEL_INBAND_ADDR = 1, SEL_OUTBAND_ADDR = 2, SEL_STATE = 4, SEL_TIME = 8, SEL_TIME_ZONE = 16, SEL_NAME = 32,
    SEL_LOGIN = 64, SEL_INBAND_MASK = 128, SEL_OUTBAND_MASK = 256, SEL_GATEWAY = 512, SEL_FIELD_528 = 1024,
    SEL_FIELD_544 = 2048, SEL_FIELD_548 = 4096, SEL_FIELD_552 = 8192, SEL_PARTNER = 16384, SEL_PARTNER_TEXTS = 32768,
};

// Integers travel in the pointer argument itself. The low 32 bits are kept, and the pointer is not
// followed.
uint32_t number(void const* value) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value)); }
char const* text(void const* value) { return static_cast<char const*>(value); }

// Copies the arm byte for byte, so pointers inside it would still refer to the answer's memory.
// Use it only for arms without lists; ms_gswitch_msg2 goes through copyGSwitchInfo2 instead.
template <class Arm>
int handOut(Arm const& answer, Arm** out) {
    void* block = copyToBlock(&answer, sizeof(Arm));
    if (block == nullptr)
        return SWC_ERR_NO_MEMORY;
    *out = static_cast<Arm*>(block);
    return 0;
}

// The common path of the reads: *out null first, -10021 without handle, key
// or out, then the request filled by 'fill' and the answer's arm copied.
template <class Arm, class Fill, class Pick>
int readRecord(char const* method, _CONX_DESCRIPTOR* handle, bool haveKey, Arm** out, int code, Fill fill,
               Pick pick) {
    switchCallTrace("Entering ", method);
    if (out != nullptr)
        *out = nullptr;
    if (handle == nullptr || !haveKey || out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(code);
    // The key has been checked by now, which is why the fill functions can copy eight bytes from
    // it without a test of their own.
    fill(call.arm());
    int rc = call.read(handle);
    if (rc != 0)
        return rc;
    // The pick functions return a reference, so the arm is copied once, straight from the answer
    // into the block, and its type fixes the block's size.
    rc = handOut(pick(call.answer()), out);
    if (rc == 0)
        switchCallTrace("Exiting ", method);
    return rc;
}

// Sends a filled setter request; the answer is released.
int sendSetter(char const* method, _CONX_DESCRIPTOR* handle, MsCall& call, bool trace = true) {
    int rc = call.send(handle);
    if (rc == 0 && trace)
        switchCallTrace("Exiting ", method);
    return rc;
}

}  // namespace

// Copies only the two lists. The other fields must already be in the copy, as switchGetInfo2
// arranges with a byte copy of the whole record first.
extern "C" int copyGSwitchInfo2(ms_gswitch_msg2* copy, ms_gswitch_msg2 const* from) {
    if (copy == nullptr || from == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    // After a byte copy these fields still point at the source's lists. Clearing them first keeps
    // the copy from sharing, and later freeing, memory that belongs to the source.
    copy->aux_set_1.aux_set_1_len = 0;
    copy->aux_set_1.aux_set_1_val = nullptr;
    copy->aux_set_2.aux_set_2_len = 0;
    copy->aux_set_2.aux_set_2_val = nullptr;
    if (!copyList(from->aux_set_1.aux_set_1_len, from->aux_set_1.aux_set_1_val, copy->aux_set_1.aux_set_1_len,
                  copy->aux_set_1.aux_set_1_val))
        return SWC_ERR_NO_MEMORY;
    if (!copyList(from->aux_set_2.aux_set_2_len, from->aux_set_2.aux_set_2_val, copy->aux_set_2.aux_set_2_len,
                  copy->aux_set_2.aux_set_2_val)) {
        // Undoes the first list, so that after a failure the caller has just the record block
        // itself to release.
        freeList(copy->aux_set_1.aux_set_1_len, copy->aux_set_1.aux_set_1_val);
        return SWC_ERR_NO_MEMORY;
    }
    return 0;
}

extern "C" void freeGSwitchInfo2(ms_gswitch_msg2* record) {
    if (record == nullptr)
        return;
    // The lists go first because their lengths and addresses are stored in the record that is
    // freed last.
    freeList(record->aux_set_1.aux_set_1_len, record->aux_set_1.aux_set_1_val);
    freeList(record->aux_set_2.aux_set_2_len, record->aux_set_2.aux_set_2_val);
    freeMemoryObject(record);
}

extern "C" int switchGetInfo(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, ms_gswitch_msg** out) {
    return readRecord(
        "switchGetInfo", handle, wwn != nullptr, out, MS_SWITCH_GET_INFO,
        [&](auto& arm) { std::memcpy(arm.gswitch.wwn, wwn, 8); }, [](auto& answer) -> auto& { return answer.gswitch; });
}

// Follows the same steps as readRecord but not through it, since the record's two lists need
// copies of their own. The caller releases the result with freeGSwitchInfo2; freeMemoryObject
// alone would leave the lists behind.
extern "C" int switchGetInfo2(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, ms_gswitch_msg2** out) {
    switchCallTrace("Entering ", "switchGetInfo2");
    if (out != nullptr)
        *out = nullptr;
    if (handle == nullptr || wwn == nullptr || out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_SWITCH_GET_INFO2);
    std::memcpy(call.arm().gswitch2.wwn, wwn, 8);
    int rc = call.read(handle);
    if (rc != 0)
        return rc;
    ms_gswitch_msg2 const& answer = call.answer().gswitch2;
    ms_gswitch_msg2* copy = static_cast<ms_gswitch_msg2*>(copyToBlock(&answer, sizeof answer));
    if (copy == nullptr)
        return SWC_ERR_NO_MEMORY;
    if (copyGSwitchInfo2(copy, &answer) != 0) {
        // A plain block release is right here: copyGSwitchInfo2 has already given back the list it
        // managed to copy, and freeGSwitchInfo2 is meant for complete records.
        freeMemoryObject(copy);
        return SWC_ERR_NO_MEMORY;
    }
    // The answer's message text is passed on after a successful read too. The output is set only
    // now, so a caller never receives a record with half its lists.
    setLastErrorString(call.res.msg);
    *out = copy;
    switchCallTrace("Exiting ", "switchGetInfo2");
    return 0;
}

namespace {

// The field a selector names in either switch information form: the place
// of the caller's value in the request. -10021 for a selector the form does
// not have, or a missing text.
template <class M>
int placeSwitchValue(M& m, int selector, void const* value, char const* second) {
    // For these selectors a null pointer is simply the number 0, so selector 8 with null sets the
    // time to 0. The remaining selectors read through the pointer and need it, and the login also
    // needs its second text.
    bool integer = selector == SEL_STATE || selector == SEL_TIME || selector == SEL_TIME_ZONE ||
                   selector == SEL_FIELD_544 || selector == SEL_FIELD_548;
    if (!integer && (value == nullptr || (selector == SEL_LOGIN && second == nullptr)))
        return SWC_ERR_BAD_ARGUMENT;
    switch (selector) {
    case SEL_INBAND_ADDR: copyTextField(m.inband_addr, sizeof m.inband_addr, text(value)); return 0;
    case SEL_OUTBAND_ADDR: copyTextField(m.outband_addr, sizeof m.outband_addr, text(value)); return 0;
    case SEL_STATE: m.state = number(value); return 0;
    case SEL_TIME: m.switch_time = number(value); return 0;
    case SEL_TIME_ZONE: m.time_zone = number(value); return 0;
    case SEL_NAME: copyTextField(m.switch_name, sizeof m.switch_name, text(value)); return 0;
    // Name and password go in one request; the second text is used for this selector alone.
    case SEL_LOGIN:
        copyTextField(m.login_name, sizeof m.login_name, text(value));
        copyTextField(m.login_password, sizeof m.login_password, second);
        return 0;
    case SEL_INBAND_MASK: copyTextField(m.inband_netmask, sizeof m.inband_netmask, text(value)); return 0;
    case SEL_OUTBAND_MASK: copyTextField(m.outband_netmask, sizeof m.outband_netmask, text(value)); return 0;
    case SEL_GATEWAY: copyTextField(m.ip_gateway, sizeof m.ip_gateway, text(value)); return 0;
    default: break;
    }
    // Compiled for the second form only. With the first form, selectors 1024 to 32768 fall through
    // to the bad-argument result at the end.
    if constexpr (std::is_same<M, ms_gswitch_msg2>::value) {
        // The cast is made before the selector is known, and the result is used only in the two
        // partner cases, where the value really is such a record.
        SwitchInfo2Partner const* partner = static_cast<SwitchInfo2Partner const*>(value);
        switch (selector) {
        case SEL_FIELD_528: copyTextField(m.reserved10, sizeof m.reserved10, text(value)); return 0;
        case SEL_FIELD_544: m.reserved11 = number(value); return 0;
        case SEL_FIELD_548: m.reserved12 = number(value); return 0;
        case SEL_FIELD_552: copyTextField(m.reserved13, sizeof m.reserved13, text(value)); return 0;
        case SEL_PARTNER:
            m.ql_switch_enabled = static_cast<u_int>(partner->enabled);
            std::memcpy(m.ql_partner_wwn, partner->wwn, 8);
            return 0;
        case SEL_PARTNER_TEXTS:
            // Full field widths are copied rather than text up to a NUL, so the partner record
            // must supply that many bytes for each of the two.
            std::memcpy(m.reserved14, partner->text1, sizeof m.reserved14);
            std::memcpy(m.reserved15, partner->text2, sizeof m.reserved15);
            return 0;
        default: break;
        }
    }
    return SWC_ERR_BAD_ARGUMENT;
}

// Common path of both switch information setters. The accessor passed as 'arm' picks the request
// arm, and its return type selects the form that placeSwitchValue is compiled for.
template <class M>
int setSwitchInfo(char const* method, _CONX_DESCRIPTOR* handle, int code, M& (*arm)(MsCall&), int selector,
                  unsigned char const* wwn, void const* value, char const* second) {
    switchCallTrace("Entering ", method);
    if (handle == nullptr || wwn == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(code);
    M& m = arm(call);
    std::memcpy(m.wwn, wwn, 8);
    // The request names the chosen field through this number, so it must agree with the field that
    // placeSwitchValue fills.
    m.reserved1 = static_cast<u_int>(selector);
    int rc = placeSwitchValue(m, selector, value, second);
    // A refused selector or missing text ends the call here, before anything is sent.
    return rc != 0 ? rc : sendSetter(method, handle, call);
}

// These two accessors let setSwitchInfo deduce the record type from its argument, so the setters
// need not name it.
ms_gswitch_msg& form1(MsCall& c) { return c.arm().gswitch; }
ms_gswitch_msg2& form2(MsCall& c) { return c.arm().gswitch2; }

}  // namespace

extern "C" int switchSetInfo(_CONX_DESCRIPTOR* handle, int selector, unsigned char const* wwn, void const* value,
                             char const* second) {
    return setSwitchInfo("switchSetInfo", handle, MS_SWITCH_SET_INFO, form1, selector, wwn, value, second);
}

extern "C" int switchSetInfo2(_CONX_DESCRIPTOR* handle, int selector, unsigned char const* wwn, void const* value,
                              char const* second) {
    return setSwitchInfo("switchSetInfo2", handle, MS_SWITCH_SET_INFO2, form2, selector, wwn, value, second);
}

extern "C" int portGetInfo(_CONX_DESCRIPTOR* handle, unsigned char const* port, ms_gport_msg** out) {
    return readRecord(
        "portGetInfo", handle, port != nullptr, out, MS_PORT_GET_INFO,
        [&](auto& arm) { std::memcpy(arm.gport.wwn, port, 8); }, [](auto& answer) -> auto& { return answer.gport; });
}

extern "C" int flportGetInfo(_CONX_DESCRIPTOR* handle, uint32_t value, ms_gflport_msg** out) {
    // The key is a number passed by value, so none can be missing and the key check is given a
    // constant true.
    return readRecord(
        "flportGetInfo", handle, true, out, MS_FLPORT_GET_INFO, [&](auto& arm) { arm.gflport.value = value; },
        [](auto& answer) -> auto& { return answer.gflport; });
}

extern "C" int portSetInfo(_CONX_DESCRIPTOR* handle, int selector, unsigned char const* port, uint32_t value) {
    switchCallTrace("Entering ", "portSetInfo");
    if (handle == nullptr || port == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_PORT_SET_INFO);
    ms_gport_msg& m = call.arm().gport;
    std::memcpy(m.wwn, port, 8);
    m.reserved1 = static_cast<u_int>(selector);
    // placePortValue decides which selectors exist for a port and where the value goes; when it
    // declines, the request is dropped unsent.
    if (!placePortValue(m, selector, value))
        return SWC_ERR_BAD_ARGUMENT;
    return sendSetter("portSetInfo", handle, call);
}

extern "C" int switchGetSGroup(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, msapi_sgget_resp_t** out) {
    return readRecord(
        "switchGetSGroup", handle, wwn != nullptr, out, MS_SWITCH_GET_SGROUP,
        [&](auto& arm) { std::memcpy(arm.sgget, wwn, 8); }, [](auto& answer) -> auto& { return answer.sgget; });
}

extern "C" int switchSetSGroup(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, char const* name, int32_t first,
                               int32_t second, unsigned char const* members) {
    switchCallTrace("Entering ", "switchSetSGroup");
    if (handle == nullptr || wwn == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_SWITCH_SET_SGROUP);
    msapi_sgset_req_t& m = call.arm().sgset;
    std::memcpy(m.wwn, wwn, 8);
    copyTextField(m.name, sizeof m.name, name);
    m.v1 = first;
    m.v2 = second;
    // Members are optional: with null the field stays as the new request has it. Otherwise the
    // caller must supply the field's full size, since no count is passed.
    if (members != nullptr)
        std::memcpy(m.members, members, sizeof m.members);
    return sendSetter("switchSetSGroup", handle, call);
}

extern "C" int switchDelSGroup(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, char const* name) {
    switchCallTrace("Entering ", "switchDelSGroup");
    if (handle == nullptr || wwn == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_SWITCH_DEL_SGROUP);
    std::memcpy(call.arm().sgdel.wwn, wwn, 8);
    copyTextField(call.arm().sgdel.name, sizeof call.arm().sgdel.name, name);
    return sendSetter("switchDelSGroup", handle, call);
}

// The old name finds the group within the switch's request and the new one travels beside it, so
// both go in a single call.
extern "C" int switchRenameSGroup(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, char const* oldName,
                                  char const* newName) {
    switchCallTrace("Entering ", "switchRenameSGroup");
    if (handle == nullptr || wwn == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_SWITCH_RENAME_SGROUP);
    msapi_sgrnm_req_t& m = call.arm().sgrnm;
    std::memcpy(m.wwn, wwn, 8);
    copyTextField(m.old_name, sizeof m.old_name, oldName);
    copyTextField(m.new_name, sizeof m.new_name, newName);
    return sendSetter("switchRenameSGroup", handle, call);
}

// Fills the caller's own record instead of allocating a block, so there is nothing to free. If the
// call fails, the record is left untouched.
extern "C" int getSwitchGroupInfo(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, SwitchGroupInfo* info) {
    switchCallTrace("Entering ", "getSwitchGroupInfo");
    if (handle == nullptr || wwn == nullptr || info == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_GET_SWITCH_GROUP_INFO);
    std::memcpy(call.arm().sgroup.key, wwn, 8);
    int rc = call.read(handle);
    if (rc != 0)
        return rc;
    ms_sgroup_msg const& g = call.answer().sgroup;
    copyTextField(info->name, sizeof g.name, g.name);
    // The name in the answer may fill its field without a NUL. This terminator sits one past that
    // width, so the caller's name field must be at least one character larger than the answer's.
    info->name[sizeof g.name] = '\0';
    // Only types 1 and 2 carry members, and they count as six. An answer with value 3 is reported
    // as type 0 with count 0, and the members array keeps what the caller had in it, so check the
    // count before reading it.
    if (g.value == 1 || g.value == 2) {
        info->type = static_cast<int32_t>(g.value);
        info->count = 6;
        std::memcpy(info->members, g.text, sizeof info->members);
    } else {
        info->type = 0;
        info->count = 0;
    }
    switchCallTrace("Exiting ", "getSwitchGroupInfo");
    return 0;
}

namespace {

// The request of createSwitchGroup and deleteSwitchGroup.
int switchGroupRequest(_CONX_DESCRIPTOR* handle, int code, SwitchGroupInfo const* info) {
    // The same two types that getSwitchGroupInfo reports with members are accepted; a record it
    // returned with type 0 is refused here without being sent.
    if (handle == nullptr || info == nullptr || (info->type != 1 && info->type != 2))
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(code);
    ms_sgroup_msg& m = call.arm().sgroup;
    // The first member's WWN doubles as the request's key, so entry 0 must be filled in even for a
    // delete.
    std::memcpy(m.key, info->members[0], 8);
    copyTextField(m.name, 32, info->name);  // at most 32 characters, the NUL after them
    m.value = static_cast<u_int>(info->type);
    // The whole member array is sent and the record's count is not consulted, so unused entries
    // should hold defined bytes.
    std::memcpy(m.text, info->members, sizeof info->members);
    return call.send(handle);
}

}  // namespace

extern "C" int createSwitchGroup(_CONX_DESCRIPTOR* handle, SwitchGroupInfo const* info) {
    return switchGroupRequest(handle, MS_CREATE_SWITCH_GROUP, info);
}

// Differs from the create call only in the procedure code: the switch receives the full group
// record, not just a name.
extern "C" int deleteSwitchGroup(_CONX_DESCRIPTOR* handle, SwitchGroupInfo const* info) {
    return switchGroupRequest(handle, MS_DELETE_SWITCH_GROUP, info);
}
