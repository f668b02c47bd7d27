// The object queries of a session: one record, a set of records and the
// depth-first walk of the session's fabric, built by the objects' version
// objects at the moment of the query. An object whose record cannot be built
// is represented by an error record (object type 0xFF00) and its subtree is
// left out; it never stops a set or the walk.
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "fdmi/FDMIManager.h"
#include "ficon/FICONManager.h"
#include "foundation/sdd.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace {

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_NO_FABRIC = -12;
const int ERR_NOT_FOUND = -21;
const int ERR_CHECK_OBJECTS = -221;
const unsigned short OBJTYPE_ERROR = 0xFF00;
const unsigned short TYPE_PORT = 1;
const unsigned short TYPE_SWITCH = 2;
const unsigned short TYPE_NODE = 4;
const unsigned short TYPE_DEVICE = 5;
const unsigned short TYPE_HBA = 7;
const unsigned short TYPE_FABRIC = 9;
const unsigned short TYPE_PORT_MODULE = 23;
const unsigned short TYPE_NPORT = 26;

std::string textOf(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }

void setOID(OID_t& oid, std::string const& text, uint32_t session) {
    std::memset(&oid, 0, sizeof oid);
    std::strncpy(oid.oid, text.c_str(), sizeof oid.oid - 1);
    oid.sessionId = session;
}

bool isError(ObjTypeGeneric const* record) { return record != nullptr && record->objType == OBJTYPE_ERROR; }

// Records several parents can share: the walk keeps each once.
bool shared(unsigned short type) {
    return type == 38 || type == 51 || type == 52 || type == 53 || type == 4 || type == 5;
}

// The walk's answer with the index of its shared records.
class Walk {
public:
    explicit Walk(std::vector<ObjTypeGeneric*>& records) : records_(records) {}

    void append(ObjTypeGeneric* record) {
        if (record == nullptr) return;
        if (!isError(record) && shared(record->objType)) {
            std::string key = textOf(record->oid);
            auto it = index_.find(key);
            if (it != index_.end()) {
                orvFreeObject(records_[it->second]);
                records_[it->second] = record;
                return;
            }
            index_.emplace(key, records_.size());
        }
        records_.push_back(record);
    }

private:
    std::vector<ObjTypeGeneric*>& records_;
    std::map<std::string, size_t> index_;
};

// A one-entry identifier set.
struct OneSet {
    OID_t set[2];
    explicit OneSet(OID_t const& oid) {
        std::memset(set, 0, sizeof set);
        set[0] = oid;
    }
};

// Builds a set into a list of its own; false when the build counts as
// failed (anything but 0 or -221).
bool buildSet(Session* session, OID_t const* set, std::vector<ObjTypeGeneric*>& out) {
    int rc = session->GetObjectsInSession(set, out);
    return rc == 0 || rc == ERR_CHECK_OBJECTS;
}

void freeAll(std::vector<ObjTypeGeneric*>& records) {
    for (ObjTypeGeneric* record : records) orvFreeObject(record);
    records.clear();
}

// The attached side of one port: each N-port with its adapter, node and
// device. False only when no memory was left for an error record.
bool walkNPorts(Session* session, std::vector<ObjTypeGeneric*>& nports, Walk& walk) {
    for (size_t i = 0; i < nports.size(); ++i) {
        ObjTypeGeneric* record = nports[i];
        nports[i] = nullptr;
        walk.append(record);
        if (isError(record) || record->objType != TYPE_NPORT) continue;
        auto const* nport = reinterpret_cast<ObjTypeNPort const*>(record);
        if (nport->HBA.oid[0] != '\0') {
            ObjTypeHBA* hba = nullptr;
            int rc = FDMIManager::instance()->getHBAObject(session, nport->HBA, &hba);
            if (rc == 0 && hba != nullptr) {
                walk.append(reinterpret_cast<ObjTypeGeneric*>(hba));
            } else {
                ObjTypeGeneric* error = session->MakeErrorRecord(nport->HBA, rc == 0 ? ERR_NOT_FOUND : rc);
                if (error == nullptr) {
                    for (size_t j = i + 1; j < nports.size(); ++j) orvFreeObject(nports[j]);
                    nports.clear();
                    return false;
                }
                walk.append(error);
            }
        }
        std::vector<ObjTypeGeneric*> nodes;
        if (!buildSet(session, OneSet(nport->Owner).set, nodes)) continue;
        ObjTypeGeneric* node = nodes.empty() ? nullptr : nodes.front();
        for (size_t j = 1; j < nodes.size(); ++j) orvFreeObject(nodes[j]);
        if (node == nullptr) continue;
        walk.append(node);
        if (isError(node) || node->objType != TYPE_NODE) continue;
        std::vector<ObjTypeGeneric*> devices;
        if (!buildSet(session, OneSet(reinterpret_cast<ObjTypeNode const*>(node)->Device).set, devices)) continue;
        for (ObjTypeGeneric* device : devices) walk.append(device);
    }
    nports.clear();
    return true;
}

