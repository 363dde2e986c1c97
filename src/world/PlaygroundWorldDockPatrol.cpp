// The Dock patrol: the hub's scan of the Dock, the choice of a badged item, and the play
// frame by frame: down to the floor, along it below the item, a sniff, two paw taps with the
// icon bouncing, then back to the tree.
//
// A scan runs under a fresh generation of the hub's Dock patrol counter; its result (and
// the icon's picture after it) starts a session only while the counter still holds that
// value and the desktop-play gate agrees. Only a badge that is new, or whose count rose
// since the previous scan, counts as an alert: a badge that merely stays is patrolled once.
//
// This desktop has no Dock (the scanner answers no item), so here the patrol never starts;
// it runs against the scans tests give.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "characters/CharacterDirector.hpp"
#include "clips/ClipMath.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacDirectVisualEffectsState.hpp"
#include "desktopplay/MacDockPatrolPlanner.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "webplay/scan/MacScreenSliceCapturer.hpp"
#include "world/DirectDockPatrolSession.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

namespace {

using DockKind = PlaygroundActivity::Kind;
using DockPhase = DirectDockPatrolSession::Phase;
using DockLeg = PlaygroundMoveLeg;
using DockFamilyKind = DirectPlayFamilyKind;

// A pet this close to the floor line (points) walks at once; farther, it hops down first.
constexpr double kDockOnFloorPt = 14;
// The stand point keeps this many bodies from either canvas edge.
constexpr double kDockEdgeMarginBodies = 0.72;
// Already this close to the stand point (points): no walk at all.
constexpr double kDockArriveAtOncePt = 10;
// The walk by hand when no walk clip runs.
constexpr double kDockHandWalkSpeed = 240;  // points per second
constexpr double kDockHandWalkArrivalPt = 8;
// The lean while sniffing: once in and out over the sniff, at most this many degrees.
constexpr double kDockSniffTiltDegrees = 3.2;
constexpr double kDockSniffLeastSeconds = 0.1;
// After the last tap the pet stays one tap interval plus this long.
constexpr double kDockAfterLastTapSeconds = 0.35;
constexpr double kDockBounceMaxPt = 4.2;

std::string dockPatrolKey(std::int64_t itemHash) { return "dock:" + std::to_string(itemHash); }

}  // namespace

// What a scan took at its start, and what it found.
struct PlaygroundWorld::DockPatrolScanInputs {
    std::uint64_t generation = 0;
    PlaygroundQuartzSpace space;
    double canvasWidth = 0;
    double petSize = 0;
    double petX = 0;
    bool screenRecording = false;
    std::vector<std::uint32_t> excludedWindows;
    // Once chosen.
    MacDockPatrolDecision decision;
    MacDirectDockBadge badge;
};

// The world owns the hub that owns this family, so the reference never dangles.
class PlaygroundWorldDockPatrolFamily final : public DirectPlayFamily {
public:
    explicit PlaygroundWorldDockPatrolFamily(PlaygroundWorld& world) : world_(world) {}

    bool start(double /*now*/, const std::optional<DirectPlayWindowTarget>& /*window*/) override {
        return world_.startDockPatrolScan();
    }
    bool scanInFlight() const override { return world_.dockPatrolScanTask_.has_value(); }
    // The hub has advanced the generation already.
    void cancel(bool sessionToo) override {
        world_.cancelDockPatrolScan();
        if (sessionToo) world_.endDockPatrolSession();
    }
    void activityLeft() override {
        world_.endDockPatrolSession();
        world_.dockPatrolFamilyClearEffects();
    }
    bool clearEffects() override { return world_.dockPatrolFamilyClearEffects(); }

private:
    PlaygroundWorld& world_;
};

void PlaygroundWorld::registerDockPatrolFamily() {
    directPlayFamilies_.set(DockFamilyKind::dockPatrol, std::make_unique<PlaygroundWorldDockPatrolFamily>(*this));
}

MacDockPatrolPlanner& PlaygroundWorld::dockPatrolPlanner() {
    if (!dockPatrolPlanner_) dockPatrolPlanner_ = std::make_shared<MacDockPatrolPlanner>();
    return *dockPatrolPlanner_;
}

bool PlaygroundWorld::dockPatrolFamilyClearEffects() {
    MacDirectVisualEffectsState& effects = directVisualEffects();
    const bool had = effects.dockBounce().value().has_value();
    effects.clearDockBounce();
    return had;
}

