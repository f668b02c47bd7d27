/*
 * Translates threshold-monitoring data between the library's form and the switch's: class/area
 * pairs to flat codes, identifier texts to their fields, and switch entries to records. To build a
 * record, getObject picks the record type from the identifier, splits the identifier into the
 * record's key fields and then calls the matching reading method, which relies on those fields.
 * Changes run the other way: handleKtConfiguration turns one attribute tag and its value into a
 * single changing call. No data is kept between calls; initKtMgr creates the one instance that
 * instance() hands out and dispose destroys it.
 */
#include "zelt/admin/KtManager.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "connection/InstanceHolder.h"
#include "foundation/ObjID.h"
#include "foundation/sdd.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"

ORV_INSTANCE_HOLDER(KtManager)
void KtManager::initKtMgr() { holderKtManager().create(); }
void KtManager::dispose() { holderKtManager().destroy(); }
KtManager* KtManager::instance() { return holderKtManager().get(); }

namespace {

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_BAD_OBJECT = -17;
const int ERR_KT_INVALID_CLASS_AREA = -102;

// These values are decimal here but stand as four hexadecimal digits at the start of an
// identifier's text: 36 is written 0024 and 70 is written 0046.
const unsigned short TYPE_SWITCH = 2;
const unsigned short TYPE_KT_CLASS_AREA = 36;
const unsigned short TYPE_KT_THRESHOLD = 37;
const unsigned short TYPE_KT_CLASS = 55;
const unsigned short TYPE_KT_FRU_CFG = 70;

// A text of a switch record (at most its field, NUL or not) as a counted text.
void putString(String_t& out, char const* text, size_t field) {
    // The search for the end is bounded by the field, since a text that fills its field has no NUL
    // to stop at.
    size_t n = strnlen(text, field);
    // A text too long for the output is cut so that the NUL still fits; length then counts the
    // kept bytes, not the original ones.
    if (n >= sizeof out.text) n = sizeof out.text - 1;
    std::memcpy(out.text, text, n);
    out.text[n] = '\0';
    out.length = static_cast<uint32_t>(n);
}

// The source must end with a NUL here, because its own length serves as the field size.
void putString(String_t& out, char const* text) { putString(out, text, std::strlen(text)); }

// Reads up to 'width' hexadecimal digits at text[at]; false when none.
bool hexField(std::string const& text, size_t& at, size_t width, unsigned long& value) {
    // The value is cleared first, so it is 0 and not stale when no digit is found. With width 4,
    // "00060001" read from position 0 gives 6 and moves the position to 4, ready for the next
    // field.
    value = 0;
    size_t n = 0;
    while (n < width && at < text.size()) {
        char c = text[at];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        // The position stays on the character that is not a digit, which lets scanFields notice
        // leftover text.
        if (d < 0) break;
        value = value * 16 + static_cast<unsigned long>(d);
        ++at;
        ++n;
    }
    return n > 0;
}

// The fields of a monitoring identifier: type, eight WWN bytes, then up to
// 'extra' four-digit fields; the number of fields read. With 'whole' a text
// that goes on after its last field counts as one field short: whatever
// follows would be read as part of another identifier's field.
int scanFields(std::string const& text, unsigned long& type, unsigned char wwn[8], unsigned long* extra, int extras,
               bool whole = false) {
    unsigned int head = 0;
    int fields = OIDUtil::scanTypeAndWWN(text.c_str(), text.size(), &head, wwn);
    type = head;
    // Fewer than nine means the type or the WWN is incomplete; the extra fields are then not
    // touched, and callers recognise the failure by comparing the count.
    if (fields < 9) return fields;
    size_t at = 20;  // nine whole fields: four type digits and sixteen WWN digits
    for (int i = 0; i < extras; ++i) {
        if (!hexField(text, at, 4, extra[i])) return fields;
        ++fields;
    }
    // A class identifier has 20 + 4 = 24 digits and counts 10 fields. If a class/area text of 32
    // digits is read for its class alone, the position stops at 24, so the result is 9 and the
    // caller refuses it.
    return whole && at != text.size() ? fields - 1 : fields;
}

void switchIdentifier(OID_t& out, unsigned char const wwn[8], uint32_t sessionId) {
    // Clearing the whole structure first leaves the bytes behind the text zero, so nothing of an
    // earlier identifier remains after the shorter switch text.
    std::memset(&out, 0, sizeof out);
    OIDUtil::writeTypeAndWWN(out.oid, TYPE_SWITCH, wwn);
    out.sessionId = sessionId;
}

// A zero-filled record of the memory manager (released with orvFreeObject).
template <typename T>
T* newRecord() {
    // No constructor runs on this memory, so a record type must be usable as plain zero bytes. The
    // caller checks for null.
    return static_cast<T*>(orvLibMemAlloc(sizeof(T)));
}

void fillHead(ObjTypeGeneric* head, OID_t const& oid, uint32_t sessionId, unsigned short type) {
    head->objType = type;
    std::memcpy(head->oid.oid, oid.oid, sizeof head->oid.oid);
    // The copy takes the whole array, so the last byte is forced to NUL in case the source text
    // fills it completely.
    head->oid.oid[sizeof head->oid.oid - 1] = '\0';
    // The session id is the one passed in, not the one inside the copied identifier.
    head->oid.sessionId = sessionId;
}

}  // namespace

