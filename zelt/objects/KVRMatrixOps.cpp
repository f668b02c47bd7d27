/*
 * Carries out a matrix's fabric operations and refills its sets and map from a pair source.
 * DoFabricOperation has BuildMonitorList turn the map, or a fresh read of the switch, into monitor
 * records with their cell numbers, sends them through DoZire and stores one digit per cell in the
 * operation-results object. The monitors and positions of a request run in step, so one must not
 * grow without the other. BuildMatrixFromMonitors and BuildMatrixFromNPorts serve BuildObject:
 * they put the same ports into both sets and lay out a square map.
 */
#include "zelt/objects/KVRMatrixOps.h"

#include <cstring>
#include <memory>
#include <new>

#include "fdmi/ZIRE_KVRObject.h"
#include "foundation/ObjID.h"
#include "foundation/WWNAddress.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "zelt/objects/ActiveZoneMap.h"
#include "zelt/objects/KVRCapabilities.h"
#include "zelt/objects/KVRMatrix.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/ObjectModelQueries.h"
#include "zelt/session/Session.h"

namespace kvr {

namespace {

const char* const INITIATORS = "setInitiatorSet";
const char* const TARGETS = "setTargetSet";
const uint16_t PORT_TYPE_N = 324;
const uint16_t PORT_TYPE_NL = 325;

std::string attrText(sdd* object, char const* key) {
    std::string value;
    object->get(key, value);
    return value;
}

std::string nportOID(unsigned char const* wwn) {
    OID_t oid{};
    WWNUtil::WWNtoOID(WWNAddress(wwn), &oid, ORV_OBJTYPE_NPORT);
    return oid.oid;
}

// The set member text for an N-port OID: its object's "OID" when the
// session holds it, else the text.
std::string memberOf(KVRMatrix* object, std::string const& text) {
    sdd* found = object->FindObject(text.c_str());
    std::string oid;
    if (found != nullptr && found->get("OID", oid)) return oid;
    return text;
}

void deleteAll(std::list<ZIRE_KVRObject*>& list) {
    for (ZIRE_KVRObject* m : list) delete m;
    list.clear();
}

// The N-port WWN of the n-th member of a set: from its object's "OID", or
// from the member's own text when the session holds no object for it (the
// sets keep N-port OID texts only).
void memberWwn(sdd* matrix, char const* key, int n, unsigned char* wwn) {
    OID_t oid{};
    if (GetSetMemberOID(matrix, key, n, &oid) != 0) {
        std::vector<std::string> members;
        matrix->setGetAll(key, members);
        if (n >= 0 && static_cast<size_t>(n) < members.size()) setOid(oid, members[static_cast<size_t>(n)], 0);
    }
    WWNAddress(&oid).copyDataArray(wwn);
}

// A zero-filled byte map of n x n pairs (and a NUL); false without memory.
bool squareBits(size_t n, std::vector<char>& bits) {
    try {
        bits.assign(n * n + 1, '\0');
    } catch (std::bad_alloc const&) {
        return false;
    }
    return true;
}

void storeBits(sdd* matrix, std::vector<char> const& bits, size_t cells) {
    std::string map;
    KVRMatrix::DoBitmap2string(bits.data(), static_cast<int>(cells), map);
    matrix->add("MatrixMap", map);
}

// Code 5 maps to create because DoFabricOperation has sent its deletes beforehand. Codes 1, 2 and
// 6 share the delete and differ in the monitors BuildMonitorList picks, as 3 and 4 do for the
// reset.
ZIRE_KVRAccessRequestType requestOf(unsigned short code) {
    switch (code) {
    case 0:
    case 5: return KVR_REQ_CREATE;
    case 3:
    case 4: return KVR_REQ_RESET;
    default: return KVR_REQ_DELETE;
    }
}

}  // namespace

void MonitorRequest::clear() {
    // The request owns its monitors, so they are deleted here. positions is emptied with them to
    // keep the two in step.
    deleteAll(monitors);
    positions.clear();
}

// n counts from 0 in the order setGetAll gives. The session is reached through the matrix's
// version object, so an unbound matrix fails like a bad index. memberWwn falls back on the
// member's text when this fails.
int GetSetMemberOID(sdd* matrix, std::string const& key, int n, OID_t* out) {
    if (matrix == nullptr || out == nullptr || n < 0) return ERR_INVALID_PARAMETER;
    SanElement* element = matrix->getVerObj();
    Session* session = element == nullptr ? nullptr : element->GetSession();
    std::vector<std::string> members;
    matrix->setGetAll(key, members);
    if (session == nullptr || static_cast<size_t>(n) >= members.size()) return ERR_INVALID_PARAMETER;
    sdd* object = session->FindObject(members[static_cast<size_t>(n)].c_str());
    std::string oid;
    if (object == nullptr || !object->get("OID", oid)) return ERR_INVALID_PARAMETER;
    std::memset(out->oid, 0, sizeof out->oid);
    std::memcpy(out->oid, oid.data(), std::min(oid.size(), sizeof out->oid - 1));
    return 0;
}

// 0 and 0x00060000 both give "1", matching the two statuses that BuildRetCodeMatrix does not count
// as failures. "0" is never given, as it marks a cell without a monitor.
char RetCodeDigit(int32_t status) {
    switch (static_cast<uint32_t>(status)) {
    case 0: return '1';
    case 1: return '6';
    case 2: return '3';
    case 3: return '9';
    case 4: return '3';
    case 5: return '2';
    case 6: return '4';
    case 7: return '9';
    case 8: return '4';
    case 0x00010000: return '7';
    case 0x00020000: return '9';
    case 0x0002000c: return '5';
    case 0x00040000: return '6';
    case 0x00050000: return '8';
    case 0x00060000: return '1';
    case 0x00070000: return '2';
    case 0x00080000: return '4';
    case 0x00090000: return '7';
    default: return '6';  // 0x00030000 included: a failure of no kind of its own
    }
}

int BuildRetCodeMatrix(MonitorRequest const& request, std::string const& map, std::string& out) {
    int result = 0;
    // The result covers each monitor, including those with position -1, which get no digit in the
    // text.
    for (ZIRE_KVRObject* m : request.monitors)
        if (m->status != 0 && m->status != 0x00060000) result = ERR_FABRIC_OP_FAIL;
    // With no monitors, out stays as given and the operation counts as failed.
    if (request.monitors.empty()) return ERR_FABRIC_OP_FAIL;
    // With a 2 x 2 map, monitors at cells 0, 1 and 3 and statuses 0, 5 and 0, the text becomes
    // "1201" and the result is ERR_FABRIC_OP_FAIL.
    std::string text(map.size(), '0');
    size_t k = 0;
    for (ZIRE_KVRObject* m : request.monitors) {
        long p = k < request.positions.size() ? request.positions[k] : -1;
        ++k;
        if (p < 0 || static_cast<size_t>(p) >= text.size()) continue;
        char digit = RetCodeDigit(m->status);
        // Two monitors of one pair: a failure is not hidden by a success.
        if (text[static_cast<size_t>(p)] == '0' || text[static_cast<size_t>(p)] == '1') text[static_cast<size_t>(p)] = digit;
    }
    out += text;
    return result;
}

// Codes 0 and 5 list the selected cells. The others read the switch's monitors and filter them: 2
// and 4 take each one, 1 and 3 those of selected cells, 6 those of unselected cells within the
// sets. Entries are appended, so the caller empties a request before using it again.
int BuildMonitorList(sdd* fabric, sdd* matrix, MonitorRequest& request, unsigned short code, KVRMatrix* object) {
    if (code > 6) return ERR_INVALID_PARAMETER;
    size_t nI = static_cast<size_t>(matrix->setSize(INITIATORS));
    size_t nT = static_cast<size_t>(matrix->setSize(TARGETS));
    std::string map = attrText(matrix, "MatrixMap");
    std::vector<char> cells;
    try {
        cells.assign(nI * nT + 1, '\0');
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    }
    // A map shorter than the sets leaves NULs behind it, which selected reads as not chosen; a
    // longer one is cut.
    std::memcpy(cells.data(), map.data(), std::min(map.size(), nI * nT));
    auto selected = [&](size_t p) { return cells[p] != '\0' && cells[p] != '0'; };

    if (code == 0 || code == 5) {
        for (size_t i = 0; i < nI; ++i) {
            for (size_t j = 0; j < nT; ++j) {
                if (!selected(i * nT + j)) continue;
                std::unique_ptr<ZIRE_KVRDynamicEEMonitor> m(new ZIRE_KVRDynamicEEMonitor());
                memberWwn(matrix, INITIATORS, static_cast<int>(i), m->initiatorWWN);
                memberWwn(matrix, TARGETS, static_cast<int>(j), m->targetWWN);
                request.monitors.push_back(m.release());
                // The cell number goes in right after its monitor. With 3 targets, row 1 and
                // column 2 give 5.
                request.positions.push_back(static_cast<long>(i * nT + j));
            }
        }
        return 0;
    }

    std::list<ZIRE_KVRObject*> found;
    int rc = object->DoZire(fabric, matrix, found, KVR_REQ_GET_DYNAMIC_EE);
    if (rc != 0) {
        deleteAll(found);
        return rc;
    }
    for (ZIRE_KVRObject* o : found) {
        auto* read = static_cast<ZIRE_KVRDynamicEEMonitor*>(o);
        int i = -1;
        int j = -1;
        bool inSets = matrix->getIndex(INITIATORS, memberOf(object, nportOID(read->initiatorWWN)), &i) &&
                      matrix->getIndex(TARGETS, memberOf(object, nportOID(read->targetWWN)), &j);
        // -1 marks a monitor outside the sets. Testing inSets before selected keeps that -1 from
        // being used as an index.
        long p = inSets ? static_cast<long>(size_t(i) * nT + size_t(j)) : -1;
        bool take;
        if (code == 2 || code == 4) {
            take = true;
        } else {
            // A monitor whose pair lies outside the sets is not the matrix's.
            take = inSets && (code == 6 ? !selected(size_t(p)) : selected(size_t(p)));
        }
        if (!take) continue;
        auto* m = new ZIRE_KVRDynamicEEMonitor();
        std::memcpy(m->handle, read->handle, sizeof m->handle);
        std::memcpy(m->initiatorWWN, read->initiatorWWN, sizeof m->initiatorWWN);
        std::memcpy(m->targetWWN, read->targetWWN, sizeof m->targetWWN);
        request.monitors.push_back(m);
        request.positions.push_back(p);
    }
    deleteAll(found);
    return 0;
}

int DoFabricOperation(unsigned short code, sdd* matrix, KVRMatrix* object) {
    sdd* capsObject = object == nullptr ? nullptr : object->GetParent();
    auto* caps = capsObject == nullptr ? nullptr : dynamic_cast<KVRCapabilities*>(capsObject->getVerObj());
    sdd* fabric = caps == nullptr ? nullptr : caps->GetParent();
    if (fabric == nullptr || matrix == nullptr || code > 6) return ERR_INVALID_PARAMETER;

    MonitorRequest request;
    int rc;
    // Code 5 replaces: the switch's dynamic monitors are listed with code 2 and deleted, then the
    // selected pairs are created. Without clear, the second BuildMonitorList would append to the
    // old entries, and those would be sent again as creates.
    if (code == 5) {
        rc = BuildMonitorList(fabric, matrix, request, 2, object);
        if (rc != 0) return rc;
        object->DoZire(fabric, matrix, request.monitors, KVR_REQ_DELETE);
        request.clear();
    }
    rc = BuildMonitorList(fabric, matrix, request, code, object);
    // A failed read of the switch's monitors changes nothing.
    if (rc != 0) return rc;
    // A request that could not be sent at all (no connection, no access for
    // the proxy firmware) leaves untouched statuses that would read as
    // success: its code is the answer.
    if (!request.monitors.empty()) {
        rc = object->DoZire(fabric, matrix, request.monitors, requestOf(code));
        if (rc != 0) return rc;
    }

    std::string opResults;
    matrix->setNext("setOpResults", opResults);
    sdd* results = object->FindObject(opResults.c_str());
    if (results == nullptr) return ERR_INVALID_PARAMETER;
    std::string text;
    rc = BuildRetCodeMatrix(request, attrText(matrix, "MatrixMap"), text);
    // The digits are stored also when rc reports a failure, so the results object shows which
    // cells failed.
    results->add("RetCodeMatrix", text);
    return rc;
}

int BuildMatrixFromMonitors(sdd* fabric, sdd* matrix, KVRMatrix* object, bool emptyMap) {
    std::list<ZIRE_KVRObject*> found;
    struct Owned {
        std::list<ZIRE_KVRObject*>& list;
        ~Owned() { deleteAll(list); }
    } owned{found};
    int rc = object->DoZire(fabric, matrix, found, KVR_REQ_GET_DYNAMIC_EE);
    // Sets and map stay as they are when the switch's monitors cannot be read.
    if (rc != 0) return rc;
    matrix->clearSet(INITIATORS);
    matrix->clearSet(TARGETS);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (ZIRE_KVRObject* o : found) {
        auto* m = static_cast<ZIRE_KVRDynamicEEMonitor*>(o);
        std::string src = memberOf(object, nportOID(m->initiatorWWN));
        std::string dst = memberOf(object, nportOID(m->targetWWN));
        // Both ends go into both sets, so the two hold the same ports and one size n describes a
        // square map.
        for (std::string const& p : {src, dst}) {
            matrix->addSet(INITIATORS, p);
            matrix->addSet(TARGETS, p);
        }
        pairs.emplace_back(src, dst);
    }
    // Cells can be numbered only now that the sets are complete, which is why the pairs were kept
    // aside. One monitor from A to B, with A first in the sets, gives n = 2, cell 0 * 2 + 1 and
    // the map "0100".
    size_t n = static_cast<size_t>(matrix->setSize(INITIATORS));
    std::vector<char> bits;
    if (!squareBits(n, bits)) return ERR_NO_MEMORY;
    if (emptyMap) {
        // The ports stay in the sets, and BuildObject pads the empty text with zeros to n x n.
        matrix->add("MatrixMap", std::string());
        return 0;
    }
    for (auto const& p : pairs) {
        int i = 0;
        int j = 0;
        if (matrix->getIndex(INITIATORS, p.first, &i) && matrix->getIndex(TARGETS, p.second, &j))
            bits[size_t(i) * n + size_t(j)] = 1;
    }
    // Without monitors the sets are empty and the stored map is left alone here; BuildObject then
    // cuts it to no cells.
    if (!found.empty()) storeBits(matrix, bits, n * n);
    return 0;
}

int BuildMatrixFromNPorts(sdd* fabric, sdd* matrix, KVRMatrix* object, bool zones) {
    (void)fabric;
    Session* session = object == nullptr ? nullptr : object->GetSession();
    if (session == nullptr) return ERR_INVALID_SESSION;
    std::vector<ObjTypeGeneric*> records;
    struct Owned {
        std::vector<ObjTypeGeneric*>& list;
        ~Owned() {
            for (ObjTypeGeneric* r : list) orvFreeObject(r);
        }
    } owned{records};
    // A failure code from the listing is held until the end: the records that did come still fill
    // the sets and the map.
    int result = ObjectModelQueries::get().objectsByType(session, ORV_OBJTYPE_NPORT, records);
    // The sets are made anew once the listing (which asks the switches) is
    // done, with no switch call between.
    matrix->clearSet(INITIATORS);
    matrix->clearSet(TARGETS);
    for (ObjTypeGeneric* r : records) {
        if (r == nullptr || r->objType != ORV_OBJTYPE_NPORT) continue;
        auto* nport = reinterpret_cast<ObjTypeNPort*>(r);
        if (nport->PortType != PORT_TYPE_N && nport->PortType != PORT_TYPE_NL) continue;
        sdd* found = object->FindObject(nportOID(nport->WWN).c_str());
        std::string oid;
        if (found == nullptr || !found->get("OID", oid)) return ERR_NS_OP_FAIL_PORT_NOT_FOUND;
        matrix->addSet(INITIATORS, oid);
        matrix->addSet(TARGETS, oid);
    }
    size_t n = static_cast<size_t>(matrix->setSize(INITIATORS));
    std::vector<char> bits;
    if (!squareBits(n, bits)) return ERR_NO_MEMORY;
    std::unique_ptr<ActiveZoneMap> zoneMap;
    if (zones) {
        zoneMap.reset(new ActiveZoneMap());
        zoneMap->buildZoneMap(session);
    }
    for (size_t i = 0; i < n; ++i) {
        // j starts after i, so two ports are marked once and the diagonal stays zero. Three ports
        // without a zone limit give "011001000".
        for (size_t j = i + 1; j < n; ++j) {
            bool pair = true;
            // Zones limit the pairs only for source 3 and only while zoning is active. Otherwise
            // pair keeps its true and the cell is selected.
            if (zoneMap && zoneMap->zoneActived()) {
                OID_t a{};
                OID_t b{};
                pair = GetSetMemberOID(matrix, INITIATORS, int(i), &a) == 0 &&
                       GetSetMemberOID(matrix, TARGETS, int(j), &b) == 0 && zoneMap->areTheyInSameZone(a, b);
            }
            if (pair) bits[i * n + j] = 1;
        }
    }
    storeBits(matrix, bits, n * n);
    return result;
}

}  // namespace kvr
