// Down from a window perch: now and then over the window's interface, else a hop home (onto
// the tree's top in one leap when it lies within reach, else to the floor first).
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/desktopplays/UiStepping.hpp"
#include "world/falls/Falls.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using Arrival = PlaygroundPerchHopArrival;
using HopDestination = PlaygroundHopDestination;

// The start vector a pet dropped off its window is handed (points per second, up); a fall that
// was not shaken off keeps only its downward part.
constexpr Point kDropOffVelocity{0, -45};
// The floor hop lands this far from the pet (bodies), inside the playground by a margin.
constexpr double kFloorHopMinBodies = 0.94;
constexpr double kFloorHopMaxBodies = 1.12;
constexpr double kFloorHopShare = 0.55;
constexpr double kFloorHopMarginBodies = 0.48;

}  // namespace

void WindowPlays::maybeHopDownToUi() {
    if (hub_.isReduceMotion()) {
        hub_.fallsFamily().fallOffWindow(false, false, kDropOffVelocity);
        return;
    }
    // Now and then the pet steps down over the window's interface; when that cannot start,
    // and whenever the descent later finds nothing to step on, it hops home.
    const auto& services = hub_.services();
    if (hub_.directPlayHubFamily().isUiSteppingActive() && services.random.nextUnit() < services.params.value("uiHopDownChance")) {
        const auto& perch = hub_.activeWindowPerch();
        const std::optional<std::uint32_t> perched = perch ? std::optional(perch->windowID) : std::nullopt;
        // The descent holds the world weakly (the world owns this family: while the world
        // lives, so does the family).
        std::weak_ptr<const void> world = hub_.lifetime();
        auto hopDown = [this, world] {
            if (auto alive = world.lock()) hopHomeFromWindow();
        };
        if (hub_.uiSteppingFamily().startDownwardUiStepping(false, perched, std::move(hopDown))) return;
    }
    hopHomeFromWindow();
}

void WindowPlays::hopHomeFromWindow() {
    const std::optional<WindowPerchAnchor> leaving = hub_.activeWindowPerch();
    hub_.resetWindowMotion(false);
    hub_.clearPetGaze();
    const Point home = hub_.homeSpotPoint();
    const Point pet = hub_.petPos().value();
    const auto& params = hub_.services().params;
    const bool direct = std::abs(home.x - pet.x) <= hub_.leapsFamily().maxLeapDX(pet.y, home.y) &&
                        pet.y - home.y <= params.value("maxLeapRiseBodies") * hub_.petSize();
    const double floorX = floorHopX(home.x);
    hub_.setActivity(K::hopping);
    hub_.director().setPresence(PelkoPresence::awake);
    PlaygroundLocomotionState& loco = hub_.locomotion();
    loco.hopDestination = direct ? HopDestination::perch(K::perchedTop) : HopDestination::floorThenReturn();
    loco.hopArrival = Arrival::awake();
    LeapTarget target;
    if (direct) {
        std::weak_ptr<const void> world = hub_.lifetime();
        target = [this, world]() -> std::optional<Point> {
            if (auto alive = world.lock()) return hub_.homeSpotPoint();
            return std::nullopt;
        };
    } else {
        const Point floor{floorX, hub_.floorY()};
        target = [floor]() -> std::optional<Point> { return floor; };
    }
    if (hub_.leapsFamily().startJump(false, std::nullopt, std::move(target))) return;
    hub_.locomotion().hopDestination.reset();
    // The fall starts from the window being left, so that window does not catch the pet again.
    hub_.setActiveWindowPerch(leaving);
    hub_.fallsFamily().fallOffWindow(false, false, kDropOffVelocity);
}

double WindowPlays::floorHopX(double homeX) const {
    const double body = hub_.petSize();
    const double x = hub_.petPos().value().x;
    const double margin = kFloorHopMarginBodies * body;
    const double upper = std::max(margin, hub_.canvasSize().value().width - margin);
    double step = std::max(kFloorHopMinBodies * body, kFloorHopShare * std::abs(homeX - x));
    step = std::min(step, kFloorHopMaxBodies * body);
    step = std::min(step, kFloorHopShare * hub_.services().params.value("maxLeapDownDXBodies") * body);
    if (homeX < x) step = -step;
    const auto inside = [&](double v) { return v >= margin && v <= upper; };
    if (inside(x + step)) return x + step;
    if (inside(x - step)) return x - step;
    return std::clamp(x + step, margin, upper);
}

}  // namespace nappaw
