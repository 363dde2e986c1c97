// Dragging the cat tree and the props: the moves follow the pointer and snap to surfaces, the
// drops land on the first surface below and store the place, the watchdog ends a drag whose
// release was missed, and a cancellation ends every pointer drag at once.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "platform/PointerState.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropPlacement.hpp"
#include "world/PlaygroundPropVisit.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/commands/Commands.hpp"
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
// The tree's stored X stays inside this band.
constexpr double kTreeMinX = PlaygroundWorld::kFurnitureMinX;
constexpr double kTreeMaxX = PlaygroundWorld::kFurnitureMaxX;
// A dropped tree shakes with this strength.
constexpr double kTreeDropImpact = 0.72;
// No move for this long with the button up ends a furniture drag.
constexpr double kFurnitureReleaseQuietSeconds = 0.08;
// A pressed pet is let go this long after its last drag event; a scruffed one later.
constexpr double kPetReleaseQuietSeconds = 0.12;
constexpr double kScruffReleaseQuietSeconds = 1.5;
// How often the world's own watchdog looks while a furniture drag is open.
constexpr double kWatchdogIntervalSeconds = 0.05;
// A visit walking to a moved prop walks again when its rest point moved further than this.
constexpr double kVisitRewalkPt = 12;
// A prop that is not placed counts with this size unless its style has one.
constexpr Size kFallbackPropSize{120, 90};

}  // namespace

// MARK: - Shared

PlaygroundPropDrag::Canvas PlaygroundWorld::dragCanvas() const {
    const Size size = canvasSize_.value();
    return {.width = size.width, .height = size.height, .petSize = petSize()};
}

// The id under which the tree goes to the surface queries and to snap and land. With no resolved
// furniture style it is "tree", so those calls get a usable id either way.
std::string PlaygroundWorld::treeDragID() const {
    const auto style = resolvedTreeFurniture();
    return style ? style->style.id : std::string("tree");
}

// An empty line is set only while one is showing. A drag passes an empty value on each move that
// snaps to nothing, and those repeats then leave the observable alone.
void PlaygroundWorld::setDragSnapLine(std::optional<PlaygroundPropDragSnapLine> line) {
    if (line || activePropDragSnapLine_.value()) activePropDragSnapLine_.set(line);
}

// Moves and drops of the tree both come through here, so its two stored forms change together. The
// 2D position is passed on as given, while the plain X is first clamped to the band. The flag
// stays raised across both setters, so neither is taken for a change from elsewhere.
void PlaygroundWorld::setTreePositionInternally(const MacPropPosition2D& position) {
    isUpdatingFurniturePositionInternally_ = true;
    setFurniturePosition2D(position);
    setFurnitureNormalizedX(std::clamp(position.normalizedX, kTreeMinX, kTreeMaxX));
    isUpdatingFurniturePositionInternally_ = false;
}

// Works on a copy of the selection and hands it back whole through setProps. The chosen mat has
// its own fields, and any other id goes into the accessory maps. X is held twice, alone and inside
// the position, so both have to be written together or propNormalizedX would answer with an old
// place.
void PlaygroundWorld::writePropPosition(std::string_view propID, const MacPropPosition2D& position) {
    MacPropSelection selection = props_.value();
    if (selection.matID && *selection.matID == propID) {
        selection.matPosition = position;
        selection.matX = position.normalizedX;
    } else {
        selection.accessoryX[std::string(propID)] = position.normalizedX;
        selection.accessoryPositions[std::string(propID)] = position;
    }
    setProps(std::move(selection));
}

double PlaygroundWorld::propNormalizedX(std::string_view propID, const std::optional<MacPropPlacement>& placement) const {
    if (placement) {
        const double w = canvasSize_.value().width;
        // The centre as a share of the canvas: a middle at 300 on a canvas 1200 wide gives 0.25. A
        // canvas without width gives the middle, which also avoids dividing by zero.
        return w > 0 ? placement->rect.midX() / w : 0.5;
    }
    const auto& selection = props_.value();
    if (selection.matID && *selection.matID == propID) return selection.matX;
    return selection.accessoryXFor(propID, propCatalog());
}

