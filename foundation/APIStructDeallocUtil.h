// Deep-release rules of the records handed to callers. Each overload frees the
// arrays and texts a record points to (malloc blocks) and sets those pointers to
// null; counts are left as they were. Except for OID_t, the record itself stays.
#ifndef FOUNDATION_APISTRUCTDEALLOCUTIL_H
#define FOUNDATION_APISTRUCTDEALLOCUTIL_H

#include <orvane/orvapi.h>

class APIStructDeallocUtil {
public:
    static void deallocStruct(OrvAPI_ProxyEntry *entry);          // address, password, user
    static void deallocStruct(OrvAPI_ProxyEntryList *list);       // entries, then the array
    static void deallocStruct(OrvAPI_OIDList *list);              // the identifier array
    static void deallocStruct(OrvAPI_FabricSignature *signature); // its switch identifiers
    static void deallocStruct(OrvAPI_FabricIdentity *identity);   // proxies, then signature
    static void deallocStruct(OrvAPI_FabricIdentityList *list);   // identities, then the array
    static void deallocStruct(OrvAPI_FabricDiscoveryInfo *info);  // both proxy lists, identities
    static void deallocStruct(FabricIdentitiesType *element);     // host texts, then the host list
    static void deallocStruct(OID_t *oid);                        // the record itself
};

#endif
