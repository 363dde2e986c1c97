// The typing stage's frame step: the text row's window watch, the frame ranges the stage plays
// itself from decoded typing frames, the keys loop with its tail and head layers, the mouse
// taps and scrub, the props' fades, and the ways the stage ends (the fade-out's end, an end
// from outside, the way home).
#include <algorithm>
#include <cmath>
#include <string>

#include "base/Log.hpp"
#include "base/RandomSource.hpp"
#include "characters/PetMarkLog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/PointerState.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "typing/MacTypingSpaceLatch.hpp"
#include "windows/PerchWindowCandidate.hpp"
#include "windows/WindowHorizontalShakeDetector.hpp"
#include "windows/WindowPerchTracker.hpp"
#include "world/WorldHub.hpp"
#include "world/falls/Falls.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using Phase = TypingCompanion::Phase;
using PlaybackKind = TypingCompanion::FramePlayback::Kind;

// A playback never runs faster than this many times its clip's rate.
constexpr double kStagePlaybackMaxRate = 2.5;
// A playback with this little left has reached its last frame.
constexpr double kStagePlaybackDoneFrames = 0.001;
// The text row's window is read at most this often.
constexpr double kStageRowWindowCheckSeconds = 0.2;
// Fades shorter than this would pop.
constexpr double kStageLeastFadeSeconds = 0.05;
// The fade-out counts as done at or below this opacity, and stepTypingFadeOut then calls
// endTypingFadeOut.
constexpr double kStagePropsGoneOpacity = 0.001;
// The loop counts as fast typing for the layers from this smoothed rate on.
constexpr double kStageFastLoopRate = 1.6;
// Going home: within this of the floor line the pet is on the floor; higher than the margin
// above it, it hops down first.
constexpr double kStageFloorTolerancePt = 14;
// Screen y grows downward, so higher means a smaller y. Between the tolerance and this margin the
// pet is off the floor but low enough to walk home without a hop.
constexpr double kStageHopDownMarginPt = 40;

// How long a pet put back on the floor pauses before it walks home (as after a drop).
double stageFloorPauseSeconds(const PlaygroundWorldServices& services) {
    double lo = services.params.value("groundReturnPauseMinSeconds");
    double hi = services.params.value("groundReturnPauseMaxSeconds");
    // Bounds entered the wrong way round still give a usable range instead of a negative spread.
    // With bounds of 2 and 6 seconds, a draw of 0.25 gives a pause of 3 seconds.
    if (hi < lo) std::swap(lo, hi);
    return lo + (hi - lo) * services.random.nextUnit();
}


}  // namespace

// MARK: - Frame step

void TypingCompanion::stepTypingStage(double dt, double now) {
    // The text row the pet types on: its window must stay where the pet sits.
    if (hub_.activity().value().kind == K::typingCompanion && typingTrackedRowWindowID_ &&
        !(now - lastTypingRowWindowCheckAt_ < kStageRowWindowCheckSeconds)) {
        // Stamped before the read, so the interval counts from check to check whatever the result.
        // The negated comparison above also passes when the old stamp is NaN, which makes a check
        // happen at once.
        lastTypingRowWindowCheckAt_ = now;
        const std::uint32_t windowID = *typingTrackedRowWindowID_;
        const PerchWindowSnapshot snapshot = hub_.perchTracker().windowSnapshot(windowID, hub_.quartzSpace());
        if (!isTypingRowWindowValid(snapshot, windowID, now)) {
            // The row is forgotten first, because typingTextRowSupport falls back to this ID and
            // would go on counting the lost row as footing. The stage is then taken down at once
            // and the pet falls. The return matters: the phase switch below must not step a stage
            // that has just been torn down.
            typingTrackedRowWindowID_.reset();
            if (companion_.isActive()) companion_.abort("row-window-lost", now);
            teardownTypingStage(true);
            hub_.fallsFamily().fallOffWindow(false, false, Point{});
            return;
        }
    }

    // Runs before the phase switch, so if the end of a playback changes the phase, the new phase
    // is stepped in this same frame. The active phase holds its loop and scrub back while a
    // playback is set, so the two never draw over each other.
    if (typingFramePlayback_) stepTypingPlayback(dt, now);

    switch (typingStepPhase_) {
        case Phase::fadingInProps: {
            // The least fade time also keeps the division away from zero. With a fade of 0.4
            // seconds, 0.1 seconds after settling gives an opacity of 0.25. Past the end the value
            // stays at 1, as this step does not leave the phase itself.
            const double fade = std::max(companion_.params().typingPropsFadeSeconds, kStageLeastFadeSeconds);
            typingPropsOpacity_.set(std::clamp((now - typingSettleStartedAt_) / fade, 0.0, 1.0));
            break;
        }
        case Phase::active:
            if (companion_.currentMode() == MacTypingMode::keys) {
                // A blink or a playback owns the picture while it lasts. The loop is not stepped
                // meanwhile, so its cursor stays where it was and the keys continue from there.
                if (!typingBlinking_ && !typingFramePlayback_) stepTypingKeysLoop(dt, now);
            } else if (!companion_.isPawPlaying() && !typingFramePlayback_) {
                stepTypingMouse(dt, now);
            }
            break;
        case Phase::returningScrubToCenter: stepTypingScrubReturn(dt, now); break;
        case Phase::retractingToKeys:
        // While paws retract the picture comes from the playback stepped above. All that is left
        // here is to report progress to the companion.
        case Phase::retractingPaws: noteTypingStageProgress(now); break;
        case Phase::fadingOutProps: stepTypingFadeOut(dt, now); break;
        case Phase::none:
        case Phase::pawsOnPlaying:
        case Phase::switchingMode: break;
    }
}

