// The branch of the version objects for logical elements (inter-switch
// links, platforms, switch pictures, logs, status readings, performance-
// monitor objects ...). It adds nothing to SanElement but its place in the
// class tree.
#ifndef ZELT_OBJECTS_LOGSANELEMENT_H
#define ZELT_OBJECTS_LOGSANELEMENT_H

#include "foundation/SanElement.h"

class LogSanElement : public SanElement {
public:
    LogSanElement() = default;
    explicit LogSanElement(Session* session) : SanElement(session) {}
};

#endif
