// Threshold monitoring, static routes and certificates through the exported
// calls against the simulated fabric: identifiers, records, writes by
// difference, route tables and route objects, signing requests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "support/temp_files.h"
#include "support/test_wait.h"
#include "tests/zelt/objects/object_model_sim.h"
#include "zelt/admin/KtManager.h"
#include "zelt/session/SessionLock.h"

namespace {

using orvtest::oidOf;
using orvtest::text;

// Numbered in the order of the switch lines in scenarioText(): 0 and 1 sit in the first fabric, 2
// is the first switch of the old one. Reordering the scenario would shift these indexes.
enum { PROXY, SECOND, OLD };

// 31 characters, so the record test can check that a unit text of this length comes back whole,
// with its length field at 31.
const std::string kUnit31(31, 'u');

// The tests below depend on these numbers. kt-config 7 is what class 2, area 6 resolves to, paths
// lists ten ports although RouteTables expects eight entries back, and route-hops gives
// port:domain pairs in the order in which the route object lists them. Changing a value here means
// changing the expectations too.
std::string scenarioText() {
    return "fabric 10:00:00:11:22:33:44:00\n"
           "user admin password 4\n"
           "switch .1 10:00:00:11:22:33:44:55 api-version=0x0300006d\n"
           "firmware v4.1.2\n"
           "domain 1\n"
           "set paths 3,4,5,6,7,8,9,10,11,12\n"
           "set route-hops 3:1,7:2,5:2,9:1\n"
           "set csr REQUEST-TEXT\n"
           "kt-config 7 unit=" + kUnit31 + " high=70000 low=5\n"
           "kt-threshold 7 2 name=th-two label=portlabel status=1 current=42\n"
           "port 3 20:03:00:11:22:33:44:55 type=F type-code=2\n"
           "port 9 20:09:00:11:22:33:44:55 type=F type-code=2\n"
           "slot 0 first=0 last=15\n"
           "device 3 21:00:00:e0:8b:50:00:01 20:00:00:e0:8b:50:00:01 type=1 fcid=0x010301\n"
           "switch .2 10:00:00:11:22:33:44:66 api-version=0x0300006d\n"
           "firmware v4.1.2\n"
           "domain 2\n"
           "port 5 20:05:00:11:22:33:44:66 type=F type-code=2\n"
           "slot 0 first=0 last=15\n"
           "device 5 21:00:00:e0:8b:50:00:02 20:00:00:e0:8b:50:00:02 type=1 fcid=0x020501\n"
           "fabric 10:00:00:11:22:33:45:00\n"
           "user admin password 4\n"
           "switch .11 10:00:00:11:22:33:45:01\n"
           "firmware v2.2.1\n"
           "switch .12 10:00:00:11:22:33:45:02\n"
           "firmware v2.2.1\n";
}

// Opens a session through the first switch and keeps the fetched records until the test ends. The
// helpers build identifiers for that session and read the simulator's journal, so a test can check
// both the return code and what reached the switch.
class KtRoutes : public objtest::ObjectModelSimBase {
protected:
    char const* scenario() const override {
        // Static because the returned pointer must outlive the call; a local string would leave
        // the caller with a dangling pointer.
        static std::string const t = scenarioText();
        return t.c_str();
    }
    void SetUp() override {
        ObjectModelSimBase::SetUp();
        // A failed open ends SetUp as a fatal failure, and GoogleTest then skips the test body, so
        // no test runs on without its session.
        ASSERT_NO_FATAL_FAILURE(openOk(PROXY));
        // Drops what opening the session put in the journals, so the counts and "sends nothing"
        // checks start from zero.
        for (int i : {PROXY, SECOND}) sim.clearJournal(addr(i));
    }
    void TearDown() override {
        // The records go back before the base class takes down what it set up. A test that pushes
        // a record here must not free it as well.
        for (ObjTypeGeneric* r : records) orvFreeObject(r);
        ObjectModelSimBase::TearDown();
    }
    // An identifier's text is four kind digits followed by the 16 digits of the WWN: "0002" with
    // "1000001122334455" is the switch 10:00:00:11:22:33:44:55. The session id is attached because
    // the calls use it to find the session.
    OID_t sw(char const* wwnDigits) { return oidOf(std::string("0002") + wwnDigits, sid()); }
    OID_t proxy() { return sw("1000001122334455"); }
    OID_t second() { return sw("1000001122334466"); }
    // Picks the journal entries of type 40, the management-server requests. The FRU requests are
    // journaled under 41, so a test of those reads the journal directly.
    std::vector<fsim::JournalEntry> ms(int s = PROXY) {
        std::vector<fsim::JournalEntry> out;
        for (auto const& e : sim.journalOf(addr(s), 40)) out.push_back(e);
        return out;
    }
    // Reduces the requests to their codes in the order sent, so one comparison checks which
    // requests went out, how many and in what order.
    std::vector<long long> codes(int s = PROXY) {
        std::vector<long long> out;
        for (auto const& e : ms(s)) out.push_back(e.num("arg.code"));
        return out;
    }
    // The cast is unchecked: T has to match the kind of the identifier. The record is kept in
    // records and freed in TearDown, so the caller may use it to the end of the test. On failure
    // the result is null and rc, if given, holds the error code.
    template <class T>
    T* fetch(OID_t oid, int* rc = nullptr) {
        ObjTypeGeneric* r = nullptr;
        int got = GetSingleObject(&oid, &r);
        if (rc != nullptr) *rc = got;
        if (r != nullptr) records.push_back(r);
        return reinterpret_cast<T*>(r);
    }
    std::vector<ObjTypeGeneric*> records;
};

TEST_F(KtRoutes, IdentifiersEncodeAndDecode) {
    OID_t source = oidOf("00021000000011223344", 5), out = oidOf("untouched", 9);
    // The result is the kind 0024, the WWN, then four digits each for class and area and four
    // zeros: class 2 and area 6 give 0002 0006 0000. The session id comes from the source,
    // replacing the 9 that was in out.
    ASSERT_EQ(0, EncodeKTClassAreaOID(&source, 2, 6, &out));
    EXPECT_EQ("00241000000011223344000200060000", text(out));
    EXPECT_EQ(5u, out.sessionId);

    OID_t untouched = oidOf("untouched", 9);
    // A class outside the known range has its own code, -102, while a source that is no switch, or
    // null, gives -3. The output keeps its old text in these cases.
    EXPECT_EQ(-102, EncodeKTClassOID(&source, 9, &untouched));
    EXPECT_EQ("untouched", text(untouched));
    OID_t port = oidOf("00012000000011223344", 5);
    EXPECT_EQ(-3, EncodeKTClassAreaOID(&port, 2, 6, &untouched));
    EXPECT_EQ(-3, EncodeKTClassAreaOID(nullptr, 2, 6, &untouched));
    // A pair without a switch code still gets an identifier.
    EXPECT_EQ(0, EncodeKTClassAreaOID(&source, 2, 0, &untouched));
    // Class 0 is a valid class, so zero cannot serve as a "not set" mark here.
    ASSERT_EQ(0, EncodeKTClassOID(&source, 0, &out));
    EXPECT_EQ("00371000000011223344" "0000", text(out));

    OID_t entry;
    // The index is written in hexadecimal like the other fields: 300 is 0x12c, so the entry ends
    // in 0003 0009 012c.
    ASSERT_EQ(0, EncodeKTThresholdEntryOID(&source, 3, 9, 300, &entry));
    // The second case has upper-case digits in its WWN and index. They decode to the same numbers,
    // and the switch identifier comes out in lower case.
    struct Case {
        std::string text;
        int klass, area, index;
        std::string switchText;
    } cases[] = {{text(entry), 3, 9, 300, "00021000000011223344"},
                 {"0025100000001122AABB00030009012C", 3, 9, 300, "0002100000001122aabb"}};
    for (auto const& c : cases) {
        OID_t in = oidOf(c.text, 7), s;
        KTClass_t k = -1;
        KTArea_t a = -1;
        int i = -1;
        ASSERT_EQ(0, DecodeKTThresholdEntryOID(&in, &s, &k, &a, &i)) << c.text;
        EXPECT_EQ(c.klass, k);
        EXPECT_EQ(c.area, a);
        EXPECT_EQ(c.index, i);
        EXPECT_EQ(7u, s.sessionId);
        EXPECT_EQ(c.switchText, text(s));
    }
    // A class identifier lacks the area and index: refused, outputs untouched.
    OID_t klass = oidOf("00371000000011223344" "0002", 1), s = oidOf("keep");
    // 77 is not a value the identifier holds, so finding it afterwards shows that the refused call
    // wrote nothing.
    KTClass_t k = 77;
    KTArea_t a = 77;
    int i = 77;
    EXPECT_EQ(-3, DecodeKTThresholdEntryOID(&klass, &s, &k, &a, &i));
    EXPECT_EQ(77, k);
    EXPECT_EQ("keep", text(s));
    EXPECT_EQ(0, DecodeKTClassOID(&klass, &s, &k));
    EXPECT_EQ(2, k);
}

// A decoder reads only an identifier of its own kind: the digits of another
// kind (a port's, a class/area's for an entry) are not its fields.
TEST_F(KtRoutes, ADecoderReadsOnlyIdentifiersOfItsKind) {
    std::string const wwn = "1000001122334455";
    enum { CLASS, CLASS_AREA, ENTRY };
    // Each text has the length its decoder expects, for instance 32 characters for an entry, so
    // the four kind digits are the one thing that can cause the refusal. A decoder that checked
    // the length alone would accept them all.
    struct Case {
        std::string text;
        int decoder;
    } const cases[] = {
        {"0001" + wwn + "000200060002", ENTRY},      {"0024" + wwn + "000200060000", ENTRY},
        {"0037" + wwn + "000200060002", ENTRY},      {"0025" + wwn + "000200060002", CLASS_AREA},
        {"0001" + wwn + "000200060000", CLASS_AREA}, {"0024" + wwn + "0002", CLASS},
        {"0001" + wwn + "0002", CLASS},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        OID_t in = oidOf(c.text, 7), s = oidOf("keep");
        KTClass_t k = 77;
        KTArea_t a = 77;
        int i = 77;
        // A decoder fills just the outputs it has. Those it does not take keep 77 anyway, which
        // lets one set of checks serve all three.
        int const rc = c.decoder == ENTRY        ? DecodeKTThresholdEntryOID(&in, &s, &k, &a, &i)
                       : c.decoder == CLASS_AREA ? DecodeKTClassAreaOID(&in, &s, &k, &a)
                                                 : DecodeKTClassOID(&in, &s, &k);
        EXPECT_EQ(-3, rc);
        EXPECT_EQ("keep", text(s));
        EXPECT_EQ(77, k);
        EXPECT_EQ(77, a);
        EXPECT_EQ(77, i);
    }
}

// An index has four digits of the text: one beyond them cannot be encoded,
// and a text that goes on after its fields (as "%04x" of 65538 would) names
// no entry, so no read or write reaches the switch for another entry.
TEST_F(KtRoutes, AnIndexOutsideItsFieldNamesNoOtherEntry) {
    OID_t p = proxy(), out = oidOf("untouched", 9);
    // 65536 and 65538 need five hexadecimal digits and -1 would print as eight, so none of them
    // fits the four-digit field. The refusal has to come before the text is built.
    for (int index : {65536, 65538, -1, 0x7fffffff})
        EXPECT_EQ(-3, EncodeKTThresholdEntryOID(&p, 2, 6, index, &out)) << index;
    EXPECT_EQ("untouched", text(out));
    // The largest index that fits: 65535 is ffff.
    ASSERT_EQ(0, EncodeKTThresholdEntryOID(&p, 2, 6, 65535, &out));
    EXPECT_EQ("00251000001122334455" "0002" "0006" "ffff", text(out));

    std::string const entry = "00251000001122334455" "0002" "0006" "0002";
    OID_t s = oidOf("keep");
    KTClass_t k = 77;
    KTArea_t a = 77;
    int i = 77;
    // A further digit, a space and a letter that is no hexadecimal digit: whatever follows the
    // last field makes the text invalid, not just characters that could pass for part of the
    // number.
    for (std::string const& longer : {entry + "2", entry + " ", entry + "x"}) {
        OID_t in = oidOf(longer, sid());
        EXPECT_EQ(-3, DecodeKTThresholdEntryOID(&in, &s, &k, &a, &i)) << longer;
        EXPECT_EQ(-3, DecodeKTClassAreaOID(&in, &s, &k, &a)) << longer;
    }
    OID_t klass = oidOf("00371000001122334455" "0002" "0", sid());
    EXPECT_EQ(-3, DecodeKTClassOID(&klass, &s, &k));
    EXPECT_EQ(77, k);
    EXPECT_EQ("keep", text(s));

    // The text "%04x" of 65538 made: entry 4096 and a digit after it.
    OID_t wide = oidOf("00251000001122334455" "0002" "0006" "10002", sid());
    int rc = 0;
    EXPECT_EQ(nullptr, fetch<ObjTypeKTThresholdEntry>(wide, &rc));
    EXPECT_EQ(-3, rc);
    // The template call decodes the same identifier and has to refuse it too; otherwise a later
    // ModifyObject could write to entry 4096.
    ObjTypeGeneric* g = nullptr;
    EXPECT_EQ(-3, GetObjectTemplate(&wide, &g));
    EXPECT_EQ(nullptr, g);
    EXPECT_TRUE(codes().empty()) << "nothing asked of or written to the switch";
}

TEST_F(KtRoutes, ClassAreaAndThresholdRecordsFromTheSwitch) {
    OID_t ca, entry, p = proxy();
    ASSERT_EQ(0, EncodeKTClassAreaOID(&p, 2, 6, &ca));  // port class, link area: code 7
    auto* r = fetch<ObjTypeKTClassArea>(ca);
    ASSERT_NE(nullptr, r);
    // The record type equals the identifier's kind digits read as hexadecimal: 0024 is 36.
    EXPECT_EQ(36, r->objType);
    EXPECT_EQ(kUnit31, text(r->DefaultUnitString));
    EXPECT_EQ(31u, r->DefaultUnitString.length);
    // 70000 does not fit in 16 bits, so this also shows that the boundary is not cut to a short on
    // its way from the switch.
    EXPECT_EQ(70000, r->DefaultHighBoundary);
    EXPECT_EQ(5, r->CustomLowBoundary);
    EXPECT_EQ(0, r->ApplyAlarmChanges);
    EXPECT_EQ(text(p), text(r->Switch));

    ASSERT_EQ(0, EncodeKTThresholdEntryOID(&p, 2, 6, 2, &entry));
    auto* t = fetch<ObjTypeKTThresholdEntry>(entry);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ("th-two", text(t->ThreshName));
    EXPECT_EQ("portlabel", text(t->ThreshLabel));
    EXPECT_EQ(42, t->ThreshCurrentValue);
    EXPECT_EQ(2, t->KTIndex);

    // A pair without a switch code, another session's switch, a port as switch.
    OID_t noCode;
    // Encoding does not look up the switch code, so area 0 yields an identifier. The read needs
    // the code and fails with -102.
    ASSERT_EQ(0, EncodeKTClassAreaOID(&p, 2, 0, &noCode));
    int rc = 0;
    EXPECT_EQ(nullptr, fetch<ObjTypeKTClassArea>(noCode, &rc));
    EXPECT_EQ(-102, rc);
    OID_t elsewhere = oidOf("00241000000099999999" "00020006" "0000", sid());
    EXPECT_EQ(nullptr, fetch<ObjTypeKTClassArea>(elsewhere, &rc));
    EXPECT_EQ(-21, rc) << "no such switch in the session";

    // A port named as the switch of a write.
    ObjTypeGeneric* g = nullptr;
    ASSERT_EQ(0, GetObjectTemplate(&ca, &g));
    records.push_back(g);
    auto* w = reinterpret_cast<ObjTypeKTClassArea*>(g);
    // The write goes by the record's Switch field, so replacing it is enough to misdirect a
    // template that was made for a proper switch.
    w->Switch = oidOf("00012003001122334455", sid());
    // Gives the write something to send: an unchanged template returns 0 without a request.
    w->CustomBufferSize = 9;
    EXPECT_EQ(-6, ModifyObject(g));
}

TEST_F(KtRoutes, TemplatesWriteOnlyWhatChanged) {
    OID_t ca, p = proxy();
    ASSERT_EQ(0, EncodeKTClassAreaOID(&p, 2, 6, &ca));
    ObjTypeGeneric* g = nullptr;
    ASSERT_EQ(0, GetObjectTemplate(&ca, &g));
    records.push_back(g);
    auto* r = reinterpret_cast<ObjTypeKTClassArea*>(g);
    // Class and area are filled in from the identifier. The other fields start with a "no change"
    // mark, "NoNoNoNo" for a text and ORV_KT_NO_NUMBER for a number, and ModifyObject skips the
    // fields that still hold it.
    EXPECT_EQ(2, r->KTClass);
    EXPECT_EQ(6, r->KTArea);
    EXPECT_EQ("NoNoNoNo", text(r->CustomUnitString));

    sim.clearJournal(addr(PROXY));
    EXPECT_EQ(0, ModifyObject(g));
    EXPECT_TRUE(codes().empty()) << "an unchanged template sends nothing";

    // High 50 lies below low 60. The pair is checked before anything is sent, so neither boundary
    // changes on the switch.
    r->CustomHighBoundary = 50;
    r->CustomLowBoundary = 60;
    EXPECT_EQ(-109, ModifyObject(g));
    EXPECT_TRUE(codes().empty());

    // The switch refuses the first high (below its current low): low, then high.
    ASSERT_EQ("ok", sim.command("ms-status " + addr(PROXY) + " 0x710 -72489 times 1").substr(0, 2));
    r->CustomHighBoundary = 80;
    r->CustomLowBoundary = 60;
    EXPECT_EQ(0, ModifyObject(g));
    // 0x710 carries the high boundary and is refused once, 0x711 carries the low one, and then
    // 0x710 is repeated. The forced status applies a single time, so the repeat succeeds and the
    // whole call returns 0.
    EXPECT_EQ((std::vector<long long>{0x710, 0x711, 0x710}), codes());
    // After a successful write the sent fields hold the "no change" mark again, so the same record
    // can be filled and passed once more without repeating these values.
    EXPECT_EQ(ORV_KT_NO_NUMBER, r->CustomHighBoundary);
    EXPECT_EQ(ORV_KT_NO_NUMBER, r->CustomLowBoundary);

    sim.clearJournal(addr(PROXY));
    r->CustomTimeBase = 3;
    r->AlarmLevelSelect = 3;
    // The call fails although request 0x712 has gone out. An error from ModifyObject therefore
    // does not mean that the switch is unchanged.
    EXPECT_EQ(-104, ModifyObject(g));
    EXPECT_EQ((std::vector<long long>{0x712}), codes());

    // A record of another type is refused after the session is found.
    OID_t klass;
    ASSERT_EQ(0, EncodeKTClassOID(&p, 2, &klass));
    EXPECT_EQ(-17, GetObjectTemplate(&klass, &g));
    // Built by hand because no template exists for a class. 55 is 0x37, the kind digits of a class
    // identifier, so the record is consistent and is refused for its type.
    ObjTypeKTClass other{};
    other.objType = 55;
    other.oid = klass;
    EXPECT_EQ(-17, ModifyObject(reinterpret_cast<ObjTypeGeneric*>(&other)));
    EXPECT_EQ(-3, ModifyObject(nullptr));
}

TEST_F(KtRoutes, KtSetThresholdWritesTheEntryOnTheSwitchItNames) {
    OID_t entry, p = proxy();
    ASSERT_EQ(0, EncodeKTThresholdEntryOID(&p, 2, 6, 2, &entry));  // code 7, index 2
    ObjTypeGeneric* g = nullptr;
    ASSERT_EQ(0, GetObjectTemplate(&entry, &g));
    records.push_back(g);
    auto* t = reinterpret_cast<ObjTypeKTThresholdEntry*>(g);
    EXPECT_EQ(0, KtSetThreshold(&p, t));
    EXPECT_TRUE(codes().empty()) << "an unchanged template sends nothing";

    // The switch comes from the call, not from the record.
    t->ThreshStatus = 0;
    t->ThreshBehaviorType = 1;
    t->ThreshBehaviorInterval = 30;
    // With the record's own identifiers emptied, a write that still arrives can have taken its
    // switch from the first argument, and the entry from the class, area and index fields.
    t->oid = oidOf("");
    t->Switch = oidOf("");
    ASSERT_EQ(0, KtSetThreshold(&p, t));
    auto sent = ms();
    ASSERT_EQ(3u, sent.size());
    long long const order[] = {0x714, 0x716, 0x715};  // status, behaviour type, behaviour interval
    long long const values[] = {0, 1, 30};
    // A field's place in values2 differs from its place in the sending order: the behaviour type
    // goes second but sits in slot 2, while the interval goes third and sits in slot 1.
    int const slots[] = {0, 2, 1};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(order[i], sent[i].num("arg.code"));
        // The first two values address the entry: the switch code 7 for class 2 and area 6, then
        // the index 2.
        EXPECT_EQ(7, sent[i].num("arg.kt.values[0]"));
        EXPECT_EQ(2, sent[i].num("arg.kt.values[1]"));
        EXPECT_EQ(values[i], sent[i].num("arg.kt.values2[" + std::to_string(slots[i]) + "]"));
    }
    auto* back = fetch<ObjTypeKTThresholdEntry>(entry);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(0, back->ThreshStatus);
    EXPECT_EQ(1, back->ThreshBehaviorType);
    EXPECT_EQ(30, back->ThreshBehaviorInterval);
    // The second switch is in the same session, so this shows that the write went to the named
    // switch and not to its neighbour.
    EXPECT_TRUE(ms(SECOND).empty());

