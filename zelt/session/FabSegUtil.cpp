/*
 * Reads a fabric's present signature (its WWN and its switch WWNs) from a switch over RPC and
 * compares it with what a session recorded, to tell why a switch call failed.
 * getSegmentedCheckErrorCode starts the chain with the failed call's code;
 * getSwitchSegmentationStatus reads a fresh signature, looks for recorded elements that are
 * missing from it, and compares fabric versions only when one is missing. The resulting status
 * either replaces the code or leaves it as it was.
 */
#include "zelt/session/FabSegUtil.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/MemoryMgr_Impl_Std.h"
#include "foundation/ObjID.h"
#include "foundation/VersionUtil.h"
#include "foundation/sdd.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/clilib.h"
#include "zelt/session/APIStructConvertUtil.h"
#include "switchcalls/ErrTranslation.h"
#include "zelt/session/Session.h"

namespace {
const int MS_CODE_GIEL = 0x101;
const unsigned int IE_TYPE_SWITCH = 1;
}  // namespace

FabricSignature FabSegUtil::getFabricSignature(Fabric_Connection_Impl_RPC const* connection) {
    if (connection == nullptr)
        throw ConnectionException("Error session closed.", -222);
    WWNAddress fabric = connection->getFabricWWNAddress();
    std::set<WWNAddress> switches;
    // A null fabric WWN skips the listing request and leaves the switch set empty.
    // getSwitchSegmentationStatus tests for a null fabric first, so that empty set is not taken
    // for a fabric that lost its switches.
    if (!fabric.isNullWWN())
        populateFabricSwitchList(connection, switches);
    return FabricSignature(fabric, switches, true);
}

FabricSignature FabSegUtil::getFabricSignature(_CONX_DESCRIPTOR* handle) {
    BorrowedRPCConn c(handle, false);
    return getFabricSignature(c.get());  // a null connection throws the closed-session error
}

void FabSegUtil::populateFabricSwitchList(Fabric_Connection_Impl_RPC const* connection, std::set<WWNAddress>& out) {
    ms_req_arg req;
    ms_result res;
    std::memset(&req, 0, sizeof req);
    // An XDR decoder allocates where it finds a null pointer, so the result has to start zeroed;
    // stray bytes would be taken for buffers to fill.
    std::memset(&res, 0, sizeof res);
    req.code = static_cast<ms_cmd_code>(MS_CODE_GIEL);
    char empty[1] = {0};
    req.ms_req_arg_u.def.key = empty;
    if (connection->rmgmt_svr_request_1(&req, &res) != RPC_SUCCESS)
        throw ConnectionException("Error getting fabric switch list.", -10200);
    // Set up once the call has succeeded, this guard gives the decoded list back on each way out,
    // including the two throws below and an insert that throws.
    struct Release {
        Fabric_Connection_Impl_RPC const* c;
        ms_result* r;
        ~Release() { c->xdr_free(reinterpret_cast<xdrproc_t>(xdr_ms_result), r); }
    } release{connection, &res};
    if (res.status != 0)
        throw ConnectionException("Error getting fabric switch list.", errTranslation(res.status));
    // An answer for another command carries no element list.
    if (res.resp.code != MS_CODE_GIEL)
        throw ConnectionException("Error getting fabric switch list.", -10024);
    ms_wwn_type_res const& list = res.resp.ms_resp_res_u.wwn_types;
    for (u_int i = 0; i < list.ms_wwn_type_res_len; ++i) {
        ms_wwn_type_entry const& e = list.ms_wwn_type_res_val[i];
        // Only the low byte of the type is compared: 0x0201 counts as a switch (low byte 1),
        // 0x0102 does not.
        if ((e.type & 0xff) == IE_TYPE_SWITCH)
            out.insert(WWNAddress(reinterpret_cast<unsigned char const*>(e.wwn)));
    }
}

bool FabSegUtil::switchSegmented(WWNAddress const& wwn, FabricSignature& signature) {
    return !signature.containsSwitch(wwn);
}

