// The typing stage's pieces: a segment of a typing clip played as frames (or, when its frames
// are not decoded, as a clip plan), what follows when a playback or a typing plan ends, the
// keys at rest and in their loop, the layered keys set, the mouse scrub, the retract and the
// props' fade-out, the teardown, and the two window checks while the pet types on a window.
#include <algorithm>
#include <cmath>
#include <string>

#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "typing/MacTypingSpaceLatch.hpp"
#include "windows/PerchWindowCandidate.hpp"
#include "windows/WindowPerchTracker.hpp"
#include "world/WorldHub.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using Phase = TypingCompanion::Phase;
using PlaybackKind = TypingCompanion::FramePlayback::Kind;
using PlanKind = Diz77ClipPlan::Kind;

constexpr double kPieceSegmentMinRate = 0.5;
constexpr double kPieceSegmentMaxRate = 2.5;
// Transitions and the retract run at the fastest rate so the paws keep up with the user.
constexpr double kPieceTransitionRate = 2.5;
// A clip plan fallback never outruns the interrupt fast-forward cap, nor drops below 1×.
constexpr double kPiecePlanCapFloor = 1.0;
// Used when the tuning's cap is missing or not finite.
constexpr double kPiecePlanCapDefault = 2.5;
// How long the scrub takes back to its centre before a switch or a retract.
constexpr double kPieceScrubReturnSeconds = 0.18;
// The fade-out starts a frame late, so the last paw frame is seen before it goes.
constexpr double kPieceFadeOutDelaySeconds = 0.034;
// Row windows: the pet's feet stand this far (bodies) below its centre; the row counts this
// much wider on every side.
constexpr double kPieceFeetBelowBodies = 0.44;
constexpr double kPieceRowSlackPt = 16;

// NaN passes through std::clamp unchanged, because each comparison with it is false, so it is
// replaced by the lower bound first. With bounds 0.5 and 2.5, a rate of 4 becomes 2.5 and NaN
// becomes 0.5. The lower bound must not exceed the upper one.
double heldSegmentRate(double rate, double low, double high) { return std::isnan(rate) ? low : std::clamp(rate, low, high); }

// The edges count as inside. With a slack of 16, a window from x = 100 to x = 500 accepts feet
// from 84 to 516.
bool rowHoldsFeet(const Rect& r, double grow, Point p) {
    return p.x >= r.minX() - grow && p.x <= r.maxX() + grow && p.y >= r.minY() - grow && p.y <= r.maxY() + grow;
}

}  // namespace

// MARK: - Segments

bool TypingCompanion::startTypingSegment(std::string_view clipID, std::string_view segmentName,
                                         FramePlayback::Kind kind, double rate, int pawSeq) {
    // Starts the segment and returns true, or returns false so that the caller can finish the step
    // by itself. Callers set typingStepPhase_, and for paw actions typingActivePawSeq_, before
    // calling: decoded frames end in finishTypingPlayback by kind, while a clip plan ends in
    // finishTypingPlan, which has only those two fields to go by.
    const Diz77TypingManifest* manifest = typingManifest();
    if (!manifest) return false;
    const auto segment = manifest->segment(clipID, segmentName);
    if (!segment) return false;
    const double heldAt = heldSegmentRate(rate, kPieceSegmentMinRate, kPieceSegmentMaxRate);
    if (!hub_.clipStage().typingOverlay().hasTypingFrames(clipID)) {
        // An older frame playback must not go on beside the plan, or both would report an end.
        typingFramePlayback_.reset();
        return playTypingSegmentAsClip(clipID, segmentName, true, heldAt);
    }
    const int from = static_cast<int>(segment->from);
    const int to = static_cast<int>(segment->to);
    FramePlayback playback;
    playback.clipID = std::string(clipID);
    playback.startFrame = from;
    playback.endFrame = to;
    // A reversed segment keeps from and to in manifest order and merely starts at the far end: 10
    // to 18 reversed begins on frame 18.
    playback.currentFrame = segment->reverse ? to : from;
    // The count is of steps, not frames: 10 to 18 leaves 8. A single-frame segment has none left,
    // and a range whose end lies before its start is held to 1 so that the count never goes
    // negative.
    playback.remainingFrames = from == to ? 0.0 : static_cast<double>(std::max(1, to - from));
    playback.reverse = segment->reverse;
    playback.fps = typingClipFps(clipID);
    playback.rate = heldAt;
    playback.kind = kind;
    playback.pawSeq = pawSeq;
    const int first = static_cast<int>(playback.currentFrame);
    typingFramePlayback_ = std::move(playback);
    // When the clip is drawn without a tail, the tail of the keys set keeps moving behind it,
    // taken at the whole frame its clock has reached. Otherwise the clip's frames are shown by
    // themselves, tail included.
    if (typingLayeredActive_ && FramePlayback::playsUnderLiveTail(kind) &&
        hub_.clipStage().typingOverlay().hasNoTailFrames(clipID)) {
        hub_.clipStage().typingOverlay().showTypingTransition(
            clipID, first, keysClipID(currentTypingTheme_),
            static_cast<int>(std::floor(typingLayerClocks_.state().tailCursor)));
    } else {
        hub_.clipStage().typingOverlay().showTypingFrame(clipID, first);
    }
    return true;
}

