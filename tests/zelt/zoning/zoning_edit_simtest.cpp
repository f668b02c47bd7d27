// The zoning edits of the engine against the simulated fabric, through the
// exported object calls: zone members, aliases, zones and zone sets made
// inside an open transaction (a zone set activated at once ends it), deleted,
// and given or stripped of members; what the switch receives, what the
// session's tree, name maps and log hold, and how a commit or an abandon
// leaves them. Requests that are refused are refused before anything reaches
// the switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "support/oid_text.h"
#include "tests/zelt/objects/object_model_sim.h"
#include "tests/zelt/zoning/zoning_fixture.h"
#include "zelt/zoning/ZoningUtil.h"
#include "zoning/ZIRE_main.h"

namespace {

// A fabric at firmware 4.1: a host port whose N-port the session knows, a
// storage port whose node name the name server answers only as a node name,
// and a second switch.
const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:c0:00
user admin password 4
switch .1 10:00:00:05:1e:00:c0:01
firmware v4.1.2
domain 1
port 0 20:00:00:05:1e:00:c0:10 type=F
port 1 20:01:00:05:1e:00:c0:10 type=F
port 4 20:04:00:05:1e:00:c0:10 type=F
device 0 21:00:00:e0:8b:00:c0:01 20:00:00:e0:8b:00:c0:01 type=1 fcid=0x010000
device 1 22:00:00:20:37:00:c0:02 20:00:00:20:37:00:c0:02 type=1 fcid=0x010100
switch .2 10:00:00:05:1e:00:c0:02
firmware v4.1.2
domain 2
)";

// The port name of device 0 in the scenario, in the colon form the switch uses in member lists.
// kHostNPort holds the same eight bytes as an object id.
const std::string kHostPort = "21:00:00:e0:8b:00:c0:01";
// An id is four hex digits of object kind followed by sixteen WWN digits, 20 characters in all.
// Cases below cut it with substr(4) to get the bare WWN, and with substr(0, 19) to get a target
// one character too short.
const std::string kHostNPort = "001a210000e08b00c001";
const std::string kStorageNode = "200000203700c002";  // as WWN digits
const std::string kSwitchTwo = "0002100000051e00c002";

// The tag passed to AddSetMember and RemoveSetMember says which member list is meant, and it has
// to fit the object: TAG_ALIAS on a zone is refused with -24, a tag the engine does not know with
// -34.
constexpr uint32_t TAG_ZONE = 0x800B0A06;
constexpr uint32_t TAG_ALIAS = 0x800B0A08;
constexpr uint32_t TAG_ZONESET = 0x800B0B02;

// An OID list ended by an empty entry.
class OidList {
public:
    // One entry more than the texts is allocated and everything is zeroed first. The spare entry
    // therefore stays empty and ends the list, and each copied id keeps its closing NUL because
    // strncpy stops one byte short. An empty vector gives a list holding just the end mark.
    OidList(std::vector<std::string> const& texts, uint32_t sid) : v_(texts.size() + 1) {
        std::memset(v_.data(), 0, v_.size() * sizeof(OID_t));
        for (size_t i = 0; i < texts.size(); ++i) {
            std::strncpy(v_[i].oid, texts[i].c_str(), sizeof v_[i].oid - 1);
            v_[i].sessionId = sid;
        }
    }
    // The pointer goes into records handed to the engine, so the OidList has to outlive the call
    // that reads it.
    OID_t* data() { return v_.data(); }
    // Lets a test change one entry after the list is built, for example to give it another
    // session's id.
    OID_t& operator[](size_t i) { return v_[i]; }

private:
    std::vector<OID_t> v_;
};

// Fixture for the edits. It keeps object ids rather than object pointers and looks the objects up
// again at each use, because a commit or an abandon destroys some of them. Helpers that contain
// ASSERT macros return void and leave just themselves on failure, so tests call them inside
// ASSERT_NO_FATAL_FAILURE.
class ZoningEdits : public objtest::ObjectModelSimBase {
protected:
    char const* scenario() const override { return kScenario; }

    // Walks from the fabric to its capabilities object and on to the full zone database, keeping
    // both ids. Each step needs the one before it, and the lookups are asserted so that a test
    // does not start with an id that names nothing.
    void SetUp() override {
        ObjectModelSimBase::SetUp();
        ASSERT_NO_FATAL_FAILURE(openOk(0));
        sdd* f = session->FindFabricObject();
        ASSERT_NE(nullptr, f);
        f->get("OID", fabricOid);
        ASSERT_TRUE(f->get("HDL", &handle));
        std::string c;
        f->setNext("setZoningCapabilities", c);
        capsOid = c;
        ASSERT_NE(nullptr, caps());
        std::string z;
        caps()->setNext("setFullZoneDB", z);
        fzdbOid = z;
        ASSERT_NE(nullptr, fzdb()) << "no full zone database below " << capsOid;
        // Requests sent while the session opened are dropped, so that a test can expect an empty
        // journal before its first edit.
        sim.clearJournal(addr(0));
    }

