#pragma once
// Notifications through the desktop's notification server (org.freedesktop.Notifications on
// the session bus). Each identifier of ours maps to the server's id of the notification it
// shows: a new post replaces it, a withdrawal closes it, and the mapping is forgotten once
// the server reports it closed. Notifications count as allowed while a server answers.
#include <memory>
#include <string>

#include "platform/DesktopNotifications.hpp"

namespace nappaw {

class FreedesktopNotifications final : public DesktopNotifications {
public:
    // Main actor, with the Qt event loop running. busAddress empty: the session bus.
    explicit FreedesktopNotifications(const std::string& busAddress = {});
    ~FreedesktopNotifications() override;
    FreedesktopNotifications(const FreedesktopNotifications&) = delete;
    FreedesktopNotifications& operator=(const FreedesktopNotifications&) = delete;

    void readAuthorization(AuthorizationDone done) override;
    void requestAuthorization(AuthorizationDone done) override;
    void setCategories(std::vector<NotificationCategory> categories) override;
    void post(const DesktopNotification& notification, PostDone done) override;
    void withdraw(std::string_view identifier) override;
    // This desktop has no notification settings of a known shape to open.
    bool openSettings() override { return false; }

    class Client;

private:
    std::unique_ptr<Client> client_;
};

}  // namespace nappaw
