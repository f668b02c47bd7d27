// End-to-end tests of the simulated fabric: RPC clients found through
// rpcbind call the switches over TCP exactly as the library does.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "support/fabricsim_client.h"
#include "support/scenario_test.h"
#include "support/test_wait.h"
#include "support/fabricsim_rpc.h"
#include "remapi.h"
#include "remapi_walk.h"

#pragma GCC diagnostic ignored "-Wcast-function-type"

namespace {

// Both names have to agree with what basic.scn gives the fabric and its first switch. The tests
// compare them as text with the eight bytes a call returns, after hexWwn has formatted those.
const char* kFabricWwn = "10:00:00:05:1e:00:00:00";
const char* kSwitch1Wwn = "10:00:00:05:1e:00:00:01";

// A World Wide Name as the journal writes it ("10:00:...").
std::string hexWwn(const unsigned char* b) { return orvx::hexPairs(b, 8); }

// Is the address assigned to the loopback interface (as the /32 the
// simulator adds)? The whole of 127/8 is routed locally, so binding to an
// address proves nothing; the interface's address list does.
bool onLoopback(const std::string& addr) {
    // The -o option prints one address per line, and error output is thrown away. If the pipe
    // cannot be opened the answer is false, the same as for an address that is not assigned.
    FILE* p = popen("ip -4 -o addr show dev lo 2>/dev/null", "r");
    if (!p) return false;
    std::string out;
    // An output line longer than the buffer arrives in several pieces. They are joined in out
    // before the search, so an address split between two reads is still found.
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out.find(" " + addr + "/32 ") != std::string::npos;
}

// Record storage for an argument or result of any procedure.
struct Rec {
    // The storage is counted in units of std::max_align_t, so that a record of whatever type
    // placed at its start is aligned. The added unit covers the remainder of the division and
    // gives an empty record a valid address: with 32-byte units, 0 bytes take one unit and 40
    // bytes take two.
    explicit Rec(size_t n) : words(n / sizeof(std::max_align_t) + 1) {
        std::memset(words.data(), 0, words.size() * sizeof(std::max_align_t));
    }
    void* get() { return words.data(); }
    std::vector<std::max_align_t> words;
};

// Fixture that loads the two-switch scenario basic.scn for a test and owns the RPC clients made
// through client(). TearDown destroys what is in the clients list, so a test that destroys such a
// client itself has to take it off the list first, and a client made directly with fsim::rpcClient
// has to be added to the list or destroyed by the test.
class FabricSimTest : public orvtest::ScenarioTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(loadScenario("basic.scn"));
        // The tests address the switches as 0 and 1, so a scenario with another number of switches
        // stops here, before one of them uses a wrong index.
        ASSERT_EQ(2u, fab.addresses.size());
    }
    void TearDown() override {
        for (CLIENT* c : clients) fsim::rpcDestroy(c);
    }
    // Connects without logging in. A failed connection is recorded as a non-fatal failure and
    // gives null, so callers check the pointer before use. Tests that wait for a timeout pass a
    // small timeoutSec instead of the ten seconds.
    CLIENT* client(size_t sw = 0, int timeoutSec = 10) {
        std::string err;
        CLIENT* c = fsim::rpcClient(fab.address(sw), timeoutSec, &err);
        EXPECT_NE(nullptr, c) << err;
        if (c) clients.push_back(c);
        return c;
    }
    // Logs in as the scenario's admin account, which has access level 4; the calls that follow on
    // this client then carry the granted credentials. Null means that no connection was made. A
    // refused login is recorded as a failure, but the client is still returned.
    CLIENT* loggedIn(size_t sw = 0) {
        CLIENT* c = client(sw);
        if (!c) return nullptr;
        fsim::LoginResult r = fsim::rpcLogin(c, "admin", "password");
        EXPECT_EQ(RPC_SUCCESS, r.rpc);
        EXPECT_EQ(4, r.level);
        return c;
    }
    // Procedure 3 through the client: the RPC status.
    enum clnt_stat switchName(CLIENT* c, std::string* wwn = nullptr) {
        // The buffer starts as zeros so that hexWwn formats defined bytes even when the call fails
        // and nothing was decoded into it.
        u_char res[8] = {0};
        enum clnt_stat s = rswitch_name_1(nullptr, res, c);
        if (wwn) *wwn = hexWwn(res);
        return s;
    }

    std::vector<CLIENT*> clients;
};

// Calls the whole procedure table once over one connection, in table order, and then pairs the
// journal's entries with the table by position. One client without parallel calls is what makes
// this pairing valid.
TEST_F(FabricSimTest, EveryProcedureAnswersAWellFormedReply) {
    CLIENT* c = loggedIn();
    ASSERT_NE(nullptr, c);
    size_t n = 0;
    const orvx::ProcInfo* procs = orvx::procTable(&n);
    // Pins the size of the table: adding or removing a procedure means changing this number too.
    ASSERT_EQ(62u, n);
    uint64_t since = 0;
    // Leaves the sequence number of the last entry so far in since, which takes in the login made
    // by loggedIn(). The later journal request then returns just the entries of the loop below.
    for (const auto& e : sim.journal(fab.address(0))) since = e.seq;

    for (size_t i = 0; i < n; ++i) {
        const orvx::ProcInfo& p = procs[i];
        Rec arg(p.argSize), res(p.resSize);
        p.fillArg(arg.get());
        std::memset(res.get(), 0, p.resSize);
        // A procedure without an argument has argSize 0 and is given a null argument pointer, not
        // the unit of storage that Rec holds even then.
        enum clnt_stat s = p.call(p.argSize ? arg.get() : nullptr, res.get(), c);
        EXPECT_EQ(RPC_SUCCESS, s) << p.name << ": " << clnt_sperrno(s);
        // Releases what decoding allocated inside the result, such as strings and lists. The
        // record itself belongs to res and goes with it at the end of the pass.
        xdr_free(p.xdrRes, static_cast<char*>(res.get()));
    }

    auto calls = sim.journal(fab.address(0), since);
    // Has to be a fatal check, since the loop below indexes calls with the table's positions.
    ASSERT_EQ(n, calls.size());
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(procs[i].num, calls[i].proc);
        EXPECT_EQ(procs[i].name, calls[i].name);
        EXPECT_EQ("ok", calls[i].get("reply")) << calls[i].line;
        // Procedures 1 and 126 are journaled with auth "login"; the other procedures of the table
        // have to show that the credentials of the earlier login were accepted.
        EXPECT_EQ(procs[i].num == 1 || procs[i].num == 126 ? "login" : "ok", calls[i].get("auth")) << calls[i].line;
    }
}

