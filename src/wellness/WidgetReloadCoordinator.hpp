#pragma once
// Spaces the widgets' timeline reloads at least 60 s apart. A request that comes sooner
// is not dropped: it waits for the end of the 60 s, and only one such deferred reload
// waits at a time. The time of the last reload lives in the store the caller passes
// ("pelko.widget.lastReloadAt", seconds since 1970), so the spacing holds across launches.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "base/RunLoop.hpp"

namespace nappaw {

class AppGroupSuite;
class Defaults;
class WidgetTimelineCenter;

class WidgetReloadCoordinator {
public:
    static constexpr std::string_view kLastReloadAtKey = "pelko.widget.lastReloadAt";
    // Reloaded in this order.
    static constexpr std::array<std::string_view, 3> kWidgetKinds{"PelkoToday", "PelkoWater",
                                                                  "PelkoStretch"};
    static constexpr double kMinimumSpacingSeconds = 60.0;
    static constexpr double kMinimumDeferSeconds = 0.5;

    // The suites and the run loop outlive the coordinator. The clock gives the deferred
    // reload its "now" when it runs.
    WidgetReloadCoordinator(const AppGroupSuite& suites, RunLoop& runLoop, WidgetTimelineCenter& center);
    ~WidgetReloadCoordinator();
    WidgetReloadCoordinator(const WidgetReloadCoordinator&) = delete;
    WidgetReloadCoordinator& operator=(const WidgetReloadCoordinator&) = delete;

    // Reloads now (true) when forced, never reloaded, due, or the stored time lies in the
    // future; otherwise defers one reload to 60 s after the last one (false). Callers may
    // ignore the result. Main thread.
    bool reloadTimelinesIfNeeded(Defaults& defaults, std::int64_t nowMillis, bool force);

    // Replaces the pending work with `work`, run on the main run loop after delaySeconds
    // (at least 0.5 s).
    void schedule(std::function<void()> work, double delaySeconds);
    // Drops the pending work, if any; it will not run.
    void cancelPending();
    bool hasPending() const;

private:
    struct Pending;

    const AppGroupSuite& suites_;
    RunLoop& runLoop_;
    WidgetTimelineCenter& center_;
    // The widgets' readers may ask from other threads; the lock guards the one pending
    // item that scheduling, cancelling and the running item touch.
    mutable std::mutex lock_;
    std::shared_ptr<Pending> pending_;
};

}  // namespace nappaw
