// The client stubs over a real TCP connection to a minimal switch that
// records each call record it receives and answers with prepared result
// bytes: program, version and procedure numbers, argument bytes, decoding of
// the answer, and that an argument which cannot be encoded sends nothing.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "rpc/remapi_xdr_bounds.h"
#include "support/loopback.h"
#include "tests/rpc/xdr_test_util.h"

using namespace xdrtest;

namespace {

uint32_t unitAt(const Bytes& b, size_t unit) {
    size_t i = unit * 4;
    return uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | b[i + 3];
}

// One received call: its header fields and the argument bytes.
struct Call {
    uint32_t prog = 0, vers = 0, proc = 0;
    Bytes args;
};

// Accepts one connection on 127.0.0.1 (port chosen by the system), reads
// call records and answers each with the bytes `answer` gives for its
// procedure (no answer when it gives none). It waits for the client as long
// as the test runs (a slow client, e.g. one decoding a large reply on a
// loaded machine, is not given up on) and ends when the test ends it.
class FakeSwitch {
public:
    explicit FakeSwitch(std::function<Bytes(const Call&)> answer) : answer_(std::move(answer)) {
        int port = 0;
        listen_ = orvtest::bindLoopback(1, port);
        addr_ = orvtest::loopbackAddress(static_cast<uint16_t>(port));
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeSwitch() {
        stop_ = true;
        thread_.join();
        close(listen_);
    }
    sockaddr_in address() const { return addr_; }
    std::vector<Call> calls() {
        std::lock_guard<std::mutex> g(mu_);
        return calls_;
    }

private:
    bool waitReadable(int fd) {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) return true;
        }
        return false;
    }
    bool readAll(int fd, uint8_t* p, size_t n) {
        while (n > 0) {
            if (!waitReadable(fd)) return false;
            ssize_t r = read(fd, p, n);
            if (r <= 0) return false;
            p += r;
            n -= size_t(r);
        }
        return true;
    }
    void serve() {
        if (!waitReadable(listen_)) return;
        int fd = accept(listen_, nullptr, nullptr);
        if (fd < 0) return;
        for (;;) {
            uint8_t mark[4];
            if (!readAll(fd, mark, 4)) break;
            uint32_t len = unitAt(Bytes(mark, mark + 4), 0) & 0x7fffffff;
            Bytes rec(len);
            if (len > 1 << 20 || !readAll(fd, rec.data(), len)) break;
            // xid, CALL, rpcvers, prog, vers, proc, cred, verf, args
            Call c;
            c.prog = unitAt(rec, 3);
            c.vers = unitAt(rec, 4);
            c.proc = unitAt(rec, 5);
            size_t at = 6 * 4;
            for (int i = 0; i < 2; ++i) {   // credentials, then verifier
                uint32_t body = unitAt(rec, at / 4 + 1);
                at += 8 + (body + 3) / 4 * 4;
            }
            c.args.assign(rec.begin() + long(at), rec.end());
            {
                std::lock_guard<std::mutex> g(mu_);
                calls_.push_back(c);
            }
            Bytes result = answer_(c);
            if (result.empty()) continue;
            // xid, REPLY, MSG_ACCEPTED, null verifier, SUCCESS, result
            Bytes reply = Wire().u(unitAt(rec, 0)).u(1).u(0).u(0).u(0).u(0).raw(result);
            Bytes out = Wire().u(0x80000000u | uint32_t(reply.size())).raw(reply);
            if (write(fd, out.data(), out.size()) != ssize_t(out.size())) break;
        }
        close(fd);
    }

    std::function<Bytes(const Call&)> answer_;
    int listen_ = -1;
    sockaddr_in addr_{};
    std::thread thread_;
    std::mutex mu_;
    std::vector<Call> calls_;
    std::atomic<bool> stop_{false};
};

class RemapiStub : public ::testing::Test {
protected:
    void connect(FakeSwitch& sw) {
        sockaddr_in a = sw.address();
        int sock = RPC_ANYSOCK;
        clnt_ = clnttcp_create(&a, REMAPI, REMAPI_V1, &sock, 0, 0);
        ASSERT_NE(nullptr, clnt_);
        // Far above the fake switch's answer time, even on a loaded machine:
        // no case here waits for the time-out.
        timeval t{60, 0};
        clnt_control(clnt_, CLSET_TIMEOUT, (char*)&t);
    }
    void TearDown() override {
        if (clnt_) clnt_destroy(clnt_);
    }
    CLIENT* clnt_ = nullptr;
};

