/*
 * Keeps a matrix of initiator and target N-ports in the attributes of its object and turns it into
 * records, edits and switch requests. Create checks a template, takes a number from the
 * capabilities object and stores sets, map and codes. The map carries no shape of its own: a cell
 * is row times number of targets plus column, so sets and map must change together. BuildObject
 * refreshes them from the pair source before it lays out the record, and a fabric operation runs
 * BuildObject first. DoZire carries the switch requests, called by the kvr functions.
 */
#include "zelt/objects/KVRMatrix.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "fdmi/ZIRE_KVRAccessFactory.h"
#include "foundation/sdd.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "zelt/objects/KVRCapabilities.h"
#include "zelt/objects/KVRMatrixOps.h"
#include "zelt/objects/KVRMonitors.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"

namespace {

std::string attrText(sdd* object, char const* key) {
    std::string value;
    object->get(key, value);
    return value;
}

// Binds a new child version object to the object of its OID (or drops it
// when that object has one already) and enters the OID into the parent's set.
template <class Child>
void makeChild(KVRMatrix& owner, Session* session, sdd* matrix, unsigned short type, char const* setKey) {
    std::unique_ptr<Child> child(new Child(session, matrix));
    std::string oid;
    child->BuildOIDStr(oid);
    sdd* object = owner.CreateObject(type, oid);
    if (object == nullptr) return;
    if (object->getVerObj() == nullptr) object->setVerObj(child.release());
    matrix->addSet(setKey, oid);
}

// The member text a set keeps for an OID: the "OID" of the session's
// object when it knows one, else the text as given.
std::string memberText(KVRMatrix& m, std::string const& text) {
    // Sets are searched by text, so a port must be entered and looked up in one spelling. memberOf
    // in the kvr functions follows the same rule.
    sdd* object = m.FindObject(text.c_str());
    if (object == nullptr) return text;
    std::string oid;
    return object->get("OID", oid) ? oid : text;
}

char const* setOf(bool initiator) { return initiator ? "setInitiatorSet" : "setTargetSet"; }

// Inserts or removes the member's row (initiator) or column (target) of
// zeros in the map, never past the map's end.
void UpdateMatrixMap(sdd* matrix, std::string const& member, bool remove, bool initiator) {
    std::string map = attrText(matrix, "MatrixMap");
    int p = 0;
    // The position comes from the set itself, so the member must be in it now: callers add it
    // before its cells are inserted, and delete it after its cells are cut. Otherwise the map
    // stays as it is.
    if (!matrix->getIndex(setOf(initiator), member, &p)) return;
    size_t nI = static_cast<size_t>(matrix->setSize("setInitiatorSet"));
    size_t nT = static_cast<size_t>(matrix->setSize("setTargetSet"));
    size_t pos = static_cast<size_t>(p);
    if (initiator) {
        // A row is nT cells from pos * nT. With 3 targets, the initiator at position 1 owns cells
        // 3 to 5, so three characters are cut or inserted at 3.
        size_t at = pos * nT;
        if (at <= map.size()) {
            if (remove)
                map.erase(at, std::min(nT, map.size() - at));
            else
                map.insert(at, nT, '0');
        }
    } else if (remove) {
        // Rows are cut from last to first, because an erase shifts what follows. With 2
        // initiators, 3 targets and column 1, cell 4 goes and then cell 1, turning "abcdef" into
        // "acdf". Going upwards, cell 4 would already hold "f".
        for (size_t r = nI; r-- > 0;) {
            size_t at = r * nT + pos;
            if (at < map.size()) map.erase(at, 1);
        }
    } else {
        // Here nT already counts the new target, and going upwards puts later rows at their final
        // offsets. A 2 x 2 map "abcd" with a new column 1 gets zeros at 1 and then at 4: "a0bc0d".
        for (size_t r = 0; r < nI; ++r) {
            size_t at = r * nT + pos;
            if (at <= map.size()) map.insert(at, 1, '0');
        }
    }
    matrix->add("MatrixMap", map);
}

// Shared body of AddSetMember and RemoveSetMember. Entries are handled one after another up to the
// empty text, so those before a refused entry stay applied when an error is returned.
int editSet(KVRMatrix& m, sdd* matrix, unsigned long tag, void* value, Session* session, bool remove) {
    if (matrix == nullptr || value == nullptr || session == nullptr) return kvr::ERR_INVALID_PARAMETER;
    auto const* entries = static_cast<OID_t const*>(value);
    uint32_t id = static_cast<uint32_t>(session->GetSessionID());
    for (size_t i = 0; entries[i].oid[0] != '\0'; ++i) {
        if (entries[i].sessionId != id) return kvr::ERR_CROSS_SESSION;
        bool initiator;
        if (tag == KVRMatrix::TAG_INITIATORS) {
            initiator = true;
        } else if (tag == KVRMatrix::TAG_TARGETS) {
            initiator = false;
        } else {
            return kvr::ERR_INVALID_ATTR;
        }
        std::string text = kvr::oidText(entries[i]);
        if (!kvr::isNPortOID(text)) return initiator ? kvr::ERR_INVALID_INITIATOR : kvr::ERR_INVALID_TARGET;
        std::string member = memberText(m, text);
        if (remove) {
            UpdateMatrixMap(matrix, member, true, initiator);
            matrix->deleteSet(setOf(initiator), member);
        } else if (!matrix->setExists(setOf(initiator), member)) {
            // A member already present keeps the map as it is.
            matrix->addSet(setOf(initiator), member);
            UpdateMatrixMap(matrix, member, false, initiator);
        }
    }
    return 0;
}

}  // namespace