    // Refusals before any request: no record, no switch or one no session
    // holds, an entry without its index.
    sim.clearJournal(addr(PROXY));
    OID_t elsewhere = oidOf("00021000000099999999", sid()), unknownSession = oidOf(text(p), sid() + 100);
    EXPECT_EQ(-3, KtSetThreshold(&p, nullptr));
    EXPECT_EQ(-21, KtSetThreshold(nullptr, t));
    EXPECT_EQ(-21, KtSetThreshold(&unknownSession, t));
    EXPECT_EQ(-21, KtSetThreshold(&elsewhere, t)) << "no such switch in the session";
    // The index comes from the record's field. Left at the "no number" mark it names no entry, and
    // the call stops with -3 before a request.
    t->KTIndex = ORV_KT_NO_NUMBER;
    EXPECT_EQ(-3, KtSetThreshold(&p, t));
    EXPECT_TRUE(codes().empty());
}

TEST_F(KtRoutes, MonitoringAttributes) {
    KtManager* kt = KtManager::instance();
    ASSERT_NE(nullptr, kt);
    OID_t ca, fru, p = proxy();
    ASSERT_EQ(0, EncodeKTClassAreaOID(&p, 3, 6, &ca));  // E-port link: code 24
    ASSERT_EQ(0, kt->createKTObjectOid(fru, p, 70, 3, 0, 1));
    // These attributes carry a small number in the pointer itself, which is not to be
    // dereferenced. The e-mail attribute further down passes a real address through the same
    // parameter, so the attribute kind decides how the pointer is read.
    auto value = [](intptr_t v) { return reinterpret_cast<void*>(v); };

    // For a class/area this kind acts as a trigger: the request goes out even with value 0, and it
    // carries the code 24 that class 3 and area 6 resolve to.
    EXPECT_EQ(0, kt->handleKtConfiguration(session.get(), ca, 0x60ea2, value(0)));
    ASSERT_EQ(1u, ms().size());
    EXPECT_EQ(0x708, ms()[0].num("arg.code"));
    EXPECT_EQ(24, ms()[0].num("arg.kt.values[0]"));

    sim.clearJournal(addr(PROXY));
    EXPECT_EQ(0, kt->handleKtConfiguration(session.get(), fru, 0x60f25, value(0)));
    EXPECT_TRUE(sim.journalOf(addr(PROXY), 41).empty()) << "value 0 asks nothing";
    EXPECT_EQ(0, kt->handleKtConfiguration(session.get(), fru, 0x60f24, value(1)));
    auto pass = sim.journalOf(addr(PROXY), 41);
    ASSERT_EQ(1u, pass.size());
    EXPECT_EQ(0x636, pass[0].num("ng2.code"));
    EXPECT_EQ(5, pass[0].num("ng2.kt_frucfg.selector"));
    EXPECT_EQ(2, pass[0].num("ng2.kt_frucfg.values[6]")) << "status 1 is sent as 2";
    // This kind accepts 0 and 1 alone. The 2 seen in the request is the sent form of 1 and is not
    // valid as input.
    EXPECT_EQ(-3, kt->handleKtConfiguration(session.get(), fru, 0x60f24, value(2)));
    EXPECT_EQ(-3, kt->handleKtConfiguration(session.get(), ca, 0x12345, value(0)));

    // The same through the exported attribute call: the class/area's alarm
    // changes applied whatever the value, a FRU kind sent with its value.
    sim.clearJournal(addr(PROXY));
    // The list has no count: an empty identifier ends it, so the last element must stay blank.
    OID_t list[2] = {ca, {}};
    EXPECT_EQ(0, AddAttributes(list, 0x60ea2, value(0)));
    ASSERT_EQ(1u, ms().size());
    EXPECT_EQ(0x708, ms()[0].num("arg.code"));
    OID_t fruList[2] = {fru, {}};
    // The same attribute number as for the class/area above, but the identifier's kind leads it to
    // the FRU request, here with selector 6.
    EXPECT_EQ(0, AddAttributes(fruList, 0x60ea2, value(1)));
    pass = sim.journalOf(addr(PROXY), 41);
    // A fatal check, because back() on an empty vector is undefined.
    ASSERT_FALSE(pass.empty());
    EXPECT_EQ(6, pass.back().num("ng2.kt_frucfg.selector"));

    // The FRU configuration and the class's e-mail read back.
    auto* f = fetch<ObjTypeKtFruCfg>(fru);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(3, f->OwnerType);
    EXPECT_EQ(1, f->OwnerIndex);
    OID_t klass;
    ASSERT_EQ(0, EncodeKTClassOID(&p, 3, &klass));
    char address[] = "ops@example.invalid";
    EXPECT_EQ(0, kt->handleKtConfiguration(session.get(), klass, 0x110d71, address));
    auto* c = fetch<ObjTypeKTClass>(klass);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ("ops@example.invalid", text(c->EmailAddress));
}

