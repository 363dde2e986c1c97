/*
 * Drives the den window's controller through a rig of fakes: a window factory, screens, a pointer,
 * a dock, defaults and a loop with virtual time. show() builds a window or presents the existing
 * one, and closing drops it while the router stays with the controller. Resizes are saved after a
 * short quiet time or at close, and zooming saves at once. The fakes record their calls in order,
 * so tests can check sequence as well as result. Work the controller defers happens when a test
 * runs or advances the loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "den/MacDenWindowController.hpp"
#include "den/window/DenWindowFakes.hpp"

namespace nappaw {
namespace {

using Controller = MacDenWindowController;

// Gives nothing unless both numbers are stored, so half a pair reads as not saved.
std::optional<Size> storedDenSize(const Defaults& defaults) {
    const auto w = defaults.number(Controller::kWidthKey);
    const auto h = defaults.number(Controller::kHeightKey);
    if (!w || !h) return std::nullopt;
    return Size{*w, *h};
}

TEST(DenWindowController, FirstShowBuildsOneWindowCentredOnTheScreenUnderThePointer) {
    DenControllerRig rig;
    rig.pointer.moveTo({2000, 300});  // on the side screen
    rig.controller.show(MacDenCategory::pets);

    ASSERT_EQ(rig.factory.made.size(), 1U);
    FakeDenWindow& window = rig.window();
    EXPECT_EQ(window.router, &rig.controller.router());
    EXPECT_EQ(rig.controller.router().category.value(), MacDenCategory::pets);
    // 980 x 720 centred in the side screen's work area (1440 + 1280 - 490, 720 - 360).
    EXPECT_EQ(window.frame(), Rect(2230, 360, 980, 720));
    EXPECT_TRUE(rig.dock.openWindowIDs().contains(Controller::kWindowID));
    // Placed before it is fronted, so the window does not appear in one spot and then jump.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"setFrame", "front"}));
    // Taken after show() returns, so the comparison below sees just the deferred activation.
    const int activationsBefore = rig.app.activations;
    rig.loop.runPending();
    // The deferred step activates the application and fronts the window once more.
    EXPECT_EQ(window.calls.back(), "front");
    EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "front"), 2);
    EXPECT_GT(rig.app.activations, activationsBefore);

    // No category means keep the current one; the page stays on pets.
    rig.controller.show(std::nullopt);
    EXPECT_EQ(rig.factory.made.size(), 1U) << "a second show only presents the window again";
    EXPECT_EQ(rig.controller.router().category.value(), MacDenCategory::pets);
}

TEST(DenWindowController, ShowResetsTheProfilePageAndCloseKeepsTheCategory) {
    DenControllerRig rig;
    rig.controller.show(MacDenCategory::today);
    // Changes the router directly, as moving around inside the den would, to see which parts
    // survive the close.
    rig.controller.router().category.set(MacDenCategory::mats);
    rig.controller.router().profileItemID.set("furn.mac.mat1");
    rig.controller.router().settingsTab.set(MacSettingsTab::more);

    rig.window().performClose();
    EXPECT_EQ(rig.controller.window(), nullptr);
    EXPECT_EQ(rig.controller.router().profileItemID.value(), std::nullopt);
    EXPECT_TRUE(rig.dock.openWindowIDs().empty());

    rig.controller.show();  // the dock's reopen passes no category
    ASSERT_EQ(rig.factory.made.size(), 2U);
    EXPECT_EQ(rig.controller.router().category.value(), MacDenCategory::mats);
    EXPECT_EQ(rig.controller.router().settingsTab.value(), MacSettingsTab::more);

    // Set while the window is open, so this show() takes the path that builds nothing and must
    // still leave the profile page.
    rig.controller.router().profileItemID.set("char.11");
    rig.controller.show();
    EXPECT_EQ(rig.controller.router().profileItemID.value(), std::nullopt);
}

struct ItemShowCase {
    const char* itemID;
    MacDenCategory expected;
};

class DenShowItemTest : public ::testing::TestWithParam<ItemShowCase> {};

TEST_P(DenShowItemTest, AnItemOpensItsShelf) {
    DenControllerRig rig;
    // The item decides the shelf and overrides the category passed beside it: today is not where
    // any of these cases end up.
    rig.controller.show(MacDenCategory::today, std::string_view(GetParam().itemID));
    EXPECT_EQ(rig.controller.router().category.value(), GetParam().expected) << GetParam().itemID;
}

// Bare ids such as tree3 are found here, although category() itself needs the furn.mac. form. An
// unknown id still opens the den, on the festival shelf.
INSTANTIATE_TEST_SUITE_P(Den, DenShowItemTest,
                         ::testing::Values(ItemShowCase{"tree3", MacDenCategory::trees},
                                           ItemShowCase{"furn.mac.mat2", MacDenCategory::mats},
                                           ItemShowCase{"box", MacDenCategory::accessories},
                                           ItemShowCase{"wand4", MacDenCategory::wands},
                                           // A companion keeps its id (not made a furniture id).
                                           ItemShowCase{"char.zodu", MacDenCategory::pets},
                                           ItemShowCase{"pack.mac.furniture", MacDenCategory::festival},
                                           ItemShowCase{"lantern", MacDenCategory::festival}));

// Each resize starts the wait again. After the second 0.2 the first resize is 0.4 old but the last
// just 0.2, so nothing is stored; at 0.26 the last size is saved, with 800.5 rounded up to 801.
TEST(DenWindowController, ResizeIsSavedOnceWhenItEnds) {
    DenControllerRig rig;
    rig.controller.show();
    FakeDenWindow& window = rig.window();

    window.userResize({1000, 700});
    rig.loop.advance(0.2);
    window.userResize({1100.4, 800.5});
    rig.loop.advance(0.2);
    EXPECT_EQ(storedDenSize(rig.standard), std::nullopt) << "still resizing";
    rig.loop.advance(0.06);
    EXPECT_EQ(storedDenSize(rig.standard), (Size{1100, 801}));
}

struct SaveCase {
    const char* name;
    Size frame;
    Size stored;
};

class DenSaveSizeTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(DenSaveSizeTest, ClampsAndRoundsAndRestoresIt) {
    DenControllerRig rig;
    rig.controller.show();
    rig.window().userResize(GetParam().frame);
    // Closing saves without waiting for the delay and must leave no timer behind that could fire
    // after the window is gone.
    rig.window().performClose();  // the close ends the resize
    EXPECT_EQ(storedDenSize(rig.standard), GetParam().stored) << GetParam().name;
    EXPECT_EQ(rig.loop.pendingTimers(), 0U);

    rig.controller.show();
    // The stored size follows the den's limits and not the screen, so a stored height of 940 may
    // come back shorter. The screen is applied when the size is read.
    EXPECT_EQ(rig.window(1).frame().size, Controller::clampedSize(GetParam().stored, &rig.screens.screens()->front()))
        << GetParam().name;
}

// Width and height are clamped separately: 500 x 600 becomes 760 x 600, with the height untouched.
INSTANTIATE_TEST_SUITE_P(Den, DenSaveSizeTest,
                         ::testing::Values(SaveCase{"inside", {1001.5, 700.2}, {1002, 700}},
                                           SaveCase{"at most 760 wide", {760.4, 600}, {760, 600}},
                                           SaveCase{"narrower", {500, 600}, {760, 600}},
                                           SaveCase{"wider", {1500, 600}, {1360, 600}},
                                           SaveCase{"lower", {800, 300}, {800, 560}},
                                           SaveCase{"taller", {800, 1200}, {800, 940}}));

// Placing the window can itself report a resize. Such a report must neither start the delayed save
// nor count as a resize to save at close, so both moments are passed here.
TEST(DenWindowController, FramesOfTheInitialFrameAreNeverSaved) {
    DenControllerRig rig;
    rig.factory.reportResizeWhileBuilding = true;
    rig.controller.show();
    rig.loop.advance(1);
    rig.window().performClose();
    EXPECT_EQ(storedDenSize(rig.standard), std::nullopt);
    EXPECT_TRUE(rig.standard.keys().empty());
}

// The older pair sets the window's size but is not carried over to the current keys just by
// opening and closing.
TEST(DenWindowController, ClosingAnUnresizedWindowWritesNothing) {
    DenControllerRig rig;
    rig.standard.setNumber(Controller::kOldWidthKey, 1000);
    rig.standard.setNumber(Controller::kOldHeightKey, 760);
    rig.controller.show();
    EXPECT_EQ(rig.window().frame().size, (Size{1000, 760}));
    rig.window().performClose();
    EXPECT_EQ(storedDenSize(rig.standard), std::nullopt);
}

TEST(DenWindowController, ZoomTakesTheZoomFrameAndSavesAtOnce) {
    DenControllerRig rig;
    rig.controller.show();
    // Read back without advancing the loop, since zooming does not wait for the resize delay.
    rig.controller.zoom();
    // The largest size that fits 1440 x 875 less the margin: 1360 x 827, centred.
    EXPECT_EQ(rig.window().frame(), Rect(40, 49, 1360, 827));
    EXPECT_EQ(storedDenSize(rig.standard), (Size{1360, 827}));
    // The window counts as largest at 827 high, because it is compared with the size fitted to
    // this screen and not with 940. It therefore returns to the default.
    rig.controller.zoom();
    EXPECT_EQ(rig.window().frame(), Rect(230, 103, 980, 720));
    EXPECT_EQ(storedDenSize(rig.standard), (Size{980, 720}));
}

// The controller compares the window that asks with its own, so a request from another window
// changes nothing.
TEST(DenWindowController, OnlyTheDensOwnMaximiseRequestZooms) {
    DenControllerRig rig;
    rig.controller.show();
    FakeDenWindow stranger;
    stranger.frame_ = Rect(0, 0, 800, 600);
    rig.controller.windowDidRequestZoom(stranger);
    EXPECT_EQ(rig.window().frame().size, (Size{980, 720}));
    rig.controller.windowDidRequestZoom(rig.window());
    EXPECT_EQ(rig.window().frame().size, (Size{1360, 827}));
}

TEST(DenWindowController, OtherWindowsAndMiniaturizedWindowsAreNotSaved) {
    DenControllerRig rig;
    rig.controller.show();
    FakeDenWindow stranger;
    stranger.frame_ = Rect(0, 0, 1200, 900);
    rig.controller.windowDidResize(stranger);
    // A stranger's close must not make the controller let go of the den's window, which is checked
    // below.
    rig.controller.windowWillClose(stranger);
    rig.loop.advance(1);
    EXPECT_EQ(storedDenSize(rig.standard), std::nullopt);
    EXPECT_NE(rig.controller.window(), nullptr);

    rig.window().userResize({1200, 900});
    // Miniaturized after the resize but before the delay ends, so the state has to be looked at
    // when the save runs.
    rig.window().miniaturized = true;
    rig.loop.advance(1);
    EXPECT_EQ(storedDenSize(rig.standard), std::nullopt);
}

TEST(DenWindowController, ShowAndDockReopenBringBackAMiniaturizedWindow) {
    DenControllerRig rig;
    rig.controller.show();
    rig.window().miniaturized = true;
    // Drops the calls from the first show, so front() below is the first call of the second one.
    rig.window().calls.clear();
    rig.controller.show();
    EXPECT_EQ(rig.window().calls.front(), "deminiaturize");

    rig.window().miniaturized = true;
    rig.window().calls.clear();
    // No window the coordinator can walk to: its reopen action is the den's bring-to-front.
    EXPECT_TRUE(rig.dock.handleDockReopen());
    EXPECT_EQ(rig.window().calls, (std::vector<std::string>{"deminiaturize", "front"}));
}

TEST(DenWindowController, TheCloseActionClosesTheCurrentWindowOnly) {
    DenControllerRig rig;
    rig.controller.show();
    // Copied out first, so it can be called again after the window has closed.
    auto closeFirst = rig.window().closeAction;
    closeFirst();
    EXPECT_EQ(rig.controller.window(), nullptr);
    closeFirst();  // the window is gone: nothing happens
    // The rig keeps its fake window after the close, so the calls can still be counted.
    EXPECT_EQ(std::count(rig.window().calls.begin(), rig.window().calls.end(), "performClose"), 1);
}

TEST(DenWindowController, WithoutScreensTheWindowSystemCentresTheLimitedSize) {
    DenControllerRig rig;
    rig.screens.set({});
    // Beyond both upper limits, so the stored size still has to be limited when no screen is there
    // to fit it to.
    rig.standard.setNumber(Controller::kWidthKey, 1400);
    rig.standard.setNumber(Controller::kHeightKey, 1000);
    rig.controller.show();
    EXPECT_EQ(rig.window().calls.front(), "centre");
    EXPECT_EQ(rig.window().frame().size, (Size{1360, 940}));
}

}  // namespace
}  // namespace nappaw
