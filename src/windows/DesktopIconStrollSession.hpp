#pragma once
// The idle pet's visit to a small window sitting on the desktop layer near the floor: where it
// goes (the target beside such a window) and the frame-by-frame gesture once it is on the floor
// (a walk to the approach point, then a rub, or a charge, one bump and a damped recoil). Pure
// values; the world feeds the step and applies its result. Canvas points, y downward.
#include <cstdint>
#include <optional>
#include <vector>

#include "base/Geometry.hpp"

namespace nappaw {

class RandomSource;

enum class DesktopIconInteractionKind : std::uint8_t { rub, bumpAndBounce };

struct DesktopIconStrollTarget {
    double approachX = 0;  // where the pet stops before the gesture
    double contactX = 0;   // where it touches the window
    bool iconSideIsLeft = false;  // the window lies to the pet's left
    DesktopIconInteractionKind kind = DesktopIconInteractionKind::rub;
    friend bool operator==(const DesktopIconStrollTarget&, const DesktopIconStrollTarget&) = default;
};

struct DesktopIconStrollStepResult {
    double x = 0;
    double y = 0;
    bool facingLeft = false;
    double tilt = 0;     // degrees, within ±4
    Size offset{0, 0};   // body offset in points
    Size scale{1, 1};    // width and height factors
    bool contactEvent = false;  // touched down on the floor or hit the window
    bool rubStarted = false;
    bool bumpImpact = false;
    bool finished = false;
    friend bool operator==(const DesktopIconStrollStepResult&, const DesktopIconStrollStepResult&) = default;
};

struct DesktopIconStrollSession {
    struct Phase {
        enum class Kind : std::uint8_t { rubGesture, bumpRecoil, hopToFloor, walkToApproach, bumpCharge };
        Kind kind = Kind::hopToFloor;
        double elapsed = 0;  // rubGesture, bumpRecoil
        double startX = 0;   // bumpRecoil
        double restX = 0;    // bumpRecoil

        static Phase rubGesture(double elapsed) { return {Kind::rubGesture, elapsed, 0, 0}; }
        static Phase bumpRecoil(double elapsed, double startX, double restX) {
            return {Kind::bumpRecoil, elapsed, startX, restX};
        }
        static Phase hopToFloor() { return {Kind::hopToFloor, 0, 0, 0}; }
        static Phase walkToApproach() { return {Kind::walkToApproach, 0, 0, 0}; }
        static Phase bumpCharge() { return {Kind::bumpCharge, 0, 0, 0}; }
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    // Seconds of the two timed gestures.
    static constexpr double kRubSeconds = 1.28;
    static constexpr double kRecoilSeconds = 0.92;

    DesktopIconStrollTarget target;
    Phase phase = Phase::hopToFloor();
    bool didFireImpactEvent = false;

    // One frame. floorY: the pet's standing height on the floor; hopX: where a hop down lands.
    DesktopIconStrollStepResult step(bool reduceMotion, double dt, double petX, double petY, double floorY,
                                     double hopX, double petSizePt, double canvasWidth);

    friend bool operator==(const DesktopIconStrollSession&, const DesktopIconStrollSession&) = default;
};

// One window of the on-screen list as the target choice reads it (desktop coordinates; the
// caller leaves out windows without an owner and the application's own).
struct DesktopIconStrollWindow {
    Rect bounds;
    int layer = 0;
    std::optional<double> alpha;  // none when the window does not say
    friend bool operator==(const DesktopIconStrollWindow&, const DesktopIconStrollWindow&) = default;
};

// The stacking levels of the desktop picture and of the desktop icons.
struct DesktopIconStrollLevels {
    int desktop = 0;
    int desktopIcon = 0;
};

// The geometry the choice needs: the screen's full and visible frames in desktop coordinates,
// the canvas, the pet size and the furniture rectangle in canvas points.
struct DesktopIconStrollSpace {
    Rect fullFrame;
    Rect visibleFrame;
    Size canvasSize;
    double petSizePt = 0;
    Rect furnitureRect;
};

// A target beside a desktop-layer window in the lower part of the screen, or none. Draws the
// gesture kind first, then shuffles the windows, from `random`.
std::optional<DesktopIconStrollTarget> chooseDesktopIconStrollTarget(const std::vector<DesktopIconStrollWindow>& windows,
                                                                     const DesktopIconStrollLevels& levels,
                                                                     const DesktopIconStrollSpace& space, double petX,
                                                                     RandomSource& random);

}  // namespace nappaw
