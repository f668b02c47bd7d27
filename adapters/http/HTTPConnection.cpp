/*
 * Makes a switch connection by reading one web page and picking two values from it. The
 * constructor calls initialize, which copies the descriptor, sets the remote host and runs
 * getProxyInfo; that fetches the page through the inherited GetDataPage and stores the WWN and
 * firmware version. The getters then answer from these stored values or from the descriptor,
 * without going to the network. HTTPConnectionFactory creates and deletes such connections for
 * callers that know only the interface.
 */
#include "adapters/http/HTTPConnection.h"

#include <cstring>
#include <new>

#include "adapters/http/HTTPResult.h"
#include "adapters/http/HTTPTrace.h"
#include "foundation/AttributeUtil.h"
#include "foundation/StringUtil.h"

char const *const HTTPConnection::PROXY_PAGE = "switch.html";

namespace {
const char *const KEY_WWN = "swWwn";
const char *const KEY_VERSION = "swFWVersion";

// Whether line holds key; value is then what follows the key and the one
// separator after it (empty when the line ends there).
bool valueAfter(std::string const &line, char const *key, std::string &value)
{
    // The key may stand anywhere in the line, and the separator can be any single character. In
    // "swWwn=20:00" the key is at 0 and 5 long, so the value starts at 6 and is "20:00"; "swWwn"
    // alone gives an empty value.
    std::size_t at = line.find(key);
    if (at == std::string::npos)
        return false;
    std::size_t pos = at + std::strlen(key) + 1;
    value = pos < line.size() ? line.substr(pos) : std::string();
    return true;
}
} // namespace

HTTPConnection::HTTPConnection(ConnectionDescriptor const &descriptor)
    : m_status(ConnectionStatus::CS_FAILURE())
{
    initialize(descriptor);
}

HTTPConnection::~HTTPConnection() {}

void HTTPConnection::initialize(ConnectionDescriptor const &descriptor)
{
    HTTP_TRACE_ENTER("initialize");
    m_descriptor.reset(new ConnectionDescriptor(descriptor));
    std::string address = m_descriptor->getProxyEntry().addressText();
    HTTPTrace::message([&] { return "Remote IP = " + address; });
    // With an empty address the adapter keeps the remote host it already had.
    if (!address.empty())
        setRemoteHost(address);
    int32_t rc = getProxyInfo();
    HTTP_TRACE_EXIT("initialize");
    // A connection whose switch cannot be read is of no use to anyone: making
    // it fails rather than handing out a connection that only looks made.
    if (rc != HTTP_OK)
        throw ConnectionException("HTTP Connection Failed", static_cast<long>(rc));
}

int32_t HTTPConnection::getProxyInfo()
{
    std::list<std::string> *lines = nullptr;
    int32_t rc = GetDataPage(PROXY_PAGE, &lines);
    if (rc == HTTP_OK && lines != nullptr) {
        for (std::string const &line : *lines) {
            std::string value;
            // Without a WWN line the page still counts as read and the result is 0, so the
            // connection gets made, yet checkStatus reports failure and getProxyWWNAddress throws.
            // If several lines hold the key, the last one wins.
            if (valueAfter(line, KEY_WWN, value)) {
                unsigned char bytes[WWNAddress::INT_WWN_LEN];
                unWWN(value.c_str(), bytes);
                m_proxyWWN.reset(new WWNAddress(bytes));
                m_status = ConnectionStatus::CS_SUCCESS();
            }
            // Tested apart from the WWN, so one line can supply both values. The version has no
            // influence on m_status.
            if (valueAfter(line, KEY_VERSION, value))
                m_proxyVersion.reset(new FirmwareVersion(value.c_str()));
        }
    }
    HTTP_TRACE_EXIT("getProxyInfo");
    return rc;
}

int HTTPConnection::unNibble(char c)
{
    int v = StringUtil::hexDigit(c);
    return v < 0 ? 0 : v;
}

int32_t HTTPConnection::unHex(char const *text, int length)
{
    uint32_t value = 0;
    if (text == nullptr)
        return 0;
    // "01F4" gives 1 * 256 + 244 = 500. An odd last digit is ignored, and beyond eight digits the
    // leading bytes drop out of the 32 bits. The loop does not look for a terminator, so text must
    // hold at least length characters.
    for (int i = 0; i + 1 < length; i += 2)
        value = value * 256u + static_cast<uint32_t>(16 * unNibble(text[i]) + unNibble(text[i + 1]));
    return static_cast<int32_t>(value);
}

