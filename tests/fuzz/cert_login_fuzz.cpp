// Fuzz target: the texts of the logins. The first input byte picks what the
// rest is:
//   0  the certificate a switch hands out for the secure login (PEM), checked
//      against the trust anchor and used to encrypt the credentials;
//   1  the trust-anchor setting (one line of Base64 of a DER certificate, or
//      PEM), its PEM form, and a secure login with it;
//   2  the credentials text the secure login encrypts;
//   3  the plain login's text through the security manager (Base64 there and
//      back), and the signature texts made from a host name.
// The anchor is a fixed authority of the target's own with a switch
// certificate it signed (valid for a hundred years), so seeds reach the
// encryption.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/CertMgr.h"
#include "foundation/SecurityMgr.h"
#include "foundation/SecurityUtil.h"
#include "rpc/RPCSecureSig.h"

namespace {

char const kAnchorPem[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIICBjCCAW+gAwIBAgIUZ8OY5wUVknJj12mXqdYuWG1r/bYwDQYJKoZIhvcNAQEL\n"
    "BQAwFDESMBAGA1UEAwwJRnV6eiBSb290MCAXDTI2MTIxNzIyNDcyOFoYDzIxMjYx\n"
    "MTIzMjI0NzI4WjAUMRIwEAYDVQQDDAlGdXp6IFJvb3QwgZ8wDQYJKoZIhvcNAQEB\n"
    "BQADgY0AMIGJAoGBAMSM6W+HylOMgsdbI/ZsTsQaJyohhnBE0G1tkK/RpRIvJeO9\n"
    "VwaZUKwu9zKJIfR3stpeCCb3wkZ7xqBxCk3Bf8k4Jtjs2oH5o7vISu5q0yDfMG5A\n"
    "rdx1KF1jQMvSOPIM4vWFfJm2kUJuXbcEX4ufqRgdviQlPFW5wM6oOokcfsWNAgMB\n"
    "AAGjUzBRMB0GA1UdDgQWBBQOIEclxq0+XXGxOtd82wYvSXsZiDAfBgNVHSMEGDAW\n"
    "gBQOIEclxq0+XXGxOtd82wYvSXsZiDAPBgNVHRMBAf8EBTADAQH/MA0GCSqGSIb3\n"
    "DQEBCwUAA4GBABwY6W+Wh27tlKNS1yGXFlOQ8hZwRKvuV2/UBymIHBuE1qsrEjZ3\n"
    "3If8l05J+a9Sfjuv8tjiQIyvS7Q00R76kr4U94FB/ApGar20J7saG9tg2lEt04WP\n"
    "tPbG0NNg67NdSMn+5TGfw//KeoPDCoqpOm5nPNThylelNbJqAAI5TgXG\n"
    "-----END CERTIFICATE-----\n";

char const kSwitchPem[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBrjCCARcCFE/xeIfIOvacssFB3dORVEwY50a6MA0GCSqGSIb3DQEBCwUAMBQx\n"
    "EjAQBgNVBAMMCUZ1enogUm9vdDAgFw0yNjEyMTcyMjQ3MjhaGA8yMTI2MTEyMzIy\n"
    "NDcyOFowFjEUMBIGA1UEAwwLZnV6eiBzd2l0Y2gwgZ8wDQYJKoZIhvcNAQEBBQAD\n"
    "gY0AMIGJAoGBAMkE2BJ7tW91nTnu5dw1CtCwnc9q2jm+e+ggy1sBR29S843BrO0L\n"
    "h2AKdP2kYmnW9ur6KXodkKgBczpGS8u8wGlFIIMRAx0QrQZyOVwTuCxj+5rawpxb\n"
    "0bUgE+OiqctO8kGM1ah6pMidNyykU05c0g+rD9JG5r14OB42kDJhRC/LAgMBAAEw\n"
    "DQYJKoZIhvcNAQELBQADgYEAKhixolOCLma3y0X6l4I/XAn8DaLYWEPc4s2ZorBu\n"
    "5tS863ufrcGtzb/Ep2X06YDE11Ibb4appWFtP2+X87NZfSiEZGNkc3/C9q8HThYI\n"
    "CVEf1BLhA76x5m7jdWb5AUj6VJ3Wycm/8FHKaK20DBfVEii8aqJmrefQwo52Jsp8\n"
    "zvw=\n"
    "-----END CERTIFICATE-----\n";

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

int encrypt(std::string const &cert, std::string const &plain)
{
    char out[CertMgr::ETEXT_LEN + 16];
    std::memset(out, '#', sizeof out);
    int room = static_cast<int>(CertMgr::ETEXT_LEN);
    int rc = CertMgr::getCertMgr()->certEncrypt(cert.data(), static_cast<int>(cert.size()), plain.data(),
                                                static_cast<int>(plain.size()), out, &room);
    if (rc == SecurityConstants::INT_CERT_ENCRYPT_SUCCESS)
        check(room > 0 && room < static_cast<int>(CertMgr::ETEXT_LEN) && out[room] == '\0');
    else
        check(room == static_cast<int>(CertMgr::ETEXT_LEN) && out[0] == '#');
    return rc;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    CertMgr::initialize();
    SecurityMgr_Ifc::initialize(SecurityConstants::INT_BASIC_SECURITY());
    CertMgr::setROOTCERT(kAnchorPem);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size)
{
    if (size < 1)
        return 0;
    std::string const text(reinterpret_cast<char const *>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        encrypt(text, "7001:admin:password");
        break;
    case 1: {
        CertMgr::setROOTCERT(text);
        std::string anchor = CertMgr::ROOTCERT();
        std::vector<char> pem(CertMgr::CERT_BUFFER_LEN);
        if (CertMgr::getPEMCert(anchor.c_str(), pem.data(), pem.size()))
            check(std::strlen(pem.data()) < pem.size());
        encrypt(kSwitchPem, "7001:admin:password");
        CertMgr::setROOTCERT(kAnchorPem);
        break;
    }
    case 2:
        encrypt(kSwitchPem, text);
        break;
    default: {
        SecurityMgr_Ifc *mgr = SecurityMgr_Ifc::getSecurityMgr();
        uint32_t n = static_cast<uint32_t>(text.size());
        std::vector<unsigned char> coded(mgr->rapiEncryptBufSize(n) + 1);
        uint32_t codedLength = 0;
        if (n > 0 && mgr->rapiEncrypt(reinterpret_cast<unsigned char const *>(text.data()), coded.data(), n,
                                      &codedLength) == 0) {
            std::vector<unsigned char> back(mgr->rapiDecryptBufSize(codedLength) + 1);
            uint32_t backLength = 0;
            check(mgr->rapiDecrypt(coded.data(), back.data(), codedLength, &backLength) == 0);
            check(backLength == n && std::memcmp(back.data(), text.data(), n) == 0);
        }
        unsigned char wwn[8] = {0x10, 0, 0, 0x05, 0x1e, 1, 2, 3};
        char signature[SecurityUtil::INT_SIGNATURE_BUFLEN];
        std::string host = text.substr(0, text.find('\0'));
        try {
            SecurityUtil::createRPCSecuritySignature(host.c_str(), wwn, 0xfffffffeu, signature);
            check(std::strlen(signature) < sizeof signature);
            RPCSecureSig sig(signature, 4);
            check(std::strcmp(sig.getRPCSig(), signature) == 0 || std::strlen(signature) > 255);
        } catch (SecurityUtilException const &) {
        }
        RPCSecureSig raw(host.c_str(), -1);
        check(std::strlen(raw.getRPCSig()) < RPCSecureSig::SIG_BUFFER_LEN);
        break;
    }
    }
    return 0;
}
