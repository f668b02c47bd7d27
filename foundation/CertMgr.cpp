#include "foundation/CertMgr.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "foundation/Base64.h"
#include "foundation/CVstlMutex.h"
#include "foundation/CVstlSingleLock.h"
#include "foundation/SecurityUtil.h"

const char *const CertMgr::ROOTCERT_FILE_ENV = "ORV_ROOT_CERT_FILE";
std::atomic<CertMgr *> CertMgr::POBJ_CERT_MGR{nullptr};

namespace {

const char kPemBegin[] = "-----BEGIN CERTIFICATE-----";
const char kPemEnd[] = "-----END CERTIFICATE-----";
// A trust-anchor file larger than this is not a certificate.
const std::streamsize kMaxAnchorFile = 64 * 1024;

CVstlMutex &settingLock() {
    static CVstlMutex lock;
    return lock;
}

std::string &settingValue() {
    static std::string value;
    return value;
}

// The Base64 body of an anchor text: PEM armour lines and all white space
// removed.
std::string normaliseAnchor(std::string const &text) {
    std::string body;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("-----") != std::string::npos)
            continue;
        for (char c : line)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                body += c;
    }
    return body;
}

std::string readAnchorFile() {
    char const *path = std::getenv(CertMgr::ROOTCERT_FILE_ENV);
    if (path == nullptr || *path == '\0')
        return std::string();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::string text(static_cast<size_t>(kMaxAnchorFile) + 1, '\0');
    in.read(&text[0], kMaxAnchorFile + 1);
    std::streamsize got = in.gcount();
    if (got <= 0 || got > kMaxAnchorFile)
        return std::string();
    text.resize(static_cast<size_t>(got));
    return normaliseAnchor(text);
}

// The security level of the chain check: the crypto library's default level,
// 1, which refuses keys of less than 80 bits of strength (RSA below 1024
// bits) and signatures made with MD5 or SHA-1.
const int kSecurityLevel = 1;

// PEM reading never asks for a pass phrase.
int noPassword(char *, int, int, void *) {
    return 0;
}

// The resources one encryption makes; all freed on every path, then the
// thread's crypto error state is cleared.
struct Resources {
    BIO *anchorStream = nullptr;
    BIO *certStream = nullptr;
    X509 *anchorCert = nullptr;
    X509 *switchCert = nullptr;
    X509_STORE *store = nullptr;
    X509_STORE_CTX *verify = nullptr;
    EVP_PKEY *switchKey = nullptr;
    EVP_PKEY_CTX *ctx = nullptr;

    ~Resources() {
        EVP_PKEY_CTX_free(ctx);
        EVP_PKEY_free(switchKey);
        X509_STORE_CTX_free(verify);
        X509_STORE_free(store);
        X509_free(switchCert);
        X509_free(anchorCert);
        BIO_free(certStream);
        BIO_free(anchorStream);
        ERR_clear_error();
    }
};

}  // namespace

CertMgr::CertMgr() {
    // Error texts and algorithm tables; the library itself is thread-safe.
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS |
                            OPENSSL_INIT_ADD_ALL_DIGESTS,
                        nullptr);
}

// The crypto library releases its tables at process exit; releasing them here
// would keep it from being set up again after a restart of this library.
CertMgr::~CertMgr() = default;

void CertMgr::initialize() {
    if (POBJ_CERT_MGR.load() != nullptr)
        return;
    CertMgr *mgr = new CertMgr();
    CertMgr *expected = nullptr;
    if (!POBJ_CERT_MGR.compare_exchange_strong(expected, mgr))
        delete mgr;
}

CertMgr *CertMgr::getCertMgr() {
    return POBJ_CERT_MGR.load();
}

void CertMgr::shutdown() {
    delete POBJ_CERT_MGR.exchange(nullptr);
}

void CertMgr::setROOTCERT(std::string const &base64Der) {
    std::string body = normaliseAnchor(base64Der);
    CVstlSingleLock guard(&settingLock(), true);
    settingValue() = body;
}

std::string CertMgr::ROOTCERT() {
    {
        CVstlSingleLock guard(&settingLock(), true);
        if (!settingValue().empty())
            return settingValue();
    }
    return readAnchorFile();
}

bool CertMgr::getPEMCert(char const *base64, char *out, size_t room) {
    if (out == nullptr || room == 0)
        return false;
    out[0] = '\0';
    if (base64 == nullptr)
        return false;
    size_t len = std::strlen(base64);
    size_t need = (sizeof kPemBegin - 1) + len + (len + 63) / 64 + 1 + (sizeof kPemEnd - 1) + 1;
    if (need > room)
        return false;
    char *p = out;
    std::memcpy(p, kPemBegin, sizeof kPemBegin - 1);
    p += sizeof kPemBegin - 1;
    for (size_t i = 0; i < len; ++i) {
        if (i % 64 == 0)
            *p++ = '\n';
        *p++ = base64[i];
    }
    *p++ = '\n';
    std::memcpy(p, kPemEnd, sizeof kPemEnd - 1);
    p += sizeof kPemEnd - 1;
    *p = '\0';
    return true;
}

