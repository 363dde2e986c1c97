/*
 * Measures a walk clip's foot table to get the loop, distance and playback rate that let the pet's
 * travel match its feet. Building a gait and computing a clip's walk advance both begin with the
 * same loop check, which keeps their later table reads up to the loop end in bounds. A v5 clip
 * follows the table frame by frame and has an intro from frame 0; other clips spread the distance
 * evenly over the frames.
 */
#include "clips/Diz77WalkGait.hpp"

#include <algorithm>
#include <cmath>

#include "clips/ClipMath.hpp"
#include "clips/Diz77ClipInfo.hpp"
#include "motion/MacMotionParamsStore.hpp"

namespace nappaw {

namespace {

struct WalkLoop {
    std::size_t start = 0;
    std::size_t end = 0;
};

// A usable walk loop: 0 ≤ loopStart < loopEnd and the foot table reaches loopEnd. A
// negative start, or a loop past the table, counts as no loop rather than being read.
std::optional<WalkLoop> walkLoop(const Diz77ClipInfo& clip) {
    if (!clip.loopStart || !clip.loopEnd) return std::nullopt;
    const std::int64_t ls = *clip.loopStart;
    const std::int64_t le = *clip.loopEnd;
    // The foot position at loopEnd is itself read, so loopEnd has to be a valid index: with 48
    // entries the largest usable value is 47.
    if (ls < 0 || ls >= le || le >= static_cast<std::int64_t>(clip.dx.size())) return std::nullopt;
    return WalkLoop{static_cast<std::size_t>(ls), static_cast<std::size_t>(le)};
}

float clampedRate(double rate) { return static_cast<float>(clipmath::clampDouble(rate, 0.8, 2.5)); }

}  // namespace

std::optional<Diz77WalkGait> Diz77WalkGait::make(const Diz77ClipInfo& clip, const MacMotionParamsStore& params) {
    const auto loop = walkLoop(clip);
    if (!loop) return std::nullopt;
    const double cycle = std::abs(clip.dx[loop->end] - clip.dx[loop->start]);
    // Written as a negation so that a NaN distance is refused as well.
    if (!(cycle > 1)) return std::nullopt;

    Diz77WalkGait gait;
    gait.clipID = clip.id;
    gait.loopStart = *clip.loopStart;
    gait.loopEnd = *clip.loopEnd;
    gait.nativeFacingLeft = clip.nativeFacingLeft;
    gait.isV5 = clip.isV5;
    gait.scale = clip.scale;
    gait.cyclePx = cycle;
    gait.dx = clip.dx;
    if (clip.screenX.size() > loop->end) gait.screenX = clip.screenX;

    float rate = 1;
    if (clip.isV5) {
        gait.introStart = 0;
        gait.introPx = std::abs(clip.dx[loop->start] - clip.dx[0]);
        // Without a targetRate "loco.trotR" plays at 1.15; with a targetRate of 2.4 it would reach
        // 2.76 and is cut to 2.5.
        const double base = clip.id == "loco.trotR" ? 1.15 : 1.0;
        rate = clampedRate(base * clip.targetRate.value_or(1.0));
        gait.travelGain = 1;
    } else {
        gait.introStart = gait.loopStart;
        gait.introPx = 0;
        // The clip's own cycle values only decide between the tuned rate and a fixed one; the
        // distance used is still the one measured from dx.
        if (!clip.cyclePx || !clip.cycleFrames) {
            rate = static_cast<float>(clipmath::clampDouble(params.value("walkAverageRate"), 1, 2.5));
            gait.travelGain = params.value("walkTravelGain");
        } else {
            rate = clip.id == "walk" ? 2.0f : clip.id == "run" ? 1.35f : clip.id == "wl" ? 1.55f : 2.3f;
            gait.travelGain = 1;
        }
    }
    gait.segments = {Segment{gait.loopStart, gait.loopEnd, rate}};
    return gait;
}

float Diz77WalkGait::rateAtFrame(double frame) const {
    if (segments.empty()) return 1;
    const std::int64_t f = clipmath::truncToInt(frame);
    for (const auto& s : segments)
        if (s.start <= f && f < s.end) return s.rate;
    return segments.front().rate;
}

std::pair<double, double> Diz77WalkGait::cycleSeconds(double pointsPerClipPixel) const {
    double seconds = 0;
    for (const auto& s : segments)
        seconds += static_cast<double>(s.end - s.start) / (static_cast<double>(s.rate) * 60);
    // 48 frames at rate 2 last 48 / 120 = 0.4 s. The floor keeps the speed's division away from
    // zero when there are no segments.
    seconds = std::max(seconds, 0.05);
    return {pointsPerClipPixel * cyclePx * scale * travelGain / seconds, seconds};
}

double Diz77WalkGait::screenOffset(std::int64_t index) const {
    if (screenX.empty() || index < 0) return 0;
    const auto i = static_cast<std::size_t>(index);
    if (i >= screenX.size() || i >= dx.size()) return 0;
    return screenX[i] - dx[i] - screenX[0];
}

std::optional<double> Diz77ClipInfo::walkFrameAdvance(std::int64_t loops, std::int64_t startFrame, double frame) const {
    const auto loop = walkLoop(*this);
    if (!loop) return std::nullopt;
    const double loopStartD = static_cast<double>(loop->start);
    const double loopEndD = static_cast<double>(loop->end);
    const double cycle = std::abs(dx[loop->end] - dx[loop->start]);
    const auto s = static_cast<std::size_t>(clipmath::clampInt(startFrame, 0, *loopEnd));

    if (isV5) {
        const auto footAt = [&](double f) {
            const double x = clipmath::clampDouble(f, 0, loopEndD);
            const auto i = static_cast<std::size_t>(std::floor(x));
            // At the loop end both indices are the same, so interpolation never reads beyond the
            // loop.
            const std::size_t j = std::min(i + 1, loop->end);
            return std::abs(dx[i] + (dx[j] - dx[i]) * (x - static_cast<double>(i)));
        };
        const double a = footAt(static_cast<double>(s));
        const double b = footAt(frame);
        // Full loops, plus the rest of the first pass, plus the part of the current one. With the
        // loop running from 10 to 110 px, a = 5, b = 60 and loops = 2, that is 100 + 105 + 50 =
        // 255.
        if (loops > 0)
            return cycle * static_cast<double>(loops - 1) + std::max(std::abs(dx[loop->end]) - a, 0.0) +
                   std::max(b - std::abs(dx[loop->start]), 0.0);
        return std::max(b - a, 0.0);
    }

    const double c = std::abs(dx[loop->end] - dx[s]);
    // The first pass contributes c, the later ones whole or partial cycles: cycle 100, c 40, loops
    // 2 and a frame halfway through the loop give 1.5 × 100 + 40 = 190.
    if (loops > 0) {
        const double t = clipmath::clampDouble((frame - loopStartD) / (loopEndD - loopStartD), 0, 1);
        return (static_cast<double>(loops) - 1 + t) * cycle + c;
    }
    // Starting on the loop end leaves nothing to cover, and the division below would be by zero.
    if (s == loop->end) return 0.0;
    const double t = clipmath::clampDouble((frame - static_cast<double>(s)) / (loopEndD - static_cast<double>(s)), 0, 1);
    return t * c;
}

}  // namespace nappaw
