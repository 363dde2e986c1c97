#pragma once
// How the shared pet's comings and goings are acted out on this desk: the coordinator's notices
// and local view, the screen edge the pet uses, the walk-out with its hop down and the clearing
// of the desk, the arrival beat, the walk-in or paw landing and its steps, the sulking walk back
// after a trip nobody answered, the grabs of a pet walking in or out and the travel gates, the
// small questions the desktop asks about the pet's presence many times a frame, and what the pet
// says and how it rests (the one speech line in the bubble, the lines of an arrival and of a trip
// nobody answered, the snack flash, the drowsy bubble of a pet
// that stays asleep, and the snap of a resting pet back onto its furniture).
//
// Who calls it: the world's observers (the notices, the local view, the travel gates), its
// commands, the motion loop (the walk-in, the failed climb's walk back, the hop down), the touch
// press and hit tests (the transit), the views' questions (on the desk, the away note, the tree
// card, the settle sink), the furniture and skin changes (the furniture snap); other families reach it through WorldHub members that forward (the speech line
// for the reactions and the drowsy bubble for the typing companion, the edge and the desk
// clearing for the run-off, the walk-out and its bookkeeping for the reactions). It reaches the
// world only through WorldHub. Main thread only; every delayed step is a run-loop timer holding
// the world's lifetime weakly, cancelled before it is replaced.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.hpp"
#include "base/RunLoop.hpp"
#include "presence/PresenceEnums.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/PlaygroundAwaySummary.hpp"
#include "world/PlaygroundTouchState.hpp"

namespace nappaw {

class WorldHub;
struct LocalPetView;
struct PresenceNotice;

// What presence motion the pet is playing, for the root view, the away-note layout and the
// pointer code.
struct PlaygroundPresenceMotion {
    enum class Kind : std::uint8_t {
        arriving,    // walk-in or paw landing; reason of the travel
        dispatch,    // walking out to remind the user to stand; target and reason
        departing,   // walking out while the coordinator sees the pet leave this computer
    };
    Kind kind = Kind::arriving;
    PetDeviceKind device = PetDeviceKind::mac;
    PetTravelReason reason = PetTravelReason::call;
    friend bool operator==(const PlaygroundPresenceMotion&, const PlaygroundPresenceMotion&) = default;
};

class Presence {
public:
    // How long a line stays and the snack flash (seconds).
    static constexpr double kSpeechSeconds = 4.0;
    static constexpr double kSnackFlashSeconds = 1.4;
    // The drowsy bubble: the fade-in starts after a frame, the hold is clamped to these
    // bounds, the fade-out takes this long before the line goes.
    static constexpr double kSleepyFadeInDelaySeconds = 0.032;
    static constexpr double kSleepyHoldMinSeconds = 2.2;
    static constexpr double kSleepyHoldMaxSeconds = 3.3;
    static constexpr double kSleepyFadeOutSeconds = 0.52;
    // The follow hysteresis of the presence rules (seconds).
    static constexpr double kFollowCooldownSeconds = 300;

    explicit Presence(WorldHub& hub) : hub_(hub) {}
    Presence(const Presence&) = delete;
    Presence& operator=(const Presence&) = delete;

    // ---- geometry shared by departures and arrivals (canvas points, y down) ----
    // One body: "petSizePt" × the skin's size scale.
    double bodyLength() const;
    // The floor line: max(canvas height − 14, 120); a standing pet's centre is 0.44 body above.
    double floorLine() const;
    double standingY() const;
    // The screen edge the pet leaves and enters by: the one nearer the cat tree (a tie goes
    // left), unless another screen adjoins it and not the other edge.
    bool prefersLeftEdge() const;
    // Room between the tree and the chosen edge for the pet to stop beside the tree.
    bool hasOuterGap() const;
    // The floor point beside the tree on the edge side (or near the edge without room).
    Point nearEdgeStopPoint() const;
    // The pet stands on the floor line (never while airborne).
    bool isPetOnFloor(bool airborne) const;

    // ---- departure ----
    // The run-off that follows is a family of its own (world/presence/DepartureRunOff.hpp).
    void startWalkOut(PetDeviceKind to, PetTravelReason reason, PlaygroundDepartureMode mode);
    // The pet is gone from this desk: pending grabs dropped, presence tasks cancelled, the
    // "depart" intent sent while the coordinator sees the pet leave.
    void leaveDesk();
    void cancelPresenceTasks();

    // ---- arrival ----
    // How long the incoming beat waits (seconds).
    double incomingEntranceDelay() const;
    // Estimated time of a walk-in from the edge (seconds, at most 6).
    double walkInDuration() const;
    void scheduleIncomingEntrance(PetDeviceKind from, PetTravelReason reason, double delaySeconds);
    // The pending incoming beat does not run.
    void cancelIncomingBeat() { incomingBeatTask_.cancel(); }
    void performEntrance(PetDeviceKind from, PetTravelReason reason);
    void returnAfterTimeout(PetDeviceKind failedTarget);
    void flashSettleSquash();

