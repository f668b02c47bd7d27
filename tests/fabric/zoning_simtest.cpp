// End-to-end tests of the simulated fabric's zoning: the zoning transaction
// of a fabric, the effective configuration as the switch's own copy, zone
// events, the control commands that change the zone database, and the
// scenarios of the zoning levels.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/fabricsim_client.h"
#include "support/fabricsim_rpc.h"
#include "support/scenario_test.h"
#include "support/test_wait.h"
#include "remapi.h"

#pragma GCC diagnostic ignored "-Wcast-function-type"

namespace {

using Names = std::vector<std::string>;

// A TCP listener on 127.0.0.1 standing in for the library's event receiver.
class Receiver {
public:
    // The zeroed address leaves the port at 0, so the kernel picks a free one and getsockname
    // reads it back. If any step fails, port_ stays 0, which a test has to check before it
    // registers the receiver.
    Receiver() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        // Kept in host byte order, as registerReceiver passes it on as a plain integer.
        port_ = ntohs(a.sin_port);
    }
    ~Receiver() {
        if (fd_ >= 0) ::close(fd_);
    }
    uint16_t port() const { return port_; }
    // The text of the next connection (until the sender closes it) and the
    // address it came from; empty when none comes within 'ms'.
    std::string next(int ms, std::string* from = nullptr) {
        // The wait is bounded so that silence can be tested too: next(300) returns an empty string
        // when no sender connects within 300 ms.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1) return std::string();
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        int c = ::accept(fd_, reinterpret_cast<sockaddr*>(&peer), &len);
        if (c < 0) return std::string();
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        // Written only once a connection was accepted; after a timeout the caller's string still
        // holds the address of an earlier event.
        if (from) *from = text;
        std::string out;
        char buf[512];
        // TCP may deliver one message in several pieces, so reading goes on until the sender
        // closes, an error occurs or 2 seconds pass without data. Whatever arrived by then is
        // returned.
        for (;;) {
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 2000) != 1) break;
            ssize_t k = ::recv(c, buf, sizeof buf, 0);
            if (k <= 0) break;
            out.append(buf, static_cast<size_t>(k));
        }
        ::close(c);
        return out;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Loads the level 1 scenario for each test and wraps the RPC stubs. A helper checks the transport
