/*
 * Opens client sessions on a fabric: one proxy switch is chosen among the entries, logged in to
 * and wrapped in a ClientSession. The public opener runs this the secure way first and repeats it
 * the plain way only if mayFallBack agrees. A connection is owned by one holder at a time: Choice
 * while candidates are compared, then ConnectionGuard during the login, then the session.
 * ProxyConnectionInfo only carries the pointer between the first two and never closes it. The set
 * of secure fabrics is shared by all threads under g_secureLock and steers the fallback.
 */
#include "zelt/session/SessionUtil.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <set>

#include "connection/ClientSession.h"
#include "connection/InstanceHolder.h"
#include "foundation/ApiTrace.h"
#include "foundation/FirmwareVersion.h"
#include "foundation/LogManager.h"
#include "foundation/ProtocolDescriptor.h"
#include "rpc/ConnectionDescriptor.h"
#include "rpc/Fabric_Connection_Factory_Impl_RPC.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "rpc/SecureLoginFallback.h"
#include "zelt/session/FabricIdentity.h"

ProxyConnectionInfo::ProxyConnectionInfo(Fabric_Connection_Impl_RPC* connection, FabricProxyEntry const& entry,
                                         long status)
    : connection_(connection), entry_(new FabricProxyEntry(entry)), status_(status) {}

// The failure form leaves both pointers null, so callers must test getConnection() before they
// dereference getProxyEntry().
ProxyConnectionInfo::ProxyConnectionInfo(long status) : connection_(nullptr), entry_(nullptr), status_(status) {}

ProxyConnectionInfo::~ProxyConnectionInfo() { delete entry_; }

FabricProxyEntry* ProxyConnectionInfo::getProxyEntry() { return entry_; }

Fabric_Connection_Impl_RPC* ProxyConnectionInfo::getConnection() { return connection_; }

long ProxyConnectionInfo::getStatus() { return status_; }

namespace {
InstanceHolder<SessionUtil>& holder() {
    // A function-local static is built on first use, so the holder does not depend on the
    // initialization order of other source files.
    static InstanceHolder<SessionUtil> h;
    return h;
}
}  // namespace

void SessionUtil::initialize() { holder().create(); }

namespace {
std::mutex g_secureLock;
std::set<WWNAddress>& secureFabrics() {
    static std::set<WWNAddress> fabrics;
    return fabrics;
}
}  // namespace

void SessionUtil::shutdown() {
    holder().destroy();
    // Clearing the set makes a later initialize() start with no fabric remembered as secure.
    std::lock_guard<std::mutex> hold(g_secureLock);
    secureFabrics().clear();
}

SessionUtil* SessionUtil::getSessionUtil() { return holder().get(); }

SessionUtil::~SessionUtil() = default;

Fabric_Connection_Impl_RPC* SessionUtil::createRPCConnection(FabricProxyEntry const& entry, int securityMode) {
    return Fabric_Connection_Factory_Impl_RPC::createRPCConnection(entry, securityMode);
}

// The proxy choosers use this form, so candidates are compared before any login and
// openFabricSession logs in on the winner alone.
Fabric_Connection_Impl_RPC* SessionUtil::createRPCConnection(FabricProxyEntry const& entry) {
    return createRPCConnection(entry, ConnectionDescriptor::INT_UNKNOWN_MODE);
}

void SessionUtil::destroyRPCConnection(Fabric_Connection_Impl_RPC* connection) {
    Fabric_Connection_Factory_Impl_RPC::destroyRPCConnection(connection);
}

namespace {

// The connection chosen so far, closed unless it is handed out.
struct Choice {
    Fabric_Connection_Impl_RPC* connection = nullptr;
    std::unique_ptr<FabricProxyEntry> entry;
    std::unique_ptr<FirmwareVersion> version;

