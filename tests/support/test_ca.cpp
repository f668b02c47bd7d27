/*
 * Makes RSA keys and X.509 certificates with OpenSSL at run time, and decrypts what was encrypted
 * to those keys. An authority signs its own certificate through makeCert; issue takes the same
 * path with a fresh subject key, but with the authority's stored name and key as issuer and
 * signer. Failures while making something are thrown through check, whereas decryption reports
 * them by its return value. Keys are shared, so an issued certificate stays usable after its
 * authority is gone.
 */
#include "support/test_ca.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace orvtest {

namespace {

void check(bool ok, char const *what) {
    if (!ok) {
        // OpenSSL's error queue belongs to the thread, so entries left here could be mistaken for
        // the failure of a later call.
        ERR_clear_error();
        throw std::runtime_error(std::string("test CA: ") + what + " failed");
    }
}

std::shared_ptr<EVP_PKEY> newKey(int bits) {
    EVP_PKEY *key = EVP_RSA_gen(static_cast<unsigned int>(bits));
    check(key != nullptr, "RSA key generation");
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

std::string bioText(BIO *bio) {
    char *data = nullptr;
    // The pointer leads into the BIO's own buffer, which has no closing NUL, so the text is copied
    // by length while the BIO still lives.
    long n = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(n));
}

// Serial numbers unique within the process.
long nextSerial() {
    // One counter serves all authorities, and being atomic it gives threads distinct numbers; the
    // first one handed out is 1001.
    static std::atomic<long> serial{1000};
    return ++serial;
}

// ca: 1 marked as an authority, 0 marked as none, -1 no basic constraints.
std::string makeCert(std::string const &subject, EVP_PKEY *subjectKey, std::string const &issuer,
                     EVP_PKEY *issuerKey, int ca, IssueOptions const &options) {
    // Held by a smart pointer because each check below may throw.
    std::unique_ptr<X509, void (*)(X509 *)> cert(X509_new(), X509_free);
    check(cert != nullptr, "certificate allocation");
    // The version field counts from zero: 2 means X.509 v3, which extensions require.
    check(X509_set_version(cert.get(), 2) == 1, "version");
    check(ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), nextSerial()) == 1, "serial");
    // Both times are offsets in seconds from now; the default -60 starts the validity a minute
    // ago, so the certificate is valid at once.
    check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), options.validFromSeconds) != nullptr,
          "validity start");
    check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), options.validToSeconds) != nullptr,
          "validity end");
    check(X509_set_pubkey(cert.get(), subjectKey) == 1, "public key");

    // This name belongs to the certificate: it is edited in place and must not be freed.
    X509_NAME *sn = X509_get_subject_name(cert.get());
    check(X509_NAME_add_entry_by_txt(sn, "CN", MBSTRING_ASC,
                                     reinterpret_cast<unsigned char const *>(subject.c_str()), -1,
                                     -1, 0) == 1,
          "subject");
    std::unique_ptr<X509_NAME, void (*)(X509_NAME *)> in(X509_NAME_new(), X509_NAME_free);
    check(X509_NAME_add_entry_by_txt(in.get(), "CN", MBSTRING_ASC,
                                     reinterpret_cast<unsigned char const *>(issuer.c_str()), -1,
                                     -1, 0) == 1,
          "issuer");
    // The certificate takes a copy, so the issuer name is still freed here.
    check(X509_set_issuer_name(cert.get(), in.get()) == 1, "issuer name");
    if (ca >= 0) {
        X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_basic_constraints,
                                                  ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
        check(ext != nullptr, "CA extension");
        int added = X509_add_ext(cert.get(), ext, -1);
        // X509_add_ext stored a duplicate; ours is freed before the check so that a throw does not
        // leak it.
        X509_EXTENSION_free(ext);
        check(added == 1, "CA extension");
    }
    EVP_MD const *md = EVP_get_digestbyname(options.digest.c_str());
    check(md != nullptr, "digest");
    // Signing comes last because the signature covers all the fields set above. The call returns
    // the signature's length, 256 for a 2048-bit key, hence the test for more than 0.
    check(X509_sign(cert.get(), issuerKey, md) > 0, "signing");

    std::unique_ptr<BIO, void (*)(BIO *)> bio(BIO_new(BIO_s_mem()), BIO_free_all);
    check(bio != nullptr && PEM_write_bio_X509(bio.get(), cert.get()) == 1, "PEM output");
    return bioText(bio.get());
}

}  // namespace

TestCertificate::TestCertificate(std::string certPem, std::shared_ptr<EVP_PKEY> key)
    : m_certPem(std::move(certPem)), m_key(std::move(key)) {}

