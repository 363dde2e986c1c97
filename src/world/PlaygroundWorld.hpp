#pragma once
// The pet on the desktop: what it is doing (activity), where it is and how it is drawn
// (position, facing, gaze, procedural pose), the furniture, the speech line and overlays,
// the motion loop with its clock and power state, every clip request through the motion
// conductor, start and stop. Each behaviour family keeps its own state in its own object
// (world/<family>/), which the world builds and owns (WorldFamilies) and steps from the
// motion loop's and the ambient tick's tables; a family reaches the world only through
// WorldHub, which the world implements. The hub's bases keep what needs no decision: the
// core members, the published pose, the furniture's layout and the plain shared state.
//
// Main actor only. Built through make() and owned by a shared_ptr: every timer, task and
// hook it starts holds it weakly and does nothing once it is gone. Nothing runs until the
// shell calls start(). Deadlines are uptime seconds of the run loop.
//
// The shell:  make() with its services, install onPowerStateChanged and
//             onHitGeometryChanged, start()/stop(), setCanvasSize(), read lastPowerState(),
//             the published pose and the hit rects (hitTestingFamily()), and forward the pointer.
// The views:  petPos, facingLeft, petGaze, swingTilt, perchProcedural*, settleSquash,
//             crouchPrep, catTreeRect(), homeSpotPoint(), furnitureKind(), tree recoil and
//             ball angle, smoothedContactShadow, spokenLine*, tutorialFamily() (the wand
//             tip's slip), paperRectsFamily() (the paper overlays' places, texts and drawn
//             rectangles), hitTestingFamily(), isShowingTreeCard, showPawLandingMarks, the
//             blink and breath gates (canIdleBlink, idleBreathWeight, isQuietOnPerch, isQuietState),
//             displayedCharacterState(), clipStage() (overlay state) and director(),
//             through their families the drawn gaze (gazeFamily()) and the contact shadow's
//             sample (contactShadowFamily()), and motionStepsEnded (the view reads a motion
//             step's changes once, when it ends).
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "characters/CharacterState.hpp"
#include "characters/PetMotionProfile.hpp"
#include "clips/Diz77ClipCatalog.hpp"
#include "clips/Diz77ClipPlan.hpp"
#include "clips/Diz77PostureClips.hpp"
#include "motion/MotionHub.hpp"
#include "motion/MotionLibraryVersion.hpp"
#include "motion/MotionRequest.hpp"
#include "motion/SeamlessMotionDirector.hpp"
#include "platform/ArrivalCapture.hpp"
#include "props/MacFurnitureKind.hpp"
#include "props/MacPropPosition2D.hpp"
#include "props/MacPropSelection.hpp"
#include "props/MacPropStyle.hpp"
#include "windows/WindowPerchTracker.hpp"
#include "world/desktopplays/UiStepping.hpp"
#include "world/ClipRequest.hpp"
#include "world/DynamicContactShadow.hpp"
#include "world/PlaygroundIdleShift.hpp"
#include "world/MacHapticCue.hpp"
#include "typing/MacTypingCompanion.hpp"
#include "typing/MacTypingInputMonitor.hpp"
#include "typing/MacMouseScrubTracker.hpp"
#include "typing/MacTypingSpaceLatch.hpp"
#include "typing/layers/MacTypingTheme.hpp"
#include "typing/layers/TypingLayerClocks.hpp"
#include "world/MotionClock.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/PlaygroundWorldServices.hpp"
#include "world/WorldHub.hpp"
#include "world/PlaygroundExecutionPowerState.hpp"
#include "world/PlaygroundGaze.hpp"
#include "world/PlaygroundFollowProbe.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/props/PlaygroundPropDrag.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/PlaygroundWindowMotion.hpp"
#include "world/WandInputMonitor.hpp"

namespace nappaw {

class CharacterDirector;
class Defaults;
class Diz77ClipStage;
class MacGlobalHotKey;
class MacGlobalHotKeyRegistry;
class MacIdleMonitor;
class MacMotionParamsStore;
class MovieService;
class NotificationCenter;
class PointerState;
class PetIdleLife;
class PetMarkLog;
class PlaygroundMotionConductorBox;
class RandomSource;
class ReduceMotionSetting;
class SkinCatalog;
class StageImageLoader;
class SystemIdle;
class V5FallbackNoteSet;
class V5PendingReviewSwitch;
class MotionConductor;

// Members the world may be given instead of creating its own.
struct PlaygroundWorldNeighbours {
    PlaygroundPresence* presence = nullptr;
    WandInputMonitor* wandInput = nullptr;
    MacIdleMonitor* idleMonitor = nullptr;
};

enum class PlaygroundWorldMode : std::uint8_t {
    normal,
    bench,  // for measurements: no defaults, no system hooks, fewer observers
};

class PlaygroundWorld final : public std::enable_shared_from_this<PlaygroundWorld>, public WorldHub {
    struct Token {};

public:
    using Activity = PlaygroundActivity;
    using DepartureMode = PlaygroundDepartureMode;
    using ExecutionPowerState = PlaygroundExecutionPowerState;

