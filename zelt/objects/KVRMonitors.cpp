/*
 * Makes the two child objects of a matrix and builds their records. A constructor works downwards:
 * it derives the child's OID from the parent's and enters the object in the session. BuildObject
 * works upwards: walkChain follows the OID to the matrix and the fabric, and only then is data
 * gathered, from DoZire for monitors and from stored attributes for operation results. Both builds
 * then reserve all parts of one RecordBlock, allocate it, fill it and release it to the caller, so
 * a failure on the way leaves the caller's pointer null.
 */
#include "zelt/objects/KVRMonitors.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <vector>

#include "fdmi/ZIRE_KVRObject.h"
#include "foundation/WWNAddress.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "zelt/objects/KVRCapabilities.h"
#include "zelt/objects/KVRMatrix.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/NodeElements.h"

namespace {

const unsigned short PORT_TYPE_UNKNOWN = 320;

// Splits a counter into its 32-bit halves: 0x0000000500000007 gives high 5 and low 7.
void split64(uint64_t v, CNT64_t& out) {
    out.high = static_cast<uint32_t>(v >> 32);
    out.low = static_cast<uint32_t>(v);
}

std::string nportOID(unsigned char const* wwn) {
    OID_t oid{};
    WWNUtil::WWNtoOID(WWNAddress(wwn), &oid, ORV_OBJTYPE_NPORT);
    return oid.oid;
}

uint32_t stamp(sdd* matrix, char const* key) {
    // The 0 stands when get writes no value, so a matrix without the attribute yields a time stamp
    // of 0.
    uint32_t v = 0;
    matrix->get(key, &v);
    return v;
}

}  // namespace

int KVRErrTranslation(long code) {
    switch (code) {
    case 0: return 0;
    case 1: return -1000;
    case 3: return -3;
    case 6:
    case 8: return -56;
    case 7: return -13;
    default: return static_cast<int>(code);
    }
}

// ---- what both children share -------------------------------------------------

KVRMatrixChild::KVRMatrixChild(Session* session, sdd* parent, unsigned short type)
    : LogSanElement(session), m_type(type) {
    // Has to come before BuildOIDStr, which finds the matrix through GetParent and so through
    // m_parentOid.
    if (parent != nullptr) parent->get("OID", m_parentOid);
    std::string oid;
    BuildOIDStr(oid);
    // When the parent is no matrix the OID text is empty, and CreateObject answers null without
    // asking the session; the element then has no object.
    sdd* object = CreateObject(type, oid);
    if (object == nullptr || parent == nullptr) return;
    std::string parentOID;
    parent->get("OID", parentOID);
    object->addSet("setParent", parentOID);
}

void KVRMatrixChild::BuildOIDStr(std::string& out) {
    out.clear();
    unsigned short parentType = 0;
    std::string oid;
    sdd* parent = GetParent();
    if (parent == nullptr || !parent->get("ObjType", &parentType) || parentType != ORV_OBJTYPE_KVR_MATRIX ||
        !parent->get("OID", oid))
        return;
    char head[8];
    // Four hexadecimal digits and the NUL fit the buffer, since the type is an unsigned short;
    // type 130 gives "0082".
    std::snprintf(head, sizeof head, "%04x", static_cast<unsigned>(m_type));
    out = head + oid;
}

// Follows the links from the OID's object up to the fabric, looking each one up afresh. Once a
// link is null all later ones become null too, so the one check of the fabric at the end covers
// the whole chain. On failure the fields of chain may be partly filled and must not be used.
int KVRMatrixChild::walkChain(OID_t const& oid, ObjTypeGeneric** out, KVRChain& chain) {
    if (out == nullptr) return kvr::ERR_INVALID_PARAMETER;
    *out = nullptr;
    sdd* object = FindObject(kvr::oidText(oid).c_str());
    auto* self = object == nullptr ? nullptr : dynamic_cast<KVRMatrixChild*>(object->getVerObj());
    // The element bound to the OID's object need not be this one, but it has to be of the same
    // kind: comparing m_type turns away the OID of the other child type.
    chain.matrix = self == nullptr || self->m_type != m_type ? nullptr : self->GetParent();
    chain.matrixObject = chain.matrix == nullptr ? nullptr : dynamic_cast<KVRMatrix*>(chain.matrix->getVerObj());
    sdd* capsObject = chain.matrixObject == nullptr ? nullptr : chain.matrixObject->GetParent();
    auto* caps = capsObject == nullptr ? nullptr : dynamic_cast<KVRCapabilities*>(capsObject->getVerObj());
    chain.fabric = caps == nullptr ? nullptr : caps->GetParent();
    if (chain.fabric == nullptr || chain.fabric->getVerObj() == nullptr) return kvr::ERR_INVALID_PARAMETER;
    return 0;
}

