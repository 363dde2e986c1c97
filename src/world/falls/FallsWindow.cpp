// The surfaces a falling pet lands on (the floor, the furniture, the window perched on, the
// props) and the loss of a window perch (closed, gone, shaken off) that starts a fall.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Text.hpp"
#include "props/MacFurnitureKind.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropPlacement.hpp"
#include "props/MacPropStyle.hpp"
#include "props/OccupiedPropWiggleEngine.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/WorldHub.hpp"
#include "world/falls/Falls.hpp"
#include "world/props/TreeBall.hpp"
#include "world/shadow/ContactShadow.hpp"
#include "world/touch/Touch.hpp"
#include "world/props/Props.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// The pet's centre is this far (bodies) above the feet; the floor line lies this far above
// the canvas bottom, and never above this y.
constexpr double kFallSurfaceFeetBelowBodies = 0.44;
constexpr double kFallSurfaceFloorInsetPt = 14;
constexpr double kFallSurfaceLeastFloorLinePt = 120;
// Tree and bed surfaces without a style: the top's span (fractions of the furniture's width);
// the bed's inset on each side; a middle perch this close to the top is no perch of its own.
constexpr double kFallSurfaceDefaultTopSpanLower = 0.18;
constexpr double kFallSurfaceDefaultTopSpanUpper = 0.82;
constexpr double kFallSurfaceBedInsetFraction = 0.12;
constexpr double kFallSurfaceDistinctMidPerchPt = 20;
// A prop's surface span without an anchor (fractions of its width); prop surfaces stay this far
// above the canvas bottom and never above this y.
constexpr double kFallSurfaceDefaultPropSpanLower = 0.14;
constexpr double kFallSurfaceDefaultPropSpanUpper = 0.86;
constexpr double kFallSurfacePropBottomInsetPt = 4;
constexpr double kFallSurfacePropLeastY = 80;
// The shake-off line is said at most once in this many seconds.
constexpr double kShakeOffLineSpacingSeconds = 40;

}  // namespace

// MARK: - Surfaces

std::vector<InteractionSurface> Falls::fallLandingSurfaces() const {
    std::vector<InteractionSurface> surfaces;
    const double s = hub_.petSize();
    const Size canvas = hub_.canvasSize().value();
    const double groundLine = std::max(canvas.height - kFallSurfaceFloorInsetPt, kFallSurfaceLeastFloorLinePt);
    surfaces.push_back({"floor", 0, std::max(canvas.width, 1.0), groundLine, false});

    const Rect furniture = hub_.catTreeRect();
    const double sink = hub_.treeBallFamily().treeRecoilSinkY().value();
    const double homeSurfaceY = hub_.homeSpotPoint().y + kFallSurfaceFeetBelowBodies * s + sink;
    switch (hub_.furnitureKind()) {
        case MacFurnitureKind::dogBed:
        case MacFurnitureKind::cushion:
            surfaces.push_back({"furniture.bed", furniture.minX() + kFallSurfaceBedInsetFraction * furniture.width(),
                                furniture.maxX() - kFallSurfaceBedInsetFraction * furniture.width(), homeSurfaceY,
                                true});
            break;
        case MacFurnitureKind::catTree: {
            const auto tree = hub_.resolvedTreeFurniture();
            const double a = tree ? tree->perchTopSpanU.lower : kFallSurfaceDefaultTopSpanLower;
            const double b = tree ? tree->perchTopSpanU.upper : kFallSurfaceDefaultTopSpanUpper;
            surfaces.push_back({"tree.top", furniture.minX() + furniture.width() * a,
                                furniture.minX() + furniture.width() * b, homeSurfaceY, true});
            if (tree && tree->perchMidSpanU) {
                const double midY = hub_.treeMidPerchPoint().y;
                if (std::abs(midY - hub_.homeSpotPoint().y) > kFallSurfaceDistinctMidPerchPt) {
                    surfaces.push_back({"tree.mid", furniture.minX() + furniture.width() * tree->perchMidSpanU->lower,
                                        furniture.minX() + furniture.width() * tree->perchMidSpanU->upper,
                                        midY + kFallSurfaceFeetBelowBodies * s + sink, true});
                }
            }
            break;
        }
    }

    if (!isMinimizePauseRunning() && hub_.activeWindowPerch()) {
        const Rect& r = hub_.activeWindowPerch()->windowRect;
        surfaces.push_back({"window", r.minX(), r.maxX(), r.minY(), true});
    }

    // The catalog's own definitions, read in place: this runs on every motion step.
    const auto contents = hub_.propCatalog().contents();
    const auto& wiggles = hub_.treeBallFamily().propWiggleTransforms().value();
    const auto& recoils = hub_.treeBallFamily().propRecoilOffsets().value();
    for (const MacPropPlacement& placement : hub_.propsFamily().propPlacements()) {
        if (!placement.rest) continue;
        double a = kFallSurfaceDefaultPropSpanLower;
        double b = kFallSurfaceDefaultPropSpanUpper;
        const auto definition = std::ranges::find(contents->definitions, placement.id, &MacPropDefinition::id);
        if (definition != contents->definitions.end()) {
            if (const MacPropAnchor* anchor = definition->firstAnchor(MacPropAnchorKind::surface)) {
                const MacPropSpanU span = anchor->horizontalSpan();
                a = span.lower;
                b = span.upper;
            }
        }
        const Rect& r = placement.rect;
        const auto wiggle = wiggles.find(placement.id);
        const double shift = wiggle != wiggles.end() ? wiggle->second.offsetX : 0;
        const auto recoil = recoils.find(placement.id);
        const double sinkY = recoil != recoils.end() ? recoil->second : 0;
        const double y =
            std::min(r.maxY() - placement.rest->lift + sinkY,
                     std::max(canvas.height - kFallSurfacePropBottomInsetPt, kFallSurfacePropLeastY));
        surfaces.push_back(
            {"prop." + placement.id, r.minX() + a * r.width() + shift, r.minX() + b * r.width() + shift, y, true});
    }
    return surfaces;
}

