// Wand chases through the real conductor and clip stage on made-up movies, in virtual time,
// with the real wand monitor on a fake pointer: a middle wand (pounces), a high wand (a leap
// to the tree top; the sky reach), the wand leaving the tree sideways, and a window top
// from a fake window list that the pet leaps onto and comes down from when it closes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "world/locomotion/LeapFixture.hpp"
#include "platform/fake/FakeWandInputSource.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/WandInputMonitor.hpp"
#include "world/wand/WandChase.hpp"
#include "world/commands/Commands.hpp"
#include "world/props/Props.hpp"

using namespace nappaw;
using namespace nappaw::test;

namespace {

constexpr double kChaseBody = 104;  // "petSizePt" of the cat
using SurfaceKind = PlaygroundWandSurface::Kind;
using ActionKind = PlaygroundWandAction::Kind;

class ChaseScenario : public LeapTest {
protected:
    void SetUp() override {
        addBundleClips();
        for (const char* id : {"wp", "pat", "po"}) addClip(id, 30);
        wandInput = &monitor;
        build();
        w().wandChaseFamily().attachWandWindows(windows);
        w().start();
        loop.advance(0.1);
    }
    // The pet rests on the floor at x; the manual wand starts with the pointer at a canvas
    // point (the visible frame starts at the origin) and the chase begins.
    void chaseFromFloor(double x, Point wand) {
        restOnFloor(x);
        startChase(wand);
    }
    void startChase(Point wand) {
        source.moveTo(wand);
        w().commandsFamily().startManualWand(600);
        ASSERT_TRUE(runUntil([&] { return kind() == K::wandChasing && w().wandChaseFamily().wandChase(); }, 2));
    }
    void moveWand(Point p) { source.moveTo(p); }
    K kind() const { return world->activity().value().kind; }
    const PlaygroundWandChaseSession& session() const { return *world->wandChaseFamily().wandChase(); }
    bool sessionIs(SurfaceKind surface, ActionKind action) const {
        const auto& s = world->wandChaseFamily().wandChase();
        return s && s->surface.kind == surface && s->action.kind == action;
    }
    // Every start of a reaction clip: its id and the uptime it began.
    struct Reaction {
        std::string clipID;
        double at;
    };
    std::vector<Reaction> reactionsDuring(double seconds) {
        std::vector<Reaction> seen;
        double lastStart = -1;
        runWatching([] { return false; },
                    [&] {
                        const auto& s = w().wandChaseFamily().wandChase();
                        if (s && s->action.kind == ActionKind::playingReaction && s->action.startedAt != lastStart) {
                            lastStart = s->action.startedAt;
                            seen.push_back({s->action.clipID, s->action.startedAt});
                        }
                    },
                    seconds);
        return seen;
    }

