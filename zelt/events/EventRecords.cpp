// Event records: the translation of raw switch events into EventMessage_t
// through the code table, the affected objects of each family, the threshold
// record, the time texts and the injection of records made elsewhere.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "foundation/LogManager.h"
#include "zelt/admin/KtManager.h"
#include "zelt/events/EventManager.h"
#include "zelt/events/FabricHandler.h"

namespace {

// Raw switch events enter through triggerEventCallback on the receiver's thread. They go to raw
// listeners first and then, if the fabric's notification is on, become a record that is queued and
// delivered. A record is one memory block: its size is worked out first, its inner pointers are
// aimed into the block, and only then do the code table and the affected-object builder fill it.
// Either of those two can reject the event, and the block is then released. The copy functions at
// the end use the same block layout. The queue and the delivery threads are reached under
// initLock_.
const uint16_t TYPE_THRESHOLD_EVENT = 41;
// The most WWNs an extended RSCN may list: more than any fabric holds ports.
const uint32_t EXT_RSCN_MAX = 65536;

// Text longer than the field is cut, and a text that fills the field has no terminating zero, so
// readers must go by length or stop at the field's size. Clearing the whole field first leaves no
// remains of an earlier, longer text behind a shorter one.
void setText(String_t& s, char const* text) {
    size_t n = std::strlen(text);
    if (n > sizeof s.text) n = sizeof s.text;
    std::memset(s.text, 0, sizeof s.text);
    std::memcpy(s.text, text, n);
    s.length = static_cast<uint32_t>(n);
}

void setTextf(String_t& s, char const* format, long value) {
    // One byte more than the field, so that a formatted text of the field's full size still fits
    // in front of snprintf's terminating zero.
    char buffer[sizeof s.text + 1];
    std::snprintf(buffer, sizeof buffer, format, value);
    setText(s, buffer);
}

// Bounded by the field, because a text that fills it has no terminating zero.
size_t textLength(String_t const& s) { return strnlen(s.text, sizeof s.text); }

void freeWwnList(API_eventInfoType* event) {
    int32_t t = event->eventType;
    // Only types 96 to 127 have a list released here. Clearing the pointer and the count makes a
    // second call on the same event do nothing. The list must come from malloc.
    if (t >= 96 && t <= 127 && event->wwnList != nullptr) {
        std::free(event->wwnList);
        event->wwnList = nullptr;
        event->wwnCount = 0;
    }
}

// Writes an identifier of the type and WWN into the next free entry.
bool put(OID_t* entries, size_t& used, uint16_t type, unsigned char const* wwn) {
    // The count moves on only after the conversion succeeded, so a failed WWN leaves its entry to
    // be overwritten or closed. The caller must have left room for this entry and for the closing
    // one.
    if (WWNtoOID(const_cast<unsigned char*>(wwn), type, &entries[used]) != 0) return false;
    entries[used].sessionId = 0;
    ++used;
    return true;
}

// An all-zero WWN counts as success but adds no entry. Optional objects use this form, while put
// is for those the event has to name.
bool putIfSet(OID_t* entries, size_t& used, uint16_t type, unsigned char const* wwn) {
    return EventManager::isZeroWwn(wwn) || put(entries, used, type, wwn);
}

struct Row {
    int32_t code;
    int32_t subtype;
    char const* text;
};

// The value goes into the text's placeholder if there is one; rows with plain text ignore it.
bool useRow(EventMessage_t* r, Row const& row, long value = 0) {
    r->code = row.code;
    r->subtype = row.subtype;
    setTextf(r->details, row.text, value);
    return true;
}

bool ktRow(API_eventInfoType* e, EventMessage_t* r) {
    static const char* texts[] = {"Kestrune: threshold started",
                                  "Kestrune: threshold value has changed",
                                  "Kestrune: threshold exceeded boundary",
                                  "Kestrune: threshold is below low boundary",
                                  "Kestrune: threshold is above high boundary",
                                  "Kestrune: threshold is between high & low boundaries"};
    int32_t t = e->eventType;
    // The caller sends types up to 31 here, but only 0 to 5 have a text. The rest are rejected,
    // and the event yields no record.
    if (t < 0 || t > 5) return false;
    r->code = 6;
    r->subtype = t;
    setText(r->details, texts[t]);
    return true;
}

bool stateChangeRow(API_eventInfoType* e, EventMessage_t* r) {
    int32_t t = e->eventType;
    // Types 49 to 63 belong to the family but are rejected here, so they reach raw listeners only.
    if (t < 32 || t > 48) return false;
    r->code = 11;
    r->subtype = t;
    // The switch's own text, at most the field's 256 characters.
    size_t n = strnlen(e->scText, sizeof e->scText);
    if (n > sizeof r->details.text) n = sizeof r->details.text;
    std::memset(r->details.text, 0, sizeof r->details.text);
    std::memcpy(r->details.text, e->scText, n);
    r->details.length = static_cast<uint32_t>(n);
    return true;
}

bool rscnRow(API_eventInfoType* e, EventMessage_t* r) {
    static const Row rows[] = {
        {5, 64, "RSCN: fabric"},
        {5, 65, "RSCN: domain"},
        {5, 66, "RSCN->port: connected area state unknown, the port is %d"},
        {4, 67, "RSCN->port: connected area online, the port is %d"},
        {3, 68, "RSCN->port: connected area offline, the port is %d"},
        {5, 69, "RSCN->device: connected device state unknown, the port is %d"},
        {4, 70, "RSCN->device: connected device online, the port is %d"},
        {3, 71, "RSCN->device: connected device offline, the port is %d"},
    };
    int32_t t = e->eventType;
    long port = static_cast<int32_t>(e->rscnPort);
    // The table starts at raw type 65 while its subtypes start at 64, so the subtype is one below
    // the type: type 68 takes rows[3] and gives code 4 with subtype 67. Type 64 has no row and is
    // rejected.
    if (t >= 65 && t <= 72) return useRow(r, rows[t - 65], port);
    if (t == 97) return useRow(r, {2, -1, "RSCN: area port online"});
    if (t == 98) return useRow(r, {2, -1, "RSCN: device port online"});
    return false;
}

bool apiRow(API_eventInfoType* e, EventMessage_t* r) {
    switch (e->eventType) {
    case 130:
        // The same raw type reports both outcomes of a download: status 0 gives code 9, any other
        // status gives code 10.
        if (e->apiStatus != 0) return useRow(r, {10, -1, "API: firmware download failed"});
        return useRow(r, {9, -1, "API: firmware download completed"});
    case 131: return useRow(r, {12, -1, "PC: platform has been changed"});
    case 134: return useRow(r, {20, -1, "API: firmware download started"});
    default: return false;
    }
}

bool zoneRow(API_eventInfoType* e, EventMessage_t* r) {
    int32_t sub = e->zoneSubkind;
    switch (e->zoneKind) {
    case 0: return useRow(r, {15, -1, "ZONE: zone database merge"});
    case 1:
        // Subkinds other than 1, 2 and 3 are reported as a commit rather than rejected.
        return useRow(r, {15, 97,
                          sub == 1   ? "ZONE: zone cfg save"
                          : sub == 2 ? "ZONE: zone cfg enable"
                          : sub == 3 ? "ZONE: zone cfg disable"
                                     : "ZONE: zone cfg commit"});
    case 2: return useRow(r, {15, 98, "ZONE: zone state change notification"});
    case 3:
        return useRow(r, {15, 99,
                          sub == 0   ? "ZONE: transaction aborted"
                          : sub == 1 ? "ZONE: transaction state change"
                                     : "ZONE: zone transaction state change"});
    default: return false;
    }
}

bool haRow(API_eventInfoType* e, EventMessage_t* r) {
    static const char* texts[] = {"HA: image in-synch, the cp id is %d",
                                  "HA: image out of synch, the cp id is %d",
                                  "HA: CP faulty, the cp id is %d",
                                  "HA: CP healthy, the cp id is %d",
                                  "HA: standby CP faulty, the cp id is %d",
                                  "HA: standby CP healthy, the cp id is %d",
                                  "HA: configuration change",
                                  "HA: fail over started, the cp id is %d",
                                  "HA: fail over done, the cp id is %d",
                                  "HA: firmware commit, the cp id is %d",
                                  "HA: firmware upgrade, the cp id is %d",
                                  "HA: CP active, the cp id is %d"};
    int32_t k = e->haKind;
    // The kind selects both the text and the subtype: kind 3 gives code 17, subtype 131 and the
    // text for a healthy CP. Kind 6 has no placeholder, so its CP id is not shown.
    if (k >= 0 && k <= 11) return useRow(r, {17, 128 + k, texts[k]}, e->haCpId);
    // Both kinds share code 10 with the failed download of apiRow, so clients see one code for the
    // failure whichever event type reported it.
    if (k == 12 || k == 13) return useRow(r, {10, -1, "Firmware download failed, the cp id is %d"}, e->haCpId);
    return false;
}

bool fdmiRow(API_eventInfoType* e, EventMessage_t* r) {
    switch (e->fdmiKind) {
    case 0:
    // Kinds 3, 4 and 5 repeat the meanings of 0, 1 and 2, so a pair cannot be told apart in the
    // record.
    case 3: return useRow(r, {16, 112, "HBA: device register"});
    case 1:
    case 4: return useRow(r, {16, 113, "HBA: device de-register"});
    case 2:
    case 5: return useRow(r, {16, 114, "HBA: device attribute change"});
    case 6: return useRow(r, {16, 115, "HBA: database change completed"});
    default: return false;
    }
}

bool elsRow(API_eventInfoType* e, EventMessage_t* r) {
    static const char* texts[] = {"FICON: RNID register", "FICON: RNID de-register", "FICON: LIRR register",
                                  "FICON: LIRR de-register"};
    uint32_t k = e->elsKind;
    // The kind is unsigned, so a negative raw value arrives as a large number and this one
    // comparison rejects it too.
    if (k > 3) return false;
    return useRow(r, {18, 160 + static_cast<int32_t>(k), texts[k]});
}

bool rlirRow(API_eventInfoType* e, EventMessage_t* r) {
    static const char* texts[] = {"FICON: RLIR bit error rate",
                                  "FICON: RLIR loss signal synch",
                                  "FICON: RLIR NOS reconized",
                                  "FICON: RLIR primitive sequence timeout",
                                  "FICON: RLIR invalid primitive sequence for port state",
                                  "FICON: RLIR loop initialization timeout",
                                  "FICON: RLIR loss of signal during LIP"};
    uint32_t k = e->rlirKind;
    // Subtypes continue where elsRow's 160 to 163 end: kind 2 gives 164 with texts[0], kind 8
    // gives 170 with texts[6].
    if (k >= 2 && k <= 8) return useRow(r, {18, 164 + static_cast<int32_t>(k) - 2, texts[k - 2]});
    if (k == 9) return useRow(r, {18, -1, "FICON: RLIR GBIC failure"});
    return false;
}

// Two digits of a field of 0 to 99.
char* putTwo(char* p, int v) {
    *p++ = static_cast<char>('0' + v / 10);
    *p++ = static_cast<char>('0' + v % 10);
    return p;
}

bool twoDigitField(int v) { return v >= 0 && v <= 99; }

// "hh:mm:ss mm/dd/yyyy", or either half ("%02d" fields, "%d" year), written
// by hand: every event formats its time, and the printf family costs several
// thousand instructions for it. Fields out of their ranges (never from
// gmtime) take the printf path.
void twoDigits(char* out, size_t size, struct tm const& t, bool withDate, bool withTime) {
    // When neither half is asked for, the time is written, which matches the last branch of the
    // printf path.
    if (!withDate) withTime = true;
    int const year = t.tm_year + 1900;
    // The limits also guard the buffer: the longest text written by hand is 8 characters of time,
    // a space, 6 of month and day and a five-digit year, 20 in all and 21 with the terminating
    // zero, which is below the 24 required.
    bool const plain = twoDigitField(t.tm_hour) && twoDigitField(t.tm_min) && twoDigitField(t.tm_sec) &&
                       twoDigitField(t.tm_mon + 1) && twoDigitField(t.tm_mday) && year >= 0 && year <= 99999 &&
                       size >= 24;
    if (!plain) {
        if (withTime && withDate)
            std::snprintf(out, size, "%02d:%02d:%02d %02d/%02d/%d", t.tm_hour, t.tm_min, t.tm_sec, t.tm_mon + 1,
                          t.tm_mday, year);
        else if (withDate)
            std::snprintf(out, size, "%02d/%02d/%d", t.tm_mon + 1, t.tm_mday, year);
        else
            std::snprintf(out, size, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
        return;
    }
    char* p = out;
    if (withTime) {
        p = putTwo(p, t.tm_hour);
        *p++ = ':';
        p = putTwo(p, t.tm_min);
        *p++ = ':';
        p = putTwo(p, t.tm_sec);
        if (withDate) *p++ = ' ';
    }
    if (withDate) {
        p = putTwo(p, t.tm_mon + 1);
        *p++ = '/';
        p = putTwo(p, t.tm_mday);
        *p++ = '/';
        char digits[8];
        int n = 0, v = year;
        // Digits come out lowest first and are then written backwards: 2004 is stored as 4, 0, 0,
        // 2. Testing after the first pass lets year 0 still produce one digit.
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n > 0) *p++ = digits[--n];
    }
    *p = '\0';
}

// Layout of one record block: the record, its affected-object array, then
// (when asked) one threshold record.
size_t recordBytes(size_t entries, bool withThreshold) {
    return sizeof(EventMessage_t) + entries * sizeof(OID_t) + (withThreshold ? sizeof(ObjTypeThresholdEvent) : 0);
}

// The entry count must be the one the block was sized with, otherwise the threshold record would
// lie over the identifiers or beyond the block.
void aimInto(EventMessage_t* r, size_t entries, bool withThreshold) {
    char* base = reinterpret_cast<char*>(r);
    r->affectedObjects = reinterpret_cast<OID_t*>(base + sizeof(EventMessage_t));
    r->thresholdEvent = withThreshold ? reinterpret_cast<ObjTypeThresholdEvent*>(
                                            base + sizeof(EventMessage_t) + entries * sizeof(OID_t))
                                      : nullptr;
}

}  // namespace

