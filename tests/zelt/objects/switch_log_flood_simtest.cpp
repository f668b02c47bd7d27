// A switch log read through the exported calls while another fabric's switch
// floods the asynchronous-response receiver from its own address with
// connections that send nothing: held open, or a burst of them. The reply of
// the switch asked comes through, and so does the flooder's own once its
// flood ends.
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "rpc/ARPSettings.h"
#include "support/loopback.h"
#include "support/oid_text.h"
#include "tests/zelt/session/session_support.h"

namespace {

using orvtest::oidOf;
using orvtest::text;

// Two fabrics of one switch each; the second's log takes several packets.
const char* const kScenario =
    "fabric 10:00:00:05:1e:00:7a:00\n"
    "user admin password 4\n"
    "switch .1 10:00:00:05:1e:00:7a:01\n"
    "name \"flooder\"\n"
    "set log-text flooder_log\n"
    "fabric 20:00:00:05:1e:00:7b:00\n"
    "user admin password 4\n"
    "switch .2 10:00:00:05:1e:00:7b:01\n"
    "name \"reader\"\n"
    "set log-text reader_log_line_0123\n"
    "set log-repeat 1000\n";
enum { FLOODER, READER };
const char* const kSwitchOid[] = {"0002100000051e007a01", "0002100000051e007b01"};

std::string readerLog() {
    std::string t;
    for (int i = 0; i < 1000; ++i) t += "reader_log_line_0123";
    return t;
}

// Connections from one address that send nothing, open until the flood
// ends: opened at once, and with `reopen` each one the receiver closes is
// opened again (a switch that keeps reconnecting).
class Flood {
public:
    Flood(std::string const& from, std::string const& host, uint16_t port, int count, bool reopen)
        : from_(from), host_(host), port_(port) {
        for (int i = 0; i < count; ++i) {
            fds_.push_back(connect());
            opened_ += fds_.back() >= 0 ? 1 : 0;
        }
        if (reopen) keeper_ = std::thread([this] { keep(); });
    }
    ~Flood() {
        stop_ = true;
        if (keeper_.joinable()) keeper_.join();
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    // Connections made at the start.
    size_t opened() const { return opened_; }

private:
    int connect() { return orvtest::connectFrom(from_.c_str(), host_.c_str(), port_); }
    void keep() {
        while (!stop_) {
            for (int& fd : fds_) {
                pollfd p{fd, POLLIN, 0};
                char c;
                if (fd >= 0 && (::poll(&p, 1, 0) != 1 || ::recv(fd, &c, 1, MSG_DONTWAIT) != 0)) continue;
                if (fd >= 0) ::close(fd);
                fd = connect();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::string from_, host_;
    uint16_t port_;
    std::vector<int> fds_;
    size_t opened_ = 0;
    std::thread keeper_;
    std::atomic<bool> stop_{false};
};

class SwitchLogFlood : public sesstest::SessionSim {
protected:
    char const* scenario() const override { return kScenario; }
    void SetUp() override {
        SessionSim::SetUp();
        for (int sw : {FLOODER, READER}) {
            OID_t fabric;
            sessions[sw] = open(sw, &fabric);
        }
        // Where the library told the switches to send their responses.
        for (auto const& line : sim.show(addr(FLOODER)))
            if (line.rfind("arr-receiver ", 0) == 0) {
                std::string where = line.substr(13);
                receiverHost = where.substr(0, where.find(':'));
                receiverPort = static_cast<uint16_t>(std::stoi(where.substr(where.find(':') + 1)));
            }
        ASSERT_NE(0, receiverPort);
        // A bound well above the reply's time, so that only a lost reply fails.
        ARPSettings::setCallerWaitSeconds(60);
    }
    void TearDown() override {
        ARPSettings::setCallerWaitSeconds(120);
        SessionSim::TearDown();
    }

    // The error log of the switch through the exported calls: its code, and
    // the text in log.
    int readLog(int sw, std::string& log) {
        log.clear();
        OID_t swOid = oidOf(kSwitchOid[sw], sessions[sw].sessionId);
        ObjTypeGeneric* record = nullptr;
        int rc = GetSingleObject(&swOid, &record);
        if (rc != 0) return rc;
        OID_t logOid = reinterpret_cast<ObjTypeSwitch*>(record)->SwitchErrorLog;
        orvFreeObject(record);
        record = nullptr;
        rc = GetSingleObject(&logOid, &record);
        if (rc == 0 && record != nullptr) {
            char const* data = reinterpret_cast<ObjTypeSwitchErrorLog*>(record)->LogData;
            log = data != nullptr ? data : "";
        }
        orvFreeObject(record);
        return rc;
    }

    OID_t sessions[2];
    std::string receiverHost;
    uint16_t receiverPort = 0;
};

}  // namespace

TEST_F(SwitchLogFlood, AnotherSwitchsFloodOfSilentConnectionsHoldsUpNoReply) {
    struct Case {
        char const* name;
        int connections;
        bool reopen;
    } cases[] = {
        {"60 connections held open, reopened as they are closed", 60, true},
        {"a burst of 1,000", 1000, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string log;
        {
            Flood flood(addr(FLOODER), receiverHost, receiverPort, c.connections, c.reopen);
            ASSERT_EQ(static_cast<size_t>(c.connections), flood.opened());
            EXPECT_EQ(0, readLog(READER, log));
            EXPECT_TRUE(readerLog() == log) << log.size() << " bytes";
        }
        EXPECT_EQ(0, readLog(FLOODER, log));
        EXPECT_EQ("flooder_log", log);
    }
}
