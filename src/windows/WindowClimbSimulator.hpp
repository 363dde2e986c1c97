#pragma once
// The pet climbing from a hang back onto the window top, simulated: a short rise with an easing
// tilt and a small squash. A pure value stepped once a frame by the world.
#include <variant>

#include "base/Geometry.hpp"
#include "windows/WindowPerchAnchor.hpp"

namespace nappaw {

struct WindowHangSimulator;

struct WindowClimbStepResult {
    struct Climbing {
        Point point;
        double swingAngle = 0;  // degrees
        Size scale{1, 1};
        friend bool operator==(const Climbing&, const Climbing&) = default;
    };
    // On the top edge; the anchor rests sitting.
    struct Finished {
        WindowPerchAnchor anchor;
        Point standPoint;
        friend bool operator==(const Finished&, const Finished&) = default;
    };
    // The window moved under the climbing pet (delta: the move of its top-left corner).
    struct WindowMoved {
        Point delta;
        WindowPerchAnchor anchor;
        friend bool operator==(const WindowMoved&, const WindowMoved&) = default;
    };
    // The perch is no longer usable or too near the top of the screen.
    struct Lost {
        friend bool operator==(const Lost&, const Lost&) = default;
    };
    std::variant<Climbing, Finished, WindowMoved, Lost> value;
    friend bool operator==(const WindowClimbStepResult&, const WindowClimbStepResult&) = default;
};

struct WindowClimbSimulator {
    WindowPerchAnchor anchor;
    double startDropProgress = 0;  // 0 .. 1
    double startSwingAngle = 0;    // degrees
    double elapsed = 0;            // seconds
    Rect lastWindowRect;

    static constexpr double kClimbSeconds = 0.32;

    // The climb that follows a hang, onto `anchor`.
    static WindowClimbSimulator fromHang(const WindowHangSimulator& hang, const WindowPerchAnchor& anchor);

    WindowClimbStepResult step(bool reduceMotion, double dt, const Rect& windowRect, double petSizePt,
                               double spaceWidth, double spaceHeight);

    friend bool operator==(const WindowClimbSimulator&, const WindowClimbSimulator&) = default;
};

}  // namespace nappaw
