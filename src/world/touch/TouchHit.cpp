// What lies under a canvas point: the pet's body, its head (pat and rub zones), the away
// note, the tree card, the cat tree and the paper cards; and the secondary click.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string_view>

#include "characters/CharacterDirector.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/WorldHub.hpp"
#include "world/hit/HitTesting.hpp"
#include "world/hit/PaperRects.hpp"
#include "world/commands/Commands.hpp"
#include "world/presence/Presence.hpp"
#include "world/props/TreeBall.hpp"
#include "world/touch/Touch.hpp"

namespace nappaw {

namespace {

using Activity = PlaygroundActivity;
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

bool Touch::roundedRectContainsPoint(Point p, Rect rect, double radius) {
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

PetReference petReference(WorldHub& world) {
    const bool moving = world.presenceFamily().interruptibleTransit().has_value() ||
                        (isFurnitureSpot(world.activity().value().kind) && world.locomotion().groundWalk);
    if (moving) return {world.visibleFootPoint(), true};
    return {world.petPos().value(), false};
}

}  // namespace

bool Touch::petHitTest(Point p) const {
    if (!hub_.hitTestingFamily().isPetHittable()) return false;
    const double body = hub_.petSize();
    const PetReference ref = petReference(hub_);
    if (ref.isVisiblePoint) {
        const double side = kMovingPetSquareBodies * body;
        if (Rect(ref.point.x - side / 2, ref.point.y - side / 2, side, side).contains(p)) return true;
    }
    if (!hub_.hitTestingFamily().cutPetHitRect().contains(p)) return false;
    return hub_.petSilhouetteHit(p);
}

bool Touch::isHeadPatPoint(Point p) const {
    const double body = hub_.petSize();
    const Point c = petReference(hub_).point;
    return std::abs(p.x - c.x) < hub_.services().params.value("headPatHalfWidthBodies") * body &&
           p.y >= c.y - kHeadPatTopBodies * body &&
           p.y <= c.y + kFeetBelowCentreBodies * body - hub_.services().params.value("headPatMinHeightBodies") * body;
}

bool Touch::isHeadRubPoint(Point p) const {
    if (!hub_.hitTestingFamily().isPetHittable() || hub_.director().presence().value() == PelkoPresence::dozing ||
        hub_.presenceFamily().interruptibleTransit()) {
        return false;
    }
    const Activity& a = hub_.activity().value();
    if (a.hasPayload() || a.kind == K::sedentaryStretchPrep) return false;
    const double body = hub_.petSize();
    const Point c = petReference(hub_).point;
    return std::abs(p.x - c.x) <= kHeadRubHalfWidthBodies * body && p.y >= c.y - kHeadRubTopBodies * body &&
           p.y <= c.y - kHeadRubBottomBodies * body;
}

// MARK: - Paper and furniture

bool Touch::awayNoteHitTest(Point p) const {
    const PaperRects& paper = hub_.paperRectsFamily();
    if (!paper.showsAwayNote()) return false;
    const Rect rect = grown(paper.awayNoteRenderedRect().value().value_or(paper.awayNoteRect()), kCardMarginPt);
    if (hub_.hasPropImage(kHandwrittenNoteImage)) {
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

bool Touch::hangTagHitTest(Point p) const {
    if (!hub_.isShowingTreeCard().value()) return false;
    const PaperRects& paper = hub_.paperRectsFamily();
    const Rect rect = grown(paper.treeCardRenderedRect().value().value_or(paper.hangTagRect()), kCardMarginPt);
    return roundedRectContainsPoint(p, rect, kCardRadiusPt);
}

bool Touch::catTreeHitTest(Point p) const {
    const Rect r = hub_.catTreeRect();
    if (r.width() <= 1 || r.height() <= 1 || !r.contains(p)) return false;
    if (const auto silhouette = hub_.hitTestingFamily().treeSilhouetteHit(p, r)) {
        // The standing furniture's picture, as the panel's hit check reads it.
        if (*silhouette) return true;
        return hub_.treeBallFamily().isNearTreeBall(p.x, p.y);
    }
    const double u = (p.x - r.minX()) / r.width();
    const double v = (p.y - r.minY()) / r.height();
    const PlaygroundTreeHitMask mask = catTreeHitMask ? catTreeHitMask() : PlaygroundTreeHitMask{};
    // A mask with fewer cells than its grid is not trusted.
    const bool usable =
        mask.columns > 0 && mask.rows > 0 &&
        mask.cells.size() >= static_cast<std::size_t>(mask.columns) * static_cast<std::size_t>(mask.rows);
    if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1) || !usable) return hub_.treeBallFamily().isNearTreeBall(p.x, p.y);
    const int column = std::clamp(static_cast<int>(std::floor(u * mask.columns)), 0, mask.columns - 1);
    const int row = std::clamp(static_cast<int>(std::floor(v * mask.rows)), 0, mask.rows - 1);
    if (mask.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(mask.columns) +
                   static_cast<std::size_t>(column)] != 0) {
        return true;
    }
    return hub_.treeBallFamily().isNearTreeBall(p.x, p.y);
}

bool Touch::isOverOverlayCard(Point p) const {
    return hub_.hitTestingFamily().tutorialSlipHitTest(p) || awayNoteHitTest(p) || hangTagHitTest(p);
}

bool Touch::handleSecondaryClick(Point p) {
    if (hub_.isPlaygroundHidden() || !hub_.idleMonitor().isScreenAvailable() || hub_.isWandActive()) return false;
    if (hangTagHitTest(p)) return true;  // the card handles its own controls
    if (awayNoteHitTest(p)) {
        hub_.commandsFamily().openTreeCard();
        return true;
    }
    if (petHitTest(p)) {
        hub_.commandsFamily().closeTreeCard();
        return false;
    }
    if (catTreeHitTest(p)) {
        hub_.commandsFamily().openTreeCard();
        return true;
    }
    hub_.commandsFamily().closeTreeCard();
    return false;
}

}  // namespace nappaw
