// What the zoning transaction tests (and the second library process they
// start, zoning_party.cpp) share: the zone database as they compare it
// (zoningview's model: what the simulated switch holds, and here what a
// session lists through GetObjectsByType 0xFFF5), and the exported zoning
// calls they make.
#ifndef TESTS_ZELT_ACCESS_ZONING_TXN_MODEL_H
#define TESTS_ZELT_ACCESS_ZONING_TXN_MODEL_H

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "support/oid_text.h"
#include "tests/zelt/zoning/zoning_db_view.h"

namespace zoningdb {

using orvtest::text;
using zoningview::Db;
using zoningview::dump;
using zoningview::joined;

// What the switch holds, from its show lines; 'open' tells whether a zoning
// transaction is open on it.
inline Db switchDb(std::vector<std::string> const& show, bool* open = nullptr) {
    if (open != nullptr) {
        *open = false;
        for (auto const& line : show) {
            std::vector<std::string> const w = zoningview::words(line);
            if (!w.empty() && w[0] == "zone-transaction") *open = true;
        }
    }
    return zoningview::switchDb(show);
}

// The session's listing of the defined database (GetObjectsByType 0xFFF5)
// as the same model: members named by their targets as the switch names
// them.
inline int sessionDb(OID_t fabric, Db* out) {
    ObjTypeGeneric** records = nullptr;
    int rc = GetObjectsByType(&fabric, 0xFFF5, &records);
    std::map<std::string, ObjTypeGeneric const*> byOid;
    for (ObjTypeGeneric** r = records; r != nullptr && *r != nullptr; ++r) byOid[text((*r)->oid)] = *r;
    auto nameOf = [&](std::string const& oid) -> std::string {
        auto it = byOid.find(oid);
        if (it == byOid.end()) return "?" + oid;
        switch (it->second->objType) {
        case 10: return reinterpret_cast<ObjTypeZone const*>(it->second)->ZoneName;
        case 20: return reinterpret_cast<ObjTypeZoneAlias const*>(it->second)->ZoneAliasName;
        default: break;
        }
        if (it->second->objType != 22) return "?" + oid;
        return zoningview::memberText(*reinterpret_cast<ObjTypeZoneMember const*>(it->second), [&](OID_t const& group) {
            std::string const target = text(group);
            auto t = byOid.find(target);
            if (t == byOid.end()) return "?" + target;
            return std::string(t->second->objType == 10
                                   ? reinterpret_cast<ObjTypeZone const*>(t->second)->ZoneName
                                   : reinterpret_cast<ObjTypeZoneAlias const*>(t->second)->ZoneAliasName);
        });
    };
    auto members = [&](OID_t const* list) {
        std::vector<std::string> names;
        for (; list != nullptr && list->oid[0] != '\0'; ++list) names.push_back(nameOf(text(*list)));
        return joined(names);
    };
    Db db;
    for (auto const& e : byOid) {
        ObjTypeGeneric const* g = e.second;
        if (g->objType == 10) {
            auto const* z = reinterpret_cast<ObjTypeZone const*>(g);
            char const* kind = z->ZoneType == 2 ? "qloop" : z->ZoneType == 3 ? "fazone" : "zone";
            db[std::string(kind) + " " + z->ZoneName] = members(z->Member);
        } else if (g->objType == 20) {
            auto const* a = reinterpret_cast<ObjTypeZoneAlias const*>(g);
            db[std::string("alias ") + a->ZoneAliasName] = members(a->Member);
        } else if (g->objType == 11) {
            auto const* s = reinterpret_cast<ObjTypeZoneSet const*>(g);
            db[std::string("cfg ") + s->ZoneSetName] = members(s->Member);
            if (s->ActivateZoneSet == 1) db["effective"] = s->ZoneSetName;
        }
    }
    for (ObjTypeGeneric** r = records; r != nullptr && *r != nullptr; ++r) orvFreeObject(*r);
    if (records != nullptr) orvFreeObject(records);
    *out = db;
    return rc;
}

// The part of a database whose names begin with the prefix (the effective
// zone set kept as it is).
inline Db only(Db const& db, std::string const& prefix) {
    Db out;
    for (auto const& e : db) {
        size_t const blank = e.first.find(' ');
        if (e.first == "effective" || (blank != std::string::npos && e.first.compare(blank + 1, prefix.size(), prefix) == 0))
            out.insert(e);
    }
    return out;
}

// ---- the exported zoning calls of one session --------------------------------------

constexpr unsigned long TAG_TR_ACTIVE = 0xa0b23;
constexpr unsigned long TAG_TR_COMMIT = 0xa0b24;
constexpr unsigned long TAG_ACTIVATE = 0xa0b03;
constexpr unsigned long TAG_DEACTIVATE_AZDB = 0xa0b0e;
constexpr unsigned long TAG_CLEAR_FZDB = 0xa0b0f;
constexpr unsigned long TAG_ZONE_MEMBERS = 0x800B0A06;

class Calls {
public:
    Calls() = default;
    // The session's fabric (its identifier carries the session id).
    explicit Calls(OID_t const& fabric) : fabric_(fabric) {}

    OID_t id(std::string const& oid) const { return orvtest::oidOf(oid, fabric_.sessionId); }
    // The fabric's zoning objects: "0015" capabilities, "0018" full zone
    // database, "0019" active zone database.
    OID_t zoning(char const* type) const { return id(std::string(type) + std::string(fabric_.oid + 4)); }
    OID_t const& fabric() const { return fabric_; }

