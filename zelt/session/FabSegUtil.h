// Reading a fabric's signature from a switch and judging whether a session's
// fabric has split since it was discovered; the code a failed switch call
// reports when it has.
#ifndef ZELT_FABSEGUTIL_H
#define ZELT_FABSEGUTIL_H

#include <set>

#include <orvane/orvapi.h>

#include "foundation/WWNAddress.h"
#include "zelt/session/FabricSignature.h"

struct _CONX_DESCRIPTOR;
class Fabric_Connection_Impl_RPC;

class FabSegUtil {
public:
    static int INT_NO_SEG_ERR() { return 0; }
    static int INT_CHECK_STATUS_ERR() { return 1; }
    static int INT_SWITCH_ERR() { return 2; }
    static int INT_SEG_ERR_RECOVERABLE() { return 3; }
    static int INT_SEG_ERR_NOT_RECOVERABLE() { return 4; }
    static int INT_SEG_ERR_UNSTABLE() { return 5; }

    // The connection's fabric as it is now; throws ConnectionException.
    static FabricSignature getFabricSignature(Fabric_Connection_Impl_RPC const* connection);
    static FabricSignature getFabricSignature(_CONX_DESCRIPTOR* handle);
    // Adds the WWNs of the fabric's switches (interconnect elements of type
    // 1); throws ConnectionException ("Error getting fabric switch list.").
    static void populateFabricSwitchList(Fabric_Connection_Impl_RPC const* connection, std::set<WWNAddress>& out);

    static bool switchSegmented(WWNAddress const& wwn, FabricSignature& signature);
    // An element the session's primary connection recorded is missing.
    static bool switchesSegmented(_CONX_DESCRIPTOR* handle, FabricSignature& signature);
    static bool fabricVersionUnchanged(_CONX_DESCRIPTOR* handle, FabricSignature const& signature);
    static bool canSync(_CONX_DESCRIPTOR* handle, FabricSignature const& signature);

    // The public record for a session (memory manager block; throws
    // std::bad_alloc, nothing stored then).
    static void convertSignature(unsigned long sessionId, FabricSignature& signature, OrvAPI_FabricSignature** out);

    static int getSwitchSegmentationStatus(_CONX_DESCRIPTOR* handle, int code);
    // -94, -95 or -209 by the segmentation status; otherwise the code.
    static int getSegmentedCheckErrorCode(_CONX_DESCRIPTOR* handle, int code);
};

#endif
