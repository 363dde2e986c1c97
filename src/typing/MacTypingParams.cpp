#include "typing/MacTypingParams.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "motion/MacMotionParamsStore.hpp"

namespace nappaw {

namespace {

struct DoubleField {
    std::string_view key;
    double MacTypingParams::*field;
};

struct CountField {
    std::string_view key;
    int MacTypingParams::*field;
};

constexpr std::array<DoubleField, 30> kDoubleFields = {{
    {"typingNeedSeconds", &MacTypingParams::typingNeedSeconds},
    {"typingGapSeconds", &MacTypingParams::typingGapSeconds},
    {"typingCooldownMinutes", &MacTypingParams::typingCooldownMinutes},
    {"typingNaturalCooldownSeconds", &MacTypingParams::typingNaturalCooldownSeconds},
    {"typingLeaveAfterSeconds", &MacTypingParams::typingLeaveAfterSeconds},
    {"typingPropsFadeSeconds", &MacTypingParams::typingPropsFadeSeconds},
    {"typingMouseRunSeconds", &MacTypingParams::typingMouseRunSeconds},
    {"typingMouseRunGapSeconds", &MacTypingParams::typingMouseRunGapSeconds},
    {"typingMouseSwitchDistanceDip", &MacTypingParams::typingMouseSwitchDistanceDip},
    {"typingModeMinSeconds", &MacTypingParams::typingModeMinSeconds},
    {"typingBackWindowSeconds", &MacTypingParams::typingBackWindowSeconds},
    {"typingBackMouseIdleSeconds", &MacTypingParams::typingBackMouseIdleSeconds},
    {"typingPushGapSeconds", &MacTypingParams::typingPushGapSeconds},
    {"typingReminderGapSeconds", &MacTypingParams::typingReminderGapSeconds},
    {"typingReminderMaxMinutes", &MacTypingParams::typingReminderMaxMinutes},
    {"typingMoveDeadzoneDip", &MacTypingParams::typingMoveDeadzoneDip},
    {"typingApproachTimeoutSeconds", &MacTypingParams::typingApproachTimeoutSeconds},
    {"typingSwitchTimeoutSeconds", &MacTypingParams::typingSwitchTimeoutSeconds},
    {"typingLeaveTimeoutSeconds", &MacTypingParams::typingLeaveTimeoutSeconds},
    {"typingPawTimeoutSeconds", &MacTypingParams::typingPawTimeoutSeconds},
    {"typingWakeChance", &MacTypingParams::typingWakeChance},
    {"typingSleepRerollGapSeconds", &MacTypingParams::typingSleepRerollGapSeconds},
    {"typingWatchHz", &MacTypingParams::typingWatchHz},
    {"typingActiveHz", &MacTypingParams::typingActiveHz},
    {"typingIntensityPerKey", &MacTypingParams::typingIntensityPerKey},
    {"typingIntensityDecaySeconds", &MacTypingParams::typingIntensityDecaySeconds},
    {"typingLoopMinRate", &MacTypingParams::typingLoopMinRate},
    {"typingLoopMaxRate", &MacTypingParams::typingLoopMaxRate},
    {"typingRateSmoothHalfLifeSeconds", &MacTypingParams::typingRateSmoothHalfLifeSeconds},
    {"typingQuietAfterSeconds", &MacTypingParams::typingQuietAfterSeconds},
}};

constexpr std::array<CountField, 2> kCountFields = {{
    {"typingNeedMinKeys", &MacTypingParams::typingNeedMinKeys},
    {"typingBackKeys", &MacTypingParams::typingBackKeys},
}};

constexpr double kMaxLoopRate = 2.5;
// A count beyond this is a typo in the tuning file; it also keeps the rounding inside int.
constexpr double kMaxCount = 1'000'000;

}  // namespace

const MacTypingParams& MacTypingParams::defaults() {
    static const MacTypingParams value{};
    return value;
}

const std::array<std::string_view, 32>& MacTypingParams::tuningKeys() {
    static const std::array<std::string_view, 32> keys = {
        "typingNeedSeconds",
        "typingNeedMinKeys",
        "typingGapSeconds",
        "typingCooldownMinutes",
        "typingNaturalCooldownSeconds",
        "typingLeaveAfterSeconds",
        "typingPropsFadeSeconds",
        "typingMouseRunSeconds",
        "typingMouseRunGapSeconds",
        "typingMouseSwitchDistanceDip",
        "typingModeMinSeconds",
        "typingBackKeys",
        "typingBackWindowSeconds",
        "typingBackMouseIdleSeconds",
        "typingPushGapSeconds",
        "typingReminderGapSeconds",
        "typingReminderMaxMinutes",
        "typingMoveDeadzoneDip",
        "typingApproachTimeoutSeconds",
        "typingSwitchTimeoutSeconds",
        "typingLeaveTimeoutSeconds",
        "typingPawTimeoutSeconds",
        "typingWakeChance",
        "typingSleepRerollGapSeconds",
        "typingWatchHz",
        "typingActiveHz",
        "typingIntensityPerKey",
        "typingIntensityDecaySeconds",
        "typingLoopMinRate",
        "typingLoopMaxRate",
        "typingRateSmoothHalfLifeSeconds",
        "typingQuietAfterSeconds",
    };
    return keys;
}

MacTypingParams MacTypingParams::clamped() const {
    MacTypingParams p = *this;
    p.typingNeedMinKeys = std::max(p.typingNeedMinKeys, 1);
    p.typingBackKeys = std::max(p.typingBackKeys, 1);
    // NaN stays NaN through max/min; those keep their default instead.
    p.typingMouseSwitchDistanceDip = std::isnan(p.typingMouseSwitchDistanceDip)
                                         ? defaults().typingMouseSwitchDistanceDip
                                         : std::max(p.typingMouseSwitchDistanceDip, 0.0);
    p.typingLoopMaxRate =
        std::isnan(p.typingLoopMaxRate) ? defaults().typingLoopMaxRate : std::min(p.typingLoopMaxRate, kMaxLoopRate);
    return p;
}

MacTypingParams MacTypingParams::fromTuning(const std::map<std::string, double, std::less<>>& values) {
    MacTypingParams p;
    const auto read = [&](std::string_view key) -> std::optional<double> {
        const auto it = values.find(key);
        if (it == values.end() || !std::isfinite(it->second)) return std::nullopt;
        return std::max(it->second, 0.0);
    };
    for (const DoubleField& f : kDoubleFields) {
        if (const auto v = read(f.key)) p.*(f.field) = *v;
    }
    for (const CountField& f : kCountFields) {
        if (const auto v = read(f.key)) p.*(f.field) = static_cast<int>(std::round(std::min(*v, kMaxCount)));
    }
    return p.clamped();
}

MacTypingParams MacTypingParams::fromTuning(const MacMotionParamsStore& store) {
    std::map<std::string, double, std::less<>> values;
    for (const std::string_view key : tuningKeys()) values.emplace(std::string(key), store.value(key));
    return fromTuning(values);
}

}  // namespace nappaw
