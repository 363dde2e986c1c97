/*
 * Checks the den window's placement rules as plain calculations, without opening a window. A size
 * is read from stored defaults, held to the limits of 760 x 560 to 1360 x 940 and to the screen's
 * work area, then centred there. Zoom switches between the largest size that fits and the default
 * 980 x 720. The remaining tests choose the screen to open on and the category an item belongs to.
 * Screens are passed as pointers, and null stands for having no screen.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "den/MacDenWindowController.hpp"
#include "props/MacPropCatalog.hpp"

namespace nappaw {
namespace {

using Controller = MacDenWindowController;

DesktopScreen placementScreen(Rect frame, Rect visible, bool primary = false) {
    return DesktopScreen{.displayID = std::nullopt, .name = "s", .frame = frame, .visibleFrame = visible, .isPrimary = primary};
}

// A 1440 x 900 screen whose work area is 1440 x 875 (a 25-point panel on top).
const DesktopScreen kLaptop = placementScreen({0, 0, 1440, 900}, {0, 25, 1440, 875}, true);

// An empty optional means that pair is not written, or that restoredSize() gets a null screen.
struct StoredSizeCase {
    const char* name;
    std::optional<Size> current;
    std::optional<Size> older;
    std::optional<DesktopScreen> screen;
    Size expected;
};

class RestoredSizeTest : public ::testing::TestWithParam<StoredSizeCase> {};

TEST_P(RestoredSizeTest, ReadsTheStoredPairsAndFitsTheScreen) {
    const StoredSizeCase& c = GetParam();
    MemoryDefaults defaults;
    if (c.current) {
        defaults.setNumber(Controller::kWidthKey, c.current->width);
        defaults.setNumber(Controller::kHeightKey, c.current->height);
    }
    if (c.older) {
        defaults.setNumber(Controller::kOldWidthKey, c.older->width);
        defaults.setNumber(Controller::kOldHeightKey, c.older->height);
    }
    const Size size = Controller::restoredSize(defaults, c.screen ? &*c.screen : nullptr);
    EXPECT_EQ(size, c.expected) << c.name;
    // Reading writes nothing.
    EXPECT_EQ(defaults.keys().size(), (c.current ? 2U : 0U) + (c.older ? 2U : 0U));
}

// The two pairs have different floors: 800 x 600 is accepted as a current pair, while an older
// pair must reach 980 x 720. One bad side drops the whole pair, so 1200 x 500 gives the default
// and not 1200 wide. The fitted case leaves a margin of 48 in each direction: 1280 - 48 = 1232 and
// 775 - 48 = 727.
INSTANTIATE_TEST_SUITE_P(
    Den, RestoredSizeTest,
    ::testing::Values(
        StoredSizeCase{"nothing stored", std::nullopt, std::nullopt, kLaptop, {980, 720}},
        StoredSizeCase{"current pair", Size{1100, 800}, std::nullopt, kLaptop, {1100, 800}},
        StoredSizeCase{"height below the least ignored", Size{1200, 500}, std::nullopt, std::nullopt, {980, 720}},
        StoredSizeCase{"fitted to a small screen", Size{1300, 900}, std::nullopt,
                       placementScreen({0, 0, 1280, 800}, {0, 25, 1280, 775}), {1232, 727}},
        StoredSizeCase{"older pair below 980 x 720 ignored", std::nullopt, Size{900, 700}, kLaptop, {980, 720}},
        StoredSizeCase{"older pair used", std::nullopt, Size{1000, 760}, kLaptop, {1000, 760}},
        StoredSizeCase{"current pair wins over the older", Size{800, 600}, Size{1000, 760}, kLaptop, {800, 600}},
        StoredSizeCase{"hand-written width above the most", Size{1400, 900}, std::nullopt, std::nullopt, {1360, 900}},
        StoredSizeCase{"halves round away from zero", Size{900.5, 700.4}, std::nullopt, std::nullopt, {901, 700}}),
    [](const auto& info) {
        // GoogleTest accepts letters, digits and underscores in a parameter name, so "current
        // pair" becomes "current_pair". Names must stay unique after this replacement, or the
        // suite will not register. The cast matters because isalnum() is undefined for negative
        // char values.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The string makes the width missing, and the usable height of 800 does not count on its own, so
// the default comes back.
TEST(DenPlacement, StoredValuesThatAreNotUsableNumbersCountAsMissing) {
    MemoryDefaults defaults;
    defaults.setString(Controller::kWidthKey, "wide");
    defaults.setNumber(Controller::kHeightKey, 800);
    EXPECT_EQ(Controller::restoredSize(defaults, nullptr), (Size{980, 720}));

    // An infinite width (the suite can hold one from a hand-edited file) is not used.
    defaults.set(Controller::kWidthKey, nlohmann::json(std::numeric_limits<double>::infinity()));
    // With the current width unusable, reading falls through to the older pair, although the
    // current height is still stored.
    defaults.setNumber(Controller::kOldWidthKey, 1000);
    defaults.setNumber(Controller::kOldHeightKey, 760);
    EXPECT_EQ(Controller::restoredSize(defaults, nullptr), (Size{1000, 760}));
}

struct ClampCase {
    const char* name;
    Size desired;
    std::optional<DesktopScreen> screen;
    Size expected;
};

class ClampedSizeTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampedSizeTest, StaysInsideLimitsAndScreen) {
    const ClampCase& c = GetParam();
    EXPECT_EQ(Controller::clampedSize(c.desired, c.screen ? &*c.screen : nullptr), c.expected) << c.name;
}

// The least size wins over the screen: a work area 560 high leaves 560 - 48 = 512, which is raised
// back to 560, and a 640 x 480 screen still gets 760 x 560. Each side is handled alone, so a width
// that is not a number becomes 980 while the height of 700 stays.
INSTANTIATE_TEST_SUITE_P(
    Den, ClampedSizeTest,
    ::testing::Values(
        ClampCase{"no screen, below", {100, 100}, std::nullopt, {760, 560}},
        ClampCase{"no screen, above", {5000, 5000}, std::nullopt, {1360, 940}},
        ClampCase{"large screen", {1360, 940}, placementScreen({0, 0, 2560, 1440}, {0, 0, 2560, 1410}), {1360, 940}},
        ClampCase{"work area height 560 keeps 560", {1000, 900}, placementScreen({0, 0, 1024, 600}, {0, 40, 1024, 560}),
                  {976, 560}},
        ClampCase{"screen smaller than the den", {1200, 900}, placementScreen({0, 0, 640, 480}, {0, 0, 640, 480}),
                  {760, 560}},
        ClampCase{"not a number takes the default", {std::nan(""), 700}, std::nullopt, {980, 700}}));

// The recorder starts with an odd frame of (7, 9, 1, 1), so a setFrame() call that should not
// happen would show.
TEST(DenPlacement, InitialFrameIsCentredInTheWorkArea) {
    struct Recorder final : DenWindowHost {
        Rect frame() const override { return set; }
        void setFrame(Rect f) override { set = f; }
        void setSizeAndCentre(Size s) override { centred = s; }
        bool isMiniaturized() const override { return false; }
        void deminiaturize() override {}
        void makeKeyAndOrderFront() override {}
        void performClose() override {}
        Rect set{7, 9, 1, 1};
        std::optional<Size> centred;
    } window;
    Controller::applyInitialFrame(window, &kLaptop, {980, 720});
    // (1440 - 980) / 2 = 230; 25 + (875 - 720) / 2 = 102.5, rounded away from zero.
    EXPECT_EQ(window.set, Rect(230, 103, 980, 720));

    Recorder noScreen;
    // Without a screen there is no work area to centre in, so the size goes to setSizeAndCentre()
    // and the frame is left alone.
    Controller::applyInitialFrame(noScreen, nullptr, {980, 720});
    EXPECT_EQ(noScreen.set, Rect(7, 9, 1, 1));
    EXPECT_EQ(noScreen.centred, (Size{980, 720}));
}

struct ZoomCase {
    const char* name;
    Size current;
    Size expected;
};

class ZoomFrameTest : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomFrameTest, TogglesBetweenLargestAndDefault) {
    const ZoomCase& c = GetParam();
    // The work area starts at y = 30 and is 1410 high, so its centre is (1280, 735). The default
    // size lands at (790, 375) and the largest at (600, 265).
    const DesktopScreen big = placementScreen({0, 0, 2560, 1440}, {0, 30, 2560, 1410});
    // The current origin and the proposed frame hold unrelated values: with a screen given,
    // neither may affect the result.
    const Rect frame = Controller::zoomFrame(Rect({100, 100}, c.current), Rect(1, 2, 3, 4), &big);
    EXPECT_EQ(frame.size, c.expected) << c.name;
    EXPECT_EQ(frame.origin, (Point{std::round(1280 - c.expected.width / 2), std::round(30 + 705 - c.expected.height / 2)}))
        << c.name;
}

// "Near" has a tolerance: 5 points off on both sides counts as largest, 9 points off on one side
// does not.
INSTANTIATE_TEST_SUITE_P(Den, ZoomFrameTest,
                         ::testing::Values(ZoomCase{"default goes large", {980, 720}, {1360, 940}},
                                           ZoomCase{"near largest goes default", {1355, 935}, {980, 720}},
                                           ZoomCase{"at largest goes default", {1360, 940}, {980, 720}},
                                           ZoomCase{"nine points off goes large", {1351, 940}, {1360, 940}}));

TEST(DenPlacement, ZoomTwiceReturnsAndWithoutScreenKeepsTheProposedOrigin) {
    const DesktopScreen big = placementScreen({0, 0, 2560, 1440}, {0, 0, 2560, 1440});
    Rect frame(10, 10, 1355, 935);
    // 1355 x 935 is close enough to count as largest, so the first zoom goes to the default and
    // the second to the exact largest size.
    frame = Controller::zoomFrame(frame, frame, &big);
    EXPECT_EQ(frame.size, (Size{980, 720}));
    frame = Controller::zoomFrame(frame, frame, &big);
    EXPECT_EQ(frame.size, (Size{1360, 940}));

    // With no screen the origin comes from the proposed frame, but the size does not: the 10 x 10
    // is ignored and the upper limits are used.
    const Rect free = Controller::zoomFrame(Rect(5, 6, 800, 600), Rect(40, 50, 10, 10), nullptr);
    EXPECT_EQ(free, Rect(40, 50, 1360, 940));
}

// The primary screen is second in the list, so falling back to it can be told apart from falling
// back to the first. A point outside every screen and a missing pointer position are treated
// alike; an empty list gives no screen.
TEST(DenPlacement, ScreenUnderMouseThenPrimaryThenFirst) {
    const DesktopScreen left = placementScreen({0, 0, 1920, 1080}, {0, 0, 1920, 1050});
    const DesktopScreen right = placementScreen({1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, true);
    const std::vector<DesktopScreen> both{left, right};
    EXPECT_EQ(Controller::screenUnderMouse(both, Point{2000, 10}), right);
    EXPECT_EQ(Controller::screenUnderMouse(both, Point{10, 10}), left);
    EXPECT_EQ(Controller::screenUnderMouse(both, Point{-50, -50}), right);
    EXPECT_EQ(Controller::screenUnderMouse(both, std::nullopt), right);
    const std::vector<DesktopScreen> noPrimary{left, placementScreen({1920, 0, 10, 10}, {1920, 0, 10, 10})};
    EXPECT_EQ(Controller::screenUnderMouse(noPrimary, Point{-5, -5}), left);
    EXPECT_EQ(Controller::screenUnderMouse({}, Point{0, 0}), std::nullopt);
}

struct ItemCase {
    const char* itemID;
    MacDenCategory expected;
};

class ItemCategoryTest : public ::testing::TestWithParam<ItemCase> {};

// Looks ids up in a default-built catalog. An id that matches no item is no error: it falls to the
// festival category.
TEST_P(ItemCategoryTest, FindsTheShelfOfAnItem) {
    const MacPropCatalog catalog;
    EXPECT_EQ(Controller::category(GetParam().itemID, catalog), GetParam().expected) << GetParam().itemID;
}

// Matching is exact, including case, so TREE2 is unknown although tree2 exists.
INSTANTIATE_TEST_SUITE_P(Den, ItemCategoryTest,
                         ::testing::Values(ItemCase{"char.zodu", MacDenCategory::pets},
                                           ItemCase{"furn.mac.tree2", MacDenCategory::trees},
                                           ItemCase{"furn.mac.mat3", MacDenCategory::mats},
                                           ItemCase{"furn.mac.wand1", MacDenCategory::wands},
                                           ItemCase{"furn.mac.yarn", MacDenCategory::accessories},
                                           ItemCase{"furn.mac.nosuchthing", MacDenCategory::festival},
                                           ItemCase{"pack.mac.furniture", MacDenCategory::festival},
                                           // A bare id is not looked up: it needs its catalog form.
                                           ItemCase{"tree2", MacDenCategory::festival},
                                           ItemCase{"furn.mac.TREE2", MacDenCategory::festival}));

}  // namespace
}  // namespace nappaw
