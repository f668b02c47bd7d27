// The objects that take their own writes (platforms, performance-monitor
// matrices, diagnostics profiles, core files) against a slow switch, through
// AddAttributes, and the wait for output the switch sends later (core files,
// switch logs): while one such call waits on the switch, the session's lock
// is free and another call on the same session answers meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "support/oid_text.h"
#include "support/test_wait.h"
#include "tests/zelt/objects/object_model_sim.h"

namespace {

using orvtest::oidOf;
using orvtest::text;

const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:7e:00
user admin password 4
switch .1 10:00:00:05:1e:00:7e:01 api-version=0x03000041
firmware v4.1.2
name "own one"
domain 1
port 0 20:00:00:05:1e:00:7e:10
port 1 20:01:00:05:1e:00:7e:10
platform alpha type=1 addr=10.0.0.1
set tct-text-savecore "Upload of core files successful"
)";

// An identifier is a four-digit type followed by the WWN's sixteen hex digits: 0002 and
// 10:00:00:05:1e:00:7e:01 give this switch, 0001 and 20:00:00:05:1e:00:7e:10 give port 0 in kPort.
// Both have to follow the scenario's WWNs.
const std::string kSwitch = "0002100000051e007e01";
const std::string kPort = "000120000005" "1e007e10";
// The delay has to outlast the polling that notices the waiting call plus the whole of secondCall.
// If it is too short, the slow call finishes first and slowStillWaiting is false although no lock
// was held.
const int DELAY_MS = 2500;

// Fixture for both tests: it opens a session on the scenario's only switch, finds the identifiers
// the writes need by reading records, and runs a call on a second thread while this one probes the
// session.
class OwnWritesSlowSwitch : public objtest::ObjectModelSimBase {
protected:
    char const* scenario() const override { return kScenario; }

    void SetUp() override {
        ObjectModelSimBase::SetUp();
        ASSERT_NO_FATAL_FAILURE(openOk(0));
        // The identifier is bound to the open session, so this has to come after openOk.
        fabric = oidOf(session->GetFabricOIDText(), sid());
        sim.clearJournal(addr(0));
    }
    void TearDown() override {
        sim.command("clear " + addr(0));
        ObjectModelSimBase::TearDown();
    }

    // The fabric's record: its platforms and performance-monitor capabilities.
    void fabricRecord(std::string& platform, std::string& capabilities) {
        // The record belongs to the library until orvFreeObject, so the texts are copied out
        // first. Without a first platform the caller's string stays as it was, which the test
        // detects as empty.
        ObjTypeFabric* r = nullptr;
        ASSERT_EQ(0, GetSingleObject(&fabric, reinterpret_cast<ObjTypeGeneric**>(&r)));
        if (r->Platform != nullptr && r->Platform[0].oid[0] != '\0') platform = text(r->Platform[0]);
        capabilities = text(r->KVRCapabilities);
        orvFreeObject(r);
    }
    std::string firstMatrix(std::string const& capabilities) {
        OID_t caps = oidOf(capabilities, sid());
        ObjTypeKVRCapabilities* r = nullptr;
        // EXPECT is used because gtest's ASSERT macros cannot return from a function with a
        // result. A failed read therefore goes on to the null check and yields an empty string,
        // which the caller asserts on.
        EXPECT_EQ(0, GetSingleObject(&caps, reinterpret_cast<ObjTypeGeneric**>(&r)));
        std::string out = r != nullptr && r->matrices != nullptr ? text(r->matrices[0]) : "";
        orvFreeObject(r);
        return out;
    }
    std::string coreFiles() {
        OID_t sw = oidOf(kSwitch, sid());
        ObjTypeSwitch* r = nullptr;
        EXPECT_EQ(0, GetSingleObject(&sw, reinterpret_cast<ObjTypeGeneric**>(&r)));
        std::string out = r != nullptr ? text(r->SwitchCoreFiles) : "";
        orvFreeObject(r);
        return out;
    }
    // The meaning of value depends on the tag: the platform type travels in the pointer itself,
    // while the other cases pass the address of a variable.
    int write(std::string const& object, unsigned long tag, void* value) {
        OID_t list[2] = {oidOf(object, sid()), oidOf("")};
        return AddAttributes(list, tag, value);
    }
    // A call that needs the session's lock and nothing of the switch.
    int secondCall() {
        ObjTypeGeneric* out = nullptr;
        // No zone has this identifier, so the expected answer is -21. Getting exactly that shows
        // the call ran to its end while the other was waiting.
        OID_t zone = oidOf("000a9999999999999999", sid());
        int rc = GetSingleObject(&zone, &out);
        if (out != nullptr) orvFreeObject(out);
        return rc;
    }
    // The procedures the call sends to the switch, in order (logins aside).
    std::vector<long long> proceduresOf(std::function<int()> const& call, int& rc) {
        // Without this the list would also hold requests of earlier calls.
        sim.clearJournal(addr(0));
        rc = call();
        std::vector<long long> out;
        for (auto const& e : sim.journal(addr(0))) {
            long long p = e.num("proc");
            if (p != 1 && p != 126) out.push_back(p);
        }
        return out;
    }
    // True while the switch is holding back one answer, which is the moment the lock has to be
    // examined.
    bool held() { return sim.command("held " + addr(0)) == "ok 1"; }

