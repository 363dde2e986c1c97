#pragma once
// Notifications shown by the desktop's notification service, each with a few buttons.
// A notification is named by a fixed identifier of ours: posting again under the same
// identifier replaces the one still shown, and the identifier withdraws it.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nappaw {

// The key a click on the notification itself (not one of its buttons) reports.
inline constexpr std::string_view kNotificationDefaultAction = "default";

struct NotificationAction {
    std::string key;    // reported back when pressed
    std::string label;  // the button's text
    friend bool operator==(const NotificationAction&, const NotificationAction&) = default;
};

// The buttons every notification of one kind carries, in order.
struct NotificationCategory {
    std::string identifier;
    std::vector<NotificationAction> actions;
    friend bool operator==(const NotificationCategory&, const NotificationCategory&) = default;
};

struct DesktopNotification {
    std::string identifier;  // fixed per kind
    std::string category;    // whose buttons it shows; unknown: none
    std::string title;
    std::string body;
    bool playsSound = true;  // the desktop's usual notification sound
    friend bool operator==(const DesktopNotification&, const DesktopNotification&) = default;
};

enum class NotificationAuthorization : std::uint8_t {
    notDetermined,  // the user has not been asked yet
    authorized,
    denied,  // refused, or nothing here can show notifications
};

enum class NotificationError : std::uint8_t {
    unavailable,  // no notification service answers
    rejected,     // the service answered with an error
};

class DesktopNotifications {
public:
    using AuthorizationDone = std::function<void(NotificationAuthorization)>;
    using PostDone = std::function<void(std::expected<void, NotificationError>)>;

    virtual ~DesktopNotifications() = default;

    // Whether notifications can be shown now. `done` runs once, on the main actor.
    virtual void readAuthorization(AuthorizationDone done) = 0;
    // Asks the user where the desktop has such a question, and answers the status that
    // results (a desktop without one answers as readAuthorization does).
    virtual void requestAuthorization(AuthorizationDone done) = 0;
    // The buttons of each category; replaces the whole previous set. Notifications posted
    // afterwards carry the new buttons.
    virtual void setCategories(std::vector<NotificationCategory> categories) = 0;
    // Shows the notification at once. `done` runs once, on the main actor: success once the
    // service took it, else why it did not.
    virtual void post(const DesktopNotification& notification, PostDone done) = 0;
    // Withdraws the notification shown under this identifier; nothing when there is none.
    virtual void withdraw(std::string_view identifier) = 0;
    // Opens the desktop's notification settings; false when there are none to open.
    virtual bool openSettings() = 0;

    // A button was pressed on a notification of ours, or the notification was clicked
    // (kNotificationDefaultAction). Runs on the main actor.
    std::function<void(std::string_view identifier, std::string_view actionKey)> onAction;
};

}  // namespace nappaw
