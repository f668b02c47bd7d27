/*
 * Tests encrypting a short text with the public key of a switch certificate, after that
 * certificate has been checked against a trust anchor. The anchor comes from a value set by the
 * program or, when that is empty, from a file named in an environment variable. Both are
 * process-wide, as is the single manager instance, so the fixture sets them up before each test
 * and clears them afterwards. Most cases go through one helper that also checks the output buffer,
 * and success is confirmed by decrypting with the matching private key. The last tests cover the
 * instance's life cycle and the PEM layout.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CertMgr.h"
#include "foundation/SecurityUtil.h"
#include "support/test_ca.h"

namespace {

const int OK = SecurityConstants::INT_CERT_ENCRYPT_SUCCESS;
const int FAIL = SecurityConstants::INT_CERT_ENCRYPT_FAIL;

// One authority, a switch certificate of 1024 and one of 2048 bits signed by
// it, and a switch certificate signed by another authority; the trust anchor
// is set to the first authority for each test and removed afterwards.
class CertEncrypt : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // RSA keys are slow to generate, so authorities and certificates are made once for the
        // suite. The tests share them and must not alter them.
        ca = new orvtest::TestCA("Fabric Root", 2048);
        sw1024 = new orvtest::TestCertificate(ca->issue("switch-1024", 1024));
        sw2048 = new orvtest::TestCertificate(ca->issue("switch-2048", 2048));
        // With equal issuer names, the signature is what tells the two authorities apart; a check
        // that compared names alone would accept the foreign certificate.
        other = new orvtest::TestCA("Fabric Root", 1024);  // same name, other key
        foreign = new orvtest::TestCertificate(other->issue("switch-1024", 1024));
    }
    static void TearDownTestSuite() {
        delete foreign;
        delete other;
        delete sw2048;
        delete sw1024;
        delete ca;
    }
    void SetUp() override {
        // A variable inherited from the shell would supply an anchor in the tests that expect
        // none.
        unsetenv(CertMgr::ROOTCERT_FILE_ENV);
        CertMgr::setROOTCERT(ca->certificate().derBase64());
        CertMgr::initialize();
        mgr = CertMgr::getCertMgr();
        ASSERT_NE(nullptr, mgr);
    }
    void TearDown() override {
        // An empty value removes the anchor, so that the next test does not inherit it.
        CertMgr::setROOTCERT("");
        unsetenv(CertMgr::ROOTCERT_FILE_ENV);
        CertMgr::shutdown();
    }

    struct Result {
        int rc;
        int length;
        std::string text;
    };
    // Runs one encryption and checks the buffer contract on the way: success leaves a NUL right
    // after the text, failure leaves first byte and length as they were. A test that expects FAIL
    // through this helper therefore also checks that no output leaked.
    Result encrypt(std::string const &certPem, std::string const &plain, int room = 512) {
        std::vector<char> out(static_cast<size_t>(room) + 16, '#');
        // The length goes in as the room available and comes back as the text length without its
        // NUL.
        int len = room;
        Result r;
        r.rc = mgr->certEncrypt(certPem.data(), static_cast<int>(certPem.size()), plain.data(),
                                static_cast<int>(plain.size()), out.data(), &len);
        r.length = len;
        r.text = r.rc == OK ? std::string(out.data(), static_cast<size_t>(len)) : std::string();
        if (r.rc == OK) {
            EXPECT_EQ('\0', out[static_cast<size_t>(len)]) << "NUL after the text";
        } else {
            EXPECT_EQ('#', out[0]) << "nothing written on failure";
            EXPECT_EQ(room, len) << "length unchanged on failure";
        }
        return r;
    }
    // Repeats the alphabet, so a lost or shifted byte shows after decryption; 30 bytes run from A
    // to Z and on to D.
    static std::string plain(size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s.push_back(static_cast<char>('A' + i % 26));
        return s;
    }

    static orvtest::TestCA *ca;
    static orvtest::TestCA *other;
    static orvtest::TestCertificate *sw1024;
    static orvtest::TestCertificate *sw2048;
    static orvtest::TestCertificate *foreign;
    CertMgr *mgr = nullptr;
};

orvtest::TestCA *CertEncrypt::ca = nullptr;
orvtest::TestCA *CertEncrypt::other = nullptr;
orvtest::TestCertificate *CertEncrypt::sw1024 = nullptr;
orvtest::TestCertificate *CertEncrypt::sw2048 = nullptr;
orvtest::TestCertificate *CertEncrypt::foreign = nullptr;

TEST_F(CertEncrypt, SwitchKeyDecryptsWhatWasEncrypted) {
    struct Case {
        orvtest::TestCertificate const *cert;
        size_t plainLen;
        // The length depends on the key, not on the text: 1024 bits make 128 bytes and (128 + 2) /
        // 3 * 4 = 172 characters, 2048 bits make 256 bytes and 344 characters.
        int expectedLength;
    } cases[] = {
        {sw1024, 30, 172},
        {sw2048, 30, 344},
        {sw1024, 117, 172},  // the most PKCS#1 v1.5 allows for 128 bytes
        {sw2048, 1, 344},
    };
    for (auto const &c : cases) {
        std::string in = plain(c.plainLen);
        Result r = encrypt(c.cert->certPem(), in);
        ASSERT_EQ(OK, r.rc) << c.cert->bits() << " bits, " << c.plainLen << " bytes";
        EXPECT_EQ(c.expectedLength, r.length);
        std::vector<unsigned char> back;
        // Decrypting with the certificate's private key proves that the right public key was used,
        // which the length alone cannot show.
        ASSERT_TRUE(c.cert->decryptBase64(r.text, &back));
        EXPECT_EQ(in, std::string(back.begin(), back.end()));
    }
    // Random padding: the same text encrypts differently each time.
    EXPECT_NE(encrypt(sw1024->certPem(), "same").text, encrypt(sw1024->certPem(), "same").text);
}

TEST_F(CertEncrypt, RefusesWhatTheAnchorDidNotSign) {
    std::string pem = sw1024->certPem();
    std::string tampered = pem;
    // Changes one character in the middle; choosing B where an A already stands guarantees a real
    // change.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    struct Case {
        char const *what;
        std::string cert;
    } cases[] = {
        {"signed by another authority", foreign->certPem()},
        {"the other authority itself", other->certificate().certPem()},
        {"not PEM", "hello, I am a switch"},
        {"DER Base64 without armour", sw1024->derBase64()},
        {"altered certificate", tampered},
        {"cut short", pem.substr(0, pem.size() / 2)},
    };
    for (auto const &c : cases)
        EXPECT_EQ(FAIL, encrypt(c.cert, plain(30)).rc) << c.what;
}

// The standard chain check: a signature of the anchor is not enough. An
// expired certificate of a retired switch, one not yet valid, a weak key or
// a weak signature, and an anchor that is no authority are all refused.
TEST_F(CertEncrypt, StandardChainCheckRefusesUnsoundCertificates) {
    const long day = 24 * 3600;
    // The options are key bits, start and end of validity in seconds from now, and digest. The
    // sound row starts 60 seconds in the past, so it is already valid when checked. It is the
    // control: the other rows change the validity, the key size or the digest, which pins down the
    // reason for refusal.
    struct Case {
        char const *what;
        orvtest::IssueOptions options;
        int rc;
    } cases[] = {
        {"sound, 1024-bit key", {1024, -60, day, "SHA256"}, OK},
        {"expired", {1024, -2 * day, -day, "SHA256"}, FAIL},
        {"not yet valid", {1024, day, 2 * day, "SHA256"}, FAIL},
        {"512-bit key", {512, -60, day, "SHA256"}, FAIL},
        {"signed with SHA-1", {1024, -60, day, "SHA1"}, FAIL},
        {"signed with MD5", {1024, -60, day, "MD5"}, FAIL},
    };
    for (auto const &c : cases) {
        orvtest::TestCertificate cert = ca->issue("switch", c.options);
        EXPECT_EQ(c.rc, encrypt(cert.certPem(), plain(30)).rc) << c.what;
    }

    // The last argument makes a certificate that is not marked as an authority. It is then set as
    // the anchor and signs the switch certificate itself, so the signature matches and the missing
    // authority status is left as the ground for refusal.
    orvtest::TestCA notAuthority("Fabric Root", 1024, false);
    CertMgr::setROOTCERT(notAuthority.certificate().derBase64());
    EXPECT_EQ(FAIL, encrypt(notAuthority.issue("switch", 1024).certPem(), plain(30)).rc)
        << "an anchor whose basic constraints deny it is an authority";
}

TEST_F(CertEncrypt, RefusesTextsAndRoomThatDoNotFit) {
    EXPECT_EQ(FAIL, encrypt(sw1024->certPem(), plain(118)).rc);  // key size less 11, plus one
    // 128 bytes would hold the raw ciphertext but not its 172 Base64 characters.
    EXPECT_EQ(FAIL, encrypt(sw1024->certPem(), plain(30), 128).rc);
    EXPECT_EQ(FAIL, encrypt(sw1024->certPem(), plain(30), 172).rc);  // no room for the NUL
    // 172 characters plus the NUL make 173, the smallest room that works.
    EXPECT_EQ(OK, encrypt(sw1024->certPem(), plain(30), 173).rc);
    EXPECT_EQ(FAIL, encrypt(sw2048->certPem(), plain(30), 300).rc);

    char out[512];
    int len = 512;
    std::string pem = sw1024->certPem();
    // These calls bypass the helper, which cannot pass null pointers or odd lengths. Each spoils
    // one argument and keeps the others usable, so a refusal can be traced to that argument.
    EXPECT_EQ(FAIL, mgr->certEncrypt(nullptr, 10, "x", 1, out, &len));
    EXPECT_EQ(FAIL, mgr->certEncrypt(pem.data(), 0, "x", 1, out, &len));
    EXPECT_EQ(FAIL, mgr->certEncrypt(pem.data(), -5, "x", 1, out, &len));
    EXPECT_EQ(FAIL, mgr->certEncrypt(pem.data(), static_cast<int>(pem.size()), nullptr, 1, out, &len));
    EXPECT_EQ(FAIL, mgr->certEncrypt(pem.data(), static_cast<int>(pem.size()), "x", 0, out, &len));
    EXPECT_EQ(FAIL, mgr->certEncrypt(pem.data(), static_cast<int>(pem.size()), "x", 1, nullptr, &len));
    EXPECT_EQ(FAIL, mgr->certEncrypt(pem.data(), static_cast<int>(pem.size()), "x", 1, out, nullptr));
    // A negative room must be refused before it is converted to an unsigned size, where it would
    // look enormous.
    len = -1;
    EXPECT_EQ(FAIL, mgr->certEncrypt(pem.data(), static_cast<int>(pem.size()), "x", 1, out, &len));
}

TEST_F(CertEncrypt, NoTrustAnchorNoSecureLogin) {
    CertMgr::setROOTCERT("");
    EXPECT_EQ("", CertMgr::ROOTCERT());
    EXPECT_EQ(FAIL, encrypt(sw1024->certPem(), plain(30)).rc);

    // A file that cannot be opened counts as no anchor: encryption is refused, with no fallback to
    // an unchecked certificate.
    setenv(CertMgr::ROOTCERT_FILE_ENV, "/nonexistent/orvane-anchor", 1);
    EXPECT_EQ(FAIL, encrypt(sw1024->certPem(), plain(30)).rc);

    // An unusable anchor refuses everything as well.
    CertMgr::setROOTCERT("bm90IGEgY2VydGlmaWNhdGU=");
    EXPECT_EQ(FAIL, encrypt(sw1024->certPem(), plain(30)).rc);
    CertMgr::setROOTCERT(std::string(2100, 'A'));  // PEM form beyond 2048 bytes
    EXPECT_EQ(FAIL, encrypt(sw1024->certPem(), plain(30)).rc);
}

TEST_F(CertEncrypt, AnchorFromTheFileNamedInTheEnvironment) {
    // The program's value has to be empty here, or the file would not be consulted.
    CertMgr::setROOTCERT("");
    struct Case {
        char const *form;
        std::string content;
    } cases[] = {
        {"one line of Base64", ca->certificate().derBase64() + "\n"},
        {"PEM", ca->certificate().certPem()},
    };
    for (auto const &c : cases) {
        std::string path = orvtest::writeTempFile("orv-anchor", c.content);
        setenv(CertMgr::ROOTCERT_FILE_ENV, path.c_str(), 1);
        // Both file forms come back as the same single line of Base64, so code using the anchor
        // need not know which form was on disk.
        EXPECT_EQ(ca->certificate().derBase64(), CertMgr::ROOTCERT()) << c.form;
        EXPECT_EQ(OK, encrypt(sw1024->certPem(), plain(30)).rc) << c.form;
        // The refusal shows that the file's anchor is really used for checking and does not merely
        // switch encryption on.
        EXPECT_EQ(FAIL, encrypt(foreign->certPem(), plain(30)).rc) << c.form;
        std::remove(path.c_str());
    }
    // The value set by the program wins over the file.
    std::string path = orvtest::writeTempFile("orv-anchor", other->certificate().certPem());
    // The file names the other authority, so its certificate passes at first. Setting the first
    // authority in the program turns the same call into a failure while the variable still points
    // to the file.
    setenv(CertMgr::ROOTCERT_FILE_ENV, path.c_str(), 1);
    EXPECT_EQ(OK, encrypt(foreign->certPem(), plain(30)).rc);
    CertMgr::setROOTCERT(ca->certificate().derBase64());
    EXPECT_EQ(FAIL, encrypt(foreign->certPem(), plain(30)).rc);
    std::remove(path.c_str());
}

TEST_F(CertEncrypt, ConcurrentEncryptions) {
    std::vector<std::thread> threads;
    std::vector<int> good(4, 0);
    std::string pem = sw1024->certPem();
    // The index is captured by value because the loop changes it while threads start; the rest is
    // shared by reference, and each thread raises its own counter.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                char out[512];
                int len = 512;
                std::string in = plain(20 + t);
                // Texts of 20 to 23 bytes all give 172 characters with the 1024-bit key, so one
                // expected length serves every thread.
                if (mgr->certEncrypt(pem.data(), static_cast<int>(pem.size()), in.data(),
                                     static_cast<int>(in.size()), out, &len) == OK &&
                    len == 172)
                    ++good[t];
            }
        });
    for (auto &th : threads)
        th.join();
    for (int g : good)
        EXPECT_EQ(5, g);
}

TEST(CertMgr, SingleInstance) {
    // Starts from a known state, whether or not an instance exists. A second initialize must keep
    // the first instance, since callers may hold its pointer, and a second shutdown must do no
    // harm.
    CertMgr::shutdown();
    EXPECT_EQ(nullptr, CertMgr::getCertMgr());
    CertMgr::initialize();
    CertMgr *first = CertMgr::getCertMgr();
    ASSERT_NE(nullptr, first);
    CertMgr::initialize();
    EXPECT_EQ(first, CertMgr::getCertMgr());
    CertMgr::shutdown();
    EXPECT_EQ(nullptr, CertMgr::getCertMgr());
    CertMgr::shutdown();
}

TEST(CertMgr, PEMFormHasLinesOf64) {
    // 130 characters split into 64 + 64 + 2, so the last line is a short one.
    std::string b64(130, 'Q');
    char out[CertMgr::CERT_BUFFER_LEN];
    ASSERT_TRUE(CertMgr::getPEMCert(b64.c_str(), out, sizeof out));
    std::string expected = "-----BEGIN CERTIFICATE-----\n" + std::string(64, 'Q') + "\n" +
                           std::string(64, 'Q') + "\n" + "QQ" + "\n-----END CERTIFICATE-----";
    EXPECT_EQ(expected, std::string(out));

    // An exact multiple of 64 must not leave an empty line before the end marker, and no newline
    // follows that marker.
    std::string exact(64, 'Q');
    ASSERT_TRUE(CertMgr::getPEMCert(exact.c_str(), out, sizeof out));
    EXPECT_EQ("-----BEGIN CERTIFICATE-----\n" + exact + "\n-----END CERTIFICATE-----",
              std::string(out));

    // Too little room: refused, nothing but an empty text written.
    size_t need = expected.size() + 1;
    // The needed size includes the NUL, so one byte less must fail while the exact size below
    // succeeds.
    std::vector<char> small(need - 1, '#');
    EXPECT_FALSE(CertMgr::getPEMCert(b64.c_str(), small.data(), small.size()));
    EXPECT_EQ('\0', small[0]);
    std::vector<char> fits(need, '#');
    EXPECT_TRUE(CertMgr::getPEMCert(b64.c_str(), fits.data(), fits.size()));
}

}  // namespace
