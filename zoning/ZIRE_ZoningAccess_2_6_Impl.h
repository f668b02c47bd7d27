// Zoning access for proxy switches of firmware 2.6 and 3.0.2 (zoning levels
// 2 and 3), the base of the 4.x generations. Over the 2.3 class it asks the
// switch for an object's type in the database asked for (defined or active),
// reads and sets the default zoning of a switch, classifies member names
// without any switch call, and types the WWN members of a read as port, node
// or unknown with one read of the whole name-server table per read.
#ifndef ZONING_ZIRE_ZONINGACCESS_2_6_IMPL_H
#define ZONING_ZIRE_ZONINGACCESS_2_6_IMPL_H

#include <set>
#include <string>

#include "zoning/ZIRE_ZoningAccess_2_3_Impl.h"

class ActiveZoneDbText;

class ZIRE_ZoningAccess_2_6_Impl : public ZIRE_ZoningAccess_2_3_Impl {
public:
    explicit ZIRE_ZoningAccess_2_6_Impl(_CONX_DESCRIPTOR* descriptor) : ZIRE_ZoningAccess_2_3_Impl(descriptor) {}

    // The type in the active database (procedure 29) or the defined one (20).
    EnumZoningObjectType ZoningObjectGetType(char const* name, bool active) override;

    // The members of one object: of the active database from the active
    // text (the zone found by name whatever its kind), of the defined one
    // from the switch's member list (each name once).
    ZIRE_MemberVector* GetZoningObjectMembers(char const* name, EnumZoningObjectType type, bool active, bool typing,
                                              bool flag) override;
    using ZIRE_ZoningAccess_2_3_Impl::GetZoningObjects;
    // Every object of the active database (the zone set, then its zones with
    // their members) or the names of the defined one (aliases, standard, QL,
    // FA zones, zone sets; no members).
    ZIRE_ObjectVector* GetZoningObjects(bool active, bool typing, bool flag) override;
    // Query types: 1 zone sets, 3 aliases, 9 the whole defined database,
    // 10 the active database, 11 the zones of all kinds; with their members.
    ZIRE_ObjectVector* GetZoningObjectsByType(EnumZoningObjectType type, bool typing, bool flag) override;

    // The default zoning of the switch of that WWN (8 bytes; null: all
    // zeros), management-server command 2053, as the switch reports it.
    EnumDefaultZoningBehavior GetDefaultZoningBehavior(unsigned char const* switchWWN) override;
    // Sets it (command 2054); only 0 and 1 are sent (else 7).
    void SetDefaultZoningBehavior(unsigned char const* switchWWN, EnumDefaultZoningBehavior behavior) override;

    // The member type bits of one member text, without asking the switch: a
    // WWN is Untyped; the flags are only traced.
    EnumMemberType memberObjectGetType(char const* memberName, bool typing, bool active);

protected:
    // The port and node names of the switch's name-server table, as texts
    // "xx:xx:xx:xx:xx:xx:xx:xx" (lower-case). Empty until read.
    struct TypingTables {
        std::set<std::string, std::less<>> ports;
        std::set<std::string, std::less<>> nodes;
        // An Untyped member becomes Port, Node or Unknown by its whole text
        // (modifiers included); other bits stay.
        EnumMemberType type(char const* member, EnumMemberType bits) const;
    };
    // One read of the whole name-server table (command 0x300): code 8 when
    // the call fails; a switch status other than 0 leaves both tables empty.
    TypingTables readTypingTables(char const* op);

    // The start of a member read: 7 for a missing name (before the entry
    // trace), the entry trace, 7 for a kind outside 1, 2, 3, 4, 6, 7, and 10
    // for an alias or a zone set of the active database.
    static void enterMemberRead(ZireOpTrace const& trace, char const* name, EnumZoningObjectType type, bool active,
                                bool typing);
    // The active database's records from its text (already split): the zone
    // set first, its members the zones by kind, then each zone with its
    // members, WWN members typed when 'typing' asks.
    ZIRE_ObjectVector* activeRecords(ActiveZoneDbText const& parsed, bool typing, TypingTables const& tables);
    // The active text, split; a missing or empty text or one without a first
    // field raises 'emptyCode', the not-primary marker 14.
    ActiveZoneDbText readActiveText(int emptyCode, char const* op);
};

#endif
