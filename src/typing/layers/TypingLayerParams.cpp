/*
 * Turns loose tuning numbers into layer parameters that lie within their ranges. One table ties
 * the key of each double field to its member and bounds, and both reading and clamping walk it;
 * the on/off flag and the burst key count have other types and are handled by hand. Values from a
 * store are first gathered into a map, then laid over the defaults, and clamped last. The clocks'
 * setParams relies on the same clamping for parameters built directly in code.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "motion/MacMotionParamsStore.hpp"
#include "typing/layers/TypingLayerClocks.hpp"

namespace nappaw {

namespace {

// As an upper bound this means no limit: std::clamp leaves any finite value above the lower bound
// alone.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The member pointer lets one loop reach fields by row. A double field without a row would be
// neither read from tuning nor clamped.
struct DoubleField {
    std::string_view key;
    double TypingLayerParams::*field;
    double lo;
    double hi;
};

// Ranges of the double fields; the two upper blink/micro bounds also follow their minimum.
constexpr std::array<DoubleField, 21> kDoubleFields = {{
    {"typingTailTypingRate", &TypingLayerParams::typingTailTypingRate, 0.05, 2.5},
    {"typingTailPauseRate", &TypingLayerParams::typingTailPauseRate, 0.05, 2.5},
    {"typingTailIdleRate", &TypingLayerParams::typingTailIdleRate, 0.05, 2.5},
    {"typingTailDampingTauSeconds", &TypingLayerParams::typingTailDampingTauSeconds, 0.04, kInf},
    {"typingTailPauseRampSeconds", &TypingLayerParams::typingTailPauseRampSeconds, 0.05, kInf},
    {"typingTailIdleAfterSeconds", &TypingLayerParams::typingTailIdleAfterSeconds, 1.0, kInf},
    {"typingTailBurstRate", &TypingLayerParams::typingTailBurstRate, 0.5, 2.5},
    {"typingTailBurstDurationSeconds", &TypingLayerParams::typingTailBurstDurationSeconds, 0.05, kInf},
    {"typingTailBurstCooldownSeconds", &TypingLayerParams::typingTailBurstCooldownSeconds, 0.2, kInf},
    {"typingTailMicroRate", &TypingLayerParams::typingTailMicroRate, 0.5, 2.5},
    {"typingTailMicroDurationSeconds", &TypingLayerParams::typingTailMicroDurationSeconds, 0.05, kInf},
    {"typingHeadDriftRate", &TypingLayerParams::typingHeadDriftRate, 0.1, 2.5},
    {"typingHeadGlanceCooldownSeconds", &TypingLayerParams::typingHeadGlanceCooldownSeconds, 0.5, kInf},
    {"typingHeadHalfLidWakeSeconds", &TypingLayerParams::typingHeadHalfLidWakeSeconds, 0.05, kInf},
    {"typingBlinkFastTypingScale", &TypingLayerParams::typingBlinkFastTypingScale, 1.0, kInf},
    {"typingBlinkDoubleChance", &TypingLayerParams::typingBlinkDoubleChance, 0.0, 1.0},
    {"typingBlinkDurationSeconds", &TypingLayerParams::typingBlinkDurationSeconds, 0.25, 0.45},
    {"idleBlinkMinSeconds", &TypingLayerParams::idleBlinkMinSeconds, 0.5, kInf},
    {"idleBlinkMaxSeconds", &TypingLayerParams::idleBlinkMaxSeconds, 0.5, kInf},
    {"idleMicroMinSeconds", &TypingLayerParams::idleMicroMinSeconds, 1.0, kInf},
    {"idleMicroMaxSeconds", &TypingLayerParams::idleMicroMaxSeconds, 1.0, kInf},
}};

constexpr std::string_view kEnabledKey = "typingLayersEnabled";
constexpr std::string_view kBurstKeysKey = "typingTailBurstKeysPerSecond";
constexpr int kMinBurstKeys = 2;
// A burst needs this many keys within one second; anything above is unreachable anyway.
constexpr double kMaxBurstKeys = 1'000'000;

}  // namespace

// The store overload asks only for these keys, so a key left out here keeps its default there even
// if the table has a row for it. The array size must match the list: with too few entries the rest
// would be empty keys, with no compile error.
const std::array<std::string_view, 23>& TypingLayerParams::tuningKeys() {
    static const std::array<std::string_view, 23> keys = {
        "typingLayersEnabled",
        "typingTailTypingRate",
        "typingTailPauseRate",
        "typingTailIdleRate",
        "typingTailDampingTauSeconds",
        "typingTailPauseRampSeconds",
        "typingTailIdleAfterSeconds",
        "typingTailBurstRate",
        "typingTailBurstDurationSeconds",
        "typingTailBurstCooldownSeconds",
        "typingTailBurstKeysPerSecond",
        "typingTailMicroRate",
        "typingTailMicroDurationSeconds",
        "typingHeadDriftRate",
        "typingHeadGlanceCooldownSeconds",
        "typingHeadHalfLidWakeSeconds",
        "typingBlinkFastTypingScale",
        "typingBlinkDoubleChance",
        "typingBlinkDurationSeconds",
        "idleBlinkMinSeconds",
        "idleBlinkMaxSeconds",
        "idleMicroMinSeconds",
        "idleMicroMaxSeconds",
    };
    return keys;
}

TypingLayerParams TypingLayerParams::clamped() const {
    const TypingLayerParams defaults;
    TypingLayerParams p = *this;
    for (const DoubleField& f : kDoubleFields) {
        double v = p.*(f.field);
        // Needed before the clamp: NaN compares false with both bounds and would pass through, and
        // infinity would survive where the upper bound is infinite.
        if (!std::isfinite(v)) v = defaults.*(f.field);
        p.*(f.field) = std::clamp(v, f.lo, f.hi);
    }
    // Runs after the loop, when both bounds are final. The minimum wins: a blink minimum of 7 with
    // a maximum of 6 gives 7 and 7.
    p.idleBlinkMaxSeconds = std::max(p.idleBlinkMaxSeconds, p.idleBlinkMinSeconds);
    p.idleMicroMaxSeconds = std::max(p.idleMicroMaxSeconds, p.idleMicroMinSeconds);
    p.typingTailBurstKeysPerSecond = std::max(p.typingTailBurstKeysPerSecond, kMinBurstKeys);
    return p;
}

TypingLayerParams TypingLayerParams::fromTuning(const std::map<std::string, double, std::less<>>& values) {
    TypingLayerParams p;
    // Missing or non-finite keeps the default; negative counts as 0.
    const auto read = [&](std::string_view key) -> std::optional<double> {
        const auto it = values.find(key);
        if (it == values.end() || !std::isfinite(it->second)) return std::nullopt;
        // A rate of -1 becomes 0 here and is then lifted to its lower bound, such as 0.05, by the
        // final clamp.
        return std::max(it->second, 0.0);
    };
    if (const auto v = read(kEnabledKey)) p.typingLayersEnabled = *v >= 0.5;
    if (const auto v = read(kBurstKeysKey)) {
        // The cap comes before the cast because converting a double too large for int is
        // undefined. 6.5 rounds to 7; 0 is raised to 2 by the clamp.
        p.typingTailBurstKeysPerSecond = static_cast<int>(std::round(std::min(*v, kMaxBurstKeys)));
    }
    for (const DoubleField& f : kDoubleFields) {
        if (const auto v = read(f.key)) p.*(f.field) = *v;
    }
    return p.clamped();
}

TypingLayerParams TypingLayerParams::fromTuning(const MacMotionParamsStore& store) {
    std::map<std::string, double, std::less<>> values;
    for (const std::string_view key : tuningKeys()) values.emplace(std::string(key), store.value(key));
    return fromTuning(values);
}

}  // namespace nappaw
