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

#include "clips/Diz77ClipInfo.hpp"
#include "motion/SeamlessMotionDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "webplay/WebPlayKinds.hpp"
#include "webplay/WebPlaySessionGuard.hpp"
#include "windows/PlaygroundQuartzSpace.hpp"
#include "world/WorldHub.hpp"
#include "world/webplay/MacWebPlayRuntime.hpp"
#include "world/webplay/WebPlay.hpp"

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
constexpr double kHopPauseSeconds = 0.22;
// The exit clip's time is waited for with this much to spare.
constexpr int kExitSpareMilliseconds = 120;
// The surface shadow under a napping or pouncing pet.
constexpr double kShadowWidthBodies = 0.72;
constexpr double kShadowIntensity = 0.85;
// A pushed word without a line below it falls this far (points).
constexpr double kDefaultDropDistancePt = 96;

constexpr const char* kStareGlanceClip = "lookaround";
constexpr const char* kLastResortClip = "slowblink";

// std::clamp hands NaN straight back, because comparisons with it are false, so NaN is turned into
// normal speed first. A rate of 0 becomes 0.5 and a rate of 4 becomes 2.5.
double clampRate(double rate) {
    if (std::isnan(rate)) return 1.0;
    return std::clamp(rate, kStepMinRate, kStepMaxRate);
}

// Tells performWebPlay which plans stay lying down after their clips: those hold the last frame,
// the others end in a sit. A pounce or an input watch lies down in one variant only. The switch
// names each kind and has no default, so a compiler that warns about unhandled enumerators can
// point here when a kind is added.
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

std::optional<Diz77ClipStep> WebPlay::makeWebPlayClipStep(std::string_view clipID, bool useActiveWindow,
                                                          double rate) const {
    // The catalog itself may be absent, which counts the same as a clip it lacks: the caller gets
    // no step and leaves that clip out of its plan.
    const auto& catalog = hub_.clipStage().catalog();
    const Diz77ClipInfo* clip = catalog ? catalog->clip(clipID) : nullptr;
    if (!clip) return std::nullopt;
    Diz77ClipStep step;
    step.clip = std::string(clipID);
    step.loops = false;
    step.reverse = false;
    step.rate = static_cast<float>(clampRate(rate));
    if (useActiveWindow) {
        // The clip's active window: start within the frames, end never before the start.
        const std::int64_t frames = std::max<std::int64_t>(clip->frames, 1);
        // activeStart is held to a real frame index. With 40 frames, a start of 55 becomes 39 and
        // a missing start becomes 0.
        const std::int64_t start = std::clamp<std::int64_t>(clip->activeStart.value_or(0), 0, frames - 1);
        std::int64_t end = frames - 1;
        if (clip->activeEnd && *clip->activeEnd < frames - 1) end = *clip->activeEnd;
        end = std::max(end, start);
        step.startFrame = start;
        // endFrame is exclusive while activeEnd names the last frame shown, hence the plus one.
        // With 40 frames and a window of 5 to 30 the step runs from 5 up to 31; without an
        // activeEnd it runs up to 40; with an activeEnd of 3 the end is raised to the start and
        // the step is the single frame 5.
        step.endFrame = std::min(end + 1, frames);
    } else {
        // The whole clip: an unset endFrame is read by webPlayStepMilliseconds as the clip's full
        // frame count.
        step.startFrame = 0;
        step.endFrame = std::nullopt;
    }
    return step;
}

// Tries the variant's primary clip, then its fallback. The last resort is returned without a look
// in the catalog, so the name may still have no clip behind it; makeWebPlayClipStep then yields no
// step.
std::string WebPlay::webPlayVariantClipID(WebPlayVariant variant) const {
    const auto& catalog = hub_.clipStage().catalog();
    for (std::string_view id : {primaryClipID(variant), fallbackClipID(variant)}) {
        if (catalog && catalog->clip(id)) return std::string(id);
    }
    return kLastResortClip;
}

