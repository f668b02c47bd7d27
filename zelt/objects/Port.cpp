// Port level classes: the port record at the four levels, the attached-port
// and port-state reads, the copies of the port-information replies, and the
// listing of a switch's ports.
#include "zelt/objects/PortElements.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "foundation/AttributeUtil.h"
#include "foundation/ObjID.h"
#include "foundation/WWNAddress.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "ficon/FICONManager.h"
#include "switchcalls/EnclosureCalls.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/SwitchInfoCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"
#include "zelt/objects/DiagPortProfile.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/NodeElements.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/SwitchLogs.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/SessionMgr.h"

using namespace objmodel;

namespace {

const int ERR_INVALID_PORT = -7;
const unsigned short TYPE_PORT_AVAILABILITY = 54;
const unsigned short TYPE_DIAG_PROFILE = 97;
const unsigned short TYPE_PORT_LOG = 114;

const unsigned short PORT_TYPE_OTHER = ORV_PORT_TYPE_OTHER;
const unsigned short PORT_TYPE_NPORT = ORV_PORT_TYPE_N_PORT;
const unsigned short PORT_TYPE_NLPORT = ORV_PORT_TYPE_NL_PORT;
const unsigned short PORT_TYPE_UNKNOWN = ORV_PORT_TYPE_SWITCH_PORT;
const unsigned short GBIC_TYPE_DEFAULT = 304;
const uint32_t FCGS_E_PORT = 0x84;
const int SUB_LEVEL_NO_LOGS = 30000;
const int SUB_LEVEL_3_0_2 = 13020;

// The neighbour that records never name by its identifier.
const char* const UNKNOWN_NEIGHBOUR = "00016e6b6e75006e776f";
const char* const UNKNOWN_NEIGHBOUR_SHOWN = "FFF9Unknown";

const size_t GBIC_TEXT = 16;  // characters of a reply's GBIC texts

enum class Level { v12200, v12300, v22600, v33000 };

// ---- the steps every level shares -------------------------------------------------

struct PortBuild {
    std::string text;        // the requested identifier's text
    sdd* object = nullptr;   // the port
    _CONX_DESCRIPTOR* handle = nullptr;
    __wwn wwn{};
    unsigned short type = 0;
    int count = 0;           // entries of the attached-port answer
};

bool acceptsType(Level level, unsigned short type) {
    switch (level) {
    case Level::v12200: return type >= 320 && type <= 323;
    case Level::v12300:
    case Level::v22600: return (type >= 320 && type <= 323) || type == PORT_TYPE_UNKNOWN;
    case Level::v33000: return true;
    }
    return false;
}

// Object, port type, handle, WWN and the attached ports (steps 1 to 5).
int beginBuild(Port_2_2& self, Level level, OID_t const& oid, PortBuild& b) {
    int const invalid = level == Level::v33000 ? ERR_INVALID_OBJ : ERR_INVALID_PORT;
    b.text = kvr::oidText(oid);
    b.object = self.FindObject(b.text);
    if (b.object == nullptr) return invalid;
    if (!b.object->get("PortType", &b.type) || !acceptsType(level, b.type)) return invalid;
    void* handle = nullptr;
    int rc = GetCnxHdl(b.object, &handle);
    if (rc != 0) return rc;
    b.handle = static_cast<_CONX_DESCRIPTOR*>(handle);
    // A port object without its WWN names no switch port.
    void const* wwn = b.object->get("WWN");
    if (wwn == nullptr) return invalid;
    b.wwn = toWWN(wwn);
    b.count = 0;
    if (b.type != PORT_TYPE_OTHER) {
        int count = 0;
        if (self.do_GAPNL(b.handle, b.object, &b.wwn, &count) == 0) b.count = count;
    }
    return 0;
}

// Gives an attached neighbour without a level object the class of the
// building level: the level's N-port class for N_Ports and NL_Ports,
// Port_2_2 for any other port.
template <class NPortClass>
void bindNeighbour(Session* session, sdd* neighbour) {
    if (neighbour == nullptr || neighbour->getVerObj() != nullptr) return;
    unsigned short type = 0;
    if (!neighbour->get("PortType", &type)) return;
    if (type == PORT_TYPE_NPORT || type == PORT_TYPE_NLPORT)
        neighbour->setVerObj(new NPortClass(session));
    else
        neighbour->setVerObj(new Port_2_2(session));
}

void bindNeighbourOf(Level level, Session* session, sdd* neighbour) {
    switch (level) {
    case Level::v12200: bindNeighbour<NPort_2_2>(session, neighbour); break;
    case Level::v12300: bindNeighbour<NPort_2_3>(session, neighbour); break;
    case Level::v22600: bindNeighbour<NPort_2_0>(session, neighbour); break;
    case Level::v33000: bindNeighbour<NPort_3_0>(session, neighbour); break;
    }
}

// The attached-port array: the members of "setAttchPort", never more than
// the answer's count (the room of the array), then the empty entry that the
// zeroed block already holds.
void fillAttached(SanElement& self, Level level, PortBuild const& b, OID_t* array) {
    if (b.count <= 0) return;
    std::vector<std::string> members;
    b.object->setGetAll("setAttchPort", members);
    uint32_t session = self.GetSessionID();
    size_t i = 0;
    for (std::string& member : members) {
        if (i >= static_cast<size_t>(b.count)) break;
        bindNeighbourOf(level, self.GetSession(), self.FindObject(member));
        kvr::setOid(array[i++], member == UNKNOWN_NEIGHBOUR ? std::string(UNKNOWN_NEIGHBOUR_SHOWN) : member,
                    session);
    }
}

// Owner: the first member of "setParent"; false for a set without members.
bool fillOwner(SanElement& self, sdd* object, ObjTypePort* r) {
    if (!object->setExists("setParent")) return true;
    std::string parent;
    if (!object->setNext("setParent", parent)) return false;
    kvr::setOid(r->Owner, parent, self.GetSessionID());
    return true;
}

// The record block: the record, count + 1 identifiers, and 17 bytes for each
// GBIC text the reply carries.
struct PortBlock {
    kvr::RecordBlock block;
    size_t fixed = 0, attached = 0, serial = 0, vendor = 0;
    bool hasSerial = false, hasVendor = false;

