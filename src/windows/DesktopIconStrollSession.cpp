/*
 * Picks a spot beside a small desktop-layer window, then moves the pet there and plays a gesture.
 * chooseDesktopIconStrollTarget filters and shuffles the windows and returns the first free spot
 * on the floor. A session holding that target is advanced by step(), one frame per call: hop,
 * walk, then a rub, or a charge and recoil. The session keeps the phase and the impact flag but
 * not the pet's position, so each returned x and y must come back as petX and petY in the next
 * call.
 */
#include "windows/DesktopIconStrollSession.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "base/RandomSource.hpp"

namespace nappaw {

namespace {

using PhaseKind = DesktopIconStrollSession::Phase::Kind;

// Body squash and tilt stay small enough to read as a gesture, not a deformation.
constexpr double kMinScale = 0.925;
constexpr double kMaxScale = 1.075;
constexpr double kMaxTiltDegrees = 4;

// Travel speeds, points per second.
constexpr double kHopSpeed = 520;
constexpr double kWalkSpeed = 235;
constexpr double kChargeSpeed = 330;

// How far the recoil throws the pet back from the window.
constexpr double kRecoilDistance = 28;

double clampScale(double v) { return std::clamp(v, kMinScale, kMaxScale); }
double clampTilt(double v) { return std::clamp(v, -kMaxTiltDegrees, kMaxTiltDegrees); }

}  // namespace

// A phase change takes effect on the next call, so the frame that ends the walk shows no gesture
// yet. Tilt, offset and scale are neutral wherever a branch does not set them.
DesktopIconStrollStepResult DesktopIconStrollSession::step(bool reduceMotion, double dt, double petX, double petY,
                                                           double floorY, double hopX, double petSizePt,
                                                           double canvasWidth) {
    const double lo = 0.46 * petSizePt;
    // A pet of 100 on a canvas of 1000 stays within 46 to 954. The max keeps hi from dropping
    // below lo on a very narrow canvas.
    const double hi = std::max(canvasWidth - lo, lo);
    const auto clampX = [&](double v) { return std::min(hi, std::max(lo, v)); };

    DesktopIconStrollStepResult r;
    r.x = petX;
    r.y = floorY;
    r.facingLeft = target.iconSideIsLeft;

    if (reduceMotion) {
        // The whole visit collapses into one frame; the rub or impact is still reported, and phase
        // stays untouched.
        r.x = clampX(target.approachX);
        r.rubStarted = target.kind == DesktopIconInteractionKind::rub;
        r.bumpImpact = target.kind == DesktopIconInteractionKind::bumpAndBounce;
        r.finished = true;
        return r;
    }

    switch (phase.kind) {
        case PhaseKind::hopToFloor: {
            const double targetX = std::min(hi, std::max(hopX, lo));
            const double dx = targetX - petX;
            const double dy = floorY - petY;
            const double dist = std::hypot(dx, dy);
            r.facingLeft = std::abs(dx) > 3 ? dx < 0 : target.iconSideIsLeft;
            // Snapping within 12 points also keeps the division by dist below away from zero.
            if (dist <= 12) {
                r.x = targetX;
                r.y = floorY;
                phase = Phase::walkToApproach();
                r.contactEvent = true;
            } else {
                // Capped by the remaining distance, so a long frame cannot overshoot; at 1/60 s
                // the step is about 8.7 points.
                const double move = std::min(kHopSpeed * dt, dist);
                r.x = petX + dx / dist * move;
                r.y = petY + dy / dist * move;
                r.scale = {0.97, 1.04};
            }
            return r;
        }
        case PhaseKind::walkToApproach: {
            const double targetX = clampX(target.approachX);
            const double d = targetX - petX;
            r.facingLeft = std::abs(d) > 2 ? d < 0 : target.iconSideIsLeft;
            if (std::abs(d) > 8) {
                const double move = std::min(kWalkSpeed * dt, std::abs(d));
                r.x = clampX(petX + (d < 0 ? -move : move));
                // The sway follows position, not time: one full wave spans about 57 points of
                // walking.
                const double w = std::sin(0.11 * petX);
                r.tilt = clampTilt(1.4 * w);
                r.scale = {clampScale(1 + 0.022 * w), clampScale(1 - 0.022 * w)};
                return r;
            }
            r.x = targetX;
            switch (target.kind) {
                case DesktopIconInteractionKind::bumpAndBounce: phase = Phase::bumpCharge(); break;
                case DesktopIconInteractionKind::rub:
                    phase = Phase::rubGesture(0);
                    r.rubStarted = true;
                    break;
            }
            return r;
        }
        case PhaseKind::bumpCharge: {
            const double targetX = clampX(target.contactX);
            const double d = targetX - petX;
            // Targets chosen below put approach and contact 24 points apart. Unclamped, at 1/60 s,
            // that is four moves of 5.5 points, then the hit on the fifth call.
            if (std::abs(d) <= 5) {
                r.x = targetX;
                // The recoil leads away from the window: with the window on the left and contact
                // at 294, the pet rests at 322.
                const double rest = clampX(target.iconSideIsLeft ? targetX + kRecoilDistance : targetX - kRecoilDistance);
                phase = Phase::bumpRecoil(0, targetX, rest);
                // The flag sits outside the phase, so bumpImpact is reported at most once per
                // session.
                r.bumpImpact = !didFireImpactEvent;
                didFireImpactEvent = true;
                r.contactEvent = true;
                r.scale = {1.06, 0.93};
                r.tilt = -3.6;
            } else {
                const double move = std::min(kChargeSpeed * dt, std::abs(d));
                r.x = clampX(petX + (d < 0 ? -move : move));
                r.scale = {1.03, 0.97};
                r.tilt = 2.6;
            }
            return r;
        }
        case PhaseKind::bumpRecoil: {
            const double e = phase.elapsed + dt;
            if (e >= kRecoilSeconds) {
                r.finished = true;
                return r;
            }
            phase.elapsed = e;
            // A damped swing: the factor starts at 0, peaks near 1.13 at about 0.24 s, some 3.6
            // points past a 28-point rest, and is close to 1 at the end. That is why the finishing
            // frame can simply keep petX.
            r.x = clampX(phase.startX + (phase.restX - phase.startX) * (1 - std::cos(13 * e) * std::exp(-8.5 * e)));
            r.tilt = clampTilt(-3.8 * std::cos(12 * e) * std::exp(-4.5 * e));
            const double h = 0.055 * std::exp(-6 * e);
            r.scale = {clampScale(1 + h), clampScale(1 - h)};
            return r;
        }
        case PhaseKind::rubGesture: {
            r.x = clampX(target.approachX);
            const double e = phase.elapsed + dt;
            if (e >= kRubSeconds) {
                r.finished = true;
                return r;
            }
            phase.elapsed = e;
            const double q = e / kRubSeconds;
            const double w = std::sin(2 * std::numbers::pi * q);
            // Both waves are near zero at either end, so the pose eases in and out. Halfway, w is
            // 0 and l is 1: tilt 2.4, offset 5.2 by 2, scale 1.036 by 0.958.
            const double l = std::max(std::sin(std::numbers::pi * q), 0.0);
            r.tilt = clampTilt(1.2 * w + 2.4 * l);
            r.offset = {1.6 * std::abs(w) + 5.2 * l, 2 * l};
            r.scale = {clampScale(1 + 0.036 * l), clampScale(1 - 0.042 * l)};
            return r;
        }
    }
    return r;
}

namespace {

// Smaller canvases leave no room for the walk and the gesture.
constexpr double kMinCanvasWidth = 480;
constexpr double kMinCanvasHeight = 320;
// A window this transparent is not there for the pet.
constexpr double kMaxInvisibleAlpha = 0.08;
// Less of the window than this on the screen is not worth a visit.
constexpr double kMinVisibleSide = 36;
// Ordinary windows at least this large block the floor beside a target.
constexpr double kObstacleMinWidth = 80;
constexpr double kObstacleMinHeight = 60;
// Desktop-layer windows of icon size.
constexpr double kTargetMinSide = 48;
constexpr double kTargetMaxSide = 460;
// Only windows reaching into the lower part of the screen stand near the floor.
constexpr double kLowerScreenFraction = 0.52;
// Room kept beside the furniture.
constexpr double kFurnitureZoneMargin = 36;
// A target right beside the pet makes no walk.
constexpr double kMinWalkDistance = 64;

}  // namespace

std::optional<DesktopIconStrollTarget> chooseDesktopIconStrollTarget(const std::vector<DesktopIconStrollWindow>& windows,
                                                                     const DesktopIconStrollLevels& levels,
                                                                     const DesktopIconStrollSpace& space, double petX,
                                                                     RandomSource& random) {
    const double wc = space.canvasSize.width;
    const double hc = space.canvasSize.height;
    const double p = space.petSizePt;
    // The negated comparisons refuse a NaN size too.
    if (!(wc >= kMinCanvasWidth) || !(hc >= kMinCanvasHeight)) return std::nullopt;

    std::vector<Rect> obstacles;
    std::vector<Rect> desktopWindows;
    for (const auto& w : windows) {
        // A window that reports no alpha counts as visible.
        if (w.alpha && !(*w.alpha > kMaxInvisibleAlpha)) continue;
        const Rect onScreen = w.bounds.intersection(space.fullFrame);
        if (onScreen.isEmpty() || onScreen.width() < kMinVisibleSide || onScreen.height() < kMinVisibleSide) continue;
        // Converts to canvas points, measured from the visible frame's corner. The size limits
        // below judge the whole window, not just its on-screen part.
        const Rect rect = w.bounds.offsetBy(-space.visibleFrame.minX(), -space.visibleFrame.minY());
        if (w.layer == 0) {
            if (rect.width() >= kObstacleMinWidth && rect.height() >= kObstacleMinHeight) obstacles.push_back(rect);
            continue;
        }
        // Windows above layer 0 match neither branch, so they are no target and do not block the
        // floor.
        const bool desktopLayer = levels.desktop < w.layer && w.layer < 0 && w.layer != levels.desktopIcon;
        if (desktopLayer && rect.width() >= kTargetMinSide && rect.width() <= kTargetMaxSide &&
            rect.height() >= kTargetMinSide && rect.height() <= kTargetMaxSide) {
            desktopWindows.push_back(rect);
        }
    }

    const double zoneMin = space.furnitureRect.minX() - kFurnitureZoneMargin;
    const double zoneMax = space.furnitureRect.maxX() + kFurnitureZoneMargin;
    // Drawn even when no window qualifies; moving this draw would change the outcome for a
    // repeatable random source.
    const auto kind = random.nextBit() ? DesktopIconInteractionKind::rub : DesktopIconInteractionKind::bumpAndBounce;

    std::erase_if(desktopWindows, [&](const Rect& r) { return !(r.maxY() >= kLowerScreenFraction * hc); });
    // Fisher-Yates shuffle: three windows draw below 3, then below 2; a single window draws
    // nothing.
    for (std::size_t i = desktopWindows.size(); i > 1; --i) {
        const auto j = static_cast<std::size_t>(random.nextBelow(i));
        std::swap(desktopWindows[i - 1], desktopWindows[j]);
    }

    const auto acceptable = [&](double x) {
        if (!(x >= 0.55 * p && x <= wc - 0.55 * p)) return false;
        if (x >= zoneMin && x <= zoneMax) return false;
        // The column of floor the pet needs free: for a pet of 100 on a canvas 800 high, 60 points
        // wide from y 685 to 800.
        const Rect probe{x - 30, hc - 1.15 * p, 60, 1.15 * p};
        for (const auto& o : obstacles) {
            if (o.intersects(probe)) return false;
        }
        return std::abs(x - petX) >= kMinWalkDistance;
    };
    for (const auto& r : desktopWindows) {
        // The right side wins when both are free. For a pet of 100, a window ending at x 300 gives
        // spot 352, approach 370 and contact 346; one starting at 300 mirrors this to 248, 230 and
        // 254.
        const double right = r.maxX() + 0.52 * p;
        if (acceptable(right)) return DesktopIconStrollTarget{right + 18, right - 6, true, kind};
        const double left = r.minX() - 0.52 * p;
        if (acceptable(left)) return DesktopIconStrollTarget{left - 18, left + 6, false, kind};
    }
    return std::nullopt;
}

}  // namespace nappaw
