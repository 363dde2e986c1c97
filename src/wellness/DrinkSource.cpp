#include "wellness/DrinkSource.hpp"

#include <cmath>
#include <optional>

#include "base/Defaults.hpp"
#include "base/Text.hpp"
#include "wellness/Saturating.hpp"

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

std::optional<DrinkSource> drinkSourceFromRaw(std::string_view raw) {
    for (const auto source : kAllDrinkSources) {
        if (rawValue(source) == raw) return source;
    }
    return std::nullopt;
}

std::string drinkDisplayName(DrinkSource source) {
    switch (source) {
        case DrinkSource::water: return localized("水", "饮品水源：水");
        case DrinkSource::coffee: return localized("咖啡", "饮品水源：咖啡");
        case DrinkSource::protein: return localized("蛋白粉", "饮品水源：蛋白粉");
        case DrinkSource::tea: return localized("茶", "饮品水源：茶");
        case DrinkSource::electrolyte: return localized("电解质", "饮品水源：电解质");
        case DrinkSource::milk: return localized("牛奶", "饮品水源：牛奶");
    }
    return {};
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
    const auto water = saturatingRound(static_cast<double>(amountML) * waterFactor(source));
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
            const auto oz = saturatingRound(static_cast<double>(ml) / kMillilitresPerOunce);
            return std::to_string(oz < 1 ? 1 : oz);
        }
        case WaterUnit::ml: return std::to_string(ml < 0 ? 0 : ml);
    }
    return "0";
}

std::optional<WaterUnit> waterUnitFromRaw(std::string_view raw) {
    if (raw == "ml") return WaterUnit::ml;
    if (raw == "oz") return WaterUnit::oz;
    return std::nullopt;
}

std::int64_t waterAdjustedAmountML(WaterUnit unit, std::int64_t ml, std::int64_t steps) {
    switch (unit) {
        case WaterUnit::oz: {
            constexpr std::int64_t kMinOz = 2;
            constexpr std::int64_t kMaxOz = 34;
            std::int64_t current = ml <= 0 ? kMinOz : saturatingRound(static_cast<double>(ml) / kMillilitresPerOunce);
            if (current <= 1) current = kMinOz;
            std::int64_t next = saturatingAdd(current, saturatingMultiply(steps, 2));
            if (next < 3) next = kMinOz;
            if (next > kMaxOz) next = kMaxOz;
            const auto out = saturatingRound(static_cast<double>(next) * kMillilitresPerOunce);
            return out < 1 ? 1 : out;
        }
        case WaterUnit::ml: {
            const std::int64_t next = saturatingAdd(ml, saturatingMultiply(steps, 50));
            if (next > 999) return 1000;
            if (next < 51) return 50;
            return next;
        }
    }
    return ml;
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

void setWaterUnitOzPreferred(Defaults* standard, Defaults* appGroup, bool oz) {
    if (standard) standard->setBool(kWaterUnitOzKey, oz);
    if (appGroup && appGroup != standard) appGroup->setBool(kWaterUnitOzKey, oz);
}

}  // namespace nappaw
