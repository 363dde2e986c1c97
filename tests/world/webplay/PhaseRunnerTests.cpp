// The phase runner: clip steps and their play time, the hold table, and whole plays from the
// arrival through stare, perform and hold to the exit, tabs hops and the watch timer, in
// virtual time over the real world and clip stage.
#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "WebPlayPhasesFixture.hpp"
#include "base/Log.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "webplay/WebPlaySessionGuard.hpp"

namespace nappaw::test {
namespace {

using K = WebPlayKind;
using V = WebPlayVariant;
using A = PlaygroundActivity::Kind;

// MARK: - The hold table

struct HoldCase {
    K kind;
    V variant;
    // The hold the plan's builder asked for; the runner treats it as a hint at most.
    double holdSeconds;
    double restoreDelay;
    int swatCount;
    double expected;
};

// Names a failing row by its variant and the builder's hold.
void PrintTo(const HoldCase& c, std::ostream* os) { *os << rawValue(c.variant) << " hold " << c.holdSeconds; }

class HoldTable : public ::testing::TestWithParam<HoldCase> {};

// The hold is worked out from the plan alone, so no world is built here. The small tolerance is
// for sums such as 5.78, which a double cannot hold exactly.
TEST_P(HoldTable, TheRunnersTableOverridesTheBuildersHold) {
    const HoldCase& c = GetParam();
    WebPlayPlanFields f;
    f.kind = c.kind;
    f.variant = c.variant;
    f.holdSeconds = c.holdSeconds;
    f.wordRestoreDelaySeconds = c.restoreDelay;
    f.swatCount = c.swatCount;
    EXPECT_NEAR(WebPlay::webPlayHoldSeconds(WebPlayPlan(f)), c.expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    PhaseRunner, HoldTable,
    ::testing::Values(HoldCase{K::push, V::pushGlanceFirst, 0, 1, 1, 4.78},
                      HoldCase{K::push, V::pushHesitateThenPush, 30, 3, 1, 5.78},
                      HoldCase{K::push, V::pushGlanceFirst, 0, 9, 1, 6.78},
                      HoldCase{K::swat, V::swatSingle, 12, 3, 1, 3.6}, HoldCase{K::swat, V::swatCombo, 0, 3, 2, 3.6},
                      HoldCase{K::swat, V::swatCombo, 0, 3, 3, 3.6}, HoldCase{K::swat, V::swatThenSniff, 0, 3, 7, 3.6},
                      HoldCase{K::linktease, V::linkTeaseTap, 0, 3, 1, 4.2},
                      HoldCase{K::cornerrub, V::cornerRubCheek, 5, 3, 1, 3.6},
                      HoldCase{K::blankwait, V::blankWaitYawn, 40, 3, 1, 10},
                      HoldCase{K::imagenap, V::imageNapCozy, 20, 3, 1, 12},
                      HoldCase{K::imagenap, V::imageNapPeekEdge, 50, 3, 1, 17.5},
                      HoldCase{K::imagenap, V::imageNapCozy, 100, 3, 1, 26},
                      HoldCase{K::watch, V::watchTrackAndSquint, 10, 3, 1, 6},
                      HoldCase{K::watch, V::watchTapScreen, 20, 3, 1, 9},
                      HoldCase{K::watch, V::watchTrackAndSquint, 50, 3, 1, 16},
                      HoldCase{K::pounce, V::pounceHitLoaf, 30, 3, 1, 7.5},
                      HoldCase{K::pounce, V::pounceMissGroom, 30, 3, 1, 8},
                      HoldCase{K::gapnap, V::gapNapCurl, 60, 3, 1, 14},
                      HoldCase{K::inputwatch, V::inputWatchPeek, 5, 3, 1, 5},
                      HoldCase{K::inputwatch, V::inputWatchPeek, 20, 3, 1, 8},
                      HoldCase{K::inputwatch, V::inputWatchPeek, 40, 3, 1, 10},
                      HoldCase{K::inputwatch, V::inputWatchSit, 0, 3, 1, 4.2}));

// The fall runs from the bottom of the pushed word to the top of the line below, here 136 - 116 =
// 20. With no second rectangle there is nothing to land on and the fixed 96 applies.
TEST(PhaseRunnerDrop, APushFallsToTheLineBelowElseNinetySixPoints) {
    WebPlayPlanFields f;
    f.kind = K::push;
    f.targetRect = WebElementRect(10, 100, 60, 116, WebElementKind::textLine);
    EXPECT_EQ(WebPlay::webPlayDropDistance(WebPlayPlan(f)), 96);
    f.secondaryRect = WebElementRect(10, 136, 200, 152, WebElementKind::textLine);
    EXPECT_EQ(WebPlay::webPlayDropDistance(WebPlayPlan(f)), 20);
}

// MARK: - Clip steps

class PhaseClips : public WebPlayPhasesTest {
protected:
    // A clip with a movie, added before the world is built.
    void addCustomClip(const std::string& id, std::int64_t frames, double fps,
                       std::optional<std::int64_t> activeStart = {}, std::optional<std::int64_t> activeEnd = {}) {
        // The clip is entered both in the manifest's map and in its set of available ids, and gets
        // a movie at the same address. The movie is given 30 whatever fps says, so a time that
        // follows an odd fps must come from the manifest.
        Diz77ClipInfo clip;
        clip.id = id;
        clip.url = "/clips/" + id + ".mov";
        clip.frames = frames;
        clip.fps = fps;
        clip.activeStart = activeStart;
        clip.activeEnd = activeEnd;
        manifest.clipsByID[id] = clip;
        manifest.v5AvailableIDs.insert(id);
        movies.addMovie(clip.url, static_cast<int>(frames), 30);
    }
};

TEST_F(PhaseClips, AStepPlaysTheClipsActiveWindowAtAClampedRate) {
    addCustomClip("win", 30, 30, 5, 20);
    addCustomClip("odd", 30, 30, 40, 12);  // a start beyond the frames, an end before it
    buildWebPlay();
    auto step = w().webPlayFamily().makeWebPlayClipStep("win", true, 3.0);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->clip, "win");
    EXPECT_EQ(step->startFrame, 5);
    EXPECT_EQ(step->endFrame, 21);
    EXPECT_FLOAT_EQ(step->rate, 2.5f);
    EXPECT_FALSE(step->loops);
    EXPECT_FALSE(step->reverse);

    // Without the active window the step starts at 0 and leaves the end open, even though this
    // clip has a window.
    step = w().webPlayFamily().makeWebPlayClipStep("win", false, 0.1);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->startFrame, 0);
    EXPECT_FALSE(step->endFrame);
    EXPECT_FLOAT_EQ(step->rate, 0.5f);

