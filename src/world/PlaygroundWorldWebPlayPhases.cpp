// The phase runner of a web play: the pet arrives and stares at its target, hops along the
// tab strip for a tabs play, performs the play's clips, holds its pose for a time set by the
// kind of play, and exits. Also the clock that drives those phases (the watch timer), the
// clip steps every phase plays with their estimated play time, and the delayed settle the
// end of a play may schedule.
//
// Every step is given the generation of the play it belongs to and does nothing once the
// runtime has moved on; every timer holds the world weakly. A clip plan the world or the
// stage refuses is simply not played: the phases go on with the same timing.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "stage/Diz77ClipStage.hpp"
#include "webplay/WebPlayKinds.hpp"
#include "webplay/WebPlaySessionGuard.hpp"
#include "world/MacWebPlayRuntime.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

namespace {

using Phase = MacWebPlayRuntime::Phase;
using P = SeamlessInterruptPriority;
using PlanKind = Diz77ClipPlan::Kind;

// A perform or exit step never plays slower than half speed nor faster than 2.5×.
constexpr double kStepMinRate = 0.5;
constexpr double kStepMaxRate = 2.5;
// Play-time estimate of a step: bounds, and the figure for a clip the catalog lacks.
constexpr int kStepLeastMilliseconds = 350;
constexpr int kStepMostMilliseconds = 2600;
// With no catalog entry there is no frame count or frame rate to work from, so the estimate is
// this flat figure, which lies inside the bounds above.
constexpr int kStepMissingClipMilliseconds = 1200;
// The phase clock.
constexpr double kWatchIntervalSeconds = 0.65;
constexpr double kWatchToleranceSeconds = 0.12;
// A stare this long or longer opens with a look around.
constexpr double kStareGlanceLeastSeconds = 0.4;
// The pet's centre stands this many bodies above its feet.
constexpr double kFootBelowCentreBodies = 0.44;
// Within this distance (points) of a hop target the pet counts as there already.
constexpr double kHopArrivedPt = 18;
// Each landing short of the last tab is followed by this rest before the next waypoint is tried.
constexpr double kHopPauseSeconds = 0.22;
// The exit clip's time is waited for with this much to spare.
constexpr int kExitSpareMilliseconds = 120;
// The surface shadow under a napping or pouncing pet.
constexpr double kShadowWidthBodies = 0.72;
constexpr double kShadowIntensity = 0.85;
// A pushed word without a line below it falls this far (points).
constexpr double kDefaultDropDistancePt = 96;

constexpr const char* kStareGlanceClip = "lookaround";
// Handed out without a catalog lookup, so a step made from it can still come back empty.
constexpr const char* kLastResortClip = "slowblink";

// NaN is caught first because std::clamp compares with less-than, which is false for NaN, and
// would pass it through. A rate of 3.0 becomes 2.5, 0.2 becomes 0.5, and 1.15 is left as it is.
double clampRate(double rate) {
    if (std::isnan(rate)) return 1.0;
    return std::clamp(rate, kStepMinRate, kStepMaxRate);
}

// Picks the plays whose performance keeps its final pose on screen instead of ending in a sit.
// Pounce and inputwatch are split by variant: one variant of each counts, and the rest take the
// ordinary path in performWebPlay. The switch names every kind without a default, so a new kind
// has to be placed here by hand.
bool isLoafPerform(const WebPlayPlan& plan) {
    switch (plan.kind) {
        case WebPlayKind::imagenap:
        case WebPlayKind::gapnap: return true;
        case WebPlayKind::pounce: return plan.variant == WebPlayVariant::pounceHitLoaf;
        case WebPlayKind::inputwatch: return plan.variant == WebPlayVariant::inputWatchPeek;
        case WebPlayKind::push:
        case WebPlayKind::swat:
        case WebPlayKind::watch:
        case WebPlayKind::tabs:
        case WebPlayKind::startle:
        case WebPlayKind::blankwait:
        case WebPlayKind::surf:
        case WebPlayKind::cornerrub:
        case WebPlayKind::linktease:
        case WebPlayKind::scrolltrack:
        case WebPlayKind::imagesniff: return false;
    }
    return false;
}

}  // namespace

// MARK: - Clip steps

