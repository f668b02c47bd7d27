// Adding and removing members of a zone, an alias or a zone set of the full
// zone database inside the open transaction: the request is checked against
// the session's tree, sent to the switch, and only once the switch took it
// the tree, the member maps and the cache follow, every change with its
// inverse step. Both edits work from the working list, the members they
// accepted, so the tree changes exactly as the switch was asked to.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ObjID.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/ZoningLock.h"
#include "zelt/zoning/ZoningEditSupport.h"
#include "zelt/objects/ObjectModelUtil.h"

using namespace zoningedit;

namespace {

// prepare turns these tags into a Path as its last step, so a wrong tag is answered with
// ERR_INVALID_PARAMETER only after every other precondition has passed.
constexpr uint32_t TAG_ZONE_MEMBERS = 0x800B0A06;
constexpr uint32_t TAG_ALIAS_MEMBERS = 0x800B0A08;
constexpr uint32_t TAG_ZONESET_MEMBERS = 0x800B0B02;

// Decides which member types are accepted, which member maps are edited and which object type the
// switch call names.
enum class Path { Zone, Alias, ZoneSet };

struct PathValues {
    char const* nameAttribute;
    // The code sendToSwitch returns when the object has no name attribute, before anything is
    // sent.
    int missingName;
    char const* memberMaps;
    // The zone set's nullptr is never handed on: the adding loop leaves the zone set path before
    // it enters this step.
    char const* deleteMemberStep;  // adding (none for a zone set)
    char const* addMemberStep;     // removing
};

// The three tables are function-local statics, so the returned reference stays valid after the
// call.
PathValues const& valuesOf(Path path) {
    static PathValues const zone{"ZoneName", ERR_INVALID_ZONE, "FZDBZ", "FZDBZDELETEMEM", "FZDBZADDMEM"};
    static PathValues const alias{"ZoneAliasName", ERR_INVALID_ZONEALIAS, "FZDBZALIAS", "FZDBZALIASDELETEMEM",
                                  "FZDBZALIASADDMEM"};
    static PathValues const zoneSet{"ZoneSetName", ERR_INVALID_ZONESET, "FZDBZSET", nullptr, "FZDBZSETADDMEM"};
    switch (path) {
    case Path::Zone: return zone;
    case Path::Alias: return alias;
    default: return zoneSet;
    }
}

// Asked only when adding. A removal checks that the record is a current member instead, so it can
// also take out types that could not be added today.
bool acceptedWhenAdding(Path path, int type) {
    switch (path) {
    case Path::Zone: return type == TYPE_ZONEMEMBER || type == TYPE_ZONEALIAS || type == TYPE_SWITCH;
    case Path::Alias: return type == TYPE_ZONEMEMBER;
    default: return type == TYPE_ZONE;
    }
}

// Judges what a zone member points at, by the type of its ZoneMemberTarget text. It applies when a
// zone member goes into a zone or an alias, not when a zone goes into a zone set.
bool acceptedTarget(int type) {
    switch (type) {
    case TYPE_DOMAINPORTREF:
    case TYPE_NODE:
    case TYPE_NPORT:
    case TYPE_ZONE:
    case TYPE_UNTYPEDWWN:
    case TYPE_UNKNOWNWWN: return true;
    default: return false;
    }
}

// The members an edit accepted, ended by a record with an empty text.
class WorkingList {
public:
    // One record more than the request can fill, all zeroed, so the ending record exists even when
    // everything is accepted: with room 3 there are four records and records_[3] stays empty.
    explicit WorkingList(std::size_t room) : records_(room + 1) {
        std::memset(records_.data(), 0, records_.size() * sizeof(OID_t));
    }
    // There is no bound check: the caller may add at most the number of records given as room.
    // Both edits meet this by adding at most once per request entry.
    void add(OID_t const& record) { records_[count_++] = record; }
    std::size_t size() const { return count_; }
    OID_t* data() { return records_.data(); }
    std::string text(std::size_t i) const { return oidText(records_[i]); }

private:
    std::vector<OID_t> records_;
    std::size_t count_ = 0;
};

// What both edits find above the edited object before they change anything.
struct Context {
    sdd* parent = nullptr;  // the full zone database
    // The object above the database. Its ZoneTransactionActive must be 1 before an edit, and
    // ZoneTransactionDirty is set on it after one.
    sdd* caps = nullptr;
    std::string fabric;
    ZoningNameMap* names = nullptr;
    ZoningMemberMaps* zoneMaps = nullptr;
    ZoningMemberMaps* aliasMaps = nullptr;
    // May stay null while adding, because adding to a zone set never touches its member maps; only
    // a removal demands it.
    ZoningMemberMaps* zoneSetMaps = nullptr;
    Path path = Path::Zone;
};

bool inVector(sdd const* object, char const* vector, std::string const& text) {
    return object->vecExists(vector, text);
}

}  // namespace