TEST_F(FabricSimTest, LoginIdentityAndFirmware) {
    CLIENT* c = client();
    ASSERT_NE(nullptr, c);
    fsim::LoginResult r = fsim::rpcLogin(c, "guest", "guest");
    ASSERT_EQ(RPC_SUCCESS, r.rpc);
    EXPECT_EQ(1, r.level);
    EXPECT_EQ(kSwitch1Wwn, hexWwn(r.wwn));

    u_char wwn[8] = {0};
    ASSERT_EQ(RPC_SUCCESS, rfabric_name_1(nullptr, wwn, c));
    EXPECT_EQ(kFabricWwn, hexWwn(wwn));
    std::string sw;
    ASSERT_EQ(RPC_SUCCESS, switchName(c, &sw));
    EXPECT_EQ(kSwitch1Wwn, sw);

    // Firmware of the second switch, asked through the first.
    pwwn_t other = {0x10, 0, 0, 0x05, 0x1e, 0, 0, 0x02};
    sfversion_res v;
    // XDR decoding takes a non-null pointer in the result as storage to write into and allocates
    // only where it finds null. The result therefore has to be zeroed before a call, and again
    // before it is reused for the next one.
    std::memset(&v, 0, sizeof v);
    ASSERT_EQ(RPC_SUCCESS, rswitch_sfversion_1(other, &v, c));
    EXPECT_EQ(0, v.status);
    EXPECT_STREQ("v5.3.0", v.fw_version);
    xdr_free((xdrproc_t)xdr_sfversion_res, (char*)&v);

    pwwn_t unknown = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memset(&v, 0, sizeof v);
    // A WWN that belongs to no switch of the fabric is not an RPC failure: the call succeeds and
    // the refusal is in the result's status.
    ASSERT_EQ(RPC_SUCCESS, rswitch_sfversion_1(unknown, &v, c));
    EXPECT_NE(0, v.status);
    xdr_free((xdrproc_t)xdr_sfversion_res, (char*)&v);

    // The journal decodes the login and records what it granted.
    auto logins = sim.journalOf(fab.address(0), 1);
    ASSERT_EQ(1u, logins.size());
    EXPECT_EQ("ok", logins[0].get("login"));
    EXPECT_EQ("guest", logins[0].get("user"));
    EXPECT_EQ(1, logins[0].num("res.access_level"));
    // The journal holds the raw login argument in base64. "guest:guest" has 11 characters; the
    // length 12 takes in the terminating NUL, which is part of what was sent.
    EXPECT_EQ(fsim::base64("guest:guest", 12), logins[0].get("arg"));
}

TEST_F(FabricSimTest, WrongPasswordOrUnknownUserIsRefused) {
    CLIENT* c = client();
    ASSERT_NE(nullptr, c);
    struct {
        const char* user;
        const char* password;
    } cases[] = {{"admin", "wrong"}, {"nobody", "password"}, {"admin", ""}, {"", ""}};
    for (const auto& k : cases) {
        fsim::LoginResult r = fsim::rpcLogin(c, k.user, k.password);
        // A refused login is a normal RPC reply whose access level is -1, so the transport status
        // alone does not tell whether the login worked.
        EXPECT_EQ(RPC_SUCCESS, r.rpc);
        EXPECT_EQ(-1, r.level) << k.user << ":" << k.password;
    }
    // No grant: the next call is refused.
    EXPECT_EQ(RPC_AUTHERROR, switchName(c));
}

TEST_F(FabricSimTest, CallsWhoseCredentialsDoNotCarryTheGrantAreRefused) {
    CLIENT* c = client();
    ASSERT_NE(nullptr, c);
    // Without any login (AUTH_NONE).
    EXPECT_EQ(RPC_AUTHERROR, switchName(c));

    fsim::LoginResult r = fsim::rpcLogin(c, "guest", "guest");
    ASSERT_EQ(1, r.level);
    ASSERT_EQ(RPC_SUCCESS, switchName(c));

    // The cases below spoil one part of the credentials at a time. The signature has the host part
    // before its first ';' and the login number after its last, and the user id carries the access
    // level. The guest login was granted level 1, so user id 4 asks for more than the grant
    // although the signature is right.
    unsigned char otherWwn[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0, 0x02};
    struct {
        const char* what;
        std::string machine;
        uint32_t uid;
    } cases[] = {
        {"higher access level than granted", r.signature, 4},
        {"number never handed out", fsim::signatureText(r.wwn, r.number + 1000), 1},
        {"WWN of another switch", fsim::signatureText(otherWwn, r.number), 1},
        {"no host part", r.signature.substr(r.signature.find(';')), 1},
        {"number with trailing text", r.signature + "x", 1},
        {"empty machine name", "", 1},
    };
    for (const auto& k : cases) {
        // Replaces the client's credentials as a whole, so a case starts from the granted
        // signature and not from what the previous case left behind.
        fsim::setUnixCredentials(c, k.machine, k.uid);
        EXPECT_EQ(RPC_AUTHERROR, switchName(c)) << k.what;
    }
    // The granted credentials still work.
    fsim::setUnixCredentials(c, r.signature, 1);
    EXPECT_EQ(RPC_SUCCESS, switchName(c));

    // A grant of one switch is worth nothing on another.
    CLIENT* c2 = client(1);
    ASSERT_NE(nullptr, c2);
    fsim::setUnixCredentials(c2, r.signature, 1);
    EXPECT_EQ(RPC_AUTHERROR, switchName(c2));

    // Refused calls are journaled too. The first entry for procedure 3 is the call made before the
    // login, which explains "missing"; the calls with wrong credentials come after it.
    auto refused = sim.journalOf(fab.address(0), 3);
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ("missing", refused.front().get("auth"));
    EXPECT_EQ("auth-error", refused.front().get("reply"));
}

TEST_F(FabricSimTest, LoginNumberTravelsAsSigned32BitDecimal) {
    // This scenario is loaded beside the fixture's, so the test has to use f.address(0) and not
    // fab. Its admin account has level 3 here, not 4.
    fsim::Loaded f = sim.loadText(
        "switch .1 10:00:00:05:1e:00:00:09\n"
        "user admin password 3\n"
        "login-number 0x80000001\n");
    ASSERT_TRUE(f.ok()) << sim.error();
    std::string err;
    CLIENT* c = fsim::rpcClient(f.address(0), 10, &err);
    ASSERT_NE(nullptr, c) << err;
    clients.push_back(c);
    fsim::LoginResult r = fsim::rpcLogin(c, "admin", "password");
    ASSERT_EQ(3, r.level);
    // 0x80000001 is 2147483649 unsigned. Read as a signed 32-bit number it is 2147483649 -
    // 4294967296 = -2147483647, the text expected in the signature on the next line.
    EXPECT_EQ(0x80000001u, r.number);
    EXPECT_NE(std::string::npos, r.signature.find(";-2147483647"));
    EXPECT_EQ(RPC_SUCCESS, switchName(c));
    // The same number written unsigned is not the granted text.
    fsim::setUnixCredentials(c, r.signature.substr(0, r.signature.rfind(';')) + ";2147483649", 3);
    EXPECT_EQ(RPC_AUTHERROR, switchName(c));
}