void triggerEventCallback(API_eventInfoType* event) {
    EventManager* m = EventManager::instance();
    if (m != nullptr) m->eventCallback(event);
}

void triggerEventArriving() {
    EventManager* m = EventManager::instance();
    if (m != nullptr) m->eventArriving();
}

void triggerEventArrived() {
    EventManager* m = EventManager::instance();
    if (m != nullptr) m->eventArrived();
}

void EventManager::eventArriving() {
    // The flag spares the lock while nothing runs. The thread pointer is still tested under
    // initLock_, because the machinery may be taken down between the two steps.
    if (!started_.load()) return;
    std::lock_guard<std::mutex> hold(initLock_);
    if (recordThread_) recordThread_->expect();
}

void EventManager::eventArrived() {
    std::lock_guard<std::mutex> hold(initLock_);
    if (recordThread_) recordThread_->endRound();
}

bool EventManager::isZeroWwn(unsigned char const* wwn) {
    // A null pointer counts as an unset WWN, so putIfSet accepts it and adds nothing.
    if (wwn == nullptr) return true;
    for (int i = 0; i < 8; ++i)
        if (wwn[i] != 0) return false;
    return true;
}

// The type's range picks the family and the family's function decides on the single type, so a
// type inside a range can still be rejected. On false the caller must discard the record.
bool EventManager::getEventCodeAndDescription(API_eventInfoType* e, EventMessage_t* r) {
    if (e == nullptr || r == nullptr) return false;
    int32_t t = e->eventType;
    if (t >= 0 && t <= 31) return ktRow(e, r);
    if (t >= 32 && t <= 63) return stateChangeRow(e, r);
    if (t >= 64 && t <= 127) return rscnRow(e, r);
    if (t >= 128 && t <= 159) return apiRow(e, r);
    if (t == 161) return useRow(r, {0, 224, "FABRIC: fabric has changed"});
    if (t == 162) return zoneRow(e, r);
    if (t == 194) return haRow(e, r);
    if (t == 195) return fdmiRow(e, r);
    if (t == 196) return elsRow(e, r);
    if (t == 197) return rlirRow(e, r);
    return false;
}

