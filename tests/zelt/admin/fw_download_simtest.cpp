// Switch firmware download through the exported calls against the simulated
// switches: in the caller's thread with its completion-status text, on
// workers whose progress and failures arrive as events, the session marks
// that keep sessions open, the library's shutdown waiting for the workers,
// and the self download in which the switch fetches the image itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/sdd.h"
#include "support/temp_files.h"
#include "support/xml_check.h"
#include "support/test_wait.h"
#include "switchcalls/SwitchCallUtil.h"
#include "switchcalls/TransferCalls.h"
#include "transfer_support.h"
#include "zelt/admin/FwDownload.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionLock.h"
#include "zelt/session/SessionMgr.h"

namespace {

using orvtest::eventually;
using orvtest::text;

const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:c2:00
user admin password 4
switch .1 10:00:00:05:1e:00:c2:01
name "fw one"
port 0 20:00:00:05:1e:c2:01:00 state=online
switch .2 10:00:00:05:1e:00:c2:02
name "fw two"
)";

const char* const kOne = "0002100000051e00c201";
const char* const kTwo = "0002100000051e00c202";
const char* const kPort = "0001200000051ec20100";
const char* const kUnknown = "0002100000051e00c2ff";
const char* const kFabric = "0009100000051e00c200";

struct Seen {
    EventCode_t code;
    std::string details, affected, fabric;
};
std::mutex g_mutex;
std::vector<Seen> g_events;

void collect(EventMessage_t* e) {
    std::lock_guard<std::mutex> hold(g_mutex);
    g_events.push_back({e->code, text(e->details), e->affectedObjects ? text(e->affectedObjects[0]) : "",
                        text(e->fabricOID)});
}

class FwDownloadSim : public transfertest::TransferSim {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(start(kScenario));
        session = open(0);
        ASSERT_NE(0u, session);
        {
            std::lock_guard<std::mutex> hold(g_mutex);
            g_events.clear();
        }
        ASSERT_EQ(0, RegisterForEventsCallback(&collect));
        TransferSettings::setVerifyPolls(3);
        TransferSettings::setVerifyWaitMs(10);
        FirmwareDownloadSettings::setProgressPollMs(30);
        image = writeImage(200000);
        clearJournal();
    }
    void TearDown() override {
        EXPECT_TRUE(eventually([] { return FwDownload::liveWorkers() == 0; }, 30000));
        TransferSim::TearDown();
        TransferSettings::resetDefaults();
        FirmwareDownloadSettings::resetDefaults();
    }
    // An image file of a body of n bytes whose header holds its checksum.
    std::string writeImage(size_t n, bool goodSum = true, std::string const& name = "image.bin") {
        std::vector<unsigned char> body(n);
        for (size_t i = 0; i < n; ++i) body[i] = static_cast<unsigned char>(i * 13 + 5);
        std::vector<unsigned char> header(184, 0);
        uint16_t sum = coffFlashSum(body.data(), static_cast<int>(n));
        if (!goodSum) sum ^= 1;
        header[8] = static_cast<unsigned char>(sum & 0xff);
        header[9] = static_cast<unsigned char>(sum >> 8);
        std::string path = dir.file(name);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<char*>(header.data()), 184);
        out.write(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(n));
        return path;
    }
    std::vector<OID_t> list(std::vector<std::string> const& texts, uint32_t in = 0) {
        std::vector<OID_t> out;
        for (auto const& t : texts) out.push_back(oid(t, in ? in : session));
        out.push_back(OID_t{});
        return out;
    }
    // The call's result and completion-status text.
    std::pair<int, std::string> direct(std::vector<OID_t> l, bool wait, std::string const& path) {
        char* status = nullptr;
        int rc = FirmwareDownloadDirect(l.data(), const_cast<char*>(path.c_str()), wait, &status);
        std::string t = status ? status : "<none>";
        if (status) {
            EXPECT_EQ(0, orvFreeObject(status));
        }
        return {rc, t};
    }
    std::pair<int, std::string> self(std::vector<OID_t> l, bool wait) {
        char* status = nullptr;
        int rc = FirmwareDownloadSelf(l.data(), const_cast<char*>("/fw/v7.bin"), wait, const_cast<char*>("ftp1"),
                                      const_cast<char*>("fwuser"), const_cast<char*>("Pa55-word!"), &status);
        std::string t = status ? status : "<none>";
        if (status) {
            EXPECT_EQ(0, orvFreeObject(status));
        }
        return {rc, t};
    }
    std::vector<Seen> events(EventCode_t code) {
        std::lock_guard<std::mutex> hold(g_mutex);
        std::vector<Seen> out;
        for (auto const& e : g_events)
            if (e.code == code) out.push_back(e);
        return out;
    }
    // The events of that code once n of them have arrived (delivery runs on
    // the library's own thread).
    std::vector<Seen> arrived(EventCode_t code, size_t n) {
        EXPECT_TRUE(eventually([&] { return events(code).size() >= n; })) << "events of code " << code;
        return events(code);
    }
    // The percentages of the progress events of each switch, in order.
    std::map<std::string, std::vector<int>> series() {
        std::map<std::string, std::vector<int>> out;
        for (auto const& e : events(8)) out[e.affected].push_back(std::stoi(e.details.substr(19)));
        return out;
    }
    // The requests of that code the proxy switch passed to the switch of the
    // identifier (named by the WWN in the request's arm).
    std::vector<fsim::JournalEntry> to(char const* sw, long long code, char const* arm) {
        std::vector<fsim::JournalEntry> out;
        std::string hex = std::string(sw).substr(4), colons;
        for (size_t i = 0; i < hex.size(); i += 2) colons += (i ? ":" : "") + hex.substr(i, 2);
        for (auto const& e : requests(0, code))
            if (e.get(std::string("arg.") + arm + ".wwn") == colons) out.push_back(e);
        return out;
    }
    std::string completed(int sw) {
        std::vector<std::string> payload;
        sim.command("transfers " + addr(sw), &payload);
        return payload.empty() ? "none" : payload[0];
    }
    std::string entry(char const* sw, int code) { return std::string(sw) + ":" + std::to_string(session) + ":" +
                                                          std::to_string(code) + ";"; }

    uint32_t session = 0;
    std::string image;
    orvtest::TempDir dir;
};

}  // namespace