// The way to show a segment whose frames are not decoded: one clip step, checked with canPlay and
// then requested from the hub. It returns false when the segment is unknown, cannot be played or
// is refused, and it leaves the phase to the caller.
bool TypingCompanion::playTypingSegmentAsClip(std::string_view clipID, std::string_view segmentName, bool holdLastFrame,
                                              double rate) {
    const Diz77TypingManifest* manifest = typingManifest();
    if (!manifest) return false;
    const auto segment = manifest->segment(clipID, segmentName);
    if (!segment) return false;
    double cap = hub_.services().params.value("interruptFastForwardMaxRate");
    if (!std::isfinite(cap)) cap = kPiecePlanCapDefault;
    // The tuned cap is itself held between 1 and 2.5: a tuning of 0.4 acts as 1, and one of 1.5
    // slows a transition asked for at 2.5 down to 1.5. Since the cap never falls under 1, it stays
    // above the minimum rate of 0.5, as heldSegmentRate needs.
    cap = std::clamp(cap, kPiecePlanCapFloor, kPieceSegmentMaxRate);
    Diz77ClipStep step;
    step.clip = std::string(clipID);
    step.startFrame = segment->from;
    step.loops = false;
    // A segment of one frame would make an empty range. It becomes a one-frame step at rate 0, a
    // still pose: frame 7 to 7 turns into 7 to 8.
    if (segment->from == segment->to) {
        step.endFrame = segment->from + 1;
        step.rate = 0;
        step.reverse = false;
    } else {
        step.endFrame = segment->to;
        step.rate = static_cast<float>(heldSegmentRate(rate, kPieceSegmentMinRate, cap));
        step.reverse = segment->reverse;
    }
    ClipPlanOptions options;
    options.underlay = CharacterState::idle;
    // The retract is the segment after which the pet sits without its props, so it alone asks for
    // the sitting end.
    options.endsInSit = segmentName == "retract";
    options.holdsLastFrame = holdLastFrame;
    // The plan repeats the options because canPlay judges a plan while requestClip takes steps and
    // options. The two must stay equal, or the check would pass something other than what is
    // requested.
    Diz77ClipPlan plan;
    plan.kind = PlanKind::typing;
    plan.steps = {step};
    plan.underlay = options.underlay;
    plan.endsInSit = options.endsInSit;
    plan.holdsLastFrame = options.holdsLastFrame;
    if (!hub_.clipStage().canPlay(plan)) return false;
    return hub_.requestClip(PlanKind::typing, plan.steps, options, ClipRequestStart::play(SeamlessInterruptPriority::ambient));
}

// MARK: - Ends of playbacks and plans