    bool allocate(int count, char const* serialText, char const* vendorText) {
        fixed = block.reserve(sizeof(ObjTypePort));
        attached = block.reserve((static_cast<size_t>(count) + 1) * sizeof(OID_t));
        hasSerial = serialText != nullptr && serialText[0] != '\0';
        hasVendor = vendorText != nullptr && vendorText[0] != '\0';
        if (hasSerial) serial = block.reserve(GBIC_TEXT + 1);
        if (hasVendor) vendor = block.reserve(GBIC_TEXT + 1);
        return block.allocate();
    }
    ObjTypePort* record() { return block.at<ObjTypePort>(fixed); }
    // Points the record at its array and GBIC texts.
    void place() {
        ObjTypePort* r = record();
        r->AttchPort = block.at<OID_t>(attached);
        r->GBICSerialNum = hasSerial ? block.at<char>(serial) : nullptr;
        r->GBICMfg = hasVendor ? block.at<char>(vendor) : nullptr;
    }
};

// A port-information reply, released on every path.
template <class R>
struct PortReply {
    R* value = nullptr;
    PortReply() = default;
    PortReply(PortReply const&) = delete;
    PortReply& operator=(PortReply const&) = delete;
    ~PortReply() {
        if (value != nullptr) freeMemoryObject(value);
    }
};

// Runs a record build (exhausted memory becomes its code); *out stays null
// on every failure, and a null place for the record is refused.
template <class Body>
int portBuild(ObjTypeGeneric** out, Body body) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    return guardedBuild(out, body);
}

// ---- copies of the replies --------------------------------------------------------

// The child of a port from level 12300 (statistics or errors): created with
// the port in its "setParent", given its class when it has none; its
// identifier goes into the field.
template <class Child>
void makeChild(SanElement& self, unsigned short type, __wwn wwn, sdd* port, OID_t& field) {
    sdd* child = self.CreateObject(type, wwn);
    if (child == nullptr) return;
    if (port != nullptr) child->addSet("setParent", port);
    std::string text;
    child->get("OID", text);
    kvr::setOid(field, text, self.GetSessionID());
    bindIfNone<Child>(child, self.GetSession(), 0);
}

