// The record of an undefined zoning object (65531): a member name of a zone
// or zone set that names no zoning object the zone database knows, kept
// below the object that lists it. The build reads the object's own
// attributes only and asks no switch.
#include <cstring>
#include <string>

#include "foundation/sdd.h"
#include "zelt/zoning/ZoningObjects.h"
#include "zelt/zoning/ZoningTrace.h"
#include "zelt/objects/ObjectModelUtil.h"

namespace {
char const* const kOp = "BuildObject(UndefinedZoningObject)";

}  // namespace

int UndefinedZoningObj::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ORV_ERR_INVALID_PARAMETER;
    std::string const text(oid.oid, strnlen(oid.oid, sizeof oid.oid - 1));
    zoningObjectTrace(true, kOp, [&] { return "UndefinedZoningObjectOid=" + text; }, __LINE__);
    sdd* object = FindObject(text.c_str());
    if (object == nullptr) return ORV_ERR_INVALID_UNDEFINED_ZONINGOBJ;
    std::string name;
    if (!object->get("UndefinedObjName", name)) return ORV_ERR_INVALID_UNDEFINED_ZONINGOBJ;
    std::string owner;
    object->setNext("setParent", owner);  // empty when the set is missing or empty
    size_t const size = sizeof(ObjTypeUndefinedZoningObject) + name.size() + 1;
    auto* record = static_cast<ObjTypeUndefinedZoningObject*>(orvLibMemAlloc(static_cast<int>(size)));
    if (record == nullptr) return ORV_ERR_NO_MEMORY;
    uint32_t const sessionId = GetSessionID();
    record->objType = 65531;
    objmodel::fillOid(record->oid, text, sessionId);
    char* copy = reinterpret_cast<char*>(record + 1);
    std::memcpy(copy, name.c_str(), name.size() + 1);
    record->UndefinedObjName = copy;
    objmodel::fillOid(record->Owner, owner, sessionId);
    *out = reinterpret_cast<ObjTypeGeneric*>(record);
    zoningObjectTrace(false, kOp, "", __LINE__);
    return 0;
}
