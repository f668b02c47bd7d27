// A scenario of switches whose ports have attached N-ports, nodes and
// devices at several firmware levels, shared by the tests that build or list
// those objects: the fabric 10:00:00:05:1e:30:00:00 of a switch at level 33000
// (.1, with a port module, an adapter and an RNID record) and one at level
// 12300 (.2), and the fabric 10:00:00:05:1e:31:00:00 of one switch at level
// 22600 (.11) with loop ports.
#pragma once

#include <cstdio>
#include <string>

#include "switchcalls/SwitchCallUtil.h"

namespace objtest {

// The 16 bytes of a loop bitmap marking that AL_PA, as hex pairs.
inline std::string loopMap(unsigned alpa) {
    unsigned char map[16] = {};
    int index = fcALPA2Index(alpa);
    map[index / 8] = static_cast<unsigned char>(0x80 >> (index % 8));
    std::string out;
    char pair[3];
    for (unsigned char b : map) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        out += pair;
    }
    return out;
}

inline std::string attachedFabricScenario() {
    std::string marksE8 = loopMap(0xe8);
    return
        // Level 33000: one node with two N-ports (on two switch ports), a
        // second node whose inquiry data names a disk.
        "fabric 10:00:00:05:1e:30:00:00\n"
        "user admin password 4\n"
        "switch .1 10:00:00:05:1e:30:00:01 api-version=0x0300006d\n"
        "firmware v4.1.2\n"
        "port 0 20:00:00:05:1e:30:01:00 type=F type-code=2\n"
        "port 1 20:01:00:05:1e:30:01:00 type=F type-code=2\n"
        "slot 0 first=0 last=1\n"
        "device 0 21:00:00:e0:8b:30:00:01 20:00:00:e0:8b:30:00:01 type=1 fcid=0x010001 sym=portone nsym=hostone"
        " inquiry=08\n"
        "device 1 21:00:00:e0:8b:30:00:02 20:00:00:e0:8b:30:00:01 type=1 fcid=0x010101\n"
        "device 1 21:00:00:e0:8b:30:00:03 20:00:00:e0:8b:30:00:03 type=1 fcid=0x010102 inquiry=00\n"
        // The first node's adapter holds its first N-port, which has one RNID record.
        "hba 10:00:00:00:c9:30:00:01 20:00:00:e0:8b:30:00:01\n"
        "hba-port 10:00:00:00:c9:30:00:01 21:00:00:e0:8b:30:00:01\n"
        "rnid 0 21:00:00:e0:8b:30:00:01 50:00:00:00:00:00:00:01\n"
        // A switch of level 12300 in the same fabric.
        "switch .2 10:00:00:05:1e:30:00:02 api-version=0x00000041\n"
        "firmware v2.3.0\n"
        "domain 2\n"
        "port 0 20:00:00:05:1e:32:01:00 type=F type-code=2\n"
        "device 0 21:00:00:e0:8b:32:00:01 20:00:00:e0:8b:32:00:01 type=1 fcid=0x020001 inquiry=08\n"
        "device 0 21:00:00:e0:8b:32:00:02 20:00:00:e0:8b:32:00:02 type=7 fcid=0x020002 inquiry=03\n"
        "device 0 21:00:00:e0:8b:32:00:03 20:00:00:e0:8b:32:00:03 type=1 fcid=0x020003 inquiry=none\n"
        // Level 22600: an N_Port, an NL_Port its loop marks, one it does not.
        "fabric 10:00:00:05:1e:31:00:00\n"
        "user admin password 4\n"
        "switch .11 10:00:00:05:1e:31:00:01 api-version=0x03000041\n"
        "firmware v2.6.1\n"
        "port 0 20:00:00:05:1e:31:01:00\n"
        "device 0 21:00:00:e0:8b:31:00:01 20:00:00:e0:8b:31:00:01 type=1 fcid=0x010001 inquiry=08\n"
        "device 0 21:00:00:e0:8b:31:00:02 20:00:00:e0:8b:31:00:02 type=2 fcid=0x0100e8 loop-map=" + marksE8 + "\n"
        "device 0 21:00:00:e0:8b:31:00:03 20:00:00:e0:8b:31:00:03 type=2 fcid=0x0100e4 loop-map=" + marksE8 + "\n";
}

}  // namespace objtest
