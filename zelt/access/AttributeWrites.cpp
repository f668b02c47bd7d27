// The attribute interface's frame: the exported AddAttributes and
// AddObjectAttributes, the checks made before any object is touched, the
// pass made for each identifier of the list (session, session lock, object,
// connection handle, parsed identifier), the writes settled before the tag
// dispatch (threshold monitoring, the connection's retry settings, the
// objects that take their own writes), and how the call's result is formed:
// the first failure of any entry, which a later success does not hide.
#include "zelt/access/AttributeWrites.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "foundation/APIException.h"
#include "foundation/ApiTrace.h"
#include "foundation/SanElement.h"
#include "foundation/sdd.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/ErrTranslation.h"
#include "zelt/admin/KtManager.h"
#include "zelt/objects/KVRMatrix.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/ObjectAttributes.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/Platform.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/OrvApiUtil.h"
#include "foundation/CallWindow.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionLock.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/zoning/ZoningUtil.h"

namespace attrwrite {

namespace {

std::atomic<unsigned int> g_maxRetryCount{10};
std::atomic<unsigned int> g_maxRetryWait{300};

}  // namespace

void setMaxRetryCount(unsigned int count) { g_maxRetryCount.store(count); }
unsigned int maxRetryCount() { return g_maxRetryCount.load(); }
void setMaxRetryWaitSeconds(unsigned int seconds) { g_maxRetryWait.store(seconds); }
unsigned int maxRetryWaitSeconds() { return g_maxRetryWait.load(); }

bool wwnOfText(std::string const& text, unsigned char wwn[8]) {
    if (text.size() < 20) return false;
    for (size_t i = 4; i < 20; ++i)
        if (std::isxdigit(static_cast<unsigned char>(text[i])) == 0) return false;
    for (int i = 0; i < 8; ++i) wwn[i] = static_cast<unsigned char>(std::stoul(text.substr(4 + 2 * i, 2), nullptr, 16));
    return true;
}

bool withObject(Pass const& pass, std::function<void(sdd&)> const& use) {
    if (pass.session == nullptr) return false;
    pass.session->LockSession();
    SessionLock held(pass.session);
    sdd* object = pass.session->FindObject(pass.text.c_str());
    if (object == nullptr) return false;
    use(*object);
    return true;
}

bool isAddressTag(unsigned long tag) {
    switch (tag) {
    case 0xf0202: case 0xf0203: case 0xf0216: case 0xf0217: case 0xf0218: case 0xf0229: return true;
    default: return false;
    }
}

}  // namespace attrwrite

