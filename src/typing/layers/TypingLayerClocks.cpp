/*
 * Advances two frame cursors per tick: a tail that loops at a varying rate and a head that drifts,
 * blinks, glances and dozes. Input calls record key times, queue glances or switch the head's
 * mode; step then moves the tail, runs the head's state machine and returns frames and events. A
 * rejoin request leads the tail to frame 0 and the head to neutralFrom, and a key cancels it. Call
 * activate for a clip set before stepping it, since it fills the frame counts and the first
 * deadlines.
 */
#include "typing/layers/TypingLayerClocks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace nappaw {

namespace {

// A tick longer than this is a stall; the layers must not leap.
constexpr double kMaxTickSeconds = 0.1;
// The tail rate stays between these bounds; the lower one keeps the tail moving even with an idle
// rate of 0.
constexpr double kMaxTailRate = 2.5;
constexpr double kMinTailFloor = 0.05;
// A key counts into a burst for this long.
constexpr double kBurstWindowSeconds = 1.0;
// The quiet time before the head looks up at the screen in a pause.
constexpr double kScreenGlanceQuietSeconds = 0.4;
// Head rates multiply the clip's own speed: at 30 fps a rate of 1.2 covers 36 frames a second.
constexpr double kHalfLidEnterRate = 1.2;
constexpr double kHalfLidSwingRate = 0.35;
constexpr double kGlanceScreenRate = 1.35;
constexpr double kGlanceDownRate = 1.45;
constexpr double kGlanceMouseRate = 1.6;
constexpr double kReversalRate = 2.3;
// Before this share of a glance it plays back; past it, it plays on.
constexpr double kReversalProgressLimit = 0.62;
// Multiplies the drift speed: at 30 fps that is 12 × 2.3 = 27.6 frames a second.
constexpr double kRejoinSpeedFactor = 2.3;
constexpr double kRejoinLandingFrames = 0.5;
// The second blink of a pair falls due 0.14 to 0.22 s after the first one starts; if that one is
// still playing, it waits for the end.
constexpr double kDoubleBlinkBaseSeconds = 0.14;
constexpr double kDoubleBlinkJitterSeconds = 0.08;
// A blink this close to the doze hold is pushed out so the lids settle first.
constexpr double kHalfLidBlinkGraceSeconds = 1.0;

// Frames per second of neutral drift and of the rejoin glide, per unit of rate.
double driftFramesPerSecond(double fps) { return std::min(0.4 * fps, 12.0); }

std::int64_t roundedFrame(double cursor) {
    // Halves away from zero; the clamp keeps llround defined.
    constexpr double kLimit = 9.0e15;
    return std::llround(std::clamp(cursor, -kLimit, kLimit));
}

// Unlike std::clamp this is defined for lo above hi, where it returns lo.
std::int64_t clampFrame(std::int64_t v, std::int64_t lo, std::int64_t hi) { return std::max(lo, std::min(v, hi)); }

// Positive values below 1 are refused too: 0.5 gives the fallback.
double positiveFiniteOr(double v, double fallback) { return std::isfinite(v) && v >= 1 ? v : fallback; }

}  // namespace

// ---- random ----

