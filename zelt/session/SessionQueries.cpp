// The object queries of a session: one record, an identifier set, the
// depth-first walk of the session's fabric and the records of one type, all
// built by the objects' level objects at the moment of the query. An object
// whose record cannot be built is represented by an error record (object
// type 0xFF00) and its subtree is left out; it never stops a set or a walk.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "fdmi/FDMIManager.h"
#include "ficon/FICONManager.h"
#include "foundation/APIException.h"
#include "foundation/ApiTrace.h"
#include "foundation/CallWindow.h"
#include "foundation/SanElement.h"
#include "foundation/sdd.h"
#include "zelt/admin/KtManager.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/Switch.h"
#include "zelt/session/ObjectWalkLinks.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionLock.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_NO_FABRIC = -12;
const int ERR_NOT_FOUND = -21;
const int ERR_NOT_SUPPORTED = -36;
const int ERR_ACCESS_ERROR = -56;
const int ERR_CHECK_OBJECTS = -221;
const int ERR_INVALID_SESSION = -222;
const int ERR_RPC_FAILURE = -10200;

const uint16_t TYPE_ENCLOSURE = 38;
const uint16_t TYPE_CP = 51;
const uint16_t TYPE_WWN_CARD = 52;
const uint16_t TYPE_BLADE = 53;
const uint16_t TYPE_ANY = 0xFFFF;

const uint16_t PORT_TYPE_NONE = 320;
const uint16_t PORT_TYPE_F = 321;
const uint16_t PORT_TYPE_FL = 322;
const uint16_t PORT_TYPE_E = 323;

// Most entries read from one identifier set of a record.
const size_t MAX_SET_ENTRIES = 1u << 20;

std::string textOf(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }

bool emptyOid(OID_t const* oid) { return oid == nullptr || oid->oid[0] == '\0'; }

bool isError(ObjTypeGeneric const* record) { return record != nullptr && record->objType == ORV_OBJTYPE_ERROR; }

// Types whose objects come into the store with their switch's record build
// (the switch group, enclosure, security statistics, SNMP configuration,
// support and error logs, status readings, picture, the matrix of the
// fabric's monitors); their identifiers carry the switch's WWN after the
// type, the picture's the switch's identifier.
bool madeBySwitchBuild(unsigned type) {
    switch (type) {
    case 35: case 38: case 50: case 69: case 112: case 113: case 116: case 117: case 118: case 119: case 120:
    case 129: case 144:
        return true;
    default: return false;
    }
}

// Objects that another object's record makes: control processors, WWN cards,
// blades and the FRU log (51-53, 115) by their enclosure's; a port's
// statistics, errors, availability, log and diagnostics profile (18, 19, 54,
// 114, 97) by the port's. CP and WWN-card identifiers carry the chassis WWN,
// which names no switch, so every enclosure of the fabric is built; ports
// are built through the fabric's walk, which links each to its module.
bool madeByEnclosureBuild(unsigned type) { return type == 51 || type == 52 || type == 53 || type == 115; }
bool madeByPortBuild(unsigned type) {
    return type == 18 || type == 19 || type == 54 || type == 114 || type == 97;
}
bool madeByOwnerBuild(unsigned type) { return madeByEnclosureBuild(type) || madeByPortBuild(type); }

bool thresholdType(unsigned type) { return type == 36 || type == 37 || type == 55 || type == 70; }

bool zoningReferenceType(unsigned type) { return type == 0xF000 || type == 0xFFF7 || type == 0xFFF9; }

// The records of one set build, owned until each is taken out.
class Built {
public:
    Built() = default;
    Built(Built const&) = delete;
    Built& operator=(Built const&) = delete;
    ~Built() {
        for (ObjTypeGeneric* r : records) orvFreeObject(r);
    }
    // Hands one record on (the slot is emptied).
    ObjTypeGeneric* take(size_t i) {
        ObjTypeGeneric* r = records[i];
        records[i] = nullptr;
        return r;
    }
    std::vector<ObjTypeGeneric*> records;
};

// Appends a record to a list, freeing it when the list cannot grow.
void pushOwned(std::vector<ObjTypeGeneric*>& list, ObjTypeGeneric* record) {
    try {
        list.push_back(record);
    } catch (...) {
        orvFreeObject(record);
        throw;
    }
}

