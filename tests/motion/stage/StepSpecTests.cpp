/*
 * Checks how MacMotionStageAdapter turns a motion step plus its catalog clip into a playable spec.
 * The tests build clips and steps by hand, call the adapter's static functions without a stage or
 * a world, and compare frames, rates, kinds and hold flags. The last test covers the settle step
 * and the gate for lists of clip ids, which depends on the available ids and the pending-review
 * switch.
 */
#include <gtest/gtest.h>

#include "FakeConductorStage.hpp"
#include "motion/stage/MacMotionStageAdapter.hpp"

using namespace nappaw;
using namespace nappaw::test;
using H = MotionHub;
using Kind = MotionClipStep::Kind;

namespace {

// Each optional argument overwrites the field clipInfo filled, so one left out, or passed as {},
// leaves the clip with no value there.
Diz77ClipInfo clipWith(std::string id, std::int64_t frames, std::optional<std::int64_t> activeStart = std::nullopt,
                       std::optional<std::int64_t> activeEnd = std::nullopt,
                       std::optional<std::vector<std::int64_t>> exits = std::nullopt,
                       std::optional<double> targetRate = std::nullopt) {
    Diz77ClipInfo info = clipInfo(std::move(id), frames);
    info.activeStart = activeStart;
    info.activeEnd = activeEnd;
    info.exits = std::move(exits);
    info.targetRate = targetRate;
    return info;
}

}  // namespace

TEST(ConductorStepSpec, FramesAndRatesByCase) {
    // end is one past the last wanted frame: settledExit 40 gives 41. A nullopt end sets no cut,
    // as for loops, for a settled frame of 120 in a 100-frame clip, and for the tr.curlToSit row
    // despite its active range.
    struct Case {
        const char* name;
        Diz77ClipInfo clip;
        MotionClipStep step;
        int start;
        std::optional<int> end;
        float rate;
    };
    // The action's rate of 3 is capped to 2.5. For tr.sitToStandR a settledExit of 138 lies inside
    // the 170 frames and gives 139; 200 does not fit, so exit 138 is used and gives 139 again.
    // With only exit 60 on offer, activeEnd 149 gives 150. In the last row exit 138 would end at
    // 139, before start 150, so the end is raised to 151 and one frame plays.
    const Case cases[] = {
        {"looping action", clipWith("idle.sit.a", 100), MotionClipStep({.clipID = "idle.sit.a", .loops = true, .rate = 3, .kind = Kind::action}),
         0, std::nullopt, 2.5f},
        {"looping transition takes the table rate", clipWith("tr.turnR2L", 100, {}, {}, {}, 1.5),
         MotionClipStep({.clipID = "tr.turnR2L", .loops = true, .rate = 2}), 0, std::nullopt, 0.8f},
        {"action settled inside", clipWith("act.groom", 100),
         MotionClipStep({.clipID = "act.groom", .settledExit = 40, .kind = Kind::action}), 0, 41, 1.0f},
        {"action settled beyond the clip", clipWith("act.groom", 100),
         MotionClipStep({.clipID = "act.groom", .settledExit = 120, .kind = Kind::action}), 0, std::nullopt, 1.0f},
        {"transition settled inside", clipWith("tr.sitToStandR", 170, 10, 160, {}, 1.2),
         MotionClipStep({.clipID = "tr.sitToStandR", .toHub = H::standR, .settledExit = 138}), 10, 139, 1.2f},
        {"transition settled beyond uses the settled table", clipWith("tr.sitToStandR", 170, {}, {}, std::vector<std::int64_t>{60, 138}),
         MotionClipStep({.clipID = "tr.sitToStandR", .toHub = H::standR, .settledExit = 200}), 0, 139, 1.0f},
        {"transition without settled frame among the exits", clipWith("tr.sitToStandR", 170, {}, 149, std::vector<std::int64_t>{60}),
         MotionClipStep({.clipID = "tr.sitToStandR", .toHub = H::standR}), 0, 150, 1.0f},
        {"whole-clip transition", clipWith("tr.curlToSit", 90, 20, 70),
         MotionClipStep({.clipID = "tr.curlToSit", .fromHub = H::curl}), 0, std::nullopt, 1.0f},
        {"end before start still plays a frame", clipWith("tr.sitToStandR", 170, 150, 160, std::vector<std::int64_t>{138}),
         MotionClipStep({.clipID = "tr.sitToStandR", .toHub = H::standR}), 150, 151, 1.0f},
    };
    for (const auto& c : cases) {
        const auto catalog = catalogOf({c.clip});
        const auto spec = MacMotionStageAdapter::stepSpec(c.step, *catalog);
        ASSERT_TRUE(spec) << c.name;
        EXPECT_EQ(spec->startFrame, c.start) << c.name;
        EXPECT_EQ(spec->endFrame, c.end) << c.name;
        EXPECT_FLOAT_EQ(spec->rate, c.rate) << c.name;
        // A looping step has no last frame to rest on, so only non-looping rows expect the hold.
        EXPECT_EQ(spec->holdsLastFrame, !c.step.loops) << c.name;
    }
    EXPECT_FALSE(MacMotionStageAdapter::stepSpec(MotionClipStep({.clipID = "nope"}), *catalogOf({clipInfo("x")})));
}

