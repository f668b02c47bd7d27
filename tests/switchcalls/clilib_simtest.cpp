// The switch-call core against the simulated fabric: every configuration-
// server query with the request the switch received (simulator journal) and
// the record it hands back; the request cores' status handling, the
// segmentation codes of a failed call and the per-thread last-error text.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <orvane/orvapi.h>

#include "foundation/ObjID.h"
#include "foundation/sdd.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "rpc/RPCConnectionSettings.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/SwitchCallUtil.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"
#include "support/fabricsim_client.h"
#include "support/scenario_test.h"
#include "support/sim_session.h"
#include "connection/ClientSession.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/session/SessionUtil.h"
#include "zelt/session/InitializationMgr.h"


namespace {

// Runs switch calls against the simulator and judges them by the return code, the block handed
// back and the requests the proxy journaled. open() logs in, places the handle in a registered
// session and clears the journal, so that later counts hold just the test's own requests. Tests
// then force statuses or change the fabric with simulator commands, so the order of steps inside a
// test carries meaning. Blocks that a call returns are freed by the test, while the handle goes
// with its session. These enumerators are the switch indexes given to addr(), so RED1 is 2.
enum { BLUE1, BLUE2, RED1, RED2, RED3 };

// Because the constructor takes exactly eight arguments, a name with a byte missing does not
// compile; a plain aggregate would fill the gap with zeros. The calls under test take non-const
// pointers, hence the const_casts at their call sites.
struct W {
    unsigned char b[8];
    explicit W(unsigned char a0, unsigned char a1, unsigned char a2, unsigned char a3, unsigned char a4,
               unsigned char a5, unsigned char a6, unsigned char a7)
        : b{a0, a1, a2, a3, a4, a5, a6, a7} {}
};
const W kRed1(0x10, 0, 0, 0x05, 0x1e, 0, 0x0a, 0x01);
const W kRed2(0x10, 0, 0, 0x05, 0x1e, 0, 0x0a, 0x02);
const W kRed3(0x10, 0, 0, 0x05, 0x1e, 0, 0x0a, 0x03);
const W kRedFabric(0x10, 0, 0, 0x05, 0x1e, 0, 0x0a, 0x00);
const W kBlue1(0x10, 0, 0, 0x05, 0x1e, 0, 0x0b, 0x01);
const W kRed1Port1(0x20, 0x01, 0, 0x05, 0x1e, 0x0a, 0x01, 0);
const W kUnknown(0x10, 0, 0, 0, 0, 0, 0, 0x77);

// A session's handle on a proxy switch of the two-fabric scenario, logged in
// with the plain login, kept by a session whose fabric object records the
// fabric version given.
class SwitchCalls : public orvtest::ScenarioTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(loadScenario("two_fabrics.scn"));
        RPCConnectionSettings::setCallTimeoutMs(5000);
        // With retries on, a failing request could be sent again and upset the exact request
        // counts checked below. The setting is static, not the fixture's own, hence the reset in
        // TearDown.
        RPCConnectionSettings::setRetryCount(0);
        // Already running (an earlier test of this program left it so): -99.
        int const answer = InitializationMgr::isInitialized() ? -99 : 0;
        ASSERT_EQ(answer, OrvAPI_InitializeOrvaneAPI(nullptr));
    }
    // GoogleTest runs this even when SetUp or open() stopped early, so it has to cope with handle
    // and session still null. The session goes first, while the library is still initialised.
    void TearDown() override {
        closeHandle();
        OrvAPI_ShutdownOrvaneAPI();
        RPCConnectionSettings::resetDefaults();
    }
    // Builds the chain in the order ownership needs: the handle, then a session that keeps it,
    // then the registration with the session manager. The fabric object receives fabVersion
    // because the segmentation check compares it with the level it probes: 22600 matches this
    // scenario, 12300 in a later test does not.
    void open(int proxy, unsigned short fabVersion = 22600) {
        handle = orvtest::openPlainHandle(addr(proxy));
        ASSERT_NE(nullptr, handle);
        sdd* fabric = nullptr;
        session = orvtest::newSessionKeeping(handle, &fabric);
        ASSERT_NE(nullptr, session);
        fabric->add("fabVersion", fabVersion);
        ASSERT_TRUE(SessionMgr::GetSessionMgr()->AddSession(session));
        sim.clearJournal(std::to_string(fab.block));
    }
    // Handles two owners. Once a session exists, removing it destroys the handle as well, so the
    // pointer is cleared and the destroy call below gets null. If open() stopped before there was
    // a session, the fixture still owns the handle and destroys it here. Both pointers end null,
    // so this can be called again.
    void closeHandle() {
        if (session != nullptr) {
            SessionMgr::GetSessionMgr()->RemoveSession(session->GetSessionID());
            handle = nullptr;  // the session destroyed the handle it kept
        }
        session = nullptr;
        ConxUtil::destroyConxDescriptor(handle);
        handle = nullptr;
    }
    // The management-server requests the proxy received since the last clear.
    std::vector<fsim::JournalEntry> msCalls(int proxy = RED1) { return sim.journalOf(addr(proxy), 40); }

    _CONX_DESCRIPTOR* handle = nullptr;
    Session* session = nullptr;
};

