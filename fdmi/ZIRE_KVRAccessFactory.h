// Performance-monitor access factory, in its least form: made on demand,
// killed at shutdown.
#ifndef FDMI_ZIRE_KVRACCESSFACTORY_H
#define FDMI_ZIRE_KVRACCESSFACTORY_H

class ZIRE_KVRAccessFactory {
public:
    static ZIRE_KVRAccessFactory* instance();
    static void KillInstance();
};

#endif
