/*
 * Drives a seven-act onboarding flow as a state machine for a view that forwards gestures, clip
 * endings and text changes and then draws the result. Handlers edit the working state s_ and
 * publish it whole through commit() into state_, which the const accessors read. Moving between
 * acts goes through the enter methods, which stop the previous act's timers, reset that act's
 * fields, set its line and publish. Timed motion is computed from the run loop's uptime inside
 * repeating ticks, and short one-off delays go through later(). Exit and launch callbacks may
 * destroy the model, so they come last in their methods.
 */
#include "onboarding/MacOnboardingRootModel.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/Text.hpp"
#include "platform/PointerState.hpp"

namespace nappaw {

namespace {

// Ticks ask for 60 steps a second, but positions are computed from elapsed uptime, so a late tick
// skips ahead instead of slowing the motion.
constexpr double kFrameInterval = 1.0 / 60;
// Start point of the jump onto the mini window. The descent reuses only its y, because the pet
// lands at a different x.
constexpr Point kMiniFloor{-170, 85.6};

// Needs lo <= hi. For example, 130 limited to -110..110 gives 110.
double clampTo(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }
double lengthOf(Size s) { return std::hypot(s.width, s.height); }

std::string unboxEntryLine() {
    return localized("我就在里面！按住箱子左右晃一晃，把封条震开。", "开箱引导幕1：初始77台词");
}

std::string sitOnButtonPlainLine() {
    return localized("按钮在我屁股底下。你按不到。", "开箱引导幕6：挡按钮台词");
}

}  // namespace

// Works only from the state passed in. Mint marks a finished task in the pet, window and typing
// acts, and the typing threshold of 5 has to match the tap count at which typingKeystroke
// announces completion.
PaperColor onboardingActPanelTint(const MacOnboardingRootModel::State& s) {
    switch (s.act) {
        case OnboardingAct::unbox: return OnboardingTints::peach;
        case OnboardingAct::petTest: return s.petPassed ? OnboardingTints::mint : OnboardingTints::pink;
        case OnboardingAct::windowHang:
            return s.miniDraggedEnough ? OnboardingTints::mint : OnboardingTints::lightBlue;
        case OnboardingAct::typing: return s.typingTapCount >= 5 ? OnboardingTints::mint : OnboardingTints::peach;
        case OnboardingAct::sedentaryQA: return OnboardingTints::lavender;
        case OnboardingAct::futureAndCustom: return s.customJealous ? OnboardingTints::pink : OnboardingTints::mint;
        case OnboardingAct::sitOnButton: return s.catBlockingButton ? OnboardingTints::peach : OnboardingTints::mint;
    }
    // Reached only if act holds a value outside the listed cases, since each case returns.
    return OnboardingTints::peach;
}

// state_ is first built from a default State, so the opening line must be set on s_ and published
// before anything reads it.
MacOnboardingRootModel::MacOnboardingRootModel(Setup setup)
    : setup_(std::move(setup)), s_(), state_(State{}) {
    s_.lineText = unboxEntryLine();
    state_.set(s_);
}

MacOnboardingRootModel::~MacOnboardingRootModel() = default;

// Edits to s_ stay invisible to the const accessors until this runs, so a handler can change
// several fields and publish them together. Helpers such as passPetTest and updateUnboxLine leave
// the call to their caller.
void MacOnboardingRootModel::commit() { state_.set(s_); }

void MacOnboardingRootModel::cue(std::string_view name, bool force) {
    // The callback is optional; without one, cues are silently dropped.
    if (setup_.playCue) setup_.playCue(name, force);
}

void MacOnboardingRootModel::track(OnboardingAct act, std::string_view action) {
    if (setup_.trackStep) setup_.trackStep(onboardingMetricsStepName(act), action, setup_.forceReplay);
}

void MacOnboardingRootModel::setAct(OnboardingAct act) {
    // Re-entering the current act reports no second view, although the enter method still resets
    // that act's fields.
    if (s_.act == act) return;
    s_.act = act;
    track(act, "view");
}

void MacOnboardingRootModel::later(double seconds, std::function<void()> fn) {
    // Handles that are no longer active are dropped before each add, so the list does not grow for
    // as long as the model lives.
    std::erase_if(delayed_, [](const TimerHandle& h) { return !h.active(); });
    // Neither resetActTimers nor rootDisappeared cancels these calls, so they can run after the
    // act has changed. A callback that depends on the act has to check it again, as
    // unboxClipSegmentEnded does.
    delayed_.push_back(setup_.runLoop.schedule(seconds, std::move(fn)));
}

// MARK: Top bar and appearance

std::string MacOnboardingRootModel::actTitle() const { return onboardingActTitle(state_->act); }
int MacOnboardingRootModel::stepNumber() const { return onboardingStepNumber(state_->act); }
bool MacOnboardingRootModel::showsBackButton() const { return state_->act != OnboardingAct::unbox; }

void MacOnboardingRootModel::goBack() {
    cue(OnboardingCue::bodyTap);
    // Reported before the switch so that the event names the act being left, not the one being
    // entered.
    track(s_.act, "back");
    // Going back runs the earlier act's normal entry, so its progress starts over. The first act
    // has nowhere to go back to.
    switch (s_.act) {
        case OnboardingAct::unbox: break;
        case OnboardingAct::petTest: enterUnbox(); break;
        case OnboardingAct::windowHang: enterPetTest(); break;
        case OnboardingAct::typing: enterWindowHang(); break;
        case OnboardingAct::sedentaryQA: enterTyping(); break;
        case OnboardingAct::futureAndCustom: enterSedentaryQA(); break;
        case OnboardingAct::sitOnButton: enterFutureAndCustom(); break;
    }
    commit();
}

void MacOnboardingRootModel::skipOnboarding() {
    cue(OnboardingCue::bodyTap);
    track(s_.act, "skip");
    // Published before the exit callback, because members may be gone once it has run.
    commit();
    // The controller may close the window and drop this model: nothing may follow.
    if (auto exit = setup_.onDismissSkip) exit();
}

void MacOnboardingRootModel::rootAppeared() {
    // The Command key is polled about every 0.06 s for as long as the view is shown;
    // modifierPollTick decides whether the current act cares.
    modPollTimer_ = setup_.runLoop.scheduleRepeating(0.06, [this] { modifierPollTick(); });
    // The constructor does not go through setAct, so the view event for the starting act is sent
    // from here.
    track(s_.act, "view");
}

void MacOnboardingRootModel::rootDisappeared() {
    // These repeating or self-renewing timers capture this and would otherwise go on ticking with
    // no view to show the result.
    modPollTimer_.cancel();
    miniJumpTimer_.cancel();
    customMorphTimer_.cancel();
    petHoldPurrTimer_.cancel();
}

// MARK: Act entries

void MacOnboardingRootModel::resetActTimers() {
    miniJumpTimer_.cancel();
    customMorphTimer_.cancel();
    petHoldPurrTimer_.cancel();
    // A press start left over from an interrupted hold would make petDragChanged take the next
    // press for a continuation and never arm the purr timer.
    s_.petHoldPressStart.reset();
    s_.petHoldDidPurr = false;
}

// Also used when going back from the pet test, so it must undo everything a previous shake or
// opening left behind, including the travel total from which progress is computed.
void MacOnboardingRootModel::enterUnbox() {
    resetActTimers();
    setAct(OnboardingAct::unbox);
    s_.unboxOpened = false;
    s_.unboxShakeProgress = 0;
    s_.unboxBoxOffset = {};
    s_.unboxBoxAngle = 0;
    s_.unboxLastDragPos.reset();
    s_.unboxLastHapticTravel = 0;
    s_.unboxTravelTotal = 0;
    s_.unboxStart = 1.6;
    s_.unboxEnd = 7.5;
    s_.unboxPlayToken += 1;
    s_.lineText = unboxEntryLine();
    commit();
}

void MacOnboardingRootModel::enterPetTest() {
    resetActTimers();
    setAct(OnboardingAct::petTest);
    // Old tap times would otherwise count towards the limit for rapid taps on re-entry.
    s_.petTimestamps.clear();
    s_.petPassed = false;
    s_.petAngryLocked = false;
    s_.petHoldPressStart.reset();
    s_.petHoldDidPurr = false;
    s_.petClip = "raz77_slowblink";
    s_.petPlayToken += 1;
    s_.lineText = localized("住进来之前先查查你手轻不轻。来回揉揉我的头。", "开箱引导幕2：进场台词");
    commit();
}

void MacOnboardingRootModel::enterWindowHang() {
    resetActTimers();
    setAct(OnboardingAct::windowHang);
    s_.miniPerched = false;
    s_.miniJumpPhase = MiniJumpPhase::ground;
    // The pet has to start on the floor with the window at zero offset, because startMiniJump
    // takes its target from miniOffset.
    s_.miniJumpPos = kMiniFloor;
    s_.miniHanging = false;
    s_.miniDraggedEnough = false;
    s_.miniOffset = {};
    s_.miniBaseOffset = {};
    s_.hangPlayToken += 1;
    s_.lineText = localized("这儿比手机宽敞多了。点一下窗口顶上，我跳给你看。", "开箱引导幕3：进场台词");
    commit();
}

void MacOnboardingRootModel::enterTyping() {
    resetActTimers();
    setAct(OnboardingAct::typing);
    s_.typingText.clear();
    s_.typingTapCount = 0;
    s_.typingExitIndex = 0;
    s_.typingStrokeBusy = false;
    s_.typingStrokeQueued = false;
    // Start and end are equal, 425 / 60 or about 7.08 s, so the segment has no length until the
    // first keystroke picks a stroke.
    s_.typingSegStart = 425.0 / 60;
    s_.typingSegEnd = s_.typingSegStart;
    s_.typingPlayToken += 1;
    s_.lineText = localized("你在别的地方打字，我也会这样陪你。在下面打几个字试试。", "开箱引导陪你打字幕：进场台词");
    commit();
    // On a later turn, once the field exists.
    later(0, [this] { focusTypingField(); });
}

void MacOnboardingRootModel::enterSedentaryQA() {
    resetActTimers();
    setAct(OnboardingAct::sedentaryQA);
    s_.sitClip = "raz77_pat";
    s_.sitPlayToken += 1;
    s_.lineText = localized("顺便问一句，坐多久要我来催你站起来？", "开箱引导幕4：进场台词");
    commit();
}

void MacOnboardingRootModel::enterFutureAndCustom() {
    resetActTimers();
    setAct(OnboardingAct::futureAndCustom);
    s_.futureBoxTaps = 0;
    s_.futureBoxTilt = 0;
    // Jealousy is cleared on entry and set by tapCustomCard. Its last value carries over into
    // enterSitOnButton, where it chooses the opening line.
    s_.customJealous = false;
    s_.futureCatClip = "raz77_lookaround";
    s_.futurePlayToken += 1;
    s_.lineText = localized("对了，后面还会陆续上新动作，还能去官网或手机传照片，定制你家宝贝同步到电脑。",
                            "开箱引导幕5：进场台词");
    // Publishes the fields set above as well, because startCustomMorph ends with a commit.
    startCustomMorph();
}

void MacOnboardingRootModel::enterSitOnButton() {
    resetActTimers();
    setAct(OnboardingAct::sitOnButton);
    s_.catBlockingButton = true;
    s_.simulatedPassThrough = false;
    // The cat goes back onto the button: settled and live drag offsets are both zeroed, so
    // distance dragged on an earlier visit does not count.
    s_.catSettledOffset = {};
    s_.catDragOffset = {};
    s_.lineText = s_.customJealous
                      ? localized("想换猫？门都没有，按钮在我屁股底下。", "开箱引导幕6：吃醋挡按钮台词")
                      : sitOnButtonPlainLine();
    commit();
    cue(OnboardingCue::perchSnap);
}

PaperColor MacOnboardingRootModel::actPanelTint() const { return onboardingActPanelTint(state_.value()); }

// MARK: Main buttons

void MacOnboardingRootModel::petTestMainAction() {
    cue(OnboardingCue::petCalled);
    enterWindowHang();
}

void MacOnboardingRootModel::typingMainAction() {
    cue(OnboardingCue::petCalled);
    enterSedentaryQA();
}

void MacOnboardingRootModel::futureAndCustomMainAction() {
    cue(OnboardingCue::petCalled);
    enterSitOnButton();
}

void MacOnboardingRootModel::finishAndLaunch() {
    cue(OnboardingCue::drinkLogged);
    // The controller closes the window and may drop this model: nothing may follow.
    if (auto launch = setup_.onBreakoutLaunch) launch();
}

void MacOnboardingRootModel::say(std::string line) {
    s_.lineText = std::move(line);
    commit();
}

void MacOnboardingRootModel::showSitChoice(std::string_view clip, std::string line) {
    // A choice that arrives after the act has changed is ignored, so it cannot overwrite the next
    // act's line.
    if (s_.act != OnboardingAct::sedentaryQA) return;
    s_.sitClip = std::string(clip);
    s_.sitPlayToken += 1;
    s_.lineText = std::move(line);
    commit();
}

// MARK: Unbox

void MacOnboardingRootModel::unboxDragChanged(Size translation, Point location) {
    if (s_.act != OnboardingAct::unbox || s_.unboxOpened) return;
    // The box follows the pointer at reduced scale and within limits. A translation of (100, 50)
    // scales to (78, 24) and is held at (62, 20).
    s_.unboxBoxOffset = {clampTo(translation.width * 0.78, -62, 62), clampTo(translation.height * 0.48, -20, 20)};
    // The tilt grows with progress: at an offset of 62 it is 14.88 when progress is 0 and nears
    // 19.84 as progress approaches 1. It uses the progress from before this event's travel is
    // added.
    s_.unboxBoxAngle = s_.unboxBoxOffset.width * (0.24 + 0.08 * s_.unboxShakeProgress);
    // The first event of a drag only records a position, since there is nothing yet to measure
    // from.
    if (s_.unboxLastDragPos) {
        const double d = std::hypot(location.x - s_.unboxLastDragPos->x, location.y - s_.unboxLastDragPos->y);
        // Steps shorter than 1.5 add no travel, yet the stored position still moves on, so a very
        // slow drag does not build up progress.
        if (d >= 1.5) {
            s_.unboxTravelTotal += d;
            s_.unboxShakeProgress = std::min(s_.unboxTravelTotal / kUnboxFullTravel, 1.0);
            updateUnboxLine();
            // One cue for at least 38 units of counted travel, however many events that takes; the
            // cue changes as progress passes 0.4 and 0.78.
            if (s_.unboxTravelTotal - s_.unboxLastHapticTravel >= 38) {
                s_.unboxLastHapticTravel = s_.unboxTravelTotal;
                const double p = s_.unboxShakeProgress;
                cue(p < 0.4 ? OnboardingCue::ballFlick : p < 0.78 ? OnboardingCue::bodyTap : OnboardingCue::scruffGrab);
            }
            if (s_.unboxShakeProgress >= 1) openBox();
        }
    }
    s_.unboxLastDragPos = location;
    commit();
}

void MacOnboardingRootModel::unboxDragEnded(Size translation) {
    // Cleared before the early return because the drag event that opens the box stores its
    // location after openBox has cleared it. A leftover position would keep sealedBoxClockRuns
    // false.
    s_.unboxLastDragPos.reset();
    if (s_.act != OnboardingAct::unbox || s_.unboxOpened) {
        commit();
        return;
    }
    // A release with less than 8 units of translation counts as a tap and adds a fixed amount of
    // travel, so the box can also be opened by tapping.
    if (lengthOf(translation) < 8) {
        s_.unboxTravelTotal += 213.2;
        s_.unboxShakeProgress = std::min(s_.unboxTravelTotal / kUnboxFullTravel, 1.0);
        cue(OnboardingCue::ballFlick);
        updateUnboxLine();
        const auto whole = static_cast<long long>(std::floor(s_.unboxTravelTotal));
        // The whole part of the travel picks the side of the nudge. From zero, the first tap gives
        // 213.2, odd, so dx is -16 and the angle -7.2; the second gives 426.4, even, so the box
        // tips the other way.
        const double dx = whole % 2 == 0 ? 16 : -16;
        s_.unboxBoxOffset = {dx, -6};
        s_.unboxBoxAngle = 0.45 * dx;
        later(0.14, [this] {
            s_.unboxBoxOffset = {};
            s_.unboxBoxAngle = 0;
            commit();
        });
        // Runs after the nudge is set, because openBox puts offset and angle back to zero.
        if (s_.unboxShakeProgress >= 1) openBox();
    } else {
        s_.unboxBoxOffset = {};
        s_.unboxBoxAngle = 0;
    }
    commit();
}

void MacOnboardingRootModel::unboxDraggingChanged(bool isDragging) {
    // Handles a drag that stopped without unboxDragEnded. After a normal end the stored position
    // is already empty and this does nothing.
    if (isDragging || s_.unboxOpened || !s_.unboxLastDragPos) return;
    s_.unboxLastDragPos.reset();
    s_.unboxBoxOffset = {};
    s_.unboxBoxAngle = 0;
    commit();
}

void MacOnboardingRootModel::updateUnboxLine() {
    // Checked from the higher threshold down. Below 0.25 the current line stays as it is.
    if (s_.unboxShakeProgress >= 0.62) {
        s_.lineText = localized("封条松了！再晃两下我就顶出来了！", "开箱引导幕1：快震开");
    } else if (s_.unboxShakeProgress >= 0.25) {
        s_.lineText = localized("晃轻点！我脑瓜子嗡嗡的……", "开箱引导幕1：轻晃提示");
    }
}

void MacOnboardingRootModel::openBox() {
    // Several paths can reach full progress, so this guard makes the opening cue, line and replay
    // happen once per entry.
    if (s_.unboxOpened || s_.act != OnboardingAct::unbox) return;
    s_.unboxOpened = true;
    s_.unboxShakeProgress = 1;
    s_.unboxBoxOffset = {};
    s_.unboxBoxAngle = 0;
    s_.unboxLastDragPos.reset();
    cue(OnboardingCue::perchSnap);
    s_.lineText = localized("呼，终于出来了！你刚才把我晃晕了。", "开箱引导幕1：震开纸箱出来");
    s_.unboxStart = 1.6;
    s_.unboxEnd = 7.5;
    // The segment bounds equal those set on entry, so the new token is what marks this as a fresh
    // play.
    s_.unboxPlayToken += 1;
    commit();
}

std::string MacOnboardingRootModel::unboxProgressText() const {
    // Rounding comes first: 0.004 becomes 0 and shows the 0% text, while 0.996 becomes 100 and is
    // capped at 99, so a full percentage is never shown.
    const double p = std::round(state_->unboxShakeProgress * 100);
    if (!(p >= 1)) return localized("按住箱子左右拖动摇晃 (0%)", "开箱引导幕1：摇晃进度0%");
    const std::string percent = std::to_string(static_cast<long long>(std::min(p, 99.0)));
    return fillFormat(localized("继续晃动震开封条 (%lld%%)", "开箱引导幕1：摇晃进度百分比"), {percent});
}

void MacOnboardingRootModel::unboxClipSegmentEnded() {
    if (!s_.unboxOpened || s_.act != OnboardingAct::unbox) return;
    later(0.15, [this] {
        // Checked again after the 0.15 s delay, since a click may have moved on to the next act
        // already and a second entry would reset it.
        if (s_.unboxOpened && s_.act == OnboardingAct::unbox) enterPetTest();
    });
}

void MacOnboardingRootModel::unboxClipClicked() {
    if (s_.act == OnboardingAct::unbox) enterPetTest();
}

bool MacOnboardingRootModel::sealedBoxClockRuns(bool reduceMotion, bool isBoxDragging) const {
    // The idle knocking stops during a drag so that it does not fight the pointer. The stored
    // position covers moments when the caller's drag flag is not set.
    return !reduceMotion && !isBoxDragging && !state_->unboxLastDragPos;
}

SealedBoxKnock MacOnboardingRootModel::displayedBoxPose(std::int64_t epochMillis, bool reduceMotion,
                                                        bool isBoxDragging) const {
    SealedBoxKnock pose{state_->unboxBoxOffset.width, state_->unboxBoxOffset.height, state_->unboxBoxAngle};
    // The knock is added to the drag pose, not put in its place, so an offset still in effect is
    // kept.
    if (sealedBoxClockRuns(reduceMotion, isBoxDragging)) {
        const auto knock = sealedBoxKnock(epochMillis);
        pose.dx += knock.dx;
        pose.dy += knock.dy;
        pose.angle += knock.angle;
    }
    return pose;
}

// MARK: Pet test

bool MacOnboardingRootModel::petHeadZoneContains(Point p, double d) {
    // The zone scales with d and includes its edges. With d = 100 it spans x from 13 to 87 and y
    // from 6 to 68.
    return p.x >= 0.13 * d && p.x <= 0.87 * d && p.y >= 0.06 * d && p.y <= 0.68 * d;
}

// Only the first pass changes the clip and line, so continued rubbing does not restart the
// animation. Callers must commit afterwards.
void MacOnboardingRootModel::passPetTest(std::string_view tag) {
    if (s_.petPassed) return;
    s_.petPassed = true;
    s_.petClip = "raz77_slowblink";
    s_.petPlayToken += 1;
    s_.lineText = localized("呼噜呼噜……行，这手劲及格了。", tag);
}

void MacOnboardingRootModel::petRubFiredWhileHovering() {
    if (s_.act != OnboardingAct::petTest || s_.petAngryLocked) return;
    cue(OnboardingCue::headPurr, false);
    passPetTest("开箱引导幕2：轻抚呼噜过关");
    commit();
}

void MacOnboardingRootModel::petDragChanged() {
    if (s_.act != OnboardingAct::petTest || s_.petAngryLocked) return;
    // Only the first event of a press arms the timer; later moves find the start time set and
    // change nothing.
    if (!s_.petHoldPressStart) {
        s_.petHoldPressStart = setup_.runLoop.uptimeSeconds();
        s_.petHoldDidPurr = false;
        // A press released before 0.16 s has not purred yet and is treated as a tap by
        // petDragEnded.
        petHoldPurrTimer_ = setup_.runLoop.schedule(0.16, [this] { holdPurrStep(); });
        commit();
    }
}

void MacOnboardingRootModel::petRubFiredWhilePressing() {
    if (s_.act != OnboardingAct::petTest || s_.petAngryLocked) return;
    cue(OnboardingCue::headPurr, false);
    // Marks the press as a rub, so that releasing it does not also count as a tap.
    s_.petHoldDidPurr = true;
    passPetTest("开箱引导幕2：悬停揉头过关");
    commit();
}

void MacOnboardingRootModel::holdPurrStep() {
    bool holding = s_.act == OnboardingAct::petTest && !s_.petAngryLocked;
    // A missing callback counts as inactive, which ends the hold.
    if (holding) holding = setup_.applicationIsActive && setup_.applicationIsActive();
    if (holding) {
        // The button is read from the pointer at each step, so the loop ends even if no drag end
        // arrives. A missing pointer or snapshot counts as released.
        const auto snapshot = setup_.pointer ? setup_.pointer->query() : std::nullopt;
        holding = snapshot && (snapshot->buttons & pointer::kLeftButton) != 0;
    }
    if (!holding) {
        endHoldLoop();
        commit();
        return;
    }
    cue(OnboardingCue::headPurr, false);
    if (!s_.petHoldDidPurr) {
        s_.petHoldDidPurr = true;
        passPetTest("开箱引导幕2：按住呼噜过关");
    }
    commit();
    // Each step schedules the next, so purring repeats about every 0.14 s until one of the checks
    // above fails.
    petHoldPurrTimer_ = setup_.runLoop.schedule(0.14, [this] { holdPurrStep(); });
}

void MacOnboardingRootModel::endHoldLoop() {
    s_.petHoldPressStart.reset();
    s_.petHoldDidPurr = false;
    petHoldPurrTimer_.cancel();
}

void MacOnboardingRootModel::petDragEnded() {
    // Must be read before endHoldLoop, which clears the flag.
    const bool purred = s_.petHoldDidPurr;
    endHoldLoop();
    if (!purred) petTap();
    commit();
}

void MacOnboardingRootModel::petTap() {
    if (s_.petAngryLocked) return;
    const double now = setup_.runLoop.uptimeSeconds();
    s_.petTimestamps.push_back(now);
    // Keeps taps from the last 1.8 s, including this one. Taps at 0, 0.5 and 1.0 s leave three and
    // trigger anger; at 0, 1.0 and 2.0 s the first has expired, so two remain and the tap passes.
    std::erase_if(s_.petTimestamps, [now](double t) { return !(now - t < 1.8); });
    s_.petClip = s_.petTimestamps.size() <= 2 ? "raz77_slowblink" : "raz77_airplane";
    s_.petPlayToken += 1;
    if (s_.petTimestamps.size() <= 2) {
        s_.petPassed = true;
        s_.lineText = localized("行。这一下及格。", "开箱引导幕2：单点过关");
        cue(OnboardingCue::headPat);
    } else {
        // Anger takes back an earlier pass and empties the tap list, so counting starts afresh
        // once the lock lifts after 1.4 s.
        s_.petAngryLocked = true;
        s_.petTimestamps.clear();
        s_.petPassed = false;
        s_.lineText = localized("停！你是摸猫还是按回车键！", "开箱引导幕2：连点生气");
        cue(OnboardingCue::scruffGrab);
        later(1.4, [this] {
            s_.petAngryLocked = false;
            commit();
        });
    }
    commit();
}

// MARK: Window hang

void MacOnboardingRootModel::startMiniJump() {
    // Accepts a jump only from the ground, so repeated clicks cannot restart one already under
    // way.
    if (s_.miniJumpPhase != MiniJumpPhase::ground) return;
    miniJumpTimer_.cancel();
    s_.miniJumpPhase = MiniJumpPhase::jumping;
    s_.hangPlayToken += 1;
    cue(OnboardingCue::bodyTap);
    // The target is fixed at take-off. It stays correct because miniDragChanged ignores drags
    // until the pet is perched, so the window cannot move meanwhile.
    const Point target{s_.miniOffset.width, s_.miniOffset.height - 23.4};
    const double start = setup_.runLoop.uptimeSeconds();
    miniJumpTimer_ =
        setup_.runLoop.scheduleRepeating(kFrameInterval, [this, target, start] { miniJumpTick(target, start); });
    commit();
}

void MacOnboardingRootModel::miniJumpTick(Point target, double start) {
    // Stops a jump left running after an act change before it can overwrite the line.
    if (s_.act != OnboardingAct::windowHang) {
        miniJumpTimer_.cancel();
        return;
    }
    const double e = setup_.runLoop.uptimeSeconds() - start;
    if (e < 0.28) {
        s_.miniJumpPos = kMiniFloor;
    } else if (e < 0.72) {
        // h runs from 0 to 1 between 0.28 s and 0.72 s, a straight path plus an arc that lifts by
        // up to 76 at the middle. With the window at zero offset, 0.5 s gives h = 0.5 and a
        // position of (-85, -44.9).
        const double h = (e - 0.28) / 0.44;
        s_.miniJumpPos = {kMiniFloor.x + (target.x - kMiniFloor.x) * h,
                          kMiniFloor.y + (target.y - kMiniFloor.y) * h - 304 * h * (1 - h)};
    } else if (e < 1.0) {
        // Ticks repeat throughout this phase, so the check keeps the cue and the new token to the
        // first one.
        if (s_.miniJumpPhase != MiniJumpPhase::landing) {
            s_.miniJumpPhase = MiniJumpPhase::landing;
            s_.miniJumpPos = target;
            s_.hangPlayToken += 1;
            cue(OnboardingCue::perchSnap);
        }
    } else {
        miniJumpTimer_.cancel();
        s_.miniJumpPhase = MiniJumpPhase::perched;
        // From here on miniPetY follows the window offset instead of miniJumpPos, and drags are
        // accepted.
        s_.miniPerched = true;
        s_.miniJumpPos = target;
        s_.lineText = localized("看，稳得很。你拖一下这个窗口试试？", "开箱引导幕3：跳上迷你窗后台词");
    }
    commit();
}

void MacOnboardingRootModel::miniDragChanged(Size translation) {
    if (!s_.miniPerched) return;
    // Translation is added to the offset saved at the last release, so drags build on each other.
    // A base of 80 plus 50 gives 130, held at 110.
    s_.miniOffset = {clampTo(s_.miniBaseOffset.width + translation.width, -110, 110),
                     clampTo(s_.miniBaseOffset.height + translation.height, -24, 22)};
    // Uses the raw drag length, so pulling against the limit still makes the pet hang. Moves of 16
    // or less only shift the window.
    if (lengthOf(translation) > 16 && !s_.miniHanging) {
        s_.miniHanging = true;
        s_.hangPlayToken += 1;
        s_.lineText = localized("喂！别晃！我爪子快抓不住了！", "开箱引导幕3：拖动迷你窗挂单杠台词");
        cue(OnboardingCue::scruffGrab);
    }
    commit();
}

void MacOnboardingRootModel::miniDragEnded() {
    if (!s_.miniPerched) return;
    s_.miniBaseOffset = s_.miniOffset;
    if (s_.miniHanging) {
        s_.miniHanging = false;
        // Only a drag that reached hanging completes the task; a shorter one just saves the new
        // offset.
        s_.miniDraggedEnough = true;
        s_.hangPlayToken += 1;
        s_.lineText = localized("……再晃我就要坐你键盘上了。", "开箱引导幕3：松手爬回迷你窗台词");
        cue(OnboardingCue::furnitureDrop);
    }
    commit();
}

void MacOnboardingRootModel::miniDraggingChanged(bool isDragging) {
    // Fallback for a drag that stopped without miniDragEnded. It clears hanging without granting
    // completion, so a normal release has to deliver miniDragEnded first.
    if (isDragging || !s_.miniHanging) return;
    s_.miniBaseOffset = s_.miniOffset;
    s_.miniHanging = false;
    s_.hangPlayToken += 1;
    commit();
}

void MacOnboardingRootModel::descendFromMini(std::function<void()> completion) {
    // With no perched pet there is nothing to animate, so the completion runs at once, inside this
    // call. That also holds when a descent is already in progress.
    if (!s_.miniPerched || s_.miniJumpPhase != MiniJumpPhase::perched) {
        if (completion) completion();
        return;
    }
    miniJumpTimer_.cancel();
    // Uses the same height as miniPetY for a pet that is not hanging, so it does not jerk at
    // take-off. It must be computed before miniDraggedEnough is cleared below.
    const Point from{s_.miniOffset.width, s_.miniOffset.height + (s_.miniDraggedEnough ? 33.1 : -23.4)};
    s_.miniJumpPos = from;
    s_.miniPerched = false;
    s_.miniDraggedEnough = false;
    s_.miniHanging = false;
    s_.miniJumpPhase = MiniJumpPhase::descending;
    s_.hangPlayToken += 1;
    // Lands to the right of the window's offset, within limits: an offset of 0 gives 170, and 100
    // gives 270, held at 250.
    const double landingX = clampTo(s_.miniOffset.width + 170, -250, 250);
    s_.lineText = localized("下去了，接着来。", "开箱引导幕3：从迷你窗跳下时台词");
    cue(OnboardingCue::bodyTap);
    const double start = setup_.runLoop.uptimeSeconds();
    miniJumpTimer_ = setup_.runLoop.scheduleRepeating(
        kFrameInterval, [this, from, landingX, start, done = std::move(completion)] {
            miniDescendTick(from, landingX, start, done);
        });
    commit();
}

void MacOnboardingRootModel::miniDescendTick(Point from, double landingX, double start,
                                              const std::function<void()>& completion) {
    // Leaving the act drops the descent without calling the completion, so a late callback cannot
    // change the new act.
    if (s_.act != OnboardingAct::windowHang) {
        miniJumpTimer_.cancel();
        return;
    }
    const double e = setup_.runLoop.uptimeSeconds() - start;
    const Point landing{landingX, kMiniFloor.y};
    if (e < 0.24) {
        s_.miniJumpPos = from;
    } else if (e < 0.62) {
        // Same shape as the jump with a lower arc, at most 34 at the middle. From (0, -23.4) to x
        // = 170, 0.43 s gives h = 0.5 and a position of (85, -2.9).
        const double h = (e - 0.24) / 0.38;
        s_.miniJumpPos = {from.x + (landing.x - from.x) * h, from.y + (landing.y - from.y) * h - 136 * h * (1 - h)};
    } else if (e < 0.90) {
        if (s_.miniJumpPhase != MiniJumpPhase::descendLanding) {
            s_.miniJumpPhase = MiniJumpPhase::descendLanding;
            s_.miniJumpPos = landing;
            s_.hangPlayToken += 1;
            cue(OnboardingCue::perchSnap);
        }
    } else if (e < 1.25) {
        if (s_.miniJumpPhase != MiniJumpPhase::down) {
            s_.miniJumpPhase = MiniJumpPhase::down;
            s_.miniJumpPos = landing;
            s_.hangPlayToken += 1;
        }
    } else {
        // Cancelling may free this tick's closure, which owns `completion`.
        auto done = completion;
        miniJumpTimer_.cancel();
        // Published before the completion, which may switch acts; no member is touched after it
        // returns.
        commit();
        if (done) done();
        return;
    }
    commit();
}

double MacOnboardingRootModel::miniPetY() const {
    const State& s = state_.value();
    if (!s.miniPerched) return s.miniJumpPos.y;
    // Hanging is tested before draggedEnough because both are true during a second drag.
    return s.miniOffset.height + (s.miniHanging ? 54.8 : s.miniDraggedEnough ? 33.1 : -23.4);
}

bool MacOnboardingRootModel::miniFooterEnabled() const {
    return state_->miniPerched && state_->miniJumpPhase == MiniJumpPhase::perched;
}

bool MacOnboardingRootModel::miniWindowClockRuns(bool reduceMotion, bool isMiniDragging) const {
    const auto phase = state_->miniJumpPhase;
    // Swaying is limited to resting phases. The jump and descent use fixed end points, which a
    // moving window would not match.
    return !reduceMotion && !isMiniDragging && !state_->miniDraggedEnough &&
           (phase == MiniJumpPhase::ground || phase == MiniJumpPhase::perched || phase == MiniJumpPhase::down);
}

MiniWindowShake MacOnboardingRootModel::displayedMiniShake(std::int64_t epochMillis, bool reduceMotion,
                                                           bool isMiniDragging) const {
    if (!miniWindowClockRuns(reduceMotion, isMiniDragging)) return {};
    return miniWindowShake(epochMillis, state_->miniPerched);
}

std::string MacOnboardingRootModel::miniTitleHint() const {
    if (state_->miniPerched) return localized("按住这里左右拖一拖", "开箱引导幕3：迷你窗标题条提示已坐上");
    if (state_->miniJumpPhase != MiniJumpPhase::ground) return localized("起跳中…", "开箱引导幕3：迷你窗标题条起跳中");
    return localized("点这里叫 ta 跳上来", "开箱引导幕3：迷你窗标题条提示起跳");
}

MacOnboardingRootModel::MiniPetClip MacOnboardingRootModel::miniPetClip() const {
    const State& s = state_.value();
    // These two flags come before the switch because the phase stays perched while the pet hangs
    // or climbs back.
    if (s.miniHanging) return {"raz77f_32-window-hang", {115, 197}, 1.25, {}, {}, true};
    if (s.miniDraggedEnough) return {"raz77f_33-window-climb-up", {142, 229}, 1.25, {}, {}, false};
    switch (s.miniJumpPhase) {
        case MiniJumpPhase::ground:
        case MiniJumpPhase::down: return {"raz77_lookaround", {159, 117}, 1.1, {}, {}, false};
        case MiniJumpPhase::perched: return {"raz77_lookaround", {159, 117}, 1.25, {}, {}, false};
        case MiniJumpPhase::landing:
        case MiniJumpPhase::descendLanding: return {"raz77j_j3", {158, 202}, 2.5, 0.46, 1.55, false};
        case MiniJumpPhase::jumping:
        case MiniJumpPhase::descending: return {"raz77j_j0a", {186, 192}, 2.8, 0.5, 3.13, false};
    }
    return {"raz77_lookaround", {159, 117}, 1.1, {}, {}, false};
}

// MARK: Typing

void MacOnboardingRootModel::typingTextChanged(std::string text) {
    // Any real change counts as one keystroke, so deleting or pasting also counts once. An
    // unchanged text is ignored.
    if (text == s_.typingText) return;
    s_.typingText = std::move(text);
    typingKeystroke();
    commit();
}

void MacOnboardingRootModel::typingKeystroke() {
    if (s_.act != OnboardingAct::typing) return;
    s_.typingTapCount += 1;
    if (s_.typingTapCount == 1) {
        s_.lineText = localized("嗯，我跟上了。", "开箱引导陪你打字幕：第一下台词");
    } else if (s_.typingTapCount == 5) {
        s_.lineText = localized("就这样。你打字，我也打。", "开箱引导陪你打字幕：打满解锁台词");
        cue(OnboardingCue::perchSnap);
    }
    // Keystrokes during a running stroke collapse into one queued stroke, so fast typing does not
    // build up a backlog.
    if (s_.typingStrokeBusy) {
        s_.typingStrokeQueued = true;
    } else {
        playNextTypingStroke();
    }
    commit();
}

void MacOnboardingRootModel::playNextTypingStroke() {
    // Keeps the index within 0..15 even for a negative value. A stroke runs from entry i to entry
    // i + 1, so the table needs 17 entries, and after stroke 15 the index returns to 0.
    const int i = ((s_.typingExitIndex % 16) + 16) % 16;
    s_.typingSegStart = kTypingStrokeFrames[static_cast<std::size_t>(i)] / 60.0;
    s_.typingSegEnd = kTypingStrokeFrames[static_cast<std::size_t>(i) + 1] / 60.0;
    s_.typingExitIndex = (i + 1) % 16;
    s_.typingStrokeBusy = true;
    s_.typingPlayToken += 1;
}

void MacOnboardingRootModel::typingStrokeDone() {
    // Must be called when a stroke's segment ends; until then busy stays set and new keystrokes
    // are only queued.
    s_.typingStrokeBusy = false;
    if (s_.act == OnboardingAct::typing && s_.typingStrokeQueued) {
        s_.typingStrokeQueued = false;
        playNextTypingStroke();
    }
    commit();
}

void MacOnboardingRootModel::focusTypingField() {
    s_.typingFieldFocused = true;
    commit();
}

void MacOnboardingRootModel::typingFieldFocusChanged(bool focused) {
    s_.typingFieldFocused = focused;
    commit();
}

// MARK: Future and custom pets

const CustomPreviewSample& MacOnboardingRootModel::customSample() const {
    return customPreviewSample(state_->customPreviewIndex);
}

void MacOnboardingRootModel::tapSpoilerBox() {
    if (s_.act != OnboardingAct::futureAndCustom) return;
    cue(OnboardingCue::ballFlick);
    s_.futureBoxTaps += 1;
    // Choosing the box again cancels the jealousy set by tapCustomCard, which also changes the
    // opening line of the next act.
    s_.customJealous = false;
    s_.futureCatClip = "raz77_slowblink";
    s_.futurePlayToken += 1;
    // The count starts at 1, so taps 1, 2 and 3 show the three lines and tap 4 starts again. The
    // tilt alternates separately: -5 on odd taps, 5 on even ones.
    switch ((s_.futureBoxTaps - 1) % 3) {
        case 0:
            s_.lineText = localized("新动作、新家具，还有边牧 Zodu 和布偶 11 都在路上，以后慢慢住进来。", "开箱引导幕5剧透1");
            break;
        case 1:
            s_.lineText = localized("后面会一直更新更多真猫把戏，打开电脑随时有新惊喜。", "开箱引导幕5剧透2");
            break;
        default:
            s_.lineText = localized("拆箱只是第一天，后面还会有节日小摆件和新玩法。", "开箱引导幕5剧透3");
            break;
    }
    s_.futureBoxTilt = s_.futureBoxTaps % 2 == 1 ? -5 : 5;
    later(0.22, [this] {
        s_.futureBoxTilt = 0;
        commit();
    });
    commit();
}

void MacOnboardingRootModel::tapCustomCard() {
    if (s_.act != OnboardingAct::futureAndCustom) return;
    cue(OnboardingCue::scruffGrab);
    const int count = static_cast<int>(customPreviewSamples().size());
    // Wraps to the first sample after the last one. The sample list must not be empty, since the
    // count is the divisor.
    s_.customPreviewIndex = (s_.customPreviewIndex + 1) % count;
    s_.customJealous = true;
    s_.futureCatClip = "raz77_airplane";
    s_.futurePlayToken += 1;
    // Called after the index changes, because it publishes at once and the morph must start on the
    // new sample.
    startCustomMorph();
    const std::string name = customPreviewSample(s_.customPreviewIndex).name;
    s_.lineText = fillFormat(localized("等等，把「%@」做成桌宠，你该不会想把我换掉吧！", "开箱引导幕5：点定制卡片时77吃醋"),
                             {std::string_view(name)});
    commit();
}

void MacOnboardingRootModel::startCustomMorph() {
    // A second tap during a morph restarts it from 0 instead of leaving two timers writing the
    // same progress.
    customMorphTimer_.cancel();
    s_.customMorphProgress = 0;
    const double start = setup_.runLoop.uptimeSeconds();
    customMorphTimer_ = setup_.runLoop.scheduleRepeating(kFrameInterval, [this, start] { customMorphTick(start); });
    commit();
}

void MacOnboardingRootModel::customMorphTick(double start) {
    if (s_.act != OnboardingAct::futureAndCustom) {
        customMorphTimer_.cancel();
        return;
    }
    constexpr double delay = 0.65;
    constexpr double duration = 0.72;
    const double e = setup_.runLoop.uptimeSeconds() - start;
    if (e < delay) {
        s_.customMorphProgress = 0;
    } else if (e < delay + duration) {
        const double t = (e - delay) / duration;
        // Eases in and out between 0 and 1. At 0.83 s, t is 0.25 and progress is about 0.156; at t
        // = 0.5 it is exactly 0.5.
        s_.customMorphProgress = t * t * (3 - 2 * t);
    } else {
        s_.customMorphProgress = 1;
        customMorphTimer_.cancel();
    }
    commit();
}

// MARK: Sit on the button

bool MacOnboardingRootModel::seatedPetSeeThrough() const {
    // The real key and the on-screen toggle are separate flags, so turning one off leaves the cat
    // see-through while the other is still on.
    return state_->catBlockingButton && (state_->cmdPassThrough || state_->simulatedPassThrough);
}

void MacOnboardingRootModel::modifierPollTick() {
    if (s_.act == OnboardingAct::sitOnButton && s_.catBlockingButton) {
        const auto snapshot = setup_.pointer ? setup_.pointer->query() : std::nullopt;
        const bool held = snapshot && (snapshot->modifiers & pointer::kCommand) != 0;
        // Acts only when the key changes state; otherwise each poll would repeat the cue and reset
        // the line.
        if (held == s_.cmdPassThrough) return;
        s_.cmdPassThrough = held;
        if (held) {
            cue(OnboardingCue::perchHover);
            // On release, the line goes back to the blocking one only if the toggle is off, since
            // with it on the cat is still see-through.
            s_.lineText = localized("咦？你怎么把我变透明了？", "开箱引导幕6：按住Command变透明台词");
        } else if (!s_.simulatedPassThrough) {
            cue(OnboardingCue::bodyTap);
            s_.lineText = sitOnButtonPlainLine();
        }
        commit();
    } else if (s_.cmdPassThrough) {
        // Once the act is left or the cat has moved away, a key still held must not leave the flag
        // set for the next visit.
        s_.cmdPassThrough = false;
        commit();
    }
}

void MacOnboardingRootModel::toggleSimulatedPassThrough() {
    cue(OnboardingCue::perchHover);
    s_.simulatedPassThrough = !s_.simulatedPassThrough;
    s_.lineText = s_.simulatedPassThrough
                      ? localized("咦？我怎么变透明了？你别趁机按！", "开箱引导幕6：开启穿透台词")
                      : localized("按钮在我屁股底下。你按不到。", "开箱引导幕6：关闭穿透台词");
    commit();
}

void MacOnboardingRootModel::scruffDragChanged(Size translation) {
    if (s_.act != OnboardingAct::sitOnButton) return;
    // The line and cue belong to the first event of a drag; later events only move the offset.
    if (!s_.scruffDragging) {
        s_.scruffDragging = true;
        s_.lineText = localized("喂！别拎我后颈！放我下来！", "开箱引导幕6：拎起后颈台词");
        cue(OnboardingCue::scruffGrab);
    }
    s_.catDragOffset = translation;
    commit();
}

void MacOnboardingRootModel::scruffDragEnded(Size translation) {
    // Cleared before the act check, so a drag that outlives the act does not leave the flag set
    // and silence the next pick-up.
    s_.scruffDragging = false;
    if (s_.act != OnboardingAct::sitOnButton) {
        s_.catDragOffset = {};
        commit();
        return;
    }
    // Drags add up, and only the height is limited. A settled offset of (30, 0) plus a drag of
    // (40, 10) gives (70, 10).
    s_.catSettledOffset = {s_.catSettledOffset.width + translation.width,
                           clampTo(s_.catSettledOffset.height + translation.height, -180, 20)};
    s_.catDragOffset = {};
    // Distance is measured from the starting seat, about 70.7 in that example, so several short
    // drags can free the button together.
    if (lengthOf(s_.catSettledOffset) > kGiveUpDistance) {
        s_.catBlockingButton = false;
        s_.lineText = localized("……行吧，按钮还你。点吧。", "开箱引导幕6：拎远让出按钮台词");
        cue(OnboardingCue::scruffRelease);
    } else {
        s_.lineText = localized("没拎远，我还在按钮上。再往旁边拖远点！", "开箱引导幕6：拖不够远台词");
        cue(OnboardingCue::bodyTap);
    }
    commit();
}

std::string MacOnboardingRootModel::passThroughHint() {
    return localized("按住 Super 穿透猫身直接点，或按住 77 后颈拎走", "开箱引导幕6：穿透提示");
}

std::string MacOnboardingRootModel::passThroughToggleTitle() const {
    return state_->simulatedPassThrough ? localized("已透明穿透", "开箱引导幕6：穿透已开启")
                                        : localized("点此模拟 Super 穿透", "开箱引导幕6：模拟穿透开关");
}

}  // namespace nappaw
