/*
 * Checks which rectangles the capturer reads, refuses or drops, and which device pixels end up in
 * the picture, against a fake source and a hand-driven run loop. The fixture's displays, painted
 * rectangles and password field reach the capturer through provider callbacks, so a test changes a
 * member and asks again. The fake source lists what it was asked in `requests`, so an empty list
 * shows that a rectangle was refused unread. Answers wait for the loop: start() leaves them
 * pending, capture() runs the loop and returns the picture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/fake/FakeScreenSliceSource.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "webplay/scan/MacScreenSliceCapturer.hpp"

namespace nappaw {
namespace {

// A pixel that tells where it was on the fake screen.
BgraPixel pixelAt(int x, int y) {
    // Blue and green hold the low bytes of x and y, and red holds the next four bits of x below
    // those of y. Pixel (1200, 100) is blue 0xB0, green 0x64, red 0x04. Coordinates stay distinct
    // up to 4095, well past the 2400 × 1300 fake screen.
    return {static_cast<std::uint8_t>(x & 0xff), static_cast<std::uint8_t>(y & 0xff),
            static_cast<std::uint8_t>(((x >> 8) & 0x0f) | ((y >> 8) << 4)), 0xff};
}

LayerImage addressedScreen(int w, int h) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const BgraPixel p = pixelAt(x, y);
            auto* o = &bytes[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
            o[0] = p.b;
            o[1] = p.g;
            o[2] = p.r;
            o[3] = p.a;
        }
    return LayerImage::fromPixels(w, h, static_cast<std::size_t>(w) * 4, std::move(bytes));
}

class CaptureFixture : public ::testing::Test {
protected:
    CaptureFixture() {
        // Large enough for both layouts used below: two 1000 × 800 screens side by side, and one
        // 1000 × 600 screen at 2×, which is 2000 × 1200 pixels.
        source.screen = addressedScreen(2400, 1300);
        // Each display is its frame in points, the device pixel its top left corner lies at, and
        // its pixels per point.
        displays = {{Rect{0, 0, 1000, 800}, Point{0, 0}, 1}, {Rect{1000, 0, 1000, 800}, Point{1000, 0}, 1}};
        makeCapturer();
    }

    // The providers capture `this` and return the members as they are at the time of the call, so
    // changing a member needs no new capturer.
    void makeCapturer() {
        MacScreenSliceCapturer::Providers providers;
        providers.displays = [this] { return displays; };
        providers.ownPaintedRects = [this] { return painted; };
        providers.focusedPasswordRect = [this] { return passwordField; };
        capturer = std::make_unique<MacScreenSliceCapturer>(loop, source, std::move(providers));
    }

    // `called` is kept apart from `picture` because an empty picture is a real answer, namely a
    // refusal or a failure.
    struct Outcome {
        bool called = false;
        std::optional<LayerImage> picture;
    };
    // The completion shares ownership of the outcome, so a late call still writes to live memory.
    // The two checks hold for every capture in these tests: one answer at most, and none before
    // captureSlice returns, not even for a refusal.
    std::shared_ptr<Outcome> start(Rect rect, std::vector<std::uint32_t> windows = {}) {
        auto outcome = std::make_shared<Outcome>();
        capturer->captureSlice(rect, std::move(windows), [outcome](std::optional<LayerImage> picture) {
            EXPECT_FALSE(outcome->called) << "completion called twice";
            outcome->called = true;
            outcome->picture = std::move(picture);
        });
        EXPECT_FALSE(outcome->called) << "completion called before captureSlice returned";
        return outcome;
    }
    // Needs a source that answers while the loop runs. With `holdReplies` set the check on
    // `called` would fail, so those tests use start() and run the loop themselves.
    std::optional<LayerImage> capture(Rect rect, std::vector<std::uint32_t> windows = {}) {
        auto outcome = start(rect, std::move(windows));
        loop.runPending();
        EXPECT_TRUE(outcome->called);
        return outcome->picture;
    }

    ManualRunLoop loop;
    FakeScreenSliceSource source{loop};
    std::vector<SliceDisplay> displays;
    std::vector<Rect> painted;
    std::optional<Rect> passwordField;
    // Declared last so that it is destroyed first, while the loop, the source and the members its
    // providers read still exist.
    std::unique_ptr<MacScreenSliceCapturer> capturer;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct LimitCase {
    Rect rect;
    bool captured;
};

TEST_F(CaptureFixture, RectanglesOutsideTheLimitsAreRefusedUnread) {
    // The bounds themselves pass: 8 × 4 is the smallest slice and 640 × 320 the largest, and one
    // point beyond either is refused. The negative width is refused rather than turned round into
    // a valid 100 × 50 slice.
    const LimitCase cases[] = {
        {{100, 100, 641, 100}, false}, {{100, 100, 7, 100}, false},   {{100, 100, 100, 3}, false},
        {{100, 100, 100, 321}, false}, {{kNaN, 100, 100, 50}, false}, {{100, 100, kInf, 50}, false},
        {{300, 100, -100, 50}, false}, {{100, 100, 0, 0}, false},     {{100, 100, 8, 4}, true},
        {{100, 100, 640, 320}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.minX() << "," << c.rect.minY() << " " << c.rect.width() << "x"
                                        << c.rect.height());
        source.requests.clear();
        const auto picture = capture(c.rect);
        EXPECT_EQ(picture.has_value(), c.captured);
        EXPECT_EQ(source.requests.size(), c.captured ? 1u : 0u);
        if (picture) {
            // Both screens have ratio 1 here, so the picture has as many pixels as the rectangle
            // has points.
            EXPECT_EQ(picture->width(), std::lround(c.rect.width()));
            EXPECT_EQ(picture->height(), std::lround(c.rect.height()));
        }
    }
}

TEST_F(CaptureFixture, StraddlingRectangleIsCapturedOnTheScreenItOverlapsMostClippedToIt) {
    auto picture = capture({980, 100, 100, 50});  // 20 on the left screen, 80 on the right
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(source.requests.size(), 1u);
    // The slice spans x from 980 to 1080. The right screen begins at 1000, so 80 columns are left
    // and the 20 on the left screen are not read.
    EXPECT_EQ(source.requests[0].region, (PixelRect{1000, 100, 80, 50}));
    EXPECT_EQ(picture->width(), 80);
    EXPECT_EQ(picture->height(), 50);
    EXPECT_EQ(picture->pixel(0, 0), pixelAt(1000, 100));

    // Equal overlaps: the first screen in the list.
    ASSERT_TRUE(capture({950, 100, 100, 50}).has_value());
    // From 950 to 1050 each screen holds 50 points. The index is 1 because the first capture's
    // request is still in the list.
    EXPECT_EQ(source.requests[1].region, (PixelRect{950, 100, 50, 50}));
}

TEST_F(CaptureFixture, TooLittleOnAnyScreenIsRefused) {
    EXPECT_FALSE(capture({2500, 100, 100, 50}).has_value());  // on no screen
    // The limits apply to the clipped part: 10 × 20 would pass, but the 5 points left on one
    // screen are under the least width of 8.
    EXPECT_FALSE(capture({995, 790, 10, 20}).has_value());    // 5 × 10 at best
    displays.clear();
    EXPECT_FALSE(capture({100, 100, 100, 50}).has_value());
    EXPECT_TRUE(source.requests.empty());
}

struct ScaleCase {
    double ratio;
    Rect rect;
    PixelRect region;
    int width;
    int height;
};

TEST_F(CaptureFixture, PictureSizeFollowsTheScreensPixelRatio) {
    // Regions are rounded outward to whole pixels: 0.25 to 10.75 reads pixels 0 up to 11. The
    // picture is scaled down to a width of 1024 at most, so 1200 × 600 becomes 1024 × 512.
    const ScaleCase cases[] = {
        {1, {10, 10, 10, 5}, {10, 10, 10, 5}, 10, 5},
        // No plausible ratio: the picture is made at 2×; the region is read at the device's 1.
        {0, {10, 10, 10, 5}, {10, 10, 10, 5}, 20, 10},
        {kNaN, {10, 10, 10, 5}, {10, 10, 10, 5}, 20, 10},
        {2, {10, 10, 600, 300}, {20, 20, 1200, 600}, 1024, 512},  // the largest picture
        {1.5, {10, 10, 100, 50}, {15, 15, 150, 75}, 150, 75},
        {1, {0.25, 10, 10.5, 5}, {0, 10, 11, 5}, 11, 5},  // a half goes away from zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << " width " << c.rect.width());
        displays = {{Rect{0, 0, 1000, 600}, Point{0, 0}, c.ratio}};
        source.requests.clear();
        const auto picture = capture(c.rect);
        ASSERT_TRUE(picture.has_value());
        ASSERT_EQ(source.requests.size(), 1u);
        EXPECT_EQ(source.requests[0].region, c.region);
        EXPECT_EQ(picture->width(), c.width);
        EXPECT_EQ(picture->height(), c.height);
    }
}

TEST_F(CaptureFixture, SecondScreenIsReadAtItsOwnDevicePixels) {
    // A 2× screen right of a 1× one: its points start at 1000, its pixels at 1000 too.
    displays = {{Rect{0, 0, 1000, 800}, Point{0, 0}, 1}, {Rect{1000, 0, 600, 400}, Point{1000, 0}, 2}};
    const auto picture = capture({1100, 50, 40, 20});
    ASSERT_TRUE(picture.has_value());
    // The offset inside the screen is scaled, then added to the screen's pixel origin: (1100 -
    // 1000) × 2 + 1000 = 1200, and 50 × 2 = 100.
    EXPECT_EQ(source.requests[0].region, (PixelRect{1200, 100, 80, 40}));
    EXPECT_EQ(picture->pixel(0, 0), pixelAt(1200, 100));
    // The last pixel is checked as well, since a wrong scale could still get the first one right.
    EXPECT_EQ(picture->pixel(79, 39), pixelAt(1279, 139));
}

TEST_F(CaptureFixture, RectangleMeetingTheFocusedPasswordFieldIsNeverRead) {
    passwordField = Rect{50, 50, 100, 20};
    EXPECT_FALSE(capture({100, 60, 50, 20}).has_value());
    EXPECT_TRUE(source.requests.empty());
    // Touching its edge does not meet it.
    EXPECT_TRUE(capture({150, 60, 50, 20}).has_value());
    // A focused field whose place is unknown meets everything.
    passwordField = Rect{kNaN, 0, 10, 10};
    // The touching slice above was read, so its request must go before the list can show that
    // nothing more was.
    source.requests.clear();
    EXPECT_FALSE(capture({500, 500, 50, 20}).has_value());
    EXPECT_TRUE(source.requests.empty());
}

struct PasswordEdgeCase {
    double ratio;
    Rect field;  // ends a fraction of a point before the slice asked for
    Rect slice;
};

// What is read is whole device pixels, rounded outward: a slice that starts a fraction of a
// point past the field still reads the pixel the field's edge lies in, and is refused.
TEST_F(CaptureFixture, SliceWhosePixelsShowPartOfThePasswordFieldIsNeverRead) {
    // At ratio 1 the field ends at 100.3 and the slice starts at 100.5, both in pixel 100. At 1.25
    // the edges are 125.375 and 125.625, both in pixel 125; at 2 they are 200.2 and 200.6, both in
    // pixel 200.
    const PasswordEdgeCase cases[] = {
        {1, {50, 50, 50.3, 20}, {100.5, 55, 50, 10}},
        {1.25, {50, 50, 50.3, 20}, {100.5, 55, 50, 10}},
        {2, {50, 50, 50.1, 20}, {100.3, 55, 50, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio);
        displays = {{Rect{0, 0, 1000, 600}, Point{0, 0}, c.ratio}};
        source.requests.clear();
        passwordField = c.field;
        // In points the two do not meet, so the refusal below can come only from the rounding to
        // pixels.
        ASSERT_FALSE(c.field.intersects(c.slice));
        EXPECT_FALSE(capture(c.slice).has_value());
        EXPECT_TRUE(source.requests.empty());
        // One whole pixel further on, nothing of the field is read.
        const double pixel = 1 / c.ratio;
        // At ratio 1 the field now ends at 99.3, inside pixel 99, while the slice still reads from
        // pixel 100.
        passwordField = Rect{c.field.minX(), c.field.minY(), c.field.width() - pixel, c.field.height()};
        EXPECT_TRUE(capture(c.slice).has_value());
    }
}

TEST_F(CaptureFixture, PasswordFieldFocusedDuringTheReadDropsThePicture) {
    // Holding the reply opens a gap between the read and its answer, in which the focus can
    // change.
    source.holdReplies = true;
    auto outcome = start({100, 60, 50, 20});
    loop.runPending();
    EXPECT_FALSE(outcome->called);
    // The field covers x 90 to 190 and y 50 to 90 and so meets the slice. The capturer has to ask
    // for the field again when the reply comes, not just before the read.
    passwordField = Rect{90, 50, 100, 40};
    source.releaseHeld();
    loop.runPending();
    EXPECT_TRUE(outcome->called);
    EXPECT_FALSE(outcome->picture.has_value());
}

TEST_F(CaptureFixture, OurPaintedRectanglesAndWindowsReachTheSourceInDevicePixels) {
    displays = {{Rect{0, 0, 1000, 600}, Point{0, 0}, 2}};
    painted = {Rect{100, 100, 50, 50}, Rect{kNaN, 0, 1, 1}};
    // The capturer does not judge painted rectangles itself: the request still goes out and
    // carries them, and the source turns it down.
    EXPECT_FALSE(capture({120, 120, 40, 20}, {42}).has_value());  // meets the pet: refused by the source
    ASSERT_EQ(source.requests.size(), 1u);
    const auto& request = source.requests[0];
    EXPECT_EQ(request.excludedWindows, (std::vector<std::uint32_t>{42}));
    ASSERT_EQ(request.ownPaintedRects.size(), 2u);
    EXPECT_EQ(request.ownPaintedRects[0], (PixelRect{200, 200, 100, 100}));
    // A painted rectangle without a finite place covers everything.
    EXPECT_TRUE(request.ownPaintedRects[1].meets(PixelRect{0, 0, 1, 1}));
    // The last pixel of the 2000 × 1200 screen, so the rectangle is shown to reach the far corner
    // too.
    EXPECT_TRUE(request.ownPaintedRects[1].meets(PixelRect{1999, 1199, 1, 1}));

    // The rectangle without a finite place has to go as well, or it would still cover this slice.
    painted = {Rect{100, 100, 50, 50}};
    EXPECT_TRUE(capture({300, 120, 40, 20}).has_value());  // clear of the pet
}

TEST_F(CaptureFixture, SourceFailuresAndAnUnavailableSourceGiveNoPicture) {
    source.failWith = ScreenSliceError::readFailed;
    EXPECT_FALSE(capture({100, 100, 50, 20}).has_value());
    source.failWith.reset();
    // An unavailable source is not even asked, unlike one whose read fails.
    source.isAvailable = false;
    source.requests.clear();
    EXPECT_FALSE(capture({100, 100, 50, 20}).has_value());
    EXPECT_TRUE(source.requests.empty());
}

TEST_F(CaptureFixture, NothingIsCalledBackOnceTheCapturerIsGone) {
    source.holdReplies = true;
    auto read = start({100, 100, 50, 20});
    // 700 is wider than the limit of 640, so this one waits as a refusal while the other waits on
    // a held read. Both kinds of pending answer must die with the capturer.
    auto refused = start({100, 100, 700, 20});
    capturer.reset();
    source.releaseHeld();
    loop.runPending();
    EXPECT_FALSE(read->called);
    EXPECT_FALSE(refused->called);
}

TEST(ScaledToFitTests, ShrinkingAveragesEachBox) {
    std::vector<std::uint8_t> bytes = {
        0,  0, 0, 255, 100, 0, 0, 255, 10, 0, 0, 255, 20, 0, 0, 255,  // row 0
        50, 0, 0, 255, 50,  0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255,  // row 1
    };
    const auto picture = LayerImage::fromPixels(4, 2, 16, std::move(bytes));
    const auto half = MacScreenSliceCapturer::scaledToFit(picture, 2, 1);
    ASSERT_EQ(half.width(), 2);
    ASSERT_EQ(half.height(), 1);
    // Each target pixel is the mean of a 2 × 2 box: (0 + 100 + 50 + 50) / 4 = 50 here and (10 + 20
    // + 30 + 40) / 4 = 25 beside it.
    EXPECT_EQ(half.pixel(0, 0), (BgraPixel{50, 0, 0, 255}));
    EXPECT_EQ(half.pixel(1, 0), (BgraPixel{25, 0, 0, 255}));
    // The same size is the same picture.
    EXPECT_EQ(MacScreenSliceCapturer::scaledToFit(picture, 4, 2), picture);
    // Growing repeats pixels.
    const auto twice = MacScreenSliceCapturer::scaledToFit(picture, 8, 4);
    // At twice the size, target pixel 3 comes from source pixel 3 / 2 = 1 on both axes.
    EXPECT_EQ(twice.pixel(3, 3), picture.pixel(1, 1));
}

}  // namespace
}  // namespace nappaw
