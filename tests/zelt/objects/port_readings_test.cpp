// The record copies of a port's readings, module identifiers and the
// availability object without a session: no switch needed.
#include <gtest/gtest.h>

#include <cstring>

#include <orvane/orvapi.h>

#include "support/oid_text.h"
#include "zelt/objects/PortElements.h"

using orvtest::oidOf;

// Fills raw switch replies by hand and checks what the static copy calls make of them, then drives
// the element classes with a null session. In the copy tests the counters start with values
// derived from their own index, so a field filled from the wrong counter shows up as a wrong
// number. A successful copy allocates the record, which the test gives back with orvFreeObject.
// The tests share no state and need no particular order.
TEST(PortReadings, StatisticsTurnWordCountersIntoBytes) {
    ms_resp_pstats reply;
    std::memset(&reply, 0, sizeof reply);
    reply.sample_period = 0x7fff1234;
    for (int k = 0; k < 24; ++k) reply.counters[k] = c64_t{static_cast<u_int>(k), 0xC0000000u + k};
    struct {
        c64_t words;
        uint32_t high, low;
    } const cases[] = {
        {{0, 0xC0000000u}, 3, 0},                 // the two top bits move up
        {{0, 1}, 0, 4},
        {{0x3fffffffu, 0xffffffffu}, 0xffffffffu, 0xfffffffcu},
        {{0xffffffffu, 0xffffffffu}, 0xffffffffu, 0xfffffffcu},  // modulo 2^64
        {{0x80000001u, 0x40000000u}, 0x00000005u, 0},
    };
    for (auto const& c : cases) {
        // Counter 4 is replaced in each round and feeds RateTxByte. Multiplying by four shifts the
        // pair left by two bits: for {0x80000001, 0x40000000} the high word becomes 4 modulo 2^32,
        // plus the 1 carried out of the low word, so 5, and the low word becomes 0.
        reply.counters[4] = c.words;
        ObjTypePortStats* r = nullptr;
        ASSERT_EQ(0, PortStats_2_3::CopyPortStats(&r, &reply));
        EXPECT_EQ(c.high, r->RateTxByte.high);
        EXPECT_EQ(c.low, r->RateTxByte.low);
        EXPECT_EQ(18, r->objType);
        // The low 16 bits of 0x7fff1234 remain.
        EXPECT_EQ(0x1234, r->RateSamplePeriod);
        EXPECT_EQ('\0', r->oid.oid[0]);
        EXPECT_EQ(0u, r->RateTxFrame.high);       // counter 0, not a byte counter
        EXPECT_EQ(0xC0000000u, r->RateTxFrame.low);
        EXPECT_EQ(4u * 9 + 3, r->CntRxByte.high);  // counter 9, the last byte counter
        EXPECT_EQ(4u * 9, r->CntRxByte.low);
        EXPECT_EQ(10u, r->CntTxFrame.high);        // counter 10 as it came
        EXPECT_EQ(0xC000000Au, r->CntTxFrame.low);
        EXPECT_EQ(23u, r->CntTxMcastFrames.high);
        EXPECT_EQ(0, orvFreeObject(r));
    }
    EXPECT_EQ(-3, PortStats_2_3::CopyPortStats(nullptr, &reply));
}

