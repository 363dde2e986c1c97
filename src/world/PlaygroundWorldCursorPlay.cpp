// Cursor play: the pointer speed sampled on every pointer change, the once-a-second chance to
// start, and the session's per-frame step from the approach to the groom or the walk home.
#include <algorithm>
#include <cmath>

#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "characters/SkinCatalog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/PointerState.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;
using R = PlaygroundCursorPlayRules;
using Phase = PlaygroundCursorPlayPhase;

namespace {

// The speed class of the tuning store: the pointer moves fast, creeps slowly, or neither.
constexpr int kSpeedClassSlow = 1;
constexpr int kSpeedClassFast = 2;
// The pounce clip's rate range (a v5 clip plays at its own target rate).
constexpr double kPounceRateMin = 0.8;
// The clamp holds only for a v5 clip: a target rate of 3.0 plays at 2.5, one of 0.5 at 0.8. Other
// clips pounce at 1.0.
constexpr double kPounceRateMax = 2.5;

// The bounds are tuning values and may arrive reversed; the swap makes a pair of 9 and 4 draw
// between 4 and 9.
double drawBetween(RandomSource& random, double a, double b) {
    if (b < a) std::swap(a, b);
    return random.uniform(a, b);
}

}  // namespace

// Keeps a smoothed pointer speed in pet bodies per second, so the thresholds hold at each pet
// size. For a pet of 100 points, 50 points in 0.1 s is 0.5 bodies in 0.1 s, a raw speed of 5. The
// first sample only sets the starting point.
void PlaygroundWorld::sampleMouseSpeed(Point p) {
    // A NaN let in here would stay in the smoothed speed, since each blend carries part of the
    // previous value on.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    const double t = now();
    if (!lastMouseSamplePoint_) {
        lastMouseSamplePoint_ = p;
        lastMouseSampleAt_ = t;
        return;
    }
    double dt = t - lastMouseSampleAt_;
    const double distance = std::hypot(p.x - lastMouseSamplePoint_->x, p.y - lastMouseSamplePoint_->y);
    // Small jitter does not count as movement. The sample point still advances below, so a drift
    // made of tiny steps counts as still as well.
    if (distance > R::kMovedDistancePt) lastMouseMovedAt_ = t;
    // Two events can carry the same uptime; the lower bound on the interval prevents a division by
    // zero and an absurd speed.
    dt = std::max(dt, R::kMinSampleSeconds);
    double speed = distance / petSize() / dt;
    // Samples close together are blended to even out single jumps. After a longer gap the old
    // speed says nothing about the present, so the new one replaces it outright.
    if (dt <= R::kSmoothingWindowSeconds) {
        speed = R::kNewSpeedWeight * speed + (1 - R::kNewSpeedWeight) * mouseSpeedBodies_;
    }
    mouseSpeedBodies_ = speed;
    const double slowBound = services_.params.value("cursorPlaySlowBodiesPerSecond");
    // The slow stretch keeps its first start time while the pointer creeps, and only a speed above
    // the bound clears it. A speed at or under the creep floor changes nothing, so a brief halt
    // does not restart the count.
    if (speed > R::kCreepFloorBodiesPerSecond && speed <= slowBound) {
        if (!mouseSlowSince_) mouseSlowSince_ = t;
    } else if (speed > slowBound) {
        mouseSlowSince_.reset();
    }
    lastMouseSamplePoint_ = p;
    lastMouseSampleAt_ = t;
}

PlaygroundPointerActivity PlaygroundWorld::pointerActivity() const {
    const double t = now();
    PlaygroundPointerActivity activity;
    activity.stillSeconds = t - lastMouseMovedAt_;
    // Speed is refreshed only by pointer samples, so after the last one the stored value would
    // stay high for good. Once the pointer has rested long enough, both the speed and the slow
    // stretch read as zero.
    const bool resting = activity.stillSeconds > R::kRestingAfterSeconds;
    activity.speedBodiesPerSecond = resting ? 0 : mouseSpeedBodies_;
    activity.slowForSeconds = !resting && mouseSlowSince_ ? t - *mouseSlowSince_ : 0;
    activity.secondsSinceInput = secondsSinceLastClickOrKey();
    // With no pointer service, or no answer from it, the button field keeps its default value.
    if (services_.pointer) {
        if (const auto pointer = services_.pointer->query()) {
            activity.leftButtonDown = (pointer->buttons & pointer::kLeftButton) != 0;
        }
    }
    return activity;
}

