// Text dumps of an attribute container as one XML element: the element is
// named after the object type, attributes become XML attributes, set members
// and vector elements child elements. For diagnosis; the library's answers to
// callers are rendered from API records elsewhere. Values come from switches
// (names, texts), so every one is escaped: a name holding a quote or an
// angle bracket must not end its attribute or open an element.
#include <cstdio>
#include <cstring>
#include <iostream>

#include "foundation/AttributeUtil.h"
#include "foundation/sdd.h"

namespace {

// Renders a container by appending to the caller's string, so earlier content of that string
// stays. The emit methods and print all go through emitDump, which resolves the type name, writes
// the attributes under the attribute reader lock, then the sets and vectors under the set reader
// lock. forEachAttr and forEachSet feed it entries from the container's inline slots and its maps
// in one key order. skippedKey filters attributes and appendValue formats them by type code. The
// hierarchy flag selects a second variant with different filters, number formats and child
// elements.
bool skippedKey(std::string const &key, char const *typeName, bool hierarchy)
{
    static char const *const kAlways[] = {"fabVersion", "HDL", "APIVersion", "SessionEstablished",
                                          "SFVersion", "Target", "ZMReady", "ProxySwitchVersion",
                                          "FabricCounter"};
    for (char const *k : kAlways) {
        if (key == k)
            return true;
    }
    // The two variants are opposites here: the flat dump leaves this key out and the hierarchy
    // dump keeps it.
    if (key == "EnumMemberType")
        return !hierarchy;
    // The hierarchy dump omits the WWN for one type only, the flat dump for the six listed below.
    // typeName must not be null, since strcmp reads it; emitDump filters keys only once it has a
    // name.
    if (key == "WWN") {
        if (hierarchy)
            return std::strcmp(typeName, "EnclosureObject") == 0;
        static char const *const kNoWWN[] = {"ZoningCapabilities", "PortStats", "PortErrors",
                                             "Device", "PhysicalSwitchGroup", "EnclosureObject"};
        for (char const *t : kNoWWN) {
            if (std::strcmp(typeName, t) == 0)
                return true;
        }
    }
    return false;
}

// Appends just the text between the quotes; the caller writes the attribute name and both quotes.
// Strings and byte arrays go through the escaper, while numbers and WWNs consist of characters
// that need no escaping.
void appendValue(std::string &out, __atval const &rec, bool hierarchy)
{
    char buf[64];
    buf[0] = '\0';
    switch (rec.type) {
    case SDD_TYPE_STRING:
        sdd::appendXmlValue(out, rec.text.view().data(), rec.text.view().size());
        return;
    case SDD_TYPE_WWN:
        // Eight bytes become 23 characters: two lower-case hex digits each, with a colon before
        // every byte but the first.
        for (int i = 0; i < 8; ++i) {
            std::snprintf(buf, sizeof buf, "%s%02x", i == 0 ? "" : ":", rec.value()[i]);
            out += buf;
        }
        return;
    case SDD_TYPE_USHORT: {
        unsigned short v;
        // Copying the bytes out avoids reading the record's storage through a pointer of another
        // type or alignment. The other numeric cases do the same.
        std::memcpy(&v, rec.value(), sizeof v);
        std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(v));
        break;
    }
    case SDD_TYPE_SHORT: {
        short v;
        std::memcpy(&v, rec.value(), sizeof v);
        // Widening keeps the sign, so -1 prints as "-1" in the hierarchy dump and as "ffffffff",
        // without a 0x prefix, in the flat one.
        int32_t wide = v;
        if (hierarchy)
            std::snprintf(buf, sizeof buf, "%d", static_cast<int>(wide));
        else
            std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(static_cast<uint32_t>(wide)));
        break;
    }
    case SDD_TYPE_ULONG: {
        uint32_t v;
        std::memcpy(&v, rec.value(), sizeof v);
        std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(v));
        break;
    }
    case SDD_TYPE_ULONGLONG: {
        unsigned long long v;
        std::memcpy(&v, rec.value(), sizeof v);
        std::snprintf(buf, sizeof buf, "0x%llx", v);
        break;
    }
    case SDD_TYPE_BYTES: {
        // The stored length is capped by the room the record really has, so a larger byteLength
        // cannot cause a read past the value. The text then ends at the first NUL: 10 bytes
        // starting with "abc" and a NUL give "abc".
        std::size_t n = rec.byteLength < rec.valueRoom() ? rec.byteLength : rec.valueRoom();
        char const *bytes = reinterpret_cast<char const *>(rec.value());
        void const *nul = std::memchr(bytes, 0, n);
        if (nul != nullptr)
            n = static_cast<char const *>(nul) - bytes;
        sdd::appendXmlValue(out, bytes, n);
        return;
    }
    case SDD_TYPE_DOUBLE: {
        double v;
        std::memcpy(&v, rec.value(), sizeof v);
        // Fifteen significant digits keep short decimals short: 0.1 prints as "0.1", not as its
        // longer binary expansion.
        std::snprintf(buf, sizeof buf, "%.15g", v);
        break;
    }
    default:   // pointers and unknown codes: an empty value
        return;
    }
    out += buf;
}