TEST_F(SwitchCalls, HandleCarriesTheProxyAndFabricNamesAndRefusesAfterTheSessionIsGone) {
    open(RED1);
    EXPECT_EQ(0, std::memcmp(kRed1.b, conxGetSwitchName(handle), 8));
    EXPECT_EQ(0, std::memcmp(kRedFabric.b, conxGetFabricName(handle), 8));
    EXPECT_GT(handle->accessLevel, 0);
    EXPECT_EQ(nullptr, conxGetSwitchName(nullptr));
    // A handle whose client session is gone: no connection, no remote call.
    ClientSession* cs = handle->clientSession;
    // Only the client session is detached, so -10023 comes from the missing connection and not
    // from a bad argument, which would give -10021.
    handle->clientSession = nullptr;
    void* out = nullptr;
    EXPECT_EQ(-10023, dscGetIEList(handle, &out));
    EXPECT_TRUE(msCalls().empty());
    // Put back so that closeHandle() tears down a complete handle. The two checks above are
    // EXPECTs, which do not leave the test, so this line is reached even when one fails.
    handle->clientSession = cs;
}

// Each query: the request the switch received and the record handed back.
TEST_F(SwitchCalls, EveryConfigurationServerQuerySendsItsRequestAndReturnsItsRecord) {
    open(RED1);
    unsigned char* red2 = const_cast<unsigned char*>(kRed2.b);
    unsigned char* port = const_cast<unsigned char*>(kRed1Port1.b);
    // One row per query: code is the expected command, key the name expected as target, or null
    // where the target check is skipped. check returns void because ASSERT macros need that; a
    // failing ASSERT then leaves just the lambda, and the loop still frees the block.
    struct Case {
        const char* name;
        int code;
        const unsigned char* key;
        std::function<int(void**)> call;
        std::function<void(void*)> check;
    } cases[] = {
        {"dscGetIEList", 0x101, nullptr, [&](void** o) { return dscGetIEList(handle, o); },
         [](void* b) {
             auto* h = static_cast<TnxListHead*>(b);
             ASSERT_EQ(3, h->count);
             auto* e = static_cast<DscIEElement*>(h->elements);
             EXPECT_EQ(0, std::memcmp(kRed3.b, e[2].name, 8));
             EXPECT_EQ(1u, e[2].type);
         }},
        {"dscGetIEType", 0x111, kRed2.b, [&](void** o) { return dscGetIEType(handle, red2, o); },
         [](void* b) { EXPECT_EQ(1u, *static_cast<uint32_t*>(b)); }},
        {"dscGetDomainID", 0x112, kRed2.b, [&](void** o) { return dscGetDomainID(handle, red2, o); },
         [](void* b) { EXPECT_EQ(2u, *static_cast<uint32_t*>(b)); }},
        {"dscGetInBandMgmtAddr", 0x113, kRed2.b, [&](void** o) { return dscGetInBandMgmtAddr(handle, red2, o); },
         [](void* b) { EXPECT_EQ(7u, *static_cast<uint32_t*>(b)); }},
        {"dscGetIELogicalName", 0x115, kRed2.b, [&](void** o) { return dscGetIELogicalName(handle, red2, o); },
         [](void* b) { EXPECT_STREQ("red two", static_cast<char*>(b)); }},
        {"dscGetMgmtAddrList", 0x116, kRed2.b, [&](void** o) { return dscGetMgmtAddrList(handle, red2, o); },
         [this](void* b) {
             auto* h = static_cast<TnxListHead*>(b);
             ASSERT_EQ(1, h->count);
             auto* e = static_cast<DscMgmtAddr*>(h->elements);
             EXPECT_EQ(addr(RED2), e[0].text);
             EXPECT_EQ(addr(RED2).size(), e[0].length);
         }},
        {"dscGetIEInfoList", 0x117, kRed2.b, [&](void** o) { return dscGetIEInfoList(handle, red2, o); },
         [](void* b) {
             auto* h = static_cast<TnxListHead*>(b);
             // The elements here are single characters: "red two" has seven, so count is 7. memcmp
             // is used because no NUL is counted.
             ASSERT_EQ(7, h->count);
             EXPECT_EQ(0, std::memcmp("red two", h->elements, 7));
         }},
        {"dscGetPortList", 0x118, kRed2.b, [&](void** o) { return dscGetPortList(handle, red2, o); },
         [](void* b) {
             auto* h = static_cast<TnxListHead*>(b);
             ASSERT_EQ(1, h->count);
             EXPECT_EQ(0x84u, static_cast<DscIEElement*>(h->elements)[0].type);
         }},
        {"dscGetPortType", 0x121, kRed1Port1.b, [&](void** o) { return dscGetPortType(handle, port, o); },
         [](void* b) { EXPECT_EQ(0x81u, *static_cast<uint32_t*>(b)); }},
        {"dscGetPhysPortNum", 0x122, kRed1Port1.b, [&](void** o) { return dscGetPhysPortNum(handle, port, o); },
         [](void* b) { EXPECT_EQ(1u, *static_cast<uint32_t*>(b)); }},
        {"dscGetAttachedPorts", 0x124, kRed1Port1.b, [&](void** o) { return dscGetAttachedPorts(handle, port, o); },
         [](void* b) {
             auto* h = static_cast<TnxListHead*>(b);
             ASSERT_EQ(1, h->count);
             auto* e = static_cast<DscAttachedPort*>(h->elements);
             EXPECT_EQ(0x02, e[0].typeHigh);
             EXPECT_EQ(0x01u, e[0].typeLow);
         }},
        {"dscGetPortState", 0x126, kRed1Port1.b, [&](void** o) { return dscGetPortState(handle, port, o); },
         [](void* b) { EXPECT_EQ(1u, *static_cast<uint32_t*>(b)); }},
        {"dscGetPortStat", 0x400, kRed1Port1.b, [&](void** o) { return dscGetPortStat(handle, port, o); },
         [](void* b) { EXPECT_EQ(119u, static_cast<uint32_t*>(b)[19]); }},
        {"dscGetPortErr", 0x401, kRed1Port1.b, [&](void** o) { return dscGetPortErr(handle, port, o); },
         [](void* b) { EXPECT_EQ(211, static_cast<int32_t*>(b)[11]); }},
        {"dscGetFabricName", 0x114, kRed1.b, [&](void** o) { return dscGetFabricName(handle, o); },
         [](void* b) { EXPECT_STREQ("10:00:00:05:1e:00:0a:00", static_cast<char*>(b)); }},
        {"dscGetPaths", 0x407, nullptr,
         [&](void** o) { return dscGetPaths(handle, red2, port, o); },
         [](void* b) {
             // The switch answers twelve values: eight are kept.
             auto* v = static_cast<int32_t*>(b);
             // v[0] is the count and the values start at v[1], so with eight kept the last is
             // v[8]; v[9] would lie past them.
             EXPECT_EQ(8, v[0]);
             EXPECT_EQ(1007, v[8]);
         }},
        {"dscGetRoute", 0x405, nullptr,
         [&](void** o) { return dscGetRoute(handle, red2, port, o); },
         [](void* b) {
             auto* h = static_cast<TnxRoute18*>(b);
             ASSERT_EQ(2, h->w1);
             auto* hops = static_cast<int32_t*>(h->elements);
             EXPECT_EQ(4, hops[6]);
             EXPECT_EQ(40, hops[7]);
         }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearJournal(addr(RED1));
        void* out = nullptr;
        ASSERT_EQ(0, c.call(&out)) << get_last_error_string();
        ASSERT_NE(nullptr, out);
        c.check(out);
        EXPECT_EQ(0, freeMemoryObject(out));
        auto calls = msCalls();
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(c.code, calls[0].num("arg.code"));
        // dscGetIEList takes no name, and dscGetPaths and dscGetRoute take two, so these rows have
        // no single target. For dscGetFabricName the target is the proxy's own name, kRed1,
        // although the caller passes only the handle.
        if (c.key != nullptr) {
            // Eight pairs of digits, seven colons and the NUL make 16 + 7 + 1 = 24 characters.
            char hex[24];
            wwnfmt(c.key, hex);
            EXPECT_EQ(hex, calls[0].get("arg.def.target")) << calls[0].line;
            EXPECT_EQ("\"\"", "\"" + calls[0].get("arg.def.key") + "\"") << calls[0].line;
            EXPECT_EQ(0, calls[0].num("arg.def.list.len", -1)) << calls[0].line;
        }
    }
}

TEST_F(SwitchCalls, CommandsWithoutResultSendTheirArguments) {
    open(RED1);
    unsigned char* red2 = const_cast<unsigned char*>(kRed2.b);
    unsigned char* port = const_cast<unsigned char*>(kRed1Port1.b);
    EXPECT_EQ(0, dscSetIELogicalName(handle, red2, const_cast<char*>("renamed")));
    EXPECT_EQ(0, dscPortClrStat(handle, port));
    EXPECT_EQ(0, dscPortEnable(handle, port));
    EXPECT_EQ(0, dscPortDisable(handle, port));
    EXPECT_EQ(0, dscSetStaticRoute(handle, red2, port, red2));
    auto calls = msCalls();
    ASSERT_EQ(5u, calls.size());
    EXPECT_EQ(0x215, calls[0].num("arg.code"));
    EXPECT_EQ("renamed", calls[0].get("arg.def.key"));
    EXPECT_EQ(0x402, calls[1].num("arg.code"));
    EXPECT_EQ(0x403, calls[2].num("arg.code"));
    EXPECT_EQ(0x404, calls[3].num("arg.code"));
    EXPECT_EQ(0x408, calls[4].num("arg.code"));
    void* name = nullptr;
    // Reading the name back shows that the switch stored it, not just that the request went out.
    // It is also the sixth request counted at the end; the refused calls add none.
    ASSERT_EQ(0, dscGetIELogicalName(handle, red2, &name));
    EXPECT_STREQ("renamed", static_cast<char*>(name));
    freeMemoryObject(name);
    // Missing arguments are refused before any traffic.
    EXPECT_EQ(-10021, dscSetIELogicalName(handle, red2, nullptr));
    EXPECT_EQ(-10021, dscGetIEList(nullptr, &name));
    EXPECT_EQ(-10021, dscGetPortList(handle, red2, nullptr));
    EXPECT_EQ(-10021, dscGetPaths(handle, nullptr, port, &name));
    EXPECT_EQ(6u, msCalls().size());
}

TEST_F(SwitchCalls, ElementListRefreshesTheConnectionsRecordedSwitches) {
    open(RED1);
    void* out = nullptr;
    ASSERT_EQ(0, dscGetIEList(handle, &out));
    freeMemoryObject(out);
    // The connection is borrowed and has to be handed back with returnRPCConn, so the set is
    // copied first and checked after.
    Fabric_Connection_Impl_RPC* c = ConxUtil::getPrimaryRPCConn(handle);
    std::set<WWNAddress> known = c->getIEWWNSet();
    ConxUtil::returnRPCConn(c, handle);
    EXPECT_EQ(3u, known.size());
    EXPECT_EQ(1u, known.count(WWNAddress(kRed3.b)));
}

TEST_F(SwitchCalls, RefusedElementListIsReportedNotTurnedIntoAnEmptyList) {
    open(RED1);
    // The forced status stays in force, so both the uncached call and dscGetIEList below meet it.
    // A reply other than "ok 1" stops the test, which would otherwise run against an unchanged
    // switch.
    ASSERT_EQ("ok 1", sim.command("ms-status " + addr(RED1) + " 0x101 -73"));
    Fabric_Connection_Impl_RPC* c = ConxUtil::getPrimaryRPCConn(handle);
    void* out = nullptr;
    int rc = dscGetIEListNoCache(handle, &out, c);
    ConxUtil::returnRPCConn(c, handle);
    EXPECT_EQ(-73, rc);
    EXPECT_EQ(nullptr, out);
    EXPECT_STREQ("status set by test", get_last_error_string());
    EXPECT_EQ(-73, dscGetIEList(handle, &out));
}

// Walks one session through the outcomes in an order that matters, since a forced change stays in
// place for the later steps unless it is undone. The first element list is the baseline: without
// it the session would have no recorded switches from which RED3 could be missing.
TEST_F(SwitchCalls, FailedCallsReportSegmentationByTheFabricsState) {
    open(RED1, 22600);
    void* out = nullptr;
    ASSERT_EQ(0, dscGetIEList(handle, &out));  // the session knows three switches
    freeMemoryObject(out);
    unsigned char* red2 = const_cast<unsigned char*>(kRed2.b);
    // An unknown element of an unchanged fabric is simply not found.
    EXPECT_EQ(-21, dscGetIEType(handle, const_cast<unsigned char*>(kUnknown.b), &out));
    // No switch has left: the switch's own refusal (-14 becomes -209 for a
    // management-server request).
    ASSERT_EQ("ok 1", sim.command("ms-status " + addr(RED1) + " 0x111 -14"));
    EXPECT_EQ(-209, dscGetIEType(handle, red2, &out));

    // A switch leaves the fabric, the fabric's level is what the session has.
    ASSERT_EQ("ok 1", sim.command("fabric-drop " + addr(RED3)));
    // The 0x111 refusal of -14 is still set; what changed is that three switches are recorded and
    // two remain, which turns -209 into -94.
    EXPECT_EQ(-94, dscGetIEType(handle, red2, &out));
    // The same with another level recorded in the session: not recoverable.
    sdd* fabric = session->FindFabricObject();
    ASSERT_NE(nullptr, fabric);
    // Replaces the 22600 from open(). The probed level no longer equals the recorded one, so the
    // same refusal now gives -95.
    fabric->add("fabVersion", static_cast<unsigned short>(12300));
    EXPECT_EQ(-95, dscGetIEType(handle, red2, &out));

    // The fabric has no WWN at the moment, or is busy: unstable.
    ASSERT_EQ("ok 1", sim.command("fabric-wwn " + addr(RED1) + " 00:00:00:00:00:00:00:00"));
    // RED3 is still gone and the level still differs, so an unstable fabric takes precedence over
    // -95.
    EXPECT_EQ(-209, dscGetIEType(handle, red2, &out));
    ASSERT_EQ("ok 1", sim.command("fabric-wwn " + addr(RED1) + " 10:00:00:05:1e:00:0a:00"));
    // 0x101 is the element list that the check itself requests; with that refused as busy it
    // cannot compare switches and reports -209.
    ASSERT_EQ("ok 1", sim.command("ms-status " + addr(RED1) + " 0x101 -86"));
    EXPECT_EQ(-209, dscGetIEType(handle, red2, &out));
}

// A switch has left the fabric, the firmware-version request fails and the
// management server refuses both the element-type query and the port-list
// query the version probe falls back on. The check judges the fabric once: the
// refused port lists it asks for report their own codes instead of starting
// the check again (which would recurse until the stack overflows).
TEST_F(SwitchCalls, SegmentationCheckNeverRunsAgainFromItsOwnSwitchCalls) {
    open(RED1, 22600);
    void* out = nullptr;
    ASSERT_EQ(0, dscGetIEList(handle, &out));  // the session knows three switches
    freeMemoryObject(out);
    ASSERT_EQ("ok 1", sim.command("fabric-drop " + addr(RED3)));
    // No count is given, so the firmware-version requests keep failing and the probe is pushed to
    // port lists in each round.
    ASSERT_TRUE(sim.overrideStatus(addr(RED1), 4, -1));
    unsigned char* red2 = const_cast<unsigned char*>(kRed2.b);
    // Switch statuses whose translations are -21, -14, -56 and -86.
    for (int status : {-21, -14, -10027, -86}) {
        SCOPED_TRACE(status);
        // Refusing 0x111 starts the check, and refusing 0x118 makes the check's own port-list
        // calls fail with the same status. That nested failure is the one that must not start a
        // second check.
        ASSERT_EQ("ok 1", sim.command("ms-status " + addr(RED1) + " 0x111 " + std::to_string(status)));
        ASSERT_EQ("ok 1", sim.command("ms-status " + addr(RED1) + " 0x118 " + std::to_string(status)));
        sim.clearJournal(addr(RED1));
        out = nullptr;
        // Switches gone, the level the probe finds (22600) is the session's.
        EXPECT_EQ(-94, dscGetIEType(handle, red2, &out));
        EXPECT_EQ(nullptr, out);
        // One judgement: one element list, and per remaining switch one
        // version request and one port-list request.
        int giel = 0, portLists = 0;
        for (auto const& e : msCalls()) {
            giel += e.num("arg.code") == 0x101;
            portLists += e.num("arg.code") == 0x118;
        }
        EXPECT_EQ(1, giel);
        // RED1 and RED2 remain, hence two. A check restarted by a refused port list would ask for
        // 0x101 again and push both counts up.
        EXPECT_EQ(2, portLists);
        EXPECT_EQ(2u, sim.journalOf(addr(RED1), 4).size());
    }
}

TEST_F(SwitchCalls, LastErrorTextBelongsToTheCallingThread) {
    open(RED1);
    ASSERT_EQ("ok 1", sim.command("ms-status " + addr(RED1) + " 0x111 -73"));
    void* out = nullptr;
    EXPECT_EQ(-73, dscGetIEType(handle, const_cast<unsigned char*>(kRed2.b), &out));
    EXPECT_STREQ("status set by test", get_last_error_string());
    // Another thread's failure leaves this thread's text alone.
    std::string other;
    // The text is copied into a std::string inside the thread, since it belongs to that thread and
    // may end with it. join() must come before other is read, or the two threads would race on it.
    std::thread t([&] {
        char* text = nullptr;
        getSFVersion(handle, const_cast<unsigned char*>(kUnknown.b), &text);
        other = get_last_error_string();
    });
    t.join();
    EXPECT_EQ("switch firmware version get call failed", other);
    EXPECT_STREQ("status set by test", get_last_error_string());
}

TEST_F(SwitchCalls, FirmwareVersionAndVersionProbe) {
    open(RED1);
    char* text = nullptr;
    ASSERT_EQ(0, getSFVersion(handle, const_cast<unsigned char*>(kRed2.b), &text));
    EXPECT_STREQ("v5.3.0", text);
    freeMemoryObject(text);
    // A switch that reports an error: -10023, not -10200.
    EXPECT_EQ(-10023, getSFVersion(handle, const_cast<unsigned char*>(kUnknown.b), &text));
    EXPECT_EQ(-10021, getSFVersion(handle, nullptr, &text));
}

TEST_F(SwitchCalls, PassThroughRequestReachesTheNamedSwitch) {
    open(RED1);
    fc_ng2_req_arg req;
    std::memset(&req, 0, sizeof req);
    req.code = FC_NG2_GET_LOGLEVEL;
    fc_ng2_res_arg ans;
    std::memset(&ans, 0, sizeof ans);
    ASSERT_EQ(0, SwitchCallUtil::invokeFCMgmtServer(handle, reinterpret_cast<char*>(const_cast<unsigned char*>(kRed2.b)),
                                                    0, &req, &ans));
    EXPECT_EQ(FC_NG2_GET_LOGLEVEL, ans.code);
    // Frees just what decoding allocated inside ans; ans itself is on the stack.
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_fc_ng2_res_arg), reinterpret_cast<char*>(&ans));
    auto calls = sim.journalOf(addr(RED1), 41);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(1, calls[0].num("arg.first_word"));
    EXPECT_EQ(0x637, calls[0].num("ng2.code")) << calls[0].line;
}

}  // namespace

