// Plugs the session layer and the event manager into the registration
// points the fabric services declare below them (SessionServices, the raw
// event registry). Done by every new session; doing it again changes nothing.
#ifndef ZELT_SESSION_FABRICSERVICEPLUG_H
#define ZELT_SESSION_FABRICSERVICEPLUG_H

void plugFabricServices();

#endif