    // The start of 40 is pulled back to 29, the last of 30 frames. The end of 12 then lies before
    // the start and is raised so that one frame is left, giving 29 to 30.
    step = w().webPlayFamily().makeWebPlayClipStep("odd", true, 1.35);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->startFrame, 29);
    EXPECT_EQ(step->endFrame, 30);  // never past the frame count
    EXPECT_FLOAT_EQ(step->rate, 1.35f);

    step = w().webPlayFamily().makeWebPlayClipStep("po", true, 1);  // no active window: the whole clip
    ASSERT_TRUE(step);
    EXPECT_EQ(step->startFrame, 0);
    EXPECT_EQ(step->endFrame, 30);

    // A clip the manifest does not know gives no step at all, so callers must check before using
    // one.
    EXPECT_FALSE(w().webPlayFamily().makeWebPlayClipStep("no.such.clip", true, 1));
}

TEST_F(PhaseClips, StepTimeIsFramesOverRateTimesFpsWithinBounds) {
    struct Case {
        std::string clip;
        std::int64_t frames;
        double fps;
        float rate;
        std::optional<std::int64_t> endFrame;
        int expected;
    };
    // The time is frames / (rate × fps), kept within 350 and 2600 ms. For t5 the rate counts as
    // 0.5, so 30 / (0.5 × 30) is 2 s. For t6 the fps counts as 1, so 30 s is cut to 2600. For t8
    // one frame lasts about 33 ms and is raised to 350.
    const std::vector<Case> cases = {
        {"t1", 30, 30, 1.0f, {}, 1000},    // one second
        {"t2", 30, 30, 2.0f, {}, 500},     //
        {"t3", 150, 30, 1.0f, {}, 2600},   // five seconds: the most
        {"t4", 3, 30, 1.0f, {}, 350},      // a tenth: the least
        {"t5", 30, 30, 0.1f, {}, 2000},    // a rate below 0.5 counts as 0.5
        {"t6", 30, 0.5, 1.0f, {}, 2600},   // under one frame a second counts as one
        {"t7", 60, 30, 1.0f, 30, 1000},    // up to the end frame
        {"t8", 60, 30, 1.0f, 1, 350},      // a single frame counts as one
    };
    // All clips go in before the single build, since the world is built from the manifest as it
    // stands then.
    for (const auto& c : cases) addCustomClip(c.clip, c.frames, c.fps);
    buildWebPlay();
    for (const auto& c : cases) {
        Diz77ClipStep step;
        step.clip = c.clip;
        step.rate = c.rate;
        step.endFrame = c.endFrame;
        EXPECT_EQ(w().webPlayFamily().webPlayStepMilliseconds(step), c.expected) << c.clip;
    }
    // An unknown clip still gets a time, so a phase that waits for it has something to wait for.
    Diz77ClipStep missing;
    missing.clip = "no.such.clip";
    EXPECT_EQ(w().webPlayFamily().webPlayStepMilliseconds(missing), 1200);
}

