// Idle shifts: how long the pet rests at a spot, and what it does next when it has rested
// long enough: doze, stroll or look around on a window, leave it, hop to another tree spot,
// or start one of the desktop's plays.
#include "world/ambient/IdleShift.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "windows/WindowPerchTracker.hpp"
#include "world/WandInputMonitor.hpp"
#include "world/WorldHub.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/desktopplays/IconStroll.hpp"
#include "world/gaze/Gaze.hpp"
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
    // The first draw places the base evenly between the two dwell bounds; the second, below,
    // stretches or shortens it.
    const double base = kBaseDwellMinSeconds + (kBaseDwellMaxSeconds - kBaseDwellMinSeconds) * random.nextUnit();
    // The jitter is drawn on a log scale, so shortening and lengthening are balanced: with factors
    // 0.5 and 2, a draw of 0.5 gives exp(0) = 1 and leaves the base alone, a draw of 0 halves it.
    // The floor keeps log away from zero and negative tuning values.
    double lo = std::log(std::max(minFactor, kLeastJitterFactor));
    double hi = std::log(std::max(maxFactor, kLeastJitterFactor));
    // The two factors come from tuning and may arrive in either order.
    if (lo > hi) std::swap(lo, hi);
    return base * std::exp(lo + random.nextUnit() * (hi - lo));
}

Point PlaygroundIdleShiftRules::windowLanding(const WindowPerchAnchor& candidate, double body, double canvasWidth) {
    // The upper bound is never below the margin, because std::clamp needs its bounds in order. On
    // a canvas narrower than two margins both bounds equal the margin, and that is the landing's
    // x.
    const double margin = kLandingSideMarginBodies * body;
    const double x = std::clamp(candidate.windowRect.minX() + candidate.anchorOffsetX, margin,
                                std::max(margin, canvasWidth - margin));
    // y grows downward, so subtracting puts the landing point above the window's top edge.
    return {x, candidate.windowRect.minY() - kLandingAboveTopBodies * body};
}

// Sideways reach, height difference and rise are limited separately. pet.y - landing.y is positive
// when the landing is higher: with a body of 100 and a rise limit of 3, going from y 600 to y 200
// is a rise of 400, over 300, and is refused.
bool PlaygroundIdleShiftRules::isWithinOneLeap(Point landing, Point pet, double body, double maxLeapDX,
                                               double maxRiseBodies) {
    return std::abs(landing.x - pet.x) <= maxLeapDX && std::abs(landing.y - pet.y) <= kLargestWindowDropBodies * body &&
           pet.y - landing.y <= maxRiseBodies * body;
}

// MARK: - The shift

namespace {
// The first shift comes a fixed while after the world is built.
constexpr double kFirstShiftDelaySeconds = 26;
}  // namespace

IdleShift::IdleShift(WorldHub& hub) : hub_(hub), nextIdleShiftAt_(hub.now() + kFirstShiftDelaySeconds) {}

// The tuning values are read at each draw, so a changed factor affects the next dwell and not the
// one already running. Calling this again simply replaces the due time.
void IdleShift::scheduleNextIdleShift() {
    const auto& params = hub_.services().params;
    nextIdleShiftAt_ = hub_.now() + S::dwellSeconds(hub_.services().random, params.value("dwellJitterMinFactor"),
                                               params.value("dwellJitterMaxFactor"));
}

// Each call uses up one random number whether it passes or not, so the place of a draw in a
// condition decides how often it is made.
bool IdleShift::idleShiftDraw(double chance) { return hub_.services().random.nextUnit() < chance; }

// No deadline counts as settled; a deadline equal to the present moment is already over.
bool IdleShift::isSettlingOver() const {
    const auto until = hub_.settlingFamily().settlingUntil();
    return !until || *until <= hub_.now();
}

