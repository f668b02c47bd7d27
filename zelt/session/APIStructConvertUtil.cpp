/*
 * Turns the discovery classes into plain C records by deep copy, so that a record shares no memory
 * with the objects it came from. The conversions nest: discovery information calls the identity
 * conversion for each fabric, which in turn converts the proxy entries and the signature. Arrays
 * start out zeroed and failures travel as std::bad_alloc, so a half-filled record can still be
 * released. The fabric descriptors are a separate, flatter form that cleans up after itself when
 * memory runs out.
 */
#include "zelt/session/APIStructConvertUtil.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/WWNUtil.h"

// A null text is copied as an empty one, so the result is never null and the caller always has a
// block to free.
char* orvDupText(char const* text) {
    if (text == nullptr)
        text = "";
    size_t n = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy == nullptr)
        throw std::bad_alloc();
    std::memcpy(copy, text, n + 1);
    return copy;
}

namespace {

// A zeroed malloc array of n elements (n > 0); throws std::bad_alloc.
template <class T>
T* zeroedArray(size_t n) {
    T* a = static_cast<T*>(std::calloc(n, sizeof(T)));
    if (a == nullptr)
        throw std::bad_alloc();
    return a;
}

void fillEntry(FabricProxyEntry const& entry, OrvAPI_ProxyEntry* out) {
    out->pcHostName = orvDupText(entry.addressText().c_str());
    out->pcUser = orvDupText(entry.getUser().c_str());
    out->pcPassword = orvDupText("");
}

// The get function yields an entry from either a value or a pointer, so both list forms share this
// code. The count is set before the entries are filled: if a copy throws, the entries not yet
// reached hold null texts, which free accepts.
template <class Seq, class Get>
void convertEntries(Seq const& entries, Get get, OrvAPI_ProxyEntryList* out) {
    out->pEntries = nullptr;
    out->iNumEntries = 0;
    if (entries.empty())
        return;
    out->pEntries = zeroedArray<OrvAPI_ProxyEntry>(entries.size());
    out->iNumEntries = static_cast<int32_t>(entries.size());
    size_t i = 0;
    for (auto const& e : entries)
        fillEntry(get(e), &out->pEntries[i++]);
}

}  // namespace

void APIStructConvertUtil::convertStruct(std::vector<FabricProxyEntry> const& entries, OrvAPI_ProxyEntryList* out) {
    convertEntries(entries, [](FabricProxyEntry const& e) -> FabricProxyEntry const& { return e; }, out);
}

void APIStructConvertUtil::convertStruct(std::vector<FabricProxyEntry*> const& entries, OrvAPI_ProxyEntryList* out) {
    // Each pointer in the list is dereferenced untested, so none may be null.
    convertEntries(entries, [](FabricProxyEntry const* e) -> FabricProxyEntry const& { return *e; }, out);
}

void APIStructConvertUtil::convertStruct(WWNAddress const& wwn, OID_t* out, unsigned short type) {
    WWNUtil::WWNtoOID(wwn, out, type);
}

void APIStructConvertUtil::convertStruct(std::set<WWNAddress> const& switches, OrvAPI_OIDList* out) {
    out->pOIDs = nullptr;
    out->iNumOIDs = 0;
    if (switches.empty())
        return;
    OID_t* oids = zeroedArray<OID_t>(switches.size());
    size_t i = 0;
    for (WWNAddress const& w : switches)
        convertStruct(w, &oids[i++], ORV_OBJTYPE_SWITCH);
    out->pOIDs = oids;
    out->iNumOIDs = static_cast<int32_t>(switches.size());
}

void APIStructConvertUtil::convertStruct(FabricSignature& signature, OrvAPI_FabricSignature* out) {
    convertStruct(signature.getFabricAddress(), &out->structFabricOID, ORV_OBJTYPE_FABRIC);
    convertStruct(signature.switches(), &out->structSwitchOIDs);
}

void APIStructConvertUtil::convertStruct(FabricIdentity& identity, OrvAPI_FabricIdentity* out) {
    convertStruct(identity.getProxyEntryListClone(), &out->structProxyEntries);
    convertStruct(identity.getFabricSignature(), &out->structFabSig);
}

// The record should arrive zeroed: if the first proxy list throws, the members after it have not
// been written yet, and a release would read whatever they held.
void APIStructConvertUtil::convertStruct(FabricDiscoveryInfo& info, OrvAPI_FabricDiscoveryInfo* out) {
    convertStruct(info.getNoFabricProxies(), &out->structUnreachableEntries);
    convertStruct(info.getNullFabricProxies(), &out->structUnstableEntries);
    OrvAPI_FabricIdentityList& list = out->structFabIdentities;
    list.pIdentities = nullptr;
    list.iNumIdentities = 0;
    FabricIdentityMap& fabrics = info.getFabricIdentities();
    if (fabrics.empty())
        return;
    list.pIdentities = zeroedArray<OrvAPI_FabricIdentity>(fabrics.size());
    list.iNumIdentities = static_cast<int32_t>(fabrics.size());
    size_t i = 0;
    for (auto& f : fabrics)
        convertStruct(*f.second, &list.pIdentities[i++]);
}

FABRIC_DESCRIPTOR* APIStructConvertUtil::orvapi_create_fabric_descriptor(FabricIdentityMap& fabrics, int32_t* count) {
    *count = 0;
    if (fabrics.empty())
        return nullptr;
    FABRIC_DESCRIPTOR* d = zeroedArray<FABRIC_DESCRIPTOR>(fabrics.size());
    int32_t made = 0;
    try {
        for (auto& f : fabrics) {
            FABRIC_DESCRIPTOR& one = d[made];
            one.index = made;
            f.first.copyDataArray(one.wwn);
            std::vector<FabricProxyEntry> entries = f.second->getProxyEntryListClone();
            // Counted before the host array is made, so the handler also frees this descriptor's
            // hosts. If the second fabric fails while copying a host, made is 2 and both
            // descriptors are released; if its entry list already fails, made is 1 and the second
            // owns nothing.
            ++made;  // released below even when only partly filled
            if (!entries.empty()) {
                one.hosts = zeroedArray<char*>(entries.size());
                // The slots start as null, so a failed copy leaves nothing invalid for the
                // release, whether or not numHosts already counts that slot.
                for (FabricProxyEntry const& e : entries)
                    one.hosts[one.numHosts++] = orvDupText(e.addressText().c_str());
            }
        }
    } catch (...) {
        APIFreeMemoryUtil::orvapi_free_fabric_descriptor(made, d);
        throw;
    }
    *count = made;
    return d;
}

// The count must be the one delivered with the array, as it bounds the walk over the host lists. A
// descriptor without hosts has a null list, which free ignores.
void APIFreeMemoryUtil::orvapi_free_fabric_descriptor(int32_t count, FABRIC_DESCRIPTOR* descriptors) {
    if (descriptors == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t h = 0; h < descriptors[i].numHosts; ++h)
            std::free(descriptors[i].hosts[h]);
        std::free(descriptors[i].hosts);
    }
    std::free(descriptors);
}
