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

#include "rpc/RPCConnectionSettings.h"
#include "support/fabricsim_client.h"
#include "support/oid_text.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace zlisttest {

using orvtest::oidOf;
using orvtest::text;

// The zone database of both fabrics. The proxy's name server lists the
// device's port and node names; 50:05:07:63:00:c0:99:99 is listed nowhere.
// "ghost" (in z1) and "lostzone" (in cfgA) name nothing.
#define ZLIST_ZONES                                                                          \
    "user admin password 4\n"                                                                \
    "alias hosts 10:00:00:00:c9:37:00:01 2,4\n"                                              \
    "zone z1 10:00:00:00:c9:37:00:01 20:00:00:00:c9:37:00:01 50:05:07:63:00:c0:99:99 1,5 hosts ghost\n" \
    "zone ip/IP1 1,6\n"                                                                      \
    "qloop q1 1,7[2] 2,5\n"                                                                  \
    "zone lun1 2,3(5)\n"                                                                     \
    "fazone f1 H{1,2}\n"                                                                     \
    "cfg cfgA z1 q1 ip/IP1 f1 lostzone\n"                                                    \
    "cfg cfgB lun1 z1\n"                                                                     \
    "effective cfgA\n"

inline const char* kScenario =
    "fabric 10:00:00:05:1e:37:00:00\n" ZLIST_ZONES
    "switch .1 10:00:00:05:1e:37:00:01 api-version=0x0300006d\n"
    "firmware v4.1.2\n"
    "domain 1\n"
    "port 0 20:00:00:05:1e:37:00:10\n"
    "device 0 10:00:00:00:c9:37:00:01 20:00:00:00:c9:37:00:01\n"
    "fabric 10:00:00:05:1e:37:26:00\n" ZLIST_ZONES
    "switch .11 10:00:00:05:1e:37:26:01\n"
    "firmware v2.6.1\n"
    "domain 1\n"
    "port 0 20:00:00:05:1e:37:26:10\n"
    "device 0 10:00:00:00:c9:37:00:01 20:00:00:00:c9:37:00:01\n";

enum { P41, P26 };
inline const char* kFabric41 = "0009100000051e370000";
inline const char* kFabric26 = "0009100000051e372600";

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

class ZoningListsSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok()) << sim.error();
        fab = sim.loadText(kScenario);
        ASSERT_TRUE(fab.ok()) << sim.error();
        RPCConnectionSettings::setCallTimeoutMs(5000);
        RPCConnectionSettings::setRetryCount(0);
        if (!InitializationMgr::isInitialized()) {
            ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
        }
    }
    void TearDown() override {
        held = SessionRef();
        if (InitializationMgr::isInitialized()) OrvAPI_ShutdownOrvaneAPI();
        RPCConnectionSettings::resetDefaults();
    }

    std::string addr(int i) const { return fab.address(static_cast<size_t>(i)); }

    // Opens the session on the proxy; fabric receives the fabric identifier.
    void open(int proxy = P41) {
        OID_t s;
        int rc = OrvAPI_EstablishFabricSessionEx(addr(proxy).c_str(), "admin", "password", &s, &fabric);
        ASSERT_TRUE(rc == 0 || rc == 500) << rc;
        sessionId = s.sessionId;
        held = SessionMgr::GetSessionMgr()->AcquireSession(sessionId);
        ASSERT_TRUE(held);
        sim.clearJournal(addr(proxy));
    }
    Session* session() { return held.get(); }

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
        if (records != nullptr) EXPECT_EQ(0, orvFreeObject(records));
        return out;
    }
    // The record of one identifier through GetSingleObject.
    int single(std::string const& oid, Rec* out, uint32_t sid = 0) {
        OID_t o = oidOf(oid, sid == 0 ? sessionId : sid);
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
    size_t requests(int proxy, uint32_t proc) { return sim.journalOf(addr(proxy), proc).size(); }

    fsim::FabricSim sim;
    fsim::Loaded fab;
    OID_t fabric{};
    uint32_t sessionId = 0;
    SessionRef held;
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