// The preconditions of both edits, in their order; 0 or the code.
static int prepare(ZoningUtil& util, sdd* object, void* handle, uint32_t tag, bool removing, Context& c) {
    // Walks up the setParent links from the edited object to the database, from there to the
    // capabilities object and on to the fabric. Nothing in the tree is changed on the way, so any
    // code returned here leaves it as it was.
    Session* session = util.getSession();
    if (object == nullptr || session == nullptr) return ERR_INVALID_PARAMETER;
    std::string parentOid = objmodel::firstSetMember(object, "setParent");
    if (parentOid.empty()) return ERR_BAD_OBJECT;
    c.parent = session->FindObject(parentOid.c_str());
    if (c.parent == nullptr) return ERR_INVALID_ZONEDB;
    unsigned short parentType = 0;
    // A database without a readable ObjType passes; only one that says it is the active database
    // is refused.
    if (c.parent->get("ObjType", &parentType) && parentType == TYPE_ACTIVEZONEDB) return ERR_ACTIVEZONEDB_READONLY;
    std::string capsOid = objmodel::firstSetMember(c.parent, "setParent");
    if (capsOid.empty()) return ERR_BAD_OBJECT;
    c.caps = session->FindObject(capsOid.c_str());
    if (c.caps == nullptr) return ERR_INVALID_ZONECAPS;
    unsigned short active = 0;
    // Exactly 1 counts as an open transaction; a missing attribute or another value gets the
    // answer of noTransactionAnswer. The connection is looked at only after this test.
    if (!c.caps->get("ZoneTransactionActive", &active) || active != 1) return util.noTransactionAnswer();
    util.checkConnection(handle);
    c.fabric = objmodel::firstSetMember(c.caps, "setParent");
    if (c.fabric.empty()) return ERR_BAD_OBJECT;
    // The lookup returns an untyped pointer, so each cast has to name the container type stored
    // under that key.
    c.names = static_cast<ZoningNameMap*>(util.getZoningMapForFabric(c.fabric, "FZDB"));
    if (c.names == nullptr) return ERR_BAD_OBJECT;
    c.zoneMaps = static_cast<ZoningMemberMaps*>(util.getZoningMapForFabric(c.fabric, "FZDBZ"));
    if (c.zoneMaps == nullptr) return ERR_BAD_OBJECT;
    c.aliasMaps = static_cast<ZoningMemberMaps*>(util.getZoningMapForFabric(c.fabric, "FZDBZALIAS"));
    if (c.aliasMaps == nullptr) return ERR_BAD_OBJECT;
    c.zoneSetMaps = static_cast<ZoningMemberMaps*>(util.getZoningMapForFabric(c.fabric, "FZDBZSET"));
    if (removing && c.zoneSetMaps == nullptr) return ERR_BAD_OBJECT;
    switch (tag) {
    case TAG_ZONE_MEMBERS: c.path = Path::Zone; break;
    case TAG_ALIAS_MEMBERS: c.path = Path::Alias; break;
    case TAG_ZONESET_MEMBERS: c.path = Path::ZoneSet; break;
    default: return ERR_INVALID_ATTR;
    }
    return 0;
}

