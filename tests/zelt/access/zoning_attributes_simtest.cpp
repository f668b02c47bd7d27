// The zoning writes of AddAttributes against the simulated fabric: the
// zoning transaction (start, abandon, commit, validation) on the zoning
// capabilities object at the zoning levels, what the switch receives
// (journal), how the session's zoning state is left; zone set activation and
// deactivation, the clearing of the defined zone database, the zoning
// capabilities settings and the zone member attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "support/test_wait.h"
#include "zelt/session/ZoningLock.h"
#include "zelt/zoning/ZoningUtil.h"
#include "zelt/zoning/zoning_fixture.h"

using zoningfix::capsOf;
using zoningfix::flagOf;

namespace {

constexpr unsigned long TAG_TR_ACTIVE = 0xa0b23;
constexpr unsigned long TAG_TR_COMMIT = 0xa0b24;
constexpr unsigned long TAG_COMMIT_TR = 0xa0b36;
constexpr unsigned long TAG_TR_VALIDATE = 0xa0b25;
constexpr unsigned long TAG_TARGET_TYPING = 0xa0b2c;
constexpr unsigned long TAG_REFRESH = 0xa0b2d;
constexpr unsigned long TAG_DEFAULT_ZONING = 0x40b2a;
constexpr unsigned long TAG_ACTIVATE = 0xa0b03;
constexpr unsigned long TAG_ACTIVE_ZONE_SET = 0xa0b0d;
constexpr unsigned long TAG_DEACTIVATE_AZDB = 0xa0b0e;
constexpr unsigned long TAG_CLEAR_FZDB = 0xa0b0f;
constexpr unsigned long TAG_MEMBER_TARGET = 0xb0b31;
constexpr unsigned long TAG_MEMBER_MODIFIER = 0x70b32;
constexpr unsigned long TAG_MEMBER_TYPE = 0x40b33;

std::string text(OID_t const& o) { return std::string(o.oid, strnlen(o.oid, sizeof o.oid)); }

// The zoning state of a session that an abandon must give back.
struct ZoningSnapshot {
    ZoningNameMap names;
    std::map<std::string, ZoningNameMap> zones, aliases, sets;
    std::vector<std::string> setZone, setZoneAlias, setZoneSet;
    std::string dump() const {
        std::string out;
        for (auto const& e : names) out += e.first + "=" + e.second.text() + " ";
        out += "| zones:";
        for (auto const& e : zones) out += e.first + "(" + std::to_string(e.second.size()) + ") ";
        out += "| aliases:";
        for (auto const& e : aliases) out += e.first + "(" + std::to_string(e.second.size()) + ") ";
        out += "| sets:";
        for (auto const& e : sets) out += e.first + "(" + std::to_string(e.second.size()) + ") ";
        out += "| setZone:";
        for (auto const& e : setZone) out += e + " ";
        out += "| setZoneAlias:";
        for (auto const& e : setZoneAlias) out += e + " ";
        out += "| setZoneSet:";
        for (auto const& e : setZoneSet) out += e + " ";
        return out;
    }
    bool operator==(ZoningSnapshot const& o) const {
        return names == o.names && zones == o.zones && aliases == o.aliases && sets == o.sets &&
               setZone == o.setZone && setZoneAlias == o.setZoneAlias && setZoneSet == o.setZoneSet;
    }
};

class ZoningWrites : public zoningfix::ZoningSession {
protected:
    // One entry, or several, and a 16-bit value.
    int write(std::vector<OID_t> ids, unsigned long tag, void* value) {
        ids.push_back(OID_t{});
        return AddAttributes(ids.data(), tag, value);
    }
    int write(OID_t id, unsigned long tag, short v) { return write(std::vector<OID_t>{id}, tag, &v); }
    int start() { return write(capsId(), TAG_TR_ACTIVE, 1); }
    int abandon() { return write(capsId(), TAG_TR_ACTIVE, 0); }
    int commit() { return write(capsId(), TAG_TR_COMMIT, 1); }
    int validate() { return write(capsId(), TAG_TR_VALIDATE, 1); }

    OID_t idOf(std::string const& t) const {
        OID_t o{};
        t.copy(o.oid, sizeof o.oid - 1);
        o.sessionId = fabricId().sessionId;
        return o;
    }
    OID_t fzdbId() const { return zoningOid("0018"); }
    OID_t azdbId() const { return zoningOid("0019"); }

    size_t calls(uint32_t proc) { return sim.journalOf(addr(0), proc).size(); }
    unsigned short capsFlag(char const* name) { return flagOf(capsOf(held().get()), name); }
    std::string capsText(char const* name) {
        std::string v = "<absent>";
        capsOf(held().get())->get(name, v);
        return v;
    }
    bool cached(char const* key) { return ZoningUtil(held().get()).getZoningMapForFabric("", key) != nullptr; }
    bool locked() { return held()->IsTransactionLocked(Session::TRANSACTION_ZONING); }