// A placed prop answers with its real rectangle. Otherwise the size comes from the catalogue: the
// chosen mat's style, or the default mat when the catalogue lacks it, then the accessory style,
// then the fallback size. The id "none" skips the mat branch.
Size PlaygroundWorld::propSize(std::string_view propID) const {
    for (const auto& placement : propPlacements()) {
        if (placement.id == propID) return placement.rect.size;
    }
    const auto& catalog = propCatalog();
    const auto& selection = props_.value();
    if (selection.matID && *selection.matID == propID && propID != "none") {
        const auto contents = catalog.contents();
        for (const auto& mat : contents->mats) {
            if (mat.style.id == propID) return mat.style.size;
        }
        return catalog.defaultMatStyle().style.size;
    }
    if (const auto style = catalog.accessoryStyle(propID)) return style->style.size;
    return kFallbackPropSize;
}

void PlaygroundWorld::startFurnitureDragWatchdog() {
    // One timer serves tree and prop drags, so a start while it is running changes nothing.
    if (furnitureDragWatchdog_.active()) return;
    furnitureDragWatchdog_ = services_.runLoop.scheduleRepeating(
        kWatchdogIntervalSeconds, weakly([](PlaygroundWorld& self) {
            self.endFurnitureDrag();
            // Looked at after endFurnitureDrag, so the tick that ends the last open drag also
            // stops the timer.
            if (!self.furnitureDragStartNormalizedX_ && !self.propDragStart_) self.furnitureDragWatchdog_.cancel();
        }));
}

// MARK: - Tree

void PlaygroundWorld::furnitureDragChanged(double dx, double dy) {
    const auto canvas = dragCanvas();
    // Written so that a width that is not a number is refused as well.
    if (!(canvas.width > kMinDragCanvasWidth)) return;
    const double t = now();
    // Tree and prop drags share this stamp. The watchdog measures the quiet time from it, so each
    // accepted move puts off the forced end.
    lastFurnitureDragAt_ = t;
    // The first move records where the tree stood. The start X also serves as the mark of an open
    // tree drag, which the watchdog, furnitureDragEnded and cancelActiveDrag test.
    if (!furnitureDragStartNormalizedX_) {
        furnitureDragStartNormalizedX_ = furnitureNormalizedX_.value();
        furnitureDragStartBottomY_ = catTreeRect().maxY();
        commands_->closeTreeCard();
        refreshExecutionPowerState();
        startFurnitureDragWatchdog();
    }
    // The offsets count from the start of the drag, not from the last move. From a start of 0.5 on
    // a canvas 1000 wide, dx 30 gives 530 and a following dx 50 gives 550, not 580. Adding them to
    // the tree's current place would count earlier moves twice and let snapping build up an error.
    const double x = *furnitureDragStartNormalizedX_ * canvas.width + dx;
    const double b = furnitureDragStartBottomY_.value_or(canvas.groundY()) + dy;
    const std::string id = treeDragID();
    const auto surfaces = cachedSupportSurfaces(id, t, kDragSurfaceMaxAgeSeconds);
    const Size size = catTreeSize();
    const auto placement =
        PlaygroundPropDrag::snap(PlaygroundPropDrag::confineTreeX(x, size.width, canvas), b, size, id, surfaces, canvas);
    setTreePositionInternally(
        PlaygroundPropDrag::position(placement.x, placement.bottom, placement.support, canvas, currentScreenID()));
    setDragSnapLine(placement.snapLine);
    // Moves in between skip the refresh. The drop marks the geometry dirty without this limit, so
    // the final place is not missed.
    if (t - lastFurnitureHitDirtyAt_ >= kDragHitRefreshSeconds) {
        lastFurnitureHitDirtyAt_ = t;
        markHitGeometryDirty();
    }
    // Tested after the tree has moved. The negative inset grows the rectangle by 16 on each side,
    // so one from 100 to 220 takes in a pet between 84 and 236.
    if (activeWindowPerch_ &&
        catTreeRect().insetBy(-kRideAlongSlackPt, -kRideAlongSlackPt).contains(petPos_.value())) {
        const Point home = homeSpotPoint();
        settleAtSpot(K::perchedTop, true, home.x, home.y);
    } else {
        reseatPetOnFurniture(true);
    }
}

