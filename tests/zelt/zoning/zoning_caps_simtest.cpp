// The zoning capabilities object of a fabric end to end: its record through
// GetSingleObject on every zoning level, its creation during discovery when
// the switch fails, and the zoning state a session drops when another party
// aborts its transaction (zone events from the simulated fabric).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "support/temp_files.h"
#include "support/test_wait.h"
#include "zelt/events/EventManager.h"
#include "zelt/objects/Fabric.h"
#include "zelt/zoning/ZoningObjects.h"
#include "zoning/ZIRE_ZoningAccess_2_3_Impl.h"
#include "zoning_fixture.h"

using zoningfix::capsOf;
using zoningfix::flagOf;

namespace {

std::string text(OID_t const& o) { return std::string(o.oid, strnlen(o.oid, sizeof o.oid)); }

struct Record {
    ObjTypeZoningCapabilities* r = nullptr;
    ~Record() {
        if (r != nullptr) orvFreeObject(r);
    }
};

class ZoningCaps : public zoningfix::ZoningSession {
protected:
    int fetch(Record& rec) {
        OID_t caps = capsId();
        ObjTypeGeneric* g = nullptr;
        int rc = GetSingleObject(&caps, &g);
        rec.r = reinterpret_cast<ObjTypeZoningCapabilities*>(g);
        return rc;
    }
    std::string ok(std::string const& command) { return sim.command(command).substr(0, 2); }
    // The 2.3 checksum of the active zone database text, read through the
    // access layer of the level.
    uint32_t activeTextSum(int level) {
        SessionRef s = held();
        std::unique_ptr<ZIRE_ZoningAccess_Ifc> access(
            ZIRE_ZoningSessionStart::getZoningAccess(static_cast<EnumProxyVersion>(level), s->GetConxHandle()));
        auto* a23 = dynamic_cast<ZIRE_ZoningAccess_2_3_Impl*>(access.get());
        if (a23 == nullptr) return 0;
        std::unique_ptr<char[]> dump(a23->GetActiveZoneDbDump());
        uint32_t sum = 0;
        for (size_t i = 0; dump[i] != '\0'; ++i)
            sum += static_cast<uint32_t>(i + 1) * static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(dump[i])));
        return sum;
    }
};

