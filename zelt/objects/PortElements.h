// Level classes of port modules, ports and the per-port statistics and
// error objects. A switch's hierarchy operations create them (Switch.h);
// until their records are built they answer -36 (not supported) from
// BuildObject, which each level class overrides as its record comes.
#ifndef ZELT_OBJECTS_PORTELEMENTS_H
#define ZELT_OBJECTS_PORTELEMENTS_H

#include "zelt/objects/PhySanElement.h"

class Port : public PhySanElement {
public:
    explicit Port(Session* session) : PhySanElement(session) {}
    ~Port() override = 0;
    // The port's index on its switch (its position in the switch's port
    // list, or the port number of the discovery message); -1 when not set.
    int GetPortIndex() const { return portIndex_; }
    void SetPortIndex(int index) { portIndex_ = index; }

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

class PortModule : public PhySanElement {
public:
    explicit PortModule(Session* session) : PhySanElement(session) {}
    ~PortModule() override = 0;
};
inline PortModule::~PortModule() = default;

class PortModule_2_2 : public PortModule {
public:
    explicit PortModule_2_2(Session* session) : PortModule(session) {}
};
class PortModule_2_3 : public PortModule_2_2 {
public:
    explicit PortModule_2_3(Session* session) : PortModule_2_2(session) {}
};
class PortModule_2_0 : public PortModule_2_3 {
public:
    explicit PortModule_2_0(Session* session) : PortModule_2_3(session) {}
};
class PortModule_3_0 : public PortModule_2_0 {
public:
    explicit PortModule_3_0(Session* session) : PortModule_2_0(session) {}
};

class PortStats_2_3 : public PhySanElement {
public:
    explicit PortStats_2_3(Session* session) : PhySanElement(session) {}
};
class PortErrors_2_3 : public PhySanElement {
public:
    explicit PortErrors_2_3(Session* session) : PhySanElement(session) {}
};

#endif
