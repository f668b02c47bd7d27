// Object queries of a session over a store of test level objects: each
// builds its record from what the test gave it (children, port type) and
// can fail with a chosen code a chosen number of times, or throw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/SanElement.h"
#include "foundation/sdd.h"
#include "rpc/ConnectionException.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/ObjectWalkLinks.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace {

// Record of the types whose records the object model does not build yet:
// enclosure (three sets), port module (one set), port (type and one set),
// node (its device), and the leaves.
struct TestRec {
    // The first two fields must stay first and in this order, because the build writes them
    // through ObjTypeGeneric and readTest reads them back through this type.
    uint16_t objType;
    OID_t oid;
    uint16_t portType;
    OID_t one;
    // Each pointer leads into the same allocation as the record, so the sets last just as long as
    // the record does.
    OID_t* sets[3];
};

// The largest of the four headers, so the identifier sets can start at one offset whatever type is
// built. A new record type with a bigger header has to join this list, or its fields would overlap
// the sets.
const size_t kHead = std::max({sizeof(ObjTypeFabric), sizeof(ObjTypeSwitch), sizeof(ObjTypeNPort), sizeof(TestRec)});

// Clears the whole identifier first and copies at most one byte less than the field, so the text
// stays terminated. An empty text gives an empty identifier, which is also what ends a set.
void setText(OID_t& oid, std::string const& text, uint32_t session) {
    std::memset(&oid, 0, sizeof oid);
    std::strncpy(oid.oid, text.c_str(), sizeof oid.oid - 1);
    oid.sessionId = session;
}

// Test level object whose public fields script the next build. A test fills them in after add(),
// and BuildObject turns them into a record of the given type or into the chosen failure.
class TestElement : public SanElement {
public:
    TestElement(Session* s, uint16_t type) : SanElement(s), type_(type) {}
    std::vector<std::string> kids[3];
    // The use of "one" depends on the type: a switch's enclosure, an attached port's owner node,
    // and in a TestRec the plain single link, such as a node's device. Only the NPort record takes
    // "hba".
    std::string one, hba;
    uint16_t portType = 321;
    int failCode = 0;
    // A positive count goes down with each failing build, and at 0 the builds succeed again. A
    // negative count is not decremented, so it does not run out.
    int failTimes = 0;  // -1: always
    bool throws = false;
    int calls = 0;
    // Called before each build (a switch build making its children).
    void (*onBuild)(Session*) = nullptr;

    // The hook, the throw and the scripted failure all come before the allocation, so a build that
    // does not succeed leaves the output null and has nothing to free.
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override {
        *out = nullptr;
        // Counted before anything can fail, so the tests see every attempt, including those that
        // throw or return a code.
        ++calls;
        if (onBuild != nullptr) onBuild(GetSession());
        if (throws) throw ConnectionException("Error session closed.", -222);
        if (failTimes != 0) {
            if (failTimes > 0) --failTimes;
            return failCode;
        }
        size_t entries = 0;
        // One extra entry per set for its empty end marker. The fabric with two switches needs 3 +
        // 1 + 1 = 5 entries, since the two unused sets still have their marker.
        for (auto const& k : kids) entries += k.size() + 1;
        // Header and sets share one allocation, so freeing the record frees the identifiers its
        // pointers lead to.
        char* block = static_cast<char*>(orvLibMemAlloc(static_cast<int>(kHead + entries * sizeof(OID_t))));
        auto* set = reinterpret_cast<OID_t*>(block + kHead);
        uint32_t sid = GetSessionID();
        OID_t* sets[3];
        for (int i = 0; i < 3; ++i) {
            sets[i] = set;
            for (auto const& k : kids[i]) setText(*set++, k, sid);
            // Steps over the end marker without writing it; the set ends properly only because the
            // allocator's memory is expected to be zeroed.
            ++set;
        }
        auto* head = reinterpret_cast<ObjTypeGeneric*>(block);
        head->objType = type_;
        head->oid = oid;
        switch (type_) {
        case ORV_OBJTYPE_FABRIC: reinterpret_cast<ObjTypeFabric*>(block)->Switch = sets[0]; break;
        case ORV_OBJTYPE_SWITCH: {
            auto* sw = reinterpret_cast<ObjTypeSwitch*>(block);
            setText(sw->EnclosureObject, one, sid);
            sw->PortModule = sets[0];
            break;
        }
        case ORV_OBJTYPE_NPORT: {
            auto* np = reinterpret_cast<ObjTypeNPort*>(block);
            setText(np->Owner, one, sid);
            setText(np->HBA, hba, sid);
            break;
        }
        // Types without a case above get the TestRec layout, which the object walk can follow only
        // through readTest.
        default: {
            auto* r = reinterpret_cast<TestRec*>(block);
            r->portType = portType;
            setText(r->one, one, sid);
            for (int i = 0; i < 3; ++i) r->sets[i] = sets[i];
        }
        }
        *out = head;
        return 0;
    }

private:
    uint16_t type_;
};

