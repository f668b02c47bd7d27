// Level classes of what is attached to the fabric: end nodes (type 4), their
// N-ports (type 26) and the storage personality of a node, its device
// (type 5). Fabric discovery binds them (Fabric.h) from the name server's
// entries; each builds its record from the session's name-server cache and
// the switch calls of the session's connection, and binds level objects to
// the neighbouring objects it links that have none yet.
//
// Identifiers: node "0004" + node WWN, N-port "001a" + port WWN, device
// "0005" + node WWN, an N-port's error counters "0013" + port WWN, the
// switch port an N-port is attached to "0001" + that port's WWN.
//
// Counts that size a record's arrays (adapters of a node, RNID and RLIR
// entries of an N-port) are kept in the level object as well, but each
// build sizes and fills its arrays from the counts it read itself, so the
// arrays are never filled past their room.
#ifndef ZELT_OBJECTS_NODEELEMENTS_H
#define ZELT_OBJECTS_NODEELEMENTS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zelt/objects/PhySanElement.h"

class sdd;
struct snsEntry;
struct snsPortIdList;

namespace nodecodes {
const int ERR_INVALID_NODE = -11;
const int ERR_INVALID_DEVICE = -23;
const int ERR_INVALID_NPORT = -206;

// Port type codes of the N-port record, and its device types.
const uint16_t NPORT_TYPE_UNKNOWN = 320;
const uint16_t NPORT_TYPE_N = 324;
const uint16_t NPORT_TYPE_NL = 325;
const uint16_t PORT_DEVICE_FABRIC = 343;  // not on a loop the switch marks
const uint16_t PORT_DEVICE_LOOP = 344;    // a device of its FL_Port's loop
const uint16_t DEVICE_TYPE_STORAGE = 1584;
const uint16_t DEVICE_TYPE_CHANGER = 1585;
const uint16_t DEVICE_TYPE_OTHER = 1;

// The record's port type of a name-server port type code: 0 (and every
// code above 2) 320, 1 324, 2 325.
uint16_t nportTypeOf(unsigned code);
// The device type of the peripheral device type (low five bits of the first
// inquiry byte): 0, 1, 4, 5, 7 storage; 8, 12, 13 medium changer and the
// like; anything else 1.
uint16_t deviceTypeOf(unsigned char firstInquiryByte);
// Whether the FL_Port reply marks the AL_PA (low byte of the port id) as a
// device of its loop: the bit of the AL_PA's loop index i is the bit of value
// 0x80 >> (i % 8) in byte 20 + i / 8 of the reply, read only within the
// reply's 'size' bytes.
bool loopBitmapMarks(unsigned char const* reply, size_t size, uint32_t portId);
// The port ids of a node's name-server list up to the entry flagged last; a
// list of release kind 1 (a switch's block) is read no further than its
// block, whatever its flags say.
std::vector<uint32_t> portIdsOf(snsPortIdList const* list, int origin);

// The start of a node or N-port record: the object the identifier names,
// its connection handle and its WWN.
struct NamedObject {
    std::string text;
    sdd* object = nullptr;
    void* handle = nullptr;
    char wwn[8] = {};
};
// 0; 'missing' when the object or its "WWN" is missing; the handle's failure.
int findNamed(SanElement& self, OID_t const& oid, int missing, NamedObject& into);
}  // namespace nodecodes

class Node_2_2 : public PhySanElement {
public:
    explicit Node_2_2(Session* session) : PhySanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // The node record (slot 1 of every node class).
    virtual int _BuildObject(OID_t oid, ObjTypeGeneric** out);
    uint32_t GetHBACount() const { return m_hbaCount; }

protected:
    // The node record with room for hbaCount adapter entries.
    int buildNodeRecord(OID_t const& oid, ObjTypeGeneric** out, uint32_t hbaCount);
    // After the record: the node is looked up again (gone: the record is
    // freed, -11), its N-ports without a level object get one of the N-port
    // class of this level and, when withDevice, its device is linked, named
    // in the record and given a level object.
    int levelWork(OID_t const& oid, ObjTypeGeneric** out, bool withDevice);
    // The level objects the level work binds (none at this level's device).
    virtual SanElement* newNPortLevel();
    virtual SanElement* newDeviceLevel() { return nullptr; }

    uint32_t m_hbaCount = 0;
};

class Node_2_3 : public Node_2_2 {
public:
    explicit Node_2_3(Session* session) : Node_2_2(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;

protected:
    SanElement* newNPortLevel() override;
    SanElement* newDeviceLevel() override;
};

class Node_2_0 : public Node_2_3 {
public:
    explicit Node_2_0(Session* session) : Node_2_3(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;

protected:
    SanElement* newNPortLevel() override;
    SanElement* newDeviceLevel() override;
};

class Node_3_0 : public Node_2_0 {
public:
    explicit Node_3_0(Session* session) : Node_2_0(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;

protected:
    SanElement* newNPortLevel() override;
};

class NPort_2_2 : public PhySanElement {
public:
    explicit NPort_2_2(Session* session) : PhySanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // The N-port record (slot 1; NPort_3_0 has its own).
    virtual int BuildNodePortObject(OID_t oid, ObjTypeGeneric** out);
    // Fills ObjType, WWN, PortId, PortType, ClassOfService, FC4Protocol and
    // PortSymbolicName from a name-server entry: 0.
    int CopyAttchPortAttr(ObjTypeNPort* record, snsEntry* entry);
    uint32_t GetRLIRCount() const { return m_rlirCount; }
    uint32_t GetRNIDCount() const { return m_rnidCount; }

protected:
    // The N-port record with room for that many RNID and RLIR entries.
    int buildNPortRecord(OID_t const& oid, ObjTypeGeneric** out, uint32_t rnidCount, uint32_t rlirCount);
    // Binds a NodeLevel of this element's level to the node the record
    // names as its owner when that node has none; a node not found is
    // skipped.
    template <class NodeLevel>
    void bindOwnerLevel(ObjTypeGeneric* record);

    uint32_t m_rlirCount = 0;
    uint32_t m_rnidCount = 0;
};

class NPort_2_3 : public NPort_2_2 {
public:
    explicit NPort_2_3(Session* session) : NPort_2_2(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

class NPort_2_0 : public NPort_2_3 {
public:
    explicit NPort_2_0(Session* session) : NPort_2_3(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

class NPort_3_0 : public NPort_2_0 {
public:
    explicit NPort_3_0(Session* session) : NPort_2_0(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    int BuildNodePortObject(OID_t oid, ObjTypeGeneric** out) override;
};

// A new N-port level object of the object-model level (12200, 12300, 22600,
// 33000; any other level gets the 12200 class).
SanElement* newNPortOfLevel(Session* session, int level);

class Device_2_3 : public PhySanElement {
public:
    explicit Device_2_3(Session* session) : PhySanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // The first N-port of the node's "setPorts" (in set order) whose
    // connection handle can be had, with that handle: 0; -11 for an empty or
    // absent set or a member that names no object; the last handle failure
    // when every N-port failed.
    int GetNodeCnxHdl(sdd* node, sdd** nport, void** handle);

protected:
    // The inquiry read of this level and the valid length it gives.
    virtual int readInquiry(void* handle, uint32_t portId, unsigned char** reply);
    virtual uint32_t inquiryLength() const { return 36; }
};

class Device_2_0 : public Device_2_3 {
public:
    explicit Device_2_0(Session* session) : Device_2_3(session) {}

protected:
    int readInquiry(void* handle, uint32_t portId, unsigned char** reply) override;
    uint32_t inquiryLength() const override { return 255; }
};

#endif
