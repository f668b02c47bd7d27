// Certificates of the simulated switches' secure login: a test authority the
// library is made to trust, a foreign one it does not trust, and a switch
// given a certificate of either.
#ifndef TESTS_SUPPORT_SIM_CERTIFICATES_H
#define TESTS_SUPPORT_SIM_CERTIFICATES_H

#include <string>
#include <vector>

#include "support/fabricsim_client.h"
#include "support/test_ca.h"

namespace orvtest {

inline TestCA const& trustedCA() {
    static TestCA trusted("Orvane Test CA");
    return trusted;
}

inline TestCA const& foreignCA() {
    static TestCA foreign("Somebody Else's CA");
    return foreign;
}

// The switch offers the secure login with a new certificate of the authority,
// made with the options (its certificate and key files are added to 'files' for the caller to
// remove). The simulator's answer: "ok 1" when it took them.
inline std::string giveCertificate(fsim::FabricSim& sim, std::string const& address, TestCA const& issuer,
                                   std::vector<std::string>& files, IssueOptions const& options = IssueOptions()) {
    TestCertificate cert = issuer.issue("switch " + address, options);
    std::string certFile = writeTempFile("swcert", cert.certPem());
    std::string keyFile = writeTempFile("swkey", cert.keyPem());
    files.push_back(certFile);
    files.push_back(keyFile);
    return sim.command("seccert " + address + " " + certFile + " " + keyFile);
}

}  // namespace orvtest

#endif
