// The desktop-icon climb: the idle picker's start through the hub (a scan of the desktop's
// icons under a fresh generation, then the path planned from where the pet stands), and the
// play frame by frame: down to the floor, along it to a take-off point, icon by icon with a
// pause, a shadow under the feet and a tap felt on each, then at the top a hand-over to a
// window within reach, or a look-around, one icon down when high up, and home.
//
// The step works on a copy of the stored session; a copy is written back only while the
// stored session still carries its generation (the hub advances it on every cancel path and
// when the pet leaves the activity), so a copy of an ended climb never comes back.
#include "world/desktopplays/IconPush.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Log.hpp"
#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "clips/Diz77ClipInfo.hpp"
#include "desktopplay/MacDesktopIconSteppingPlanner.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacDirectVisualEffectsState.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "world/ClipSteps.hpp"
#include "world/desktopplays/DirectPlayFamilies.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/desktopplays/UiStepping.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/props/Props.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

namespace {

using IconPushKind = PlaygroundActivity::Kind;
using IconPushPhase = IconPush::Phase;
using IconPushLeg = PlaygroundMoveLeg;

constexpr double kIconPushFootBelowCentre = 0.44;   // bodies from the body's centre to the feet
constexpr double kIconPushGroundInsetPt = 14;       // the floor line above the canvas bottom
constexpr double kIconPushMinGroundLine = 120;
constexpr double kIconPushOnFloorPt = 14;
constexpr double kIconPushGlideSpeed = 380;         // pt/s when a leap did not start
constexpr double kIconPushGlideArrivalPt = 10;
constexpr double kIconPushWalkSpeed = 240;          // pt/s when a ground walk did not start
constexpr double kIconPushWalkArrivalPt = 8;
constexpr double kIconPushTakeoffBodies = 0.94;     // take-off distance from the landing x
constexpr double kIconPushTakeoffNearBodies = 0.72; // already this far away: leap at once
constexpr double kIconPushTakeoffFarBodies = 1.22;
constexpr double kIconPushTakeoffBandBodies = 0.6;  // take-off stays this far inside the canvas
constexpr double kIconPushPauseMin = 0.42;          // pause on an icon, seconds
constexpr double kIconPushPauseMax = 0.58;
constexpr double kIconPushBridgeWait = 1.2;         // wait for the hand-over's scan
constexpr double kIconPushFinishPause = 0.85;
constexpr double kIconPushHighBodies = 1.85;        // higher than this above the floor: come down one icon
constexpr double kIconPushShadowIntensity = 1.0;

}  // namespace

const char* caseName(IconPush::Phase phase) {
    switch (phase) {
        case IconPushPhase::hopToFloor: return "hopToFloor";
        case IconPushPhase::walkToTakeoff: return "walkToTakeoff";
        case IconPushPhase::leapingStep: return "leapingStep";
        case IconPushPhase::pauseOnIcon: return "pauseOnIcon";
        case IconPushPhase::bridgingScan: return "bridgingScan";
        case IconPushPhase::finishOnTop: return "finishOnTop";
        case IconPushPhase::descendStep: return "descendStep";
    }
    return "?";
}

// The world owns both the desktop-play hub and this family, so the reference never dangles.
class IconPush::HubEntry final : public DirectPlayFamily {
public:
    explicit HubEntry(IconPush& push) : push_(push) {}

    bool start(double /*now*/, const std::optional<DirectPlayWindowTarget>& /*window*/) override {
        return push_.startIconPushScan();
    }
    bool scanInFlight() const override { return push_.iconPushScanTask_.has_value(); }
    // The hub has advanced the generation already.
    void cancel(bool sessionToo) override {
        push_.iconPushScanTask_.reset();
        if (sessionToo) push_.endIconPushSession();
    }
    void activityLeft() override {
        if (push_.iconPushSession_) logLine("icon stepping: end activity");
        push_.endIconPushSession();
        clearEffects();
    }
    bool clearEffects() override {
        MacDirectVisualEffectsState& effects = push_.hub_.directPlayHubFamily().directVisualEffects();
        const bool hadPush = effects.desktopIconPush().value().has_value();
        effects.clearDesktopIconPush();
        return push_.clearIconStepShadow() || hadPush;
    }

private:
    IconPush& push_;
};

IconPush::IconPush(WorldHub& hub) : hub_(hub) {}

IconPush::~IconPush() = default;

