// The security calls against the simulated fabric: certificates, counters and
// banner; the security server's state queries and policy transaction; the
// password changes sealed with the switch certificate (and refused, with
// nothing sent, for texts that would change the fields or not fit, and for a
// certificate that cannot be used).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "call_fixture.h"
#include "foundation/CertMgr.h"
#include "support/sim_certificates.h"
#include "switchcalls/SecurityCalls.h"
#include "switchcalls/TypedBlocks.h"

using namespace calltest;

namespace {

// Adds certificates to the simulated switch session. A test that needs one calls certify before
// open, then makes its calls through handle and reads the requests back from the journal. The
// names of the certificate files are gathered in files so that TearDown can delete them.
class SecurityCalls : public SwitchCallSim {
protected:
    void TearDown() override {
        // The trust anchor is set through a static function and outlives the fixture object, so it
        // is reset here; otherwise the next test would start with this one's anchor.
        CertMgr::setROOTCERT("");
        for (auto const& f : files) std::remove(f.c_str());
        SwitchCallSim::TearDown();
    }
    // The proxy presents a certificate of that authority; the library trusts
    // the test authority.
    void certify(orvtest::TestCA const& issuer) {
        // Only the issuer varies. The anchor set below is the trusted authority's in either case,
        // so passing foreignCA gives a certificate that does not verify. A failing ASSERT leaves
        // only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ("ok 1", orvtest::giveCertificate(sim, proxy, issuer, files));
        CertMgr::setROOTCERT(orvtest::trustedCA().certificate().derBase64());
    }
    // Both accounts name admin; only the passwords differ, the first being the current one and the
    // second the new one. The casts are there because SecAccount takes non-const pointers.
    int changeAdmin(char const* first, char const* second) {
        SecAccount a = {const_cast<char*>("admin"), const_cast<char*>(first)};
        SecAccount b = {const_cast<char*>("admin"), const_cast<char*>(second)};
        return changeFCSAdminPassword(handle, &a, &b);
    }
    // Filled by giveCertificate and emptied from disk in TearDown.
    std::vector<std::string> files;
};

}  // namespace

TEST_F(SecurityCalls, CertificateRequestCountersAndBanner) {
    open();
    // A counted text: the call sets the length and a buffer that the caller releases with
    // freeMemoryObject.
    SecCountedText csr = {0, nullptr};
    ASSERT_EQ(0, secGetCSR(handle, kProxyWWN, &csr));
    std::string expected = "-----BEGIN CERTIFICATE REQUEST----- calls one";
    ASSERT_EQ(static_cast<int32_t>(expected.size()), csr.length);
    EXPECT_EQ(expected, std::string(csr.text, static_cast<size_t>(csr.length)));
    freeMemoryObject(csr.text);

    // Generating replaces the stored request, which the word "new" in the next answer shows.
    EXPECT_EQ(0, secGenCSR(handle, kProxyWWN));
    ASSERT_EQ(0, secGetCSR(handle, kProxyWWN, &csr));
    EXPECT_EQ("-----BEGIN CERTIFICATE REQUEST----- new calls one", std::string(csr.text, static_cast<size_t>(csr.length)));
    freeMemoryObject(csr.text);
    // Four bytes with a NUL in the middle. Measured as a C string it would be 2 long, so the 4 in
    // the journal shows that the given length is used.
    SecCountedText cert = {4, const_cast<char*>("CA\0x")};
    EXPECT_EQ(0, secSetCA(handle, kProxyWWN, &cert));
    EXPECT_EQ("4", sent(40).back().get("ca.len"));
    SecCountedText key = {3, const_cast<char*>("KEY")};
    EXPECT_EQ(0, secInstallKeyCert(handle, kProxyWWN, &key, &cert));
    EXPECT_EQ("3", sent(40).back().get("key.len"));
    EXPECT_EQ("4", sent(40).back().get("cert.len"));
    // A negative length is refused, even though the certificate beside it is valid.
    SecCountedText bad = {-1, nullptr};
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, secInstallKeyCert(handle, kProxyWWN, &bad, &cert));

    uint32_t counters[12];
    // A marker value: any word the call writes would no longer be 7, apart from one that happened
    // to be 7.
    for (auto& c : counters) c = 7;
    EXPECT_EQ(0, secGetCounter(handle, 1, kProxyWWN, counters));  // reset: nothing copied
    for (auto c : counters) EXPECT_EQ(7u, c);
    EXPECT_EQ(0, secGetCounter(handle, 0, kProxyWWN, counters));
    EXPECT_EQ(0u, counters[0]);  // the reset took place on the switch
    // This variant gets an array of 21 words, against 12 above; only its status is checked.
    uint32_t counters2[21];
    EXPECT_EQ(0, secGetCounter2(handle, 0, kProxyWWN, counters2));

    // Cleared so that the request read back next is the banner's and not one of the earlier calls.
    clearJournal();
    EXPECT_EQ(0, secSetBanner(handle, kProxyWWN, ""));
    EXPECT_EQ("", one(40).get("arg.banner.banner"));
    char* banner = nullptr;
    ASSERT_EQ(0, secGetBanner(handle, kProxyWWN, &banner));
    // An empty banner comes back as an empty text, not as a null pointer, and still has to be
    // released.
    EXPECT_STREQ("", banner);
    freeMemoryObject(banner);
    EXPECT_EQ(0, secSetBanner(handle, kProxyWWN, "Lab switch"));
    ASSERT_EQ(0, secGetBanner(handle, kProxyWWN, &banner));
    EXPECT_STREQ("Lab switch", banner);
    freeMemoryObject(banner);

    // An answer to another command is not read as this one's.
    ASSERT_TRUE(sim.modify(proxy, "set ms-arm-0x816 0x810"));
    EXPECT_EQ(SWC_ERR_NO_MEMORY, secGetBanner(handle, kProxyWWN, &banner));
    // The pointer still held the address released above, so null here means that the failing call
    // cleared it.
    EXPECT_EQ(nullptr, banner);
}