    // Closes the connection held so far before storing the new one. The arguments must therefore
    // not be this object's own connection, entry or version, which drop() frees.
    void take(Fabric_Connection_Impl_RPC* c, FabricProxyEntry const& e, FirmwareVersion const* v) {
        drop();
        connection = c;
        entry.reset(new FabricProxyEntry(e));
        if (v != nullptr)
            version.reset(new FirmwareVersion(*v));
    }
    void drop() {
        // This also runs with a null connection, on the first take() and after result(), so
        // destroyRPCConnection has to accept null.
        SessionUtil::destroyRPCConnection(connection);
        connection = nullptr;
        entry.reset();
        version.reset();
    }
    // The status counts only when nothing was chosen; a chosen connection is reported with 0
    // whatever failed on the way.
    ProxyConnectionInfo* result(long status) {
        if (connection == nullptr)
            return new ProxyConnectionInfo(status);
        ProxyConnectionInfo* info = new ProxyConnectionInfo(connection, *entry, 0);
        // Cleared only after the record exists: if its construction throws, the destructor still
        // closes the connection, and afterwards it no longer does.
        connection = nullptr;
        return info;
    }
    ~Choice() { drop(); }
};

}  // namespace

// The first primary switch ends the search; without one, the first switch that answered is used.
// If A fails, B answers as not primary and C is primary, B is held for a while, then closed when C
// is taken.
ProxyConnectionInfo* SessionUtil::getOptimalSecureProxyConnection(std::vector<FabricProxyEntry>& entries) {
    Choice chosen;
    long status = 0;
    for (FabricProxyEntry const& entry : entries) {
        Fabric_Connection_Impl_RPC* c = nullptr;
        try {
            c = createRPCConnection(entry);
            if (c->isPrimaryFCS()) {
                chosen.take(c, entry, nullptr);
                break;
            }
            if (chosen.connection == nullptr)
                chosen.take(c, entry, nullptr);
            else
                destroyRPCConnection(c);
        } catch (ConnectionException const&) {
            // c is null here if the connection could not be made, and open if the isPrimaryFCS()
            // query failed.
            destroyRPCConnection(c);
            if (chosen.connection == nullptr)
                status = -10023;
        }
    }
    return chosen.result(status);
}

ProxyConnectionInfo* SessionUtil::getOptimalNonsecureProxyConnection(std::vector<FabricProxyEntry>& entries) {
    Choice chosen;
    long status = 0;
    for (FabricProxyEntry const& entry : entries) {
        Fabric_Connection_Impl_RPC* c = nullptr;
        try {
            c = createRPCConnection(entry);
        } catch (ConnectionException const&) {
            // A switch that cannot be reached leaves the status alone. If none can be reached the
            // result is a null connection with status 0, which openFabricSession reports as
            // -10023.
            continue;
        }
        std::unique_ptr<FirmwareVersion> version;
        try {
            version.reset(new FirmwareVersion(c->getProxyVersion()));
        } catch (ConnectionException const&) {
            try {
                // The address is discarded: the call only probes whether the switch still answers.
                // If it does, it may serve as a last resort with an assumed version, but never
                // displaces a switch already chosen.
                c->getFabricWWNAddress();
                if (chosen.connection == nullptr) {
                    FirmwareVersion assumed("v2.2");
                    chosen.take(c, entry, &assumed);
                    // An earlier entry may have left -10029 behind, so the status is reset once a
                    // switch is chosen.
                    status = 0;
                } else {
                    destroyRPCConnection(c);
                }
            } catch (ConnectionException const&) {
                if (chosen.connection == nullptr)
                    status = -10029;
                destroyRPCConnection(c);
            }
            continue;
        }
        // Only a strictly higher version replaces the choice, so equal versions keep the earlier
        // entry. With v5.0, v6.1 and v6.1, the second replaces the first and the third is closed.
        if (chosen.connection == nullptr || chosen.version == nullptr || chosen.version->compareVersion(*version) < 0) {
            chosen.take(c, entry, version.get());
            status = 0;
        } else {
            destroyRPCConnection(c);
        }
    }
    return chosen.result(status);
}

// ---- opening a session -------------------------------------------------------------

namespace {

template <class Text>
void traceSession(char const* method, Text&& text) {
    zelt::apiTrace(Vstl_Session, "", method, __FILE__, __LINE__, std::forward<Text>(text));
}

// Destroys a chosen connection unless it was handed on.
struct ConnectionGuard {
    // Covers the time between choice and session: a login that throws, or a retry with another
    // switch, closes the connection on leaving the scope.
    Fabric_Connection_Impl_RPC* connection;
    ~ConnectionGuard() { SessionUtil::destroyRPCConnection(connection); }
    Fabric_Connection_Impl_RPC* release() {
        Fabric_Connection_Impl_RPC* c = connection;
        connection = nullptr;
        return c;
    }
};

}  // namespace