// The plays are offered in a fixed order and the first that starts ends the shift. A play that
// loses its draw or cannot start lets the next one try, down to the furniture, so moving a step
// changes how often the later ones are reached.
void IdleShift::idleShift() {
    // The turn is simply skipped during the tutorial; the next shift's time is already drawn, so
    // nothing has to be rescheduled here.
    if (hub_.tutorialFamily().isShowingWandTutorial().value()) return;
    const auto& perch = hub_.activeWindowPerch();
    if (hub_.activity().value().kind == K::windowPerched && perch) {
        idleShiftOnWindow(*perch);
        return;
    }
    const auto& params = hub_.services().params;
    const double uiHopChance = params.value("uiHopNearbyChance");
    if (hub_.directPlayHubFamily().isUiSteppingActive() && idleShiftDraw(uiHopChance) && hub_.directPlayHubFamily().tryStartUiStepping()) return;
    if (idleShiftDraw(S::kWindowLeapChance)) {
        if (const auto window = hub_.perchTracker().candidates(std::nullopt, hub_.petPos().value().x)) {
            // With a window in reach the desktop hop still gets one chance of its own. If it is
            // not taken, the window is planned and the shift ends without asking the plays below.
            if (hub_.directPlayHubFamily().isUiSteppingActive() && idleShiftDraw(hub_.services().idleShiftChances.desktopHopAfterWindow) && hub_.directPlayHubFamily().tryStartDesktopHop()) return;
            hub_.windowPlaysFamily().planWindowReach(*window);
            return;
        }
    }
    // Reached when the window draw missed or found no candidate; this hop has a separate chance
    // from the one above.
    if (hub_.directPlayHubFamily().isUiSteppingActive() && idleShiftDraw(hub_.services().idleShiftChances.desktopHop) && hub_.directPlayHubFamily().tryStartDesktopHop()) return;
    if (hub_.directPlayHubFamily().isDesktopIconPlayActive() && idleShiftDraw(hub_.services().idleShiftChances.iconPush) && hub_.directPlayHubFamily().tryStartIconPush()) return;
    // An icon on the desktop beside the floor to rub against or bump (asked first: without
    // one nothing is drawn).
    if (const auto icon = hub_.perchTracker().desktopIconStrollTarget(hub_.petPos().value().x);
        icon && idleShiftDraw(S::kIconPushChance)) {
        hub_.iconStrollFamily().startDesktopIconStroll(*icon);
        return;
    }
    if (idleShiftDraw(S::kWebPlayChance) && hub_.directPlayHubFamily().tryStartWebPlay()) return;
    // Unlike the window reach above, this route needs a walk on the floor first, so it also checks
    // the distance. A top too far to walk to falls through to the furniture.
    if (idleShiftDraw(S::kFloorToWindowChance)) {
        const Point pet = hub_.petPos().value();
        if (const auto top = hub_.perchTracker().reachableWindowTop(pet.x)) {
            const Point from =
                hub_.propsFamily().floorSpotBesideFurniture(hub_.activity().value().kind == K::perchedMid, false, pet);
            // The walk is measured from the floor spot beside the furniture, not from the pet's
            // own x, which may be up on the tree.
            if (hub_.walksFamily().isWalkableDistance(from.x, top->x)) {
                hub_.windowPlaysFamily().tryLeapToWindow(top->flag, {top->x, top->topY});
                return;
            }
        }
    }
    // Nothing on the desktop was started, so the pet stays with its furniture. On the cat tree a
    // prop visit is tried before a perch is picked.
    switch (hub_.furnitureKind()) {
        case MacFurnitureKind::catTree:
            if (idleShiftDraw(S::kPropVisitChance) && hub_.propsFamily().maybeVisitProp()) return;
            chooseTreePerch();
            return;
        case MacFurnitureKind::dogBed:
        case MacFurnitureKind::cushion: restAtHome(); return;
    }
}

// One number r picks the branch, and leaving is tested first. With one leave choice, r 0 leaves, 1
// and 2 doze or stroll, 3 and 4 sit up, and the rest go elsewhere or paw. With two leave choices r
// 1 leaves as well, so raising that setting eats into the doze and stroll share.
void IdleShift::idleShiftOnWindow(const WindowPerchAnchor& perch) {
    const auto& params = hub_.services().params;
    const double t = hub_.now();
    // A missing start time counts as no stay at all, so it cannot force the pet off.
    const double elapsed = hub_.windowPerchedSince() ? t - *hub_.windowPerchedSince() : 0;
    const auto r = hub_.services().random.nextBelow(S::kWindowChoices);
    if (elapsed >= S::kLongestWindowStaySeconds || r < hub_.services().idleShiftChances.windowLeaveChoices) {
        leaveWindowPerch(perch);
        return;
    }
    if (r == 1 || r == 2) {
        const double quiet = t - hub_.lastDragTouchAt();
        // Sleep needs a long enough stay, enough time since the last press or drag on the pet, and
        // the settling to be over. If one of them fails the same choice becomes a stroll.
        if (elapsed >= params.value("sleepWindowAfterSeconds") && quiet >= params.value("sleepWindowQuietSeconds") &&
            isSettlingOver()) {
            hub_.settlingFamily().startSleepWithYawn();
            return;
        }
        // One or two legs. When no stroll can start, the squash still gives the turn a visible
        // reaction.
        const int legs = 1 + static_cast<int>(hub_.services().random.nextBelow(2));
        if (!hub_.windowStrollFamily().startWindowStroll(legs)) hub_.pulseSettleSquash();
        return;
    }
    if (r == 3 || r == 4) {
        // Works on a copy, so the window and the offset carry over and just the posture differs.
        WindowPerchAnchor sitting = perch;
        sitting.restPosture = WindowRestPosture::sitting;
        hub_.setActiveWindowPerch(sitting);
        hub_.director().setPresence(PelkoPresence::awake);
        hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::happy));
        hub_.pulseSettleSquash();
        hub_.windowPlaysFamily().scheduleNextWindowPaw();
        lookTowardPointer();
        return;
    }
    if (hub_.directPlayHubFamily().isUiSteppingActive() && idleShiftDraw(params.value("uiHopNearbyChance")) && hub_.directPlayHubFamily().tryStartUiStepping()) return;
    // Passing the present window's number asks for a different one. With no other window the pet
    // paws at this one.
    if (const auto other = hub_.perchTracker().candidates(perch.windowID, hub_.petPos().value().x)) {
        hub_.windowPlaysFamily().planWindowReach(*other);
    } else {
        hub_.windowPlaysFamily().startWindowPaw();
    }
}