TEST_F(PhaseClips, AVariantPlaysItsPrimaryElseItsFallbackElseSlowblink) {
    // Set before the build. The push loses only its first choice and falls back to po, the
    // hesitating push keeps its own clip, and the peek loses both of its choices and ends at
    // slowblink.
    withoutClips = {"wpush", "wpeek", "loaftwitch"};
    buildWebPlay();
    EXPECT_EQ(w().webPlayFamily().webPlayVariantClipID(V::pushGlanceFirst), "po");
    EXPECT_EQ(w().webPlayFamily().webPlayVariantClipID(V::pushHesitateThenPush), "wpush2");
    EXPECT_EQ(w().webPlayFamily().webPlayVariantClipID(V::imageNapPeekEdge), "slowblink");
}

// MARK: - Whole plays

struct PlayCase {
    K kind;
    V variant;
    double holdSeconds;
    // Clip ids in playing order, as one plan; rates below holds one entry for each of them.
    std::vector<std::string> performSteps;
    std::vector<float> rates;
    bool holdsLastFrame;  // else it ends sitting
    // Seconds from the perform to the hold's deadline, after the runner's own table has been
    // applied to holdSeconds.
    double expectedHold;
    std::string exitClip;  // empty: none
};

void PrintTo(const PlayCase& c, std::ostream* os) { *os << rawValue(c.variant); }

class WholePlays : public WebPlayPhasesTest, public ::testing::WithParamInterface<PlayCase> {
protected:
    void SetUp() override { buildWebPlay(); }
};

