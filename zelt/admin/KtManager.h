// Threshold monitoring, in its least form: made at start-up, disposed at shutdown.
#ifndef ZELT_ADMIN_KTMANAGER_H
#define ZELT_ADMIN_KTMANAGER_H

#include <orvane/orvapi.h>

class Session;

class KtManager {
public:
    static void initKtMgr();
    static void dispose();
    static KtManager* instance();
    // The record of a threshold-monitoring object (types 36, 37, 55, 70).
    // Least form: the monitoring records are not built yet, -36.
    int getObject(Session* session, OID_t oid, ObjTypeGeneric** out);
};

#endif