void PlaygroundWorld::furnitureDragEnded(bool playHapticCue) {
    // A second end finds no open drag and does nothing, for example when a release arrives after
    // the watchdog has already ended the drag.
    if (!furnitureDragStartNormalizedX_) return;
    furnitureDragStartNormalizedX_.reset();
    furnitureDragStartBottomY_.reset();
    setDragSnapLine(std::nullopt);
    clearDragCachedSupportSurfaces();

    const auto canvas = dragCanvas();
    const std::string id = treeDragID();
    // Asked afresh instead of from the drag's cache, whose list may be up to 0.25 s old; the
    // landing should use the windows as they are now.
    const auto surfaces = supportSurfaces(id);
    const Rect r = catTreeRect();
    const Size size = catTreeSize();
    const double x = PlaygroundPropDrag::confineTreeX(r.midX(), size.width, canvas);
    // Leaves at least 16 points beyond half the tree's width. A tree 120 wide with a pet of size
    // 40 gets 60 + 16 = 76, since 0.35 * 40 is only 14; with a pet of size 60 it gets 60 + 21 =
    // 81.
    const double margin = size.width / 2 + std::max(0.35 * canvas.petSize, 16.0);
    const double lo = margin;
    // Keeps the range from turning inside out on a narrow canvas: with width 130 and margin 76,
    // 130 - 76 = 54 would lie below lo, so hi becomes 76 too.
    const double hi = std::max(canvas.width - margin, margin);
    const auto landing = PlaygroundPropDrag::land(x, r.maxY(), size, id, surfaces, canvas, lo, hi);
    const auto position =
        PlaygroundPropDrag::position(landing.x, landing.bottom, landing.support, canvas, currentScreenID());
    {
        // The tree's two keys land in one write.
        std::optional<DefaultsBatch> batch;
        // Stays empty in bench mode or without a defaults store; the tree still moves, but the two
        // keys below are not written. The batch ends with this block, before the impact and the
        // haptic.
        if (!isBenchMode() && services_.standardDefaults) batch.emplace(*services_.standardDefaults);
        setTreePositionInternally(position);
        if (batch) {
            services_.standardDefaults->setNumber(kFurnitureNormalizedXKey, furnitureNormalizedX_.value());
            services_.standardDefaults->setRecord(kFurniturePos2DKey, furniturePosition2D_.value().toJson());
        }
    }
    treeBallFamily().applyTreeImpact(landing.x, landing.bottom, kTreeDropImpact);
    if (playHapticCue) playHaptic(MacHapticCue::furnitureDrop, false);
    // A pet walking home was heading for the tree's old place. Dropping the walk and its leg lets
    // the motion loop choose the way again; a leap already under way is left alone.
    if (activity_.value().kind == K::returningToTree && locomotion_.moveLeg == PlaygroundMoveLeg::walk) {
        abortLocomotion(false);
        locomotion_.moveLeg.reset();
        kickMotionLoop();
    }
    reseatPetOnFurniture(true);
    handlePropSupportLost();
    markHitGeometryDirty();
    refreshExecutionPowerState();
}

// MARK: - Props