TEST_P(WholePlays, StarePerformHoldExit) {
    const PlayCase& c = GetParam();
    WebPlayPlan plan = planOf(c.kind, c.variant);
    plan.holdSeconds = c.holdSeconds;
    plan.facingLeft = true;
    // A pounce watches the selection while it runs. With no text selected, the live check would
    // end it during the stare.
    if (c.kind == K::pounce) selectText(plan.targetRect.rect());  // the selection it waits on
    const double t0 = loop.uptimeSeconds();
    begin(plan);
    // Already at the perch: the stare starts at once, with a look around (stare ≥ 0.4 s).
    ASSERT_EQ(rt().phase, Phase::staring);
    // The deadline marks the earliest moment for the perform, not the moment itself, because
    // phases only change on a watch tick.
    EXPECT_DOUBLE_EQ(rt().phaseDeadlineAt, t0 + 1.0);
    EXPECT_EQ(w().activity().value().kind, A::webPlay);
    EXPECT_TRUE(w().facingLeft().value());
    ASSERT_EQ(playedPlans().size(), 1u);
    EXPECT_EQ(playedPlans()[0], std::vector<std::string>{"lookaround"});
    EXPECT_EQ(logCount("打断起片(ambient) ambient lookaround[0…30]"), 1);

    // The first watch tick after the stare performs, at user priority, and starts the hold.
    ASSERT_TRUE(advanceUntilPhase(Phase::holding, 3));
    const double performedAt = loop.uptimeSeconds();
    EXPECT_GE(performedAt, t0 + 1.0);
    // One second of stare, at most one tick of 0.65 s until the deadline is noticed, and a little
    // slack for the step of the virtual clock.
    EXPECT_LE(performedAt, t0 + 1.0 + 0.65 + 0.011);
    EXPECT_NEAR(rt().phaseDeadlineAt - performedAt, c.expectedHold, 0.011);
    ASSERT_EQ(playedPlans().size(), 2u);
    EXPECT_EQ(playedPlans()[1], c.performSteps);
    EXPECT_EQ(logCount("打断起片(user) ambient "), 1);
    // The plan is recorded when it is asked for, but the stage may show it later, so the test
    // waits until its first clip is really on before looking at the steps.
    ASSERT_TRUE(runUntil(
        [&] {
            const auto& active = w().clipStage().activePlan();
            return active && !active->steps.empty() && active->steps[0].clip == c.performSteps[0];
        },
        3));
    // A reference into the stage's own state, so it is read here, before the loop moves on and the
    // stage can put another plan in its place.
    const Diz77ClipPlan& perform = *w().clipStage().activePlan();
    ASSERT_EQ(perform.steps.size(), c.rates.size());
    for (std::size_t i = 0; i < c.rates.size(); ++i) EXPECT_FLOAT_EQ(perform.steps[i].rate, c.rates[i]) << i;
    EXPECT_EQ(perform.kind, Diz77ClipPlan::Kind::ambient);
    EXPECT_EQ(perform.underlay, CharacterState::idle);
    EXPECT_FALSE(perform.holdState);
    // A perform ends in one of two ways: it freezes on its last frame, or it leaves the pet
    // sitting.
    EXPECT_EQ(perform.holdsLastFrame, c.holdsLastFrame);
    EXPECT_EQ(perform.endsInSit, !c.holdsLastFrame);

    // Holding until its deadline, then the exit.
    loop.advance(rt().phaseDeadlineAt - loop.uptimeSeconds() - 0.01);
    EXPECT_EQ(rt().phase, Phase::holding);
    ASSERT_TRUE(advanceUntilPhase(Phase::idle, 4));
    // Without an exit clip no third plan may appear; the play goes straight to idle.
    if (c.exitClip.empty()) {
        EXPECT_EQ(playedPlans().size(), 2u);
    } else {
        ASSERT_EQ(playedPlans().size(), 3u);
        EXPECT_EQ(playedPlans()[2], std::vector<std::string>{c.exitClip});
        EXPECT_EQ(logCount("打断起片(ambient) ambient " + c.exitClip + "[0…30]"), 1);
    }
    EXPECT_NE(w().activity().value().kind, A::webPlay);  // handed back to its ordinary life
    EXPECT_FALSE(w().webPlayFamily().webPlayOverlayState().surfaceShadow.value());
    EXPECT_FALSE(rt().activePlan);
}

// Rows that freeze on their last frame name an exit clip to get the pet up again, loaftosit or
// wake. Rows that end sitting need none. The holds follow the table above: a watch asked for 20 s
// holds 9.
INSTANTIATE_TEST_SUITE_P(
    PhaseRunner, WholePlays,
    ::testing::Values(
        PlayCase{K::watch, V::watchTrackAndSquint, 20, {"wwatch"}, {1.0f}, false, 9, ""},
        PlayCase{K::imagenap, V::imageNapPeekEdge, 50, {"sittoloaf", "wpeek"}, {1.1f, 1.0f}, true, 17.5, "loaftosit"},
        PlayCase{K::gapnap, V::gapNapCurl, 0, {"sittoloaf", "loaftocurl"}, {1.1f, 1.0f}, true, 14, "wake"},
        PlayCase{K::pounce, V::pounceHitLoaf, 0, {"wpounce"}, {1.15f}, true, 7.5, "loaftosit"},
        PlayCase{K::pounce, V::pounceMissGroom, 0, {"wpounce", "loaftosit", "groom"}, {1.15f, 1.35f, 1.1f}, false, 8,
                 ""},
        PlayCase{K::inputwatch, V::inputWatchPeek, 20, {"sittoloaf", "wpeek"}, {1.1f, 1.0f}, true, 8, "loaftosit"},
        PlayCase{K::inputwatch, V::inputWatchSit, 0, {"wwatch"}, {1.05f}, false, 4.2, ""},
        PlayCase{K::cornerrub, V::cornerRubDouble, 40, {"wrub"}, {1.05f}, false, 10, ""},
        PlayCase{K::swat, V::swatCombo, 0, {"wswat"}, {1.25f}, false, 3.6, ""},
        PlayCase{K::swat, V::swatSingle, 0, {"wswat"}, {1.05f}, false, 3.6, ""},
        PlayCase{K::push, V::pushHesitateThenPush, 0, {"wpush2"}, {1.15f}, false, 5.78, ""}));

