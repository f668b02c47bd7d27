/*
 * Keeps a cache of the adapters of each fabric and answers from it with adapter records, adapter
 * identifiers and the adapter part of N-port records. The manager picks a handler by the session's
 * fabric; the handler reads the adapter list in pages, fetches each adapter's details when they
 * are first needed, and builds records from them. Building records through eachRecord also fills
 * two link maps, port to adapter and node to adapters, which the lookups by port or node depend
 * on. Switch events mark handlers for reloading, so a later read does the work. Handler maps are
 * guarded by the handler's lock, the map of handlers by the manager's; both are taken again by the
 * thread that holds them, so they must be re-entrant.
 */
#include "fdmi/FDMIManager.h"

#include <algorithm>
#include <cstring>

#include "connection/InstanceHolder.h"
#include "fdmi/ZIRE_FDMI_Impl.h"
#include "foundation/ApiErrorCodes.h"
#include "foundation/CVstlSingleLock.h"
#include "foundation/LogManager.h"
#include "foundation/ObjID.h"
#include "foundation/SessionServices.h"
#include "foundation/VestrelString.h"
#include "foundation/WWNAddress.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/RawEventInfo.h"
#include "switchcalls/TypedBlocks.h"

namespace {

using namespace apicode;
const unsigned short TYPE_NODE = 4;
const unsigned short TYPE_FABRIC = 9;

void trace(char const* method, char const* text) {
    LogManager::trace("ZIRE_FDMI.log", text, method, "", "fdmi/FDMIManager", 0);
}

// Gives the key used in the maps of this cache. Only the text counts, not the session id, so an
// adapter reached through two sessions has one entry. strnlen keeps the read inside the array when
// the text has no terminator.
std::string oidText(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }

// Cuts the text to leave room for the terminator and leaves sessionId alone; callers set that
// themselves.
void setText(OID_t* oid, std::string const& text) {
    std::memset(oid->oid, 0, sizeof oid->oid);
    std::memcpy(oid->oid, text.data(), std::min(text.size(), sizeof oid->oid - 1));
}

// Builds the identifier of a WWN and a type number. It starts zeroed, so sessionId holds no stray
// value when the conversion sets only the text.
OID_t oidOf(unsigned char const* wwn, unsigned short type) {
    OID_t oid{};
    WWNUtil::WWNtoOID(WWNAddress(wwn), &oid, type);
    return oid;
}

// A big-endian number of four bytes; false for a shorter value (ignored).
bool readWord(FdmiAttrEntry const& a, uint32_t* out) {
    // On a short or null value the target keeps its earlier content, so callers can ignore the
    // result. A longer value counts by its first four bytes. Bytes 00 00 08 00 give 8 << 8 = 2048.
    if (a.valueLength < 4 || a.value == nullptr) return false;
    auto const* b = reinterpret_cast<unsigned char const*>(a.value);
    *out = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    return true;
}

uint32_t sessionIdOf(Session* s) { return SessionServices::get().sessionId(s); }
_CONX_DESCRIPTOR* handleOf(Session* s) { return SessionServices::get().conxHandle(s); }

// Byte order of two WWNs.
int compareWwn(unsigned char const* a, unsigned char const* b) { return std::memcmp(a, b, 8); }

// Supplies holderFDMIManager(), the one place where the manager's single instance is made, looked
// up and destroyed.
ORV_INSTANCE_HOLDER(FDMIManager)

}  // namespace

// ---- port entry --------------------------------------------------------------

FDMIManager::PortEntry::PortEntry(OID_t const& nport) : m_nport(nport) {}

// Takes over one attribute by its type number. Types without a case are skipped, so attributes
// unknown here do no harm.
void FDMIManager::PortEntry::update(FdmiAttrEntry const& a) {
    switch (a.type) {
    case 1: {
        // Cleared first, because a value shorter than the array would otherwise leave bytes of the
        // earlier one behind it; a longer value is cut.
        std::memset(m_fc4Types, 0, sizeof m_fc4Types);
        size_t n = std::min<size_t>(a.valueLength, sizeof m_fc4Types);
        if (n != 0 && a.value != nullptr) std::memcpy(m_fc4Types, a.value, n);
        break;
    }
    case 2: readWord(a, &m_supportedSpeed); break;
    case 3: readWord(a, &m_currentSpeed); break;
    case 4: readWord(a, &m_maxFrameSize); break;
    case 5: FDMIEntry::assignData(m_osDeviceName, a.value, static_cast<int>(a.valueLength)); break;
    default: break;
    }
}

void FDMIManager::PortEntry::update(FdmiPortAttrs const& attrs) {
    for (uint32_t i = 0; i < attrs.count; ++i) update(attrs.entries[i]);
}

