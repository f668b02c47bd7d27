#include "zelt/objects/SecureManager.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "connection/InstanceHolder.h"
#include "foundation/AtomicSetting.h"
#include "foundation/AttributeUtil.h"
#include "foundation/CallWindow.h"
#include "foundation/LogManager.h"
#include "foundation/ObjID.h"
#include "foundation/WWNAddress.h"
#include "foundation/WWNBytes.h"
#include "foundation/sdd.h"
#include "rpc/CallDeadline.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/SecurityCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/admin/SecurePolicyText.h"
#include "zelt/admin/SecureSAN.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/session/Session.h"

ORV_INSTANCE_HOLDER(SecureManager)

namespace {

const int KIND = Session::TRANSACTION_SECURITY;

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_INVALID_OBJ = -13;
const int ERR_BAD_OBJECT = -17;
const int ERR_NO_TRANSACTION = -40;
const int ERR_COMMIT_TRANSACTION = -55;
const int ERR_ACCESS_ERROR = -56;
const int ERR_SEC_NOT_PRIMARY_FCS = -59;
const int ERR_SEC_COMMAND = -64;
const int ERR_SEC_DB_BUSY = -65;
const int ERR_NOT_TRANSACTION_OWNER = -203;
const int ERR_RECONNECTED_TRANS_ABORTED = -226;
const int ERR_INVALID_SESSION = -222;
// The switch-call code of a policy set reply that holds no policy.
const int SWC_NO_POLICY_LIST = -10302;

const unsigned short TYPE_SWITCH = 2;
const unsigned short TYPE_SCAPS = 32;
const unsigned short TYPE_ACTIVE_SET = 33;
const unsigned short TYPE_ACTIVE_POLICY = 34;
const unsigned short TYPE_DEFINED_SET = 48;
const unsigned short TYPE_DEFINED_POLICY = 49;

AtomicSetting<uint32_t> stabilityPause{5000};
AtomicSetting<uint32_t> stabilityTestCount{6};
std::mutex accountMutex;
std::string& accountName() {
    static std::string account = "admin";
    return account;
}

// Known names, in the order they are tested; DCC names are compared on their
// first 10 characters.
const char* const kKnownNames[] = {"FCS_POLICY",  "SES_POLICY",    "MS_POLICY",    "SERIAL_POLICY", "FRONTPANEL_POLICY",
                                   "SCC_POLICY",  "DCC_POLICY",    "RSNMP_POLICY", "WSNMP_POLICY",  "TELNET_POLICY",
                                   "HTTP_POLICY", "API_POLICY",    "OPTIONS_POLICY"};

// Overwrites memory that held a password (volatile, so the writes stay).
void wipe(std::string& s) {
    volatile char* p = &s[0];
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

// The active or defined policy set text of the switch, split at "|" (no
// entries when the switch lists no policy); false with the translated code
// when it cannot be read.
struct PolicyEntries {
    int count = 0;
    char** entries = nullptr;
    ~PolicyEntries() { freePolicyStrSet(count, entries); }
};

int readPolicySet(_CONX_DESCRIPTOR* handle, uint32_t selector, PolicyEntries& out) {
    char* text = nullptr;
    int rc = getPolicySet(handle, &text, selector);
    if (rc == SWC_NO_POLICY_LIST) return 0;
    if (rc != 0) return errTranslation(rc);
    getPolicyStrSet(&out.count, text, &out.entries);
    freeMemoryObject(text);
    return 0;
}

// The defined policy set as the switch lists it (empty when it lists none):
// 0, or the translated code.
int definedPolicies(_CONX_DESCRIPTOR* handle, std::string& out) {
    out.clear();
    char* text = nullptr;
    int rc = getPolicySet(handle, &text, 0);
    if (rc == SWC_NO_POLICY_LIST) return 0;
    if (rc != 0) return errTranslation(rc);
    if (text != nullptr) out = text;
    freeMemoryObject(text);
    return 0;
}

// The policies of a set as the switch lists them (selector 0 the defined
// set, 1 the active one), without the "PRIMARY" entry an active set starts
// with once the fabric has settled: 0, or the translated code.
int policyEntries(_CONX_DESCRIPTOR* handle, uint32_t selector, std::vector<std::string>& out) {
    out.clear();
    PolicyEntries set;
    int rc = readPolicySet(handle, selector, set);
    if (rc != 0) return rc;
    for (int i = 0; i < set.count; ++i) {
        if (set.entries[i] == nullptr) continue;
        std::vector<std::string> fields = secpolicy::splitFields(set.entries[i], ";");
        if (!fields.empty() && fields[0] == "PRIMARY") continue;
        out.push_back(set.entries[i]);
    }
    return 0;
}

// The fabric's policy version stamp: 0, or the translated code.
int versionStamp(_CONX_DESCRIPTOR* handle, std::string& out) {
    char stamp[128];
    int rc = getSecVersionStamp(handle, stamp);
    if (rc != 0) return errTranslation(rc);
    out.assign(stamp, strnlen(stamp, sizeof stamp));
    return 0;
}

// A ticket for the security transaction about to start on the session's
// primary connection, which logs in anew first when it was found gone; null
// without a connection.
std::shared_ptr<TransactionTicket> openTicket(_CONX_DESCRIPTOR* handle) {
    BorrowedRPCConn conn(handle, true);
    if (conn.get() == nullptr) return nullptr;
    conn.get()->reviveIfGone();
    return conn.get()->openTransaction();
}

bool reviveConnection(_CONX_DESCRIPTOR* handle) {
    BorrowedRPCConn conn(handle, true);
    return conn.get() != nullptr && conn.get()->reviveIfGone();
}

// The login that carried the session's security transaction has ended.
bool loginLost(Session* s) {
    std::shared_ptr<TransactionTicket> ticket = s->GetTransactionTicket(KIND);
    return ticket && ticket->lost();
}

void traceLoss(Session* s, char const* during, char const* outcome) {
    LogManager::tracef(Vstl_Session, "Security transaction of session %lu lost during %s: %s", s->GetSessionID(),
                       during, outcome);
}

template <class T>
void bindLevel(sdd* object, Session* session) {
    if (object != nullptr) bindIfNone<T>(object, session, 0);
}

}  // namespace

SecureManager* SecureManager::instance() { return holderSecureManager().create(); }
void SecureManager::dispose() { holderSecureManager().destroy(); }

void SecureManager::setAdminAccount(std::string const& account) {
    std::lock_guard<std::mutex> hold(accountMutex);
    accountName() = account;
}
std::string SecureManager::adminAccount() {
    std::lock_guard<std::mutex> hold(accountMutex);
    return accountName();
}
void SecureManager::setStabilityPauseMs(uint32_t ms) { stabilityPause.set(ms); }
uint32_t SecureManager::stabilityPauseMs() { return stabilityPause.get(); }
void SecureManager::setStabilityTests(uint32_t tests) { stabilityTestCount.set(tests); }
uint32_t SecureManager::stabilityTests() { return stabilityTestCount.get(); }

bool SecureManager::isTransactionLocked(Session* s) { return s != nullptr && s->IsTransactionLocked(KIND); }
void SecureManager::setTransactionLock(Session* s) { if (s != nullptr) s->SetTransactionLock(KIND); }
void SecureManager::clearTransactionLock(Session* s) { if (s != nullptr) s->ClearTransactionLock(KIND); }
bool SecureManager::isTransactionDirty(Session* s) { return s != nullptr && s->IsTransactionDirty(KIND); }
void SecureManager::clearTransactionDirty(Session* s) { if (s != nullptr) s->ClearTransactionDirty(KIND); }
void SecureManager::setTransactionDirty(Session* s) { if (s != nullptr) s->SetTransactionDirty(KIND); }
bool SecureManager::isTransactionCommitted(Session* s) { return s != nullptr && s->IsTransactionCommitted(KIND); }
void SecureManager::clearTransactionCommit(Session* s) { if (s != nullptr) s->ClearTransactionCommit(KIND); }
void SecureManager::setTransactionCommit(Session* s) { if (s != nullptr) s->SetTransactionCommit(KIND); }

void SecureManager::endTransaction(Session* s) {
    if (s == nullptr) return;
    s->ClearTransactionLock(KIND);
    s->ClearTransactionDirty(KIND);
    s->SetTransactionCommit(KIND);
    s->DropPendingPolicies();
}

bool SecureManager::transactionLost(Session* s) {
    if (s == nullptr || !s->IsTransactionLocked(KIND)) return false;
    // The loss may be announced on the thread whose call lost the login,
    // which still holds the connection that a holder of the session's lock
    // may be waiting for: the policies are dropped without waiting for that
    // lock, before anything else runs under it (a new transaction's start
    // included, which is why the drop is asked for before the transaction
    // ends here).
    s->DropPendingPoliciesWhenFree();
    s->ClearTransactionLock(KIND);
    s->ClearTransactionDirty(KIND);
    s->SetTransactionCommit(KIND);
    s->MarkTransactionLost(KIND);
    return true;
}

int SecureManager::lostTransaction(Session* s, char const* during) {
    traceLoss(s, during, "the login carrying it ended; the call answers -226");
    transactionLost(s);
    return ERR_RECONNECTED_TRANS_ABORTED;
}

int SecureManager::isNameKnown(char const* name) {
    if (name == nullptr) return 1;
    for (char const* known : kKnownNames) {
        bool dcc = std::strcmp(known, "DCC_POLICY") == 0;
        if (dcc ? std::strncmp(name, known, 10) == 0 : std::strcmp(name, known) == 0) return 0;
    }
    return 1;
}

int SecureManager::addSecurityMembers(Session* s, sdd* policy, void* members) {
    return changeMembers(s, policy, members, true);
}
int SecureManager::removeSecurityMembers(Session* s, sdd* policy, void* members) {
    return changeMembers(s, policy, members, false);
}

int SecureManager::changeMembers(Session* s, sdd* policy, void* members, bool add) {
    TransactionCalls inTransaction;
    std::string name = objmodel::textAttr(policy, "PolicyName");
    if (name.empty()) return ERR_BAD_OBJECT;
    if (s == nullptr || members == nullptr || name.size() > MAX_POLICY_NAME) return ERR_INVALID_PARAMETER;
    if (!isTransactionLocked(s)) return ERR_NO_TRANSACTION;
    if (loginLost(s)) return lostTransaction(s, add ? "a member addition" : "a member removal");
    int count = 0;
    char* text = nullptr;
    if (isNameKnown(name.c_str()) == 0) getSetFromOIDSet(s, &count, name.c_str(), members, &text);
    if (text == nullptr) return ERR_INVALID_PARAMETER;
    _CONX_DESCRIPTOR* handle = s->GetConxHandle();
    int rc;
    {
        callwindow::Allow unlockedCalls;  // the switch is waited for with the session's lock given up
        rc = add ? addPolicyMembers(handle, name.c_str(), count, text)
                 : removePolicyMembers(handle, name.c_str(), count, text);
    }
    std::free(text);
    if (loginLost(s)) return lostTransaction(s, add ? "a member addition" : "a member removal");
    if (rc != 0) return errTranslation(rc);
    setTransactionDirty(s);
    clearTransactionCommit(s);
    return 0;
}

int SecureManager::createSecurityObject(sdd* fabric, void* handle, ObjTypeGeneric* templ, OID_t* oid) {
    TransactionCalls inTransaction;
    uint32_t counter = 0;
    if (fabric == nullptr || !fabric->get("FabricCounter", &counter)) return ERR_INVALID_OBJ;
    if (templ == nullptr || templ->objType != TYPE_DEFINED_POLICY) return ERR_INVALID_OBJ;
    Session* s = fabric->getVerObj() != nullptr ? fabric->getVerObj()->GetSession() : nullptr;
    if (s == nullptr) return ERR_INVALID_OBJ;
    std::string capsText = objmodel::firstSetMember(fabric, "setSecurityCapabilities");
    sdd* caps = capsText.empty() ? nullptr : s->FindObject(capsText);
    std::string definedText = objmodel::firstSetMember(caps, "setDefinedPolicySet");
    sdd* definedSet = definedText.empty() ? nullptr : s->FindObject(definedText);
    if (caps == nullptr || definedSet == nullptr) return ERR_INVALID_OBJ;
    if (!isTransactionLocked(s)) return ERR_NO_TRANSACTION;
    if (loginLost(s)) return lostTransaction(s, "a policy creation");
    ObjTypeSecurityPolicy* t = reinterpret_cast<ObjTypeSecurityPolicy*>(templ);
    if (t->PolicyName == nullptr) return ERR_INVALID_OBJ;
    if (strnlen(t->PolicyName, MAX_POLICY_NAME + 1) > MAX_POLICY_NAME) return ERR_INVALID_PARAMETER;
    std::string name = t->PolicyName;

    unsigned char wwn[8];
    if (getPolicyWWN(name.c_str(), 1, counter, &wwn) == 0) return ERR_INVALID_PARAMETER;
    // A policy the session did not know before exists only in the
    // transaction until it is committed.
    bool const known = s->FindObject(ObjID(static_cast<uint32_t>(s->GetSessionID()), TYPE_DEFINED_POLICY,
                                           WWNAddress(wwn))) != nullptr;
    sdd* object = s->CreateObject(TYPE_DEFINED_POLICY, wwn);
    if (object == nullptr) return ERR_INVALID_OBJ;
    bindLevel<SecurityPolicy>(object, s);
    if (isNameKnown(name.c_str()) != 0) return ERR_INVALID_PARAMETER;

    int count = 0;
    char* text = nullptr;
    bool none = t->PolicyMemberSet == nullptr || t->PolicyMemberSet[0].oid[0] == '\0';
    if (!none) {
        getSetFromOIDSet(s, &count, name.c_str(), t->PolicyMemberSet, &text);
        if (text == nullptr) return ERR_INVALID_PARAMETER;  // a member that would change the policy text
    }
    int rc;
    {
        // The switch is waited for with the session's lock given up; what
        // was found above stays in memory meanwhile (the session's graveyard).
        callwindow::Allow unlockedCalls;
        rc = createPolicy(static_cast<_CONX_DESCRIPTOR*>(handle), name.c_str(), none ? 0 : count,
                          none ? "EMPTY" : text);
    }
    std::free(text);
    if (loginLost(s)) {
        // The policy's object was made for a policy the switch no longer has.
        if (!known) {
            std::string made = objmodel::textAttr(object, "OID");
            s->DeleteObject(made);
        }
        return lostTransaction(s, "a policy creation");
    }
    if (rc != 0) return errTranslation(rc);
    setTransactionDirty(s);
    clearTransactionCommit(s);
    object->add("PolicyName", name);
    object->addSet("setParent", definedSet);
    if (!known) s->AddPendingPolicy(objmodel::textAttr(object, "OID"));
    if (oid != nullptr) kvr::setOid(*oid, objmodel::textAttr(object, "OID"), static_cast<uint32_t>(s->GetSessionID()));
    return 0;
}

int SecureManager::deleteObject(Session* s, sdd* policy) {
    TransactionCalls inTransaction;
    if (s == nullptr) return ERR_INVALID_PARAMETER;
    if (loginLost(s)) return lostTransaction(s, "a policy deletion");
    std::string name = objmodel::textAttr(policy, "PolicyName");
    int rc;
    {
        callwindow::Allow unlockedCalls;  // the switch is waited for with the session's lock given up
        rc = deletePolicy(s->GetConxHandle(), name.c_str());
    }
    if (loginLost(s)) return lostTransaction(s, "a policy deletion");
    if (rc != 0) return errTranslation(rc);
    setTransactionDirty(s);
    clearTransactionCommit(s);
    return 0;
}

bool SecureManager::primaryFcsSwitches(Session* s, std::vector<sdd*>& out) {
    PolicyEntries active;
    if (readPolicySet(s->GetConxHandle(), 1, active) != 0) return false;
    for (int i = 0; i < active.count; ++i) {
        std::vector<std::string> fields = secpolicy::splitFields(active.entries[i], ";");
        if (fields.empty() || fields[0] != "PRIMARY") continue;
        // Only the first WWN after "PRIMARY" names the primary server.
        if (fields.size() < 2 || fields[1].compare(0, 5, "EMPTY") == 0) continue;
        __wwn w;
        unPrettyWWN(fields[1].c_str(), &w);
        sdd* sw = s->CreateObject(TYPE_SWITCH, w.bytes);
        if (sw != nullptr) out.push_back(sw);
    }
    return true;
}

bool SecureManager::isFabricStable(Session* s) {
    if (s == nullptr) return false;
    _CONX_DESCRIPTOR* handle = s->GetConxHandle();
    if (handle == nullptr) return false;
    int32_t status[2] = {0, 0};
    if (getSecDBStatus(handle, status) != 0 || status[0] == 1 || status[0] == -2) return false;
    std::vector<sdd*> primaries;
    if (!primaryFcsSwitches(s, primaries)) return false;
    std::string proxy = s->GetProxySwitchOIDText();
    for (sdd* sw : primaries)
        if (objmodel::textAttr(sw, "OID") == proxy) return true;
    return false;
}

int SecureManager::addAttribute(Session* s, unsigned long tag, void* value) {
    if (s == nullptr) return ERR_INVALID_PARAMETER;
    TransactionCalls inTransaction;
    _CONX_DESCRIPTOR* handle = s->GetConxHandle();
    switch (tag) {
        case TAG_TRANSACTION_ACTIVE: {
            if (value == nullptr) return ERR_INVALID_PARAMETER;
            short on = *static_cast<short*>(value);
            if (on == 1) {
                if (isTransactionLocked(s) && !loginLost(s)) return 0;
                // A transaction whose login ended is over; a new one starts.
                if (isTransactionLocked(s)) transactionLost(s);
                std::shared_ptr<TransactionTicket> ticket = openTicket(handle);
                if (!ticket) return ERR_ACCESS_ERROR;  // no connection to tie it to
                s->SetTransactionTicket(KIND, ticket);
                int rc = startMpsChange(handle);
                if (rc != 0) {
                    // Refused, or no usable reply (the login then ended, and
                    // whatever the start opened went with it).
                    if (ticket && ticket->lost()) traceLoss(s, "its start", "no usable reply, nothing stays open");
                    s->CloseTransactionTicket(KIND);
                    return errTranslation(rc);
                }
                setTransactionLock(s);
                return 0;
            }
            if (on != 0) return ERR_INVALID_PARAMETER;
            // After a lost transaction the end has nothing left to do.
            if (!isTransactionLocked(s)) return s->TakeTransactionLost(KIND) ? 0 : ERR_NO_TRANSACTION;
            if (!loginLost(s)) {
                // Ending always discards the uncommitted changes first.
                (void)abortMpsChange(handle);
                int rc = endMpsChange(handle);
                if (!loginLost(s)) {
                    rc = rc == 0 ? 0 : errTranslation(rc);
                    if (rc != 0 && rc != ERR_NOT_TRANSACTION_OWNER) return rc;
                    s->CloseTransactionTicket(KIND);
                    endTransaction(s);
                    return 0;
                }
            }
            // The login ended: the switch dropped the uncommitted changes
            // and the transaction with it, which is what the end asks for.
            traceLoss(s, "its end", "the switch dropped it with the login; the end answers 0");
            endTransaction(s);
            s->TakeTransactionLost(KIND);  // this end was the one the loss leaves to do
            return 0;
        }
        case TAG_COMMIT_TRANSACTION: {
            if (value == nullptr || *static_cast<short*>(value) != 1) return ERR_INVALID_PARAMETER;
            if (!isTransactionLocked(s)) return ERR_NO_TRANSACTION;
            if (loginLost(s)) return lostTransaction(s, "a commit");
            // What a commit must leave on the switch, read before it when
            // there is anything to commit: a commit whose reply is lost is
            // checked against it.
            bool const changed = isTransactionDirty(s);
            std::string expected;
            bool const known = !changed || definedPolicies(handle, expected) == 0;
            if (loginLost(s)) return lostTransaction(s, "a commit");
            if (commitMpsChange(handle) != 0) {
                if (!loginLost(s)) return ERR_COMMIT_TRANSACTION;
                return commitOutcome(s, handle, changed, known, expected);
            }
            clearTransactionDirty(s);
            setTransactionCommit(s);
            s->ClearPendingPolicies();
            return 0;
        }
        case TAG_ACTIVATE_POLICY_SET: {
            bool const inTransaction = isTransactionLocked(s);
            if (inTransaction && loginLost(s)) return lostTransaction(s, "a policy activation");
            // What the activation is to put in force and the version stamp
            // it moves on, read before it: an activation whose reply is lost
            // is checked against them.
            std::vector<std::string> expected;
            std::string stamp;
            bool const known = policyEntries(handle, 0, expected) == 0 && versionStamp(handle, stamp) == 0;
            if (inTransaction && loginLost(s)) return lostTransaction(s, "a policy activation");
            int rc = activateMpsChange(handle);
            if (rc != 0) {
                rc = errTranslation(rc);
                bool const unanswered = inTransaction ? loginLost(s) : rc == ERR_ACCESS_ERROR;
                if (unanswered) rc = activationOutcome(s, handle, inTransaction, known, expected, stamp);
            }
            clearTransactionDirty(s);
            setTransactionCommit(s);
            if (rc != 0) return rc;
            uint32_t const tests = stabilityTestCount.get();
            for (uint32_t test = 1; !isFabricStable(s) && test < tests; ++test)
                std::this_thread::sleep_for(std::chrono::milliseconds(stabilityPause.get()));
            return 0;
        }
        case TAG_FCS_ADMIN_PASSWORD:
        case TAG_NON_FCS_ADMIN_PASSWORD:
            return changePassword(s, tag, value);
        default:
            return ERR_INVALID_PARAMETER;
    }
}

int SecureManager::commitOutcome(Session* s, _CONX_DESCRIPTOR* handle, bool changed, bool known,
                                 std::string const& expected) {
    // The commit got no usable reply and its login ended; the switch dropped
    // the transaction with it, keeping what was committed. Whether the
    // commit took is read from the switch: 0 only when it holds exactly
    // what the commit was to leave. The reading has a budget of its own,
    // whatever the lost commit spent.
    CallDeadline::Fresh reading;
    int outcome = 0;
    if (changed) {
        std::string now;
        if (!known || !reviveConnection(handle) || definedPolicies(handle, now) != 0)
            outcome = ERR_ACCESS_ERROR;  // not known
        else if (now != expected)
            outcome = ERR_RECONNECTED_TRANS_ABORTED;
    }
    if (outcome == 0) {
        // It took: the policies made in the transaction stay.
        s->ClearPendingPolicies();
        clearTransactionDirty(s);
    }
    traceLoss(s, "a commit",
              outcome == 0 ? "the switch holds what it committed; the commit answers 0"
              : outcome == ERR_ACCESS_ERROR ? "whether the commit took could not be read"
                                            : "the switch does not hold it; the commit answers -226");
    // A commit leaves the transaction open; the switch ended it with the
    // login, without the caller's end, whether the commit took or not: the
    // first end answers 0, as after any lost transaction.
    transactionLost(s);
    return outcome;
}

int SecureManager::activationOutcome(Session* s, _CONX_DESCRIPTOR* handle, bool inTransaction, bool known,
                                     std::vector<std::string> const& expected, std::string const& stamp) {
    // The activation got no usable reply; whether it took is read from the
    // switch on a new login when needed: 0 only when the policies in force
    // are the ones it was to activate and the version stamp moved on. The
    // reading has a budget of its own, whatever the lost activation spent.
    CallDeadline::Fresh reading;
    std::vector<std::string> active;
    std::string now;
    bool const read = known && reviveConnection(handle) && policyEntries(handle, 1, active) == 0 &&
                      versionStamp(handle, now) == 0;
    bool const took = read && active == expected && now != stamp;
    int const outcome = took ? 0 : read && inTransaction ? ERR_RECONNECTED_TRANS_ABORTED : ERR_ACCESS_ERROR;
    traceLoss(s, "a policy activation",
              took   ? "the switch holds the policies it activated; the activation answers 0"
              : read ? "the switch did not activate"
                     : "whether the activation took could not be read");
    if (!inTransaction) return outcome;
    // Inside the transaction the login carrying it ended: the transaction
    // is over, as after a commit whose reply was lost.
    transactionLost(s);
    return outcome;
}

int SecureManager::changePassword(Session* s, unsigned long tag, void* value) {
    if (value == nullptr) return ERR_INVALID_PARAMETER;
    size_t limit = tag == TAG_FCS_ADMIN_PASSWORD ? MAX_FCS_PASSWORD_VALUE : MAX_NON_FCS_PASSWORD_VALUE;
    char const* text = static_cast<char const*>(value);
    size_t length = strnlen(text, limit + 1);
    if (length > limit) return ERR_INVALID_PARAMETER;
    // The first two parts between runs of ":" (leading ones skipped) are the
    // two passwords; every copy is wiped before it is released.
    std::string copy(text, length);
    std::string parts[2];
    size_t found = 0;
    for (size_t at = 0; found < 2 && at < copy.size();) {
        size_t begin = copy.find_first_not_of(':', at);
        if (begin == std::string::npos) break;
        size_t end = copy.find(':', begin);
        if (end == std::string::npos) end = copy.size();
        parts[found++].assign(copy, begin, end - begin);
        at = end;
    }
    wipe(copy);
    int rc = ERR_INVALID_PARAMETER;
    if (found == 2) {
        std::string account = adminAccount();
        SecAccount a{&account[0], &parts[0][0]};
        SecAccount b{&account[0], &parts[1][0]};
        int sent = tag == TAG_FCS_ADMIN_PASSWORD ? changeFCSAdminPassword(s->GetConxHandle(), &a, &b)
                                                 : changeNonFCSPassword(s->GetConxHandle(), &a, &b);
        rc = sent == 0 ? 0 : errTranslation(sent);
    }
    wipe(parts[0]);
    wipe(parts[1]);
    return rc;
}

int SecureManager::getMemberCounts(char const* text) {
    if (text == nullptr) return 0;
    int n = strCount(text, "|");
    return n == 0 ? 0 : n - 1;
}

int SecureManager::translateSwitchErrCode(long status) {
    switch (status) {
        case -11:
        case -7:
            return ERR_SEC_NOT_PRIMARY_FCS;
        case -8:
            return ERR_NO_TRANSACTION;
        case -3:
            return -33;
        case -2:
            return ERR_SEC_DB_BUSY;
        case -1:
            return ERR_NO_MEMORY;
        default:
            return ERR_SEC_COMMAND;
    }
}

int SecureManager::createSCapsObejct(Session* s, sdd* fabric) {
    if (s == nullptr || fabric == nullptr) return 0;
    void const* raw = fabric->get("WWN");
    if (raw == nullptr) return 0;
    unsigned char wwn[8];
    std::memcpy(wwn, raw, 8);
    sdd* caps = s->CreateObject(TYPE_SCAPS, wwn);
    if (caps == nullptr) return 0;
    uint32_t state = 0;
    if (getMpsState(s->GetConxHandle(), &state) != 0) state = 0;
    if (!caps->setExists("setParent", fabric)) caps->addSet("setParent", fabric);
    if (!fabric->setExists("setSecurityCapabilities", caps)) fabric->addSet("setSecurityCapabilities", caps);
    bindLevel<SCapabilities>(caps, s);
    caps->clearSet("setActivePolicySet");
    caps->clearSet("setDefinedPolicySet");
    if (state == 0) return 0;
    struct SetKind {
        unsigned short type;
        char const* set;
        unsigned short activate;
    } kinds[] = {{TYPE_ACTIVE_SET, "setActivePolicySet", 1}, {TYPE_DEFINED_SET, "setDefinedPolicySet", 0}};
    for (SetKind const& k : kinds) {
        sdd* set = s->CreateObject(k.type, wwn);
        if (set == nullptr) continue;
        caps->addSet(k.set, set);
        if (!set->setExists("setParent", caps)) set->addSet("setParent", caps);
        if (!set->exists("ActivatePolicySet")) set->add("ActivatePolicySet", k.activate);
        if (k.type == TYPE_ACTIVE_SET)
            bindLevel<ActivePolicySet>(set, s);
        else
            bindLevel<DefinedPolicySet>(set, s);
    }
    return 0;
}

int SecureManager::getSecureCapabilities(Session* s, OID_t const& oid, ObjTypeSecurityCapabilities** out) {
    if (out != nullptr) *out = nullptr;
    if (s == nullptr) return ERR_INVALID_SESSION;
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    std::string id = kvr::oidText(oid);
    sdd* caps = s->FindObject(id);
    if (caps == nullptr) return ERR_INVALID_OBJ;
    _CONX_DESCRIPTOR* handle = s->GetConxHandle();
    // A connection whose login ended (a lost transaction) logs in anew: the
    // security server's requests are never retried.
    reviveConnection(handle);
    uint32_t state = 0;
    if (getMpsState(handle, &state) != 0) return ERR_ACCESS_ERROR;
    kvr::RecordBlock block;
    size_t fixed = block.reserve(sizeof(ObjTypeSecurityCapabilities));
    if (!block.allocate()) return ERR_NO_MEMORY;
    uint32_t session = static_cast<uint32_t>(s->GetSessionID());
    ObjTypeSecurityCapabilities* r = block.at<ObjTypeSecurityCapabilities>(fixed);
    r->objType = TYPE_SCAPS;
    kvr::setOid(r->oid, id, session);
    kvr::setOid(r->Owner, s->GetFabricOIDText(), session);
    std::strcpy(r->PolicyVersionStamp, "None");
    if (state != 1) {
        caps->add("SecureModeEnabled", static_cast<unsigned short>(0));
        caps->clearSet("setDefinedPolicySet");
        caps->clearSet("setActivePolicySet");
        caps->clearSet("setPrimaryFCS");
        *out = static_cast<ObjTypeSecurityCapabilities*>(block.release());
        return 0;
    }
    r->SecureModeEnabled = 1;
    caps->add("SecureModeEnabled", static_cast<unsigned short>(1));
    r->SecurityTransactionActive = isTransactionLocked(s) ? 1 : 0;
    r->CommitSecurityTransaction = isTransactionCommitted(s) ? 1 : 0;
    r->SecurityTransactionDirty = isTransactionDirty(s) ? 1 : 0;

    char stamp[128];
    if (getSecVersionStamp(handle, stamp) == 0) {
        std::string text(stamp, strnlen(stamp, sizeof stamp));
        caps->add("PolicyVersionStamp", text.c_str());
        std::strncpy(r->PolicyVersionStamp, text.c_str(), sizeof r->PolicyVersionStamp - 1);
    } else {
        caps->add("PolicyVersionStamp", "None");
    }
    int32_t status[2] = {0, 0};
    if (getSecDBStatus(handle, status) == 0 && (status[0] == 1 || status[0] == -2))
        r->SecDBStatus = static_cast<uint16_t>(status[0]);

    struct SetField {
        char const* set;
        OID_t* field;
        bool defined;
    } sets[] = {{"setDefinedPolicySet", &r->DefinedPolicySet, true}, {"setActivePolicySet", &r->ActivePolicySet, false}};
    for (SetField const& f : sets) {
        std::string member = objmodel::firstSetMember(caps, f.set);
        sdd* set = member.empty() ? nullptr : s->FindObject(member);
        if (set != nullptr) {
            if (f.defined)
                bindLevel<DefinedPolicySet>(set, s);
            else
                bindLevel<ActivePolicySet>(set, s);
        }
        kvr::setOid(*f.field, member, session);
    }

    std::vector<sdd*> primaries;
    primaryFcsSwitches(s, primaries);
    // Made anew once the switch has answered, with no switch call between:
    // another thread's build reading it meanwhile finds it as it was.
    caps->clearSet("setPrimaryFCS");
    std::string proxy = s->GetProxySwitchOIDText();
    for (sdd* sw : primaries) {
        std::string swText = objmodel::textAttr(sw, "OID");
        if (swText != proxy) {
            // Only the primary server's sessions may hold a security transaction.
            clearTransactionLock(s);
            clearTransactionDirty(s);
            clearTransactionCommit(s);
            r->SecurityTransactionActive = 0;
            r->CommitSecurityTransaction = 0;
            r->SecurityTransactionDirty = 0;
        } else {
            kvr::setOid(r->PrimaryFCS, swText, session);
            caps->addSet("setPrimaryFCS", sw);
        }
    }
    *out = static_cast<ObjTypeSecurityCapabilities*>(block.release());
    return 0;
}

int SecureManager::getSecurePolicySet(bool defined, Session* s, OID_t const& oid, ObjTypeSecurityPolicySet** out) {
    if (out != nullptr) *out = nullptr;
    if (s == nullptr) return ERR_INVALID_SESSION;
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    std::string id = kvr::oidText(oid);
    sdd* set = s->FindObject(id);
    if (set == nullptr) return ERR_INVALID_OBJ;
    sdd* fabric = s->FindFabricObject();
    uint32_t counter = 0;
    if (fabric == nullptr || !fabric->get("FabricCounter", &counter)) return ERR_INVALID_OBJ;
    PolicyEntries entries;
    reviveConnection(s->GetConxHandle());
    int rc = readPolicySet(s->GetConxHandle(), defined ? 0 : 1, entries);
    if (rc != 0) return rc;

    kvr::RecordBlock block;
    size_t fixed = block.reserve(sizeof(ObjTypeSecurityPolicySet));
    size_t list = block.reserve(sizeof(OID_t) * (static_cast<size_t>(entries.count) + 1));
    if (!block.allocate()) return ERR_NO_MEMORY;
    uint32_t session = static_cast<uint32_t>(s->GetSessionID());
    ObjTypeSecurityPolicySet* r = block.at<ObjTypeSecurityPolicySet>(fixed);
    r->objType = defined ? TYPE_DEFINED_SET : TYPE_ACTIVE_SET;
    kvr::setOid(r->oid, id, session);
    kvr::setOid(r->Owner, objmodel::firstSetMember(fabric, "setSecurityCapabilities"), session);
    r->ActivatePolicySet = defined ? 0 : 1;
    set->add("ActivatePolicySet", static_cast<unsigned short>(r->ActivatePolicySet));
    r->PolicySetOIDSet = block.at<OID_t>(list);

    // DCC policies are numbered afresh from 21 on every build of either set,
    // so the same policy keeps its identifier from one build to the next.
    int kind = defined ? 1 : 0;
    resetDccPolicyCounter(kind);
    int filled = 0;
    for (int i = 0; i < entries.count; ++i) {
        std::vector<std::string> fields = secpolicy::splitFields(entries.entries[i], ";");
        if (fields.empty() || fields[0].size() > MAX_POLICY_NAME) continue;
        unsigned char wwn[8];
        if (getPolicyWWN(fields[0].c_str(), kind, counter, &wwn) == 0) continue;
        sdd* policy = s->CreateObject(defined ? TYPE_DEFINED_POLICY : TYPE_ACTIVE_POLICY, wwn);
        if (policy == nullptr) continue;
        policy->add("PolicyName", fields[0]);
        policy->add("OwnerOID", id);
        kvr::setOid(r->PolicySetOIDSet[filled++], objmodel::textAttr(policy, "OID"), session);
        bindLevel<SecurityPolicy>(policy, s);
    }
    *out = static_cast<ObjTypeSecurityPolicySet*>(block.release());
    return 0;
}
