#pragma once
// The settings page's header in numbers: the title row that picks the first of three
// arrangements fitting the width, the tab strip and its buttons (regular and compact), the
// hairline under the header that says whether the column is scrolled, and the easing the
// page's short animations share. Plain values; the view measures its texts and asks here.
#include <span>

#include "den/MacSettingsTab.hpp"
#include "paper/PaperInk.hpp"

namespace nappaw {

namespace MacSettingsHeaderMeasures {
inline constexpr double kPaddingTopPt = 20;
inline constexpr double kPaddingSidePt = 20;
inline constexpr double kPaddingBottomPt = 14;
// Smallest gap between the title and the strip in the wide row, and in the compact row.
inline constexpr double kWideSpacerMinPt = 12;
inline constexpr double kCompactSpacerMinPt = 8;
// Title above the strip when neither row fits.
inline constexpr double kStackedSpacingPt = 10;
inline constexpr double kHairlineHeightPt = 1.5;
inline constexpr double kHairlineInsetPt = 20;
inline constexpr double kHairlineScrolledOpacity = 0.24;
inline constexpr double kHairlineAnimationSeconds = 0.16;
inline constexpr double kScrollToTopSeconds = 0.2;
// The column counts as scrolled once its top has moved more than this above the top of the view.
inline constexpr double kScrolledThresholdPt = 2;
}  // namespace MacSettingsHeaderMeasures

// One tab button: title, then (when due) the red dot, padded on a capsule.
struct MacSettingsTabButtonMetrics {
    double titleDotSpacingPt = 5;
    double horizontalPaddingPt = 12;
    double verticalPaddingPt = 6;
    double dotSidePt = 6;

    static MacSettingsTabButtonMetrics of(bool compact);
    double width(double titleWidthPt, bool showsDot) const;
    double height(double titleHeightPt) const;
};

// The strip: the four buttons in a row on a capsule of light paper.
struct MacSettingsTabStripMetrics {
    double spacingPt = 4;
    double paddingPt = 4;

    static MacSettingsTabStripMetrics of(bool compact);
    double width(std::span<const double> buttonWidthsPt) const;
    double height(double buttonHeightPt) const;
};

enum class MacSettingsHeaderArrangement {
    // Title, a spacer, the strip, in one row.
    row,
    // Title above the strip.
    stacked,
};

enum class MacSettingsTabStripForm {
    regular,
    compact,
    // Compact, in a view that scrolls sideways (it does not fit even alone).
    compactScrolling,
};

struct MacSettingsHeaderLayout {
    MacSettingsHeaderArrangement arrangement = MacSettingsHeaderArrangement::row;
    MacSettingsTabStripForm stripForm = MacSettingsTabStripForm::regular;
    // Smallest gap between title and strip in a row; the stacked spacing otherwise.
    double gapPt = MacSettingsHeaderMeasures::kWideSpacerMinPt;

    bool compactStrip() const { return stripForm != MacSettingsTabStripForm::regular; }

    // The first that fits `headerWidthPt` (the whole header, its side padding included): the
    // wide row, the compact row, the title above the regular strip, above the compact strip,
    // above the compact strip scrolling sideways. A width that is not a number reads as 0.
    static MacSettingsHeaderLayout choose(double headerWidthPt, double titleWidthPt, double regularStripWidthPt,
                                          double compactStripWidthPt);

    friend constexpr bool operator==(const MacSettingsHeaderLayout&, const MacSettingsHeaderLayout&) = default;
};

// The hairline under the header: dark and edge to edge while the column is scrolled, the
// faint inset line otherwise.
struct MacSettingsHairline {
    PaperColor colour = PaperInk::inkHairline;
    double insetPt = MacSettingsHeaderMeasures::kHairlineInsetPt;
    double heightPt = MacSettingsHeaderMeasures::kHairlineHeightPt;

    static MacSettingsHairline forScrolled(bool scrolled);
    // Part of the way from the resting line (0) to the scrolled one (1), for the ease-out.
    static MacSettingsHairline between(double scrolledShare);

    friend constexpr bool operator==(const MacSettingsHairline&, const MacSettingsHairline&) = default;
};

// Whether the column counts as scrolled for the top marker's y in the column's own space
// (0 at rest, negative once scrolled down, positive while pulled past the top).
bool macSettingsIsScrolled(double markerMinYPt);

// The ease-out curve of the page's short animations (control points 0.58, 1), for a share
// of its time 0...1 (clamped).
double macSettingsEaseOut(double timeShare);

// The red dot of a waiting update: only on `more`, only while another tab is selected.
bool macSettingsTabShowsDot(MacSettingsTab tab, MacSettingsTab selected, bool hasUpdateBadge);

}  // namespace nappaw