    static std::shared_ptr<PlaygroundWorld> make(const PlaygroundWorldServices& services,
                                                 PlaygroundWorldNeighbours neighbours = {},
                                                 PlaygroundWorldMode mode = PlaygroundWorldMode::normal);
    PlaygroundWorld(Token, const PlaygroundWorldServices& services, PlaygroundWorldNeighbours neighbours,
                    PlaygroundWorldMode mode);
    ~PlaygroundWorld();
    PlaygroundWorld(const PlaygroundWorld&) = delete;
    PlaygroundWorld& operator=(const PlaygroundWorld&) = delete;

    // ---- settings keys ----
    static constexpr std::string_view kFurniturePos2DKey = "mac.furniture.pos2d.v1";
    static constexpr std::string_view kFurnitureNormalizedXKey = "mac.furniture.normalizedX.v1";
    static constexpr std::string_view kFlowWindowMotionKey = "mac.flow.windowMotionExperimental.v1";
    static constexpr std::string_view kPassThroughModeKey = "mac.playground.passThroughMode.v1";

    // ---- lifecycle ----
    void start();
    void stop();
    bool isBenchMode() const override { return mode_ == PlaygroundWorldMode::bench; }
    bool isStarted() const { return ambientTimer_.active(); }
    void applyMotionParams();
    void ambientTick();

    // ---- callbacks installed by the shell ----
    std::function<void()> onPowerStateChanged;
    std::function<void()> onHitGeometryChanged;

    // ---- published pose and layout ----
    void setCanvasSize(Size size);
    void setActivity(const Activity& activity) override;
    void setPetPos(Point p) override;
    void setFacingLeft(bool left) override;
    void setSwingTilt(double tilt) override;
    void setPerchProceduralScale(Size scale) override;
    void setPerchProceduralTilt(double tilt) override;
    void setPerchProceduralOffset(Size offset) override;
    void setPetGaze(PetCursorGaze gaze) override;
    void clearPetGaze() override {
        if (petGaze_.value() != PetCursorGaze{}) setPetGaze({});
    }
    void setSettleSquash(bool on) override;
    void setCrouchPrep(bool on) override;

    // ---- furniture and props ----
    void setProps(MacPropSelection selection) override;
    void setFurnitureNormalizedX(double x);
    void setFurniturePosition2D(MacPropPosition2D position);

    // ---- switches, speech, overlays, wand ----
    void setFlowWindowMotionEnabled(bool on);
    void setPassThroughModeEnabled(bool on) override;
    void setSpokenLine(std::optional<std::string> line) override;
    void setManuallyHidden(bool on) override;
    void setManualOverrideFullscreen(bool on) override;
    void setFeedingSnack(bool on) override;
    void setWaitingIncomingBeat(bool on) override;
    void setShowPawLandingMarks(bool on) override;
    void setShowingTreeCard(bool on) override;
    void setManualWandUntil(std::optional<double> uptime) override;
    void setPetPointerDown(bool down, double now);

    // ---- screen ----
    // The pet's screen as the shell reads it (desktop coordinates, y down). The shell sets the
    // frames first, then the canvas size; another screen resets the pet's motion.
    void setScreenFrames(Rect visible, Rect full);
    // Takes up the frames last given; resets motion when the screen changed since.
    void refreshScreenGeometry();

    // ---- derived geometry ----
    // One body: "petSizePt" × the skin's size scale.
    double petSize() const override;
    MacFurnitureKind furnitureKind() const override;
    // The y of the body centre of a pet standing on the floor.
    double floorY() const override;
    // The canvas point of a screen point (visible frame's top-left origin, y downward).
    Point canvasPoint(Point screen) const override;
    // The skin whose clips play: the stored skin resolved, the cat when it cannot walk.
    std::string clipSkinID() const override;
    const PetMotionProfile& petProfile() const override;
    void resetPetProfile(const std::string& skinID) override;
    // The posture clips of the stage's skin under the motion library in force.
    const Diz77PostureClips& postureClips() const override;

