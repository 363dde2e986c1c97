// The wand chase in a headless world in virtual time, through the real conductor, clip stage
// and wand monitor over fake movies and a fake pointer: how a chase starts (a crouch, or a
// leap down to the floor), pats and swats at a low wand, how the pet settles when the wand
// goes (floor, tree, window), and hiding during a manual wand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "world/locomotion/GroundFixture.hpp"
#include "platform/fake/FakeTrackpadHaptics.hpp"
#include "platform/fake/FakeWandInputSource.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "world/MacHapticPlayer.hpp"
#include "world/WandInputMonitor.hpp"
#include "world/wand/WandChase.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/commands/Commands.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using SurfaceKind = PlaygroundWandSurface::Kind;
using ActionKind = PlaygroundWandAction::Kind;

constexpr double kS = 104;  // one body of the cat at the default size

class WandChaseScenario : public GroundTest {
protected:
    // The clips and the monitor are in place before build(), and the haptics and the window list
    // are attached before start(), so nothing runs without them. The short advance lets work
    // scheduled by start() happen before a test sets its scene.
    void SetUp() override {
        addV5GraphClips();
        addWalkClip("loco.walkR", true, 71, 10, 70, 100);
        // The older library's reactions (no "act.pat", so each kind plays its own clip).
        addClip("pat", 30);
        addClip("po", 30);
        addClip("wp", 40);
        unitGeometry();
        wandInput = &monitor;
        build();
        w().attachHaptics(haptics);
        w().wandChaseFamily().attachWandWindows(windows);
        w().start();
        loop.advance(0.1);
    }
    // Stops the world while the fakes it uses still exist, since this class's members are
    // destroyed only after TearDown. The check covers a SetUp that failed before the world was
    // built.
    void TearDown() override {
        if (world) world->stop();
        GroundTest::TearDown();
    }
    // The pointer at a canvas point (the visible frame starts at the desktop's origin).
    void pointAt(Point p) { source.moveTo(p); }
    // Uses an activity that is neither a perch nor a chase, so where the chase starts is decided
    // by the pet's position.
    void restOnFloorAt(double x) {
        w().setActivity(K::propVisit);
        w().setPetPos({x, w().floorY()});
    }
    // Counts the crouch as part of the chase, because a session already exists while the pet is
    // crouching.
    bool isChasing() const {
        const K k = world->activity().value().kind;
        return k == K::wandChasing || k == K::wandPouncePrep;
    }
    // Dereferences the optional session, so call it only when a chase is known to exist. The
    // reference must not be kept once the chase may have ended.
    const PlaygroundWandChaseSession& session() const { return *world->wandChaseFamily().wandChase(); }

    // Order matters in this group: the monitor takes the source's address and the haptic player
    // takes the trackpad, so each has to be declared after what it uses.
    FakeWandInputSource source{loop};
    WandInputMonitor monitor{loop, &source, &defaults};
    FakeTrackpadHaptics trackpad{&loop};
    MacHapticPlayer haptics{loop, nullptr, reduceMotion, trackpad};
    FakeWindowList windows;
};

// ---- the start ----

TEST_F(WandChaseScenario, AWandOverThePetOnItsTreeTopStartsTheCrouchAtTheHomeSpot) {
    const Point home = w().homeSpotPoint();
    w().setActivity(K::perchedTop);
    // Deliberately a little off the home spot. The later check for exactly home then proves that
    // starting the chase moves the pet onto its perch.
    w().setPetPos({home.x + 10, home.y + 5});
    pointAt({home.x - 60, home.y});
    w().commandsFamily().startManualWand(10);
    EXPECT_EQ(w().activity().value().kind, K::wandPouncePrep);
    ASSERT_TRUE(w().wandChaseFamily().wandChase());
    EXPECT_EQ(session().surface.kind, SurfaceKind::treeTop);
    EXPECT_EQ(w().petPos().value(), home);
    // Read before any virtual time passes, so the full crouch time is still there and can be
    // compared exactly. Either of the two lengths is accepted.
    const double crouch = w().wandChaseFamily().pouncePrepRemaining();
    EXPECT_TRUE(crouch == 0.08 || crouch == 0.16) << crouch;
    // Half a second is longer than either crouch, so the chase proper must have begun by then,
    // with its session still in place.
    EXPECT_TRUE(runUntil([&] { return w().activity().value().kind == K::wandChasing; }, 0.5));
    EXPECT_TRUE(w().wandChaseFamily().wandChase());
}

