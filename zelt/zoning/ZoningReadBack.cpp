#include "zelt/zoning/ZoningReadBack.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/LogManager.h"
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

// The records as comparable lines: type, name and members (sorted), sorted.
std::vector<std::string> comparable(ZIRE_ObjectVector const* records) {
    std::vector<std::string> lines;
    if (records == nullptr) return lines;
    for (ZIRE_ZoningObject const* r : *records) {
        if (r == nullptr) continue;
        std::vector<std::string> members;
        if (ZIRE_MemberVector const* m = r->getZoningObjectMembers())
            for (ZIRE_ZoningMemberObject const* e : *m)
                if (e != nullptr && e->getZoningMemberName() != nullptr) members.push_back(e->getZoningMemberName());
        std::sort(members.begin(), members.end());
        std::string line = std::to_string(static_cast<int>(r->getZoningObjectType())) + " " +
                           (r->getZoningObjectName() != nullptr ? r->getZoningObjectName() : "") + ":";
        for (auto const& m : members) line += m + ";";
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

bool nothingThere(int zire) {
    return zire == ZIRE_ERR_NOT_FOUND || zire == ZIRE_ERR_NOT_IN_ACTIVE || zire == ZIRE_ERR_NO_CURRENT_CFG ||
           zire == ZIRE_ERR_NO_SUCH_OBJECT;
}

void trace(Session* session, char const* what) {
    LogManager::tracef(Vstl_Zoning, "Zoning transaction of session %lu: %s", session->GetSessionID(), what);
}

}  // namespace

Learned learnOutcome(EnumProxyVersion level, void* handle, ZIRE_ObjectVector const* defined,
                     std::string const* effective) {
    if (defined == nullptr && effective == nullptr) return Learned::Unknown;
    bool reached = false;
    std::vector<std::string> held;
    std::string inEffect;
    int zire = 0;
    int rc = zoningcall::accessCall(level, handle, &zire, [&](ZIRE_ZoningAccess_Ifc& a) {
        if (!zire::rpcOf(a, "learnOutcome")->reviveIfGone()) return;
        if (defined != nullptr) {
            try {
                std::unique_ptr<ZIRE_ObjectVector, zire::ObjectVectorDelete> read(a.GetZoningObjects(false, true, true));
                held = comparable(read.get());
            } catch (ZIRE_ZoningException const& e) {
                if (!nothingThere(e.getErrorCode())) throw;
            }
        }
        if (effective != nullptr) {
            try {
                zire::Names names(a.GetZoningObjectNames(EnumZoningObjectType::ZoneSet, true));
                if (names && !names->empty() && names->back() != nullptr) inEffect = names->back();
            } catch (ZIRE_ZoningException const& e) {
                if (!nothingThere(e.getErrorCode())) throw;
            }
        }
        reached = true;
    });
    if (rc != 0 || !reached) return Learned::Unknown;
    if (defined != nullptr && held != comparable(defined)) return Learned::DidNot;
    if (effective != nullptr && inEffect != *effective) return Learned::DidNot;
    return Learned::Took;
}

int lostInTransaction(Session* session, EnumProxyVersion level, void* handle, std::string const* effective) {
    ZoningUtil zoning(session);
    std::unique_ptr<ZIRE_ObjectVector, zire::ObjectVectorDelete> defined;
    ZIRE_ObjectVector* copy = nullptr;
    if (zoning.getCachedContentsForFabric(session->GetFabricOIDText(), false, &copy) == 0) defined.reset(copy);
    Learned const learned = defined ? learnOutcome(level, handle, defined.get(), effective) : Learned::Unknown;
    if (learned == Learned::Took) {
        trace(session, "a commit or (de)activation got no usable reply; the switch holds its result: 0");
        return 0;
    }
    trace(session, learned == Learned::DidNot
                       ? "a commit or (de)activation got no usable reply; the switch does not hold it"
                       : "a commit or (de)activation got no usable reply; the switch could not be read");
    zoning.zoningTransactionLost("a commit or (de)activation");
    return learned == Learned::DidNot ? ERR_RECONNECTED_TRANS_ABORTED : ERR_ACCESS_ERROR;
}

}  // namespace zoningreadback
