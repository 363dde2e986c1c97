// The panel's hit check (the hit testing family): whether a point is over something of the
// pet's (the pet, the tree, a mat or accessory, a paper overlay), which rectangles take the
// pointer and which the pet's things cover, how eagerly to poll, and the predicates on the
// pet they share. The panel lets every other click through to the applications below.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

#include "desktop/BinaryHitSilhouette.hpp"
#include "desktop/PlaygroundSilhouetteCache.hpp"
#include "props/MacPropPlacement.hpp"
#include "props/MacPropStyle.hpp"
#include "world/WorldHub.hpp"
#include "world/hit/HitTesting.hpp"
#include "world/hit/PaperRects.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/presence/Presence.hpp"
#include "world/touch/Touch.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using Activity = PlaygroundActivity;

// Side of the pet's hit square, of the square at a moving pet's drawn point, and of the
// square a present pet covers in the overlay rects (bodies).
constexpr double kHitPetSquareBodies = 1.2;
constexpr double kHitMovingSquareBodies = 0.9;
constexpr double kHitOverlaySquareBodies = 1.15;
// The pet counts as on the floor line within this many points of it.
constexpr double kHitFloorLineTolerancePt = 14;
// Rects this narrow or low (points) take nothing.
constexpr double kHitMinSidePt = 1;
// The slip and the tree card take this much more than they draw in the interactive rects;
// the away note takes more, as it is drawn tilted.
constexpr double kHitCardMarginPt = 2;
constexpr double kHitNoteMarginXPt = 4;
constexpr double kHitNoteMarginYPt = 7;
constexpr double kHitCardRadiusPt = 22;

Rect squareAt(Point centre, double side) { return {centre.x - side / 2, centre.y - side / 2, side, side}; }

bool takesPointer(const Rect& r) { return r.width() > kHitMinSidePt && r.height() > kHitMinSidePt; }

}  // namespace

HitTesting::HitTesting(WorldHub& hub) : hub_(hub) {}

HitTesting::~HitTesting() = default;

// MARK: - Predicates on the pet

bool HitTesting::isPetOnFloorLineWhileMoving() const {
    if (!hub_.isPetHere()) return false;
    const Activity& a = hub_.activity().value();
    if (a.hasPayload() || a.kind == K::sedentaryStretchPrep) return false;
    if (hub_.locomotion().leap) return false;
    // No jump toward a window counts: only a walk onto a window top runs along the floor, and the
    // world keeps no approach of its own until window motion comes.
    const ActivityAnswer onFloorLine = activityTraits(a.kind).floorLineWhileMoving;
    if (onFloorLine != ActivityAnswer::depends) return onFloorLine == ActivityAnswer::yes;
    switch (a.kind) {
        case K::desktopIconStroll:
        case K::returningToTree: {
            const PlaygroundLocomotionState& locomotion = hub_.locomotion();
            const double y = locomotion.pendingGuidedHandoffTarget ? locomotion.pendingGuidedHandoffTarget->y
                                                                   : hub_.petPos().value().y;
            const double floorLine = hub_.floorY();
            if (std::abs(y - floorLine) <= kHitFloorLineTolerancePt) return true;
            return hub_.locomotion().groundWalk.has_value();
        }
        case K::propVisit:
            return hub_.propsFamily().propVisitSession() &&
                   hub_.propsFamily().propVisitSession()->phase == Props::PropVisitSession::Phase::walking;
        default: return false;
    }
}

bool HitTesting::isPetDrawnOnCanvas() const {
    const Point p = hub_.visibleFootPoint();
    const Size canvas = hub_.canvasSize().value();
    return p.x > 0 && p.x < canvas.width && p.y < canvas.height;
}

bool HitTesting::isPetHittable() const {
    if (hub_.isPlaygroundHidden() || hub_.isWaitingIncomingBeat().value()) return false;
    const Activity& a = hub_.activity().value();
    if (a.kind == K::scruffHeld) return true;
    // A pet walking out (or in) that the user may stop is grabbed where it is drawn.
    if (hub_.presenceFamily().interruptibleTransit()) return isPetDrawnOnCanvas();
    if (!hub_.isPetHere()) return false;
    if (a.hasPayload() || a.kind == K::sedentaryStretchPrep) return false;
    if (isPetOnFloorLineWhileMoving()) return isPetDrawnOnCanvas();
    if (hub_.locomotion().leap || hub_.locomotion().groundWalk) return false;
    // Only a pet sitting, dozing or walking on a row it perches on may be hit while interface
    // stepping; the world keeps no stepping session until those plays come, so none is.
    return activityTraits(a.kind).hittable;
}

Rect HitTesting::petHitRect() const { return squareAt(hub_.petPos().value(), kHitPetSquareBodies * hub_.petSize()); }

