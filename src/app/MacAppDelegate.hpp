#pragma once
// The application's launch duties in their fixed order, the daily-active metric every
// 900 s, pairing links opened from outside (asking first), and the world's stop on
// termination. Every duty runs on the main actor; work that
// may wait (the metrics flush, the launch refresh of the presence and the custom avatars) is
// started through the run loop and never awaited here. A duty whose subsystem is not part of the application is left out.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // Links of this scheme (any case) are pairing links; every other link is ignored.
    static constexpr std::string_view kPairingURLScheme = "pelko-pair";

    struct Services {
        RunLoop& runLoop;
        SystemIdle& systemIdle;
        MetricsClient* metrics = nullptr;  // none: the metric duties are skipped
        // Creates the desktop panel, shows it and starts the world.
        std::function<void()> showPlayground;
        // Starts the self-updater's periodic release checks. None: skipped.
        std::function<void()> startUpdater;
        // Shows the first-run onboarding unless it was completed before. None: skipped.
        std::function<void()> showOnboardingIfNeeded;
        std::function<void()> stopWorld;
        // The presence store's identity link refresh and relay sync; calls done once over.
        // None: skipped.
        std::function<void(std::function<void()> done)> refreshPresence;
        // One pass of the custom avatar sync; calls done once over. None: skipped.
        std::function<void(std::function<void()> done)> syncCustomAvatars;
        // The current locale's identifier, as the first-open metric reports it.
        std::string localeIdentifier;
        // Asks the user whether a pairing link may join this computer to another account;
        // calls back once with the answer (true: join). None: links are ignored.
        std::function<void(std::function<void(bool join)> answer)> confirmPairingLink;
        // Joins the account of a version-1 pairing link; calls back once with none on
        // success, else the error's text for the user. None: links are ignored.
        std::function<void(std::string link, std::function<void(std::optional<std::string> error)> done)>
            joinWithPairingLink;
        // A line the pet says.
        std::function<void(std::string line)> showPetSpeech;
    };

    explicit MacAppDelegate(Services services);
    ~MacAppDelegate();
    MacAppDelegate(const MacAppDelegate&) = delete;
    MacAppDelegate& operator=(const MacAppDelegate&) = delete;

    void applicationDidFinishLaunching();
    // Links opened with the application, in order: a version-1 pairing link asks the user,
    // then joins; every other link, and any link while the question is open, is dropped.
    void openURLs(const std::vector<std::string>& urls);
    // The application became the active one; nothing it refreshes is part of it yet.
    void applicationDidBecomeActive() {}
    void applicationWillTerminate();

    bool hasDailyActiveTimer() const { return dailyActiveTimer_.active(); }
    bool isAskingAboutPairingLink() const { return askingAboutPairingLink_; }

private:
    void runLaunchDuties();
    void dailyActiveCheck();
    void openPairingLink(std::string link);

    Services services_;
    TimerHandle dailyActiveTimer_;
    bool askingAboutPairingLink_ = false;
    // Work started through the run loop runs only while the delegate lives.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace nappaw
