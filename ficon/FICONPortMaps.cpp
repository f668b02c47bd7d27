// Port maps and swapped-port tables of the FICON cache: which port a port of
// a switch is swapped with, as an OID.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ficon/FICONKinds.h"
#include "foundation/WWNUtil.h"

using namespace ficon_detail;

// ---- port map ------------------------------------------------------------------------

FICONManager::PortMap::PortMap() = default;

FICONManager::PortMap::~PortMap() { std::lock_guard<std::mutex> hold(m_lock); }

void FICONManager::PortMap::initPortMap(ms_gsw_msg const* message) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_ports.clear();
    m_ranges.clear();
    if (message == nullptr) return;
    long long names = message->wwns.wwns_val == nullptr ? 0 : message->wwns.wwns_len;
    m_ports.reserve(static_cast<size_t>(names));
    for (u_int i = 0; message->modules.modules_val != nullptr && i < message->modules.modules_len; ++i) {
        int first = message->modules.modules_val[i].v1;
        int last = message->modules.modules_val[i].v2;
        m_ranges.emplace_back(first, last);
        if (first == 0 && last == 0) continue;  // an empty module
        for (long long p = first; p <= last && p >= 0 && p < names; ++p) {
            __wwn w;
            std::memcpy(w.bytes, message->wwns.wwns_val[p], 8);
            m_ports.emplace_back(static_cast<int>(p), w);
        }
    }
    // Ranges ascend as a rule; where they do not, order by index with the
    // last entry of an index kept.
    auto byIndex = [](std::pair<int, __wwn> const& a, std::pair<int, __wwn> const& b) { return a.first < b.first; };
    if (std::is_sorted(m_ports.begin(), m_ports.end(), byIndex) &&
        std::adjacent_find(m_ports.begin(), m_ports.end(), [](auto const& a, auto const& b) {
            return a.first == b.first;
        }) == m_ports.end())
        return;
    std::stable_sort(m_ports.begin(), m_ports.end(), byIndex);
    std::vector<std::pair<int, __wwn>> kept;
    kept.reserve(m_ports.size());
    for (auto const& entry : m_ports) {
        if (!kept.empty() && kept.back().first == entry.first)
            kept.back() = entry;
        else
            kept.push_back(entry);
    }
    m_ports.swap(kept);
}

void FICONManager::PortMap::getPortOid(int index, OID_t& result) {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = std::lower_bound(m_ports.begin(), m_ports.end(), index,
                               [](std::pair<int, __wwn> const& entry, int i) { return entry.first < i; });
    std::string key;
    if (it != m_ports.end() && it->first == index) WWNUtil::keyFromTypeWWN(1, it->second, key);
    setOidText(result, key);
}

bool FICONManager::PortMap::moduleIndex(int module, int port, int& index) {
    std::lock_guard<std::mutex> hold(m_lock);
    size_t slot = module <= 1 ? 0 : static_cast<size_t>(module) - 1;
    if (module < 0 || slot >= m_ranges.size()) return false;
    std::pair<int, int> range = m_ranges[slot];
    if (range.first == 0 && range.second == 0) return false;
    long long at = static_cast<long long>(range.first) + port;
    if (range.first < 0 || at > range.second) return false;
    index = static_cast<int>(at);
    return true;
}

// ---- swapped-port table --------------------------------------------------------------

FICONManager::SwappedPortMap::SwappedPortMap() = default;

FICONManager::SwappedPortMap::~SwappedPortMap() { cleanPortMap(); }

void FICONManager::SwappedPortMap::cleanPortMap() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_entries.clear();
}

size_t FICONManager::SwappedPortMap::size() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_entries.size();
}

void FICONManager::SwappedPortMap::fill(swapped_port_t const* records, int count) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_entries.clear();
    for (int i = 0; records != nullptr && i < count; ++i) {
        SwappedPortEntry e{records[i].v1, records[i].v2, records[i].v3, records[i].v4};
        m_entries.emplace(e.value_2, e);  // a later record of the same port is dropped
    }
    m_refresh.store(false);
}