double TypingLayerRng::next() {
    // SplitMix64: the state advances by a fixed odd step and the mixing touches only the output.
    // Unsigned wraparound is part of the method.
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z = z ^ (z >> 31);
    // Keeps the top 53 bits, as many as a double holds exactly, so the result lies in 0 … 1 and
    // never equals 1.
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

// The bounds may come in either order. Equal bounds return that value but still use up a draw, so
// the sequence moves on.
double TypingLayerRng::between(double a, double b) {
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    return lo + next() * (hi - lo);
}

// ---- head layouts ----

TypingHeadSegmentSpec normalizedTypingHeadSegment(const TypingHeadSegmentSpec& raw) {
    // The ends are put in order first, because every later clamp depends on them: from 40, to 20,
    // active 10 … 50 becomes a segment 20 … 40 with active 20 … 40.
    TypingHeadSegmentSpec s;
    s.from = std::min(raw.from, raw.to);
    s.to = std::max(raw.from, raw.to);
    s.activeStart = clampFrame(raw.activeStart, s.from, s.to);
    // Clamped against the active start already fixed above, so the active part never runs
    // backwards.
    s.activeEnd = clampFrame(raw.activeEnd, s.activeStart, s.to);
    s.peakFrame = clampFrame(raw.peakFrame, s.from, s.to);
    // A given exit list is copied as it stands, without clamping or sorting.
    s.exits = raw.exits.empty() ? std::vector<std::int64_t>{s.from, s.to} : raw.exits;
    // A hold needs both ends; half a pair is dropped, and the doze then uses peakFrame.
    if (raw.holdFrom && raw.holdTo) {
        s.holdFrom = clampFrame(std::min(*raw.holdFrom, *raw.holdTo), s.from, s.to);
        // In a segment 10 … 30 a hold 25 … 50 becomes 25 … 30, and a hold 40 … 50 collapses to 30
        // … 30.
        s.holdTo = std::max(std::min(std::max(*raw.holdFrom, *raw.holdTo), s.to), *s.holdFrom);
    }
    return s;
}

TypingHeadLayerSpec normalizedTypingHeadLayerSpec(const TypingHeadLayerSpec& raw) {
    TypingHeadLayerSpec s = raw;
    s.fps = positiveFiniteOr(raw.fps, 1);
    // At least one frame, so last below is never negative and the clamps have a valid range.
    s.frames = std::max<std::int64_t>(raw.frames, 1);
    const std::int64_t last = s.frames - 1;
    s.neutralFrom = clampFrame(std::min(raw.neutralFrom, raw.neutralTo), 0, last);
    s.neutralTo = std::max(std::min(std::max(raw.neutralFrom, raw.neutralTo), last), s.neutralFrom);
    s.p2NeutralFrame = clampFrame(raw.p2NeutralFrame, 0, last);
    // Segments are tidied only within themselves and not cut to the frame count; step clamps the
    // frame it reports instead.
    for (auto* seg : {&s.blink, &s.blink2, &s.glanceDown, &s.glanceScreen, &s.halfLid}) {
        if (*seg) *seg = normalizedTypingHeadSegment(**seg);
    }
    return s;
}

std::string_view rawValue(TypingHeadMode mode) {
    switch (mode) {
        case TypingHeadMode::neutralDrift: return "neutralDrift";
        case TypingHeadMode::blink: return "blink";
        case TypingHeadMode::glanceDown: return "glanceDown";
        case TypingHeadMode::glanceScreen: return "glanceScreen";
        case TypingHeadMode::halfLidEnter: return "halfLidEnter";
        case TypingHeadMode::halfLidHold: return "halfLidHold";
        case TypingHeadMode::halfLidBlink: return "halfLidBlink";
        case TypingHeadMode::halfLidExit: return "halfLidExit";
        case TypingHeadMode::reversing: return "reversing";
        case TypingHeadMode::rejoining: return "rejoining";
    }
    return "neutralDrift";
}

std::string TypingLayerEvent::logText() const {
    char time[64];
    // The time is printed with three decimals; an extremely long number is cut to the buffer.
    std::snprintf(time, sizeof time, "%.3f", timestamp);
    std::string text = "typingLayer: " + kind + " t=" + time;
    if (!detail.empty()) text += " " + detail;
    return text;
}

std::string typingLayerActiveSetLogLine(std::string_view setName, std::int64_t tailFrames,
                                        std::int64_t headFrames, bool hasP2Acting) {
    return "typingLayer: active set=" + std::string(setName) + " tail=" + std::to_string(tailFrames) +
           "f head=" + std::to_string(headFrames) + "f p2=" + (hasP2Acting ? "true" : "false");
}

std::string typingLayerMissingSetLogLine(std::string_view clipID) {
    return "typingLayer: fallback full-frame (missing manifest set " + std::string(clipID) + ")";
}

// ---- clocks ----

struct TypingLayerClocks::HeadInput {
    // Already bounded to 0 … 0.1 s by step. With 0 the cursor does not advance, but modes can
    // still change.
    double dt = 0;
    double now = 0;
    bool hovering = false;
    bool fastTyping = false;
    double quietSeconds = 0;
};

// Parameters go through clamped() before any clock reads them, and a zero seed is swapped for
// kZeroSeedReplacement.
TypingLayerClocks::TypingLayerClocks(const TypingLayerParams& params, std::uint64_t seed)
    : params_(params.clamped()), rng_{seed == 0 ? kZeroSeedReplacement : seed} {}

// Starts a clip set from a fresh state. The generator is not reseeded, so a second activation with
// the same values draws other blink and flick times.
void TypingLayerClocks::activate(const TypingLayerActivation& a) {
    State& s = state_;
    s.tailFrameCount = std::max<std::int64_t>(a.tailFrameCount, 1);
    s.tailFps = positiveFiniteOr(a.tailFps, 1);
    // The rest of the head code relies on this normalising: ordered ranges, fps of at least 1 and
    // neutral frames inside the clip.
    s.headSpec = normalizedTypingHeadLayerSpec(a.headSpec);
    s.tailCursor = 0;
    s.tailRate = a.typing ? params_.typingTailTypingRate : params_.typingTailPauseRate;
    s.tailRateVelocity = 0;
    s.lastKeyAt = a.typing ? a.now : kNever;
    s.recentKeyTimes.clear();
    s.burstUntil = kNever;
    s.lastBurstAt = kNever;
    s.microFlickUntil = kNever;
    s.nextMicroFlickAt = a.now + rng_.between(params_.idleMicroMinSeconds, params_.idleMicroMaxSeconds);
    s.headCursor = static_cast<double>(s.headSpec.neutralFrom);
    s.headMode = TypingHeadMode::neutralDrift;
    s.neutralDir = 1;
    s.activeSegFrom = s.headSpec.neutralFrom;
    s.activeSegTo = s.headSpec.neutralTo;
    s.activeSegRate = params_.typingHeadDriftRate;
    s.halfLidDir = 1;
    s.pendingDoubleBlink = false;
    s.useAlternateBlink = false;
    s.nextBlinkAt = a.now + rng_.between(params_.idleBlinkMinSeconds, params_.idleBlinkMaxSeconds);
    s.lastGlanceDownAt = kNever;
    s.lastGlanceScreenAt = kNever;
    s.lastGlanceMouseAt = kNever;
    s.didHoverScreenGlance = false;
    s.queuedGlanceDown = false;
    s.queuedGlanceMouse = false;
    s.rejoinRequested = false;
    s.rejoinEmitted = false;
    s.tailRejoinLocked = false;
    // Activated while not typing, the first key counts as a resume and may bring a flick and a
    // look down.
    s.wasPausedState = !a.typing;
}

// Records a key, may start a tail burst at once, and queues the look down for step. It also wakes
// a dozing head.
std::vector<TypingLayerEvent> TypingLayerClocks::noteKey(TypingKeyContext context, double now) {
    std::vector<TypingLayerEvent> events;
    // A non-finite time would spoil the key history and the cooldowns, so such a key changes
    // nothing.
    if (!std::isfinite(now)) return events;
    State& s = state_;
    s.lastKeyAt = now;
    // Typing again cancels a pending rejoin.
    s.didHoverScreenGlance = false;
    s.rejoinRequested = false;
    s.rejoinEmitted = false;
    s.tailRejoinLocked = false;

    s.recentKeyTimes.push_back(now);
    // A key exactly one second old still counts: with keys at 8.9, 9.0 and 9.5, one at 10.0 leaves
    // three. Pruning after the push also keeps the list short.
    std::erase_if(s.recentKeyTimes, [&](double t) { return t < now - kBurstWindowSeconds; });

    // Must be read before wasPausedState is cleared on the next line, or only the context could
    // signal a resume.
    const bool resume = context == TypingKeyContext::resumedFromHover || s.wasPausedState;
    s.wasPausedState = false;
    const bool burst =
        std::cmp_greater_equal(s.recentKeyTimes.size(), params_.typingTailBurstKeysPerSecond);
    if (resume || burst) {
        // The flick and the look down have separate cooldowns, so a resume can queue a look even
        // when the flick is held back.
        if (now - s.lastBurstAt >= params_.typingTailBurstCooldownSeconds) {
            s.lastBurstAt = now;
            s.burstUntil = now + params_.typingTailBurstDurationSeconds;
            events.push_back({"flick", resume ? "reason=resume" : "reason=burst", now});
        }
        if (resume && now - s.lastGlanceDownAt >= params_.typingHeadGlanceCooldownSeconds) {
            // Only queued: the head may be busy. Neutral drift plays it, checks the cooldown again
            // and stamps the time.
            s.queuedGlanceDown = true;
        }
    }

    switch (s.headMode) {
        case TypingHeadMode::glanceScreen:
            // An ordinary key lets the glance play out; only a resume turns the head back early.
            if (resume) startReversal();
            break;
        case TypingHeadMode::halfLidEnter:
        case TypingHeadMode::halfLidHold:
        case TypingHeadMode::halfLidBlink:
            startHalfLidExit();
            break;
        case TypingHeadMode::neutralDrift:
        case TypingHeadMode::blink:
        case TypingHeadMode::glanceDown:
        case TypingHeadMode::halfLidExit:
        case TypingHeadMode::reversing:
        case TypingHeadMode::rejoining:
            // These run on. A head still rejoining glides home as before, but emitRejoin stays
            // silent because the request is gone.
            break;
    }
    return events;
}

// Queues a mouse glance for the next neutral drift. During a rejoin it is ignored, since a new
// glance would delay the head's return.
void TypingLayerClocks::noteMouseActivity(double now) {
    State& s = state_;
    if (!std::isfinite(now) || s.rejoinRequested) return;
    if (now - s.lastGlanceMouseAt >= params_.typingHeadGlanceCooldownSeconds) s.queuedGlanceMouse = true;
}

// Asks both layers to reach their start frames; step does the travelling over later ticks. A
// repeated request sends no second rejoin event, because rejoinEmitted is cleared only by a key or
// activate.
void TypingLayerClocks::requestRejoin() {
    State& s = state_;
    s.rejoinRequested = true;
    // A tail within its first frame is close enough to snap back: a cursor of 0.8 locks at 0,
    // while 5 of 40 has to run on to the loop end.
    if (s.tailFrameCount < 2 || s.tailCursor <= 1) {
        s.tailRejoinLocked = true;
        s.tailCursor = 0;
    } else {
        s.tailRejoinLocked = false;
    }
    // Queued extras are dropped so nothing new starts between the request and the landing.
    s.queuedGlanceDown = false;
    s.queuedGlanceMouse = false;
    s.pendingDoubleBlink = false;

    switch (s.headMode) {
        case TypingHeadMode::neutralDrift:
            s.headMode = TypingHeadMode::rejoining;
            break;
        case TypingHeadMode::glanceDown:
        case TypingHeadMode::glanceScreen:
            startReversal();
            break;
        case TypingHeadMode::halfLidEnter:
        case TypingHeadMode::halfLidHold:
            startHalfLidExit();
            break;
        case TypingHeadMode::blink:
        case TypingHeadMode::halfLidBlink:
        case TypingHeadMode::halfLidExit:
        case TypingHeadMode::reversing:
        case TypingHeadMode::rejoining:
            // These finish their segment first.
            break;
    }
}

// Also true without a request whenever the cursor passes through 0 … 1, so it tells where the tail
// is and not that a rejoin is under way.
bool TypingLayerClocks::isTailAtRejoinPoint() const {
    return state_.tailRejoinLocked || state_.tailFrameCount < 2 || state_.tailCursor <= 1;
}

// One tick in a fixed order: choose a target tail rate, ease towards it, move the tail, move the
// head, then report. Events come back in the order they arose, tail before head.
TypingLayerStepResult TypingLayerClocks::step(const TypingLayerTick& tick) {
    State& s = state_;
    const TypingLayerParams& p = params_;
    // A negative, zero or non-finite interval becomes 0, so nothing advances by time, yet
    // deadlines and mode changes are still handled.
    const double dt = std::isfinite(tick.dtSeconds) && tick.dtSeconds > 0
                          ? std::min(tick.dtSeconds, kMaxTickSeconds)
                          : 0.0;
    const double now = tick.now;
    // Typing wins when both flags are set.
    const bool hovering = tick.paused && !tick.typing;
    // With neither flag set the former state is kept, so a gap between the two does not count as a
    // pause.
    if (tick.typing || tick.paused) s.wasPausedState = !tick.typing;

    // Base tail rate: brisk while typing, easing to the pause rate, then towards idle.
    double base = 0;
    if (tick.typing) {
        base = p.typingTailTypingRate;
    } else if (tick.paused && tick.quietSeconds >= p.typingTailIdleAfterSeconds) {
        base = p.typingTailIdleRate;
    } else {
        // The ramp runs from 0 at the last key to 1 after the ramp time, so halfway through the
        // rate is midway between typing and pause. A non-finite difference counts as fully paused.
        const double since = now - s.lastKeyAt;
        const double ramp = std::isfinite(since) ? std::min(1.0, std::max(since, 0.0) / p.typingTailPauseRampSeconds)
                                                 : 1.0;
        base = p.typingTailTypingRate + (p.typingTailPauseRate - p.typingTailTypingRate) * ramp;
        if (tick.paused && tick.quietSeconds > p.typingTailPauseRampSeconds) {
            // The half second minimum avoids dividing by zero when idling begins no later than the
            // ramp ends.
            const double span = std::max(0.5, p.typingTailIdleAfterSeconds - p.typingTailPauseRampSeconds);
            // With a ramp of 1 s and idling after 5 s, a quiet time of 3 s gives (3 − 1) / 4 =
            // 0.5, half the way to the idle rate.
            const double f = std::clamp((tick.quietSeconds - p.typingTailPauseRampSeconds) / span, 0.0, 1.0);
            base += (p.typingTailIdleRate - base) * f;
        }
    }

    // The floor also bounds the spring below, so an undershoot cannot stop or reverse the tail.
    const double floor = std::max(p.typingTailIdleRate, kMinTailFloor);
    std::vector<TypingLayerEvent> events;
    double target = base;
    if (s.rejoinRequested) {
        // Hurry the tail to its loop end, then let it rest there.
        target = s.tailRejoinLocked ? floor : kMaxTailRate;
    } else if (now < s.burstUntil) {
        // The max means a burst can only speed the tail up, never slow it.
        target = std::max(base, p.typingTailBurstRate);
    } else if (hovering) {
        // The deadline runs on while typing but is looked at only here, so an overdue flick comes
        // on the first hovering tick outside a burst.
        if (now >= s.nextMicroFlickAt) {
            s.nextMicroFlickAt = now + rng_.between(p.idleMicroMinSeconds, p.idleMicroMaxSeconds);
            s.microFlickUntil = now + p.typingTailMicroDurationSeconds;
            events.push_back({"flick", "reason=micro", now});
        }
        if (now < s.microFlickUntil) target = std::max(base, p.typingTailMicroRate);
    }
    target = std::min(kMaxTailRate, std::max(floor, target));

    if (dt > 0) {
        // Critically damped spring, closed form: smooth at any frame interval.
        const double omega = 2.0 / std::max(0.04, p.typingTailDampingTauSeconds);
        const double x = s.tailRate - target;
        // The offset and velocity are both taken before either is updated. For rate 1, target 2,
        // velocity 0, omega 20 and dt 0.05: x = −1, a = −20, e ≈ 0.368, so the new rate is about
        // 1.26.
        const double a = omega * x + s.tailRateVelocity;
        const double e = std::exp(-omega * dt);
        s.tailRate = std::clamp(target + (x + a * dt) * e, floor, kMaxTailRate);
        s.tailRateVelocity = (s.tailRateVelocity - a * omega * dt) * e;

        const double count = static_cast<double>(s.tailFrameCount);
        const double advanced = s.tailCursor + s.tailRate * s.tailFps * dt;
        if (s.tailFrameCount < 2) {
            s.tailCursor = 0;
        } else if (!s.rejoinRequested) {
            // A remainder and not one subtraction, since a short loop can be passed several times
            // in a tick: 3 frames with advanced at 9.5 wrap to 0.5.
            double wrapped = std::fmod(advanced, count);
            if (wrapped < 0) wrapped += count;
            s.tailCursor = wrapped;
        } else if (s.tailRejoinLocked) {
            s.tailCursor = 0;
        } else if (advanced >= count) {
            // The overshoot is discarded, so the tail rests exactly on frame 0 until a key unlocks
            // it.
            s.tailCursor = 0;
            s.tailRejoinLocked = true;
        } else {
            s.tailCursor = advanced;
        }
    }

    stepHead({dt, now, hovering, tick.fastTyping, tick.quietSeconds}, events);

    const TypingHeadLayerSpec& head = s.headSpec;
    if (!std::isfinite(s.headCursor)) s.headCursor = static_cast<double>(head.neutralFrom);
    // The tail floors where the head rounds: 39.9 of 40 frames must show 39, as rounding would
    // give a frame past the end.
    const double tailFloor = std::isfinite(s.tailCursor) ? std::floor(s.tailCursor) : 0.0;
    TypingLayerStepResult result;
    result.tailFrame = clampFrame(static_cast<std::int64_t>(std::clamp(tailFloor, 0.0, 9.0e15)), 0,
                                  s.tailFrameCount - 1);
    result.tailCursor = s.tailCursor;
    result.tailRate = s.tailRate;
    const std::int64_t rounded = roundedFrame(s.headCursor);
    // Segments may reach beyond the clip, so the frame is clamped here while headCursor is
    // reported unclamped.
    result.headFrame = clampFrame(rounded, 0, head.frames - 1);
    result.headCursor = s.headCursor;
    result.headMode = s.headMode;
    // After a rejoin event this stays true until a key or activate. Without one it is also true
    // whenever ordinary drift shows neutralFrom.
    result.atRejoinExit =
        s.rejoinEmitted || (s.headMode == TypingHeadMode::neutralDrift && rounded == head.neutralFrom);
    result.events = std::move(events);
    return result;
}

// Moves the head by one tick. In neutral drift the choices are tried in order of priority: rejoin,
// doze, blink, screen glance, queued look down, queued mouse glance, plain drift. Whatever starts
// returns at once, so its first frame is shown before it advances.
void TypingLayerClocks::stepHead(const HeadInput& in, std::vector<TypingLayerEvent>& events) {
    State& s = state_;
    const TypingLayerParams& p = params_;
    const TypingHeadLayerSpec& head = s.headSpec;
    const double fps = head.fps;
    const auto advance = [&] { s.headCursor += in.dt * s.activeSegRate * fps; };
    // A rejoin request ends the doze even while hovering goes on.
    const bool stayDozing = in.hovering && !s.rejoinRequested;

    switch (s.headMode) {
        case TypingHeadMode::neutralDrift: {
            // While a request stands after landing, the head passes between this mode and
            // rejoining without leaving neutralFrom; rejoinEmitted keeps that to a single event.
            if (s.rejoinRequested) {
                s.headMode = TypingHeadMode::rejoining;
                return;
            }
            if (in.hovering && in.quietSeconds >= p.typingTailIdleAfterSeconds && head.halfLid) {
                const TypingHeadSegmentSpec& lid = *head.halfLid;
                s.activeSegFrom = lid.from;
                // A segment without a hold is entered up to its peak and rests there.
                s.activeSegTo = lid.holdFrom.value_or(lid.peakFrame);
                s.activeSegRate = kHalfLidEnterRate;
                s.headCursor = static_cast<double>(lid.from);
                s.headMode = TypingHeadMode::halfLidEnter;
                return;
            }
            if (in.now >= s.nextBlinkAt) {
                const bool started = startBlink(false, in.now, events);
                // Rescheduled even when no blink segment exists, so the next try waits an interval
                // and does not come every tick.
                scheduleNextBlink(in.fastTyping ? BlinkScale::scaled : BlinkScale::normal, in.now);
                if (started) {
                    // A queued glance gets one chance, and the blink took it.
                    s.queuedGlanceDown = false;
                    s.queuedGlanceMouse = false;
                    return;
                }
            }
            // One screen glance per pause: the flag is cleared by a key, not by the cooldown
            // running out.
            if (in.hovering && in.quietSeconds >= kScreenGlanceQuietSeconds && !s.didHoverScreenGlance &&
                in.now - s.lastGlanceScreenAt >= p.typingHeadGlanceCooldownSeconds && head.glanceScreen) {
                s.didHoverScreenGlance = true;
                s.lastGlanceScreenAt = in.now;
                playRange(*head.glanceScreen, kGlanceScreenRate, TypingHeadMode::glanceScreen);
                events.push_back({"glance", "type=screen", in.now});
                return;
            }
            if (s.queuedGlanceDown) {
                // Cleared before the checks, so a glance refused by the cooldown or lacking a
                // segment is not kept for later.
                s.queuedGlanceDown = false;
                if (in.now - s.lastGlanceDownAt >= p.typingHeadGlanceCooldownSeconds && head.glanceDown) {
                    s.lastGlanceDownAt = in.now;
                    playRange(*head.glanceDown, kGlanceDownRate, TypingHeadMode::glanceDown);
                    events.push_back({"glance", "type=down", in.now});
                    return;
                }
            }
            if (s.queuedGlanceMouse) {
                s.queuedGlanceMouse = false;
                // Uses the same segment as the screen glance, played faster and with a cooldown of
                // its own.
                if (in.now - s.lastGlanceMouseAt >= p.typingHeadGlanceCooldownSeconds && head.glanceScreen) {
                    s.lastGlanceMouseAt = in.now;
                    playRange(*head.glanceScreen, kGlanceMouseRate, TypingHeadMode::glanceScreen);
                    events.push_back({"glance", "type=mouse", in.now});
                    return;
                }
            }
            const double from = static_cast<double>(head.neutralFrom);
            const double to = static_cast<double>(head.neutralTo);
            if (head.neutralFrom < head.neutralTo && in.dt > 0) {
                // Moves to and fro between the neutral ends. At 30 fps drift is capped at 12
                // frames a second, at 24 fps it is 9.6, each times the drift rate.
                s.headCursor += in.dt * s.neutralDir * p.typingHeadDriftRate * driftFramesPerSecond(fps);
                if (s.headCursor >= to) {
                    s.headCursor = to;
                    s.neutralDir = -1;
                } else if (s.headCursor <= from) {
                    s.headCursor = from;
                    s.neutralDir = 1;
                }
            } else {
                s.headCursor = from;
            }
            return;
        }
        case TypingHeadMode::blink:
        case TypingHeadMode::glanceDown:
        case TypingHeadMode::glanceScreen:
        case TypingHeadMode::halfLidExit:
            advance();
            if (s.headCursor >= static_cast<double>(s.activeSegTo)) finishSegment(in.now, events);
            return;
        case TypingHeadMode::halfLidEnter:
            if (!stayDozing) {
                startHalfLidExit();
                return;
            }
            advance();
            if (s.headCursor >= static_cast<double>(s.activeSegTo)) {
                s.headCursor = static_cast<double>(s.activeSegTo);
                s.headMode = TypingHeadMode::halfLidHold;
                s.halfLidDir = 1;
                // With the hold reached at 20.0, a blink due at 20.6 is drawn anew; one due at
                // 21.5 is left alone.
                if (s.nextBlinkAt <= in.now + kHalfLidBlinkGraceSeconds) {
                    scheduleNextBlink(BlinkScale::scaled, in.now);
                }
            }
            return;
        case TypingHeadMode::halfLidHold: {
            if (!stayDozing) {
                startHalfLidExit();
                return;
            }
            if (in.now >= s.nextBlinkAt) {
                const bool started = startBlink(true, in.now, events);
                scheduleNextBlink(BlinkScale::scaled, in.now);
                // Without a blink segment the swing below simply carries on.
                if (started) return;
            }
            const auto& lid = head.halfLid;
            // The lids swing between the hold ends, at 30 fps by 10.5 frames a second. A missing
            // or one-frame hold leaves the cursor still.
            if (lid && lid->holdFrom && lid->holdTo && *lid->holdFrom < *lid->holdTo && in.dt > 0) {
                const double lo = static_cast<double>(*lid->holdFrom);
                const double hi = static_cast<double>(*lid->holdTo);
                s.headCursor += in.dt * s.halfLidDir * kHalfLidSwingRate * fps;
                if (s.headCursor >= hi) {
                    s.headCursor = hi;
                    s.halfLidDir = -1;
                } else if (s.headCursor <= lo) {
                    s.headCursor = lo;
                    s.halfLidDir = 1;
                }
            }
            return;
        }
        case TypingHeadMode::halfLidBlink:
            advance();
            if (s.headCursor >= static_cast<double>(s.activeSegTo)) {
                if (stayDozing && head.halfLid) {
                    s.headMode = TypingHeadMode::halfLidHold;
                    // Back to the start of the hold, where entering the doze had also ended, so
                    // the swing resumes within its range.
                    s.headCursor = static_cast<double>(head.halfLid->holdFrom.value_or(head.halfLid->peakFrame));
                } else {
                    finishSegment(in.now, events);
                }
            }
            return;
        case TypingHeadMode::reversing:
            s.headCursor -= in.dt * s.activeSegRate * fps;
            // Having played back to its start, a glance ends through the same path as one played
            // to its end.
            if (s.headCursor <= static_cast<double>(s.activeSegFrom)) finishSegment(in.now, events);
            return;
        case TypingHeadMode::rejoining: {
            const double target = static_cast<double>(head.neutralFrom);
            const double stepFrames = in.dt * driftFramesPerSecond(fps) * kRejoinSpeedFactor;
            const double distance = std::abs(target - s.headCursor);
            // Landing within a full step prevents overshooting and swinging around the target. At
            // 30 fps and a tick of 1/60 s the step is 0.46, so the half frame decides.
            if (distance <= std::max(stepFrames, kRejoinLandingFrames)) {
                s.headCursor = target;
                s.headMode = TypingHeadMode::neutralDrift;
                emitRejoin(in.now, events);
            } else {
                s.headCursor += s.headCursor < target ? stepFrames : -stepFrames;
            }
            return;
        }
    }
}

// Puts the head straight on neutralFrom, dropping any overshoot. That is also the rejoin point, so
// a pending request is reported here without a glide.
void TypingLayerClocks::finishSegment(double now, std::vector<TypingLayerEvent>& events) {
    State& s = state_;
    s.headCursor = static_cast<double>(s.headSpec.neutralFrom);
    s.headMode = TypingHeadMode::neutralDrift;
    if (s.rejoinRequested) {
        emitRejoin(now, events);
    } else {
        // The cursor sits at the lower neutral end, so drift has to head upwards.
        s.neutralDir = 1;
    }
}

void TypingLayerClocks::emitRejoin(double now, std::vector<TypingLayerEvent>& events) {
    State& s = state_;
    // Once per request; a key in between cancels the request altogether.
    if (!s.rejoinRequested || s.rejoinEmitted) return;
    s.rejoinEmitted = true;
    events.push_back({"rejoin", "frame=" + std::to_string(s.headSpec.neutralFrom), now});
}

// Starts a blink and returns true, or returns false without touching the cursor when the set has
// none. Two segments take turns, and the turn passes only when a blink starts.
bool TypingLayerClocks::startBlink(bool halfLid, double now, std::vector<TypingLayerEvent>& events) {
    State& s = state_;
    const TypingHeadLayerSpec& head = s.headSpec;
    const TypingHeadSegmentSpec* segment = nullptr;
    if (head.blink && head.blink2) {
        segment = s.useAlternateBlink ? &*head.blink2 : &*head.blink;
        s.useAlternateBlink = !s.useAlternateBlink;
    } else if (head.blink) {
        segment = &*head.blink;
    } else if (head.blink2) {
        segment = &*head.blink2;
    } else {
        return false;
    }
    const double span = std::max(1.0, static_cast<double>(segment->activeEnd - segment->activeStart));
    // Picks the rate that fits the active frames into the wanted time: 12 frames at 30 fps in 0.2
    // s need 12 / 6 = 2.0. For 30 frames it would be 5.0 and is cut to 2.5, so that blink lasts
    // longer.
    const double rate = std::clamp(span / (head.fps * params_.typingBlinkDurationSeconds), 0.8, 2.5);
    playRange(*segment, rate, halfLid ? TypingHeadMode::halfLidBlink : TypingHeadMode::blink);
    events.push_back({"blink", halfLid ? "state=halfLid" : "state=open", now});
    return true;
}

// The double blink is decided one call ahead: the flag drawn with a normal interval shortens the
// wait after the blink that ends it. The short branch clears the flag and draws no new one, so a
// third quick blink cannot follow.
void TypingLayerClocks::scheduleNextBlink(BlinkScale scale, double now) {
    State& s = state_;
    if (s.pendingDoubleBlink) {
        s.pendingDoubleBlink = false;
        s.nextBlinkAt = now + kDoubleBlinkBaseSeconds + kDoubleBlinkJitterSeconds * rng_.next();
        return;
    }
    double interval = rng_.between(params_.idleBlinkMinSeconds, params_.idleBlinkMaxSeconds);
    if (scale == BlinkScale::scaled) interval *= params_.typingBlinkFastTypingScale;
    s.nextBlinkAt = now + interval;
    s.pendingDoubleBlink = rng_.next() < params_.typingBlinkDoubleChance;
}

void TypingLayerClocks::startReversal() {
    State& s = state_;
    // Set before the progress test on purpose of both outcomes: a glance too far along keeps its
    // mode and plays on to its end at this faster rate.
    s.activeSegRate = kReversalRate;
    const double progress = (s.headCursor - static_cast<double>(s.activeSegFrom)) /
                            std::max(1.0, static_cast<double>(s.activeSegTo - s.activeSegFrom));
    // For a range 10 … 30, frame 20 is 0.5 and turns back, while frame 25 is 0.75 and plays on.
    if (progress <= kReversalProgressLimit) s.headMode = TypingHeadMode::reversing;
}

void TypingLayerClocks::startHalfLidExit() {
    State& s = state_;
    const auto& lid = s.headSpec.halfLid;
    // Without a half-lid segment there is no way out to play, so the head goes to the mode that
    // fits the request.
    if (!lid) {
        s.headMode = s.rejoinRequested ? TypingHeadMode::rejoining : TypingHeadMode::neutralDrift;
        return;
    }
    // From the swing the cursor skips to the hold's end, so the remaining hold frames are not
    // played before the lids open.
    if (s.headMode == TypingHeadMode::halfLidHold && lid->holdTo &&
        s.headCursor < static_cast<double>(*lid->holdTo)) {
        s.headCursor = static_cast<double>(*lid->holdTo);
    }
    s.activeSegFrom = lid->from;
    s.activeSegTo = lid->to;
    const double remaining = std::max(1.0, static_cast<double>(lid->to - roundedFrame(s.headCursor)));
    // The rate aims to open the lids in the wake time: 18 frames left at 30 fps in 0.3 s give 18 /
    // 9 = 2.0. The clamp wins over the wake time when the two disagree.
    s.activeSegRate =
        std::clamp(remaining / std::max(0.01, s.headSpec.fps * params_.typingHeadHalfLidWakeSeconds), 1.5, 2.5);
    s.headMode = TypingHeadMode::halfLidExit;
}

// Plays only the active part of a segment, and the cursor jumps to its start. The range and rate
// are shared by all played modes, so each start has to set them together.
void TypingLayerClocks::playRange(const TypingHeadSegmentSpec& segment, double rate, TypingHeadMode mode) {
    State& s = state_;
    s.activeSegFrom = segment.activeStart;
    s.activeSegTo = segment.activeEnd;
    s.activeSegRate = rate;
    s.headCursor = static_cast<double>(segment.activeStart);
    s.headMode = mode;
}

}  // namespace nappaw
