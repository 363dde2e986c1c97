// The follow-you bookkeeping: the computer-follow gate's states, the activity score and the
// hold after the pet's last move, as plain rules over a snapshot.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "world/PlaygroundFollowProbe.hpp"

namespace nappaw {
namespace {

using Probe = PlaygroundFollowProbe;
using Outcome = Probe::Outcome;

// The pet sits on another device, follow-you is on, the user has worked here for 2 minutes
// and the pet arrived there 10 minutes ago: everything a follow attempt needs.
Probe::Inputs readyToFollow() {
    // Each table row starts from this state and spoils or restores one condition, so a row that
    // asks nothing can be blamed on its own change. Fields not set here, such as screenLocked,
    // coarse or playgroundHidden, keep their defaults, and the ready state relies on those
    // defaults not blocking a follow.
    Probe::Inputs in;
    in.viewIsHere = false;
    in.viewIsWindow = true;
    in.followYouEnabled = true;
    in.idleSeconds = 2;
    // Exactly the least use that counts: ShortUseAsksNothing sets 119.9 and is refused. Lowering
    // this value would make the rows that expect requestFollow fail.
    in.continuousActiveSeconds = 120;
    in.secondsSinceLastArrival = 600;
    // Comes back as the fourth member of the gate in the rows that expect requestFollow; the rows
    // starting with 6 and 7 test a changed and an unchanged version against it.
    in.stateVersion = 7;
    // Kept apart from viewIsHere because the two can disagree: with the view elsewhere but this
    // flag true, the step ends the tick and records no attempt.
    in.locationIsHere = false;
    return in;
}

// Arguments follow the member order of ComputerFollowGate. Leaving out the version means no
// attempt is recorded, which in an expected state also checks that the step did not store one.
ComputerFollowGate gate(bool wasHere, bool rearm, bool sawAway, std::optional<std::int64_t> version = std::nullopt) {
    return {wasHere, rearm, sawAway, version};
}

// One single step of the gate. The whole gate is compared afterwards, so a row also fails when the
// outcome is right but a flag or the version was changed along the way.
struct GateRow {
    std::string name;
    ComputerFollowGate before;
    std::function<void(Probe::Inputs&)> change;
    Outcome outcome;
    ComputerFollowGate after;
};

class ComputerFollowGateStates : public ::testing::TestWithParam<GateRow> {};

TEST_P(ComputerFollowGateStates, StepsFromStateAndInputsToOutcomeAndNextState) {
    const GateRow& row = GetParam();
    Probe::Inputs in = readyToFollow();
    row.change(in);
    // The row is const and step() updates the gate in place, so the test works on a copy. The
    // outcome has to be checked first, since that call is what produces the state compared with
    // row.after.
    ComputerFollowGate g = row.before;
    EXPECT_EQ(Probe::step(g, in), row.outcome);
    EXPECT_EQ(g, row.after);
}

const auto kNoChange = [](Probe::Inputs&) {};

// The flags run in a cycle: here (true, false, false), just gone (false, true, false), absence
// seen (false, true, true), back in use (false, false, false). Only the last state may ask, and
// the step that clears the flags can ask at once. Outcomes differ in what they leave behind:
// requestFollow stores version 7, so the same version is not asked again, while endTick stores
// nothing and a later tick may retry.
INSTANTIATE_TEST_SUITE_P(
    Table, ComputerFollowGateStates,
    ::testing::Values(
        GateRow{"HereResetsEverything", gate(false, true, true, 3), [](Probe::Inputs& in) { in.viewIsHere = true; },
                Outcome::idleBehaviours, gate(true, false, false)},
        GateRow{"JustGoneArmsTheRearm", gate(true, false, false), kNoChange, Outcome::idleBehaviours,
                gate(false, true, false)},
        GateRow{"ArmedStaysOffWhileTheUserWorks", gate(false, true, false), kNoChange, Outcome::idleBehaviours,
                gate(false, true, false)},
        GateRow{"LockedScreenCountsAsAway", gate(false, true, false), [](Probe::Inputs& in) { in.screenLocked = true; },
                Outcome::idleBehaviours, gate(false, true, true)},
        GateRow{"AsleepScreenCountsAsAway", gate(false, true, false), [](Probe::Inputs& in) { in.screenAsleep = true; },
                Outcome::idleBehaviours, gate(false, true, true)},
        GateRow{"FiveIdleMinutesCountAsAway", gate(false, true, false),
                [](Probe::Inputs& in) { in.idleSeconds = 300; }, Outcome::idleBehaviours, gate(false, true, true)},
        GateRow{"IdleWithoutAReadingIsNotAway", gate(false, true, false),
                [](Probe::Inputs& in) {
                    // Above the 300 seconds that count as away in FiveIdleMinutesCountAsAway, so
                    // only the coarse flag can keep sawAway false here.
                    in.idleSeconds = 400;
                    in.coarse = true;
                },
                Outcome::idleBehaviours, gate(false, true, false)},
        GateRow{"BackAfterAwayAttemptsAtOnce", gate(false, true, true), kNoChange, Outcome::requestFollow,
                gate(false, false, false, 7)},
        GateRow{"BackButNotYetActiveEnoughIsRearmedOnly", gate(false, true, true),
                [](Probe::Inputs& in) { in.continuousActiveSeconds = 60; }, Outcome::idleBehaviours,
                gate(false, false, false)},
        GateRow{"StillIdleAfterAwayWaits", gate(false, true, true), [](Probe::Inputs& in) { in.idleSeconds = 30; },
                Outcome::idleBehaviours, gate(false, true, true)},
        GateRow{"BackWhileFullScreenIsRearmedOnly", gate(false, true, true),
                [](Probe::Inputs& in) { in.fullscreenOrSharing = true; }, Outcome::idleBehaviours,
                gate(false, false, false)},
        GateRow{"PetElsewhereAtLaunchMayBeAskedAtOnce", gate(false, false, false), kNoChange, Outcome::requestFollow,
                gate(false, false, false, 7)},
        GateRow{"SameVersionIsNotAskedTwice", gate(false, false, false, 7), kNoChange, Outcome::idleBehaviours,
                gate(false, false, false, 7)},
        GateRow{"NewVersionIsAskedAgain", gate(false, false, false, 6), kNoChange, Outcome::requestFollow,
                gate(false, false, false, 7)},
        GateRow{"FollowOffAsksNothing", gate(false, false, false),
                [](Probe::Inputs& in) { in.followYouEnabled = false; }, Outcome::idleBehaviours,
                gate(false, false, false)},
        GateRow{"HiddenPlaygroundAsksNothing", gate(false, false, false),
                [](Probe::Inputs& in) { in.playgroundHidden = true; }, Outcome::idleBehaviours,
                gate(false, false, false)},
        GateRow{"CoarseIdleAsksNothing", gate(false, false, false), [](Probe::Inputs& in) { in.coarse = true; },
                Outcome::idleBehaviours, gate(false, false, false)},
        GateRow{"ShortUseAsksNothing", gate(false, false, false),
                [](Probe::Inputs& in) { in.continuousActiveSeconds = 119.9; }, Outcome::idleBehaviours,
                gate(false, false, false)},
        GateRow{"PetTravellingElsewhereIsNotAWindow", gate(false, false, false),
                [](Probe::Inputs& in) { in.viewIsWindow = false; }, Outcome::idleBehaviours,
                gate(false, false, false)},
        GateRow{"RecentArrivalAsksNothing", gate(false, false, false),
                [](Probe::Inputs& in) { in.secondsSinceLastArrival = 299; }, Outcome::idleBehaviours,
                gate(false, false, false)},
        GateRow{"NeverArrivedMayBeAsked", gate(false, false, false),
                [](Probe::Inputs& in) { in.secondsSinceLastArrival.reset(); }, Outcome::requestFollow,
                gate(false, false, false, 7)},
        GateRow{"TravellingHoldsBackAndRetries", gate(false, false, false),
                [](Probe::Inputs& in) { in.travelingOrLeaving = true; }, Outcome::endTick,
                gate(false, false, false)},
        GateRow{"IncomingBeatHoldsBackAndRetries", gate(false, false, false),
                [](Probe::Inputs& in) { in.waitingIncomingBeat = true; }, Outcome::endTick,
                gate(false, false, false)},
        GateRow{"BusyActivityHoldsBackAndRetries", gate(false, false, false),
                [](Probe::Inputs& in) { in.activityAllowsFollow = false; }, Outcome::endTick,
                gate(false, false, false)},
        GateRow{"StoreStillSaysHereHoldsBackAndRetries", gate(false, false, false),
                [](Probe::Inputs& in) { in.locationIsHere = true; }, Outcome::endTick, gate(false, false, false)}),
    [](const ::testing::TestParamInfo<GateRow>& info) { return info.param.name; });

// Runs the cycle of the table as one sequence on a single gate, which shows that the state left by
// one step is the right start for the next. The first step, with the pet here, is what sets
// wasHere; without it the gate would count as a launch with the pet elsewhere and ask at once.
TEST(ComputerFollowGate, APetThatLeftWhileTheUserStayedIsOnlyAskedBackAfterAnAbsence) {
    ComputerFollowGate g;
    Probe::Inputs in = readyToFollow();
    in.viewIsHere = true;
    EXPECT_EQ(Probe::step(g, in), Outcome::idleBehaviours);
    // The pet leaves; the user keeps typing for two more minutes, tick after tick.
    in.viewIsHere = false;
    // The first pass turns wasHere into the rearm flag and the other 119 must leave it alone.
    // Active time runs from 120 to 239 seconds, enough for a follow on every tick, so the missing
    // absence is all that holds the request back.
    for (int tick = 0; tick < 120; ++tick) {
        in.continuousActiveSeconds = 120 + tick;
        // A fatal check, because one wrong step changes the gate and would make the ticks after it
        // fail too.
        ASSERT_EQ(Probe::step(g, in), Outcome::idleBehaviours) << "tick " << tick;
    }
    // The screen locks, then the user returns and works on.
    in.screenLocked = true;
    // idleSeconds is still 2, so the lock alone has to record the absence.
    EXPECT_EQ(Probe::step(g, in), Outcome::idleBehaviours);
    in.screenLocked = false;
    in.idleSeconds = 1;
    // One step both clears the rearm flag and asks. Active time still stands at 239 from the loop;
    // had it dropped below 120, this step would only rearm, as in
    // BackButNotYetActiveEnoughIsRearmedOnly.
    EXPECT_EQ(Probe::step(g, in), Outcome::requestFollow);
    EXPECT_EQ(g.lastAttemptedVersion, 7);
}

// The change is applied to readyToFollow(), whose unchanged score is 800.
struct ScoreRow {
    std::string name;
    std::function<void(Probe::Inputs&)> change;
    std::int64_t score;
};

class ActivityScore : public ::testing::TestWithParam<ScoreRow> {};

TEST_P(ActivityScore, IsActiveOnlyForTwoMinutesOfUseOnAnAwakeOrdinaryScreen) {
    Probe::Inputs in = readyToFollow();
    GetParam().change(in);
    EXPECT_EQ(Probe::activityScore(in), GetParam().score);
}

// The score has two values in this table, 800 or 0, with no partial credit: 119 seconds of use
// gives 0 where 120 gives 800, and each screen condition alone brings it down to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ActivityScore,
    ::testing::Values(ScoreRow{"Working", kNoChange, 800},
                      ScoreRow{"JustStarted", [](Probe::Inputs& in) { in.continuousActiveSeconds = 119; }, 0},
                      ScoreRow{"Coarse", [](Probe::Inputs& in) { in.coarse = true; }, 0},
                      ScoreRow{"Asleep", [](Probe::Inputs& in) { in.screenAsleep = true; }, 0},
                      ScoreRow{"Locked", [](Probe::Inputs& in) { in.screenLocked = true; }, 0},
                      ScoreRow{"FullScreen", [](Probe::Inputs& in) { in.fullscreenOrSharing = true; }, 0}),
    [](const ::testing::TestParamInfo<ScoreRow>& info) { return info.param.name; });

// An empty optional means that no such move is known, and it adds nothing to the hold. Both times
// are seconds elapsed, so a negative one lies ahead of the local clock.
struct HoldRow {
    std::string name;
    bool follow;
    std::optional<double> sinceArrival;
    std::optional<double> sinceLeft;
    double remaining;
};

class FollowHysteresis : public ::testing::TestWithParam<HoldRow> {};

TEST_P(FollowHysteresis, IsTheLargerRemainderOfTheFiveMinuteHold) {
    const HoldRow& row = GetParam();
    EXPECT_DOUBLE_EQ(Probe::remainingHysteresis(row.follow, row.sinceArrival, row.sinceLeft), row.remaining);
}

// Each known move holds for 300 seconds less the time since it, never below 0, and the larger rest
// wins: 200 and 30 seconds ago leave 100 and 270, so 270. An arrival at -50 would leave 350 but is
// capped at the full 300. With follow off the result is 0, although 10 seconds ago would leave
// 290.
INSTANTIATE_TEST_SUITE_P(Table, FollowHysteresis,
                         ::testing::Values(HoldRow{"Nothing", true, std::nullopt, std::nullopt, 0},
                                           HoldRow{"ArrivedAMinuteAgo", true, 60.0, std::nullopt, 240},
                                           HoldRow{"LeftHereLater", true, 200.0, 30.0, 270},
                                           HoldRow{"BothOver", true, 300.0, 400.0, 0},
                                           HoldRow{"FollowOff", false, 10.0, 10.0, 0},
                                           HoldRow{"ArrivalAheadOfThisClock", true, -50.0, std::nullopt, 300}),
                         [](const ::testing::TestParamInfo<HoldRow>& info) { return info.param.name; });

}  // namespace
}  // namespace nappaw
