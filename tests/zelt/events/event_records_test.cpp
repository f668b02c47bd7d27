// Event records without a fabric: the code table and the affected objects of
// each family, the threshold conversions, the time texts, the XML text, the
// queue's retrieval rules and the heartbeat monitor's counting.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "support/test_wait.h"
#include "zelt/events/EventManager.h"
#include "zelt/events/EventSettings.h"
#include "zelt/events/FabricHandler.h"

namespace {

// Gives every test WWN the same first seven bytes, so objects differ only in the last one: a value
// of 1 shows up in an object id as 100000051e000001.
void wwn(unsigned char* out, unsigned char last) {
    unsigned char w[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0, last};
    std::memcpy(out, w, 8);
}

// Everything a test does not set reads as zero, including WWNs, counts and pointers. Only the
// reporter WWN is filled in, ending in 00, so an entry built from it cannot be mistaken for the
// WWNs ending in 01 or 02 used below.
API_eventInfoType raw(int type) {
    API_eventInfoType e;
    std::memset(&e, 0, sizeof e);
    e.eventType = type;
    wwn(e.reporterWwn, 0);
    return e;
}

// A record block as the central handler makes it, on the heap.
struct Record {
    // Owns the memory that r and its object list point into. A copied Record would still point
    // into the block of the first one, so use it where it was built.
    std::vector<char> block;
    EventMessage_t* r;
    size_t slots;
    explicit Record(API_eventInfoType const& e) {
        // The size is worked out from the event as it is now, so counts such as wwnCount must be
        // set before the Record is built.
        slots = EventManager::affectedObjectSlots(&e);
        // One block holds the record, then the object entries, then space for a threshold record.
        // The zero fill also makes the object list start out empty.
        block.assign(sizeof(EventMessage_t) + slots * sizeof(OID_t) + sizeof(ObjTypeThresholdEvent), 0);
        r = reinterpret_cast<EventMessage_t*>(block.data());
        r->affectedObjects = reinterpret_cast<OID_t*>(block.data() + sizeof(EventMessage_t));
        // Zero is a real subtype (type 0 expects it), so the preset for "no subtype" has to be -1.
        r->subtype = -1;
    }
    // The list carries no count and ends at the first entry with an empty id, so whoever fills it
    // must leave one slot for that entry.
    std::vector<std::string> objects() const {
        std::vector<std::string> out;
        for (OID_t* a = r->affectedObjects; a->oid[0] != '\0'; ++a) out.push_back(a->oid);
        return out;
    }
};

}  // namespace

