// Deleting zoning objects of the full zone database, and the connection
// probe every zoning edit makes before its switch calls. A zone, zone set
// or alias is deleted on the switch inside the open transaction, then taken
// out of the session's tree and name maps with inverse steps recorded; the
// object stays in the session until the commit destroys it. A free-standing
// zone member exists only here: it goes at once.
#include <string>

#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/ZoningLock.h"
#include "zelt/zoning/ZoningEditSupport.h"
#include "zelt/objects/ObjectModelUtil.h"

using namespace zoningedit;

namespace {

// Gives the probed connection back however the probe ends.
class ProbeConnection {
public:
    explicit ProbeConnection(_CONX_DESCRIPTOR* handle) : handle_(handle) {
        connection_ = ConxUtil::getPrimaryRPCConn(handle);
    }
    ~ProbeConnection() {
        if (connection_ != nullptr) ConxUtil::returnRPCConn(connection_, handle_);
    }
    ProbeConnection(ProbeConnection const&) = delete;
    ProbeConnection& operator=(ProbeConnection const&) = delete;
    Fabric_Connection_Impl_RPC* get() const { return connection_; }

private:
    _CONX_DESCRIPTOR* handle_;
    Fabric_Connection_Impl_RPC* connection_ = nullptr;
};

struct DeletePath {
    char const* nameAttribute;
    char const* memberMaps;  // null: the zone set's are not touched
    char const* parentVector;
    char const* addMapStep;
};

}  // namespace

void ZoningUtil::checkConnection(void* connectionHandle) {
    if (connectionHandle == nullptr) return;
    // The probe reports nothing: a lost connection is re-established by its
    // retrying call, and a handle whose client session is gone fails the
    // edit's own switch call afterwards.
    try {
        ProbeConnection probe(static_cast<_CONX_DESCRIPTOR*>(connectionHandle));
        if (probe.get() != nullptr) probe.get()->checkConnection();
    } catch (...) {
    }
}

int ZoningUtil::deleteObjects_ZoningObject(sdd* object, unsigned short objectType, void* connectionHandle,
                                           OID_t* oid) {
    return guarded([&]() -> int {
        Session* session = getSession();
        if (object == nullptr || oid == nullptr || session == nullptr) return ERR_INVALID_PARAMETER;
        // Under the session's zoning-state lock (taken again when the caller holds it).
        ZoningHold zoningState;
        if (int busy = zoningState.take(session)) return busy;

        sdd* parent = session->FindObject(objmodel::firstSetMember(object, "setParent").c_str());
        if (parent == nullptr) return ERR_INVALID_ZONEDB;
        unsigned short parentType = 0;
        parent->get("ObjType", &parentType);
        if (parentType == TYPE_ACTIVEZONEDB) return ERR_ACTIVEZONEDB_READONLY;
        if (objectType == TYPE_ZONEMEMBER && parentType != TYPE_FULLZONEDB) return ERR_NOT_CHILD_OF_FULLZONEDB;
        sdd* caps = session->FindObject(objmodel::firstSetMember(parent, "setParent").c_str());
        if (caps == nullptr) return ERR_INVALID_ZONECAPS;
        if (objectType != TYPE_ZONEMEMBER) {
            unsigned short active = 0;
            if (!caps->get("ZoneTransactionActive", &active) || active != 1) return noTransactionAnswer();
        }
        checkConnection(connectionHandle);

        std::string const oidString = oidText(*oid);
        DeletePath path;
        EnumZoningObjectType switchType = EnumZoningObjectType::ZoneSet;
        switch (objectType) {
        case TYPE_ZONEMEMBER:
            parent->deleteVec("setMember", oidString);
            destroyObject(oidString);
            return 0;
        case TYPE_ZONE: path = {"ZoneName", "FZDBZ", "setZone", "FZDBZADDMAP"}; break;
        case TYPE_ZONESET: path = {"ZoneSetName", nullptr, "setZoneSet", nullptr}; break;
        case TYPE_ZONEALIAS:
            path = {"ZoneAliasName", "FZDBZALIAS", "setZoneAlias", "FZDBZALIASADDMAP"};
            switchType = EnumZoningObjectType::ZoneAlias;
            break;
        default: return ERR_INVALID_PARAMETER;
        }

        std::string name;
        if (!object->get(path.nameAttribute, name)) return ERR_NOT_FOUND;
        std::string const fabric = objmodel::firstSetMember(caps, "setParent");
        if (fabric.empty()) return ERR_BAD_OBJECT;
        auto* names = static_cast<ZoningNameMap*>(getZoningMapForFabric(fabric, "FZDB"));
        if (names == nullptr) return ERR_BAD_OBJECT;
        ZoningMemberMaps* memberMaps = nullptr;
        if (path.memberMaps != nullptr) {
            memberMaps = static_cast<ZoningMemberMaps*>(getZoningMapForFabric(fabric, path.memberMaps));
            if (memberMaps == nullptr) return ERR_BAD_OBJECT;
        }
        // A zone of a kind the switch's delete does not take (the API types 1 to
        // 4 are accepted) is refused as the switch would refuse it.
        if (objectType == TYPE_ZONE && !zoneEditType(object, &switchType)) return ERR_BAD_OBJ_TYPE;

        int rc = editInTransaction(session, "a deletion", getZireProxyVersion(oidString), connectionHandle, {name},
                                   [&](ZIRE_ZoningAccess_Ifc& access) {
                                       access.ZoningObjectDelete(name.c_str(), switchType);
                                   });
        if (rc != 0) return rc;
        noteTransactionEdit(TransactionEdit::Delete, name, switchType, nullptr);

        // The switch took it: the session follows, completely.
        caps->add("ZoneTransactionDirty", static_cast<unsigned short>(1));
        if (objectType != TYPE_ZONESET) {
            sdd::VecIterator at = 0;
            std::string member;
            if (object->getIteratorStart("setMember", &at)) {
                while (object->vecNext("setMember", member, &at)) {
                    if (objectType == TYPE_ZONE) {
                        sdd* m = session->FindObject(member.c_str());
                        unsigned short type = 0;
                        if (m == nullptr || !m->get("ObjType", &type) || type != TYPE_ZONEMEMBER) continue;
                    }
                    deleteAfterCommit(fabric, member);
                }
            }
        }
        std::string const parentOperand = textOf(parent, "OID").substr(0, 20);
        parent->deleteVec(path.parentVector, oidString);
        enterTransactionInverse(fabric, "ADDVEC", parentOperand, path.parentVector, oidString, nullptr);
        names->erase(name);
        enterTransactionInverse(fabric, "FZDBADD", "", name, oidString, nullptr);
        if (memberMaps != nullptr) {
            auto entry = memberMaps->find(name);
            if (entry != memberMaps->end()) {
                enterTransactionInverse(fabric, path.addMapStep, "", name, "", entry->second);
                memberMaps->erase(entry);
            }
        }
        deleteAfterCommit(fabric, oidString);
        ZIRE_ZoningObject cached(name.c_str(), switchType, nullptr, false);
        updateCachedContentsForFabric(fabric, "DELETE", &cached);
        return 0;
    });
}