KVRMatrix::KVRMatrix(Session* session, sdd* parent) : LogSanElement(session) {
    if (parent != nullptr) m_parentOid = attrText(parent, "OID");
    std::string oid;
    BuildOIDStr(oid);
    sdd* matrix = CreateObject(ORV_OBJTYPE_KVR_MATRIX, oid);
    if (matrix == nullptr) return;
    if (parent != nullptr) matrix->addSet("setParent", m_parentOid);
    matrix->clearSet("setInitiatorSet");
    matrix->clearSet("setTargetSet");
    matrix->add("SourceType", static_cast<unsigned short>(1));
    matrix->add("MatrixOpCode", static_cast<unsigned short>(1));
    // The children take the matrix object as their parent, so they are made once it exists and has
    // its OID.
    makeChild<KVRMonitors>(*this, session, matrix, ORV_OBJTYPE_KVR_MONITORS, "setMonitors");
    makeChild<KVROpResults>(*this, session, matrix, ORV_OBJTYPE_KVR_OPRESULTS, "setOpResults");
}

// Uses the counter as it stands now, not a number kept in the element: once another matrix is made
// under the same parent, the same call gives the newer OID. Code that needs this matrix's own
// identity reads "OID" from its object.
void KVRMatrix::BuildOIDStr(std::string& out) {
    out.clear();
    unsigned short type = 0;
    sdd* capsObject = GetParent();
    if (capsObject == nullptr || !capsObject->get("ObjType", &type) || type != ORV_OBJTYPE_KVR_CAPABILITIES) return;
    auto* caps = dynamic_cast<KVRCapabilities*>(capsObject->getVerObj());
    std::string parent = m_parentOid;
    if (caps == nullptr || parent.size() < 4) return;
    char number[16];
    std::snprintf(number, sizeof number, "%04x", static_cast<unsigned>(caps->matrixCounter));
    char head[8];
    std::snprintf(head, sizeof head, "%04x", static_cast<unsigned>(ORV_OBJTYPE_KVR_MATRIX));
    // substr(4) drops the parent's type digits and keeps its WWN part. A parent "0080" + WWN with
    // counter 2 gives "0081" + WWN + "0002".
    out = std::string(head) + parent.substr(4) + number;
}

