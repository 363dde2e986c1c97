/*
 * Works out the geometry of one leap into or out of a prop. The builder takes the first edge,
 * entrance and occluder anchors from the definition, turns the rim fraction into a canvas height,
 * and derives the apex, jump height and side offsets from that height, the pet's size and the
 * clearance. Nothing is kept between calls.
 */
#include "props/MacPropVaultPlan.hpp"

#include <algorithm>
#include <cmath>

#include "props/MacPropDefinition.hpp"

namespace nappaw {

namespace {

// Not-a-number clamps to the lower bound.
double clampRimU(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

bool isTopEntrance(const MacPropAnchor* entrance) { return entrance && entrance->direction == "top"; }

}  // namespace

std::string_view rawValue(MacPropVaultDirection direction) { return caseName(direction); }

std::optional<MacPropVaultDirection> macPropVaultDirectionFromRawValue(std::string_view text) {
    for (const auto direction : {MacPropVaultDirection::enter, MacPropVaultDirection::exit}) {
        if (rawValue(direction) == text) return direction;
    }
    return std::nullopt;
}

double MacPropVaultPlan::rimFraction(const MacPropAnchor* edge, const MacPropAnchor* occluder,
                                     const MacPropAnchor* entrance, double frontCoverFraction) {
    if (edge) return clampRimU(edge->y2 ? (edge->y + *edge->y2) / 2 : edge->y, 0.05, 0.95);
    if (occluder) return clampRimU(occluder->y, 0.05, 0.95);
    if (isTopEntrance(entrance)) return clampRimU(entrance->y, 0.05, 0.95);
    return clampRimU(1 - frontCoverFraction, 0.08, 0.92);
}

std::optional<MacPropVaultPlan> MacPropVaultPlan::make(std::string_view propID, const MacPropDefinition* definition,
                                                       MacPropVaultDirection direction, const Rect& propRect,
                                                       double frontCoverFraction, double petSize, double clearance) {
    const MacPropAnchor* edge = definition ? definition->firstAnchor(MacPropAnchorKind::edge) : nullptr;
    const MacPropAnchor* entrance = definition ? definition->firstAnchor(MacPropAnchorKind::entrance) : nullptr;
    const MacPropAnchor* occluder = definition ? definition->firstAnchor(MacPropAnchorKind::occluder) : nullptr;

    // Written as a negated test so that a not-a-number cover counts as no cover. An occluder alone
    // doesn't qualify, though it can still set the rim once another condition lets the prop
    // through.
    if (!(frontCoverFraction > 0) && !edge && !isTopEntrance(entrance)) return std::nullopt;
    const double w = propRect.width(), h = propRect.height();
    if (!(w > 10) || !(h > 10) || !(petSize > 10)) return std::nullopt;

    const double s = petSize, c = clearance;
    MacPropVaultPlan plan;
    plan.propID = std::string(propID);
    plan.direction = direction;
    plan.propRect = propRect;
    plan.rimCanvasY = propRect.minY() + h * rimFraction(edge, occluder, entrance, frontCoverFraction);
    plan.entranceCanvasPoint = entrance ? Point{propRect.minX() + w * entrance->x, propRect.minY() + h * entrance->y}
                                        : Point{propRect.midX(), plan.rimCanvasY};
    // With a 100 by 100 prop at the origin, cover 0.6, no definition, pet 100 and clearance 10,
    // the rim is at 40 and the rise is 60. The apex foot is min(40, 30, 100 − 70) = 30.
    const double rise = std::max(propRect.maxY() - plan.rimCanvasY, 24.0);
    // Smaller y is higher: the apex clears the rim and the prop's bottom, and never sinks
    // below the entrance.
    plan.apexFootY = std::min({plan.entranceCanvasPoint.y, plan.rimCanvasY - c,
                               propRect.maxY() - std::max(c + rise, 0.52 * s)});
    plan.apexPetCenterY = plan.apexFootY - 0.44 * s;
    plan.effectiveJumpHeightPt = std::max(rise, 0.65 * s);
    // Half the prop plus part of the pet, but never less than most of a pet's size, so a narrow
    // prop still leaves room. In the same example: max(86, 94) = 94 to enter and max(82, 85) = 85
    // to land.
    plan.enterStagingOffsetX = std::max(w / 2 + 0.36 * s, 0.94 * s);
    plan.exitLandingOffsetX = std::max(w / 2 + 0.32 * s, 0.85 * s);
    return plan;
}

}  // namespace nappaw
