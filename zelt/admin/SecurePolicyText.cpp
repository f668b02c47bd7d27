#include "zelt/admin/SecurePolicyText.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/AttributeUtil.h"
#include "foundation/WWNBytes.h"
#include "foundation/sdd.h"
#include "zelt/session/Session.h"

namespace {

const char* const kWwnPolicies[] = {"FCS_POLICY", "SES_POLICY", "MS_POLICY", "SERIAL_POLICY", "FRONTPANEL_POLICY",
                                    "SCC_POLICY"};
const char* const kFreeTextPolicies[] = {"RSNMP_POLICY", "WSNMP_POLICY", "TELNET_POLICY", "HTTP_POLICY", "API_POLICY",
                                         "OPTIONS_POLICY"};
// The numbered fixed names, in the order they are compared.
const char* const kNumbered[] = {"FCS_POLICY",  "OPTIONS_POLICY", "RSNMP_POLICY",  "WSNMP_POLICY",
                                 "TELNET_POLICY", "HTTP_POLICY",  "API_POLICY",    "SES_POLICY",
                                 "MS_POLICY",   "SERIAL_POLICY",  "FRONTPANEL_POLICY", "SCC_POLICY"};
const int DCC_START = 20;
const int DCC_LIMIT = 65024;

std::atomic<int> dccCounter{DCC_START};         // policies of the active set
std::atomic<int> definedDccCounter{DCC_START};  // policies of the defined set

const unsigned short PORT_TYPES_SKIPPED[] = {321, 322, 323, 327};

// The identifier type of the members of a WWN policy: N-ports for the SES
// and MS policies, switches for the others.
char const* wwnMemberType(char const* name) {
    return std::strcmp(name, "SES_POLICY") == 0 || std::strcmp(name, "MS_POLICY") == 0 ? "001a" : "0002";
}

std::string oidString(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }

// The colon form of the 16 WWN digits at characters 5 to 20 of an
// identifier text.
std::string prettyOf(std::string const& text) {
    std::string digits = text.size() > 4 ? text.substr(4, 16) : std::string();
    digits.resize(16, '0');
    std::string out;
    for (int i = 0; i < 8; ++i) {
        if (i > 0) out.push_back(':');
        out.append(digits, static_cast<size_t>(2 * i), 2);
    }
    return out;
}

char* heapCopy(std::string const& s) {
    char* block = static_cast<char*>(std::malloc(s.size() + 1));
    if (block != nullptr) std::memcpy(block, s.c_str(), s.size() + 1);
    return block;
}

// "0002"/"001a" followed by the 16 digits of the WWN in colon form.
std::string idOfPretty(unsigned short type, char const* pretty) {
    __wwn w;
    unPrettyWWN(pretty, &w);
    char text[32];
    std::snprintf(text, sizeof text, "%04x%02x%02x%02x%02x%02x%02x%02x%02x", type, w.bytes[0], w.bytes[1],
                  w.bytes[2], w.bytes[3], w.bytes[4], w.bytes[5], w.bytes[6], w.bytes[7]);
    return text;
}

bool isColonWwn(char const* text) { return text != nullptr && std::strcmp(text, "*") != 0 && isPrettyWWN(text); }

// One DCC member of a caller's list, or false to leave the entry out.
// "*" or exactly a WWN in colon form: eight hexadecimal pairs, nothing after.
bool isExactColonWwn(std::string const& text) {
    if (text == "*") return true;
    if (text.size() != 23 || !isPrettyWWN(text.c_str())) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i % 3 != 2 && !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// "(n)" or "(n-m)" with decimal port numbers of 0 to 255, n not above m: the
// only port groups a member names.
bool isPortGroup(std::string const& text) {
    size_t at = 1, dash = 0;
    if (text.size() < 3 || text.front() != '(' || text.back() != ')') return false;
    for (; at + 1 < text.size(); ++at) {
        char c = text[at];
        if (c == '-' && dash == 0 && at > 1 && at + 2 < text.size()) dash = at;
        else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    auto port = [&](size_t from, size_t to, long& value) {
        if (to - from > 3) return false;  // leading zeros beyond three digits are no port
        value = std::strtol(text.substr(from, to - from).c_str(), nullptr, 10);
        return value <= 255;
    };
    long first = 0, last = 0;
    size_t const close = text.size() - 1;
    if (dash == 0) return port(1, close, first);
    return port(1, dash, first) && port(dash + 1, close, last) && first <= last;
}

// An identifier of that type (of any type for null): its four type digits,
// then sixteen hexadecimal WWN digits and nothing more.
bool isIdentifierOf(std::string const& text, char const* type) {
    if (text.size() != 20 || (type != nullptr && text.compare(0, 4, type) != 0)) return false;
    for (size_t i = 0; i < 20; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// What a caller's DCC member makes of the member text. Skip: an N-port of a
// kind the policy leaves out; Refuse: a text that is no member (it would
// send the switch something other than what the caller named).
enum class DccResult { Member, Skip, Refuse };

DccResult dccMember(Session* session, std::string const& text, std::string& out) {
    if (isPrettyWWN(text.c_str())) {
        // A WWN in colon form, alone or followed by its port group.
        std::string wwn = text.substr(0, std::min<size_t>(text.size(), 23));
        if (!isExactColonWwn(wwn) || (text.size() > 23 && !isPortGroup(text.substr(23))))
            return DccResult::Refuse;
        out = text;
        return DccResult::Member;
    }
    if (text.size() <= 20) {
        if (!isIdentifierOf(text, "001a")) return DccResult::Refuse;
        std::string key = text;
        sdd* nport = session->FindObject(key);
        unsigned short type = 0;
        if (nport != nullptr && nport->get("PortType", &type))
            for (unsigned short skipped : PORT_TYPES_SKIPPED)
                if (type == skipped) return DccResult::Skip;
        out = prettyOf(text);
        return DccResult::Member;
    }
    if (text[20] == '(') {
        // The port group of the switch whose WWN the identifier carries.
        if (!isIdentifierOf(text.substr(0, 20), nullptr) || !isPortGroup(text.substr(20))) return DccResult::Refuse;
        out = prettyOf(text) + text.substr(20);
        return DccResult::Member;
    }
    OID_t group, sw;
    std::memset(&group, 0, sizeof group);
    std::memcpy(group.oid, text.c_str(), std::min(text.size(), sizeof group.oid - 1));
    int first = 0, last = 0;
    if (text.size() != 24 || DecodeSwitchPortGroupOID(group, &sw, &first, &last) != 0 || first > last)
        return DccResult::Refuse;  // no port group either
    out = prettyOf(text) + "(" + std::to_string(first);
    if (first < last) out += "-" + std::to_string(last);
    out += ")";
    return DccResult::Member;
}

}  // namespace

namespace secpolicy {

PolicyKind policyKind(char const* name) {
    if (name == nullptr) return PolicyKind::Unknown;
    for (char const* n : kWwnPolicies)
        if (std::strcmp(name, n) == 0) return PolicyKind::Wwn;
    for (char const* n : kFreeTextPolicies)
        if (std::strcmp(name, n) == 0) return PolicyKind::FreeText;
    if (std::strncmp(name, "DCC_POLICY", 10) == 0) return PolicyKind::Dcc;
    return PolicyKind::Unknown;
}

std::vector<std::string> splitFields(char const* text, char const* separators) {
    std::vector<std::string> out;
    if (text == nullptr || separators == nullptr) return out;
    std::string field;
    for (char const* p = text; *p != '\0'; ++p) {
        if (std::strchr(separators, *p) != nullptr) {
            if (!field.empty()) out.push_back(field);
            field.clear();
        } else {
            field.push_back(*p);
        }
    }
    if (!field.empty()) out.push_back(field);
    return out;
}

}  // namespace secpolicy

int getSetFromOIDSet(Session* session, int* count, char const* name, void const* members, char** text) {
    int dummyCount = 0;
    char* dummyText = nullptr;
    if (count == nullptr) count = &dummyCount;
    if (text == nullptr) text = &dummyText;
    *count = 0;
    *text = nullptr;
    OID_t const* list = static_cast<OID_t const*>(members);
    if (session == nullptr || list == nullptr || list[0].oid[0] == '\0') return 0;
    secpolicy::PolicyKind kind = secpolicy::policyKind(name);
    std::string result;
    int walked = 0;
    for (OID_t const* e = list; e->oid[0] != '\0'; ++e, ++walked) {
        std::string entry = oidString(*e);
        // A text that would split or end a member or a policy is refused whole.
        if (entry.find_first_of(";|\r\n") != std::string::npos) return 0;
        if (walked > 0) result.push_back(';');
        std::string member;
        switch (kind) {
            case secpolicy::PolicyKind::Wwn:
                // A WWN in colon form and nothing more, or an identifier of
                // the policy's member type; anything else names no member.
                if (isExactColonWwn(entry))
                    result += entry;
                else if (isIdentifierOf(entry, wwnMemberType(name)))
                    result += prettyOf(entry);
                else
                    return 0;
                break;
            case secpolicy::PolicyKind::FreeText:
                // The member text itself, when the switch reads it back as
                // the same member: no control byte (a tab or another would
                // change or split it) and not blanks alone (read as none).
                if (entry.find_first_not_of(' ') == std::string::npos ||
                    std::any_of(entry.begin(), entry.end(), [](char c) {
                        unsigned char const u = static_cast<unsigned char>(c);
                        return u < 0x20 || u == 0x7f;
                    }))
                    return 0;
                result += entry;
                break;
            case secpolicy::PolicyKind::Dcc: {
                DccResult made = dccMember(session, entry, member);
                if (made == DccResult::Refuse) return 0;
                if (made == DccResult::Member) result += member;
                break;
            }
            case secpolicy::PolicyKind::Unknown:
                break;
        }
    }
    char* block = heapCopy(result);
    if (block == nullptr) return 0;
    *count = walked;
    *text = block;
    return walked;
}

void OIDFormat(char const* member, std::string const& policyName, std::string& out, int* groups) {
    int dummy = 0;
    if (groups == nullptr) groups = &dummy;
    *groups = 0;
    if (member == nullptr) return;
    auto has = [&](char const* n) { return policyName.find(n) != std::string::npos; };
    // A member that is not a WWN in colon form (such as "*") stays as it is.
    if (has("SES_POLICY") || has("MS_POLICY")) {
        out += isColonWwn(member) ? idOfPretty(26, member) : std::string(member);
    } else if (has("SERIAL_POLICY") || has("FRONTPANEL_POLICY") || has("SCC_POLICY") || has("FCS_POLICY")) {
        out += isColonWwn(member) ? idOfPretty(2, member) : std::string(member);
    } else if (has("DCC_POLICY")) {
        size_t length = std::strlen(member);
        if (length <= 24) {
            out += isColonWwn(member) ? idOfPretty(26, member) : std::string(member);
            return;
        }
        OID_t sw;
        std::memset(&sw, 0, sizeof sw);
        std::string swText = idOfPretty(2, member);
        std::memcpy(sw.oid, swText.c_str(), swText.size());
        char const* p = member + 24;
        auto flush = [&](int first, int last) {
            OID_t group;
            if (EncodeSwitchPortGroupOID(sw, first, last, &group) != 0) return;
            out += oidString(group);
            ++*groups;
        };
        // A port number outside 0 to 255 (a switch has no more ports, and a
        // group cannot name them) is refused before it is grouped: it closes
        // the run in progress and opens none. So no run reaches past 255 and
        // no arithmetic is done on a number as large as the text can write.
        auto port = [](char const* text, int& value) {
            long const v = std::strtol(text, nullptr, 10);  // saturates, never overflows
            if (v < 0 || v > 255) return false;
            value = static_cast<int>(v);
            return true;
        };
        int first = 0, last = 0;
        bool open = port(p, first);
        last = first;
        while (char const* comma = std::strchr(p, ',')) {
            p = comma + 1;
            int next = 0;
            if (!port(p, next)) {
                if (open) flush(first, last);
                open = false;
            } else if (open && next == last + 1) {
                last = next;
            } else {
                if (open) flush(first, last);
                first = last = next;
                open = true;
            }
        }
        if (open) flush(first, last);
    } else {
        out += member;
    }
}

bool isPrettyWWN(char const* text) {
    if (text == nullptr) return false;
    if (std::strcmp(text, "*") == 0) return true;
    if (strnlen(text, 23) < 23) return false;
    for (int at : {2, 5, 8, 11, 14, 17, 20})
        if (text[at] != ':') return false;
    return true;
}

void oid_to_prettyWWN(OID_t oid, char** out) {
    if (out == nullptr) return;
    *out = heapCopy(prettyOf(oidString(oid)));
}

void getPolicyStrSet(int* count, char const* text, char*** out) {
    static char emptyText[1] = {'\0'};
    int dummyCount = 0;
    char** dummyOut = nullptr;
    if (count == nullptr) count = &dummyCount;
    if (out == nullptr) out = &dummyOut;
    *count = 0;
    *out = nullptr;
    std::vector<std::string> fields = secpolicy::splitFields(text, "|");
    if (fields.empty()) return;
    char** set = static_cast<char**>(std::calloc(fields.size() + 1, sizeof(char*)));
    if (set == nullptr) return;
    for (size_t i = 0; i < fields.size(); ++i) {
        set[i] = heapCopy(fields[i]);
        if (set[i] == nullptr) {
            freePolicyStrSet(static_cast<int>(i), set);
            return;
        }
    }
    set[fields.size()] = emptyText;
    *count = static_cast<int>(fields.size());
    *out = set;
}

void freePolicyStrSet(int count, char** set) {
    if (set == nullptr) return;
    for (int i = 0; i < count; ++i) std::free(set[i]);
    std::free(set);
}

int getPolicyWWN(char const* name, int kind, unsigned long fabric, unsigned char (*wwn)[8]) {
    int number = 0;
    if (name != nullptr) {
        for (size_t i = 0; i < sizeof kNumbered / sizeof kNumbered[0]; ++i)
            if (std::strcmp(name, kNumbered[i]) == 0) number = static_cast<int>(i) + 1;
        if (number == 0 && std::strncmp(name, "DCC_POLICY", 10) == 0) {
            if (kind == 0) number = ++dccCounter;
            if (kind == 1) number = ++definedDccCounter;
            if (number > DCC_LIMIT) number = 0;
        }
    }
    if (wwn != nullptr) {
        for (int i = 0; i < 4; ++i) {
            (*wwn)[i] = static_cast<unsigned char>((static_cast<unsigned>(number) >> (4 * i)) & 0xF);
            (*wwn)[4 + i] = static_cast<unsigned char>((fabric >> (4 * i)) & 0xF);
        }
    }
    return number;
}

void resetDccPolicyCounter(int kind) {
    if (kind == 0) dccCounter.store(DCC_START);
    if (kind == 1) definedDccCounter.store(DCC_START);
}

int strCount(char const* text, char const* separators) {
    if (separators == nullptr) return 0;
    return static_cast<int>(secpolicy::splitFields(text, separators).size());
}