void IconPush::registerIconPushFamily() {
    hub_.directPlayHubFamily().directPlayFamilies().set(DirectPlayFamilyKind::iconPush, std::make_unique<HubEntry>(*this));
}

struct IconPush::IconPushScanInputs {
    std::uint64_t generation = 0;
    double canvasWidth = 0;
    double groundLine = 0;
    double body = 0;
    double petX = 0;
};

bool IconPush::clearIconStepShadow() {
    MacDirectVisualEffectsState& effects = hub_.directPlayHubFamily().directVisualEffects();
    if (!effects.iconStepShadow().value()) return false;
    effects.setIconStepShadow(std::nullopt);
    return true;
}

bool IconPush::iconPushSessionIs(std::uint64_t generation) const {
    return iconPushSession_ && iconPushSession_->generation == generation;
}

void IconPush::storeIconPushSession(Session session) {
    if (session.generation != hub_.directPlayHubFamily().directPlayFamilies().generation(DirectPlayFamilyKind::iconPush)) return;
    if (iconPushSession_ && iconPushSession_->generation != session.generation) return;
    iconPushSession_ = std::make_shared<const Session>(std::move(session));
}

bool IconPush::startIconPushScan() {
    if (!hub_.directPlayHubFamily().directPlayGate(false)) return false;
    if (!hub_.directCapabilities() || !hub_.directCapabilities()->accessibilityGranted().value()) return false;

    const std::uint64_t generation = hub_.directPlayHubFamily().directPlayFamilies().nextGeneration(DirectPlayFamilyKind::iconPush);
    const PlaygroundQuartzSpace space = hub_.quartzSpace();
    std::vector<Rect> occluders;
    for (const DirectPlayWindowTarget& window : hub_.directPlayHubFamily().visibleWindows(false)) occluders.push_back(window.playgroundRect);
    const Size canvas = hub_.canvasSize().value();
    const IconPushScanInputs inputs{.generation = generation,
                                    .canvasWidth = canvas.width,
                                    .groundLine = std::max(canvas.height - kIconPushGroundInsetPt, kIconPushMinGroundLine),
                                    .body = hub_.petSize(),
                                    .petX = hub_.petPos().value().x};

    // A scan still in flight is overtaken: its answer no longer matches the pending one.
    iconPushScanTask_ = generation;
    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    auto done = [this, world, inputs](std::vector<MacDirectDesktopIcon> icons) {
        auto alive = world.lock();
        if (!alive || iconPushScanTask_ != inputs.generation) return;
        if (hub_.directPlayHubFamily().directPlayFamilies().generation(DirectPlayFamilyKind::iconPush) != inputs.generation) return;
        startIconPushFromScan(inputs, std::move(icons));
    };
    DirectPlayHub::DesktopIconsScan scan = hub_.directPlayHubFamily().activeDesktopIconsScan();
    if (!scan) {
        // No scanner: the scan finds nothing, as one without the permission does.
        hub_.services().runLoop.post([done] { done({}); });
        return true;
    }
    scan(space, std::move(occluders), std::move(done));
    return true;
}

