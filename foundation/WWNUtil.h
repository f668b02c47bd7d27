// WWNUtil: the key texts under which a session's object store keeps its
// objects, and conversions between a WWN and an object identifier.
#ifndef FOUNDATION_WWNUTIL_H
#define FOUNDATION_WWNUTIL_H

#include <cstdint>
#include <string>

#include <orvane/orvapi.h>

#include "foundation/WWNBytes.h"

class WWNAddress;

class WWNUtil {
public:
    // "%04x" of the type and "%02x" of each WWN byte: 20 characters.
    static void keyFromTypeWWN(unsigned short type, __wwn wwn, std::string &key);
    // The same followed by "%08x" of the index: 28 characters.
    static void keyFromTypeWWNLong(unsigned short type, __wwn wwn, uint32_t index, std::string &key);
    // Two-ended objects: type, first WWN, second WWN, then "%04x" of the first
    // and of the second port: 44 characters.
    static void keyFromTypeWWN2(unsigned short type, __wwn first, unsigned short firstPort,
                                __wwn second, unsigned short secondPort, std::string &key);
    // Writes the type and WWN text into the identifier; session id 0.
    static void WWNtoOID(WWNAddress const &wwn, OID_t *oid, unsigned short type);
    // Reads the 8 WWN bytes back from an identifier text; a byte whose group
    // does not parse comes out 0. Answers the number of fields read (0 to 9).
    static int OIDtoWWN(OID_t oid, char (*wwn)[8]);
    static int OIDtoWWN(OID_t oid, __wwn *wwn);
};

// A made-up 8-byte key from a number (platform and error-record keys): the
// number's decimal digits as byte values 0 to 9, least significant first,
// the rest zero; at most 8 digits are kept.
void LongToWWN(unsigned long number, unsigned char key[8]);

#endif
