// The exported discovery calls: the whole result (OrvAPI_DiscoverFabrics) and
// the fabrics with their proxy host names (GetFabricIdentities).
#include <orvane/orvapi.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "foundation/MemoryMgr_Impl_Std.h"
#include "foundation/ShutdownLock.h"
#include "foundation/WWNUtil.h"
#include "zelt/session/APIStructConvertUtil.h"
#include "zelt/session/DiscTrace.h"
#include "zelt/session/FabricDiscoveryMgr.h"
#include "zelt/session/FabricProxyEntryList.h"
#include "zelt/session/InitializationMgr.h"

int Int_OrvAPI_DiscoverFabrics(OrvAPI_FabricDiscoveryInfo** out) {
    ApiCallGuard guard;
    if (!guard.admitted())
        return guard.refusal();
    // Admission is tested before the argument, so a refused call reports the refusal even when out
    // is null.
    if (out == nullptr)
        return -3;
    FabricDiscoveryMgr* mgr = FabricDiscoveryMgr::getMgr();
    if (mgr == nullptr)
        return -98;
    MemoryMgr_Impl_Std* mem = MemoryMgr_Impl_Std::getMgr();
    // The record is allocated before the discovery runs, so a memory shortage returns -2 without a
    // switch being contacted.
    auto* rec = static_cast<OrvAPI_FabricDiscoveryInfo*>(
        mem->allocMem(1, Mem_Alloc_Impl_OrvAPI_FabricDiscoveryInfo::instance()));
    if (rec == nullptr)
        return -2;
    try {
        std::unique_ptr<FabricDiscoveryInfo> info(mgr->getFabricDiscoveryInfo());
        APIStructConvertUtil::convertStruct(*info, rec);
    } catch (...) {
        // The caller's pointer is written only after a full conversion; on a throw the record is
        // given back here and exportedCall turns the rethrown exception into -2.
        mem->freeMem(rec);
        throw;
    }
    *out = rec;
    return 0;
}

namespace {

// A host-name array: a copy of each host text, then an empty text.
char** hostArray(FABRIC_DESCRIPTOR const& d) {
    size_t n = static_cast<size_t>(d.numHosts);
    // calloc leaves the slots null, so the catch block can free all n + 1 of them whichever copy
    // threw. Two hosts need three slots: the two texts and the closing empty text.
    char** hosts = static_cast<char**>(std::calloc(n + 1, sizeof(char*)));
    if (hosts == nullptr)
        throw std::bad_alloc();
    try {
        for (size_t i = 0; i < n; ++i)
            hosts[i] = orvDupText(d.hosts[i]);
        hosts[n] = orvDupText("");
    } catch (...) {
        for (size_t i = 0; i <= n; ++i)
            std::free(hosts[i]);
        std::free(hosts);
        throw;
    }
    return hosts;
}

}  // namespace

int Int_GetFabricIdentities(FabricIdentitiesType** out) {
    std::unique_ptr<ShutdownLock> guard = InitializationMgr::enterCall(false);
    // Start-up comes before the argument check, so its failure code is returned even when out is
    // null.
    if (int rc = InitializationMgr::initializeOnDemand())
        return rc;
    if (out == nullptr)
        return -3;
    // With no proxy entries the call ends with -12 and runs no discovery, which keeps this case
    // apart from -4, where entries exist but lead to no fabric.
    if (FabricProxyEntryList::getProxyEntryList().getProxyEntryVector().empty())
        return -12;
    FabricDiscoveryMgr* mgr = FabricDiscoveryMgr::getMgr();
    if (mgr == nullptr)
        return -230;

    int32_t n = 0;
    FABRIC_DESCRIPTOR* descriptors = nullptr;
    {
        // The discovery result is released at the end of this scope; the rest of the call works
        // from the descriptors alone.
        std::unique_ptr<FabricDiscoveryInfo> info(mgr->getFabricDiscoveryInfo());
        descriptors = APIStructConvertUtil::orvapi_create_fabric_descriptor(info->getFabricIdentities(), &n);
    }
    // Frees the descriptors on each later return or throw, including the -2 return when the array
    // cannot be allocated.
    struct DescriptorGuard {
        int32_t n;
        FABRIC_DESCRIPTOR* d;
        ~DescriptorGuard() { APIFreeMemoryUtil::orvapi_free_fabric_descriptor(n, d); }
    } release{n, descriptors};

    MemoryMgr_Impl_Std* mem = MemoryMgr_Impl_Std::getMgr();
    auto* array = static_cast<FabricIdentitiesType*>(
        mem->allocMem(static_cast<unsigned int>(n), Mem_Alloc_Impl_FabricIdentitiesType::instance()));
    if (array == nullptr)
        return -2;
    try {
        for (int32_t i = 0; i < n; ++i) {
            // The hosts are built before entry i is written, so a throw in hostArray leaves that
            // entry untouched and frees its own partial array.
            char** hosts = hostArray(descriptors[i]);
            WWNUtil::WWNtoOID(WWNAddress(descriptors[i].wwn), &array[i].structOID, ORV_OBJTYPE_FABRIC);
            // A discovered fabric belongs to no session yet, hence session id 0.
            array[i].structOID.sessionId = 0;
            array[i].ppcProxyHosts = hosts;
        }
    } catch (...) {
        mem->freeMem(array);
        throw;
    }
    *out = array;
    // The array is handed over before the count decides the result, so out is set even when no
    // fabric was found and -4 is returned.
    return n > 0 ? 0 : -4;
}

namespace {

// An exported call: traced on entry and exit; any exception becomes -2.
template <class Body>
int exportedCall(char const* method, Body body) {
    try {
        // The trace calls sit inside the try block, so an exception thrown while tracing also
        // becomes -2. When the body throws, no exit line is written.
        ORV_DISC_TRACE(Vstl_Ext_API, "Entering ", method);
        int rc = body();
        ORV_DISC_TRACE(Vstl_Ext_API, "Exiting ", method);
        return rc;
    } catch (...) {
        return -2;
    }
}

}  // namespace

extern "C" int OrvAPI_DiscoverFabrics(OrvAPI_FabricDiscoveryInfo** ppInfo) {
    return exportedCall("OrvAPI_DiscoverFabrics", [&] { return Int_OrvAPI_DiscoverFabrics(ppInfo); });
}

extern "C" int GetFabricIdentities(FabricIdentitiesType** ppIdentities) {
    return exportedCall("GetFabricIdentities", [&] { return Int_GetFabricIdentities(ppIdentities); });
}
