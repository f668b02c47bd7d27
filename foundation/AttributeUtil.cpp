/*
 * Helpers for attribute names, World Wide Names and hexadecimal text. The XML functions rest on
 * the attribute dictionary: one writes it out whole, and another can replace a name by its tag
 * number. The parsers share one digit rule that reads a bad character as 0, so they never report
 * malformed input. Object types and vendors are named from constant tables that are scanned in
 * order.
 */
#include "foundation/AttributeUtil.h"

#include <cstdio>
#include <cstring>

#include "foundation/StringUtil.h"
#include "foundation/sdd.h"
#include "foundation/AttributeDictionary.h"

uint32_t attrIdByXmlName(char const *name)
{
    AttributeDictionaryEntry const *row = attrEntryByXmlName(name);
    // 0 stands for "not found", so a caller cannot tell an unknown name from a row whose tag is 0.
    return row == nullptr ? 0 : row->tag;
}

void emitDictionaryXML(std::string &out)
{
    out += "<Dictionary>\n";
    char number[16];
    for (std::size_t i = 0; i < attributeDictionarySize; ++i) {
        AttributeDictionaryEntry const &row = attributeDictionary[i];
        // Leaves out the unnamed row and the row without an XML name, since neither gives a reader
        // a usable name and tag pair.
        if (row.tag == 0 || row.xmlName[0] == '\0')
            continue;
        out += "<Attr Name=\"";
        out += row.xmlName;
        out += "\" Traits=\"";
        std::snprintf(number, sizeof number, "0x%x", row.traits);
        out += number;
        out += "\" TEQATTR=\"";
        std::snprintf(number, sizeof number, "0x%x", row.tag);
        out += number;
        out += "\" />\n";
    }
    out += "</Dictionary>\n";
}

void emitTag(std::string &out, bool encoded, char const *name)
{
    if (!encoded) {
        if (name != nullptr)
            out += name;
        return;
    }
    char number[16];
    // The encoded form is an underscore and the tag in lower-case hex, so tag 0x1001f gives
    // "_1001f". An unknown or null name gives "_0".
    std::snprintf(number, sizeof number, "_%x", attrIdByXmlName(name));
    out += number;
}

namespace {

struct ObjTypeNameRow {
    unsigned short type;
    char const *name;
};

ObjTypeNameRow const kObjTypeNames[] = {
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
};

struct VendorRow {
    unsigned char oui[3];
    char const *vendor;
};

// Walked in order up to the row with the empty vendor text.
VendorRow const kVendors[] = {
    {{0x02, 0xA5, 0x3C}, "Vestrel Communications Systems"},
    {{0x00, 0xC0, 0xDD}, "Ancor Communications"},
    {{0x00, 0xE0, 0x24}, "Gadzoox Networks"},
    {{0x08, 0x00, 0x88}, "McData Corporation"},
    {{0x00, 0x01, 0x73}, "JNI Corporation"},
    {{0x00, 0xE0, 0x69}, "JNI Corporation"},
    {{0x00, 0xE0, 0x8B}, "QLogic Corporation"},
    {{0x00, 0x00, 0xC9}, "Emulex Corporation"},
    {{0x00, 0x00, 0x00}, ""},
};

} // namespace

char const *objTypeName(unsigned short type)
{
    // The type numbers have gaps, so the table is searched and not indexed. Type 0 is "Unknown",
    // while a number without a row, such as 26, is "Invalid".
    for (ObjTypeNameRow const &row : kObjTypeNames) {
        if (row.type == type)
            return row.name;
    }
    return "Invalid";
}

int wwnCmp(__wwn const *a, __wwn const *b)
{
    // Null sorts before any name, and two nulls are equal, which keeps the order consistent for
    // sorting.
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    return std::memcmp(a->bytes, b->bytes, sizeof a->bytes);
}

int isGoodWWN(__wwn const *wwn, char const * /*text*/)
{
    if (wwn == nullptr)
        return 0;
    // One non-zero byte is enough to count as good; the format of the name is not checked.
    for (unsigned char b : wwn->bytes) {
        if (b != 0)
            return 1;
    }
    return 0;
}

// out needs room for count + 1 characters because of the closing NUL. A null input gives the empty
// text.
void chrCpy(char *out, unsigned char const *in, int count)
{
    if (out == nullptr)
        return;
    int i = 0;
    if (in != nullptr) {
        for (; i < count; ++i)
            out[i] = (in[i] < 32 || in[i] > 127) ? '.' : static_cast<char>(in[i]);
    }
    out[i] = '\0';
}

int hexDigitValue(char c)
{
    int v = StringUtil::hexDigit(c);
    // A character that is not a hex digit counts as 0, so callers cannot tell it from a real '0'.
    return v < 0 ? 0 : v;
}

uint32_t unHex(char const *text, int count)
{
    uint32_t value = 0;
    if (text == nullptr)
        return 0;
    // Once set, this stops the lambda from reading text again, so a short text is not read past
    // its end.
    bool ended = false;   // the NUL was met: every later position counts 0
    auto digit = [&](int pos) -> uint32_t {
        if (ended || text[pos] == '\0') {
            ended = true;
            return 0;
        }
        return static_cast<uint32_t>(hexDigitValue(text[pos]));
    };
    for (int pos = 0; pos < count; pos += 2) {
        // Two separate statements fix the order: the high digit must be read first, so that a NUL
        // there keeps the low position from being read.
        uint32_t high = digit(pos);
        uint32_t low = digit(pos + 1);
        // Each pair shifts the earlier ones up a byte: "1A2B" with count 4 gives 0x1A, then
        // 0x1A2B. Text "1" with count 2 gives 0x10. Beyond eight digits the leading ones are
        // shifted out.
        value = (value << 8) + 16 * high + low;
    }
    return value;
}

void unPrettyWWN(char const *text, __wwn *wwn)
{
    if (wwn == nullptr)
        return;
    // 23 is the length of eight digit pairs with seven separators. Positions past the end of a
    // shorter text count as 0.
    std::size_t const len = text == nullptr ? 0 : strnlen(text, 23);
    for (std::size_t i = 0; i < 8; ++i) {
        // Pairs start every third character, so the separator is skipped without being checked:
        // byte 1 comes from positions 3 and 4.
        std::size_t const pos = 3 * i;
        int high = pos < len ? hexDigitValue(text[pos]) : 0;
        int low = pos + 1 < len ? hexDigitValue(text[pos + 1]) : 0;
        wwn->bytes[i] = static_cast<unsigned char>(16 * high + low);
    }
}

void discoverVendor(sdd *object, __wwn const *wwn)
{
    if (object == nullptr || wwn == nullptr)
        return;
    // The row with the empty vendor text ends the walk before its own bytes are compared, so a
    // name with zeros in that place gets "Unknown".
    for (VendorRow const *row = kVendors; row->vendor[0] != '\0'; ++row) {
        // The vendor bytes are taken from bytes 2 to 4 of the name; the first two bytes play no
        // part.
        if (std::memcmp(row->oui, wwn->bytes + 2, 3) == 0) {
            object->add("VendorName", std::string(row->vendor));
            return;
        }
    }
    object->add("VendorName", std::string("Unknown"));
}
