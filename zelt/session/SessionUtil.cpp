#include "zelt/session/SessionUtil.h"

#include <memory>
#include <mutex>
#include <string>

#include "foundation/FirmwareVersion.h"
#include "foundation/ProtocolDescriptor.h"
#include "rpc/ConnectionDescriptor.h"
#include "rpc/Fabric_Connection_Factory_Impl_RPC.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "connection/InstanceHolder.h"

ProxyConnectionInfo::ProxyConnectionInfo(Fabric_Connection_Impl_RPC* connection, FabricProxyEntry const& entry,
                                         long status)
    : connection_(connection), entry_(new FabricProxyEntry(entry)), status_(status) {}

ProxyConnectionInfo::ProxyConnectionInfo(long status) : connection_(nullptr), entry_(nullptr), status_(status) {}

ProxyConnectionInfo::~ProxyConnectionInfo() { delete entry_; }

FabricProxyEntry* ProxyConnectionInfo::getProxyEntry() { return entry_; }

Fabric_Connection_Impl_RPC* ProxyConnectionInfo::getConnection() { return connection_; }

long ProxyConnectionInfo::getStatus() { return status_; }

namespace {
InstanceHolder<SessionUtil>& holder() {
    static InstanceHolder<SessionUtil> h;
    return h;
}
}  // namespace

void SessionUtil::initialize() { holder().create(); }

void SessionUtil::shutdown() { holder().destroy(); }

SessionUtil* SessionUtil::getSessionUtil() { return holder().get(); }

SessionUtil::~SessionUtil() = default;

Fabric_Connection_Impl_RPC* SessionUtil::createRPCConnection(FabricProxyEntry const& entry, int securityMode) {
    return Fabric_Connection_Factory_Impl_RPC::createRPCConnection(entry, securityMode);
}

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

    void take(Fabric_Connection_Impl_RPC* c, FabricProxyEntry const& e, FirmwareVersion const* v) {
        drop();
        connection = c;
        entry.reset(new FabricProxyEntry(e));
        if (v != nullptr)
            version.reset(new FirmwareVersion(*v));
    }
    void drop() {
        SessionUtil::destroyRPCConnection(connection);
        connection = nullptr;
        entry.reset();
        version.reset();
    }
    ProxyConnectionInfo* result(long status) {
        if (connection == nullptr)
            return new ProxyConnectionInfo(status);
        ProxyConnectionInfo* info = new ProxyConnectionInfo(connection, *entry, 0);
        connection = nullptr;
        return info;
    }
    ~Choice() { drop(); }
};

}  // namespace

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
            continue;
        }
        std::unique_ptr<FirmwareVersion> version;
        try {
            version.reset(new FirmwareVersion(c->getProxyVersion()));
        } catch (ConnectionException const&) {
            try {
                c->getFabricWWNAddress();
                if (chosen.connection == nullptr) {
                    FirmwareVersion assumed("v2.2");
                    chosen.take(c, entry, &assumed);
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
        if (chosen.connection == nullptr || chosen.version == nullptr || chosen.version->compareVersion(*version) < 0) {
            chosen.take(c, entry, version.get());
            status = 0;
        } else {
            destroyRPCConnection(c);
        }
    }
    return chosen.result(status);
}
