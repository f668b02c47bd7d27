// FICON cache, in its least form: exists or not, hears of lost connections
// without acting on them, and records the fabrics it is told have changed.
#ifndef FICON_FICONMANAGER_H
#define FICON_FICONMANAGER_H

#include <mutex>
#include <string>

struct OID_t;
struct ms_gsw_msg;
class Session;

class FICONManager {
public:
    void connectionLost(OID_t const& fabric);
    // The fabric changed (a session re-synchronised): its cached data is stale.
    void fabricChanged(OID_t const& fabric);
    int changedFabrics() const;
    std::string lastChangedFabric() const;
    // What the object model asks of the cache (FICONObjectModel.cpp), neutral
    // until the cache is built: nothing is built or mapped (0), and every
    // switch reports FICON mode off (both values 0).
    int buildHierarchy(Session* session);
    int initPortMap(Session* session, std::string const& switchOID, ms_gsw_msg* message);
    int getMode(Session* session, char* switchWWN, int* idIdEnable, int* ficonCapable);
    static FICONManager* instance();
    static void dispose();
    static bool exists();

private:
    mutable std::mutex mutex_;
    int changed_ = 0;
    std::string lastChanged_;
};

#endif
