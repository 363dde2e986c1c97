// The pet's screen as the shell hands it over (frames, then canvas size), and the caches of
// the skin's motion profile and posture clips.
#include "WorldFixture.hpp"
#include "characters/PetMotionSlot.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// Each test starts from a world that build() has just made with default tuning, so the pet
// measures 104 points and sits perched on its tree until a test sets another activity.
class Screens : public WorldTest {
protected:
    void SetUp() override { build(); }
    // What the shell does when the pet's screen changes.
    void moveToScreen(Rect visible, Rect full) {
        // The frames go in before the canvas size, so by the time the canvas changes the new
        // visible and full frames are known. The canvas takes only the visible size; the full
        // frame reaches the world through this call alone.
        w().setScreenFrames(visible, full);
        w().setCanvasSize(visible.size);
    }
};

TEST_F(Screens, ASmallerScreenClampsThePetIntoTheCanvasAndTheFloorFollows) {
    w().setActivity(K::groundPaused);
    w().setPetPos({1380, 700});
    // floorY() answers for the current canvas, so the old value has to be read before the move.
    const double oldFloor = w().floorY();
    moveToScreen({0, 0, 800, 560}, {0, 0, 800, 600});
    const double body = w().petSize();
    // With a body of 104 the right limit is 800 - 74.88 = 725.12, so the pet at x = 1380 is pulled
    // in to it. The floor below comes to 560 - 14 - 45.76 = 500.24.
    EXPECT_EQ(w().petPos().value().x, 800 - 0.72 * body);
    EXPECT_EQ(w().floorY(), 560 - 14 - 0.44 * body);
    EXPECT_LT(w().floorY(), oldFloor);
    EXPECT_EQ(w().screenVisibleFrame(), Rect(0, 0, 800, 560));
    EXPECT_EQ(w().screenFullFrame(), Rect(0, 0, 800, 600));
}

TEST_F(Screens, APerchedPetMovesWithItsTreeOnTheNewScreen) {
    ASSERT_EQ(w().activity().value().kind, K::perchedTop);
    moveToScreen({0, 0, 1024, 700}, {0, 0, 1024, 768});
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    EXPECT_LT(w().catTreeRect().maxY(), 700.0 + 1);
}

TEST_F(Screens, CanvasPointsFollowTheVisibleFramesOrigin) {
    moveToScreen({1920, 28, 1280, 772}, {1920, 0, 1280, 800});
    // The origin of the visible frame is subtracted: 2000 - 1920 = 80 and 128 - 28 = 100. Using
    // the full frame's origin would give y = 128 instead.
    EXPECT_EQ(w().canvasPoint({2000, 128}), Point(80, 100));
}

TEST_F(Screens, TheQuartzSpaceIsTheRootSpaceOfThePetsScreen) {
    // A 25 pt panel along the top: the visible frame starts 25 pt lower.
    w().setScreenFrames(Rect(1280, 25, 1920, 1055), Rect(1280, 0, 1920, 1080));
    const PlaygroundQuartzSpace space = w().quartzSpace();
    EXPECT_EQ(space.quartzFullFrame, Rect(1280, 0, 1920, 1080));
    EXPECT_EQ(space.quartzVisibleFrame, Rect(1280, 25, 1920, 1055));
    EXPECT_EQ(space.quartzVisibleFrame.minY(), space.quartzFullFrame.minY() + 25);
}

TEST_F(Screens, AnotherScreenResetsThePetsMotionButTheSameFramesDoNot) {
    w().setActiveWindowPerch(WindowPerchAnchor{.windowID = 3, .windowRect = {10, 10, 500, 300}});
    w().locomotion().isSettlingSitDown = true;
    w().setPerchProceduralTilt(4);
    // Handing over the frames already in use comes first, as a control: the perch, the settling
    // flag and the tilt planted above must survive it, or their loss after the second move would
    // prove nothing.
    moveToScreen(w().screenVisibleFrame(), w().screenFullFrame());
    EXPECT_TRUE(w().activeWindowPerch());
    EXPECT_TRUE(w().locomotion().isSettlingSitDown);

    moveToScreen({0, 0, 1280, 772}, {0, 0, 1280, 800});
    EXPECT_FALSE(w().activeWindowPerch());
    EXPECT_FALSE(w().locomotion().isSettlingSitDown);
    EXPECT_EQ(w().perchProceduralTilt().value(), 0);
}

