// FICON cache, in its least form: exists or not, and hears of lost
// connections without acting on them.
#ifndef FICON_FICONMANAGER_H
#define FICON_FICONMANAGER_H

#include <string>

struct OID_t;
struct ms_gsw_msg;
class Session;

class FICONManager {
public:
    void connectionLost(OID_t const& fabric);
    // What the object model asks of the cache (FICONObjectModel.cpp), neutral
    // until the cache is built: nothing is built or mapped (0), and every
    // switch reports FICON mode off (both values 0).
    int buildHierarchy(Session* session);
    int initPortMap(Session* session, std::string const& switchOID, ms_gsw_msg* message);
    int getMode(Session* session, char* switchWWN, int* idIdEnable, int* ficonCapable);
    static FICONManager* instance();
    static void dispose();
    static bool exists();
};

#endif