bool FabSegUtil::switchesSegmented(_CONX_DESCRIPTOR* handle, FabricSignature& signature) {
    std::set<WWNAddress> known;
    {
        // The recorded WWNs are copied out inside this scope, so the borrow ends before the
        // comparison. Without a connection there is nothing to compare, and no segmentation is
        // reported.
        BorrowedRPCConn c(handle, true);
        if (c.get() == nullptr)
            return false;
        known = c.get()->getIEWWNSet();
    }
    // One missing element is enough, and extra ones do not count: with A and B recorded, a
    // signature of A and C gives true, one of A, B and C gives false.
    for (WWNAddress const& w : known)
        if (switchSegmented(w, signature))
            return true;
    return false;
}

bool FabSegUtil::fabricVersionUnchanged(_CONX_DESCRIPTOR* handle, FabricSignature const& signature) {
    if (handle == nullptr || handle->session == nullptr)
        return false;
    installSwitchCallVersionProbe();
    FabricVersionInfo info = VersionUtil::getFabricVersionInfo(handle, signature);
    ObjID fabricId(handle->sessionId, ORV_OBJTYPE_FABRIC, WWNAddress(handle->fabricWWN));
    sdd* fabric = handle->session->FindObject(fabricId);
    if (fabric == nullptr)
        return false;
    unsigned short version = 0;
    if (!fabric->get("fabVersion", &version))
        return false;
    // The version is cut to 16 bits to match the stored field, so 65541 compares as 5. A missing
    // session, fabric object or attribute has already returned false, which
    // getSwitchSegmentationStatus turns into the not recoverable status.
    return version == static_cast<unsigned short>(info.getFabricVersion());
}

bool FabSegUtil::canSync(_CONX_DESCRIPTOR* handle, FabricSignature const& signature) {
    return fabricVersionUnchanged(handle, signature);
}

void FabSegUtil::convertSignature(unsigned long sessionId, FabricSignature& signature, OrvAPI_FabricSignature** out) {
    auto* rec = static_cast<OrvAPI_FabricSignature*>(
        MemoryMgr_Impl_Std::getMgr()->allocMem(1, Mem_Alloc_Impl_OrvAPI_FabricSignature::instance()));
    if (rec == nullptr)
        throw std::bad_alloc();
    // If the conversion throws, the block goes back to the memory manager and the caller's pointer
    // stays unwritten.
    try {
        APIStructConvertUtil::convertStruct(signature, rec);
    } catch (...) {
        MemoryMgr_Impl_Std::getMgr()->freeMem(rec);
        throw;
    }
    // The signature belongs to no session, so the id, cut to 32 bits, is stamped on the fabric's
    // OID and on each switch's OID after the conversion.
    uint32_t id = static_cast<uint32_t>(sessionId);
    rec->structFabricOID.sessionId = id;
    for (int32_t i = 0; i < rec->structSwitchOIDs.iNumOIDs; ++i)
        rec->structSwitchOIDs.pOIDs[i].sessionId = id;
    *out = rec;
}

int FabSegUtil::getSwitchSegmentationStatus(_CONX_DESCRIPTOR* handle, int code) {
    try {
        FabricSignature now = getFabricSignature(handle);
        if (now.isNullFabric())
            return INT_SEG_ERR_UNSTABLE();
        if (!switchesSegmented(handle, now))
            return INT_SWITCH_ERR();
        if (canSync(handle, now))
            return INT_SEG_ERR_RECOVERABLE();
        return INT_SEG_ERR_NOT_RECOVERABLE();
    } catch (ConnectionException const& e) {
        // Code -86 counts as an unstable fabric; any other failure means only that the check could
        // not be made, and the caller then keeps its original code.
        return e.getCode() == -86 ? INT_SEG_ERR_UNSTABLE() : INT_CHECK_STATUS_ERR();
    } catch (...) {
        return INT_CHECK_STATUS_ERR();
    }
}

int FabSegUtil::getSegmentedCheckErrorCode(_CONX_DESCRIPTOR* handle, int code) {
    if (code == 0)
        return 0;
    // Example: A and B were recorded and the switch now lists only A. If the stored fabric version
    // still matches, the result is -94, otherwise -95; had both been listed, the code would come
    // back unchanged.
    int status = getSwitchSegmentationStatus(handle, code);
    if (status == INT_SEG_ERR_RECOVERABLE())
        return -94;
    if (status == INT_SEG_ERR_NOT_RECOVERABLE())
        return -95;
    if (status == INT_SEG_ERR_UNSTABLE())
        return -209;
    return code;
}