std::optional<Point> PlaygroundWorld::cursorCanvasPoint() const {
    // The panel follows one screen: a pointer beyond its visible frame is off the canvas.
    const Point p = canvasPoint(wandInput_->mouseScreenLocation);
    const Size canvas = canvasSize_.value();
    // Written as a negated range test so that a NaN coordinate, which fails each comparison, is
    // also treated as off the canvas.
    if (!(p.x >= 0 && p.x <= canvas.width && p.y >= 0 && p.y <= canvas.height)) return std::nullopt;
    return p;
}

// Picks the stopping point on the side of the pointer where the pet already is, so it need not
// cross the pointer. With a body of 100, a keep-clear of 1.5, the pet at 200 and the pointer at
// 600, the target is 450. Near an edge the clamp can change that distance.
double PlaygroundWorld::cursorKeepClearX(double cursorX, double petX) const {
    const double body = petSize();
    const double side = petX <= cursorX ? -body : body;
    const double x = cursorX + services_.params.value("cursorPlayKeepClearBodies") * side;
    return clampIntoCanvasX(x);
}

double PlaygroundWorld::clampIntoCanvasX(double x) const {
    const double margin = R::kCanvasMarginBodies * petSize();
    // On a canvas narrower than two margins the upper bound would fall below the lower one, which
    // std::clamp does not allow; the inner max then puts the pet at the left margin.
    return std::clamp(x, margin, std::max(margin, canvasSize_.value().width - margin));
}

double PlaygroundWorld::secondsSinceLastClickOrKey() const {
    // The smallest age is the latest input: ages of 40, 3 and 12 seconds give 3.
    return std::min({wandInput_->secondsSinceLastKeyDown(), wandInput_->secondsSinceLastMouseDown(PointerButton::left),
                     wandInput_->secondsSinceLastMouseDown(PointerButton::right)});
}

// Runs through the gates from cheap state checks to the pointer itself, then rolls. A gate that
// fails returns before the next chance is drawn, so the chance stays due and the following call
// tries again.
bool PlaygroundWorld::rollCursorPlay() {
    const double t = now();
    const auto& params = services_.params;
    if (t < nextCursorPlayChanceAt_) return false;
    // Not during a typing session, nor in the quiet time after one.
    if (typingCompanion_.isActive()) return false;
    const double quiet = typingCompanion_.typingQuietUntil();
    // Only a finite quiet time still ahead holds play back; a non-finite one is ignored.
    if (std::isfinite(t) && std::isfinite(quiet) && quiet > t) return false;
    const K kind = activity_.value().kind;
    // Play begins only from these resting spots, so it does not break into a walk, a leap or
    // another activity.
    if (kind != K::perchedTop && kind != K::perchedMid && kind != K::scratchingPost && kind != K::windowPerched) {
        return false;
    }
    if (director_->presence().value() == PelkoPresence::dozing) return false;
    if (const auto until = settlingUntil(); until && *until > t) return false;
    // The approach, and each later follow, is walked, so a skin without a walking gait cannot
    // play.
    if (!canPlayCatalogClips() || !currentWalkGait()) return false;
    if (isReduceMotion() || clipStage_->phase().value() != Diz77ClipStage::Phase::idle) return false;
    if (isWandActive() || isPetPointerDown_ || kind == K::scruffHeld || furnitureDragStartNormalizedX_ ||
        propDragStart_ || isShowingWandTutorial_.value()) {
        return false;
    }
    if (idleMonitor_->isScreenAsleep().value() || idleMonitor_->isScreenLocked().value() ||
        idleMonitor_->isFullscreenOrSharing().value()) {
        return false;
    }
    const auto cursor = cursorCanvasPoint();
    if (!cursor) return false;
    const PlaygroundPointerActivity pointerNow = pointerActivity();
    // The negated comparison refuses an input age of NaN too, not just one that is too recent.
    if (pointerNow.leftButtonDown || !(pointerNow.secondsSinceInput >= R::kQuietInputSeconds)) return false;
    const double speed = pointerNow.speedBodiesPerSecond;
    // Either kind of calm will do, and both are measured against the same drawn threshold. With a
    // threshold of 6, a pointer still for 7 seconds passes, and so does one that has crept for 7
    // seconds.
    const bool rested = pointerNow.stillSeconds >= cursorStillThreshold_;
    const bool creeps = speed > R::kCreepFloorBodiesPerSecond &&
                        speed <= params.value("cursorPlaySlowBodiesPerSecond") &&
                        pointerNow.slowForSeconds >= cursorStillThreshold_;
    if (!rested && !creeps) return false;
    // Every gate passed: the next chance is drawn whether or not this one is taken.
    nextCursorPlayChanceAt_ = t + drawBetween(services_.random, 60 * params.value("cursorPlayIntervalMinMinutes"),
                                              60 * params.value("cursorPlayIntervalMaxMinutes"));
    // The wait for a calm pointer is redrawn with each chance, so the pet does not react after the
    // same delay every time.
    cursorStillThreshold_ = drawBetween(services_.random, params.value("cursorPlayStillMinSeconds"),
                                        params.value("cursorPlayStillMaxSeconds"));
    const double roll = services_.random.nextUnit();
    // With a chance of 0.3, a roll of 0.2 goes on and a roll of 0.5 waits for the next drawn time.
    if (!(params.value("cursorPlayChance") > roll)) return false;
    const double target = cursorKeepClearX(cursor->x, petPos_.value().x);
    // A target that fails this test uses up the chance as well, as the next time has already been
    // drawn.
    if (!isWalkableDistance(petPos_.value().x, target)) return false;
    return startCursorPlay(target);
}

