// Helpers around the attribute container: dictionary lookups and listing,
// object-type names, WWN comparison and parsing, printable byte copies and the
// vendor of a device's WWN.
#ifndef FOUNDATION_ATTRIBUTEUTIL_H
#define FOUNDATION_ATTRIBUTEUTIL_H

#include <cstdint>
#include <string>

#include "foundation/WWNBytes.h"

class sdd;

// The tag of the first dictionary row whose XML name equals name exactly
// (case matters); 0 when no row does or name is null.
uint32_t attrIdByXmlName(char const *name);

// Appends "<Dictionary>\n", one Attr line per row with a tag and an XML name,
// and "</Dictionary>\n".
void emitDictionaryXML(std::string &out);

// Appends name, or with encoded set "_" and the dictionary tag of name in
// lower-case hexadecimal ("_0" for a name outside the dictionary).
void emitTag(std::string &out, bool encoded, char const *name);

// The name of an object type code; "Invalid" for a code outside the table.
char const *objTypeName(unsigned short type);

// Byte-wise comparison of two WWNs: negative, 0 or positive.
int wwnCmp(__wwn const *a, __wwn const *b);
// 1 when any byte is not zero; 0 for the null WWN or a null pointer. The
// text names the caller and plays no part.
int isGoodWWN(__wwn const *wwn, char const *text);
// Copies count bytes as printable text ("." for bytes below 32 or above 127)
// and a terminating NUL; out holds count + 1 bytes.
void chrCpy(char *out, unsigned char const *in, int count);
// 0-9, a-f, A-F give their value; every other character 0.
int hexDigitValue(char c);
// The value of count hexadecimal digits read two at a time, big-endian.
// Positions at or past the text's NUL count as 0; the text is never read past it.
uint32_t unHex(char const *text, int count);
// Fills the 8 bytes from "xx:xx:xx:xx:xx:xx:xx:xx" (any single separator);
// digits the text lacks give 0.
void unPrettyWWN(char const *text, __wwn *wwn);

// Stores the text attribute "VendorName": the maker named by WWN bytes 2 to 4,
// or "Unknown".
void discoverVendor(sdd *object, __wwn const *wwn);

#endif