    // Reads the defined and active databases, which builds the zoning objects
    // and fills the name maps.
    void readZoning() {
        SessionRef s = held();
        std::lock_guard<CVstlMutex> hold(s->GetSessionMutex());
        std::vector<ObjTypeGeneric*> records;
        ZoningUtil(s.get()).getZoningObjectsByType(0xFFF6, records);
        for (ObjTypeGeneric* r : records) orvFreeObject(r);
    }
    std::string oidOfName(std::string const& name) {
        SessionRef s = held();
        std::lock_guard<CVstlMutex> hold(s->GetSessionMutex());
        ZoningNameMap* m = ZoningUtil(s.get()).getNameMap(ZoningKeys::FZDB);
        if (m == nullptr) return std::string();
        auto it = m->find(name);
        return it == m->end() ? std::string() : it->second.text();
    }
    bool exists(std::string const& oid) {
        SessionRef s = held();
        return s->FindObject(oid.c_str()) != nullptr;
    }
    unsigned short objFlag(std::string const& oid, char const* name) {
        SessionRef s = held();
        std::lock_guard<CVstlMutex> hold(s->GetSessionMutex());
        return flagOf(s->FindObject(oid.c_str()), name);
    }
    std::string objText(std::string const& oid, char const* name) {
        SessionRef s = held();
        std::lock_guard<CVstlMutex> hold(s->GetSessionMutex());
        sdd* o = s->FindObject(oid.c_str());
        std::string v = "<absent>";
        if (o != nullptr) o->get(name, v);
        return v;
    }
    static std::vector<std::string> vec(sdd* o, char const* name) {
        std::vector<std::string> out;
        sdd::VecIterator at = 0;
        std::string e;
        if (o != nullptr && o->getIteratorStart(name, &at))
            while (o->vecNext(name, e, &at)) out.push_back(e);
        return out;
    }
    ZoningSnapshot snapshot() {
        SessionRef s = held();
        std::lock_guard<CVstlMutex> hold(s->GetSessionMutex());
        ZoningUtil u(s.get());
        ZoningSnapshot snap;
        if (auto* m = u.getNameMap(ZoningKeys::FZDB)) snap.names = *m;
        auto copy = [&](char const* key, std::map<std::string, ZoningNameMap>& out) {
            if (auto* maps = u.getMemberMaps(key))
                for (auto const& e : *maps)
                    if (e.second != nullptr) out[e.first] = *e.second;
        };
        copy(ZoningKeys::FZDBZ, snap.zones);
        copy(ZoningKeys::FZDBZALIAS, snap.aliases);
        copy(ZoningKeys::FZDBZSET, snap.sets);
        sdd* db = s->FindObject(text(fzdbId()).c_str());
        snap.setZone = vec(db, "setZone");
        snap.setZoneAlias = vec(db, "setZoneAlias");
        snap.setZoneSet = vec(db, "setZoneSet");
        // A revert puts an object back at the end of its list.
        for (auto* v : {&snap.setZone, &snap.setZoneAlias, &snap.setZoneSet}) std::sort(v->begin(), v->end());
        return snap;
    }

    // The edits, through the exported object calls.
    int member(std::string const& target, unsigned short type, char const* modifier, std::string* oid) {
        ObjTypeZoneMember r{};
        r.objType = 22;
        target.copy(r.ZoneMemberTarget.oid, sizeof r.ZoneMemberTarget.oid - 1);
        r.ZMType = type;
        r.ZoneMemberModifier = const_cast<char*>(modifier);
        return create(reinterpret_cast<ObjTypeGeneric*>(&r), oid);
    }
    // A zone and an alias of one free member each.
    void createZoneAndAlias(std::string* zone, std::string* alias) {
        std::string const zname = "znew" + std::to_string(made_), aname = "anew" + std::to_string(made_);
        ++made_;
        std::string m1, m2;
        ASSERT_EQ(0, member("f0000105000000000000", 0, "", &m1));
        ASSERT_EQ(0, member("f0000106000000000000", 0, "", &m2));
        OID_t zm[2] = {idOf(m1), OID_t{}};
        ObjTypeZone z{};
        z.objType = 10;
        z.ZoneName = const_cast<char*>(zname.c_str());
        z.ZoneType = 1;
        z.Member = zm;
        ASSERT_EQ(0, create(reinterpret_cast<ObjTypeGeneric*>(&z), zone));
        OID_t am[2] = {idOf(m2), OID_t{}};
        ObjTypeZoneAlias a{};
        a.objType = 20;
        a.ZoneAliasName = const_cast<char*>(aname.c_str());
        a.Member = am;
        ASSERT_EQ(0, create(reinterpret_cast<ObjTypeGeneric*>(&a), alias));
    }
    int remove(std::string const& oid) {
        OID_t id = idOf(oid);
        return DeleteSingleObject(&id);
    }
    int made_ = 0;
    void expectClosed() {
        EXPECT_EQ(0, capsFlag("ZoneTransactionActive"));
        EXPECT_EQ(0, capsFlag("ZoneTransactionDirty"));
        EXPECT_EQ(0, capsFlag("ZoneTransactionCommit"));
        EXPECT_FALSE(locked());
        EXPECT_FALSE(cached(ZoningKeys::FZDBCACHE));
        EXPECT_FALSE(cached(ZoningKeys::AZDBCACHE));
    }
};

class ZoningTransactions : public ZoningWrites, public ::testing::WithParamInterface<int> {};

}  // namespace

// ---- the transaction -----------------------------------------------------------------

