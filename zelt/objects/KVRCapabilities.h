// The performance-monitor capabilities of one fabric of a session (object
// type 128): child of the fabric object, parent and numberer of the
// fabric's matrices. Its OID is "0080" and the fabric WWN.
#ifndef ZELT_OBJECTS_KVRCAPABILITIES_H
#define ZELT_OBJECTS_KVRCAPABILITIES_H

#include <cstdint>
#include <string>

#include "zelt/objects/LogSanElement.h"

class sdd;

class KVRCapabilities : public LogSanElement {
public:
    // Finds or creates its object (type 128) and enters the fabric as its
    // parent. The creator binds it to the object as its version object.
    KVRCapabilities(Session* session, sdd* fabric);

    // "0080" and the fabric WWN; empty when the parent is not a fabric.
    void BuildOIDStr(std::string& out);
    // The record (ObjTypeKVRCapabilities): 0, -3 (no output, no object, or a
    // broken chain up to the fabric), -2.
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // Nothing can be changed: -36.
    static int AddAttribute(sdd* object, unsigned long tag, void* value);

    // The parent object, found by its identifier in the session's store
    // (null when it has gone): the element keeps no pointer to it.
    sdd* GetParent() { return m_parentOid.empty() ? nullptr : FindObject(m_parentOid); }

    // Number of the last matrix made under it (discovery makes number 1).
    uint32_t matrixCounter = 0;

private:
    std::string m_parentOid;
};

#endif
