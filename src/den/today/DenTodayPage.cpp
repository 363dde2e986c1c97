/*
 * Turns the day's state into figures for drawing, and turns button presses into calls on the idle
 * monitor, the actions and the den's view state. Each subscribed change ends in bump(), which
 * raises the revision a view redraws on, and figures() then reads everything afresh instead of
 * keeping copies. Sitting time passes through sittingChanged() first, which compares it with
 * lastDue_ to open the stand card once per crossing of the threshold. Focus, drink choice and
 * flash live in the shared view state, so setting them here comes back through the same
 * subscriptions.
 */
#include "den/today/DenTodayPage.hpp"

#include "base/Text.hpp"
#include "fish/MacFishStore.hpp"
#include "platform/ReduceMotionSetting.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw {

DenTodayPage::DenTodayPage(Services services)
    : services_(services), self_(std::make_shared<DenTodayPage*>(this)) {
    MacDenViewState& s = services_.state;
    // The generic parameter lets one lambda serve publishers of different value types. The value
    // is ignored, because the figures are read again at the next drawing.
    const auto changed = [this](const auto&) { bump(); };
    subscriptions_.push_back(s.todayFocus.subscribe(changed));
    subscriptions_.push_back(s.flashTodayDone.subscribe(changed));
    subscriptions_.push_back(s.todayDrinkSource.subscribe(changed));
    subscriptions_.push_back(s.todayDrinkAmount.subscribe(changed));
    subscriptions_.push_back(services_.idle.sedentarySeconds().subscribe([this](double) { sittingChanged(); }));
    subscriptions_.push_back(services_.idle.pausedUntil().subscribe(changed));
    subscriptions_.push_back(services_.fish.todayAwarded().subscribe(changed));
    subscriptions_.push_back(services_.fish.todayCap().subscribe(changed));
    // The hint counts once its time is set (after its text).
    subscriptions_.push_back(services_.fish.lastEarnedHintAt().subscribe(changed));
    if (services_.isAwaitingArrivalForStretch) {
        subscriptions_.push_back(services_.isAwaitingArrivalForStretch->subscribe(changed));
    }
    if (services_.presenceWillChange) {
        // The store announces a change before making it: read it on a later turn.
        std::weak_ptr<DenTodayPage*> weak = self_;
        // Several announcements before the posted task runs share one bump: the first raises the
        // flag, and the task lowers it again.
        subscriptions_.push_back(services_.presenceWillChange->subscribe([this, weak](std::uint64_t) {
            if (presenceBumpQueued_) return;
            presenceBumpQueued_ = true;
            services_.loop.post([weak] {
                const auto self = weak.lock();
                if (!self) return;
                (*self)->presenceBumpQueued_ = false;
                (*self)->bump();
            });
        }));
    }
    // Seeds the comparison in sittingChanged(), so that a page built while sitting is already due
    // doesn't take the next reading for a new crossing.
    lastDue_ = isSedentaryDueNow();
}

DenTodayPage::~DenTodayPage() = default;

DenTodayFigures DenTodayPage::figures() const {
    const std::int64_t now = services_.loop.epochMillis();
    const AppGroupSuite& suites = services_.suites;
    // The shared settings feed the stand and water goals, the standard ones only the sitting
    // threshold. isSedentaryDueNow() reads the threshold from the standard suite too, so the two
    // must not be swapped here.
    const ReminderSettings shared = ReminderSettings::load(suites.appGroupDefaults(), suites, now);
    const ReminderSettings standard = ReminderSettings::load(suites.standardDefaults(), suites, now);
    DenTodayFigures f;
    f.tally = services_.actions.localTallies(now);
    f.sittingMinutes = todaySittingMinutes(services_.idle.sedentarySeconds().value());
    f.sedentaryThresholdMinutes = todaySedentaryThresholdMinutes(standard);
    // The limit itself counts as due: with a threshold of 45, 45 minutes is due and 44 is not.
    f.isSedentaryDue = f.sittingMinutes >= f.sedentaryThresholdMinutes;
    f.standGoalHours = todayStandGoalHours(shared.activeHours);
    f.waterGoalML = todayWaterGoalML(shared);
    f.unit = suites.standardDefaults().boolOr(kWaterUnitOzKey, false) ? WaterUnit::oz : WaterUnit::ml;
    f.heroSize = todayHeroSize(services_.state.todayHeroSize);
    f.isReminderPaused = isPausedNow();
    f.reminderStatusLine = services_.idle.reminderStatusLine();
    f.fishTodayAwarded = services_.fish.todayAwarded().value();
    f.fishTodayCap = services_.fish.todayCap().value();
    f.recentEarnedHint = services_.fish.visibleEarnedHint();
    f.isAwaitingArrivalForStretch =
        services_.isAwaitingArrivalForStretch && services_.isAwaitingArrivalForStretch->value();
    f.flashTodayDone = services_.state.flashTodayDone.value();
    return f;
}

// Makes the same comparison as figures() without gathering the tallies, as it runs at each sitting
// update. If the two differed, the stand card would open at another moment than its texts and tint
// turn.
bool DenTodayPage::isSedentaryDueNow() const {
    const std::int64_t now = services_.loop.epochMillis();
    const ReminderSettings standard =
        ReminderSettings::load(services_.suites.standardDefaults(), services_.suites, now);
    return todaySittingMinutes(services_.idle.sedentarySeconds().value()) >= todaySedentaryThresholdMinutes(standard);
}

bool DenTodayPage::isPausedNow() const {
    const std::optional<std::int64_t> until = services_.idle.pausedUntil().value();
    // The end is exclusive, so a pause that has run out doesn't count even while its value is
    // still there: until = 1000 is paused at 999 and not at 1000.
    return until && *until > services_.loop.epochMillis();
}

