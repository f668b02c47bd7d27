// Threshold monitoring, in its least form: made at start-up, disposed at shutdown.
#ifndef ZELT_ADMIN_KTMANAGER_H
#define ZELT_ADMIN_KTMANAGER_H

class KtManager {
public:
    static void initKtMgr();
    static void dispose();
    static KtManager* instance();
};

#endif
