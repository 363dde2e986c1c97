#pragma once
// The application's launch duties in their fixed order, the daily-active metric every
// 900 s, the refreshes on launch and on becoming active, pairing links opened from outside
// (asking first), and the world's stop on termination. Every duty runs on the main actor;
// work that may wait (the metrics flush, the refreshes) is started through the run loop and
// never awaited here; a refresh's steps each wait for the one before. A duty whose
// subsystem is not part of the application is left out.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/RunLoop.hpp"
#include "server/FriendsError.hpp"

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
        // Starts the reminder notifications (once: their own guard), which read the
        // permission without asking for it. None: skipped.
        std::function<void()> startNotifications;
        // Reads the notification permission again. None: skipped.
        std::function<void()> refreshNotificationStatus;
        // Creates the desktop panel, shows it and starts the world.
        std::function<void()> showPlayground;
        // Starts the fish wallet from what it kept (once: its own guard). None: skipped.
        std::function<void()> startFish;
        // Starts the self-updater's periodic release checks. None: skipped.
        std::function<void()> startUpdater;
        // Shows the first-run onboarding unless it was completed before. None: skipped.
        std::function<void()> showOnboardingIfNeeded;
        std::function<void()> stopWorld;
        // The presence store's identity link refresh and relay sync; calls done once over.
        // None: skipped.
        std::function<void(std::function<void()> done)> refreshPresence;
        // One sync of the fish wallet, its queued facts sent first, without settling; calls
        // done once over. None: skipped.
        std::function<void(std::function<void()> done)> syncFish;
        // Completes an account merge an earlier pairing left pending; calls done once over.
        // None: skipped.
        std::function<void(std::function<void()> done)> completePendingMerge;
        // The shared presence's refresh after the app came to the front (travel, visits,
        // the relay); calls done once over. None: skipped.
        std::function<void(std::function<void()> done)> syncPresenceAfterActivation;
        // One pass of the custom avatar sync; calls done once over. None: skipped.
        std::function<void(std::function<void()> done)> syncCustomAvatars;
        // The current locale's identifier, as the first-open metric reports it.
        std::string localeIdentifier;
        // Asks the user whether a pairing link may join this computer to another account;
        // calls back once with the answer (true: join). None: links are ignored.
        std::function<void(std::function<void(bool join)> answer)> confirmPairingLink;
        // Joins the account of a version-1 pairing link; calls back once with how it went.
        // None: links are ignored.
        std::function<void(std::string link, std::function<void(std::expected<void, ServerCallError>)> done)>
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
    // The application became the active one: the notification permission is read again,
    // and the presence, a pending merge, the shared presence and the wallet are refreshed
    // one after another.
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    bool hasDailyActiveTimer() const { return dailyActiveTimer_.active(); }
    bool isAskingAboutPairingLink() const { return askingAboutPairingLink_; }

private:
    using Step = std::function<void(std::function<void()> done)>;
    void runLaunchDuties();
    // Runs the steps from `next` on, each once the one before has called back; a missing
    // step is passed over. Stops when the delegate goes.
    void runSteps(std::shared_ptr<std::vector<Step>> steps, std::size_t next);
    // The wallet's start, as a step that is done at once.
    Step startFishStep();
    void dailyActiveCheck();
    void openPairingLink(std::string link);

    Services services_;
    TimerHandle dailyActiveTimer_;
    bool askingAboutPairingLink_ = false;
    // Work started through the run loop runs only while the delegate lives.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace nappaw
