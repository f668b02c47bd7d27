// The FDMI access against the simulated fabric: adapter pages, one adapter
// and one port copied into typed blocks, the adapter's firmware version, and
// the firmware transfer as the switch receives it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "fdmi/ZIRE_FDMI_Impl.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "support/fake_connection.h"
#include "support/sim_session_test.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/TypedBlocks.h"

namespace {

// The first adapter has two ports and three attributes, with type 9 given twice to show which one
// counts as the firmware version. Its first port has a number and an empty value. The second
// adapter has neither ports nor attributes and covers the empty results.
const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:f1:00
user admin password 4
switch .1 10:00:00:05:1e:00:f1:01
hba 21:00:00:00:c9:00:00:01 20:00:00:00:c9:00:00:01
hba-port 21:00:00:00:c9:00:00:01 10:00:00:00:c9:00:00:01
hba-port 21:00:00:00:c9:00:00:01 10:00:00:00:c9:00:00:02
hba-attr 21:00:00:00:c9:00:00:01 2 Acme
hba-attr 21:00:00:00:c9:00:00:01 9 1.00
hba-attr 21:00:00:00:c9:00:00:01 9 1.92A1
hba-port-attr 21:00:00:00:c9:00:00:01 10:00:00:00:c9:00:00:01 2 u32:8
hba-port-attr 21:00:00:00:c9:00:00:01 10:00:00:00:c9:00:00:01 5 ""
hba 21:00:00:00:c9:00:00:02 20:00:00:00:c9:00:00:02
)";

// The cast is needed because 0xc9 does not fit a signed char, and braces do not allow a narrowing
// conversion.
char kHba1[8] = {0x21, 0, 0, 0, (char)0xc9, 0, 0, 1};
char kHba2[8] = {0x21, 0, 0, 0, (char)0xc9, 0, 0, 2};
char kPort1[8] = {0x10, 0, 0, 0, (char)0xc9, 0, 0, 1};
char kZero[8] = {};

// Each test runs on a connection borrowed from an open session. SetUp loads the fabric, opens the
// session, takes the connection and clears the journal, and TearDown gives the connection back
// before the base class cleans up.
class FdmiAccess : public orvtest::SimSessionTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(loadText(kScenario));
        ASSERT_NE(nullptr, session = open(0));
        conn = ConxUtil::getPrimaryRPCConn(session->GetConxHandle());
        ASSERT_NE(nullptr, conn);
        // Drops the calls made while the session was opened, so the journal holds only what the
        // test itself causes.
        sim.clearJournal(block());
    }
    void TearDown() override {
        // conn is still null when SetUp stopped early. It must be returned while the session
        // exists, as the session supplies the handle.
        if (conn != nullptr) ConxUtil::returnRPCConn(conn, session->GetConxHandle());
        SimSessionTest::TearDown();
    }
    // Procedure 200 as the switch received it: code, flags, block number, length.
    std::vector<std::tuple<long long, long long, long long, long long>> transfers() {
        std::vector<std::tuple<long long, long long, long long, long long>> out;
        for (auto const& e : sim.journalOf(addr(0), 200)) {
            // 11 is the length of "hba.length="; stoll then stops at the first character after the
            // number.
            std::string length = e.line.substr(e.line.find("hba.length=") + 11);
            out.emplace_back(e.num("arg.code"), e.num("arg.resource.word"), e.num("arg.resource.v2"),
                             std::stoll(length));
        }
        return out;
    }

    Session* session = nullptr;
    Fabric_Connection_Impl_RPC* conn = nullptr;
};

TEST_F(FdmiAccess, PagesOfAdaptersEndWithAnEmptyHeadAfterTheLast) {
    ZIRE_FDMI_Impl access(conn);
    FdmiHbaList* page = nullptr;
    ASSERT_EQ(0, access.getNextNHba(kZero, 200, &page));
    // 200 is only an upper limit; the fabric has two adapters.
    ASSERT_EQ(2u, page->count);
    EXPECT_EQ(0, std::memcmp(page->entries[1].wwn1, kHba2, 8));
    EXPECT_EQ(0x20, page->entries[1].wwn2[0]);
    // The caller owns each returned block and frees it with freeMemoryObject, which answers 0 on
    // success.
    EXPECT_EQ(0, freeMemoryObject(page));

    // Asking for what follows the last adapter succeeds with a list whose count is 0. That head is
    // a block of its own and still has to be freed.
    ASSERT_EQ(0, access.getNextNHba(kHba2, 200, &page));
    EXPECT_EQ(0u, page->count);
    EXPECT_EQ(nullptr, page->entries);
    EXPECT_EQ(0, freeMemoryObject(page));

    FdmiHbaBlockList* all = nullptr;
    ASSERT_EQ(0, access.getAllNextNHba(kZero, 1, &all));
    // The limit of 1 cuts the list after the first adapter, which arrives with its ports and
    // attributes.
    ASSERT_EQ(1u, all->count);
    EXPECT_EQ(2u, all->blocks[0].portCount);
    EXPECT_EQ(3u, all->blocks[0].attrCount);
    EXPECT_EQ(0, freeMemoryObject(all));
    ASSERT_EQ(0, access.getAllNextNHba(kHba2, 5, &all));
    EXPECT_EQ(0u, all->count);
    EXPECT_EQ(nullptr, all->blocks);
    EXPECT_EQ(0, freeMemoryObject(all));
}

