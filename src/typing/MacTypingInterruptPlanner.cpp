/*
 * Chooses how a playing clip slice gives way to an interruption: cut at once, play on to a key
 * frame or the end, step back to a key frame, or speed up. Both decide and planExit first
 * normalize the slice into Playing, so the later rules need no separate cases for reverse play or
 * swapped bounds. In decide the first rule that fits wins, so the order of the rules is the
 * policy; planExit only ever moves in the playing direction. Nothing here keeps state between
 * calls.
 */
#include "typing/MacTypingInterruptPlanner.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace nappaw {

int rawValue(MacTypingInterruptLevel level) { return static_cast<int>(level); }

std::optional<MacTypingInterruptLevel> macTypingInterruptLevelFromRaw(int raw) {
    // Checked before the cast, so an unknown number such as 3 becomes nullopt instead of a level
    // that no comparison expects.
    if (raw < -1 || raw > 2) return std::nullopt;
    return static_cast<MacTypingInterruptLevel>(raw);
}

std::string_view rawValue(MacTypingInterruptAction action) {
    switch (action) {
        case MacTypingInterruptAction::immediate: return "immediate";
        case MacTypingInterruptAction::finishSmall: return "finishSmall";
        case MacTypingInterruptAction::waitUntil: return "waitUntil";
        case MacTypingInterruptAction::fastForward: return "fastForward";
        case MacTypingInterruptAction::rewind: return "rewind";
    }
    return "immediate";
}

std::optional<MacTypingInterruptAction> macTypingInterruptActionFromRaw(std::string_view raw) {
    // Compares against rawValue's own strings, so the two directions agree. A new action must join
    // this list too, or its string reads back as nullopt.
    for (auto action : {MacTypingInterruptAction::immediate, MacTypingInterruptAction::finishSmall,
                        MacTypingInterruptAction::waitUntil, MacTypingInterruptAction::fastForward,
                        MacTypingInterruptAction::rewind}) {
        if (rawValue(action) == raw) return action;
    }
    return std::nullopt;
}

namespace MacTypingInterruptPlanner {

namespace {

// Slack on the time limits, so a distance that is exactly the limit is within it.
constexpr double kTimeSlack = 1e-9;
// The smallest wait limit a fast-forward rate is measured against.
constexpr double kMinRateBase = 1e-6;

using Action = MacTypingInterruptAction;

// The slice in a form every rule reads: bounds in order, the current frame within them,
// the end it plays toward, and its rate.
struct Playing {
    // Frames are widened from int so that subtracting two far-apart ones cannot overflow.
    long long lo = 0;
    long long hi = 0;
    long long current = 0;
    long long end = 0;
    double fps = 60;
    bool reverse = false;

