/*
 * Builds the signature text in two stages: one overload finds this host's name, the other cuts it
 * and formats it with the WWN and number.
 */
#include "foundation/SecurityUtil.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

#include "foundation/StringUtil.h"

SecurityUtilException::~SecurityUtilException() = default;

void SecurityUtil::createRPCSecuritySignature(unsigned char const *wwn, uint32_t number, char *out) {
    // Checked before the host name is read, so a null argument gives -10021 even where uname would
    // fail.
    if (wwn == nullptr || out == nullptr)
        throw SecurityUtilException("Missing argument for the security signature.", -10021);
    struct utsname names;
    // An empty node name counts as a failure too.
    if (uname(&names) != 0 || names.nodename[0] == '\0')
        throw SecurityUtilException("Unable to get local host address.", -10200);
    createRPCSecuritySignature(names.nodename, wwn, number, out);
}

void SecurityUtil::createRPCSecuritySignature(char const *hostName, unsigned char const *wwn,
                                              uint32_t number, char *out) {
    if (hostName == nullptr)
        throw SecurityUtilException("Unable to get local host address.", -10200);
    if (wwn == nullptr || out == nullptr)
        throw SecurityUtilException("Missing argument for the security signature.", -10021);

    char host[INT_MAXHOSTNAMELEN + 1];
    size_t n = StringUtil::boundedLength(hostName, INT_MAXHOSTNAMELEN);
    std::memcpy(host, hostName, n);
    host[n] = '\0';

    char wwnText[INT_WWNBUFLEN];
    // Eight bytes take 16 digits, 7 colons and the NUL: exactly the 24 of INT_WWNBUFLEN.
    std::snprintf(wwnText, sizeof wwnText, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", wwn[0],
                  wwn[1], wwn[2], wwn[3], wwn[4], wwn[5], wwn[6], wwn[7]);
    // The longest text is 64 + 1 + 23 + 1 + 11 characters plus the NUL, 101 in all. Going through
    // int32_t makes 4294967295 print as -1 even where long has 64 bits.
    std::snprintf(out, INT_SIGNATURE_BUFLEN, "%s;%s;%ld", host, wwnText,
                  static_cast<long>(static_cast<int32_t>(number)));
}
