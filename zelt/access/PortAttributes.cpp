// Attribute writes of ports, attached node ports, a port's statistics and
// error counters, and port modules: each checks the object and the value,
// makes one change on the switch and records what it learned or wrote in
// the object ("PortSpeed", "TxLinkRouteCost", "PortId").
#include <cstdint>
#include <cstring>

#include "foundation/StringUtil.h"
#include "foundation/sdd.h"
#include "switchcalls/EnclosureCalls.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/NameServerCalls.h"
#include "switchcalls/PlatformCalls.h"
#include "switchcalls/SwitchInfoCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/access/AttributeWrites.h"

namespace attrwrite {

namespace {

const int ERR_INVALID_PARAMETER = -3;
const int ERR_INVALID_PORT = -7;
const int ERR_BAD_OBJECT = -17;
const int ERR_BAD_OBJ_TYPE = -20;

const unsigned short TYPE_PORT = 1;
const unsigned short TYPE_PORT_STATS = 18;
const unsigned short TYPE_PORT_ERRORS = 19;
const unsigned short TYPE_PORT_MODULE = 23;

const unsigned short PORT_N = 0x144;
const unsigned short PORT_NL = 0x145;

// Only the low 16 bits count, read as signed: 0x10002 passes as 2, while 0xffff becomes -1 and
// fails the range checks of the callers.
int16_t low16(void* value) { return static_cast<int16_t>(number(value) & 0xffff); }

bool nodePort(unsigned short type) { return type == PORT_N || type == PORT_NL; }
// A type may fall in neither group: 0x146, and also 0, which symbolicName keeps when the object
// stores no type.
bool switchPort(unsigned short type) { return (type >= 0x140 && type <= 0x143) || type == 0x147; }

// Two tags end in the same switch call, under operation 1. A wrong type or value stops the whole
// list; a refusal by the switch is only this entry's status, and the list goes on.
Outcome stateOrEnable(Pass& pass) {
    if (pass.type != TYPE_PORT) return stop(ERR_BAD_OBJECT);
    int16_t v = low16(pass.value);
    uint32_t send = 0;
    if (pass.tag == 0x40108) {
        if (v != 2 && v != 3) return stop(ERR_INVALID_PARAMETER);
        send = static_cast<uint32_t>(v);
    } else {
        if (v != 0 && v != 1) return stop(ERR_INVALID_PARAMETER);
        // The 0/1 form is mapped onto the codes the other tag passes directly: 0 sends 3, 1 sends
        // 2.
        send = v == 0 ? 3 : 2;
    }
    // When noWWN answers true it has put the result in out, which is returned as it stands; past
    // it, pass.wwn may be used.
    Outcome out{End::Keep, 0};
    if (noWWN(pass, out)) return out;
    return status(errTranslation(portSetInfo(pass.handle, 1, pass.wwn, send)));
}

// Speed and route cost: read first, write only a change.
Outcome speedOrCost(Pass& pass) {
    // Of the three tags routed here only 0x40113 means route cost; both others mean speed. The
    // port type is demanded for speed alone.
    bool const speed = pass.tag != 0x40113;
    if (speed && pass.type != TYPE_PORT) return stop(ERR_BAD_OBJ_TYPE);
    Outcome out{End::Keep, 0};
    if (noWWN(pass, out)) return out;
    uint32_t const value = number(pass.value);
    ms_gport_msg* info = nullptr;
    int rc = portGetInfo(pass.handle, pass.wwn, &info);
    if (rc != 0 || info == nullptr) {
        // A reply can come with a failure code too, so it is freed on this path as well.
        if (info != nullptr) freeMemoryObject(info);
        return status(ERR_INVALID_PORT);
    }
    // The value is copied out before the block is freed, because info is not valid afterwards.
    uint32_t const current = speed ? info->speed : info->tx_route_cost;
    freeMemoryObject(info);
    if (current == value) return keep();
    rc = errTranslation(portSetInfo(pass.handle, speed ? 2 : 4, pass.wwn, value));
    // The object is updated only once the switch has accepted the value, so a refused write leaves
    // the stored one as it was.
    if (rc == 0)
        withObject(pass, [&](sdd& port) {
            if (speed)
                port.add("PortSpeed", static_cast<unsigned short>(value & 0xffff));
            else
                port.add("TxLinkRouteCost", static_cast<uint32_t>(value));
        });
    return status(rc);
}

// Tag 0x40112 sends its value unchanged. The other tag is a switch: 0 stays 0 and any other value,
// 5 for instance, goes out as 0xFFFFFFFF.
Outcome distanceOrTrunk(Pass& pass) {
    if (pass.type != TYPE_PORT) return stop(ERR_BAD_OBJ_TYPE);
    Outcome out{End::Keep, 0};
    if (noWWN(pass, out)) return out;
    uint32_t value = number(pass.value);
    if (pass.tag == 0x40112) return status(errTranslation(portSetInfo2(pass.handle, 0x20, pass.wwn, value)));
    return status(errTranslation(portSetInfo2(pass.handle, 8, pass.wwn, value == 0 ? 0 : 0xFFFFFFFFu)));
}

// Port configuration fields and the port name share one gate and one call.
Outcome configuration(Pass& pass) {
    unsigned short portType = 0;
    bool typed = false;
    withObject(pass, [&](sdd& port) { typed = port.get("PortType", &portType); });
    // Node ports are refused, but a port whose object stores no type passes, since typed is then
    // false.
    if (pass.type != TYPE_PORT || (typed && nodePort(portType))) return status(ERR_BAD_OBJECT);
    // Unused for the name tag, where pass.value is a text pointer and is sent as such below.
    uint32_t value = number(pass.value);
    int field = 0;
    switch (pass.tag) {
    case 0x40124:
        if (value > 3) return stop(ERR_INVALID_PARAMETER);
        field = 0x32;
        break;
    case 0x110129: {
        // At most 33 bytes are scanned: 32 characters pass, 33 are refused, and strlen runs only
        // once a terminator is known to be there.
        char const* name = static_cast<char const*>(pass.value);
        // A name the switch's field cannot hold, or with a byte its names
        // do not take, is refused rather than cut or changed.
        if (name == nullptr || strnlen(name, 33) > 32 || !StringUtil::printableAscii(name, std::strlen(name)))
            return stop(ERR_INVALID_PARAMETER);
        field = 0x35;
        break;
    }
    // Four on/off tags remain, and 0x40126 takes the last field, 0x34.
    default:
        if (value > 1) return status(ERR_INVALID_PARAMETER);
        field = pass.tag == 0x40122 ? 0x30 : pass.tag == 0x40123 ? 0x31 : pass.tag == 0x40125 ? 0x33 : 0x34;
        break;
    }
    Outcome out{End::Keep, 0};
    if (noWWN(pass, out)) return out;
    // The E-port switch is written the other way round by v3.1 firmware.
    if (pass.tag == 0x40125 && is31FirmwarePort(pass.session, pass.entry)) value = value == 0 ? 1 : 0;
    // The call has one pointer parameter for both kinds: a name goes as its address, a number as
    // the pointer's own value, so 1 is sent as pointer value 1 and not as the address of a 1.
    void const* sent = field == 0x35 ? pass.value : reinterpret_cast<void const*>(static_cast<uintptr_t>(value));
    return status(errTranslation(portSetInfo3(pass.handle, field, pass.wwn, sent)));
}

// A symbolic port name is registered under the port's 24-bit address,
// which the object may first have to learn.
Outcome symbolicName(Pass& pass) {
    char const* name = static_cast<char const*>(pass.value);
    if (name == nullptr) return stop(ERR_INVALID_PARAMETER);
    // Counted bytes to the name server, keyed by nothing: sent as given.
    size_t const length = std::strlen(name);
    uint32_t portId = 0;
    bool known = false;
    unsigned short portType = 0;
    bool typed = false;
    withObject(pass, [&](sdd& port) {
        known = port.get("PortId", &portId);
        typed = port.get("PortType", &portType);
    });
    // The address is asked for once and then kept in the object, so a later write finds it there.
    // Types in neither group skip the lookup and are refused below.
    if (!known) {
        Outcome out{End::Keep, 0};
        if ((switchPort(portType) || nodePort(portType)) && noWWN(pass, out)) return out;
        if (switchPort(portType)) {
            ms_gport_msg* info = nullptr;
            int rc = portGetInfo(pass.handle, pass.wwn, &info);
            if (rc != 0 || info == nullptr) {
                if (info != nullptr) freeMemoryObject(info);
                return status(ERR_INVALID_PORT);
            }
            portId = info->port_id;
            freeMemoryObject(info);
            withObject(pass, [&](sdd& port) { port.add("PortId", portId); });
        } else if (nodePort(portType)) {
            void* block = nullptr;
            int rc = snsGetPortIdByPortName(pass.handle, pass.wwn, &block);
            if (rc != 0 || block == nullptr) {
                if (block != nullptr) freeMemoryObject(block);
                return status(ERR_INVALID_PORT);
            }
            // The reply block starts with the 32-bit port address, copied before the block is
            // freed.
            portId = *static_cast<uint32_t*>(block);
            freeMemoryObject(block);
            withObject(pass, [&](sdd& port) { port.add("PortId", portId); });
        }
    }
    // Only node ports are registered; a switch port ends here even after its address was learned.
    // A node port that gets past this has an address, stored or just fetched, as a failed lookup
    // has already returned.
    if (!typed || !nodePort(portType)) return status(ERR_INVALID_PORT);
    // The call takes an int length, so a longer text is capped at 0x7fffffff bytes.
    int const sent = length > 0x7fffffff ? 0x7fffffff : static_cast<int>(length);
    return status(errTranslation(snsSetSPN(pass.handle, portId, name, sent)));
}

// The tag selects both the object type required and the counters reset, so a statistics tag on an
// error object is refused.
Outcome counterReset(Pass& pass) {
    bool const stats = pass.tag == 0xa0e41;
    if (pass.type != (stats ? TYPE_PORT_STATS : TYPE_PORT_ERRORS)) return status(ERR_BAD_OBJ_TYPE);
    Outcome out{End::Keep, 0};
    if (noWWN(pass, out)) return out;
    int rc = stats ? portSetPstats(pass.handle, 1, pass.wwn) : portSetPerrs(pass.handle, 1, pass.wwn);
    return status(errTranslation(rc));
}

// The WWN and the index together name one module, so both must be present.
Outcome moduleState(Pass& pass) {
    if (pass.type != TYPE_PORT_MODULE) return stop(ERR_BAD_OBJ_TYPE);
    if (!pass.hasWWN || !pass.hasIndex) return stop(ERR_INVALID_PARAMETER);
    ms_sportinfo entry{static_cast<int>(pass.index), static_cast<int>(number(pass.value))};
    ms_sslot_t request;
    std::memset(&request, 0, sizeof request);
    std::memcpy(request.wwn, pass.wwn, 8);
    request.settings.settings_len = 1;
    // The one-entry list points at the local entry, which must stay alive until the call returns.
    request.settings.settings_val = &entry;
    ms_sslot_t* reply = nullptr;
    int rc = errTranslation(setPortModuleState(pass.handle, &request, &reply));
    // The reply is not read, but it is freed whether or not the call succeeded.
    if (reply != nullptr) free_sslot(reply);
    return status(rc);
}

Outcome moduleBeacon(Pass& pass) {
    int16_t v = low16(pass.value);
    if (v != 0 && v != 1) return stop(ERR_INVALID_PARAMETER);
    if (pass.type != TYPE_PORT_MODULE) return status(ERR_BAD_OBJECT);
    if (!pass.hasWWN || !pass.hasIndex) return status(ERR_INVALID_PARAMETER);
    // The call takes the opposite sense: value 1 sends state 0, value 0 sends state 1.
    int const state = v == 0 ? 1 : 0;
    return status(errTranslation(
        setFruInfoState(pass.handle, pass.wwn, 0, 0, static_cast<int>(pass.index), state, "")));
}

}  // namespace

// True means the tag belongs here, even when the write failed, and out then holds its result.
// False leaves out untouched. A new tag needs a case here and a look at its handler, since several
// handlers treat whatever tag they do not test for as their last case.
bool portAttribute(Pass& pass, Outcome& out) {
    switch (pass.tag) {
    case 0x40108: case 0x40121: out = stateOrEnable(pass); return true;
    case 0x40111: case 0x40127: case 0x40113: out = speedOrCost(pass); return true;
    case 0x40112: case 0x4011c: out = distanceOrTrunk(pass); return true;
    case 0x40122: case 0x40123: case 0x40124: case 0x40125: case 0x40126: case 0x110129:
        out = configuration(pass);
        return true;
    case 0x110118: out = symbolicName(pass); return true;
    case 0xa0e41: case 0xa0e71: out = counterReset(pass); return true;
    case 0x40e24: out = moduleState(pass); return true;
    case 0x40e2e: out = moduleBeacon(pass); return true;
    default: return false;
    }
}

}  // namespace attrwrite
