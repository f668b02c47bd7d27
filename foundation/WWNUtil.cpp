/*
 * Builds fixed-width hexadecimal key texts and converts between WWNs and identifier texts.
 * keyFromTypeWWN clears the caller's string and writes the 20-character start that the two longer
 * keys extend. Because the widths are fixed, the parts need no separators to stay distinct.
 * WWNtoOID writes the same type-and-WWN layout into an identifier, and OIDtoWWN reads it back.
 */
#include "foundation/WWNUtil.h"

#include <cstring>

#include "foundation/ObjID.h"
#include "foundation/WWNAddress.h"

namespace {

void appendTypeAndWWN(std::string &key, unsigned short type, unsigned char const *bytes)
{
    char text[20];
    OIDUtil::writeTypeAndWWN(text, type, bytes);
    key.append(text, sizeof text);
}

void appendHex(std::string &key, unsigned int value, int digits)
{
    // digits may be at most 8, the size of this buffer.
    char text[8];
    OIDUtil::writeHex(text, value, digits);
    key.append(text, static_cast<size_t>(digits));
}

} // namespace

void WWNUtil::keyFromTypeWWN(unsigned short type, __wwn wwn, std::string &key)
{
    key.clear();
    appendTypeAndWWN(key, type, wwn.bytes);
}

void WWNUtil::keyFromTypeWWNLong(unsigned short type, __wwn wwn, uint32_t index, std::string &key)
{
    keyFromTypeWWN(type, wwn, key);
    appendHex(key, index, 8);
}

void WWNUtil::keyFromTypeWWN2(unsigned short type, __wwn first, unsigned short firstPort,
                              __wwn second, unsigned short secondPort, std::string &key)
{
    keyFromTypeWWN(type, first, key);
    for (int i = 0; i < 8; ++i)
        appendHex(key, second.bytes[i], 2);
    appendHex(key, firstPort, 4);
    appendHex(key, secondPort, 4);
}

void WWNUtil::WWNtoOID(WWNAddress const &wwn, OID_t *oid, unsigned short type)
{
    if (oid == nullptr)
        return;
    unsigned char bytes[8];
    wwn.copyDataArray(bytes);
    // Clears the tail too, so nothing of a former identifier remains behind the new text.
    std::memset(oid->oid, 0, sizeof oid->oid);
    OIDUtil::writeTypeAndWWN(oid->oid, type, bytes);   // 20 characters and NULs
    oid->sessionId = 0;
}

int WWNUtil::OIDtoWWN(OID_t oid, char (*wwn)[8])
{
    if (wwn == nullptr)
        return 0;
    unsigned int type = 0;
    unsigned char bytes[8] = {};
    int fields = OIDUtil::scanTypeAndWWN(oid.oid, sizeof oid.oid, &type, bytes);
    std::memcpy(*wwn, bytes, sizeof bytes);
    return fields;
}

int WWNUtil::OIDtoWWN(OID_t oid, __wwn *wwn)
{
    if (wwn == nullptr)
        return 0;
    return OIDtoWWN(oid, reinterpret_cast<char (*)[8]>(wwn->bytes));
}

void LongToWWN(unsigned long number, unsigned char key[8])
{
    std::memset(key, 0, 8);
    // 1234 gives 4, 3, 2, 1, 0, 0, 0, 0. With 123456789 the leading 1 is dropped, so it shares its
    // key with 23456789.
    for (int i = 0; i < 8 && number != 0; ++i, number /= 10)
        key[i] = static_cast<unsigned char>(number % 10);
}
