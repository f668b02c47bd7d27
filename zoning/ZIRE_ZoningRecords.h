// The records the zoning access operations take and hand out: a zone member,
// a zoning object (zone, alias or zone set with its members), the result of
// validating the defined database and the zoning capabilities of a switch.
// Every record owns its texts and, for a zoning object, its member vector;
// copies are deep. Records are copied only through their copy constructors.
#ifndef ZONING_ZIRE_ZONINGRECORDS_H
#define ZONING_ZIRE_ZONINGRECORDS_H

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "zoning/ZIRE_Types.h"
#include "zoning/ZirePool.h"

// The empty base of the zoning records.
class ZIRE_Object {};

// An owned copy of a text that may be absent (null). A text of fewer than
// INLINE characters (a name, a WWN member) is kept in the object itself.
class ZireText {
public:
    static constexpr size_t INLINE = 32;
    ZireText() = default;
    explicit ZireText(char const* text) { set(text); }
    ZireText(ZireText const& other) { set(other.get()); }
    ZireText& operator=(ZireText const& other) {
        if (this != &other) set(other.get());
        return *this;
    }
    ~ZireText() { release(); }
    void set(char const* text);
    char* get() const { return text_; }

private:
    void release() {
        if (text_ != inline_) delete[] text_;
        text_ = nullptr;
    }
    char* text_ = nullptr;  // inline_, a block of its own, or null
    char inline_[INLINE];
};

class ZIRE_ZoningMemberObject : public ZIRE_Object {
public:
    ZIRE_POOLED(ZIRE_ZoningMemberObject)
    ZIRE_ZoningMemberObject(char const* name, EnumMemberType type) : name_(name), type_(type) {}
    ZIRE_ZoningMemberObject(ZIRE_ZoningMemberObject const&) = default;
    ZIRE_ZoningMemberObject& operator=(ZIRE_ZoningMemberObject const&) = delete;

    // The owned name (not a copy); may be null.
    char* getZoningMemberName() const { return name_.get(); }
    EnumMemberType getZoningMemberType() const { return type_; }
    void setZoningMemberType(EnumMemberType type) { type_ = type; }

private:
    ZireText name_;
    EnumMemberType type_;
};

// Result vectors of the access operations; the caller frees them with the
// vector-delete operations of ZIRE_ZoningAccess_Ifc.
// A zoning object's members: a database read makes one for each of its
// objects, so the vector and its entries (up to eight) come from the pools.
class ZIRE_MemberVector
    : public std::vector<ZIRE_ZoningMemberObject*, zire::PoolAllocator<ZIRE_ZoningMemberObject*>> {
public:
    ZIRE_POOLED(ZIRE_MemberVector)
    using vector::vector;
};
class ZIRE_ZoningObject;
typedef std::vector<ZIRE_ZoningObject*> ZIRE_ObjectVector;
typedef std::vector<char*> ZIRE_NameVector;  // texts made with new[]
// A name list built from a switch's list reply (ZIRE_ZoningUtil).
typedef std::list<char*> ZIRE_NameList;

class ZIRE_ZoningObject : public ZIRE_Object {
public:
    ZIRE_POOLED(ZIRE_ZoningObject)
    // Copies the name; with a member vector the record gets a new vector of
    // copies of its members (null entries left out); the caller keeps its own.
    ZIRE_ZoningObject(char const* name, EnumZoningObjectType type, ZIRE_MemberVector const* members, bool active);
    ZIRE_ZoningObject(ZIRE_ZoningObject const& other);
    ZIRE_ZoningObject& operator=(ZIRE_ZoningObject const&) = delete;
    ~ZIRE_ZoningObject();

    char* getZoningObjectName() const { return name_.get(); }
    EnumZoningObjectType getZoningObjectType() const { return type_; }
    // The owned member vector (not a copy); null when no member list was read.
    ZIRE_MemberVector* getZoningObjectMembers() const { return members_; }
    bool getIfActive() const { return active_; }
    // The record owns the given vector (or null) from now on; a vector it
    // held before is released.
    void setZoningObjectMembers(ZIRE_MemberVector* members);

private:
    void releaseMembers();

    ZireText name_;
    EnumZoningObjectType type_;
    ZIRE_MemberVector* members_ = nullptr;
    bool active_;
};

// Deletes every record of the vector (null entries are passed over) and
// leaves it empty. A database read's records lie apart in memory, each with
// its member vector, the vector's entries and the members apart again: what
// a record's release reads is fetched in stages ahead of it.
void releaseZoningRecords(ZIRE_ObjectVector& records);

class ZIRE_ZoningValidationObject : public ZIRE_Object {
public:
    ZIRE_ZoningValidationObject() = default;
    // Copies the three names (a null name stays null).
    ZIRE_ZoningValidationObject(EnumValidationStatus status, char const* zoneSet, char const* zone, char const* alias)
        : status_(status), zoneSet_(zoneSet), zone_(zone), alias_(alias) {}

    EnumValidationStatus getValStatus() const { return status_; }
    char* getZoneSetNameInError() const { return zoneSet_.get(); }
    char* getZoneNameInError() const { return zone_.get(); }
    // Reported to callers as the zone member in error.
    char* getZoneAliasNameInError() const { return alias_.get(); }

private:
    EnumValidationStatus status_ = EnumValidationStatus::Valid;
    ZireText zoneSet_;
    ZireText zone_;
    ZireText alias_;
};

struct zire_checksum {
    uint8_t valid;  // 1 when the value is meaningful
    uint32_t value;
};

class ZIRE_ZoningCapabilitiesObject : public ZIRE_Object {
public:
    ZIRE_ZoningCapabilitiesObject() = default;

    void setMaxNameLength(int32_t v) { maxNameLength_ = v; }
    int32_t getMaxNameLength() const { return maxNameLength_; }
    void setMaxZoneSets(int32_t v) { maxZoneSets_ = v; }
    int32_t getMaxZoneSets() const { return maxZoneSets_; }
    void setMaxZones(int32_t v) { maxZones_ = v; }
    int32_t getMaxZones() const { return maxZones_; }
    void setMaxZoneMembers(int32_t v) { maxZoneMembers_ = v; }
    int32_t getMaxZoneMembers() const { return maxZoneMembers_; }
    void setMaxSize(int32_t v) { maxSize_ = v; }
    int32_t getMaxSize() const { return maxSize_; }
    void setAvailableSize(int32_t v) { availableSize_ = v; }
    int32_t getAvailableSize() const { return availableSize_; }
    // Copy both fields of the given record (null leaves the own one as is).
    void setDefinedChecksum(zire_checksum const* c) {
        if (c != nullptr) defined_ = *c;
    }
    void setActiveChecksum(zire_checksum const* c) {
        if (c != nullptr) active_ = *c;
    }
    zire_checksum const* getDefinedChecksum() const { return &defined_; }
    zire_checksum const* getActiveChecksum() const { return &active_; }
    // Stores a copy (null stays null), replacing the text held before.
    void setNameFormat(char const* format) { nameFormat_.set(format); }
    char* getNameFormat() const { return nameFormat_.get(); }

private:
    int32_t maxNameLength_ = 64;
    int32_t maxZoneSets_ = -1;
    int32_t maxZones_ = -1;
    int32_t maxZoneMembers_ = -1;
    int32_t maxSize_ = -1;
    int32_t availableSize_ = -1;
    zire_checksum defined_{0, 0};
    zire_checksum active_{0, 0};
    ZireText nameFormat_;
};

#endif
