// Attribute writes of the zoning objects: the zoning transaction of a session
// (start, abandon, commit, validation) and the settings on the fabric's zoning
// capabilities object, zone set activation and deactivation, the clearing of
// the defined zone database, and the target, modifier and member type of a
// free zone member.
//
// Each command runs wholly under its session's zoning-state lock (zelt/session/
// ZoningLock.h), taken before the session's lock: the zoning engine's state
// (name maps, transaction log, caches, flags) changes only under it, and the
// zone-event path that reverts a transaction another party aborted takes the
// same lock, so it runs either wholly before or wholly after a command. The
// switch calls give the session's lock up while they wait (the frame allows
// it); what a command read from the session's objects before a call it finds
// again afterwards. A zoning access object is made for each switch operation
// and deleted right after it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "foundation/APIException.h"
#include "foundation/LogManager.h"
#include "foundation/sdd.h"
#include "zelt/access/AttributeWrites.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionLock.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/session/ZoningLock.h"
#include "zelt/zoning/ZoningAccessCall.h"
#include "zelt/zoning/ZoningEditSupport.h"
#include "zelt/zoning/ZoningReadBack.h"
#include "zelt/zoning/ZoningSwitchUndo.h"
#include "zelt/zoning/ZoningUtil.h"
#include "zoning/ZIRE_ZoningAccess_Ifc.h"
#include "zoning/ZIRE_ZoningException.h"
#include "zoning/ZireCall.h"
#include "zelt/objects/ObjectModelUtil.h"

