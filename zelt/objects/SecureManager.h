// Security policy manager, in its least form: made on demand, disposed at shutdown.
#ifndef ZELT_OBJECTS_SECUREMANAGER_H
#define ZELT_OBJECTS_SECUREMANAGER_H

class SecureManager {
public:
    static SecureManager* instance();
    static void dispose();
};

#endif