TEST_F(FabricSimTest, StatusOverrideReplacesTheResultStatus) {
    CLIENT* c = loggedIn();
    ASSERT_NE(nullptr, c);
    // The last argument limits this override to one call, so the loop below sees -37 first and
    // then 0, the status the switch gives by itself. The override for procedure 151 has no such
    // limit.
    ASSERT_TRUE(sim.overrideStatus(fab.address(0), 14, -37, 1)) << sim.error();
    ASSERT_TRUE(sim.overrideStatus(fab.address(0), 151, 5)) << sim.error();

    rgroup_info g;
    g.type = ZO_TYPE_ZONE;
    g.name = const_cast<char*>("z1");
    g.members = const_cast<char*>("10:00:00:00:c9:00:00:01;10:00:00:00:c9:00:00:02");
    for (int expected : {-37, 0}) {
        rapi_res res;
        std::memset(&res, 0, sizeof res);
        ASSERT_EQ(RPC_SUCCESS, rgroup_exists_1(&g, &res, c));
        EXPECT_EQ(expected, res.status);
        // The message has to be there in both passes, so replacing the status leaves the result
        // well formed for a client that prints the text.
        ASSERT_NE(nullptr, res.msg);
        xdr_free((xdrproc_t)xdr_rapi_res, (char*)&res);
    }
    arrEnable_t arr = {0x7f000001u, 4000};
    int st = 0;
    ASSERT_EQ(RPC_SUCCESS, renable_arr_1(&arr, &st, c));
    EXPECT_EQ(5, st);

    // The journal shows the decoded argument.
    auto calls = sim.journalOf(fab.address(0), 14);
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("z1", calls[0].get("arg.name"));
    EXPECT_EQ(g.members, calls[0].get("arg.members"));
    EXPECT_EQ(2, calls[0].num("arg.type"));  // a standard zone
    EXPECT_EQ(-37, calls[0].num("res.status"));
    EXPECT_EQ(0, calls[1].num("res.status"));
}

// Compares whole lines, so a line with additional words at its end does not count as found.
bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}

TEST_F(FabricSimTest, ReceiverRegistrationsAreKept) {
    CLIENT* c = loggedIn();
    ASSERT_NE(nullptr, c);
    socketAddrStruct ev = {0x7f000001u, 5555, 10};
    rapi_res res;
    std::memset(&res, 0, sizeof res);
    ASSERT_EQ(RPC_SUCCESS, revnt_svr_create_1(&ev, &res, c));
    EXPECT_EQ(0, res.status);
    xdr_free((xdrproc_t)xdr_rapi_res, (char*)&res);
    arrEnable_t arr = {0x7f000001u, 6666};
    // Starts at -1 so that the 0 expected below has to come from the reply.
    int st = -1;
    ASSERT_EQ(RPC_SUCCESS, renable_arr_1(&arr, &st, c));
    EXPECT_EQ(0, st);
    auto lines = sim.show(fab.address(0));
    EXPECT_TRUE(hasLine(lines, "event-receiver 127.0.0.1:5555 heartbeat 10"));
    EXPECT_TRUE(hasLine(lines, "arr-receiver 127.0.0.1:6666"));

    // A receiver registered again is the last registered (events go there).
    socketAddrStruct other = {0x7f000001u, 5556, 10};
    // The first registration left 5555 in the list. Registering 5556 puts it behind, giving 5555,
    // 5556; registering 5555 again has to move it to the end, giving 5556, 5555, and not add a
    // second line.
    for (socketAddrStruct* r : {&other, &ev}) {
        std::memset(&res, 0, sizeof res);
        ASSERT_EQ(RPC_SUCCESS, revnt_svr_create_1(r, &res, c));
        xdr_free((xdrproc_t)xdr_rapi_res, (char*)&res);
    }
    lines = sim.show(fab.address(0));
    auto at = [&](std::string const& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    // A line that is absent gets the position lines.size(). That fails this check if 5556 is
    // missing but would satisfy it if 5555 is missing; the count on the next line covers that
    // case.
    EXPECT_LT(at("event-receiver 127.0.0.1:5556 heartbeat 10"), at("event-receiver 127.0.0.1:5555 heartbeat 10"));
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), "event-receiver 127.0.0.1:5555 heartbeat 10"));

    std::memset(&res, 0, sizeof res);
    ASSERT_EQ(RPC_SUCCESS, revnt_svr_delete_1(&ev, &res, c));
    xdr_free((xdrproc_t)xdr_rapi_res, (char*)&res);
    EXPECT_FALSE(hasLine(sim.show(fab.address(0)), "event-receiver 127.0.0.1:5555 heartbeat 10"));
}

TEST_F(FabricSimTest, SecurityServerAnswersFollowTheCommand) {
    // Runs on both switches because the last answer depends on the one asked: the first switch is
    // the primary configuration server and answers 1, the second answers 0.
    for (size_t sw : {0, 1}) {
        CLIENT* c = client(sw);
        ASSERT_NE(nullptr, c);
        // The secure login's certificate request needs no login; it is refused.
        mps_req_arg req;
        std::memset(&req, 0, sizeof req);
        req.code = MPS_GET_LOGIN_CERT;
        mps_result res;
        std::memset(&res, 0, sizeof res);
        ASSERT_EQ(RPC_SUCCESS, rauthenticatesec_1(&req, &res, c));
        EXPECT_NE(0, res.status);
        // The code in the reply tells which member of the result union was sent, and also which
        // one xdr_free releases. It has to repeat the requested command even when the request is
        // refused.
        EXPECT_EQ(MPS_GET_LOGIN_CERT, res.resp.code);
        xdr_free((xdrproc_t)xdr_mps_result, (char*)&res);

        ASSERT_EQ(4, fsim::rpcLogin(c, "admin", "password").level);
        req.code = MPS_IS_PRIMARY_FCS;
        std::memset(&res, 0, sizeof res);
        ASSERT_EQ(RPC_SUCCESS, rauthenticatesec_1(&req, &res, c));
        EXPECT_EQ(MPS_IS_PRIMARY_FCS, res.resp.code);
        EXPECT_EQ(sw == 0 ? 1u : 0u, res.resp.mps_resp_arg_u.uvalue) << "switch " << sw;
        xdr_free((xdrproc_t)xdr_mps_result, (char*)&res);
    }
}