namespace attrwrite {

namespace {

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_INVALID_FABRIC = -5;
const int ERR_BAD_OBJECT = -17;
const int ERR_NOT_FOUND = -21;
const int ERR_INVALID_ZONESET = -27;
const int ERR_INVALID_ZONEDB = -28;
const int ERR_INVALID_ZONECAPS = -29;
const int ERR_NO_TRANSACTION = -40;
const int ERR_ACCESS_ERROR = -56;
const int ERR_TRANSACTION_IN_PROGRESS = -66;
const int ERR_VERSION_NOTSUPPORTED = -73;
const int ERR_NOT_MODIFIABLE = -77;

const unsigned short TYPE_ZONESET = 11;
const unsigned short TYPE_ZONEMEMBER = 22;
const unsigned short TYPE_FULLZONEDB = 24;
const unsigned short TYPE_ACTIVEZONEDB = 25;

const int TRANSACTION_ZONING = 1;

// ---- switch operations ----------------------------------------------------------

// What one zoning access operation gave: done, the access layer's exception
// (its code), or a code of its own (no access object, memory, a library
// exception such as a closed session's connection).
struct SwitchResult {
    enum Kind { Done, Zire, Failed } kind = Done;
    int code = 0;
    bool done() const { return kind == Done; }
    // The access layer's "not supported at this level".
    bool unsupported() const { return kind == Zire && code == ZIRE_ERR_NOT_SUPPORTED; }
    // The API code of a failure.
    int apiCode() const { return kind == Zire ? ZoningUtil::convertZireErrorToZeltError(code) : code; }
};

// Runs op on an access object of the level over the handle; the object is
// deleted right after the operation, also when it throws.
template <class Op>
SwitchResult onSwitch(EnumProxyVersion level, void* handle, Op&& op) {
    int zire = 0;
    int rc = zoningcall::accessCall(level, handle, &zire, std::forward<Op>(op));
    if (rc == 0) return SwitchResult{};
    if (rc == zoningcall::ZIRE_FAILED) return {SwitchResult::Zire, zire};
    return {SwitchResult::Failed, rc};
}

// ---- the login carrying the transaction ---------------------------------------------

// The session's open zoning transaction is tied to the login that opened it
// (rpc/TransactionTicket.h); null: no transaction open, or none the switch
// keeps (a level without transactions).
std::shared_ptr<TransactionTicket> ticketOf(Session* session) {
    sdd* fabric = session->FindFabricObject();
    sdd* caps = session->FindObject(objmodel::firstSetMember(fabric, "setZoningCapabilities").c_str());
    unsigned short active = 0;
    if (caps == nullptr || !caps->get("ZoneTransactionActive", &active) || active != 1) return nullptr;
    return session->GetTransactionTicket(TRANSACTION_ZONING);
}

// onSwitch for an operation of the open transaction: nothing is sent once
// the login carrying it has ended; *lost tells whether it ended before or
// during the operation.
template <class Op>
SwitchResult onTransaction(EnumProxyVersion level, void* handle, std::shared_ptr<TransactionTicket> const& ticket,
                           bool* lost, Op&& op) {
    bool unsent = false;
    SwitchResult r = zoningedit::sendWhileOpen(
        ticket, &unsent, [&](auto&& call) { return onSwitch(level, handle, call); }, op);
    *lost = ticket && (unsent || ticket->lost());
    return r;
}

void traceTransaction(Session* session, char const* what) {
    LogManager::tracef(Vstl_Zoning, "Zoning transaction of session %lu: %s", session->GetSessionID(), what);
}

using zoningreadback::Learned;

// ---- the pass's object under the session lock ----------------------------------------

// Holds the pass's session's zoning-state lock for the whole command, and its
// session lock inside it (given up while a switch call waits).
class Locked {
public:
    explicit Locked(Pass const& pass) : pass_(pass), zoning_(pass.session) {
        pass.session->LockSession();
        held_.setSession(pass.session);
    }
    Session* session() const { return pass_.session; }
    // The pass's object, found anew (null when gone).
    sdd* object() const { return pass_.session->FindObject(pass_.text.c_str()); }
    sdd* find(std::string const& oid) const { return oid.empty() ? nullptr : pass_.session->FindObject(oid.c_str()); }
    ZoningUtil zoning() const { return ZoningUtil(pass_.session); }
    EnumProxyVersion level() const { return ZoningUtil(pass_.session).getZireProxyVersion(pass_.text); }

private:
    Pass const& pass_;
    ZoningHold zoning_;
    SessionLock held_;
};

bool flag(sdd const* object, char const* name, unsigned short* value) {
    return object != nullptr && object->get(name, value);
}

void setFlag(sdd* object, char const* name, unsigned short value) {
    if (object != nullptr) object->add(name, value);
}

// ---- the start of a transaction, one per fabric at a time ---------------------------------

// Fabrics whose zoning transaction a session is starting right now. A start
// claims its fabric before it checks the other sessions and holds the claim
// until its own lock bit is set (or the start failed), so of two sessions
// starting at once one sees the other's claim or its lock bit.
std::mutex g_startsMutex;
std::set<std::string> g_starts;

class StartClaim {
public:
    explicit StartClaim(std::string fabric) : fabric_(std::move(fabric)) {
        std::lock_guard<std::mutex> hold(g_startsMutex);
        held_ = g_starts.insert(fabric_).second;
    }
    ~StartClaim() {
        if (!held_) return;
        std::lock_guard<std::mutex> hold(g_startsMutex);
        g_starts.erase(fabric_);
    }
    StartClaim(StartClaim const&) = delete;
    StartClaim& operator=(StartClaim const&) = delete;
    bool held() const { return held_; }

private:
    std::string fabric_;
    bool held_ = false;
};

// The switch reports a rollback it received as an aborted transaction to
// the event receiver registered for the session; the abort count tells that
// report from another party's abort. A rollback that did not reach the
// switch (a level without transactions), or a session with no receiver
// registered, gets no report, and a count raised for it would swallow the
// next real abort (or the clean-up after a lost connection).
//
// The count is raised before the rollback is sent: the session's lock is
// given up while the call waits on the switch, and the report may arrive
// then; it must find the count raised, or it would be taken for another
// party's abort and the late raise would swallow the next real one. The
// raise is taken back when the rollback did not reach the switch (or the
// call never finished).
class OwnRollbackCount {
public:
    explicit OwnRollbackCount(Session* session) : session_(session), raised_(session->eventTurnedOn()) {
        if (raised_) session_->incZoneTransactionAbortCount();
    }
    ~OwnRollbackCount() {
        if (raised_) session_->decZoneTransactionAbortCount();
    }
    OwnRollbackCount(OwnRollbackCount const&) = delete;
    OwnRollbackCount& operator=(OwnRollbackCount const&) = delete;
    // The rollback's outcome: a rollback that reached the switch keeps the
    // count raised for its report, and so does one whose reply was lost
    // (the switch may have carried it out and report it late).
    void settle(SwitchResult const& rollback, bool replyLost = false) {
        if (rollback.done() || replyLost) raised_ = false;
    }

private:
    Session* session_;
    bool raised_;
};

// Rolls back what a failed start opened: the switch's transaction (unless
// its login ended: the switch dropped it then), flag, lock and caches.
void undoStart(Locked const& l, sdd* caps, EnumProxyVersion level) {
    std::shared_ptr<TransactionTicket> const ticket = ticketOf(l.session());
    if (!ticket || ticket->open()) {
        OwnRollbackCount count(l.session());
        bool lost = false;
        SwitchResult r = onTransaction(level, l.session()->GetConxHandle(), ticket, &lost,
                                       [](ZIRE_ZoningAccess_Ifc& a) { a.TransactionRollback(); });
        count.settle(r);
        if (r.done()) l.session()->CloseTransactionTicket(TRANSACTION_ZONING);
    }
    traceTransaction(l.session(), "a start that could not read the zone databases is rolled back");
    setFlag(caps, "ZoneTransactionActive", 0);
    setFlag(caps, "ZoneTransactionDirty", 0);
    l.session()->ClearTransactionLock(TRANSACTION_ZONING);
    std::string const fabric = l.session()->GetFabricOIDText();
    if (fabric.empty()) return;
    ZoningUtil zoning = l.zoning();
    zoning.clearCachedContentsForFabric(fabric, true);
    zoning.clearCachedContentsForFabric(fabric, false);
}

Outcome startTransaction(Pass& pass) {
    std::string const fabric = pass.session->GetFabricOIDText();
    if (fabric.empty()) return stop(ERR_INVALID_ZONECAPS);
    StartClaim claim(fabric);
    if (!claim.held()) return stop(ERR_TRANSACTION_IN_PROGRESS);
    try {
        // Another session may have opened one since the frame looked.
        if (SessionMgr::GetSessionMgr()->checkFabricZoningTransactionStatus(&pass.entry))
            return stop(ERR_TRANSACTION_IN_PROGRESS);
    } catch (APIException const&) {
        return stop(ERR_ACCESS_ERROR);
    }

    Locked l(pass);
    sdd* caps = l.object();
    unsigned short active = 0;
    if (!flag(caps, "ZoneTransactionActive", &active)) return stop(ERR_BAD_OBJECT);
    if (active == 1) return stop(ERR_TRANSACTION_IN_PROGRESS);
    EnumProxyVersion const level = l.level();
    // The transaction is tied to the login the start goes out on: from the
    // start on, every call of that login is sent once.
    std::shared_ptr<TransactionTicket> ticket;
    SwitchResult r = onSwitch(level, pass.handle, [&](ZIRE_ZoningAccess_Ifc& a) {
        ticket = zire::rpcOf(a, "TransactionStart")->openTransaction();
        l.session()->SetTransactionTicket(TRANSACTION_ZONING, ticket);
        a.TransactionStart();
    });
    if (!r.done()) {
        // Refused, a level without transactions, or no usable reply: then
        // the login ended, and whatever the start opened went with it.
        if (ticket && ticket->lost()) traceTransaction(l.session(), "its start got no usable reply; nothing stays open");
        l.session()->CloseTransactionTicket(TRANSACTION_ZONING);
        if (!r.unsupported()) return stop(r.apiCode());
        // The transaction exists in the session alone: no login to watch.
        l.session()->SetTransactionTicket(TRANSACTION_ZONING, nullptr);
    }
    setFlag(caps, "ZoneTransactionActive", 1);
    l.session()->SetTransactionLock(TRANSACTION_ZONING);

    ZoningUtil zoning = l.zoning();
    // A new transaction: nothing of an earlier one is left to tell or judge.
    zoning.transactionEndSettled();
    if (ZoningTransactionState* state = zoning.getTransactionState()) state->forgetChanges();
    int rc = zoning.startZoningCache(pass.handle, fabric, false);
    if (rc == 0) rc = zoning.startZoningCache(pass.handle, fabric, true);
    // The databases must be read on the transaction's login.
    if (rc == 0 && ticket && !ticket->open() && r.done()) rc = ERR_ACCESS_ERROR;
    if (rc != 0) {
        // Nothing can be edited without the databases: the start is undone
        // rather than left open on the switch and in the session.
        undoStart(l, l.object(), level);
        return stop(rc);
    }
    return keep();
}

Outcome abandonTransaction(Pass& pass) {
    Locked l(pass);
    sdd* caps = l.object();
    unsigned short active = 0;
    if (!flag(caps, "ZoneTransactionActive", &active)) return stop(ERR_BAD_OBJECT);
    // A transaction that was lost is over already: nothing is sent, and the
    // caller has ended it.
    if (active == 0) {
        bool const lost = l.session()->TakeTransactionLost(TRANSACTION_ZONING) | l.zoning().transactionLostUnabandoned();
        l.zoning().transactionEndSettled();
        return lost ? keep() : stop(ERR_NO_TRANSACTION);
    }
    std::shared_ptr<TransactionTicket> const ticket = ticketOf(l.session());
    bool lost = ticket && !ticket->open();
    if (!lost) {
        OwnRollbackCount count(l.session());
        SwitchResult r = onTransaction(l.level(), pass.handle, ticket, &lost,
                                       [](ZIRE_ZoningAccess_Ifc& a) { a.TransactionRollback(); });
        count.settle(r, lost);
        if (!lost && !r.done() && !r.unsupported()) return stop(r.apiCode());
        // A switch that keeps no transaction rolls nothing back: the objects
        // the transaction touched are put back as it found them.
        if (r.unsupported()) {
            int rc = zoningundo::restore(l.session(), l.level(), pass.handle);
            if (rc != 0) return stop(rc);
        }
    }
    // The login ended (before or during the rollback): the switch dropped
    // the transaction with it, which is what the abandon asks for.
    if (lost) traceTransaction(l.session(), "its login ended; the abandon ends it in the session and answers 0");
    else l.session()->CloseTransactionTicket(TRANSACTION_ZONING);
    caps = l.object();
    setFlag(caps, "ZoneTransactionActive", 0);
    setFlag(caps, "ZoneTransactionDirty", 0);
    std::string const fabric = l.session()->GetFabricOIDText();
    if (fabric.empty()) return stop(ERR_BAD_OBJECT);
    ZoningUtil zoning = l.zoning();
    zoning.zoneRevertTransaction(fabric);
    zoning.zoneEndTransactionAfterRevert(fabric);
    zoning.transactionEndSettled();
    l.session()->ClearTransactionLock(TRANSACTION_ZONING);
    zoning.clearCachedContentsForFabric(fabric, true);
    zoning.clearCachedContentsForFabric(fabric, false);
    return keep();
}

Outcome transactionFlag(Pass& pass) {
    if (pass.value == nullptr) return stop(ERR_INVALID_PARAMETER);
    short const v = *static_cast<short const*>(pass.value);
    if (v != 0 && v != 1) return stop(ERR_INVALID_PARAMETER);
    {
        Locked l(pass);
        if (!l.object() || !l.object()->exists("ZoneTransactionActive")) return stop(ERR_BAD_OBJECT);
    }
    return v == 1 ? startTransaction(pass) : abandonTransaction(pass);
}

// The checks of a commit and a validation: the command's own attribute and
// the transaction flag, an open transaction (the first call after one ended
// without the caller answers -226), the value 1, and the switch still
// holding the transaction. 0 when they pass.
int commandChecks(Locked const& l, char const* attribute, void const* value, void* handle, char const* during) {
    sdd const* caps = l.object();
    if (caps == nullptr || !caps->exists(attribute) || !caps->exists("ZoneTransactionActive")) return ERR_BAD_OBJECT;
    unsigned short active = 0;
    caps->get("ZoneTransactionActive", &active);
    if (active != 1) return l.zoning().noTransactionAnswer();
    if (*static_cast<short const*>(value) != 1) return ERR_INVALID_PARAMETER;
    return l.zoning().confirmTransaction(handle, during);
}

// A commit, an activation or a deactivation got no usable reply (inside a
// transaction: the login carrying it ended): 0 when the switch holds what it
// was to leave (then the call ends as a success); else inside a transaction
// -226 when the switch does not hold it and -56 when it could not be read,
// and the transaction ends; outside one -56.
int afterLostReply(Locked const& l, EnumProxyVersion level, void* handle, bool inTransaction,
                   std::string const* effective) {
    if (inTransaction) return zoningreadback::lostInTransaction(l.session(), level, handle, effective);
    Learned const learned = zoningreadback::learnOutcome(level, handle, nullptr, effective);
    if (learned == Learned::Took) {
        traceTransaction(l.session(), "an activation or deactivation got no usable reply; the switch holds its result: 0");
        return 0;
    }
    traceTransaction(l.session(), "an activation or deactivation got no usable reply; its outcome is not known");
    return ERR_ACCESS_ERROR;
}

Outcome commitTransaction(Pass& pass) {
    if (pass.value == nullptr) return stop(ERR_INVALID_PARAMETER);
    Locked l(pass);
    int rc = commandChecks(l, "ZoneTransactionCommit", pass.value, pass.handle, "a commit");
    if (rc != 0) return stop(rc);
    std::shared_ptr<TransactionTicket> const ticket = ticketOf(l.session());
    if (ticket && !ticket->open()) return stop(l.zoning().zoningTransactionLost("a commit"));
    // The one commit request of the transaction (a save at a level without
    // transactions); refused, the transaction stays open as it was.
    bool lost = false;
    EnumProxyVersion const level = l.level();
    SwitchResult r = onTransaction(level, pass.handle, ticket, &lost,
                                   [](ZIRE_ZoningAccess_Ifc& a) { a.TransactionCommit(); });
    if (lost) {
        rc = afterLostReply(l, level, pass.handle, true, nullptr);
        if (rc != 0) return stop(rc);
    } else if (!r.done()) {
        return stop(r.apiCode());
    } else if (ticket) {
        rc = zoningreadback::reportedDuringEnd(l.session(), level, pass.handle, nullptr);
        if (rc != 0) return stop(rc);
    }
    sdd* caps = l.object();
    unsigned short active = 0;
    if (!flag(caps, "ZoneTransactionActive", &active)) return stop(ERR_BAD_OBJECT);
    if (active == 0) return stop(ERR_NO_TRANSACTION);
    setFlag(caps, "ZoneTransactionCommit", 0);
    setFlag(caps, "ZoneTransactionDirty", 0);
    setFlag(caps, "ZoneTransactionActive", 0);
    std::string const fabric = l.session()->GetFabricOIDText();
    if (fabric.empty()) return stop(ERR_BAD_OBJECT);
    ZoningUtil zoning = l.zoning();
    zoning.deleteFinal(fabric);
    zoning.zoneEndTransactionAfterCommit(fabric);
    zoning.transactionEndSettled();
    l.session()->CloseTransactionTicket(TRANSACTION_ZONING);
    l.session()->ClearTransactionLock(TRANSACTION_ZONING);
    zoning.clearCachedContentsForFabric(fabric, true);
    zoning.clearCachedContentsForFabric(fabric, false);
    return keep();
}

std::string textOrEmpty(char const* text) { return text == nullptr ? std::string() : std::string(text); }

Outcome validateTransaction(Pass& pass) {
    if (pass.value == nullptr) return stop(ERR_INVALID_PARAMETER);
    Locked l(pass);
    int rc = commandChecks(l, "ZoneTransactionValidate", pass.value, pass.handle, "a validation");
    if (rc != 0) return stop(rc);
    std::unique_ptr<ZIRE_ZoningValidationObject> result;
    bool lost = false;
    SwitchResult r = onTransaction(l.level(), pass.handle, ticketOf(l.session()), &lost,
                                   [&](ZIRE_ZoningAccess_Ifc& a) { result.reset(a.DefinedDbValidate()); });
    if (lost) return stop(l.zoning().zoningTransactionLost("a validation"));
    if (r.unsupported()) return keep();
    if (!r.done()) return stop(r.apiCode());
    if (!result) return keep();
    sdd* caps = l.object();
    if (caps == nullptr) return keep();
    if (result->getValStatus() == EnumValidationStatus::Failed) {
        caps->add("ValidationError", static_cast<unsigned short>(1));
        caps->add("ValidationZoneSetName", textOrEmpty(result->getZoneSetNameInError()));
        caps->add("ValidationZoneName", textOrEmpty(result->getZoneNameInError()));
        caps->add("ValidationZoneMemberName", textOrEmpty(result->getZoneAliasNameInError()));
    } else if (result->getValStatus() == EnumValidationStatus::Valid) {
        caps->add("ValidationError", static_cast<unsigned short>(0));
        caps->add("ValidationZoneSetName", std::string());
        caps->add("ValidationZoneName", std::string());
        caps->add("ValidationZoneMemberName", std::string());
    }
    return keep();
}

// ---- settings of the zoning capabilities object -----------------------------------------

Outcome librarySetting(Pass& pass, char const* attribute) {
    if (pass.value == nullptr) return stop(ERR_INVALID_PARAMETER);
    short const v = *static_cast<short const*>(pass.value);
    if (v != 0 && v != 1) return status(ERR_INVALID_PARAMETER);
    Locked l(pass);
    setFlag(l.object(), attribute, static_cast<unsigned short>(v));
    return keep();
}

Outcome defaultZoning(Pass& pass) {
    uint32_t const v = number(pass.value);
    if (v != 0 && v != 1) return stop(ERR_INVALID_PARAMETER);
    Locked l(pass);
    EnumProxyVersion const level = l.level();
    ZoningUtil zoning = l.zoning();
    int current = 1;
    if (zoning.getFabricDZB(pass.handle, level, &current) != 0) return stop(ERR_INVALID_FABRIC);
    int rc = zoning.setFabricDZB(pass.handle, level, static_cast<int>(v));
    if (rc == 0) return keep();
    return status(rc == ERR_ACCESS_ERROR ? ERR_VERSION_NOTSUPPORTED : rc);
}

// ---- zone set activation and deactivation --------------------------------------------------

// The end of a change of the enforced zone set: the active database's
// objects go (rebuilt on their next read), the transaction ends as a commit
// does, the caches go.
void afterActivation(Locked const& l, sdd* caps) {
    std::string const fabric = l.session()->GetFabricOIDText();
    ZoningUtil zoning = l.zoning();
    zoning.activeZoneDbCleanup(fabric);
    zoning.deleteFinal(fabric);
    zoning.zoneEndTransactionAfterCommit(fabric);
    zoning.transactionEndSettled();
    l.session()->CloseTransactionTicket(TRANSACTION_ZONING);
    l.session()->ClearTransactionLock(TRANSACTION_ZONING);
    zoning.clearCachedContentsForFabric(fabric, true);
    zoning.clearCachedContentsForFabric(fabric, false);
    setFlag(caps, "ZoneTransactionDirty", 0);
    setFlag(caps, "ZoneTransactionActive", 0);
}

// Sends an activation or a deactivation (call), inside the open transaction
// when there is one: 0 when the switch did it (also when its reply was lost
// and the switch was read to hold what it was to leave: the defined
// database as the transaction left it, 'effective' in effect), else the
// call's code.
template <class Op>
int changeEffective(Locked const& l, EnumProxyVersion level, void* handle, std::string const& effective, Op&& call) {
    char const* const during = "an activation or deactivation";
    if (ticketOf(l.session())) {
        if (int gone = l.zoning().confirmTransaction(handle, during)) return gone;
    }
    std::shared_ptr<TransactionTicket> const ticket = ticketOf(l.session());
    if (ticket && !ticket->open()) return l.zoning().zoningTransactionLost(during);
    bool lost = false;
    SwitchResult r = onTransaction(level, handle, ticket, &lost, call);
    // Without a transaction the login stays; a call without answer is read
    // back on it all the same.
    bool const unanswered = lost || (r.kind == SwitchResult::Zire && r.code == ZIRE_ERR_ACCESS);
    if (unanswered) return afterLostReply(l, level, handle, static_cast<bool>(ticket), &effective);
    if (!r.done()) return r.apiCode();
    return ticket ? zoningreadback::reportedDuringEnd(l.session(), level, handle, &effective) : 0;
}

// An activation or deactivation never runs outside a transaction the caller
// opened and lost (and has not abandoned): -226 for the first such call
// (nothing sent), -40 for later ones; 0 when it may run.
int lostOutsideTransaction(Locked const& l) {
    if (ticketOf(l.session())) return 0;
    ZoningUtil zoning = l.zoning();
    if (!zoning.transactionLostUnabandoned()) return 0;
    // An open transaction kept in the library alone (a level without
    // transactions) is no lost one.
    sdd* caps = l.find(objmodel::firstSetMember(l.session()->FindFabricObject(), "setZoningCapabilities"));
    unsigned short active = 0;
    if (flag(caps, "ZoneTransactionActive", &active) && active == 1) return 0;
    return zoning.noTransactionAnswer();
}

Outcome zoneSetActivation(Pass& pass) {
    if (pass.value == nullptr) return stop(ERR_INVALID_PARAMETER);
    Locked l(pass);
    sdd* set = l.object();
    if (set == nullptr || pass.type != TYPE_ZONESET) return stop(ERR_INVALID_ZONESET);
    unsigned short current = 0;
    if (!flag(set, "ActivateZoneSet", &current)) return stop(ERR_BAD_OBJECT);
    short const v = *static_cast<short const*>(pass.value);
    if (v != 0 && v != 1) return stop(ERR_INVALID_PARAMETER);
    std::string const dbOid = objmodel::firstSetMember(set, "setParent");
    if (dbOid.empty()) return stop(ERR_BAD_OBJECT);
    sdd* db = l.find(dbOid);
    if (db == nullptr) return stop(ERR_INVALID_ZONEDB);
    sdd* caps = l.find(objmodel::firstSetMember(db, "setParent"));
    if (caps == nullptr) return stop(ERR_INVALID_ZONECAPS);
    EnumProxyVersion const level = l.level();
    if (int lost = lostOutsideTransaction(l)) return stop(lost);

    if (v == 1) {
        std::string name;
        if (!set->get("ZoneSetName", name)) return stop(ERR_BAD_OBJECT);
        int rc = changeEffective(l, level, pass.handle, name,
                                 [&](ZIRE_ZoningAccess_Ifc& a) { a.ZoneSetActivate(name.c_str()); });
        if (rc != 0) return stop(rc);
        set = l.object();
        db = l.find(dbOid);
        if (set == nullptr || db == nullptr) return stop(ERR_BAD_OBJECT);
        // The zone set flagged before loses its flag.
        sdd::VecIterator at = 0;
        std::string oid;
        if (db->getIteratorStart("setZoneSet", &at)) {
            while (db->vecNext("setZoneSet", oid, &at)) {
                sdd* other = l.find(oid);
                unsigned short flagged = 0;
                if (other == nullptr || !other->get("ActivateZoneSet", &flagged) || flagged != 1) continue;
                other->add("ActivateZoneSet", static_cast<unsigned short>(0));
                break;
            }
        }
        set->add("ActivateZoneSet", static_cast<unsigned short>(1));
    } else {
        if (current != 1) return stop(ERR_INVALID_ZONESET);
        int rc = changeEffective(l, level, pass.handle, std::string(),
                                 [](ZIRE_ZoningAccess_Ifc& a) { a.ZoneSetDeactivate(); });
        if (rc != 0) return stop(rc);
        set = l.object();
        if (set == nullptr) return stop(ERR_BAD_OBJECT);
        set->add("ActivateZoneSet", static_cast<unsigned short>(0));
    }
    caps = l.find(objmodel::firstSetMember(l.find(dbOid), "setParent"));
    afterActivation(l, caps);
    return keep();
}

Outcome activeDbDeactivation(Pass& pass) {
    if (pass.value == nullptr) return stop(ERR_INVALID_PARAMETER);
    if (pass.type != TYPE_ACTIVEZONEDB) return stop(ERR_INVALID_ZONEDB);
    if (*static_cast<short const*>(pass.value) != 1) return stop(ERR_INVALID_PARAMETER);
    Locked l(pass);
    EnumProxyVersion const level = l.level();
    if (int lost = lostOutsideTransaction(l)) return stop(lost);

    // The enabled zone set's name, when the switch tells it.
    std::string name;
    bool named = false;
    SwitchResult q = onSwitch(level, pass.handle, [&](ZIRE_ZoningAccess_Ifc& a) {
        ZIRE_NameVector* names = a.GetZoningObjectNames(EnumZoningObjectType::ZoneSet, true);
        if (names == nullptr) return;
        try {
            if (!names->empty() && names->back() != nullptr) {
                name = names->back();
                named = true;
            }
        } catch (std::bad_alloc const&) {
            ZIRE_ZoningAccess_Ifc::ZoningObjectNameVectorDelete(&names);
            throw;
        }
        try {
            ZIRE_ZoningAccess_Ifc::ZoningObjectNameVectorDelete(&names);
        } catch (ZIRE_ZoningException const&) {
        }
    });
    if (!q.done()) {
        bool const passedOver = q.kind == SwitchResult::Zire &&
                                (q.code == ZIRE_ERR_ACCESS || q.code == ZIRE_ERR_NOT_FOUND || q.code == ZIRE_ERR_SWITCH);
        if (!passedOver) return stop(q.apiCode());
        named = false;
    }
    int rc = changeEffective(l, level, pass.handle, std::string(), [](ZIRE_ZoningAccess_Ifc& a) { a.ZoneSetDeactivate(); });
    if (rc != 0) return stop(rc);

    sdd* db = l.object();
    setFlag(db, "DeactivateActiveZoneDb", 0);
    sdd* caps = l.find(objmodel::firstSetMember(db, "setParent"));
    if (caps == nullptr) return stop(ERR_INVALID_ZONEDB);
    afterActivation(l, caps);
    ZoningUtil zoning = l.zoning();
    ZoningNameMap* names = zoning.getNameMap(ZoningKeys::FZDB);
    if (names == nullptr) return stop(ERR_BAD_OBJECT);
    if (named) {
        auto it = names->find(name);
        sdd* set = it == names->end() ? nullptr : l.find(it->second);
        setFlag(set, "ActivateZoneSet", 0);
    }
    return keep();
}

// ---- clearing the defined zone database ------------------------------------------------------

// Hands every member map of the maps to an inverse step that puts it back,
// and empties the maps.
void recordMemberMaps(ZoningUtil& zoning, std::string const& fabric, ZoningMemberMaps& maps, char const* step) {
    while (!maps.empty()) {
        auto it = maps.begin();
        std::string const name = it->first;
        ZoningNameMap* members = it->second;
        maps.erase(it);
        zoning.enterTransactionInverse(fabric, step, "", name, "", members);
    }
}

// Records the steps that append the vector's elements again in their order,
// and empties it.
void recordVector(ZoningUtil& zoning, std::string const& fabric, sdd* db, std::string const& dbOid, char const* vec) {
    std::vector<std::string> elements;
    sdd::VecIterator at = 0;
    std::string oid;
    if (db->getIteratorStart(vec, &at))
        while (db->vecNext(vec, oid, &at)) elements.push_back(oid);
    // Replayed newest first: the last element is recorded first.
    for (auto e = elements.rbegin(); e != elements.rend(); ++e)
        zoning.enterTransactionInverse(fabric, "ADDVEC", dbOid, vec, *e, nullptr);
    db->clearVec(vec);
}

Outcome clearFullZoneDb(Pass& pass) {
    if (pass.value == nullptr) return stop(ERR_INVALID_PARAMETER);
    if (pass.type != TYPE_FULLZONEDB) return stop(ERR_INVALID_ZONEDB);
    if (*static_cast<short const*>(pass.value) != 1) return stop(ERR_INVALID_PARAMETER);
    Locked l(pass);
    sdd* db = l.object();
    sdd* caps = l.find(objmodel::firstSetMember(db, "setParent"));
    unsigned short active = 0;
    if (!flag(caps, "ZoneTransactionActive", &active)) return stop(ERR_INVALID_ZONECAPS);
    if (active != 1) return stop(l.zoning().noTransactionAnswer());
    // What the session must record is checked before the switch is
    // cleared: a clear the session could not follow would leave it showing
    // a database the switch no longer has.
    std::string const fabric = l.session()->GetFabricOIDText();
    if (fabric.empty()) return stop(ERR_INVALID_ZONECAPS);
    ZoningUtil zoning = l.zoning();
    ZoningNameMap* names = zoning.getNameMap(ZoningKeys::FZDB);
    ZoningMemberMaps* zones = zoning.getMemberMaps(ZoningKeys::FZDBZ);
    ZoningMemberMaps* aliases = zoning.getMemberMaps(ZoningKeys::FZDBZALIAS);
    ZoningMemberMaps* sets = zoning.getMemberMaps(ZoningKeys::FZDBZSET);
    if (names == nullptr || zones == nullptr || aliases == nullptr || sets == nullptr) return stop(ERR_BAD_OBJECT);

    char const* const during = "a clearing of the defined database";
    if (int gone = zoning.confirmTransaction(pass.handle, during)) return stop(gone);
    bool lost = false;
    zoningundo::Edit undo = zoningundo::Edit::wholeDatabase(l.session(), l.level(), pass.handle);
    SwitchResult r = onTransaction(l.level(), pass.handle, ticketOf(l.session()), &lost,
                                   [](ZIRE_ZoningAccess_Ifc& a) { a.DefinedDbClear(); });
    if (lost) return stop(l.zoning().zoningTransactionLost(during));
    if (!r.done()) return stop(undo.settle(r.apiCode(), during));
    if (int gone = zoning.confirmTransaction(pass.handle, during)) return stop(gone);
    zoning.noteTransactionClear();

    db = l.object();
    if (db == nullptr) return stop(ERR_INVALID_ZONEDB);
    db->add("ClearFullZoneDb", static_cast<unsigned short>(0));
    recordMemberMaps(zoning, fabric, *zones, "FZDBZADDMAP");
    recordMemberMaps(zoning, fabric, *aliases, "FZDBZALIASADDMAP");
    recordMemberMaps(zoning, fabric, *sets, "FZDBZSETADDMAP");
    for (auto const& entry : *names) {
        zoning.enterTransactionInverse(fabric, "FZDBADD", "", entry.first, entry.second, nullptr);
        zoning.deleteAfterCommit(fabric, entry.second);
    }
    names->clear();
    std::string dbOid;
    db->get("OID", dbOid);
    for (char const* vec : {"setZone", "setZoneAlias", "setZoneSet"}) recordVector(zoning, fabric, db, dbOid, vec);
    setFlag(l.find(objmodel::firstSetMember(db, "setParent")), "ZoneTransactionDirty", 1);

    // The cached defined database is now known to be empty.
    zoning.clearCachedContentsForFabric(fabric, false);
    ZIRE_ObjectVector* empty = new ZIRE_ObjectVector;
    zoning.setCachedContentsForFabric(fabric, empty, false);
    try {
        ZIRE_ZoningAccess_Ifc::ZoningObjectVectorDelete(&empty);
    } catch (ZIRE_ZoningException const&) {
    }
    return keep();
}

// ---- zone member attributes -----------------------------------------------------------------

// The base text of a member name by the rule of its member type.
std::string baseOfName(std::string const& name, unsigned short type) {
    switch (type) {
    case 1: return name.substr(0, name.find('('));
    case 2: return name.substr(0, name.find('['));
    case 3: {
        if (name.size() < 2) return std::string();
        std::string rest = name.substr(2);
        return rest.substr(0, rest.find('}'));
    }
    default: return name;
    }
}

// The member name of the base text for the member type and modifier; false
// for a type outside 0 to 3.
bool decorate(std::string const& base, unsigned short type, std::string const& modifier, std::string& name) {
    switch (type) {
    case 0: name = base; return true;
    case 1: name = modifier.empty() ? base : base + "(" + modifier + ")"; return true;
    case 2: name = modifier.empty() ? base : base + "[" + modifier + "]"; return true;
    case 3: name = "H{" + base + "}"; return true;
    default: return false;
    }
}

// The engine's check of a new target and the member name it forms for it:
// a member made and removed again. 0 with the name, or the engine's code.
int nameForTarget(Locked const& l, Pass const& pass, sdd* parent, std::string const& target, unsigned short type,
                  std::string const& modifier, std::string& name) {
    ObjTypeZoneMember record;
    std::memset(&record, 0, sizeof record);
    if (target.size() >= sizeof record.ZoneMemberTarget.oid) return ERR_INVALID_PARAMETER;
    record.objType = TYPE_ZONEMEMBER;
    target.copy(record.ZoneMemberTarget.oid, target.size());
    record.ZMType = type;
    std::unique_ptr<char[]> modifierCopy(new char[modifier.size() + 1]);
    std::memcpy(modifierCopy.get(), modifier.c_str(), modifier.size() + 1);
    record.ZoneMemberModifier = modifierCopy.get();

    ZoningUtil zoning = l.zoning();
    OID_t made;
    std::memset(&made, 0, sizeof made);
    int rc = zoning.CreateFullZoneDBObject_Member(parent, pass.handle, reinterpret_cast<ObjTypeGeneric*>(&record),
                                                  &made);
    if (rc != 0) return rc;
    made.sessionId = pass.entry.sessionId;
    std::string const madeText(made.oid, strnlen(made.oid, sizeof made.oid));
    sdd* member = l.find(madeText);
    if (member == nullptr) return ERR_BAD_OBJECT;
    member->get("MemberName", name);
    zoning.deleteObjects_ZoningObject(member, TYPE_ZONEMEMBER, pass.handle, &made);
    return 0;
}

Outcome memberAttribute(Pass& pass) {
    if (pass.type != TYPE_ZONEMEMBER) return status(ERR_BAD_OBJECT);
    if (pass.tag != 0x40b33 && pass.value == nullptr) return stop(ERR_INVALID_PARAMETER);
    Locked l(pass);
    // A member deleted since the frame found it is gone, as for a call made
    // after the deletion.
    sdd* member = l.object();
    if (member == nullptr) return stop(ERR_NOT_FOUND);
    unsigned short oldType = 0;
    std::string modifier;
    std::string name;
    member->get("ZMType", &oldType);
    member->get("ZoneMemberModifier", modifier);
    member->get("MemberName", name);
    std::string const parentOid = objmodel::firstSetMember(member, "setParent");
    if (parentOid.compare(0, 4, "0018") != 0) return stop(ERR_NOT_MODIFIABLE);

    unsigned short newType = oldType;
    switch (pass.tag) {
    case 0xb0b31: {
        sdd* parent = l.find(parentOid);
        if (parent == nullptr) return stop(ERR_INVALID_ZONEDB);
        std::string const target(static_cast<char const*>(pass.value));
        // The new target is kept only once the engine has accepted it: a
        // refused target leaves the member as it was.
        int rc = nameForTarget(l, pass, parent, target, oldType, modifier, name);
        if (rc != 0) return stop(rc);
        member = l.object();
        if (member == nullptr) return stop(ERR_NOT_FOUND);  // deleted while the engine worked
        member->add("ZoneMemberTarget", target);
        break;
    }
    case 0x70b32:
        // Checked as the member's creation checks it, for the kind it is
        // of, and kept without blanks as there.
        modifier = static_cast<char const*>(pass.value);
        ZoningUtil::removeSpaceFromString(modifier);
        if (int bad = zoningedit::checkModifier(oldType, modifier)) return stop(bad);
        member->addExact("ZoneMemberModifier", modifier);
        break;
    default:
        newType = static_cast<unsigned short>(number(pass.value) & 0xffff);
        if (newType > 3) return stop(ERR_INVALID_PARAMETER);
        if (int bad = zoningedit::checkModifier(newType, modifier)) return stop(bad);
        member->add("ZMType", newType);
        break;
    }

    std::string rebuilt;
    if (!decorate(baseOfName(name, oldType), newType, modifier, rebuilt)) return stop(ERR_INVALID_PARAMETER);
    member->addExact("MemberName", rebuilt);
    unsigned short type = 0;
    std::string stored;
    member->get("ZMType", &type);
    member->get("ZoneMemberModifier", stored);
    bool const ready = ((type == 0 || type == 3) && stored.empty()) || ((type == 1 || type == 2) && !stored.empty());
    member->add("ZMReady", static_cast<unsigned short>(ready ? 1 : 0));
    return keep();
}

}  // namespace

bool zoningAttribute(Pass& pass, Outcome& out) {
    switch (pass.tag) {
    case 0xa0b23: out = transactionFlag(pass); return true;
    case 0xa0b24: case 0xa0b36: out = commitTransaction(pass); return true;
    case 0xa0b25: case 0xa0b37: out = validateTransaction(pass); return true;
    case 0xa0b2c: out = librarySetting(pass, "ZoneMemberTargetTyping"); return true;
    case 0xa0b2d: out = librarySetting(pass, "ZoningRefresh"); return true;
    case 0x40b2a: out = defaultZoning(pass); return true;
    case 0xa0b03: case 0xa0b0d: out = zoneSetActivation(pass); return true;
    case 0xa0b0e: out = activeDbDeactivation(pass); return true;
    case 0xa0b0f: out = clearFullZoneDb(pass); return true;
    case 0xb0b31: case 0x70b32: case 0x40b33: out = memberAttribute(pass); return true;
    default: return false;
    }
}

}  // namespace attrwrite