    // ---- the session's objects and maps ----
    sdd* caps() { return object(capsOid); }
    sdd* fzdb() { return object(fzdbOid); }
    // The start value 99 matches neither 0 nor 1, so an attribute that get does not fill in fails
    // a check for either state.
    unsigned short flag(char const* name) {
        unsigned short v = 99;
        caps()->get(name, &v);
        return v;
    }
    // Each call makes a fresh ZoningUtil. The maps, the step table and the deletion set belong to
    // the session, which is why a pointer obtained through such a temporary can still be used
    // after it is gone.
    ZoningUtil util() { return ZoningUtil(session.get()); }
    // The number of undo steps recorded for the open transaction; a missing table counts as none.
    size_t steps() {
        auto* t = util().getTransactionTable();
        return t == nullptr ? 0 : t->size();
    }
    // Returns a copy. A snapshot taken before an edit stays as it was, and names()["x"] for a
    // missing name yields an empty string without adding an entry to the session's map.
    ZoningNameMap names() {
        auto* m = util().getNameMap(ZoningKeys::FZDB);
        return m == nullptr ? ZoningNameMap() : *m;
    }
    // False when the whole table, the name or its map is missing, and then out is left alone.
    // Otherwise out receives a copy, which stays valid after the engine deletes the map.
    bool memberMap(char const* key, std::string const& name, ZoningNameMap* out = nullptr) {
        auto* maps = util().getMemberMaps(key);
        if (maps == nullptr) return false;
        auto it = maps->find(name);
        if (it == maps->end() || it->second == nullptr) return false;
        if (out != nullptr) *out = *it->second;
        return true;
    }
    // Entries come in the order the set holds them, and some tests compare that order. A null
    // object or an absent set gives an empty list, just like a set without entries.
    std::vector<std::string> vec(sdd* o, char const* name) {
        std::vector<std::string> out;
        sdd::VecIterator at = 0;
        std::string e;
        if (o != nullptr && o->getIteratorStart(name, &at))
            while (o->vecNext(name, e, &at)) out.push_back(e);
        return out;
    }
    // Gives an empty string when the object no longer exists, so comparing with an expected parent
    // also proves that the object is there.
    std::string parentOf(std::string const& oid) {
        std::string p;
        sdd* o = object(oid);
        if (o != nullptr) o->setNext("setParent", p);
        return p;
    }
    // The requests with this procedure number since the journal was last cleared. In these tests
    // 30 is a creation, 31 adds members, 12 removes members, 13 is a deletion, 17 enables a zone
    // set, 24 commits and 25 rolls back.
    std::vector<fsim::JournalEntry> calls(uint32_t proc) { return sim.journalOf(addr(0), proc); }

    // ---- the transaction, as the attribute writes drive it ----
    int onSwitch(std::function<void(ZIRE_ZoningAccess_Ifc&)> const& f) {
        // The access layer reports failures by exception. They are turned into return codes here,
        // so a test can assert on 0 and see the engine's error code otherwise.
        try {
            // A separate access object of the scenario's firmware level, working over the
            // session's own connection. It asks the switch directly and so bypasses the session's
            // tree and maps.
            std::unique_ptr<ZIRE_ZoningAccess_Ifc> a(ZIRE_ZoningSessionStart::getZoningAccess(
                EnumProxyVersion::Version_4_1, static_cast<_CONX_DESCRIPTOR*>(handle)));
            if (!a) return -2;
            f(*a);
        } catch (ZIRE_ZoningException const& e) {
            return e.getErrorCode();
        }
        return 0;
    }
    void openTransaction() { ASSERT_EQ(0, zoningfix::openTransaction(session.get())); }
    void commitTransaction() { ASSERT_EQ(0, zoningfix::commitTransaction(session.get())); }
    void abandonTransaction() { ASSERT_EQ(0, zoningfix::abandonTransaction(session.get())); }

