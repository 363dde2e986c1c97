// The pet's own hang clips as stage steps: the v5 library only, held back while the clips
// under review are not allowed, loops usable only with a loop, one-shots over their active
// frames, rates kept within the stage's range.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "clips/Diz77ClipCatalog.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "windows/Diz77HangClipSteps.hpp"

namespace nappaw {
namespace {

using Step = Diz77HangClipSteps::Step;

// Each helper call builds a fresh catalog from the manifest, so a test can edit the manifest
// between two calls and the next call sees the change.
class HangClipSteps : public ::testing::Test {
protected:
    // With the switch on, a step that is absent in a test comes from the manifest or the library
    // version. The test of the switch turns it off itself.
    HangClipSteps() { pendingReview.setPendingReviewClipsEnabled(true); }

    // Adding an id again replaces the whole clip, so a loop mark or rate set earlier is lost. The
    // reference returned points at the entry in the manifest, so fields set through it count.
    Diz77ClipInfo& add(const std::string& id, std::int64_t frames, bool v5 = true) {
        Diz77ClipInfo clip;
        clip.id = id;
        clip.frames = frames;
        clip.fps = 30;
        manifest.clipsByID[id] = clip;
        // This only ever inserts: passing v5 as false does not take out an id that an earlier call
        // put in.
        if (v5) manifest.v5AvailableIDs.insert(id);
        return manifest.clipsByID[id];
    }
    // Sets the mark alone. The loop range and foot travel stay unset, so whether the loop is
    // usable rests on the mark and the frame count.
    Diz77ClipInfo& addLoop(const std::string& id, std::int64_t frames) {
        Diz77ClipInfo& clip = add(id, frames);
        clip.isLoopClip = true;
        return clip;
    }
    // The roster is empty, so the clips come from the manifest alone.
    std::shared_ptr<Diz77ClipCatalog> catalog() const {
        return std::make_shared<Diz77ClipCatalog>("builtin.77art", Diz77ClipRoster::emptyRoster(), manifest, std::nullopt);
    }
    // The catalog is a temporary that dies when this statement ends, so a returned step must not
    // refer to anything inside it.
    std::optional<Step> loop(MotionLibraryVersion v = MotionLibraryVersion::v5) const {
        return Diz77HangClipSteps::hangLoopStep(*catalog(), v, pendingReview);
    }
    std::optional<Step> climb(MotionLibraryVersion v = MotionLibraryVersion::v5) const {
        return Diz77HangClipSteps::hangClimbStep(*catalog(), v, pendingReview);
    }
    // An absent drop is an empty vector, where the loop and the climb give an empty optional.
    std::vector<Step> drop(MotionLibraryVersion v = MotionLibraryVersion::v5) const {
        return Diz77HangClipSteps::hangDropSteps(*catalog(), v, pendingReview);
    }

    Diz77ClipManifest manifest;
    V5PendingReviewSwitch pendingReview;
};

// The end frame is exclusive: a clip of 40 frames runs from 0 to 40. The order of the drop steps
// matters, with hang.drop first and the air loop after it.
TEST_F(HangClipSteps, EveryStepOfAFullLibrary) {
    addLoop("hang.loop", 40).targetRate = 1.2;
    add("hang.climb", 30);
    add("hang.drop", 20);
    addLoop("fall.air", 12);
    EXPECT_EQ(loop(), (Step{.clipID = "hang.loop", .startFrame = 0, .endFrame = 40, .rate = 1.2f, .facingLeft = false}));
    EXPECT_EQ(climb(), (Step{.clipID = "hang.climb", .startFrame = 0, .endFrame = 30, .rate = 1, .facingLeft = false}));
    const auto steps = drop();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], (Step{.clipID = "hang.drop", .startFrame = 0, .endFrame = 20, .rate = 1, .facingLeft = false}));
    EXPECT_EQ(steps[1], (Step{.clipID = "fall.air", .startFrame = 0, .endFrame = 12, .rate = 1, .facingLeft = false}));
}

// The clips are listed for v5 here, so the version argument alone must hold the steps back.
TEST_F(HangClipSteps, TheOlderLibraryHasNoHangSteps) {
    addLoop("hang.loop", 40);
    add("hang.climb", 30);
    add("hang.drop", 20);
    EXPECT_FALSE(loop(MotionLibraryVersion::v4));
    EXPECT_FALSE(climb(MotionLibraryVersion::v4));
    EXPECT_TRUE(drop(MotionLibraryVersion::v4).empty());
}

