// What a commit, a zone set activation or a deactivation whose reply was
// lost left on the switch, read afresh on a new login, and the answer the
// call then gives.
#ifndef ZELT_ZONING_ZONINGREADBACK_H
#define ZELT_ZONING_ZONINGREADBACK_H

#include <string>

#include "zoning/ZIRE_main.h"

class Session;

namespace zoningreadback {

enum class Learned { Took, DidNot, Unknown };

// Reads what the switch holds now and compares it with what the call was to
// leave: the defined database (when 'defined' is given) and the zone set in
// effect (when 'effective' is given; empty: none). A connection that cannot
// log in anew leaves it unknown.
Learned learnOutcome(EnumProxyVersion level, void* handle, ZIRE_ObjectVector const* defined,
                     std::string const* effective);

// Inside the session's open transaction, the call got no usable reply (the
// login carrying the transaction ended): 0 when the switch holds exactly the
// transaction's result (the session's cached defined database as its edits
// left it, and 'effective' in effect when given), and the caller ends the
// call as a success; else the session's transaction ends as the switch's
// did, and -226 when the switch does not hold it, -56 when it could not be
// read. With the session's zoning-state lock held (the clean-up of the lost
// transaction waits for it, so the cache is still the transaction's).
int lostInTransaction(Session* session, EnumProxyVersion level, void* handle, std::string const* effective);

}  // namespace zoningreadback

#endif
