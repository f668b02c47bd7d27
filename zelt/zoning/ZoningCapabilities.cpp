// The zoning capabilities object of a fabric (type 21): its creation below
// the fabric object at the end of discovery, the two zone database objects
// below it, and its record, read afresh from the switch on every build.
#include <cstring>
#include <memory>
#include <string>

#include "foundation/sdd.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/ZoningLock.h"
#include "zelt/zoning/ZoningAccessCall.h"
#include "zelt/zoning/ZoningObjects.h"
#include "zelt/zoning/ZoningUtil.h"
#include "zoning/ZireTrace.h"
#include "zelt/objects/ObjectModelUtil.h"

namespace {

const int ERR_NO_MEMORY = -2;
const int ERR_NO_FABRIC = -12;
const int ERR_INVALID_ZONECAPS = -29;
const int ERR_ACCESS_ERROR = -56;
// Compared with the zire code that accessCall hands back beside its result. This value turns a
// ZIRE_FAILED into -56, while other codes are treated as "no answer" and the work goes on.
const int ZIRE_ACCESS = 8;
char const* const kSource = "orvaneacc/zelt/ZoningFunctions";

void setOid(OID_t& oid, std::string const& text, uint32_t session) {
    // The field is zeroed first and one byte is held back from the copy, so the text ends with a
    // NUL however long it is, and no bytes of an earlier value stay behind it.
    std::memset(oid.oid, 0, sizeof oid.oid);
    std::strncpy(oid.oid, text.c_str(), sizeof oid.oid - 1);
    oid.sessionId = session;
}

unsigned short flag(sdd const* object, char const* name) {
    // Starts from 0 so that an attribute the object does not carry reads as a cleared flag. The
    // result of get is not looked at for that reason.
    unsigned short v = 0;
    object->get(name, &v);
    return v;
}

// The text attribute into a fixed field, cut to fit with its NUL.
void copyName(sdd const* object, char const* name, char (&field)[64]) {
    std::string text;
    object->get(name, text);
    std::memset(field, 0, sizeof field);
    text.copy(field, sizeof field - 1);
}

// Whether a zone set is in force: the names of the active zone sets. 0 with
// *enabled set; -56 when the switch call failed; -2 without an access
// object; a library exception's code. Other access failures count as none.
int activeZoneSets(EnumProxyVersion level, void* handle, bool* enabled) {
    *enabled = false;
    // Filled by accessCall with the library's own code. It is looked at only when the result is
    // ZIRE_FAILED, to tell an access error from the other failures.
    int zire = 0;
    int rc = zoningcall::accessCall(level, handle, &zire, [&](ZIRE_ZoningAccess_Ifc& access) {
        ZIRE_NameVector* names = access.GetZoningObjectNames(EnumZoningObjectType::ZoneSet, true);
        if (names == nullptr) return;
        *enabled = true;
        // The answer is already known when the name list is given back, so an exception from the
        // release is swallowed here and does not turn a successful query into a failure.
        try {
            ZIRE_ZoningAccess_Ifc::ZoningObjectNameVectorDelete(&names);
        } catch (ZIRE_ZoningException const&) {
        }
    });
    if (rc == zoningcall::ZIRE_FAILED) return zire == ZIRE_ACCESS ? ERR_ACCESS_ERROR : 0;
    return rc;
}

// The default zoning behaviour of the fabric, 1 when it cannot be read.
unsigned short defaultZoning(Session* session, void* handle, EnumProxyVersion level) {
    // Preset to the fallback of 1. A non-zero code from getFabricDZB returns that fallback
    // explicitly, so a half-written value is not passed on and callers get a number, not an error.
    int value = 1;
    ZoningUtil zoning(session);
    if (zoning.getFabricDZB(handle, level, &value) != 0) return 1;
    return static_cast<unsigned short>(value);
}

}  // namespace

// ---- creation -------------------------------------------------------------------------

namespace {
int createCaps(SanElement* level, sdd* fabric, ZCapsClass kind);
}  // namespace

// Public entry to the creation. The work sits in createCaps, declared just above and defined
// below, so that its early returns can stay plain while the guarded wrapper surrounds all of it.
int createZoningCapabilities(SanElement* level, sdd* fabric, ZCapsClass kind) {
    return zoningcall::guarded([&] { return createCaps(level, fabric, kind); });
}