TEST_P(ZoningTransactions, StartEditsCommitAndStartEditsAbandon) {
    ASSERT_NO_FATAL_FAILURE(openLevel(GetParam()));
    ASSERT_NO_FATAL_FAILURE(readZoning());
    std::string const z2 = oidOfName("z2");
    ASSERT_FALSE(z2.empty());
    sim.clearJournal(addr(0));

    ASSERT_EQ(0, start());
    EXPECT_EQ(1u, calls(23));
    EXPECT_EQ(1, capsFlag("ZoneTransactionActive"));
    EXPECT_TRUE(locked());
    EXPECT_TRUE(cached(ZoningKeys::FZDBCACHE));
    EXPECT_TRUE(cached(ZoningKeys::AZDBCACHE));
    std::string zone, alias;
    ASSERT_NO_FATAL_FAILURE(createZoneAndAlias(&zone, &alias));
    ASSERT_EQ(0, remove(z2));
    EXPECT_EQ(1, capsFlag("ZoneTransactionDirty"));
    EXPECT_EQ(0u, calls(24));
    EXPECT_EQ(0, commit());
    EXPECT_EQ(1u, calls(24));
    EXPECT_EQ(0u, calls(25));
    expectClosed();
    EXPECT_FALSE(exists(z2));
    EXPECT_TRUE(exists(zone));
    EXPECT_EQ(0, held()->getZoneTransactionAbortCount());

    // Start, edits, abandon: the switch rolls back, the session's zoning
    // objects and maps are those before the start. The switch holds its
    // report of the rollback back until the test lets it go.
    ZoningSnapshot const before = snapshot();
    std::string const z1 = oidOfName("z1");
    // A receiver is registered for the session at level 5; the level 1
    // session registers none, and no report reaches it.
    bool const reporting = GetParam() == 5;
    EXPECT_EQ(reporting, held()->eventTurnedOn());
    ASSERT_TRUE(sim.modify(addr(0), "set zone-report hold"));
    ASSERT_EQ(0, start());
    std::string zone2, alias2;
    ASSERT_NO_FATAL_FAILURE(createZoneAndAlias(&zone2, &alias2));
    ASSERT_EQ(0, remove(z1));
    EXPECT_FALSE(before == snapshot());
    EXPECT_EQ(0, abandon());
    // Counted while the report the switch owes is on its way.
    EXPECT_EQ(reporting ? 1 : 0, held()->getZoneTransactionAbortCount());
    EXPECT_EQ(1u, calls(25));
    expectClosed();
    EXPECT_TRUE(before == snapshot()) << before.dump() << "\n" << snapshot().dump();
    EXPECT_TRUE(exists(z1));
    EXPECT_EQ(z1, oidOfName("z1"));
    // The switch's report of the rollback is the session's own: consumed,
    // nothing reverted.
    std::string const released = sim.command("zone-report-release " + addr(0));
    EXPECT_EQ(reporting ? "ok released=1 sent=1" : "ok released=1 sent=0", released);
    ASSERT_TRUE(sim.modify(addr(0), "set zone-report send"));
    EXPECT_TRUE(orvtest::eventually([&] { return held()->getZoneTransactionAbortCount() == 0; }))
        << "the switch's report of the rollback did not reach the session";
    EXPECT_TRUE(before == snapshot());
    if (!reporting) return;  // without a receiver no abort of another party reaches the session

    // Another party's abort reverts the edits and frees the lock.
    ASSERT_EQ(0, start());
    std::string zone3, alias3;
    ASSERT_NO_FATAL_FAILURE(createZoneAndAlias(&zone3, &alias3));
    std::string const aborted = sim.command("zone-abort " + addr(0));
    ASSERT_EQ(0u, aborted.find("ok aborted=1 sent=1")) << aborted;
    ASSERT_TRUE(orvtest::eventually([&] { return capsFlag("ZoneTransactionActive") == 0; }))
        << "the switch's report of the abort did not reach the session";
    EXPECT_TRUE(orvtest::eventually([&] { return !locked(); }));
    EXPECT_TRUE(before == snapshot());
    EXPECT_EQ(0, held()->getZoneTransactionAbortCount());
    EXPECT_EQ(0, start());
    EXPECT_EQ(0, abandon());
}

INSTANTIATE_TEST_SUITE_P(Levels, ZoningTransactions, ::testing::Values(1, 5));

TEST_F(ZoningWrites, LevelZeroKeepsTheTransactionInTheLibrary) {
    ASSERT_NO_FATAL_FAILURE(openLevel(0));
    ASSERT_NO_FATAL_FAILURE(readZoning());
    sim.clearJournal(addr(0));
    ASSERT_EQ(0, start());
    EXPECT_EQ(0u, calls(23));
    EXPECT_EQ(1, capsFlag("ZoneTransactionActive"));
    EXPECT_TRUE(locked());
    capsOf(held().get())->add("ValidationZoneName", std::string("before"));
    EXPECT_EQ(0, validate());
    EXPECT_EQ(0u, calls(26));
    EXPECT_EQ("before", capsText("ValidationZoneName"));
    EXPECT_EQ(0, abandon());
    EXPECT_EQ(0u, calls(25));
    EXPECT_EQ(0, held()->getZoneTransactionAbortCount());
    expectClosed();
    ASSERT_EQ(0, start());
    EXPECT_EQ(0, commit());
    EXPECT_EQ(1u, calls(22));
    expectClosed();
}