    // ---- motion clock and per-frame step ----
    const MotionDisplayLinkDriver& motionDriver() const { return driver_; }
    MotionClockMode neededMotionClockMode() const;
    void kickMotionLoop() override;
    bool isMotionLoopRunning() const override;
    bool motionLoopTicks() const override;
    void stopMotionLoopIfIdle() override;
    void restartMotionDriver();
    void checkMotionClock(double now);
    void motionTick(double dt, double lead);
    void stepMotion(std::optional<double> overrideDt, std::optional<double> dt);
    void clampPetIntoCanvas() override;
    void settleAtSpot(const Activity& activity, bool withImpact, double x, double y) override;
    double walkLimitedX(double x, double step) const override;
    double lastMotionStep() const { return lastMotionStep_; }
    bool isSteppingMotion() const { return isSteppingMotion_; }
    // Counts the motion steps ended. A view that reads the world on its changes can read it once
    // a step: the changes made inside a step (isSteppingMotion()) are all told before it ends.
    const Published<std::uint64_t>& motionStepsEnded() const { return motionStepsEnded_; }

    // ---- power state and hit geometry ----
    void refreshExecutionPowerState() override;
    const std::optional<ExecutionPowerState>& lastPowerState() const { return lastPowerState_; }
    void markHitGeometryDirty() override;
    bool isPlaygroundHidden() const override;
    bool isPetHere() const override;
    bool isPresenceSettledHere() const override;
    bool isWandActive() const override;
    bool isActivelyDragging() const override;
    bool isRestingQuietly() const override;
    bool isCursorPlayAllowed() const override;
    std::string statusDotLabel() const;
    std::string accessibilityDescription() const;

    // ---- blink and breath gates ----
    bool canIdleBlink() const;
    double idleBreathWeight() const;
    bool isQuietOnPerch() const;
    bool isQuietState() const;
    bool isReduceMotion() const override;

    // ---- clip requests ----
    bool requestClip(Diz77ClipPlan::Kind kind, const std::vector<Diz77ClipStep>& steps,
                     const ClipPlanOptions& options, ClipRequestStart start,
                     const std::vector<bool>& facings = {}) override;
    bool startClipPlan(Diz77ClipPlan::Kind kind, const std::vector<Diz77ClipStep>& steps,
                       const ClipPlanOptions& options = {}) override;
    bool interruptWithClipPlan(Diz77ClipPlan::Kind kind, const std::vector<Diz77ClipStep>& steps,
                               const ClipPlanOptions& options, SeamlessInterruptPriority priority) override;
    MotionDispatchResult submitConductorRequest(const MotionAction& action, SeamlessInterruptPriority priority,
                                                bool reduceMotion, bool applyFacingFirst,
                                                MotionCompletionHandler completion = {}) override;
    void stopPlannedClips() override;
    // Ends an in-place conductor action (sitting) in favour of the user; false: the caller
    // interrupts the stage at its next exit itself.
    bool yieldConductorActionToUser(SeamlessInterruptPriority priority) override;
    TypingYield yieldConductorActionForTyping(MotionCompletionHandler completion) override;
    bool canPlayCatalogClips() const override;
    bool mayPlayClipKind(Diz77ClipPlan::Kind kind) const override;
    CharacterState displayedCharacterState() const override;
    bool isPerchedAtRest() const override;
    // A prop visit in its resting phase.
    bool isRestingInPropVisit() const override;
    const Diz77ClipInfo* catalogClipInfo(std::string_view v5ID, std::string_view v4ID) const override;
    ClipIDSet v5ClipManifestIfEnabled() const override;
    bool isAirborneForRequests() const override;

    // ---- conductor box and posture sync ----
    PlaygroundMotionConductorBox& conductorBox() override;
    MotionConductor& conductor();
    MotionHub currentMotionHub() const override;
    void applyConductorFacing(std::optional<MotionHub> explicitHub = std::nullopt,
                              std::optional<bool> explicitFacing = std::nullopt) override;
    bool enterConductorPhysicalHold() override;
    void releaseConductorPhysicalHold() override;
    void syncHubMirrorToWorld() override;
    void resyncConductorAfterCatalogChange() override;

    void pulseSettleSquash() override;
    // The uptime now.
    double now() const override;