class ZoningCapsLevels : public ZoningCaps, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(ZoningCapsLevels, RecordOfTheFabricsCapabilities) {
    int const level = GetParam();
    ASSERT_NO_FATAL_FAILURE(openLevel(level));
    if (level == 5) {
        ASSERT_EQ("ok", ok("modify " + addr(0) + " set zonedb-checksum-defined 4660"));
        ASSERT_EQ("ok", ok("modify " + addr(0) + " set zonedb-checksum-active 0xabcd"));
    }
    Record rec;
    ASSERT_EQ(0, fetch(rec));
    ObjTypeZoningCapabilities const& r = *rec.r;
    std::string const wwn = fabricText().substr(4);
    EXPECT_EQ(21, r.objType);
    EXPECT_EQ("0015" + wwn, text(r.oid));
    EXPECT_EQ("0018" + wwn, text(r.FullZoneDB));
    EXPECT_EQ("0019" + wwn, text(r.ActiveZoneDB));
    EXPECT_EQ(fabricText(), text(r.Owner));
    for (OID_t const* o : {&r.oid, &r.FullZoneDB, &r.ActiveZoneDB, &r.Owner}) EXPECT_EQ(fabricId().sessionId, o->sessionId);
    EXPECT_EQ(-1, r.ZoneMaxZonesPerSet);
    EXPECT_EQ(1, r.ZoneMemberTargetTyping);
    EXPECT_EQ(1, r.ZoningRefresh);
    EXPECT_EQ(1u, r.ZoningEnabled);  // cfg1 is in effect
    EXPECT_EQ(0, r.ZoneTransactionActive);
    EXPECT_EQ(0u, r.ZoneTransactionDirty);
    EXPECT_EQ(level == 2 ? 0 : 1, r.DefaultZoningBehavior);  // the 2.6 fabric's switches answer 1, 0, 1
    {
        SessionRef s = held();
        sdd* fabric = s->FindFabricObject();
        bool newer = dynamic_cast<Fabric_2_0*>(fabric->getVerObj()) != nullptr;
        EXPECT_EQ(newer ? 3 : 0, r.VersionMark);
        sdd* caps = capsOf(s.get());
        ASSERT_NE(nullptr, caps);
        bool v20 = dynamic_cast<ZCaps_2_0*>(caps->getVerObj()) != nullptr;
        EXPECT_EQ(newer, v20);
        uint32_t perSet = 0;
        EXPECT_TRUE(caps->get("ZoneMaxZonesPerSet", &perSet));
        EXPECT_EQ(0xffffffffu, perSet);
        EXPECT_EQ(r.DefaultZoningBehavior, flagOf(caps, "DefaultZoningBehavior"));
        EXPECT_EQ(1, flagOf(caps, "ZoningEnabled"));
    }
    switch (level) {
    case 0:
        EXPECT_EQ(64, r.ZoneMaxNameLen);
        EXPECT_EQ(98232u, r.ZoneDbMaxSize);
        EXPECT_EQ(0xffffffffu, r.ZoneDbAvailableSize);
        EXPECT_EQ(0u, r.ActiveZoneDBChecksum.ChecksumSupported);
        EXPECT_EQ(0u, r.FullZoneDBChecksum.ChecksumSupported);
        break;
    case 5:
        EXPECT_EQ(4096u, r.ZoneDbMaxSize);
        EXPECT_EQ(3072u, r.ZoneDbAvailableSize);
        EXPECT_EQ(1u, r.FullZoneDBChecksum.ChecksumSupported);
        EXPECT_EQ(4660u, r.FullZoneDBChecksum.ChecksumValue);
        EXPECT_EQ(1u, r.ActiveZoneDBChecksum.ChecksumSupported);
        EXPECT_EQ(0xabcdu, r.ActiveZoneDBChecksum.ChecksumValue);
        break;
    default:
        EXPECT_EQ(1u, r.ActiveZoneDBChecksum.ChecksumSupported);
        EXPECT_EQ(activeTextSum(level), r.ActiveZoneDBChecksum.ChecksumValue);
        EXPECT_NE(0u, r.ActiveZoneDBChecksum.ChecksumValue);
        EXPECT_EQ(0u, r.FullZoneDBChecksum.ChecksumSupported);
        break;
    }
    if (level == 1) {  // the 2.3 class reports fixed limits
        EXPECT_EQ(64, r.ZoneMaxNameLen);
        EXPECT_EQ(-1, r.ZoneMaxSets);
        EXPECT_EQ(-1, r.ZoneMaxZones);
        EXPECT_EQ(-1, r.ZoneMaxMembers);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, ZoningCapsLevels, ::testing::Values(0, 1, 2, 3, 4, 5));

TEST_F(ZoningCaps, ZoningEnabledExactlyWithAnEffectiveConfigurationAndUnknownSizesWhenTheDatabaseIsBusy) {
    ASSERT_NO_FATAL_FAILURE(openLevel(5));
    ASSERT_EQ("ok", ok("modify " + addr(0) + " effective -"));
    {
        Record rec;
        ASSERT_EQ(0, fetch(rec));
        EXPECT_EQ(0u, rec.r->ZoningEnabled);
    }
    ASSERT_EQ("ok", ok("modify " + addr(0) + " effective cfg2"));
    ASSERT_EQ("ok", ok("modify " + addr(0) + " set zonedb-state 255"));
    Record rec;
    ASSERT_EQ(0, fetch(rec));
    EXPECT_EQ(1u, rec.r->ZoningEnabled);
    EXPECT_EQ(0xffffffffu, rec.r->ZoneDbMaxSize);
    EXPECT_EQ(0xffffffffu, rec.r->ZoneDbAvailableSize);
    EXPECT_EQ(-1, rec.r->ZoneMaxSets);
}

TEST_F(ZoningCaps, AFailingSwitchLeavesTheObjectUnlinkedUntilALaterDiscoveryCompletesIt) {
    ASSERT_NO_FATAL_FAILURE(openLevel(5));
    // The active zone set names cannot be read: the record fails.
    ASSERT_EQ("ok", ok("fault " + addr(0) + " garble proc 21 times -1"));
    {
        Record rec;
        EXPECT_EQ(-56, fetch(rec));
        EXPECT_EQ(nullptr, rec.r);
    }
    // The same during discovery: the session opens, its capabilities object
    // stays unlinked, without a level object.
    ASSERT_EQ(0, CloseFabricSession(&sessionId_));
    int rc = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &sessionId_, &fabricId_);
    ASSERT_EQ(0, rc);
    std::string caps = text(capsId());
    {
        SessionRef s = held();
        std::string linked;
        EXPECT_FALSE(s->FindFabricObject()->setNext("setZoningCapabilities", linked));
        sdd* object = s->FindObject(caps);
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(nullptr, object->getVerObj());
        EXPECT_EQ(0, flagOf(object, "ZoningEnabled"));
        EXPECT_FALSE(object->exists("ZoneTransactionActive"));
    }
    ASSERT_EQ("ok", ok("clear " + addr(0)));
    OrvAPI_FabricSignature* signature = nullptr;
    ASSERT_EQ(0, OrvAPI_SyncSession(&sessionId_, &signature));
    orvFreeObject(signature);
    {
        SessionRef s = held();
        std::string linked;
        ASSERT_TRUE(s->FindFabricObject()->setNext("setZoningCapabilities", linked));
        EXPECT_EQ(caps, linked);
        EXPECT_NE(nullptr, capsOf(s.get())->getVerObj());
    }
    // A discovery that finds the object changes nothing, an open
    // transaction's flags included.
    {
        SessionRef s = held();
        ASSERT_EQ(0, zoningfix::openTransaction(s.get()));
    }
    signature = nullptr;
    ASSERT_EQ(0, OrvAPI_SyncSession(&sessionId_, &signature));
    orvFreeObject(signature);
    Record rec;
    ASSERT_EQ(0, fetch(rec));
    EXPECT_EQ(1, rec.r->ZoneTransactionActive);
    EXPECT_EQ(caps, text(rec.r->oid));
    SessionRef s = held();
    EXPECT_EQ(0, zoningfix::abandonTransaction(s.get()));
}

