/*
 * Writes one trace line per announcement; the session is printed as a pointer and not
 * dereferenced.
 */
#include "zelt/events/ReconnectionListenerImpl.h"

#include "foundation/LogManager.h"

void ReconnectionListenerImpl::onEvent(Session* session, bool reconnected) {
    LogManager::tracef(Vstl_Eventing, "Session %p %s", static_cast<void*>(session),
                       reconnected ? "reconnected" : "lost its connection");
}
