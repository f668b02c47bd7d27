// The fabric record and the fabric's capabilities children.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/SettingsCalls.h"
#include "switchcalls/SwitchCallUtil.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"
#include "zelt/events/EventManager.h"
#include "zelt/objects/Fabric.h"
#include "zelt/objects/IEElementList.h"
#include "zelt/objects/ISL_NG_1.h"
#include "zelt/objects/KVRCapabilities.h"
#include "zelt/objects/KVRMatrix.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/Platform.h"
#include "zelt/objects/SecureManager.h"
#include "zelt/objects/Switch.h"
#include "zelt/session/Session.h"
#include "zelt/zoning/ZoningObjects.h"

using namespace objmodel;

namespace {

const unsigned short TYPE_HUB = ORV_OBJTYPE_HUB;
// Entry types of the element list. They are numbered differently from the object types
// ChkObjExists takes, where 2 is a switch and 3 a hub, so the two kinds must not be mixed.
const uint32_t ELEMENT_SWITCH = 1;
const uint32_t ELEMENT_HUB = 2;
const int ERR_INVALID_FABRIC = -5;
const int ERR_NO_FABRIC = -12;
const int ERR_INVALID_ZONEDB = -28;
const int ERR_INVALID_SESSION = -222;

// Top byte of an API version word: 0x0300006d gives 3.
uint32_t majorOf(uint32_t word) { return (word >> 24) & 0xff; }

// A level object for a switch that joined since discovery, chosen from its
// API version word (its level field stays 0; no hierarchy is built).
void bindJoinedSwitch(Session* session, _CONX_DESCRIPTOR* handle, sdd* sw, __wwn wwn, int proxyLevel) {
    int word = 0;
    // A failed query counts as version 0, which leads to the last branch below, where getSFVersion
    // decides.
    if (getAPIversion(handle, wwn.bytes, &word) != 0) word = 0;
    uint32_t w = static_cast<uint32_t>(word);
    SanElement* element = nullptr;
    if (majorOf(w) == 2) {
        element = new Switch_2_0(session);
        sw->add("APIVersion", w);
        sw->add("SFVersion", std::string("2.6"));
    } else if (majorOf(w) > 2) {
        // The proxy level must lie above 22600 for the newer class: at exactly 22600 a switch of
        // major 3 still gets Switch_2_0. The stored version attributes are the same either way.
        if (proxyLevel > 22600) {
            element = new Switch_3_0(session);
            // The lowest byte of the version word is read as a character: 0x0300006d ends in 0x6d,
            // an 'm', so the sublevel becomes 30000. Any byte other than 'm' or 'M' gives 22600.
            char model = static_cast<char>(w & 0xff);
            element->SetSubLevel(model == 'm' || model == 'M' ? 30000 : 22600);
        } else {
            element = new Switch_2_0(session);
        }
        sw->add("APIVersion", w);
        sw->add("SFVersion", std::string("3.1"));
    } else {
        char* text = nullptr;
        // Used as a probe: the text is freed unread, and the status alone chooses between
        // Switch_2_3 and Switch_2_2.
        int rc = getSFVersion(handle, wwn.bytes, &text);
        if (text != nullptr) freeMemoryObject(text);
        if (rc == 0) {
            element = new Switch_2_3(session);
            sw->add("SFVersion", std::string("2.3"));
        } else {
            element = new Switch_2_2(session);
            sw->add("SFVersion", std::string("2.2"));
        }
    }
    // Another thread's build may have bound one while this one asked the
    // switch: the first stays.
    if (sw->getVerObj() == nullptr)
        sw->setVerObj(element);
    else
        delete element;
}

// The fabric WWN the proxy reports: 0, the switch call's status, or -12
// for an all-zero name.
int GetFabricNameWWN(_CONX_DESCRIPTOR* handle, unsigned char (&wwn)[8]) {
    void* text = nullptr;
    int rc = dscGetFabricName(handle, &text);
    if (rc != 0) {
        // Text handed back along with a failing status has to be freed too.
        if (text != nullptr) freeMemoryObject(text);
        return rc;
    }
    if (text == nullptr) return ERR_NO_FABRIC;
    // Parsed into a local first, so wwn is written only once the name has proved usable. On
    // failure the caller's array keeps its content, and the caller must go by the status before
    // reading it.
    unsigned char read[8] = {0};
    int used = wwnscanf(static_cast<char const*>(text), read);
    freeMemoryObject(text);
    static unsigned char const zero[8] = {0};
    if (used < 0 || std::memcmp(read, zero, 8) == 0) return ERR_NO_FABRIC;
    std::memcpy(wwn, read, 8);
    return 0;
}

// Up to room - 1 members of the set into the array (the last entry stays
// empty), each with the session id.
void fillMembers(OID_t* list, size_t room, std::vector<std::string> members, uint32_t id, size_t limit = SIZE_MAX) {
    // room must be at least 1, since room - 1 on an unsigned 0 would wrap to a huge number. With 5
    // members, room 4 and no limit, n is 3 and the fourth entry stays empty. The vector is this
    // function's own, so cutting it does not touch the set it came from.
    size_t n = std::min(std::min(members.size(), limit), room - 1);
    members.resize(n);
    kvr::fillOids(list, members, id);
}

void fillSet(OID_t* list, size_t room, sdd* object, char const* set, uint32_t id, size_t limit = SIZE_MAX) {
    std::vector<std::string> members;
    object->setGetAll(set, members);
    fillMembers(list, room, std::move(members), id, limit);
}

// The performance-monitoring capabilities of the fabric (with its first
// matrix) when the proxy switch offers them: its identifier, else empty.
std::string kvrCapabilities(Session* session, _CONX_DESCRIPTOR* handle, sdd* fabric, OID_t const& proxy) {
    if (proxy.oid[0] == '\0') return std::string();
    __wwn wwn;
    std::memset(wwn.bytes, 0, sizeof wwn.bytes);
    WWNUtil::OIDtoWWN(proxy, &wwn);
    int word = 0;
    if (getAPIversion(handle, wwn.bytes, &word) != 0 || majorOf(static_cast<uint32_t>(word)) <= 2)
        return std::string();
    // The unique_ptr destroys this object on every early return below. Ownership passes on only if
    // the stored object has no level object yet.
    std::unique_ptr<KVRCapabilities> made(new KVRCapabilities(session, fabric));
    std::string capsText;
    made->BuildOIDStr(capsText);
    // BuildOIDStr leaves the text empty when its parent is not a fabric object with a WWN.
    if (capsText.empty()) return std::string();
    sdd* caps = session->CreateObject(ORV_OBJTYPE_KVR_CAPABILITIES, capsText);
    if (caps == nullptr) return std::string();
    // When the stored object is already bound, its level object stays, the one made above is
    // destroyed on return, and no matrix is created again.
    if (caps->getVerObj() == nullptr) {
        KVRCapabilities* bound = made.release();
        caps->setVerObj(bound);
        if (bound->matrixCounter == 0) {
            bound->matrixCounter = 1;
            std::unique_ptr<KVRMatrix> matrix(new KVRMatrix(session, caps));
            std::string matrixText;
            matrix->BuildOIDStr(matrixText);
            sdd* m = session->CreateObject(ORV_OBJTYPE_KVR_MATRIX, matrixText);
            if (m != nullptr) {
                caps->addSet("setKVRMatrix", m);
                // Released only if the stored matrix has no level object; otherwise the unique_ptr
                // destroys the spare one at the end of this block.
                if (m->getVerObj() == nullptr) m->setVerObj(matrix.release());
            }
        }
    }
    fabric->addSet("setKVRCapabilities", caps);
    return capsText;
}

// A fabric's element list names at least one switch, and the proxy switch
// that answered it among them. Any other list is a damaged answer: taken as
// it is, it would drop switches (the proxy's too) that are still there.
bool listsItsProxy(IEElementList const& elements, Session* session) {
    // Without a session the text is empty, and a single switch entry of whatever name is then
    // enough.
    std::string proxy = session == nullptr ? std::string() : session->GetProxySwitchOIDText();
    bool anySwitch = false;
    for (int i = 0; i < elements.count(); ++i) {
        DscIEElement const& e = elements.at(i);
        if (e.type != ELEMENT_SWITCH) continue;
        anySwitch = true;
        if (proxy.empty()) return true;
        std::string key;
        WWNUtil::keyFromTypeWWN(TYPE_SWITCH, toWWN(e.name), key);
        // The entry's key has to be a prefix of the proxy's text, letter case ignored. The proxy's
        // text may run on past the key, but a key longer than it cannot match.
        if (key.size() <= proxy.size() && strncasecmp(key.c_str(), proxy.c_str(), key.size()) == 0) return true;
    }
    return anySwitch && proxy.empty();
}

}  // namespace