TEST(PortReadings, ErrorCountersSwapReceiveAndTransmitAndSkipTheUnusedPair) {
    ms_resp_perrs reply;
    std::memset(&reply, 0, sizeof reply);
    // High word 100 + k and low word k both name the source counter, so swapped words fail just as
    // swapped counters do.
    for (int k = 0; k < 22; ++k) reply.counters[k] = c64_t{static_cast<u_int>(100 + k), static_cast<u_int>(k)};
    ObjTypePortErrors* r = nullptr;
    ASSERT_EQ(0, PortErrors_2_3::CopyPortErrors(&r, &reply));
    EXPECT_EQ(19, r->objType);
    EXPECT_EQ(0, r->PortErrorsReset);
    CNT64_t const* fields[] = {&r->CntTxLinkResets,     &r->CntRxLinkResets,        &r->CntTxOfflineSequences,
                               &r->CntRxOfflineSequences, &r->CntLinkFailures,      &r->CntInvalidCRCErrors,
                               &r->CntInvalidTxWords,   &r->CntPrimeSeqProtoErrors, &r->CntSignalLosses,
                               &r->CntSyncLosses,       &r->CntInvalidOrderedSets,  &r->CntRxFramesTooLong,
                               &r->CntRxTruncFrames,    &r->CntAddressIdErrors,     &r->CntDelimiterErrors,
                               &r->CntRxEncodingDisparityErr, &r->CntTooManyRdys,   &r->CntRxEncOutFrames,
                               &r->CntMcastTimedOuts,   &r->CntRxLCs};
    // Entry i is the counter expected in fields[i], so both arrays must keep the same order and
    // length. The first two pairs run 1, 0 and 3, 2, and 17 and 18 are absent because no listed
    // field takes them.
    int const from[] = {1, 0, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 20, 21};
    for (size_t i = 0; i < sizeof from / sizeof from[0]; ++i) {
        EXPECT_EQ(static_cast<uint32_t>(100 + from[i]), fields[i]->high) << i;
        EXPECT_EQ(static_cast<uint32_t>(from[i]), fields[i]->low) << i;
    }
    EXPECT_EQ(0, orvFreeObject(r));
}

TEST(PortReadings, ModuleNumberOfAnIdentifier) {
    struct {
        char const* text;
        int number;
    } const cases[] = {
        {"0017100000051e23000100000007", 7},
        {"0017100000051e2300010000001a", 26},
        {"0017100000051e230001", 0},     // no number
        {"0017100000051e23000", 0},      // cut short
        {"", 0},
        {"0017100000051e230001ffffffff", -1},
    };
    for (auto const& c : cases) {
        // The number is the eight hex digits behind the first twenty: 0000001a gives 26, and
        // ffffffff read as a signed 32-bit value gives -1. An identifier that ends before them
        // gives 0 and no error.
        OID_t oid = oidOf(c.text);
        EXPECT_EQ(c.number, PortModule_2_0::GetPortModuleNumber(&oid)) << c.text;
    }
    EXPECT_EQ(0, PortModule_2_0::GetPortModuleNumber(nullptr));
    PortModule_2_0 module(nullptr);
    module.free_ms_slot_resp(nullptr);  // ignored
}

TEST(PortReadings, AvailabilityWithoutSessionLeavesTheOutputAlone) {
    PortAvailability element(nullptr);
    // The output starts at a real object, so a build that merely cleared it would be noticed. The
    // object is on the stack and must not be freed.
    ObjTypeGeneric marker;
    ObjTypeGeneric* out = &marker;
    EXPECT_EQ(-222, element.BuildObject(oidOf("0036200000051e240100"), &out));
    EXPECT_EQ(&marker, out);
}

TEST(PortReadings, BuildsWithoutSessionFindNothing) {
    ObjTypeGeneric* out = nullptr;
    EXPECT_EQ(-8, PortStats_2_3(nullptr).BuildObject(oidOf("0012200000051e240100"), &out));
    EXPECT_EQ(-9, PortErrors_2_3(nullptr).BuildObject(oidOf("0013200000051e240100"), &out));
    EXPECT_EQ(-22, PortModule_2_2(nullptr).BuildObject(oidOf("0017100000051e240001"), &out));
    EXPECT_EQ(-22, PortModule_3_0(nullptr).BuildObject(oidOf("0017100000051e24000100000000"), &out));
    EXPECT_EQ(nullptr, out);
    // The null output is refused before the session matters: the same element with a valid output
    // gave -8 above.
    EXPECT_EQ(-3, PortStats_2_3(nullptr).BuildObject(oidOf("0012200000051e240100"), nullptr));
}
