// The Dock patrol in the world, in virtual time: the scan and its checks, the play from the
// walk below the item to the last tap, the icon's picture, the hub's paths that end it, and
// the badge memory under the hub's own ambient scans.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "DockPatrolFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

using F = DirectPlayFamilyKind;

class DockPatrol : public DockPatrolTest {
protected:
    // Every test begins with the pet awake on the floor at x 700, left of an item at 1000 and
    // right of one at 300.
    void SetUp() override { buildDock(700); }
    // Also stops when the session ends, so a true result does not mean that the next phase was
    // reached. Callers check session() again before they read from it.
    bool runWhilePhase(Phase phase, double seconds = 10) {
        return runUntil([&] { return !session() || session()->phase != phase; }, seconds);
    }
    // The uptimes at which a tap started a fresh bounce.
    std::vector<double> tapTimes() const {
        std::vector<double> out;
        // The log also holds empty entries for cleared bounces and entries for later moments of a
        // running bounce; only those at phase 0 mark a tap.
        for (const auto& [at, snapshot] : bounces)
            if (snapshot && snapshot->phase == 0) out.push_back(at);
        return out;
    }
};

TEST_F(DockPatrol, ThePetWalksBelowTheBadgedItemSniffsAndTapsItTwice) {
    ASSERT_TRUE(w().dockPatrolFamily().startDockPatrolScan());
    EXPECT_TRUE(w().dockPatrolFamily().dockPatrolScanPending());
    ASSERT_EQ(scans.size(), 1u);
    // An unbadged item nearer to the pet is no candidate.
    deliver(0, {item(3, 720, 0), item(7, 1000, 2)});
    EXPECT_FALSE(w().dockPatrolFamily().dockPatrolScanPending());
    ASSERT_TRUE(session());
    EXPECT_EQ(activity(), K::dockPatrol);
    EXPECT_EQ(session()->phase, Phase::walking) << "the pet stands on the floor already";
    EXPECT_EQ(session()->decision.target.key, "dock:7");
    EXPECT_EQ(session()->badge, item(7, 1000, 2));
    EXPECT_EQ(session()->pawsRemaining, 2);
    EXPECT_FALSE(session()->isDemo);
    EXPECT_FALSE(session()->capturedImage) << "no screen recording, no picture";
    EXPECT_TRUE(captures.empty());
    // The visit is recorded as soon as the session starts, not when the last tap is done, so a
    // patrol cut short counts as a visit too.
    EXPECT_TRUE(w().dockPatrolFamily().dockPatrolPlanner().wasRecentlyVisited("dock:7", loop.uptimeSeconds()));

    // Coming from the left it stops a quarter body left of the item and faces it.
    const double standX = 1000 - 0.25 * body();
    ASSERT_TRUE(runWhilePhase(Phase::walking, 10));
    ASSERT_TRUE(session());
    EXPECT_EQ(session()->phase, Phase::sniffing);
    EXPECT_NEAR(w().petPos().value().x, standX, 1e-6);
    EXPECT_NEAR(w().petPos().value().y, w().floorY(), 1e-6);
    EXPECT_FALSE(w().facingLeft().value());

    // The sniff leans the pet toward the item and back.
    double maxTilt = 0;
    // The condition doubles as a probe: it is evaluated again and again while the sniff runs and
    // keeps the largest tilt seen.
    ASSERT_TRUE(runUntil(
        [&] {
            maxTilt = std::max(maxTilt, w().perchProceduralTilt().value());
            return !session() || session()->phase != Phase::sniffing;
        },
        2));
    // The tilt is sampled, so the peak of 3.2 may fall between two samples. The lower bound of 3.0
    // allows for that, and the upper one shows that the lean never goes past it.
    EXPECT_GT(maxTilt, 3.0);
    EXPECT_LE(maxTilt, 3.2 + 1e-9);
    EXPECT_EQ(w().perchProceduralTilt().value(), 0);

    ASSERT_TRUE(runUntil([&] { return !session(); }, 3));
    const std::vector<double> taps = tapTimes();
    ASSERT_EQ(taps.size(), 2u);
    // Taps happen on frames, so the 0.35 s between them can stretch by up to one frame of 1/60 s.
    EXPECT_NEAR(taps[1] - taps[0], 0.35, 1.0 / 60 + 1e-9);
    // Empty entries may precede the first bounce, so the search takes the first entry that carries
    // a snapshot.
    const auto firstBounce = std::find_if(bounces.begin(), bounces.end(), [](const auto& b) { return b.second; });
    ASSERT_NE(firstBounce, bounces.end());
    EXPECT_EQ(firstBounce->second->quartzRect, item(7, 1000, 2).quartzRect);
    EXPECT_EQ(firstBounce->second->maxBounce, 4.2);
    EXPECT_FALSE(firstBounce->second->image);
    // Done one interval and 0.35 s after the last tap (and a frame to act on it).
    EXPECT_NEAR(loop.uptimeSeconds() - taps[0], 1.05, 2.0 / 60 + 1e-9);
    EXPECT_NE(activity(), K::dockPatrol);
    // The end of the patrol must clear both the hub's overlay and the state published for drawing,
    // or a bounce would stay on show with no patrol behind it.
    EXPECT_FALSE(w().directPlayHubFamily().activeDockBounceOverlay());
    EXPECT_FALSE(w().directPlayHubFamily().directVisualEffects().dockBounce().value());
}

