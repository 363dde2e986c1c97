// Dragging the cat tree and the props: the moves follow the pointer and snap to surfaces, the
// drops land on the first surface below and store the place, and the watchdog ends a drag
// whose release was missed.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "platform/PointerState.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropPlacement.hpp"
#include "props/MacPropSelection.hpp"
#include "world/commands/Commands.hpp"
#include "world/presence/Presence.hpp"
#include "world/props/Props.hpp"
#include "world/props/TreeBall.hpp"
#include "world/touch/Touch.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;

namespace {

// A canvas this narrow or narrower takes no drags.
constexpr double kMinDragCanvasWidth = 100;
// The surface list is reused this long while dragging (the window list is slow to ask).
constexpr double kDragSurfaceMaxAgeSeconds = 0.25;
// A tree move refreshes the hit geometry at most this often.
constexpr double kDragHitRefreshSeconds = 1.0 / 30;
// A window-perched pet this close around the moved tree rides onto its top perch.
constexpr double kRideAlongSlackPt = 16;
// A dropped tree shakes with this strength.
constexpr double kTreeDropImpact = 0.72;
// No move for this long with the button up ends a furniture drag.
constexpr double kFurnitureReleaseQuietSeconds = 0.08;
// A pressed pet is let go this long after its last drag event; a scruffed one later.
constexpr double kPetReleaseQuietSeconds = 0.12;
constexpr double kScruffReleaseQuietSeconds = 1.5;
// How often the drag's own watchdog looks while a furniture drag is open.
constexpr double kWatchdogIntervalSeconds = 0.05;
// A visit walking to a moved prop walks again when its rest point moved further than this.
constexpr double kVisitRewalkPt = 12;
// A prop that is not placed counts with this size unless its style has one.
constexpr Size kFallbackPropSize{120, 90};

}  // namespace

// MARK: - Shared

PlaygroundPropDrag::Canvas Props::dragCanvas() const {
    const Size size = hub_.canvasSize().value();
    return {.width = size.width, .height = size.height, .petSize = hub_.petSize()};
}

// Names the tree as the dragged piece when surfaces are gathered and snapped to. Without a
// resolved tree the plain id "tree" stands in, so a drag still has a name to pass on.
std::string Props::treeDragID() const {
    const auto style = hub_.resolvedTreeFurniture();
    return style ? style->style.id : std::string("tree");
}

void Props::setDragSnapLine(std::optional<PlaygroundPropDragSnapLine> line) {
    // Clearing a line that is not showing writes nothing, so moves that snap to nothing do not
    // touch the observed value again and again.
    if (line || activePropDragSnapLine_.value()) activePropDragSnapLine_.set(line);
}

// Changes a copy of the selection and hands it back whole. The horizontal place is kept twice,
// alone and inside the 2D position, and propNormalizedX reads the lone value for a prop without a
// placement, so both are written together. An id that is not the chosen mat is filed under the
// accessories.
void Props::writePropPosition(std::string_view propID, const MacPropPosition2D& position) {
    MacPropSelection selection = hub_.props().value();
    if (selection.matID && *selection.matID == propID) {
        selection.matPosition = position;
        selection.matX = position.normalizedX;
    } else {
        selection.accessoryX[std::string(propID)] = position.normalizedX;
        selection.accessoryPositions[std::string(propID)] = position;
    }
    hub_.setProps(std::move(selection));
}

// Gives the place a drag starts from, as a fraction of the canvas width. A placed prop answers
// with its drawn rectangle, which is already clamped to the canvas and may differ from the saved
// place: a centre at 200 on a canvas 800 wide gives 0.25. An unplaced prop answers with the saved
// value.
double Props::propNormalizedX(std::string_view propID, const std::optional<MacPropPlacement>& placement) const {
    if (placement) {
        const double w = hub_.canvasSize().value().width;
        return w > 0 ? placement->rect.midX() / w : 0.5;
    }
    const auto& selection = hub_.props().value();
    if (selection.matID && *selection.matID == propID) return selection.matX;
    return selection.accessoryXFor(propID, hub_.propCatalog());
}