// The switch call of both edits: name, member records, type and the call.
static int sendToSwitch(ZoningUtil& util, sdd* object, void* handle, Context const& c, WorkingList& working,
                        bool removing, std::string& name, EnumZoningObjectType& switchType,
                        MemberVectorGuard& records) {
    // No tree object is edited in here, so a nonzero code lets the caller return without undoing
    // anything. The name, switch type and member records go back to the caller, which needs the
    // same values for the maps and the cache.
    PathValues const& values = valuesOf(c.path);
    if (!object->get(values.nameAttribute, name)) return values.missingName;
    // The working list carries no length; its empty last record marks the end.
    int rc = util.populateZoningMemberVector(working.data(), records.address());
    if (rc != 0) return rc;
    switch (c.path) {
    case Path::Zone:
        // A zone of a kind the switch's member edits do not take is refused
        // as the switch would refuse it.
        if (!zoneEditType(object, &switchType)) return ERR_BAD_OBJ_TYPE;
        break;
    case Path::Alias: switchType = EnumZoningObjectType::ZoneAlias; break;
    default: switchType = EnumZoningObjectType::ZoneSet; break;
    }
    ZIRE_MemberVector const* members = records.get();
    // The database's identifier only has to be non-empty for the version lookup: the version
    // itself is read from the session's fabric object.
    rc = editInTransaction(util.getSession(), removing ? "a member removal" : "a member addition",
                           util.getZireProxyVersion(textOf(c.parent, "OID")), handle, {name},
                           [&](ZIRE_ZoningAccess_Ifc& access) {
                               if (removing)
                                   access.ZoningObjectRemoveMembers(name.c_str(), switchType, members);
                               else
                                   access.ZoningObjectAddMembers(name.c_str(), switchType, members);
                           });
    // Only an edit the switch took is noted, with the same name, type and records that were sent.
    if (rc == 0)
        util.noteTransactionEdit(removing ? ZoningUtil::TransactionEdit::RemoveMembers
                                          : ZoningUtil::TransactionEdit::AddMembers,
                                 name, switchType, members);
    return rc;
}

// For a zone set the result can be null while adding, so it must not be used on that path.
static ZoningMemberMaps* memberMapsOf(Context const& c) {
    switch (c.path) {
    case Path::Zone: return c.zoneMaps;
    case Path::Alias: return c.aliasMaps;
    default: return c.zoneSetMaps;
    }
}