std::string TestCertificate::derBase64() const {
    std::string body;
    bool inside = false;
    size_t pos = 0;
    while (pos < m_certPem.size()) {
        size_t end = m_certPem.find('\n', pos);
        if (end == std::string::npos)
            end = m_certPem.size();
        std::string line = m_certPem.substr(pos, end - pos);
        // When the last line has no newline this steps past the end, which also stops the loop.
        pos = end + 1;
        if (line.rfind("-----BEGIN", 0) == 0) {
            inside = true;
            continue;
        }
        if (line.rfind("-----END", 0) == 0)
            break;
        if (inside)
            body += line;
    }
    return body;
}

std::string TestCertificate::keyPem() const {
    std::unique_ptr<BIO, void (*)(BIO *)> bio(BIO_new(BIO_s_mem()), BIO_free_all);
    check(bio != nullptr &&
              PEM_write_bio_PrivateKey(bio.get(), m_key.get(), nullptr, nullptr, 0, nullptr,
                                       nullptr) == 1,
          "key output");
    return bioText(bio.get());
}

int TestCertificate::bits() const {
    return EVP_PKEY_get_bits(m_key.get());
}

bool TestCertificate::decryptBase64(std::string const &base64,
                                    std::vector<unsigned char> *plain) const {
    if (base64.empty() || base64.size() % 4 != 0)
        return false;
    // Four characters decode to three bytes: the 256-byte block of a 2048-bit key is 344
    // characters, decodes to 258 bytes and loses 2 for its "==".
    std::vector<unsigned char> block(base64.size() / 4 * 3);
    int n = EVP_DecodeBlock(block.data(), reinterpret_cast<unsigned char const *>(base64.data()),
                            static_cast<int>(base64.size()));
    if (n < 0)
        return false;
    // EVP_DecodeBlock keeps the zero bytes that stand for the padding.
    size_t pad = 0;
    if (base64[base64.size() - 1] == '=')
        ++pad;
    if (base64[base64.size() - 2] == '=')
        ++pad;
    block.resize(static_cast<size_t>(n) - pad);

    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX *)> ctx(
        EVP_PKEY_CTX_new(m_key.get(), nullptr), EVP_PKEY_CTX_free);
    size_t outLen = 0;
    // The first decrypt call, without an output buffer, only yields an upper bound for the size;
    // the second one sets the real length, to which the result is then cut.
    bool ok = ctx != nullptr && EVP_PKEY_decrypt_init(ctx.get()) > 0 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) > 0 &&
              EVP_PKEY_decrypt(ctx.get(), nullptr, &outLen, block.data(), block.size()) > 0;
    if (ok) {
        plain->assign(outLen, 0);
        ok = EVP_PKEY_decrypt(ctx.get(), plain->data(), &outLen, block.data(), block.size()) > 0;
        plain->resize(outLen);
    }
    ERR_clear_error();
    return ok;
}

// The initialisers rely on the members' declaration order: the key must exist before the
// certificate that it both carries and signs.
TestCA::TestCA(std::string const &commonName, int bits, bool markedAsAuthority)
    : m_key(newKey(bits)),
      m_name(commonName),
      m_cert(makeCert(commonName, m_key.get(), commonName, m_key.get(), markedAsAuthority ? 1 : 0,
                      IssueOptions()),
             m_key) {}

TestCertificate TestCA::issue(std::string const &commonName, int bits) const {
    IssueOptions options;
    options.bits = bits;
    return issue(commonName, options);
}

TestCertificate TestCA::issue(std::string const &commonName, IssueOptions const &options) const {
    std::shared_ptr<EVP_PKEY> key = newKey(options.bits);
    // The -1 leaves basic constraints out altogether, unlike an authority made with
    // markedAsAuthority false, which states CA:FALSE.
    return TestCertificate(makeCert(commonName, key.get(), m_name, m_key.get(), -1, options), key);
}

std::string writeTempFile(std::string const &prefix, std::string const &text) {
    char const *dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr && *dir ? dir : "/tmp") + "/" + prefix +
                          "-XXXXXX";
    // mkstemp overwrites the X's in place, so it needs a writable, NUL-terminated copy, which
    // afterwards holds the real path.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    int fd = mkstemp(path.data());
    if (fd < 0)
        throw std::runtime_error("cannot create a temporary file");
    size_t done = 0;
    // A write may take only part of the text, so the loop goes on from where the last one stopped.
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            close(fd);
            throw std::runtime_error("cannot write a temporary file");
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    return std::string(path.data());
}

}  // namespace orvtest
