// Zoning transactions when a reply is lost or the connection is replaced,
// through the exported calls against the simulated fabric: every call made
// inside a transaction meets every fault a switch connection has (dropped
// before the call, reply lost, reply later than the time-out, reply garbled,
// switch down and up), with the library's default retries and with none.
// After each row: a call that answered 0 did on the switch what it says,
// the session's zoning listing equals the switch's database, a new
// transaction starts within 30 s and another session of the fabric is not
// blocked past that.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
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
#include "zelt/session/InitializationMgr.h"
#include "zelt/zoning/zoning_fixture.h"
#include "zoning/ZoningSettings.h"

namespace {

using orvtest::oidOf;
using orvtest::text;

constexpr unsigned long TAG_TR_ACTIVE = 0xa0b23;
constexpr unsigned long TAG_TR_COMMIT = 0xa0b24;
constexpr unsigned long TAG_ACTIVATE = 0xa0b03;
constexpr unsigned long TAG_CLEAR_FZDB = 0xa0b0f;
constexpr unsigned long TAG_ZONE_MEMBERS = 0x800B0A06;

constexpr int ERR_NO_TRANSACTION = -40;
constexpr int ERR_TRANSACTION_ABORTED = -226;

using txnfaults::Fault;
using txnfaults::kTimeoutMs;

// A zone database as "kind name" -> its members (sorted, joined by ";"),
// and "effective" -> the zone set in effect.
typedef std::map<std::string, std::string> Db;

std::string dump(Db const& db) {
    std::string out;
    for (auto const& e : db) out += "  " + e.first + ": " + e.second + "\n";
    return out;
}

std::string joined(std::vector<std::string> members) {
    std::sort(members.begin(), members.end());
    std::string out;
    for (auto const& m : members) out += (out.empty() ? "" : ";") + m;
    return out;
}

// What the switch holds, from its show lines; 'open' tells whether a zoning
// transaction is open on it.
Db switchDb(std::vector<std::string> const& show, bool* open = nullptr) {
    Db db;
    if (open != nullptr) *open = false;
    for (auto const& line : show) {
        std::vector<std::string> w;
        size_t at = 0;
        while (at < line.size()) {
            size_t end = line.find(' ', at);
            if (end == std::string::npos) end = line.size();
            if (end > at) w.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        if (w.empty()) continue;
        if (w[0] == "zone-transaction") {
            if (open != nullptr) *open = true;
        } else if (w[0] == "effective" && w.size() == 2) {
            db["effective"] = w[1];
        } else if ((w[0] == "zone" || w[0] == "alias" || w[0] == "cfg" || w[0] == "qloop" || w[0] == "fazone") &&
                   w.size() >= 2) {
            db[w[0] + " " + w[1]] = joined(std::vector<std::string>(w.begin() + 2, w.end()));
        }
    }
    return db;
}

std::string wwnOfDigits(std::string const& digits) {
    std::string out;
    for (size_t i = 0; i + 1 < digits.size(); i += 2) out += (out.empty() ? "" : ":") + digits.substr(i, 2);
    return out;
}

// The session's listing of the defined database (GetObjectsByType 0xFFF5)
// as the same model: members named by their targets as the switch names
// them.
int sessionDb(OID_t fabric, Db* out) {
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
        auto const* m = reinterpret_cast<ObjTypeZoneMember const*>(it->second);
        if (it->second->objType != 22) return "?" + oid;
        std::string const target = text(m->ZoneMemberTarget);
        std::string const kind = target.substr(0, 4);
        std::string base;
        if (kind == "000a" || kind == "0014") {
            auto t = byOid.find(target);
            base = t == byOid.end() ? "?" + target
                   : t->second->objType == 10 ? reinterpret_cast<ObjTypeZone const*>(t->second)->ZoneName
                                              : reinterpret_cast<ObjTypeZoneAlias const*>(t->second)->ZoneAliasName;
        } else if (kind == "f000") {
            base = std::to_string(std::stoul(target.substr(4, 2), nullptr, 16)) + "," +
                   std::to_string(std::stoul(target.substr(6, 2), nullptr, 16));
        } else {
            base = wwnOfDigits(target.substr(4, 16));
        }
        std::string const modifier = m->ZoneMemberModifier != nullptr ? m->ZoneMemberModifier : "";
        switch (m->ZMType) {
        case 1: return base + "(" + modifier + ")";
        case 2: return base + "[" + modifier + "]";
        case 3: return "H{" + base + "}";
        default: return base;
        }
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
// The procedure a call sends at zoning level 5 (the name-server query of a
// member whose target the session does not hold).
uint32_t procOf(Call c) {
    switch (c) {
    case Call::Start: return 23;
    case Call::CreateZone:
    case Call::CreateAlias:
    case Call::CreateZoneSet: return 30;
    case Call::CreateMember: return 60;
    case Call::AddMember: return 31;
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

typedef std::tuple<Call, Fault, unsigned int> Row;

class ZoningFaults : public zoningfix::ZoningSession {
protected:
    void TearDown() override {
        if (InitializationMgr::isInitialized() && other_.oid[0] != '\0') CloseFabricSession(&other_);
        zoningfix::ZoningSession::TearDown();
        ZoningSettings::resetDefaults();
    }

    // The level 5 fabric with the retries of the row and short time-outs.
    void open(unsigned int retries) {
        ASSERT_NO_FATAL_FAILURE(loadScenario("zoning_level5.scn"));
        RPCConnectionSettings::resetDefaults();
        RPCConnectionSettings::setRetryCount(retries);
        RPCConnectionSettings::setCallTimeoutMs(kTimeoutMs);
        RPCConnectionSettings::setSecurityServerTimeoutMs(kTimeoutMs);
        ZoningSettings::setLongCallTimeoutMs(kTimeoutMs);
        InitializationMgr::setShutdownPollMillis(5);
        if (!InitializationMgr::isInitialized()) {
            ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
        }
        int rc = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &sessionId_, &fabricId_);
        ASSERT_TRUE(rc == 0 || rc == 500) << rc;
        ASSERT_EQ(0, sessionDb(fabricId(), &listed_));
        before_ = switchDb(sim.show(addr(0)));
        ASSERT_EQ(before_, listed_) << "switch:\n" << dump(before_) << "session:\n" << dump(listed_);
    }

    OID_t id(std::string const& oid, uint32_t session = 0) const {
        return oidOf(oid, session != 0 ? session : fabricId().sessionId);
    }
    int caps(unsigned long tag, short v, uint32_t session = 0) {
        OID_t list[2] = {id(text(capsId()), session), OID_t{}};
        return AddAttributes(list, tag, &v);
    }
    int start(uint32_t session = 0) { return caps(TAG_TR_ACTIVE, 1, session); }
    int abandon(uint32_t session = 0) { return caps(TAG_TR_ACTIVE, 0, session); }
    int commit() { return caps(TAG_TR_COMMIT, 1); }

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
    // A zone or alias of one domain-and-port member ("3,<port>").
    int group(unsigned short type, char const* name, int port) {
        std::string m;
        int rc = portMember(port, &m);
        if (rc != 0) return rc;
        return groupOf(type, name, m);
    }
    // A zone or alias of the free member.
    int groupOf(unsigned short type, char const* name, std::string const& m) {
        OID_t list[2] = {id(m), OID_t{}};
        if (type == 10) {
            ObjTypeZone z{};
            z.objType = 10;
            z.ZoneName = const_cast<char*>(name);
            z.ZoneType = 1;
            z.Member = list;
            return create(reinterpret_cast<ObjTypeGeneric*>(&z));
        }
        ObjTypeZoneAlias a{};
        a.objType = 20;
        a.ZoneAliasName = const_cast<char*>(name);
        a.Member = list;
        return create(reinterpret_cast<ObjTypeGeneric*>(&a));
    }
    // The identifier of a defined object by its name, from the listing.
    std::string oidOfName(unsigned short type, std::string const& wanted) {
        ObjTypeGeneric** records = nullptr;
        OID_t fabric = fabricId();
        std::string found;
        if (GetObjectsByType(&fabric, type, &records) == 0) {
            for (ObjTypeGeneric** r = records; r != nullptr && *r != nullptr; ++r) {
                char const* n = type == 10   ? reinterpret_cast<ObjTypeZone*>(*r)->ZoneName
                                : type == 11 ? reinterpret_cast<ObjTypeZoneSet*>(*r)->ZoneSetName
                                             : nullptr;
                if (n != nullptr && wanted == n) found = text((*r)->oid);
            }
        }
        for (ObjTypeGeneric** r = records; r != nullptr && *r != nullptr; ++r) orvFreeObject(*r);
        if (records != nullptr) orvFreeObject(records);
        return found;
    }
    // The member of zone z1 naming domain 1 port 2.
    std::string z1Member() {
        ObjTypeGeneric** records = nullptr;
        OID_t fabric = fabricId();
        std::string found;
        if (GetObjectsByType(&fabric, 22, &records) == 0)
            for (ObjTypeGeneric** r = records; r != nullptr && *r != nullptr; ++r)
                if (text(reinterpret_cast<ObjTypeZoneMember*>(*r)->ZoneMemberTarget).compare(0, 8, "f0000102") == 0)
                    found = text((*r)->oid);
        for (ObjTypeGeneric** r = records; r != nullptr && *r != nullptr; ++r) orvFreeObject(*r);
        if (records != nullptr) orvFreeObject(records);
        return found;
    }
    int setMembers(bool add, std::string const& owner, std::string const& m) {
        OID_t target = id(owner);
        OID_t list[2] = {id(m), OID_t{}};
        return add ? AddSetMember(&target, TAG_ZONE_MEMBERS, list) : RemoveSetMember(&target, TAG_ZONE_MEMBERS, list);
    }

    void arm(Call c, Fault f) { txnfaults::arm(sim, addr(0), f, procOf(c)); }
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

    Db before_, listed_;
    OID_t other_{};
};

class ZoningTransactionFaults : public ZoningFaults, public ::testing::WithParamInterface<Row> {};

TEST_P(ZoningTransactionFaults, EndsAsTheSwitchEndedIt) {
    Call const call = std::get<0>(GetParam());
    Fault const fault = std::get<1>(GetParam());
    ASSERT_NO_FATAL_FAILURE(open(std::get<2>(GetParam())));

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
            rc = member("fff910000000c93500aa", &m);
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

    // The session's transaction is over: edits and commits answer -40; an
    // abandon answers 0 (at once after a lost transaction) and sends nothing.
    size_t const rollbacks = sent(25);
    EXPECT_EQ(ERR_NO_TRANSACTION, group(10, "later", 5));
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
    ASSERT_TRUE(opened == 0 || opened == 500) << opened;
    ASSERT_NO_FATAL_FAILURE(startsAgain(otherFabric.sessionId));
    EXPECT_EQ(switchDb(sim.show(addr(0))), now);
}

// A dropped connection that another call re-makes (a read retried on a new
// login) takes the transaction with it: later edits and the commit answer
// -40, and nothing of the transaction reaches the switch.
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
    EXPECT_EQ(ERR_NO_TRANSACTION, group(10, "zb", 2));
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

std::string rowName(::testing::TestParamInfo<Row> const& info) {
    return std::string(name(std::get<0>(info.param))) + "_" + txnfaults::name(std::get<1>(info.param)) + "_" +
           (std::get<2>(info.param) == 0 ? "NoRetries" : "DefaultRetries");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ZoningTransactionFaults,
    ::testing::Combine(::testing::Values(Call::Start, Call::CreateZone, Call::CreateAlias, Call::CreateZoneSet,
                                         Call::CreateMember, Call::AddMember, Call::RemoveMember, Call::Delete,
                                         Call::Commit, Call::Abandon, Call::Activate, Call::Deactivate, Call::Clear,
                                         Call::CreateActiveZoneSet),
                       ::testing::Values(Fault::DroppedBefore, Fault::ReplyLost, Fault::ReplyLate, Fault::ReplyGarbled,
                                         Fault::SwitchDownAndUp),
                       ::testing::Values(3u, 0u)),
    rowName);

}  // namespace
