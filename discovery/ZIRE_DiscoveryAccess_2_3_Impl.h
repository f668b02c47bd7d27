// Discovery reads of one switch in the older message forms of the
// management server; results, blocks and ownership as for
// ZIRE_DiscoveryAccess_2_0_Impl. After a switch or RPC failure
// switchGetInfo, portGetInfo and deviceGet leave null in the place for the
// answer, switchGetEnclosure leaves it as it was.
#ifndef DISCOVERY_ZIRE_DISCOVERYACCESS_2_3_IMPL_H
#define DISCOVERY_ZIRE_DISCOVERYACCESS_2_3_IMPL_H

#include "remapi.h"

class ZIRE_DiscoveryAccess_2_3_Impl {
public:
    // 0x505: the switch information.
    static int switchGetInfo(void* handle, char* wwn, ms_gswitch_msg** out);
    // 0x605: a port's information (the port's WWN).
    static int portGetInfo(void* handle, char* wwn, ms_gport_msg** out);
    // 0x60d: the enclosure with its four counted arrays.
    static int switchGetEnclosure(void* handle, char* wwn, switch_enclosure_resp** out);
    // 0x609: the 36-byte device record of that index at the start of a
    // 256-byte block (the rest zero).
    static int deviceGet(void* handle, unsigned int index, char** out);

    ZIRE_DiscoveryAccess_2_3_Impl() = delete;
};

#endif