void IconPush::startIconPushFromScan(const IconPushScanInputs& inputs, std::vector<MacDirectDesktopIcon> icons) {
    iconPushScanTask_.reset();
    hub_.directPlayHubFamily().setCachedDesktopIcons(std::move(icons));
    hub_.directPlayHubFamily().setLastDesktopIconsScanAt(hub_.now());
    if (!hub_.directPlayHubFamily().directPlayGate(false)) return;

    const std::vector<MacDirectDesktopIcon>& cachedDesktopIcons = hub_.directPlayHubFamily().cachedDesktopIcons();
    std::vector<MacDesktopIconRect> rects;
    rects.reserve(cachedDesktopIcons.size());
    for (const MacDirectDesktopIcon& icon : cachedDesktopIcons) {
        const Rect& r = icon.playgroundRect;
        rects.push_back(MacDesktopIconRect::fromMinMax(r.minX(), r.minY(), r.maxX(), r.maxY()));
    }
    const MacDesktopIconRect area{.left = 0, .top = 0, .right = inputs.canvasWidth, .bottom = inputs.groundLine};
    auto plan = MacIconSteppingPlanner::planSteps(rects, area, inputs.body, inputs.petX, hub_.services().random);
    if (!plan || plan->empty()) return;

    // Ending the window motion suspends the desktop plays (and so advances this play's
    // generation once more): the session takes the generation that holds afterwards.
    hub_.resetWindowMotion(false);
    hub_.director().setPresence(PelkoPresence::awake);
    clearIconStepShadow();
    const double t = hub_.now();

    const auto& handoff = hub_.locomotion().pendingGuidedHandoffTarget;
    const double y = handoff ? handoff->y : hub_.petPos().value().y;
    const bool onFloor = std::abs(y - hub_.floorY()) <= kIconPushOnFloorPt;
    Session session;
    session.steps = std::move(*plan);
    session.currentStepIndex = 0;
    session.phase = onFloor ? IconPushPhase::walkToTakeoff : IconPushPhase::hopToFloor;
    session.phaseStartedAt = t;
    session.pauseUntil = 0;
    session.isDemo = false;
    session.generation = hub_.directPlayHubFamily().directPlayFamilies().generation(DirectPlayFamilyKind::iconPush);
    logLine("icon stepping: start icons=" + std::to_string(cachedDesktopIcons.size()) +
            " steps=" + std::to_string(session.steps.size()));
    iconPushSession_ = std::make_shared<const Session>(std::move(session));

    hub_.setActivity(IconPushKind::iconPush);
    hub_.kickMotionLoop();
}

// MARK: - The step

void IconPush::stepIconPush(double dt, double now) {
    if (!iconPushSession_) {
        clearIconStepShadow();
        logLine("icon stepping: end returningToTree");
        hub_.setActivity(IconPushKind::returningToTree);
        return;
    }
    Session session = *iconPushSession_;
    if (!session.currentStep()) {
        clearIconStepShadow();
        endIconPushSession();
        logLine("icon stepping: end returningToTree");
        hub_.setActivity(IconPushKind::returningToTree);
        return;
    }
    switch (session.phase) {
        case IconPushPhase::hopToFloor: stepIconPushToFloor(std::move(session), dt); return;
        case IconPushPhase::walkToTakeoff: stepIconPushWalk(std::move(session), dt, now); return;
        case IconPushPhase::leapingStep: stepIconPushLeap(std::move(session), dt, now); return;
        case IconPushPhase::pauseOnIcon: {
            if (now < session.pauseUntil) return;
            if (session.currentStepIndex + 1 < static_cast<int>(session.steps.size())) {
                session.currentStepIndex += 1;
                session.phase = IconPushPhase::leapingStep;
                clearIconStepShadow();
                storeIconPushSession(std::move(session));
                return;
            }
            // The top icon: a window within reach takes over, else the climb ends here.
            const std::uint64_t generation = session.generation;
            std::weak_ptr<const void> world = hub_.lifetime();
            const bool bridging = hub_.uiSteppingFamily().tryBridgeIconsToWindow([this, world, generation] {
                if (auto alive = world.lock()) iconPushBridgeFallback(generation);
            });
            if (!iconPushSessionIs(generation)) return;
            if (bridging) {
                session.phase = IconPushPhase::bridgingScan;
                session.phaseStartedAt = now;
            } else {
                enterIconPushFinish(session, now);
            }
            storeIconPushSession(std::move(session));
            return;
        }
        case IconPushPhase::bridgingScan:
            if (now - session.phaseStartedAt < kIconPushBridgeWait) return;
            enterIconPushFinish(session, now);
            storeIconPushSession(std::move(session));
            return;
        case IconPushPhase::finishOnTop: {
            if (now < session.pauseUntil) return;
            const double body = hub_.petSize();
            const double floorStand = hub_.floorY();
            if (session.steps.size() > 1 && floorStand - hub_.petPos().value().y > kIconPushHighBodies * body) {
                session.currentStepIndex = static_cast<int>(session.steps.size()) - 2;
                session.phase = IconPushPhase::descendStep;
                session.phaseStartedAt = now;
                clearIconStepShadow();
                storeIconPushSession(std::move(session));
                return;
            }
            endIconPushHome("home");
            return;
        }
        case IconPushPhase::descendStep: stepIconPushDescend(std::move(session), dt); return;
    }
}