namespace {

TEST_F(SwitchCalls, SessionSignatureAndItsChangeAfterASwitchLeaves) {
    open(RED1);
    OID_t fabricOID{};
    std::string own = session->GetFabricOIDText();
    std::strncpy(fabricOID.oid, own.c_str(), sizeof fabricOID.oid - 1);
    fabricOID.sessionId = static_cast<uint32_t>(session->GetSessionID());

    // The session has discovered none of the switches yet: 502, record given.
    OrvAPI_FabricSignature* before = nullptr;
    // 502 comes with a usable record: all three switches are listed although the session lacks
    // objects for them, and the record has to be freed as after a 0.
    ASSERT_EQ(502, OrvAPI_GetFabricSignature(&fabricOID, &before));
    ASSERT_NE(nullptr, before);
    ASSERT_EQ(3, before->structSwitchOIDs.iNumOIDs);
    EXPECT_STREQ(own.c_str(), before->structFabricOID.oid);
    EXPECT_EQ(fabricOID.sessionId, before->structSwitchOIDs.pOIDs[2].sessionId);
    for (W const* w : {&kRed1, &kRed2, &kRed3})
        session->CreateObject(ObjID(fabricOID.sessionId, 2, WWNAddress(w->b)));
    EXPECT_EQ(0, orvFreeObject(before));
    ASSERT_EQ(0, OrvAPI_GetFabricSignature(&fabricOID, &before));

    // A switch leaves: the new signature is a proper part of the old one.
    ASSERT_EQ("ok 1", sim.command("fabric-drop " + addr(RED3)));
    OrvAPI_FabricSignature* after = nullptr;
    ASSERT_EQ(0, OrvAPI_GetFabricSignature(&fabricOID, &after));
    EXPECT_EQ(2, after->structSwitchOIDs.iNumOIDs);
    int32_t r = 99;
    ASSERT_EQ(0, OrvAPI_CompareFabricSignatures(before, after, &r));
    // The sign follows the argument order: 1 when the first signature has more switches, here
    // three against two, and -1 when they are swapped.
    EXPECT_EQ(1, r);
    ASSERT_EQ(0, OrvAPI_CompareFabricSignatures(after, before, &r));
    EXPECT_EQ(-1, r);
    EXPECT_EQ(0, orvFreeObject(before));
    EXPECT_EQ(0, orvFreeObject(after));

    // Identifiers that are not this session's fabric.
    OID_t other = fabricOID;
    // A single changed character names another fabric and gives -3, while the right text under
    // another session id gives -21. other is copied afresh each time so that each case has one
    // difference.
    other.oid[3] = '2';
    EXPECT_EQ(-3, OrvAPI_GetFabricSignature(&other, &after));
    other = fabricOID;
    other.oid[19] = 'f';
    EXPECT_EQ(-3, OrvAPI_GetFabricSignature(&other, &after));
    other = fabricOID;
    other.sessionId = 1;
    EXPECT_EQ(-21, OrvAPI_GetFabricSignature(&other, &after));
    EXPECT_EQ(-3, OrvAPI_GetFabricSignature(&fabricOID, nullptr));
}

}  // namespace