// Answers every call with what the case prepared for its procedure.
struct StubCase {
    const char* name;
    uint32_t proc;
    Bytes args;                                // expected argument bytes
    Bytes result;                              // the switch's result bytes
    std::function<void(CLIENT*)> callAndCheck;
};

std::vector<StubCase> stubCases() {
    std::vector<StubCase> v;
    v.push_back({"rauthenticate_1", 1, Wire().str("admin:pw"), Wire().u(3).bytesAsUnits(wwnBytes(0x10)).u(77),
                 [](CLIENT* c) {
                     char login[] = "admin:pw";
                     remapi_text arg = login;
                     auth_res res{};
                     ASSERT_EQ(RPC_SUCCESS, rauthenticate_1(&arg, &res, c));
                     EXPECT_EQ(3, res.access_level);
                     EXPECT_EQ(0x10, res.wwn[0]);
                     EXPECT_EQ(77u, res.number);
                 }});
    v.push_back({"rswitch_name_1 sends no argument", 3, Bytes(), Wire().bytesAsUnits(wwnBytes(0x20)),
                 [](CLIENT* c) {
                     pwwn_t wwn{};
                     ASSERT_EQ(RPC_SUCCESS, rswitch_name_1(nullptr, wwn, c));
                     EXPECT_EQ(0x27, wwn[7]);
                 }});
    v.push_back({"rcfg_disable_1", 18, Bytes(), Wire().u(uint32_t(-4)).str("zoning busy"),
                 [](CLIENT* c) {
                     rapi_res res{};
                     ASSERT_EQ(RPC_SUCCESS, rcfg_disable_1(nullptr, &res, c));
                     EXPECT_EQ(-4, res.status);
                     EXPECT_STREQ("zoning busy", res.msg);
                     xdr_free((xdrproc_t)xdr_rapi_res, (char*)&res);
                 }});
    v.push_back({"rgroup_list_1", 15, Wire().u(1), Wire().u(0).str("").u(1).str("zone_a"),
                 [](CLIENT* c) {
                     int kind = 1;
                     rapi_listret res{};
                     ASSERT_EQ(RPC_SUCCESS, rgroup_list_1(&kind, &res, c));
                     ASSERT_EQ(1u, res.list.list_len);
                     EXPECT_STREQ("zone_a", res.list.list_val[0]);
                     xdr_free((xdrproc_t)xdr_rapi_listret, (char*)&res);
                 }});
    v.push_back({"rmgmt_svr_request_1", 40, Wire().u(0x1a2), Wire().u(0).str("").u(0).u(0x1a2).u(0),
                 [](CLIENT* c) {
                     ms_req_arg arg{};
                     arg.code = MS_PLAT_GET_NAME_LIST;
                     ms_result res{};
                     ASSERT_EQ(RPC_SUCCESS, rmgmt_svr_request_1(&arg, &res, c));
                     EXPECT_EQ(MS_PLAT_GET_NAME_LIST, res.resp.code);
                     EXPECT_EQ(0u, res.resp.ms_resp_res_u.plat_names.ms_plat_name_list_len);
                     xdr_free((xdrproc_t)xdr_ms_result, (char*)&res);
                 }});
    v.push_back({"renable_arr_1 answers a bare int", 151, Wire().u(0x7f000001).u(4000), Wire().u(0),
                 [](CLIENT* c) {
                     arrEnable_t arg{0x7f000001, 4000};
                     int res = -1;
                     ASSERT_EQ(RPC_SUCCESS, renable_arr_1(&arg, &res, c));
                     EXPECT_EQ(0, res);
                 }});
    v.push_back({"hba_mgmt_1", 200, Wire().u(7), Wire().u(0).str("").u(0).u(7).u(12),
                 [](CLIENT* c) {
                     hba_mgmt_req_t arg{};
                     arg.code = hba_mgmt_code(7);
                     hba_mgmt_result res{};
                     ASSERT_EQ(RPC_SUCCESS, hba_mgmt_1(&arg, &res, c));
                     EXPECT_EQ(12, res.resp.hba_mgmt_resp_t_u.value);
                     xdr_free((xdrproc_t)xdr_hba_mgmt_result, (char*)&res);
                 }});
    v.push_back({"truncated answer cannot be decoded", 160, Bytes(), Wire().u(0).str("").u(0).u(5),
                 [](CLIENT* c) {
                     ie_list_result res{};
                     EXPECT_EQ(RPC_CANTDECODERES, ie_list_1(nullptr, &res, c));
                     xdr_free((xdrproc_t)xdr_ie_list_result, (char*)&res);
                 }});
    return v;
}