// Whether the walk descends to a port's attached side.
bool descendsToAttached(Session* session, ObjTypePort const* port) {
    if (port->PortType == 320) return false;
    if (port->AttchPort == nullptr || port->AttchPort[0].oid[0] == '\0') return false;
    sdd* first = session->FindObject(port->AttchPort[0].oid);
    if (first == nullptr) return false;
    unsigned short type = 320;
    first->get("PortType", &type);
    return type != 321 && type != 322 && type != 323;
}

// One switch's subtree. False only when no memory was left.
bool walkSwitch(Session* session, ObjTypeGeneric* record, Walk& walk) {
    walk.append(record);
    if (isError(record) || record->objType != TYPE_SWITCH) return true;
    auto const* sw = reinterpret_cast<ObjTypeSwitch const*>(record);
    std::vector<ObjTypeGeneric*> enclosure;
    // One enclosure reply of the switch serves the enclosure and its parts.
    session->setEnclosureCacheOn(true);
    if (sw->EnclosureObject.oid[0] != '\0' && buildSet(session, OneSet(sw->EnclosureObject).set, enclosure)) {
        for (ObjTypeGeneric* part : enclosure) walk.append(part);
        // The enclosure's own parts (control processors, WWN cards, blades)
        // are read from its record once the object model builds it.
    }
    session->cleanEnclosureCache();
    std::vector<ObjTypeGeneric*> modules;
    if (!buildSet(session, sw->PortModule, modules)) return true;
    for (size_t m = 0; m < modules.size(); ++m) {
        ObjTypeGeneric* module = modules[m];
        modules[m] = nullptr;
        walk.append(module);
        if (isError(module) || module->objType != TYPE_PORT_MODULE) continue;
        std::vector<ObjTypeGeneric*> ports;
        if (!buildSet(session, reinterpret_cast<ObjTypePortModule const*>(module)->Port, ports)) continue;
        for (size_t p = 0; p < ports.size(); ++p) {
            ObjTypeGeneric* portRecord = ports[p];
            ports[p] = nullptr;
            walk.append(portRecord);
            if (isError(portRecord) || portRecord->objType != TYPE_PORT) continue;
            auto const* port = reinterpret_cast<ObjTypePort const*>(portRecord);
            if (!descendsToAttached(session, port)) continue;
            std::vector<ObjTypeGeneric*> nports;
            if (!buildSet(session, port->AttchPort, nports)) continue;
            if (!walkNPorts(session, nports, walk)) {
                for (size_t q = p + 1; q < ports.size(); ++q) orvFreeObject(ports[q]);
                for (size_t q = m + 1; q < modules.size(); ++q) orvFreeObject(modules[q]);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

ObjTypeGeneric* Session::MakeErrorRecord(OID_t const& failed, int code) {
    OID_t inSession = failed;
    inSession.sessionId = sessionId_.load();
    return MakeErrorRecord(inSession.sessionId, inSession, code);
}

ObjTypeGeneric* Session::MakeErrorRecord(uint32_t id, OID_t const& failed, int code) {
    auto* err = static_cast<ObjTypeError*>(orvLibMemAlloc(sizeof(ObjTypeError)));
    if (err == nullptr) return nullptr;
    // The key: the bytes of the next number of the process-wide counter, so
    // no two error records share an identifier.
    unsigned long n = CounterMgr::GetCounter();
    unsigned char key[8];
    for (int i = 0; i < 8; ++i, n >>= 8) key[i] = static_cast<unsigned char>(n & 0xFF);
    OrvAPI_WWNtoOIDInSession(id, key, OBJTYPE_ERROR, &err->oid);
    err->objType = OBJTYPE_ERROR;
    setOID(err->failedObject, textOf(failed), failed.sessionId);
    err->errorCode = code;
    return reinterpret_cast<ObjTypeGeneric*>(err);
}

int Session::GetObjectsInSession(OID_t const* set, std::vector<ObjTypeGeneric*>& records) {
    if (set == nullptr || set[0].oid[0] == '\0') return ERR_INVALID_PARAMETER;
    bool failed = false;
    for (OID_t const* entry = set; entry->oid[0] != '\0'; ++entry) {
        ObjTypeGeneric* record = nullptr;
        int rc = GetSingleObjectInSession(*entry, &record);
        if (rc == 0 && record != nullptr) {
            records.push_back(record);
            continue;
        }
        ObjTypeGeneric* error = MakeErrorRecord(*entry, rc == 0 ? ERR_NOT_FOUND : rc);
        if (error == nullptr) return ERR_NO_MEMORY;
        records.push_back(error);
        failed = true;
    }
    return failed ? ERR_CHECK_OBJECTS : 0;
}

int Session::GetAllObjects(std::vector<ObjTypeGeneric*>& records) {
    LockSession();
    SetGettingAllObjects(true);
    struct Finish {
        Session* s;
        ~Finish() {
            s->cleanEnclosureCache();
            s->CleanNameServerTable();
            s->SetGettingAllObjects(false);
            s->UnlockSession();
        }
    } finish{this};
    // One name-server read serves every N-port, node and device of the walk.
    BuildNameServerTable();

    sdd* fabric = FindFabricObject();
    void* handle = nullptr;
    if (fabric == nullptr || !fabric->get("HDL", &handle)) return ERR_NO_FABRIC;
    OID_t fabricOID;
    setOID(fabricOID, GetFabricOIDText(), sessionId_.load());
    std::vector<ObjTypeGeneric*> top;
    int rc = GetObjectsInSession(OneSet(fabricOID).set, top);
    if (rc != 0) {
        if (rc == ERR_CHECK_OBJECTS) records.insert(records.end(), top.begin(), top.end());
        else freeAll(top);
        return rc;
    }
    Walk walk(records);
    ObjTypeGeneric* fabricRecord = top.front();
    walk.append(fabricRecord);
    if (fabricRecord->objType != TYPE_FABRIC) return 0;
    std::vector<ObjTypeGeneric*> switches;
    if (!buildSet(this, reinterpret_cast<ObjTypeFabric const*>(fabricRecord)->Switch, switches)) return 0;
    for (size_t i = 0; i < switches.size(); ++i) {
        ObjTypeGeneric* sw = switches[i];
        switches[i] = nullptr;
        if (!walkSwitch(this, sw, walk)) {
            for (size_t j = i + 1; j < switches.size(); ++j) orvFreeObject(switches[j]);
            return ERR_NO_MEMORY;
        }
    }
    return 0;
}

int Session::GetObjectsByType(unsigned short type, std::vector<ObjTypeGeneric*>& records) {
    switch (type) {
    case 0xFFFF:
        return GetAllObjects(records);
    case TYPE_HBA: {
        LockSession();
        int rc = FDMIManager::instance()->getAllHBAObjects(this, records);
        UnlockSession();
        return rc;
    }
    case 81: case 82: case 83: case 84: {
        std::vector<void*> found;
        LockSession();
        FICONManager* ficon = FICONManager::instance();
        int rc = type == 81 ? ficon->getAllRNIDObjects(this, found)
                 : type == 82 ? ficon->getAllLIRRObjects(this, found)
                 : type == 83 ? ficon->getAllRLIRObjects(this, found)
                              : ficon->getAllSwitchRNIDObjects(this, found);
        UnlockSession();
        for (void* record : found) records.push_back(static_cast<ObjTypeGeneric*>(record));
        return rc;
    }
    case 129:
        return 0;  // monitor matrices: through the fabric's capabilities object, not yet
    case TYPE_PORT: case TYPE_SWITCH: case TYPE_NODE: case TYPE_DEVICE:
    case TYPE_FABRIC: case TYPE_PORT_MODULE: case TYPE_NPORT: case 38: case 51: case 52:
    case 53:
        break;
    default:
        return ERR_INVALID_PARAMETER;
    }
    std::vector<ObjTypeGeneric*> all;
    int rc = GetAllObjects(all);
    for (ObjTypeGeneric* record : all) {
        if (record->objType == type || isError(record)) records.push_back(record);
        else orvFreeObject(record);
    }
    return rc == ERR_CHECK_OBJECTS || rc == ERR_NO_FABRIC ? rc : 0;
}
