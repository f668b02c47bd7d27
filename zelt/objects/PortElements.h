// Level classes of switch ports (object type 1): Port_2_2 (level 12200),
// Port_2_3 (12300), Port_2_0 (22600) and Port_3_0 (33000), each deriving from
// the one before. A switch's hierarchy operations create them (Switch.h), as
// do port records for the ports attached to a port. BuildObject asks the
// switch afresh and hands out an ObjTypePort, rebuilding the port's set of
// attached objects and, from level 12300, creating its statistics and error
// children (at 33000 also its diagnostics profile, log and availability).
// Port modules and a port's reading children have their own headers,
// included here.
#ifndef ZELT_OBJECTS_PORTELEMENTS_H
#define ZELT_OBJECTS_PORTELEMENTS_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <new>
#include <string>
#include <type_traits>

#include <orvane/orvapi.h>

#include "remapi.h"
#include "zelt/objects/PhySanElement.h"
#include "zelt/objects/PortModuleElements.h"
#include "zelt/objects/PortStatsElements.h"

class sdd;

class Port : public PhySanElement {
public:
    explicit Port(Session* session) : PhySanElement(session) {}
    ~Port() override = 0;
    // The port's index on its switch (its position in the switch's port
    // list, or the port number of the discovery message); -1 when not set.
    int GetPortIndex() const { return portIndex_; }
    void SetPortIndex(int index) { portIndex_ = index; }

    // Appends a new OID_t (session id of oid) for each port of the switch
    // named by oid: all of them for index -1, else those whose level object
    // has that index. The ports are found through the switch's port modules
    // ("setPortModule" of a level-33000 switch record, "setPortModules" of
    // the switch hierarchy), each port once. The caller deletes the entries
    // (OIDListCleanUp). 0 when an entry was added; -3 when out is not empty
    // on entry (left as it was); -21 for an unknown switch, one without a
    // level object, or no port matching.
    static int find(OID_t& oid, int index, std::list<OID_t*>& out);

    // Every port level object has a word before it that names the block it
    // lives in: none for one made alone, or the block of a PortLevelBlock
    // that made it with others. Deleting the last object of a block frees
    // the block.
    static void* operator new(std::size_t size);
    static void operator delete(void* object) noexcept;

private:
    int32_t portIndex_ = -1;
    int32_t spare_ = -1;  // kept for the layout; nothing reads it
};
inline Port::~Port() = default;

// Makes the level objects of a run of ports (a module's) in one heap block:
// a fabric's model holds one per port, and taking each from the heap alone
// costs a search of the allocator's free lists, scattered over the heap, per
// port. Each object is deleted as any other (the block goes with its last
// one); a block that is full, or could not be had, makes them one by one.
class PortLevelBlock {
public:
    // Room for count objects of up to size bytes; the block is taken from
    // the heap with the first object made.
    PortLevelBlock(std::size_t count, std::size_t size);
    ~PortLevelBlock();  // the block goes now if it made none (or with its last object)
    PortLevelBlock(PortLevelBlock const&) = delete;
    PortLevelBlock& operator=(PortLevelBlock const&) = delete;

    struct Block;  // (Port.cpp)

    template <class P>
    P* make(Session* session) {
        static_assert(std::is_base_of<Port, P>::value, "a port level object");
        void* slot = sizeof(P) <= size_ ? take() : nullptr;
        if (slot == nullptr) return new P(session);
        P* made = ::new (slot) P(session);
        taken();
        return made;
    }

private:
    void* take();   // the next free slot, or null
    void taken();   // the slot take() gave holds an object now

    Block* block_ = nullptr;
    std::size_t size_ = 0;
    std::size_t room_ = 0;
    std::size_t next_ = 0;
};

class Port_2_2 : public Port {
public:
    explicit Port_2_2(Session* session) : Port(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // Rebuilds the port's "setAttchPort" from the switch's attached-port
    // list, classifying and creating each neighbour (port or N-port), and
    // stores the number of entries the switch sent in *count (only on
    // success). An E_Port neighbour that cannot be asked for its type marks
    // the port "Segmented" 1. The switch's status, translated.
    int do_GAPNL(void* handle, sdd* port, __wwn* wwn, int* count);
    // Reads the port's state into its "PortState" (1 to 5). The switch's
    // status, translated.
    int do_GPS(void* handle, sdd* port, __wwn* wwn);
};

class Port_2_3 : public Port_2_2 {
public:
    explicit Port_2_3(Session* session) : Port_2_2(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // Fills the record's switch fields from a first-form port reply (the
    // record's GBIC text pointers set where the block has room for them) and
    // makes the statistics and error children: 0.
    int CopyPortAttr(sdd* port, ObjTypePort* record, ms_gport_msg* reply);
};

class Port_2_0 : public Port_2_3 {
public:
    explicit Port_2_0(Session* session) : Port_2_3(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // The same from a second-form reply, with the trunk fields: 0.
    int CopyPortAttr2(sdd* port, ObjTypePort* record, ms_gport2_msg* reply);
};

class Port_3_0 : public Port_2_0 {
public:
    explicit Port_3_0(Session* session) : Port_2_0(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // The same from a third-form reply, with the configuration flags, name,
    // SFP readings and segmentation text: 0 or CopyPortAttr2's code.
    int CopyPortAttr3(sdd* port, ObjTypePort* record, ms_gport_ng_msg* reply);
};

namespace portcodes {

// API codes of switch-reported codes (the index); a code outside a table
// gives 0.
uint16_t portState(uint32_t code);  // 0 to 5 unchanged
uint16_t portType(uint32_t code);   // 0, 320 to 327, 329
uint16_t gbicType(uint32_t code);   // 0, 304 to 308
// The API port type of an FC-GS port-type code of an attached port, and
// whether the neighbour is an N-port (type 26) rather than a port (type 1).
uint16_t attachedType(uint32_t fcgsCode, bool* nport);
// The segmentation text of the two flag words in the layout the firmware
// number selects (empty for a number that selects none).
std::string segmentationText(int32_t firmware, uint32_t first, uint32_t second);

}  // namespace portcodes

#endif
