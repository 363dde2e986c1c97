#pragma once
// Turns successive system-audio peak levels into the pet's reaction: a gentle sway while
// music plays for a while, a startle on a sudden loud spike. Pure: no input or output;
// the world steps it on its audio poll and applies what it answers.
#include <cstdint>
#include <limits>
#include <string_view>

namespace nappaw {

enum class MacAudioReactionKind : std::uint8_t { none, rhythmSway, startleSpike };

std::string_view caseName(MacAudioReactionKind kind);

struct MacAudioReactionOutput {
    MacAudioReactionKind kind = MacAudioReactionKind::none;
    double swayTiltDegrees = 0;

    friend bool operator==(const MacAudioReactionOutput&, const MacAudioReactionOutput&) = default;
};

struct MacAudioReactionPlanner {
    // A spike startles from this level up, when it stands this far above the running
    // baseline, and not again within the cooldown.
    static constexpr double kStartleLevel = 0.56;
    static constexpr double kStartleRise = 0.32;
    static constexpr double kStartleCooldownSeconds = 18;
    // Levels in this band count as music; below it as silence.
    static constexpr double kMusicLow = 0.07;
    static constexpr double kMusicHigh = 0.52;
    // Silence longer than this forgets the music heard so far.
    static constexpr double kSilenceResetSeconds = 1.2;
    // Music must have played this long before the pet sways.
    static constexpr double kSwayAfterMusicSeconds = 3.5;
    static constexpr double kSwayRadiansPerSecond = 5.2;
    static constexpr double kMaxTiltDegrees = 1.8;
    // Below this the decaying tilt is at rest.
    static constexpr double kTiltRestDegrees = 0.01;

    double baseline = 0;
    double lastStartleAt = -std::numeric_limits<double>::infinity();  // uptime seconds
    double musicAccumSeconds = 0;
    double silenceSeconds = 0;
    double swayPhase = 0;  // radians
    double currentTilt = 0;  // degrees

    // level: the peak (non-finite or out of 0 … 1 is clamped); now: uptime seconds; dt: the
    // step length in seconds (clamped to 0 … 1).
    MacAudioReactionOutput update(double level, double now, double dt);

    friend bool operator==(const MacAudioReactionPlanner&, const MacAudioReactionPlanner&) = default;
};

}  // namespace nappaw
