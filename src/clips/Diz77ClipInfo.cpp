/*
 * Turns the frame data of a clip record into playback timing and per-frame values. exitFrames()
 * covers the whole clip and exitFramesForStep() a part of it; both hand their numbers to
 * makeTiming(), which cuts them to a range that fits int. The two tracks turn a frame into a
 * position in a sparse table and read it through interpolate(). The record itself is not changed
 * here, and its fields are taken as possibly out of range, so the limits are applied at each use.
 */
#include "clips/Diz77ClipInfo.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "clips/ClipMath.hpp"

namespace nappaw {

namespace {

using clipmath::clampInt;
using clipmath::satAdd;
using clipmath::satSub;

// The timing record counts frames in int; larger manifest values saturate there.
int toInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

// The NaN test has to come first, because std::max(NaN, 1.0) would return the NaN.
double timingFps(double fps) { return std::isnan(fps) ? 1.0 : std::max(fps, 1.0); }

// Exits {9, 3, 3, -1, 40} with 10 frames give {3, 9}. The sort must precede std::unique, which
// drops only neighbouring duplicates.
std::vector<int> sortedExitsBelow(const std::vector<std::int64_t>& exits, std::int64_t totalFrames) {
    std::vector<int> out;
    for (const auto e : exits)
        if (e >= 0 && e < totalFrames) out.push_back(toInt(e));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Needs totalFrames of at least 1, which both callers ensure, so that 0 … total − 1 is a valid
// range. An activeEnd before activeStart is raised to it, leaving one active frame.
SeamlessClipTiming makeTiming(std::int64_t totalFrames, double fps, std::int64_t activeStart,
                              std::int64_t activeEnd, const std::vector<std::int64_t>& exits) {
    // Assigned field by field: the values are already normalised here.
    SeamlessClipTiming timing;
    const std::int64_t total = std::min<std::int64_t>(totalFrames, INT_MAX);
    timing.totalFrames = toInt(total);
    timing.fps = timingFps(fps);
    timing.activeStart = toInt(clampInt(activeStart, 0, total - 1));
    timing.activeEnd = toInt(std::max(std::min(activeEnd, total - 1), static_cast<std::int64_t>(timing.activeStart)));
    timing.exits = sortedExitsBelow(exits, total);
    return timing;
}

// Needs a non-empty table and an x that is not NaN; the callers test both. {0, 4, 10} at 1.5 gives
// 4 + 6 × 0.5 = 7.
double interpolate(std::span<const double> values, double x) {
    const auto n = static_cast<double>(values.size());
    if (x <= 0) return values.front();
    if (x >= n - 1) return values.back();
    const auto i = static_cast<std::size_t>(std::floor(x));
    const std::size_t j = std::min(i + 1, values.size() - 1);
    return values[i] + (values[j] - values[i]) * (x - static_cast<double>(i));
}

}  // namespace

double Diz77ClipInfo::FootTrack::sample(std::int64_t startFrame, std::int64_t stride,
                                        std::span<const double> values, double frame) {
    if (values.empty()) return 0;
    // With startFrame 10 and stride 5, frame 17 lies at 1.4, between the second and third samples.
    // A stride below 1 counts as 1, which rules out a division by zero.
    const double x = (frame - static_cast<double>(startFrame)) / static_cast<double>(std::max<std::int64_t>(stride, 1));
    if (std::isnan(x)) return values.front();
    return interpolate(values, x);
}

double Diz77ClipInfo::FloorClampTrack::lift(double frame) const {
    if (liftPx.empty() || frame < static_cast<double>(startFrame)) return 0;
    const double x = (frame - static_cast<double>(startFrame)) / static_cast<double>(std::max<std::int64_t>(stride, 1));
    if (std::isnan(x)) return 0;
    const double v = interpolate(liftPx, x);
    // Written so that a NaN from the table also ends as 0.
    return v >= 0 ? v : 0;
}

SeamlessClipTiming Diz77ClipInfo::exitFrames() const {
    const std::int64_t total = frames < 2 ? 1 : frames;
    const std::int64_t end = activeEnd && *activeEnd < total - 1 ? *activeEnd : total - 1;
    return makeTiming(total, fps, activeStart.value_or(0), end, exits.value_or(std::vector<std::int64_t>{}));
}

// Frame numbers stay those of the whole clip, so the total is the last frame of the step plus one,
// not the step's length.
SeamlessClipTiming Diz77ClipInfo::exitFramesForStep(bool looping, std::int64_t startFrame,
                                                    std::optional<std::int64_t> endFrame) const {
    const std::int64_t last = std::max<std::int64_t>(frames - 1, 0);
    const auto range = looping ? loopRange() : std::nullopt;
    if (range) {
        const std::int64_t le = std::min(range->second, last);
        // A loop of 20 … 60 in a 100-frame clip with exits {10, 30, 70} gives total 61, active 20
        // … 60 and exit 30.
        const std::int64_t ls = std::min(std::max<std::int64_t>(range->first, 0), le);
        std::vector<std::int64_t> inLoop;
        for (const auto e : exits.value_or(std::vector<std::int64_t>{}))
            if (e >= ls && e <= le) inLoop.push_back(e);
        // A loop without an exit inside it can still be left, at its last frame.
        if (inLoop.empty()) inLoop.push_back(le);
        const std::int64_t total = std::max<std::int64_t>(satAdd(le, 1), 1);
        return makeTiming(total, fps, ls, le, inLoop);
    }

    const std::int64_t s = clampInt(startFrame, 0, last);
    // The exclusive end becomes inclusive: endFrame 50 gives 49. An end at or before the start
    // leaves the single frame s.
    const std::int64_t e = std::max(std::min(satSub(endFrame.value_or(frames), 1), last), s);
    if (s == 0 && e == last) return exitFrames();
    const std::int64_t aS = activeStart ? clampInt(*activeStart, s, e) : s;
    const std::int64_t aE = std::max(activeEnd ? std::min(*activeEnd, e) : e, aS);
    std::vector<std::int64_t> inStep;
    for (const auto x : exits.value_or(std::vector<std::int64_t>{}))
        if (x >= s && x <= e) inStep.push_back(x);
    const std::int64_t total = std::max<std::int64_t>(satAdd(e, 1), 1);
    return makeTiming(total, fps, aS, aE, inStep);
}

std::optional<std::pair<std::int64_t, std::int64_t>> Diz77ClipInfo::loopRange() const {
    // An empty or reversed walk loop is ignored, and the clip may still count as a loop clip
    // below.
    if (loopStart && loopEnd && *loopStart < *loopEnd) return std::pair{*loopStart, *loopEnd};
    if (isLoopClip) {
        if (frames >= 3) return std::pair<std::int64_t, std::int64_t>{0, frames - 1};
        if (frames == 2) return std::pair<std::int64_t, std::int64_t>{0, 2};
    }
    return std::nullopt;
}

double Diz77ClipInfo::frameScaleAt(double frame) const {
    if (frameScale.empty()) return 1;
    const auto count = static_cast<std::int64_t>(frameScale.size());
    // Frames outside the table use its first or last entry.
    const std::int64_t i = clampInt(clipmath::roundToInt(frame), 0, count - 1);
    return clipmath::clampDouble(frameScale[static_cast<std::size_t>(i)], 0.5, 1.4);
}

}  // namespace nappaw
