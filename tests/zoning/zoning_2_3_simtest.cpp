// Zoning access for firmware 2.3 against the simulated fabric: activation,
// transactions and validation, the long-call time-out, the active zone
// database text with its checksum, and the listings.
#include "zoning_sim.h"

#include <chrono>
#include <string>
#include <thread>

namespace zoningtest {
namespace {

class Zoning23 : public ZoningSim {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ZoningSim::SetUp());
        ASSERT_NO_FATAL_FAILURE(open(EnumProxyVersion::Version_2_3));
    }
};

MemberList const kCfg1{{"z1", 512}, {"q1", 1024}, {"f1", 2048}};

TEST_F(Zoning23, ActivationAndTransactionsMapTheirStatuses) {
    access->ZoneSetActivate("cfg2");
    EXPECT_EQ((std::vector<uint32_t>{17}), procedures());  // no save at this level
    ASSERT_TRUE(sim.overrideStatus(proxy(), 17, -1, 1));
    EXPECT_EQ(27, codeOf([&] { access->ZoneSetActivate("cfg1"); }));
    ASSERT_TRUE(sim.overrideStatus(proxy(), 17, -10116, 1));
    EXPECT_EQ(24, codeOf([&] { access->ZoneSetActivate("cfg1"); }));
    EXPECT_EQ(7, codeOf([&] { access->ZoneSetActivate(nullptr); }));

    sim.clearJournal(proxy());
    access->TransactionStart();
    access->TransactionCommit();
    access->TransactionRollback();
    EXPECT_EQ((std::vector<uint32_t>{23, 24, 25}), procedures());
    ASSERT_TRUE(sim.overrideStatus(proxy(), 24, -1, 1));
    EXPECT_EQ(25, codeOf([&] { access->TransactionCommit(); }));
    ASSERT_TRUE(sim.overrideStatus(proxy(), 24, -10114, 1));
    EXPECT_EQ(25, codeOf([&] { access->TransactionCommit(); }));
    ASSERT_TRUE(sim.overrideStatus(proxy(), 23, -10117, 1));
    EXPECT_EQ(1, codeOf([&] { access->TransactionStart(); }));
    ASSERT_TRUE(sim.overrideStatus(proxy(), 25, -1, 1));
    EXPECT_EQ(4, codeOf([&] { access->TransactionRollback(); }));
}

// The state of the fabric's transaction as the switch tells it to the login:
// its own open (the call returns), none open (3), another login's (1), not
// told (12); a failed call raises its code.
TEST_F(Zoning23, TheTransactionStatusIsTheSwitchs) {
    EXPECT_EQ(3, codeOf([&] { access->TransactionGetStatus(); }));
    access->TransactionStart();
    EXPECT_EQ(0, codeOf([&] { access->TransactionGetStatus(); }));
    {
        _CONX_DESCRIPTOR* other = orvtest::openPlainHandle(proxy());
        ASSERT_NE(nullptr, other);
        {
            std::unique_ptr<ZIRE_ZoningAccess_Ifc> second(
                ZIRE_ZoningSessionStart::getZoningAccess(EnumProxyVersion::Version_2_3, other));
            ASSERT_NE(nullptr, second);
            EXPECT_EQ(1, codeOf([&] { second->TransactionGetStatus(); }));
        }
        ConxUtil::destroyConxDescriptor(other);
    }
    ASSERT_TRUE(sim.modify(proxy(), "set zone-tx-state unknown"));
    EXPECT_EQ(12, codeOf([&] { access->TransactionGetStatus(); }));
    ASSERT_TRUE(sim.modify(proxy(), "set zone-tx-state told"));
    ASSERT_TRUE(sim.overrideStatus(proxy(), 28, -10120, 1));
    EXPECT_EQ(32, codeOf([&] { access->TransactionGetStatus(); }));
    EXPECT_EQ(5u, calls(28).size());
    access->TransactionRollback();
}

