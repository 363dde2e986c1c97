// The Dock patrol: the desktop-play hub's scan of the Dock, the choice of a badged item, and
// the play frame by frame: down to the floor, along it below the item, a sniff, two paw taps
// with the icon bouncing, then back to the tree.
//
// A scan runs under a fresh generation of the hub's Dock patrol counter; its result (and
// the icon's picture after it) starts a session only while the counter still holds that
// value and the desktop-play gate agrees. Only a badge that is new, or whose count rose
// since the previous scan, counts as an alert: a badge that merely stays is patrolled once.
//
// This desktop has no Dock (the scanner answers no item), so here the patrol never starts;
// it runs against the scans tests give.
#include "world/desktopplays/DockPatrol.hpp"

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
#include "clips/Diz77ClipInfo.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacDirectVisualEffectsState.hpp"
#include "desktopplay/MacDockPatrolPlanner.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "webplay/scan/MacScreenSliceCapturer.hpp"
#include "world/ClipSteps.hpp"
#include "world/desktopplays/DirectDockBounceOverlaySnapshot.hpp"
#include "world/desktopplays/DirectPlayFamilies.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

namespace {

using DockKind = PlaygroundActivity::Kind;
using DockPhase = DockPatrol::Phase;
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
struct DockPatrol::DockPatrolScanInputs {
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

// The world owns both the desktop-play hub and this family, so the reference never dangles.
class DockPatrol::HubEntry final : public DirectPlayFamily {
public:
    explicit HubEntry(DockPatrol& patrol) : patrol_(patrol) {}

