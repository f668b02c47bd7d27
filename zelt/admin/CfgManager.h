// Configuration transfer, in its least form: made at start-up, disposed at shutdown.
#ifndef ZELT_ADMIN_CFGMANAGER_H
#define ZELT_ADMIN_CFGMANAGER_H

class CfgManager {
public:
    static void initCfgMgr();
    static void dispose();
    static CfgManager* instance();
};

#endif
