// Zoning transactions when a reply is lost or the connection is replaced,
// through the exported calls against the simulated fabric, at every zoning
// level with transactions: every call made inside a transaction meets every
// fault a switch connection has (dropped before the call, reply lost, reply
// later than the time-out, reply garbled, switch down and up), with the
// library's default retries and with none. After each row: a call that
// answered 0 did on the switch what it says, the session's zoning listing
// equals the switch's database, a new transaction starts within 30 s and
// another session of the fabric is not blocked past that.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <orvane/orvapi.h>

#include "rpc/RPCConnectionSettings.h"
#include "support/oid_text.h"
#include "support/test_wait.h"
#include "tests/zelt/access/txn_faults.h"
#include "tests/zelt/access/zoning_party_process.h"
#include "tests/zelt/access/zoning_txn_model.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/zoning/zoning_fixture.h"
#include "zoning/ZoningSettings.h"

namespace {

using orvtest::text;

using zoningdb::TAG_ACTIVATE;
using zoningdb::TAG_CLEAR_FZDB;

constexpr int ERR_NO_TRANSACTION = -40;
constexpr int ERR_TRANSACTION_ABORTED = -226;

using txnfaults::Fault;
using txnfaults::kTimeoutMs;

using zoningdb::Db;
using zoningdb::dump;
using zoningdb::sessionDb;
using zoningdb::switchDb;

// ---- the rows -----------------------------------------------------------------------

enum class Call {
    Start, CreateZone, CreateAlias, CreateZoneSet, CreateMember, AddMember, RemoveMember, Delete, Commit, Abandon,
    Activate, Deactivate, Clear, CreateActiveZoneSet
};

char const* name(Call c) {
    static char const* const names[] = {"Start", "CreateZone", "CreateAlias", "CreateZoneSet", "CreateMember",
                                        "AddMember", "RemoveMember", "Delete", "Commit", "Abandon",
                                        "Activate", "Deactivate", "Clear", "CreateActiveZoneSet"};
    return names[static_cast<int>(c)];
}
// The procedure a call sends at the zoning level (the name-server query of a
// member whose target the session does not hold): levels 4 and 5 create and
// extend objects without the bound on member lists.
uint32_t procOf(int level, Call c) {
    bool const unbounded = level >= 4;
    switch (c) {
    case Call::Start: return 23;
    case Call::CreateZone:
    case Call::CreateAlias:
    case Call::CreateZoneSet: return unbounded ? 30 : 10;
    case Call::CreateMember: return 60;
    case Call::AddMember: return unbounded ? 31 : 11;
    case Call::RemoveMember: return 12;
    case Call::Delete: return 13;
    case Call::Commit: return 24;
    case Call::Abandon: return 25;
    case Call::Activate:
    case Call::CreateActiveZoneSet: return 17;  // the fault meets its activation
    case Call::Deactivate: return 18;
    case Call::Clear: return 19;
    }
    return 0;
}

typedef std::tuple<int, Call, Fault, unsigned int> Row;

class ZoningFaults : public zoningfix::ZoningSession {
protected:
    void TearDown() override {
        if (InitializationMgr::isInitialized() && other_.oid[0] != '\0') CloseFabricSession(&other_);
        zoningfix::ZoningSession::TearDown();
        ZoningSettings::resetDefaults();
    }

    // The fabric of the zoning level with the retries of the row and short
    // time-outs (the session's connection keeps the time-out it was made
    // with).
    void open(unsigned int retries, int level = 5, unsigned int timeoutMs = kTimeoutMs) {
        level_ = level;
        ASSERT_NO_FATAL_FAILURE(loadScenario("zoning_level" + std::to_string(level) + ".scn"));
        RPCConnectionSettings::resetDefaults();
        RPCConnectionSettings::setRetryCount(retries);
        RPCConnectionSettings::setCallTimeoutMs(timeoutMs);
        RPCConnectionSettings::setSecurityServerTimeoutMs(timeoutMs);
        ZoningSettings::setLongCallTimeoutMs(timeoutMs);
        InitializationMgr::setShutdownPollMillis(5);
        if (!InitializationMgr::isInitialized()) {
            ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
        }
        int rc = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &sessionId_, &fabricId_);
        ASSERT_EQ(0, rc);
        ASSERT_EQ(0, sessionDb(fabricId(), &listed_));
        before_ = switchDb(sim.show(addr(0)));
        ASSERT_EQ(before_, listed_) << "switch:\n" << dump(before_) << "session:\n" << dump(listed_);
    }