TEST_F(Zoning23, ValidationReportsWhatTheSwitchFound) {
    std::unique_ptr<ZIRE_ZoningValidationObject> ok(access->DefinedDbValidate());
    EXPECT_EQ(EnumValidationStatus::Valid, ok->getValStatus());
    EXPECT_EQ(nullptr, ok->getZoneSetNameInError());

    ASSERT_TRUE(sim.modify(proxy(), "set validate-failure cfg9,z9,m9"));
    std::unique_ptr<ZIRE_ZoningValidationObject> failed(access->DefinedDbValidate());
    EXPECT_EQ(EnumValidationStatus::Failed, failed->getValStatus());
    EXPECT_STREQ("cfg9", failed->getZoneSetNameInError());
    EXPECT_STREQ("z9", failed->getZoneNameInError());
    EXPECT_STREQ("m9", failed->getZoneAliasNameInError());

    // A name the switch leaves empty stays absent.
    ASSERT_TRUE(sim.modify(proxy(), "set validate-failure cfg9,,m9"));
    failed.reset(access->DefinedDbValidate());
    EXPECT_EQ(nullptr, failed->getZoneNameInError());

    // Any other failure of the switch is raised, not a clean record.
    ASSERT_TRUE(sim.overrideStatus(proxy(), 26, -10120, 1));
    EXPECT_EQ(32, codeOf([&] { delete access->DefinedDbValidate(); }));
    ASSERT_TRUE(sim.overrideStatus(proxy(), 26, -1, 1));
    EXPECT_EQ(4, codeOf([&] { delete access->DefinedDbValidate(); }));
}

// The long calls run with the long time-out and give the client its own back
// on every path.
TEST_F(Zoning23, LongCallsOutlastTheCallTimeOutAndRestoreIt) {
    long before = timeoutMs();
    ASSERT_EQ(static_cast<long>(kCallTimeoutMs), before);
    int late = static_cast<int>(kCallTimeoutMs) + 1000;

    ASSERT_TRUE(sim.delayAfter(proxy(), late, 0, 17));
    access->ZoneSetActivate("cfg2");
    EXPECT_EQ(before, timeoutMs());
    ASSERT_TRUE(sim.delayAfter(proxy(), late, 0, 24));
    access->TransactionCommit();
    EXPECT_EQ(before, timeoutMs());

    ASSERT_TRUE(sim.overrideStatus(proxy(), 17, -1, 1));
    EXPECT_EQ(27, codeOf([&] { access->ZoneSetActivate("cfg1"); }));
    EXPECT_EQ(before, timeoutMs());
    ASSERT_TRUE(sim.garbleAfter(proxy(), 0, 24));
    EXPECT_EQ(8, codeOf([&] { access->TransactionCommit(); }));
    EXPECT_EQ(before, timeoutMs());
    // The long time-out is a setting: shorter than the answer, the call fails.
    ZoningSettings::setLongCallTimeoutMs(500);
    ASSERT_TRUE(sim.delayAfter(proxy(), 1500, 0, 24));
    EXPECT_EQ(8, codeOf([&] { access->TransactionCommit(); }));
    EXPECT_EQ(before, timeoutMs());
}

