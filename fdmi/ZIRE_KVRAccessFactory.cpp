#include "fdmi/ZIRE_KVRAccessFactory.h"

#include "connection/InstanceHolder.h"

ORV_INSTANCE_HOLDER(ZIRE_KVRAccessFactory)
ZIRE_KVRAccessFactory* ZIRE_KVRAccessFactory::instance() { return holderZIRE_KVRAccessFactory().create(); }
void ZIRE_KVRAccessFactory::KillInstance() { holderZIRE_KVRAccessFactory().destroy(); }