    OID_t id(std::string const& oid) const { return calls().id(oid); }
    // The exported calls of the session (or of another session of the fabric).
    zoningdb::Calls calls(uint32_t session = 0) const {
        OID_t fabric = fabricId();
        if (session != 0) fabric.sessionId = session;
        return zoningdb::Calls(fabric);
    }
    int start(uint32_t session = 0) { return calls(session).start(); }
    int abandon(uint32_t session = 0) { return calls(session).abandon(); }
    int commit() { return calls().commit(); }
    int member(std::string const& target, std::string* oid) { return calls().member(target, oid); }
    int groupOf(unsigned short type, char const* name, std::string const& m) { return calls().groupOf(type, name, m); }
    std::string oidOfName(unsigned short type, std::string const& wanted) { return calls().oidOfName(type, wanted); }
    // The member of zone z1 naming domain 1 port 2.
    std::string z1Member() {
        std::string found;
        calls().eachRecord(22, [&](ObjTypeGeneric const* r) {
            if (text(reinterpret_cast<ObjTypeZoneMember const*>(r)->ZoneMemberTarget).compare(0, 8, "f0000102") == 0)
                found = text(r->oid);
        });
        return found;
    }
    int setMembers(bool add, std::string const& owner, std::string const& m) {
        return calls().setMembers(add, owner, m);
    }

    void arm(Call c, Fault f) { txnfaults::arm(sim, addr(0), f, procOf(level_, c)); }
    // A WWN of the level's scenario that its name server does not know.
    std::string unknownWwnTarget() const { return "fff910000000c93" + std::to_string(level_) + "00aa"; }
    // Waits until the switch serves again and has noticed every connection
    // the library closed (no zoning transaction left open).
    bool switchSettled() {
        return orvtest::eventually([&] {
            bool open = false;
            auto show = sim.show(addr(0));
            switchDb(show, &open);
            return !open && std::find(show.begin(), show.end(), "down") == show.end();
        }, 10000);
    }
    // Starts a transaction of the session within 30 s and abandons it again.
    void startsAgain(uint32_t session) {
        txnfaults::startsAgain([&] { return start(session); }, [&] { return abandon(session); });
    }
    size_t sent(uint32_t proc) { return sim.journalOf(addr(0), proc).size(); }

    int level_ = 5;
    Db before_, listed_;
    OID_t other_{};
};

class ZoningTransactionFaults : public ZoningFaults, public ::testing::WithParamInterface<Row> {};

