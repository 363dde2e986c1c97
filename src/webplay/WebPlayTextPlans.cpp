#include "webplay/WebPlayTextPlans.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/RandomSource.hpp"
#include "webplay/WebPlayConfig.hpp"
#include "webplay/WebPlayKinds.hpp"

namespace nappaw {

namespace webplan {

bool isUsable(const WebElementRect& rect, const WebPageSnapshot& s) {
    if (!rect.isValid()) return false;
    const double visibleWidth = std::min(s.viewportRight, rect.right) - std::max(rect.left, s.viewportLeft);
    const double visibleHeight = std::min(s.viewportBottom, rect.bottom) - std::max(rect.top, s.viewportTop);
    return visibleWidth >= kVisibleWidthPt && visibleHeight >= kVisibleHeightPt;
}

double drawClosed(RandomSource& random, double a, double b) {
    // 53 random bits scaled onto [0, 1] so the top of the range is reachable.
    constexpr double kTwo53 = 9007199254740992.0;
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    const double t = std::min(random.nextUnit() * (kTwo53 / (kTwo53 - 1)), 1.0);
    return lo + (hi - lo) * t;
}

std::size_t drawIndex(RandomSource& random, std::size_t n) {
    return static_cast<std::size_t>(random.nextBelow(static_cast<std::uint64_t>(n)));
}

WebElementRect madeUp(double left, double top, double right, double bottom, WebElementKind kind) {
    return WebElementRect(left, top, right, bottom, kind);
}

}  // namespace webplan

namespace {

using webplan::isUsable;

// Below text lines this close to the line's bottom is the same line, not one to land on.
constexpr double kLandingLineClearancePt = 4;
constexpr double kLeastSurfScrollPt = 4;
constexpr double kGapNapFootInsetPt = 4;
constexpr double kGapNapLeastHoldSeconds = 25;
constexpr double kGapNapMostHoldSeconds = 95;

// The usable elements of `kind` that also pass `fits`, in page order.
template <class Fits>
std::vector<WebElementRect> textCandidates(const WebPageSnapshot& s, WebElementKind kind, Fits fits) {
    std::vector<WebElementRect> out;
    for (const auto& e : s.elements) {
        if (e.kind == kind && isUsable(e, s) && fits(e)) out.push_back(e);
    }
    return out;
}

WebPlayPlanFields textPlanOf(WebPlayKind kind, WebPlayVariant variant) {
    WebPlayPlanFields f;
    f.kind = kind;
    f.variant = variant;
    return f;
}

void sortLinesByTop(std::vector<WebElementRect>& lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const WebElementRect& a, const WebElementRect& b) { return a.top < b.top; });
}

}  // namespace

std::optional<WebPlayPlan> buildPushPlan(const WebPageSnapshot& s, const WebPlayConfig& config,
                                         WebPlayVariantPicker& picker, RandomSource& random, WebPlayPlanDraws draws) {
    const double ps = s.petSize;
    const auto lines = textCandidates(s, WebElementKind::textLine, [&](const WebElementRect& e) {
        return e.width() >= 0.85 * ps && e.height() >= 10 && e.height() <= 0.7 * ps &&
               e.top >= s.viewportTop + 0.65 * ps && e.bottom <= s.viewportBottom - 0.35 * ps;
    });
    if (lines.empty()) return std::nullopt;
    const WebElementRect& line = webplan::nearest(std::span<const WebElementRect>(lines), s.petFoot,
                                                  [](const WebElementRect& e) { return WebGeoPoint{e.right, e.bottom}; });
    const double wordWidth = std::max(0.35 * ps, std::min(2.4 * line.height(), 0.72 * ps));
    const double wordLeft = std::max(line.left, line.right - wordWidth);

    // The line below that the pushed word drops onto: the highest one reaching under it.
    std::optional<WebElementRect> landing;
    for (const auto& e : lines) {
        if (e.top > line.bottom + kLandingLineClearancePt && e.left <= line.right + 0.5 * ps &&
            e.right >= wordLeft - 0.3 * ps && (!landing || e.top < landing->top)) {
            landing = e;
        }
    }

    auto f = textPlanOf(WebPlayKind::push, picker.pick(WebPlayKind::push, s.secondsSinceUserInput, random));
    f.wordRestoreDelaySeconds = webplan::drawClosed(random, config.wordRestoreMinSeconds, config.wordRestoreMaxSeconds);
    f.targetRect = webplan::madeUp(wordLeft, line.top, line.right, line.bottom, WebElementKind::textLine);
    f.perchFoot = {std::max(s.viewportLeft + 0.45 * ps, wordLeft - 0.34 * ps), line.bottom};
    f.facingLeft = false;
    f.secondaryRect = landing;
    f.stareSeconds = draws.stareSeconds;
    f.glanceAtUserAfter = draws.glanceAtUserAfter;
    return WebPlayPlan(std::move(f));
}