TEST_F(ZoningWrites, Codes) {
    ASSERT_NO_FATAL_FAILURE(openLevel(1));
    OID_t const caps = capsId();
    OID_t const sw = idOf("0002" + fabricText().substr(4, 14) + "01");
    // Without a transaction.
    EXPECT_EQ(-40, abandon());
    EXPECT_EQ(-40, commit());
    EXPECT_EQ(-40, write(caps, TAG_COMMIT_TR, 0));
    EXPECT_EQ(-40, validate());
    // Values and objects.
    EXPECT_EQ(-3, write(caps, TAG_TR_ACTIVE, 2));
    EXPECT_EQ(-3, write(std::vector<OID_t>{caps}, TAG_TR_ACTIVE, nullptr));
    EXPECT_EQ(-17, write(sw, TAG_TR_ACTIVE, 0));
    EXPECT_EQ(-17, write(sw, TAG_TR_COMMIT, 5));
    EXPECT_EQ(-17, write(sw, TAG_TR_VALIDATE, 5));
    sim.clearJournal(addr(0));

    ASSERT_EQ(0, start());
    EXPECT_EQ(-66, start());
    EXPECT_EQ(1u, calls(23));
    EXPECT_EQ(-3, write(caps, TAG_TR_COMMIT, 0));

    // Validation: a clean one clears what an earlier finding left; a
    // finding is no failure.
    capsOf(held().get())->add("ValidationError", static_cast<unsigned short>(1));
    capsOf(held().get())->add("ValidationZoneName", std::string("old"));
    EXPECT_EQ(0, validate());
    EXPECT_EQ(0, capsFlag("ValidationError"));
    EXPECT_EQ("", capsText("ValidationZoneSetName"));
    EXPECT_EQ("", capsText("ValidationZoneName"));
    EXPECT_EQ("", capsText("ValidationZoneMemberName"));
    ASSERT_EQ(0u, sim.command("modify " + addr(0) + " set validate-failure cfgX,zX,mX").find("ok"));
    EXPECT_EQ(0, validate());
    EXPECT_EQ(1, capsFlag("ValidationError"));
    EXPECT_EQ("cfgX", capsText("ValidationZoneSetName"));
    EXPECT_EQ("zX", capsText("ValidationZoneName"));
    EXPECT_EQ("mX", capsText("ValidationZoneMemberName"));
    EXPECT_EQ(1, capsFlag("ZoneTransactionActive"));

    // A refused commit leaves the transaction open and committable.
    ASSERT_EQ(0u, sim.command("status " + addr(0) + " 24 -1").find("ok"));
    EXPECT_EQ(-55, commit());
    EXPECT_EQ(1, capsFlag("ZoneTransactionActive"));
    EXPECT_TRUE(locked());
    EXPECT_TRUE(cached(ZoningKeys::FZDBCACHE));
    ASSERT_EQ(0u, sim.command("clear " + addr(0)).find("ok"));
    EXPECT_EQ(0, write(caps, TAG_COMMIT_TR, 1));
    expectClosed();

    // Two entries of the same object: the second start meets the first.
    short one = 1;
    EXPECT_EQ(-66, write(std::vector<OID_t>{caps, caps}, TAG_TR_ACTIVE, &one));
    EXPECT_EQ(1, capsFlag("ZoneTransactionActive"));
    EXPECT_EQ(0, abandon());
}

TEST_F(ZoningWrites, AStartThatCannotReadTheDatabasesIsUndone) {
    ASSERT_NO_FATAL_FAILURE(openLevel(5));
    ASSERT_EQ(0u, sim.command("modify " + addr(0) + " set primary-fcs 0").find("ok"));
    sim.clearJournal(addr(0));
    // The switch's report of that rollback is counted as the session's own
    // until it comes in; the switch holds it back until the test lets it go.
    ASSERT_TRUE(sim.modify(addr(0), "set zone-report hold"));
    EXPECT_TRUE(held()->eventTurnedOn());
    EXPECT_EQ(-59, start());
    EXPECT_EQ(1, held()->getZoneTransactionAbortCount());
    EXPECT_EQ(1u, calls(23));
    EXPECT_EQ(1u, calls(25));
    expectClosed();
    EXPECT_EQ("ok released=1 sent=1", sim.command("zone-report-release " + addr(0)));
    ASSERT_TRUE(sim.modify(addr(0), "set zone-report send"));
    // The report is consumed before the next start (it would end that one).
    EXPECT_TRUE(orvtest::eventually([&] { return held()->getZoneTransactionAbortCount() == 0; }));
    ASSERT_EQ(0u, sim.command("modify " + addr(0) + " set primary-fcs 1").find("ok"));
    EXPECT_EQ(0, start());
    EXPECT_EQ(0, abandon());
}

TEST_F(ZoningWrites, OfTwoSessionsStartingAtOnceOneWins) {
    ASSERT_NO_FATAL_FAILURE(openLevel(5));
    OID_t otherSession{}, otherFabric{};
    int rc = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &otherSession, &otherFabric);
    ASSERT_EQ(0, rc);
    ASSERT_NE(fabricId().sessionId, otherFabric.sessionId);
    OID_t otherCaps = capsId();
    otherCaps.sessionId = otherFabric.sessionId;
    for (int round = 0; round < 5; ++round) {
        std::atomic<int> a{1}, b{1};
        std::thread ta([&] { a = start(); });
        std::thread tb([&] { b = write(otherCaps, TAG_TR_ACTIVE, 1); });
        ta.join();
        tb.join();
        ASSERT_TRUE((a == 0 && b == -66) || (a == -66 && b == 0)) << a << " " << b;
        // Committed: a rollback's report would reach both sessions.
        EXPECT_EQ(0, a == 0 ? commit() : write(otherCaps, TAG_TR_COMMIT, 1));
    }
    CloseFabricSession(&otherSession);
}

