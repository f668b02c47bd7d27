// The adapter cache on sessions of the simulated fabric: the adapter list
// loaded in pages, adapter records, the links of N-ports and nodes, the
// marks events and notices leave, and what is shared between sessions.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fdmi/FDMIManager.h"
#include "foundation/WWNUtil.h"
#include "support/sim_session_test.h"
#include "switchcalls/RawEventInfo.h"
#include "zelt/events/EventManager.h"
#include "zelt/session/Session.h"

namespace {

// Each test's text is appended to one fixed fabric, login and switch, so callers pass only the
// lines that differ and end every line with a newline.
std::string scenario(std::string const& lines) {
    return "fabric 10:00:00:05:1e:00:f2:00\nuser admin password 4\nswitch .1 10:00:00:05:1e:00:f2:01\n" + lines;
}

// Three adapters share the node name 20:00:00:00:c9:00:00:01, but only the first has ports. The
// second carries attributes 1 and 11 with two-byte values, and the first adapter's second port has
// a two-byte speed, so one scenario covers both well-formed and undersized values. The third has
// no attributes at all.
const char* const kTwoPorts = R"(
hba 21:00:00:00:c9:00:00:01 20:00:00:00:c9:00:00:01
hba-port 21:00:00:00:c9:00:00:01 10:00:00:00:c9:00:00:01
hba-port 21:00:00:00:c9:00:00:01 10:00:00:00:c9:00:00:02
hba-attr 21:00:00:00:c9:00:00:01 2 Acme
hba-attr 21:00:00:00:c9:00:00:01 3 SN-42
hba-attr 21:00:00:00:c9:00:00:01 4 LP9002
hba-attr 21:00:00:00:c9:00:00:01 5 "Fibre Channel adapter"
hba-attr 21:00:00:00:c9:00:00:01 6 hw3
hba-attr 21:00:00:00:c9:00:00:01 7 drv7
hba-attr 21:00:00:00:c9:00:00:01 8 rom8
hba-attr 21:00:00:00:c9:00:00:01 9 1.92A1
hba-attr 21:00:00:00:c9:00:00:01 10 "Solaris 9"
hba-attr 21:00:00:00:c9:00:00:01 11 u32:2048
hba-attr 21:00:00:00:c9:00:00:01 12 ignored
hba-port-attr 21:00:00:00:c9:00:00:01 10:00:00:00:c9:00:00:01 1 hex:00000100
hba-port-attr 21:00:00:00:c9:00:00:01 10:00:00:00:c9:00:00:01 2 u32:3
hba-port-attr 21:00:00:00:c9:00:00:01 10:00:00:00:c9:00:00:01 3 u32:2
hba-port-attr 21:00:00:00:c9:00:00:01 10:00:00:00:c9:00:00:01 4 u32:2112
hba-port-attr 21:00:00:00:c9:00:00:01 10:00:00:00:c9:00:00:01 5 /dev/fc0
hba-port-attr 21:00:00:00:c9:00:00:01 10:00:00:00:c9:00:00:02 2 hex:0003
hba 21:00:00:00:c9:00:00:02 20:00:00:00:c9:00:00:01
hba-attr 21:00:00:00:c9:00:00:02 1 hex:0102
hba-attr 21:00:00:00:c9:00:00:02 11 hex:0800
hba 21:00:00:00:c9:00:00:03 20:00:00:00:c9:00:00:01
)";

// The struct starts zeroed and at most size minus one characters are copied, so the text stays
// terminated. Lookups here pass session 0; the session id checked in the results therefore comes
// from the session the call was made on.
OID_t oid(char const* text, uint32_t session = 0) {
    OID_t o{};
    std::strncpy(o.oid, text, sizeof o.oid - 1);
    o.sessionId = session;
    return o;
}