// ---- values ----------------------------------------------------------------------

int KtManager::fromFabric(KTArea_t a) { return a >= 15 && a <= 22 ? a + 1 : -1; }
int KtManager::fromEnv(KTArea_t a) { return a >= 0 && a <= 2 ? a : -1; }
// Four classes share the areas 6 to 14, and each has its own run of nine codes: area 6 becomes 7
// here, 24 in fromEPort, 33 in fromFPortCu and 42 in fromFPortOp.
int KtManager::fromPort(KTArea_t a) { return a >= 6 && a <= 14 ? a + 1 : -1; }
int KtManager::fromEPort(KTArea_t a) { return a >= 6 && a <= 14 ? a + 18 : -1; }
int KtManager::fromFPortCu(KTArea_t a) { return a >= 6 && a <= 14 ? a + 27 : -1; }
int KtManager::fromFPortOp(KTArea_t a) { return a >= 6 && a <= 14 ? a + 36 : -1; }
int KtManager::fromGBIC(KTArea_t a) {
    // This class has no single offset: areas 0, 3, 4 and 5 close up to the codes 3 to 6, while
    // area 23 lies apart at 56. Areas 1 and 2 are not part of the class and fall to -1.
    switch (a) {
    case 0: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 23: return 56;
    default: return -1;
    }
}
// The areas 24 to 44 become 57 to 77, and fromSAM continues directly with 45 to 48 as 78 to 81, so
// the two ranges do not overlap.
int KtManager::fromSec(KTArea_t a) { return a >= 24 && a <= 44 ? a + 33 : -1; }
int KtManager::fromSAM(KTArea_t a) { return a >= 45 && a <= 48 ? a + 33 : -1; }

// The area alone does not determine the code, so the class picks the conversion: class 2 with area
// 6 gives 7, class 3 with area 6 gives 24. Classes 4 and 5 are not in code order, since class 4
// uses the higher run from 42 and class 5 the one from 33.
int KtManager::toClilibType(KTClass_t ktClass, KTArea_t area) {
    switch (ktClass) {
    case 0: return fromFabric(area);
    case 1: return fromEnv(area);
    case 2: return fromPort(area);
    case 3: return fromEPort(area);
    case 4: return fromFPortOp(area);
    case 5: return fromFPortCu(area);
    case 6: return fromGBIC(area);
    case 7: return fromSec(area);
    case 8: return fromSAM(area);
    default: return -1;
    }
}

int KtManager::toTnxType(KTClass_t ktClass) {
    // Indexed by class, so the order must follow the cases of toClilibType. Each entry equals the
    // code of the class's lowest area: class 0 has 16, which is fromFabric(15), and class 4 has
    // 42, which is fromFPortOp(6).
    static int const codes[] = {16, 0, 7, 24, 42, 33, 3, 57, 78};
    return ktClass >= 0 && ktClass <= 8 ? codes[ktClass] : -1;
}