    // ---- the edits, through the exported object calls ----
    int create(ObjTypeGeneric* record, std::string* oid = nullptr) {
        // The parent is the fabric for every kind of record; the engine itself files the new
        // object under the full zone database.
        OID_t parent = orvtest::oidOf(fabricOid, sid());
        OID_t made{};
        int rc = CreateFabricObject(&parent, record, &made);
        // A failed creation clears the caller's id, so an id left from an earlier call cannot pass
        // for the new object.
        if (oid != nullptr) *oid = rc == 0 ? orvtest::text(made) : std::string();
        if (rc == 0) {
            EXPECT_EQ(sid(), made.sessionId);
        }
        return rc;
    }
    // The code selects how the modifier is written into the member's name: 1 gives "1,4(5)", 2
    // gives "1,6[e8]", 3 gives "H{...}" and takes no modifier text, and 0 leaves the bare target.
    int member(std::string const& target, unsigned short code, char const* modifier, std::string* oid) {
        ObjTypeZoneMember r{};
        r.objType = 22;
        // The target's sessionId stays 0 from the initialisation above. Unlike the entries of a
        // member list, a target is accepted without one.
        std::strncpy(r.ZoneMemberTarget.oid, target.c_str(), sizeof r.ZoneMemberTarget.oid - 1);
        r.ZMType = code;
        r.ZoneMemberModifier = const_cast<char*>(modifier);
        return create(reinterpret_cast<ObjTypeGeneric*>(&r), oid);
    }
    int zone(char const* name, unsigned short type, std::vector<std::string> const& members, std::string* oid,
             uint32_t memberSid = 0) {
        // A memberSid of 0 stands for the test's own session; another value makes the members look
        // like those of a different one. The list is a local because the record points into it
        // until create returns.
        OidList list(members, memberSid == 0 ? sid() : memberSid);
        ObjTypeZone r{};
        r.objType = 10;
        r.ZoneName = const_cast<char*>(name);
        r.ZoneType = type;
        r.Member = list.data();
        return create(reinterpret_cast<ObjTypeGeneric*>(&r), oid);
    }
    int alias(char const* name, std::vector<std::string> const& members, std::string* oid) {
        OidList list(members, sid());
        ObjTypeZoneAlias r{};
        r.objType = 20;
        r.ZoneAliasName = const_cast<char*>(name);
        r.Member = list.data();
        return create(reinterpret_cast<ObjTypeGeneric*>(&r), oid);
    }
    int zoneSet(char const* name, short activate, std::vector<std::string> const& zones, std::string* oid) {
        OidList list(zones, sid());
        ObjTypeZoneSet r{};
        r.objType = 11;
        r.ZoneSetName = const_cast<char*>(name);
        // With 1 the engine enables the set right after creating it, which ends the transaction;
        // with 0 the transaction stays open.
        r.ActivateZoneSet = activate;
        r.Member = list.data();
        return create(reinterpret_cast<ObjTypeGeneric*>(&r), oid);
    }
    int remove(std::string const& oid) {
        // DeleteObjects reads up to an empty entry, so the single id is followed by one.
        std::vector<OID_t> list{orvtest::oidOf(oid, sid()), orvtest::oidOf("")};
        return DeleteObjects(list.data());
    }
    // Takes the finished list by reference, so a caller can alter single entries before the call.
    int setMembers(bool add, std::string const& oid, uint32_t tag, OidList& list) {
        OID_t id = orvtest::oidOf(oid, sid());
        return add ? AddSetMember(&id, tag, list.data()) : RemoveSetMember(&id, tag, list.data());
    }
    int addMembers(std::string const& oid, uint32_t tag, std::vector<std::string> const& members) {
        OidList list(members, sid());
        return setMembers(true, oid, tag, list);
    }
    int removeMembers(std::string const& oid, uint32_t tag, std::vector<std::string> const& members) {
        OidList list(members, sid());
        return setMembers(false, oid, tag, list);
    }

    // Three members: the host's N-port, domain 1 port 4 with LUN 5, and the
    // storage known to the name server by its node name only.
    void threeMembers() {
        ASSERT_EQ(0, member(kHostNPort, 0, nullptr, &m1));
        // The target reads as kind f000, domain 01 and port 04, in hex. The blanks around the LUN
        // are trimmed, so the member is named "1,4(5)".
        ASSERT_EQ(0, member("f0000104000000000000", 1, " 5 ", &m2));
        ASSERT_EQ(0, member("fff9" + kStorageNode, 0, "", &m3));
    }

    std::string fabricOid, capsOid, fzdbOid;
    // The session's connection, read from the fabric object's HDL attribute in SetUp and lent to
    // onSwitch; it is not freed here.
    void* handle = nullptr;
    std::string m1, m2, m3;
};

using orvtest::text;

// ---- creation ------------------------------------------------------------------

TEST_F(ZoningEdits, MembersAliasAndZoneReachTheSwitchAndAnAbandonUndoesThem) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    // Taken before anything is made, as the state the abandon has to bring back.
    ZoningNameMap const namesBefore = names();
    std::vector<std::string> const fzdbBefore = vec(fzdb(), "setMember");
    ASSERT_NO_FATAL_FAILURE(threeMembers());

    // Members: names by their targets, filed under the full zone database;
    // nothing dirty, nothing sent.
    EXPECT_EQ(kHostPort, [&] { std::string n; object(m1)->get("MemberName", n); return n; }());
    EXPECT_EQ("1,4(5)", [&] { std::string n; object(m2)->get("MemberName", n); return n; }());
    EXPECT_EQ("5", [&] { std::string n; object(m2)->get("ZoneMemberModifier", n); return n; }());
    std::string target3;
    object(m3)->get("ZoneMemberTarget", target3);
    // The request named the storage as an unknown WWN (fff9). Once the name server recognises it
    // as a node name, the stored target carries kind 0004 with the same digits.
    EXPECT_EQ("0004" + kStorageNode, target3);
    EXPECT_EQ(fzdbOid, parentOf(m1));
    EXPECT_EQ(0, flag("ZoneTransactionDirty"));
    EXPECT_TRUE(calls(30).empty());

    std::string al1, z;
    ASSERT_EQ(0, alias("al1", {m3}, &al1));
    // Counted after the alias is made, so the difference below covers the zone's creation alone.
    size_t const stepsBefore = steps();
    ASSERT_EQ(0, zone("my zone", 1, {m1, m2, al1}, &z));
    auto sent = calls(30);
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ("al1", sent[0].get("arg.name"));
    EXPECT_EQ(3, sent[0].num("arg.type"));
    // The blank is taken out of the name before it is sent, and the name map uses the shortened
    // form too.
    EXPECT_EQ("myzone", sent[1].get("arg.name"));
    EXPECT_EQ(2, sent[1].num("arg.type"));
    // Members go out in the order given, joined by semicolons, and the alias goes by its name.
    EXPECT_EQ(kHostPort + ";1,4(5);al1", sent[1].get("arg.members"));
    EXPECT_EQ("000a0100000000000000", z);
    EXPECT_EQ(1, flag("ZoneTransactionDirty"));
    // The exact number of undo steps for a zone with two members and an alias. A change that
    // records one more or one fewer shows up here, and the abandon depends on these steps.
    EXPECT_EQ(13u, steps() - stepsBefore);
    EXPECT_EQ(z, names()["myzone"]);
    ZoningNameMap zoneMembers;
    ASSERT_TRUE(memberMap(ZoningKeys::FZDBZ, "myzone", &zoneMembers));
    // The alias is missing on purpose: a zone's member map lists its zone members, while aliases
    // are found through the name map.
    EXPECT_EQ((ZoningNameMap{{kHostPort, m1}, {"1,4(5)", m2}}), zoneMembers);
    // Joining a zone moves a member from the full zone database to that zone; the abandon below
    // has to move it back.
    EXPECT_EQ(z, parentOf(m1));
    EXPECT_EQ(al1, parentOf(m3));

    // Counted first and compared as a difference, so the check is that the abandon sends exactly
    // one rollback, whatever the journal held before.
    size_t const rollbacks = calls(25).size();
    ASSERT_NO_FATAL_FAILURE(abandonTransaction());
    EXPECT_EQ(rollbacks + 1, calls(25).size());
    // Members were not made by the switch transaction, so they outlive its rollback and return to
    // the full zone database. The zone and the alias are destroyed.
    for (auto const& m : {m1, m2, m3}) {
        EXPECT_EQ(fzdbOid, parentOf(m)) << m;
        auto v = vec(fzdb(), "setMember");
        EXPECT_NE(v.end(), std::find(v.begin(), v.end(), m)) << m;
    }
    EXPECT_EQ(nullptr, object(z));
    EXPECT_EQ(nullptr, object(al1));
    EXPECT_EQ(namesBefore, names());
    EXPECT_FALSE(memberMap(ZoningKeys::FZDBZ, "myzone"));
    EXPECT_FALSE(memberMap(ZoningKeys::FZDBZALIAS, "al1"));
    EXPECT_EQ(0u, steps());
}

