#include "desktopplay/MacUiRowPerchPlanner.hpp"

#include <algorithm>
#include <cmath>

#include "base/RandomSource.hpp"

namespace nappaw {

namespace {

constexpr std::size_t kRowPerchSweepAbove = 24;

bool rowPerchPositive(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

bool MacUiRowPerchPlanner::shouldScan(double now, double minInterval) const {
    if (!std::isfinite(now)) return false;
    const double interval = minInterval > 0 ? minInterval : 0;  // not a number counts as 0
    return now - lastScanAt >= interval;
}

void MacUiRowPerchPlanner::markScanned(double now) {
    if (std::isfinite(now)) lastScanAt = now;
}

bool MacUiRowPerchPlanner::isWindowCoolingDown(std::uint32_t windowID, double now) const {
    if (!std::isfinite(now)) return false;
    const auto it = windowCooldownUntil.find(windowID);
    return it != windowCooldownUntil.end() && it->second > now;
}

void MacUiRowPerchPlanner::coolDownWindow(std::uint32_t windowID, double now, double seconds) {
    if (!std::isfinite(now) || !rowPerchPositive(seconds)) return;
    windowCooldownUntil[windowID] = now + seconds;
    if (windowCooldownUntil.size() > kRowPerchSweepAbove) {
        std::erase_if(windowCooldownUntil, [now](const auto& entry) { return entry.second <= now; });
    }
}

void MacUiRowPerchPlanner::reset() {
    lastScanAt = -std::numeric_limits<double>::infinity();
    windowCooldownUntil.clear();
}

std::optional<MacUiBand> MacUiRowPerchPlanner::walkSpan(double left, double right, double body) {
    if (!rowPerchPositive(body) || !std::isfinite(left) || !std::isfinite(right) || !(right > left)) {
        return std::nullopt;
    }
    const double inset = std::min((right - left) / 4, kWalkInsetFactor * body);
    const double lo = left + inset;
    const double hi = right - inset;
    if (hi < lo) return std::nullopt;
    return MacUiBand{lo, hi};
}

std::optional<double> MacUiRowPerchPlanner::pickWalkTarget(const MacUiSurfaceRect& row, double footX, double body,
                                                           RandomSource& random) {
    if (!std::isfinite(footX) || !rowPerchPositive(body)) return std::nullopt;
    if (row.width() < kMinWalkRowWidthFactor * body) return std::nullopt;
    const std::optional<MacUiBand> span = walkSpan(row, body);
    if (!span) return std::nullopt;
    const double minTravel = kMinWalkTravelFactor * body;
    if (span->hi - span->lo < minTravel) return std::nullopt;
    const double x = std::max(span->lo, std::min(footX, span->hi));
    const double roomRight = span->hi - x;
    const double roomLeft = x - span->lo;
    const bool rightUsable = roomRight >= minTravel;
    const bool leftUsable = roomLeft >= minTravel;
    bool goRight = false;
    if (rightUsable && leftUsable) {
        goRight = random.nextUnit() >= 0.5;
    } else if (rightUsable || leftUsable) {
        goRight = rightUsable;
    } else {
        return std::nullopt;
    }
    const double room = goRight ? roomRight : roomLeft;
    const double distance = minTravel + std::max(room - minTravel, 0.0) * random.nextUnit();
    const double target = goRight ? x + distance : x - distance;
    return std::max(span->lo, std::min(target, span->hi));
}

MacUiRowNextAction MacUiRowPerchPlanner::nextAction(const MacUiRowNextActionInput& in, RandomSource& random) {
    const double u1 = random.nextUnit();
    const MacUiRowRestTuning& t = in.tuning;
    const double lo = std::max(1.0, std::min(t.restMinSeconds, t.restMaxSeconds));
    const double hi = std::max(lo, std::max(t.restMinSeconds, t.restMaxSeconds));
    const double seconds = lo + (hi - lo) * u1;

    if (!in.hasCompletedInitialRest) {
        bool doze = false;
        if (std::isnan(t.dozeChance) || t.dozeChance >= 1) {
            doze = true;
        } else if (t.dozeChance > 0) {
            doze = random.nextUnit() < t.dozeChance;
        }
        return doze ? MacUiRowNextAction::restAndDoze(seconds) : MacUiRowNextAction::restAwake(seconds);
    }

    const std::optional<double> target = pickWalkTarget(in.row, in.footX, in.body, random);
    // A negative or non-numeric chance counts as 0; an endless one as a sure stroll.
    double walk = 0;
    if (target && t.rowWalkChance > 0) walk = std::min(t.rowWalkChance, 1e9);
    const double up = in.canContinueUp ? 0.35 : 0;
    const double down = in.favorDescend ? 0.4 : 0.3;
    const double total = walk + up + down;
    if (!(total > 0)) return MacUiRowNextAction::descendOrReturn();
    const double r = total * random.nextUnit();
    if (target && r < walk) return MacUiRowNextAction::walkAlongRow(*target);
    if (in.canContinueUp && r < walk + up) return MacUiRowNextAction::continueUp();
    return MacUiRowNextAction::descendOrReturn();
}

MacUiRowReconcileResult MacUiRowPerchPlanner::reconcile(const MacUiSurfaceRect& row,
                                                        std::span<const MacUiSurfaceRect> surfaces, double footX,
                                                        double windowTop, double windowBottom, double body,
                                                        double verticalFactor) {
    if (!rowPerchPositive(body) || !std::isfinite(footX) || !std::isfinite(windowTop) ||
        !std::isfinite(windowBottom) || !(windowBottom > windowTop) || surfaces.empty()) {
        return MacUiRowReconcileResult::lost();
    }
    double radius = verticalFactor * body;
    if (!(radius >= 8)) radius = 8;
    const double minWidth = (row.kind == MacUiSurfaceKind::textLine ? 0.6 : 0.35) * body;
    const double reach = 0.25 * body;
    const double rowWidth = row.right - row.left > 0 ? row.right - row.left : 0;

    const MacUiSurfaceRect* best = nullptr;
    double bestScore = 0;
    for (const MacUiSurfaceRect& s : surfaces) {
        if (isDesktopItem(s.kind)) continue;
        if (!std::isfinite(s.left) || !std::isfinite(s.top) || !std::isfinite(s.right) || !std::isfinite(s.bottom)) {
            continue;
        }
        if (s.width() < minWidth || s.height() < 8) continue;
        if (s.top < windowTop - 2 || s.bottom > windowBottom + 2) continue;
        const double d = std::abs(s.top - row.top);
        if (!(d <= radius)) continue;
        if (!(footX >= s.left - reach && footX <= s.right + reach)) continue;
        const double narrower = std::min(rowWidth, s.width());
        if (narrower > 0 && !(std::min(s.right, row.right) - std::max(s.left, row.left) >= 0.35 * narrower)) continue;
        const double score = d + (s.kind != row.kind ? 4 : 0);
        if (!best || score < bestScore) {
            best = &s;
            bestScore = score;
        }
    }
    if (!best) return MacUiRowReconcileResult::lost();
    const std::optional<MacUiBand> span = walkSpan(*best, body);
    if (!span) return MacUiRowReconcileResult::lost();
    const double dy = best->top - row.top;
    const double x = std::max(span->lo, std::min(footX, span->hi));
    if (std::abs(dy) <= kUnchangedTolerancePt && std::abs(x - footX) <= kUnchangedTolerancePt &&
        std::abs(best->left - row.left) <= 2 && std::abs(best->right - row.right) <= 2) {
        return MacUiRowReconcileResult::unchanged(*best);
    }
    return MacUiRowReconcileResult::follow(*best, dy, x);
}

}  // namespace nappaw
