/*
 * Each update moves a running baseline toward the level, tests for a startle, counts music or
 * silence, then either steps the sway or lets the tilt fade. All of this state carries over, so
 * calls must come in time order, with dt the time since the last one.
 */
#include "desktopplay/MacAudioReactionPlanner.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nappaw {

namespace {

double unitClamped(double x) { return std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.0; }

// The phase grows without bound while music plays; it wraps after a hundred turns.
constexpr double kPhaseWrap = 200 * std::numbers::pi;

}  // namespace

std::string_view caseName(MacAudioReactionKind kind) {
    switch (kind) {
        case MacAudioReactionKind::none: return "none";
        case MacAudioReactionKind::rhythmSway: return "rhythmSway";
        case MacAudioReactionKind::startleSpike: return "startleSpike";
    }
    return "none";
}

MacAudioReactionOutput MacAudioReactionPlanner::update(double level, double now, double dt) {
    level = unitClamped(level);
    dt = unitClamped(dt);
    if (!std::isfinite(now)) now = 0;

    // The rise is taken from the baseline before this step, which would otherwise absorb part of
    // the jump: from 0.2 to 0.56 it is 0.36 and startles, but against a baseline already moved a
    // quarter of the way, 0.29, it would be 0.27 and would not.
    const double previousBaseline = baseline;
    baseline += (level - baseline) * std::clamp(1.4 * dt, 0.02, 0.25);

    if (level >= kStartleLevel && level - previousBaseline >= kStartleRise &&
        now - lastStartleAt >= kStartleCooldownSeconds) {
        lastStartleAt = now;
        currentTilt = 0;
        musicAccumSeconds = 0;
        silenceSeconds = 0;
        return {MacAudioReactionKind::startleSpike, 0};
    }

    if (level < kMusicLow) {
        silenceSeconds += dt;
        if (silenceSeconds > kSilenceResetSeconds) musicAccumSeconds = 0;
    } else {
        // Levels above the music band end a silence but add no music time.
        silenceSeconds = 0;
        if (level <= kMusicHigh) musicAccumSeconds += dt;
    }

    if (musicAccumSeconds >= kSwayAfterMusicSeconds) {
        swayPhase = std::fmod(swayPhase + kSwayRadiansPerSecond * dt, kPhaseWrap);
        const double loudness = 0.45 + 0.55 * std::clamp((level - kMusicLow) / 0.45, 0.0, 1.0);
        // Starts at a quarter of the swing and reaches the full swing 0.45 s of music later (0.45
        // / 0.6 + 0.25 = 1).
        const double ramp = std::clamp((musicAccumSeconds - kSwayAfterMusicSeconds) / 0.6 + 0.25, 0.25, 1.0);
        const double target =
            std::clamp(std::sin(swayPhase) * kMaxTiltDegrees * loudness * ramp, -kMaxTiltDegrees, kMaxTiltDegrees);
        currentTilt += (target - currentTilt) * std::clamp(8 * dt, 0.1, 1.0);
        return {MacAudioReactionKind::rhythmSway, currentTilt};
    }

    const double decay = 6 * dt;
    // A step of 0.1 s leaves 0.4 of the tilt; very short steps, even dt 0, still take off 5 %, so
    // the tilt comes to rest.
    const double factor = decay >= 1 ? 0.0 : decay < 0.05 ? 0.95 : 1 - decay;
    currentTilt *= factor;
    if (std::abs(currentTilt) <= kTiltRestDegrees) currentTilt = 0;
    return {MacAudioReactionKind::none, currentTilt};
}

}  // namespace nappaw