std::optional<WebPlayPlan> buildSwatPlan(const WebPageSnapshot& s, const WebPlayConfig& /*config*/,
                                         WebPlayVariantPicker& picker, RandomSource& random, WebPlayPlanDraws draws) {
    const double ps = s.petSize;
    const auto lines = textCandidates(s, WebElementKind::textLine, [&](const WebElementRect& e) {
        return e.width() >= 1.05 * ps && e.height() >= 10 && e.height() <= 0.7 * ps &&
               e.top >= s.viewportTop + 0.65 * ps;
    });
    if (lines.empty()) return std::nullopt;
    const WebElementRect& line =
        webplan::nearest(std::span<const WebElementRect>(lines), s.petFoot,
                         [](const WebElementRect& e) { return WebGeoPoint{e.centerX(), e.bottom}; });
    // A word just ahead of the pet, kept at least 0.65 bodies from the line's start.
    const double wordWidth = std::max(0.38 * ps, std::min(2.6 * line.height(), 0.72 * ps));
    const double wordLeft =
        std::max(line.left + 0.65 * ps, std::min(s.petFoot.x + 0.3 * ps, line.right - wordWidth - 0.1 * ps));
    const double wordRight = std::min(wordLeft + wordWidth, line.right);

    auto f = textPlanOf(WebPlayKind::swat, picker.pick(WebPlayKind::swat, s.secondsSinceUserInput, random));
    switch (f.variant) {
        case WebPlayVariant::swatSingle: f.swatCount = 1; break;
        case WebPlayVariant::swatThenSniff: f.swatCount = 2; break;
        case WebPlayVariant::swatCombo: f.swatCount = 2 + static_cast<int>(webplan::drawIndex(random, 2)); break;
        default: f.swatCount = 1; break;
    }
    f.targetRect = webplan::madeUp(wordLeft, line.top, wordRight, line.bottom, WebElementKind::textLine);
    f.perchFoot = {std::max(s.viewportLeft + 0.42 * ps, wordLeft - 0.32 * ps), line.bottom};
    f.facingLeft = false;
    f.wordRestoreDelaySeconds = 3.0;
    f.stareSeconds = draws.stareSeconds;
    f.glanceAtUserAfter = draws.glanceAtUserAfter;
    return WebPlayPlan(std::move(f));
}