// Works in two passes. The first checks the request and builds the working list; the second, after
// the switch call, moves each accepted member in the tree and enters the inverse steps. A failure
// up to and including the switch call returns with the tree unchanged.
int ZoningUtil::addSetMember_ZoningObject(sdd* object, OID_t* oid, void* connectionHandle, uint32_t tag,
                                          void* value) {
    return guarded([&]() -> int {
        if (oid == nullptr || value == nullptr) return ERR_INVALID_PARAMETER;
        // Under the session's zoning-state lock (taken again when the caller holds it).
        ZoningHold zoningState;
        // The hold is a local of the guarded body, so it spans the checks, the switch call and the
        // tree changes.
        if (int busy = zoningState.take(getSession())) return busy;
        Context c;
        int rc = prepare(*this, object, connectionHandle, tag, false, c);
        if (rc != 0) return rc;
        Session* session = getSession();
        std::string const parentOid = textOf(c.parent, "OID");

        // The working list: the records the path accepts.
        auto const* list = static_cast<OID_t const*>(value);
        std::size_t const n = countMembers(list);
        WorkingList working(n);
        for (std::size_t i = 0; i < n; ++i) {
            // The checks run from cheap to costly: the type from the identifier text, the session
            // id, then the lookup in the tree. The first that fails gives the code.
            int check = 0;
            int const type = oidTypeOf(list[i].oid);
            sdd* member = nullptr;
            if (!acceptedWhenAdding(c.path, type)) {
                check = ERR_INVALID_MEMBER_TYPE;
            } else if (list[i].sessionId != oid->sessionId) {
                check = ERR_CROSS_SESSION;
            } else if ((member = session->FindObject(ObjID(&list[i]))) == nullptr) {
                check = ERR_NOT_FOUND;
            } else if (c.path != Path::ZoneSet && type == TYPE_ZONEMEMBER) {
                // A zone member can be added only while the database itself is its parent. Once it
                // sits in a zone or an alias its first parent is that object, and it is refused
                // with ERR_ZONEMEMBER_USED.
                sdd* owner = session->FindObject(objmodel::firstSetMember(member, "setParent").c_str());
                if (owner == nullptr)
                    check = ERR_BAD_OBJECT;
                else if (owner != c.parent)
                    check = ERR_ZONEMEMBER_USED;
                else if (!acceptedTarget(oidTypeOf(textOf(member, "ZoneMemberTarget").c_str())))
                    check = ERR_INVALID_TARGET_TYPE;
            }
            if (check != 0) {
                // Only a request for a single member reports why it was refused. In a longer one
                // the refused records are left out silently: of three members with one from
                // another session, two are sent and the call can still return 0.
                if (n == 1) return check;
                continue;
            }
            working.add(list[i]);
        }

        std::string name;
        EnumZoningObjectType switchType = EnumZoningObjectType::ZoneSet;
        MemberVectorGuard records;
        rc = sendToSwitch(*this, object, connectionHandle, c, working, false, name, switchType, records);
        if (rc != 0) return rc;

        std::string const edited = oidText(*oid);
        std::string const editedOid = textOf(object, "OID");
        // The inverse steps name the database by the first 20 characters of its identifier, while
        // the setParent edits below use the full text. The two are not interchangeable.
        std::string const shortOid = parentOid.substr(0, 20);
        PathValues const& values = valuesOf(c.path);
        ZoningMemberMaps* maps = memberMapsOf(c);
        for (std::size_t i = 0; i < working.size(); ++i) {
            std::string const m = working.text(i);
            // A member already present, or listed twice in the request, is passed over without an
            // inverse step; otherwise a revert would take out a member that was there before the
            // edit.
            if (inVector(object, "setMember", m)) continue;
            sdd* member = session->FindObject(m.c_str());
            unsigned short memberType = 0;
            if (member != nullptr) member->get("ObjType", &memberType);
            object->addVec("setMember", m);
            // A zone joins a zone set by membership alone: it keeps its parent, so one inverse
            // step is enough and no member map is touched.
            if (c.path == Path::ZoneSet) {
                enterTransactionInverse(c.fabric, "DELETEVEC", edited, "setMember", m, nullptr);
                continue;
            }
            // Entered before the type test below, because aliases and switches added to a zone
            // need this inverse too.
            if (c.path == Path::Zone) enterTransactionInverse(c.fabric, "DELETEVEC", edited, "setMember", m, nullptr);
            // Aliases and switches stop here and keep their parent. Only zone members are moved
            // out of the database.
            if (member == nullptr || memberType != TYPE_ZONEMEMBER) continue;
            // The member changes hands: it leaves the database's setMember and its parent becomes
            // the edited object. The steps that follow reverse each of these changes.
            c.parent->deleteVec("setMember", m);
            member->deleteSet("setParent", parentOid);
            member->addSet("setParent", editedOid);
            if (c.path == Path::Zone) {
                enterTransactionInverse(c.fabric, "ADDVEC", shortOid, "setMember", m, nullptr);
                enterTransactionInverse(c.fabric, "DELETE", m, "setParent", edited, nullptr);
                enterTransactionInverse(c.fabric, "ADD", m, "setParent", shortOid, nullptr);
            } else {
                enterTransactionInverse(c.fabric, "DELETEVEC", edited, "setMember", m, nullptr);
                enterTransactionInverse(c.fabric, "ADDVEC", shortOid, "setMember", m, nullptr);
                enterTransactionInverse(c.fabric, "ADD", m, "setParent", shortOid, nullptr);
                enterTransactionInverse(c.fabric, "DELETE", m, "setParent", edited, nullptr);
            }
            std::string const memberName = textOf(member, "MemberName");
            enterTransactionInverse(c.fabric, values.deleteMemberStep, edited, memberName, m, nullptr);
            // The member maps are keyed by the object's name, and the inner map leads from member
            // name to identifier. The first zone member of an object creates the inner map, which
            // the outer one then owns.
            auto entry = maps->find(name);
            if (entry == maps->end()) entry = maps->emplace(name, new ZoningNameMap()).first;
            if (entry->second != nullptr) entry->second->emplace(memberName, textOf(member, "OID"));
        }

        // The cache gets the records that went to the switch, including members the loop passed
        // over as already present.
        ZIRE_ZoningObject cached(name.c_str(), switchType, records.get(), false);
        updateCachedContentsForFabric(c.fabric, "APPEND", &cached);
        c.caps->add("ZoneTransactionDirty", static_cast<unsigned short>(1));
        return 0;
    });
}

