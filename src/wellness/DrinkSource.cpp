#include "wellness/DrinkSource.hpp"

#include <cmath>
#include <optional>

#include "base/Defaults.hpp"
#include "base/Text.hpp"

namespace nappaw {

namespace {
// One US fluid ounce.
constexpr double kMillilitresPerOunce = 29.5735;

double waterFactor(DrinkSource source) {
    switch (source) {
        case DrinkSource::water: return 1.0;
        case DrinkSource::coffee: return 0.8;
        case DrinkSource::protein: return 0.85;
        case DrinkSource::tea: return 0.95;
        case DrinkSource::electrolyte: return 1.1;
        case DrinkSource::milk: return 0.9;
    }
    return 1.0;
}

std::optional<bool> readBool(const Defaults& defaults) {
    if (!defaults.contains(kWaterUnitOzKey)) return std::nullopt;
    if (const auto b = defaults.boolValue(kWaterUnitOzKey)) return *b;
    if (const auto n = defaults.number(kWaterUnitOzKey)) return *n != 0;
    return false;
}
}  // namespace

std::string_view rawValue(DrinkSource source) {
    switch (source) {
        case DrinkSource::water: return "water";
        case DrinkSource::coffee: return "coffee";
        case DrinkSource::protein: return "protein";
        case DrinkSource::tea: return "tea";
        case DrinkSource::electrolyte: return "electrolyte";
        case DrinkSource::milk: return "milk";
    }
    return "water";
}

std::string drinkPetLine(DrinkSource source) {
    switch (source) {
        case DrinkSource::water: return localized("白水最好。我也低头舔一口。", "饮品台词：水");
        case DrinkSource::coffee: return localized("又是咖啡。那我的碗你也要喝水。", "饮品台词：咖啡");
        case DrinkSource::protein: return localized("摇摇杯声音好大。补水算你八成半。", "饮品台词：蛋白粉");
        case DrinkSource::tea: return localized("热茶我闻闻，不舔。给你记上了。", "饮品台词：茶");
        case DrinkSource::electrolyte:
            return localized("大瓶电解质，这一口顶得上大半碗。", "饮品台词：电解质");
        case DrinkSource::milk: return localized("牛奶我不能喝。你替我喝完。", "饮品台词：牛奶");
    }
    return {};
}

std::int64_t drinkDefaultAmountML(DrinkSource source) {
    switch (source) {
        case DrinkSource::water: return 250;
        case DrinkSource::coffee: return 300;
        case DrinkSource::protein: return 350;
        case DrinkSource::tea: return 250;
        case DrinkSource::electrolyte: return 500;
        case DrinkSource::milk: return 250;
    }
    return 250;
}

std::int64_t drinkHydrationML(DrinkSource source, std::int64_t amountML) {
    if (amountML <= 0) return 0;
    const auto water = static_cast<std::int64_t>(std::round(static_cast<double>(amountML) * waterFactor(source)));
    return water < 1 ? 1 : water;
}

std::string_view waterUnitLabel(WaterUnit unit) {
    switch (unit) {
        case WaterUnit::ml: return "ml";
        case WaterUnit::oz: return "oz";
    }
    return "ml";
}

std::string waterAmountText(WaterUnit unit, std::int64_t ml) {
    switch (unit) {
        case WaterUnit::oz: {
            if (ml < 1) return "0";
            const auto oz = static_cast<std::int64_t>(std::round(static_cast<double>(ml) / kMillilitresPerOunce));
            return std::to_string(oz < 1 ? 1 : oz);
        }
        case WaterUnit::ml: return std::to_string(ml < 0 ? 0 : ml);
    }
    return "0";
}

bool waterUnitIsOzPreferred(const Defaults* standard, const Defaults* appGroup) {
    if (standard) {
        if (const auto b = readBool(*standard)) return *b;
    }
    if (appGroup) {
        if (const auto b = readBool(*appGroup)) return *b;
    }
    return false;
}

}  // namespace nappaw