// The answer of a walk with its index of shared records and its discard
// list (records built on the way down that are not kept).
class Answer {
public:
    explicit Answer(std::vector<ObjTypeGeneric*>& records) : records_(records), start_(records.size()) {}
    Answer(Answer const&) = delete;
    Answer& operator=(Answer const&) = delete;
    ~Answer() {
        for (ObjTypeGeneric* r : discard_) orvFreeObject(r);
    }

    void append(ObjTypeGeneric* record) { pushOwned(records_, record); }
    // Shared records: replaces the earlier one of the same identifier, else
    // appends and indexes.
    void appendOrReplace(ObjTypeGeneric* record) {
        if (replace(record)) return;
        appendIndexed(record);
    }
    // Replaces the indexed record of the same identifier: false when none.
    bool replace(ObjTypeGeneric* record) {
        auto it = index_.find(textOf(record->oid));
        if (it == index_.end()) return false;
        orvFreeObject(records_[it->second]);
        records_[it->second] = record;
        return true;
    }
    void appendIndexed(ObjTypeGeneric* record) {
        append(record);
        index_[textOf(record->oid)] = records_.size() - 1;
    }
    void discard(ObjTypeGeneric* record) { pushOwned(discard_, record); }
    bool appendedAny() const { return records_.size() > start_; }

private:
    std::vector<ObjTypeGeneric*>& records_;
    size_t start_;
    std::map<std::string, size_t> index_;
    std::vector<ObjTypeGeneric*> discard_;
};

// A one-entry identifier set.
struct OneSet {
    OID_t set[2];
    explicit OneSet(OID_t const* oid) {
        std::memset(set, 0, sizeof set);
        if (oid != nullptr) {
            std::memcpy(set[0].oid, oid->oid, strnlen(oid->oid, sizeof oid->oid - 1));
            set[0].sessionId = oid->sessionId;
        }
    }
};

bool setBuilt(int rc) { return rc == 0 || rc == ERR_CHECK_OBJECTS; }

// The port-type attribute of an attached object; 320 when missing.
uint16_t attachedPortType(sdd* object) {
    unsigned short value = PORT_TYPE_NONE;
    if (!object->get("PortType", &value)) return PORT_TYPE_NONE;
    return value;
}

// True when a port's attached ports belong to the walk: its own type is
// recognised and its first attached object is stored and not a switch port.
bool walkAttached(Session* session, ObjectWalkLinks const& port) {
    if (port.portType == PORT_TYPE_NONE || emptyOid(port.attachedPorts)) return false;
    std::string first = textOf(port.attachedPorts[0]);
    sdd* object = session->FindObject(first);
    if (object == nullptr) return false;
    uint16_t type = attachedPortType(object);
    return type != PORT_TYPE_F && type != PORT_TYPE_FL && type != PORT_TYPE_E;
}

// Holds the session lock (taken here) until the scope ends.
class HeldLock {
public:
    HeldLock(Session* session, bool take) {
        if (!take) return;
        session->LockSession();
        guard_.setSession(session);
    }

private:
    SessionLock guard_;
};

// The name-server table and the getting-all-objects flag of one walk.
class NameServerWindow {
public:
    NameServerWindow(Session* session, bool on) : session_(on ? session : nullptr) {
        if (session_ == nullptr) return;
        session_->SetGettingAllObjects(true);
        try {
            session_->BuildNameServerTable();
        } catch (APIException const&) {
            // The attached-port builds then read what the table holds.
        }
    }
    ~NameServerWindow() {
        if (session_ == nullptr) return;
        session_->CleanNameServerTable();
        session_->SetGettingAllObjects(false);
    }
    NameServerWindow(NameServerWindow const&) = delete;
    NameServerWindow& operator=(NameServerWindow const&) = delete;

private:
    Session* session_;
};

// The session's fabric identifier, in the session.
OID_t fabricOid(Session* session) {
    std::string text = session->GetFabricOIDText();
    OID_t oid;
    std::memset(&oid, 0, sizeof oid);
    std::memcpy(oid.oid, text.data(), std::min(text.size(), sizeof oid.oid - 1));
    oid.sessionId = static_cast<uint32_t>(session->GetSessionID());
    return oid;
}