// Looks for the drawn size first, then the chosen mat, then the accessory catalog, and ends at the
// fallback, so a drag has a size even for an unknown id.
Size Props::propSize(std::string_view propID) const {
    for (const auto& placement : propPlacements()) {
        if (placement.id == propID) return placement.rect.size;
    }
    const auto& catalog = hub_.propCatalog();
    const auto& selection = hub_.props().value();
    if (selection.matID && *selection.matID == propID && propID != "none") {
        const auto contents = catalog.contents();
        for (const auto& mat : contents->mats) {
            if (mat.style.id == propID) return mat.style.size;
        }
        // A chosen mat the catalog does not know takes the default mat's size, because
        // propPlacements draws the default mat in its place.
        return catalog.defaultMatStyle().style.size;
    }
    if (const auto style = catalog.accessoryStyle(propID)) return style->style.size;
    return kFallbackPropSize;
}

// Tree and prop drags share this one timer, so a second start while it runs does nothing. A normal
// release does not cancel it; the next tick finds both starts empty and stops it.
void Props::startFurnitureDragWatchdog() {
    if (furnitureDragWatchdog_.active()) return;
    furnitureDragWatchdog_ =
        hub_.services().runLoop.scheduleRepeating(kWatchdogIntervalSeconds, [this, life = hub_.lifetime()] {
            // The callback holds a raw this, so it must not touch a member before the lock has
            // succeeded.
            auto alive = life.lock();
            if (!alive) return;
            endFurnitureDrag();
            // Tested after endFurnitureDrag, so the tick that ends a missed drag also stops the
            // timer.
            if (!furnitureDragStartNormalizedX_ && !propDragStart_) furnitureDragWatchdog_.cancel();
        });
}

// MARK: - Tree

void Props::furnitureDragChanged(double dx, double dy) {
    const auto canvas = dragCanvas();
    // The negated comparison turns away a width that is not a number as well. Nothing is recorded
    // before this point, so a refused move opens no drag.
    if (!(canvas.width > kMinDragCanvasWidth)) return;
    const double t = hub_.now();
    lastFurnitureDragAt_ = t;
    // The first move records where the tree stood. dx and dy count from that start, not from the
    // previous move, so the start must stay unchanged until the drag ends.
    if (!furnitureDragStartNormalizedX_) {
        furnitureDragStartNormalizedX_ = hub_.furnitureNormalizedX().value();
        furnitureDragStartBottomY_ = hub_.catTreeRect().maxY();
        hub_.commandsFamily().closeTreeCard();
        hub_.refreshExecutionPowerState();
        startFurnitureDragWatchdog();
    }
    // The start is a fraction and dx is in points: 0.3 on a canvas 1000 wide with dx 50 gives 350.
    const double x = *furnitureDragStartNormalizedX_ * canvas.width + dx;
    const double b = furnitureDragStartBottomY_.value_or(canvas.groundY()) + dy;
    const std::string id = treeDragID();
    const auto surfaces = cachedSupportSurfaces(id, t, kDragSurfaceMaxAgeSeconds);
    const Size size = hub_.catTreeSize();
    const auto placement =
        PlaygroundPropDrag::snap(PlaygroundPropDrag::confineTreeX(x, size.width, canvas), b, size, id, surfaces, canvas);
    // The ride-along test below reads catTreeRect() and must see the tree at its new place, so the
    // position is set first.
    hub_.setTreePositionInternally(
        PlaygroundPropDrag::position(placement.x, placement.bottom, placement.support, canvas, currentScreenID()));
    setDragSnapLine(placement.snapLine);
    // Moves at 0.00, 0.01 and 0.04 s refresh on the first and the third. Skipped moves leave the
    // geometry behind for a moment; furnitureDragEnded marks it without this limit.
    if (t - lastFurnitureHitDirtyAt_ >= kDragHitRefreshSeconds) {
        lastFurnitureHitDirtyAt_ = t;
        hub_.markHitGeometryDirty();
    }
    // The negative inset grows the tree's rectangle by the slack on each side.
    if (hub_.activeWindowPerch() &&
        hub_.catTreeRect().insetBy(-kRideAlongSlackPt, -kRideAlongSlackPt).contains(hub_.petPos().value())) {
        const Point home = hub_.homeSpotPoint();
        hub_.settleAtSpot(K::perchedTop, true, home.x, home.y);
    } else {
        hub_.presenceFamily().snapPetToFurniture(true);
    }
}

