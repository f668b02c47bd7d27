// Classifying a zone member is the zoning reads' most frequent step: while
// the zoning category is off it forms no trace text and allocates nothing; on,
// it traces its entry and exit as before.
#include "zoning_sim.h"

#include "foundation/LogManager.h"
#include "support/alloc_count.h"
#include "support/temp_files.h"
#include "zoning/ZIRE_ZoningAccess_2_6_Impl.h"
#include "zoning/ZireTrace.h"

namespace zoningtest {
namespace {

class ZoningTraceAlloc : public ZoningSim {
protected:
    char const* scenarioFile() const override { return "zoning_reads.scn"; }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ZoningSim::SetUp());
        ASSERT_NO_FATAL_FAILURE(open(EnumProxyVersion::Version_2_6));
    }
    void TearDown() override {
        LogManager::turnOffTracing(VestrelString(Vstl_Zoning));
        LogManager::turnOffTracing(VestrelString(Vstl_Session));
        ZoningSim::TearDown();
    }
    // Both classifications: the access interface's (of the first level) and
    // the one the later levels' member reads use.
    void classify(char const* member) {
        EXPECT_EQ(M::Untyped, access->ZoningMemberObjectGetType(member, false, false));
        EXPECT_EQ(M::Untyped, as<ZIRE_ZoningAccess_2_6_Impl>()->memberObjectGetType(member, false, false));
    }
};

char const kMember[] = "aa:bb:cc:dd:ee:ff:00:11";

TEST_F(ZoningTraceAlloc, AMemberIsClassifiedWithoutAnAllocationWhileZoningIsNotTraced) {
    classify(kMember);  // anything made once per process is made here
    EXPECT_EQ(0u, orvtest::allocationsDuring([&] { classify(kMember); }));
    orvtest::TempFile other("sessiontrace");
    ASSERT_TRUE(LogManager::turnOnTracing(VestrelString(Vstl_Session), VestrelString(other.path().c_str())));
    EXPECT_EQ(0u, orvtest::allocationsDuring([&] { classify(kMember); }));
    // The zoning trace forms themselves.
    EXPECT_EQ(0u, orvtest::allocationsDuring([&] {
        ZireOpTrace const trace("2.6", "source");
        trace.enter("op", [] { return std::string(64, 'x'); }, 1);
        trace.leave("op", "", 2);
        zireTrace(true, "label", [] { return std::string(64, 'x'); }, "source", 3);
    }));
}

TEST_F(ZoningTraceAlloc, ATracedClassificationWritesItsEntryAndExit) {
    orvtest::TempFile trace("zoningtrace");
    ASSERT_TRUE(LogManager::turnOnTracing(VestrelString(Vstl_Zoning), VestrelString(trace.path().c_str())));
    classify(kMember);
    LogManager::turnOffTracing(VestrelString(Vstl_Zoning));
    std::string const text = orvtest::readFile(trace.path());
    for (char const* expected : {"memberObjectGetType Version 2.2", "memberObjectGetType Version 2.6",
                                 "MemberName=aa:bb:cc:dd:ee:ff:00:11 Typing=false Active=false", "MemberType=256"})
        EXPECT_NE(std::string::npos, text.find(expected)) << expected << "\n" << text;
}

}  // namespace
}  // namespace zoningtest
