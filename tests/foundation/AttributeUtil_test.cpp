/*
 * Checks the helpers that turn raw attribute values into text and back: type names, vendor names
 * taken from WWN bytes, hex parsing, and the fixed-width key and OID texts. Most tests run a table
 * of inputs against expected results, including malformed, short and null input. Outputs are often
 * filled with a marker first, so that a byte the helper fails to write shows up. The key and OID
 * texts share a layout, four hex digits of type followed by sixteen of WWN, which the OID test
 * writes and then reads back.
 */
#include "foundation/AttributeUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "foundation/WWNAddress.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"

TEST(AttributeUtil, ObjectTypeNames)
{
    struct Case { unsigned short type; char const *name; };
    // Known types come first, then values from the gaps between them, such as 26, 47 and 65530,
    // which give "Invalid". Type 0 is not one of those: it has the name "Unknown".
    Case const cases[] = {
        {0, "Unknown"}, {1, "Port"}, {2, "Switch"}, {3, "Hub"}, {4, "Node"}, {5, "Device"},
        {6, "AddrUnit"}, {7, "HBA"}, {8, "Host"}, {9, "Fabric"}, {10, "Zone"}, {11, "ZoneConfig"},
        {12, "OSHandle"}, {13, "Security"}, {14, "Enclosure"}, {15, "Platform"}, {16, "Bridge"},
        {17, "Route"}, {18, "PortStats"}, {19, "PortErrors"}, {20, "ZoneAlias"},
        {21, "ZoningCapabilities"}, {22, "ZoneMember"}, {23, "PortModule"}, {24, "FullZoneDB"},
        {25, "ActiveZoneDB"}, {32, "SecurityCapabilities"}, {33, "ActivePolicySet"},
        {34, "ActivePolicy"}, {35, "PhysicalSwitchGroup"}, {36, "KTClassArea"},
        {37, "KTThresholdEntry"}, {38, "EnclosureObject"}, {48, "DefinedPolicySet"},
        {49, "DefinedPolicy"}, {50, "SecurityStats"}, {51, "CP"}, {52, "WWNCard"}, {53, "Blade"},
        {61, "FAN"}, {62, "TempSensor"}, {63, "PowerSupply"}, {64, "ISL"},
        {65531, "UndefinedZoningObject"}, {65532, "Namespace"}, {65533, "UserDefined"},
        {65534, "Root"}, {65535, "Any"},
        {26, "Invalid"}, {31, "Invalid"}, {47, "Invalid"}, {54, "Invalid"}, {60, "Invalid"},
        {65, "Invalid"}, {129, "Invalid"}, {65530, "Invalid"},
    };
    for (Case const &c : cases)
        EXPECT_STREQ(objTypeName(c.type), c.name) << c.type;
}

TEST(AttributeUtil, VendorFromWWN)
{
    struct Case { unsigned char oui[3]; char const *vendor; };
    Case const cases[] = {
        {{0x02, 0xA5, 0x3C}, "Vestrel Communications Systems"},
        {{0x00, 0xC0, 0xDD}, "Ancor Communications"},
        {{0x00, 0xE0, 0x24}, "Gadzoox Networks"},
        {{0x08, 0x00, 0x88}, "McData Corporation"},
        {{0x00, 0x01, 0x73}, "JNI Corporation"},
        {{0x00, 0xE0, 0x69}, "JNI Corporation"},
        {{0x00, 0xE0, 0x8B}, "QLogic Corporation"},
        {{0x00, 0x00, 0xC9}, "Emulex Corporation"},
        {{0x00, 0x00, 0x00}, "Unknown"},
        {{0x00, 0xE0, 0x8C}, "Unknown"},
        {{0x3C, 0xA5, 0x02}, "Unknown"},
    };
    for (Case const &c : cases) {
        sdd box;
        // An earlier value shows that discoverVendor replaces the entry, even when the prefix is
        // not known and the result is "Unknown".
        box.add("VendorName", std::string("earlier"));
        __wwn w = {{0x20, 0x00, c.oui[0], c.oui[1], c.oui[2], 0x11, 0x22, 0x33}};
        discoverVendor(&box, &w);
        std::string vendor;
        ASSERT_TRUE(box.get("VendorName", vendor));
        EXPECT_EQ(vendor, c.vendor);
        EXPECT_EQ(box.record("VendorName")->type, 2002u);
    }
    // Only bytes 2 to 4 count.
    sdd box;
    // 00 E0 8B is a known prefix in the table above, but here it sits in bytes 0 to 2. Bytes 2 to
    // 4 are 8B 00 00, which match nothing.
    __wwn shifted = {{0x00, 0xE0, 0x8B, 0x00, 0x00, 0x00, 0x00, 0x00}};
    discoverVendor(&box, &shifted);
    std::string vendor;
    box.get("VendorName", vendor);
    EXPECT_EQ(vendor, "Unknown");
    // A null box or a null WWN must be tolerated; these calls only have to return.
    discoverVendor(nullptr, &shifted);
    discoverVendor(&box, nullptr);
}

