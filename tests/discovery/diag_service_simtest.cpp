// The port diagnostics service against the simulated fabric: the requests of
// procedure 150 (parameters in wire order), the report it reads, and every
// failure thrown with its code and message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "discovery/ZIRE_DiagService.h"
#include "support/fabric_reads.h"

namespace {

// Ports 4, 5 and 6 carry a diag status of 2, 7 and -1, which the failure test expects back as
// error codes. Port 3 has none, so its requests succeed, and port 9 is left out on purpose: the
// failure test asks for it as a port that does not exist.
const char* const kScenario =
    "fabric 10:00:00:05:1e:00:00:00\n"
    "user admin password 4\n"
    "switch .1 10:00:00:05:1e:00:00:01\n"
    "domain 1\n"
    "port 0 20:00:00:05:1e:00:00:01\n"
    "port 3 20:03:00:05:1e:00:00:01\n"
    "port 4 20:04:00:05:1e:00:00:01\n"
    "diag 4 status=2\n"
    "port 5 20:05:00:05:1e:00:00:01\n"
    "diag 5 status=7\n"
    "port 6 20:06:00:05:1e:00:00:01\n"
    "diag 6 status=-1\n";

// The same WWN as the switch line of the scenario. The two must stay equal, since the port records
// below name their switch by these bytes.
const unsigned char kSwitch[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0, 0x01};

class DiagService : public orvtest::FabricReadsTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start(kScenario)); }
    // A port is addressed by the WWN of its switch plus a port index, not by the port's own WWN.
    // The kind is left as the constructor set it; one test changes it afterwards.
    ZIRE_DiagPort port(int index) {
        ZIRE_DiagPort p;
        std::memcpy(p.wwn, kSwitch, 8);
        p.port = index;
        return p;
    }
    // The values all differ, so a mix-up of two fields in the request or in the report fails a
    // comparison.
    static ZIRE_DiagSettingForPort settings() {
        ZIRE_DiagSettingForPort s;
        s.interval = 10;
        s.timeout = 20;
        s.iterations = 30;
        s.pattern = 2;
        s.payload_size = 512;
        s.seed = 77;
        return s;
    }
};

// What an operation threw: its code and message.
template <class Op>
std::pair<long, std::string> thrown(Op op) {
    try {
        op();
    } catch (ZIRE_DiagException const& e) {
        return {e.getCode(), e.getMessage()};
    }
    // Code 0 differs from the codes the failure tests expect, so an operation that wrongly
    // succeeds fails its comparison. An exception of another type is not caught here and reaches
    // the test framework.
    return {0, "nothing thrown"};
}

TEST_F(DiagService, StartsStopsAndReadsThePortsReport) {
    auto held = rpc();
    ZIRE_DiagService service(*held->get());
    ZIRE_DiagPort p = port(3);
    ZIRE_DiagSettingForPort s = settings();
    service.RunDiag(p, s);
    auto start = calls(150);
    ASSERT_EQ(1u, start.size());
    EXPECT_EQ(257, start[0].num("arg.code")) << start[0].line;
    EXPECT_EQ(3, start[0].num("arg.start.key.port_index"));
    // Interval, iterations, time-out on the wire.
    EXPECT_EQ(10, start[0].num("arg.start.params.common.v1"));
    // Iterations (30) come before the time-out (20) here, although the report further down prints
    // interval and time-out side by side as 10,20.
    EXPECT_EQ(30, start[0].num("arg.start.params.common.v2"));
    EXPECT_EQ(20, start[0].num("arg.start.params.common.v3"));
    EXPECT_EQ(512, start[0].num("arg.start.params.v1"));
    EXPECT_EQ(77, start[0].num("arg.start.params.v2"));

    ZIRE_DiagResult result;
    // The old text must be gone after the read: the report replaces the string and is not appended
    // to it.
    result.text = "earlier text";
    service.GetDiagResult(p, result);
    EXPECT_EQ("diag.ptTest:3,0,0,0,0,30,0,1,0,2,512,77,10,20,0,RUNNING\n", result.text);
    service.DiscontinueDiag(p);
    // The stop changes two fields of the report: the eighth goes from 1 to 2 and the last from
    // RUNNING to STOPPED. The settings given at the start are still reported.
    service.GetDiagResult(p, result);
    EXPECT_EQ("diag.ptTest:3,0,0,0,0,30,0,2,0,2,512,77,10,20,0,STOPPED\n", result.text);
    auto all = calls(150);
    // Start, read, stop and read make one request each. The codes seen are 257 for the start, 259
    // for the read and 258 for the stop.
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ(259, all[1].num("arg.code"));
    EXPECT_EQ(3, all[1].num("arg.key.port_index"));
    EXPECT_EQ(258, all[2].num("arg.code"));
}