TEST_F(RemapiStub, CallsCarryProgramProcedureAndArguments) {
    auto cases = stubCases();
    FakeSwitch sw([&](const Call& call) {
        for (auto& c : cases)
            if (c.proc == call.proc) return c.result;
        return Bytes();
    });
    connect(sw);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.callAndCheck(clnt_);
    }
    auto calls = sw.calls();
    ASSERT_EQ(cases.size(), calls.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(1289700000u, calls[i].prog);
        EXPECT_EQ(1u, calls[i].vers);
        EXPECT_EQ(cases[i].proc, calls[i].proc);
        EXPECT_EQ(cases[i].args, calls[i].args);
    }
}

// An argument that cannot be encoded fails with status 1 and sends nothing:
// the next record the switch sees is the following, valid call.
TEST_F(RemapiStub, UnencodableArgumentSendsNothing) {
    FakeSwitch sw([](const Call&) { return Bytes(Wire().u(0).str("")); });
    connect(sw);

    std::string longName(65, 'n'), members = "m";
    rgroup_info tooLong{ZO_TYPE_ZONE, &longName[0], &members[0]};
    rapi_res res{};
    EXPECT_EQ(RPC_CANTENCODEARGS, rgroup_create_1(&tooLong, &res, clnt_));

    rgroup_info nullText{ZO_TYPE_ZONE, nullptr, &members[0]};
    EXPECT_EQ(RPC_CANTENCODEARGS, rgroup_add_1(&nullText, &res, clnt_));

    ms_splatinfo_req badCode{};
    badCode.code = 7;
    ms_result msres{};
    EXPECT_EQ(RPC_CANTENCODEARGS, rplatsetinfo_1(&badCode, &msres, clnt_));

    EXPECT_EQ(RPC_SUCCESS, rcfg_save_1(nullptr, &res, clnt_));
    xdr_free((xdrproc_t)xdr_rapi_res, (char*)&res);

    auto calls = sw.calls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(22u, calls[0].proc);
    EXPECT_TRUE(calls[0].args.empty());
}

// A reply is decoded within one memory budget across all its fields: a list
// of many empty texts passes no field's limit, yet the texts together would
// take many times the reply's size.
TEST_F(RemapiStub, OneMemoryBudgetForAWholeReply) {
    size_t previous = orv_xdr_set_decode_limit(size_t(4) << 20);
    uint32_t count = 0;
    auto reply = [&count] {
        Wire w;
        w.u(0).str("").u(count);
        for (uint32_t i = 0; i < count; ++i) w.u(0);
        return Bytes(w);
    };
    FakeSwitch sw([&](const Call&) { return reply(); });
    connect(sw);
    struct Case {
        const char* name;
        uint32_t count;
        clnt_stat want;
    } cases[] = {
        {"10000 empty texts: about 0.4 MiB decoded", 10000, RPC_SUCCESS},
        {"300000 empty texts: 1.2 MiB on the wire, about 12 MiB decoded", 300000, RPC_CANTDECODERES},
        {"the next reply has a budget of its own", 10000, RPC_SUCCESS},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        count = c.count;
        int kind = 1;
        rapi_listret res{};
        EXPECT_EQ(c.want, rgroup_list_1(&kind, &res, clnt_));
        if (c.want == RPC_SUCCESS) {
            EXPECT_EQ(c.count, res.list.list_len);
        }
        xdr_free((xdrproc_t)xdr_rapi_listret, (char*)&res);
    }

    // The same reply decoded on its own: refused within a budget, while the
    // limit per field alone would let it through.
    count = 300000;
    Bytes big = reply();
    for (bool budget : {true, false}) {
        rapi_listret res{};
        XDR x;
        xdrmem_create(&x, (char*)big.data(), u_int(big.size()), XDR_DECODE);
        bool ok = budget ? orv_xdr_decode_reply((xdrproc_t)xdr_rapi_listret, &x, &res) != 0
                         : xdr_rapi_listret(&x, &res) != 0;
        xdr_destroy(&x);
        EXPECT_EQ(!budget, ok);
        xdr_free((xdrproc_t)xdr_rapi_listret, (char*)&res);
    }
    EXPECT_EQ(orv_xdr_decode_limit(), orv_xdr_budget_left());   // no budget left open
    orv_xdr_set_decode_limit(previous);
}

}  // namespace
