// The event receiver: the host's one TCP event server, to which every switch
// that the library registered it with (createEventServer) connects and sends
// one text line per event: decimal numbers separated by ":", ended by "\n".
// The server reads the lines of up to 1024 switch connections at once,
// decodes each into a raw event record and hands it to the callback it was
// started with, on the thread that runs it.
//
// Soundness rules of this receiver:
//   - only the addresses of switches the library holds RPC connections to may
//     send; a connection from any other address is closed unread and logged
//     (category Vstl_Eventing);
//   - with all 1024 places taken a newcomer is closed and logged, the others
//     stay served;
//   - one switch address holds at most EventReceiverSettings::
//     connectionsPerSwitch places: a newcomer beyond it takes the place of
//     that switch's connection that has been silent longest (a switch that
//     reconnects replaces its half-open connections), so no switch can take
//     the places of the others;
//   - a connection silent for EventReceiverSettings::idleCloseMillis (three
//     heartbeat periods: a registered switch sends a heartbeat every 10 s)
//     is closed, so half-open connections free their places;
//   - connections are read without blocking, so a switch that stalls in the
//     middle of a line never delays the others;
//   - a stop request takes effect at once, whatever the traffic;
//   - of a line longer than 2047 bytes the first 2047 are decoded and the
//     rest is skipped up to its end.
#ifndef SWITCHCALLS_EVENTRECEIVER_H
#define SWITCHCALLS_EVENTRECEIVER_H

#include <cstdint>

#include "foundation/AtomicSetting.h"
#include "rpc/RPCConnectionSettings.h"  // API_socketAddrType
#include "switchcalls/RawEventInfo.h"     // API_eventInfoType, the decoded record

extern "C" {

// Event types (the first field of a line, API_eventTypeEnum): 0-31 threshold, 32-63 state
// change, 64-95 RSCN, 96-127 extended RSCN, 128-159 library events, then
// single types.
enum {
    API_EVENT_THRESHOLD_FIRST = 0,
    API_EVENT_STATE_CHANGE_FIRST = 32,
    API_EVENT_RSCN_FIRST = 64,
    API_EVENT_EXT_RSCN_FIRST = 96,
    API_EVENT_LIBRARY_FIRST = 128,
    API_EVENT_FABRIC_CHANGE = 161,
    API_EVENT_ZONE = 162,
    API_EVENT_HA = 194,
    API_EVENT_HBA = 195,
    API_EVENT_FICON_REGISTRATION = 196,
    API_EVENT_FICON_RLIR = 197,
    API_EVENT_DIAGNOSTICS = 199,
};

typedef void (*API_eventCallback)(API_eventInfoType*);

// Runs the server on the calling thread until it is stopped: 0 after a
// requested stop; -60502 socket, -60503 bind, -60504 reading the bound
// address, -60505 listen; -60507 when a server already runs in the process.
// While it listens the RPC connections find its address through
// RPCHostServices. The record handed to the callback and its line are reused
// for the next line: the callback copies what it keeps.
int waitForEvents(API_eventCallback callback);
// The same, and 'arriving' (when not null) is called on the server's thread
// in each round in which a switch has connected or has sent something,
// before it is read and decoded, and 'arrived' (when not null) at the end of
// that round, once its lines have been handed to the callback: the event
// manager wakes its delivery thread at the start, so that the thread's
// wake-up overlaps the reading, and hands it the round's later lines
// together at the end.
int waitForEventsNotifying(API_eventCallback callback, void (*arriving)(void), void (*arrived)(void));
// Asks the running server to stop (it ends at once); no effect on a later start.
void terminateEventServer(void);
// Address and port while the server listens: 0; -60501 otherwise.
int getEventServerAddr(API_socketAddrType* out);
// The same after waiting up to millis for the server to listen: it answers as
// soon as the server is ready, or when the time is up (-60501 then).
int waitEventServerAddr(API_socketAddrType* out, int millis);
// The address part published for registration (the host's address as a
// number, first dotted number in the top byte).
void setEventServerAddr(unsigned int address);
// Decodes one line: 0, or -60510 for a line that cannot be decoded (and
// while a stop is requested). A failed decode leaves nothing allocated.
int decodeEventData(char const* line, API_eventInfoType* record);

}  // extern "C"

// Settings of the receiver (set by programs and tests).
struct EventReceiverSettings {
    // A switch connection that sends nothing for this long is closed (30000).
    static AtomicSetting<int> idleCloseMillis;
    // Places one switch address may hold at once (16; 0: no bound but the
    // receiver's 1024).
    static AtomicSetting<int> connectionsPerSwitch;
};

// What the running (or last) server did, for diagnosis and tests.
struct EventReceiverCounts {
    uint64_t accepted;       // connections served
    uint64_t strangers;      // connections from addresses that are no known switch, closed unread
    uint64_t full;           // connections closed because all places were taken
    uint64_t delivered;      // lines handed to the callback
    uint64_t undecodable;    // lines dropped
    uint64_t cut;            // over-long lines whose rest was skipped
    uint64_t idle;           // connections closed after sending nothing for the idle time
    uint64_t replaced;       // connections closed for a newcomer of the same switch beyond its places
};
EventReceiverCounts eventReceiverCounts();

// The same decoding without the stop check (fuzzing and table tests).
int decodeEventLine(char const* line, API_eventInfoType* record);

const int EVENT_SERVER_NOT_READY = -60501;
const int EVENT_LINE_UNDECODABLE = -60510;
const int EVENT_SERVER_SLOTS = 1024;
const int EVENT_LINE_MAX = 2047;

#endif
