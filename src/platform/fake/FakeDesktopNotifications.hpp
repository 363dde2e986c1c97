#pragma once
// Notifications kept in memory: what is shown under each identifier with its buttons, the
// posts and withdrawals in order, and a test hand that presses buttons. The status and the
// service's answers are set by the test; answers arrive at once unless held.
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/DesktopNotifications.hpp"

namespace nappaw {

class FakeDesktopNotifications final : public DesktopNotifications {
public:
    struct Shown {
        DesktopNotification notification;
        std::vector<NotificationAction> actions;  // the category's buttons when it was posted
    };

    void readAuthorization(AuthorizationDone done) override;
    void requestAuthorization(AuthorizationDone done) override;
    void setCategories(std::vector<NotificationCategory> categories) override;
    void post(const DesktopNotification& notification, PostDone done) override;
    void withdraw(std::string_view identifier) override;
    bool openSettings() override { return false; }

    // What readAuthorization answers; requestAuthorization turns notDetermined into `answer`.
    NotificationAuthorization status = NotificationAuthorization::authorized;
    NotificationAuthorization answerToRequest = NotificationAuthorization::authorized;
    // The answer to the next posts; none: success.
    std::optional<NotificationError> postError;
    // While true, post answers wait until completePosts().
    bool holdPosts = false;
    void completePosts();

    // Presses a button of the notification shown under identifier; false when nothing is
    // shown there or it has no such button (the default click always exists).
    bool press(std::string_view identifier, std::string_view actionKey);

    const std::vector<NotificationCategory>& categories() const { return categories_; }
    const std::map<std::string, Shown, std::less<>>& shown() const { return shown_; }
    const Shown* shownAt(std::string_view identifier) const;
    const std::vector<DesktopNotification>& posts() const { return posts_; }
    const std::vector<std::string>& withdrawals() const { return withdrawals_; }
    int authorizationReads() const { return reads_; }
    int authorizationRequests() const { return requests_; }

private:
    std::vector<NotificationCategory> categories_;
    std::map<std::string, Shown, std::less<>> shown_;
    std::vector<DesktopNotification> posts_;
    std::vector<std::string> withdrawals_;
    std::deque<std::pair<DesktopNotification, PostDone>> held_;
    int reads_ = 0;
    int requests_ = 0;
    void answer(const DesktopNotification& notification, const PostDone& done);
};

}  // namespace nappaw