std::optional<Diz77ClipStep> PlaygroundWorld::makeWebPlayClipStep(std::string_view clipID, bool useActiveWindow,
                                                                  double rate) const {
    const auto& catalog = clipStage_->catalog();
    const Diz77ClipInfo* clip = catalog ? catalog->clip(clipID) : nullptr;
    // An empty result means the catalog is absent or lacks the clip. The callers then leave the
    // step out, or in the exit's case skip straight to the finish.
    if (!clip) return std::nullopt;
    Diz77ClipStep step;
    step.clip = std::string(clipID);
    step.loops = false;
    step.reverse = false;
    step.rate = static_cast<float>(clampRate(rate));
    if (useActiveWindow) {
        // The clip's active window: start within the frames, end never before the start.
        const std::int64_t frames = std::max<std::int64_t>(clip->frames, 1);
        // At least one frame is assumed above, so the upper bound frames - 1 is never negative and
        // the clamp range stays valid even for a clip listed with zero frames.
        const std::int64_t start = std::clamp<std::int64_t>(clip->activeStart.value_or(0), 0, frames - 1);
        std::int64_t end = frames - 1;
        // An active end at or past the last frame changes nothing. One that lies before the start
        // is raised to the start on the next line, which leaves a window of one frame.
        if (clip->activeEnd && *clip->activeEnd < frames - 1) end = *clip->activeEnd;
        end = std::max(end, start);
        step.startFrame = start;
        // The catalog's end is inclusive and the step's end is exclusive, hence the + 1. With 100
        // frames and an active window of 20 to 80, the step runs from 20 to 81, which is 61
        // frames. With an active end of 10 it runs from 20 to 21.
        step.endFrame = std::min(end + 1, frames);
    } else {
        step.startFrame = 0;
        // No end frame stands for the whole clip; webPlayStepMilliseconds reads it as the clip's
        // full frame count.
        step.endFrame = std::nullopt;
    }
    return step;
}

// Tries the variant's primary clip, then its fallback, and takes the first one the catalog holds.
// Without a catalog the loop finds nothing and the last-resort name is returned, so the result is
// never empty but may name a clip that cannot be played.
std::string PlaygroundWorld::webPlayVariantClipID(WebPlayVariant variant) const {
    const auto& catalog = clipStage_->catalog();
    for (std::string_view id : {primaryClipID(variant), fallbackClipID(variant)}) {
        if (catalog && catalog->clip(id)) return std::string(id);
    }
    return kLastResortClip;
}

// Estimates from frame count, rate and frames per second, and does not ask the stage how long the
// clip really took. For example, 48 frames at 24 fps and rate 1.35 give 48 / 32.4 s, truncated to
// 1481 ms. The exit uses this to time its finish.
int PlaygroundWorld::webPlayStepMilliseconds(const Diz77ClipStep& step) const {
    const auto& catalog = clipStage_->catalog();
    const Diz77ClipInfo* clip = catalog ? catalog->clip(step.clip) : nullptr;
    if (!clip) return kStepMissingClipMilliseconds;
    const std::int64_t frames = step.endFrame.value_or(clip->frames) - step.startFrame;
    const double count = frames >= 2 ? static_cast<double>(frames) : 1.0;
    const double rate = std::max(static_cast<double>(step.rate), kStepMinRate);
    // The floor of one frame per second keeps the division below away from zero when a clip's
    // frame rate is missing or tiny.
    const double perSecond = std::max(rate * clip->fps, 1.0);
    const double ms = std::trunc(count / perSecond * 1000.0);
    // Written as a negated comparison because every comparison with NaN is false. Both bounds are
    // tested before the cast, so the conversion to int sees values from 350 to 2600.
    if (!(ms >= kStepLeastMilliseconds)) return kStepLeastMilliseconds;  // NaN too
    if (ms > kStepMostMilliseconds) return kStepMostMilliseconds;
    return static_cast<int>(ms);
}

// Returns whether the clip request was accepted. The flags choose how the clip ends: in a sit, or
// frozen on its last frame. The plan built here serves to ask the stage whether it could play
// these steps; the request itself is made from the same steps and options, so the two must be kept
// in agreement.
bool PlaygroundWorld::playWebPlayClipPlan(const std::vector<Diz77ClipStep>& steps, WebPlayClipFlags flags,
                                          SeamlessInterruptPriority priority) {
    if (steps.empty()) return false;
    ClipPlanOptions options;
    switch (flags) {
        case WebPlayClipFlags::sitEnding:
            options.underlay = CharacterState::idle;
            options.endsInSit = true;
            break;
        case WebPlayClipFlags::lastFrame:
            options.underlay = CharacterState::idle;
            options.holdsLastFrame = true;
            break;
        // Unlike the other two endings, this one leaves the underlay at its default.
        case WebPlayClipFlags::exit: options.endsInSit = true; break;
    }
    if (!canPlayCatalogClips()) return false;
    Diz77ClipPlan plan;
    plan.kind = PlanKind::ambient;
    plan.steps = steps;
    plan.underlay = options.underlay;
    plan.holdState = options.holdState;
    plan.endsInSit = options.endsInSit;
    plan.holdsLastFrame = options.holdsLastFrame;
    if (!clipStage_->canPlay(plan)) return false;
    return requestClip(PlanKind::ambient, steps, options, ClipRequestStart::interrupt(priority));
}

