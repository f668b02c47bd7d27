// The values the zoning access layer exchanges with its callers: zoning
// object types, member type bits, database and level selectors, and the
// layer's error codes (carried by ZIRE_ZoningException).
#ifndef ZONING_ZIRE_TYPES_H
#define ZONING_ZIRE_TYPES_H

#include <cstdint>

// Kinds of zoning object. The access classes send these values to the switch
// unchanged (the RPC program's zo_type numbers the kinds the same way). 9 to
// 11 are query types of GetZoningObjectsByType only; 5 is not used.
enum class EnumZoningObjectType : int32_t {
    ZoneSet = 1,
    ZoneStd = 2,
    ZoneAlias = 3,
    ZoneQl = 4,  // "qloop" in the active zone database text
    ZoneFa = 6,  // "fazone" in the active zone database text
    ZonePro = 7,
    All = 8,
    DefinedDb = 9,  // every object of the defined database
    ActiveDb = 10,  // every object of the active database
    AllZones = 11,  // the zones of all three kinds
};

// Member type: a set of bits, the sum of those that apply.
enum class EnumMemberType : uint32_t {
    Undefined = 0,
    Fahost = 1,
    QlAlpa = 2,
    Lun = 4,
    DomainPort = 8,
    Port = 16,
    Node = 32,
    Switch = 64,
    Unknown = 128,
    Untyped = 256,
    ZoneStd = 512,
    ZoneQl = 1024,
    ZoneFa = 2048,
    ZoneAlias = 4096,
};

inline EnumMemberType operator|(EnumMemberType a, EnumMemberType b) {
    return static_cast<EnumMemberType>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
inline EnumMemberType& operator|=(EnumMemberType& a, EnumMemberType b) { return a = a | b; }
// True when every bit of 'bits' is set in 'value'.
inline bool hasMemberBits(EnumMemberType value, EnumMemberType bits) {
    return (static_cast<uint32_t>(value) & static_cast<uint32_t>(bits)) == static_cast<uint32_t>(bits);
}
inline EnumMemberType withoutMemberBits(EnumMemberType value, EnumMemberType bits) {
    return static_cast<EnumMemberType>(static_cast<uint32_t>(value) & ~static_cast<uint32_t>(bits));
}

enum class EnumZoneDbType : int32_t { DefinedDb = 0, ActiveDb = 1 };

// The zoning level of the proxy switch.
enum class EnumProxyVersion : int32_t {
    Version_2_2 = 0,
    Version_2_3 = 1,
    Version_2_6 = 2,
    Version_3_0_2 = 3,
    Version_4_0 = 4,
    Version_4_1 = 5,
};

// The switch's default zoning mode, passed through as the switch reports it.
enum class EnumDefaultZoningBehavior : int32_t { AllAccess = 0, NoAccess = 1 };

enum class EnumValidationStatus : int32_t { Valid = 0, Failed = 1 };

// Error codes of the zoning access layer.
enum ZireError : int32_t {
    ZIRE_ERR_TRANSACTION_IN_PROGRESS = 1,
    ZIRE_ERR_NO_TRANSACTION = 3,
    ZIRE_ERR_GENERIC = 4,
    ZIRE_ERR_INVALID_OBJECT = 5,
    ZIRE_ERR_INVALID_ARGUMENT = 7,
    ZIRE_ERR_ACCESS = 8,  // the RPC call to the switch failed
    ZIRE_ERR_NOT_FOUND = 9,
    ZIRE_ERR_NOT_IN_ACTIVE = 10,
    ZIRE_ERR_NO_CURRENT_CFG = 11,
    ZIRE_ERR_NOT_SUPPORTED = 12,
    ZIRE_ERR_NO_MEMORY = 13,
    ZIRE_ERR_NOT_PRIMARY_FCS = 14,
    ZIRE_ERR_NO_SUCH_OBJECT = 16,
    ZIRE_ERR_MEMBERS_EXCEED_LIMIT = 17,
    ZIRE_ERR_BAD_OBJ_TYPE = 18,
    ZIRE_ERR_BEGIN_TRANSACTION = 21,
    ZIRE_ERR_END_TRANSACTION = 22,
    ZIRE_ERR_DUPLICATE_NAME = 23,
    ZIRE_ERR_VALIDATION_FAILED = 24,
    ZIRE_ERR_COMMIT = 25,
    ZIRE_ERR_NAME_EXCEEDS_LIMIT = 26,
    ZIRE_ERR_ACTIVATE_FAILED = 27,
    ZIRE_ERR_ZONEDB_FULL = 28,
    ZIRE_ERR_INSUFFICIENT_PRIVILEGE = 29,
    ZIRE_ERR_NO_SEMAPHORE = 30,
    ZIRE_ERR_INTEROP_MODE = 31,
    ZIRE_ERR_ZONING_BUSY = 32,
    ZIRE_ERR_DEACTIVATE_FAILED = 33,
    ZIRE_ERR_DBCLEAR_FAILED = 34,
    ZIRE_ERR_SWITCH = 100,  // any other switch status
};

#endif
