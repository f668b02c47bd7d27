#include "zoning/ZIRE_ZoningAccess_2_2_Impl.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "switchcalls/ConxUtil.h"
#include "zoning/ZIRE_ZoningUtil.h"
#include "zoning/ZireCall.h"
#include "zoning/ZireTrace.h"
#include "zoning/ZoningSettings.h"

using namespace zire;

namespace {

ZireOpTrace const kTrace("2.2", __FILE__);

std::string objectDetail(char const* name, EnumZoningObjectType type) {
    return std::string("ZoningObjectName=") + name + " ZoningObjectType=" + typeText(type);
}

// The kinds a create, delete, add or remove takes.
void requireEditType(EnumZoningObjectType type, char const* op) {
    if (!isOneOf(type, {2, 4, 6, 3, 1})) throw ZIRE_ZoningException(ZIRE_ERR_BAD_OBJ_TYPE, op);
}

// A member name that can travel as one member of a member text: present and
// free of the ";" that separates members.
char const* memberName(ZIRE_ZoningMemberObject const* m, char const* op) {
    char const* name = m != nullptr ? m->getZoningMemberName() : nullptr;
    if (name == nullptr || std::strchr(name, ';') != nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, op);
    return name;
}

// The members' names joined with ";" in vector order; more than 256
// characters raise 17.
std::string memberText(ZIRE_MemberVector const& members, char const* op) {
    std::string text;
    for (size_t i = 0; i < members.size(); ++i) {
        if (i > 0) text += ';';
        text += memberName(members[i], op);
    }
    if (text.size() > ZIRE_ZoningAccess_2_2_Impl::MAX_MEMBER_TEXT)
        throw ZIRE_ZoningException(ZIRE_ERR_MEMBERS_EXCEED_LIMIT, op);
    return text;
}

}  // namespace

ZIRE_ZoningAccess_2_2_Impl::ZIRE_ZoningAccess_2_2_Impl(_CONX_DESCRIPTOR* descriptor) {
    setConnectionObj(ConxUtil::getPrimaryRPCConn(descriptor));
    setConnectionDesc(descriptor);
}

ZIRE_ZoningAccess_2_2_Impl::~ZIRE_ZoningAccess_2_2_Impl() {
    ConxUtil::returnAnyConn(getConnectionObj(), getConnectionDescriptor());
}

clnt_stat ZIRE_ZoningAccess_2_2_Impl::longCall(Fabric_Connection_Impl_RPC* conn,
                                               std::function<clnt_stat()> const& call) {
    return conn->callWithTimeout(ZoningSettings::longCallTimeoutMs(), call);
}

std::string ZIRE_ZoningAccess_2_2_Impl::effectiveConfigName(Fabric_Connection_Impl_RPC* conn, char const* op) {
    Reply<EnCfg_Name_ret> r(conn, (xdrproc_t)xdr_EnCfg_Name_ret);
    requireCall(conn->rgetcurrent_cfg_1(nullptr, r.get()), op);
    requireStatus(r->status, op);
    return r->name != nullptr ? r->name : "";
}

// ---------------------------------------------------------------------------
// Objects and members

void ZIRE_ZoningAccess_2_2_Impl::ZoningObjectCreate(char const* name, EnumZoningObjectType type,
                                                    ZIRE_MemberVector const* members) {
    static char const* const kOp = "ZoningObjectCreate";
    if (name == nullptr || members == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, objectDetail(name, type), __LINE__);
    requireEditType(type, kOp);
    if (std::strlen(name) > MAX_NAME_LENGTH) throw ZIRE_ZoningException(ZIRE_ERR_NAME_EXCEEDS_LIMIT, kOp);
    guardMemory(kOp, [&] {
        std::string text = memberText(*members, kOp);
        Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
        groupEdit(c, &Fabric_Connection_Impl_RPC::rgroup_create_1, groupInfo(type, name, text.c_str()), kOp);
    });
    kTrace.leave(kOp, "", __LINE__);
}

void ZIRE_ZoningAccess_2_2_Impl::ZoningObjectDelete(char const* name, EnumZoningObjectType type) {
    static char const* const kOp = "ZoningObjectDelete";
    if (name == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, objectDetail(name, type), __LINE__);
    requireEditType(type, kOp);
    groupEdit(rpcOf(*this, kOp), &Fabric_Connection_Impl_RPC::rgroup_delete_1, groupInfo(type, name, ""), kOp);
    kTrace.leave(kOp, "", __LINE__);
}