void HTTPConnection::unWWN(char const *text, unsigned char *bytes)
{
    // The target must have room for WWNAddress::INT_WWN_LEN bytes; a null target is ignored.
    if (bytes == nullptr)
        return;
    // Read within the text: what is missing of the 23 characters counts as 0.
    __wwn wwn;
    unPrettyWWN(text, &wwn);
    std::memcpy(bytes, wwn.bytes, WWNAddress::INT_WWN_LEN);
}

uint32_t HTTPConnection::hashCode() const
{
    HTTP_TRACE_ENTER("hashCode");
    // Based on the object's address, which fits equals comparing identity. Where pointers are
    // wider than 32 bits the upper part is lost, so different connections can share a hash.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
}

bool HTTPConnection::equals(Vestrel_CollectionMember_Ifc const *other) const
{
    HTTP_TRACE_ENTER("equals");
    // Two connections to the same switch are not equal. The cast selects the base part that other
    // points to, whose address can differ from that of the whole object.
    return other == static_cast<Vestrel_CollectionMember_Ifc const *>(this);
}

WWNAddress HTTPConnection::getFabricWWNAddress() const
{
    HTTP_TRACE_ENTER("getFabricWWNAddress");
    throw ConnectionException("Unsupported operation.");
}

FirmwareVersion HTTPConnection::getProxyVersion() const
{
    HTTP_TRACE_ENTER("getProxyVersion");
    // Still unset when the page had no line with the version key.
    if (!m_proxyVersion)
        throw ConnectionException("Unavailable.");
    return *m_proxyVersion;
}

WWNAddress HTTPConnection::getProxyWWNAddress() const
{
    HTTP_TRACE_ENTER("getProxyWWNAddress");
    if (!m_proxyWWN)
        throw ConnectionException("Unavailable.");
    return *m_proxyWWN;
}

IPAddress HTTPConnection::getProxyIPAddress() const
{
    HTTP_TRACE_ENTER("getProxyIPAddress");
    return m_descriptor->getProxyEntry().getProxyAddress();
}

ProtocolDescriptor HTTPConnection::getProtocolDescriptor() const
{
    HTTP_TRACE_ENTER("getProtocolDescriptor");
    return m_descriptor->getProtocolDescriptor();
}

std::string HTTPConnection::getLoginUser() const
{
    HTTP_TRACE_ENTER("getLoginUser");
    return m_descriptor->getProxyEntry().getUser();
}

std::string HTTPConnection::getLoginPassword() const
{
    HTTP_TRACE_ENTER("getLoginPassword");
    return m_descriptor->getProxyEntry().getPassword();
}

ConnectionDescriptor HTTPConnection::getConnectionDescriptor() const
{
    HTTP_TRACE_ENTER("getConnectionDescriptor");
    return *m_descriptor;
}

void *HTTPConnection::getHandle() const
{
    HTTP_TRACE_ENTER("getHandle");
    // The type is lost in the void pointer: cast it back to HTTPConnection, not to one of the
    // bases, which may lie at another address.
    return const_cast<HTTPConnection *>(this);
}

ConnectionStatus HTTPConnection::checkStatus()
{
    HTTP_TRACE_ENTER("checkStatus");
    // Reports what the page read found; the switch is not contacted again.
    if (m_status == ConnectionStatus::CS_SUCCESS())
        return ConnectionStatus(m_status, "HTTP Connection Ready");
    return ConnectionStatus(m_status, "HTTP Connection Failed");
}

void HTTPConnection::returnToPool() {}
void HTTPConnection::passToClient() {}

HTTPConnectionFactory::HTTPConnectionFactory() {}
HTTPConnectionFactory::~HTTPConnectionFactory() {}

HTTPConnectionFactory *HTTPConnectionFactory::getInstance()
{
    // A local static is built once, even when several threads come here first. Callers must not
    // delete the returned pointer.
    static HTTPConnectionFactory instance;
    return &instance;
}

Fabric_Connection_Ifc *HTTPConnectionFactory::createFabricConnection(
    ConnectionDescriptor const &descriptor) const
{
    try {
        return new HTTPConnection(descriptor);
    } catch (std::bad_alloc const &) {
        // Memory shortage is turned into the exception type that the constructor throws for an
        // unreadable page, with the code telling them apart; the constructor's own
        // ConnectionException passes through unchanged.
        throw ConnectionException("HTTP Connection Failed", static_cast<long>(HTTP_ERR_NO_MEMORY));
    }
}

void HTTPConnectionFactory::destroyFabricConnection(Fabric_Connection_Ifc *connection) const
{
    // A null connection is accepted, since deleting null does nothing.
    delete connection;
}