int KVRMatrix::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return kvr::ERR_INVALID_PARAMETER;
    *out = nullptr;
    sdd* matrix = FindObject(kvr::oidText(oid).c_str());
    // The matrix is found by the given OID, so self may be another element than this one and is
    // used from here on.
    auto* self = matrix == nullptr ? nullptr : dynamic_cast<KVRMatrix*>(matrix->getVerObj());
    sdd* capsObject = self == nullptr ? nullptr : self->GetParent();
    auto* caps = capsObject == nullptr ? nullptr : dynamic_cast<KVRCapabilities*>(capsObject->getVerObj());
    sdd* fabric = caps == nullptr ? nullptr : caps->GetParent();
    if (fabric == nullptr || fabric->getVerObj() == nullptr) return kvr::ERR_INVALID_PARAMETER;

    unsigned short source = 0;
    matrix->get("SourceType", &source);
    if (source > 4) return kvr::ERR_INVALID_ATTR;
    int rc = 0;
    // Sources 1 and 2 read the switch's monitors, 2 leaving the map empty; 3 and 4 pair the
    // N-ports, 3 by the active zones. Source 0 matches neither line and keeps the sets and map as
    // stored.
    if (source == 1 || source == 2) rc = kvr::BuildMatrixFromMonitors(fabric, matrix, self, source == 2);
    if (source == 3 || source == 4) rc = kvr::BuildMatrixFromNPorts(fabric, matrix, self, source == 3);
    if (rc != 0) return rc;

    kvr::RecordBlock block;
    // Space is reserved part by part, and addresses are asked for after allocate. The sets must be
    // refreshed by now, since the pair lists are measured from them.
    size_t fixed = block.reserve(sizeof(ObjTypeKVRMatrix));
    kvr::PairLists pairs;
    pairs.reserve(matrix, block);
    size_t cells = pairs.cells();
    if (!block.allocate()) return kvr::ERR_NO_MEMORY;
    auto* r = block.at<ObjTypeKVRMatrix>(fixed);
    uint32_t id = self->GetSessionID();
    r->objType = ORV_OBJTYPE_KVR_MATRIX;
    kvr::setOid(r->oid, kvr::oidText(oid), id);
    kvr::setOid(r->owner, attrText(capsObject, "OID"), id);
    unsigned short code = 0;
    matrix->get("FabricOpCode", &code);
    r->fabricOpCode = code;
    code = 0;
    matrix->get("MatrixOpCode", &code);
    r->matrixOpCode = code;
    kvr::setOid(r->opResults, objmodel::firstSetMember(matrix, "setOpResults"), id);
    kvr::setOid(r->monitors, objmodel::firstSetMember(matrix, "setMonitors"), id);
    r->matrixMap = pairs.fill(block, r, id);

    // The stored map follows the sets: cut or padded with "0" to nI x nT.
    std::string map = attrText(matrix, "MatrixMap");
    // After source 2 the map is empty, so 3 ports in both sets give nine zeros.
    if (map.size() != cells) {
        if (map.size() > cells)
            map.resize(cells);
        else
            map.append(cells - map.size(), '0');
        matrix->add("MatrixMap", map);
    }
    // Both sizes are equal by now. After this, release hands the block to the caller, who frees it
    // with orvFreeObject as AddAttribute does.
    std::memcpy(r->matrixMap, map.data(), cells);
    *out = reinterpret_cast<ObjTypeGeneric*>(block.release());
    return 0;
}

