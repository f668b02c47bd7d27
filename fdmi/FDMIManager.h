// The process-wide cache of the host bus adapters the fabrics' FDMI
// databases hold. One handler per fabric (keyed by the session's fabric OID
// text, shared by every session of that fabric) keeps one entry per adapter
// and one port entry per adapter port, loaded from the proxy switch in pages
// of 200 adapters; an adapter's attributes are fetched the first time its
// record is built after a load. Switch events (HBA 195, fabric change 161),
// lost connections and fabric changes only mark a fabric for reloading.
//
// Reads answer API codes: -21 no session, -36 the fabric's cache is not in
// use (buildHierarchy enables it), -3 an OID that names no adapter, -4 no
// RPC connection, -2 no memory; a failed list load answers the access
// layer's code, a failed adapter fetch its translation. The link reads
// (getHBAInfo, getHBAOid, getNumberOfHBAs, getHBAOidSet) never fail: they
// give the empty answer.
//
// Locks: the manager lock guards the handler map and is released before a
// handler works (updateAll, fabricChanged and dispose walk the map under
// it); a handler's lock guards its entries and links and is held while it
// builds records (switch calls included). Both are recursive.
#ifndef FDMI_FDMIMANAGER_H
#define FDMI_FDMIMANAGER_H

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/CVstlMutex.h"
#include "fdmi/ZIRE_FDMI_Ifc.h"
#include "remapi.h"

class Session;
class ZIRE_FDMI_Impl;
struct API_eventInfoType;

class FDMIManager {
public:
    static const int PAGE_SIZE = 200;
    static const int EVENT_HBA = 195;
    static const int EVENT_FABRIC_CHANGE = 161;

    class PortEntry {
    public:
        explicit PortEntry(OID_t const& nport);
        void update(FdmiAttrEntry const& attr);
        void update(FdmiPortAttrs const& attrs);
        // Copies the adapter fields into an N-port record.
        void getPortAttr(ObjTypeNPort* record) const;

        OID_t m_nport;
        uint32_t m_supportedSpeed = 0x8000;
        uint32_t m_currentSpeed = 0x8000;
        uint32_t m_maxFrameSize = 0;
        std::string m_osDeviceName;
        unsigned char m_fc4Types[32] = {};
    };

    class FdmiFabricHandler;

    class FDMIEntry {
    public:
        FDMIEntry(OID_t const& hba, _fdmi_attr_minimum const& item);
        FDMIEntry(OID_t const& hba, unsigned char const* hbaWwn);

        // Fetches the adapter and its ports over the handle's primary
        // connection: 0, -4, or the fetch's failure translated.
        int refresh(void* handle);
        void update(ZIRE_FDMI_Impl& access, FdmiHbaBlock const& hba);
        void update(FdmiAttrEntry const& attr);
        void update(_fdmi_attr_minimum const&) {}
        void reset() { m_valid = false; }
        // Builds the adapter's record for the session and enters the adapter
        // into the session's objects when the session does not hold it yet.
        // An adapter not valid answers its last fetch's failure (the fetch
        // runs beforehand with no lock held: FdmiFabricHandler::fetchMissing).
        int toExternalObj(Session* session, ObjTypeHBA** out);
        void updateReference(std::map<std::string, std::string>& portLinks,
                             std::map<std::string, std::set<std::string>>& nodeLinks) const;
        void removeReference(std::map<std::string, std::string>& portLinks,
                             std::map<std::string, std::set<std::string>>& nodeLinks) const;
        void getPortAttr(OID_t const& nport, ObjTypeNPort* record) const;
        static void setToDefault(ObjTypeNPort* record);

        static void assignData(std::string& target, char const* value, int length);
        static void assignAttr(String_t& target, std::string const& text);
        static void assignOid(OID_t* target, OID_t const* source);

        OID_t m_hba;
        OID_t m_node;
        std::vector<OID_t> m_ports;  // the registered ports, then an entry with an empty text
        unsigned char m_wwn[8] = {};
        std::string m_texts[9];      // manufacturer ... OS name and version (FDMI types 2 to 10)
        uint32_t m_maxCTPayload = 0;
        bool m_valid = false;
        int m_fetchRc = 0;  // the last fetch's failure (0: none yet, or it succeeded)
        std::map<std::string, std::unique_ptr<PortEntry>> m_portEntries;
    };

