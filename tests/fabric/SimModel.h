// The model of the simulated fabrics: fabrics, switches, ports, attached
// devices, accounts and the zone database, as read from a scenario file and
// changed by the procedures the switches answer.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fabricsim {

struct Wwn {
    uint8_t b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // "10:00:00:05:1e:00:00:01" (lower case) or 16 hexadecimal digits.
    static bool parse(const std::string& text, Wwn& out);
    std::string text() const;  // eight lower-case pairs joined by ":"
    bool operator==(const Wwn& o) const;
    bool isZero() const;
};

// Free-form attributes ("key=value" words after a scenario line's fixed
// fields) that later procedures read without a change to the parser.
using Props = std::map<std::string, std::string>;

struct Port {
    int index = 0;
    Wwn wwn;
    Props props;
};

struct Device {
    int port = 0;  // index of the switch port it is attached to
    Wwn portWwn;
    Wwn nodeWwn;
    Props props;
};

struct User {
    std::string name;
    std::string password;
    int32_t level = 0;  // access level the login grants
};

// Zoning objects keep their order of creation; members are texts.
struct ZoneObject {
    std::string name;
    std::vector<std::string> members;
};

struct ZoneDb {
    std::vector<ZoneObject> zones;    // standard zones
    std::vector<ZoneObject> aliases;
    std::vector<ZoneObject> cfgs;
    std::vector<ZoneObject> qloops;   // QL zones
    std::vector<ZoneObject> fazones;  // FA zones
    std::vector<ZoneObject> prozones; // zones of kind 7
    // Entries of the kinds 8 and 9 that only the zone database stream
    // (procedure 37) carries, with their kind, in scenario order.
    std::vector<std::pair<int, ZoneObject>> rawEntries;
    std::string effective;  // name of the enabled configuration, "" when none
    // The effective configuration is the switch's own copy, taken when the
    // zone set was enabled: later edits of the defined database do not change
    // it. Its zone set's members (as listed) and the zones among them, each
    // with its kind word ("zone", "qloop", "fazone", "prozone"), in set order.
    // activeFound: the enabled name named a zone set then.
    bool activeFound = false;
    std::vector<std::string> activeMembers;
    std::vector<std::pair<std::string, ZoneObject>> activeZones;

    // "zone", "alias", "cfg", "qloop", "fazone", "prozone"; null for another word.
    std::vector<ZoneObject>* listOf(const std::string& kind);
    ZoneObject* find(std::vector<ZoneObject>& list, const std::string& name);
    // Makes the named zone set the effective configuration (a copy of it and
    // of its zones as they are now); disable() leaves none in effect.
    void enable(const std::string& cfg);
    void disable();
    // Replaces the defined objects (every list and the raw entries) with
    // those of another database; the effective configuration stays.
    void assignDefined(const ZoneDb& from);
    void clearDefined();
};

// A zoning transaction of a fabric: opened by one login of one of its
// switches, whose edits change the pending copy until it commits it (the
// copy becomes the defined database) or drops it; everyone else sees the
// committed database meanwhile.
struct ZoneTransaction {
    bool open = false;
    std::string owner;  // "<switch address>;<login number>"
    // The RPC connections that carried the owner's zoning calls: once they
    // have all closed, the owner's session has ended and so has the
    // transaction (dropped, as a rollback would).
    std::vector<int> connections;
    ZoneDb copy;
};

struct Switch;

struct Fabric {
    Wwn wwn;
    std::vector<User> users;
    ZoneDb zonedb;
    ZoneTransaction zoneTx;
    Props props;
    std::vector<std::shared_ptr<Switch>> switches;
};

struct Switch {
    std::string address;  // 127.0.N.M
    Wwn wwn;
    int32_t domain = 1;
    std::string name;
    std::string firmware = "v6.1.0";
    std::vector<Port> ports;
    std::vector<Device> devices;
    std::vector<User> users;  // accounts of this switch only; the fabric's apply as well
    Props props;
    // Lines of keywords that extensions read (SimExtensions.h), in order.
    std::vector<std::vector<std::string>> extraLines;
    Fabric* fabric = nullptr;  // owner; valid while the scenario is loaded
    uint32_t firstLoginNumber = 0;
    bool firstLoginNumberSet = false;

    const User* findUser(const std::string& name) const;
    const std::string& prop(const std::string& key, const std::string& dflt = empty()) const;
    static const std::string& empty();
};

// A parsed scenario: fabrics and their switches, addresses resolved.
struct Scenario {
    std::vector<std::shared_ptr<Fabric>> fabrics;
    std::vector<std::shared_ptr<Switch>> switches() const;
};

// Parses a whole integer (decimal, 0x hex or 0 octal) within lo..hi.
bool parseInt(const std::string& s, long long lo, long long hi, long long& out);

// Splits a scenario line into words ("quoted text" is one word, '#' starts a comment).
bool splitScenarioWords(const std::string& line, std::vector<std::string>& words, std::string& error);

// Applies one scenario line (split into words) other than "fabric" and
// "switch" to a fabric and, for switch keywords, to one of its switches
// (null outside a switch section). Besides the scenario keywords it takes
// "no-user <name>", "no-port <index>" and "no-device <port-wwn>"; "user" and
// "port" replace an existing entry of the same name or index.
bool applyScenarioLine(const std::vector<std::string>& words, Fabric& fab, Switch* sw, std::string& error);

// Parses scenario text. Switch addresses written as ".M" (or "M") are placed
// into the block 127.0.<block>.M; full addresses must be 127.x.y.z with z in
// 1..254 and must not be 127.0.0.1. On failure answers false and a message
// naming the line.
bool parseScenario(const std::string& text, int block, Scenario& out, std::string& error);

}  // namespace fabricsim
