// Closing, listing and re-synchronising sessions through the exported calls
// against the simulated fabric: identifier types, repeated and concurrent
// closes, the fabric's eventing stopped by its last session only, closing
// everything and shutting down, and re-synchronisation after switches joined,
// fabrics merged, while the fabric is busy, and on a secure fabric.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "ficon/FICONManager.h"
#include "foundation/sdd.h"
#include "session_support.h"
#include "switchcalls/ConxUtil.h"
#include "zelt/events/EventManager.h"

using namespace sesstest;

namespace {

class SessionClose : public SessionSim {
protected:
    // Counts the stops of all fabrics together. The tests compare it with absolute numbers, so it
    // has to start from zero in each of them.
    int stopped() { return EventManager::instance()->stoppedServers(); }
};

}  // namespace

TEST_F(SessionClose, SessionOrFabricIdentifierClosesOnceOtherTypesNever) {
    OID_t fabric;
    OID_t first = open(LONE, &fabric);
    // Both wrong identifiers carry the number of an open session, one with a switch's type and one
    // with another fabric's name. The number alone is not enough to close: each gives -3 and the
    // session stays open.
    OID_t asSwitch = oidOf("0002300000051e000f01", first.sessionId);
    EXPECT_EQ(-3, OrvAPI_CloseSession(&asSwitch));
    OID_t otherFabric = oidOf(kPlainFabric, first.sessionId);
    EXPECT_EQ(-3, OrvAPI_CloseSession(&otherFabric));
    EXPECT_EQ(0, OrvAPI_CloseSession(&first));
    EXPECT_EQ(-222, OrvAPI_CloseSession(&first));

    OID_t second = open(LONE, &fabric);
    EXPECT_EQ(0, CloseFabricSession(&fabric));  // type 9 works alike
    EXPECT_EQ(-222, CloseFabricSession(&fabric));
    (void)second;

    // A null identifier gets a different code from each call, -222 here and -3 from the other.
    EXPECT_EQ(-222, OrvAPI_CloseSession(nullptr));
    EXPECT_EQ(-3, CloseFabricSession(nullptr));
    OrvAPI_ShutdownOrvaneAPI();
    // This session is closed already and would give -222, but the check that the library is
    // running comes first.
    EXPECT_EQ(-98, OrvAPI_CloseSession(&first));
    EXPECT_EQ(-98, CloseFabricSession(&first));
    EXPECT_EQ(-98, OrvAPI_CloseSessions());
}

TEST_F(SessionClose, DownloadingSessionStaysOpen) {
    OID_t s = open(LONE);
    session(s.sessionId)->DownloadBegan();
    EXPECT_EQ(-43, OrvAPI_CloseSession(&s));
    // Closing everything does not override a download either: the session is still found
    // afterwards, and closes normally once the download has ended.
    EXPECT_EQ(-43, OrvAPI_CloseSessions());
    EXPECT_TRUE(session(s.sessionId));
    session(s.sessionId)->DownloadEnded();
    EXPECT_EQ(0, OrvAPI_CloseSession(&s));
}

TEST_F(SessionClose, OnlyTheFabricsLastSessionStopsItsEventing) {
    OID_t a = open(PLAIN1);
    OID_t b = open(PLAIN2);  // the same fabric through its other switch
    OID_t lone = open(LONE);
    EXPECT_EQ(0, OrvAPI_CloseSession(&a));
    // The count follows sessions of the same fabric: b keeps the eventing alive here, whereas the
    // open session on the lone fabric does not hold back the stop that follows b's close.
    EXPECT_EQ(0, stopped());
    EXPECT_EQ(0, OrvAPI_CloseSession(&b));
    EXPECT_EQ(1, stopped());
    EXPECT_EQ(kPlainFabric, EventManager::instance()->lastStoppedFabric());
    EXPECT_EQ(0, OrvAPI_CloseSession(&lone));
    EXPECT_EQ(2, stopped());
}