// ---- identifiers ---------------------------------------------------------------------

namespace {

// Checks the class (and area) and reads the switch identifier's WWN.
int switchSource(OID_t const& switchOID, KTClass_t ktClass, KTArea_t const* area, unsigned char wwn[8]) {
    // The area is checked only against the overall range, not against its class: class 1 with area
    // 40 passes here, yet toClilibType gives -1 for it. The methods that talk to the switch
    // therefore test the code again.
    if (ktClass < 0 || ktClass > 8 || (area != nullptr && (*area < 0 || *area > 48)))
        return ERR_KT_INVALID_CLASS_AREA;
    std::string text = kvr::oidText(switchOID);
    if (text.empty()) return ERR_INVALID_PARAMETER;
    unsigned long type = 0;
    // Nine fields are the type and the eight WWN bytes. Requiring type 2 as well keeps a
    // monitoring identifier from being taken for a switch, although it starts with the same
    // layout.
    if (scanFields(text, type, wwn, nullptr, 0) != 9 || type != TYPE_SWITCH) return ERR_INVALID_PARAMETER;
    return 0;
}

void writeIdentifier(OID_t& out, unsigned short type, unsigned char const wwn[8], std::string const& tail,
                     uint32_t sessionId) {
    std::memset(&out, 0, sizeof out);
    char* end = OIDUtil::writeTypeAndWWN(out.oid, type, wwn);
    // The tail is appended right behind the WWN digits. strncpy adds no NUL when it runs out of
    // room, so the limit spares the last byte, which the clearing above has already set to zero.
    std::strncpy(end, tail.c_str(), sizeof out.oid - 1 - static_cast<size_t>(end - out.oid));
    out.sessionId = sessionId;
}

}  // namespace

// The switch identifier arrives by value, so the caller may pass the same object as input and
// output: clearing the output does not destroy the source or its session id.
int KtManager::createKTObjectOid(OID_t& out, OID_t switchOID, unsigned short type, KTClass_t ktClass) {
    unsigned char wwn[8] = {};
    int rc = switchSource(switchOID, ktClass, nullptr, wwn);
    if (rc != 0) return rc;
    char tail[16];
    // The class is at most 8 at this point, so the tail is exactly four digits; class 3 becomes
    // 0003.
    std::snprintf(tail, sizeof tail, "%04x", static_cast<unsigned>(ktClass));
    writeIdentifier(out, type, wwn, tail, switchOID.sessionId);
    return 0;
}


int KtManager::createKTObjectOid(OID_t& out, OID_t switchOID, unsigned short type, KTClass_t ktClass, KTArea_t area,
                                 int index) {
    unsigned char wwn[8] = {};
    int rc = switchSource(switchOID, ktClass, &area, wwn);
    if (rc != 0) return rc;
    // The index has four digits of the text: a larger one would be read
    // back as another entry.
    if (index < 0 || index > 0xffff) return ERR_INVALID_PARAMETER;
    char tail[32];
    // Each number fills exactly four digits because all three have been range-checked. Class 2,
    // area 6 and index 1 become 000200060001, which decodeKTObjectOid cuts apart again by
    // position.
    std::snprintf(tail, sizeof tail, "%04x%04x%04x", static_cast<unsigned>(ktClass), static_cast<unsigned>(area),
                  static_cast<unsigned>(index));
    writeIdentifier(out, type, wwn, tail, switchOID.sessionId);
    return 0;
}

int KtManager::decodeKTObjectOid(OID_t oid, OID_t* switchOut, KTClass_t* classOut) {
    std::string text = kvr::oidText(oid);
    // The outputs are checked before anything is written, so a refused call leaves them all as
    // they were.
    if (text.empty() || switchOut == nullptr || classOut == nullptr) return ERR_INVALID_PARAMETER;
    unsigned long type = 0, fields[1] = {};
    unsigned char wwn[8] = {};
    // A text lacking one of its fields is refused: its outputs would be guesses.
    if (scanFields(text, type, wwn, fields, 1, true) != 10) return ERR_INVALID_PARAMETER;
    *classOut = static_cast<KTClass_t>(fields[0]);
    switchIdentifier(*switchOut, wwn, oid.sessionId);
    return 0;
}