// Opens the session and picks the first leg: a leap down when the pet is up on a perch, a walk
// when it is on the floor. Returns false, with the session dropped and the pet sent home, when
// that leg cannot start.
bool PlaygroundWorld::startCursorPlay(double targetX) {
    const double t = now();
    resetWindowMotion(false);
    cancelDozeAfterYawn();
    director_->setPresence(PelkoPresence::awake);
    // When a guided handoff is pending, its target height decides between leap and walk instead of
    // the pet's present height.
    const double y = locomotion_.pendingGuidedHandoffTarget ? locomotion_.pendingGuidedHandoffTarget->y
                                                            : petPos_.value().y;
    setActivity(K::cursorPlay);
    int lo = services_.params.cursorPlayChaseStepsMin();
    int hi = services_.params.cursorPlayChaseStepsMax();
    // The difference is cast to unsigned below, so a reversed pair must be put in order first.
    if (hi < lo) std::swap(lo, hi);
    // The added 1 makes the upper bound reachable: bounds 2 and 4 draw 0, 1 or 2 and give 2, 3 or
    // 4 follows.
    const int follows = lo + static_cast<int>(services_.random.nextBelow(static_cast<std::uint64_t>(hi - lo) + 1));
    // The approach ends by arriving, not by the clock, so its phase end stays 0; endsAt limits the
    // whole session.
    cursorPlay_ = PlaygroundCursorPlaySession{.phase = Phase::approach,
                                              .phaseEndsAt = 0,
                                              .followsLeft = follows,
                                              .endsAt = t + R::kSessionSeconds,
                                              .pounceFromX = 0,
                                              .pounceToX = 0};
    eventLog_->append("过来玩鼠标：走到 x=" + std::to_string(static_cast<long long>(targetX)));
    const double floor = floorY();
    if (std::abs(y - floor) > R::kOnFloorTolerancePt) {
        // Up on a perch: leap down toward the pointer first.
        const double body = petSize();
        const double fromX = petPos_.value().x;
        // The leap covers at most a share of the longest leap and never passes the target. If that
        // share is 180 points, a target 120 away is reached at once, while one 400 away leaves 220
        // to walk after landing, before clamping.
        const double reach = std::min(services_.params.value("maxLeapDownDXBodies") * body * R::kLeapDownReachShare,
                                      std::abs(targetX - fromX));
        const double landX = clampIntoCanvasX(fromX + (targetX >= fromX ? reach : -reach));
        const Point landing{landX, floor};
        const bool started = startJump(false, std::nullopt, [landing] { return std::optional<Point>(landing); });
        locomotion_.moveLeg = started ? PlaygroundMoveLeg::leap : PlaygroundMoveLeg::fallback;
    } else {
        locomotion_.moveLeg = startCursorPlayWalk(targetX) ? PlaygroundMoveLeg::walk : PlaygroundMoveLeg::fallback;
    }
    if (locomotion_.moveLeg == PlaygroundMoveLeg::fallback) {
        cursorPlay_.reset();
        setActivity(K::returningToTree);
        return false;
    }
    kickMotionLoop();
    return true;
}