void TypingCompanion::finishTypingPlayback(const FramePlayback& playback, double now) {
    // Cleared first, since the handlers below may start the next segment and store it here. The
    // playback argument is still read afterwards, so it must not refer to the object held in
    // typingFramePlayback_.
    typingFramePlayback_.reset();
    switch (playback.kind) {
        case PlaybackKind::pawSegment: finishTypingPawSegment(playback.pawSeq, now); break;
        case PlaybackKind::pawsOn:
            typingStepPhase_ = Phase::active;
            // If the user has typed during the entrance, a paw action is already playing and the
            // rest pose would cover it.
            if (!companion_.isPawPlaying()) enterTypingKeysRest(now);
            break;
        case PlaybackKind::blink:
            typingBlinking_ = false;
            // A blink may end after a switch or retract has begun; the rest pose is right only
            // while the stage is active.
            if (!companion_.isPawPlaying() && typingStepPhase_ == Phase::active) enterTypingKeysRest(now);
            break;
        case PlaybackKind::switchToMouse: {
            typingStepPhase_ = Phase::active;
            // The keys loop and its layers end with the keys. Clearing the loop flag makes a later
            // return start the loop afresh instead of resuming an old cursor.
            typingOnLoopSegment_ = false;
            typingLayeredActive_ = false;
            typingLastPresentedLoopFrame_ = -1;
            const MacTypingEventList events = companion_.completeModeSwitch();
            // The scrub is in place before the events are handled, so a click among them replaces
            // the scrub frame and not the other way round.
            startMouseScrub();
            if (!events.empty()) handleTypingEvents(events, now);
            break;
        }
        case PlaybackKind::switchToKeys: {
            typingStepPhase_ = Phase::active;
            typingScrubTracker_.reset();
            const MacTypingEventList events = companion_.completeModeSwitch();
            // Events waiting from the switch, such as a strike, decide what is shown; the rest
            // pose is entered only when there are none.
            if (!events.empty()) {
                handleTypingEvents(events, now);
            } else {
                enterTypingKeysRest(now);
            }
            break;
        }
        case PlaybackKind::retractToKeys: startTypingRetractPaws(now); break;
        case PlaybackKind::retractPaws: beginPropsFadeOut(now); break;
    }
}

// Only the segment the companion still counts as current may report its end. If segment 7 ends
// when the companion is at 8, nothing is emitted for it, and a stored number 8 stays as it is.
void TypingCompanion::finishTypingPawSegment(int seq, double now) {
    if (typingActivePawSeq_ == seq) typingActivePawSeq_.reset();
    MacTypingEventList events;
    if (seq == companion_.currentPawSeq() && companion_.isPawPlaying()) {
        events = companion_.emitPawAction(now);
    }
    if (!events.empty()) {
        // In mouse mode with nothing more to do, the paw goes back to following the pointer. In
        // keys mode no new pose is set here.
        handleTypingEvents(events, now);
    } else if (companion_.currentMode() == MacTypingMode::mouse) {
        startMouseScrub();
    }
}

// The step shared by the routes out of mouse mode, once the paw is back at the keys. The scrub is
// dropped first, and if the paws cannot be shown leaving, the fade-out starts at once, so a
// retract always gets on to its end.
void TypingCompanion::startTypingRetractPaws(double now) {
    typingScrubTracker_.reset();
    typingStepPhase_ = Phase::retractingPaws;
    if (!startTypingSegment("k2", "retract", PlaybackKind::retractPaws, kPieceTransitionRate)) beginPropsFadeOut(now);
}

void TypingCompanion::finishTypingPlan() {
    const double t = hub_.now();
    // The counterpart of finishTypingPlayback for segments played as clip plans. A plan knows
    // neither kind nor sequence number, so the current phase tells which step has just ended.
    switch (typingStepPhase_) {
        case Phase::pawsOnPlaying:
            typingStepPhase_ = Phase::active;
            if (!companion_.isPawPlaying()) enterTypingKeysRest(t);
            break;
        case Phase::active:
            if (typingActivePawSeq_) {
                const int seq = *typingActivePawSeq_;
                // Taken out before finishing, because the events that follow may store the number
                // of the next paw action.
                typingActivePawSeq_.reset();
                finishTypingPawSegment(seq, t);
            }
            break;
        case Phase::switchingMode: {
            typingStepPhase_ = Phase::active;
            // The switch is completed before the mode is read, and the stage is settled for that
            // mode before the events run, so they build on the new pose.
            const MacTypingEventList events = companion_.completeModeSwitch();
            if (companion_.currentMode() == MacTypingMode::mouse) {
                startMouseScrub();
            } else {
                typingScrubTracker_.reset();
                enterTypingKeysRest(t);
            }
            if (!events.empty()) handleTypingEvents(events, t);
            break;
        }
        case Phase::retractingToKeys: startTypingRetractPaws(t); break;
        case Phase::retractingPaws: beginPropsFadeOut(t); break;
        // These phases move on by other means than the end of a plan, so a plan ending during one
        // of them changes nothing.
        case Phase::none:
        case Phase::fadingInProps:
        case Phase::returningScrubToCenter:
        case Phase::fadingOutProps: break;
    }
}