TEST_F(Zoning23, NoOtherCallOnTheConnectionGetsTheLongTimeOut) {
    int late = static_cast<int>(kCallTimeoutMs) + 1000;
    ASSERT_TRUE(sim.delayAfter(proxy(), late, 0, 17));
    ASSERT_TRUE(sim.delayAfter(proxy(), late, 0, 15));
    int code = -1;
    std::thread activation([&] { code = codeOf([&] { access->ZoneSetActivate("cfg2"); }); });
    // Wait until the activation is on the wire.
    for (int i = 0; i < 100 && calls(17).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A call made meanwhile waits for the activation, then runs with the
    // connection's own time-out (and so times out on the late answer).
    int kind = ZO_TYPE_ZONE;
    rapi_listret r{};
    clnt_stat s = conn()->rgroup_list_1(&kind, &r);
    conn()->xdr_free((xdrproc_t)xdr_rapi_listret, &r);
    activation.join();
    EXPECT_EQ(0, code);
    EXPECT_EQ(RPC_TIMEDOUT, s);
    EXPECT_EQ(static_cast<long>(kCallTimeoutMs), timeoutMs());
}

TEST_F(Zoning23, TwoLongCallsAtOnceOnOneConnectionDoNotInterleave) {
    int late = static_cast<int>(kCallTimeoutMs) + 500;
    ASSERT_TRUE(sim.delayAfter(proxy(), late, 0, 17));
    ASSERT_TRUE(sim.delayAfter(proxy(), late, 0, 24));
    int activated = -1, committed = -1;
    std::thread a([&] { activated = codeOf([&] { access->ZoneSetActivate("cfg2"); }); });
    std::thread b([&] { committed = codeOf([&] { access->TransactionCommit(); }); });
    a.join();
    b.join();
    EXPECT_EQ(0, activated);
    EXPECT_EQ(0, committed);
    EXPECT_EQ(static_cast<long>(kCallTimeoutMs), timeoutMs());
}

TEST_F(Zoning23, TheActiveTextItsChecksumAndTheCapabilities) {
    std::unique_ptr<char[]> dump(v23()->GetActiveZoneDbDump());
    EXPECT_STREQ("cfg1|zone z1:10:00:00:00:c9:21:00:01;a1;1,2;|qloop q1:m1;m2;|fazone f1:H{10:00:00:00:c9:21:00:01};",
                 dump.get());
    EXPECT_EQ(ZIRE_ZoningAccess_2_3_Impl::checksumOf(dump.get()), v23()->GetZoneDbChecksum(EnumZoneDbType::ActiveDb));

    // A zone set whose text is "abc".
    ASSERT_TRUE(sim.modify(proxy(), "cfg abc"));
    access->ZoneSetActivate("abc");
    EXPECT_EQ(590u, v23()->GetZoneDbChecksum(EnumZoneDbType::ActiveDb));
    EXPECT_EQ(12, codeOf([&] { v23()->GetZoneDbChecksum(EnumZoneDbType::DefinedDb); }));
    EXPECT_EQ(7, codeOf([&] { v23()->GetZoneDbChecksum(static_cast<EnumZoneDbType>(2)); }));
    std::unique_ptr<ZIRE_ZoningCapabilitiesObject> caps(access->GetZoningCapabilities());
    EXPECT_EQ(0, caps->getDefinedChecksum()->valid);
    EXPECT_EQ(1, caps->getActiveChecksum()->valid);
    EXPECT_EQ(590u, caps->getActiveChecksum()->value);
    EXPECT_EQ(-1, caps->getMaxSize());
    EXPECT_EQ(64, caps->getMaxNameLength());

    // No active database: code 11 from the checksum, a valid 0 in the record.
    access->ZoneSetDeactivate();
    EXPECT_EQ(11, codeOf([&] { v23()->GetZoneDbChecksum(EnumZoneDbType::ActiveDb); }));
    caps.reset(access->GetZoningCapabilities());
    EXPECT_EQ(1, caps->getActiveChecksum()->valid);
    EXPECT_EQ(0u, caps->getActiveChecksum()->value);

    // Not the primary configuration server: 14, a checksum that is not
    // valid, and the marker handed out unchanged by the dump.
    ASSERT_TRUE(sim.modify(proxy(), "set primary-fcs 0"));
    EXPECT_EQ(14, codeOf([&] { v23()->GetZoneDbChecksum(EnumZoneDbType::ActiveDb); }));
    caps.reset(access->GetZoningCapabilities());
    EXPECT_EQ(0, caps->getActiveChecksum()->valid);
    dump.reset(v23()->GetActiveZoneDbDump());
    EXPECT_STREQ("##NOT_PRIMARY_FCS##", dump.get());

    // A failed call: the capabilities fail with 8 and leave nothing behind.
    ASSERT_TRUE(sim.garbleAfter(proxy(), 0, 27));
    EXPECT_EQ(8, codeOf([&] { delete access->GetZoningCapabilities(); }));
    ASSERT_TRUE(sim.overrideStatus(proxy(), 27, -10101, 1));
    EXPECT_EQ(11, codeOf([&] { delete[] v23()->GetActiveZoneDbDump(); }));
}

TEST_F(Zoning23, NamesOfOneKind) {
    EXPECT_EQ((Strings{"z1", "z2"}), take(access->GetZoningObjectNames(T::ZoneStd, false)));
    // Active zones of a kind: those of the active text, not the defined names.
    EXPECT_EQ((Strings{"z1"}), take(access->GetZoningObjectNames(T::ZoneStd, true)));
    EXPECT_EQ((Strings{"f1"}), take(access->GetZoningObjectNames(T::ZoneFa, true)));
    EXPECT_EQ((Strings{"cfg1"}), take(access->GetZoningObjectNames(T::ZoneSet, true)));
    EXPECT_EQ((Strings{"cfg1", "cfg2", "z1", "z2", "a1", "q1", "f1"}),
              take(access->GetZoningObjectNames(T::All, false)));
    EXPECT_EQ((Strings{"cfg1", "z1", "z2", "q1", "f1"}), take(access->GetZoningObjectNames(T::All, true)));
    EXPECT_EQ(9, codeOf([&] { take(access->GetZoningObjectNames(T::ZoneAlias, true)); }));
    try {
        take(access->GetZoningObjectNames(T::ZonePro, false));
        ADD_FAILURE();
    } catch (ZIRE_ZoningException const& e) {
        EXPECT_EQ(7, e.getErrorCode());
        EXPECT_STREQ("GetAllZoningObjectNames", e.getErrorMessage());
    }
    // Names the switch repeats stay repeated here.
    ASSERT_TRUE(sim.modify(proxy(), "set repeat-names 1"));
    EXPECT_EQ((Strings{"z1", "z2", "z1", "z2"}), take(access->GetZoningObjectNames(T::ZoneStd, false)));

    // Without an active configuration.
    access->ZoneSetDeactivate();
    EXPECT_EQ(11, codeOf([&] { take(access->GetZoningObjectNames(T::ZoneSet, true)); }));
    bool present = true;
    take(access->GetZoningObjectNames(T::ZoneStd, true), &present);
    EXPECT_FALSE(present);
    EXPECT_FALSE(take(access->GetZoningObjectNames(T::All, true)).empty());
}

TEST_F(Zoning23, MembersOfOneObject) {
    // Defined: through the switch, repeats once; an alias name is only a name.
    ASSERT_TRUE(sim.modify(proxy(), "set repeat-names 1"));
    EXPECT_EQ((MemberList{{"10:00:00:00:c9:21:00:01", 16}, {"a1", 0}, {"1,2", 8}}),
              members("z1", T::ZoneStd, false, true));
    // Active: from the active text, the entry's kind not compared.
    sim.clearJournal(proxy());
    EXPECT_EQ((MemberList{{"m1", 0}, {"m2", 0}}), members("q1", T::ZoneStd, true));
    EXPECT_EQ((std::vector<uint32_t>{27}), procedures());
    EXPECT_EQ((MemberList{{"H{10:00:00:00:c9:21:00:01}", 257}}), members("f1", T::ZoneFa, true));
    EXPECT_EQ(10, codeOf([&] { members("z2", T::ZoneStd, true); }));
    EXPECT_EQ(10, codeOf([&] { members("cfg1", T::ZoneSet, true); }));
    EXPECT_EQ(10, codeOf([&] { members("a1", T::ZoneAlias, true); }));
    EXPECT_EQ(7, codeOf([&] { members("z1", T::All, false); }));
    EXPECT_EQ(7, codeOf([&] { members(nullptr, T::ZoneStd, false); }));
    ASSERT_TRUE(sim.modify(proxy(), "set primary-fcs 0"));
    EXPECT_EQ(14, codeOf([&] { members("z1", T::ZoneStd, true); }));
    ASSERT_TRUE(sim.modify(proxy(), "set primary-fcs 1"));
    access->ZoneSetDeactivate();
    EXPECT_EQ(9, codeOf([&] { members("z1", T::ZoneStd, true); }));
}

TEST_F(Zoning23, ObjectsOfOneKind) {
    auto aliases = take(access->GetZoningObjects(T::ZoneAlias, false, false));
    EXPECT_EQ((Strings{"a1"}), namesOf(aliases));
    EXPECT_FALSE(aliases[0].active);
    EXPECT_EQ(9, codeOf([&] { take(access->GetZoningObjects(T::ZoneAlias, true, false)); }));

    // The active zone set alone: no text fetched.
    sim.clearJournal(proxy());
    auto set = take(access->GetZoningObjects(T::ZoneSet, true, false));
    ASSERT_EQ(1u, set.size());
    EXPECT_EQ("cfg1", set[0].name);
    EXPECT_TRUE(calls(27).empty());
    // Active zones of a kind: one type question per zone of the text.
    sim.clearJournal(proxy());
    EXPECT_EQ((Strings{"q1"}), namesOf(take(access->GetZoningObjects(T::ZoneQl, true, false))));
    EXPECT_EQ(3u, calls(20).size());
    EXPECT_EQ((Strings{"cfg1", "z1", "q1", "f1"}), namesOf(take(access->GetZoningObjects(T::All, true, false))));
    EXPECT_TRUE(take(access->GetZoningObjects(T::ZonePro, true, false)).empty());

    access->ZoneSetDeactivate();
    EXPECT_EQ(11, codeOf([&] { take(access->GetZoningObjects(T::ZoneStd, true, false)); }));
}

TEST_F(Zoning23, TheActiveDatabaseWithItsZoneSetFirst) {
    auto db = take(access->GetZoningObjects(true, true, false));
    ASSERT_EQ(4u, db.size());
    EXPECT_EQ("cfg1", db[0].name);
    EXPECT_EQ(T::ZoneSet, db[0].type);
    EXPECT_TRUE(db[0].active);
    EXPECT_EQ(kCfg1, db[0].members);
    EXPECT_EQ(T::ZoneStd, db[1].type);
    EXPECT_EQ((MemberList{{"10:00:00:00:c9:21:00:01", 16}, {"a1", 0}, {"1,2", 8}}), db[1].members);
    EXPECT_EQ(T::ZoneQl, db[2].type);
    EXPECT_EQ(T::ZoneFa, db[3].type);

    ASSERT_TRUE(sim.modify(proxy(), "set primary-fcs 0"));
    EXPECT_EQ(14, codeOf([&] { take(access->GetZoningObjects(true, false, false)); }));
    EXPECT_EQ(14, codeOf([&] { take(access->GetZoningObjectsByType(T::ActiveDb, false, false)); }));
    ASSERT_TRUE(sim.modify(proxy(), "set primary-fcs 1"));
    access->ZoneSetDeactivate();
    EXPECT_EQ(11, codeOf([&] { take(access->GetZoningObjects(true, false, false)); }));
}

TEST_F(Zoning23, TheDefinedDatabaseByKind) {
    auto db = take(access->GetZoningObjects(false, false, false));
    EXPECT_EQ((Strings{"a1", "z1", "z2", "q1", "f1", "cfg1", "cfg2"}), namesOf(db));
    EXPECT_FALSE(db[0].hasMembers);
    EXPECT_EQ(T::ZoneQl, db[3].type);
    // A kind the switch reports "nothing found" for is passed over; another
    // refusal is raised.
    ASSERT_TRUE(sim.overrideStatus(proxy(), 15, -10100, 1));
    EXPECT_EQ((Strings{"z1", "z2", "q1", "f1", "cfg1", "cfg2"}),
              namesOf(take(access->GetZoningObjects(false, false, false))));
    ASSERT_TRUE(sim.overrideStatus(proxy(), 15, -10120, 1));
    EXPECT_EQ(32, codeOf([&] { take(access->GetZoningObjects(false, false, false)); }));
}

TEST_F(Zoning23, ObjectsByQueryTypeWithTheirMembers) {
    ASSERT_TRUE(sim.modify(proxy(), "set repeat-names 1"));
    auto db = take(access->GetZoningObjectsByType(T::DefinedDb, false, false));
    EXPECT_EQ((Strings{"z1", "z2", "f1", "q1", "cfg1", "cfg2", "a1"}), namesOf(db));
    // A zone member naming an alias is the alias; each member once.
    EXPECT_EQ((MemberList{{"10:00:00:00:c9:21:00:01", 256}, {"a1", 4096}, {"1,2", 8}}), db[0].members);
    EXPECT_EQ((MemberList{{"2,3(5)", 12}}), db[1].members);
    EXPECT_EQ(kCfg1, db[4].members);
    EXPECT_EQ((MemberList{{"z2", 512}}), db[5].members);
    EXPECT_EQ((MemberList{{"10:00:00:00:c9:21:00:03", 256}, {"1,7", 8}}), db[6].members);

    EXPECT_EQ((Strings{"z1", "z2", "f1", "q1"}),
              namesOf(take(access->GetZoningObjectsByType(T::AllZones, false, false))));
    EXPECT_EQ((Strings{"cfg1", "cfg2"}), namesOf(take(access->GetZoningObjectsByType(T::ZoneSet, false, false))));
    EXPECT_EQ((Strings{"a1"}), namesOf(take(access->GetZoningObjectsByType(T::ZoneAlias, false, false))));

    // The active database: members classified without the active flag.
    auto active = take(access->GetZoningObjectsByType(T::ActiveDb, false, false));
    EXPECT_EQ((Strings{"cfg1", "z1", "q1", "f1"}), namesOf(active));
    EXPECT_EQ(kCfg1, active[0].members);

    EXPECT_EQ(7, codeOf([&] { take(access->GetZoningObjectsByType(T::ZoneStd, false, false)); }));
}

TEST_F(Zoning23, ObjectsByQueryTypeWhenAKindFails) {
    // Only one zone kind left: the zones query still answers.
    access->ZoningObjectDelete("z1", T::ZoneStd);
    access->ZoningObjectDelete("z2", T::ZoneStd);
    access->ZoningObjectDelete("q1", T::ZoneQl);
    EXPECT_EQ((Strings{"f1"}), namesOf(take(access->GetZoningObjectsByType(T::AllZones, false, false))));
    // A list call failing otherwise than "nothing found" fails every query,
    // never shows as a shorter list.
    for (T query : {T::DefinedDb, T::AllZones, T::ZoneSet, T::ZoneAlias}) {
        ASSERT_TRUE(sim.overrideStatus(proxy(), 15, -10120, 1));
        EXPECT_EQ(32, codeOf([&] { take(access->GetZoningObjectsByType(query, false, false)); }))
            << static_cast<int>(query);
        ASSERT_TRUE(sim.garbleAfter(proxy(), 0, 15));
        EXPECT_EQ(8, codeOf([&] { take(access->GetZoningObjectsByType(query, false, false)); }))
            << static_cast<int>(query);
    }
    // One failed member read of a zone set fails the read.
    ASSERT_TRUE(sim.garbleAfter(proxy(), 0, 16));
    EXPECT_EQ(8, codeOf([&] { take(access->GetZoningObjectsByType(T::ZoneSet, false, false)); }));
    ASSERT_TRUE(sim.overrideStatus(proxy(), 15, -10100));
    EXPECT_EQ(9, codeOf([&] { take(access->GetZoningObjectsByType(T::DefinedDb, false, false)); }));
}

}  // namespace
}  // namespace zoningtest
