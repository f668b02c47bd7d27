// Discovery reads of one switch in the newer message forms of the
// management server. Each operation sends one request and hands the answer
// back as raw typed blocks of the switch-call layer (the record, and each of
// its counted arrays in a block of its own; an empty array is a null
// pointer); the caller frees every block, the arrays before the record, with
// freeMemoryObject.
//
// Results: 0; -10021 a null handle, WWN or place for the answer (the place is
// untouched); -10024 no memory, or an answer of another command (the place
// is null); otherwise the code of SwitchCallUtil::invokeMgmtServer (-36,
// -10200 or the switch's status as mapped). After such a failure
// switchGetInfo2, portGetInfo2, flportGetInfo and deviceGet2 leave null in
// the place; cpGetInfo, getPortModuleInfo and switchGetEnclosure2 leave it
// as it was.
#ifndef DISCOVERY_ZIRE_DISCOVERYACCESS_2_0_IMPL_H
#define DISCOVERY_ZIRE_DISCOVERYACCESS_2_0_IMPL_H

#include "remapi.h"

class ZIRE_DiscoveryAccess_2_0_Impl {
public:
    // 0x507: the switch information with its two counted arrays.
    static int switchGetInfo2(void* handle, char* wwn, ms_gswitch_msg2** out);
    // 0x611: a port's information (the port's WWN).
    static int portGetInfo2(void* handle, char* wwn, ms_gport2_msg** out);
    // 0x60e: an FL port's information by port number.
    static int flportGetInfo(void* handle, int port, ms_gflport_msg** out);
    // 0x615: a control processor of the switch.
    static int cpGetInfo(void* handle, char* wwn, int cp, cp_info_resp** out);
    // 0x60f: the port modules, each with its own counted array of ports.
    static int getPortModuleInfo(void* handle, char* wwn, ms_slot_resp** out);
    // 0x617: the enclosure with its six counted arrays.
    static int switchGetEnclosure2(void* handle, char* wwn, switch_enclosure2_resp** out);
    // 0x60a: the device record of that index, 256 bytes.
    static int deviceGet2(void* handle, unsigned int index, char** out);

    ZIRE_DiscoveryAccess_2_0_Impl() = delete;
};

#endif
