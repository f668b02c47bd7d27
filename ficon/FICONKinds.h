// What the FICON cache does alike for its four kinds of entries (node RNID,
// LIRR, RLIR, switch RNID): the read of the kind through the FICON access,
// the walk over a read's records, and the connection a read borrows. Internal
// to ficon/.
#ifndef FICON_FICONKINDS_H
#define FICON_FICONKINDS_H

#include <cstring>
#include <string>

#include "ficon/FICONManager.h"
#include "ficon/ZIRE_FICON_Impl.h"
#include "foundation/ApiErrorCodes.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/TypedBlocks.h"

namespace ficon_detail {

using namespace apicode;

// The session's primary RPC connection, held while this lives and given back
// when it goes; get() is null when the session has none (also when its
// handle has no client session left).
class PrimaryConnection : public BorrowedRPCConn {
public:
    explicit PrimaryConnection(void* handle) : BorrowedRPCConn(static_cast<_CONX_DESCRIPTOR*>(handle), true) {}
};

// The text of an identifier, at most 48 characters.
inline std::string oidText(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }

inline void setOidText(OID_t& oid, std::string const& text) {
    std::memset(oid.oid, 0, sizeof oid.oid);
    std::memcpy(oid.oid, text.data(), text.size() < sizeof oid.oid - 1 ? text.size() : sizeof oid.oid - 1);
}

struct RnidKind {
    typedef FICONManager::RNIDEntry Entry;
    typedef ObjTypeELSNodeRNID Record;
    typedef rnid_entry_t Wire;
    typedef rnid_list_t Head;
    static const unsigned short TYPE = ORV_OBJTYPE_ELS_NODE_RNID;
    static int read(ZIRE_FICON_Impl& access, char* wwn, Head** out) {
        return access.getRnid(FICON_SCOPE_SWITCH, 0, wwn, out);
    }
    static u_int count(Head const* h) { return h->rnid_list_t_len; }
    static rnid_switch_list_t const* lists(Head const* h) { return h->rnid_list_t_val; }
};

struct LirrKind {
    typedef FICONManager::LIRREntry Entry;
    typedef ObjTypeELSLIRR Record;
    typedef lirr_entry_t Wire;
    typedef lirr_list_t Head;
    static const unsigned short TYPE = ORV_OBJTYPE_ELS_LIRR;
    static int read(ZIRE_FICON_Impl& access, char* wwn, Head** out) {
        return access.getLirr(FICON_SCOPE_SWITCH, 0, wwn, out);
    }
    static u_int count(Head const* h) { return h->lirr_list_t_len; }
    static lirr_switch_list_t const* lists(Head const* h) { return h->lirr_list_t_val; }
};

struct RlirKind {
    typedef FICONManager::RLIREntry Entry;
    typedef ObjTypeELSRLIR Record;
    typedef rlir_entry_t Wire;
    typedef rlir_list_t Head;
    static const unsigned short TYPE = ORV_OBJTYPE_ELS_RLIR;
    static int read(ZIRE_FICON_Impl& access, char* wwn, Head** out) {
        return access.getRlir(FICON_SCOPE_SWITCH, 0, wwn, out);
    }
    static u_int count(Head const* h) { return h->rlir_list_t_len; }
    static rlir_switch_list_t const* lists(Head const* h) { return h->rlir_list_t_val; }
};

struct SwitchRnidKind {
    typedef FICONManager::SwitchRNIDEntry Entry;
    typedef ObjTypeELSSwitchRNID Record;
    typedef api_switch_rnid_entry_t Wire;
    typedef switch_rnid_list_t Head;
    static const unsigned short TYPE = ORV_OBJTYPE_ELS_SWITCH_RNID;
    static int read(ZIRE_FICON_Impl& access, char* wwn, Head** out) {
        return access.getSwitchRnid(FICON_SCOPE_SWITCH, 0, wwn, out);
    }
    static u_int count(Head const* h) { return h->switch_rnid_list_t_len; }
    static api_switch_rnid_t const* lists(Head const* h) { return h->switch_rnid_list_t_val; }
};

// Calls visit(switch WWN, record) for every record of a read, switch by
// switch, in the order received.
template <class Kind, class Visit>
void forEachRecord(typename Kind::Head const* head, Visit visit) {
    if (head == nullptr) return;
    auto const* lists = Kind::lists(head);
    for (u_int i = 0; lists != nullptr && i < Kind::count(head); ++i) {
        auto const& list = lists[i];
        for (u_int j = 0; list.entries.entries_val != nullptr && j < list.entries.entries_len; ++j)
            visit(list.wwn, list.entries.entries_val[j]);
    }
}

// Reads the kind from the switches over the session's primary connection:
// the access's code, and the answer (the caller frees it) on success. -4 when
// there is no connection.
template <class Kind>
int readKind(void* handle, char* wwn, typename Kind::Head** out) {
    *out = nullptr;
    if (handle == nullptr) return ERR_CONX_FAILED;
    PrimaryConnection conn(handle);
    if (conn.get() == nullptr) return ERR_CONX_FAILED;
    ZIRE_FICON_Impl access(conn.get());
    int rc = Kind::read(access, wwn, out);
    conn.giveBack();
    if (rc != 0) *out = nullptr;
    return rc;
}

}  // namespace ficon_detail

#endif
