#pragma once
// The pet on the desktop: what it is doing (activity), where it is and how it is drawn
// (position, facing, gaze, procedural pose), the furniture, the speech line and overlays,
// the motion loop with its clock, every clip request through the motion conductor and the
// clip direction that keeps the pet alive between behaviours. Behaviour families keep their
// own state in their own objects (locomotion, falls, window perching, the wand); the world
// holds what they share. A family with an object of its own (cursorplay/, reactions/,
// desktopplays/) reaches the world only through WorldHub, which the world implements.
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
//             displayedCharacterState(), clipStage() (overlay state) and director(), and
//             through their families the drawn gaze (gazeFamily()) and the contact shadow's
//             sample (contactShadowFamily()).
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
class CursorPlay;  // world/cursorplay/CursorPlay.hpp
class Reactions;   // world/reactions/Reactions.hpp
class DockPatrol;  // world/desktopplays/DockPatrol.hpp
class IconPush;    // world/desktopplays/IconPush.hpp
class DirectPlayHub;  // world/desktopplays/DirectPlayHub.hpp
class IconStroll;     // world/desktopplays/IconStroll.hpp
class FollowWindow;  // world/desktopplays/FollowWindow.hpp
class WatchWriting;  // world/desktopplays/WatchWriting.hpp
class TypingClimb;   // world/desktopplays/TypingClimb.hpp
class UiStepping;  // world/desktopplays/UiStepping.hpp
class ProgressWatch;  // world/desktopplays/ProgressWatch.hpp
class TypingCompanion;  // world/typing/TypingCompanion.hpp
class WebPlay;        // world/webplay/WebPlay.hpp
class DepartureRunOff;  // world/presence/DepartureRunOff.hpp
class Presence;         // world/presence/Presence.hpp
class WindowStroll;   // world/windows/WindowStroll.hpp
class WindowPlays;    // world/windows/WindowPlays.hpp
class RowPerch;         // world/rowperch/RowPerch.hpp
class TreeBall;         // world/props/TreeBall.hpp
class Props;            // world/props/Props.hpp
class WandChase;        // world/wand/WandChase.hpp
class Walks;            // world/locomotion/Walks.hpp
class Settling;         // world/locomotion/Settling.hpp
class Touch;            // world/touch/Touch.hpp
class Falls;            // world/falls/Falls.hpp
class Commands;         // world/commands/Commands.hpp
class WandTutorial;     // world/tutorial/WandTutorial.hpp
class Leaps;            // world/locomotion/Leaps.hpp
class IdleShift;        // world/ambient/IdleShift.hpp
class HitTesting;       // world/hit/HitTesting.hpp
class PaperRects;       // world/hit/PaperRects.hpp
class Gaze;             // world/gaze/Gaze.hpp
class ContactShadow;    // world/shadow/ContactShadow.hpp
class FlowClips;        // world/clips/FlowClips.hpp
class ClipDirection;    // world/clips/ClipDirection.hpp
class StretchCall;      // world/stretch/StretchCall.hpp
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

    // ---- members ----
    const MotionDisplayLinkDriver& motionDriver() const { return driver_; }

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

    // ---- clip direction and idle timing ----


    // ---- speech ----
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


    // ---- leaps and arrivals ----
    using PerchHopArrival = PlaygroundPerchHopArrival;

    // Body scale (1, 1), tilt and offset 0.
    void resetBodyTransform() override;


    // ---- gaze and wand input ----
    // The pet's screen in desktop coordinates.
    PlaygroundQuartzSpace quartzSpace() const override;

    // ---- ambient life and cursor play ----
    // Window-family answers the idle shift and cursor play ask.
    bool isWindowMotionActive() const override;
    void resetWindowMotion(bool keepGuidedHandoff) override;
    void resetMotionForInterrupt() override;

    // ---- audio reactions ----
    // The shared system-audio meter and the play switches; until attached the pet hears
    // nothing. Both must outlive the world. The world keeps the switches, which every desktop
    // play reads; the reactions poll the meter.
    void attachAudioReactions(class MacSystemAudioMeter& meter, class MacDirectCapabilities& capabilities);
    // ---- cues ----
    // playHaptic is MacHapticCue.play(force:) for world code: force only for direct gestures.
    void playHaptic(MacHapticCue cue, bool force) override;

    // (end cues)

    // ---- touch ----
    using InterruptibleTransit = PlaygroundInterruptibleTransit;
    using FallLandDestination = PlaygroundFallLandDestination;

    // The window perch's wake on a press; a newer flow-motion switch supersedes it.
    void wakeOnWindowPerch() override;

    // (end touch)

    // ---- commands ----
    // ---- stretch window ----
    // Re-resolves the skin in use (the cat when the chosen skin cannot walk) and puts a pet
    // resting on its furniture back on its spot (a spot this furniture lacks becomes the top);
    // skinChanged also drops what was worked out for the previous skin. The drawn contact
    // shadow starts afresh, or follows a pet moved from a missing spot to the top.
    void refreshSkinMotionState(bool skinChanged);
    // ---- (end stretch window) ----
    // (end commands)

    // ---- wand tutorial ----
    // (end wand tutorial)

    // ---- views ----
    // (end views)

    // ---- chase ----
    // (end wandworld)

    // ---- reactions ----
    // ---- wellness suites and the drink notification ----

