#pragma once
// The props: the user's mats and accessories on the canvas and the pet's visits to them.
// Their placements (each at its saved place and height), the jumps into and out of them and
// the mask of the one the pet sits in; the answer to a changed selection; the surfaces a
// dragged prop or tree can stand on, with the short-lived copy the drags reuse; the drags of
// the tree and the props (the moves snap to surfaces, the drops land and store the place, a
// watchdog ends a drag whose release was missed) and the fall of a pet whose footing was
// dragged away; the den shelves' choices of tree, wand, mat and accessories; and the visits
// (activity propVisit): down to the floor, over to the prop (a walk onto a flat one, a leap
// onto or into a raised or enclosing one), a rest there of 18 to 32 s, and a jump back out,
// every leg with a straight glide to fall back on so a leap or walk that cannot start never
// strands the pet. The family owns the visit's session and timers, the id of the prop whose
// front cover is drawn over the pet, the drags' state and the surface copy; the furniture
// selection itself, the catalog and the tree's stored place and layout spots stay the world's,
// reached through WorldHub. Positions are playground points, times uptime seconds.
//
// Who calls it: the idle shift (maybeVisitProp), the motion loop (stepPropVisit and the
// release watchdog), the world's setProps (propsDidChange), the activity change and the perch
// commits (endPropVisit), the commands, the clip direction, the hit test and the contact
// shadow (the placements, whether the visit rests, the mask), the world's drag cancellation
// (dropFurnitureDrags), touch's hover and the world's drag and power checks (the drags'
// starts), the tree ball (the session, the placements and surfaces its wiggle reads), the
// falls (the placements that catch), the typing companion (the session, leaving or ending
// the visit), the desktop plays, the wand chase, presence's arrival, the entrance and the
// icon stroll (the floor spot beside the furniture), the den shelves and the app (the choices,
// the drags, the placements), the shell bridge (the drags' release) and the views (the mask,
// the snap line and the front cover's prop). Main actor only.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "props/MacPropEnclosureClip.hpp"
#include "props/MacPropPlacement.hpp"
#include "props/MacPropPosition2D.hpp"
#include "props/MacPropStyle.hpp"
#include "props/MacPropSupportSurface.hpp"
#include "props/MacPropVaultPlan.hpp"
#include "world/WorldHub.hpp"
#include "world/props/PlaygroundDragSupportSurfaces.hpp"
#include "world/props/PlaygroundPropDrag.hpp"
#include "world/props/PlaygroundPropEnclosurePhase.hpp"

namespace nappaw {

struct MacPropSelection;

class Props {
public:
    // A visit of the pet to one prop. Plain values; the family runs the visit.
    struct PropVisitSession {
        enum class Phase : std::uint8_t { descending, walking, resting, exiting };

        Phase phase = Phase::descending;
        std::string propID;
        // Where the pet's centre is while it rests on or in the prop.
        Point restPoint;
        MacPropRest rest;
        std::optional<Point> descentFloorTarget;
        std::optional<Point> exitTargetPoint;
        // After the exit the pet pauses on the floor instead of going back to its tree.
        bool stayOnFloorAfterExit = false;

        friend bool operator==(const PropVisitSession&, const PropVisitSession&) = default;
    };
    // The prop a visit goes to, and how the pet rests there.
    struct PropVisitChoice {
        MacPropPlacement placement;
        MacPropRest rest;
    };

    explicit Props(WorldHub& hub);
    ~Props();
    Props(const Props&) = delete;
    Props& operator=(const Props&) = delete;

    // ---- the visit ----
    // The running visit to a mat or accessory; present only while the activity is propVisit.
    // The non-const form is for the selection change, which moves the rest point with its prop.
    const std::optional<PropVisitSession>& propVisitSession() const { return propVisitSession_; }
    std::optional<PropVisitSession>& propVisitSession() { return propVisitSession_; }
    // The rest timer of the visit is pending.
    bool hasPropVisitRestTask() const { return propVisitRestTask_.active(); }
    // The prop whose front cover is drawn over the pet; none while the pet is drawn whole.
    const Published<std::optional<std::string>>& visitingPropID() const { return visitingPropID_; }
    // The idle shift's chance of a visit: true when one started.
    bool maybeVisitProp();
    // A placed prop with a rest, near enough on foot from fromX, drawn at random.
    std::optional<PropVisitChoice> pickPropToVisit(double fromX);
    // Where the pet reaches the floor from where it is now.
    Point descentFloorPoint() const;
    // A floor spot beside the furniture: beside the tree on its middle perch's side when the
    // pet comes from that perch, else just inside the furniture's edge toward the canvas centre.
    Point floorSpotBesideFurniture(bool isPerchedMid, bool viaMidPerch, Point p) const;
    // That spot for the pet where it is now, on the floor line: where a play that ends beside the
    // furniture leaps down to.
    Point floorPointBesideFurniture() const;
    // The per-frame step of the activity propVisit.
    void stepPropVisit(double dt);
    void beginPropRest(bool keepFacing, bool quiet);
    // Jumps out of the prop (immediate false, motion allowed, an exit vault) or ends the visit
    // at once; stayOnFloor: the pet pauses on the floor afterwards.
    void leavePropVisit(bool immediate, bool stayOnFloor);
    // Drops the visit at once: rest timer, session and the front cover's prop id.
    void endPropVisit();