// MARK: - The phase clock

void PlaygroundWorld::restartWebPlayWatchTimer(std::uint64_t generation) {
    MacWebPlayRuntime& rt = *webPlayRuntime_;
    // The old clock is stopped before the new generation is recorded, so at most one watch timer
    // drives the session. The recorded generation tells a late callback whether the timer now
    // stored is its own.
    rt.stopSessionWatch();
    webPlayWatchTimerGeneration_ = generation;
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    rt.sessionWatchTimer = services_.runLoop.scheduleRepeating(
        kWatchIntervalSeconds,
        [weak, generation] {
            auto self = weak.lock();
            if (!self) return;
            MacWebPlayRuntime& runtime = *self->webPlayRuntime_;
            if (runtime.generation == generation && runtime.phase != Phase::idle) {
                self->tickWebPlaySession(self->services_.runLoop.uptimeSeconds());
                return;
            }
            // A stale clock stops itself, and only itself: a newer play's clock stays.
            if (self->webPlayWatchTimerGeneration_ == generation) runtime.sessionWatchTimer.cancel();
        },
        kWatchToleranceSeconds);
}

// MARK: - Arrival and stare

void PlaygroundWorld::webPlayArrived(bool success, std::uint64_t generation, const WebPlayPlan& plan, double footX,
                                     double footY) {
    MacWebPlayRuntime& rt = *webPlayRuntime_;
    if (rt.generation != generation) return;
    // The approach reports failure when its leap was stopped or its walk vanished. The pet is then
    // not at the target, so the play ends without a stare.
    if (!success) {
        endWebPlay(WebPlayInterruptReason::targetGoneOrScrolled, false);
        return;
    }
    setFacingLeft(plan.facingLeft);
    switch (plan.kind) {
        case WebPlayKind::imagenap:
        case WebPlayKind::pounce:
        case WebPlayKind::gapnap:
            // These three kinds get a shadow on the surface at the pet's feet. It stays through
            // stare, perform and hold, and beginWebPlayExit takes it away.
            webPlayOverlayState_->surfaceShadow.set(MacWebSurfaceShadowEffect{
                .centerX = footX, .surfaceY = footY, .width = kShadowWidthBodies * petSize(), .intensity = kShadowIntensity});
            break;
        case WebPlayKind::push:
        case WebPlayKind::swat:
        case WebPlayKind::surf: rt.perchedTextLine = plan.targetRect; break;
        case WebPlayKind::watch:
        case WebPlayKind::tabs:
        case WebPlayKind::startle:
        case WebPlayKind::blankwait:
        case WebPlayKind::inputwatch:
        case WebPlayKind::cornerrub:
        case WebPlayKind::linktease:
        case WebPlayKind::scrolltrack:
        case WebPlayKind::imagesniff: break;
    }
    rt.phase = Phase::staring;
    // The deadline is on the run loop's uptime clock, the same one the watch timer passes to
    // tickWebPlaySession; a time from another clock would not compare.
    rt.phaseDeadlineAt = services_.runLoop.uptimeSeconds() + plan.stareSeconds;
    if (plan.stareSeconds >= kStareGlanceLeastSeconds) {
        // The glance goes out at ambient priority, while the performance that follows asks at user
        // priority. A shorter stare keeps whatever is already on screen.
        if (auto step = makeWebPlayClipStep(kStareGlanceClip, true, 1.0))
            playWebPlayClipPlan({*step}, WebPlayClipFlags::sitEnding, P::ambient);
    }
    stopMotionLoopIfIdle();
}

// MARK: - Tabs hops

