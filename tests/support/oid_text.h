// Identifiers and record texts as test strings.
#ifndef TESTS_SUPPORT_OID_TEXT_H
#define TESTS_SUPPORT_OID_TEXT_H

#include <cstdint>
#include <cstring>
#include <string>

#include <orvane/orvapi.h>

namespace orvtest {

// The text of an identifier (at most its 48 characters).
inline std::string text(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }
// The text of a record text (up to its NUL).
inline std::string text(String_t const& s) { return std::string(s.text, strnlen(s.text, sizeof s.text)); }

// An identifier of that text (cut to 47 characters) and session id.
inline OID_t oidOf(std::string const& t, uint32_t session = 0) {
    OID_t o;
    std::memset(&o, 0, sizeof o);
    std::strncpy(o.oid, t.c_str(), sizeof o.oid - 1);
    o.sessionId = session;
    return o;
}

}  // namespace orvtest

#endif
