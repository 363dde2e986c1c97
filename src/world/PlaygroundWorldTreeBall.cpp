// The cat tree's small physical answers: the ball on its string (position, kicks, presses,
// the "tb1" play) and the recoils of the tree and the props, stepped every motion frame.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "characters/CharacterDirector.hpp"
#include "clips/Diz77ClipCatalog.hpp"
#include "platform/PointerState.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

namespace {

// A plan counts as ball play when its first step has this clip id, and the playhead's clip is
// compared with it too.
constexpr std::string_view kTreeBallClip = "tb1";
// A kick always leaves at least this share of itself in its own direction.
constexpr double kKickKeepShare = 0.65;
// Kicks of this size or smaller leave the pendulum alone (rad/s).
constexpr double kMinKick = 0.001;
// The flick a press or release on the ball gives it (rad/s).
constexpr double kFlickImpulse = 4.8;
// A press this soon after the global mouse-down handler's flick does not flick again.
constexpr double kPressFlickSpacingSeconds = 0.15;
// A release away from the press this soon after that flick does not flick again either.
constexpr double kTapFlickSpacingSeconds = 0.45;
// Within this many points of the ball a press or release reaches it.
constexpr double kNearBallPt = 34;
// Contacts this close to one of the tree's spots shake it (at least this many points).
constexpr double kImpactReachBodies = 0.6;
// This minimum takes over for pets smaller than 90 points, where 0.6 bodies come to less than 54.
constexpr double kImpactReachMinPt = 54;
// The middle perch counts as a spot of its own only if its height differs from the home spot's by
// more than this.
constexpr double kDistinctMidPerchPt = 20;
// The light contacts: a push-off from the tree, and each paw strike of the tree-ball clip.
constexpr double kBallImpactStrength = 0.55;
constexpr double kPawStrikeStrength = 0.25;
// On the scale of treeImpactDirection, from -1 at the left edge to 1 at the right. It is fixed
// because a paw strike is not worked out from a contact point.
constexpr double kPawStrikeDirection = 0.35;
// A pet landing in a prop sinks it by this much, whatever the landing.
constexpr double kPropRecoilAmplitudePt = 1.656;
constexpr double kPropRecoilSeconds = 0.3;
// The user counts as playing along with a user-started ball play this long after a move.
constexpr double kUserActiveSeconds = 0.45;

// A plan without steps is ruled out before front() is called, which needs a non-empty list.
bool beginsWithTreeBall(const std::optional<Diz77ClipPlan>& plan) {
    return plan && !plan->steps.empty() && plan->steps.front().clip == kTreeBallClip;
}

}  // namespace

// MARK: - The ball

std::optional<PlaygroundTreePhysics::Ball> PlaygroundWorld::treeBall() const {
    // Empty when no tree style resolves or the style has no ball. The other methods use this as
    // their test for a ball.
    const auto style = resolvedTreeFurniture();
    return style ? PlaygroundTreePhysics::ballOf(*style) : std::nullopt;
}

// The ball's place is stored as shares of the tree's rectangle, so it moves and scales with the
// tree: a share of 0.25 in a tree 100 wide starting at x 200 gives 225.
std::optional<Point> PlaygroundWorld::treeBallRestPosition() const {
    const auto ball = treeBall();
    if (!ball) return std::nullopt;
    const Rect r = catTreeRect();
    return Point{r.minX() + ball->restCenter.x * r.width(), r.minY() + ball->restCenter.y * r.height()};
}

std::optional<Point> PlaygroundWorld::treeBallPosition() const {
    const auto ball = treeBall();
    if (!ball) return std::nullopt;
    const Rect r = catTreeRect();
    const Point pivot{r.minX() + ball->pivot.x * r.width(), r.minY() + ball->pivot.y * r.height()};
    const Point rest{r.minX() + ball->restCenter.x * r.width(), r.minY() + ball->restCenter.y * r.height()};
    // The offset from pivot to rest is turned by the pendulum's angle, so the string keeps its
    // length. A ball 40 points below its pivot at 0.1 rad is drawn about 4 points to the left and
    // 39.8 below.
    const double theta = treePhysics_.treeBallPendulum.angleRadians;
    const double dx = rest.x - pivot.x;
    const double dy = rest.y - pivot.y;
    return Point{pivot.x + std::cos(theta) * dx - std::sin(theta) * dy,
                 pivot.y + std::sin(theta) * dx + std::cos(theta) * dy};
}

bool PlaygroundWorld::isNearTreeBall(double x, double y) const {
    const auto near = [&](const std::optional<Point>& ball) {
        return ball && std::hypot(x - ball->x, y - ball->y) <= kNearBallPt;
    };
    // Both places count, so a swinging ball can be hit where it is drawn and where it hangs at
    // rest. Without a ball both are empty and the answer is false.
    return near(treeBallRestPosition()) || near(treeBallPosition());
}