void PlaygroundWorld::hopWebPlayTabs(const WebPlayPlan& plan, const MacWebScanResult& scan, std::uint64_t generation) {
    // Takes one hop per call and comes back here after each pause until the waypoints run out. The
    // runtime's waypointIndex carries the progress between calls.
    MacWebPlayRuntime& rt = *webPlayRuntime_;
    if (rt.generation != generation) return;
    const auto count = static_cast<int>(plan.hopWaypoints.size());
    const int index = rt.waypointIndex;
    // A plan with no waypoints has a count of 0, so it goes straight to the performance.
    if (index < 0 || index >= count) {
        performWebPlay(plan, scan, generation);
        return;
    }
    const WebElementRect& waypoint = plan.hopWaypoints[static_cast<std::size_t>(index)];
    // The waypoint's bottom edge is where the feet go, so the centre is raised by the foot
    // distance. With a body of 100 points and a bottom of 300, the target y is 256.
    const Point target{waypoint.centerX(), waypoint.bottom - kFootBelowCentreBodies * petSize()};
    const bool isLast = index == count - 1;
    const Point pet = petPos_.value();
    if (std::hypot(pet.x - target.x, pet.y - target.y) <= kHopArrivedPt) {
        setFacingLeft(plan.facingLeft);
        // The index moves on before anything else is started; otherwise the call after the pause
        // would pick the same waypoint again.
        rt.waypointIndex = index + 1;
        if (isLast) {
            performWebPlay(plan, scan, generation);
        } else {
            startWebPlayHopPause(plan, scan, generation);
        }
        return;
    }
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    // The plan and the scan are captured by value, because the completion runs from a later motion
    // frame, when the references passed in here may be gone.
    const bool started = startWebPlayApproach(
        target, plan.facingLeft, [weak, index, isLast, generation, plan, scan](bool arrived) {
            if (auto self = weak.lock()) self->webPlayTabsHopFinished(arrived, index, isLast, generation, plan, scan);
        });
    // Neither a leap nor a walk could start, and in that case the completion is never stored or
    // called, so the play has to be ended here.
    if (!started) endWebPlay(WebPlayInterruptReason::targetGoneOrScrolled, false);
}

void PlaygroundWorld::webPlayTabsHopFinished(bool success, int waypointIndex, bool isLast, std::uint64_t generation,
                                             const WebPlayPlan& plan, const MacWebScanResult& scan) {
    MacWebPlayRuntime& rt = *webPlayRuntime_;
    if (rt.generation != generation) return;
    if (!success) {
        endWebPlay(WebPlayInterruptReason::targetGoneOrScrolled, false);
        return;
    }
    // Counts on from the index captured when this hop began, then takes the same two ways as a
    // waypoint that was already close enough.
    rt.waypointIndex = waypointIndex + 1;
    if (isLast) {
        performWebPlay(plan, scan, generation);
    } else {
        startWebPlayHopPause(plan, scan, generation);
    }
}

void PlaygroundWorld::startWebPlayHopPause(const WebPlayPlan& plan, const MacWebScanResult& scan,
                                           std::uint64_t generation) {
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    webPlayHopPauseTask_ = services_.runLoop.schedule(kHopPauseSeconds, [weak, plan, scan, generation] {
        auto self = weak.lock();
        if (!self || self->webPlayRuntime_->generation != generation) return;
        self->hopWebPlayTabs(plan, scan, generation);
    });
}

// MARK: - Perform and hold

double PlaygroundWorld::webPlayHoldSeconds(const WebPlayPlan& plan) {
    // The plan's own hold time is scaled and bounded per kind. A push with a restore delay of 3 s
    // holds 5.78 s, and the bounds keep it between 4.78 and 6.78 s. An imagenap planned for 40 s
    // holds 14 s, and a watch planned for 20 s holds 9 s.
    switch (plan.kind) {
        // The word falls 0.88 s after the push, then stays away for its restore delay.
        case WebPlayKind::push: return std::clamp(plan.wordRestoreDelaySeconds, 2.0, 4.0) + 2.78;
        case WebPlayKind::swat: return 3.6;
        case WebPlayKind::imagenap: return std::clamp(0.35 * plan.holdSeconds, 12.0, 26.0);
        case WebPlayKind::watch: return std::clamp(0.45 * plan.holdSeconds, 6.0, 16.0);
        case WebPlayKind::pounce: return plan.variant == WebPlayVariant::pounceMissGroom ? 8.0 : 7.5;
        case WebPlayKind::gapnap: return 14.0;
        case WebPlayKind::inputwatch:
            if (plan.variant == WebPlayVariant::inputWatchPeek) return std::clamp(0.4 * plan.holdSeconds, 5.0, 10.0);
            // Other inputwatch variants fall to the common rule at the end.
            break;
        case WebPlayKind::tabs:
        case WebPlayKind::startle:
        case WebPlayKind::blankwait:
        case WebPlayKind::surf:
        case WebPlayKind::cornerrub:
        case WebPlayKind::linktease:
        case WebPlayKind::scrolltrack:
        case WebPlayKind::imagesniff: break;
    }
    // The common rule takes 40 percent within bounds: 20 s gives 8 s, and 5 s gives 2 s, raised to
    // 3.6 s. A plan with no positive hold time gets 4.2 s.
    return plan.holdSeconds > 0 ? std::clamp(0.4 * plan.holdSeconds, 3.6, 10.0) : 4.2;
}