    // ---- the coordinator's notices and its local view ----
    // Handled on the next turn of the run loop, one notice after another.
    void handleNotices(const std::vector<PresenceNotice>& notices);
    void handleLocalViewChanged(const LocalPetView& view);
    // The view in force when the world began to watch was `here` (only later views are applied).
    void setAppliedViewWasHere(bool here) { appliedViewWasHere_ = here; }
    // A departure before this uptime is not drawn (the pet just vanishes).
    double suppressDepartureVisualUntil() const { return suppressDepartureVisualUntil_; }
    void setSuppressDepartureVisualUntil(double uptime) { suppressDepartureVisualUntil_ = uptime; }
    // Where the pet last went from here (the line of a trip nobody answered names it).
    PetDeviceKind lastDepartedTarget() const { return lastDepartedTarget_; }
    void setLastDepartedTarget(PetDeviceKind target) { lastDepartedTarget_ = target; }

    // ---- grabs of a pet walking in or out, and the travel gates ----
    std::optional<PlaygroundInterruptibleTransit> interruptibleTransit() const;
    bool grabDuringTransit(const PlaygroundInterruptibleTransit& transit);
    // A normal walk-out tells the server every 3 s that it is still under way.
    void holdDeparture();
    // Called before the world acts on an arrival: true when the arrival was taken care of.
    bool resumePendingArrival(PetTravelReason reason);
    void syncTravelGates();
    // The walk-out for the travel under way (one already on the screen is tucked away).
    void beginDeparture();

    // ---- the per-frame steps of the motion loop ----
    // The entrance from a screen edge onto the tree; false: the caller walks the pet straight home.
    bool stepArrival(PetTravelReason reason, double dt, double now);
    void stepClimbInArrival(double dt, double now);
    void stepReturnFailedClimb(double dt, double now);
    // The hop down of a walk-out to its stop point; the run-off follows.
    void stepDepartureHop(double dt);

    // ---- desk presence queries ----
    bool isPetOnDesk() const;
    bool isPetAwayFromDesk() const;
    bool showsAwayNote() const;
    bool isPetComingHere() const;
    std::optional<PlaygroundPresenceMotion> presenceMotionKind() const;
    // Remaining follow cool-down at `now` (seconds, never negative; 0 with follow-you off).
    double followCooldownRemaining(PresenceDate now) const;
    // Extra sink (points) of a squashed pet whose skin has no own settle squash.
    double settleSinkPoints() const;
    // What the tree card's presence line is built from.
    PlaygroundAwaySummary::Inputs treeCardPresenceStatus() const;

    // ---- speech ----
    // One line for 4 s, replacing any line at once; nothing while the wand tip shows (the
    // line is lost, not queued).
    void showPetSpeech(std::string text);
    // No line: the pending dismissal is cancelled and the bubble goes.
    void clearPetSpeech();
    // The line once an arrival has settled (the stretch line, the reward line with the snack
    // flash, or the plain one); the stretch windows' settle hook runs afterwards.
    void speakArrivalLine(PetTravelReason reason);
    // The line of a trip to failedTarget that nobody answered.
    static std::string timeoutLine(PetDeviceKind failedTarget);
    // The snack in the pet's mouth for 1.4 s.
    void flashSnack();
    // The next arrival line is the reward line (with the snack flash).
    bool pendingRewardGreeting() const { return pendingRewardGreeting_; }
    void setPendingRewardGreeting(bool on) { pendingRewardGreeting_ = on; }

    // ---- stay ----
    // A drowsy line that fades in, holds for holdSeconds (2.2 to 3.3 s) and fades out.
    void showSleepyStayBubble(std::string text, double holdSeconds);
    // The hold of the drowsy bubble in whole milliseconds.
    static std::int64_t sleepyHoldMilliseconds(double holdSeconds);
    // A resting pet back on its furniture's spot (a spot this furniture lacks becomes the
    // top); the drawn contact shadow starts afresh unless keepContactShadow.
    void snapPetToFurniture(bool keepContactShadow);

private:
    // Lets go of any window the pet rode or was falling past, and stills its fall and swing.
    void dropWindowAndFallMotion();
    bool isAirborne() const;
    // The line and its look go, the bubble fully opaque again for the next line.
    void dropSpokenLine();
    void consumeNotices();
    void handleNotice(const PresenceNotice& notice);
    void applyLocalView(const LocalPetView& view);
    // The notice `leftHere` and the view `leaving` from their second step.
    void leaveDeparting(PetDeviceKind to, PetTravelReason reason);
    bool didVisitJustLeaveHere(double seconds) const;
    // The user can watch a departure: screen awake and unlocked, playground shown, motion on.
    bool userCanWatch() const;
    std::optional<PlaygroundActivity> isPetDeparting() const;
    void finishStayRequest(bool stayed);

    WorldHub& hub_;
    // The dismissal of the shown line (or the pending step of the drowsy bubble).
    TimerHandle speechDismissTask_;
    TimerHandle snackFlashTask_;
    // The beat before an entrance.
    TimerHandle incomingBeatTask_;
    TimerHandle departureHoldTask_;
    bool pendingRewardGreeting_ = false;
    double suppressDepartureVisualUntil_ = -std::numeric_limits<double>::infinity();
    // The last local view applied (before any, the one in force when the world began to
    // watch) was `here`: a new `here` that only starts or ends the moments after an arrival
    // (`arrivedRecently`) is no arrival.
    bool appliedViewWasHere_ = false;
    PetDeviceKind lastDepartedTarget_ = PetDeviceKind::watch;
};

}  // namespace nappaw