TEST_F(SecurityCalls, EmptyCertificateRequestIsAnEmptyText) {
    ASSERT_TRUE(sim.modify(proxy, "set csr -"));
    open();
    SecCountedText csr = {0, nullptr};
    ASSERT_EQ(0, secGetCSR(handle, kProxyWWN, &csr));
    // Nothing to return is still success: the length is 0, yet the text is a real buffer with its
    // terminator, so a caller can print it and must release it.
    EXPECT_EQ(0, csr.length);
    ASSERT_NE(nullptr, csr.text);
    EXPECT_EQ('\0', csr.text[0]);
    freeMemoryObject(csr.text);
}

TEST_F(SecurityCalls, CertificateRequestWithANulKeepsItsLength) {
    ASSERT_TRUE(sim.modify(proxy, "set csr ABCDEFGHIJ"));
    // Puts a NUL at offset 4 of the ten characters, so ABCD is followed by six zero bytes.
    ASSERT_TRUE(sim.modify(proxy, "set csr-nul-at 4"));
    open();
    SecCountedText csr = {0, nullptr};
    ASSERT_EQ(0, secGetCSR(handle, kProxyWWN, &csr));
    ASSERT_EQ(10, csr.length);
    // Both strings are built with an explicit count; without it they would end at the first NUL
    // and the comparison would cover only ABCD.
    EXPECT_EQ(std::string("ABCD\0\0\0\0\0\0", 10), std::string(csr.text, 10));
    freeMemoryObject(csr.text);
}

TEST_F(SecurityCalls, StateQueriesAndThePolicyTransaction) {
    open();
    // 9 is neither of the expected states, so a value left untouched would fail the checks.
    uint32_t state = 9, role = 9;
    EXPECT_EQ(0, getMpsState(handle, &state));
    EXPECT_EQ(0u, state);
    ASSERT_EQ("ok 1", sim.command("secure-mode " + proxy + " 1"));
    EXPECT_EQ(0, getMpsState(handle, &state));
    EXPECT_EQ(1u, state);
    EXPECT_EQ(0, isPrimaryFCS(handle, &role));
    EXPECT_EQ(1u, role);

    char* set = nullptr;
    // With no policies the call returns a status of its own and hands out no text.
    EXPECT_EQ(-10302, getPolicySet(handle, &set, 0));  // no policies yet
    EXPECT_EQ(nullptr, set);
    EXPECT_EQ(-60705, createPolicy(handle, "DCC_POLICY_1", 1, "a"));  // no transaction open

    // The order matters: edits need an open change, and the change stays open through validate,
    // commit and activate until it is ended.
    ASSERT_EQ(0, startMpsChange(handle));
    // The count and the list go together: 2 members, separated by a semicolon.
    EXPECT_EQ(0, createPolicy(handle, "DCC_POLICY_1", 2, "a;b"));
    EXPECT_EQ(0, createPolicy(handle, "SCC_POLICY", 1, "c"));
    EXPECT_EQ(0, addPolicyMembers(handle, "DCC_POLICY_1", 1, "d"));
    EXPECT_EQ(0, removePolicyMembers(handle, "DCC_POLICY_1", 1, "a"));
    EXPECT_EQ(0, validateMpsChange(handle));
    EXPECT_EQ(0, commitMpsChange(handle));
    EXPECT_EQ(0, activateMpsChange(handle));
    EXPECT_EQ(0, endMpsChange(handle));  // the commit kept the change open
    ASSERT_EQ(0, getPolicySet(handle, &set, 1));
    // DCC_POLICY_1 began with a and b, gained d and lost a, which leaves b;d. Each policy closes
    // with a bar.
    EXPECT_STREQ("DCC_POLICY_1;b;d|SCC_POLICY;c|", set);
    freeMemoryObject(set);
    int32_t db[2] = {0, 0};
    EXPECT_EQ(0, getSecDBStatus(handle, db));
    EXPECT_EQ(0, db[0]);  // the status word
    EXPECT_EQ(2, db[1]);
    char stamp[128];
    EXPECT_EQ(0, getSecVersionStamp(handle, stamp));
    EXPECT_STREQ("stamp 2", stamp);

    // An aborted change leaves the defined policies as they were.
    ASSERT_EQ(0, startMpsChange(handle));
    // Accepted inside the open change, so it is the abort that brings the policy back, not a
    // refusal here.
    EXPECT_EQ(0, deletePolicy(handle, "SCC_POLICY"));
    EXPECT_EQ(0, abortMpsChange(handle));
    ASSERT_EQ(0, getPolicySet(handle, &set, 0));
    EXPECT_STREQ("DCC_POLICY_1;b;d|SCC_POLICY;c|", set);
    freeMemoryObject(set);
    EXPECT_EQ(0, endMpsChange(handle));  // the abort kept the change open
    EXPECT_EQ(-60705, endMpsChange(handle));  // nothing open any more
    EXPECT_EQ(0, secVersionReset(handle));

    // Texts that would change the policy list's structure are not sent.
    clearJournal();
    // The semicolon separates names and members in the list, so a name holding one would be read
    // as two items.
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, createPolicy(handle, "A;B", 1, "x"));
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, addPolicyMembers(handle, "DCC_POLICY_1", 1, "x\ny"));
    EXPECT_TRUE(sent(125).empty());

    EXPECT_EQ(0, setSwitchPasswdNG(handle, kProxyWWN, "admin:old:new"));
}

