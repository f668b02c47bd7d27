// The HTTP flavour of switch connection: reaches the proxy switch of a fabric
// through its embedded web server. Making it reads "switch.html" from the proxy
// switch and takes the switch's WWN and firmware version from it; the page
// reader of the adapter part serves the web-page topology readers.
#ifndef ADAPTERS_HTTP_HTTPCONNECTION_H
#define ADAPTERS_HTTP_HTTPCONNECTION_H

#include <cstdint>
#include <memory>

#include "adapters/http/HTTPAdapter.h"
#include "rpc/Fabric_Connection_Ifc.h"

class HTTPConnection : public Fabric_Connection_Ifc, public HTTPAdapter {
public:
    static char const *const PROXY_PAGE;   // "switch.html"

    // Reads the proxy page at once. Throws ConnectionException ("HTTP Connection
    // Failed", with the adapter's result as its code) when the page cannot be read.
    explicit HTTPConnection(ConnectionDescriptor const &descriptor);
    ~HTTPConnection() override;

    uint32_t hashCode() const override;
    bool equals(Vestrel_CollectionMember_Ifc const *other) const override;
    WWNAddress getFabricWWNAddress() const override;    // always throws
    FirmwareVersion getProxyVersion() const override;   // throws when unknown
    WWNAddress getProxyWWNAddress() const override;     // throws when unknown
    IPAddress getProxyIPAddress() const override;
    ProtocolDescriptor getProtocolDescriptor() const override;
    std::string getLoginUser() const override;
    std::string getLoginPassword() const override;
    ConnectionDescriptor getConnectionDescriptor() const override;
    void *getHandle() const override;
    ConnectionStatus checkStatus() override;
    void returnToPool() override;
    void passToClient() override;

    // Keeps the descriptor, points the adapter at the proxy address and reads
    // the proxy page; throws as the constructor does.
    void initialize(ConnectionDescriptor const &descriptor);
    // Reads the proxy page and takes the values of its "swWwn" and
    // "swFWVersion" lines; 0, or the adapter's result when the page could not
    // be read.
    int32_t getProxyInfo();

    // Value of one hexadecimal digit; 0 for any other character.
    static int unNibble(char c);
    // Value of length digits read in pairs (each pair one byte, high first).
    static int32_t unHex(char const *text, int length);
    // The 8 bytes of a WWN from eight two-digit groups with one separator
    // between them ("20:00:00:11:22:33:44:55"); digits missing from a shorter
    // text count as 0.
    static void unWWN(char const *text, unsigned char *bytes);

private:
    std::unique_ptr<ConnectionDescriptor> m_descriptor;
    std::unique_ptr<WWNAddress> m_proxyWWN;
    std::unique_ptr<FirmwareVersion> m_proxyVersion;
    int32_t m_status;
};

class HTTPConnectionFactory : public Fabric_Connection_Factory_Ifc {
public:
    // The one factory of the process, made on first use.
    static HTTPConnectionFactory *getInstance();

    ~HTTPConnectionFactory() override;
    // A new connection the caller gives back through destroyFabricConnection;
    // throws ConnectionException when the proxy page cannot be read.
    Fabric_Connection_Ifc *createFabricConnection(ConnectionDescriptor const &descriptor) const override;
    void destroyFabricConnection(Fabric_Connection_Ifc *connection) const override;

private:
    HTTPConnectionFactory();
};

#endif