TEST_F(HangClipSteps, ClipsUnderReviewStayBackWhileSwitchedOff) {
    pendingReview.setPendingReviewClipsEnabled(false);
    addLoop("hang.loop", 40);
    add("hang.climb", 30);
    add("hang.drop", 20);
    addLoop("fall.air", 12);
    EXPECT_FALSE(loop());
    EXPECT_FALSE(climb());
    EXPECT_TRUE(drop().empty());
}

TEST_F(HangClipSteps, AClipOutsideTheV5LibraryIsAbsent) {
    // The clip is in clipsByID but not in v5AvailableIDs; being in the manifest is not enough.
    add("hang.climb", 30, /*v5=*/false);
    EXPECT_FALSE(climb());
}

// The optionals are inputs, and an empty one leaves that clip field unset. The last three fields
// are the step expected from them.
struct OneShotRow {
    const char* name;
    std::int64_t frames;
    std::optional<std::int64_t> activeStart;
    std::optional<std::int64_t> activeEnd;
    std::optional<double> targetRate;
    std::int64_t start;
    std::int64_t end;
    float rate;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OneShotRow. Failures then show the row's name instead of its raw bytes.
void PrintTo(const OneShotRow& row, std::ostream* os) { *os << row.name; }

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class HangClimbFrames : public HangClipSteps, public ::testing::WithParamInterface<OneShotRow> {};

TEST_P(HangClimbFrames, PlaysTheActiveFramesAtABoundedRate) {
    const OneShotRow& row = GetParam();
    Diz77ClipInfo& clip = add("hang.climb", row.frames);
    clip.activeStart = row.activeStart;
    clip.activeEnd = row.activeEnd;
    clip.targetRate = row.targetRate;
    const auto step = climb();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->startFrame, row.start);
    EXPECT_EQ(step->endFrame, row.end);
    EXPECT_FLOAT_EQ(step->rate, row.rate);
    EXPECT_FALSE(step->facingLeft);
}

// activeEnd names the last frame played, so 4 to 19 becomes 4 to 20. An end of 5 before a start of
// 12 still leaves one frame, 12 to 13, and an end of 99 is cut to the clip's 30. Rates are clamped
// to 0.8 and 2.5.
INSTANTIATE_TEST_SUITE_P(Table, HangClimbFrames,
                         ::testing::Values(OneShotRow{"wholeClip", 30, {}, {}, {}, 0, 30, 1},
                                           OneShotRow{"activeRange", 30, 4, 19, {}, 4, 20, 1},
                                           OneShotRow{"endBeforeStart", 30, 12, 5, {}, 12, 13, 1},
                                           OneShotRow{"endPastClip", 30, 0, 99, {}, 0, 30, 1},
                                           OneShotRow{"rateTooFast", 30, {}, {}, 3.1, 0, 30, 2.5f},
                                           OneShotRow{"rateTooSlow", 30, {}, {}, 0.5, 0, 30, 0.8f}));

TEST_F(HangClipSteps, ALoopNeedsLoopFramesOrTwoFramesMarkedLooping) {
    // One frame marked looping, no loop fields: unusable.
    addLoop("hang.loop", 1);
    EXPECT_FALSE(loop());
    // Not marked, no loop fields: unusable.
    add("hang.loop", 40);
    // The second add replaced the marked clip, so 40 frames do not help without a mark.
    EXPECT_FALSE(loop());
    // A walk-style loop (loop range and foot travel) counts without the mark.
    Diz77ClipInfo& walk = add("hang.loop", 40);
    walk.loopStart = 4;
    walk.loopEnd = 30;
    walk.dx = {1.0};
    // The loop range only makes the clip usable: the step still covers all 40 frames, not 4 to 30.
    EXPECT_EQ(loop(), (Step{.clipID = "hang.loop", .startFrame = 0, .endFrame = 40, .rate = 1, .facingLeft = false}));
}

TEST_F(HangClipSteps, TheDropFallsAloneWithoutAUsableAirLoop) {
    add("hang.drop", 20);
    add("fall.air", 12);  // not a loop
    EXPECT_EQ(drop().size(), 1u);
    // The id stays in v5AvailableIDs, so this is a listed clip with no entry, which must also
    // leave the drop with its first step alone.
    manifest.clipsByID.erase("fall.air");
    EXPECT_EQ(drop().size(), 1u);
    EXPECT_TRUE(drop()[0].clipID == "hang.drop");
}

}  // namespace
}  // namespace nappaw