void TypingCompanion::stepTypingPlayback(double dt, double now) {
    // Works on a copy, because finishTypingPlayback needs the ended playback's data even if the
    // member is cleared or replaced while it runs.
    FramePlayback playback = *typingFramePlayback_;
    // Written as a negation so that NaN counts as finished too. An empty playback ends without
    // drawing a frame.
    if (!(playback.remainingFrames > 0)) {
        finishTypingPlayback(playback, now);
        return;
    }
    const double rate = std::min(playback.rate, kStagePlaybackMaxRate);
    // The step is in clip frames: rate 1.2 at 30 fps over 0.05 seconds moves 1.8 frames. A
    // negative dt counts as zero, and the upper bound keeps a long frame from running past the
    // end.
    const double step = std::clamp(rate * std::max(dt, 0.0) * playback.fps, 0.0, playback.remainingFrames);
    const double remaining = playback.remainingFrames - step;
    const bool finished = remaining <= kStagePlaybackDoneFrames;
    double playhead = 0;
    int shown = 0;
    if (playback.reverse) {
        // The playhead is fractional and each frame stays up until the next is fully reached,
        // hence ceil in reverse and floor forward: going back from 20 to 19.4 still shows 20,
        // going on from 10 to 10.6 still shows 10. The finished case names the end frame outright,
        // since 29.9995 would otherwise floor to 29 and the last frame, 30, would never show.
        playhead = std::max(static_cast<double>(playback.startFrame), playback.currentFrame - step);
        shown = finished ? playback.startFrame
                         : std::clamp(static_cast<int>(std::ceil(playhead)), playback.startFrame, playback.endFrame);
    } else {
        playhead = std::min(static_cast<double>(playback.endFrame), playback.currentFrame + step);
        shown = finished ? playback.endFrame
                         : std::clamp(static_cast<int>(std::floor(playhead)), playback.startFrame, playback.endFrame);
    }

    if (typingLayeredActive_ && FramePlayback::playsUnderLiveTail(playback.kind) &&
        hub_.clipStage().typingOverlay().hasNoTailFrames(playback.clipID)) {
        // The tail clock keeps running during the transition, with typing reported as off. Its
        // cursor picks the tail frame from the keys clip, so the tail does not freeze or jump
        // while the paws change over.
        const TypingLayerStepResult layers = typingLayerClocks_.step(TypingLayerTick{
            .typing = false, .paused = false, .fastTyping = false, .dtSeconds = dt, .now = now, .quietSeconds = 0});
        if (!layers.events.empty()) logTypingLayerEvents(layers.events, now);
        hub_.clipStage().typingOverlay().showTypingTransition(playback.clipID, shown, keysClipID(currentTypingTheme_),
                                                              static_cast<int>(std::floor(layers.tailCursor)));
    } else {
        hub_.clipStage().typingOverlay().showTypingFrame(playback.clipID, shown);
    }

    playback.currentFrame = playhead;
    playback.remainingFrames = remaining;
    if (finished) {
        finishTypingPlayback(playback, now);
    } else if (typingFramePlayback_) {
        // Only the two moving fields are written back, and only if the playback is still set, so
        // the rest of the member stays as it is.
        typingFramePlayback_->currentFrame = playhead;
        typingFramePlayback_->remainingFrames = remaining;
    }
}

