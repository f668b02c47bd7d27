// Switch and port information calls: one switch's information record (three
// forms), one port's information record, the FL_Port record and the switch
// groups a switch keeps, each a management-server request on the session's
// connection handle.
//
// Reads set *out to null first and hand the record back as a kind-1 typed
// block copy of the switch's answer (freed with freeMemoryObject; the lists of
// the second switch form are blocks of their own, see freeGSwitchInfo2).
// Setters place the caller's value into the field the selector names; an
// unknown selector is refused with -10021 before anything is sent. Caller
// texts copied into fixed fields are read up to their NUL, never beyond the
// field. Codes as in clilib.h.
#ifndef SWITCHCALLS_SWITCHINFOCALLS_H
#define SWITCHCALLS_SWITCHINFOCALLS_H

#include <cstdint>
#include <type_traits>

#include "remapi.h"
#include "switchcalls/ConxUtil.h"

extern "C" {

// The caller's record of a switch group (codes 0x71b to 0x71d).
struct SwitchGroupInfo {
    char name[36];                  // NUL-terminated
    int32_t type;                   // 1 or 2 for a valid group, 0 otherwise
    int32_t count;                  // members
    unsigned char members[6][8];
};

// The caller's record behind selectors 16384 and 32768 of switchSetInfo2.
struct SwitchInfo2Partner {
    int32_t enabled;                // sent at 652 (selector 16384)
    unsigned char wwn[8];           // sent at 656 (selector 16384)
    char text1[32];                 // sent at 664 (selector 32768)
    char text2[32];                 // sent at 696 (selector 32768)
};

int switchGetInfo(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, ms_gswitch_msg** out);
int switchGetInfo2(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, ms_gswitch_msg2** out);
// value: a text for the text selectors, the number itself (cast to a
// pointer) for the integer selectors, a SwitchInfo2Partner for 16384 and
// 32768; second: the second text of selector 64.
int switchSetInfo(_CONX_DESCRIPTOR* handle, int selector, unsigned char const* wwn, void const* value,
                  char const* second);
int switchSetInfo2(_CONX_DESCRIPTOR* handle, int selector, unsigned char const* wwn, void const* value,
                   char const* second);

int portGetInfo(_CONX_DESCRIPTOR* handle, unsigned char const* port, ms_gport_msg** out);
int flportGetInfo(_CONX_DESCRIPTOR* handle, uint32_t value, ms_gflport_msg** out);
int portSetInfo(_CONX_DESCRIPTOR* handle, int selector, unsigned char const* port, uint32_t value);

// Switch groups by name; names are read as at most 32 characters, members as
// 128 WWNs (null: none).
int switchGetSGroup(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, msapi_sgget_resp_t** out);
int switchSetSGroup(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, char const* name, int32_t first,
                    int32_t second, unsigned char const* members);
int switchDelSGroup(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, char const* name);
int switchRenameSGroup(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, char const* oldName,
                       char const* newName);

// Switch groups by record.
int getSwitchGroupInfo(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, SwitchGroupInfo* info);
int createSwitchGroup(_CONX_DESCRIPTOR* handle, SwitchGroupInfo const* info);
int deleteSwitchGroup(_CONX_DESCRIPTOR* handle, SwitchGroupInfo const* info);

// Replaces the two list pointers of a copied second-form record by block
// copies of the lists of 'from' (empty lists: null): 0, or -10024 without
// memory (the copy's lists are then empty and nothing is left allocated).
int copyGSwitchInfo2(ms_gswitch_msg2* copy, ms_gswitch_msg2 const* from);
// Frees a record of switchGetInfo2 with its two list blocks; null is ignored.
void freeGSwitchInfo2(ms_gswitch_msg2* record);

}  // extern "C"

// The integer field a port setter's selector names, shared by the three port
// information forms: 1 state, 2 speed, 4 route cost, and in the second and
// third forms 8 trunk master, 16 the port's enable flag, 32 link distance.
// False for a selector the form does not have.
template <class M>
bool placePortValue(M& m, int selector, uint32_t value) {
    switch (selector) {
    case 1: m.state = value; return true;
    case 2: m.speed = value; return true;
    case 4: m.tx_route_cost = value; return true;
    default: break;
    }
    if constexpr (!std::is_same<M, ms_gport_msg>::value) {
        switch (selector) {
        case 8: m.trunk_master = value; return true;
        case 16: m.ql_port_enabled = value; return true;
        case 32: m.link_distance = value; return true;
        default: break;
        }
    }
    return false;
}

#endif
