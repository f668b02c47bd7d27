/*
 * Carries out zoning operations on one switch over an RPC connection that the access object takes
 * in its constructor and returns in its destructor. Edits check type, name and members locally
 * before a group request goes out; members travel joined by ";" when created or added, and one by
 * one when removed. Listings ask the switch for the names of one kind and build vectors that the
 * caller receives. The active view is pieced together: the name of the effective configuration is
 * asked first, then the defined zone set of that name supplies its zones. DefinedDbSave sends the
 * save request, and both ZoneSetActivate and TransactionCommit go through it. Failures reach the
 * caller as ZIRE_ZoningException.
 */
#include "zoning/ZIRE_ZoningAccess_2_2_Impl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "switchcalls/ConxUtil.h"
#include "zoning/ZIRE_ZoningUtil.h"
#include "zoning/ZireCall.h"
#include "zoning/ZireTrace.h"
#include "zoning/ZoningSettings.h"

using namespace zire;

namespace {

ZireOpTrace const kTrace("2.2", __FILE__);

// A member name that can travel as one member of a member text: present and
// free of the ";" that separates members and of the "|" that separates the
// entries of the switch's zone database texts (a member "1,1|zone evil:2,2"
// would read back as a zone of its own).
char const* memberName(ZIRE_ZoningMemberObject const* m, char const* op) {
    // A null entry in the vector and an entry without a name end in the same error. An empty name
    // passes this check, since strpbrk finds nothing in it.
    char const* name = m != nullptr ? m->getZoningMemberName() : nullptr;
    if (name == nullptr || std::strpbrk(name, ";|") != nullptr)
        throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, op);
    return name;
}

}  // namespace

// Edits take a narrower set of types than the listings, which also accept 7 or 8 in places. A type
// outside the set is refused here as a bad object type, before any request is made.
void ZIRE_ZoningAccess_2_2_Impl::requireEditType(EnumZoningObjectType type, char const* op) {
    if (!isOneOf(type, {2, 4, 6, 3, 1})) throw ZIRE_ZoningException(ZIRE_ERR_BAD_OBJ_TYPE, op);
}

// Names of exactly MAX_NAME_LENGTH bytes pass. The name must not be null, because strlen reads it
// at once; callers test for that first. Edits of existing objects use this check alone, so an
// object whose name breaks the creation rules can still be changed or deleted.
void ZIRE_ZoningAccess_2_2_Impl::requireSendableName(char const* name, char const* op) {
    if (std::strlen(name) > MAX_NAME_LENGTH) throw ZIRE_ZoningException(ZIRE_ERR_NAME_EXCEEDS_LIMIT, op);
}

// Stricter than requireSendableName because a new name will later stand inside texts that use "|",
// ":" and ";" as separators, and inside member lists where it must not be taken for a port or a
// WWN.
void ZIRE_ZoningAccess_2_2_Impl::requireNewObjectName(char const* name, char const* op) {
    requireSendableName(name, op);
    for (char const* p = name; *p != '\0'; ++p) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and the
        // comparison with the blank below would refuse them as control characters.
        auto c = static_cast<unsigned char>(*p);
        if (c <= ' ' || c == 0x7f || c == '|' || c == ':' || c == ';')
            throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, op);
    }
    // A name that a member list would read as a member is no name.
    if (!readsBackAsName(name)) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, op);
}

// A text is a name when classifyMember finds nothing in it, neither a modifier nor an address.
// "1,5" reads as domain and port and "a(b)" carries the parentheses modifier, so both give false.
// The bytes written to wwn are scratch and are dropped.
bool ZIRE_ZoningAccess_2_2_Impl::readsBackAsName(char const* name) {
    unsigned char wwn[8];
    return name != nullptr && classifyMember(name, wwn) == EnumMemberType::Undefined;
}

// Joins the members in vector order: "1,1" and "1,2" become "1,1;1,2", with no separator at either
// end. An empty vector gives an empty text. A bad member throws from memberName while the text is
// still being built, so no part of the list is sent.
std::string ZIRE_ZoningAccess_2_2_Impl::memberListText(ZIRE_MemberVector const& members, size_t limit,
                                                       char const* op) {
    std::string text;
    for (size_t i = 0; i < members.size(); ++i) {
        if (i > 0) text += ';';
        text += memberName(members[i], op);
    }
    // A limit of 0 means no limit. The separators count too: the two members above need 7 bytes,
    // and a text of exactly the limit passes.
    if (limit != 0 && text.size() > limit) throw ZIRE_ZoningException(ZIRE_ERR_MEMBERS_EXCEED_LIMIT, op);
    return text;
}

namespace {

// The handles whose primary connection an access object of this thread
// holds: a second access object for one of them on the same thread would
// wait for that connection forever.
thread_local std::vector<_CONX_DESCRIPTOR*> t_heldHandles;

// A handle that is not in the list is no error. The constructor relies on this when push_back
// itself throws and the handle was never entered.
void forgetHeld(_CONX_DESCRIPTOR* handle) {
    auto it = std::find(t_heldHandles.begin(), t_heldHandles.end(), handle);
    if (it != t_heldHandles.end()) t_heldHandles.erase(it);
}

}  // namespace

