// Cursor play: the pointer speed sampled on every pointer change, the once-a-second chance to
// start, and the session's per-frame step from the approach to the groom or the walk home.
#include "world/cursorplay/CursorPlay.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "characters/SkinCatalog.hpp"
#include "clips/Diz77ClipInfo.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/PointerState.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "typing/MacTypingCompanion.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/WandInputMonitor.hpp"
#include "world/WorldHub.hpp"
#include "world/clips/ClipDirection.hpp"
#include "world/gaze/Gaze.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;
using R = CursorPlayRules;

namespace {

// The speed class of the tuning store: the pointer moves fast, creeps slowly, or neither.
constexpr int kSpeedClassSlow = 1;
constexpr int kSpeedClassFast = 2;
// The pounce clip's rate range (a v5 clip plays at its own target rate).
constexpr double kPounceRateMin = 0.8;
constexpr double kPounceRateMax = 2.5;

// Swaps the bounds when they come in reversed, so a minimum tuned above its maximum still gives a
// usable range: 40 and 20 draw between 20 and 40.
double drawBetween(RandomSource& random, double a, double b) {
    if (b < a) std::swap(a, b);
    return random.uniform(a, b);
}

}  // namespace

// The first chance is one drawn interval away, so play cannot start at once. Stillness counts from
// construction, not from uptime zero, or the pointer would look long at rest before its first
// sample.
CursorPlay::CursorPlay(WorldHub& hub) : hub_(hub) {
    const double t = hub_.now();
    drawNextChance(t);
    lastMouseMovedAt_ = t;
}

// The interval is tuned in minutes and kept in seconds of uptime. The still threshold is drawn
// again with it, so each chance gets its own measure of how long the pointer must rest or creep.
void CursorPlay::drawNextChance(double t) {
    const auto& params = hub_.services().params;
    nextCursorPlayChanceAt_ = t + drawBetween(hub_.services().random, 60 * params.value("cursorPlayIntervalMinMinutes"),
                                              60 * params.value("cursorPlayIntervalMaxMinutes"));
    drawStillThreshold();
}

// The drawn value is stored, not drawn at each check: rolls come often, and a new threshold every
// time would sooner or later hit a short one.
void CursorPlay::drawStillThreshold() {
    const auto& params = hub_.services().params;
    cursorStillThreshold_ = drawBetween(hub_.services().random, params.value("cursorPlayStillMinSeconds"),
                                        params.value("cursorPlayStillMaxSeconds"));
}

// New tuning reaches the still threshold at once. A chance already scheduled keeps its time, and
// the new interval counts from the next draw.
void CursorPlay::applyMotionParams() { drawStillThreshold(); }

// Clears only the session and its pose. The activity and any walk or leap are left to the caller,
// as returnToTree does next. Without a session nothing is touched, so a crouch set by other play
// stays.
void CursorPlay::dropSessionAndPose() {
    if (!session_) return;
    session_.reset();
    hub_.setCrouchPrep(false);
    hub_.setSwingTilt(0);
}

void CursorPlay::sampleMouseSpeed(Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    const double t = hub_.now();
    // The first sample only sets the base point; a distance needs two.
    if (!lastMouseSamplePoint_) {
        lastMouseSamplePoint_ = p;
        lastMouseSampleAt_ = t;
        return;
    }
    double dt = t - lastMouseSampleAt_;
    const double distance = std::hypot(p.x - lastMouseSamplePoint_->x, p.y - lastMouseSamplePoint_->y);
    // Distance is taken from the previous sample, not from where the pointer came to rest, so a
    // drift made of steps below the threshold still counts as still.
    if (distance > R::kMovedDistancePt) lastMouseMovedAt_ = t;
    // Two samples at the same uptime would divide by zero below; the floor on dt prevents that.
    dt = std::max(dt, R::kMinSampleSeconds);
    // Speed is in pet bodies per second, so the tuning holds at every pet size: 300 points in 0.1
    // s with a 100 point pet is 30.
    double speed = distance / hub_.petSize() / dt;
    // Samples close together are blended with the previous speed to even out jumps. After a longer
    // gap the old speed says nothing about the present, so the new one stands alone.
    if (dt <= R::kSmoothingWindowSeconds) {
        speed = R::kNewSpeedWeight * speed + (1 - R::kNewSpeedWeight) * mouseSpeedBodies_;
    }
    mouseSpeedBodies_ = speed;
    const double slowBound = hub_.services().params.value("cursorPlaySlowBodiesPerSecond");
    // A slow run starts at the first sample in the slow band and ends only above it. A sample at
    // or below the creep floor changes neither, so a short near-stop does not restart the count.
    if (speed > R::kCreepFloorBodiesPerSecond && speed <= slowBound) {
        if (!mouseSlowSince_) mouseSlowSince_ = t;
    } else if (speed > slowBound) {
        mouseSlowSince_.reset();
    }
    lastMouseSamplePoint_ = p;
    lastMouseSampleAt_ = t;
}

