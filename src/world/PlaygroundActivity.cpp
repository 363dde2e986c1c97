/*
 * Describes what the pet is doing as a kind plus a few payload fields, and gives each kind its
 * fixed traits from a table built at compile time. The kind's numeric value ties the parts
 * together: it indexes the table and decides whether a payload exists. One device field serves as
 * origin, destination or failed target depending on the kind. Comparison and text output therefore
 * look at the kind first and use only the fields that belong to it.
 */
#include "world/PlaygroundActivity.hpp"

#include <array>
#include <cstddef>

namespace nappaw {

using K = PlaygroundActivity::Kind;

// The returned views point to string literals, so they stay valid for the whole run. The switch
// has no default, which lets a compiler warn about a mode without a name.
std::string_view caseName(PlaygroundDepartureMode mode) {
    switch (mode) {
        case PlaygroundDepartureMode::normal: return "normal";
        case PlaygroundDepartureMode::x2SedentaryDispatch: return "x2SedentaryDispatch";
        case PlaygroundDepartureMode::visitingFriend: return "visitingFriend";
    }
    // Reached only by a value outside the named modes, such as one cast from an integer.
    return "normal";
}

std::string_view caseName(K kind) {
    switch (kind) {
        case K::arrivingPawLand: return "arrivingPawLand";
        case K::arrivingClimb: return "arrivingClimb";
        case K::departingHopDown: return "departingHopDown";
        case K::departingRunOff: return "departingRunOff";
        case K::returnFailedClimb: return "returnFailedClimb";
        case K::perchedTop: return "perchedTop";
        case K::perchedMid: return "perchedMid";
        case K::scratchingPost: return "scratchingPost";
        case K::jumpingToWindow: return "jumpingToWindow";
        case K::windowPerched: return "windowPerched";
        case K::windowPawingEdge: return "windowPawingEdge";
        case K::windowStrolling: return "windowStrolling";
        case K::windowHanging: return "windowHanging";
        case K::windowClimbingUp: return "windowClimbingUp";
        case K::desktopIconStroll: return "desktopIconStroll";
        case K::propVisit: return "propVisit";
        case K::wandPouncePrep: return "wandPouncePrep";
        case K::wandChasing: return "wandChasing";
        case K::scruffHeld: return "scruffHeld";
        case K::falling: return "falling";
        case K::returningToTree: return "returningToTree";
        case K::sedentaryStretchPrep: return "sedentaryStretchPrep";
        case K::hopping: return "hopping";
        case K::waitingForLift: return "waitingForLift";
        case K::cursorPlay: return "cursorPlay";
        case K::groundPaused: return "groundPaused";
        case K::typingCompanion: return "typingCompanion";
        case K::uiStepping: return "uiStepping";
        case K::iconPush: return "iconPush";
        case K::progressWatch: return "progressWatch";
        case K::dockPatrol: return "dockPatrol";
        case K::webPlay: return "webPlay";
    }
    // Also just for values outside the list; they read as a resting pet.
    return "perchedTop";
}

namespace {

using TraitRows = std::array<PlaygroundActivityTraits, PlaygroundActivity::kCaseCount>;

// Columns: windowMotion, gazeFree, proceduralPose, typingComeOver, floorLineWhileMoving (Y, N or
// D for depends), hittable, busyMoving (Y/N/D), loopBusy (Y/N/D), movesItself.
constexpr TraitRows kActivityTraits = [] {
    // Short names keep the rows narrow and stay local to this lambda. D marks a question the kind
    // alone can't settle, as with propVisit, whose floor line and both busy columns depend on more
    // than the kind.
    constexpr ActivityAnswer Y = ActivityAnswer::yes;
    constexpr ActivityAnswer N = ActivityAnswer::no;
    constexpr ActivityAnswer D = ActivityAnswer::depends;
    // The rows must follow the order of the kinds. The outer braces are for std::array and the
    // inner ones for the array it wraps.
    return TraitRows{{
        {K::arrivingPawLand,       false, false, false, false, N, true,  N, Y, false},
        {K::arrivingClimb,         false, false, false, false, N, true,  Y, Y, true},
        {K::departingHopDown,      false, false, false, false, N, true,  Y, Y, true},
        {K::departingRunOff,       false, false, false, false, N, true,  Y, Y, true},
        {K::returnFailedClimb,     false, false, false, false, N, true,  N, Y, false},
        {K::perchedTop,            false, false, false, false, N, true,  N, N, false},
        {K::perchedMid,            false, false, false, false, N, true,  N, N, false},
        {K::scratchingPost,        false, false, false, false, N, true,  N, N, false},
        {K::jumpingToWindow,       true,  true,  false, false, N, false, Y, Y, true},
        {K::windowPerched,         true,  false, false, false, N, true,  N, N, false},
        {K::windowPawingEdge,      true,  false, true,  true,  N, false, N, Y, false},
        {K::windowStrolling,       true,  false, false, true,  N, false, Y, Y, true},
        {K::windowHanging,         true,  true,  false, false, N, false, N, Y, false},
        {K::windowClimbingUp,      true,  true,  false, false, N, false, N, Y, false},
        {K::desktopIconStroll,     true,  false, true,  true,  D, false, Y, Y, true},
        {K::propVisit,             true,  false, false, true,  D, true,  D, D, true},
        {K::wandPouncePrep,        false, false, false, false, N, true,  Y, Y, false},
        {K::wandChasing,           false, false, false, false, N, true,  Y, Y, true},
        {K::scruffHeld,            false, false, false, false, N, true,  N, Y, false},
        {K::falling,               true,  true,  false, false, N, true,  N, Y, false},
        {K::returningToTree,       true,  false, false, true,  D, true,  Y, Y, true},
        {K::sedentaryStretchPrep,  false, false, false, false, N, true,  Y, N, false},
        {K::hopping,               true,  false, false, false, N, false, Y, Y, true},
        {K::waitingForLift,        true,  false, false, true,  N, true,  N, N, false},
        {K::cursorPlay,            false, false, false, true,  N, false, N, Y, true},
        {K::groundPaused,          true,  false, false, false, N, true,  N, N, false},
        {K::typingCompanion,       true,  true,  false, false, N, true,  Y, Y, true},
        {K::uiStepping,            true,  false, true,  false, N, false, Y, D, true},
        {K::iconPush,              true,  false, true,  false, N, false, Y, Y, true},
        {K::progressWatch,         true,  false, true,  false, N, false, N, Y, true},
        {K::dockPatrol,            true,  false, true,  false, N, false, Y, Y, true},
        {K::webPlay,               true,  true,  false, false, N, true,  N, N, true},
    }};
}();

// Row i of the table is activity kind i, so a kind finds its row by its value.
constexpr bool isInActivityKindOrder(const TraitRows& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Each row repeats its kind just for this comparison: perchedTop is the sixth row, so its
        // value must be 5.
        if (static_cast<std::size_t>(rows[i].kind) != i) return false;
    }
    return true;
}
// Swapped or misplaced rows stop the build here instead of giving a kind the traits of its
// neighbour.
static_assert(isInActivityKindOrder(kActivityTraits));
// Pins webPlay as the last kind. When the table grows by a kind placed after it, this line has to
// name the new last one.
static_assert(kActivityTraits.size() == static_cast<std::size_t>(K::webPlay) + 1);

}  // namespace