// Drops from one of the parent's sets the members a fresh element list no longer names, and
// removes their objects from the session. The type picks the set: 1 attached ports, 2 switches, 3
// hubs. Another type, or a parent without that set, is no error and changes nothing.
int Fabric::ChkObjExists(void* list, sdd* parent, unsigned short type) {
    if (list == nullptr || parent == nullptr) return ERR_INVALID_PARAMETER;
    char const* set = type == 1 ? "setAttchPort" : type == 2 ? "setSwitch" : type == 3 ? "setHub" : nullptr;
    if (set == nullptr || !parent->setExists(set)) return 0;
    SanElement* element = parent->getVerObj();
    Session* session = element == nullptr ? nullptr : element->GetSession();
    if (session == nullptr) return ERR_INVALID_PARAMETER;
    TnxListHead const* head = static_cast<TnxListHead const*>(list);
    auto const* entries = static_cast<DscIEElement const*>(head->elements);
    // A list without entries, or with a negative count, leaves nothing known, so the whole set
    // would be removed. BuildFabricRecord rules that out by calling listsItsProxy first.
    int count = entries == nullptr || head->count < 0 ? 0 : head->count;
    std::vector<std::string> known;
    for (int i = 0; i < count; ++i) {
        std::string text;
        WWNUtil::keyFromTypeWWN(type, toWWN(entries[i].name), text);
        known.push_back(text);
    }
    std::vector<std::string> members;
    parent->setGetAll(set, members);
    // The loop walks a copy of the members, so deleting from the set cannot disturb it.
    for (std::string& member : members) {
        // An exact comparison, unlike the one in listsItsProxy: a member spelled in another letter
        // case counts as gone.
        if (std::find(known.begin(), known.end(), member) != known.end()) continue;
        parent->deleteSet(set, member);
        session->RemoveObjects(member, false);
    }
    return 0;
}