namespace {

TEST(SwitchCallTexts, RpcStatusTexts) {
    EXPECT_STREQ("RPC: Success", getErrorMsg(0));
    EXPECT_STREQ("RPC: Procedure unavailable", getErrorMsg(10));
    EXPECT_STREQ("RPC: Unknown protocol", getErrorMsg(17));
    EXPECT_STREQ("RPC: Port mapper failure", getErrorMsg(14));
    // 18 follows directly on a known code and -1 lies below zero; both must get the fallback text
    // and not a lookup outside the range.
    EXPECT_STREQ("RPC: (unknown error code)", getErrorMsg(18));
    EXPECT_STREQ("RPC: (unknown error code)", getErrorMsg(-1));
}

// The other request cores reach their procedures and keep the switch's -14.
TEST_F(SwitchCalls, NameServerSecurityPlatformAndLogCores) {
    open(RED1);
    ns_req_arg ns;
    ns_result nsr;
    std::memset(&ns, 0, sizeof ns);
    // XDR decoding takes a non-null pointer in the result as memory to fill, so each result has to
    // be zeroed before its call, and nsr again before it is reused.
    std::memset(&nsr, 0, sizeof nsr);
    ns.cmd = NS_GID_A;
    ASSERT_EQ(0, NSSvrCall(handle, &ns, &nsr));
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ns_result), reinterpret_cast<char*>(&nsr));
    auto calls = sim.journalOf(addr(RED1), 60);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(NS_GID_A, calls[0].num("arg.cmd"));

    // The last argument limits the override to one answer. The -14 comes back unchanged here,
    // while a management-server request would report it as -209.
    ASSERT_TRUE(sim.overrideStatus(addr(RED1), 60, -14, 1));
    std::memset(&nsr, 0, sizeof nsr);
    EXPECT_EQ(-14, NSSvrCall(handle, &ns, &nsr));  // kept: no switch has left

    mps_req_arg mps;
    mps_result mpsr;
    std::memset(&mps, 0, sizeof mps);
    std::memset(&mpsr, 0, sizeof mpsr);
    mps.code = static_cast<mps_cmd_code>(2);
    ASSERT_EQ(0, MPSSvrCall(handle, &mps, &mpsr));
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_mps_result), reinterpret_cast<char*>(&mpsr));
    EXPECT_EQ(1u, sim.journalOf(addr(RED1), 125).size());

    ms_splatinfo_req plat;
    ms_result platr;
    std::memset(&plat, 0, sizeof plat);
    std::memset(&platr, 0, sizeof platr);
    plat.code = 0;
    ASSERT_EQ(0, PlatSvrCall(handle, &plat, &platr));
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ms_result), reinterpret_cast<char*>(&platr));
    EXPECT_EQ(1u, sim.journalOf(addr(RED1), 127).size());

    log_get_req_t lg;
    log_get_res_t lgr = 0;
    std::memset(&lg, 0, sizeof lg);
    std::memcpy(lg.wwn, kRed2.b, 8);
    EXPECT_EQ(0, SwitchCallUtil::invokeLogRequest(handle, &lg, &lgr));
    auto logs = sim.journalOf(addr(RED1), 90);
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ("10:00:00:05:1e:00:0a:02", logs[0].get("arg.wwn")) << logs[0].line;

    // Without a session's connection: no remote call at all.
    _CONX_DESCRIPTOR closed{};
    // closed is value-initialised, so its clientSession is null and the result is the same as for
    // a detached handle. The -10021 below differs because there the handle is good and the request
    // is missing.
    EXPECT_EQ(-10023, NSSvrCall(&closed, &ns, &nsr));
    EXPECT_EQ(-10023, SwitchCallUtil::invokeLogRequest(&closed, &lg, &lgr));
    EXPECT_EQ(-10021, MSSvrRequest(handle, nullptr, nullptr));
}

}  // namespace