void PlaygroundWorld::kickTreeBall(double impulse) {
    if (isReduceMotion() || !treeBall()) return;
    // A NaN, infinite or tiny impulse leaves the swing as it is, while the motion loop is still
    // kicked.
    if (std::isfinite(impulse) && std::abs(impulse) > kMinKick) {
        auto& pendulum = treePhysics_.treeBallPendulum;
        double w = pendulum.angularVelocity + impulse;
        // A kick against the swing must still win. At -5 rad/s an impulse of 4.8 leaves only -0.2,
        // which is raised to 3.12; at 1 rad/s the sum of 5.8 stands. Negative kicks mirror this.
        if ((impulse > 0 && w <= kKickKeepShare * impulse) || (impulse <= 0 && w > kKickKeepShare * impulse)) {
            w = kKickKeepShare * impulse;
        }
        // Kicks add up with the swing, so quick repeats need this limit.
        pendulum.angularVelocity = std::clamp(w, -TreeBallPendulumState::kMaxAngularVelocity,
                                              TreeBallPendulumState::kMaxAngularVelocity);
        // stepTreeAndProps steps the pendulum only while this is set.
        pendulum.isActive = true;
    }
    kickMotionLoop();
}

bool PlaygroundWorld::pressTreeBall(Point at) {
    const double t = now();
    touch_.lastPointerActivityAt = t;
    const bool near = isNearTreeBall(at.x, at.y);
    // If the raw mouse-down flicked at 10.00, a gesture press at 10.03 does not flick again.
    if (near && t - touch_.lastImmediateBallFlickAt > kPressFlickSpacingSeconds) {
        playHaptic(MacHapticCue::ballFlick, false);
        kickTreeBall(kFlickImpulse);
        auto& brush = touch_.treeBallBrushDetector;
        brush.clear();
        brush.lastTime = t;
        brush.lastTriggeredAt = t;
    }
    // Tells whether the press reached the ball, even when the flick was skipped.
    return near;
}

bool PlaygroundWorld::tapTreeBall(bool pressBeganOnBall, Point at) {
    // Either end of the click is enough: a press that began on the ball counts even if the release
    // is elsewhere.
    if (!pressBeganOnBall && !isNearTreeBall(at.x, at.y)) return false;
    const double t = now();
    // A press on the ball had its flick at the press, so only a click that came to the ball from
    // elsewhere may flick here.
    if (!pressBeganOnBall && t - touch_.lastImmediateBallFlickAt > kTapFlickSpacingSeconds) {
        playHaptic(MacHapticCue::ballFlick, false);
        kickTreeBall(kFlickImpulse);
        auto& brush = touch_.treeBallBrushDetector;
        brush.clear();
        brush.lastTime = t;
        brush.lastTriggeredAt = t;
    }
    // The pet joins in only from the middle perch and not while dozing. The tap counts as handled
    // either way.
    if (isPetHere() && activity_.value().kind == PlaygroundActivity::Kind::perchedMid &&
        director_->presence().value() != PelkoPresence::dozing) {
        playTreeBall(true);
    }
    return true;
}

// False means there is no ball or the stage refused the clip. When the clip cannot be played at
// all, the ball is still flicked and the result is true.
bool PlaygroundWorld::playTreeBall(bool userInitiated) {
    auto& physics = treePhysics_;
    if (!treeBall()) {
        physics.treeBallPlayUserInitiated = false;
        return false;
    }
    if (userInitiated) cancelDozeAfterYawn();
    wakeDirector();
    gazeTurnTask_.cancel();
    gazeTurnCandidate_.reset();
    setPetGaze({0, 0});
    const auto& catalog = clipStage_->catalog();
    // Without the clip the play flag stays unset, so stepTreeAndProps looks for no paw strikes.
    if (!canPlayCatalogClips() || !catalog || !catalog->clip(kTreeBallClip)) {
        setFacingLeft(false);
        physics.treeBallPlayUserInitiated = false;
        kickTreeBall(kFlickImpulse);
        return true;
    }
    const Diz77ClipStep step{.clip = std::string(kTreeBallClip), .startFrame = 0, .endFrame = std::nullopt,
                             .loops = false, .rate = 1.0f, .reverse = false};
    // A user's play may interrupt the running clip at user priority; a play of the pet's own uses
    // a plain start.
    const ClipRequestStart start = userInitiated ? ClipRequestStart::interrupt(SeamlessInterruptPriority::user)
                                                 : ClipRequestStart::start();
    const ClipPlanOptions options{.underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = true,
                                  .holdsLastFrame = false};
    // On refusal the play flags stay as they were, though the pet has already been woken and its
    // gaze centred.
    if (!requestClip(Diz77ClipPlan::Kind::ambient, {step}, options, start, {false})) return false;
    // If the play still waits behind another clip, the pet keeps its facing for now, so that the
    // clip on stage is not flipped midway.
    const auto* pending = clipStage_->pendingInterrupt();
    if (!(pending && beginsWithTreeBall(pending->nextPlan))) setFacingLeft(false);
    physics.treeBallPlayActive = true;
    physics.treeBallPlayUserInitiated = userInitiated;
    kickMotionLoop();
    return true;
}