// ---- another party ends the transaction ----------------------------------------------

namespace {

class ZoneAbort : public ZoningCaps {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openLevel(5)); }
    // Opens a transaction and leaves a recorded step and a saved map.
    void openWithState() {
        SessionRef s = held();
        ASSERT_EQ(0, zoningfix::openTransaction(s.get()));
        ZoningUtil zoning(s.get());
        ASSERT_NE(nullptr, zoning.getZoningMapForFabric("", ZoningKeys::FZDBCACHE));
        ASSERT_NE(nullptr, zoning.getZoningMapForFabric("", ZoningKeys::AZDBCACHE));
        zoning.enterTransactionInverse(fabricText(), "FZDBZADDMAP", "", "zx", "", new ZoningNameMap{{"m", "0016"}});
        capsOf(s.get())->add("ZoneTransactionDirty", static_cast<unsigned short>(1));
    }
    // Read under the session's lock: the clean-up after an abort clears the
    // flag and the caches in one hold of it, so a flag seen cleared means the
    // whole clean-up is done.
    bool transactionGone() {
        SessionRef s = held();
        std::lock_guard<CVstlMutex> hold(s->GetSessionMutex());
        return flagOf(capsOf(s.get()), "ZoneTransactionActive") == 0;
    }
    void expectCleanedUp() {
        SessionRef s = held();
        ZoningUtil zoning(s.get());
        EXPECT_EQ(nullptr, zoning.getZoningMapForFabric("", ZoningKeys::FZDBCACHE));
        EXPECT_EQ(nullptr, zoning.getZoningMapForFabric("", ZoningKeys::AZDBCACHE));
        EXPECT_TRUE(zoning.getTransactionTable()->empty());
        EXPECT_FALSE(s->IsTransactionLocked(Session::TRANSACTION_ZONING));
        EXPECT_EQ(0, s->getZoneTransactionAbortCount());
        Record rec;
        ASSERT_EQ(0, fetch(rec));
        EXPECT_EQ(0, rec.r->ZoneTransactionActive);
        EXPECT_EQ(0u, rec.r->ZoneTransactionDirty);
    }
};

}  // namespace

