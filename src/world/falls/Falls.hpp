#pragma once
// Falls: the pet falling. The free fall of a dropped, thrown or shaken-off pet (gravity, the
// catches by the cat tree and by window tops, the floor and the bounce of a skin that cannot
// be held), the fall clip that holds the pose in the air and the touchdown with its landing
// clip, after which the pet settles where it landed; the surfaces a falling pet lands on, and
// the loss of a window perch (closed, gone, shaken off) that starts a fall, the startled pause
// before a fall off a minimised window, and the end of a held fall on the floor from which a
// grabbed walk-out runs on. The family owns when the shake-off line was last said and the
// minimise pause's task; the fall's state (velocity, held pose, landing) stays
// the world's PlaygroundFallState, which the drags, the leaps, the clip direction and the
// contact shadow read and reset, and the window tops that catch come from the perch tracker's
// fall candidates. It reaches the world only through WorldHub. Times are uptime seconds,
// positions canvas points.
//
// Who calls it: the motion loop (stepFall), touch's carry and release (the fall candidates and
// the window that catches), a prop that loses its footing (startFall, fallLandingSurfaces),
// the contact shadow (fallLandingSurfaces, isMinimizePauseRunning), the wand's settle
// (snapshotFallCandidates), the window perch and the transit grabs (dropFallCandidateCache),
// the reset of window motion (cancelMinimizePause), touch's cancelled drag (abortFall), and
// through fallsFamily() the window plays, hang and stroll (fallOffWindow,
// abortWindowMotionToFall), the row perch, the props and the typing companion. Main actor only.
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "base/Geometry.hpp"
#include "base/RunLoop.hpp"
#include "windows/WindowPerchAnchor.hpp"
#include "world/DynamicContactShadow.hpp"
#include "world/PlaygroundTouchState.hpp"

namespace nappaw {

class WorldHub;
struct Diz77ClipInfo;

class Falls {
public:
    using Destination = PlaygroundFallLandDestination;

    explicit Falls(WorldHub& hub);
    ~Falls();
    Falls(const Falls&) = delete;
    Falls& operator=(const Falls&) = delete;

    // ---- the fall step ----
    // One frame of a falling pet at uptime `now`: the landing under way, else gravity and the
    // catches by the tree, a window top and the floor.
    void stepFall(double dt, double now);

    // ---- the fall's clips: the held pose in the air and the touchdown with its landing clip ----
    void startFall(bool resumeAfterStartle, bool fromHang);
    const Diz77ClipInfo* fallHoldClip(const Diz77ClipInfo& clip) const;
    void touchDownFromFall(const Destination& destination, double x, double y, double now);

    // ---- window tops that catch a dropped or falling pet, from the perch tracker's fall candidates ----
    std::optional<WindowPerchAnchor> catchingWindow(double x, double y) const;
    std::optional<WindowPerchAnchor> catchingWindow(double x, double fromY, double toY) const;
    void snapshotFallCandidates();
    void dropFallCandidateCache();

    // ---- the surfaces a falling pet lands on, and the loss of the window ----
    // The floor, the furniture, the window perched on (unless a minimise pause runs) and the props.
    std::vector<InteractionSurface> fallLandingSurfaces() const;
    void fallOffWindow(bool shakenOff, bool continueFallClip, Point velocity);
    // When the shake-off line was last said (uptime).
    double lastShakeOffLineAt() const { return lastShakeOffLineAt_; }

    // ---- the minimise pause: the startled pause before a fall off a minimised window ----
    // Starts it (reduce motion: the fall at once); a running pause or a held pet keeps it.
    void abortWindowMotionToFall();
    void cancelMinimizePause(bool resetSwingTilt);
    bool isMinimizePauseRunning() const { return minimizePauseTask_.active(); }

    // The fall that follows a grab of a pet walking out: on the floor it runs off from there.
    void abortFall();

private:
    void finishFallLanding(const Destination& destination);
    void integrateFall(double dt);
    void finishMinimizePause(std::uint64_t generation);

    WorldHub& hub_;
    // The shake-off line is said at most every so often (uptime).
    double lastShakeOffLineAt_ = -std::numeric_limits<double>::infinity();
    // The minimise pause; a newer start or a cancellation outdates a pending finish.
    TimerHandle minimizePauseTask_;
    std::uint64_t minimizePauseGeneration_ = 0;
};

}  // namespace nappaw