TEST(OidToWwn, ReadsTypeAndBytesWithinTheIdentifier) {
    char* wwn = nullptr;
    EXPECT_EQ(2, oid_to_wwnstr(orvtest::oidOf("0002100000051e00c2ab"), &wwn));
    unsigned char want[9] = {0x10, 0, 0, 5, 0x1e, 0, 0xc2, 0xab, 0};
    EXPECT_EQ(0, std::memcmp(want, wwn, 9));
    delete[] wwn;
    EXPECT_EQ(1, oid_to_wwnstr(orvtest::oidOf("00011000"), &wwn));  // the bytes it spells, zeros after
    unsigned char part[9] = {0x10, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(part, wwn, 9));
    delete[] wwn;
    OID_t full;
    std::memset(full.oid, 'f', sizeof full.oid);  // no terminator within the 48 characters
    EXPECT_EQ(0xffff, oid_to_wwnstr(full, &wwn));
    delete[] wwn;
    EXPECT_EQ(0, oid_to_wwnstr(orvtest::oidOf("zz"), &wwn));
    delete[] wwn;
    EXPECT_EQ(-1, oid_to_wwnstr(orvtest::oidOf("0002"), nullptr));
}

TEST_F(FwDownloadSim, InTheCallersThreadEachSwitchGetsAnEntry) {
    auto got = direct(list({kUnknown, kOne}), true, image);
    EXPECT_EQ(0, got.first);
    EXPECT_EQ(std::string(kUnknown) + ":-3;" + entry(kOne, 0), got.second);
    EXPECT_EQ("1 " + std::to_string(32832 + 200000), completed(0));
    EXPECT_EQ(1u, requests(0, 0x734).size()) << "verified once";
    EXPECT_TRUE(events(10).empty());

    got = direct(list({kOne, kPort}), true, image);
    EXPECT_EQ(-6, got.first);
    EXPECT_EQ(entry(kOne, 0) + kPort + ":-6;", got.second);
}

