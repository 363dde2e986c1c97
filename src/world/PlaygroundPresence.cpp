/*
 * Answers what the base class can derive from the pet's location and the leaving flag, and keeps
 * the in-memory drink tally of a world without a store.
 */
#include "world/PlaygroundPresence.hpp"

#include "base/Calendar.hpp"

namespace nappaw {

LocalPetView PlaygroundPresence::localView() const {
    if (location().value() == MacPetLocation::mac) return LocalPetView{LocalPetView::Here{}};
    return LocalPetView{LocalPetView::Window{}};
}

bool PlaygroundPresence::isPetTravelingOrLeaving() const {
    return location().value() == MacPetLocation::traveling || isLeavingThisDevice();
}

void PlaygroundPresence::requestComputerFollow(double, bool,
                                               std::function<void(std::optional<TravelStartResult>)> done) {
    // Runs inside the call itself, so a caller must be ready for its callback before this returns.
    if (done) done(std::nullopt);
}

DrinkDayTally PlaygroundPresence::recordDrink(DrinkSource, std::int64_t, bool, PresenceDate, const Calendar&) {
    return {};
}

DrinkDayTally HerePresence::recordDrink(DrinkSource source, std::int64_t amountML, bool useDefaultAmount,
                                        PresenceDate at, const Calendar& calendar) {
    const std::string day = calendar.dayKey(calendarMillis(at));
    // A new day key starts from zero: after two drinks today, the first one tomorrow returns
    // drinks = 1.
    if (day != drinkDay_) {
        drinkDay_ = day;
        drinkTally_ = {};
    }
    const std::int64_t amount = useDefaultAmount ? drinkDefaultAmountML(source) : amountML;
    drinkTally_.drinks += 1;
    drinkTally_.waterML += drinkHydrationML(source, amount);
    return drinkTally_;
}

}  // namespace nappaw