namespace {

using attrwrite::End;
using attrwrite::Outcome;
using attrwrite::Pass;

char const* const kSource = "orvaneacc/zelt/objectAttributes";

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_CONX_FAILED = -4;
const int ERR_NOT_FOUND = -21;
const int ERR_INVALID_ATTR = -34;
const int ERR_INVALID_IP = -31;
const int ERR_ACCESS_ERROR = -56;
const int ERR_TRANSACTION_IN_PROGRESS = -66;
const int ERR_API_NOT_INITIALIZED = -98;
const int ERR_INVALID_SESSION = -222;

const unsigned short TYPE_FABRIC = 9;
const unsigned short TYPE_SWITCH = 2;

template <class Detail>
void trace(char const* prefix, char const* method, Detail&& detail) {
    zelt::apiTrace(zelt::CAT_EXT_API, prefix, method, kSource, 0, std::forward<Detail>(detail));
}

using kvr::oidText;

// A code of the switch-call or connection layer never reaches the caller:
// it is translated into the interface's code.
int apiCode(long code) { return code < -9999 ? errTranslation(code) : static_cast<int>(code); }

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The WWN after the four type digits and the index in the eight digits
// after it, each only when the text holds all its digits.
void parseIdentifier(Pass& pass) {
    std::string const& t = pass.text;
    std::memset(pass.wwn, 0, sizeof pass.wwn);
    pass.hasWWN = false;
    pass.index = 0;
    pass.hasIndex = false;
    if (!attrwrite::wwnOfText(t, pass.wwn)) return;
    pass.hasWWN = true;
    if (t.size() < 28) return;
    for (size_t i = 20; i < 28; ++i)
        if (!isHex(t[i])) return;
    pass.index = static_cast<uint32_t>(std::stoul(t.substr(20, 8), nullptr, 16));
    pass.hasIndex = true;
}

bool isThresholdTag(unsigned long tag) {
    switch (tag) {
    case 0x60d72: case 0x60ea0: case 0x60ea1: case 0x60ea2: case 0x60ea3: case 0x60f20: case 0x60f21:
    case 0x60f24: case 0x60f25: case 0x60f26: case 0x110d71:
        return true;
    default:
        return false;
    }
}

// Tags whose handlers need no Fabric object or level.
bool needsNoFabric(unsigned long tag) {
    switch (tag) {
    case 0xb0b31: case 0x70b32: case 0x40b33: case 0x50275: case 0x110276: case 0xa027d: return true;
    default: return false;
    }
}

// Tags refused on fabrics below the object-model level 22600.
bool levelChecked(unsigned long tag) {
    switch (tag) {
    case 0xa0e93: case 0xa0e94: case 0xa0e98: case 0x70e96: case 0x70e97: case 0x40b2a: case 0xa0e9d: return true;
    default: return false;
    }
}

// Object types whose own class takes every write.
bool ownWrites(unsigned short type) {
    switch (type) {
    case 15: case 69: case 97: case 112: case 113: case 114: case 115: case 129: return true;
    default: return false;
    }
}

int delegate(Pass& pass) {
    switch (pass.type) {
    case 15: return platformAddAttribute(pass.object, pass.tag, pass.value);
    case 129: return KVRMatrix::AddAttribute(pass.object, pass.tag, pass.value);
    default: return objmodel::addAttribute(pass.session, pass.object, pass.tag, pass.value);
    }
}

// The retry settings of the session's primary connection: only the first
// entry's connection changes.
int retrySetting(Session* session, unsigned long tag, void* value) {
    uintptr_t const number = reinterpret_cast<uintptr_t>(value);
    unsigned int const bound = tag == 0x60ef5 ? attrwrite::maxRetryCount() : attrwrite::maxRetryWaitSeconds();
    if (number > bound) return ERR_INVALID_PARAMETER;
    _CONX_DESCRIPTOR* handle = session->GetConxHandle();
    if (handle == nullptr) return ERR_CONX_FAILED;
    Fabric_Connection_Impl_RPC* conn = ConxUtil::getPrimaryRPCConn_NonConst(handle);
    if (conn == nullptr) return ERR_CONX_FAILED;
    if (tag == 0x60ef5)
        conn->setRetryCount(static_cast<unsigned int>(number));
    else
        conn->setRetryWait(static_cast<unsigned int>(number));
    ConxUtil::returnRPCConn(conn, handle);
    return 0;
}

// Builds an object's record through its level object and frees it; the
// switch record is handed back instead when asked for.
int buildRecord(Session* session, std::string const& text, uint32_t sid, ObjTypeGeneric** keep = nullptr) {
    sdd* object = session->FindObject(text.c_str());
    SanElement* element = object == nullptr ? nullptr : object->getVerObj();
    if (element == nullptr) return ERR_NOT_FOUND;
    OID_t oid{};
    std::strncpy(oid.oid, text.c_str(), sizeof oid.oid - 1);
    oid.sessionId = sid;
    element->SetSession(session);
    ObjTypeGeneric* record = nullptr;
    int rc = element->BuildObject(oid, &record);
    if (keep != nullptr && rc == 0) {
        *keep = record;
        return 0;
    }
    if (record != nullptr) orvFreeObject(record);
    return rc;
}

// The session lock of one pass, released at the pass's end or earlier.
class SessionPassLock {
public:
    explicit SessionPassLock(Session* session) : session_(session) { session_->LockSession(); }
    ~SessionPassLock() { release(); }
    SessionPassLock(SessionPassLock const&) = delete;
    SessionPassLock& operator=(SessionPassLock const&) = delete;
    void release() {
        if (held_) session_->UnlockSession();
        held_ = false;
    }

private:
    Session* session_;
    bool held_ = true;
};

// The result of one pass: the frame goes on, or the call ends with a code
// (through the exit trace or not).
struct PassEnd {
    bool endCall;
    int code;
    bool exitTrace;
};
PassEnd next() { return {false, 0, false}; }
PassEnd endWith(int code, bool exitTrace) { return {true, code, exitTrace}; }

// The reserved start of a security transaction, given up when the pass ends.
struct StartReservation {
    SessionRef held;
    StartReservation() = default;
    StartReservation(StartReservation const&) = delete;
    StartReservation& operator=(StartReservation const&) = delete;
    ~StartReservation() { SessionMgr::releaseTransactionStart(held, Session::TRANSACTION_SECURITY); }
};

// Keeps the call's status: the first failure stored stays.
void store(int& status, int code) {
    if (status == 0) status = code;
}

PassEnd onePass(OID_t const& given, unsigned long tag, void* value, char const* address, int& status) {
    Pass pass;
    std::memcpy(pass.entry.oid, given.oid, sizeof pass.entry.oid);
    pass.entry.oid[sizeof pass.entry.oid - 1] = '\0';
    pass.entry.sessionId = given.sessionId;
    pass.text = oidText(pass.entry);
    pass.tag = tag;
    pass.value = value;
    pass.address = address;

    // A transaction of the kind to be started must not be open on the fabric.
    // A security start is reserved in the same step, so that of two sessions
    // of a fabric starting at once one goes on and the other is refused; the
    // reservation ends with the pass, once the start has set or not set the
    // session's transaction lock.
    StartReservation reservation;
    if ((tag == 0xa0b23 || tag == 0xa0e93) && value != nullptr && *static_cast<short*>(value) == 1) {
        try {
            SessionMgr* mgr = SessionMgr::GetSessionMgr();
            // A zoning transaction the switch no longer holds blocks no start.
            bool open = tag == 0xa0b23
                            ? ZoningUtil::fabricTransactionOpen(&pass.entry)
                            : mgr->reserveTransactionStart(Session::TRANSACTION_SECURITY, &pass.entry,
                                                           reservation.held) == SessionMgr::StartCheck::Open;
            if (open) return endWith(ERR_TRANSACTION_IN_PROGRESS, false);
        } catch (APIException const&) {
            return endWith(ERR_ACCESS_ERROR, false);
        }
    }

    SessionRef ref = SessionMgr::GetSessionMgr()->AcquireSession(&pass.entry);
    if (!ref) return endWith(ERR_NOT_FOUND, false);
    Session* session = ref.get();
    SessionPassLock lock(session);
    if (session->IsClosed()) return endWith(ERR_INVALID_SESSION, false);
    pass.session = session;
    // The threshold writes, the record builds that find an object through its
    // owner and the writes of objects that take their own give the session's
    // lock up while they wait on the switch (the reference keeps the session,
    // and what they found in it, alive).
    callwindow::Allow unlockedCalls;

    if (isThresholdTag(tag)) {
        int rc = KtManager::instance()->handleKtConfiguration(session, pass.entry, tag, value);
        if (rc != 0) return endWith(apiCode(rc), false);
        return next();
    }
    if (tag == 0x60ef5 || tag == 0x60ef6) {
        int rc = retrySetting(session, tag, value);
        return endWith(rc != 0 ? rc : status, false);
    }
    if (!needsNoFabric(tag)) {
        sdd* fabric = session->FindFabricObject();
        unsigned short level = 0;
        if (fabric == nullptr || !fabric->get("fabVersion", &level)) return endWith(ERR_INVALID_PARAMETER, false);
        if (level < 22600 && levelChecked(tag)) return endWith(ERR_INVALID_ATTR, false);
    }

    pass.object = session->FindObject(pass.text.c_str());
    if (pass.object == nullptr) {
        if (findObjectThroughOwner(session, pass.entry) != 0) return endWith(ERR_NOT_FOUND, true);
        pass.object = session->FindObject(pass.text.c_str());
        if (pass.object == nullptr) return endWith(ERR_NOT_FOUND, false);
    }
    pass.object->get("ObjType", &pass.type);

    if (ownWrites(pass.type)) {
        int rc = apiCode(delegate(pass));
        if (rc != 0) {
            store(status, rc);
            return endWith(status, true);
        }
        return next();
    }
    if (pass.type == TYPE_FABRIC) {
        void* hdl = nullptr;
        pass.object->get("HDL", &hdl);
        pass.handle = static_cast<_CONX_DESCRIPTOR*>(hdl);
    } else {
        void* hdl = nullptr;
        int rc = GetCnxHdl(pass.object, &hdl);
        if (rc == ERR_INVALID_SESSION) return endWith(ERR_INVALID_SESSION, true);
        if (rc != 0) return endWith(ERR_CONX_FAILED, true);
        pass.handle = static_cast<_CONX_DESCRIPTOR*>(hdl);
    }
    if (pass.handle == nullptr) return endWith(ERR_CONX_FAILED, true);
    parseIdentifier(pass);
    // The tag handlers call the switch (and event management): the session
    // lock goes first, the reference stays.
    lock.release();
    pass.object = nullptr;

    Outcome out{End::Status, ERR_INVALID_PARAMETER};
    if (!attrwrite::zoningAttribute(pass, out) && !attrwrite::portAttribute(pass, out) &&
        !attrwrite::switchAttribute(pass, out))
        attrwrite::securityAttribute(pass, out);
    switch (out.end) {
    case End::Stop:
        return endWith(out.code != 0 ? apiCode(out.code) : status, false);
    case End::Status:
        if (out.code != 0) store(status, apiCode(out.code));
        return next();
    case End::Keep:
        return next();
    }
    return next();
}

int Int_AddAttributes(OID_t* list, unsigned long tag, void* value) {
    if (list == nullptr) {
        trace("Method Failed, Invalid NULL argument passed.", "AddAttributes", "");
        return ERR_INVALID_PARAMETER;
    }
    trace("Entering Method", "AddAttributes", [&] { return "AttributeTag=" + std::to_string(tag); });
    if (!InitializationMgr::isInitialized()) return ERR_API_NOT_INITIALIZED;
    if (tag == 0xb0225) return ERR_INVALID_ATTR;
    char address[16] = {};
    char const* checked = nullptr;
    if (attrwrite::isAddressTag(tag)) {
        char const* text = static_cast<char const*>(value);
        if (text == nullptr) return ERR_INVALID_PARAMETER;
        if (!objmodel::isGoodIpStr(text)) return ERR_INVALID_IP;
        std::strncpy(address, text, sizeof address - 1);
        checked = address;
    }
    int status = 0;
    bool anyPass = false;
    for (OID_t* entry = list; entry->oid[0] != '\0'; ++entry) {
        PassEnd end = onePass(*entry, tag, value, checked, status);
        anyPass = true;
        if (end.endCall) {
            if (end.exitTrace) trace("Exiting Method", "AddAttributes", "");
            return end.code;
        }
    }
    trace("Exiting Method", "AddAttributes", "");
    if (!anyPass) return ERR_INVALID_PARAMETER;
    return status;
}

// Turns what a write threw into its code: exhausted memory -2, a library
// exception its code (a session closed under the pass: -222).
template <class Body>
int guarded(Body body) {
    try {
        return body();
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    } catch (APIException const& e) {
        int code = apiCode(e.getCode());
        return code < 0 ? code : ERR_INVALID_SESSION;
    } catch (...) {
        return ERR_NO_MEMORY;
    }
}

}  // namespace

