#include "zelt/admin/KtManager.h"

#include "connection/InstanceHolder.h"

ORV_INSTANCE_HOLDER(KtManager)
void KtManager::initKtMgr() { holderKtManager().create(); }
void KtManager::dispose() { holderKtManager().destroy(); }
KtManager* KtManager::instance() { return holderKtManager().get(); }