// Refreshes the fabric's capabilities, membership, platforms and links from the switch, then
// copies them into one block that holds the record and its four identifier lists. The refresh must
// come first, because the list sizes are taken from its results. *out stays null on every error
// and receives the block only at the very end.
int Fabric::BuildFabricRecord(OID_t oid, ObjTypeGeneric** out, RecordLevel level) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    bool const newer = level == RecordLevel::v2_0;
    std::string text = kvr::oidText(oid);
    sdd* fabric = FindObject(text);
    if (fabric == nullptr) return ERR_INVALID_FABRIC;
    auto const* storedWWN = static_cast<unsigned char const*>(fabric->get("WWN"));
    if (storedWWN == nullptr) return ERR_NO_FABRIC;
    unsigned char fabricWWN[8];
    // Kept as the fallback name for the record in case the proxy does not report one.
    std::memcpy(fabricWWN, storedWWN, 8);
    void* stored = nullptr;
    if (!fabric->get("HDL", &stored) || stored == nullptr) return ERR_NO_FABRIC;
    _CONX_DESCRIPTOR* handle = static_cast<_CONX_DESCRIPTOR*>(stored);
    Session* session = GetSession();

    // The status is not looked at here; if the fabric ends up without zoning capabilities, the
    // setNext check further down answers -28.
    CreateZCapsObject(fabric);
    if (newer) CreateSCapsObject(fabric);

    IEElementList elements;
    int rc = dscGetIEList(handle, &elements.block);
    if (rc != 0) return errTranslation(rc);
    if (elements.block == nullptr) return ERR_CONX_FAILED;
    // Tested before any membership changes, so a rejected list leaves the stored switches and hubs
    // as they were.
    if (!listsItsProxy(elements, session)) return ERR_CONX_FAILED;

    // A switch that joined since discovery gets its level object first (it
    // asks the switch); then the membership is replaced with no switch call
    // between: another thread's build that reads the fabric's switches while
    // this one waits on the switch finds them as they were.
    for (int i = 0; i < elements.count(); ++i) {
        DscIEElement const& e = elements.at(i);
        if (e.type != ELEMENT_SWITCH) continue;
        __wwn wwn = toWWN(e.name);
        sdd* sw = CreateObject(TYPE_SWITCH, wwn);
        if (sw == nullptr) return ERR_INVALID_SESSION;
        if (sw->getVerObj() == nullptr) bindJoinedSwitch(session, handle, sw, wwn, GetProxyLevel());
    }
    // Membership: the switches as the proxy lists them now, hubs added.
    bool firstSwitch = true;
    for (int i = 0; i < elements.count(); ++i) {
        DscIEElement const& e = elements.at(i);
        __wwn wwn = toWWN(e.name);
        if (e.type == ELEMENT_SWITCH) {
            // Cleared once, at the first switch entry, which listsItsProxy has shown to exist.
            // Clearing again at a later entry would drop the switches this loop has just put in.
            if (firstSwitch) fabric->clearSet("setSwitch");
            firstSwitch = false;
            if (FabricSwitch(fabric, wwn) == nullptr) return ERR_INVALID_SESSION;
        } else if (e.type == ELEMENT_HUB) {
            sdd* hub = CreateObject(TYPE_HUB, wwn);
            if (hub == nullptr) return ERR_INVALID_SESSION;
            hub->addSet("setParent", fabric);
            fabric->addSet("setHub", hub);
        }
    }
    ChkObjExists(elements.block, fabric, TYPE_SWITCH);
    // The switches as they stand now: the calls below give the session's
    // lock up, and another thread's build may replace them meanwhile.
    std::vector<std::string> switches;
    fabric->setGetAll("setSwitch", switches);

    // Platforms from level 12300 up: as many of "setPlatform" as the
    // switch's platform list named.
    int listed = 0;
    // For v2_2 the count stays 0, and the platform list is then a single empty entry.
    if (level != RecordLevel::v2_2) platformDiscover(fabric, &listed);
    // A negative count has to become 0 here, since the cast would turn it into an enormous size.
    size_t platforms = listed < 0 ? 0 : static_cast<size_t>(listed);
    // The status is ignored on purpose of the flow: a failed topology read returns before the set
    // is cleared, so the record then lists the links found earlier.
    ISL_NG_1::buildTopology(session);
    size_t links = static_cast<size_t>(fabric->setSize("setISLSet"));

    // Counts hubs as well, so it can be larger than needed: 4 switches and 1 hub give room for 6
    // entries, the last of them the empty end. fillMembers cuts whatever would not fit.
    size_t switchRoom = static_cast<size_t>(elements.count()) + 1;
    kvr::RecordBlock block;
    // Every part must be reserved before allocate; the offsets returned here become pointers
    // through block.at afterwards.
    size_t fixed = block.reserve(sizeof(ObjTypeFabric));
    size_t switchList = block.reserve(switchRoom * sizeof(OID_t));
    size_t platformList = block.reserve((platforms + 1) * sizeof(OID_t));
    size_t proxyList = block.reserve(2 * sizeof(OID_t));
    size_t islList = block.reserve((links + 1) * sizeof(OID_t));
    if (!block.allocate()) return ERR_NO_MEMORY;
    auto* r = block.at<ObjTypeFabric>(fixed);
    uint32_t const id = GetSessionID();
    r->objType = ORV_OBJTYPE_FABRIC;
    kvr::setOid(r->oid, text, id);
    if (session != nullptr) session->GetSessionOID(&r->Session);
    unsigned char reported[8];
    // The name the proxy reports now wins over the one stored in the fabric object.
    std::memcpy(r->WWN, GetFabricNameWWN(handle, reported) == 0 ? reported : fabricWWN, 8);
    if (newer) {
        r->VersionMark = 3;
        r->FabricType = 1;
        fabric->add("FabricType", static_cast<unsigned short>(1));
    }
    OID_t fabricId = r->oid;
    // exists() is asked first, so instance() is not called when there is no event manager.
    r->EnableEventNotifications =
        EventManager::exists() && EventManager::instance()->eventServerStarted(fabricId) != 0 ? 1 : 0;
    if (newer) fabric->add("EnableEventNotifications", static_cast<unsigned short>(r->EnableEventNotifications));
    r->Switch = block.at<OID_t>(switchList);
    fillMembers(r->Switch, switchRoom, std::move(switches), id);
    r->Platform = block.at<OID_t>(platformList);
    // The set may hold more platforms than the switch's list named; the limit keeps the record to
    // that number.
    fillSet(r->Platform, platforms + 1, fabric, "setPlatform", id, platforms);

    std::string zoning;
    if (!fabric->setNext("setZoningCapabilities", zoning)) return ERR_INVALID_ZONEDB;
    kvr::setOid(r->ZoningCapabilities, zoning, id);
    std::string security;
    // Unlike the zoning capabilities, missing security capabilities do not fail the record. The
    // set's text only finds the object, and the identifier is taken from that object's "OID".
    if (newer && fabric->setNext("setSecurityCapabilities", security)) {
        sdd* caps = FindObject(security);
        std::string capsText;
        if (caps != nullptr && caps->get("OID", capsText)) kvr::setOid(r->SecurityCapabilities, capsText, id);
    }
    r->ProxySwitch = block.at<OID_t>(proxyList);
    fillSet(r->ProxySwitch, 2, fabric, "setProxy", id);
    r->ISL = block.at<OID_t>(islList);
    // The room was fixed when the links were counted, so links another thread adds in between are
    // cut off, not written past the list.
    fillSet(r->ISL, links + 1, fabric, "setISLSet", id);

    // Needs the proxy list filled above: its first entry is the switch asked for its version, and
    // an empty one yields no capabilities.
    if (session != nullptr) kvr::setOid(r->KVRCapabilities, kvrCapabilities(session, handle, fabric, r->ProxySwitch[0]), id);
    // An empty identifier carries no session id either.
    if (r->KVRCapabilities.oid[0] == '\0') r->KVRCapabilities.sessionId = 0;
    *out = static_cast<ObjTypeGeneric*>(block.release());
    return 0;
}