TEST(AttributeUtil, WWNCompareAndTest)
{
    __wwn zero = {{0, 0, 0, 0, 0, 0, 0, 0}};
    __wwn last = {{0, 0, 0, 0, 0, 0, 0, 1}};
    __wwn high = {{0x80, 0, 0, 0, 0, 0, 0, 0}};
    // A WWN with no bit set is not good, and neither is a null pointer. One set bit in the last
    // byte is enough to make it good.
    EXPECT_EQ(isGoodWWN(&zero, nullptr), 0);
    EXPECT_EQ(isGoodWWN(&last, const_cast<char *>("caller")), 1);
    EXPECT_EQ(isGoodWWN(nullptr, nullptr), 0);
    EXPECT_EQ(wwnCmp(&zero, &zero), 0);
    EXPECT_LT(wwnCmp(&zero, &last), 0);
    EXPECT_GT(wwnCmp(&high, &last), 0);   // bytes compare unsigned
}

TEST(AttributeUtil, PrintableCopy)
{
    // Bytes below the space and from 0x80 up turn into dots, while 0x7f passes unchanged. The
    // final NUL becomes a dot as well, so the copy runs for the given count and does not stop at a
    // NUL. The output needs count + 1 bytes for the terminator, hence 9 for 8.
    unsigned char const in[] = {'A', 0x1f, ' ', 0x7f, 0x80, 0xff, 'z', 0};
    char out[9];
    std::memset(out, 'Q', sizeof out);
    chrCpy(out, in, 8);
    EXPECT_EQ(std::string(out), std::string("A. \x7f..z."));
    // A count of 0 still writes the terminator.
    chrCpy(out, in, 0);
    EXPECT_STREQ(out, "");
}

TEST(AttributeUtil, HexDigitsAndUnHex)
{
    struct Digit { char c; int v; };
    // A character that is not a hex digit counts as 0, so callers can't tell it from a real '0'.
    Digit const digits[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
                            {'g', 0}, {'G', 0}, {' ', 0}, {':', 0}, {'\0', 0}};
    for (Digit const &d : digits)
        EXPECT_EQ(hexDigitValue(d.c), d.v) << d.c;

    struct Case { char const *text; int count; uint32_t value; };
    // Digits are taken in pairs. With "123" and a count of 3, the pairs are "12" and "3" with the
    // NUL, giving 0x12 and 0x30, so 0x1230.
    Case const cases[] = {
        {"ff", 2, 0xff}, {"1a2B", 4, 0x1a2b}, {"deadbeef", 8, 0xdeadbeef},
        {"123", 3, 0x1230},     // an odd count reads one digit past it
        {"12", 3, 0x1200},      // the pair after the NUL counts as 0
        {"", 4, 0}, {"zz", 2, 0},
    };
    for (Case const &c : cases)
        EXPECT_EQ(unHex(c.text, c.count), c.value) << c.text << "/" << c.count;
    EXPECT_EQ(unHex(nullptr, 2), 0u);
}

