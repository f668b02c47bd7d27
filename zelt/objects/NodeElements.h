// Level classes of the name server's objects: nodes, N-ports and devices.
// Fabric discovery binds them (Fabric.h); until their records are built they
// answer -36 (not supported) from BuildObject, which each level class
// overrides as its record comes.
#ifndef ZELT_OBJECTS_NODEELEMENTS_H
#define ZELT_OBJECTS_NODEELEMENTS_H

#include "zelt/objects/PhySanElement.h"

class Node_2_2 : public PhySanElement {
public:
    explicit Node_2_2(Session* session) : PhySanElement(session) {}
};
class Node_2_3 : public Node_2_2 {
public:
    explicit Node_2_3(Session* session) : Node_2_2(session) {}
};
class Node_2_0 : public Node_2_3 {
public:
    explicit Node_2_0(Session* session) : Node_2_3(session) {}
};
class Node_3_0 : public Node_2_0 {
public:
    explicit Node_3_0(Session* session) : Node_2_0(session) {}
};

class NPort_2_2 : public PhySanElement {
public:
    explicit NPort_2_2(Session* session) : PhySanElement(session) {}
};
class NPort_2_3 : public NPort_2_2 {
public:
    explicit NPort_2_3(Session* session) : NPort_2_2(session) {}
};
class NPort_2_0 : public NPort_2_3 {
public:
    explicit NPort_2_0(Session* session) : NPort_2_3(session) {}
};
class NPort_3_0 : public NPort_2_0 {
public:
    explicit NPort_3_0(Session* session) : NPort_2_0(session) {}
};

class Device_2_3 : public PhySanElement {
public:
    explicit Device_2_3(Session* session) : PhySanElement(session) {}
};
class Device_2_0 : public Device_2_3 {
public:
    explicit Device_2_0(Session* session) : Device_2_3(session) {}
};

#endif