namespace {

// An answer that carries another command's result is refused, not misread.
TEST_F(SwitchCalls, AnswerOfAnotherCommandIsNotReadAsThisOne) {
    // Loaded as a second fabric beside the fixture's, with its two settings crossed: 0x111 is
    // answered with the result of 0x118 and the other way round.
    fsim::Loaded odd = sim.loadText(
        "fabric 10:00:00:05:1e:00:0d:00\n"
        "user admin password 4\n"
        "switch .1 10:00:00:05:1e:00:0d:01\n"
        "set ms-arm-0x111 0x118\n"
        "set ms-arm-0x118 0x111\n");
    ASSERT_TRUE(odd.ok()) << sim.error();
    // No session keeps this handle and closeHandle() does not know it, so the test destroys it at
    // the end.
    _CONX_DESCRIPTOR* h = orvtest::openPlainHandle(odd.address(0));
    ASSERT_NE(nullptr, h);
    unsigned char wwn[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0x0d, 0x01};
    void* out = nullptr;
    EXPECT_EQ(-10024, dscGetIEType(h, wwn, &out));
    EXPECT_EQ(-10024, dscGetPortList(h, wwn, &out));
    EXPECT_EQ(nullptr, out);
    ConxUtil::destroyConxDescriptor(h);
}

}  // namespace

TEST_F(SwitchCalls, ScenarioNamesTakeAnyBytesThroughHexadecimalEscapes) {
    // "A&\"<", e-acute in Latin-1, a control character and U+1F600 in UTF-8.
    ASSERT_TRUE(sim.modify(addr(RED2), "name \"A&\\\"<\\xe9\\x01\\xf0\\x9f\\x98\\x80\""));
    open(RED1);
    void* name = nullptr;
    ASSERT_EQ(0, dscGetIELogicalName(handle, const_cast<unsigned char*>(kRed2.b), &name));
    // In the modify text the backslashes are doubled, so the simulator receives escapes to decode;
    // here the compiler produces the bytes. None of them is zero, so the string comparison covers
    // the whole name.
    EXPECT_STREQ("A&\"<\xe9\x01\xf0\x9f\x98\x80", static_cast<char*>(name));
    freeMemoryObject(name);
}