// Every way a scan ends without a session.
struct QuietCase {
    const char* name;
    std::function<void(PlaygroundWorld&)> meanwhile;  // between the start and the answer
    std::vector<MacDirectDockBadge> items;
};

class DockPatrolQuiet : public DockPatrol, public ::testing::WithParamInterface<QuietCase> {};

// The answer is delivered in every case, so what is tested is how a result is turned down, not a
// scan that never returns. The pending flag must drop as well, and the activity must be the one
// the pet had before.
TEST_P(DockPatrolQuiet, NoSession) {
    ASSERT_TRUE(w().dockPatrolFamily().startDockPatrolScan());
    GetParam().meanwhile(w());
    deliver(0, GetParam().items);
    EXPECT_FALSE(session());
    EXPECT_EQ(activity(), K::groundPaused);
    EXPECT_FALSE(w().dockPatrolFamily().dockPatrolScanPending());
}

INSTANTIATE_TEST_SUITE_P(
    DockPatrol, DockPatrolQuiet,
    ::testing::Values(
        QuietCase{"noItem", [](PlaygroundWorld&) {}, {}},
        QuietCase{"noBadge", [](PlaygroundWorld&) {}, {dockItem(1, 900, 0)}},
        QuietCase{"hubCancelled",
                  [](PlaygroundWorld& w) { w.directPlayHubFamily().cancelDirectPlaySessions(); },
                  {dockItem(1, 900, 1)}},
        QuietCase{"scanTasksCancelled", [](PlaygroundWorld& w) { w.directPlayHubFamily().cancelDirectScanTasks(); },
                  {dockItem(1, 900, 1)}},
        QuietCase{"gateRefuses",
                  [](PlaygroundWorld& w) { w.director().setPresence(PelkoPresence::dozing); },
                  {dockItem(1, 900, 1)}},
        QuietCase{"visitedLately",
                  [](PlaygroundWorld& w) {
                      // A visit 30 s old still counts as recent, so the only badged item is passed
                      // over and nothing is left to patrol.
                      w.dockPatrolFamily().dockPatrolPlanner().markVisited("dock:1", w.now() - 30);
                  },
                  {dockItem(1, 900, 1)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DockPatrol, ANewerScanOvertakesOneStillWaiting) {
    ASSERT_TRUE(w().dockPatrolFamily().startDockPatrolScan());
    // The second start succeeds although the first is unanswered. Each scan keeps its own
    // callback, so the late first answer can still arrive and has to be recognised as old.
    ASSERT_TRUE(w().dockPatrolFamily().startDockPatrolScan());
    deliver(0, {item(1, 900, 1)});
    EXPECT_FALSE(session()) << "the older scan ends without effect";
    // The older answer must not clear the flag, since it now stands for the second scan.
    EXPECT_TRUE(w().dockPatrolFamily().dockPatrolScanPending());
    deliver(1, {item(1, 900, 1)});
    ASSERT_TRUE(session());
    EXPECT_EQ(session()->decision.target.key, "dock:1");
}

TEST_F(DockPatrol, AVisitedItemGivesWayToAnotherBadgedOne) {
    w().dockPatrolFamily().dockPatrolPlanner().markVisited("dock:1", w().now() - 30);
    ASSERT_TRUE(w().dockPatrolFamily().startDockPatrolScan());
    // Item 1 is the nearer one, 50 pt from the pet against 400 pt for item 2; the visit 30 s ago
    // is what rules it out.
    deliver(0, {item(1, 750, 1), item(2, 300, 1)});
    ASSERT_TRUE(session());
    EXPECT_EQ(session()->decision.target.key, "dock:2");
    EXPECT_NEAR(session()->decision.standX, 300 + 0.25 * body(), 1e-9) << "from the right it stops right of it";
    EXPECT_FALSE(session()->decision.faceRight);
}

TEST_F(DockPatrol, FromTheTreeThePetHopsDownFirst) {
    // Only the position changes and the activity stays groundPaused, so the hop must follow from
    // the pet's height above the floor.
    w().setPetPos(w().treeMidPerchPoint());
    ASSERT_GT(std::abs(w().petPos().value().y - w().floorY()), 14);
    // The side it stops on is the side it comes from.
    const double standX = w().petPos().value().x <= 1100 ? 1100 - 0.25 * body() : 1100 + 0.25 * body();
    ASSERT_TRUE(w().dockPatrolFamily().startDockPatrolScan());
    deliver(0, {item(1, 1100, 1)});
    ASSERT_TRUE(session());
    EXPECT_EQ(session()->phase, Phase::hopToFloor);
    ASSERT_TRUE(runWhilePhase(Phase::hopToFloor, 10));
    ASSERT_TRUE(session());
    EXPECT_NEAR(w().petPos().value().y, w().floorY(), 0.5);
    // The hop is followed by a walk to the stand point, so the wait runs through the walking phase
    // up to the sniff before the position is compared.
    ASSERT_TRUE(runUntil([&] { return !session() || session()->phase == Phase::sniffing; }, 15));
    ASSERT_TRUE(session());
    EXPECT_NEAR(w().petPos().value().x, standX, 1e-6);
}

TEST_F(DockPatrol, TheStandPointKeepsClearOfTheScreenEdgeAndTheHandWalkMakes4PtAFrame) {
    ASSERT_TRUE(w().dockPatrolFamily().startDockPatrolScan());
    // The planner keeps 0.55 bodies from the edge; the walk 0.72.
    deliver(0, {item(1, 1435, 1)});
    ASSERT_TRUE(session());
    ASSERT_EQ(session()->phase, Phase::walking);
    const double x0 = w().petPos().value().x;
    loop.advance(1.0 / 60);  // the walk clip cannot start here: the pet walks by hand
    loop.advance(1.0 / 60);
    const double x2 = w().petPos().value().x;
    // Two frames at 4 pt each make 8 pt.
    EXPECT_NEAR(x2 - x0, 8, 0.01);
    ASSERT_TRUE(runUntil([&] { return !session() || session()->phase == Phase::sniffing; }, 10));
    ASSERT_TRUE(session());
    EXPECT_NEAR(w().petPos().value().x, 1440 - 0.72 * body(), 1e-6);
}

TEST_F(DockPatrol, APetWithin10PtOfTheStandPointArrivesAtOnce) {
    const double standX = 1000 - 0.25 * body();
    // At 9 pt short, one frame of walking by hand would cover only 4 pt and leave 5. Standing
    // exactly on the point after a single frame shows that the pet was placed there.
    w().setPetPos({standX - 9, w().floorY()});
    ASSERT_TRUE(w().dockPatrolFamily().startDockPatrolScan());
    deliver(0, {item(1, 1000, 1)});
    ASSERT_TRUE(session());
    loop.advance(1.0 / 60);
    ASSERT_TRUE(session());
    EXPECT_EQ(session()->phase, Phase::sniffing);
    EXPECT_NEAR(w().petPos().value().x, standX, 1e-9);
}

TEST_F(DockPatrol, WithScreenRecordingTheBounceShowsTheIconsPicture) {
    permission.setScreenCaptureAllowed(true);
    // The permission is changed on the fake after the world was built, so the capabilities are
    // made to read it again; the check below confirms that they did before anything relies on it.
    capabilities.refreshPermissions();
    ASSERT_TRUE(capabilities.screenRecordingGranted().value());
    // Set before the scan is answered, because the capture request that follows carries the window
    // numbers to leave out.
    w().directPlayWindowNumberProvider = [] { return std::optional<std::uint32_t>(77); };
    ASSERT_TRUE(w().dockPatrolFamily().startDockPatrolScan());
    deliver(0, {item(1, 1000, 1)});
    EXPECT_FALSE(session()) << "the picture is awaited first";
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].quartzRect, item(1, 1000, 1).quartzRect);
    EXPECT_EQ(captures[0].excluding, std::vector<std::uint32_t>{77}) << "our own panel is left out";
    captures[0].done(LayerImage::filled(48, 48, BgraPixel{1, 2, 3, 255}));
    ASSERT_TRUE(session());
    ASSERT_TRUE(session()->capturedImage);
    ASSERT_TRUE(runUntil([&] { return !tapTimes().empty(); }, 10));
    // Read right at the first tap, while the bounce is still running; the end of the patrol clears
    // the overlay and its picture with it.
    ASSERT_TRUE(w().directPlayHubFamily().activeDockBounceOverlay());
    ASSERT_TRUE(w().directPlayHubFamily().activeDockBounceOverlay()->image);
    EXPECT_EQ(w().directPlayHubFamily().activeDockBounceOverlay()->image->width(), 48);
}

TEST_F(DockPatrol, APictureThatComesBackAfterACancelStartsNothing) {
    permission.setScreenCaptureAllowed(true);
    capabilities.refreshPermissions();
    ASSERT_TRUE(w().dockPatrolFamily().startDockPatrolScan());
    deliver(0, {item(1, 1000, 1)});
    ASSERT_EQ(captures.size(), 1u);
    // The fixture still holds the capture's callback after the cancel, so the late answer really
    // reaches the patrol, which has to drop it.
    w().directPlayHubFamily().cancelDirectPlaySessions();
    captures[0].done(std::nullopt);
    EXPECT_FALSE(session());
    EXPECT_EQ(activity(), K::groundPaused);
}

TEST_F(DockPatrol, LeavingTheActivityEndsThePatrolAndItsBounce) {
    ASSERT_TRUE(w().dockPatrolFamily().startDockPatrolScan());
    deliver(0, {item(1, 1000, 1)});
    // Waits for a bounce to be on show, so that leaving the activity has something to clear.
    ASSERT_TRUE(runUntil([&] { return w().directPlayHubFamily().activeDockBounceOverlay().has_value(); }, 10));
    ASSERT_TRUE(session());
    // The session and the bounce go within this call: the loop is not advanced before the checks,
    // which is also why the logged time can be compared for exact equality.
    w().setActivity(K::scruffHeld);
    EXPECT_FALSE(session());
    EXPECT_FALSE(w().directPlayHubFamily().activeDockBounceOverlay());
    ASSERT_TRUE(bounces.back().first == loop.uptimeSeconds() && !bounces.back().second)
        << "the shell was told the bounce is gone";
}

TEST_F(DockPatrol, ACancelledSessionSendsThePetHomeOnTheNextFrame) {
    ASSERT_TRUE(w().dockPatrolFamily().startDockPatrolScan());
    deliver(0, {item(1, 1000, 1)});
    ASSERT_TRUE(session());
    // The hub's cancel leaves the activity to the step.
    DirectPlayFamily* family = w().directPlayHubFamily().directPlayFamilies().get(F::dockPatrol);
    ASSERT_TRUE(family);
    // The generation moves on before the family is cancelled, so an answer still on its way would
    // already be out of date.
    w().directPlayHubFamily().directPlayFamilies().nextGeneration(F::dockPatrol);
    family->cancel(true);
    EXPECT_FALSE(session());
    // Until this frame the activity is still the patrol's, with no session behind it. The step
    // notices that and sends the pet home.
    loop.advance(1.0 / 60);
    EXPECT_EQ(activity(), K::returningToTree);
}

// The badge mend under the hub's own scheduler, once a second as the ambient tick runs it
// (the Dock every 8 s while the pet rests): a badge that stays is patrolled once; only a
// higher count brings the pet back; an item gone from the Dock is forgotten.
TEST_F(DockPatrol, ALastingBadgeIsPatrolledOnceAndAgainOnlyWhenItsCountRises) {
    // The hub chooses its own scan times here, so the test cannot deliver answers by hand.
    autoAnswer = true;
    dock = {item(5, 1000, 3)};
    int patrols = 0;
    bool inPatrol = false;
    // Calls the scheduler once and then lets one virtual second pass, as many times as asked. The
    // condition never holds, so each second runs to its end while it counts the moments a session
    // appears. inPatrol lives outside the lambda, so a patrol that spans two seconds or two calls
    // counts once.
    const auto runHub = [&](int seconds) {
        for (int i = 0; i < seconds; ++i) {
            w().directPlayHubFamily().runDirectPlayScheduler();
            runUntil(
                [&] {
                    const bool now = session() != nullptr;
                    if (now && !inPatrol) ++patrols;
                    inPatrol = now;
                    return false;
                },
                1);
        }
    };
    runHub(200);
    // At one scan every 8 s, 200 s hold at most about 25. Asking for 10 leaves room for the time
    // in which the pet is busy patrolling.
    EXPECT_GE(scans.size(), 10u) << "the hub kept scanning the Dock";
    EXPECT_EQ(patrols, 1) << "a lasting badge is patrolled once";

    const std::size_t scansBefore = scans.size();
    dock = {item(5, 1000, 4)};
    runHub(30);
    EXPECT_GT(scans.size(), scansBefore);
    EXPECT_EQ(patrols, 2) << "a rising count is news";

    runHub(100);
    EXPECT_EQ(patrols, 2);
    // Repeated scans update the one entry for the item and do not add more.
    EXPECT_EQ(w().dockPatrolFamily().dockPatrolPlanner().lastBadgeByKey().size(), 1u);

    // The item leaves the Dock: 45 s later nothing of it is kept.
    dock = {};
    // The 60 s cover the 45 s of keeping and one more scan interval of 8 s, 53 s together, with
    // some to spare.
    runHub(60);
    EXPECT_TRUE(w().dockPatrolFamily().dockPatrolPlanner().lastBadgeByKey().empty());
    EXPECT_TRUE(w().dockPatrolFamily().dockPatrolPlanner().alertedAtByKey().empty());
    EXPECT_TRUE(w().dockPatrolFamily().dockPatrolPlanner().visitedAt().empty());
}

}  // namespace
}  // namespace nappaw::test
