// Member reference objects: identifiers composed from domain and port or a
// WWN, and their records composed from the identifier alone, through the
// exported GetSingleObject and through a session's own lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <orvane/orvapi.h>

#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/zoning/ZoningUtil.h"
#include "zelt/session/InitializationMgr.h"

namespace {

// Checks the reference texts in both directions. The read tests put a text into an OID_t, fetch
// the record and compare its fields; the creation tests fill a request record and compare the text
// ZoningUtil composes. Four hex digits select the record type, and the digits after them hold the
// domain and port or the eight WWN bytes. The fixture starts the library before each test and
// shuts it down afterwards, and records that were read go back through orvFreeObject. The session
// tests also register a session and remove it before they end.
OID_t oidOf(std::string const& text, uint32_t session = 0) {
    OID_t o;
    std::memset(&o, 0, sizeof o);
    // The copy stops one byte short of the array, so the zero fill keeps a terminator even when a
    // long text is cut.
    std::strncpy(o.oid, text.c_str(), sizeof o.oid - 1);
    o.sessionId = session;
    return o;
}

// The length is bounded by the array, so a text that fills it without a terminator is not read
// past its end.
std::string textOf(OID_t const& o) { return std::string(o.oid, strnlen(o.oid, sizeof o.oid)); }

class ZoningRefs : public ::testing::Test {
protected:
    void SetUp() override {
        // Already running (an earlier test of this program left it so): -99.
        int const answer = InitializationMgr::isInitialized() ? -99 : 0;
        ASSERT_EQ(answer, OrvAPI_InitializeOrvaneAPI(nullptr));
    }
    // Google Test runs this even after a fatal assertion in SetUp or the test body, so the library
    // does not stay up for the next test.
    void TearDown() override { OrvAPI_ShutdownOrvaneAPI(); }
};

TEST_F(ZoningRefs, DomainPortRecordFromTheIdentifierAlone) {
    ObjTypeGeneric* r = nullptr;
    OID_t ref = oidOf("f0000102000000000000");
    ASSERT_EQ(0, GetSingleObject(&ref, &r));
    auto* dp = reinterpret_cast<ObjTypeDomainPortRefObject*>(r);
    EXPECT_EQ(0xF000, dp->objType);
    EXPECT_EQ("f0000102000000000000", textOf(dp->oid));
    EXPECT_EQ(0u, dp->oid.sessionId);
    // After f000 come two hex digits for the domain and two for the port, here 01 and 02, then
    // twelve zeros.
    EXPECT_EQ(1, dp->DomainId);
    EXPECT_EQ(2, dp->PortId);
    EXPECT_EQ(0, orvFreeObject(r));

    // Creation refuses domain 255, the record reads it as it stands.
    ref = oidOf("f000ff00000000000000");
    ASSERT_EQ(0, GetSingleObject(&ref, &r));
    EXPECT_EQ(255, reinterpret_cast<ObjTypeDomainPortRefObject*>(r)->DomainId);
    orvFreeObject(r);
}

TEST_F(ZoningRefs, MalformedDomainPortTextsAreRefused) {
    // The last two texts have good domain and port digits but a non-hex character in the padding,
    // so the padding is checked too.
    for (char const* text : {"f000010200000000000",  // 19 characters
                             "f00001020000000000zz", "f000010200000000x000"}) {
        // A non-null marker that is only compared, never dereferenced; it would reveal even a null
        // written on failure.
        ObjTypeGeneric* r = reinterpret_cast<ObjTypeGeneric*>(0x1);
        OID_t ref = oidOf(text);
        EXPECT_EQ(-3, GetSingleObject(&ref, &r)) << text;
        EXPECT_EQ(reinterpret_cast<ObjTypeGeneric*>(0x1), r) << text;  // nothing written
    }
}

TEST_F(ZoningRefs, WwnRecordsOfTheThreeTypes) {
    struct Case {
        char const* text;
        uint16_t type;
    } const cases[] = {{"fff75001020304050607", 0xFFF7}, {"fff85001020304050607", 0xFFF8}, {"fff95001020304050607", 0xFFF9}};
    unsigned char const wwn[8] = {0x50, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    for (Case const& c : cases) {
        ObjTypeGeneric* r = nullptr;
        OID_t ref = oidOf(c.text);
        ASSERT_EQ(0, GetSingleObject(&ref, &r)) << c.text;
        auto* w = reinterpret_cast<ObjTypeWWNObject*>(r);
        EXPECT_EQ(c.type, w->objType);
        EXPECT_EQ(c.text, textOf(w->oid));
        EXPECT_EQ(0, std::memcmp(wwn, w->WWN, 8)) << c.text;
        EXPECT_EQ(0, orvFreeObject(r));
    }
    // Digit pairs that do not parse leave their bytes zero.
    ObjTypeGeneric* r = nullptr;
    // Only 50, 01 and 02 follow the type digits. Unlike a short domain and port text, which gets
    // -3, this one still yields a record.
    OID_t ref = oidOf("fff7500102");
    ASSERT_EQ(0, GetSingleObject(&ref, &r));
    unsigned char const partial[8] = {0x50, 0x01, 0x02, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(partial, reinterpret_cast<ObjTypeWWNObject*>(r)->WWN, 8));
    orvFreeObject(r);
}

// The record carries the id of the session the identifier names while that
// session lives; a closed session's id finds nothing.
TEST_F(ZoningRefs, SessionIdOfALiveSession) {
    Session* s = SessionMgr::GetSessionMgr()->CreateNewSession();
    ASSERT_NE(nullptr, s);
    ASSERT_TRUE(SessionMgr::GetSessionMgr()->AddSession(s));
    uint32_t const id = static_cast<uint32_t>(s->GetSessionID());
    ObjTypeGeneric* r = nullptr;
    OID_t ref = oidOf("f0000102000000000000", id);
    ASSERT_EQ(0, GetSingleObject(&ref, &r));
    EXPECT_EQ(id, r->oid.sessionId);
    orvFreeObject(r);
    ref = oidOf("fff9000102030405060a", id);
    ASSERT_EQ(0, GetSingleObject(&ref, &r));
    EXPECT_EQ(id, r->oid.sessionId);
    orvFreeObject(r);

    ASSERT_TRUE(SessionMgr::GetSessionMgr()->RemoveSession(id));
    // r still holds the address of the freed record, so it must be cleared for the nullptr check
    // below to mean anything.
    r = nullptr;
    ref = oidOf("f0000102000000000000", id);
    EXPECT_EQ(-21, GetSingleObject(&ref, &r));
    EXPECT_EQ(nullptr, r);
}

// A session's own lookup builds references it holds no object for (not
// 0xFFF8), with its own id.
TEST_F(ZoningRefs, SessionLookupOfReferences) {
    Session* s = SessionMgr::GetSessionMgr()->CreateNewSession();
    ASSERT_NE(nullptr, s);
    ASSERT_TRUE(SessionMgr::GetSessionMgr()->AddSession(s));
    uint32_t const id = static_cast<uint32_t>(s->GetSessionID());
    {
        // held is destroyed at the end of this block, before RemoveSession runs, so the test keeps
        // no reference across the removal.
        SessionRef held = SessionMgr::GetSessionMgr()->AcquireSession(id);
        ObjTypeGeneric* r = nullptr;
        // The identifier is passed with session id 0, so the id found in the record comes from the
        // session itself.
        ASSERT_EQ(0, held->GetSingleObjectInSession(oidOf("fff70000000000000001", 0), &r));
        EXPECT_EQ(id, r->oid.sessionId);
        orvFreeObject(r);
        r = nullptr;
        // The exported call does build a record for this type, as WwnRecordsOfTheThreeTypes shows;
        // the session's lookup finds nothing and leaves r alone.
        EXPECT_EQ(-21, held->GetSingleObjectInSession(oidOf("fff80000000000000001", 0), &r));
        EXPECT_EQ(nullptr, r);
    }
    SessionMgr::GetSessionMgr()->RemoveSession(id);
}

TEST_F(ZoningRefs, DomainPortCreation) {
    ZoningUtil zoning(nullptr);
    // Domains 0 to 239 and ports 0 to 255 are the accepted limits: 239 is ef and 255 is ff, giving
    // f000efff. One step beyond either end is refused with -3.
    struct Case {
        int domain, port, rc;
        char const* text;
    } const cases[] = {{1, 2, 0, "f0000102000000000000"}, {239, 255, 0, "f000efff000000000000"},
                       {0, 0, 0, "f0000000000000000000"}, {240, 0, -3, nullptr},
                       {1, 256, -3, nullptr},          {-1, 0, -3, nullptr},
                       {0, -1, -3, nullptr}};
    for (Case const& c : cases) {
        ObjTypeDomainPortRefObject request;
        std::memset(&request, 0, sizeof request);
        request.objType = 0xF000;
        request.DomainId = c.domain;
        request.PortId = c.port;
        OID_t made = oidOf("untouched", 77);
        int rc = zoning.CreateFullZoneDBObject_DomainPortRef(reinterpret_cast<ObjTypeGeneric*>(&request), &made);
        EXPECT_EQ(c.rc, rc) << c.domain << "," << c.port;
        EXPECT_EQ(77u, made.sessionId);  // the caller writes the session id
        // A null text marks a refused case, where the seeded text must survive.
        EXPECT_EQ(c.text != nullptr ? c.text : "untouched", textOf(made));
    }
    OID_t made;
    EXPECT_EQ(-3, zoning.CreateFullZoneDBObject_DomainPortRef(nullptr, &made));
}

TEST_F(ZoningRefs, WwnCreation) {
    ZoningUtil zoning(nullptr);
    ObjTypeWWNObject request;
    std::memset(&request, 0, sizeof request);
    request.objType = 0xFFF7;
    OID_t made = oidOf("junk", 5);
    ASSERT_EQ(0, zoning.CreateFullZoneDBObject_WWN(reinterpret_cast<ObjTypeGeneric*>(&request), &made));
    EXPECT_EQ("fff70000000000000000", textOf(made));
    // Unlike the domain and port call, this one overwrites the session id: the seeded 5 becomes 0.
    EXPECT_EQ(0u, made.sessionId);
    unsigned char const wwn[8] = {0x10, 0, 0, 0, 0xc9, 0x21, 0, 0x01};
    std::memcpy(request.WWN, wwn, 8);
    // The leading digits follow objType, so the same call now yields fff9, then each byte as two
    // lowercase hex digits: 0xc9 gives c9 and 0x01 gives 01.
    request.objType = 0xFFF9;
    ASSERT_EQ(0, zoning.CreateFullZoneDBObject_WWN(reinterpret_cast<ObjTypeGeneric*>(&request), &made));
    EXPECT_EQ("fff910000000c9210001", textOf(made));
}

}  // namespace
