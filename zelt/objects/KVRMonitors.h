// The two children of a performance-monitor matrix: the dynamic end-to-end
// monitors the fabric's switches hold (object type 130, read from the
// switch each time its record is built) and the outcome of the matrix's
// last operation (object type 131). Their OIDs are "0082" and "0083"
// followed by the matrix's OID text.
#ifndef ZELT_OBJECTS_KVRMONITORS_H
#define ZELT_OBJECTS_KVRMONITORS_H

#include <string>

#include "zelt/objects/LogSanElement.h"

class sdd;
class KVRMatrix;

// The access layer's codes as API codes: 0 -> 0, 1 -> -1000, 3 -> -3, 6 and
// 8 -> -56, 7 -> -13, any other code unchanged.
int KVRErrTranslation(long code);

// The chain every record of the performance-monitor objects hangs from:
// the object, its matrix, the matrix's capabilities object and the fabric.
struct KVRChain {
    sdd* matrix = nullptr;
    KVRMatrix* matrixObject = nullptr;
    sdd* fabric = nullptr;
};

class KVRMonitors : public LogSanElement {
public:
    KVRMonitors(Session* session, sdd* parent);
    void BuildOIDStr(std::string& out);
    // 0 and the record (ObjTypeKVRMonitors); -3, -2, or the failure of the
    // read of the switch's monitors (no record then).
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    static int AddAttribute(sdd* object, unsigned long tag, void* value);
    sdd* GetParent() const { return m_parent; }

private:
    sdd* m_parent;
};

class KVROpResults : public LogSanElement {
public:
    KVROpResults(Session* session, sdd* parent);
    void BuildOIDStr(std::string& out);
    // 0 and the record (ObjTypeKVROpResults); -3, -2.
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    static int AddAttribute(sdd* object, unsigned long tag, void* value);
    sdd* GetParent() const { return m_parent; }

private:
    sdd* m_parent;
};

#endif
