#pragma once
// How the shared pet's comings and goings are acted out on this desk: the screen edge it uses,
// the walk-out and the clearing of the desk, the arrival beat, the walk-in or paw landing, the
// sulking walk back after a trip nobody answered, and the small questions the desktop asks
// about the pet's presence many times a frame.
//
// The world owns one family object; it works on the world's own fields (the world names it a
// friend). Main thread only. Every delayed step is a run-loop timer held in a world field and
// holding the world weakly, cancelled before it is replaced.
#include <optional>

#include "base/Geometry.hpp"
#include "presence/PresenceEnums.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/PlaygroundAwaySummary.hpp"
#include "world/PlaygroundWorldPresenceSpeech.hpp"

namespace nappaw {

class PlaygroundWorld;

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

// The speech lines, the drowsy bubble and the furniture snap come from the base.
class PlaygroundWorldPresenceFamily final : public PlaygroundWorldPresenceSpeech {
public:
    explicit PlaygroundWorldPresenceFamily(PlaygroundWorld& world) : PlaygroundWorldPresenceSpeech(world) {}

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
    void performEntrance(PetDeviceKind from, PetTravelReason reason);
    void returnAfterTimeout(PetDeviceKind failedTarget);
    void flashSettleSquash();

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

    // The follow hysteresis of the presence rules (seconds).
    static constexpr double kFollowCooldownSeconds = 300;

private:
    // Lets go of any window the pet rode or was falling past, and stills its fall and swing.
    void dropWindowAndFallMotion();
    bool isAirborne() const;
};

}  // namespace nappaw