int KtManager::decodeKTObjectOid(OID_t oid, OID_t* switchOut, KTClass_t* classOut, KTArea_t* areaOut,
                                 int* indexOut) {
    std::string text = kvr::oidText(oid);
    // All four outputs are required, even when the caller has no use for one; such callers pass a
    // local variable and ignore it.
    if (text.empty() || switchOut == nullptr || classOut == nullptr || areaOut == nullptr || indexOut == nullptr)
        return ERR_INVALID_PARAMETER;
    unsigned long type = 0, fields[3] = {};
    unsigned char wwn[8] = {};
    // Twelve fields are the type, eight WWN bytes, class, area and index. A class identifier
    // yields only 10 and is refused here.
    if (scanFields(text, type, wwn, fields, 3, true) != 12) return ERR_INVALID_PARAMETER;
    *classOut = static_cast<KTClass_t>(fields[0]);
    *areaOut = static_cast<KTArea_t>(fields[1]);
    *indexOut = static_cast<int>(fields[2]);
    switchIdentifier(*switchOut, wwn, oid.sessionId);
    return 0;
}

// ---- records ---------------------------------------------------------------------------

void KtManager::clilibToApi(ktConfigStruct const* e, ObjTypeKTClassArea& r) {
    // A switch call can succeed without delivering an entry; the record then keeps what it held,
    // including the class and area it was asked for.
    if (e == nullptr) return;
    putString(r.DefaultUnitString, e->name, sizeof e->name);
    r.DefaultTimeBase = e->v1[0];
    r.DefaultLowBoundary = e->v1[1];
    r.DefaultHighBoundary = e->v1[2];
    r.DefaultBufferSize = e->v1[3];
    putString(r.CustomUnitString, e->text, sizeof e->text);
    r.CustomTimeBase = e->v2[0];
    r.CustomLowBoundary = e->v2[1];
    r.CustomHighBoundary = e->v2[2];
    r.CustomBufferSize = e->v2[3];
    r.BoundaryLevelSelect = e->v2[4];
    // The order of this table is the order of the switch's values from v2[5] on: five default
    // alarms, then the five custom ones in the same sequence. Moving an entry would assign a value
    // to the wrong alarm.
    int32_t* alarms[] = {&r.DefaultChangedAlarm, &r.DefaultExceededAlarm, &r.DefaultBelowAlarm,
                         &r.DefaultAboveAlarm,   &r.DefaultInBetweenAlarm, &r.CustomChangedAlarm,
                         &r.CustomExceededAlarm, &r.CustomBelowAlarm,      &r.CustomAboveAlarm,
                         &r.CustomInBetweenAlarm};
    for (int i = 0; i < 10; ++i) *alarms[i] = e->v2[5 + i];
    r.AlarmLevelSelect = e->v2[16];
}

void KtManager::clilibToApi(ktThStruct const* e, ObjTypeKTThresholdEntry& r) {
    // As with configurations, a null entry leaves the record as it is.
    if (e == nullptr) return;
    r.ThreshStatus = e->v1;
    putString(r.ThreshName, e->text1, sizeof e->text1);
    putString(r.ThreshLabel, e->text2, sizeof e->text2);
    r.ThreshCurrentValue = e->v2[0];
    r.ThreshLastEventType = e->v2[1];
    r.ThreshLastEventValue = e->v2[2];
    putString(r.ThreshLastEventTime, e->text3, sizeof e->text3);
    r.ThreshLastEventState = e->v3[0];
    r.ThreshBehaviorType = e->v3[1];
    r.ThreshBehaviorInterval = e->v3[2];
}