    // ---- the placements ----
    // The mat, then the accessories in selection order, each at its own saved height; a prop
    // whose style or picture is missing is left out, and a skin without a tree shows none.
    // Built afresh on every call.
    std::vector<MacPropPlacement> propPlacements() const;
    // The jump into or out of a placed prop; none when the prop is not placed or has no jump.
    std::optional<MacPropVaultPlan> propVaultPlan(std::string_view propID, MacPropVaultDirection direction,
                                                  const MacPropRest& rest) const;
    // The mask of the prop the pet is visiting; none when no part of the pet is inside a prop
    // now. wholeTransition: the whole jump counts (the front cover), not only the part inside.
    std::optional<MacPropEnclosureClip> propEnclosureClip(bool reduceMotion, bool wholeTransition) const;
    // Which prop encloses the pet and in which phase.
    std::optional<PlaygroundPropEnclosurePhase> propEnclosurePhase(bool wholeTransition) const;
    // The exit jump out of a prop waits for its recorded clip to show.
    bool isAwaitingPropExitVaultClip() const;
    // The answer to a changed selection (the world's setProps calls it after the save): a pet
    // in, on or walking to a moved prop follows it, one in a removed prop leaves, a new tree
    // resets the ball and squashes a perched pet.
    void propsDidChange(const MacPropSelection& from);

    // ---- the support surfaces ----
    // Floor, window tops, tree perches and prop surfaces, in that order, without those of
    // excludingPropID.
    std::vector<MacPropSupportSurface> supportSurfaces(std::string_view excludingPropID) const;
    // The same list, reused while younger than maxAgeSeconds for the same excluded id (drags
    // ask on every pointer move).
    std::vector<MacPropSupportSurface> cachedSupportSurfaces(std::string_view excludingPropID, double now,
                                                             double maxAgeSeconds);
    // The last list cachedSupportSurfaces built.
    const PlaygroundDragSupportSurfaces* dragCachedSupportSurfaces() const { return dragCachedSupportSurfaces_.get(); }
    // A drag's end forgets the list, so the next drag starts from the desktop as it is.
    void clearDragCachedSupportSurfaces() { dragCachedSupportSurfaces_.reset(); }
    // "display-" and the primary (else first) screen's output number, else "display-main".
    std::string currentScreenID() const;

    // ---- the den shelves' choices ----
    // A tree or wand id the catalog does not list, or the one already chosen, changes nothing.
    void selectTree(std::string_view treeID);
    void selectWand(std::string_view wandID);
    // Puts that mat out, or takes the mat away with none (the checks of equipMat).
    void equipFurniture(std::optional<std::string_view> matID);
    // Puts that mat out (none: no mat); an id no mat has changes nothing.
    void equipMat(std::optional<std::string_view> matID);
    // Fewer than kAccessoryLimit of the placed accessories count; the cat grass counts only
    // once the white-lily story is over.
    bool canAddAccessory() const;
    // Takes a placed accessory away, or puts a new one out. Refused (false, no change): the
    // cat grass before the lily story is over, and an add to a full list. True whenever a
    // new list was formed, even when cleaning it left it as it was: callers that report a
    // success check that the id is now placed.
    bool toggleAccessory(std::string_view accessoryID);
    // The adding half of the toggle: an id already placed stays (true); otherwise as the
    // toggle's add.
    bool addAccessory(std::string_view accessoryID);
    // The stored white-lily stage as the furniture rules read it (app-group suite, else the
    // standard defaults; missing reads 0), not limited.
    std::int64_t storedLilyStage() const;