TEST(AttributeUtil, UnPrettyWWN)
{
    struct Case { char const *text; __wwn wwn; };
    // Bad digits count as 0 without ending the parse, so "1g" gives 0x10 and the later bytes are
    // still read. Text that ends early leaves the remaining bytes 0.
    Case const cases[] = {
        {"10:00:00:60:69:12:34:0A", {{0x10, 0, 0, 0x60, 0x69, 0x12, 0x34, 0x0a}}},
        {"10-00-00-60-69-12-34-0a", {{0x10, 0, 0, 0x60, 0x69, 0x12, 0x34, 0x0a}}},
        {"1g:zz:00:60:69:12:34:0a", {{0x10, 0, 0, 0x60, 0x69, 0x12, 0x34, 0x0a}}},
        {"10:00:00", {{0x10, 0, 0, 0, 0, 0, 0, 0}}},
        {"10:0", {{0x10, 0, 0, 0, 0, 0, 0, 0}}},
        {"", {{0, 0, 0, 0, 0, 0, 0, 0}}},
    };
    for (Case const &c : cases) {
        __wwn w;
        // The 0xee fill makes sure that bytes missing from a short text are really set to 0 and
        // not just left alone.
        std::memset(&w, 0xee, sizeof w);
        // A heap copy of exactly the text's length lets the sanitizer catch any read past its NUL.
        std::unique_ptr<char[]> text(new char[std::strlen(c.text) + 1]);
        std::strcpy(text.get(), c.text);
        unPrettyWWN(text.get(), &w);
        EXPECT_EQ(0, std::memcmp(w.bytes, c.wwn.bytes, 8)) << c.text;
    }
    __wwn w = {{1, 1, 1, 1, 1, 1, 1, 1}};
    // Null text clears the output, while a null output is ignored.
    unPrettyWWN(nullptr, &w);
    EXPECT_EQ(w.bytes[0], 0);
    unPrettyWWN("10:00", nullptr);
}

TEST(WWNUtil, KeyTexts)
{
    __wwn a = {{0x10, 0x00, 0x00, 0x60, 0x69, 0x12, 0x34, 0x0A}};
    __wwn b = {{0x20, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xff}};
    std::string key = "old";
    WWNUtil::keyFromTypeWWN(2, a, key);
    EXPECT_EQ(key, "0002100000606912340a");
    WWNUtil::keyFromTypeWWN(0xffff, a, key);
    EXPECT_EQ(key, "ffff100000606912340a");
    // The number is added as eight digits: type 51 is "0033", 0x1f is "0000001f", and the length
    // is 4 + 16 + 8 = 28.
    WWNUtil::keyFromTypeWWNLong(51, a, 0x1f, key);
    EXPECT_EQ(key, "0033100000606912340a0000001f");
    WWNUtil::keyFromTypeWWNLong(51, a, 0xffffffffu, key);
    EXPECT_EQ(key.size(), 28u);
    EXPECT_EQ(key.substr(20), "ffffffff");
    // Both WWNs come first and the two numbers follow as four digits each, although 3 is passed
    // between the WWNs. The length is 4 + 16 + 16 + 4 + 4 = 44.
    WWNUtil::keyFromTypeWWN2(64, a, 3, b, 0x1a, key);
    EXPECT_EQ(key, "0040100000606912340a20010203040506ff0003001a");
    EXPECT_EQ(key.size(), 44u);
}

TEST(WWNUtil, OIDRoundTrip)
{
    unsigned char const bytes[8] = {0x10, 0x00, 0x00, 0x60, 0x69, 0x12, 0x34, 0xab};
    WWNAddress address(bytes);
    OID_t oid;
    // The fill leaves no NUL in the text field, so the comparison below holds only if WWNtoOID
    // terminates the text itself.
    std::memset(&oid, 'x', sizeof oid);
    oid.sessionId = 77;
    WWNUtil::WWNtoOID(address, &oid, 9);
    EXPECT_STREQ(oid.oid, "000910000060691234ab");
    EXPECT_EQ(oid.sessionId, 0u);

    __wwn back;
    std::memset(&back, 0xee, sizeof back);
    // The result is the number of groups read, one type and eight bytes, and not the type. It
    // equals the type 9 here by coincidence; the partial text below has type 2 and returns 3.
    EXPECT_EQ(WWNUtil::OIDtoWWN(oid, &back), 9);
    EXPECT_EQ(0, std::memcmp(back.bytes, bytes, 8));

    char raw[8];
    EXPECT_EQ(WWNUtil::OIDtoWWN(oid, &raw), 9);
    EXPECT_EQ(0, std::memcmp(raw, bytes, 8));

    // Groups that do not parse come out 0.
    OID_t partial = {};
    // "0002", "10" and "00" parse and "zz" ends the reading, which makes three groups. The
    // 0xee-free result shows that the other bytes are cleared.
    std::strcpy(partial.oid, "00021000zz");
    EXPECT_EQ(WWNUtil::OIDtoWWN(partial, &back), 3);
    __wwn expected = {{0x10, 0x00, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(0, std::memcmp(back.bytes, expected.bytes, 8));

    // A full text field without NUL is read within its 48 characters.
    OID_t full;
    std::memset(full.oid, 'f', sizeof full.oid);
    EXPECT_EQ(WWNUtil::OIDtoWWN(full, &back), 9);
    EXPECT_EQ(back.bytes[7], 0xff);
}
