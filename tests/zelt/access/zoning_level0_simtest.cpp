// Zoning transactions at zoning level 0 (firmware 2.2), whose switches know
// no transactions: through the exported calls against the simulated fabric,
// an abandon puts the switch's defined database back as the transaction
// found it, an edit whose reply is lost, late or garbled answers what the
// switch did, and a zone set in effect that is no longer defined leaves
// later transactions and listings working. After each row the session's
// view (read object by object) equals the switch's database.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include <orvane/orvapi.h>

#include "rpc/RPCConnectionSettings.h"
#include "support/oid_text.h"
#include "tests/zelt/access/txn_faults.h"
#include "zelt/session/InitializationMgr.h"
#include "tests/zelt/access/zoning_txn_model.h"
#include "tests/zelt/zoning/zoning_db_view.h"
#include "tests/zelt/zoning/zoning_fixture.h"
#include "zoning/ZoningSettings.h"

namespace {

using orvtest::oidOf;
using orvtest::text;
using txnfaults::Fault;
using zoningview::Db;
using zoningview::dump;

class LevelZero : public zoningfix::ZoningSession {
protected:
    void TearDown() override {
        zoningfix::ZoningSession::TearDown();
        ZoningSettings::resetDefaults();
    }

    void open(unsigned int retries) {
        ASSERT_NO_FATAL_FAILURE(loadScenario("zoning_level0.scn"));
        RPCConnectionSettings::resetDefaults();
        RPCConnectionSettings::setRetryCount(retries);
        RPCConnectionSettings::setCallTimeoutMs(txnfaults::kTimeoutMs);
        ZoningSettings::setLongCallTimeoutMs(txnfaults::kTimeoutMs);
        InitializationMgr::setShutdownPollMillis(5);
        if (!InitializationMgr::isInitialized()) {
            ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
        }
        int rc = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &sessionId_, &fabricId_);
        ASSERT_EQ(0, rc);
        before_ = onSwitch();
        ASSERT_NO_FATAL_FAILURE(expectViewIsSwitch());
    }

    Db onSwitch() { return zoningview::switchDb(sim.show(addr(0))); }
    // The session's view of the defined database equals the switch's.
    void expectViewIsSwitch() {
        Db view;
        ASSERT_EQ(0, zoningview::sessionDb(zoningOid("0018"), &view));
        Db held = onSwitch();
        // The zone set in effect is the switch's own copy; the session flags
        // it only on a defined zone set of that name.
        if (held.count("effective") != 0 && held.count("cfg " + held["effective"]) == 0) held.erase("effective");
        EXPECT_EQ(held, view) << "switch:\n" << dump(held) << "session:\n" << dump(view);
    }

    OID_t id(std::string const& oid) const { return oidOf(oid, fabricId().sessionId); }
    zoningdb::Calls calls() const { return zoningdb::Calls(fabricId()); }
    int start() { return calls().start(); }
    int abandon() { return calls().abandon(); }
    int commit() { return calls().commit(); }

    // The identifier of a defined zone, alias or zone set by its name.
    std::string byName(std::string const& wanted) {
        zoningview::Record<ObjTypeFullZoneDB> full(zoningOid("0018"));
        if (full.r == nullptr) return "";
        for (OID_t const* list : {full.r->Zone, full.r->ZoneAlias, full.r->ZoneSet})
            for (OID_t const* o = list; o != nullptr && o->oid[0] != '\0'; ++o)
                if (zoningview::memberName(*o) == wanted) return text(*o);
        return "";
    }
    // The member of the zone or alias whose name (as the switch writes it) is given.
    std::string memberOf(std::string const& owner, std::string const& wanted) {
        zoningview::Record<ObjTypeZone> z(id(owner));
        if (z.r == nullptr) return "";
        for (OID_t const* o = z.r->Member; o != nullptr && o->oid[0] != '\0'; ++o)
            if (zoningview::memberName(*o) == wanted) return text(*o);
        return "";
    }
    int setMembers(bool add, std::string const& owner, std::string const& m) {
        return calls().setMembers(add, owner, m);
    }
    int remove(std::string const& oid) { return calls().erase(oid); }
    int clear() { return calls().clear(); }

    Db before_;
};