Rect HitTesting::cutPetHitRect() const {
    Rect r = petHitRect();
    if (hub_.activity().value().kind != K::windowPerched) return r;
    // Below the window top the pet is drawn behind nothing the user could mean.
    if (const auto& perch = hub_.activeWindowPerch(); perch && r.maxY() > perch->windowRect.minY()) {
        r.size.height = std::max(perch->windowRect.minY() - r.minY(), 0.0);
    }
    return r;
}

std::optional<Rect> HitTesting::movingPetSquare() const {
    const bool moving = hub_.presenceFamily().interruptibleTransit().has_value() ||
                        (isPetOnFloorLineWhileMoving() && hub_.locomotion().groundWalk.has_value());
    if (!moving) return std::nullopt;
    return squareAt(hub_.visibleFootPoint(), kHitMovingSquareBodies * hub_.petSize());
}

// MARK: - Silhouettes

void HitTesting::attachSilhouettes(PlaygroundSilhouetteCache& cache) {
    silhouettes_ = &cache;
    hitSilhouettes_.clear();
    hub_.markHitGeometryDirty();
}

bool HitTesting::silhouetteCellHit(Point p, Rect r, const BinaryHitSilhouette& silhouette) {
    const int columns = silhouette.gridWidth;
    const int rows = silhouette.gridHeight;
    if (columns <= 0 || rows <= 0) return false;
    // Fewer cells than the grid is bad data: it hits nowhere rather than read past the end.
    if (silhouette.cells.size() < static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) return false;
    const double u = (p.x - r.minX()) / r.width();
    const double v = (p.y - r.minY()) / r.height();
    if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1)) return false;  // a NaN fails here too
    const int column = std::clamp(static_cast<int>(u * columns), 0, columns - 1);
    const int row = std::clamp(static_cast<int>(v * rows), 0, rows - 1);
    return silhouette.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                            static_cast<std::size_t>(column)] != 0;
}

const BinaryHitSilhouette* HitTesting::treeHitSilhouette() const {
    if (!silhouettes_) return nullptr;
    const auto remembered = [this](std::string key, auto ask) -> const BinaryHitSilhouette* {
        auto at = hitSilhouettes_.find(key);
        if (at == hitSilhouettes_.end()) {
            std::optional<BinaryHitSilhouette> answer = ask();
            at = hitSilhouettes_
                     .emplace(std::move(key), answer ? std::make_shared<const BinaryHitSilhouette>(std::move(*answer))
                                                     : nullptr)
                     .first;
        }
        return at->second.get();
    };
    if (const auto style = hub_.resolvedTreeFurniture()) {
        const std::string& name = style->style.assetName;
        if (const auto* s = remembered("prop:" + name, [&] { return silhouettes_->propSilhouette(name); })) return s;
    }
    const MacFurnitureKind kind = hub_.furnitureKind();
    return remembered("furniture:" + std::to_string(static_cast<int>(kind)), [&] {
        return std::optional<BinaryHitSilhouette>(silhouettes_->furnitureSilhouette(kind));
    });
}

const BinaryHitSilhouette* HitTesting::placementHitSilhouette(const MacPropPlacement& placement) const {
    if (!silhouettes_) return nullptr;
    std::string key = "placement:" + placement.assetName;
    if (placement.customImagePath) key += "\n" + *placement.customImagePath;
    auto at = hitSilhouettes_.find(key);
    if (at == hitSilhouettes_.end()) {
        std::optional<BinaryHitSilhouette> answer = silhouettes_->propSilhouette(placement);
        at = hitSilhouettes_
                 .emplace(std::move(key),
                          answer ? std::make_shared<const BinaryHitSilhouette>(std::move(*answer)) : nullptr)
                 .first;
    }
    return at->second.get();
}

BinaryHitSilhouette HitTesting::furnitureHitSilhouette() const {
    if (const auto* s = treeHitSilhouette()) return *s;
    return {};
}

// MARK: - Hit test

std::optional<bool> HitTesting::treeSilhouetteHit(Point p, Rect tree) const {
    if (!silhouettes_) return std::nullopt;
    const auto* silhouette = treeHitSilhouette();
    return silhouette && silhouetteCellHit(p, tree, *silhouette);
}

bool HitTesting::tutorialSlipHitTest(Point p) const {
    const WandTutorial& tutorial = hub_.tutorialFamily();
    if (!tutorial.isShowingWandTutorial().value()) return false;
    const Rect slip = tutorial.tutorialSlipRenderedRect().value().value_or(hub_.paperRectsFamily().tutorialSlipRect());
    return Touch::roundedRectContainsPoint(p, slip.insetBy(-kHitCardMarginPt, -kHitCardMarginPt), kHitCardRadiusPt);
}

