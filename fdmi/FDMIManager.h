// Host bus adapter cache, in its least form: exists or not, and hears of lost
// connections without acting on them.
#ifndef FDMI_FDMIMANAGER_H
#define FDMI_FDMIMANAGER_H

struct OID_t;

class FDMIManager {
public:
    void connectionLost(OID_t const& fabric);
    static FDMIManager* instance();
    static void dispose();
    static bool exists();
};

#endif