class PhaseRunner : public WebPlayPhasesTest {
protected:
    // Left empty on purpose for the tests below: clip lengths and missing clips must be set before
    // the world is built, so each test calls buildWebPlay itself.
    void SetUp() override {}
};

TEST_F(PhaseRunner, APerformAskedForWhileTheGlanceStillPlaysIsShown) {
    // Five times the usual 30 frames, so the push is asked for while the glance is still on the
    // stage and has to wait for its turn.
    clipFrames["lookaround"] = 150;  // a glance longer than the stare
    buildWebPlay();
    WebPlayPlan plan = planOf(K::push, V::pushHesitateThenPush);
    begin(plan);
    ASSERT_EQ(playedPlans().size(), 1u);
    ASSERT_TRUE(advanceUntilPhase(Phase::holding, 3));
    EXPECT_TRUE(runUntil(
        [&] {
            const auto& active = w().clipStage().activePlan();
            return active && !active->steps.empty() && active->steps[0].clip == "wpush2";
        },
        6))
        << "the push clip never came on";
}

// The push asked for while the glance still plays comes on at the glance's exit, and says so
// in the log as every clip plan does (what the pet shows is followed from there).
TEST_F(PhaseRunner, APerformHandedOverAtTheGlancesExitLogsItsClipLine) {
    std::vector<std::string> lines;
    // The sink writes into a local vector, so it must be gone before that vector is.
    setLogSink([&](std::string_view, std::string_view line) {
        if (line.starts_with("clip: ")) lines.emplace_back(line);
    });
    // Takes the sink away on every way out, including a failed ASSERT. A shared_ptr runs its
    // deleter even for a null pointer, which a unique_ptr would not do. It is declared after lines
    // and so destroyed before it.
    const std::shared_ptr<void> restoreLog(nullptr, [](void*) { setLogSink({}); });
    clipFrames["lookaround"] = 150;
    buildWebPlay();
    begin(planOf(K::push, V::pushHesitateThenPush));
    ASSERT_TRUE(advanceUntilPhase(Phase::holding, 3));
    ASSERT_TRUE(runUntil(
        [&] {
            const auto& active = w().clipStage().activePlan();
            return active && !active->steps.empty() && active->steps[0].clip == "wpush2";
        },
        6));
    // Exactly one line for each clip: none would mean the handover went unlogged, two that it was
    // logged both when asked for and when shown.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "clip: lookaround"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "clip: wpush2"), 1);
}

TEST_F(PhaseRunner, AShortStareGlancesAtNothing) {
    buildWebPlay();
    // 0.4 is the shortest stare that gets a glance, and the limit itself counts.
    for (double stare : {0.3, 0.4}) {
        WebPlayPlan plan = planOf(K::watch, V::watchTrackAndSquint);
        plan.stareSeconds = stare;
        // Both rounds share one world, so plays are counted from here rather than from zero.
        const int before = clipPlays("lookaround");
        begin(plan);
        EXPECT_EQ(clipPlays("lookaround") - before, stare >= 0.4 ? 1 : 0) << stare;
        w().webPlayFamily().endWebPlay(WebPlayInterruptReason::userWandOrCall, false);
        loop.advance(0.5);
    }
}

TEST_F(PhaseRunner, APounceMissWithoutItsClipsPlaysWhatIsLeftAndStillHoldsEightSeconds) {
    struct Case {
        std::set<std::string> without;
        std::vector<std::string> steps;  // empty: nothing plays
    };
    // Without wpounce the fallback po takes its place, and loaftosit drops out too although that
    // clip is there. Whatever remains keeps its order.
    const Case cases[] = {
        {{"wpounce"}, {"po", "groom"}},
        {{"wpounce", "po"}, {"groom"}},
        {{"wpounce", "po", "groom"}, {}},
    };
    for (const auto& c : cases) {
        withoutClips = c.without;
        // Each round starts from an empty manifest, so clips left from the round before cannot
        // hide a missing one.
        manifest = {};
        buildWebPlay();
        WebPlayPlan plan = planOf(K::pounce, V::pounceMissGroom);
        // Too short for a glance, so in the last case even lookaround must not show up among the
        // plans.
        plan.stareSeconds = 0.2;
        begin(plan);
        ASSERT_TRUE(advanceUntilPhase(Phase::holding, 2));
        // The hold comes from the variant and not from what could be played, so it is 8 s even
        // when no clip is left.
        EXPECT_NEAR(rt().phaseDeadlineAt - loop.uptimeSeconds(), 8, 1e-9);
        const auto plans = playedPlans();
        if (c.steps.empty()) {
            EXPECT_TRUE(plans.empty());
        } else {
            ASSERT_FALSE(plans.empty());
            EXPECT_EQ(plans.back(), c.steps);
        }
    }
}

