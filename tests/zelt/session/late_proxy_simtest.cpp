// A proxy switch that answers late while its heartbeats have stopped: the
// heartbeat monitor reports heart failure and probes the session's primary
// connection while the calls below hold it and wait on the switch. Every
// call returns with a code within the bound of its switch requests (the
// call's budget for the switch ends them sooner: call_deadline_simtest.cpp),
// and none waits for ever for the connection another one holds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include "session_support.h"
#include "rpc/RPCConnectionNotifier.h"
#include "support/temp_files.h"
#include "support/xml_check.h"
#include "support/test_wait.h"
#include "switchcalls/SwitchCallUtil.h"
#include "zelt/events/EventSettings.h"
#include "zelt/objects/ObjectModelUtil.h"

using namespace sesstest;

namespace {

char const* const kScenario =
    "fabric 10:00:00:05:1e:62:00:00\n"
    "user admin password 4\n"
    "zone z1 10:00:00:00:c9:62:00:01\n"
    "cfg cfg1 z1\n"
    "effective cfg1\n"
    "switch .1 10:00:00:05:1e:62:00:01 api-version=0x03000041\n"
    "firmware v4.1.2\n"
    "domain 1\n"
    "name \"late one\"\n"
    "port 0 20:00:00:05:1e:62:01:00\n"
    "port 1 20:01:00:05:1e:62:01:00\n";

char const* const kSwitch = "0002100000051e620001";
char const* const kPort = "0001200000051e620100";

// One try of a switch request and the wait between two retries, as the
// settings of these tests make them.
const int CALL_MS = 400;
const int WAIT_S = 1;
// The retries after the first try.
const int RETRIES = 2;
// One switch request that times out on every try: the tries and the waits
// before the second and later retries.
const int REQUEST_MS = (RETRIES + 1) * CALL_MS + (RETRIES - 1) * WAIT_S * 1000;

using Clock = std::chrono::steady_clock;

// Counts the lost-connection announcements made on one thread: a request
// whose every try timed out makes one for each retry.
class LostCounter : public RPCConnectionListener {
public:
    explicit LostCounter(std::thread::id thread) : thread_(thread) {
        RPCConnectionNotifier::instance()->addListener(this);
    }
    ~LostCounter() { RPCConnectionNotifier::instance()->removeListener(this); }
    void connectionCreated(Fabric_Connection_Impl_RPC const*) override {}
    void connectionDestroyed(Fabric_Connection_Impl_RPC const*) override {}
    void connectionReconnected(Fabric_Connection_Impl_RPC const*) override {}
    void connectionLost(Fabric_Connection_Impl_RPC const*) override {
        if (std::this_thread::get_id() == thread_) ++lost;
    }
    std::atomic<int> lost{0};

private:
    std::thread::id thread_;
};

// Ends the test program when the call has not returned in time: a call that
// waits for ever would otherwise hang every test after it.
class Deadline {
public:
    Deadline(int ms, std::string what) : what_(std::move(what)) {
        t_ = std::thread([this, ms] {
            std::unique_lock<std::mutex> hold(m_);
            if (!cv_.wait_for(hold, std::chrono::milliseconds(ms), [this] { return done_; })) {
                std::fprintf(stderr, "%s did not return within %d ms\n", what_.c_str(), ms);
                std::fflush(stderr);
                // ORV_DEADLINE_STACKS=1: every thread's stack first (gdb).
                if (std::getenv("ORV_DEADLINE_STACKS") != nullptr) {
                    std::string const gdb = "gdb -p " + std::to_string(getpid()) +
                                            " -batch -ex 'thread apply all bt' 1>&2";
                    if (std::system(gdb.c_str()) != 0) std::fprintf(stderr, "no stacks\n");
                }
                std::_Exit(3);
            }
        });
    }
    ~Deadline() {
        {
            std::lock_guard<std::mutex> hold(m_);
            done_ = true;
        }
        cv_.notify_all();
        t_.join();
    }

private:
    std::string what_;
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread t_;
};

class LateProxy : public SessionSim {
protected:
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
    static void TearDownTestSuite() { xercesc::XMLPlatformUtils::Terminate(); }
    char const* scenario() const override { return kScenario; }