void IconPush::stepIconPushToFloor(Session session, double dt) {
    clearIconStepShadow();
    auto& L = hub_.locomotion();
    const auto floorTarget = [this] { return hub_.propsFamily().floorPointBesideFurniture(); };
    if (!L.moveLeg) {
        const Point target = floorTarget();
        const bool started =
            hub_.leapsFamily().startLeapTo(target);
        L.moveLeg = started ? IconPushLeg::leap : IconPushLeg::fallback;
        return;
    }
    const std::uint64_t generation = session.generation;
    if (*L.moveLeg == IconPushLeg::leap) {
        const Point target = floorTarget();
        switch (hub_.leapsFamily().stepLeap(dt)) {
            case LeapStepResult::flying: return;
            case LeapStepResult::stopped: L.moveLeg = IconPushLeg::fallback; return;
            case LeapStepResult::arrived: break;
        }
        L.moveLeg.reset();
        if (!L.pendingGuidedHandoffTarget) hub_.setPetPos(target);
        if (!iconPushSessionIs(generation)) return;
        session = *iconPushSession_;
        session.phase = IconPushPhase::walkToTakeoff;
        storeIconPushSession(std::move(session));
        return;
    }
    // No leap: glide straight down.
    const Point target = floorTarget();
    const Point p = hub_.petPos().value();
    const double d = std::hypot(target.x - p.x, target.y - p.y);
    if (d <= kIconPushGlideArrivalPt) {
        hub_.setPetPos(target);
        L.moveLeg.reset();
        session.phase = IconPushPhase::walkToTakeoff;
        storeIconPushSession(std::move(session));
        return;
    }
    const double move = std::min(std::max(dt, 0.0) * kIconPushGlideSpeed, d);
    if (std::abs(target.x - p.x) > 0.5) hub_.setFacingLeft(target.x < p.x);
    hub_.setPetPos({p.x + (target.x - p.x) / d * move, p.y + (target.y - p.y) / d * move});
}

void IconPush::stepIconPushWalk(Session session, double dt, double now) {
    clearIconStepShadow();
    auto& L = hub_.locomotion();
    const MacIconStepNode& step = *session.currentStep();
    const double body = std::max(hub_.petSize(), 1.0);
    const Point p = hub_.petPos().value();
    const double distance = std::abs(step.landingX - p.x);
    if (!L.moveLeg && distance >= kIconPushTakeoffNearBodies * body && distance <= kIconPushTakeoffFarBodies * body) {
        session.phase = IconPushPhase::leapingStep;
        storeIconPushSession(std::move(session));
        return;
    }

    // The take-off point on the pet's own side of the icon, else the other side, else the
    // own side's point kept inside the canvas.
    const double bandLo = kIconPushTakeoffBandBodies * body;
    const double bandHi = std::max(bandLo, hub_.canvasSize().value().width - kIconPushTakeoffBandBodies * body);
    const bool fromLeft = p.x <= step.landingX;
    const double own = step.landingX + (fromLeft ? -1 : 1) * kIconPushTakeoffBodies * body;
    const double other = step.landingX + (fromLeft ? 1 : -1) * kIconPushTakeoffBodies * body;
    const auto inBand = [&](double x) { return x >= bandLo && x <= bandHi; };
    const double takeoffX = inBand(own) ? own : inBand(other) ? other : std::clamp(own, bandLo, bandHi);

    switch (hub_.walksFamily().stepFloorLegTo(takeoffX, dt, now, kIconPushWalkSpeed, kIconPushWalkArrivalPt)) {
        case PlaygroundFloorLegStep::moving: return;
        case PlaygroundFloorLegStep::walked:
            if (!iconPushSessionIs(session.generation)) return;
            session = *iconPushSession_;
            break;
        case PlaygroundFloorLegStep::arrivedByHand: break;
    }
    session.phase = IconPushPhase::leapingStep;
    storeIconPushSession(std::move(session));
}