TEST_F(FdmiAccess, OneAdapterAndOnePortAreCopiedByTheLengthsReceived) {
    ZIRE_FDMI_Impl access(conn);
    FdmiHbaBlock* hba = nullptr;
    ASSERT_EQ(0, access.getOneHba(kHba1, &hba));
    ASSERT_EQ(2u, hba->portCount);
    EXPECT_EQ(0, std::memcmp(hba->ports[0], kPort1, 8));
    ASSERT_EQ(3u, hba->attrCount);
    EXPECT_EQ(2, hba->attrs[0].type);
    EXPECT_EQ(4u, hba->attrs[0].valueLength);  // the switch reports 8, sends 4
    EXPECT_EQ(8, hba->attrs[0].length);
    EXPECT_EQ("Acme", std::string(hba->attrs[0].value, 4));
    // All values lie one after another in the first entry's block.
    EXPECT_EQ(hba->attrs[0].value + 4, hba->attrs[1].value);
    EXPECT_EQ(0, freeMemoryObject(hba));

    // An adapter without ports.
    ASSERT_EQ(0, access.getOneHba(kHba2, &hba));
    EXPECT_EQ(0u, hba->portCount);
    EXPECT_EQ(nullptr, hba->ports);
    EXPECT_EQ(0u, hba->attrCount);
    EXPECT_EQ(0, freeMemoryObject(hba));

    FdmiPortAttrs* port = nullptr;
    ASSERT_EQ(0, access.getOnePort(kHba1, kPort1, &port));
    ASSERT_EQ(2u, port->count);
    EXPECT_EQ(4u, port->entries[0].valueLength);
    // The empty attribute keeps its entry, with length 0 and a null value, so readers must check
    // the length before they touch the value.
    EXPECT_EQ(0u, port->entries[1].valueLength);
    EXPECT_EQ(nullptr, port->entries[1].value);
    EXPECT_EQ(0, freeMemoryObject(port));

    // The switch's refusal is the result and nothing is handed out.
    char unknown[8] = {0x21, 0, 0, 0, 0, 0, 0, 9};
    // A pointer that is neither null nor valid shows that a refused call resets the output to null
    // and does not just leave it alone.
    hba = reinterpret_cast<FdmiHbaBlock*>(0x1);
    EXPECT_EQ(-1, access.getOneHba(unknown, &hba));
    EXPECT_EQ(nullptr, hba);
}

TEST_F(FdmiAccess, FirmwareVersionIsTheLastVersionAttribute) {
    ZIRE_FDMI_Impl access(conn);
    char out[256] = "untouched";
    ASSERT_EQ(0, access.getHbaFirmwareVersion(kHba1, out));
    // Both type 9 attributes are read, "1.00" and then "1.92A1"; the later one wins.
    EXPECT_STREQ("1.92A1", out);
    ASSERT_EQ(0, access.getHbaFirmwareVersion(kHba2, out));
    // An adapter without a version is a success with empty text, whereas a refusal below leaves
    // the buffer as it was.
    EXPECT_STREQ("", out);
    char unknown[8] = {0x21, 0, 0, 0, 0, 0, 0, 9};
    std::strcpy(out, "untouched");
    EXPECT_EQ(-1, access.getHbaFirmwareVersion(unknown, out));
    EXPECT_STREQ("untouched", out);
}

TEST_F(FdmiAccess, ImagesGoInBlocksOf1700WithTheShortLastOneMarked) {
    struct Case {
        int size;
        std::vector<std::tuple<long long, long long, long long, long long>> blocks;  // flags, number, length
    };
    const long long T = 0x133;
    // Flag 2 marks a last block shorter than 1700 bytes. 1701 bytes give a full block 0 without
    // flags and a one-byte block 1 with flag 2; 3400 bytes give two full blocks, and neither is
    // marked.
    std::vector<Case> cases = {
        {1, {{T, 2, 0, 1}}},
        {1700, {{T, 0, 0, 1700}}},
        {1701, {{T, 0, 0, 1700}, {T, 2, 1, 1}}},
        {3400, {{T, 0, 0, 1700}, {T, 0, 1, 1700}}},
    };
    ZIRE_FDMI_Impl access(conn);
    char desc[] = "image.bin";
    for (auto const& c : cases) {
        sim.clearJournal(block());
        std::vector<char> image(static_cast<size_t>(c.size), 'x');
        ASSERT_EQ(0, access.hbaDownload(&kHba1, image.data(), c.size, desc, 4)) << c.size;
        auto seen = transfers();
        // Two more messages than blocks: the description goes first, with flag 1 and no length,
        // and the load goes last under its own code, 0x123.
        ASSERT_EQ(c.blocks.size() + 2, seen.size()) << c.size;
        EXPECT_EQ(std::make_tuple(T, 1LL, 0LL, 0LL), seen.front());
        for (size_t i = 0; i < c.blocks.size(); ++i) EXPECT_EQ(c.blocks[i], seen[i + 1]) << c.size;
        // The option 4 passed to hbaDownload comes back as the flags of the load message.
        EXPECT_EQ(std::make_tuple(0x123LL, 4LL, 0LL, 0LL), seen.back()) << c.size;
    }
    // Without the load option the load carries no flags.
    sim.clearJournal(block());
    char one = 'x';
    ASSERT_EQ(0, access.hbaDownload(&kHba1, &one, 1, desc, 1));
    EXPECT_EQ(std::make_tuple(0x123LL, 0LL, 0LL, 0LL), transfers().back());
}