    // The call once more with the switch answering its last procedure late:
    // once the switch holds it, the session's lock is free and the second
    // call returns while the slow one still waits.
    void slowWriteLeavesTheSessionFree(std::function<int()> const& call) {
        // The first run is undelayed and yields both the procedure to slow down and the status to
        // expect. The call is thus made twice and has to give the same status each time.
        int expected = 1;
        std::vector<long long> procs = proceduresOf(call, expected);
        ASSERT_FALSE(procs.empty()) << "the write asked the switch nothing";
        long long const proc = procs.back();
        ASSERT_EQ("ok 1", sim.command("fault " + addr(0) + " delay " + std::to_string(DELAY_MS) + " proc " +
                                      std::to_string(proc) + " after 0 times 1"));
        // The flag is atomic because this thread reads it while the slow one may be setting it; rc
        // is plain because it is read only after the join.
        std::atomic<bool> done{false};
        int rc = 1;
        std::thread slow([&] {
            rc = call();
            done = true;
        });
        // The outcome is stored and checked after the join. An ASSERT here would return with the
        // thread still joinable, and destroying it would end the whole program.
        bool const waiting = orvtest::eventually([&] { return held(); });
        // Sampled before secondCall, which takes the same lock itself.
        bool const locked = session->GetSessionMutex().isLocked();
        int const second = secondCall();
        // Has to be read before the join, after which it would be false in any case.
        bool const slowStillWaiting = !done.load();
        slow.join();
        // Removes a delay that was never used up, so that it cannot hit the next case.
        sim.command("clear " + addr(0));
        EXPECT_TRUE(waiting) << "procedure " << proc << " was not held";
        EXPECT_FALSE(locked) << "the session was locked while its switch answered procedure " << proc;
        EXPECT_EQ(-21, second) << "no such zone";
        EXPECT_TRUE(slowStillWaiting) << "the second call waited for the slow write (procedure " << proc << ")";
        // Compared with the undelayed run and not with 0, since the matrix operation is expected
        // to report that nothing succeeded.
        EXPECT_EQ(expected, rc);
    }

    OID_t fabric{};
};

}  // namespace

TEST_F(OwnWritesSlowSwitch, WritesGiveTheSessionUpWhileTheSwitchAnswers) {
    std::string platform, capabilities;
    ASSERT_NO_FATAL_FAILURE(fabricRecord(platform, capabilities));
    ASSERT_FALSE(platform.empty()) << "the fabric lists its platform";
    std::string const matrix = firstMatrix(capabilities);
    ASSERT_FALSE(matrix.empty()) << "the fabric's first matrix";
    std::string const cores = coreFiles();
    ASSERT_FALSE(cores.empty()) << "the switch's core files";
    std::string const profile = "0061" + kPort;
    OID_t profileId = oidOf(profile, sid());
    ObjTypeGeneric* made = nullptr;
    // Confirms that the composed identifier, 0061 followed by the port's own identifier, names an
    // object before the writes use it.
    ASSERT_EQ(0, GetSingleObject(&profileId, &made)) << "the port's diagnostics profile";
    orvFreeObject(made);

    // The cases capture these by reference and the slow thread reads them; they outlive it because
    // each case joins its thread before returning.
    uint16_t start = 1, stop = 0, read = 3;
    SwitchCoreFilesFTP ftp;
    std::memset(&ftp, 0, sizeof ftp);
    std::strcpy(ftp.FTPServerAddress, "10.1.2.3");
    std::strcpy(ftp.LoginName.text, "anonymous");
    // The length is that of the text without its terminator: "anonymous" has 9 characters.
    ftp.LoginName.length = 9;
    struct Case {
        char const* what;
        std::function<int()> call;
    } cases[] = {
        {"a platform's type",
         [&] { return write(platform, VSTLATTR_PLATFORM_TYPE, reinterpret_cast<void*>(uintptr_t{9})); }},
        // No pairs selected: the switch's monitors are read, and the
        // operation answers that none succeeded.
        {"a matrix's operation on the fabric", [&] { return write(matrix, VSTLATTR_KVR_MATRIX_FABRICOPCODE, &read); }},
        {"a diagnostics profile's start", [&] { return write(profile, VSTLATTR_DIAG_PORT_PROFILE_DIAG_ENABLE, &start); }},
        {"a diagnostics profile's stop", [&] { return write(profile, VSTLATTR_DIAG_PORT_PROFILE_DIAG_ENABLE, &stop); }},
        {"the core files' transfer", [&] { return write(cores, VSTLATTR_SWITCH_CORE_FILES_FTP_CORE_FILES, &ftp); }},
    };
    // A fatal failure in the helper leaves only the helper, so the remaining cases still run, each
    // named by its trace.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        slowWriteLeavesTheSessionFree(c.call);
    }
}

