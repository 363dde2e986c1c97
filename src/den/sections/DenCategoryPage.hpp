#pragma once
// The page of the content area for a sidebar category, below its widget: the header texts,
// whether the furniture note shows, which body goes under it, the accessories the shelf
// offers, the white-lily panel's place, and the day's record's inputs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "den/MacDenCategory.hpp"
#include "props/MacFurnitureKind.hpp"
#include "props/MacPropStyle.hpp"

namespace nappaw {

class MacPropCatalog;

enum class DenCategoryBody : std::uint8_t {
    companionsShelf,
    treeGrid,
    matGrid,
    accessoriesShelf,
    festivalShelf,
    wandGrid,
    todayRecord,
    none,  // settings has a page of its own
};

namespace DenCategoryPage {

// The page: a column inset on every side.
inline constexpr double kInsetPt = 20;
inline constexpr double kSpacingPt = 14;
// The shelf grid: adaptive columns, each 146...196 wide, 14 apart, rows 14 apart.
inline constexpr double kGridColumnMinPt = 146;
inline constexpr double kGridColumnMaxPt = 196;
inline constexpr double kGridSpacingPt = 14;
// The day's record's large number never grows past this.
inline constexpr double kTodayHeroMaxPt = 55.2;
// Stand reminders never come sooner than this many minutes seated.
inline constexpr std::int64_t kMinSedentaryMinutes = 15;
// The white-lily panel's stage and where its vase stands by default.
inline constexpr double kLilyStageWidthPt = 176;
inline constexpr double kLilyStageHeightPt = 112;
inline constexpr double kLilyVaseCenterXPt = 88;
inline constexpr double kLilyVaseCenterYPt = 66;

std::string headerTitle(MacDenCategory category);
std::string headerSubtitle(MacDenCategory category);
std::string furnitureNoteText();
// Only on the furniture pages, and only when the displayed skin has no cat tree.
bool showsFurnitureNote(MacDenCategory category, MacFurnitureKind displayedFurnitureKind);
DenCategoryBody body(MacDenCategory category);
// The spacing of the stack that holds a shelf (none for the grids and the record).
std::optional<double> bodyStackSpacing(DenCategoryBody body);
bool showsLilyPanel(MacDenCategory category, bool showLilyPanel);
// The catalog's accessories in catalog order, the cat grass only once the lily is claimed.
std::vector<MacAccessoryStyle> shelfAccessoryStyles(const MacPropCatalog& catalog, std::int64_t lilyStage);

// The grid's column count for a content width: as many columns of at least the minimum as
// fit, at least one.
int gridColumnCount(double widthPt);

std::int64_t minutesSeated(double sedentarySeconds);
bool isStandDue(double sedentarySeconds, std::int64_t sedentaryMinutes);
double todayHeroSize(double scaledSize);

}  // namespace DenCategoryPage
}  // namespace nappaw