TEST_P(ZoningTransactionFaults, EndsAsTheSwitchEndedIt) {
    Call const call = std::get<1>(GetParam());
    Fault const fault = std::get<2>(GetParam());
    ASSERT_NO_FATAL_FAILURE(open(std::get<3>(GetParam()), std::get<0>(GetParam())));

    // What the rows edit, read before the transaction.
    std::string const z2 = oidOfName(10, "z2"), cfg1 = oidOfName(11, "cfg1"), cfg2 = oidOfName(11, "cfg2");
    std::string const z1m = z1Member();
    ASSERT_FALSE(z2.empty() || cfg1.empty() || cfg2.empty() || z1m.empty());
    Db after = before_;  // what the switch holds when the call did what it says
    after["zone pre"] = "3,1";

    int rc = 0;
    if (call == Call::Start) {
        ASSERT_NO_FATAL_FAILURE(arm(call, fault));
        rc = start();
        if (fault == Fault::DroppedBefore) {
            // The connection was found closed before the start went out: the
            // start goes out on a new login and opens the transaction there.
            EXPECT_EQ(0, rc);
            EXPECT_EQ(0, abandon());
        }
    } else {
        ASSERT_EQ(0, start());
        ASSERT_EQ(0, group(10, "pre", 1));
        // Members the call names are made before the fault.
        std::string freeMember;
        ASSERT_EQ(0, portMember(call == Call::CreateAlias ? 3 : call == Call::AddMember ? 4 : 2, &freeMember));
        std::string const z1 = oidOfName(10, "z1");
        ASSERT_NO_FATAL_FAILURE(arm(call, fault));
        switch (call) {
        case Call::CreateZone: rc = groupOf(10, "tz", freeMember); break;
        case Call::CreateAlias: rc = groupOf(20, "ta", freeMember); break;
        case Call::CreateZoneSet:
        case Call::CreateActiveZoneSet: {
            OID_t list[2] = {id(z1), OID_t{}};
            ObjTypeZoneSet s{};
            s.objType = 11;
            s.ZoneSetName = const_cast<char*>("tset");
            s.Member = list;
            if (call == Call::CreateActiveZoneSet) {
                // Made and activated at once: the activation commits.
                s.ActivateZoneSet = 1;
                after["cfg tset"] = "z1";
                after["effective"] = "tset";
            }
            rc = create(reinterpret_cast<ObjTypeGeneric*>(&s));
            break;
        }
        case Call::CreateMember: {
            // A WWN the session does not hold: the name server is asked.
            std::string m;
            rc = member(unknownWwnTarget(), &m);
            break;
        }
        case Call::AddMember: rc = setMembers(true, z2, freeMember); break;
        case Call::RemoveMember: rc = setMembers(false, z1, z1m); break;
        case Call::Delete: {
            OID_t list[2] = {id(z2), OID_t{}};
            rc = DeleteObjects(list);
            break;
        }
        case Call::Commit: rc = commit(); break;
        case Call::Abandon: rc = abandon(); break;
        case Call::Activate: {
            OID_t list[2] = {id(cfg2), OID_t{}};
            short v = 1;
            rc = AddAttributes(list, TAG_ACTIVATE, &v);
            after["effective"] = "cfg2";
            break;
        }
        case Call::Deactivate: {
            OID_t list[2] = {id(cfg1), OID_t{}};
            short v = 0;
            rc = AddAttributes(list, TAG_ACTIVATE, &v);
            after.erase("effective");
            break;
        }
        case Call::Clear: {
            OID_t list[2] = {id(text(zoningOid("0018"))), OID_t{}};
            short v = 1;
            rc = AddAttributes(list, TAG_CLEAR_FZDB, &v);
            break;
        }
        case Call::Start: break;
        }
    }
    sim.clearFaults(addr(0));
    ASSERT_TRUE(switchSettled()) << "the switch kept a zoning transaction open or stayed down: rc " << rc << "\n"
                                 << [&] {
                                        std::string all;
                                        for (auto const& l : sim.show(addr(0))) all += l + "\n";
                                        for (auto const& e : sim.journal(addr(0))) all += e.line.substr(0, 160) + "\n";
                                        return all;
                                    }();

    // The call's answer, and what the switch holds.
    bool const ending = call == Call::Commit || call == Call::Activate || call == Call::Deactivate ||
                        call == Call::CreateActiveZoneSet;
    Db const now = switchDb(sim.show(addr(0)));
    if (ending && txnfaults::carriedOut(fault)) {
        // The switch took it: the library learns so and answers 0.
        EXPECT_EQ(0, rc);
        EXPECT_EQ(after, now) << dump(now);
    } else if (call == Call::Abandon) {
        EXPECT_EQ(0, rc);
        EXPECT_EQ(before_, now) << dump(now);
    } else if (call == Call::CreateMember) {
        // The member changes nothing on the switch; its name-server query
        // had no usable reply on the transaction's connection.
        EXPECT_EQ(0, rc);
        EXPECT_EQ(before_, now) << dump(now);
    } else if (call == Call::Start) {
        if (fault != Fault::DroppedBefore) {
            EXPECT_NE(0, rc);
        }
        EXPECT_EQ(before_, now) << dump(now);
    } else {
        if (ending && fault == Fault::SwitchDownAndUp) {
            // The switch was down while the library asked whether the call took.
            EXPECT_EQ(-56, rc);
        } else {
            EXPECT_EQ(ERR_TRANSACTION_ABORTED, rc);
        }
        EXPECT_EQ(before_, now) << dump(now);
    }

    // The session's transaction is over. A loss the call did not answer
    // with -226 (a member made meanwhile answers 0, an outcome the switch
    // could not tell answers -56) is told by the next call of the
    // transaction, which sends nothing; later edits and commits answer -40;
    // an abandon answers 0 (at once after a lost transaction) and sends
    // nothing.
    bool const lostUntold = call == Call::CreateMember || (ending && rc != 0 && rc != ERR_TRANSACTION_ABORTED);
    size_t const rollbacks = sent(25), creations = sent(procOf(level_, Call::CreateZone));
    EXPECT_EQ(lostUntold ? ERR_TRANSACTION_ABORTED : ERR_NO_TRANSACTION, group(10, "later", 5));
    EXPECT_EQ(creations, sent(procOf(level_, Call::CreateZone)));
    EXPECT_EQ(ERR_NO_TRANSACTION, group(10, "later2", 6));
    EXPECT_EQ(ERR_NO_TRANSACTION, commit());
    int const abandoned = abandon();
    if (call == Call::Start || call == Call::Abandon || (ending && rc == 0)) {
        EXPECT_EQ(ERR_NO_TRANSACTION, abandoned);
    } else {
        EXPECT_EQ(0, abandoned);
    }
    EXPECT_EQ(rollbacks, sent(25));
    EXPECT_EQ(ERR_NO_TRANSACTION, abandon());

    // The session's listing equals the switch's database.
    Db listed;
    EXPECT_EQ(0, sessionDb(fabricId(), &listed));
    EXPECT_EQ(switchDb(sim.show(addr(0))), listed) << "session:\n" << dump(listed);

    // A new transaction, of this session and of another session of the fabric.
    ASSERT_NO_FATAL_FAILURE(startsAgain(0));
    OID_t otherFabric{};
    int opened = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &other_, &otherFabric);
    ASSERT_EQ(0, opened);
    ASSERT_NO_FATAL_FAILURE(startsAgain(otherFabric.sessionId));
    EXPECT_EQ(switchDb(sim.show(addr(0))), now);
}

