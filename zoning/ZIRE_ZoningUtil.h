// Shared static helpers of every zoning access level: texts of the type
// enumerations, the switch-status translation, reading a WWN out of a member
// name, name lists from the switch's list replies, and the conversions from
// an object type to a member type. No state, no lock.
#ifndef ZONING_ZIRE_ZONINGUTIL_H
#define ZONING_ZIRE_ZONINGUTIL_H

#include <cstdint>
#include <string>

#include "remapi.h"
#include "zoning/ZIRE_ZoningRecords.h"

class ZIRE_ZoningUtil {
public:
    // "ZoneSet", "ZoneStd", ... ; an empty text for any other value.
    static std::string enumToString(EnumZoningObjectType type);
    // The text of one member type value; a sum of several bits gives "".
    static std::string enumToString(EnumMemberType type);

    // The layer's code for a switch zoning status; every status not in the
    // table (0 included) gives 100.
    static int getZireErrorFromSwitchError(int32_t status);

    // Reads a text beginning with eight colon-separated hexadecimal numbers
    // (each 0 to 255) into 8 bytes: the number of characters read, or -1.
    static int WWNGetFromName(char const* name, unsigned char* out);

    // A new list of copies of the reply's names in reply order, a name equal
    // to an earlier one left out. Throws 7 for no reply, 9 when the reply has
    // no names, 13 when memory runs out. The reply's status is not looked at.
    static ZIRE_NameList* processResponse(rapi_listret const* reply);
    // Frees such a list with its texts and nulls the pointer; null is ignored.
    static void freeResponse(ZIRE_NameList** list);
    // True when the text equals an entry of the list (false for null).
    static bool checkIfMemberExistsInSet(char const* text, ZIRE_NameList const* list);

    // The member type under which a zone stands in a zone set: 4 gives
    // ZoneQl, 6 ZoneFa, anything else ZoneStd.
    static EnumMemberType ConvertZireZoneTypeToZireMemberType(EnumZoningObjectType type);
    // The member type of an object used as a member: alias, the three zone
    // kinds; any other type Undefined.
    static EnumMemberType ConvertZireZOTypeToZireMType(EnumZoningObjectType type);

    // A copy made with new[] (null for null).
    static char* copyText(char const* text);
};

#endif
