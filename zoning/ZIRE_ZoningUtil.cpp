/*
 * Turns what the switch and callers supply into the values zoning code works with: enumerators
 * into words, status numbers into error codes, WWN text into bytes and list replies into owned
 * names. processResponse builds its list with copyText and undoes a partial one with freeResponse,
 * which also frees a finished list. WWNGetFromName tries the common fixed layout first and falls
 * back to a slower field-by-field reader that accepts more spellings.
 */
#include "zoning/ZIRE_ZoningUtil.h"

#include <cctype>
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
    // Switching on the number lets a combination of bits, such as 16 + 32 = 48, fall through to
    // the empty text.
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

// Several statuses share one code, for example -10052, -10053 and -10115 all give
// ZIRE_ERR_END_TRANSACTION, so a result cannot be mapped back to its status.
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

// Text after the eighth field is not an error: the returned count tells the caller where reading
// stopped. On -1 the output may already hold the fields read before the bad one, so its bytes
// count only after success.
int ZIRE_ZoningUtil::WWNGetFromName(char const* name, unsigned char* out) {
    if (name == nullptr || out == nullptr) return -1;
    // Eight fields read as "%x" reads them (leading white space, a sign and
    // a "0x" prefix accepted) separated by ":", each within 0 to ff. The
    // digits are counted as they come, so a field too long for any integer
    // is still one above ff, never a smaller number it wraps to.
    static constexpr struct HexDigits {
        // Filled at compile time: 0 to 15 for a hexadecimal digit of either case, -1 for every
        // other character, including the terminator.
        signed char value[256];
        constexpr HexDigits() : value() {
            for (int c = 0; c < 256; ++c)
                value[c] = static_cast<signed char>(c >= '0' && c <= '9'   ? c - '0'
                                                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                           : -1);
        }
    } kDigits;
    // The cast to unsigned char keeps a character above 127 from becoming a negative index where
    // char is signed.
    auto hex = [](char c) { return static_cast<int>(kDigits.value[static_cast<unsigned char>(c)]); };
    // The usual form, eight pairs of digits between colons and no digit
    // after the last pair, reads as the fields below would read it, at once.
    // (Each character is looked at only while those before it were digits
    // or colons, so none past the text's end.)
    bool plain = true;
    // Field i starts at 3 * i, so the last one starts at 21. A third digit after it changes the
    // value: 007 means 7, while its first two digits alone would give 0. Such text is left to the
    // reader below.
    for (int i = 0; i < 8 && plain; ++i) {
        char const* f = name + 3 * i;
        plain = hex(f[0]) >= 0 && hex(f[1]) >= 0 && (i == 7 ? hex(f[2]) < 0 : f[2] == ':');
    }
    if (plain) {
        // The pair 1e, for example, gives 1 * 16 + 14 = 30.
        for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(hex(name[3 * i]) * 16 + hex(name[3 * i + 1]));
        // Eight pairs and seven colons make 23 characters.
        return 23;
    }
    char const* p = name;
    for (int i = 0; i < 8; ++i) {
        // At the end of the text this comparison fails and returns at once, so the step past the
        // terminator is not followed by another read.
        if (i > 0 && *p++ != ':') return -1;
        // A digit is never white space: the usual case asks no locale.
        while (hex(*p) < 0 && std::isspace(static_cast<unsigned char>(*p))) ++p;
        bool negative = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        // The prefix is skipped when a digit follows it. In a bare 0x the 0 is read as the value
        // and the x stays unread, which fails the colon check unless this is the last field.
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hex(p[2]) >= 0) p += 2;
        if (hex(*p) < 0) return -1;
        unsigned value = 0;
        // Once above 255 the value stops growing, so it stays at or below 255 * 16 + 15 = 4095.
        // The digits 100 go 1, 16, 256 and are rejected below, however many more follow.
        for (; hex(*p) >= 0; ++p) value = value > 255 ? value : value * 16 + static_cast<unsigned>(hex(*p));
        // A minus sign is accepted for zero alone: -0 reads as 0, -1 fails.
        if (value > 255 || (negative && value != 0)) return -1;
        out[i] = static_cast<unsigned char>(value);
    }
    return static_cast<int>(p - name);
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
        // The set holds views into the reply's own strings, not copies, so the reply must stay
        // unchanged while the loop runs.
        std::unordered_set<std::string_view> seen;
        for (u_int i = 0; i < reply->list.list_len; ++i) {
            char const* name = reply->list.list_val[i];
            // Null entries are passed over, so a reply made up of nulls gives an empty list rather
            // than an exception.
            if (name == nullptr || !seen.insert(name).second) continue;
            // The guard owns the copy until the list has it; if push_back runs out of memory, the
            // text is freed here and not leaked.
            std::unique_ptr<char[]> copy(copyText(name));
            list->push_back(copy.get());
            copy.release();
        }
    } catch (std::bad_alloc const&) {
        // The list is still null when its own allocation failed, which freeResponse ignores;
        // otherwise the copies made so far go with it.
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

// Compares exact text, case included, by walking the list from the front, so the cost grows with
// its length.
bool ZIRE_ZoningUtil::checkIfMemberExistsInSet(char const* text, ZIRE_NameList const* list) {
    if (text == nullptr || list == nullptr) return false;
    for (char const* n : *list)
        if (n != nullptr && std::strcmp(n, text) == 0) return true;
    return false;
}

// Intended for types already known to be zones: an alias or a zone set would also come out as
// ZoneStd. ConvertZireZOTypeToZireMType tells those apart.
EnumMemberType ZIRE_ZoningUtil::ConvertZireZoneTypeToZireMemberType(EnumZoningObjectType type) {
    switch (type) {
        case EnumZoningObjectType::ZoneQl: return EnumMemberType::ZoneQl;
        case EnumZoningObjectType::ZoneFa: return EnumMemberType::ZoneFa;
        default: return EnumMemberType::ZoneStd;
    }
}

// ZonePro has no case here and gives Undefined, while the conversion above turns it into ZoneStd.
EnumMemberType ZIRE_ZoningUtil::ConvertZireZOTypeToZireMType(EnumZoningObjectType type) {
    switch (type) {
        case EnumZoningObjectType::ZoneAlias: return EnumMemberType::ZoneAlias;
        case EnumZoningObjectType::ZoneStd: return EnumMemberType::ZoneStd;
        case EnumZoningObjectType::ZoneQl: return EnumMemberType::ZoneQl;
        case EnumZoningObjectType::ZoneFa: return EnumMemberType::ZoneFa;
        default: return EnumMemberType::Undefined;
    }
}

// The result must be freed with delete[], as freeResponse does for list entries.
char* ZIRE_ZoningUtil::copyText(char const* text) {
    if (text == nullptr) return nullptr;
    size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}