TEST_F(ZoningEdits, ZoneSetActivatedAtCreationEndsTheTransaction) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    ASSERT_NO_FATAL_FAILURE(threeMembers());
    std::string z1, first;
    ASSERT_EQ(0, zone("z1", 1, {m1}, &z1));
    ASSERT_EQ(0, zoneSet("first", 1, {z1}, &first));
    EXPECT_EQ(0, flag("ZoneTransactionActive"));
    EXPECT_EQ(0, flag("ZoneTransactionDirty"));
    // The zoning bit of the session's lock has to be released along with the flags, or the next
    // openTransaction could not take it.
    EXPECT_EQ(0, session->GetTransactionLock() & Session::TRANSACTION_ZONING);
    EXPECT_EQ(0u, steps());
    EXPECT_TRUE(util().getDeletionSet()->empty());
    EXPECT_EQ(nullptr, util().getZoningMapForFabric(fabricOid, ZoningKeys::FZDBCACHE));
    EXPECT_EQ(nullptr, util().getZoningMapForFabric(fabricOid, ZoningKeys::AZDBCACHE));

    // A second set activated at its creation: it alone is flagged, and in
    // effect on the switch; the switch saw create then enable, no commit.
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    // Drops the first set's creation and enabling, so that the counts below belong to the second
    // set.
    sim.clearJournal(addr(0));
    std::string second;
    ASSERT_EQ(0, zoneSet("the second", 1, {z1}, &second));
    auto created = calls(30);
    auto enabled = calls(17);
    ASSERT_EQ(1u, created.size());
    ASSERT_EQ(1u, enabled.size());
    // The sequence numbers prove the order: a set has to exist on the switch before it can be
    // enabled.
    EXPECT_LT(created[0].seq, enabled[0].seq);
    EXPECT_EQ("thesecond", created[0].get("arg.name"));
    EXPECT_EQ("z1", created[0].get("arg.members"));
    // Enabling the set also ends the transaction on the switch, so no separate commit is expected.
    EXPECT_TRUE(calls(24).empty());
    unsigned short a = 9, b = 9;
    object(first)->get("ActivateZoneSet", &a);
    object(second)->get("ActivateZoneSet", &b);
    EXPECT_EQ(0, a);
    EXPECT_EQ(1, b);
    std::vector<std::string> active;
    // Asks the switch which set is in effect, since the flags checked above are just the session's
    // view.
    ASSERT_EQ(0, onSwitch([&](ZIRE_ZoningAccess_Ifc& x) {
        ZIRE_NameVector* v = x.GetZoningObjectNames(EnumZoningObjectType::ZoneSet, true);
        if (v != nullptr)
            for (char* n : *v) active.push_back(n);
        // The names are copied into strings before this call releases the vector that holds them.
        ZIRE_ZoningAccess_Ifc::ZoningObjectNameVectorDelete(&v);
    }));
    EXPECT_EQ(std::vector<std::string>{"thesecond"}, active);
    EXPECT_EQ(0, flag("ZoneTransactionActive"));
}