TEST_F(SessionClose, ClosingTheLastTwoSessionsAtOnceStopsEventingOnce) {
    // The count runs on through the rounds, so round 3 expects 3. It would fall behind if each
    // close took the other session for still open, and run ahead if both took themselves for the
    // last.
    for (int round = 1; round <= 5; ++round) {
        OID_t a = open(PLAIN1), b = open(PLAIN2);
        std::atomic<int> go{0};
        int rcA = 1, rcB = 1;
        std::thread ta([&] {
            ++go;
            // Each thread spins until both have arrived, so that the two closes overlap as closely
            // as possible.
            while (go < 2) {
            }
            rcA = OrvAPI_CloseSession(&a);
        });
        std::thread tb([&] {
            ++go;
            while (go < 2) {
            }
            rcB = OrvAPI_CloseSession(&b);
        });
        ta.join();
        tb.join();
        EXPECT_EQ(0, rcA);
        EXPECT_EQ(0, rcB);
        EXPECT_EQ(round, stopped());
    }
}

TEST_F(SessionClose, ListingWithoutSessions) {
    OID_t* list = nullptr;
    ASSERT_EQ(0, OrvAPI_ListSessions(nullptr, &list));
    // Without sessions the call still succeeds and allocates a list, whose first identifier is
    // empty; the caller has to free it all the same.
    EXPECT_EQ("", text(list[0]));
    EXPECT_EQ(0, orvFreeObject(list));
    EXPECT_EQ(-3, OrvAPI_ListSessions(nullptr, nullptr));
}

TEST_F(SessionClose, CloseFabricSessionsShutsTheLibraryDownKeepingTheProxies) {
    ASSERT_EQ(0, appendProxy(addr(LONE), "admin", "password"));
    open(LONE);
    open(PLAIN1);
    EXPECT_EQ(0, CloseFabricSessions());
    EXPECT_FALSE(InitializationMgr::isInitialized());
    // Read from the list directly, because the library is shut down by now and exported calls such
    // as the listing below answer -98.
    EXPECT_EQ(1u, FabricProxyEntryList::getProxyEntryList().getProxyEntryVector().size());
    OID_t* list = nullptr;
    EXPECT_EQ(-98, OrvAPI_ListSessions(nullptr, &list));
    EXPECT_EQ(-98, CloseFabricSessions());
}

TEST_F(SessionClose, SyncSeesAJoinedSwitch) {
    OID_t s = open(LONE);
    ASSERT_EQ("ok 1", sim.command("fabric-join " + addr(PLAIN2) + " " + addr(LONE)));
    OrvAPI_FabricSignature* sig = nullptr;
    ASSERT_EQ(0, OrvAPI_SyncSession(&s, &sig));
    EXPECT_EQ(kLoneFabric, text(sig->structFabricOID));
    EXPECT_EQ(s.sessionId, sig->structFabricOID.sessionId);
    // The session's own switch and the joined one. The fabric keeps its identifier in a join,
    // unlike in the merge tested next.
    ASSERT_EQ(2, sig->structSwitchOIDs.iNumOIDs);
    EXPECT_EQ("0002100000051e000d02", text(sig->structSwitchOIDs.pOIDs[0]));
    EXPECT_EQ(0, orvFreeObject(sig));
    EXPECT_NE(nullptr, session(s.sessionId)->FindObject("0002100000051e000d02"));
    EXPECT_EQ(1, FICONManager::instance()->changedFabrics());
    EXPECT_EQ(kLoneFabric, EventManager::instance()->lastStartedFabric());
}

