// The motion clock's world side, the per-frame step, settling at a spot and the contact
// shadow.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "characters/CharacterDirector.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/PointerState.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/ambient/IdleShift.hpp"
#include "world/clips/ClipDirection.hpp"
#include "world/gaze/Gaze.hpp"
#include "world/shadow/ContactShadow.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/cursorplay/CursorPlay.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/desktopplays/DockPatrol.hpp"
#include "world/desktopplays/IconStroll.hpp"
#include "world/desktopplays/IconPush.hpp"
#include "world/desktopplays/UiStepping.hpp"
#include "world/desktopplays/ProgressWatch.hpp"
#include "world/falls/Falls.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/presence/DepartureRunOff.hpp"
#include "world/presence/Presence.hpp"
#include "world/props/TreeBall.hpp"
#include "world/touch/Touch.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/wand/WandChase.hpp"
#include "world/webplay/WebPlay.hpp"
#include "world/windows/WindowStroll.hpp"
#include "world/windows/WindowPlays.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;

namespace {

// A pet settling onto the tree after a journey shakes it almost as much as a landing.
constexpr double kSettleTreeImpactStrength = 0.9;

// What an activity's per-frame step is given: the step's length and the uptime (seconds), and
// whether the step was asked for with its own length rather than by the frame's tick.
struct ActivityFrame {
    double step = 0;
    double t = 0;
    bool ownLength = false;
};
using ActivityStep = void (*)(PlaygroundWorld&, const ActivityFrame&);
// The kind is stored only so that the order can be checked at compile time; the frame itself finds
// the row by index.
struct ActivityStepRow {
    PlaygroundActivity::Kind kind;
    ActivityStep step;
};

// Row i of the step table is activity kind i, so the frame finds its row by the kind.
template <std::size_t N>
constexpr bool isInKindOrder(const std::array<ActivityStepRow, N>& rows) {
    // A row left out of the table is caught too: the array fills its tail with empty rows, whose
    // null step fails the test.
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(rows[i].kind) != i || rows[i].step == nullptr) return false;
    }
    return true;
}

// Whether the activity keeps the motion clock at the full rate.
bool keepsLoopBusy(const PlaygroundWorld& world) {
    // The traits answer yes or no for an activity where they can; only those marked as depending
    // on state reach the switch.
    const K kind = world.activity().value().kind;
    const ActivityAnswer busy = activityTraits(kind).loopBusy;
    if (busy != ActivityAnswer::depends) return busy == ActivityAnswer::yes;
    switch (kind) {
        // A prop visit moves until it rests; interface stepping until it rests on a row, where
        // the row perch's own watch takes over.
        case K::propVisit:
            // A visit without a session counts as busy, since only a session in its resting phase
            // releases the clock.
            return !(world.propsFamily().propVisitSession() &&
                     world.propsFamily().propVisitSession()->phase == PlaygroundPropVisitSession::Phase::resting);
        case K::uiStepping: return !world.uiSteppingFamily().isUiSteppingRestingOnRow();
        default: return false;
    }
}

}  // namespace

// The tests run in order of weight: a hidden playground or unavailable screen stops the clock
// whatever moves, then anything in motion asks for the full rate, and only then do the resting
// rates come into play.
MotionClockMode PlaygroundWorld::neededMotionClockMode() const {
    if (isPlaygroundHidden() || !idleMonitor_->isScreenAvailable()) return MotionClockMode::stopped;
    // These tests come before the one for the pet being here, so effects, the tree and a settling
    // shadow keep the full rate even while the pet is away. Only the swing tilt asks for its
    // presence, and it counts as still at 0.3 or less.
    if (keepsLoopBusy(*this) || treeBallFamily().treePhysics().isMoving() || std::abs(directAudioSwayTiltDegrees_.value()) > 0.01 ||
        directPlayHubFamily().activeDockBounceOverlay().has_value() || directPlayHubFamily().directVisualEffects().hasAnyEffect() || typingCompanionFamily().typingKeepsLoopBusy() ||
        webPlayFamily().webPlayKeepsLoopBusy() ||
        (isPetHere() && std::abs(swingTilt_.value()) > 0.3) || tutorialFamily().isShowingWandTutorial().value() ||
        !contactShadowFamily().isContactShadowSettled()) {
        return MotionClockMode::full;
    }
    if (!isPetHere() || !isPresenceSettledHere()) return MotionClockMode::stopped;
    // Tested before the activity, so a pet dozing on a perch gets 6 Hz and not the 10 Hz of a
    // waking one.
    if (director_->state().value() == CharacterState::dozing) return MotionClockMode::lowPower6Hz;
    const K kind = activity_.value().kind;
    if (kind == K::perchedTop || kind == K::perchedMid || kind == K::scratchingPost || kind == K::windowPerched ||
        kind == K::groundPaused ||
        (kind == K::propVisit && propsFamily().propVisitSession() &&
         propsFamily().propVisitSession()->phase == PlaygroundPropVisitSession::Phase::resting)) {
        return MotionClockMode::lowPower10Hz;
    }
    return MotionClockMode::stopped;
}