// result (RPC_SUCCESS) itself and hands back the switch's own status or data, so tests can compare
// refusals such as -10117 directly.
class ZoningSim : public orvtest::ScenarioTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(loadScenario("zoning_level1.scn")); }
    void TearDown() override {
        // Destroys the clients still listed. A test that destroys one itself must take it off the
        // list first, or it would be destroyed twice.
        for (CLIENT* c : clients) fsim::rpcDestroy(c);
    }
    // Opens a separate client, and so a separate login, on switch number sw. It returns null when
    // the client cannot be created, so tests assert on the pointer before using it.
    CLIENT* login(int sw) {
        std::string err;
        CLIENT* c = fsim::rpcClient(addr(sw), 10, &err);
        EXPECT_NE(nullptr, c) << err;
        if (!c) return nullptr;
        clients.push_back(c);
        EXPECT_EQ(4, fsim::rpcLogin(c, "admin", "password").level);
        return c;
    }
    // A procedure without argument answering rapi_res (17 takes a name).
    int32_t call(CLIENT* c, enum clnt_stat (*stub)(void*, rapi_res*, CLIENT*)) {
        rapi_res res;
        // The XDR decoder allocates memory where it finds a null pointer and writes through a
        // pointer that is not null. The result must therefore be zeroed before every call.
        std::memset(&res, 0, sizeof res);
        EXPECT_EQ(RPC_SUCCESS, stub(nullptr, &res, c));
        int32_t st = res.status;
        // Releases what the decoder allocated inside res; res itself is on the stack.
        xdr_free((xdrproc_t)xdr_rapi_res, (char*)&res);
        return st;
    }
    int32_t enable(CLIENT* c, const char* cfg) {
        rapi_res res;
        std::memset(&res, 0, sizeof res);
        // The stub wants the address of a non-const string pointer. Encoding only reads the text,
        // so the const_cast does not lead to a write.
        remapi_text name = const_cast<char*>(cfg);
        EXPECT_EQ(RPC_SUCCESS, rcfg_enable_1(&name, &res, c));
        int32_t st = res.status;
        xdr_free((xdrproc_t)xdr_rapi_res, (char*)&res);
        return st;
    }
    // Create, delete, add, remove and exists share one argument and result type, so the stub is a
    // parameter. Members default to an empty list for the calls that need only a name. Whether the
    // edit lands in a pending copy or in the defined database depends on the transaction state of
    // c's login.
    int32_t edit(CLIENT* c, enum clnt_stat (*stub)(rgroup_info*, rapi_res*, CLIENT*), zo_type type,
                 const char* name, const char* members = "") {
        rgroup_info g{type, const_cast<char*>(name), const_cast<char*>(members)};
        rapi_res res;
        std::memset(&res, 0, sizeof res);
        EXPECT_EQ(RPC_SUCCESS, stub(&g, &res, c));
        int32_t st = res.status;
        xdr_free((xdrproc_t)xdr_rapi_res, (char*)&res);
        return st;
    }
    Names names(CLIENT* c, int kind) {
        rapi_listret res;
        std::memset(&res, 0, sizeof res);
        EXPECT_EQ(RPC_SUCCESS, rgroup_list_1(&kind, &res, c));
        // The strings are copied before xdr_free releases the originals. The switch's order is
        // kept, so a comparison with a Names value checks order as well as content.
        Names out;
        for (u_int i = 0; i < res.list.list_len; ++i) out.push_back(res.list.list_val[i]);
        xdr_free((xdrproc_t)xdr_rapi_listret, (char*)&res);
        return out;
    }
    std::string text(CLIENT* c, enum clnt_stat (*stub)(void*, EnCfg_Name_ret*, CLIENT*)) {
        EnCfg_Name_ret res;
        std::memset(&res, 0, sizeof res);
        EXPECT_EQ(RPC_SUCCESS, stub(nullptr, &res, c));
        // A null name becomes "?" so that it cannot pass for the empty text the tests expect when
        // nothing is in effect.
        std::string t = res.name ? res.name : "?";
        xdr_free((xdrproc_t)xdr_EnCfg_Name_ret, (char*)&res);
        return t;
    }
    std::string effective(CLIENT* c) { return text(c, rgetcurrent_cfg_1); }
    std::string active(CLIENT* c) { return text(c, rgetcurrent_cfg_cont_1); }
    // Procedure 29: the kind of a name in the effective configuration, or
    // the failing status.
    int activeType(CLIENT* c, const char* name) {
        zobj_type_ret t;
        std::memset(&t, 0, sizeof t);
        remapi_text n = const_cast<char*>(name);
        EXPECT_EQ(RPC_SUCCESS, rgroup_active_type_1(&n, &t, c));
        // A nonzero status wins over the type. Tests thus compare one number: a ZO_TYPE value when
        // the name was found, -1 when it was not.
        int out = t.status != 0 ? t.status : t.type;
        xdr_free((xdrproc_t)xdr_zobj_type_ret, (char*)&t);
        return out;
    }
    // Uses ASSERT inside a void helper, which only leaves the helper itself. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE so that the test stops as well.
    void registerReceiver(CLIENT* c, uint16_t port) {
        socketAddrStruct ev = {0x7f000001u, port, 10};
        rapi_res res;
        std::memset(&res, 0, sizeof res);
        ASSERT_EQ(RPC_SUCCESS, revnt_svr_create_1(&ev, &res, c));
        xdr_free((xdrproc_t)xdr_rapi_res, (char*)&res);
    }
    bool shows(int sw, const std::string& line) {
        auto lines = sim.show(addr(sw));
        // Matches a whole line, not a part of one.
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool showsTransaction(int sw) {
        // 17 is the length of "zone-transaction " with its trailing space. A shorter line simply
        // compares unequal.
        for (auto const& l : sim.show(addr(sw)))
            if (l.compare(0, 17, "zone-transaction ") == 0) return true;
        return false;
    }

    // Filled by login and emptied by TearDown, which destroys the clients.
    std::vector<CLIENT*> clients;
};

// The zones the level 1 scenario defines, in listing order; seeing them again shows that a pending
// edit is invisible or was dropped.
const Names kZones{"z1", "z2"};

