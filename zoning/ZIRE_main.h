// The zoning access factory: the access class of a session's zoning level.
#ifndef ZONING_ZIRE_MAIN_H
#define ZONING_ZIRE_MAIN_H

#include "zoning/ZIRE_ZoningAccess_Ifc.h"

class ZIRE_ZoningSessionStart {
public:
    // A new access object over the descriptor's primary RPC connection for
    // the zoning level (0: firmware 2.2, 1: 2.3, 2 and 3: 2.6, 4: 4.0, 5: 4.1),
    // which the caller deletes; null for any other level, the descriptor left
    // untouched. A closed session's ConnectionException passes out; a thread
    // that already holds an access object for the descriptor gets code 8
    // (its second would wait for the connection the first holds).
    static ZIRE_ZoningAccess_Ifc* getZoningAccess(EnumProxyVersion level, _CONX_DESCRIPTOR* descriptor);
};

#endif
