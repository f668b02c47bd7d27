// The main paths of the exported calls against the simulated fabric make no
// allocation for a trace whose category is off: each call allocates the same
// with no category traced as with a caller's own category traced (the test of
// a category that is off then runs its per-category check), and with the
// library's categories traced it forms and writes its trace texts, so the
// path's trace calls are reached and form their texts only once traced.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

#include <orvane/orvapi.h>

#include "support/alloc_count.h"
#include "support/temp_files.h"
#include "support/xml_check.h"
#include "zelt/admin/transfer_support.h"
#include "zelt/session/disc_support.h"

namespace {

using namespace disctest;

// Every category the library traces into: its eight and the logs of the HTTP
// adapter, FDMI, FICON and the topology.
char const* const kCategories[] = {"Vstl_All", "ZIRE_HTTP.log", "ZIRE_FDMI.log", "ZIRE_FICON.log", "ZIRE_Topology.log"};

int start(char const* category, std::string const& file) {
    OrvAPI_TraceID id{const_cast<char*>(category)};
    return OrvAPI_StartTracing(&id, const_cast<char*>(file.c_str()));
}
void stop(char const* category) {
    OrvAPI_TraceID id{const_cast<char*>(category)};
    OrvAPI_StopTracing(&id);
}
void stopAll() {
    stop("custom_category");
    for (char const* c : kCategories) stop(c);
}

// Runs the path once untraced (anything made once per process or per
// connection is made there), then compares its allocations untraced, with a
// caller's category traced, and with every category of the library traced.
void expectNoTraceAllocations(char const* path, std::function<void()> const& call) {
    SCOPED_TRACE(path);
    call();
    std::size_t const off = orvtest::allocationsDuring(call);
    orvtest::TempFile other("othertrace");
    ASSERT_EQ(0, start("custom_category", other.path()));
    std::size_t const otherOn = orvtest::allocationsDuring(call);
    stop("custom_category");
    EXPECT_EQ(off, otherOn);
    EXPECT_EQ("", orvtest::readFile(other.path()));

    orvtest::TempFile all("alltrace");
    for (char const* c : kCategories) ASSERT_EQ(0, start(c, all.path())) << c;
    std::size_t const traced = orvtest::allocationsDuring(call);
    for (char const* c : kCategories) stop(c);
    EXPECT_LT(off, traced);
    EXPECT_NE("", orvtest::readFile(all.path()));
    EXPECT_EQ(off, orvtest::allocationsDuring(call));
}

// The path's records, traced into a file of their own.
std::string tracedRecords(std::function<void()> const& call) {
    orvtest::TempFile all("pathtrace");
    for (char const* c : kCategories) EXPECT_EQ(0, start(c, all.path())) << c;
    call();
    for (char const* c : kCategories) stop(c);
    return orvtest::readFile(all.path());
}

void freeList(ObjTypeGeneric** list) {
    for (std::size_t i = 0; list != nullptr && list[i] != nullptr; ++i) orvFreeObject(list[i]);
    if (list != nullptr) orvFreeObject(list);
}

// A listing of one type under the parent: its count of records.
std::size_t listed(OID_t& parent, unsigned short type) {
    ObjTypeGeneric** list = nullptr;
    EXPECT_EQ(0, GetObjectsByType(&parent, type, &list)) << type;
    std::size_t n = 0;
    while (list != nullptr && list[n] != nullptr) ++n;
    freeList(list);
    return n;
}

class TracePathsAlloc : public SimFabric {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SimFabric::SetUp());
        ASSERT_EQ(0, appendProxy(addr(RED1), "admin", "password"));
        ASSERT_EQ(0, appendProxy(addr(BLUE1), "admin", "password"));
    }
    void TearDown() override {
        stopAll();
        SimFabric::TearDown();
    }
    // A session on the red fabric for the body.
    void withSession(std::function<void(OID_t&)> const& body) {
        OID_t session{}, fabric{};
        int const rc = OrvAPI_EstablishFabricSessionEx(addr(RED1).c_str(), "admin", "password", &session, &fabric);
        ASSERT_EQ(0, rc);
        body(fabric);
        EXPECT_EQ(0, OrvAPI_CloseSession(&session));
    }
};

TEST_F(TracePathsAlloc, DiscoveryAndItsSwitchCalls) {
    expectNoTraceAllocations("OrvAPI_DiscoverFabrics", [] {
        OrvAPI_FabricDiscoveryInfo* info = nullptr;
        EXPECT_EQ(0, OrvAPI_DiscoverFabrics(&info));
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(2, info->structFabIdentities.iNumIdentities);
        orvFreeObject(info);
    });
}

