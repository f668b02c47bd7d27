#include "zelt/objects/DiagEventManager.h"

#include "connection/InstanceHolder.h"

namespace {
InstanceHolder<DiagEventManager>& diagHolder() {
    static InstanceHolder<DiagEventManager> h;
    return h;
}
}  // namespace

DiagEventManager* DiagEventManager::instance() {
    return diagHolder().create([] { return new DiagEventManager(); });
}
void DiagEventManager::dispose() { diagHolder().destroy(); }
bool DiagEventManager::exists() { return diagHolder().get() != nullptr; }
void DiagEventManager::enableService() { enabled_ = true; }
void DiagEventManager::disableService() { enabled_ = false; }
void DiagEventManager::addEventCallBackFunc(API_eventInfoType*) {}