void PlaygroundWorld::storeDockPatrolSession(const DirectDockPatrolSession& session) {
    // A copy made before the hub cancelled, or before a new patrol replaced it, is dropped.
    if (!dockPatrolSession_ || dockPatrolSession_->generation != session.generation) return;
    dockPatrolSession_ = std::make_shared<const DirectDockPatrolSession>(session);
}

// MARK: - Scan

bool PlaygroundWorld::startDockPatrolScan() {
    DockBadgeScan scan = dockBadgeScan_;
    if (!scan && desktopScanner_) {
        MacAXDesktopScanner* scanner = desktopScanner_;
        scan = [scanner](PlaygroundQuartzSpace space, bool includeUnbadged,
                         std::function<void(std::vector<MacDirectDockBadge>)> done) {
            scanner->scanDockBadgedIcons(space, includeUnbadged, std::move(done));
        };
    }
    if (!scan) return false;

    auto inputs = std::make_shared<DockPatrolScanInputs>();
    inputs->generation = directPlayFamilies_.nextGeneration(DockFamilyKind::dockPatrol);
    inputs->space = quartzSpace();
    inputs->canvasWidth = canvasSize_.value().width;
    inputs->petSize = petSize();
    inputs->petX = petPos_.value().x;
    inputs->screenRecording = directCapabilities_ && directCapabilities_->screenRecordingGranted().value();
    if (directPlayWindowNumberProvider) {
        if (const std::optional<std::uint32_t> panel = directPlayWindowNumberProvider())
            inputs->excludedWindows.push_back(*panel);
    }
    // A scan still waiting is overtaken: its result no longer matches the task.
    dockPatrolScanTask_ = inputs->generation;

    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    scan(inputs->space, false, [weak, inputs](std::vector<MacDirectDockBadge> items) {
        if (auto self = weak.lock()) self->finishDockBadgeScan(inputs, std::move(items));
    });
    return true;
}

void PlaygroundWorld::finishDockBadgeScan(const std::shared_ptr<DockPatrolScanInputs>& inputs,
                                          std::vector<MacDirectDockBadge> items) {
    // Cancelled, or overtaken by a later scan.
    if (dockPatrolScanTask_ != inputs->generation) return;
    // The scan is over whatever follows (a moved-on generation included: nothing else will
    // clear the task, and the hub would never scan again).
    dockPatrolScanTask_.reset();
    if (directPlayFamilies_.generation(DockFamilyKind::dockPatrol) != inputs->generation) return;
    if (!directPlayGate(false)) return;

    const double t = now();
    std::map<std::string, MacDirectDockBadge> byKey;
    std::vector<MacDockBadgeSighting> sightings;
    std::vector<MacDockAlertCandidate> candidates;
    sightings.reserve(items.size());
    candidates.reserve(items.size());
    for (const MacDirectDockBadge& item : items) {
        std::string key = dockPatrolKey(item.itemHash);
        byKey.insert_or_assign(key, item);
        sightings.push_back({.key = key, .badgeCount = item.badgeCount});
        const Rect& r = item.playgroundRect;
        candidates.push_back({.key = std::move(key),
                              .left = r.minX(),
                              .top = r.minY(),
                              .right = r.maxX(),
                              .bottom = r.maxY(),
                              .isAlerting = item.badgeCount > 0,
                              .alertedAt = std::nullopt});
    }
    MacDockPatrolPlanner& planner = dockPatrolPlanner();
    // Only a new badge, or a higher count, is an alert (not every badge on every scan). An
    // empty Dock is noted too: what it no longer shows is forgotten in time.
    planner.noteScan(sightings, t);
    if (items.empty()) return;
    const auto decision =
        planner.decide(candidates, 0, inputs->canvasWidth, inputs->petX, inputs->petSize, t);
    if (!decision) return;
    const auto found = byKey.find(decision->target.key);
    if (found == byKey.end()) return;
    inputs->decision = *decision;
    inputs->badge = found->second;

    DockIconCapture capture = dockIconCapture_;
    if (!capture && webSliceCapturer_) {
        MacScreenSliceCapturer* capturer = webSliceCapturer_;
        capture = [capturer](Rect quartzRect, std::vector<std::uint32_t> excluding,
                             std::function<void(std::optional<LayerImage>)> done) {
            capturer->captureSlice(quartzRect, std::move(excluding), std::move(done));
        };
    }
    if (!inputs->screenRecording || !capture) {
        startDockPatrolSession(*inputs, std::nullopt);
        return;
    }
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    capture(inputs->badge.quartzRect, inputs->excludedWindows, [weak, inputs](std::optional<LayerImage> image) {
        if (auto self = weak.lock()) self->finishDockIconCapture(inputs, std::move(image));
    });
}