ZIRE_ZoningAccess_2_2_Impl::ZIRE_ZoningAccess_2_2_Impl(_CONX_DESCRIPTOR* descriptor) {
    // Tested before anything is taken, so this throw leaves nothing to undo.
    if (std::find(t_heldHandles.begin(), t_heldHandles.end(), descriptor) != t_heldHandles.end())
        throw ZIRE_ZoningException(ZIRE_ERR_ACCESS, "getZoningAccess");
    // The handle stays until this object is gone, even when its session is
    // closed meanwhile; then the connection is taken (waiting while another
    // thread holds it).
    ConxUtil::holdConxDescriptor(descriptor);
    try {
        // Entered in the list before the connection is asked for, so the mark is there for as long
        // as this object may be holding it.
        t_heldHandles.push_back(descriptor);
        Fabric_Connection_Impl_RPC* connection = ConxUtil::getPrimaryRPCConn(descriptor);
        setConnectionObj(connection);
        // A connection the switch closed, or one left without a client, logs
        // in anew before a zoning call is sent on it (also with no retries).
        if (connection != nullptr) connection->reviveIfGone();
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the mark and the
        // hold on the handle have to be taken back here.
        forgetHeld(descriptor);
        ConxUtil::releaseConxDescriptor(descriptor);
        throw;
    }
    // The destructor reads the descriptor back to return the connection and end the hold.
    setConnectionDesc(descriptor);
}

// The connection goes back first, because returning it needs the descriptor that the last step
// releases. The object must be destroyed on the thread that built it: forgetHeld searches the list
// of the current thread, and a mark left on the other thread would make it refuse this handle from
// then on.
ZIRE_ZoningAccess_2_2_Impl::~ZIRE_ZoningAccess_2_2_Impl() {
    _CONX_DESCRIPTOR* descriptor = getConnectionDescriptor();
    ConxUtil::returnAnyConn(getConnectionObj(), descriptor);
    forgetHeld(descriptor);
    ConxUtil::releaseConxDescriptor(descriptor);
}

// Runs one call under the longer timeout from the settings; activation and save use it. The result
// is the transport status, which the caller still has to check along with the status in the reply.
clnt_stat ZIRE_ZoningAccess_2_2_Impl::longCall(Fabric_Connection_Impl_RPC* conn,
                                               std::function<clnt_stat()> const& call) {
    return conn->callWithTimeout(ZoningSettings::longCallTimeoutMs(), call);
}

// Returns the name as its own string, since the reply ends with this method. Callers read an empty
// result as nothing in effect, so a null name from the switch is turned into "".
std::string ZIRE_ZoningAccess_2_2_Impl::effectiveConfigName(Fabric_Connection_Impl_RPC* conn, char const* op) {
    Reply<EnCfg_Name_ret> r(conn, (xdrproc_t)xdr_EnCfg_Name_ret);
    requireCall(conn->rgetcurrent_cfg_1(nullptr, r.get()), op);
    requireStatus(r->status, op);
    return r->name != nullptr ? r->name : "";
}

// Tells whether the defined database holds a zone set of this name. A status other than 0 from the
// switch counts as "no" and does not throw; a failed call still goes through requireCall.
bool ZIRE_ZoningAccess_2_2_Impl::definedZoneSet(Fabric_Connection_Impl_RPC* conn, std::string const& name,
                                                char const* op) {
    Reply<zobj_type_ret> r(conn, (xdrproc_t)xdr_zobj_type_ret);
    char* arg = const_cast<char*>(name.c_str());
    requireCall(conn->rgroup_type_1(&arg, r.get()), op);
    return r->status == 0 && r->type == static_cast<int>(EnumZoningObjectType::ZoneSet);
}

// ---------------------------------------------------------------------------
// Objects and members

void ZIRE_ZoningAccess_2_2_Impl::memberEdit(ZireOpTrace const& trace, char const* op, char const* name,
                                            EnumZoningObjectType type, ZIRE_MemberVector const* members,
                                            bool creating, size_t limit, MemberEditSend const& send) {
    // Comes before the trace, because the trace detail is built from the name.
    if (name == nullptr || members == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, op);
    trace.enter(op, [&] { return objectDetail(name, type); }, __LINE__);
    requireEditType(type, op);
    if (creating)
        requireNewObjectName(name, op);
    else
        requireSendableName(name, op);
    // The text is complete and checked before rpcOf asks for the connection, so a bad member or an
    // overlong list is reported without one. The string lives until send returns, and send must
    // not keep the pointer it gets.
    guardMemory(op, [&] {
        std::string text = memberListText(*members, limit, op);
        send(rpcOf(*this, op), text.c_str());
    });
    trace.leave(op, "", __LINE__);
}

void ZIRE_ZoningAccess_2_2_Impl::ZoningObjectCreate(char const* name, EnumZoningObjectType type,
                                                    ZIRE_MemberVector const* members) {
    static char const* const kOp = "ZoningObjectCreate";
    // The true turns on the rules for new names. Adding members passes false there, as the object
    // already exists under its name.
    memberEdit(kTrace, kOp, name, type, members, true, MAX_MEMBER_TEXT,
               [&](Fabric_Connection_Impl_RPC* c, char const* text) {
                   groupEdit(c, &Fabric_Connection_Impl_RPC::rgroup_create_1, groupInfo(type, name, text), kOp);
               });
}

void ZIRE_ZoningAccess_2_2_Impl::ZoningObjectDelete(char const* name, EnumZoningObjectType type) {
    static char const* const kOp = "ZoningObjectDelete";
    if (name == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, [&] { return objectDetail(name, type); }, __LINE__);
    requireEditType(type, kOp);
    requireSendableName(name, kOp);
    // A delete names the object alone, so the member text stays empty.
    groupEdit(rpcOf(*this, kOp), &Fabric_Connection_Impl_RPC::rgroup_delete_1, groupInfo(type, name, ""), kOp);
    kTrace.leave(kOp, "", __LINE__);
}

