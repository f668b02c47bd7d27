#include "zelt/zoning/ZoningSwitchUndo.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "foundation/CallWindow.h"
#include "foundation/LogManager.h"
#include "foundation/sdd.h"
#include "rpc/CallDeadline.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionLock.h"
#include "zelt/session/ZoningLock.h"
#include "zelt/zoning/ZoningAccessCall.h"
#include "zelt/zoning/ZoningUtil.h"
#include "zoning/ZIRE_ZoningAccess_2_2_Impl.h"
#include "zoning/ZireCall.h"

namespace zoningundo {

namespace {

const int ERR_ACCESS_ERROR = -56;
// The step of the transaction log that notes an object as the switch held
// it before the transaction's first edit of it: its type (empty: absent),
// name and members (joined by ";", which no member name holds). A revert
// passes over it.
char const* const kHeld = "SWITCHHELD";

// An object as the switch holds it: absent, or of a type with these members.
struct Held {
    bool present = false;
    int type = 0;
    std::vector<std::string> members;  // sorted
    bool operator==(Held const& o) const {
        return present == o.present && (!present || (type == o.type && members == o.members));
    }
    bool operator!=(Held const& o) const { return !(*this == o); }
};

Held heldOf(ZIRE_ZoningObject const* record) {
    Held h;
    if (record == nullptr) return h;
    h.present = true;
    h.type = static_cast<int>(record->getZoningObjectType());
    if (ZIRE_MemberVector const* m = record->getZoningObjectMembers())
        for (ZIRE_ZoningMemberObject const* e : *m)
            if (e != nullptr && e->getZoningMemberName() != nullptr) h.members.push_back(e->getZoningMemberName());
    std::sort(h.members.begin(), h.members.end());
    return h;
}

// What the session's cached defined database holds of the name.
Held cachedOf(ZoningUtil& zoning, std::string const& name) {
    ZIRE_ZoningObject* found = nullptr;
    zoning.getZoningObjectFromCache(name, &found);
    std::unique_ptr<ZIRE_ZoningObject> record(found);
    return heldOf(record.get());
}

std::string joined(std::vector<std::string> const& members) {
    std::string out;
    for (auto const& m : members) out += (out.empty() ? "" : ";") + m;
    return out;
}

std::vector<std::string> split(std::string const& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(';', at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

Held heldOf(TransactionEntry const& e) {
    Held h;
    h.present = !e.operand1.empty();
    if (h.present) h.type = std::stoi(e.operand1);
    h.members = split(e.operand3);
    return h;
}

// What the switch holds of the name now.
Held readHeld(ZIRE_ZoningAccess_Ifc& a, std::string const& name) {
    std::unique_ptr<ZIRE_ZoningObject> found(a.ZoningObjectExists(name.c_str()));
    Held h;
    if (!found) return h;
    h.present = true;
    h.type = static_cast<int>(found->getZoningObjectType());
    try {
        zire::Members members(
            a.GetZoningObjectMembers(name.c_str(), found->getZoningObjectType(), false, false, false));
        if (members)
            for (ZIRE_ZoningMemberObject const* m : *members)
                if (m != nullptr && m->getZoningMemberName() != nullptr) h.members.push_back(m->getZoningMemberName());
    } catch (ZIRE_ZoningException const& e) {
        if (e.getErrorCode() != ZIRE_ERR_NOT_FOUND) throw;  // none: an empty object
    }
    std::sort(h.members.begin(), h.members.end());
    return h;
}

// The members as records of the access layer, in groups whose member text
// stays within what one request carries.
std::vector<zire::Members> groups(std::vector<std::string> const& names) {
    std::vector<zire::Members> out;
    size_t text = 0;
    for (auto const& n : names) {
        size_t const more = (text == 0 ? 0 : 1) + n.size();
        if (out.empty() || text + more > ZIRE_ZoningAccess_2_2_Impl::MAX_MEMBER_TEXT) {
            out.emplace_back(new ZIRE_MemberVector());
            text = 0;
        }
        text += (text == 0 ? 0 : 1) + n.size();
        zire::append(*out.back(), n.c_str(), EnumMemberType::Undefined);
    }
    return out;
}

std::vector<std::string> without(std::vector<std::string> const& from, std::vector<std::string> const& these) {
    std::vector<std::string> out;
    std::set_difference(from.begin(), from.end(), these.begin(), these.end(), std::back_inserter(out));
    return out;
}

// The requests that take the object from what the switch holds now to what
// it is to hold.
void apply(ZIRE_ZoningAccess_Ifc& a, std::string const& name, Held now, Held const& want) {
    char const* n = name.c_str();
    auto type = [](int t) { return static_cast<EnumZoningObjectType>(t); };
    if (now.present && (!want.present || now.type != want.type)) {
        a.ZoningObjectDelete(n, type(now.type));
        now = Held();
    }
    if (!want.present) return;
    std::vector<zire::Members> add;
    if (!now.present) {
        add = groups(want.members);
        zire::Members first(add.empty() ? new ZIRE_MemberVector() : add.front().release());
        a.ZoningObjectCreate(n, type(want.type), first.get());
    } else {
        std::vector<std::string> const extra = without(now.members, want.members);
        if (!extra.empty()) {
            zire::Members gone(new ZIRE_MemberVector());
            for (auto const& m : extra) zire::append(*gone, m.c_str(), EnumMemberType::Undefined);
            a.ZoningObjectRemoveMembers(n, type(want.type), gone.get());
        }
        add = groups(without(want.members, now.members));
    }
    for (auto& g : add)
        if (g && !g->empty()) a.ZoningObjectAddMembers(n, type(want.type), g.get());
}

// Puts one object back: read, send what differs, read again (a request
// whose reply was lost may have been carried out or not); code of the last
// refusal when it still differs.
void putBack(ZIRE_ZoningAccess_Ifc& a, std::string const& name, Held const& want) {
    int refused = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Held const now = readHeld(a, name);
        if (now == want) return;
        try {
            apply(a, name, now, want);
        } catch (ZIRE_ZoningException const& e) {
            refused = e.getErrorCode();
        }
    }
    if (readHeld(a, name) != want) throw ZIRE_ZoningException(refused != 0 ? refused : ZIRE_ERR_GENERIC, "restore");
}

// Whether the transaction noted the name already.
bool noted(TransactionTable const& table, std::string const& name) {
    for (TransactionEntry const* e : table)
        if (e != nullptr && e->op == kHeld && e->operand2 == name) return true;
    return false;
}

void trace(Session* session, char const* what, char const* during) {
    LogManager::tracef(Vstl_Zoning, "Zoning transaction of session %lu (kept by the session alone): %s %s",
                       session->GetSessionID(), what, during);
}

}  // namespace

bool sessionOnly(EnumProxyVersion level) { return static_cast<int>(level) == 0; }

Edit::Edit(Session* session, EnumProxyVersion level, void* handle, std::vector<std::string> names)
    : session_(session), level_(level), handle_(handle), names_(std::move(names)) {
    if (session_ == nullptr || !sessionOnly(level_)) return;
    ZoningUtil zoning(session_);
    std::string const fabric = session_->GetFabricOIDText();
    TransactionTable* table = zoning.getTransactionTable();
    // Without the transaction's copy of the database nothing is known of
    // what the switch held.
    if (table == nullptr || fabric.empty() || zoning.getZoningMapForFabric(fabric, ZoningKeys::FZDBCACHE) == nullptr)
        return;
    active_ = true;
    for (auto const& name : names_) {
        if (noted(*table, name)) continue;
        Held const before = cachedOf(zoning, name);
        zoning.enterTransactionInverse(fabric, kHeld, before.present ? std::to_string(before.type) : std::string(),
                                       name, joined(before.members), nullptr);
    }
}

Edit Edit::wholeDatabase(Session* session, EnumProxyVersion level, void* handle) {
    std::vector<std::string> names;
    if (session != nullptr && sessionOnly(level)) {
        ZoningUtil zoning(session);
        ZIRE_ObjectVector* copy = nullptr;
        if (zoning.getCachedContentsForFabric(session->GetFabricOIDText(), false, &copy) == 0 && copy != nullptr) {
            zire::Objects records(copy);
            for (ZIRE_ZoningObject const* r : *records)
                if (r != nullptr && r->getZoningObjectName() != nullptr) names.push_back(r->getZoningObjectName());
        }
    }
    return Edit(session, level, handle, std::move(names));
}

int Edit::settle(int rc, char const* during) {
    if (rc == 0 || !active_) return rc;
    // The answer depends on what is read here and on putting the switch
    // back: they have a budget of their own, whatever the failed edit spent.
    CallDeadline::Fresh reading;
    ZoningUtil zoning(session_);
    std::vector<Held> expected;
    for (auto const& name : names_) expected.push_back(cachedOf(zoning, name));
    bool unchanged = false;
    int zire = 0;
    int read = zoningcall::accessCall(level_, handle_, &zire, [&](ZIRE_ZoningAccess_Ifc& a) {
        for (size_t i = 0; i < names_.size(); ++i)
            if (readHeld(a, names_[i]) != expected[i]) return;
        unchanged = true;
    });
    // A refusal that changed nothing is the edit's answer.
    if (read == 0 && unchanged) return rc;
    trace(session_, "the switch changed during a failed", during);
    int const restored = restore(session_, level_, handle_);
    int const lost = zoning.zoningTransactionLost(during);
    return restored == 0 ? lost : ERR_ACCESS_ERROR;
}

int restore(Session* session, EnumProxyVersion level, void* handle) {
    if (session == nullptr || !sessionOnly(level)) return 0;
    TransactionTable* table = ZoningUtil(session).getTransactionTable();
    if (table == nullptr) return 0;
    // Newest first: an object made after another (a zone of a new alias)
    // goes before it; one deleted after another comes back before it.
    std::vector<std::pair<std::string, Held>> notes;
    try {
        for (TransactionEntry const* e : *table)
            if (e != nullptr && e->op == kHeld) notes.emplace_back(e->operand2, heldOf(*e));
    } catch (std::bad_alloc const&) {
        return -2;
    }
    if (notes.empty()) return 0;
    int zire = 0;
    int rc = zoningcall::accessCall(level, handle, &zire, [&](ZIRE_ZoningAccess_Ifc& a) {
        for (auto const& n : notes) putBack(a, n.first, n.second);
    });
    if (rc == zoningcall::ZIRE_FAILED) rc = ZoningUtil::convertZireErrorToZeltError(zire);
    trace(session, rc == 0 ? "the switch is put back" : "the switch could not be put back", "");
    return rc;
}

namespace {

// Whether the session (locked) holds an open transaction at a level whose
// switches keep none.
bool openInSessionAlone(Session* session) {
    if (session->IsClosed()) return false;
    std::string const fabric = session->GetFabricOIDText();
    if (fabric.empty() || !sessionOnly(ZoningUtil(session).getZireProxyVersion(fabric))) return false;
    sdd* fabricObject = session->FindFabricObject();
    std::string caps;
    if (fabricObject == nullptr || !fabricObject->setNext("setZoningCapabilities", caps)) return false;
    sdd* capsObject = session->FindObject(caps);
    unsigned short active = 0;
    return capsObject != nullptr && capsObject->get("ZoneTransactionActive", &active) && active == 1;
}

}  // namespace

int restoreOnClose(Session* session) {
    if (session == nullptr) return 0;
    {
        // Most closes find nothing to undo, and wait for no zoning call.
        session->LockSession();
        SessionLock locked(session);
        if (!openInSessionAlone(session)) return 0;
    }
    // The session's lock is given up while the switch is put back, as an
    // abandon's calls give it up; its zoning state stays held.
    callwindow::Allow unlockedCalls;
    ZoningHold zoning(session);
    session->LockSession();
    SessionLock locked(session);
    if (!openInSessionAlone(session)) return 0;
    EnumProxyVersion const level = ZoningUtil(session).getZireProxyVersion(session->GetFabricOIDText());
    int const rc = restore(session, level, session->GetConxHandle());
    trace(session, rc == 0 ? "closed: its edits are undone" : "closed: its edits stay on the switch", "");
    return rc;
}

}  // namespace zoningundo