// Three listed WWNs give four entries. The result fixes where the threshold record lies, so the
// same number must be passed on to buildAffectedObjects.
size_t EventManager::affectedObjectSlots(API_eventInfoType const* e) {
    int32_t t = e->eventType;
    if (t >= 96 && t <= 127) {
        // One entry per listed WWN and the closing one; a count beyond the
        // sane bound (or without its list) gives no room, and the event is
        // dropped by the builder.
        if (e->wwnList == nullptr || e->wwnCount > EXT_RSCN_MAX) return 1;
        return static_cast<size_t>(e->wwnCount) + 1;
    }
    // These are the largest numbers of objects the builder can add for each type plus the closing
    // entry: two for 195, three for 196 and four for 197. An object added to a family there needs
    // a larger number here.
    if (t == 195) return 3;
    if (t == 196) return 4;
    if (t == 197) return 5;
    return 2;
}

bool EventManager::buildAffectedObjects(API_eventInfoType* e, EventMessage_t* r, size_t slots) {
    OID_t* a = r->affectedObjects;
    size_t used = 0;
    int32_t t = e->eventType;
    bool ok = true;
    if (t >= 64 && t <= 95) {
        // With an unset switch WWN the event is kept and its list is empty, holding just the
        // closing entry.
        ok = putIfSet(a, used, ORV_OBJTYPE_SWITCH, e->rscnSwitchWwn);
    } else if (t >= 0 && t <= 31) {
        ok = put(a, used, ORV_OBJTYPE_SWITCH, e->ktSwitchWwn);
        if (ok) {
            // The threshold record lies behind all reserved slots, not behind the entries in use.
            // The block must therefore have been sized with a threshold record, as eventCallback
            // does for every event.
            ObjTypeThresholdEvent* kt = reinterpret_cast<ObjTypeThresholdEvent*>(a + slots);
            r->thresholdEvent = kt;
            fillKtObjectAttributes(a[0], kt, e);
        }
    } else if (t >= 128 && t <= 159) {
        ok = put(a, used, ORV_OBJTYPE_SWITCH, e->apiSwitchWwn);
    } else if (t >= 96 && t <= 127) {
        if (e->wwnList == nullptr || e->wwnCount == 0 || e->wwnCount + 1 > slots) return false;
        for (uint32_t i = 0; i < e->wwnCount && ok; ++i) ok = put(a, used, ORV_OBJTYPE_NPORT, e->wwnList[i]);
    } else if (t >= 32 && t <= 63) {
        ok = put(a, used, ORV_OBJTYPE_SWITCH, e->scSwitchWwn);
    } else if (t == 161) {
        ok = true;
    } else if (t == 162) {
        ok = putIfSet(a, used, ORV_OBJTYPE_SWITCH, e->zoneSwitchWwn);
    } else if (t == 194) {
        ok = putIfSet(a, used, ORV_OBJTYPE_SWITCH, e->haSwitchWwn);
    } else if (t == 195) {
        // Kind 6 names no device and keeps an empty list. For the other kinds the HBA must
        // convert, while the port may be unset.
        if (e->fdmiKind != 6) ok = put(a, used, ORV_OBJTYPE_HBA, e->fdmiHbaWwn) && putIfSet(a, used, ORV_OBJTYPE_NPORT, e->fdmiPortWwn);
    } else if (t == 196) {
        // Without a switch WWN the list stays empty, even if the event carries port WWNs. With
        // one, the order is switch, port, N_Port, and unset ones are skipped without leaving a
        // gap.
        if (!isZeroWwn(e->elsSwitchWwn))
            ok = put(a, used, ORV_OBJTYPE_SWITCH, e->elsSwitchWwn) && putIfSet(a, used, ORV_OBJTYPE_PORT, e->elsPortWwn) &&
                 putIfSet(a, used, ORV_OBJTYPE_NPORT, e->elsNportWwn);
    } else if (t == 197) {
        if (!isZeroWwn(e->rlirSwitchWwn))
            ok = put(a, used, ORV_OBJTYPE_SWITCH, e->rlirSwitchWwn) && putIfSet(a, used, ORV_OBJTYPE_PORT, e->rlirPortWwn) &&
                 putIfSet(a, used, ORV_OBJTYPE_NPORT, e->rlirNportWwn) &&
                 putIfSet(a, used, ORV_OBJTYPE_PORT, e->rlirAttachedPortWwn);
    } else {
        return false;
    }
    if (!ok) return false;
    std::memset(&a[used], 0, sizeof(OID_t));  // the closing entry
    return true;
}

