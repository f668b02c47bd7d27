/*
 * Translates between name texts and numeric codes, one pair of functions for classes and one for
 * areas. Reading walks a table with exact comparisons and falls back to -1. Writing checks the
 * code's range and then indexes a name table whose first row stands for -1, so each index is the
 * code plus one. Classes are read from one table and written from another, and the two must be
 * kept in step by hand. Areas share one table for both directions. The tables are constant, so
 * calls share no changing state here.
 */
#include "teqlite/KtNaming.h"

#include <cstring>

#include "foundation/ApiTrace.h"
#include "foundation/LogManager.h"
#include "teqlite/TeqDomReader.h"

namespace {

char const *const kSource = "orvaneacc/teqlite/teqdfwmisc";
int32_t const ERR_INVALID_PARAMETER = -3;

struct Name {
    char const *text;
    int32_t code;
};

// In the order of comparison. The aliases (MIN, MAX) are read but never
// written: the name written for a code is the row after or before them.
Name const kClasses[] = {
    {"KT_CLASS_DEFAULT", -1}, {"KT_CLASS_MIN", 0},        {"KT_CLASS_FABRIC", 0},     {"KT_CLASS_ENV", 1},
    {"KT_CLASS_PORT", 2},     {"KT_CLASS_E_PORT", 3},     {"KT_CLASS_F_PORT_OP", 4}, {"KT_CLASS_F_PORT_CU", 5},
    {"KT_CLASS_GBIC", 6},     {"KT_CLASS_SECURITY", 7},   {"KT_CLASS_SAM", 8},       {"KT_CLASS_MAX", 8},
};

// Indexed by code + 1.
char const *const kClassNames[] = {
    "KT_CLASS_DEFAULT",   "KT_CLASS_FABRIC", "KT_CLASS_ENV",      "KT_CLASS_PORT", "KT_CLASS_E_PORT",
    "KT_CLASS_F_PORT_OP", "KT_CLASS_F_PORT_CU", "KT_CLASS_GBIC", "KT_CLASS_SECURITY", "KT_CLASS_SAM",
};

// Indexed by code + 1; "KT_AREA_MIN" (0) and "KT_AREA_MAX" (48) are read too.
char const *const kAreaNames[] = {
    "KT_AREA_DEFAULT",
    "KT_AREA_TEMP",
    "KT_AREA_FAN",
    "KT_AREA_POWER",
    "KT_AREA_RX_POWER",
    "KT_AREA_TX_POWER",
    "KT_AREA_CURRENT",
    "KT_AREA_LINK",
    "KT_AREA_SYNC",
    "KT_AREA_SIGNAL",
    "KT_AREA_PROTOCOL_ERR",
    "KT_AREA_WORDS",
    "KT_AREA_CRC",
    "KT_AREA_RX_PERF",
    "KT_AREA_TX_PERF",
    "KT_AREA_STATE",
    "KT_AREA_EPORT_DOWN",
    "KT_AREA_RECONFIG",
    "KT_AREA_DOMAIN_ID",
    "KT_AREA_SEGMENTATION",
    "KT_AREA_ZONING_CHANGE",
    "KT_AREA_FABRIC_QLOOP",
    "KT_AREA_FABRIC_LOGIN",
    "KT_AREA_GBIC_CHANGE",
    "KT_AREA_VOLTAGE",
    "KT_AREA_SEC_TELNET_VIOLATION",
    "KT_AREA_SEC_HTTP_VIOLATION",
    "KT_AREA_SEC_API_VIOLATION",
    "KT_AREA_SEC_RSNMP_VIOLATION",
    "KT_AREA_SEC_WSNMP_VIOLATION",
    "KT_AREA_SEC_SES_VIOLATION",
    "KT_AREA_SEC_MS_VIOLATION",
    "KT_AREA_SEC_SERIAL_VIOLATION",
    "KT_AREA_SEC_FP_VIOLATION",
    "KT_AREA_SEC_SCC_VIOLATION",
    "KT_AREA_SEC_DCC_VIOLATION",
    "KT_AREA_SEC_LOGIN_VIOLATION",
    "KT_AREA_SEC_INVALID_TS",
    "KT_AREA_SEC_INVALID_SIGN",
    "KT_AREA_SEC_INVALID_CERT",
    "KT_AREA_SEC_SLAP_FAIL",
    "KT_AREA_SEC_SLAP_BAD_PKT",
    "KT_AREA_SEC_TS_OUT_SYNC",
    "KT_AREA_SEC_NO_FCS",
    "KT_AREA_SEC_INCOMP_DB",
    "KT_AREA_SEC_ILLEGAL_CMD",
    "KT_AREA_SAM_TOTAL_DOWNTIME",
    "KT_AREA_SAM_TOTAL_UPTIME",
    "KT_AREA_SAM_DURATION_OF_OCCUR",
    "KT_AREA_SAM_FREQ_OF_OCCUR",
};

// One is taken off because the last index is the count less one, and one more because the codes
// start at -1: 10 names give 8. The limit follows the table when a row is appended.
int32_t const kLastClass = static_cast<int32_t>(sizeof kClassNames / sizeof kClassNames[0]) - 2;  // 8
int32_t const kLastArea = static_cast<int32_t>(sizeof kAreaNames / sizeof kAreaNames[0]) - 2;     // 48

}  // namespace

// An unknown name and "KT_CLASS_DEFAULT" both give -1, so a caller cannot tell them apart by the
// result.
KTClass_t CharToClass(char const *name)
{
    // The readers trace their entry only.
    zelt::apiTrace(Vstl_API_XML, "Entering ", "CharToClass", kSource);
    // Must come before the loop, since strcmp may not be given a null pointer.
    if (name == nullptr)
        return -1;
    for (Name const &row : kClasses) {
        if (std::strcmp(row.text, name) == 0)
            return row.code;
    }
    return -1;
}

// The result is derived from the position in the name table: "KT_AREA_FAN" is found at index 2 and
// gives code 1.
KTArea_t CharToArea(char const *name)
{
    zelt::apiTrace(Vstl_API_XML, "Entering ", "CharToArea", kSource);
    if (name == nullptr)
        return -1;
    // The two aliases have no row in the table, because a row for them would shift the codes after
    // it.
    if (std::strcmp(name, "KT_AREA_MIN") == 0)
        return 0;
    for (int32_t code = -1; code <= kLastArea; ++code) {
        if (std::strcmp(kAreaNames[code + 1], name) == 0)
            return code;
    }
    return std::strcmp(name, "KT_AREA_MAX") == 0 ? kLastArea : -1;
}

namespace {

// Appends the name of a code from -1 to last (names indexed by code + 1).
int32_t appendName(int32_t code, char const *const *names, int32_t last, std::string &out)
{
    // Both bounds are tested before the table is touched, as code + 1 would otherwise index
    // outside it. Code -1 is valid and picks row 0.
    if (code < -1 || code > last)
        return ERR_INVALID_PARAMETER;
    // Text already in out is kept; the name goes behind it.
    out += names[code + 1];
    return 0;
}

}  // namespace

int32_t KTClassNaming(KTClass_t code, std::string &out)
{
    teq::XmlTraceScope trace("KTClassNaming", kSource);
    return appendName(code, kClassNames, kLastClass, out);
}

int32_t KTAreaNaming(KTArea_t code, std::string &out)
{
    teq::XmlTraceScope trace("KTAreaNaming", kSource);
    return appendName(code, kAreaNames, kLastArea, out);
}