// The companion's loopStep decides the loop's frame and phase; this method keeps the cursor
// between frames and draws the result, either as one whole frame or as body, tail and head layers.
// With no manifest, loop segment or decoded frames it returns early and leaves the last picture
// standing.
void TypingCompanion::stepTypingKeysLoop(double dt, double now) {
    const Diz77TypingManifest* manifest = typingManifest();
    if (!manifest) return;
    const std::string_view keys = keysClipID(currentTypingTheme_);
    const auto loop = manifest->segment(keys, "loop");
    if (!loop || loop->from >= loop->to || !hub_.clipStage().typingOverlay().hasTypingFrames(keys)) return;
    const double fps = typingClipFps(keys);
    const int from = static_cast<int>(loop->from);
    const int to = static_cast<int>(loop->to);
    // First step on the loop since the flag was cleared: start at its first frame. The -1 matches
    // no frame number, so the first frame is drawn even if it equals the one shown last time.
    if (!typingOnLoopSegment_) {
        typingOnLoopSegment_ = true;
        typingLoopCursorFrame_ = from;
        typingLastPresentedLoopFrame_ = -1;
    }
    const MacTypingLoopStepResult result = companion_.loopStep(
        from, to, typingLoopExitFrames(keys), typingLoopCursorFrame_, fps, dt, now);
    // Two values come back: the cursor, which is fed into the next step, and displayFrame, which
    // is what gets drawn. Do not swap them.
    typingLoopCursorFrame_ = result.frame;
    if (result.loopPhase == MacTypingLoopPhase::hoverWait) {
        // Stamped only on entering the wait; NaN means the loop is not waiting. Stamping every
        // frame would hold the quiet time below at zero.
        if (std::isnan(typingHoverWaitStartedAt_)) typingHoverWaitStartedAt_ = now;
    } else {
        typingHoverWaitStartedAt_ = std::numeric_limits<double>::quiet_NaN();
    }
    typingPrevLoopPhase_ = result.loopPhase;

    // Layers are switched on from inside the loop, once there is a loop frame to start from. From
    // then on the flat path below is skipped for as long as they stay active.
    if (!typingLayeredActive_ && typingLayerClocks_.params().typingLayersEnabled) {
        activateTypingLayers(keys, !result.stopped, now);
    }
    if (!typingLayeredActive_) {
        // A frame is sent only when it changes, so a 30 fps clip on a 60 Hz step draws about every
        // second time. The second test redraws an unchanged frame when the layer is no longer
        // active, as otherwise nothing would show until the next change.
        if (result.displayFrame != typingLastPresentedLoopFrame_ || !hub_.clipStage().isTypingFrameLayerActive().value()) {
            typingLastPresentedLoopFrame_ = result.displayFrame;
            hub_.clipStage().typingOverlay().showTypingFrame(keys, result.displayFrame);
        }
    } else {
        double quiet = std::isnan(typingHoverWaitStartedAt_) ? 0.0 : now - typingHoverWaitStartedAt_;
        // Catches a negative or NaN difference. A wait begun at 100.0 gives 1.5 quiet seconds at
        // 101.5.
        if (!(quiet > 0)) quiet = 0;
        const TypingLayerStepResult layers = typingLayerClocks_.step(
            TypingLayerTick{.typing = result.loopPhase == MacTypingLoopPhase::typing,
                            .paused = result.loopPhase == MacTypingLoopPhase::hoverWait,
                            .fastTyping = companion_.smoothedLoopRate() >= kStageFastLoopRate,
                            .dtSeconds = dt,
                            .now = now,
                            .quietSeconds = quiet});
        if (!layers.events.empty()) logTypingLayerEvents(layers.events, now);
        typingLastPresentedLoopFrame_ = result.displayFrame;
        // Sent on every step without a change test, since tail and head can move while the body
        // frame stands still.
        hub_.clipStage().typingOverlay().showTypingLayers(keys, result.displayFrame, static_cast<int>(layers.tailFrame),
                                                          static_cast<int>(layers.headFrame));
    }
    // While the loop runs, this pushes the blink time ahead on each step. It can therefore come
    // due only after the loop has been stopped for at least 3 seconds.
    if (!result.stopped) scheduleNextTypingBlink(now);
}