TEST(EventTable, RowsOfEachFamily) {
    struct Case {
        int type;
        // Sets the fields a row depends on beyond its type. It is a plain function pointer, so the
        // lambdas cannot capture anything.
        void (*fill)(API_eventInfoType&);
        // The subtype is not simply the type: 40 stays 40, 67 becomes 66, and 162 with zoneKind 3
        // gives 99. A subtype of -1 means the row has none.
        int code, subtype;
        char const* details;
    } cases[] = {
        {0, nullptr, 6, 0, "Kestrune: threshold started"},
        {5, nullptr, 6, 5, "Kestrune: threshold is between high & low boundaries"},
        {40, [](API_eventInfoType& e) { std::strcpy(e.scText, "Port 3 offline"); }, 11, 40, "Port 3 offline"},
        {67, [](API_eventInfoType& e) { e.rscnPort = 12; }, 5, 66,
         "RSCN->port: connected area state unknown, the port is 12"},
        {72, [](API_eventInfoType& e) { e.rscnPort = 3; }, 3, 71,
         "RSCN->device: connected device offline, the port is 3"},
        {98, nullptr, 2, -1, "RSCN: device port online"},
        {130, nullptr, 9, -1, "API: firmware download completed"},
        {131, nullptr, 12, -1, "PC: platform has been changed"},
        {134, nullptr, 20, -1, "API: firmware download started"},
        {161, nullptr, 0, 224, "FABRIC: fabric has changed"},
        {162, [](API_eventInfoType& e) { e.zoneKind = 3; }, 15, 99, "ZONE: transaction aborted"},
        {162, [](API_eventInfoType& e) { e.zoneKind = 1, e.zoneSubkind = 9; }, 15, 97, "ZONE: zone cfg commit"},
        {194, [](API_eventInfoType& e) { e.haKind = 6; }, 17, 134, "HA: configuration change"},
        {194, [](API_eventInfoType& e) { e.haKind = 13, e.haCpId = 2; }, 10, -1,
         "Firmware download failed, the cp id is 2"},
        {195, [](API_eventInfoType& e) { e.fdmiKind = 4; }, 16, 113, "HBA: device de-register"},
        {196, [](API_eventInfoType& e) { e.elsKind = 3; }, 18, 163, "FICON: LIRR de-register"},
        {197, [](API_eventInfoType& e) { e.rlirKind = 8; }, 18, 170, "FICON: RLIR loss of signal during LIP"},
        {197, [](API_eventInfoType& e) { e.rlirKind = 9; }, 18, -1, "FICON: RLIR GBIC failure"},
    };
    for (auto const& c : cases) {
        API_eventInfoType e = raw(c.type);
        if (c.fill != nullptr) c.fill(e);
        Record rec(e);
        ASSERT_TRUE(EventManager::getEventCodeAndDescription(&e, rec.r)) << c.details;
        EXPECT_EQ(c.code, rec.r->code) << c.details;
        EXPECT_EQ(c.subtype, rec.r->subtype) << c.details;
        EXPECT_STREQ(c.details, rec.r->details.text);
        // The stored length leaves out the terminator.
        EXPECT_EQ(std::strlen(c.details), rec.r->details.length);
    }
    // Types without a row, several of them right beside accepted ones, such as 6 after 5, 99 after
    // 98 and 160 before 161. A range test that is off by one would show here.
    for (int type : {6, 31, 49, 63, 64, 73, 96, 99, 127, 129, 132, 160, 199, 250}) {
        API_eventInfoType e = raw(type);
        Record rec(e);
        EXPECT_FALSE(EventManager::getEventCodeAndDescription(&e, rec.r)) << type;
    }
    // Type 197 is known, but its text also depends on rlirKind. Kinds 8 and 9 have rows above and
    // kind 1 has none, so the lookup must fail.
    API_eventInfoType e = raw(197);
    e.rlirKind = 1;
    Record rec(e);
    EXPECT_FALSE(EventManager::getEventCodeAndDescription(&e, rec.r));
}

TEST(EventTable, StateChangeTextIsCutToTheFieldAndKeepsNoTerminator) {
    API_eventInfoType e = raw(33);
    std::memset(e.scText, 'x', 300);
    e.scText[300] = '\0';
    Record rec(e);
    ASSERT_TRUE(EventManager::getEventCodeAndDescription(&e, rec.r));
    EXPECT_EQ(256u, rec.r->details.length);
    // The last byte of the field is still text, so no terminator fits. Readers must stop at 256
    // bytes instead of trusting strlen.
    EXPECT_EQ('x', rec.r->details.text[255]);
    std::string xml;
    EventManager::getXmlEventString(rec.r, xml, nullptr, -1);
    // The XML must hold exactly 256 characters, which shows that the writer stops at the end of
    // the field and does not run on into the memory behind it.
    EXPECT_NE(std::string::npos, xml.find("<Details>" + std::string(256, 'x') + "</Details>\n"));
}

