// The pets on this screen: the motion step, spacing, the poses at a link, a separation, a
// lookout and a nose boop, waking with a follow-up, and snuggling up to sleep.
#include <algorithm>
#include <cmath>

#include "bump/BumpPeerNegotiation.hpp"
#include "bump/BumpVisitSession.hpp"

namespace nappaw {
namespace {

using Motion = BumpPetMotion::Case;

// Personal radius a walking pet steers around, as a share of the personal space.
constexpr double kPersonalRadiusShare = 0.92;
// Radius around the partner a pet walking to snuggle steers around, as a share of the
// snuggle spacing.
constexpr double kSnuggleRadiusShare = 0.88;
// Below these, a path or a distance counts as nothing.
constexpr double kAvoidMinDistance = 0.006;
// Two pets on the same spot have no direction between them; this bound also keeps the division by
// their distance away from zero.
constexpr double kAvoidMinOtherDistance = 0.001;
constexpr double kMoveMinDistance = 0.005;
constexpr double kMoveMinPath = 0.001;
constexpr double kFacingMinStepX = 0.006;
// How hard a pet bends its path around another, and to which side.
constexpr double kSnuggleOrExitBend = 0.15;
// Share of the movement toward the other pet that is taken away. Ordinary walkers lose 45 percent
// of it; snugglers and leavers lose only 15, so they hold more closely to their course.
constexpr double kWalkBend = 0.45;
constexpr double kSideStep = 0.22;
constexpr double kMinSideWeight = 0.3;
// Spacing keeps pets this far inside the stage, and nudges their y within these bounds.
constexpr double kSpacingMinX = 0.16;
constexpr double kSpacingMaxX = 0.84;
// The pinned limits sit 0.01 inside the spacing limits, so a pet resting at or almost at the limit
// already counts as pinned.
constexpr double kSpacingPinnedLowX = 0.17;
constexpr double kSpacingPinnedHighX = 0.83;
constexpr double kSpacingNudgeY = 0.03;
constexpr double kSpacingMinY = 0.34;
constexpr double kSpacingMaxY = 0.64;
// A pet nearer an edge than this at a link walks in first.
constexpr double kLinkNearEdgeLowX = 0.22;
constexpr double kLinkNearEdgeHighX = 0.78;
constexpr double kLinkMinX = 0.02;
constexpr double kLinkMaxX = 0.98;
// How long the home pet looks toward the broken edge after a separation.
constexpr double kSeparationLookoutSeconds = 3.0;
// Sleep shorter than this ends at once; shorter than the long threshold wakes from the loaf.
constexpr double kShortSleepSeconds = 0.8;
constexpr double kLoafSleepSeconds = 2.85;
// Stands in for a missing start time. It is longer than the loaf threshold, so such a pet gets the
// full wake-up.
constexpr double kUnknownSleepSeconds = 10.0;
constexpr double kLoafWakeSeconds = 4.8;
constexpr double kWakeSeconds = 4.5;
// The snuggle spots.
constexpr double kSnuggleAnchorMinX = 0.18;
constexpr double kSnuggleAnchorMaxX = 0.82;
constexpr double kSnuggleAnchorMinY = 0.38;
constexpr double kSnuggleAnchorMaxY = 0.6;
constexpr double kSnuggleSpotMinX = 0.16;
constexpr double kSnuggleSpotMaxX = 0.84;
constexpr double kSnugglePartnerDropY = 0.035;
constexpr double kSnugglePartnerMinY = 0.34;
constexpr double kSnugglePartnerMaxY = 0.66;
constexpr double kSnuggleAlreadyThere = 0.025;

bool isNearEdge(double x) { return x < BumpStage::nearEdgeLowX || x > BumpStage::nearEdgeHighX; }

// Walks the pet back to the middle of the stage.
void walkToMiddle(BumpStagePet& pet) {
    // Clears motionUntil too, because a pet coming out of another pose may still carry that pose's
    // end time.
    pet.targetX = BumpStage::middleX;
    pet.targetY = BumpStage::restingY;
    pet.facingRight = pet.x <= BumpStage::middleX;
    pet.motion = BumpPetMotion::walking();
    pet.motionUntil = 0;
}

void appendPetEffects(BumpSessionEffects& effects, BumpSessionEffects more) {
    effects.insert(effects.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

// Gives the first match. The index holds only until pets are added or removed, so look it up again
// after either.
std::optional<std::size_t> BumpVisitSession::indexOfPet(std::string_view petId) const {
    for (std::size_t i = 0; i < localPets_.size(); ++i) {
        if (localPets_[i].petId() == petId) return i;
    }
    return std::nullopt;
}

bool BumpVisitSession::anyPetDown() const {
    return std::ranges::any_of(localPets_, [](const BumpStagePet& pet) { return pet.motion.isDown(); });
}

// Takes out every entry with this id. Indices and references into localPets_ taken earlier must
// not be used afterwards.
void BumpVisitSession::removePets(std::string_view petId) {
    std::erase_if(localPets_, [&](const BumpStagePet& pet) { return pet.petId() == petId; });
}

BumpStagePet BumpVisitSession::freshHomePet() const {
    return BumpStagePet::at(homePet_, BumpStage::middleX, BumpStage::restingY);
}

// Advances each pet by one step: timed poses end by the clock, while walking motions are handed to
// movePet and end by distance.
BumpSessionEffects BumpVisitSession::stepPets(double dt, double now) {
    BumpSessionEffects effects;
    // Pets are stepped in list order, each seeing where the earlier ones already are. A step
    // may start a crossing but never removes a pet, so the indices hold.
    for (std::size_t i = 0; i < localPets_.size(); ++i) {
        BumpStagePet& pet = localPets_[i];
        switch (pet.motion.kind) {
            case Motion::lookout:
            case Motion::noseboop:
                // The pose ends on the first step at or after its time, so it can last up to one
                // step longer than planned.
                if (now >= pet.motionUntil) pet.motion = BumpPetMotion::idle();
                break;
            case Motion::idle:
            case Motion::snuggleSleep:
                // Neither state ends by itself; a snuggling pet sleeps until one of the wake
                // methods reaches it.
                break;
            case Motion::wakingUp:
                // This is the timed end of the wake-up. The host can end it sooner through
                // wakeAnimationFinished, after which the pet is no longer waking and this case
                // does not apply.
                if (now >= pet.motionUntil) appendPetEffects(effects, finishWake(i, now));
                break;
            case Motion::walkingToSnuggle:
            case Motion::entering:
            case Motion::exiting:
            case Motion::walking:
                // A held pet keeps its motion and target and carries on once the time is reached.
                // The hold applies to every walking motion, exits included.
                if (pet.walkHoldUntil <= now) appendPetEffects(effects, movePet(i, dt, now));
                break;
        }
    }
    return effects;
}

// Moves one pet a step toward its target, bending around the other pet if needed, then checks for
// arrival. The straight line (dx, dy) gives the distance, while the possibly bent (px, py) gives
// only the direction.
BumpSessionEffects BumpVisitSession::movePet(std::size_t index, double dt, double now) {
    BumpStagePet& pet = localPets_[index];
    // At the default speed, a step of 0.1 seconds covers 0.036 of the stage.
    const double stepLength = dt * config_.walkSpeedNormalizedPerSec;
    const double dx = pet.targetX - pet.x;
    const double dy = pet.targetY - pet.y;
    const double dist = std::hypot(dx, dy);
    double px = dx;
    double py = dy;

    // Steer around the other of the first two pets; a further pet steers around nobody and
    // so never disturbs them.
    if (localPets_.size() >= 2 && index < 2 && dist > kAvoidMinDistance) {
        const BumpStagePet& other = localPets_[index == 0 ? 1 : 0];
        const double vx = other.x - pet.x;
        const double vy = other.y - pet.y;
        const double od = std::hypot(vx, vy);
        const bool toSnuggle = pet.motion.kind == Motion::walkingToSnuggle;
        // With the defaults this is 0.32 * 1.28 * 0.92, about 0.377. It is less than the spacing
        // distance, so pets standing at their proper spacing do not steer around each other.
        double radius = config_.petBodyNormalizedWidth * config_.personalSpaceBodies * kPersonalRadiusShare;
        bool avoid = true;
        if (toSnuggle) {
            radius = config_.petBodyNormalizedWidth * config_.snuggleSpacingBodies * kSnuggleRadiusShare;
            // A pet walking to snuggle must be able to come close, so it steers only if its
            // partner lies between it and its spot in x. From 0.2 to 0.84 past a partner at 0.5
            // the product is -0.3 * 0.34, which is negative, so it goes around.
            avoid = (pet.x - other.x) * (pet.targetX - other.x) < 0;
        }
        if (avoid && od > kAvoidMinOtherDistance && od < radius) {
            const double ux = vx / od;
            const double uy = vy / od;
            // The part of the remaining way that leads toward the other pet. Zero or less means
            // the target lies beside or away from it, and no bend is needed.
            const double along = dx * ux + dy * uy;
            if (along > 0) {
                const double bend =
                    (toSnuggle || pet.motion.kind == Motion::exiting) ? kSnuggleOrExitBend : kWalkBend;
                // The ids pick the side, not the positions, so a pet does not switch sides from
                // one step to the next while passing.
                const double side =
                    BumpPeerNegotiation::sessionIdSortsBefore(pet.petId(), other.petId()) ? -kSideStep : kSideStep;
                // Take a walker at (0.2, 0.5) heading for (0.84, 0.5) with a pet at (0.5, 0.5).
                // All 0.64 leads toward that pet, so px drops to 0.352. The sideways weight is the
                // minimum 0.3, giving py 0.066 up or down. Nearer pets push harder, as 1 - od /
                // radius grows.
                px = dx - ux * along * bend;
                py = dy - uy * along * bend + std::max(1 - od / radius, kMinSideWeight) * side;
            }
        }
    }

    const double pathLength = std::hypot(px, py);
    if (dist > kMoveMinDistance && pathLength > kMoveMinPath) {
        // Limiting the step to the straight distance keeps a long dt from carrying the pet past
        // its target.
        const double length = std::min(stepLength, dist);
        pet.x += px / pathLength * length;
        // Height is held inside the walking band, so a target outside that band could not be
        // reached exactly.
        pet.y = std::clamp(pet.y + py / pathLength * length, BumpStage::walkMinY, BumpStage::walkMaxY);
        // On a nearly vertical path the pet keeps its facing, so it does not flip from side to
        // side on tiny x differences.
        if (std::abs(px) > kFacingMinStepX) pet.facingRight = px > 0;
    }

    // Measured again after the move, so an arrival is handled in the same step.
    const double remaining = std::hypot(pet.targetX - pet.x, pet.targetY - pet.y);
    switch (pet.motion.kind) {
        case Motion::walkingToSnuggle:
            if (remaining <= BumpStage::snuggleArrivalDistance) {
                // The lean is stored in the motion that is about to be replaced, so it is read
                // first.
                const bool leanRight = pet.motion.leanRight;
                // The pet snaps to the exact spot, which puts the pair at the spacing
                // enterSnuggleSleep worked out.
                pet.x = pet.targetX;
                pet.y = pet.targetY;
                pet.facingRight = leanRight;
                pet.motion = BumpPetMotion::snuggleSleep(leanRight);
                pet.motionUntil = BumpStage::forever;
                // Sleep counts from slightly later than the arrival. A wake before that moment
                // gives a negative sleep time, which wakePetAt treats as a short sleep.
                pet.sleepStartedAt = now + BumpStage::snuggleSleepDelaySeconds;
            }
            return {};
        case Motion::entering:
        case Motion::walking:
            if (remaining <= BumpStage::arrivalDistance) {
                pet.x = pet.targetX;
                pet.y = pet.targetY;
                pet.motion = BumpPetMotion::idle();
            }
            return {};
        case Motion::exiting: {
            // Top and bottom exits have no completion: such a pet waits at its exit target.
            const BumpEdge edge = pet.motion.edge;
            // Leaving is judged by x alone, not by distance to the target. The pet stays in this
            // state after the handover, so completeExit is called on each further step until the
            // pet is removed or turned around.
            if ((edge == BumpEdge::left && pet.x <= BumpStage::exitDoneLeftX) ||
                (edge == BumpEdge::right && pet.x >= BumpStage::exitDoneRightX)) {
                return completeExit(index, now);
            }
            return {};
        }
        case Motion::lookout:
        case Motion::snuggleSleep:
        case Motion::wakingUp:
        case Motion::idle:
        case Motion::noseboop:
            return {};
    }
    return {};
}

// Pushes the first two pets apart when they stand closer than their poses allow. It corrects
// positions directly, whereas movePet only bends paths.
void BumpVisitSession::resolveSpacing() {
    if (localPets_.size() < 2) return;
    for (const auto& pet : localPets_) {
        // One pet entering or leaving suspends spacing for the whole stage, since a push would
        // work against its walk across the border.
        if (pet.motion.kind == Motion::entering || pet.motion.kind == Motion::exiting) return;
        if (pet.motion.kind == Motion::walkingToSnuggle) {
            const auto partner = std::ranges::find_if(
                localPets_, [&](const BumpStagePet& other) { return other.petId() != pet.petId(); });
            // A pet that still has to get past its partner to reach its spot would be held back by
            // the push, so spacing waits until it is through.
            if (partner != localPets_.end() && (pet.x - partner->x) * (pet.targetX - partner->x) < 0) return;
        }
    }

    double bodies = config_.personalSpaceBodies;
    if (std::ranges::any_of(localPets_, [](const BumpStagePet& pet) {
            return pet.motion.kind == Motion::walkingToSnuggle || pet.motion.kind == Motion::snuggleSleep;
        })) {
        bodies = config_.snuggleSpacingBodies;
    } else if (std::ranges::all_of(localPets_,
                                   [](const BumpStagePet& pet) { return pet.motion.kind == Motion::noseboop; })) {
        bodies = config_.noseboopSpacingBodies;
    }
    // With the default width this is 0.4096 for ordinary poses, 0.3904 when a pet snuggles or
    // walks to do so, and 0.3776 while all touch noses.
    const double minimum = bodies * config_.petBodyNormalizedWidth;

    // Equal x makes the first pet the left one, so pets on the same spot are still pushed in
    // opposite directions.
    const bool firstIsLeft = localPets_[0].x <= localPets_[1].x;
    BumpStagePet& left = localPets_[firstIsLeft ? 0 : 1];
    BumpStagePet& right = localPets_[firstIsLeft ? 1 : 0];
    const double gap = std::hypot(right.x - left.x, right.y - left.y);
    if (gap >= minimum) return;

    const bool leftDown = left.motion.isDown();
    const bool rightDown = right.motion.isDown();
    // Two pets that are down keep their places, even if they lie too close.
    if (leftDown && rightDown) return;
    // A pet that is down does not give way; the other one takes the whole shift. Two pets that are
    // up share it equally.
    const double leftShare = leftDown ? 0 : (rightDown ? 1 : 0.5);
    const double rightShare = rightDown ? 0 : (leftDown ? 1 : 0.5);

    const double overlap = minimum - gap;
    // At x 0.4 and 0.6 on the same height the gap is 0.2 and the overlap 0.2096, so the pets move
    // 0.1048 each, to 0.2952 and 0.7048. The limits can cut a move short, which is why the gap is
    // measured again.
    left.x = std::clamp(left.x - leftShare * overlap, kSpacingMinX, kSpacingMaxX);
    right.x = std::clamp(right.x + rightShare * overlap, kSpacingMinX, kSpacingMaxX);

    const double newGap = std::hypot(right.x - left.x, right.y - left.y);
    if (newGap < minimum) {
        // Pinned against an edge: the free pet takes the rest, else they stagger in y.
        if (left.x <= kSpacingPinnedLowX && !rightDown) {
            // The left pet has no room left, so the right one moves by whatever is still missing,
            // up to its own limit.
            right.x = std::min(right.x + (minimum - newGap), kSpacingMaxX);
        } else if (right.x >= kSpacingPinnedHighX && !leftDown) {
            left.x = std::max(left.x - (minimum - newGap), kSpacingMinX);
        } else if (!leftDown && !rightDown && right.x < kSpacingPinnedHighX) {
            // Each call shifts the pets by only 0.03, so the stagger builds up over repeated calls
            // until the gap is wide enough or the height limits are reached.
            left.y = std::max(left.y - kSpacingNudgeY, kSpacingMinY);
            right.y = std::min(right.y + kSpacingNudgeY, kSpacingMaxY);
        }
    }

    for (auto& pet : localPets_) {
        // Walking pets keep their targets and carry on from the corrected position.
        if (!pet.motion.isWalking()) pet.stay();
    }
}

// A pet that is walking, crossing or waking up is left alone; the request is dropped, not queued.
void BumpVisitSession::lookOut(BumpEdge edge, double until) {
    const auto home = homePetIndex();
    if (!home) return;
    BumpStagePet& pet = localPets_[*home];
    switch (pet.motion.kind) {
        case Motion::walkingToSnuggle:
        case Motion::wakingUp:
        case Motion::entering:
        case Motion::exiting:
        case Motion::walking:
            return;
        case Motion::lookout:
        case Motion::snuggleSleep:
        case Motion::idle:
        case Motion::noseboop:
            break;
    }
    // Near an edge the walk to the middle takes the place of the lookout. The end time is not
    // kept, so the pet ends up idle there.
    if (isNearEdge(pet.x)) {
        walkToMiddle(pet);
        return;
    }
    pet.stay();
    // Facing knows only left and right; every edge other than the right one turns the pet left.
    pet.facingRight = edge == BumpEdge::right;
    pet.motion = BumpPetMotion::lookout(edge);
    pet.motionUntil = until;
}

// Gives the home pet its pose when the devices link: a settled pet touches noses toward the edge,
// while one on the move or close to an edge walks into place first.
void BumpVisitSession::takeLinkPose(BumpEdge edge, double now) {
    const auto home = homePetIndex();
    if (!home) return;
    BumpStagePet& pet = localPets_[*home];
    const bool moving = pet.motion.kind == Motion::entering || pet.motion.kind == Motion::exiting ||
                        pet.motion.kind == Motion::walkingToSnuggle || pet.motion.kind == Motion::walking;
    if (moving || pet.x < kLinkNearEdgeLowX || pet.x > kLinkNearEdgeHighX) {
        const double oldX = pet.x;
        // Brings a pet from outside the screen to just inside it. One still entering at -0.04 is
        // put at 0.02 and then walks from there.
        pet.x = std::clamp(pet.x, kLinkMinX, kLinkMaxX);
        // Uses the position from before the clamp. A pet already well inside keeps its x as the
        // target and only walks to the resting height, while one near an edge goes to the
        // near-edge limit.
        pet.targetX = std::clamp(oldX, BumpStage::nearEdgeLowX, BumpStage::nearEdgeHighX);
        pet.targetY = BumpStage::restingY;
        pet.facingRight = pet.targetX >= pet.x;
        pet.motion = BumpPetMotion::walking();
        pet.motionUntil = 0;
        return;
    }
    pet.stay();
    pet.facingRight = edge == BumpEdge::right;
    pet.motion = BumpPetMotion::noseboop();
    pet.motionUntil = now + BumpStage::linkNoseboopSeconds;
}

// Settles the home pet after the link breaks. A guest on this stage is not touched here.
BumpSessionEffects BumpVisitSession::takeSeparationPose(BumpEdge lookEdge, double now) {
    const auto home = homePetIndex();
    if (!home) return {};
    BumpStagePet& pet = localPets_[*home];
    switch (pet.motion.kind) {
        case Motion::snuggleSleep:
        case Motion::wakingUp:
            return wakePetAt(*home, BumpWakeFollowUp::idle(), now);
        case Motion::walkingToSnuggle:
        case Motion::entering:
        case Motion::exiting:
        case Motion::walking:
            // A pet already on the move is redirected to the middle without a stop, so it does not
            // go on toward its former target.
            pet.targetX = BumpStage::middleX;
            pet.targetY = BumpStage::restingY;
            pet.facingRight = pet.x <= BumpStage::middleX;
            // Ending the exit matters because movePet would otherwise still test the pet against
            // the exit line and call completeExit.
            if (pet.motion.kind == Motion::exiting) pet.motion = BumpPetMotion::walking();
            return {};
        case Motion::lookout:
        case Motion::idle:
        case Motion::noseboop:
            break;
    }
    if (isNearEdge(pet.x)) {
        walkToMiddle(pet);
    } else {
        lookOut(lookEdge, now + kSeparationLookoutSeconds);
    }
    return {};
}

// Makes the pets on this screen touch noses, or a lone home pet touch the linked edge. Sleeping
// pets are woken instead, and the boop itself is dropped.
BumpSessionEffects BumpVisitSession::noseBoop(bool broadcast, double now) {
    BumpSessionEffects effects;
    if (anyPetDown()) {
        // A boop wakes sleepers instead; no beat goes to the peer.
        effects = wakeAll(BumpWakeFollowUp::idle(), now);
        effects.push_back(BumpSessionEffect::haptic(BumpHapticEvent::noseboop));
        effects.push_back(BumpSessionEffect::paperLine(BumpSpeechLine::wokeUp));
        return effects;
    }
    (void)wakeAll(BumpWakeFollowUp::idle(), now);  // stops pets walking to snuggle
    effects.push_back(BumpSessionEffect::haptic(BumpHapticEvent::noseboop));
    // The flag decides whether the peer hears of the boop; finishWake passes false, so a boop that
    // follows a wake-up stays on this screen.
    if (broadcast) {
        effects.push_back(sendMessage(BumpBeatPayload{makeId("boop"), BumpBeatKind::noseboop, std::nullopt, std::nullopt}));
    }

    if (localPets_.size() < 2) {
        // Only the home pet, alone and with a linked edge, poses at the edge. In the other cases
        // the haptic and any message to the peer are the whole result.
        if (!localEdge_ || localPets_.empty() || localPets_.front().petId() != homePet_.petId) return effects;
        BumpStagePet& pet = localPets_.front();
        pet.stay();
        pet.facingRight = *localEdge_ == BumpEdge::right;
        pet.motion = BumpPetMotion::noseboop();
        pet.motionUntil = now + BumpStage::noseboopSeconds;
        effects.push_back(BumpSessionEffect::noseMark(*localEdge_));
        effects.push_back(BumpSessionEffect::paperLine(BumpSpeechLine::firstNoseBoop));
        return effects;
    }

    // On equal x the first pet counts as the left one, so the two still turn in different
    // directions.
    const std::size_t leftIndex = localPets_[1].x < localPets_[0].x ? 1 : 0;
    for (std::size_t i = 0; i < 2; ++i) {
        BumpStagePet& pet = localPets_[i];
        // The left pet looks right and the right one left, so they face each other.
        pet.facingRight = i == leftIndex;
        pet.stay();
        pet.motion = BumpPetMotion::noseboop();
        pet.motionUntil = now + BumpStage::noseboopSeconds;
    }
    // No edge means the mark belongs between the two pets rather than at the screen border.
    effects.push_back(BumpSessionEffect::noseMark(std::nullopt));
    effects.push_back(BumpSessionEffect::paperLine(BumpSpeechLine::againNoseBoop));
    return effects;
}

// An unknown id yields no effects.
BumpSessionEffects BumpVisitSession::wakePet(std::string_view petId, BumpWakeFollowUp followUp, double now) {
    const auto index = indexOfPet(petId);
    return index ? wakePetAt(*index, followUp, now) : BumpSessionEffects{};
}

// Ends snuggling according to the pet's state: a pet still walking there just stops, a sleeper
// gets up at once or through a timed wake-up, and a pet in any other pose is not affected.
BumpSessionEffects BumpVisitSession::wakePetAt(std::size_t index, BumpWakeFollowUp followUp, double now) {
    BumpStagePet& pet = localPets_[index];
    switch (pet.motion.kind) {
        case Motion::walkingToSnuggle:
            pet.stay();
            pet.motion = BumpPetMotion::idle();
            // It never fell asleep, so it needs no wake-up animation and must not keep a sleep
            // start.
            pet.sleepStartedAt.reset();
            return {};
        case Motion::snuggleSleep: {
            // The sleep time picks the wake-up: after 0.5 seconds the pet is idle at once, after 2
            // it wakes from the loaf for 4.8 seconds, and after 5 it takes the full wake-up of 4.5
            // seconds.
            const double slept = pet.sleepStartedAt ? now - *pet.sleepStartedAt : kUnknownSleepSeconds;
            pet.stay();
            pet.sleepStartedAt.reset();
            if (slept < kShortSleepSeconds) {
                pet.motion = BumpPetMotion::idle();
                pet.motionUntil = 0;
                // With no wake-up to wait for, a requested exit starts right here rather than in
                // finishWake.
                if (followUp.kind == BumpWakeFollowUp::Case::exit) {
                    const std::string petId = pet.petId();
                    // The edge linked now wins over the one in the request, since the link may
                    // have moved since then.
                    return startCrossToPeer(petId, localEdge_.value_or(followUp.edge), now);
                }
                return {};
            }
            const bool fromLoaf = slept < kLoafSleepSeconds;
            pet.motion = BumpPetMotion::wakingUp(fromLoaf, followUp);
            pet.motionUntil = now + (fromLoaf ? kLoafWakeSeconds : kWakeSeconds);
            return {};
        }
        case Motion::wakingUp:
            // A later request with a real follow-up replaces the stored one, but an idle one does
            // not, so a general wake cannot cancel an exit already promised. The running wake-up
            // keeps its end time either way.
            if (followUp.kind != BumpWakeFollowUp::Case::idle) pet.motion.followUp = followUp;
            return {};
        case Motion::lookout:
        case Motion::entering:
        case Motion::exiting:
        case Motion::idle:
        case Motion::walking:
        case Motion::noseboop:
            return {};
    }
    return {};
}

// Every pet gets the same follow-up. With an idle one, wakePetAt returns no effects, which is why
// callers can discard the result.
BumpSessionEffects BumpVisitSession::wakeAll(BumpWakeFollowUp followUp, double now) {
    BumpSessionEffects effects;
    for (std::size_t i = 0; i < localPets_.size(); ++i) appendPetEffects(effects, wakePetAt(i, followUp, now));
    return effects;
}

// Completes a wake-up and carries out its follow-up.
BumpSessionEffects BumpVisitSession::finishWake(std::size_t index, double now) {
    if (index >= localPets_.size()) return {};
    BumpStagePet& pet = localPets_[index];
    // Both the timer in stepPets and the host's note can lead here; this test makes the second
    // call do nothing, so the follow-up runs once.
    if (pet.motion.kind != Motion::wakingUp) return {};
    // Copied out because the follow-up lives in the motion that the next line replaces.
    const BumpWakeFollowUp followUp = pet.motion.followUp;
    pet.motion = BumpPetMotion::idle();
    pet.motionUntil = 0;
    pet.sleepStartedAt.reset();
    switch (followUp.kind) {
        case BumpWakeFollowUp::Case::noseboop:
            return noseBoop(false, now);
        case BumpWakeFollowUp::Case::exit: {
            const std::string petId = pet.petId();
            // As with a short sleep, the current link edge is preferred and the stored edge is
            // used only when there is none.
            return startCrossToPeer(petId, localEdge_.value_or(followUp.edge), now);
        }
        case BumpWakeFollowUp::Case::idle:
            // A lone pet may wake at a snuggle spot near the edge and then walks back to the
            // middle; with company it stays where it is.
            if (localPets_.size() == 1 && isNearEdge(pet.x)) walkToMiddle(pet);
            return {};
    }
    return {};
}

// Picks an anchor that falls asleep where it is and a spot beside it for the partner, which walks
// over if needed. It needs two pets and uses the first two.
void BumpVisitSession::enterSnuggleSleep(double now) {
    if (localPets_.size() < 2) return;
    // The pet farther from the middle becomes the anchor, so the one nearer the middle does the
    // walking. On a tie it is the first pet.
    const bool firstIsAnchor = std::abs(localPets_[0].x - 0.5) >= std::abs(localPets_[1].x - 0.5);
    BumpStagePet& anchor = localPets_[firstIsAnchor ? 0 : 1];
    BumpStagePet& partner = localPets_[firstIsAnchor ? 1 : 0];

    const double spotX = std::clamp(anchor.x, kSnuggleAnchorMinX, kSnuggleAnchorMaxX);
    const double spotY = std::clamp(anchor.y, kSnuggleAnchorMinY, kSnuggleAnchorMaxY);
    // With the defaults this is 0.3904.
    const double spacing = config_.petBodyNormalizedWidth * config_.snuggleSpacingBodies;
    const double rightSpot = std::min(spotX + spacing, kSnuggleSpotMaxX);
    const double leftSpot = spotX - spacing;

    // This leftmost spot remains when neither side has full room and the anchor is right of the
    // middle: at 0.52, the right side would need 0.9104 and the left 0.1296, both outside the
    // limits.
    double partnerX = kSnuggleSpotMinX;
    bool partnerOnRight = false;
    if (partner.x >= spotX) {
        if (spotX + spacing <= kSnuggleSpotMaxX) {
            // The partner stays on its own side when there is room: an anchor at 0.3 with the
            // partner at 0.6 gives a spot at 0.6904.
            partnerX = rightSpot;
            partnerOnRight = true;
        } else if (leftSpot >= kSnuggleSpotMinX) {
            // An anchor at 0.9 is moved to 0.82; a partner at 0.85 has no room on the right, so it
            // goes to the other side at 0.4296.
            partnerX = leftSpot;
        } else if (spotX <= 0.5) {
            // Neither side fits in full. For an anchor at 0.46 the right spot is cut from 0.8504
            // to 0.84, so the pair lies slightly closer than the usual spacing.
            partnerX = rightSpot;
            partnerOnRight = true;
        }
    } else {
        if (leftSpot >= kSnuggleSpotMinX) {
            partnerX = leftSpot;
        } else if (spotX <= 0.5 || spotX + spacing <= kSnuggleSpotMaxX) {
            // The partner is on the left without room there: an anchor at 0.1 is moved to 0.18,
            // and a partner at 0.15 then crosses over to 0.5704.
            partnerX = rightSpot;
            partnerOnRight = true;
        }
    }

    // The anchor is shifted straight to its limited position without walking, because the
    // partner's spot was measured from there.
    anchor.x = spotX;
    anchor.y = spotY;
    anchor.stay();
    anchor.facingRight = partnerOnRight;
    anchor.motion = BumpPetMotion::snuggleSleep(partnerOnRight);
    anchor.motionUntil = BumpStage::forever;
    anchor.sleepStartedAt = now;

    partner.targetX = partnerX;
    // The partner lies 0.035 from the anchor's height: an anchor at 0.6 gives 0.635.
    partner.targetY = std::clamp(spotY + kSnugglePartnerDropY, kSnugglePartnerMinY, kSnugglePartnerMaxY);
    partner.motionUntil = BumpStage::forever;
    if (std::hypot(partner.targetX - partner.x, partner.targetY - partner.y) > kSnuggleAlreadyThere) {
        partner.facingRight = partner.targetX >= partner.x;
        // The partner leans the opposite way to the anchor, so the two lean toward each other.
        // movePet turns this walk into sleep on arrival.
        partner.motion = BumpPetMotion::walkingToSnuggle(!partnerOnRight);
        // The partner's sleep time starts only when it arrives, so an old start must not remain.
        partner.sleepStartedAt.reset();
    } else {
        partner.facingRight = !partnerOnRight;
        partner.motion = BumpPetMotion::snuggleSleep(!partnerOnRight);
        partner.sleepStartedAt = now;
    }
}

// Lets the host end a wake-up as soon as its animation has played, without waiting for the timer.
// An unknown pet, or one no longer waking, is ignored.
BumpSessionEffects BumpVisitSession::wakeAnimationFinished(std::string_view petId, double now) {
    const auto index = indexOfPet(petId);
    return index ? finishWake(*index, now) : BumpSessionEffects{};
}

void BumpVisitSession::markSleepStarted(std::string_view petId, double time) {
    const auto index = indexOfPet(petId);
    // Replaces the estimated start with the moment the view reports, which wakePetAt then uses to
    // choose the wake-up. A note that comes after the pet has woken is ignored.
    if (index && localPets_[*index].motion.kind == Motion::snuggleSleep) localPets_[*index].sleepStartedAt = time;
}

void BumpVisitSession::setWalkHold(std::string_view petId, std::optional<double> until) {
    // Without a time the hold becomes 0, which stepPets treats as already over for any time from 0
    // on. Holds for pets not on this screen are not remembered.
    if (const auto index = indexOfPet(petId)) localPets_[*index].walkHoldUntil = until.value_or(0);
}

}  // namespace nappaw