TEST_F(WandChaseScenario, ALowWandOverAPetOnTheFloorStartsTheCrouchThere) {
    restOnFloorAt(500);
    w().setPetPos({500, w().floorY() - 30});  // within the 44 pt snap
    pointAt({540, w().floorY()});
    w().commandsFamily().startManualWand(10);
    EXPECT_EQ(w().activity().value().kind, K::wandPouncePrep);
    EXPECT_EQ(session().surface.kind, SurfaceKind::floor);
    // Only the height is corrected to the floor line; x stays at 500.
    EXPECT_EQ(w().petPos().value(), (Point{500, w().floorY()}));
}

TEST_F(WandChaseScenario, APetHighAboveTheFloorLeapsDownToIt) {
    w().setActivity(K::propVisit);
    w().setPetPos({400, 300});
    pointAt({400, 200});
    w().commandsFamily().startManualWand(10);
    // No crouch comes first here: the pet is too far above the floor to be snapped to it, so the
    // chase opens directly with a leap.
    EXPECT_EQ(w().activity().value().kind, K::wandChasing);
    ASSERT_TRUE(w().wandChaseFamily().wandChase());
    EXPECT_EQ(session().action.kind, ActionKind::leaping);
    EXPECT_EQ(session().action.target.kind, SurfaceKind::floor);
    EXPECT_TRUE(w().locomotion().leap);
    // The session is tested on every poll before it is read, because the optional may be empty by
    // then. Landing means that the leap action is over and the pet is within half a point of the
    // floor.
    EXPECT_TRUE(runUntil([&] {
        return w().wandChaseFamily().wandChase() && session().action.kind != ActionKind::leaping &&
               std::abs(w().petPos().value().y - w().floorY()) < 0.5;
    }, 5));
    EXPECT_EQ(session().surface.kind, SurfaceKind::floor);
}

// ---- pats and swats ----

TEST_F(WandChaseScenario, ALowWandAtThePawsIsPattedAlternatelyWithSwatCues) {
    restOnFloorAt(600);
    // Puts the tutorial back to unfinished, so that the first catch in this test is the one that
    // completes it.
    w().tutorialFamily().setTutorialCompleted(false);
    pointAt({620, w().floorY() + 20});  // at the paws: far below 1.25 bodies over the floor line
    w().commandsFamily().startManualWand(10);
    std::vector<std::string> clips;
    std::vector<double> swats;
    std::vector<std::string> lines;
    const auto said = w().spokenLine().subscribe([&](const std::optional<std::string>& line) {
        if (line) lines.push_back(*line);
    });
    // Lower than any time on the virtual clock, so the first reaction counts as new.
    double lastStart = -1;
    // One reaction is seen on many polls. Its start time identifies it, so its clip and swat time
    // are recorded once, when it first appears, and the run stops after three.
    runUntil([&] {
        if (const auto& s = w().wandChaseFamily().wandChase(); s && s->action.kind == ActionKind::playingReaction &&
                                             s->action.startedAt != lastStart) {
            lastStart = s->action.startedAt;
            clips.push_back(s->action.clipID);
            swats.push_back(w().wandChaseFamily().lastSwatAt());
        }
        return clips.size() >= 3;
    }, 8);
    ASSERT_GE(clips.size(), 3u);
    EXPECT_EQ(clips[0], "po");
    EXPECT_EQ(clips[1], "pat");
    EXPECT_EQ(clips[2], "po");
    // Compares neighbouring swats only, so it starts at index 1. Three reactions give two gaps,
    // and both must be longer than 0.65 s.
    for (std::size_t i = 1; i < swats.size(); ++i) EXPECT_GT(swats[i] - swats[i - 1], 0.65);
    // The wand stayed put: one cue, then nothing while it is within 18 pt of it.
    EXPECT_EQ(trackpad.actuateCalls + static_cast<int>(trackpad.taps.size()) > 0, true);
    ASSERT_TRUE(w().wandChaseFamily().lastWandHapticPoint());
    EXPECT_EQ(*w().wandChaseFamily().lastWandHapticPoint(), w().wandWindowPoint().value());
    // The first catch completes the tutorial with its line and a snack; later catches give none.
    EXPECT_TRUE(w().tutorialFamily().tutorialCompleted().value());
    EXPECT_EQ(presence.snacks, 1);
    // Three reactions have played by now, yet there is one spoken line and one snack, which shows
    // that the reward is tied to completing the tutorial and not to a catch.
    EXPECT_EQ(lines.size(), 1u);
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 is a prefix test: the line must begin with this text, and whatever
    // follows is left open.
    EXPECT_EQ(lines.front().rfind("抓到了！下次还按 Alt", 0), 0u);
}

