// The zoning engine's part in zone events: the raw-event callback and the
// clean-up of a session's zoning state after another party ended its
// transaction.
#include "zelt/session/Session.h"
#include "zelt/zoning/ZoningUtil.h"

void ZoningUtil::registerZoneEventCallback(API_eventTypeEnum type) {
    EventManager* events = EventManager::instance();
    if (events != nullptr) events->registerRawEventCallback(type, &ZoningUtil::zoneEventCallBack);
}

void ZoningUtil::zoneEventCallBack(API_eventInfoType*) {}

int ZoningUtil::ZoneDBCleanupOnEventTransactionAbort(OID_t* fabric) {
    if (fabric == nullptr) return -3;
    if (session_ == nullptr) return -21;
    session_->ClearTransactionLock(Session::TRANSACTION_ZONING);
    session_->ClearTransactionDirty(Session::TRANSACTION_ZONING);
    return 0;
}
