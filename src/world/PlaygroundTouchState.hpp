#pragma once
// The world's state of the user's contact with the pet that the plays share: a drag and the
// scruff carry, the fall that follows a drop, strokes across the tree ball, and grabs of a
// pet walking in or out. The world owns one value; touch (world/touch/Touch.hpp), the transit
// grabs, the falls and the drags write it, tests read it. The press's own ticks, the hover
// point and the head purr are touch's.
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "base/Geometry.hpp"
#include "presence/PresenceEnums.hpp"
#include "world/MacHapticCue.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/ScruffDragHapticTracker.hpp"
#include "world/TreeBallBrushDetector.hpp"
#include "windows/WindowPerchAnchor.hpp"

namespace nappaw {

// The furniture's own resting spots (a walk from one counts as leaving the furniture).
inline bool isFurnitureSpot(PlaygroundActivity::Kind kind) {
    using K = PlaygroundActivity::Kind;
    return kind == K::perchedTop || kind == K::perchedMid || kind == K::scratchingPost;
}

// What a grab of the pet in transit interrupts.
struct PlaygroundInterruptibleTransit {
    enum class Kind : std::uint8_t {
        arriving,          // walking in: reason
        sedentaryWalkOut,  // walking out for a sedentary reminder: target, reason, mode
        leavingWalkOut,    // walking out to another device the coordinator reports leaving
    };
    Kind kind = Kind::arriving;
    PetDeviceKind target = PetDeviceKind::mac;
    PetTravelReason reason = PetTravelReason::follow;
    PlaygroundDepartureMode mode = PlaygroundDepartureMode::normal;

    static PlaygroundInterruptibleTransit arriving(PetTravelReason r) {
        return {Kind::arriving, PetDeviceKind::mac, r, {}};
    }
    static PlaygroundInterruptibleTransit sedentaryWalkOut(PetDeviceKind t, PetTravelReason r,
                                                           PlaygroundDepartureMode m) {
        return {Kind::sedentaryWalkOut, t, r, m};
    }
    static PlaygroundInterruptibleTransit leavingWalkOut() {
        return {Kind::leavingWalkOut, PetDeviceKind::mac, {}, {}};
    }
    friend bool operator==(const PlaygroundInterruptibleTransit&, const PlaygroundInterruptibleTransit&) = default;
};

// A walk-out paused by a grab, resumed from the floor after the fall.
struct PlaygroundDepartureResume {
    PetDeviceKind target = PetDeviceKind::mac;
    PetTravelReason reason = PetTravelReason::follow;
    PlaygroundDepartureMode mode = PlaygroundDepartureMode::normal;
    friend bool operator==(const PlaygroundDepartureResume&, const PlaygroundDepartureResume&) = default;
};

// Where a fall that touched down ends once its landing is over.
struct PlaygroundFallLandDestination {
    enum class Kind : std::uint8_t { spot, windowPerch, ground };
    Kind kind = Kind::ground;
    PlaygroundActivity spotActivity;  // spot
    Point spotPoint;                  // spot
    WindowPerchAnchor window;         // windowPerch

    static PlaygroundFallLandDestination spot(PlaygroundActivity activity, Point at) {
        return {Kind::spot, activity, at, {}};
    }
    static PlaygroundFallLandDestination windowPerch(WindowPerchAnchor anchor) {
        return {Kind::windowPerch, {}, {}, anchor};
    }
    static PlaygroundFallLandDestination ground() { return {}; }
};

// The cursor the panel shows over the stage.
enum class PlaygroundHoverCursor : std::uint8_t { arrow, pointingHand, openHand, closedHand };

// The cat tree's opaque cells, row by row from the top; empty when no mask is known.
struct PlaygroundTreeHitMask {
    int columns = 0;
    int rows = 0;
    std::vector<std::uint8_t> cells;
};

struct PlaygroundTouchState {
    static constexpr double kNever = -std::numeric_limits<double>::infinity();

    // Press, drag and release (uptime seconds; points and points per second).
    bool didExceedDragSlop = false;
    Point heldTarget;
    Point heldVelocity;
    double swingVelocity = 0;
    double lastPointerActivityAt = 0;
    double lastImmediateBallFlickAt = kNever;
    bool hasFiredImmediateReleaseForCurrentHold = false;
    ScruffDragHapticTracker scruffDragHapticTracker;

    // The fall.
    std::optional<std::uint32_t> fallingIgnoredWindowID;
    std::optional<PlaygroundFallLandDestination> fallLandDestination;

    // Hover over the tree ball.
    TreeBallBrushDetector treeBallBrushDetector;

    // Grabs in transit.
    std::optional<PetTravelReason> pendingTransitArrivalReason;
    std::optional<PlaygroundDepartureResume> pendingDepartureResume;
    bool pendingStayRequest = false;
    bool collapseStayOnRelease = false;
    bool localDepartureGateSeen = false;
    bool incomingWasGated = false;

    // The inline steps of arrivals and departures (seconds).
    double phaseRemaining = 0;
    std::optional<Point> departingHopLandingOverride;
    bool walkOutSideways = false;
    bool x2UsesWalkClip = false;
};

}  // namespace nappaw
