#pragma once
// The den's today page below its widgets: it gathers the day's figures on each drawing,
// keeps the focus rules (the stand card opens itself while the user has sat too long), runs
// the done flash on a run-loop timer, and hands every change to its owner: drinks to the
// world, the pause to the idle monitor, a stand confirmation to the widget record (no stand
// is recorded), a stretch to the stretch windows. It keeps only the den's view state.
// Main actor only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "den/today/DenTodayFigures.hpp"
#include "wellness/MacIdleMonitor.hpp"

namespace nappaw {

class AppGroupSuite;
class MacFishStore;
class ReduceMotionSetting;

// What the page asks of the objects that own the day: the app implements it over the world,
// its presence and the stretch windows (WorldDenTodayActions); tests record the calls.
class DenTodayActions {
public:
    virtual ~DenTodayActions() = default;
    // Today's stands, stretch sets, drinks and water as of nowMillis.
    virtual MacTodayTally localTallies(std::int64_t nowMillis) const = 0;
    // Logs a drink of the given amount (never the kind's default).
    virtual void drinkLogged(DrinkSource source, std::int64_t amountML) = 0;
    // Writes the day's widget record again without changing it (a stand confirmation
    // records no stand hour).
    virtual void rewriteWidgetSnapshot(std::int64_t nowMillis) = 0;
    virtual void openStretch() = 0;
};

class DenTodayPage {
public:
    static constexpr double kFlashSeconds = 0.6;
    static constexpr std::string_view kStoodUpLine = "行，算你动了。";

    struct Services {
        RunLoop& loop;
        MacDenViewState& state;
        // Goals and the sleep window from the app group (standard without one); the sitting
        // threshold and "me.unitOz" from the standard suite.
        const AppGroupSuite& suites;
        MacIdleMonitor& idle;
        const MacFishStore& fish;
        DenTodayActions& actions;
        // The stretch windows' wait for the pet; none: never waiting.
        const Published<bool>* isAwaitingArrivalForStretch = nullptr;
        // None: motion allowed.
        const ReduceMotionSetting* reduceMotion = nullptr;
        // Bumped before the presence's day changes (a drink from the tray, a stand).
        const Published<std::uint64_t>* presenceWillChange = nullptr;
    };

    explicit DenTodayPage(Services services);
    ~DenTodayPage();
    DenTodayPage(const DenTodayPage&) = delete;
    DenTodayPage& operator=(const DenTodayPage&) = delete;

    // The figures of one drawing, read now.
    DenTodayFigures figures() const;
    MacDenViewState& state() const { return services_.state; }

    // Bumped whenever something the page shows may have changed; views draw again on it.
    const Published<std::uint64_t>& revision() const { return revision_; }

    // --- Lifecycle ---
    // On screen: the stand card is focused while sitting is due, else none (no animation).
    void appear();
    // Off screen: no focus.
    void disappear();
    bool isShown() const { return isShown_; }

    // --- Focus ---
    void setTodayFocus(std::optional<TodayFocus> focus);
    // Whether the last focus change asked for the spring (false under reduce motion and for
    // the lifecycle's changes).
    bool lastFocusChangeAnimated() const { return lastFocusChangeAnimated_; }

    // --- The done flash: mint for 0.6 s; a second one restarts the 0.6 s ---
    void flashTodayDone();

    // --- The water card ---
    TodayWaterCard waterCard() const;
    // Chooses a kind and its amount (also when chosen already: a stepped amount resets).
    void chooseDrink(DrinkSource source);
    // The minus (−1) and plus (+1) buttons, in the unit shown.
    void stepDrinkAmount(int steps);
    // Logs the chosen drink, says the kind's line and flashes the card.
    void logTodayDrink();

    // --- The stand card ---
    TodayStandCard standCard() const;
    // Runs a button's action; each decides afresh from the pause and the time now.
    void perform(TodayStandAction action);
    void confirmStoodUp();
    void toggleReminderPause();
    void pauseTodayReminders(MacIdleMonitor::PauseSpan span);

    // --- The stretch card ---
    TodayStretchCard stretchCard() const;
    // Does nothing while the stretch windows wait for the pet.
    void startStretch();

private:
    bool isSedentaryDueNow() const;
    bool isPausedNow() const;
    bool reducesMotion() const;
    void bump();
    void sittingChanged();

    Services services_;
    Published<std::uint64_t> revision_{0};
    std::vector<Subscription> subscriptions_;
    bool isShown_ = false;
    bool lastDue_ = false;
    bool lastFocusChangeAnimated_ = false;
    bool presenceBumpQueued_ = false;
    // Queued bumps hold this weakly, so one that runs after the page is gone does nothing.
    std::shared_ptr<DenTodayPage*> self_;
};

}  // namespace nappaw
