// Starting travels: the skip rules, follow claims from device activity, hand-offs, and
// calling back a pet that is leaving this device.
#include <limits>
#include <variant>

#include "presence/PetPresence.hpp"

namespace nappaw {

namespace {

using Skip = TravelStartResult::SkipReason::Case;

// Scores a device earns by the activity it reports.
constexpr std::int64_t kStrongSteadyUseScore = 850;
constexpr std::int64_t kSteadyUseScore = 750;
constexpr std::int64_t kComputerUseScore = 800;
constexpr std::int64_t kInteractionScore = 900;
constexpr double kSteadyUseThresholdSeconds = 10;
constexpr double kComputerUseThresholdSeconds = 120;

std::optional<std::string> idOf(const std::optional<RegisteredDevice>& device) {
    if (!device) return std::nullopt;
    return device->deviceId;
}

}  // namespace

// Callers write the new place first, then call this with a stamp already rounded to whole
// milliseconds, so version, author and times change together. lastArrivedAt is also set when a
// travel starts, so the waiting time in beginTravel counts from departure as well as from a
// recall.
void PetPresence::markMoved(PresenceDate stamp) {
    // A peer's version at the top of the range must not overflow; it simply stays there.
    if (state.version < std::numeric_limits<std::int64_t>::max()) ++state.version;
    state.updatedBy = localDevice.deviceId;
    state.updatedAt = stamp;
    state.lastArrivedAt = stamp;
}

LocalPetView PetPresence::viewFromHere(PresenceDate now) const {
    return state.localView(localDevice.deviceId, localDevice.kind, registry.devices,
                           idOf(resolveDevice(PetDeviceKind::iphone, registry.devices)), now);
}

// The checks run first and each skip returns before anything in state is written, so a skipped
// travel leaves the pet exactly where it was. Only after the last check are location, travel,
// visit and note replaced together.
TravelStartResult PetPresence::beginTravel(PetDeviceKind to, std::optional<std::string> toDeviceId,
                                           PetTravelReason reason, PresenceDate now) {
    const bool returningFromVisit = reason == PetTravelReason::visitReturn;
    if (state.location == PetLocation::visiting && !returningFromVisit) {
        return TravelStartResult::skipped(Skip::visitingFriend);
    }
    // The switch stops every reason except visitReturn, so reminders, calls and hand-offs are held
    // back too when follow-you is off.
    if (!returningFromVisit && !state.followYouEnabled) {
        return TravelStartResult::skipped(Skip::followDisabled);
    }

    std::optional<std::string> target = std::move(toDeviceId);
    if (!target) {
        // For its own kind this device names itself rather than asking the registry. The target
        // can stay empty when no device of the kind resolves; the travel then names only a kind.
        target = to == localDevice.kind ? std::optional(localDevice.deviceId)
                                        : idOf(resolveDevice(to, registry.devices));
    }

    // With the pet on mac A, a travel to mac B has the same place but different ids and goes on.
    // If either the holder or the target is unknown, the matching kind alone counts as being
    // there.
    if (state.location == placeOf(to)) {
        // A pet on another device of the same kind may still travel to this one.
        if (!state.holderDeviceId || !target || *state.holderDeviceId == *target) {
            return TravelStartResult::skipped(Skip::alreadyHere);
        }
    }
    if (state.location == PetLocation::traveling && state.travel && state.travel->to == to) {
        // A running travel that names no device covers any target of that kind. One that names
        // another device does not, so the pet is redirected.
        if (!state.travel->toDeviceId || state.travel->toDeviceId == target) {
            return TravelStartResult::skipped(Skip::alreadyTravelingToTarget);
        }
    }
    // Only the two automatic reasons wait. A move 4 seconds ago leaves kHysteresisSeconds - 4 in
    // the skip result, while calls, reminders and hand-offs start at once.
    if ((reason == PetTravelReason::follow || reason == PetTravelReason::stretchDone) &&
        state.lastArrivedAt) {
        const double sinceMove = secondsBetween(*state.lastArrivedAt, now);
        if (sinceMove < kHysteresisSeconds) {
            return TravelStartResult::skipped(
                TravelStartResult::SkipReason::hysteresisActive(kHysteresisSeconds - sinceMove));
        }
    }

    // The origin must be read before state is overwritten below. A pet redirected on the way keeps
    // its first origin: mac to watch, then sent to iphone, becomes mac to iphone. The last
    // fallback supplies only a kind and leaves the id empty.
    PetDeviceKind originKind = localDevice.kind;
    std::optional<std::string> originId;
    if (auto kind = deviceKindAt(state.location)) {
        originKind = *kind;
        originId = state.holderDeviceId;
    } else if (state.travel) {
        originKind = state.travel->from;
        originId = state.travel->fromDeviceId;
        if (!originId && state.visit) originId = state.visit->fromDeviceId;
    } else if (state.visit) {
        originKind = state.visit->from;
        originId = state.visit->fromDeviceId;
    } else if (auto recent = mostRecentlyActiveDevice(std::nullopt, {}, registry.devices)) {
        originKind = recent->kind;
    }

    // Known ids decide, and an empty id never matches. Without an origin id, equal kinds count as
    // the same place only when no target is named. A travel turned back to its own origin device
    // is therefore skipped here; recallDeparture is what puts such a pet back.
    const bool samePlace =
        originId ? (!originId->empty() && target && !target->empty() && *originId == *target)
                 : (originKind == to && !target);
    if (samePlace) return TravelStartResult::skipped(Skip::alreadyHere);

    // One rounded stamp serves the travel, the note and markMoved, so the three agree to the
    // millisecond.
    const PresenceDate stamp = roundedToWholeMilliseconds(now);
    PetTravel travel{originKind, originId, to, target, stamp, reason, std::nullopt};
    state.location = PetLocation::traveling;
    // A traveling pet has no holder. claimForFollow relies on this: with no holder there is no
    // score to compare against.
    state.holderDeviceId.reset();
    state.travel = travel;
    state.visit.reset();
    state.note = PetAwayNote{originKind, placeOf(to), std::nullopt, stamp, reason};
    markMoved(stamp);
    return TravelStartResult::started(std::move(travel));
}

// The score and times reach the registry before any skip, so activity is recorded even when the
// pet does not move.
TravelStartResult PetPresence::claimForFollow(std::int64_t score, PresenceDate now) {
    const PresenceDate stamp = roundedToWholeMilliseconds(now);
    localDevice.activeScore = score;
    localDevice.lastActiveAt = stamp;
    localDevice.seenAt = stamp;
    registry.upsert(localDevice, stamp);

    if (!state.followYouEnabled) return TravelStartResult::skipped(Skip::followDisabled);
    if (viewFromHere(now).is<LocalPetView::Here>()) {
        return TravelStartResult::skipped(Skip::alreadyHere);
    }
    if (state.holderDeviceId && *state.holderDeviceId != localDevice.deviceId) {
        if (auto holder = deviceWithId(*state.holderDeviceId, registry.devices)) {
            // Only a strictly lower score loses, so on a tie the device reporting now gets the
            // pet. A holder missing from the registry does not block the claim.
            if (localDevice.effectiveActiveScore(now) < holder->effectiveActiveScore(now)) {
                return TravelStartResult::skipped(Skip::currentHolderMoreActive);
            }
        }
    }
    return beginTravel(localDevice.kind, localDevice.deviceId, PetTravelReason::follow, now);
}

// No value comes back only from the away branch, when no hand-off is asked for or possible. The
// other signals give a result, whether a started travel or a skip.
std::optional<TravelStartResult> PetPresence::reportActivity(const PresenceActivitySignal& signal,
                                                             PresenceDate now) {
    using Signal = PresenceActivitySignal;
    const PresenceDate stamp = roundedToWholeMilliseconds(now);
    // Stores localDevice as it stands, including its earlier activeScore. A caller that wants the
    // score dropped must set it to 0 first, as the inactive branch does.
    const auto recordOnly = [&](Skip reason) {
        registry.upsert(localDevice, stamp);
        return TravelStartResult::skipped(reason);
    };

    if (const auto* away = std::get_if<Signal::Away>(&signal.value)) {
        // The zero score is registered before the hand-off question, so it is kept even when the
        // pet stays.
        localDevice.activeScore = 0;
        localDevice.seenAt = stamp;
        registry.upsert(localDevice, stamp);
        if (!away->handOff) return std::nullopt;
        if (!state.followYouEnabled || !viewFromHere(stamp).is<LocalPetView::Here>()) {
            return std::nullopt;
        }
        const std::string excluded[] = {localDevice.deviceId};
        // The search widens step by step: a device in use, then another phone, then whichever
        // other device was active last. This device is excluded from the fallbacks, or it could
        // hand the pet to itself.
        auto target = mostActiveDevice(localDevice.deviceId, stamp, registry.devices);
        if (!target) {
            // A phone hands the pet only to a device in use; others fall back to the phone.
            if (localDevice.kind == PetDeviceKind::iphone) return std::nullopt;
            target = mostRecentlyActiveDevice(PetDeviceKind::iphone, excluded, registry.devices);
            if (!target) target = mostRecentlyActiveDevice(std::nullopt, excluded, registry.devices);
            if (!target) return std::nullopt;
        }
        return beginTravel(target->kind, target->deviceId, PetTravelReason::deviceAway, stamp);
    }

    localDevice.seenAt = stamp;
    if (const auto* use = std::get_if<Signal::SteadyUse>(&signal.value)) {
        // Strong use claims whatever its length. Otherwise 9.9 seconds is only recorded, and 10
        // seconds claims with the lower score.
        if (use->strong) return claimForFollow(kStrongSteadyUseScore, stamp);
        if (use->seconds >= kSteadyUseThresholdSeconds) return claimForFollow(kSteadyUseScore, stamp);
        return recordOnly(Skip::belowActiveThreshold);
    }
    if (const auto* use = std::get_if<Signal::ComputerUse>(&signal.value)) {
        // Inactivity is tested before the duration, so a long session that has ended cannot claim
        // the pet.
        if (use->inactive) {
            localDevice.activeScore = 0;
            return recordOnly(Skip::belowActiveThreshold);
        }
        if (use->seconds >= kComputerUseThresholdSeconds) {
            return claimForFollow(kComputerUseScore, stamp);
        }
        return recordOnly(Skip::belowActiveThreshold);
    }
    if (std::holds_alternative<Signal::Interaction>(signal.value)) {
        return claimForFollow(kInteractionScore, stamp);
    }
    return recordOnly(Skip::glanceOnly);
}

// With no watch resolved the id stays empty and the travel still starts toward the watch kind.
TravelStartResult PetPresence::sendToWatchForReminder(std::optional<std::string> watchDeviceId,
                                                      PresenceDate now) {
    if (!watchDeviceId) watchDeviceId = idOf(resolveDevice(PetDeviceKind::watch, registry.devices));
    return beginTravel(PetDeviceKind::watch, std::move(watchDeviceId), PetTravelReason::remind, now);
}

TravelStartResult PetPresence::sendToPhone(PresenceDate now) {
    if (!state.followYouEnabled) return TravelStartResult::skipped(Skip::followDisabled);
    if (!viewFromHere(now).is<LocalPetView::Here>()) {
        return TravelStartResult::skipped(Skip::alreadyHere);
    }
    // Another phone is preferred. resolveDevice runs without the exclusion and may name this
    // device; beginTravel then skips if the pet is already held here.
    const std::string excluded[] = {localDevice.deviceId};
    auto phone = mostRecentlyActiveDevice(PetDeviceKind::iphone, excluded, registry.devices);
    if (!phone) phone = resolveDevice(PetDeviceKind::iphone, registry.devices);
    if (!phone) return TravelStartResult::skipped(Skip::belowActiveThreshold);
    return beginTravel(PetDeviceKind::iphone, phone->deviceId, PetTravelReason::call, now);
}

// Undoes a departure without a new travel: the pet is at once back on this device. It works only
// on the travel's origin, and not when the travel also heads here, as one between two devices of
// the same kind can when it names no ids. Returns false with state unchanged otherwise.
bool PetPresence::recallDeparture(PetTravelReason reason, PresenceDate now) {
    if (state.location != PetLocation::traveling || !state.travel) return false;
    if (!state.travel->isComingFrom(localDevice.deviceId, localDevice.kind) ||
        state.travel->isHeadingTo(localDevice.deviceId, localDevice.kind)) {
        return false;
    }
    const PresenceDate stamp = roundedToWholeMilliseconds(now);
    freshCallUntil.reset();
    state.location = placeOf(localDevice.kind);
    state.holderDeviceId = localDevice.deviceId;
    state.travel.reset();
    state.visit.reset();
    state.note = PetAwayNote{localDevice.kind, placeOf(localDevice.kind), std::nullopt, stamp, reason};
    // The recall counts as a move of its own, so it raises the version above that of the departure
    // it replaces.
    markMoved(stamp);
    return true;
}

}  // namespace nappaw