    // ---- ground locomotion ----
    using GroundWalk = PlaygroundGroundWalk;
    using HopDestination = PlaygroundHopDestination;
    using WindowApproach = PlaygroundWindowApproach;
    using MoveLeg = PlaygroundMoveLeg;
    using PosturePlan = PlaygroundPosturePlan;
    using GroundWalkStep = PlaygroundGroundWalkStep;
    using SettleStepResult = PlaygroundSettleStepResult;
    using DozeQuiet = PlaygroundDozeQuiet;
    using GroundWalkRequest = PlaygroundGroundWalkRequest;

    // Clip geometry to points: body × the manifest's sitDisplayRatio ÷ sitHeight.
    double pointsPerClipPixel() const override;

    // Ends every locomotion at once; keepGuidedHandoff keeps a guided leap's hand-off point.
    void abortLocomotion(bool keepGuidedHandoff) override;
    // Where the pet is drawn now (a guided leap's offset, a walk clip's foot track).
    Point visibleFootPoint() const override;

    using PerchHopArrival = PlaygroundPerchHopArrival;
    // Body scale (1, 1), tilt and offset 0.
    void resetBodyTransform() override;
    // The pet's screen in desktop coordinates.
    PlaygroundQuartzSpace quartzSpace() const override;

    // ---- window motion ----
    bool isWindowMotionActive() const override;
    void resetWindowMotion(bool keepGuidedHandoff) override;
    void resetMotionForInterrupt() override;

    // ---- audio reactions ----
    // The shared system-audio meter and the play switches; until attached the pet hears
    // nothing. Both must outlive the world. The world keeps the switches, which every desktop
    // play reads; the reactions poll the meter.
    void attachAudioReactions(class MacSystemAudioMeter& meter, class MacDirectCapabilities& capabilities);
    // playHaptic is MacHapticCue.play(force:) for world code: force only for direct gestures.
    void playHaptic(MacHapticCue cue, bool force) override;

    // ---- touch ----
    using InterruptibleTransit = PlaygroundInterruptibleTransit;
    using FallLandDestination = PlaygroundFallLandDestination;

    // The window perch's wake on a press; a newer flow-motion switch supersedes it.
    void wakeOnWindowPerch() override;

    // ---- the skin ----
    // Re-resolves the skin in use (the cat when the chosen skin cannot walk) and puts a pet
    // resting on its furniture back on its spot (a spot this furniture lacks becomes the top);
    // skinChanged also drops what was worked out for the previous skin. The drawn contact
    // shadow starts afresh, or follows a pet moved from a missing spot to the top.
    void refreshSkinMotionState(bool skinChanged);

    // ---- observer reactions ----
    void handlePresenceStoreWillChange();
    void handleFullscreenChanged(bool on);
    void handleScreenStateChanged();
    // Perch-tracker hooks.
    std::optional<WindowPerchSpaceSnapshot> perchSpaceSnapshot() const;
    // How closely the tracker follows the windows under the present power state.
    WindowPerchTracker::TrackingMode perchTrackingMode() const;
    // Counts of the observer reactions that reached the world (by source), for the wiring.
    int directorStateReactions() const { return directorStateReactions_; }

    // The furniture catalog the selection is checked against (the services', else built-ins).
    const MacPropCatalog& propCatalog() const override;

    // ---- the window perch ----
    // The app's window list for the tracker (the main actor's list, the query thread's own
    // list, our pid) and the desktop switches; the list must outlive the world.
    void attachWindowList(class WindowList& windows, WindowPerchTracker::WindowListFactory queryListFactory,
                          std::int32_t ownPID);
    // Reach and commit.
    void commitWindowPerch(const WindowPerchAnchor& anchor, bool wake) override;
    // The point under the pet's feet as drawn: a guided leap clip's drawing offset, or the foot
    // offset of a leap in the air or landing.
    Point renderedFootPoint() const override;

    // ---- web play ----
    // The desktop the web play reads (all must outlive the world); the app attaches them
    // once, before start(). Until then no page is read and no word is captured. The page
    // scanner goes to the web play; the slice capturer serves interface stepping and the
    // Dock patrol as well, the focused object interface stepping.
    void attachWebPlayDesktop(class MacWebElementScanner& scanner, class MacScreenSliceCapturer& capturer,
                              class AccessibilityTree& accessibility);
    // Secure keyboard entry's stand-in: the desktop's focused object is a password text.
    bool isSecureInputFocused() const override;

private:
    friend class PlaygroundWorldConductorLink;