// Both the real release and the watchdog come here. Whichever is second finds no start and
// returns, so one drag lands once.
void Props::furnitureDragEnded(bool playHapticCue) {
    if (!furnitureDragStartNormalizedX_) return;
    furnitureDragStartNormalizedX_.reset();
    furnitureDragStartBottomY_.reset();
    setDragSnapLine(std::nullopt);
    clearDragCachedSupportSurfaces();

    const auto canvas = dragCanvas();
    const std::string id = treeDragID();
    // The landing asks for the surfaces afresh, since the list used while dragging may be up to a
    // quarter of a second old.
    const auto surfaces = supportSurfaces(id);
    const Rect r = hub_.catTreeRect();
    const Size size = hub_.catTreeSize();
    const double x = PlaygroundPropDrag::confineTreeX(r.midX(), size.width, canvas);
    // Leaves room for the pet beside the tree: a tree 200 wide with a pet of 100 gives 100 + 35 =
    // 135, so on a canvas 1000 wide the centre lands between 135 and 865.
    const double margin = size.width / 2 + std::max(0.35 * canvas.petSize, 16.0);
    const double lo = margin;
    // On a canvas narrower than two margins the range shrinks to one point instead of turning
    // over: width 220 with margin 135 gives 135 for both ends.
    const double hi = std::max(canvas.width - margin, margin);
    const auto landing = PlaygroundPropDrag::land(x, r.maxY(), size, id, surfaces, canvas, lo, hi);
    const auto position =
        PlaygroundPropDrag::position(landing.x, landing.bottom, landing.support, canvas, currentScreenID());
    {
        // The tree's two keys land in one write.
        std::optional<DefaultsBatch> batch;
        // The batch doubles as the decision to save: in bench mode or without a store it stays
        // empty, and the tree moves without its keys being written.
        if (!hub_.isBenchMode() && hub_.services().standardDefaults) batch.emplace(*hub_.services().standardDefaults);
        hub_.setTreePositionInternally(position);
        if (batch) {
            hub_.writeTreePositionKeys();
        }
    }
    hub_.treeBallFamily().applyTreeImpact(landing.x, landing.bottom, kTreeDropImpact);
    if (playHapticCue) hub_.playHaptic(MacHapticCue::furnitureDrop, false);
    // A walk back to the tree was aimed before the drop, so it is stopped and the motion loop is
    // woken with no leg set. A leap is left to finish.
    if (hub_.activity().value().kind == K::returningToTree && hub_.locomotion().moveLeg == PlaygroundMoveLeg::walk) {
        hub_.abortLocomotion(false);
        hub_.locomotion().moveLeg.reset();
        hub_.kickMotionLoop();
    }
    hub_.presenceFamily().snapPetToFurniture(true);
    handlePropSupportLost();
    hub_.markHitGeometryDirty();
    hub_.refreshExecutionPowerState();
}

// MARK: - Props

void Props::propDragChanged(std::string_view propID, double dx, double dy) {
    const auto canvas = dragCanvas();
    if (!(canvas.width > kMinDragCanvasWidth)) return;
    const double t = hub_.now();
    lastFurnitureDragAt_ = t;
    // A different id counts as a new drag, so the recorded start belongs to the prop being moved
    // now.
    if (!propDragStart_ || propDragStart_->id != propID) {
        std::optional<MacPropPlacement> placement;
        for (auto& p : propPlacements()) {
            if (p.id == propID) placement = std::move(p);
        }
        propDragStart_ = PlaygroundPropDragStart{std::string(propID), propNormalizedX(propID, placement)};
        // Without a placement the bottom stays unset and the moves below count from the ground.
        propDragStartBottomY_ = placement ? std::optional<double>(placement->rect.maxY()) : std::nullopt;
        hub_.treeBallFamily().stopPropWiggle(propID);
        hub_.commandsFamily().closeTreeCard();
        hub_.refreshExecutionPowerState();
        startFurnitureDragWatchdog();
    }
    const Size size = propSize(propID);
    const double x = propDragStart_->normalizedX * canvas.width + dx;
    const double b = propDragStartBottomY_.value_or(canvas.groundY()) + dy;
    const auto surfaces = cachedSupportSurfaces(propID, t, kDragSurfaceMaxAgeSeconds);
    const auto placement = PlaygroundPropDrag::snap(PlaygroundPropDrag::confinePropX(x, size.width, canvas), b, size,
                                                    propID, surfaces, canvas);
    const auto position =
        PlaygroundPropDrag::position(placement.x, placement.bottom, placement.support, canvas, currentScreenID());
    setDragSnapLine(placement.snapLine);
    // No hit refresh is asked for here, unlike the tree's move: propsDidChange paces it while
    // propDragStart_ is set.
    writePropPosition(propID, position);
}

