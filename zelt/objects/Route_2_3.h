// The version class of a route object (type 17): its record lists the
// switch ports along the path the fabric takes between two N-ports.
#ifndef ZELT_OBJECTS_ROUTE_2_3_H
#define ZELT_OBJECTS_ROUTE_2_3_H

#include "zelt/objects/LogSanElement.h"

class Route_2_3 : public LogSanElement {
public:
    explicit Route_2_3(Session* session) : LogSanElement(session) {}
    // 0 and the record (released with orvFreeObject); -18 for a missing
    // route object, end WWN, N-port or attached port; -12 without the
    // connection handle; -3 when a port object cannot be made; the switch's
    // refusals translated.
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

#endif