namespace {

// Builds the object in a fixed order: check the fabric, stop if it already has a capabilities
// object, create the new one under the fabric's WWN, ask the switch for active zone sets, fill in
// starting values, link both objects, then attach the version object and the two databases.
int createCaps(SanElement* level, sdd* fabric, ZCapsClass kind) {
    char const* method = kind == ZCapsClass::v2_2   ? "Creating ZoningCapabilities Version 2.2"
                         : kind == ZCapsClass::v2_3 ? "Creating ZoningCapabilities Version 2.3"
                                                    : "CreateZCapsObject Version 2.0";
    zireTrace(true, method, "", kSource, __LINE__);
    Session* session = level == nullptr ? nullptr : level->GetSession();
    if (fabric == nullptr || session == nullptr) return ERR_NO_FABRIC;
    void* handle = nullptr;
    if (!fabric->get("HDL", &handle)) return ERR_NO_FABRIC;
    // Makes the call repeatable: a fabric that already names a capabilities object is answered
    // with 0, and nothing is created or refreshed. Fresh values come from buildRecord instead.
    if (!objmodel::firstSetMember(fabric, "setZoningCapabilities").empty()) {
        zireTrace(false, method, "", kSource, __LINE__);
        return 0;
    }
    auto const* bytes = static_cast<unsigned char const*>(fabric->get("WWN"));
    if (bytes == nullptr) return ERR_NO_FABRIC;
    __wwn wwn;
    std::memcpy(wwn.bytes, bytes, sizeof wwn.bytes);
    sdd* caps = level->CreateObject(ORV_OBJTYPE_ZONING_CAPABILITIES, wwn);
    if (caps == nullptr) return ERR_NO_MEMORY;
    caps->add("ZoningEnabled", static_cast<unsigned short>(0));
    std::string fabricOid;
    fabric->get("OID", fabricOid);
    ZoningUtil zoning(session);
    EnumProxyVersion zoningLevel = zoning.getZireProxyVersion(fabricOid);
    bool enabled = false;
    int rc = activeZoneSets(zoningLevel, handle, &enabled);
    // Leaves before the fabric's setZoningCapabilities is filled. A later call therefore gets past
    // the early return above and asks the switch again.
    if (rc != 0) return rc;
    if (enabled) caps->add("ZoningEnabled", static_cast<unsigned short>(1));
    // Starting values for the transaction flags. Zone creation later raises ZoneTransactionDirty
    // on this same object, and buildRecord copies the flags from here into the record.
    for (char const* zero : {"ZoneTransactionDirty", "DefaultZoneSetSupported", "ZoneTransactionActive",
                             "ZoneTransactionCommit", "ZoneTransactionValidate"})
        caps->add(zero, static_cast<unsigned short>(0));
    caps->add("ZoneMemberTargetTyping", static_cast<unsigned short>(1));
    caps->add("ZoningRefresh", static_cast<unsigned short>(1));
    caps->add("ValidationError", static_cast<unsigned short>(0));
    // 65535 is the 16-bit form of -1, which is also what buildRecord stores for a limit the switch
    // did not give (-1 & 0xffff = 65535). Until the first build these limits therefore read as
    // unknown.
    for (char const* limit : {"ZoneMaxSets", "ZoneMaxZonesPerSet", "ZoneMaxZones", "ZoneMaxMembers"})
        caps->add(limit, static_cast<unsigned short>(65535));
    caps->add("ZoneMaxNameLen", static_cast<unsigned short>(64));
    caps->add("DefaultZoningBehavior", defaultZoning(session, handle, zoningLevel));
    // The link is entered in both directions. Zoning code goes down from the fabric through
    // setZoningCapabilities and up again through setParent, so one without the other would break
    // one of the two walks.
    caps->addSet("setParent", fabric);
    fabric->addSet("setZoningCapabilities", caps);
    if (caps->getVerObj() == nullptr) {
        // The cast on the first branch gives the outer conditional a common base type; the
        // pointers of the other branches then convert to it.
        SanElement* element = kind == ZCapsClass::v2_2   ? static_cast<SanElement*>(new ZCaps_2_2(session))
                              : kind == ZCapsClass::v2_3 ? new ZCaps_2_3(session)
                                                         : new ZCaps_2_0(session);
        caps->setVerObj(element);
    }
    // The databases are made through the version object, so this must follow setVerObj. An element
    // that is not a ZCaps_2_2 or derived from it yields null here and gets no databases from this
    // step.
    if (auto* element = dynamic_cast<ZCaps_2_2*>(caps->getVerObj())) {
        element->CreateFullZoneDBObject(caps);
        element->CreateActiveZoneDBObject(caps);
    }
    zireTrace(false, method, "", kSource, __LINE__);
    return 0;
}

}  // namespace