TEST_F(SecurityCalls, PasswordChangeIsSealedWithTheSwitchCertificate) {
    // The switch gets its certificate before the login, and the test stops if that fails, because
    // everything below depends on it.
    ASSERT_NO_FATAL_FAILURE(certify(orvtest::trustedCA()));
    open();
    SecSwitchCert cert = {0, nullptr, 0};
    ASSERT_EQ(0, secGetSwCert(handle, &cert));
    // The certificate is searched within its counted length, not up to a NUL.
    EXPECT_NE(std::string::npos, std::string(cert.cert, static_cast<size_t>(cert.length)).find("BEGIN CERTIFICATE"));
    EXPECT_NE(0, cert.number);
    // This buffer is released with free, unlike the CSR and banner texts, which go to
    // freeMemoryObject.
    std::free(cert.cert);

    clearJournal();
    EXPECT_EQ(0, changeAdmin("old-secret", "new-secret"));
    auto requests = sent(125);
    ASSERT_EQ(2u, requests.size());  // the certificate, then the change
    // The simulator's journal shows the fields after unsealing, so the passwords can be compared
    // as plain text. The sealed length follows from the key: 2048 bits are 256 bytes, which Base64
    // packs into 86 groups of 4 characters, 344 in all.
    fsim::JournalEntry const& change = requests[1];
    EXPECT_EQ("ok", change.get("pwchange"));
    EXPECT_EQ("fcs", change.get("kind"));
    EXPECT_EQ("old-secret", change.get("first"));
    EXPECT_EQ("new-secret", change.get("second"));
    // Exactly the Base64 text of one 2048-bit RSA block.
    EXPECT_EQ("344", change.get("sealed.len"));

    // This call accepts accounts without a user name; only the passwords are given.
    SecAccount a = {nullptr, const_cast<char*>("x")}, b = {nullptr, const_cast<char*>("y")};
    EXPECT_EQ(0, changeNonFCSPassword(handle, &a, &b));
    EXPECT_EQ("nonfcs", sent(125).back().get("kind"));
}

TEST_F(SecurityCalls, PasswordTextsThatWouldChangeTheFieldsAreNotSent) {
    ASSERT_NO_FATAL_FAILURE(certify(orvtest::trustedCA()));
    open();
    // Too long by itself, whatever the other password is. The last pair in the list fails on the
    // new password, 510 characters of it.
    std::string tooLong(600, 'p');
    for (auto const& pair : std::vector<std::pair<std::string, std::string>>{
             {"old:pw", "new"}, {"old", "new\npw"}, {"old", "new\r"}, {tooLong, "new"}, {"old", std::string(255, 'a') + std::string(255, 'b')}}) {
        clearJournal();
        EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, changeAdmin(pair.first.c_str(), pair.second.c_str())) << pair.first;
        // Not even the certificate was requested, so the texts are examined before the first
        // exchange with the switch.
        EXPECT_TRUE(sent(125).empty()) << pair.first;
    }
    // Unlike a missing user name in the call for the other switches, a missing password is
    // refused.
    SecAccount noPassword = {const_cast<char*>("admin"), nullptr};
    SecAccount other = {const_cast<char*>("admin"), const_cast<char*>("x")};
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, changeFCSAdminPassword(handle, &noPassword, &other));
}