CursorPlay::PointerActivity CursorPlay::pointerActivity() const {
    const double t = hub_.now();
    PointerActivity activity;
    // Samples come only when the pointer changes, so the stored speed goes stale once it stops.
    // Past the resting time both the speed and the slow run are therefore reported as 0, whatever
    // the last sample left behind.
    activity.stillSeconds = t - lastMouseMovedAt_;
    const bool resting = activity.stillSeconds > R::kRestingAfterSeconds;
    activity.speedBodiesPerSecond = resting ? 0 : mouseSpeedBodies_;
    activity.slowForSeconds = !resting && mouseSlowSince_ ? t - *mouseSlowSince_ : 0;
    activity.secondsSinceInput = secondsSinceLastClickOrKey();
    // Both the pointer service and its answer may be missing; the button then keeps the default of
    // PointerActivity.
    if (hub_.services().pointer) {
        if (const auto pointer = hub_.services().pointer->query()) {
            activity.leftButtonDown = (pointer->buttons & pointer::kLeftButton) != 0;
        }
    }
    return activity;
}

std::optional<Point> CursorPlay::cursorCanvasPoint() const {
    // The panel follows one screen: a pointer beyond its visible frame is off the canvas.
    const Point p = hub_.canvasPoint(hub_.wandInput().mouseScreenLocation);
    const Size canvas = hub_.canvasSize().value();
    // Points on the edges count as inside. Written as a negated test, it also turns away a NaN
    // coordinate, for which every comparison is false.
    if (!(p.x >= 0 && p.x <= canvas.width && p.y >= 0 && p.y <= canvas.height)) return std::nullopt;
    return p;
}

// Picks a point beside the pointer on the pet's own side, so the pet stops short and does not
// cross it. With a 100 point body and a tuning of 1.5, a pet at 200 and a pointer at 600 give 450.
// At equal x the left side is taken. Near a canvas side the clamp can bring the point closer to
// the pointer.
double CursorPlay::cursorKeepClearX(double cursorX, double petX) const {
    const double body = hub_.petSize();
    const double side = petX <= cursorX ? -body : body;
    const double x = cursorX + hub_.services().params.value("cursorPlayKeepClearBodies") * side;
    return clampIntoCanvasX(x);
}

double CursorPlay::clampIntoCanvasX(double x) const {
    const double margin = R::kCanvasMarginBodies * hub_.petSize();
    // std::clamp needs its upper bound to be no lower than its lower one. On a canvas narrower
    // than two margins the inner max makes both equal, and the result is the margin.
    return std::clamp(x, margin, std::max(margin, hub_.canvasSize().value().width - margin));
}

double CursorPlay::secondsSinceLastClickOrKey() const {
    const WandInputMonitor& input = hub_.wandInput();
    // The smallest of the three ages is the most recent input, so one fresh key or click is enough
    // to count as busy.
    return std::min({input.secondsSinceLastKeyDown(), input.secondsSinceLastMouseDown(PointerButton::left),
                     input.secondsSinceLastMouseDown(PointerButton::right)});
}

