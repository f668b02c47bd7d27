// Port diagnostics without a switch: the result-line reader and the record
// it fills, the error translation, the test settings a profile accepts, the
// port listing of a switch, and the port-test event texts, names and queue.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "switchcalls/RawEventInfo.h"
#include "zelt/objects/DiagEventManager.h"
#include "zelt/objects/DiagPortProfile.h"
#include "zelt/objects/PortElements.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace {

// The switch's WWN as raw bytes; the event-text test spells the same bytes in decimal, so 0x1e
// appears there as 30 and 0x2c as 44.
const unsigned char kSwitchWwn[8] = {0x10, 0, 0, 5, 0x1e, 0x2c, 0, 1};
const unsigned char kFabricWwn[8] = {0x10, 0, 0, 5, 0x1e, 0x2c, 0, 0};

// The hex digits of port i's WWN without colons, matching the bytes SetUp builds: for port 1,
// "2000000" + "1" + "051e2c01" gives the 16 digits 20 00 00 01 05 1e 2c 01. Only a single-digit i
// keeps that length.
std::string portWwnText(int i) { return "2000000" + std::to_string(i) + "051e2c01"; }

// A session holding a switch with one module of three ports (indexes 0 to
// 2, the way discovery links them), none of them with a connection.
class DiagObjects : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts from a new manager, so no session left by an earlier test can be found by the
        // code under test.
        SessionMgr::KillSessionMgr();
        session = SessionMgr::GetSessionMgr()->CreateNewSession();
        ASSERT_NE(nullptr, session);
        // The session has to be registered with the manager because Port::find is given no Session
        // pointer, only an identifier that carries a session number.
        ASSERT_TRUE(SessionMgr::GetSessionMgr()->AddSession(session));
        sdd* fabric = session->CreateObject(9, kFabricWwn);
        std::string fabricText;
        fabric->get("OID", fabricText);
        session->SetFabricOIDText(fabricText);
        sw = session->CreateObject(2, kSwitchWwn);
        sw->setVerObj(new LogSanElement(session));
        // The module is made from the switch's own WWN plus the number 1; its object type, 23,
        // keeps it apart from the switch, which has type 2.
        sdd* module = session->CreateObject(23, kSwitchWwn, 1);
        sw->addSet("setPortModules", module);
        // Links run both ways: downwards for listing a switch's ports, and upwards through
        // setParent for a record that starts at a port. Without the upward link BuildObject
        // answers -3.
        module->addSet("setParent", sw);
        for (int i = 0; i < 3; ++i) {
            // The fourth byte carries the port number, which gives each port its own identifier
            // and ties ports[i] to index i.
            unsigned char wwn[8] = {0x20, 0, 0, static_cast<unsigned char>(i), 5, 0x1e, 0x2c, 1};
            sdd* port = session->CreateObject(1, wwn);
            auto* level = new Port_3_0(session);
            // The index is kept on the port's level object, not on the sdd object, so tests change
            // it through getVerObj().
            level->SetPortIndex(i);
            port->setVerObj(level);
            module->addSet("setPort", port);
            port->addSet("setParent", module);
            ports.push_back(port);
        }
    }
    void TearDown() override { SessionMgr::KillSessionMgr(); }

    // A profile of the port bound to its object, as the port record binds it.
    sdd* profileOf(int i) {
        // The new profile is bound without looking for an earlier one, so call this once for each
        // port in a test.
        auto* profile = new DiagPortProfile(session, ports[i]);
        sdd* object = profile->GetObject();
        object->setVerObj(profile);
        return object;
    }
    OID_t switchId(uint32_t sessionId) {
        OID_t oid{};
        std::string text;
        sw->get("OID", text);
        // Copies at most one byte less than the array holds; the zeroed OID_t supplies the
        // terminator.
        std::strncpy(oid.oid, text.c_str(), sizeof oid.oid - 1);
        oid.sessionId = sessionId;
        return oid;
    }

    // These are plain pointers into the session's object tree; they must not be used once TearDown
    // has ended the manager.
    Session* session = nullptr;
    sdd* sw = nullptr;
    std::vector<sdd*> ports;
};

