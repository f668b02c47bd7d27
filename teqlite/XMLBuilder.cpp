#include "teqlite/XMLBuilder.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/AttributeUtil.h"
#include "foundation/Base64.h"
#include "teqlite/XmlText.h"

namespace {

// name="value" followed by one blank; the value is written by fill.
template <class Fill>
std::string attribute(bool enc, char const *name, Fill fill)
{
    std::string out = XMLBuilder::EmitTag(enc, name);
    out += "=\"";
    fill(out);
    out += "\" ";
    return out;
}

std::string hexAttribute(uint32_t value, char const *name, bool enc)
{
    return attribute(enc, name, [value](std::string &out) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", value);
        out += text;
    });
}

std::string const kTopIntSuffix = "_Top_Int";

}  // namespace

uint32_t XMLBuilder::ulTagFromDefName(char const *name)
{
    return attrIdByXmlName(name);
}

std::string XMLBuilder::EmitTag(bool enc, char const *name)
{
    if (name == nullptr)
        return std::string();
    if (enc) {
        uint32_t const tag = ulTagFromDefName(name);
        if (tag != 0) {
            char text[16];
            std::snprintf(text, sizeof text, "_%x", tag);
            return text;
        }
    }
    return name;
}

std::string XMLBuilder::EmitUnsignedShort(uint16_t value, char const *name, bool enc)
{
    return hexAttribute(value, name, enc);
}

std::string XMLBuilder::EmitShort(int16_t value, char const *name, bool enc)
{
    return hexAttribute(static_cast<uint32_t>(static_cast<int32_t>(value)), name, enc);
}

std::string XMLBuilder::EmitUnsignedLong(uint32_t value, char const *name, bool enc)
{
    return hexAttribute(value, name, enc);
}

std::string XMLBuilder::EmitUnsignedInt(unsigned int value, char const *name, bool enc)
{
    return hexAttribute(value, name, enc);
}

std::string XMLBuilder::EmitBoolean(int value, char const *name, bool enc)
{
    return hexAttribute(static_cast<uint32_t>(value), name, enc);
}

std::string XMLBuilder::EmitLong(int32_t value, char const *name, bool enc)
{
    return hexAttribute(static_cast<uint32_t>(value), name, enc);
}

std::string XMLBuilder::EmitInt(int value, char const *name, bool enc)
{
    return hexAttribute(static_cast<uint32_t>(value), name, enc);
}

std::string XMLBuilder::EmitLongErrorCode(int32_t value, char const *name, bool enc)
{
    return attribute(enc, name, [value](std::string &out) { out += std::to_string(value); });
}

std::string XMLBuilder::EmitCNT64_t(CNT64_t const &value, char const *name, bool enc)
{
    std::string const top = std::string(name == nullptr ? "" : name) + kTopIntSuffix;
    return hexAttribute(value.low, name, enc) + hexAttribute(value.high, top.c_str(), enc);
}

std::string XMLBuilder::EmitWWN_t(unsigned char const *wwn, char const *name, bool enc)
{
    return attribute(enc, name, [wwn](std::string &out) {
        if (wwn == nullptr)
            return;
        char text[32];
        std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", wwn[0], wwn[1], wwn[2],
                      wwn[3], wwn[4], wwn[5], wwn[6], wwn[7]);
        out += text;
    });
}

std::string XMLBuilder::EmitString(char const *text, char const *name, bool enc)
{
    return attribute(enc, name, [text](std::string &out) { teq::appendAttrText(out, text); });
}

std::string XMLBuilder::EmitString_t(String_t const &text, char const *name, bool enc)
{
    std::size_t const count = text.length > ORV_STRING_T_LEN ? ORV_STRING_T_LEN : text.length;
    return attribute(enc, name, [&text, count](std::string &out) { teq::appendAttrField(out, text.text, count); });
}

std::string XMLBuilder::EmitEncodedString(unsigned char const *bytes, int32_t count, char const *name, bool enc)
{
    try {
        return attribute(enc, name, [bytes, count](std::string &out) {
            if (bytes == nullptr || count <= 0)
                return;
            std::vector<char> encoded(Base64EncodeBufSize(static_cast<uint32_t>(count)));
            uint32_t length = 0;
            if (Base64Encode(bytes, encoded.data(), static_cast<uint32_t>(count), &length) != 0)
                return;
            // The padding is never written.
            while (length > 0 && encoded[length - 1] == '=')
                --length;
            out.append(encoded.data(), length);
        });
    } catch (std::bad_alloc const &) {
        return std::string();
    }
}

std::string XMLBuilder::EmitCharArray(unsigned char const *bytes, int32_t count, char const *name, bool enc)
{
    return attribute(enc, name, [bytes, count](std::string &out) {
        if (bytes == nullptr || count <= 0)
            return;
        int32_t const n = count > 1024 ? 1024 : count;
        static char const digits[] = "0123456789abcdef";
        for (int32_t i = 0; i < n; ++i) {
            out += digits[bytes[i] >> 4];
            out += digits[bytes[i] & 0xF];
        }
    });
}

std::string XMLBuilder::EmitRawString(char const *text, char const *name, bool enc)
{
    if (text == nullptr)
        return EmitString(nullptr, name, enc);
    std::string const tag = EmitTag(enc, name);
    std::string out = "<" + tag + ">\n<![CDATA[\n";
    teq::appendCDataText(out, text, std::strlen(text));
    out += "\n ]]>\n</" + tag + ">\n";
    return out;
}

int XMLBuilder::FormXML_Generic(ObjTypeGeneric const *record, std::string &out, bool enc)
{
    if (record == nullptr)
        return 0;
    out += EmitUnsignedShort(record->objType, "ObjType", enc);
    return FormXML_OID(&record->oid, out, enc);
}

int XMLBuilder::FormXML_OID(OID_t const *oid, std::string &out, bool enc)
{
    if (oid == nullptr)
        return 0;
    out += attribute(enc, "OID", [oid](std::string &text) { teq::appendAttrField(text, oid->oid, ORV_OID_TEXT_LEN); });
    out += EmitUnsignedLong(oid->sessionId, "SessionID", enc);
    return 0;
}

int XMLBuilder::FormXML_OIDSet(std::string const &name, OID_t const *set, std::string &out, bool enc)
{
    if (set == nullptr)
        return 0;
    for (OID_t const *entry = set; entry->oid[0] != '\0'; ++entry) {
        out += '<';
        out += name;
        out += ' ';
        FormXML_OID(entry, out, enc);
        out += "/>\n";
    }
    return 0;
}