void KVRMatrixChild::setHead(OID_t& own, OID_t& owner, OID_t const& oid, KVRChain const& chain, uint32_t session) {
    kvr::setOid(own, kvr::oidText(oid), session);
    std::string matrix;
    chain.matrix->get("OID", matrix);
    kvr::setOid(owner, matrix, session);
}

// ---- monitors -------------------------------------------------------------------

KVRMonitors::KVRMonitors(Session* session, sdd* parent)
    : KVRMatrixChild(session, parent, ORV_OBJTYPE_KVR_MONITORS) {}

int KVRMonitors::AddAttribute(sdd* object, unsigned long, void*) { return checkParents<KVRMonitors>(object); }

int KVRMonitors::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    KVRChain chain;
    int rc = walkChain(oid, out, chain);
    if (rc != 0) return rc;

    std::list<ZIRE_KVRObject*> monitors;
    // Deletes the monitors on each way out, also when DoZire fails after adding some. It is
    // declared after the list, so its destructor runs while the list still exists.
    struct Owned {
        std::list<ZIRE_KVRObject*>& list;
        ~Owned() {
            for (ZIRE_KVRObject* m : list) delete m;
        }
    } owned{monitors};
    rc = chain.matrixObject->DoZire(chain.fabric, chain.matrix, monitors, KVR_REQ_GET_DYNAMIC_EE);
    if (rc != 0) return rc;

    // Every N-port at either end of a monitor is an object of the session,
    // with the N-port class of the fabric's level, so its record can be had.
    unsigned short level = 0;
    // If no level can be read, 0 is passed on and newNPortOfLevel falls back to its default class.
    chain.fabric->get("fabVersion", &level);
    // Holds the OID texts of the ends in list order. The filling loop below reads ends[i] for the
    // i-th monitor, so neither loop may skip an entry.
    std::vector<std::pair<std::string, std::string>> ends;
    for (ZIRE_KVRObject* m : monitors) {
        // The cast is not checked at run time: it relies on KVR_REQ_GET_DYNAMIC_EE filling the
        // list with dynamic end-to-end monitors.
        auto* d = static_cast<ZIRE_KVRDynamicEEMonitor*>(m);
        ends.emplace_back(nportOID(d->initiatorWWN), nportOID(d->targetWWN));
        for (unsigned char const* wwn : {d->initiatorWWN, d->targetWWN}) {
            sdd* nport = FindObject(nportOID(wwn).c_str());
            if (nport == nullptr) {
                __wwn w;
                std::memcpy(w.bytes, wwn, sizeof w.bytes);
                nport = CreateObject(ORV_OBJTYPE_NPORT, w);
                if (nport == nullptr) return kvr::ERR_INVALID_PARAMETER;
                // A port first met through a monitor needs this attribute, because
                // NPort_2_0::BuildObject answers ERR_INVALID_NPORT for a port without one.
                nport->add("PortType", PORT_TYPE_UNKNOWN);
            }
            // An element already bound is kept; only a port without one gets a new element.
            if (nport->getVerObj() == nullptr) nport->setVerObj(newNPortOfLevel(GetSession(), level));
        }
    }

    kvr::RecordBlock block;
    size_t fixed = block.reserve(sizeof(ObjTypeKVRMonitors));
    // One entry more than there are monitors: the list ends in an entry of zeros, and with no
    // monitors monitorList still points at that entry.
    size_t list = block.reserve((monitors.size() + 1) * sizeof(KVRMonitorEntry));
    if (!block.allocate()) return kvr::ERR_NO_MEMORY;
    auto* rec = block.at<ObjTypeKVRMonitors>(fixed);
    uint32_t id = GetSessionID();
    fillHead(rec, oid, chain, id);
    rec->queryStartTimeStamp = stamp(chain.matrix, "OpStartTimeStamp");
    rec->queryCompleteTimeStamp = stamp(chain.matrix, "OpCompleteTimeStamp");
    rec->numMonitors = static_cast<uint32_t>(monitors.size());
    rec->monitorList = block.at<KVRMonitorEntry>(list);
    size_t i = 0;
    for (ZIRE_KVRObject* m : monitors) {
        auto* d = static_cast<ZIRE_KVRDynamicEEMonitor*>(m);
        KVRMonitorEntry& e = rec->monitorList[i];
        kvr::setOid(e.initiator, ends[i].first, id);
        kvr::setOid(e.target, ends[i].second, id);
        e.status = d->state;
        split64(d->counters[0], e.txWords);
        split64(d->counters[1], e.rxWords);
        split64(d->counters[2], e.crcErrors);
        ++i;
    }
    *out = reinterpret_cast<ObjTypeGeneric*>(block.release());
    return 0;
}

