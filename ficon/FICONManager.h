// FICON cache, in its least form: exists or not, and hears of lost
// connections without acting on them.
#ifndef FICON_FICONMANAGER_H
#define FICON_FICONMANAGER_H

struct OID_t;

class FICONManager {
public:
    void connectionLost(OID_t const& fabric);
    static FICONManager* instance();
    static void dispose();
    static bool exists();
};

#endif
