// Fabric discovery through the exported calls against the simulated fabric:
// two fabrics, proxies with and without credentials, a proxy that does not
// answer, a fabric that reports no WWN, and the release of every record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "disc_support.h"
#include "foundation/CertMgr.h"
#include "support/temp_files.h"
#include "support/test_ca.h"
#include "zelt/session/FabricIdentity.h"
#include "zelt/session/FabricProxyEntryList.h"
#include "zelt/session/InitializationMgr.h"


namespace {

using namespace disctest;

// Puts proxy switches of the simulated fabrics into the library's proxy list, runs a discovery and
// checks how the proxies are sorted into fabrics, unreachable entries and unstable entries. The
// fixture loads the scenario and starts the library before each test and shuts it down afterwards.
// A test must fill the proxy list before it starts a discovery, and it frees the result with a
// single call. What the library sent is read from the simulator's journal per address, which shows
// whether a proxy was logged in to, and by the plain or the secure way. GetFabricIdentities gives
// the same fabrics in a simpler array that ends with an empty element.
class Discovery : public SimFabric {};

TEST_F(Discovery, FindsBothFabricsInWWNOrderWithSwitchesProxiesAndTheUnreachableProxy) {
    // The blue fabric (higher WWN) is met first; red is reached twice, once
    // without credentials.
    ASSERT_EQ(0, appendProxy(addr(BLUE1), "admin", "password"));
    // Nothing answers at this address. It stands between two working proxies, so the test also
    // shows that a failure does not end the search.
    ASSERT_EQ(0, appendProxy(dead, "admin", "password"));
    ASSERT_EQ(0, appendProxy(addr(RED1), "admin", "password"));
    // Empty credentials: the proxy can still be assigned to its fabric but cannot be used to read
    // the switch list.
    ASSERT_EQ(0, appendProxy(addr(RED2), "", ""));

    OrvAPI_FabricDiscoveryInfo* info = nullptr;
    ASSERT_EQ(0, OrvAPI_DiscoverFabrics(&info));
    ASSERT_NE(nullptr, info);
    ASSERT_EQ(2, info->structFabIdentities.iNumIdentities);

    // A reference into the result, as is blue below; neither may be used once info has been freed.
    OrvAPI_FabricIdentity& red = info->structFabIdentities.pIdentities[0];
    EXPECT_STREQ(kRedFabric, red.structFabSig.structFabricOID.oid);
    // Discovery opens no session for the caller, so the identifiers it hands out carry session id
    // 0.
    EXPECT_EQ(0u, red.structFabSig.structFabricOID.sessionId);
    ASSERT_EQ(3, red.structFabSig.structSwitchOIDs.iNumOIDs);
    EXPECT_STREQ("0002100000051e000a01", red.structFabSig.structSwitchOIDs.pOIDs[0].oid);
    EXPECT_STREQ("0002100000051e000a02", red.structFabSig.structSwitchOIDs.pOIDs[1].oid);
    EXPECT_STREQ("0002100000051e000a03", red.structFabSig.structSwitchOIDs.pOIDs[2].oid);
    ASSERT_EQ(2, red.structProxyEntries.iNumEntries);
    EXPECT_EQ(addr(RED1), red.structProxyEntries.pEntries[0].pcHostName);
    EXPECT_STREQ("admin", red.structProxyEntries.pEntries[0].pcUser);
    // The entry was added with a password, but the result gives the host and user only and leaves
    // the password blank. The same holds for the unreachable entry further down.
    EXPECT_STREQ("", red.structProxyEntries.pEntries[0].pcPassword);
    EXPECT_EQ(addr(RED2), red.structProxyEntries.pEntries[1].pcHostName);

    OrvAPI_FabricIdentity& blue = info->structFabIdentities.pIdentities[1];
    EXPECT_STREQ(kBlueFabric, blue.structFabSig.structFabricOID.oid);
    ASSERT_EQ(2, blue.structFabSig.structSwitchOIDs.iNumOIDs);
    EXPECT_STREQ("0002100000051e000b01", blue.structFabSig.structSwitchOIDs.pOIDs[0].oid);
    ASSERT_EQ(1, blue.structProxyEntries.iNumEntries);
    EXPECT_STREQ("", blue.structProxyEntries.pEntries[0].pcPassword);

    ASSERT_EQ(1, info->structUnreachableEntries.iNumEntries);
    EXPECT_EQ(dead, info->structUnreachableEntries.pEntries[0].pcHostName);
    EXPECT_STREQ("", info->structUnreachableEntries.pEntries[0].pcPassword);
    EXPECT_EQ(0, info->structUnstableEntries.iNumEntries);
    // This one call releases the nested identities, switch lists and proxy entries too; they must
    // not be freed one by one.
    EXPECT_EQ(0, orvFreeObject(info));

    // The red fabric's switch list was read once, through the first entry with
    // credentials; the entry without credentials never logged in.
    EXPECT_EQ(1u, sim.journalOf(addr(RED1), 1).size());
    // Red still lists this proxy above, so finding out which fabric a proxy belongs to needs no
    // login.
    EXPECT_TRUE(sim.journalOf(addr(RED2), 1).empty());
    auto giel = sim.journalOf(addr(RED1), 40);
    ASSERT_EQ(1u, giel.size());
    EXPECT_EQ(0x101, giel[0].num("arg.code"));
    EXPECT_EQ(0, giel[0].num("arg.def.key.len", 0));
    // The cache holds copies of both fabrics for sessions opened by fabric.
    EXPECT_EQ(2u, DiscoveredFabricInfoCache::getCache()->size());
}

// The switch list is read through the first proxy whose login works. RED1 fills in all three
// switches, so RED3 is only added to the fabric's entries and its credentials are not sent.
TEST_F(Discovery, SecondEntryOfAFilledFabricDoesNotLogIn) {
    ASSERT_EQ(0, appendProxy(addr(RED1), "admin", "password"));
    ASSERT_EQ(0, appendProxy(addr(RED3), "admin", "password"));
    OrvAPI_FabricDiscoveryInfo* info = nullptr;
    ASSERT_EQ(0, OrvAPI_DiscoverFabrics(&info));
    ASSERT_EQ(1, info->structFabIdentities.iNumIdentities);
    EXPECT_EQ(2, info->structFabIdentities.pIdentities[0].structProxyEntries.iNumEntries);
    EXPECT_EQ(3, info->structFabIdentities.pIdentities[0].structFabSig.structSwitchOIDs.iNumOIDs);
    EXPECT_EQ(0, orvFreeObject(info));
    EXPECT_TRUE(sim.journalOf(addr(RED3), 1).empty());
}

TEST_F(Discovery, WrongPasswordLeavesTheSwitchListEmpty) {
    // The plain login is refused: the fabric is listed with no switches and
    // nothing is reported.
    ASSERT_EQ(0, appendProxy(addr(BLUE1), "admin", "wrong"));
    OrvAPI_FabricDiscoveryInfo* info = nullptr;
    ASSERT_EQ(0, OrvAPI_DiscoverFabrics(&info));
    ASSERT_EQ(1, info->structFabIdentities.iNumIdentities);
    // The discovery answers 0 even though the login failed, so a caller has to look at this count
    // to notice that the switches are unknown.
    EXPECT_EQ(0, info->structFabIdentities.pIdentities[0].structFabSig.structSwitchOIDs.iNumOIDs);
    // With a count of zero the pointer is null and not an empty array.
    EXPECT_EQ(nullptr, info->structFabIdentities.pIdentities[0].structFabSig.structSwitchOIDs.pOIDs);
    EXPECT_EQ(0, orvFreeObject(info));
}

// Two rounds against one switch: first a certificate that cannot be verified, where the plain
// login takes over, then one that verifies but whose login is refused, where it must not.
TEST_F(Discovery, UnverifiedCertificateFallsBackToThePlainLoginButARefusedSecureLoginDoesNot) {
    // The switch presents a certificate and no trust anchor is set (the
    // default): the secure login cannot verify it, sends no credentials, and
    // the plain login reads the switch list. The trace names the reason.
    orvtest::TestCA ca("Discovery Test CA");
    orvtest::TestCertificate cert = ca.issue("switch " + addr(BLUE1));
    std::string certFile = orvtest::writeTempFile("discert", cert.certPem());
    std::string keyFile = orvtest::writeTempFile("diskey", cert.keyPem());
    std::string traceFile = orvtest::writeTempFile("distrace", "");
    // The destructor also runs when an ASSERT leaves the test early. The anchor is set through a
    // static call and does not belong to the fixture, so it would otherwise stay set for later
    // tests in the same process.
    struct Cleanup {
        std::vector<std::string> files;
        ~Cleanup() {
            CertMgr::setROOTCERT("");
            for (auto const& f : files) std::remove(f.c_str());
        }
    } cleanup{{certFile, keyFile, traceFile}};
    // The switch has to hold its certificate before the discovery, as the secure login begins by
    // asking for it.
    ASSERT_EQ("ok 1", sim.command("seccert " + addr(BLUE1) + " " + certFile + " " + keyFile));
    OrvAPI_TraceID discovery{const_cast<char*>("Vstl_Discovery")};
    ASSERT_EQ(0, OrvAPI_StartTracing(&discovery, const_cast<char*>(traceFile.c_str())));
    ASSERT_EQ(0, appendProxy(addr(BLUE1), "admin", "password"));

    OrvAPI_FabricDiscoveryInfo* info = nullptr;
    ASSERT_EQ(0, OrvAPI_DiscoverFabrics(&info));
    ASSERT_EQ(1, info->structFabIdentities.iNumIdentities);
    // Both blue switches are listed, which proves that the plain login went through after the
    // secure one had failed.
    EXPECT_EQ(2, info->structFabIdentities.pIdentities[0].structFabSig.structSwitchOIDs.iNumOIDs);
    EXPECT_EQ(0, orvFreeObject(info));
    // A second request here would mean that credentials were sent to a switch whose certificate
    // was not verified.
    EXPECT_EQ(1u, sim.journalOf(addr(BLUE1), 126).size());  // the certificate request only
    EXPECT_EQ(1u, sim.journalOf(addr(BLUE1), 1).size());
    // Tracing is stopped before the file is read, so the search below works on a finished trace.
    EXPECT_EQ(0, OrvAPI_StopTracing(&discovery));
    EXPECT_NE(std::string::npos, orvtest::readFile(traceFile).find(
                                     "secure login to " + addr(BLUE1) +
                                     " failed (-1: Signature encryption failure.); trying the plain login"));

    // With the anchor set the certificate verifies; a secure login the switch
    // refuses (wrong password, -14) is no downgrade: no plain login follows.
    CertMgr::setROOTCERT(ca.certificate().derBase64());
    // The entry below only points to the characters, so the address is kept in a named string that
    // lives until the call has returned.
    std::string blue = addr(BLUE1);
    // User and password are null: the host alone is enough to find the entry to remove.
    OrvAPI_ProxyEntry e{const_cast<char*>(blue.c_str()), nullptr, nullptr};
    // The old entry holds the right password and has to go, or this round would not get its
    // refused login.
    ASSERT_EQ(0, OrvAPI_RemoveProxyEntry(&e));
    ASSERT_EQ(0, appendProxy(addr(BLUE1), "admin", "wrong"));
    // Without this the first round would be counted as well: three secure requests instead of two,
    // and one plain login instead of none.
    sim.clearJournal(addr(BLUE1));
    ASSERT_EQ(0, OrvAPI_DiscoverFabrics(&info));
    ASSERT_EQ(1, info->structFabIdentities.iNumIdentities);
    EXPECT_EQ(0, info->structFabIdentities.pIdentities[0].structFabSig.structSwitchOIDs.iNumOIDs);
    EXPECT_EQ(0, orvFreeObject(info));
    // The second request is what separates the rounds: the certificate passed, so this time the
    // credentials were sent and the switch turned them down.
    EXPECT_EQ(2u, sim.journalOf(addr(BLUE1), 126).size());  // certificate, refused credentials
    EXPECT_TRUE(sim.journalOf(addr(BLUE1), 1).empty()) << "fell back to the plain login";
}

TEST_F(Discovery, AllZeroFabricWWNListsTheProxyAsUnstableOnly) {
    // rfind with position 0 only tests whether the reply begins with ok, so text after it does not
    // matter.
    ASSERT_TRUE(sim.command("fabric-wwn " + addr(BLUE1) + " 00:00:00:00:00:00:00:00").rfind("ok", 0) == 0);
    ASSERT_EQ(0, appendProxy(addr(BLUE1), "admin", "password"));
    // A proxy of a healthy fabric beside the bad one shows that the zero WWN affects its own entry
    // only.
    ASSERT_EQ(0, appendProxy(addr(RED1), "admin", "password"));
    OrvAPI_FabricDiscoveryInfo* info = nullptr;
    ASSERT_EQ(0, OrvAPI_DiscoverFabrics(&info));
    ASSERT_EQ(1, info->structFabIdentities.iNumIdentities);
    EXPECT_STREQ(kRedFabric, info->structFabIdentities.pIdentities[0].structFabSig.structFabricOID.oid);
    ASSERT_EQ(1, info->structUnstableEntries.iNumEntries);
    EXPECT_EQ(addr(BLUE1), info->structUnstableEntries.pEntries[0].pcHostName);
    // The blue proxy did answer, so it must not be counted as unreachable as well.
    EXPECT_EQ(0, info->structUnreachableEntries.iNumEntries);
    EXPECT_EQ(0, orvFreeObject(info));
}

TEST_F(Discovery, ErrorsOfTheExportedCalls) {
    EXPECT_EQ(-3, OrvAPI_DiscoverFabrics(nullptr));
    OrvAPI_FabricDiscoveryInfo* info = nullptr;
    ASSERT_EQ(0, OrvAPI_DiscoverFabrics(&info));  // no proxies: an empty result
    EXPECT_EQ(0, info->structFabIdentities.iNumIdentities);
    EXPECT_EQ(nullptr, info->structFabIdentities.pIdentities);
    EXPECT_EQ(0, orvFreeObject(info));
    FabricIdentitiesType* ids = nullptr;
    // Unlike OrvAPI_DiscoverFabrics, which answers 0 with an empty result, this call treats an
    // empty proxy list as an error and hands out nothing.
    EXPECT_EQ(-12, GetFabricIdentities(&ids));
    EXPECT_EQ(nullptr, ids);
    EXPECT_EQ(-3, GetFabricIdentities(nullptr));
    // The shut-down comes last because the checks above expect a running library.
    // OrvAPI_DiscoverFabrics does not start it on demand and answers -98.
    ASSERT_EQ(0, OrvAPI_ShutdownOrvaneAPI());
    EXPECT_EQ(-98, OrvAPI_DiscoverFabrics(&info));
}

TEST_F(Discovery, GetFabricIdentitiesInitialisesOnDemandAndListsTheSameFabrics) {
    // The fixture has already started the library, so it is stopped here to let
    // GetFabricIdentities do the starting.
    ASSERT_EQ(0, OrvAPI_ShutdownOrvaneAPI());
    ASSERT_FALSE(InitializationMgr::isInitialized());
    // The proxy list outlives the library; fill it while the library is down.
    FabricProxyEntryList::getProxyEntryList().addProxyEntry(FabricProxyEntry("admin", "password", IPAddress(addr(BLUE1).c_str())));
    FabricProxyEntryList::getProxyEntryList().addProxyEntry(FabricProxyEntry("admin", "password", IPAddress(dead.c_str())));
    FabricProxyEntryList::getProxyEntryList().addProxyEntry(FabricProxyEntry("admin", "password", IPAddress(addr(RED2).c_str())));
    // An entry made from an address alone, without user or password; its host must still be listed
    // under red.
    FabricProxyEntryList::getProxyEntryList().addProxyEntry(FabricProxyEntry(IPAddress(addr(RED1).c_str())));

    FabricIdentitiesType* ids = nullptr;
    ASSERT_EQ(0, GetFabricIdentities(&ids));
    EXPECT_TRUE(InitializationMgr::isInitialized());
    ASSERT_NE(nullptr, ids);
    // Blue was added first, yet red leads: the fabrics are ordered by WWN, not by their place in
    // the proxy list.
    EXPECT_STREQ(kRedFabric, ids[0].structOID.oid);
    EXPECT_EQ(0u, ids[0].structOID.sessionId);
    ASSERT_NE(nullptr, ids[0].ppcProxyHosts);
    // Within a fabric the hosts keep the order in which they were added, so RED2 comes before
    // RED1.
    EXPECT_EQ(addr(RED2), ids[0].ppcProxyHosts[0]);
    EXPECT_EQ(addr(RED1), ids[0].ppcProxyHosts[1]);
    // The host array carries no count; an empty string ends it. The unreachable proxy appears in
    // neither fabric's hosts, and the call still answered 0.
    EXPECT_STREQ("", ids[0].ppcProxyHosts[2]);
    EXPECT_STREQ(kBlueFabric, ids[1].structOID.oid);
    EXPECT_EQ(addr(BLUE1), ids[1].ppcProxyHosts[0]);
    EXPECT_STREQ("", ids[1].ppcProxyHosts[1]);
    // The array of fabrics ends with an element whose identifier is empty and whose host pointer
    // is null, so a caller loops until it meets an empty oid.
    EXPECT_STREQ("", ids[2].structOID.oid);
    EXPECT_EQ(nullptr, ids[2].ppcProxyHosts);
    EXPECT_EQ(0, orvFreeObject(ids));
}

TEST_F(Discovery, GetFabricIdentitiesWithEveryProxyUnreachableHandsOutOnlyTheEndingElement) {
    ASSERT_EQ(0, appendProxy(dead, "admin", "password"));
    FabricIdentitiesType* ids = nullptr;
    // An error code that still comes with an array, unlike the -12 for an empty proxy list. The
    // caller must free it even though the call failed.
    ASSERT_EQ(-4, GetFabricIdentities(&ids));
    ASSERT_NE(nullptr, ids);
    EXPECT_STREQ("", ids[0].structOID.oid);
    EXPECT_EQ(nullptr, ids[0].ppcProxyHosts);
    EXPECT_EQ(0, orvFreeObject(ids));
}

TEST_F(Discovery, OverlappingDiscoveriesEachGetTheirOwnWholeResult) {
    ASSERT_EQ(0, appendProxy(addr(BLUE1), "admin", "password"));
    ASSERT_EQ(0, appendProxy(addr(RED1), "admin", "password"));
    // Each thread writes only its own slot, so no lock is needed. The start value -1 keeps a call
    // that never ran from passing as a success.
    int rc[2] = {-1, -1};
    int fabrics[2] = {0, 0};
    std::thread t[2];
    for (int i = 0; i < 2; ++i)
        t[i] = std::thread([&, i] {
            OrvAPI_FabricDiscoveryInfo* info = nullptr;
            rc[i] = OrvAPI_DiscoverFabrics(&info);
            if (rc[i] == 0) {
                fabrics[i] = info->structFabIdentities.iNumIdentities;
                orvFreeObject(info);
            }
        });
    // The slots are read only after both threads have been joined.
    for (auto& th : t) th.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(0, rc[i]);
        EXPECT_EQ(2, fabrics[i]);
    }
    // Two discoveries of the same two fabrics leave two cache entries, not four: an overlapping
    // run must not add a fabric twice.
    EXPECT_EQ(2u, DiscoveredFabricInfoCache::getCache()->size());
}

}  // namespace
