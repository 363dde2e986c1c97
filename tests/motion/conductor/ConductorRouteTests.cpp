/*
 * Checks what a MotionConductor plans: which clips lead from one hub to another, which of them
 * play mirrored, and when there is no route. The route tests call route() and compare the steps it
 * returns, while the last test goes through perform() and reads plannedSteps. A true facing means
 * left throughout. The available clips, the hang override and the pending-review switch are handed
 * over at construction, so a test that varies one of them builds another conductor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeMotionStage.hpp"

using namespace nappaw;
using namespace nappaw::test;
using H = MotionHub;

namespace {

// One row of the search table. Rows are filled by position, so adding or moving a field here
// shifts the values in the rows below.
struct RouteCase {
    const char* name;
    H from;
    H to;
    // Unset accepts whichever facing the route ends with. A set value has to be met: left-facing
    // standR is a contradiction and has no route.
    std::optional<bool> targetFacing;
    bool startFacing;
    bool reduceMotion = false;
    std::vector<std::string> missingClips;     // taken out of the available set
    std::optional<bool> hangOverride;
    // An empty list differs from none: the target is reached without playing a clip.
    std::optional<std::vector<std::string>> expected;  // "clip" or "clip~" (mirrored); none: unreachable
};

// Puts clip and mirroring into one string, so that one vector comparison covers order, choice of
// clip and side: a mirrored tr.turnR2L becomes "tr.turnR2L~".
std::vector<std::string> names(const std::vector<MotionClipStep>& steps) {
    std::vector<std::string> out;
    for (const auto& s : steps) out.push_back(s.clipID + (s.mirror ? "~" : ""));
    return out;
}

// Starts from the clips of the graph's edges and removes the named ones, so a row states just what
// is absent.
ClipIDSet allV5ClipsExcept(const std::vector<std::string>& missing) {
    ClipIDSet ids;
    for (const auto& edge : MotionGraphData::v5Edges()) ids.insert(edge.clip);
    for (const auto& id : missing) ids.erase(id);
    return ids;
}

}  // namespace

TEST(ConductorRoute, SearchTable) {
    const V5PendingReviewSwitch pendingReview;  // off, as the application leaves it
    using V = std::vector<std::string>;
    // Mirroring swaps the sides a clip connects. A left-facing curl plays tr.curlToSit~ and is
    // still left-facing in sit, tr.sitToStandR~ then ends in standL, and tr.turnR2L~ leads from
    // there to standR. A right-facing sit that wants standL needs the plain stand-up followed by
    // the plain turn.
    const RouteCase cases[] = {
        {"mirrored stand-up from a left-facing sit", H::sit, H::standL, std::nullopt, true, false, {}, {},
         V{"tr.sitToStandR~"}},
        {"right-facing sit to the left side turns", H::sit, H::standL, std::nullopt, false, false, {}, {},
         V{"tr.sitToStandR", "tr.turnR2L"}},
        {"turn in stand", H::standR, H::standL, std::nullopt, false, false, {}, {}, V{"tr.turnR2L"}},
        {"facing contradicts the stand side", H::sit, H::standR, true, false, false, {}, {}, std::nullopt},
        {"no turn in place", H::sit, H::sit, true, false, false, {}, {}, std::nullopt},
        {"reduced motion turns in place", H::sit, H::sit, true, false, true, {}, {}, V{}},
        {"same hub without a facing", H::loaf, H::loaf, std::nullopt, true, false, {}, {}, V{}},
        {"curl to standR", H::curl, H::standR, std::nullopt, false, false, {}, {}, V{"tr.curlToSit", "tr.sitToStandR"}},
        {"left-facing curl to standR", H::curl, H::standR, std::nullopt, true, false, {}, {},
         V{"tr.curlToSit~", "tr.sitToStandR~", "tr.turnR2L~"}},
        {"left sit to left crouch", H::sit, H::crouch, true, true, false, {}, {}, V{"tr.sitToCrouch~"}},
        {"standR to left crouch", H::standR, H::crouch, true, false, false, {}, {}, V{"tr.turnR2L", "tr.standLToCrouch"}},
        {"crouch facing must match", H::crouch, H::crouch, true, false, false, {}, {}, std::nullopt},
        {"standL sits down with its own clip", H::standL, H::sit, std::nullopt, true, false, {}, {}, V{"tr.standLToSit"}},
        {"missing left sit-down uses the mirrored right one", H::standL, H::sit, std::nullopt, true, false,
         {"tr.standLToSit"}, {}, V{"tr.standRToSit~"}},
        {"hang clips under review", H::hang, H::sit, std::nullopt, false, false, {}, {}, std::nullopt},
        {"hang override", H::hang, H::sit, std::nullopt, false, false, {}, true, V{"hang.climb"}},
        {"unavailable clip blocks loaf", H::sit, H::loaf, std::nullopt, false, false, {"tr.sitToLoaf"}, {}, std::nullopt},
        {"reduced motion ignores availability", H::sit, H::loaf, std::nullopt, false, true, {"tr.sitToLoaf"}, {}, V{}},
        {"without the turn standL is out of reach", H::standR, H::standL, std::nullopt, false, false, {"tr.turnR2L"}, {},
         std::nullopt},
    };
    for (const auto& c : cases) {
        auto stage = std::make_shared<FakeMotionStage>();
        MotionConductor conductor(stage, c.from, c.startFacing, allV5ClipsExcept(c.missingClips), c.hangOverride,
                                  MotionConductor::builtInGraphEdges(), MotionConductor::builtInPendingReviewIDs(),
                                  pendingReview);
        const auto route = conductor.route(c.from, c.to, c.targetFacing, c.startFacing, c.reduceMotion);
        // Has to be an assertion that ends the test: a route where none is expected would
        // otherwise dereference an empty expected list below.
        ASSERT_EQ(route.has_value(), c.expected.has_value()) << c.name;
        if (route) {
            EXPECT_EQ(names(*route), *c.expected) << c.name;
        }
        // This holds for the reduced-motion rows too. Loaf is reached there without tr.sitToLoaf
        // because of the argument to route(), not because the conductor disregards its clip set.
        EXPECT_FALSE(conductor.planningIgnoresClipAvailability()) << c.name;
    }
}

// The application's switch, not a process-wide one, opens the clips under review; the
// conductor's own override still wins over it.
TEST(ConductorRoute, PendingReviewSwitchOpensTheHangClips) {
    V5PendingReviewSwitch pendingReview;
    // Builds a new conductor on each call, so the result reflects the switch as it stands at that
    // moment.
    const auto reachable = [&](std::optional<bool> hangOverride) {
        MotionConductor conductor(std::make_shared<FakeMotionStage>(), H::hang, false, std::nullopt, hangOverride,
                                  MotionConductor::builtInGraphEdges(), MotionConductor::builtInPendingReviewIDs(),
                                  pendingReview);
        return conductor.route(H::hang, H::sit, std::nullopt, false, false).has_value();
    };
    EXPECT_FALSE(reachable(std::nullopt));
    pendingReview.setPendingReviewClipsEnabled(true);
    EXPECT_TRUE(reachable(std::nullopt));
    // The switch is still on here, so the missing route comes from the override alone; an unset
    // override leaves the decision to the switch.
    EXPECT_FALSE(reachable(false));
}

TEST(ConductorRoute, StepsCarryEdgeRatesAndSettledExits) {
    auto stage = std::make_shared<FakeMotionStage>();
    const V5PendingReviewSwitch pendingReview;
    MotionConductor conductor(stage, H::sit, true, std::nullopt, std::nullopt, MotionConductor::builtInGraphEdges(),
                              MotionConductor::builtInPendingReviewIDs(), pendingReview);
    const auto standUp = *conductor.route(H::sit, H::standL, std::nullopt, true, false);
    // A left-facing sit reaches standL with the mirrored stand-up alone, so index 0 is the whole
    // route.
    ASSERT_EQ(standUp.size(), 1u);
    EXPECT_EQ(standUp[0].rate, 1.0);
    EXPECT_EQ(standUp[0].settledExit, 138);
    EXPECT_EQ(standUp[0].kind, MotionClipStep::Kind::transition);
    // A second clip with other values shows that rate and settled exit differ by edge and are not
    // fixed defaults.
    const auto turn = *conductor.route(H::standR, H::standL, std::nullopt, false, false);
    EXPECT_EQ(turn[0].rate, 0.8);
    EXPECT_EQ(turn[0].settledExit, 56);
}

// The action starts in the hub the pet is already in, so no transition comes first and the plan is
// the action step alone. In sit the mirror flag follows the facing; standR, whose side is part of
// the hub, plays the clip as it is.
TEST(ConductorRoute, ActionStepMirrorsOnlyOffTheStandHubs) {
    struct Case {
        H start;
        bool facingLeft;
        bool expectedMirror;
    };
    const V5PendingReviewSwitch pendingReview;
    for (const Case c : {Case{H::sit, true, true}, Case{H::sit, false, false}, Case{H::standR, false, false}}) {
        auto stage = std::make_shared<FakeMotionStage>();
        MotionConductor conductor(stage, c.start, c.facingLeft, std::nullopt, std::nullopt,
                                  MotionConductor::builtInGraphEdges(), MotionConductor::builtInPendingReviewIDs(),
                                  pendingReview);
        const auto result =
            conductor.perform(MotionAction({.clipID = "act.groom", .startHub = c.start}), SeamlessInterruptPriority::user);
        ASSERT_EQ(result.plannedSteps.size(), 1u);
        EXPECT_EQ(result.plannedSteps[0].mirror, c.expectedMirror);
        EXPECT_EQ(result.plannedSteps[0].kind, MotionClipStep::Kind::action);
        EXPECT_EQ(result.plannedSteps[0].actionID, "act.groom");
    }
}
