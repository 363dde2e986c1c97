/*
 * Reads the stored parts of the den view's state when the view is built, and stops its four timers
 * when the view goes away.
 */
#include "den/MacDenViewState.hpp"

#include <algorithm>

#include "base/Defaults.hpp"
#include "server/Metrics.hpp"
#include "wellness/AppGroupSuite.hpp"

namespace nappaw {

MacDenViewState::MacDenViewState(const Inputs& inputs)
    : lilyStage(storedLilyStage(inputs.suites.appGroupDefaults())),
      metricsEnabled(MetricsPreferences::isEnabled(inputs.suites.standardDefaults())),
      reminderSettings(ReminderSettings::load(inputs.suites.appGroupDefaults(), inputs.suites, inputs.nowMillis)),
      launchAtLogin(inputs.launchAtLogin) {}

int MacDenViewState::storedLilyStage(const Defaults& defaults) {
    const std::optional<std::int64_t> stored = defaults.integer(kLilyStageKey);
    if (!stored) return 0;
    // Clamped while still 64 bits wide, so a huge stored number becomes 4 instead of being mangled
    // by the narrowing to int.
    return static_cast<int>(std::clamp<std::int64_t>(*stored, 0, kLilyClaimedStage));
}

void MacDenViewState::cancelTasks() {
    flashTodayTask.cancel();
    recommendCopiedTask.cancel();
    fishWiggleTask.cancel();
    fishTooltipHideTask.cancel();
}

}  // namespace nappaw