// Keeps the walk options in one place, so the approach and the follows move alike and both end
// with the pet sitting.
bool PlaygroundWorld::startCursorPlayWalk(double targetX) {
    return startGroundWalk({.targetX = targetX,
                            .leftwardWhenNoTarget = std::nullopt,
                            .sitsAtEnd = true,
                            .keepsY = false,
                            .skipStandUp = false,
                            .rateMultiplier = 1.0f,
                            .defaultDistance = false});
}

void PlaygroundWorld::cursorPlayAcknowledge() {
    director_->send(CharacterEvent::simple(CharacterEvent::Kind::happy));
    pulseSettleSquash();
}

// Checks the endings shared by the phases first, then runs the current phase. The leave phase
// skips those checks, or a groom under way would be ended again on each frame.
void PlaygroundWorld::stepCursorPlay(double dt, double at) {
    if (!cursorPlay_) {
        setActivity(K::returningToTree);
        return;
    }
    const PlaygroundPointerActivity pointerNow = pointerActivity();
    const int speedClass =
        services_.params.cursorPlaySpeedClass(pointerNow.leftButtonDown, pointerNow.stillSeconds,
                                              pointerNow.speedBodiesPerSecond, pointerNow.secondsSinceInput);
    const auto cursor = cursorCanvasPoint();
    if (cursorPlay_->phase != Phase::leave) {
        if (isWandActive()) {
            // The wand takes the pet; with nothing else changing the activity, the next frame
            // sends it home.
            cursorPlay_.reset();
            return;
        }
        // A fast pointer during the approach is left to the approach step, which ends play without
        // the chance of a groom.
        const bool fastOutsideApproach = speedClass == kSpeedClassFast && cursorPlay_->phase != Phase::approach;
        // The phases below read the cursor without testing it; they may do so because a missing
        // cursor ends the session here.
        if (!cursor || at >= cursorPlay_->endsAt || pointerNow.leftButtonDown || fastOutsideApproach) {
            endCursorPlay(services_.random.nextBit());
            return;
        }
    }
    switch (cursorPlay_->phase) {
        case Phase::approach: stepCursorPlayApproach(dt, at, *cursor, speedClass); return;
        case Phase::stare: stepCursorPlayStare(at, *cursor); return;
        case Phase::pounce: {
            auto& session = *cursorPlay_;
            // A clip pounce and a pounce in place store equal ends, so the pet's position is moved
            // only for a procedural pounce that travels.
            if (session.pounceFromX != session.pounceToX) {
                const double p = 1 - (session.phaseEndsAt - at) / R::kProceduralPounceSeconds;
                // The flight fills only the first share of the pounce and the pet then stays at
                // its target. With a share of 0.5, a quarter of the way through the time gives u =
                // 0.5, half the distance.
                const double u = p < 0 ? 0 : (p >= 1 ? 1 : std::min(p / R::kProceduralPounceFlightShare, 1.0));
                setPetPos({session.pounceFromX + (session.pounceToX - session.pounceFromX) * u, petPos_.value().y});
            }
            if (at >= session.phaseEndsAt) {
                session.phase = Phase::follow;
                session.phaseEndsAt = at + R::kFollowWindowSeconds;
            }
            return;
        }
        case Phase::follow: stepCursorPlayFollow(at, *cursor, speedClass); return;
        case Phase::leave:
            // Only a groom leaves the pet in this phase with an end time to wait for; an ending
            // without one changes the activity at once.
            if (at >= cursorPlay_->phaseEndsAt) setActivity(K::returningToTree);
            return;
    }
}

