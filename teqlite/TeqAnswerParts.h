// Small pieces of the answers that several command handlers write: an
// identifier's text, a session id in hexadecimal, the identifier elements.
#ifndef TEQLITE_TEQANSWERPARTS_H
#define TEQLITE_TEQANSWERPARTS_H

#include <cstdio>
#include <cstring>
#include <string>

#include <orvane/orvapi.h>

#include "teqlite/XmlText.h"

namespace teq {

// The identifier's text, read up to its NUL within the field.
inline std::string oidText(OID_t const &oid)
{
    return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid));
}

// "0x" and the number in lower-case hexadecimal.
inline std::string hexText(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// "<name SessionID="0x.." >text</name>": an identifier as element text.
inline void appendIdentifierElement(std::string &out, char const *name, OID_t const &oid)
{
    out += '<';
    out += name;
    out += " SessionID=\"";
    out += hexText(oid.sessionId);
    out += "\" >";
    std::string const text = oidText(oid);
    appendElementText(out, text.data(), text.size());
    out += "</";
    out += name;
    out += '>';
}

}  // namespace teq

#endif
