// Threshold monitoring on the switch: reading and writing one switch's
// class e-mail settings, class/area configurations, threshold entries and
// FRU alert settings through the monitoring calls of the switch-call
// library, addressed to the switch by its WWN over the session's connection.
#include <cstring>
#include <string>

#include "foundation/sdd.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/SettingsCalls.h"
#include "switchcalls/ThresholdCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/admin/KtManager.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/session/Session.h"

namespace {

const int ERR_INVALID_PARAMETER = -3;
const int ERR_KT_INVALID_CLASS_AREA = -102;
const int ERR_KT_INVALID_LEVEL = -104;
// This code has two uses in setConfig: it is returned for a high below the low in the record, and
// it is recognised as the switch's own refusal of a new high, after translation.
const int ERR_KT_INVALID_HIGH = -109;

// The switch a request goes to: its WWN, copied while the session is held
// locked, and the session's connection.
struct Target {
    // A copy is needed because the pointer from getSwitchWwnAndHandle refers to the value inside
    // the switch object, which may be used only under the session's lock.
    unsigned char wwn[8] = {};
    // May stay null after a successful lookup, when the session has no connection.
    _CONX_DESCRIPTOR* handle = nullptr;
};

int lookup(KtManager& kt, Session* session, OID_t const& switchOID, Target& target) {
    // Tested before the lock, since there is no session to lock. The code matches the one for a
    // switch that the session does not hold.
    if (session == nullptr) return -21;
    // The lock covers both the search and the copy of the WWN. It is released before any request
    // goes to the switch, and no path returns between lock and unlock.
    session->LockSession();
    __wwn* wwn = nullptr;
    void* handle = nullptr;
    int rc = kt.getSwitchWwnAndHandle(session, switchOID, wwn, handle);
    if (rc == 0) {
        std::memcpy(target.wwn, wwn, sizeof target.wwn);
        target.handle = static_cast<_CONX_DESCRIPTOR*>(handle);
    }
    session->UnlockSession();
    return rc;
}

// Zero is kept out of the translation, so success remains 0 in the library's codes too.
int translated(int status) { return status == 0 ? 0 : errTranslation(status); }

// A writer of one field that looks the switch up before its first request.
class Writer {
public:
    // The manager and the session are only referred to, so a Writer must not outlive the call that
    // made it. Nothing is looked up yet: a record without any field to write makes no lookup at
    // all.
    Writer(KtManager& kt, Session* session, OID_t const& switchOID) : kt_(kt), session_(session), oid_(switchOID) {}
    int ready() {
        if (looked_) return 0;
        looked_ = true;
        rc_ = lookup(kt_, session_, oid_, target_);
        return rc_;
    }
    template <typename F>
    int send(F call) {
        int rc = ready();
        if (rc != 0) return rc;
        // The call receives only the connection and the WWN; everything else, such as the code and
        // the value, is already bound inside it.
        return translated(call(target_.handle, target_.wwn));
    }

private:
    KtManager& kt_;
    Session* session_;
    OID_t oid_;
    Target target_;
    bool looked_ = false;
    int rc_ = 0;
};

// The apply and cancel calls for boundaries and alarms share this signature, so one loop serves
// all four.
typedef int (*PairRequest)(_CONX_DESCRIPTOR*, unsigned char const*, int32_t);

int forEachPair(KtManager& kt, Session* session, OID_t const& switchOID, KTClassArea_t* pairs, PairRequest request) {
    Target t;
    int rc = lookup(kt, session, switchOID, t);
    if (rc != 0) return rc;
    // Either member being -1 ends the list. A null list counts as empty, so the result is 0 once
    // the switch has been found.
    for (KTClassArea_t* p = pairs; p != nullptr && p->ktClass != -1 && p->ktArea != -1; ++p) {
        int code = KtManager::toClilibType(*p);
        // Pairs are checked one by one as they are sent, not beforehand. With the pairs (2, 6) and
        // (1, 9), the first goes out as code 7 and then the second returns -102; the first request
        // is not taken back.
        if (code < 0) return ERR_KT_INVALID_CLASS_AREA;
        rc = translated(request(t.handle, t.wwn, code));
        if (rc != 0) return rc;
    }
    return 0;
}

// The identifier form: the class and area of a monitoring identifier.
int forIdentifier(KtManager& kt, Session* session, OID_t const& oid, PairRequest request) {
    OID_t sw;
    // The second element is the end mark that forEachPair needs to stop after one pair.
    KTClassArea_t pairs[2];
    int index = 0;
    // The split requires an index output although the request does not use it. A class identifier
    // has no area and is refused here with -3.
    int rc = kt.decodeKTObjectOid(oid, &sw, &pairs[0].ktClass, &pairs[0].ktArea, &index);
    if (rc != 0) return rc;
    pairs[1].ktClass = pairs[1].ktArea = -1;
    return forEachPair(kt, session, sw, pairs, request);
}

// Reads one record of the switch for the class and area of a record and
// converts it into the record.
template <class Entry, class Record, class Fetch>
int readEntry(KtManager& kt, Session* session, OID_t const& switchOID, Record& record, Fetch fetch) {
    Target t;
    int rc = lookup(kt, session, switchOID, t);
    if (rc != 0) return rc;
    // The code is computed after the lookup, so an unknown switch is reported ahead of an invalid
    // class or area. setConfig and setThreshold check in the opposite order.
    int code = KtManager::toClilibType(record.KTClass, record.KTArea);
    if (code < 0) return ERR_KT_INVALID_CLASS_AREA;
    // Starts as null so that a call that succeeds without an entry can be told apart below.
    Entry* entry = nullptr;
    rc = translated(fetch(t, code, &entry));
    if (rc != 0) return rc;
    // The conversion copies the texts and numbers into the record, so the entry can be released
    // straight afterwards. It accepts null and then changes nothing.
    kt.clilibToApi(entry, record);
    if (entry != nullptr) freeMemoryObject(entry);
    return 0;
}

}  // namespace