    void SetUp() override {
        objmodel::setBusyPauseMs(1);
        // Heart failure is reported after nine silent periods.
        EventSettings::heartbeatPeriodMillis.set(40);
        SessionSim::SetUp();
        RPCConnectionSettings::setCallTimeoutMs(CALL_MS);
        RPCConnectionSettings::setRetryCount(RETRIES);
        RPCConnectionSettings::setRetryWait(WAIT_S);
        sessionOid = open(0, &fabric);
        // The switch's record makes its SNMP object.
        OID_t sw = oidOf(kSwitch, sessionOid.sessionId);
        ObjTypeSwitch* r = nullptr;
        ASSERT_EQ(0, GetSingleObject(&sw, reinterpret_cast<ObjTypeGeneric**>(&r)));
        snmp = orvtest::text(r->SNMPCfg);
        orvFreeObject(r);
        ASSERT_FALSE(snmp.empty());
        ASSERT_FALSE(sim.journalOf(addr(0), 120).empty()) << "eventing was not started";
    }
    void TearDown() override {
        sim.command("clear " + addr(0));
        SessionSim::TearDown();
        EventSettings::heartbeatPeriodMillis.reset();
        objmodel::setBusyPauseMs(1000);
    }

    int write(char const* object, unsigned long tag, void* value) {
        OID_t list[2] = {oidOf(object, sessionOid.sessionId), oidOf("", 0)};
        return AddAttributes(list, tag, value);
    }
    OID_t zoningCaps() const {
        return oidOf(std::string("0015") + (fabric.oid + 4), fabric.sessionId);
    }
    int zoningStart() {
        short on = 1;
        OID_t list[2] = {zoningCaps(), oidOf("", 0)};
        return AddAttributes(list, 0xa0b23, &on);
    }
    // A zone of one member (a WWN the switch does not know), member first.
    int zoneCreate() {
        ObjTypeZoneMember m{};
        m.objType = 22;
        std::strncpy(m.ZoneMemberTarget.oid, "fff9100000e0c9620001", sizeof m.ZoneMemberTarget.oid - 1);
        m.ZMType = 0;
        m.ZoneMemberModifier = const_cast<char*>("");
        OID_t member{};
        int rc = CreateFabricObject(&fabric, reinterpret_cast<ObjTypeGeneric*>(&m), &member);
        if (rc != 0) return rc;
        OID_t members[2] = {member, oidOf("", 0)};
        ObjTypeZone r{};
        r.objType = 10;
        r.ZoneName = const_cast<char*>("late_zone");
        r.ZoneType = 1;
        r.Member = members;
        OID_t made{};
        return CreateFabricObject(&fabric, reinterpret_cast<ObjTypeGeneric*>(&r), &made);
    }

    // Runs the call with the proxy answering the procedures late: it would
    // make that many requests, each of which times out, and returns within
    // their bound (each one's tries and waits; the call's budget for the
    // switch ends it sooner, but what the switch answers meanwhile, the
    // reconnections' logins, takes its own time), with a failure code when
    // it needs the switch's answer (failing): no request is retried more
    // often than the retries allow, and those made once the budget is spent
    // are not sent. With an open transaction a request on its login is sent
    // once: it ends the login and announces its loss once. Which of the
    // requests go on the transaction's login would depend on whether the
    // heartbeat's probe holds it when they want it (they take another
    // connection then): for these the heartbeat is made to wait longer than
    // the call first, so that the call's requests meet no probe: each goes
    // on the session's primary connection, which carries the transaction.
    void returnsInTime(char const* what, std::vector<int> const& procs, int requests, bool failing,
                       std::function<int()> const& call, bool transaction = false) {
        if (transaction) {
            // The monitor's present period ends (and a probe it makes, with
            // nothing armed yet, answers) before the faults are armed; the
            // next one ends long after the call.
            EventSettings::heartbeatPeriodMillis.set(600000);
            std::this_thread::sleep_for(std::chrono::milliseconds(4 * CALL_MS));
        }
        sim.clearJournal(addr(0));
        for (int proc : procs)
            ASSERT_EQ("ok 1", sim.command("fault " + addr(0) + " delay 20000 proc " + std::to_string(proc) +
                                          " times 100000"));
        // One request more: the heartbeat's probe may hold the connection
        // for one when the call wants it.
        int const bound = (requests + 1) * REQUEST_MS;
        auto start = Clock::now();
        int rc = 0;
        int lost = 0;
        {
            Deadline deadline(bound * 4, what);
            LostCounter counter(std::this_thread::get_id());
            rc = call();
            lost = counter.lost;
        }
        long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        sim.command("clear " + addr(0));
        if (failing) {
            EXPECT_NE(0, rc) << what;
        }
        // An announcement for each retry (the transaction's request makes
        // one, sent once), none for a request that was not sent.
        EXPECT_LE(lost, transaction ? (requests - 1) * RETRIES + 1 : requests * RETRIES) << what;
        EXPECT_LE(ms, bound) << what << " answered " << rc;
        // The switch's threads still hold the late answers of the old
        // connections: the next call starts on a connection of its own.
        sim.command("down " + addr(0));
        sim.command("up " + addr(0));
    }