int KtManager::makeConfigTemplate(ObjTypeKTClassArea& r) {
    // Every field that setConfig reads is given its mark for "not set", so a caller fills in only
    // what should change. Class and area start at -1, and setConfig refuses the record until both
    // are set.
    r.KTClass = r.KTArea = -1;
    r.DefaultTimeBase = -1;
    // Boundaries and buffer sizes use ORV_KT_NO_NUMBER instead of -1, and setConfig tests for
    // exactly that mark; here a -1 would be sent as a value.
    r.DefaultLowBoundary = r.DefaultHighBoundary = r.DefaultBufferSize = ORV_KT_NO_NUMBER;
    putString(r.CustomUnitString, ORV_KT_NO_TEXT);
    r.CustomTimeBase = -1;
    r.CustomLowBoundary = r.CustomHighBoundary = r.CustomBufferSize = ORV_KT_NO_NUMBER;
    r.BoundaryLevelSelect = -1;
    for (int32_t* f : {&r.DefaultChangedAlarm, &r.DefaultExceededAlarm, &r.DefaultBelowAlarm, &r.DefaultAboveAlarm,
                       &r.DefaultInBetweenAlarm, &r.CustomChangedAlarm, &r.CustomExceededAlarm, &r.CustomBelowAlarm,
                       &r.CustomAboveAlarm, &r.CustomInBetweenAlarm, &r.AlarmLevelSelect})
        *f = -1;
    // These four are requests rather than values, so 0 is their neutral state.
    r.ApplyBoundaryChanges = r.CancelBoundaryChanges = r.ApplyAlarmChanges = r.CancelAlarmChanges = 0;
    return 0;
}

int KtManager::makeThresholdTemplate(ObjTypeKTThresholdEntry& r) {
    r.KTClass = r.KTArea = -1;
    // The index has its own mark, and setThreshold returns -3 while it is still in place.
    r.KTIndex = ORV_KT_NO_NUMBER;
    putString(r.ThreshName, ORV_KT_NO_TEXT);
    putString(r.ThreshLabel, ORV_KT_NO_TEXT);
    r.ThreshStatus = -1;
    r.ThreshBehaviorType = -1;
    r.ThreshBehaviorInterval = ORV_KT_NO_NUMBER;
    return 0;
}

// ---- objects -----------------------------------------------------------------------------

namespace {

// Makes the record of one monitoring identifier: a zero-filled record with
// its head, split into (split) and filled from the switch (read); released
// again on any failure.
template <typename R, typename Split, typename Read>
int buildRecord(OID_t const& oid, uint32_t sessionId, unsigned short type, Split split, Read read,
                ObjTypeGeneric** out) {
    auto* r = newRecord<R>();
    if (r == nullptr) return ERR_NO_MEMORY;
    // The cast needs each record type to begin with the same layout as ObjTypeGeneric, as fillHead
    // writes type and identifier through this pointer.
    auto* record = reinterpret_cast<ObjTypeGeneric*>(r);
    int rc = split(*r);
    // This must follow the split, which rebuilds the switch identifier with the session id found
    // in the monitoring identifier; the id of the session in use replaces it.
    r->Switch.sessionId = sessionId;
    // The head is filled even after a failed split, so the record given to orvFreeObject below
    // carries its type.
    fillHead(record, oid, sessionId, type);
    // Reading needs the class, area and index that the split has just stored, so it is skipped
    // when the split failed.
    if (rc == 0) rc = read(*r);
    if (rc != 0) {
        orvFreeObject(record);
        return rc;
    }
    *out = record;
    return 0;
}

}  // namespace

