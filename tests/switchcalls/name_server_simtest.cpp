// Name-server calls against the simulated fabric's name server: each query's
// request field and the block it hands back, the walk with GA_NXT, the
// registrations and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "switchcalls/NameServerCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "support/switch_call_test.h"

namespace {

using orvtest::Wwn8;

// The table of names the checks compare against. kPortA1 and kPortA2 sit on the node kNodeA and
// answer at port ids 0x010100 and 0x010200; kPortB answers at 0x030100. They have to agree with
// the scenario loaded in SetUp, so a change there needs the same change here.
const Wwn8 kPortA1("21:00:00:e0:8b:0c:00:01");
const Wwn8 kPortA2("21:00:00:e0:8b:0c:00:02");
const Wwn8 kPortB("21:00:00:e0:8b:0c:00:03");
const Wwn8 kNodeA("20:00:00:e0:8b:0c:00:00");
const Wwn8 kSwitchPort0("20:00:00:05:1e:0c:01:00");

// Takes the size from the block's own record, because the calls hand out untyped memory. The kind
// is fetched but not compared. EXPECT is used since gtest's ASSERT macros cannot stand in a
// function that returns a value.
unsigned blockSize(void* block) {
    int kind = 0;
    unsigned count = 0;
    EXPECT_TRUE(tnxBlockInfo(block, &kind, &count));
    return count;
}

class NameServer : public orvtest::SwitchCallTest {
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so a start that failed does
    // not lead into calls on the handle.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("switch_details.scn")); }
    // The journal grows until clearJournal, so a count taken here covers everything since the last
    // clear, not just the latest call.
    std::vector<fsim::JournalEntry> nsCalls() { return sim.journalOf(addr(0), 60); }
};

TEST_F(NameServer, GaNextWalksTheEntriesAndWraps) {
    uint32_t id = 0;
    std::vector<uint32_t> seen;
    // Four rounds over three entries: each answer's port id is the key of the next query, so 0
    // leads to 0x010100, then 0x010200, then 0x030100, and the fourth round shows the wrap to the
    // first.
    for (int i = 0; i < 4; ++i) {
        void* block = nullptr;
        ASSERT_EQ(0, snsGetAllNext(handle, id, &block));
        // The size is settled before the cast, so the fields below are read from a block that
        // really holds a whole entry.
        ASSERT_EQ(sizeof(snsEntry), blockSize(block));
        snsEntry* e = static_cast<snsEntry*>(block);
        id = e->portId;
        seen.push_back(id);
        // True in the first and the last round, so the entry reached by wrapping has its fields
        // checked as well.
        if (id == 0x010100) {
            EXPECT_EQ(0, std::memcmp(kPortA1.b, e->portName, 8));
            EXPECT_EQ(0, std::memcmp(kNodeA.b, e->nodeName, 8));
            EXPECT_EQ(8u, e->symPortNameLen);
            // Compared over the counted length, without relying on a NUL after the name.
            EXPECT_EQ(0, std::memcmp("hostA-p1", e->symPortName, 8));
            EXPECT_EQ(5u, e->symNodeNameLen);
            EXPECT_EQ(0, std::memcmp(kSwitchPort0.b, e->fabricPortName, 8));
            EXPECT_EQ(1, e->portType);
        }
        // The block belongs to the caller and e points into it, so the id for the next round has
        // to be copied out before this.
        freeMemoryObject(block);
    }
    EXPECT_EQ(std::vector<uint32_t>({0x010100, 0x010200, 0x030100, 0x010100}), seen);
    auto calls = nsCalls();
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ("", calls[0].get("arg.port_id"));  // zero bytes print as an empty text
    // The second request carries the first answer's id, one byte per pair with the highest first:
    // 0x010100 prints as 01:01:00.
    EXPECT_EQ("01:01:00", calls[1].get("arg.port_id"));
}

TEST_F(NameServer, EachQueryPlacesItsKeyAndHandsOutItsValue) {
    // One row per query: call runs it, code is the command the journal must show, and check looks
    // into the block. A null field means the row does not compare the request's key.
    struct Case {
        const char* name;
        int code;
        std::function<int(void**)> call;
        const char* field;  // request field the key went to
        std::string key;
        unsigned size;      // bytes of the block handed out
        std::function<void(unsigned char*)> check;
    } cases[] = {
        {"GPN_ID", 0x112, [&](void** o) { return snsGetPortNameByPortId(handle, 0x010200, o); }, "arg.port_id",
         "01:02:00", 8, [](unsigned char* b) { EXPECT_EQ(0, std::memcmp(kPortA2.b, b, 8)); }},
        {"GNN_ID", 0x113, [&](void** o) { return snsGetNodeNameByPortId(handle, 0x010200, o); }, "arg.port_id",
         "01:02:00", 8, [](unsigned char* b) { EXPECT_EQ(0, std::memcmp(kNodeA.b, b, 8)); }},
        {"GCS_ID", 0x114, [&](void** o) { return snsGetClassOfServiceByPortId(handle, 0x030100, o); }, "arg.port_id",
         "03:01:00", 4, [](unsigned char* b) { EXPECT_EQ(8u, *reinterpret_cast<uint32_t*>(b)); }},
        {"GFT_ID", 0x117, [&](void** o) { return snsGetFC4TypesByPortId(handle, 0x030100, o); }, nullptr, "", 32,
         [](unsigned char* b) { EXPECT_EQ(1, b[2]); }},
        {"GSPN_ID", 0x118, [&](void** o) { return snsGetSymbolicPortNameByPortId(handle, 0x010100, o); }, nullptr, "",
         sizeof(snameEntry),
         [](unsigned char* b) {
             // The symbolic name comes with its length in front; the block always has the size of
             // the whole structure, however short the name is.
             snameEntry* e = reinterpret_cast<snameEntry*>(b);
             EXPECT_EQ(8u, e->length);
             EXPECT_EQ(0, std::memcmp("hostA-p1", e->name, 8));
         }},
        {"GPT_ID", 0x11a, [&](void** o) { return snsGetPortTypeByPortId(handle, 0x010100, o); }, nullptr, "", 1,
         [](unsigned char* b) { EXPECT_EQ(1, b[0]); }},
        {"GFPN_ID", 0x11c, [&](void** o) { return snsGetFXPortNameByPortId(handle, 0x010100, o); }, nullptr, "", 8,
         [](unsigned char* b) { EXPECT_EQ(0, std::memcmp(kSwitchPort0.b, b, 8)); }},
        {"GHA_ID", 0x11d, [&](void** o) { return snsGetHardAddressByPortId(handle, 0x010100, o); }, nullptr, "", 4,
         [](unsigned char*) {}},
        {"GID_PN", 0x121, [&](void** o) { return snsGetPortIdByPortName(handle, kPortB.b, o); }, "arg.port_name",
         kPortB.text(), 4, [](unsigned char* b) { EXPECT_EQ(0x030100u, *reinterpret_cast<uint32_t*>(b)); }},
        {"GIPP_PN", 0x12b, [&](void** o) { return snsGetIPPortByPortName(handle, kPortB.b, o); }, "arg.port_name",
         kPortB.text(), 16, [](unsigned char*) {}},
        {"GID_NN", 0x131, [&](void** o) { return snsGetPortIdByNodeName(handle, kNodeA.b, o); }, "arg.node_name",
         kNodeA.text(), 16,
         [](unsigned char* b) {
             // Two ports share kNodeA, so the list is two entries of 8 bytes, 16 in all. The
             // control byte is 0 on the first and 0x80 on the last, which is how a reader finds
             // the end.
             snsPortIdList* l = reinterpret_cast<snsPortIdList*>(b);
             EXPECT_EQ(0x010100u, l[0].portId);
             EXPECT_EQ(0u, l[0].control);
             EXPECT_EQ(0x010200u, l[1].portId);
             EXPECT_EQ(0x80u, l[1].control);
         }},
        {"GSNN_NN", 0x139, [&](void** o) { return snsGetSymbolicNodeNameByNodeName(handle, kNodeA.b, o); },
         "arg.node_name", kNodeA.text(), sizeof(snameEntry),
         [](unsigned char* b) { EXPECT_EQ(5u, reinterpret_cast<snameEntry*>(b)->length); }},
        {"GIPA_NN", 0x136, [&](void** o) { return snsGetIPAByNodeName(handle, kNodeA.b, o); }, nullptr, "", 8,
         [](unsigned char*) {}},
        {"GID_FT", 0x171, [&](void** o) { return snsGetPortIdByFC4Type(handle, 8, o); }, "arg.fc4_type", "8", 24,
         [](unsigned char* b) { EXPECT_EQ(0x030100u, reinterpret_cast<snsPortIdList*>(b)[2].portId); }},
        {"GPN_FT", 0x172, [&](void** o) { return snsGetPortNameByFC4Type(handle, 8, o); }, nullptr, "", 48,
         [](unsigned char* b) {
             // Three ports match type 8 and the block has 48 bytes, so each entry takes 16: the
             // port id and the name, found here at index 1 for the second port.
             snsWwnEntry* e = reinterpret_cast<snsWwnEntry*>(b);
             EXPECT_EQ(0x010200u, e[1].portId);
             EXPECT_EQ(0, std::memcmp(kPortA2.b, e[1].wwn, 8));
         }},
        {"GNN_FT", 0x173, [&](void** o) { return snsGetNodeNameByFC4Type(handle, 8, o); }, nullptr, "", 48,
         [](unsigned char* b) { EXPECT_EQ(0, std::memcmp(kNodeA.b, reinterpret_cast<snsWwnEntry*>(b)[0].wwn, 8)); }},
        {"GID_PT", 0x1a1, [&](void** o) { return snsGetPortIdByPortType(handle, 1, o); }, "arg.port_type", "1", 24,
         [](unsigned char*) {}},
        {"one entry", 0x1001, [&](void** o) { return snsGetAllByPortId(handle, 0x030100, o); }, "arg.port_id",
         "03:01:00", sizeof(snsEntry),
         [](unsigned char* b) { EXPECT_EQ(0, std::memcmp(kPortB.b, reinterpret_cast<snsEntry*>(b)->portName, 8)); }},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that the single journal entry expected below can only come from
        // this row's call.
        clearJournal();
        void* block = nullptr;
        // ASSERT ends the whole table at the first query that fails; the row's name in the message
        // tells which one it was.
        ASSERT_EQ(0, c.call(&block)) << c.name;
        ASSERT_NE(nullptr, block) << c.name;
        // Comes before check, whose casts and indexes depend on this size.
        EXPECT_EQ(c.size, blockSize(block)) << c.name;
        c.check(static_cast<unsigned char*>(block));
        EXPECT_EQ(0, freeMemoryObject(block));
        auto calls = nsCalls();
        ASSERT_EQ(1u, calls.size()) << c.name;
        EXPECT_EQ(c.code, calls[0].num("arg.cmd")) << c.name;
        if (c.field != nullptr) {
            EXPECT_EQ(c.key, calls[0].get(c.field)) << c.name << ": " << calls[0].line;
        }
    }
}

TEST_F(NameServer, EmptyAnswersAndRefusals) {
    // Starts as a non-null value that is never dereferenced, so the null checks below prove that
    // the call itself cleared the output.
    void* block = reinterpret_cast<void*>(0x1);
    // No symbolic port name: success without a block.
    EXPECT_EQ(0, snsGetSymbolicPortNameByPortId(handle, 0x010200, &block));
    EXPECT_EQ(nullptr, block);
    // GID_A: the switch answers an empty list.
    EXPECT_EQ(0, snsGetAllDomainIdAreaIdByDomainId(handle, 1, &block));
    EXPECT_EQ(nullptr, block);
    // An unknown port is turned down by the switch, not by the library: the result is -1 and the
    // request still shows in the journal.
    EXPECT_EQ(-1, snsGetPortNameByPortId(handle, 0x010203, &block));
    EXPECT_EQ("01:02:03", nsCalls().back().get("arg.port_id"));
    clearJournal();
    // From here the refusals are local. A query without its key, a registration without data, a
    // missing output, a missing name and a missing handle each give -10021, and the empty journal
    // afterwards shows that none was sent.
    EXPECT_EQ(-10021, ns_calltype1(handle, 0x112, nullptr, &block));
    EXPECT_EQ(-10021, NSSvrRequest(handle, 0x218, nullptr, 0, &block));
    EXPECT_EQ(-10021, NSSvrRequest(handle, 0x112, nullptr, 0, nullptr));
    EXPECT_EQ(-10021, snsGetPortIdByPortName(handle, nullptr, &block));
    EXPECT_EQ(-10021, snsGetAllNext(nullptr, 0, &block));
    EXPECT_TRUE(nsCalls().empty());
    // GA_NXT from 0 is a query like any other.
    EXPECT_EQ(0, ns_calltype1(handle, 0x100, nullptr, &block));
    freeMemoryObject(block);
}

TEST_F(NameServer, AnAnswerToAnotherCommandIsNotSuccess) {
    // Makes the simulated switch answer command 0x121, the port id by port name, as if 0x112 had
    // been asked.
    modify(0, "set ns-arm-0x121 0x112");
    void* block = nullptr;
    // The mismatch has its own result, apart from -10021 for bad arguments and -1 for an unknown
    // port, and no block is handed out.
    EXPECT_EQ(-10024, snsGetPortIdByPortName(handle, kPortB.b, &block));
    EXPECT_EQ(nullptr, block);
}

TEST_F(NameServer, WholeTableInShortEntries) {
    // Starts at -1 so that a count left unwritten could not pass for a result.
    int32_t count = -1;
    snsSimpleEntryStruct* entries = nullptr;
    ASSERT_EQ(0, snsGetNsAll(handle, &count, &entries));
    ASSERT_EQ(3, count);
    EXPECT_EQ(0, std::memcmp(kPortB.b, entries[2].wwn1, 8));
    // The port id is held as separate bytes, highest first, so index 0 of 0x030100 is 0x03.
    EXPECT_EQ(0x03, entries[2].port_id[0]);
    // The entries begin four bytes into the block. Release needs the address of the block itself,
    // so the four bytes are taken off again.
    EXPECT_EQ(0, freeMemoryObject(reinterpret_cast<char*>(entries) - 4));
}

TEST_F(NameServer, SymbolicNameRegistrations) {
    // 255 characters is the longest name accepted. The next call passes the same text with length
    // 256 and is refused for the length alone.
    std::string n255(255, 'n');
    ASSERT_EQ(0, snsSetSPN(handle, 0x030100, n255.c_str(), 255));
    EXPECT_EQ(-10021, snsSetSPN(handle, 0x030100, n255.c_str(), 256));
    void* block = nullptr;
    ASSERT_EQ(0, snsGetSymbolicPortNameByPortId(handle, 0x030100, &block));
    EXPECT_EQ(255u, static_cast<snameEntry*>(block)->length);
    // Index 254 is the last of the 255 characters, so a name cut short on the way would show here.
    EXPECT_EQ('n', static_cast<snameEntry*>(block)->name[254]);
    freeMemoryObject(block);

    // Registered by node name, not by port id, and read back through the matching query.
    ASSERT_EQ(0, snsSetSNN(handle, kNodeA.b, "nodeA", 5));
    ASSERT_EQ(0, snsGetSymbolicNodeNameByNodeName(handle, kNodeA.b, &block));
    EXPECT_EQ(0, std::memcmp("nodeA", static_cast<snameEntry*>(block)->name, 5));
    freeMemoryObject(block);
    EXPECT_EQ(-10021, snsSetSNN(handle, nullptr, "x", 1));
    EXPECT_EQ(-10021, snsSetSNN(handle, kNodeA.b, nullptr, 3));
    // The journal was not cleared in this test, so entry 0 is the very first registration, the
    // 255-character port name.
    auto calls = nsCalls();
    EXPECT_EQ(0x218, calls[0].num("arg.cmd"));
    EXPECT_EQ(0x030100, calls[0].num("arg.sspn.port_id"));
}

}  // namespace