// Tests call start() first, then drive the manager through mgr() and compare its results with what
// pages() finds in the simulator's journal. That pairing shows whether an answer came from the
// cache or cost switch traffic.
class FdmiCache : public orvtest::SimSessionTest {
protected:
    // A fatal assertion returns only from this function, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. The journal is cleared last so that the traffic of opening the
    // session is not counted by a test.
    void start(std::string const& lines) {
        ASSERT_NO_FATAL_FAILURE(loadText(scenario(lines)));
        ASSERT_NE(nullptr, s1 = open(0));
        sim.clearJournal(block());
    }
    // The adapter pages the switch was asked for, with the count each answered.
    std::vector<long long> pages() {
        std::vector<long long> out;
        // Entries add up from the last clearJournal() on, so a test either compares totals before
        // and after a step or clears the journal again.
        for (auto const& e : sim.journalOf(addr(0), 128))
            if (e.num("arg.code") == 256) out.push_back(e.num("res.resp.next.len"));
        return out;
    }
    // Looked up on each call instead of being kept, because a test may dispose of the manager and
    // then need the new one.
    FDMIManager* mgr() { return FDMIManager::instance(); }

    Session* s1 = nullptr;
};

// A page of 200 cannot tell whether more adapters follow, so the load asks again until a page
// comes back short. 450 adapters end with the page of 50 and need no fourth request, while exactly
// 200 need a second request, answered with 0.
TEST_F(FdmiCache, TheAdapterListLoadsInPagesOf200) {
    struct Case {
        int adapters;
        std::vector<long long> pages;
    };
    for (Case c : {Case{450, {200, 200, 50}}, Case{200, {200, 0}}}) {
        ASSERT_NO_FATAL_FAILURE(start("hba-gen " + std::to_string(c.adapters) + "\n"));
        ASSERT_EQ(0, mgr()->buildHierarchy(s1));
        EXPECT_EQ(c.pages, pages());
        std::vector<ObjTypeGeneric*> records;
        ASSERT_EQ(0, mgr()->getAllHBAObjects(s1, records));
        EXPECT_EQ(size_t(c.adapters), records.size());
        for (ObjTypeGeneric* r : records) EXPECT_EQ(0, orvFreeObject(r));
        // Both cases load a fabric with the same WWN, so the first one's API state and simulated
        // fabric are taken down before start() runs again and replaces s1.
        OrvAPI_ShutdownOrvaneAPI();
        sim.unload(fab.block);
    }
}

