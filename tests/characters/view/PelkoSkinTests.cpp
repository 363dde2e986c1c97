/*
 * Pins the numbers behind the drawn blob without painting it. The body shape tests read points
 * straight from the painter path for a given rectangle, compression and lean. The character tests
 * follow an input to its mood, squash and breathing, and the last one fixes the skin's identity.
 */
#include "characters/view/PelkoSkin.hpp"

#include <gtest/gtest.h>

namespace nappaw {
namespace {

using S = CharacterState;
using Mood = PelkoCharacter::Mood;

// A path starts with one move element and each cubic curve adds three, two control points and an
// end point. Elements 0, 3, 6 and 9 therefore lie on the outline, and those between only bend it.
void expectPoint(const QPainterPath& path, int index, double x, double y) {
    const auto e = path.elementAt(index);
    EXPECT_NEAR(e.x, x, 1e-3) << "element " << index;
    EXPECT_NEAR(e.y, y, 1e-3) << "element " << index;
}

TEST(PelkoBodyShape, RestingOutlineThroughItsFourPoints) {
    const QPainterPath path = PelkoBodyShape{}.path(QRectF(0, 0, 120, 100));
    expectPoint(path, 0, 60, 0);
    expectPoint(path, 1, 90.156, 0);
    expectPoint(path, 2, 117.018, 22.385);
    // The right side at half height is at x 120. The control points around it sit at 117.018 above
    // and 122.982 below, so the outline leans outwards towards the bottom.
    expectPoint(path, 3, 120, 50);
    expectPoint(path, 4, 122.982, 77.615);
    expectPoint(path, 5, 96.120, 100);
    expectPoint(path, 6, 60, 100);
    expectPoint(path, 9, 0, 50);
}

TEST(PelkoBodyShape, CompressionAndClamp) {
    const QPainterPath squashed = PelkoBodyShape{0.45, 0, 0}.path(QRectF(0, 0, 100, 100));
    // The bottom stays at 100 while the half height shrinks from 50 to 42.35, so the whole loss
    // shows at the top. The half width grows from 50 to 55.85.
    expectPoint(squashed, 0, 50, 15.3);                    // top = 100 − 2 × 42.35
    expectPoint(squashed, 3, 50 + 55.85, 100 - 42.35);     // rx = 55.85 at the centre line
    const QPainterPath over = PelkoBodyShape{3, 0, 0}.path(QRectF(0, 0, 100, 100));
    const QPainterPath one = PelkoBodyShape{1, 0, 0}.path(QRectF(0, 0, 100, 100));
    // A compression of 3 must give the same outline as 1, element by element.
    for (int i = 0; i < one.elementCount(); ++i) expectPoint(over, i, one.elementAt(i).x, one.elementAt(i).y);
}

TEST(PelkoBodyShape, FlatBodyHasNoTaperButShears) {
    // Under 1 point tall: no taper; the lean shears by W × lean × 0.22 × (bottom − y).
    const QPainterPath flat = PelkoBodyShape{0, 0.5, 0}.path(QRectF(0, 0, 100, 0.8));
    const double ry = 0.4;
    // With the numbers put in, 100 × 0.5 × 0.22 × 0.4 is 4.4, so the right point moves from 100 to
    // 104.4.
    expectPoint(flat, 3, 100 + 100 * 0.5 * 0.22 * ry, ry);
}

TEST(PelkoCharacter, MoodsOfEveryState) {
    const std::vector<std::pair<S, Mood>> cases = {
        {S::idle, Mood::idle},         {S::squished, Mood::squished}, {S::glassPress, Mood::squished},
        {S::angry, Mood::squished},    {S::hit, Mood::squished},      {S::stretched, Mood::falling},
        {S::sulk, Mood::falling},      {S::deflated, Mood::falling},  {S::happy, Mood::happy},
        {S::visitIn, Mood::happy},     {S::dozing, Mood::sleepy},     {S::waking, Mood::waking},
        {S::stretchYawn, Mood::waking}, {S::poke, Mood::idle},
    };
    for (auto [state, mood] : cases) {
        CharacterInput input;
        input.state = state;
        EXPECT_EQ(PelkoCharacter::moodFor(input), mood) << rawValue(state);
    }
}

TEST(PelkoCharacter, SquashBreathingAndCompressionFromTheInput) {
    CharacterInput squished;
    squished.state = S::squished;
    const auto blob = PelkoCharacter::fromInput(squished, 100);
    // The frame is at rest here, so the 0.45 comes from the state alone.
    EXPECT_DOUBLE_EQ(blob.squash(), 0.45);
    EXPECT_DOUBLE_EQ(blob.compression(), 0.45);
    EXPECT_NEAR(blob.shadowWidth(), 82.8, 1e-9);
    EXPECT_NEAR(blob.centreDrop(), 5.967, 1e-3);
    EXPECT_TRUE(blob.breathing());

    squished.isLive = true;
    const auto live = PelkoCharacter::fromInput(squished, 100);
    // A live input drops the state's own squash and its breathing, leaving the shape to the frame,
    // but keeps the mood.
    EXPECT_DOUBLE_EQ(live.compression(), 0.0);
    EXPECT_EQ(live.mood(), Mood::squished);
    EXPECT_FALSE(live.breathing());

    CharacterInput stretched;
    stretched.state = S::stretched;
    EXPECT_DOUBLE_EQ(PelkoCharacter::fromInput(stretched, 100).squash(), 0.0);
    stretched.frame.squash = -0.5;
    // The frame's squash reaches the compression unchanged, also when it is negative and the input
    // is not live.
    EXPECT_DOUBLE_EQ(PelkoCharacter::fromInput(stretched, 100).compression(), -0.5);

    CharacterInput dozing;
    dozing.state = S::dozing;
    EXPECT_FALSE(PelkoCharacter::fromInput(dozing, 100).breathing());
}

TEST(PelkoCharacter, BreathingSwingsOverTwoPointEightSeconds) {
    JellyFrame rest;
    // One breath rises from 0 to 1 in 1.4 seconds and is back at 0 after 2.8, passing the half at
    // 0.7.
    auto at = [&](double t) { return PelkoCharacter(Mood::idle, 0, rest, 100, true, t).breatheAmount(); };
    EXPECT_NEAR(at(0), 0, 1e-12);
    EXPECT_NEAR(at(0.7), 0.5, 1e-12);
    EXPECT_NEAR(at(1.4), 1, 1e-12);
    EXPECT_NEAR(at(2.8), 0, 1e-9);
    // Taken at 1.4, where a breathing pet is at its peak, so the zero can only come from the flag.
    EXPECT_EQ(PelkoCharacter(Mood::idle, 0, rest, 100, false, 1.4).breatheAmount(), 0.0);
}

TEST(PelkoSkinValue, IdentityAndBasicStates) {
    PelkoSkin skin;
    EXPECT_EQ(skin.id(), "builtin.pelko");
    EXPECT_EQ(skin.displayName(), "Tobbit");
    // With only the basic states supported, a view has to map a state such as hit before it asks
    // this skin to draw.
    EXPECT_EQ(skin.supportedStates(), CharacterStates::basicStates());
}

}  // namespace
}  // namespace nappaw