TEST(DiagResultLine, FieldsInTheirPlacesAndMalformedLines) {
    DiagPortTestProfile p;
    // Fifteen numbers and a word. All the numbers differ, so a field read from the wrong place
    // shows up as a wrong value. The second number, 99, is not compared with a field, and the line
    // break must not end up in the error word.
    std::string line = "diag.ptTest:3,99,100,200,4,5,6,1,0,2,512,77,10,20,7,X\n";
    ASSERT_EQ(0, diagport::ParseDiagResultLine(line.c_str(), line.size(), p));
    EXPECT_EQ(3, p.portIndex);
    EXPECT_EQ(100, p.startTime);
    EXPECT_EQ(200, p.endTime);
    EXPECT_EQ(4, p.curIteration);
    EXPECT_EQ(5, p.iterations);
    EXPECT_EQ(6, p.totalFail);
    EXPECT_EQ(1, p.state);
    EXPECT_EQ(0, p.status);
    EXPECT_EQ(2, p.pattern);
    EXPECT_EQ(512, p.payloadSize);
    EXPECT_EQ(77, p.seed);
    EXPECT_EQ(10, p.interval);
    EXPECT_EQ(20, p.timeout);
    EXPECT_EQ(7, p.consecFail);
    EXPECT_EQ("X", p.errorWord);

    // State and status keep their low 16 bits.
    line = "diag.ptTest:0,0,0,0,0,0,0,65537,-1,0,0,0,0,0,0,none";
    // 65537 is 0x10001, whose low 16 bits are 1; -1 becomes 0xFFFF, which is 65535.
    ASSERT_EQ(0, diagport::ParseDiagResultLine(line.c_str(), line.size(), p));
    EXPECT_EQ(1, p.state);
    EXPECT_EQ(65535, p.status);

    // A null line is a bad argument and answers -3, unlike a line that is present but malformed,
    // which answers -1000.
    EXPECT_EQ(-3, diagport::ParseDiagResultLine(nullptr, 10, p));
    struct Case {
        char const* line;
        char const* why;
    } bad[] = {
        {"diag.ptTest:3,0,0,0,0,0,0,0,0,0,0,0,0,0,X", "fourteen numbers"},
        {"diag.ptTest:3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,", "no error word"},
        {"diag.ptTest:3,0,0,0,0,0,0,0,0,0,0,0,0,0,0, X", "a blank before the word"},
        {"diag.ptTest:3,0,0,0,0,0,0,0,0,0,0,0,0,0,99999999999,X", "a number beyond 32 bits"},
        {"diag.ptTest:3,0,0,0,0,0,0,0,0,a,0,0,0,0,0,X", "a word in place of a number"},
        {"ptTest:3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,X", "no prefix"},
        {"", "empty"},
    };
    // The profile is reused between cases, so only the return code is compared, not what a failed
    // parse leaves in the fields.
    for (auto const& c : bad) EXPECT_EQ(-1000, diagport::ParseDiagResultLine(c.line, std::strlen(c.line), p)) << c.why;
}

TEST(DiagResultLine, ReadsOnlyWithinTheGivenSize) {
    // A buffer without a terminator: the line ends where the size says.
    std::string full = "diag.ptTest:1,0,0,0,0,0,0,2,0,0,0,0,0,0,0,ABCDEF";
    // The copy holds just the characters of the line, so a reader looking for a terminator would
    // run past the end of the vector.
    std::vector<char> exact(full.begin(), full.end());
    DiagPortTestProfile p;
    // Three bytes less than the full line leaves "ABC" of "ABCDEF".
    ASSERT_EQ(0, diagport::ParseDiagResultLine(exact.data(), exact.size() - 3, p));
    EXPECT_EQ("ABC", p.errorWord);
    // The prefix takes 12 of the 20 bytes, so only "1,0,0,0," remains: four numbers instead of
    // fifteen.
    EXPECT_EQ(-1000, diagport::ParseDiagResultLine(exact.data(), 20, p));

    // An error word longer than the record's text is cut to 255 characters.
    std::string longWord(600, 'e');
    std::string line = "diag.ptTest:1,0,0,0,0,0,0,2,0,0,0,0,0,0,0," + longWord;
    ASSERT_EQ(0, diagport::ParseDiagResultLine(line.c_str(), line.size(), p));
    // A profile with neither session nor port is enough here, since the record is made from the
    // parsed line and the profile's settings without asking a switch.
    DiagPortProfile lone(nullptr, nullptr);
    ObjTypeDiagPortProfile* r = diagport::MakeDiagProfileRecord(p, lone);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(255u, r->ErrorCodeString.length);
    EXPECT_EQ(std::string(255, 'e'), r->ErrorCodeString.text);
    EXPECT_EQ(0, orvFreeObject(r));
}