// The level and sub-level of the port's switch, found through its module.
void switchLevelOf(SanElement& self, sdd* port, int* level, int* subLevel) {
    *level = 12200;
    *subLevel = 12200;
    std::string moduleText = firstSetMember(port, "setParent");
    sdd* module = moduleText.empty() ? nullptr : self.FindObject(moduleText);
    std::string switchText = firstSetMember(module, "setParent");
    sdd* sw = switchText.empty() ? nullptr : self.FindObject(switchText);
    if (sw == nullptr) return;
    if (SanElement* element = sw->getVerObj()) {
        *level = element->GetLevel();
        *subLevel = element->GetSubLevel();
        return;
    }
    std::string firmware = textAttr(sw, "SFVersion");
    if (firmware == "2.6") *level = 22600;
    else if (firmware == "2.3") *level = 12300;
}

// The fields the three reply forms share, the status rule, the GBIC texts
// and the statistics and error children.
template <class M>
void copyCommon(SanElement& self, sdd* port, ObjTypePort* r, M const* m) {
    r->objType = TYPE_PORT;
    std::memcpy(r->WWN, m->wwn, sizeof r->WWN);
    r->PortState = portcodes::portState(m->state);
    r->PortStatus = static_cast<uint16_t>(m->status);
    r->PortPhysicalState = static_cast<uint16_t>(m->phys_state);
    r->PortId = m->port_id;
    r->PortNumber = static_cast<uint16_t>(m->port_number);
    r->PortType = portcodes::portType(m->port_type);
    r->PortSpeed = static_cast<uint16_t>(m->speed);
    r->PortLinkDistance = static_cast<uint16_t>(m->link_distance);
    r->TxLinkRouteCost = static_cast<uint16_t>(m->tx_route_cost);
    r->GBICType = portcodes::gbicType(m->gbic_type);
    r->ClassOfService = static_cast<uint8_t>(m->class_of_service & 0xFF);
    if (m->status == 3 && r->PortState == 2 && port != nullptr) {
        unsigned short segmented = 0;
        port->get("Segmented", &segmented);
        if (segmented == 1) r->PortStatus = 8;
    }
    // The texts are 16 characters without a NUL of their own: never more is
    // read, and the record's text ends within its 17 bytes.
    if (m->gbic_serial[0] != '\0' && r->GBICSerialNum != nullptr)
        copyText(r->GBICSerialNum, GBIC_TEXT + 1, m->gbic_serial, GBIC_TEXT);
    if (m->gbic_mfg[0] != '\0' && r->GBICMfg != nullptr)
        copyText(r->GBICMfg, GBIC_TEXT + 1, m->gbic_mfg, GBIC_TEXT);
    __wwn wwn = toWWN(m->wwn);
    makeChild<PortStats_2_3>(self, TYPE_PORT_STATS, wwn, port, r->PortStats);
    makeChild<PortErrors_2_3>(self, TYPE_PORT_ERRORS, wwn, port, r->PortErrors);
}

bool bit(uint32_t flags, int n) { return ((flags >> n) & 1u) != 0; }

// ---- level 33000 -------------------------------------------------------------------

// The diagnostics profile, port log and availability children.
void makeNewestChildren(Port_3_0& self, PortBuild const& b, OID_t const& oid, ObjTypePort* r) {
    uint32_t session = self.GetSessionID();
    Session* owner = self.GetSession();

    DiagPortProfile* profile = new DiagPortProfile(owner, b.object);
    std::string profileText = profile->BuildOIDStr();
    sdd* profileObject = profileText.empty() ? nullptr : self.CreateObject(TYPE_DIAG_PROFILE, profileText);
    if (profileObject != nullptr && profileObject->getVerObj() == nullptr)
        profileObject->setVerObj(profile);
    else
        delete profile;
    if (profileObject != nullptr) kvr::setOid(r->DiagProfile, profileText, session);

    OID_t logId;
    std::memset(&logId, 0, sizeof logId);
    OIDUtil::createOID(&logId, TYPE_PORT_LOG, &oid);
    std::string logText = kvr::oidText(logId);
    sdd* log = self.CreateObject(TYPE_PORT_LOG, logText);
    if (log != nullptr) {
        if (log->getVerObj() == nullptr) log->setVerObj(new PortLog(owner, b.object));
        kvr::setOid(r->PortLog, logText, session);
    }

    WWNUtil::WWNtoOID(WWNAddress(b.wwn.bytes), &r->PortAvailability, TYPE_PORT_AVAILABILITY);
    r->PortAvailability.sessionId = session;
    std::string availabilityText = kvr::oidText(r->PortAvailability);
    sdd* availability = self.FindObject(availabilityText);
    if (availability == nullptr) availability = self.CreateObject(TYPE_PORT_AVAILABILITY, b.wwn);
    if (availability != nullptr && availability->getVerObj() == nullptr)
        availability->setVerObj(new PortAvailability(owner));
}

