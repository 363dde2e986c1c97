/*
 * Checks the skin in two layers. The static functions of Diz77ArtCharacter are tested on plain
 * values: which picture a state gets and at what size, which blink overlay goes with it, and how
 * it breathes, tilts and hops. The Diz77ArtRender fixture then writes small pictures to a
 * temporary folder, loads them through ArtImageLibrary and measures the rendered views by their
 * opaque pixels. The expected positions there follow from the foot point and from sizes given as
 * factors of kSize.
 */
#include "clips/view/Diz77ArtSkin.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "clips/view/ArtImageLibrary.hpp"
#include "clips/view/RenderProbe.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {
namespace {

using S = CharacterState;
using testing::FixtureArt;

// Sets only the state and squash; tests that need a time, seed or live flag set them on the
// result.
CharacterInput inputOf(S state, double squash = 0) {
    CharacterInput input;
    input.state = state;
    input.frame.squash = squash;
    return input;
}

// An expected value gives the picture's name and its size as a factor of the character size, where
// 0.98 means 98 units at size 100. Rows without the last two numbers expect their defaults.
struct PlacementCase {
    S state;
    double squash;
    PetViewEnvironment env;
    Diz77ArtPlacement expected;
};

// The v5 flag has an effect only together with landingLayout, so this helper always sets the
// layout.
PetViewEnvironment landing(bool v5 = false) {
    PetViewEnvironment env;
    env.landingLayout = true;
    env.useV5SitArt = v5;
    return env;
}

TEST(Diz77ArtPlacement, PlainAndLandingTables) {
    // The held pose wins over both the state and the landing layout: the last row is dozing, yet
    // expects the scruff picture. Squash changes the picture in the idle rows, while waking at 0.9
    // keeps sitting.
    PetViewEnvironment held;
    held.heldPose = true;
    held.landingLayout = true;
    PetViewEnvironment plainV5;
    plainV5.useV5SitArt = true;
    const std::vector<PlacementCase> cases = {
        {S::idle, 0, {}, {"Diz77V4ArtSit", 0.98}},
        {S::idle, 0.26, {}, {"Diz77V4ArtSit", 0.98}},  // strictly greater
        {S::idle, 0.27, {}, {"Diz77V4ArtLoaf", 0.8}},
        {S::idle, -0.32, {}, {"Diz77V4ArtSit", 0.98}},
        {S::idle, -0.33, {}, {"Diz77V4ArtLoaf", 0.62}},
        {S::waking, 0.9, {}, {"Diz77V4ArtSit", 0.98}},
        {S::hit, 0, {}, {"Diz77V4ArtLoaf", 0.8}},
        {S::stretched, 0, {}, {"Diz77V4ArtLoaf", 0.62}},
        {S::visitIn, 0, {}, {"Diz77V4ArtMaster", 0.98}},
        {S::dozing, 0, {}, {"Diz77V4ArtCurlSleep", 0.55}},
        {S::poke, 0, {}, {"Diz77V4ArtStand", 0.78}},
        {S::idle, 0, plainV5, {"Diz77V4ArtSit", 0.98}},  // v5 art only in the landing layout
        {S::idle, 0, landing(), {"Diz77V4ArtSit", 1.009, 0.0013, 0}},
        {S::idle, 0, landing(true), {"Diz77V5ArtSit", 0.98229, -0.00114, 0.00687}},
        {S::waking, 0.9, landing(true), {"Diz77V5ArtSit", 0.98229, -0.00114, 0.00687}},
        {S::idle, 0.5, landing(true), {"Diz77V4ArtLoaf", 0.8}},
        {S::idle, -0.5, landing(), {"Diz77V4ArtLoaf", 0.62}},
        {S::dozing, 0, landing(), {"Diz77V4ArtCurlSleep", 0.6, -0.0417, 0}},
        {S::glassBump, 0, landing(), {"Diz77V4ArtMaster", 0.98}},
        {S::dozing, 0, held, {"Diz77ArtScruff", 1.12}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Diz77ArtCharacter::placement(inputOf(c.state, c.squash), c.env), c.expected)
            << rawValue(c.state) << " squash " << c.squash;
    }
}

TEST(Diz77ArtPlacement, BlinkOverlayFollowsThePicture) {
    // The requested overlay is named after the V4 sit picture, whatever is being shown. The result
    // keeps its blink ending and puts the shown picture's name in front; with the curled picture,
    // or without a request, there is none.
    const std::optional<std::string> half = "Diz77V4ArtSitBlinkHalf";
    EXPECT_EQ(Diz77ArtCharacter::blinkOverlayName("Diz77V4ArtSit", half), half);
    EXPECT_EQ(Diz77ArtCharacter::blinkOverlayName("Diz77V5ArtSit", half), "Diz77V5ArtSitBlinkHalf");
    EXPECT_EQ(Diz77ArtCharacter::blinkOverlayName("Diz77V4ArtLoaf", half), "Diz77V4ArtLoafBlinkHalf");
    EXPECT_EQ(Diz77ArtCharacter::blinkOverlayName("Diz77V4ArtStand", std::string("Diz77V4ArtSitBlinkClosed")),
              "Diz77V4ArtStandBlinkClosed");
    EXPECT_EQ(Diz77ArtCharacter::blinkOverlayName("Diz77V4ArtCurlSleep", half), std::nullopt);
    EXPECT_EQ(Diz77ArtCharacter::blinkOverlayName("Diz77V4ArtSit", std::nullopt), std::nullopt);
}

TEST(Diz77ArtPlacement, HasBlinkArtReadsThePlainTable) {
    // Seven states are expected to have no blink art. Two of them, visitIn and dozing, show the
    // master and curled pictures in the plain table.
    for (S state : kAllCharacterStates) {
        const bool expected = state != S::happy && state != S::glassPress && state != S::glassBump &&
                              state != S::stretchYawn && state != S::visitOut && state != S::visitIn &&
                              state != S::dozing;
        EXPECT_EQ(hasBlinkArt(state), expected) << rawValue(state);
    }
}

TEST(Diz77ArtMotion, BreathingTiltAndHop) {
    // A squash of -0.32 is the last value that still shows the sit picture, so breathing has to
    // work right up to that limit.
    CharacterInput calm = inputOf(S::idle, -0.32);
    calm.t = 0.4;  // a quarter of the 1.6 s breath
    EXPECT_NEAR(Diz77ArtCharacter::breathingFactor(calm), 1.012, 1e-12);
    calm.isLive = true;
    EXPECT_EQ(Diz77ArtCharacter::breathingFactor(calm), 1.0);
    // At 0.3 the squash is past 0.26 and the loaf is shown, which must not breathe even at the
    // same moment of the cycle.
    CharacterInput loaf = inputOf(S::idle, 0.3);
    loaf.t = 0.4;
    EXPECT_EQ(Diz77ArtCharacter::breathingFactor(loaf), 1.0);

    // The seed chooses the side a bump leans to, with the same 8 degrees either way.
    CharacterInput bump = inputOf(S::glassBump);
    bump.seed = 4;
    EXPECT_EQ(Diz77ArtCharacter::stateTiltDegrees(bump), 8.0);
    bump.seed = 7;
    EXPECT_EQ(Diz77ArtCharacter::stateTiltDegrees(bump), -8.0);
    EXPECT_EQ(Diz77ArtCharacter::stateTiltDegrees(inputOf(S::sulk)), -6.0);

    CharacterInput stretched = inputOf(S::stretched);
    EXPECT_NEAR(Diz77ArtCharacter::hopPt(stretched, 100), 10.0, 1e-9);  // u = 0: 0.1 × s × 1.0
    // A NaN time must count as the start of the state; otherwise it would spread into the drawing
    // position.
    stretched.stateTime = std::nan("");
    EXPECT_NEAR(Diz77ArtCharacter::hopPt(stretched, 100), 10.0, 1e-9);
    stretched.stateTime = 10;
    // Long after the start the hop has settled at 0.06 of the size rather than returning to zero.
    EXPECT_NEAR(Diz77ArtCharacter::hopPt(stretched, 100), 6.0, 1e-6);
    EXPECT_EQ(Diz77ArtCharacter::hopPt(inputOf(S::idle, 0), 100), 0.0);
}

// Members are built in this order and destroyed in reverse: the folder on disk must exist before
// its path is taken, and it is removed only after the skin and library are gone.
struct Diz77ArtRender : ::testing::Test {
    FixtureArt art;
    DirectoryResourceFolder folder{art.dir()};
    std::shared_ptr<ArtImageLibrary> images = std::make_shared<ArtImageLibrary>(folder);
    Diz77ArtSkin skin{images};
    static constexpr double kSize = 100;
    // The x of 100 is the middle of the 200-pixel canvas. The mirror comparison flips the whole
    // image, so a foot point off the middle would make even a correct mirrored draw mismatch.
    const QPointF foot{100, 170};

