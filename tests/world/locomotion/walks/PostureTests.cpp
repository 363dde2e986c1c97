// The stand-up and sit-down clips around a walk: which clip, which frames, which rate and
// which facing the stage is given, the plans built from them, and the plain sit-down.
#include "world/locomotion/GroundFixture.hpp"
#include "characters/PetMotionSlot.hpp"
#include "motion/MotionConductor.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/locomotion/Walks.hpp"

namespace nappaw::test {
namespace {

using Selection = Diz77PostureClips::SitDownSelection;
using StandUp = Diz77PostureClips::StandUpSelection;

// A short form of a catalog clip, so that the tables can set just the values that matter to a row.
struct PostureClip {
    std::string id;
    bool v5 = true;
    std::int64_t frames = 60;
    std::optional<std::int64_t> activeStart{};
    // Names the last frame that is shown, while selections hold the frame after it: 40 here
    // becomes an end of 41 there.
    std::optional<std::int64_t> activeEnd{};
    std::optional<double> targetRate{};
    std::optional<std::vector<std::int64_t>> exits{};
};

// Makes a catalog straight from the list, without the world or the fixture. Clips are keyed by id,
// so a repeated id would replace the earlier entry.
std::shared_ptr<const Diz77ClipCatalog> postureCatalog(const std::vector<PostureClip>& clips) {
    Diz77ClipManifest manifest;
    for (const auto& c : clips) {
        Diz77ClipInfo info;
        info.id = c.id;
        info.frames = c.frames;
        info.fps = 30;
        info.isV5 = c.v5;
        info.activeStart = c.activeStart;
        info.activeEnd = c.activeEnd;
        info.targetRate = c.targetRate;
        info.exits = c.exits;
        manifest.clipsByID[c.id] = info;
    }
    return std::make_shared<Diz77ClipCatalog>("builtin.77art", Diz77ClipRoster::emptyRoster(), manifest,
                                              std::nullopt);
}

// ---- sit-down choice ----

struct SitDownCase {
    const char* name;
    std::vector<PostureClip> clips;
    std::optional<std::string> sitDown;
    // A separate clip for a pet facing right. When it is unset, the shared sitDown clip serves
    // both sides.
    std::optional<std::string> sitDownRight;
    bool facingLeft;
    // The tuning rate, which affects older clips alone. A v5 clip uses its own targetRate, or 1.0
    // when it has none, even with a tuning of 2.0.
    double rate;
    // In order: clip, first frame, end frame (not shown), rate and the facing given to the stage,
    // followed by a flag that is true in the v5 rows facing right. Empty means that no clip could
    // be chosen.
    std::optional<Selection> expected;
};
void PrintTo(const SitDownCase& c, std::ostream* os) { *os << c.name; }

class SitDownChoice : public ::testing::TestWithParam<SitDownCase> {};

TEST_P(SitDownChoice, PicksTheClipFramesRateAndStageFacing) {
    const SitDownCase& c = GetParam();
    Diz77PostureClips posture;
    posture.sitDown = c.sitDown;
    posture.sitDownRight = c.sitDownRight;
    const auto catalog = postureCatalog(c.clips);
    // A static function of its arguments, so these cases need no world, clock or movies.
    EXPECT_EQ(Walks::sitDownTransitionClip(c.facingLeft, *catalog, posture, c.rate), c.expected);
}

// No rate is set here, so that withRate can add one for the clamping rows and the plain clip can
// show the default of 1.0.
const PostureClip kStandLToSit{.id = "tr.standLToSit", .activeStart = 5, .activeEnd = 40};
// Takes the clip by value and changes the copy, leaving the shared constant as it is for the other
// rows.
PostureClip withRate(PostureClip clip, std::optional<double> rate) {
    clip.targetRate = rate;
    return clip;
}
// One picture serves both sides in the older library, so the stage gets the opposite of the pet's
// facing: a pet facing right yields true, one facing left yields false.
const PostureClip kOlderSit{.id = "standtosit", .v5 = false, .frames = 50, .activeStart = 2, .activeEnd = 30};

INSTANTIATE_TEST_SUITE_P(
    Table, SitDownChoice,
    ::testing::Values(
        SitDownCase{"v5FacingRightWithoutItsOwnClip", {withRate(kStandLToSit, 3.0)}, "tr.standLToSit", std::nullopt,
                    false, 1.85, Selection{"tr.standLToSit", 5, 41, 2.5f, false, true}},
        SitDownCase{"v5SlowRateIsRaised", {withRate(kStandLToSit, 0.5)}, "tr.standLToSit", std::nullopt, true, 1.85,
                    Selection{"tr.standLToSit", 5, 41, 0.8f, false, false}},
        SitDownCase{"v5WithoutRateIgnoresTheTuning", {kStandLToSit}, "tr.standLToSit", std::nullopt, true, 2.0,
                    Selection{"tr.standLToSit", 5, 41, 1.0f, false, false}},
        SitDownCase{"v5RightClipWhenFacingRight",
                    {kStandLToSit, PostureClip{.id = "tr.standRToSit"}},
                    "tr.standLToSit",
                    "tr.standRToSit",
                    false,
                    1.85,
                    Selection{"tr.standRToSit", 0, 60, 1.0f, false, true}},
        SitDownCase{"v5OtherClipKeepsTheFacing", {PostureClip{.id = "tr.sitDownAny"}}, "tr.sitDownAny", std::nullopt,
                    true, 1.85, Selection{"tr.sitDownAny", 0, 60, 1.0f, true, false}},
        SitDownCase{"olderFacingRightMirrorsTheSharedClip", {kOlderSit}, "standtosit", std::nullopt, false, 1.85,
                    Selection{"standtosit", 2, 31, 1.85f, true, false}},
        SitDownCase{"olderSlowTuningIsRaised", {kOlderSit}, "standtosit", std::nullopt, true, 0.5,
                    Selection{"standtosit", 2, 31, 1.0f, false, false}},
        SitDownCase{"olderFastTuningIsCapped", {kOlderSit}, "standtosit", std::nullopt, true, 3,
                    Selection{"standtosit", 2, 31, 2.0f, false, false}},
        SitDownCase{"olderActiveEndPastTheEnd",
                    {PostureClip{.id = "standtosit", .v5 = false, .frames = 50, .activeEnd = 90}},
                    "standtosit",
                    std::nullopt,
                    true,
                    1.85,
                    Selection{"standtosit", 0, 50, 1.85f, false, false}},
        SitDownCase{"missingClipNoSelection", {}, "tr.standLToSit", std::nullopt, true, 1.85, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- stand-up choice ----

struct StandUpCase {
    const char* name;
    PostureClip clip;
    bool facingLeft;
    // Holds clip, first frame, end frame (not shown), rate and stage facing, in that order.
    std::optional<StandUp> expected;
};
void PrintTo(const StandUpCase& c, std::ostream* os) { *os << c.name; }

class StandUpChoice : public ::testing::TestWithParam<StandUpCase> {};

TEST_P(StandUpChoice, EndsWhereThePetHasStoodUp) {
    const StandUpCase& c = GetParam();
    Diz77PostureClips posture;
    // The clip's own id serves as the stand-up clip, so lookup succeeds and the rows test the
    // choice of end, rate and facing.
    posture.standUp = c.clip.id;
    const auto catalog = postureCatalog({c.clip});
    EXPECT_EQ(Walks::standUpTransitionClip(c.facingLeft, *catalog, posture, 1.85), c.expected);
}

// The earliest usable end wins. With exits 40 and 138 and an active end of 150, playback stops
// after 138, at 139; frame 40 is not taken as an end. An active end of 100 comes before that exit
// and gives 101, and without exit 138 the active end of 150 gives 151. An older clip of 400 frames
// with no active end stops at 342. The v5 rows keep the pet's facing, whereas the older ones
// reverse it.
INSTANTIATE_TEST_SUITE_P(
    Table, StandUpChoice,
    ::testing::Values(
        StandUpCase{"olderMovieEndsBeforeItsTrailingFrames",
                    PostureClip{.id = "sittostand", .v5 = false, .frames = 400}, true,
                    StandUp{"sittostand", 0, 342, 1.85f, false}},
        StandUpCase{"olderMovieWithActiveEnd",
                    PostureClip{.id = "sittostand", .v5 = false, .frames = 400, .activeEnd = 200}, false,
                    StandUp{"sittostand", 0, 201, 1.85f, true}},
        StandUpCase{"v5SettledExit",
                    PostureClip{.id = "tr.sitToStandR", .frames = 160, .activeEnd = 150, .exits = {{40, 138}}}, true,
                    StandUp{"tr.sitToStandR", 0, 139, 1.0f, true}},
        StandUpCase{"v5SettledExitBeyondTheActiveEnd",
                    PostureClip{.id = "tr.sitToStandR", .frames = 160, .activeEnd = 100, .exits = {{138}}}, false,
                    StandUp{"tr.sitToStandR", 0, 101, 1.0f, false}},
        StandUpCase{"v5WithoutTheSettledExit",
                    PostureClip{.id = "tr.sitToStandR", .frames = 160, .activeEnd = 150, .exits = {{40}}}, false,
                    StandUp{"tr.sitToStandR", 0, 151, 1.0f, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StandUpChoiceMissing, NoClipNoSelection) {
    Diz77PostureClips posture;
    const auto catalog = postureCatalog({PostureClip{.id = "tr.sitToStandR"}});
    // Two ways to have no clip: first the posture names none, then it names an id that the catalog
    // does not contain. Both must give an empty result and not a selection that cannot be played.
    EXPECT_FALSE(Walks::standUpTransitionClip(false, *catalog, posture, 1.85));
    posture.standUp = "tr.gone";
    EXPECT_FALSE(Walks::standUpTransitionClip(false, *catalog, posture, 1.85));
}

// ---- plans, shift and the plain sit-down, on the world's own posture clips ----

class PosturePlans : public GroundTest {
protected:
    // build() is left to each test, because several still change the manifest and those changes
    // have to come first.
    void SetUp() override {
        addV5GraphClips();
        manifest.clipsByID["tr.turnR2L"].exits = std::vector<std::int64_t>{20, 56};
        unitGeometry();
    }
};

TEST_F(PosturePlans, WalkingAwayFromTheFacedSideAddsTheTurn) {
    build();
    // The first argument is the direction of the walk, the second the current facing. When they
    // differ toward the left, a turn follows the stand-up; the two later calls, where they agree,
    // give one step.
    const auto left = w().walksFamily().standUpPlan(true, false);
    ASSERT_TRUE(left);
    // Stops the test before the indexing below if the turn is missing.
    ASSERT_EQ(left->plan.steps.size(), 2u);
    EXPECT_EQ(left->plan.steps[0].clip, "tr.sitToStandR");
    EXPECT_EQ(left->plan.steps[1].clip, "tr.turnR2L");
    // The last exit of the turn, 56, plus one, since end frames are exclusive.
    EXPECT_EQ(left->plan.steps[1].endFrame, std::optional<std::int64_t>(57));
    EXPECT_FLOAT_EQ(left->plan.steps[1].rate, 0.8f);  // the motion catalog's rate for the turn
    EXPECT_FALSE(left->facingLeft);                     // drawn from the current facing
    EXPECT_EQ(left->plan.kind, Diz77ClipPlan::Kind::locomotion);
    EXPECT_EQ(left->plan.underlay, std::optional(CharacterState::idle));
    // The last frame stays up so that the pet keeps standing until the gait shows; the sit-down
    // plan in the next test has both of these flags the other way round.
    EXPECT_TRUE(left->plan.holdsLastFrame);
    EXPECT_FALSE(left->plan.endsInSit);

    const auto right = w().walksFamily().standUpPlan(false, false);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->plan.steps.size(), 1u);
    const auto leftAlready = w().walksFamily().standUpPlan(true, true);
    ASSERT_TRUE(leftAlready);
    EXPECT_EQ(leftAlready->plan.steps.size(), 1u);
    EXPECT_TRUE(leftAlready->facingLeft);
}

TEST_F(PosturePlans, TheSitDownPlanEndsInSit) {
    build();
    // Facing right, this takes the right clip of the graph. The plan ends in the seated pose, so
    // it holds no last frame and asks for no underlay.
    const auto plan = w().walksFamily().sitDownPlan(false);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->plan.steps.front().clip, "tr.standRToSit");
    EXPECT_TRUE(plan->plan.endsInSit);
    EXPECT_FALSE(plan->plan.holdsLastFrame);
    EXPECT_FALSE(plan->plan.underlay);
}

TEST_F(PosturePlans, TheSitDownShiftComesFromTransitionClipsOnly) {
    // The offset is in clip pixels and is multiplied by the clip's scale and the last argument: 10
    // x 2 x 1 = 20. The second call differs from the first in its first argument alone, and that
    // is enough to make the shift 0.
    manifest.clipsByID["tr.standLToSit"].fullEndOffsetX = 10;
    manifest.clipsByID["tr.standLToSit"].scale = 2;
    build();
    EXPECT_DOUBLE_EQ(w().walksFamily().sitDownEndShift(true, true, 1), 20);  // stage facing false for this clip
    EXPECT_DOUBLE_EQ(w().walksFamily().sitDownEndShift(false, true, 1), 0);
    EXPECT_DOUBLE_EQ(w().walksFamily().sitDownEndShift(true, false, 1), 0);  // the right clip has no offset
}

TEST_F(PosturePlans, ASitDownClipOutsideTheTransitionsDoesNotShift) {
    addClip("sitdown.plain", 30);
    // Given an offset on purpose: the result of 0 then shows that the clip is left out, not that
    // it had nothing to add.
    manifest.clipsByID["sitdown.plain"].fullEndOffsetX = 10;
    manifest.slotMap[PetMotionSlot::sitDown] = "sitdown.plain";
    build();
    params->setDebugMotionLibraryOverride(MotionLibraryVersion::v4);
    // Confirms that the slot entry is the clip in use; with another clip chosen, the zero below
    // would prove nothing.
    ASSERT_EQ(w().postureClips().sitDown, std::optional<std::string>("sitdown.plain"));
    EXPECT_DOUBLE_EQ(w().walksFamily().sitDownEndShift(true, true, 1), 0);
}

TEST_F(PosturePlans, ThePlainSitDownPlaysThroughTheConductorAndClearsItsFlagAtTheEnd) {
    build();
    // Set to the opposite of what playSitDown(false) should leave, so the change of facing can be
    // seen.
    w().setFacingLeft(true);
    w().walksFamily().playSitDown(false);
    // The flag, the facing and the conductor's phase change within the call itself, before the
    // clock moves or a movie is visible.
    EXPECT_TRUE(w().locomotion().isSettlingSitDown);
    EXPECT_FALSE(w().facingLeft().value());  // the selection's stage facing
    EXPECT_NE(w().conductor().phase(), MotionConductorPhase::idle);
    // The active plan is read after the video shows, since the movie needs virtual time to open.
    ASSERT_TRUE(runUntil([&] { return w().clipStage().isVideoVisible().value(); }));
    EXPECT_EQ(w().clipStage().activePlan()->steps.front().clip, "tr.standRToSit");
    // The flag clears when the clip has played, and the conductor is then given further time to
    // reach idle, so the two are waited for separately.
    ASSERT_TRUE(runUntil([&] { return !w().locomotion().isSettlingSitDown; }));
    EXPECT_TRUE(runUntil([&] { return w().conductor().phase() == MotionConductorPhase::idle; }));
}

TEST_F(PosturePlans, WithoutASitDownClipNothingIsLeftSettling) {
    // Both sides are removed, because the shared clip would otherwise stand in for the right one.
    manifest.clipsByID.erase("tr.standLToSit");
    manifest.clipsByID.erase("tr.standRToSit");
    build();
    // Raised beforehand to show that the call clears a flag left over from earlier. With no clip
    // there is no clip end to clear it later, so the pet would stay marked as settling.
    w().locomotion().isSettlingSitDown = true;
    w().walksFamily().playSitDown(true);
    EXPECT_FALSE(w().locomotion().isSettlingSitDown);
}

}  // namespace
}  // namespace nappaw::test