void PlaygroundWorld::resetTreeBall() {
    touch_.treeBallBrushDetector = TreeBallBrushDetector{};
    treePhysics_.treeBallPendulum = {};
    treeBallAngleDegrees_.set(0);
    treePhysics_.treeBallHitTracker.rewind();
    treePhysics_.treeBallPlayUserInitiated = false;
    const auto* pending = clipStage_->pendingInterrupt();
    // The ball clip may be playing or only waiting as the next plan; both have to be stopped.
    if (beginsWithTreeBall(clipStage_->activePlan()) || (pending && beginsWithTreeBall(pending->nextPlan))) {
        stopPlannedClips();
    }
    treePhysics_.treeBallPlayActive = false;
}

void PlaygroundWorld::rewindTreeBallHits() { treePhysics_.treeBallHitTracker.rewind(); }

// MARK: - Impacts

std::optional<double> PlaygroundWorld::treeImpactDirection(Point at) const {
    if (furnitureKind() != MacFurnitureKind::catTree) return std::nullopt;
    const Point home = homeSpotPoint();
    const Point mid = treeMidPerchPoint();
    double d = std::hypot(at.x - home.x, at.y - home.y);
    const double toMid = std::hypot(at.x - mid.x, at.y - mid.y);
    // The nearer of the two spots counts, but the middle one only when it is clearly apart in
    // height.
    if (toMid < d && std::abs(mid.y - home.y) > kDistinctMidPerchPt) d = toMid;
    // The reach is 72 points for a pet of size 120 and 54 for one of size 80. Written as a
    // negation, the test also turns away a NaN distance.
    if (!(d <= std::max(kImpactReachBodies * petSize(), kImpactReachMinPt))) return std::nullopt;
    const Rect r = catTreeRect();
    // A tree with almost no width would make the division below blow up, so the contact counts as
    // central.
    if (!(r.width() > 1)) return 0.0;
    // With the middle at x 300 and a width of 200, a contact at 350 gives 0.5 and one at 450 is
    // limited to 1.
    return std::clamp((at.x - r.midX()) / (0.5 * r.width()), -1.0, 1.0);
}

void PlaygroundWorld::applyTreeImpact(double x, double y, double strength) {
    if (isReduceMotion()) return;
    const auto direction = treeImpactDirection({x, y});
    if (!direction) return;
    // A new impulse replaces the running one rather than adding to it.
    treePhysics_.treeRecoil.impulse = PropRecoilState::Impulse::treeTap(strength, *direction);
    // The pendulum is kicked directly here, so the minimum share that kickTreeBall keeps does not
    // apply.
    if (treeBall()) treePhysics_.treeBallPendulum.kick(strength, *direction);
    kickMotionLoop();
}

void PlaygroundWorld::applyBallImpactOnTree(double x, double y) {
    if (isReduceMotion()) return;
    const auto direction = treeImpactDirection({x, y});
    if (!direction) return;
    treePhysics_.treeRecoil.impulse = PropRecoilState::Impulse::ballHit(kBallImpactStrength, *direction);
    if (treeBall()) treePhysics_.treeBallPendulum.kick(kBallImpactStrength, *direction);
    kickMotionLoop();
}

void PlaygroundWorld::applyPropRecoil(std::string_view propID) {
    if (isReduceMotion()) return;
    // A running entry keeps its drawn sink and tilt until the next frame steps the new impulse.
    auto it = treePhysics_.propRecoils.find(propID);
    // An entry is created only for a prop not yet recoiling. Its key is a string of its own,
    // because the view passed in may not outlive the call.
    if (it == treePhysics_.propRecoils.end()) it = treePhysics_.propRecoils.emplace(std::string(propID), PropRecoilState{}).first;
    // Starting over at elapsed 0 replaces the old impulse, so two quick landings do not add their
    // depths.
    it->second.impulse = PropRecoilState::Impulse{.amplitudeY = kPropRecoilAmplitudePt,
                                                  .amplitudeTiltDegrees = 0,
                                                  .duration = kPropRecoilSeconds,
                                                  .elapsed = 0};
    kickMotionLoop();
}

// MARK: - Per-frame step