TEST_F(ZoningEdits, RefusedActivationLeavesTheSetForTheAbandon) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    ASSERT_NO_FATAL_FAILURE(threeMembers());
    std::string z1, set;
    ASSERT_EQ(0, zone("z1", 1, {m1}, &z1));
    // Fails just the next enable request. The creation before it goes through, which leaves a set
    // that exists but is not in effect.
    ASSERT_TRUE(sim.overrideStatus(addr(0), 17, -1, 1));
    EXPECT_EQ(-60, zoneSet("cfg", 1, {z1}, &set));
    EXPECT_EQ(1, flag("ZoneTransactionActive"));
    EXPECT_EQ(1, flag("ZoneTransactionDirty"));
    // The failed call hands back no id, so the set is found through the name map, where it stays
    // until the abandon.
    std::string kept = names()["cfg"];
    ASSERT_FALSE(kept.empty());
    ASSERT_NE(nullptr, object(kept));
    ASSERT_NO_FATAL_FAILURE(abandonTransaction());
    EXPECT_EQ(nullptr, object(kept));
    EXPECT_EQ(0u, names().count("cfg"));
}

// ---- refusals before any request ------------------------------------------------------

TEST_F(ZoningEdits, BadRequestsAreRefusedBeforeTheSwitch) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    ASSERT_NO_FATAL_FAILURE(threeMembers());
    // The switch has to be known to the session, so that its refusal as a zone member is about its
    // kind and not about a missing object.
    ASSERT_NE(nullptr, object(kSwitchTwo));
    size_t const objects = session->ObjectCount();
    std::string out;
    // The calls are stored and run later in one loop, all in the same transaction. Some cases
    // differ from a valid request by one detail: type 4 needs a name with a slash such as "fc/IP",
    // and the 19-character target lacks the last WWN digit.
    struct Case {
        char const* what;
        std::function<int()> call;
        int code;
    } const cases[] = {
        {"zone type 0", [&] { return zone("a", 0, {m1}, &out); }, -3},
        {"zone type 5", [&] { return zone("a", 5, {m1}, &out); }, -3},
        {"type 4 without a slash", [&] { return zone("a", 4, {m1}, &out); }, -3},
        {"a switch in a standard zone", [&] { return zone("a", 1, {kSwitchTwo}, &out); }, -3},
        {"a member of another session", [&] { return zone("a", 1, {m1}, &out, sid() + 1); }, -225},
        {"';' in a zone name", [&] { return zone("a;b", 1, {m1}, &out); }, -3},
        {"':' in a zone name", [&] { return zone("a:b", 1, {m1}, &out); }, -3},
        {"'|' in an alias name", [&] { return alias("a|b", {m1}, &out); }, -3},
        {"a line break in a set name", [&] { return zoneSet("a\nb", 0, {m1}, &out); }, -3},
        {"a blank name", [&] { return zone("   ", 1, {m1}, &out); }, -3},
        {"no members", [&] { return zone("a", 1, {}, &out); }, -3},
        {"a blank LUN", [&] { return member(kHostNPort, 1, "  ", &out); }, -82},
        {"';' in a modifier", [&] { return member(kHostNPort, 1, "5;x", &out); }, -3},
        {"a 19-character target", [&] { return member(kHostNPort.substr(0, 19), 0, nullptr, &out); }, -3},
        {"an unstored zone target", [&] { return member("000a0900000000000000", 2, "ef", &out); }, -80},
        {"an undecodable domain and port", [&] { return member("f000zz04000000000000", 0, nullptr, &out); }, -3},
    };
    for (auto const& c : cases) EXPECT_EQ(c.code, c.call()) << c.what;
    EXPECT_TRUE(calls(30).empty());
    EXPECT_EQ(objects, session->ObjectCount());  // no reference object outlived its call
    // A refusal must not mark the transaction dirty, because nothing on the switch has changed.
    EXPECT_EQ(0, flag("ZoneTransactionDirty"));
    ASSERT_NO_FATAL_FAILURE(abandonTransaction());
}

TEST_F(ZoningEdits, ASwitchRefusingACreationLeavesTheSessionAsItWas) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    ASSERT_NO_FATAL_FAILURE(threeMembers());
    std::string z1, again;
    ASSERT_EQ(0, zone("z1", 1, {m1}, &z1));
    size_t const before = steps();
    EXPECT_EQ(-32, zone("z1", 1, {m2}, &again));  // a duplicate name on the pending copy
    EXPECT_EQ(before, steps());
    // The refused zone did not take its member along: m2 is still free under the full zone
    // database, and z2 can use it below.
    EXPECT_EQ(fzdbOid, parentOf(m2));
    EXPECT_EQ(z1, names()["z1"]);
    EXPECT_EQ(std::vector<std::string>{z1}, vec(fzdb(), "setZone"));
    std::string z2;
    ASSERT_EQ(0, zone("z2", 1, {m2}, &z2));
    EXPECT_EQ("000a0200000000000000", z2);  // the refused creation drew no key
    ASSERT_NO_FATAL_FAILURE(abandonTransaction());
}

TEST_F(ZoningEdits, NoZoneAliasOrSetOutsideATransactionButMembersAnyTime) {
    std::string out;
    EXPECT_EQ(0, member(kHostNPort, 0, nullptr, &m1));
    // Zones, aliases and sets change the switch's database, so without a transaction they get -40.
    // A member exists in the session alone until a zone or alias uses it.
    EXPECT_EQ(-40, zone("a", 1, {m1}, &out));
    EXPECT_EQ(-40, alias("a", {m1}, &out));
    EXPECT_TRUE(calls(30).empty());
    EXPECT_EQ(0, remove(m1));  // a free-standing member goes at once
    EXPECT_EQ(nullptr, object(m1));
}