TEST_F(TracePathsAlloc, OpeningAndClosingASession) {
    expectNoTraceAllocations("OrvAPI_EstablishFabricSessionEx", [&] { withSession([](OID_t&) {}); });
}

TEST_F(TracePathsAlloc, OpeningASessionWhoseLinksAreReadFromTheWebPages) {
    // The link procedure fails: the topology reads the fabric's web pages.
    ASSERT_EQ("ok", sim.command("status " + addr(RED1) + " 161 -1").substr(0, 2));
    std::string const records = tracedRecords([&] { withSession([](OID_t&) {}); });
    EXPECT_NE(std::string::npos, records.find("GetAllISLsHTTP")) << records;
    EXPECT_NE(std::string::npos, records.find("getPage")) << records;
    expectNoTraceAllocations("OrvAPI_EstablishFabricSessionEx(web pages)", [&] { withSession([](OID_t&) {}); });
}

TEST_F(TracePathsAlloc, ListingTheSessionsObjects) {
    withSession([&](OID_t& fabric) {
        for (unsigned short type : {2, 1}) {
            expectNoTraceAllocations(type == 2 ? "GetObjectsByType(switches)" : "GetObjectsByType(ports)",
                                     [&] { EXPECT_NE(0u, listed(fabric, type)); });
        }
    });
}

TEST_F(TracePathsAlloc, XmlCommands) {
    expectNoTraceAllocations("processCommand(OrvAPI_ListProxyEntries)", [] {
        EXPECT_TRUE(orvtest::runXml(orvtest::xmlRequest("OrvAPI_ListProxyEntries")).ok);
    });
    expectNoTraceAllocations("processCommand(OrvAPI_DiscoverFabrics)", [] {
        EXPECT_TRUE(orvtest::runXml(orvtest::xmlRequest("OrvAPI_DiscoverFabrics")).ok);
    });
}

// A switch with adapters, FICON node identification and a configuration.
char const* const kServices = R"(
fabric 10:00:00:05:1e:40:00:00
user admin password 4
switch .1 10:00:00:05:1e:40:00:01 api-version=0x03000041 chassis=c1
firmware v4.1.2
domain 1
name "one"
port 0 20:00:00:05:1e:40:01:00 type=F type-code=2
device 0 21:00:00:e0:8b:40:00:01 20:00:00:e0:8b:40:00:01 type=1 fcid=0x010001 inquiry=08
hba 10:00:00:00:c9:40:00:01 20:00:00:e0:8b:40:00:01
hba-port 10:00:00:00:c9:40:00:01 21:00:00:e0:8b:40:00:01
hba-attr 10:00:00:00:c9:40:00:01 2 Acme
rnid 0 21:00:00:e0:8b:40:00:01 50:00:00:00:00:00:00:01 type=002105 model=F20 mfr=IBM plant=13 seq=000000012345 tag=00a0
set config-text "[Configuration]\\nswitch.name:one\\nalpha:2\\n"
set config-keys "[online] alpha switch."
)";

class ServicePathsAlloc : public transfertest::TransferSim {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(start(kServices));
        int const rc = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &session, &fabric);
        ASSERT_EQ(0, rc);
    }
    void TearDown() override {
        stopAll();
        TransferSim::TearDown();
    }
    OID_t session{}, fabric{};
};

TEST_F(ServicePathsAlloc, AdaptersOfTheFabricsFdmiDatabase) {
    expectNoTraceAllocations("GetObjectsByType(adapters)", [&] { EXPECT_EQ(1u, listed(fabric, ORV_OBJTYPE_HBA)); });
}

TEST_F(ServicePathsAlloc, FiconNodeIdentification) {
    expectNoTraceAllocations("GetObjectsByType(node identification)",
                             [&] { EXPECT_EQ(1u, listed(fabric, ORV_OBJTYPE_ELS_NODE_RNID)); });
}

TEST_F(ServicePathsAlloc, ConfigurationUpload) {
    OID_t sw = oid("0002100000051e400001", session.sessionId);
    expectNoTraceAllocations("ConfigurationUpload", [&] {
        char* out = nullptr;
        EXPECT_EQ(0, ConfigurationUpload(&sw, &out));
        ASSERT_NE(nullptr, out);
        EXPECT_EQ(0, orvFreeObject(out));
    });
}

}  // namespace
