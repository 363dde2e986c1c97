// The activity change and the persisted world settings.
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "WorldFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "presence/PresenceEnums.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/props/Props.hpp"

namespace nappaw::test {
namespace {

using A = PlaygroundActivity;
using K = PlaygroundActivity::Kind;

// Builds a world from the fixture's defaults and checks its start values, the side effects of
// changing the activity, and how settings are loaded, limited and written back. Tests that need
// stored settings put them in defaults before build(), because the world takes them in while it is
// built. After that they act through setters on w() and compare the world's values, the event log,
// the fixture's counters or the stored keys. Delayed effects show only once the fixture's loop is
// run or advanced.
TEST_F(WorldTest, FreshWorldHasTheCataloguedStartValues) {
    build();
    EXPECT_EQ(w().activity().value(), A(K::perchedTop));
    EXPECT_EQ(w().petPos().value(), (Point{1180, 520}));
    EXPECT_TRUE(w().facingLeft().value());
    EXPECT_FALSE(w().spokenLine().value());
    EXPECT_EQ(w().spokenLineOpacity().value(), 1.0);
    EXPECT_EQ(w().screenVisibleFrame(), Rect(0, 0, 1440, 860));
    EXPECT_EQ(w().screenFullFrame(), Rect(0, 0, 1440, 900));
    EXPECT_FALSE(w().lastPowerState());
}

TEST_F(WorldTest, ActivityChangeMarksClearsLeftoversRecomputesPowerAndMarksHitGeometry) {
    build();
    // Both leftovers are planted before the change so that their clearing can be seen.
    w().locomotion().moveLeg = PlaygroundMoveLeg::walk;
    w().fall().fallHoldActive = true;
    w().setActivity(K::hopping);
    EXPECT_TRUE(logged("活动 perchedTop → hopping"));
    EXPECT_FALSE(w().locomotion().moveLeg);  // always cleared
    EXPECT_FALSE(w().fall().fallHoldActive);  // cleared unless falling
    EXPECT_EQ(powerChanges, 1);               // the first refresh stores a value
    // The hit geometry flush is posted, not done inside setActivity, so the loop must run before
    // it is counted.
    loop.runPending();
    EXPECT_EQ(hitFlushes, 1);

    // The same activity again: nothing at all.
    const auto marks = w().eventLog().entries().size();
    w().setActivity(K::hopping);
    loop.runPending();
    EXPECT_EQ(w().eventLog().entries().size(), marks);
    EXPECT_EQ(hitFlushes, 1);
}

// Uses moveLeg as a probe: a real activity change clears it and an equal one leaves it alone. The
// second call repeats both device and reason, so the leg survives; the third differs only in the
// reason, call against follow, and that is enough to count as a change.
TEST_F(WorldTest, PayloadsTakePartInEqualityAndMarks) {
    build();
    w().setActivity(A::arrivingPawLand(PetDeviceKind::iphone, PetTravelReason::call));
    w().locomotion().moveLeg = PlaygroundMoveLeg::leap;
    w().setActivity(A::arrivingPawLand(PetDeviceKind::iphone, PetTravelReason::call));
    EXPECT_TRUE(w().locomotion().moveLeg);  // equal: nothing ran
    w().setActivity(A::arrivingPawLand(PetDeviceKind::iphone, PetTravelReason::follow));
    EXPECT_FALSE(w().locomotion().moveLeg);
    EXPECT_TRUE(logged("活动 arrivingPawLand(from: iphone, reason: call) → arrivingPawLand(from: iphone, reason: follow)"));
}

// One change of activity, and whether a ground walk under way is dropped by it.
struct AbortCase {
    K from;
    K to;
    bool aborts;
};

class LocomotionAbort : public WorldTest, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(LocomotionAbort, OnlyActivitiesThatDoNotMoveThePetThemselvesAbortIt) {
    build();
    w().setActivity(GetParam().from);
    // Planted after the first change, so that only the second one can remove it.
    w().locomotion().groundWalk = PlaygroundGroundWalk{};
    w().setActivity(GetParam().to);
    EXPECT_EQ(!w().locomotion().groundWalk.has_value(), GetParam().aborts);
}

// The target decides in these rows, not the start: hopping and returningToTree keep the walk,
// while waitingForLift, falling and perchedMid drop it. This matches the movesItself column, the
// last one, of the table in ActivityTraitsTests.cpp.
INSTANTIATE_TEST_SUITE_P(Table, LocomotionAbort,
                         ::testing::Values(AbortCase{K::hopping, K::waitingForLift, true},
                                           AbortCase{K::perchedTop, K::hopping, false},
                                           AbortCase{K::hopping, K::falling, true},
                                           AbortCase{K::perchedTop, K::returningToTree, false},
                                           AbortCase{K::hopping, K::perchedMid, true}));

// Pausing on the ground drops a pending handoff target unless the takeover flag is set beforehand.
// The return to hopping in between is needed, because setting groundPaused twice in a row would be
// an equal activity and run nothing.
TEST_F(WorldTest, GroundPauseKeepsAGuidedHandoffOnlyWhenTheCallerTakesOver) {
    build();
    w().setActivity(K::hopping);
    w().locomotion().pendingGuidedHandoffTarget = Point{10, 10};
    w().setActivity(K::groundPaused);
    EXPECT_FALSE(w().locomotion().pendingGuidedHandoffTarget);
    w().setActivity(K::hopping);
    w().locomotion().pendingGuidedHandoffTarget = Point{10, 10};
    w().locomotion().pendingGuidedHandoffCallerTakeover = true;
    w().setActivity(K::groundPaused);
    EXPECT_TRUE(w().locomotion().pendingGuidedHandoffTarget);
}

// MARK: - Settings

struct StoredCase {
    // Becomes the gtest case name, so it must be unique and made of letters and digits only.
    const char* name;
    // Fills the defaults before the world is built.
    std::function<void(Defaults&)> store;
    double normalizedX;
    double bottomOffset;
};

class StoredSettings : public WorldTest, public ::testing::WithParamInterface<StoredCase> {};

// Checks the fraction twice, since the position record and the separate fraction value must agree
// whatever was stored.
TEST_P(StoredSettings, HostileValuesFallBackOrAreClamped) {
    GetParam().store(defaults);
    build();
    EXPECT_DOUBLE_EQ(w().furniturePosition2D().value().normalizedX, GetParam().normalizedX);
    EXPECT_DOUBLE_EQ(w().furniturePosition2D().value().bottomOffsetPt, GetParam().bottomOffset);
    EXPECT_DOUBLE_EQ(w().furnitureNormalizedX().value(), GetParam().normalizedX);
}

// Takes json values instead of numbers so that a row can store wrong types, as position("x", true)
// does. The surface kind defaults to a valid one, which leaves the other two fields as the only
// thing under test.
nlohmann::json position(nlohmann::json x, nlohmann::json bottom, nlohmann::json kind = "floor") {
    return {{"normalizedX", x}, {"bottomOffsetPt", bottom}, {"surfaceKind", kind}};
}

// Fractions end up between 0.08 and 0.92: 1.4 becomes 0.92 and 0.02 becomes 0.08. The bottom
// offset is raised to 0 when negative, as with -20, but has no upper limit here, so 1e308 stays. A
// position record that cannot be used falls back to the older single fraction, and without a
// usable one of those to 0.85 with offset 0. A record stored as JSON text is accepted like any
// other.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredSettings,
    ::testing::Values(
        StoredCase{"nothing", [](Defaults&) {}, 0.85, 0},
        StoredCase{"fractionOutOfRange", [](Defaults& d) { d.setRecord("mac.furniture.pos2d.v1", position(1.4, -20)); },
                   0.92, 0},
        StoredCase{"seedBelowRange", [](Defaults& d) { d.setNumber("mac.furniture.normalizedX.v1", 0.02); }, 0.08, 0},
        StoredCase{"seedOfWrongType", [](Defaults& d) { d.setString("mac.furniture.normalizedX.v1", "0.5"); }, 0.85, 0},
        StoredCase{"seedNaN",
                   [](Defaults& d) {
                       // NaN compares false with both limits, so a range check alone need not
                       // catch it; the row expects the 0.85 default, not a limit.
                       d.set("mac.furniture.normalizedX.v1", nlohmann::json(std::numeric_limits<double>::quiet_NaN()));
                   },
                   0.85, 0},
        StoredCase{"hugeNumbers", [](Defaults& d) { d.setRecord("mac.furniture.pos2d.v1", position(1e308, 1e308)); },
                   0.92, 1e308},
        StoredCase{"missingSurface",
                   [](Defaults& d) {
                       // The record lacks its surface kind and is rejected as a whole: its 0.5 and
                       // 3 are ignored and the valid fraction 0.3 is used.
                       d.setNumber("mac.furniture.normalizedX.v1", 0.3);
                       d.setRecord("mac.furniture.pos2d.v1", {{"normalizedX", 0.5}, {"bottomOffsetPt", 3}});
                   },
                   0.3, 0},
        StoredCase{"wrongTypes", [](Defaults& d) { d.setRecord("mac.furniture.pos2d.v1", position("x", true)); }, 0.85, 0},
        StoredCase{"unknownSurface", [](Defaults& d) { d.setRecord("mac.furniture.pos2d.v1", position(0.4, 2, "roof")); },
                   0.85, 0},
        StoredCase{"notJsonText", [](Defaults& d) { d.setString("mac.furniture.pos2d.v1", "{not json"); }, 0.85, 0},
        StoredCase{"jsonText",
                   [](Defaults& d) { d.setString("mac.furniture.pos2d.v1", position(0.4, 12).dump()); }, 0.4, 12}),
    [](const auto& info) { return std::string(info.param.name); });

// Stored values are not converted between types. The text "no" does not turn window motion off,
// the number 1 does not turn pass-through on, and the text "7" is not parsed as a count. The last
// key has the right type and shows that a proper value is still taken.
TEST_F(WorldTest, SwitchesOfTheWrongTypeReadAsTheirDefaults) {
    defaults.setString("mac.flow.windowMotionExperimental.v1", "no");
    defaults.setNumber("mac.playground.passThroughMode.v1", 1);
    defaults.setString("mac.wand.tutorialRetryCount.v1", "7");
    defaults.setBool("mac.wand.tutorialCompleted.v1", true);
    build();
    EXPECT_TRUE(w().flowWindowMotionEnabled().value());
    EXPECT_FALSE(w().isPassThroughModeEnabled().value());
    EXPECT_EQ(w().tutorialFamily().tutorialRetryCount().value(), 0);
    EXPECT_TRUE(w().tutorialFamily().tutorialCompleted().value());
}

TEST_F(WorldTest, BenchWorldReadsAndWritesNoDefaults) {
    defaults.setNumber("mac.furniture.normalizedX.v1", 0.3);
    build(PlaygroundWorldMode::bench);
    // The bench start value, neither the stored 0.3 nor the usual 0.85.
    EXPECT_DOUBLE_EQ(w().furnitureNormalizedX().value(), 0.78);
    EXPECT_TRUE(w().tutorialFamily().tutorialCompleted().value());
    // Counted before the setters run, so that a key added by one of them would show.
    const auto keys = defaults.keys().size();
    w().setPassThroughModeEnabled(true);
    w().setFurnitureNormalizedX(0.5);
    w().tutorialFamily().setTutorialRetryCount(3);
    EXPECT_EQ(defaults.keys().size(), keys);
}

TEST_F(WorldTest, FurnitureFractionDrivesThePositionAndIsWrittenOutsideDrags) {
    build();
    // One call has to reach four places: the fraction, the 2D position, both stored keys, and the
    // pet resting at home.
    w().setFurnitureNormalizedX(0.5);
    EXPECT_DOUBLE_EQ(w().furniturePosition2D().value().normalizedX, 0.5);
    EXPECT_EQ(defaults.number("mac.furniture.normalizedX.v1"), 0.5);
    const auto stored = MacPropPosition2D::fromJson(*defaults.record("mac.furniture.pos2d.v1"));
    ASSERT_TRUE(stored);
    EXPECT_DOUBLE_EQ(stored->normalizedX, 0.5);
    // The pet resting at home moves with its tree.
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());