// Stands in for the walk's own link readers on the four types built as TestRec. It hands out
// pointers into the record and copies nothing, so the links must not be used after the record is
// freed.
bool readTest(ObjTypeGeneric const* record, ObjectWalkLinks& links) {
    auto const* r = reinterpret_cast<TestRec const*>(record);
    switch (record->objType) {
    // The set order is fixed here: index 0 control processors, 1 WWN cards, 2 blades. buildFabric
    // fills the enclosure's children in the same order.
    case 38: links.cps = r->sets[0]; links.wwnCards = r->sets[1]; links.blades = r->sets[2]; break;
    case 23: links.ports = r->sets[0]; break;
    case 1: links.portType = r->portType; links.attachedPorts = r->sets[0]; break;
    case 4: links.device = &r->one; break;
    default: break;
    }
    return true;
}

// Identifiers: type (4 hex digits) + 16 hex digits (+ more for children).
const std::string F = "0009100000000000f000";
// The leading four digits are the type in hex, so 0002 is type 2, 0026 is 38 and 0017 is 23, the
// numbers the type queries ask for.
const std::string S1 = "00021000000000000001", S2 = "00021000000000000002";
const std::string E = "00262000000000000001";
// Type 0033 (51), then the 16 digits of the enclosure E, then four digits that tell its parts
// apart.
const std::string CP1 = "003320000000000000010001", CP2 = "003320000000000000010002";
const std::string WC = "003420000000000000010001", BL = "003520000000000000010001";
const std::string M1 = "00171000000000000001", M2 = "00171000000000000002";
const std::string P1 = "00011000000000000001", P2 = "00011000000000000002", P3 = "00011000000000000003",
                  P4 = "00011000000000000004";
const std::string N1 = "001a2100000000000001", N2 = "001a2100000000000002", N3 = "001a2100000000000003",
                  NF = "001a2100000000000009";
const std::string ND = "00042000000000000001", D = "00052000000000000001";
// No test puts an object for this adapter in the store, so it can be answered only from the
// adapter cache.
const std::string H1 = "00072000000000000001";

// Fixture with a fresh session manager and one session whose store holds just the fabric object.
// Tests add further objects with add(), or the whole tree with buildFabric(), and script them
// through el().
class SessionQueries : public ::testing::Test {
protected:
    void SetUp() override {
        objmodel::setBusyPauseMs(1);
        // The readers are not tied to a session, so TearDown has to reset them or later tests
        // would read real records as TestRec.
        for (uint16_t t : {38, 23, 1, 4}) objwalk::setLinkReader(t, readTest);
        SessionMgr::KillSessionMgr();
        session = SessionMgr::GetSessionMgr()->CreateNewSession();
        session->SetFabricOIDText(F);
        ASSERT_TRUE(SessionMgr::GetSessionMgr()->AddSession(session));
        // The fabric names both switches from the start, but they exist in the store only once a
        // test adds them.
        add(F)->kids[0] = {S1, S2};
        // The queries need this attribute to be present on the fabric object; a null value is
        // enough. Without it they answer -12, as WalkWithoutFabricOrHandle checks.
        session->FindObject(F.c_str())->add("HDL", static_cast<void*>(nullptr));
    }
    void TearDown() override {
        SessionMgr::KillSessionMgr();
        objwalk::resetLinkReaders();
        objmodel::setBusyPauseMs(1000);
    }

