/*
 * Compares connections by the ID built from the object's address, and defines the destructors of
 * the two abstract bases.
 */
#include "rpc/Fabric_Connection_Ifc.h"

Fabric_Connection_Ifc::~Fabric_Connection_Ifc() = default;

bool Fabric_Connection_Ifc::equals(Vestrel_CollectionMember_Ifc const* other) const {
    auto conn = dynamic_cast<Fabric_Connection_Ifc const*>(other);
    return conn != nullptr && conn->getID() == getID();
}

Fabric_Connection_Factory_Ifc::~Fabric_Connection_Factory_Ifc() = default;