void TypingCompanion::stepTypingMouse(double dt, double now) {
    // A tap takes precedence over the scrub. If it cannot be drawn, stepTypingTap returns false
    // and the scrub carries on in the same frame.
    if (companion_.isTapActive() && stepTypingTap(dt, now)) return;
    if (!typingScrubTracker_) {
        // The tracker is made on first need, also after clearTypingStageShow has dropped it. If
        // none comes of it, the next step tries again.
        startMouseScrub();
        if (!typingScrubTracker_) return;
    }
    std::optional<int> frame;
    if (typingScrubTracker_->returning) {
        const auto step = typingScrubTracker_->returnStep(dt);
        if (step.changed) frame = step.frame;
    } else {
        const auto step = typingScrubTracker_->followPointer(typingPointerScreenX(), dt);
        if (step.changed) frame = step.frame;
    }
    if (frame) showMouseScrubFrame(*frame);
}

// Returns true when the tap has drawn this frame, so the caller must not scrub on top of it. False
// means there was no tap segment or no decoded frames, and nothing was changed.
bool TypingCompanion::stepTypingTap(double dt, double now) {
    const Diz77TypingManifest* manifest = typingManifest();
    const std::string_view mouse = mouseClipID(currentTypingTheme_);
    // The theme's own mouse clip is preferred when it has a tapKey segment; otherwise the segment
    // is looked up in the k3 clip.
    const std::string_view tapClip = manifest && manifest->segment(mouse, "tapKey") ? mouse : std::string_view("k3");
    const auto tap = manifest ? manifest->segment(tapClip, "tapKey") : std::nullopt;
    if (!tap || !hub_.clipStage().typingOverlay().hasTypingFrames(tapClip)) return false;
    // The flag tells the companion whether the segment has frames after its active range.
    const MacMouseTapKeyStepResult result =
        companion_.tapKeyStep(static_cast<int>(tap->activeStart), static_cast<int>(tap->activeEnd),
                                    tap->activeEnd < tap->to, typingClipFps(tapClip), dt, now);
    hub_.clipStage().typingOverlay().showTypingFrame(tapClip, result.displayFrame);
    scheduleNextTypingBlink(now);
    // The last tap frame has been shown by now, so the scrub takes over from a finished tap.
    if (result.finished) startMouseScrub();
    return true;
}

void TypingCompanion::stepTypingScrubReturn(double dt, double now) {
    // With no tracker there is nothing to bring back to the centre. Finishing at once keeps the
    // stage from staying in this phase.
    if (!typingScrubTracker_) {
        finishScrubReturn(now);
        return;
    }
    const auto step = typingScrubTracker_->returnStep(dt);
    if (step.changed) {
        const std::string_view mouse = mouseClipID(currentTypingTheme_);
        // Decoded frames come first. When the overlay cannot show one, a clip already on screen is
        // only moved to the frame, and otherwise the clip is put up at that frame.
        if (!hub_.clipStage().typingOverlay().showTypingFrame(mouse, step.frame)) {
            if (hub_.clipStage().typingOverlay().isShowingClip(mouse)) {
                hub_.clipStage().typingOverlay().seekScrubFrame(step.frame);
            } else {
                hub_.clipStage().typingOverlay().scrub(mouse, step.frame);
            }
        }
    }
    // Checked after drawing, so the final frame is on screen before the next phase begins.
    if (step.finished) finishScrubReturn(now);
}

