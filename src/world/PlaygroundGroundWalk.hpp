#pragma once
// One walk of the pet along the surface it stands on (the floor, a window top, a prop), the
// posture plans around it, and the small values that describe hops and window approaches.
// Plain values; the world starts, steps and drops walks.
#include <cstdint>
#include <optional>

#include "clips/Diz77ClipPlan.hpp"
#include "clips/Diz77WalkGait.hpp"
#include "world/PlaygroundActivity.hpp"

namespace nappaw {

struct PlaygroundGroundWalk {
    // standingUp → walking → sittingDown (then the walk is dropped), or walking → holding.
    enum class Phase : std::uint8_t { standingUp, walking, sittingDown, holding };

    Phase phase = Phase::walking;
    Diz77WalkGait gait{};
    double travelGain = 1;
    bool leftward = false;
    std::optional<double> walkEndX{};  // none: the walk goes on until its owner ends it
    double finalX = 0;               // where the pet stands after the sit-down
    std::int64_t cycles = 0;         // whole gait cycles; 0: the walk ends by position
    double stride = 1;               // stretch of each cycle so the cycles fill the travel
    double originX = 0;              // where the gait starts
    bool sitsAtEnd = false;
    bool keepsY = false;  // no easing down to the floor line
    float rateMultiplier = 1;
    double phaseStartedAt = 0;  // uptime
    std::optional<bool> standUpFacingLeft{};
    bool originIncludesTransitionShift = false;
    bool placed = false;  // placed for the current phase when its clip first showed

    friend bool operator==(const PlaygroundGroundWalk&, const PlaygroundGroundWalk&) = default;
};

// What the pet does where a hop lands.
struct PlaygroundHopDestination {
    enum class Kind : std::uint8_t { perch, floorThenPause, floorThenReturn };

    Kind kind = Kind::floorThenReturn;
    PlaygroundActivity perchActivity{};  // perch: the tree spot to settle at
    double pauseSeconds = 0;           // floorThenPause

    static PlaygroundHopDestination perch(PlaygroundActivity spot) { return {Kind::perch, spot, 0}; }
    static PlaygroundHopDestination floorThenPause(double seconds) { return {Kind::floorThenPause, {}, seconds}; }
    static PlaygroundHopDestination floorThenReturn() { return {Kind::floorThenReturn, {}, 0}; }

    // The case and its payload.
    friend bool operator==(const PlaygroundHopDestination& a, const PlaygroundHopDestination& b) {
        if (a.kind != b.kind) return false;
        switch (a.kind) {
            case Kind::perch: return a.perchActivity == b.perchActivity;
            case Kind::floorThenPause: return a.pauseSeconds == b.pauseSeconds;
            case Kind::floorThenReturn: return true;
        }
        return false;
    }
};

// How the pet gets onto a window.
struct PlaygroundWindowApproach {
    enum class Kind : std::uint8_t { leapDown, walk, leapUp };

    Kind kind = Kind::walk;
    double leapDownX = 0;  // leapDown: the floor x it first leaps down to

    static PlaygroundWindowApproach leapDown(double x) { return {Kind::leapDown, x}; }
    static PlaygroundWindowApproach walk() { return {Kind::walk, 0}; }
    static PlaygroundWindowApproach leapUp() { return {Kind::leapUp, 0}; }

    friend bool operator==(const PlaygroundWindowApproach& a, const PlaygroundWindowApproach& b) {
        return a.kind == b.kind && (a.kind != Kind::leapDown || a.leapDownX == b.leapDownX);
    }
};

// A stand-up or sit-down plan and the facing its steps are played with.
struct PlaygroundPosturePlan {
    Diz77ClipPlan plan{};
    bool facingLeft = false;

    friend bool operator==(const PlaygroundPosturePlan&, const PlaygroundPosturePlan&) = default;
};

// What one frame of a walk reports to its owner.
enum class PlaygroundGroundWalkStep : std::uint8_t {
    running,
    finished,
    gone,  // no walk, or the walk was dropped
};

// What one frame of a leg along the floor to a take-off point reports to its owner.
enum class PlaygroundFloorLegStep { moving, walked, arrivedByHand };

// A settle or wake request through the conductor.
enum class PlaygroundSettleStepResult : std::uint8_t { notStarted, started, unavailable };

struct PlaygroundDozeQuiet {
    bool quiet = false;
    double quietSeconds = 0;  // negative while the pet still settles
};

// How a ground walk is asked for: a walk to targetX, or (without one) a walk on in a
// direction until its owner ends it.
struct PlaygroundGroundWalkRequest {
    std::optional<double> targetX{};
    std::optional<bool> leftwardWhenNoTarget{};  // none: keep the current facing
    bool sitsAtEnd = false;
    bool keepsY = false;
    bool skipStandUp = false;
    float rateMultiplier = 1;
    bool defaultDistance = false;  // without a target: plan the gait for 3.5 bodies
};

}  // namespace nappaw