void PlaygroundWorld::stepCursorPlayApproach(double dt, double at, Point cursor, int speedClass) {
    if (speedClass == kSpeedClassFast) {
        endCursorPlay(false);
        return;
    }
    if (!locomotion_.moveLeg) return;
    // Shared by a landing close enough and a finished walk. The motion is stopped and its leg
    // cleared before the phase changes, so nothing still moves the pet during the stare.
    const auto beginStare = [&] {
        abortLocomotion(false);
        locomotion_.moveLeg.reset();
        const auto& params = services_.params;
        const double stare = drawBetween(services_.random, params.value("cursorPlayStareMinSeconds"),
                                         params.value("cursorPlayStareMaxSeconds"));
        // Faces where the pointer is now, as it may have changed sides since the walk began.
        setFacingLeft(petPos_.value().x > cursor.x);
        setCrouchPrep(true);
        if (clipSkinID() != SkinCatalog::kDefaultSkinID) {
            director_->send(CharacterEvent::simple(CharacterEvent::Kind::poke));
        }
        cursorPlay_->phase = Phase::stare;
        cursorPlay_->phaseEndsAt = at + stare;
    };
    switch (*locomotion_.moveLeg) {
        case PlaygroundMoveLeg::leap:
            switch (stepLeap(dt)) {
                case LeapStepResult::flying: return;
                case LeapStepResult::stopped:
                    locomotion_.moveLeg = PlaygroundMoveLeg::fallback;
                    endCursorPlay(false);
                    return;
                case LeapStepResult::arrived: {
                    // A landing at the keep-clear point already needs no walk: the stare begins.
                    const double x = cursorKeepClearX(cursor.x, petPos_.value().x);
                    // The target is worked out again after the landing, because the pointer may
                    // have moved during the leap.
                    if (std::abs(x - petPos_.value().x) < R::kNoWalkNeededBodies * petSize()) {
                        beginStare();
                    } else if (startCursorPlayWalk(x)) {
                        locomotion_.moveLeg = PlaygroundMoveLeg::walk;
                    } else {
                        locomotion_.moveLeg = PlaygroundMoveLeg::fallback;
                        endCursorPlay(false);
                    }
                    return;
                }
            }
            return;
        case PlaygroundMoveLeg::walk:
            switch (stepGroundWalk(at)) {
                case PlaygroundGroundWalkStep::running: return;
                case PlaygroundGroundWalkStep::gone:
                    locomotion_.moveLeg = PlaygroundMoveLeg::fallback;
                    endCursorPlay(false);
                    return;
                case PlaygroundGroundWalkStep::finished: beginStare(); return;
            }
            return;
        case PlaygroundMoveLeg::fallback: endCursorPlay(false); return;
    }
}

void PlaygroundWorld::stepCursorPlayStare(double at, Point cursor) {
    // The sine of the running time sways the pet evenly to both sides, by at most the swing angle.
    setSwingTilt(std::sin(R::kStareSwingRate * at) * R::kStareSwingDegrees);
    updatePetGaze(wandInput_->mouseScreenLocation);
    setFacingLeft(petPos_.value().x > cursor.x);
    if (at < cursorPlay_->phaseEndsAt) return;
    // The sway and crouch belong to the stare alone and must be undone here, or they would carry
    // over into the pounce.
    setSwingTilt(0);
    setCrouchPrep(false);
    const double body = petSize();
    const double fromX = petPos_.value().x;
    const double reach = R::kPounceReachBodies * body;
    // The pet pounces on the spot when the pointer is too far to the side or too high above the
    // floor. With a reach of 100 and a factor of 1.5, a pointer 160 points away sideways is out of
    // range.
    const bool inPlace =
        std::abs(cursor.x - fromX) > R::kPounceInPlaceReachFactor * reach || floorY() - cursor.y > reach;
    const double toX = inPlace ? fromX : cursorKeepClearX(cursor.x, fromX);
    if (canPlayCatalogClips()) {
        if (const auto* clip = catalogClipInfo("act.pat", "po")) {
            double rate = 1.0;
            if (clip->isV5) rate = std::clamp(clip->targetRate.value_or(1.0), kPounceRateMin, kPounceRateMax);
            const std::vector<Diz77ClipStep> steps{{clip->id, 0, std::nullopt, false, static_cast<float>(rate), false}};
            const ClipPlanOptions options{CharacterState::idle, std::nullopt, true, false};
            Diz77ClipPlan plan;
            plan.kind = Diz77ClipPlan::Kind::ambient;
            plan.steps = steps;
            plan.underlay = options.underlay;
            plan.endsInSit = true;
            // The request is made last, since it interrupts what plays. If any of the three tests
            // fails, the procedural pounce below takes over.
            if (mayPlayClipKind(plan.kind) && clipStage_->canPlay(plan) &&
                requestClip(plan.kind, steps, options,
                            ClipRequestStart::interrupt(SeamlessInterruptPriority::user))) {
                // 48 frames at 24 fps hold the phase for 2 seconds; the lower bound of 1 prevents
                // a division by a zero frame rate.
                const double secs = static_cast<double>(clip->frames) / std::max(clip->fps, 1.0);
                auto& session = *cursorPlay_;
                session.phase = Phase::pounce;
                session.phaseEndsAt = at + secs;
                session.pounceFromX = fromX;
                session.pounceToX = fromX;
                // Moves the session limit back if needed, so that the common ending check does not
                // cut the pounce short.
                session.endsAt = std::max(session.endsAt, at + secs + R::kPounceClipGraceSeconds);
                return;
            }
        }
    }
    cursorPlayAcknowledge();
    auto& session = *cursorPlay_;
    session.phase = Phase::pounce;
    session.phaseEndsAt = at + R::kProceduralPounceSeconds;
    session.pounceFromX = fromX;
    session.pounceToX = toX;
}