// Makes sure that frames come. Unlike the other clock methods it raises a needed mode of stopped
// to full, so that whatever the caller has just changed gets at least one step; if nothing moves,
// a resting activity's step then stops the loop again.
void PlaygroundWorld::kickMotionLoop() {
    if (isPlaygroundHidden() || !idleMonitor_->isScreenAvailable()) {
        driver_.stop();
        typingCompanionFamily().releaseTypingMonitor();
        return;
    }
    MotionClockMode mode = neededMotionClockMode();
    if (mode == MotionClockMode::stopped) mode = MotionClockMode::full;
    if (driver_.isRunning()) {
        driver_.setMode(mode);
    } else {
        // Set only when the clock starts from rest. Otherwise a step that measures its own length
        // would take the whole time spent stopped as movement.
        lastMotionStep_ = now();
        std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
        driver_.start(mode, [weak](double dt, double lead) {
            if (auto self = weak.lock()) self->motionTick(dt, lead);
        });
    }
    typingCompanionFamily().driveTypingMonitorWithLoop();
}

bool PlaygroundWorld::isMotionLoopRunning() const { return driver_.isRunning(); }

// Looks for an actual source of ticks, the display link or the fallback timer, where
// isMotionLoopRunning takes the driver's word for running.
bool PlaygroundWorld::motionLoopTicks() const { return driver_.hasLink() || driver_.hasFallbackTimer(); }

// Lowers or raises the rate of a running clock, or stops it, but never starts one.
void PlaygroundWorld::stopMotionLoopIfIdle() {
    const MotionClockMode mode = neededMotionClockMode();
    if (mode != MotionClockMode::stopped) {
        if (driver_.isRunning()) driver_.setMode(mode);
        return;
    }
    driver_.stop();
    typingCompanionFamily().releaseTypingMonitor();
    // No frame will come to let the swing die down, so what is left of it is cleared at once.
    setSwingTilt(0);
    touch_.swingVelocity = 0;
}

// Stops and starts the driver even when it is running, so its tick source is set up afresh for the
// mode needed now. A needed mode of stopped stays stopped here, without the raise to full that
// kickMotionLoop makes.
void PlaygroundWorld::restartMotionDriver() {
    const MotionClockMode mode = neededMotionClockMode();
    if (mode == MotionClockMode::stopped) {
        if (driver_.isRunning()) {
            driver_.stop();
            typingCompanionFamily().releaseTypingMonitor();
        }
        return;
    }
    driver_.stop();
    lastMotionStep_ = now();
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    driver_.start(mode, [weak](double dt, double lead) {
        if (auto self = weak.lock()) self->motionTick(dt, lead);
    });
    typingCompanionFamily().driveTypingMonitorWithLoop();
}