int KtManager::getObject(Session* session, OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    std::string text = kvr::oidText(oid);
    if (text.empty() || session == nullptr) return ERR_INVALID_PARAMETER;
    // Only the type is looked at here; the remaining fields are checked by the split of the chosen
    // record type.
    int type = oidTypeOf(text.c_str());
    if (type < 0) return ERR_INVALID_PARAMETER;
    uint32_t id = static_cast<uint32_t>(session->GetSessionID());
    switch (type) {
    case TYPE_KT_CLASS_AREA:
        return buildRecord<ObjTypeKTClassArea>(
            oid, id, TYPE_KT_CLASS_AREA,
            [&](ObjTypeKTClassArea& r) {
                int index = 0;  // a class/area's index is always 0
                return decodeKTObjectOid(oid, &r.Switch, &r.KTClass, &r.KTArea, &index);
            },
            [&](ObjTypeKTClassArea& r) { return getConfig(session, r.Switch, r); }, out);
    case TYPE_KT_THRESHOLD:
        return buildRecord<ObjTypeKTThresholdEntry>(
            oid, id, TYPE_KT_THRESHOLD,
            [&](ObjTypeKTThresholdEntry& r) {
                return decodeKTObjectOid(oid, &r.Switch, &r.KTClass, &r.KTArea, &r.KTIndex);
            },
            [&](ObjTypeKTThresholdEntry& r) { return getThreshold(session, r.Switch, r); }, out);
    case TYPE_KT_FRU_CFG:
        return buildRecord<ObjTypeKtFruCfg>(
            oid, id, TYPE_KT_FRU_CFG,
            [&](ObjTypeKtFruCfg& r) {
                KTArea_t area = 0;  // the area position of a FRU identifier means nothing
                // A FRU identifier uses the three-field layout with other meanings: the owner type
                // stands in the class position and the owner index in the index position.
                return decodeKTObjectOid(oid, &r.Switch, &r.OwnerType, &area, &r.OwnerIndex);
            },
            [&](ObjTypeKtFruCfg& r) { return getFruCfg(session, r.Switch, r); }, out);
    case TYPE_KT_CLASS:
        return buildRecord<ObjTypeKTClass>(
            oid, id, TYPE_KT_CLASS, [&](ObjTypeKTClass& r) { return decodeKTObjectOid(oid, &r.Switch, &r.KTClass); },
            [&](ObjTypeKTClass& r) { return getClass(session, r.Switch, r); }, out);
    default:
        // The type was readable but belongs to another kind of object; a switch identifier with
        // type 2 ends here.
        return ERR_BAD_OBJECT;
    }
}

int KtManager::handleKtConfiguration(Session* session, OID_t oid, unsigned long tag, void* value) {
    int type = oidTypeOf(kvr::oidText(oid).c_str());
    // Small numbers travel in the pointer itself and are not dereferenced. For the address tag the
    // pointer is a real text, and this number is not used.
    int number = static_cast<int>(reinterpret_cast<intptr_t>(value));
    // The alarm requests of a FRU configuration and of a class/area share
    // their XML names: the identifier's type decides which is meant.
    if (type == TYPE_KT_FRU_CFG) {
        // A class/area tag that arrives with a FRU identifier is moved to its FRU counterpart, so
        // 0x60ea2 ends as kind 6 and 0x60ea3 as kind 7. The other branch does the reverse, which
        // keeps FRU identifiers away from applyAlarmChanges and the rest away from kinds 6 and 7.
        if (tag == 0x60ea2) tag = 0x60f25;
        if (tag == 0x60ea3) tag = 0x60f26;
    } else {
        if (tag == 0x60f25) tag = 0x60ea2;
        if (tag == 0x60f26) tag = 0x60ea3;
    }
    switch (tag) {
    case 0x60ea0: return applyBoundaryChanges(session, oid);
    case 0x60ea1: return cancelBoundaryChanges(session, oid);
    case 0x60ea2: return applyAlarmChanges(session, oid);
    case 0x60ea3: return cancelAlarmChanges(session, oid);
    case 0x110d71: return changeEmailAddress(session, oid, static_cast<char*>(value));
    case 0x60d72: return changeEmailStatus(session, oid, number);
    case 0x60f20: return changeKtFruConfig(session, oid, 1, value);
    case 0x60f21: return changeKtFruConfig(session, oid, 2, value);
    case 0x60f24:
        if (number != 0 && number != 1) return ERR_INVALID_PARAMETER;
        // The status 0 or 1 is sent as 1 or 2. getFruCfg converts back, reading 1 as status 0 and
        // anything else as 1.
        return changeKtFruConfig(session, oid, 5, reinterpret_cast<void*>(static_cast<intptr_t>(number == 0 ? 1 : 2)));
    // Zero means that no action is requested: the call succeeds without decoding the identifier or
    // contacting the switch. The next case follows the same rule.
    case 0x60f25: return number == 0 ? 0 : changeKtFruConfig(session, oid, 6, value);
    case 0x60f26: return number == 0 ? 0 : changeKtFruConfig(session, oid, 7, value);
    default: return ERR_INVALID_PARAMETER;
    }
}