TEST_F(PhaseRunner, ARefusedClipPlanLetsThePhasesGoOnWithTheSameTiming) {
    buildWebPlay();
    const double t0 = loop.uptimeSeconds();
    begin(planOf(K::imagenap, V::imageNapCozy));
    ASSERT_EQ(rt().phase, Phase::staring);
    // A finger resting on the pet: the world refuses the play's clips from now on.
    w().setPetPointerDown(true, loop.uptimeSeconds());
    // Makes sure the refusal is really in force; otherwise the rest would only repeat an ordinary
    // play.
    ASSERT_FALSE(w().mayPlayClipKind(Diz77ClipPlan::Kind::ambient));
    // Counts the glance that started before the pointer went down. Nothing may be added to it up
    // to the end.
    const std::size_t before = playedPlans().size();
    ASSERT_TRUE(advanceUntilPhase(Phase::holding, 3));
    EXPECT_NEAR(rt().phaseDeadlineAt - loop.uptimeSeconds(), 12, 1e-9);
    EXPECT_LE(loop.uptimeSeconds(), t0 + 1.0 + 0.65 + 0.011);
    // The exit clip is refused too, and its time is still waited for.
    ASSERT_TRUE(advanceUntilPhase(Phase::exiting, 13));
    const double exitAt = loop.uptimeSeconds();
    ASSERT_TRUE(advanceUntilPhase(Phase::idle, 3));
    // The exit clip has 30 frames at 30 fps and plays at 1.35, which takes about 0.74 s; 0.12 s of
    // spare time comes on top.
    EXPECT_NEAR(loop.uptimeSeconds() - exitAt, 0.74 + 0.12, 0.011);
    EXPECT_EQ(playedPlans().size(), before);
}

TEST_F(PhaseRunner, AnExitWaitsForItsClipWithinBoundsPlusSpare) {
    struct Case {
        std::int64_t wakeFrames;  // at 30 fps, played at 1.35
        double expectedSeconds;
    };
    // At a rate of 1.35 the first clip would need 203 / 40.5, about 5 s, and is cut to 2.6. The
    // second would need about 0.1 s and is raised to 0.35. The spare 0.12 s is added after the
    // bounds, not held within them.
    for (const Case& c : {Case{203, 2.6 + 0.12}, Case{4, 0.35 + 0.12}}) {
        clipFrames["wake"] = c.wakeFrames;  // about 5 s and 0.1 s at 1.35
        buildWebPlay();
        WebPlayPlan plan = planOf(K::gapnap, V::gapNapCurl);
        plan.stareSeconds = 0.2;
        begin(plan);
        // Allows for the short stare, the 14 s hold of a gap nap and the ticks in between.
        ASSERT_TRUE(advanceUntilPhase(Phase::exiting, 20));
        const double exitAt = loop.uptimeSeconds();
        ASSERT_TRUE(advanceUntilPhase(Phase::idle, 4));
        EXPECT_NEAR(loop.uptimeSeconds() - exitAt, c.expectedSeconds, 0.011) << c.wakeFrames;
    }
}

TEST_F(PhaseRunner, ANapCastsAShadowFromArrivalUntilTheExit) {
    buildWebPlay();
    const WebPlayPlan plan = planOf(K::imagenap, V::imageNapCozy);
    begin(plan);
    // The shadow must be there as soon as begin returns, since the pet is already at its perch. It
    // lies under the pet's foot and its width follows the pet's size, 0.72 × 104 = 74.88.
    const auto& shadow = w().webPlayFamily().webPlayOverlayState().surfaceShadow.value();
    ASSERT_TRUE(shadow);
    EXPECT_DOUBLE_EQ(shadow->centerX, plan.perchFoot.x);
    EXPECT_DOUBLE_EQ(shadow->surfaceY, plan.perchFoot.y);
    EXPECT_DOUBLE_EQ(shadow->width, 0.72 * 104);
    EXPECT_DOUBLE_EQ(shadow->intensity, 0.85);
    ASSERT_TRUE(advanceUntilPhase(Phase::exiting, 20));
    // Gone as the exit starts, not once the play is idle, so that no shadow stays behind while the
    // pet gets up.
    EXPECT_FALSE(w().webPlayFamily().webPlayOverlayState().surfaceShadow.value());
}

