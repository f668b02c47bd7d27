// Zoning access for firmware 2.6 against the simulated fabric: the factory of
// the later levels, the object type per database, the default zoning per
// switch, member classification and name-server typing, and the reads of the
// active and the defined database.
#include "zoning_sim.h"

#include <atomic>
#include <chrono>
#include <thread>


namespace zoningtest {
namespace {

// The reads' fabric (tests/fabric/scenarios/zoning_reads.scn).
class ReadsSim : public ZoningSim {
protected:
    char const* scenarioFile() const override { return "zoning_reads.scn"; }
};

class Zoning26 : public ReadsSim {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ReadsSim::SetUp());
        ASSERT_NO_FATAL_FAILURE(open(EnumProxyVersion::Version_2_6));
    }
};

std::string const kPortWwn = "aa:bb:cc:dd:ee:ff:00:22";

// A client session that counts the connections handed back to it.
class CountingClientSession : public ClientSession {
public:
    using ClientSession::ClientSession;
    void returnConnection(Fabric_Connection_Ifc const* connection) override {
        ++returned;
        ClientSession::returnConnection(connection);
    }
    std::atomic<int> returned{0};
};

// ---------------------------------------------------------------------------
// The factory

TEST_F(ReadsSim, TheFactoryGivesEachLevelItsClassAndEachObjectReturnsItsConnectionOnce) {
    FabricProxyEntry entry("admin", "password", IPAddress(proxy().c_str()));
    Fabric_Connection_Impl_RPC* c = SessionUtil::createRPCConnection(entry, ConnectionDescriptor::INT_NON_SECURE_SAN_MODE);
    ASSERT_NE(nullptr, c);
    auto* counting = new CountingClientSession(entry, c, false);
    _CONX_DESCRIPTOR* counted = ConxUtil::createConxDescriptor(counting);

    struct Case {
        int level;
        char const* cls;
    } cases[] = {{0, "2.2"}, {1, "2.3"}, {2, "2.6"}, {3, "2.6"}, {4, "4.0"}, {5, "4.1"}};
    for (auto const& k : cases) {
        int before = counting->returned;
        std::unique_ptr<ZIRE_ZoningAccess_Ifc> a(
            ZIRE_ZoningSessionStart::getZoningAccess(static_cast<EnumProxyVersion>(k.level), counted));
        ASSERT_NE(nullptr, a) << k.level;
        EXPECT_EQ(counted, a->getConnectionDescriptor());
        std::string cls = k.cls;
        bool is41 = dynamic_cast<ZIRE_ZoningAccess_4_1_Impl*>(a.get()) != nullptr;
        bool is40 = dynamic_cast<ZIRE_ZoningAccess_4_0_Impl*>(a.get()) != nullptr;
        bool is26 = dynamic_cast<ZIRE_ZoningAccess_2_6_Impl*>(a.get()) != nullptr;
        bool is23 = dynamic_cast<ZIRE_ZoningAccess_2_3_Impl*>(a.get()) != nullptr;
        EXPECT_EQ(cls == "4.1", is41) << k.level;
        EXPECT_EQ(cls == "4.1" || cls == "4.0", is40) << k.level;
        EXPECT_EQ(cls != "2.2" && cls != "2.3", is26) << k.level;
        EXPECT_EQ(cls != "2.2", is23) << k.level;
        EXPECT_EQ(before, counting->returned.load()) << k.level;
        a.reset();
        EXPECT_EQ(before + 1, counting->returned.load()) << k.level;
    }
    // No class: null, and the descriptor is not looked at.
    auto* bogus = reinterpret_cast<_CONX_DESCRIPTOR*>(static_cast<uintptr_t>(8));
    for (int level : {-1, 6}) {
        EXPECT_EQ(nullptr, ZIRE_ZoningSessionStart::getZoningAccess(static_cast<EnumProxyVersion>(level), bogus));
        EXPECT_EQ(nullptr, ZIRE_ZoningSessionStart::getZoningAccess(static_cast<EnumProxyVersion>(level), nullptr));
    }
    ConxUtil::destroyConxDescriptor(counted);
}