// SwappedPort: the port the FICON manager reports this one swapped with.
void fillSwappedPort(Port_3_0& self, OID_t const& oid, ObjTypePort* r) {
    Session* session = self.GetSession();
    if (session == nullptr || !FICONManager::instance()->anySwappedPort(session)) return;
    std::string moduleText = kvr::oidText(r->Owner);
    sdd* module = moduleText.empty() ? nullptr : self.FindObject(moduleText);
    std::string switchText = firstSetMember(module, "setParent");
    sdd* sw = switchText.empty() ? nullptr : self.FindObject(switchText);
    std::string switchOid = textAttr(sw, "OID");
    void const* wwn = sw == nullptr ? nullptr : sw->get("WWN");
    if (switchOid.empty() || wwn == nullptr) return;
    char switchWWN[8];
    std::memcpy(switchWWN, wwn, sizeof switchWWN);
    FICONManager::instance()->getSwappedPortOid(session, switchOid, switchWWN, oid, PortModule_2_0::GetPortModuleNumber(&r->Owner),
                                                r->PortNumber, r->SwappedPort);
}

}  // namespace

// ---- code tables -----------------------------------------------------------------------

namespace portcodes {

uint16_t portState(uint32_t code) { return code <= 5 ? static_cast<uint16_t>(code) : 0; }

uint16_t portType(uint32_t code) {
    static const uint16_t table[10] = {0, 320, 321, 322, 323, 324, 325, 326, 327, 329};
    return code < 10 ? table[code] : 0;
}

uint16_t gbicType(uint32_t code) {
    static const uint16_t table[6] = {0, 304, 305, 306, 307, 308};
    return code < 6 ? table[code] : 0;
}

uint16_t attachedType(uint32_t code, bool* nport) {
    bool n = false;
    uint16_t api = PORT_TYPE_OTHER;
    switch (code) {
    case 0x01: api = PORT_TYPE_NPORT; n = true; break;
    case 0x02: api = PORT_TYPE_NLPORT; n = true; break;
    case 0x81: api = 321; break;
    case 0x82: api = 322; break;
    case 0x84: api = 323; break;
    case 0x85: api = 326; break;
    default: break;
    }
    if (nport != nullptr) *nport = n;
    return api;
}

std::string segmentationText(int32_t f, uint32_t first, uint32_t second) {
    bool layoutA = (f >= 31 && f <= 40) || (f >= 310 && f <= 409);
    bool layoutB = (f >= 41 && f <= 99) || f >= 410;
    if (!layoutA && !layoutB) return std::string();
    struct Reason {
        char const* text;
        bool aFirst;  // layout A: in the first word
        uint32_t a;
        bool bFirst;
        uint32_t b;
    };
    static const Reason reasons[] = {
        {"segmented ", true, 0x80, true, 0x20},
        {"upstream ", false, 0x1, true, 0x4},
        {"downstream ", false, 0x2, false, 0x1},
        {"loopback ", false, 0x4, false, 0x2},
        {"incompatible ", false, 0x8, false, 0x4},
        {"domain_overlap ", false, 0x10, false, 0x8},
        {"zone_conflict ", false, 0x20, false, 0x10},
        {"fspf_mismatch ", false, 0x1000, false, 0x200},
        {"disabled_E_Port ", false, 0x80000, false, 0x4000},
        {"Platform_DB_conflict ", false, 0x8000, false, 0x1000},
        {"Security_Violation ", false, 0x800000, false, 0x800000},
        {"Security_Incompatibility", false, 0x1000000, false, 0x1000000},
    };
    std::string out;
    for (Reason const& reason : reasons) {
        bool inFirst = layoutA ? reason.aFirst : reason.bFirst;
        uint32_t mask = layoutA ? reason.a : reason.b;
        if (((inFirst ? first : second) & mask) != 0) out += reason.text;
    }
    return out;
}

}  // namespace portcodes

// ---- attached ports and state --------------------------------------------------------