void FDMIManager::PortEntry::getPortAttr(ObjTypeNPort* r) const {
    r->SupportedSpeed = m_supportedSpeed;
    r->MaxFrameSize = m_maxFrameSize;
    FDMIEntry::assignAttr(r->OsDeviceName, m_osDeviceName);
    // The size is that of the record's field, so m_fc4Types must be at least as large.
    std::memcpy(r->SupportedFC4Type, m_fc4Types, sizeof r->SupportedFC4Type);
}

// ---- adapter entry -------------------------------------------------------------

FDMIManager::FDMIEntry::FDMIEntry(OID_t const& hba, _fdmi_attr_minimum const& item) : m_hba(hba), m_node(oidOf(item.wwn2, TYPE_NODE)) {
    // The adapter list gives just two WWNs: wwn1 is the adapter's own, wwn2 makes the node
    // identifier. The rest waits for update(), and until then the entry is not valid.
    std::memcpy(m_wwn, item.wwn1, sizeof m_wwn);
    // m_ports holds one zeroed element after the last port, even with no ports. The number of
    // ports is therefore size() - 1, which cannot wrap below zero.
    m_ports.resize(1);
    std::memset(&m_ports[0], 0, sizeof(OID_t));
}

// For an adapter known by its WWN alone: the node stays zeroed until a node attribute arrives or
// the caller copies one in, as fetchMissing does.
FDMIManager::FDMIEntry::FDMIEntry(OID_t const& hba, unsigned char const* hbaWwn) : m_hba(hba), m_node{} {
    std::memcpy(m_wwn, hbaWwn, sizeof m_wwn);
    m_ports.resize(1);
    std::memset(&m_ports[0], 0, sizeof(OID_t));
}

// Stores text that may or may not be terminated. It ends at the first zero byte, at the given
// length or at 255 characters, whichever comes first; a null or empty value clears the target. A
// 20-byte field with "AB" and zeros after it gives two characters.
void FDMIManager::FDMIEntry::assignData(std::string& target, char const* value, int length) {
    if (value == nullptr || length <= 0) {
        target.clear();
        return;
    }
    size_t n = strnlen(value, static_cast<size_t>(length));
    target.assign(value, std::min<size_t>(n, 255));
}

// Fills the fixed buffer of a record, cut to leave a terminator. The buffer is cleared first, so
// length is counted on terminated text and matches what was really copied, not the size of the
// source.
void FDMIManager::FDMIEntry::assignAttr(String_t& target, std::string const& text) {
    size_t n = std::min<size_t>(text.size(), sizeof target.text - 1);
    std::memset(target.text, 0, sizeof target.text);
    std::memcpy(target.text, text.data(), n);
    target.length = static_cast<uint32_t>(strnlen(target.text, sizeof target.text));
}

void FDMIManager::FDMIEntry::assignOid(OID_t* target, OID_t const* source) { OIDUtil::copyOID(target, source); }

void FDMIManager::FDMIEntry::update(FdmiAttrEntry const& a) {
    if (a.type == 1) {
        // A node name shorter than a WWN is ignored.
        if (a.valueLength >= 8 && a.value != nullptr)
            m_node = oidOf(reinterpret_cast<unsigned char const*>(a.value), TYPE_NODE);
    } else if (a.type >= 2 && a.type <= 10) {
        // Types 2 to 10 map to m_texts[0] to m_texts[8], in the order of the texts array in
        // toExternalObj. Type 5, for example, lands in m_texts[3] and comes out as
        // ModelDescription. Changing one order means changing the other.
        assignData(m_texts[a.type - 2], a.value, static_cast<int>(a.valueLength));
    } else if (a.type == 11) {
        readWord(a, &m_maxCTPayload);
    }
}

// Fills the entry from an adapter block and asks the switch once more for each port's attributes.
// As this makes remote calls, fetchMissing runs it on an entry of its own, outside the handler's
// lock.
void FDMIManager::FDMIEntry::update(ZIRE_FDMI_Impl& access, FdmiHbaBlock const& hba) {
    for (uint32_t i = 0; i < hba.attrCount; ++i) update(hba.attrs[i]);
    uint32_t n = hba.portCount;
    // Two ports need three elements, the last being the zeroed end. With an unchanged count the
    // array is reused, since the loop overwrites each port and the end is cleared after it.
    if (m_ports.size() != size_t(n) + 1) m_ports.assign(size_t(n) + 1, OID_t{});
    for (uint32_t i = 0; i < n; ++i) {
        unsigned char const* portWwn = hba.ports[i];
        OID_t nport = oidOf(portWwn, ORV_OBJTYPE_NPORT);
        m_ports[i] = nport;
        FdmiPortAttrs* attrs = nullptr;
        int rc = access.getOnePort(reinterpret_cast<char*>(m_wwn),
                                   reinterpret_cast<char*>(const_cast<unsigned char*>(portWwn)), &attrs);
        if (rc != 0 || attrs == nullptr) continue;  // the port keeps what it had
        // The reference is to the map's own slot, so the reset below creates the port entry in
        // place on its first attributes; later ones update the same entry.
        std::unique_ptr<PortEntry>& entry = m_portEntries[oidText(nport)];
        if (!entry) entry.reset(new PortEntry(nport));
        entry->update(*attrs);
        freeMemoryObject(attrs);
    }
    std::memset(&m_ports[n], 0, sizeof(OID_t));
    // Set last, once all ports have been tried. A port whose attributes could not be read does not
    // make the adapter invalid; getPortAttr then answers with defaults for it.
    m_valid = true;
}