// The primary connection is held for the access object's life: another thread
// waits for it, the same thread is refused at once (it would wait forever).
TEST_F(ReadsSim, OneAccessObjectPerSessionAndThreadAtATime) {
    open(EnumProxyVersion::Version_2_6);
    try {
        delete ZIRE_ZoningSessionStart::getZoningAccess(EnumProxyVersion::Version_4_0, handle);
        ADD_FAILURE() << "a second access object on the same thread";
    } catch (ZIRE_ZoningException const& e) {
        EXPECT_EQ(8, e.getErrorCode());
        EXPECT_STREQ("getZoningAccess", e.getErrorMessage());
    }
    std::atomic<bool> got{false};
    std::thread other([&] {
        std::unique_ptr<ZIRE_ZoningAccess_Ifc> second(
            ZIRE_ZoningSessionStart::getZoningAccess(EnumProxyVersion::Version_2_6, handle));
        got = second != nullptr;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(got.load());
    access.reset();
    other.join();
    EXPECT_TRUE(got.load());
    // The first one gone, this thread may make another.
    open(EnumProxyVersion::Version_2_6);
}

// Closing the session that keeps the handle, while an access object is
// alive, leaves the handle to the access object: new access objects are
// refused, the live one still works and frees the handle when it goes.
TEST_F(ReadsSim, ClosingTheSessionUnderALiveAccessObjectFreesNothingUnderIt) {
    _CONX_DESCRIPTOR* kept = orvtest::openPlainHandle(proxy());
    ASSERT_NE(nullptr, kept);
    Session* session = orvtest::newSessionKeeping(kept);
    ASSERT_NE(nullptr, session);
    session->SetSessionOIDText(ObjID(kept->sessionId, 68, WWNAddress(kept->fabricWWN)).toString());
    ASSERT_TRUE(SessionMgr::GetSessionMgr()->AddSession(session));
    std::unique_ptr<ZIRE_ZoningAccess_Ifc> live(
        ZIRE_ZoningSessionStart::getZoningAccess(EnumProxyVersion::Version_2_6, kept));
    ASSERT_NE(nullptr, live);
    OID_t sessionOid;
    session->GetSessionOID(&sessionOid);
    ASSERT_EQ(0, OrvAPI_CloseSession(&sessionOid));

    std::thread other([&] {
        try {
            delete ZIRE_ZoningSessionStart::getZoningAccess(EnumProxyVersion::Version_2_6, kept);
            ADD_FAILURE() << "an access object on a closed session";
        } catch (ConnectionException const& e) {
            EXPECT_EQ(-222, e.getCode());
        }
    });
    other.join();
    EXPECT_EQ(T::ZoneStd, live->ZoningObjectGetType("z1", false));
    live.reset();  // frees the handle (ASan reports any use after)
}

// ---------------------------------------------------------------------------
// Object type and default zoning

TEST_F(Zoning26, TheTypeIsAskedOfTheDatabaseAskedFor) {
    EXPECT_EQ(T::ZoneQl, access->ZoningObjectGetType("q1", true));
    EXPECT_EQ(T::ZoneStd, access->ZoningObjectGetType("z2", false));
    EXPECT_EQ(1u, calls(29).size());
    EXPECT_EQ(1u, calls(20).size());
    EXPECT_EQ("q1", calls(29)[0].get("arg"));
    // Defined but not active: the switch refuses (-1 gives 4).
    EXPECT_EQ(4, codeOf([&] { access->ZoningObjectGetType("z2", true); }));
    EXPECT_EQ(7, codeOf([&] { access->ZoningObjectGetType(nullptr, true); }));
}

TEST_F(Zoning26, DefaultZoningIsReadAndSetPerSwitch) {
    EXPECT_EQ(EnumDefaultZoningBehavior::AllAccess, access->GetDefaultZoningBehavior(nullptr));
    auto sent = calls(40);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(2053, sent[0].num("arg.code"));
    EXPECT_EQ("00:00:00:00:00:00:00:00", sent[0].get("arg.dzb.wwn"));

    unsigned char second[8] = {0x10, 0x00, 0x00, 0x05, 0x1e, 0x00, 0x26, 0x02};
    unsigned char proxyWwn[8] = {0x10, 0x00, 0x00, 0x05, 0x1e, 0x00, 0x26, 0x01};
    access->SetDefaultZoningBehavior(second, EnumDefaultZoningBehavior::NoAccess);
    EXPECT_EQ(2054, calls(40)[1].num("arg.code"));
    EXPECT_EQ(1, calls(40)[1].num("arg.dzb.setting"));
    EXPECT_EQ(EnumDefaultZoningBehavior::NoAccess, access->GetDefaultZoningBehavior(second));
    EXPECT_EQ(EnumDefaultZoningBehavior::AllAccess, access->GetDefaultZoningBehavior(proxyWwn));
    access->SetDefaultZoningBehavior(proxyWwn, EnumDefaultZoningBehavior::NoAccess);
    access->SetDefaultZoningBehavior(second, EnumDefaultZoningBehavior::AllAccess);
    EXPECT_EQ(EnumDefaultZoningBehavior::NoAccess, access->GetDefaultZoningBehavior(proxyWwn));
    EXPECT_EQ(EnumDefaultZoningBehavior::AllAccess, access->GetDefaultZoningBehavior(second));

    // A value other than 0 and 1 is refused unsent; a refusal of the switch
    // is translated.
    size_t before = calls(40).size();
    EXPECT_EQ(7, codeOf([&] {
                  access->SetDefaultZoningBehavior(second, static_cast<EnumDefaultZoningBehavior>(2));
              }));
    EXPECT_EQ(before, calls(40).size());
    ASSERT_TRUE(sim.overrideStatus(proxy(), 40, -10350, 1));
    EXPECT_EQ(29, codeOf([&] { access->GetDefaultZoningBehavior(second); }));
    ASSERT_TRUE(sim.garbleAfter(proxy(), 0, 40));
    EXPECT_EQ(8, codeOf([&] { access->SetDefaultZoningBehavior(second, EnumDefaultZoningBehavior::AllAccess); }));
}

TEST_F(ReadsSim, DefaultZoningIsRefusedUnsentAboveFirmware26) {
    for (EnumProxyVersion level : {EnumProxyVersion::Version_4_0, EnumProxyVersion::Version_4_1}) {
        open(level);
        EXPECT_EQ(12, codeOf([&] { access->GetDefaultZoningBehavior(nullptr); }));
        EXPECT_EQ(12, codeOf([&] {
                      access->SetDefaultZoningBehavior(nullptr, static_cast<EnumDefaultZoningBehavior>(7));
                  }));
        access.reset();
    }
    EXPECT_TRUE(calls(40).empty());
}

// ---------------------------------------------------------------------------
// Members

TEST_F(Zoning26, MemberTextsAreClassifiedWithoutTheSwitch) {
    struct Case {
        char const* text;
        uint32_t bits;
    } cases[] = {
        {"1,5", 8},
        {"1,5(3)", 12},
        {"H{aa:bb:cc:dd:ee:ff:00:11}", 257},
        {"aa:bb:cc:dd:ee:ff:00:11[2]", 258},
        {"zoneA", 0},
        {" 1, 5", 8},     // blanks before either number
        {"1 ,5", 0},      // a blank before the comma
        {"(1,2", 0},      // "(" without ")": read whole
        {"1,2(3)[4]", 12},  // only the first modifier counts
        {"aa:bb:cc:dd:ee:ff:00:11", 256},
        {"aa:bb:cc:dd:ee:ff:00:100", 0},  // a field above ff is no WWN
    };
    auto* v26 = as<ZIRE_ZoningAccess_2_6_Impl>();
    for (auto const& c : cases) {
        EXPECT_EQ(c.bits, static_cast<uint32_t>(v26->memberObjectGetType(c.text, false, false))) << c.text;
        EXPECT_EQ(c.bits, static_cast<uint32_t>(v26->memberObjectGetType(c.text, true, true))) << c.text;
    }
    EXPECT_EQ(7, codeOf([&] { v26->memberObjectGetType(nullptr, false, false); }));
    EXPECT_TRUE(sim.journal(proxy()).empty());
}

TEST_F(Zoning26, TypingReadsTheNameServerTableOncePerRead) {
    MemberList typed{{kPortWwn, 16},
                     {"20:00:00:00:c9:26:00:01", 32},
                     {"AA:BB:CC:DD:EE:FF:00:22", 128},
                     {kPortWwn + "(3)", 132},
                     {"10:00:00:00:00:00:00:99", 128}};
    EXPECT_EQ(typed, members("zt", T::ZoneStd, false, true));
    auto ns = calls(60);
    ASSERT_EQ(1u, ns.size());
    EXPECT_EQ(0x300, ns[0].num("arg.cmd"));
    // Untyped without typing, and no table read.
    sim.clearJournal(proxy());
    EXPECT_EQ(256u, members("zt", T::ZoneStd, false, false)[0].second);
    EXPECT_TRUE(calls(60).empty());
    // The active database: the same typing.
    EXPECT_EQ((MemberList{{kPortWwn, 16}}), members("q1", T::ZoneQl, true, true));

    // A name-server refusal leaves every typed member unknown.
    ASSERT_TRUE(sim.overrideStatus(proxy(), 60, -1, 1));
    for (auto const& m : members("zt", T::ZoneStd, false, true))
        EXPECT_EQ(m.first.find("(3)") == std::string::npos ? 128u : 132u, m.second) << m.first;
    // A table read that fails fails the read.
    ASSERT_TRUE(sim.garbleAfter(proxy(), 0, 60));
    EXPECT_EQ(8, codeOf([&] { members("zt", T::ZoneStd, false, true); }));
    // A reply whose count says more than it carries cannot be read: 8, and
    // nothing of it is taken.
    ASSERT_TRUE(sim.modify(proxy(), "set ns-all-claim 1000"));
    EXPECT_EQ(8, codeOf([&] { members("zt", T::ZoneStd, false, true); }));
}

TEST_F(Zoning26, MembersOfOneObject) {
    // Defined: repeats once, in list order.
    EXPECT_EQ((MemberList{{"a1", 0}, {"1,1", 8}, {"nothing", 0}}), members("z2", T::ZoneStd, false));
    EXPECT_EQ((MemberList{{kPortWwn, 256}}), members("p1", T::ZonePro, false, true));  // kind 7: never typed
    // Active: the zone is found by name whatever its kind; a kind-7 read with
    // typing finds no table and marks WWNs unknown.
    EXPECT_EQ((MemberList{{kPortWwn, 256}}), members("q1", T::ZoneStd, true));
    EXPECT_EQ((MemberList{{kPortWwn, 128}}), members("q1", T::ZonePro, true, true));
    sim.clearJournal(proxy());
    EXPECT_EQ(10, codeOf([&] { members("cfgA", T::ZoneSet, true); }));
    EXPECT_EQ(10, codeOf([&] { members("a1", T::ZoneAlias, true); }));
    EXPECT_TRUE(sim.journal(proxy()).empty());
    EXPECT_EQ(10, codeOf([&] { members("z2", T::ZoneStd, true); }));
    EXPECT_EQ(7, codeOf([&] { members("z1", T::All, false); }));
    EXPECT_EQ(7, codeOf([&] { members(nullptr, T::ZoneStd, false); }));
    // A defined object without members: 9; one the switch does not know: its status.
    ASSERT_TRUE(sim.overrideStatus(proxy(), 16, -10100, 1));
    EXPECT_EQ(9, codeOf([&] { members("z1", T::ZoneStd, false); }));
    EXPECT_EQ(4, codeOf([&] { members("none", T::ZoneStd, false); }));
}

// ---------------------------------------------------------------------------
// Whole databases

TEST_F(Zoning26, TheActiveDatabaseFromItsText) {
    std::unique_ptr<char[]> text(as<ZIRE_ZoningAccess_2_6_Impl>()->GetActiveZoneDbDump());
    ASSERT_STREQ("cfgA|zone z1:1,1;1,2;|qloop q1:aa:bb:cc:dd:ee:ff:00:22;", text.get());
    for (bool byType : {false, true}) {
        auto db = byType ? take(access->GetZoningObjectsByType(T::ActiveDb, false, false))
                         : take(access->GetZoningObjects(true, false, false));
        ASSERT_EQ(3u, db.size());
        EXPECT_EQ("cfgA", db[0].name);
        EXPECT_EQ(T::ZoneSet, db[0].type);
        EXPECT_EQ((MemberList{{"z1", 512}, {"q1", 1024}}), db[0].members);
        EXPECT_EQ(T::ZoneStd, db[1].type);
        EXPECT_TRUE(db[1].active);
        EXPECT_EQ((MemberList{{"1,1", 8}, {"1,2", 8}}), db[1].members);
        EXPECT_EQ(T::ZoneQl, db[2].type);
        EXPECT_EQ((MemberList{{kPortWwn, 256}}), db[2].members);
    }
    EXPECT_EQ(16u, take(access->GetZoningObjects(true, true, false))[2].members[0].second);
    ASSERT_TRUE(sim.modify(proxy(), "no-device aa:bb:cc:dd:ee:ff:00:22"));
    EXPECT_EQ(128u, take(access->GetZoningObjectsByType(T::ActiveDb, true, false))[2].members[0].second);

    // Not the primary configuration server: 14 from every read; no active
    // configuration: 9 for members, 11 for the others.
    ASSERT_TRUE(sim.modify(proxy(), "set primary-fcs 0"));
    EXPECT_EQ(14, codeOf([&] { take(access->GetZoningObjects(true, false, false)); }));
    EXPECT_EQ(14, codeOf([&] { take(access->GetZoningObjectsByType(T::ActiveDb, false, false)); }));
    EXPECT_EQ(14, codeOf([&] { members("z1", T::ZoneStd, true); }));
    ASSERT_TRUE(sim.modify(proxy(), "set primary-fcs 1"));
    access->ZoneSetDeactivate();
    EXPECT_EQ(11, codeOf([&] { take(access->GetZoningObjects(true, false, false)); }));
    EXPECT_EQ(11, codeOf([&] { take(access->GetZoningObjectsByType(T::ActiveDb, false, false)); }));
    EXPECT_EQ(9, codeOf([&] { members("z1", T::ZoneStd, true); }));
}

TEST_F(Zoning26, TheDefinedDatabaseByKindAndByQuery) {
    auto names = take(access->GetZoningObjects(false, false, false));
    EXPECT_EQ((Strings{"a1", "z1", "z2", "zt", "q1", "f1", "cfgA", "cfgB"}), namesOf(names));
    EXPECT_FALSE(names[0].hasMembers);
    // A kind the switch has nothing of is passed over; any other refusal fails.
    ASSERT_TRUE(sim.overrideStatus(proxy(), 15, -10100, 1));
    EXPECT_EQ(7u, take(access->GetZoningObjects(false, false, false)).size());
    ASSERT_TRUE(sim.overrideStatus(proxy(), 15, -10120, 1));
    EXPECT_EQ(32, codeOf([&] { take(access->GetZoningObjects(false, false, false)); }));

    auto db = take(access->GetZoningObjectsByType(T::DefinedDb, false, false));
    EXPECT_EQ((Strings{"z1", "z2", "zt", "f1", "q1", "cfgA", "cfgB", "a1"}), namesOf(db));
    EXPECT_EQ((MemberList{{"a1", 4096}, {"1,1", 8}, {"nothing", 0}}), db[1].members);
    EXPECT_EQ((MemberList{{"z1", 512}, {"q1", 1024}}), db[5].members);
    EXPECT_EQ((MemberList{{"z2", 512}, {"f1", 2048}, {"elsewhere", 0}}), db[6].members);
    EXPECT_EQ((MemberList{{"aa:bb:cc:dd:ee:ff:00:11", 256}, {"2,3", 8}}), db[7].members);
    EXPECT_EQ((Strings{"z1", "z2", "zt", "f1", "q1"}),
              namesOf(take(access->GetZoningObjectsByType(T::AllZones, false, false))));
    EXPECT_EQ((Strings{"cfgA", "cfgB"}), namesOf(take(access->GetZoningObjectsByType(T::ZoneSet, false, false))));
    EXPECT_EQ((Strings{"a1"}), namesOf(take(access->GetZoningObjectsByType(T::ZoneAlias, false, false))));
    EXPECT_EQ(7, codeOf([&] { take(access->GetZoningObjectsByType(T::ZoneStd, false, false)); }));
    EXPECT_EQ(7, codeOf([&] { take(access->GetZoningObjectsByType(T::All, false, false)); }));
}

// A failure is never taken for an empty kind: every query raises it.
TEST_F(Zoning26, AFailedListingFailsEveryQuery) {
    for (T query : {T::DefinedDb, T::AllZones, T::ZoneSet, T::ZoneAlias}) {
        ASSERT_TRUE(sim.overrideStatus(proxy(), 15, -10120, 1));
        EXPECT_EQ(32, codeOf([&] { take(access->GetZoningObjectsByType(query, false, false)); }))
            << static_cast<int>(query);
        ASSERT_TRUE(sim.garbleAfter(proxy(), 0, 15));
        EXPECT_EQ(8, codeOf([&] { take(access->GetZoningObjectsByType(query, false, false)); }))
            << static_cast<int>(query);
        // A failed member read of one object.
        ASSERT_TRUE(sim.garbleAfter(proxy(), 0, 16));
        EXPECT_EQ(8, codeOf([&] { take(access->GetZoningObjectsByType(query, false, false)); }))
            << static_cast<int>(query);
    }
    // Nothing of a kind at all: 9.
    ASSERT_TRUE(sim.overrideStatus(proxy(), 15, -10100, 1));
    EXPECT_EQ(9, codeOf([&] { take(access->GetZoningObjectsByType(T::ZoneAlias, false, false)); }));
}

}  // namespace
}  // namespace zoningtest
