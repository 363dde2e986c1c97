/*
 * Plays scripted gestures into an onboarding model and compares the resulting state, spoken line,
 * cues, tracked steps and exits with fixed values. The fixture's callbacks append to plain
 * vectors, so a test reads back what the model reported and in which order. Time comes from a
 * hand-driven run loop: a delay, jump frame or poll runs when the test advances the loop, which
 * lets a test stop just before and just after a deadline. Pointer buttons and modifier keys are
 * faked in the same way. Calls such as a clip's segment end or a finished typing stroke are made
 * by the tests themselves, standing in for the view.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "onboarding/MacOnboardingRootModel.hpp"
#include "platform/fake/FakePointerState.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

// One recorded playCue call. The name is a std::string because the callback receives a
// string_view, whose characters may be gone once the call returns. The defaulted equality lets
// whole vectors be compared.
struct Cue {
    std::string name;
    bool forced;
    friend bool operator==(const Cue&, const Cue&) = default;
};

struct Step {
    std::string step;
    std::string action;
    bool replay;
    friend bool operator==(const Step&, const Step&) = default;
};

// Models are locals of the test bodies, so they are destroyed before these members. The callbacks
// capture this and the setup takes the address of the pointer, so a model must not outlive the
// fixture.
class OnboardingModelTest : public ::testing::Test {
protected:
    ManualRunLoop loop;
    FakePointerState pointer;
    // Read through a lambda when the model asks, not captured by value, so a test may change it
    // after make() as well.
    bool appActive = true;
    std::vector<Cue> cues;
    std::vector<Step> steps;
    // Holds "breakout" or "skip" in the order the exit callbacks ran, so a double exit would show
    // up as a second entry.
    std::vector<std::string> exits;

    // Builds a model that reports into the shared vectors. Making another model does not clear
    // them, so a test that builds several in a loop has to clear what it compares.
    std::unique_ptr<MacOnboardingRootModel> make(bool replay = false) {
        return std::make_unique<MacOnboardingRootModel>(MacOnboardingRootModel::Setup{
            .runLoop = loop,
            .forceReplay = replay,
            .windowSize = {780, 680},
            .onBreakoutLaunch = [this] { exits.push_back("breakout"); },
            .onDismissSkip = [this] { exits.push_back("skip"); },
            .playCue = [this](std::string_view cue, bool force) { cues.push_back({std::string(cue), force}); },
            .trackStep = [this](std::string_view step, std::string_view action,
                                bool replay) { steps.push_back({std::string(step), std::string(action), replay}); },
            .pointer = &pointer,
            .applicationIsActive = [this] { return appActive; },
        });
    }

    // Drops the forced flag, for tests that care about the order of cues alone.
    std::vector<std::string> cueNames() const {
        std::vector<std::string> names;
        for (const auto& c : cues) names.push_back(c.name);
        return names;
    }
};

// MARK: Sequence, top bar and metrics

TEST_F(OnboardingModelTest, RecordsViewBackAndSkipStepsWithTheReplayFlag) {
    // Both passes report into the same vectors, so these are emptied first. The flag given to
    // make() has to reappear in all the recorded steps.
    for (const bool replay : {false, true}) {
        steps.clear();
        exits.clear();
        auto model = make(replay);
        model->rootAppeared();
        EXPECT_EQ(steps, (std::vector<Step>{{"unbox", "view", replay}}));
        model->enterPetTest();
        model->enterPetTest();  // entering the current act again records nothing
        model->goBack();
        EXPECT_EQ(model->state()->act, OnboardingAct::unbox);
        model->skipOnboarding();
        // Going back yields two entries: "back" under the act being left, then "view" under the
        // act entered. Skip is filed under the act showing at that moment, here unbox. The
        // repeated enterPetTest leaves a single pet view.
        EXPECT_EQ(steps, (std::vector<Step>{{"unbox", "view", replay},
                                            {"pet", "view", replay},
                                            {"pet", "back", replay},
                                            {"unbox", "view", replay},
                                            {"unbox", "skip", replay}}));
        EXPECT_EQ(exits, (std::vector<std::string>{"skip"}));
    }
}

// rootAppeared is not called here: title, line and step number must be right from construction.
// Acts count from 1 to 7, and the back button is hidden on the first.
TEST_F(OnboardingModelTest, TopBarShowsStepAndBackButton) {
    auto model = make();
    EXPECT_EQ(model->stepNumber(), 1);
    EXPECT_FALSE(model->showsBackButton());
    EXPECT_EQ(model->actTitle(), "快递到了");
    EXPECT_EQ(model->state()->lineText, "我就在里面！按住箱子左右晃一晃，把封条震开。");
    model->enterSitOnButton();
    EXPECT_EQ(model->stepNumber(), 7);
    EXPECT_TRUE(model->showsBackButton());
}

TEST_F(OnboardingModelTest, GoBackEntersThePreviousActAfresh) {
    struct Case {
        void (MacOnboardingRootModel::*enter)();
        OnboardingAct previous;
        const char* line;
    };
    // Each row jumps straight from the initial act to the one under test, so goBack cannot be
    // using a visit history. Entering sitOnButton directly from unbox still goes back to
    // futureAndCustom, the act before it in the fixed order.
    const Case cases[] = {
        {&MacOnboardingRootModel::enterPetTest, OnboardingAct::unbox, "我就在里面！按住箱子左右晃一晃，把封条震开。"},
        {&MacOnboardingRootModel::enterWindowHang, OnboardingAct::petTest, "住进来之前先查查你手轻不轻。来回揉揉我的头。"},
        {&MacOnboardingRootModel::enterTyping, OnboardingAct::windowHang,
         "这儿比手机宽敞多了。点一下窗口顶上，我跳给你看。"},
        {&MacOnboardingRootModel::enterSedentaryQA, OnboardingAct::typing,
         "你在别的地方打字，我也会这样陪你。在下面打几个字试试。"},
        {&MacOnboardingRootModel::enterFutureAndCustom, OnboardingAct::sedentaryQA,
         "顺便问一句，坐多久要我来催你站起来？"},
        {&MacOnboardingRootModel::enterSitOnButton, OnboardingAct::futureAndCustom,
         "对了，后面还会陆续上新动作，还能去官网或手机传照片，定制你家宝贝同步到电脑。"},
    };
    for (const auto& c : cases) {
        auto model = make();
        (model.get()->*c.enter)();
        // Entering the act may have played cues of its own. Clearing them makes the front entry
        // the first cue of goBack.
        cues.clear();
        model->goBack();
        EXPECT_EQ(model->state()->act, c.previous);
        EXPECT_EQ(model->state()->lineText, c.line);
        // ASSERT rather than EXPECT, because front() on an empty vector is undefined behaviour.
        ASSERT_FALSE(cues.empty());
        EXPECT_EQ(cues.front(), (Cue{"bodyTap", true}));
    }
}

TEST_F(OnboardingModelTest, BackToUnboxRestartsASealedBox) {
    auto model = make();
    // Four clicks at 213 pt each give 852 pt, past the 820 pt that open the box; three would stop
    // at 639.
    for (int i = 0; i < 4; ++i) model->unboxDragEnded({0, 0});
    ASSERT_TRUE(model->state()->unboxOpened);
    model->unboxClipClicked();
    // Taken just before goBack, so the later check demands exactly one increase from it. The token
    // has to change even though the act shows the same box again.
    const int token = model->state()->unboxPlayToken;
    model->goBack();
    const auto& s = model->state().value();
    EXPECT_FALSE(s.unboxOpened);
    EXPECT_EQ(s.unboxTravelTotal, 0);
    EXPECT_EQ(s.unboxPlayToken, token + 1);
    EXPECT_EQ(model->unboxProgressText(), "按住箱子左右拖动摇晃 (0%)");
}

TEST_F(OnboardingModelTest, MainButtonsCueForcedThenStep) {
    auto model = make();
    model->enterPetTest();
    // From here the cues pile up over the whole walk, including the direct enterTyping and
    // enterFutureAndCustom calls. An extra cue from any of these would break the list below.
    cues.clear();
    model->petTestMainAction();
    EXPECT_EQ(model->state()->act, OnboardingAct::windowHang);
    model->enterTyping();
    model->typingMainAction();
    EXPECT_EQ(model->state()->act, OnboardingAct::sedentaryQA);
    model->enterFutureAndCustom();
    model->tapCustomCard();
    model->futureAndCustomMainAction();
    EXPECT_EQ(model->state()->act, OnboardingAct::sitOnButton);
    EXPECT_EQ(model->state()->lineText, "想换猫？门都没有，按钮在我屁股底下。");
    model->finishAndLaunch();
    EXPECT_EQ(exits, (std::vector<std::string>{"breakout"}));
    EXPECT_EQ(cueNames(), (std::vector<std::string>{"petCalled", "petCalled", "scruffGrab", "petCalled",
                                                    "perchSnap", "drinkLogged"}));
    // These cues are forced, unlike the repeating headPurr of a held press, which is played with
    // force off.
    for (const auto& c : cues) EXPECT_TRUE(c.forced) << c.name;
}

// MARK: Unbox

TEST_F(OnboardingModelTest, ClicksFillTheSealAndKickAlternately) {
    auto model = make();
    // The kick direction follows the parity of the total travel: an odd total pushes the box to
    // -16, an even one to 16. The tilt is 0.45 times the kick, so -16 gives -7.2.
    const double kicks[] = {-16, 16, -16};  // 213, 426, 639: odd, even, odd
    for (const double dx : kicks) {
        model->unboxDragEnded({3, 4});  // under 8 pt: a click
        EXPECT_EQ(model->state()->unboxBoxOffset, (Size{dx, -6}));
        EXPECT_DOUBLE_EQ(model->state()->unboxBoxAngle, 0.45 * dx);
        // The kick is undone by a timer, so the box reads as at rest once the loop has run past
        // it.
        loop.advance(0.14);
        EXPECT_EQ(model->state()->unboxBoxOffset, Size{});
    }
    // 639 / 820 is 0.779, which rounds to 78 %.
    EXPECT_EQ(model->unboxProgressText(), "继续晃动震开封条 (78%)");
    EXPECT_EQ(model->state()->lineText, "封条松了！再晃两下我就顶出来了！");
    EXPECT_FALSE(model->state()->unboxOpened);
    // The fourth click brings the travel to 852 pt and opens the box. It still plays its own
    // ballFlick, and perchSnap follows it.
    model->unboxDragEnded({0, 0});
    EXPECT_TRUE(model->state()->unboxOpened);
    EXPECT_EQ(model->state()->lineText, "呼，终于出来了！你刚才把我晃晕了。");
    EXPECT_EQ(cueNames(), (std::vector<std::string>{"ballFlick", "ballFlick", "ballFlick", "ballFlick", "perchSnap"}));
    // Once open, nothing changes any more.
    const auto opened = model->state().value();
    model->unboxDragChanged({40, 0}, {100, 100});
    model->unboxDragEnded({0, 0});
    model->openBox();
    EXPECT_EQ(model->state().value(), opened);
}

// unboxDragChanged takes two points: the first moves the box on screen, the second is measured
// from event to event to add travel.
TEST_F(OnboardingModelTest, DragStepsCountFromOnePointFiveWithCuesByProgress) {
    auto model = make();
    // Tiny steps never count, however long the drag.
    model->unboxDragChanged({0, 0}, {0, 0});
    // Each step is 1.4 pt, under the 1.5 pt minimum. The last position must still move on with an
    // ignored step; otherwise two of them would add up to 2.8 pt and count.
    for (int i = 1; i <= 100; ++i) model->unboxDragChanged({i * 1.4, 0}, {i * 1.4, 0});
    EXPECT_EQ(model->state()->unboxTravelTotal, 0);
    model->unboxDragEnded({140, 0});  // a real drag: no click
    EXPECT_EQ(model->state()->unboxTravelTotal, 0);
    EXPECT_EQ(model->state()->unboxBoxOffset, Size{});

    // Steps of 20 pt: a cue every 38 pt of travel, chosen by the progress after the step.
    model->unboxDragChanged({0, 0}, {0, 0});
    EXPECT_EQ(model->state()->unboxTravelTotal, 0);  // the first event only records
    std::vector<std::pair<double, std::string>> heard;
    // The translation keeps a height of 100 while the position stays at 0. If travel were taken
    // from the wrong argument, the first step would be far longer than 20 pt and the totals below
    // would not fit.
    for (int i = 1; i <= 41; ++i) {
        cues.clear();
        model->unboxDragChanged({i * 20.0, 100}, {i * 20.0, 0});
        // The step that opens the box is left out, since the last cue heard there may belong to
        // the opening and not to the travel.
        if (!cues.empty() && !model->state()->unboxOpened) {
            heard.emplace_back(model->state()->unboxTravelTotal, cues.back().name);
        }
        // Step 11 is the first past a quarter: 200 / 820 is 24.4 %, 220 / 820 is 26.8 %.
        if (i == 11) {
            EXPECT_EQ(model->state()->lineText, "晃轻点！我脑瓜子嗡嗡的……");  // 220 pt ≥ 25 %
        }
    }
    ASSERT_FALSE(heard.empty());
    // 20 pt is short of 38, so the first cue comes with the second step, at 40 pt.
    EXPECT_EQ(heard.front(), (std::pair<double, std::string>{40, "ballFlick"}));
    for (const auto& [travel, cue] : heard) {
        const double p = travel / 820;
        // The bounds lie at 328 and 639.6 pt, so a cue at 320 pt is still ballFlick and one at 640
        // pt is already scruffGrab.
        EXPECT_EQ(cue, p < 0.4 ? "ballFlick" : p < 0.78 ? "bodyTap" : "scruffGrab") << travel;
    }
    EXPECT_TRUE(model->state()->unboxOpened);  // 820 pt reached at the 41st step
    // Opening puts the box back to rest by itself, though the drag has not ended.
    EXPECT_EQ(model->state()->unboxBoxOffset, Size{});
}

TEST_F(OnboardingModelTest, DragOffsetAndTiltFollowTheTranslationWithinLimits) {
    auto model = make();
    model->unboxDragChanged({50, 20}, {0, 0});
    EXPECT_DOUBLE_EQ(model->state()->unboxBoxOffset.width, 39);
    EXPECT_DOUBLE_EQ(model->state()->unboxBoxOffset.height, 9.6);
    EXPECT_DOUBLE_EQ(model->state()->unboxBoxAngle, 39 * 0.24);
    // Unlimited, this would be {-312, 192}; the limits hold it at -62 and 20.
    model->unboxDragChanged({-400, 400}, {0, 0});
    EXPECT_EQ(model->state()->unboxBoxOffset, (Size{-62, 20}));
    // A gesture cancelled without an end returns the box to rest and counts no click.
    model->unboxDraggingChanged(false);
    EXPECT_EQ(model->state()->unboxBoxOffset, Size{});
    // The stored position must be emptied too. If it stayed, the first event of the next gesture
    // would count the gap between the two gestures as travel instead of just recording its
    // position.
    EXPECT_FALSE(model->state()->unboxLastDragPos);
    EXPECT_EQ(model->state()->unboxTravelTotal, 0);
}

TEST_F(OnboardingModelTest, ProgressChipRoundsAndNeverReadsAHundred) {
    auto model = make();
    struct Case {
        double travel;
        const char* text;
    };
    // 4.09 pt is 0.499 %: still the 0 % text; 4.2 pt is 0.51 %; 815 pt is 99.4 %; 819 pt rounds to 100 and reads 99.
    const Case cases[] = {{4.09, "按住箱子左右拖动摇晃 (0%)"}, {4.2, "继续晃动震开封条 (1%)"},
                          {815, "继续晃动震开封条 (99%)"}, {819, "继续晃动震开封条 (99%)"}};
    for (const auto& c : cases) {
        // Travel adds up within a model, so each row needs a new one.
        auto fresh = make();
        // The first event sets the starting position; the second then adds the row's travel as one
        // single step.
        fresh->unboxDragChanged({0, 0}, {0, 0});
        fresh->unboxDragChanged({0, 0}, {c.travel, 0});
        EXPECT_EQ(fresh->unboxProgressText(), c.text) << c.travel;
    }
}

TEST_F(OnboardingModelTest, OpenedClipMovesOnAfterItsSegment) {
    auto model = make();
    model->openBox();
    // The clip's end does not switch the act at once. The change is still pending after 0.14 s and
    // done by 0.16 s, so a test has to advance the loop to see it.
    model->unboxClipSegmentEnded();
    loop.advance(0.14);
    EXPECT_EQ(model->state()->act, OnboardingAct::unbox);
    loop.advance(0.02);
    EXPECT_EQ(model->state()->act, OnboardingAct::petTest);
}

// MARK: Pet test

TEST_F(OnboardingModelTest, ThirdClickWithinTheWindowAngersAndLocks) {
    auto model = make();
    model->enterPetTest();
    // A press that ends at once counts as a click, just like petTap. This makes it the first of
    // the three clicks, at 0 s.
    model->petDragChanged();
    model->petDragEnded();
    EXPECT_TRUE(model->state()->petPassed);
    EXPECT_EQ(model->state()->lineText, "行。这一下及格。");
    loop.advance(1.0);
    model->petTap();
    EXPECT_TRUE(model->state()->petPassed);
    // The clicks fall at 0, 1.0 and 1.79 s. All three fit in the 1.8 s window, so the third one
    // angers, takes the pass away and starts the lock.
    loop.advance(0.79);
    model->petTap();  // 1.79 s after the first
    EXPECT_FALSE(model->state()->petPassed);
    EXPECT_TRUE(model->state()->petAngryLocked);
    EXPECT_EQ(model->state()->petClip, "raz77_airplane");
    EXPECT_EQ(model->state()->lineText, "停！你是摸猫还是按回车键！");
    EXPECT_EQ(cueNames(), (std::vector<std::string>{"headPat", "headPat", "scruffGrab"}));
    // Locked: clicks, presses and rubs change nothing.
    const auto locked = model->state().value();
    model->petTap();
    model->petDragChanged();
    model->petRubFiredWhileHovering();
    EXPECT_EQ(model->state().value(), locked);
    // The lock is over after at most 1.4 s. By then it is 3.19 s, the clicks at 0 and 1.0 s have
    // left the window, and the next click makes at most two, so it passes instead of angering
    // again.
    loop.advance(1.4);
    EXPECT_FALSE(model->state()->petAngryLocked);
    model->petTap();
    EXPECT_TRUE(model->state()->petPassed);
}

TEST_F(OnboardingModelTest, ClicksSpacedByTheWindowNeverAnger) {
    auto model = make();
    model->enterPetTest();
    for (int i = 0; i < 6; ++i) {
        model->petTap();
        EXPECT_TRUE(model->state()->petPassed);
        // A click two places back is 1.9 s old when the next one comes, just outside the 1.8 s
        // window, so the count never reaches three.
        loop.advance(0.95);  // two clicks within 1.8 s at most
    }
    EXPECT_FALSE(model->state()->petAngryLocked);
}

TEST_F(OnboardingModelTest, HoldPurrsAfterADelayAndIsNoClick) {
    auto model = make();
    model->enterPetTest();
    // The fake button has to be down as well as the drag reported: purring goes on only while the
    // press lasts.
    pointer.press(pointer::kLeftButton);
    model->petDragChanged();
    loop.advance(0.15);
    EXPECT_FALSE(model->state()->petPassed);
    loop.advance(0.01);
    EXPECT_TRUE(model->state()->petPassed);
    EXPECT_EQ(model->state()->lineText, "呼噜呼噜……行，这手劲及格了。");
    // One purr came between 0.15 and 0.16 s, and three more follow at 0.14 s intervals, which
    // makes four.
    loop.advance(0.14 * 3);
    EXPECT_EQ(cues.size(), 4u);
    for (const auto& c : cues) EXPECT_EQ(c, (Cue{"headPurr", false}));
    pointer.release(pointer::kLeftButton);
    model->petDragEnded();
    EXPECT_EQ(cues.size(), 4u);  // not counted as a click
    EXPECT_TRUE(model->state()->petTimestamps.empty());
    // A loop still running would add about seven purrs in this second.
    loop.advance(1);
    EXPECT_EQ(cues.size(), 4u);  // the loop ended with the press
}

TEST_F(OnboardingModelTest, ShortOrInactivePressCountsAsAClick) {
    for (const bool active : {true, false}) {
        cues.clear();
        appActive = active;
        auto model = make();
        model->enterPetTest();
        pointer.press(pointer::kLeftButton);
        model->petDragChanged();
        // Two ways to miss the purr: 0.1 s ends before the delay is over, while 0.5 s is long
        // enough but the app is inactive. Either press then counts as a click with one headPat and
        // one timestamp.
        loop.advance(active ? 0.1 : 0.5);
        model->petDragEnded();
        pointer.release(pointer::kLeftButton);
        EXPECT_EQ(cueNames(), (std::vector<std::string>{"headPat"})) << active;
        EXPECT_EQ(model->state()->petTimestamps.size(), 1u);
    }
}

TEST_F(OnboardingModelTest, RubDuringAPressMarksItPurred) {
    auto model = make();
    model->enterPetTest();
    model->petDragChanged();
    // A rub marks the press as purred without waiting for the hold delay, so its end adds no click
    // timestamp.
    model->petRubFiredWhilePressing();
    EXPECT_TRUE(model->state()->petPassed);
    model->petDragEnded();
    EXPECT_TRUE(model->state()->petTimestamps.empty());
    // The zone scales with the size passed in: at 230 these points are (29.9, 156.4) and (115,
    // 158.7). The lower edge therefore lies between 0.68 and 0.69 of the size.
    EXPECT_TRUE(MacOnboardingRootModel::petHeadZoneContains({0.13 * 230, 0.68 * 230}, 230));
    EXPECT_FALSE(MacOnboardingRootModel::petHeadZoneContains({0.5 * 230, 0.69 * 230}, 230));
}

// MARK: Window hang

TEST_F(OnboardingModelTest, JumpArcsOntoTheWindowAndLands) {
    auto model = make();
    model->enterWindowHang();
    model->miniDragChanged({50, 0});  // not perched: the window cannot move yet
    EXPECT_EQ(model->state()->miniOffset, Size{});
    model->startMiniJump();
    EXPECT_EQ(model->state()->miniJumpPhase, MiniJumpPhase::jumping);
    EXPECT_FALSE(model->miniFooterEnabled());
    loop.advance(0.5);  // mid-flight: h = 0.5, 76 pt above the line
    EXPECT_NEAR(model->state()->miniJumpPos.x, -85, 0.5);
    // y grows downwards, so the arc's height is subtracted: 31.1 - 76 is -44.9.
    EXPECT_NEAR(model->state()->miniJumpPos.y, (85.6 - 23.4) / 2 - 76, 0.5);
    loop.advance(0.25);
    EXPECT_EQ(model->state()->miniJumpPhase, MiniJumpPhase::landing);
    // The landing point is compared exactly, not within a tolerance: the end of the flight must
    // set the final position and not keep that of the last frame.
    EXPECT_EQ(model->state()->miniJumpPos, (Point{0, -23.4}));
    EXPECT_FALSE(model->miniFooterEnabled());
    // 0.5 + 0.25 + 0.3 s makes 1.05 s from start to perched, the figure other tests advance by to
    // get there.
    loop.advance(0.3);
    EXPECT_EQ(model->state()->miniJumpPhase, MiniJumpPhase::perched);
    EXPECT_TRUE(model->state()->miniPerched);
    EXPECT_TRUE(model->miniFooterEnabled());
    EXPECT_EQ(model->state()->lineText, "看，稳得很。你拖一下这个窗口试试？");
    EXPECT_EQ(cueNames(), (std::vector<std::string>{"bodyTap", "perchSnap"}));
    // No frame timer may be left running once the pet sits.
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(OnboardingModelTest, DraggingPastSixteenPointsHangsOnceAndClimbsBack) {
    auto model = make();
    model->enterWindowHang();
    model->startMiniJump();
    loop.advance(1.05);
    cues.clear();
    // Exactly 16 pt is not enough; the hang starts beyond it. The two later events both lie past
    // the limit, yet scruffGrab is heard once.
    model->miniDragChanged({16, 0});
    EXPECT_FALSE(model->state()->miniHanging);
    model->miniDragChanged({300, -100});
    model->miniDragChanged({310, -100});
    EXPECT_TRUE(model->state()->miniHanging);
    // The window's travel is limited: 300 becomes 110 and -100 becomes -24.
    EXPECT_EQ(model->state()->miniOffset, (Size{110, -24}));
    EXPECT_DOUBLE_EQ(model->miniPetY(), -24 + 54.8);
    EXPECT_EQ(cueNames(), (std::vector<std::string>{"scruffGrab"}));
    model->miniDragEnded();
    EXPECT_TRUE(model->state()->miniDraggedEnough);
    // The limited offset, not the raw translation, is kept as the base once the drag ends.
    EXPECT_EQ(model->state()->miniBaseOffset, (Size{110, -24}));
    EXPECT_EQ(model->state()->lineText, "……再晃我就要坐你键盘上了。");
    EXPECT_TRUE(model->miniFooterEnabled());

    // Down: from x = 110 the landing is limited to 250.
    bool done = false;
    model->descendFromMini([&] { done = true; });
    EXPECT_EQ(model->state()->miniJumpPhase, MiniJumpPhase::descending);
    // The descent starts from where the window was dragged to: x is 110 and y is -24 + 33.1 = 9.1.
    EXPECT_EQ(model->state()->miniJumpPos, (Point{110, -24 + 33.1}));
    loop.advance(0.7);
    EXPECT_EQ(model->state()->miniJumpPhase, MiniJumpPhase::descendLanding);
    EXPECT_EQ(model->state()->miniJumpPos, (Point{250, 85.6}));
    loop.advance(0.3);
    EXPECT_EQ(model->state()->miniJumpPhase, MiniJumpPhase::down);
    // The pet is down at 1.0 s, but the completion waits for a further timer. Code that follows
    // the descent must rely on the callback and not on the phase.
    EXPECT_FALSE(done);
    loop.advance(0.3);
    EXPECT_TRUE(done);
}

TEST_F(OnboardingModelTest, DescentLandingsAndImmediateCompletion) {
    auto model = make();
    model->enterWindowHang();
    int calls = 0;
    // With no perched pet there is nothing to animate, so the callback runs inside the call,
    // before the loop moves.
    model->descendFromMini([&] { ++calls; });  // not perched: at once
    EXPECT_EQ(calls, 1);
    model->startMiniJump();
    loop.advance(1.05);
    model->miniDragChanged({-200, 0});
    model->miniDragEnded();
    model->descendFromMini([&] { ++calls; });
    loop.advance(0.7);
    // With the window dragged left the landing is at x = 60, against 250 for the rightmost drag.
    EXPECT_EQ(model->state()->miniJumpPos, (Point{60, 85.6}));
}

TEST_F(OnboardingModelTest, LeavingMidJumpStopsTheJumpAtOnce) {
    auto model = make();
    model->enterWindowHang();
    model->startMiniJump();
    loop.advance(0.4);
    model->enterTyping();
    loop.advance(0);  // the field's focus, on a later turn
    EXPECT_EQ(loop.pendingTimers(), 0u);
    loop.advance(2);
    // The phase stays at jumping after two more seconds: leaving cancels the frames and does not
    // finish the jump, so no landing cue or line can arrive in the next act.
    EXPECT_EQ(model->state()->miniJumpPhase, MiniJumpPhase::jumping);
    EXPECT_TRUE(model->state()->typingFieldFocused);
}

TEST_F(OnboardingModelTest, CancelledHangEndsWithoutClimbing) {
    auto model = make();
    model->enterWindowHang();
    model->startMiniJump();
    loop.advance(1.05);
    model->miniDragChanged({40, 0});
    const int token = model->state()->hangPlayToken;
    // A gesture cancelled after the hang began. The window keeps its place, unlike the box, which
    // goes back to rest, and the drag does not count as enough. The token goes up by one.
    model->miniDraggingChanged(false);
    EXPECT_FALSE(model->state()->miniHanging);
    EXPECT_FALSE(model->state()->miniDraggedEnough);
    EXPECT_EQ(model->state()->miniBaseOffset, (Size{40, 0}));
    EXPECT_EQ(model->state()->hangPlayToken, token + 1);
}

TEST_F(OnboardingModelTest, StageClipAndHintFollowTheJump) {
    using Clip = MacOnboardingRootModel::MiniPetClip;
    auto model = make();
    model->enterWindowHang();
    EXPECT_EQ(model->miniTitleHint(), "点这里叫 ta 跳上来");
    EXPECT_EQ(model->miniPetClip(), (Clip{"raz77_lookaround", {159, 117}, 1.1, {}, {}, false}));
    model->startMiniJump();
    EXPECT_EQ(model->miniTitleHint(), "起跳中…");
    EXPECT_EQ(model->miniPetClip(), (Clip{"raz77j_j0a", {186, 192}, 2.8, 0.5, 3.13, false}));
    // 0.8 s lies in the landing phase, between touchdown by 0.75 s and perched at 1.05 s.
    loop.advance(0.8);
    EXPECT_EQ(model->miniPetClip(), (Clip{"raz77j_j3", {158, 202}, 2.5, 0.46, 1.55, false}));
    loop.advance(0.25);
    EXPECT_EQ(model->miniTitleHint(), "按住这里左右拖一拖");
    EXPECT_EQ(model->miniPetClip(), (Clip{"raz77_lookaround", {159, 117}, 1.25, {}, {}, false}));
    model->miniDragChanged({20, 0});
    EXPECT_EQ(model->miniPetClip().name, "raz77f_32-window-hang");
    EXPECT_TRUE(model->miniPetClip().loops);
    model->miniDragEnded();
    EXPECT_EQ(model->miniPetClip().name, "raz77f_33-window-climb-up");
}

TEST_F(OnboardingModelTest, IdleWigglesStopWhileTheStageClockIsPaused) {
    // 0.2 s into a beat: both curves move.
    const std::int64_t now = 978'307'200'000 + 1'550 * 100 + 200;
    auto model = make();
    model->unboxDragChanged({10, 0}, {0, 0});  // a drag position is held
    // A held drag takes precedence over the idle knock: the pose is {7.8, 0, 1.872}, taken from
    // the drag alone.
    EXPECT_EQ(model->displayedBoxPose(now, false, false), (SealedBoxKnock{10 * 0.78, 0, 10 * 0.78 * 0.24}));
    model->unboxDragEnded({40, 0});
    const auto knock = sealedBoxKnock(now);
    // Guards the next check: were the knock zero at this instant, equality would not tell a moving
    // box from a paused one.
    EXPECT_NE(knock, SealedBoxKnock{});
    EXPECT_EQ(model->displayedBoxPose(now, false, false), knock);
    EXPECT_EQ(model->displayedBoxPose(now, true, false), SealedBoxKnock{});
    EXPECT_EQ(model->displayedBoxPose(now, false, true), SealedBoxKnock{});

    model->enterWindowHang();
    EXPECT_EQ(model->displayedMiniShake(now, false, false), miniWindowShake(now, false));
    EXPECT_EQ(model->displayedMiniShake(now, true, false), MiniWindowShake{});
    // The idle shake is off in mid-jump and comes back once perched, then with the stronger curve.
    model->startMiniJump();
    EXPECT_EQ(model->displayedMiniShake(now, false, false), MiniWindowShake{});
    loop.advance(1.05);
    EXPECT_EQ(model->displayedMiniShake(now, false, false), miniWindowShake(now, true));
    EXPECT_EQ(model->displayedMiniShake(now, false, true), MiniWindowShake{});
    model->miniDragChanged({20, 0});
    model->miniDragEnded();
    EXPECT_EQ(model->displayedMiniShake(now, false, false), MiniWindowShake{});  // off until the descent
}

// MARK: Typing

TEST_F(OnboardingModelTest, StrokesQueueOneFollowUpAndWrap) {
    auto model = make();
    model->enterTyping();
    model->typingTextChanged("a");
    EXPECT_EQ(model->state()->typingTapCount, 1);
    EXPECT_EQ(model->state()->lineText, "嗯，我跟上了。");
    EXPECT_DOUBLE_EQ(model->state()->typingSegStart, 110.0 / 60);
    EXPECT_DOUBLE_EQ(model->state()->typingSegEnd, 128.0 / 60);
    const int token = model->state()->typingPlayToken;
    model->typingTextChanged("a");  // unchanged text: no keystroke
    // Each change of text counts as one keystroke, whether it deletes a letter or adds three at
    // once. Together with the first "a" this makes five, the number that enables the main button.
    for (const char* text : {"ab", "abc", "ab", "abcdef"}) model->typingTextChanged(text);
    EXPECT_EQ(model->state()->typingTapCount, 5);
    EXPECT_TRUE(model->typingMainEnabled());
    EXPECT_EQ(model->state()->lineText, "就这样。你打字，我也打。");
    EXPECT_EQ(cueNames(), (std::vector<std::string>{"perchSnap"}));
    EXPECT_EQ(model->state()->typingPlayToken, token);
    // The follow-up begins where the first stroke ended, at 128 / 60 s, so the motion runs on
    // without a jump.
    model->typingStrokeDone();
    EXPECT_EQ(model->state()->typingPlayToken, token + 1);  // one follow-up, not four
    EXPECT_DOUBLE_EQ(model->state()->typingSegStart, 128.0 / 60);
    model->typingStrokeDone();
    EXPECT_FALSE(model->state()->typingStrokeBusy);
    EXPECT_EQ(model->state()->typingPlayToken, token + 1);
    // Strokes played differ from keys counted: two have played so far for five keys, and these 15
    // make 17, which starts again at the first segment.
    for (int i = 0; i < 15; ++i) {
        model->typingKeystroke();
        model->typingStrokeDone();
    }
    EXPECT_DOUBLE_EQ(model->state()->typingSegStart, 110.0 / 60);  // the 17th stroke
    EXPECT_EQ(model->state()->typingExitIndex, 1);
}

TEST_F(OnboardingModelTest, StrokeEndAfterLeavingStartsNothing) {
    auto model = make();
    model->enterTyping();
    model->typingKeystroke();
    // The first keystroke is playing and this one is queued when the act changes. Leaving must
    // drop the queued stroke, so the later stroke end clears the busy flag but starts nothing, and
    // a keystroke made outside the act is not counted.
    model->typingKeystroke();
    model->enterSedentaryQA();
    const int token = model->state()->typingPlayToken;
    model->typingKeystroke();
    model->typingStrokeDone();
    EXPECT_FALSE(model->state()->typingStrokeBusy);
    EXPECT_EQ(model->state()->typingPlayToken, token);
    EXPECT_EQ(model->state()->typingTapCount, 2);
}

// MARK: Future and custom pets

TEST_F(OnboardingModelTest, MorphStartsAfterItsDelayAndEasesToOne) {
    auto model = make();
    model->enterFutureAndCustom();
    EXPECT_EQ(model->customSample().name, "Zodu");
    loop.advance(0.64);
    EXPECT_EQ(model->state()->customMorphProgress, 0);
    EXPECT_EQ(customPreviewBadge(model->state()->customMorphProgress), "真实照片");
    // The delay is 0.65 s and the morph 0.72 s, so its middle falls at 0.65 + 0.36 = 1.01 s and
    // its end at 1.37 s. The two advances below reach 1.21 and 1.41 s.
    loop.advance(1.01 - 0.64);  // halfway through the 0.72 s morph (frames land within 1/60 s)
    EXPECT_NEAR(model->state()->customMorphProgress, 0.5, 0.04);
    loop.advance(0.2);
    EXPECT_EQ(customPreviewBadge(model->state()->customMorphProgress), "变成桌宠");
    loop.advance(0.2);
    EXPECT_EQ(model->state()->customMorphProgress, 1);
    EXPECT_TRUE(customPreviewShowsThumbnail(1));
    EXPECT_FALSE(customPreviewShowsThumbnail(0.85));
    EXPECT_EQ(loop.pendingTimers(), 0u);

    model->tapCustomCard();
    EXPECT_EQ(model->state()->customMorphProgress, 0);
    EXPECT_TRUE(model->state()->customJealous);
    EXPECT_EQ(model->state()->customPreviewIndex, 1);
    EXPECT_EQ(model->state()->lineText, "等等，把「11」做成桌宠，你该不会想把我换掉吧！");
    EXPECT_EQ(model->customSample().companionSkinId, "builtin.11");
    // The tap has restarted the delay. Leaving before it runs out must cancel it, or the progress
    // would climb in another act.
    model->enterSitOnButton();  // leaving stops the morph where it was
    loop.advance(2);
    EXPECT_EQ(model->state()->customMorphProgress, 0);
}

TEST_F(OnboardingModelTest, SpoilerBoxCyclesTiltsAndClearsJealousy) {
    auto model = make();
    model->enterFutureAndCustom();
    // Makes the pet jealous first, so that the first spoiler tap has something to clear.
    model->tapCustomCard();
    const char* spoilers[] = {"新动作、新家具，还有边牧 Zodu 和布偶 11 都在路上，以后慢慢住进来。",
                              "后面会一直更新更多真猫把戏，打开电脑随时有新惊喜。",
                              "拆箱只是第一天，后面还会有节日小摆件和新玩法。"};
    for (int i = 0; i < 4; ++i) {
        model->tapSpoilerBox();
        EXPECT_FALSE(model->state()->customJealous);
        EXPECT_EQ(model->state()->lineText, spoilers[i % 3]);
        // Text and tilt run on separate cycles, of three and of two: the fourth tap is back at the
        // first text but tilts by 5, where the first tilted by -5.
        EXPECT_EQ(model->state()->futureBoxTilt, i % 2 == 0 ? -5 : 5);
        loop.advance(0.22);
        EXPECT_EQ(model->state()->futureBoxTilt, 0);
    }
}

TEST_F(OnboardingModelTest, PreviewCyclesThroughTheSamples) {
    auto model = make();
    model->enterFutureAndCustom();
    const char* names[] = {"11", "蛋塔", "Zodu"};
    for (const char* name : names) {
        model->tapCustomCard();
        EXPECT_EQ(model->customSample().name, name);
    }
    // An index below zero must still yield a sample.
    EXPECT_FALSE(customPreviewSample(-1).companionSkinId);  // the corgi has no companion skin
}

TEST(OnboardingCustomPageTest, PicksThePathByTheFirstPreferredLanguage) {
    // The region HK is decided before language or script: en-HK and zh-Hant-HK both lead to
    // /zh-hk/. Case does not matter, and an empty or unlisted language falls back to /custom/.
    const std::pair<const char*, const char*> cases[] = {
        {"zh-Hant-HK", "/zh-hk/custom/"}, {"zh-Hant-TW", "/zh-hant/custom/"}, {"zh-TW", "/zh-hant/custom/"},
        {"zh-Hans-CN", "/zh/custom/"},    {"en-HK", "/zh-hk/custom/"},       {"fr-FR", "/custom/"},
        {"", "/custom/"},                 {"ZH-HK", "/zh-hk/custom/"},
    };
    for (const auto& [language, path] : cases) EXPECT_EQ(customPagePath(language), path) << language;
}

// MARK: Sit on the button

TEST_F(OnboardingModelTest, SuperKeyAndToggleMakeThePetSeeThrough) {
    auto model = make();
    // The poll has to read the present state of the keys; waiting for a change would miss a key
    // already down.
    pointer.setModifiers(pointer::kCommand);  // held before the act starts
    model->rootAppeared();
    model->enterSitOnButton();
    cues.clear();
    loop.advance(0.06);
    EXPECT_TRUE(model->seatedPetSeeThrough());
    EXPECT_EQ(model->seatedPetOpacity(), 0.09);
    EXPECT_EQ(model->state()->lineText, "咦？你怎么把我变透明了？");
    // The key and the toggle are two independent sources, and either one makes the pet
    // see-through. That is why letting go of the key below changes nothing visible.
    model->toggleSimulatedPassThrough();
    EXPECT_EQ(model->passThroughToggleTitle(), "已透明穿透");
    pointer.setModifiers(0);
    loop.advance(0.06);
    EXPECT_TRUE(model->seatedPetSeeThrough());
    EXPECT_EQ(model->state()->lineText, "咦？我怎么变透明了？你别趁机按！");  // released silently
    model->toggleSimulatedPassThrough();
    EXPECT_FALSE(model->seatedPetSeeThrough());
    EXPECT_EQ(model->state()->lineText, "按钮在我屁股底下。你按不到。");
    EXPECT_EQ(model->passThroughToggleTitle(), "点此模拟 Super 穿透");
    // One cue each for the key press, toggle on and toggle off; the key's release adds none.
    EXPECT_EQ(cueNames(), (std::vector<std::string>{"perchHover", "perchHover", "perchHover"}));
    // Leaving the root must end the polling, or its timer would remain pending.
    model->rootDisappeared();
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(OnboardingModelTest, ScruffDragGivesTheButtonUpBeyondNinetyFivePoints) {
    struct Drag {
        Size translation;
        Size settled;
        bool blocking;
    };
    // Drags within one run add up on the same model: 90 is short of 95, and 10 more make 100,
    // which frees the button. Heights settle between -180 and 20, so a pull of 300 straight down
    // ends at 20 and still blocks.
    const std::vector<std::vector<Drag>> runs = {
        {{{200, -300}, {200, -180}, false}},
        {{{90, 30}, {90, 20}, true}, {{10, 0}, {100, 20}, false}},
        {{{0, 300}, {0, 20}, true}},
    };
    for (const auto& run : runs) {
        auto model = make();
        model->enterSitOnButton();
        for (const auto& d : run) {
            model->scruffDragChanged(d.translation);
            EXPECT_TRUE(model->state()->scruffDragging);
            // During the drag the offset follows the hand without limits; they are applied when it
            // ends.
            EXPECT_EQ(model->state()->catDragOffset, d.translation);
            model->scruffDragEnded(d.translation);
            EXPECT_EQ(model->state()->catSettledOffset, d.settled);
            EXPECT_EQ(model->state()->catBlockingButton, d.blocking);
            EXPECT_EQ(model->state()->lineText,
                      d.blocking ? "没拎远，我还在按钮上。再往旁边拖远点！" : "……行吧，按钮还你。点吧。");
        }
    }
}

TEST_F(OnboardingModelTest, FreedPetStaysOpaqueAndThePollClearsSuper) {
    auto model = make();
    model->rootAppeared();
    model->enterSitOnButton();
    model->scruffDragChanged({200, 0});
    model->scruffDragEnded({200, 0});
    model->toggleSimulatedPassThrough();
    EXPECT_EQ(model->state()->lineText, "咦？我怎么变透明了？你别趁机按！");
    // The toggle still changes the line, but a pet that has left the button stays fully opaque, as
    // there is nothing left to uncover.
    EXPECT_EQ(model->seatedPetOpacity(), 1);
    pointer.setModifiers(pointer::kCommand);
    loop.advance(0.06);
    // The key is held, yet the poll leaves the flag off, because the pet no longer blocks the
    // button.
    EXPECT_FALSE(model->state()->cmdPassThrough);
}

}  // namespace
}  // namespace nappaw