TEST_F(ZoneAbort, AnotherPartysAbortDropsTheSessionsTransactionState) {
    ASSERT_NO_FATAL_FAILURE(openWithState());
    ASSERT_EQ(0u, sim.command("zone-abort " + addr(0)).find("ok aborted=1"));
    ASSERT_TRUE(orvtest::eventually([&] { return transactionGone(); }));
    expectCleanedUp();
}

TEST_F(ZoneAbort, ReportsOfOtherTransactionsChangeNothingAndAnAbortCleansUp) {
    {
        SessionRef s = held();
        // The switch holds its report of the rollback back until the test
        // lets it go.
        ASSERT_TRUE(sim.modify(addr(0), "set zone-report hold"));
        ASSERT_EQ(0, zoningfix::openTransaction(s.get()));
        ASSERT_EQ(0, zoningfix::abandonTransaction(s.get()));
        // Counted until the switch's report of it comes in.
        EXPECT_EQ(1, s->getZoneTransactionAbortCount());
    }
    // The switch reports the rollback: consumed.
    ASSERT_EQ("ok released=1 sent=1", sim.command("zone-report-release " + addr(0)));
    ASSERT_TRUE(sim.modify(addr(0), "set zone-report send"));
    ASSERT_TRUE(orvtest::eventually([&] { return held()->getZoneTransactionAbortCount() == 0; }));
    ASSERT_NO_FATAL_FAILURE(openWithState());
    {
        // An event of another kind of action, and a report for a fabric no
        // session holds, change nothing.
        API_eventInfoType e{};
        e.eventType = 162;
        std::memcpy(e.reporterWwn, "\x10\x00\x00\x05\x1e\x00\x35\x00", 8);
        e.zoneKind = 3;
        e.zoneSubkind = 1;
        ZoningUtil::zoneEventCallBack(&e);
        e.zoneSubkind = 0;
        std::memcpy(e.reporterWwn, "\x10\x00\x00\x05\x1e\x00\x77\x00", 8);
        ZoningUtil::zoneEventCallBack(&e);
        ZoningUtil::zoneEventCallBack(nullptr);
        EXPECT_FALSE(transactionGone());
    }
    // A report while the switch still holds the session's transaction is of
    // another one: the session asks the switch and keeps it.
    uint64_t since = 0;
    for (auto const& e : sim.journal(addr(0))) since = e.seq;
    ASSERT_EQ("ok", ok("zone-event " + addr(0) + " 3 0"));
    EXPECT_TRUE(orvtest::eventually([&] {
        for (auto const& e : sim.journalOf(addr(0), 28, since))
            if (e.get("arg.kind") == "5") return true;
        return false;
    }));
    EXPECT_FALSE(transactionGone());
    // Another party's abort ends it.
    ASSERT_EQ(0u, sim.command("zone-abort " + addr(0)).find("ok aborted=1"));
    ASSERT_TRUE(orvtest::eventually([&] { return transactionGone(); }));
    expectCleanedUp();
}