TEST_F(WandChaseScenario, ALowWandAsideMakesThePetWalkToItAndPat) {
    restOnFloorAt(400);
    // Three bodies are 312 pt, which puts the wand at x = 712, too far for a pat from where the
    // pet rests.
    pointAt({400 + 3 * kS, w().floorY()});
    w().commandsFamily().startManualWand(10);
    bool walked = false;
    // The walk has to be noted while polling, since the action has already changed to the reaction
    // when the loop ends.
    ASSERT_TRUE(runUntil([&] {
        const auto& s = w().wandChaseFamily().wandChase();
        if (s && s->action.kind == ActionKind::walking) walked = true;
        return s && s->action.kind == ActionKind::playingReaction;
    }, 10));
    EXPECT_TRUE(walked);
    // The pet need not stand under the wand: it may pat from 0.72 bodies away, 74.88 pt, with 1 pt
    // of tolerance.
    EXPECT_LE(std::abs(w().petPos().value().x - (400 + 3 * kS)), 0.72 * kS + 1);
    EXPECT_FALSE(w().facingLeft().value());
}

// ---- settling after the wand ----

TEST_F(WandChaseScenario, OnTheFloorThePetWalksBackToItsTreeWhenTheWandEnds) {
    restOnFloorAt(500);
    pointAt({700, w().floorY()});
    w().commandsFamily().startManualWand(10);
    // Waits for the crouch to finish, so that the wand ends during the chase itself; ending it in
    // the crouch is a separate case.
    ASSERT_TRUE(runUntil([&] { return w().activity().value().kind == K::wandChasing; }, 1));
    loop.advance(0.5);
    w().commandsFamily().stopManualWand();
    // No time is advanced after the wand stops, so the session, the gaze and the sway must be
    // cleared within that call and not on a later tick.
    EXPECT_EQ(w().activity().value().kind, K::returningToTree);
    EXPECT_FALSE(w().wandChaseFamily().wandChase());
    EXPECT_EQ(w().petPos().value().y, w().floorY());
    EXPECT_EQ(w().petGaze().value(), PetCursorGaze{});
    EXPECT_EQ(w().wandSwayAngle().value(), 0);
}

TEST_F(WandChaseScenario, OnTheTreeTopThePetSettlesOnItsPerch) {
    const Point home = w().homeSpotPoint();
    w().setActivity(K::perchedTop);
    w().setPetPos(home);
    pointAt({home.x, home.y - 40});
    w().commandsFamily().startManualWand(10);
    ASSERT_TRUE(runUntil([&] { return w().activity().value().kind == K::wandChasing; }, 1));
    // Stopped on the tree top, the pet is already home, so it goes straight back to perching, with
    // no walk and no time passing.
    w().commandsFamily().stopManualWand();
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_EQ(w().petPos().value(), home);
    EXPECT_FALSE(w().wandChaseFamily().wandChase());
}

