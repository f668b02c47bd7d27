// The transaction log of a session's zoning transaction: the inverse steps
// ("DBTRTABLE", newest first) that put the zone object tree and its name maps
// back on a revert, the objects to destroy once the transaction commits
// ("OIDSET"), and what the transaction changed on the switch with whether
// its end without the caller has been told ("DBTRSTATE").
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/sdd.h"
#include "zelt/session/Session.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

// The member map of the object (found by OID, named by its name attribute)
// in the maps; null when anything on the way is missing.
ZoningNameMap* memberMapOf(Session* session, ZoningMemberMaps* maps, std::string const& oid, char const* nameAttr) {
    if (maps == nullptr) return nullptr;
    std::string key = oid;
    sdd* object = session->FindObject(key);
    if (object == nullptr) return nullptr;
    std::string name;
    object->get(nameAttr, name);
    auto it = maps->find(name);
    return it == maps->end() ? nullptr : it->second;
}

void dropMemberMap(ZoningMemberMaps* maps, std::string const& name) {
    if (maps == nullptr) return;
    auto it = maps->find(name);
    if (it == maps->end()) return;
    delete it->second;
    maps->erase(it);
}

bool isAddMapStep(std::string const& op) {
    return op == "FZDBZADDMAP" || op == "FZDBZALIASADDMAP" || op == "FZDBZSETADDMAP";
}

}  // namespace

void ZoningUtil::enterTransactionInverse(std::string, std::string op, std::string operand1, std::string operand2,
                                         std::string operand3, ZoningNameMap* savedMap) {
    TransactionTable* table = getTransactionTable();
    if (table == nullptr) {
        // Nothing records the step, so nothing would put the map back.
        delete savedMap;
        return;
    }
    try {
        std::unique_ptr<TransactionEntry> entry(new TransactionEntry);
        entry->op = std::move(op);
        entry->operand1 = std::move(operand1);
        entry->operand2 = std::move(operand2);
        entry->operand3 = std::move(operand3);
        entry->savedMap = savedMap;
        table->push_front(entry.get());
        entry.release();
    } catch (std::bad_alloc const&) {
        delete savedMap;
    }
}

void ZoningUtil::zoneRevertTransaction(std::string fabric) {
    if (fabric.empty() || session_ == nullptr) return;
    ZoningNameMap* fzdb = getNameMap(ZoningKeys::FZDB);
    ZoningMemberMaps* zones = getMemberMaps(ZoningKeys::FZDBZ);
    ZoningMemberMaps* aliases = getMemberMaps(ZoningKeys::FZDBZALIAS);
    ZoningMemberMaps* sets = getMemberMaps(ZoningKeys::FZDBZSET);
    TransactionTable* table = getTransactionTable();
    if (fzdb == nullptr || zones == nullptr || aliases == nullptr || sets == nullptr || table == nullptr) return;
    for (TransactionEntry* e : *table) {
        try {
            std::string const& op = e->op;
            if (op == "ADD" || op == "ADDVEC" || op == "DELETE" || op == "DELETEVEC") {
                std::string key = e->operand1;
                sdd* object = session_->FindObject(key);
                if (object == nullptr) continue;
                if (op == "ADD")
                    object->addSet(e->operand2, e->operand3);
                else if (op == "ADDVEC")
                    object->addVec(e->operand2, e->operand3);
                else if (op == "DELETE")
                    object->deleteSet(e->operand2, e->operand3);
                else
                    object->deleteVec(e->operand2, e->operand3);
            } else if (op == "FZDBADD") {
                fzdb->emplace(e->operand2, e->operand3);
            } else if (op == "FZDBDELETE") {
                destroyObject(e->operand3);
                // The name goes only when it still names that object: a name
                // taken over by another object keeps its entry.
                auto it = fzdb->find(e->operand2);
                if (it != fzdb->end() && it->second == e->operand3) fzdb->erase(it);
            } else if (op == "FZDBZDELETE") {
                dropMemberMap(zones, e->operand2);
            } else if (op == "FZDBZALIASDELETE") {
                dropMemberMap(aliases, e->operand2);
            } else if (isAddMapStep(op)) {
                ZoningMemberMaps* maps = op == "FZDBZADDMAP" ? zones : op == "FZDBZALIASADDMAP" ? aliases : sets;
                // Put back, the map belongs to the name map; a name present
                // already keeps its map and the entry keeps the saved one.
                if (e->savedMap != nullptr && maps->emplace(e->operand2, e->savedMap).second) e->savedMap = nullptr;
            } else if (op == "FZDBZDELETEMEM" || op == "FZDBZALIASDELETEMEM") {
                bool zone = op == "FZDBZDELETEMEM";
                ZoningNameMap* members =
                    memberMapOf(session_, zone ? zones : aliases, e->operand1, zone ? "ZoneName" : "ZoneAliasName");
                if (members != nullptr) members->erase(e->operand2);
            } else if (op == "FZDBZADDMEM" || op == "FZDBZALIASADDMEM") {
                bool zone = op == "FZDBZADDMEM";
                ZoningNameMap* members =
                    memberMapOf(session_, zone ? zones : aliases, e->operand1, zone ? "ZoneName" : "ZoneAliasName");
                if (members != nullptr) (*members)[e->operand2] = e->operand3;
            } else if (op == "FZDBZSETADDMEM") {
                ZoningNameMap* members = memberMapOf(session_, sets, e->operand1, "ZoneSetName");
                if (members != nullptr) members->emplace(e->operand2, e->operand3);
            }
        } catch (std::bad_alloc const&) {
            // A step that cannot be carried out is passed over like one whose
            // object is gone; the others still replay.
        }
    }
}