void PlaygroundWorld::stepCursorPlayFollow(double at, Point cursor, int speedClass) {
    // While a follow walk runs, the window and the follow count are not looked at. When it stops
    // for whatever reason, the pet turns to the pointer, reacts and gets a fresh window.
    if (locomotion_.groundWalk) {
        if (stepGroundWalk(at) == PlaygroundGroundWalkStep::running) return;
        abortLocomotion(false);
        setFacingLeft(petPos_.value().x > cursor.x);
        cursorPlayAcknowledge();
        cursorPlay_->phaseEndsAt = at + R::kFollowWindowSeconds;
        return;
    }
    const double body = petSize();
    const bool slow = speedClass == kSpeedClassSlow;
    if (slow && cursorPlay_->followsLeft >= 1) {
        const double x = petPos_.value().x;
        // The sign gives the direction. Steps under the minimum are not worth a walk and longer
        // ones are cut: with a maximum of 200 points, a distance of 350 walks 200 and leaves the
        // rest to another follow.
        const double dx = cursorKeepClearX(cursor.x, x) - x;
        if (std::abs(dx) > R::kFollowMinBodies * body &&
            startCursorPlayWalk(x + std::clamp(dx, -R::kFollowMaxBodies * body, R::kFollowMaxBodies * body))) {
            // Counted only once the walk has started, so a refused walk costs no follow.
            --cursorPlay_->followsLeft;
            return;
        }
    }
    // With no follows left, a pointer that still creeps keeps the pet until the window closes;
    // otherwise play ends at once.
    if (at >= cursorPlay_->phaseEndsAt || (cursorPlay_->followsLeft == 0 && !slow)) {
        endCursorPlay(services_.random.nextBit());
    }
}

// Stops the motion and clears the pose before choosing how to leave, so neither a groom nor the
// way home begins crouched or tilted. Without a session it does nothing.
void PlaygroundWorld::endCursorPlay(bool groom) {
    if (!cursorPlay_) return;
    abortLocomotion(false);
    setCrouchPrep(false);
    setSwingTilt(0);
    cursorPlay_->phase = Phase::leave;
    if (groom && canPlayCatalogClips()) {
        for (const auto& plan : currentRoster().ambientPool) {
            // Only a plan made of the groom step alone fits; a longer plan would bring other clips
            // with it.
            if (plan.steps.size() != 1 || (plan.steps[0].clip != "act.groom" && plan.steps[0].clip != "groom"))
                continue;
            if (clipStage_->canPlay(plan) &&
                requestClip(plan.kind, plan.steps,
                            {plan.underlay, plan.holdState, plan.endsInSit, plan.holdsLastFrame},
                            ClipRequestStart::start())) {
                // The wait follows the clip's estimated length plus a little extra, but is capped
                // so that a long groom cannot hold the pet in play.
                cursorPlay_->phaseEndsAt =
                    now() + std::min(clipStage_->estimatedDuration(plan.steps) + R::kGroomExtraSeconds,
                                     R::kGroomLongestSeconds);
                eventLog_->append("玩鼠标：没兴趣了，坐下舔爪");
                return;
            }
            // The first groom plan found settles it: if it cannot play, no other is tried and the
            // pet walks off.
            break;
        }
    }
    eventLog_->append("玩鼠标：没兴趣了，走开");
    setActivity(K::returningToTree);
}

}  // namespace nappaw
