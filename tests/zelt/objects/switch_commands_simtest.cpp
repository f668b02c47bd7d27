// Switch commands (the status listings) of several callers at once, through
// the exported object query: a command whose output is slow to come holds
// up no command of another switch, of the same session or of another
// session, and every caller gets its own switch's output.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "support/oid_text.h"
#include "support/test_wait.h"
#include "tests/zelt/objects/object_model_sim.h"

namespace {

const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:7c:00
user admin password 4
switch .1 10:00:00:05:1e:00:7c:01 api-version=0x03000041
firmware v4.1.0
name "cmd one"
domain 1
switch .2 10:00:00:05:1e:00:7c:02 api-version=0x03000041
firmware v4.1.0
name "cmd two"
domain 2
fabric 10:00:00:05:1e:00:7d:00
user admin password 4
switch .11 10:00:00:05:1e:00:7d:01 api-version=0x03000041
firmware v4.1.0
name "cmd three"
)";

enum { ONE, TWO, THREE };
char const* const kSwitches[] = {"100000051e007c01", "100000051e007c02", "100000051e007d01"};
char const* const kNames[] = {"cmd one", "cmd two", "cmd three"};

class SwitchCommands : public objtest::ObjectModelSimBase {
protected:
    char const* scenario() const override { return kScenario; }

    void SetUp() override {
        ObjectModelSimBase::SetUp();
        ASSERT_NO_FATAL_FAILURE(openOk(ONE));
        ids[ONE] = ids[TWO] = sid();
        OID_t s{}, f{};
        int rc = OrvAPI_EstablishFabricSessionEx(addr(THREE).c_str(), "admin", "password", &s, &f);
        ASSERT_EQ(0, rc);
        ids[THREE] = s.sessionId;
        other = s;
        // The switch records make their listing objects.
        for (int i : {ONE, TWO, THREE}) {
            OID_t sw = orvtest::oidOf(std::string("0002") + kSwitches[i], ids[i]);
            ObjTypeGeneric* r = nullptr;
            ASSERT_EQ(0, GetSingleObject(&sw, &r)) << i;
            orvFreeObject(r);
        }
    }
    void TearDown() override {
        OrvAPI_CloseSession(&other);
        ObjectModelSimBase::TearDown();
    }

    // The memory listing of a switch: its output, or the failure code.
    std::string memshow(int i) {
        OID_t oid = orvtest::oidOf(std::string("0075") + kSwitches[i], ids[i]);
        ObjTypeSwitchMemoryUsage* r = nullptr;
        int rc = GetSingleObject(&oid, reinterpret_cast<ObjTypeGeneric**>(&r));
        std::string out = rc != 0 ? std::to_string(rc) : std::string(r->DataBuffer, r->BufferLength);
        if (r != nullptr) orvFreeObject(r);
        return out;
    }
    static std::string expected(int i) { return std::string("memshow of ") + kNames[i] + " at level 4\n"; }
    // The command requests (procedure 41 answered later under a tag) a proxy received.
    size_t commandsAt(int proxy) {
        size_t n = 0;
        for (auto const& e : sim.journalOf(addr(proxy), 41)) n += e.line.find("tct.async=") != std::string::npos;
        return n;
    }

    uint32_t ids[3] = {};
    OID_t other{};
};

}  // namespace

// The first switch's output comes late; meanwhile the second switch of the
// same session and the switch of another session answer.
TEST_F(SwitchCommands, ASlowCommandHoldsUpNoOther) {
    ASSERT_TRUE(sim.modify(addr(ONE), "set push-delay 3000"));
    sim.clearJournal(addr(ONE));
    std::atomic<bool> done{false};
    std::string slow;
    std::thread first([&] {
        slow = memshow(ONE);
        done = true;
    });
    ASSERT_TRUE(orvtest::eventually([&] { return commandsAt(ONE) == 1; })) << "the first command was not sent";
    std::string const sameSession = memshow(TWO);
    bool const sameSessionWhileSlow = !done.load();
    std::string const otherSession = memshow(THREE);
    bool const otherSessionWhileSlow = !done.load();
    first.join();
    EXPECT_TRUE(sameSessionWhileSlow) << "the same session's command waited for the slow one";
    EXPECT_TRUE(otherSessionWhileSlow) << "another session's command waited for the slow one";
    EXPECT_EQ(expected(TWO), sameSession);
    EXPECT_EQ(expected(THREE), otherSession);
    EXPECT_EQ(expected(ONE), slow);
    std::vector<long long> tags;
    for (auto const& e : sim.journalOf(addr(ONE), 41))
        if (e.line.find("tct.async=") != std::string::npos) tags.push_back(e.num("arg.value"));
    ASSERT_EQ(2u, tags.size());
    EXPECT_NE(tags[0], tags[1]);
}

// Commands of the three switches run at once, round after round, with
// outputs that arrive in any order: none reaches another caller.
TEST_F(SwitchCommands, OutputsNeverCross) {
    ASSERT_TRUE(sim.modify(addr(ONE), "set push-delay 60"));
    ASSERT_TRUE(sim.modify(addr(TWO), "set push-delay 10"));
    ASSERT_TRUE(sim.modify(addr(THREE), "set push-delay 30"));
    std::vector<std::string> wrong;
    std::mutex wrongMutex;
    std::vector<std::thread> callers;
    for (int i : {ONE, TWO, THREE, ONE, TWO, THREE})
        callers.emplace_back([&, i] {
            for (int round = 0; round < 8; ++round) {
                std::string got = memshow(i);
                if (got != expected(i)) {
                    std::lock_guard<std::mutex> hold(wrongMutex);
                    wrong.push_back(std::string(kNames[i]) + " got " + got);
                }
            }
        });
    for (auto& t : callers) t.join();
    EXPECT_TRUE(wrong.empty()) << (wrong.empty() ? std::string() : wrong.front());
}
