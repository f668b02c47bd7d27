// Replies of every result kind, populated with lists, texts and nested
// records, survive a round trip unchanged; every truncation of them, and
// damaged or random replies, fail or succeed cleanly and are released
// completely by xdr_free (the sanitizers check the memory).
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "tests/rpc/remapi_samples.h"
#include "tests/rpc/xdr_test_util.h"

using namespace xdrtest;

namespace {

bool decodeAndFree(const Sample& s, const Bytes& wire, Bytes* reencoded = nullptr) {
    std::vector<char> rec(s.recSize, 0);
    bool ok = decode(s.proc, wire, rec.data());
    if (ok && reencoded) {
        encode(s.proc, rec.data(), *reencoded);
    }
    xdr_free(s.proc, rec.data());
    return ok;
}

TEST(RemapiRobustness, PopulatedRepliesRoundTripUnchanged) {
    for (const auto& s : replySamples()) {
        SCOPED_TRACE(s.name);
        Bytes wire = s.build();
        ASSERT_FALSE(wire.empty());
        Bytes again;
        ASSERT_TRUE(decodeAndFree(s, wire, &again));
        EXPECT_EQ(wire, again);
    }
}

TEST(RemapiRobustness, EveryTruncationFailsCleanly) {
    for (const auto& s : replySamples()) {
        SCOPED_TRACE(s.name);
        Bytes wire = s.build();
        for (size_t len = 0; len < wire.size(); len += (len < 64 ? 1 : 4)) {
            Bytes cut(wire.begin(), wire.begin() + len);
            EXPECT_FALSE(decodeAndFree(s, cut)) << "length " << len;
        }
    }
}

// Each unit of a valid reply replaced by values that make counts and
// lengths huge, negative or off by one; decoding may succeed or fail but
// must stay within the reply and release everything.
TEST(RemapiRobustness, DamagedUnitsDecodeSafely) {
    const uint32_t damage[] = {0xffffffffu, 0x7fffffffu, 0x80000000u, 0x10000u, 1u};
    for (const auto& s : replySamples()) {
        SCOPED_TRACE(s.name);
        Bytes wire = s.build();
        for (size_t at = 0; at + 4 <= wire.size(); at += 4) {
            for (uint32_t d : damage) {
                Bytes bad = wire;
                bad[at] = uint8_t(d >> 24);
                bad[at + 1] = uint8_t(d >> 16);
                bad[at + 2] = uint8_t(d >> 8);
                bad[at + 3] = uint8_t(d);
                decodeAndFree(s, bad);
            }
        }
    }
}

TEST(RemapiRobustness, RandomRepliesDecodeSafely) {
    std::mt19937 rng(20261217);
    for (const auto& s : replySamples()) {
        SCOPED_TRACE(s.name);
        for (int round = 0; round < 200; ++round) {
            Bytes junk(rng() % 512);
            for (auto& b : junk) {
                // small values often, so that counts and codes hit real arms
                b = uint8_t(rng() % 4 == 0 ? rng() : (rng() % 3));
            }
            decodeAndFree(s, junk);
        }
    }
}

}  // namespace
