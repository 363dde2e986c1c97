// The typing companion's events as work on the typing stage: the come-over, the paws going
// on, strikes, key taps, clicks and mode switches as short segments of the typing clips, the
// scrub's return before the switch to keys, the retract, the teardown after an abort and a
// sedentary reminder that waited for the session to end. A segment that cannot play never
// stalls the companion: paw actions are reported finished at once, switches complete at once.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/Log.hpp"
#include "base/RandomSource.hpp"
#include "characters/PetMarkLog.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "typing/MacMouseScrubTracker.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/reactions/Reactions.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using StagePhase = TypingCompanion::Phase;
using PlaybackKind = TypingCompanion::FramePlayback::Kind;

// startTypingSegment holds rates between 0.5 and 2.5, so this one sits exactly at the ceiling and
// a larger value would change nothing.
constexpr double kSegmentRate = 2.5;
constexpr double kStrikeRate = 1.8;
// A strike with another paw action queued behind it runs faster, so the backlog shortens while the
// user types quickly.
constexpr double kStrikeRateQueued = 2.2;
constexpr double kStrikeBlinkMinSeconds = 3.0;
constexpr double kStrikeBlinkMaxSeconds = 6.0;

// A mark line in one allocation: the mark log keeps its own copy of each line, and the events
// arrive within the motion frame.
std::string typingEventsMarkLine(std::initializer_list<std::string_view> parts) {
    // Two passes over the parts: the first adds up the length so that the appends in the second
    // never have to grow the string.
    std::size_t size = 0;
    for (const std::string_view part : parts) size += part.size();
    std::string line;
    line.reserve(size);
    for (const std::string_view part : parts) line += part;
    return line;
}

// The scrub glides back to its centre, faster the closer it is.
void beginScrubReturn(MacMouseScrubTracker& tracker) {
    tracker.returnStartU = tracker.pos;
    tracker.returnElapsed = 0;
    // The offset from the centre is doubled and capped at 1, so an offset of 0.5 or more takes the
    // full 0.18 s. An offset of 0.3 gives 0.18 * 0.6 = 0.108 s; one of 0.1 would give 0.036 s and
    // is lifted to 0.04, which also keeps the duration above zero when the scrub is already home.
    tracker.returnDuration = std::max(0.04, 0.18 * std::min(1.0, 2.0 * std::abs(tracker.pos - tracker.centerU())));
    tracker.vel = 0;
    tracker.returning = true;
}

}  // namespace

// Answers false while the catalog or its typing manifest is absent, so callers take their fallback
// clip or the path without a segment. It tells only that the manifest names the segment; whether
// its frames are decoded is a separate question for the overlay.
bool TypingCompanion::typingClipHasSegment(std::string_view clipID, std::string_view segment) const {
    const auto& catalog = hub_.clipStage().catalog();
    if (!catalog || !catalog->manifest.typingManifest) return false;
    const auto& segments = catalog->manifest.typingManifest->segmentsByClipID;
    const auto clip = segments.find(clipID);
    return clip != segments.end() && clip->second.find(segment) != clip->second.end();
}

// Reports a paw action as finished without a segment being played and feeds the events that follow
// straight back into handleTypingEvents. The sequence number taken when the event began guards it:
// if the companion has moved on to another action, or no paw is playing, reporting would finish
// the wrong one.
void TypingCompanion::typingNextPawAction(int seqAtStart, double t) {
    MacTypingCompanion& companion = companion_;
    if (companion.currentPawSeq() != seqAtStart || !companion.isPawPlaying()) return;
    handleTypingEvents(companion.emitPawAction(t), t);
}

void TypingCompanion::typingPawSegmentFailed(double t) {
    if (!typingActivePawSeq_) return;
    const int seq = *typingActivePawSeq_;
    // Cleared before the events are handled, because they may start the next paw segment and store
    // its number here; clearing afterwards would lose that number.
    typingActivePawSeq_.reset();
    MacTypingCompanion& companion = companion_;
    if (seq == companion.currentPawSeq() && companion.isPawPlaying()) handleTypingEvents(companion.emitPawAction(t), t);
}