// The fabric object exists and carries the connection handle attribute.
bool fabricReady(Session* session) {
    std::string fabric = session->GetFabricOIDText();
    sdd* object = session->FindObject(fabric);
    return object != nullptr && object->exists("HDL");
}

// Builds the session's fabric record into *out (the caller places it): 0, or
// the set build's code with the fabric's error record appended for -221.
int buildFabricRecord(Session* session, Answer& answer, ObjTypeGeneric** out) {
    OID_t fabricId = fabricOid(session);
    Built fabric;
    int rc = session->GetObjectsInSession(OneSet(&fabricId).set, fabric.records);
    if (rc != 0) {
        if (rc == ERR_CHECK_OBJECTS)
            for (size_t i = 0; i < fabric.records.size(); ++i) answer.append(fabric.take(i));
        return rc;
    }
    *out = fabric.take(0);
    return 0;
}

}  // namespace

// ---- one record ------------------------------------------------------------------

// Builds, and drops at once, the records whose builds make the object of
// this type: the fabric's enclosures for their children, its ports for a
// port's children (a port's record makes them, and the profile needs the
// port linked to its module with its index, which the walk through the port
// modules gives). Failures leave the object missing.
void Session::buildOwnersOf(unsigned short type) {
    std::vector<ObjTypeGeneric*> dropped;
    try {
        GetObjectsByType(madeByPortBuild(type) ? ORV_OBJTYPE_PORT : 38, dropped);
    } catch (...) {
        for (ObjTypeGeneric* r : dropped) orvFreeObject(r);
        throw;
    }
    for (ObjTypeGeneric* r : dropped) orvFreeObject(r);
}

int Session::BuildOwnerOf(std::string const& text) {
    int const read = oidTypeOf(text.c_str());
    unsigned const type = read >= 0 ? static_cast<unsigned>(read) : 0;
    std::lock_guard<CVstlMutex> hold(GetSessionMutex());
    if (read >= 0 && madeBySwitchBuild(type)) {
        // The switch is named by the 16 characters after the type: an
        // identifier too short to hold them names no switch.
        if (text.size() < (type == 144 ? 24u : 20u)) return ERR_NOT_FOUND;
        std::string switchText = type == 144 ? text.substr(4, 20) : "0002" + text.substr(4, 16);
        sdd* sw = FindObject(switchText);
        SanElement* element = sw == nullptr ? nullptr : sw->getVerObj();
        if (element == nullptr) return ERR_NOT_FOUND;
        OneSet switchId(nullptr);
        std::memcpy(switchId.set[0].oid, switchText.data(), switchText.size());
        switchId.set[0].sessionId = static_cast<uint32_t>(GetSessionID());
        element->SetSession(this);
        if (type == objmodel::TYPE_SWITCH_GROUP) {
            // Read on its own: the switch's record reads no group. Switches
            // below level 22600 have none.
            if (auto* level = dynamic_cast<Switch_2_0*>(element)) level->ReadPhysicalGroup(switchId.set[0]);
        } else {
            ObjTypeGeneric* record = nullptr;
            element->BuildObject(switchId.set[0], &record);
            if (record != nullptr) orvFreeObject(record);
        }
    } else if (read >= 0 && madeByOwnerBuild(type)) {
        buildOwnersOf(static_cast<unsigned short>(type));
    } else {
        return ERR_NOT_FOUND;
    }
    return FindObject(text.c_str()) != nullptr ? 0 : ERR_NOT_FOUND;
}