void PlaygroundWorld::propDragChanged(std::string_view propID, double dx, double dy) {
    const auto canvas = dragCanvas();
    if (!(canvas.width > kMinDragCanvasWidth)) return;
    const double t = now();
    lastFurnitureDragAt_ = t;
    // A move that names another prop starts afresh from that prop's own place.
    if (!propDragStart_ || propDragStart_->id != propID) {
        std::optional<MacPropPlacement> placement;
        for (auto& p : propPlacements()) {
            if (p.id == propID) placement = std::move(p);
        }
        propDragStart_ = PlaygroundPropDragStart{std::string(propID), propNormalizedX(propID, placement)};
        propDragStartBottomY_ = placement ? std::optional<double>(placement->rect.maxY()) : std::nullopt;
        treeBallFamily().stopPropWiggle(propID);
        commands_->closeTreeCard();
        refreshExecutionPowerState();
        startFurnitureDragWatchdog();
    }
    const Size size = propSize(propID);
    const double x = propDragStart_->normalizedX * canvas.width + dx;
    // A prop that was not placed has no recorded bottom, so its drag starts from the ground.
    const double b = propDragStartBottomY_.value_or(canvas.groundY()) + dy;
    const auto surfaces = cachedSupportSurfaces(propID, t, kDragSurfaceMaxAgeSeconds);
    const auto placement = PlaygroundPropDrag::snap(PlaygroundPropDrag::confinePropX(x, size.width, canvas), b, size,
                                                    propID, surfaces, canvas);
    const auto position =
        PlaygroundPropDrag::position(placement.x, placement.bottom, placement.support, canvas, currentScreenID());
    setDragSnapLine(placement.snapLine);
    // Changes only the selection in memory. It is saved once, by propDragEnded or
    // cancelActiveDrag.
    writePropPosition(propID, position);
}

void PlaygroundWorld::propDragEnded(bool playHapticCue) {
    if (!propDragStart_) return;
    // Copied before the reset below destroys the string it comes from.
    const std::string id = propDragStart_->id;
    propDragStart_.reset();
    propDragStartBottomY_.reset();
    setDragSnapLine(std::nullopt);
    clearDragCachedSupportSurfaces();

    std::optional<MacPropPlacement> placement;
    for (auto& p : propPlacements()) {
        if (p.id == id) placement = std::move(p);
    }
    // A prop without a placement has nothing to land, yet the selection is still saved and the
    // haptic still plays.
    if (placement) {
        const auto canvas = dragCanvas();
        const auto surfaces = supportSurfaces(id);
        const Size size = placement->rect.size;
        const double x = PlaygroundPropDrag::confinePropX(placement->rect.midX(), size.width, canvas);
        // A prop 120 wide on a canvas of 1000 may land with its centre between 68 and 932.
        const double margin = size.width / 2 + 8;
        const auto landing = PlaygroundPropDrag::land(x, placement->rect.maxY(), size, id, surfaces, canvas, margin,
                                                      std::max(canvas.width - margin, margin));
        writePropPosition(id, PlaygroundPropDrag::position(landing.x, landing.bottom, landing.support, canvas,
                                                           currentScreenID()));
        treeBallFamily().applyPropRecoil(id);
    }
    // Has to follow the landing, or the place in mid-air would be stored.
    if (!isBenchMode() && services_.standardDefaults) props_.value().save(*services_.standardDefaults);
    if (playHapticCue) playHaptic(MacHapticCue::furnitureDrop, false);
    const auto& session = propVisitSession();
    const auto& walk = locomotion_.groundWalk;
    // The walk is dropped only when it leads to this very prop and would end too far off. With the
    // rest point at 400, a walk ending at 385 is 15 away and starts over, while one ending at 390
    // goes on.
    if (activity_.value().kind == K::propVisit && session &&
        session->phase == PlaygroundPropVisitSession::Phase::walking && session->propID == id &&
        locomotion_.moveLeg == PlaygroundMoveLeg::walk && walk &&
        std::abs(session->restPoint.x - walk->finalX) > kVisitRewalkPt) {
        abortLocomotion(false);
        locomotion_.moveLeg.reset();
        kickMotionLoop();
    }
    handlePropSupportLost();
    markHitGeometryDirty();
    refreshExecutionPowerState();
}

// MARK: - Watchdog and cancellation

