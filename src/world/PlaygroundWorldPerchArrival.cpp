// Hops onto the cat tree's spots and down from window perches, the per-frame step of a hop and
// what the pet does once it arrives.
#include <algorithm>
#include <cmath>

#include "characters/CharacterDirector.hpp"
#include "characters/SkinCatalog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/desktopplays/UiStepping.hpp"
#include "world/props/TreeBall.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using Arrival = PlaygroundPerchHopArrival;

// A spot closer than this is taken without a leap (points).
constexpr double kPlaceWithoutLeapPt = 12;
// The start vector a pet dropped off its window is handed (points per second, up); a fall that
// was not shaken off keeps only its downward part.
constexpr Point kDropOffVelocity{0, -45};
// The floor hop lands this far from the pet (bodies), inside the playground by a margin.
constexpr double kFloorHopMinBodies = 0.94;
constexpr double kFloorHopMaxBodies = 1.12;
constexpr double kFloorHopShare = 0.55;
constexpr double kFloorHopMarginBodies = 0.48;

// The point and activity of a tree spot; a middle perch that is not distinct is the top.
std::pair<Point, PlaygroundActivity> treeSpot(const PlaygroundWorld& world, const PlaygroundActivity& spot) {
    if (spot.kind == K::perchedMid) {
        if (world.treeHasDistinctMidPerch()) return {world.treeMidPerchPoint(), spot};
        return {world.homeSpotPoint(), PlaygroundActivity(K::perchedTop)};
    }
    if (spot.kind == K::scratchingPost) return {world.treePostSpotPoint(), spot};
    return {world.homeSpotPoint(), spot};
}

}  // namespace

void PlaygroundWorld::startPerchHop(const Activity& spotActivity, PerchHopArrival arrival) {
    const auto [spot, activity] = treeSpot(*this, spotActivity);
    const Point pet = petPos_.value();
    if (std::hypot(spot.x - pet.x, spot.y - pet.y) < kPlaceWithoutLeapPt || isReduceMotion()) {
        setActivity(activity);
        setPetPos(spot);
        applyHopArrival(arrival);
        return;
    }
    if (petGaze_.value() != PetCursorGaze{}) setPetGaze({});
    endPropVisit();
    const Activity old = activity_.value();
    setActivity(K::hopping);
    director_->setPresence(PelkoPresence::awake);
    locomotion_.hopDestination = HopDestination::perch(activity);
    locomotion_.hopArrival = arrival;
    if (old.kind == K::perchedTop || old.kind == K::perchedMid || old.kind == K::scratchingPost) {
        locomotion_.leapMayGiveUpRestore = PlaygroundLeapRestore{old, pet};
    }
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    const Activity wanted = activity;
    const bool started = startJump(false, std::nullopt, [weak, wanted]() -> std::optional<Point> {
        auto self = weak.lock();
        if (!self) return std::nullopt;
        return treeSpot(*self, wanted).first;
    });
    if (started) return;
    locomotion_.hopDestination.reset();
    settleAtSpot(activity, true, spot.x, spot.y);
    applyHopArrival(arrival);
}

void PlaygroundWorld::maybeHopDownToUi() {
    if (isReduceMotion()) {
        fallOffWindow(false, false, kDropOffVelocity);
        return;
    }
    // Now and then the pet steps down over the window's interface; when that cannot start,
    // and whenever the descent later finds nothing to step on, it hops home.
    if (isUiSteppingActive() && services_.random.nextUnit() < services_.params.value("uiHopDownChance")) {
        const std::optional<std::uint32_t> perched =
            activeWindowPerch_ ? std::optional(activeWindowPerch_->windowID) : std::nullopt;
        std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
        auto hopDown = [weak] {
            if (auto self = weak.lock()) self->hopHomeFromWindow();
        };
        if (uiStepping_->startDownwardUiStepping(false, perched, std::move(hopDown))) return;
    }
    hopHomeFromWindow();
}