// Reads this adapter from the switch over a borrowed connection. The switch's code is translated
// before it is returned, and on failure the entry is left as it was, so m_valid does not change.
int FDMIManager::FDMIEntry::refresh(void* handle) {
    BorrowedRPCConn conn(static_cast<_CONX_DESCRIPTOR*>(handle), true);
    if (conn.get() == nullptr) return ERR_CONX_FAILED;
    ZIRE_FDMI_Impl access(conn.get());
    FdmiHbaBlock* hba = nullptr;
    int rc = access.getOneHba(reinterpret_cast<char*>(m_wwn), &hba);
    if (rc != 0) return errTranslation(rc);
    update(access, *hba);
    freeMemoryObject(hba);
    return 0;
}

// Builds a record from what the entry holds and makes no remote call itself; the details must have
// been fetched before. An entry that is not valid answers the code of its last failed fetch, or
// ERR_CONX_FAILED when there is none.
int FDMIManager::FDMIEntry::toExternalObj(Session* session, ObjTypeHBA** out) {
    _CONX_DESCRIPTOR* handle = handleOf(session);
    if (!m_valid) return m_fetchRc != 0 ? m_fetchRc : ERR_CONX_FAILED;
    size_t ports = m_ports.size() - 1;
    // The record and its port identifiers share one block, the array starting right behind the
    // record, with one element more than there are ports. Port must therefore not be freed by
    // itself.
    size_t size = sizeof(ObjTypeHBA) + (ports + 1) * sizeof(OID_t);
    auto* r = static_cast<ObjTypeHBA*>(orvLibMemAlloc(static_cast<int>(size)));
    if (r == nullptr) return ERR_NO_MEMORY;
    uint32_t id = sessionIdOf(session);
    // Sessions share the entry, so the session id is put in anew at each build, here and in each
    // identifier of the record. This writes to shared state, which is why the handler calls this
    // method with its lock held.
    m_hba.sessionId = id;
    r->objType = ORV_OBJTYPE_HBA;
    assignOid(&r->oid, &m_hba);
    r->oid.sessionId = id;
    std::memcpy(r->WWN, m_wwn, sizeof r->WWN);
    r->Port = reinterpret_cast<OID_t*>(r + 1);
    for (size_t i = 0; i < ports; ++i) {
        assignOid(&r->Port[i], &m_ports[i]);
        r->Port[i].sessionId = id;
    }
    assignOid(&r->Node, &m_node);
    r->Node.sessionId = id;
    String_t* texts[9] = {&r->Manufacturer,    &r->SerialNumber,  &r->Model,
                          &r->ModelDescription, &r->HardwareVersion, &r->DriverVersion,
                          &r->ROMVersion,      &r->FirmwareVersion, &r->OSNameAndVersion};
    for (int i = 0; i < 9; ++i) assignAttr(*texts[i], m_texts[i]);
    r->MaxCTPayload = m_maxCTPayload;
    r->VendorSpecificData = nullptr;

    // Every session that builds the record holds the adapter's object, so
    // that the adapter's OID leads to the session like a discovered object's.
    std::string key = oidText(m_hba);
    SessionServices& services = SessionServices::get();
    if (services.findObject(session, key) == nullptr) {
        sdd* object = services.createObject(session, key);
        // Without the object the record is still returned; the next build for this session finds
        // none and tries again.
        if (object != nullptr) {
            __wwn wwn;
            std::memcpy(wwn.bytes, m_wwn, sizeof wwn.bytes);
            object->add("ObjType", static_cast<unsigned short>(ORV_OBJTYPE_HBA));
            object->add("WWN", wwn);
            object->add("HDL", static_cast<void*>(handle));
        }
    }
    *out = r;
    return 0;
}

// Enters the ports and the node of this adapter in the handler's maps. A port leads to one
// adapter, the last one entered; a node leads to a set, so repeated builds add no duplicates.
void FDMIManager::FDMIEntry::updateReference(std::map<std::string, std::string>& portLinks,
                                             std::map<std::string, std::set<std::string>>& nodeLinks) const {
    std::string hba = oidText(m_hba);
    for (size_t i = 0; i + 1 < m_ports.size(); ++i) portLinks[oidText(m_ports[i])] = hba;
    nodeLinks[oidText(m_node)].insert(hba);
}

