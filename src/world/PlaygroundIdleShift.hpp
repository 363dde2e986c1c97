#pragma once
// The numbers and the geometry of the idle shift: how long the pet rests between two shifts
// and whether another window can be reached by one leap when it leaves a window. The shift
// itself is the idle shift family's (world/ambient/IdleShift).
#include <cstdint>

#include "base/Geometry.hpp"
#include "windows/WindowPerchAnchor.hpp"

namespace nappaw {

class RandomSource;

struct PlaygroundIdleShiftRules {
    // The base rest between shifts, before the jitter factor.
    static constexpr double kBaseDwellMinSeconds = 20;
    static constexpr double kBaseDwellMaxSeconds = 40;
    // A jitter factor below this would make the log-uniform draw meaningless.
    static constexpr double kLeastJitterFactor = 0.01;
    // A pet that sat this long on one window always tries to leave it.
    static constexpr double kLongestWindowStaySeconds = 150;
    // Draws of the shift: r among the window choices, k among the tree perches.
    static constexpr std::uint64_t kWindowChoices = 6;
    static constexpr std::uint64_t kPerchChoices = 5;
    static constexpr double kWindowLeapChance = 0.42;
    static constexpr double kDesktopHopAfterWindowChance = 0.5;
    static constexpr double kDesktopHopChance = 0.3;
    static constexpr double kIconPushChance = 0.24;
    static constexpr double kWebPlayChance = 0.48;
    static constexpr double kFloorToWindowChance = 0.22;
    static constexpr double kPropVisitChance = 0.25;
    static constexpr double kTreeBallChance = 0.65;
    // Where the pet lands on another window: this far from the playground's sides and above
    // the window's top edge; farther than kLargestWindowDropBodies up or down it hops down.
    static constexpr double kLandingSideMarginBodies = 0.46;
    static constexpr double kLandingAboveTopBodies = 0.44;
    static constexpr double kLargestWindowDropBodies = 3;

    // Seconds of rest: uniform 20 … 40 s times a factor drawn log-uniformly between the two
    // jitter factors (each at least 0.01, swapped when reversed). Draws the base first.
    static double dwellSeconds(RandomSource& random, double minFactor, double maxFactor);

    // Where the pet lands on a candidate window.
    static Point windowLanding(const WindowPerchAnchor& candidate, double body, double canvasWidth);
    // Whether one leap from the pet reaches the landing: within maxLeapDX sideways, within 3
    // bodies up or down, and rising at most maxRiseBodies.
    static bool isWithinOneLeap(Point landing, Point pet, double body, double maxLeapDX, double maxRiseBodies);
};

// The shift's draws of the desktop plays and of leaving a window top, as the world is built
// with them: the rules' chances, or all of them certain (the end-to-end scenarios').
struct PlaygroundIdleShiftChances {
    double desktopHop = PlaygroundIdleShiftRules::kDesktopHopChance;
    double desktopHopAfterWindow = PlaygroundIdleShiftRules::kDesktopHopAfterWindowChance;
    double iconPush = PlaygroundIdleShiftRules::kIconPushChance;
    // How many of the window top's kWindowChoices equal draws leave the window.
    std::uint64_t windowLeaveChoices = 1;

    static constexpr PlaygroundIdleShiftChances certain() {
        return {.desktopHop = 1.0,
                .desktopHopAfterWindow = 1.0,
                .iconPush = 1.0,
                .windowLeaveChoices = PlaygroundIdleShiftRules::kWindowChoices};
    }
};

}  // namespace nappaw