double PlaygroundWorld::webPlayDropDistance(const WebPlayPlan& plan) {
    // The y axis points down, so this is the gap from the word's bottom edge to the top of the
    // second rectangle: a bottom of 200 and a top of 260 give a fall of 60 points.
    if (plan.secondaryRect) return plan.secondaryRect->top - plan.targetRect.bottom;
    return kDefaultDropDistancePt;
}

void PlaygroundWorld::performWebPlay(const WebPlayPlan& plan, const MacWebScanResult& scan, std::uint64_t generation) {
    MacWebPlayRuntime& rt = *webPlayRuntime_;
    if (rt.generation != generation) return;
    rt.phase = Phase::performing;
    setFacingLeft(plan.facingLeft);
    const std::string clip = webPlayVariantClipID(plan.variant);

    std::vector<Diz77ClipStep> steps;
    const auto add = [&](std::string_view id, double rate) {
        // A clip the catalog lacks drops out of the sequence and the others still play. If all of
        // them drop out, the empty list is turned down by playWebPlayClipPlan and the hold begins
        // regardless.
        if (auto step = makeWebPlayClipStep(id, true, rate)) steps.push_back(std::move(*step));
    };
    WebPlayClipFlags flags = WebPlayClipFlags::sitEnding;
    if (isLoafPerform(plan)) {
        flags = WebPlayClipFlags::lastFrame;
        // The pounce starts directly with its own clip, while the naps and the peek are led in by
        // a step from sitting to loaf.
        if (plan.kind == WebPlayKind::pounce) {
            add(clip, 1.15);
        } else {
            add("sittoloaf", 1.1);
            add(clip, 1.0);
        }
    } else {
        switch (plan.kind) {
            case WebPlayKind::push: add(clip, 1.15); break;
            case WebPlayKind::swat: add(clip, plan.variant == WebPlayVariant::swatCombo ? 1.25 : 1.05); break;
            case WebPlayKind::watch: add(clip, 1.0); break;
            // The variant pounceHitLoaf was handled above, so the pounces that get here play a
            // fixed sequence ending in a groom, and the clip looked up for the variant is not
            // used.
            case WebPlayKind::pounce: {
                const auto& catalog = clipStage_->catalog();
                if (catalog && catalog->clip("wpounce")) {
                    add("wpounce", 1.15);
                    add("loaftosit", 1.35);
                } else {
                    add("po", 1.15);
                }
                add("groom", 1.1);
                break;
            }
            // The two naps are listed to keep the switch complete; isLoafPerform has already sent
            // them the other way.
            case WebPlayKind::imagenap:
            case WebPlayKind::gapnap:
            case WebPlayKind::tabs:
            case WebPlayKind::startle:
            case WebPlayKind::blankwait:
            case WebPlayKind::inputwatch:
            case WebPlayKind::surf:
            case WebPlayKind::cornerrub:
            case WebPlayKind::linktease:
            case WebPlayKind::scrolltrack:
            case WebPlayKind::imagesniff: add(clip, 1.05); break;
        }
    }
    playWebPlayClipPlan(steps, flags, P::user);
    // Whatever the clip's start set off may have ended this play already.
    if (rt.generation != generation) return;

    if (plan.kind == WebPlayKind::push || plan.kind == WebPlayKind::swat) {
        const WebElementRect& word = plan.targetRect;
        // Edges become origin and size, and a rectangle with crossed edges gets a size of zero
        // instead of a negative one.
        const Rect playgroundRect{word.left, word.top, std::max(word.right - word.left, 0.0),
                                  std::max(word.bottom - word.top, 0.0)};
        Rect quartzRect;
        // The scan's own screen rectangle for this element is preferred. Otherwise one is worked
        // out by shifting the playground rectangle by the visible frame's origin: a word at (100,
        // 50) with an origin of (0, 25) lands at (100, 75).
        if (const auto found = scan.quartzByElement.find(word); found != scan.quartzByElement.end()) {
            quartzRect = found->second;
        } else {
            const Point origin = quartzSpace().quartzVisibleFrame.origin;
            quartzRect = playgroundRect.offsetBy(origin.x, origin.y);
        }
        if (plan.kind == WebPlayKind::push) {
            captureWebWordDrop(generation, playgroundRect, quartzRect, plan, webPlayDropDistance(plan));
        } else {
            captureWebWordSwat(generation, playgroundRect, quartzRect, plan);
        }
    }

    rt.phase = Phase::holding;
    // The hold is counted from the moment the clips were requested, not from their end, so the
    // time the performance takes is part of it.
    rt.phaseDeadlineAt = services_.runLoop.uptimeSeconds() + webPlayHoldSeconds(plan);
    stopMotionLoopIfIdle();
}