TEST_F(ZoningEdits, AReferenceTheSessionHeldBeforeStaysAfterTheMemberIsMade) {
    // A domain-and-port and an unknown-WWN reference some other code stored.
    unsigned char dp[8] = {1, 6, 0, 0, 0, 0, 0, 0};
    unsigned char unknown[8] = {0x50, 0, 0, 0, 0, 0, 0, 0x09};
    // The id is built from the kind and the eight bytes, so this object is f000 0106 followed by
    // zeros, the same id the creation below uses for its reference.
    ASSERT_NE(nullptr, session->CreateObject(0xF000, dp));
    ASSERT_NE(nullptr, session->CreateObject(0xFFF9, unknown));
    std::string a, b;
    ASSERT_EQ(0, member("f0000106000000000000", 2, "e8", &a));
    ASSERT_EQ(0, member("fff95000000000000009", 3, nullptr, &b));
    // Creating a member may make a temporary reference object for its target and remove it
    // afterwards. One that was already stored belongs to someone else and must survive.
    EXPECT_NE(nullptr, object("f0000106000000000000"));
    EXPECT_NE(nullptr, object("fff95000000000000009"));
    std::string name;
    object(a)->get("MemberName", name);
    EXPECT_EQ("1,6[e8]", name);
    object(b)->get("MemberName", name);
    EXPECT_EQ("H{50:00:00:00:00:00:00:09}", name);
    std::string target;
    object(b)->get("ZoneMemberTarget", target);
    EXPECT_EQ("fff95000000000000009", target);
}

TEST_F(ZoningEdits, MemberTargetsAndModifiers) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    unsigned char portWWN[8] = {0x10, 0, 0, 0, 0, 0, 0, 0x0a};
    // Kind 26 is 001a in an id. This stored port, marked with PortType 321, is the target refused
    // with -72; the next WWN, ending in 0b, is not stored and is accepted as an unknown WWN.
    sdd* fport = session->CreateObject(26, portWWN);
    fport->add("PortType", static_cast<unsigned short>(321));
    std::string unknownTarget, std1, ql;
    ASSERT_EQ(0, member("fff95000000000000001", 0, nullptr, &unknownTarget));
    ASSERT_EQ(0, zone("std", 1, {unknownTarget}, &std1));
    // A second member is made because the first now belongs to the zone "std".
    ASSERT_EQ(0, member("fff95000000000000002", 0, nullptr, &unknownTarget));
    ASSERT_EQ(0, zone("ql", 2, {unknownTarget}, &ql));
    struct Case {
        std::string target;
        unsigned short code;
        char const* modifier;
        int rc;
        char const* name;
        std::string targetOid;
    } const cases[] = {
        {ql, 2, "ef", 0, "ql[ef]", ql},
        {ql, 1, "5", -71, nullptr, ""},
        {std1, 2, "ef", -208, nullptr, ""},
        {"001a100000000000000a", 0, nullptr, -72, nullptr, ""},
        // An N-port the session does not know stands as an unknown WWN.
        {"001a100000000000000b", 3, nullptr, 0, "H{10:00:00:00:00:00:00:0b}", "fff9100000000000000b"},
        // So does an untyped WWN the name server does not know.
        {"fff7100000000000000c", 0, nullptr, 0, "10:00:00:00:00:00:00:0c", "fff9100000000000000c"},
        // The host's port name, asked as a bare WWN, is its N-port.
        {"fff7" + kHostNPort.substr(4), 0, nullptr, 0, "21:00:00:e0:8b:00:c0:01", kHostNPort},
        {"f0000104000000000000", 7, "any", 0, "1,4", "f0000104000000000000"},
        {"f0000104000000000000", 0, " ", 0, "1,4", "f0000104000000000000"},
        {"f0000104000000000000", 3, "x", -82, nullptr, ""},
        {"f0000104000000000000", 2, nullptr, -82, nullptr, ""},
        {"0001100000000000000a", 0, nullptr, -3, nullptr, ""},  // a port is no target
    };
    // Creating the two zones already set the flag, so the check is that it does not change rather
    // than that it is 0.
    unsigned short const dirty = flag("ZoneTransactionDirty");
    for (auto const& c : cases) {
        std::string oid;
        ASSERT_EQ(c.rc, member(c.target, c.code, c.modifier, &oid)) << c.target << " " << c.code;
        // A refused request made no object, so there is no name or target to compare.
        if (c.rc != 0) continue;
        std::string name, target;
        object(oid)->get("MemberName", name);
        object(oid)->get("ZoneMemberTarget", target);
        EXPECT_EQ(c.name, name) << c.target;
        EXPECT_EQ(c.targetOid, target) << c.target;
        EXPECT_EQ(fzdbOid, parentOf(oid));
    }
    EXPECT_EQ(dirty, flag("ZoneTransactionDirty"));  // members mark nothing dirty
    // The reference made for the unknown WWN is gone again, although the member still names it as
    // its target.
    EXPECT_EQ(nullptr, object("fff9100000000000000b"));
    ASSERT_NO_FATAL_FAILURE(abandonTransaction());
}

// ---- deletion ------------------------------------------------------------------------

