/*
 * Turns scenario text into a tree of fabrics and switches and keeps the zone database that belongs
 * to each fabric. parseScenario splits the text line by line, opens fabrics and switches itself
 * and hands every other line to applyScenarioLine, together with the fabric and switch that are
 * open at that point. Zone lines fill the defined lists of the fabric, and enabling a
 * configuration copies its zones out of them, so later edits of the lists show up only after
 * another enable. For this reason parseScenario repeats the enable once all lines are read.
 */
#include "SimModel.h"
#include "SimExtensions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace fabricsim {

namespace {

// Returns -1 for a character that is no hexadecimal digit; callers test for that before they
// combine two digits into a byte.
int hexVal(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits a scenario line into words; "quoted text" is one word (with \",
// \\ and \xNN escapes); '#' outside quotes starts a comment.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    // Words are appended, so the caller passes an empty vector. A quote or '#' is special only
    // where a word begins: a#b is one word, and a property value with a blank needs the whole word
    // quoted, as in "key=two words".
    size_t i = 0, n = line.size();
    while (i < n) {
        char c = line[i];
        // The cast matters because isspace is undefined for negative char values. A "\r" left by a
        // CRLF line end counts as white space and disappears here.
        if (std::isspace(static_cast<unsigned char>(c))) { ++i; continue; }
        if (c == '#') break;
        std::string w;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                char d = line[i++];
                // Here i already stands on the 'x', so both digits must lie at i + 1 and i + 2.
                // "\x41" gives 4 * 16 + 1 = 65, the letter A. Without two valid digits the next
                // rule applies and the 'x' is taken literally.
                if (d == '\\' && i + 2 < n && line[i] == 'x' && hexVal(line[i + 1]) >= 0 &&
                    hexVal(line[i + 2]) >= 0) {
                    // \xNN: the byte of two hexadecimal digits (names with any bytes)
                    w += static_cast<char>(hexVal(line[i + 1]) * 16 + hexVal(line[i + 2]));
                    i += 3;
                    continue;
                }
                if (d == '\\' && i < n) { w += line[i++]; continue; }
                if (d == '"') { closed = true; break; }
                w += d;
            }
            if (!closed) { error = "unterminated quoted text"; return false; }
        } else {
            while (i < n && !std::isspace(static_cast<unsigned char>(line[i]))) w += line[i++];
        }
        // A pair of quotes with nothing between them yields an empty word, so users of the words
        // cannot rely on their having a first character.
        words.push_back(w);
    }
    return true;
}

bool parseAddress(const std::string& s, int block, std::string& out) {
    std::string t = s;
    if (!t.empty() && t[0] == '.') t = t.substr(1);
    long long m = 0;
    if (t.find('.') == std::string::npos) {
        if (!parseInt(t, 1, 254, m)) return false;
        if (block < 1 || block > 254) return false;
        out = "127.0." + std::to_string(block) + "." + std::to_string(m);
        return true;
    }
    unsigned a, b, c, d;
    // Receives any character after the fourth number; sscanf then returns 5 instead of 4 and the
    // address is refused.
    char extra;
    if (std::sscanf(s.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) != 4) return false;
    if (a != 127 || b > 255 || c > 255 || d < 1 || d > 254) return false;
    if (b == 0 && c == 0) return false;  // 127.0.0.x stays the host's own
    out = std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
    return true;
}

// A word without '=' is a flag and gets the value "1". Only the first '=' separates, so "a=b=c"
// sets a to "b=c", and a repeated key keeps its last value. When from lies past the end, nothing
// is read.
void readProps(const std::vector<std::string>& w, size_t from, Props& props) {
    for (size_t i = from; i < w.size(); ++i) {
        size_t eq = w[i].find('=');
        if (eq == std::string::npos) props[w[i]] = "1";
        else props[w[i].substr(0, eq)] = w[i].substr(eq + 1);
    }
}

}  // namespace

