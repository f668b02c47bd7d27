// A performance-monitor matrix (object type 129): which pairs of attached
// N-ports, one initiator (a row) and one target (a column), the switches'
// dynamic end-to-end monitors are to measure. Child of the fabric's
// capabilities object and parent of its monitors (130) and operation-
// results (131) objects. Its state lives in its object's attributes:
//   "setInitiatorSet", "setTargetSet"  the N-port OID texts (set order)
//   "MatrixMap"        nI x nT characters "0"/"1", row by row
//   "SourceType", "MatrixOpCode"  how the sets are refilled (0 to 4)
//   "FabricOpCode"     the last operation run (0 to 6)
//   "OpStartTimeStamp", "OpCompleteTimeStamp"  times of the last request
// Its OID is "0081", the fabric WWN and the number the capabilities
// object gave it ("%04x").
#ifndef ZELT_OBJECTS_KVRMATRIX_H
#define ZELT_OBJECTS_KVRMATRIX_H

#include <list>
#include <string>

#include "fdmi/ZIRE_KVRAccess.h"
#include "zelt/objects/LogSanElement.h"

class sdd;
class ZIRE_KVRObject;

class KVRMatrix : public LogSanElement {
public:
    // Attribute and set tags the matrix handles.
    static const unsigned long TAG_MATRIX_MAP = 0x00070ee5UL;
    static const unsigned long TAG_MATRIX_OPCODE = 0x00040ee2UL;
    static const unsigned long TAG_FABRIC_OPCODE = 0x000a0ee0UL;
    static const unsigned long TAG_INITIATORS = 0x800b0ee3UL;
    static const unsigned long TAG_TARGETS = 0x800b0ee4UL;

    // Finds or creates its object under the number the capabilities object
    // holds now, with pair source 1 and empty sets, and its two children.
    // The creator binds it to the object as its version object.
    KVRMatrix(Session* session, sdd* parent);

    void BuildOIDStr(std::string& out);
    // Refreshes the sets and the map from the pair source, then builds the
    // record (ObjTypeKVRMatrix): 0, -3, -34 (stored source above 4), -2, or
    // the pair source's failure.
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // A new matrix under the fabric's capabilities object from a template
    // (an ObjTypeKVRMatrix); nothing is sent to a switch. 0 and its OID;
    // -3, -2301 to -2305 (nothing made then).
    int Create(sdd* fabric, ObjTypeGeneric* templ, OID_t* out);
    // "MatrixMap" (a text), "MatrixOpCode" (the number in the argument),
    // "FabricOpCode" (points to a 16-bit code: runs the operation).
    static int AddAttribute(sdd* matrix, unsigned long tag, void* value);
    // value: OID_t entries ended by one with an empty text.
    int AddSetMember(sdd* matrix, unsigned long tag, void* value, Session* session);
    int RemoveSetMember(sdd* matrix, unsigned long tag, void* value, Session* session);
    // Takes the matrix out of its capabilities object's list: 0 or -3.
    int Delete(sdd* matrix);

    // Appends length characters: "0" for NUL or "0", "1" for anything else.
    static int DoBitmap2string(char const* bits, int length, std::string& out);
    // One performance-monitor request over the fabric's primary connection;
    // the request's times go to stamps. 0; -3/-222 (no connection handle),
    // -4 (no connection or no access for the proxy firmware). A read of
    // the switch's monitors that fails answers -56 and stores nothing; a
    // create, delete or reset that fails shows in the records' statuses.
    int DoZire(sdd* fabric, sdd* stamps, std::list<ZIRE_KVRObject*>& monitors, ZIRE_KVRAccessRequestType type);

    // The parent object, found by its identifier in the session's store
    // (null when it has gone): the element keeps no pointer to it.
    sdd* GetParent() { return m_parentOid.empty() ? nullptr : FindObject(m_parentOid); }

private:
    std::string m_parentOid;
};

#endif