// The switch's report of one session's abandon is that session's alone: a
// transaction another session of the fabric opened before the report came
// stays open.
TEST_F(ZoningWrites, AnAbandonsReportLeavesAnotherSessionsNewTransactionOpen) {
    ASSERT_NO_FATAL_FAILURE(openLevel(5));
    OID_t otherSession{}, otherFabric{};
    int rc = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &otherSession, &otherFabric);
    ASSERT_EQ(0, rc);
    OID_t otherCaps = capsId();
    otherCaps.sessionId = otherFabric.sessionId;
    // The first session waits for the report of an abandon of its own; the
    // second has opened a transaction meanwhile; then the report comes.
    held()->incZoneTransactionAbortCount();
    ASSERT_EQ(0, write(otherCaps, TAG_TR_ACTIVE, 1));
    API_eventInfoType report{};
    report.eventType = 162;
    unsigned char wwn[8];
    for (int i = 0; i < 8; ++i) wwn[i] = static_cast<unsigned char>(std::stoul(fabricText().substr(4 + 2 * i, 2), nullptr, 16));
    std::memcpy(report.reporterWwn, wwn, 8);
    report.zoneKind = 3;
    report.zoneSubkind = 0;
    ZoningUtil::zoneEventCallBack(&report);
    EXPECT_EQ(0, held()->getZoneTransactionAbortCount()) << "consumed by the session that waited for it";
    ObjTypeGeneric* record = nullptr;
    ASSERT_EQ(0, GetSingleObject(&otherCaps, &record));
    EXPECT_EQ(1, reinterpret_cast<ObjTypeZoningCapabilities*>(record)->ZoneTransactionActive);
    orvFreeObject(record);
    EXPECT_EQ(0, write(otherCaps, TAG_TR_COMMIT, 1));
    CloseFabricSession(&otherSession);
}

// ---- activation and deactivation -------------------------------------------------------

TEST_F(ZoningWrites, Activation) {
    ASSERT_NO_FATAL_FAILURE(openLevel(1));
    ASSERT_NO_FATAL_FAILURE(readZoning());
    std::string const cfg1 = oidOfName("cfg1"), cfg2 = oidOfName("cfg2");
    ASSERT_FALSE(cfg1.empty());
    ASSERT_EQ(1, objFlag(cfg1, "ActivateZoneSet"));
    ASSERT_EQ(0, objFlag(cfg2, "ActivateZoneSet"));
    sim.clearJournal(addr(0));

    // Checks before the switch.
    EXPECT_EQ(-27, write(idOf(cfg2), TAG_ACTIVATE, 0));
    EXPECT_EQ(-3, write(idOf(cfg2), TAG_ACTIVATE, 2));
    EXPECT_EQ(-27, write(azdbId(), TAG_ACTIVATE, 1));
    EXPECT_EQ(-28, write(idOf(cfg2), TAG_DEACTIVATE_AZDB, 1));
    EXPECT_EQ(-3, write(azdbId(), TAG_DEACTIVATE_AZDB, 0));
    EXPECT_EQ(0u, calls(17) + calls(18));

    // Refused by the switch: nothing changed.
    ASSERT_EQ(0u, sim.command("status " + addr(0) + " 17 -1").find("ok"));
    EXPECT_EQ(-60, write(idOf(cfg2), TAG_ACTIVE_ZONE_SET, 1));
    EXPECT_EQ(1, objFlag(cfg1, "ActivateZoneSet"));
    EXPECT_EQ(0, objFlag(cfg2, "ActivateZoneSet"));
    ASSERT_EQ(0u, sim.command("clear " + addr(0)).find("ok"));

    // Enabling cfg2 with an open transaction: cfg2 alone flagged, the
    // transaction ended with its edits kept.
    ASSERT_EQ(0, start());
    std::string zone, alias;
    ASSERT_NO_FATAL_FAILURE(createZoneAndAlias(&zone, &alias));
    std::string const z1 = oidOfName("z1");
    ASSERT_EQ(0, remove(z1));
    EXPECT_EQ(0, write(idOf(cfg2), TAG_ACTIVATE, 1));
    EXPECT_EQ(0, objFlag(cfg1, "ActivateZoneSet"));
    EXPECT_EQ(1, objFlag(cfg2, "ActivateZoneSet"));
    EXPECT_EQ(0, capsFlag("ZoneTransactionActive"));
    EXPECT_EQ(0, capsFlag("ZoneTransactionDirty"));
    EXPECT_FALSE(locked());
    EXPECT_TRUE(exists(zone));
    EXPECT_EQ(zone, oidOfName("znew0"));
    EXPECT_FALSE(exists(z1));
    EXPECT_EQ(0u, calls(25));

    // Deactivation of the zone set, then of the active database with
    // nothing enabled: refused, no disable sent.
    EXPECT_EQ(0, write(idOf(cfg2), TAG_ACTIVATE, 0));
    EXPECT_EQ(0, objFlag(cfg2, "ActivateZoneSet"));
    size_t const disables = calls(18);
    EXPECT_EQ(-57, write(azdbId(), TAG_DEACTIVATE_AZDB, 1));
    EXPECT_EQ(disables, calls(18));

    // With cfg2 enabled again, the active database's deactivation clears its flag.
    ASSERT_EQ(0, write(idOf(cfg2), TAG_ACTIVATE, 1));
    EXPECT_EQ(0, write(azdbId(), TAG_DEACTIVATE_AZDB, 1));
    EXPECT_EQ(disables + 1, calls(18));
    EXPECT_EQ(0, objFlag(cfg2, "ActivateZoneSet"));
}

