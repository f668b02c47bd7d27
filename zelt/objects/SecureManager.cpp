#include "zelt/objects/SecureManager.h"

#include "connection/InstanceHolder.h"

ORV_INSTANCE_HOLDER(SecureManager)
SecureManager* SecureManager::instance() { return holderSecureManager().create(); }
void SecureManager::dispose() { holderSecureManager().destroy(); }