// ---- the zone database objects -----------------------------------------------------

namespace {

// Shared by both database kinds; Element is the version class to attach. The database takes the
// WWN of the capabilities object, and the type code tells the two apart. Null comes back when caps
// or its WWN is missing or the object cannot be created. buildRecord runs this again on each
// build, which is why an attached version object is kept.
template <class Element>
sdd* zoneDbObject(SanElement* level, sdd* caps, unsigned short type, char const* capsSet) {
    auto const* bytes = caps == nullptr ? nullptr : static_cast<unsigned char const*>(caps->get("WWN"));
    if (bytes == nullptr) return nullptr;  // no WWN, no identifier for the databases
    __wwn wwn;
    std::memcpy(wwn.bytes, bytes, sizeof wwn.bytes);
    sdd* db = level->CreateObject(type, wwn);
    if (db == nullptr) return nullptr;
    db->addSet("setParent", caps);
    caps->addSet(capsSet, db);
    if (db->getVerObj() == nullptr) db->setVerObj(new Element(level->GetSession()));
    return db;
}

}  // namespace

// Answers 0 even when no database object came about; the flag is then simply not written. Callers
// learn of a missing database from an empty setFullZoneDB, not from this result.
int ZCaps_2_2::CreateFullZoneDBObject(sdd* caps) {
    zireTrace(true, "Creating FullZoneDB Version 2.2", "", kSource, __LINE__);
    sdd* db = zoneDbObject<FullZoneDB>(this, caps, ORV_OBJTYPE_FULL_ZONE_DB, "setFullZoneDB");
    if (db != nullptr) db->add("ClearFullZoneDb", static_cast<unsigned short>(0));
    zireTrace(false, "Creating FullZoneDB Version 2.2", "", kSource, __LINE__);
    return 0;
}

int ZCaps_2_2::CreateActiveZoneDBObject(sdd* caps) {
    zireTrace(true, "Creating ActiveZoneDB Version 2.2", "", kSource, __LINE__);
    sdd* db = zoneDbObject<ActiveZoneDB>(this, caps, ORV_OBJTYPE_ACTIVE_ZONE_DB, "setActiveZoneDB");
    if (db != nullptr) db->add("DeactivateActiveZoneDb", static_cast<unsigned short>(0));
    zireTrace(false, "Creating ActiveZoneDB Version 2.2", "", kSource, __LINE__);
    return 0;
}

// ---- the record -------------------------------------------------------------------------