// Output that comes late through the asynchronous-response receiver (a
// command's, a switch log's): the wait for it holds no session lock either.
TEST_F(OwnWritesSlowSwitch, TheWaitForOutputLeavesTheSessionFree) {
    std::string const cores = coreFiles();
    ASSERT_FALSE(cores.empty());
    SwitchCoreFilesFTP ftp;
    std::memset(&ftp, 0, sizeof ftp);
    std::strcpy(ftp.FTPServerAddress, "10.1.2.3");
    std::strcpy(ftp.LoginName.text, "anonymous");
    ftp.LoginName.length = 9;
    OID_t sw = oidOf(kSwitch, sid());
    ObjTypeSwitch* record = nullptr;
    ASSERT_EQ(0, GetSingleObject(&sw, reinterpret_cast<ObjTypeGeneric**>(&record)));
    // Copied by value, because the record is freed on the next line.
    OID_t errorLog = record->SwitchErrorLog, supportLog = record->SwitchSupportLog;
    orvFreeObject(record);
    ASSERT_NE('\0', errorLog.oid[0]);
    ASSERT_NE('\0', supportLog.oid[0]);
    auto logRecord = [](OID_t id) {
        ObjTypeGeneric* r = nullptr;
        int rc = GetSingleObject(&id, &r);
        if (r != nullptr) orvFreeObject(r);
        return rc;
    };
    struct Case {
        char const* what;
        long long proc;  // the request whose answer follows
        // Text the journal line must also contain, since the procedure number alone may not single
        // out the request.
        char const* note;
        std::function<int()> call;
    } cases[] = {
        {"the core files' transfer", 41, "tct.async=",
         [&] { return write(cores, VSTLATTR_SWITCH_CORE_FILES_FTP_CORE_FILES, &ftp); }},
        {"the error log", 90, "", [&] { return logRecord(errorLog); }},
        {"the support report", 41, "tct.async=", [&] { return logRecord(supportLog); }},
    };
    // Set after the reads above and kept for all the cases. It delays the output and not the
    // answer to the request, so held() is of no use here and the journal is watched instead.
    ASSERT_TRUE(sim.modify(addr(0), "set push-delay " + std::to_string(DELAY_MS)));
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first and third cases look for the same procedure 41 and note. With the first one's
        // entry left in the journal, the third would be taken as sent before its request went out.
        sim.clearJournal(addr(0));
        std::atomic<bool> done{false};
        int rc = 1;
        std::thread slow([&] {
            rc = c.call();
            done = true;
        });
        // Once the request is in the journal, what remains for the slow call is the wait for its
        // output, and the lock is examined then.
        bool const sent = orvtest::eventually([&] {
            for (auto const& e : sim.journalOf(addr(0), c.proc))
                if (e.line.find(c.note) != std::string::npos) return true;
            return false;
        });
        bool const locked = session->GetSessionMutex().isLocked();
        int const second = secondCall();
        bool const slowStillWaiting = !done.load();
        slow.join();
        EXPECT_TRUE(sent);
        EXPECT_FALSE(locked) << "the session was locked while the output was awaited";
        EXPECT_EQ(-21, second);
        EXPECT_TRUE(slowStillWaiting) << "the second call waited for the output";
        EXPECT_EQ(0, rc);
    }
}
