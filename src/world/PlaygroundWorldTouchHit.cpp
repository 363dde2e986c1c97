// What lies under a canvas point: the pet's body, its head (pat and rub zones), the away
// note, the tree card, the cat tree and the paper cards; and the secondary click.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "characters/CharacterDirector.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/presence/Presence.hpp"
#include "world/props/TreeBall.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// Side of the square a walking or departing pet is hit in (bodies).
constexpr double kMovingPetSquareBodies = 0.9;
// The pet's feet lie this far below its centre; the head pat reaches this far above it (bodies).
constexpr double kFeetBelowCentreBodies = 0.44;
constexpr double kHeadPatTopBodies = 0.62;
// The head-rub zone around the centre (bodies).
constexpr double kHeadRubHalfWidthBodies = 0.52;
constexpr double kHeadRubTopBodies = 0.68;
constexpr double kHeadRubBottomBodies = 0.05;
// Paper cards take this much more than they draw (points), with these corner radii.
constexpr double kCardMarginPt = 2;
constexpr double kCardRadiusPt = 22;
constexpr double kNoteRadiusPt = 6;
// Without its handwritten picture the away note is drawn as paper tilted by this much.
constexpr double kNoteTiltDegrees = 3.5;
constexpr std::string_view kHandwrittenNoteImage = "MacPaperNoteHandwritten";

Rect grown(Rect r, double by) { return r.insetBy(-by, -by); }

}  // namespace

bool PlaygroundWorld::roundedRectContainsPoint(Point p, Rect rect, double radius) {
    if (!rect.contains(p)) return false;
    const double r = std::min(std::min(rect.width(), rect.height()) / 2, radius);
    if (r <= 0) return true;
    const double cx = std::min(rect.maxX() - r, std::max(p.x, rect.minX() + r));
    const double cy = std::min(rect.maxY() - r, std::max(p.y, rect.minY() + r));
    return std::hypot(p.x - cx, p.y - cy) <= r;
}

// MARK: - The pet

namespace {

// The point the body, pat and rub tests measure from, and whether it is the drawn point
// of a pet that moves by itself (walking in or out, or away from its spot).
struct PetReference {
    Point point;
    bool isVisiblePoint = false;
};

PetReference petReference(const PlaygroundWorld& world) {
    const bool moving = world.presenceFamily().interruptibleTransit().has_value() ||
                        (isFurnitureSpot(world.activity().value().kind) && world.locomotion().groundWalk);
    if (moving) return {world.visibleFootPoint(), true};
    return {world.petPos().value(), false};
}

}  // namespace

bool PlaygroundWorld::petHitTest(Point p) const {
    if (!isPetHittable()) return false;
    const double body = petSize();
    const PetReference ref = petReference(*this);
    if (ref.isVisiblePoint) {
        const double side = kMovingPetSquareBodies * body;
        if (Rect(ref.point.x - side / 2, ref.point.y - side / 2, side, side).contains(p)) return true;
    }
    if (!cutPetHitRect().contains(p)) return false;
    return !petSilhouetteHitTest || petSilhouetteHitTest(p);
}

bool PlaygroundWorld::isHeadPatPoint(Point p) const {
    const double body = petSize();
    const Point c = petReference(*this).point;
    return std::abs(p.x - c.x) < services_.params.value("headPatHalfWidthBodies") * body &&
           p.y >= c.y - kHeadPatTopBodies * body &&
           p.y <= c.y + kFeetBelowCentreBodies * body - services_.params.value("headPatMinHeightBodies") * body;
}

bool PlaygroundWorld::isHeadRubPoint(Point p) const {
    if (!isPetHittable() || director_->presence().value() == PelkoPresence::dozing ||
        presenceFamily().interruptibleTransit()) {
        return false;
    }
    const Activity& a = activity_.value();
    if (a.hasPayload() || a.kind == K::sedentaryStretchPrep) return false;
    const double body = petSize();
    const Point c = petReference(*this).point;
    return std::abs(p.x - c.x) <= kHeadRubHalfWidthBodies * body && p.y >= c.y - kHeadRubTopBodies * body &&
           p.y <= c.y - kHeadRubBottomBodies * body;
}

// MARK: - Paper and furniture

bool PlaygroundWorld::awayNoteHitTest(Point p) const {
    if (!showsAwayNote()) return false;
    const Rect rect = grown(awayNoteRenderedRect_.value().value_or(awayNoteRect()), kCardMarginPt);
    if (macPropImage && macPropImage(kHandwrittenNoteImage, std::nullopt)) {
        return roundedRectContainsPoint(p, rect, kNoteRadiusPt);
    }
    // Drawn as tilted paper: the point turns with it about the note's centre.
    const double angle = kNoteTiltDegrees * std::numbers::pi / 180;
    const Point c = rect.center();
    const double dx = p.x - c.x;
    const double dy = p.y - c.y;
    const Point turned{c.x + dx * std::cos(angle) - dy * std::sin(angle),
                       c.y + dx * std::sin(angle) + dy * std::cos(angle)};
    return roundedRectContainsPoint(turned, rect, kNoteRadiusPt);
}

bool PlaygroundWorld::hangTagHitTest(Point p) const {
    if (!isShowingTreeCard_.value()) return false;
    const Rect rect = grown(treeCardRenderedRect_.value().value_or(hangTagRect()), kCardMarginPt);
    return roundedRectContainsPoint(p, rect, kCardRadiusPt);
}

bool PlaygroundWorld::catTreeHitTest(Point p) const {
    const Rect r = catTreeRect();
    if (r.width() <= 1 || r.height() <= 1 || !r.contains(p)) return false;
    if (silhouettes_) {
        // The standing furniture's picture, as the panel's hit check reads it.
        if (const auto* silhouette = treeHitSilhouette(); silhouette && silhouetteCellHit(p, r, *silhouette)) return true;
        return treeBallFamily().isNearTreeBall(p.x, p.y);
    }
    const double u = (p.x - r.minX()) / r.width();
    const double v = (p.y - r.minY()) / r.height();
    const PlaygroundTreeHitMask mask = catTreeHitMask ? catTreeHitMask() : PlaygroundTreeHitMask{};
    // A mask with fewer cells than its grid is not trusted.
    const bool usable =
        mask.columns > 0 && mask.rows > 0 &&
        mask.cells.size() >= static_cast<std::size_t>(mask.columns) * static_cast<std::size_t>(mask.rows);
    if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1) || !usable) return treeBallFamily().isNearTreeBall(p.x, p.y);
    const int column = std::clamp(static_cast<int>(std::floor(u * mask.columns)), 0, mask.columns - 1);
    const int row = std::clamp(static_cast<int>(std::floor(v * mask.rows)), 0, mask.rows - 1);
    if (mask.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(mask.columns) +
                   static_cast<std::size_t>(column)] != 0) {
        return true;
    }
    return treeBallFamily().isNearTreeBall(p.x, p.y);
}

bool PlaygroundWorld::isOverOverlayCard(Point p) const {
    return tutorialSlipHitTest(p) || awayNoteHitTest(p) || hangTagHitTest(p);
}

bool PlaygroundWorld::handleSecondaryClick(Point p) {
    if (isPlaygroundHidden() || !isScreenAvailable() || isWandActive()) return false;
    if (hangTagHitTest(p)) return true;  // the card handles its own controls
    if (awayNoteHitTest(p)) {
        openTreeCard();
        return true;
    }
    if (petHitTest(p)) {
        closeTreeCard();
        return false;
    }
    if (catTreeHitTest(p)) {
        openTreeCard();
        return true;
    }
    closeTreeCard();
    return false;
}

}  // namespace nappaw