// Brings the clock back in line with what is needed: it stops a clock nobody needs, starts one
// that is missing, and otherwise asks the watchdog whether the running one still delivers.
void PlaygroundWorld::checkMotionClock(double at) {
    if (neededMotionClockMode() == MotionClockMode::stopped) {
        if (driver_.isRunning()) {
            driver_.stop();
            typingCompanionFamily().releaseTypingMonitor();
        }
        return;
    }
    if (!driver_.isRunning()) {
        kickMotionLoop();
        return;
    }
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    auto tick = [weak](double dt, double lead) {
        if (auto self = weak.lock()) self->motionTick(dt, lead);
    };
    switch (driver_.watchdog().check(driver_.hasLink(), at)) {
        case MacDisplayLinkWatchdog::Action::none: return;
        case MacDisplayLinkWatchdog::Action::rebuildDisplayLink: driver_.rebuildLink(tick); break;
        // The timer takes over at the mode the driver already had.
        case MacDisplayLinkWatchdog::Action::fallbackToTimer: driver_.startFallbackTimer(driver_.mode(), tick); break;
    }
    typingCompanionFamily().driveTypingMonitorWithLoop();
    // Reached only after the tick source was replaced. One frame of 1/60 s is run straight away,
    // so that the motion does not wait for the new source's first tick.
    motionTick(1.0 / 60, 0);
}

// One frame of the clock. The lead is given to the stage before anything steps and set back to
// zero at the end, so work done between frames does not use an old one.
void PlaygroundWorld::motionTick(double dt, double lead) {
    clipStage_->displayTargetLeadSeconds = lead;
    // While the companion is engaged the frame takes its input sample; then the stage steps.
    typingCompanionFamily().pollTypingInputForFrame();
    // The phase is asked besides the activity, so a typing stage that is still in some phase goes
    // on stepping after the activity has changed.
    if (activity_.value().kind == K::typingCompanion || typingCompanionFamily().typingStepPhase() != TypingCompanion::Phase::none) {
        typingCompanionFamily().stepTypingStage(dt, now());
    }
    // No override is passed, so the typing companion's row in the step table does nothing and its
    // stage is not stepped twice in one frame.
    stepMotion(std::nullopt, dt);
    clipDirectionFamily().updateIdleClipDirector(now());
    clipStage_->displayTargetLeadSeconds = 0;
}

