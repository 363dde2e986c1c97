#pragma once
// The segments at the top of the den's settings page, in segment order, with their titles.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nappaw {

enum class MacSettingsTab { desk, care, syncPro, more };

inline constexpr std::array<MacSettingsTab, 4> kAllMacSettingsTabs{MacSettingsTab::desk, MacSettingsTab::care,
                                                                   MacSettingsTab::syncPro, MacSettingsTab::more};

// The tab the settings page opens at.
inline constexpr MacSettingsTab kInitialMacSettingsTab = MacSettingsTab::desk;

std::string_view rawValue(MacSettingsTab tab);
// Exact match, letter case included; none for any other text.
std::optional<MacSettingsTab> macSettingsTabFromRaw(std::string_view raw);

// The segment's title, localized.
std::string title(MacSettingsTab tab);

}  // namespace nappaw

// Tabs hash through their raw value, so a set of tabs orders and hashes as their names do.
template <>
struct std::hash<nappaw::MacSettingsTab> {
    std::size_t operator()(nappaw::MacSettingsTab tab) const noexcept {
        return std::hash<std::string_view>{}(nappaw::rawValue(tab));
    }
};