// Base 0 lets the prefix choose the notation: "0x10" is 16 and "010" is 8. The limits are
// inclusive, and out is written only on success, so a caller's earlier value survives a failure.
bool parseInt(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtoll reports overflow through errno but does not clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Takes 16 hexadecimal digits in either case, plain or with colons. Only after all checks is out
// written, so a failed parse leaves it unchanged.
bool Wwn::parse(const std::string& text, Wwn& out) {
    std::string hex;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ':') {
            continue;
        }
        if (hexVal(c) < 0) return false;
        hex += c;
    }
    if (hex.size() != 16) return false;
    // With colons the length must be 23: 16 digits and 7 separators.
    if (text.find(':') != std::string::npos && text.size() != 23) return false;
    for (int i = 0; i < 8; ++i) out.b[i] = static_cast<uint8_t>(hexVal(hex[2 * i]) * 16 + hexVal(hex[2 * i + 1]));
    return true;
}

std::string Wwn::text() const {
    // 23 characters and the closing NUL. The lower-case text can be read back by parse.
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5], b[6],
                  b[7]);
    return buf;
}

bool Wwn::operator==(const Wwn& o) const {
    for (int i = 0; i < 8; ++i)
        if (b[i] != o.b[i]) return false;
    return true;
}

bool Wwn::isZero() const { return *this == Wwn(); }

// The pointer leads into this database, so changes through it are changes of the defined list.
// Kinds not named here give nullptr; applyScenarioLine dereferences the result without a test
// because it has matched the keyword first.
std::vector<ZoneObject>* ZoneDb::listOf(const std::string& kind) {
    if (kind == "zone") return &zones;
    if (kind == "alias") return &aliases;
    if (kind == "cfg") return &cfgs;
    if (kind == "qloop") return &qloops;
    if (kind == "fazone") return &fazones;
    if (kind == "prozone") return &prozones;
    return nullptr;
}

// The result points into the vector and becomes invalid when objects are added to or erased from
// the list.
ZoneObject* ZoneDb::find(std::vector<ZoneObject>& list, const std::string& name) {
    for (auto& o : list)
        if (o.name == name) return &o;
    return nullptr;
}

// Stores the name even when no such configuration is defined; activeFound then stays false and the
// active lists stay empty. That lets an "effective" line stand before its "cfg" line, since the
// name is kept for the second call.
void ZoneDb::enable(const std::string& cfg) {
    // The argument can be this very member, as in the last step of parseScenario, so effective
    // must not be cleared before this assignment.
    effective = cfg;
    activeMembers.clear();
    activeZones.clear();
    ZoneObject* set = find(cfgs, cfg);
    activeFound = set != nullptr;
    if (!set) return;
    activeMembers = set->members;
    // Kinds are tried in the listed order and the first hit wins: a name that is both a zone and a
    // fazone becomes active as the zone. A member found in none of them is left out of activeZones
    // but remains in activeMembers.
    for (const auto& name : set->members)
        for (const char* kind : {"zone", "qloop", "fazone", "prozone"})
            if (ZoneObject* z = find(*listOf(kind), name)) {
                activeZones.emplace_back(kind, *z);
                break;
            }
}

// Leaves the defined lists alone. The empty name also keeps parseScenario from enabling anything
// at its end.
void ZoneDb::disable() {
    effective.clear();
    activeFound = false;
    activeMembers.clear();
    activeZones.clear();
}

// Copies the defined side only; effective and the active copies stay as they are until enable or
// disable is called. A new kind of list has to be added here as well as in listOf.
void ZoneDb::assignDefined(const ZoneDb& from) {
    zones = from.zones;
    aliases = from.aliases;
    cfgs = from.cfgs;
    qloops = from.qloops;
    fazones = from.fazones;
    prozones = from.prozones;
    rawEntries = from.rawEntries;
}

void ZoneDb::clearDefined() { assignDefined(ZoneDb()); }

