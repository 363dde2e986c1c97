#pragma once
// What a behaviour family of the world may reach: the shared state every family reads and
// changes (services and clock, the published pose and layout, the activity, clip requests
// through the conductor, the event log), and the other families' public members. The world
// implements it and hands each family it owns a reference; a family never sees the world
// itself, so it cannot read another family's private state.
//
// Members grouped "until <family> has its own object" are world functions of a family not
// yet in its own object; they move to that family's public members when it gets one. The
// interface grows only by what a family really calls.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "clips/Diz77ClipPlan.hpp"
#include "clips/Diz77ClipRoster.hpp"
#include "clips/Diz77WalkGait.hpp"
#include "props/MacPropVaultPlan.hpp"
#include "world/ClipRequest.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/PlaygroundGroundWalk.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/PlaygroundWorldServices.hpp"

namespace nappaw {

class CharacterDirector;
class Diz77ClipStage;
class MacIdleMonitor;
class MacTypingCompanion;
class PetMarkLog;
class WandInputMonitor;
struct Diz77ClipInfo;

class WorldHub {
public:
    using Activity = PlaygroundActivity;

    // ---- services, clock and log ----
    virtual const PlaygroundWorldServices& services() const = 0;
    // The uptime now.
    virtual double now() const = 0;
    virtual PetMarkLog& eventLog() = 0;
    // Wakes the motion loop for a family that moves the pet from now on.
    virtual void kickMotionLoop() = 0;

    // ---- published pose and layout ----
    virtual const Published<Size>& canvasSize() const = 0;
    // The canvas point of a screen point (visible frame's top-left origin, y downward).
    virtual Point canvasPoint(Point screen) const = 0;
    // One body.
    virtual double petSize() const = 0;
    // The y of the body centre of a pet standing on the floor.
    virtual double floorY() const = 0;
    virtual const Published<Point>& petPos() const = 0;
    virtual void setPetPos(Point p) = 0;
    virtual void setFacingLeft(bool left) = 0;
    virtual void setSwingTilt(double tilt) = 0;
    virtual void setCrouchPrep(bool on) = 0;
    virtual void pulseSettleSquash() = 0;
    // The eyes follow a pointer at a desktop point.
    virtual void updatePetGaze(Point screen) = 0;

    // ---- activity ----
    virtual const Published<Activity>& activity() const = 0;
    // Every family's own clean-up runs in the world's activity change.
    virtual void setActivity(const Activity& activity) = 0;

    // ---- clips through the conductor ----
    virtual CharacterDirector& director() = 0;
    virtual Diz77ClipStage& clipStage() = 0;
    virtual bool requestClip(Diz77ClipPlan::Kind kind, const std::vector<Diz77ClipStep>& steps,
                             const ClipPlanOptions& options, ClipRequestStart start,
                             const std::vector<bool>& facings = {}) = 0;
    virtual bool canPlayCatalogClips() const = 0;
    virtual bool mayPlayClipKind(Diz77ClipPlan::Kind kind) const = 0;
    virtual const Diz77ClipInfo* catalogClipInfo(std::string_view v5ID, std::string_view v4ID) const = 0;
    // The roster of the stage's catalog, for families that pick a plan from its pools.
    virtual Diz77ClipRoster currentRoster() const = 0;
    // The skin whose clips play.
    virtual std::string clipSkinID() const = 0;

    // ---- the user: pointer, keys, screen and the hold on the pet ----
    virtual WandInputMonitor& wandInput() = 0;
    virtual MacIdleMonitor& idleMonitor() = 0;
    virtual bool isReduceMotion() const = 0;
    virtual bool isWandActive() const = 0;
    // A press on the pet, the scruff hold, or a tree or prop drag.
    virtual bool isActivelyDragging() const = 0;
    virtual const Published<bool>& isShowingWandTutorial() const = 0;

    // ---- other families, through their public members ----
    virtual const MacTypingCompanion& typingCompanion() const = 0;

    // ---- until locomotion has its own object ----
    virtual PlaygroundLocomotionState& locomotion() = 0;
    virtual std::optional<Diz77WalkGait> currentWalkGait() const = 0;
    virtual bool isWalkableDistance(double x, double x2) const = 0;
    virtual bool startGroundWalk(const PlaygroundGroundWalkRequest& request) = 0;
    virtual PlaygroundGroundWalkStep stepGroundWalk(double now) = 0;
    virtual bool startJump(bool endsHanging, std::optional<MacPropVaultPlan> vaultPlan, LeapTarget target) = 0;
    virtual LeapStepResult stepLeap(double dt) = 0;
    virtual void abortLocomotion(bool keepGuidedHandoff) = 0;
    virtual std::optional<double> settlingUntil() const = 0;  // uptime
    virtual void cancelDozeAfterYawn() = 0;

    // ---- until the window family has its own object ----
    virtual void resetWindowMotion(bool keepGuidedHandoff) = 0;

protected:
    WorldHub() = default;
    ~WorldHub() = default;
    WorldHub(const WorldHub&) = delete;
    WorldHub& operator=(const WorldHub&) = delete;
};

}  // namespace nappaw