int CertMgr::certEncrypt(char const *cert, int certLen, char const *in, int inLen, char *out,
                         int *outLen) {
    const int FAIL = SecurityConstants::INT_CERT_ENCRYPT_FAIL;
    if (cert == nullptr || certLen <= 0 || in == nullptr || inLen <= 0 || out == nullptr ||
        outLen == nullptr || *outLen <= 0)
        return FAIL;

    Resources r;
    // 1-2: the trust anchor, through its PEM form.
    std::string anchor = ROOTCERT();
    if (anchor.empty())
        return FAIL;
    std::vector<char> pem(CERT_BUFFER_LEN);
    if (!getPEMCert(anchor.c_str(), pem.data(), pem.size()))
        return FAIL;
    r.anchorStream = BIO_new_mem_buf(pem.data(), static_cast<int>(std::strlen(pem.data())));
    r.certStream = BIO_new_mem_buf(cert, certLen);
    if (r.anchorStream == nullptr || r.certStream == nullptr)
        return FAIL;
    r.anchorCert = PEM_read_bio_X509(r.anchorStream, nullptr, noPassword, nullptr);
    if (r.anchorCert == nullptr)
        return FAIL;

    // 3-4: the standard chain check of the switch's certificate against a
    // store that holds the anchor alone, with the default flags at the
    // default security level: the anchor's signature, both certificates'
    // validity periods, the anchor's standing as an authority (CA
    // constraints) and the strength of keys and signatures. A signature of
    // the anchor alone is not enough: an expired certificate of a retired
    // switch, or one with a weak key, could otherwise pose as any switch.
    r.switchCert = PEM_read_bio_X509(r.certStream, nullptr, noPassword, nullptr);
    if (r.switchCert == nullptr)
        return FAIL;
    r.store = X509_STORE_new();
    if (r.store == nullptr || X509_STORE_add_cert(r.store, r.anchorCert) != 1)
        return FAIL;
    r.verify = X509_STORE_CTX_new();
    if (r.verify == nullptr || X509_STORE_CTX_init(r.verify, r.store, r.switchCert, nullptr) != 1)
        return FAIL;
    X509_VERIFY_PARAM_set_auth_level(X509_STORE_CTX_get0_param(r.verify), kSecurityLevel);
    if (X509_verify_cert(r.verify) != 1)
        return FAIL;

    // 5: an RSA key whose block and its Base64 text fit the buffers.
    r.switchKey = X509_get_pubkey(r.switchCert);
    if (r.switchKey == nullptr || EVP_PKEY_get_base_id(r.switchKey) != EVP_PKEY_RSA)
        return FAIL;
    int keySize = EVP_PKEY_get_size(r.switchKey);
    if (keySize <= 0 || static_cast<size_t>(keySize) > ETEXT_LEN)
        return FAIL;
    long textRoom = (keySize + 2) / 3 * 4 + 1;
    if (textRoom > *outLen)
        return FAIL;
    if (inLen > keySize - 11)
        return FAIL;

    // 6: padding bytes come from the system-seeded generator; the certificate
    // is mixed in without credit.
    if (RAND_status() != 1)
        return FAIL;
    RAND_add(cert, certLen, 0.0);

    // 7: PKCS#1 v1.5 encryption; the block is as long as the key.
    r.ctx = EVP_PKEY_CTX_new(r.switchKey, nullptr);
    if (r.ctx == nullptr || EVP_PKEY_encrypt_init(r.ctx) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(r.ctx, RSA_PKCS1_PADDING) <= 0)
        return FAIL;
    unsigned char block[ETEXT_LEN];
    size_t blockLen = sizeof block;
    if (EVP_PKEY_encrypt(r.ctx, block, &blockLen, reinterpret_cast<unsigned char const *>(in),
                         static_cast<size_t>(inLen)) <= 0)
        return FAIL;

    // 8: the block as one Base64 text.
    uint32_t textLen = 0;
    if (Base64Encode(block, out, static_cast<uint32_t>(blockLen), &textLen) != 0)
        return FAIL;
    OPENSSL_cleanse(block, sizeof block);
    *outLen = static_cast<int>(textLen);
    return SecurityConstants::INT_CERT_ENCRYPT_SUCCESS;
}