void ZoningUtil::zoneEndTransactionAfterRevert(std::string) {
    if (ZoningTransactionState* state = getTransactionState()) state->forgetChanges();
    TransactionTable* table = getTransactionTable();
    ZoningOIDSet* doomed = getDeletionSet();
    if (table == nullptr || doomed == nullptr) return;
    // A saved map still held here was never put back (no replay, or its name
    // was taken): nothing else owns it.
    for (TransactionEntry* e : *table) {
        delete e->savedMap;
        delete e;
    }
    table->clear();
    doomed->clear();
}

void ZoningUtil::zoneEndTransactionAfterCommit(std::string fabric) {
    // The same ending as after a revert: the table and the deletion set are emptied.
    zoneEndTransactionAfterRevert(std::move(fabric));
}

void ZoningUtil::deleteAfterCommit(std::string, std::string oid) {
    ZoningOIDSet* doomed = getDeletionSet();
    if (doomed == nullptr) return;
    try {
        doomed->insert(oid);
    } catch (std::bad_alloc const&) {
    }
}

void ZoningUtil::deleteFinal(std::string) {
    ZoningOIDSet* doomed = getDeletionSet();
    if (doomed == nullptr) return;
    for (std::string const& oid : *doomed) destroyObject(oid);
    doomed->clear();
}

// ---- what the transaction changed, and its end told -------------------------------

void ZoningUtil::noteTransactionEdit(TransactionEdit edit, std::string const& name, EnumZoningObjectType type,
                                     ZIRE_MemberVector const* members) {
    ZoningTransactionState* state = getTransactionState();
    if (state == nullptr) return;
    using Object = ZoningTransactionState::Object;
    std::vector<std::string> names;
    if (members != nullptr)
        for (ZIRE_ZoningMemberObject const* m : *members)
            if (m != nullptr && m->getZoningMemberName() != nullptr) names.emplace_back(m->getZoningMemberName());
    try {
        Object& o = state->objects[name];
        o.kind = static_cast<int>(type);
        switch (edit) {
        case TransactionEdit::Create:
            o = Object();
            o.kind = static_cast<int>(type);
            o.exact = true;
            o.members.insert(names.begin(), names.end());
            break;
        case TransactionEdit::Delete:
            o = Object();
            o.presence = Object::Presence::Gone;
            o.exact = true;
            break;
        case TransactionEdit::AddMembers:
            o.presence = Object::Presence::There;
            for (auto const& n : names) {
                o.members.insert(n);
                o.absent.erase(n);
            }
            break;
        case TransactionEdit::RemoveMembers:
            for (auto const& n : names) {
                o.members.erase(n);
                if (!o.exact) o.absent.insert(n);
            }
            // An object left without members may stay on the switch, empty,
            // or go.
            if (!o.exact || o.members.empty()) o.presence = Object::Presence::Either;
            break;
        }
    } catch (std::bad_alloc const&) {
        // What the read-back cannot judge by, it judges by the rest: an edit
        // left out only makes its answer less certain, never wrong about the
        // edits it holds.
    }
}

void ZoningUtil::noteTransactionClear() {
    ZoningTransactionState* state = getTransactionState();
    if (state == nullptr) return;
    state->objects.clear();
    state->cleared = true;
}

int ZoningUtil::noTransactionAnswer() {
    ZoningTransactionState* state = getTransactionState();
    if (state == nullptr || state->loss != ZoningTransactionState::Loss::Untold) return -40;
    state->loss = ZoningTransactionState::Loss::Told;
    return -226;
}

bool ZoningUtil::transactionLostUnabandoned() {
    ZoningTransactionState* state = getTransactionState();
    return state != nullptr && state->loss != ZoningTransactionState::Loss::None;
}

void ZoningUtil::transactionEndSettled() {
    if (ZoningTransactionState* state = getTransactionState()) state->loss = ZoningTransactionState::Loss::None;
}
