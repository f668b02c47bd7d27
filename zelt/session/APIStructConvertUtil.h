// Conversions of the discovery and signature classes into the plain records
// handed to callers. Arrays and texts inside the records are malloc blocks,
// released by APIStructDeallocUtil (through orvFreeObject of the top record).
//
// Every conversion throws std::bad_alloc when memory runs out; the record is
// then left consistent (each count matches what its array holds, missing
// texts are null), so releasing it frees exactly what was made.
#ifndef ZELT_APISTRUCTCONVERTUTIL_H
#define ZELT_APISTRUCTCONVERTUTIL_H

#include <cstdint>
#include <set>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/WWNAddress.h"
#include "zelt/session/FabricIdentity.h"
#include "rpc/FabricProxyEntry.h"
#include "zelt/session/FabricSignature.h"

// One fabric as GetFabricIdentities reports it: its index, WWN and the
// address texts of its proxy entries. The host list has no fixed capacity: a
// fabric reached through any number of entries keeps every host name.
struct FABRIC_DESCRIPTOR {
    int32_t index;
    unsigned char wwn[8];
    int32_t numHosts;
    char** hosts;  // numHosts malloc texts
};

class APIStructConvertUtil {
public:
    // Host and user copied, password an empty text.
    static void convertStruct(std::vector<FabricProxyEntry> const& entries, OrvAPI_ProxyEntryList* out);
    static void convertStruct(std::vector<FabricProxyEntry*> const& entries, OrvAPI_ProxyEntryList* out);
    // Fabric identifier (type 9) and switch identifiers (type 2, ascending),
    // all with session id 0.
    static void convertStruct(FabricSignature& signature, OrvAPI_FabricSignature* out);
    static void convertStruct(std::set<WWNAddress> const& switches, OrvAPI_OIDList* out);
    static void convertStruct(WWNAddress const& wwn, OID_t* out, unsigned short type);
    static void convertStruct(FabricIdentity& identity, OrvAPI_FabricIdentity* out);
    // Both proxy lists, then the fabrics in ascending WWN.
    static void convertStruct(FabricDiscoveryInfo& info, OrvAPI_FabricDiscoveryInfo* out);

    // One descriptor per fabric of the map, in map order; *count receives the
    // number of descriptors. Throws std::bad_alloc (nothing left allocated).
    static FABRIC_DESCRIPTOR* orvapi_create_fabric_descriptor(FabricIdentityMap& fabrics, int32_t* count);
};

class APIFreeMemoryUtil {
public:
    // Frees the host texts of each descriptor, then the array.
    static void orvapi_free_fabric_descriptor(int32_t count, FABRIC_DESCRIPTOR* descriptors);
};

// A malloc copy of the text; throws std::bad_alloc.
char* orvDupText(char const* text);

#endif