// MARK: - Keys at rest and in their loop

void TypingCompanion::enterTypingKeysRest(double now) {
    hub_.setFacingLeft(false);
    if (companion_.currentMode() == MacTypingMode::mouse) {
        // Rest in mouse mode means the scrub at its centre: an existing scrub glides there, and a
        // new one is made only if none exists. The blink is still scheduled below.
        if (typingScrubTracker_) {
            typingScrubTracker_->beginReturn(kPieceScrubReturnSeconds);
        } else {
            startMouseScrub();
        }
    } else {
        const std::string_view keys = keysClipID(currentTypingTheme_);
        const Diz77TypingManifest* manifest = typingManifest();
        const auto loop = manifest ? manifest->segment(keys, "loop") : std::nullopt;
        const bool decoded = hub_.clipStage().typingOverlay().hasTypingFrames(keys);
        // A loop already entered resumes at its cursor, so coming back from a blink or a strike
        // doesn't jump to the first frame.
        if (typingOnLoopSegment_ && decoded && loop) {
            // Rounding can land outside the segment and NaN cannot be rounded meaningfully, hence
            // the substitute and the clamp. For a loop from 12 to 40, a cursor of 27.6 shows 28,
            // and NaN becomes 0 and then 12.
            const int frame = static_cast<int>(std::clamp<std::int64_t>(
                std::llround(std::isfinite(typingLoopCursorFrame_) ? typingLoopCursorFrame_ : 0.0), loop->from,
                loop->to));
            typingLastPresentedLoopFrame_ = frame;
            if (typingLayeredActive_) {
                const auto& clocks = typingLayerClocks_.state();
                hub_.clipStage().typingOverlay().showTypingLayers(keys, frame,
                                                                  static_cast<int>(std::floor(clocks.tailCursor)),
                                                                  static_cast<int>(std::llround(clocks.headCursor)));
            } else {
                hub_.clipStage().typingOverlay().showTypingFrame(keys, frame);
            }
        } else if (enterTypingLoop(now)) {
            return;
        } else if (const auto rest = manifest ? manifest->segment(keys, "restKeys") : std::nullopt; decoded && rest) {
            // Without a usable loop the pet holds the first frame of restKeys; if the frames are
            // not decoded, the same segment is asked for as a clip plan below.
            hub_.clipStage().typingOverlay().showTypingFrame(keys, static_cast<int>(rest->from));
        } else {
            playTypingSegmentAsClip(keys, "restKeys", true, 1.0);
        }
    }
    scheduleNextTypingBlink(now);
}

// Enters the loop at its first frame. It needs at least two frames and decoded images; otherwise
// it returns false with no state changed and the caller falls back to the rest pose. On success it
// schedules the blink itself, which is why enterTypingKeysRest returns straight after it.
bool TypingCompanion::enterTypingLoop(double now) {
    const std::string_view keys = keysClipID(currentTypingTheme_);
    const Diz77TypingManifest* manifest = typingManifest();
    const auto loop = manifest ? manifest->segment(keys, "loop") : std::nullopt;
    if (!loop || loop->from >= loop->to || !hub_.clipStage().typingOverlay().hasTypingFrames(keys)) return false;
    const int from = static_cast<int>(loop->from);
    typingOnLoopSegment_ = true;
    typingLoopCursorFrame_ = from;
    typingLastPresentedLoopFrame_ = from;
    // With layers, the body starts at the loop's first frame and the tail and head at frame 0;
    // without them, the complete frame is shown.
    if (activateTypingLayers(keys, false, now)) {
        hub_.clipStage().typingOverlay().showTypingLayers(keys, from, 0, 0);
    } else {
        hub_.clipStage().typingOverlay().showTypingFrame(keys, from);
    }
    scheduleNextTypingBlink(now);
    return true;
}

