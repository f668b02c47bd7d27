// Level classes of port modules (type 23): the port groups of a switch. At
// levels 12200 and 12300 one module ("0017" + switch WWN) holds every port
// of its switch; at 22600 and 33000 each module ("0017" + switch WWN +
// "%08x" slot number) is one slot of its switch. Building a module's record
// re-reads its ports from the switch, links them to the module and gives
// them the port level object of the module's level.
#ifndef ZELT_OBJECTS_PORTMODULEELEMENTS_H
#define ZELT_OBJECTS_PORTMODULEELEMENTS_H

#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/WWNBytes.h"
#include "remapi.h"
#include "zelt/objects/PhySanElement.h"

class sdd;

class PortModule : public PhySanElement {
public:
    explicit PortModule(Session* session) : PhySanElement(session) {}
    ~PortModule() override = 0;
};
inline PortModule::~PortModule() = default;

class PortModule_2_2 : public PortModule {
public:
    explicit PortModule_2_2(Session* session) : PortModule(session) {}
    // The record, then every port of the module without a level object gets
    // a Port_2_2 (level 12200). 0, -3, -22 (unknown module, or gone after
    // the build), -2, the handle lookup's code or the switch's translated.
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // The record of levels 12200 and 12300 without touching the ports'
    // level objects; results as BuildObject.
    int _BuildObject(OID_t oid, ObjTypeGeneric** out);
    // Reads the switch's port list: each port with a WWN that is not all
    // zero is linked to the module and given its "PortType"; *count gets
    // their number. The switch's status translated.
    int do_GPL(void* handle, sdd* module, __wwn* wwn, int* count);

protected:
    // BuildObject of a level: the record, then a level object P (with that
    // level and the port's position in the switch's list) for every port
    // without one.
    template <class P>
    int buildAndBindPorts(OID_t const& oid, ObjTypeGeneric** out, int level);

private:
    // A port the switch's list names: its identifier and its first position.
    typedef std::vector<std::pair<std::string, int>> Listed;
    // The port list read of do_GPL; 'current' (when given) receives the
    // ports listed.
    int readPortList(void* handle, sdd* module, __wwn* wwn, int* count, Listed* current);
    // _BuildObject, handing out the ports listed when asked.
    int buildListRecord(OID_t const& oid, ObjTypeGeneric** out, Listed* current);
};

class PortModule_2_3 : public PortModule_2_2 {
public:
    explicit PortModule_2_3(Session* session) : PortModule_2_2(session) {}
    // As PortModule_2_2, the ports getting Port_2_3 (level 12300).
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

class PortModule_2_0 : public PortModule_2_3 {
public:
    explicit PortModule_2_0(Session* session) : PortModule_2_3(session) {}
    // The slot's record: its ports re-linked from the switch's port list
    // (each with a new Port_2_0 carrying its index), its texts, readings and
    // beacon. 0, -3, -22 (unknown module), -21 (no slot list, or no slot of
    // the module's number), -2, the handle lookup's code or the switch's
    // translated.
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // The slot number ("%08x" after type and WWN) of a module identifier; 0
    // when the identifier carries none.
    static int GetPortModuleNumber(OID_t* oid);
    // Links ports first to last (both included, within the switch's port
    // list) to the module, each with the module level's port class carrying
    // its index (bindPort): the port-list call's status, untranslated.
    // Nothing is linked when last is 0.
    int GetPortsByPortModule(void* handle, sdd* module, __wwn* wwn, int first, int last);
    // Frees a slot reply with its slot and reading arrays; null is ignored.
    void free_ms_slot_resp(ms_slot_resp* reply);

protected:
    // Gives the port this module level's port class (here Port_2_0, level
    // 22600) with the index (-1: the one it had). A port that has a level
    // object of that class and level keeps it, only its index set: another
    // thread's port build may be running in it, and a rebuild of the module
    // costs no new object for each port.
    virtual void bindPort(sdd* port, int index);
};

class PortModule_3_0 : public PortModule_2_0 {
public:
    explicit PortModule_3_0(Session* session) : PortModule_2_0(session) {}
    // As PortModule_2_0; then every port of the module has a Port_3_0
    // keeping its index, with this module's sub-level. -13 when the module
    // is gone after the build.
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;

protected:
    // Port_3_0, level 33000, this module's sub-level.
    void bindPort(sdd* port, int index) override;
};

#endif
