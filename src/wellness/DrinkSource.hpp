#pragma once
// The drinks a user logs and the unit their water is shown in.
#include <cstdint>
#include <optional>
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
// The kind of a raw value; none for any other text.
std::optional<DrinkSource> drinkSourceFromRaw(std::string_view raw);
// The kind's name shown to the user (localized).
std::string drinkDisplayName(DrinkSource source);
// What the pet says when a drink of this kind is logged (localized).
std::string drinkPetLine(DrinkSource source);
// The amount a drink takes when the caller asks for the kind's default (ml).
std::int64_t drinkDefaultAmountML(DrinkSource source);
// The water a drink counts for: the amount × the kind's water factor, rounded, at least 1
// for any positive amount; 0 for none. Stops at the 64-bit limit.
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

// "ml" or "oz": written after an amount with one blank between; also the raw value.
std::string_view waterUnitLabel(WaterUnit unit);
inline std::string_view rawValue(WaterUnit unit) { return waterUnitLabel(unit); }
std::optional<WaterUnit> waterUnitFromRaw(std::string_view raw);
// The digits of an amount in the unit (no label): ounces rounded, at least 1 for 1 ml or
// more; millilitres never below 0.
std::string waterAmountText(WaterUnit unit, std::int64_t ml);
// The amount after the minus/plus buttons moved it by steps: ounces by 2 within 2...34 oz
// (always landing on the ounce grid, even for zero steps), millilitres by 50 within
// 50...1000 ml.
std::int64_t waterAdjustedAmountML(WaterUnit unit, std::int64_t ml, std::int64_t steps);

// The user's unit choice under "me.unitOz": the standard suite's value when it holds one,
// else the app group's (false when neither does). Either suite may be missing.
inline constexpr std::string_view kWaterUnitOzKey = "me.unitOz";
bool waterUnitIsOzPreferred(const Defaults* standard, const Defaults* appGroup);
inline WaterUnit preferredWaterUnit(const Defaults* standard, const Defaults* appGroup) {
    return waterUnitIsOzPreferred(standard, appGroup) ? WaterUnit::oz : WaterUnit::ml;
}
// Writes the choice to the standard suite, then to the app group's (either may be null;
// the same suite given twice is written once).
void setWaterUnitOzPreferred(Defaults* standard, Defaults* appGroup, bool oz);

}  // namespace nappaw