int Port_2_2::do_GAPNL(void* handle, sdd* port, __wwn* wwn, int* count) {
    if (port == nullptr || wwn == nullptr) return ERR_INVALID_PARAMETER;
    _CONX_DESCRIPTOR* h = static_cast<_CONX_DESCRIPTOR*>(handle);
    unsigned short segmented = 0;
    // The neighbours are linked once the switch has answered every question
    // (the list, the E_Ports' types), with no switch call between the port's
    // old links going and the new ones coming: another thread's build that
    // reads them while this one waits finds them as they were.
    struct Neighbour {
        sdd* object;
        unsigned short type;
        bool nport;
    };
    std::vector<Neighbour> attached;
    void* got = nullptr;
    int rc = dscGetAttachedPorts(h, wwn->bytes, &got);
    int n = 0;
    if (rc == 0 && got != nullptr) {
        TnxListHead const* list = static_cast<TnxListHead const*>(got);
        DscAttachedPort const* entries = static_cast<DscAttachedPort const*>(list->elements);
        n = entries == nullptr || list->count < 0 ? 0 : list->count;
        for (int i = 0; i < n; ++i) {
            __wwn neighbourWWN = toWWN(entries[i].name);
            if (!isGoodWWN(&neighbourWWN, "GAPNL")) continue;
            uint32_t code = entries[i].typeLow & 0xFF;
            bool nport = false;
            unsigned short api = portcodes::attachedType(code, &nport);
            sdd* neighbour = CreateObject(nport ? TYPE_NPORT : TYPE_PORT, neighbourWWN);
            if (neighbour == nullptr) continue;
            if (code == FCGS_E_PORT) {
                void* type = nullptr;
                if (dscGetPortType(h, neighbourWWN.bytes, &type) != 0) segmented = 1;
                if (type != nullptr) freeMemoryObject(type);
            }
            attached.push_back(Neighbour{neighbour, api, nport});
        }
    }
    if (got != nullptr) freeMemoryObject(got);
    port->clearSet("setAttchPort");
    for (Neighbour const& a : attached) {
        if (a.nport) a.object->clearSet("setAttchPort");
        port->addSet("setAttchPort", a.object);
        a.object->add("PortType", a.type);
        a.object->addSet("setAttchPort", port);
    }
    if (rc == 0 && got != nullptr) {
        // The flag describes this answer: a port whose E_Port neighbour has
        // gone is no longer marked segmented.
        port->add("Segmented", segmented);
        if (count != nullptr) *count = n;
    }
    return errTranslation(rc);
}

int Port_2_2::do_GPS(void* handle, sdd* port, __wwn* wwn) {
    if (port == nullptr || wwn == nullptr) return ERR_INVALID_PARAMETER;
    void* got = nullptr;
    int rc = dscGetPortState(static_cast<_CONX_DESCRIPTOR*>(handle), wwn->bytes, &got);
    if (rc == 0 && got != nullptr) {
        uint32_t reported = *static_cast<uint32_t const*>(got);
        unsigned short state = reported >= 1 && reported <= 4 ? static_cast<unsigned short>(reported + 1) : 1;
        port->add("PortState", state);
    }
    if (got != nullptr) freeMemoryObject(got);
    return errTranslation(rc);
}

// ---- records ---------------------------------------------------------------------------

int Port_2_2::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    return portBuild(out, [&]() -> int {
        PortBuild b;
        int rc = beginBuild(*this, Level::v12200, oid, b);
        if (rc != 0) return rc;
        PortBlock block;
        if (!block.allocate(b.count, nullptr, nullptr)) return ERR_NO_MEMORY;
        ObjTypePort* r = block.record();
        block.place();
        r->objType = TYPE_PORT;
        std::memcpy(r->WWN, b.wwn.bytes, sizeof r->WWN);
        unsigned short state = 1;
        if (do_GPS(b.handle, b.object, &b.wwn) != 0 || !b.object->get("PortState", &state)) state = 1;
        r->PortState = state;
        r->PortStatus = 1;
        r->PortPhysicalState = 1;
        r->PortSpeed = 0;
        r->GBICType = GBIC_TYPE_DEFAULT;
        unsigned short type = b.type;
        b.object->get("PortType", &type);
        r->PortType = type;
        void* number = nullptr;
        rc = dscGetPhysPortNum(b.handle, b.wwn.bytes, &number);
        if (rc != 0 || number == nullptr) {
            if (number != nullptr) freeMemoryObject(number);
            return ERR_INVALID_PORT;
        }
        r->PortNumber = static_cast<uint16_t>(*static_cast<uint32_t const*>(number));
        freeMemoryObject(number);
        fillAttached(*this, Level::v12200, b, r->AttchPort);
        if (!fillOwner(*this, b.object, r)) return ERR_INVALID_PORT;
        kvr::setOid(r->oid, b.text, GetSessionID());
        *out = static_cast<ObjTypeGeneric*>(block.block.release());
        return 0;
    });
}

