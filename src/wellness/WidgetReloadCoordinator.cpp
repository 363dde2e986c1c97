#include "wellness/WidgetReloadCoordinator.hpp"

#include <algorithm>
#include <cmath>

#include "base/Defaults.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/WidgetTimelineCenter.hpp"

namespace nappaw {

// One deferred reload: its timer, and the flag that keeps a cancelled one from running
// should its timer already be on its way.
struct WidgetReloadCoordinator::Pending {
    TimerHandle timer;
    bool cancelled = false;
};

WidgetReloadCoordinator::WidgetReloadCoordinator(const AppGroupSuite& suites, RunLoop& runLoop,
                                                 WidgetTimelineCenter& center)
    : suites_(suites), runLoop_(runLoop), center_(center) {}

WidgetReloadCoordinator::~WidgetReloadCoordinator() { cancelPending(); }

bool WidgetReloadCoordinator::reloadTimelinesIfNeeded(Defaults& defaults, std::int64_t nowMillis, bool force) {
    const double t = static_cast<double>(nowMillis) / 1000.0;
    const double last = defaults.number(kLastReloadAtKey).value_or(0.0);
    const double elapsed = t - last;
    // A stored time in the future means the clock went back: stale, reload now.
    const bool due = force || !(last > 0.0) || !(elapsed < kMinimumSpacingSeconds) || elapsed < 0.0;
    if (due) {
        cancelPending();
        defaults.setNumber(kLastReloadAtKey, t);
        for (const auto kind : kWidgetKinds) center_.reloadTimelines(kind);
        return true;
    }
    // Reopened when the work runs: the standard suite when that was given, else the app
    // group's store.
    const bool standard = suites_.isStandard(defaults);
    schedule(
        [this, standard] {
            Defaults& store = standard ? suites_.standardDefaults() : suites_.appGroupDefaults();
            reloadTimelinesIfNeeded(store, runLoop_.epochMillis(), false);
        },
        kMinimumSpacingSeconds - elapsed);
    return false;
}

void WidgetReloadCoordinator::schedule(std::function<void()> work, double delaySeconds) {
    auto pending = std::make_shared<Pending>();
    std::weak_ptr<Pending> weakPending = pending;
    const double delay = std::isfinite(delaySeconds) ? std::max(delaySeconds, kMinimumDeferSeconds)
                                                     : kMinimumDeferSeconds;
    std::shared_ptr<Pending> replaced;
    {
        std::lock_guard guard(lock_);
        replaced = std::move(pending_);
        if (replaced) replaced->cancelled = true;
        pending->timer = runLoop_.schedule(delay, [this, weakPending, work = std::move(work)] {
            std::shared_ptr<Pending> item;
            {
                std::lock_guard runGuard(lock_);
                item = weakPending.lock();
                if (!item || item->cancelled) return;
                item->cancelled = true;
                if (pending_ == item) pending_.reset();
            }
            work();
        });
        pending_ = std::move(pending);
    }
    if (replaced) replaced->timer.cancel();
}

void WidgetReloadCoordinator::cancelPending() {
    std::shared_ptr<Pending> dropped;
    {
        std::lock_guard guard(lock_);
        dropped = std::move(pending_);
        if (dropped) dropped->cancelled = true;
    }
    // The timer goes outside the lock: its backend may run code of its own on cancel.
    if (dropped) dropped->timer.cancel();
}

bool WidgetReloadCoordinator::hasPending() const {
    std::lock_guard guard(lock_);
    return pending_ != nullptr;
}

}  // namespace nappaw