// A dropped connection that another call re-makes (a read retried on a new
// login) takes the transaction with it: the next edit answers -226 and sends
// nothing, later edits and the commit answer -40, and nothing of the
// transaction reaches the switch.
TEST_F(ZoningFaults, ALoginReplacedByAnotherCallEndsTheTransaction) {
    ASSERT_NO_FATAL_FAILURE(open(3));
    ASSERT_EQ(0, start());
    ASSERT_EQ(0, group(10, "za", 1));
    ASSERT_TRUE(sim.setDown(addr(0), true));
    ASSERT_TRUE(sim.setDown(addr(0), false));
    OID_t proxy = id("0002100000051e003501");
    ObjTypeGeneric* record = nullptr;
    ASSERT_EQ(0, GetSingleObject(&proxy, &record)) << "the read is made again on a new login";
    orvFreeObject(record);
    size_t const creations = sent(30);
    EXPECT_EQ(ERR_TRANSACTION_ABORTED, group(10, "zb", 2));
    EXPECT_EQ(creations, sent(30));
    EXPECT_EQ(ERR_NO_TRANSACTION, group(10, "zc", 3));
    EXPECT_EQ(ERR_NO_TRANSACTION, commit());
    size_t const rollbacks = sent(25);
    EXPECT_EQ(0, abandon());
    EXPECT_EQ(rollbacks, sent(25));
    ASSERT_TRUE(switchSettled());
    EXPECT_EQ(before_, switchDb(sim.show(addr(0))));
    Db listed;
    EXPECT_EQ(0, sessionDb(fabricId(), &listed));
    EXPECT_EQ(before_, listed) << dump(listed);
    ASSERT_NO_FATAL_FAILURE(startsAgain(0));
}