// Returns true only when a session has started. A gate that fails before the new draw leaves the
// chance due, so later calls try again until the moment suits; after the draw, a refusal costs the
// whole interval.
bool CursorPlay::rollCursorPlay() {
    const double t = hub_.now();
    const auto& params = hub_.services().params;
    if (t < nextCursorPlayChanceAt_) return false;
    // Not during a typing session, nor in the quiet time after one.
    const MacTypingCompanion& typing = hub_.typingCompanionFamily().typingCompanion();
    if (typing.isActive()) return false;
    const double quiet = typing.typingQuietUntil();
    // A quiet time that is not finite is ignored and does not block play.
    if (std::isfinite(t) && std::isfinite(quiet) && quiet > t) return false;
    const K kind = hub_.activity().value().kind;
    // Play starts only from these resting places, so a walk, a chase or a prop visit is not cut
    // short by it.
    if (kind != K::perchedTop && kind != K::perchedMid && kind != K::scratchingPost && kind != K::windowPerched) {
        return false;
    }
    if (hub_.director().presence().value() == PelkoPresence::dozing) return false;
    if (const auto until = hub_.settlingFamily().settlingUntil(); until && *until > t) return false;
    if (!hub_.canPlayCatalogClips() || !hub_.walksFamily().currentWalkGait()) return false;
    if (hub_.isReduceMotion() || hub_.clipStage().phase().value() != Diz77ClipStage::Phase::idle) return false;
    if (hub_.isWandActive() || hub_.isActivelyDragging() || hub_.tutorialFamily().isShowingWandTutorial().value()) {
        return false;
    }
    const MacIdleMonitor& idle = hub_.idleMonitor();
    if (idle.isScreenAsleep().value() || idle.isScreenLocked().value() || idle.isFullscreenOrSharing().value()) {
        return false;
    }
    const auto cursor = cursorCanvasPoint();
    if (!cursor) return false;
    const PointerActivity pointerNow = pointerActivity();
    // The negated comparison also refuses when the age of the last input is NaN.
    if (pointerNow.leftButtonDown || !(pointerNow.secondsSinceInput >= R::kQuietInputSeconds)) return false;
    const double speed = pointerNow.speedBodiesPerSecond;
    // Two pointers invite play: one that has rested for the drawn threshold, and one that has
    // crept within the slow band for as long. With a threshold of 8 s, a pointer still for 5 s
    // does not qualify.
    const bool rested = pointerNow.stillSeconds >= cursorStillThreshold_;
    const bool creeps = speed > R::kCreepFloorBodiesPerSecond &&
                        speed <= params.value("cursorPlaySlowBodiesPerSecond") &&
                        pointerNow.slowForSeconds >= cursorStillThreshold_;
    if (!rested && !creeps) return false;
    // Every gate passed: the next chance is drawn whether or not this one is taken.
    drawNextChance(t);
    // The comparison is strict, so a tuned chance of 0 refuses even a roll of exactly 0.
    const double roll = hub_.services().random.nextUnit();
    if (!(params.value("cursorPlayChance") > roll)) return false;
    const double target = cursorKeepClearX(cursor->x, hub_.petPos().value().x);
    // The next chance is already drawn here, so a target the pet cannot walk to uses this one up.
    if (!hub_.walksFamily().isWalkableDistance(hub_.petPos().value().x, target)) return false;
    return startCursorPlay(target);
}