// Turns on the separately clocked tail and head for a keys clip. Each false return leaves the
// caller to show complete frames, so layers are an extra that the loop can do without.
bool TypingCompanion::activateTypingLayers(std::string_view keysClipID, bool typing, double now) {
    if (!typingLayerClocks_.params().typingLayersEnabled) {
        typingLayeredActive_ = false;
        return false;
    }
    const Diz77TypingManifest* manifest = typingManifest();
    const Diz77TypingLayersManifest::SetSpec* set = nullptr;
    if (manifest && manifest->layersManifest) {
        const auto& sets = manifest->layersManifest->setsByClipID;
        if (const auto it = sets.find(keysClipID); it != sets.end()) set = &it->second;
    }
    if (!set) {
        // The loop may be entered many times in a session, so the missing set is logged just once.
        if (!typingLayersFallbackLogged_) {
            typingLayersFallbackLogged_ = true;
            hub_.eventLog().append(typingLayerMissingSetLogLine(keysClipID));
        }
        typingLayeredActive_ = false;
        return false;
    }
    if (!hub_.clipStage().typingOverlay().hasTypingLayerFrames(keysClipID)) return false;
    // Stamped at the first activation and kept at later ones, so times in the layer log count from
    // the start of the session.
    if (std::isnan(typingSessionStartedAt_)) typingSessionStartedAt_ = now;
    typingLayerClocks_.activate(TypingLayerActivation{.tailFrameCount = set->tail.frames,
                                                      .headSpec = set->head.layerSpec,
                                                      .typing = typing,
                                                      .tailFps = set->tail.fps,
                                                      .now = now});
    typingLayeredActive_ = true;
    typingLayerTailFadeActive_ = false;
    // NaN marks that no hover wait is running. The loop phase on the next line is set from the
    // same flag, and the two must agree.
    typingHoverWaitStartedAt_ = typing ? std::numeric_limits<double>::quiet_NaN() : now;
    typingPrevLoopPhase_ = typing ? MacTypingLoopPhase::typing : MacTypingLoopPhase::hoverWait;
    hub_.eventLog().append(
        typingLayerActiveSetLogLine(set->set, set->tail.frames, set->head.frames, set->head.layerSpec.hasP2Acting));
    return true;
}

// MARK: - Mouse scrub

void TypingCompanion::startMouseScrub() {
    const Diz77TypingManifest* manifest = typingManifest();
    if (!manifest) return;
    const std::string_view mouse = mouseClipID(currentTypingTheme_);
    const auto scrub = manifest->segment(mouse, "scrub");
    if (!scrub) return;
    // The manifest may give the scrub in either direction. A scrub from 30 to 10 gives lo = 10 and
    // hi = 30, and a listed centre of 35 is pulled in to 30; without a listed centre, the lowest
    // frame serves.
    const int lo = static_cast<int>(std::min(scrub->from, scrub->to));
    const int hi = static_cast<int>(std::max(scrub->from, scrub->to));
    const auto centre = manifest->scrubCenterByClipID.find(mouse);
    const bool hasCentre = centre != manifest->scrubCenterByClipID.end();
    const int centreFrame = hasCentre ? static_cast<int>(std::clamp<std::int64_t>(centre->second, lo, hi)) : lo;
    MacMouseScrubTracker tracker(lo, hi, centreFrame, !hasCentre);
    // The tracker jumps to the pointer before its first frame is shown, so the paw doesn't start
    // at the centre and then leap.
    const int frame = tracker.snapToPointer(true, typingPointerScreenX());
    typingScrubTracker_ = std::move(tracker);
    if (!hub_.clipStage().typingOverlay().showTypingFrame(mouse, frame))
        hub_.clipStage().typingOverlay().scrub(mouse, frame);
}

void TypingCompanion::showMouseScrubFrame(int frame) {
    const std::string_view mouse = mouseClipID(currentTypingTheme_);
    // Decoded frames come first. Failing that, a clip already on show is only moved to the frame,
    // and the scrub is set up anew just when another clip is showing.
    if (hub_.clipStage().typingOverlay().showTypingFrame(mouse, frame)) return;
    if (hub_.clipStage().typingOverlay().isShowingClip(mouse)) {
        hub_.clipStage().typingOverlay().seekScrubFrame(frame);
    } else {
        hub_.clipStage().typingOverlay().scrub(mouse, frame);
    }
}

// MARK: - Retract and fade-out