TEST_F(Screens, ATinyCanvasChangesNothingElse) {
    w().setActivity(K::groundPaused);
    w().setPetPos({1300, 700});
    // The pet at x = 1300 lies far outside a canvas 90 points wide, yet it stays put, unlike on
    // the 800 point canvas above, where the size change clamped it.
    w().setCanvasSize({90, 900});
    EXPECT_EQ(w().petPos().value(), Point(1300, 700));
}

// ---- posture clips ----

struct StandUpCase {
    // Becomes part of the generated test name, so it must be unique in the table and hold only
    // characters GoogleTest accepts there.
    const char* name;
    const char* clip;
    std::int64_t frames;
    // The last active frame, counted inclusively; the expected endFrame is exclusive and therefore
    // one higher.
    std::optional<std::int64_t> activeEnd;
    std::optional<std::int64_t> endFrame;
};

class StandUpEndFrame : public WorldTest, public ::testing::WithParamInterface<StandUpCase> {};

TEST_P(StandUpEndFrame, FollowsTheActiveEndOrTheOldMoviesLength) {
    const StandUpCase& c = GetParam();
    addClip(c.clip, c.frames);
    manifest.clipsByID[c.clip].activeEnd = c.activeEnd;
    manifest.slotMap[PetMotionSlot::standUp] = c.clip;
    build();
    // The override can only follow build(), which creates params. The clip and its slot have to be
    // in the manifest before build(), which hands the manifest to the catalog.
    params->setDebugMotionLibraryOverride(MotionLibraryVersion::v4);
    EXPECT_EQ(w().postureClips().standUp, std::optional<std::string>(c.clip));
    EXPECT_EQ(w().postureClips().standUpEndFrame, c.endFrame);
}

// An active end of 120 gives 121, while 90 on a 40 frame clip is capped at 40. Without an active
// end, only the sittostand clip gets an end: 342, or the clip's length if that is shorter, as with
// 300. Other clips get none.
INSTANTIATE_TEST_SUITE_P(
    Table, StandUpEndFrame,
    ::testing::Values(StandUpCase{"oldMovie", "sittostand", 400, std::nullopt, 342},
                      StandUpCase{"oldMovieShort", "sittostand", 300, std::nullopt, 300},
                      StandUpCase{"activeEnd", "sittostand", 400, 120, 121},
                      StandUpCase{"activeEndAtLastFrame", "stand.up", 40, 39, 40},
                      StandUpCase{"activeEndPastTheEnd", "stand.up", 40, 90, 40},
                      StandUpCase{"noHint", "stand.up", 40, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldTest, PostureClipsFollowTheMotionLibraryAndAreCachedPerLibrary) {
    addGraphClips();
    addClip("loco.walkR", 60);
    addClip("walk", 30);
    addClip("stand", 30);
    manifest.slotMap[PetMotionSlot::walkLoop] = "walk";
    manifest.slotMap[PetMotionSlot::standUp] = "stand";
    build();
    // Under v5 the graph's clips win, although the slot map names "stand" and "walk". The
    // reference is kept so that the second call can be compared by address, which tells a cached
    // result from an equal one built anew.
    const Diz77PostureClips& v5 = w().postureClips();
    EXPECT_EQ(v5.standUp, std::optional<std::string>("tr.sitToStandR"));
    EXPECT_EQ(v5.sitDown, std::optional<std::string>("tr.standLToSit"));
    EXPECT_EQ(v5.sitDownRight, std::optional<std::string>("tr.standRToSit"));
    EXPECT_EQ(v5.x2Walk, std::optional<std::string>("loco.walkR"));
    EXPECT_EQ(&w().postureClips(), &v5);  // cached

    params->setDebugMotionLibraryOverride(MotionLibraryVersion::v4);
    const Diz77PostureClips v4 = w().postureClips();
    EXPECT_EQ(v4.standUp, std::optional<std::string>("stand"));
    EXPECT_EQ(v4.x2Walk, std::optional<std::string>("walk"));  // no legacy walk: the walk loop
    // No slot for sitting down was mapped, so v4 has no such clip. "stand" carries no active end
    // and is not the old movie, which leaves the end frame empty as well.
    EXPECT_FALSE(v4.sitDown);
    EXPECT_FALSE(v4.standUpEndFrame);
}

TEST_F(WorldTest, ThePetProfileIsCachedForTheStagesSkin) {
    build();
    const PetMotionProfile& profile = w().petProfile();
    EXPECT_EQ(profile.skinID, w().clipStage().catalog()->skinID);
    EXPECT_EQ(&w().petProfile(), &profile);
}

}  // namespace
}  // namespace nappaw::test
