// The certificate manager: checks a switch's certificate against the trust
// anchor and encrypts a short text with the switch's public RSA key, for the
// secure login and the password-change calls.
//
// The trust anchor (ROOTCERT) is the certificate of the authority that signs
// the switches' certificates. The library ships none: it comes from
// setROOTCERT, or else from the file named by the environment variable
// ORV_ROOT_CERT_FILE, read on each use. Its form is one line of Base64 of the
// DER certificate; a file may also hold the certificate in PEM form. Without
// an anchor every certEncrypt fails.
#ifndef FOUNDATION_CERTMGR_H
#define FOUNDATION_CERTMGR_H

#include <atomic>
#include <cstddef>
#include <string>

class CertMgr {
public:
    static const size_t CERT_BUFFER_LEN = 2048;  // the anchor in PEM form, with its NUL
    static const size_t ETEXT_LEN = 512;         // one RSA block (keys up to 4096 bits)
    static const char *const ROOTCERT_FILE_ENV;  // "ORV_ROOT_CERT_FILE"

    CertMgr();
    virtual ~CertMgr();
    CertMgr(CertMgr const &) = delete;
    CertMgr &operator=(CertMgr const &) = delete;

    // Creates the manager when there is none; a second call does nothing.
    static void initialize();
    static CertMgr *getCertMgr();
    static void shutdown();

    // The trust anchor setting: one line of Base64 of a DER certificate.
    // Setting an empty text removes it, so the file named by
    // ORV_ROOT_CERT_FILE applies again.
    static void setROOTCERT(std::string const &base64Der);
    // The anchor in force: the set value, else the file's, else empty. A file
    // in PEM form is given without its armour and line breaks.
    static std::string ROOTCERT();

    // Checks cert (certLen bytes of a PEM certificate handed out by a switch)
    // against the trust anchor with the standard chain check (signature,
    // validity periods, the anchor's CA constraints, key and signature
    // strength at the default security level), encrypts inLen bytes of in
    // with its RSA public key (PKCS#1 v1.5) and writes the Base64 text of the
    // block, with its NUL, to out. *outLen holds the room of out on entry and
    // the number of Base64 characters on success. INT_CERT_ENCRYPT_SUCCESS
    // (0) or INT_CERT_ENCRYPT_FAIL (-1); nothing is logged.
    int certEncrypt(char const *cert, int certLen, char const *in, int inLen, char *out,
                    int *outLen);

    // Writes the PEM form of a one-line Base64 certificate into out (room
    // bytes): armour lines, the text in lines of 64 characters, the NUL. No
    // line feed after the end line. False, with out empty, when it does not fit.
    static bool getPEMCert(char const *base64, char *out, size_t room);

private:
    static std::atomic<CertMgr *> POBJ_CERT_MGR;
};

#endif
