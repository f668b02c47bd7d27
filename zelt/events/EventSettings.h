// Settings of event management (set by programs and tests; defaults are the
// values the switches and clients expect).
#ifndef ZELT_EVENTS_EVENTSETTINGS_H
#define ZELT_EVENTS_EVENTSETTINGS_H

#include "foundation/AtomicSetting.h"

struct EventSettings {
    // Requests for the event receiver's address before starting eventing for
    // a fabric gives up (-44), one wait apart.
    static AtomicSetting<int> addressRequests;      // 22
    static AtomicSetting<int> addressWaitMillis;    // 1000
    // Length of one heartbeat-monitoring period in milliseconds; 0: the
    // heartbeat interval registered with the switch (10 s).
    static AtomicSetting<int> heartbeatPeriodMillis;  // 0
    // Bound of each wait for a socket client (connect, send), in seconds.
    static AtomicSetting<int> socketClientTimeout;  // 300
    // Events that may wait for one consumer: each socket client, the client
    // callbacks, the raw listeners. Beyond it the oldest waiting event is
    // dropped (counted and traced).
    static AtomicSetting<int> pendingEventLimit;  // 10000
};

#endif