    FakeWandInputSource source{loop};
    WandInputMonitor monitor{loop, &source, &defaults};
    FakeWindowList windows;
};

TEST_F(ChaseScenario, AMiddleWandMakesThePetPounceNoMoreThanOnceIn085Seconds) {
    const double line = w().wandChaseFamily().wandSurfaceFrame(PlaygroundWandSurface::floor()).lineY;
    chaseFromFloor(700, {700, line - 1.8 * kChaseBody});
    EXPECT_EQ(session().surface, PlaygroundWandSurface::floor());
    const auto reactions = reactionsDuring(4);
    ASSERT_GE(reactions.size(), 2u);
    for (std::size_t i = 0; i < reactions.size(); ++i) {
        EXPECT_EQ(reactions[i].clipID, "wp");
        if (i > 0) {
            EXPECT_GT(reactions[i].at - reactions[i - 1].at, 0.85);
        }
    }
    EXPECT_GT(w().wandChaseFamily().lastSwatAt(), 0);
    EXPECT_EQ(w().petPos().value().y, w().floorY());
}

TEST_F(ChaseScenario, AHighWandOverTheTreeSendsThePetUpToTheTopPerch) {
    const Point home = w().homeSpotPoint();
    const double floorLine = w().wandChaseFamily().wandSurfaceFrame(PlaygroundWandSurface::floor()).lineY;
    // About 0.9 body above the top perch's line, well over 2.35 bodies above the floor.
    const Point wand{home.x, home.y + 0.44 * kChaseBody - 0.9 * kChaseBody};
    ASSERT_GE(floorLine - wand.y, 2.35 * kChaseBody);
    chaseFromFloor(home.x + 40, wand);
    // It may first walk to its take-off beside the tree.
    ASSERT_TRUE(runUntil([&] { return sessionIs(SurfaceKind::floor, ActionKind::leaping); }, 6));
    EXPECT_EQ(session().action.target, PlaygroundWandSurface::treeTop());
    // Three bodies up: over the middle perch as a stepping stone, then on to the top.
    ASSERT_TRUE(runUntil(
        [&] { return w().wandChaseFamily().wandChase() && session().surface == PlaygroundWandSurface::treeTop(); },
        30));
    EXPECT_EQ(w().petPos().value(), home);
    EXPECT_FALSE(w().locomotion().leap);
    EXPECT_EQ(kind(), K::wandChasing);
}

TEST_F(ChaseScenario, AHighWandWithNoPerchInReachIsReachedForAfterTwoSecondsAndThenAgain) {
    // Far from the tree and with no windows, nothing qualifies as a perch.
    chaseFromFloor(300, {300, 300});
    const double startedAt = loop.uptimeSeconds();
    const auto reactions = reactionsDuring(7);
    ASSERT_GE(reactions.size(), 2u);
    EXPECT_EQ(reactions[0].clipID, "wp");
    // The scripted draws are 0: the first reach comes 2.0 s after the first high frame, the
    // next 2.6 s after that.
    EXPECT_NEAR(reactions[0].at - startedAt, 2.0, 0.05);
    EXPECT_NEAR(reactions[1].at - reactions[0].at, 2.6, 0.05);
    EXPECT_EQ(session().surface, PlaygroundWandSurface::floor());
    // A sky reach is no swat: it leaves no haptic point.
    EXPECT_FALSE(w().wandChaseFamily().lastWandHapticPoint());
}

TEST_F(ChaseScenario, AWandLeavingTheTreeSidewaysBringsThePetDownBesideIt) {
    const Point home = w().homeSpotPoint();
    w().setActivity(K::perchedTop);
    w().setPetPos(home);
    startChase({home.x, home.y - 0.5 * kChaseBody});
    EXPECT_EQ(session().surface, PlaygroundWandSurface::treeTop());
    loop.advance(0.5);
    ASSERT_EQ(session().surface, PlaygroundWandSurface::treeTop());
    // 1.6 bodies aside keeps it on the tree; 1.7 makes it come down.
    moveWand({home.x - 1.6 * kChaseBody, home.y - 0.5 * kChaseBody});
    loop.advance(0.2);
    ASSERT_EQ(session().surface, PlaygroundWandSurface::treeTop());
    moveWand({home.x - 1.7 * kChaseBody, home.y - 0.5 * kChaseBody});
    ASSERT_TRUE(runUntil([&] { return session().action.kind == ActionKind::leaping; }, 1));
    EXPECT_EQ(session().action.target, PlaygroundWandSurface::floor());
    ASSERT_TRUE(runUntil([&] { return session().surface == PlaygroundWandSurface::floor(); }, 10));
    // Within 2.2 bodies of the spot beside the tree: it lands there, not toward the wand.
    EXPECT_DOUBLE_EQ(w().petPos().value().x, w().propsFamily().floorSpotBesideFurniture(false, false, home).x);
    EXPECT_DOUBLE_EQ(w().petPos().value().y, w().floorY());
}

TEST_F(ChaseScenario, APetLeapsOntoAWindowTopFromTheListAndComesDownWhenItCloses) {
    DesktopWindow window;
    window.id = 42;
    window.ownerName = "Editor";
    window.bounds = {300, 700, 600, 150};
    windows.stack = {window};
    const Point wand{560, 595};  // 2.41 bodies over the floor line, 1.01 over the window top
    chaseFromFloor(500, wand);
    ASSERT_TRUE(runUntil([&] { return sessionIs(SurfaceKind::floor, ActionKind::leaping); }, 2));
    EXPECT_EQ(session().action.target.kind, SurfaceKind::window);
    EXPECT_EQ(session().action.target.anchor.windowID, 42u);
    ASSERT_TRUE(runUntil([&] { return session().surface.kind == SurfaceKind::window; }, 10));
    const auto perch = w().activeWindowPerch();
    ASSERT_TRUE(perch);
    EXPECT_EQ(perch->windowID, 42u);
    EXPECT_EQ(perch->windowRect, (Rect{300, 700, 600, 150}));
    EXPECT_DOUBLE_EQ(w().petPos().value().y, 700 - 0.44 * kChaseBody);

    // The window moves down: the pet rides along on its top.
    windows.stack[0].bounds = {300, 720, 600, 150};
    loop.advance(0.1);
    EXPECT_DOUBLE_EQ(w().petPos().value().y, 720 - 0.44 * kChaseBody);
    ASSERT_EQ(session().surface.kind, SurfaceKind::window);

    // It closes: down to the floor, no perch left.
    windows.stack.clear();
    ASSERT_TRUE(runUntil([&] { return session().surface == PlaygroundWandSurface::floor(); }, 10));
    EXPECT_FALSE(w().activeWindowPerch());
    EXPECT_DOUBLE_EQ(w().petPos().value().y, w().floorY());
    EXPECT_EQ(kind(), K::wandChasing);
}


// The fake list, counting how often the whole list is read.
class CountingWindowList final : public WindowList {
public:
    explicit CountingWindowList(FakeWindowList& inner) : inner_(inner) {}
    bool available() const override { return inner_.available(); }
    std::optional<std::vector<DesktopWindow>> windows(const WindowListOptions& options) override {
        ++wholeListReads;
        return inner_.windows(options);
    }
    std::optional<std::vector<DesktopWindow>> windowsBelow(DesktopWindowId reference,
                                                           const WindowListOptions& options) override {
        ++wholeListReads;
        return inner_.windowsBelow(reference, options);
    }
    std::optional<std::vector<DesktopWindow>> windowsAbove(DesktopWindowId reference,
                                                           const WindowListOptions& options) override {
        ++wholeListReads;
        return inner_.windowsAbove(reference, options);
    }
    std::optional<DesktopWindow> window(DesktopWindowId id, WindowText text) override {
        ++singleReads;
        return inner_.window(id, text);
    }
    Subscription observeSpaceChanges(std::function<void()> onChange) override {
        return inner_.observeSpaceChanges(std::move(onChange));
    }
    int wholeListReads = 0;
    int singleReads = 0;

private:
    FakeWindowList& inner_;
};

// On a window top the chase follows that one window by its number each frame, not the list.
TEST_F(ChaseScenario, OnAWindowTopTheChaseReadsItsWindowNotTheWholeList) {
    CountingWindowList counting{windows};
    w().wandChaseFamily().attachWandWindows(counting);
    DesktopWindow window;
    window.id = 42;
    window.ownerName = "Editor";
    window.bounds = {300, 700, 600, 150};
    windows.stack = {window};
    chaseFromFloor(500, {560, 595});
    ASSERT_TRUE(runUntil([&] { return session().surface.kind == SurfaceKind::window; }, 10));
    moveWand({620, 700 - 0.9 * kChaseBody});  // just above the window top beside the pet
    loop.advance(0.2);
    counting.wholeListReads = 0;
    counting.singleReads = 0;
    loop.advance(1.0);
    ASSERT_EQ(session().surface.kind, SurfaceKind::window);
    EXPECT_GE(counting.singleReads, 30);
    EXPECT_LE(counting.wholeListReads, 2);
}

}  // namespace
