// Identifiers and record texts as test strings.
#ifndef TESTS_SUPPORT_OID_TEXT_H
#define TESTS_SUPPORT_OID_TEXT_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

// A list of identifiers of those texts ended by an entry with an empty text.
inline std::vector<OID_t> oidList(std::vector<std::string> const& texts) {
    std::vector<OID_t> out;
    for (auto const& t : texts) out.push_back(oidOf(t));
    out.push_back(oidOf(""));
    return out;
}

// The decimal numbers of a WWN text's bytes as event lines write them:
// "16:0:0:5:30:14:0:1" of "10:00:00:05:1e:0e:00:01".
inline std::string wwnNumbers(std::string const& wwn) {
    std::string out;
    for (size_t i = 0; i + 1 < wwn.size(); i += 3) {
        if (!out.empty()) out += ":";
        out += std::to_string(std::stoi(wwn.substr(i, 2), nullptr, 16));
    }
    return out;
}

}  // namespace orvtest

#endif
