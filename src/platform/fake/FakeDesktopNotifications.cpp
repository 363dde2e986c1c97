/*
 * Answers permission requests and posts from values the test sets, and keeps what is on show in a
 * map by identifier. A post is recorded first, then either queued or passed to answer(), which
 * alone adds to the map. withdraw() and press() take entries out again.
 */
#include "platform/fake/FakeDesktopNotifications.hpp"

#include <algorithm>
#include <utility>

namespace nappaw {

void FakeDesktopNotifications::readAuthorization(AuthorizationDone done) {
    ++reads_;
    done(status);
}

void FakeDesktopNotifications::requestAuthorization(AuthorizationDone done) {
    ++requests_;
    // Only an undecided status changes; a later request gets the earlier decision back.
    if (status == NotificationAuthorization::notDetermined) status = answerToRequest;
    done(status);
}

void FakeDesktopNotifications::setCategories(std::vector<NotificationCategory> categories) {
    categories_ = std::move(categories);
}

void FakeDesktopNotifications::post(const DesktopNotification& notification, PostDone done) {
    posts_.push_back(notification);
    if (holdPosts) {
        held_.emplace_back(notification, std::move(done));
        return;
    }
    answer(notification, done);
}

void FakeDesktopNotifications::completePosts() {
    while (!held_.empty()) {
        auto [notification, done] = std::move(held_.front());
        // The entry leaves the queue before its callback runs, so the callback may post again. If
        // posts are still held, that new one joins the queue and this same loop answers it.
        held_.pop_front();
        answer(notification, done);
    }
}

void FakeDesktopNotifications::answer(const DesktopNotification& notification, const PostDone& done) {
    // Read when the answer is given, so an error set while a post is held applies to it.
    if (postError) {
        done(std::unexpected(*postError));
        return;
    }
    Shown entry{notification, {}};
    // An unknown category leaves the notification without buttons; the default action still works
    // on it.
    const auto category = std::ranges::find(categories_, notification.category, &NotificationCategory::identifier);
    if (category != categories_.end()) entry.actions = category->actions;
    // Posting under an identifier already on show replaces that notification and its buttons.
    shown_.insert_or_assign(notification.identifier, std::move(entry));
    done({});
}

void FakeDesktopNotifications::withdraw(std::string_view identifier) {
    withdrawals_.emplace_back(identifier);
    if (const auto it = shown_.find(identifier); it != shown_.end()) shown_.erase(it);
}

const FakeDesktopNotifications::Shown* FakeDesktopNotifications::shownAt(std::string_view identifier) const {
    const auto it = shown_.find(identifier);
    return it == shown_.end() ? nullptr : &it->second;
}

bool FakeDesktopNotifications::press(std::string_view identifier, std::string_view actionKey) {
    const Shown* entry = shownAt(identifier);
    if (entry == nullptr) return false;
    const bool known = actionKey == kNotificationDefaultAction ||
                       std::ranges::any_of(entry->actions, [&](const auto& a) { return a.key == actionKey; });
    if (!known) return false;
    // The desktop closes a notification once it is acted on.
    const std::string id(identifier);
    // Both arguments are copied before the erase because the views may point into the entry being
    // removed. Erasing before the callback lets it post under the same identifier.
    const std::string key(actionKey);
    shown_.erase(shown_.find(id));
    if (onAction) onAction(id, key);
    return true;
}

}  // namespace nappaw
