#include "zoning/ZIRE_ZoningUtil.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_set>

#include "zoning/ZIRE_ZoningException.h"
#include "zoning/ZireTrace.h"

std::string ZIRE_ZoningUtil::enumToString(EnumZoningObjectType type) {
    switch (type) {
        case EnumZoningObjectType::ZoneSet: return "ZoneSet";
        case EnumZoningObjectType::ZoneStd: return "ZoneStd";
        case EnumZoningObjectType::ZoneAlias: return "ZoneAlias";
        case EnumZoningObjectType::ZoneQl: return "ZoneQl";
        case EnumZoningObjectType::ZoneFa: return "ZoneFa";
        case EnumZoningObjectType::ZonePro: return "ZonePro";
        case EnumZoningObjectType::All: return "All";
        default: return "";
    }
}

std::string ZIRE_ZoningUtil::enumToString(EnumMemberType type) {
    switch (static_cast<uint32_t>(type)) {
        case 0: return "Undefined";
        case 1: return "Fahost";
        case 2: return "QlAlpa";
        case 4: return "Lun";
        case 8: return "DomainPort";
        case 16: return "Port";
        case 32: return "Node";
        case 64: return "Switch";
        case 128: return "Unknown";
        case 256: return "Untyped";
        case 512: return "ZoneStd";
        case 1024: return "ZoneQl";
        case 2048: return "ZoneFa";
        case 4096: return "ZoneAlias";
        default: return "";
    }
}

int ZIRE_ZoningUtil::getZireErrorFromSwitchError(int32_t status) {
    switch (status) {
        case -1: return ZIRE_ERR_GENERIC;
        case -10003: return ZIRE_ERR_NOT_SUPPORTED;
        case -10021: return ZIRE_ERR_INVALID_ARGUMENT;
        case -10024: return ZIRE_ERR_NO_MEMORY;
        case -10027: return ZIRE_ERR_ACCESS;
        case -10050: return ZIRE_ERR_NO_TRANSACTION;
        case -10051: return ZIRE_ERR_BEGIN_TRANSACTION;
        case -10052: return ZIRE_ERR_END_TRANSACTION;
        case -10053: return ZIRE_ERR_END_TRANSACTION;
        case -10054: return ZIRE_ERR_COMMIT;
        case -10100: return ZIRE_ERR_NOT_FOUND;
        case -10101: return ZIRE_ERR_NO_CURRENT_CFG;
        case -10102: return ZIRE_ERR_INVALID_OBJECT;
        case -10103: return ZIRE_ERR_INVALID_ARGUMENT;
        case -10104: return ZIRE_ERR_BAD_OBJ_TYPE;
        case -10105: return ZIRE_ERR_DUPLICATE_NAME;
        case -10106: return ZIRE_ERR_NO_SUCH_OBJECT;
        case -10107: return ZIRE_ERR_MEMBERS_EXCEED_LIMIT;
        case -10108: return ZIRE_ERR_ZONEDB_FULL;
        case -10113: return ZIRE_ERR_BEGIN_TRANSACTION;
        case -10114: return ZIRE_ERR_COMMIT;
        case -10115: return ZIRE_ERR_END_TRANSACTION;
        case -10116: return ZIRE_ERR_VALIDATION_FAILED;
        case -10117: return ZIRE_ERR_TRANSACTION_IN_PROGRESS;
        case -10120: return ZIRE_ERR_ZONING_BUSY;
        case -10200: return ZIRE_ERR_ACCESS;
        case -10350: return ZIRE_ERR_INSUFFICIENT_PRIVILEGE;
        case -20011: return ZIRE_ERR_NOT_SUPPORTED;
        case -60701: return ZIRE_ERR_NOT_PRIMARY_FCS;
        default: return ZIRE_ERR_SWITCH;
    }
}

int ZIRE_ZoningUtil::WWNGetFromName(char const* name, unsigned char* out) {
    if (name == nullptr || out == nullptr) return -1;
    unsigned int v[8];
    int consumed = 0;
    if (std::sscanf(name, "%x:%x:%x:%x:%x:%x:%x:%x%n", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                    &consumed) < 8)
        return -1;
    for (int i = 0; i < 8; ++i) {
        if (static_cast<int32_t>(v[i]) < 0 || v[i] > 255) return -1;
        out[i] = static_cast<unsigned char>(v[i]);
    }
    return consumed;
}

ZIRE_NameList* ZIRE_ZoningUtil::processResponse(rapi_listret const* reply) {
    static char const* const kName = "processResponse";
    zireTrace(true, "processResponse Version 2.2", "", __FILE__, __LINE__);
    if (reply == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kName);
    if (reply->list.list_len == 0 || reply->list.list_val == nullptr)
        throw ZIRE_ZoningException(ZIRE_ERR_NOT_FOUND, kName);
    ZIRE_NameList* list = nullptr;
    try {
        list = new ZIRE_NameList();
        std::unordered_set<std::string_view> seen;
        for (u_int i = 0; i < reply->list.list_len; ++i) {
            char const* name = reply->list.list_val[i];
            if (name == nullptr || !seen.insert(name).second) continue;
            std::unique_ptr<char[]> copy(copyText(name));
            list->push_back(copy.get());
            copy.release();
        }
    } catch (std::bad_alloc const&) {
        freeResponse(&list);
        throw ZIRE_ZoningException(ZIRE_ERR_NO_MEMORY, kName);
    }
    zireTrace(false, "processResponse Version 2.2", "", __FILE__, __LINE__);
    return list;
}

void ZIRE_ZoningUtil::freeResponse(ZIRE_NameList** list) {
    if (list == nullptr || *list == nullptr) return;
    for (char* n : **list) delete[] n;
    delete *list;
    *list = nullptr;
}

bool ZIRE_ZoningUtil::checkIfMemberExistsInSet(char const* text, ZIRE_NameList const* list) {
    if (text == nullptr || list == nullptr) return false;
    for (char const* n : *list)
        if (n != nullptr && std::strcmp(n, text) == 0) return true;
    return false;
}

EnumMemberType ZIRE_ZoningUtil::ConvertZireZoneTypeToZireMemberType(EnumZoningObjectType type) {
    switch (type) {
        case EnumZoningObjectType::ZoneQl: return EnumMemberType::ZoneQl;
        case EnumZoningObjectType::ZoneFa: return EnumMemberType::ZoneFa;
        default: return EnumMemberType::ZoneStd;
    }
}

EnumMemberType ZIRE_ZoningUtil::ConvertZireZOTypeToZireMType(EnumZoningObjectType type) {
    switch (type) {
        case EnumZoningObjectType::ZoneAlias: return EnumMemberType::ZoneAlias;
        case EnumZoningObjectType::ZoneStd: return EnumMemberType::ZoneStd;
        case EnumZoningObjectType::ZoneQl: return EnumMemberType::ZoneQl;
        case EnumZoningObjectType::ZoneFa: return EnumMemberType::ZoneFa;
        default: return EnumMemberType::Undefined;
    }
}

char* ZIRE_ZoningUtil::copyText(char const* text) {
    if (text == nullptr) return nullptr;
    size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}