    uint16_t typeOf(std::string const& text) { return static_cast<uint16_t>(std::stoul(text.substr(0, 4), nullptr, 16)); }
    // Creates the store object and attaches a new element to it. The returned pointer is for
    // scripting only; the tests do not delete it.
    TestElement* add(std::string text) {
        uint16_t type = typeOf(text);
        sdd* object = session->CreateObject(type, text);
        auto* e = new TestElement(session, type);
        object->setVerObj(e);
        return e;
    }
    // The object must have been added before, since the lookup's result is used unchecked.
    TestElement* el(std::string const& text) { return static_cast<TestElement*>(session->FindObject(text.c_str())->getVerObj()); }
    OID_t oid(std::string const& text) {
        OID_t o;
        setText(o, text, static_cast<uint32_t>(session->GetSessionID()));
        return o;
    }

    // The fabric of two switches sharing one enclosure, with ports, attached
    // ports, a shared node and its device.
    void buildFabric() {
        TestElement* s1 = add(S1);
        s1->one = E;
        s1->kids[0] = {M1};
        TestElement* s2 = add(S2);
        // Both switches name the same enclosure, so a walk builds it twice but must list it once.
        s2->one = E;
        s2->kids[0] = {M2};
        TestElement* e = add(E);
        e->kids[0] = {CP1, CP2};
        e->kids[1] = {WC};
        e->kids[2] = {BL};
        for (auto const& t : {CP1, CP2, WC, BL, D}) add(t);
        add(M1)->kids[0] = {P1, P2, P3};
        add(M2)->kids[0] = {P4};
        add(P1)->kids[0] = {N1, N2};
        TestElement* p2 = add(P2);  // own type unrecognised
        // P2 names N1 again, but its attached ports are not to be followed. Following them would
        // build ND a fourth time, and the walk test expects three builds.
        p2->portType = 320;
        p2->kids[0] = {N1};
        add(P3)->kids[0] = {NF};  // first attached object is a switch port
        // NF can be built, so its absence from the answers comes from the port type 323 set on its
        // store object; a failed build would have left an error record.
        add(NF);
        session->FindObject(NF.c_str())->add("PortType", static_cast<unsigned short>(323));
        add(P4)->kids[0] = {N3};
        for (auto const& n : {N1, N2, N3}) add(n)->one = ND;
        // Neither the store nor a cache holds H1, so a full walk gets an error record right after
        // N1.
        el(N1)->hba = H1;
        add(ND)->one = D;
    }

    // An error record has a generated identifier of its own, so it is shown by the object that
    // failed, which a test can predict.
    static std::vector<std::string> texts(std::vector<ObjTypeGeneric*> const& records) {
        std::vector<std::string> out;
        for (auto* r : records)
            out.push_back(r->objType == ORV_OBJTYPE_ERROR
                              ? "error:" + std::string(reinterpret_cast<ObjTypeError*>(r)->failedObject.oid)
                              : std::string(r->oid.oid));
        return out;
    }
    static void freeAll(std::vector<ObjTypeGeneric*>& records) {
        for (auto* r : records) orvFreeObject(r);
        records.clear();
    }
    // State that a query may set while it runs and must have undone when it returns, after
    // failures and exceptions too.
    void expectQuiet() {
        EXPECT_FALSE(session->IsSessionLocked());
        EXPECT_FALSE(session->IsSessionGettingALlObjects());
        EXPECT_EQ(0u, session->NameServerTableSize());
        EXPECT_EQ(nullptr, session->GetHbaCache());
        EXPECT_FALSE(session->useEnclosureCache());
    }

    Session* session = nullptr;
};

TEST_F(SessionQueries, SetWithOneFailingGivesItsErrorRecordInPlace) {
    for (auto const& t : {M1, M2, P1}) add(t);
    el(M2)->failCode = -56;
    el(M2)->failTimes = -1;
    // The empty fourth entry ends the set.
    OID_t set[4] = {oid(M1), oid(M2), oid(P1), {}};
    std::vector<ObjTypeGeneric*> records;
    // -221 says that the list contains error records; the objects around the failed one are still
    // built and keep their places.
    EXPECT_EQ(-221, session->GetObjectsInSession(set, records));
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ((std::vector<std::string>{M1, "error:" + M2, P1}), texts(records));
    auto* err = reinterpret_cast<ObjTypeError*>(records[1]);
    EXPECT_EQ(-56, err->errorCode);
    EXPECT_EQ(session->GetSessionID(), err->failedObject.sessionId);
    EXPECT_EQ("ff00", std::string(err->oid.oid, 4));
    // Error identifiers never repeat.
    std::set<std::string> ids{err->oid.oid};
    for (int i = 0; i < 20; ++i) {
        std::vector<ObjTypeGeneric*> more;
        session->GetObjectsInSession(set, more);
        // insert() reports false for an identifier already seen, so a repeat in any of the 20
        // further queries fails here.
        EXPECT_TRUE(ids.insert(more[1]->oid.oid).second);
        freeAll(more);
    }
    freeAll(records);
    OID_t empty[1] = {};
    EXPECT_EQ(-3, session->GetObjectsInSession(empty, records));
    EXPECT_EQ(-3, session->GetObjectsInSession(nullptr, records));
    EXPECT_TRUE(records.empty());
}