// Without retries, a read whose connection the switch closed is followed by
// reads that log in anew at once.
TEST_F(ZoningFaults, WithoutRetriesTheListingAfterALostReadReadsAgain) {
    ASSERT_NO_FATAL_FAILURE(open(0));
    ASSERT_TRUE(sim.faultNext(addr(0), "drop", 37));
    Db listed;
    EXPECT_NE(0, sessionDb(fabricId(), &listed));
    EXPECT_EQ(0, sessionDb(fabricId(), &listed));
    EXPECT_EQ(before_, listed) << dump(listed);
    ASSERT_NO_FATAL_FAILURE(startsAgain(0));
}

// ---- transactions that end without the caller -------------------------------------

// Sequences in which the switch ends the session's transaction while the
// caller does not call it, or a report of an abort comes in that is not of
// the session's transaction.
enum class Sequence {
    // The switch goes down and up while the session is idle; the session
    // lists the zoning (or reads its zoning capabilities), then activates a
    // zone set (or deactivates the database in effect).
    IdleLossThenListing, IdleLossThenCapsRead,
    // Another party aborts the fabric's transaction while the switch holds
    // an edit of it (and carries it out after the abort).
    AbortDuringEdit,
    // Another party aborts it while the session is idle: another session of
    // the fabric starts, the owner lists, then edits.
    AbortWhileIdle,
    // The session's own abandon gets no usable reply; the switch's report of
    // the rollback comes after the session started a new transaction.
    OwnAbandonReplyLost, OwnAbandonReplyLate, OwnAbandonReplyGarbled,
    // Another library process's abandon, its report after the session's start.
    OtherAbandonReportedLate,
};

char const* name(Sequence q) {
    static char const* const names[] = {"IdleLossThenListing", "IdleLossThenCapsRead", "AbortDuringEdit",
                                        "AbortWhileIdle", "OwnAbandonReplyLost", "OwnAbandonReplyLate",
                                        "OwnAbandonReplyGarbled", "OtherAbandonReportedLate"};
    return names[static_cast<int>(q)];
}

typedef std::tuple<int, Sequence, unsigned int> SequenceRow;

class ZoningTransactionSequences : public ZoningFaults, public ::testing::WithParamInterface<SequenceRow> {
protected:
    Db now() { return switchDb(sim.show(addr(0))); }
    void expectListedAsSwitch() {
        Db listed;
        EXPECT_EQ(0, sessionDb(fabricId(), &listed));
        EXPECT_EQ(now(), listed) << "session:\n" << dump(listed);
    }
    // The transaction the switch ended is told once: the next call of it
    // answers -226 and sends nothing, later ones -40, the first abandon 0.
    void expectToldOnce(std::function<int()> const& next) {
        size_t const before = sim.journal(addr(0)).size();
        EXPECT_EQ(ERR_TRANSACTION_ABORTED, next());
        EXPECT_EQ(before, sim.journal(addr(0)).size()) << "the call was sent";
        EXPECT_EQ(ERR_NO_TRANSACTION, next());
        EXPECT_EQ(ERR_NO_TRANSACTION, commit());
        size_t const rollbacks = sent(25);
        EXPECT_EQ(0, abandon());
        EXPECT_EQ(rollbacks, sent(25));
        EXPECT_EQ(ERR_NO_TRANSACTION, abandon());
    }
    // Waits until the session took up a report the switch sent: either its
    // transaction ended, or it asked the switch whether it still holds it.
    void reportTakenUp(std::string const& released, uint64_t since) {
        EXPECT_EQ(std::string::npos, released.find(" sent=0")) << "no event receiver: " << released;
        EXPECT_TRUE(orvtest::eventually([&] {
            if (capsFlag() == 0) return true;
            for (auto const& e : sim.journalOf(addr(0), 28, since))
                if (e.get("arg.kind") == "5") return true;
            return false;
        }, 10000)) << "the report did not reach the session";
    }
    unsigned short capsFlag() {
        SessionRef s = held();
        return zoningfix::flagOf(zoningfix::capsOf(s.get()), "ZoneTransactionActive");
    }
    uint64_t lastSeq() {
        auto j = sim.journal(addr(0));
        return j.empty() ? 0 : j.back().seq;
    }
};