bool HitTesting::hitTest(Point p) const {
    if (hub_.isPlaygroundHidden()) return false;
    if (hub_.isWandActive() && hub_.activity().value().kind != K::scruffHeld) return false;
    if (isPetHittable()) {
        if (const auto square = movingPetSquare(); square && square->contains(p)) return true;
        if (cutPetHitRect().contains(p) && hub_.petSilhouetteHit(p)) return true;
    }
    // The tree: its picture's cells, or within reach of its ball.
    if (hub_.touchFamily().catTreeHitTest(p)) return true;
    for (const MacPropPlacement& placement : hub_.propsFamily().propPlacements()) {
        if (!placement.rect.contains(p)) continue;
        const BinaryHitSilhouette* silhouette = placementHitSilhouette(placement);
        // A prop without a silhouette takes its whole rect.
        if (!silhouette || silhouetteCellHit(p, placement.rect, *silhouette)) return true;
    }
    return tutorialSlipHitTest(p) || hub_.touchFamily().awayNoteHitTest(p) || hub_.touchFamily().hangTagHitTest(p);
}

std::vector<ArrivalHitShape> HitTesting::petArrivalShapes() const {
    // The pet's terms of hitTest() within the rects interactiveRects() gives it.
    if (hub_.isPlaygroundHidden() || !isPetHittable()) return {};
    if (hub_.isWandActive() && hub_.activity().value().kind != K::scruffHeld) return {};
    std::vector<ArrivalHitShape> shapes;
    if (const auto square = movingPetSquare()) shapes.push_back(ArrivalHitShape::filling(*square));
    const Rect pet = cutPetHitRect();
    if (!takesPointer(pet)) return shapes;
    if (!hub_.hasPetSilhouetteHitTest()) {
        shapes.push_back(ArrivalHitShape::filling(pet));
    } else if (auto picture = hub_.petSilhouetteArrivalShape()) {
        picture->clip = pet;
        shapes.push_back(std::move(*picture));
    }
    return shapes;
}

// MARK: - Rect lists

std::vector<Rect> HitTesting::interactiveRects() const {
    if (hub_.isPlaygroundHidden()) return {};
    if (hub_.isWandActive() && hub_.activity().value().kind != K::scruffHeld) return {};
    std::vector<Rect> rects;
    rects.push_back(hub_.catTreeRect());
    for (const MacPropPlacement& placement : hub_.propsFamily().propPlacements()) rects.push_back(placement.rect);
    if (isPetHittable()) {
        if (const Rect pet = cutPetHitRect(); takesPointer(pet)) rects.push_back(pet);
        if (const auto square = movingPetSquare()) rects.push_back(*square);
    }
    const WandTutorial& tutorial = hub_.tutorialFamily();
    const PaperRects& paper = hub_.paperRectsFamily();
    if (tutorial.isShowingWandTutorial().value()) {
        rects.push_back(tutorial.tutorialSlipRenderedRect().value()
                            .value_or(paper.tutorialSlipRect())
                            .insetBy(-kHitCardMarginPt, -kHitCardMarginPt));
    }
    if (paper.showsAwayNote()) {
        rects.push_back(paper.awayNoteRenderedRect().value().value_or(paper.awayNoteRect()).insetBy(-kHitNoteMarginXPt,
                                                                                                 -kHitNoteMarginYPt));
    }
    if (hub_.isShowingTreeCard().value()) {
        rects.push_back(
            paper.treeCardRenderedRect().value().value_or(paper.hangTagRect()).insetBy(-kHitCardMarginPt, -kHitCardMarginPt));
    }
    return rects;
}

std::vector<Rect> HitTesting::overlayRects() const {
    if (hub_.isPlaygroundHidden()) return {};
    std::vector<Rect> rects;
    rects.push_back(hub_.catTreeRect());
    for (const MacPropPlacement& placement : hub_.propsFamily().propPlacements()) rects.push_back(placement.rect);
    if (hub_.presenceFamily().isPetOnDesk()) {
        rects.push_back(squareAt(hub_.visibleFootPoint(), kHitOverlaySquareBodies * hub_.petSize()));
        if (const Rect pet = cutPetHitRect(); takesPointer(pet)) rects.push_back(pet);
    }
    const WandTutorial& tutorial = hub_.tutorialFamily();
    const PaperRects& paper = hub_.paperRectsFamily();
    if (tutorial.isShowingWandTutorial().value() || hub_.spokenLine().value()) {
        rects.push_back(tutorial.tutorialSlipRenderedRect().value().value_or(paper.tutorialSlipRect()));
    }
    if (paper.showsAwayNote()) rects.push_back(paper.awayNoteRenderedRect().value().value_or(paper.awayNoteRect()));
    if (hub_.isShowingTreeCard().value()) rects.push_back(paper.treeCardRenderedRect().value().value_or(paper.hangTagRect()));
    return rects;
}

// MARK: - Polling

bool HitTesting::needsEagerPointerPolling() const {
    if (hub_.isPlaygroundHidden()) return false;
    if (hub_.isActivelyDragging() || hub_.tutorialFamily().isShowingWandTutorial().value() ||
        hub_.isShowingTreeCard().value())
        return true;
    if (!hub_.presenceFamily().isPetOnDesk()) return false;
    return !hub_.isRestingQuietly();
}

}  // namespace nappaw
