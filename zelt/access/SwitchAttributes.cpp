// Attribute writes of a switch and what belongs to it: addresses, state,
// clock, name, the administrator password, threshold events, banner,
// services, time servers, DNS, configuration-server failover, FICON mode,
// embedded-switch settings; a node's symbolic name, the fabric's event
// notification, a physical switch group's name, a control processor's
// high-availability state, the chassis name and FRU monitoring reset of the
// enclosure, and the core files of a switch.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ficon/FICONManager.h"
#include "foundation/StringUtil.h"
#include "foundation/sdd.h"
#include "switchcalls/EnclosureCalls.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/NameServerCalls.h"
#include "switchcalls/SecurityCalls.h"
#include "switchcalls/SettingsCalls.h"
#include "switchcalls/SwitchInfoCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/access/AttributeWrites.h"
#include "zelt/events/EventManager.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/SecureManager.h"
#include "zelt/objects/SwitchChildren.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace attrwrite {

namespace {

// These codes are in the caller's numbering. Results of the switch calls use another one and pass
// through errTranslation first, so a code from this list is compared only with a translated
// result.
const int ERR_INVALID_PARAMETER = -3;
const int ERR_INVALID_NODE = -11;
const int ERR_INVALID_OBJ = -13;
const int ERR_BAD_OBJECT = -17;
const int ERR_NOT_FOUND = -21;
const int ERR_NOT_SUPPORTED = -36;
const int ERR_ACCESS_ERROR = -56;
const int ERR_PASSWD_OUT_BOUNDARY = -84;
const int ERR_HA_DISABLED = -233;

const unsigned short TYPE_SWITCH = 2;
const unsigned short TYPE_NODE = 4;
const unsigned short TYPE_FABRIC = 9;
const unsigned short TYPE_SWITCH_GROUP = 35;
const unsigned short TYPE_ENCLOSURE = 38;
const unsigned short TYPE_CP = 51;
const unsigned short TYPE_CORE_FILES = 120;

// The limits are inclusive. The checks scan at most one byte past the limit, so a name of 32 bytes
// passes, and one of 33 or more counts as 33 and is refused without reading further.
const size_t MAX_SWITCH_NAME = 32;
const size_t MAX_BOX_SERIAL = 64;
const size_t MAX_PASSWORD = 32;
const size_t MAX_DNS_DOMAIN = 36;
const int MAX_DNS_SERVERS = 10;
// A raw result of the switch call, so it has to be compared before errTranslation has changed the
// number.
const int RAW_SNTP_REFUSED = -80169;

// Packs a number into the pointer argument itself for the switch calls that take a value by
// pointer. The result is not an address and must not be dereferenced. A value of 0 becomes a null
// pointer, which is a legal value here and not a missing one.
void* asValue(uint32_t n) { return reinterpret_cast<void*>(static_cast<uintptr_t>(n)); }

// The WWN of the switch a CP or an enclosure belongs to: the sixteen digits
// after the type of the first member of its "setParent", else the
// identifier's own.
bool ownerWWN(Pass const& pass, unsigned char wwn[8]) {
    std::string parent;
    // The parent's text is copied out inside the callback, so the parsing below works on a copy
    // and not on the object.
    withObject(pass, [&](sdd& object) { parent = objmodel::firstSetMember(&object, "setParent"); });
    if (wwnOfText(parent, wwn)) return true;
    // With no WWN from the parent or the identifier the answer is false, and the callers refuse
    // the write before any switch call.
    if (!pass.hasWWN) return false;
    std::memcpy(wwn, pass.wwn, 8);
    return true;
}

// A text that may not hold a separator of the DNS text nor a control
// character.
bool plainText(char const* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        // The cast matters where char is signed: a byte of 0x80 or above would be negative there,
        // fall below 0x20 and be refused as a control character.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ';' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// Five address tags each select a field of switchSetInfo. The sixth tag that switchAttribute
// routes here, 0xf0229, has no case of its own and goes through switchSetInfo2 in the default
// branch.
Outcome addressWrite(Pass& pass) {
    if (pass.type != TYPE_SWITCH) return status(ERR_BAD_OBJECT);
    Outcome out{End::Keep, 0};
    if (noWWN(pass, out)) return out;
    int field = 0;
    switch (pass.tag) {
    case 0xf0202: field = 1; break;
    case 0xf0203: field = 2; break;
    case 0xf0216: field = 0x80; break;
    case 0xf0217: field = 0x100; break;
    case 0xf0218: field = 0x200; break;
    default:
        return status(errTranslation(switchSetInfo2(pass.handle, 0x400, pass.wwn, pass.address, nullptr)));
    }
    return status(errTranslation(switchSetInfo(pass.handle, field, pass.wwn, pass.address, nullptr)));
}

Outcome switchState(Pass& pass) {
    if (pass.type != TYPE_SWITCH) return status(ERR_BAD_OBJECT);
    Outcome out{End::Keep, 0};
    if (noWWN(pass, out)) return out;
    uint32_t v = number(pass.value);
    // The codes 0x230 to 0x233 become 1 to 4, and other numbers go through unchanged, so 0x231 and
    // 2 both send 2.
    switch (v) {
    case 0x230: v = 1; break;
    case 0x231: v = 2; break;
    case 0x232: v = 3; break;
    case 0x233: v = 4; break;
    default: break;
    }
    int rc = errTranslation(switchSetInfo(pass.handle, 4, pass.wwn, asValue(v), nullptr));
    // The session's object changes only after the switch accepted the write, and it takes the
    // mapped number: a caller's 0x232 is stored as 3.
    if (rc == 0) withObject(pass, [&](sdd& sw) { sw.add("SwitchState", static_cast<unsigned short>(v & 0xffff)); });
    return status(rc);
}

Outcome clock(Pass& pass) {
    if (pass.type != TYPE_SWITCH) return status(ERR_BAD_OBJECT);
    Outcome out{End::Keep, 0};
    if (noWWN(pass, out)) return out;
    // Both clock tags share this path. The tag picks the switch field here and, on success, the
    // attribute that is updated below.
    bool const time = pass.tag == 0x50213;
    uint32_t v = number(pass.value);
    int rc = errTranslation(switchSetInfo(pass.handle, time ? 8 : 0x10, pass.wwn, asValue(v), nullptr));
    if (rc == 0) withObject(pass, [&](sdd& sw) { sw.add(time ? "SwitchTime" : "SwitchTimeZone", v); });
    return status(rc);
}

Outcome switchName(Pass& pass) {
    // The name is checked before the object's type, so a bad name is refused whatever the object
    // is. The bounded strnlen has to come first: strlen is reached only for a text known to end
    // within the limit.
    char const* name = static_cast<char const*>(pass.value);
    // A name the switch's field cannot hold, or with a byte its names do not
    // take, is refused rather than cut or changed.
    if (name == nullptr || strnlen(name, MAX_SWITCH_NAME + 1) > MAX_SWITCH_NAME ||
        !StringUtil::printableAscii(name, std::strlen(name)))
        return stop(ERR_INVALID_PARAMETER);
    if (pass.type != TYPE_SWITCH) return status(ERR_BAD_OBJECT);
    Outcome out{End::Keep, 0};
    if (noWWN(pass, out)) return out;
    return status(errTranslation(switchSetInfo(pass.handle, 0x20, pass.wwn, name, nullptr)));
}

// The administrator password: "new", or "old:new" where the switch takes
// the new one alone or the whole text through its newer password request.
// The text goes to the switch calls only.
Outcome loginPassword(Pass& pass) {
    if (pass.type != TYPE_SWITCH) return status(ERR_BAD_OBJECT);
    char const* text = static_cast<char const*>(pass.value);
    if (text == nullptr) return stop(ERR_INVALID_PARAMETER);
    Outcome out{End::Keep, 0};
    if (noWWN(pass, out)) return out;
    std::string const account = SecureManager::adminAccount();
    size_t const length = std::strlen(text);
    // The split is at the first colon, so a new password may hold colons itself: "a:b:c" gives the
    // tail "b:c". A text without a colon is the new password alone.
    char const* colon = std::strchr(text, ':');
    if (colon == nullptr) {
        if (length > MAX_PASSWORD) return stop(ERR_PASSWD_OUT_BOUNDARY);
        return status(errTranslation(switchSetInfo(pass.handle, 0x40, pass.wwn, account.c_str(), text)));
    }
    char const* tail = colon + 1;
    // After a colon the tail may have at most 31 bytes for the plain request, one less than a
    // password given alone. A longer tail skips it and goes straight to the newer request.
    if (std::strlen(tail) <= MAX_PASSWORD - 1) {
        // A failure here is not reported. The whole text is then sent through the newer request,
        // and that result is the caller's answer.
        int rc = errTranslation(switchSetInfo(pass.handle, 0x40, pass.wwn, account.c_str(), tail));
        if (rc == 0) return status(0);
    }
    return status(errTranslation(setSwitchPasswdNG(pass.handle, pass.wwn, text)));
}

Outcome thresholdEvents(Pass& pass) {
    if (pass.type != TYPE_SWITCH) return status(ERR_BAD_OBJECT);
    // The event calls get no count. Only the first entry is filled in, and the second stays all
    // zero behind it.
    OID_t list[2];
    std::memset(list, 0, sizeof list);
    // One byte less than the field is copied, so the last byte keeps the zero from memset and the
    // identifier always ends inside its field.
    std::memcpy(list[0].oid, pass.entry.oid, sizeof list[0].oid - 1);
    list[0].sessionId = pass.entry.sessionId;
    EventManager* events = EventManager::instance();
    // Only the low 16 bits decide: 1 turns the events on, while 0x10000 counts as 0 and turns them
    // off.
    bool const on = (number(pass.value) & 0xffff) != 0;
    return status(on ? events->enableKestruneEvents(pass.session, list)
                     : events->disableKestruneEvents(pass.session, list));
}

Outcome eventNotification(Pass& pass) {
    if (pass.type != TYPE_FABRIC) return status(ERR_BAD_OBJECT);
    unsigned short flags = static_cast<unsigned short>(number(pass.value) & 0xffff);
    return status(EventManager::instance()->enableEventNotification(pass.session, pass.entry, flags));
}

Outcome nodeName(Pass& pass) {
    char const* name = static_cast<char const*>(pass.value);
    if (name == nullptr) return stop(ERR_INVALID_PARAMETER);
    if (pass.type != TYPE_NODE) return status(ERR_BAD_OBJECT);
    if (name[0] == '\0') return status(ERR_INVALID_NODE);
    // The name server takes the name as counted bytes and nothing is keyed
    // by it: its bytes are sent as given (256 or more are refused by the call).
    size_t const length = strnlen(name, 256);
    Outcome out{End::Keep, 0};
    if (noWWN(pass, out)) return out;
    // The length was counted up to 256 only, so a name of 300 bytes arrives here as 256. That is
    // already a refused length, so a long name is not sent cut.
    return status(errTranslation(snsSetSNN(pass.handle, pass.wwn, name, static_cast<int>(length))));
}

Outcome embedded(Pass& pass) {
    if (pass.type != TYPE_SWITCH) return status(ERR_BAD_OBJECT);
    Outcome out{End::Keep, 0};
    if (noWWN(pass, out)) return out;
    // The last branch stands for 0x7022c, the only other tag switchAttribute sends here.
    int const field = pass.tag == 0x4022a ? 0x800 : pass.tag == 0x6022b ? 0x1000 : 0x2000;
    // Two of the fields carry a number inside the pointer, the third a text. The null check below
    // therefore covers field 0x2000 alone: for the others null is simply the number 0.
    void const* value = field == 0x2000 ? pass.value : asValue(number(pass.value));
    if (field == 0x2000 && value == nullptr) return stop(ERR_INVALID_PARAMETER);
    // A box serial number the switch's field cannot hold is refused rather
    // than cut, as a name is.
    if (field == 0x2000 && strnlen(static_cast<char const*>(value), MAX_BOX_SERIAL + 1) > MAX_BOX_SERIAL)
        return stop(ERR_INVALID_PARAMETER);
    return status(errTranslation(switchSetInfo2(pass.handle, field, pass.wwn, value, nullptr)));
}

Outcome groupName(Pass& pass) {
    if (pass.type != TYPE_SWITCH_GROUP) return status(ERR_BAD_OBJECT);
    char const* name = static_cast<char const*>(pass.value);
    // A name the group's field of 32 bytes cannot hold, or with a byte a
    // switch's names do not take, is refused unsent rather than cut.
    if (name == nullptr || strnlen(name, sizeof msapi_sgget_resp_t{}.name + 1) > sizeof msapi_sgget_resp_t{}.name ||
        !StringUtil::printableAscii(name, std::strlen(name)))
        return stop(ERR_INVALID_PARAMETER);
    Outcome out{End::Keep, 0};
    if (noWWN(pass, out)) return out;
    // The rename call identifies the group by its present name, so that name is read from the
    // switch first. The response block must be freed on each path, including a failed call that
    // still returned one.
    msapi_sgget_resp_t* group = nullptr;
    int rc = switchGetSGroup(pass.handle, pass.wwn, &group);
    if (rc != 0 || group == nullptr) {
        if (group != nullptr) freeMemoryObject(group);
        return stop(rc != 0 ? errTranslation(rc) : ERR_INVALID_PARAMETER);
    }
    // One byte longer than the group's field and zeroed, so a name that fills all 32 bytes still
    // ends with a zero after the copy.
    char current[33] = {};
    std::memcpy(current, group->name, sizeof group->name);
    freeMemoryObject(group);
    rc = switchRenameSGroup(pass.handle, pass.wwn, current, name);
    if (rc != 0) return stop(errTranslation(rc));
    // Reached only when the switch has taken the new name, so a refused rename leaves the
    // session's object as it was.
    withObject(pass, [&](sdd& object) { object.addExact("PhysGroupName", name); });
    return status(0);
}

Outcome cpState(Pass& pass) {
    if (pass.type != TYPE_CP) return status(ERR_BAD_OBJECT);
    unsigned char wwn[8];
    if (!ownerWWN(pass, wwn)) return status(ERR_INVALID_PARAMETER);
    int state = 0;
    // The caller's states are renumbered for the switch: 3 stays 3, 4 becomes 2 and 5 becomes 4.
    // Other values are refused before anything is sent.
    switch (number(pass.value)) {
    case 3: state = 3; break;
    case 4: state = 2; break;
    case 5: state = 4; break;
    default: return status(ERR_INVALID_PARAMETER);
    }
    uint32_t index = 0;
    bool indexed = false;
    withObject(pass, [&](sdd& cp) { indexed = cp.get("Index", &index); });
    // The index comes from the session's object and selects the control processor to query.
    // Without it there is nothing to ask the switch for.
    if (!indexed) return status(ERR_INVALID_PARAMETER);
    cp_info_resp* cp = nullptr;
    int rc = cpGetInfo(pass.handle, wwn, static_cast<int32_t>(index), &cp);
    if (rc != 0 || cp == nullptr) {
        if (cp != nullptr) freeMemoryObject(cp);
        return status(rc != 0 ? errTranslation(rc) : ERR_INVALID_OBJ);
    }
    // Both values are copied out because the block is freed before they are judged.
    int const haState = cp->v[1];
    int const haStatus = cp->v[2];
    freeMemoryObject(cp);
    if (haStatus != 1) return status(ERR_INVALID_OBJ);
    // State 4, the caller's 5, is refused without a request when the switch reports an haState of
    // 3.
    if (state == 4 && haState == 3) return status(ERR_HA_DISABLED);
    rc = setFruInfoState(pass.handle, wwn, 3, 0, 0, state, "");
    // The raw -1 is tested before translation, and only for state 4. For the other states it is
    // translated like any failure.
    if (rc == -1 && state == 4) return status(ERR_HA_DISABLED);
    return status(errTranslation(rc));
}

Outcome banner(Pass& pass) {
    if (pass.type != TYPE_SWITCH) return stop(ERR_BAD_OBJECT);
    char const* text = static_cast<char const*>(pass.value);
    if (text == nullptr) return stop(ERR_INVALID_PARAMETER);
    Outcome out{End::Keep, 0};
    if (noWWN(pass, out)) return out;
    return status(errTranslation(secSetBanner(pass.handle, pass.wwn, text)));
}

// The DNS text: the domain name, then ";" and each address.
bool dnsText(DNSInfo_t const* info, std::string& text) {
    // The scan is bounded by the stated length and by the field's size, so a domain text without a
    // closing zero is not read past either.
    size_t const length = strnlen(info->DomainName.text, std::min<size_t>(info->DomainName.length, sizeof info->DomainName.text));
    if (info->DomainName.length > MAX_DNS_DOMAIN) return false;
    if (!plainText(info->DomainName.text, length)) return false;
    // The result has the form "domain;address1;address2". That is why plainText refuses a ";"
    // inside the domain: it would read as the start of an address.
    text.assign(info->DomainName.text, length);
    int count = 0;
    if (info->NameServerAddrSet != nullptr) {
        // The set carries no count and ends at an entry whose first byte is zero. Ten addresses
        // thus need an empty eleventh entry; a nonempty eleventh is refused.
        for (char const(*entry)[16] = info->NameServerAddrSet; (*entry)[0] != '\0'; ++entry) {
            if (++count > MAX_DNS_SERVERS) return false;
            // An address as the address tags take one: a dotted IPv4 text
            // that ends within its 16 characters.
            size_t n = strnlen(*entry, sizeof *entry);
            if (n == sizeof *entry || std::strcmp(*entry, "none") == 0 || !objmodel::isGoodIpStr(*entry)) return false;
            text += ';';
            text.append(*entry, n);
        }
    }
    // Domain and addresses come together or not at all. Both empty is accepted and gives an empty
    // text; one without the other is refused.
    return (length == 0) == (count == 0);
}

// Ends the security transaction of every session of that fabric (the
// failover moved it to another server); no session lock is held here.
void clearFabricSecurityTransactions(Pass& pass) {
    std::string const fabric = pass.session->GetFabricOIDText();
    // Skips the first four characters and compares the next sixteen, so texts that differ only
    // outside them count as the same fabric. A text shorter than 20 is compared whole.
    std::string const wwn = fabric.size() >= 20 ? fabric.substr(4, 16) : fabric;
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    std::vector<uint32_t> ids;
    mgr->GetAllSessionIDs(ids, nullptr);
    for (uint32_t id : ids) {
        // The identifiers were collected beforehand, so a session may have ended or closed by its
        // turn in the loop. Such a session is skipped.
        SessionRef other = mgr->AcquireSession(id);
        if (!other || other->IsClosed()) continue;
        std::string text = other->GetFabricOIDText();
        if ((text.size() >= 20 ? text.substr(4, 16) : text) != wwn) continue;
        if (other->IsTransactionLocked(Session::TRANSACTION_SECURITY))
            other->ClearTransactionLock(Session::TRANSACTION_SECURITY);
    }
}

Outcome services(Pass& pass) {
    if (pass.type != TYPE_SWITCH) return status(ERR_BAD_OBJECT);
    switch (pass.tag) {
    case 0x4023b: case 0x4023c: case 0x4023d: {
        uint32_t v = number(pass.value);
        if (v > 1) return stop(ERR_INVALID_PARAMETER);
        Outcome out{End::Keep, 0};
        if (noWWN(pass, out)) return out;
        int const field = pass.tag == 0x4023b ? 9 : pass.tag == 0x4023c ? 10 : 11;
        int rc = errTranslation(switchSetInfo3(pass.handle, field, pass.wwn, asValue(v), 0));
        // For field 11 an access error is answered as an unsupported function. The other two
        // fields report it as it is.
        if (field == 11 && rc == ERR_ACCESS_ERROR) rc = ERR_NOT_SUPPORTED;
        return rc != 0 ? status(rc) : keep();
    }
    case 0x7023f: {
        Outcome out{End::Keep, 0};
        if (noWWN(pass, out)) return out;
        // The untranslated result is kept because one raw code is singled out as a bad parameter
        // before the rest are translated.
        int raw = switchSetInfo3(pass.handle, 12, pass.wwn, pass.value, 0);
        if (raw == RAW_SNTP_REFUSED) return stop(ERR_INVALID_PARAMETER);
        return status(errTranslation(raw));
    }
    case 0x190278: {
        DNSInfo_t const* info = static_cast<DNSInfo_t const*>(pass.value);
        std::string text;
        if (info == nullptr || !dnsText(info, text)) return stop(ERR_INVALID_PARAMETER);
        Outcome out{End::Keep, 0};
        if (noWWN(pass, out)) return out;
        return status(errTranslation(switchSetInfo3(pass.handle, 13, pass.wwn, text.c_str(), 0)));
    }
    default: {  // 0xa027b, failover of the fabric configuration server
        if (pass.value == nullptr) return stop(ERR_INVALID_PARAMETER);
        short const v = *static_cast<short const*>(pass.value);
        // A value of 0 asks for no failover: the answer is 0 and nothing is sent. Only 1 goes on
        // to the switch.
        if (v == 0) return stop(0);
        if (v != 1) return stop(ERR_INVALID_PARAMETER);
        Outcome out{End::Keep, 0};
        if (noWWN(pass, out)) return out;
        int rc = errTranslation(switchSetInfo3(pass.handle, 17, pass.wwn, pass.value, 0));
        // Only a failover that succeeded clears the locks. After a failed one the sessions keep
        // their security transactions.
        if (rc == 0) clearFabricSecurityTransactions(pass);
        return status(rc);
    }
    }
}

Outcome ficonMode(Pass& pass) {
    if (pass.type != TYPE_SWITCH) return status(ERR_BAD_OBJECT);
    uint32_t v = number(pass.value);
    if (v > 1) return stop(ERR_INVALID_PARAMETER);
    Outcome out{End::Keep, 0};
    if (noWWN(pass, out)) return out;
    char wwn[8];
    std::memcpy(wwn, pass.wwn, 8);
    int rc = FICONManager::instance()->setMode(pass.session, wwn, static_cast<int>(v));
    // setMode can return codes of both kinds. Those below -9999 are treated as raw and translated,
    // the others are passed on: -80169 would be translated, -56 returned unchanged.
    return status(rc < -9999 ? errTranslation(rc) : rc);
}

Outcome enclosure(Pass& pass) {
    if (pass.type != TYPE_ENCLOSURE) return status(ERR_BAD_OBJECT);
    unsigned char wwn[8];
    if (!ownerWWN(pass, wwn)) return status(ERR_INVALID_PARAMETER);
    if (pass.tag == 0x110276) {
        int rc = setChassis(pass.handle, wwn, static_cast<char const*>(pass.value));
        return status(rc == 0 ? 0 : errTranslation(rc));
    }
    if (pass.value == nullptr) return stop(ERR_INVALID_PARAMETER);
    // A value of 0 is a successful write that does nothing. Any other value sends the reset.
    if (*static_cast<short const*>(pass.value) == 0) return keep();
    int rc = setKtFruCfg(pass.handle, wwn, 1, 0, 9, 1);
    return status(rc == 0 ? 0 : errTranslation(rc));
}

Outcome coreFiles(Pass& pass) {
    if (pass.type != TYPE_CORE_FILES) return stop(ERR_BAD_OBJECT);
    // The core-file object's own write, with its session locked as such
    // writes are made.
    int rc = ERR_NOT_FOUND;
    // The preset code is overwritten only if the callback runs, so it stays the answer when the
    // object is not found.
    withObject(pass, [&](sdd& files) { rc = SwitchSaveCore::AddAttribute(pass.session, &files, pass.tag, pass.value); });
    return status(rc);
}

}  // namespace

// True means the tag belongs here, even if the write failed; the result is in out. For a foreign
// tag out is left untouched. Several handlers treat their last tag as the default case, so a tag
// added to their lists here also needs its own branch there, or it is written as that default.
bool switchAttribute(Pass& pass, Outcome& out) {
    switch (pass.tag) {
    case 0xf0202: case 0xf0203: case 0xf0216: case 0xf0217: case 0xf0218: case 0xf0229:
        out = addressWrite(pass);
        return true;
    case 0x40212: out = switchState(pass); return true;
    case 0x50213: case 0x50214: out = clock(pass); return true;
    case 0x11020b: out = switchName(pass); return true;
    case 0x15020f: out = loginPassword(pass); return true;
    case 0x60224: out = thresholdEvents(pass); return true;
    case 0x40905: out = eventNotification(pass); return true;
    case 0x110422: out = nodeName(pass); return true;
    case 0x4022a: case 0x6022b: case 0x7022c: out = embedded(pass); return true;
    case 0x7022f: out = groupName(pass); return true;
    case 0x50275: out = cpState(pass); return true;
    case 0x7023a: out = banner(pass); return true;
    case 0x4023b: case 0x4023c: case 0x4023d: case 0x7023f: case 0x190278: case 0xa027b:
        out = services(pass);
        return true;
    case 0x4023e: out = ficonMode(pass); return true;
    case 0x110276: case 0xa027d: out = enclosure(pass); return true;
    case 0x1a0782: case 0x80110781: out = coreFiles(pass); return true;
    default: return false;
    }
}

}  // namespace attrwrite