void IconPush::stepIconPushLeap(Session session, double dt, double now) {
    clearIconStepShadow();
    auto& L = hub_.locomotion();
    const std::uint64_t generation = session.generation;
    const MacIconStepNode step = *session.currentStep();
    const Point target{step.landingX, step.landingFootY - kIconPushFootBelowCentre * hub_.petSize()};
    if (!L.moveLeg) {
        const bool started =
            hub_.leapsFamily().startLeapTo(target);
        L.moveLeg = started ? IconPushLeg::leap : IconPushLeg::fallback;
        if (!started) return;
        // A started leap is advanced in the same frame.
    }
    if (*L.moveLeg == IconPushLeg::leap) {
        const LeapStepResult result = hub_.leapsFamily().stepLeap(dt);
        switch (result) {
            case LeapStepResult::flying: return;
            case LeapStepResult::stopped: L.moveLeg = IconPushLeg::fallback; return;
            case LeapStepResult::arrived: break;
        }
        L.moveLeg.reset();
        if (!iconPushSessionIs(generation)) return;
        if (!L.pendingGuidedHandoffTarget) hub_.setPetPos(target);
        landOnIcon(*iconPushSession_, target, now);
        return;
    }
    // A walk or a leap that did not start: glide to the landing point.
    if (!hub_.walksFamily().glideTo(target, dt, kIconPushGlideSpeed, kIconPushGlideArrivalPt)) return;
    L.moveLeg.reset();
    landOnIcon(std::move(session), target, now);
}

void IconPush::landOnIcon(Session session, Point /*target*/, double now) {
    const MacIconStepNode& step = *session.currentStep();
    hub_.playHaptic(MacHapticCue::bodyTap, false);
    hub_.directPlayHubFamily().directVisualEffects().setIconStepShadow(MacDirectIconStepShadowEffect{
        .centerX = step.landingX, .surfaceY = step.landingFootY, .intensity = kIconPushShadowIntensity});
    session.phase = IconPushPhase::pauseOnIcon;
    session.phaseStartedAt = now;
    // Both ends included: a draw of 0 gives the shortest pause; the longest is as near.
    session.pauseUntil =
        now + kIconPushPauseMin + (kIconPushPauseMax - kIconPushPauseMin) * hub_.services().random.nextUnit();
    storeIconPushSession(std::move(session));
}

void IconPush::stepIconPushDescend(Session session, double dt) {
    clearIconStepShadow();
    auto& L = hub_.locomotion();
    const MacIconStepNode step = *session.currentStep();
    const Point target{step.landingX, step.landingFootY - kIconPushFootBelowCentre * hub_.petSize()};
    if (!L.moveLeg) {
        const bool started =
            hub_.leapsFamily().startLeapTo(target);
        L.moveLeg = started ? IconPushLeg::leap : IconPushLeg::fallback;
    }
    if (*L.moveLeg != IconPushLeg::leap) {
        // No glide down: the pet goes home from where it stands.
        L.moveLeg.reset();
        endIconPushHome("home");
        return;
    }
    switch (hub_.leapsFamily().stepLeap(dt)) {
        case LeapStepResult::flying: return;
        case LeapStepResult::stopped:
            L.moveLeg.reset();
            endIconPushHome("home");
            return;
        case LeapStepResult::arrived: break;
    }
    L.moveLeg.reset();
    if (!iconPushSessionIs(session.generation)) return;
    if (!L.pendingGuidedHandoffTarget) hub_.setPetPos(target);
    endIconPushHome("descended");
}

void IconPush::enterIconPushFinish(Session& session, double now) {
    session.phase = IconPushPhase::finishOnTop;
    session.phaseStartedAt = now;
    session.pauseUntil = now + kIconPushFinishPause;
    if (!hub_.canPlayCatalogClips()) return;
    const Diz77ClipInfo* clip = hub_.catalogClipInfo("act.lookaround", "lookaround");
    if (!clip) clip = hub_.catalogClipInfo("act.groom", "groom");
    if (!clip) return;
    const Diz77ClipStep step = wholeClipOnceStep(*clip);
    ClipPlanOptions options;
    options.underlay = CharacterState::idle;
    options.endsInSit = true;
    (void)hub_.requestClip(Diz77ClipPlan::Kind::ambient, {step}, options,
                      ClipRequestStart::interrupt(SeamlessInterruptPriority::ambient));
}

void IconPush::iconPushBridgeFallback(std::uint64_t generation) {
    if (hub_.activity().value().kind != IconPushKind::iconPush) return;
    if (!iconPushSessionIs(generation) || iconPushSession_->phase != IconPushPhase::bridgingScan) return;
    Session session = *iconPushSession_;
    enterIconPushFinish(session, hub_.now());
    storeIconPushSession(std::move(session));
}

void IconPush::endIconPushHome(std::string_view reason) {
    logLine("icon stepping: end " + std::string(reason));
    clearIconStepShadow();
    endIconPushSession();
    hub_.resetBodyTransform();
    hub_.typingCompanionFamily().returnFromTypingSpot();
}

}  // namespace nappaw