// One login opens the fabric's transaction; its edits change a pending copy
// that only it sees, and a commit makes the copy the defined database.
TEST_F(ZoningSim, ATransactionIsOneLoginsPendingCopyUntilItCommits) {
    // Three logins on two switches tell the possible scopes apart: a2 shares a's switch but not
    // its login, and b is on another switch of the same fabric.
    CLIENT* a = login(0);
    CLIENT* a2 = login(0);  // another login on the same switch
    CLIENT* b = login(1);
    ASSERT_TRUE(a && a2 && b);
    EXPECT_EQ(0, call(a, rgroup_trans_start_1));
    // The owner's own second start is refused with the same status as a stranger's, so starts do
    // not nest.
    EXPECT_EQ(-10117, call(a, rgroup_trans_start_1));
    EXPECT_EQ(-10117, call(a2, rgroup_trans_start_1));
    EXPECT_EQ(-10117, call(b, rgroup_trans_start_1));
    // 23 is the procedure number of the transaction start. The first entry is a's successful call;
    // the three refused ones come after it.
    auto opened = sim.journalOf(addr(0), 23);
    ASSERT_FALSE(opened.empty());
    EXPECT_NE(std::string::npos, opened[0].line.find("zonetx=opened"));

    EXPECT_EQ(0, edit(a, rgroup_create_1, ZO_TYPE_ZONE, "zn", "1,9"));
    EXPECT_EQ(0, edit(a, rgroup_delete_1, ZO_TYPE_ZONE, "z2"));
    EXPECT_EQ((Names{"z1", "zn"}), names(a, ZO_TYPE_ZONE));
    EXPECT_EQ(kZones, names(b, ZO_TYPE_ZONE));
    EXPECT_EQ(kZones, names(a2, ZO_TYPE_ZONE));
    // Seen from outside, "zn" is looked up in the committed database, where a missing name gives
    // -1. The same question inside the pending copy gives -10106, as a's lookup of "z2" shows
    // below.
    EXPECT_EQ(-1, edit(b, rgroup_exists_1, ZO_TYPE_ZONE, "zn"));
    // The pending copy's refusals carry the zoning statuses.
    EXPECT_EQ(-10105, edit(a, rgroup_create_1, ZO_TYPE_ALIAS, "zn", "1,1"));
    EXPECT_EQ(-10106, edit(a, rgroup_add_1, ZO_TYPE_ZONE, "nope", "1,1"));
    // One listed member is present and the other is not; the absent one is enough to refuse the
    // whole call.
    EXPECT_EQ(-10106, edit(a, rgroup_remove_1, ZO_TYPE_ZONE, "zn", "1,9;7,7"));
    // ZO_TYPE_ANY asks for the name under any kind. "z2" was deleted from the pending copy, so it
    // is not found although the committed database still has it.
    EXPECT_EQ(-10106, edit(a, rgroup_exists_1, ZO_TYPE_ANY, "z2"));
    EXPECT_EQ((Names{"z1", "zn"}), names(a, ZO_TYPE_ZONE));  // the refused removal left "1,9"
    // Other logins' edits, clear, enable and ends are refused meanwhile.
    EXPECT_EQ(-10117, edit(b, rgroup_create_1, ZO_TYPE_ZONE, "zb", "1,1"));
    // a2 is on the owner's switch and is refused all the same: the lock belongs to the login, not
    // to the switch.
    EXPECT_EQ(-10117, edit(a2, rgroup_delete_1, ZO_TYPE_ZONE, "z1"));
    EXPECT_EQ(-10117, call(b, rcfg_clear_1));
    EXPECT_EQ(-10117, enable(b, "cfg2"));
    EXPECT_EQ(-10117, call(b, rgroup_trans_commit_1));
    EXPECT_EQ(-10117, call(a2, rgroup_trans_end_1));
    // The shown line carries the part of "machine" after its last ';'. Without a ';', rfind gives
    // npos, npos + 1 wraps to 0 and the whole text is used. Switch 1 shows the line although the
    // transaction was opened through switch 0.
    std::string machine = opened[0].get("machine");
    EXPECT_TRUE(shows(1, "zone-transaction " + addr(0) + ";" + machine.substr(machine.rfind(';') + 1)));

    EXPECT_EQ(0, call(a, rgroup_trans_commit_1));
    EXPECT_EQ((Names{"z1", "zn"}), names(b, ZO_TYPE_ZONE));
    // Ended: anyone may open the next one; ends without one change nothing.
    EXPECT_EQ(0, call(b, rgroup_trans_commit_1));
    EXPECT_EQ(0, call(b, rgroup_trans_end_1));
    EXPECT_EQ(0, call(b, rgroup_trans_start_1));
    // The clear touches only b's pending copy: b lists nothing, a still lists all seven names, and
    // ending without a commit brings b back to the committed zones.
    EXPECT_EQ(0, call(b, rcfg_clear_1));
    EXPECT_TRUE(names(b, ZO_TYPE_ALL).empty());
    EXPECT_EQ((Names{"cfg1", "cfg2", "z1", "zn", "a1", "q1", "f1"}), names(a, ZO_TYPE_ALL));
    EXPECT_EQ(0, call(b, rgroup_trans_end_1));
    EXPECT_EQ((Names{"z1", "zn"}), names(b, ZO_TYPE_ZONE));

    // Enable and disable commit an open copy first.
    EXPECT_EQ(0, call(a2, rgroup_trans_start_1));
    // The new set holds "zn", which the first commit made part of the defined database.
    EXPECT_EQ(0, edit(a2, rgroup_create_1, ZO_TYPE_CFG, "cfgn", "zn"));
    EXPECT_EQ(-1, enable(a2, "nothing"));  // refused before anything is committed
    EXPECT_EQ(-1, edit(b, rgroup_exists_1, ZO_TYPE_CFG, "cfgn"));
    // "cfgn" exists only in a2's pending copy, so this works only because enable commits that copy
    // before it looks the set up. Afterwards b, on the other switch, finds it as well.
    EXPECT_EQ(0, enable(a2, "cfgn"));
    EXPECT_EQ(0, edit(b, rgroup_exists_1, ZO_TYPE_CFG, "cfgn"));
    EXPECT_EQ("cfgn", effective(b));
    EXPECT_EQ(0, call(b, rgroup_trans_start_1));  // a2's transaction ended
    // A pending deletion that no explicit commit follows. The disable below commits it, which is
    // why the last listing holds "zn" alone.
    EXPECT_EQ(0, edit(b, rgroup_delete_1, ZO_TYPE_ZONE, "z1"));
    EXPECT_EQ(0, call(b, rcfg_disable_1));
    EXPECT_EQ("", effective(a));
    EXPECT_EQ((Names{"zn"}), names(a, ZO_TYPE_ZONE));
    // Succeeds only because the disable also ended b's transaction.
    EXPECT_EQ(0, call(a, rgroup_trans_start_1));
}

