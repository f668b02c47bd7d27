// The event manager's listener of the reconnection manager, registered from
// the first start of eventing until the manager goes. Nothing in the library
// announces to reconnection listeners: eventing follows lost and restored
// connections through the RPC connection listener (counts per fabric, the
// probe of a reconnected connection, the aborted transactions). Should a
// caller of the registry announce one, it is traced and nothing else.
#ifndef ZELT_EVENTS_RECONNECTIONLISTENERIMPL_H
#define ZELT_EVENTS_RECONNECTIONLISTENERIMPL_H

#include "connection/Reconnection_Mgr.h"

class ReconnectionListenerImpl : public ReconnectionListener {
public:
    void onEvent(Session* session, bool reconnected) override;
};

#endif
