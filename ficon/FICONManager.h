// The FICON cache: one process-wide manager with one handler per fabric,
// keyed by the OID text of the session's fabric object and shared by every
// session on that fabric. A handler loads each kind of extended-link-service
// data (node RNID, LIRR, RLIR, switch RNID) from the switches on first use,
// with one fabric-wide read through the FICON access, and keeps it across
// calls and sessions; switch events, lost connections and fabric changes only
// mark kinds for reloading. It also keeps, per switch, the port map (port
// index to port OID) and the swapped-port table.
//
// Results (API codes): 0; -222 no session; -36 the fabric's cache is not
// enabled (buildHierarchy enables it) or a load answered not supported; -21
// the switches said they do not support the FICON reads; -4 no connection
// handle or no primary RPC connection; -3 an empty OID or one of another
// object type; -2 no memory; a failed load gives errTranslation of the
// access's code. getMode and setMode give the access's own code.
//
// Locks, in this order: the manager's (the handler map), a handler's (its
// entries and per-port references; held across conversions, which may read
// an entry from the switch), a handler's table lock (its swapped-port tables
// and port maps; never held across a remote call), a table's, a port map's.
// Tables and port maps are shared: one that a lookup still uses outlives a
// rebuild that drops it. The flags are atomic; events and callers read and
// write them without locks.
//
// The session layer is reached through SessionServices, the event manager
// through RawEventRegistry (both registration points below this layer).
#ifndef FICON_FICONMANAGER_H
#define FICON_FICONMANAGER_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "ficon/ZIRE_FICON_Ifc.h"
#include "foundation/WWNBytes.h"
#include "remapi.h"

class Session;
class Fabric_Connection_Impl_RPC;
struct API_eventInfoType;

// The raw-event callback the manager registers for event types 196, 197, 48,
// 161 and 194: the manager's update with the event.
void ficonEventCallback(API_eventInfoType* event);

class FICONManager {
public:
    static const int EVENT_STATE_CHANGE_SWAP = 48;
    static const int EVENT_FABRIC_CHANGE = 161;
    static const int EVENT_HA = 194;
    static const int EVENT_FICON_REGISTRATION = 196;
    static const int EVENT_FICON_RLIR = 197;

    typedef std::map<std::string, std::set<std::string>> RefSetMap;
    typedef std::map<std::string, std::string> RefMap;

    // ---- cache entries (used under their handler's lock) ------------------

    // What every entry holds: its identifier, its owner's identifier (empty
    // until known), the WWN under which it is read again from the switches,
    // and whether it holds a record's values.
    class Entry {
    public:
        virtual ~Entry();
        OID_t m_id;
        OID_t m_owner;
        unsigned char m_wwn[8];
        bool m_valid = false;

    protected:
        Entry(OID_t const& id, unsigned char const* wwn, bool valid);
    };

    // The node descriptor of an RNID record as the switch sent it (fixed
    // widths, not terminated) and its tag as four hexadecimal digits.
    struct NodeDescriptor {
        char type[6] = {}, model[3] = {}, manufacturer[3] = {}, plant[2] = {}, sequence[12] = {};
        char tag[5] = {};
    };

    class RNIDEntry : public Entry {
    public:
        RNIDEntry(OID_t const& id, rnid_entry_t const& record);
        RNIDEntry(OID_t const& id, char const* wwn);
        void update(rnid_entry_t const& record);
        int refresh(void* handle);
        int toExternalObj(unsigned long sessionId, void* handle, ObjTypeELSNodeRNID** out);
        int updateReference(RefSetMap& references) const;
        static void identifier(rnid_entry_t const& record, OID_t& out);

        uint32_t m_options = 0;
        int32_t m_protocol = 0, m_class = 0, m_flag = 0;
        NodeDescriptor m_node;
    };

    class SwitchRNIDEntry : public Entry {
    public:
        SwitchRNIDEntry(OID_t const& id, api_switch_rnid_entry_t const& record);
        SwitchRNIDEntry(OID_t const& id, char const* wwn);
        void update(api_switch_rnid_entry_t const& record);
        int refresh(void* handle);
        int toExternalObj(unsigned long sessionId, void* handle, ObjTypeELSSwitchRNID** out);
        static void identifier(api_switch_rnid_entry_t const& record, OID_t& out);