TEST_F(PhaseRunner, TextPlaysPerchOnTheirLineOthersDoNot) {
    buildWebPlay();
    const WebPlayPlan surf = planOf(K::surf, V::surfRideAndHop);
    begin(surf);
    // The perch is the very rectangle the plan aimed at, and a play on a text line casts no nap
    // shadow.
    EXPECT_EQ(rt().perchedTextLine, surf.targetRect);
    EXPECT_FALSE(w().webPlayFamily().webPlayOverlayState().surfaceShadow.value());
    w().webPlayFamily().endWebPlay(WebPlayInterruptReason::userWandOrCall, false);
    // Begun after a play that did perch, so this also shows that the old line is not carried over.
    begin(planOf(K::watch, V::watchTapScreen));
    EXPECT_FALSE(rt().perchedTextLine);
}

TEST_F(PhaseRunner, ExitingWhileAWordFallsLeavesTheWordToPlayOut) {
    buildWebPlay();
    begin(planOf(K::imagenap, V::imageNapCozy));
    ASSERT_TRUE(advanceUntilPhase(Phase::holding, 3));
    // Stops 0.2 s before the hold ends, so the word planted below has hardly begun its fall when
    // the exit comes.
    loop.advance(rt().phaseDeadlineAt - loop.uptimeSeconds() - 0.2);
    // A word pushed just now is still away (it returns after 1.2 + 4 + 0.35 s).
    MacWebPlayRuntime::ActiveWordDrop drop;
    drop.playgroundRect = Rect(10, 10, 40, 12);
    drop.bounceDropY = 40;
    drop.restoreDelay = 4;
    // Started now, the word is due back after 5.55 s. The two waits below take 4 s at most, so it
    // must still be away at the end, and a play that cleared it would be caught.
    drop.startAt = loop.uptimeSeconds();
    rt().activeWordDrop = drop;
    ASSERT_TRUE(advanceUntilPhase(Phase::exiting, 2));
    EXPECT_FALSE(w().webPlayFamily().webPlayOverlayState().surfaceShadow.value());  // at once
    ASSERT_TRUE(advanceUntilPhase(Phase::idle, 2));
    EXPECT_TRUE(rt().activeWordDrop);
}

TEST_F(PhaseRunner, AFailedArrivalEndsThePlay) {
    buildWebPlay();
    begin(planOf(K::watch, V::watchTrackAndSquint));
    // An arrival report carries the generation it was asked for in. The two calls below differ
    // only in that number, so the first must be ignored and the second must end the play.
    const auto generation = rt().generation;
    // A stale arrival is ignored.
    w().webPlayFamily().webPlayArrived(false, generation - 1, planOf(K::watch, V::watchTrackAndSquint), 0, 0);
    EXPECT_EQ(rt().phase, Phase::staring);
    w().webPlayFamily().webPlayArrived(false, generation, planOf(K::watch, V::watchTrackAndSquint), 0, 0);
    EXPECT_EQ(rt().phase, Phase::idle);
    EXPECT_GT(rt().generation, generation);
}

// MARK: - Tabs

TEST_F(PhaseRunner, TabsAlreadyThereHopEveryPointTwoTwoSecondsAndPerformWithoutStaring) {
    buildWebPlay();
    WebPlayPlan plan = planOf(K::tabs, V::tabsHopToActive);
    // The pet's foot lies 0.44 of its size below its centre, about 45.8 for 104. The tabs have
    // their bottom edge there and share one centre, so the first waypoint counts as reached and
    // begin leaves the index at 1.
    const double footY = kPetCentre.y + 0.44 * 104;
    const WebElementRect tab(480, footY - 24, 520, footY, WebElementKind::tab);
    plan.hopWaypoints = {tab, tab, WebElementRect(485, footY - 24, 515, footY, WebElementKind::activeTab)};
    begin(plan);
    EXPECT_EQ(rt().phase, Phase::approaching);
    EXPECT_EQ(rt().waypointIndex, 1);
    // Stops just before the 0.22 s of a hop, and the next step goes just past it. The third tab
    // follows after another 0.22 s, and reaching it goes straight into the hold.
    loop.advance(0.219);
    EXPECT_EQ(rt().waypointIndex, 1);
    loop.advance(0.002);
    EXPECT_EQ(rt().waypointIndex, 2);
    EXPECT_EQ(rt().phase, Phase::approaching);
    loop.advance(0.22);
    EXPECT_EQ(rt().waypointIndex, 3);
    EXPECT_EQ(rt().phase, Phase::holding);
    // The perform uses the same clip as the stare's glance, so one play in all is the proof that
    // no glance came first.
    EXPECT_EQ(clipPlays("lookaround"), 1);  // the perform clip; no stare glance
    EXPECT_NEAR(rt().phaseDeadlineAt - loop.uptimeSeconds(), 4.2, 0.011);
}