int KtManager::getSwitchWwnAndHandle(Session* session, OID_t oid, __wwn*& wwn, void*& handle) {
    // The identifier may fill its array without a NUL, so the length is bounded and the key is
    // built from it.
    size_t length = strnlen(oid.oid, sizeof oid.oid);
    // An empty identifier is reported before a missing session, so -3 wins when both apply.
    if (length == 0) return -3;
    if (session == nullptr) return -21;
    std::string key(oid.oid, length);
    sdd* object = session->FindObject(key);
    if (object == nullptr) return -21;
    unsigned short type = 0;
    // The type is read from the object itself and not from the identifier's text, and an object
    // without the attribute is treated like one of another type.
    if (!object->get("ObjType", &type) || type != 2) return -6;
    void* value = object->get("WWN");
    if (value == nullptr) return -6;
    // Points into the session's object, with no copy made; lookup holds the lock around this call
    // and copies the bytes.
    wwn = static_cast<__wwn*>(value);
    handle = session->GetConxHandle();
    return 0;
}

int KtManager::getClass(Session* session, OID_t switchOID, ObjTypeKTClass& record) {
    // The class is an input: the caller must have stored it in the record, and -1 marks it as
    // missing.
    if (record.KTClass == -1 || kvr::oidText(switchOID).empty()) return ERR_INVALID_PARAMETER;
    Target t;
    int rc = lookup(*this, session, switchOID, t);
    if (rc != 0) return rc;
    KtEmailInfo* info = nullptr;
    // E-mail settings belong to a whole class, so the code of its first area is sent: class 3 goes
    // out as 24.
    rc = translated(getKtEmail(t.handle, t.wwn, toTnxType(record.KTClass), &info));
    if (rc != 0) return rc;
    // Success without any data leaves the address and status of the record unchanged.
    if (info != nullptr) {
        size_t n = strnlen(info->address, sizeof info->address);
        // The address is cut to leave room for the NUL, and length gives the bytes actually kept.
        if (n >= sizeof record.EmailAddress.text) n = sizeof record.EmailAddress.text - 1;
        std::memcpy(record.EmailAddress.text, info->address, n);
        record.EmailAddress.text[n] = '\0';
        record.EmailAddress.length = static_cast<uint32_t>(n);
        record.EmailStatus = info->status;
        freeMemoryObject(info);
    }
    return 0;
}

int KtManager::getConfig(Session* session, OID_t switchOID, ObjTypeKTClassArea& record) {
    // Both keys must be set, because the record tells the switch which configuration to fetch.
    if (record.KTClass == -1 || record.KTArea == -1 || kvr::oidText(switchOID).empty()) return ERR_INVALID_PARAMETER;
    return readEntry<ktConfigStruct>(*this, session, switchOID, record, [](Target& t, int code, ktConfigStruct** e) {
        return ktGetConfigByClassArea(t.handle, t.wwn, code, e);
    });
}