// Works through the list in order, but the call can nest: finishing a paw action at once produces
// further events, which are handled completely before the next entry of the outer list. State read
// before such a call may therefore be out of date after it.
void TypingCompanion::handleTypingEvents(std::span<const MacTypingEvent> events, double t) {
    MacTypingCompanion& companion = companion_;
    const std::string_view keysClip = keysClipID(currentTypingTheme_);
    const std::string_view mouseClip = mouseClipID(currentTypingTheme_);
    const auto nextBlink = [&] { return t + hub_.services().random.uniform(kStrikeBlinkMinSeconds, kStrikeBlinkMaxSeconds); };

    for (const MacTypingEvent event : events) {
        // Read anew for each event, since an earlier entry in the same list may have moved the
        // sequence on.
        const int seqAtStart = companion.currentPawSeq();
        switch (event) {
            case MacTypingEvent::comeOver: {
                // Both flags count for one come-over only. They are copied and cleared before
                // anything can return, so the next come-over doesn't inherit them.
                const bool forced = typingComeOverWasForced_;
                const bool preserve = typingPreserveCurrentSpot_;
                typingComeOverWasForced_ = false;
                typingPreserveCurrentSpot_ = false;
                // The order of the tests matters: the random draw happens only when a climb is
                // permitted, and startTypingClimb comes last because it acts as well as answers.
                // If it declines, the ordinary come-over below still runs.
                if (!forced && !preserve && hub_.directCapabilities() && hub_.directCapabilities()->uiSteppingEnabled().value() &&
                    hub_.directCapabilities()->accessibilityGranted().value() &&
                    hub_.services().random.uniform(0.0, 1.0) < hub_.services().typingClimbChance && hub_.directPlayHubFamily().startTypingClimb()) {
                    return;  // the climb takes the pet; the rest of the list is dropped
                }
                typingComeOver(preserve, forced, typingTrackedRowWindowID_, t);
                break;
            }
            case MacTypingEvent::pawsOn:
                hub_.eventLog().append(typingEventsMarkLine({"typing: pawsOn (theme=", rawValue(currentTypingTheme_), ")"}));
                typingPropsOpacity_.set(1.0);
                // The phase is set before the segment starts because a segment played as a clip
                // plan carries no kind; finishTypingPlan decides what follows from this phase
                // alone.
                typingStepPhase_ = StagePhase::pawsOnPlaying;
                if (!startTypingSegment("k2", "pawsOn", PlaybackKind::pawsOn, kSegmentRate)) {
                    typingStepPhase_ = StagePhase::active;
                    enterTypingKeysRest(t);
                }
                break;
            case MacTypingEvent::strikeRight:
            case MacTypingEvent::strikeLeft:
                if (typingClipHasSegment(keysClip, "loop")) {
                    // The typing loop shows the keys: no segment of its own.
                    if (!typingBlinking_ && typingStepPhase_ == StagePhase::active) nextTypingBlinkAt_ = nextBlink();
                    // With a loop in the clip, the strike counts as done the moment it arrives, so
                    // quick typing cannot pile up behind an animation.
                    typingNextPawAction(seqAtStart, t);
                } else {
                    // Remembered outside the playback as well, since a clip plan has no room for
                    // the number and finishTypingPlan looks it up here.
                    typingActivePawSeq_ = companion.currentPawSeq();
                    typingBlinking_ = false;
                    // Each strike pushes the next blink 3 to 6 seconds ahead, so a blink doesn't
                    // cut into the typing.
                    nextTypingBlinkAt_ = nextBlink();
                    const double rate = companion.hasQueuedPaw() ? kStrikeRateQueued : kStrikeRate;
                    const std::string_view segment =
                        event == MacTypingEvent::strikeRight ? "strikeRight" : "strikeLeft";
                    const bool started = startTypingSegment(keysClip, segment, PlaybackKind::pawSegment, rate,
                                                            companion.currentPawSeq());
                    if (!started) typingPawSegmentFailed(t);
                }
                break;
            case MacTypingEvent::tapKey: {
                typingBlinking_ = false;
                // The theme's own mouse clip is preferred; k3 stands in when that clip has no such
                // segment.
                const std::string_view tapClip = typingClipHasSegment(mouseClip, "tapKey") ? mouseClip : "k3";
                if (!companion.isTapActive()) {
                    typingNextPawAction(seqAtStart, t);
                } else if (hub_.clipStage().typingOverlay().hasTypingFrames(tapClip) &&
                           typingClipHasSegment(tapClip, "tapKey")) {
                    // The stage's tap step animates it.
                    typingNextPawAction(seqAtStart, t);
                } else {
                    // Reached when the tap's frames are not decoded or the segment is missing.
                    // startTypingSegment then tries a clip plan, and if that fails too the action
                    // is reported finished.
                    typingActivePawSeq_ = companion.currentPawSeq();
                    if (!startTypingSegment(tapClip, "tapKey", PlaybackKind::pawSegment, kSegmentRate,
                                            companion.currentPawSeq())) {
                        typingPawSegmentFailed(t);
                    }
                }
                break;
            }
            case MacTypingEvent::mousePress: {
                // A click always gets a segment of its own, even where strikes are covered by the
                // loop. Its end arrives through finishTypingPawSegment, which goes back to the
                // scrub when no further events follow.
                typingActivePawSeq_ = companion.currentPawSeq();
                typingBlinking_ = false;
                const std::string_view clickClip = typingClipHasSegment(mouseClip, "mouseClick") ? mouseClip : "k3";
                if (!startTypingSegment(clickClip, "mouseClick", PlaybackKind::pawSegment, kSegmentRate,
                                        companion.currentPawSeq())) {
                    typingPawSegmentFailed(t);
                }
                break;
            }
            case MacTypingEvent::pushLeft:
            case MacTypingEvent::pushRight:
                // The scrub follows the pointer; nothing of their own to show.
                typingNextPawAction(seqAtStart, t);
                break;
            case MacTypingEvent::toMouse:
                hub_.eventLog().append(typingEventsMarkLine({"typing: mode -> mouse (theme=", rawValue(currentTypingTheme_), ")"}));
                if (typingLayeredActive_) {
                    // The layered tail is asked to rejoin before the switch starts, while the keys
                    // set is still the one showing.
                    typingLayerClocks_.requestRejoin();
                    // The session start is NaN until layers have first been activated; the log
                    // then shows 0 rather than NaN.
                    const double since = std::isnan(typingSessionStartedAt_) ? 0.0 : t - typingSessionStartedAt_;
                    hub_.eventLog().append(typingEventsMarkLine(
                        {"typingLayer: rejoin t=", typingFixed(std::max(0.0, since), 3), " reason=toMouse"}));
                }
                typingStepPhase_ = StagePhase::switchingMode;
                // A paw segment cut short by the switch must not be reported later, so its number
                // is forgotten here.
                typingActivePawSeq_.reset();
                typingBlinking_ = false;
                if (!startTypingSegment("k4", "toMouse", PlaybackKind::switchToMouse, kSegmentRate)) {
                    (void)companion.completeModeSwitch();  // its events are dropped
                    typingStepPhase_ = StagePhase::active;
                    startMouseScrub();
                }
                break;
            case MacTypingEvent::toKeys:
                typingActivePawSeq_.reset();
                typingBlinking_ = false;
                if (typingScrubTracker_) {
                    MacMouseScrubTracker& tracker = *typingScrubTracker_;
                    // The switch clip begins from the centred mouse pose, so a scrub on another
                    // frame glides home first. The pending flag tells finishScrubReturn to start
                    // the switch then; the companion's own mode switch stays open until that time.
                    if (tracker.currentFrame != tracker.centerFrame()) {
                        beginScrubReturn(tracker);
                        typingPendingReturnToKeys_ = true;
                        typingStepPhase_ = StagePhase::returningScrubToCenter;
                        break;  // the switch follows when the scrub arrives
                    }
                    // The frame already matches, but the position may still be a fraction off the
                    // centre, so it is set exactly and any glide in progress is ended.
                    tracker.pos = tracker.centerU();
                    tracker.returning = false;
                }
                typingStepPhase_ = StagePhase::switchingMode;
                if (!startTypingSegment("k4", "toKeys", PlaybackKind::switchToKeys, kSegmentRate)) {
                    // The companion may have left its switching phase by now; completing a switch
                    // is only asked for while one is open.
                    if (companion.phase() == MacTypingPhase::switching) (void)companion.completeModeSwitch();
                    typingStepPhase_ = StagePhase::active;
                    enterTypingKeysRest(t);
                }
                break;
            case MacTypingEvent::pawsRest:
                enterTypingKeysRest(t);
                break;
            case MacTypingEvent::retract:
                CategoryLogger::typing().log("typing: retract (naturalCooldown=" +
                                             typingFixed(companion.params().typingNaturalCooldownSeconds, 0) + "s)");
                typingActivePawSeq_.reset();
                typingBlinking_ = false;
                beginTypingRetract(t);
                break;
            case MacTypingEvent::aborted: {
                const std::string reason = companion.lastAbortReason().value_or("unknown");
                // Only the cooldown phase has a remaining time worth logging; any other phase logs
                // 0.
                const double cooldown =
                    companion.phase() == MacTypingPhase::cooldown ? std::max(0.0, companion.cooldownRemaining(t)) : 0.0;
                CategoryLogger::typing().log("typing: aborted (reason=" + reason +
                                             ", cooldown=" + typingFixed(cooldown, 0) + "s)");
                // The origin and the current kind are both taken before the teardown, so nothing
                // it changes can affect them.
                const Activity origin = typingOriginActivity_;
                const K kind = hub_.activity().value().kind;
                // A pet that is held, falling or hidden gets the immediate teardown, which stops a
                // typing plan outright; otherwise the plan may run on to its next exit.
                teardownTypingStage(kind == K::scruffHeld || kind == K::falling || hub_.isPlaygroundHidden());
                // The activity is read again after the teardown. Only a pet still marked as typing
                // goes back to where it came from; one that was picked up or is falling keeps its
                // new activity.
                if (hub_.activity().value().kind == K::typingCompanion) {
                    hub_.setActivity(origin);
                    hub_.refreshExecutionPowerState();
                }
                break;
            }
            case MacTypingEvent::reminderNow:
                if (const std::optional<int> pending = hub_.pendingTypingDeferredSedentaryMinutes()) {
                    const int minutes = *pending;
                    // Cleared before the reaction starts, so a second reminderNow raised during it
                    // finds nothing and the reminder is shown once.
                    hub_.clearPendingTypingDeferredSedentaryMinutes();
                    hub_.reactionsFamily().handleSedentaryReached(minutes);
                }
                break;
        }
    }
}

}  // namespace nappaw