TEST_F(FwDownloadSim, FailuresPostAnEventAndARejectedImageStopsTheList) {
    std::string bad = writeImage(1000, false, "bad.bin");
    auto got = direct(list({kOne}), true, bad);
    EXPECT_EQ(-43, got.first);
    EXPECT_EQ(entry(kOne, -43), got.second);
    EXPECT_TRUE(requests(0, 0x728).empty());
    auto failed = arrived(10, 1);
    ASSERT_EQ(1u, failed.size());
    EXPECT_EQ("Download Failed. Internal Error Code: -60610", failed[0].details);
    EXPECT_EQ(kOne, failed[0].affected);
    EXPECT_EQ(kFabric, failed[0].fabric);

    // The same event through GetEvents.
    EventMessage_t** polled = nullptr;
    ASSERT_EQ(0, GetEvents(0, 0xffffffffu, 100, &polled));
    bool found = false;
    for (int i = 0; polled[i] != nullptr; ++i) {
        found = found || text(polled[i]->details) == "Download Failed. Internal Error Code: -60610";
        orvFreeObject(polled[i]);
    }
    orvFreeObject(polled);
    EXPECT_TRUE(found);

    modify(0, "set verify failed");
    got = direct(list({kOne, kTwo}), true, image);
    EXPECT_EQ(-43, got.first);
    EXPECT_EQ(entry(kOne, -43), got.second) << "-60604 stops the list";
    EXPECT_EQ(1u, to(kOne, 0x728, "dl_start").size());
    EXPECT_TRUE(to(kTwo, 0x728, "dl_start").empty());
    EXPECT_EQ("Download Failed. Internal Error Code: -60604", arrived(10, 2).back().details);
}

TEST_F(FwDownloadSim, ASessionWithoutConnectionCannotReachItsSwitch) {
    SessionLock lock;  // held until the test ends; the calls of this thread may take it again
    Session* s = SessionMgr::GetSessionMgr()->FindSession(session, &lock);
    ASSERT_NE(nullptr, s);
    sdd* fabric = s->FindFabricObject();
    void* handle = nullptr;
    ASSERT_TRUE(fabric->get("HDL", &handle));
    fabric->add("HDL", static_cast<void*>(nullptr));
    auto got = direct(list({kOne}), true, image);
    auto selfGot = self(list({kOne, kTwo}), true);
    fabric->add("HDL", handle);
    EXPECT_EQ(-4, got.first);
    EXPECT_EQ(entry(kOne, -4), got.second);
    EXPECT_EQ(-4, selfGot.first);
    EXPECT_EQ(entry(kOne, -4) + entry(kTwo, -4), selfGot.second);
    EXPECT_TRUE(events(10).empty());
}

// The self download's fields go to the switch as they are: a control
// character would end or add a line of the switch's FTP dialogue, and an
// empty field is no host, login or password. Refused with -3, nothing sent.
TEST_F(FwDownloadSim, SelfDownloadFieldsWithControlCharactersOrEmptyAreRefusedUnsent) {
    struct Case {
        char const *path, *host, *login, *password;
    } const cases[] = {
        {"/fw/v7.bin", "ftp1\r\nQUIT", "fwuser", "pw"},
        {"/fw/v7.bin", "ftp1", "user\r\nPASS x", "pw"},
        {"/fw/v7.bin", "ftp1", "fwuser", "pw\r\nDELE y"},
        {"/fw/v7\n.bin", "ftp1", "fwuser", "pw"},
        {"/fw/v7.bin", "", "fwuser", "pw"},
        {"/fw/v7.bin", "ftp1", "", "pw"},
        {"/fw/v7.bin", "ftp1", "fwuser", ""},
        {"/fw/v7.bin", "ftp\x7f", "fwuser", "pw"},
    };
    auto l = list({kOne, kTwo});
    for (auto const& c : cases) {
        char* status = nullptr;
        EXPECT_EQ(-3, FirmwareDownloadSelf(l.data(), const_cast<char*>(c.path), true, const_cast<char*>(c.host),
                                           const_cast<char*>(c.login), const_cast<char*>(c.password), &status))
            << c.host << " " << c.login;
        EXPECT_EQ(nullptr, status);
    }
    EXPECT_TRUE(requests(0, 0x732).empty());
    EXPECT_TRUE(requests(1, 0x732).empty());
}