TEST_F(ZoneAbort, ClosingSessionsAmidZoneEventsCrashesNothing) {
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        fsim::FabricSim other;
        while (!stop.load()) other.command("zone-event " + addr(0) + " 3 0");
    });
    for (int round = 0; round < 4; ++round) {
        {
            SessionRef s = held();
            if (s) zoningfix::openTransaction(s.get());
        }
        EXPECT_EQ(0, CloseFabricSession(&sessionId_));
        sessionId_ = OID_t{};
        int rc = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &sessionId_, &fabricId_);
        EXPECT_EQ(0, rc);
    }
    stop.store(true);
    sender.join();
}

// ---- the cache and default zoning against the switch ----------------------------------

TEST_F(ZoningCaps, FillingACacheFromTheSwitch) {
    ASSERT_NO_FATAL_FAILURE(openLevel(5));
    struct Case {
        int proc;  // 0: no failure
        int status;
        bool active;
        int result;
        int records;  // -1: no cache
    } cases[] = {
        {37, -10027, false, -56, -1},   // the switch call failed
        {37, -60701, false, -59, -1},   // not the primary configuration server
        {37, -99999, false, -1000, -1}, // any other status: no empty view of a database not read
        {27, -10101, true, 0, 0},       // no configuration in effect: an empty cache
        {0, 0, false, 0, 7},
        {0, 0, true, 0, 4},
    };
    SessionRef s = held();
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.proc) + " " + std::to_string(c.status));
        if (c.proc != 0) {
            ASSERT_EQ("ok", ok("status " + addr(0) + " " + std::to_string(c.proc) + " " + std::to_string(c.status)));
        }
        std::lock_guard<CVstlMutex> hold(s->GetSessionMutex());
        ZoningUtil zoning(s.get());
        EXPECT_EQ(c.result, zoning.startZoningCache(s->GetConxHandle(), fabricText(), c.active));
        auto* cache = static_cast<ZoningCache*>(
            zoning.getZoningMapForFabric("", c.active ? ZoningKeys::AZDBCACHE : ZoningKeys::FZDBCACHE));
        EXPECT_EQ(c.records, cache == nullptr ? -1 : static_cast<int>(cache->size()));
        zoning.clearCachedContentsForFabric(fabricText(), c.active);
        ASSERT_EQ("ok", ok("clear " + addr(0)));
    }
}

TEST_F(ZoningCaps, DefaultZoningOfEverySwitchOfTheFabric) {
    ASSERT_NO_FATAL_FAILURE(openLevel(2));
    SessionRef s = held();
    std::lock_guard<CVstlMutex> hold(s->GetSessionMutex());
    ZoningUtil zoning(s.get());
    void* handle = s->GetConxHandle();
    auto const v26 = EnumProxyVersion::Version_2_6;
    int value = 9;
    ASSERT_EQ(0, zoning.getFabricDZB(handle, v26, &value));  // 1, 0, 1; the hub is no switch
    EXPECT_EQ(0, value);
    EXPECT_EQ(-3, zoning.setFabricDZB(handle, v26, 2));  // refused at the first switch, nothing set
    ASSERT_EQ(0, zoning.getFabricDZB(handle, v26, &value));
    EXPECT_EQ(0, value);
    EXPECT_EQ(0, zoning.setFabricDZB(handle, v26, 1));
    ASSERT_EQ(0, zoning.getFabricDZB(handle, v26, &value));
    EXPECT_EQ(1, value);
    value = 9;
    EXPECT_EQ(-36, zoning.getFabricDZB(handle, EnumProxyVersion::Version_4_1, &value));
    EXPECT_EQ(9, value);
    EXPECT_EQ(-36, zoning.setFabricDZB(handle, EnumProxyVersion::Version_2_2, 0));
    EXPECT_EQ(-2, zoning.getFabricDZB(handle, static_cast<EnumProxyVersion>(6), &value));
    ASSERT_EQ("ok", ok("status " + addr(0) + " 40 -1 times 1"));  // the element list cannot be read
    EXPECT_GT(0, zoning.getFabricDZB(handle, v26, &value));
    EXPECT_EQ(9, value);
}