// ---- clearing the defined database -----------------------------------------------------

TEST_F(ZoningWrites, ClearThenAbandonRestoresAndClearThenCommitDestroys) {
    ASSERT_NO_FATAL_FAILURE(openLevel(5));
    ASSERT_NO_FATAL_FAILURE(readZoning());
    sim.clearJournal(addr(0));
    EXPECT_EQ(-40, write(fzdbId(), TAG_CLEAR_FZDB, 1));
    EXPECT_EQ(0u, calls(19));
    EXPECT_EQ(-28, write(azdbId(), TAG_CLEAR_FZDB, 1));
    EXPECT_EQ(-3, write(fzdbId(), TAG_CLEAR_FZDB, 0));

    ZoningSnapshot const before = snapshot();
    ASSERT_FALSE(before.names.empty());
    ASSERT_FALSE(before.setZone.empty());
    ASSERT_EQ(0, start());
    EXPECT_EQ(0, write(fzdbId(), TAG_CLEAR_FZDB, 1));
    EXPECT_EQ(1u, calls(19));
    ZoningSnapshot const cleared = snapshot();
    EXPECT_TRUE(cleared.names.empty());
    EXPECT_TRUE(cleared.zones.empty());
    EXPECT_TRUE(cleared.setZone.empty());
    EXPECT_TRUE(cleared.setZoneSet.empty());
    EXPECT_EQ(1, capsFlag("ZoneTransactionDirty"));
    EXPECT_TRUE(cached(ZoningKeys::FZDBCACHE));
    EXPECT_EQ(0, abandon());
    EXPECT_TRUE(before == snapshot());
    for (auto const& e : before.names) EXPECT_TRUE(exists(e.second)) << e.first;

    ASSERT_EQ(0, start());
    EXPECT_EQ(0, write(fzdbId(), TAG_CLEAR_FZDB, 1));
    EXPECT_EQ(0, commit());
    for (auto const& e : before.names) EXPECT_FALSE(exists(e.second)) << e.first;
    expectClosed();
}

// ---- settings ------------------------------------------------------------------------

TEST_F(ZoningWrites, Settings) {
    ASSERT_NO_FATAL_FAILURE(openLevel(4));
    OID_t const caps = capsId();
    sim.clearJournal(addr(0));
    EXPECT_EQ(-3, AddAttributes(std::vector<OID_t>{caps, OID_t{}}.data(), TAG_DEFAULT_ZONING,
                                reinterpret_cast<void*>(static_cast<uintptr_t>(2))));
    EXPECT_EQ(0u, calls(40));
    EXPECT_EQ(-5, AddAttributes(std::vector<OID_t>{caps, OID_t{}}.data(), TAG_DEFAULT_ZONING,
                                reinterpret_cast<void*>(static_cast<uintptr_t>(1))));

    EXPECT_EQ(0, write(caps, TAG_TARGET_TYPING, 0));
    EXPECT_EQ(0, capsFlag("ZoneMemberTargetTyping"));
    EXPECT_EQ(-3, write(caps, TAG_REFRESH, 5));
    EXPECT_EQ(1, capsFlag("ZoningRefresh"));
    EXPECT_EQ(-3, write(std::vector<OID_t>{caps}, TAG_TARGET_TYPING, nullptr));
    EXPECT_EQ(0, write(caps, TAG_REFRESH, 0));
    EXPECT_EQ(0, capsFlag("ZoningRefresh"));
}

TEST_F(ZoningWrites, DefaultZoningOnEverySwitch) {
    ASSERT_NO_FATAL_FAILURE(openLevel(2));
    sim.clearJournal(addr(0));
    EXPECT_EQ(0, AddAttributes(std::vector<OID_t>{capsId(), OID_t{}}.data(), TAG_DEFAULT_ZONING,
                               reinterpret_cast<void*>(static_cast<uintptr_t>(0))));
    // Three switches asked, then three told.
    std::vector<std::string> codes;
    for (auto const& e : sim.journalOf(addr(0), 40))
        if (e.get("ms.code") == "0x805" || e.get("ms.code") == "0x806") codes.push_back(e.get("ms.code"));
    EXPECT_EQ((std::vector<std::string>{"0x805", "0x805", "0x805", "0x806", "0x806", "0x806"}), codes);
}

// ---- zone members --------------------------------------------------------------------

