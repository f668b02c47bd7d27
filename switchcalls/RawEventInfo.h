// The raw switch event as the host's event receiver decodes it
// (API_eventInfoType, a record of the public header, since callers may hand
// one to the library through debugTriggerEvent), and the registration point through which the fabric-service caches ask the event
// layer for the raw events of a type. The event manager lives above them; it
// installs its registration calls at start-up, and until it has, a request
// to register is not kept.
#ifndef SWITCHCALLS_RAWEVENTINFO_H
#define SWITCHCALLS_RAWEVENTINFO_H

#include <cstdint>

#include <orvane/orvapi.h>

typedef int API_eventTypeEnum;

typedef void (*RawEventCallback)(API_eventInfoType*);

class RawEventRegistry {
public:
    typedef void (*Registrar)(API_eventTypeEnum type, RawEventCallback callback);
    // The event layer's registration and removal calls (null: none).
    static void install(Registrar add, Registrar remove);
    // Passes the request on; false when no event layer is installed.
    static bool add(API_eventTypeEnum type, RawEventCallback callback);
    static bool remove(API_eventTypeEnum type, RawEventCallback callback);
};

#endif