// MARK: - Losing the window

void Falls::fallOffWindow(bool shakenOff, bool continueFallClip, Point velocity) {
    const K previous = hub_.activity().value().kind;
    const std::optional<WindowPerchAnchor> perch = hub_.activeWindowPerch();
    const auto& plan = hub_.clipStage().activePlan();
    const bool keepClip = continueFallClip && plan && !plan->steps.empty() &&
                          (plan->steps.front().clip == "fallair" || plan->steps.front().clip == "fall.air");
    hub_.resetWindowMotion(keepClip);

    if (hub_.isReduceMotion()) {
        const Point home = hub_.homeSpotPoint();
        hub_.settleAtSpot(K::perchedTop, false, home.x, home.y);
    } else {
        const bool fromHang = previous == K::windowHanging;
        if (perch) {
            hub_.touch().fallingIgnoredWindowID = perch->windowID;
            hub_.setFallingFlowWindowRect(perch->windowRect);
        } else {
            hub_.touch().fallingIgnoredWindowID.reset();
            hub_.setFallingFlowWindowRect(std::nullopt);
        }
        hub_.locomotion().pendingShakeOffSulk = shakenOff;
        snapshotFallCandidates();
        hub_.clearPetGaze();
        hub_.setSwingTilt(0);
        hub_.touch().swingVelocity = 0;
        hub_.fall().petVelocity = shakenOff ? velocity : Point{0, std::max(velocity.y, 0.0)};
        hub_.touchFamily().showAwakeTransient(CharacterState::stretched);
        hub_.setActivity(K::falling);
        startFall(continueFallClip, fromHang);
        hub_.contactShadowFamily().updateContactShadow(1.0 / 60);
        hub_.kickMotionLoop();
        if (!hub_.contactShadowFamily().isContactShadowSettled()) hub_.kickMotionLoop();
    }

    const double t = hub_.now();
    if (shakenOff && t - lastShakeOffLineAt_ > kShakeOffLineSpacingSeconds) {
        lastShakeOffLineAt_ = t;
        hub_.presenceFamily().showPetSpeech(localized("太快了！我爪子没扒住。", "宠物台词：窗口拖动太快被甩下来"));
    }
}

}  // namespace nappaw