int ZCaps_2_2::buildRecord(OID_t oid, ObjTypeGeneric** out, ZCapsClass kind) {
    // One routine serves three record versions. It refreshes the capabilities object in the tree
    // and fills the caller's record side by side, so both carry the same answers except where a
    // version fixes its own values near the end. *out is written only on success.
    char const* method = kind == ZCapsClass::v2_2   ? "BuildObject(ZoningCapabilities) Version 2.2"
                         : kind == ZCapsClass::v2_3 ? "BuildObject(ZoningCapabilities) Version 2.3"
                                                    : "BuildObject(ZoningCapabilities) Version 2.0";
    // strnlen bounds the read by the field, so an identifier that fills it without a NUL is still
    // taken correctly.
    std::string text(oid.oid, strnlen(oid.oid, sizeof oid.oid));
    zireTrace(true, method, [&] { return "ZoneCapOid=" + text; }, kSource, __LINE__);
    if (out == nullptr) return -3;
    Session* session = GetSession();
    // Under the session's zoning-state lock (taken again when the caller holds it).
    ZoningHold zoningState;
    if (int busy = zoningState.take(session)) return busy;
    ZoningUtil zoning(session);
    sdd* caps = FindObject(text);
    if (caps == nullptr) return ERR_INVALID_ZONECAPS;
    void* handle = nullptr;
    int rc = GetCnxHdl(caps, &handle);
    if (rc != 0) return rc;
    // The record, released again on every way out but the last.
    std::unique_ptr<ObjTypeZoningCapabilities, int (*)(void*)> held(
        static_cast<ObjTypeZoningCapabilities*>(orvLibMemAlloc(sizeof(ObjTypeZoningCapabilities))), &orvFreeObject);
    if (!held) return ERR_NO_MEMORY;
    ObjTypeZoningCapabilities* r = held.get();
    if (kind == ZCapsClass::v2_0) r->VersionMark = 3;
    // Run before the database identifiers are read below, so that databases not yet present at
    // discovery are linked by the time setFullZoneDB and setActiveZoneDB are looked up.
    if (auto* element = dynamic_cast<ZCaps_2_2*>(caps->getVerObj())) {
        element->CreateFullZoneDBObject(caps);
        element->CreateActiveZoneDBObject(caps);
    }
    uint32_t const id = GetSessionID();
    setOid(r->Owner, session == nullptr ? std::string() : session->GetFabricOIDText(), id);
    std::string const full = objmodel::firstSetMember(caps, "setFullZoneDB");
    std::string const active = objmodel::firstSetMember(caps, "setActiveZoneDB");
    r->objType = ORV_OBJTYPE_ZONING_CAPABILITIES;
    setOid(r->oid, text, id);
    setOid(r->FullZoneDB, full, id);
    setOid(r->ActiveZoneDB, active, id);
    // Cleared before the switch is asked. If the query fails and the function returns, the tree
    // holds 0 and not a leftover 1 from an earlier build.
    caps->add("ZoningEnabled", static_cast<unsigned short>(0));
    r->ZoningEnabled = 0;
    EnumProxyVersion level = zoning.getZireProxyVersion(full);

    bool enabled = false;
    rc = activeZoneSets(level, handle, &enabled);
    if (rc != 0) return rc;
    if (enabled) {
        caps->add("ZoningEnabled", static_cast<unsigned short>(1));
        r->ZoningEnabled = 1;
    }

    // -1 stands for "not known" and survives when the switch returns no capabilities object.
    int32_t nameLen = -1, sets = -1, zones = -1, members = -1, maxSize = -1, available = -1;
    int zire = 0;
    bool checksums = false;
    // Only the answer is taken inside the call: the session's objects are
    // written once it has returned (the session's lock is given up while
    // the switch answers).
    rc = zoningcall::accessCall(level, handle, &zire, [&](ZIRE_ZoningAccess_Ifc& access) {
        std::unique_ptr<ZIRE_ZoningCapabilitiesObject> got(access.GetZoningCapabilities());
        if (!got) return;
        nameLen = got->getMaxNameLength();
        sets = got->getMaxZoneSets();
        zones = got->getMaxZones();
        members = got->getMaxZoneMembers();
        maxSize = got->getMaxSize();
        available = got->getAvailableSize();
        // Both pointers come from the answer object, so their values are copied while it is still
        // alive; it is deleted when this lambda ends.
        zire_checksum const* a = got->getActiveChecksum();
        zire_checksum const* d = got->getDefinedChecksum();
        r->ActiveZoneDBChecksum.ChecksumSupported = a->valid;
        r->ActiveZoneDBChecksum.ChecksumValue = a->value;
        r->FullZoneDBChecksum.ChecksumSupported = d->valid;
        r->FullZoneDBChecksum.ChecksumValue = d->value;
        // Set last, after all fields were read. Without an answer the checksum attributes in the
        // tree are left as they were.
        checksums = true;
    });
    if (rc == 0 && checksums) {
        caps->add("ActiveZoneDBChecksum", static_cast<uint32_t>(r->ActiveZoneDBChecksum.ChecksumValue));
        caps->add("FullZoneDBChecksum", static_cast<uint32_t>(r->FullZoneDBChecksum.ChecksumValue));
    }
    if (rc == zoningcall::ZIRE_FAILED) {
        // An access error ends the 2.3 and 2.0 builds with -56. The 2.2 build goes on and reports
        // unknown limits, as all three do for other library failures.
        if (zire == ZIRE_ACCESS && kind != ZCapsClass::v2_2) return ERR_ACCESS_ERROR;
        // The call may have failed midway, for example after the name length and zone set count
        // were stored. Everything is put back to unknown so that the record does not mix real and
        // missing values.
        nameLen = sets = zones = members = maxSize = available = -1;
        r->ActiveZoneDBChecksum = ObjTypeZoneDBChecksum{0, 0};
        r->FullZoneDBChecksum = ObjTypeZoneDBChecksum{0, 0};
    } else if (rc != 0) {
        return rc;
    }

    caps->add("ZoneMaxZonesPerSet", static_cast<uint32_t>(0xffffffffu));
    r->ZoneMaxZonesPerSet = -1;
    // Keeps the low 16 bits in both places: 64 stays 64, while -1 becomes 65535 in the tree and
    // reads as -1 in the signed record field.
    auto limit = [&](char const* name, int32_t value, int16_t* field) {
        caps->add(name, static_cast<unsigned short>(value & 0xffff));
        *field = static_cast<int16_t>(value & 0xffff);
    };
    limit("ZoneMaxNameLen", nameLen, &r->ZoneMaxNameLen);
    limit("ZoneMaxSets", sets, &r->ZoneMaxSets);
    limit("ZoneMaxZones", zones, &r->ZoneMaxZones);
    limit("ZoneMaxMembers", members, &r->ZoneMaxMembers);
    // The sizes keep all 32 bits, so an unknown size of -1 appears as 4294967295 in both the tree
    // and the record.
    caps->add("ZoneDbMaxSize", static_cast<uint32_t>(maxSize));
    r->ZoneDbMaxSize = static_cast<uint32_t>(maxSize);
    caps->add("ZoneDbAvailableSize", static_cast<uint32_t>(available));
    r->ZoneDbAvailableSize = static_cast<uint32_t>(available);

    // From here the values come from the tree, not from the switch: they are the session's own
    // view of its transaction, as left by the creation and editing code.
    r->ZoneTransactionActive = static_cast<int16_t>(flag(caps, "ZoneTransactionActive"));
    r->ZoneTransactionCommit = static_cast<int16_t>(flag(caps, "ZoneTransactionCommit"));
    r->ZoneMemberTargetTyping = static_cast<int16_t>(flag(caps, "ZoneMemberTargetTyping"));
    r->ZoningRefresh = static_cast<int16_t>(flag(caps, "ZoningRefresh"));
    // Reduced to 0 or 1, unlike the neighbouring flags, which are copied with the value they have.
    r->ZoneTransactionDirty = flag(caps, "ZoneTransactionDirty") != 0 ? 1 : 0;
    r->ZoneTransactionValidate = static_cast<int16_t>(flag(caps, "ZoneTransactionValidate"));
    r->ValidationError = flag(caps, "ValidationError");
    copyName(caps, "ValidationZoneSetName", r->ValidationZoneSetName);
    copyName(caps, "ValidationZoneName", r->ValidationZoneName);
    copyName(caps, "ValidationZoneMemberName", r->ValidationZoneMemberName);
    r->DefaultZoneSetSupported = flag(caps, "DefaultZoneSetSupported") != 0 ? 1 : 0;
    // Must come after the limits were stored. The 2.3 record reports fixed values, while the tree
    // keeps what the switch answered.
    if (kind == ZCapsClass::v2_3) {
        r->ZoneMaxSets = r->ZoneMaxZonesPerSet = r->ZoneMaxZones = r->ZoneMaxMembers = -1;
        r->ZoneMaxNameLen = 64;
    }
    unsigned short dzb = defaultZoning(session, handle, level);
    caps->add("DefaultZoningBehavior", dzb);
    r->DefaultZoningBehavior = dzb;
    *out = reinterpret_cast<ObjTypeGeneric*>(held.release());
    zireTrace(false, method, "", kSource, __LINE__);
    return 0;
}

// The three BuildObject versions differ only in the kind they pass, which picks the trace text,
// the fixed record values and how an access error is answered.
int ZCaps_2_2::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    return zoningcall::guarded([&] { return buildRecord(oid, out, ZCapsClass::v2_2); });
}
int ZCaps_2_3::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    return zoningcall::guarded([&] { return buildRecord(oid, out, ZCapsClass::v2_3); });
}
int ZCaps_2_0::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    return zoningcall::guarded([&] { return buildRecord(oid, out, ZCapsClass::v2_0); });
}