// ---- operation results --------------------------------------------------------------

KVROpResults::KVROpResults(Session* session, sdd* parent)
    : KVRMatrixChild(session, parent, ORV_OBJTYPE_KVR_OPRESULTS) {
    // The base constructor has just made the object under this same OID. It is looked up again to
    // give it an empty "RetCodeMatrix", which BuildObject takes to mean that no result is there
    // yet.
    std::string oid;
    BuildOIDStr(oid);
    sdd* object = FindObject(oid);
    if (object != nullptr && parent != nullptr) object->add("RetCodeMatrix", std::string());
}

int KVROpResults::AddAttribute(sdd* object, unsigned long, void*) { return checkParents<KVROpResults>(object); }

int KVROpResults::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    KVRChain chain;
    int rc = walkChain(oid, out, chain);
    if (rc != 0) return rc;
    sdd* object = FindObject(kvr::oidText(oid).c_str());

    kvr::RecordBlock block;
    size_t fixed = block.reserve(sizeof(ObjTypeKVROpResults));
    kvr::PairLists pairs;
    // Must run before allocate, as it adds the two lists and the text to the block. It also fixes
    // the sets that cells() and fill() work with for this build.
    pairs.reserve(chain.matrix, block);
    size_t cells = pairs.cells();
    if (!block.allocate()) return kvr::ERR_NO_MEMORY;
    auto* rec = block.at<ObjTypeKVROpResults>(fixed);
    uint32_t id = GetSessionID();
    fillHead(rec, oid, chain, id);
    unsigned short code = 0;
    chain.matrix->get("FabricOpCode", &code);
    rec->lastOpCode = code;
    rec->opCompleteTimeStamp = stamp(chain.matrix, "OpCompleteTimeStamp");
    rec->retCodeMatrix = pairs.fill(block, rec, id);

    std::string text;
    object->get("RetCodeMatrix", text);
    // With no result stored, the text is made from a bitmap of one zero byte per pair and kept in
    // the object, so the next build finds it there.
    if (text.empty()) {
        KVRMatrix::DoBitmap2string(std::string(cells, '\0').c_str(), static_cast<int>(cells), text);
        object->add("RetCodeMatrix", text);
    }
    // Copies the shorter of the two lengths, since the stored text may differ in size from the
    // present sets. With 2 initiators and 3 targets at most 6 characters are written, and the
    // seventh stays the NUL of the zero-filled block.
    std::memcpy(rec->retCodeMatrix, text.data(), std::min(text.size(), cells));
    *out = reinterpret_cast<ObjTypeGeneric*>(block.release());
    return 0;
}

extern "C" {

// Nothing of the performance-monitor objects is kept outside the sessions,
// so there is nothing for these two to delete or reset.
int DeleteFabricKVRObjects(OID_t*) { return 0; }
int ResetFabricKVRObjects(OID_t*) { return 0; }

}  // extern "C"
