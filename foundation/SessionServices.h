// What the layers below the session layer may ask of a client session. The
// fabric-service caches (host bus adapters, FICON) key their data by the
// session's fabric, reach the switches through its connection handle and
// enter the objects whose records they build into the session. Session is
// the session layer's class; the session layer installs the implementation
// when it makes its first session. Until then every question has the answer
// for "no session" (empty texts, id 0, null).
#ifndef FOUNDATION_SESSIONSERVICES_H
#define FOUNDATION_SESSIONSERVICES_H

#include <cstdint>
#include <string>

class Session;
class sdd;
struct _CONX_DESCRIPTOR;

class SessionServices {
public:
    virtual ~SessionServices();
    // The OID text of the session's fabric object ("0009" and the fabric WWN).
    virtual std::string fabricOID(Session* session) = 0;
    virtual uint32_t sessionId(Session* session) = 0;
    // The session's connection handle; null when it has none.
    virtual _CONX_DESCRIPTOR* conxHandle(Session* session) = 0;
    // The session's object of that OID text, or null.
    virtual sdd* findObject(Session* session, std::string const& oid) = 0;
    // Finds or creates the session's object of that OID text (its "OID" set).
    virtual sdd* createObject(Session* session, std::string const& oid) = 0;

    // The installed services, or a set that answers "no session".
    static SessionServices& get();
    // Installs the services (kept, not owned); null restores the default.
    static void install(SessionServices* services);
};

#endif
