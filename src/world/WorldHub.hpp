#pragma once
// What a behaviour family of the world may reach. The parts with state of their own and
// nothing to decide are the hub's bases: the core members (WorldCore), the families
// (WorldFamilies), the published pose and the furniture's layout (WorldPublished,
// WorldLayout) and the plain shared state (WorldShared). What needs the world's whole state
// (the clock and power state, the changes with effects, the activity, the clip requests
// through the conductor, the gates) is declared here and the world implements it. The world
// hands each family it owns a reference; a family never sees the world itself, so it cannot
// read another family's private state.
//
// Every family's object has its accessor in WorldFamilies, which the hub hands out
// (cursorPlayFamily() and the like); a family reaches another only through that accessor and
// the other's public members. The interface grows only by what a family really calls.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "characters/CharacterState.hpp"
#include "clips/Diz77ClipPlan.hpp"
#include "clips/Diz77ClipRoster.hpp"
#include "clips/Diz77PostureClips.hpp"
#include "motion/MotionHub.hpp"
#include "motion/MotionRequest.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "platform/ArrivalCapture.hpp"
#include "props/MacFurnitureKind.hpp"
#include "props/MacPropVaultPlan.hpp"
#include "windows/WindowPerchAnchor.hpp"
#include "world/ClipRequest.hpp"
#include "world/DynamicContactShadow.hpp"
#include "world/MacHapticCue.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/PlaygroundGaze.hpp"
#include "world/PlaygroundGroundWalk.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/PlaygroundWorldServices.hpp"
#include "world/WorldCore.hpp"
#include "world/WorldFamilies.hpp"
#include "world/WorldLayout.hpp"
#include "world/WorldShared.hpp"
#include "world/desktopplays/UiStepping.hpp"

namespace nappaw {

class Diz77ClipCatalog;
class PlaygroundMotionConductorBox;
class ReminderNotifier;
struct Diz77ClipInfo;
struct InteractionSurface;
struct MacPropSelection;
struct MacPropPlacement;
struct MacPropPosition2D;
struct PetMotionProfile;
struct PlaygroundAwaySummary;
struct PlaygroundInterruptibleTransit;
struct PlaygroundQuartzSpace;
struct WindowPerchAnchor;

class WorldHub : public WorldCore, public WorldFamilies, public WorldLayout, public WorldShared {
public:
    using Activity = PlaygroundActivity;

    // ---- the world's life, clock and power state ----
    // The world, weakly: a family's timers, posts and completions do nothing once it is gone.
    virtual std::weak_ptr<const void> lifetime() const = 0;
    virtual bool isBenchMode() const = 0;
    // The uptime now.
    virtual double now() const = 0;
    // Wakes the motion loop for a family that moves the pet from now on.
    virtual void kickMotionLoop() = 0;
    virtual bool isMotionLoopRunning() const = 0;
    // The loop ticks from its display link or its fallback timer, so it can drive the samples.
    virtual bool motionLoopTicks() const = 0;
    // The motion loop drops to the rate still needed, or stops once nothing moves.
    virtual void stopMotionLoopIfIdle() = 0;
    virtual void refreshExecutionPowerState() = 0;
    // The pet's hit geometry is measured again before the next hit test.
    virtual void markHitGeometryDirty() = 0;