int findObjectThroughOwner(Session* session, OID_t const& oid) {
    if (session == nullptr) return ERR_NOT_FOUND;
    return session->BuildOwnerOf(oidText(oid)) == 0 ? 0 : ERR_NOT_FOUND;
}

bool is31FirmwarePort(Session* session, OID_t oid) {
    if (session == nullptr) return false;
    // The switch's record is built as every record is: its session locked,
    // given up while the build waits on the switch.
    session->LockSession();
    SessionLock held(session);
    callwindow::Allow unlockedCalls;
    sdd* port = session->FindObject(oidText(oid).c_str());
    std::string module = objmodel::firstSetMember(port, "setParent");
    sdd* parent = module.empty() ? nullptr : session->FindObject(module.c_str());
    std::string switchText = objmodel::firstSetMember(parent, "setParent");
    sdd* sw = switchText.empty() ? nullptr : session->FindObject(switchText.c_str());
    if (sw == nullptr) return false;
    unsigned short type = 0;
    if (!sw->get("ObjType", &type) || type != TYPE_SWITCH) return false;
    ObjTypeGeneric* record = nullptr;
    if (buildRecord(session, switchText, static_cast<uint32_t>(session->GetSessionID()), &record) != 0) return false;
    ObjTypeSwitch const* r = reinterpret_cast<ObjTypeSwitch const*>(record);
    std::string firmware(r->FirmwareVersion.text, strnlen(r->FirmwareVersion.text, sizeof r->FirmwareVersion.text));
    orvFreeObject(record);
    return firmware.find("v3.1") != std::string::npos;
}

