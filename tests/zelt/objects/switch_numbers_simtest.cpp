// Numbers a switch answers that the library turns into identifiers, through
// the exported calls against the simulated fabric: a number the identifier
// cannot hold (a route's hop port beyond a port WWN's byte, a link's port
// beyond its 16 bits) is left out, never wrapped into the identifier of an
// object the switch did not name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "support/oid_text.h"
#include "tests/zelt/objects/object_model_sim.h"

namespace {

using orvtest::oidOf;
using orvtest::text;

const std::string kS1 = "100000051e004a01", kS2 = "100000051e004a02";

// A link of the fabric: first end on switch 1 (the lower WWN).
std::string link(char const* firstPort, char const* secondPort) {
    return "0040" + kS1 + kS2 + firstPort + secondPort;
}

// Link reports of switch 1 (source domain, destination domain, their ports,
// cost, type) and the link each names; none for a port the identifier's 16
// bits cannot hold.
struct LinkRow {
    char const* report;
    std::string named;
} const kLinks[] = {
    {"1,2,2,1,500,1", link("0002", "0001")},
    {"1,2,65540,1,500,1", ""},  // would be port 4
    {"1,2,2,-1,500,1", ""},     // would be port 0xffff
    {"2,1,3,-65535,500,1", ""},  // would be port 1 on switch 1
};

std::string scenarioText() {
    std::string reports;
    for (LinkRow const& r : kLinks) reports += std::string(reports.empty() ? "" : " ") + r.report;
    return "fabric 10:00:00:05:1e:00:4a:00\n"
           "user admin password 4\n"
           "switch .1 10:00:00:05:1e:00:4a:01 api-version=0x0300006d\n"
           "firmware v4.1.2\n"
           "domain 1\n"
           "isl " + reports + "\n"
           "port 3 20:03:00:05:1e:00:4a:01 type=F type-code=2\n"
           "slot 0 first=0 last=15\n"
           "device 3 21:00:00:e0:8b:4a:00:01 20:00:00:e0:8b:4a:00:01 type=1 fcid=0x010301\n"
           "switch .2 10:00:00:05:1e:00:4a:02 api-version=0x0300006d\n"
           "firmware v4.1.2\n"
           "domain 2\n"
           "port 5 20:05:00:05:1e:00:4a:02 type=F type-code=2\n"
           "slot 0 first=0 last=15\n"
           "device 5 21:00:00:e0:8b:4a:00:02 20:00:00:e0:8b:4a:00:02 type=1 fcid=0x020501\n";
}

class SwitchNumbers : public objtest::ObjectModelSimBase {
protected:
    char const* scenario() const override {
        static std::string const t = scenarioText();
        return t.c_str();
    }
    void SetUp() override {
        ObjectModelSimBase::SetUp();
        ASSERT_NO_FATAL_FAILURE(openOk(0));
    }
    // The texts of an identifier list up to its empty entry.
    static std::vector<std::string> texts(OID_t const* list) {
        std::vector<std::string> out;
        for (size_t i = 0; list != nullptr && list[i].oid[0] != '\0'; ++i) out.push_back(text(list[i]));
        return out;
    }
    template <class R>
    R* get(std::string const& t) {
        OID_t oid = oidOf(t, sid());
        ObjTypeGeneric* r = nullptr;
        EXPECT_EQ(0, GetSingleObject(&oid, &r)) << t;
        return reinterpret_cast<R*>(r);
    }
};

}  // namespace

TEST_F(SwitchNumbers, ALinkPortBeyondSixteenBitsNamesNoLink) {
    std::vector<std::string> expected;
    for (LinkRow const& r : kLinks)
        if (!r.named.empty()) expected.push_back(r.named);
    auto* fabric = get<ObjTypeFabric>("0009100000051e004a00");
    ASSERT_NE(nullptr, fabric);
    EXPECT_EQ(expected, texts(fabric->ISL));
    orvFreeObject(fabric);
}

TEST_F(SwitchNumbers, ARouteHopPortBeyondAPortWwnIsLeftOut) {
    ObjTypeGeneric** all = nullptr;
    ASSERT_EQ(0, OrvAPI_GetAllObjectsBySession(&sessionOid, &all));  // meets the N-ports
    for (ObjTypeGeneric** r = all; *r != nullptr; ++r) orvFreeObject(*r);
    orvFreeObject(all);
    auto port = [](int number, std::string const& sw) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", number);
        return "000120" + std::string(digits) + sw.substr(4);
    };
    // Hops of the switch's route answer (port:domain, two a hop) and the
    // transmit ports the route record lists.
    struct Row {
        char const* hops;
        std::vector<std::string> ports;
    } const rows[] = {
        {"3:1,7:2,5:2,9:1", {port(3, kS1), port(7, kS2), port(5, kS2), port(9, kS1)}},
        {"3:1,300:2,5:2,9:1", {port(3, kS1), port(5, kS2), port(9, kS1)}},  // 300 would be port 0x2c
        {"-1:1,7:2", {port(7, kS2)}},                                       // -1 would be port 0xff
        {"256:2,7:2", {port(7, kS2)}},                                      // 256 would be port 0
    };
    OID_t a = oidOf("001a210000e08b4a0001", sid()), b = oidOf("001a210000e08b4a0002", sid());
    for (Row const& row : rows) {
        SCOPED_TRACE(row.hops);
        ASSERT_TRUE(sim.modify(addr(0), std::string("set route-hops ") + row.hops));
        OID_t route{};
        ASSERT_EQ(0, PortPairToRouteOID(&a, &b, &route));
        auto* r = get<ObjTypeRoute>(text(route));
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(row.ports, texts(r->TxPort));
        orvFreeObject(r);
    }
}