void ZIRE_ZoningAccess_2_2_Impl::ZoningObjectAddMembers(char const* name, EnumZoningObjectType type,
                                                        ZIRE_MemberVector const* members) {
    static char const* const kOp = "ZoningObjectAddMembers";
    memberEdit(kTrace, kOp, name, type, members, false, MAX_MEMBER_TEXT,
               [&](Fabric_Connection_Impl_RPC* c, char const* text) {
                   groupEdit(c, &Fabric_Connection_Impl_RPC::rgroup_add_1, groupInfo(type, name, text), kOp);
               });
}

// Sends one request per member, where adding sends a single joined text; that is why no length
// limit applies to the list. The removals are separate steps: if the second of three fails and
// groupEdit throws, the first is already gone and the third is not sent.
void ZIRE_ZoningAccess_2_2_Impl::ZoningObjectRemoveMembers(char const* name, EnumZoningObjectType type,
                                                           ZIRE_MemberVector const* members) {
    static char const* const kOp = "ZoningObjectRemoveMembers";
    if (name == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, [&] { return objectDetail(name, type); }, __LINE__);
    if (members == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    requireEditType(type, kOp);
    requireSendableName(name, kOp);
    // Every member is checked before the first request is sent.
    for (ZIRE_ZoningMemberObject const* m : *members) memberName(m, kOp);
    // With no members there is nothing to send and the connection is not even asked for. The null
    // is not used, because the loop below then has no turns.
    Fabric_Connection_Impl_RPC* c = members->empty() ? nullptr : rpcOf(*this, kOp);
    for (ZIRE_ZoningMemberObject const* m : *members)
        groupEdit(c, &Fabric_Connection_Impl_RPC::rgroup_remove_1, groupInfo(type, name, m->getZoningMemberName()),
                  kOp);
    kTrace.leave(kOp, "", __LINE__);
}

// Returns a new object that the caller must delete, or null when the switch does not report the
// name. The object carries the type but no members.
ZIRE_ZoningObject* ZIRE_ZoningAccess_2_2_Impl::ZoningObjectExists(char const* name) {
    static char const* const kOp = "ZoningObjectExists";
    if (name == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, [&] { return std::string("ZoningObjectName=") + name; }, __LINE__);
    // A name longer than the existence query carries (the switch may hold
    // one all the same) is asked through its type, whose query takes any
    // length: a switch that types it holds it.
    if (std::strlen(name) > MAX_NAME_LENGTH) {
        ZIRE_ZoningObject* found = nullptr;
        try {
            EnumZoningObjectType type = ZoningObjectGetType(name, false);
            found = guardMemory(kOp, [&] { return new ZIRE_ZoningObject(name, type, nullptr, false); });
        } catch (ZIRE_ZoningException const& e) {
            // A lost connection or a lack of memory says nothing about the name, so those two go
            // on to the caller. Other zoning errors from the type query are taken as "not there"
            // and leave the result null.
            if (e.getErrorCode() == ZIRE_ERR_ACCESS || e.getErrorCode() == ZIRE_ERR_NO_MEMORY) throw;
        }
        kTrace.leave(kOp, "", __LINE__);
        return found;
    }
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
    // The status is copied out so that the reply can end with the block, before
    // ZoningObjectGetType makes its own call on the same connection.
    int32_t status;
    {
        Reply<rapi_res> r(c, (xdrproc_t)xdr_rapi_res);
        rgroup_info info{ZO_TYPE_ANY, const_cast<char*>(name), const_cast<char*>("")};
        requireCall(c->rgroup_exists_1(&info, r.get()), kOp);
        status = r->status;
    }
    ZIRE_ZoningObject* found = nullptr;
    // A status other than 0 gives null here, not an exception. An error from the type query that
    // follows is not caught, for instance when the object is deleted between the two calls.
    if (status == 0) {
        EnumZoningObjectType type = ZoningObjectGetType(name, false);
        found = guardMemory(kOp, [&] { return new ZIRE_ZoningObject(name, type, nullptr, false); });
    }
    kTrace.leave(kOp, "", __LINE__);
    return found;
}

// The active flag shows only in the trace; the query is the same with or without it. The number
// from the switch is cast without a range check, so a caller may see a value that the enum does
// not name.
EnumZoningObjectType ZIRE_ZoningAccess_2_2_Impl::ZoningObjectGetType(char const* name, bool active) {
    static char const* const kOp = "ZoningObjectGetType";
    if (name == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, [&] {
        return std::string("ZoningObjectName=") + name + " Active=" + boolText(active);
    }, __LINE__);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
    Reply<zobj_type_ret> r(c, (xdrproc_t)xdr_zobj_type_ret);
    char* arg = const_cast<char*>(name);
    requireCall(c->rgroup_type_1(&arg, r.get()), kOp);
    requireStatus(r->status, kOp);
    auto type = static_cast<EnumZoningObjectType>(r->type);
    kTrace.leave(kOp, [&] { return "ZoningObjectType=" + typeText(type); }, __LINE__);
    return type;
}

namespace {

// Whether the text starts as "%d,%d" reads two numbers: blanks, a sign and
// digits, a comma right after them, then blanks, a sign and digits again.
bool readsDomainPort(char const* p) {
    // Works on p by reference, so each call goes on where the last one stopped. Digits are stepped
    // over without being converted: no number is too long, and "-1,5" passes as well.
    auto number = [&p] {
        // A digit is never white space: the usual case asks no locale.
        while ((*p < '0' || *p > '9') && std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p == '+' || *p == '-') ++p;
        if (*p < '0' || *p > '9') return false;
        while (*p >= '0' && *p <= '9') ++p;
        return true;
    };
    // For "1,5" the first number stops at the comma, the increment steps over it and the second
    // number reads the 5. "1 ,5" fails, because a blank follows the first digits. What follows the
    // second number is not looked at, so "1,5(2)" passes.
    if (!number() || *p++ != ',') return false;
    return number();
}

}  // namespace

// Combines at most one modifier bit with at most one address bit. "1,5(0)" gives Lun and
// DomainPort; "H{1,5}" gives Fahost and DomainPort. memberName must not be null and wwn needs room
// for 8 bytes, which hold a usable value only when the Untyped bit is set.
EnumMemberType ZIRE_ZoningAccess_2_2_Impl::classifyMember(char const* memberName, unsigned char* wwn) {
    // The modifier: only the first that matches is taken. The part before it
    // (or inside "H{...}") is read in place: each reader below stops at the
    // character that ends that part ("(", "[", "}" or the text's end) as it
    // would at the end of a copy of the part alone.
    EnumMemberType result = EnumMemberType::Undefined;
    char const* base = memberName;
    // One pass finds which of the modifiers' characters the text holds, and
    // where "H{" first begins.
    bool round[2] = {false, false}, square[2] = {false, false}, brace = false;
    char const* fa = nullptr;
    // (strcspn steps over the characters that are none of them.)
    static char const kMarks[] = "()[]}H";
    // The step to the next character comes before the next search; otherwise strcspn would return
    // 0 at the same mark and the loop would stand still. At the end of the text p rests on the
    // terminator, which ends the loop.
    for (char const* p = memberName + std::strcspn(memberName, kMarks); *p != '\0';
         ++p, p += std::strcspn(p, kMarks)) {
        switch (*p) {
            case '(': round[0] = true; break;
            case ')': round[1] = true; break;
            case '[': square[0] = true; break;
            case ']': square[1] = true; break;
            case '}': brace = true; break;
            case 'H':
                // "{" matters only right after "H", so it is not among the marks. Looking one
                // character ahead stays within the text: at worst it meets the terminator.
                if (fa == nullptr && p[1] == '{') fa = p;
                break;
            default: break;
        }
    }
    // The order of the tests decides when several modifiers occur. "H{1,5}(0)" counts as Lun, and
    // base stays at the "H", so no domain and port are read from it. The tests ask whether both
    // characters occur, not where or in which order.
    if (round[0] && round[1]) {
        result |= EnumMemberType::Lun;
    } else if (fa != nullptr && brace) {
        base = fa + 2;
        result |= EnumMemberType::Fahost;
    } else if (square[0] && square[1]) {
        result |= EnumMemberType::QlAlpa;
    }

    // Domain and port are tried first, and a text that fits them is not tried as a WWN.
    if (readsDomainPort(base)) return result | EnumMemberType::DomainPort;
    if (ZIRE_ZoningUtil::WWNGetFromName(base, wwn) > 0) return result | EnumMemberType::Untyped;
    return result;
}

EnumMemberType ZIRE_ZoningAccess_2_2_Impl::ZoningMemberObjectGetType(char const* memberName, bool typing, bool active) {
    static char const* const kOp = "ZoningMemberObjectGetType";
    if (memberName == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    return memberObjectGetType(memberName, typing, active);
}

EnumMemberType ZIRE_ZoningAccess_2_2_Impl::memberObjectGetType(char const* memberName, bool typing, bool active) {
    static char const* const kOp = "memberObjectGetType";
    if (memberName == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, [&] {
        return std::string("MemberName=") + memberName + " Typing=" + boolText(typing) + " Active=" + boolText(active);
    }, __LINE__);
    EnumMemberType bits = guardMemory(kOp, [&] {
        unsigned char wwn[8];
        EnumMemberType result = classifyMember(memberName, wwn);
        // Without typing a WWN stays Untyped and no request is sent. The same goes for texts that
        // hold no WWN, so the name server is asked only for addresses it could know.
        if (!hasMemberBits(result, EnumMemberType::Untyped) || !typing) return result;
        result = withoutMemberBits(result, EnumMemberType::Untyped);

        // Typing: a port name the name server knows is a port, a node name
        // it knows a node; anything else unknown.
        Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
        // The port query comes first, so a WWN known both ways is reported as a port and the node
        // query is skipped. A status other than 0 means "not known" and moves on to the next
        // query.
        for (ns_cmd_code cmd : {NS_GID_PN, NS_GSNN_NN}) {
            Reply<ns_result> r(c, (xdrproc_t)xdr_ns_result);
            ns_req_arg q;
            std::memset(&q, 0, sizeof q);
            q.cmd = cmd;
            // Fills only the field that belongs to the command; the memset left the other one
            // zero. The bytes are valid here because the Untyped bit was set.
            std::memcpy(cmd == NS_GID_PN ? q.port_name : q.node_name, wwn, 8);
            requireCall(c->ns_svr_request_1(&q, r.get()), kOp);
            if (r->status == 0) return result | (cmd == NS_GID_PN ? EnumMemberType::Port : EnumMemberType::Node);
        }
        // The modifier bit found earlier is kept: a WWN with a part in parentheses that neither
        // query knows ends as Lun and Unknown.
        return result | EnumMemberType::Unknown;
    });
    kTrace.leave(kOp, [&] { return "MemberType=" + std::to_string(static_cast<uint32_t>(bits)); }, __LINE__);
    return bits;
}

// ---------------------------------------------------------------------------
// Zone sets, transactions and the defined database

void ZIRE_ZoningAccess_2_2_Impl::ZoneSetActivate(char const* name) {
    static char const* const kOp = "ZoneSetActivate";
    if (name == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, [&] { return std::string("ZoningObjectName=") + name; }, __LINE__);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
    int32_t status;
    {
        Reply<rapi_res> r(c, (xdrproc_t)xdr_rapi_res);
        char* arg = const_cast<char*>(name);
        requireCall(longCall(c, [&] { return c->rcfg_enable_1(&arg, r.get()); }), kOp);
        status = r->status;
    }
    // The save follows only a successful activation. If it throws, the switch has already accepted
    // the activation and nothing here takes that back. A status of -1 gets its own error; other
    // values go through the common check.
    if (status == 0)
        DefinedDbSave();
    else if (status == -1)
        throw ZIRE_ZoningException(ZIRE_ERR_ACTIVATE_FAILED, kOp);
    else
        requireStatus(status, kOp);
    kTrace.leave(kOp, "", __LINE__);
}

// Sends the disable request alone; unlike activation it is not followed by a save.
void ZIRE_ZoningAccess_2_2_Impl::ZoneSetDeactivate() {
    static char const* const kOp = "ZoneSetDeactivate";
    kTrace.enter(kOp, "", __LINE__);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
    statusCall(
        c, kOp, [&](rapi_res* r) { return c->rcfg_disable_1(nullptr, r); }, ZIRE_ERR_DEACTIVATE_FAILED);
    kTrace.leave(kOp, "", __LINE__);
}

void ZIRE_ZoningAccess_2_2_Impl::TransactionStart() {
    throw ZIRE_ZoningException(ZIRE_ERR_NOT_SUPPORTED, "TransactionStart");
}

void ZIRE_ZoningAccess_2_2_Impl::TransactionRollback() {
    throw ZIRE_ZoningException(ZIRE_ERR_NOT_SUPPORTED, "TransactionRollback");
}

// Needs no transaction to have been started, as TransactionStart throws at this level. It sends
// the same save request as a direct DefinedDbSave.
void ZIRE_ZoningAccess_2_2_Impl::TransactionCommit() {
    static char const* const kOp = "TransactionCommit";
    kTrace.enter(kOp, "", __LINE__);
    DefinedDbSave();
    kTrace.leave(kOp, "", __LINE__);
}

void ZIRE_ZoningAccess_2_2_Impl::TransactionGetStatus() {
    throw ZIRE_ZoningException(ZIRE_ERR_NOT_SUPPORTED, "TransactionGetStatus");
}

ZIRE_ZoningValidationObject* ZIRE_ZoningAccess_2_2_Impl::DefinedDbValidate() {
    throw ZIRE_ZoningException(ZIRE_ERR_NOT_SUPPORTED, "DefinedDbValidate");
}

// Sends the clear and no save. Once the defined zone set of the effective name is gone,
// definedZoneSet answers no, and the active listings can no longer tell the zones in effect.
void ZIRE_ZoningAccess_2_2_Impl::DefinedDbClear() {
    static char const* const kOp = "DefinedDbClear";
    kTrace.enter(kOp, "", __LINE__);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
    statusCall(
        c, kOp, [&](rapi_res* r) { return c->rcfg_clear_1(nullptr, r); }, ZIRE_ERR_DBCLEAR_FAILED);
    kTrace.leave(kOp, "", __LINE__);
}

void ZIRE_ZoningAccess_2_2_Impl::DefinedDbSave() {
    static char const* const kOp = "DefinedDbSave";
    kTrace.enter(kOp, "", __LINE__);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
    // The inner lambda runs under the long timeout and hands its transport status back through
    // longCall, so statusCall can judge it like that of a plain call.
    statusCall(c, kOp, [&](rapi_res* r) { return longCall(c, [&] { return c->rcfg_save_1(nullptr, r); }); });
    kTrace.leave(kOp, "", __LINE__);
}

// ---------------------------------------------------------------------------
// Listings

ZIRE_NameVector* ZIRE_ZoningAccess_2_2_Impl::GetZoningObjectNames(EnumZoningObjectType type, bool active) {
    static char const* const kOp = "GetZoningObjectNames";
    kTrace.enter(kOp, [&] { return "ZoningObjectType=" + typeText(type) + " Active=" + boolText(active); }, __LINE__);
    if (!isOneOf(type, {2, 4, 6, 3, 1, 8})) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    // This and the type check need no request, so they are made before the connection is used.
    if (type == EnumZoningObjectType::ZoneAlias && active) throw ZIRE_ZoningException(ZIRE_ERR_NOT_FOUND, kOp);
    // Callers meet three outcomes besides a filled vector: null when the switch lists nothing of
    // the asked kind, an empty vector when the effective zone set has members but none of that
    // kind, and an exception for errors or when All finds nothing. The caller owns the vector.
    ZIRE_NameVector* result = guardMemory(kOp, [&]() -> ZIRE_NameVector* {
        Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
        Names out(new ZIRE_NameVector());
        if (type != EnumZoningObjectType::All && !active) {
            if (!appendDefinedNames(c, type, *out, kOp)) return nullptr;
        } else if (type == EnumZoningObjectType::ZoneSet) {
            std::string cfg = effectiveConfigName(c, kOp);
            // Nothing in effect: no configuration, not one named "".
            if (cfg.empty()) throw ZIRE_ZoningException(ZIRE_ERR_NO_CURRENT_CFG, kOp);
            appendName(*out, cfg.c_str());
        } else if (type != EnumZoningObjectType::All) {
            // The active zones of one kind: the members of the effective
            // zone set that are defined names of that kind.
            std::string cfg = effectiveConfigName(c, kOp);
            Reply<rapi_listret> members(c, (xdrproc_t)xdr_rapi_listret);
            requireCall(listMembers(c, EnumZoningObjectType::ZoneSet, cfg.c_str(), members.get()), kOp);
            Reply<rapi_listret> typed(c, (xdrproc_t)xdr_rapi_listret);
            requireCall(listType(c, static_cast<int>(type), typed.get()), kOp);
            if (typed->status != 0 || members->list.list_len == 0) return nullptr;
            // The views point into the strings of the reply in typed, which is declared first and
            // so outlives the set.
            std::unordered_set<std::string_view> ofType;
            for (u_int i = 0; i < typed->list.list_len; ++i)
                if (typed->list.list_val[i] != nullptr) ofType.insert(typed->list.list_val[i]);
            // The result keeps the order of the zone set. With members z1, z2, q1 and a typed list
            // z2, z1, z9 it is z1, z2: q1 is of another kind and z9 is not in the zone set.
            for (u_int i = 0; i < members->list.list_len; ++i) {
                char const* m = members->list.list_val[i];
                if (m != nullptr && ofType.count(m) != 0) appendName(*out, m);
            }
        } else {
            if (active)
                appendActiveNamesOfEveryKind(c, *out, kOp);
            else
                appendEveryDefinedName(c, *out, kOp);
            if (out->empty()) throw ZIRE_ZoningException(ZIRE_ERR_NOT_FOUND, kOp);
        }
        return out.release();
    });
    kTrace.leave(kOp, "", __LINE__);
    return result;
}

ZIRE_MemberVector* ZIRE_ZoningAccess_2_2_Impl::GetZoningObjectMembers(char const* name, EnumZoningObjectType type,
                                                                      bool active, bool typing, bool flag) {
    static char const* const kOp = "GetZoningObjectMembers";
    if (name == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, [&] {
        return objectDetail(name, type) + " Active=" + boolText(active) + " Typing=" + boolText(typing);
    }, __LINE__);
    // All is refused in effect by needing one kind: the member query is made for a single object
    // of a given type.
    if (!isOneOf(type, {1, 2, 4, 6, 3, 7})) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    if (active && type == EnumZoningObjectType::ZoneAlias) throw ZIRE_ZoningException(ZIRE_ERR_NOT_IN_ACTIVE, kOp);
    bool zone = isOneOf(type, {2, 4, 6});
    ZIRE_MemberVector* result = guardMemory(kOp, [&] {
        Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
        if (active) {
            // The object must be part of the active configuration: the
            // effective zone set itself, or one of its members. The switch
            // lists them only through the defined zone set of that name: with
            // none, its zones cannot be told.
            std::string cfg = effectiveConfigName(c, kOp);
            bool inActive = cfg == name;
            // With the defined zone set gone, the effective zone set itself is still known to be
            // active but its members are not, so it gets an empty vector. Any other object cannot
            // be shown to be active and is refused.
            if (!cfg.empty() && !definedZoneSet(c, cfg, kOp)) {
                if (!inActive || type != EnumZoningObjectType::ZoneSet)
                    throw ZIRE_ZoningException(ZIRE_ERR_NOT_IN_ACTIVE, kOp);
                return new ZIRE_MemberVector();
            }
            // For a zone the earlier comparison is replaced: sharing the name of the effective
            // configuration does not make it active, being listed among its members does.
            if (type != EnumZoningObjectType::ZoneSet) {
                Reply<rapi_listret> r(c, (xdrproc_t)xdr_rapi_listret);
                requireCall(listMembers(c, EnumZoningObjectType::ZoneSet, cfg.c_str(), r.get()), kOp);
                requireStatus(r->status, kOp);
                inActive = listHas(*r.get(), name);
            }
            if (!inActive) throw ZIRE_ZoningException(ZIRE_ERR_NOT_IN_ACTIVE, kOp);
        }
        NameList names = memberNames(c, type, name, kOp);
        Members out(new ZIRE_MemberVector());
        // The lists of known names are fetched once, before the loop, so that sorting the members
        // into kinds costs no request for each of them. Lists that the type does not need are left
        // unset and are not read below.
        NameList aliases, standard, ql, fa;
        if (zone) aliases = kindNames(c, EnumZoningObjectType::ZoneAlias, kOp);
        if (type == EnumZoningObjectType::ZoneSet) {
            standard = kindNames(c, EnumZoningObjectType::ZoneStd, kOp);
            ql = kindNames(c, EnumZoningObjectType::ZoneQl, kOp);
            fa = kindNames(c, EnumZoningObjectType::ZoneFa, kOp);
        }
        for (char const* m : *names) {
            EnumMemberType bits = EnumMemberType::Undefined;
            if (type == EnumZoningObjectType::ZoneAlias) {
                bits = memberObjectGetType(m, typing, active);
            } else if (zone) {
                // The alias names are searched first, so a member that matches one is not parsed
                // as an address or sent to the name server.
                bits = ZIRE_ZoningUtil::checkIfMemberExistsInSet(m, aliases.get())
                           ? EnumMemberType::ZoneAlias
                           : memberObjectGetType(m, typing, active);
            } else if (type == EnumZoningObjectType::ZoneSet) {
                // The first list that holds the name decides. A member found in none of the three
                // is still returned, with Undefined as its type.
                bits = ZIRE_ZoningUtil::checkIfMemberExistsInSet(m, standard.get()) ? EnumMemberType::ZoneStd
                       : ZIRE_ZoningUtil::checkIfMemberExistsInSet(m, ql.get())     ? EnumMemberType::ZoneQl
                       : ZIRE_ZoningUtil::checkIfMemberExistsInSet(m, fa.get())     ? EnumMemberType::ZoneFa
                                                                                    : EnumMemberType::Undefined;
            }
            // For a zone with members a1 and "1,3", where a1 holds "1,1" and "1,2", the active
            // view gives "1,1", "1,2", "1,3"; the defined view gives a1 as an alias and "1,3".
            // Expansion goes one level deep: the members of an alias are typed as addresses and
            // not looked up as aliases again.
            if (active && hasMemberBits(bits, EnumMemberType::ZoneAlias)) {
                // In the active view an alias stands for its own members (an
                // alias without members for none).
                NameList aliasMembers;
                if (unlessNothingFound([&] { aliasMembers = memberNames(c, EnumZoningObjectType::ZoneAlias, m, kOp); }))
                    for (char const* am : *aliasMembers) append(*out, am, memberObjectGetType(am, typing, active));
                continue;
            }
            append(*out, m, bits);
        }
        return out.release();
    });
    kTrace.leave(kOp, "", __LINE__);
    return result;
}

// Returns false when the switch lists no names, which GetZoningObjectNames turns into a null
// result. An error status goes through requireStatus; appendNamesIfAny is the lenient counterpart.
bool ZIRE_ZoningAccess_2_2_Impl::appendDefinedNames(Fabric_Connection_Impl_RPC* c, EnumZoningObjectType type,
                                                    ZIRE_NameVector& out, char const* op) {
    Reply<rapi_listret> r(c, (xdrproc_t)xdr_rapi_listret);
    requireCall(listType(c, static_cast<int>(type), r.get()), op);
    requireStatus(r->status, op);
    appendAll(out, *r.get());
    return r->list.list_len != 0;
}

// For listings that gather several kinds: a kind the switch does not know or holds nothing of must
// not end the whole listing. Those two errors become false and leave out unchanged; other errors
// are thrown.
bool ZIRE_ZoningAccess_2_2_Impl::appendNamesIfAny(Fabric_Connection_Impl_RPC* c, int kind, ZIRE_NameVector& out,
                                                  char const* op) {
    Reply<rapi_listret> r(c, (xdrproc_t)xdr_rapi_listret);
    requireCall(listType(c, kind, r.get()), op);
    if (r->status != 0) {
        int code = ZIRE_ZoningUtil::getZireErrorFromSwitchError(r->status);
        if (code == ZIRE_ERR_NOT_FOUND || code == ZIRE_ERR_BAD_OBJ_TYPE) return false;
        throw ZIRE_ZoningException(code, op);
    }
    appendAll(out, *r.get());
    return r->list.list_len != 0;
}

void ZIRE_ZoningAccess_2_2_Impl::appendEveryDefinedName(Fabric_Connection_Impl_RPC* c, ZIRE_NameVector& out,
                                                        char const* op) {
    // One request per kind, so the names come out grouped in this order. The return values are not
    // needed: the caller looks at whether the whole vector stayed empty.
    for (int t : {1, 2, 3, 4, 6, 7}) appendNamesIfAny(c, t, out, op);
}

void ZIRE_ZoningAccess_2_2_Impl::appendActiveNamesOfEveryKind(Fabric_Connection_Impl_RPC* c, ZIRE_NameVector& out,
                                                              char const* op) {
    {
        // No effective configuration: no zone set name.
        Reply<EnCfg_Name_ret> r(c, (xdrproc_t)xdr_EnCfg_Name_ret);
        requireCall(c->rgetcurrent_cfg_1(nullptr, r.get()), op);
        // Reads the status itself because effectiveConfigName hands it to requireStatus, while
        // here the lack of a configuration is an ordinary case. A null or empty name is likewise
        // left out.
        int code = r->status == 0 ? 0 : ZIRE_ZoningUtil::getZireErrorFromSwitchError(r->status);
        if (code != 0 && code != ZIRE_ERR_NO_CURRENT_CFG && code != ZIRE_ERR_NOT_FOUND)
            throw ZIRE_ZoningException(code, op);
        if (code == 0 && r->name != nullptr && r->name[0] != '\0') appendName(out, r->name);
    }
    for (int t : {2, 4, 6, 7}) appendNamesIfAny(c, t, out, op);
}

// Traces the call and checks its arguments before any request. Source and line come from the
// caller, so the trace points at the calling method and not at this one.
void ZIRE_ZoningAccess_2_2_Impl::enterObjectsByType(EnumZoningObjectType type, bool active, bool typing,
                                                    char const* label, char const* source, int line) const {
    static char const* const kOp = "GetZoningObjects";
    zireTrace(true, label, [&] {
        return " ZoningObjectType=" + typeText(type) + " Active=" + boolText(active) + " Typing=" + boolText(typing);
    }, source, line);
    if (!isOneOf(type, {1, 2, 4, 6, 3, 7, 8})) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    if (type == EnumZoningObjectType::ZoneAlias && active) throw ZIRE_ZoningException(ZIRE_ERR_NOT_FOUND, kOp);
}

// Each record takes the type that was asked for, with no query per name. Asking for All therefore
// yields records typed All, which the overload without a type replaces by the real kinds.
void ZIRE_ZoningAccess_2_2_Impl::appendDefinedObjects(Fabric_Connection_Impl_RPC* c, EnumZoningObjectType type,
                                                      ZIRE_ObjectVector& out, char const* op) {
    Reply<rapi_listret> r(c, (xdrproc_t)xdr_rapi_listret);
    requireCall(listType(c, static_cast<int>(type), r.get()), op);
    requireStatus(r->status, op);
    NameList names(ZIRE_ZoningUtil::processResponse(r.get()));
    for (char const* n : *names) append(out, n, type, nullptr, false);
}

ZIRE_ObjectVector* ZIRE_ZoningAccess_2_2_Impl::GetZoningObjects(EnumZoningObjectType type, bool active, bool typing) {
    static char const* const kOp = "GetZoningObjects";
    enterObjectsByType(type, active, typing, "GetZoningObjects Version 2.2", __FILE__, __LINE__);
    ZIRE_ObjectVector* result = guardMemory(kOp, [&] {
        Objects out(new ZIRE_ObjectVector());
        Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
        // The effective zone set comes first in the result for All, followed by its zones. The
        // records carry no members at this point; the overload without a type adds them.
        if (active) {
            std::string cfg = effectiveConfigName(c, kOp);
            if (cfg.empty()) throw ZIRE_ZoningException(ZIRE_ERR_NO_CURRENT_CFG, kOp);
            bool all = type == EnumZoningObjectType::All;
            if (type == EnumZoningObjectType::ZoneSet || all)
                append(*out, cfg.c_str(), EnumZoningObjectType::ZoneSet, nullptr, true);
            if (type == EnumZoningObjectType::ZoneSet) return out.release();
            // The zones in effect are listed through the defined zone set of
            // the name in effect; once it is gone (deleted, or the database
            // cleared, since the activation) they cannot be told: the zone
            // set in effect stands alone.
            if (!definedZoneSet(c, cfg, kOp)) return out.release();
            NameList members = memberNames(c, EnumZoningObjectType::ZoneSet, cfg.c_str(), kOp);
            for (char const* m : *members) {
                // The member list gives names without kinds, so each member costs one more query,
                // also when the filter then drops it.
                EnumZoningObjectType t = ZoningObjectGetType(m, true);
                if (all || t == type) append(*out, m, t, nullptr, true);
            }
        } else {
            appendDefinedObjects(c, type, *out, kOp);
        }
        return out.release();
    });
    kTrace.leave(kOp, "", __LINE__);
    return result;
}

// Lists every object with its members filled in: the typed overload supplies the records, then
// each one is completed in place. That takes at least one more request per object, so a large
// database means many calls.
ZIRE_ObjectVector* ZIRE_ZoningAccess_2_2_Impl::GetZoningObjects(bool active, bool typing, bool flag) {
    static char const* const kOp = "GetZoningObjects";
    kTrace.enter(kOp, [&] {
        return std::string(" Active=") + boolText(active) + " Typing=" + boolText(typing);
    }, __LINE__);
    // Holds the vector until the end, so that it is freed if one of the later queries throws.
    Objects out(GetZoningObjects(EnumZoningObjectType::All, active, typing));
    guardMemory(kOp, [&] {
        // The reference to the pointer lets a retyped record take the slot of the old one.
        for (ZIRE_ZoningObject*& o : *out) {
            // The defined listing of every kind types its records "All"; the
            // member read needs each object's own kind.
            if (o->getZoningObjectType() == EnumZoningObjectType::All) {
                EnumZoningObjectType t = ZoningObjectGetType(o->getZoningObjectName(), active);
                // The replacement is built before the old record is deleted, because it takes its
                // name and active state from it. If building it throws, the slot still holds the
                // old record.
                std::unique_ptr<ZIRE_ZoningObject> typed(
                    new ZIRE_ZoningObject(o->getZoningObjectName(), t, nullptr, o->getIfActive()));
                delete o;
                o = typed.release();
            }
            // An error for one object is not caught here, so it ends the listing; no partly filled
            // result is returned.
            o->setZoningObjectMembers(
                GetZoningObjectMembers(o->getZoningObjectName(), o->getZoningObjectType(), active, typing, flag));
        }
    });
    kTrace.leave(kOp, "", __LINE__);
    return out.release();
}

// ---------------------------------------------------------------------------
// Default zoning, capabilities, listing by query type: not at this level

EnumDefaultZoningBehavior ZIRE_ZoningAccess_2_2_Impl::GetDefaultZoningBehavior(unsigned char const*) {
    // The trace records the attempt before the refusal. No request is sent, and the two arguments
    // of its setter are ignored in the same way.
    static char const* const kOp = "GetDefaultZoningBehavior";
    kTrace.enter(kOp, "", __LINE__);
    throw ZIRE_ZoningException(ZIRE_ERR_NOT_SUPPORTED, kOp);
}

void ZIRE_ZoningAccess_2_2_Impl::SetDefaultZoningBehavior(unsigned char const*, EnumDefaultZoningBehavior) {
    static char const* const kOp = "SetDefaultZoningBehavior";
    kTrace.enter(kOp, "", __LINE__);
    throw ZIRE_ZoningException(ZIRE_ERR_NOT_SUPPORTED, kOp);
}

// Answers from a constant without asking the switch. Only the maximum size is set here; the rest
// stays as the constructor leaves it. The caller owns the object.
ZIRE_ZoningCapabilitiesObject* ZIRE_ZoningAccess_2_2_Impl::GetZoningCapabilities() {
    return guardMemory("GetZoningCapabilities", [] {
        auto* caps = new ZIRE_ZoningCapabilitiesObject();
        caps->setMaxSize(MAX_ZONE_DB_SIZE);
        return caps;
    });
}

ZIRE_ObjectVector* ZIRE_ZoningAccess_2_2_Impl::GetZoningObjectsByType(EnumZoningObjectType, bool, bool) {
    static char const* const kOp = "GetZoningObjectsByType";
    kTrace.enter(kOp, "", __LINE__);
    throw ZIRE_ZoningException(ZIRE_ERR_NOT_SUPPORTED, kOp);
}