    // ---- where the pet is and how it is drawn ----
    // The canvas point of a screen point (visible frame's top-left origin, y downward).
    virtual Point canvasPoint(Point screen) const = 0;
    // The desktop's screens in the playground's terms, for a scan of other applications.
    virtual PlaygroundQuartzSpace quartzSpace() const = 0;
    // The y of the body centre of a pet standing on the floor.
    virtual double floorY() const = 0;
    virtual const PetMotionProfile& petProfile() const = 0;
    // The motion profile worked out afresh for the skin whose clips now play.
    virtual void resetPetProfile(const std::string& skinID) = 0;
    // Clip geometry to points.
    virtual double pointsPerClipPixel() const = 0;
    // The point under the pet's feet as drawn (a guided leap clip's offset, a leap's foot offset).
    virtual Point renderedFootPoint() const = 0;
    // Where the pet is drawn now (a guided leap's offset, a walk clip's foot track).
    virtual Point visibleFootPoint() const = 0;
    // x moved by step, kept off the canvas edges where the activity allows.
    virtual double walkLimitedX(double x, double step) const = 0;
    // The pet's x back inside the canvas sides.
    virtual void clampPetIntoCanvas() = 0;
    virtual void setPetPos(Point p) = 0;
    virtual void setFacingLeft(bool left) = 0;
    virtual void setSwingTilt(double tilt) = 0;
    virtual void setCrouchPrep(bool on) = 0;
    virtual void setSettleSquash(bool on) = 0;
    virtual void pulseSettleSquash() = 0;
    virtual void setPerchProceduralScale(Size scale) = 0;
    virtual void setPerchProceduralTilt(double tilt) = 0;
    virtual void setPerchProceduralOffset(Size offset) = 0;
    virtual void setPetGaze(PetCursorGaze gaze) = 0;
    // The eyes look ahead again (no pointer followed).
    virtual void clearPetGaze() = 0;
    // Body scale (1, 1), tilt and offset 0.
    virtual void resetBodyTransform() = 0;
    // The happy pose and a little squash.
    virtual void acknowledgeHappily() = 0;
    // The tilt the audio sway adds to the drawn pet (the desktop effects decay it).
    virtual void setDirectAudioSwayTilt(double degrees) = 0;

    // ---- the activity and the motion under way ----
    // Every family's own clean-up runs in the world's activity change.
    virtual void setActivity(const Activity& activity) = 0;
    virtual void settleAtSpot(const Activity& activity, bool withImpact, double x, double y) = 0;
    // Ends every locomotion at once; keepGuidedHandoff keeps a guided leap's hand-off point.
    virtual void abortLocomotion(bool keepGuidedHandoff) = 0;
    virtual void resetMotionForInterrupt() = 0;
    // Every way off a window goes through the reset, every arrival on a window top through the
    // commit (settling the pet on that window's top).
    virtual bool isWindowMotionActive() const = 0;
    virtual void resetWindowMotion(bool keepGuidedHandoff) = 0;
    virtual void commitWindowPerch(const WindowPerchAnchor& anchor, bool wake) = 0;
    // The window perch's wake on a press; a newer flow-motion switch supersedes it.
    virtual void wakeOnWindowPerch() = 0;

    // ---- clips through the conductor ----
    virtual bool requestClip(Diz77ClipPlan::Kind kind, const std::vector<Diz77ClipStep>& steps,
                             const ClipPlanOptions& options, ClipRequestStart start,
                             const std::vector<bool>& facings = {}) = 0;
    virtual bool startClipPlan(Diz77ClipPlan::Kind kind, const std::vector<Diz77ClipStep>& steps,
                               const ClipPlanOptions& options) = 0;
    virtual bool interruptWithClipPlan(Diz77ClipPlan::Kind kind, const std::vector<Diz77ClipStep>& steps,
                                       const ClipPlanOptions& options, SeamlessInterruptPriority priority) = 0;
    virtual MotionDispatchResult submitConductorRequest(const MotionAction& action,
                                                        SeamlessInterruptPriority priority, bool reduceMotion,
                                                        bool applyFacingFirst, MotionCompletionHandler completion) = 0;
    virtual void stopPlannedClips() = 0;
    virtual bool canPlayCatalogClips() const = 0;
    virtual bool mayPlayClipKind(Diz77ClipPlan::Kind kind) const = 0;
    virtual const Diz77ClipInfo* catalogClipInfo(std::string_view v5ID, std::string_view v4ID) const = 0;
    // The skin whose clips play.
    virtual std::string clipSkinID() const = 0;
    // The posture clips of the stage's skin under the motion library in force.
    virtual const Diz77PostureClips& postureClips() const = 0;
    // The stage's newer-library clip ids, empty while that library is off.
    virtual ClipIDSet v5ClipManifestIfEnabled() const = 0;
    // The state the pet shows (the stage's clip, else the director's).
    virtual CharacterState displayedCharacterState() const = 0;
    // The pet is in the air for a clip request (a leap's flight, a fall).
    virtual bool isAirborneForRequests() const = 0;
    virtual PlaygroundMotionConductorBox& conductorBox() = 0;
    virtual MotionHub currentMotionHub() const = 0;
    // The conductor's facing for a posture (none: the current one) and a facing (none: the pet's).
    virtual void applyConductorFacing(std::optional<MotionHub> explicitHub, std::optional<bool> explicitFacing) = 0;
    // The conductor holds the pet while it is scruff-held or falls, and lets go afterwards.
    virtual bool enterConductorPhysicalHold() = 0;
    virtual void releaseConductorPhysicalHold() = 0;
    // The conductor's posture mirror follows the world's activity and clip.
    virtual void syncHubMirrorToWorld() = 0;
    // The conductor's clips follow a new catalog.
    virtual void resyncConductorAfterCatalogChange() = 0;
    // What becomes of an in-place conductor action the typing companion asks to end.
    enum class TypingYield : std::uint8_t {
        accepted,      // a request to sit runs; its completion reports
        exitUnderway,  // the conductor already leaves the action
        notHandled,
    };
    // Ends an in-place conductor action (sitting) in favour of the user; false: the caller
    // interrupts the stage at its next exit itself.
    virtual bool yieldConductorActionToUser(SeamlessInterruptPriority priority) = 0;
    virtual TypingYield yieldConductorActionForTyping(MotionCompletionHandler completion) = 0;