void FDMIManager::FDMIEntry::removeReference(std::map<std::string, std::string>& portLinks,
                                             std::map<std::string, std::set<std::string>>& nodeLinks) const {
    for (size_t i = 0; i + 1 < m_ports.size(); ++i) portLinks.erase(oidText(m_ports[i]));
    auto it = nodeLinks.find(oidText(m_node));
    if (it != nodeLinks.end()) it->second.erase(oidText(m_hba));
}

// A port without attributes gets zeros rather than an error, so the record never keeps values from
// before the call.
void FDMIManager::FDMIEntry::getPortAttr(OID_t const& nport, ObjTypeNPort* record) const {
    auto it = m_portEntries.find(oidText(nport));
    if (it == m_portEntries.end()) {
        setToDefault(record);
        return;
    }
    it->second->getPortAttr(record);
}

void FDMIManager::FDMIEntry::setToDefault(ObjTypeNPort* r) {
    r->SupportedSpeed = 0;
    r->MaxFrameSize = 0;
    std::memset(&r->OsDeviceName, 0, sizeof r->OsDeviceName);
    std::memset(r->SupportedFC4Type, 0, sizeof r->SupportedFC4Type);
}

// ---- fabric handler ------------------------------------------------------------

FDMIManager::FdmiFabricHandler::FdmiFabricHandler() = default;

size_t FDMIManager::FdmiFabricHandler::entryCount() {
    CVstlSingleLock hold(&m_lock, true);
    return m_entries.size();
}

void FDMIManager::FdmiFabricHandler::setRefreshFlag() {
    CVstlSingleLock hold(&m_lock, true);
    m_invalidations.fetch_add(1);  // before the flag: a load running now sees it (init)
    m_loaded = false;
    m_refresh = true;
}

// The three maps go together, because the links name entries by key and would otherwise point to
// adapters that are gone.
void FDMIManager::FdmiFabricHandler::cleanList() {
    CVstlSingleLock hold(&m_lock, true);
    m_entries.clear();
    m_portLinks.clear();
    m_nodeLinks.clear();
}

void FDMIManager::FdmiFabricHandler::updateCache(std::map<std::string, std::unique_ptr<FDMIEntry>>& entries,
                                                  _fdmi_attr_minimum const& item) {
    // An adapter that comes twice, for instance at the end of one page and the start of the next,
    // keeps its first entry.
    OID_t hba = oidOf(item.wwn1, ORV_OBJTYPE_HBA);
    std::unique_ptr<FDMIEntry>& entry = entries[oidText(hba)];
    if (!entry) entry.reset(new FDMIEntry(hba, item));
}

// Loads the adapter list page by page, each request starting from the last WWN received. Only the
// minimum of each adapter is read; fetchMissing adds the details. On a failed page the cache is
// emptied and marked unloaded, so the next read tries again.
int FDMIManager::FdmiFabricHandler::init(void* handle) {
    if (handle == nullptr) return ERR_CONX_FAILED;
    BorrowedRPCConn conn(static_cast<_CONX_DESCRIPTOR*>(handle), true);
    if (conn.get() == nullptr) return ERR_CONX_FAILED;
    ZIRE_FDMI_Impl access(conn.get());
    // Read before the first page, so that an event at any time during the load shows as a changed
    // count at the end.
    uint64_t invalidations = m_invalidations.load();
    // The pages are read into a list of this load's own, which replaces the
    // cache's in one step once the last has come: a listing of another thread
    // meanwhile finds the cache as it was, never emptied or half loaded.
    std::map<std::string, std::unique_ptr<FDMIEntry>> loaded;
    unsigned char start[8] = {};
    int rc = 0;
    for (;;) {
        FdmiHbaList* page = nullptr;
        rc = access.getNextNHba(reinterpret_cast<char*>(start), PAGE_SIZE, &page);
        if (rc != 0) break;
        uint32_t n = page->count;
        for (uint32_t i = 0; i < n; ++i) updateCache(loaded, page->entries[i]);
        // A page that is not full is the last one, and an empty list ends here too. Past this
        // point n is at least PAGE_SIZE, so entries[n - 1] exists.
        if (n < static_cast<uint32_t>(PAGE_SIZE)) {
            freeMemoryObject(page);
            break;
        }
        // This points into the page, so the comparison and the copy must both come before the page
        // is freed.
        unsigned char const* last = page->entries[n - 1].wwn1;
        bool advances = compareWwn(last, start) > 0;
        std::memcpy(start, last, sizeof start);
        freeMemoryObject(page);
        if (!advances) {
            // A switch that answers a page that does not move past its start
            // would keep the load going for ever: what came is the list.
            trace("init", "adapter list page does not advance; load ends");
            break;
        }
    }
    // The connection goes back before the handler's lock is taken, so it is not kept while this
    // thread waits for the lock.
    conn.giveBack();
    if (rc != 0) {
        cleanList();
        m_loaded = false;
        return rc;
    }
    {
        CVstlSingleLock hold(&m_lock, true);
        // Links are cleared under the same lock as the swap, so no reader sees old links beside
        // new entries. The old entries end up in the local map and are destroyed on return.
        m_entries.swap(loaded);
        m_portLinks.clear();
        m_nodeLinks.clear();
    }
    // An event that marked the cache for reloading while the pages were read
    // leaves it unloaded: what was read may predate the change.
    m_loaded = true;
    // The flag must be set before the counts are compared. If the count was 4 at the start and is
    // 5 now, the flag is taken back; an event after the comparison clears it itself, because
    // setRefreshFlag raises the count first and the flag second.
    if (m_invalidations.load() != invalidations) m_loaded = false;
    return 0;
}