        int32_t m_flag = 0;
        char m_nodeParams[7] = {};
        NodeDescriptor m_node;
    };

    class LIRREntry : public Entry {
    public:
        LIRREntry(OID_t const& id, lirr_entry_t const& record);
        LIRREntry(OID_t const& id, char const* wwn);
        void update(lirr_entry_t const& record);
        int refresh(void* handle);
        int toExternalObj(unsigned long sessionId, void* handle, ObjTypeELSLIRR** out);
        int updateReference(RefMap& references) const;
        static void identifier(lirr_entry_t const& record, OID_t& out);

        uint32_t m_word = 0;
    };

    class RLIREntry : public Entry {
    public:
        RLIREntry(OID_t const& id, rlir_entry_t const& record);
        RLIREntry(OID_t const& id, char const* wwn);
        void update(rlir_entry_t const& record);
        int refresh(void* handle);
        int toExternalObj(unsigned long sessionId, void* handle, ObjTypeELSRLIR** out);
        int updateReference(RefSetMap& references) const;
        static void identifier(rlir_entry_t const& record, OID_t& out);

        int32_t m_format = 0, m_linkFailureType = 0;
        uint32_t m_transactionId = 0, m_timeStamp = 0, m_vendorPort = 0;
    };

    // ---- port maps and swapped ports ------------------------------------------

    // A switch's port index -> port OID (type 1), and its port-module ranges.
    class PortMap {
    public:
        PortMap();
        ~PortMap();
        // Refills the map from the switch-information message.
        void initPortMap(ms_gsw_msg const* message);
        // The OID text of the port of that index into result (its session id
        // untouched); empty when the map has no such index.
        void getPortOid(int index, OID_t& result);
        // The port index of port p of port module m when the message named
        // module m's range (module 0 and 1 the first range, m the m-th):
        // true and the first index of the range plus p.
        bool moduleIndex(int module, int port, int& index);

    private:
        std::mutex m_lock;
        // The port WWN of each index the message named, in index order (of
        // an index named twice, the last); the OID text is made when asked
        // for, not for every port of every switch.
        std::vector<std::pair<int, __wwn>> m_ports;
        std::vector<std::pair<int, int>> m_ranges;
    };

    struct SwappedPortEntry {
        int32_t value_1;  // the index of the port this one is swapped with
        int32_t value_2;  // this port's index
        int32_t value_3;
        int32_t value_4;
    };

    // A switch's swapped-port records by port index.
    class SwappedPortMap {
    public:
        SwappedPortMap();
        ~SwappedPortMap();
        void needRefresh() { m_refresh.store(true); }
        bool refreshPending() const { return m_refresh.load(); }
        void cleanPortMap();
        // Reads the switch's swapped ports again; a failed read changes nothing.
        void refresh(Fabric_Connection_Impl_RPC* rpc, char* wwn);
        void refresh(void* handle, char* wwn);
        // Replaces the records (the first of each index is kept) and clears
        // the refresh flag.
        void fill(swapped_port_t const* records, int count);
        // The OID of the port that port (module, port) is swapped with, or an
        // empty text when it is not swapped.
        void getSwappedPortOid(unsigned long sessionId, void* handle, char* wwn, PortMap* portMap, OID_t const& port,
                               int module, unsigned short portNumber, OID_t& result);
        size_t size();

    private:
        std::atomic<bool> m_refresh{true};
        std::mutex m_lock;
        std::map<int, SwappedPortEntry> m_entries;
    };

    // ---- one fabric ------------------------------------------------------------

    class FiconFabricHandler {
    public:
        FiconFabricHandler();
        ~FiconFabricHandler();

        void update(API_eventInfoType* event);
        int buildHierarchy(unsigned long sessionId, void* handle);
        void fabricChanged();
        void connectionLost();

        int initRnid(void* handle);
        int initLirr(void* handle);
        int initRlir(void* handle);
        int initSwitchRnid(void* handle);
        int refreshRnidHierarchy(unsigned long sessionId, void* handle);
        int refreshLirrHierarchy(unsigned long sessionId, void* handle);
        int refreshRlirHierarchy(unsigned long sessionId, void* handle);

