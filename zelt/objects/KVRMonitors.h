// The two children of a performance-monitor matrix: the dynamic end-to-end
// monitors the fabric's switches hold (object type 130, read from the
// switch each time its record is built) and the outcome of the matrix's
// last operation (object type 131). Their OIDs are "0082" and "0083"
// followed by the matrix's OID text.
#ifndef ZELT_OBJECTS_KVRMONITORS_H
#define ZELT_OBJECTS_KVRMONITORS_H

#include <string>

#include "foundation/sdd.h"
#include "zelt/objects/LogSanElement.h"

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

// What both children share: their parent matrix, their OID and the chain
// check their records start with.
class KVRMatrixChild : public LogSanElement {
public:
    // "%04x" of the child's type and the parent matrix's OID text; empty
    // when the parent is not a matrix.
    void BuildOIDStr(std::string& out);
    // The parent object, found by its identifier in the session's store
    // (null when it has gone): the element keeps no pointer to it.
    sdd* GetParent() { return m_parentOid.empty() ? nullptr : FindObject(m_parentOid); }

protected:
    // Finds or creates its object and enters the matrix as its parent.
    KVRMatrixChild(Session* session, sdd* parent, unsigned short type);
    // The object of the OID, its matrix, the matrix's capabilities object
    // and the fabric: 0, or -3 (out is null or a link is missing).
    int walkChain(OID_t const& oid, ObjTypeGeneric** out, KVRChain& chain);
    // -3 when the object has no version object of this kind or that one's
    // parent has none; else 0.
    template <class Self>
    static int checkParents(sdd* object) {
        auto* self = object == nullptr ? nullptr : dynamic_cast<Self*>(object->getVerObj());
        sdd* parent = self == nullptr ? nullptr : self->GetParent();
        return parent == nullptr || parent->getVerObj() == nullptr ? -3 : 0;
    }
    // The record's head: type, OID and the matrix as owner.
    template <class R>
    void fillHead(R* r, OID_t const& oid, KVRChain const& chain, uint32_t session) {
        r->objType = m_type;
        setHead(r->oid, r->owner, oid, chain, session);
    }

private:
    void setHead(OID_t& own, OID_t& owner, OID_t const& oid, KVRChain const& chain, uint32_t session);

    std::string m_parentOid;
    unsigned short m_type;
};

class KVRMonitors : public KVRMatrixChild {
public:
    KVRMonitors(Session* session, sdd* parent);
    // 0 and the record (ObjTypeKVRMonitors); -3, -2, or the failure of the
    // read of the switch's monitors (no record then).
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    static int AddAttribute(sdd* object, unsigned long tag, void* value);
};

class KVROpResults : public KVRMatrixChild {
public:
    KVROpResults(Session* session, sdd* parent);
    // 0 and the record (ObjTypeKVROpResults); -3, -2.
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    static int AddAttribute(sdd* object, unsigned long tag, void* value);
};

#endif
