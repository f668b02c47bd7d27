// The zoning objects of one type of one session: zone sets, zones, aliases,
// members, undefined names, the two zone database objects and the three
// pseudo types of a whole database. Inside the session's open zoning
// transaction the zone databases come from its cache (the switch is read
// only for what the cache lacks); outside it from the switch on every call.
// The walks over the databases keep the zone object tree in step and build
// the records.
#include "zelt/zoning/ZoningUtil.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "foundation/APIException.h"
#include "foundation/sdd.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/ZoningLock.h"
#include "zelt/zoning/ZoningTrace.h"
#include "zoning/ZIRE_main.h"
#include "zelt/objects/ObjectModelUtil.h"

namespace {

char const* const kOp = "getZoningObjectsByType";

// A database vector this operation owns, released on every path.
class Objects {
public:
    Objects() = default;
    Objects(Objects const&) = delete;
    Objects& operator=(Objects const&) = delete;
    ~Objects() { reset(nullptr); }
    ZIRE_ObjectVector* get() const { return v_; }
    ZIRE_ObjectVector** out() {
        reset(nullptr);
        return &v_;
    }
    void reset(ZIRE_ObjectVector* v) {
        if (v_ != nullptr) {
            try {
                ZIRE_ZoningAccess_Ifc::ZoningObjectVectorDelete(&v_);
            } catch (ZIRE_ZoningException const&) {
            }
        }
        v_ = v;
    }
    bool empty() const { return v_ == nullptr || v_->empty(); }

private:
    ZIRE_ObjectVector* v_ = nullptr;
};

// One read of the switch with the switch-side type t: 0 with the result in
// objects (possibly none), else the API code. The access object lives for
// this one call.
int readZoningObjects(ZoningUtil& zu, void* handle, EnumProxyVersion level, sdd* caps, EnumZoningObjectType t,
                      bool transaction, ZIRE_ObjectVector** objects) {
    *objects = nullptr;
    unsigned short typing = 0;
    caps->get("ZoneMemberTargetTyping", &typing);
    ZIRE_ObjectVector* result = nullptr;
    try {
        // The access object lives for this one call, whatever it throws.
        std::unique_ptr<ZIRE_ZoningAccess_Ifc> access(
            ZIRE_ZoningSessionStart::getZoningAccess(level, static_cast<_CONX_DESCRIPTOR*>(handle)));
        if (!access) return ORV_ERR_NO_MEMORY;
        result = access->GetZoningObjectsByType(t, typing == 1, transaction);
    } catch (ZIRE_ZoningException const& e) {
        if (result != nullptr) {
            try {
                ZIRE_ZoningAccess_Ifc::ZoningObjectVectorDelete(&result);
            } catch (ZIRE_ZoningException const&) {
            }
        }
        // No active configuration is an empty active database, not a failure.
        if (t == EnumZoningObjectType::ActiveDb && e.getErrorCode() == ZIRE_ERR_NO_CURRENT_CFG) return 0;
        return zu.convertZireErrorToZeltError(e.getErrorCode());
    }
    *objects = result;
    return 0;
}

int listByType(ZoningUtil& zu, Session* session_, unsigned short type, std::vector<ObjTypeGeneric*>& out,
                bool alone) {
    sdd* fabric = session_->FindFabricObject();
    if (fabric == nullptr) return ORV_ERR_BAD_OBJECT;
    void* handle = nullptr;
    int rc = GetCnxHdl(fabric, &handle);
    if (rc != 0) return rc;
    std::string capsText = objmodel::firstSetMember(fabric, "setZoningCapabilities");
    sdd* caps = capsText.empty() ? nullptr : session_->FindObject(capsText.c_str());
    if (caps == nullptr) return ORV_ERR_BAD_OBJECT;
    unsigned short active = 0;
    caps->get("ZoneTransactionActive", &active);
    bool const transaction = active == 1;
    uint32_t const sid = static_cast<uint32_t>(session_->GetSessionID());

    auto record = [&](std::string const& text) {
        OID_t oid;
        objmodel::fillOid(oid, text, sid);
        ObjTypeGeneric* built = nullptr;
        int const got = session_->GetSingleObjectInSession(oid, &built);
        if (got != 0) {
            if (built != nullptr) orvFreeObject(built);
            return got;
        }
        if (built != nullptr) out.push_back(built);
        return 0;
    };
    if (type == 24 || type == 25) {
        std::string const db = objmodel::firstSetMember(caps, type == 24 ? "setFullZoneDB" : "setActiveZoneDB");
        return record(db);
    }
    if (type == 22 || type == 65526) {
        std::string const fzdbText = objmodel::firstSetMember(caps, "setFullZoneDB");
        sdd* fzdb = fzdbText.empty() ? nullptr : session_->FindObject(fzdbText.c_str());
        if (fzdb == nullptr) return ORV_ERR_BAD_OBJECT;
        // The members the full database object holds itself (a copy: the
        // builds may change the vector).
        std::vector<std::string> own;
        sdd::VecIterator cursor;
        if (fzdb->getIteratorStart("setMember", &cursor)) {
            std::string member;
            while (fzdb->vecNext("setMember", member, &cursor)) own.push_back(member);
        }
        for (std::string const& member : own) {
            rc = record(member);
            if (rc != 0) return rc;
        }
    }

    std::string const fabricText = session_->GetFabricOIDText();
    EnumProxyVersion const level = zu.getZireProxyVersion(fabricText);

    Objects activeDb;
    std::unique_ptr<char[]> activeName;
    if (type == 65524 || type == 65525 || type == 65526 || type == 11) {
        if (transaction) {
            zu.getCachedContentsForFabric(fabricText, true, activeDb.out());
            if (activeDb.get() == nullptr) {
                rc = readZoningObjects(zu, handle, level, caps, EnumZoningObjectType::ActiveDb, true, activeDb.out());
                if (rc != 0) return rc;
                if (activeDb.get() != nullptr) zu.setCachedContentsForFabric(fabricText, activeDb.get(), true);
            }
        } else {
            rc = readZoningObjects(zu, handle, level, caps, EnumZoningObjectType::ActiveDb, false, activeDb.out());
            if (rc != 0) return rc;
        }
        if (type == 65524 && activeDb.empty()) return ORV_ERR_NOT_FOUND;
        if (activeDb.get() != nullptr) {
            for (ZIRE_ZoningObject const* o : *activeDb.get()) {
                if (o == nullptr || o->getZoningObjectType() != EnumZoningObjectType::ZoneSet) continue;
                char const* name = o->getZoningObjectName() != nullptr ? o->getZoningObjectName() : "";
                size_t const length = std::strlen(name);
                activeName.reset(new (std::nothrow) char[length + 1]);
                if (!activeName) return ORV_ERR_NO_MEMORY;
                std::memcpy(activeName.get(), name, length + 1);
                break;
            }
        }
    }

    Objects fullDb;
    if (type != 65524) {
        int u = zu.convertZeltZOTypeToZireZOType(type);
        if (u == -1) return ORV_ERR_INVALID_PARAMETER;
        if (u == static_cast<int>(EnumZoningObjectType::All)) u = static_cast<int>(EnumZoningObjectType::DefinedDb);
        auto const kind = static_cast<EnumZoningObjectType>(u);
        if (transaction) {
            zu.getCachedContentsForFabric(fabricText, false, fullDb.out());
            if (fullDb.get() == nullptr || zu.checkCachedContentsForFabric(fabricText, kind) != 1) {
                rc = readZoningObjects(zu, handle, level, caps, kind, true, fullDb.out());
                if (rc != 0) return rc;
                if (fullDb.get() != nullptr) zu.updateCachedContentsForFabric(fabricText, kind, fullDb.get());
            }
        } else {
            rc = readZoningObjects(zu, handle, level, caps, kind, false, fullDb.out());
            if (rc != 0) return rc;
        }
        if (fullDb.empty()) return ORV_ERR_NOT_FOUND;
    }

    if (type == 65524 || type == 65526) {
        rc = zu.activeZoneDbRecords(type, activeDb.get(), out);
        if (rc != 0 || type == 65524) return rc;
    }
    return zu.fullZoneDbRecords(type, fullDb.get(), activeName.get(), out, alone);
}

}  // namespace

int ZoningUtil::getZoningObjectsByType(unsigned short type, std::vector<ObjTypeGeneric*>& out, bool alone) {
    if (session_ == nullptr) return ORV_ERR_BAD_OBJECT;
    // Under the session's zoning-state lock (taken again when the caller holds it).
    ZoningHold zoningState;
    if (int busy = zoningState.take(session_)) return busy;
    // This listing's own hold is the outermost: nothing else runs in it.
    alone = alone || session_->zoningMutex().levelsHeldByCaller() == 1;
    zoningTrace(true, kOp, "", __LINE__);
    int rc = 0;
    // A failure of the session's connection or of an allocation ends this
    // session's listing with its code; the records appended so far stay.
    try {
        rc = listByType(*this, session_, type, out, alone);
    } catch (ZIRE_ZoningException const& e) {
        rc = convertZireErrorToZeltError(e.getErrorCode());
    } catch (APIException const& e) {
        rc = static_cast<int>(e.getCode());
    } catch (std::bad_alloc const&) {
        rc = ORV_ERR_NO_MEMORY;
    }
    if (rc == 0) zoningTrace(false, kOp, "", __LINE__);
    return rc;
}