int32_t EventManager::toApiClass(int32_t c) {
    // Indexed by the switch's class: class 1 becomes 6 and class 3 becomes 0. Values outside 0 to
    // 8 give -1.
    static const int32_t map[] = {1, 6, 2, 0, 3, 5, 4, 7, 8};
    return c >= 0 && c <= 8 ? map[c] : -1;
}

// Takes the switch's own class, not the result of toApiClass. Area numbers restart in each class
// on the switch, and the offsets move them into API ranges: class 3, area 2 gives 17, and class 7,
// area 2 gives 26. Classes 2, 4, 5 and 6 share 6 to 14.
int32_t EventManager::toApiArea(int32_t c, int32_t area) {
    switch (c) {
    case 0: return area >= 0 && area <= 2 ? area : -1;
    case 1: {
        static const int32_t gbic[] = {0, 3, 4, 5};
        return area >= 0 && area <= 3 ? gbic[area] : -1;
    }
    case 2:
    case 4:
    case 5:
    case 6: return area >= 0 && area <= 8 ? 6 + area : -1;
    case 3: return area >= 0 && area <= 7 ? 15 + area : -1;
    case 7: return area >= 0 && area <= 20 ? 24 + area : -1;
    case 8: return area >= 0 && area <= 3 ? 45 + area : -1;
    default: return -1;
    }
}

