// The cat tree's small physical answers: the ball on its string (position, kicks, presses,
// the "tb1" play) and the recoils of the tree and the props, stepped every motion frame.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "characters/CharacterDirector.hpp"
#include "clips/Diz77ClipCatalog.hpp"
#include "platform/PointerState.hpp"
#include "props/MacFurnitureKind.hpp"
#include "props/MacPropStyle.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/MacHapticCue.hpp"
#include "world/PlaygroundGaze.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/PlaygroundWorldServices.hpp"
#include "world/WorldHub.hpp"
#include "world/gaze/Gaze.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/props/TreeBall.hpp"

namespace nappaw {

namespace {

constexpr std::string_view kTreeBallClip = "tb1";
// A kick always leaves at least this share of itself in its own direction.
constexpr double kKickKeepShare = 0.65;
// Kicks this small are dropped, so rounding noise never wakes a resting pendulum.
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
constexpr double kImpactReachMinPt = 54;
// The middle perch counts as a spot of its own only when its y differs from the home spot's by
// more than this.
constexpr double kDistinctMidPerchPt = 20;
// The light contacts: a push-off from the tree, and each paw strike of the tree-ball clip.
constexpr double kBallImpactStrength = 0.55;
constexpr double kPawStrikeStrength = 0.25;
constexpr double kPawStrikeDirection = 0.35;
// A pet landing in a prop sinks it by this much, whatever the landing.
constexpr double kPropRecoilAmplitudePt = 1.656;
constexpr double kPropRecoilSeconds = 0.3;
// The user counts as playing along with a user-started ball play this long after a move.
constexpr double kUserActiveSeconds = 0.45;

// Looks at the first step only: a plan that reaches the clip later does not count as a ball play.
// The empty check has to come before front(), which is undefined on an empty list.
bool beginsWithTreeBall(const std::optional<Diz77ClipPlan>& plan) {
    return plan && !plan->steps.empty() && plan->steps.front().clip == kTreeBallClip;
}

}  // namespace

TreeBall::TreeBall(WorldHub& hub) : hub_(hub) {}

TreeBall::~TreeBall() = default;

// MARK: - The ball

std::optional<PlaygroundTreePhysics::Ball> TreeBall::treeBall() const {
    const auto style = hub_.resolvedTreeFurniture();
    return style ? PlaygroundTreePhysics::ballOf(*style) : std::nullopt;
}

// The rest centre is stored as shares of the tree's rect, so the point follows the tree when it is
// moved or resized. In a rect 200 wide starting at x 100, a share of 0.25 gives x 150.
std::optional<Point> TreeBall::treeBallRestPosition() const {
    const auto ball = treeBall();
    if (!ball) return std::nullopt;
    const Rect r = hub_.catTreeRect();
    return Point{r.minX() + ball->restCenter.x * r.width(), r.minY() + ball->restCenter.y * r.height()};
}

std::optional<Point> TreeBall::treeBallPosition() const {
    const auto ball = treeBall();
    if (!ball) return std::nullopt;
    const Rect r = hub_.catTreeRect();
    const Point pivot{r.minX() + ball->pivot.x * r.width(), r.minY() + ball->pivot.y * r.height()};
    const Point rest{r.minX() + ball->restCenter.x * r.width(), r.minY() + ball->restCenter.y * r.height()};
    // Rotates the rest point about the pivot by the pendulum's angle, keeping the string's length.
    // With the pivot at (100, 50), rest at (100, 90) and an angle of 0.1, the ball is at about
    // (96.0, 89.8), so a positive angle takes a ball hanging straight down toward smaller x.
    const double theta = treePhysics_.treeBallPendulum.angleRadians;
    const double dx = rest.x - pivot.x;
    const double dy = rest.y - pivot.y;
    return Point{pivot.x + std::cos(theta) * dx - std::sin(theta) * dy,
                 pivot.y + std::sin(theta) * dx + std::cos(theta) * dy};
}

bool TreeBall::treeHasBall() const {
    return treeBallPosition().has_value();
}

bool TreeBall::isNearTreeBall(double x, double y) const {
    const auto near = [&](const std::optional<Point>& ball) {
        return ball && std::hypot(x - ball->x, y - ball->y) <= kNearBallPt;
    };
    // Both points are tested so that a ball swung well away can still be hit where it normally
    // hangs as well as where it is drawn.
    return near(treeBallRestPosition()) || near(treeBallPosition());
}

void TreeBall::kickTreeBall(double impulse) {
    if (hub_.isReduceMotion() || !treeBall()) return;
    if (std::isfinite(impulse) && std::abs(impulse) > kMinKick) {
        auto& pendulum = treePhysics_.treeBallPendulum;
        double w = pendulum.angularVelocity + impulse;
        // Without this floor a kick against the swing could be swallowed. At -6 rad/s a kick of
        // 4.8 sums to -1.2, which is below 0.65 × 4.8, so the ball leaves at 3.12 instead. A kick
        // along the swing passes the test and simply adds up. The second half mirrors the rule for
        // negative kicks.
        if ((impulse > 0 && w <= kKickKeepShare * impulse) || (impulse <= 0 && w > kKickKeepShare * impulse)) {
            w = kKickKeepShare * impulse;
        }
        // The clamp comes last, so the speed limit also holds for a kick larger than the limit
        // itself.
        pendulum.angularVelocity = std::clamp(w, -TreeBallPendulumState::kMaxAngularVelocity,
                                              TreeBallPendulumState::kMaxAngularVelocity);
        pendulum.isActive = true;
    }
    hub_.kickMotionLoop();
}

// The detector is cleared and stamped with the same time as the flick, so pointer movement from
// before it cannot count toward a brush. The haptic is requested before kickTreeBall makes its
// Reduce Motion check, so it does not depend on the ball moving.
void TreeBall::flickTreeBall(double now) {
    hub_.playHaptic(MacHapticCue::ballFlick, false);
    kickTreeBall(kFlickImpulse);
    auto& brush = hub_.touch().treeBallBrushDetector;
    brush.clear();
    brush.lastTime = now;
    brush.lastTriggeredAt = now;
}

bool TreeBall::pressTreeBall(Point at) {
    const double t = hub_.now();
    // Stamped even when the press misses the ball: stepTreeAndProps reads this time to decide
    // whether the user is still active during a play.
    hub_.touch().lastPointerActivityAt = t;
    const bool near = isNearTreeBall(at.x, at.y);
    if (near && t - hub_.touch().lastImmediateBallFlickAt > kPressFlickSpacingSeconds) flickTreeBall(t);
    return near;
}

bool TreeBall::tapTreeBall(bool pressBeganOnBall, Point at) {
    // A press that began on the ball keeps the gesture even if the pointer is released far away;
    // otherwise the release itself has to land near the ball.
    if (!pressBeganOnBall && !isNearTreeBall(at.x, at.y)) return false;
    const double t = hub_.now();
    // Only a release whose press began elsewhere may flick here, because pressTreeBall has already
    // dealt with the flick for a press on the ball.
    if (!pressBeganOnBall && t - hub_.touch().lastImmediateBallFlickAt > kTapFlickSpacingSeconds) flickTreeBall(t);
    // The pet joins in only while it sits awake on the middle perch. The result of playTreeBall is
    // ignored: the ball has taken the gesture whether or not the play starts.
    if (hub_.isPetHere() && hub_.activity().value().kind == PlaygroundActivity::Kind::perchedMid &&
        hub_.director().presence().value() != PelkoPresence::dozing) {
        playTreeBall(true);
    }
    return true;
}

bool TreeBall::playTreeBall(bool userInitiated) {
    auto& physics = treePhysics_;
    if (!treeBall()) {
        physics.treeBallPlayUserInitiated = false;
        return false;
    }
    if (userInitiated) hub_.settlingFamily().cancelDozeAfterYawn();
    // The pet is woken and its gaze centred before it is known whether the clip can run, so these
    // changes stay even when the request below is refused.
    hub_.director().setPresence(PelkoPresence::awake);
    hub_.gazeFamily().cancelGazeTurn();
    hub_.setPetGaze({0, 0});
    const auto& catalog = hub_.clipStage().catalog();
    // Without a playable clip the ball is flicked instead and the call still reports success. The
    // active flag is not raised on this path, so the per-frame step does not start looking for paw
    // strikes.
    if (!hub_.canPlayCatalogClips() || !catalog || !catalog->clip(kTreeBallClip)) {
        hub_.setFacingLeft(false);
        physics.treeBallPlayUserInitiated = false;
        kickTreeBall(kFlickImpulse);
        return true;
    }
    const Diz77ClipStep step{.clip = std::string(kTreeBallClip), .startFrame = 0, .endFrame = std::nullopt,
                             .loops = false, .rate = 1.0f, .reverse = false};
    // A user's play may interrupt the running clip with user priority; one started by the pet uses
    // the ordinary start.
    const ClipRequestStart start = userInitiated ? ClipRequestStart::interrupt(SeamlessInterruptPriority::user)
                                                 : ClipRequestStart::start();
    const ClipPlanOptions options{.underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = true,
                                  .holdsLastFrame = false};
    // A refusal leaves both play flags as they were, so a play already running is not disturbed.
    if (!hub_.requestClip(Diz77ClipPlan::Kind::ambient, {step}, options, start, {false})) return false;
    const auto* pending = hub_.clipStage().pendingInterrupt();
    // If the play is only queued behind an interrupt, another plan still has the stage, and
    // turning the pet now would flip it in the middle of that plan.
    if (!(pending && beginsWithTreeBall(pending->nextPlan))) hub_.setFacingLeft(false);
    // The flags go up only after the request is accepted. From here stepTreeAndProps watches the
    // plan and lowers them once it is neither active nor pending.
    physics.treeBallPlayActive = true;
    physics.treeBallPlayUserInitiated = userInitiated;
    hub_.kickMotionLoop();
    return true;
}

void TreeBall::resetTreeBall() {
    hub_.touch().treeBallBrushDetector = TreeBallBrushDetector{};
    treePhysics_.treeBallPendulum = {};
    treeBallAngleDegrees_.set(0);
    treePhysics_.treeBallHitTracker.rewind();
    treePhysics_.treeBallPlayUserInitiated = false;
    const auto* pending = hub_.clipStage().pendingInterrupt();
    // Clips are stopped only when the running or queued plan begins with the ball clip, so a tree
    // change does not cut short an unrelated animation.
    if (beginsWithTreeBall(hub_.clipStage().activePlan()) || (pending && beginsWithTreeBall(pending->nextPlan))) {
        hub_.stopPlannedClips();
    }
    treePhysics_.treeBallPlayActive = false;
}

void TreeBall::rewindTreeBallHits() { treePhysics_.treeBallHitTracker.rewind(); }

// MARK: - Impacts

std::optional<double> TreeBall::treeImpactDirection(Point at) const {
    if (hub_.furnitureKind() != MacFurnitureKind::catTree) return std::nullopt;
    const Point home = hub_.homeSpotPoint();
    const Point mid = hub_.treeMidPerchPoint();
    double d = std::hypot(at.x - home.x, at.y - home.y);
    const double toMid = std::hypot(at.x - mid.x, at.y - mid.y);
    if (toMid < d && std::abs(mid.y - home.y) > kDistinctMidPerchPt) d = toMid;
    // The reach grows with the pet above the minimum: size 80 gives 48 and is raised to 54, size
    // 120 gives 72. The negated comparison also turns away a NaN distance.
    if (!(d <= std::max(kImpactReachBodies * hub_.petSize(), kImpactReachMinPt))) return std::nullopt;
    const Rect r = hub_.catTreeRect();
    // A rect this narrow has no useful left or right, and dividing by a zero width is avoided.
    if (!(r.width() > 1)) return 0.0;
    // In a tree 200 wide, a contact 50 to the right of the middle gives 50 / 100 = 0.5; contacts
    // beyond the edges stay at ±1.
    return std::clamp((at.x - r.midX()) / (0.5 * r.width()), -1.0, 1.0);
}

void TreeBall::applyTreeImpact(double x, double y, double strength) {
    if (hub_.isReduceMotion()) return;
    const auto direction = treeImpactDirection({x, y});
    if (!direction) return;
    // A new impulse replaces the tree's running one, whereas the ball's kick adds to the speed it
    // already has. Nothing is drawn until the next stepTreeAndProps, which is why the motion loop
    // is kicked afterwards.
    treePhysics_.treeRecoil.impulse = PropRecoilState::Impulse::treeTap(strength, *direction);
    if (treeBall()) treePhysics_.treeBallPendulum.kick(strength, *direction);
    hub_.kickMotionLoop();
}

void TreeBall::applyBallImpactOnTree(double x, double y) {
    if (hub_.isReduceMotion()) return;
    const auto direction = treeImpactDirection({x, y});
    if (!direction) return;
    treePhysics_.treeRecoil.impulse = PropRecoilState::Impulse::ballHit(kBallImpactStrength, *direction);
    if (treeBall()) treePhysics_.treeBallPendulum.kick(kBallImpactStrength, *direction);
    hub_.kickMotionLoop();
}

void TreeBall::applyPropRecoil(std::string_view propID) {
    if (hub_.isReduceMotion()) return;
    // A running entry keeps its drawn sink and tilt until the next frame steps the new impulse.
    auto it = treePhysics_.propRecoils.find(propID);
    // The entry is created on the first landing and reused while it still recoils, so quick
    // landings in one prop restart the sink instead of stacking it.
    if (it == treePhysics_.propRecoils.end()) it = treePhysics_.propRecoils.emplace(std::string(propID), PropRecoilState{}).first;
    it->second.impulse = PropRecoilState::Impulse{.amplitudeY = kPropRecoilAmplitudePt,
                                                  .amplitudeTiltDegrees = 0,
                                                  .duration = kPropRecoilSeconds,
                                                  .elapsed = 0};
    hub_.kickMotionLoop();
}

// MARK: - Per-frame step

void TreeBall::stepTreeAndProps(double dt) {
    // Runs before the Reduce Motion exit because the wiggle engines take that setting as an input
    // of their own step.
    updatePropWiggles(dt);
    auto& physics = treePhysics_;
    if (hub_.isReduceMotion()) {
        // Physics and published values are cleared together; clearing only the physics would leave
        // the last drawn tilt or swing frozen on screen, since the steps below that publish are
        // not reached.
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
        // Losing the audience only takes away the play's user status, and with it the haptics; the
        // play itself goes on.
        if (hub_.isPlaygroundHidden() || !hub_.isPetHere() || !hub_.idleMonitor().isScreenAvailable()) physics.treeBallPlayUserInitiated = false;
        const auto* pending = hub_.clipStage().pendingInterrupt();
        // The pending plan counts as well, because a queued play is already marked active before
        // its clip shows. When neither plan begins with the clip the play is over, and the hits
        // are rewound for the next one.
        if (!beginsWithTreeBall(hub_.clipStage().activePlan()) && !(pending && beginsWithTreeBall(pending->nextPlan))) {
            physics.treeBallPlayActive = false;
            physics.treeBallPlayUserInitiated = false;
            physics.treeBallHitTracker.rewind();
            hub_.stopMotionLoopIfIdle();
        } else if (const auto playhead = hub_.clipStage().livePlayhead();
                   playhead && playhead->clip && playhead->clip->id == kTreeBallClip) {
            // The cursor is compared as well as the kick, because consume can pass hits and still
            // return nothing when their sum is not above 0. Several hits passed in one frame give
            // one kick, one tree recoil and at most one haptic.
            const std::size_t before = physics.treeBallHitTracker.nextIndex;
            const auto kick = physics.treeBallHitTracker.consume(playhead->frame);
            if (kick && std::isfinite(*kick) && std::abs(*kick) > kMinKick) kickTreeBall(*kick);
            if (physics.treeBallHitTracker.nextIndex != before) {
                physics.treeRecoil.impulse = PropRecoilState::Impulse::ballHit(kPawStrikeStrength, kPawStrikeDirection);
                const auto pointer = hub_.services().pointer ? hub_.services().pointer->query() : std::nullopt;
                const bool buttonDown = pointer && (pointer->buttons & pointer::kLeftButton) != 0;
                const bool userActive = buttonDown || hub_.now() - hub_.touch().lastPointerActivityAt <= kUserActiveSeconds;
                if (physics.treeBallPlayUserInitiated && userActive) hub_.playHaptic(MacHapticCue::ballFlick, false);
            }
        }
    }
    // The ball went away with its tree style. Testing for leftover state first keeps a tree
    // without a ball from being reset on every frame.
    if (!hasBall && (physics.treeBallPlayActive || physics.treeBallPendulum.isActive ||
                     treeBallAngleDegrees_.value() != 0 || physics.treeBallPlayUserInitiated)) {
        resetTreeBall();
        hub_.stopMotionLoopIfIdle();
    }

    if (physics.treeBallPendulum.isActive) {
        const bool swings = physics.treeBallPendulum.step(dt);
        // Published on the last step too, when the pendulum has just snapped to 0, so the drawn
        // ball ends exactly at rest. Paw kicks from above are already part of this step.
        treeBallAngleDegrees_.set(physics.treeBallPendulum.angleRadians * 180 / std::numbers::pi);
        if (!swings) hub_.stopMotionLoopIfIdle();
    }

    if (physics.treeRecoil.impulse) {
        const bool moves = physics.treeRecoil.step(dt);
        treeRecoilSinkY_.set(physics.treeRecoil.sinkY);
        treeRecoilTiltDegrees_.set(physics.treeRecoil.tiltDegrees);
        if (!moves) hub_.stopMotionLoopIfIdle();
    }

    // With no recoils left but offsets still published, the code goes on and publishes an empty
    // map, which clears the last drawn sinks.
    if (physics.propRecoils.empty() && propRecoilOffsets_.value().empty()) return;
    std::map<std::string, double> offsets;
    for (auto it = physics.propRecoils.begin(); it != physics.propRecoils.end();) {
        if (!it->second.step(dt)) {
            // Erasing returns the next valid iterator, so the loop must not advance again. A
            // finished prop is absent from the new offsets and is therefore drawn unsunk.
            it = physics.propRecoils.erase(it);
            continue;
        }
        offsets.emplace(it->first, it->second.sinkY);
        ++it;
    }
    if (offsets != propRecoilOffsets_.value()) propRecoilOffsets_.set(std::move(offsets));
    hub_.stopMotionLoopIfIdle();
}

}  // namespace nappaw