extern "C" {

int AddAttributes(OID_t* pOIDList, unsigned long ulTag, void* pValue) {
    if (!InitializationMgr::isInitialized()) {
        trace("Method Failed, API not initialized.", "AddAttributes", "");
        return ERR_API_NOT_INITIALIZED;
    }
    ApiCallGuard guard;
    if (!guard.admitted()) return guard.refusal();
    return guarded([&] { return Int_AddAttributes(pOIDList, ulTag, pValue); });
}

int AddObjectAttributes(OID_t* pOID, unsigned long ulTag, void* pValue) {
    if (!InitializationMgr::isInitialized()) {
        trace("Method Failed, API not initialized.", "AddObjectAttributes", "");
        return ERR_API_NOT_INITIALIZED;
    }
    ApiCallGuard guard;
    if (!guard.admitted()) return guard.refusal();
    if (pOID == nullptr) {
        trace("Method Failed, Invalid NULL argument passed.", "AddObjectAttributes", "");
        return ERR_INVALID_PARAMETER;
    }
    return guarded([&] {
        OID_t list[2];
        std::memset(list, 0, sizeof list);
        std::memcpy(list[0].oid, pOID->oid, sizeof list[0].oid - 1);
        list[0].sessionId = pOID->sessionId;
        trace("Entering Method", "AddObjectAttributes",
              [&] { return "TargetOid=" + oidText(list[0]) + " AttributeTag=" + std::to_string(ulTag); });
        int rc = Int_AddAttributes(list, ulTag, pValue);
        trace("Exiting Method", "AddObjectAttributes", "");
        return rc;
    });
}

}  // extern "C"