TEST_F(DiagService, SwitchStatusesAreThrownWithTheirText) {
    auto held = rpc();
    ZIRE_DiagService service(*held->get());
    ZIRE_DiagSettingForPort s = settings();
    // The code thrown is the switch's status unchanged, while the text is looked up from it. So 7
    // and -1 keep their numbers but share the text for unknown errors.
    struct Case {
        int port;
        long code;
        char const* text;
    } cases[] = {
        {4, 2, "ZIRE_ERR_DIAG_INVALID_PARAMETER"},
        {5, 7, "ZIRE_ERR_DIAG_UNKNOWN"},
        {6, -1, "ZIRE_ERR_DIAG_UNKNOWN"},
        {9, 2, "ZIRE_ERR_DIAG_INVALID_PARAMETER"},  // a port the switch does not have
    };
    for (auto const& c : cases) {
        ZIRE_DiagPort p = port(c.port);
        auto run = thrown([&] { service.RunDiag(p, s); });
        EXPECT_EQ(c.code, run.first) << c.port;
        EXPECT_EQ(std::string("ZIRE_DiagService::RunDiag: ") + c.text, run.second);
        ZIRE_DiagResult result;
        // A failed read must leave the caller's text alone, so it is set beforehand and compared
        // after the throw.
        result.text = "kept";
        auto read = thrown([&] { service.GetDiagResult(p, result); });
        EXPECT_EQ(c.code, read.first);
        EXPECT_EQ(std::string("ZIRE_DiagService::GetDiagResult: ") + c.text, read.second);
        EXPECT_EQ("kept", result.text);
    }
}

// Records of another kind, as a caller might hand them.
class KindZero : public ZIRE_DiagManagedElement {};
// A setting that is not a port setting, used to show that RunDiag also checks its second argument.
class PlainSetting : public ZIRE_DiagSetting {};

TEST_F(DiagService, WrongRecordsAndConnectionsFailBeforeAnyTraffic) {
    auto held = rpc();
    ZIRE_DiagService service(*held->get());
    ZIRE_DiagPort p = port(3);
    ZIRE_DiagSettingForPort s = settings();
    PlainSetting plain;
    // This kind comes from the base setting's constructor. RunDiag refuses the record although the
    // port passed with it is valid.
    EXPECT_EQ(1, plain.kind);
    auto r = thrown([&] { service.RunDiag(p, plain); });
    EXPECT_EQ(1, r.first);
    EXPECT_EQ("ZIRE_DiagService::RunDiag: ZIRE_ERR_DIAG_NOT_SUPPORTED", r.second);

    KindZero zero;
    ZIRE_DiagResult result;
    // Results, settings and the service itself are managed elements too, so the compiler accepts
    // them where a port is wanted. The refusal therefore has to happen at run time.
    ZIRE_DiagManagedElement* others[] = {&zero, &result, &service, &s};
    for (ZIRE_DiagManagedElement* e : others) {
        EXPECT_EQ(1, thrown([&] { service.RunDiag(*e, s); }).first) << e->kind;
        EXPECT_EQ(1, thrown([&] { service.DiscontinueDiag(*e); }).first) << e->kind;
        EXPECT_EQ(1, thrown([&] { service.GetDiagResult(*e, result); }).first) << e->kind;
    }
    // A port record whose kind was changed is not read as a port.
    ZIRE_DiagPort renamed = port(3);
    // The object is still a ZIRE_DiagPort in C++, so the refusal shows that the kind field
    // decides, not the class.
    renamed.kind = 2;
    EXPECT_EQ(1, thrown([&] { service.DiscontinueDiag(renamed); }).first);

    // The port record is valid here, so code 4 comes from the connection alone: the service needs
    // the RPC one.
    auto web = http();
    ZIRE_DiagService overWeb(*web);
    r = thrown([&] { overWeb.DiscontinueDiag(p); });
    EXPECT_EQ(4, r.first);
    EXPECT_EQ("ZIRE_DiagService::DiscontinueDiag: ZIRE_ERR_DIAG_NO_RPC_CONNECTION", r.second);
    // Covers all the refusals above, on both connections. It has to stand before the valid RunDiag
    // below.
    EXPECT_TRUE(calls(150).empty());

    // A remote call that fails.
    ASSERT_EQ("ok 1", sim.command("fault " + addr(0) + " unavail proc 150"));
    // The same port and setting types as in the successful run, so code 5 can only come from the
    // fault set on procedure 150.
    r = thrown([&] { service.RunDiag(p, s); });
    EXPECT_EQ(5, r.first);
    EXPECT_EQ("ZIRE_DiagService::RunDiag: ZIRE_ERR_DIAG_ACCESS_ERROR", r.second);
}

TEST(DiagErrorCodes, EveryValueHasAText) {
    char const* texts[] = {"ZIRE_DIAG_SUCCESS",
                           "ZIRE_ERR_DIAG_NOT_SUPPORTED",
                           "ZIRE_ERR_DIAG_INVALID_PARAMETER",
                           "ZIRE_ERR_DIAG_NO_MEMORY",
                           "ZIRE_ERR_DIAG_NO_RPC_CONNECTION",
                           "ZIRE_ERR_DIAG_ACCESS_ERROR",
                           "ZIRE_ERR_DIAG_UNKNOWN"};
    for (int i = 0; i <= 6; ++i)
        EXPECT_STREQ(texts[i], ZIRE_DiagService::GetErrorCodeStr(static_cast<ZIRE_DiagErrorCode>(i)));
    // The values on both sides of the range, 7 and -1, get the text of code 6 and not a null
    // pointer or a read outside a table.
    EXPECT_STREQ("ZIRE_ERR_DIAG_UNKNOWN", ZIRE_DiagService::GetErrorCodeStr(static_cast<ZIRE_DiagErrorCode>(7)));
    EXPECT_STREQ("ZIRE_ERR_DIAG_UNKNOWN", ZIRE_DiagService::GetErrorCodeStr(static_cast<ZIRE_DiagErrorCode>(-1)));
    ZIRE_DiagException e("m", 3);
    // Throwing or catching by value may copy an exception, so the copy must keep both code and
    // message.
    ZIRE_DiagException copy(e);
    EXPECT_EQ(3, copy.getCode());
    EXPECT_EQ("m", copy.getMessage());
}

}  // namespace
