/*
 * Pins down the numbers behind the picture poses without drawing anything. Each test builds an
 * input with `in`, sets the odd extra field such as lean, seed or time, and compares results with
 * fixed values. The checks follow the order of the calculation: the squash a state asks for, the
 * picture chosen from state and squash, then scale, tilt, breathing and offset. Tolerances of 1e-9
 * or 1e-12 allow for rounding only, so a changed constant shows up as a failure.
 */
#include "characters/view/PhotoArtGeometry.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace nappaw {
namespace {

using S = CharacterState;
using K = PhotoArtKind;

// Fields not set here keep their defaults, so a test that depends on time, seed or lean must set
// it on the returned value.
CharacterInput in(S state, double squash = 0, bool live = false) {
    CharacterInput input;
    input.state = state;
    input.frame.squash = squash;
    input.isLive = live;
    return input;
}

TEST(PoseSquash, NominalLiveAndDeflated) {
    struct Case {
        S state;
        double squash;
        bool live;
        double expected;
    };
    // A state gives a least amount, and a larger frame squash wins: squished turns 0 into 0.45 but
    // leaves 0.7. Idle changes only near its thresholds: 0.2 stays, 0.3 becomes 0.45, and -0.33
    // becomes -0.35. Live squished adds nothing, while live deflated turns -0.9 into 0.85.
    const std::vector<Case> cases = {
        {S::squished, 0, false, 0.45},  {S::hit, 0.2, false, 0.45},     {S::squished, 0.7, false, 0.7},
        {S::stretched, 0, false, -0.35}, {S::stretched, 0.5, false, 0.5}, // sign kept when larger
        {S::glassPress, 0, false, 0.55}, {S::glassBump, 0, false, 0.6},  {S::deflated, -0.9, false, -0.9},
        {S::deflated, -0.9, true, 0.85}, {S::deflated, 0.95, true, 0.95}, {S::squished, 0, true, 0},
        {S::stretchYawn, 0.1, false, -0.25}, {S::happy, 0.13, false, 0.13}, {S::idle, 0.3, false, 0.45},
        {S::idle, -0.4, false, -0.4},    {S::idle, -0.33, false, -0.35}, {S::idle, 0.2, false, 0.2},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(poseSquash(in(c.state, c.squash, c.live)), c.expected) << rawValue(c.state) << ' ' << c.squash;
}

TEST(PhotoArtChoice, IdleThresholdsAndStateTables) {
    // The idle limits are tested from both sides: 0.26 and -0.32 still sit, while 0.27 and -0.33
    // switch picture.
    EXPECT_EQ(photoart::artChoice(in(S::idle, 0.26), K::eleven).image, "ElevenPhotoArtSit");
    EXPECT_EQ(photoart::artChoice(in(S::idle, -0.32), K::zodu).image, "ZoduPhotoArtSit");
    EXPECT_EQ(photoart::artChoice(in(S::idle, 0.27), K::zodu), (photoart::ArtChoice{"ZoduPhotoArtDown", 0.62}));
    EXPECT_EQ(photoart::artChoice(in(S::idle, -0.33), K::eleven), (photoart::ArtChoice{"ElevenPhotoArtStretch", 0.9}));
    EXPECT_EQ(photoart::artChoice(in(S::sulk), K::eleven).image, "ElevenPhotoArtLoaf");
    EXPECT_EQ(photoart::artChoice(in(S::sulk), K::zodu).image, "ZoduPhotoArtEarsBack");
    EXPECT_EQ(photoart::artChoice(in(S::angry), K::zodu), (photoart::ArtChoice{"ZoduPhotoArtBack", 0.8}));
    EXPECT_EQ(photoart::artChoice(in(S::dozing), K::eleven), (photoart::ArtChoice{"ElevenPhotoArtCurl", 0.5}));
    EXPECT_EQ(photoart::artChoice(in(S::poke), K::emoji), (photoart::ArtChoice{"EmojiArtPressFace", 0, 1.07, 0}));
    EXPECT_EQ(photoart::artChoice(in(S::glassBump), K::emoji), (photoart::ArtChoice{"EmojiArtPressFace", 0, 1.07, 0.2}));
    EXPECT_EQ(photoart::artChoice(in(S::stretchYawn), K::emoji), (photoart::ArtChoice{"EmojiArtStretch", 0, 1.1, -0.3}));
    EXPECT_EQ(photoart::artChoice(in(S::idle, 0.26), K::emoji).image, "EmojiArtIdle");
}

TEST(PhotoArtLayout, SquashedElevenAndLiveAndDeflated) {
    auto eleven = photoart::layout(in(S::squished), K::eleven, 100);
    EXPECT_EQ(eleven.art.image, "ElevenPhotoArtLoaf");
    // 1.117 is 1 + 0.26 * 0.45 and 0.847 is 1 - 0.34 * 0.45, with 0.45 being the squished pose's
    // squash.
    EXPECT_NEAR(eleven.scaleX, 1.117, 1e-9);
    EXPECT_NEAR(eleven.scaleY, 0.847, 1e-9);
    EXPECT_NEAR(eleven.shadowWidth, 1.117 * 0.62 * 100, 1e-9);

    auto live = photoart::layout(in(S::squished, 0, true), K::eleven, 100);
    EXPECT_EQ(live.art.image, "ElevenPhotoArtLoaf");
    EXPECT_DOUBLE_EQ(live.scaleX, 1.0);
    EXPECT_DOUBLE_EQ(live.scaleY, 1.0);

    auto deflated = photoart::layout(in(S::deflated, -0.9), K::eleven, 100);
    // By the same two factors, these scales match a squash of -0.75, not the -0.9 passed in.
    EXPECT_NEAR(deflated.scaleX, 0.805, 1e-9);
    EXPECT_NEAR(deflated.scaleY, 1.255, 1e-9);
    EXPECT_DOUBLE_EQ(photoart::deformation(in(S::deflated, -0.9, true), K::eleven), 0.85);

    auto emoji = photoart::layout(in(S::squished), K::emoji, 100);
    // For the emoji the same factors give -0.15, so squished makes this picture narrower and
    // taller.
    EXPECT_NEAR(emoji.scaleX, 0.961, 1e-9);
    EXPECT_NEAR(emoji.scaleY, 1.051, 1e-9);

    // Zodu's size never follows the squash.
    auto zodu = photoart::layout(in(S::squished, 0.8), K::zodu, 100);
    EXPECT_DOUBLE_EQ(zodu.scaleX, 1.0);
    EXPECT_DOUBLE_EQ(zodu.scaleY, 1.0);
    EXPECT_NEAR(zodu.offsetY, -2.0, 1e-12);
}

TEST(PhotoArtLayout, TiltParityWakingWobbleAndBreathing) {
    CharacterInput press = in(S::glassPress);
    press.frame.lean = 0.5;
    // Lean 0.5 gives 3 degrees; an even seed adds 4 and an odd one takes 4 away.
    press.seed = 2;
    EXPECT_DOUBLE_EQ(photoart::layout(press, K::eleven, 100).rotationDegrees, 3 + 4);
    press.seed = 3;
    EXPECT_DOUBLE_EQ(photoart::layout(press, K::eleven, 100).rotationDegrees, 3 - 4);
    EXPECT_DOUBLE_EQ(photoart::tiltDegrees(press, K::emoji), -3);

    CharacterInput waking = in(S::waking);
    waking.t = 0.1;
    waking.seed = 1;
    EXPECT_EQ(photoart::tiltDegrees(waking, K::zodu), 0.0);
    waking.isLive = true;
    EXPECT_NEAR(photoart::tiltDegrees(waking, K::zodu), 3 * std::sin(0.9), 1e-12);

    // Both values lie just inside the sitting range, so breathing must still apply there.
    for (double squash : {0.26, -0.32}) {
        CharacterInput calm = in(S::idle, squash);
        calm.t = 0.4;
        EXPECT_NEAR(photoart::breathingScale(calm, K::eleven), 1.012, 1e-12);
        EXPECT_NEAR(photoart::breathingScale(calm, K::emoji), 1.012, 1e-12);
    }
    CharacterInput happy = in(S::happy);
    happy.t = 0.4;
    EXPECT_NEAR(photoart::breathingScale(happy, K::zodu), 1.012, 1e-12);
    EXPECT_EQ(photoart::breathingScale(happy, K::emoji), 1.0);
}

TEST(PhotoArtLayout, EmojiHappyHopOnlyWhenLive) {
    CharacterInput happy = in(S::happy, 0, true);
    happy.t = std::numbers::pi / 8;  // |sin(4t)| = 1
    EXPECT_NEAR(photoart::layout(happy, K::emoji, 100).offsetY, -2 - 5, 1e-9);
    happy.isLive = false;
    EXPECT_NEAR(photoart::layout(happy, K::emoji, 100).offsetY, -2, 1e-9);
}

}  // namespace
}  // namespace nappaw
