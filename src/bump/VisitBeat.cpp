#include "bump/VisitBeat.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstdint>
#include <optional>
#include <utility>

namespace nappaw {
namespace {

// Idle time after which two close pets touch noses on their own, whatever the cooldown says.
constexpr double kNoseBoopMaxIdleSeconds = 4.0;
// How close (in stage units) two pets must stand for a nose boop of their own.
constexpr double kNoseBoopReach = 0.62;
// A lone pet wanders across only after the visit has been quiet this long.
constexpr double kWanderMinIdleSeconds = 4.0;

using Motion = BumpPetMotion::Case;

bool is(const BumpStagePet& pet, std::initializer_list<Motion> cases) {
    return std::ranges::find(cases, pet.motion.kind) != cases.end();
}

// The whole number of intervals in `seconds`, cut toward zero; none when it is not finite or
// does not fit 64 bits.
std::optional<std::int64_t> intervalCount(double seconds, double interval) {
    const double quotient = seconds / interval;
    // 2^63 as a double: the first value that no longer fits.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(quotient) || quotient >= limit || quotient < -limit) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(quotient));
}

}  // namespace

std::vector<BumpBeatAction> VisitBeat::onTap(std::string_view /*petId*/, const BumpBeatContext& /*context*/) const {
    return {};
}

NoseBoopBeat::NoseBoopBeat(std::string id, double autoCooldownSeconds)
    : id_(std::move(id)), autoCooldownSeconds_(autoCooldownSeconds) {}

std::vector<BumpBeatAction> NoseBoopBeat::evaluate(const BumpBeatContext& context) const {
    const auto& pets = context.pets;
    if (pets.size() < 2) return {};
    if (!std::ranges::all_of(pets, [](const BumpStagePet& pet) { return is(pet, {Motion::idle, Motion::walking}); }))
        return {};
    // Fires only in the tick in which the idle time crosses the threshold.
    const double threshold = std::min(autoCooldownSeconds_, kNoseBoopMaxIdleSeconds);
    if (!(context.idleSeconds >= threshold && context.idleSeconds - context.dt < threshold)) return {};
    if (std::hypot(pets[1].x - pets[0].x, pets[1].y - pets[0].y) >= kNoseBoopReach) return {};
    return {BumpBeatAction::triggerNoseBoop(true)};
}

std::vector<BumpBeatAction> NoseBoopBeat::onTap(std::string_view /*petId*/, const BumpBeatContext& context) const {
    if (context.isLinked || context.pets.size() >= 2) return {BumpBeatAction::triggerNoseBoop(true)};
    return {};
}

WanderCrossBeat::WanderCrossBeat(std::string id, double crossIntervalSeconds)
    : id_(std::move(id)), crossIntervalSeconds_(crossIntervalSeconds) {}

std::vector<BumpBeatAction> WanderCrossBeat::evaluate(const BumpBeatContext& context) const {
    if (!context.isLinked || !context.localEdge || context.pets.size() != 1 || !context.isCoordinator) return {};
    const BumpStagePet& pet = context.pets.front();
    if (pet.motion.kind != Motion::idle) return {};
    // At most once per interval: in the tick that crosses a multiple of it.
    const auto before = intervalCount(context.now - context.dt, crossIntervalSeconds_);
    const auto after = intervalCount(context.now, crossIntervalSeconds_);
    if (!before || !after || *before == *after) return {};
    if (context.idleSeconds < kWanderMinIdleSeconds) return {};
    return {BumpBeatAction::startCrossToPeer(pet.petId())};
}

SnuggleSleepBeat::SnuggleSleepBeat(std::string id, double idleThresholdSeconds)
    : id_(std::move(id)), idleThresholdSeconds_(idleThresholdSeconds) {}

std::vector<BumpBeatAction> SnuggleSleepBeat::evaluate(const BumpBeatContext& context) const {
    const auto& pets = context.pets;
    if (pets.size() < 2 || context.idleSeconds < idleThresholdSeconds_) return {};
    if (std::ranges::all_of(pets, [](const BumpStagePet& pet) {
            return is(pet, {Motion::walkingToSnuggle, Motion::snuggleSleep});
        }))
        return {};
    if (std::ranges::any_of(pets, [](const BumpStagePet& pet) {
            return is(pet, {Motion::lookout, Motion::wakingUp, Motion::entering, Motion::exiting});
        }))
        return {};
    return {BumpBeatAction::enterSnuggleSleep()};
}

VisitBeats defaultVisitBeats() {
    return {std::make_shared<const NoseBoopBeat>(), std::make_shared<const WanderCrossBeat>(),
            std::make_shared<const SnuggleSleepBeat>()};
}

}  // namespace nappaw
