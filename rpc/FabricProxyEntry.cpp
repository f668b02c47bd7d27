/*
 * Stores a login and an address by value, and derives the hash and equality that let entries be
 * compared as parts of a connection descriptor. Equality works on the address text, so a host name
 * and the dotted address it resolves to count as different entries.
 */
#include "rpc/FabricProxyEntry.h"

#include <vector>

#include "foundation/APIException.h"
#include "foundation/VestrelHashUtil.h"

FabricProxyEntry::FabricProxyEntry(std::string const& user, std::string const& password,
                                   IPAddress const& address)
    : user_(user), password_(password), address_(address) {}

FabricProxyEntry::FabricProxyEntry(IPAddress const& address) : user_(), password_(), address_(address) {}

FabricProxyEntry::FabricProxyEntry(FabricProxyEntry const& other)
    : user_(other.user_), password_(other.password_), address_(other.address_) {}

FabricProxyEntry& FabricProxyEntry::operator=(FabricProxyEntry const& other) = default;

FabricProxyEntry::~FabricProxyEntry() = default;

void FabricProxyEntry::setUser(std::string const& user) { user_ = user; }
void FabricProxyEntry::setPassword(std::string const& password) { password_ = password; }
std::string FabricProxyEntry::getUser() const { return user_; }
std::string FabricProxyEntry::getPassword() const { return password_; }
IPAddress FabricProxyEntry::getProxyAddress() const { return address_; }

std::string FabricProxyEntry::addressText() const {
    std::vector<char> buf(static_cast<size_t>(address_.length()) + 1, '\0');
    address_.copyDataArray(buf.data());
    return std::string(buf.data());
}

uint32_t FabricProxyEntry::hashCode() const {
    // Addition ignores order, so swapping user and password gives the same hash; operator==
    // separates such entries.
    uint32_t h = VestrelHashUtil::hashVestrelString(user_);
    h += VestrelHashUtil::hashVestrelString(password_);
    h += static_cast<uint32_t>(address_.hashCode());
    return h;
}

bool FabricProxyEntry::operator==(FabricProxyEntry const& other) const {
    if (this == &other) return true;
    return user_ == other.user_ && password_ == other.password_ && addressText() == other.addressText();
}

FabricProxyEntry FabricProxyEntry::createEntry(OrvAPI_ProxyEntry const* record) {
    // Both the record and its host are checked before anything is read from them. An empty host
    // name is not null and passes this check.
    if (record == nullptr || record->pcHostName == nullptr) throw APIException("NULL proxy entry host.");
    return FabricProxyEntry(record->pcUser ? record->pcUser : "", record->pcPassword ? record->pcPassword : "",
                            IPAddress(record->pcHostName));
}