int32_t EventManager::toApiEventType(int32_t t) {
    if (t >= 0 && t <= 5) return t;
    // Unknown types become 0 here, unlike the other conversions, which give -1.
    return t == 31 ? 5 : 0;
}

int32_t EventManager::toApiState(int32_t s) { return s >= 0 && s <= 2 ? s : -1; }

void EventManager::fillKtObjectAttributes(OID_t const& switchOID, ObjTypeThresholdEvent* kt, API_eventInfoType* e) {
    if (kt == nullptr || e == nullptr) return;
    kt->objType = TYPE_THRESHOLD_EVENT;
    kt->switchOID = switchOID;
    kt->switchOID.sessionId = 0;
    // The raw class is kept because the area conversion needs it after ktClass has received the
    // API's number.
    int32_t rawClass = static_cast<int32_t>(e->ktClass);
    kt->ktClass = toApiClass(rawClass);
    kt->ktArea = toApiArea(rawClass, static_cast<int32_t>(e->ktArea));
    kt->ktIndex = static_cast<int32_t>(e->ktIndex);
    kt->ktEventType = toApiEventType(e->eventType);
    kt->ktEventValue = e->ktValue;
    kt->ktEventState = toApiState(static_cast<int32_t>(e->ktState));
    getTimeInfo(static_cast<long>(e->eventTime), kt->ktEventTime, true);
    // Cleared before the identifier is formed, so that without a KtManager, or when it refuses,
    // the record goes out with an empty identifier and its other fields intact.
    std::memset(&kt->oid, 0, sizeof kt->oid);
    KtManager* kts = KtManager::instance();
    OID_t own;
    // The identifier is built from the converted class and area, so these fields must be filled
    // before this call.
    if (kts != nullptr &&
        kts->createKTObjectOid(own, kt->switchOID, TYPE_THRESHOLD_EVENT, kt->ktClass, kt->ktArea, kt->ktIndex) == 0) {
        std::memcpy(kt->oid.oid, own.oid, sizeof kt->oid.oid);
        kt->oid.sessionId = 0;
    }
}