int KtManager::getThreshold(Session* session, OID_t switchOID, ObjTypeKTThresholdEntry& record) {
    if (record.KTClass == -1 || record.KTArea == -1 || record.KTIndex == ORV_KT_NO_NUMBER ||
        kvr::oidText(switchOID).empty())
        return ERR_INVALID_PARAMETER;
    // Captured by value so that the request carries the index that was asked for.
    int32_t index = record.KTIndex;
    return readEntry<ktThStruct>(*this, session, switchOID, record, [index](Target& t, int code, ktThStruct** e) {
        return ktGetThresholdByClassAreaAndIndex(t.handle, t.wwn, code, index, e);
    });
}

// Sends one request for each field that is not marked as unset, in a fixed order, and stops at the
// first failure. Requests already accepted stay in effect on the switch, so an error can leave a
// partly changed configuration.
int KtManager::setConfig(Session* session, OID_t switchOID, ObjTypeKTClassArea& r) {
    if (r.KTClass == -1 || r.KTArea == -1 || kvr::oidText(switchOID).empty()) return ERR_INVALID_PARAMETER;
    int code = toClilibType(r.KTClass, r.KTArea);
    // Refused before any lookup or request, as all requests below share this code.
    if (code < 0) return ERR_KT_INVALID_CLASS_AREA;
    Writer w(*this, session, switchOID);
    int rc = 0;
    // Binds the code and one value to a switch call, giving the two-argument form that
    // Writer::send expects.
    auto value = [code](auto call, int32_t v) {
        return [=](_CONX_DESCRIPTOR* h, unsigned char const* wwn) { return call(h, wwn, code, v); };
    };
    if (r.CustomTimeBase != -1 && (rc = w.send(value(ktConfigSetCustTB, r.CustomTimeBase))) != 0) return rc;
    if (r.CustomHighBoundary != ORV_KT_NO_NUMBER && r.CustomLowBoundary != ORV_KT_NO_NUMBER) {
        // Forces the lookup before the comparison, so that an unknown switch is reported rather
        // than a wrong pair of boundaries.
        if ((rc = w.ready()) != 0) return rc;
        if (r.CustomHighBoundary < r.CustomLowBoundary) return ERR_KT_INVALID_HIGH;
        // The switch refuses a high below its current low: then the low goes first.
        rc = w.send(value(ktConfigSetCustHigh, r.CustomHighBoundary));
        // If the switch holds 20 to 30 and 5 to 10 is wanted, the high 10 lies below the current
        // low 20 and is refused; sending the low 5 first makes the high 10 acceptable. For 40 to
        // 50 the high 50 is accepted at once and the low 40 follows.
        if (rc == ERR_KT_INVALID_HIGH) {
            if ((rc = w.send(value(ktConfigSetCustLow, r.CustomLowBoundary))) != 0) return rc;
            if ((rc = w.send(value(ktConfigSetCustHigh, r.CustomHighBoundary))) != 0) return rc;
        } else if (rc != 0) {
            return rc;
        } else if ((rc = w.send(value(ktConfigSetCustLow, r.CustomLowBoundary))) != 0) {
            return rc;
        }
        // Marks both as done, otherwise the single-boundary writes below would send them again.
        // The caller's record is changed by this, as it is passed by reference.
        r.CustomHighBoundary = r.CustomLowBoundary = ORV_KT_NO_NUMBER;
    }
    // Reached with a value only when one boundary is set alone; there is then no order to choose,
    // and the switch's answer is returned as it is.
    if (r.CustomHighBoundary != ORV_KT_NO_NUMBER &&
        (rc = w.send(value(ktConfigSetCustHigh, r.CustomHighBoundary))) != 0)
        return rc;
    if (r.CustomLowBoundary != ORV_KT_NO_NUMBER && (rc = w.send(value(ktConfigSetCustLow, r.CustomLowBoundary))) != 0)
        return rc;
    if (r.CustomBufferSize != ORV_KT_NO_NUMBER &&
        (rc = w.send(value(ktConfigSetCustBufferSize, r.CustomBufferSize))) != 0)
        return rc;
    if (r.AlarmLevelSelect != -1) {
        // The level is checked only when its turn comes, so boundaries and buffer size may already
        // have been written when -104 is returned.
        if (r.AlarmLevelSelect != 1 && r.AlarmLevelSelect != 2) return ERR_KT_INVALID_LEVEL;
        if ((rc = w.send(value(ktConfigSetAlarmLevel, r.AlarmLevelSelect))) != 0) return rc;
    }
    if (r.BoundaryLevelSelect != -1) {
        if (r.BoundaryLevelSelect != 1 && r.BoundaryLevelSelect != 2) return ERR_KT_INVALID_LEVEL;
        if ((rc = w.send(value(ktConfigSetBoundaryLevel, r.BoundaryLevelSelect))) != 0) return rc;
    }
    int32_t const alarms[] = {r.CustomChangedAlarm, r.CustomExceededAlarm, r.CustomBelowAlarm, r.CustomAboveAlarm,
                              r.CustomInBetweenAlarm};
    for (int i = 0; i < 5; ++i) {
        if (alarms[i] == -1) continue;
        // The alarms are numbered from 1 in the order of the array: the changed alarm is 1 and the
        // in-between alarm is 5. Reordering the array would write to the wrong alarm.
        int32_t number = i + 1, v = alarms[i];
        rc = w.send([=](_CONX_DESCRIPTOR* h, unsigned char const* wwn) {
            return ktConfigSetCustAlarmMatrix(h, wwn, code, number, v);
        });
        if (rc != 0) return rc;
    }
    // The end of the text is found by its NUL within the array; the record's length member is not
    // consulted.
    size_t unitLength = strnlen(r.CustomUnitString.text, sizeof r.CustomUnitString.text);
    std::string unit(r.CustomUnitString.text, unitLength);
    if (unit != ORV_KT_NO_TEXT) {
        // Capturing by reference works because send runs the call before it returns, while unit is
        // still alive.
        rc = w.send([&](_CONX_DESCRIPTOR* h, unsigned char const* wwn) {
            return ktConfigSetCustUnit(h, wwn, code, unit.c_str());
        });
        if (rc != 0) return rc;
    }
    auto request = [code](PairRequest call) {
        return [=](_CONX_DESCRIPTOR* h, unsigned char const* wwn) { return call(h, wwn, code); };
    };
    // Applying comes after all the value writes so that it can cover them. When both requests are
    // set, apply wins and cancel is ignored; boundaries are handled before alarms.
    if (r.ApplyBoundaryChanges != 0) rc = w.send(request(ktConfigApplyBoundaryChanges));
    else if (r.CancelBoundaryChanges != 0) rc = w.send(request(ktConfigCancelBoundaryChanges));
    if (rc != 0) return rc;
    if (r.ApplyAlarmChanges != 0) rc = w.send(request(ktConfigApplyAlarmChanges));
    else if (r.CancelAlarmChanges != 0) rc = w.send(request(ktConfigCancelAlarmChanges));
    return rc;
}

