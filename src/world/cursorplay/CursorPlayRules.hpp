#pragma once
// Cursor play's fixed rules: how the pointer's speed is read and the session's distances,
// lengths and swings.

namespace nappaw {

// The fixed numbers of cursor play; the tunable ones are the tuning store's "cursorPlay…" keys.
struct CursorPlayRules {
    // The speed of a pointer resting longer than this reads as 0.
    static constexpr double kRestingAfterSeconds = 0.4;
    // A pointer moving less than this between samples has not moved.
    static constexpr double kMovedDistancePt = 1.5;
    // Samples closer than this are taken this far apart, so a burst cannot divide by ~0.
    static constexpr double kMinSampleSeconds = 1.0 / 120;
    // Samples at most this far apart are smoothed (40 % new, 60 % old).
    static constexpr double kSmoothingWindowSeconds = 0.5;
    static constexpr double kNewSpeedWeight = 0.4;
    // Above this the pointer creeps; at or below it rests.
    static constexpr double kCreepFloorBodiesPerSecond = 0.05;
    // No play starts this soon after a key press or click.
    static constexpr double kQuietInputSeconds = 3.0;
    static constexpr double kSessionSeconds = 20;
    // A perched pet this far above the floor line leaps down first.
    static constexpr double kOnFloorTolerancePt = 14;
    static constexpr double kLeapDownReachShare = 0.6;
    // A leap down that lands closer than this to the keep-clear point (bodies, the shortest walk
    // that ends sitting) walks no further: the stare begins where it landed.
    static constexpr double kNoWalkNeededBodies = 0.35;
    static constexpr double kCanvasMarginBodies = 0.48;
    static constexpr double kPounceReachBodies = 1.6;
    static constexpr double kPounceInPlaceReachFactor = 1.5;
    static constexpr double kProceduralPounceSeconds = 0.9;
    static constexpr double kProceduralPounceFlightShare = 0.35;
    static constexpr double kPounceClipGraceSeconds = 2.0;
    static constexpr double kFollowWindowSeconds = 4.0;
    static constexpr double kFollowMinBodies = 0.4;
    static constexpr double kFollowMaxBodies = 2.0;
    static constexpr double kStareSwingRate = 13;
    static constexpr double kStareSwingDegrees = 3.2;
    static constexpr double kGroomExtraSeconds = 0.3;
    static constexpr double kGroomLongestSeconds = 10.0;
};

}  // namespace nappaw