    // ---- the drags of the tree and the props ----
    // The root view calls the moves with the translation since the press and the drops once at
    // the end (playHaptic true); endFurnitureDrag is the release watchdog (the hit-check timer,
    // the motion loop and the drag's own timer call it).
    void furnitureDragChanged(double dx, double dy);
    void furnitureDragEnded(bool playHaptic);
    void propDragChanged(std::string_view propID, double dx, double dy);
    void propDragEnded(bool playHaptic);
    void endFurnitureDrag();
    double propNormalizedX(std::string_view propID, const std::optional<MacPropPlacement>& placement) const;
    Size propSize(std::string_view propID) const;
    const Published<std::optional<PlaygroundPropDragSnapLine>>& activePropDragSnapLine() const {
        return activePropDragSnapLine_;
    }
    // A tree drag's start (normalised x) and a prop drag's start; none while neither runs.
    const std::optional<PlaygroundPropDragStart>& propDragStart() const { return propDragStart_; }
    std::optional<double> furnitureDragStartNormalizedX() const { return furnitureDragStartNormalizedX_; }
    std::optional<double> furnitureDragStartBottomY() const { return furnitureDragStartBottomY_; }
    double lastFurnitureDragAt() const { return lastFurnitureDragAt_; }  // uptime
    // A tree drag suspends the writes of the tree's keys (the drag writes them when it ends).
    void setFurnitureDragStart(std::optional<double> normalizedX) { furnitureDragStartNormalizedX_ = normalizedX; }
    void setPropDragStart(std::optional<std::string> propID) {
        propDragStart_ = propID ? std::optional<PlaygroundPropDragStart>({*propID, 0.5}) : std::nullopt;
    }
    // Both drags end at once where their last moves put the pieces, without a landing (the
    // world's cancellation of every pointer drag; it stores the places).
    void dropFurnitureDrags();
    // A pet standing above the floor whose footing was dragged away falls.
    void handlePropSupportLost();

private:
    void stepPropVisitDescending(double dt);
    void stepPropVisitWalking(double dt);
    void stepPropVisitExiting(double dt);
    // Starts a leap of the visit and sets moveLeg to leap, or fallback when it did not start.
    void startPropVisitJump(Point target, std::optional<MacPropVaultPlan> plan);
    // The seated clip of a rest ("idle.sit.a", else "slowblink"); false: none was started.
    bool requestPropRestClip();
    // A straight glide of the fallback legs; true within the arrival radius.
    bool glidePropVisit(Point target, double speed, double arrivalRadius, double facingDeadZone, double dt);
    // The visit is over once the pet is out: groundPaused or back to the tree.
    void finishPropVisitExit(bool stayOnFloor);
    PlaygroundPropDrag::Canvas dragCanvas() const;
    std::string treeDragID() const;
    void setDragSnapLine(std::optional<PlaygroundPropDragSnapLine> line);
    void writePropPosition(std::string_view propID, const MacPropPosition2D& position);
    void startFurnitureDragWatchdog();

    WorldHub& hub_;
    std::optional<PropVisitSession> propVisitSession_;
    TimerHandle propVisitRestTask_;
    TimerHandle propVisitSquashTask_;
    Published<std::optional<std::string>> visitingPropID_{std::nullopt};
    std::shared_ptr<const PlaygroundDragSupportSurfaces> dragCachedSupportSurfaces_;
    double lastPropHitDirtyAt_ = -std::numeric_limits<double>::infinity();  // uptime
    std::optional<double> furnitureDragStartNormalizedX_;
    std::optional<PlaygroundPropDragStart> propDragStart_;
    Published<std::optional<PlaygroundPropDragSnapLine>> activePropDragSnapLine_{std::nullopt};
    std::optional<double> furnitureDragStartBottomY_;
    std::optional<double> propDragStartBottomY_;
    double lastFurnitureDragAt_ = 0;
    double lastFurnitureHitDirtyAt_ = -std::numeric_limits<double>::infinity();
    TimerHandle furnitureDragWatchdog_;
};

// The visit's session by its old name, which the typing companion, the tree ball and the
// tests use.
using PlaygroundPropVisitSession = Props::PropVisitSession;

// "descending", "walking", "resting", "exiting".
constexpr const char* caseName(Props::PropVisitSession::Phase phase) {
    using P = Props::PropVisitSession::Phase;
    switch (phase) {
        case P::descending: return "descending";
        case P::walking: return "walking";
        case P::resting: return "resting";
        case P::exiting: return "exiting";
    }
    return "descending";
}

}  // namespace nappaw
