#include "zelt/objects/ISL_NG_1.h"

#include "foundation/sdd.h"
#include "zelt/session/Session.h"

int ISL_NG_1::buildTopology(Session* session) {
    if (session == nullptr) return -3;
    sdd* fabric = session->FindFabricObject();
    if (fabric == nullptr) return -3;
    return fabric->setSize("setSwitch") < 2 ? 0 : -36;
}
