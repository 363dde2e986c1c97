// Falling off a window: the surfaces a falling pet lands on, the loss of a window perch
// (closed, minimised, shaken off) and the startled pause before a fall off a minimised window.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMotionSlot.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropPlacement.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/props/TreeBall.hpp"
#include "world/windows/WindowStroll.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using PlanKind = Diz77ClipPlan::Kind;

// The pet's centre is this far (bodies) above the feet; on a window it stays this far inside
// the canvas sides.
constexpr double kWindowFallFeetBelowBodies = 0.44;
constexpr double kWindowFallSideMarginBodies = 0.46;
constexpr double kWindowFallFloorInsetPt = 14;
constexpr double kWindowFallLeastFloorLinePt = 120;
// Tree and bed surfaces without a style: the top's span (fractions of the furniture's width);
// the bed's inset on each side; a middle perch this close to the top is no perch of its own.
constexpr double kWindowFallDefaultTopSpanLower = 0.18;
constexpr double kWindowFallDefaultTopSpanUpper = 0.82;
constexpr double kWindowFallBedInsetFraction = 0.12;
constexpr double kWindowFallDistinctMidPerchPt = 20;
// A prop's surface span without an anchor (fractions of its width); prop surfaces stay this far
// above the canvas bottom and never above this y.
constexpr double kWindowFallDefaultPropSpanLower = 0.14;
constexpr double kWindowFallDefaultPropSpanUpper = 0.86;
constexpr double kWindowFallPropSurfaceBottomInsetPt = 4;
constexpr double kWindowFallPropSurfaceLeastY = 80;
// The startled pause before a fall off a minimised window (seconds).
constexpr double kWindowFallMinimizePauseSeconds = 0.38;
// The shake-off line is said at most once in this many seconds.
constexpr double kWindowFallShakeOffLineSpacingSeconds = 40;
// The air clip of the startle stops at this frame (hold frames beyond it) at this rate.
constexpr std::int64_t kWindowFallStartleAirEndFrame = 46;
constexpr std::int64_t kWindowFallStartleAirLongHold = 44;
constexpr float kWindowFallStartleAirRate = 1.8f;
// Newer clips' own rates are kept within this range.
constexpr double kWindowFallMinClipRate = 0.8;
constexpr double kWindowFallMaxClipRate = 2.5;

Diz77ClipStep windowFallStep(const std::string& clip, std::int64_t start, std::optional<std::int64_t> end, float rate,
                             bool loops = false) {
    Diz77ClipStep step;
    step.clip = clip;
    step.startFrame = start;
    step.endFrame = end;
    step.rate = rate;
    step.loops = loops;
    return step;
}

// The startle's clips stay on their last frame until the fall takes over.
constexpr ClipPlanOptions kWindowFallStartleOptions{
    .underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = false, .holdsLastFrame = true};
constexpr ClipPlanOptions kWindowFallAirplaneOptions{
    .underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = true, .holdsLastFrame = false};

}  // namespace

// MARK: - Surfaces