TEST_F(FdmiCache, ATwoPortAdapterGivesItsExactRecordAndLinks) {
    ASSERT_NO_FATAL_FAILURE(start(kTwoPorts));
    ASSERT_EQ(0, mgr()->buildHierarchy(s1));
    uint32_t id = static_cast<uint32_t>(s1->GetSessionID());
    ObjTypeHBA* r = nullptr;
    // The key is the object type in four hex digits followed by the WWN in sixteen: 0007 with
    // 21:00:00:00:c9:00:00:01 gives this text. Ports use 001a and nodes 0004 in the same way.
    ASSERT_EQ(0, mgr()->getHBAObject(s1, oid("000721000000c9000001"), &r));
    EXPECT_EQ(7, r->objType);
    EXPECT_STREQ("000721000000c9000001", r->oid.oid);
    EXPECT_EQ(id, r->oid.sessionId);
    unsigned char wwn[8] = {0x21, 0, 0, 0, 0xc9, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(wwn, r->WWN, 8));
    EXPECT_STREQ("001a10000000c9000001", r->Port[0].oid);
    EXPECT_STREQ("001a10000000c9000002", r->Port[1].oid);
    EXPECT_EQ(id, r->Port[1].sessionId);
    // An empty entry ends the port list, so a reader walks it without a count.
    EXPECT_STREQ("", r->Port[2].oid);
    // The port array begins at the first byte after the struct. The one orvFreeObject(r) below
    // releases both, and r->Port must not be freed by itself.
    EXPECT_EQ(reinterpret_cast<char*>(r + 1), reinterpret_cast<char*>(r->Port));  // in the same block
    EXPECT_STREQ("000420000000c9000001", r->Node.oid);
    EXPECT_EQ(id, r->Node.sessionId);
    EXPECT_STREQ("Acme", r->Manufacturer.text);
    // The length leaves out the terminating zero: "Acme" counts 4.
    EXPECT_EQ(4u, r->Manufacturer.length);
    EXPECT_STREQ("SN-42", r->SerialNumber.text);
    EXPECT_STREQ("LP9002", r->Model.text);
    EXPECT_STREQ("Fibre Channel adapter", r->ModelDescription.text);
    EXPECT_STREQ("hw3", r->HardwareVersion.text);
    EXPECT_STREQ("drv7", r->DriverVersion.text);
    EXPECT_STREQ("rom8", r->ROMVersion.text);
    EXPECT_STREQ("1.92A1", r->FirmwareVersion.text);
    EXPECT_STREQ("Solaris 9", r->OSNameAndVersion.text);
    EXPECT_EQ(2048u, r->MaxCTPayload);
    EXPECT_EQ(nullptr, r->VendorSpecificData);
    EXPECT_EQ(0, orvFreeObject(r));

    // Too short to be a node name or a number: ignored.
    ASSERT_EQ(0, mgr()->getHBAObject(s1, oid("000721000000c9000002"), &r));
    // The node comes from the adapter's own hba line, not from its two-byte attribute 1. Read as a
    // number, hex:0800 would be 2048, yet MaxCTPayload stays 0.
    EXPECT_STREQ("000420000000c9000001", r->Node.oid);
    EXPECT_EQ(0u, r->MaxCTPayload);
    EXPECT_STREQ("", r->Port[0].oid);
    EXPECT_EQ(0, orvFreeObject(r));

    ObjTypeNPort np{};
    mgr()->getHBAInfo(s1, oid("001a10000000c9000001"), &np);
    EXPECT_STREQ("000721000000c9000001", np.HBA.oid);
    EXPECT_EQ(id, np.HBA.sessionId);
    EXPECT_EQ(3u, np.SupportedSpeed);
    EXPECT_EQ(2112u, np.MaxFrameSize);
    EXPECT_STREQ("/dev/fc0", np.OsDeviceName.text);
    EXPECT_EQ(8u, np.OsDeviceName.length);
    // The attribute bytes are 00 00 01 00, so the entry at index 2 is the one that is set.
    EXPECT_EQ(1, np.SupportedFC4Type[2]);
    mgr()->getHBAInfo(s1, oid("001a10000000c9000002"), &np);
    EXPECT_STREQ("000721000000c9000001", np.HBA.oid);
    // The link to the adapter is still filled in: a value of the wrong size costs only its own
    // field.
    EXPECT_EQ(0x8000u, np.SupportedSpeed);  // a two-byte speed is ignored
    // np still holds the previous port's values here. An unknown port must overwrite them with an
    // empty adapter OID and speed 0, where a known port without a usable speed gives 0x8000.
    mgr()->getHBAInfo(s1, oid("001a10000000c9000009"), &np);
    EXPECT_STREQ("", np.HBA.oid);
    EXPECT_EQ(0u, np.SupportedSpeed);

    // This form returns an array ended by a null pointer. The caller frees each record and then
    // the array, as these are separate blocks.
    ObjTypeHBA** all = nullptr;
    ASSERT_EQ(0, mgr()->getAllHBAObjects(s1, &all));
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(nullptr, all[i]);
        EXPECT_EQ(0, orvFreeObject(all[i]));
    }
    EXPECT_EQ(nullptr, all[3]);
    EXPECT_EQ(0, orvFreeObject(all));

    // Starts with a non-empty text so that a call that wrote nothing would not pass.
    OID_t hbaOid = oid("x");
    mgr()->getHBAOid(s1, oid("001a10000000c9000002"), hbaOid);
    EXPECT_STREQ("000721000000c9000001", hbaOid.oid);

    // Three adapters of one node; at most max are copied, then the ending entry.
    OID_t node = oid("000420000000c9000001");
    EXPECT_EQ(3, mgr()->getNumberOfHBAs(s1, node));
    OID_t set[4];
    // The fill shows which entries the call touched. With max 2 it writes two OIDs and the ending
    // entry in set[2], so the caller's buffer needs max + 1 entries; set[3] keeps its 'z'.
    std::memset(set, 'z', sizeof set);
    OID_t* out = set;
    EXPECT_EQ(2, mgr()->getHBAOidSet(s1, node, 2, out));
    EXPECT_STREQ("000721000000c9000001", set[0].oid);
    EXPECT_STREQ("000721000000c9000002", set[1].oid);
    EXPECT_STREQ("", set[2].oid);
    EXPECT_EQ('z', set[3].oid[0]);
    std::memset(set, 'z', sizeof set);
    // With max 0 not even the ending entry is written, so the buffer must not be read after such a
    // call.
    EXPECT_EQ(0, mgr()->getHBAOidSet(s1, node, 0, out));
    EXPECT_EQ('z', set[0].oid[0]);
}

