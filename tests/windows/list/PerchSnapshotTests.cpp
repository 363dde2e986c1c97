// Reading one window by its number, and the "Space changed" signal of the fake list.
#include <gtest/gtest.h>

#include <cctype>

#include "platform/fake/FakeWindowList.hpp"
#include "windows/WindowPerchReading.hpp"
#include "windows/list/WinlistFixture.hpp"

using namespace nappaw;
using namespace nappaw::winlist_test;

namespace {

using Kind = PerchWindowSnapshot::Kind;

struct SnapshotCase {
    const char* name;
    // The window that is read. Its number must differ from 1 and 2, which the test gives to the
    // neighbours.
    Win window;
    Kind expected;
};

void PrintTo(const SnapshotCase& c, std::ostream* os) { *os << c.name; }

// The untouched sample reads as visible, so whatever a row expects instead follows from its own
// tweak.
Win sample(auto&& tweak) {
    Win w{9, at(300, 200, 500, 300)};
    tweak(w);
    return w;
}

class PerchSnapshotTest : public ::testing::TestWithParam<SnapshotCase> {};

}  // namespace

TEST_P(PerchSnapshotTest, ReadsOneWindow) {
    const SnapshotCase& c = GetParam();
    FakeWindowList list;
    // The window sits between two others in the stack, and the upper one overlaps the sample's
    // corner from 300 to 450 across. The expected visible reading shows that being covered does
    // not matter.
    list.stack = {Win{1, at(0, 100, 900, 700)}.entry(), c.window.entry(), Win{2, at(50, 50, 400, 300)}.entry()};
    const PerchWindowSnapshot got = windowSnapshot(list, c.window.id, kSpace);
    EXPECT_EQ(got.kind, c.expected);
    // The rectangle is compared only where the window is visible; for the other outcomes the kind
    // is what the row specifies.
    if (c.expected == Kind::visible) {
        EXPECT_EQ(got.rect, kSpace.playgroundRect(c.window.bounds));
    }
    // Reading the entry directly judges it the same way.
    EXPECT_EQ(parseWindow(c.window.entry(), kSpace), got);
}