// One child element "<name tag="value" />".
void appendChild(std::string &out, std::string const &name, bool encoded, char const *tag, std::string_view value)
{
    // The element name is written as it is; only the value is escaped.
    out += "<" + name + " ";
    emitTag(out, encoded, tag);
    out += "=\"";
    sdd::appendXmlValue(out, value.data(), value.size());
    out += "\" />\n";
}

} // namespace

// Works on an explicit length, so the text needs no terminating NUL, and a null pointer appends
// nothing.
void sdd::appendXmlValue(std::string &out, char const *text, std::size_t length)
{
    if (text == nullptr)
        return;
    for (std::size_t i = 0; i < length; ++i) {
        // The unsigned type matters for the range test below: as a negative signed char, a byte of
        // 0x80 or more would count as a control character and turn into "?".
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // Tab, line feed and carriage return become character references because an XML parser
        // turns the literal characters into spaces inside an attribute value.
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            // XML 1.0 does not allow the other control characters even as references, so each
            // becomes "?". Bytes from 0x20 up pass through unchanged.
            out += c < 0x20 ? '?' : static_cast<char>(c);
        }
    }
}

template <typename F>
void sdd::forEachAttr(F &&f) const
{
    // The container's own records in key order (a few), merged with the map's.
    FirstAttr const *first[FIRST_ATTRS];
    std::size_t n = 0;
    for (std::size_t i = 0; i < m_firstCount; ++i) {
        std::size_t at = n++;
        // Insertion sort over pointers: larger keys move up one slot until the new one fits, so
        // slots holding "c", "a", "b" are visited as a, b, c. The records themselves stay where
        // they are.
        while (at > 0 && m_first[i].key.view() < first[at - 1]->key.view()) {
            first[at] = first[at - 1];
            --at;
        }
        first[at] = &m_first[i];
    }
    std::size_t next = 0;
    for (auto const &entry : sddOrEmpty(m_attrs)) {
        // Emits the inline records whose keys sort before this map entry; next never moves back,
        // so each is visited once.
        for (; next < n && first[next]->key.view() < entry.first; ++next)
            f(first[next]->key.view(), first[next]->record);
        f(std::string_view(entry.first), entry.second);
    }
    // Inline keys not below the last map key are still pending here, and with an empty map that is
    // all of them.
    for (; next < n; ++next)
        f(first[next]->key.view(), first[next]->record);
}

template <typename F>
void sdd::forEachSet(F &&f) const
{
    // The container holds at most one set inline; an unused slot counts as already visited.
    bool firstDone = !m_firstSetUsed;
    for (auto const &entry : sddOrEmpty(m_sets)) {
        if (!firstDone && m_firstSetKey.view() < entry.first) {
            f(m_firstSetKey.view(), m_firstSet);
            firstDone = true;
        }
        f(std::string_view(entry.first), entry.second);
    }
    // Reached with the inline set pending when the map is empty or no map key sorts after it.
    if (!firstDone)
        f(m_firstSetKey.view(), m_firstSet);
}