namespace {

// Levels from 12300: the reply, the block, the level's copy, the attached
// ports and the owner; the newest level adds its children before the owner
// and the swapped port after it.
struct NoStep {
    void operator()(PortBuild const&, ObjTypePort*) const {}
};

template <class R, class Call, class Copy, class BeforeOwner = NoStep, class AfterOwner = NoStep>
int buildFromReply(Port_2_2& self, Level level, OID_t const& oid, ObjTypeGeneric** out, Call call, Copy copy,
                   BeforeOwner beforeOwner = NoStep(), AfterOwner afterOwner = NoStep()) {
    PortBuild b;
    int rc = beginBuild(self, level, oid, b);
    if (rc != 0) return rc;
    PortReply<R> reply;
    rc = call(b.handle, b.wwn.bytes, &reply.value);
    if (rc != 0) return errTranslation(rc);
    if (reply.value == nullptr) return ERR_CONX_FAILED;
    PortBlock block;
    if (!block.allocate(b.count, reply.value->gbic_serial, reply.value->gbic_mfg)) return ERR_NO_MEMORY;
    ObjTypePort* r = block.record();
    if (level == Level::v22600) r->VersionMark = 3;
    if (level == Level::v33000) r->VersionMark = 7;
    block.place();
    rc = copy(b.object, r, reply.value);
    if (rc != 0) return rc;
    fillAttached(self, level, b, r->AttchPort);
    beforeOwner(b, r);
    if (!fillOwner(self, b.object, r)) return ERR_INVALID_PORT;
    kvr::setOid(r->oid, b.text, self.GetSessionID());
    afterOwner(b, r);
    *out = static_cast<ObjTypeGeneric*>(block.block.release());
    return 0;
}

}  // namespace

int Port_2_3::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    return portBuild(out, [&]() -> int {
        return buildFromReply<ms_gport_msg>(
            *this, Level::v12300, oid, out,
            [](_CONX_DESCRIPTOR* h, unsigned char const* w, ms_gport_msg** o) { return portGetInfo(h, w, o); },
            [&](sdd* port, ObjTypePort* r, ms_gport_msg* m) { return CopyPortAttr(port, r, m); });
    });
}

int Port_2_0::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    return portBuild(out, [&]() -> int {
        return buildFromReply<ms_gport2_msg>(
            *this, Level::v22600, oid, out,
            [](_CONX_DESCRIPTOR* h, unsigned char const* w, ms_gport2_msg** o) { return portGetInfo2(h, w, o); },
            [&](sdd* port, ObjTypePort* r, ms_gport2_msg* m) { return CopyPortAttr2(port, r, m); });
    });
}

int Port_3_0::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    return portBuild(out, [&]() -> int {
        return buildFromReply<ms_gport_ng_msg>(
            *this, Level::v33000, oid, out,
            [](_CONX_DESCRIPTOR* h, unsigned char const* w, ms_gport_ng_msg** o) { return portGetInfo3(h, w, o); },
            [&](sdd* port, ObjTypePort* r, ms_gport_ng_msg* m) { return CopyPortAttr3(port, r, m); },
            [&](PortBuild const& b, ObjTypePort* r) {
                if (GetSubLevel() != SUB_LEVEL_NO_LOGS) makeNewestChildren(*this, b, oid, r);
            },
            [&](PortBuild const&, ObjTypePort* r) { fillSwappedPort(*this, oid, r); });
    });
}