TEST_F(SessionQueries, BusyAndRefusedBuildsAreTriedFiveTimes) {
    // Up to five builds are made for -86 and -14. With -86 four times the fifth build succeeds,
    // giving 0 after 5 calls; with five times the last -86 is returned. -14 twice succeeds on call
    // 3. Other codes are not retried: -7 comes back as it is, and -10200 comes back as -56.
    struct Case {
        int code, times, result, calls;
    } cases[] = {
        {-86, 4, 0, 5}, {-86, 5, -86, 5}, {-14, 5, -14, 5}, {-14, 2, 0, 3}, {-10200, 1, -56, 1}, {-7, 1, -7, 1},
    };
    TestElement* m = add(M1);
    for (auto const& c : cases) {
        m->failCode = c.code;
        m->failTimes = c.times;
        // All rows share one element, so the count has to start again for each.
        m->calls = 0;
        ObjTypeGeneric* record = nullptr;
        EXPECT_EQ(c.result, session->GetSingleObjectInSession(oid(M1), &record)) << c.code << " x" << c.times;
        EXPECT_EQ(c.calls, m->calls) << c.code << " x" << c.times;
        EXPECT_EQ(c.result == 0, record != nullptr);
        if (record != nullptr) orvFreeObject(record);
    }
}

TEST_F(SessionQueries, SingleRecordArgumentsAndSourcesWithoutStore) {
    ObjTypeGeneric* record = nullptr;
    EXPECT_EQ(-3, session->GetSingleObjectInSession(oid(M1), nullptr));
    // An empty identifier is refused as an argument, unlike the unknown ones below, which are
    // looked up and give -21.
    EXPECT_EQ(-3, session->GetSingleObjectInSession(oid(""), &record));
    struct Case {
        std::string text;
        int result;
    } cases[] = {
        {M1, -21},                          // not in the store
        {"0024" + S1.substr(4), -21},       // threshold monitoring: its manager builds none yet
        {"fff8" + S1.substr(4), -21},       // a WWN reference the session's lookup does not build
        {"0033123", -21},                   // a CP identifier too short to name its switch
        {"0033" + S1.substr(4) + "01", -21},  // a CP whose switch is not in the store
        {"zz", -21},                        // no type
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.result, session->GetSingleObjectInSession(oid(c.text), &record)) << c.text;
        EXPECT_EQ(nullptr, record);
    }
    add(M1)->throws = true;
    // The exception does not leave the call: its code -222 becomes the result, and the session
    // lock is released.
    EXPECT_EQ(-222, session->GetSingleObjectInSession(oid(M1), &record));
    EXPECT_EQ(nullptr, record);
    EXPECT_FALSE(session->IsSessionLocked());
}

// The exported single-object call chooses who builds: the zoning engine for
// references (no session needed for id 0, an unknown session is -21), the
// threshold manager for its records, the session for the rest.
TEST_F(SessionQueries, ExportedSingleObjectChoosesItsBuilder) {
    // The state is static and outlives the fixture's session, so it is saved here and put back at
    // the end.
    int32_t saved = InitializationMgr::state();
    InitializationMgr::setInitialized(2);
    buildFabric();
    ObjTypeGeneric* record = nullptr;
    OID_t ref = oid("f000" + S1.substr(4));
    ref.sessionId = 0;
    ASSERT_EQ(0, GetSingleObject(&ref, &record));
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(0xF000, record->objType);
    EXPECT_EQ(0u, record->oid.sessionId);
    orvFreeObject(record);
    record = nullptr;
    // Any id other than the fixture's session will do; 1000 above it matches no session.
    ref.sessionId = static_cast<uint32_t>(session->GetSessionID()) + 1000;
    EXPECT_EQ(-21, GetSingleObject(&ref, &record));
    OID_t kt = oid("0024" + S1.substr(4));
    EXPECT_EQ(-21, GetSingleObject(&kt, &record));
    OID_t module = oid(M1);
    ASSERT_EQ(0, GetSingleObject(&module, &record));
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(M1, std::string(record->oid.oid));
    orvFreeObject(record);
    EXPECT_FALSE(session->IsSessionLocked());
    InitializationMgr::setInitialized(saved);
}

