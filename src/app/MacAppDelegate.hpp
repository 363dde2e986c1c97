#pragma once
// The application's launch duties in their fixed order, the daily-active metric every
// 900 s, and the world's stop on termination. Every duty runs on the main actor; work that
// may wait (the metrics flush, the launch refresh of the presence and the custom avatars) is
// started through the run loop and never awaited here. A duty whose subsystem is not part of the application is left out.
#include <functional>
#include <memory>
#include <string>

#include "base/RunLoop.hpp"

namespace nappaw {

class MetricsClient;
class SystemIdle;

class MacAppDelegate {
public:
    static constexpr double kDailyActiveIntervalSeconds = 900;
    static constexpr double kDailyActiveToleranceSeconds = 60;
    // Below this much idle time (or when it cannot be read) the user counts as active.
    static constexpr double kActiveIdleThresholdSeconds = 300;

    struct Services {
        RunLoop& runLoop;
        SystemIdle& systemIdle;
        MetricsClient* metrics = nullptr;  // none: the metric duties are skipped
        // Creates the desktop panel, shows it and starts the world.
        std::function<void()> showPlayground;
        std::function<void()> stopWorld;
        // The presence store's identity link refresh and relay sync; calls done once over.
        // None: skipped.
        std::function<void(std::function<void()> done)> refreshPresence;
        // One pass of the custom avatar sync; calls done once over. None: skipped.
        std::function<void(std::function<void()> done)> syncCustomAvatars;
        // The current locale's identifier, as the first-open metric reports it.
        std::string localeIdentifier;
    };

    explicit MacAppDelegate(Services services);
    ~MacAppDelegate();
    MacAppDelegate(const MacAppDelegate&) = delete;
    MacAppDelegate& operator=(const MacAppDelegate&) = delete;

    void applicationDidFinishLaunching();
    // The application became the active one; nothing it refreshes is part of it yet.
    void applicationDidBecomeActive() {}
    void applicationWillTerminate();

    bool hasDailyActiveTimer() const { return dailyActiveTimer_.active(); }

private:
    void runLaunchDuties();
    void dailyActiveCheck();

    Services services_;
    TimerHandle dailyActiveTimer_;
    // Work started through the run loop runs only while the delegate lives.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace nappaw