void PlaygroundWorld::stepTreeAndProps(double dt) {
    // Runs before the Reduce Motion check, so the wiggles are updated in that case too.
    updatePropWiggles(dt);
    auto& physics = treePhysics_;
    // Running motion is dropped and the published values return to rest, so nothing stays tilted
    // in the middle of a swing.
    if (isReduceMotion()) {
        physics.treeRecoil = {};
        treeRecoilSinkY_.set(0);
        treeRecoilTiltDegrees_.set(0);
        physics.treeBallPendulum = {};
        treeBallAngleDegrees_.set(0);
        physics.treeBallPlayActive = false;
        physics.treeBallPlayUserInitiated = false;
        physics.propRecoils.clear();
        propRecoilOffsets_.set({});
        return;
    }

    const bool hasBall = treeBall().has_value();
    if (hasBall && physics.treeBallPlayActive) {
        // The play goes on while the pet is away or hidden, but its strikes no longer tick.
        if (isPlaygroundHidden() || !isPetHere() || !isScreenAvailable()) physics.treeBallPlayUserInitiated = false;
        const auto* pending = clipStage_->pendingInterrupt();
        // A clip that still waits as the next plan keeps the play alive; it ends once the ball
        // clip is neither active nor waiting.
        if (!beginsWithTreeBall(clipStage_->activePlan()) && !(pending && beginsWithTreeBall(pending->nextPlan))) {
            physics.treeBallPlayActive = false;
            physics.treeBallPlayUserInitiated = false;
            physics.treeBallHitTracker.rewind();
            stopMotionLoopIfIdle();
        } else if (const auto playhead = clipStage_->livePlayhead();
                   playhead && playhead->clip && playhead->clip->id == kTreeBallClip) {
            const std::size_t before = physics.treeBallHitTracker.nextIndex;
            const auto kick = physics.treeBallHitTracker.consume(playhead->frame);
            if (kick && std::isfinite(*kick) && std::abs(*kick) > kMinKick) kickTreeBall(*kick);
            // The index tells that a strike was passed even if its kick was missing or too small,
            // and the tree shakes for it all the same.
            if (physics.treeBallHitTracker.nextIndex != before) {
                physics.treeRecoil.impulse = PropRecoilState::Impulse::ballHit(kPawStrikeStrength, kPawStrikeDirection);
                const auto pointer = services_.pointer ? services_.pointer->query() : std::nullopt;
                const bool buttonDown = pointer && (pointer->buttons & pointer::kLeftButton) != 0;
                // Ticks need a held left button or recent pointer activity. Without a pointer
                // service only the activity counts.
                const bool userActive = buttonDown || now() - touch_.lastPointerActivityAt <= kUserActiveSeconds;
                if (physics.treeBallPlayUserInitiated && userActive) playHaptic(MacHapticCue::ballFlick, false);
            }
        }
    }
    // The tree may have changed to one without a ball in the middle of a play or swing. The checks
    // keep the reset from running on every frame.
    if (!hasBall && (physics.treeBallPlayActive || physics.treeBallPendulum.isActive ||
                     treeBallAngleDegrees_.value() != 0 || physics.treeBallPlayUserInitiated)) {
        resetTreeBall();
        stopMotionLoopIfIdle();
    }

    if (physics.treeBallPendulum.isActive) {
        const bool swings = physics.treeBallPendulum.step(dt);
        // Published after the last step too, so the drawn angle ends where the pendulum does; 0.1
        // rad becomes about 5.73 degrees.
        treeBallAngleDegrees_.set(physics.treeBallPendulum.angleRadians * 180 / std::numbers::pi);
        if (!swings) stopMotionLoopIfIdle();
    }

    if (physics.treeRecoil.impulse) {
        const bool moves = physics.treeRecoil.step(dt);
        treeRecoilSinkY_.set(physics.treeRecoil.sinkY);
        treeRecoilTiltDegrees_.set(physics.treeRecoil.tiltDegrees);
        if (!moves) stopMotionLoopIfIdle();
    }

    // Both must be empty to leave early: after the last recoil ends, the published offsets still
    // have to be cleared once.
    if (physics.propRecoils.empty() && propRecoilOffsets_.value().empty()) return;
    std::map<std::string, double> offsets;
    for (auto it = physics.propRecoils.begin(); it != physics.propRecoils.end();) {
        if (!it->second.step(dt)) {
            // erase returns the next entry, so the loop must not advance again. A finished prop is
            // missing from the new offsets.
            it = physics.propRecoils.erase(it);
            continue;
        }
        offsets.emplace(it->first, it->second.sinkY);
        ++it;
    }
    if (offsets != propRecoilOffsets_.value()) propRecoilOffsets_.set(std::move(offsets));
    stopMotionLoopIfIdle();
}

}  // namespace nappaw