// Zoning calls through one switch, read back through the other switch of
// the same fabric.
class ZoningSimTest : public FabricSimTest {
protected:
    // Makes one call on a zone object through the given stub and returns the status from its
    // result. The group calls share one signature, which is why create, add, remove, delete and
    // exists can all go through here. A failed RPC is recorded as a test failure by itself. The
    // casts only drop const for the generated structure, which the client encodes.
    int32_t edit(CLIENT* c, enum clnt_stat (*stub)(rgroup_info*, rapi_res*, CLIENT*), zo_type type,
                 const char* name, const char* members) {
        rgroup_info g{type, const_cast<char*>(name), const_cast<char*>(members)};
        rapi_res res;
        std::memset(&res, 0, sizeof res);
        EXPECT_EQ(RPC_SUCCESS, stub(&g, &res, c));
        int32_t st = res.status;
        xdr_free((xdrproc_t)xdr_rapi_res, (char*)&res);
        return st;
    }
    std::vector<std::string> members(CLIENT* c, zo_type type, const char* name, int32_t* status = nullptr) {
        rgroup_info g{type, const_cast<char*>(name), const_cast<char*>("")};
        rapi_listret res;
        std::memset(&res, 0, sizeof res);
        EXPECT_EQ(RPC_SUCCESS, rgroup_list_members_1(&g, &res, c));
        std::vector<std::string> out;
        // Copies the names into strings of their own, because xdr_free below releases the decoded
        // list.
        for (u_int i = 0; i < res.list.list_len; ++i) out.push_back(res.list.list_val[i]);
        if (status) *status = res.status;
        xdr_free((xdrproc_t)xdr_rapi_listret, (char*)&res);
        return out;
    }
    // The text of procedure 21 (the effective configuration's name) or 27
    // (the active zone database text).
    std::string cfgText(CLIENT* c, enum clnt_stat (*stub)(void*, EnCfg_Name_ret*, CLIENT*)) {
        EnCfg_Name_ret res;
        std::memset(&res, 0, sizeof res);
        EXPECT_EQ(RPC_SUCCESS, stub(nullptr, &res, c));
        // A missing text becomes "?" so that it differs from the empty text, which is the expected
        // answer when no configuration is effective.
        std::string text = res.name ? res.name : "?";
        xdr_free((xdrproc_t)xdr_EnCfg_Name_ret, (char*)&res);
        return text;
    }
    std::string effective(CLIENT* c) { return cfgText(c, rgetcurrent_cfg_1); }
    std::string activeText(CLIENT* c) { return cfgText(c, rgetcurrent_cfg_cont_1); }
    uint32_t checksum(CLIENT* c) {
        // Database 0 is the defined one, which the edits change; 1 would ask for the active text.
        int which = 0;
        zonedb_checksum_ret res;
        std::memset(&res, 0, sizeof res);
        EXPECT_EQ(RPC_SUCCESS, rget_zonedb_checksum_1(&which, &res, c));
        uint32_t sum = res.checksum;
        xdr_free((xdrproc_t)xdr_zonedb_checksum_ret, (char*)&res);
        return sum;
    }
};

// Edits are made through one switch and read through the other wherever the test has to show that
// the zone database belongs to the fabric and not to a single switch.
TEST_F(ZoningSimTest, EditsChangeTheFabricsZoneDatabase) {
    CLIENT* a = loggedIn(0);
    CLIENT* b = loggedIn(1);
    ASSERT_TRUE(a && b);
    uint32_t before = checksum(b);
    // The member list is split at ';', blanks around a name are dropped, and the empty piece after
    // the last ';' adds no member: "aa; bb ;" gives "aa" and "bb".
    EXPECT_EQ(0, edit(a, rgroup_create_1, ZO_TYPE_ZONE, "z2", "aa; bb ;"));
    EXPECT_EQ((std::vector<std::string>{"aa", "bb"}), members(b, ZO_TYPE_ZONE, "z2"));
    EXPECT_NE(before, checksum(b));
    EXPECT_EQ(0, edit(b, rgroup_add_1, ZO_TYPE_ZONE, "z2", "cc"));
    EXPECT_EQ(0, edit(b, rgroup_remove_1, ZO_TYPE_ZONE, "z2", "aa"));
    EXPECT_EQ((std::vector<std::string>{"bb", "cc"}), members(a, ZO_TYPE_ZONE, "z2"));

    // Refusals: duplicate name, missing object, missing member, a kind the
    // switch lacks.
    EXPECT_EQ(-1, edit(a, rgroup_create_1, ZO_TYPE_ALIAS, "z1", "aa"));
    EXPECT_EQ(-1, edit(a, rgroup_add_1, ZO_TYPE_ZONE, "nope", "aa"));
    EXPECT_EQ(-1, edit(a, rgroup_remove_1, ZO_TYPE_ZONE, "z2", "zz"));
    // A kind the switch lacks has its own status, -10104, where the other refusals here give -1.
    // The check for "q" that follows shows that neither attempt created the object.
    EXPECT_EQ(-10104, edit(a, rgroup_create_1, static_cast<zo_type>(9), "q", "aa"));
    EXPECT_EQ(-10104, edit(a, rgroup_create_1, static_cast<zo_type>(5), "q", "aa"));
    EXPECT_EQ(-1, edit(a, rgroup_exists_1, ZO_TYPE_ANY, "q", ""));
    EXPECT_EQ(0, edit(a, rgroup_create_1, ZO_TYPE_QLOOP, "q", "aa"));
    // ZO_TYPE_ANY finds the object by its name whatever its kind is, here a QLOOP object.
    EXPECT_EQ(0, edit(a, rgroup_exists_1, ZO_TYPE_ANY, "q", ""));
    EXPECT_EQ(0, edit(a, rgroup_delete_1, ZO_TYPE_QLOOP, "q", ""));

    EXPECT_EQ(0, edit(a, rgroup_exists_1, ZO_TYPE_ZONE, "z2", ""));
    EXPECT_EQ(0, edit(a, rgroup_delete_1, ZO_TYPE_ZONE, "z2", ""));
    EXPECT_EQ(-1, edit(b, rgroup_exists_1, ZO_TYPE_ZONE, "z2", ""));
    // Starts at 0 so that the -1 checked below has to come from the reply: an empty list alone
    // would not tell a missing zone from one without members.
    int32_t st = 0;
    EXPECT_TRUE(members(b, ZO_TYPE_ZONE, "z2", &st).empty());
    EXPECT_EQ(-1, st);
    // The checksum is computed from the database's contents. With "z2" and "q" created and deleted
    // again the contents are what they were at the start, so the sum has to return to its first
    // value; a counter of edits would not.
    EXPECT_EQ(before, checksum(b));

    // The effective configuration.
    EXPECT_EQ("cfg1", effective(b));
    rapi_res res;
    std::memset(&res, 0, sizeof res);
    ASSERT_EQ(RPC_SUCCESS, rcfg_disable_1(nullptr, &res, a));
    xdr_free((xdrproc_t)xdr_rapi_res, (char*)&res);
    EXPECT_EQ("", effective(b));
    // The argument of this procedure is a string, so the stub takes the address of the pointer and
    // not the pointer itself.
    char* cfg = const_cast<char*>("cfg1");
    std::memset(&res, 0, sizeof res);
    ASSERT_EQ(RPC_SUCCESS, rcfg_enable_1(&cfg, &res, b));
    EXPECT_EQ(0, res.status);
    xdr_free((xdrproc_t)xdr_rapi_res, (char*)&res);
    EXPECT_EQ("cfg1", effective(a));

    zobj_type_ret t;
    std::memset(&t, 0, sizeof t);
    char* name = const_cast<char*>("z1");
    ASSERT_EQ(RPC_SUCCESS, rgroup_type_1(&name, &t, a));
    EXPECT_EQ(0, t.status);
    EXPECT_EQ(2, t.type);  // ZO_TYPE_ZONE
    xdr_free((xdrproc_t)xdr_zobj_type_ret, (char*)&t);

    // The active zone database text: from the primary configuration server
    // (the fabric's first switch) only.
    EXPECT_EQ("cfg1|zone z1:10:00:00:00:c9:00:00:01;10:00:00:00:c9:00:00:02;", activeText(a));
    // A switch that is not the primary answers with this marker in place of the text. The RPC
    // still succeeds, as cfgText checks, so a caller has to look at the text itself.
    EXPECT_EQ("##NOT_PRIMARY_FCS##", activeText(b));
}

