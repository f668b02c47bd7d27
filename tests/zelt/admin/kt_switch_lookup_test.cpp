// The threshold manager's switch lookup, which the configuration transfer
// shares: the order of its refusals and what it hands back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/WWNBytes.h"
#include "foundation/sdd.h"
#include "support/oid_text.h"
#include "zelt/admin/KtManager.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace {

// The session manager is killed before the test as well as after it, so a session left by another
// test cannot answer the lookup.
class SwitchLookup : public ::testing::Test {
protected:
    void SetUp() override {
        SessionMgr::KillSessionMgr();
        session = SessionMgr::GetSessionMgr()->CreateNewSession();
        ASSERT_TRUE(SessionMgr::GetSessionMgr()->AddSession(session));
    }
    void TearDown() override { SessionMgr::KillSessionMgr(); }

    // The key is the type plus the WWN, which identifier texts spell as four and then sixteen
    // hexadecimal digits: object(2, 1) is found as 0002100000051e000001.
    sdd* object(unsigned short type, unsigned char last) {
        unsigned char w[8] = {0x10, 0, 0, 5, 0x1e, 0, 0, last};
        sdd* o = session->CreateObject(type, w);
        o->add("ObjType", type);
        __wwn value;
        std::memcpy(value.bytes, w, 8);
        o->add("WWN", value);
        return o;
    }
    int lookup(char const* text) {
        wwn = nullptr;
        // Pointing the handle at itself makes it non-null, so the null seen after a successful
        // lookup must have been written by the call.
        handle = &handle;
        return manager.getSwitchWwnAndHandle(session, orvtest::oidOf(text, session->GetSessionID()), wwn, handle);
    }

    KtManager manager;
    Session* session = nullptr;
    __wwn* wwn = nullptr;
    void* handle = nullptr;
};

}  // namespace

TEST_F(SwitchLookup, RefusalsComeInOrderAndASwitchGivesItsWwnAndTheHandle) {
    object(2, 1);
    object(1, 2);
    EXPECT_EQ(-3, lookup(""));
    // No object ends in 99, so this well-formed identifier gets -21; the port below exists but has
    // type 1, hence -6.
    EXPECT_EQ(-21, lookup("0002100000051e000099"));
    EXPECT_EQ(-6, lookup("0001100000051e000002"));  // a port
    ASSERT_EQ(0, lookup("0002100000051e000001"));
    ASSERT_NE(nullptr, wwn);
    unsigned char want[8] = {0x10, 0, 0, 5, 0x1e, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(want, wwn->bytes, 8));
    EXPECT_EQ(nullptr, handle);  // the session has no connection
    OID_t none = orvtest::oidOf("0002100000051e000001", 0);
    // Without a session, the identifier that worked above is answered like an unknown object.
    EXPECT_EQ(-21, manager.getSwitchWwnAndHandle(nullptr, none, wwn, handle));
}
