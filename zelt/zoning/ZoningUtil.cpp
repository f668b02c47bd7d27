/*
 * Drops a session's zoning transaction lock and dirty mark on an abort, and registers a zone event
 * callback that ignores its events; object lookups find nothing.
 */
#include "zelt/zoning/ZoningUtil.h"

#include "zelt/session/Session.h"

namespace {
void zoneEventCallBack(API_eventInfoType*) {}
}  // namespace

void ZoningUtil::ZoneDBCleanupOnEventTransactionAbort(char const*) {
    if (session_ == nullptr) return;
    session_->ClearTransactionLock(Session::TRANSACTION_ZONING);
    session_->ClearTransactionDirty(Session::TRANSACTION_ZONING);
}

void ZoningUtil::registerZoneEventCallback(API_eventTypeEnum type) {
    EventManager* events = EventManager::instance();
    // Without an event manager nothing is registered, and the caller is not told.
    if (events != nullptr) events->registerRawEventCallback(type, zoneEventCallBack);
}

int ZoningUtil::getZoningObjectsByType(unsigned short, std::vector<ObjTypeGeneric*>&) { return 0; }

// The zoning engine's reference records are not built yet: no such object is found.
int ZoningUtil::BuildSuperficialObject(OID_t, ObjTypeGeneric** out) {
    // Nulled so that a caller ignoring the code holds no stale pointer.
    if (out != nullptr) *out = nullptr;
    return -21;
}