// Estimates how long a step takes on screen, so that beginWebPlayExit knows how long to wait for
// its clip. For 60 frames at 24 fps and rate 1.15 that is 60 / 27.6 s, cut to 2173 ms. Five frames
// at 30 fps and rate 1 would give 166 ms and are raised to 350.
int WebPlay::webPlayStepMilliseconds(const Diz77ClipStep& step) const {
    const auto& catalog = hub_.clipStage().catalog();
    const Diz77ClipInfo* clip = catalog ? catalog->clip(step.clip) : nullptr;
    if (!clip) return kStepMissingClipMilliseconds;
    const std::int64_t frames = step.endFrame.value_or(clip->frames) - step.startFrame;
    const double count = frames >= 2 ? static_cast<double>(frames) : 1.0;
    // The rate is floored again because the step comes in as a plain value. Together with the
    // floor of one frame per second on the next line, this keeps the division below from dividing
    // by zero, even for a clip whose fps is 0.
    const double rate = std::max(static_cast<double>(step.rate), kStepMinRate);
    const double perSecond = std::max(rate * clip->fps, 1.0);
    const double ms = std::trunc(count / perSecond * 1000.0);
    if (!(ms >= kStepLeastMilliseconds)) return kStepLeastMilliseconds;  // NaN too
    // Both bounds are tested while the figure is still a double: converting NaN or a value outside
    // the int range to int is undefined.
    if (ms > kStepMostMilliseconds) return kStepMostMilliseconds;
    return static_cast<int>(ms);
}

// Returns false for an empty plan, when the hub does not allow catalog clips, or when the stage
// refuses the plan; otherwise the answer is that of the hub's request. The phases ignore the
// result, since their deadlines do not depend on a clip having started.
bool WebPlay::playWebPlayClipPlan(const std::vector<Diz77ClipStep>& steps, WebPlayClipFlags flags,
                                  SeamlessInterruptPriority priority) {
    if (steps.empty()) return false;
    ClipPlanOptions options;
    // sitEnding and lastFrame both lie over the idle state and differ in how they finish. The exit
    // flag sets only the sit ending and leaves the underlay at its default.
    switch (flags) {
        case WebPlayClipFlags::sitEnding:
            options.underlay = CharacterState::idle;
            options.endsInSit = true;
            break;
        case WebPlayClipFlags::lastFrame:
            options.underlay = CharacterState::idle;
            options.holdsLastFrame = true;
            break;
        case WebPlayClipFlags::exit: options.endsInSit = true; break;
    }
    if (!hub_.canPlayCatalogClips()) return false;
    // This plan exists only to ask the stage whether it could play; the request below passes the
    // steps and options on their own. The two must describe the same thing, so an option added
    // above has to be copied here too, or the stage judges a different plan from the one
    // requested.
    Diz77ClipPlan plan;
    plan.kind = PlanKind::ambient;
    plan.steps = steps;
    plan.underlay = options.underlay;
    plan.holdState = options.holdState;
    plan.endsInSit = options.endsInSit;
    plan.holdsLastFrame = options.holdsLastFrame;
    if (!hub_.clipStage().canPlay(plan)) return false;
    return hub_.requestClip(PlanKind::ambient, steps, options, ClipRequestStart::interrupt(priority));
}

// MARK: - The phase clock

void WebPlay::restartWebPlayWatchTimer(std::uint64_t generation) {
    MacWebPlayRuntime& rt = runtime_;
    // The previous play's clock is stopped before the new generation is noted, so one session
    // clock is held at a time.
    rt.stopSessionWatch();
    webPlayWatchTimerGeneration_ = generation;
    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    rt.sessionWatchTimer = hub_.services().runLoop.scheduleRepeating(
        kWatchIntervalSeconds,
        [this, world, generation] {
            auto alive = world.lock();
            if (!alive) return;
            MacWebPlayRuntime& runtime = runtime_;
            // Both conditions are needed: the generation tells this play from a later one, and the
            // idle phase covers a play that has ended while its number is still the current one.
            if (runtime.generation == generation && runtime.phase != Phase::idle) {
                // The phase deadlines are set from the run loop's uptime, so the tick is handed
                // the time of that same clock.
                tickWebPlaySession(hub_.services().runLoop.uptimeSeconds());
                return;
            }
            // A stale clock stops itself, and only itself: a newer play's clock stays.
            if (webPlayWatchTimerGeneration_ == generation) runtime.sessionWatchTimer.cancel();
        },
        kWatchToleranceSeconds);
}

// MARK: - Arrival and stare

