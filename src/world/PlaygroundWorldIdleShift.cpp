// Idle shifts: how long the pet rests at a spot, and what it does next when it has rested
// long enough: doze, stroll or look around on a window, leave it, hop to another tree spot,
// or start one of the desktop's plays.
#include <algorithm>
#include <cmath>

#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "world/PlaygroundIdleShift.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/gaze/Gaze.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/desktopplays/IconStroll.hpp"
#include "world/props/TreeBall.hpp"
#include "world/windows/WindowStroll.hpp"
#include "world/windows/WindowPlays.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;
using S = PlaygroundIdleShiftRules;
using Arrival = PlaygroundPerchHopArrival;

// MARK: - Rules

double PlaygroundIdleShiftRules::dwellSeconds(RandomSource& random, double minFactor, double maxFactor) {
    // Two draws: an even one for the base time, then a jitter factor spread evenly on a log scale,
    // so that halving and doubling are equally likely. With factors 0.5 and 2, a second draw of
    // 0.5 gives exp(0) = 1 and leaves the base unchanged.
    const double base = kBaseDwellMinSeconds + (kBaseDwellMaxSeconds - kBaseDwellMinSeconds) * random.nextUnit();
    // The floor on both factors keeps a zero or negative parameter away from the logarithm.
    double lo = std::log(std::max(minFactor, kLeastJitterFactor));
    double hi = std::log(std::max(maxFactor, kLeastJitterFactor));
    if (lo > hi) std::swap(lo, hi);
    return base * std::exp(lo + random.nextUnit() * (hi - lo));
}

// Finds where the pet's position should be when it lands on the window's top edge. y grows
// downwards, so subtracting lifts the point above the edge. An anchor near or beyond a canvas side
// is pulled in to the margin, and the inner max keeps the clamp bounds in order on a very narrow
// canvas.
Point PlaygroundIdleShiftRules::windowLanding(const WindowPerchAnchor& candidate, double body, double canvasWidth) {
    const double margin = kLandingSideMarginBodies * body;
    const double x = std::clamp(candidate.windowRect.minX() + candidate.anchorOffsetX, margin,
                                std::max(margin, canvasWidth - margin));
    return {x, candidate.windowRect.minY() - kLandingAboveTopBodies * body};
}

// The vertical distance is capped both ways, and a climb has its own limit on top. pet.y -
// landing.y is positive when the landing is higher: with a body of 100 and maxRiseBodies of 3,
// going from y 600 to 250 is a rise of 350 and fails. For a landing below the pet the value is
// negative, so that last test passes.
bool PlaygroundIdleShiftRules::isWithinOneLeap(Point landing, Point pet, double body, double maxLeapDX,
                                               double maxRiseBodies) {
    return std::abs(landing.x - pet.x) <= maxLeapDX && std::abs(landing.y - pet.y) <= kLargestWindowDropBodies * body &&
           pet.y - landing.y <= maxRiseBodies * body;
}

// MARK: - The shift

void PlaygroundWorld::scheduleNextIdleShift() {
    const auto& params = services_.params;
    // Stores a point in time, not a duration, so calling this again restarts the rest from now
    // with a new random length.
    nextIdleShiftAt_ = now() + S::dwellSeconds(services_.random, params.value("dwellJitterMinFactor"),
                                               params.value("dwellJitterMaxFactor"));
}

// Each call uses up one random number. The order of conditions around it therefore decides which
// draws take place at all.
bool PlaygroundWorld::idleShiftDraw(double chance) { return services_.random.nextUnit() < chance; }

// No settling time counts as over, and so does one that ends exactly now.
bool PlaygroundWorld::isSettlingOver() const {
    const auto until = settling_->settlingUntil();
    return !until || *until <= now();
}