bool EventManager::getTime(long t, struct tm* out, bool utc) {
    if (out == nullptr) return false;
    time_t when = static_cast<time_t>(t);
    // The result goes to a local first, so the caller's structure is written only after a
    // conversion has succeeded.
    struct tm result;
    if ((utc ? gmtime_r(&when, &result) : localtime_r(&when, &result)) == nullptr) {
        time_t now = std::time(nullptr);
        if (localtime_r(&now, &result) == nullptr) return false;
    }
    *out = result;
    return true;
}

void EventManager::getTimeInfo(long t, String_t& out, bool utc) {
    struct tm tmv;
    if (!getTime(t, &tmv, utc)) {
        setText(out, "");
        return;
    }
    char buffer[64];
    twoDigits(buffer, sizeof buffer, tmv, true, true);
    setText(out, buffer);
}

void EventManager::getTimeInfo(long t, String_t& date, String_t& time, bool utc) {
    struct tm tmv;
    if (!getTime(t, &tmv, utc)) {
        setText(date, "");
        setText(time, "");
        return;
    }
    char buffer[64];
    twoDigits(buffer, sizeof buffer, tmv, true, false);
    setText(date, buffer);
    twoDigits(buffer, sizeof buffer, tmv, false, true);
    setText(time, buffer);
}