TEST_F(ZoningEdits, DeletingAZoneListsItAndTheCommitDestroysIt) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    ASSERT_NO_FATAL_FAILURE(threeMembers());
    std::string al1, z, set;
    ASSERT_EQ(0, alias("al1", {m3}, &al1));
    ASSERT_EQ(0, zone("z", 1, {m1, m2, al1}, &z));
    ASSERT_EQ(0, zoneSet("cfg", 0, {z}, &set));
    // Committed first, so that the deletion works on zones the switch already holds and not on
    // pending ones.
    ASSERT_NO_FATAL_FAILURE(commitTransaction());

    EXPECT_EQ(-40, remove(set));
    EXPECT_TRUE(calls(13).empty());

    ASSERT_NO_FATAL_FAILURE(openTransaction());
    ASSERT_EQ(0, remove(z));
    auto sent = calls(13);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("z", sent[0].get("arg.name"));
    EXPECT_EQ(2, sent[0].num("arg.type"));
    // Copied now, because the commit works through this set and the session's own one does not
    // keep its contents.
    ZoningOIDSet const doomed = *util().getDeletionSet();
    // The zone takes its own members with it. The alias is not listed, since it is an object of
    // its own that other zones may use.
    EXPECT_EQ((ZoningOIDSet{z, m1, m2}), doomed);
    // The zone leaves the database's list and the name map at once, while the object itself waits
    // for the commit so that an abandon can put it back.
    EXPECT_TRUE(vec(fzdb(), "setZone").empty());
    EXPECT_EQ(0u, names().count("z"));
    ASSERT_NO_FATAL_FAILURE(commitTransaction());
    EXPECT_EQ(nullptr, object(z));
    EXPECT_EQ(nullptr, object(m1));
    EXPECT_EQ(nullptr, object(m2));
    EXPECT_NE(nullptr, object(al1));  // an alias in the zone stays
}

TEST_F(ZoningEdits, AnAbandonRestoresADeletedZone) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    ASSERT_NO_FATAL_FAILURE(threeMembers());
    std::string z;
    ASSERT_EQ(0, zone("z", 1, {m1, m2}, &z));
    ASSERT_NO_FATAL_FAILURE(commitTransaction());

    ASSERT_NO_FATAL_FAILURE(openTransaction());
    ZoningNameMap before;
    ASSERT_TRUE(memberMap(ZoningKeys::FZDBZ, "z", &before));
    ASSERT_EQ(0, remove(z));
    EXPECT_FALSE(memberMap(ZoningKeys::FZDBZ, "z"));
    ASSERT_NO_FATAL_FAILURE(abandonTransaction());
    // The same id has to return, not a new object under the old name, so list, name map and member
    // map are all compared with it.
    EXPECT_EQ(std::vector<std::string>{z}, vec(fzdb(), "setZone"));
    EXPECT_EQ(z, names()["z"]);
    ZoningNameMap after;
    ASSERT_TRUE(memberMap(ZoningKeys::FZDBZ, "z", &after));
    EXPECT_EQ(before, after);
    EXPECT_NE(nullptr, object(m1));
}

// ---- member changes -------------------------------------------------------------------

TEST_F(ZoningEdits, MemberChangesFollowTheSwitchAndTheirRefusals) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    ASSERT_NO_FATAL_FAILURE(threeMembers());
    std::string za, zb, al1;
    ASSERT_EQ(0, zone("za", 1, {m1}, &za));
    ASSERT_EQ(0, zone("zb", 1, {m2}, &zb));
    ASSERT_EQ(0, alias("al1", {m3}, &al1));
    ASSERT_NO_FATAL_FAILURE(commitTransaction());
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    std::string m4;
    ASSERT_EQ(0, member("f0000105000000000000", 0, nullptr, &m4));
    sim.clearJournal(addr(0));

    // Another zone's member, alone: refused unsent; an unknown tag, and the
    // alias tag on a zone (which has no alias name), too.
    EXPECT_EQ(-68, addMembers(za, TAG_ZONE, {m2}));
    // An unknown tag is turned down for additions and removals alike, before the members are
    // looked at or sent.
    EXPECT_EQ(-34, addMembers(za, 0x800B0A99, {m4}));
    EXPECT_EQ(-34, removeMembers(za, 0x800B0A99, {m1}));
    EXPECT_EQ(-24, addMembers(za, TAG_ALIAS, {m4}));
    EXPECT_EQ(-3, addMembers(za, TAG_ZONE, {"00160900000000000000", "00160800000000000000"}));
    EXPECT_TRUE(calls(31).empty());

    // A refused switch call: its code, no step, the dirty flag as it was.
    caps()->add("ZoneTransactionDirty", static_cast<unsigned short>(0));
    // Together with the cleared dirty flag this is the state that a refused request must leave
    // untouched.
    size_t const before = steps();
    // The status applies to one request, so the same kind of call succeeds further down.
    ASSERT_TRUE(sim.overrideStatus(addr(0), 31, -10105, 1));
    EXPECT_EQ(-32, addMembers(za, TAG_ZONE, {m4}));
    EXPECT_EQ(before, steps());
    EXPECT_EQ(0, flag("ZoneTransactionDirty"));
    EXPECT_EQ(fzdbOid, parentOf(m4));

    // Accepted: the member moves into the zone and its member map.
    ASSERT_EQ(0, addMembers(za, TAG_ZONE, {m4, al1}));
    // The request carries the added members alone: 1,5 is domain 01 and port 05 of m4, and m1,
    // already in the zone, is not sent again.
    EXPECT_EQ("1,5;al1", calls(31).back().get("arg.members"));
    EXPECT_EQ((std::vector<std::string>{m1, m4, al1}), vec(object(za), "setMember"));
    EXPECT_EQ(za, parentOf(m4));
    ZoningNameMap zaMembers;
    ASSERT_TRUE(memberMap(ZoningKeys::FZDBZ, "za", &zaMembers));
    EXPECT_EQ((ZoningNameMap{{kHostPort, m1}, {"1,5", m4}}), zaMembers);
    EXPECT_EQ(1, flag("ZoneTransactionDirty"));

    // The last member of an alias leaves: the alias stays, empty, as the
    // switch keeps it.
    ASSERT_EQ(0, removeMembers(al1, TAG_ALIAS, {m3}));
    EXPECT_EQ(std::vector<std::string>{al1}, vec(fzdb(), "setZoneAlias"));
    EXPECT_TRUE(vec(object(al1), "setMember").empty());
    EXPECT_EQ(1u, names().count("al1"));
    // The removed member waits in the deletion set instead of being destroyed, so the abandon can
    // still return it.
    EXPECT_EQ((ZoningOIDSet{m3}), *util().getDeletionSet());
    ASSERT_NO_FATAL_FAILURE(abandonTransaction());
    EXPECT_EQ(std::vector<std::string>{al1}, vec(fzdb(), "setZoneAlias"));
    // The abandon also undoes the earlier addition: m4 and al1 leave the zone again.
    EXPECT_EQ((std::vector<std::string>{m1}), vec(object(za), "setMember"));
}

