// Helpers shared by the zoning edits of the engine (creation, member lists,
// deletion, member changes): the API codes they answer, their trace records,
// reads of an object's owner, the check of caller texts that reach the
// switch's zone database, and scope guards for what a switch call needs.
#ifndef ZELT_ZONING_ZONINGEDITSUPPORT_H
#define ZELT_ZONING_ZONINGEDITSUPPORT_H

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/APIException.h"
#include "foundation/sdd.h"
#include "rpc/TransactionTicket.h"
#include "zelt/zoning/ZoningTrace.h"
#include "zoning/ZIRE_ZoningAccess_Ifc.h"

class Session;

namespace zoningedit {

constexpr int ERR_NO_MEMORY = -2;
constexpr int ERR_INVALID_PARAMETER = -3;
constexpr int ERR_BAD_OBJECT = -17;
constexpr int ERR_BAD_OBJ_TYPE = -20;
constexpr int ERR_NOT_FOUND = -21;
constexpr int ERR_INVALID_ZONEALIAS = -24;
constexpr int ERR_INVALID_ZONEMEMBER = -25;
constexpr int ERR_INVALID_ZONE = -26;
constexpr int ERR_INVALID_ZONESET = -27;
constexpr int ERR_INVALID_ZONEDB = -28;
constexpr int ERR_INVALID_ZONECAPS = -29;
constexpr int ERR_INVALID_ATTR = -34;
constexpr int ERR_NO_TRANSACTION = -40;
constexpr int ERR_ZONEMEMBER_USED = -68;
constexpr int ERR_INVALID_MEMBER_TYPE = -71;
constexpr int ERR_SWITCHPORT_TARGET_INVALID = -72;
constexpr int ERR_ACTIVEZONEDB_READONLY = -75;
constexpr int ERR_NOT_CHILD_OF_FULLZONEDB = -76;
constexpr int ERR_BAD_TARGET = -80;
constexpr int ERR_INVALID_TARGET_TYPE = -81;
constexpr int ERR_INVALID_ZONEMEMBER_MODIFIER = -82;
constexpr int ERR_INVALID_TARGET = -208;
constexpr int ERR_CROSS_SESSION = -225;

// Object types the edits meet.
constexpr unsigned short TYPE_SWITCH = 2;
constexpr unsigned short TYPE_NODE = 4;
constexpr unsigned short TYPE_ZONE = 10;
constexpr unsigned short TYPE_ZONESET = 11;
constexpr unsigned short TYPE_ZONEALIAS = 20;
constexpr unsigned short TYPE_ZONINGCAPS = 21;
constexpr unsigned short TYPE_ZONEMEMBER = 22;
constexpr unsigned short TYPE_FULLZONEDB = 24;
constexpr unsigned short TYPE_ACTIVEZONEDB = 25;
constexpr unsigned short TYPE_NPORT = 26;
constexpr unsigned short TYPE_DOMAINPORTREF = 0xF000;
constexpr unsigned short TYPE_UNTYPEDWWN = 0xFFF7;
constexpr unsigned short TYPE_UNKNOWNWWN = 0xFFF9;
constexpr unsigned short TYPE_UNDEFINED = 0xFFFB;

// The engine's entry and exit records.
template <class Text>
void traceEnter(char const* method, Text&& text, int line) {
    zoningTrace(true, method, std::forward<Text>(text), line);
}
template <class Text>
void traceExit(char const* method, Text&& text, int line) {
    zoningTrace(false, method, std::forward<Text>(text), line);
}

// The text attribute, or the empty text.
std::string textOf(sdd const* object, char const* key);
// The identifier text of a record (at most its 48 characters).
std::string oidText(OID_t const& oid);
// Copies the text into the record's text field (at most 47 characters and a
// NUL, the rest of the field cleared); the session id is left alone.
void writeOid(OID_t* oid, std::string const& text);
// The number of records of a member list before the one with the empty text.
std::size_t countMembers(OID_t const* list);

// False when a caller's text would change the structure of what the switch
// keeps: ";" and "|" separate the switch's member lists and configuration
// texts, ":" (in names only) separates an object's name from its members,
// and control characters end or split its lines. A name must also be
// printable ASCII, the only bytes the switch takes in a name.
bool safeSwitchText(char const* text, bool isName);
// False for an object name that a member list naming the object would read
// back as a member instead ("1,5", "al(5)", "H{1,6}", "1,4[e8]", a WWN): the
// switch's zone database names its objects' members by name, so such an
// object could never be found again as itself.
bool readsBackAsName(std::string const& name);

// 0 when a member modifier (its blanks removed) can stand in the member name
// of the modifier code, else -3: a LUN (code 1) is a decimal number of 0 to
// 65535, an AL_PA (code 2) two hexadecimal digits, and any modifier is a
// safe switch text. Whether the code needs a modifier at all is not judged
// here; the empty modifier passes.
int checkModifier(unsigned short code, std::string const& modifier);

// The switch-side type of a zone of the API zone type for edits of an
// existing zone (delete, add or remove members): 1 standard, 2 QL, 3 FA,
// 4 (a zone the switch reports as of kind 7) standard as its creation made
// it; an absent type counts as standard. False for any other value.
bool zoneEditType(sdd const* zone, EnumZoningObjectType* type);

// A member vector the edit owns: released with the access layer's delete
// when the guard goes (an exception of the release is dropped).
class MemberVectorGuard {
public:
    MemberVectorGuard() = default;
    ~MemberVectorGuard() { release(); }
    MemberVectorGuard(MemberVectorGuard const&) = delete;
    MemberVectorGuard& operator=(MemberVectorGuard const&) = delete;
    ZIRE_MemberVector** address() { return &vector_; }
    ZIRE_MemberVector* get() const { return vector_; }
    void release();

private:
    ZIRE_MemberVector* vector_ = nullptr;
};

// Runs the body of an exported-facing edit: an exception of the connection
// layer (a session closed meanwhile: -222) or of the allocator (-2) ends it
// with its code instead of leaving the engine.
template <class Body>
int guarded(Body&& body);

// Runs one access operation for the zoning level over the handle: the
// access object lives for that call only. 0, -2 without an access object,
// or the API code of the access layer's exception. Other exceptions pass.
template <class Call>
int callSwitch(EnumProxyVersion level, void* handle, Call&& call);

// The same for an operation inside the session's open zoning transaction
// ('during' names it for the trace): nothing is sent once the login that
// carries the transaction has ended, or the switch no longer holds the
// transaction (ZoningUtil::confirmTransaction, asked before and after the
// operation), and an operation during which it ended (no usable reply, its
// connection lost or replaced, an abort reported) ends the session's
// transaction as the switch's ended and answers -226. A transaction the
// switch does not keep (a level without transactions) has no login to watch.
template <class Call>
int callInTransaction(Session* session, char const* during, EnumProxyVersion level, void* handle, Call&& call);
// The same for an operation that ends the transaction (a zone set
// activation), with the answer to an operation during which the login ended
// (sent, but no usable reply) left to lostDuring(), whose code the call
// answers (it learns from the switch whether the operation took), and no
// asking afterwards (the switch holds no transaction then).
template <class Call, class Lost>
int callInTransaction(Session* session, char const* during, EnumProxyVersion level, void* handle, Call&& call,
                      Lost&& lostDuring);
// callInTransaction for an edit of the named objects. At a level whose
// switches keep no transaction, what the switch held of them is noted first
// (an abandon puts it back), and a failure after which the switch changed
// them all the same ends the transaction (zelt/zoning/ZoningSwitchUndo.h).
template <class Call>
int editInTransaction(Session* session, char const* during, EnumProxyVersion level, void* handle,
                      std::vector<std::string> names, Call&& call);

// Hands the operation to 'send' (which runs it on an access object holding the
// connection, so that its login cannot change before it is sent) unless the
// transaction's ticket is no longer open: then it sets *unsent and sends
// nothing. Answers what 'send' answers.
template <class Send, class Call>
auto sendWhileOpen(std::shared_ptr<TransactionTicket> const& ticket, bool* unsent, Send&& send, Call&& call) {
    return send([&](ZIRE_ZoningAccess_Ifc& access) {
        if (ticket && !ticket->open()) {
            *unsent = true;
            return;
        }
        call(access);
    });
}

}  // namespace zoningedit

