#pragma once
// The sedentary and drink reminders as desktop notifications with two buttons each, and
// what those buttons do. A reminder goes out as a notification only when the pet cannot
// deliver it on screen itself (playground hidden, pet on another device, screen asleep,
// locked, full screen or shared); when it goes out is the idle monitor's decision.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Published.hpp"
#include "platform/DesktopNotifications.hpp"
#include "wellness/DrinkSource.hpp"

namespace nappaw {

class Defaults;
class RunLoop;

class MacNotificationManager {
public:
    using AuthorizationStatus = NotificationAuthorization;

    // Categories, their buttons and the request identifiers.
    static constexpr std::string_view kSedentaryCategory = "MAC_SEDENTARY";
    static constexpr std::string_view kSedentaryStoodAction = "MAC_SEDENTARY_STOOD";
    static constexpr std::string_view kSedentarySnoozeAction = "MAC_SEDENTARY_SNOOZE";
    static constexpr std::string_view kDrinkCategory = "MAC_DRINK";
    static constexpr std::string_view kDrinkLogAction = "MAC_DRINK_LOG_250";
    static constexpr std::string_view kDrinkSnoozeAction = "MAC_DRINK_SNOOZE";
    static constexpr std::string_view kSedentaryIdentifier = "lumaro.mac.sedentary";
    static constexpr std::string_view kDrinkIdentifier = "lumaro.mac.drink";
    // The title when the application has no display name.
    static constexpr std::string_view kFallbackTitle = "Lumaro";
    static constexpr std::int64_t kDrinkLogAmountML = 250;
    static constexpr double kDrinkSnoozeSeconds = 3600;

    // What the world knows of whether the pet can deliver a reminder on screen itself.
    struct WorldState {
        bool playgroundHidden = false;     // by hand, or automatically in full screen
        bool petOnThisComputer = true;     // not on another device or travelling
        bool fullscreenOrSharing = false;  // the idle monitor's screen flags
        bool screenAsleep = false;
        bool screenLocked = false;
    };

    enum class DeliveryError : std::uint8_t {
        notNeeded,    // the pet can deliver it on screen: nothing was posted
        unavailable,  // no notification server answers (the status reads denied)
        refused,      // the user said no when asked, or the server answered with an error
    };
    // Called once, on the main loop: success once the notification is shown.
    using Completion = std::function<void(std::expected<void, DeliveryError>)>;

    // What the buttons ask of the world, its idle monitor and presence store; the app
    // implements it over the world. All on the main actor.
    class Actions {
    public:
        virtual ~Actions() = default;
        // The idle monitor starts a new seated streak (and withdraws the sedentary notification).
        virtual void resetSedentaryStreak() = 0;
        // The presence store records a stand at this wall-clock time (one per clock hour).
        virtual void recordStand(std::int64_t atMillis) = 0;
        // The idle monitor pauses all reminders for one hour from now.
        virtual void pauseRemindersForOneHour() = 0;
        // The idle monitor skips drink reminders until this uptime.
        virtual void snoozeDrinkReminders(double untilUptimeSeconds) = 0;
        // The world logs a drink (records it, answers on screen, withdraws the drink notification).
        virtual void drinkLogged(DrinkSource source, std::int64_t amountML) = 0;
        // The main window opens on today.
        virtual void showToday() = 0;
    };

    // standard and appGroup are the defaults suites the water unit is read from (either may
    // be missing). displayName titles every notification; empty: "Lumaro".
    MacNotificationManager(RunLoop& loop, DesktopNotifications& notifications, const Defaults* standard,
                           const Defaults* appGroup, std::string displayName);
    ~MacNotificationManager();
    MacNotificationManager(const MacNotificationManager&) = delete;
    MacNotificationManager& operator=(const MacNotificationManager&) = delete;

    // The last status read; not determined until the first read.
    const Published<AuthorizationStatus>& authorizationStatus() const { return authorizationStatus_; }
    bool started() const { return started_; }

    // Once at launch: listens for button presses, registers the categories and reads the
    // status. Never asks for permission. A second call does nothing.
    void start();
    // Reads the status into authorizationStatus; `done` (optional) runs after that.
    void refreshAuthorizationStatus(std::function<void()> done = {});
    // Asks the user where the desktop asks (elsewhere reads the status), then reads the
    // status again into authorizationStatus; `done` (optional) gets whether notifications
    // are allowed. Nothing runs after the manager is gone.
    void requestAuthorization(std::function<void(bool allowed)> done = {});
    // Installs the two categories with their buttons; again whenever the water unit changes,
    // so the log button names the amount in the new unit.
    void registerCategories();
    // The categories as registerCategories installs them now.
    std::vector<NotificationCategory> categories() const;

    // Whether a reminder has to go out as a notification now.
    static bool shouldNotify(const WorldState& world);
    // Post when shouldNotify allows it (else `done` gets notNeeded). They return at once;
    // delivery runs later on the main loop. A reminder that was not shown is reported as
    // such, so the idle monitor can take it back and ask again.
    void postSedentaryReminder(int minutes, const WorldState& world, Completion done = {});
    void postDrinkReminder(std::int64_t progressML, std::int64_t goalML, const WorldState& world,
                           Completion done = {});
    // Withdraws a shown notification by its identifier.
    void withdraw(std::string_view identifier);
    // Opens the desktop's notification settings; false when this desktop has none to open.
    bool openSystemSettings();
    // Carries out a pressed button (or a click on the notification itself).
    void handleAction(std::string_view actionIdentifier);

    // What button presses act on; none (or returning null): presses do nothing.
    std::function<Actions*()> actionsProvider;

    // The texts, as shown.
    std::string title() const;
    static std::string sedentaryBody(int minutes);
    static std::string drinkBody(std::int64_t progressML, std::int64_t goalML, WaterUnit unit);
    static std::string drinkLogActionLabel(WaterUnit unit);

private:
    WaterUnit waterUnit() const;
    void deliver(DesktopNotification notification, Completion done);
    void postAuthorized(const DesktopNotification& notification, Completion done);
    void failed(const DesktopNotification& notification, DeliveryError error, const Completion& done);
    void succeeded(const Completion& done);

    RunLoop& loop_;
    DesktopNotifications& notifications_;
    const Defaults* standard_;
    const Defaults* appGroup_;
    std::string displayName_;
    Published<AuthorizationStatus> authorizationStatus_{AuthorizationStatus::notDetermined};
    bool started_ = false;
    bool failureLogged_ = false;  // one log line per streak of failed reminders
    // Callbacks handed to the notification service and the run loop hold this weakly.
    std::shared_ptr<MacNotificationManager*> self_;
};

}  // namespace nappaw