void TypingCompanion::stepTypingFadeOut(double dt, double now) {
    noteTypingStageProgress(now);
    const double start = typingFadeOutStartedAt_.value_or(now);
    // A start time still ahead holds the props at their present opacity until it comes. After that
    // the fade is linear: 0.2 seconds into a 0.5 second fade leaves 0.6.
    if (now >= start) {
        const double fade = std::max(companion_.params().typingPropsFadeSeconds, kStageLeastFadeSeconds);
        const double opacity = std::max(0.0, 1.0 - (now - start) / fade);
        typingPropsOpacity_.set(opacity);
        // The tail layer fades with the same opacity as the props and keeps moving while it goes,
        // so both vanish together.
        if (typingLayerTailFadeActive_) {
            const TypingLayerStepResult layers = typingLayerClocks_.step(TypingLayerTick{
                .typing = false, .paused = false, .fastTyping = false, .dtSeconds = dt, .now = now, .quietSeconds = 0});
            if (!layers.events.empty()) logTypingLayerEvents(layers.events, now);
            hub_.clipStage().typingOverlay().showTypingTailFrame(keysClipID(currentTypingTheme_),
                                                                 static_cast<int>(layers.tailFrame),
                                                                 static_cast<float>(opacity));
        }
    }
    // Stands outside the time test, so props that are already invisible end the stage at once
    // instead of waiting for the start time.
    if (typingPropsOpacity_.value() <= kStagePropsGoneOpacity) endTypingFadeOut();
}

// MARK: - End of the fade-out

void TypingCompanion::endTypingFadeOut() {
    // The origin and the off-space latch are read before anything is cleared. The latch is reset
    // just below, yet the choice of where the pet goes still depends on its old value.
    const Activity origin = typingOriginActivity_;
    const bool wasOffSpace = hub_.windowPlaysFamily().typingSpaceLatch().isLatchedOffSpace;
    hub_.windowPlaysFamily().typingSpaceLatch().isLatchedOffSpace = false;
    hub_.windowPlaysFamily().typingSpaceLatch().latchedWindowID.reset();
    resetTypingPerchShakeDetector();
    clearTypingStageShow();

    releaseTypingMonitorFromStage();
    hub_.stopMotionLoopIfIdle();
    hub_.clipStage().typingOverlay().purgeTypingCaches();
    restoreTypingWatchRate();

    MacTypingEventList events;
    // The events are only collected here. They are handled near the end, once the new activity is
    // set, so their handlers do not find the pet still in the typing activity.
    if (companion_.state() == MacTypingCompanion::InternalState::leaving) events = companion_.retract(hub_.now());

    if (origin.kind == K::windowPerched) {
        // The pet goes back to its perch only if the window was not latched off-space and the
        // perch is still intact. Otherwise perch and tracking are dropped first, so the way home
        // does not start with the pet still tied to a window.
        if (!wasOffSpace && isTypingWindowPerchIntact(origin)) {
            hub_.setActivity(origin);
        } else {
            hub_.setActiveWindowPerch(std::nullopt);
            hub_.perchTracker().setMode(WindowPerchTracker::TrackingMode::inactive(), std::nullopt);
            returnFromTypingSpot();
        }
    } else if (origin.kind == K::returningToTree) {
        hub_.setActiveWindowPerch(std::nullopt);
        hub_.perchTracker().setMode(WindowPerchTracker::TrackingMode::inactive(), std::nullopt);
        returnFromTypingSpot();
    } else {
        hub_.setActivity(origin);
        // Put back to a pause on the floor, the pet walks home when the pause is over, as
        // after every pause: without the timer nothing would ever end it.
        if (origin.kind == K::groundPaused) {
            hub_.settlingFamily().scheduleGroundPauseReturn(stageFloorPauseSeconds(hub_.services()));
        }
    }

    if (!events.empty()) handleTypingEvents(events, hub_.now());
    hub_.refreshExecutionPowerState();
    // Asked a second time because the new activity and the events may have changed whether the
    // motion loop is needed since the first call.
    hub_.stopMotionLoopIfIdle();
}

// MARK: - Ending from outside

void TypingCompanion::finishTypingStage(std::string_view reason, bool immediate, bool keepActivity) {
    if (companion_.isActive()) companion_.abort(std::string(reason), hub_.now());
    teardownTypingStage(immediate);
    // Leaves the activity alone when the caller asks for it or when something else has already
    // taken over from typing; setting the origin then would overwrite that newer activity.
    if (keepActivity || hub_.activity().value().kind != K::typingCompanion) return;
    const Activity origin = typingOriginActivity_;
    // These origins cannot be restored: the perch is gone, the pet was already on its way home, or
    // the origin is typing itself, which would put the pet back into the stage that just ended.
    if ((origin.kind == K::windowPerched && !hub_.activeWindowPerch()) || origin.kind == K::returningToTree ||
        origin.kind == K::typingCompanion) {
        returnFromTypingSpot();
    } else {
        hub_.setActivity(origin);
        // Put back to a pause on the floor, the pet walks home when the pause is over, as
        // after every pause: without the timer nothing would ever end it.
        if (origin.kind == K::groundPaused) {
            hub_.settlingFamily().scheduleGroundPauseReturn(stageFloorPauseSeconds(hub_.services()));
        }
    }
}

