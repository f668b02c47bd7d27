// Management platforms against the simulated fabric's platform registry:
// discovery into the fabric's "setPlatform", records through the exported
// GetSingleObject (freed with orvFreeObject), creation, deletion, type and
// set-member changes, and the platform service switched off.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "support/oid_text.h"
#include "support/sim_session_test.h"
#include "zelt/objects/Fabric.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/Platform.h"
#include "zelt/session/Session.h"

namespace {

using orvtest::oidOf;
using orvtest::text;

// A name of 256 characters, one more than the 255 a platform name keeps. In the 256-byte text
// field it leaves no room for a closing NUL.
const std::string kLongName(256, 'n');

// "liar" and "negative" carry length words that disagree with their texts.
const std::string kScenario =
    "fabric 10:00:00:05:1e:2e:00:00\n"
    "user admin password 4\n"
    "switch .1 10:00:00:05:1e:2e:00:01\n"
    "firmware v4.1.2\n"
    "port 0 20:00:00:05:1e:2e:01:00\n"
    "platform alpha type=0x10007 addr=10.0.0.1;10.0.0.2 node=20:00:00:e0:8b:2e:00:01,20:00:00:e0:8b:2e:00:02\n"
    "platform liar name-length=999 addr=10.9.9.9 addr-length=4000\n"
    "platform negative name-length=-5 addr=10.8.8.8 addr-length=-1\n"
    "platform " + kLongName + "\n";

// The WWN behind the identifier 0004200000e08b2e0009: the prefix 0004 is object type 4 in hex, the
// rest these eight bytes. Its last byte, 09, keeps it apart from alpha's nodes 01 and 02, so a
// test can add it and recognise it in a record.
const unsigned char kNodeWWN[8] = {0x20, 0x00, 0x00, 0xe0, 0x8b, 0x2e, 0x00, 0x09};
// The tag decides how the value pointer is read. With TAG_TYPE the number itself travels in the
// pointer; with the two set tags the pointer leads to an array closed by an empty entry.
const unsigned long TAG_TYPE = 0x40e04;
const unsigned long TAG_NODES = 0x800b0e02;
const unsigned long TAG_ADDRS = 0x80110e03;

// The length word is taken from the caller and not from the text, so a test can build entries
// whose two parts disagree. A text shorter than the field ends in the zeros of the memset; one of
// 256 characters fills the field and has no NUL.
String_t stringOf(std::string const& t, uint32_t length) {
    String_t s;
    std::memset(&s, 0, sizeof s);
    std::memcpy(s.text, t.data(), std::min(t.size(), sizeof s.text));
    s.length = length;
    return s;
}

// Each test loads its own copy of the scenario, so platforms that one test creates or deletes do
// not show in another. The helpers walk the records' lists by their closing empty entry, and use
// journal sequence numbers to tell a refusal made by the library from one made by the switch.
class PlatformSim : public orvtest::SimSessionTest {
protected:
    void SetUp() override { loadText(kScenario); }

    // A registered session on the switch whose fabric has a level object at
    // that object-model level.
    Session* openAt(unsigned short level, sdd** fabricOut) {
        // If the open fails, null is returned and *fabricOut stays untouched, so callers assert
        // the session before they use the fabric.
        sdd* fabric = nullptr;
        Session* session = open(0, &fabric);
        if (session == nullptr) return nullptr;
        // The same Fabric_2_3 is bound whatever level was asked for. What differs between a test
        // at 12200 and one at 12300 is therefore just the number stored as "fabVersion".
        bindLevelObject(fabric, new Fabric_2_3(session));
        fabric->add("fabVersion", level);
        *fabricOut = fabric;
        return session;
    }

    // The platform object of a name the session knows.
    sdd* platformNamed(Session* session, std::string name) { return session->FindPlatform(name); }