int FDMIManager::FdmiFabricHandler::refreshHierarchy(Session* session) {
    if (!m_loaded) {
        int rc = init(handleOf(session));
        if (rc != 0) return rc;
    }
    // The records are freed at once: they are built for the side effect of eachRecord, which
    // fetches missing details and fills the link maps.
    eachRecord(session, [](ObjTypeHBA* record) { orvFreeObject(record); });
    m_refresh = false;
    return 0;
}

// Fetches the details of the named adapters, or of all when keys is empty, in three steps: collect
// the invalid entries under the lock, read them from the switch without it, and put them in under
// the lock again. Other threads can thus use the cache during the slow calls.
void FDMIManager::FdmiFabricHandler::fetchMissing(Session* session, std::vector<std::string> const& keys) {
    struct Wanted {
        std::string key;
        std::unique_ptr<FDMIEntry> fresh;
        int rc = 0;
    };
    std::vector<Wanted> wanted;
    {
        CVstlSingleLock hold(&m_lock, true);
        auto want = [&](std::string const& key, FDMIEntry const& e) {
            if (e.m_valid) return;
            std::unique_ptr<FDMIEntry> fresh(new FDMIEntry(e.m_hba, e.m_wwn));
            // The constructor used above leaves the node zeroed, and the switch may send no node
            // attribute; without this copy the node known from the list would be lost.
            fresh->m_node = e.m_node;
            wanted.push_back(Wanted{key, std::move(fresh), 0});
        };
        if (keys.empty()) {
            for (auto& e : m_entries) want(e.first, *e.second);
        } else {
            for (std::string const& key : keys) {
                auto it = m_entries.find(key);
                if (it != m_entries.end()) want(key, *it->second);
            }
        }
    }
    if (wanted.empty()) return;
    _CONX_DESCRIPTOR* handle = handleOf(session);
    // Each adapter has its own result, so one that fails does not keep the others from being
    // stored.
    for (Wanted& w : wanted) w.rc = w.fresh->refresh(handle);
    CVstlSingleLock hold(&m_lock, true);
    for (Wanted& w : wanted) {
        auto it = m_entries.find(w.key);
        // An entry that went, or was read meanwhile, stays as it is.
        if (it == m_entries.end() || it->second->m_valid) continue;
        // A success replaces the whole entry. A failure only notes the code for toExternalObj and
        // leaves the entry invalid, so the next call fetches it again.
        if (w.rc == 0)
            it->second = std::move(w.fresh);
        else
            it->second->m_fetchRc = w.rc;
    }
}

// Builds a record of each adapter and hands it to take, which then owns it and must keep or free
// it. take runs under the handler's lock, so it should be quick. Links are entered only for
// adapters whose record could be built. With fetch false nothing is read from the switch, for
// callers that already hold the lock.
void FDMIManager::FdmiFabricHandler::eachRecord(Session* session, std::function<void(ObjTypeHBA*)> const& take,
                                                bool fetch) {
    if (fetch) fetchMissing(session, {});
    CVstlSingleLock hold(&m_lock, true);
    for (auto& e : m_entries) {
        ObjTypeHBA* record = nullptr;
        if (e.second->toExternalObj(session, &record) != 0) continue;  // left out
        e.second->updateReference(m_portLinks, m_nodeLinks);
        take(record);
    }
}

// Turns the handler on before loading. It stays on when the load fails, and readyForObjects loads
// again at a later read while m_loaded is false.
int FDMIManager::FdmiFabricHandler::buildHierarchy(Session* session) {
    m_enabled = true;
    int rc = init(handleOf(session));
    if (rc != 0) return rc;
    return refreshHierarchy(session);
}

// Gate for the calls that return adapter records: refuses a handler whose fabric was not built,
// and loads the list if it is missing or was marked stale.
int FDMIManager::FdmiFabricHandler::readyForObjects(Session* session) {
    if (!m_enabled) return ERR_NOT_SUPPORTED;
    if (!m_loaded) return init(handleOf(session));
    return 0;
}

