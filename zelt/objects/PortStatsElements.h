// Classes of a port's reading children: its statistics, error counters and
// availability.
#ifndef ZELT_OBJECTS_PORTSTATSELEMENTS_H
#define ZELT_OBJECTS_PORTSTATSELEMENTS_H

#include "zelt/objects/LogSanElement.h"
#include "zelt/objects/PhySanElement.h"

class PortStats_2_3 : public PhySanElement {
public:
    explicit PortStats_2_3(Session* session) : PhySanElement(session) {}
};
class PortErrors_2_3 : public PhySanElement {
public:
    explicit PortErrors_2_3(Session* session) : PhySanElement(session) {}
};
class PortAvailability : public LogSanElement {
public:
    explicit PortAvailability(Session* session) : LogSanElement(session) {}
};

#endif