TEST_F(SessionQueries, MissingCpIsFoundAfterItsSwitchsBuild) {
    // The 16 digits after the type are those of S1, which is how the lookup knows which switch to
    // build when the control processor is missing.
    std::string cp = "0033" + S1.substr(4) + "00000001";
    TestElement* sw = add(S1);
    // onBuild is a plain function pointer, so the lambda cannot capture and makes the identifier
    // text again.
    sw->onBuild = [](Session* s) {
        std::string text = "0033" + S1.substr(4) + "00000001";
        if (s->FindObject(text.c_str()) != nullptr) return;
        sdd* object = s->CreateObject(51, text);
        object->setVerObj(new TestElement(s, 51));
    };
    ObjTypeGeneric* record = nullptr;
    ASSERT_EQ(0, session->GetSingleObjectInSession(oid(cp), &record));
    EXPECT_EQ(51, record->objType);
    EXPECT_EQ(cp, record->oid.oid);
    EXPECT_EQ(1, sw->calls);
    orvFreeObject(record);
}

// Global because the hook receives only the session; a test has to clear it before its walk.
std::vector<std::string> g_cacheSeen;
void noteCache(Session* s) { g_cacheSeen.push_back(s->useEnclosureCache() ? "on" : "off"); }

TEST_F(SessionQueries, WalkAnswersDepthFirstWithSharedRecordsOnce) {
    buildFabric();
    // The enclosure cache is on for the enclosure and its children only.
    g_cacheSeen.clear();
    for (auto const& t : {E, CP1, BL, M1}) el(t)->onBuild = noteCache;
    std::vector<ObjTypeGeneric*> records;
    // The result is 0 although the list holds an error record for H1: in a walk, failures below
    // the fabric show only in the records.
    EXPECT_EQ(0, session->GetAllObjects(records));
    // Each object is followed by its children before the next sibling. E, its parts, ND and D
    // appear only where they were first met, so S2 goes straight on to M2 and N3 ends the list.
    std::vector<std::string> expected = {
        F,  S1, E,  CP1, CP2, WC, BL, M1, P1, N1, "error:" + H1, ND, D, N2, P2, P3,
        S2, M2, P4, N3,
    };
    EXPECT_EQ(expected, texts(records));
    // The adapter that no cache holds: -21 in the adapter's session.
    auto* hbaErr = reinterpret_cast<ObjTypeError*>(records[10]);
    EXPECT_EQ(-21, hbaErr->errorCode);
    // The shared enclosure and node hold their latest build.
    EXPECT_EQ(2, el(E)->calls);
    EXPECT_EQ(3, el(ND)->calls);
    // Three "on" entries for E, CP1 and BL under S1, "off" for M1, then three more as S2 builds
    // the shared enclosure again. M2 has no hook.
    EXPECT_EQ((std::vector<std::string>{"on", "on", "on", "off", "on", "on", "on"}), g_cacheSeen);
    freeAll(records);
    expectQuiet();
}

TEST_F(SessionQueries, WalkLeavesOutFailedSubtrees) {
    buildFabric();
    el(S2)->failCode = -56;
    el(S2)->failTimes = -1;
    el(M1)->throws = true;
    el(E)->failCode = -7;
    el(E)->failTimes = -1;
    std::vector<ObjTypeGeneric*> records;
    EXPECT_EQ(0, session->GetAllObjects(records));
    // A failed object takes its own subtree with it and nothing else: M1's ports and all of S2's
    // objects are missing, while M1 is still tried after E failed.
    EXPECT_EQ((std::vector<std::string>{F, S1, "error:" + E, "error:" + M1, "error:" + S2}), texts(records));
    EXPECT_EQ(-222, reinterpret_cast<ObjTypeError*>(records[3])->errorCode);
    freeAll(records);
    expectQuiet();
}

