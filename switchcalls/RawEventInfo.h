// The raw switch event as the host's event receiver decodes it, and the
// registration point through which the fabric-service caches ask the event
// layer for the raw events of a type. The event manager lives above them; it
// installs its registration calls at start-up, and until it has, a request
// to register is not kept.
#ifndef SWITCHCALLS_RAWEVENTINFO_H
#define SWITCHCALLS_RAWEVENTINFO_H

#include <cstdint>

typedef int API_eventTypeEnum;

// One decoded event: the common head, then one area per family of event
// types; a line fills the head and its own family's area.
struct API_eventInfoType {
    int32_t eventType;
    uint32_t eventTime;
    unsigned char reporterWwn[8];
    // threshold monitoring (0 to 31)
    uint32_t ktClass;
    uint32_t ktArea;
    uint32_t ktIndex;
    uint32_t ktWord4;
    uint32_t ktWord5;
    unsigned char ktSwitchWwn[8];
    uint32_t ktState;
    int32_t ktValue;
    int32_t ktValue2;
    int32_t ktValue3;
    // RSCN (64 to 95)
    unsigned char rscnSwitchWwn[8];
    uint32_t rscnPort;
    uint32_t rscnWord2;
    // extended RSCN (96 to 127): a list the receiver of the record frees
    uint32_t wwnCount;
    unsigned char (*wwnList)[8];
    // library events (128 to 159)
    unsigned char apiSwitchWwn[8];
    int32_t apiStatus;
    // state change (32 to 63)
    unsigned char scSwitchWwn[8];
    char scText[1024];
    // HA (194)
    int32_t haKind;
    unsigned char haSwitchWwn[8];
    uint32_t haZero;
    int32_t haCpId;
    // zone (162)
    int32_t zoneKind;
    unsigned char zoneSwitchWwn[8];
    int32_t zoneSubkind;
    unsigned char reserved[256];
    // HBA (195)
    uint32_t fdmiKind;
    unsigned char fdmiSwitchWwn[8];
    unsigned char fdmiHbaWwn[8];
    unsigned char fdmiPortWwn[8];
    unsigned char fdmiReserved[8];
    // FICON registration (196)
    uint32_t elsKind;
    unsigned char elsSwitchWwn[8];
    unsigned char elsPortWwn[8];
    unsigned char elsNportWwn[8];
    unsigned char elsReserved[4];
    // FICON RLIR (197)
    uint32_t rlirKind;
    unsigned char rlirSwitchWwn[8];
    unsigned char rlirPortWwn[8];
    unsigned char rlirNportWwn[8];
    unsigned char rlirAttachedPortWwn[8];
    unsigned char rlirReserved[4];
    // diagnostics (199)
    char diagPayload[1024];
};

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