// Works down a list of options in order and stops at the first that starts. One that loses its
// draw, or whose try call returns false, passes control to the next, so moving a block changes how
// often everything after it happens.
void PlaygroundWorld::idleShift() {
    if (tutorial_->isShowingWandTutorial().value()) return;
    const auto& perch = activeWindowPerch_;
    if (activity_.value().kind == K::windowPerched && perch) {
        idleShiftOnWindow(*perch);
        return;
    }
    const auto& params = services_.params;
    const double uiHopChance = params.value("uiHopNearbyChance");
    // The cheap activity test comes first, so nothing is drawn while the stepping is inactive.
    if (directPlayHub_->isUiSteppingActive() && idleShiftDraw(uiHopChance) && directPlayHub_->tryStartUiStepping()) return;
    if (idleShiftDraw(S::kWindowLeapChance)) {
        // Winning the draw isn't enough: without a candidate window the shift carries on with the
        // options below.
        if (const auto window = perchTracker_.candidates(std::nullopt, petPos_.value().x)) {
            // A desktop hop can take the place of the window reach just found; if it loses its
            // draw or can't start, the reach goes ahead.
            if (directPlayHub_->isUiSteppingActive() && idleShiftDraw(services_.idleShiftChances.desktopHopAfterWindow) && directPlayHub_->tryStartDesktopHop()) return;
            windowPlays_->planWindowReach(*window);
            return;
        }
    }
    if (directPlayHub_->isUiSteppingActive() && idleShiftDraw(services_.idleShiftChances.desktopHop) && directPlayHub_->tryStartDesktopHop()) return;
    if (directPlayHub_->isDesktopIconPlayActive() && idleShiftDraw(services_.idleShiftChances.iconPush) && directPlayHub_->tryStartIconPush()) return;
    // An icon on the desktop beside the floor to rub against or bump (asked first: without
    // one nothing is drawn).
    if (const auto icon = perchTracker_.desktopIconStrollTarget(petPos_.value().x);
        icon && idleShiftDraw(S::kIconPushChance)) {
        iconStroll_->startDesktopIconStroll(*icon);
        return;
    }
    if (idleShiftDraw(S::kWebPlayChance) && directPlayHub_->tryStartWebPlay()) return;
    if (idleShiftDraw(S::kFloorToWindowChance)) {
        const Point pet = petPos_.value();
        if (const auto top = perchTracker_.reachableWindowTop(pet.x)) {
            // The walk is measured from the floor spot beside the furniture, not from the pet's
            // current perch. If the window top is too far from there, the shift falls through to
            // the furniture's own choice.
            const Point from =
                propsFamily_->floorSpotBesideFurniture(activity_.value().kind == K::perchedMid, false, pet);
            if (walks_->isWalkableDistance(from.x, top->x)) {
                windowPlays_->tryLeapToWindow(top->flag, {top->x, top->topY});
                return;
            }
        }
    }
    // The last resort, with no further draw needed to get here: a cat tree offers a prop visit or
    // a perch, while a bed or cushion only offers rest.
    switch (furnitureKind()) {
        case MacFurnitureKind::catTree:
            if (idleShiftDraw(S::kPropVisitChance) && propsFamily_->maybeVisitProp()) return;
            chooseTreePerch();
            return;
        case MacFurnitureKind::dogBed:
        case MacFurnitureKind::cushion: restAtHome(); return;
    }
}

void PlaygroundWorld::idleShiftOnWindow(const WindowPerchAnchor& perch) {
    const auto& params = services_.params;
    const double t = now();
    // With no recorded start the stay counts as zero, so the sleep and longest-stay tests see a
    // pet that has only just arrived.
    const double elapsed = windowPerchedSince_ ? t - *windowPerchedSince_ : 0;
    const auto r = services_.random.nextBelow(S::kWindowChoices);
    // One number picks the whole branch, and the leave test takes the lowest values first. With
    // windowLeaveChoices at 1 only 0 leaves; at 2 it would also take 1 away from the
    // sleep-or-stroll branch below. A stay past the limit leaves whatever was drawn.
    if (elapsed >= S::kLongestWindowStaySeconds || r < services_.idleShiftChances.windowLeaveChoices) {
        leaveWindowPerch(perch);
        return;
    }
    if (r == 1 || r == 2) {
        const double quiet = t - lastDragTouchAt_;
        // Sleep needs a long enough stay, enough time since the last drag touch and a finished
        // settle. If one is lacking, the pet strolls instead.
        if (elapsed >= params.value("sleepWindowAfterSeconds") && quiet >= params.value("sleepWindowQuietSeconds") &&
            isSettlingOver()) {
            settling_->startSleepWithYawn();
            return;
        }
        // nextBelow(2) yields 0 or 1, so the stroll has one or two legs. If it can't start, a
        // squash stands in so that the shift still shows something.
        const int legs = 1 + static_cast<int>(services_.random.nextBelow(2));
        if (!windowStroll_->startWindowStroll(legs)) pulseSettleSquash();
        return;
    }
    if (r == 3 || r == 4) {
        // Edits a copy: perch refers to the value held in activeWindowPerch_, and only the rest
        // posture is meant to change.
        WindowPerchAnchor sitting = perch;
        sitting.restPosture = WindowRestPosture::sitting;
        activeWindowPerch_ = sitting;
        director_->setPresence(PelkoPresence::awake);
        director_->send(CharacterEvent::simple(CharacterEvent::Kind::happy));
        pulseSettleSquash();
        windowPlays_->scheduleNextWindowPaw();
        lookTowardPointer();
        return;
    }
    if (directPlayHub_->isUiSteppingActive() && idleShiftDraw(params.value("uiHopNearbyChance")) && directPlayHub_->tryStartUiStepping()) return;
    // Passing the current window's ID keeps it from being offered as the other window. With no
    // other one, the pet paws at the one it is on.
    if (const auto other = perchTracker_.candidates(perch.windowID, petPos_.value().x)) {
        windowPlays_->planWindowReach(*other);
    } else {
        windowPlays_->startWindowPaw();
    }
}

