// Fuzz target: the small value texts that come from switches and callers.
// The first input byte picks the parser, the rest is its text:
//   0  WWN texts ("xx:xx:..."), hexadecimal fields and a switch page's WWN;
//   1  object identifiers (the 48-character field, full or not);
//   2  IP address texts;
//   3  firmware version texts, compared in both orders (the answers must be
//      opposite) and read field by field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "adapters/http/HTTPConnection.h"
#include "foundation/AttributeUtil.h"
#include "foundation/FirmwareVersion.h"
#include "foundation/IPAddress.h"
#include "foundation/ObjID.h"
#include "foundation/VersionUtil.h"
#include "foundation/WWNAddress.h"
#include "foundation/WWNUtil.h"

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

void wwnTexts(std::string const &text)
{
    char const *t = text.c_str();
    __wwn wwn;
    unPrettyWWN(t, &wwn);
    unsigned char bytes[8];
    HTTPConnection::unWWN(t, bytes);
    check(std::memcmp(bytes, wwn.bytes, 8) == 0);
    for (int count = 0; count <= 16; count += 3)
        unHex(t, count);
    int length = static_cast<int>(std::strlen(t));
    HTTPConnection::unHex(t, length < 8 ? length : 8);
    isGoodWWN(&wwn, t);
}

void identifiers(std::string const &text)
{
    OID_t oid;
    std::memset(&oid, 0, sizeof oid);
    std::memcpy(oid.oid, text.data(), text.size() < sizeof oid.oid ? text.size() : sizeof oid.oid);
    oid.sessionId = 7;
    ObjID id(&oid);
    check(id.toString().size() <= ObjID::INT_OID_LEN);
    id.getWWNAddress().toString();
    id.getOIDType();
    WWNAddress fromOid(&oid);
    __wwn wwn;
    WWNUtil::OIDtoWWN(oid, &wwn);
    unsigned char fromOidBytes[8];
    fromOid.copyDataArray(fromOidBytes);
    check(std::memcmp(wwn.bytes, fromOidBytes, 8) == 0);   // two readings of one text agree
    unsigned int type = 0;
    unsigned char bytes[8];
    int fields = OIDUtil::scanTypeAndWWN(oid.oid, sizeof oid.oid, &type, bytes);
    check(fields >= 0 && fields <= 9);
    ObjID byText(3, text);
    check(byText.toString().size() <= ObjID::INT_OID_LEN);
    OID_t copy;
    byText.copyToOID(&copy);
    check(OIDUtil::compareOID(copy, copy) == 0);
}

void addresses(std::string const &text)
{
    std::size_t half = text.size() / 2;
    IPAddress a(text.substr(0, half).c_str()), b(text.substr(half).c_str());
    check(a.length() == std::strlen(a.c_str()));
    std::string copy(a.length() + 1, 'x');
    a.copyDataArray(&copy[0]);
    check(copy.back() == '\0');
    a.hashCode();
    check((a < b) == (b > a) && (a == b) == !(a != b) && ((a <= b) || (a > b)));
}

void firmware(std::string const &text)
{
    std::size_t half = text.size() / 2;
    std::string first = text.substr(0, half), second = text.substr(half);
    FirmwareVersion a(first.c_str()), b(second.c_str());
    check(sign(a.compareVersion(b)) == -sign(b.compareVersion(a)));
    check(a.compareVersion(a) == 0);
    check(sign(FirmwareVersion::compareVersionTexts(first.c_str(), second.c_str(), 64)) ==
          -sign(FirmwareVersion::compareVersionTexts(second.c_str(), first.c_str(), 64)));
    a.isCompatible(3, 1);
    a.unknownVer();
    check(a.toString().size() <= FirmwareVersion::INT_VER_LEN);
    VersionUtil::VersionFields fields;
    VersionUtil::parseVersionFields(first.c_str(), "vVaA", &fields);
    int compatible = VersionUtil::Is2_3CompatibleFirmware(first);
    check(compatible >= 0 && compatible <= 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size)
{
    if (size < 1)
        return 0;
    std::string raw(reinterpret_cast<char const *>(data) + 1, size - 1);
    std::string text = raw.substr(0, raw.find('\0'));   // the parsers read texts to their NUL
    switch (data[0] % 4) {
    case 0:
        wwnTexts(text);
        break;
    case 1:
        identifiers(raw);
        break;
    case 2:
        addresses(text);
        break;
    default:
        firmware(text);
        break;
    }
    return 0;
}
