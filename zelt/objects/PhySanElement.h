// The branch of the version objects for physical elements (fabric, switch,
// port module, port, node, N-port, device). It adds nothing to SanElement
// but its place in the class tree.
#ifndef ZELT_OBJECTS_PHYSANELEMENT_H
#define ZELT_OBJECTS_PHYSANELEMENT_H

#include "foundation/SanElement.h"

class PhySanElement : public SanElement {
public:
    PhySanElement() = default;
    explicit PhySanElement(Session* session) : SanElement(session) {}
};

#endif