TEST_F(FdmiAccess, ARefusedBlockOrLoadEndsTheTransferWithTheSwitchCode) {
    ZIRE_FDMI_Impl access(conn);
    char desc[] = "image.bin";
    // 8510 bytes make six blocks, 0 to 5, so a refusal of block 3 leaves two that must not be
    // sent.
    std::vector<char> image(1700 * 5 + 10, 'x');
    ASSERT_TRUE(sim.modify(addr(0), "set hba-fail-block 3"));
    ASSERT_TRUE(sim.modify(addr(0), "set hba-block-status -10350"));
    EXPECT_EQ(-10350, access.hbaDownload(&kHba1, image.data(), static_cast<int>(image.size()), desc, 0));
    auto seen = transfers();
    ASSERT_EQ(5u, seen.size());  // description, blocks 0 to 3; no block 4, no load
    EXPECT_EQ(3, std::get<2>(seen.back()));
    // hbaDownload returns the switch's code unchanged; translating it is a separate step. -43
    // shows a code that ends up as -1000.
    EXPECT_EQ(-224, access.transHBAErrCode(-10350));
    EXPECT_EQ(-13, access.transHBAErrCode(-71001));
    EXPECT_EQ(-1000, access.transHBAErrCode(-43));

    // A refused load is reported, not taken for success.
    sim.clearJournal(block());
    // No block has the number -1, so every block is accepted again and the transfer gets as far as
    // the load.
    ASSERT_TRUE(sim.modify(addr(0), "set hba-fail-block -1"));
    ASSERT_TRUE(sim.modify(addr(0), "set hba-load-status -7"));
    EXPECT_EQ(-7, access.hbaDownload(&kHba1, image.data(), 1, desc, 0));
    EXPECT_EQ(0x123, std::get<0>(transfers().back()));

    // A missing image, a size of 0 and a missing description each give -10021.
    EXPECT_EQ(-10021, access.hbaDownload(&kHba1, nullptr, 1, desc, 0));
    EXPECT_EQ(-10021, access.hbaDownload(&kHba1, image.data(), 0, desc, 0));
    EXPECT_EQ(-10021, access.hbaDownload(&kHba1, image.data(), 1, nullptr, 0));
}

TEST(FdmiAccessOffline, AConnectionOfAnotherFlavourGetsMinus10023) {
    // An HTTP connection needs no simulator here: each call must answer -10023 because the
    // connection is not of the RPC kind.
    orvtest::FakeConnection web(ConnectionDescriptor(
        ProtocolDescriptor::createProtocolDescriptor(ProtocolDescriptor::INT_FAMILY_HTTP(),
                                                     ProtocolDescriptor::INT_TYPE_HTTP()),
        FabricProxyEntry("admin", "password", IPAddress("127.0.0.1")), 0));
    ZIRE_FDMI_Impl access(&web);
    FdmiHbaList* page = nullptr;
    FdmiHbaBlock* hba = nullptr;
    FdmiPortAttrs* port = nullptr;
    FdmiHbaBlockList* all = nullptr;
    char out[256];
    char desc[] = "x";
    char image = 'x';
    EXPECT_EQ(-10023, access.getNextNHba(kZero, 200, &page));
    EXPECT_EQ(-10023, access.getOneHba(kHba1, &hba));
    EXPECT_EQ(-10023, access.getOnePort(kHba1, kPort1, &port));
    EXPECT_EQ(-10023, access.getAllNextNHba(kZero, 1, &all));
    EXPECT_EQ(-10023, access.getHbaFirmwareVersion(kHba1, out));
    EXPECT_EQ(-10023, access.hbaDownload(&kHba1, &image, 1, desc, 0));
    // No connection at all gives the same code as one of the wrong kind.
    ZIRE_FDMI_Impl none(nullptr);
    EXPECT_EQ(-10023, none.getNextNHba(kZero, 200, &page));
}

}  // namespace
