// Objects of a session's store that are made the first time something names
// them: a maker hands their identifiers out at once and keeps what it needs
// to make each one, and the store asks it for a key it does not hold. A
// lookup, a creation, a removal, a count or a walk over the store finds the
// same objects as if they had been made at once (the walks make them all
// first). Every call comes with the session's lock held.
#ifndef ZELT_SESSION_DEFERREDOBJECTS_H
#define ZELT_SESSION_DEFERREDOBJECTS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class Session;
class sdd;

class DeferredObjects {
public:
    virtual ~DeferredObjects() = default;
    // Makes the key's object in the session's store (its creation runs
    // through the store as any other), when the key is one still to make,
    // which it then no longer is: null for any other key.
    virtual sdd* make(Session& session, std::string_view key) = 0;
    // Forgets the key's object unmade: whether the key was one to make.
    virtual bool drop(std::string_view key) = 0;
    virtual bool holds(std::string_view key) const = 0;
    virtual std::size_t count() const = 0;
    // The keys still to make.
    virtual std::vector<std::string> keys() const = 0;
    virtual void clear() = 0;
};

#endif