void sdd::emitDump(std::string &out, bool encoded, bool hierarchy)
{
    // One-shot suppression: the flag is cleared as it is honoured, so exactly one dump is dropped
    // and the next one writes again.
    if (skipNextEmit != 0) {
        skipNextEmit = 0;
        return;
    }
    lockAttrReader();
    char const *typeName = nullptr;
    unsigned short type = 0;
    // typeName stays null when the container has no ObjType or the type has no name. The
    // attributes and both enclosing tags are then left out, but the child elements below are still
    // written.
    if (get("ObjType", &type))
        typeName = objTypeName(type);

    if (typeName != nullptr) {
        out += "<";
        out += typeName;
        forEachAttr([&](std::string_view view, __atval const &rec) {
            std::string const key(view);
            if (skippedKey(key, typeName, hierarchy))
                return;
            out += " ";
            emitTag(out, encoded, key.c_str());
            out += "=\"";
            appendValue(out, rec, hierarchy);
            out += "\"";
        });
        out += " >\n";
    }
    // The attribute lock is released before the set lock is taken, so this method does not hold
    // both, and the two halves of a dump may reflect different moments.
    unlockAttrReader();

    lockSetReader();
    forEachSet([&](std::string_view setKey, __setval const &set) {
        // The first three characters of a key are a prefix that is not part of the element name:
        // an eight-character key ending in "Proxy" gives "Proxy".
        std::string const name = setKey.size() > 3 ? std::string(setKey.substr(3)) : std::string();
        char const *memberTag = "OID";
        if (hierarchy) {
            if (name != "Proxy")
                return;   // the Parent set and every other set write nothing
            // A hierarchy dump takes its set children from this one set, one element for each
            // member.
            set.forEach([&](std::string_view member) { appendChild(out, "Proxy", encoded, "Switch", member); });
            return;
        }
        if (name == "ManagementAddrSet")
            memberTag = "Addr";
        else if (name == "PortModuleTempSensorValueSet")
            memberTag = "Value";
        else if (name == "Proxy")
            memberTag = "Switch";
        set.forEach([&](std::string_view member) { appendChild(out, name, encoded, memberTag, member); });
    });
    // Vectors are written in both variants, still under the set reader lock.
    for (auto const &entry : sddOrEmpty(m_vecs)) {
        std::string const name = entry.first.size() > 3 ? entry.first.substr(3) : std::string();
        // Elements of these three vectors already hold a complete attribute list. Escaping them
        // again would turn their quotes into "&quot;" and an existing "&amp;" into "&amp;amp;".
        bool const ready = name == "SwitchBlower" || name == "SwitchPowerSupply" || name == "SwitchTempSensor";
        for (SddText const &text : entry.second.elements) {
            std::string_view const element = text.view();
            if (ready) {
                out += "<" + name + " ";
                out += element;   // built with escaped values
                out += "/>\n";
            } else {
                appendChild(out, name, encoded, "OID", element);
            }
        }
    }
    unlockSetReader();

    // Tests the same pointer as the opening tag did, so the two tags appear together or not at
    // all.
    if (typeName != nullptr) {
        out += "</";
        out += typeName;
        out += ">\n";
    }
}

void sdd::emit_xml(std::string &out, bool encoded)
{
    emitDump(out, encoded, false);
}

void sdd::emit_xml_hierarchy(std::string &out, bool encoded)
{
    emitDump(out, encoded, true);
}

void sdd::print()
{
    // Builds the whole dump first and writes it to standard error in one expression; a pending
    // skipNextEmit is used up here too and leaves just the newline.
    std::string out;
    emit_xml(out, true);
    std::cerr << out << "\n";
}
