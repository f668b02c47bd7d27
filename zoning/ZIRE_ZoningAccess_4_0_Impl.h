// Zoning access for proxy switches of firmware 4.0 (zoning level 4), the base
// of 4.1. Creating an object and adding members use the switch's group
// procedures without a bound on the member list (30 and 31), so member lists
// of any length travel whole; the default zoning of a switch cannot be read
// or set at this level.
#ifndef ZONING_ZIRE_ZONINGACCESS_4_0_IMPL_H
#define ZONING_ZIRE_ZONINGACCESS_4_0_IMPL_H

#include "zoning/ZIRE_ZoningAccess_2_6_Impl.h"

class ZIRE_ZoningAccess_4_0_Impl : public ZIRE_ZoningAccess_2_6_Impl {
public:
    explicit ZIRE_ZoningAccess_4_0_Impl(_CONX_DESCRIPTOR* descriptor) : ZIRE_ZoningAccess_2_6_Impl(descriptor) {}

    // Names of more than 64 characters raise 26 before anything is sent.
    void ZoningObjectCreate(char const* name, EnumZoningObjectType type, ZIRE_MemberVector const* members) override;
    void ZoningObjectAddMembers(char const* name, EnumZoningObjectType type, ZIRE_MemberVector const* members) override;

    // Code 12, no call.
    EnumDefaultZoningBehavior GetDefaultZoningBehavior(unsigned char const* switchWWN) override;
    void SetDefaultZoningBehavior(unsigned char const* switchWWN, EnumDefaultZoningBehavior behavior) override;
};

#endif