// Several codes share one API code, so the translation cannot be reversed. The sign matters too: 2
// becomes -3, while -2 is already an API code and comes back unchanged.
TEST(DiagErrTrans, DiagnosticsAndSwitchCodes) {
    struct Case {
        long code, api;
    } cases[] = {{0, 0},           {1, -73},          {2, -3},           {3, -2},           {4, -4},
                 {5, -56},         {6, -1000},        {0xFF1100, -1000}, {0xFF1101, -3},    {0xFF1102, -2001},
                 {0xFF1104, -2002}, {0xFF1107, -2003}, {0xFF1109, -2006}, {0xFF110A, -2002}, {0xFF110C, -2005},
                 {0xFF110D, -2006}, {0xFF110E, -2007}, {0xFF110F, -1000}, {0xFF1110, -3},    {0xFF1111, -1000},
                 {-2, -2}};
    for (auto const& c : cases) EXPECT_EQ(c.api, DiagPortProfile::errTrans(c.code)) << std::hex << c.code;
}

TEST_F(DiagObjects, ProfileIsNamedAfterItsPortAndLinksIt) {
    sdd* object = profileOf(1);
    std::string text, parent;
    object->get("OID", text);
    // The profile's identifier is "0061" in front of the port's whole identifier, which itself
    // starts with "0001".
    EXPECT_EQ("00610001" + portWwnText(1), text);
    ASSERT_TRUE(object->setNext("setParent", parent));
    std::string port;
    ports[1]->get("OID", port);
    EXPECT_EQ(port, parent);
    auto* p = dynamic_cast<DiagPortProfile*>(object->getVerObj());
    EXPECT_EQ(20, p->interval());
    EXPECT_EQ(-1, p->iterations());
    EXPECT_EQ(0, p->timeout());
    EXPECT_EQ(1, p->pattern());
    EXPECT_EQ(1024, p->payloadSize());
    EXPECT_EQ(170, p->seed());
    // Anything but a port object gives no name.
    DiagPortProfile ofSwitch(session, sw);
    // The switch is an sdd object too, but of another type. It yields an empty name, and with no
    // name GetObject has no object to return.
    EXPECT_EQ("", ofSwitch.BuildOIDStr());
    EXPECT_EQ(nullptr, ofSwitch.GetObject());
}

