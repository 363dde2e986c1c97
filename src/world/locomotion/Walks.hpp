#pragma once
// Walks on the pet's surface: the walk and run gaits of the stage's catalog, the ground walk
// (the stand-up first when the pet shows sitting, whole gait cycles stretched to cover the
// travel, the sit-down at the end), a leg along the floor, the glide of a leap that did not
// start, and the posture transitions (the stand-up before a walk with the newer library's
// turn, the sit-down after one and the plain sit-down behaviours come to rest with). The walk
// in progress stays in the shared locomotion state (PlaygroundLocomotionState::groundWalk),
// which the world's gates and the locomotion abort read; the family owns the gait cache and
// reaches the world only through WorldHub. Times are uptime seconds, positions canvas points.
//
// Who calls it: every family that walks the pet (the wand chase, the run-off, presence, the
// cursor play, the desktop plays, the web play, the row perch, the window plays and stroll)
// starts and steps its walks and reads the gait (startGroundWalk, stepGroundWalk,
// stepFloorLegTo, glideTo, currentWalkGait, walkSeconds, isWalkableDistance); the stage's
// step-shown hook hands a walk its facing and place (advanceGroundWalk); the wand chase, the
// progress watch and the clip direction sit the pet down (playSitDown); the world drops the
// gait cache when the skin or the tuning changes (forgetWalkGait). Main actor only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/Geometry.hpp"
#include "clips/Diz77PostureClips.hpp"
#include "clips/Diz77WalkGait.hpp"
#include "motion/MotionLibraryVersion.hpp"
#include "world/PlaygroundGroundWalk.hpp"

namespace nappaw {

class Diz77ClipCatalog;
class WorldHub;

class Walks {
public:
    using GroundWalk = PlaygroundGroundWalk;
    using PosturePlan = PlaygroundPosturePlan;
    using GroundWalkStep = PlaygroundGroundWalkStep;
    using GroundWalkRequest = PlaygroundGroundWalkRequest;
    using FloorLegStep = PlaygroundFloorLegStep;

    explicit Walks(WorldHub& hub);
    ~Walks();
    Walks(const Walks&) = delete;
    Walks& operator=(const Walks&) = delete;

    // ---- gaits ----
    // The gait for a walk of that length: the trot from 3.5 bodies (2.5 when a run is asked).
    std::optional<Diz77WalkGait> locomotionGaitClip(const Diz77ClipCatalog& catalog, bool runAsked, double distance,
                                                    double body) const;
    // The walk gait of the stage's catalog, cached per catalog and motion library.
    std::optional<Diz77WalkGait> currentWalkGait() const;
    // The skin or the tuning changed: the next walk builds its gait afresh.
    void forgetWalkGait() { walkGaitCache_.reset(); }
    // Seconds of walking for a distance; none without clips or a walk gait.
    std::optional<double> walkSeconds(double distance) const;
    // At most 8 s of walking (true when nothing can walk).
    bool isWalkableDistance(double x, double x2) const;
    bool walkReachedEnd(const GroundWalk& walk, std::int64_t loopsDone) const;
    // The stage is about to show a clip: a walk in progress takes its facing and place.
    void advanceGroundWalk(std::string_view shownClipID);

    // ---- posture transitions ----
    static std::optional<Diz77PostureClips::SitDownSelection> sitDownTransitionClip(
        bool facingLeft, const Diz77ClipCatalog& catalog, const Diz77PostureClips& clips, double rate);
    // The same from the stage's catalog and posture clips.
    std::optional<Diz77PostureClips::SitDownSelection> sitDownSelection(bool facingLeft, double rate) const;
    static std::optional<Diz77PostureClips::StandUpSelection> standUpTransitionClip(
        bool facingLeft, const Diz77ClipCatalog& catalog, const Diz77PostureClips& clips, double rate);
    std::optional<PosturePlan> standUpPlan(bool walkLeftward, bool currentFacingLeft) const;
    std::optional<PosturePlan> sitDownPlan(bool facingLeft) const;
    // Points the sit-down moves the pet sideways (0 unless a "tr." clip carries an end offset).
    double sitDownEndShift(bool enabled, bool facingLeft, double pointsPerClipPixel) const;
    void playSitDown(bool facingLeft);

    // ---- ground walks ----
    // True when a walk was started; its owner steps it every frame.
    bool startGroundWalk(const GroundWalkRequest& request);
    GroundWalkStep stepGroundWalk(double now);
    // A leg along the floor to x for a staircase's take-off: a ground walk when one starts,
    // else straight at `speed` until within `arrivalPt`. At either arrival the leg is cleared;
    // after a ground walk the owner reads its session afresh.
    FloorLegStep stepFloorLegTo(double x, double dt, double now, double speed, double arrivalPt);
    // The glide of a leap that did not start: straight to `to` at `speed`; true once there (the
    // pet set on it).
    bool glideTo(Point to, double dt, double speed, double arrivalPt);
    // Straight toward target at speed, facing the way it goes (not within 4 points sideways);
    // true once within arrivalRadius, where the pet stays.
    bool walkToward(Point target, double speed, double arrivalRadius, double dt);

    // ---- the walks the wand chase and the run-off walk with ----
    // A walk (or run) from the current posture on in a direction; and one step of it: 0 still
    // under way, 1 or 2 at rest.
    bool playPostureTransition(bool leftward, bool keepsY, bool walkExisted, float rateMultiplier, bool run);
    int returnToRestPose(double now);

private:
    std::optional<Diz77WalkGait> buildWalkGait(const Diz77ClipCatalog& catalog) const;
    void beginWalkingPhase(double now);
    bool sitsDownFromSeated() const;
    void placeWalkAt(double x);

    WorldHub& hub_;
    struct WalkGaitCache {
        std::shared_ptr<const Diz77ClipCatalog> catalog;  // identity of the catalog it was built for
        MotionLibraryVersion library = MotionLibraryVersion::v5;
        std::optional<Diz77WalkGait> gait;
    };
    mutable std::optional<WalkGaitCache> walkGaitCache_;
};

}  // namespace nappaw