// An entry text that fills its 48 characters without a NUL is written whole
// into the completion status, as it was given.
TEST_F(FwDownloadSim, AnEntryOfFortyEightCharactersIsWrittenWhole) {
    std::string const whole = std::string(kUnknown) + std::string(28, 'x');
    ASSERT_EQ(48u, whole.size());
    std::vector<OID_t> l(2);
    std::memset(l.data(), 0, l.size() * sizeof(OID_t));
    std::memcpy(l[0].oid, whole.data(), 48);
    l[0].sessionId = session;
    auto got = self(l, true);
    EXPECT_EQ(-3, got.first);
    EXPECT_EQ(whole + ":" + std::to_string(session) + ":-3;", got.second);
}

TEST_F(FwDownloadSim, WorkersReportTheirOwnProgressUpTo100) {
    // Two workers at once, each on a switch whose chunks the proxy answers
    // late: the first ones held back until the close has been tried and the
    // test releases them, the others 100 ms late.
    ASSERT_EQ("ok 1", sim.command("ms-delay " + addr(0) + " 0x729 600000"));
    auto first = direct(list({kOne}), false, image);
    auto second = direct(list({kTwo}), false, image);
    EXPECT_EQ(std::make_pair(0, std::string()), first);
    EXPECT_EQ(std::make_pair(0, std::string()), second);
    ASSERT_TRUE(eventually([this] { return !to(kOne, 0x729, "dl_block").empty() && !to(kTwo, 0x729, "dl_block").empty(); }));
    EXPECT_EQ(-43, OrvAPI_CloseSessions()) << "a worker is transferring";
    ASSERT_EQ("ok 1", sim.command("ms-delay " + addr(0) + " 0x729 100"));
    sim.command("release " + addr(0));
    ASSERT_TRUE(eventually([] { return FwDownload::liveWorkers() == 0; }, 60000));
    ASSERT_TRUE(eventually([this] {
        auto a = series();
        return a.size() == 2 && a.begin()->second.back() == 100 && a.rbegin()->second.back() == 100;
    }));
    auto all = series();
    ASSERT_EQ(2u, all.size());
    for (auto const& s : all) {
        ASSERT_FALSE(s.second.empty());
        EXPECT_TRUE(std::is_sorted(s.second.begin(), s.second.end())) << s.first;
        EXPECT_EQ(100, s.second.back()) << s.first;
        EXPECT_EQ(1, std::count(s.second.begin(), s.second.end(), 100)) << s.first;
        EXPECT_GT(s.second.size(), 2u) << s.first << ": polls while the transfer runs";
    }
    EXPECT_TRUE(all.count(kOne) && all.count(kTwo));
    for (auto const& e : events(8)) EXPECT_EQ(kFabric, e.fabric);
    EXPECT_TRUE(events(10).empty());
    EXPECT_EQ("1 " + std::to_string(32832 + 200000), completed(0));
    EXPECT_EQ("1 " + std::to_string(32832 + 200000), completed(1));
    EXPECT_EQ(0, OrvAPI_CloseSessions());
}

