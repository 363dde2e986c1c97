#pragma once
// What to do with a typing clip when something asks the pet to do something else: cut at once,
// let a short clip finish, wait for the next key frame, fast-forward to an end or rewind to a
// key frame just passed, and at what rate. Pure decisions, no state.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nappaw {

// Ordered: a later case outranks an earlier one.
enum class MacTypingInterruptLevel : std::int8_t { ambient = -1, system = 0, user = 1, physical = 2 };

int rawValue(MacTypingInterruptLevel level);
// None outside −1 … 2.
std::optional<MacTypingInterruptLevel> macTypingInterruptLevelFromRaw(int raw);

enum class MacTypingInterruptAction : std::uint8_t { immediate, finishSmall, waitUntil, fastForward, rewind };

// The case name.
std::string_view rawValue(MacTypingInterruptAction action);
std::optional<MacTypingInterruptAction> macTypingInterruptActionFromRaw(std::string_view raw);

struct MacTypingPlaybackSlice {
    std::string clipID;
    std::optional<std::string> segment;
    int currentFrame = 0;
    int fromFrame = 0;
    int toFrame = 0;
    bool reverse = false;  // plays from toFrame toward fromFrame
    int fps = 0;           // 60 when not above 0
    bool inAir = false;    // an airborne clip is never cut
    friend bool operator==(const MacTypingPlaybackSlice&, const MacTypingPlaybackSlice&) = default;
};

struct MacTypingInterruptDecision {
    MacTypingInterruptAction action = MacTypingInterruptAction::immediate;
    std::optional<int> targetFrame;
    double rate = 1;  // playback rate multiplier
    friend bool operator==(const MacTypingInterruptDecision&, const MacTypingInterruptDecision&) = default;
};

namespace MacTypingInterruptPlanner {

// Fast-forward rates stay within 2 … 3; the defaults equal those of the tuning keys
// "interruptFastForwardMaxRate", "interruptWaitMaxSeconds" and "interruptRewindMaxSeconds".
inline constexpr double kMinFastForwardRate = 2;
inline constexpr double kMaxFastForwardRate = 3;
inline constexpr double kDefaultFastForwardRate = 2.5;
inline constexpr double kDefaultWaitLimitSeconds = 0.3;
inline constexpr double kDefaultRewindLimitSeconds = 0.3;

// keyFrames: the frames at which the clip may be left (none: no key frames).
MacTypingInterruptDecision decide(const MacTypingPlaybackSlice& slice, std::optional<std::span<const int>> keyFrames,
                                  MacTypingInterruptLevel level, bool urgent,
                                  double fastForwardRate = kDefaultFastForwardRate,
                                  double waitLimitSeconds = kDefaultWaitLimitSeconds,
                                  double rewindLimitSeconds = kDefaultRewindLimitSeconds);

// The way out of a clip that must end: to the next key frame ahead, else the end; always
// with a target.
MacTypingInterruptDecision planExit(const MacTypingPlaybackSlice& slice, std::optional<std::span<const int>> keyFrames,
                                    double fastForwardRate = kDefaultFastForwardRate,
                                    double waitLimitSeconds = kDefaultWaitLimitSeconds);

// The rate that plays `remaining` seconds of clip within what is left of `budget` after
// `elapsed`, held within max(1, min(minimum, 3)) … min(maximum, 3).
double catchUpRate(double remainingSeconds, double elapsedSeconds, double budgetSeconds, double minimumRate,
                   double maximumRate);

bool isAmbientIdleClip(std::string_view clipID);

// The incoming request takes over: it is physical, or forced, or above ambient and higher
// than the current one.
bool preempts(MacTypingInterruptLevel current, MacTypingInterruptLevel incoming, bool forced);

MacTypingInterruptLevel higherLevel(MacTypingInterruptLevel level, std::optional<MacTypingInterruptLevel> other);

}  // namespace MacTypingInterruptPlanner

}  // namespace nappaw