void PlaygroundWorld::leaveWindowPerch(const WindowPerchAnchor& perch) {
    // Half the time another window is tried first. Losing the coin flip, finding no window, or
    // finding one beyond a single leap all end in the hop down at the bottom.
    if (services_.random.nextBit()) {
        if (const auto other = perchTracker_.candidates(perch.windowID, petPos_.value().x)) {
            const double body = petSize();
            const Point pet = petPos_.value();
            const Point landing = S::windowLanding(*other, body, canvasSize_.value().width);
            if (S::isWithinOneLeap(landing, pet, body, leaps_->maxLeapDX(pet.y, landing.y),
                                   services_.params.value("maxLeapRiseBodies"))) {
                eventLog_->append("离开窗口 → 跳到另一个窗口 " + std::to_string(other->windowID));
                windowPlays_->planWindowReach(*other);
                return;
            }
        }
    }
    windowPlays_->maybeHopDownToUi();
}

void PlaygroundWorld::chooseTreePerch() {
    const K kind = activity_.value().kind;
    const bool dozing = director_->presence().value() == PelkoPresence::dozing;
    // Values 0 and 1 share a branch, which makes resting on the top perch twice as likely as any
    // other single value.
    switch (services_.random.nextBelow(S::kPerchChoices)) {
        case 0:
        case 1:
            // Falls asleep on the spot only if already on top, awake, settled and left in peace.
            // Otherwise it hops to the top, and a separate draw decides whether it arrives dozing.
            if (kind == K::perchedTop && !dozing && isSettlingOver() && settling_->isQuietEnoughToDoze().quiet) {
                settling_->startSleepWithYawn();
                return;
            }
            leaps_->startPerchHop(K::perchedTop, idleShiftDraw(services_.params.value("sleepDirectChance")) ? Arrival::dozing()
                                                                                                    : Arrival::awake());
            return;
        case 2: leaps_->startPerchHop(K::perchedTop, Arrival::awakeHappy()); return;
        case 3:
            // Narrows down by what the tree has: no separate middle perch means scratching, and a
            // middle perch without a ball means just sitting there.
            if (!treeHasDistinctMidPerch()) {
                leaps_->startPerchHop(K::scratchingPost, Arrival::scratch());
                return;
            }
            if (!treeBallFamily().treeHasBall()) {
                leaps_->startPerchHop(K::perchedMid, Arrival::awakeFacing(true));
                return;
            }
            // Already beside the ball, so play starts without a hop and without the ball draw.
            if (kind == K::perchedMid) {
                treeBallFamily().playTreeBall(false);
                return;
            }
            leaps_->startPerchHop(K::perchedMid, idleShiftDraw(S::kTreeBallChance) ? Arrival::playTreeBall(false)
                                                                           : Arrival::awakeFacing(true));
            return;
        default: leaps_->startPerchHop(K::scratchingPost, Arrival::scratch()); return;
    }
}

void PlaygroundWorld::restAtHome() {
    // Home means the exact spot with no window motion running; even a small offset counts as away
    // and interrupts the current motion first.
    const bool atHome = activity_.value().kind == K::perchedTop && petPos_.value() == homeSpotPoint() &&
                        !isWindowMotionActive();
    if (!atHome) resetMotionForInterrupt();
    // A pet that is already dozing is left asleep.
    if (director_->presence().value() != PelkoPresence::dozing) {
        if (!isSettlingOver()) {
            wakeTowardPointer();
        } else if (settling_->isQuietEnoughToDoze().quiet ||
                   idleShiftDraw(services_.params.value("sleepDirectChance"))) {
            settling_->startSleepWithYawn();
        } else {
            wakeTowardPointer();
        }
    }
    refreshExecutionPowerState();
}

void PlaygroundWorld::wakeTowardPointer() {
    director_->setPresence(PelkoPresence::awake);
    lookTowardPointer();
}

void PlaygroundWorld::lookTowardPointer() {
    // The poll must come before the read, so that the gaze follows the pointer location as of this
    // poll.
    wandInput_->poll(true);
    gaze_->updatePetGaze(wandInput_->mouseScreenLocation);
}

}  // namespace nappaw