int Session::GetSingleObjectInSession(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    std::string text = textOf(oid);
    if (text.empty()) return ERR_INVALID_PARAMETER;
    if (IsClosed()) return ERR_INVALID_SESSION;
    int const read = oidTypeOf(text.c_str());
    bool const typed = read >= 0;
    unsigned const type = typed ? static_cast<unsigned>(read) : 0;
    // The builds give the session's lock up while they wait on the switch
    // (the caller's reference keeps the session alive); a session closed
    // meanwhile answers -222.
    callwindow::Allow unlockedCalls;
    try {
        if (typed && thresholdType(type)) {
            KtManager* kt = KtManager::instance();
            return kt == nullptr ? ERR_NOT_FOUND : kt->getObject(this, oid, out);
        }
        std::lock_guard<CVstlMutex> hold(GetSessionMutex());
        sdd* object = FindObject(text);
        if (object == nullptr && typed && (madeBySwitchBuild(type) || madeByOwnerBuild(type))) {
            if (BuildOwnerOf(text) != 0) return ERR_NOT_FOUND;
            object = FindObject(text);
        } else if (object == nullptr && typed && zoningReferenceType(type)) {
            ZoningUtil zoning(this);
            return zoning.BuildSuperficialObject(oid, out);
        }
        if (object == nullptr) return ERR_NOT_FOUND;
        SanElement* element = object->getVerObj();
        if (element == nullptr) return ERR_NOT_FOUND;
        element->SetSession(this);
        int rc = 0;
        for (int attempt = 1; attempt <= objmodel::BUSY_TRIES; ++attempt) {
            rc = element->BuildObject(oid, out);
            if (rc != objmodel::ERR_FABRIC_LOGICAL_BUSY && rc != objmodel::ERR_INVALID_LOGIN) break;
            objmodel::busyPause();
        }
        if (rc == 0 && IsClosed()) rc = ERR_INVALID_SESSION;
        if (rc != 0 && *out != nullptr) {
            orvFreeObject(*out);
            *out = nullptr;
        }
        return rc == ERR_RPC_FAILURE ? ERR_ACCESS_ERROR : rc;
    } catch (APIException const& e) {
        if (*out != nullptr) orvFreeObject(*out);
        *out = nullptr;
        return static_cast<int>(e.getCode());
    } catch (std::bad_alloc const&) {
        if (*out != nullptr) orvFreeObject(*out);
        *out = nullptr;
        return ERR_NO_MEMORY;
    }
}

// ---- an identifier set ---------------------------------------------------------------

int Session::GetObjectsInSession(OID_t const* set, std::vector<ObjTypeGeneric*>& records) {
    if (emptyOid(set)) return ERR_INVALID_PARAMETER;
    bool failed = false;
    for (size_t i = 0; i < MAX_SET_ENTRIES && !emptyOid(&set[i]); ++i) {
        ObjTypeGeneric* record = nullptr;
        int rc = GetSingleObjectInSession(set[i], &record);
        if (rc == 0 && record != nullptr) {
            pushOwned(records, record);
            continue;
        }
        if (record != nullptr) orvFreeObject(record);
        ObjTypeGeneric* error = MakeErrorRecord(set[i], rc == 0 ? ERR_NOT_FOUND : rc);
        if (error == nullptr) return ERR_NO_MEMORY;
        pushOwned(records, error);
        failed = true;
    }
    return failed ? ERR_CHECK_OBJECTS : 0;
}

// ---- the whole fabric ------------------------------------------------------------------

namespace {

// The end of a walk, on every path: the adapter cache, the enclosure cache,
// the name-server table and the flag emptied, the lock released (in that
// order: the lock is released last).
class WalkWindow {
public:
    explicit WalkWindow(Session* session) : session_(session), lock_(session, true), names_(session, true) {}
    ~WalkWindow() {
        session_->CleanHbaCache();
        session_->cleanEnclosureCache();
    }
    WalkWindow(WalkWindow const&) = delete;
    WalkWindow& operator=(WalkWindow const&) = delete;

private:
    Session* session_;
    HeldLock lock_;
    NameServerWindow names_;
};

}  // namespace