void PlaygroundWorld::endFurnitureDrag() {
    // Without a pointer service the answer is empty too, so nothing is let go here.
    const auto pointer = services_.pointer ? services_.pointer->query() : std::nullopt;
    // No answer from the display says nothing about the button: keep the drag.
    if (!pointer || (pointer->buttons & pointer::kLeftButton) != 0) return;
    const double t = now();
    // The button being up is not enough, as a last move may still be on its way. With ticks 0.05 s
    // apart, a drag silent since 0 survives the tick at 0.05 and ends at 0.10.
    if (furnitureDragStartNormalizedX_ && t - lastFurnitureDragAt_ > kFurnitureReleaseQuietSeconds) {
        // Raised by one for each drag that is ended here or cancelled. An end called directly
        // leaves the token as it is.
        dragResetToken_.set(dragResetToken_.value() + 1);
        furnitureDragEnded(false);
    }
    if (propDragStart_ && t - lastFurnitureDragAt_ > kFurnitureReleaseQuietSeconds) {
        dragResetToken_.set(dragResetToken_.value() + 1);
        propDragEnded(false);
    }
    // Despite the method's name, a pressed or scruffed pet is let go here too. Its quiet time runs
    // from its own stamp, not from the furniture's.
    const bool held = activity_.value().kind == K::scruffHeld;
    if (isPetPointerDown_ || held) {
        const double quiet = held ? kScruffReleaseQuietSeconds : kPetReleaseQuietSeconds;
        if (t - lastDragTouchAt_ > quiet) {
            dragResetToken_.set(dragResetToken_.value() + 1);
            touchFamily_->petDragEnded(petPos_.value(), false);
        }
    }
}

// Unlike the two methods that end a drag, this neither lands the piece nor sets off the tree's
// impact, the prop's recoil or a haptic.
void PlaygroundWorld::cancelActiveDrag() {
    touchFamily_->cancelHeadPurr();
    touch_.scruffDragHapticTracker = {};
    touch_.hasFiredImmediateReleaseForCurrentHold = false;
    // Taken before the resets below, because they decide at the end which places are stored.
    const bool treeDrag = furnitureDragStartNormalizedX_.has_value();
    const bool propDrag = propDragStart_.has_value();
    // With no drag open the token stays unchanged; only the purr and the two touch fields above
    // have been reset.
    if (!isPetPointerDown_ && activity_.value().kind != K::scruffHeld && !treeDrag && !propDrag) return;
    dragResetToken_.set(dragResetToken_.value() + 1);
    isPetPointerDown_ = false;
    touch_.didExceedDragSlop = false;
    furnitureDragStartNormalizedX_.reset();
    furnitureDragStartBottomY_.reset();
    propDragStart_.reset();
    propDragStartBottomY_.reset();
    setDragSnapLine(std::nullopt);
    clearDragCachedSupportSurfaces();
    furnitureDragWatchdog_.cancel();
    touch_.heldVelocity = {};
    touch_.pendingTransitArrivalReason.reset();
    // The piece stays where its last move put it, and that place is stored now (the moves
    // wrote nothing while the drag was open).
    if (!isBenchMode() && services_.standardDefaults) {
        Defaults& defaults = *services_.standardDefaults;
        if (treeDrag) {
            DefaultsBatch batch(defaults);
            defaults.setNumber(kFurnitureNormalizedXKey, furnitureNormalizedX_.value());
            defaults.setRecord(kFurniturePos2DKey, furniturePosition2D_.value().toJson());
        }
        if (propDrag) props_.value().save(defaults);
    }
    const auto kind = activity_.value().kind;
    // abortFall settles the pet in this case, and the return keeps the perch below from overriding
    // it.
    if (touch_.pendingDepartureResume && (kind == K::scruffHeld || kind == K::falling)) {
        abortFall();
        return;
    }
    // A scruffed pet would otherwise stay hanging with nothing holding it. It goes to the top
    // perch with its swing stopped. A falling pet without a pending departure is left to its fall.
    if (kind == K::scruffHeld) {
        setPetPos(homeSpotPoint());
        setSwingTilt(0);
        touch_.swingVelocity = 0;
        setActivity(K::perchedTop);
    }
}

}  // namespace nappaw
