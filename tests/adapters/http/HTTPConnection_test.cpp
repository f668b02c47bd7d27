// The HTTP connection's WWN text decoding and its failure without a switch.
// Reading real switch pages runs against the simulated fabric.
#include <gtest/gtest.h>

#include <cstring>

#include "adapters/http/HTTPConnection.h"
#include "adapters/http/HTTPResult.h"

namespace {

// Pins the connection's static text decoders and the way its factory reports a failed connect.
// Single digits and digit runs come first, then whole WWN texts written into eight bytes, the path
// a switch name takes from page text to binary. The last test goes through the factory and expects
// an exception instead of an object.
TEST(HTTPConnection, HexDigits)
{
    const struct {
        char c;
        int value;
    } cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
                 {'g', 0}, {'G', 0}, {':', 0}, {' ', 0}, {'\0', 0}, {'\xff', 0}};
    // The cast makes a failing '\xff' print as 255 instead of a raw or negative character.
    for (auto const &c : cases)
        EXPECT_EQ(HTTPConnection::unNibble(c.c), c.value) << int(static_cast<unsigned char>(c.c));
    EXPECT_EQ(HTTPConnection::unHex("20", 2), 0x20);
    EXPECT_EQ(HTTPConnection::unHex("1e0a", 4), 0x1e0a);
    EXPECT_EQ(HTTPConnection::unHex("FFff", 4), 0xffff);
    EXPECT_EQ(HTTPConnection::unHex("7fffffff", 8), 0x7fffffff);
    EXPECT_EQ(HTTPConnection::unHex(nullptr, 2), 0);
}

TEST(HTTPConnection, WWNText)
{
    // The first digit of a pair is the high half, so "1" gives 0x10, and a non-digit counts as 0,
    // so "2x" gives 0x20.
    const struct {
        const char *text;
        unsigned char bytes[8];
    } cases[] = {
        {"20:00:00:11:22:33:44:55", {0x20, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {"20-00-00-AA-bb-CC-dd-EE", {0x20, 0x00, 0x00, 0xaa, 0xbb, 0xcc, 0xdd, 0xee}},
        {"2x:00:00:00:00:00:00:0z", {0x20, 0, 0, 0, 0, 0, 0, 0}},
        {"10:00:00:05", {0x10, 0x00, 0x00, 0x05, 0, 0, 0, 0}},   // shorter: the rest is 0
        {"1", {0x10, 0, 0, 0, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"20:00:00:11:22:33:44:55:66:77", {0x20, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
    };
    for (auto const &c : cases) {
        unsigned char bytes[8];
        // The 0xa5 filler exposes a byte that unWWN leaves unwritten; a short or null text must
        // still clear the rest.
        std::memset(bytes, 0xa5, sizeof bytes);
        HTTPConnection::unWWN(c.text, bytes);
        EXPECT_EQ(0, std::memcmp(bytes, c.bytes, 8)) << c.text;
    }
    unsigned char bytes[8];
    std::memset(bytes, 0xa5, sizeof bytes);
    HTTPConnection::unWWN(nullptr, bytes);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[7], 0);
}

TEST(HTTPConnection, NoSwitchNoConnection)
{
    // The .invalid domain is reserved, so the name lookup cannot succeed.
    ConnectionDescriptor d(
        ProtocolDescriptor(ProtocolDescriptor::INT_FAMILY_HTTP(), ProtocolDescriptor::INT_TYPE_HTTP()),
        FabricProxyEntry("admin", "password", IPAddress("no-such-switch.invalid")),
        ConnectionDescriptor::INT_NON_SECURE_SAN_MODE);
    try {
        Fabric_Connection_Ifc *c = HTTPConnectionFactory::getInstance()->createFabricConnection(d);
        HTTPConnectionFactory::getInstance()->destroyFabricConnection(c);
        ADD_FAILURE() << "a connection was made without a switch";
    } catch (ConnectionException const &e) {
        EXPECT_EQ(e.getMessage(), "HTTP Connection Failed");
        EXPECT_EQ(e.getCode(), HTTP_ERR_CONNECT);
    }
}

} // namespace