// Every kind of edit, then the abandon: the switch holds again what it held
// at the start, and the session shows it.
TEST_F(LevelZero, AnAbandonPutsTheSwitchBack) {
    ASSERT_NO_FATAL_FAILURE(open(3));
    std::string const z1 = byName("z1"), z2 = byName("z2"), cfg2 = byName("cfg2");
    ASSERT_FALSE(z1.empty() || z2.empty() || cfg2.empty());
    std::string const m12 = memberOf(z1, "1,2");
    ASSERT_FALSE(m12.empty());
    std::string added;
    ASSERT_EQ(0, portMember(7, &added));

    ASSERT_EQ(0, start());
    ASSERT_EQ(0, group(10, "nz", 1));
    ASSERT_EQ(0, group(20, "na", 2));
    ASSERT_EQ(0, setMembers(true, z2, added));
    ASSERT_EQ(0, setMembers(false, z1, m12));
    ASSERT_EQ(0, remove(cfg2));
    ASSERT_NE(before_, onSwitch());
    EXPECT_EQ(0, abandon());
    EXPECT_EQ(before_, onSwitch()) << dump(onSwitch());
    EXPECT_NO_FATAL_FAILURE(expectViewIsSwitch());
    EXPECT_EQ(-40, abandon());

    // A cleared database comes back whole.
    ASSERT_EQ(0, start());
    ASSERT_EQ(0, clear());
    ASSERT_EQ(0, group(10, "after", 3));
    EXPECT_EQ(0, abandon());
    EXPECT_EQ(before_, onSwitch()) << dump(onSwitch());
    EXPECT_NO_FATAL_FAILURE(expectViewIsSwitch());

    // A commit keeps what the transaction did, and only that.
    ASSERT_EQ(0, start());
    ASSERT_EQ(0, group(10, "kept", 4));
    EXPECT_EQ(0, commit());
    Db after = before_;
    after["zone kept"] = "3,4";
    EXPECT_EQ(after, onSwitch()) << dump(onSwitch());
    EXPECT_NO_FATAL_FAILURE(expectViewIsSwitch());
}

// A session closed (alone, or with all others) during a transaction leaves
// the switch as the transaction found it, as a switch that keeps
// transactions drops one whose login ends; a new session's transaction
// starts.
TEST_F(LevelZero, AClosedSessionPutsTheSwitchBack) {
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "all sessions closed" : "the session closed");
        ASSERT_NO_FATAL_FAILURE(open(3));
        std::string const z1 = byName("z1"), cfg2 = byName("cfg2");
        std::string const m12 = memberOf(z1, "1,2");
        ASSERT_FALSE(m12.empty() || cfg2.empty());
        ASSERT_EQ(0, start());
        ASSERT_EQ(0, group(10, "nz", 1));
        ASSERT_EQ(0, setMembers(false, z1, m12));
        ASSERT_EQ(0, remove(cfg2));
        ASSERT_NE(before_, onSwitch());
        EXPECT_EQ(0, all ? OrvAPI_CloseSessions() : CloseFabricSession(&sessionId_));
        sessionId_ = OID_t{};
        EXPECT_EQ(before_, onSwitch()) << dump(onSwitch());
        EXPECT_TRUE(sim.journalOf(addr(0), 22).empty()) << "the close saved the database";

        ASSERT_EQ(0, OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &sessionId_, &fabricId_));
        EXPECT_NO_FATAL_FAILURE(expectViewIsSwitch());
        EXPECT_EQ(0, start());
        EXPECT_EQ(0, abandon());
        CloseFabricSession(&sessionId_);
        sessionId_ = OID_t{};
    }
}

enum class Edit { CreateZone, AddMember, RemoveMember, Delete, Clear };

char const* name(Edit e) {
    static char const* const names[] = {"CreateZone", "AddMember", "RemoveMember", "Delete", "Clear"};
    return names[static_cast<int>(e)];
}

uint32_t procOf(Edit e) {
    switch (e) {
    case Edit::CreateZone: return 10;
    case Edit::AddMember: return 11;
    case Edit::RemoveMember: return 12;
    case Edit::Delete: return 13;
    case Edit::Clear: return 19;
    }
    return 0;
}

typedef std::tuple<Edit, Fault, unsigned int> Row;

class LevelZeroFaults : public LevelZero, public ::testing::WithParamInterface<Row> {};

