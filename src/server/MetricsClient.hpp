#pragma once
// Sends the queued usage events in small unsigned batches: at most one send at a time,
// at most 32 events per request, unforced sends at least 10 s apart. Main actor only;
// sends are started through the run loop and never block the caller.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Calendar.hpp"
#include "base/RunLoop.hpp"
#include "platform/HttpTransport.hpp"
#include "server/Metrics.hpp"
#include "server/ServerURL.hpp"

namespace nappaw {

class Defaults;
class NotificationCenter;

class MetricsClient {
public:
    static constexpr double minimumFlushSpacingSeconds = 10;
    static constexpr double requestTimeoutSeconds = 10;
    static constexpr std::size_t flushThreshold = 10;

    struct Setup {
        Defaults& defaults;
        HttpTransport& transport;
        RunLoop& runLoop;
        // The server root; FriendsConfig::defaultBaseURL in the application.
        std::function<std::optional<ServerURL>()> baseURLProvider;
        // Seconds since 1970; the run loop's wall clock when empty.
        std::function<double()> nowProvider = {};
        Calendar calendar = Calendar::system();
        std::string appVersion;  // empty: events carry no "app_version"
        std::string defaultPlatform = "mac";
    };

    explicit MetricsClient(Setup setup);
    ~MetricsClient();
    MetricsClient(const MetricsClient&) = delete;
    MetricsClient& operator=(const MetricsClient&) = delete;

    MetricsOutbox& outbox();

    // Queues one event when reporting is on; may start a send.
    void track(std::string_view name, MetricsProps props, bool flushNow);
    // Sends at most one batch; `done` gets the number of events the server accepted.
    void flush(bool force, std::function<void(int)> done = {});

    std::string dayBucket(double nowSeconds);
    static std::string durationBucket(double seconds);

    void trackFirstOpen(std::optional<std::string> storefront, std::string_view locale, std::string_view source,
                        std::optional<bool> hasWatch, std::optional<bool> hasAirPods);
    void trackAppActive();
    void trackAhaReached(std::string_view ahaType);
    void trackAdoptCompleted(bool skipped, std::optional<bool> skippedPerms, double durationSeconds);
    void trackOnboardingStep(std::string_view step, std::string_view action, bool replay);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace nappaw
