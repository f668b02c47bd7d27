// Names one connection object by its address; the connection manager keys
// the connections it has lent out by it.
#ifndef RPC_CONNECTIONID_H
#define RPC_CONNECTIONID_H

#include <cstdint>

#include "foundation/Vestrel_CollectionMember_Ifc.h"

// A copyable identity that neither owns the object nor keeps it alive. An address can be reused
// once its object is deleted, so an ID kept beyond that point may match a different, newer
// connection.
class ConnectionID : public Vestrel_CollectionMember_Ifc {
public:
    explicit ConnectionID(void const* object);
    ConnectionID(ConnectionID const& other) = default;
    ConnectionID& operator=(ConnectionID const& other) = default;
    ~ConnectionID() override;

    uint32_t hashCode() const override;
    bool equals(Vestrel_CollectionMember_Ifc const* other) const override;
    virtual bool operator==(ConnectionID const& other) const;
    virtual bool operator<(ConnectionID const& other) const;
    virtual bool operator<=(ConnectionID const& other) const;
    virtual bool operator>(ConnectionID const& other) const;
    virtual bool operator>=(ConnectionID const& other) const;

    bool isSame(ConnectionID const& other) const;
    void const* address() const { return object_; }

private:
    // Held only for comparison and hashing; null is accepted and equals any other null ID.
    void const* object_;
};

#endif
