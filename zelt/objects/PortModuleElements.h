// Level classes of port modules: the port groups of a switch (all of its
// ports at the older levels, one slot each at the newer ones).
#ifndef ZELT_OBJECTS_PORTMODULEELEMENTS_H
#define ZELT_OBJECTS_PORTMODULEELEMENTS_H

#include "zelt/objects/PhySanElement.h"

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

#endif