// A reply lost or late after the request was carried out, and a switch that
// goes down and up: the transaction of the login goes with its connection,
// what was carried out outside one stays.
TEST_F(ZoningSimTest, LostAndLateRepliesAndABouncedSwitch) {
    // Compares only the start of a line, so that "zone lz" is found whatever members follow the
    // name.
    auto shows = [&](std::string const& start) {
        for (auto const& l : sim.show(fab.address(0)))
            if (l.compare(0, start.size(), start) == 0) return true;
        return false;
    };
    CLIENT* a = loggedIn(0);
    ASSERT_NE(nullptr, a);
    rapi_res res;
    std::memset(&res, 0, sizeof res);
    ASSERT_EQ(RPC_SUCCESS, rgroup_trans_start_1(nullptr, &res, a));
    EXPECT_EQ(0, res.status);
    xdr_free((xdrproc_t)xdr_rapi_res, (char*)&res);
    ASSERT_TRUE(shows("zone-transaction"));
    // The fault waits for the next call of procedure 10, rgroup_create_1, and does not touch calls
    // of other procedures before it.
    ASSERT_TRUE(sim.faultNext(fab.address(0), "lose", 10));
    rgroup_info g{ZO_TYPE_ZONE, const_cast<char*>("lz"), const_cast<char*>("aa")};
    std::memset(&res, 0, sizeof res);
    clnt_stat s = rgroup_create_1(&g, &res, a);
    // Which of the two errors the client reports depends on whether it notices the closed
    // connection while sending or while receiving, so both are accepted.
    EXPECT_TRUE(s == RPC_CANTRECV || s == RPC_CANTSEND) << clnt_sperrno(s);
    auto created = sim.journalOf(fab.address(0), 10);
    ASSERT_EQ(1u, created.size());
    EXPECT_EQ("lost", created[0].get("reply"));
    // The default of -1 keeps a journal entry without a status from passing as 0.
    EXPECT_EQ(0, created[0].num("res.status", -1)) << "carried out in the transaction";
    // The switch drops the transaction when it sees the connection close, which may be after the
    // client's call has returned; hence the wait. The zone created inside the transaction has to
    // be gone with it.
    EXPECT_TRUE(orvtest::eventually([&] { return !shows("zone-transaction"); })) << "dropped with the connection";
    EXPECT_FALSE(shows("zone lz"));

    // Late: carried out at once, the reply held back; a client that goes
    // ends the wait.
    CLIENT* b = client(0, 1);
    ASSERT_NE(nullptr, b);
    ASSERT_EQ(4, fsim::rpcLogin(b, "admin", "password").level);
    ASSERT_TRUE(sim.faultNext(fab.address(0), "late 5000", 10));
    g.name = const_cast<char*>("late");
    std::memset(&res, 0, sizeof res);
    // The client gives up after one second while the reply is held for 5000 ms. The zone is there
    // all the same, because this login opened no transaction and the edit went straight to the
    // fabric's database.
    EXPECT_EQ(RPC_TIMEDOUT, rgroup_create_1(&g, &res, b));
    EXPECT_TRUE(shows("zone late")) << "carried out before the reply";
    EXPECT_EQ("ok 1", sim.command("held " + fab.address(0)));
    // Taken off the list before it is destroyed, or TearDown would destroy it a second time.
    clients.erase(std::find(clients.begin(), clients.end(), b));
    fsim::rpcDestroy(b);
    // About four of the five seconds remain when the client goes, so a count of 0 within 2000 ms
    // shows that the closed connection ended the wait and not the time running out.
    EXPECT_TRUE(orvtest::eventually([&] { return sim.command("held " + fab.address(0)) == "ok 0"; }, 2000));
    EXPECT_EQ("late", sim.journalOf(fab.address(0), 10).back().get("reply"));

    // Bounce: down at the call (not carried out), up again after the time.
    CLIENT* c = loggedIn(0);
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(sim.faultNext(fab.address(0), "bounce 500", 3));
    s = switchName(c);
    EXPECT_TRUE(s == RPC_CANTRECV || s == RPC_CANTSEND) << clnt_sperrno(s);
    EXPECT_TRUE(shows("down"));
    EXPECT_TRUE(orvtest::eventually([&] { return !shows("down"); }, 3000));
    // The old connection ended with the bounce, so a new client and a new login are needed to show
    // that the switch serves calls again.
    CLIENT* d = loggedIn(0);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(RPC_SUCCESS, switchName(d));
}