// A plain index without a search or a range check, so the kind must be one of the listed values.
// The reference points into a constant table and never goes stale.
const PlaygroundActivityTraits& activityTraits(K kind) { return kActivityTraits[static_cast<std::size_t>(kind)]; }

// Here the device is where the pet comes from. The mode keeps its initial value, since arrivals
// have none and equality ignores it for them.
PlaygroundActivity PlaygroundActivity::arrivingPawLand(PetDeviceKind from, PetTravelReason reason) {
    PlaygroundActivity a(K::arrivingPawLand);
    a.device = from;
    a.reason = reason;
    return a;
}

PlaygroundActivity PlaygroundActivity::arrivingClimb(PetDeviceKind from, PetTravelReason reason) {
    PlaygroundActivity a(K::arrivingClimb);
    a.device = from;
    a.reason = reason;
    return a;
}

// For departures the device is the destination, and the mode becomes part of the activity's
// identity.
PlaygroundActivity PlaygroundActivity::departingHopDown(PetDeviceKind to, PetTravelReason reason,
                                                        PlaygroundDepartureMode mode) {
    PlaygroundActivity a(K::departingHopDown);
    a.device = to;
    a.reason = reason;
    a.mode = mode;
    return a;
}

PlaygroundActivity PlaygroundActivity::departingRunOff(PetDeviceKind to, PetTravelReason reason,
                                                       PlaygroundDepartureMode mode) {
    PlaygroundActivity a(K::departingRunOff);
    a.device = to;
    a.reason = reason;
    a.mode = mode;
    return a;
}

// The device is the one the pet failed to reach; reason and mode stay at their initial values and
// count neither in equality nor in the text.
PlaygroundActivity PlaygroundActivity::returnFailedClimb(PetDeviceKind failedTarget) {
    PlaygroundActivity a(K::returnFailedClimb);
    a.device = failedTarget;
    return a;
}

// A new kind with payload must be placed before returnFailedClimb, or this test must change.
// Otherwise equality would ignore its fields and treat two different activities as the same.
bool PlaygroundActivity::hasPayload() const {
    // The payload cases come first in the list.
    return static_cast<int>(kind) <= static_cast<int>(K::returnFailedClimb);
}

bool PlaygroundActivity::isRestingPerch() const {
    return kind == K::perchedTop || kind == K::perchedMid || kind == K::scratchingPost || kind == K::windowPerched;
}

// Compares only the fields the kind uses. Two perchedTop values are equal whatever their device,
// reason or mode hold, while two departures that differ just in mode are not.
bool operator==(const PlaygroundActivity& a, const PlaygroundActivity& b) {
    if (a.kind != b.kind) return false;
    if (!a.hasPayload()) return true;
    if (a.kind == K::returnFailedClimb) return a.device == b.device;
    if (a.isArrival()) return a.device == b.device && a.reason == b.reason;
    // Only the two departure kinds get this far, as the other payload kinds have returned above.
    return a.device == b.device && a.reason == b.reason && a.mode == b.mode;
}

// Gives the bare name for kinds without payload, and otherwise adds the fields in brackets, such
// as "departingRunOff(to: ..., reason: ..., mode: normal)".
std::string PlaygroundActivity::description() const {
    std::string text(caseName(kind));
    // Both names are looked up before the kind is examined, so device and reason must hold valid
    // values even in an activity that doesn't use them.
    const auto device = PresenceEnumNames<PetDeviceKind>::raw[static_cast<std::size_t>(this->device)];
    const auto why = PresenceEnumNames<PetTravelReason>::raw[static_cast<std::size_t>(reason)];
    if (isArrival()) {
        // The views are turned into strings first because the + operator joins strings, not string
        // views.
        text += "(from: " + std::string(device) + ", reason: " + std::string(why) + ")";
    } else if (isDeparture()) {
        text += "(to: " + std::string(device) + ", reason: " + std::string(why) + ", mode: " +
                std::string(caseName(mode)) + ")";
    } else if (kind == K::returnFailedClimb) {
        text += "(failedTarget: " + std::string(device) + ")";
    }
    return text;
}

}  // namespace nappaw