TEST_F(DiagObjects, SettingsFollowTheirRules) {
    sdd* object = profileOf(0);
    auto* p = dynamic_cast<DiagPortProfile*>(object->getVerObj());
    auto set = [&](unsigned long tag, long value) {
        // For these settings the value travels in the pointer itself and is not read through it;
        // going through intptr_t keeps negative values such as -7 intact. DiagEnable differs: its
        // pointer is read.
        return DiagPortProfile::AddAttribute(object, tag, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
    };
    // The time-out only with an iteration count of 0; -1 clears it again.
    EXPECT_EQ(0, set(VSTLATTR_DIAG_PORT_PROFILE_TIMEOUT_SETTING, 0));  // -1 and 0: accepted, nothing changes
    // The iteration count is still the default -1 here, so a real time-out is refused; the count
    // of 5 set next is refused the same way.
    EXPECT_EQ(-3, set(VSTLATTR_DIAG_PORT_PROFILE_TIMEOUT_SETTING, 30));
    EXPECT_EQ(0, set(VSTLATTR_DIAG_PORT_PROFILE_ITER_SETTING, 5));
    EXPECT_EQ(-3, set(VSTLATTR_DIAG_PORT_PROFILE_TIMEOUT_SETTING, 30));
    EXPECT_EQ(0, set(VSTLATTR_DIAG_PORT_PROFILE_ITER_SETTING, 0));
    // With a count of 0 the time-out is the only limit left, so 0 is refused here although it was
    // accepted while the count was -1.
    EXPECT_EQ(-3, set(VSTLATTR_DIAG_PORT_PROFILE_TIMEOUT_SETTING, 0));
    EXPECT_EQ(0, set(VSTLATTR_DIAG_PORT_PROFILE_TIMEOUT_SETTING, 30));
    EXPECT_EQ(30, p->timeout());
    EXPECT_EQ(0, set(VSTLATTR_DIAG_PORT_PROFILE_ITER_SETTING, -1));
    // Going back to -1 has dropped the 30 set above.
    EXPECT_EQ(0, p->timeout());
    EXPECT_EQ(-3, set(VSTLATTR_DIAG_PORT_PROFILE_ITER_SETTING, -2));
    // The refused -2 left the earlier value in place.
    EXPECT_EQ(-1, p->iterations());

    // Payload sizes run from 4 to 2112 with both ends included; 3 and 2113 lie just outside.
    EXPECT_EQ(-3, set(VSTLATTR_DIAG_PORT_PROFILE_PAYLOAD_SZ_SETTING, 3));
    EXPECT_EQ(-3, set(VSTLATTR_DIAG_PORT_PROFILE_PAYLOAD_SZ_SETTING, 2113));
    EXPECT_EQ(0, set(VSTLATTR_DIAG_PORT_PROFILE_PAYLOAD_SZ_SETTING, 4));
    EXPECT_EQ(0, set(VSTLATTR_DIAG_PORT_PROFILE_PAYLOAD_SZ_SETTING, 2112));
    EXPECT_EQ(2112, p->payloadSize());
    EXPECT_EQ(0, set(VSTLATTR_DIAG_PORT_PROFILE_INTV_SETTING, -7));
    EXPECT_EQ(0, set(VSTLATTR_DIAG_PORT_PROFILE_PATTERN_SETTING, 3));
    EXPECT_EQ(0, set(VSTLATTR_DIAG_PORT_PROFILE_SEED_SETTING, 9));
    EXPECT_EQ(-7, p->interval());
    EXPECT_EQ(3, p->pattern());
    EXPECT_EQ(9, p->seed());
    EXPECT_EQ(-3, set(0x60EC7, 1));

    // DiagEnable: a flag of 0 or 1 behind the pointer; 1 needs a limit.
    EXPECT_EQ(-3, DiagPortProfile::AddAttribute(object, VSTLATTR_DIAG_PORT_PROFILE_DIAG_ENABLE, nullptr));
    uint16_t flag = 2;
    EXPECT_EQ(-3, DiagPortProfile::AddAttribute(object, VSTLATTR_DIAG_PORT_PROFILE_DIAG_ENABLE, &flag));
    // The count of -1 set earlier cleared the time-out, so a count of 0 now leaves neither limit
    // and starting is refused with -3.
    EXPECT_EQ(0, set(VSTLATTR_DIAG_PORT_PROFILE_ITER_SETTING, 0));
    flag = 1;
    EXPECT_EQ(-3, DiagPortProfile::AddAttribute(object, VSTLATTR_DIAG_PORT_PROFILE_DIAG_ENABLE, &flag));
    // With a limit it goes to the switch: this session has no connection.
    EXPECT_EQ(0, set(VSTLATTR_DIAG_PORT_PROFILE_ITER_SETTING, 3));
    // -4 instead of -3 shows that the flag and the settings passed their checks and that only the
    // connection was lacking.
    EXPECT_EQ(-4, DiagPortProfile::AddAttribute(object, VSTLATTR_DIAG_PORT_PROFILE_DIAG_ENABLE, &flag));

    // Objects without a profile, a profile without a session.
    EXPECT_EQ(-3, DiagPortProfile::AddAttribute(nullptr, VSTLATTR_DIAG_PORT_PROFILE_SEED_SETTING, nullptr));
    // ports[0] does have a level object, but it is a Port_3_0 and not a profile, so the type is
    // checked as well as the presence.
    EXPECT_EQ(-3, DiagPortProfile::AddAttribute(ports[0], VSTLATTR_DIAG_PORT_PROFILE_SEED_SETTING, nullptr));
    p->SetSession(nullptr);
    EXPECT_EQ(-222, set(VSTLATTR_DIAG_PORT_PROFILE_SEED_SETTING, 1));
}

TEST_F(DiagObjects, RecordNeedsThePortsPlace) {
    sdd* object = profileOf(2);
    auto* p = dynamic_cast<DiagPortProfile*>(object->getVerObj());
    OID_t oid{};
    std::string text;
    object->get("OID", text);
    std::strncpy(oid.oid, text.c_str(), sizeof oid.oid - 1);
    EXPECT_EQ(-3, p->BuildObject(oid, nullptr));
    // Starts as a non-null value so that the check below proves BuildObject clears the result on
    // failure.
    ObjTypeGeneric* r = reinterpret_cast<ObjTypeGeneric*>(1);
    EXPECT_EQ(-4, p->BuildObject(oid, &r));  // everything found; no connection
    EXPECT_EQ(nullptr, r);
    // An index of -1 marks a port whose place is not known; the call then ends with -3 before it
    // gets as far as the connection.
    dynamic_cast<Port*>(ports[2]->getVerObj())->SetPortIndex(-1);
    EXPECT_EQ(-3, p->BuildObject(oid, &r));
    // A port without its module.
    dynamic_cast<Port*>(ports[2]->getVerObj())->SetPortIndex(2);
    ports[2]->clearSet("setParent");
    EXPECT_EQ(-3, p->BuildObject(oid, &r));
}

TEST_F(DiagObjects, PortsOfASwitchByIndex) {
    std::list<OID_t*> out;
    OID_t id = switchId(static_cast<uint32_t>(session->GetSessionID()));
    ASSERT_EQ(0, Port::find(id, -1, out));
    ASSERT_EQ(3u, out.size());
    // The identifiers come in port order, so index 0 is at the front.
    EXPECT_STREQ(("0001" + portWwnText(0)).c_str(), out.front()->oid);
    EXPECT_EQ(session->GetSessionID(), out.front()->sessionId);
    EXPECT_EQ(-3, Port::find(id, 1, out)) << "the list must start empty";
    // The list holds pointers that the caller must release. The cleanup also empties the list,
    // which the next find needs.
    OIDListCleanUp(out);
    ASSERT_EQ(0, Port::find(id, 1, out));
    ASSERT_EQ(1u, out.size());
    EXPECT_STREQ(("0001" + portWwnText(1)).c_str(), out.front()->oid);
    OIDListCleanUp(out);
    EXPECT_EQ(-21, Port::find(id, 7, out));
    OID_t none = switchId(0);
    // Changes the second digit of the WWN after the "0002" prefix, so the identifier names no
    // switch; its session number is 0 as well.
    none.oid[5] = 'f';
    EXPECT_EQ(-21, Port::find(none, -1, out));
    EXPECT_TRUE(out.empty());
}

TEST(DiagEventTexts, ElevenFieldsAndTheirBounds) {
    DiagEventText t;
    // Ten numbers come first: eight WWN bytes in decimal, one that is not compared here, and the
    // port count of 2. The rest stays one text, "129:0:2:1", a state and a status for each of the
    // two ports, with the line break removed.
    ASSERT_TRUE(DiagEventText::parse("16:0:0:5:30:44:0:1:0:2:129:0:2:1\n", t));
    const unsigned char wwn[8] = {0x10, 0, 0, 5, 0x1e, 0x2c, 0, 1};
    EXPECT_EQ(0, std::memcmp(wwn, t.switchWwn, 8));
    EXPECT_EQ(2, t.portCount);
    EXPECT_EQ("129:0:2:1", t.portList);
    // The low 8 bits of each WWN number.
    ASSERT_TRUE(DiagEventText::parse("272:0:0:0:0:0:0:0:0:1:1:0", t));
    // 272 is 0x110, and its low 8 bits are 0x10.
    EXPECT_EQ(0x10, t.switchWwn[0]);
    // In order: no port list, an empty port list, a letter in the ninth number, an empty text, and
    // a port count beyond 32 bits.
    char const* bad[] = {"16:0:0:5:30:44:0:1:0:2", "16:0:0:5:30:44:0:1:0:2:", "16:0:0:5:30:44:0:1:x:2:1:0", "",
                         "16:0:0:5:30:44:0:1:0:99999999999:1:0"};
    for (char const* b : bad) EXPECT_FALSE(DiagEventText::parse(b, t)) << b;

    struct Name {
        unsigned state, status;
        int code;
        char const *stateName, *statusName;
    } names[] = {{0x81, 0, 13, "PORT_DIAG_STATE_TESTING", "PORT_DIAG_STATUS_SUCCESS"},
                 {0x82, 1, 14, "PORT_DIAG_STATE_IDLE", "PORT_DIAG_STATUS_FAIL"},
                 {0x80, 0x101, 0, "PORT_DIAG_STATE_INIT", "PORT_DIAG_STATUS_FAIL"},
                 {0x85, 7, 0, "PORT_DIAG_STATE_UNKNOWN", "PORT_DIAG_STATUS_UNKNOWN"}};
    for (auto const& n : names) {
        // The code depends on the state alone: 0x81 gives 13, 0x82 gives 14 and the other states
        // here give 0. The status is read by its low 8 bits, so 0x101 counts as 1, a failure.
        EXPECT_EQ(n.code, DiagEventManager::codeOf(n.state));
        EXPECT_STREQ(n.stateName, DiagEventManager::stateName(n.state));
        EXPECT_STREQ(n.statusName, DiagEventManager::statusName(n.status));
    }
}

TEST(DiagEventQueue, TakesType199OnlyWhileEnabled) {
    // The manager is shared by the whole process, so one left by an earlier test is removed before
    // instance() makes a new, disabled one.
    DiagEventManager::dispose();
    DiagEventManager* m = DiagEventManager::instance();
    // A raw record whose payload fills it to its end without a terminator.
    auto raw = std::make_unique<API_eventInfoType>();
    std::memset(raw.get(), 0, sizeof *raw);
    raw->eventType = 199;
    // With no zero byte in the payload, the reader has to stop at the array's size.
    std::memset(raw->diagPayload, '7', sizeof raw->diagPayload);
    m->addEventCallBackFunc(raw.get());
    EXPECT_EQ(0u, m->queued()) << "disabled: dropped";
    // Events of another kind wait for the worker; texts of any size are
    // read up to 2048 bytes, null ones not at all.
    std::vector<char> text(4096, '1');
    m->addEvent(2, nullptr, text.data(), text.size());
    m->addEvent(2, kSwitchWwn, nullptr, 10);
    // The one entry is the long text, accepted with a null WWN and while the service is disabled;
    // the null text added nothing.
    EXPECT_EQ(1u, m->queued());
    m->enableService();
    EXPECT_TRUE(m->enabled());
    // Neither another raw type nor a null record may upset the enabled manager. The queue length
    // is not compared from here on, since the worker may take entries at any time.
    raw->eventType = 198;
    m->addEventCallBackFunc(raw.get());
    m->addEventCallBackFunc(nullptr);
    raw->eventType = 199;
    // The static entry point finds the manager itself, so its callers need no pointer to it.
    DiagEventManager::forwardRawEvent(raw.get());
    m->disableService();
    EXPECT_FALSE(m->enabled());
    m->addEvent(2, nullptr, "x", 1);
    m->enableService();
    DiagEventManager::dispose();  // stops the worker, frees what is queued
    EXPECT_FALSE(DiagEventManager::exists());
    DiagEventManager::forwardRawEvent(raw.get());  // no manager: none is made
    EXPECT_FALSE(DiagEventManager::exists());
}

}  // namespace