    // ---- what the gates read: the user, the pet on the desk and at rest ----
    virtual bool isReduceMotion() const = 0;
    virtual bool isWandActive() const = 0;
    // A press on the pet, the scruff hold, or a tree or prop drag.
    virtual bool isActivelyDragging() const = 0;
    virtual bool isPetHere() const = 0;
    // No arrival, departure or stay is pending and the pet is not in transit.
    virtual bool isPresenceSettledHere() const = 0;
    virtual bool isPlaygroundHidden() const = 0;
    virtual bool isPerchedAtRest() const = 0;
    // A prop visit in its resting phase.
    virtual bool isRestingInPropVisit() const = 0;
    // Idle or dozing on a resting perch with no squash, crouch, snack, slip or wand.
    virtual bool isRestingQuietly() const = 0;
    // An arrival, a departure, a failed climb or the stretch preparation.
    virtual bool isPayloadOrStretchPrep() const = 0;
    // Cursor play allowed: the gaze follows the pointer.
    virtual bool isCursorPlayAllowed() const = 0;
    // Secure keyboard entry's stand-in: the desktop's focused object is a password text.
    virtual bool isSecureInputFocused() const = 0;
    // Whether a reminder goes out as a notification now: the notifier weighs the world's
    // whole state, which a family does not see.
    virtual bool reminderNotifierAllows(const ReminderNotifier& notifier) const = 0;
    // A haptic cue; force only for direct gestures.
    virtual void playHaptic(MacHapticCue cue, bool force) = 0;
    // The play switches' permissions read again.
    virtual void refreshDirectPermissions() = 0;

    // ---- the speech line, the overlays and the playground's switches ----
    virtual void setSpokenLine(std::optional<std::string> line) = 0;
    virtual void setFeedingSnack(bool on) = 0;
    virtual void setWaitingIncomingBeat(bool on) = 0;
    virtual void setShowPawLandingMarks(bool on) = 0;
    virtual void setShowingTreeCard(bool on) = 0;
    virtual void setManuallyHidden(bool on) = 0;
    virtual void setManualOverrideFullscreen(bool on) = 0;
    virtual void setPassThroughModeEnabled(bool on) = 0;
    // Uptime at which a manual wand ends; none while none runs.
    virtual void setManualWandUntil(std::optional<double> uptime) = 0;

    // ---- the furniture selection ----
    // The selection changes (saved unless a prop drag is open; the props family answers it).
    virtual void setProps(MacPropSelection selection) = 0;
    // The tree's stored place (normalised x), set from a drag without the tree's own
    // follow-ups, and its two keys written to the standard defaults.
    virtual void setTreePositionInternally(const MacPropPosition2D& position) = 0;
    virtual void writeTreePositionKeys() = 0;

protected:
    explicit WorldHub(const PlaygroundWorldServices& services) : WorldCore(services) {}
    ~WorldHub() = default;
    WorldHub(const WorldHub&) = delete;
    WorldHub& operator=(const WorldHub&) = delete;
};

}  // namespace nappaw