// These limits are looser than those for new candidates: alpha 0.11 still reads visible, though a
// candidate needs more than 0.12, and 180 × 100 is large enough. More of the window must be on the
// screen, however: x 1841 leaves 79 of 1920 and fails, 1840 leaves 80 and passes. A faint or
// maximised window reads closed or hidden even when it is also minimised.
INSTANTIATE_TEST_SUITE_P(
    Cases, PerchSnapshotTest,
    ::testing::Values(
        SnapshotCase{"on screen", sample([](Win&) {}), Kind::visible},
        // Behind others or covered makes no difference to the reading of one window.
        SnapshotCase{"our own window still reads", sample([](Win& w) { w.pid = kOwnPID; }), Kind::visible},
        SnapshotCase{"minimised", sample([](Win& w) { w.onScreen = false; }), Kind::minimized},
        SnapshotCase{"minimised and faint", sample([](Win& w) { w.onScreen = false, w.alpha = 0.1; }),
                     Kind::closedOrHidden},
        SnapshotCase{"minimised, alpha 0.11", sample([](Win& w) { w.onScreen = false, w.alpha = 0.11; }),
                     Kind::minimized},
        SnapshotCase{"alpha 0.1", sample([](Win& w) { w.alpha = 0.1; }), Kind::closedOrHidden},
        SnapshotCase{"alpha 0.11", sample([](Win& w) { w.alpha = 0.11; }), Kind::visible},
        SnapshotCase{"179 wide", sample([](Win& w) { w.bounds.size = {179, 300}; }), Kind::closedOrHidden},
        SnapshotCase{"180 x 100", sample([](Win& w) { w.bounds.size = {180, 100}; }), Kind::visible},
        SnapshotCase{"99 high", sample([](Win& w) { w.bounds.size = {500, 99}; }), Kind::closedOrHidden},
        SnapshotCase{"maximised", sample([](Win& w) { w.bounds = Rect(0, 30, 1920, 1050); }), Kind::closedOrHidden},
        SnapshotCase{"maximised and minimised",
                     sample([](Win& w) { w.bounds = Rect(0, 30, 1920, 1050), w.onScreen = false; }),
                     Kind::closedOrHidden},
        SnapshotCase{"79 on the screen", sample([](Win& w) { w.bounds = Rect(1841, 300, 400, 300); }),
                     Kind::closedOrHidden},
        SnapshotCase{"80 on the screen", sample([](Win& w) { w.bounds = Rect(1840, 300, 400, 300); }), Kind::visible},
        SnapshotCase{"off the screen", sample([](Win& w) { w.bounds = Rect(300, 1200, 400, 300); }),
                     Kind::closedOrHidden},
        SnapshotCase{"kept above", sample([](Win& w) { w.layer = window_layer::kFloating; }), Kind::closedOrHidden},
        SnapshotCase{"kept below", sample([](Win& w) { w.layer = window_layer::kBelow; }), Kind::closedOrHidden}),
    [](const auto& info) {
        // Dots and spaces both turn into underscores, so "alpha 0.1" and "alpha 0.11" stay
        // distinct as "alpha_0_1" and "alpha_0_11".
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(PerchSnapshot, AWindowNoLongerListedOrNoListReadsClosed) {
    FakeWindowList list;
    list.stack = {Win{1, at(0, 100, 900, 700)}.entry()};
    // Shows that window 1 reads as visible while the list works, so the later results for it come
    // from the list failing.
    EXPECT_EQ(windowSnapshot(list, 1, kSpace).kind, Kind::visible);
    EXPECT_EQ(windowSnapshot(list, 77, kSpace), PerchWindowSnapshot::closedOrHidden());
    list.failReads = true;
    EXPECT_EQ(windowSnapshot(list, 1, kSpace), PerchWindowSnapshot::closedOrHidden());
    // Switched back so that the unavailable list is tested alone, not together with failing reads.
    list.failReads = false;
    list.isAvailable = false;
    EXPECT_EQ(windowSnapshot(list, 1, kSpace), PerchWindowSnapshot::closedOrHidden());
}

TEST(FakeWindowListSpace, ObserversHearEachSwitchUntilTheyLetGo) {
    FakeWindowList list;
    int heard = 0;
    // The callback holds a reference to heard, which is declared before the subscription and
    // therefore outlives it.
    Subscription sub = list.observeSpaceChanges([&] { ++heard; });
    list.fireSpaceChanged();
    list.fireSpaceChanged();
    EXPECT_EQ(heard, 2);
    sub.reset();
    list.fireSpaceChanged();
    EXPECT_EQ(heard, 2);
    // Silence alone would not show that the observer was removed, so the count must also be back
    // to zero.
    EXPECT_EQ(list.spaceObserverCount(), 0u);
}

TEST(FakeWindowListSingleRead, ReadsAnyListedWindowWithOrWithoutText) {
    FakeWindowList list;
    DesktopWindow hiddenOne = Win{3, at(0, 100, 300, 200)}.entry();
    // Off the screen on purpose: a single read finds any listed window and leaves judging it to
    // the caller.
    hiddenOne.isOnscreen = false;
    list.stack = {hiddenOne};
    const auto withText = list.window(3, WindowText::read);
    ASSERT_TRUE(withText);
    EXPECT_EQ(*withText, hiddenOne);
    const auto bare = list.window(3, WindowText::skip);
    ASSERT_TRUE(bare);
    // Skipping text leaves both names empty, while the read before it must return the entry
    // unchanged.
    EXPECT_TRUE(bare->ownerName.empty() && bare->windowName.empty());
    // An unknown number gives an empty result, not a default window.
    EXPECT_FALSE(list.window(4, WindowText::read));
}
