#pragma once
// Turns the surfaces scanned from another application's window into hop plans: the upward
// staircase (optionally ending on the window's top edge), a short spontaneous hop to an
// element nearby, and a descent over the elements down to a lower level. Pure: no clock,
// no tuning, no screen; every random number is a uniform draw in [0, 1) from the source the
// caller passes, and the order of the draws is fixed, so a scripted source replays a plan.
// Lengths are multiples of the pet's body length, which the caller passes.
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "desktopplay/MacUiSurfaceModel.hpp"

namespace nappaw {

class RandomSource;

// A horizontal range of playground x, lo ≤ hi.
struct MacUiBand {
    double lo = 0;
    double hi = 0;
    friend bool operator==(const MacUiBand&, const MacUiBand&) = default;
};

inline constexpr double kMacUiNoBand = std::numeric_limits<double>::quiet_NaN();

// The requests view the caller's lists: keep them alive until the plan returns (fill a
// request from named vectors or arrays, never from a temporary list).

// The upward staircase.
struct MacUiStaircaseRequest {
    std::span<const MacUiSurfaceRect> surfaces;
    // End with a hop onto the host window's top edge.
    bool includeWindowTop = false;
    std::span<const MacUiExclusionRect> exclusions;
    std::span<const MacUiExclusionRect> moreExclusions;
    double hostMinX = 0;
    double hostTopY = 0;
    double hostMaxX = 0;
    // The band the landings drift toward; ignored when an end is not finite or hi < lo.
    double preferredLo = kMacUiNoBand;
    double preferredHi = kMacUiNoBand;
    double startX = 0;
    double startFootY = 0;
    double body = 0;
    // Chance of ending after each step on an interface element (not a desktop item).
    double stopChance = 0;
};

// A short hop to an element near the pet: up, else level, else down; an upward hop may
// continue for up to three more steps.
struct MacUiNearbyHopRequest {
    std::span<const MacUiSurfaceRect> surfaces;
    std::span<const MacUiExclusionRect> exclusions;
    std::span<const MacUiExclusionRect> moreExclusions;
    double hostMinX = 0;
    double hostTopY = 0;
    double hostMaxX = 0;
    double x = 0;
    double footY = 0;
    double body = 0;
    double maxRiseBodies = 1.8;      // maxLeapRiseBodies
    double upReachBodies = 1.8;      // maxLeapUpDXBodies
    double downMaxDropBodies = 2.2;  // uiHopDownMaxRiseBodies
    double downReachBodies = 2.2;    // maxLeapDownDXBodies
    double stopChance = 0;           // after each upward step
};

// Down over the window's elements to targetFootY (the floor), ending in the target band.
struct MacUiDescentRequest {
    std::span<const MacUiSurfaceRect> surfaces;
    std::span<const MacUiExclusionRect> exclusions;
    std::span<const MacUiExclusionRect> moreExclusions;
    double hostMinX = 0;
    double hostTopY = 0;  // only checked to be finite
    double hostMaxX = 0;
    double startX = 0;
    double startFootY = 0;
    double targetFootY = 0;
    double preferredLo = kMacUiNoBand;
    double preferredHi = kMacUiNoBand;
    double body = 0;
    double maxDropBodies = 2.2;  // uiHopDownMaxRiseBodies
    double reachBodies = 2.2;    // maxLeapDownDXBodies
};

struct MacUiSteppingPlanner {
    static constexpr double kMinRiseBodies = 0.42;
    static constexpr double kMaxRiseBodies = 1.6;
    static constexpr double kFallbackRiseBodies = 2.5;
    static constexpr double kReachBodies = 1.8;
    static constexpr double kMinSurfaceHeightPt = 8.0;
    static constexpr double kMaxSurfaceHeightPt = 180.0;
    static constexpr int kMaxStaircaseSteps = 16;
    static constexpr int kMaxDescentSteps = 12;
    static constexpr double kStaircaseInsetBodies = 0.45;
    static constexpr double kNearbyInsetBodies = 0.3;

    // How far an element of this kind and height sinks under the pet at touchdown.
    static double depressPt(MacUiSurfaceKind kind, double height);

    // The surfaces cut around both exclusion lists; too thin, too tall, too narrow or
    // non-finite surfaces dropped. Empty for an empty list or a body that is not positive.
    static std::vector<MacUiSurfaceRect> landingCandidates(std::span<const MacUiSurfaceRect> surfaces,
                                                           std::span<const MacUiExclusionRect> exclusions,
                                                           std::span<const MacUiExclusionRect> moreExclusions,
                                                           double body);
    // One surface per element: of two overlapping scans the higher priority, then the wider.
    static std::vector<MacUiSurfaceRect> mergeDuplicates(std::span<const MacUiSurfaceRect> surfaces);

    // The part of the window where landings are allowed: inset by factor·body at each side,
    // or the whole width when that leaves nothing.
    static MacUiBand hostBand(double minX, double maxX, double insetFactor, double body);
    // Where a foot may land on a surface; never empty.
    static MacUiBand usableSpan(const MacUiSurfaceRect& surface, MacUiBand band, double body);
    static bool withinReach(const MacUiSurfaceRect& surface, double x, double reach, MacUiBand band,
                            double body);

    // Weighted random choice of the next surface; the pool must not be empty.
    static MacUiSurfaceRect chooseSurface(std::span<const MacUiSurfaceRect> pool,
                                          std::optional<MacUiBand> preferred, double x,
                                          RandomSource& random);
    // The landing foot x on a chosen surface from the current foot x.
    static double landingX(const MacUiSurfaceRect& surface, bool clampToReach,
                           std::optional<MacUiBand> preferred, double x, double reach, MacUiBand band,
                           double body, RandomSource& random);
    // The surfaces, in order, whose rise from footY lies in [minRise, maxRise] and, when
    // checkReach, that lie within reach of x.
    static std::vector<MacUiSurfaceRect> reachableSurfaces(std::span<const MacUiSurfaceRect> surfaces,
                                                           bool checkReach, double x, double footY,
                                                           double minRise, double maxRise, double reach,
                                                           MacUiBand band, double body);
    // The step landing on a surface at x.
    static MacUiHopStep stepOn(const MacUiSurfaceRect& surface, double x);

    // Each answers nothing when no acceptable plan exists; a plan is never empty.
    static std::optional<std::vector<MacUiHopStep>> planSteps(const MacUiStaircaseRequest& request,
                                                              RandomSource& random);
    static std::optional<std::vector<MacUiHopStep>> planNearbyHop(const MacUiNearbyHopRequest& request,
                                                                  RandomSource& random);
    static std::optional<std::vector<MacUiHopStep>> planDescent(const MacUiDescentRequest& request,
                                                                RandomSource& random);
};

}  // namespace nappaw