void TypingCompanion::beginTypingRetract(double now) {
    // From mouse mode the way out has four steps: the scrub glides home, the paw goes to the keys,
    // the paws retract and the props fade. From keys mode it starts at the third. Any step that
    // cannot play is passed over. The running playback is dropped first, so its end cannot set off
    // something in the middle.
    typingFramePlayback_.reset();
    if (typingLayeredActive_) {
        typingLayerClocks_.requestRejoin();
        logTypingLayerEvents({TypingLayerEvent{.kind = "rejoin", .detail = "reason=retract", .timestamp = now}}, now);
    }
    if (companion_.currentMode() == MacTypingMode::mouse) {
        // Set before the glide so that finishScrubReturn knows a retract is waiting. If
        // beginReturn starts no glide, the flag is taken back and the next step begins at once.
        typingPendingRetractAfterMouse_ = true;
        if (typingScrubTracker_ && typingScrubTracker_->beginReturn(kPieceScrubReturnSeconds)) {
            typingStepPhase_ = Phase::returningScrubToCenter;
            return;
        }
        typingPendingRetractAfterMouse_ = false;
        typingStepPhase_ = Phase::retractingToKeys;
        if (startTypingSegment("k4", "toKeys", PlaybackKind::retractToKeys, kPieceTransitionRate)) return;
        typingScrubTracker_.reset();
        typingStepPhase_ = Phase::retractingPaws;
    } else {
        typingScrubTracker_.reset();
        typingStepPhase_ = Phase::retractingPaws;
    }
    if (!startTypingSegment("k2", "retract", PlaybackKind::retractPaws, kPieceTransitionRate)) beginPropsFadeOut(now);
}

void TypingCompanion::finishScrubReturn(double now) {
    // The retract is tested before the switch to keys: if it arrives while a switch is waiting for
    // the same glide, leaving wins and the switch is not played.
    if (typingPendingRetractAfterMouse_) {
        typingPendingRetractAfterMouse_ = false;
        typingStepPhase_ = Phase::retractingToKeys;
        if (startTypingSegment("k4", "toKeys", PlaybackKind::retractToKeys, kPieceTransitionRate)) return;
        startTypingRetractPaws(now);
    } else if (typingPendingReturnToKeys_) {
        typingPendingReturnToKeys_ = false;
        typingStepPhase_ = Phase::switchingMode;
        if (startTypingSegment("k4", "toKeys", PlaybackKind::switchToKeys, kPieceTransitionRate)) return;
        companion_.completeModeSwitch();  // its events are dropped: the paws are already home
        typingStepPhase_ = Phase::active;
        enterTypingKeysRest(now);
    } else {
        typingStepPhase_ = Phase::active;
    }
}

void TypingCompanion::beginPropsFadeOut(double now) {
    typingFramePlayback_.reset();
    typingPropsOpacity_.set(1);
    const auto& clocks = typingLayerClocks_.state();
    // The tail fades by itself only if it is really away from its start: layers on, a k2 clip
    // without a tail, no rejoin locked, more than one frame and a cursor past 1. A cursor of 5.2
    // in a 12-frame tail qualifies, one of 0.6 doesn't.
    typingLayerTailFadeActive_ = typingLayeredActive_ && hub_.clipStage().typingOverlay().hasNoTailFrames("k2") &&
                                 !clocks.tailRejoinLocked && clocks.tailFrameCount > 1 && clocks.tailCursor > 1;
    // Frames and clip plans end differently: the frame layer is hidden, while a plan holding its
    // last frame has to be reset to let go of it.
    if (hub_.clipStage().isTypingFrameLayerActive().value()) {
        hub_.clipStage().typingOverlay().hideTypingLayers(false, typingLayerTailFadeActive_);
    } else if (hub_.clipStage().phase().value() == Diz77ClipStage::Phase::holding) {
        hub_.clipStage().resetPlayback(false);
    }
    typingFadeOutStartedAt_ = now + kPieceFadeOutDelaySeconds;
    typingStepPhase_ = Phase::fadingOutProps;
}

// MARK: - Teardown

