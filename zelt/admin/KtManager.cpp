#include "zelt/admin/KtManager.h"

#include <cstdio>
#include <cstring>

#include "connection/InstanceHolder.h"
#include "foundation/ObjID.h"

ORV_INSTANCE_HOLDER(KtManager)
void KtManager::initKtMgr() { holderKtManager().create(); }
void KtManager::dispose() { holderKtManager().destroy(); }
KtManager* KtManager::instance() { return holderKtManager().get(); }

// The threshold-monitoring records are not built yet: no such object is found.
int KtManager::getObject(Session*, OID_t, ObjTypeGeneric** out) {
    if (out != nullptr) *out = nullptr;
    return -21;
}

int KtManager::handleKtConfiguration(Session*, OID_t, unsigned long, void*) { return -36; }

int KtManager::createKTObjectOid(OID_t& out, OID_t switchOID, unsigned short type, KTClass_t ktClass, KTArea_t area,
                                 int index) {
    if (ktClass < 0 || ktClass > 8 || area < 0 || area > 48) return -102;
    switchOID.oid[sizeof switchOID.oid - 1] = '\0';
    if (switchOID.oid[0] == '\0') return -3;
    unsigned int switchType = 0;
    unsigned char wwn[8] = {};
    if (OIDUtil::scanTypeAndWWN(switchOID.oid, sizeof switchOID.oid, &switchType, wwn) != 9 || switchType != 2)
        return -3;
    char text[sizeof out.oid + 16];
    int n = std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(type));
    for (int i = 0; i < 8; ++i) n += std::snprintf(text + n, sizeof text - n, "%02x", wwn[i]);
    std::snprintf(text + n, sizeof text - n, "%04x%04x%04x", static_cast<unsigned>(ktClass),
                  static_cast<unsigned>(area), static_cast<unsigned>(index) & 0xffffu);
    std::memset(&out, 0, sizeof out);
    std::strncpy(out.oid, text, sizeof out.oid - 1);
    out.sessionId = switchOID.sessionId;
    return 0;
}