int Port_2_3::CopyPortAttr(sdd* port, ObjTypePort* r, ms_gport_msg* m) {
    if (r == nullptr || m == nullptr) return ERR_INVALID_PARAMETER;
    int level = 12200, subLevel = 12200;
    switchLevelOf(*this, port, &level, &subLevel);
    copyCommon(*this, port, r, m);
    if (level == 22600 || (level == 12300 && subLevel == SUB_LEVEL_3_0_2))
        r->PortLinkDistance = static_cast<uint16_t>(r->PortLinkDistance - 1);
    return 0;
}

int Port_2_0::CopyPortAttr2(sdd* port, ObjTypePort* r, ms_gport2_msg* m) {
    if (r == nullptr || m == nullptr) return ERR_INVALID_PARAMETER;
    copyCommon(*this, port, r, m);
    r->TrunkMasterPortNum = static_cast<int16_t>(m->trunk_master & 0xFFFF);
    r->TrunkDisable = r->TrunkMasterPortNum == -1 ? 1 : 0;
    r->QLPortEnabled = static_cast<uint16_t>(m->ql_port_enabled);
    return 0;
}

int Port_3_0::CopyPortAttr3(sdd* port, ObjTypePort* r, ms_gport_ng_msg* m) {
    if (r == nullptr || m == nullptr) return ERR_INVALID_PARAMETER;
    // The second form is the third's first 17 fields.
    ms_gport2_msg second;
    std::memset(&second, 0, sizeof second);
    std::memcpy(second.wwn, m->wwn, sizeof second.wwn);
    second.port_number = m->port_number;
    second.reserved1 = m->reserved1;
    second.state = m->state;
    second.status = m->status;
    second.phys_state = m->phys_state;
    second.port_type = m->port_type;
    second.speed = m->speed;
    second.link_distance = m->link_distance;
    second.tx_route_cost = m->tx_route_cost;
    second.gbic_type = m->gbic_type;
    std::memcpy(second.gbic_serial, m->gbic_serial, sizeof second.gbic_serial);
    std::memcpy(second.gbic_mfg, m->gbic_mfg, sizeof second.gbic_mfg);
    second.class_of_service = m->class_of_service;
    second.port_id = m->port_id;
    second.trunk_master = m->trunk_master;
    second.ql_port_enabled = m->ql_port_enabled;
    int rc = CopyPortAttr2(port, r, &second);
    if (rc != 0) return rc;
    uint32_t const f = m->port_cfg;
    if (bit(f, 23)) r->PortLinkDistance = static_cast<uint16_t>(r->PortLinkDistance | 0x100);
    r->TrunkDisable = bit(f, 30) ? 0 : 1;
    r->PortEnable = bit(f, 25) ? 1 : 0;
    r->PortCfgPersistentEnable = bit(f, 26) ? 1 : 0;
    r->PortCfgLockGport = bit(f, 31) ? 1 : 0;
    r->PortCfgLockLport = static_cast<uint16_t>((bit(f, 29) ? 1 : 0) + (bit(f, 28) ? 2 : 0));
    r->PortCfgEportDisable = bit(f, 24) ? 1 : 0;
    r->PortCfgISLModeEnable = bit(f, 27) ? 1 : 0;
    r->PortCfgSpeed = static_cast<uint16_t>((f & 15u) + 1);
    copyText(r->PortName, m->port_name, sizeof m->port_name);
    r->PortSFPTemp = m->sfp_temp;
    r->PortSFPRxp = m->sfp_rx_power;
    r->PortSFPTxp = m->sfp_tx_power;
    r->PortSFPCurrent = m->sfp_current;
    r->PortSFPVoltage = m->sfp_voltage;
    copyText(r->PortLinkInfo, portcodes::segmentationText(m->seg_version, m->seg_reason1, m->seg_reason2));
    return 0;
}

// ---- the ports of a switch ---------------------------------------------------------------

// ---- where port level objects live -------------------------------------------------

// A block of PortLevelBlock: the count of its objects still alive, then its
// slots, each the word that names the block and an object. While the maker
// makes them, the count holds its own hold and every slot not made yet, so
// that making an object changes nothing shared; the maker gives back its hold
// and the slots it left empty together, at its end.
struct PortLevelBlock::Block {
    explicit Block(std::size_t slots) : live(1 + slots) {}
    std::atomic<std::size_t> live;

    static constexpr std::size_t HEAD = 16;  // the slots start here, aligned as the heap aligns
    static_assert(sizeof(std::atomic<std::size_t>) <= HEAD, "the count fits before the slots");