int KVRMatrix::Create(sdd* fabric, ObjTypeGeneric* templ, OID_t* out) {
    if (fabric == nullptr || templ == nullptr || out == nullptr) return kvr::ERR_INVALID_PARAMETER;
    sdd* capsObject = FindObject(objmodel::firstSetMember(fabric, "setKVRCapabilities").c_str());
    auto* caps = capsObject == nullptr ? nullptr : dynamic_cast<KVRCapabilities*>(capsObject->getVerObj());
    if (caps == nullptr) return kvr::ERR_INVALID_PARAMETER;
    std::memset(out->oid, 0, sizeof out->oid);

    auto* t = reinterpret_cast<ObjTypeKVRMatrix*>(templ);
    int16_t fabricOp = static_cast<int16_t>(t->fabricOpCode);
    if (fabricOp < 0 || fabricOp > 6) return kvr::ERR_INVALID_FABRIC_OPCODE;
    if (t->matrixOpCode >= 5) return kvr::ERR_INVALID_MATRIX_OPCODE;
    // Counted lists must be there to be read.
    if ((t->numInitiators != 0 && t->initiators == nullptr) || (t->numTargets != 0 && t->targets == nullptr))
        return kvr::ERR_INVALID_PARAMETER;
    for (uint32_t i = 0; i < t->numInitiators; ++i)
        if (!kvr::isNPortOID(kvr::oidText(t->initiators[i]))) return kvr::ERR_INVALID_INITIATOR;
    for (uint32_t i = 0; i < t->numTargets; ++i)
        if (!kvr::isNPortOID(kvr::oidText(t->targets[i]))) return kvr::ERR_INVALID_TARGET;
    // Taken in 64 bits so that two 32-bit counts cannot wrap. 2 initiators and 3 targets need a
    // map of 6 characters; a null map is accepted too.
    uint64_t cells = uint64_t(t->numInitiators) * t->numTargets;
    if (t->matrixMap != nullptr && std::strlen(t->matrixMap) != cells) return kvr::ERR_INVALID_MATRIX_MAP;

    // The template checks are done, so a refused template uses up no number. The counter must rise
    // before the constructor, which builds the OID from it, and must not move until BuildOIDStr
    // has run again below.
    ++caps->matrixCounter;
    std::unique_ptr<KVRMatrix> made(new KVRMatrix(GetSession(), capsObject));
    std::string oid;
    made->BuildOIDStr(oid);
    sdd* matrix = CreateObject(ORV_OBJTYPE_KVR_MATRIX, oid);
    if (matrix == nullptr) return kvr::ERR_INVALID_PARAMETER;
    capsObject->addSet("setKVRMatrix", attrText(matrix, "OID"));
    KVRMatrix* bound = made.get();
    // An object bound earlier keeps its element, and made is then deleted on return. bound follows
    // the element the object really holds, which serves the lookups below.
    if (matrix->getVerObj() == nullptr)
        matrix->setVerObj(made.release());
    else
        bound = dynamic_cast<KVRMatrix*>(matrix->getVerObj());
    kvr::setOid(*out, oid, GetSessionID());

    matrix->add("FabricOpCode", static_cast<unsigned short>(fabricOp));
    matrix->add("SourceType", static_cast<unsigned short>(t->matrixOpCode));
    matrix->add("MatrixOpCode", static_cast<unsigned short>(t->matrixOpCode));
    matrix->clearSet("setInitiatorSet");
    matrix->clearSet("setTargetSet");
    KVRMatrix& self = bound != nullptr ? *bound : *this;
    for (uint32_t i = 0; i < t->numInitiators; ++i)
        matrix->addSet("setInitiatorSet", memberText(self, kvr::oidText(t->initiators[i])));
    for (uint32_t i = 0; i < t->numTargets; ++i)
        matrix->addSet("setTargetSet", memberText(self, kvr::oidText(t->targets[i])));
    if (t->matrixMap != nullptr) {
        std::string map;
        DoBitmap2string(t->matrixMap, static_cast<int>(cells), map);
        matrix->add("MatrixMap", map);
    }
    return 0;
}

int KVRMatrix::AddAttribute(sdd* matrix, unsigned long tag, void* value) {
    auto* self = matrix == nullptr ? nullptr : dynamic_cast<KVRMatrix*>(matrix->getVerObj());
    if (self == nullptr) return kvr::ERR_INVALID_PARAMETER;
    if (tag == TAG_MATRIX_MAP) {
        if (value == nullptr) return kvr::ERR_INVALID_PARAMETER;
        char const* text = static_cast<char const*>(value);
        // A new map is measured against the sets as they are now, so the sets have to be changed
        // before the map is given.
        size_t cells = size_t(matrix->setSize("setInitiatorSet")) * size_t(matrix->setSize("setTargetSet"));
        size_t length = std::strlen(text);
        if (length != cells) return kvr::ERR_INVALID_MATRIX_MAP;
        std::string map;
        DoBitmap2string(text, static_cast<int>(length), map);
        matrix->add("MatrixMap", map);
        return 0;
    }
    if (tag == TAG_MATRIX_OPCODE) {
        // The number travels in the pointer itself and is not read through it. The low 16 bits
        // count, so 0x10003 is taken as 3, and a null value is the code 0.
        auto v = static_cast<unsigned short>(reinterpret_cast<uintptr_t>(value) & 0xFFFF);
        if (v > 4) return kvr::ERR_INVALID_PARAMETER;
        matrix->add("SourceType", v);
        matrix->add("MatrixOpCode", v);
        return 0;
    }
    if (tag == TAG_FABRIC_OPCODE) {
        Session* session = self->GetSession();
        if (session == nullptr || !session->IsSessionWriteable()) return kvr::ERR_NOT_MODIFIABLE;
        if (value == nullptr) return kvr::ERR_INVALID_PARAMETER;
        unsigned short code = *static_cast<unsigned short const*>(value);
        if (code > 6) return kvr::ERR_INVALID_PARAMETER;
        OID_t own{};
        kvr::setOid(own, attrText(matrix, "OID"), self->GetSessionID());
        // Called for its side effect: it refreshes the sets and the map from the pair source, so
        // that the operation works on current pairs. The record itself is not needed and is freed
        // at once.
        ObjTypeGeneric* record = nullptr;
        self->BuildObject(own, &record);
        if (record != nullptr) orvFreeObject(record);
        // Stored before the operation runs, so it names the last operation tried, even one that
        // fails.
        matrix->add("FabricOpCode", code);
        return kvr::DoFabricOperation(code, matrix, self);
    }
    return kvr::ERR_INVALID_ATTR;
}