// The switch's own users come first, so they hide fabric users of the same name. The pointer is
// valid only while the user list it points into is unchanged.
const User* Switch::findUser(const std::string& name) const {
    for (const auto& u : users)
        if (u.name == name) return &u;
    if (fabric)
        for (const auto& u : fabric->users)
            if (u.name == name) return &u;
    return nullptr;
}

const std::string& Switch::empty() {
    // Static, so the returned reference outlives the call.
    static const std::string e;
    return e;
}

// On a missing key the result refers to dflt itself. If a temporary was passed for it, the result
// must be copied before the full expression ends.
const std::string& Switch::prop(const std::string& key, const std::string& dflt) const {
    auto it = props.find(key);
    return it == props.end() ? dflt : it->second;
}

std::vector<std::shared_ptr<Switch>> Scenario::switches() const {
    std::vector<std::shared_ptr<Switch>> all;
    for (const auto& f : fabrics) all.insert(all.end(), f->switches.begin(), f->switches.end());
    return all;
}

bool splitScenarioWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    return splitWords(line, words, error);
}

// Applies one line to the fabric, or to the switch when sw is not null. Each branch checks its
// words before changing anything, so a refused line leaves fab and sw as they were.
bool applyScenarioLine(const std::vector<std::string>& w, Fabric& fab, Switch* sw, std::string& error) {
    if (w.empty()) return true;
    const std::string& kw = w[0];
    long long num = 0;
    auto fail = [&](const std::string& m) {
        error = m;
        return false;
    };
    if (kw == "user") {
        if (w.size() != 4) return fail("usage: user <name> <password> <level>");
        if (!parseInt(w[3], INT32_MIN, INT32_MAX, num)) return fail("bad access level");
        User u{w[1], w[2], static_cast<int32_t>(num)};
        if (u.name.empty()) return fail("empty user name");
        auto& users = sw ? sw->users : fab.users;
        // A second "user" line with the same name replaces the first in its place, so password and
        // level can be changed by repeating the line.
        auto it = std::find_if(users.begin(), users.end(), [&](const User& x) { return x.name == u.name; });
        if (it != users.end()) *it = u;
        else users.push_back(u);
        return true;
    }
    if (kw == "rawzone") {
        if (w.size() < 3 || (w[1] != "8" && w[1] != "9")) return fail("usage: rawzone <8|9> <name> <member> ...");
        fab.zonedb.rawEntries.emplace_back(w[1] == "8" ? 8 : 9,
                                           ZoneObject{w[2], std::vector<std::string>(w.begin() + 3, w.end())});
        return true;
    }
    if (kw == "zone" || kw == "alias" || kw == "cfg" || kw == "qloop" || kw == "fazone" || kw == "prozone") {
        if (w.size() < 2) return fail("usage: " + kw + " <name> <member> ...");
        auto* list = fab.zonedb.listOf(kw);
        // Names must be unique within one kind only; a zone and an alias may share a name.
        if (fab.zonedb.find(*list, w[1])) return fail(kw + " defined twice: " + w[1]);
        list->push_back(ZoneObject{w[1], std::vector<std::string>(w.begin() + 2, w.end())});
        return true;
    }
    if (kw == "effective") {
        if (w.size() != 2) return fail("usage: effective <cfg>|-");
        if (w[1] == "-") fab.zonedb.disable();
        else fab.zonedb.enable(w[1]);
        return true;
    }
    if (kw == "no-zone" || kw == "no-alias" || kw == "no-cfg" || kw == "no-qloop" || kw == "no-fazone" ||
        kw == "no-prozone") {
        if (w.size() != 2) return fail("usage: " + kw + " <name>");
        // Dropping the three characters of "no-" leaves the kind: "no-zone" becomes "zone". The
        // active copies are untouched, so an enabled zone remains active until the next enable.
        auto& list = *fab.zonedb.listOf(kw.substr(3));
        auto it = std::find_if(list.begin(), list.end(), [&](const ZoneObject& o) { return o.name == w[1]; });
        if (it == list.end()) return fail("no " + kw.substr(3) + " " + w[1]);
        list.erase(it);
        return true;
    }
    if (kw == "no-user") {
        if (w.size() != 2) return fail("usage: no-user <name>");
        auto& users = sw ? sw->users : fab.users;
        auto it = std::find_if(users.begin(), users.end(), [&](const User& u) { return u.name == w[1]; });
        if (it == users.end()) return fail("no user " + w[1]);
        users.erase(it);
        return true;
    }
    // Listing these words apart from the chain below lets an unknown keyword be reported as such,
    // even outside a switch. A new switch keyword must be added in both places.
    static const std::set<std::string> switchWords = {"domain", "name", "firmware", "port", "device", "set",
                                                      "login-number", "no-port", "no-device"};
    // Extension keywords are looked up after the user and zone words but before the switch words,
    // so a registered word equal to a switch word would take its place.
    auto ext = scenarioKeywords().find(kw);
    if (ext != scenarioKeywords().end()) {
        if (!sw) return fail("'" + kw + "' outside a switch section");
        if (!ext->second(w, error)) return false;
        // The line is kept whole, with the keyword as word 0, because linesOf selects the lines by
        // that word.
        sw->extraLines.push_back(w);
        return true;
    }
    if (!switchWords.count(kw)) return fail("unknown keyword '" + kw + "'");
    if (!sw) return fail("'" + kw + "' outside a switch section");
    if (kw == "domain") {
        if (w.size() != 2 || !parseInt(w[1], 0, 255, num)) return fail("usage: domain <0..255>");
        sw->domain = static_cast<int32_t>(num);
    } else if (kw == "name") {
        if (w.size() != 2) return fail("usage: name <text>");
        sw->name = w[1];
    } else if (kw == "firmware") {
        if (w.size() != 2 || w[1].size() > 31) return fail("usage: firmware <text of at most 31 characters>");
        sw->firmware = w[1];
    } else if (kw == "port") {
        Port p;
        if (w.size() < 3 || !parseInt(w[1], 0, 4095, num)) return fail("usage: port <index> <wwn> [key=value ...]");
        p.index = static_cast<int>(num);
        if (!Wwn::parse(w[2], p.wwn)) return fail("bad port WWN '" + w[2] + "'");
        readProps(w, 3, p.props);
        // A repeated index replaces the entire port, including its properties, but keeps its
        // position in the list.
        auto it = std::find_if(sw->ports.begin(), sw->ports.end(), [&](const Port& x) { return x.index == p.index; });
        if (it != sw->ports.end()) *it = p;
        else sw->ports.push_back(p);
    } else if (kw == "device") {
        Device d;
        if (w.size() < 4 || !parseInt(w[1], 0, 4095, num))
            return fail("usage: device <port-index> <port-wwn> <node-wwn> [key=value ...]");
        d.port = static_cast<int>(num);
        if (!Wwn::parse(w[2], d.portWwn) || !Wwn::parse(w[3], d.nodeWwn)) return fail("bad device WWN");
        readProps(w, 4, d.props);
        // Devices are appended without looking for the port or for an equal WWN, so a "device"
        // line may come before its "port" line.
        sw->devices.push_back(d);
    } else if (kw == "set") {
        if (w.size() != 3) return fail("usage: set <key> <value>");
        sw->props[w[1]] = w[2];
    } else if (kw == "login-number") {
        if (w.size() != 2 || !parseInt(w[1], 0, UINT32_MAX, num)) return fail("usage: login-number <n>");
        sw->firstLoginNumber = static_cast<uint32_t>(num);
        // Distinguishes an explicit "login-number 0" from no such line.
        sw->firstLoginNumberSet = true;
    } else if (kw == "no-port") {
        if (w.size() != 2 || !parseInt(w[1], 0, 4095, num)) return fail("usage: no-port <index>");
        auto it = std::find_if(sw->ports.begin(), sw->ports.end(), [&](const Port& p) { return p.index == num; });
        if (it == sw->ports.end()) return fail("no port " + w[1]);
        sw->ports.erase(it);
    } else if (kw == "no-device") {
        Wwn pw;
        if (w.size() != 2 || !Wwn::parse(w[1], pw)) return fail("usage: no-device <port-wwn>");
        auto it = std::find_if(sw->devices.begin(), sw->devices.end(), [&](const Device& d) { return d.portWwn == pw; });
        if (it == sw->devices.end()) return fail("no device " + w[1]);
        sw->devices.erase(it);
    }
    return true;
}

