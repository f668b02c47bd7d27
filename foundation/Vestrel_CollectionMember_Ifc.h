// Interface of the objects kept in the library's keyed collections.
#ifndef FOUNDATION_VESTREL_COLLECTIONMEMBER_IFC_H
#define FOUNDATION_VESTREL_COLLECTIONMEMBER_IFC_H

#include <cstdint>

class Vestrel_CollectionMember_Ifc {
public:
    virtual ~Vestrel_CollectionMember_Ifc();
    // Pure, with default bodies a derived class may call:
    // equals is true only for the object itself; hashCode is the object's address.
    virtual bool equals(Vestrel_CollectionMember_Ifc const *other) const = 0;
    virtual uint32_t hashCode() const = 0;
};

#endif