class WandChaseOnWindow : public WandChaseScenario {
protected:
    // The window in the list and the anchor must describe the same id and rectangle. The offset of
    // 300 gives x = 600, and 400 − 45.76 gives the standing height, so the pet begins exactly on
    // its perch, with the wand 20 pt above the window's top edge.
    void perchOnWindow() {
        DesktopWindow window;
        window.id = 7;
        window.ownerName = "editor";
        window.bounds = {300, 400, 700, 300};
        windows.stack = {window};
        WindowPerchAnchor anchor{7, Rect{300, 400, 700, 300}, 300, WindowRestPosture::sitting};
        w().setActivity(K::windowPerched);
        w().setActiveWindowPerch(anchor);
        w().setPetPos({600, 400 - 0.44 * kS});
        pointAt({640, 380});
    }
};

TEST_F(WandChaseOnWindow, ThePetSitsOnTheWindowItChasedOn) {
    perchOnWindow();
    w().commandsFamily().startManualWand(10);
    ASSERT_TRUE(w().wandChaseFamily().wandChase());
    // Asserted before the anchor is read, because the window id only has meaning for a window
    // surface.
    ASSERT_EQ(session().surface.kind, SurfaceKind::window);
    EXPECT_EQ(session().surface.anchor.windowID, 7u);
    // The window is still in the list, so the pet can stay: the chase's anchor becomes the active
    // perch again.
    w().commandsFamily().stopManualWand();
    EXPECT_EQ(w().activity().value().kind, K::windowPerched);
    ASSERT_TRUE(w().activeWindowPerch());
    EXPECT_EQ(w().activeWindowPerch()->windowID, 7u);
    EXPECT_EQ(w().activeWindowPerch()->restPosture, WindowRestPosture::sitting);
}

TEST_F(WandChaseOnWindow, AClosedWindowHighUpLetsThePetFall) {
    perchOnWindow();
    w().commandsFamily().startManualWand(10);
    ASSERT_EQ(session().surface.kind, SurfaceKind::window);
    // The window goes before the wand does, so settling finds nothing to sit on. At about y = 354
    // the pet is high above the floor and has to fall.
    windows.stack.clear();
    w().commandsFamily().stopManualWand();
    EXPECT_EQ(w().activity().value().kind, K::falling);
    EXPECT_FALSE(w().activeWindowPerch());
}

// ---- hiding during a manual wand ----

TEST_F(WandChaseScenario, HidingDuringAManualWandEndsTheChaseSoRevealingFindsThePetAtRest) {
    const Point home = w().homeSpotPoint();
    w().setActivity(K::perchedTop);
    w().setPetPos(home);
    pointAt({home.x - 80, home.y});
    w().commandsFamily().startManualWand(10);
    ASSERT_TRUE(runUntil([&] { return w().activity().value().kind == K::wandChasing; }, 1));
    w().commandsFamily().hideFromDesktop();
    w().commandsFamily().revealPlayground();
    // Gives the revealed world time to start a chase again if any part of the wand were still
    // active.
    loop.advance(0.2);
    EXPECT_FALSE(isChasing());
    EXPECT_FALSE(w().wandChaseFamily().wandChase());
    // Hiding has to end the manual wand as well as the session; otherwise the pointer, still near
    // the tree, could set off a new chase.
    EXPECT_FALSE(w().isWandActive());
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_EQ(w().petPos().value(), home);
}

// The same sequence, cut short in the crouch. On the floor the pet has no perch to settle on, so
// it ends up walking back to the tree.
TEST_F(WandChaseScenario, HidingDuringTheCrouchEndsItToo) {
    restOnFloorAt(500);
    pointAt({540, w().floorY()});
    w().commandsFamily().startManualWand(10);
    ASSERT_EQ(w().activity().value().kind, K::wandPouncePrep);
    w().commandsFamily().hideFromDesktop();
    w().commandsFamily().revealPlayground();
    EXPECT_FALSE(isChasing());
    EXPECT_EQ(w().activity().value().kind, K::returningToTree);
}

}  // namespace
}  // namespace nappaw::test
