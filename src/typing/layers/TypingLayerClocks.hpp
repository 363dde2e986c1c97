#pragma once
// The tail and head clocks of the layered typing style: on every motion-loop tick they
// decide which tail frame and which head frame are drawn over the keys clip. The tail is
// one seamless loop whose rate follows the typing (spring-smoothed); the head drifts in a
// neutral range and plays blink, glance and doze segments. A rejoin request brings both
// home so the full-frame clip can take over without a jump.
//
// Plain values on the main actor: no timers, no clock of their own; every operation is
// handed the current uptime in seconds.
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "clips/TypingHeadLayerSpec.hpp"

namespace nappaw {

class MacMotionParamsStore;

// The tuning of the layers. Rates multiply a strip's own frame rate; durations are seconds.
struct TypingLayerParams {
    bool typingLayersEnabled = true;
    double typingTailTypingRate = 0.9;
    double typingTailPauseRate = 0.35;
    double typingTailIdleRate = 0.25;
    double typingTailDampingTauSeconds = 0.25;
    double typingTailPauseRampSeconds = 1.2;
    double typingTailIdleAfterSeconds = 8.0;
    double typingTailBurstRate = 2.0;
    double typingTailBurstDurationSeconds = 0.35;
    double typingTailBurstCooldownSeconds = 2.0;
    int typingTailBurstKeysPerSecond = 7;
    double typingTailMicroRate = 1.6;
    double typingTailMicroDurationSeconds = 0.4;
    double typingHeadDriftRate = 0.42;
    double typingHeadGlanceCooldownSeconds = 6.0;
    double typingHeadHalfLidWakeSeconds = 0.2;
    double typingBlinkFastTypingScale = 1.5;
    double typingBlinkDoubleChance = 0.2;
    double typingBlinkDurationSeconds = 0.34;
    double idleBlinkMinSeconds = 2.5;
    double idleBlinkMaxSeconds = 6.0;
    double idleMicroMinSeconds = 8.0;
    double idleMicroMaxSeconds = 20.0;

    // The tuning keys, in field order (each is the field's name).
    static const std::array<std::string_view, 23>& tuningKeys();

    static TypingLayerParams defaults() { return {}; }

    // Every field forced into its range; a non-finite field takes its default.
    TypingLayerParams clamped() const;

    // From the tuning store's key-to-value table: a missing or non-finite value keeps the
    // default, a negative one counts as 0; then clamped.
    static TypingLayerParams fromTuning(const std::map<std::string, double, std::less<>>& values);
    static TypingLayerParams fromTuning(const MacMotionParamsStore& store);

    friend bool operator==(const TypingLayerParams&, const TypingLayerParams&) = default;
};

// SplitMix64, seeded explicitly, so a clock's frame sequence is fixed by its seed.
struct TypingLayerRng {
    std::uint64_t state = 0;

    // Uniform in [0, 1).
    double next();
    // Uniform between the smaller and the larger bound.
    double between(double a, double b);

    friend bool operator==(const TypingLayerRng&, const TypingLayerRng&) = default;
};

// Normalisation of head layouts (idempotent): ends ordered, active range, peak and hold
// bounds inside the segment, exits never empty; both hold bounds or neither.
TypingHeadSegmentSpec normalizedTypingHeadSegment(const TypingHeadSegmentSpec& raw);
// fps and frames at least 1 (a non-finite fps counts as 1), neutral range and P2 frame
// inside the strip, segments normalised.
TypingHeadLayerSpec normalizedTypingHeadLayerSpec(const TypingHeadLayerSpec& raw);

enum class TypingHeadMode {
    neutralDrift,
    blink,
    glanceDown,
    glanceScreen,
    halfLidEnter,
    halfLidHold,
    halfLidBlink,
    halfLidExit,
    reversing,
    rejoining,
};

// Raw values equal the case names.
std::string_view rawValue(TypingHeadMode mode);

struct TypingLayerEvent {
    std::string kind;    // "flick", "blink", "glance", "rejoin"
    std::string detail;  // e.g. "reason=burst", "state=open", "type=screen", "frame=3"
    double timestamp = 0;  // uptime seconds

    // "typingLayer: <kind> t=<%.3f>[ <detail>]" for the behaviour log.
    std::string logText() const;

    friend bool operator==(const TypingLayerEvent&, const TypingLayerEvent&) = default;
};

struct TypingLayerStepResult {
    std::int64_t tailFrame = 0;  // within the tail strip
    double tailCursor = 0;
    double tailRate = 0;
    std::int64_t headFrame = 0;  // within the head strip
    double headCursor = 0;
    TypingHeadMode headMode = TypingHeadMode::neutralDrift;
    bool atRejoinExit = false;
    std::vector<TypingLayerEvent> events;  // in the order emitted