TEST_F(SecurityCalls, UnusableCertificateEndsThePasswordChange) {
    ASSERT_NO_FATAL_FAILURE(certify(orvtest::foreignCA()));  // does not verify against the anchor
    open();
    clearJournal();
    // The certificate arrives but does not verify against the anchor, and the change stops before
    // anything is sealed.
    EXPECT_EQ(-10300, changeAdmin("old", "new"));
    auto requests = sent(125);
    ASSERT_EQ(1u, requests.size());  // only the certificate was asked for
    // The one request is the certificate query; no password left the host in any form.
    EXPECT_FALSE(requests[0].has("pwchange"));

    // A switch without certificate: -10300 as well.
    ASSERT_EQ("ok 1", sim.command("seccert-clear " + proxy));
    EXPECT_EQ(-10300, changeAdmin("old", "new"));
}

TEST_F(SecurityCalls, TheChangeBelongsToTheLoginThatStartedIt) {
    open();
    _CONX_DESCRIPTOR* first = handle;
    // Set to null so that the next open fills handle with a second login while first keeps the
    // earlier one.
    handle = nullptr;
    open();
    _CONX_DESCRIPTOR* second = handle;
    ASSERT_EQ(0, startMpsChange(first));
    EXPECT_EQ(-60706, startMpsChange(second)) << "one change at a time";
    // -60720 means that a change is open but belongs to another login; -60705, further down, means
    // that none is open.
    EXPECT_EQ(-60720, endMpsChange(second));
    EXPECT_EQ(-60720, commitMpsChange(second));
    EXPECT_EQ(-60720, abortMpsChange(second));
    EXPECT_EQ(-60720, createPolicy(second, "SCC_POLICY", 1, "c"));

    // A commit keeps the edits and the change; an abort drops only what came
    // after it.
    ASSERT_EQ(0, createPolicy(first, "SCC_POLICY", 1, "c"));
    ASSERT_EQ(0, commitMpsChange(first));
    // The commit above saved the policy, so this deletion is the only edit the abort has to undo,
    // and SCC_POLICY is listed again afterwards.
    ASSERT_EQ(0, deletePolicy(first, "SCC_POLICY"));
    ASSERT_EQ(0, abortMpsChange(first));
    char* set = nullptr;
    ASSERT_EQ(0, getPolicySet(first, &set, 0));
    EXPECT_STREQ("SCC_POLICY;c|", set);
    freeMemoryObject(set);
    // Reads the switch's own view of the change: after both a commit and an abort it must still be
    // open with an owner. The local name hides the fixture's open() from here on.
    bool open = false;
    for (auto const& line : sim.show(proxy)) open = open || line.find("change=open owner=") != std::string::npos;
    EXPECT_TRUE(open);
    ASSERT_EQ(0, endMpsChange(first));
    EXPECT_EQ(-60705, endMpsChange(first));
    EXPECT_EQ(-60705, commitMpsChange(first));

    // Now the other login may start one.
    ASSERT_EQ(0, startMpsChange(second));
    // first ended its own change, yet gets -60720 and not -60705, because the open change is now
    // second's.
    EXPECT_EQ(-60720, endMpsChange(first));
    EXPECT_EQ(0, endMpsChange(second));

    // A status set for one command code answers instead, as often as asked.
    ASSERT_EQ("ok 1", sim.command("sec-status " + proxy + " 0x101 -5 times 1"));
    // The forced status is used up by this call and no change was opened: the next start succeeds
    // instead of reporting one already open.
    EXPECT_EQ(-5, startMpsChange(first));
    ASSERT_EQ(0, startMpsChange(first));
    ASSERT_EQ("ok 1", sim.command("sec-status " + proxy + " 0x102 -7"));
    // Set without a number of times, the status answers again and again until sec-clear. The
    // change stays open meanwhile, so the end after the clear succeeds.
    EXPECT_EQ(-7, endMpsChange(first));
    EXPECT_EQ(-7, endMpsChange(first));
    ASSERT_EQ("ok 1", sim.command("sec-clear " + proxy));
    EXPECT_EQ(0, endMpsChange(first));
    EXPECT_EQ(0, secVersionReset(first));
    bool counted = false;
    for (auto const& line : sim.show(proxy)) counted = counted || line.find("version-resets=1") != std::string::npos;
    EXPECT_TRUE(counted);
    // handle holds the second login by now, so the first one has to be released by hand.
    ConxUtil::destroyConxDescriptor(first);
}