void TypingCompanion::returnFromTypingSpot() {
    const PlaygroundLocomotionState& loco = hub_.locomotion();
    // With a guided handoff pending, the target's height decides, not the pet's present position;
    // checkTypingGrounded judges the floor the same way.
    const double y = loco.pendingGuidedHandoffTarget ? loco.pendingGuidedHandoffTarget->y : hub_.petPos().value().y;
    const double floorLine = hub_.floorY();
    // With the floor line at 800, a pet at 750 hops down first, while one at 770 walks home
    // directly although it is outside the floor tolerance.
    if (std::abs(y - floorLine) > kStageFloorTolerancePt && y < floorLine - kStageHopDownMarginPt) {
        hub_.windowPlaysFamily().maybeHopDownToUi();
    } else {
        hub_.setActivity(K::returningToTree);
    }
}

// MARK: - The window perch's least form of the companion

bool TypingCompanion::isTypingCompanionEngaged() const { return companion_.isActive(); }

void TypingCompanion::sendTypingCompanionAway(std::string_view reason) {
    if (isTypingCompanionEngaged()) {
        // The companion's abort: its session ends into the cooldown; the caller moves the pet.
        (void)companion_.abort(std::string(reason), hub_.now());
        hub_.eventLog().append("打字陪伴中止 " + std::string(reason));
    }
    // Runs even when the companion is not engaged, so stage leftovers are taken down as well. The
    // activity is not changed here.
    teardownTypingStage(false);
}

// MARK: - Themes and layer marks

std::vector<MacTypingTheme> TypingCompanion::availableTypingThemes() const {
    // The namespace is needed: inside the class the plain name finds this member, which hides the
    // free function that takes the manifest.
    return nappaw::availableTypingThemes(typingManifest());
}

void TypingCompanion::logTypingLayerEvents(const std::vector<TypingLayerEvent>& events, double now) {
    // Logged times count from the session's start: an event at 105.25 in a session begun at 100
    // reads 5.25. Without a start time, now stands in, and events from before the origin are
    // logged as 0.
    const double origin = std::isnan(typingSessionStartedAt_) ? now : typingSessionStartedAt_;
    for (const TypingLayerEvent& event : events) {
        TypingLayerEvent relative = event;
        relative.timestamp = std::max(event.timestamp - origin, 0.0);
        hub_.eventLog().append(relative.logText());
    }
}

// MARK: - Helpers

const Diz77TypingManifest* TypingCompanion::typingManifest() const {
    const auto& catalog = hub_.clipStage().catalog();
    if (!catalog || !catalog->manifest.typingManifest) return nullptr;
    // The pointer looks into the catalog the clip stage holds, so callers fetch it anew on each
    // step and must not keep it.
    return &*catalog->manifest.typingManifest;
}

double TypingCompanion::typingClipFps(std::string_view clipID) const {
    const auto& catalog = hub_.clipStage().catalog();
    const Diz77ClipInfo* clip = catalog ? catalog->clip(clipID) : nullptr;
    // A missing clip, or an fps that is zero, negative, infinite or NaN, counts as 60, so frame
    // steps stay finite and the loop cannot stand still.
    return clip && std::isfinite(clip->fps) && clip->fps > 0 ? clip->fps : 60.0;
}

// The returned span views the kept buffer. It holds until a call for another clip with exits
// refills that buffer, so use it at once and do not store it.
std::span<const int> TypingCompanion::typingLoopExitFrames(std::string_view keysClipID) {
    const auto& catalog = hub_.clipStage().catalog();
    const Diz77ClipInfo* clip = catalog ? catalog->clip(keysClipID) : nullptr;
    if (!clip || !clip->exits) return {};
    // Copied once per clip into a kept buffer, so the per-frame step allocates nothing.
    if (typingLoopExitsClipID_ != keysClipID) {
        typingLoopExitsClipID_ = std::string(keysClipID);
        typingLoopExits_.clear();
        for (const std::int64_t frame : *clip->exits) {
            // Frame numbers that are negative or too large for int are left out rather than
            // wrapped by the cast; the others keep their order.
            if (frame >= 0 && frame <= std::numeric_limits<int>::max()) typingLoopExits_.push_back(static_cast<int>(frame));
        }
    }
    return typingLoopExits_;
}