    void release(std::size_t holds = 1) noexcept {
        if (live.fetch_sub(holds, std::memory_order_acq_rel) == holds) {
            this->~Block();
            ::operator delete(this);
        }
    }
};

namespace {

// The word before every port level object: its block, or null for one made alone.
struct PortWord {
    PortLevelBlock::Block* block;
};
static_assert(alignof(Port_3_0) <= sizeof(PortWord) && PortLevelBlock::Block::HEAD % sizeof(PortWord) == 0,
              "an object after its word is aligned for a port level object");

std::size_t slotBytes(std::size_t size) {
    return sizeof(PortWord) + (size + sizeof(PortWord) - 1) / sizeof(PortWord) * sizeof(PortWord);
}

}  // namespace

void* Port::operator new(std::size_t size) {
    void* raw = ::operator new(sizeof(PortWord) + size);
    static_cast<PortWord*>(raw)->block = nullptr;
    return static_cast<char*>(raw) + sizeof(PortWord);
}

void Port::operator delete(void* object) noexcept {
    if (object == nullptr) return;
    PortWord* word = reinterpret_cast<PortWord*>(static_cast<char*>(object) - sizeof(PortWord));
    if (word->block == nullptr)
        ::operator delete(word);
    else
        word->block->release();
}

PortLevelBlock::PortLevelBlock(std::size_t count, std::size_t size) : size_(size), room_(count) {}

PortLevelBlock::~PortLevelBlock() {
    if (block_ != nullptr) block_->release(1 + room_ - next_);
}

void* PortLevelBlock::take() {
    if (next_ >= room_) return nullptr;
    if (block_ == nullptr) {
        // Made with the first object: ports that have theirs already need none.
        void* raw = room_ <= (static_cast<std::size_t>(-1) - Block::HEAD) / slotBytes(size_)
                        ? ::operator new(Block::HEAD + room_ * slotBytes(size_), std::nothrow)
                        : nullptr;
        if (raw == nullptr) {
            room_ = 0;
            return nullptr;
        }
        block_ = ::new (raw) Block(room_);
    }
    char* slot = reinterpret_cast<char*>(block_) + Block::HEAD + next_ * slotBytes(size_);
    reinterpret_cast<PortWord*>(slot)->block = block_;
    return slot + sizeof(PortWord);
}

void PortLevelBlock::taken() { ++next_; }

int Port::find(OID_t& oid, int index, std::list<OID_t*>& out) {
    if (!out.empty()) return ERR_INVALID_PARAMETER;
    SessionMgr* manager = SessionMgr::GetSessionMgr();
    // The switch's session stays locked for the whole walk: a port-module
    // build replacing the ports meanwhile waits for it. Only identifiers
    // leave the walk.
    ObjectRef sw = manager == nullptr ? ObjectRef() : manager->FindObject(&oid);
    if (!sw || sw->getVerObj() == nullptr) return ERR_NOT_FOUND;
    Session* owner = sw.session();
    unsigned long session = owner->GetSessionID();
    std::set<std::string> listed;
    try {
        // A level-33000 switch record keeps its modules in "setPortModule";
        // the switch hierarchy, which runs before any record is built, keeps
        // them in "setPortModules".
        for (char const* moduleSet : {"setPortModule", "setPortModules"}) {
            std::vector<std::string> modules;
            sw->setGetAll(moduleSet, modules);
            for (std::string& moduleText : modules) {
                sdd* module = owner->FindObject(moduleText);
                if (module == nullptr) continue;
                std::vector<std::string> ports;
                module->setGetAll("setPort", ports);
                for (std::string& portText : ports) {
                    sdd* port = owner->FindObject(portText);
                    if (port == nullptr || listed.count(portText) != 0) continue;
                    if (index != -1) {
                        Port const* level = dynamic_cast<Port const*>(port->getVerObj());
                        if (level == nullptr || level->GetPortIndex() != index) continue;
                    }
                    OID_t* entry = new OID_t;
                    std::memset(entry, 0, sizeof *entry);
                    kvr::setOid(*entry, portText, static_cast<uint32_t>(session));
                    out.push_back(entry);
                    listed.insert(portText);
                }
            }
        }
    } catch (std::bad_alloc const&) {
        OIDListCleanUp(out);
        return ERR_NO_MEMORY;
    }
    return out.empty() ? ERR_NOT_FOUND : 0;
}
