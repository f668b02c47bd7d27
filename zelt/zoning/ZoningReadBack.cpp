/*
 * Answers a commit or (de)activation from what the switch holds rather than from its reply. Both
 * entry points copy the session's transaction state, let learnOutcome read the switch within one
 * access call, and hand its verdict to judged, which returns 0 or ends the transaction and returns
 * -226 or -56. The reading first collects names, kinds and changed members into a map, and only
 * afterwards compares them with the recorded edits, so a reading that fails midway is never
 * judged. The callers hold the session's zoning-state lock, which keeps the recorded edits
 * available to copy.
 */
#include "zelt/zoning/ZoningReadBack.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "foundation/LogManager.h"
#include "rpc/CallDeadline.h"
#include "zelt/session/Session.h"
#include "zelt/zoning/ZoningAccessCall.h"
#include "zelt/zoning/ZoningUtil.h"
#include "zoning/ZIRE_ZoningAccess_Ifc.h"
#include "zoning/ZIRE_ZoningException.h"
#include "zoning/ZireCall.h"

namespace zoningreadback {

namespace {

const int ERR_ACCESS_ERROR = -56;
const int ERR_RECONNECTED_TRANS_ABORTED = -226;

// An object of the switch's defined database: its kind and member names.
struct Held {
    int kind = 0;
    // Filled only for objects the transaction changed; for others it stays empty, which does not
    // mean the switch lists no members.
    std::set<std::string> members;
};

// These codes count as an empty reading, not a failure. The callers rethrow every other code, so
// that an unread database is not mistaken for an empty one.
bool nothingThere(int zire) {
    return zire == ZIRE_ERR_NOT_FOUND || zire == ZIRE_ERR_NOT_IN_ACTIVE || zire == ZIRE_ERR_NO_CURRENT_CFG ||
           zire == ZIRE_ERR_NO_SUCH_OBJECT;
}

std::set<std::string> namesOf(ZIRE_MemberVector const* members) {
    std::set<std::string> out;
    if (members != nullptr)
        for (ZIRE_ZoningMemberObject const* m : *members)
            if (m != nullptr && m->getZoningMemberName() != nullptr) out.insert(m->getZoningMemberName());
    return out;
}

// Reads the defined database's names and kinds, and the members of the
// objects the transaction changed: a level whose listing gives names alone
// (levels 0 to 4) is asked for those objects' members one by one.
void readChanged(ZIRE_ZoningAccess_Ifc& a, ZoningTransactionState const& changes, std::map<std::string, Held>& held) {
    std::unique_ptr<ZIRE_ObjectVector, zire::ObjectVectorDelete> read;
    try {
        read.reset(a.GetZoningObjects(false, false, true));
    } catch (ZIRE_ZoningException const& e) {
        // Leaves held empty: deleted objects then compare as expected, while any object that
        // should be there makes the outcome DidNot.
        if (!nothingThere(e.getErrorCode())) throw;
        return;
    }
    if (!read) return;
    for (ZIRE_ZoningObject const* r : *read) {
        if (r == nullptr || r->getZoningObjectName() == nullptr) continue;
        std::string const name = r->getZoningObjectName();
        // Entered before the filter below, because the check for a cleared database needs the
        // unchanged names too.
        Held& h = held[name];
        h.kind = static_cast<int>(r->getZoningObjectType());
        if (changes.objects.count(name) == 0) continue;
        // A null list means the listing gave no members, so they are asked for; an empty list is
        // already the answer.
        if (r->getZoningObjectMembers() != nullptr) {
            h.members = namesOf(r->getZoningObjectMembers());
            continue;
        }
        try {
            std::unique_ptr<ZIRE_MemberVector, zire::MemberVectorDelete> members(
                a.GetZoningObjectMembers(name.c_str(), r->getZoningObjectType(), false, false, true));
            h.members = namesOf(members.get());
        } catch (ZIRE_ZoningException const& e) {
            // The object stays in held with its kind and no members, so it still counts as
            // present.
            if (!nothingThere(e.getErrorCode())) throw;
        }
    }
}

// Whether what the switch holds is what the transaction's edits leave.
bool holdsChanges(ZoningTransactionState const& changes, std::map<std::string, Held> const& held) {
    using Presence = ZoningTransactionState::Object::Presence;
    for (auto const& entry : changes.objects) {
        ZoningTransactionState::Object const& o = entry.second;
        auto it = held.find(entry.first);
        // Absence contradicts the edits only when the object must be there; a deleted one passes.
        if (it == held.end()) {
            if (o.presence == Presence::There) return false;
            continue;
        }
        if (o.presence == Presence::Gone) return false;
        // A recorded kind of 0 matches whatever kind the switch reports.
        if (o.kind != 0 && it->second.kind != o.kind) return false;
        std::set<std::string> const& members = it->second.members;
        // With exact, the whole set must match: recorded {A, B} fails against held {A, B, C}.
        // Without it, only the edits count: members {A} and absent {D} pass against the same
        // three, since B and C may come from elsewhere.
        if (o.exact) {
            if (members != o.members) return false;
            continue;
        }
        for (auto const& m : o.members)
            if (members.count(m) == 0) return false;
        for (auto const& m : o.absent)
            if (members.count(m) != 0) return false;
    }
    // A cleared database holds nothing the transaction did not make.
    if (changes.cleared)
        for (auto const& entry : held)
            if (changes.objects.count(entry.first) == 0) return false;
    return true;
}

void trace(Session* session, char const* what) {
    LogManager::tracef(Vstl_Zoning, "Zoning transaction of session %lu: %s", session->GetSessionID(), what);
}

// The answer of a commit or (de)activation judged by the switch: 0 when it
// holds the transaction's result; else the session's transaction ends.
int judged(Session* session, Learned learned, char const* what) {
    ZoningUtil zoning(session);
    if (learned == Learned::Took) {
        LogManager::tracef(Vstl_Zoning, "Zoning transaction of session %lu: %s; the switch holds its result: 0",
                           session->GetSessionID(), what);
        return 0;
    }
    LogManager::tracef(Vstl_Zoning, "Zoning transaction of session %lu: %s; %s", session->GetSessionID(), what,
                       learned == Learned::DidNot ? "the switch does not hold it" : "the switch could not be read");
    zoning.zoningTransactionLost("a commit or (de)activation", learned == Learned::DidNot);
    return learned == Learned::DidNot ? ERR_RECONNECTED_TRANS_ABORTED : ERR_ACCESS_ERROR;
}

// What the transaction changed, copied (the switch calls are made with the
// zoning state left alone); null without a map set.
std::unique_ptr<ZoningTransactionState> changesOf(Session* session) {
    ZoningTransactionState const* state = ZoningUtil(session).getTransactionState();
    if (state == nullptr) return nullptr;
    return std::unique_ptr<ZoningTransactionState>(new ZoningTransactionState(*state));
}

}  // namespace

Learned learnOutcome(EnumProxyVersion level, void* handle, ZoningTransactionState const* changes,
                     std::string const* effective) {
    bool const judgeChanges = changes != nullptr && changes->changed();
    // With nothing to compare, no switch call is made: a transaction without changes counts as
    // Took, a missing one as Unknown.
    if (!judgeChanges && effective == nullptr) return changes != nullptr ? Learned::Took : Learned::Unknown;
    // The call's answer depends on what is read here: the reading has a
    // budget of its own, whatever the lost call spent.
    CallDeadline::Fresh reading;
    // Needed beside rc, because the callback returns early, without an exception, when the
    // connection cannot be revived.
    bool reached = false;
    std::map<std::string, Held> held;
    std::string inEffect;
    int zire = 0;
    int rc = zoningcall::accessCall(level, handle, &zire, [&](ZIRE_ZoningAccess_Ifc& a) {
        if (!zire::rpcOf(a, "learnOutcome")->reviveIfGone()) return;
        if (judgeChanges) readChanged(a, *changes, held);
        if (effective != nullptr) {
            try {
                zire::Names names(a.GetZoningObjectNames(EnumZoningObjectType::ZoneSet, true));
                // The last name listed is taken as the set in effect. No names leave inEffect
                // empty, which matches an empty 'effective', as after a deactivation.
                if (names && !names->empty() && names->back() != nullptr) inEffect = names->back();
            } catch (ZIRE_ZoningException const& e) {
                if (!nothingThere(e.getErrorCode())) throw;
            }
        }
        reached = true;
    });
    if (rc != 0 || !reached) return Learned::Unknown;
    // Either mismatch is enough: correct members do not make up for another zone set in effect.
    if (judgeChanges && !holdsChanges(*changes, held)) return Learned::DidNot;
    if (effective != nullptr && inEffect != *effective) return Learned::DidNot;
    return Learned::Took;
}

int lostInTransaction(Session* session, EnumProxyVersion level, void* handle, std::string const* effective) {
    std::unique_ptr<ZoningTransactionState> changes = changesOf(session);
    // Without a transaction state there is nothing to judge by, so the switch is not read and the
    // answer becomes -56.
    Learned const learned = changes ? learnOutcome(level, handle, changes.get(), effective) : Learned::Unknown;
    return judged(session, learned, "a commit or (de)activation got no usable reply");
}

int reportedDuringEnd(Session* session, EnumProxyVersion level, void* handle, std::string const* effective) {
    if (!session->zoningMutex().cleanupMarked()) return 0;
    trace(session, "a commit or (de)activation answered while the switch reported an abort: read back");
    std::unique_ptr<ZoningTransactionState> changes = changesOf(session);
    // A transaction with no recorded change and no 'effective' gives Took unread, so the call's 0
    // stands despite the mark.
    Learned const learned = changes ? learnOutcome(level, handle, changes.get(), effective) : Learned::Unknown;
    return judged(session, learned, "a commit or (de)activation answered during a reported abort");
}

}  // namespace zoningreadback