void TypingCompanion::teardownTypingStage(bool immediate) {
    // Ends the stage from any phase. The generation numbers move on, so work begun earlier that
    // compares its number finds it out of date. The waking flag is saved before it is cleared, as
    // the last step needs it.
    ++typingEntryGeneration_;
    const bool wasWaking = typingSleepWaking_;
    typingSleepWaking_ = false;
    ++typingSleepWakeGeneration_;
    typingSleepStayReacting_ = false;
    typingSleepStayBubbleTask_.cancel();
    typingSleepStayBubbleTask_ = {};

    clearTypingStageShow();
    // Pending steps are forgotten together; one left set would make a later session's scrub return
    // start a switch or retract nobody asked for.
    typingActivePawSeq_.reset();
    typingPendingReturnToKeys_ = false;
    typingPendingRetractAfterMouse_ = false;
    typingTrackedRowWindowID_.reset();

    // The latch lets go of its window; a desktop change it noted still counts.
    hub_.windowPlaysFamily().typingSpaceLatch().isLatchedOffSpace = false;
    hub_.windowPlaysFamily().typingSpaceLatch().latchedWindowID.reset();
    resetTypingPerchShakeDetector();

    // The monitor lets go before the motion loop is asked to stop, so it no longer counts as a
    // reason to keep the loop running; the slower watch rate comes after that.
    releaseTypingMonitorFromStage();
    hub_.stopMotionLoopIfIdle();
    restoreTypingWatchRate();

    hub_.clipStage().typingOverlay().hideTypingLayers(immediate, false);
    const auto& plan = hub_.clipStage().activePlan();
    // Noted before anything is stopped. Clips that belong to another kind of plan are left
    // playing.
    const bool typingPlan = plan && plan->kind == PlanKind::typing;
    if (immediate) {
        if (typingPlan) hub_.stopPlannedClips();
    } else {
        hub_.clipStage().typingOverlay().purgeTypingCaches();
        // A typing plan first tries to yield to the user's action; only if that is declined is it
        // told to stop at its next exit.
        if (typingPlan && !hub_.yieldConductorActionToUser(SeamlessInterruptPriority::user)) {
            hub_.clipStage().interruptAtNextExit(SeamlessInterruptPriority::user, false, {});
        }
    }

    // Finishes a wake-up that the typing session began, but only if the presence is still waking;
    // a state set by someone else in the meantime stays.
    if (wasWaking && hub_.director().presence().value() == PelkoPresence::waking) hub_.director().setPresence(PelkoPresence::awake);
}

// MARK: - Window checks

bool TypingCompanion::isTypingRowWindowValid(const PerchWindowSnapshot& snapshot, std::uint32_t windowID, double now) {
    // Decides whether the window that holds the typed row can still carry the pet. Only a visible
    // window is compared with the pet's position; the other cases are judged by kind and by the
    // space latch.
    switch (snapshot.kind) {
        case PerchWindowSnapshot::Kind::visible: {
            hub_.windowPlaysFamily().typingSpaceLatch().windowBecameFront(windowID, now);
            // The y axis points down, so the feet lie at a larger y than the centre. A pet of size
            // 200 centred at y = 500 has its feet at 588, and that point is tested against the
            // widened window.
            const Point p = hub_.petPos().value();
            return rowHoldsFeet(snapshot.rect, kPieceRowSlackPt, {p.x, p.y + kPieceFeetBelowBodies * hub_.petSize()});
        }
        // A covered window still exists, so the session goes on without a position check.
        case PerchWindowSnapshot::Kind::occluded: return true;
        case PerchWindowSnapshot::Kind::minimized:
            // A window on another desktop can look minimized. The latch tells the two apart, and
            // only one it holds as off this desktop stays valid.
            return hub_.windowPlaysFamily().typingSpaceLatch().disposition(windowID, now) ==
                   MacTypingSpaceLatch::MinimizedDisposition::latchedOffSpace;
        case PerchWindowSnapshot::Kind::closedOrHidden: hub_.windowPlaysFamily().typingSpaceLatch().release(windowID); return false;
    }
    return false;
}

bool TypingCompanion::isTypingWindowPerchIntact(const Activity& activity) {
    // Stricter than the row check: the pet must be perched and the window visible, so a covered
    // window already counts as lost here.
    if (activity.kind != K::windowPerched || !hub_.activeWindowPerch()) return false;
    return hub_.perchTracker().windowSnapshot(hub_.activeWindowPerch()->windowID, hub_.quartzSpace()).kind ==
           PerchWindowSnapshot::Kind::visible;
}

}  // namespace nappaw