TEST_P(ZoningTransactionSequences, EndsAsTheSwitchEndedIt) {
    Sequence const seq = std::get<1>(GetParam());
    // An edit the switch holds answers well within its time-out.
    unsigned int const timeoutMs = seq == Sequence::AbortDuringEdit ? 3 * kTimeoutMs : kTimeoutMs;
    ASSERT_NO_FATAL_FAILURE(open(std::get<2>(GetParam()), std::get<0>(GetParam()), timeoutMs));
    std::string const cfg2 = oidOfName(11, "cfg2");
    ASSERT_FALSE(cfg2.empty());
    switch (seq) {
    case Sequence::IdleLossThenListing:
    case Sequence::IdleLossThenCapsRead: {
        ASSERT_EQ(0, start());
        ASSERT_EQ(0, group(10, "fr1", 1));
        ASSERT_TRUE(sim.setDown(addr(0), true));
        ASSERT_TRUE(sim.setDown(addr(0), false));
        if (seq == Sequence::IdleLossThenListing) {
            // The listing shows the switch's database, not the lost
            // transaction's; the activation never runs outside it.
            expectListedAsSwitch();
            ASSERT_NO_FATAL_FAILURE(expectToldOnce([&] { return calls().activate(cfg2); }));
        } else {
            // Its answer is the read's own (the lost login may fail it).
            OID_t caps = capsId();
            ObjTypeGeneric* record = nullptr;
            if (GetSingleObject(&caps, &record) == 0) orvFreeObject(record);
            ASSERT_NO_FATAL_FAILURE(expectToldOnce([&] { return calls().deactivateDb(); }));
        }
        ASSERT_TRUE(switchSettled());
        EXPECT_EQ(before_, now()) << dump(now());
        expectListedAsSwitch();
        break;
    }
    case Sequence::AbortDuringEdit: {
        ASSERT_EQ(0, start());
        std::string m;
        ASSERT_EQ(0, portMember(2, &m));
        ASSERT_TRUE(sim.faultNext(addr(0), "delay " + std::to_string(kTimeoutMs), procOf(level_, Call::CreateZone)));
        int rc = 0;
        std::thread edit([&] { rc = groupOf(10, "z9", m); });
        EXPECT_TRUE(orvtest::eventually([&] { return sim.command("held " + addr(0)) == "ok 1"; }, 10000));
        EXPECT_EQ(0u, sim.command("zone-abort " + addr(0)).find("ok aborted=1"));
        edit.join();
        // The abort overtook the edit: the switch carried it out without the
        // transaction, which is over.
        EXPECT_EQ(ERR_TRANSACTION_ABORTED, rc);
        EXPECT_EQ(ERR_NO_TRANSACTION, commit());
        EXPECT_EQ(0, abandon());
        expectListedAsSwitch();
        break;
    }
    case Sequence::AbortWhileIdle: {
        ASSERT_EQ(0, start());
        ASSERT_EQ(0, group(10, "za", 1));
        EXPECT_EQ(0u, sim.command("zone-abort " + addr(0)).find("ok aborted=1"));
        // No other session is held up by a transaction the switch dropped.
        OID_t otherFabric{};
        int opened = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &other_, &otherFabric);
        ASSERT_EQ(0, opened);
        ASSERT_NO_FATAL_FAILURE(startsAgain(otherFabric.sessionId));
        // The owner's listing shows the switch's database; its next call is told.
        EXPECT_TRUE(orvtest::eventually([&] {
            Db listed;
            return sessionDb(fabricId(), &listed) == 0 && listed == now();
        }, 10000));
        expectListedAsSwitch();
        std::string m;
        ASSERT_EQ(0, portMember(2, &m));
        ASSERT_NO_FATAL_FAILURE(expectToldOnce([&] { return groupOf(10, "zb", m); }));
        EXPECT_EQ(before_, now()) << dump(now());
        break;
    }
    case Sequence::OwnAbandonReplyLost:
    case Sequence::OwnAbandonReplyLate:
    case Sequence::OwnAbandonReplyGarbled:
    case Sequence::OtherAbandonReportedLate: {
        ASSERT_TRUE(sim.modify(addr(0), "set zone-report hold"));
        if (seq == Sequence::OtherAbandonReportedLate) {
            zoningdb::PartyProcess other({addr(0), std::to_string(kTimeoutMs), "0", "abandon", "xo", "7"});
            ASSERT_TRUE(other.ready()) << other.output();
            ASSERT_EQ(0, other.finish()) << other.output();
        } else {
            ASSERT_EQ(0, start());
            ASSERT_EQ(0, group(10, "za", 1));
            Fault const f = seq == Sequence::OwnAbandonReplyLost   ? Fault::ReplyLost
                            : seq == Sequence::OwnAbandonReplyLate ? Fault::ReplyLate
                                                                   : Fault::ReplyGarbled;
            ASSERT_NO_FATAL_FAILURE(txnfaults::arm(sim, addr(0), f, 25));
            EXPECT_EQ(0, abandon());
            sim.clearFaults(addr(0));
            ASSERT_TRUE(switchSettled());
        }
        // A new transaction, then the report of the rollback before it.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int started = start();
        while (started != 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            started = start();
        }
        ASSERT_EQ(0, started);
        ASSERT_EQ(0, group(10, "zb", 2));
        uint64_t const since = lastSeq();
        std::string const released = sim.command("zone-report-release " + addr(0));
        ASSERT_EQ(0u, released.find("ok released=1")) << released;
        ASSERT_TRUE(sim.modify(addr(0), "set zone-report send"));
        ASSERT_NO_FATAL_FAILURE(reportTakenUp(released, since));
        // The report was not of this transaction: it goes on and commits.
        EXPECT_EQ(0, group(10, "zc", 3));
        EXPECT_EQ(0, commit());
        Db after = before_;
        after["zone zb"] = "3,2";
        after["zone zc"] = "3,3";
        EXPECT_EQ(after, now()) << dump(now());
        expectListedAsSwitch();
        break;
    }
    }
    ASSERT_NO_FATAL_FAILURE(startsAgain(0));
}