TEST_F(ZoningEdits, ARemovalTakesOutOnlyWhatTheSwitchWasAskedToRemove) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    ASSERT_NO_FATAL_FAILURE(threeMembers());
    std::string z;
    ASSERT_EQ(0, zone("z", 1, {m1, m2}, &z));
    sim.clearJournal(addr(0));
    OidList list({m1, m2}, sid());
    list[1].sessionId = sid() + 1;  // the second record is another session's
    // The foreign entry is skipped and does not fail the call, because one usable member remains.
    ASSERT_EQ(0, setMembers(false, z, TAG_ZONE, list));
    auto sent = calls(12);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(kHostPort, sent[0].get("arg.members"));
    // The session drops exactly what was sent. If it also dropped m2, its tree would no longer
    // agree with the switch.
    EXPECT_EQ(std::vector<std::string>{m2}, vec(object(z), "setMember"));
    ZoningNameMap zMembers;
    ASSERT_TRUE(memberMap(ZoningKeys::FZDBZ, "z", &zMembers));
    EXPECT_EQ((ZoningNameMap{{"1,4(5)", m2}}), zMembers);
    EXPECT_EQ(ZoningOIDSet{m1}, *util().getDeletionSet());
    ASSERT_NO_FATAL_FAILURE(abandonTransaction());
}

TEST_F(ZoningEdits, DeletionsOutsideTheFullDatabaseOrOfUnknownKindsAreRefusedUnsent) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    ASSERT_NO_FATAL_FAILURE(threeMembers());
    std::string z;
    ASSERT_EQ(0, zone("z", 1, {m1}, &z));
    sim.clearJournal(addr(0));
    EXPECT_EQ(-76, remove(m1));  // a member of a zone
    // Set in the session's object alone, to give the zone a kind the engine does not know; the
    // switch still holds an ordinary zone.
    object(z)->add("ZoneType", static_cast<unsigned short>(9));
    EXPECT_EQ(-20, remove(z));
    EXPECT_EQ(-20, addMembers(z, TAG_ZONE, {m2}));
    // The kind is put back, so that the -75 results below come from the parent and not from the
    // type.
    object(z)->add("ZoneType", static_cast<unsigned short>(1));
    std::string active;
    caps()->setNext("setActiveZoneDB", active);
    ASSERT_NE(nullptr, object(active));
    // Moves the zone under the active database by hand. Edits are allowed below the full zone
    // database, so both calls are refused with -75.
    object(z)->deleteSet("setParent", fzdbOid);
    object(z)->addSet("setParent", active);
    EXPECT_EQ(-75, remove(z));
    EXPECT_EQ(-75, addMembers(z, TAG_ZONE, {m2}));
    // The parent is restored before the abandon, whose undo steps expect the zone where its
    // creation put it.
    object(z)->deleteSet("setParent", active);
    object(z)->addSet("setParent", fzdbOid);
    EXPECT_TRUE(calls(13).empty());
    EXPECT_TRUE(calls(31).empty());
    ASSERT_NO_FATAL_FAILURE(abandonTransaction());
}

TEST_F(ZoningEdits, AZoneOfTheFourthKindIsEditedAsAStandardZone) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    ASSERT_NO_FATAL_FAILURE(threeMembers());
    std::string z;
    ASSERT_EQ(0, zone("fc/IP", 4, {m1}, &z));
    unsigned short sub = 0;
    object(z)->get("ZoneSubType", &sub);
    // Derived from the name: "fc/IP" gives sub type 5.
    EXPECT_EQ(5, sub);
    ASSERT_EQ(0, addMembers(z, TAG_ZONE, {m2}));
    // The fourth kind exists in the session. For member changes and deletion the switch is sent
    // type 2, as for a standard zone.
    EXPECT_EQ(2, calls(31).back().num("arg.type"));
    ASSERT_EQ(0, remove(z));
    EXPECT_EQ(2, calls(13).back().num("arg.type"));
    ASSERT_NO_FATAL_FAILURE(abandonTransaction());
}

}  // namespace
