// Shared set-up of the zoning listing tests: one zone database behind a
// firmware 4.1 proxy and the same database behind a firmware 2.6 proxy,
// sessions opened through the exported call, and readers that turn the
// zoning records of a listing into plain values.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "support/fabricsim_client.h"
#include "support/oid_text.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"
#include "tests/zelt/zoning/zoning_fixture.h"

namespace zlisttest {

using orvtest::oidOf;
using orvtest::text;

// The fabrics: one zone database behind a 4.1 proxy and behind a 2.6 proxy
// (tests/fabric/scenarios/zoning_lists_41.scn and zoning_lists_26.scn).
inline const char* kScenario41 = "zoning_lists_41.scn";
inline const char* kScenario26 = "zoning_lists_26.scn";
inline const char* kWwn41 = "100000051e004100";  // the 4.1 fabric's WWN digits

// One zoning record as plain values.
struct Rec {
    uint16_t type = 0;
    std::string oid;
    uint32_t sid = 0;
    std::string name;
    std::string owner;
    std::vector<std::string> members;
    uint16_t zoneType = 0;
    uint32_t subType = 0;
    int activate = -1;
    std::string target;
    uint32_t targetSid = 0;
    uint16_t zmType = 0;
    std::string modifier;
};

inline std::vector<std::string> entries(OID_t const* list) {
    std::vector<std::string> out;
    for (; list != nullptr && list->oid[0] != '\0'; ++list) out.push_back(text(*list));
    return out;
}

inline Rec read(ObjTypeGeneric const* g) {
    Rec r;
    r.type = g->objType;
    r.oid = text(g->oid);
    r.sid = g->oid.sessionId;
    switch (g->objType) {
    case 10: {
        auto const* z = reinterpret_cast<ObjTypeZone const*>(g);
        r.name = z->ZoneName;
        r.zoneType = z->ZoneType;
        r.subType = z->ZoneSubType;
        r.members = entries(z->Member);
        r.owner = text(z->Owner);
        break;
    }
    case 11: {
        auto const* z = reinterpret_cast<ObjTypeZoneSet const*>(g);
        r.name = z->ZoneSetName;
        r.activate = z->ActivateZoneSet;
        r.members = entries(z->Member);
        r.owner = text(z->Owner);
        break;
    }
    case 20: {
        auto const* z = reinterpret_cast<ObjTypeZoneAlias const*>(g);
        r.name = z->ZoneAliasName;
        r.members = entries(z->Member);
        r.owner = text(z->Owner);
        break;
    }
    case 22: {
        auto const* m = reinterpret_cast<ObjTypeZoneMember const*>(g);
        r.target = text(m->ZoneMemberTarget);
        r.targetSid = m->ZoneMemberTarget.sessionId;
        r.zmType = m->ZMType;
        r.modifier = m->ZoneMemberModifier != nullptr ? m->ZoneMemberModifier : "(null)";
        r.owner = text(m->Owner);
        break;
    }
    case 25: {
        auto const* a = reinterpret_cast<ObjTypeActiveZoneDB const*>(g);
        r.name = a->ZoneSetName;
        r.members = entries(a->Zone);
        r.owner = text(a->Owner);
        r.activate = a->DeactivateActiveZoneDb;
        break;
    }
    case 65531: {
        auto const* u = reinterpret_cast<ObjTypeUndefinedZoningObject const*>(g);
        r.name = u->UndefinedObjName;
        r.owner = text(u->Owner);
        break;
    }
    default: break;
    }
    return r;
}

class ZoningListsSim : public zoningfix::ZoningSession {
protected:
    // Opens the session on the scenario's proxy.
    void open(char const* scenario = kScenario41) {
        ASSERT_NO_FATAL_FAILURE(openScenario(scenario));
        fabric = fabricId();
        sessionId = fabric.sessionId;
        ref = held();
        ASSERT_TRUE(ref);
        sim.clearJournal(addr(0));
    }
    Session* session() { return ref.get(); }
    void TearDown() override {
        ref = SessionRef();
        zoningfix::ZoningSession::TearDown();
    }

    // The records of the listing (freed here); rc receives the result.
    std::vector<Rec> list(unsigned short type, int* rc = nullptr) {
        ObjTypeGeneric** records = nullptr;
        int got = GetObjectsByType(&fabric, type, &records);
        if (rc != nullptr) *rc = got;
        std::vector<Rec> out;
        for (ObjTypeGeneric** r = records; r != nullptr && *r != nullptr; ++r) {
            out.push_back(read(*r));
            EXPECT_EQ(0, orvFreeObject(*r));
        }
        if (records != nullptr) {
            EXPECT_EQ(0, orvFreeObject(records));
        }
        return out;
    }
    // The record of one identifier through GetSingleObject.
    int single(std::string const& oid, Rec* out) {
        OID_t o = oidOf(oid, sessionId);
        ObjTypeGeneric* g = nullptr;
        int rc = GetSingleObject(&o, &g);
        if (rc == 0 && g != nullptr) {
            *out = read(g);
            EXPECT_EQ(0, orvFreeObject(g));
        }
        return rc;
    }
    // Number of objects of the session's store.
    size_t objectCount() {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        return session()->ObjectCount();
    }
    sdd* object(std::string const& oid) { return session()->FindObject(oid.c_str()); }

    // Requests of one procedure the proxy received since the journal was cleared.
    size_t requests(uint32_t proc) { return sim.journalOf(addr(0), proc).size(); }
    size_t allRequests() { return sim.journal(addr(0)).size(); }

    OID_t fabric{};
    uint32_t sessionId = 0;
    SessionRef ref;
};

// The record of a name and type among the records.
inline Rec const* find(std::vector<Rec> const& recs, uint16_t type, std::string const& name) {
    for (Rec const& r : recs)
        if (r.type == type && r.name == name) return &r;
    return nullptr;
}
inline Rec const* byOid(std::vector<Rec> const& recs, std::string const& oid) {
    for (Rec const& r : recs)
        if (r.oid == oid) return &r;
    return nullptr;
}

}  // namespace zlisttest