// Takes the pet out of window motion and a coming doze before play claims the activity. Returns
// false, with the session dropped and the pet sent home, when neither a leap nor a walk could
// start.
bool CursorPlay::startCursorPlay(double targetX) {
    const double t = hub_.now();
    hub_.resetWindowMotion(false);
    hub_.settlingFamily().cancelDozeAfterYawn();
    hub_.director().setPresence(PelkoPresence::awake);
    PlaygroundLocomotionState& locomotion = hub_.locomotion();
    // A pending handoff target, when there is one, gives the height that decides between a leap
    // and a walk, in place of the pet's present y.
    const double y = locomotion.pendingGuidedHandoffTarget ? locomotion.pendingGuidedHandoffTarget->y
                                                           : hub_.petPos().value().y;
    hub_.setActivity(K::cursorPlay);
    const PlaygroundWorldServices& services = hub_.services();
    int lo = services.params.cursorPlayChaseStepsMin();
    int hi = services.params.cursorPlayChaseStepsMax();
    if (hi < lo) std::swap(lo, hi);
    // Both ends can be drawn: with 2 and 4, nextBelow(3) gives 0 to 2, so 2 to 4 follows.
    const int follows = lo + static_cast<int>(services.random.nextBelow(static_cast<std::uint64_t>(hi - lo) + 1));
    // The approach has no end time of its own, hence the zero in phaseEndsAt; endsAt is what
    // bounds a long approach.
    session_ = Session{.phase = Phase::approach,
                       .phaseEndsAt = 0,
                       .followsLeft = follows,
                       .endsAt = t + R::kSessionSeconds,
                       .pounceFromX = 0,
                       .pounceToX = 0};
    hub_.eventLog().append("过来玩鼠标：走到 x=" + std::to_string(static_cast<long long>(targetX)));
    const double floor = hub_.floorY();
    if (std::abs(y - floor) > R::kOnFloorTolerancePt) {
        // Up on a perch: leap down toward the pointer first.
        const double body = hub_.petSize();
        const double fromX = hub_.petPos().value().x;
        // The leap goes no further than the target and no further than a share of the longest leap
        // down. If that share is 240 points, a target 400 away is leapt at for 240 and the rest is
        // walked after the landing.
        const double reach = std::min(services.params.value("maxLeapDownDXBodies") * body * R::kLeapDownReachShare,
                                      std::abs(targetX - fromX));
        const double landX = clampIntoCanvasX(fromX + (targetX >= fromX ? reach : -reach));
        const Point landing{landX, floor};
        const bool started = hub_.leapsFamily().startLeapTo(landing);
        locomotion.moveLeg = started ? PlaygroundMoveLeg::leap : PlaygroundMoveLeg::fallback;
    } else {
        locomotion.moveLeg = startCursorPlayWalk(targetX) ? PlaygroundMoveLeg::walk : PlaygroundMoveLeg::fallback;
    }
    if (locomotion.moveLeg == PlaygroundMoveLeg::fallback) {
        session_.reset();
        hub_.setActivity(K::returningToTree);
        return false;
    }
    hub_.kickMotionLoop();
    return true;
}

// Serves the approach, the walk after a landing and the follows. False means no walk began: the
// first two then give up the session, while a follow stays where it is and checks its own end.
bool CursorPlay::startCursorPlayWalk(double targetX) {
    return hub_.walksFamily().startGroundWalk({.targetX = targetX,
                                               .leftwardWhenNoTarget = std::nullopt,
                                               .sitsAtEnd = true,
                                               .keepsY = false,
                                               .skipStandUp = false,
                                               .rateMultiplier = 1.0f,
                                               .defaultDistance = false});
}

// The answer of a pet without a pounce clip, and of one that has just finished a follow walk.
void CursorPlay::cursorPlayAcknowledge() {
    hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::happy));
    hub_.pulseSettleSquash();
}

