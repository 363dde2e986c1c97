#pragma once
// The sections of the den's sidebar, in sidebar order, with their titles and subtitles.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace nappaw {

enum class MacDenCategory { pets, trees, mats, accessories, festival, wands, today, settings };

inline constexpr std::array<MacDenCategory, 8> kAllMacDenCategories{
    MacDenCategory::pets,     MacDenCategory::trees, MacDenCategory::mats,  MacDenCategory::accessories,
    MacDenCategory::festival, MacDenCategory::wands, MacDenCategory::today, MacDenCategory::settings};

// The category the den opens at when its caller names none.
inline constexpr MacDenCategory kInitialMacDenCategory = MacDenCategory::today;

// The most accessories standing on the desktop at once (named in the accessories subtitle).
inline constexpr int kMaxPlacedAccessories = 2;

std::string_view rawValue(MacDenCategory category);
// Exact match, letter case included; none for any other text.
std::optional<MacDenCategory> macDenCategoryFromRaw(std::string_view raw);

// The sidebar title and the subtitle, localized.
std::string sidebarTitle(MacDenCategory category);
std::string subtitle(MacDenCategory category);

}  // namespace nappaw