TEST_F(FabricSimTest, GarbledReplyCannotBeDecoded) {
    CLIENT* c = loggedIn();
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(sim.garbleAfter(fab.address(0), 0, 3));
    // Only the decoding of the result fails. The connection and the login stay usable, as the next
    // call on the same client shows.
    EXPECT_EQ(RPC_CANTDECODERES, switchName(c));
    EXPECT_EQ(RPC_SUCCESS, switchName(c));  // once only
}

TEST_F(FabricSimTest, LoginOverrideRefusesTheLogin) {
    CLIENT* c = client();
    ASSERT_NE(nullptr, c);
    // The override is used up by one login, so the right password is refused first and accepted by
    // the same client afterwards.
    ASSERT_TRUE(sim.overrideStatus(fab.address(0), 1, -1, 1));
    EXPECT_EQ(-1, fsim::rpcLogin(c, "admin", "password").level);
    EXPECT_EQ(4, fsim::rpcLogin(c, "admin", "password").level);
}

TEST_F(FabricSimTest, ProceduresOutsideTheProgramAreUnavailable) {
    CLIENT* c = loggedIn();
    ASSERT_NE(nullptr, c);
    timeval tv{10, 0};
    EXPECT_EQ(RPC_SUCCESS, clnt_call(c, 0, (xdrproc_t)xdr_void, nullptr, (xdrproc_t)xdr_void, nullptr, tv));
    // Numbers that have no procedure in the program. The switch has to answer them with an error
    // reply and not by closing the connection, which the last call of the test checks.
    for (rpcproc_t proc : {5u, 39u, 201u}) {
        EXPECT_EQ(RPC_PROCUNAVAIL, clnt_call(c, proc, (xdrproc_t)xdr_void, nullptr, (xdrproc_t)xdr_void, nullptr, tv))
            << proc;
    }
    EXPECT_EQ(RPC_SUCCESS, switchName(c));  // the connection goes on
}

TEST_F(FabricSimTest, ManyClientsAtOnce) {
    constexpr int kThreads = 8, kCalls = 40;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // A CLIENT carries one call at a time, so the threads do not share one. Thread t uses
            // switch t % 2, which puts four of the eight threads on either switch.
            CLIENT* c = fsim::rpcClient(fab.address(t % 2));
            if (!c || fsim::rpcLogin(c, "admin", "password").level != 4) {
                // Failures are counted in an atomic and checked after the join, because a fatal
                // assertion would only leave the thread's function and not stop the test.
                ++failures;
                fsim::rpcDestroy(c);
                return;
            }
            for (int i = 0; i < kCalls; ++i) {
                int kind = ZO_TYPE_ZONE;
                rapi_listret res;
                std::memset(&res, 0, sizeof res);
                if (rgroup_list_1(&kind, &res, c) != RPC_SUCCESS || res.list.list_len < 1) ++failures;
                xdr_free((xdrproc_t)xdr_rapi_listret, (char*)&res);
            }
            fsim::rpcDestroy(c);
        });
    }
    // The threads have to be finished before the counter and the journal are read, or calls still
    // under way would be missing from both.
    for (auto& th : threads) th.join();
    EXPECT_EQ(0, failures.load());
    // Each of the four connections to the first switch journals its forty
    // calls once. Counted per connection: the shared simulator hands a freed
    // address block to a later scenario, and a client of another test that
    // still reconnects to its old address may add a connection of its own.
    std::map<std::string, int> perConnection;
    std::string lines;
    for (const auto& e : sim.journalOf(fab.address(0), 15)) {
        ++perConnection[e.get("conn")];
        lines += e.line + "\n";
    }
    int whole = 0;
    for (const auto& c : perConnection)
        if (c.second == kCalls) ++whole;
    // Eight threads over two switches make four connections with exactly forty calls each. A
    // connection with another number of calls does not add to the count, and the journal lines are
    // printed if the check fails.
    EXPECT_EQ(kThreads / 2, whole) << lines;
}

TEST_F(FabricSimTest, ModifyChangesALoadedSwitch) {
    CLIENT* c = loggedIn();
    ASSERT_NE(nullptr, c);
    // The second switch is changed, but its version is asked through the first below. The quotes
    // keep the text with its blank together as one value.
    ASSERT_TRUE(sim.modify(fab.address(1), "firmware \"v7.0.1 beta\"")) << sim.error();
    pwwn_t sw2 = {0x10, 0, 0, 0x05, 0x1e, 0, 0, 0x02};
    sfversion_res v;
    std::memset(&v, 0, sizeof v);
    ASSERT_EQ(RPC_SUCCESS, rswitch_sfversion_1(sw2, &v, c));
    EXPECT_STREQ("v7.0.1 beta", v.fw_version);
    xdr_free((xdrproc_t)xdr_sfversion_res, (char*)&v);

    // The device is written the way show() prints it, so one string serves for the change and for
    // the search in the output.
    const std::string dev = "device 1 10:00:00:00:c9:00:00:07 20:00:00:00:c9:00:00:07";
    ASSERT_TRUE(sim.modify(fab.address(0), dev + " fcid=0x010100"));
    EXPECT_TRUE(hasLine(sim.show(fab.address(0)), dev + " fcid=0x010100"));
    ASSERT_TRUE(sim.modify(fab.address(0), "no-device 10:00:00:00:c9:00:00:07"));
    EXPECT_FALSE(hasLine(sim.show(fab.address(0)), dev + " fcid=0x010100"));

    // A new account works at once; a removed one no longer logs in.
    ASSERT_TRUE(sim.modify(fab.address(0), "user oper secret 2"));
    EXPECT_EQ(2, fsim::rpcLogin(c, "oper", "secret").level);
    ASSERT_TRUE(sim.modify(fab.address(0), "no-user oper"));
    EXPECT_EQ(-1, fsim::rpcLogin(c, "oper", "secret").level);

    // Three changes that have to be refused: a keyword without its value, a new switch in a
    // scenario already loaded, and an address that is not a switch of this scenario.
    EXPECT_FALSE(sim.modify(fab.address(0), "firmware"));
    EXPECT_FALSE(sim.modify(fab.address(0), "switch .9 10:00:00:05:1e:00:00:09"));
    EXPECT_FALSE(sim.modify("127.0.0.9", "firmware x"));
}

