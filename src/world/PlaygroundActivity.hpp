#pragma once
// What the pet is doing: exactly one of 32 activities, five of them carrying where it comes
// from or goes to. Activities are never stored or coded; the case names appear only in
// marks.
#include <cstdint>
#include <string>
#include <string_view>

#include "presence/PresenceEnums.hpp"

namespace nappaw {

enum class PlaygroundDepartureMode : std::uint8_t { normal, x2SedentaryDispatch, visitingFriend };

std::string_view caseName(PlaygroundDepartureMode mode);

struct PlaygroundActivity {
    enum class Kind : std::uint8_t {
        arrivingPawLand,
        arrivingClimb,
        departingHopDown,
        departingRunOff,
        returnFailedClimb,
        perchedTop,
        perchedMid,
        scratchingPost,
        jumpingToWindow,
        windowPerched,
        windowPawingEdge,
        windowStrolling,
        windowHanging,
        windowClimbingUp,
        desktopIconStroll,
        propVisit,
        wandPouncePrep,
        wandChasing,
        scruffHeld,
        falling,
        returningToTree,
        sedentaryStretchPrep,
        hopping,
        waitingForLift,
        cursorPlay,
        groundPaused,
        typingCompanion,
        uiStepping,
        iconPush,
        progressWatch,
        dockPatrol,
        webPlay,
    };
    static constexpr int kCaseCount = 32;

    Kind kind = Kind::perchedTop;
    // Payloads: the device an arrival comes from, a departure goes to, or a failed climb
    // was leaving for; the travel reason of arrivals and departures; the departure mode.
    PetDeviceKind device = PetDeviceKind::mac;
    PetTravelReason reason = PetTravelReason::follow;
    PlaygroundDepartureMode mode = PlaygroundDepartureMode::normal;

    constexpr PlaygroundActivity() = default;
    constexpr PlaygroundActivity(Kind k) : kind(k) {}  // NOLINT: cases without payload read naturally

    static PlaygroundActivity arrivingPawLand(PetDeviceKind from, PetTravelReason reason);
    static PlaygroundActivity arrivingClimb(PetDeviceKind from, PetTravelReason reason);
    static PlaygroundActivity departingHopDown(PetDeviceKind to, PetTravelReason reason, PlaygroundDepartureMode mode);
    static PlaygroundActivity departingRunOff(PetDeviceKind to, PetTravelReason reason, PlaygroundDepartureMode mode);
    static PlaygroundActivity returnFailedClimb(PetDeviceKind failedTarget);

    bool hasPayload() const;
    bool isArrival() const { return kind == Kind::arrivingPawLand || kind == Kind::arrivingClimb; }
    bool isDeparture() const { return kind == Kind::departingHopDown || kind == Kind::departingRunOff; }
    // The five payload cases: the pet is between devices.
    bool isTransit() const { return hasPayload(); }
    // Top, middle perch, scratching post and window perch.
    bool isRestingPerch() const;
    // On a spot of the furniture: top, middle perch or scratching post.
    static constexpr bool isOnFurnitureSpot(Kind k) {
        return k == Kind::perchedTop || k == Kind::perchedMid || k == Kind::scratchingPost;
    }

    // "perchedTop"; a payload case as "arrivingPawLand(from: iphone, reason: call)".
    std::string description() const;

    // Same case and, for payload cases, equal payloads.
    friend bool operator==(const PlaygroundActivity& a, const PlaygroundActivity& b);
};

std::string_view caseName(PlaygroundActivity::Kind kind);

// An answer a family reads from the activity alone, or "depends" where the family looks at live
// state for that activity.
enum class ActivityAnswer : std::uint8_t { no, yes, depends };

// What the families ask of an activity, one row per kind. Where a column holds an
// ActivityAnswer, the family decides the "depends" kinds itself.
struct PlaygroundActivityTraits {
    PlaygroundActivity::Kind kind;
    // The pet is on, at or moving about a window, an icon, a prop or the floor: the window
    // perch watch stays on (PlaygroundWorld::isWindowMotionActive).
    bool windowMotion;
    // The head follows neither cursor nor sway (Gaze::isGazeFreeActivity).
    bool gazeFree;
    // The pose comes from the play's own procedural tilt and offset (Gaze::isProceduralPoseActivity).
    bool proceduralPose;
    // The typing companion may call the pet over from here (TypingCompanion::typingActivityAllowsComeOver).
    bool typingComeOver;
    // The pet walks along the floor line (HitTesting::isPetOnFloorLineWhileMoving).
    ActivityAnswer floorLineWhileMoving;
    // The pet may be hit once it stands still (HitTesting::isPetHittable).
    bool hittable;
    // The pet is busy moving, so no clip starts (ClipDirection::isBusyMoving).
    ActivityAnswer busyMoving;
    // The motion loop runs at the full rate.
    ActivityAnswer loopBusy;
    // The activity drives the pet itself, so a change into it keeps the running locomotion.
    bool movesItself;
};

const PlaygroundActivityTraits& activityTraits(PlaygroundActivity::Kind kind);

}  // namespace nappaw