TEST_F(FwDownloadSim, WorkersReportEntriesTheyCannotHandle) {
    auto got = direct(list({kUnknown, kPort}), false, image);
    EXPECT_EQ(std::make_pair(0, std::string()), got);
    ASSERT_TRUE(eventually([this] { return events(10).size() == 2; }));
    for (auto const& e : events(10)) {
        EXPECT_EQ("Download Failed: -3", e.details);
        EXPECT_EQ("", e.fabric);
    }
    EXPECT_EQ(kUnknown, events(10)[0].affected);
    EXPECT_EQ("0002200000051ec20100", events(10)[1].affected) << "rebuilt from the identifier's WWN";
    EXPECT_EQ(-3, direct(list({}), false, image).first);
    // An empty path is not refused here: the worker cannot open it.
    EXPECT_EQ(0, direct(list({kOne}), false, "").first);
    ASSERT_TRUE(eventually([this] { return events(10).size() == 3; }));
    EXPECT_EQ("Download Failed: -60600", events(10)[2].details);
    EXPECT_EQ(kFabric, events(10)[2].fabric);
}

// A switch that refuses the image's chunks: the worker's failure event
// gives the download failure with the switch's own code beside it, never
// the switch's positive code alone.
TEST_F(FwDownloadSim, ARefusedTransferIsReportedAsTheDownloadFailure) {
    modify(0, "set refuse-chunks 100");
    EXPECT_EQ(0, direct(list({kOne}), false, image).first);
    auto failed = arrived(10, 1);
    ASSERT_EQ(1u, failed.size());
    EXPECT_EQ("Download Failed: -43 (switch code 6)", failed[0].details);
    EXPECT_EQ(kOne, failed[0].affected);
    EXPECT_EQ(1u, requests(0, 0x72a).size()) << "the transfer is aborted";
    EXPECT_EQ("none", completed(0));
}

// A session whose switch a worker is transferring to refuses to close, at
// once and without waiting for the transfer, through the exported call and
// the XML command; once the transfer is over it closes.
TEST_F(FwDownloadSim, ASessionDoesNotCloseWhileItsDownloadRuns) {
    // The proxy holds the answer to the first chunk back until the closes
    // have been tried and the test releases it, then answers on time.
    ASSERT_EQ("ok 1", sim.command("ms-delay " + addr(0) + " 0x729 600000"));
    EXPECT_EQ(0, direct(list({kOne}), false, image).first);
    ASSERT_TRUE(eventually([this] { return !requests(0, 0x729).empty(); }));
    OID_t fabric = oid(kFabric, session);
    EXPECT_EQ(-43, CloseFabricSession(&fabric));
    std::string const answer = orvtest::runXml(orvtest::xmlRequest(
        "CloseFabricSession", "<ObjectReference SessionID='" + std::to_string(session) + "'>" + kFabric +
                                  "</ObjectReference>")).text;
    EXPECT_NE(std::string::npos, answer.find(orvtest::xmlFault("ERR_DOWNLOAD", -43))) << answer;
    EXPECT_NE(nullptr, SessionMgr::GetSessionMgr()->AcquireSession(session).get()) << "the session stays open";
    EXPECT_TRUE(FwDownload::liveWorkers() > 0) << "refused while the transfer still runs";
    sim.command("ms-delay " + addr(0) + " 0x729 0");
    EXPECT_EQ("ok 1", sim.command("release " + addr(0)));
    ASSERT_TRUE(eventually([] { return FwDownload::liveWorkers() == 0; }, 60000));
    EXPECT_EQ("1 " + std::to_string(32832 + 200000), completed(0));
    EXPECT_EQ(0, CloseFabricSession(&fabric));
}

// Self downloads without wait hold the session and its connection while
// their requests wait on a slow switch: its close refuses meanwhile (it
// closed at once before, and the workers went on with a freed connection),
// and both switches are asked before the session closes.
TEST_F(FwDownloadSim, ASessionDoesNotCloseWhileItsSelfDownloadsRun) {
    ASSERT_EQ("ok 1", sim.command("ms-delay " + addr(0) + " 0x732 1500"));
    EXPECT_EQ(std::make_pair(0, std::string()), self(list({kOne, kTwo}), false));
    ASSERT_TRUE(eventually([this] { return sim.command("held " + addr(0)) != "ok 0"; }));
    OID_t fabric = oid(kFabric, session);
    EXPECT_EQ(-43, CloseFabricSession(&fabric));
    EXPECT_EQ(-43, OrvAPI_CloseSessions());
    EXPECT_NE(nullptr, SessionMgr::GetSessionMgr()->AcquireSession(session).get()) << "the session stays open";
    ASSERT_TRUE(eventually([] { return FwDownload::liveWorkers() == 0; }, 60000));
    EXPECT_EQ(1u, to(kOne, 0x732, "dl_self_start").size());
    EXPECT_EQ(1u, to(kTwo, 0x732, "dl_self_start").size());
    EXPECT_TRUE(events(10).empty()) << "both switches took the request";
    EXPECT_EQ(0, CloseFabricSession(&fabric));
}