// Fabrics are added to out as they are met, so out must start empty and may be partly filled after
// a failure. The block completes short switch addresses.
bool parseScenario(const std::string& text, int block, Scenario& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    std::shared_ptr<Fabric> fab;
    std::shared_ptr<Switch> sw;
    std::set<std::string> addresses;
    bool fabricWwnGiven = false;

    auto failAt = [&](const std::string& m) {
        error = "line " + std::to_string(lineNo) + ": " + m;
        return false;
    };
    // Lets a scenario omit the "fabric" line: the first other line opens a fabric without a given
    // WWN.
    auto needFabric = [&]() {
        if (!fab) {
            fab = std::make_shared<Fabric>();
            out.fabrics.push_back(fab);
            fabricWwnGiven = false;
        }
    };

    while (std::getline(in, line)) {
        ++lineNo;
        std::vector<std::string> w;
        std::string err;
        if (!splitWords(line, w, err)) return failAt(err);
        if (w.empty()) continue;
        const std::string& kw = w[0];

        if (kw == "fabric") {
            fab = std::make_shared<Fabric>();
            out.fabrics.push_back(fab);
            // Lines between "fabric" and its first "switch" must reach the fabric, not the last
            // switch of the fabric before.
            sw.reset();
            fabricWwnGiven = false;
            if (w.size() >= 2) {
                if (!Wwn::parse(w[1], fab->wwn)) return failAt("bad fabric WWN '" + w[1] + "'");
                fabricWwnGiven = true;
            }
            readProps(w, 2, fab->props);
        } else if (kw == "switch") {
            if (w.size() < 3) return failAt("usage: switch <address> <wwn> [key=value ...]");
            needFabric();
            sw = std::make_shared<Switch>();
            if (!parseAddress(w[1], block, sw->address)) return failAt("bad switch address '" + w[1] + "'");
            // The set covers the whole scenario, so two fabrics cannot share an address either.
            if (!addresses.insert(sw->address).second) return failAt("address used twice: " + sw->address);
            if (!Wwn::parse(w[2], sw->wwn)) return failAt("bad switch WWN '" + w[2] + "'");
            readProps(w, 3, sw->props);
            // Counted before the switch is added and separately in each fabric: the first becomes
            // "sw1" with domain 1, the second "sw2" with domain 2. Later "name" and "domain" lines
            // override these.
            sw->name = "sw" + std::to_string(fab->switches.size() + 1);
            sw->domain = static_cast<int32_t>(fab->switches.size() + 1);
            // A plain back pointer: the fabric holds its switches through shared_ptr, so the
            // fabric must live as long as a switch that uses it.
            sw->fabric = fab.get();
            fab->switches.push_back(sw);
            // A fabric without a WWN of its own takes that of its first switch; the size is 1 here
            // because the switch has just been added.
            if (!fabricWwnGiven && fab->switches.size() == 1) fab->wwn = sw->wwn;
        } else {
            needFabric();
            std::string e;
            if (!applyScenarioLine(w, *fab, sw.get(), e)) return failAt(e);
        }
    }
    if (out.switches().empty()) {
        error = "the scenario has no switch";
        return false;
    }
    // The effective configuration is taken from the whole zone database,
    // whichever line came first.
    for (auto& f : out.fabrics)
        if (!f->zonedb.effective.empty()) f->zonedb.enable(f->zonedb.effective);
    return true;
}

}  // namespace fabricsim
