#include "ficon/FICONManager.h"

#include "connection/InstanceHolder.h"

ORV_INSTANCE_HOLDER(FICONManager)
FICONManager* FICONManager::instance() { return holderFICONManager().create(); }
void FICONManager::dispose() { holderFICONManager().destroy(); }
void FICONManager::connectionLost(OID_t const&) {}
bool FICONManager::exists() { return holderFICONManager().get() != nullptr; }
