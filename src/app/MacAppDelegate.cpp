#include "app/MacAppDelegate.hpp"

#include <optional>

#include "platform/SystemIdle.hpp"
#include "server/MetricsClient.hpp"

namespace nappaw {

MacAppDelegate::MacAppDelegate(Services services) : services_(std::move(services)) {}

MacAppDelegate::~MacAppDelegate() { dailyActiveTimer_.cancel(); }

void MacAppDelegate::applicationDidFinishLaunching() {
    runLaunchDuties();
    // The launch refresh: after the duties, without holding them up; the presence first,
    // then the custom avatars.
    std::weak_ptr<int> alive = alive_;
    services_.runLoop.post([this, alive] {
        if (alive.expired()) return;
        auto syncAvatars = [this, alive] {
            if (alive.expired() || !services_.syncCustomAvatars) return;
            services_.syncCustomAvatars({});
        };
        if (!services_.refreshPresence) return syncAvatars();
        services_.refreshPresence(std::move(syncAvatars));
    });
}

void MacAppDelegate::runLaunchDuties() {
    // 1. The desktop playground: the panel and the world.
    if (services_.showPlayground) services_.showPlayground();

    if (MetricsClient* metrics = services_.metrics) {
        // 2. First open, once per installation and only while metrics are enabled.
        metrics->trackFirstOpen(std::nullopt, services_.localeIdentifier, "none", std::nullopt, std::nullopt);
        // 3. Flush what is queued, without waiting for it.
        std::weak_ptr<int> alive = alive_;
        services_.runLoop.post([this, alive] {
            if (!alive.expired() && services_.metrics) services_.metrics->flush(false);
        });
    }

    // 4. Daily active, now and every 900 s.
    dailyActiveCheck();
    dailyActiveTimer_.cancel();
    std::weak_ptr<int> alive = alive_;
    dailyActiveTimer_ = services_.runLoop.scheduleRepeating(
        kDailyActiveIntervalSeconds,
        [this, alive] {
            if (!alive.expired()) dailyActiveCheck();
        },
        kDailyActiveToleranceSeconds);
}

void MacAppDelegate::dailyActiveCheck() {
    if (!services_.metrics) return;
    const std::optional<double> idle =
        services_.systemIdle.available() ? services_.systemIdle.idleSeconds() : std::nullopt;
    if (!idle || *idle < kActiveIdleThresholdSeconds) services_.metrics->trackAppActive();
}

void MacAppDelegate::applicationWillTerminate() {
    dailyActiveTimer_.cancel();
    if (services_.stopWorld) services_.stopWorld();
}

}  // namespace nappaw