TEST_F(ZoningCaps, ValidationNamesAreCutToTheirFields) {
    ASSERT_NO_FATAL_FAILURE(openLevel(0));
    {
        SessionRef s = held();
        std::lock_guard<CVstlMutex> hold(s->GetSessionMutex());
        sdd* caps = capsOf(s.get());
        caps->add("ValidationZoneSetName", std::string(100, 'x'));
        caps->add("ValidationZoneName", std::string("zone1"));
        caps->add("ValidationError", static_cast<unsigned short>(1));
    }
    Record rec;
    ASSERT_EQ(0, fetch(rec));
    EXPECT_EQ(std::string(63, 'x'), rec.r->ValidationZoneSetName);
    EXPECT_STREQ("zone1", rec.r->ValidationZoneName);
    EXPECT_STREQ("", rec.r->ValidationZoneMemberName);
    EXPECT_EQ(1, rec.r->ValidationError);
}

TEST_F(ZoningCaps, CreationAndRecordAreTracedInTheZoningCategory) {
    orvtest::TempDir dir;
    std::string const file = dir.path() + "/zoning.trace";
    OrvAPI_TraceID id{const_cast<char*>("Vstl_Zoning")};
    ASSERT_NO_FATAL_FAILURE(loadScenario("zoning_level0.scn"));
    if (!InitializationMgr::isInitialized()) {
        ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    }
    ASSERT_EQ(0, OrvAPI_StartTracing(&id, const_cast<char*>(file.c_str())));
    int rc = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &sessionId_, &fabricId_);
    ASSERT_EQ(0, rc);
    Record rec;
    ASSERT_EQ(0, fetch(rec));
    OrvAPI_StopTracing(&id);
    std::string const traced = orvtest::readFile(file);
    for (char const* wanted : {"Creating ZoningCapabilities Version 2.2", "Creating FullZoneDB Version 2.2",
                               "Creating ActiveZoneDB Version 2.2", "BuildObject(ZoningCapabilities) Version 2.2",
                               "orvaneacc/zelt/ZoningFunctions"})
        EXPECT_NE(std::string::npos, traced.find(wanted)) << wanted;
    EXPECT_NE(std::string::npos, traced.find("ZoneCapOid=" + text(capsId())));
}

TEST_F(ZoneAbort, ASessionClosedWithItsWholeZoningStateLeavesNothingBehind) {
    // An open transaction with both caches, a step holding a saved map, and
    // a zone object tree with its name and member maps; records handed out
    // and freed. The session's close releases the rest (the sanitizer's leak
    // check at the end of the program sees anything left).
    ASSERT_NO_FATAL_FAILURE(openWithState());
    {
        SessionRef s = held();
        std::lock_guard<CVstlMutex> hold(s->GetSessionMutex());
        ZoningUtil zoning(s.get());
        std::string full = text(zoningOid("0018"));
        sdd* db = s->FindObject(full);
        ASSERT_NE(nullptr, db);
        OID_t zone{}, member{};
        ASSERT_EQ(0, zoning.createZoneMapObject(db, "zx", 1, &zone));
        ASSERT_EQ(0, zoning.createZoneMemberMapObject(s->FindObject(zone.oid), "1,2", EnumMemberType::DomainPort, &member));
        zoning.getNameMap(ZoningKeys::FZDB)->emplace("zx", zone.oid);
        zoning.getMemberMaps(ZoningKeys::FZDBZ)->emplace("zx", new ZoningNameMap{{"1,2", member.oid}});
        zoning.deleteAfterCommit(fabricText(), zone.oid);
    }
    Record rec;
    ASSERT_EQ(0, fetch(rec));
    ASSERT_EQ(0, CloseFabricSession(&sessionId_));
    sessionId_ = OID_t{};
    EXPECT_FALSE(held());
}