// The event stays the receiver's, but its WWN list is released here, so each way out for a type
// that can carry one calls freeWwnList. A new early return must do the same.
void EventManager::eventCallback(API_eventInfoType* e) {
    if (e == nullptr) return;
    if (!started_.load()) {
        freeWwnList(e);
        return;
    }
    OID_t fabric, reporter;
    // Both identifiers come from the same WWN: a fabric is known here by the WWN of the switch
    // that reports for it.
    if (WWNtoOID(e->reporterWwn, ORV_OBJTYPE_FABRIC, &fabric) != 0 || WWNtoOID(e->reporterWwn, ORV_OBJTYPE_SWITCH, &reporter) != 0) {
        freeWwnList(e);
        return;
    }
    if (e->eventType == 129) {  // a heartbeat reaches the heartbeat monitor only
        updateBeat(fabric, reporter);
        return;
    }
    {
        // The lock is confined to this block because queueAndDeliver takes initLock_ again further
        // down, and a std::mutex locked twice by one thread would hang it.
        std::lock_guard<std::mutex> hold(initLock_);
        if (rawThread_) rawThread_->deliverEvent(e);
    }
    if (!eventNotificationEnabled(fabric)) {
        // The library must follow a changed fabric even when its clients asked for no
        // notifications, so this type is handled before the event is dropped.
        if (e->eventType == 161) handleFabricChange(fabric);
        freeWwnList(e);
        return;
    }
    size_t slots = affectedObjectSlots(e);
    size_t bytes = recordBytes(slots, true);
    // The allocator takes an int, so a size beyond its range is treated like a failed allocation
    // instead of being narrowed.
    EventMessage_t* r = bytes > static_cast<size_t>(std::numeric_limits<int>::max())
                            ? nullptr
                            : static_cast<EventMessage_t*>(orvLibMemAlloc(static_cast<int>(bytes)));
    if (r == nullptr) {
        freeWwnList(e);
        return;
    }
    // The pointer to the threshold record starts as null although its room is reserved;
    // buildAffectedObjects sets it for types 0 to 31 alone.
    aimInto(r, slots, false);
    std::memcpy(r->fabricOID.oid, fabric.oid, sizeof fabric.oid);
    r->fabricOID.sessionId = 0;
    r->eventId = nextId();
    r->subtype = -1;
    getTimeInfo(static_cast<long>(e->eventTime), r->date, r->time, true);
    updateBeat(fabric, reporter);  // every event of the fabric counts as a beat
    if (!getEventCodeAndDescription(e, r)) {
        orvFreeObject(r);
        freeWwnList(e);
        return;
    }
    LogManager::tracef(Vstl_Eventing, "Event type is %d", e->eventType);
    bool built = buildAffectedObjects(e, r, slots);
    // Released after the builder has read the WWNs and before its result is tested, so one call
    // serves both outcomes.
    freeWwnList(e);
    if (!built) {
        orvFreeObject(r);
        return;
    }
    // The record belongs to the queue from here on and may already be freed or in a poller's
    // hands, so only the event and the local identifiers may be used below.
    queueAndDeliver(r);
    if (e->eventType == 161) handleFabricChange(fabric);
}

// Takes ownership of the record, which must come from orvLibMemAlloc. Callers must not hold
// initLock_. If the copy cannot be made, the record is still queued for pollers.
void EventManager::queueAndDeliver(EventMessage_t* r) {
    // The delivery thread gets a copy of its own, made before the queue may
    // hand the record to a poller (or drop it), and handed over once the
    // record is queued: a client that hears of it finds it in the queue.
    // The threads and the queue are taken away under initLock_ at the end.
    std::lock_guard<std::mutex> hold(initLock_);
    EventMessage_t* copy = recordThread_ ? recordThread_->copyOf(r) : nullptr;
    if (queue_)
        queue_->addEvent(r);
    else
        orvFreeObject(r);
    if (copy != nullptr) recordThread_->deliverCopy(copy);
}