// The transaction ends with its owner's session: when the connection that
// carried its calls closes, the pending copy is dropped and the lock freed.
TEST_F(ZoningSim, ATransactionEndsWhenItsOwnersConnectionCloses) {
    CLIENT* a = login(0);
    CLIENT* b = login(1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(0, call(a, rgroup_trans_start_1));
    EXPECT_EQ(0, edit(a, rgroup_delete_1, ZO_TYPE_ZONE, "z1"));
    EXPECT_EQ(-10117, call(b, rgroup_trans_start_1));
    // Taken off the list first because TearDown destroys whatever is still on it.
    clients.erase(std::find(clients.begin(), clients.end(), a));
    fsim::rpcDestroy(a);
    // The switch notices the closed connection in its own time, so the test polls for the end of
    // the transaction instead of checking once.
    EXPECT_TRUE(orvtest::eventually([&] { return !showsTransaction(0); }));
    EXPECT_EQ(0, call(b, rgroup_trans_start_1));
    // "z1" is back: its deletion was only in the dropped copy.
    EXPECT_EQ(kZones, names(b, ZO_TYPE_ZONE));
}

// A switch that refuses a call through a status override changes nothing.
TEST_F(ZoningSim, ACallRefusedByAStatusOverrideChangesNothing) {
    CLIENT* a = login(0);
    ASSERT_NE(nullptr, a);
    // The arguments are the switch, the procedure number, the status to answer and how many calls
    // it applies to. 17 is enable, 23 the transaction start and 10 create. With a count of 1 the
    // next call of that procedure is answered normally, as the last start in this test shows.
    ASSERT_TRUE(sim.overrideStatus(addr(0), 17, -1, 1));
    EXPECT_EQ(-1, enable(a, "cfg2"));
    EXPECT_EQ("cfg1", effective(a));
    ASSERT_TRUE(sim.overrideStatus(addr(0), 23, -10113, 1));
    EXPECT_EQ(-10113, call(a, rgroup_trans_start_1));
    ASSERT_TRUE(sim.overrideStatus(addr(0), 10, -10108, 1));
    EXPECT_EQ(-10108, edit(a, rgroup_create_1, ZO_TYPE_ZONE, "zx", "1,1"));
    EXPECT_EQ(kZones, names(a, ZO_TYPE_ZONE));
    EXPECT_FALSE(showsTransaction(0));
    EXPECT_EQ(0, call(a, rgroup_trans_start_1));  // none was opened
}

// The effective configuration is the copy taken when it was enabled.
TEST_F(ZoningSim, TheEffectiveConfigurationIsTheCopyTakenAtEnable) {
    CLIENT* a = login(0);
    ASSERT_NE(nullptr, a);
    // The text is the set's name, then a '|' before each object, written as kind, name, ':' and
    // its members, each closed by ';'. The alias "a1" appears by name and is not replaced by its
    // members.
    const std::string cfg1 =
        "cfg1|zone z1:10:00:00:00:c9:31:00:01;a1;1,2;|qloop q1:10:00:00:00:c9:31:00:01;2,2;|fazone "
        "f1:H{10:00:00:00:c9:31:00:02};";
    EXPECT_EQ(cfg1, active(a));
    // Three edits without a transaction: a member, a whole object and the set's reference to that
    // object. None reaches the copy in effect until the set is enabled again.
    EXPECT_EQ(0, edit(a, rgroup_remove_1, ZO_TYPE_ZONE, "z1", "1,2"));
    EXPECT_EQ(0, edit(a, rgroup_delete_1, ZO_TYPE_QLOOP, "q1"));
    EXPECT_EQ(0, edit(a, rgroup_remove_1, ZO_TYPE_CFG, "cfg1", "q1"));
    EXPECT_EQ(cfg1, active(a));
    EXPECT_EQ(ZO_TYPE_QLOOP, activeType(a, "q1"));
    EXPECT_EQ(ZO_TYPE_CFG, activeType(a, "cfg1"));
    // "z2" is defined in the database but is not part of "cfg1", so it has no kind in the
    // effective configuration.
    EXPECT_EQ(-1, activeType(a, "z2"));
    // Enabled again: the database as it is now.
    EXPECT_EQ(0, enable(a, "cfg1"));
    // The new copy shows all three edits: "z1" has lost "1,2", and "q1" is gone altogether.
    EXPECT_EQ("cfg1|zone z1:10:00:00:00:c9:31:00:01;a1;|fazone f1:H{10:00:00:00:c9:31:00:02};", active(a));
    EXPECT_EQ(-1, activeType(a, "q1"));
    // Even the zone set may go; the copy stays in effect.
    EXPECT_EQ(0, edit(a, rgroup_delete_1, ZO_TYPE_CFG, "cfg1"));
    EXPECT_EQ("cfg1", effective(a));
    // Answered from the copy, as the set that listed "z1" no longer exists in the database.
    EXPECT_EQ(ZO_TYPE_ZONE, activeType(a, "z1"));
    EXPECT_EQ(0, call(a, rcfg_disable_1));
    EXPECT_EQ("", effective(a));
    EXPECT_EQ("", active(a));
}

// "modify" changes the committed database and the effective configuration
// between two reads.
TEST_F(ZoningSim, ModifyRemovesObjectsAndSetsOrClearsTheEffectiveConfiguration) {
    CLIENT* a = login(0);
    ASSERT_NE(nullptr, a);
    // Changed through switch 1 and read through switch 0: the effective configuration belongs to
    // the fabric.
    ASSERT_TRUE(sim.modify(addr(1), "effective cfg2"));
    EXPECT_EQ("cfg2|zone z2:2,1;10:00:00:00:c9:31:00:09;", active(a));
    ASSERT_TRUE(sim.modify(addr(0), "no-zone z2"));
    ASSERT_TRUE(sim.modify(addr(0), "no-alias a1"));
    ASSERT_TRUE(sim.modify(addr(0), "no-cfg cfg1"));
    // Of the seven names three were removed. "z2" is gone from the database, yet the effective
    // text below still contains it because that is a separate copy.
    EXPECT_EQ((Names{"cfg2", "z1", "q1", "f1"}), names(a, ZO_TYPE_ALL));
    EXPECT_EQ("cfg2|zone z2:2,1;10:00:00:00:c9:31:00:09;", active(a));
    // The name is already gone, so a second removal fails; the next line fails because it gives no
    // name at all.
    EXPECT_FALSE(sim.modify(addr(0), "no-zone z2"));
    EXPECT_FALSE(sim.modify(addr(0), "no-zone"));
    // "-" stands for no configuration, so both the name and the text become empty.
    ASSERT_TRUE(sim.modify(addr(0), "effective -"));
    EXPECT_EQ("", effective(a));
    EXPECT_EQ("", active(a));
    EXPECT_FALSE(shows(0, "effective cfg2"));
}

// 25 and "zone-abort" report the abort to the fabric's event receivers, once
// each; "zone-event" sends any zone event.
TEST_F(ZoningSim, AbortsAreReportedToTheFabricsReceivers) {
    Receiver rx;
    ASSERT_NE(0, rx.port());
    CLIENT* a = login(0);
    CLIENT* b = login(1);
    ASSERT_TRUE(a && b);
    ASSERT_NO_FATAL_FAILURE(registerReceiver(a, rx.port()));
    ASSERT_NO_FATAL_FAILURE(registerReceiver(b, rx.port()));  // one receiver, known to two switches
    // fabric 10:00:00:05:1e:00:31:00 reports, the proxy 10:00:00:05:1e:00:31:01 is the event's switch
    const std::string wwns = ":16:0:0:5:30:0:49:0:16:0:0:5:30:0:49:1:";

    EXPECT_EQ(0, call(a, rgroup_trans_start_1));
    EXPECT_EQ(0, edit(a, rgroup_create_1, ZO_TYPE_ZONE, "zn", "1,9"));
    EXPECT_EQ(0, call(a, rgroup_trans_end_1));
    std::string from;
    std::string line = rx.next(3000, &from);
    // The event text starts with a fixed head, so the match must be at position 0.
    ASSERT_EQ(0u, line.find("162:0:")) << line;
    // Each WWN byte is written in decimal without padding: 10:00:00:05:1e:00:31:00 becomes
    // 16:0:0:5:30:0:49:0, as 0x1e is 30 and 0x31 is 49. The two closing numbers are the event and
    // its value; an abort is "3:0".
    EXPECT_NE(std::string::npos, line.find(wwns + "3:0\n")) << line;
    EXPECT_EQ(addr(0), from);
    EXPECT_EQ("", rx.next(300));  // once, though registered twice
    EXPECT_EQ(kZones, names(b, ZO_TYPE_ZONE));
    // A rollback with nothing open, or refused, reports nothing.
    EXPECT_EQ(0, call(a, rgroup_trans_end_1));
    EXPECT_EQ(0, call(a, rgroup_trans_start_1));
    // 25 is the procedure that ends a transaction without a commit. The refusal leaves a's
    // transaction open, and the abort below relies on that.
    ASSERT_TRUE(sim.overrideStatus(addr(0), 25, -1, 1));
    EXPECT_EQ(-1, call(a, rgroup_trans_end_1));
    EXPECT_EQ("", rx.next(300));

    // Another party aborts a's transaction: the lock is free, the copy gone.
    EXPECT_EQ(0, edit(a, rgroup_delete_1, ZO_TYPE_ZONE, "z1"));
    // The abort is given to switch 1 although the transaction was opened through switch 0. The
    // event then comes from switch 1's address and carries its WWN, ending in 2 instead of 1.
    EXPECT_EQ("ok aborted=1 sent=1", sim.command("zone-abort " + addr(1)));
    line = rx.next(3000, &from);
    EXPECT_NE(std::string::npos, line.find(":16:0:0:5:30:0:49:0:16:0:0:5:30:0:49:2:3:0\n")) << line;
    EXPECT_EQ(addr(1), from);
    EXPECT_EQ(kZones, names(a, ZO_TYPE_ZONE));
    // Shows that the lock is free, and opens a transaction for the next abort to end.
    EXPECT_EQ(0, call(b, rgroup_trans_start_1));
    // The fabric can also be named by its block number; the event then carries the first switch's
    // WWN.
    EXPECT_EQ("ok aborted=1 sent=1", sim.command("zone-abort " + std::to_string(fab.block)));
    EXPECT_NE(std::string::npos, rx.next(3000).find(wwns + "3:0\n"));
    // Nothing is open, so aborted is 0, but the command still sends an event. The procedure used
    // above stays silent in that case.
    EXPECT_EQ("ok aborted=0 sent=1", sim.command("zone-abort " + addr(0)));
    EXPECT_NE(std::string::npos, rx.next(3000).find(wwns + "3:0\n"));

    // The two numbers of the command arrive as the last two of the event: "1 -2" becomes "1:-2".
    EXPECT_EQ("ok sent=1", sim.command("zone-event " + addr(0) + " 1 -2"));
    EXPECT_NE(std::string::npos, rx.next(3000).find(wwns + "1:-2\n"));
    // find returning 0 means the answer begins with this text; the command lacks its last number.
    EXPECT_EQ(0u, sim.command("zone-event " + addr(0) + " 1").find("err usage"));
    EXPECT_EQ(0u, sim.command("zone-abort 127.0.0.254").find("err"));
}

// One scenario per zoning level, by the proxy's firmware text.
TEST(ZoningLevelScenarios, EachLevelHasItsFirmwareAndTheSameZoneDatabase) {
    // Indexed by level, so the order must follow the scenario files zoning_level0 to
    // zoning_level5.
    const char* firmware[] = {"v2.2.1", "v2.4.0", "v2.6.1", "v3.0.2", "v4.0.0", "v4.1.2"};
    // One simulator serves all levels; each pass unloads its fabric before the next is loaded.
    fsim::FabricSim sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    for (int level = 0; level < 6; ++level) {
        SCOPED_TRACE(level);
        fsim::Loaded fab = sim.loadFile(fsim::scenarioPath("zoning_level" + std::to_string(level) + ".scn"));
        ASSERT_TRUE(fab.ok()) << sim.error();
        ASSERT_EQ(3u, fab.addresses.size());
        CLIENT* c = fsim::rpcClient(fab.address(0), 10);
        ASSERT_NE(nullptr, c);
        ASSERT_EQ(4, fsim::rpcLogin(c, "admin", "password").level);
        for (size_t sw = 0; sw < 3; ++sw) {
            auto lines = sim.show(fab.address(sw));
            EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), std::string("firmware ") + firmware[level]));
        }
        rapi_listret names;
        std::memset(&names, 0, sizeof names);
        int all = ZO_TYPE_ALL;
        ASSERT_EQ(RPC_SUCCESS, rgroup_list_1(&all, &names, c));
        // The same number of names as the fixture's tests list for level 1: two sets, two zones
        // and one each of the other three kinds.
        EXPECT_EQ(7u, names.list.list_len);
        xdr_free((xdrproc_t)xdr_rapi_listret, (char*)&names);

        // Default zoning of each switch through the proxy; the 2.6 fabric's
        // second switch answers 0.
        for (size_t sw = 0; sw < 3; ++sw) {
            ms_req_arg req;
            std::memset(&req, 0, sizeof req);
            // The code selects which arm of the argument union is encoded, so it must match the
            // member filled in below.
            req.code = MS_GET_DEFAULT_ZONING;
            // The scenarios number their switches by level and position: level 2, second switch is
            // 10:00:00:05:1e:00:32:02.
            unsigned char wwn[8] = {0x10, 0, 0, 0x05, 0x1e, 0, static_cast<unsigned char>(0x30 + level),
                                    static_cast<unsigned char>(sw + 1)};
            std::memcpy(req.ms_req_arg_u.dzb.wwn, wwn, 8);
            ms_result res;
            std::memset(&res, 0, sizeof res);
            ASSERT_EQ(RPC_SUCCESS, rmgmt_svr_request_1(&req, &res, c));
            EXPECT_EQ(0, res.status);
            EXPECT_EQ(level == 2 && sw == 1 ? 0 : 1, res.resp.ms_resp_res_u.dzb.setting) << sw;
            xdr_free((xdrproc_t)xdr_ms_result, (char*)&res);
        }
        // The interconnect element list: three switches, then a hub.
        ms_req_arg req;
        std::memset(&req, 0, sizeof req);
        req.code = MS_GIEL;
        // The memset left the key null, and XDR cannot encode a null string.
        req.ms_req_arg_u.def.key = const_cast<char*>("");
        ms_result res;
        std::memset(&res, 0, sizeof res);
        ASSERT_EQ(RPC_SUCCESS, rmgmt_svr_request_1(&req, &res, c));
        // A reference into res, valid only until the xdr_free below.
        auto const& list = res.resp.ms_resp_res_u.wwn_types;
        ASSERT_EQ(4u, list.ms_wwn_type_res_len);
        EXPECT_EQ(2u, list.ms_wwn_type_res_val[3].type);
        xdr_free((xdrproc_t)xdr_ms_result, (char*)&res);

        if (level == 5) {  // the size the 4.1 proxy reports
            cfg_size_result size;
            std::memset(&size, 0, sizeof size);
            ASSERT_EQ(RPC_SUCCESS, rcfg_size_1(nullptr, &size, c));
            EXPECT_EQ(1024, size.used);
            EXPECT_EQ(4096, size.max);
            xdr_free((xdrproc_t)xdr_cfg_size_result, (char*)&size);
        }
        // The client goes before the fabric it is connected to is unloaded.
        fsim::rpcDestroy(c);
        ASSERT_TRUE(sim.unload(fab.block));
    }
}

