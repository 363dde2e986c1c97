#pragma once
// The shared pet's presence as this computer keeps it until the presence store arrives: the
// pet lives here and stays here (as HerePresence), and the day's own records are kept in
// the app-group suite — drinks and water, the hours stood, the stretch sets — through the
// widget update, each forcing a widget reload. Main actor only.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "base/Published.hpp"
#include "fish/wire/FishWire.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "world/PlaygroundPresence.hpp"

namespace nappaw {

class LocalDayPresence final : public PlaygroundPresence {
public:
    // A stretch set shorter than this is no activity fact (seconds).
    static constexpr double kMinStretchTogetherSeconds = 20.0;

    // widgets: the suites, calendar and reload spacing of the day record; outlives this.
    explicit LocalDayPresence(const WidgetContext& widgets);

    const Published<MacPetLocation>& location() const override { return location_; }
    // The stored name ("pet.name.v1" first), so a rename in the den reaches every reader.
    std::string petName() const override;
    bool autoHideInFullscreen() const override { return autoHideInFullscreen_; }
    void setAutoHideInFullscreen(bool on) { autoHideInFullscreen_ = on; }
    int snacksCount() const override { return snacks_; }
    bool skinSupportsWalking(std::string_view) const override { return true; }
    bool isIncomingToThisDevice() const override { return false; }
    bool isLeavingThisDevice() const override { return false; }
    void addSnack() override { publishedSnacksCount.set(++snacks_); }

    // Adds the drink to the local day of `at` and writes the day record and the widget.
    DrinkDayTally recordDrink(DrinkSource source, std::int64_t amountML, bool useDefaultAmount, PresenceDate at,
                              const Calendar& calendar) override;
    // Records a stand in the clock hour of `at`, once per hour.
    void syncWidget(PresenceDate at, const Calendar& calendar) override;
    std::int64_t todayWaterML(PresenceDate at, const Calendar& calendar) const override;

    // A finished stretch set (the stretch session's recorder): one set more for the day.
    void recordStretchSet(int reps, std::int64_t atMillis);
    // The set as an activity fact for the fish wallet. Sets under 20 s and sources other
    // than head-follow (`airpods`) and `together` are ignored; until the fish store exists
    // an accepted fact is only logged. Answers whether the fact was accepted.
    bool recordStretchTogether(FishFactSource source, int reps, std::int64_t atMillis, double durationSeconds);

    // The hours (0...23) stood on the current local day, as recorded by this run.
    const std::set<std::int64_t>& standHours() const { return day_.standHours; }
    DrinkDayTally todayTally() const { return {day_.stands, day_.stretchSets, day_.drinks, day_.waterML}; }
    // After the local records were erased: this run forgets the day's tallies, so the next
    // record starts from what the day record holds now.
    void forgetDay() {
        day_ = Day{};
        announceChange();
    }

private:
    struct Day {
        std::string key;  // the calendar day the tallies count
        std::set<std::int64_t> standHours;
        std::int64_t stands = 0;
        std::int64_t stretchSets = 0;
        std::int64_t drinks = 0;
        std::int64_t waterML = 0;
    };
    // Moves the tallies to the day of nowMillis and raises them to what the day record
    // already holds (an earlier run of the app, another process).
    void catchUp(std::int64_t nowMillis, const Calendar& calendar);
    void announceChange() { willChange.set(willChange.value() + 1); }

    const WidgetContext& widgets_;
    Published<MacPetLocation> location_{MacPetLocation::mac};
    int snacks_ = 0;
    bool autoHideInFullscreen_ = true;
    Day day_;
};

}  // namespace nappaw
