// Objects that another object's record makes, asked first of all in a fresh
// session through the exported call: the chassis parts (control processors
// and WWN cards, whose identifiers carry the chassis WWN, blades) and the FRU
// log are built through the fabric's enclosures, a port's children through
// its port, a switch's children through the switch.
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

TEST_F(OwnerBuildSim, ObjectsAreBuiltThroughTheirOwnersInAFreshSession) {
    struct Case {
        std::string id;
        uint16_t type;
    } const cases[] = {
        {"0033" + kChassis + "00000000", 51},             // control processor 0
        {"0033" + kChassis + "00000001", 51},             // control processor 1
        {"0034" + kChassis + "00000000", 52},             // WWN card
        {"0035100000051e004e01" "00000001", 53},          // blade in slot 1 of the first switch
        {"00610001200100051e4e0100", 97},                 // profile of port 1 of the first switch
        // The switch's children.
        {"0026100000051e004e01", 38},                     // enclosure
        {"0032100000051e004e01", 50},                     // security statistics
        {"0045100000051e004e01", 69},                     // SNMP configuration
        {"0070100000051e004e01", 112},                    // support log
        {"0071100000051e004e01", 113},                    // error log
        {"0075100000051e004e01", 117},                    // memory usage
        {"00900002100000051e004e01", 144},                // picture
        // The enclosure's FRU log.
        {"00730026100000051e004e01", 115},
        // A port's statistics, errors, availability and log.
        {"0012200100051e4e0100", 18},
        {"0013200100051e4e0100", 19},
        {"0036200100051e4e0100", 54},
        {"0072200100051e4e0100", 114},
    };
    for (Case const& c : cases) {
        OID_t session{}, fabric{};
        int rc = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &session, &fabric);
        ASSERT_EQ(0, rc);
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
