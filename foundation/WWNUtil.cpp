#include "foundation/WWNUtil.h"

#include <cstdio>
#include <cstring>

#include "foundation/ObjID.h"
#include "foundation/WWNAddress.h"

namespace {

void appendTypeAndWWN(std::string &key, unsigned short type, unsigned char const *bytes)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(type));
    key += buf;
    for (int i = 0; i < 8; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(bytes[i]));
        key += buf;
    }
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
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(index));
    key += buf;
}

void WWNUtil::keyFromTypeWWN2(unsigned short type, __wwn first, unsigned short firstPort,
                              __wwn second, unsigned short secondPort, std::string &key)
{
    keyFromTypeWWN(type, first, key);
    char buf[8];
    for (int i = 0; i < 8; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(second.bytes[i]));
        key += buf;
    }
    std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(firstPort));
    key += buf;
    std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(secondPort));
    key += buf;
}

void WWNUtil::WWNtoOID(WWNAddress const &wwn, OID_t *oid, unsigned short type)
{
    if (oid == nullptr)
        return;
    unsigned char bytes[8];
    for (unsigned int i = 0; i < 8; ++i)
        bytes[i] = wwn[i];
    std::string key;
    appendTypeAndWWN(key, type, bytes);
    std::memset(oid->oid, 0, sizeof oid->oid);
    std::memcpy(oid->oid, key.data(), key.size());   // 20 characters and NULs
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