TEST_F(SessionQueries, WalkWithoutFabricOrHandle) {
    buildFabric();
    el(F)->throws = true;
    std::vector<ObjTypeGeneric*> records;
    // Without the fabric record there are no switches to go on to, so this failure does reach the
    // result and its error record stands alone.
    EXPECT_EQ(-221, session->GetAllObjects(records));
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(-222, reinterpret_cast<ObjTypeError*>(records[0])->errorCode);
    freeAll(records);
    expectQuiet();
    for (std::string fabric : {"0009ffffffffffffffff", "0009fffffffffffffffe"}) {
        // No such object; an object without the connection handle attribute.
        if (fabric.back() == 'e') add(fabric)->kids[0] = {S1, S2};
        session->SetFabricOIDText(fabric);
        EXPECT_EQ(-12, session->GetAllObjects(records)) << fabric;
        EXPECT_EQ(-12, session->GetObjectsByType(2, records, true)) << fabric;
        EXPECT_TRUE(records.empty());
        expectQuiet();
    }
}

TEST_F(SessionQueries, ObjectsOfOneType) {
    buildFabric();
    // Type 3 is not served and gives -3. Type 129 is served but needs the capabilities object,
    // which this fabric does not name, so it gives -21.
    struct Case {
        unsigned short type;
        int result;
        std::vector<std::string> texts;
    } cases[] = {
        {9, 0, {F}},
        {2, 0, {S1, S2}},
        {38, 0, {E}},
        {51, 0, {CP1, CP2}},
        {52, 0, {WC}},
        {53, 0, {BL}},
        {23, 0, {M1, M2}},
        {1, 0, {P1, P2, P3, P4}},
        {26, 0, {N1, N2, N3}},
        {4, 0, {ND}},
        {5, 0, {D}},
        {3, -3, {}},
        {129, -21, {}},  // no capabilities object
    };
    for (auto const& c : cases) {
        std::vector<ObjTypeGeneric*> records;
        EXPECT_EQ(c.result, session->GetObjectsByType(c.type, records, true)) << c.type;
        EXPECT_EQ(c.texts, texts(records)) << c.type;
        freeAll(records);
        expectQuiet();
    }
    // A type not served takes no lock (no access is counted).
    unsigned long accesses = session->GetAccessCount();
    std::vector<ObjTypeGeneric*> none;
    EXPECT_EQ(-3, session->GetObjectsByType(3, none, true));
    EXPECT_EQ(accesses, session->GetAccessCount());
    std::vector<ObjTypeGeneric*> all, walk;
    // Each call fills its own list, so it does not matter which of the two is evaluated first.
    EXPECT_EQ(session->GetAllObjects(walk), session->GetObjectsByType(0xFFFF, all, true));
    EXPECT_EQ(texts(walk), texts(all));
    freeAll(all);
    freeAll(walk);
    // This call has its own rules: type 9 answers -36, type 38 answers -3, and type 26 succeeds
    // with an empty list although the fabric has attached ports.
    EXPECT_EQ(-36, session->GetObjectsByTypeEx(9, all));
    EXPECT_EQ(0, session->GetObjectsByTypeEx(26, all));
    EXPECT_EQ(-3, session->GetObjectsByTypeEx(38, all));
    EXPECT_TRUE(all.empty());
    EXPECT_EQ(0, session->GetObjectsByTypeEx(0xFFFF, all));
    // The same 20 records as the full walk, with the error record for H1 among them.
    EXPECT_EQ(20u, all.size());
    freeAll(all);
}

TEST_F(SessionQueries, ObjectsOfOneTypeWithFailures) {
    buildFabric();
    el(S2)->failCode = -56;
    el(S2)->failTimes = -1;
    // Replaces the shared node for N2 alone, so that one node can fail while N1 and N3 still lead
    // to ND and its device.
    el(N2)->one = "00042000000000000002";  // a node of its own that fails
    add("00042000000000000002")->throws = true;
    std::vector<ObjTypeGeneric*> records;
    EXPECT_EQ(0, session->GetObjectsByType(1, records, true));
    // Error records come after all the objects found, not in place as in a walk, and they name the
    // object on the way that failed, here a switch in a list of ports.
    EXPECT_EQ((std::vector<std::string>{P1, P2, P3, "error:" + S2}), texts(records));
    freeAll(records);
    EXPECT_EQ(0, session->GetObjectsByType(5, records, true));
    EXPECT_EQ((std::vector<std::string>{D, "error:00042000000000000002", "error:" + S2}), texts(records));
    freeAll(records);
    // Every switch fails: their error records are the answer.
    el(S1)->failCode = -56;
    el(S1)->failTimes = -1;
    // Even with nothing but error records the result stays 0, so a caller has to look at the
    // record types.
    EXPECT_EQ(0, session->GetObjectsByType(23, records, true));
    EXPECT_EQ(2u, records.size());
    freeAll(records);
    expectQuiet();
}