TEST_F(FabricSimTest, DownSwitchTakesNoConnections) {
    CLIENT* c = loggedIn();
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(sim.setDown(fab.address(0), true));
    // Taking the switch down also ends connections that are already open, so the logged-in client
    // fails while waiting for its reply.
    enum clnt_stat s = switchName(c);
    EXPECT_EQ(RPC_CANTRECV, s) << clnt_sperrno(s);
    std::string err;
    CLIENT* again = fsim::rpcClient(fab.address(0), 5, &err);
    // Two outcomes are accepted: no client at all, or a client whose first call fails. Making the
    // client is therefore no proof that the switch is up.
    if (again) {
        clients.push_back(again);
        s = fsim::rpcLogin(again, "admin", "password").rpc;
        EXPECT_EQ(RPC_CANTRECV, s) << clnt_sperrno(s);
    }
    EXPECT_TRUE(hasLine(sim.show(fab.address(0)), "down"));
    ASSERT_TRUE(sim.setDown(fab.address(0), false));
    EXPECT_NE(nullptr, loggedIn());
}

TEST_F(FabricSimTest, NameServerAnswersFromTheFabricsDevices) {
    CLIENT* c = loggedIn(1);  // the device hangs off the other switch: the name server is fabric-wide
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(sim.modify(fab.address(1), "device 0 10:00:00:00:c9:00:00:05 20:00:00:00:c9:00:00:05 fc4=5"));
    // Builds a zeroed request, lets key fill in the fields the command needs, and zeroes the
    // result before the call. The caller has to free the result after each query, because the next
    // one overwrites its pointers.
    auto query = [&](ns_cmd_code cmd, const std::function<void(ns_req_arg&)>& key, ns_result& res) {
        ns_req_arg q;
        std::memset(&q, 0, sizeof q);
        q.cmd = cmd;
        if (key) key(q);
        std::memset(&res, 0, sizeof res);
        return ns_svr_request_1(&q, &res, c);
    };
    ns_result res;
    ASSERT_EQ(RPC_SUCCESS, query(NS_GET_ALL_ENTRIES, nullptr, res));
    EXPECT_EQ(0, res.status);
    // Has to be fatal: the command selects the member of the result union, and the lines below
    // read the all-entries member.
    ASSERT_EQ(NS_GET_ALL_ENTRIES, res.resp.cmd);
    // One device comes from the scenario and the other was added above, on the second switch.
    ASSERT_EQ(2u, res.resp.ns_resp_res_u.all_entries.all_entries_len);
    // Refers into the decoded list and is valid only until the xdr_free below.
    const snsSimpleEntryStruct& first = res.resp.ns_resp_res_u.all_entries.all_entries_val[0];
    EXPECT_EQ("10:00:00:00:c9:00:00:01", hexWwn(first.wwn1));
    EXPECT_EQ("20:00:00:00:c9:00:00:01", hexWwn(first.wwn2));
    EXPECT_EQ("20:00:00:05:1e:00:00:01", hexWwn(first.wwn3));  // the switch port it is attached to
    EXPECT_EQ(0x01, first.port_id[0]);
    xdr_free((xdrproc_t)xdr_ns_result, (char*)&res);

    // One entry by port identifier; the second device's default identifier is domain 2, port 0.
    ASSERT_EQ(RPC_SUCCESS, query(NS_GET_ONE_ENTRY, [](ns_req_arg& q) { q.port_id[0] = 2; }, res));
    EXPECT_EQ(0, res.status);
    EXPECT_EQ("10:00:00:00:c9:00:00:05", hexWwn(res.resp.ns_resp_res_u.entry.port_name));
    xdr_free((xdrproc_t)xdr_ns_result, (char*)&res);
    // No device has an identifier with domain 9. As with the other refusals, the RPC succeeds and
    // the status carries the error.
    ASSERT_EQ(RPC_SUCCESS, query(NS_GET_ONE_ENTRY, [](ns_req_arg& q) { q.port_id[0] = 9; }, res));
    EXPECT_EQ(-1, res.status);
    xdr_free((xdrproc_t)xdr_ns_result, (char*)&res);

    // Port identifiers by FC-4 type: only the FCP device.
    ASSERT_EQ(RPC_SUCCESS, query(NS_GID_FT, [](ns_req_arg& q) { q.fc4_type = 8; }, res));
    // The device added above was given fc4=5, so the query for type 8 leaves it out and one entry
    // remains.
    ASSERT_EQ(1u, res.resp.ns_resp_res_u.port_list.snsPortListStructList_len);
    EXPECT_EQ(0x80, res.resp.ns_resp_res_u.port_list.snsPortListStructList_val[0].control);
    xdr_free((xdrproc_t)xdr_ns_result, (char*)&res);

    // A symbolic port name registration shows in the entry.
    ASSERT_EQ(RPC_SUCCESS, query(NS_RSPN_ID, [](ns_req_arg& q) {
        // The registration takes the port identifier as one number, where the queries use separate
        // bytes: 0x010000 is the same port as port_id[0] = 1 with the other bytes zero.
        q.sspn.port_id = 0x010000;
        // The first byte of the name holds its length and the characters follow from index 1. The
        // entry read back below has length and text in separate fields.
        q.sspn.name[0] = 4;
        std::memcpy(q.sspn.name + 1, "host", 4);
    }, res));
    EXPECT_EQ(0, res.status);
    xdr_free((xdrproc_t)xdr_ns_result, (char*)&res);
    ASSERT_EQ(RPC_SUCCESS, query(NS_GSPN_ID, [](ns_req_arg& q) { q.port_id[0] = 1; }, res));
    EXPECT_EQ(4, res.resp.ns_resp_res_u.entry.sym_port_name_len);
    EXPECT_EQ(0, std::memcmp("host", res.resp.ns_resp_res_u.entry.sym_port_name, 4));
    xdr_free((xdrproc_t)xdr_ns_result, (char*)&res);
}

TEST_F(FabricSimTest, DropAfterNCallsClosesTheConnection) {
    CLIENT* c = loggedIn();
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(sim.dropAfter(fab.address(0), 2, 3));  // the login was call 1
    EXPECT_EQ(RPC_SUCCESS, switchName(c));             // call 2
    enum clnt_stat s = switchName(c);                  // call 3: dropped
    EXPECT_EQ(RPC_CANTRECV, s) << clnt_sperrno(s);
    auto calls = sim.journalOf(fab.address(0), 3);
    // The dropped call is journaled as well, so procedure 3 has two entries, the one that was
    // answered and the one that was not.
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("dropped", calls[1].get("reply"));

    // A new connection with a new login is served again.
    CLIENT* again = loggedIn();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(RPC_SUCCESS, switchName(again));
}

