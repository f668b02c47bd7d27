// Level classes of ports (port modules and a port's reading children have
// their own headers, included here). A switch's hierarchy operations create them (Switch.h);
// until their records are built they answer -36 (not supported) from
// BuildObject, which each level class overrides as its record comes.
#ifndef ZELT_OBJECTS_PORTELEMENTS_H
#define ZELT_OBJECTS_PORTELEMENTS_H

#include <list>

#include <orvane/orvapi.h>

#include "zelt/objects/PhySanElement.h"
#include "zelt/objects/PortModuleElements.h"
#include "zelt/objects/PortStatsElements.h"

class Port : public PhySanElement {
public:
    explicit Port(Session* session) : PhySanElement(session) {}
    ~Port() override = 0;
    // The port's index on its switch (its position in the switch's port
    // list, or the port number of the discovery message); -1 when not set.
    int GetPortIndex() const { return portIndex_; }
    void SetPortIndex(int index) { portIndex_ = index; }

    // Appends a new identifier (the caller's; OIDListCleanUp frees them) for
    // each port of the switch 'oid' names, in module and port order: every
    // port when index is -1, else those whose level object has that index.
    // The entries carry oid's session id. 0 when one was added; -3 when out
    // is not empty on entry; -21 when the switch is unknown, has no level
    // object or no port matched.
    static int find(OID_t& oid, int index, std::list<OID_t*>& out);

private:
    int32_t portIndex_ = -1;
};
inline Port::~Port() = default;

class Port_2_2 : public Port {
public:
    explicit Port_2_2(Session* session) : Port(session) {}
};
class Port_2_3 : public Port_2_2 {
public:
    explicit Port_2_3(Session* session) : Port_2_2(session) {}
};
class Port_2_0 : public Port_2_3 {
public:
    explicit Port_2_0(Session* session) : Port_2_3(session) {}
};
class Port_3_0 : public Port_2_0 {
public:
    explicit Port_3_0(Session* session) : Port_2_0(session) {}
};

#endif
