// The zoning access factory: the access class of a session's zoning level.
#ifndef ZONING_ZIRE_MAIN_H
#define ZONING_ZIRE_MAIN_H

#include "zoning/ZIRE_ZoningAccess_Ifc.h"

class ZIRE_ZoningSessionStart {
public:
    // A new access object over the descriptor's primary RPC connection for
    // the zoning level (level 0: firmware 2.2, 1: 2.3), which the caller
    // deletes; null for a level without a class. A closed session's
    // ConnectionException passes out.
    static ZIRE_ZoningAccess_Ifc* getZoningAccess(EnumProxyVersion level, _CONX_DESCRIPTOR* descriptor);
};

#endif