// A delayed answer is held back until its time or until the test releases it.
TEST_F(FabricSimTest, DelayedAnswerMakesTheClientTimeOut) {
    CLIENT* c = client(0, 1);
    ASSERT_NE(nullptr, c);
    ASSERT_EQ(4, fsim::rpcLogin(c, "admin", "password").level);
    // Holds the reply to procedure 2, the fabric name, for ten minutes. The client waits one
    // second, so the answer cannot arrive in time by itself.
    ASSERT_TRUE(sim.delayAfter(fab.address(0), 600000, 0, 2));
    EXPECT_EQ("ok 0", sim.command("held " + fab.address(0)));
    // The temporary vector lives until the end of the full expression, so the result buffer is
    // valid for the whole call.
    EXPECT_EQ(RPC_TIMEDOUT, rfabric_name_1(nullptr, std::vector<u_char>(8).data(), c));
    EXPECT_EQ("ok 1", sim.command("held " + fab.address(0))) << "the answer is still held back";
    // An address without a switch gives an error and not "ok 0", so a mistyped address cannot pass
    // for a switch that holds nothing back.
    EXPECT_NE("ok", sim.command("held 127.0.250.250").substr(0, 2));
    EXPECT_EQ("ok 1", sim.command("release " + fab.address(0)));
    // The limit of 60 seconds is far below the ten minutes of the delay, so reaching 0 shows that
    // the release worked.
    EXPECT_TRUE(orvtest::eventually([&] { return sim.command("held " + fab.address(0)) == "ok 0"; }, 60000));
    EXPECT_NE("ok", sim.command("release 127.0.250.250").substr(0, 2));
}

TEST_F(FabricSimTest, ScenarioErrorsNameTheLine) {
    struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"switch .1 10:00:00:05:1e:00:00:01\nport x 20:00:00:05:1e:00:00:01\n", "line 2"},
        {"switch .1 not-a-wwn\n", "bad switch WWN"},
        {"switch 127.0.0.1 10:00:00:05:1e:00:00:01\n", "bad switch address"},
        {"switch .1 10:00:00:05:1e:00:00:01\nswitch .1 10:00:00:05:1e:00:00:02\n", "address used twice"},
        {"domain 3\n", "outside a switch section"},
        {"bogus\n", "unknown keyword"},
        {"fabric 10:00:00:05:1e:00:00:00\n", "no switch"},
        {"switch .1 10:00:00:05:1e:00:00:01\nname \"open\n", "unterminated"},
    };
    for (const auto& k : cases) {
        // The failing texts go through one control connection in turn. A refused scenario must
        // leave it usable, and error() has to describe the latest load.
        fsim::Loaded f = sim.loadText(k.text);
        EXPECT_FALSE(f.ok()) << k.text;
        EXPECT_NE(std::string::npos, sim.error().find(k.message)) << sim.error();
    }
}

TEST_F(FabricSimTest, ScenariosGetDisjointBlocksAndLeaveWithTheirConnection) {
    std::string addr;
    {
        // Has a control connection of its own, which closes when the block ends. The address is
        // kept in a string outside the block for the checks that follow.
        fsim::FabricSim other;
        ASSERT_TRUE(other.ok()) << other.error();
        fsim::Loaded f = other.loadFile(fsim::scenarioPath("basic.scn"));
        ASSERT_TRUE(f.ok()) << other.error();
        EXPECT_NE(fab.block, f.block);
        addr = f.address(0);
        // The block number is the third part of the address: block 7 puts the switch ".1" at
        // 127.0.7.1.
        EXPECT_EQ("127.0." + std::to_string(f.block) + ".1", addr);
        EXPECT_FALSE(sim.show(addr).empty());
    }
    // The other control connection closed: its switches and addresses are gone.
    EXPECT_TRUE(orvtest::eventually([&] { return sim.show(addr).empty(); }, 2000));
    EXPECT_FALSE(onLoopback(addr));
    // Removing the other scenario must leave this fixture's addresses assigned.
    EXPECT_TRUE(onLoopback(fab.address(0)));
}

TEST_F(FabricSimTest, ReloadedAddressesStartWithAnEmptyJournal) {
    // Blocks are handed out round robin and wrap around, so a later scenario
    // can get the addresses of an unloaded one: it must not see its requests.
    ASSERT_NE(nullptr, loggedIn());
    std::string addr = fab.address(0);
    // Makes sure that there is something to inherit; otherwise the empty journal at the end would
    // prove nothing.
    ASSERT_FALSE(sim.journal(addr).empty());
    ASSERT_TRUE(sim.unload(fab.block)) << sim.error();
    // Asks for the same block again, so that the address is reused for certain and not by chance
    // of the round robin.
    fsim::Loaded again = sim.loadFile(fsim::scenarioPath("basic.scn"), fab.block);
    ASSERT_TRUE(again.ok()) << sim.error();
    EXPECT_EQ(addr, again.address(0));
    EXPECT_TRUE(sim.journal(addr).empty());
}

TEST_F(FabricSimTest, ExtraAddressesAreAddedAndRemoved) {
    std::string addr = "127.0." + std::to_string(fab.block) + ".77";
    ASSERT_TRUE(sim.addAddress(addr)) << sim.error();
    // Refused because the address is in use already; the next one is refused because it lies
    // outside the simulator's 127.0 range.
    EXPECT_FALSE(sim.addAddress(fab.address(0)));  // a switch's address
    EXPECT_FALSE(sim.addAddress("10.1.2.3"));
    EXPECT_TRUE(onLoopback(addr));
    EXPECT_TRUE(sim.removeAddress(addr));
    // The second removal has to fail, which shows that the first one also dropped the simulator's
    // record of the address.
    EXPECT_FALSE(sim.removeAddress(addr));
    EXPECT_FALSE(onLoopback(addr));
}

// The sequence number and the address come first without a key, and the rest are key=value pairs.
// Inside quotes the journal writes a quote as a backslash and a quote, and the byte 1 as the four
// characters \x01; the parser has to turn both back into single characters.
TEST(FabricSimJournal, ParsesQuotedValues) {
    fsim::JournalEntry e;
    ASSERT_TRUE(fsim::parseJournalLine(
        "7 127.0.3.1 conn=2 call=1 proc=10 name=rgroup_create_1 arg.name=\"a b\\\"c\" arg.x=\"\\x01\" reply=ok", e));
    EXPECT_EQ(7u, e.seq);
    EXPECT_EQ("127.0.3.1", e.address);
    EXPECT_EQ(10u, e.proc);
    EXPECT_EQ("rgroup_create_1", e.name);
    EXPECT_EQ("a b\"c", e.get("arg.name"));
    EXPECT_EQ(std::string("\x01"), e.get("arg.x"));
    EXPECT_EQ("ok", e.get("reply"));
}

}  // namespace