        int getRNIDObject(unsigned long sessionId, void* handle, OID_t const& oid, ObjTypeELSNodeRNID** out);
        int getSwitchRNIDObject(unsigned long sessionId, void* handle, OID_t const& oid, ObjTypeELSSwitchRNID** out);
        int getLIRRObject(unsigned long sessionId, void* handle, OID_t const& oid, ObjTypeELSLIRR** out);
        int getRLIRObject(unsigned long sessionId, void* handle, OID_t const& oid, ObjTypeELSRLIR** out);
        int getAllRNIDObjects(unsigned long sessionId, void* handle, std::vector<void*>& out);
        int getAllSwitchRNIDObjects(unsigned long sessionId, void* handle, std::vector<void*>& out);
        int getAllLIRRObjects(unsigned long sessionId, void* handle, std::vector<void*>& out);
        int getAllRLIRObjects(unsigned long sessionId, void* handle, std::vector<void*>& out);
        int getNumberOfRNID(unsigned long sessionId, void* handle, OID_t const& nport);
        int getNumberOfRLIR(unsigned long sessionId, void* handle, OID_t const& nport);
        int getRNIDOidSet(unsigned long sessionId, void* handle, OID_t const& nport, int max, OID_t*& out);
        int getRLIROidSet(unsigned long sessionId, void* handle, OID_t const& nport, int max, OID_t*& out);
        void getLIRROid(unsigned long sessionId, void* handle, OID_t const& nport, OID_t& out);
        int getMode(void* handle, char* wwn, int* mode, int* capable);
        int setMode(void* handle, char* wwn, int mode);

        void initPortMap(std::string const& switchOid, ms_gsw_msg const* message);
        bool anySwappedPort(void* handle);
        void initSwappedPort(void* handle);
        void getSwappedPortOid(unsigned long sessionId, void* handle, std::string const& switchOid, char* wwn,
                               OID_t const& port, int module, unsigned short portNumber, OID_t& result);
        void swappedPortMapNeedRefresh();

        void cleanRnidList(bool lock);
        void cleanLirrList(bool lock);
        void cleanRlirList(bool lock);
        void cleanSwitchRnidList(bool lock);
        void cleanRnidPortList(bool lock);
        void cleanLirrPortList(bool lock);
        void cleanRlirPortList(bool lock);
        void cleanPortList();
        void cleanSwappedPortList();
        void cleanList();

        bool supportedBySAPI() const { return m_supported.load(); }
        void supportedBySAPI(bool supported) { m_supported.store(supported); }
        bool enabled() const { return m_enabled.load(); }

        // State, for diagnosis and tests.
        std::atomic<bool> m_rnidLoaded{false}, m_lirrLoaded{false}, m_rlirLoaded{false}, m_swappedLoaded{false},
            m_switchRnidLoaded{false};
        std::atomic<bool> m_rnidStale{true}, m_lirrStale{true}, m_rlirStale{true};
        std::atomic<uint64_t> m_invalidations{0};  // reload marks so far (events, changes, losses)
        size_t entryCount(int objectType);
        size_t swappedPortTableCount();
        size_t portMapCount();
        std::shared_ptr<SwappedPortMap> swappedPortTable(std::string const& switchOid);

    private:
        template <class Kind>
        int load(void* handle);
        template <class Kind>
        int refreshHierarchy(void* handle);
        template <class Kind>
        int getObject(unsigned long sessionId, void* handle, OID_t const& oid, typename Kind::Record** out);
        template <class Kind>
        int getAllObjects(unsigned long sessionId, void* handle, std::vector<void*>& out);
        template <class Kind>
        int countOf(void* handle, OID_t const& nport);
        template <class Kind>
        int oidSetOf(void* handle, OID_t const& nport, int max, OID_t*& out);
        template <class Kind>
        friend struct KindAccess;

        std::recursive_mutex m_lock;
        std::map<std::string, std::unique_ptr<RNIDEntry>> m_rnid;
        std::map<std::string, std::unique_ptr<LIRREntry>> m_lirr;
        std::map<std::string, std::unique_ptr<RLIREntry>> m_rlir;
        std::map<std::string, std::unique_ptr<SwitchRNIDEntry>> m_switchRnid;
        RefSetMap m_rnidRefs;
        RefMap m_lirrRefs;
        RefSetMap m_rlirRefs;

