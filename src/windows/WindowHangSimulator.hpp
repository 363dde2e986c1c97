#pragma once
// The pet hanging below a window's top edge: it swings with the window's moves, climbs up
// once the window holds still, and lets go when the window is flung or shaken. A pure value:
// the world steps it once a frame with the window's rectangle of that frame.
#include <optional>
#include <variant>

#include "base/Geometry.hpp"
#include "windows/WindowHorizontalShakeDetector.hpp"
#include "windows/WindowPerchAnchor.hpp"

namespace nappaw {

struct WindowHangStepResult {
    struct Hanging {
        Point point;
        double swingAngle = 0;                // degrees
        Size scale{1, 1};                     // width factor, height factor
        std::optional<bool> facingLeft;       // none: keep the current facing
        friend bool operator==(const Hanging&, const Hanging&) = default;
    };
    // The window held still: climb onto this anchor.
    struct Climb {
        WindowPerchAnchor anchor;
        friend bool operator==(const Climb&, const Climb&) = default;
    };
    // Let go with this velocity (points per second); shakenOff tells a throw from a lost hold.
    struct Fall {
        Point velocity;
        bool shakenOff = false;
        friend bool operator==(const Fall&, const Fall&) = default;
    };
    std::variant<Hanging, Climb, Fall> value;
    friend bool operator==(const WindowHangStepResult&, const WindowHangStepResult&) = default;
};

struct WindowHangSimulator {
    WindowPerchAnchor anchor;
    double dropProgress = 0;          // 0 on the edge .. 1 hanging below it
    double swingAngle = 0;            // degrees, within +-kMaxSwingDegrees
    double swingAngularVelocity = 0;
    double horizontalLag = 0;         // points the pet trails the window sideways
    Point smoothedVelocity;           // the window's, points per second
    double shakeEnergy = 0;
    double peakShakeEnergy = 0;
    double highSpeedDuration = 0;     // seconds
    double stillDuration = 0;         // seconds
    double totalHangDuration = 0;     // seconds
    WindowHorizontalShakeDetector horizontalShakeDetector;
    Rect lastSampledRect;

    static constexpr double kMaxSwingDegrees = 4;

    // The window's recent velocity from its last move: each axis within +-2400 pt/s, the time
    // taken as at least 1/120 s, zero for a time of 1 ms or less (no real frame behind it).
    static Point recentWindowVelocity(Point windowDelta, double dt);

    // A new hang on the anchor: on the edge, or fully dropped when `fullyDropped`.
    static WindowHangSimulator begin(const WindowPerchAnchor& anchor, bool fullyDropped,
                                     Point windowVelocity);

    WindowHangStepResult step(bool reduceMotion, double dt, const Rect& windowRect, double petSizePt,
                              double spaceWidth, double spaceHeight);

    friend bool operator==(const WindowHangSimulator&, const WindowHangSimulator&) = default;
};

}  // namespace nappaw
