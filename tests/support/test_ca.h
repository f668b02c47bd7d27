// A certificate authority made at test time, for the certificate manager's
// tests and the simulated switches' secure login: an RSA key pair with its
// self-signed certificate, issuing switch certificates whose private keys stay
// with the test so that it can decrypt what the library encrypts.
#ifndef TESTS_SUPPORT_TEST_CA_H
#define TESTS_SUPPORT_TEST_CA_H

#include <memory>
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;

namespace orvtest {

// A certificate and the private key of its subject.
class TestCertificate {
public:
    TestCertificate(std::string certPem, std::shared_ptr<EVP_PKEY> key);

    // The certificate in PEM form (what a switch hands out).
    std::string const &certPem() const { return m_certPem; }
    // The certificate as one line of Base64 of its DER form (the trust
    // anchor setting's form).
    std::string derBase64() const;
    // The private key in PEM form (PKCS#8, unencrypted).
    std::string keyPem() const;
    // The RSA key size in bits.
    int bits() const;

    // Decrypts a Base64 text of one RSA block (PKCS#1 v1.5) with the private
    // key; false when that fails.
    bool decryptBase64(std::string const &base64, std::vector<unsigned char> *plain) const;

private:
    std::string m_certPem;
    std::shared_ptr<EVP_PKEY> m_key;
};

// How TestCA::issue makes a certificate; the defaults give a sound one.
struct IssueOptions {
    int bits = 2048;
    long validFromSeconds = -60;        // start of the validity, from now
    long validToSeconds = 24 * 3600;    // its end, from now
    std::string digest = "SHA256";      // digest of the authority's signature
};

class TestCA {
public:
    // A new authority with an RSA key of the given size; throws
    // std::runtime_error when the crypto library fails. An authority that is
    // not marked as one says "CA:FALSE" in its basic constraints.
    explicit TestCA(std::string const &commonName = "Orvane Test CA", int bits = 2048,
                    bool markedAsAuthority = true);

    // The authority's own certificate.
    TestCertificate const &certificate() const { return m_cert; }

    // A certificate for the subject, with a new RSA key of the given size,
    // signed (SHA-256) by this authority; valid from now for one day.
    TestCertificate issue(std::string const &commonName, int bits = 2048) const;
    TestCertificate issue(std::string const &commonName, IssueOptions const &options) const;

private:
    std::shared_ptr<EVP_PKEY> m_key;
    std::string m_name;
    TestCertificate m_cert;
};

// Writes text to a new file in the temporary directory and answers its path;
// the caller removes it.
std::string writeTempFile(std::string const &prefix, std::string const &text);

}  // namespace orvtest

#endif