std::string sequenceName(::testing::TestParamInfo<SequenceRow> const& info) {
    return "L" + std::to_string(std::get<0>(info.param)) + "_" + name(std::get<1>(info.param)) + "_" +
           (std::get<2>(info.param) == 0 ? "NoRetries" : "DefaultRetries");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ZoningTransactionSequences,
    ::testing::Combine(::testing::Values(1, 2, 3, 4, 5),
                       ::testing::Values(Sequence::IdleLossThenListing, Sequence::IdleLossThenCapsRead,
                                         Sequence::AbortDuringEdit, Sequence::AbortWhileIdle),
                       ::testing::Values(3u, 0u)),
    sequenceName);

// The levels whose switches report rollbacks to the session (levels 1 and 3
// carry no event receiver).
INSTANTIATE_TEST_SUITE_P(
    Reported, ZoningTransactionSequences,
    ::testing::Combine(::testing::Values(2, 4, 5),
                       ::testing::Values(Sequence::OwnAbandonReplyLost, Sequence::OwnAbandonReplyLate,
                                         Sequence::OwnAbandonReplyGarbled, Sequence::OtherAbandonReportedLate),
                       ::testing::Values(3u, 0u)),
    sequenceName);

// ---- another library process commits while a reply is late ---------------------------

typedef std::tuple<int, Call, unsigned int> ConcurrentRow;

class ZoningConcurrentCommits : public ZoningFaults, public ::testing::WithParamInterface<ConcurrentRow> {};