    int write(OID_t const& object, unsigned long tag, short v) {
        OID_t list[2] = {object, OID_t{}};
        return AddAttributes(list, tag, &v);
    }
    int start() { return write(zoning("0015"), TAG_TR_ACTIVE, 1); }
    int abandon() { return write(zoning("0015"), TAG_TR_ACTIVE, 0); }
    int commit() { return write(zoning("0015"), TAG_TR_COMMIT, 1); }
    int activate(std::string const& set, short v = 1) { return write(id(set), TAG_ACTIVATE, v); }
    int deactivateDb() { return write(zoning("0019"), TAG_DEACTIVATE_AZDB, 1); }
    int clear() { return write(zoning("0018"), TAG_CLEAR_FZDB, 1); }

    int create(ObjTypeGeneric* record, std::string* oid = nullptr) {
        OID_t parent = fabric_;
        OID_t made{};
        int rc = CreateFabricObject(&parent, record, &made);
        if (oid != nullptr) *oid = rc == 0 ? text(made) : std::string();
        return rc;
    }
    int member(std::string const& target, std::string* oid) {
        ObjTypeZoneMember r{};
        r.objType = 22;
        target.copy(r.ZoneMemberTarget.oid, sizeof r.ZoneMemberTarget.oid - 1);
        return create(reinterpret_cast<ObjTypeGeneric*>(&r), oid);
    }
    // A free member naming domain 3 and the port ("3,<port>").
    int portMember(int port, std::string* oid) {
        char target[32];
        std::snprintf(target, sizeof target, "f00003%02x000000000000", port);
        return member(target, oid);
    }
    // A zone (10) or alias (20) of the free member; *oid (if given) gets its
    // identifier.
    int groupOf(unsigned short type, char const* name, std::string const& m, std::string* oid = nullptr) {
        OID_t list[2] = {id(m), OID_t{}};
        if (type == 10) {
            ObjTypeZone z{};
            z.objType = 10;
            z.ZoneName = const_cast<char*>(name);
            z.ZoneType = 1;
            z.Member = list;
            return create(reinterpret_cast<ObjTypeGeneric*>(&z), oid);
        }
        ObjTypeZoneAlias a{};
        a.objType = 20;
        a.ZoneAliasName = const_cast<char*>(name);
        a.Member = list;
        return create(reinterpret_cast<ObjTypeGeneric*>(&a), oid);
    }
    // A zone or alias of one domain-and-port member ("3,<port>").
    int group(unsigned short type, char const* name, int port, std::string* oid = nullptr) {
        std::string m;
        int rc = portMember(port, &m);
        if (rc != 0) return rc;
        return groupOf(type, name, m, oid);
    }
    // A zone set of the zones (activated at once when asked).
    int zoneSet(char const* name, std::vector<std::string> const& zones, bool activate = false,
                std::string* oid = nullptr) {
        std::vector<OID_t> list;
        for (auto const& z : zones) list.push_back(id(z));
        list.push_back(OID_t{});
        ObjTypeZoneSet s{};
        s.objType = 11;
        s.ZoneSetName = const_cast<char*>(name);
        s.Member = list.data();
        s.ActivateZoneSet = activate ? 1 : 0;
        return create(reinterpret_cast<ObjTypeGeneric*>(&s), oid);
    }
    int setMembers(bool add, std::string const& owner, std::string const& m) {
        OID_t target = id(owner);
        OID_t list[2] = {id(m), OID_t{}};
        return add ? AddSetMember(&target, TAG_ZONE_MEMBERS, list) : RemoveSetMember(&target, TAG_ZONE_MEMBERS, list);
    }
    int erase(std::string const& oid) {
        OID_t list[2] = {id(oid), OID_t{}};
        return DeleteObjects(list);
    }
    // The identifier of a defined zone (10) or zone set (11) by its name,
    // from the listing ("" when not listed).
    std::string oidOfName(unsigned short type, std::string const& wanted) {
        std::string found;
        eachRecord(type, [&](ObjTypeGeneric const* r) {
            char const* n = type == 10   ? reinterpret_cast<ObjTypeZone const*>(r)->ZoneName
                            : type == 11 ? reinterpret_cast<ObjTypeZoneSet const*>(r)->ZoneSetName
                                         : nullptr;
            if (n != nullptr && wanted == n) found = text(r->oid);
        });
        return found;
    }
    // The identifiers of a zone's (or zone set's) members, from its record.
    std::vector<std::string> membersOf(std::string const& oid) {
        std::vector<std::string> out;
        OID_t object = id(oid);
        ObjTypeGeneric* r = nullptr;
        if (GetSingleObject(&object, &r) != 0 || r == nullptr) return out;
        OID_t const* list = r->objType == 10   ? reinterpret_cast<ObjTypeZone*>(r)->Member
                            : r->objType == 11 ? reinterpret_cast<ObjTypeZoneSet*>(r)->Member
                                               : nullptr;
        for (; list != nullptr && list->oid[0] != '\0'; ++list) out.push_back(text(*list));
        orvFreeObject(r);
        return out;
    }
    // Runs f on each record the listing of the type gives; its answer.
    template <class F>
    int eachRecord(unsigned short type, F&& f) {
        ObjTypeGeneric** records = nullptr;
        OID_t fabric = fabric_;
        int rc = GetObjectsByType(&fabric, type, &records);
        for (ObjTypeGeneric** r = records; r != nullptr && *r != nullptr; ++r) f(*r);
        for (ObjTypeGeneric** r = records; r != nullptr && *r != nullptr; ++r) orvFreeObject(*r);
        if (records != nullptr) orvFreeObject(records);
        return rc;
    }

private:
    OID_t fabric_{};
};

}  // namespace zoningdb

#endif
