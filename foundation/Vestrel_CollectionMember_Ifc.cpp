#include "foundation/Vestrel_CollectionMember_Ifc.h"

Vestrel_CollectionMember_Ifc::~Vestrel_CollectionMember_Ifc() = default;

bool Vestrel_CollectionMember_Ifc::equals(Vestrel_CollectionMember_Ifc const *other) const
{
    return other == this;
}

uint32_t Vestrel_CollectionMember_Ifc::hashCode() const
{
    // The address taken as a number (folded to 32 bits on a 64-bit host).
    uintptr_t a = reinterpret_cast<uintptr_t>(this);
    return static_cast<uint32_t>(a ^ (static_cast<uint64_t>(a) >> 32));
}