int KVRMatrix::AddSetMember(sdd* matrix, unsigned long tag, void* value, Session* session) {
    return editSet(*this, matrix, tag, value, session, false);
}

int KVRMatrix::RemoveSetMember(sdd* matrix, unsigned long tag, void* value, Session* session) {
    return editSet(*this, matrix, tag, value, session, true);
}

int KVRMatrix::Delete(sdd* matrix) {
    if (matrix == nullptr || m_parentOid.empty()) return kvr::ERR_INVALID_PARAMETER;
    sdd* caps = GetParent();
    if (caps == nullptr) return kvr::ERR_INVALID_PARAMETER;
    // Removes the link that Create entered. The matrix object and its children are not touched
    // here.
    caps->deleteSet("setKVRMatrix", attrText(matrix, "OID"));
    return 0;
}

// The output is appended to, so the callers pass a fresh string. Bytes 1, 0, 1 and the text "101"
// both give "101", which lets byte maps and text maps share it.
int KVRMatrix::DoBitmap2string(char const* bits, int length, std::string& out) {
    for (int i = 0; i < length; ++i) out += (bits[i] == '\0' || bits[i] == '0') ? '0' : '1';
    return 0;
}

int KVRMatrix::DoZire(sdd* fabric, sdd* stamps, std::list<ZIRE_KVRObject*>& monitors, ZIRE_KVRAccessRequestType type) {
    ZIRE_KVRAccessFactory* factory = ZIRE_KVRAccessFactory::Instance();
    void* handle = nullptr;
    int rc = GetCnxHdl(fabric, &handle);
    if (rc != 0) return rc;
    // The connection stays taken until the request is over.
    BorrowedRPCConn conn(static_cast<_CONX_DESCRIPTOR*>(handle), true);
    if (conn.get() == nullptr) return kvr::ERR_CONX_FAILED;
    // Declared after conn and so destroyed before it: the connection outlives the access object
    // built on it.
    std::unique_ptr<ZIRE_KVRAccess_Ifc> access;
    try {
        access.reset(factory->Create(*conn.get(), monitors));
    } catch (ZIRE_KVRException const&) {
        return kvr::ERR_CONX_FAILED;
    }
    bool read = type == KVR_REQ_GET_DYNAMIC_EE || type == KVR_REQ_GET_STATIC_EE || type == KVR_REQ_GET_PORT_FILTER;
    try {
        access->SetRequestType(type);
        access->ProcessRequest();
    } catch (ZIRE_KVRException const& e) {
        // A create, delete or reset reports per monitor; a read that failed
        // leaves no monitors to tell it, so it answers a code.
        if (read) return KVRErrTranslation(e.getCode());
    }
    // A failed read has returned above and leaves the older times in place, while a failed create,
    // delete or reset still records its times.
    if (stamps != nullptr) {
        stamps->add("OpStartTimeStamp", static_cast<uint32_t>(access->GetRequestStartTime()));
        stamps->add("OpCompleteTimeStamp", static_cast<uint32_t>(access->GetRequestCompleteTime()));
    }
    return 0;
}