// A coin toss decides whether another window is tried at all. A lost toss, no other window, or one
// beyond a single leap all end in the hop down.
void IdleShift::leaveWindowPerch(const WindowPerchAnchor& perch) {
    if (hub_.services().random.nextBit()) {
        if (const auto other = hub_.perchTracker().candidates(perch.windowID, hub_.petPos().value().x)) {
            const double body = hub_.petSize();
            const Point pet = hub_.petPos().value();
            const Point landing = S::windowLanding(*other, body, hub_.canvasSize().value().width);
            // planWindowReach is called elsewhere in this class without this test; here a window
            // that needs more than one leap is passed over. The leap's sideways limit depends on
            // both heights.
            if (S::isWithinOneLeap(landing, pet, body, hub_.leapsFamily().maxLeapDX(pet.y, landing.y),
                                   hub_.services().params.value("maxLeapRiseBodies"))) {
                hub_.eventLog().append("离开窗口 → 跳到另一个窗口 " + std::to_string(other->windowID));
                hub_.windowPlaysFamily().planWindowReach(*other);
                return;
            }
        }
    }
    hub_.windowPlaysFamily().maybeHopDownToUi();
}

// Choices 0 and 1 share a branch, which gives the quiet stay on top twice the weight of the happy
// one in choice 2. Numbers past 3 go to the scratching post.
void IdleShift::chooseTreePerch() {
    const K kind = hub_.activity().value().kind;
    const bool dozing = hub_.director().presence().value() == PelkoPresence::dozing;
    switch (hub_.services().random.nextBelow(S::kPerchChoices)) {
        case 0:
        case 1:
            // A pet already on top, awake, settled and quiet falls asleep where it is. Otherwise
            // it hops to the top, where sleepDirectChance may let it arrive dozing without the
            // quiet test.
            if (kind == K::perchedTop && !dozing && isSettlingOver() && hub_.settlingFamily().isQuietEnoughToDoze().quiet) {
                hub_.settlingFamily().startSleepWithYawn();
                return;
            }
            hub_.leapsFamily().startPerchHop(K::perchedTop, idleShiftDraw(hub_.services().params.value("sleepDirectChance")) ? Arrival::dozing()
                                                                                                    : Arrival::awake());
            return;
        case 2: hub_.leapsFamily().startPerchHop(K::perchedTop, Arrival::awakeHappy()); return;
        case 3:
            // A tree without a separate middle perch sends this choice to the scratching post,
            // which then comes up more often.
            if (!hub_.treeHasDistinctMidPerch()) {
                hub_.leapsFamily().startPerchHop(K::scratchingPost, Arrival::scratch());
                return;
            }
            if (!hub_.treeBallFamily().treeHasBall()) {
                hub_.leapsFamily().startPerchHop(K::perchedMid, Arrival::awakeFacing(true));
                return;
            }
            // Already beside the ball, the pet plays without a hop; from another spot the play is
            // attached to the arrival.
            if (kind == K::perchedMid) {
                hub_.treeBallFamily().playTreeBall(false);
                return;
            }
            hub_.leapsFamily().startPerchHop(K::perchedMid, idleShiftDraw(S::kTreeBallChance) ? Arrival::playTreeBall(false)
                                                                           : Arrival::awakeFacing(true));
            return;
        default: hub_.leapsFamily().startPerchHop(K::scratchingPost, Arrival::scratch()); return;
    }
}

void IdleShift::restAtHome() {
    // The position is compared exactly, so a pet slightly off the home spot counts as away and has
    // its motion reset.
    const bool atHome = hub_.activity().value().kind == K::perchedTop && hub_.petPos().value() == hub_.homeSpotPoint() &&
                        !hub_.isWindowMotionActive();
    if (!atHome) hub_.resetMotionForInterrupt();
    // A dozing pet is left asleep. Otherwise it wakes while still settling, and after that sleeps
    // if it is quiet; the chance is drawn just when it is not quiet.
    if (hub_.director().presence().value() != PelkoPresence::dozing) {
        if (!isSettlingOver()) {
            wakeTowardPointer();
        } else if (hub_.settlingFamily().isQuietEnoughToDoze().quiet ||
                   idleShiftDraw(hub_.services().params.value("sleepDirectChance"))) {
            hub_.settlingFamily().startSleepWithYawn();
        } else {
            wakeTowardPointer();
        }
    }
    hub_.refreshExecutionPowerState();
}

void IdleShift::wakeTowardPointer() {
    hub_.director().setPresence(PelkoPresence::awake);
    lookTowardPointer();
}

void IdleShift::lookTowardPointer() {
    // The poll comes first so the gaze uses the pointer location as it stands after it.
    hub_.wandInput().poll(true);
    hub_.gazeFamily().updatePetGaze(hub_.wandInput().mouseScreenLocation);
}

}  // namespace nappaw