private:

public:
    // ---- end wellness suites ----
    // Observer reactions.
    void handlePresenceStoreWillChange();
    void handleFullscreenChanged(bool on);
    void handleScreenStateChanged();
    // Perch-tracker hooks.
    std::optional<WindowPerchSpaceSnapshot> perchSpaceSnapshot() const;
    WindowPerchTracker::TrackingMode perchTrackingMode() const { return perchTrackingModeNow(); }
    // Counts of the observer reactions that reached the world (by source), for the wiring.
    int directorStateReactions() const { return directorStateReactions_; }
    // (end reactions)

    // ---- wandviews ----
    // (end wandviews)

    // ---- props ----
    // The furniture catalog the selection is checked against (the services', else built-ins).
    const MacPropCatalog& propCatalog() const override;
    // (end props)

    // ---- propworld ----
    // (end propworld)

    // ---- propvisit ----
    // (end propvisit)

    // ---- propmotion ----
    // The drags of the tree and the props live in the props family (world/props/Props.hpp).
    // (end propmotion)

    // ---- prophit ----
    // (end prophit)

    // ---- propdraw ----
    // (end propdraw)

    // ---- perchworld ----
    // The app's window list for the tracker (the main actor's list, the query thread's own
    // list, our pid) and the desktop switches; the list must outlive the world.
    void attachWindowList(class WindowList& windows, WindowPerchTracker::WindowListFactory queryListFactory,
                          std::int32_t ownPID);
    // Reach and commit.
    void commitWindowPerch(const WindowPerchAnchor& anchor, bool wake) override;
    // The point under the pet's feet as drawn: a guided leap clip's drawing offset, or the foot
    // offset of a leap in the air or landing.
    Point renderedFootPoint() const override;
    // (end perchworld)

    // ---- window plays ----
    // (end window plays)

    // ---- strollworld ----
    // (end strollworld)

    // ---- flow ----
    // (end flow)

    // ---- typing companion ----
    // (end typing companion)

    // ---- desktop-play hub ----
    // (end desktop-play hub)

    // ---- web play ----
    // The desktop the web play reads (all must outlive the world); the app attaches them
    // once, before start(). Until then no page is read and no word is captured. The page
    // scanner goes to the web play; the slice capturer serves interface stepping and the
    // Dock patrol as well, the focused object interface stepping.
    void attachWebPlayDesktop(class MacWebElementScanner& scanner, class MacScreenSliceCapturer& capturer,
                              class AccessibilityTree& accessibility);
    // Secure keyboard entry's stand-in: the desktop's focused object is a password text.
    bool isSecureInputFocused() const override;
    // (end web play)

    // ---- ui stepping ----
    // (end ui stepping)

    // ---- row perch ----
    // (end row perch)


    // ---- climb ----
    // (end climb)

    // ---- follow window and watch writing ----
    // (end follow window and watch writing)

    // ---- progress watch ----
    // (end progress watch)

    // ---- icon stepping ----
    // (end icon stepping)

    // ---- dock patrol ----
    // (end dock patrol)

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
    // power
    WindowPerchTracker::TrackingMode perchTrackingModeNow() const;
    // hooks of the stage
    void stageStepWillShow(const Diz77ClipStep& step);
    void stageTransitionEndShift(double shiftPx, const std::optional<std::string>& nextClipID);
    std::string describeSteps(const std::vector<Diz77ClipStep>& steps) const;
    template <class F>
    std::function<void()> weakly(F fn);

    PlaygroundWorldMode mode_;

    // core members (construction order)
    mutable std::optional<PetMotionProfile> cachedPetProfile_;
    struct CachedPostureClips {
        std::string skinID;
        MotionLibraryVersion library = MotionLibraryVersion::v5;
        Diz77PostureClips clips;
    };
    mutable std::optional<CachedPostureClips> cachedPostureClips_;
    std::unique_ptr<HerePresence> ownPresence_;
    std::unique_ptr<WandInputMonitor> ownWandInput_;
    std::unique_ptr<MacIdleMonitor> ownIdleMonitor_;




    Rect reportedVisibleFrame_{0, 0, 1440, 860};
    Rect reportedFullFrame_{0, 0, 1440, 900};

    // clip stage, idle life, marks

    // hot keys, the quiet time after an activity change the families share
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
    bool hitGeometryDirty_ = false;
    bool pendingHitGeometryFlushScheduled_ = false;

    // pointer and drags
    bool isUpdatingFurniturePositionInternally_ = false;

    // flow wake
    std::uint64_t flowWakeGeneration_ = 0;

    // ---- ground locomotion (private) ----

    // ---- leaps and arrivals (private) ----


    // ---- gaze and wand input (private) ----

    // ---- ambient life (private) ----
    // The ambient tick: false from the follow bookkeeping ends the tick.
    bool keepFollowBookkeeping(double now);
    PlaygroundFollowProbe::Inputs followProbeInputs(PresenceDate at) const;
    void runIdleBehaviours(double now);


    // ---- audio reactions (private) ----
    void setDirectAudioSwayTilt(double degrees) override;
    void refreshDirectPermissions() override;

    // ---- cues (private) ----
    // (end cues private)

    // ---- touch (private) ----
    // (end touch private)

    // ---- commands (private) ----
    // The happy pose for 1.2 s and the settle squash.
    void acknowledgeHappily() override;
    // An arrival, a departure, a failed climb or the stretch preparation.
    bool isPayloadOrStretchPrep() const override;
    // (end commands private)

    // ---- stretch window (private) ----
    // (end stretch window private)

    // ---- wand tutorial (private) ----
    // (end wand tutorial private)

    // ---- views (private) ----
    // (end views private)

    // ---- chase (private) ----
    // (end wandworld private)

    // ---- reactions (private) ----
    // What the reactions reach through WorldHub beyond the public members.
    std::weak_ptr<const void> lifetime() const override { return weak_from_this(); }
    bool reminderNotifierAllows(const ReminderNotifier& notifier) const override;
    int directorStateReactions_ = 0;
    // (end reactions private)

    // ---- wandviews (private) ----
    // (end wandviews private)

    // ---- props (private) ----
    std::shared_ptr<const MacPropCatalog> ownPropCatalog_;  // made when no catalog is given
    // (end props private)

    // ---- propworld (private) ----
    // (end propworld private)

    // ---- propvisit (private) ----
    // (end propvisit private)

    // ---- propmotion (private) ----
    // What the props' drags reach beyond the public members: the tree's place set from a drag
    // (its own position updates held back meanwhile), the tree's two keys written, and the
    // token a drag's end or cancellation bumps.
    void setTreePositionInternally(const MacPropPosition2D& position) override;
    void writeTreePositionKeys() override;
    // (end propmotion private)

    // ---- prophit (private) ----
    // (end prophit private)

    // ---- propdraw (private) ----
    // (end propdraw private)

    // ---- perchworld (private) ----
    Subscription spaceChangedSubscription_;
    // (end perchworld private)

    // ---- window plays (private) ----
    // (end window plays private)

    // ---- strollworld (private) ----
    // (end strollworld private)

    // ---- flow (private) ----
    // (end flow private)

    // ---- typing companion (private) ----
    // (end typing companion private)

    // ---- desktop-play hub (private) ----
    // (end desktop-play hub private)

    // ---- web play (private) ----
    class AccessibilityTree* webAccessibility_ = nullptr;
    // (end web play private)

    // ---- ui stepping (private) ----
    // (end ui stepping private)

    // ---- row perch (private) ----
    // (end row perch private)


    // ---- climb (private) ----
    // (end climb private)

    // ---- follow window and watch writing (private) ----
    // (end follow window and watch writing private)

    // ---- progress watch (private) ----
    // (end progress watch private)

    // ---- icon stepping (private) ----
    // (end icon stepping private)

    // ---- dock patrol (private) ----
    // (end dock patrol private)

    // ---- leaps (private) ----
    // (end leaps private)

    // ---- idle shift (private) ----
    // (end idle shift private)

    // ---- presence ----
public:

private:

    // (end presence)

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
