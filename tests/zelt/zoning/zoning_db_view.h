// A zone database as the tests of zoning transactions compare it: the
// switch's, read from the simulator's `show` lines, and a session's, read
// through the exported calls one object at a time (GetSingleObject of the
// full zone database, then of each zone set, zone, alias and member), which
// serves every zoning level (a 2.2 proxy lists nothing by type).
#ifndef TESTS_ZELT_ZONING_ZONING_DB_VIEW_H
#define TESTS_ZELT_ZONING_ZONING_DB_VIEW_H

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "support/oid_text.h"

namespace zoningview {

// "kind name" -> its members (sorted, joined by ";"), and "effective" -> the
// zone set in effect. Kinds as `show` names them: zone, qloop, fazone,
// alias, cfg.
typedef std::map<std::string, std::string> Db;

inline std::string dump(Db const& db) {
    std::string out;
    for (auto const& e : db) out += "  " + e.first + ": " + e.second + "\n";
    return out;
}

inline std::string joined(std::vector<std::string> members) {
    std::sort(members.begin(), members.end());
    std::string out;
    for (auto const& m : members) out += (out.empty() ? "" : ";") + m;
    return out;
}

// The non-empty pieces of the line between the separators.
inline std::vector<std::string> words(std::string const& line, char separator = ' ') {
    std::vector<std::string> w;
    size_t at = 0;
    while (at < line.size()) {
        size_t end = line.find(separator, at);
        if (end == std::string::npos) end = line.size();
        if (end > at) w.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return w;
}

// What the switch holds, from its show lines.
inline Db switchDb(std::vector<std::string> const& show) {
    Db db;
    for (auto const& line : show) {
        std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (w[0] == "effective" && w.size() == 2) {
            db["effective"] = w[1];
        } else if ((w[0] == "zone" || w[0] == "alias" || w[0] == "cfg" || w[0] == "qloop" || w[0] == "fazone") &&
                   w.size() >= 2) {
            db[w[0] + " " + w[1]] = joined(std::vector<std::string>(w.begin() + 2, w.end()));
        }
    }
    return db;
}

// A record of the session, freed when it goes.
template <class T>
struct Record {
    T* r = nullptr;
    int rc = 0;
    explicit Record(OID_t id) {
        ObjTypeGeneric* g = nullptr;
        rc = GetSingleObject(&id, &g);
        r = reinterpret_cast<T*>(g);
    }
    ~Record() {
        if (r != nullptr) orvFreeObject(r);
    }
    Record(Record const&) = delete;
    Record& operator=(Record const&) = delete;
};

inline std::string wwnOfDigits(std::string const& digits) {
    std::string out;
    for (size_t i = 0; i + 1 < digits.size(); i += 2) out += (out.empty() ? "" : ":") + digits.substr(i, 2);
    return out;
}

// A zone member record's name as the switch writes it: its target (a zone
// or alias named by groupName, a domain and port, or a WWN) with its kind's
// modifier.
template <class GroupName>
std::string memberText(ObjTypeZoneMember const& m, GroupName&& groupName) {
    std::string const target = orvtest::text(m.ZoneMemberTarget);
    if (target.size() < 20) return "?target " + target;
    std::string const targetKind = target.substr(0, 4);
    std::string base;
    if (targetKind == "000a" || targetKind == "0014") {
        base = groupName(m.ZoneMemberTarget);
    } else if (targetKind == "f000") {
        base = std::to_string(std::stoul(target.substr(4, 2), nullptr, 16)) + "," +
               std::to_string(std::stoul(target.substr(6, 2), nullptr, 16));
    } else {
        base = wwnOfDigits(target.substr(4, 16));
    }
    std::string const modifier = m.ZoneMemberModifier != nullptr ? m.ZoneMemberModifier : "";
    switch (m.ZMType) {
    case 1: return base + "(" + modifier + ")";
    case 2: return base + "[" + modifier + "]";
    case 3: return "H{" + base + "}";
    default: return base;
    }
}

// A member's name as the switch writes it, from its record; "?" and its
// identifier when it cannot be read.
inline std::string memberName(OID_t id) {
    std::string const oid = orvtest::text(id);
    std::string const kind = oid.substr(0, std::min<size_t>(4, oid.size()));
    if (kind == "000a") {
        Record<ObjTypeZone> z(id);
        return z.r != nullptr ? z.r->ZoneName : "?" + oid;
    }
    if (kind == "000b") {
        Record<ObjTypeZoneSet> s(id);
        return s.r != nullptr ? s.r->ZoneSetName : "?" + oid;
    }
    if (kind == "0014") {
        Record<ObjTypeZoneAlias> a(id);
        return a.r != nullptr ? a.r->ZoneAliasName : "?" + oid;
    }
    if (kind == "fffb") {
        Record<ObjTypeUndefinedZoningObject> u(id);
        return u.r != nullptr ? u.r->UndefinedObjName : "?" + oid;
    }
    Record<ObjTypeZoneMember> m(id);
    if (m.r == nullptr) return "?" + oid;
    return memberText(*m.r, memberName);
}

inline std::string membersOf(OID_t const* list) {
    std::vector<std::string> names;
    for (; list != nullptr && list->oid[0] != '\0'; ++list) names.push_back(memberName(*list));
    return joined(names);
}

// The session's defined database, object by object from the full zone
// database ("0018" + the fabric's WWN digits): 0, or the first failing code.
inline int sessionDb(OID_t fullZoneDb, Db* out) {
    Db db;
    Record<ObjTypeFullZoneDB> full(fullZoneDb);
    if (full.rc != 0) return full.rc;
    for (OID_t const* z = full.r->Zone; z != nullptr && z->oid[0] != '\0'; ++z) {
        Record<ObjTypeZone> r(*z);
        if (r.rc != 0) return r.rc;
        char const* kind = r.r->ZoneType == 2 ? "qloop" : r.r->ZoneType == 3 ? "fazone" : "zone";
        db[std::string(kind) + " " + r.r->ZoneName] = membersOf(r.r->Member);
    }
    for (OID_t const* a = full.r->ZoneAlias; a != nullptr && a->oid[0] != '\0'; ++a) {
        Record<ObjTypeZoneAlias> r(*a);
        if (r.rc != 0) return r.rc;
        db[std::string("alias ") + r.r->ZoneAliasName] = membersOf(r.r->Member);
    }
    for (OID_t const* s = full.r->ZoneSet; s != nullptr && s->oid[0] != '\0'; ++s) {
        Record<ObjTypeZoneSet> r(*s);
        if (r.rc != 0) return r.rc;
        db[std::string("cfg ") + r.r->ZoneSetName] = membersOf(r.r->Member);
        if (r.r->ActivateZoneSet == 1) db["effective"] = r.r->ZoneSetName;
    }
    *out = db;
    return 0;
}

}  // namespace zoningview

#endif