// Follows the same course as adding, but a removed zone member does not return to the database: it
// is queued for deletion after the commit.
int ZoningUtil::removeSetMember_ZoningObject(sdd* object, OID_t* oid, void* connectionHandle, uint32_t tag,
                                             void* value) {
    return guarded([&]() -> int {
        if (oid == nullptr || value == nullptr) return ERR_INVALID_PARAMETER;
        // Under the session's zoning-state lock (taken again when the caller holds it).
        ZoningHold zoningState;
        if (int busy = zoningState.take(getSession())) return busy;
        Context c;
        int rc = prepare(*this, object, connectionHandle, tag, true, c);
        if (rc != 0) return rc;
        Session* session = getSession();

        // The working list: current members of the object, of this session.
        auto const* list = static_cast<OID_t const*>(value);
        std::size_t const n = countMembers(list);
        WorkingList working(n);
        for (std::size_t i = 0; i < n; ++i) {
            int check = 0;
            // Being a member of the object is the only other condition; the type and the owner are
            // not asked for.
            if (list[i].sessionId != oid->sessionId)
                check = ERR_CROSS_SESSION;
            else if (!inVector(object, "setMember", oidText(list[i])))
                check = ERR_INVALID_PARAMETER;
            if (check != 0) {
                if (n == 1) return check;
                continue;
            }
            working.add(list[i]);
        }

        std::string name;
        EnumZoningObjectType switchType = EnumZoningObjectType::ZoneSet;
        MemberVectorGuard records;
        rc = sendToSwitch(*this, object, connectionHandle, c, working, true, name, switchType, records);
        if (rc != 0) return rc;

        std::string const edited = oidText(*oid);
        PathValues const& values = valuesOf(c.path);
        ZoningMemberMaps* maps = memberMapsOf(c);
        // A missing outer entry or a null inner map is passed over, since there is then no name to
        // drop.
        auto dropFromMemberMap = [&](std::string const& memberName) {
            auto entry = maps->find(name);
            if (entry != maps->end() && entry->second != nullptr) entry->second->erase(memberName);
        };
        // The members the switch was asked to remove, and no others.
        for (std::size_t i = 0; i < working.size(); ++i) {
            std::string const m = working.text(i);
            sdd* member = session->FindObject(m.c_str());
            // Membership is tested again because a record listed twice was already taken out by
            // its first occurrence.
            if (member == nullptr || !inVector(object, "setMember", m)) continue;
            object->deleteVec("setMember", m);
            enterTransactionInverse(c.fabric, "ADDVEC", edited, "setMember", m, nullptr);
            unsigned short memberType = 0;
            bool const typed = member->get("ObjType", &memberType);
            if (c.path != Path::Alias && !typed) return ERR_BAD_OBJ_TYPE;
            // Stays null for members that only lose their membership, such as an alias in a zone
            // or a zone in a zone set; these objects live on. Zone members and undefined objects
            // have a name to drop and are deleted.
            char const* nameAttribute = nullptr;
            if (c.path == Path::Alias)
                nameAttribute = "MemberName";
            else if (c.path == Path::Zone && memberType == TYPE_ZONEMEMBER)
                nameAttribute = "MemberName";
            else if (memberType == TYPE_UNDEFINED)
                nameAttribute = "UndefinedObjName";
            if (nameAttribute != nullptr) {
                std::string const memberName = textOf(member, nameAttribute);
                enterTransactionInverse(c.fabric, values.addMemberStep, edited, memberName, m, nullptr);
                dropFromMemberMap(memberName);
                // The object is not destroyed here, because the inverse steps just entered still
                // refer to it by its identifier.
                deleteAfterCommit(c.fabric, m);
            }
            // An object whose last member goes stays, empty, as the switch
            // keeps it: only its members were asked to go.
        }

        // The iterator itself is not used; only whether one can be started on setMember decides if
        // the cache is updated.
        sdd::VecIterator at = 0;
        if (object->getIteratorStart("setMember", &at)) {
            ZIRE_ZoningObject cached(name.c_str(), switchType, records.get(), false);
            updateCachedContentsForFabric(c.fabric, "REMOVE", &cached);
        }
        c.caps->add("ZoneTransactionDirty", static_cast<unsigned short>(1));
        return 0;
    });
}