TEST_F(FdmiCache, AnAdapterTheCacheDoesNotHoldIsFetchedOtherTypesAreRefused) {
    ASSERT_NO_FATAL_FAILURE(start(kTwoPorts));
    ASSERT_EQ(0, mgr()->buildHierarchy(s1));
    // Added after the build, so the switch knows this adapter while the cache does not. The
    // journal is cleared next, so that a reload would show up as a page.
    ASSERT_TRUE(sim.modify(addr(0), "hba 21:00:00:00:c9:00:00:09 20:00:00:00:c9:00:00:09"));
    sim.clearJournal(block());
    ObjTypeHBA* r = nullptr;
    ASSERT_EQ(0, mgr()->getHBAObject(s1, oid("000721000000c9000009"), &r));
    EXPECT_STREQ("000721000000c9000009", r->oid.oid);
    EXPECT_EQ(0, orvFreeObject(r));
    EXPECT_TRUE(pages().empty());  // fetched alone, no reload
    // Type 0002 and an empty text are both refused with -3, as neither is an adapter key. A
    // missing session gives -21 even though the key is valid.
    EXPECT_EQ(-3, mgr()->getHBAObject(s1, oid("000210000000c9000009"), &r));
    EXPECT_EQ(-3, mgr()->getHBAObject(s1, oid(""), &r));
    EXPECT_EQ(-21, mgr()->getHBAObject(nullptr, oid("000721000000c9000009"), &r));
}

TEST_F(FdmiCache, ReadsBeforeTheFabricIsBuiltAreRefusedAndBuildingEnablesItThen) {
    ASSERT_NO_FATAL_FAILURE(start(kTwoPorts));
    ObjTypeHBA* r = nullptr;
    // Before buildHierarchy() a record read fails with -36, but the OID set and the count simply
    // answer 0. A caller cannot tell that 0 from a node without adapters.
    EXPECT_EQ(-36, mgr()->getHBAObject(s1, oid("000721000000c9000001"), &r));
    OID_t set[2];
    OID_t* out = set;
    std::memset(set, 'z', sizeof set);
    EXPECT_EQ(0, mgr()->getHBAOidSet(s1, oid("000420000000c9000001"), 1, out));
    // Nothing was found, but max is 1, so the ending entry is still written.
    EXPECT_STREQ("", set[0].oid);
    EXPECT_EQ(0, mgr()->getNumberOfHBAs(s1, oid("000420000000c9000001")));
    ASSERT_NE(nullptr, mgr()->handlerOf(s1));  // the reads made the handler
    EXPECT_FALSE(mgr()->handlerOf(s1)->enabled());
    EXPECT_TRUE(pages().empty());

    ASSERT_EQ(0, mgr()->buildHierarchy(s1));
    EXPECT_TRUE(mgr()->handlerOf(s1)->enabled());
    // Three adapters make a short first page, so the whole load is one request. The count must
    // still be 1 after the second session builds.
    EXPECT_EQ(1u, pages().size());
    ASSERT_EQ(0, mgr()->getHBAObject(s1, oid("000721000000c9000001"), &r));
    EXPECT_EQ(0, orvFreeObject(r));

    // A second session of the fabric finds it built and shares it; each
    // session that builds a record holds the adapter's object.
    Session* s2 = open(0);
    ASSERT_NE(nullptr, s2);
    EXPECT_EQ(0, mgr()->buildHierarchy(s2));
    EXPECT_EQ(1u, pages().size());
    ASSERT_EQ(0, mgr()->getHBAObject(s2, oid("000721000000c9000001"), &r));
    // The record carries the id of the session that asked, although both sessions read one shared
    // handler.
    EXPECT_EQ(s2->GetSessionID(), r->oid.sessionId);
    EXPECT_EQ(0, orvFreeObject(r));
    EXPECT_NE(nullptr, s1->FindObject("000721000000c9000001"));
    EXPECT_NE(nullptr, s2->FindObject("000721000000c9000001"));
    EXPECT_EQ(mgr()->handlerOf(s1), mgr()->handlerOf(s2));
}

