// Performance-monitor records of the access layer: one per monitor a switch
// keeps (static end-to-end by port identifiers, dynamic end-to-end by port
// WWNs, port filter). A request writes its per-monitor outcome into status:
// 0 success, 2 a record of an unknown kind, 6 the switch request failed,
// any other value the switch's own code for that monitor.
#ifndef FDMI_ZIRE_KVROBJECT_H
#define FDMI_ZIRE_KVROBJECT_H

#include <cstdint>
#include <string>

#include "remapi.h"

class ZIRE_KVRObject {
public:
    static const uint16_t KIND_STATIC_EE = 1;
    static const uint16_t KIND_DYNAMIC_EE = 2;
    static const uint16_t KIND_PORT_FILTER = 3;

    virtual ~ZIRE_KVRObject() = 0;

    unsigned char handle[64] = {};
    int32_t createOption = 2;
    int32_t status = 0;
    uint16_t kind = 0;

protected:
    explicit ZIRE_KVRObject(uint16_t k) : kind(k) {}
    void assignHandle(char const (&h)[64]);
};

class ZIRE_KVRStaticEEMonitor : public ZIRE_KVRObject {
public:
    ZIRE_KVRStaticEEMonitor() : ZIRE_KVRObject(KIND_STATIC_EE) {}
    // Port identifiers the caller set stay; the presets take the switch's.
    ZIRE_KVRStaticEEMonitor& operator=(kvr_eemon_static_t const& m);

    uint32_t sourcePortId = 0xFFFFFFFFu;
    uint32_t destPortId = 0xFFFFFFFFu;
    uint8_t state = 0;
    uint64_t counters[5] = {};
};

class ZIRE_KVRDynamicEEMonitor : public ZIRE_KVRObject {
public:
    ZIRE_KVRDynamicEEMonitor() : ZIRE_KVRObject(KIND_DYNAMIC_EE) {}
    // WWNs the caller set stay; all-zero ones take the switch's.
    ZIRE_KVRDynamicEEMonitor& operator=(kvr_eemon_dynamic_t const& m);

    unsigned char initiatorWWN[8] = {};
    unsigned char targetWWN[8] = {};
    uint8_t state = 0;
    uint64_t counters[5] = {};
};

class ZIRE_KVRPortFFMonitor : public ZIRE_KVRObject {
public:
    ZIRE_KVRPortFFMonitor() : ZIRE_KVRObject(KIND_PORT_FILTER) {}
    ZIRE_KVRPortFFMonitor& operator=(kvr_fltmon_t const& m);

    unsigned char portWWN[8] = {};
    int32_t filterWord = 0;
    uint32_t filterPort = 0;
    uint8_t state = 0;
    int32_t filterType = 0;
    std::string filterText;
    uint64_t counters[2] = {};
};

#endif