TEST(EventObjects, AffectedObjectsOfEachFamily) {
    unsigned char a[8], b[8];
    wwn(a, 1);
    wwn(b, 2);
    {
        // Extended RSCN: one N-port per listed WWN.
        API_eventInfoType e = raw(97);
        e.wwnCount = 2;
        // Two WWNs of eight bytes each. The event only points to them, so the test frees the list
        // itself once the last call has used it.
        e.wwnList = static_cast<unsigned char(*)[8]>(std::malloc(16));
        std::memcpy(e.wwnList[0], a, 8);
        std::memcpy(e.wwnList[1], b, 8);
        Record rec(e);
        // Two entries for the WWNs plus the empty one that closes the list.
        EXPECT_EQ(3u, rec.slots);
        ASSERT_TRUE(EventManager::buildAffectedObjects(&e, rec.r, rec.slots));
        // An id is a four-digit prefix for the kind of object followed by the WWN as 16 hex
        // digits. N-ports get 001a here, while the cases below expect 0007, 0002 and 0001.
        EXPECT_EQ((std::vector<std::string>{"001a100000051e000001", "001a100000051e000002"}), rec.objects());
        // A count beyond what the record has room for is refused.
        e.wwnCount = 200000;
        // An excessive count is not turned into a huge size: one slot is left, enough for the
        // closing entry only.
        EXPECT_EQ(1u, EventManager::affectedObjectSlots(&e));
        // The limit is the slot count passed in, so building fails even though this record was
        // made with three slots.
        EXPECT_FALSE(EventManager::buildAffectedObjects(&e, rec.r, 1));
        std::free(e.wwnList);
    }
    {
        API_eventInfoType e = raw(195);
        e.fdmiKind = 0;
        std::memcpy(e.fdmiHbaWwn, a, 8);
        Record rec(e);
        ASSERT_TRUE(EventManager::buildAffectedObjects(&e, rec.r, rec.slots));
        EXPECT_EQ(std::vector<std::string>{"0007100000051e000001"}, rec.objects()) << "zero port WWN left out";
        // The same record is used again on purpose. Kind 6 succeeds with no objects, so the entry
        // left by the previous call must be cleared.
        e.fdmiKind = 6;
        ASSERT_TRUE(EventManager::buildAffectedObjects(&e, rec.r, rec.slots));
        EXPECT_TRUE(rec.objects().empty());
    }
    {
        API_eventInfoType e = raw(197);
        Record rec(e);
        ASSERT_TRUE(EventManager::buildAffectedObjects(&e, rec.r, rec.slots));
        EXPECT_TRUE(rec.objects().empty()) << "no switch: no entry";
        // The record was sized while both WWNs were zero, so the slot count for this type has to
        // cover two entries and the closing one whatever they hold.
        std::memcpy(e.rlirSwitchWwn, a, 8);
        std::memcpy(e.rlirAttachedPortWwn, b, 8);
        ASSERT_TRUE(EventManager::buildAffectedObjects(&e, rec.r, rec.slots));
        EXPECT_EQ((std::vector<std::string>{"0002100000051e000001", "0001100000051e000002"}), rec.objects());
    }
    {
        // An event without objects succeeds with an empty list, while a type that is not known
        // fails. Callers can tell the two apart only by the return value.
        API_eventInfoType e = raw(162);
        Record rec(e);
        ASSERT_TRUE(EventManager::buildAffectedObjects(&e, rec.r, rec.slots));
        EXPECT_TRUE(rec.objects().empty());
        API_eventInfoType odd = raw(199);
        EXPECT_FALSE(EventManager::buildAffectedObjects(&odd, rec.r, rec.slots));
    }
}

