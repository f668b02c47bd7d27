/*
 * Compares and hashes connection objects purely by their address, never reading the object behind
 * it. Equality tests the whole pointer, while the ordering operators compare it as an integer.
 */
#include "rpc/ConnectionID.h"

ConnectionID::ConnectionID(void const* object) : object_(object) {}
ConnectionID::~ConnectionID() = default;

// Keeps the low 32 bits: 0x100001000 and 0x200001000 both hash to 0x1000, so equal hashes do not
// prove the same object.
uint32_t ConnectionID::hashCode() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object_)); }

bool ConnectionID::equals(Vestrel_CollectionMember_Ifc const* other) const {
    // The cast yields null for a null pointer or another collection member type, and both then
    // compare unequal.
    auto id = dynamic_cast<ConnectionID const*>(other);
    return id != nullptr && id->object_ == object_;
}

bool ConnectionID::isSame(ConnectionID const& other) const { return object_ == other.object_; }

bool ConnectionID::operator==(ConnectionID const& other) const { return isSame(other); }

bool ConnectionID::operator<(ConnectionID const& other) const {
    if (this == &other) return false;
    return reinterpret_cast<uintptr_t>(object_) < reinterpret_cast<uintptr_t>(other.object_);
}

bool ConnectionID::operator<=(ConnectionID const& other) const {
    if (this == &other) return true;
    return reinterpret_cast<uintptr_t>(object_) <= reinterpret_cast<uintptr_t>(other.object_);
}

bool ConnectionID::operator>(ConnectionID const& other) const { return !(*this <= other); }
bool ConnectionID::operator>=(ConnectionID const& other) const { return !(*this < other); }
