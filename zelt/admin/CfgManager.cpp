#include "zelt/admin/CfgManager.h"

#include "connection/InstanceHolder.h"

ORV_INSTANCE_HOLDER(CfgManager)
void CfgManager::initCfgMgr() { holderCfgManager().create(); }
void CfgManager::dispose() { holderCfgManager().destroy(); }
CfgManager* CfgManager::instance() { return holderCfgManager().get(); }
