// The chosen mat and accessories as rectangles on the canvas, the jumps into and out of them,
// the mask of the prop the pet sits in, and the world's answer to a changed selection.
#include <algorithm>
#include <cmath>

#include "props/MacFurnitureLayout.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropEnclosureClip.hpp"
#include "props/MacPropPlacement.hpp"
#include "props/MacPropSelection.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/props/PlaygroundPropEnclosurePhase.hpp"
#include "world/props/Props.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/presence/Presence.hpp"
#include "world/props/TreeBall.hpp"

namespace nappaw {

namespace {

// A prop stands this far inside both canvas edges and below the canvas top.
constexpr double kPropPlacementEdgeInsetPt = 8;
// The pet jumps into a prop with this much room over its rim.
constexpr double kPropVaultClearancePt = 12;
// Narrower canvases show no props: nothing would fit beside the tree.
constexpr double kPropPlacementMinCanvasWidth = 100;
// While the pet drops into a prop, the part of it above this height (U) still shows.
constexpr double kPropEnclosureRaisedOccluderTopU = 0.54;
// During a prop drag the panel's hit geometry follows at most this often.
constexpr double kPropDragHitRefreshSeconds = 1.0 / 30;
// A prop moved by less than this leaves a resting pet where it is.
constexpr double kPropRestPointSlopPt = 0.5;
// A walk toward a moved prop turns round only when the prop is further than this.
constexpr double kPropWalkTurnPt = 12;
// The pet's centre stands this many bodies above its feet.
constexpr double kPetCentreAboveFeetBodies = 0.44;

// The rectangle of a prop of that size at its saved place, its bottom `lift` above the ground.
Rect propPlacementRect(Size size, const MacPropPosition2D& position, double canvasWidth, double groundY) {
    const double w = size.width;
    const double h = size.height;
    const double m = w / 2 + kPropPlacementEdgeInsetPt;
    const double hi = std::max(canvasWidth - m, m);
    const double x = position.normalizedX * canvasWidth;
    // A place that is not a number stands at the left edge, as the tree's does.
    const double centerX = std::isnan(x) ? m : std::min(hi, std::max(x, m));
    const double maxLift = groundY - h - kPropPlacementEdgeInsetPt;
    const double b = position.bottomOffsetPt;
    double lift = 0;
    if (maxLift >= 0 && b >= 0) lift = std::min(b, maxLift);  // false for NaN: on the ground
    return {centerX - w / 2, groundY - lift - h, w, h};
}

}  // namespace

std::vector<MacPropPlacement> Props::propPlacements() const {
    std::vector<MacPropPlacement> placements;
    if (hub_.furnitureKind() != MacFurnitureKind::catTree) return placements;
    const Size canvas = hub_.canvasSize().value();
    if (!(canvas.width > kPropPlacementMinCanvasWidth)) return placements;
    const double groundY = MacFurnitureLayout::groundY(canvas.height);
    const MacPropSelection& selection = hub_.props().value();
    const MacPropCatalog& catalog = hub_.propCatalog();
    const auto loads = [this](const MacPropStyle& style) {
        return hub_.hasPropPicture(style.assetName, style.customImagePath);
    };
    if (selection.matID && *selection.matID != MacPropSelection::kNoMat) {
        const MacMatStyle mat = catalog.matStyle(*selection.matID).value_or(catalog.defaultMatStyle());
        if (loads(mat.style)) {
            const MacPropPosition2D position = selection.resolvedMatPosition();
            placements.push_back(MacPropPlacement{
                .id = mat.style.id,
                .assetName = mat.style.assetName,
                .rect = propPlacementRect(mat.style.size, position, canvas.width, groundY),
                .rest = mat.rest,
                .isMat = true,
                .customImagePath = mat.style.customImagePath,
                .supportKind = position.surfaceKind,
            });
        }
    }
    for (const std::string& id : selection.accessoryIDs) {
        const auto accessory = catalog.accessoryStyle(id);
        if (!accessory || !loads(accessory->style)) continue;
        const MacPropPosition2D position = selection.resolvedAccessoryPosition(id, catalog);
        placements.push_back(MacPropPlacement{
            .id = accessory->style.id,
            .assetName = accessory->style.assetName,
            .rect = propPlacementRect(accessory->style.size, position, canvas.width, groundY),
            .rest = accessory->rest,
            .isMat = false,
            .customImagePath = accessory->style.customImagePath,
            .supportKind = position.surfaceKind,
        });
    }
    return placements;
}

std::optional<MacPropVaultPlan> Props::propVaultPlan(std::string_view propID, MacPropVaultDirection direction,
                                                     const MacPropRest& rest) const {
    const auto placements = propPlacements();
    const auto it = std::ranges::find(placements, propID, &MacPropPlacement::id);
    if (it == placements.end()) return std::nullopt;
    const auto definition = hub_.propCatalog().definition(propID);
    return MacPropVaultPlan::make(propID, definition ? &*definition : nullptr, direction, it->rect,
                                  rest.frontCoverFraction, hub_.petSize(), kPropVaultClearancePt);
}

bool Props::isAwaitingPropExitVaultClip() const {
    if (hub_.activity().value().kind != PlaygroundActivity::Kind::propVisit) return false;
    if (!propVisitSession() || propVisitSession()->phase != PropVisitSession::Phase::exiting) return false;
    const auto& plan = hub_.locomotion().leapVaultPlan;
    const auto& guided = hub_.locomotion().leapGuidedFullClip;
    if (!plan || plan->direction != MacPropVaultDirection::exit || !guided) return false;
    const auto playhead = hub_.clipStage().livePlayhead();
    return !playhead || !playhead->clip || playhead->clip->id != guided->clip;
}

std::optional<PlaygroundPropEnclosurePhase> Props::propEnclosurePhase(bool wholeTransition) const {
    using Phase = PropVisitSession::Phase;
    const auto& session = propVisitSession();
    if (!session || !(session->rest.frontCoverFraction > 0)) return std::nullopt;
    PlaygroundPropEnclosurePhase answer{.propID = session->propID, .rest = session->rest};
    const auto& plan = hub_.locomotion().leapVaultPlan;
    const auto& guided = hub_.locomotion().leapGuidedFullClip;
    const auto playhead = hub_.clipStage().livePlayhead();
    const std::optional<std::string_view> shownClip =
        playhead && playhead->clip ? std::optional<std::string_view>(playhead->clip->id) : std::nullopt;
    switch (session->phase) {
        case Phase::descending: return std::nullopt;
        case Phase::walking: {
            answer.phase = MacPropEnclosureTransitionPhase::enteringProp;
            if (hub_.locomotion().moveLeg != PlaygroundMoveLeg::leap) return std::nullopt;
            if (wholeTransition || !plan) return answer;
            switch (plan->direction) {
                case MacPropVaultDirection::enter: {
                    if (!guided || !shownClip || *shownClip != guided->clip) return std::nullopt;
                    const double f = playhead->frame;
                    const auto t = static_cast<double>(guided->touchdownFrame);
                    const auto e = static_cast<double>(guided->endFrame);
                    // Not inside yet until a little after touchdown; the rim stays low a while longer.
                    if (f < std::min(t + 6, std::max(e - 16, t))) return std::nullopt;
                    if (f < std::min(t + 24, std::max(e - 12, t))) answer.raiseOccluder = true;
                    return answer;
                }
                case MacPropVaultDirection::exit: return answer;
            }
            return answer;
        }
        case Phase::resting:
            answer.phase = MacPropEnclosureTransitionPhase::restingInProp;
            return answer;
        case Phase::exiting: {
            answer.phase = MacPropEnclosureTransitionPhase::exitingProp;
            if (!plan || plan->direction != MacPropVaultDirection::exit) return answer;
            const bool awaiting = isAwaitingPropExitVaultClip();
            if (!wholeTransition) {
                if (!awaiting) return std::nullopt;
                if (guided) {
                    answer.raiseOccluder =
                        MacPropEnclosureClip::isPostureTransitionClip(shownClip, std::string_view(guided->clip));
                }
            } else if (awaiting) {
                answer.skipContainment = true;
            } else if (guided && shownClip && *shownClip == guided->clip) {
                answer.skipContainment = static_cast<double>(guided->liftoffFrame) > playhead->frame;
            }
            return answer;
        }
    }
    return std::nullopt;
}

std::optional<MacPropEnclosureClip> Props::propEnclosureClip(bool reduceMotion, bool wholeTransition) const {
    if (hub_.activity().value().kind != PlaygroundActivity::Kind::propVisit) return std::nullopt;
    const auto phase = propEnclosurePhase(wholeTransition);
    if (!phase) return std::nullopt;
    const auto occluder = phase->rest.normalizedOccluder();
    if (!occluder) return std::nullopt;
    const auto placements = propPlacements();
    const auto placement = std::ranges::find(placements, phase->propID, &MacPropPlacement::id);
    if (placement == placements.end()) return std::nullopt;
    OccupiedPropWiggleTransform transform = OccupiedPropWiggleTransform::identity;
    double sink = 0;
    if (!reduceMotion) {
        const auto& sinks = hub_.treeBallFamily().propRecoilOffsets().value();
        if (const auto it = sinks.find(phase->propID); it != sinks.end()) sink = it->second;
        const auto& wiggles = hub_.treeBallFamily().propWiggleTransforms().value();
        if (const auto it = wiggles.find(phase->propID); it != wiggles.end()) transform = it->second;
    }
    MacPropEnclosureClip clip{.propID = phase->propID,
                              .propRect = placement->rect,
                              .normalizedOccluder = *occluder,
                              .tiltDegrees = transform.tiltDegrees,
                              .pivotAnchorX = transform.pivotAnchorX,
                              .pivotAnchorY = transform.pivotAnchorY,
                              .offsetX = transform.offsetX,
                              .sinkY = sink};
    if (!phase->skipContainment && !clip.contains(hub_.renderedFootPoint(), phase->phase)) return std::nullopt;
    return phase->raiseOccluder ? clip.withOccluderTop(kPropEnclosureRaisedOccluderTopU) : clip;
}

void Props::propsDidChange(const MacPropSelection& from) {
    const double now = hub_.services().runLoop.uptimeSeconds();
    if (propDragStart()) {
        // A drag changes the selection on every pointer move; the panel needs no more.
        if (now - lastPropHitDirtyAt_ >= kPropDragHitRefreshSeconds) {
            hub_.markHitGeometryDirty();
            lastPropHitDirtyAt_ = now;
        }
    } else {
        hub_.markHitGeometryDirty();
    }

    const MacPropSelection& selection = hub_.props().value();
    const auto followVisitedProp = [this](const MacPropSelection& selection) {
        const std::string propID = propVisitSession()->propID;
        const bool chosen = selection.matID == propID || std::ranges::find(selection.accessoryIDs, propID) !=
                                                             selection.accessoryIDs.end();
        if (!chosen) {
            // Gone from under the pet: no jump out of a prop that is no longer drawn.
            leavePropVisit(true, false);
            return;
        }
        const auto placements = propPlacements();
        const auto placement = std::ranges::find(placements, propID, &MacPropPlacement::id);
        if (placement == placements.end() || !placement->rest) return;
        const Point restPoint{
            placement->rect.midX(),
            placement->rect.maxY() - kPetCentreAboveFeetBodies * hub_.petSize() - placement->rest->lift};
        PropVisitSession& session = *propVisitSession();
        if (!(std::abs(restPoint.x - session.restPoint.x) > kPropRestPointSlopPt ||
              std::abs(restPoint.y - session.restPoint.y) > kPropRestPointSlopPt)) {
            return;
        }
        session.restPoint = restPoint;
        switch (session.phase) {
            case PropVisitSession::Phase::walking: {
                const auto& walk = hub_.locomotion().groundWalk;
                const double petX = hub_.petPos().value().x;
                if (hub_.locomotion().moveLeg == PlaygroundMoveLeg::walk && walk &&
                    walk->leftward != (petX > restPoint.x) && std::abs(restPoint.x - petX) > kPropWalkTurnPt) {
                    // Heading away from where the prop is now: stop, and the visit walks again.
                    hub_.abortLocomotion(false);
                    hub_.locomotion().moveLeg.reset();
                    hub_.kickMotionLoop();
                }
                break;
            }
            case PropVisitSession::Phase::resting: hub_.setPetPos(restPoint); break;
            case PropVisitSession::Phase::descending:
            case PropVisitSession::Phase::exiting: break;
        }
    };
    if (hub_.activity().value().kind == PlaygroundActivity::Kind::propVisit && propVisitSession()) {
        followVisitedProp(selection);
    }

    if (from.treeID == selection.treeID) return;
    const auto tree = hub_.furnitureKind() == MacFurnitureKind::catTree ? hub_.resolvedTreeFurniture() : nullptr;
    if (tree && tree->noBallAssetName && tree->ballAssetName && tree->ballPivot && tree->ballRestCenter) {
        // The new tree has a ball too: it keeps swinging, only the stroke in progress is dropped.
        hub_.touch().treeBallBrushDetector = TreeBallBrushDetector{};
    } else {
        hub_.treeBallFamily().resetTreeBall();
    }
    hub_.presenceFamily().snapPetToFurniture(false);
    const PlaygroundActivity::Kind kind = hub_.activity().value().kind;
    if (kind == PlaygroundActivity::Kind::perchedTop || kind == PlaygroundActivity::Kind::perchedMid ||
        kind == PlaygroundActivity::Kind::scratchingPost) {
        hub_.pulseSettleSquash();
    }
}

}  // namespace nappaw