TEST_F(SessionQueries, MatricesThroughTheCapabilitiesObject) {
    buildFabric();
    std::string caps = "0080100000000000f000", x1 = "00811000000000000001", x2 = "00811000000000000002";
    // The fabric's store object names the capabilities object, and that one names the matrices;
    // the query follows both sets.
    session->FindObject(F.c_str())->addSet("setKVRCapabilities", caps);
    add(caps);
    std::vector<ObjTypeGeneric*> records;
    // The capabilities object now exists, so the answer is -3 for an empty matrix set and no
    // longer -21.
    EXPECT_EQ(-3, session->GetObjectsByType(129, records, true));  // no matrices
    EXPECT_TRUE(records.empty());
    session->FindObject(caps.c_str())->addSet("setKVRMatrix", x2);
    session->FindObject(caps.c_str())->addSet("setKVRMatrix", x1);
    add(x1);
    add(x2)->throws = true;
    // Unlike the switch-based types, a failed matrix turns the result into -221.
    EXPECT_EQ(-221, session->GetObjectsByType(129, records, true));
    EXPECT_EQ((std::vector<std::string>{x1, "error:" + x2}), texts(records));
    freeAll(records);
    expectQuiet();
}

TEST_F(SessionQueries, AdapterCopiesCarryTheSessionAndTheirPorts) {
    // Room for one adapter and the null pointer that ends the array.
    auto** cache = static_cast<ObjTypeHBA**>(orvLibMemAlloc(2 * sizeof(ObjTypeHBA*)));
    // The adapter and its port set share one block: two ports and the empty entry that ends the
    // set.
    auto* hba = static_cast<ObjTypeHBA*>(orvLibMemAlloc(sizeof(ObjTypeHBA) + 3 * sizeof(OID_t)));
    cache[0] = hba;
    hba->objType = 7;
    // 999 is deliberately not this session's id, so the checks below can tell that the copy's
    // identifiers were restamped.
    setText(hba->oid, H1, 999);
    setText(hba->Node, ND, 999);
    auto* ports = reinterpret_cast<OID_t*>(hba + 1);
    setText(ports[0], N1, 999);
    setText(ports[1], N2, 999);
    hba->Port = ports;
    std::memset(hba->Model.text, 'x', sizeof hba->Model.text);  // no NUL in the field
    // Longer than the field itself, and the field has no terminator; the copy must come back with
    // the length cut to the field size less one.
    hba->Model.length = 9999;
    hba->MaxCTPayload = 2048;
    // The session takes over the cache; the test clears it through CleanHbaCache and does not free
    // it itself.
    session->SetHbaCache(cache);

    ObjTypeHBA* copy = nullptr;
    EXPECT_EQ(-21, session->GetHbaObject(oid(N1), &copy));
    ASSERT_EQ(0, session->GetHbaObject(oid(H1), &copy));
    uint32_t sid = static_cast<uint32_t>(session->GetSessionID());
    EXPECT_EQ(sid, copy->oid.sessionId);
    EXPECT_EQ(sid, copy->Node.sessionId);
    EXPECT_EQ(N1, copy->Port[0].oid);
    EXPECT_EQ(sid, copy->Port[1].sessionId);
    EXPECT_EQ('\0', copy->Port[2].oid[0]);
    EXPECT_EQ(sizeof copy->Model.text - 1, copy->Model.length);
    EXPECT_EQ(2048u, copy->MaxCTPayload);
    EXPECT_EQ(nullptr, copy->VendorSpecificData);
    // The copy is freed by the caller, separately from the cached adapter, which stays in the
    // session until the clean-up below.
    orvFreeObject(copy);
    session->CleanHbaCache();
    EXPECT_EQ(-21, session->GetHbaObject(oid(H1), &copy));
}

}  // namespace