TEST(EventObjects, ThresholdConversions) {
    EXPECT_EQ(6, EventManager::toApiClass(1));
    EXPECT_EQ(4, EventManager::toApiArea(1, 2));
    EXPECT_EQ(-1, EventManager::toApiClass(9));
    EXPECT_EQ(-1, EventManager::toApiArea(9, 0));
    // Areas are numbered within their class, so the class picks the range. In class 6, area 8 is
    // the last one accepted and gives 14, and 9 is refused with -1.
    EXPECT_EQ(14, EventManager::toApiArea(6, 8));
    EXPECT_EQ(-1, EventManager::toApiArea(6, 9));
    EXPECT_EQ(44, EventManager::toApiArea(7, 20));
    EXPECT_EQ(48, EventManager::toApiArea(8, 3));
    EXPECT_EQ(5, EventManager::toApiEventType(31));
    EXPECT_EQ(0, EventManager::toApiEventType(7));
    EXPECT_EQ(-1, EventManager::toApiState(3));
    String_t one, date, time;
    // The expected texts are in UTC, so the result does not depend on the time zone of the machine
    // running the test.
    EventManager::getTimeInfo(1073034303L, one, true);  // 2004-01-02 09:05:03 UTC
    EXPECT_STREQ("09:05:03 01/02/2004", one.text);
    EXPECT_EQ(19u, one.length);
    // The two-text form fills the date first and the time second, whereas the single text puts the
    // time in front.
    EventManager::getTimeInfo(1073034303L, date, time, true);
    EXPECT_STREQ("01/02/2004", date.text);
    EXPECT_STREQ("09:05:03", time.text);
}

TEST(EventXml, ElementsAndEscapes) {
    std::vector<char> block(sizeof(EventMessage_t) + 2 * sizeof(OID_t), 0);
    EventMessage_t* r = reinterpret_cast<EventMessage_t*>(block.data());
    r->affectedObjects = reinterpret_cast<OID_t*>(block.data() + sizeof(EventMessage_t));
    // The largest 32-bit id. Printed as a signed number it would come out as -1.
    r->eventId = 4294967295u;
    r->code = 5;
    r->subtype = -1;
    std::strcpy(r->date.text, "01/02/2004");
    std::strcpy(r->time.text, "09:05:03");
    std::strcpy(r->fabricOID.oid, "0009100000051e000000");
    // The four last bytes cover three rules: control byte 01 becomes a question mark, the lone ff
    // becomes &#255;, and c3 a9, a valid UTF-8 pair, passes unchanged. The length field stays 0,
    // so the writer must find the end of the text itself.
    std::strcpy(r->details.text, "a<b>&\x01\xff\xc3\xa9");
    std::string xml;
    // Without a host name the port is left out too, although 5000 is given.
    EventManager::getXmlEventString(r, xml, nullptr, 5000);
    EXPECT_EQ(
        "<Event>\n<Date>01/02/2004</Date>\n<Time>09:05:03</Time>\n<Code>5</Code>\n<Subtype>-1</Subtype>\n"
        "<ID>4294967295</ID>\n<FabricOID>0009100000051e000000</FabricOID>\n"
        "<Details>a&lt;b&gt;&amp;?&#255;\xc3\xa9</Details>\n<AffectedObject>\n</AffectedObject>\n</Event>\n",
        xml);
    // The second entry is still zero and closes the list.
    std::strcpy(r->affectedObjects[0].oid, "0002100000051e000001");
    EventManager::getXmlEventString(r, xml, "host", 0);
    EXPECT_EQ(std::string::npos, xml.find("<Host>"));
    EXPECT_NE(std::string::npos,
              xml.find("<AffectedObject>\n<ObjectReference>0002100000051e000001</ObjectReference>\n</AffectedObject>"));
    // Host and Port appear only when both a name and a nonzero port are given, and they go between
    // Time and Code.
    EventManager::getXmlEventString(r, xml, "host", 7);
    EXPECT_NE(std::string::npos, xml.find("<Time>09:05:03</Time>\n<Host>host</Host>\n<Port>7</Port>\n<Code>"));
}

namespace {

// Allocated with the library's allocator because ids() releases each record with orvFreeObject.
EventMessage_t* queued(uint32_t id) {
    EventMessage_t* r = static_cast<EventMessage_t*>(orvLibMemAlloc(sizeof(EventMessage_t)));
    r->eventId = id;
    return r;
}

// Reads the ids and uses up the list: each record is freed after its id is taken, then the array
// itself, which ends in a null pointer. The caller must not touch the list afterwards.
std::vector<uint32_t> ids(EventMessage_t** list) {
    std::vector<uint32_t> out;
    for (EventMessage_t** p = list; *p != nullptr; ++p) {
        out.push_back((*p)->eventId);
        orvFreeObject(*p);
    }
    orvFreeObject(list);
    return out;
}

}  // namespace

