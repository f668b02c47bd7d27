#include "ficon/FICONManager.h"

#include <cstring>

#include <orvane/orvapi.h>

#include "connection/InstanceHolder.h"

ORV_INSTANCE_HOLDER(FICONManager)
FICONManager* FICONManager::instance() { return holderFICONManager().create(); }
void FICONManager::dispose() { holderFICONManager().destroy(); }
void FICONManager::connectionLost(OID_t const&) {}
bool FICONManager::exists() { return holderFICONManager().get() != nullptr; }

void FICONManager::fabricChanged(OID_t const& fabric) {
    std::lock_guard<std::mutex> hold(mutex_);
    ++changed_;
    lastChanged_.assign(fabric.oid, strnlen(fabric.oid, sizeof fabric.oid));
}

int FICONManager::changedFabrics() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return changed_;
}

std::string FICONManager::lastChangedFabric() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return lastChanged_;
}
