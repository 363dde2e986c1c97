// The screen's rectangle in root coordinates, from the display's own bounds or a flip.
#include <gtest/gtest.h>

#include "windows/PlaygroundQuartzSpace.hpp"

using namespace nappaw;

namespace {

struct QuartzCase {
    const char* name;
    std::vector<DesktopScreen> screens;
    std::optional<std::uint32_t> displayID;
    Rect appKitFrame;
    std::optional<double> primaryHeight;
    Rect expected;
};

void PrintTo(const QuartzCase& c, std::ostream* os) { *os << c.name; }

DesktopScreen screen(std::optional<std::uint32_t> id, Rect frame) {
    DesktopScreen s;
    s.displayID = id;
    s.frame = frame;
    s.visibleFrame = frame;
    return s;
}

class QuartzRectTest : public ::testing::TestWithParam<QuartzCase> {};

}  // namespace

TEST_P(QuartzRectTest, GivesTheDisplayBoundsOrTheFlippedFrame) {
    const QuartzCase& c = GetParam();
    EXPECT_EQ(quartzRect(c.screens, c.displayID, c.appKitFrame, c.primaryHeight), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuartzRectTest,
    ::testing::Values(
        // The known display's bounds win over whatever frame is given.
        QuartzCase{"known display", {screen(1, Rect(0, 0, 1920, 1080)), screen(2, Rect(1920, 200, 1280, 1024))},
                   2, Rect(5, 5, 10, 10), std::nullopt, Rect(1920, 200, 1280, 1024)},
        // A display with empty bounds is not believed: the frame is flipped instead.
        QuartzCase{"empty display bounds", {screen(2, Rect(0, 0, 0, 0))}, 2, Rect(0, 0, 800, 600), 1000,
                   Rect(0, 400, 800, 600)},
        QuartzCase{"unknown display, primary height", {screen(1, Rect(0, 0, 1920, 1200))}, 9,
                   Rect(0, 0, 1920, 1056), 1080, Rect(0, 24, 1920, 1056)},
        QuartzCase{"first screen's height", {screen(1, Rect(0, 0, 1920, 1200))}, std::nullopt,
                   Rect(100, 200, 800, 600), std::nullopt, Rect(100, 400, 800, 600)},
        // No screens and no display: the frame against its own height, so y 0 stays 0.
        QuartzCase{"no screens", {}, std::nullopt, Rect(30, 0, 640, 480), std::nullopt, Rect(30, 0, 640, 480)},
        QuartzCase{"no screens, raised frame", {}, std::nullopt, Rect(0, 50, 640, 480), std::nullopt,
                   Rect(0, -50, 640, 480)}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(PlaygroundQuartzSpace, PlaygroundRectsStartAtTheVisibleFramesCorner) {
    const PlaygroundQuartzSpace space{Rect(1920, 0, 1280, 1024), Rect(1920, 30, 1280, 950)};
    EXPECT_EQ(space.playgroundRect(Rect(2000, 100, 300, 200)), Rect(80, 70, 300, 200));
}