    // The record of a platform object through the exported call.
    int record(Session* session, sdd* object, ObjTypePlatform** out) {
        // The query takes an identifier and not an object, so the object's "OID" text is paired
        // with the id of the session that holds it. On 0 the caller owns the record in *out and
        // must free it before reusing the pointer.
        std::string id;
        object->get("OID", id);
        OID_t oid = oidOf(id, static_cast<uint32_t>(session->GetSessionID()));
        return GetSingleObject(&oid, reinterpret_cast<ObjTypeGeneric**>(out));
    }

    // The list has no count: it ends at the first entry whose length is 0. An address with a wrong
    // zero length would hide the ones after it.
    std::vector<std::string> addresses(ObjTypePlatform const* r) {
        std::vector<std::string> out;
        for (String_t const* a = r->ManagementAddrSet; a->length != 0; ++a) out.push_back(text(*a));
        return out;
    }
    // The node list ends at an empty identifier text, not at a zero length as the address list
    // does.
    std::vector<std::string> nodes(ObjTypePlatform const* r) {
        std::vector<std::string> out;
        for (OID_t const* n = r->PlatformNode; n->oid[0] != '\0'; ++n) out.push_back(text(*n));
        return out;
    }

    // Counts the calls of one procedure in the first switch's journal, from a mark taken with
    // lastSeq(). A count of 0 shows that a refusal came before that call was made.
    size_t callsOf(uint32_t proc, uint64_t since) { return sim.journalOf(addr(0), proc, since).size(); }
    // An empty journal gives 0, which works as a mark before the first call.
    uint64_t lastSeq() {
        auto all = sim.journal(addr(0));
        return all.empty() ? 0 : all.back().seq;
    }
};

TEST_F(PlatformSim, DiscoveryMirrorsTheRegistryAndRecordsReadItsEntries) {
    sdd* fabric = nullptr;
    Session* session = openAt(12300, &fabric);
    ASSERT_NE(nullptr, session);
    uint32_t sid = static_cast<uint32_t>(session->GetSessionID());

    // Starts at -1, which no discovery should report, so a count that is never written cannot pass
    // for a result.
    int count = -1;
    ASSERT_EQ(0, platformDiscover(fabric, &count));
    EXPECT_EQ(4, count);
    EXPECT_EQ(4, fabric->setSize("setPlatform"));
    sdd* alpha = platformNamed(session, "alpha");
    ASSERT_NE(nullptr, alpha);
    std::string alphaId;
    alpha->get("OID", alphaId);
    // An identifier is four hex digits of type and sixteen of an eight-byte key, 20 in all. 000f
    // is 15, the objType the record shows further down.
    EXPECT_EQ("000f", alphaId.substr(0, 4));
    EXPECT_EQ(20u, alphaId.size());
    EXPECT_TRUE(fabric->setExists("setPlatform", alphaId));
    EXPECT_TRUE(alpha->setExists("setParent", fabric));

    // Length words of 999 and -5 do not carry the name past its text; a name
    // filling its whole field is cut to 255 bytes.
    EXPECT_NE(nullptr, platformNamed(session, "liar"));
    EXPECT_NE(nullptr, platformNamed(session, "negative"));
    // The lookup uses the 255 characters that remain after the cut, because the session knows the
    // platform by its shortened name.
    sdd* longOne = platformNamed(session, kLongName.substr(0, 255));
    ASSERT_NE(nullptr, longOne);
    char bytes[256];
    int length = 0;
    ASSERT_TRUE(longOne->get("PlatformName", bytes, &length));
    EXPECT_EQ(255, length);

    // A second discovery keeps the objects of known names.
    ASSERT_EQ(0, platformDiscover(fabric, &count));
    // Compares pointers: callers may hold a platform object across discoveries, so a known name
    // must not get a new one.
    EXPECT_EQ(alpha, platformNamed(session, "alpha"));
    EXPECT_EQ(4, fabric->setSize("setPlatform"));

    ObjTypePlatform* r = nullptr;
    ASSERT_EQ(0, record(session, alpha, &r));
    EXPECT_EQ(15, r->objType);
    EXPECT_EQ(alphaId, text(r->oid));
    EXPECT_EQ(sid, r->oid.sessionId);
    EXPECT_EQ(session->GetFabricOIDText(), text(r->Owner));
    EXPECT_EQ(sid, r->Owner.sessionId);
    EXPECT_EQ(7, r->PlatformType);  // the low 16 bits of the switch's type
    EXPECT_EQ("alpha", text(r->PlatformName));
    EXPECT_EQ(5u, r->PlatformName.length);
    // The registry's 20:00:00:e0:8b:2e:00:01 becomes the prefix 0004 followed by the same digits
    // without colons. The order of the scenario line is kept.
    EXPECT_EQ((std::vector<std::string>{"0004200000e08b2e0001", "0004200000e08b2e0002"}), nodes(r));
    EXPECT_EQ(sid, r->PlatformNode[0].sessionId);
    EXPECT_EQ((std::vector<std::string>{"10.0.0.1", "10.0.0.2"}), addresses(r));
    // Two addresses are followed by an entry with an empty text. Without that end mark the
    // addresses() helper would run past the list.
    EXPECT_EQ('\0', r->ManagementAddrSet[2].text[0]);
    // The object must carry the same nodes, addresses and type as the record, since they can also
    // be read from its sets and attributes without a record.
    EXPECT_EQ(2, alpha->setSize("setPlatformNodeSet"));
    EXPECT_TRUE(alpha->setExists("setManagementAddrSet", std::string("10.0.0.2")));
    unsigned short type = 0;
    EXPECT_TRUE(alpha->get("PlatformType", &type));
    EXPECT_EQ(7, type);
    orvFreeObject(r);

    // Address length words of 4000 and -1 read the address up to its NUL.
    for (auto const& [name, address] : {std::pair<char const*, char const*>{"liar", "10.9.9.9"},
                                        std::pair<char const*, char const*>{"negative", "10.8.8.8"}}) {
        ASSERT_EQ(0, record(session, platformNamed(session, name), &r)) << name;
        EXPECT_EQ(std::vector<std::string>{address}, addresses(r)) << name;
        EXPECT_EQ(8u, r->ManagementAddrSet[0].length) << name;
        EXPECT_EQ(std::string(name), text(r->PlatformName));
        orvFreeObject(r);
    }
}

TEST_F(PlatformSim, CreateChecksRunInOrderBeforeTheSwitchIsAsked) {
    sdd* fabric = nullptr;
    Session* session = openAt(12200, &fabric);
    ASSERT_NE(nullptr, session);
    ObjTypePlatform in;
    // Zeroing leaves both list pointers null, so the cases below turn on the name and the level
    // alone.
    std::memset(&in, 0, sizeof in);
    OID_t out;
    // Marks the journal after the session is open, so the calls made by opening it are not counted
    // at the end.
    uint64_t since = lastSeq();

    struct Case {
        std::string name;
        uint32_t length;
        int expected;
    } const cases[] = {
        {"", 0, -1501},                  // an empty name before the level's -36
        {std::string(255, 'a'), 256, -1501},
        {"valid", 5, -36},               // level 12200
    };
    // After the loop the structure still holds "valid", so the -3 results that follow come from
    // the null arguments and not from a bad name.
    for (auto const& c : cases) {
        in.PlatformName = stringOf(c.name, c.length);
        EXPECT_EQ(c.expected, platformCreate(fabric, reinterpret_cast<ObjTypeGeneric*>(&in), &out)) << c.length;
    }
    EXPECT_EQ(-3, platformCreate(fabric, nullptr, &out));
    EXPECT_EQ(-3, platformCreate(fabric, reinterpret_cast<ObjTypeGeneric*>(&in), nullptr));
    EXPECT_EQ(-3, platformCreate(nullptr, reinterpret_cast<ObjTypeGeneric*>(&in), &out));
    int count = 0;
    EXPECT_EQ(-3, platformDiscover(nullptr, &count));
    EXPECT_EQ(0u, callsOf(40, since));
}

TEST_F(PlatformSim, CreateRegistersKnownNodesAndShortAddresses) {
    sdd* fabric = nullptr;
    Session* session = openAt(12300, &fabric);
    ASSERT_NE(nullptr, session);
    uint32_t sid = static_cast<uint32_t>(session->GetSessionID());
    // Makes the node known to this session. Registration keeps just the nodes the session holds,
    // so without this line the list would come out empty.
    ASSERT_NE(nullptr, session->CreateObject(4, kNodeWWN));

    // The first node exists in the session, ...00ff does not, and the empty identifier closes the
    // list. The unknown one is dropped without failing the creation, and the record below shows
    // one node.
    std::vector<OID_t> nodeList = {oidOf("0004200000e08b2e0009", sid), oidOf("0004200000e08b2e00ff", sid),
                                   oidOf("")};
    // The 255-character address is left out, but the one after it still arrives: a rejected entry
    // is skipped and does not end the list.
    std::vector<String_t> addrList = {stringOf("192.168.0.1", 11), stringOf(std::string(255, 'x'), 300),
                                      stringOf("192.168.0.2", 11), stringOf("", 0)};
    ObjTypePlatform in;
    std::memset(&in, 0, sizeof in);
    in.PlatformName = stringOf("beta", 4);
    in.PlatformType = 3;
    in.PlatformNode = nodeList.data();
    in.ManagementAddrSet = addrList.data();
    OID_t out;
    ASSERT_EQ(0, platformCreate(fabric, reinterpret_cast<ObjTypeGeneric*>(&in), &out));
    EXPECT_EQ("000f", text(out).substr(0, 4));
    EXPECT_EQ(sid, out.sessionId);
    sdd* beta = platformNamed(session, "beta");
    ASSERT_NE(nullptr, beta);
    EXPECT_FALSE(fabric->setExists("setPlatform", beta));  // the next discovery adds it

    ObjTypePlatform* r = nullptr;
    // The identifier returned by the creation is enough to get a record, although the fabric's set
    // does not hold the platform yet.
    ASSERT_EQ(0, GetSingleObject(&out, reinterpret_cast<ObjTypeGeneric**>(&r)));
    EXPECT_EQ(3, r->PlatformType);
    EXPECT_EQ(std::vector<std::string>{"0004200000e08b2e0009"}, nodes(r));
    EXPECT_EQ((std::vector<std::string>{"192.168.0.1", "192.168.0.2"}), addresses(r));
    orvFreeObject(r);

    // A known name is registered again and keeps its object; no lists at all
    // is fine.
    in.PlatformNode = nullptr;
    in.ManagementAddrSet = nullptr;
    OID_t again;
    ASSERT_EQ(0, platformCreate(fabric, reinterpret_cast<ObjTypeGeneric*>(&in), &again));
    EXPECT_EQ(text(out), text(again));
    ASSERT_EQ(0, GetSingleObject(&again, reinterpret_cast<ObjTypeGeneric**>(&r)));
    // The second registration replaces the first one's lists instead of adding to them. The
    // object's own node set must shrink too, from one to none.
    EXPECT_TRUE(nodes(r).empty());
    EXPECT_TRUE(addresses(r).empty());
    EXPECT_EQ(0, beta->setSize("setPlatformNodeSet"));
    orvFreeObject(r);
}

TEST_F(PlatformSim, ChangesReachTheSwitchAndRefuseWhatTheyCannotTake) {
    sdd* fabric = nullptr;
    Session* session = openAt(12300, &fabric);
    ASSERT_NE(nullptr, session);
    sdd* otherFabric = nullptr;
    // A second session on the same switch, used just for its id: it gives an identifier with a
    // familiar text that belongs elsewhere.
    Session* other = openAt(12300, &otherFabric);
    ASSERT_NE(nullptr, other);
    uint32_t sid = static_cast<uint32_t>(session->GetSessionID());
    ASSERT_NE(nullptr, session->CreateObject(4, kNodeWWN));
    int count = 0;
    ASSERT_EQ(0, platformDiscover(fabric, &count));
    sdd* alpha = platformNamed(session, "alpha");
    ASSERT_NE(nullptr, alpha);

    // The new type 9 is passed as the pointer's value, not through a pointer to a variable.
    ASSERT_EQ(0, platformAddAttribute(alpha, TAG_TYPE, reinterpret_cast<void*>(static_cast<uintptr_t>(9))));
    EXPECT_EQ(-34, platformAddAttribute(alpha, 0x110e01, nullptr));

    std::vector<OID_t> node = {oidOf("0004200000e08b2e0009", sid), oidOf("")};
    ASSERT_EQ(0, platformAddSetMember(alpha, TAG_NODES, node.data()));
    // The length word is 0 although the text has eight characters. The call goes by the text and
    // writes the length back into the caller's array, which is why the array can be used again for
    // the removal.
    std::vector<String_t> address = {stringOf("10.1.1.1", 0), stringOf("", 0)};
    ASSERT_EQ(0, platformAddSetMember(alpha, TAG_ADDRS, address.data()));
    EXPECT_EQ(8u, address[0].length);  // recomputed from the text

    ObjTypePlatform* r = nullptr;
    ASSERT_EQ(0, record(session, alpha, &r));
    EXPECT_EQ(9, r->PlatformType);
    // Two nodes from the scenario and the one just added, which comes last.
    EXPECT_EQ(3u, nodes(r).size());
    EXPECT_EQ("0004200000e08b2e0009", nodes(r).back());
    EXPECT_EQ("10.1.1.1", addresses(r).back());
    orvFreeObject(r);

    // The node named with another session's id: refused when added,
    // deregistered by its WWN alone when removed.
    std::vector<OID_t> foreign = {oidOf("0004200000e08b2e0009", static_cast<uint32_t>(other->GetSessionID())),
                                  oidOf("")};
    EXPECT_EQ(-225, platformAddSetMember(alpha, TAG_NODES, foreign.data()));
    ASSERT_EQ(0, platformRemoveSetMember(alpha, TAG_NODES, foreign.data()));
    ASSERT_EQ(0, platformRemoveSetMember(alpha, TAG_ADDRS, address.data()));
    ASSERT_EQ(0, record(session, alpha, &r));
    // Back to two nodes: the removal took effect even though the identifier carried the other
    // session's id.
    EXPECT_EQ(2u, nodes(r).size());
    EXPECT_EQ((std::vector<std::string>{"10.0.0.1", "10.0.0.2"}), addresses(r));
    orvFreeObject(r);

    struct Case {
        unsigned long tag;
        void* value;
        int expected;
    };
    // One call takes one member: two entries before the end mark give -215, none gives -3. A node
    // unknown to this session also gives -3, unlike the -225 for another session's id.
    std::vector<OID_t> two = {node[0], node[0], oidOf("")};
    std::vector<OID_t> empty = {oidOf("")};
    std::vector<OID_t> unknown = {oidOf("0004200000e08b2e00ff", sid), oidOf("")};
    std::vector<String_t> twoAddrs = {stringOf("10.1.1.1", 8), stringOf("10.1.1.2", 8), stringOf("", 0)};
    // The length says 5 but the text is empty; the text decides, so it counts as no address. The
    // next array is the opposite case, a text with no NUL in its field.
    std::vector<String_t> noAddr = {stringOf("", 5), stringOf("", 0)};
    std::vector<String_t> unended = {stringOf(std::string(256, 'y'), 256), stringOf("", 0)};
    for (Case const& c : std::vector<Case>{{TAG_NODES, two.data(), -215},
                                           {TAG_NODES, empty.data(), -3},
                                           {TAG_NODES, unknown.data(), -3},
                                           {TAG_ADDRS, twoAddrs.data(), -215},
                                           {TAG_ADDRS, noAddr.data(), -3},
                                           {TAG_ADDRS, unended.data(), -3},
                                           {TAG_TYPE, node.data(), -34},
                                           {TAG_NODES, nullptr, -3}})
        EXPECT_EQ(c.expected, platformAddSetMember(alpha, c.tag, c.value)) << std::hex << c.tag;

    // Deletion deregisters on the switch and leaves the object.
    ASSERT_EQ(0, platformDelete(alpha));
    EXPECT_EQ(alpha, platformNamed(session, "alpha"));
    EXPECT_NE(0, record(session, alpha, &r));
    // A failed query must leave the pointer null; r still held the address of a record already
    // freed.
    EXPECT_EQ(nullptr, r);
    EXPECT_EQ(-3, platformDelete(nullptr));
}

TEST_F(PlatformSim, PlatformServiceOffGives1507AndTheServiceCheckStopsChanges) {
    sdd* fabric = nullptr;
    Session* session = openAt(12300, &fabric);
    ASSERT_NE(nullptr, session);
    int count = 0;
    // Discovery runs while the service is on, because the test needs alpha's object for the calls
    // made after it goes off.
    ASSERT_EQ(0, platformDiscover(fabric, &count));
    sdd* alpha = platformNamed(session, "alpha");
    ASSERT_NE(nullptr, alpha);

    // The switch refuses a set-info change alone.
    ASSERT_TRUE(sim.overrideStatus(addr(0), 127, -20011, 1));
    std::vector<String_t> address = {stringOf("10.1.1.1", 8), stringOf("", 0)};
    EXPECT_EQ(-1507, platformAddSetMember(alpha, TAG_ADDRS, address.data()));

    ASSERT_TRUE(sim.modify(addr(0), "set platform-service 0"));
    ObjTypePlatform in;
    std::memset(&in, 0, sizeof in);
    in.PlatformName = stringOf("gamma", 5);
    OID_t out;
    EXPECT_EQ(-1507, platformCreate(fabric, reinterpret_cast<ObjTypeGeneric*>(&in), &out));
    EXPECT_EQ(-1507, platformDiscover(fabric, &count));
    // A failed discovery sets the count to 0 and empties the fabric's set, but alpha's object
    // lives on and is used below.
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, fabric->setSize("setPlatform"));
    EXPECT_EQ(-1507, platformDelete(alpha));
    ObjTypePlatform* r = nullptr;
    EXPECT_EQ(-1507, record(session, alpha, &r));
    EXPECT_EQ(nullptr, r);

    // The service check fails: -36, and nothing further goes to the switch.
    uint64_t since = lastSeq();
    EXPECT_EQ(-36, platformAddAttribute(alpha, TAG_TYPE, nullptr));
    EXPECT_EQ(-36, platformAddSetMember(alpha, TAG_ADDRS, address.data()));
    EXPECT_EQ(-36, platformRemoveSetMember(alpha, TAG_ADDRS, address.data()));
    // One call of procedure 40 for each of the three changes, and no 127: each change asks about
    // the service afresh and stops there.
    EXPECT_EQ(3u, callsOf(40, since));
    EXPECT_EQ(0u, callsOf(127, since));

    ASSERT_TRUE(sim.modify(addr(0), "set platform-service 1"));
    ASSERT_EQ(0, platformDiscover(fabric, &count));
    // Four again: the refused creation of gamma and the refused deletion of alpha left the
    // registry as it was.
    EXPECT_EQ(4, count);
}

}  // namespace
