#pragma once
// The "more" tab below its widgets: the order of the group's rows with the vertical padding each
// gets, and the footer under the group. The language row's explanation follows the language manager
// (languageRowSubtitle, shared with the desktop settings window). No Qt.
#include <array>
#include <string>

namespace nappaw {

namespace MacDenMoreGroup {

enum class Row { language, howToPlay, update, share, statistics, about, erase };

struct RowPlacement {
    Row row;
    double verticalPaddingPt;  // above and below the row
};

// Top to bottom, no spacing between them.
inline constexpr std::array<RowPlacement, 7> kRows{{
    {Row::language, 0},
    {Row::howToPlay, 12},
    {Row::update, 6},
    {Row::share, 0},
    {Row::statistics, 0},
    {Row::about, 0},
    {Row::erase, 0},
}};

// Between the group and its footer (the tab's stack spacing).
inline constexpr double kFooterSpacingPt = 14;

// "只看键鼠空了几秒，…只留托盘图标。", in the caption face and soft ink.
std::string footerText();

}  // namespace MacDenMoreGroup

}  // namespace nappaw
