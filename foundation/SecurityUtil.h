// Security constants, the signature text with which this host authenticates
// to a switch, and the exception its construction throws.
#ifndef FOUNDATION_SECURITYUTIL_H
#define FOUNDATION_SECURITYUTIL_H

#include <cstdint>
#include <string>

#include "foundation/APIException.h"
#include "foundation/Base64.h"

class SecurityConstants {
public:
    static char const *BASIC_SECPKG_NAME() { return "Basic"; }
    static char const *DES_SECPKG_NAME() { return "Des"; }
    static char const *KERBEROS_SECPKG_NAME() { return "Kerberos"; }
    static int INT_BASIC_SECURITY() { return 1; }
    static int INT_DES_SECURITY() { return 2; }
    static int INT_KERBEROS_SECURITY() { return 3; }

    static const int INT_CERT_ENCRYPT_SUCCESS = 0;
    static const int INT_CERT_ENCRYPT_FAIL = -1;
};

class SecurityUtilException : public APIException {
public:
    explicit SecurityUtilException(std::string const &message) : APIException(message) {}
    explicit SecurityUtilException(char const *message) : APIException(message) {}
    SecurityUtilException(std::string const &message, long code) : APIException(message, code) {}
    SecurityUtilException(char const *message, long code) : APIException(message, code) {}
    ~SecurityUtilException() override;
};

class SecurityUtil {
public:
    static const unsigned int INT_MAXHOSTNAMELEN = 64;
    static const unsigned int INT_WWNBUFLEN = 24;
    // Room the signature text needs: host name, two separators, the WWN text,
    // an 11-character number and the NUL.
    static const unsigned int INT_SIGNATURE_BUFLEN = 101;

    SecurityUtil() {}
    ~SecurityUtil() {}

    // Writes "<host name>;<wwn as xx:xx:...>;<number as signed 32-bit decimal>"
    // into out (at least INT_SIGNATURE_BUFLEN bytes). The host name is this
    // host's, cut to INT_MAXHOSTNAMELEN characters. Throws
    // SecurityUtilException ("Unable to get local host address.", -10200) when
    // the host name cannot be read, and with -10021 for a null argument; out is
    // then not written.
    static void createRPCSecuritySignature(unsigned char const *wwn, uint32_t number, char *out);

    // The same with the host name given (cut to INT_MAXHOSTNAMELEN characters).
    static void createRPCSecuritySignature(char const *hostName, unsigned char const *wwn,
                                           uint32_t number, char *out);
};

#endif