    friend bool operator==(const TypingLayerStepResult&, const TypingLayerStepResult&) = default;
};

// A newly presented layered set.
struct TypingLayerActivation {
    std::int64_t tailFrameCount = 1;
    TypingHeadLayerSpec headSpec;
    bool typing = false;  // the companion is typing as the set appears
    double tailFps = 60;
    double now = 0;
};

// One motion-loop tick.
struct TypingLayerTick {
    bool typing = false;      // the companion's loop is in its typing phase
    bool paused = false;      // it is in its hover wait
    bool fastTyping = false;  // its smoothed loop rate is at least 1.6
    double dtSeconds = 0;     // since the last tick
    double now = 0;
    double quietSeconds = 0;  // since the hover wait began; 0 when not waiting
};

// How a key press arrived.
enum class TypingKeyContext { typing, resumedFromHover };

class TypingLayerClocks {
public:
    static constexpr double kNever = -std::numeric_limits<double>::infinity();
    static constexpr double kUnscheduled = std::numeric_limits<double>::infinity();
    // The world's clocks use this seed.
    static constexpr std::uint64_t kWorldSeed = 0x77747970696E6701ULL;
    // A zero seed would start SplitMix64 on its weakest state.
    static constexpr std::uint64_t kZeroSeedReplacement = 0x9E3779B97F4A7C15ULL;

    // Everything the clocks keep besides their tuning and random source. Times are
    // uptime seconds; kNever means never, kUnscheduled means not scheduled.
    struct State {
        std::int64_t tailFrameCount = 1;
        double tailFps = 60;
        double tailCursor = 0;
        double tailRate = 0.9;
        double tailRateVelocity = 0;
        double lastKeyAt = kNever;
        std::vector<double> recentKeyTimes;  // the last second
        double burstUntil = kNever;
        double lastBurstAt = kNever;
        double nextMicroFlickAt = kUnscheduled;
        double microFlickUntil = kNever;
        // Until a set is shown: 30 fps, one frame, neutral 0…0, no segments.
        TypingHeadLayerSpec headSpec = [] {
            TypingHeadLayerSpec spec;
            spec.fps = 30;
            return spec;
        }();
        double headCursor = 0;
        TypingHeadMode headMode = TypingHeadMode::neutralDrift;
        double neutralDir = 1;
        std::int64_t activeSegFrom = 0;
        std::int64_t activeSegTo = 0;
        double activeSegRate = 1;
        double halfLidDir = 1;
        double nextBlinkAt = kUnscheduled;
        bool pendingDoubleBlink = false;
        bool useAlternateBlink = false;
        double lastGlanceDownAt = kNever;
        double lastGlanceScreenAt = kNever;
        double lastGlanceMouseAt = kNever;
        bool didHoverScreenGlance = false;
        bool queuedGlanceDown = false;
        bool queuedGlanceMouse = false;
        bool rejoinRequested = false;
        bool rejoinEmitted = false;
        bool tailRejoinLocked = false;  // the tail reached its loop end and holds frame 0
        bool wasPausedState = false;

        friend bool operator==(const State&, const State&) = default;
    };

    explicit TypingLayerClocks(const TypingLayerParams& params = TypingLayerParams::defaults(),
                               std::uint64_t seed = kWorldSeed);

    const TypingLayerParams& params() const { return params_; }
    // New tuning; the rest of the clock state stays.
    void setParams(const TypingLayerParams& params) { params_ = params.clamped(); }
    const TypingLayerRng& rng() const { return rng_; }
    const State& state() const { return state_; }

    // Reset for a newly presented layered set.
    void activate(const TypingLayerActivation& activation);
    // One key press; a non-finite time is ignored. Typing again cancels a pending rejoin.
    std::vector<TypingLayerEvent> noteKey(TypingKeyContext context, double now);
    // Queues a glance up for the next neutral tick (cooldown allowing, no rejoin pending).
    void noteMouseActivity(double now);
    // Ask both layers to come home; lasts until the next key or activate.
    void requestRejoin();
    TypingLayerStepResult step(const TypingLayerTick& tick);
    bool isTailAtRejoinPoint() const;

private:
    struct HeadInput;
    void stepHead(const HeadInput& in, std::vector<TypingLayerEvent>& events);
    void finishSegment(double now, std::vector<TypingLayerEvent>& events);
    void emitRejoin(double now, std::vector<TypingLayerEvent>& events);
    bool startBlink(bool halfLid, double now, std::vector<TypingLayerEvent>& events);
    enum class BlinkScale { normal, scaled };
    void scheduleNextBlink(BlinkScale scale, double now);
    void startReversal();
    void startHalfLidExit();
    void playRange(const TypingHeadSegmentSpec& segment, double rate, TypingHeadMode mode);

    TypingLayerParams params_;
    TypingLayerRng rng_;
    State state_;
};

// "typingLayer: active set=<name> tail=<n>f head=<n>f p2=<true|false>"
std::string typingLayerActiveSetLogLine(std::string_view setName, std::int64_t tailFrames,
                                        std::int64_t headFrames, bool hasP2Acting);
// "typingLayer: fallback full-frame (missing manifest set <clipID>)"
std::string typingLayerMissingSetLogLine(std::string_view clipID);

}  // namespace nappaw