        std::mutex m_tableLock;
        std::map<std::string, std::shared_ptr<SwappedPortMap>> m_swappedTables;
        std::map<std::string, std::shared_ptr<PortMap>> m_portMaps;

        std::atomic<bool> m_enabled{false};
        std::atomic<bool> m_supported{true};
    };

    // ---- the manager --------------------------------------------------------------

    // The manager, made (once, whichever thread asks first) and registered
    // for its raw events on first use.
    static FICONManager* instance();
    // Unregisters the callback and destroys the manager; a later instance()
    // makes and registers a new one.
    static void dispose();
    static bool exists();
    // Calls f with the manager when there is one, without making it; the
    // manager is not disposed while f runs (callbacks and listeners).
    static void ifExists(std::function<void(FICONManager&)> const& f);

    // At most 47 characters of the text and a NUL at the 48th place; the
    // session id is not copied.
    static void assignOid(OID_t& target, OID_t const& source);

    void update(API_eventInfoType* event);
    void updateAll(API_eventInfoType* event);
    int buildHierarchy(Session* session);
    int connectionLost(OID_t const& fabric);
    int fabricChanged(OID_t const& fabric);
    void checkConnection(Session* session);

    int getMode(Session* session, char* wwn, int* mode, int* capable);
    int setMode(Session* session, char* wwn, int mode);
    int getRNIDObject(Session* session, OID_t const& oid, ObjTypeELSNodeRNID** out);
    int getSwitchRNIDObject(Session* session, OID_t const& oid, ObjTypeELSSwitchRNID** out);
    int getLIRRObject(Session* session, OID_t const& oid, ObjTypeELSLIRR** out);
    int getRLIRObject(Session* session, OID_t const& oid, ObjTypeELSRLIR** out);
    // The records (freed by the caller with orvFreeObject) are appended.
    int getAllRNIDObjects(Session* session, std::vector<void*>& out);
    int getAllSwitchRNIDObjects(Session* session, std::vector<void*>& out);
    int getAllLIRRObjects(Session* session, std::vector<void*>& out);
    int getAllRLIRObjects(Session* session, std::vector<void*>& out);
    int getNumberOfRNID(Session* session, OID_t const& nport);
    int getNumberOfRLIR(Session* session, OID_t const& nport);
    // Copies at most max identifiers into the caller's array (room for max + 1)
    // and ends them with an empty text: the number copied.
    int getRNIDOidSet(Session* session, OID_t const& nport, int max, OID_t*& out);
    int getRLIROidSet(Session* session, OID_t const& nport, int max, OID_t*& out);
    void getLIRROid(Session* session, OID_t const& nport, OID_t& out);

    void initPortMap(Session* session, std::string const& switchOid, ms_gsw_msg* message);
    bool anySwappedPort(Session* session);
    void getSwappedPortOid(Session* session, std::string const& switchOid, char* wwn, OID_t const& port, int module,
                           unsigned short portNumber, OID_t& result);

    // The fabric's handler, or null (no handler is made).
    FiconFabricHandler* findHandler(std::string const& fabricKey);
    size_t handlerCount();
    // How often fabricChanged was called, and with which fabric last.
    int changedFabrics() const;
    std::string lastChangedFabric() const;

    ~FICONManager();

private:
    FICONManager() = default;
    FICONManager(FICONManager const&) = delete;
    FICONManager& operator=(FICONManager const&) = delete;

    // The session's fabric handler, made when missing; null without memory.
    FiconFabricHandler* handlerOf(Session* session);
    // -222 without session, -2 without a handler; otherwise (after a probe
    // of the session's connection when asked) call(handler, id, handle).
    template <class Call>
    int withHandler(Session* session, bool probe, Call call);
    void cleanList();
    static void registerCallbacks(bool add);

    mutable std::mutex m_lock;
    std::map<std::string, std::unique_ptr<FiconFabricHandler>> m_handlers;
    int m_changed = 0;
    std::string m_lastChanged;
};

#endif