TEST_F(KtRoutes, RouteTables) {
    OID_t p = proxy(), s = second();
    RouteTableEntries_t t{};
    ASSERT_EQ(0, GetLegalRouteTableEntries(&p, &s, &t));
    // The scenario offers ten paths and eight come back, ports 3 to 10 of the list being the first
    // eight.
    ASSERT_EQ(8, t.count);
    // An entry is the WWN of a port on the first switch: its leading byte 10 becomes 20 and the
    // second byte holds the port, so port 3 gives 20:03:00:11:22:33:44:55.
    unsigned char want[8] = {0x20, 0x03, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(0, std::memcmp(want, t.entries[0], 8));
    // The array belongs to the caller after a successful call and is released with orvFreeObject.
    orvFreeObject(t.entries);
    EXPECT_EQ(-3, GetLegalRouteTableEntries(&p, &p, &t));
    // Both switches have to be given in one session. The same switch under another session id
    // gives -225, not the general -3.
    OID_t other = s;
    other.sessionId = sid() + 1;
    EXPECT_EQ(-225, GetLegalRouteTableEntries(&p, &other, &t));
    EXPECT_EQ(-3, GetLegalRouteTableEntries(&p, &s, nullptr));

    sim.clearJournal(addr(PROXY));
    ASSERT_EQ(0, SetRouteTableEntry(&p, 3, &s, 7));
    auto calls = ms();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(0x408, calls[0].num("arg.code"));
    EXPECT_EQ("20:03:00:11:22:33:44:55", calls[0].get("route.first"));
    EXPECT_EQ("20:07:00:11:22:33:44:55", calls[0].get("route.exit"));
    EXPECT_EQ("10:00:00:11:22:33:44:66", calls[0].get("route.second"));
    sim.clearJournal(addr(PROXY));
    // 261 is 0x105, and its low byte is 05. The range check has to come before the WWN is built,
    // where the upper part would be lost.
    EXPECT_EQ(-3, SetRouteTableEntry(&p, 261, &s, 7));
    EXPECT_TRUE(ms().empty()) << "port 261 would name port 5";

    EXPECT_EQ(0, DeleteRouteTableEntry(&p, 3, &s));
    // The first delete removed the route from the switch, so the second finds nothing to delete.
    // Removing a route twice is an error, not a silent success.
    EXPECT_EQ(-18, DeleteRouteTableEntry(&p, 3, &s)) << "the route is gone";
    ASSERT_EQ("ok", sim.command("ms-status " + addr(PROXY) + " 0x408 -1 times 1").substr(0, 2));
    EXPECT_EQ(-18, SetRouteTableEntry(&p, 3, &s, 7));
}

// A port number of the switch's answer that no port WWN can hold would wrap
// (300 to port 0x2c): such entries are left out, each traced while the calls
// are traced.
TEST_F(KtRoutes, RoutePortsBeyondWhatAPortWwnHoldsAreLeftOut) {
    ASSERT_TRUE(sim.modify(addr(PROXY), "set paths 3,300,5,-1,256,9"));
    OID_t p = proxy(), s = second();
    RouteTableEntries_t t{};
    orvtest::TempFile trace("routetrace");
    OrvAPI_TraceID id{const_cast<char*>("Vstl_Ext_API")};
    // Tracing has to be on before the table is read, since the dropped entries are reported during
    // that call, and it is stopped before the file is read back.
    ASSERT_EQ(0, OrvAPI_StartTracing(&id, const_cast<char*>(trace.path().c_str())));
    ASSERT_EQ(0, GetLegalRouteTableEntries(&p, &s, &t));
    OrvAPI_StopTracing(&id);
    std::vector<int> ports;
    // Byte 1 of a port WWN is the port number.
    for (int i = 0; i < t.count; ++i) ports.push_back(t.entries[i][1]);
    orvFreeObject(t.entries);
    EXPECT_EQ((std::vector<int>{3, 5, 9}), ports);
    std::string const text = orvtest::readFile(trace.path());
    for (char const* port : {"port 300 ", "port -1 ", "port 256 "})
        EXPECT_NE(std::string::npos, text.find(std::string(port) + "of the switch's answer left out")) << text;
}

TEST_F(KtRoutes, RouteObjectsListThePortsOnTheWay) {
    ObjTypeGeneric** all = nullptr;
    ASSERT_EQ(0, OrvAPI_GetAllObjectsBySession(&sessionOid, &all));  // meets the N-ports
    // The list ends with a null pointer. The records are freed one by one and then the array that
    // held them.
    for (ObjTypeGeneric** r = all; *r != nullptr; ++r) orvFreeObject(*r);
    orvFreeObject(all);

    // The two devices of the scenario: the first is attached to port 3 of domain 1, the second to
    // port 5 of domain 2.
    OID_t a = oidOf("001a210000e08b500001", sid()), b = oidOf("001a210000e08b500002", sid()), route{};
    ASSERT_EQ(0, PortPairToRouteOID(&a, &b, &route));
    EXPECT_EQ("00110100000000000000", text(route));
    auto* r = fetch<ObjTypeRoute>(route);
    ASSERT_NE(nullptr, r);
    std::vector<std::string> ports;
    // TxPort has no count; an empty identifier marks its end.
    for (OID_t* o = r->TxPort; o->oid[0] != '\0'; ++o) ports.push_back(text(*o));
    // The scenario's hops 3:1, 7:2, 5:2, 9:1 in their order: port 3 of domain 1 becomes 2003 with
    // the WWN ending in 55, port 7 of domain 2 becomes 2007 with the one ending in 66, and so on.
    EXPECT_EQ((std::vector<std::string>{"00012003001122334455", "00012007001122334466", "00012005001122334466",
                                        "00012009001122334455"}),
              ports);
    OID_t second{};
    // The same pair gets a new number, so a route identifier stands for one request and not for
    // the pair.
    ASSERT_EQ(0, PortPairToRouteOID(&a, &b, &second));
    EXPECT_EQ("00110200000000000000", text(second));
    OID_t p = proxy(), s = this->second();
    OID_t failed{};
    // The failing call still uses up number 03 and writes it to the output. A caller therefore has
    // to go by the return code, not by whether the identifier is filled.
    EXPECT_EQ(-3, PortPairToRouteOID(&p, &s, &failed)) << "no N-ports of those WWNs";
    EXPECT_EQ("00110300000000000000", text(failed));
    std::string failedText = text(failed);
    EXPECT_EQ(nullptr, session->FindObject(failedText)) << "the route object of a failed check goes";
}

TEST_F(KtRoutes, CertificateSigningRequests) {
    OID_t p = proxy();
    sim.clearJournal(addr(PROXY));
    // Succeeds without asking the switch for anything. The lock test further down relies on this.
    EXPECT_EQ(0, CreateCertificateSigningRequest(&p));
    EXPECT_TRUE(ms().empty());
    OID_t port = oidOf("00012003001122334455", sid());
    EXPECT_EQ(-13, CreateCertificateSigningRequest(&port));

    char* csr = nullptr;
    ASSERT_EQ(0, GetCertificateSigningRequest(&p, &csr));
    ASSERT_NE(nullptr, csr);
    EXPECT_STREQ("REQUEST-TEXT", csr);
    // The text is allocated for the caller, who releases it with orvFreeObject.
    orvFreeObject(csr);
    EXPECT_EQ(-3, GetCertificateSigningRequest(&p, nullptr));

    sim.clearJournal(addr(PROXY));
    char empty[] = "";
    // An empty certificate is still sent to the switch, in one request; a null pointer is refused
    // with -3.
    EXPECT_EQ(0, InstallCertificate(&p, empty));
    auto calls = ms();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(0x811, calls[0].num("arg.code"));
    ASSERT_EQ("ok", sim.command("ms-status " + addr(PROXY) + " 0x811 -5 times 1").substr(0, 2));
    char cert[] = "CERT";
    EXPECT_NE(0, InstallCertificate(&p, cert));
    EXPECT_EQ(-3, InstallCertificate(&p, nullptr));
}

// A signing request is handed out as a text: one with a NUL inside would
// reach the caller cut short, and is refused.
TEST_F(KtRoutes, ASigningRequestWithANulInsideIsRefused) {
    OID_t p = proxy();
    ASSERT_TRUE(sim.modify(addr(PROXY), "set csr ABCDEFGHIJ"));
    ASSERT_TRUE(sim.modify(addr(PROXY), "set csr-nul-at 4"));
    // Starts as null and has to stay so: after a refusal the caller holds nothing to free.
    char* csr = nullptr;
    EXPECT_EQ(-35, GetCertificateSigningRequest(&p, &csr));
    EXPECT_EQ(nullptr, csr);
}

TEST_F(KtRoutes, OldFabricsHaveNoRoutes) {
    OID_t s{}, f{};
    // The fixture's session covers the first fabric, so the old one needs a session of its own,
    // and the identifiers below carry that session's id.
    int rc = OrvAPI_EstablishFabricSessionEx(addr(OLD).c_str(), "admin", "password", &s, &f);
    ASSERT_EQ(0, rc);
    OID_t a = oidOf("00021000001122334501", s.sessionId), b = oidOf("00021000001122334502", s.sessionId);
    RouteTableEntries_t t{};
    EXPECT_EQ(-36, GetLegalRouteTableEntries(&a, &b, &t));
    EXPECT_EQ(-36, SetRouteTableEntry(&a, 1, &b, 2));
}

// Each of these calls waits on a switch that answers late with the
// session's lock given up: another call on the session (one that needs the
// session but not the switch) answers meanwhile, while the late one still
// waits, and the late one then answers as it would have.
TEST_F(KtRoutes, AnotherCallOnTheSessionAnswersWhileOneWaitsOnALateSwitch) {
    OID_t p = proxy(), s = second();
    OID_t entry;
    ASSERT_EQ(0, EncodeKTThresholdEntryOID(&p, 2, 6, 2, &entry));
    ObjTypeGeneric* g = nullptr;
    ASSERT_EQ(0, GetObjectTemplate(&entry, &g));
    records.push_back(g);
    auto* threshold = reinterpret_cast<ObjTypeKTThresholdEntry*>(g);
    threshold->ThreshStatus = 0;  // one write to send
    char cert[] = "";
    // A row's call has to send at least one management-server request and return 0 when the switch
    // answers. Without a request the delay would not be met and the check on held would fail.
    struct Row {
        char const* name;
        std::function<int()> call;
    } const rows[] = {
        {"InstallCertificate", [&] { return InstallCertificate(&p, cert); }},
        {"GetCertificateSigningRequest",
         [&] {
             char* csr = nullptr;
             int rc = GetCertificateSigningRequest(&p, &csr);
             if (csr != nullptr) orvFreeObject(csr);
             return rc;
         }},
        {"SetRouteTableEntry", [&] { return SetRouteTableEntry(&p, 3, &s, 7); }},
        {"GetLegalRouteTableEntries",
         [&] {
             RouteTableEntries_t t{};
             int rc = GetLegalRouteTableEntries(&p, &s, &t);
             if (rc == 0) orvFreeObject(t.entries);
             return rc;
         }},
        {"KtSetThreshold", [&] { return KtSetThreshold(&p, threshold); }},
        {"OrvAPI_GetFabricSignature",
         [&] {
             OrvAPI_FabricSignature* signature = nullptr;
             OID_t fabric = oidOf("00091000001122334400", sid());
             int rc = OrvAPI_GetFabricSignature(&fabric, &signature);
             if (signature != nullptr) orvFreeObject(signature);
             return rc;
         }},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // The next management-server request waits on the switch.
        ASSERT_TRUE(sim.faultNext(addr(PROXY), "delay 2000", 40));
        // Atomic because this thread reads it while the other may be writing. late can be a plain
        // int, as it is read after join().
        std::atomic<bool> done{false};
        int late = -1;
        std::thread waiting([&] {
            late = row.call();
            done = true;
        });
        // Waits until the simulator reports one held request. Without this the second call could
        // run before the late one had reached the switch, and the test would prove nothing.
        bool const held = orvtest::eventually([&] { return sim.command("held " + addr(PROXY)) == "ok 1"; });
        // Finds the switch in the session and sends nothing.
        int const other = held ? CreateCertificateSigningRequest(&p) : -1;
        // Taken before join(), after which done would be true in every case.
        bool const stillWaiting = !done;
        // Joined before the fatal check below: a failing ASSERT returns from the test, and
        // destroying a thread that is still joinable ends the program.
        waiting.join();
        // Removes a delay that was not used up, so it cannot hit the next row's call.
        sim.clearFaults(addr(PROXY));
        ASSERT_TRUE(held) << "the call did not wait on the switch";
        EXPECT_EQ(0, other);
        EXPECT_TRUE(stillWaiting) << "the other call waited for the late one's session lock";
        EXPECT_EQ(0, late);
    }
}

// Uses no fixture, so nothing here initialises the library. The -98 comes ahead of the argument
// checks: the null output and the route from a switch to itself are not reported as such.
TEST(KtRoutesOffline, CallsBeforeInitialisation) {
    OID_t a = oidOf("00021000000011223344"), out;
    EXPECT_EQ(-98, EncodeKTClassOID(&a, 1, &out));
    EXPECT_EQ(-98, GetObjectTemplate(&a, nullptr));
    EXPECT_EQ(-98, DeleteRouteTableEntry(&a, 1, &a));
    EXPECT_EQ(-98, CreateCertificateSigningRequest(&a));
}

}  // namespace