void PlaygroundWorld::finishDockIconCapture(const std::shared_ptr<DockPatrolScanInputs>& inputs,
                                            std::optional<LayerImage> image) {
    // The world may have moved on while the picture was taken.
    if (directPlayFamilies_.generation(DockFamilyKind::dockPatrol) != inputs->generation) return;
    if (!directPlayGate(false)) return;
    if (image && image->empty()) image.reset();
    startDockPatrolSession(*inputs, std::move(image));
}

// MARK: - Session start

void PlaygroundWorld::startDockPatrolSession(const DockPatrolScanInputs& inputs, std::optional<LayerImage> image) {
    // The item rests for the visit rest whatever becomes of this patrol.
    dockPatrolPlanner().markVisited(inputs.decision.target.key, now());
    // Ending the window motion suspends the desktop plays (advancing this family's
    // generation once more): the session takes the generation that holds afterwards.
    resetWindowMotion(false);
    director_->setPresence(PelkoPresence::awake);

    const double yRest =
        locomotion_.pendingGuidedHandoffTarget ? locomotion_.pendingGuidedHandoffTarget->y : petPos_.value().y;
    DirectDockPatrolSession session;
    session.decision = inputs.decision;
    session.badge = inputs.badge;
    session.capturedImage = std::move(image);
    session.phase = std::abs(yRest - floorY()) <= kDockOnFloorPt ? DockPhase::walking : DockPhase::hopToFloor;
    session.phaseStartedAt = now();
    session.pawsRemaining = inputs.decision.pawTapCount;
    session.nextPawAt = 0;
    session.bounceElapsed = 0;
    session.bounceActive = false;
    session.isDemo = false;
    session.generation = directPlayFamilies_.generation(DockFamilyKind::dockPatrol);
    dockPatrolSession_ = std::make_shared<const DirectDockPatrolSession>(std::move(session));

    setActivity(DockKind::dockPatrol);
    kickMotionLoop();
}

// MARK: - Frame step

void PlaygroundWorld::stepDockPatrol(double dt, double now) {
    if (!dockPatrolSession_) {
        setActivity(DockKind::returningToTree);
        return;
    }
    DirectDockPatrolSession session = *dockPatrolSession_;
    switch (session.phase) {
        case DockPhase::hopToFloor: stepDockPatrolHopToFloor(std::move(session), dt); return;
        case DockPhase::walking: stepDockPatrolWalking(std::move(session), dt, now); return;
        case DockPhase::sniffing: {
            const double e = now - session.phaseStartedAt;
            const double p = e / std::max(session.decision.sniffPauseSeconds, kDockSniffLeastSeconds);
            const double lean = std::sin(std::numbers::pi * std::min(p, 1.0)) * kDockSniffTiltDegrees;
            setPerchProceduralTilt(session.decision.faceRight ? lean : -lean);
            if (e >= session.decision.sniffPauseSeconds) {
                setPerchProceduralTilt(0);
                session.phase = DockPhase::pawing;
                session.nextPawAt = now;
            }
            storeDockPatrolSession(session);
            return;
        }
        case DockPhase::pawing: stepDockPatrolPawing(std::move(session), now); return;
        case DockPhase::done: finishDockPatrol(); return;
    }
}

void PlaygroundWorld::stepDockPatrolHopToFloor(DirectDockPatrolSession session, double dt) {
    auto& L = locomotion_;
    const auto floorSpot = [this] {
        const bool midPerch = activity_.value().kind == DockKind::perchedMid;
        return Point{floorSpotBesideFurniture(midPerch, false, petPos_.value()).x, floorY()};
    };
    if (!L.moveLeg) {
        const Point target = floorSpot();
        const bool started = startJump(false, std::nullopt, [target]() -> std::optional<Point> { return target; });
        L.moveLeg = started ? DockLeg::leap : DockLeg::fallback;
    }
    if (*L.moveLeg == DockLeg::leap) {
        const Point target = floorSpot();
        switch (stepLeap(dt)) {
            case LeapStepResult::flying: return;
            case LeapStepResult::arrived:
                if (!L.pendingGuidedHandoffTarget) setPetPos(target);
                break;
            // The leap fell through: straight onto the floor, as when none could start.
            case LeapStepResult::stopped: setPetPos(target); break;
        }
    } else {
        setPetPos(floorSpot());
    }
    L.moveLeg.reset();
    session.phase = DockPhase::walking;
    storeDockPatrolSession(session);
}

