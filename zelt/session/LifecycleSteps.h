// The start and stop steps of the library's life cycle, one per manager.
#ifndef ZELT_LIFECYCLESTEPS_H
#define ZELT_LIFECYCLESTEPS_H

struct API_eventInfoType;

namespace lifecycle {

const int START_STEP_COUNT = 13;
const int STOP_STEP_COUNT = 17;

// Start step n (1 to 13): memory manager, discovery manager, RPC library,
// connection manager, security manager, certificate manager, session
// utilities, event manager, diagnostic events, zoning events, threshold
// manager, configuration manager, asynchronous-response receiver.
void runStartStep(int step);
// Releases what start step n created (used when a later step fails).
void undoStartStep(int step);
// Stop step n (1 to 17), in the shutdown order.
void runStopStep(int step);

}  // namespace lifecycle

// Raw-event callback of the diagnostic step: hands the event to the
// diagnostic event manager.
void addcallback(API_eventInfoType* event);

#endif