// The listings' database behind a 4.1 and a 2.6 proxy, the zoning objects'
// behind a 2.3 proxy: what the switches answer of them.
TEST(ZoningDatabaseScenarios, TheSameDatabaseBehindEachProxy) {
    fsim::FabricSim sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    // A case without names takes its expected names and effective text from the first case. Its
    // firmware is always its own.
    struct Case {
        const char* file;
        const char* firmware;
        Names names;
        std::string active;
    } const cases[] = {
        {"zoning_lists_41.scn", "v4.1.2",
         {"cfgA", "cfgB", "zs1", "zs2", "net/IP", "al1", "al2", "ql1", "fa1"},
         "cfgA|zone zs1:10:00:00:00:c9:37:00:01;20:00:00:00:c9:37:00:02;10:00:00:00:c9:37:00:09;1,5;al1;"
         "|qloop ql1:2,1[e8];10:00:00:00:c9:37:00:02;|fazone fa1:H{1,6};H{10:00:00:00:c9:37:00:01};"
         "|zone net/IP:1,6;10:00:00:00:c9:37:00:01;"},
        {"zoning_lists_26.scn", "v2.6.1", {}, ""},
        {"zoning_objects_23.scn", "v2.3.1",
         {"cfg1", "cfg2", "z1", "z2", "a1", "q1"},
         "cfg1|zone z1:1,5;10:00:00:00:c9:39:00:01;a1;10:00:00:00:c9:39:00:05(5);|qloop q1:10:00:00:00:c9:39:00:01;"},
    };
    for (size_t i = 0; i < 3; ++i) {
        Case const& c = cases[i];
        SCOPED_TRACE(c.file);
        Case const& want = c.names.empty() ? cases[0] : c;  // the 2.6 proxy: the 4.1 proxy's database
        fsim::Loaded fab = sim.loadFile(fsim::scenarioPath(c.file));
        ASSERT_TRUE(fab.ok()) << sim.error();
        auto lines = sim.show(fab.address(0));
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), std::string("firmware ") + c.firmware));
        CLIENT* cl = fsim::rpcClient(fab.address(0), 10);
        ASSERT_NE(nullptr, cl);
        ASSERT_EQ(4, fsim::rpcLogin(cl, "admin", "password").level);
        rapi_listret names;
        std::memset(&names, 0, sizeof names);
        int all = ZO_TYPE_ALL;
        ASSERT_EQ(RPC_SUCCESS, rgroup_list_1(&all, &names, cl));
        Names got;
        for (u_int k = 0; k < names.list.list_len; ++k) got.push_back(names.list.list_val[k]);
        xdr_free((xdrproc_t)xdr_rapi_listret, (char*)&names);
        // Compares order too: the names must come in the sequence the case lists them.
        EXPECT_EQ(want.names, got);
        EnCfg_Name_ret text;
        std::memset(&text, 0, sizeof text);
        ASSERT_EQ(RPC_SUCCESS, rgetcurrent_cfg_cont_1(nullptr, &text, cl));
        EXPECT_EQ(want.active, text.name ? text.name : "?");  // "ghost" names no zone: left out
        xdr_free((xdrproc_t)xdr_EnCfg_Name_ret, (char*)&text);
        fsim::rpcDestroy(cl);
        ASSERT_TRUE(sim.unload(fab.block));
    }
}