    // Frames from the current one to f in the playing direction (negative: behind).
    long long ahead(long long f) const { return reverse ? current - f : f - current; }
    double seconds(long long frames) const { return static_cast<double>(std::llabs(frames)) / fps; }
};

Playing playing(const MacTypingPlaybackSlice& s) {
    Playing p;
    p.lo = std::min<long long>(s.fromFrame, s.toFrame);
    p.hi = std::max<long long>(s.fromFrame, s.toFrame);
    // A current frame outside the slice counts as the nearer bound, which keeps every distance to
    // the end from being negative.
    p.current = std::clamp<long long>(s.currentFrame, p.lo, p.hi);
    p.reverse = s.reverse;
    p.end = s.reverse ? p.lo : p.hi;
    // Zero, negative and NaN rates all fail this comparison and become 60, so seconds() never
    // divides by zero.
    p.fps = s.fps > 0 ? s.fps : 60;
    return p;
}

double rateCap(double fastForwardRate) {
    // Tested on its own because clamp would let NaN through.
    if (std::isnan(fastForwardRate)) return kDefaultFastForwardRate;
    return std::clamp(fastForwardRate, kMinFastForwardRate, kMaxFastForwardRate);
}

// True when t is within the limit (a limit that is not a number admits nothing).
bool within(double t, double limit) { return t <= limit + kTimeSlack; }

double fastForwardRateFor(double t, double waitLimit, double cap) {
    // A zero, negative or NaN limit falls back to the tiny base, giving a huge rate that the cap
    // then cuts. Ordinarily 0.5 s against a 0.25 s limit asks for rate 2.
    const double base = waitLimit > kMinRateBase ? waitLimit : kMinRateBase;
    const double rate = t / base;
    if (!(rate > kMinFastForwardRate)) return kMinFastForwardRate;
    return std::min(rate, cap);
}

struct Neighbours {
    std::optional<long long> ahead;   // nearest key frame ahead in the playing direction
    std::optional<long long> behind;  // nearest one just passed
};

Neighbours neighbours(const Playing& p, std::optional<std::span<const int>> keyFrames) {
    Neighbours n;
    if (!keyFrames) return n;
    // The list may be in any order. With bounds 0 to 30, current 10 and keys 4, 18 and 25, forward
    // play finds 18 ahead and 4 behind; reverse play swaps them. A key on the current frame has
    // distance 0 and is neither.
    for (const int key : *keyFrames) {
        if (key < p.lo || key > p.hi) continue;
        const long long d = p.ahead(key);
        if (d > 0 && (!n.ahead || d < p.ahead(*n.ahead))) n.ahead = key;
        if (d < 0 && (!n.behind || -d < -p.ahead(*n.behind))) n.behind = key;
    }
    return n;
}

MacTypingInterruptDecision at(Action action, long long frame, double rate = 1) {
    return {action, static_cast<int>(frame), rate};
}

}  // namespace

MacTypingInterruptDecision decide(const MacTypingPlaybackSlice& slice, std::optional<std::span<const int>> keyFrames,
                                  MacTypingInterruptLevel level, bool urgent, double fastForwardRate,
                                  double waitLimitSeconds, double rewindLimitSeconds) {
    if (level == MacTypingInterruptLevel::physical || (level == MacTypingInterruptLevel::system && urgent)) {
        return {Action::immediate, std::nullopt, 1};
    }
    const Playing p = playing(slice);
    // Comes before the key frame rules, so a key frame in mid-air cannot end the movement early.
    if (slice.inAir) return at(Action::waitUntil, p.end);
    if (slice.fromFrame == slice.toFrame) return at(Action::immediate, p.current);
    if (keyFrames && std::ranges::find(*keyFrames, p.current) != keyFrames->end()) {
        return at(Action::immediate, p.current);
    }
    // Measures the whole slice, not what is left of it: 0 to 12 at 60 fps is 0.2 s, and plays out
    // whenever the limit allows that.
    if (within(p.seconds(p.hi - p.lo), waitLimitSeconds)) return at(Action::finishSmall, p.end);
    const Neighbours n = neighbours(p, keyFrames);
    // Waiting is tried before rewinding, so a key frame ahead within its limit wins even when the
    // one behind is nearer.
    if (n.ahead && within(p.seconds(p.ahead(*n.ahead)), waitLimitSeconds)) return at(Action::waitUntil, *n.ahead);
    if (n.behind && within(p.seconds(p.ahead(*n.behind)), rewindLimitSeconds)) return at(Action::rewind, *n.behind);
    const long long target = n.ahead.value_or(p.end);
    return at(Action::fastForward, target,
              fastForwardRateFor(p.seconds(p.ahead(target)), waitLimitSeconds, rateCap(fastForwardRate)));
}

MacTypingInterruptDecision planExit(const MacTypingPlaybackSlice& slice, std::optional<std::span<const int>> keyFrames,
                                    double fastForwardRate, double waitLimitSeconds) {
    const Playing p = playing(slice);
    // A key frame under the current one is not counted, so the exit goes on to the next. At the
    // slice's last frame the target is that frame itself, the time is 0 and the exit is immediate.
    const long long target = neighbours(p, keyFrames).ahead.value_or(p.end);
    const double t = p.seconds(p.ahead(target));
    if (t <= kTimeSlack) return at(Action::immediate, target);
    if (within(t, waitLimitSeconds)) return at(Action::waitUntil, target);
    return at(Action::fastForward, target, fastForwardRateFor(t, waitLimitSeconds, rateCap(fastForwardRate)));
}

double catchUpRate(double remainingSeconds, double elapsedSeconds, double budgetSeconds, double minimumRate,
                   double maximumRate) {
    constexpr double kRateCeiling = 3;
    constexpr double kShortestTimeLeft = 0.05;
    const double lowCandidate = std::min(minimumRate, kRateCeiling);
    const double low = lowCandidate >= 1 ? lowCandidate : 1;
    const double high = maximumRate < kRateCeiling ? maximumRate : kRateCeiling;
    // Keeps the upper bound from falling below the lower one, which clamp requires; a minimum of 2
    // with a maximum of 1.5 yields 2.
    const double top = std::max(low, high);
    if (!(std::isfinite(remainingSeconds) && remainingSeconds > 0)) return low;
    // Negative or NaN elapsed time counts as none spent. With 1.2 s remaining, 0.4 s elapsed and a
    // budget of 1 s, the rate is 1.2 / 0.6 = 2.
    const double timeLeft = elapsedSeconds >= 0 ? budgetSeconds - elapsedSeconds : budgetSeconds;
    // A budget that is spent, or not a number, leaves the shortest time.
    const double rate = remainingSeconds / (timeLeft > kShortestTimeLeft ? timeLeft : kShortestTimeLeft);
    return std::clamp(rate, low, top);
}

bool isAmbientIdleClip(std::string_view clipID) {
    static constexpr std::array<std::string_view, 19> kIdleClips = {
        "slowblink", "lookaround", "groom", "knead",    "yawn", "stretch", "loaftwitch", "sittoloaf", "loaftosit", "wp",
        "tb1",       "po",         "airplane", "backturn", "t2", "t3",      "t4",         "t5",        "standtosit"};
    if (clipID.empty()) return false;
    return std::ranges::find(kIdleClips, clipID) != kIdleClips.end();
}

bool preempts(MacTypingInterruptLevel current, MacTypingInterruptLevel incoming, bool forced) {
    // Relies on the numeric order of the levels. An equal level does not preempt, except physical,
    // which interrupts even itself; forced lets an ambient request through.
    return incoming == MacTypingInterruptLevel::physical || forced ||
           (incoming > MacTypingInterruptLevel::ambient && incoming > current);
}

MacTypingInterruptLevel higherLevel(MacTypingInterruptLevel level, std::optional<MacTypingInterruptLevel> other) {
    if (!other) return level;
    return std::max(level, *other);
}

}  // namespace MacTypingInterruptPlanner

}  // namespace nappaw