void PlaygroundWorld::hopHomeFromWindow() {
    const std::optional<WindowPerchAnchor> leaving = activeWindowPerch_;
    resetWindowMotion(false);
    if (petGaze_.value() != PetCursorGaze{}) setPetGaze({});
    const Point home = homeSpotPoint();
    const Point pet = petPos_.value();
    const bool direct = std::abs(home.x - pet.x) <= maxLeapDX(pet.y, home.y) &&
                        pet.y - home.y <= services_.params.value("maxLeapRiseBodies") * petSize();
    const double floorX = floorHopX(home.x);
    setActivity(K::hopping);
    director_->setPresence(PelkoPresence::awake);
    locomotion_.hopDestination = direct ? HopDestination::perch(K::perchedTop) : HopDestination::floorThenReturn();
    locomotion_.hopArrival = Arrival::awake();
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    LeapTarget target;
    if (direct) {
        target = [weak]() -> std::optional<Point> {
            if (auto self = weak.lock()) return self->homeSpotPoint();
            return std::nullopt;
        };
    } else {
        const Point floor{floorX, floorY()};
        target = [floor]() -> std::optional<Point> { return floor; };
    }
    if (startJump(false, std::nullopt, std::move(target))) return;
    locomotion_.hopDestination.reset();
    // The fall starts from the window being left, so that window does not catch the pet again.
    activeWindowPerch_ = leaving;
    fallOffWindow(false, false, kDropOffVelocity);
}

double PlaygroundWorld::floorHopX(double homeX) const {
    const double body = petSize();
    const double x = petPos_.value().x;
    const double margin = kFloorHopMarginBodies * body;
    const double upper = std::max(margin, canvasSize_.value().width - margin);
    double step = std::max(kFloorHopMinBodies * body, kFloorHopShare * std::abs(homeX - x));
    step = std::min(step, kFloorHopMaxBodies * body);
    step = std::min(step, kFloorHopShare * services_.params.value("maxLeapDownDXBodies") * body);
    if (homeX < x) step = -step;
    const auto inside = [&](double v) { return v >= margin && v <= upper; };
    if (inside(x + step)) return x + step;
    if (inside(x - step)) return x - step;
    return std::clamp(x + step, margin, upper);
}

void PlaygroundWorld::stepHopArrival(double dt) {
    switch (stepLeap(dt)) {
        case LeapStepResult::flying: return;
        case LeapStepResult::arrived: {
            const HopDestination destination =
                locomotion_.hopDestination.value_or(HopDestination::perch(K::perchedTop));
            locomotion_.hopDestination.reset();
            switch (destination.kind) {
                case HopDestination::Kind::floorThenPause: startGroundPause(destination.pauseSeconds, false); return;
                case HopDestination::Kind::floorThenReturn: startGroundPause(0, true); return;
                case HopDestination::Kind::perch: {
                    const auto [spot, activity] = treeSpot(*this, destination.perchActivity);
                    settleAtSpot(activity, false, spot.x, spot.y);
                    applyHopArrival(locomotion_.hopArrival);
                    return;
                }
            }
            return;
        }
        case LeapStepResult::stopped: {
            const Point home = homeSpotPoint();
            settleAtSpot(K::perchedTop, true, home.x, home.y);
            return;
        }
    }
}

void PlaygroundWorld::applyHopArrival(PerchHopArrival arrival) {
    switch (arrival.kind) {
        case Arrival::Kind::awakeFacing:
            director_->setPresence(PelkoPresence::awake);
            setFacingLeft(arrival.facesLeft);
            break;
        case Arrival::Kind::playTreeBall:
            director_->setPresence(PelkoPresence::awake);
            treeBallFamily().playTreeBall(arrival.userInitiated);
            refreshExecutionPowerState();
            return;
        case Arrival::Kind::dozing:
            startSleepWithYawn();
            refreshExecutionPowerState();
            return;
        case Arrival::Kind::awakeHappy:
            director_->setPresence(PelkoPresence::awake);
            director_->send(CharacterEvent::simple(CharacterEvent::Kind::happy));
            pulseSettleSquash();
            break;
        case Arrival::Kind::scratch:
            director_->setPresence(PelkoPresence::awake);
            setFacingLeft(false);
            if (clipSkinID() != SkinCatalog::kDefaultSkinID) {
                director_->send(CharacterEvent::simple(CharacterEvent::Kind::poke));
            }
            break;
        case Arrival::Kind::awake: director_->setPresence(PelkoPresence::awake); break;
    }
    wandInput_->poll(true);
    updatePetGaze(wandInput_->mouseScreenLocation);
    refreshExecutionPowerState();
}

}  // namespace nappaw