// An edit whose reply is lost, late or garbled although the switch carried
// it out: 0 only with the edit on the switch; a failure that changed the
// switch all the same ends the transaction as a lost one (-226, the switch
// put back as the transaction found it: later commits answer -40, the first
// abandon 0); any other failure leaves switch and transaction as they were.
// The commit keeps exactly what answered 0, an abandon exactly nothing.
TEST_P(LevelZeroFaults, AnEditAnswersWhatTheSwitchDid) {
    Edit const edit = std::get<0>(GetParam());
    Fault const fault = std::get<1>(GetParam());
    ASSERT_NO_FATAL_FAILURE(open(std::get<2>(GetParam())));
    std::string const z1 = byName("z1"), z2 = byName("z2"), cfg2 = byName("cfg2");
    std::string const m12 = memberOf(z1, "1,2");
    std::string added;
    ASSERT_EQ(0, portMember(7, &added));
    ASSERT_FALSE(z1.empty() || z2.empty() || cfg2.empty() || m12.empty()) << z1 << "," << z2 << "," << cfg2 << "," << m12;

    for (bool committing : {false, true}) {
        SCOPED_TRACE(committing ? "then a commit" : "then an abandon");
        Db const start_ = onSwitch();
        ASSERT_EQ(0, start());
        Db done = start_;  // the switch once the edit is carried out
        ASSERT_NO_FATAL_FAILURE(txnfaults::arm(sim, addr(0), fault, procOf(edit)));
        int rc = 0;
        switch (edit) {
        case Edit::CreateZone:
            rc = group(10, committing ? "tz" : "uz", 5);
            done[committing ? "zone tz" : "zone uz"] = "3,5";
            break;
        case Edit::AddMember:
            rc = setMembers(true, z2, added);
            done["zone z2"] = zoningview::joined({"2,1", "10:00:00:00:c9:30:00:09", "3,7"});
            break;
        case Edit::RemoveMember:
            rc = setMembers(false, z1, m12);
            done["zone z1"] = zoningview::joined({"10:00:00:00:c9:30:00:01", "a1"});
            break;
        case Edit::Delete:
            rc = remove(cfg2);
            done.erase("cfg cfg2");
            break;
        case Edit::Clear: {
            rc = clear();
            Db empty;
            if (start_.count("effective") != 0) empty["effective"] = start_.at("effective");
            done = empty;
            break;
        }
        }
        sim.clearFaults(addr(0));
        Db const now = onSwitch();
        if (rc == 0) {
            EXPECT_EQ(done, now) << "answered 0:\n" << dump(now);
        } else {
            EXPECT_EQ(start_, now) << "answered " << rc << ":\n" << dump(now);
        }
        EXPECT_NO_FATAL_FAILURE(expectViewIsSwitch());
        if (rc == -226) {
            EXPECT_EQ(-40, commit());
            EXPECT_EQ(0, abandon());
            EXPECT_EQ(-40, abandon());
        } else if (committing) {
            EXPECT_EQ(0, commit());
        } else {
            EXPECT_EQ(0, abandon());
        }
        EXPECT_EQ(committing && rc != -226 ? now : start_, onSwitch()) << dump(onSwitch());
        EXPECT_NO_FATAL_FAILURE(expectViewIsSwitch());
    }
}

std::string rowName(::testing::TestParamInfo<Row> const& info) {
    return std::string(name(std::get<0>(info.param))) + "_" + txnfaults::name(std::get<1>(info.param)) + "_" +
           (std::get<2>(info.param) == 0 ? "NoRetries" : "DefaultRetries");
}

INSTANTIATE_TEST_SUITE_P(Rows, LevelZeroFaults,
                         ::testing::Combine(::testing::Values(Edit::CreateZone, Edit::AddMember, Edit::RemoveMember,
                                                              Edit::Delete, Edit::Clear),
                                            ::testing::Values(Fault::ReplyLost, Fault::ReplyLate,
                                                              Fault::ReplyGarbled),
                                            ::testing::Values(3u, 0u)),
                         rowName);

// The zone set in effect deleted (or the whole database cleared) and
// committed: the switch still enforces its copy, which a 2.2 switch cannot
// list; transactions start again, in this session and in a new one.
TEST_F(LevelZero, ADeletedZoneSetInEffectLeavesTransactionsWorking) {
    for (bool clearing : {false, true}) {
        SCOPED_TRACE(clearing ? "cleared" : "deleted");
        ASSERT_NO_FATAL_FAILURE(open(3));
        ASSERT_EQ(0, start());
        if (clearing) {
            ASSERT_EQ(0, clear());
        } else {
            std::string const cfg1 = byName("cfg1");
            ASSERT_FALSE(cfg1.empty());
            ASSERT_EQ(0, remove(cfg1));
        }
        ASSERT_EQ(0, commit());
        EXPECT_EQ("cfg1", onSwitch()["effective"]);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(0, start());
            EXPECT_EQ(0, abandon());
        }
        EXPECT_NO_FATAL_FAILURE(expectViewIsSwitch());
        // The zone database in effect still names its zone set.
        zoningview::Record<ObjTypeActiveZoneDB> active(zoningOid("0019"));
        ASSERT_EQ(0, active.rc);
        EXPECT_STREQ("cfg1", active.r->ZoneSetName);

        CloseFabricSession(&sessionId_);
        sessionId_ = OID_t{};
        int rc = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &sessionId_, &fabricId_);
        ASSERT_EQ(0, rc);
        EXPECT_EQ(0, start());
        EXPECT_EQ(0, abandon());
        CloseFabricSession(&sessionId_);
        sessionId_ = OID_t{};
    }
}

}  // namespace
