// FICON cache, in its least form: exists or not, hears of lost connections
// without acting on them, and records the fabrics it is told have changed.
#ifndef FICON_FICONMANAGER_H
#define FICON_FICONMANAGER_H

#include <mutex>
#include <string>

struct OID_t;

class FICONManager {
public:
    void connectionLost(OID_t const& fabric);
    // The fabric changed (a session re-synchronised): its cached data is stale.
    void fabricChanged(OID_t const& fabric);
    int changedFabrics() const;
    std::string lastChangedFabric() const;
    static FICONManager* instance();
    static void dispose();
    static bool exists();

private:
    mutable std::mutex mutex_;
    int changed_ = 0;
    std::string lastChanged_;
};

#endif
