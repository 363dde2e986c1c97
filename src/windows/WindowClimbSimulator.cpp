/*
 * Carries the pet from its hanging place to the stand point on the window's top edge within
 * kClimbSeconds. fromHang takes over the drop and tilt of the hang, and each step then returns one
 * outcome. The window is checked before time advances, so a lost or moved window outranks
 * finishing, even with reduced motion.
 */
#include "windows/WindowClimbSimulator.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "windows/WindowHangSimulator.hpp"

namespace nappaw {

namespace {
constexpr double kClimbHeadroomBodies = 0.86;  // window top below the canvas top to hold on
constexpr double kClimbWindowMovedPt = 2.2;    // a move this long under the climbing pet ends the climb
constexpr double kClimbMaxSwingDegrees = 4;
constexpr double kClimbRoundingPt = 1e-9;  // a corner's move is a difference of two coordinates

double climbClampScale(double f) { return std::clamp(f, 0.925, 1.075); }
}  // namespace

WindowClimbSimulator WindowClimbSimulator::fromHang(const WindowHangSimulator& hang,
                                                    const WindowPerchAnchor& anchor) {
    WindowClimbSimulator sim;
    sim.anchor = anchor;
    sim.startDropProgress = std::clamp(hang.dropProgress, 0.0, 1.0);
    sim.startSwingAngle = hang.swingAngle;
    sim.elapsed = 0;
    sim.lastWindowRect = anchor.windowRect;
    return sim;
}

WindowClimbStepResult WindowClimbSimulator::step(bool reduceMotion, double dt, const Rect& windowRect,
                                                 double petSizePt, double spaceWidth, double spaceHeight) {
    const Point move{windowRect.minX() - lastWindowRect.minX(), windowRect.minY() - lastWindowRect.minY()};
    // Stored before any return, so the move is measured from the previous call, not from the
    // start: a window drifting 2 pt per step never ends the climb.
    lastWindowRect = windowRect;
    anchor.windowRect = windowRect;
    anchor.clampAnchorOffset(petSizePt);
    if (!anchor.isUsable(petSizePt, spaceWidth, spaceHeight) || windowRect.minY() < kClimbHeadroomBodies * petSizePt)
        return {WindowClimbStepResult::Lost{}};
    if (std::hypot(move.x, move.y) >= kClimbWindowMovedPt - kClimbRoundingPt)
        return {WindowClimbStepResult::WindowMoved{move, anchor}};

    const double lo = 0.46 * petSizePt;
    // On a canvas narrower than 0.92 bodies the right limit would fall below the left one; the pet
    // then stands at lo.
    const double hi = std::max(spaceWidth - 0.46 * petSizePt, lo);
    const Point stand{std::min(hi, std::max(lo, windowRect.minX() + anchor.anchorOffsetX)),
                      windowRect.minY() - 0.44 * petSizePt};
    auto finished = [&] {
        WindowPerchAnchor sitting = anchor;
        sitting.restPosture = WindowRestPosture::sitting;
        return WindowClimbStepResult{WindowClimbStepResult::Finished{sitting, stand}};
    };
    if (reduceMotion) return finished();

    elapsed += dt;
    const double p = std::clamp(elapsed / kClimbSeconds, 0.0, 1.0);
    if (p >= 1) return finished();

    WindowClimbStepResult::Climbing climbing;
    // Starts at the same height as the hang's own formula, so the pet does not jump. From a full
    // hang, half the time leaves 0.5^2.4 = 0.19 of the way, about 15 pt for a 100 pt pet.
    const double rise = std::clamp(startDropProgress * std::pow(1 - p, 2.4), 0.0, 1.0);
    climbing.point = {stand.x, stand.y + 0.78 * petSizePt * rise};
    climbing.swingAngle = std::clamp((1 - p) * (1 - p) * startSwingAngle, -kClimbMaxSwingDegrees, kClimbMaxSwingDegrees);
    const double b = 0.052 * std::sin(std::numbers::pi * p);
    // The sine is zero at both ends, so the pet starts and ends undistorted; halfway it is 1.039
    // wide and 0.948 tall.
    climbing.scale = {climbClampScale(1 + 0.75 * b), climbClampScale(1 - b)};
    return {climbing};
}

}  // namespace nappaw