TEST_F(FwDownloadSim, ShutdownWaitsForTheWorker) {
    ASSERT_EQ("ok 1", sim.command("ms-delay " + addr(0) + " 0x729 80"));
    EXPECT_EQ(0, direct(list({kOne}), false, image).first);
    ASSERT_TRUE(eventually([this] { return !requests(0, 0x729).empty(); }));
    OrvAPI_ShutdownOrvaneAPI();
    EXPECT_EQ(0, FwDownload::liveWorkers());
    EXPECT_EQ("1 " + std::to_string(32832 + 200000), completed(0)) << "the transfer ended before the shutdown";
}

TEST_F(FwDownloadSim, SelfDownloadAsksTheSwitchWithoutTracingThePassword) {
    std::string trace = dir.file("trace.log");
    OrvAPI_TraceID all{const_cast<char*>("Vstl_All")};
    ASSERT_EQ(0, OrvAPI_StartTracing(&all, const_cast<char*>(trace.c_str())));
    auto got = self(list({kOne, kPort, kTwo}), true);
    OrvAPI_StopTracing(&all);
    EXPECT_EQ(-6, got.first);
    EXPECT_EQ(entry(kOne, 0) + entry(kPort, -6), got.second);
    auto asked = to(kOne, 0x732, "dl_self_start");
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(1, asked[0].num("arg.dl_self_start.value"));
    EXPECT_EQ("/fw/v7.bin", asked[0].get("arg.dl_self_start.text1"));
    EXPECT_EQ("ftp1", asked[0].get("arg.dl_self_start.text2"));
    EXPECT_EQ("fwuser", asked[0].get("arg.dl_self_start.text3"));
    EXPECT_EQ("11,5,7,11", asked[0].get("self-lengths")) << "each text counted with its NUL";
    EXPECT_EQ(1u, requests(0, 0x732).size()) << "the port entry stops the list";
    std::ifstream in(trace);
    std::string traced((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, traced.find("FirmwareDownloadSelf"));
    EXPECT_EQ(std::string::npos, traced.find("Pa55-word!"));

    modify(1, "set self-result 4");
    got = self(list({kUnknown, kTwo}), true);
    EXPECT_EQ(-43, got.first);
    EXPECT_EQ(std::string(kUnknown) + ":" + std::to_string(session) + ":-3;" + entry(kTwo, -43), got.second);
    EXPECT_EQ("Download Failed: -43", arrived(10, 1).back().details);

    // On workers: one per switch, nothing written, a refusal as an event.
    clearJournal();
    got = self(list({kOne, kTwo}), false);
    EXPECT_EQ(std::make_pair(0, std::string()), got);
    ASSERT_TRUE(eventually([this] {
        return to(kOne, 0x732, "dl_self_start").size() == 1 && to(kTwo, 0x732, "dl_self_start").size() == 1;
    }));
    EXPECT_EQ(kTwo, arrived(10, 2).back().affected);

    char* status = nullptr;
    auto l = list({kOne});
    EXPECT_EQ(-3, FirmwareDownloadSelf(l.data(), const_cast<char*>(""), true, const_cast<char*>("h"),
                                       const_cast<char*>("u"), const_cast<char*>("p"), &status));
    EXPECT_EQ(-3, FirmwareDownloadSelf(l.data(), const_cast<char*>("/x"), true, nullptr, const_cast<char*>("u"),
                                       const_cast<char*>("p"), &status));
    EXPECT_EQ(nullptr, status);
}