    // Runs after the members are built, so the library has to find pictures written after its
    // construction. No blink overlays are added; a test that needs one writes it itself.
    void SetUp() override {
        for (const char* name : {"Diz77V4ArtSit", "Diz77V4ArtLoaf", "Diz77V4ArtMaster", "Diz77V4ArtCurlSleep",
                                 "Diz77V4ArtStand", "Diz77ArtScruff", "Diz77V5ArtSit"})
            art.addPicture(name);
    }
    QImage render(const CharacterInput& input, const PetViewEnvironment& env = {}, PetFacing facing = PetFacing::right) {
        return testing::renderView(*skin.makeView(input, kSize), QSize(200, 200), foot, env, facing);
    }
};

TEST_F(Diz77ArtRender, EveryPoseIsDrawnCentredOnTheFootLineAndMirrors) {
    for (S state : kAllCharacterStates) {
        const QImage right = render(inputOf(state));
        const auto p = testing::probe(right);
        // Stops here when too little is drawn, since the box measured below would then say
        // nothing.
        ASSERT_GT(p.opaque, 400) << rawValue(state);
        // A tilted pose leans about the foot point, so its box shifts a little sideways.
        const double tilt = std::abs(Diz77ArtCharacter::stateTiltDegrees(inputOf(state)));
        // An upright pose may be 1.5 pixels off; a bump tilted by 8 degrees gets 1.5 + 6 = 7.5.
        EXPECT_NEAR(p.centreX(), foot.x(), 1.5 + 0.75 * tilt) << rawValue(state);
        EXPECT_NEAR(p.bottomEdge(), foot.y(), 1.0) << rawValue(state);  // the shadow sits on the foot line
        EXPECT_LE(p.bounds.top(), foot.y() - 0.5 * kSize) << rawValue(state);
        const QImage left = render(inputOf(state), {}, PetFacing::left);
        // A symmetric drawing would pass the mirror check below even if facing were ignored, so
        // handedness is required first.
        EXPECT_TRUE(testing::isAsymmetric(right)) << rawValue(state);
        EXPECT_LT(testing::mirrorMismatch(right, left), 0.01) << rawValue(state);
    }
}

TEST_F(Diz77ArtRender, PlainFrameClipsAndLandingLayoutReachesAbove) {
    CharacterInput held = inputOf(S::idle);
    PetViewEnvironment env;
    env.heldPose = true;  // 1.12 s tall: taller than the 0.98 s box
    const auto clipped = testing::probe(render(held, env));
    // The plain box ends 98 pixels above the foot line, at y 72, with one pixel allowed for
    // rounding.
    EXPECT_GE(clipped.bounds.top(), foot.y() - 0.98 * kSize - 1);
    env.landingLayout = true;
    const auto tall = testing::probe(render(held, env));
    // Unclipped, 112 pixels reach up to about y 58, so the top must lie above y 65.
    EXPECT_LT(tall.bounds.top(), foot.y() - 1.05 * kSize);
}

TEST_F(Diz77ArtRender, MissingPictureDrawsOnlyTheShadowAndExternalShadowNothing) {
    FixtureArt empty;
    DirectoryResourceFolder emptyFolder{empty.dir()};
    // A skin of its own over an empty folder, because the fixture's skin would find its pictures.
    Diz77ArtSkin bare{std::make_shared<ArtImageLibrary>(emptyFolder)};
    const QImage image = testing::renderView(*bare.makeView(inputOf(S::idle), kSize), QSize(200, 200), foot);
    const auto p = testing::probe(image);
    EXPECT_GT(p.opaque, 0);
    EXPECT_LE(p.bounds.height(), 0.07 * kSize + 1);
    PetViewEnvironment env;
    // With no picture to draw, any pixel left would be the shadow; the check above has shown that
    // it is otherwise drawn.
    env.externalContactShadow = true;
    EXPECT_EQ(testing::probe(testing::renderView(*bare.makeView(inputOf(S::idle), kSize), QSize(200, 200), foot, env)).opaque, 0);
}

TEST_F(Diz77ArtRender, BlinkOverlayIsDrawnOverTheSitArt) {
    // The overlay has the same 60 by 50 size as the fixture pictures. Its 15 by 10 blue patch is
    // 150 pixels, or roughly 576 when enlarged like the sit art from 50 to 98 pixels high, well
    // over the 100 asked for.
    QImage eyes(60, 50, QImage::Format_ARGB32);
    eyes.fill(Qt::transparent);
    for (int y = 10; y < 20; ++y)
        for (int x = 35; x < 50; ++x) eyes.setPixelColor(x, y, QColor(0, 0, 255));
    art.addFile("Diz77V4ArtSitBlinkClosed.png", eyes);
    PetViewEnvironment env;
    env.eyeOverlay = "Diz77V4ArtSitBlinkClosed";
    const QImage image = render(inputOf(S::idle), env);
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The fixture's orange has a blue value of 40 and a red of 200, so only the overlay
            // can be counted.
            if (c.blue() > 200 && c.red() < 50) ++blue;
        }
    EXPECT_GT(blue, 100);
    // The curled pose has no blink art: no overlay.
    const QImage curled = render(inputOf(S::dozing), env);
    for (int y = 0; y < curled.height(); ++y)
        for (int x = 0; x < curled.width(); ++x) ASSERT_LT(curled.pixelColor(x, y).blue(), 200);
}

TEST(Diz77ArtSkinValue, IdentityAndStates) {
    // No library is given, so these three calls must answer without reaching for pictures.
    Diz77ArtSkin skin{nullptr};
    EXPECT_EQ(skin.id(), "builtin.77art");
    EXPECT_EQ(skin.displayName(), "77");
    EXPECT_EQ(skin.supportedStates().size(), 16u);
}

}  // namespace
}  // namespace nappaw