TEST_F(FdmiCache, EventsAndNoticesOnlyMarkTheCacheTheNextReadReloads) {
    ASSERT_NO_FATAL_FAILURE(start(kTwoPorts));
    // Taken before this test first calls mgr(), because creating the manager is what adds the two
    // callbacks.
    size_t before = EventManager::instance()->rawCallbackCount();
    ASSERT_EQ(0, mgr()->buildHierarchy(s1));
    EXPECT_EQ(before + 2, EventManager::instance()->rawCallbackCount());  // types 195 and 161
    size_t loads = pages().size();

    // An HBA event of a switch no handler is keyed by marks every fabric.
    API_eventInfoType event{};
    event.eventType = 195;
    unsigned char reporter[8] = {0x10, 0, 0, 5, 0x1e, 0, 0xf2, 0x01};
    std::memcpy(event.reporterWwn, reporter, 8);
    FDMIManager::fdmiEventCallback(&event);
    // The event clears loaded(), and the next record read pays for it with one more page. The
    // notices below set refreshPending() instead, which the next read of the links clears.
    EXPECT_FALSE(mgr()->handlerOf(s1)->loaded());
    EXPECT_EQ(loads, pages().size());  // events do no switch traffic
    ObjTypeHBA* r = nullptr;
    ASSERT_EQ(0, mgr()->getHBAObject(s1, oid("000721000000c9000001"), &r));
    EXPECT_EQ(0, orvFreeObject(r));
    EXPECT_EQ(loads + 1, pages().size());

    OID_t fabric = oid(s1->GetFabricOIDText().c_str());
    EXPECT_EQ(0, mgr()->connectionLost(fabric));
    EXPECT_TRUE(mgr()->handlerOf(s1)->refreshPending());
    EXPECT_EQ(3, mgr()->getNumberOfHBAs(s1, oid("000420000000c9000001")));  // links rebuilt first
    EXPECT_FALSE(mgr()->handlerOf(s1)->refreshPending());
    // The OID passed names no fabric, and the handler is still marked.
    EXPECT_EQ(0, mgr()->fabricChanged(oid("unused")));
    EXPECT_TRUE(mgr()->handlerOf(s1)->refreshPending());
}

