// The per-frame word effects: a pushed word falls and comes back, a swatted word shakes once
// per swat of a combo; both publish their frames to the overlay and end by themselves, with
// or without a play.
#include <cmath>

#include "WebPlayWorldFixture.hpp"
#include "webplay/WebWordPhysics.hpp"

namespace nappaw::test {
namespace {

class WordEffects : public WebPlayWorldTest {
protected:
    void SetUp() override { buildWeb(); }
    // Steps until the swat is gone; answers how long it lasted and the largest tilt drawn.
    std::pair<double, double> runSwat(int swatCount) {
        const double start = loop.uptimeSeconds();
        runtime().activeWordSwat = MacWebPlayRuntime::ActiveWordSwat{
            .image = LayerImage::filled(60, 20, {0, 0, 0, 255}),
            .playgroundRect = Rect(300, 400, 60, 20),
            .coverColor = WebRgbaColor{250, 250, 250, 255},
            .directionX = -1,
            .swatCount = swatCount,
            .startAt = start,
        };
        double tilt = 0;
        while (loop.uptimeSeconds() - start < 5) {
            w().webPlayFamily().stepWebWordEffects(loop.uptimeSeconds());
            if (!runtime().activeWordSwat) break;
            if (const auto& frame = overlay().wordSwat.value()) tilt = std::max(tilt, std::abs(frame->angleDegrees));
            loop.advance(0.01);
        }
        return {loop.uptimeSeconds() - start, tilt};
    }
};

struct SwatRow {
    int count;
    double lastsSeconds;
};

class Swats : public WordEffects, public ::testing::WithParamInterface<SwatRow> {};

TEST_P(Swats, StartAThirdOfASecondApartAndEndWithTheLast) {
    const auto [lasted, tilt] = runSwat(GetParam().count);
    EXPECT_NEAR(lasted, GetParam().lastsSeconds, 0.015);
    EXPECT_GT(tilt, 0);
    EXPECT_LE(tilt, 8);
    EXPECT_FALSE(overlay().wordSwat.value());
}

// One swat lasts 0.48 s; a combo adds 0.34 s per extra swat, at most two extras.
INSTANTIATE_TEST_SUITE_P(Counts, Swats,
                         ::testing::Values(SwatRow{1, 0.48}, SwatRow{2, 0.82}, SwatRow{3, 1.16}, SwatRow{7, 1.16}));

TEST_F(WordEffects, EachSwatOfAComboStartsOverAndHitsHarder) {
    const double start = loop.uptimeSeconds();
    runtime().activeWordSwat = MacWebPlayRuntime::ActiveWordSwat{
        .playgroundRect = Rect(300, 400, 60, 20), .directionX = 1, .swatCount = 3, .startAt = start};
    for (const auto& [at, swat] : {std::pair{0.1, 0}, std::pair{0.44, 1}, std::pair{0.78, 2}, std::pair{0.95, 2}}) {
        w().webPlayFamily().stepWebWordEffects(start + at);
        const auto frame = overlay().wordSwat.value();
        ASSERT_TRUE(frame) << at;
        const WebWordSwatSample expected =
            WebWordSwatPhysics::sample(at - 0.34 * swat, 1, std::min(0.72 + 0.14 * swat, 1.0));
        EXPECT_NEAR(frame->offsetX, expected.offsetX, 1e-9) << at;
        EXPECT_NEAR(frame->offsetY, expected.offsetY, 1e-9) << at;
    }
}

TEST_F(WordEffects, AWordDropOutlivesItsPlayAndClearsItselfWhenItHasComeBack) {
    ASSERT_EQ(runtime().phase, MacWebPlayRuntime::Phase::idle);
    const LayerImage word = LayerImage::filled(60, 20, {0, 0, 0, 255});
    runtime().activeWordDrop = MacWebPlayRuntime::ActiveWordDrop{
        .image = word,
        .playgroundRect = Rect(300, 400, 60, 20),
        .coverColor = WebRgbaColor{250, 250, 250, 255},
        .directionX = 1,
        .bounceDropY = 40,
        .restoreDelay = 2,
        .startAt = loop.uptimeSeconds(),
    };
    stepEffectsFor(0.6);
    const auto frame = overlay().wordDrop.value();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->playgroundRect, Rect(300, 400, 60, 20));
    EXPECT_EQ(frame->coverColor, (WebRgbaColor{250, 250, 250, 255}));
    EXPECT_TRUE(sameWebPicture(frame->image, word));
    EXPECT_GT(frame->offsetY, 0);  // falling
    // 1.2 s of fall, 2 s away, 0.35 s back.
    stepEffectsFor(2.9);
    EXPECT_TRUE(overlay().wordDrop.value());
    stepEffectsFor(0.1);
    EXPECT_FALSE(overlay().wordDrop.value());
    EXPECT_FALSE(runtime().activeWordDrop);
}

TEST_F(WordEffects, TheWordEffectsKeepTheMotionLoopBusyUntilTheyEnd) {
    EXPECT_FALSE(w().webPlayFamily().webPlayKeepsLoopBusy());
    runtime().activeWordSwat =
        MacWebPlayRuntime::ActiveWordSwat{.playgroundRect = Rect(1, 1, 30, 10), .startAt = loop.uptimeSeconds()};
    EXPECT_TRUE(w().webPlayFamily().webPlayKeepsLoopBusy());
    stepEffectsFor(0.6);
    EXPECT_FALSE(w().webPlayFamily().webPlayKeepsLoopBusy());
}

}  // namespace
}  // namespace nappaw::test