TEST_F(ZoningWrites, MemberNamesFollowTargetModifierAndType) {
    ASSERT_NO_FATAL_FAILURE(openLevel(1));
    ASSERT_NO_FATAL_FAILURE(readZoning());
    // A Lun member of a node the session does not hold.
    std::string lun;
    ASSERT_EQ(0, member("00041000000000000001", 1, "5", &lun));
    EXPECT_EQ("10:00:00:00:00:00:00:01(5)", objText(lun, "MemberName"));
    EXPECT_EQ(0, AddAttributes(std::vector<OID_t>{idOf(lun), OID_t{}}.data(), TAG_MEMBER_TYPE, nullptr));
    EXPECT_EQ("10:00:00:00:00:00:00:01", objText(lun, "MemberName"));
    EXPECT_EQ("5", objText(lun, "ZoneMemberModifier"));
    EXPECT_EQ(0, objFlag(lun, "ZMReady"));

    // Domain 1 port 4: None, Fahost, a modifier, Lun.
    std::string dp;
    ASSERT_EQ(0, member("f0000104000000000000", 0, "", &dp));
    struct Step {
        unsigned long tag;
        char const* modifier;
        uintptr_t type;
        char const* name;
        unsigned short ready;
    } const steps[] = {
        {TAG_MEMBER_TYPE, nullptr, 3, "H{1,4}", 1},
        {TAG_MEMBER_MODIFIER, "7", 0, "H{1,4}", 0},
        {TAG_MEMBER_TYPE, nullptr, 1, "1,4(7)", 1},
        {TAG_MEMBER_MODIFIER, "", 0, "1,4", 0},
    };
    for (Step const& s : steps) {
        void* value = s.modifier != nullptr ? const_cast<char*>(s.modifier) : reinterpret_cast<void*>(s.type);
        EXPECT_EQ(0, AddAttributes(std::vector<OID_t>{idOf(dp), OID_t{}}.data(), s.tag, value)) << s.name;
        EXPECT_EQ(s.name, objText(dp, "MemberName"));
        EXPECT_EQ(s.ready, objFlag(dp, "ZMReady")) << s.name;
    }
    EXPECT_EQ(-3, AddAttributes(std::vector<OID_t>{idOf(dp), OID_t{}}.data(), TAG_MEMBER_TYPE,
                                reinterpret_cast<void*>(static_cast<uintptr_t>(4))));

    // A target write: the name follows; the parent's member list is as before.
    std::vector<std::string> membersBefore;
    {
        SessionRef s = held();
        membersBefore = vec(s->FindObject(text(fzdbId()).c_str()), "setMember");
    }
    char none[] = "";
    ASSERT_EQ(0, AddAttributes(std::vector<OID_t>{idOf(lun), OID_t{}}.data(), TAG_MEMBER_MODIFIER, none));
    EXPECT_EQ(1, objFlag(lun, "ZMReady"));
    char node[] = "00042000000000000002";
    ASSERT_EQ(0, AddAttributes(std::vector<OID_t>{idOf(lun), OID_t{}}.data(), TAG_MEMBER_TARGET, node));
    EXPECT_EQ("20:00:00:00:00:00:00:02", objText(lun, "MemberName"));
    EXPECT_EQ(node, objText(lun, "ZoneMemberTarget"));
    {
        SessionRef s = held();
        EXPECT_EQ(membersBefore, vec(s->FindObject(text(fzdbId()).c_str()), "setMember"));
    }

    // Lun with no modifier: the engine refuses the target and the member stays as it was.
    EXPECT_EQ(0, AddAttributes(std::vector<OID_t>{idOf(dp), OID_t{}}.data(), TAG_MEMBER_TYPE,
                               reinterpret_cast<void*>(static_cast<uintptr_t>(1))));
    std::string const nameBefore = objText(dp, "MemberName");
    EXPECT_EQ(-82, AddAttributes(std::vector<OID_t>{idOf(dp), OID_t{}}.data(), TAG_MEMBER_TARGET, node));
    EXPECT_EQ("f0000104000000000000", objText(dp, "ZoneMemberTarget"));
    EXPECT_EQ(nameBefore, objText(dp, "MemberName"));

    // Not a member (status, the list goes on), then a member.
    char mod[] = "9";
    EXPECT_EQ(-17, AddAttributes(std::vector<OID_t>{capsId(), idOf(dp), OID_t{}}.data(), TAG_MEMBER_MODIFIER, mod));
    EXPECT_EQ("1,4(9)", objText(dp, "MemberName"));
}