TEST_F(FdmiCache, AFailedPageLeavesTheCacheEmptyAndUnloaded) {
    // 250 adapters need two pages, so the failure comes after 200 entries have already arrived.
    ASSERT_NO_FATAL_FAILURE(start("hba-gen 250\nset fdmi-fail-later-pages 1\n"));
    EXPECT_EQ(-1, mgr()->buildHierarchy(s1));
    EXPECT_EQ(std::vector<long long>({200, 0}), pages());
    EXPECT_FALSE(mgr()->handlerOf(s1)->loaded());
    // The 200 entries of the good first page are dropped too, so a partial list is not mistaken
    // for the whole one.
    EXPECT_EQ(0u, mgr()->handlerOf(s1)->entryCount());

    // The next read tries again.
    ASSERT_TRUE(sim.modify(addr(0), "set fdmi-fail-later-pages 0"));
    ObjTypeHBA* r = nullptr;
    ASSERT_EQ(0, mgr()->getHBAObject(s1, oid("00072100000000000001"), &r));
    EXPECT_EQ(0, orvFreeObject(r));
    // All 250 entries are back, so this read loaded the complete list and did not fetch the one
    // adapter alone.
    EXPECT_EQ(250u, mgr()->handlerOf(s1)->entryCount());
}

TEST_F(FdmiCache, APageThatDoesNotMoveOnEndsTheLoad) {
    ASSERT_NO_FATAL_FAILURE(start("hba-gen 250\nset fdmi-repeat-page 1\n"));
    ASSERT_EQ(0, mgr()->buildHierarchy(s1));
    // A full page normally leads to another request, so a switch repeating the same page could
    // keep the load going forever. The second page brings nothing new and ends it, without an
    // error and with the 200 distinct adapters held.
    EXPECT_EQ(std::vector<long long>({200, 200}), pages());
    EXPECT_TRUE(mgr()->handlerOf(s1)->loaded());
    EXPECT_EQ(200u, mgr()->handlerOf(s1)->entryCount());
}

}  // namespace

// An event that marks the cache while the adapter pages are read leaves it to
// be read again (what came may predate the event); a delivery still in
// flight when the manager is disposed brings no manager back.
TEST_F(FdmiCache, AnEventDuringALoadLeavesTheCacheToBeReadAgain) {
    ASSERT_NO_FATAL_FAILURE(start(kTwoPorts));
    ASSERT_EQ(0, mgr()->buildHierarchy(s1));
    FDMIManager::FdmiFabricHandler* h = mgr()->handlerOf(s1);
    ASSERT_TRUE(h->loaded());
    // Delays one call of procedure 128 by a second. The event is sent after 400 ms, which leaves
    // the thread time to reach the call and about 600 ms before the answer.
    ASSERT_EQ("ok 1", sim.command("fault " + block() + " delay 1000 proc 128 times 1"));
    // Calls the handler's load directly, so it runs although the cache is already loaded.
    std::thread reader([&] { h->init(s1->GetConxHandle()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    API_eventInfoType event{};
    event.eventType = 195;
    unsigned char reporter[8] = {0x10, 0, 0, 5, 0x1e, 0, 0xf2, 0x00};
    std::memcpy(event.reporterWwn, reporter, 8);
    FDMIManager::fdmiEventCallback(&event);
    // The load has to be over before the flags are read, or the check could see a state from the
    // middle of it.
    reader.join();
    EXPECT_FALSE(h->loaded()) << "a load that overlapped an event counts as loaded";
    // The entries read are kept; only the loaded mark is withheld, so the next read asks the
    // switch again.
    EXPECT_EQ(3u, h->entryCount());
}

TEST_F(FdmiCache, ADeliveryAfterDisposalMakesNoManager) {
    ASSERT_NO_FATAL_FAILURE(start(kTwoPorts));
    ASSERT_NE(nullptr, mgr());
    // Counted with the manager in place, so the total includes its two callbacks: dispose() takes
    // away 2 and a new manager restores the same total.
    size_t raw = EventManager::instance()->rawCallbackCount();
    FDMIManager::dispose();
    EXPECT_EQ(raw - 2, EventManager::instance()->rawCallbackCount());
    API_eventInfoType event{};
    event.eventType = 161;
    FDMIManager::fdmiEventCallback(&event);
    // Asks exists(), because mgr() would itself create a manager and hide the result.
    EXPECT_FALSE(FDMIManager::exists()) << "the event callback made a manager again";
    ASSERT_NE(nullptr, mgr());
    EXPECT_EQ(raw, EventManager::instance()->rawCallbackCount());
}
