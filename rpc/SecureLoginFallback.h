// The one rule for falling back from the secure login to the plain login.
//
// The secure login is tried first. A connection made for a secure fabric
// never falls back. Any other connection falls back to the plain login when
// the secure login fails with a security-downgrade code: the switch offers no
// secure login, its certificate cannot be used or verified (also when no
// trust anchor is configured), or it answers with a downgrade status. A plain
// login would be sent anyway to a switch that says it offers no secure login,
// so refusing it after a certificate failure would gain nothing and leave such
// switches unreachable. A secure login the switch refuses ("Secure login
// access denied", -14) is no downgrade. Each fallback is traced with its
// reason (code and text), never with a credential.
#ifndef RPC_SECURELOGINFALLBACK_H
#define RPC_SECURELOGINFALLBACK_H

#include <functional>
#include <string>

#include "rpc/ConnectionException.h"
#include "rpc/RPCSecureSig.h"

class Fabric_Connection_Impl_RPC;

class SecureLoginFallback {
public:
    // -60712 and -10301 (switch statuses), -10300 ("Null RPC response.",
    // "No switch certificate."), -10023 ("Authentication error", or a secure
    // way that reached no switch) and -1 ("Signature encryption failure.":
    // the switch certificate could not be used or verified).
    static bool isDowngradeCode(long code);

    // Whether a connection of that security mode (ConnectionDescriptor) may
    // try the plain login after its secure login failed so.
    static bool mayFallBack(int securityMode, ConnectionException const& failure);

    // The reason a fallback is traced with: "secure login to <address>
    // failed (<code>: <text>); trying the plain login".
    static std::string reason(std::string const& address, ConnectionException const& failure);

    // The address a fallback names, formed only once the fallback is traced.
    using AddressText = std::function<std::string()>;

    // Traces a fallback under the category with the method name.
    static void traceFallback(char const* category, char const* method, AddressText const& address,
                              ConnectionException const& failure);

    // Logs the connection in: the secure login, then, when the rule allows it
    // for the connection's security mode, the plain login (traced under the
    // category with the method name). Throws the ConnectionException of the
    // secure login when no fallback is allowed, else that of the plain login.
    static RPCSecureSig login(Fabric_Connection_Impl_RPC const& connection, char const* category,
                              char const* method);
};

#endif
