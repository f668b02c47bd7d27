// The event manager's listener of the reconnection manager: told when a
// session's connection is lost or comes back. Eventing follows connections
// through the RPC connection listener, so it only traces what it hears.
#ifndef ZELT_EVENTS_RECONNECTIONLISTENERIMPL_H
#define ZELT_EVENTS_RECONNECTIONLISTENERIMPL_H

#include "connection/Reconnection_Mgr.h"

class ReconnectionListenerImpl : public ReconnectionListener {
public:
    void onEvent(Session* session, bool reconnected) override;
};

#endif
