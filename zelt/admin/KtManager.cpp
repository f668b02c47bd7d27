#include "zelt/admin/KtManager.h"

#include "connection/InstanceHolder.h"

ORV_INSTANCE_HOLDER(KtManager)
void KtManager::initKtMgr() { holderKtManager().create(); }
void KtManager::dispose() { holderKtManager().destroy(); }
KtManager* KtManager::instance() { return holderKtManager().get(); }

int KtManager::getObject(Session*, OID_t, ObjTypeGeneric** out) {
    if (out != nullptr) *out = nullptr;
    return -36;
}