void TypingCompanion::scheduleNextTypingBlink(double now) {
    // Between 3 and 6 seconds ahead: a draw of 0.5 gives 4.5.
    nextTypingBlinkAt_ = now + 3.0 + 3.0 * hub_.services().random.nextUnit();
}

void TypingCompanion::noteTypingStageProgress(double now) {
    const auto state = companion_.state();
    // Progress counts only while the companion approaches or leaves. In other states this does
    // nothing, so the stage's steps may call it every frame without checking first.
    if (state == MacTypingCompanion::InternalState::approach || state == MacTypingCompanion::InternalState::leaving) {
        companion_.noteStageProgress(now);
    }
}

void TypingCompanion::resetTypingPerchShakeDetector() {
    // Clears the half-finished swing together with the past reversals, so movement from this
    // session cannot add up with later movement to a shake.
    hub_.windowPlaysFamily().typingPerchShakeDetector().currentDir = 0;
    hub_.windowPlaysFamily().typingPerchShakeDetector().swingDistance = 0;
    hub_.windowPlaysFamily().typingPerchShakeDetector().swingPeakSpeed = 0;
    hub_.windowPlaysFamily().typingPerchShakeDetector().reversalTimes.clear();
    hub_.windowPlaysFamily().typingPerchShakeDetector().isSustainedShake = false;
}

void TypingCompanion::releaseTypingMonitorFromStage() {
    MacTypingInputMonitor& monitor = directTypingMonitor();
    // Does nothing unless the stage was driving the monitor. The flag is dropped before the timer
    // is set, and only a running monitor gets its own sampling timer back.
    if (!monitor.externallyDriven()) return;
    monitor.setExternallyDriven(false);
    if (monitor.isRunning()) monitor.scheduleSampleTimer(monitor.currentSampleInterval());
}

void TypingCompanion::restoreTypingWatchRate() {
    MacTypingInputMonitor& monitor = directTypingMonitor();
    if (monitor.isRunning()) monitor.setSampleRate(typingWatchInterval());
}

double TypingCompanion::typingPointerScreenX() {
    // While the stage runs the monitor samples every frame; otherwise ask the pointer.
    MacTypingInputMonitor& monitor = directTypingMonitor();
    if (monitor.isRunning()) return monitor.cursorScreenLocation().x;
    if (typingPointer_) {
        if (const auto snapshot = typingPointer_->query()) return snapshot->location.x;
    }
    // NaN says that no position is known. A zero would read as a real place on the screen, and
    // followPointer gets this value directly.
    return std::numeric_limits<double>::quiet_NaN();
}

// Resets only what the stage shows and times. The companion's state, the pet's activity and the
// tracked row are left alone, so callers deal with those themselves.
void TypingCompanion::clearTypingStageShow() {
    // The props are gone and nothing of the session shows or runs any more.
    typingPropsOpacity_.set(0);
    typingFadeOutStartedAt_.reset();
    typingScrubTracker_.reset();
    typingFramePlayback_.reset();
    typingOnLoopSegment_ = false;
    typingLayeredActive_ = false;
    typingLayerTailFadeActive_ = false;
    typingBlinking_ = false;
    typingHoverWaitStartedAt_ = std::numeric_limits<double>::quiet_NaN();
    typingSessionStartedAt_ = std::numeric_limits<double>::quiet_NaN();
    typingLastPresentedLoopFrame_ = -1;
    // With the phase at none and no playback set, stepTypingStage draws nothing more; only its row
    // window check can still act.
    typingStepPhase_ = Phase::none;
}

bool TypingCompanion::FramePlayback::playsUnderLiveTail(Kind kind) {
    // There is no default case, so a compiler that checks enum switches can point out a new kind
    // that has not been sorted here. The final return covers values outside the enum.
    switch (kind) {
        case Kind::switchToMouse:
        case Kind::switchToKeys:
        case Kind::retractToKeys:
        case Kind::retractPaws: return true;
        case Kind::pawSegment:
        case Kind::pawsOn:
        case Kind::blink: return false;
    }
    return false;
}

}  // namespace nappaw
