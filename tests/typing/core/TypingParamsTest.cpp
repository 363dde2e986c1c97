// The typing companion's tuning: defaults, the tuning store's table, the clamps.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "motion/MacMotionParamsStore.hpp"
#include "support/NumberLimits.hpp"
#include "typing/MacTypingParams.hpp"

namespace nappaw {
namespace {

using nappaw::numbers::kInf;
using nappaw::numbers::kNaN;
using Values = std::map<std::string, double, std::less<>>;

// The first check would still pass if fromTuning and defaults() changed together, so five defaults
// are also pinned as literal numbers.
TEST(MacTypingParams, EmptyTableGivesTheDefaults) {
    const MacTypingParams p = MacTypingParams::fromTuning(Values{});
    EXPECT_EQ(p, MacTypingParams::defaults());
    EXPECT_EQ(p.typingNeedSeconds, 1.5);
    EXPECT_EQ(p.typingNeedMinKeys, 6);
    EXPECT_EQ(p.typingBackKeys, 4);
    EXPECT_EQ(p.typingMouseSwitchDistanceDip, 48.0);
    EXPECT_EQ(p.typingQuietAfterSeconds, 60.0);
}

// The companion's defaults are the tuning store's built-in values, key for key.
TEST(MacTypingParams, DefaultsMatchTheTuningStore) {
    const MacMotionParamsStore store;
    EXPECT_EQ(MacTypingParams::fromTuning(store), MacTypingParams::defaults());
    // A table holding just one key must change the result, which proves that fromTuning reads that
    // key. The probe 1.75 works because it survives the clamps as a non-default value: a count
    // rounds it to 2, not 6 or 4. A new key whose default is 1.75 would fail here even when it is
    // read.
    for (const std::string_view key : MacTypingParams::tuningKeys()) {
        Values one{{std::string(key), 1.75}};
        EXPECT_NE(MacTypingParams::fromTuning(one), MacTypingParams::defaults()) << key << " is not read";
    }
}

TEST(MacTypingParams, FromTuningClamps) {
    // Each row sets either field or count and leaves the other null; the loop checks through
    // whichever member pointer is set.
    struct Row {
        const char* key;
        double value;
        double MacTypingParams::*field;
        int MacTypingParams::*count;
        double expected;
    };
    // Counts are rounded and then held to 1 ... 1'000'000: 2.5 gives 3, 0.4 rounds to 0 and is
    // raised to 1. The bound on 1e300 has to come before the conversion to int, which is undefined
    // for a double that large. A non-finite gap is not clamped but replaced by its default of 4.
    const Row rows[] = {
        {"typingNeedMinKeys", 0, nullptr, &MacTypingParams::typingNeedMinKeys, 1},
        {"typingNeedMinKeys", 2.5, nullptr, &MacTypingParams::typingNeedMinKeys, 3},
        {"typingNeedMinKeys", -4, nullptr, &MacTypingParams::typingNeedMinKeys, 1},
        {"typingNeedMinKeys", 1e300, nullptr, &MacTypingParams::typingNeedMinKeys, 1'000'000},
        {"typingBackKeys", 0.4, nullptr, &MacTypingParams::typingBackKeys, 1},
        {"typingBackKeys", 6.5, nullptr, &MacTypingParams::typingBackKeys, 7},
        {"typingLoopMaxRate", 9, &MacTypingParams::typingLoopMaxRate, nullptr, 2.5},
        {"typingLoopMaxRate", 1.2, &MacTypingParams::typingLoopMaxRate, nullptr, 1.2},
        {"typingGapSeconds", -1, &MacTypingParams::typingGapSeconds, nullptr, 0},
        {"typingMouseSwitchDistanceDip", -3, &MacTypingParams::typingMouseSwitchDistanceDip, nullptr, 0},
        {"typingGapSeconds", kInf, &MacTypingParams::typingGapSeconds, nullptr, 4},
        {"typingGapSeconds", kNaN, &MacTypingParams::typingGapSeconds, nullptr, 4},
        {"typingWatchHz", 120, &MacTypingParams::typingWatchHz, nullptr, 120},  // bounded by the world
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.key << " = " << r.value);
        const MacTypingParams p = MacTypingParams::fromTuning(Values{{r.key, r.value}});
        if (r.field) {
            EXPECT_EQ(p.*(r.field), r.expected);
        }
        if (r.count) {
            EXPECT_EQ(p.*(r.count), static_cast<int>(r.expected));
        }
    }
}

// Infinity counts as a missing value, not as a very large or small one: -kInf for
// typingNeedMinKeys gives the default 6, where -4 gives the minimum 1.
TEST(MacTypingParams, NonFiniteValueOfAnyKeyKeepsItsDefault) {
    for (const std::string_view key : MacTypingParams::tuningKeys()) {
        for (const double bad : {kInf, -kInf, kNaN}) {
            EXPECT_EQ(MacTypingParams::fromTuning(Values{{std::string(key), bad}}), MacTypingParams::defaults())
                << key << " = " << bad;
        }
    }
}

// Fields assigned directly bypass fromTuning, so clamped() has to apply the same limits by itself.
TEST(MacTypingParams, MemberwiseValuesGetTheSameClamps) {
    MacTypingParams p;
    p.typingNeedMinKeys = 0;
    p.typingBackKeys = -2;
    p.typingMouseSwitchDistanceDip = -5;
    p.typingLoopMaxRate = 4;
    const MacTypingParams c = p.clamped();
    EXPECT_EQ(c.typingNeedMinKeys, 1);
    EXPECT_EQ(c.typingBackKeys, 1);
    EXPECT_EQ(c.typingMouseSwitchDistanceDip, 0);
    EXPECT_EQ(c.typingLoopMaxRate, 2.5);
    // Clamping twice equals clamping once, so a caller may clamp values that were already clamped.
    EXPECT_EQ(c.clamped(), c);
}

}  // namespace
}  // namespace nappaw