// A target whose WWN digits are not hexadecimal, and a modifier that is not
// of its kind (a LUN number, an AL_PA of two hexadecimal digits), are refused
// with -3 by the member's creation and by the modifier and type writes alike;
// the member a zone then takes reaches the switch as it was.
TEST_F(ZoningWrites, TargetsAndModifiersAreCheckedByTheirKindInBothPaths) {
    ASSERT_NO_FATAL_FAILURE(openLevel(1));
    ASSERT_NO_FATAL_FAILURE(readZoning());
    std::string out;
    struct Made {
        char const* target;
        unsigned short type;
        char const* modifier;
        int rc;
        char const* name;
    } const made[] = {
        {"fff7fff7zz0000000001", 0, nullptr, -3, nullptr},
        {"fff71000000000000g01", 0, nullptr, -3, nullptr},
        {"00041000000000 00001", 0, nullptr, -3, nullptr},
        {"f0000104000000000000", 1, "5)", -3, nullptr},
        {"f0000104000000000000", 1, "(5", -3, nullptr},
        {"f0000104000000000000", 1, "5x", -3, nullptr},
        {"f0000104000000000000", 1, "65536", -3, nullptr},
        {"f0000104000000000000", 1, "5\x01", -3, nullptr},
        {"f0000104000000000000", 2, "zz", -3, nullptr},
        {"f0000104000000000000", 2, "e", -3, nullptr},
        {"f0000104000000000000", 2, "e8e", -3, nullptr},
        {"f0000104000000000000", 1, "65535", 0, "1,4(65535)"},
        {"f0000104000000000000", 2, "E8", 0, "1,4[E8]"},
        {"fff71000000000000a01", 0, nullptr, 0, "10:00:00:00:00:00:0a:01"},
    };
    for (Made const& m : made) {
        ASSERT_EQ(m.rc, member(m.target, m.type, m.modifier, &out)) << m.target << " " << m.modifier;
        if (m.rc == 0) {
            EXPECT_EQ(m.name, objText(out, "MemberName"));
        }
    }

    std::string lun;
    ASSERT_EQ(0, member("f0000104000000000000", 1, "5", &lun));
    auto writeText = [&](char const* modifier) {
        return AddAttributes(std::vector<OID_t>{idOf(lun), OID_t{}}.data(), TAG_MEMBER_MODIFIER,
                             const_cast<char*>(modifier));
    };
    for (char const* bad : {"5);1,2(3", "5\x01" "9", "(5", "5)", "x"}) EXPECT_EQ(-3, writeText(bad)) << bad;
    EXPECT_EQ(-3, AddAttributes(std::vector<OID_t>{idOf(lun), OID_t{}}.data(), TAG_MEMBER_TYPE,
                                reinterpret_cast<void*>(static_cast<uintptr_t>(2))))
        << "5 is no AL_PA";
    EXPECT_EQ("1,4(5)", objText(lun, "MemberName"));
    EXPECT_EQ("5", objText(lun, "ZoneMemberModifier"));
    EXPECT_EQ(0, writeText(" 1 2 "));
    EXPECT_EQ("1,4(12)", objText(lun, "MemberName"));

    ASSERT_EQ(0, start());
    sim.clearJournal(addr(0));
    OID_t zm[2] = {idOf(lun), OID_t{}};
    ObjTypeZone z{};
    z.objType = 10;
    z.ZoneName = const_cast<char*>("zlun");
    z.ZoneType = 1;
    z.Member = zm;
    ASSERT_EQ(0, create(reinterpret_cast<ObjTypeGeneric*>(&z), &out));
    auto sent = sim.journalOf(addr(0), 10);  // the group creation of this level
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("1,4(12)", sent[0].get("arg.members"));
    ASSERT_EQ(0, abandon());
}

// A member deleted while another thread writes its target: the write has
// passed the frame and waits for the session's zoning-state lock, which the
// fixture holds, when the member goes; it answers "not found", as a write
// after the deletion would, and leaves nothing behind.
TEST_F(ZoningWrites, AMemberDeletedWhileItsTargetIsWrittenIsNotFound) {
    ASSERT_NO_FATAL_FAILURE(openLevel(1));
    ASSERT_NO_FATAL_FAILURE(readZoning());
    std::vector<std::string> membersBefore;
    {
        SessionRef s = held();
        membersBefore = vec(s->FindObject(text(fzdbId()).c_str()), "setMember");
    }
    std::string m;
    ASSERT_EQ(0, member("f0000104000000000000", 0, "", &m));
    SessionRef s = held();
    std::atomic<int> result{1};
    std::thread writer;
    {
        ZoningHold zoning(s.get());
        int const base = s->RefCount();
        writer = std::thread([&] {
            char node[] = "00042000000000000002";
            result = AddAttributes(std::vector<OID_t>{idOf(m), OID_t{}}.data(), TAG_MEMBER_TARGET, node);
        });
        // Waiting for the zoning-state lock: a reference of its own beside
        // the frame's, the session's lock given up.
        EXPECT_TRUE(orvtest::eventually(
            [&] { return s->RefCount() >= base + 2 && !s->GetSessionMutex().isLocked(); }));
        EXPECT_EQ(0, remove(m));
    }
    writer.join();
    EXPECT_EQ(-21, result.load());
    EXPECT_FALSE(exists(m));
    EXPECT_EQ(membersBefore, vec(s->FindObject(text(fzdbId()).c_str()), "setMember"));
}

TEST_F(ZoningWrites, AMemberReadFromTheSwitchIsNotModifiable) {
    ASSERT_NO_FATAL_FAILURE(openLevel(1));
    ASSERT_NO_FATAL_FAILURE(readZoning());
    std::string const z1 = oidOfName("z1");
    ASSERT_FALSE(z1.empty());
    std::vector<std::string> members;
    {
        SessionRef s = held();
        members = vec(s->FindObject(z1.c_str()), "setMember");
    }
    ASSERT_FALSE(members.empty());
    std::string const m = members.front();
    std::string const name = objText(m, "MemberName");
    char mod[] = "3";
    EXPECT_EQ(-77, AddAttributes(std::vector<OID_t>{idOf(m), OID_t{}}.data(), TAG_MEMBER_MODIFIER, mod));
    EXPECT_EQ(name, objText(m, "MemberName"));
}