    // construction
    void finishConstruction();
    void readSettings();
    void wireObservers();
    void installStageHooks();
    void writeDefaultsBool(std::string_view key, bool value);
    // activity change
    void activityDidChange(const Activity& old);
    void resetMotionForScreenChange();
    // True when the net ended a drag whose release never arrived.
    bool dragReleaseSafetyNet(double now);
    // hooks of the stage
    void stageStepWillShow(const Diz77ClipStep& step);
    void stageTransitionEndShift(double shiftPx, const std::optional<std::string>& nextClipID);
    std::string describeSteps(const std::vector<Diz77ClipStep>& steps) const;
    template <class F>
    std::function<void()> weakly(F fn);

    PlaygroundWorldMode mode_;

    // core members (construction order)
    mutable std::optional<PetMotionProfile> cachedPetProfile_;
    // One motion step and the readings at its end ask the skin, its furniture and one body's
    // size dozens of times, and nothing in them changes those: while a step runs each is
    // worked out once (a new skin's profile drops them).
    struct StepAnswers {
        std::optional<std::string> clipSkinID;
        std::optional<MacFurnitureKind> furnitureKind;
        std::optional<double> petSize;
    };
    mutable std::optional<StepAnswers> stepAnswers_;
    struct CachedPostureClips {
        std::string skinID;
        MotionLibraryVersion library = MotionLibraryVersion::v5;
        Diz77PostureClips clips;
    };
    mutable std::optional<CachedPostureClips> cachedPostureClips_;
    std::unique_ptr<HerePresence> ownPresence_;
    std::unique_ptr<WandInputMonitor> ownWandInput_;
    std::unique_ptr<MacIdleMonitor> ownIdleMonitor_;

    // the screen frames the shell reported last, taken up on the next refresh
    Rect reportedVisibleFrame_{0, 0, 1440, 860};
    Rect reportedFullFrame_{0, 0, 1440, 900};

    // hot keys
    std::shared_ptr<MacGlobalHotKey> passThroughHotKey_;

    // motion clock and power state
    std::optional<ExecutionPowerState> lastPowerState_;
    MotionDisplayLinkDriver driver_;
    TimerHandle ambientTimer_;
    double lastMotionStep_ = 0;

    // tasks and per-frame flags
    TimerHandle settleSquashTask_;
    TimerHandle flowWakeTask_;
    bool isSteppingMotion_ = false;
    Published<std::uint64_t> motionStepsEnded_{0};
    bool hitGeometryDirty_ = false;
    bool pendingHitGeometryFlushScheduled_ = false;

    // pointer and drags
    bool isUpdatingFurniturePositionInternally_ = false;

    // flow wake
    std::uint64_t flowWakeGeneration_ = 0;

    // ---- ambient life ----
    // The ambient tick: false from the follow bookkeeping ends the tick.
    bool keepFollowBookkeeping(double now);
    PlaygroundFollowProbe::Inputs followProbeInputs(PresenceDate at) const;
    void runIdleBehaviours(double now);

    // ---- what only the families reach, through WorldHub ----
    void setDirectAudioSwayTilt(double degrees) override;
    void refreshDirectPermissions() override;
    // The happy pose for 1.2 s and the settle squash.
    void acknowledgeHappily() override;
    bool isPayloadOrStretchPrep() const override;
    std::weak_ptr<const void> lifetime() const override { return weak_from_this(); }
    bool reminderNotifierAllows(const ReminderNotifier& notifier) const override;
    int directorStateReactions_ = 0;

    std::shared_ptr<const MacPropCatalog> ownPropCatalog_;  // made when no catalog is given
    // The tree's place set from a drag (its own position updates held back meanwhile) and the
    // tree's two keys written.
    void setTreePositionInternally(const MacPropPosition2D& position) override;
    void writeTreePositionKeys() override;

    Subscription spaceChangedSubscription_;
    class AccessibilityTree* webAccessibility_ = nullptr;

    std::vector<Subscription> subscriptions_;
    std::unique_ptr<class PlaygroundWorldConductorLink> conductorLink_;
    std::shared_ptr<PlaygroundMotionConductorBox> conductorBox_;
};

template <class F>
std::function<void()> PlaygroundWorld::weakly(F fn) {
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    return [weak, fn = std::move(fn)]() mutable {
        if (auto self = weak.lock()) fn(*self);
    };
}

}  // namespace nappaw