void Props::propDragEnded(bool playHapticCue) {
    if (!propDragStart_) return;
    // Copied because the reset on the next line destroys the stored id. The reset comes before the
    // landing is written, so propsDidChange no longer treats that change as part of a drag.
    const std::string id = propDragStart_->id;
    propDragStart_.reset();
    propDragStartBottomY_.reset();
    setDragSnapLine(std::nullopt);
    clearDragCachedSupportSurfaces();

    std::optional<MacPropPlacement> placement;
    for (auto& p : propPlacements()) {
        if (p.id == id) placement = std::move(p);
    }
    // A prop that is no longer drawn skips the landing and recoil, but the selection is still
    // saved below.
    if (placement) {
        const auto canvas = dragCanvas();
        const auto surfaces = supportSurfaces(id);
        const Size size = placement->rect.size;
        const double x = PlaygroundPropDrag::confinePropX(placement->rect.midX(), size.width, canvas);
        // The same 8 points propPlacementRect keeps from the canvas edges, so the landing place is
        // not shifted again when drawn. A prop 120 wide gives 68.
        const double margin = size.width / 2 + 8;
        const auto landing = PlaygroundPropDrag::land(x, placement->rect.maxY(), size, id, surfaces, canvas, margin,
                                                      std::max(canvas.width - margin, margin));
        writePropPosition(id, PlaygroundPropDrag::position(landing.x, landing.bottom, landing.support, canvas,
                                                           currentScreenID()));
        hub_.treeBallFamily().applyPropRecoil(id);
    }
    if (!hub_.isBenchMode() && hub_.services().standardDefaults)
        hub_.props().value().save(*hub_.services().standardDefaults);
    if (playHapticCue) hub_.playHaptic(MacHapticCue::furnitureDrop, false);
    const auto& session = propVisitSession();
    const auto& walk = hub_.locomotion().groundWalk;
    // Compares the visit's current rest point with the end the walk was planned for. With a walk
    // planned to 300, a rest point at 310 lets it go on and one at 315 stops it.
    if (hub_.activity().value().kind == K::propVisit && session && session->phase == PropVisitSession::Phase::walking &&
        session->propID == id && hub_.locomotion().moveLeg == PlaygroundMoveLeg::walk && walk &&
        std::abs(session->restPoint.x - walk->finalX) > kVisitRewalkPt) {
        hub_.abortLocomotion(false);
        hub_.locomotion().moveLeg.reset();
        hub_.kickMotionLoop();
    }
    handlePropSupportLost();
    hub_.markHitGeometryDirty();
    hub_.refreshExecutionPowerState();
}

// MARK: - Watchdog and cancellation

void Props::endFurnitureDrag() {
    // Every frame calls this; while nothing is dragged the button's state decides nothing,
    // so the display is not asked (a round trip each time).
    if (!furnitureDragStartNormalizedX_ && !propDragStart_ && !hub_.isPetPointerDown() &&
        hub_.activity().value().kind != K::scruffHeld)
        return;
    const auto pointer = hub_.services().pointer ? hub_.services().pointer->query() : std::nullopt;
    // No answer from the display says nothing about the button: keep the drag.
    if (!pointer || (pointer->buttons & pointer::kLeftButton) != 0) return;
    const double t = hub_.now();
    if (furnitureDragStartNormalizedX_ && t - lastFurnitureDragAt_ > kFurnitureReleaseQuietSeconds) {
        hub_.bumpDragResetToken();
        furnitureDragEnded(false);
    }
    if (propDragStart_ && t - lastFurnitureDragAt_ > kFurnitureReleaseQuietSeconds) {
        hub_.bumpDragResetToken();
        propDragEnded(false);
    }
    const bool held = hub_.activity().value().kind == K::scruffHeld;
    if (hub_.isPetPointerDown() || held) {
        // Half a second after the last touch, a pressed pet is let go while a scruffed one is
        // still held. This quiet time runs on the pet's own clock, not on lastFurnitureDragAt_.
        const double quiet = held ? kScruffReleaseQuietSeconds : kPetReleaseQuietSeconds;
        if (t - hub_.lastDragTouchAt() > quiet) {
            hub_.bumpDragResetToken();
            hub_.touchFamily().petDragEnded(hub_.petPos().value(), false);
        }
    }
}
// Abandons both drags without landing, saving or haptics; the piece stays where its last move put
// it. The timer is cancelled here directly instead of waiting for its next tick.
void Props::dropFurnitureDrags() {
    furnitureDragStartNormalizedX_.reset();
    furnitureDragStartBottomY_.reset();
    propDragStart_.reset();
    propDragStartBottomY_.reset();
    setDragSnapLine(std::nullopt);
    clearDragCachedSupportSurfaces();
    furnitureDragWatchdog_.cancel();
}

}  // namespace nappaw