// Advances the whole world by one step. The frame's dt is kept between zero and
// kMaxMotionStepSeconds; without it the length is measured from the last step, at least 1/240 s,
// so a call 0.001 s later still moves by about 0.004 s. An overrideDt replaces either as it is,
// without those limits.
void PlaygroundWorld::stepMotion(std::optional<double> overrideDt, std::optional<double> dt) {
    const double t = now();
    // Comes before any state of the step is set, so leaving here has nothing to undo.
    if (dragReleaseSafetyNet(t)) return;
    isSteppingMotion_ = true;
    // The step's answers stand until its readings are done, however the step ends.
    stepAnswers_.emplace();
    holdTreeAnswer();
    // The guard lives until the method returns, so the hit geometry callback at the end still
    // reads the answers held for this step.
    struct StepAnswersRelease {
        const PlaygroundWorld& world;
        ~StepAnswersRelease() {
            world.stepAnswers_.reset();
            world.releaseTreeAnswer();
        }
    } release{*this};
    double step = dt ? std::max(*dt, 0.0) : std::max(t - lastMotionStep_, 1.0 / 240);
    step = std::min(step, kMaxMotionStepSeconds);
    lastMotionStep_ = t;
    if (overrideDt) step = *overrideDt;

    if (tutorialFamily().isShowingWandTutorial().value() && !isWandActive()) {
        wandSwayAngle_.set(16 * std::sin(4.2 * t));
    } else if (isWandActive()) {
        // The sway keeps 8 % of its angle per second whatever the frame rate: at 60 frames a
        // second each step multiplies it by about 0.96.
        wandSwayAngle_.set(wandSwayAngle_.value() * std::pow(0.08, step));
    }
    treeBallFamily().stepTreeAndProps(step);
    // The desktop effects move with their family.
    contactShadowFamily().updateContactShadow(step);
    // The stage gets the present facing before its layer transform is worked out, so a locomotion
    // clip is not drawn with the facing of the frame before.
    clipStage_->outerFacingLeft = facingLeft_.value();
    if (const auto& plan = clipStage_->activePlan(); plan && plan->kind == Diz77ClipPlan::Kind::locomotion) {
        clipStage_->updateLayerTransform();
    }

    // Each activity's own step, one row per activity in the order of PlaygroundActivity::Kind.
    using Frame = ActivityFrame;
    // A pet resting at a spot lets its swing die down and the loop slow or stop.
    constexpr ActivityStep restAtSpot = [](PlaygroundWorld& w, const Frame& f) {
        // The tilt keeps 1 % per second, so a tilt of 10 falls below 0.3 after about 0.76 s. From
        // then on it no longer holds the clock at the full rate, and the call below can slow it.
        w.setSwingTilt(w.swingTilt_.value() * std::pow(0.01, f.step));
        w.stopMotionLoopIfIdle();
    };
    static constexpr std::array<ActivityStepRow, PlaygroundActivity::kCaseCount> kActivitySteps{{
        {K::arrivingPawLand, [](PlaygroundWorld& w, const Frame& f) { w.touchFamily().stepPawLandCountdown(f.step); }},
        {K::arrivingClimb, [](PlaygroundWorld& w, const Frame& f) { w.presenceFamily().stepClimbInArrival(f.step, f.t); }},
        {K::departingHopDown, [](PlaygroundWorld& w, const Frame& f) { w.presenceFamily().stepDepartureHop(f.step); }},
        {K::departingRunOff, [](PlaygroundWorld& w, const Frame& f) { w.departureRunOffFamily().stepDepartureRunOff(f.t, f.step); }},
        {K::returnFailedClimb,
         [](PlaygroundWorld& w, const Frame& f) { w.presenceFamily().stepReturnFailedClimb(f.step, f.t); }},
        {K::perchedTop, restAtSpot},
        {K::perchedMid, restAtSpot},
        {K::scratchingPost, restAtSpot},
        {K::jumpingToWindow, [](PlaygroundWorld& w, const Frame& f) { w.windowPlaysFamily().stepWindowPerch(f.step); }},
        {K::windowPerched, restAtSpot},
        // The window, stroll and hang behaviours step their own activities.
        {K::windowPawingEdge, [](PlaygroundWorld& w, const Frame& f) { w.windowPlaysFamily().stepWindowPaw(f.step); }},
        {K::windowStrolling, [](PlaygroundWorld& w, const Frame& f) { w.windowStrollFamily().stepWindowStroll(f.step); }},
        {K::windowHanging, [](PlaygroundWorld& w, const Frame& f) { w.windowPlaysFamily().stepWindowHang(f.step); }},
        {K::windowClimbingUp, [](PlaygroundWorld& w, const Frame& f) { w.windowPlaysFamily().stepWindowClimb(f.step); }},
        {K::desktopIconStroll,
         [](PlaygroundWorld& w, const Frame& f) { w.iconStrollFamily().stepDesktopIconStroll(f.step); }},
        {K::propVisit, [](PlaygroundWorld& w, const Frame& f) { w.propsFamily().stepPropVisit(f.step); }},
        {K::wandPouncePrep, [](PlaygroundWorld& w, const Frame& f) { w.wandChaseFamily().stepWandPouncePrep(f.step); }},
        {K::wandChasing, [](PlaygroundWorld& w, const Frame& f) { w.wandChaseFamily().tickWandChase(f.step, f.t); }},
        {K::scruffHeld, [](PlaygroundWorld& w, const Frame& f) { w.touchFamily().stepHeldSwing(f.step, f.t); }},
        {K::falling, [](PlaygroundWorld& w, const Frame& f) { w.fallsFamily().stepFall(f.step, f.t); }},
        {K::returningToTree, [](PlaygroundWorld& w, const Frame& f) { w.leapsFamily().stepReturningToTree(f.step, f.t); }},
        {K::sedentaryStretchPrep, [](PlaygroundWorld& w, const Frame&) { w.stopMotionLoopIfIdle(); }},
        {K::hopping, [](PlaygroundWorld& w, const Frame& f) { w.leapsFamily().stepHopArrival(f.step); }},
        {K::waitingForLift, restAtSpot},
        {K::cursorPlay, [](PlaygroundWorld& w, const Frame& f) { w.cursorPlayFamily().stepCursorPlay(f.step, f.t); }},
        {K::groundPaused, restAtSpot},
        // The frame's own tick steps the stage; a step asked for with its own length does here.
        {K::typingCompanion,
         [](PlaygroundWorld& w, const Frame& f) {
             if (f.ownLength) w.typingCompanionFamily().stepTypingStage(f.step, f.t);
         }},
        {K::uiStepping, [](PlaygroundWorld& w, const Frame& f) { w.uiSteppingFamily().stepUiStepping(f.step, f.t); }},
        {K::iconPush, [](PlaygroundWorld& w, const Frame& f) { w.iconPushFamily().stepIconPush(f.step, f.t); }},
        {K::progressWatch, [](PlaygroundWorld& w, const Frame& f) { w.progressWatchFamily().stepProgressWatch(f.step, f.t); }},
        {K::dockPatrol, [](PlaygroundWorld& w, const Frame& f) { w.dockPatrolFamily().stepDockPatrol(f.step, f.t); }},
        {K::webPlay, [](PlaygroundWorld& w, const Frame& f) { w.webPlayFamily().stepWebPlayMotion(f.step, f.t); }},
    }};
    // A kind added or moved without its row stops the build here; without this check the pet would
    // run another activity's step.
    static_assert(isInKindOrder(kActivitySteps));
    // The activity is read once, just before the call. If the step changes it, the new activity's
    // own step first runs in the next frame.
    kActivitySteps[static_cast<std::size_t>(activity_.value().kind)].step(*this, {step, t, overrideDt.has_value()});
    // The effects drawn over other applications (and a pushed or swatted word) move on,
    // whatever the pet does meanwhile.
    directPlayHubFamily().stepDirectEffects(step, t);

    isSteppingMotion_ = false;
    // The views read what the step changed before the hit geometry is read from them.
    motionStepsEnded_.set(motionStepsEnded_.value() + 1);
    if (hitGeometryDirty_) {
        // Cleared before the callback, so geometry marked dirty while the callback runs is kept
        // for the next step.
        hitGeometryDirty_ = false;
        if (onHitGeometryChanged) onHitGeometryChanged();
    }
}