void PlaygroundWorld::stepDockPatrolWalking(DirectDockPatrolSession session, double dt, double now) {
    auto& L = locomotion_;
    const double body = petSize();
    const double margin = kDockEdgeMarginBodies * body;
    const double targetX =
        std::min(std::max(session.decision.standX, margin), std::max(canvasSize_.value().width - margin, margin));
    const double x = petPos_.value().x;
    if (std::abs(x - targetX) <= kDockArriveAtOncePt) {
        L.moveLeg.reset();
        dockPatrolLookAround(std::move(session), targetX, now);
        return;
    }
    if (!L.moveLeg) {
        L.moveLeg = startGroundWalk({.targetX = targetX}) ? DockLeg::walk : DockLeg::fallback;
    }
    if (*L.moveLeg == DockLeg::walk) {
        switch (stepGroundWalk(now)) {
            case GroundWalkStep::running: return;
            // The walk was dropped: on by hand from the next frame.
            case GroundWalkStep::gone: L.moveLeg = DockLeg::fallback; return;
            case GroundWalkStep::finished: break;
        }
        L.moveLeg.reset();
        dockPatrolLookAround(std::move(session), targetX, now);
        return;
    }
    // By hand, at most 240 pt/s.
    const double d = targetX - x;
    setFacingLeft(d < 0);
    const double limit = kDockHandWalkSpeed * std::max(dt, 0.0);
    const double nx = x + std::clamp(d, -limit, limit);
    setPetPos({nx, floorY()});
    if (std::abs(targetX - nx) > kDockHandWalkArrivalPt) {
        storeDockPatrolSession(session);
        return;
    }
    L.moveLeg.reset();
    dockPatrolLookAround(std::move(session), targetX, now);
}

void PlaygroundWorld::dockPatrolLookAround(DirectDockPatrolSession session, double x, double now) {
    setPetPos({x, floorY()});
    setFacingLeft(!session.decision.faceRight);
    session.phase = DockPhase::sniffing;
    session.phaseStartedAt = now;
    storeDockPatrolSession(session);
    if (canPlayCatalogClips()) playDockPatrolClip("act.lookaround", "lookaround");
}

void PlaygroundWorld::stepDockPatrolPawing(DirectDockPatrolSession session, double now) {
    if (session.pawsRemaining > 0 && now >= session.nextPawAt) {
        session.pawsRemaining -= 1;
        session.nextPawAt = now + session.decision.pawTapIntervalSeconds;
        const std::uint64_t generation = session.generation;
        storeDockPatrolSession(session);
        playHaptic(MacHapticCue::bodyTap, false);
        if (canPlayCatalogClips()) {
            if (!playDockPatrolClip("act.pat", "wp")) {
                // Only when the first pair names no clip at all (a refused request stays refused).
                if (!catalogClipInfo("act.pat", "wp")) playDockPatrolClip("act.pat", "pat");
            }
        }
        // The clip request may have ended the patrol.
        if (!dockPatrolSession_ || dockPatrolSession_->generation != generation) return;
        if (session.decision.triggerIconMicroBounce) {
            // Each tap starts a fresh bounce, replacing one still running.
            setActiveDockBounceOverlay(DirectDockBounceOverlaySnapshot{.quartzRect = session.badge.quartzRect,
                                                                       .image = session.capturedImage,
                                                                       .phase = 0,
                                                                       .maxBounce = kDockBounceMaxPt});
        }
        return;
    }
    if (session.pawsRemaining < 1 && now >= session.nextPawAt + kDockAfterLastTapSeconds) {
        session.phase = DockPhase::done;
        storeDockPatrolSession(session);
    }
}

void PlaygroundWorld::finishDockPatrol() {
    directVisualEffects().clearDockBounce();
    clearDockBounceOverlay();
    dockPatrolSession_.reset();
    resetBodyTransform();
    setActivity(DockKind::returningToTree);
}

bool PlaygroundWorld::playDockPatrolClip(std::string_view clipID, std::string_view legacyID) {
    if (!canPlayCatalogClips()) return false;
    const Diz77ClipInfo* clip = catalogClipInfo(clipID, legacyID);
    if (!clip) return false;
    Diz77ClipStep step;
    step.clip = clip->id;
    step.startFrame = 0;
    step.endFrame = std::nullopt;
    step.loops = false;
    step.reverse = false;
    step.rate =
        clip->isV5 && clip->targetRate ? static_cast<float>(clipmath::clampDouble(*clip->targetRate, 0.8, 2.5)) : 1.0f;
    return requestClip(Diz77ClipPlan::Kind::ambient, {step},
                       ClipPlanOptions{.underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = true,
                                       .holdsLastFrame = false},
                       ClipRequestStart::interrupt(SeamlessInterruptPriority::ambient));
}

}  // namespace nappaw
