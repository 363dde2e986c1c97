/*
 * Holds the decisions behind a category page as free functions without state: each result follows
 * from the arguments, plus the catalog or the localized texts where those are read. A category is
 * mapped to a body, and the body to its stack spacing. The remaining functions filter the
 * accessories and turn widths and seated seconds into bounded numbers.
 */
#include "den/sections/DenCategoryPage.hpp"

#include <algorithm>
#include <cmath>

#include "base/Text.hpp"
#include "den/sections/DenFurnitureInUse.hpp"
#include "props/MacPropCatalog.hpp"

namespace nappaw::DenCategoryPage {

std::string headerTitle(MacDenCategory category) { return sidebarTitle(category); }

std::string headerSubtitle(MacDenCategory category) { return subtitle(category); }

std::string furnitureNoteText() { return localized("猫爬架、窝和摆件在猫形象下显示在桌面。", ""); }

bool showsFurnitureNote(MacDenCategory category, MacFurnitureKind displayedFurnitureKind) {
    // Checked first, so a displayed cat tree suppresses the note in every category.
    if (displayedFurnitureKind == MacFurnitureKind::catTree) return false;
    switch (category) {
        case MacDenCategory::trees:
        case MacDenCategory::mats:
        case MacDenCategory::accessories:
        case MacDenCategory::festival: return true;
        case MacDenCategory::pets:
        case MacDenCategory::wands:
        case MacDenCategory::today:
        case MacDenCategory::settings: return false;
    }
    // Reached only by a value outside the enum. The switch has no default, which lets compilers
    // warn when a new category is not handled.
    return false;
}

DenCategoryBody body(MacDenCategory category) {
    switch (category) {
        case MacDenCategory::pets: return DenCategoryBody::companionsShelf;
        case MacDenCategory::trees: return DenCategoryBody::treeGrid;
        case MacDenCategory::mats: return DenCategoryBody::matGrid;
        case MacDenCategory::accessories: return DenCategoryBody::accessoriesShelf;
        case MacDenCategory::festival: return DenCategoryBody::festivalShelf;
        case MacDenCategory::wands: return DenCategoryBody::wandGrid;
        case MacDenCategory::today: return DenCategoryBody::todayRecord;
        case MacDenCategory::settings: return DenCategoryBody::none;
    }
    return DenCategoryBody::none;
}

// nullopt means the body has no stack spacing at all, which is different from a spacing of 0.
std::optional<double> bodyStackSpacing(DenCategoryBody body) {
    switch (body) {
        case DenCategoryBody::companionsShelf: return 18;
        case DenCategoryBody::accessoriesShelf: return 10;
        case DenCategoryBody::festivalShelf: return 14;
        case DenCategoryBody::todayRecord: return 12;
        case DenCategoryBody::treeGrid:
        case DenCategoryBody::matGrid:
        case DenCategoryBody::wandGrid:
        case DenCategoryBody::none: return std::nullopt;
    }
    return std::nullopt;
}

bool showsLilyPanel(MacDenCategory category, bool showLilyPanel) {
    return category == MacDenCategory::accessories && showLilyPanel;
}

std::vector<MacAccessoryStyle> shelfAccessoryStyles(const MacPropCatalog& catalog, std::int64_t lilyStage) {
    const auto contents = catalog.contents();
    // The stage is clamped before the comparison, so an out-of-range stored value is judged as the
    // nearest valid stage.
    const bool claimed = DenFurniture::clampedLilyStage(lilyStage) >= DenFurniture::kLilyClaimedStage;
    std::vector<MacAccessoryStyle> out;
    for (const MacAccessoryStyle& style : contents->accessories) {
        if (style.style.id == DenFurniture::kCatGrassID && !claimed) continue;
        out.push_back(style);
    }
    return out;
}

// n columns need n * 146 + (n - 1) * 14 points, hence the extra spacing added to the width. At
// 400, 414 / 160 = 2.59 gives 2 columns; the third appears at 466, where 480 / 160 = 3.
int gridColumnCount(double widthPt) {
    if (!std::isfinite(widthPt) || widthPt <= kGridColumnMinPt) return 1;
    const double columns = std::floor((widthPt + kGridSpacingPt) / (kGridColumnMinPt + kGridSpacingPt));
    // The cap of 64 is applied while the value is still a double, as converting one too large for
    // int is undefined.
    return std::max(1, static_cast<int>(std::min(columns, 64.0)));
}

// Counts whole minutes: 899 seconds are 14. NaN, infinite, zero and negative inputs give 0, and
// the 1e12 limit keeps the conversion within int64 range.
std::int64_t minutesSeated(double sedentarySeconds) {
    if (!std::isfinite(sedentarySeconds) || sedentarySeconds <= 0) return 0;
    return static_cast<std::int64_t>(std::min(sedentarySeconds / 60, 1e12));
}

bool isStandDue(double sedentarySeconds, std::int64_t sedentaryMinutes) {
    // The setting is raised to at least 15 minutes. With a setting of 10, 899 seconds are not yet
    // due and 900 are.
    return minutesSeated(sedentarySeconds) >= std::max(sedentaryMinutes, kMinSedentaryMinutes);
}

double todayHeroSize(double scaledSize) { return std::min(scaledSize, kTodayHeroMaxPt); }

}  // namespace nappaw::DenCategoryPage