    OID_t sessionOid{}, fabric{};
    std::string snmp;
};

}  // namespace

TEST_F(LateProxy, EveryCallReturnsWithinTheBoundOfItsRequests) {
    std::vector<int> const ms{40};
    returnsInTime("switch name", ms, 1, true,
                  [&] { return write(kSwitch, VSTLATTR_SWITCH_NAME, const_cast<char*>("late")); });
    returnsInTime("port name", ms, 1, true,
                  [&] { return write(kPort, VSTLATTR_PORT_NAME, const_cast<char*>("lateport")); });
    returnsInTime("switch password", ms, 1, true,
                  [&] { return write(kSwitch, VSTLATTR_SWITCH_LOGIN_PW, const_cast<char*>("latesecret")); });
    returnsInTime("SNMP location", {40, 41}, 1, true,
                  [&] { return write(snmp.c_str(), VSTLATTR_SNMPCFG_SYS_LOCATION, const_cast<char*>("late room")); });
    returnsInTime("XML AddAttributes", ms, 1, true, [&] {
        std::string const request = orvtest::xmlRequest(
            "AddAttributes", "<ObjectReference SessionID='" + std::to_string(sessionOid.sessionId) + "'>" +
                                 kSwitch + "</ObjectReference><TeqAttribute name='SwitchName' value='latexml'/>");
        orvtest::XmlAnswer a = orvtest::runXml(request);
        return a.text.find("<Fault>") != std::string::npos ? 1 : 0;
    });
    // The start asks for the fabric's name twice (whether another session
    // holds a transaction: an unanswered name counts as none), then opens the
    // switch's transaction (sent once: the transaction's login).
    std::vector<int> const zoning{2, 23, 27, 30, 37, 40, 60};
    returnsInTime("zoning start", zoning, 3, true, [&] { return zoningStart(); }, true);
    // A zone made in an open transaction: the fabric's name (on the
    // transaction's login sent once: the request that times out ends the
    // transaction with its login) and the member WWN's two name-server
    // lookups (an unanswered one leaves the WWN unknown); then the zone is
    // refused with nothing sent (the transaction is gone).
    ASSERT_EQ(0, zoningStart());
    returnsInTime("zone create", zoning, 3, true, [&] { return zoneCreate(); }, true);
}

// The heartbeat probes the proxy with a request answered late, holding the
// session's connection; then the switch goes away, and a firmware transfer
// starts in the caller's thread while the probe's retries announce the loss
// (on the heartbeat's thread, which holds the connection). The transfer
// cannot have another connection of the switch and waits for that one: it
// returns with its failure once the probe is done.
TEST_F(LateProxy, AFirmwareTransferWhileTheHeartbeatHoldsTheConnection) {
    orvtest::TempDir dir("orv_late_fw");
    std::vector<unsigned char> body(40000);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<unsigned char>(i * 7 + 3);
    std::vector<unsigned char> header(184, 0);
    uint16_t sum = coffFlashSum(body.data(), static_cast<int>(body.size()));
    header[8] = static_cast<unsigned char>(sum & 0xff);
    header[9] = static_cast<unsigned char>(sum >> 8);
    std::string const image = dir.file("image.bin");
    {
        std::ofstream out(image, std::ios::binary);
        out.write(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
        out.write(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(body.size()));
    }
    // The heartbeat's probe (the fabric's name) waits on the switch.
    ASSERT_EQ("ok 1", sim.command("fault " + addr(0) + " delay 1500 proc 2 times 100000"));
    ASSERT_TRUE(orvtest::eventually([&] { return sim.command("held " + addr(0)) == "ok 1"; })) << "no probe";
    sim.command("down " + addr(0));
    OID_t list[2] = {oidOf(kSwitch, sessionOid.sessionId), oidOf("", 0)};
    char* status = nullptr;
    auto start = Clock::now();
    int rc = 0;
    {
        Deadline deadline(8 * REQUEST_MS, "the firmware transfer");
        rc = FirmwareDownloadDirect(list, const_cast<char*>(image.c_str()), true, &status);
    }
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    std::string const text = status != nullptr ? status : "";
    if (status != nullptr) orvFreeObject(status);
    sim.command("up " + addr(0));
    EXPECT_EQ(-43, rc) << text;
    EXPECT_NE(std::string::npos, text.find(kSwitch)) << text;
    // The rest of the probe's retries, then the transfer's first request.
    EXPECT_LE(ms, 2 * REQUEST_MS);
}
