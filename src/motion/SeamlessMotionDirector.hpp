#pragma once
// How to leave a running clip when a new request arrives: refuse, wait until landed, cut,
// run to the next exit (faster), or play back to the exit just passed. Pure values and a
// pure rule, callable from any thread.
#include <cstdint>
#include <optional>
#include <vector>

namespace nappaw {

// Ordered by case order: ambient < system < user < physical.
enum class SeamlessInterruptPriority : std::uint8_t { ambient, system, user, physical };

struct SeamlessInterruptDecision {
    enum class Kind : std::uint8_t {
        waitNaturalExit,    // frame = exitFrame
        fastForwardToExit,  // frame = exitFrame, rate
        retractBackward,    // frame = targetFrame, rate
        reject,
        deferUntilLanded,
        immediateCut,
    };

    Kind kind = Kind::reject;
    int frame = 0;    // the payload frame; 0 for cases without one
    double rate = 0;  // the payload rate; 0 for cases without one

    int exitFrame() const { return frame; }
    int targetFrame() const { return frame; }

    static constexpr SeamlessInterruptDecision waitNaturalExit(int exitFrame) {
        return {Kind::waitNaturalExit, exitFrame, 0};
    }
    static constexpr SeamlessInterruptDecision fastForwardToExit(int exitFrame, double rate) {
        return {Kind::fastForwardToExit, exitFrame, rate};
    }
    static constexpr SeamlessInterruptDecision retractBackward(int targetFrame, double rate) {
        return {Kind::retractBackward, targetFrame, rate};
    }
    static constexpr SeamlessInterruptDecision reject() { return {Kind::reject, 0, 0}; }
    static constexpr SeamlessInterruptDecision deferUntilLanded() {
        return {Kind::deferUntilLanded, 0, 0};
    }
    static constexpr SeamlessInterruptDecision immediateCut() { return {Kind::immediateCut, 0, 0}; }

    friend bool operator==(const SeamlessInterruptDecision&, const SeamlessInterruptDecision&) = default;
};

// A clip's timing as the interrupt rule sees it. Always normalised: totalFrames ≥ 1,
// fps ≥ 1, 0 ≤ activeStart ≤ activeEnd ≤ totalFrames − 1, exits ascending, unique, in range.
struct SeamlessClipTiming {
    int totalFrames = 1;
    double fps = 1;
    int activeStart = 0;
    int activeEnd = 0;
    std::vector<int> exits;

    SeamlessClipTiming() = default;
    SeamlessClipTiming(int frameCount, double fps, std::optional<int> activeStart,
                       std::optional<int> activeEnd, std::vector<int> exits);

    struct ActiveSegment {
        int startFrame = 0;
        int endFrame = 0;
        double rate = 0;
        friend bool operator==(const ActiveSegment&, const ActiveSegment&) = default;
    };

    // Seconds of the active part (at least one frame).
    double activeDuration() const;
    // The active part with the rate clamped to 1.0 … 2.0 (not a number: 2.0).
    ActiveSegment activeSegment(double rate) const;

    friend bool operator==(const SeamlessClipTiming&, const SeamlessClipTiming&) = default;
};

SeamlessClipTiming::ActiveSegment activeSegment(const SeamlessClipTiming& timing, double rate);

namespace SeamlessMotionConfig {
inline constexpr double postureTransitionRate = 1.85;
inline constexpr double activeSegmentMaxRate = 2.0;
inline constexpr double interruptRate = 2.3;
inline constexpr double maxClipRate = 2.5;
// Lower bound of clip playback rates (with maxClipRate, the range every rate is clamped to).
inline constexpr double minClipRate = 0.8;
inline constexpr double shortClipSeconds = 0.3;
inline constexpr double exitWaitSeconds = 0.3;
inline constexpr double retractWindowSeconds = 0.3;
inline constexpr double breathFrequencyAwake = 0.42;
inline constexpr double breathFrequencyAsleep = 1.0 / 5.2;
inline constexpr double breathAmplitudeAwake = 0.012;
inline constexpr double breathAmplitudeAsleep = 0.025;
inline constexpr double breathWidthRatio = 0.4;
inline constexpr double shadowSmoothing = 0.22;
inline constexpr double reversalProgressLimit = 0.62;
}  // namespace SeamlessMotionConfig

// Clamps a playback rate to minClipRate … maxClipRate; not a number gives minClipRate.
double clampedClipRate(double rate);

namespace SeamlessMotionDirector {
SeamlessInterruptDecision decideInterrupt(SeamlessInterruptPriority active,
                                          SeamlessInterruptPriority incoming, bool isAirborne,
                                          const SeamlessClipTiming& timing, bool canReverse,
                                          double currentFrame);
}  // namespace SeamlessMotionDirector

}  // namespace nappaw