// MARK: - Exit

void PlaygroundWorld::beginWebPlayExit(std::uint64_t generation) {
    MacWebPlayRuntime& rt = *webPlayRuntime_;
    if (rt.generation != generation) return;
    rt.phase = Phase::exiting;
    // From here on the exit runs on its own one-shot timer or finishes at once, so the repeating
    // clock is no longer needed.
    rt.stopSessionWatch();
    webPlayOverlayState_->surfaceShadow.set(std::nullopt);

    std::optional<std::string_view> exitClip;
    if (rt.activePlan) {
        // The exit clip follows from the posture the variant ends in: a loaf or a curl has to be
        // undone, while the other postures need no clip.
        switch (WebPlayLifecyclePolicy::endPosture(rt.activePlan->variant)) {
            case PetBasePosture::loaf: exitClip = "loaftosit"; break;
            case PetBasePosture::curl: exitClip = "wake"; break;
            case PetBasePosture::sit:
            case PetBasePosture::stand:
            case PetBasePosture::airborne:
            case PetBasePosture::held: break;
        }
    }
    // Read once as the exit begins; the same answer is carried through the wait to
    // finishWebPlayExit.
    const bool wordEffectsRunning = rt.activeWordDrop.has_value() || rt.activeWordSwat.has_value();
    const std::optional<Diz77ClipStep> step = exitClip ? makeWebPlayClipStep(*exitClip, true, 1.35) : std::nullopt;
    if (!step) {
        finishWebPlayExit(wordEffectsRunning);
        return;
    }
    playWebPlayClipPlan({*step}, WebPlayClipFlags::exit, P::ambient);
    // For an estimate of 1481 ms the wait is 1601 ms. Because the estimate is bounded, the wait is
    // between 470 and 2720 ms, and it runs in full even if the clip was turned down.
    const int waitMs = webPlayStepMilliseconds(*step) + kExitSpareMilliseconds;
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    webPlayExitFinishTask_ = services_.runLoop.schedule(waitMs / 1000.0, [weak, generation, wordEffectsRunning] {
        auto self = weak.lock();
        if (!self || self->webPlayRuntime_->generation != generation) return;
        self->finishWebPlayExit(wordEffectsRunning);
    });
}

// The session is reset before the settle, because settling can take the pet out of the web play
// activity, and the family's activityLeft ends a play whose phase is not idle.
void PlaygroundWorld::finishWebPlayExit(bool wordEffectsRunning) {
    // A word still falling or shaking is left to play out; the word-effect step ends it.
    webPlayRuntime_->resetSession(!wordEffectsRunning);
    if (!wordEffectsRunning) webPlayOverlayState_->clearAll();
    settleAfterWebPlay();
}

void PlaygroundWorld::settleAfterWebPlayDelay(int milliseconds) {
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    // A negative delay counts as zero, but the settle still goes through the run loop and does not
    // happen inside this call.
    webPlaySettleDelayTask_ = services_.runLoop.schedule(std::max(milliseconds, 0) / 1000.0, [weak] {
        auto self = weak.lock();
        // The guard is the activity and not a generation: if the pet has gone on to something else
        // during the delay, settling now would override it.
        if (!self || self->activity_.value().kind != PlaygroundActivity::Kind::webPlay) return;
        self->settleAfterWebPlay();
    });
}

}  // namespace nappaw