TEST(ConductorStepSpec, KindsUnderlaysAndHolds) {
    struct Case {
        MotionClipStep step;
        MacConductorPlanKind kind;
    };
    // Heading for loaf or curl counts as doze in these rows, even for an action that stays in
    // curl, so there the target hub outweighs the step's kind.
    const Case cases[] = {
        {MotionClipStep({.clipID = "tr.loafToCurl", .fromHub = H::loaf, .toHub = H::curl}), MacConductorPlanKind::doze},
        {MotionClipStep({.clipID = "tr.sitToLoaf", .toHub = H::loaf}), MacConductorPlanKind::doze},
        {MotionClipStep({.clipID = "idle.curl", .fromHub = H::curl, .toHub = H::curl, .kind = Kind::action}),
         MacConductorPlanKind::doze},
        {MotionClipStep({.clipID = "tr.sitToStandR", .toHub = H::standR}), MacConductorPlanKind::wake},
        {MotionClipStep({.clipID = "act.groom", .kind = Kind::action}), MacConductorPlanKind::ambient},
        {MotionClipStep({.clipID = "fall.land", .fromHub = H::fallAir, .kind = Kind::physical}),
         MacConductorPlanKind::locomotion},
    };
    for (const auto& c : cases) EXPECT_EQ(MacMotionStageAdapter::planKind(c.step), c.kind) << c.step.clipID;

    const auto catalog = catalogOf({clipInfo("tr.curlToSit"), clipInfo("tr.loafToCurl")});
    const auto fromCurl =
        *MacMotionStageAdapter::stepSpec(MotionClipStep({.clipID = "tr.curlToSit", .fromHub = H::curl}), *catalog);
    // The underlay goes by the hub being left and holdDozing by the hub being entered: leaving
    // curl takes the dozing underlay but no hold, while loaf to curl is the reverse.
    EXPECT_EQ(fromCurl.underlay, MacConductorUnderlay::dozing);
    EXPECT_TRUE(fromCurl.endsInSit);
    EXPECT_FALSE(fromCurl.holdDozing);
    const auto intoCurl = *MacMotionStageAdapter::stepSpec(
        MotionClipStep({.clipID = "tr.loafToCurl", .fromHub = H::loaf, .toHub = H::curl, .mirror = true}), *catalog);
    EXPECT_EQ(intoCurl.underlay, MacConductorUnderlay::idle);
    EXPECT_TRUE(intoCurl.holdDozing);
    EXPECT_TRUE(intoCurl.mirror);
}

TEST(ConductorStepSpec, SettleStepsAndClipGates) {
    V5PendingReviewSwitch pendingReview;
    Diz77ClipInfo v4 = clipInfo("sitidle");
    Diz77ClipInfo v5 = clipInfo("idle.sit.a");
    v5.isV5 = true;
    const ClipIDSet available = {"sitidle", "idle.sit.a", "hang.loop"};
    // The id is available, yet a clip without isV5 set gives no settle step.
    EXPECT_FALSE(MacMotionStageAdapter::settleStep(v4, available, pendingReview));
    EXPECT_FALSE(MacMotionStageAdapter::settleStep(v5, ClipIDSet{}, pendingReview));
    const auto settle = MacMotionStageAdapter::settleStep(v5, available, pendingReview);
    ASSERT_TRUE(settle);
    EXPECT_EQ(settle->id, "settle.idle.sit.a");
    EXPECT_EQ(settle->startHub, H::sit);
    EXPECT_EQ(settle->endHub, H::sit);
    EXPECT_EQ(settle->rate, 1.0);
    EXPECT_EQ(settle->maxWaitSeconds, std::nullopt);
    EXPECT_FALSE(settle->isAirborne);
    v5.targetRate = 0.5;
    // 0.5 is raised to the lower bound of 0.8. The bound is a float, so the expected value is
    // widened from 0.8f; the double literal 0.8 would not compare equal.
    EXPECT_EQ(MacMotionStageAdapter::settleStep(v5, available, pendingReview)->rate, static_cast<double>(0.8f));

    EXPECT_TRUE(MacMotionStageAdapter::allClipsAllowed({}, available, pendingReview));
    const std::vector<std::string> hang = {"idle.sit.a", "hang.loop"};
    // hang.loop is in the available set, so it is the pending-review switch, still off here, that
    // blocks it; one blocked id refuses the whole list.
    EXPECT_FALSE(MacMotionStageAdapter::allClipsAllowed(hang, available, pendingReview));
    const std::vector<std::string> missing = {"idle.sit.a", "idle.curl"};
    EXPECT_FALSE(MacMotionStageAdapter::allClipsAllowed(missing, available, pendingReview));
    const std::vector<std::string> fine = {"idle.sit.a", "sitidle"};
    EXPECT_TRUE(MacMotionStageAdapter::allClipsAllowed(fine, available, pendingReview));
    pendingReview.setPendingReviewClipsEnabled(true);  // the clips under review are allowed once switched on
    EXPECT_TRUE(MacMotionStageAdapter::allClipsAllowed(hang, available, pendingReview));
}
