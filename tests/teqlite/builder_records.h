// Helpers of the element tests: identifiers and texts of records built in a
// test, the expected reference and head texts, and one record rendered.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "teqlite/XMLBuilder.h"

namespace buildertest {

inline OID_t oid(char const *text, uint32_t session = 0x10001)
{
    OID_t o;
    std::memset(&o, 0, sizeof o);
    std::strncpy(o.oid, text, sizeof o.oid - 1);
    o.sessionId = session;
    return o;
}

inline void setString(String_t &s, char const *text, uint32_t length)
{
    std::memset(&s, 0, sizeof s);
    std::strncpy(s.text, text, sizeof s.text - 1);
    s.length = length;
}

inline void setString(String_t &s, char const *text)
{
    setString(s, text, static_cast<uint32_t>(std::strlen(text)));
}

// The identifier attributes of a reference (session 0x10001): a single
// reference ends " />\n", an entry of a set "/>\n".
inline std::string ref(char const *name, char const *text, bool single = true)
{
    return std::string("<") + name + " OID=\"" + text + "\" SessionID=\"0x10001\" " + (single ? " />\n" : "/>\n");
}

inline std::string head(char const *element, unsigned type, char const *text)
{
    char t[16];
    std::snprintf(t, sizeof t, "0x%x", type);
    return std::string("<") + element + " ObjType=\"" + t + "\" OID=\"" + text + "\" SessionID=\"0x10001\" ";
}

template <class R>
std::string render(R const &record, bool enc = false)
{
    std::string out;
    EXPECT_EQ(0, XMLBuilder::FormXML(reinterpret_cast<ObjTypeGeneric const *>(&record), out, enc));
    return out;
}

// A zeroed record of the type with its head set.
template <class R>
R record(uint16_t type, char const *text)
{
    R r;
    std::memset(&r, 0, sizeof r);
    ObjTypeGeneric &h = reinterpret_cast<ObjTypeGeneric &>(r);
    h.objType = type;
    h.oid = oid(text);
    return r;
}

}  // namespace buildertest
