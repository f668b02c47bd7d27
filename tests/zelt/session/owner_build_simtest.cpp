// Objects that another object's record makes, asked first of all in a fresh
// session through the exported call: the chassis parts (control processors
// and WWN cards, whose identifiers carry the chassis WWN, and blades) are
// built through the fabric's enclosures, a port's diagnostics profile
// through its port.
#include <gtest/gtest.h>

#include <string>

#include <orvane/orvapi.h>

#include "tests/zelt/session/session_support.h"
#include "zelt/objects/ObjectModelUtil.h"

namespace {

const char* kScenario =
    "fabric 10:00:00:05:1e:00:4e:00\n"
    "user admin password 4\n"
    "switch .1 10:00:00:05:1e:00:4e:01 chassis=c1 cps=2 wwn-cards=1 blades=2\n"
    "firmware v4.1.2\n"
    "name \"director one\"\n"
    "port 0 20:00:00:05:1e:4e:01:00 state=online type=F\n"
    "port 1 20:01:00:05:1e:4e:01:00 state=online type=E\n"
    "switch .2 10:00:00:05:1e:00:4e:02 chassis=c1\n"
    "firmware v4.1.2\n"
    "name \"director two\"\n"
    "port 0 20:00:00:05:1e:4e:02:00 state=online type=E\n"
    "port 1 20:01:00:05:1e:4e:02:00 state=online type=F\n";

// The simulated chassis WWN is its first switch's with 0x50 as first byte.
const std::string kChassis = "500000051e004e01";

class OwnerBuildSim : public sesstest::SessionSim {
protected:
    char const* scenario() const override { return kScenario; }
    void SetUp() override {
        objmodel::setBusyPauseMs(1);
        SessionSim::SetUp();
    }
    void TearDown() override {
        SessionSim::TearDown();
        objmodel::setBusyPauseMs(1000);
    }
};

TEST_F(OwnerBuildSim, ChassisPartsAndPortProfilesAreBuiltThroughTheirOwnersInAFreshSession) {
    struct Case {
        std::string id;
        uint16_t type;
    } const cases[] = {
        {"0033" + kChassis + "00000000", 51},             // control processor 0
        {"0033" + kChassis + "00000001", 51},             // control processor 1
        {"0034" + kChassis + "00000000", 52},             // WWN card
        {"0035100000051e004e01" "00000001", 53},          // blade in slot 1 of the first switch
        {"00610001200100051e4e0100", 97},                 // profile of port 1 of the first switch
    };
    for (Case const& c : cases) {
        OID_t session{}, fabric{};
        int rc = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &session, &fabric);
        ASSERT_TRUE(rc == 0 || rc == 500) << rc;
        OID_t oid = orvtest::oidOf(c.id, session.sessionId);
        ObjTypeGeneric* record = nullptr;
        EXPECT_EQ(0, GetSingleObject(&oid, &record)) << c.id;
        if (record != nullptr) {
            EXPECT_EQ(c.type, record->objType) << c.id;
            EXPECT_EQ(c.id, orvtest::text(record->oid)) << c.id;
            EXPECT_EQ(0, orvFreeObject(record));
        }
        // An identifier of that type that no owner makes stays unknown.
        OID_t none = orvtest::oidOf(c.id.substr(0, c.id.size() - 1) + "9", session.sessionId);
        record = nullptr;
        EXPECT_EQ(-21, GetSingleObject(&none, &record)) << c.id;
        EXPECT_EQ(nullptr, record);
        EXPECT_EQ(0, OrvAPI_CloseSession(&session));
    }
}

}  // namespace
