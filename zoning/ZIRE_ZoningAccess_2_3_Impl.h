// Zoning access for proxy switches of firmware 2.3 (zoning level 1), the base
// of the later generations. Over the 2.2 class it adds the zoning
// transaction (start, commit, roll back) and validation, activates without a
// save, reads the active zone database from the switch's active zone
// database text (one transfer, procedure 27), and adds the checksum of that
// text and the text itself as two further operations.
#ifndef ZONING_ZIRE_ZONINGACCESS_2_3_IMPL_H
#define ZONING_ZIRE_ZONINGACCESS_2_3_IMPL_H

#include <cstdint>

#include "zoning/ZIRE_ZoningAccess_2_2_Impl.h"

class ActiveZoneDbText;

class ZIRE_ZoningAccess_2_3_Impl : public ZIRE_ZoningAccess_2_2_Impl {
public:
    explicit ZIRE_ZoningAccess_2_3_Impl(_CONX_DESCRIPTOR* descriptor) : ZIRE_ZoningAccess_2_2_Impl(descriptor) {}

    // Status -1 raises 27; no save follows.
    void ZoneSetActivate(char const* name) override;
    void TransactionStart() override;
    void TransactionRollback() override;
    // Status -1 raises 25.
    void TransactionCommit() override;
    // The switch's state of the fabric's zoning transaction as the calling
    // login sees it (procedure 28, query kind 5): returns when the login
    // holds the open transaction; raises 3 when the switch holds none for it
    // (none open), 1 when another login holds it, 12 when the switch does
    // not tell, 8 without an answer.
    void TransactionGetStatus() override;
    // Status 0: a valid record; -10116: a failed record naming the zone set,
    // zone and member in error; any other status raises its code.
    ZIRE_ZoningValidationObject* DefinedDbValidate() override;

    ZIRE_NameVector* GetZoningObjectNames(EnumZoningObjectType type, bool active) override;
    ZIRE_MemberVector* GetZoningObjectMembers(char const* name, EnumZoningObjectType type, bool active, bool typing,
                                              bool flag) override;
    ZIRE_ObjectVector* GetZoningObjects(EnumZoningObjectType type, bool active, bool typing) override;
    ZIRE_ObjectVector* GetZoningObjects(bool active, bool typing, bool flag) override;
    // Query types: 1 zone sets, 3 aliases, 9 the whole defined database,
    // 10 the active database, 11 the zones of all kinds; with their members.
    ZIRE_ObjectVector* GetZoningObjectsByType(EnumZoningObjectType type, bool typing, bool flag) override;

    // Both checksums; a checksum that cannot be had is marked not valid,
    // except that a failed switch call (code 8) fails the whole operation.
    ZIRE_ZoningCapabilitiesObject* GetZoningCapabilities() override;
    // The checksum of the active database text (type 1); the defined
    // database (type 0) cannot be checksummed at this level (code 12).
    virtual uint32_t GetZoneDbChecksum(EnumZoneDbType which);
    // The active zone database text as the switch sent it (caller: delete[]).
    virtual char* GetActiveZoneDbDump();

    // The checksum of a text: the sum of (i + 1) times each byte taken as a
    // signed 8-bit value, in wrapping unsigned 32-bit arithmetic.
    static uint32_t checksumOf(char const* text);

protected:
    // Both checksums into the record (see GetZoningCapabilities).
    void fillChecksums(ZIRE_ZoningCapabilitiesObject& caps);
    // The by-type listing of the defined database (queries 1, 3, 9, 11),
    // with the members of every object; only "nothing found" leaves a kind
    // out (an empty result raises 9), any other failure raises.
    ZIRE_ObjectVector* definedObjectsByType(EnumZoningObjectType query, bool typing, bool flag, char const* op);

private:
    // Procedure 27's text as a new array (codes 8, translated, 13).
    char* fetchActiveText(char const* op);
    // The active database as records: the effective zone set (its members
    // the zones, typed by kind), then each zone with its members.
    ZIRE_ObjectVector* activeDatabase(bool typing, bool classifyActive, char const* op);
};

#endif
