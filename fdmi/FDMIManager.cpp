#include "fdmi/FDMIManager.h"

#include <cstring>

#include <orvane/orvapi.h>

#include "connection/InstanceHolder.h"

ORV_INSTANCE_HOLDER(FDMIManager)
FDMIManager* FDMIManager::instance() { return holderFDMIManager().create(); }
void FDMIManager::dispose() { holderFDMIManager().destroy(); }
void FDMIManager::connectionLost(OID_t const&) {}
bool FDMIManager::exists() { return holderFDMIManager().get() != nullptr; }

void FDMIManager::fabricChanged(OID_t const& fabric) {
    std::lock_guard<std::mutex> hold(mutex_);
    ++changed_;
    lastChanged_.assign(fabric.oid, strnlen(fabric.oid, sizeof fabric.oid));
}

int FDMIManager::changedFabrics() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return changed_;
}

std::string FDMIManager::lastChangedFabric() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return lastChanged_;
}
