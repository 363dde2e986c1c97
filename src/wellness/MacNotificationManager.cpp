/*
 * Turns a due reminder into a desktop notification, and a press on the notification into a call on
 * the world's actions. A reminder goes out only when shouldNotify says so; deliver then reads the
 * authorization afresh on the main loop, asks the user if that is still open, posts, and reports
 * the outcome through the caller's completion. Presses take the opposite way: the handler
 * installed by start() hands them to the main loop, where handleAction picks the action. Replies
 * can arrive after the manager is gone, so the asynchronous callbacks hold a weak reference to
 * self_ and check it before touching the manager.
 */
#include "wellness/MacNotificationManager.hpp"

#include <utility>

#include "base/Log.hpp"
#include "base/RunLoop.hpp"
#include "base/Text.hpp"

namespace nappaw {

namespace {

const CategoryLogger& notificationLogger() {
    static const CategoryLogger instance("com.quorvel.nappaw", "notifications");
    return instance;
}

// Joins the amount and the unit label with a plain space; used where a text must name its unit.
std::string amountWithUnit(std::int64_t ml, WaterUnit unit) {
    std::string text = waterAmountText(unit, ml);
    text += ' ';
    text += waterUnitLabel(unit);
    return text;
}

std::string_view deliveryErrorText(MacNotificationManager::DeliveryError error) {
    switch (error) {
        case MacNotificationManager::DeliveryError::notNeeded: return "not needed";
        case MacNotificationManager::DeliveryError::unavailable: return "no notification server answers";
        case MacNotificationManager::DeliveryError::refused: return "notifications are refused";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can point out a newly added error that lacks a text.
    return "failed";
}

// Maps the service's errors to the ones callers see. Anything not listed counts as refused.
MacNotificationManager::DeliveryError deliveryErrorOf(NotificationError error) {
    switch (error) {
        case NotificationError::unavailable: return MacNotificationManager::DeliveryError::unavailable;
        case NotificationError::rejected: return MacNotificationManager::DeliveryError::refused;
    }
    return MacNotificationManager::DeliveryError::refused;
}

}  // namespace

// self_ holds a shared cell with a pointer to this manager and dies with it. Locking a weak
// reference keeps only the cell alive, not the manager, so the check and the use must happen on
// the thread that destroys the manager. Loop, notifications and both defaults are borrowed and
// must outlive it.
MacNotificationManager::MacNotificationManager(RunLoop& loop, DesktopNotifications& notifications,
                                               const Defaults* standard, const Defaults* appGroup,
                                               std::string displayName)
    : loop_(loop),
      notifications_(notifications),
      standard_(standard),
      appGroup_(appGroup),
      displayName_(std::move(displayName)),
      self_(std::make_shared<MacNotificationManager*>(this)) {}

MacNotificationManager::~MacNotificationManager() {
    // Presses arriving after we are gone find nobody.
    if (started_) notifications_.onAction = nullptr;
}

void MacNotificationManager::start() {
    // A second start would only replace the handler and register the categories again, so it does
    // nothing.
    if (started_) return;
    started_ = true;
    std::weak_ptr<MacNotificationManager*> weak = self_;
    // Captures the loop and a weak reference, not this. The key is copied into a string because
    // the view may no longer be valid when the posted task runs.
    notifications_.onAction = [&loop = loop_, weak](std::string_view, std::string_view actionKey) {
        // Hand the press to the main loop first; it may arrive in the middle of other work.
        loop.post([weak, key = std::string(actionKey)] {
            // Checked when the task runs, not when the press arrives: the manager may have gone in
            // between, and the press is then dropped.
            if (auto self = weak.lock()) (*self)->handleAction(key);
        });
    };
    registerCategories();
    loop_.post([weak] {
        if (auto self = weak.lock()) (*self)->refreshAuthorizationStatus();
    });
}

// Publishes the status before running done, so done can read the fresh value; deliver relies on
// this order. done runs even if the manager has gone, so it must check for itself before using the
// manager.
void MacNotificationManager::refreshAuthorizationStatus(std::function<void()> done) {
    std::weak_ptr<MacNotificationManager*> weak = self_;
    notifications_.readAuthorization([weak, done = std::move(done)](NotificationAuthorization status) {
        if (auto self = weak.lock()) (*self)->authorizationStatus_.set(status);
        if (done) done();
    });
}

void MacNotificationManager::requestAuthorization(std::function<void(bool allowed)> done) {
    std::weak_ptr<MacNotificationManager*> weak = self_;
    notifications_.requestAuthorization([weak, done = std::move(done)](NotificationAuthorization answer) {
        auto self = weak.lock();
        // Once the manager is gone, done is not called.
        if (!self) return;
        (*self)->refreshAuthorizationStatus([done, answer] {
            // Reports the user's answer to this request, not the status read afterwards; the read
            // only brings the published status up to date first.
            if (done) done(answer == NotificationAuthorization::authorized);
        });
    });
}

// The texts are built at the moment of the call, and the drink button names its amount in the
// current unit. After a change of unit, registerCategories must run again for the button to
// follow.
std::vector<NotificationCategory> MacNotificationManager::categories() const {
    const WaterUnit unit = waterUnit();
    return {
        NotificationCategory{
            std::string(kSedentaryCategory),
            {
                {std::string(kSedentaryStoodAction), localized("站起来了", "Mac 久坐通知快捷按钮：站起来了")},
                {std::string(kSedentarySnoozeAction), localized("暂停 1 小时", "Mac 久坐通知快捷按钮：暂停 1 小时")},
            },
        },
        NotificationCategory{
            std::string(kDrinkCategory),
            {
                {std::string(kDrinkLogAction), drinkLogActionLabel(unit)},
                {std::string(kDrinkSnoozeAction), localized("1 小时后再喊", "Mac 喝水通知快捷按钮：1 小时后再喊")},
            },
        },
    };
}

void MacNotificationManager::registerCategories() { notifications_.setCategories(categories()); }

// Any one of these is enough: the pet is hidden, on another computer, or behind a full-screen,
// shared, sleeping or locked screen. Only when none holds is the notification not needed.
bool MacNotificationManager::shouldNotify(const WorldState& world) {
    return world.playgroundHidden || !world.petOnThisComputer || world.fullscreenOrSharing || world.screenAsleep ||
           world.screenLocked;
}

std::string MacNotificationManager::title() const {
    return displayName_.empty() ? std::string(kFallbackTitle) : displayName_;
}

std::string MacNotificationManager::sedentaryBody(int minutes) {
    return fillFormat(localized("坐了 %lld 分钟。起来晃一晃。", "Mac 久坐系统通知正文"), {std::to_string(minutes)});
}

std::string MacNotificationManager::drinkBody(std::int64_t progressML, std::int64_t goalML, WaterUnit unit) {
    // Less than 1 ml, negative values included, counts as nothing logged today, and the text then
    // leaves out the figures.
    if (progressML < 1) {
        return localized("好久没喝水了。喝一口，我也舔一口。", "Mac 喝水系统通知正文（今天未记水）");
    }
    // Only the goal carries the unit label, so the pair reads as one amount out of another with
    // the unit named once.
    return fillFormat(localized("好久没喝水了。今天已喝 %@ / %@。", "Mac 喝水系统通知正文（已有记录）"),
                     {waterAmountText(unit, progressML), amountWithUnit(goalML, unit)});
}

std::string MacNotificationManager::drinkLogActionLabel(WaterUnit unit) {
    // Uses the same constant that handleAction logs, so the button records the amount it names.
    return fillFormat(localized("记入 %@", "Mac 喝水通知快捷按钮：记入一杯水"), {amountWithUnit(kDrinkLogAmountML, unit)});
}

// Read from the defaults on each call, so no stored copy can fall behind a changed preference.
WaterUnit MacNotificationManager::waterUnit() const { return preferredWaterUnit(standard_, appGroup_); }

void MacNotificationManager::postSedentaryReminder(int minutes, const WorldState& world, Completion done) {
    if (!shouldNotify(world)) {
        // The answer is posted instead of called directly, so the caller's done never runs inside
        // this call, before the caller has finished its own bookkeeping.
        if (done) loop_.post([done = std::move(done)] { done(std::unexpected(DeliveryError::notNeeded)); });
        return;
    }
    deliver(DesktopNotification{std::string(kSedentaryIdentifier), std::string(kSedentaryCategory), title(),
                                sedentaryBody(minutes), true},
            std::move(done));
}

void MacNotificationManager::postDrinkReminder(std::int64_t progressML, std::int64_t goalML, const WorldState& world,
                                               Completion done) {
    if (!shouldNotify(world)) {
        // Posted for the same reason as in postSedentaryReminder.
        if (done) loop_.post([done = std::move(done)] { done(std::unexpected(DeliveryError::notNeeded)); });
        return;
    }
    // The body is worded now, with the volume and unit of this moment; a wait for the user's
    // permission does not change it.
    deliver(DesktopNotification{std::string(kDrinkIdentifier), std::string(kDrinkCategory), title(),
                                drinkBody(progressML, goalML, waterUnit()), true},
            std::move(done));
}

// Every path below ends in `done` exactly once while the notification service answers,
// also when the manager went away meanwhile.
void MacNotificationManager::deliver(DesktopNotification notification, Completion done) {
    // Delivery runs after the caller's work, as a task of its own on the main loop.
    std::weak_ptr<MacNotificationManager*> weak = self_;
    // The task owns copies of the notification and the completion, since the caller's may be gone
    // by the time it runs.
    loop_.post([weak, notification = std::move(notification), done = std::move(done)]() mutable {
        auto self = weak.lock();
        if (!self) {
            // The caller still gets an answer when the manager is gone, so a reminder it counted
            // as delivered can be taken back.
            if (done) done(std::unexpected(DeliveryError::unavailable));
            return;
        }
        (*self)->refreshAuthorizationStatus([weak, notification, done] {
            // Locked again because the status may arrive much later than it was asked for, and
            // this callback runs even without a manager.
            auto self = weak.lock();
            if (!self) {
                if (done) done(std::unexpected(DeliveryError::unavailable));
                return;
            }
            MacNotificationManager& manager = **self;
            // Reads the value refreshAuthorizationStatus has just published, not one from an
            // earlier reminder.
            switch (manager.authorizationStatus_.value()) {
                case AuthorizationStatus::authorized:
                    manager.postAuthorized(notification, done);
                    return;
                // The reminder waits for the user's answer: a yes posts this same notification,
                // anything else ends it as refused.
                case AuthorizationStatus::notDetermined:
                    // First reminder: ask now, never at launch.
                    manager.notifications_.requestAuthorization(
                        [weak, notification, done](NotificationAuthorization answer) {
                            auto self = weak.lock();
                            // The question can stay open for long, so the manager is checked once
                            // more; without it nothing is posted, whatever the answer was.
                            if (!self) {
                                if (done) done(std::unexpected(DeliveryError::refused));
                                return;
                            }
                            (*self)->authorizationStatus_.set(answer);
                            if (answer == NotificationAuthorization::authorized) {
                                (*self)->postAuthorized(notification, done);
                            } else {
                                (*self)->failed(notification, DeliveryError::refused, done);
                            }
                        });
                    return;
                case AuthorizationStatus::denied:
                    // Here that means no server answers.
                    manager.failed(notification, DeliveryError::unavailable, done);
                    return;
            }
        });
    });
}

void MacNotificationManager::postAuthorized(const DesktopNotification& notification, Completion done) {
    std::weak_ptr<MacNotificationManager*> weak = self_;
    // The notification is copied into the callback because failed needs its identifier for the log
    // line.
    notifications_.post(notification, [weak, notification, done = std::move(done)](
                                          std::expected<void, NotificationError> result) {
        auto self = weak.lock();
        if (!self) {
            // Without the manager the real outcome is still passed on: a notification that was
            // shown reports success and is not taken back.
            if (done) done(result ? std::expected<void, DeliveryError>{}
                                  : std::unexpected(deliveryErrorOf(result.error())));
            return;
        }
        if (result) {
            (*self)->succeeded(done);
        } else {
            (*self)->failed(notification, deliveryErrorOf(result.error()), done);
        }
    });
}

void MacNotificationManager::failed(const DesktopNotification& notification, DeliveryError error,
                                    const Completion& done) {
    // One line per run of failures. Three failures, a success and another failure give two lines.
    // Sedentary and drink reminders share the flag, so a drink failure right after a sedentary one
    // is not logged.
    if (!failureLogged_) {
        failureLogged_ = true;
        std::string line = "reminder ";
        line += notification.identifier;
        line += " was not shown: ";
        line += deliveryErrorText(error);
        notificationLogger().log(line);
    }
    // Not shown is not delivered: the caller takes the reminder back and asks again later.
    if (done) done(std::unexpected(error));
}

void MacNotificationManager::succeeded(const Completion& done) {
    // The run of failures is over; the next failure is logged again.
    failureLogged_ = false;
    if (done) done({});
}

void MacNotificationManager::withdraw(std::string_view identifier) { notifications_.withdraw(identifier); }

bool MacNotificationManager::openSystemSettings() { return notifications_.openSettings(); }

void MacNotificationManager::handleAction(std::string_view actionIdentifier) {
    // Asked for on each press, so nothing is kept between presses. Without a provider, or when it
    // returns null, the press is dropped.
    Actions* world = actionsProvider ? actionsProvider() : nullptr;
    if (world == nullptr) return;
    if (actionIdentifier == kSedentaryStoodAction) {
        // The press ends the current streak and records a stand, dated when the press is handled.
        world->resetSedentaryStreak();
        world->recordStand(loop_.epochMillis());
    } else if (actionIdentifier == kSedentarySnoozeAction) {
        world->pauseRemindersForOneHour();
    } else if (actionIdentifier == kDrinkLogAction) {
        world->drinkLogged(DrinkSource::water, kDrinkLogAmountML);
    } else if (actionIdentifier == kDrinkSnoozeAction) {
        // The snooze end is on the uptime clock, the one checkDrinkReminder compares it with; a
        // wall-clock time here would be far off.
        world->snoozeDrinkReminders(loop_.uptimeSeconds() + kDrinkSnoozeSeconds);
        notifications_.withdraw(kDrinkIdentifier);
    } else if (actionIdentifier == kNotificationDefaultAction) {
        world->showToday();
    }
    // Anything else (a dismissal included) does nothing.
}

}  // namespace nappaw