TEST_F(PhaseRunner, AFailedHopEndsThePlayAndAStaleOneIsIgnored) {
    buildWebPlay();
    WebPlayPlan plan = planOf(K::tabs, V::tabsHopAndLook);
    const double footY = kPetCentre.y + 0.44 * 104;
    plan.hopWaypoints = {WebElementRect(480, footY - 24, 520, footY, WebElementKind::tab),
                         WebElementRect(480, footY - 24, 520, footY, WebElementKind::activeTab)};
    begin(plan);
    const auto generation = rt().generation;
    // A report of success from an older play must not move the index on.
    w().webPlayFamily().webPlayTabsHopFinished(true, 0, false, generation - 1, plan, scan());
    EXPECT_EQ(rt().waypointIndex, 1);
    // The same kind of report with the current generation and a failed hop ends the play, although
    // it was the last hop.
    w().webPlayFamily().webPlayTabsHopFinished(false, 1, true, generation, plan, scan());
    EXPECT_EQ(rt().phase, Phase::idle);
    EXPECT_GT(rt().generation, generation);
}

// MARK: - The watch timer

TEST_F(PhaseRunner, AStaleWatchTimerStopsItselfWithoutTouchingTheNewerPlay) {
    buildWebPlay();
    begin(planOf(K::watch, V::watchTrackAndSquint));
    ASSERT_TRUE(rt().sessionWatchTimer.active());
    // A newer play took over without a clock of its own yet.
    rt().generation += 1;
    rt().phase = Phase::approaching;
    // An arbitrary mark: if the old timer touched the newer play's deadline, the value would be
    // different afterwards.
    rt().phaseDeadlineAt = 12345;
    // One tick is enough. It compares its generation with the current one, finds them different
    // and stops its own timer.
    loop.advance(0.66);
    EXPECT_FALSE(rt().sessionWatchTimer.active());
    EXPECT_EQ(rt().phase, Phase::approaching);
    EXPECT_EQ(rt().phaseDeadlineAt, 12345);
}

TEST_F(PhaseRunner, TheWatchTimerTicksEveryPointSixFiveSeconds) {
    buildWebPlay();
    WebPlayPlan plan = planOf(K::watch, V::watchTrackAndSquint);
    // The stare is over almost at once, yet the perform waits for the first tick: nothing has
    // changed at 0.64 s, and at 0.66 s the pet is holding.
    plan.stareSeconds = 0.01;
    begin(plan);
    EXPECT_EQ(rt().phase, Phase::staring);
    loop.advance(0.64);
    EXPECT_EQ(rt().phase, Phase::staring);
    loop.advance(0.02);
    EXPECT_EQ(rt().phase, Phase::holding);
}

TEST_F(PhaseRunner, TheDelayedSettleOnlySettlesAPetStillInWebPlay) {
    buildWebPlay();
    begin(planOf(K::watch, V::watchTrackAndSquint));
    ASSERT_EQ(w().activity().value().kind, A::webPlay);
    // The delay is in milliseconds. Both steps together reach 0.51 s, short of the first watch
    // tick at 0.65, so only the delayed settle can have changed the activity.
    w().webPlayFamily().settleAfterWebPlayDelay(500);
    loop.advance(0.49);
    EXPECT_EQ(w().activity().value().kind, A::webPlay);
    loop.advance(0.02);
    EXPECT_NE(w().activity().value().kind, A::webPlay);

    w().setActivity(A::webPlay);
    // The activity is checked when the delay runs out, not when it is set. The pet has moved on to
    // another activity by then, and the late settle must leave that alone.
    w().webPlayFamily().settleAfterWebPlayDelay(100);
    w().setActivity(A::groundPaused);
    loop.advance(0.2);
    EXPECT_EQ(w().activity().value().kind, A::groundPaused);
}

}  // namespace
}  // namespace nappaw::test