void CursorPlay::stepCursorPlay(double dt, double at) {
    // The session can be dropped while the activity is still cursor play; sending the pet home
    // keeps it from standing there with nothing to step.
    if (!session_) {
        hub_.setActivity(K::returningToTree);
        return;
    }
    const PointerActivity pointerNow = pointerActivity();
    const int speedClass =
        hub_.services().params.cursorPlaySpeedClass(pointerNow.leftButtonDown, pointerNow.stillSeconds,
                                                    pointerNow.speedBodiesPerSecond, pointerNow.secondsSinceInput);
    const auto cursor = cursorCanvasPoint();
    // A pet already leaving skips these checks: a pointer off the canvas or a pressed button would
    // otherwise end the play again and cut its groom.
    if (session_->phase != Phase::leave) {
        if (hub_.isWandActive()) {
            // The wand takes the pet; with nothing else changing the activity, the next frame
            // sends it home.
            session_.reset();
            return;
        }
        // A fast pointer during the approach is left to the approach step, which ends without a
        // groom; in the later phases a random bit decides.
        const bool fastOutsideApproach = speedClass == kSpeedClassFast && session_->phase != Phase::approach;
        if (!cursor || at >= session_->endsAt || pointerNow.leftButtonDown || fastOutsideApproach) {
            endCursorPlay(hub_.services().random.nextBit());
            return;
        }
    }
    // The phases that read the pointer can dereference it, since a missing one has ended the play
    // above. The leave phase does not read it.
    switch (session_->phase) {
        case Phase::approach: stepCursorPlayApproach(dt, at, *cursor, speedClass); return;
        case Phase::stare: stepCursorPlayStare(at, *cursor); return;
        case Phase::pounce: {
            auto& session = *session_;
            // Equal ends mean that the pet stays in place, either for a clip or because the
            // pointer is out of reach.
            if (session.pounceFromX != session.pounceToX) {
                // p is the elapsed share of the pounce and u the share of the way covered, which
                // is full before the time is up. With a 0.5 s pounce and a flight share of 0.8,
                // the pet lands after 0.4 s and rests for 0.1 s.
                const double p = 1 - (session.phaseEndsAt - at) / R::kProceduralPounceSeconds;
                const double u = p < 0 ? 0 : (p >= 1 ? 1 : std::min(p / R::kProceduralPounceFlightShare, 1.0));
                const double x = session.pounceFromX + (session.pounceToX - session.pounceFromX) * u;
                hub_.setPetPos({x, hub_.petPos().value().y});
            }
            // Checked after the move, so a late frame still puts the pet exactly on the landing
            // point before the follow begins.
            if (at >= session.phaseEndsAt) {
                session.phase = Phase::follow;
                session.phaseEndsAt = at + R::kFollowWindowSeconds;
            }
            return;
        }
        case Phase::follow: stepCursorPlayFollow(at, *cursor, speedClass); return;
        case Phase::leave:
            if (at >= session_->phaseEndsAt) hub_.setActivity(K::returningToTree);
            return;
    }
}

void CursorPlay::stepCursorPlayApproach(double dt, double at, Point cursor, int speedClass) {
    if (speedClass == kSpeedClassFast) {
        endCursorPlay(false);
        return;
    }
    PlaygroundLocomotionState& locomotion = hub_.locomotion();
    if (!locomotion.moveLeg) return;
    const auto beginStare = [&] {
        // The walk or leap must end before the stare, or its leg would still be set when the
        // follow phase looks for a running walk.
        hub_.abortLocomotion(false);
        locomotion.moveLeg.reset();
        const auto& params = hub_.services().params;
        const double stare = drawBetween(hub_.services().random, params.value("cursorPlayStareMinSeconds"),
                                         params.value("cursorPlayStareMaxSeconds"));
        hub_.setFacingLeft(hub_.petPos().value().x > cursor.x);
        hub_.setCrouchPrep(true);
        if (hub_.clipSkinID() != SkinCatalog::kDefaultSkinID) {
            hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::poke));
        }
        session_->phase = Phase::stare;
        session_->phaseEndsAt = at + stare;
    };
    switch (*locomotion.moveLeg) {
        case PlaygroundMoveLeg::leap:
            switch (hub_.leapsFamily().stepLeap(dt)) {
                case LeapStepResult::flying: return;
                case LeapStepResult::stopped:
                    locomotion.moveLeg = PlaygroundMoveLeg::fallback;
                    endCursorPlay(false);
                    return;
                case LeapStepResult::arrived: {
                    // A landing at the keep-clear point already needs no walk: the stare begins.
                    const double x = cursorKeepClearX(cursor.x, hub_.petPos().value().x);
                    // x comes from where the pointer is now, not from the target chosen at the
                    // start, so a pointer that moved during the leap is still met.
                    if (std::abs(x - hub_.petPos().value().x) < R::kNoWalkNeededBodies * hub_.petSize()) {
                        beginStare();
                    } else if (startCursorPlayWalk(x)) {
                        locomotion.moveLeg = PlaygroundMoveLeg::walk;
                    } else {
                        locomotion.moveLeg = PlaygroundMoveLeg::fallback;
                        endCursorPlay(false);
                    }
                    return;
                }
            }
            return;
        case PlaygroundMoveLeg::walk:
            switch (hub_.walksFamily().stepGroundWalk(at)) {
                case PlaygroundGroundWalkStep::running: return;
                // The walk vanished without finishing, so the pet is not where the stare needs it
                // and the play ends without a groom.
                case PlaygroundGroundWalkStep::gone:
                    locomotion.moveLeg = PlaygroundMoveLeg::fallback;
                    endCursorPlay(false);
                    return;
                case PlaygroundGroundWalkStep::finished: beginStare(); return;
            }
            return;
        case PlaygroundMoveLeg::fallback: endCursorPlay(false); return;
    }
}