void WebPlay::webPlayArrived(bool success, std::uint64_t generation, const WebPlayPlan& plan, double footX,
                             double footY) {
    MacWebPlayRuntime& rt = runtime_;
    // An arrival reported for a play that has since been replaced must not turn the pet or move
    // the new play's phase.
    if (rt.generation != generation) return;
    if (!success) {
        endWebPlay(WebPlayInterruptReason::targetGoneOrScrolled, false);
        return;
    }
    hub_.setFacingLeft(plan.facingLeft);
    switch (plan.kind) {
        case WebPlayKind::imagenap:
        case WebPlayKind::pounce:
        case WebPlayKind::gapnap:
            // The shadow lies at the pet's feet and scales with its body: a pet of 104 points gets
            // one 74.88 points wide. beginWebPlayExit takes it away again.
            overlayState_->surfaceShadow.set(MacWebSurfaceShadowEffect{
                .centerX = footX, .surfaceY = footY, .width = kShadowWidthBodies * hub_.petSize(), .intensity = kShadowIntensity});
            break;
        case WebPlayKind::push:
        case WebPlayKind::swat:
        // Remembers the line the pet now sits on. tickWebPlayReactions needs it to answer
        // scrolling with a surf, and the next page scan is told of it.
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
    // The stare is counted from the arrival, so the length of the walk does not shorten it.
    rt.phaseDeadlineAt = hub_.services().runLoop.uptimeSeconds() + plan.stareSeconds;
    if (plan.stareSeconds >= kStareGlanceLeastSeconds) {
        // The glance is asked for at ambient priority, while performWebPlay asks for its own clips
        // at user priority. If the catalog lacks the glance clip, the pet stares without it for
        // the same time.
        if (auto step = makeWebPlayClipStep(kStareGlanceClip, true, 1.0))
            playWebPlayClipPlan({*step}, WebPlayClipFlags::sitEnding, P::ambient);
    }
    hub_.stopMotionLoopIfIdle();
}

// MARK: - Tabs hops

void WebPlay::hopWebPlayTabs(const WebPlayPlan& plan, const MacWebScanResult& scan, std::uint64_t generation) {
    // Handles one waypoint per call. The walk there ends in webPlayTabsHopFinished, which moves
    // the index on and either performs or pauses; the pause calls this method again. With three
    // waypoints there are two pauses, and the play performs straight after the third.
    MacWebPlayRuntime& rt = runtime_;
    if (rt.generation != generation) return;
    const auto count = static_cast<int>(plan.hopWaypoints.size());
    const int index = rt.waypointIndex;
    // A plan without waypoints, or an index past the last one, has nowhere left to hop and
    // performs at once.
    if (index < 0 || index >= count) {
        performWebPlay(plan, scan, generation);
        return;
    }
    const WebElementRect& waypoint = plan.hopWaypoints[static_cast<std::size_t>(index)];
    // Playground y grows downwards and the pet's position is its centre, so the centre goes above
    // the waypoint's bottom edge and the feet land on it. For a pet of 104 points and a bottom of
    // 60, the target y is 60 - 45.76 = 14.24.
    const Point target{waypoint.centerX(), waypoint.bottom - kFootBelowCentreBodies * hub_.petSize()};
    const bool isLast = index == count - 1;
    const Point pet = hub_.petPos().value();
    if (std::hypot(pet.x - target.x, pet.y - target.y) <= kHopArrivedPt) {
        hub_.setFacingLeft(plan.facingLeft);
        // The index moves on before the pause is scheduled, because the call after the pause reads
        // it to find the next waypoint.
        rt.waypointIndex = index + 1;
        if (isLast) {
            performWebPlay(plan, scan, generation);
        } else {
            startWebPlayHopPause(plan, scan, generation);
        }
        return;
    }
    std::weak_ptr<const void> world = hub_.lifetime();
    // The callback holds its own copies of the plan and the scan: it runs when the walk is over,
    // and the references given to this method need not last that long.
    const bool started = startWebPlayApproach(
        target, plan.facingLeft, [this, world, index, isLast, generation, plan, scan](bool arrived) {
            if (auto alive = world.lock()) webPlayTabsHopFinished(arrived, index, isLast, generation, plan, scan);
        });
    // A walk that cannot start ends the play just as a walk that fails on the way does.
    if (!started) endWebPlay(WebPlayInterruptReason::targetGoneOrScrolled, false);
}

void WebPlay::webPlayTabsHopFinished(bool success, int waypointIndex, bool isLast, std::uint64_t generation,
                                     const WebPlayPlan& plan, const MacWebScanResult& scan) {
    MacWebPlayRuntime& rt = runtime_;
    if (rt.generation != generation) return;
    if (!success) {
        endWebPlay(WebPlayInterruptReason::targetGoneOrScrolled, false);
        return;
    }
    rt.waypointIndex = waypointIndex + 1;
    if (isLast) {
        performWebPlay(plan, scan, generation);
    } else {
        startWebPlayHopPause(plan, scan, generation);
    }
}

void WebPlay::startWebPlayHopPause(const WebPlayPlan& plan, const MacWebScanResult& scan,
                                   std::uint64_t generation) {
    std::weak_ptr<const void> world = hub_.lifetime();
    webPlayHopPauseTask_ = hub_.services().runLoop.schedule(kHopPauseSeconds, [this, world, plan, scan, generation] {
        auto alive = world.lock();
        // The order of this test matters: runtime_ belongs to an object the world owns, so it may
        // be read only once the world is known to be alive.
        if (!alive || runtime_.generation != generation) return;
        hopWebPlayTabs(plan, scan, generation);
    });
}

// MARK: - Perform and hold

double WebPlay::webPlayHoldSeconds(const WebPlayPlan& plan) {
    // Gives the length of the holding phase, mostly a share of the plan's own hold kept within
    // bounds for the kind. An image nap planned for 60 s holds 0.35 * 60 = 21 s, and one planned
    // for 20 s is raised from 7 to 12. A push with a restore delay of 3 s holds 5.78 s.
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
            // Input watches other than the peek share the general rule after the switch.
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
    // The general rule: a planned hold of 15 s gives 6 s, one of 5 s is raised from 2 to 3.6, and
    // a plan without a positive hold gets 4.2.
    return plan.holdSeconds > 0 ? std::clamp(0.4 * plan.holdSeconds, 3.6, 10.0) : 4.2;
}

double WebPlay::webPlayDropDistance(const WebPlayPlan& plan) {
    // The fall is the gap between the word's bottom and the top of the secondary rectangle: a
    // bottom of 120 and a top of 210 make 90 points.
    if (plan.secondaryRect) return plan.secondaryRect->top - plan.targetRect.bottom;
    return kDefaultDropDistancePt;
}

// Starts the clips, hands a pushed or swatted word to its effect, and goes over to the hold in the
// same call. It does not wait for the clips, so the performing phase lasts only while this method
// runs.
void WebPlay::performWebPlay(const WebPlayPlan& plan, const MacWebScanResult& scan, std::uint64_t generation) {
    MacWebPlayRuntime& rt = runtime_;
    if (rt.generation != generation) return;
    rt.phase = Phase::performing;
    hub_.setFacingLeft(plan.facingLeft);
    const std::string clip = webPlayVariantClipID(plan.variant);

    std::vector<Diz77ClipStep> steps;
    // A clip the catalog lacks is left out and the rest still play. If none is left, the plan is
    // empty and not played, and the hold follows all the same.
    const auto add = [&](std::string_view id, double rate) {
        if (auto step = makeWebPlayClipStep(id, true, rate)) steps.push_back(std::move(*step));
    };
    WebPlayClipFlags flags = WebPlayClipFlags::sitEnding;
    if (isLoafPerform(plan)) {
        flags = WebPlayClipFlags::lastFrame;
        if (plan.kind == WebPlayKind::pounce) {
            add(clip, 1.15);
        } else {
            // The other loaf plays first take the pet from sitting to lying; the pounce goes into
            // its loaf with its own clip alone.
            add("sittoloaf", 1.1);
            add(clip, 1.0);
        }
    } else {
        switch (plan.kind) {
            case WebPlayKind::push: add(clip, 1.15); break;
            case WebPlayKind::swat: add(clip, plan.variant == WebPlayVariant::swatCombo ? 1.25 : 1.05); break;
            case WebPlayKind::watch: add(clip, 1.0); break;
            // Pounces that do not end in a loaf arrive here, and they use the clips named below
            // instead of the variant's own. Both routes end with grooming.
            case WebPlayKind::pounce: {
                const auto& catalog = hub_.clipStage().catalog();
                if (catalog && catalog->clip("wpounce")) {
                    add("wpounce", 1.15);
                    add("loaftosit", 1.35);
                } else {
                    add("po", 1.15);
                }
                add("groom", 1.1);
                break;
            }
            // The two naps are always taken by the loaf branch and are listed only to keep the
            // switch complete. An input watch gets here in its variants other than the peek.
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
        // The extents are floored at zero, so a rectangle with swapped edges gives an empty area
        // and not a negative size.
        const Rect playgroundRect{word.left, word.top, std::max(word.right - word.left, 0.0),
                                  std::max(word.bottom - word.top, 0.0)};
        Rect quartzRect;
        // The scan's own screen rectangle is used when the word is one of the elements it
        // recorded. A word missing from that map is shifted by the visible frame's origin instead:
        // with an origin of (0, 25), a word at (100, 40) lies at (100, 65).
        if (const auto found = scan.quartzByElement.find(word); found != scan.quartzByElement.end()) {
            quartzRect = found->second;
        } else {
            const Point origin = hub_.quartzSpace().quartzVisibleFrame.origin;
            quartzRect = playgroundRect.offsetBy(origin.x, origin.y);
        }
        if (plan.kind == WebPlayKind::push) {
            captureWebWordDrop(generation, playgroundRect, quartzRect, plan, webPlayDropDistance(plan));
        } else {
            captureWebWordSwat(generation, playgroundRect, quartzRect, plan);
        }
    }

    rt.phase = Phase::holding;
    // The hold starts counting while the clips are still playing, so their play time is part of
    // it.
    rt.phaseDeadlineAt = hub_.services().runLoop.uptimeSeconds() + webPlayHoldSeconds(plan);
    hub_.stopMotionLoopIfIdle();
}

// MARK: - Exit

void WebPlay::beginWebPlayExit(std::uint64_t generation) {
    MacWebPlayRuntime& rt = runtime_;
    if (rt.generation != generation) return;
    rt.phase = Phase::exiting;
    // From here a one-shot timer or an immediate finish completes the exit, so the repeating clock
    // is no longer needed.
    rt.stopSessionWatch();
    overlayState_->surfaceShadow.set(std::nullopt);

    std::optional<std::string_view> exitClip;
    if (rt.activePlan) {
        // Only a pet left lying or curled up needs a clip to get back to sitting. For the other
        // postures exitClip stays empty and the exit finishes without a wait.
        switch (WebPlayLifecyclePolicy::endPosture(rt.activePlan->variant)) {
            case PetBasePosture::loaf: exitClip = "loaftosit"; break;
            case PetBasePosture::curl: exitClip = "wake"; break;
            case PetBasePosture::sit:
            case PetBasePosture::stand:
            case PetBasePosture::airborne:
            case PetBasePosture::held: break;
        }
    }
    // A word effect can outlast the pet's part of the play; this flag tells finishWebPlayExit
    // whether the overlay may be cleared.
    const bool wordEffectsRunning = rt.activeWordDrop.has_value() || rt.activeWordSwat.has_value();
    const std::optional<Diz77ClipStep> step = exitClip ? makeWebPlayClipStep(*exitClip, true, 1.35) : std::nullopt;
    // Also taken when the catalog lacks the exit clip: there is nothing to wait for.
    if (!step) {
        finishWebPlayExit(wordEffectsRunning);
        return;
    }
    playWebPlayClipPlan({*step}, WebPlayClipFlags::exit, P::ambient);
    // The wait follows the estimate, whether or not the clip was accepted. A step of 48 frames at
    // 24 fps and rate 1.35 is put at 1481 ms, so the finish comes after 1601 ms.
    const int waitMs = webPlayStepMilliseconds(*step) + kExitSpareMilliseconds;
    std::weak_ptr<const void> world = hub_.lifetime();
    webPlayExitFinishTask_ =
        hub_.services().runLoop.schedule(waitMs / 1000.0, [this, world, generation, wordEffectsRunning] {
            auto alive = world.lock();
            // A play that began during the wait must not have its session reset by the old play's
            // exit.
            if (!alive || runtime_.generation != generation) return;
            finishWebPlayExit(wordEffectsRunning);
        });
}

void WebPlay::finishWebPlayExit(bool wordEffectsRunning) {
    // A word still falling or shaking is left to play out; the word-effect step ends it.
    runtime_.resetSession(!wordEffectsRunning);
    // Clearing the overlay would also remove the word still moving, so this happens only when no
    // word effect was running.
    if (!wordEffectsRunning) overlayState_->clearAll();
    settleAfterWebPlay();
}

// A negative delay counts as zero and settles on a later turn of the run loop, not inside this
// call.
void WebPlay::settleAfterWebPlayDelay(int milliseconds) {
    std::weak_ptr<const void> world = hub_.lifetime();
    webPlaySettleDelayTask_ = hub_.services().runLoop.schedule(std::max(milliseconds, 0) / 1000.0, [this, world] {
        auto alive = world.lock();
        // The test here is on the activity and not on a generation: if the pet has taken up
        // something else during the delay, settling would disturb it.
        if (!alive || hub_.activity().value().kind != PlaygroundActivity::Kind::webPlay) return;
        settleAfterWebPlay();
    });
}

}  // namespace nappaw