void FICONManager::SwappedPortMap::refresh(Fabric_Connection_Impl_RPC* rpc, char* wwn) {
    if (rpc == nullptr) return;
    swapped_port_t* records = nullptr;
    int count = 0;
    ZIRE_FICON_Impl access(rpc);
    if (access.getSwappedPort(wwn, &records, &count) != 0) return;  // the old entries stay
    fill(records, count);
    if (records != nullptr) freeMemoryObject(records);
}

void FICONManager::SwappedPortMap::refresh(void* handle, char* wwn) {
    if (handle == nullptr) return;
    PrimaryConnection conn(handle);
    refresh(conn.get(), wwn);
}

void FICONManager::SwappedPortMap::getSwappedPortOid(unsigned long sessionId, void* handle, char* wwn,
                                                     PortMap* portMap, OID_t const& port, int module,
                                                     unsigned short portNumber, OID_t& result) {
    if (m_refresh.load()) refresh(handle, wwn);
    // The port's index: from its module's own port range when the port map
    // knows it; otherwise module 0 counts from 0 and modules 1 to 6 by 16
    // ports each. A higher module without a known range has no index that
    // could be trusted (it would name a port of module m - 6): no answer.
    int index = -1;
    bool known = portMap != nullptr && portMap->moduleIndex(module, portNumber, index);
    if (!known) {
        if (module == 0)
            index = portNumber;
        else if (module >= 1 && module <= 6)
            index = (module - 1) * 16 + portNumber;
        else
            index = -1;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = index < 0 ? m_entries.end() : m_entries.find(index);
    if (it == m_entries.end()) {
        setOidText(result, std::string());
        return;
    }
    if (portMap != nullptr) {
        portMap->getPortOid(it->second.value_1, result);
    } else if (it->second.value_1 < 0 || it->second.value_1 > 255) {
        // The partner goes into the port WWN's byte of the port number: a
        // number beyond it would name another port.
        setOidText(result, std::string());
    } else {
        std::string text = oidText(port);
        char partner[16];
        std::snprintf(partner, sizeof partner, "%02x", static_cast<unsigned>(it->second.value_1));
        if (text.size() >= 8) {
            text[6] = partner[0];
            text[7] = partner[1];
        }
        setOidText(result, text);
    }
    result.sessionId = static_cast<uint32_t>(sessionId);
}

// ---- the handler's tables --------------------------------------------------------------

void FICONManager::FiconFabricHandler::initPortMap(std::string const& switchOid, ms_gsw_msg const* message) {
    std::shared_ptr<PortMap> map;
    {
        std::lock_guard<std::mutex> hold(m_tableLock);
        std::shared_ptr<PortMap>& slot = m_portMaps[switchOid];
        if (!slot) slot = std::make_shared<PortMap>();
        map = slot;
    }
    map->initPortMap(message);
}

bool FICONManager::FiconFabricHandler::anySwappedPort(void* handle) {
    if (!m_swappedLoaded.load()) initSwappedPort(handle);
    std::lock_guard<std::mutex> hold(m_tableLock);
    return !m_swappedTables.empty();
}

void FICONManager::FiconFabricHandler::initSwappedPort(void* handle) {
    if (handle == nullptr) return;
    struct Read {
        std::string key;
        unsigned char wwn[8];
        bool ok = false;
        std::vector<swapped_port_t> records;
    };
    std::vector<Read> reads;
    uint64_t invalidations = m_invalidations.load();
    {
        PrimaryConnection conn(handle);
        if (conn.get() == nullptr) return;
        ie_list_result list;
        std::memset(&list, 0, sizeof list);
        if (conn.get()->ie_list_1(nullptr, &list) != RPC_SUCCESS) return;  // tried again on the next use
        // Switches whose element code reads above "?3" in its second
        // character and above "0" in its third carry swapped-port tables.
        for (u_int i = 0; list.entries.entries_val != nullptr && i < list.entries.entries_len; ++i) {
            ie_entry const& e = list.entries.entries_val[i];
            if (!(e.text2[1] > '3' && e.text2[2] > '0')) continue;
            Read r;
            std::memcpy(r.wwn, e.wwn, 8);
            __wwn w;
            std::memcpy(w.bytes, e.wwn, 8);
            WWNUtil::keyFromTypeWWN(2, w, r.key);
            reads.push_back(r);
        }
        conn.get()->xdr_free(reinterpret_cast<xdrproc_t>(xdr_ie_list_result), &list);
        // Every switch's swapped ports are read before the tables change, so
        // no lock is held while the switches answer.
        for (Read& r : reads) {
            swapped_port_t* records = nullptr;
            int count = 0;
            ZIRE_FICON_Impl access(conn.get());
            if (access.getSwappedPort(reinterpret_cast<char*>(r.wwn), &records, &count) != 0) continue;
            r.ok = true;
            if (records != nullptr) {
                r.records.assign(records, records + count);
                freeMemoryObject(records);
            }
        }
    }
    std::lock_guard<std::mutex> hold(m_tableLock);
    // The port maps are made again when the object model builds the ports.
    m_swappedTables.clear();
    m_portMaps.clear();
    for (Read const& r : reads) {
        std::shared_ptr<SwappedPortMap>& table = m_swappedTables[r.key];
        if (!table) table = std::make_shared<SwappedPortMap>();
        if (r.ok) table->fill(r.records.data(), static_cast<int>(r.records.size()));
    }
    // A swap reported while the switches were read leaves the tables to be
    // read again.
    m_swappedLoaded.store(true);
    if (m_invalidations.load() != invalidations) m_swappedLoaded.store(false);
}

void FICONManager::FiconFabricHandler::getSwappedPortOid(unsigned long sessionId, void* handle,
                                                          std::string const& switchOid, char* wwn, OID_t const& port,
                                                          int module, unsigned short portNumber, OID_t& result) {
    std::shared_ptr<PortMap> map;
    std::shared_ptr<SwappedPortMap> table;
    {
        std::lock_guard<std::mutex> hold(m_tableLock);
        auto pm = m_portMaps.find(switchOid);
        if (pm != m_portMaps.end()) map = pm->second;
        std::shared_ptr<SwappedPortMap>& slot = m_swappedTables[switchOid];
        if (!slot) slot = std::make_shared<SwappedPortMap>();
        table = slot;
    }
    table->getSwappedPortOid(sessionId, handle, wwn, map.get(), port, module, portNumber, result);
}

void FICONManager::FiconFabricHandler::swappedPortMapNeedRefresh() {
    std::lock_guard<std::mutex> hold(m_tableLock);
    for (auto& t : m_swappedTables) t.second->needRefresh();
}

void FICONManager::FiconFabricHandler::cleanSwappedPortList() {
    std::lock_guard<std::mutex> hold(m_tableLock);
    m_swappedTables.clear();
    m_portMaps.clear();
}

size_t FICONManager::FiconFabricHandler::swappedPortTableCount() {
    std::lock_guard<std::mutex> hold(m_tableLock);
    return m_swappedTables.size();
}

size_t FICONManager::FiconFabricHandler::portMapCount() {
    std::lock_guard<std::mutex> hold(m_tableLock);
    return m_portMaps.size();
}

std::shared_ptr<FICONManager::SwappedPortMap> FICONManager::FiconFabricHandler::swappedPortTable(
    std::string const& switchOid) {
    std::lock_guard<std::mutex> hold(m_tableLock);
    auto it = m_swappedTables.find(switchOid);
    return it == m_swappedTables.end() ? nullptr : it->second;
}
