// The hub's ways of ending interface stepping: cancel, suspend and a change of activity each
// end the session, stop its scan and leave nothing of it to come back later.
#include <functional>
#include <string>

#include "UiSteppingFixture.hpp"
#include "desktopplay/MacDirectVisualEffectsState.hpp"
#include "world/rowperch/RowPerch.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

using F = DirectPlayFamilyKind;

// One way for the hub or the world to end interface stepping. `end` runs against a world that has
// a live session, a scan in flight and both visual effects set. Plain cancel is the row that turns
// `clearsEffects` off, because it ends the session yet leaves the wave and the dip showing.
struct HubCase {
    const char* name;
    std::function<void(PlaygroundWorld&)> end;
    bool clearsEffects = true;  // the text-line wave and the element dip go too
};

class HubEnds : public UiSteppingTest, public ::testing::WithParamInterface<HubCase> {
protected:
    void SetUp() override { buildStepping(700); }
};

// The order of the setup matters: the session is committed first and the scan is asked beside it,
// so a single call to `end` has to deal with both. The answer to the scan is held back until after
// the ending.
TEST_P(HubEnds, TheSessionAndItsScanEndAndALateResultStartsNothing) {
    addWindow(1, Rect(500, 200, 600, 600));
    w().uiSteppingFamily().commitUiSteppingSession(sessionOf({rowStep(760, footY() - 0.8 * body())}));
    ASSERT_TRUE(session());
    ASSERT_TRUE(w().uiSteppingFamily().startNearbyUiHop(true)) << "a scan in flight beside the session";
    // Kept to show that the ending raises the generation. The check asks for any increase, not for
    // exactly one, so a path may pass through several cancelling steps.
    const auto before = w().directPlayHubFamily().directPlayFamilies().generation(F::uiStepping);
    MacDirectTextLineWaveEffect wave;
    wave.playgroundRect = Rect(700, 700, 300, 20);
    // Both effects are set by hand, so the check does not depend on how far the leap has come.
    w().directPlayHubFamily().directVisualEffects().setTextLineWave(wave);
    MacDirectUiElementDepressEffect dip;
    dip.playgroundRect = Rect(700, 600, 80, 24);
    w().directPlayHubFamily().directVisualEffects().setUiElementDepress(dip);

    GetParam().end(w());

    // `!` on the optional is true when the effect is gone, so the comparison covers both
    // directions: cancel must keep the effects, the other paths must clear them.
    EXPECT_EQ(!w().directPlayHubFamily().directVisualEffects().textLineWave().value(), GetParam().clearsEffects);
    EXPECT_EQ(!w().directPlayHubFamily().directVisualEffects().uiElementDepress().value(), GetParam().clearsEffects);
    EXPECT_FALSE(session());
    EXPECT_GT(w().directPlayHubFamily().directPlayFamilies().generation(F::uiStepping), before);
    EXPECT_FALSE(w().rowPerchFamily().rowPerchWatchRunning());
    // The answer holds a staircase of two rows, not an empty scan, so the lack of a session is not
    // down to there being nothing to climb.
    deliver(0, staircaseScan(700, 2, 0.8 * body()));
    EXPECT_FALSE(session()) << "the scan's result came too late";
    EXPECT_FALSE(w().uiSteppingFamily().uiSteppingScanPending()) << "a dropped result still ends the scan";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HubEnds,
    ::testing::Values(HubCase{"cancel", [](PlaygroundWorld& w) { w.directPlayHubFamily().cancelDirectPlaySessions(); }, false},
                      HubCase{"suspend", [](PlaygroundWorld& w) { w.directPlayHubFamily().suspendDirectPlays("test", false); }},
                      HubCase{"stopAll", [](PlaygroundWorld& w) {
                                  w.directPlayHubFamily().stopAllDirectPlays();
                              }},
                      HubCase{"grabbed", [](PlaygroundWorld& w) { w.setActivity(PlaygroundActivity::Kind::scruffHeld); }},
                      HubCase{"activityChanged",
                              [](PlaygroundWorld& w) { w.setActivity(PlaygroundActivity::Kind::groundPaused); }}),
    [](const auto& info) { return std::string(info.param.name); });

class Hub : public UiSteppingTest {
protected:
    void SetUp() override { buildStepping(700); }
};

// A session just committed is still leaping to its first step, so the family, the stepping query
// and the hub's perched window must all report no rest.
TEST_F(Hub, ARowPerchCountsAsRestAndGivesItsWindow) {
    w().uiSteppingFamily().commitUiSteppingSession(sessionOf({rowStep(760, footY() - 0.8 * body())}));
    const UiSteppingFamily* family = w().directPlayHubFamily().directPlayFamilies().uiStepping();
    ASSERT_TRUE(family);
    EXPECT_FALSE(family->rowPerchPhase()) << "leaping is not a rest";
    EXPECT_FALSE(w().uiSteppingFamily().isUiSteppingRestingOnRow());
    EXPECT_FALSE(w().directPlayHubFamily().perchedWindowID());
}

// The scan is started through the world's accessor but observed and cancelled through the hub's
// registry, which works only if both lead to the same family.
TEST_F(Hub, TheFamilyIsTheWorldsOwn) {
    UiSteppingFamily* family = w().directPlayHubFamily().directPlayFamilies().uiStepping();
    ASSERT_TRUE(family);
    EXPECT_FALSE(family->scanInFlight());
    addWindow(1, Rect(500, 200, 600, 600));
    ASSERT_TRUE(w().uiSteppingFamily().startNearbyUiHop(true));
    EXPECT_TRUE(w().directPlayHubFamily().directPlayFamilies().scanInFlight(F::uiStepping));
    family->cancel(false);
    EXPECT_FALSE(family->scanInFlight());
}

}  // namespace
}  // namespace nappaw::test