bool PlaygroundWorld::dragReleaseSafetyNet(double /*t*/) {
    // The release watchdog; a drag it ended leaves this frame to the released state.
    const auto before = dragResetToken_.value();
    // The call does not report whether it ended a drag; a reset token that differs afterwards
    // tells it.
    propsFamily().endFurnitureDrag();
    return dragResetToken_.value() != before;
}

// Keeps the pet's x 0.72 bodies from either side and its y at 0.55 bodies or more; y has no upper
// limit. With a body of 100 on a canvas 800 wide, x stays within 72 to 728.
void PlaygroundWorld::clampPetIntoCanvas() {
    const double body = petSize();
    const Point p = petPos_.value();
    const double lo = 0.72 * body;
    // std::clamp needs lo <= hi. On a canvas narrower than 1.44 bodies both become lo, and the pet
    // stands there.
    const double hi = std::max(lo, canvasSize_.value().width - 0.72 * body);
    const Point clamped{std::clamp(p.x, lo, hi), std::max(p.y, 0.55 * body)};
    if (!(clamped == p)) setPetPos(clamped);
}

// Ends a journey: puts the pet at the spot, changes the activity and lets the clock slow down. The
// readings at the top must come first, because the calls below overwrite the position and activity
// they compare.
void PlaygroundWorld::settleAtSpot(const Activity& activity, bool withImpact, double x, double y) {
    const Point spot{x, y};
    // The stage is still holding the last frame of a guided clip whose target lies within 2 points
    // of the spot. The position is then left alone until that clip is stopped further down, so
    // that the held picture does not jump.
    const bool onHandoff = !locomotion_.leap && !locomotion_.leapGuidedFullClip &&
                           clipStage_->phase().value() == Diz77ClipStage::Phase::holding &&
                           locomotion_.pendingGuidedHandoffTarget &&
                           std::hypot(locomotion_.pendingGuidedHandoffTarget->x - x,
                                      locomotion_.pendingGuidedHandoffTarget->y - y) <= 2;
    // An arrival from afar, or into another activity, is an impact: the pet settles anew.
    const Point from = petPos_.value();
    // With a body of 100, an arrival from more than 50 points away counts, as does any change of
    // activity; settling again in place does not.
    const bool impact = std::hypot(from.x - x, from.y - y) > 0.5 * petSize() || activity_.value() != activity;
    // Window motion ends with the window family; the fall's window cache is dropped here.
    perchTracker_->dropFallCandidates();
    if (!onHandoff) setPetPos(spot);
    fall_.petVelocity = {};
    setSwingTilt(0);
    setActivity(activity);
    idleShiftFamily().scheduleNextIdleShift();
    const bool settlesOnTree = impact && (activity.kind == K::perchedTop || activity.kind == K::perchedMid);
    if (settlesOnTree) settlingFamily().scheduleSettle(false);
    // A pending handoff has the last word on the position: its target replaces the spot. While the
    // stage is still preparing a clip, the handoff stays pending instead.
    if (locomotion_.pendingGuidedHandoffTarget && clipStage_->phase().value() != Diz77ClipStage::Phase::preparing) {
        const Point target = *locomotion_.pendingGuidedHandoffTarget;
        locomotion_.pendingGuidedHandoffTarget.reset();
        stopPlannedClips();
        setPetPos(target);
        locomotion_.leapGuidedRenderedOffset = {};
    }
    if (withImpact) {
        pulseSettleSquash();
        // The tree shakes only for a real arrival on one of its perches; settling again on the
        // same perch squashes the pet but leaves the tree still.
        if (settlesOnTree) treeBallFamily().applyTreeImpact(x, y, kSettleTreeImpactStrength);
    }
    // The wand input is polled after the pet has its final place, so the gaze is worked out from a
    // new pointer reading and the new position together.
    wandInput_->poll(true);
    gazeFamily().updatePetGaze(wandInput_->mouseScreenLocation);
    stopMotionLoopIfIdle();
}