int Session::GetAllObjects(std::vector<ObjTypeGeneric*>& records) {
    callwindow::Allow unlockedCalls;
    WalkWindow window(this);
    if (!fabricReady(this)) return ERR_NO_FABRIC;
    Answer answer(records);

    ObjTypeGeneric* fabricRecord = nullptr;
    int rc = buildFabricRecord(this, answer, &fabricRecord);
    if (rc != 0) return rc;
    answer.append(fabricRecord);

    CleanHbaCache();
    try {
        FDMIManager::instance()->getAllHBAObjects(this, &walk().hba);
    } catch (APIException const&) {
        // No adapter records: each named adapter shows as an error record.
    }

    Built switches;
    if (!setBuilt(GetObjectsInSession(objwalk::linksOf(fabricRecord).switches, switches.records))) return 0;
    for (size_t s = 0; s < switches.records.size(); ++s) {
        ObjTypeGeneric* sw = switches.take(s);
        answer.append(sw);
        if (isError(sw)) continue;
        ObjectWalkLinks swLinks = objwalk::linksOf(sw);

        setEnclosureCacheOn(true);
        Built enclosure;
        if (setBuilt(GetObjectsInSession(OneSet(swLinks.enclosure).set, enclosure.records))) {
            ObjTypeGeneric* enc = enclosure.take(0);
            answer.appendOrReplace(enc);
            if (!isError(enc)) {
                ObjectWalkLinks encLinks = objwalk::linksOf(enc);
                for (OID_t const* set : {encLinks.cps, encLinks.wwnCards, encLinks.blades}) {
                    Built children;
                    if (!setBuilt(GetObjectsInSession(set, children.records))) continue;
                    for (size_t c = 0; c < children.records.size(); ++c) answer.appendOrReplace(children.take(c));
                }
            }
        }
        cleanEnclosureCache();

        Built modules;
        if (!setBuilt(GetObjectsInSession(swLinks.portModules, modules.records))) continue;
        for (size_t m = 0; m < modules.records.size(); ++m) {
            ObjTypeGeneric* module = modules.take(m);
            answer.append(module);
            if (isError(module)) continue;
            Built ports;
            if (!setBuilt(GetObjectsInSession(objwalk::linksOf(module).ports, ports.records))) continue;
            for (size_t p = 0; p < ports.records.size(); ++p) {
                ObjTypeGeneric* port = ports.take(p);
                answer.append(port);
                if (isError(port)) continue;
                ObjectWalkLinks portLinks = objwalk::linksOf(port);
                if (!walkAttached(this, portLinks)) continue;
                Built nports;
                if (!setBuilt(GetObjectsInSession(portLinks.attachedPorts, nports.records))) continue;
                for (size_t n = 0; n < nports.records.size(); ++n) {
                    ObjTypeGeneric* nport = nports.take(n);
                    answer.append(nport);
                    if (isError(nport)) continue;
                    ObjectWalkLinks nportLinks = objwalk::linksOf(nport);
                    if (!emptyOid(nportLinks.hba)) {
                        ObjTypeHBA* copy = nullptr;
                        int hrc = GetHbaObject(*nportLinks.hba, &copy);
                        if (hrc == 0) {
                            answer.append(reinterpret_cast<ObjTypeGeneric*>(copy));
                        } else {
                            ObjTypeGeneric* error = MakeErrorRecord(nportLinks.hba->sessionId, *nportLinks.hba, hrc);
                            if (error == nullptr) return ERR_NO_MEMORY;
                            answer.append(error);
                        }
                    }
                    Built node;
                    if (!setBuilt(GetObjectsInSession(OneSet(nportLinks.owner).set, node.records))) continue;
                    ObjTypeGeneric* nodeRecord = node.take(0);
                    answer.appendOrReplace(nodeRecord);
                    if (isError(nodeRecord)) continue;
                    Built device;
                    if (!setBuilt(GetObjectsInSession(OneSet(objwalk::linksOf(nodeRecord).device).set, device.records)))
                        continue;
                    answer.appendOrReplace(device.take(0));
                }
            }
        }
    }
    return 0;
}

// ---- objects of one type ----------------------------------------------------------------

namespace {

bool servedType(unsigned short type) {
    switch (type) {
    case ORV_OBJTYPE_PORT: case ORV_OBJTYPE_SWITCH: case ORV_OBJTYPE_NODE: case ORV_OBJTYPE_DEVICE: case ORV_OBJTYPE_HBA: case ORV_OBJTYPE_FABRIC:
    case ORV_OBJTYPE_PORT_MODULE: case ORV_OBJTYPE_NPORT: case TYPE_ENCLOSURE: case TYPE_CP: case TYPE_WWN_CARD: case TYPE_BLADE:
    case 81: case 82: case 83: case 84: case ORV_OBJTYPE_KVR_MATRIX: case TYPE_ANY:
        return true;
    default:
        return false;
    }
}

void appendFicon(std::vector<void*>& got, std::vector<ObjTypeGeneric*>& records) {
    size_t i = 0;
    try {
        for (; i < got.size(); ++i) records.push_back(static_cast<ObjTypeGeneric*>(got[i]));
    } catch (...) {
        for (; i < got.size(); ++i) orvFreeObject(got[i]);
        throw;
    }
}

// The walk of one type below the fabric record.
class TypeWalk {
public:
    TypeWalk(Session* session, uint16_t type, Answer& answer) : s_(session), type_(type), answer_(answer) {}

