// Zoning access for proxy switches of firmware 4.1 (zoning level 5). Over the
// 4.0 class it reads the switch's own checksums of the defined and the
// active database (procedure 38), the database's used and maximum size (36)
// and the whole defined database in one reply (37, a typed byte stream that
// it turns into the zone database text), and reads objects and members from
// that text and the active text instead of per-object calls.
#ifndef ZONING_ZIRE_ZONINGACCESS_4_1_IMPL_H
#define ZONING_ZIRE_ZONINGACCESS_4_1_IMPL_H

#include <functional>
#include <memory>

#include "zoning/ZIRE_ZoningAccess_4_0_Impl.h"

class ZoneDbText;
struct zonedb_dump_ret;

class ZIRE_ZoningAccess_4_1_Impl : public ZIRE_ZoningAccess_4_0_Impl {
public:
    explicit ZIRE_ZoningAccess_4_1_Impl(_CONX_DESCRIPTOR* descriptor) : ZIRE_ZoningAccess_4_0_Impl(descriptor) {}

    // The members of one object: of the active database from the active text
    // (no name-server typing), of the defined one from the zone database text
    // (each member once; a member naming an alias or zone typed as one).
    ZIRE_MemberVector* GetZoningObjectMembers(char const* name, EnumZoningObjectType type, bool active, bool typing,
                                              bool flag) override;
    using ZIRE_ZoningAccess_4_0_Impl::GetZoningObjects;
    // GetZoningObjectsByType of the active (10) or the defined database (9).
    ZIRE_ObjectVector* GetZoningObjects(bool active, bool typing, bool flag) override;
    // Query types: 1 zone sets, 3 aliases, 9 the whole defined database, 10
    // the active database, 11 the zones of all kinds; with their members, in
    // text order. A damaged zone database stream raises 8.
    ZIRE_ObjectVector* GetZoningObjectsByType(EnumZoningObjectType type, bool typing, bool flag) override;

    // Sizes (procedure 36), then both checksums as the switch computes them;
    // a failed call (8) fails it, any other failure leaves the value unknown
    // (an active database that has no configuration: a valid 0).
    ZIRE_ZoningCapabilitiesObject* GetZoningCapabilities() override;
    // The switch's checksum of the defined (0) or active (1) database, all 32
    // bits.
    uint32_t GetZoneDbChecksum(EnumZoneDbType which) override;
    // The maximum size and what is left of it into the record (7 for none;
    // 30 when the switch did not get its zoning semaphore, 31 in
    // interoperability mode).
    virtual void GetZoneDbSize(ZIRE_ZoningCapabilitiesObject* capabilities);
    // The zone database text (caller: delete[]), or null when the stream
    // ends without its end byte; 9 for a stream of length 0.
    virtual char* GetFullZoneDbDump();
    // The zone database text of a stream of that many bytes (caller:
    // delete[]), or null when it ends without its end byte (5 or 7) or
    // inside an entry; the text is never longer than the stream.
    static char* textOfZoneDbStream(unsigned char const* data, size_t length);

private:
    // The zone database text, read: null (a damaged stream) raises 8, an
    // empty text or one without a field 9.
    ZoneDbText readZoneDbText(char const* op);
    static ZoneDbText zoneDbTextOf(std::unique_ptr<char[]> text, char const* op);
    // The text of a stream answered with status 0 (GetFullZoneDbDump).
    static char* textOfDump(zonedb_dump_ret const& r);
    // The defined database's objects that the query selects, read from the
    // stream as it arrives where it can be, else as GetZoningObjectsByType
    // reads them from the text.
    ZIRE_ObjectVector* readDefinedObjects(EnumZoningObjectType type,
                                          std::function<EnumMemberType(char const*)> const& kind, char const* op);
};

#endif