#include "zoning/ZIRE_main.h"
#include "zelt/session/Session.h"
#include "zelt/zoning/ZoningSwitchUndo.h"
#include "zelt/zoning/ZoningUtil.h"

namespace zoningedit {

template <class Body>
int guarded(Body&& body) {
    try {
        return body();
    } catch (APIException const& e) {
        long code = e.getCode();
        return code < 0 && code >= -9999 ? static_cast<int>(code) : -1000;
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    } catch (...) {
        return -1000;
    }
}

template <class Call>
int callSwitch(EnumProxyVersion level, void* handle, Call&& call) {
    try {
        std::unique_ptr<ZIRE_ZoningAccess_Ifc> access(
            ZIRE_ZoningSessionStart::getZoningAccess(level, static_cast<_CONX_DESCRIPTOR*>(handle)));
        if (!access) return ERR_NO_MEMORY;
        call(*access);
    } catch (ZIRE_ZoningException const& e) {
        return ZoningUtil::convertZireErrorToZeltError(e.getErrorCode());
    }
    return 0;
}

namespace detail {

// callInTransaction's body; asking afterwards when 'after'.
template <class Call, class Lost>
int sendInTransaction(Session* session, char const* during, EnumProxyVersion level, void* handle, Call&& call,
                      Lost&& lostDuring, bool after) {
    std::shared_ptr<TransactionTicket> ticket =
        session == nullptr ? nullptr : session->GetTransactionTicket(Session::TRANSACTION_ZONING);
    if (!ticket) return callSwitch(level, handle, call);
    ZoningUtil zoning(session);
    if (int gone = zoning.confirmTransaction(handle, during)) return gone;
    bool unsent = false;
    int rc = sendWhileOpen(
        ticket, &unsent, [&](auto&& op) { return callSwitch(level, handle, op); }, call);
    if (unsent) return zoning.zoningTransactionLost(during);
    if (ticket->lost()) return lostDuring();
    // Another party's abort may have overtaken the operation (the switch
    // then carried it out without the transaction).
    if (rc == 0 && after) {
        if (int gone = zoning.confirmTransaction(handle, during)) return gone;
    }
    return rc;
}

}  // namespace detail

template <class Call, class Lost>
int callInTransaction(Session* session, char const* during, EnumProxyVersion level, void* handle, Call&& call,
                      Lost&& lostDuring) {
    return detail::sendInTransaction(session, during, level, handle, std::forward<Call>(call),
                                     std::forward<Lost>(lostDuring), false);
}

template <class Call>
int callInTransaction(Session* session, char const* during, EnumProxyVersion level, void* handle, Call&& call) {
    return detail::sendInTransaction(
        session, during, level, handle, std::forward<Call>(call),
        [&] { return ZoningUtil(session).zoningTransactionLost(during); }, true);
}

template <class Call>
int editInTransaction(Session* session, char const* during, EnumProxyVersion level, void* handle,
                      std::vector<std::string> names, Call&& call) {
    zoningundo::Edit undo(session, level, handle, std::move(names));
    return undo.settle(callInTransaction(session, during, level, handle, std::forward<Call>(call)), during);
}

}  // namespace zoningedit

#endif