void ZIRE_ZoningAccess_2_2_Impl::ZoningObjectAddMembers(char const* name, EnumZoningObjectType type,
                                                        ZIRE_MemberVector const* members) {
    static char const* const kOp = "ZoningObjectAddMembers";
    if (name == nullptr || members == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, objectDetail(name, type), __LINE__);
    requireEditType(type, kOp);
    guardMemory(kOp, [&] {
        std::string text = memberText(*members, kOp);
        Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
        groupEdit(c, &Fabric_Connection_Impl_RPC::rgroup_add_1, groupInfo(type, name, text.c_str()), kOp);
    });
    kTrace.leave(kOp, "", __LINE__);
}

void ZIRE_ZoningAccess_2_2_Impl::ZoningObjectRemoveMembers(char const* name, EnumZoningObjectType type,
                                                           ZIRE_MemberVector const* members) {
    static char const* const kOp = "ZoningObjectRemoveMembers";
    if (name == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, objectDetail(name, type), __LINE__);
    if (members == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    requireEditType(type, kOp);
    // Every member is checked before the first request is sent.
    for (ZIRE_ZoningMemberObject const* m : *members) memberName(m, kOp);
    Fabric_Connection_Impl_RPC* c = members->empty() ? nullptr : rpcOf(*this, kOp);
    for (ZIRE_ZoningMemberObject const* m : *members)
        groupEdit(c, &Fabric_Connection_Impl_RPC::rgroup_remove_1, groupInfo(type, name, m->getZoningMemberName()),
                  kOp);
    kTrace.leave(kOp, "", __LINE__);
}

ZIRE_ZoningObject* ZIRE_ZoningAccess_2_2_Impl::ZoningObjectExists(char const* name) {
    static char const* const kOp = "ZoningObjectExists";
    if (name == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, std::string("ZoningObjectName=") + name, __LINE__);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
    int32_t status;
    {
        Reply<rapi_res> r(c, (xdrproc_t)xdr_rapi_res);
        rgroup_info info{ZO_TYPE_ANY, const_cast<char*>(name), const_cast<char*>("")};
        requireCall(c->rgroup_exists_1(&info, r.get()), kOp);
        status = r->status;
    }
    ZIRE_ZoningObject* found = nullptr;
    if (status == 0) {
        EnumZoningObjectType type = ZoningObjectGetType(name, false);
        found = guardMemory(kOp, [&] { return new ZIRE_ZoningObject(name, type, nullptr, false); });
    }
    kTrace.leave(kOp, "", __LINE__);
    return found;
}

EnumZoningObjectType ZIRE_ZoningAccess_2_2_Impl::ZoningObjectGetType(char const* name, bool active) {
    static char const* const kOp = "ZoningObjectGetType";
    if (name == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, std::string("ZoningObjectName=") + name + " Active=" + boolText(active), __LINE__);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
    Reply<zobj_type_ret> r(c, (xdrproc_t)xdr_zobj_type_ret);
    char* arg = const_cast<char*>(name);
    requireCall(c->rgroup_type_1(&arg, r.get()), kOp);
    requireStatus(r->status, kOp);
    auto type = static_cast<EnumZoningObjectType>(r->type);
    kTrace.leave(kOp, "ZoningObjectType=" + typeText(type), __LINE__);
    return type;
}

EnumMemberType ZIRE_ZoningAccess_2_2_Impl::ZoningMemberObjectGetType(char const* memberName, bool typing, bool active) {
    static char const* const kOp = "ZoningMemberObjectGetType";
    if (memberName == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    return memberObjectGetType(memberName, typing, active);
}

EnumMemberType ZIRE_ZoningAccess_2_2_Impl::memberObjectGetType(char const* memberName, bool typing, bool active) {
    static char const* const kOp = "memberObjectGetType";
    if (memberName == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(
        kOp, std::string("MemberName=") + memberName + " Typing=" + boolText(typing) + " Active=" + boolText(active),
        __LINE__);
    EnumMemberType bits = guardMemory(kOp, [&] {
        EnumMemberType result = EnumMemberType::Undefined;
        // The modifier: only the first that matches is taken. Every part is
        // cut within the text.
        std::string text(memberName);
        std::string base = text;
        size_t fa = text.find("H{");
        if (text.find('(') != std::string::npos && text.find(')') != std::string::npos) {
            base = text.substr(0, text.find('('));
            result |= EnumMemberType::Lun;
        } else if (fa != std::string::npos && text.find('}') != std::string::npos) {
            size_t close = text.find('}', fa + 2);
            base = text.substr(fa + 2, close == std::string::npos ? std::string::npos : close - fa - 2);
            result |= EnumMemberType::Fahost;
        } else if (text.find('[') != std::string::npos && text.find(']') != std::string::npos) {
            base = text.substr(0, text.find('['));
            result |= EnumMemberType::QlAlpa;
        }

        int domain = 0, port = 0;
        if (std::sscanf(base.c_str(), "%d,%d", &domain, &port) == 2) return result | EnumMemberType::DomainPort;

        unsigned char wwn[8];
        if (ZIRE_ZoningUtil::WWNGetFromName(base.c_str(), wwn) <= 0) return result;
        if (!typing) return result | EnumMemberType::Untyped;

        // Typing: a port name the name server knows is a port, a node name
        // it knows a node; anything else unknown.
        Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
        for (ns_cmd_code cmd : {NS_GID_PN, NS_GSNN_NN}) {
            Reply<ns_result> r(c, (xdrproc_t)xdr_ns_result);
            ns_req_arg q;
            std::memset(&q, 0, sizeof q);
            q.cmd = cmd;
            std::memcpy(cmd == NS_GID_PN ? q.port_name : q.node_name, wwn, 8);
            requireCall(c->ns_svr_request_1(&q, r.get()), kOp);
            if (r->status == 0) return result | (cmd == NS_GID_PN ? EnumMemberType::Port : EnumMemberType::Node);
        }
        return result | EnumMemberType::Unknown;
    });
    kTrace.leave(kOp, "MemberType=" + std::to_string(static_cast<uint32_t>(bits)), __LINE__);
    return bits;
}

// ---------------------------------------------------------------------------
// Zone sets, transactions and the defined database

void ZIRE_ZoningAccess_2_2_Impl::ZoneSetActivate(char const* name) {
    static char const* const kOp = "ZoneSetActivate";
    if (name == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, std::string("ZoningObjectName=") + name, __LINE__);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
    int32_t status;
    {
        Reply<rapi_res> r(c, (xdrproc_t)xdr_rapi_res);
        char* arg = const_cast<char*>(name);
        requireCall(longCall(c, [&] { return c->rcfg_enable_1(&arg, r.get()); }), kOp);
        status = r->status;
    }
    if (status == 0)
        DefinedDbSave();
    else if (status == -1)
        throw ZIRE_ZoningException(ZIRE_ERR_ACTIVATE_FAILED, kOp);
    else
        requireStatus(status, kOp);
    kTrace.leave(kOp, "", __LINE__);
}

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
    statusCall(c, kOp, [&](rapi_res* r) { return longCall(c, [&] { return c->rcfg_save_1(nullptr, r); }); });
    kTrace.leave(kOp, "", __LINE__);
}

// ---------------------------------------------------------------------------
// Listings

ZIRE_NameVector* ZIRE_ZoningAccess_2_2_Impl::GetZoningObjectNames(EnumZoningObjectType type, bool active) {
    static char const* const kOp = "GetZoningObjectNames";
    kTrace.enter(kOp, "ZoningObjectType=" + typeText(type) + " Active=" + boolText(active), __LINE__);
    if (!isOneOf(type, {2, 4, 6, 3, 1, 8})) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    if (type == EnumZoningObjectType::ZoneAlias && active) throw ZIRE_ZoningException(ZIRE_ERR_NOT_FOUND, kOp);
    ZIRE_NameVector* result = guardMemory(kOp, [&]() -> ZIRE_NameVector* {
        Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
        Names out(new ZIRE_NameVector());
        if (type != EnumZoningObjectType::All && !active) {
            if (!appendDefinedNames(c, type, *out, kOp)) return nullptr;
        } else if (type == EnumZoningObjectType::ZoneSet) {
            appendName(*out, effectiveConfigName(c, kOp).c_str());
        } else if (type != EnumZoningObjectType::All) {
            // The active zones of one kind: the members of the effective
            // zone set that are defined names of that kind.
            std::string cfg = effectiveConfigName(c, kOp);
            Reply<rapi_listret> members(c, (xdrproc_t)xdr_rapi_listret);
            requireCall(listMembers(c, EnumZoningObjectType::ZoneSet, cfg.c_str(), members.get()), kOp);
            Reply<rapi_listret> typed(c, (xdrproc_t)xdr_rapi_listret);
            requireCall(listType(c, static_cast<int>(type), typed.get()), kOp);
            if (typed->status != 0 || members->list.list_len == 0) return nullptr;
            std::unordered_set<std::string_view> ofType;
            for (u_int i = 0; i < typed->list.list_len; ++i)
                if (typed->list.list_val[i] != nullptr) ofType.insert(typed->list.list_val[i]);
            for (u_int i = 0; i < members->list.list_len; ++i) {
                char const* m = members->list.list_val[i];
                if (m != nullptr && ofType.count(m) != 0) appendName(*out, m);
            }
        } else {
            if (active)
                appendActiveNamesOfEveryKind(c, *out, kOp);
            else
                appendEveryDefinedName(c, *out);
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
    kTrace.enter(kOp, objectDetail(name, type) + " Active=" + boolText(active) + " Typing=" + boolText(typing),
                 __LINE__);
    if (!isOneOf(type, {1, 2, 4, 6, 3, 7})) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    if (active && type == EnumZoningObjectType::ZoneAlias) throw ZIRE_ZoningException(ZIRE_ERR_NOT_IN_ACTIVE, kOp);
    bool zone = isOneOf(type, {2, 4, 6});
    ZIRE_MemberVector* result = guardMemory(kOp, [&] {
        Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
        if (active) {
            // The object must be part of the active configuration: the
            // effective zone set itself, or one of its members.
            std::string cfg = effectiveConfigName(c, kOp);
            bool inActive = cfg == name;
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
        NameList aliases, standard, ql, fa;
        if (zone) aliases = silentList(c, EnumZoningObjectType::ZoneAlias);
        if (type == EnumZoningObjectType::ZoneSet) {
            standard = silentList(c, EnumZoningObjectType::ZoneStd);
            ql = silentList(c, EnumZoningObjectType::ZoneQl);
            fa = silentList(c, EnumZoningObjectType::ZoneFa);
        }
        for (char const* m : *names) {
            EnumMemberType bits = EnumMemberType::Undefined;
            if (type == EnumZoningObjectType::ZoneAlias) {
                bits = memberObjectGetType(m, typing, active);
            } else if (zone) {
                bits = ZIRE_ZoningUtil::checkIfMemberExistsInSet(m, aliases.get())
                           ? EnumMemberType::ZoneAlias
                           : memberObjectGetType(m, typing, active);
            } else if (type == EnumZoningObjectType::ZoneSet) {
                bits = ZIRE_ZoningUtil::checkIfMemberExistsInSet(m, standard.get()) ? EnumMemberType::ZoneStd
                       : ZIRE_ZoningUtil::checkIfMemberExistsInSet(m, ql.get())     ? EnumMemberType::ZoneQl
                       : ZIRE_ZoningUtil::checkIfMemberExistsInSet(m, fa.get())     ? EnumMemberType::ZoneFa
                                                                                    : EnumMemberType::Undefined;
            }
            if (active && hasMemberBits(bits, EnumMemberType::ZoneAlias)) {
                // In the active view an alias stands for its own members.
                Reply<rapi_listret> r(c, (xdrproc_t)xdr_rapi_listret);
                if (listMembers(c, EnumZoningObjectType::ZoneAlias, m, r.get()) != RPC_SUCCESS || r->status != 0)
                    continue;
                NameList aliasMembers(ZIRE_ZoningUtil::processResponse(r.get()));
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

bool ZIRE_ZoningAccess_2_2_Impl::appendDefinedNames(Fabric_Connection_Impl_RPC* c, EnumZoningObjectType type,
                                                    ZIRE_NameVector& out, char const* op) {
    Reply<rapi_listret> r(c, (xdrproc_t)xdr_rapi_listret);
    requireCall(listType(c, static_cast<int>(type), r.get()), op);
    requireStatus(r->status, op);
    appendAll(out, *r.get());
    return r->list.list_len != 0;
}

void ZIRE_ZoningAccess_2_2_Impl::appendEveryDefinedName(Fabric_Connection_Impl_RPC* c, ZIRE_NameVector& out) {
    for (int t = 1; t <= 7; ++t) {
        Reply<rapi_listret> r(c, (xdrproc_t)xdr_rapi_listret);
        if (listType(c, t, r.get()) == RPC_SUCCESS && r->status == 0) appendAll(out, *r.get());
    }
}

void ZIRE_ZoningAccess_2_2_Impl::appendActiveNamesOfEveryKind(Fabric_Connection_Impl_RPC* c, ZIRE_NameVector& out,
                                                              char const* op) {
    {
        Reply<EnCfg_Name_ret> r(c, (xdrproc_t)xdr_EnCfg_Name_ret);
        if (c->rgetcurrent_cfg_1(nullptr, r.get()) == RPC_SUCCESS && r->status == 0 && r->name != nullptr &&
            r->name[0] != '\0')
            appendName(out, r->name);
    }
    for (int t : {2, 4, 5, 6, 7}) {
        Reply<rapi_listret> r(c, (xdrproc_t)xdr_rapi_listret);
        requireCall(listType(c, t, r.get()), op);
        if (r->status == 0) appendAll(out, *r.get());
    }
}

void ZIRE_ZoningAccess_2_2_Impl::enterObjectsByType(EnumZoningObjectType type, bool active, bool typing,
                                                    char const* label, char const* source, int line) const {
    static char const* const kOp = "GetZoningObjects";
    zireTrace(true, label,
              " ZoningObjectType=" + typeText(type) + " Active=" + boolText(active) + " Typing=" + boolText(typing),
              source, line);
    if (!isOneOf(type, {1, 2, 4, 6, 3, 7, 8})) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    if (type == EnumZoningObjectType::ZoneAlias && active) throw ZIRE_ZoningException(ZIRE_ERR_NOT_FOUND, kOp);
}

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
        if (active) {
            std::string cfg = effectiveConfigName(c, kOp);
            bool all = type == EnumZoningObjectType::All;
            if (type == EnumZoningObjectType::ZoneSet || all)
                append(*out, cfg.c_str(), EnumZoningObjectType::ZoneSet, nullptr, true);
            if (type == EnumZoningObjectType::ZoneSet) return out.release();
            NameList members = memberNames(c, EnumZoningObjectType::ZoneSet, cfg.c_str(), kOp);
            for (char const* m : *members) {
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

ZIRE_ObjectVector* ZIRE_ZoningAccess_2_2_Impl::GetZoningObjects(bool active, bool typing, bool flag) {
    static char const* const kOp = "GetZoningObjects";
    kTrace.enter(kOp, std::string(" Active=") + boolText(active) + " Typing=" + boolText(typing), __LINE__);
    Objects out(GetZoningObjects(EnumZoningObjectType::All, active, typing));
    guardMemory(kOp, [&] {
        for (ZIRE_ZoningObject*& o : *out) {
            // The defined listing of every kind types its records "All"; the
            // member read needs each object's own kind.
            if (o->getZoningObjectType() == EnumZoningObjectType::All) {
                EnumZoningObjectType t = ZoningObjectGetType(o->getZoningObjectName(), active);
                std::unique_ptr<ZIRE_ZoningObject> typed(
                    new ZIRE_ZoningObject(o->getZoningObjectName(), t, nullptr, o->getIfActive()));
                delete o;
                o = typed.release();
            }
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
    static char const* const kOp = "GetDefaultZoningBehavior";
    kTrace.enter(kOp, "", __LINE__);
    throw ZIRE_ZoningException(ZIRE_ERR_NOT_SUPPORTED, kOp);
}

void ZIRE_ZoningAccess_2_2_Impl::SetDefaultZoningBehavior(unsigned char const*, EnumDefaultZoningBehavior) {
    static char const* const kOp = "SetDefaultZoningBehavior";
    kTrace.enter(kOp, "", __LINE__);
    throw ZIRE_ZoningException(ZIRE_ERR_NOT_SUPPORTED, kOp);
}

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
