/*
 * Logs a connection in by the secure way first and decides from the failure's code and the
 * connection's security mode whether the plain way may follow. A failure that may not fall back
 * leaves login unchanged; one that may is traced before the plain login is tried.
 */
#include "rpc/SecureLoginFallback.h"

#include "foundation/LogManager.h"
#include "rpc/ConnectionDescriptor.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"

bool SecureLoginFallback::isDowngradeCode(long code) {
    switch (code) {
    case -60712:
    case -10300:
    case -10301:
    case -10023:
    case -1:
        return true;
    default:
        return false;
    }
}

// Both conditions must hold: in INT_SECURE_SAN_MODE even -60712 gives false, and in another mode
// -14 does too, since it is not among the listed codes.
bool SecureLoginFallback::mayFallBack(int securityMode, ConnectionException const& failure) {
    return securityMode != ConnectionDescriptor::INT_SECURE_SAN_MODE && isDowngradeCode(failure.getCode());
}

std::string SecureLoginFallback::reason(std::string const& address, ConnectionException const& failure) {
    return "secure login to " + address + " failed (" + std::to_string(failure.getCode()) + ": " +
           failure.getMessage() + "); trying the plain login";
}

void SecureLoginFallback::traceFallback(char const* category, char const* method, AddressText const& address,
                                        ConnectionException const& failure) {
    if (!LogManager::mayTrace(category)) return;  // no reason text while the category is not traced
    LogManager::trace(category, "", method, reason(address(), failure).c_str(), __FILE__, __LINE__);
}

RPCSecureSig SecureLoginFallback::login(Fabric_Connection_Impl_RPC const& connection, char const* category,
                                        char const* method) {
    ConnectionDescriptor descriptor = connection.getConnectionDescriptor();
    try {
        return connection.loginRPCSecure_const();
    } catch (ConnectionException const& e) {
        // The bare throw passes on the original exception object. Exceptions of other types are
        // not caught here and end the login too.
        if (!mayFallBack(descriptor.getFabricSecurityMode(), e)) throw;
        // Captures the descriptor by reference, which is sound because the function is called, if
        // at all, before this block ends.
        auto address = [&] { return std::string(descriptor.getProxyEntry().getProxyAddress().c_str()); };
        traceFallback(category, method, address, e);
    }
    // Stands outside the catch block, so a failure of the plain login reaches the caller as its
    // own exception, with no second fallback.
    return connection.loginRPC_const();
}