void EventManager::eventCallback(EventMessage_t* record) {
    if (record == nullptr || !started_.load()) return;
    // The copy leaves out any threshold record, and its block comes from the API's allocator
    // because the queue will own it and may hand it to a poller.
    EventMessage_t* copy = copyEventRecord(record, false, true);
    if (copy == nullptr) return;
    copy->eventId = nextId();
    queueAndDeliver(copy);
}

namespace {

// The identifier entries of a record's copy, its closing one included.
size_t copyEntries(EventMessage_t const* source) {
    // A record without an array gets one entry, the closing one. Otherwise the array must end with
    // an empty text, since nothing else stops the count below.
    if (source->affectedObjects == nullptr) return 1;
    size_t entries = 0;
    while (strnlen(source->affectedObjects[entries].oid, sizeof(OID_t::oid)) != 0) ++entries;
    return entries + 1;
}

}  // namespace

size_t eventRecordCopyBytes(EventMessage_t const* source, bool withThreshold) {
    if (source == nullptr) return 0;
    size_t bytes = recordBytes(copyEntries(source), withThreshold && source->thresholdEvent != nullptr);
    // 0 stands for failure and cannot be a real size, because a record takes at least its fixed
    // fields and one entry.
    return bytes > static_cast<size_t>(std::numeric_limits<int>::max()) ? 0 : bytes;
}

EventMessage_t* copyEventRecord(EventMessage_t const* source, bool withThreshold, bool forCaller) {
    size_t const bytes = eventRecordCopyBytes(source, withThreshold);
    if (bytes == 0) return nullptr;
    // The two kinds of block are released differently: one from orvLibMemAlloc with orvFreeObject,
    // one from calloc with freeRecordCopy.
    void* block = forCaller ? orvLibMemAlloc(static_cast<int>(bytes)) : std::calloc(1, bytes);
    if (block == nullptr) return nullptr;
    return copyEventRecordInto(block, source, withThreshold);
}

// The block must have at least the size eventRecordCopyBytes gives for the same arguments, and
// must be zeroed: the closing identifier entry is not written here, it is the zeroed space behind
// the copied ones.
EventMessage_t* copyEventRecordInto(void* block, EventMessage_t const* source, bool withThreshold) {
    size_t const entries = copyEntries(source);
    bool const threshold = withThreshold && source->thresholdEvent != nullptr;
    EventMessage_t* r = static_cast<EventMessage_t*>(block);
    aimInto(r, entries, threshold);
    r->fabricOID = source->fabricOID;
    r->eventId = source->eventId;
    r->code = source->code;
    r->subtype = source->subtype;
    r->details = source->details;
    r->date = source->date;
    r->time = source->time;
    // Lengths are counted again from the copied texts, so a source whose length fields do not
    // match its texts still yields a consistent copy.
    r->details.length = static_cast<uint32_t>(textLength(r->details));
    r->date.length = static_cast<uint32_t>(textLength(r->date));
    r->time.length = static_cast<uint32_t>(textLength(r->time));
    if (source->affectedObjects != nullptr)
        std::memcpy(r->affectedObjects, source->affectedObjects, (entries - 1) * sizeof(OID_t));
    // Copied by value into the block, so the copy does not depend on the source's threshold record
    // afterwards.
    if (threshold) *r->thresholdEvent = *source->thresholdEvent;
    return r;
}

void freeRecordCopy(EventMessage_t* record) { std::free(record); }

bool EventManager::eventNotificationEnabled(OID_t const& fabric) {
    // An empty identifier names no fabric and is refused before the handlers are searched.
    if (strnlen(fabric.oid, sizeof fabric.oid) == 0) return false;
    std::shared_ptr<FabricHandler> h = findHandler(fabric);
    // The shared pointer keeps the handler alive during the question even if another thread
    // removes it meanwhile. A fabric without a handler counts as switched off.
    return h && h->notificationEnabled();
}