// A device with "ns-all=0" is missing from the all-entries answer only.
TEST(ZoningDatabaseScenarios, ANodeFoundByItsNodeNameOnly) {
    fsim::FabricSim sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    fsim::Loaded fab = sim.loadFile(fsim::scenarioPath("zoning_level5.scn"));
    ASSERT_TRUE(fab.ok()) << sim.error();
    CLIENT* c = fsim::rpcClient(fab.address(0), 10);
    ASSERT_NE(nullptr, c);
    ASSERT_EQ(4, fsim::rpcLogin(c, "admin", "password").level);
    ns_req_arg q;
    std::memset(&q, 0, sizeof q);
    // The command selects the kind of query and the arm of the result to read: all_entries here,
    // port_list for the node name query below.
    q.cmd = NS_GET_ALL_ENTRIES;
    ns_result r;
    std::memset(&r, 0, sizeof r);
    ASSERT_EQ(RPC_SUCCESS, ns_svr_request_1(&q, &r, c));
    auto const& entries = r.resp.ns_resp_res_u.all_entries;
    ASSERT_EQ(2u, entries.all_entries_len);
    // The scenario's devices are told apart by the last byte of their names. None of the entries
    // may end in 3, the device that the second query then finds.
    for (u_int i = 0; i < entries.all_entries_len; ++i) EXPECT_NE(3, entries.all_entries_val[i].wwn1[7]);
    xdr_free((xdrproc_t)xdr_ns_result, (char*)&r);

    std::memset(&q, 0, sizeof q);
    q.cmd = NS_GID_NN;
    const unsigned char node[8] = {0x20, 0, 0, 0, 0xc9, 0x35, 0, 3};
    std::memcpy(q.node_name, node, 8);
    // xdr_free released the first answer's memory. Without this reset the decoder could write
    // through pointers that are no longer valid.
    std::memset(&r, 0, sizeof r);
    ASSERT_EQ(RPC_SUCCESS, ns_svr_request_1(&q, &r, c));
    EXPECT_EQ(0, r.status);
    auto const& ports = r.resp.ns_resp_res_u.port_list;
    ASSERT_EQ(1u, ports.snsPortListStructList_len);
    EXPECT_EQ(1, ports.snsPortListStructList_val[0].port_id[1]);  // domain 1, port 1
    xdr_free((xdrproc_t)xdr_ns_result, (char*)&r);
    fsim::rpcDestroy(c);
}

}  // namespace