    // During a tree drag the position follows but neither key is written.
    w().propsFamily().setFurnitureDragStart(0.5);
    w().setFurnitureNormalizedX(0.3);
    EXPECT_DOUBLE_EQ(w().furniturePosition2D().value().normalizedX, 0.3);
    EXPECT_EQ(defaults.number("mac.furniture.normalizedX.v1"), 0.5);
}

// Each switch to off while waking starts a new 450 ms wake and makes the earlier one void. The
// first is due at 0.45 s and the second, started at 0.2 s, at 0.65 s. At 0.5 s the pet must still
// be waking, and at 0.7 s it is awake.
TEST_F(WorldTest, WindowMotionOffOnOffWhileWakingLeavesOnlyTheLastWakeEffective) {
    build();
    w().director().setPresence(PelkoPresence::waking);
    w().setFlowWindowMotionEnabled(false);
    loop.advance(0.2);
    w().setFlowWindowMotionEnabled(true);
    w().setFlowWindowMotionEnabled(false);
    loop.advance(0.3);  // the first wake's 450 ms have passed: superseded
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::waking);
    loop.advance(0.2);
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::awake);
    EXPECT_EQ(defaults.boolValue("mac.flow.windowMotionExperimental.v1"), false);
}

TEST_F(WorldTest, CanvasResizeAtOrBelow100PointsChangesNothingElse) {
    build();
    const Point before = w().petPos().value();
    // A width of 90 alone is enough to have the size ignored for the pet's position, although the
    // height is well above the limit.
    w().setCanvasSize({90, 900});
    EXPECT_EQ(w().petPos().value(), before);
    // A usable size moves the resting pet to the home spot worked out for the new canvas.
    w().setCanvasSize({1000, 700});
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
}

}  // namespace
}  // namespace nappaw::test
