// The typing themes and the frame-step arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "clips/Diz77TypingManifest.hpp"
#include "typing/layers/MacTypingTheme.hpp"
#include "typing/layers/MotionDisplaySyncMath.hpp"
#include "support/NumberLimits.hpp"

namespace nappaw {
namespace {

using nappaw::numbers::kInf;
using nappaw::numbers::kNaN;

// The new value is value + rate * dt, with dt capped and the result held at 0 or above. In the
// fourth row, 0.05 - 2 * 0.05 gives -0.05, which becomes 0. A dt that is zero, negative or not
// finite leaves the value as it was.
TEST(MotionDisplaySyncMath, Integrate) {
    struct Row {
        double value;
        float rate;
        double dt;
        double expected;
    };
    const Row rows[] = {
        {1.0, 2.0F, 0.01, 1.02},
        {1.0, 2.0F, 0.2, 1.1},     // a long frame counts as 0.05 s
        {1.0, -1.0F, 0.05, 0.95},  // reverse playback
        {0.05, -2.0F, 0.05, 0.0},  // never below 0
        {3.0, 0.0F, 0.02, 3.0},    // no rate, no move
        {3.0, 1.0F, 0.0, 3.0},
        {3.0, 1.0F, -0.02, 3.0},
        {3.0, 1.0F, kNaN, 3.0},
        {3.0, 1.0F, kInf, 3.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.value << " " << r.rate << " " << r.dt);
        EXPECT_NEAR(MotionDisplaySyncMath::integrate(r.value, r.rate, r.dt), r.expected, 1e-12);
    }
    // Non-finite values pass through untouched.
    EXPECT_TRUE(std::isnan(MotionDisplaySyncMath::integrate(kNaN, 1.0F, 0.02)));
    // The floor at 0 must not apply here: negative infinity comes back as it is, so the finite
    // check has to precede the clamping. Infinities compare equal to themselves, while NaN needs
    // the isnan test above.
    EXPECT_EQ(MotionDisplaySyncMath::integrate(-kInf, 1.0F, 0.02), -kInf);
}

TEST(MotionDisplaySyncMath, FrameDelta) {
    using MotionDisplaySyncMath::FrameDelta;
    // 0.015625 is 1/64, which a double holds exactly, so the subtraction leaves no rounding error
    // and plain equality works.
    EXPECT_EQ(MotionDisplaySyncMath::frameDelta(1.0, 1.015625), (FrameDelta{0.015625, true}));
    EXPECT_EQ(MotionDisplaySyncMath::frameDelta(1.0, 1.2), (FrameDelta{0.05, true}));
    // A clock that steps backwards gives a delta of 0 but keeps the flag true. The flag turns
    // false when either time is not finite.
    EXPECT_EQ(MotionDisplaySyncMath::frameDelta(1.0, 0.9), (FrameDelta{0.0, true}));
    EXPECT_EQ(MotionDisplaySyncMath::frameDelta(kNaN, 1.0), (FrameDelta{0.0, false}));
    EXPECT_EQ(MotionDisplaySyncMath::frameDelta(1.0, kInf), (FrameDelta{0.0, false}));
}

TEST(MacTypingTheme, RawValuesAndClips) {
    struct Row {
        MacTypingTheme theme;
        const char* raw;
        const char* keys;
        const char* mouse;
    };
    const Row rows[] = {
        {MacTypingTheme::original, "o", "k1", "k5"},
        {MacTypingTheme::seriousA, "a", "ka1", "ka5"},
        {MacTypingTheme::seriousB, "b", "kb1", "kb5"},
        {MacTypingTheme::seriousC, "c", "kc1", "kc5"},
    };
    for (const Row& r : rows) {
        // These comparisons check text only while the functions return a string type. Two const
        // char* values would be compared by address.
        EXPECT_EQ(rawValue(r.theme), r.raw);
        EXPECT_EQ(macTypingThemeFromRaw(r.raw), r.theme);
        EXPECT_EQ(keysClipID(r.theme), r.keys);
        EXPECT_EQ(mouseClipID(r.theme), r.mouse);
    }
    // The lookup takes the raw letter, here "o", and not the enumerator's name.
    EXPECT_EQ(macTypingThemeFromRaw("original"), std::nullopt);
    EXPECT_EQ(macTypingThemeFromRaw(""), std::nullopt);
}

// Builds a manifest whose clips have default info, which is enough because the theme check depends
// on which IDs are present.
Diz77TypingManifest manifestWith(std::initializer_list<const char*> ids) {
    Diz77TypingManifest m;
    for (const char* id : ids) m.clipsByID.emplace(id, Diz77ClipInfo{});
    return m;
}

TEST(MacTypingTheme, AvailableThemesNeedBothClipsOfTheirPair) {
    using T = MacTypingTheme;
    const auto all = manifestWith({"k1", "k5", "ka1", "ka5", "kb1", "kb5", "kc1", "kc5"});
    EXPECT_EQ(availableTypingThemes(&all), (std::vector<T>{T::original, T::seriousA, T::seriousB, T::seriousC}));

    // Only the k and kb pairs are complete, as ka1 lacks ka5 and kc5 lacks kc1. The result follows
    // the theme order, with original first, although the kb clips are listed first.
    const auto some = manifestWith({"kb5", "kb1", "k1", "k5", "ka1", "kc5"});
    EXPECT_EQ(availableTypingThemes(&some), (std::vector<T>{T::original, T::seriousB}));

    // The original theme is not added when another pair is complete: k1 without k5 leaves seriousA
    // alone in the list.
    const auto onlyA = manifestWith({"ka1", "ka5", "k1"});
    EXPECT_EQ(availableTypingThemes(&onlyA), (std::vector<T>{T::seriousA}));

    // No pair complete, or no manifest: the original theme stands in.
    const auto halves = manifestWith({"k1", "ka5"});
    EXPECT_EQ(availableTypingThemes(&halves), (std::vector<T>{T::original}));
    EXPECT_EQ(availableTypingThemes(nullptr), (std::vector<T>{T::original}));
}

}  // namespace
}  // namespace nappaw