int KtManager::setThreshold(Session* session, OID_t switchOID, ObjTypeKTThresholdEntry const& r) {
    if (r.KTClass == -1 || r.KTArea == -1 || r.KTIndex == ORV_KT_NO_NUMBER || kvr::oidText(switchOID).empty())
        return ERR_INVALID_PARAMETER;
    // Checked up front, so an invalid pair causes no lookup.
    int code = toClilibType(r.KTClass, r.KTArea);
    if (code < 0) return ERR_KT_INVALID_CLASS_AREA;
    Writer w(*this, session, switchOID);
    int32_t index = r.KTIndex;
    // Like the helper in setConfig, but it also binds the entry's index, since threshold calls
    // address one entry within the class and area.
    auto value = [code, index](auto call, int32_t v) {
        return [=](_CONX_DESCRIPTOR* h, unsigned char const* wwn) { return call(h, wwn, code, index, v); };
    };
    int rc = 0;
    // Status, behavior type and interval are written as separate requests, and a failure keeps the
    // later ones from being sent. The other fields of the record, such as name and label, are not
    // written.
    if (r.ThreshStatus != -1 && (rc = w.send(value(ktThresholdSetStatus, r.ThreshStatus))) != 0) return rc;
    if (r.ThreshBehaviorType != -1 && (rc = w.send(value(ktThresholdSetBT, r.ThreshBehaviorType))) != 0) return rc;
    if (r.ThreshBehaviorInterval != ORV_KT_NO_NUMBER &&
        (rc = w.send(value(ktThresholdSetBI, r.ThreshBehaviorInterval))) != 0)
        return rc;
    return 0;
}

int KtManager::getFruCfg(Session* session, OID_t switchOID, ObjTypeKtFruCfg& record) {
    Target t;
    int rc = lookup(*this, session, switchOID, t);
    if (rc != 0) return rc;
    KtFruCfg* cfg = nullptr;
    // Owner type 0 is sent as 1, and changeKtFruConfig makes the same replacement, so reading and
    // writing reach the same setting.
    rc = translated(getKtFruCfg(t.handle, t.wwn, record.OwnerType == 0 ? 1 : record.OwnerType, record.OwnerIndex, &cfg));
    if (rc != 0) return rc;
    if (cfg != nullptr) {
        record.AlarmState = cfg->values[0];
        record.AlarmLevel = cfg->values[1];
        // The switch's 1 becomes status 0 and any other value becomes 1, the reverse of the 0 to 1
        // and 1 to 2 step in handleKtConfiguration.
        record.CfgStatus = cfg->values[4] == 1 ? 0 : 1;
        freeMemoryObject(cfg);
    }
    return 0;
}