void CursorPlay::stepCursorPlayStare(double at, Point cursor) {
    hub_.setSwingTilt(std::sin(R::kStareSwingRate * at) * R::kStareSwingDegrees);
    hub_.gazeFamily().updatePetGaze(hub_.wandInput().mouseScreenLocation);
    hub_.setFacingLeft(hub_.petPos().value().x > cursor.x);
    if (at < session_->phaseEndsAt) return;
    // Tilt and crouch are cleared here because the pounce and follow phases do not write them; the
    // last swing would otherwise stay on the pet until the play ends.
    hub_.setSwingTilt(0);
    hub_.setCrouchPrep(false);
    const double body = hub_.petSize();
    const double fromX = hub_.petPos().value().x;
    const double reach = R::kPounceReachBodies * body;
    // The pet pounces on the spot when the pointer is too far to the side or more than one reach
    // above the floor. Canvas y grows downwards: with the floor at 800 and a reach of 200, a
    // pointer at y 550 is 250 up and out of reach.
    const bool inPlace =
        std::abs(cursor.x - fromX) > R::kPounceInPlaceReachFactor * reach || hub_.floorY() - cursor.y > reach;
    const double toX = inPlace ? fromX : cursorKeepClearX(cursor.x, fromX);
    if (hub_.canPlayCatalogClips()) {
        if (const auto* clip = hub_.catalogClipInfo("act.pat", "po")) {
            double rate = 1.0;
            // A v5 clip without a target rate plays at 1.0, and one asking for 3.0 is held to 2.5.
            // Other clips stay at 1.0.
            if (clip->isV5) rate = std::clamp(clip->targetRate.value_or(1.0), kPounceRateMin, kPounceRateMax);
            const std::vector<Diz77ClipStep> steps{{clip->id, 0, std::nullopt, false, static_cast<float>(rate), false}};
            const ClipPlanOptions options{CharacterState::idle, std::nullopt, true, false};
            Diz77ClipPlan plan;
            plan.kind = Diz77ClipPlan::Kind::ambient;
            plan.steps = steps;
            plan.underlay = options.underlay;
            plan.endsInSit = true;
            // The request is made only after both checks pass. A refusal at any of the three falls
            // through to the pounce without a clip.
            if (hub_.mayPlayClipKind(plan.kind) && hub_.clipStage().canPlay(plan) &&
                hub_.requestClip(plan.kind, steps, options,
                                 ClipRequestStart::interrupt(SeamlessInterruptPriority::user))) {
                // The lower bound on fps keeps a clip that states 0 from dividing by zero.
                const double secs = static_cast<double>(clip->frames) / std::max(clip->fps, 1.0);
                auto& session = *session_;
                session.phase = Phase::pounce;
                session.phaseEndsAt = at + secs;
                session.pounceFromX = fromX;
                // Both ends are the same, so the pounce step leaves the position alone while the
                // clip plays.
                session.pounceToX = fromX;
                // The session's end is moved back when the clip would outlast it, or the timeout
                // check would cut the pounce. With 1 s left and a 2 s clip, the end becomes 2 s
                // from now plus the grace.
                session.endsAt = std::max(session.endsAt, at + secs + R::kPounceClipGraceSeconds);
                return;
            }
        }
    }
    cursorPlayAcknowledge();
    auto& session = *session_;
    session.phase = Phase::pounce;
    session.phaseEndsAt = at + R::kProceduralPounceSeconds;
    session.pounceFromX = fromX;
    session.pounceToX = toX;
}