int FDMIManager::FdmiFabricHandler::getHBAObject(Session* session, OID_t const& oid, ObjTypeHBA** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    int rc = readyForObjects(session);
    if (rc != 0) return rc;
    std::string key = oidText(oid);
    if (key.empty()) return ERR_INVALID_PARAMETER;
    {
        CVstlSingleLock hold(&m_lock, true);
        if (m_entries.find(key) == m_entries.end()) {
            // An adapter missing from the list may still be asked for by identifier, provided its
            // type is adapter. The key is then rebuilt from the WWN bytes, so another spelling of
            // the same WWN finds the same entry.
            if (ObjID(&oid).getOIDType() != ORV_OBJTYPE_HBA) return ERR_INVALID_PARAMETER;
            WWNAddress wwn(&oid);
            unsigned char bytes[8];
            wwn.copyDataArray(bytes);
            OID_t hba = oidOf(bytes, ORV_OBJTYPE_HBA);
            key = oidText(hba);
            std::unique_ptr<FDMIEntry>& entry = m_entries[key];
            if (!entry) entry.reset(new FDMIEntry(hba, bytes));  // stays, even when the fetch fails
        }
    }
    fetchMissing(session, {key});
    CVstlSingleLock hold(&m_lock, true);
    // Searched anew because the lock was free during the fetch, and a load of another thread may
    // have replaced the map.
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return ERR_CONX_FAILED;  // the list was loaded anew meanwhile
    return it->second->toExternalObj(session, out);
}

int FDMIManager::FdmiFabricHandler::getAllHBAObjects(Session* session, std::vector<ObjTypeGeneric*>& out) {
    int rc = readyForObjects(session);
    if (rc != 0) return rc;
    bool full = false;
    eachRecord(session, [&](ObjTypeHBA* record) {
        try {
            if (!full) {
                out.push_back(reinterpret_cast<ObjTypeGeneric*>(record));
                return;
            }
        } catch (...) {
            // A failed push_back leaves the vector unchanged, so this record is still ours and is
            // freed below, like those after it. Records already added stay in the vector for the
            // caller, even though the call answers ERR_NO_MEMORY.
            full = true;
        }
        orvFreeObject(record);
    });
    return full ? ERR_NO_MEMORY : 0;
}

int FDMIManager::FdmiFabricHandler::getAllHBAObjects(Session* session, ObjTypeHBA*** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    int rc = readyForObjects(session);
    if (rc != 0) return rc;
    // Done before the lock is taken, and eachRecord is told not to fetch again, so no switch call
    // runs while this method holds the lock.
    fetchMissing(session, {});
    CVstlSingleLock hold(&m_lock, true);
    // The lock is held from the count to the last record, so the entries cannot outgrow the array.
    // Adapters without a record are left out: with three entries and one failed, two records are
    // stored and the null stands at index 2.
    size_t n = m_entries.size();
    auto** array = static_cast<ObjTypeHBA**>(orvLibMemAlloc(static_cast<int>((n + 1) * sizeof(ObjTypeHBA*))));
    if (array == nullptr) return ERR_NO_MEMORY;
    size_t filled = 0;
    eachRecord(session, [&](ObjTypeHBA* record) {
        if (filled < n)
            array[filled++] = record;
        else
            orvFreeObject(record);
    }, false);
    array[filled] = nullptr;
    *out = array;
    return 0;
}

// Gate for lookups by port or node. A pending refresh is carried out first, since those lookups
// read only the link maps and would miss changed adapters; if it fails, the caller answers as if
// no adapter were known.
bool FDMIManager::FdmiFabricHandler::linksReady(Session* session) {
    if (!m_enabled || session == nullptr) return false;
    if (m_refresh && refreshHierarchy(session) != 0) return false;
    return true;
}

void FDMIManager::FdmiFabricHandler::getHBAInfo(Session* session, OID_t const& nport, ObjTypeNPort* record) {
    if (record == nullptr) return;
    std::memset(&record->HBA, 0, sizeof record->HBA);
    // Defaults go in first, so each early return below leaves the adapter fields zeroed instead of
    // holding stale values.
    setToDefault(record);
    if (!linksReady(session)) return;
    CVstlSingleLock hold(&m_lock, true);
    auto link = m_portLinks.find(oidText(nport));
    if (link == m_portLinks.end()) return;
    // Two steps: the port's text gives the adapter's key, the key gives the entry that holds the
    // port's attributes.
    auto entry = m_entries.find(link->second);
    if (entry == m_entries.end()) return;
    setText(&record->HBA, link->second);
    record->HBA.sessionId = sessionIdOf(session);
    entry->second->getPortAttr(nport, record);
}

void FDMIManager::FdmiFabricHandler::getHBAOid(Session* session, OID_t const& nport, OID_t& out) {
    std::memset(out.oid, 0, sizeof out.oid);
    if (!linksReady(session)) return;
    CVstlSingleLock hold(&m_lock, true);
    auto link = m_portLinks.find(oidText(nport));
    if (link == m_portLinks.end()) return;
    setText(&out, link->second);
    out.sessionId = sessionIdOf(session);
}