    // Builds a set; false when the build failed (its code kept).
    bool build(OID_t const* set, Built& into) {
        last_ = s_->GetObjectsInSession(set, into.records);
        return setBuilt(last_);
    }
    int last() const { return last_; }

    // Keeps a record of the walk's level or an error record; discards the
    // others and answers them for the walk below.
    ObjTypeGeneric* keepOrDiscard(ObjTypeGeneric* record, uint16_t level) {
        if (type_ == level || isError(record)) {
            answer_.append(record);
            return nullptr;
        }
        answer_.discard(record);
        return record;
    }
    // Shared records of the walk's level (and error records) are kept once.
    ObjTypeGeneric* keepShared(ObjTypeGeneric* record, uint16_t level) {
        if (answer_.replace(record)) return nullptr;
        if (type_ == level || isError(record)) {
            answer_.appendIndexed(record);
            return nullptr;
        }
        answer_.discard(record);
        return record;
    }

    void enclosureBranch(ObjectWalkLinks const& sw) {
        Built enclosure;
        if (!build(OneSet(sw.enclosure).set, enclosure)) return;
        ObjTypeGeneric* enc = enclosure.take(0);
        if (answer_.replace(enc)) {
            if (type_ == TYPE_ENCLOSURE) return;
        } else if (type_ == TYPE_ENCLOSURE || isError(enc)) {
            answer_.appendIndexed(enc);
            return;
        } else {
            answer_.discard(enc);
        }
        ObjectWalkLinks links = objwalk::linksOf(enc);
        OID_t const* set = type_ == TYPE_CP ? links.cps : type_ == TYPE_WWN_CARD ? links.wwnCards : links.blades;
        Built children;
        if (!build(set, children)) return;
        for (size_t i = 0; i < children.records.size(); ++i) answer_.appendOrReplace(children.take(i));
    }

    void portModuleBranch(ObjectWalkLinks const& sw) {
        Built modules;
        if (!build(sw.portModules, modules)) return;
        for (size_t m = 0; m < modules.records.size(); ++m) {
            ObjTypeGeneric* module = keepOrDiscard(modules.take(m), ORV_OBJTYPE_PORT_MODULE);
            if (module == nullptr) continue;
            Built ports;
            if (!build(objwalk::linksOf(module).ports, ports)) continue;
            for (size_t p = 0; p < ports.records.size(); ++p) {
                ObjTypeGeneric* port = keepOrDiscard(ports.take(p), ORV_OBJTYPE_PORT);
                if (port == nullptr) continue;
                ObjectWalkLinks portLinks = objwalk::linksOf(port);
                if (!walkAttached(s_, portLinks)) continue;
                Built nports;
                if (!build(portLinks.attachedPorts, nports)) continue;
                for (size_t n = 0; n < nports.records.size(); ++n) {
                    ObjTypeGeneric* nport = keepOrDiscard(nports.take(n), ORV_OBJTYPE_NPORT);
                    if (nport != nullptr) nodeBranch(objwalk::linksOf(nport));
                }
            }
        }
    }

    void nodeBranch(ObjectWalkLinks const& nport) {
        Built node;
        if (!build(OneSet(nport.owner).set, node)) return;
        ObjTypeGeneric* nodeRecord = node.take(0);
        bool error = isError(nodeRecord);
        ObjTypeGeneric* below = keepShared(nodeRecord, ORV_OBJTYPE_NODE);
        if (type_ != ORV_OBJTYPE_DEVICE || error || below == nullptr) return;
        Built device;
        if (!build(OneSet(objwalk::linksOf(below).device).set, device)) return;
        answer_.appendOrReplace(device.take(0));
    }

private:
    Session* s_;
    uint16_t type_;
    Answer& answer_;
    int last_ = 0;
};

}  // namespace