// The ending call's reply comes after the time-out; meanwhile the switch,
// which carried the call out, lets another process open, edit and commit a
// transaction of its own. The library reads back what its own transaction
// changed: the call answers 0, and the switch holds both.
TEST_P(ZoningConcurrentCommits, TheReadBackJudgesTheTransactionsOwnEdits) {
    Call const call = std::get<1>(GetParam());
    // Time enough for the other process's transaction inside this one's
    // time-out, which its reply overruns.
    unsigned const timeoutMs = 5000;
    ASSERT_NO_FATAL_FAILURE(open(std::get<2>(GetParam()), std::get<0>(GetParam()), timeoutMs));
    std::string const z1 = oidOfName(10, "z1"), cfg1 = oidOfName(11, "cfg1"), cfg2 = oidOfName(11, "cfg2");
    ASSERT_FALSE(z1.empty() || cfg1.empty() || cfg2.empty());
    ASSERT_EQ(0, start());
    ASSERT_EQ(0, group(10, "pre", 1));
    Db after = before_;
    after["zone pre"] = "3,1";
    after["zone xo"] = "3,7";
    zoningdb::PartyProcess other({addr(0), std::to_string(kTimeoutMs), "0", "commit", "xo", "7", "60000"});
    ASSERT_TRUE(other.ready()) << other.output();
    ASSERT_TRUE(sim.faultNext(addr(0), "late " + std::to_string(timeoutMs + 3000), procOf(level_, call)));
    int rc = 0;
    switch (call) {
    case Call::Commit: rc = commit(); break;
    case Call::Activate:
        rc = calls().activate(cfg2);
        after["effective"] = "cfg2";
        break;
    case Call::Deactivate:
        rc = calls().activate(cfg1, 0);
        after.erase("effective");
        break;
    default:
        rc = calls().zoneSet("tset", {z1}, true);
        after["cfg tset"] = "z1";
        after["effective"] = "tset";
        break;
    }
    EXPECT_EQ(0, other.finish()) << other.output();
    EXPECT_EQ(0, rc);
    sim.clearFaults(addr(0));
    ASSERT_TRUE(switchSettled());
    EXPECT_EQ(after, switchDb(sim.show(addr(0)))) << dump(switchDb(sim.show(addr(0))));
    EXPECT_EQ(ERR_NO_TRANSACTION, commit());
    Db listed;
    EXPECT_EQ(0, sessionDb(fabricId(), &listed));
    EXPECT_EQ(switchDb(sim.show(addr(0))), listed) << "session:\n" << dump(listed);
}

std::string concurrentName(::testing::TestParamInfo<ConcurrentRow> const& info) {
    return "L" + std::to_string(std::get<0>(info.param)) + "_" + name(std::get<1>(info.param)) + "_" +
           (std::get<2>(info.param) == 0 ? "NoRetries" : "DefaultRetries");
}

INSTANTIATE_TEST_SUITE_P(Rows, ZoningConcurrentCommits,
                         ::testing::Combine(::testing::Values(1, 2, 3, 4, 5),
                                            ::testing::Values(Call::Commit, Call::Activate, Call::Deactivate,
                                                              Call::CreateActiveZoneSet),
                                            ::testing::Values(3u, 0u)),
                         concurrentName);

std::string rowName(::testing::TestParamInfo<Row> const& info) {
    return "L" + std::to_string(std::get<0>(info.param)) + "_" + name(std::get<1>(info.param)) + "_" +
           txnfaults::name(std::get<2>(info.param)) + "_" + (std::get<3>(info.param) == 0 ? "NoRetries" : "DefaultRetries");
}

// The zoning levels of the simulated switches that keep transactions (level 0
// keeps the transaction in the library alone: its rows come with its own
// table of what a caller sees there).
INSTANTIATE_TEST_SUITE_P(
    Rows, ZoningTransactionFaults,
    ::testing::Combine(::testing::Values(1, 2, 3, 4, 5),
                       ::testing::Values(Call::Start, Call::CreateZone, Call::CreateAlias, Call::CreateZoneSet,
                                         Call::CreateMember, Call::AddMember, Call::RemoveMember, Call::Delete,
                                         Call::Commit, Call::Abandon, Call::Activate, Call::Deactivate, Call::Clear,
                                         Call::CreateActiveZoneSet),
                       ::testing::Values(Fault::DroppedBefore, Fault::ReplyLost, Fault::ReplyLate, Fault::ReplyGarbled,
                                         Fault::SwitchDownAndUp),
                       ::testing::Values(3u, 0u)),
    rowName);

}  // namespace