TEST(EventQueue, RetrievalByIdRange) {
    struct Case {
        unsigned first, last;
        int max;
        std::vector<uint32_t> taken;
        size_t left;
    } cases[] = {
        {7, 8, 10, {7, 8}, 1},          // 5 and 6 dropped, 9 stays
        {0, 4294967295u, 2, {5, 6}, 3},  // at most max
        {9, 3, 10, {}, 5},              // first above last: nothing, untouched
        {1, 9, 0, {}, 5},               // max 0
        {0, 100, -1, {5}, 4},           // a negative max takes one
    };
    for (auto const& c : cases) {
        // Retrieval removes records, so each case starts from a new queue holding 5 to 9.
        EventManager::EventQueue q(100);
        for (uint32_t id = 5; id <= 9; ++id) q.addEvent(queued(id));
        EventMessage_t** list = nullptr;
        // Taking nothing is still a success, and the list is then an array holding just the
        // closing null, which ids() must be able to free.
        ASSERT_EQ(0, q.getEvents(c.first, c.last, c.max, &list, true));
        EXPECT_EQ(c.taken, ids(list)) << c.first << " " << c.last << " " << c.max;
        EXPECT_EQ(c.left, q.size());
    }
    EventManager::EventQueue q(100);
    // The queue holds 100, so adding 150 pushes out the 50 oldest and leaves 51 to 150.
    for (uint32_t id = 1; id <= 150; ++id) q.addEvent(queued(id));
    EXPECT_EQ(100u, q.size());
    EventMessage_t** list = nullptr;
    ASSERT_EQ(0, q.getEvents(0, 4294967295u, 200, &list, true));
    std::vector<uint32_t> got = ids(list);
    ASSERT_EQ(100u, got.size());
    EXPECT_EQ(51u, got.front());
    EXPECT_EQ(150u, got.back());
    EXPECT_EQ(-44, q.getEvents(0, 1, 1, &list, false)) << "empty while the machinery does not run";
    EXPECT_EQ(-3, q.getEvents(0, 1, 1, nullptr, true));
}

namespace {

// Collects reports that arrive from the monitor while the test is polling, so every access to the
// list takes the lock.
struct Reports : HeartbeatOwner {
    std::mutex lock;
    std::vector<std::pair<bool, bool>> seen;
    void heartFailure(bool failing, bool notify) override {
        std::lock_guard<std::mutex> hold(lock);
        seen.push_back({failing, notify});
    }
    size_t count() {
        std::lock_guard<std::mutex> hold(lock);
        return seen.size();
    }
    // Returns a copy, so the caller can go through it without holding the lock.
    std::vector<std::pair<bool, bool>> all() {
        std::lock_guard<std::mutex> hold(lock);
        return seen;
    }
};

bool alwaysLive() { return true; }

class Heartbeat : public ::testing::Test {
protected:
    // Both settings are static and outlive the test, so TearDown must put them back. With a period
    // of 20 ms, the ninth period comes after about 180 ms.
    void SetUp() override {
        EventManager::HeartbeatMonitor::setLiveCheck(&alwaysLive);
        EventSettings::heartbeatPeriodMillis.set(20);
    }
    void TearDown() override {
        EventManager::HeartbeatMonitor::setLiveCheck(nullptr);
        EventSettings::heartbeatPeriodMillis.reset();
    }
};

}  // namespace