// Holds the squash for 0.11 s. While it is on, playIdleLookAround declines to start.
void PlaygroundWorld::pulseSettleSquash() {
    setSettleSquash(true);
    settleSquashTask_ = services_.runLoop.schedule(0.11, weakly([](PlaygroundWorld& self) {
        self.setSettleSquash(false);
    }));
}

// Gives the x a walk reaches from x by step, cut at the edge of the surface the pet stands on. The
// limits hold for activities without a payload and for the departing hop; a leap, a fall or any
// other activity moves by the full step.
double PlaygroundWorld::walkLimitedX(double x, double step) const {
    if (step == 0) return x;
    const Activity& a = activity_.value();
    const bool limited = (!a.hasPayload() || a.kind == K::departingHopDown) && !locomotion_.leap &&
                         a.kind != K::falling;
    if (!limited) return x + step;
    const double body = petSize();
    const double width = canvasSize_.value().width;
    // A canvas of 100 points or less gives no useful limits, so the step is applied uncut.
    if (!(width > 100)) return x + step;
    const double m = kCanvasMarginBodies * body;
    double lo = m;
    double hi = std::max(m, width - m);
    std::optional<std::pair<double, double>> surface;
    if (const auto& perch = activeWindowPerch_) {
        const Rect w = perch->windowRect;
        const double left = w.minX() + 0.6 * body + 92;
        // On a window from 300 to 900 with a body of 100, the pet may walk from 452 to 852. On one
        // from 300 to 480 these margins would cross (452 and 432), so the full width is used.
        surface = left <= w.maxX() - 48 ? std::pair{left, w.maxX() - 48} : std::pair{w.minX(), w.maxX()};
    } else if (furnitureKind() == MacFurnitureKind::catTree) {
        const Rect tree = catTreeRect();
        surface = std::pair{tree.minX(), tree.maxX()};
    }
    if (surface) {
        const double a0 = std::max(lo, surface->first);
        const double b0 = std::min(hi, surface->second);
        // When the surface and the canvas margins do not overlap, the canvas margins alone remain,
        // since crossed limits could not be kept.
        if (a0 <= b0) {
            lo = a0;
            hi = b0;
        }
    }
    // A pet already beyond a limit is not pulled back, only kept from going further. With hi at
    // 852 and x at 860, a step of 5 leaves it at 860, while a step of -5 takes it to 855.
    if (step > 0) return std::min(x + step, std::max(x, hi));
    return std::max(x + step, std::min(x, lo));
}

}  // namespace nappaw