// The smallest record: no platform discovery, no security capabilities, no version mark.
int Fabric_2_2::BuildObject(OID_t oid, ObjTypeGeneric** out) { return BuildFabricRecord(oid, out, RecordLevel::v2_2); }

// Adds platform discovery to what v2_2 gives.
int Fabric_2_3::BuildObject(OID_t oid, ObjTypeGeneric** out) { return BuildFabricRecord(oid, out, RecordLevel::v2_3); }

// The fullest record: platforms, security capabilities, the version mark and the fabric type.
int Fabric_2_0::BuildObject(OID_t oid, ObjTypeGeneric** out) { return BuildFabricRecord(oid, out, RecordLevel::v2_0); }

int Fabric_2_2::CreateZCapsObject(sdd* fabric) { return createZoningCapabilities(this, fabric, ZCapsClass::v2_2); }

int Fabric_2_3::CreateZCapsObject(sdd* fabric) { return createZoningCapabilities(this, fabric, ZCapsClass::v2_3); }

int Fabric_2_0::CreateZCapsObject(sdd* fabric) { return createZoningCapabilities(this, fabric, ZCapsClass::v2_0); }

// Without a manager the error goes no further than BuildFabricRecord, which ignores it and builds
// the record without newly made security capabilities.
int Fabric_2_0::CreateSCapsObject(sdd* fabric) {
    SecureManager* manager = SecureManager::instance();
    return manager == nullptr ? ERR_NOT_SUPPORTED : manager->createSCapsObejct(GetSession(), fabric);
}
