#include "webplay/WebPlayConfig.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include "motion/MacMotionParamsStore.hpp"

namespace nappaw {

namespace {

struct KindKeys {
    WebPlayKind kind;
    std::string_view weightKey;
    std::string_view cooldownKey;
};

// In the declaration order of the kinds.
constexpr std::array<KindKeys, kWebPlayKindCount> kKindKeys = {{
    {WebPlayKind::push, "webPlayWeightPush", "webPlayCooldownPush"},
    {WebPlayKind::swat, "webPlayWeightSwat", "webPlayCooldownSwat"},
    {WebPlayKind::imagenap, "webPlayWeightImageNap", "webPlayCooldownImageNap"},
    {WebPlayKind::watch, "webPlayWeightWatch", "webPlayCooldownWatch"},
    {WebPlayKind::pounce, "webPlayWeightPounce", "webPlayCooldownPounce"},
    {WebPlayKind::tabs, "webPlayWeightTabs", "webPlayCooldownTabs"},
    {WebPlayKind::gapnap, "webPlayWeightGapNap", "webPlayCooldownGapNap"},
    {WebPlayKind::startle, "webPlayWeightStartle", "webPlayCooldownStartle"},
    {WebPlayKind::blankwait, "webPlayWeightBlankWait", "webPlayCooldownBlankWait"},
    {WebPlayKind::inputwatch, "webPlayWeightInputWatch", "webPlayCooldownInputWatch"},
    {WebPlayKind::surf, "webPlayWeightSurf", "webPlayCooldownSurf"},
    {WebPlayKind::cornerrub, "webPlayWeightCornerRub", "webPlayCooldownCornerRub"},
    {WebPlayKind::linktease, "webPlayWeightLinkTease", "webPlayCooldownLinkTease"},
    {WebPlayKind::scrolltrack, "webPlayWeightScrollTrack", "webPlayCooldownScrollTrack"},
    {WebPlayKind::imagesniff, "webPlayWeightImageSniff", "webPlayCooldownImageSniff"},
}};

}  // namespace

double WebPlayConfig::weight(WebPlayKind kind) const {
    if (const auto it = weightOverrides.find(kind); it != weightOverrides.end()) {
        if (std::isfinite(it->second) && it->second > 0) return it->second;
    }
    return defaultWeight(kind);
}

double WebPlayConfig::cooldown(WebPlayKind kind) const {
    if (const auto it = cooldownOverrides.find(kind); it != cooldownOverrides.end()) {
        if (std::isfinite(it->second) && it->second >= 0) return it->second;
    }
    return defaultCooldownSeconds(kind);
}

WebPlayConfig makeWebPlayConfig(const MacMotionParamsStore& params) {
    WebPlayConfig config;
    for (const auto& keys : kKindKeys) config.weightOverrides[keys.kind] = params.value(keys.weightKey);
    for (const auto& keys : kKindKeys) config.cooldownOverrides[keys.kind] = params.value(keys.cooldownKey);
    config.stareMinSeconds = params.value("webPlayStareMinSeconds");
    config.stareMaxSeconds = params.value("webPlayStareMaxSeconds");
    config.globalCooldownSeconds = params.value("webPlayGlobalCooldownSeconds");
    config.repeatCooldownSeconds = params.value("webPlayRepeatCooldownSeconds");
    config.autonomousWeight = params.value("webPlayAutonomousWeight");
    config.devWeightBoost = params.value("webPlayDevWeightBoost");
    config.wordRestoreMinSeconds = params.value("webPlayWordRestoreMinSeconds");
    config.wordRestoreMaxSeconds = params.value("webPlayWordRestoreMaxSeconds");
    config.imageNapMinSeconds = params.value("webPlayImageNapMinSeconds");
    config.imageNapMaxSeconds = params.value("webPlayImageNapMaxSeconds");
    config.pounceHoldSeconds = params.value("webPlayPounceHoldSeconds");
    config.gapNapReadSeconds = params.value("webPlayGapNapReadSeconds");
    config.startleRadiusBodies = params.value("webPlayStartleRadiusBodies");
    return config;
}

}  // namespace nappaw