TEST_F(Heartbeat, NinthPeriodReportsWithNotifyThenEveryPeriodWithoutUntilTheEighteenth) {
    // Declared before the monitor so that it is destroyed after it, since the monitor keeps
    // calling its owner until disposed.
    Reports owner;
    EventManager::HeartbeatMonitor m(&owner, 10);
    ASSERT_TRUE(m.start());
    // No beat is ever sent. Ten reports cover periods 9 to 18, and seen[i] belongs to period 9 +
    // i.
    ASSERT_TRUE(orvtest::eventually([&] { return owner.count() >= 10; }));
    // Stops the reports before the list is examined. A few more may have come in by then, hence
    // the check for at least ten.
    m.dispose();
    auto seen = owner.all();
    ASSERT_GE(seen.size(), 10u);
    EXPECT_EQ(std::make_pair(true, true), seen[0]);  // period 9
    for (size_t i = 1; i < 9; ++i) EXPECT_EQ(std::make_pair(true, false), seen[i]) << i;  // 10 to 17
    EXPECT_EQ(std::make_pair(true, true), seen[9]);                                    // 18
}

TEST_F(Heartbeat, BeatAfterAReportedFailureReportsRecoveryOnce) {
    Reports owner;
    EventManager::HeartbeatMonitor m(&owner, 10);
    // Periods are still counted while monitoring is stopped, and the failure is still reported,
    // but with notify false.
    m.stopMonitor();
    ASSERT_TRUE(m.start());
    ASSERT_TRUE(orvtest::eventually([&] { return owner.count() >= 1; }));
    EXPECT_EQ(std::make_pair(true, false), owner.all()[0]) << "not monitoring: no notify";
    // Must come before the first beat, as the recovery is expected with notify true.
    m.startMonitor();
    // Beats one period apart keep the count from reaching nine again. Only the first one ends a
    // failure, so the other four must report nothing.
    for (int i = 0; i < 5; ++i) {
        m.updateBeat();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m.dispose();
    auto seen = owner.all();
    int recoveries = 0;
    for (auto const& s : seen) recoveries += s.first ? 0 : 1;
    EXPECT_EQ(1, recoveries);
    EXPECT_EQ(std::make_pair(false, true), seen.back());
}

TEST_F(Heartbeat, DisposeOfAMonitorThatNeverRanReturnsAtOnce) {
    Reports owner;
    EventManager::HeartbeatMonitor m(&owner, 10);
    // No start() came before, so dispose must not wait for a thread that does not exist, or the
    // test would hang.
    m.dispose();
    EXPECT_EQ(0u, owner.count());
}

TEST(EventRecordCopy, ACopyHasItsOwnEntriesAndNoThresholdRecord) {
    // Room for three entries and the empty one that closes the list.
    std::vector<char> block(sizeof(EventMessage_t) + 4 * sizeof(OID_t), 0);
    EventMessage_t* r = reinterpret_cast<EventMessage_t*>(block.data());
    r->affectedObjects = reinterpret_cast<OID_t*>(block.data() + sizeof(EventMessage_t));
    for (int i = 0; i < 3; ++i) std::snprintf(r->affectedObjects[i].oid, 48, "0002%016d", i + 1);
    std::strcpy(r->details.text, "text");
    r->details.length = 99;  // recomputed in the copy
    EventMessage_t* copy = copyEventRecord(r, false, true);
    ASSERT_NE(nullptr, copy);
    // The copy needs entries of its own, because those of the source live in the vector's block
    // and go away with it.
    EXPECT_NE(r->affectedObjects, copy->affectedObjects);
    EXPECT_STREQ(r->affectedObjects[2].oid, copy->affectedObjects[2].oid);
    EXPECT_EQ('\0', copy->affectedObjects[3].oid[0]);
    EXPECT_EQ(nullptr, copy->thresholdEvent);
    EXPECT_EQ(4u, copy->details.length);
    // Correcting the length in the copy must leave the source as it was.
    EXPECT_EQ(99u, r->details.length);
    // Only the copy is freed here, as the source belongs to the vector.
    EXPECT_EQ(0, orvFreeObject(copy));
}