int Session::GetObjectsByType(unsigned short type, std::vector<ObjTypeGeneric*>& records, bool lock) {
    zelt::apiTrace(zelt::CAT_SESSION, "Entering ", "Session::GetObjectsByType", "zelt/session", __LINE__, [&] {
        char detail[32];
        std::snprintf(detail, sizeof detail, "type = 0x%x", static_cast<unsigned>(type));
        return std::string(detail);
    });
    if (!servedType(type)) return ERR_INVALID_PARAMETER;
    if (type == TYPE_ANY) return GetAllObjects(records);
    callwindow::Allow unlockedCalls;
    HeldLock held(this, lock);
    if (!fabricReady(this)) return ERR_NO_FABRIC;

    if (type == ORV_OBJTYPE_HBA) return FDMIManager::instance()->getAllHBAObjects(this, records);
    if (type >= 81 && type <= 84) {
        std::vector<void*> got;
        FICONManager* ficon = FICONManager::instance();
        int rc = type == 81   ? ficon->getAllRNIDObjects(this, got)
                 : type == 82 ? ficon->getAllLIRRObjects(this, got)
                 : type == 83 ? ficon->getAllRLIRObjects(this, got)
                              : ficon->getAllSwitchRNIDObjects(this, got);
        appendFicon(got, records);
        return rc;
    }

    Answer answer(records);
    std::string fabricText = GetFabricOIDText();
    ObjTypeGeneric* fabricRecord = nullptr;
    int rc = buildFabricRecord(this, answer, &fabricRecord);
    if (rc != 0) return rc;
    if (type == ORV_OBJTYPE_FABRIC) {
        answer.append(fabricRecord);
        return 0;
    }
    answer.discard(fabricRecord);

    if (type == ORV_OBJTYPE_KVR_MATRIX) {
        sdd* fabricObject = FindObject(fabricText);
        std::string capsText;
        if (fabricObject == nullptr || !fabricObject->setNext("setKVRCapabilities", capsText)) return ERR_NOT_FOUND;
        sdd* caps = FindObject(capsText);
        if (caps == nullptr) return ERR_NOT_FOUND;
        std::vector<std::string> members;
        caps->setGetAll("setKVRMatrix", members);
        std::vector<OID_t> set;
        try {
            set.resize(members.size() + 1);
        } catch (std::bad_alloc const&) {
            return ERR_NO_MEMORY;
        }
        std::memset(set.data(), 0, set.size() * sizeof(OID_t));
        for (size_t i = 0; i < members.size(); ++i) {
            std::memcpy(set[i].oid, members[i].data(), std::min(members[i].size(), sizeof set[i].oid - 1));
            set[i].sessionId = static_cast<uint32_t>(GetSessionID());
        }
        Built matrices;
        rc = GetObjectsInSession(set.data(), matrices.records);
        if (setBuilt(rc))
            for (size_t i = 0; i < matrices.records.size(); ++i) answer.append(matrices.take(i));
        return rc;
    }

    NameServerWindow names(this, type == ORV_OBJTYPE_NPORT || type == ORV_OBJTYPE_NODE || type == ORV_OBJTYPE_DEVICE);
    TypeWalk walk(this, type, answer);
    Built switches;
    if (!walk.build(objwalk::linksOf(fabricRecord).switches, switches)) return walk.last();
    for (size_t s = 0; s < switches.records.size(); ++s) {
        ObjTypeGeneric* sw = walk.keepOrDiscard(switches.take(s), ORV_OBJTYPE_SWITCH);
        if (sw == nullptr) continue;
        ObjectWalkLinks links = objwalk::linksOf(sw);
        if (type == TYPE_ENCLOSURE || type == TYPE_CP || type == TYPE_WWN_CARD || type == TYPE_BLADE)
            walk.enclosureBranch(links);
        else
            walk.portModuleBranch(links);
    }
    return answer.appendedAny() ? 0 : walk.last();
}

// ---- the by-type entry of its own ---------------------------------------------------------

int Session::GetObjectsByTypeEx(unsigned short type, std::vector<ObjTypeGeneric*>& records) {
    switch (type) {
    case ORV_OBJTYPE_FABRIC: return GetFabricObjects(records);
    case ORV_OBJTYPE_SWITCH: return GetSwitchObjects(records);
    case ORV_OBJTYPE_PORT_MODULE: return GetPortModuleObjects(records);
    case ORV_OBJTYPE_PORT: return GetPortObjects(records);
    case ORV_OBJTYPE_NODE: return GetNodeObjects(records);
    case ORV_OBJTYPE_DEVICE: return GetDeviceObjects(records);
    case ORV_OBJTYPE_NPORT: return 0;
    case TYPE_ANY: return GetAllObjects(records);
    default: return ERR_INVALID_PARAMETER;
    }
}