    class FdmiFabricHandler {
    public:
        FdmiFabricHandler();
        int buildHierarchy(Session* session);
        int refreshHierarchy(Session* session);
        // Loads the adapter list anew: 0, -4, or the access layer's code; a
        // failed load leaves the cache empty and not loaded. The list read
        // replaces the cache's in one step.
        int init(void* handle);
        void cleanList();
        // Adds the adapter of a list entry to a list being loaded (once).
        static void updateCache(std::map<std::string, std::unique_ptr<FDMIEntry>>& entries,
                                _fdmi_attr_minimum const& item);
        void setRefreshFlag();
        void update(API_eventInfoType*) { setRefreshFlag(); }
        void connectionLost() { setRefreshFlag(); }
        void fabricChanged() { setRefreshFlag(); }
        int getHBAObject(Session* session, OID_t const& oid, ObjTypeHBA** out);
        int getAllHBAObjects(Session* session, std::vector<ObjTypeGeneric*>& out);
        int getAllHBAObjects(Session* session, ObjTypeHBA*** out);
        void getHBAInfo(Session* session, OID_t const& nport, ObjTypeNPort* record);
        void getHBAOid(Session* session, OID_t const& nport, OID_t& out);
        int getNumberOfHBAs(Session* session, OID_t const& node);
        int getHBAOidSet(Session* session, OID_t const& node, int max, OID_t*& out);
        void setToDefault(ObjTypeNPort* record) { FDMIEntry::setToDefault(record); }

        bool enabled() const { return m_enabled.load(); }
        bool loaded() const { return m_loaded.load(); }
        bool refreshPending() const { return m_refresh.load(); }
        size_t entryCount();

    private:
        // Shared start of the link reads: false gives the empty answer.
        bool linksReady(Session* session);
        int readyForObjects(Session* session);
        // Builds every entry's record under the handler lock, links the
        // entries that succeed and hands their records on; failures are left out.
        // The adapters not valid are fetched first (fetch), or not at all.
        void eachRecord(Session* session, std::function<void(ObjTypeHBA*)> const& take, bool fetch = true);
        // Fetches the adapters of these keys (every entry for an empty list)
        // that are not valid, with no lock held: the switch calls run outside
        // the handler's lock (and the caller's session lock is given up
        // meanwhile); what came is put in place under the lock.
        void fetchMissing(Session* session, std::vector<std::string> const& keys);

        std::map<std::string, std::unique_ptr<FDMIEntry>> m_entries;
        std::map<std::string, std::string> m_portLinks;
        std::map<std::string, std::set<std::string>> m_nodeLinks;
        CVstlMutex m_lock;
        std::atomic<bool> m_loaded{false};
        std::atomic<uint64_t> m_invalidations{0};  // reload marks so far
        std::atomic<bool> m_enabled{false};
        std::atomic<bool> m_refresh{true};
    };

    static FDMIManager* instance();
    static void dispose();
    // Calls f with the manager when there is one, without making it; the
    // manager is not disposed while f runs (callbacks and listeners).
    static void ifExists(std::function<void(FDMIManager&)> const& f);
    static bool exists();

    int buildHierarchy(Session* session);
    int connectionLost(OID_t const& fabric);
    int fabricChanged(OID_t const& fabric);
    void checkConnection(Session* session);
    int getHBAObject(Session* session, OID_t const& oid, ObjTypeHBA** out);
    int getAllHBAObjects(Session* session, std::vector<ObjTypeGeneric*>& out);
    int getAllHBAObjects(Session* session, ObjTypeHBA*** out);
    void getHBAInfo(Session* session, OID_t const& nport, ObjTypeNPort* record);
    void getHBAOid(Session* session, OID_t const& nport, OID_t& out);
    int getNumberOfHBAs(Session* session, OID_t const& node);
    int getHBAOidSet(Session* session, OID_t const& node, int max, OID_t*& out);
    void update(API_eventInfoType* event);
    void updateAll(API_eventInfoType* event);
    static void fdmiEventCallback(API_eventInfoType* event);

    // The handler of the session's fabric, or null (tests and diagnostics).
    FdmiFabricHandler* handlerOf(Session* session);

    ~FDMIManager();

private:
    FDMIManager();
    // The handler of the session's fabric, made when missing; null without
    // a session fabric.
    FdmiFabricHandler* handlerFor(Session* session);

    std::map<std::string, std::unique_ptr<FdmiFabricHandler>> m_handlers;
    CVstlMutex m_lock;
};

#endif