std::vector<InteractionSurface> PlaygroundWorld::fallLandingSurfaces() const {
    std::vector<InteractionSurface> surfaces;
    const double s = petSize();
    const Size canvas = canvasSize_.value();
    const double groundLine = std::max(canvas.height - kWindowFallFloorInsetPt, kWindowFallLeastFloorLinePt);
    surfaces.push_back({"floor", 0, std::max(canvas.width, 1.0), groundLine, false});

    const Rect furniture = catTreeRect();
    const double sink = treeBallFamily().treeRecoilSinkY().value();
    const double homeSurfaceY = homeSpotPoint().y + kWindowFallFeetBelowBodies * s + sink;
    switch (furnitureKind()) {
        case MacFurnitureKind::dogBed:
        case MacFurnitureKind::cushion:
            surfaces.push_back({"furniture.bed", furniture.minX() + kWindowFallBedInsetFraction * furniture.width(),
                                furniture.maxX() - kWindowFallBedInsetFraction * furniture.width(), homeSurfaceY,
                                true});
            break;
        case MacFurnitureKind::catTree: {
            const auto tree = resolvedTreeFurniture();
            const double a = tree ? tree->perchTopSpanU.lower : kWindowFallDefaultTopSpanLower;
            const double b = tree ? tree->perchTopSpanU.upper : kWindowFallDefaultTopSpanUpper;
            surfaces.push_back({"tree.top", furniture.minX() + furniture.width() * a,
                                furniture.minX() + furniture.width() * b, homeSurfaceY, true});
            if (tree && tree->perchMidSpanU) {
                const double midY = treeMidPerchPoint().y;
                if (std::abs(midY - homeSpotPoint().y) > kWindowFallDistinctMidPerchPt) {
                    surfaces.push_back({"tree.mid", furniture.minX() + furniture.width() * tree->perchMidSpanU->lower,
                                        furniture.minX() + furniture.width() * tree->perchMidSpanU->upper,
                                        midY + kWindowFallFeetBelowBodies * s + sink, true});
                }
            }
            break;
        }
    }

    if (!minimizePauseTask_.active() && activeWindowPerch_) {
        const Rect& r = activeWindowPerch_->windowRect;
        surfaces.push_back({"window", r.minX(), r.maxX(), r.minY(), true});
    }

    const MacPropCatalog& catalog = propCatalog();
    const auto& wiggles = treeBallFamily().propWiggleTransforms().value();
    const auto& recoils = treeBallFamily().propRecoilOffsets().value();
    for (const MacPropPlacement& placement : propPlacements()) {
        if (!placement.rest) continue;
        double a = kWindowFallDefaultPropSpanLower;
        double b = kWindowFallDefaultPropSpanUpper;
        if (const auto definition = catalog.definition(placement.id)) {
            const auto anchors = definition->surfaceAnchors();
            if (!anchors.empty()) {
                const MacPropSpanU span = anchors.front().horizontalSpan();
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
                     std::max(canvas.height - kWindowFallPropSurfaceBottomInsetPt, kWindowFallPropSurfaceLeastY));
        surfaces.push_back(
            {"prop." + placement.id, r.minX() + a * r.width() + shift, r.minX() + b * r.width() + shift, y, true});
    }
    return surfaces;
}

// MARK: - Losing the window

void PlaygroundWorld::fallOffWindow(bool shakenOff, bool continueFallClip, Point velocity) {
    const K previous = activity_.value().kind;
    const std::optional<WindowPerchAnchor> perch = activeWindowPerch_;
    const auto& plan = clipStage_->activePlan();
    const bool keepClip = continueFallClip && plan && !plan->steps.empty() &&
                          (plan->steps.front().clip == "fallair" || plan->steps.front().clip == "fall.air");
    resetWindowMotion(keepClip);

    if (isReduceMotion()) {
        const Point home = homeSpotPoint();
        settleAtSpot(K::perchedTop, false, home.x, home.y);
    } else {
        const bool fromHang = previous == K::windowHanging;
        if (perch) {
            touch_.fallingIgnoredWindowID = perch->windowID;
            fallingFlowWindowRect_ = perch->windowRect;
        } else {
            touch_.fallingIgnoredWindowID.reset();
            fallingFlowWindowRect_.reset();
        }
        locomotion_.pendingShakeOffSulk = shakenOff;
        snapshotFallCandidates();
        setPetGaze({});
        setSwingTilt(0);
        touch_.swingVelocity = 0;
        fall_.petVelocity = shakenOff ? velocity : Point{0, std::max(velocity.y, 0.0)};
        showAwakeTransient(CharacterState::stretched);
        setActivity(K::falling);
        startFall(continueFallClip, fromHang);
        updateContactShadow(1.0 / 60);
        kickMotionLoop();
        if (!isContactShadowSettled()) kickMotionLoop();
    }

    const double t = now();
    if (shakenOff && t - lastShakeOffLineAt_ > kWindowFallShakeOffLineSpacingSeconds) {
        lastShakeOffLineAt_ = t;
        showPetSpeech(localized("太快了！我爪子没扒住。", "宠物台词：窗口拖动太快被甩下来"));
    }
}

void PlaygroundWorld::abortWindowMotionToFall() {
    if (isReduceMotion()) {
        fallOffWindow(false, false, {0, 0});
        return;
    }
    if (minimizePauseTask_.active() || isPetPointerDown_) return;

    abortLocomotion(false);
    windowPlays_->dropWindowHolds();
    windowStroll_->dropRemainingLegs();
    resetBodyTransform();
    setPetGaze({});
    setSwingTilt(0);
    touch_.swingVelocity = 0;

    const std::uint64_t generation = ++minimizePauseGeneration_;
    minimizePauseTask_ = services_.runLoop.schedule(
        kWindowFallMinimizePauseSeconds,
        weakly([generation](PlaygroundWorld& self) { self.finishMinimizePause(generation); }));
    locomotion_.minimizePauseActive = true;

    setActivity(K::windowPerched);
    perchTracker_.setMode(WindowPerchTracker::TrackingMode::inactive(), std::nullopt);
    director_->setPresence(PelkoPresence::awake);

    if (canPlayCatalogClips()) {
        const auto& manifest = clipStage_->catalog()->manifest;
        const Diz77ClipInfo* dive =
            manifest.resolvedClip(PetMotionSlot::fallDive, services_.params, services_.fallbackNotes);
        if (dive && dive->holdFrame && *dive->holdFrame < dive->frames) {
            const std::int64_t h = *dive->holdFrame;
            const bool air = dive->id == "fallair";
            const std::int64_t end = air ? (h > kWindowFallStartleAirLongHold ? kWindowFallStartleAirEndFrame : h + 1)
                                         : std::max<std::int64_t>(1, h + 1);
            requestClip(PlanKind::locomotion,
                        {windowFallStep(dive->id, 0, end, air ? kWindowFallStartleAirRate : 1.0f)},
                        kWindowFallStartleOptions, ClipRequestStart::start());
            updateContactShadow(1.0 / 60);
            if (!isContactShadowSettled()) kickMotionLoop();
            return;
        }
        if (const Diz77ClipInfo* airplane = catalogClipInfo("act.airplane", "airplane")) {
            const double rate = airplane->isV5 ? std::clamp(airplane->targetRate.value_or(1.0), kWindowFallMinClipRate,
                                                            kWindowFallMaxClipRate)
                                               : 1.0;
            requestClip(PlanKind::ambient,
                        {windowFallStep(airplane->id, 0, airplane->frames, static_cast<float>(rate))},
                        kWindowFallAirplaneOptions, ClipRequestStart::start());
        }
    }
    updateContactShadow(1.0 / 60);
    if (!isContactShadowSettled()) kickMotionLoop();
}

void PlaygroundWorld::finishMinimizePause(std::uint64_t generation) {
    if (minimizePauseGeneration_ != generation) return;
    minimizePauseTask_ = {};
    locomotion_.minimizePauseActive = false;
    setSwingTilt(0);
    touch_.swingVelocity = 0;
    setPetGaze({});
    if (!isPetPointerDown_) fallOffWindow(false, true, {0, 0});
}

void PlaygroundWorld::cancelMinimizePause(bool resetSwingTilt) {
    ++minimizePauseGeneration_;
    const bool hadTask = minimizePauseTask_.active();
    minimizePauseTask_.cancel();
    locomotion_.minimizePauseActive = false;
    if (!hadTask) return;
    if (resetSwingTilt) setSwingTilt(0);
    updateContactShadow(1.0 / 60);
    if (!isContactShadowSettled()) kickMotionLoop();
}

}  // namespace nappaw
