/*
 * Works out the header's geometry from text widths that the caller has measured. Title widths go
 * through the button metrics, the button widths through the strip metrics, and the resulting
 * regular and compact strip widths into choose(), which picks the arrangement. Separately, the
 * scroll marker's position gives a yes or no, and the easing curve can supply the share that
 * blends the hairline between its two looks. Nothing here keeps state, so the calls depend on
 * their arguments alone.
 */
#include "den/settings/MacSettingsHeader.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

namespace {

// Infinity becomes 0 just as NaN does, so an unbounded header width ends in the narrowest
// arrangement, not the widest.
double headerWidthOrZero(double value) { return std::isfinite(value) ? std::max(0.0, value) : 0.0; }

// One coordinate of the cubic Bézier with end points 0 and 1 and control values a and b.
double headerBezier(double a, double b, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

}  // namespace

MacSettingsTabButtonMetrics MacSettingsTabButtonMetrics::of(bool compact) {
    if (compact) return {4, 8, 6, 6};
    return {5, 12, 6, 6};
}

// The dot widens the button by its side and the gap before it: a 30 pt title on a regular button
// takes 30 + 24 = 54 pt, and 65 pt with the dot.
double MacSettingsTabButtonMetrics::width(double titleWidthPt, bool showsDot) const {
    double content = std::max(0.0, titleWidthPt);
    if (showsDot) content += titleDotSpacingPt + dotSidePt;
    return content + 2 * horizontalPaddingPt;
}

// The dot's side counts whether or not the dot shows, so the height stays the same when it
// appears.
double MacSettingsTabButtonMetrics::height(double titleHeightPt) const {
    return std::max(std::max(0.0, titleHeightPt), dotSidePt) + 2 * verticalPaddingPt;
}

MacSettingsTabStripMetrics MacSettingsTabStripMetrics::of(bool compact) {
    if (compact) return {2, 3};
    return {4, 4};
}

double MacSettingsTabStripMetrics::width(std::span<const double> buttonWidthsPt) const {
    double total = 2 * paddingPt;
    for (const double w : buttonWidthsPt) total += std::max(0.0, w);
    // Gaps stand only between buttons. The size check also keeps the unsigned subtraction from
    // wrapping round for an empty strip.
    if (buttonWidthsPt.size() > 1) total += spacingPt * static_cast<double>(buttonWidthsPt.size() - 1);
    return total;
}

double MacSettingsTabStripMetrics::height(double buttonHeightPt) const {
    return std::max(0.0, buttonHeightPt) + 2 * paddingPt;
}

MacSettingsHeaderLayout MacSettingsHeaderLayout::choose(double headerWidthPt, double titleWidthPt,
                                                        double regularStripWidthPt, double compactStripWidthPt) {
    using namespace MacSettingsHeaderMeasures;
    const double available = headerWidthOrZero(headerWidthPt) - 2 * kPaddingSidePt;
    const double title = headerWidthOrZero(titleWidthPt);
    const double regular = headerWidthOrZero(regularStripWidthPt);
    const double compact = headerWidthOrZero(compactStripWidthPt);
    // The order of these tests is the preference: a compact row wins over a stacked regular strip.
    // With a 400 pt header, 360 pt are available; title 80, regular 280 and compact 230 need 372
    // in the wide row but 318 in the compact one, which is chosen.
    if (title + kWideSpacerMinPt + regular <= available)
        return {MacSettingsHeaderArrangement::row, MacSettingsTabStripForm::regular, kWideSpacerMinPt};
    if (title + kCompactSpacerMinPt + compact <= available)
        return {MacSettingsHeaderArrangement::row, MacSettingsTabStripForm::compact, kCompactSpacerMinPt};
    if (regular <= available)
        return {MacSettingsHeaderArrangement::stacked, MacSettingsTabStripForm::regular, kStackedSpacingPt};
    if (compact <= available)
        return {MacSettingsHeaderArrangement::stacked, MacSettingsTabStripForm::compact, kStackedSpacingPt};
    // A header narrower than its own side padding makes the available width negative, fails each
    // test above and also ends here.
    return {MacSettingsHeaderArrangement::stacked, MacSettingsTabStripForm::compactScrolling, kStackedSpacingPt};
}

MacSettingsHairline MacSettingsHairline::forScrolled(bool scrolled) { return between(scrolled ? 1 : 0); }

MacSettingsHairline MacSettingsHairline::between(double scrolledShare) {
    using namespace MacSettingsHeaderMeasures;
    // A share that is not finite gives the resting line. Halfway, at 0.5, the inset is 10 pt and
    // the opacity midway between the two.
    const double share = std::isfinite(scrolledShare) ? std::clamp(scrolledShare, 0.0, 1.0) : 0.0;
    const double rest = PaperInk::inkHairline.opacity;
    MacSettingsHairline line;
    line.colour = PaperInk::ink.withOpacity(rest + (kHairlineScrolledOpacity - rest) * share);
    line.insetPt = kHairlineInsetPt * (1 - share);
    line.heightPt = kHairlineHeightPt;
    return line;
}

bool macSettingsIsScrolled(double markerMinYPt) {
    // Strictly below the threshold: a marker at -2 is still at rest, one at -2.5 is scrolled.
    return markerMinYPt < -MacSettingsHeaderMeasures::kScrolledThresholdPt;
}

double macSettingsEaseOut(double timeShare) {
    // Written as a negation so that NaN, which fails any comparison, returns 0 as well.
    if (!(timeShare > 0)) return 0;
    if (timeShare >= 1) return 1;
    // x(t) = timeShare for the curve's parameter t (x is monotonic), then y(t).
    constexpr double kX1 = 0, kX2 = 0.58, kY1 = 0, kY2 = 1;
    double lo = 0, hi = 1, t = timeShare;
    // Bisection: 40 halvings shrink the interval to 2^-40, so no convergence test is needed. A
    // share of 0.3425 leads to t = 0.5, where y is 0.5.
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        if (headerBezier(kX1, kX2, t) < timeShare) lo = t;
        else hi = t;
    }
    return headerBezier(kY1, kY2, t);
}

bool macSettingsTabShowsDot(MacSettingsTab tab, MacSettingsTab selected, bool hasUpdateBadge) {
    return tab == MacSettingsTab::more && selected != MacSettingsTab::more && hasUpdateBadge;
}

}  // namespace nappaw
