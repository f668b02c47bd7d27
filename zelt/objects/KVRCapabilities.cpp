/*
 * Represents a fabric's KVR capabilities and builds their record with the list of matrices. The
 * identifier is derived from the parent fabric's WWN, so an object without a proper fabric parent
 * has none. Constructing one also creates the stored object and ties it to the fabric; binding the
 * level object to it is left to the creator.
 */
#include "zelt/objects/KVRCapabilities.h"

#include <cstring>

#include "foundation/WWNAddress.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "zelt/objects/KVRRecordUtil.h"

KVRCapabilities::KVRCapabilities(Session* session, sdd* fabric) : LogSanElement(session) {
    if (fabric != nullptr) fabric->get("OID", m_parentOid);
    std::string oid;
    BuildOIDStr(oid);
    sdd* object = CreateObject(ORV_OBJTYPE_KVR_CAPABILITIES, oid);
    if (object != nullptr && fabric != nullptr) object->addSet("setParent", m_parentOid);
}

void KVRCapabilities::BuildOIDStr(std::string& out) {
    out.clear();
    unsigned short type = 0;
    sdd* parent = GetParent();
    // Only a parent of object type 9 counts; otherwise the text stays empty, which callers must
    // test for.
    if (parent == nullptr || !parent->get("ObjType", &type) || type != 9) return;
    auto const* wwn = static_cast<unsigned char const*>(parent->get("WWN"));
    if (wwn == nullptr) return;
    OID_t oid{};
    WWNUtil::WWNtoOID(WWNAddress(wwn), &oid, ORV_OBJTYPE_KVR_CAPABILITIES);
    out = oid.oid;
}

int KVRCapabilities::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return kvr::ERR_INVALID_PARAMETER;
    *out = nullptr;
    sdd* object = FindObject(kvr::oidText(oid).c_str());
    // The parent is taken from the level object bound to the requested identifier, which need not
    // be the one this method was called on.
    auto* self = object == nullptr ? nullptr : dynamic_cast<KVRCapabilities*>(object->getVerObj());
    sdd* fabric = self == nullptr ? nullptr : self->GetParent();
    if (fabric == nullptr || fabric->getVerObj() == nullptr) return kvr::ERR_INVALID_PARAMETER;

    std::vector<std::string> matrices;
    object->setGetAll("setKVRMatrix", matrices);
    kvr::RecordBlock block;
    size_t fixed = block.reserve(sizeof(ObjTypeKVRCapabilities));
    // Two matrices reserve three entries, the last being the empty end.
    size_t list = block.reserve((matrices.size() + 1) * sizeof(OID_t));
    if (!block.allocate()) return kvr::ERR_NO_MEMORY;
    auto* r = block.at<ObjTypeKVRCapabilities>(fixed);
    uint32_t id = GetSessionID();
    r->objType = ORV_OBJTYPE_KVR_CAPABILITIES;
    kvr::setOid(r->oid, kvr::oidText(oid), id);
    std::string owner;
    fabric->get("OID", owner);
    kvr::setOid(r->owner, owner, id);
    r->matrices = block.at<OID_t>(list);
    kvr::fillOids(r->matrices, matrices, id);
    *out = reinterpret_cast<ObjTypeGeneric*>(block.release());
    return 0;
}

int KVRCapabilities::AddAttribute(sdd*, unsigned long, void*) { return kvr::ERR_NOT_SUPPORTED; }