int Session::GetFabricObjects(std::vector<ObjTypeGeneric*>&) { return ERR_NOT_SUPPORTED; }
int Session::GetSwitchObjects(std::vector<ObjTypeGeneric*>&) { return ERR_NOT_SUPPORTED; }
int Session::GetPortModuleObjects(std::vector<ObjTypeGeneric*>&) { return ERR_NOT_SUPPORTED; }
int Session::GetPortObjects(std::vector<ObjTypeGeneric*>&) { return ERR_NOT_SUPPORTED; }
int Session::GetNodeObjects(std::vector<ObjTypeGeneric*>&) { return ERR_NOT_SUPPORTED; }
int Session::GetDeviceObjects(std::vector<ObjTypeGeneric*>&) { return ERR_NOT_SUPPORTED; }

// ---- adapter cache -------------------------------------------------------------------------

void Session::assignAttr(String_t& target, String_t const& source) {
    objmodel::copyText(target, source.text, sizeof source.text);
}

void Session::CleanHbaCache() {
    WalkState& state = walk();
    if (state.hba == nullptr) return;
    for (ObjTypeHBA** r = state.hba; *r != nullptr; ++r) orvFreeObject(*r);
    orvFreeObject(state.hba);
    state.hba = nullptr;
    dropIdleWalk();
}

void Session::SetHbaCache(ObjTypeHBA** cache) {
    CleanHbaCache();
    walk().hba = cache;
}

ObjTypeHBA** Session::GetHbaCache() { return walk().hba; }

int Session::GetHbaObject(OID_t oid, ObjTypeHBA** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    ObjTypeHBA** cache = walk().hba;
    if (cache == nullptr) return ERR_NOT_FOUND;
    std::string wanted = textOf(oid);
    ObjTypeHBA const* cached = nullptr;
    for (ObjTypeHBA** r = cache; *r != nullptr; ++r)
        if (textOf((*r)->oid) == wanted) {
            cached = *r;
            break;
        }
    if (cached == nullptr || wanted.empty()) return ERR_NOT_FOUND;
    size_t ports = 0;
    while (cached->Port != nullptr && ports < MAX_SET_ENTRIES && !emptyOid(&cached->Port[ports])) ++ports;
    size_t bytes = sizeof(ObjTypeHBA) + (ports + 1) * sizeof(OID_t);
    auto* copy = static_cast<ObjTypeHBA*>(orvLibMemAlloc(static_cast<int>(bytes)));
    if (copy == nullptr) return ERR_NO_MEMORY;
    uint32_t id = static_cast<uint32_t>(GetSessionID());
    copy->objType = cached->objType;
    copy->oid = cached->oid;
    copy->oid.sessionId = id;
    std::memcpy(copy->WWN, cached->WWN, sizeof copy->WWN);
    copy->Node = cached->Node;
    copy->Node.sessionId = id;
    assignAttr(copy->Manufacturer, cached->Manufacturer);
    assignAttr(copy->SerialNumber, cached->SerialNumber);
    assignAttr(copy->Model, cached->Model);
    assignAttr(copy->ModelDescription, cached->ModelDescription);
    assignAttr(copy->HardwareVersion, cached->HardwareVersion);
    assignAttr(copy->DriverVersion, cached->DriverVersion);
    assignAttr(copy->ROMVersion, cached->ROMVersion);
    assignAttr(copy->FirmwareVersion, cached->FirmwareVersion);
    assignAttr(copy->OSNameAndVersion, cached->OSNameAndVersion);
    copy->MaxCTPayload = cached->MaxCTPayload;
    copy->VendorSpecificData = nullptr;
    auto* set = reinterpret_cast<OID_t*>(reinterpret_cast<char*>(copy) + sizeof(ObjTypeHBA));
    for (size_t i = 0; i < ports; ++i) {
        set[i] = cached->Port[i];
        set[i].sessionId = id;
    }
    copy->Port = set;  // set[ports] stays zeroed: it ends the list
    *out = copy;
    return 0;
}