int FDMIManager::FdmiFabricHandler::getNumberOfHBAs(Session* session, OID_t const& node) {
    if (!linksReady(session)) return 0;
    CVstlSingleLock hold(&m_lock, true);
    auto it = m_nodeLinks.find(oidText(node));
    return it == m_nodeLinks.end() ? 0 : static_cast<int>(it->second.size());
}

// Copies at most max identifiers and closes them with a zeroed one, so out needs room for max + 1.
// With max 2 and three adapters on the node, two are copied, out[2] is the end and the result is
// 2.
int FDMIManager::FdmiFabricHandler::getHBAOidSet(Session* session, OID_t const& node, int max, OID_t*& out) {
    if (max < 1 || out == nullptr) return 0;
    if (!linksReady(session)) {
        out[0].oid[0] = '\0';
        return 0;
    }
    CVstlSingleLock hold(&m_lock, true);
    int copied = 0;
    auto it = m_nodeLinks.find(oidText(node));
    if (it != m_nodeLinks.end()) {
        uint32_t id = sessionIdOf(session);
        for (auto const& hba : it->second) {
            if (copied >= max) break;
            setText(&out[copied], hba);
            out[copied].sessionId = id;
            ++copied;
        }
    }
    std::memset(&out[copied], 0, sizeof(OID_t));
    return copied;
}

// ---- manager -------------------------------------------------------------------------

FDMIManager::FDMIManager() = default;
FDMIManager::~FDMIManager() = default;

// Makes the manager on first use. The flag is set inside the factory, so only the call that really
// created it registers the event callbacks, and they are registered once.
FDMIManager* FDMIManager::instance() {
    bool made = false;
    FDMIManager* m = holderFDMIManager().create([&made] {
        made = true;
        return new FDMIManager();
    });
    // Registered outside the holder's lock: the event layer calls back into
    // instance() under its own lock.
    if (made) {
        RawEventRegistry::add(EVENT_HBA, &FDMIManager::fdmiEventCallback);
        RawEventRegistry::add(EVENT_FABRIC_CHANGE, &FDMIManager::fdmiEventCallback);
    }
    return m;
}

bool FDMIManager::exists() { return holderFDMIManager().get() != nullptr; }

void FDMIManager::dispose() {
    if (!exists()) return;
    // Callbacks are removed before the instance is destroyed, so new events stop being directed
    // here first.
    RawEventRegistry::remove(EVENT_HBA, &FDMIManager::fdmiEventCallback);
    RawEventRegistry::remove(EVENT_FABRIC_CHANGE, &FDMIManager::fdmiEventCallback);
    holderFDMIManager().destroy();
}

// Finds or makes the handler of the session's fabric; null only when the session has no fabric
// identifier. The pointer is used after the lock is released, which holds because no code in this
// file takes a handler out of the map.
FDMIManager::FdmiFabricHandler* FDMIManager::handlerFor(Session* session) {
    std::string fabric = SessionServices::get().fabricOID(session);
    if (fabric.empty()) return nullptr;
    CVstlSingleLock hold(&m_lock, true);
    std::unique_ptr<FdmiFabricHandler>& h = m_handlers[fabric];
    if (!h) h.reset(new FdmiFabricHandler());
    return h.get();
}

// Only looks up and, unlike handlerFor, creates nothing.
FDMIManager::FdmiFabricHandler* FDMIManager::handlerOf(Session* session) {
    std::string fabric = SessionServices::get().fabricOID(session);
    CVstlSingleLock hold(&m_lock, true);
    auto it = m_handlers.find(fabric);
    return it == m_handlers.end() ? nullptr : it->second.get();
}

int FDMIManager::buildHierarchy(Session* session) {
    if (session == nullptr) return ERR_NOT_FOUND;
    std::string fabric = SessionServices::get().fabricOID(session);
    if (fabric.empty()) return ERR_NOT_FOUND;
    FdmiFabricHandler* handler;
    {
        CVstlSingleLock hold(&m_lock, true);
        std::unique_ptr<FdmiFabricHandler>& h = m_handlers[fabric];
        // A handler an earlier read made stays off until the fabric is
        // built; one already in use is shared as it is.
        if (h && h->enabled()) return 0;
        if (!h) h.reset(new FdmiFabricHandler());
        handler = h.get();
    }
    // The load talks to the switch, so it runs after the manager's lock is released and does not
    // hold up sessions of other fabrics.
    return handler->buildHierarchy(session);
}

int FDMIManager::connectionLost(OID_t const& fabric) {
    FdmiFabricHandler* handler = nullptr;
    {
        CVstlSingleLock hold(&m_lock, true);
        auto it = m_handlers.find(oidText(fabric));
        if (it != m_handlers.end()) handler = it->second.get();
    }
    if (handler != nullptr) handler->connectionLost();
    return 0;
}