bool DenTodayPage::reducesMotion() const {
    return services_.reduceMotion && services_.reduceMotion->reduceMotion().value();
}

void DenTodayPage::bump() { revision_.set(revision_.value() + 1); }

void DenTodayPage::sittingChanged() {
    const bool due = isSedentaryDueNow();
    // Reacts to the crossing, not to the state: for the readings false, true, true only the second
    // moves the focus. A user who collapses the card is therefore not overruled at the next
    // reading.
    const bool becameDue = due && !lastDue_;
    lastDue_ = due;
    // Only a change while shown moves the focus; coming on screen has its own rule.
    if (becameDue && isShown_) setTodayFocus(TodayFocus::stand);
    bump();
}

// --- Lifecycle ---

void DenTodayPage::appear() {
    isShown_ = true;
    lastDue_ = isSedentaryDueNow();
    lastFocusChangeAnimated_ = false;
    // Set directly, because setTodayFocus() would raise the animation flag again that was just
    // lowered for this change.
    services_.state.todayFocus.set(lastDue_ ? std::optional<TodayFocus>(TodayFocus::stand) : std::nullopt);
    bump();
}

void DenTodayPage::disappear() {
    // From here on sitting updates still keep lastDue_ current but no longer move the focus.
    isShown_ = false;
    lastFocusChangeAnimated_ = false;
    services_.state.todayFocus.set(std::nullopt);
}

// --- Focus ---

void DenTodayPage::setTodayFocus(std::optional<TodayFocus> focus) {
    // Written before the focus, because a redraw caused by the new focus reads this flag to choose
    // between a morph and a plain placement.
    lastFocusChangeAnimated_ = !reducesMotion();
    services_.state.todayFocus.set(focus);
}

// --- Flash ---

void DenTodayPage::flashTodayDone() {
    MacDenViewState& s = services_.state;
    // Without this the older timer would end the newer flash early: with presses at 0 s and 0.4 s
    // the flash has to last until 1.0 s, not 0.6 s.
    s.flashTodayTask.cancel();
    s.flashTodayDone.set(true);
    // The state outlives the timer: cancelTasks() or a newer flash drops it first.
    MacDenViewState* state = &s;
    s.flashTodayTask = services_.loop.schedule(kFlashSeconds, [state] { state->flashTodayDone.set(false); });
}

// --- Water ---

TodayWaterCard DenTodayPage::waterCard() const {
    return todayWaterCard(figures(), services_.state.todayDrinkSource.value(), services_.state.todayDrinkAmount.value());
}

void DenTodayPage::chooseDrink(DrinkSource source) {
    services_.state.todayDrinkSource.set(source);
    services_.state.todayDrinkAmount.set(todayDrinkOptionAmountML(source));
}

void DenTodayPage::stepDrinkAmount(int steps) {
    const WaterUnit unit =
        services_.suites.standardDefaults().boolOr(kWaterUnitOzKey, false) ? WaterUnit::oz : WaterUnit::ml;
    // The state holds millilitres whichever unit is shown, and logTodayDrink() hands that number
    // on unchanged.
    services_.state.todayDrinkAmount.set(waterAdjustedAmountML(unit, services_.state.todayDrinkAmount.value(), steps));
}

void DenTodayPage::logTodayDrink() {
    const DrinkSource source = services_.state.todayDrinkSource.value();
    // Logged before the flash and the bump, so that figures read because of them come after the
    // drink.
    services_.actions.drinkLogged(source, services_.state.todayDrinkAmount.value());
    services_.state.previewLine.set(drinkPetLine(source));
    flashTodayDone();
    bump();
}

// --- Stand ---

TodayStandCard DenTodayPage::standCard() const { return todayStandCard(figures()); }

void DenTodayPage::perform(TodayStandAction action) {
    switch (action) {
        case TodayStandAction::confirmStoodUp: confirmStoodUp(); return;
        case TodayStandAction::toggleReminderPause: toggleReminderPause(); return;
        case TodayStandAction::pauseOneHour: pauseTodayReminders(MacIdleMonitor::PauseSpan::oneHour); return;
        case TodayStandAction::pauseUntilTomorrow:
            pauseTodayReminders(MacIdleMonitor::PauseSpan::untilTomorrow);
            return;
        case TodayStandAction::resumeReminders: services_.idle.resumeReminders(); return;
    }
}

void DenTodayPage::confirmStoodUp() {
    // The streak goes first, so that the widget record and the redraw both follow the reset.
    services_.idle.resetSedentaryStreak();
    services_.actions.rewriteWidgetSnapshot(services_.loop.epochMillis());
    services_.state.previewLine.set(localized(kStoodUpLine, "今日记录久坐确认后 77 台词"));
    flashTodayDone();
    bump();
}

void DenTodayPage::toggleReminderPause() {
    // Decided from the clock at the press, not from what the card last showed. If the pause ran
    // out since the last drawing, this starts a new hour.
    if (isPausedNow()) {
        services_.idle.resumeReminders();
    } else {
        pauseTodayReminders(MacIdleMonitor::PauseSpan::oneHour);
    }
}

// Needs no bump(): a change of the monitor's pausedUntil() arrives through the subscription.
void DenTodayPage::pauseTodayReminders(MacIdleMonitor::PauseSpan span) { services_.idle.pauseReminders(span); }

// --- Stretch ---

TodayStretchCard DenTodayPage::stretchCard() const { return todayStretchCard(figures()); }

void DenTodayPage::startStretch() {
    // Read again at the press, since the button may have been drawn before the wait began.
    if (services_.isAwaitingArrivalForStretch && services_.isAwaitingArrivalForStretch->value()) return;
    services_.actions.openStretch();
}

}  // namespace nappaw