TEST_F(SessionClose, SyncAfterAMergeRekeysTheFabricAndTheSessionStillCloses) {
    OID_t s = open(LONE);
    OID_t other = open(PLAIN1);
    ASSERT_EQ("ok 2", sim.command("fabric-merge " + addr(LONE) + " " + addr(PLAIN1) + " 40:00:00:05:1e:00:0f:00"));
    OrvAPI_FabricSignature* sig = nullptr;
    ASSERT_EQ(0, OrvAPI_SyncSession(&s, &sig));
    // Type 0009 followed by the WWN given to the merge. Three switches follow: one from the lone
    // fabric and two from the plain one.
    EXPECT_EQ("0009400000051e000f00", text(sig->structFabricOID));
    EXPECT_EQ(3, sig->structSwitchOIDs.iNumOIDs);
    EXPECT_EQ(0, orvFreeObject(sig));
    {
        // The fabric object moves to the new key, the old key finds nothing, and the connection
        // handle takes the new WWN. Only the session's own identifier keeps the old WWN, as the
        // caller still holds it for closing. The block drops the reference before the closes.
        SessionRef r = session(s.sessionId);
        EXPECT_EQ("0009400000051e000f00", r->GetFabricOIDText());
        EXPECT_NE(nullptr, r->FindObject("0009400000051e000f00"));
        EXPECT_EQ(nullptr, r->FindObject(kLoneFabric));
        EXPECT_EQ("0044300000051e000f00", r->GetSessionOIDText());  // as handed out
        unsigned char merged[8] = {0x40, 0, 0, 0x05, 0x1e, 0, 0x0f, 0};
        EXPECT_EQ(0, std::memcmp(merged, r->GetConxHandle()->fabricWWN, 8));
    }
    // The other session follows the merge too; then the first closes with the
    // identifier handed out at opening, and the merged fabric's eventing goes
    // on for the other.
    ASSERT_EQ(0, OrvAPI_SyncSession(&other, &sig));
    EXPECT_EQ(0, orvFreeObject(sig));
    EXPECT_EQ(0, OrvAPI_CloseSession(&s));
    EXPECT_EQ(0, stopped());
    EXPECT_EQ(0, OrvAPI_CloseSession(&other));
    EXPECT_EQ(1, stopped());
}

TEST_F(SessionClose, SyncOfABusyOrUnfollowableFabric) {
    OID_t s = open(LONE);
    OrvAPI_FabricSignature* sig = nullptr;
    // The status is set for one call only, so the next synchronisation meets the fabric itself and
    // not this answer again.
    ASSERT_EQ("ok 1", sim.command("ms-status " + addr(LONE) + " 0x101 -86 times 1"));
    EXPECT_EQ(-209, OrvAPI_SyncSession(&s, &sig));
    EXPECT_EQ(nullptr, sig);

    // The fabric now holds a switch of a lower level: not followable.
    ASSERT_TRUE(sim.modify(addr(PLAIN1), "firmware v2.4.1"));
    ASSERT_EQ("ok 1", sim.command("fabric-join " + addr(PLAIN1) + " " + addr(LONE)));
    EXPECT_EQ(-96, OrvAPI_SyncSession(&s, &sig));
    EXPECT_EQ(nullptr, sig);

    // The fabric part is right and only the session number is unknown, which gives -222; null
    // arguments give -3.
    OID_t unknown = oidOf(kLoneFabric, s.sessionId + 1000);
    EXPECT_EQ(-222, OrvAPI_SyncSession(&unknown, &sig));
    EXPECT_EQ(-3, OrvAPI_SyncSession(&s, nullptr));
    EXPECT_EQ(-3, OrvAPI_SyncSession(nullptr, &sig));

    // A session whose fabric object lost its handle.
    SessionRef r = session(s.sessionId);
    // Kept so that it can be put back: the fabric object is where the session finds its handle.
    // Without one, an open session answers -222 just as an unknown one does.
    _CONX_DESCRIPTOR* handle = r->GetConxHandle();
    r->FindFabricObject()->add("HDL", static_cast<void*>(nullptr));
    EXPECT_EQ(-222, OrvAPI_SyncSession(&s, &sig));
    r->FindFabricObject()->add("HDL", static_cast<void*>(handle));  // the session releases it when it ends
}

TEST_F(SessionClose, SecureFabricThroughASwitchThatIsNotItsPrimaryServer) {
    ASSERT_NO_FATAL_FAILURE(makeSecureFabric());
    OID_t s = open(SECURE1);
    EXPECT_TRUE(session(s.sessionId)->getClientSession()->isSecureSANSession());
    OrvAPI_FabricSignature* sig = nullptr;
    // 501 is not a failure: the signature is filled in and must be freed, so a caller that takes
    // every non-zero result for an error would leak it. Through the other switch the same call
    // gives 0.
    EXPECT_EQ(501, OrvAPI_SyncSession(&s, &sig));
    ASSERT_NE(nullptr, sig);
    EXPECT_EQ(kSecureFabric, text(sig->structFabricOID));
    EXPECT_EQ(0, orvFreeObject(sig));

    OID_t primary = open(SECURE2);
    EXPECT_EQ(0, OrvAPI_SyncSession(&primary, &sig));
    EXPECT_EQ(0, orvFreeObject(sig));
}