// The identifier is not used: each handler is told, whichever fabric changed.
int FDMIManager::fabricChanged(OID_t const&) {
    CVstlSingleLock hold(&m_lock, true);
    for (auto& h : m_handlers) h.second->fabricChanged();
    return 0;
}

// Run before adapter records are read, not before the lookups by port or node. Does nothing when
// no connection can be borrowed.
void FDMIManager::checkConnection(Session* session) {
    BorrowedRPCConn conn(handleOf(session), true);
    if (conn.get() != nullptr) conn.get()->checkConnection();
}

int FDMIManager::getHBAObject(Session* session, OID_t const& oid, ObjTypeHBA** out) {
    if (session == nullptr) return ERR_NOT_FOUND;
    checkConnection(session);
    FdmiFabricHandler* h = handlerFor(session);
    return h == nullptr ? ERR_NOT_FOUND : h->getHBAObject(session, oid, out);
}

int FDMIManager::getAllHBAObjects(Session* session, std::vector<ObjTypeGeneric*>& out) {
    if (session == nullptr) return ERR_NOT_FOUND;
    checkConnection(session);
    FdmiFabricHandler* h = handlerFor(session);
    return h == nullptr ? ERR_NOT_FOUND : h->getAllHBAObjects(session, out);
}

int FDMIManager::getAllHBAObjects(Session* session, ObjTypeHBA*** out) {
    if (session == nullptr) return ERR_NOT_FOUND;
    checkConnection(session);
    FdmiFabricHandler* h = handlerFor(session);
    return h == nullptr ? ERR_NOT_FOUND : h->getAllHBAObjects(session, out);
}

// With a null session or no fabric the record is left untouched; the handler's zeroing happens
// only once a handler is found.
void FDMIManager::getHBAInfo(Session* session, OID_t const& nport, ObjTypeNPort* record) {
    if (session == nullptr) return;
    FdmiFabricHandler* h = handlerFor(session);
    if (h != nullptr) h->getHBAInfo(session, nport, record);
}

void FDMIManager::getHBAOid(Session* session, OID_t const& nport, OID_t& out) {
    if (session == nullptr) return;
    FdmiFabricHandler* h = handlerFor(session);
    if (h != nullptr) h->getHBAOid(session, nport, out);
}

// A null session answers ERR_NOT_FOUND, while a session without a fabric counts as 0 adapters, so
// callers must tell an error code from a count.
int FDMIManager::getNumberOfHBAs(Session* session, OID_t const& node) {
    if (session == nullptr) return ERR_NOT_FOUND;
    FdmiFabricHandler* h = handlerFor(session);
    return h == nullptr ? 0 : h->getNumberOfHBAs(session, node);
}

int FDMIManager::getHBAOidSet(Session* session, OID_t const& node, int max, OID_t*& out) {
    if (session == nullptr) return ERR_NOT_FOUND;
    FdmiFabricHandler* h = handlerFor(session);
    return h == nullptr ? 0 : h->getHBAOidSet(session, node, max, out);
}

void FDMIManager::updateAll(API_eventInfoType* event) {
    CVstlSingleLock hold(&m_lock, true);
    for (auto& h : m_handlers) h.second->update(event);
}

// Directs an event to the fabric of the switch that reported it. A fabric change, or a reporter
// that matches no handler, goes to all handlers: a needless reload costs less than a stale cache.
void FDMIManager::update(API_eventInfoType* event) {
    if (event == nullptr) return;
    if (event->eventType == EVENT_FABRIC_CHANGE) {
        updateAll(event);
        return;
    }
    // The lookup works only if this identifier has the same text as the one SessionServices gives
    // for the fabric, since handlers are stored under that text.
    OID_t fabric = oidOf(event->reporterWwn, TYPE_FABRIC);
    CVstlSingleLock hold(&m_lock, true);
    auto it = m_handlers.find(oidText(fabric));
    if (it == m_handlers.end()) {
        updateAll(event);
        return;
    }
    FdmiFabricHandler* handler = it->second.get();
    // Released early so that the handler's own work does not run under the manager's lock;
    // updateAll, in contrast, keeps it because it walks the map.
    hold.unlock();
    handler->update(event);
}

void FDMIManager::ifExists(std::function<void(FDMIManager&)> const& f) { holderFDMIManager().with(f); }

// A delivery in flight while the manager is disposed finds none and makes
// none: the next library start makes a manager that registers afresh.
void FDMIManager::fdmiEventCallback(API_eventInfoType* event) {
    // No exception may pass into the event layer that called this.
    try {
        ifExists([event](FDMIManager& m) { m.update(event); });
    } catch (...) {
        // an event that cannot be handled only misses a refresh mark
    }
}