// This form expects a switch identifier and a list ended by a -1 pair; the form without a list
// takes a monitoring identifier and gets its single pair from there.
int KtManager::applyAlarmChanges(Session* s, OID_t sw, KTClassArea_t* p) {
    return forEachPair(*this, s, sw, p, ktConfigApplyAlarmChanges);
}
int KtManager::cancelAlarmChanges(Session* s, OID_t sw, KTClassArea_t* p) {
    return forEachPair(*this, s, sw, p, ktConfigCancelAlarmChanges);
}
int KtManager::applyBoundaryChanges(Session* s, OID_t sw, KTClassArea_t* p) {
    return forEachPair(*this, s, sw, p, ktConfigApplyBoundaryChanges);
}
int KtManager::cancelBoundaryChanges(Session* s, OID_t sw, KTClassArea_t* p) {
    return forEachPair(*this, s, sw, p, ktConfigCancelBoundaryChanges);
}
int KtManager::applyAlarmChanges(Session* s, OID_t oid) { return forIdentifier(*this, s, oid, ktConfigApplyAlarmChanges); }
int KtManager::cancelAlarmChanges(Session* s, OID_t oid) {
    return forIdentifier(*this, s, oid, ktConfigCancelAlarmChanges);
}
int KtManager::applyBoundaryChanges(Session* s, OID_t oid) {
    return forIdentifier(*this, s, oid, ktConfigApplyBoundaryChanges);
}
int KtManager::cancelBoundaryChanges(Session* s, OID_t oid) {
    return forIdentifier(*this, s, oid, ktConfigCancelBoundaryChanges);
}

namespace {

// Changes one e-mail setting (1 the address, 2 the status) of the class a
// class identifier names.
int setEmail(KtManager& kt, Session* session, OID_t const& classOID, int selector, intptr_t value) {
    OID_t sw;
    KTClass_t ktClass = -1;
    // The one-field split accepts only a class identifier; a text that also has an area and index
    // is refused with -3.
    int rc = kt.decodeKTObjectOid(classOID, &sw, &ktClass);
    if (rc != 0) return rc;
    Target t;
    if ((rc = lookup(kt, session, sw, t)) != 0) return rc;
    // The value is a number or an address in integer form, depending on the selector, so selector
    // and value must always be chosen together.
    return translated(setKtEmail(t.handle, t.wwn, KtManager::toTnxType(ktClass), selector, value));
}

}  // namespace

int KtManager::changeEmailAddress(Session* session, OID_t classOID, char* address) {
    // Refused before the identifier is split, so a null address is reported first and never
    // reaches the switch call.
    if (address == nullptr) return ERR_INVALID_PARAMETER;
    // The text is passed on as an address without a copy, so it must stay valid until the call
    // returns.
    return setEmail(*this, session, classOID, 1, reinterpret_cast<intptr_t>(address));
}

int KtManager::changeEmailStatus(Session* session, OID_t classOID, int status) {
    // Only 0 and 1 are accepted; other numbers are refused before any lookup.
    if (status != 0 && status != 1) return ERR_INVALID_PARAMETER;
    return setEmail(*this, session, classOID, 2, status);
}

int KtManager::changeKtFruConfig(Session* session, OID_t fruOID, int kind, void* value) {
    OID_t sw;
    KTClass_t ownerType = 0;
    KTArea_t area = 0;
    int ownerIndex = 0;
    // The class position holds the owner type here. The area is read only because the three-field
    // split demands an output for it.
    int rc = decodeKTObjectOid(fruOID, &sw, &ownerType, &area, &ownerIndex);
    if (rc != 0) return rc;
    Target t;
    if ((rc = lookup(*this, session, sw, t)) != 0) return rc;
    // The value is handed on unchecked and its meaning depends on the kind, so callers must
    // convert it first, as handleKtConfiguration does for kind 5.
    return translated(setKtFruCfg(t.handle, t.wwn, ownerType == 0 ? 1 : ownerType, ownerIndex, kind,
                                  reinterpret_cast<intptr_t>(value)));
}