void CursorPlay::stepCursorPlayFollow(double at, Point cursor, int speedClass) {
    // A walk under way is stepped before anything else, and the follow window does not run out
    // during it. Finished and gone are treated alike: the pet turns to the pointer, answers it and
    // gets a fresh window.
    if (hub_.locomotion().groundWalk) {
        if (hub_.walksFamily().stepGroundWalk(at) == PlaygroundGroundWalkStep::running) return;
        hub_.abortLocomotion(false);
        hub_.setFacingLeft(hub_.petPos().value().x > cursor.x);
        cursorPlayAcknowledge();
        session_->phaseEndsAt = at + R::kFollowWindowSeconds;
        return;
    }
    const double body = hub_.petSize();
    const bool slow = speedClass == kSpeedClassSlow;
    if (slow && session_->followsLeft >= 1) {
        const double x = hub_.petPos().value().x;
        const double dx = cursorKeepClearX(cursor.x, x) - x;
        // Small offsets are ignored, so the pet does not shuffle after every twitch, and long ones
        // are cut: with a limit of 200 points, a pointer 500 away draws a walk of 200.
        if (std::abs(dx) > R::kFollowMinBodies * body &&
            startCursorPlayWalk(x + std::clamp(dx, -R::kFollowMaxBodies * body, R::kFollowMaxBodies * body))) {
            // Counted only once the walk has begun; a refused one costs no follow.
            --session_->followsLeft;
            return;
        }
    }
    // With no follows left, a pointer that is not creeping ends the play at once, while a creeping
    // one is still watched until the window closes.
    if (at >= session_->phaseEndsAt || (session_->followsLeft == 0 && !slow)) {
        endCursorPlay(hub_.services().random.nextBit());
    }
}

// Every ending inside the frame step except the wand's comes through here. With a groom the
// activity stays cursor play until the leave phase times out; otherwise the pet heads home at
// once.
void CursorPlay::endCursorPlay(bool groom) {
    if (!session_) return;
    hub_.abortLocomotion(false);
    hub_.setCrouchPrep(false);
    hub_.setSwingTilt(0);
    session_->phase = Phase::leave;
    if (groom && hub_.canPlayCatalogClips()) {
        for (const auto& plan : hub_.clipDirectionFamily().currentRoster().ambientPool) {
            // Only a plan made of a single groom step fits. The first match is the only one tried,
            // and if the stage refuses it the pet walks off instead.
            if (plan.steps.size() != 1 || (plan.steps[0].clip != "act.groom" && plan.steps[0].clip != "groom"))
                continue;
            if (hub_.clipStage().canPlay(plan) &&
                hub_.requestClip(plan.kind, plan.steps,
                                 {plan.underlay, plan.holdState, plan.endsInSit, plan.holdsLastFrame},
                                 ClipRequestStart::start())) {
                // The leave phase lasts for the estimated clip time plus a little extra, capped so
                // that a long estimate cannot hold the pet here.
                session_->phaseEndsAt =
                    hub_.now() + std::min(hub_.clipStage().estimatedDuration(plan.steps) + R::kGroomExtraSeconds,
                                          R::kGroomLongestSeconds);
                hub_.eventLog().append("玩鼠标：没兴趣了，坐下舔爪");
                return;
            }
            break;
        }
    }
    hub_.eventLog().append("玩鼠标：没兴趣了，走开");
    hub_.setActivity(K::returningToTree);
}

}  // namespace nappaw