    bool start(double /*now*/, const std::optional<DirectPlayWindowTarget>& /*window*/) override {
        return patrol_.startDockPatrolScan();
    }
    bool scanInFlight() const override { return patrol_.dockPatrolScanTask_.has_value(); }
    // The hub has advanced the generation already.
    void cancel(bool sessionToo) override {
        patrol_.cancelDockPatrolScan();
        if (sessionToo) patrol_.endDockPatrolSession();
    }
    void activityLeft() override {
        patrol_.endDockPatrolSession();
        patrol_.dockPatrolFamilyClearEffects();
    }
    bool clearEffects() override { return patrol_.dockPatrolFamilyClearEffects(); }

private:
    DockPatrol& patrol_;
};

DockPatrol::DockPatrol(WorldHub& hub) : hub_(hub) {}

DockPatrol::~DockPatrol() = default;

void DockPatrol::registerDockPatrolFamily() {
    hub_.directPlayHubFamily().directPlayFamilies().set(DockFamilyKind::dockPatrol, std::make_unique<HubEntry>(*this));
}

MacDockPatrolPlanner& DockPatrol::dockPatrolPlanner() {
    if (!dockPatrolPlanner_) dockPatrolPlanner_ = std::make_shared<MacDockPatrolPlanner>();
    return *dockPatrolPlanner_;
}

bool DockPatrol::dockPatrolFamilyClearEffects() {
    MacDirectVisualEffectsState& effects = hub_.directPlayHubFamily().directVisualEffects();
    const bool had = effects.dockBounce().value().has_value();
    effects.clearDockBounce();
    return had;
}

void DockPatrol::storeDockPatrolSession(const Session& session) {
    // A copy made before the hub cancelled, or before a new patrol replaced it, is dropped.
    if (!dockPatrolSession_ || dockPatrolSession_->generation != session.generation) return;
    dockPatrolSession_ = std::make_shared<const Session>(session);
}

// MARK: - Scan

bool DockPatrol::startDockPatrolScan() {
    DockBadgeScan scan = dockBadgeScan_;
    if (!scan && hub_.directPlayHubFamily().desktopScanner()) {
        MacAXDesktopScanner* scanner = hub_.directPlayHubFamily().desktopScanner();
        scan = [scanner](PlaygroundQuartzSpace space, bool includeUnbadged,
                         std::function<void(std::vector<MacDirectDockBadge>)> done) {
            scanner->scanDockBadgedIcons(space, includeUnbadged, std::move(done));
        };
    }
    if (!scan) return false;

    auto inputs = std::make_shared<DockPatrolScanInputs>();
    inputs->generation = hub_.directPlayHubFamily().directPlayFamilies().nextGeneration(DockFamilyKind::dockPatrol);
    inputs->space = hub_.quartzSpace();
    inputs->canvasWidth = hub_.canvasSize().value().width;
    inputs->petSize = hub_.petSize();
    inputs->petX = hub_.petPos().value().x;
    const MacDirectCapabilities* capabilities = hub_.directCapabilities();
    inputs->screenRecording = capabilities && capabilities->screenRecordingGranted().value();
    if (const std::optional<std::uint32_t> panel = hub_.directPlayWindowNumber())
        inputs->excludedWindows.push_back(*panel);
    // A scan still waiting is overtaken: its result no longer matches the task.
    dockPatrolScanTask_ = inputs->generation;

    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    scan(inputs->space, false, [this, world, inputs](std::vector<MacDirectDockBadge> items) {
        if (auto alive = world.lock()) finishDockBadgeScan(inputs, std::move(items));
    });
    return true;
}

void DockPatrol::finishDockBadgeScan(const std::shared_ptr<DockPatrolScanInputs>& inputs,
                                     std::vector<MacDirectDockBadge> items) {
    // Cancelled, or overtaken by a later scan.
    if (dockPatrolScanTask_ != inputs->generation) return;
    // The scan is over whatever follows (a moved-on generation included: nothing else will
    // clear the task, and the hub would never scan again).
    dockPatrolScanTask_.reset();
    if (hub_.directPlayHubFamily().directPlayFamilies().generation(DockFamilyKind::dockPatrol) != inputs->generation) return;
    if (!hub_.directPlayHubFamily().directPlayGate(false)) return;

    const double t = hub_.now();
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
    const auto decision = planner.decide(candidates, 0, inputs->canvasWidth, inputs->petX, inputs->petSize, t);
    if (!decision) return;
    const auto found = byKey.find(decision->target.key);
    if (found == byKey.end()) return;
    inputs->decision = *decision;
    inputs->badge = found->second;

    DockIconCapture capture = dockIconCapture_;
    if (!capture && hub_.webSliceCapturer()) {
        MacScreenSliceCapturer* capturer = hub_.webSliceCapturer();
        capture = [capturer](Rect quartzRect, std::vector<std::uint32_t> excluding,
                             std::function<void(std::optional<LayerImage>)> done) {
            capturer->captureSlice(quartzRect, std::move(excluding), std::move(done));
        };
    }
    if (!inputs->screenRecording || !capture) {
        startDockPatrolSession(*inputs, std::nullopt);
        return;
    }
    std::weak_ptr<const void> world = hub_.lifetime();
    capture(inputs->badge.quartzRect, inputs->excludedWindows, [this, world, inputs](std::optional<LayerImage> image) {
        if (auto alive = world.lock()) finishDockIconCapture(inputs, std::move(image));
    });
}

void DockPatrol::finishDockIconCapture(const std::shared_ptr<DockPatrolScanInputs>& inputs,
                                       std::optional<LayerImage> image) {
    // The world may have moved on while the picture was taken.
    if (hub_.directPlayHubFamily().directPlayFamilies().generation(DockFamilyKind::dockPatrol) != inputs->generation) return;
    if (!hub_.directPlayHubFamily().directPlayGate(false)) return;
    if (image && image->empty()) image.reset();
    startDockPatrolSession(*inputs, std::move(image));
}

// MARK: - Session start

void DockPatrol::startDockPatrolSession(const DockPatrolScanInputs& inputs, std::optional<LayerImage> image) {
    // The item rests for the visit rest whatever becomes of this patrol.
    dockPatrolPlanner().markVisited(inputs.decision.target.key, hub_.now());
    // Ending the window motion suspends the desktop plays (advancing this family's
    // generation once more): the session takes the generation that holds afterwards.
    hub_.resetWindowMotion(false);
    hub_.director().setPresence(PelkoPresence::awake);

    const double yRest = hub_.locomotion().pendingGuidedHandoffTarget ? hub_.locomotion().pendingGuidedHandoffTarget->y
                                                                      : hub_.petPos().value().y;
    Session session;
    session.decision = inputs.decision;
    session.badge = inputs.badge;
    session.capturedImage = std::move(image);
    session.phase = std::abs(yRest - hub_.floorY()) <= kDockOnFloorPt ? DockPhase::walking : DockPhase::hopToFloor;
    session.phaseStartedAt = hub_.now();
    session.pawsRemaining = inputs.decision.pawTapCount;
    session.nextPawAt = 0;
    session.bounceElapsed = 0;
    session.bounceActive = false;
    session.isDemo = false;
    session.generation = hub_.directPlayHubFamily().directPlayFamilies().generation(DockFamilyKind::dockPatrol);
    dockPatrolSession_ = std::make_shared<const Session>(std::move(session));

    hub_.setActivity(DockKind::dockPatrol);
    hub_.kickMotionLoop();
}

// MARK: - Frame step

void DockPatrol::stepDockPatrol(double dt, double now) {
    if (!dockPatrolSession_) {
        hub_.setActivity(DockKind::returningToTree);
        return;
    }
    Session session = *dockPatrolSession_;
    switch (session.phase) {
        case DockPhase::hopToFloor: stepDockPatrolHopToFloor(std::move(session), dt); return;
        case DockPhase::walking: stepDockPatrolWalking(std::move(session), dt, now); return;
        case DockPhase::sniffing: {
            const double e = now - session.phaseStartedAt;
            const double p = e / std::max(session.decision.sniffPauseSeconds, kDockSniffLeastSeconds);
            const double lean = std::sin(std::numbers::pi * std::min(p, 1.0)) * kDockSniffTiltDegrees;
            hub_.setPerchProceduralTilt(session.decision.faceRight ? lean : -lean);
            if (e >= session.decision.sniffPauseSeconds) {
                hub_.setPerchProceduralTilt(0);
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

void DockPatrol::stepDockPatrolHopToFloor(Session session, double dt) {
    auto& L = hub_.locomotion();
    const auto floorSpot = [this] {
        const bool midPerch = hub_.activity().value().kind == DockKind::perchedMid;
        return Point{hub_.propsFamily().floorSpotBesideFurniture(midPerch, false, hub_.petPos().value()).x,
                     hub_.floorY()};
    };
    if (!L.moveLeg) {
        const Point target = floorSpot();
        const bool started = hub_.leapsFamily().startLeapTo(target);
        L.moveLeg = started ? DockLeg::leap : DockLeg::fallback;
    }
    if (*L.moveLeg == DockLeg::leap) {
        const Point target = floorSpot();
        switch (hub_.leapsFamily().stepLeap(dt)) {
            case LeapStepResult::flying: return;
            case LeapStepResult::arrived:
                if (!L.pendingGuidedHandoffTarget) hub_.setPetPos(target);
                break;
            // The leap fell through: straight onto the floor, as when none could start.
            case LeapStepResult::stopped: hub_.setPetPos(target); break;
        }
    } else {
        hub_.setPetPos(floorSpot());
    }
    L.moveLeg.reset();
    session.phase = DockPhase::walking;
    storeDockPatrolSession(session);
}

void DockPatrol::stepDockPatrolWalking(Session session, double dt, double now) {
    auto& L = hub_.locomotion();
    const double body = hub_.petSize();
    const double margin = kDockEdgeMarginBodies * body;
    const double targetX =
        std::min(std::max(session.decision.standX, margin), std::max(hub_.canvasSize().value().width - margin, margin));
    const double x = hub_.petPos().value().x;
    if (std::abs(x - targetX) <= kDockArriveAtOncePt) {
        L.moveLeg.reset();
        dockPatrolLookAround(std::move(session), targetX, now);
        return;
    }
    if (!L.moveLeg) {
        L.moveLeg = hub_.walksFamily().startGroundWalk({.targetX = targetX}) ? DockLeg::walk : DockLeg::fallback;
    }
    if (*L.moveLeg == DockLeg::walk) {
        switch (hub_.walksFamily().stepGroundWalk(now)) {
            case PlaygroundGroundWalkStep::running: return;
            // The walk was dropped: on by hand from the next frame.
            case PlaygroundGroundWalkStep::gone: L.moveLeg = DockLeg::fallback; return;
            case PlaygroundGroundWalkStep::finished: break;
        }
        L.moveLeg.reset();
        dockPatrolLookAround(std::move(session), targetX, now);
        return;
    }
    // By hand, at most 240 pt/s.
    const double d = targetX - x;
    hub_.setFacingLeft(d < 0);
    const double limit = kDockHandWalkSpeed * std::max(dt, 0.0);
    const double nx = x + std::clamp(d, -limit, limit);
    hub_.setPetPos({nx, hub_.floorY()});
    if (std::abs(targetX - nx) > kDockHandWalkArrivalPt) {
        storeDockPatrolSession(session);
        return;
    }
    L.moveLeg.reset();
    dockPatrolLookAround(std::move(session), targetX, now);
}

void DockPatrol::dockPatrolLookAround(Session session, double x, double now) {
    hub_.setPetPos({x, hub_.floorY()});
    hub_.setFacingLeft(!session.decision.faceRight);
    session.phase = DockPhase::sniffing;
    session.phaseStartedAt = now;
    storeDockPatrolSession(session);
    if (hub_.canPlayCatalogClips()) playDockPatrolClip("act.lookaround", "lookaround");
}

void DockPatrol::stepDockPatrolPawing(Session session, double now) {
    if (session.pawsRemaining > 0 && now >= session.nextPawAt) {
        session.pawsRemaining -= 1;
        session.nextPawAt = now + session.decision.pawTapIntervalSeconds;
        const std::uint64_t generation = session.generation;
        storeDockPatrolSession(session);
        hub_.playHaptic(MacHapticCue::bodyTap, false);
        if (hub_.canPlayCatalogClips()) {
            if (!playDockPatrolClip("act.pat", "wp")) {
                // Only when the first pair names no clip at all (a refused request stays refused).
                if (!hub_.catalogClipInfo("act.pat", "wp")) playDockPatrolClip("act.pat", "pat");
            }
        }
        // The clip request may have ended the patrol.
        if (!dockPatrolSession_ || dockPatrolSession_->generation != generation) return;
        if (session.decision.triggerIconMicroBounce) {
            // Each tap starts a fresh bounce, replacing one still running.
            hub_.directPlayHubFamily().setActiveDockBounceOverlay(DirectDockBounceOverlaySnapshot{.quartzRect = session.badge.quartzRect,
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

void DockPatrol::finishDockPatrol() {
    hub_.directPlayHubFamily().directVisualEffects().clearDockBounce();
    hub_.directPlayHubFamily().clearDockBounceOverlay();
    dockPatrolSession_.reset();
    hub_.resetBodyTransform();
    hub_.setActivity(DockKind::returningToTree);
}

bool DockPatrol::playDockPatrolClip(std::string_view clipID, std::string_view legacyID) {
    if (!hub_.canPlayCatalogClips()) return false;
    const Diz77ClipInfo* clip = hub_.catalogClipInfo(clipID, legacyID);
    if (!clip) return false;
    const Diz77ClipStep step = wholeClipOnceStep(*clip);
    return hub_.requestClip(
        Diz77ClipPlan::Kind::ambient, {step},
        ClipPlanOptions{
            .underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = true, .holdsLastFrame = false},
        ClipRequestStart::interrupt(SeamlessInterruptPriority::ambient));
}

}  // namespace nappaw
