// The shared mechanism behind the settings classes: clamping, reset, defaults.
#include <gtest/gtest.h>

#include <cstddef>

#include "foundation/AtomicSetting.h"

namespace {

TEST(AtomicSettingTest, ClampsToItsRangeAndResetsToTheDefault)
{
    // The arguments are default, lowest and highest value: 0 is raised to 1, 1000 lowered to 100,
    // and 42 kept until reset brings back 10.
    AtomicSetting<int> s{10, 1, 100};
    EXPECT_EQ(s.get(), 10);
    s.set(0);
    EXPECT_EQ(s.get(), 1);
    s.set(1000);
    EXPECT_EQ(s.get(), 100);
    s.set(42);
    EXPECT_EQ(s.get(), 42);
    s.reset();
    EXPECT_EQ(s.get(), 10);
    EXPECT_EQ(s.defaultValue(), 10);
}

TEST(AtomicSettingTest, UnboundedSettingKeepsEveryValue)
{
    // With no range given, both ends of the unsigned type must come back unchanged, neither
    // clamped nor taken as unset.
    AtomicSetting<unsigned int> u{3};
    u.set(0);
    EXPECT_EQ(u.get(), 0u);
    u.set(0xffffffffu);
    EXPECT_EQ(u.get(), 0xffffffffu);
    AtomicSetting<std::size_t> z{16};
    z.set(static_cast<std::size_t>(-1));
    EXPECT_EQ(z.get(), static_cast<std::size_t>(-1));
    z.reset();
    EXPECT_EQ(z.get(), 16u);
}

} // namespace