void SessionUtil::markSecureFabric(WWNAddress const& fabric) {
    // A null address stands for no particular fabric; storing it would make every fabric whose
    // address is unknown count as secure.
    if (fabric.isNullWWN()) return;
    std::lock_guard<std::mutex> hold(g_secureLock);
    secureFabrics().insert(fabric);
}

bool SessionUtil::isKnownSecureFabric(WWNAddress const& fabric) {
    std::lock_guard<std::mutex> hold(g_secureLock);
    return secureFabrics().count(fabric) != 0;
}

bool SessionUtil::mayFallBack(ConnectionException const& failure, SecureLoginFallback::AddressText const& address,
                              WWNAddress const* fabric) {
    bool secureFabric = fabric != nullptr && isKnownSecureFabric(*fabric);
    int mode = secureFabric ? ConnectionDescriptor::INT_SECURE_SAN_MODE : ConnectionDescriptor::INT_UNKNOWN_MODE;
    if (SecureLoginFallback::mayFallBack(mode, failure)) {
        SecureLoginFallback::traceFallback(Vstl_Session, "SessionUtil::openFabricSession", address, failure);
        return true;
    }
    // Traces only the case where the code alone would have allowed a downgrade and the known
    // secure fabric forbids it. Other failures return false untraced.
    if (secureFabric && SecureLoginFallback::isDowngradeCode(failure.getCode()))
        traceSession("SessionUtil::openFabricSession", [&] {
            return "secure login to " + address() + " failed (" + std::to_string(failure.getCode()) + ": " +
                   failure.getMessage() + "); fabric " + fabric->toString() + " is in secure mode: no plain login";
        });
    return false;
}

// Without a match the list stays as it was; openFabricSession notices this by the unchanged size
// and rethrows instead of looping.
void SessionUtil::removeProxyEntry(std::vector<FabricProxyEntry>& entries, FabricProxyEntry entry) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (*it == entry) {
            entries.erase(it);
            return;
        }
    }
}

ClientSession* SessionUtil::openFabricSession(FabricIdentity& identity) {
    try {
        return openFabricSession(identity, true);
    } catch (ConnectionException const& e) {
        WWNAddress fabric = identity.getFabricAddress();
        // The bare throw passes on the original secure failure, not a new one.
        if (!mayFallBack(e, [&] { return "fabric " + fabric.toString(); }, &fabric)) throw;
    }
    return openFabricSession(identity, false);
}

ClientSession* SessionUtil::openFabricSession(FabricIdentity& identity, bool secure) {
    std::vector<FabricProxyEntry> entries = identity.getProxyEntryListClone();
    // Each pass returns, throws or removes one entry, so the loop ends. With three switches all
    // answering -14, the list shrinks to 2 and then 1, and the third refusal is thrown.
    for (;;) {
        std::unique_ptr<ProxyConnectionInfo> info(secure ? getOptimalSecureProxyConnection(entries)
                                                         : getOptimalNonsecureProxyConnection(entries));
        if (info->getStatus() != 0) throw ConnectionException("Unable to establish session.", info->getStatus());
        // Status 0 with no connection also arises from an empty entry list.
        if (info->getConnection() == nullptr) throw ConnectionException("Unable to establish session.", -10023);
        ConnectionGuard chosen{info->getConnection()};
        FabricProxyEntry entry(*info->getProxyEntry());
        try {
            if (secure)
                chosen.connection->loginRPCSecure_const();
            else
                chosen.connection->loginRPC_const();
        } catch (ConnectionException const& e) {
            size_t before = entries.size();
            if (secure || e.getCode() != -14 || before < 2) throw;
            // The switch refuses the user's access level: try the others.
            removeProxyEntry(entries, entry);
            if (entries.size() == before) throw;
            traceSession("SessionUtil::openFabricSession",
                         [&] { return std::string("access level refused by ") + entry.getProxyAddress().c_str() +
                             ", choosing among the other proxy switches"; });
            continue;
        }
        // Reconnections log in the way this login went.
        chosen.connection->setFabricSecurityMode(secure ? ConnectionDescriptor::INT_SECURE_SAN_MODE
                                                        : ConnectionDescriptor::INT_NON_SECURE_SAN_MODE);
        ClientSession* session = new ClientSession(entry, chosen.connection, secure);
        // Released only after the session is constructed, so that a failing construction still
        // closes the connection.
        chosen.release();
        return session;
    }
}
