/*
 * Connects lower-level code to the session layer: requests about a session go to the Session
 * passed in, and raw event registrations go to the event manager. plugFabricServices hands over
 * one shared, stateless object and two functions, and later requests arrive through those.
 */
#include "zelt/session/FabricServicePlug.h"

#include "foundation/ObjID.h"
#include "foundation/SessionServices.h"
#include "switchcalls/RawEventInfo.h"
#include "zelt/events/EventManager.h"
#include "zelt/session/Session.h"

namespace {

class SessionLayerServices : public SessionServices {
public:
    // A null session gets a neutral answer in each override: empty text, 0 or a null pointer.
    std::string fabricOID(Session* s) override { return s == nullptr ? std::string() : s->GetFabricOIDText(); }
    uint32_t sessionId(Session* s) override { return s == nullptr ? 0 : static_cast<uint32_t>(s->GetSessionID()); }
    _CONX_DESCRIPTOR* conxHandle(Session* s) override { return s == nullptr ? nullptr : s->GetConxHandle(); }
    sdd* findObject(Session* s, std::string const& oid) override {
        if (s == nullptr) return nullptr;
        // FindObject works on a local copy, so the caller's const text cannot change.
        std::string key = oid;
        return s->FindObject(key);
    }
    sdd* createObject(Session* s, std::string const& oid) override {
        if (s == nullptr) return nullptr;
        return s->CreateObject(ObjID(static_cast<uint32_t>(s->GetSessionID()), oid));
    }
};

SessionLayerServices g_services;

// The event manager is made by the library's start-up; a cache made before
// it (or after its end) registers nothing.
void addRaw(API_eventTypeEnum type, RawEventCallback callback) {
    if (EventManager::exists()) EventManager::instance()->registerRawEventCallback(type, callback);
}

void removeRaw(API_eventTypeEnum type, RawEventCallback callback) {
    if (EventManager::exists()) EventManager::instance()->unregisterRawEventCallback(type, callback);
}

}  // namespace

void plugFabricServices() {
    // The same static addresses are passed each time, which is why a repeat is harmless.
    SessionServices::install(&g_services);
    RawEventRegistry::install(&addRaw, &removeRaw);
}
