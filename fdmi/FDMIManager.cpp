#include "fdmi/FDMIManager.h"

#include "connection/InstanceHolder.h"

ORV_INSTANCE_HOLDER(FDMIManager)
FDMIManager* FDMIManager::instance() { return holderFDMIManager().create(); }
void FDMIManager::dispose() { holderFDMIManager().destroy(); }
void FDMIManager::connectionLost(OID_t const&) {}
bool FDMIManager::exists() { return holderFDMIManager().get() != nullptr; }