std::optional<WebPlayPlan> buildSurfPlan(const WebPageSnapshot& s, const WebPlayConfig& /*config*/,
                                         WebPlayVariantPicker& picker, RandomSource& random) {
    const double ps = s.petSize;
    if (!s.perchedOnTextLine || !(std::abs(s.recentScrollDeltaY) >= kLeastSurfScrollPt)) return std::nullopt;
    auto lines = textCandidates(s, WebElementKind::textLine, [&](const WebElementRect& e) { return e.width() >= 0.85 * ps; });
    if (lines.size() < 2) return std::nullopt;
    sortLinesByTop(lines);

    const WebElementRect& perched = *s.perchedOnTextLine;
    const double newBottom = perched.bottom - s.recentScrollDeltaY;
    const WebElementRect* next = nullptr;
    if (newBottom <= s.viewportTop + 0.55 * ps) {
        // The line leaves at the top: hop down to the first line that stays in view.
        for (const auto& e : lines) {
            if (e.bottom > s.viewportTop + 0.95 * ps && e.bottom > perched.bottom) {
                next = &e;
                break;
            }
        }
        if (!next) next = &lines.back();
    } else if (newBottom >= s.viewportBottom - 0.45 * ps) {
        // It leaves at the bottom: hop up.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            if (it->bottom < s.viewportBottom - 0.65 * ps && it->bottom < perched.bottom) {
                next = &*it;
                break;
            }
        }
        if (!next) next = &lines.front();
    } else {
        // The same line, moved: the one whose bottom is where the perched one went.
        next = &lines.front();
        double best = std::abs(next->bottom - newBottom);
        for (const auto& e : lines) {
            const double d = std::abs(e.bottom - newBottom);
            if (d < best) {
                best = d;
                next = &e;
            }
        }
    }

    auto f = textPlanOf(WebPlayKind::surf, picker.pick(WebPlayKind::surf, s.secondsSinceUserInput, random));
    f.targetRect = perched;
    f.secondaryRect = *next;
    f.perchFoot = {std::max(next->left + 0.4 * ps, std::min(s.petFoot.x, next->right - 0.4 * ps)), next->bottom};
    f.facingLeft = s.petFoot.x > next->centerX();
    f.stareSeconds = 0;
    f.glanceAtUserAfter = false;
    f.holdSeconds = 0;
    return WebPlayPlan(std::move(f));
}

std::optional<WebPlayPlan> buildGapNapPlan(const WebPageSnapshot& s, const WebPlayConfig& config,
                                           WebPlayVariantPicker& picker, RandomSource& random, WebPlayPlanDraws draws) {
    const double ps = s.petSize;
    if (!(s.scrollOnlyReadingSeconds >= config.gapNapReadSeconds)) return std::nullopt;
    auto gaps = textCandidates(s, WebElementKind::paragraphGap,
                           [&](const WebElementRect& e) { return e.width() >= ps && e.height() >= 0.45 * ps; });
    if (gaps.empty()) {
        // No gap marked on the page: take the bands between neighbouring text lines.
        auto lines = textCandidates(s, WebElementKind::textLine, [&](const WebElementRect& e) { return e.width() >= 0.9 * ps; });
        sortLinesByTop(lines);
        for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
            const auto& upper = lines[k];
            const auto& lower = lines[k + 1];
            const double gap = lower.top - upper.bottom;
            const double overlap = std::min(upper.right, lower.right) - std::max(upper.left, lower.left);
            if (gap >= 0.45 * ps && gap <= 2.4 * ps && overlap >= ps) {
                gaps.push_back(webplan::madeUp(std::max(upper.left, lower.left), upper.bottom,
                                               std::min(upper.right, lower.right), lower.top,
                                               WebElementKind::paragraphGap));
            }
        }
    }
    if (gaps.empty()) return std::nullopt;
    const WebElementRect& gap =
        webplan::nearest(std::span<const WebElementRect>(gaps), s.petFoot,
                         [](const WebElementRect& e) { return WebGeoPoint{e.centerX(), e.bottom}; });

    auto f = textPlanOf(WebPlayKind::gapnap, picker.pick(WebPlayKind::gapnap, s.secondsSinceUserInput, random));
    f.holdSeconds = webplan::drawClosed(random, kGapNapLeastHoldSeconds, kGapNapMostHoldSeconds);
    f.targetRect = gap;
    f.perchFoot = {gap.centerX(), gap.bottom - kGapNapFootInsetPt};
    f.facingLeft = false;
    f.stareSeconds = draws.stareSeconds;
    f.glanceAtUserAfter = false;
    return WebPlayPlan(std::move(f));
}

}  // namespace nappaw
