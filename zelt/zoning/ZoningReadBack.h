// What a commit, a zone set activation or a deactivation whose reply was
// lost left on the switch, read afresh, and the answer the call then gives.
// The call is judged by what its transaction changed (ZoningTransactionState:
// the objects its edits made, changed and deleted, and the zone set to be in
// effect), never by the rest of the defined database, which another party
// may have changed since.
#ifndef ZELT_ZONING_ZONINGREADBACK_H
#define ZELT_ZONING_ZONINGREADBACK_H

#include <string>

#include "zoning/ZIRE_main.h"

class Session;
struct ZoningTransactionState;

namespace zoningreadback {

enum class Learned { Took, DidNot, Unknown };

// Reads what the switch holds now (on a new login when the one of the
// handle's connection ended) and compares it with what the call was to
// leave: the objects the transaction changed, with their members, read at
// every level (when 'changes' is given), and the zone set in effect (when
// 'effective' is given; empty: none). A switch that cannot be read leaves it
// unknown.
Learned learnOutcome(EnumProxyVersion level, void* handle, ZoningTransactionState const* changes,
                     std::string const* effective);

// Inside the session's open transaction, a commit or (de)activation got no
// usable reply (the login carrying the transaction ended): 0 when the switch
// holds the transaction's result ('effective' in effect when given), and the
// caller ends the call as a success; else the session's transaction ends as
// the switch's did, and -226 when the switch does not hold it, -56 when it
// could not be read (the next call of the transaction then answers -226).
// With the session's zoning-state lock held (the clean-up of the lost
// transaction waits for it, so what the transaction changed is still known).
int lostInTransaction(Session* session, EnumProxyVersion level, void* handle, std::string const* effective);

// A commit or (de)activation inside the session's transaction answered 0
// while a clean-up was marked on the session's zoning state (a reported
// abort, which may have ended the transaction just before the call, and the
// switch then did the call without it): 0 when the switch holds the
// transaction's result, else the transaction ends and the answer is as for
// lostInTransaction. 0 at once when nothing was marked.
int reportedDuringEnd(Session* session, EnumProxyVersion level, void* handle, std::string const* effective);

}  // namespace zoningreadback

#endif
