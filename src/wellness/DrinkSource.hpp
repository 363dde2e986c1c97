#pragma once
// The drinks a user logs and the unit their water is shown in.
#include <cstdint>
#include <string>
#include <string_view>

namespace nappaw {

class Defaults;

enum class DrinkSource : std::uint8_t { water, coffee, protein, tea, electrolyte, milk };

inline constexpr DrinkSource kAllDrinkSources[] = {DrinkSource::water,   DrinkSource::coffee,
                                                   DrinkSource::protein, DrinkSource::tea,
                                                   DrinkSource::electrolyte, DrinkSource::milk};

// "water", "coffee", "protein", "tea", "electrolyte", "milk".
std::string_view rawValue(DrinkSource source);
// What the pet says when a drink of this kind is logged (localized).
std::string drinkPetLine(DrinkSource source);
// The amount a drink takes when the caller asks for the kind's default (ml).
std::int64_t drinkDefaultAmountML(DrinkSource source);
// The water a drink counts for: the amount × the kind's water factor, rounded, at least 1
// for any positive amount; 0 for none.
std::int64_t drinkHydrationML(DrinkSource source, std::int64_t amountML);

// Today's record after a drink; waterML is today's water total.
struct DrinkDayTally {
    std::int64_t stands = 0;
    std::int64_t stretches = 0;
    std::int64_t drinks = 0;
    std::int64_t waterML = 0;
    friend bool operator==(const DrinkDayTally&, const DrinkDayTally&) = default;
};

enum class WaterUnit : std::uint8_t { ml, oz };

// "ml" or "oz": written after an amount with one blank between.
std::string_view waterUnitLabel(WaterUnit unit);
// The digits of an amount in the unit (no label): ounces rounded, at least 1 for 1 ml or
// more; millilitres never below 0.
std::string waterAmountText(WaterUnit unit, std::int64_t ml);

// The user's unit choice under "me.unitOz": the standard suite's value when it holds one,
// else the app group's (false when neither does). Either suite may be missing.
inline constexpr std::string_view kWaterUnitOzKey = "me.unitOz";
bool waterUnitIsOzPreferred(const Defaults* standard, const Defaults* appGroup);
inline WaterUnit preferredWaterUnit(const Defaults* standard, const Defaults* appGroup) {
    return waterUnitIsOzPreferred(standard, appGroup) ? WaterUnit::oz : WaterUnit::ml;
}

}  // namespace nappaw
