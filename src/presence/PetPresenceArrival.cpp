// Ending travels and visits, repairs after devices disappear, first placement, and the
// edits of skin, follow-you and activity that one device makes to the shared state.
#include <algorithm>

#include "base/Text.hpp"
#include "presence/PetPresence.hpp"

namespace nappaw {

namespace {

// Facet stamps only grow, so a later edit always wins over an earlier one everywhere.
PresenceDate nextFacetStamp(PresenceDate current, PresenceDate now) {
    std::int64_t millis = epochMilliseconds(now);
    const std::int64_t currentMillis = epochMilliseconds(current);
    // With a current stamp of 1000, an edit at 900 or at 1000 is stamped 1001, and one at 1500
    // keeps 1500. A clock that runs behind therefore cannot make a new edit lose to the one it
    // replaces.
    if (currentMillis >= millis) millis = currentMillis + 1;
    return PresenceDate::fromMillis(millis);
}

// The kind gives the place and the id the exact device; the id may be absent when a travel or
// visit did not name its origin.
struct Holder {
    PetDeviceKind kind;
    std::optional<std::string> id;
};

Holder holderOf(const RegisteredDevice& device) { return Holder{device.kind, device.deviceId}; }

}  // namespace

// Logs an event as this device's own. It has no relay number yet, so merging marks it pending
// until a numbered copy with the same id comes back.
void PetPresence::recordEvent(PetEventType type, PetEventPayload payload, PresenceDate at) {
    PetEvent event;
    event.id = makePetEventId();
    event.type = type;
    event.deviceId = localDevice.deviceId;
    event.at = at;
    event.payload = std::move(payload);
    eventLog.merging({std::move(event)}, PetEventLog::PendingMarking::markPending);
}

// Completes a travel that is headed for this device. Each check that fails returns before the
// state is touched, so calling it again after the arrival does nothing.
std::optional<PresenceNotice> PetPresence::arriveHere(PresenceDate now, DepartureGate gate) {
    if (state.location != PetLocation::traveling || !state.travel) return std::nullopt;
    // Copied because state.travel is cleared below while its origin and reason are still needed
    // for the note, the event and the notice.
    const PetTravel travel = *state.travel;
    // A travel with a departure time is held back under honour, except on a watch; without one it
    // can be completed at once.
    const bool gateOpen = !travel.departBy || gate == DepartureGate::bypass ||
                          localDevice.kind == PetDeviceKind::watch;
    if (!gateOpen) return std::nullopt;
    // An empty destination id names no device, as in the local view.
    const bool headsHere = travel.to == localDevice.kind &&
                           (!travel.toDeviceId || travel.toDeviceId->empty() ||
                            *travel.toDeviceId == localDevice.deviceId);
    if (!headsHere) return std::nullopt;

    const PresenceDate stamp = roundedToWholeMilliseconds(now);
    const PetLocation here = placeOf(localDevice.kind);
    freshCallUntil.reset();
    state.location = here;
    state.holderDeviceId = localDevice.deviceId;
    state.travel.reset();
    state.visit.reset();
    // The note carries the time the travel started, not the time of arrival.
    state.note = PetAwayNote{travel.from, here, std::nullopt,
                             roundedToWholeMilliseconds(travel.startedAt), travel.reason};
    markMoved(stamp);

    PetEventPayload payload;
    payload.from = travel.from;
    payload.to = here;
    payload.reason = travel.reason;
    payload.skinId = state.activeSkinId;
    // Read after markMoved, so the event carries the version the state has once the move is
    // marked.
    payload.version = state.version;
    recordEvent(PetEventType::moved, std::move(payload), stamp);
    return PresenceNotice{PresenceNotice::ArrivedHere{travel.from, travel.reason}};
}

// Gives up on a travel that nobody completed and settles the pet on a device: back at its origin
// if that counts as active or the caller says so, otherwise on the most recently active other
// device.
std::optional<PresenceNotice> PetPresence::resolveTravelTimeout(PresenceDate now,
                                                                std::optional<bool> returnToOrigin) {
    if (state.location != PetLocation::traveling || !state.travel) return std::nullopt;
    const PetTravel travel = *state.travel;
    // The wait counts from the planned departure when there is one. A travel started at second 0
    // with departure at second 4 times out at second 14, not 10.
    const PresenceDate reference = travel.departBy.value_or(travel.startedAt);
    if (!(secondsBetween(reference, now) >= kTravelTimeoutSeconds)) return std::nullopt;

    bool backToOrigin = false;
    if (returnToOrigin) {
        backToOrigin = *returnToOrigin;
    } else if (!travel.fromDeviceId || *travel.fromDeviceId != localDevice.deviceId) {
        backToOrigin = hasActiveDevice(travel.from, travel.fromDeviceId, now, registry.devices);
    } else {
        backToOrigin = localDevice.effectiveActiveScore(now) > 0;
    }

    Holder holder{travel.from, travel.fromDeviceId};
    if (backToOrigin) {
        // A known origin id is kept as it is; a missing one is looked up by kind and stays absent
        // if no such device is registered.
        if (!holder.id) {
            if (auto device = resolveDevice(travel.from, registry.devices)) holder.id = device->deviceId;
        }
    } else {
        std::vector<std::string> excluded;
        if (travel.fromDeviceId) {
            excluded.push_back(*travel.fromDeviceId);
        } else {
            // Without an origin id, the whole kind is shut out, since any device of that kind may
            // be the one the pet left.
            for (const auto& device : registry.devices) {
                if (device.kind == travel.from) excluded.push_back(device.deviceId);
            }
        }
        auto device = mostRecentlyActiveDevice(std::nullopt, excluded, registry.devices);
        // The second search drops the exclusion, so an account whose sole device is the origin
        // still gets a holder; an empty registry falls back to this device.
        if (!device) device = mostRecentlyActiveDevice(std::nullopt, {}, registry.devices);
        holder = holderOf(device.value_or(localDevice));
        // With no other device to take it, the fallback may be the origin after all.
        if (holder.kind == travel.from && travel.fromDeviceId && holder.id == travel.fromDeviceId) backToOrigin = true;
    }

    const PresenceDate stamp = roundedToWholeMilliseconds(now);
    state.location = placeOf(holder.kind);
    state.holderDeviceId = holder.id;
    state.travel.reset();
    state.visit.reset();
    state.note = PetAwayNote{travel.from, placeOf(holder.kind), std::nullopt, stamp,
                             PetTravelReason::timeoutFallback};
    markMoved(stamp);

    PetEventPayload payload;
    payload.from = travel.from;
    payload.to = placeOf(holder.kind);
    payload.reason = PetTravelReason::timeoutFallback;
    payload.version = state.version;
    recordEvent(PetEventType::travelFailed, std::move(payload), stamp);

    // The failed travel is already stored and logged here; turning follow-you off silences just
    // the notice.
    if (!state.followYouEnabled) return std::nullopt;
    return PresenceNotice{PresenceNotice::TravelTimedOut{holder.kind, backToOrigin}};
}

// Brings the pet home from a friend, to the device it left if that is still registered.
std::optional<PresenceNotice> PetPresence::endVisit(PresenceDate now) {
    if (state.location != PetLocation::visiting || !state.visit) return std::nullopt;
    const PetVisit visit = *state.visit;

    Holder holder{visit.from, visit.fromDeviceId};
    if (visit.fromDeviceId) {
        // An empty registry is no proof that the origin has gone, so its id is kept in that case.
        if (!deviceWithId(*visit.fromDeviceId, registry.devices) && !registry.devices.empty()) {
            // The origin left the account; the pet comes home to whoever was used last.
            auto device = mostRecentlyActiveDevice(std::nullopt, {}, registry.devices);
            holder = holderOf(device.value_or(localDevice));
        }
    } else if (auto device = resolveDevice(visit.from, registry.devices)) {
        holder.id = device->deviceId;
    }

    const PresenceDate stamp = roundedToWholeMilliseconds(now);
    state.location = placeOf(holder.kind);
    state.holderDeviceId = holder.id;
    state.travel.reset();
    state.visit.reset();
    // Both ends of the note name the new holder, because the pet returns from a friend and not
    // from another device.
    state.note = PetAwayNote{holder.kind, placeOf(holder.kind), std::nullopt, stamp,
                             PetTravelReason::visitReturn};
    markMoved(stamp);

    PetEventPayload payload;
    payload.to = placeOf(holder.kind);
    payload.friendId = visit.friendId;
    payload.friendName = visit.friendName;
    payload.version = state.version;
    recordEvent(PetEventType::visitEnded, std::move(payload), stamp);
    return PresenceNotice{PresenceNotice::VisitEnded{visit.friendName}};
}

std::optional<PresenceNotice> PetPresence::expireVisitIfDue(PresenceDate now) {
    if (state.location != PetLocation::visiting || !state.visit || !state.visit->expiresAt) {
        return std::nullopt;
    }
    // The expiry moment itself counts as due. A visit without an expiry has already returned above
    // and lasts until something else ends it.
    if (epochMilliseconds(now) < epochMilliseconds(*state.visit->expiresAt)) return std::nullopt;
    return endVisit(now);
}

// Rehomes the pet when its holder, or the target of a running travel, is among the removed ids.
// Losing just the travel's origin changes nothing here. No note or event is written.
void PetPresence::repairAfterDeviceRemoval(std::span<const std::string> removedDeviceIds,
                                           PresenceDate now) {
    if (removedDeviceIds.empty()) return;
    const auto removed = [&](const std::optional<std::string>& id) {
        return id && std::find(removedDeviceIds.begin(), removedDeviceIds.end(), *id) !=
                         removedDeviceIds.end();
    };
    const bool affected =
        removed(state.holderDeviceId) ||
        (state.location == PetLocation::traveling && state.travel && removed(state.travel->toDeviceId));
    if (!affected) return;

    // The removed ids are excluded because the registry may still list them; the second search
    // accepts any entry rather than leave the pet without a place.
    auto device = mostRecentlyActiveDevice(std::nullopt, removedDeviceIds, registry.devices);
    if (!device) device = mostRecentlyActiveDevice(std::nullopt, {}, registry.devices);
    if (device) {
        state.location = placeOf(device->kind);
        state.holderDeviceId = device->deviceId;
    } else {
        state.location = placeOf(localDevice.kind);
        // With no registered device at all, the pet is shown at this kind of device but no holder
        // is claimed.
        state.holderDeviceId.reset();
    }
    state.travel.reset();
    state.visit.reset();
    markMoved(roundedToWholeMilliseconds(now));
}

bool PetPresence::placeInitialHolder(PhonelessAdoption adoptWithoutPhone, PresenceDate now) {
    // Placement works on an untouched state alone; it sets the version to 1 below, so a second
    // call returns false.
    if (state.version != 0 || state.holderDeviceId) return false;

    std::optional<RegisteredDevice> holder;
    if (hasDevice(PetDeviceKind::iphone, registry.devices)) {
        // Only a phone takes the pet first when the account has one.
        if (localDevice.kind == PetDeviceKind::iphone) {
            auto phone = resolveDevice(PetDeviceKind::iphone, registry.devices);
            // With several phones, the one resolveDevice picks adopts the pet and the others
            // decline, so they do not all claim it.
            if (!phone || phone->deviceId == localDevice.deviceId) holder = localDevice;
        }
    } else if (adoptWithoutPhone == PhonelessAdoption::adopt) {
        // The adopter need not be this device: whichever was used last gets the pet, and this one
        // steps in when the registry yields none.
        holder = mostRecentlyActiveDevice(std::nullopt, {}, registry.devices);
        if (!holder) holder = localDevice;
    }
    if (!holder) return false;

    const PresenceDate stamp = roundedToWholeMilliseconds(now);
    state.location = placeOf(holder->kind);
    state.holderDeviceId = holder->deviceId;
    state.travel.reset();
    state.visit.reset();
    state.lastArrivedAt = stamp;
    state.version = 1;
    state.updatedBy = localDevice.deviceId;
    state.updatedAt = stamp;
    return true;
}

void PetPresence::setSkin(std::string_view skinId, PresenceDate now) {
    const std::string trimmed = trimWhitespace(skinId);
    // A blank or unchanged skin returns before stamping, so it neither outranks a real edit
    // elsewhere nor logs an event.
    if (trimmed.empty() || trimmed == state.activeSkinId) return;
    const PresenceDate stamp = nextFacetStamp(state.skinUpdatedAt, now);
    state.activeSkinId = trimmed;
    state.skinUpdatedAt = stamp;
    state.skinUpdatedBy = localDevice.deviceId;
    // The shared time is raised but not lowered, and the version stays as it is, so a skin change
    // does not pass for a move.
    if (epochMilliseconds(state.updatedAt) < epochMilliseconds(stamp)) state.updatedAt = stamp;

    PetEventPayload payload;
    payload.skinId = trimmed;
    recordEvent(PetEventType::skinChanged, std::move(payload), stamp);
}

bool PetPresence::setFollowYou(bool enabled, PresenceDate now) {
    // A choice that was never stamped is stamped even if the value is the same, so that it can win
    // a merge against other unstamped copies.
    const bool neverStamped = epochMilliseconds(state.followUpdatedAt) <= 0;
    if (state.followYouEnabled == enabled && !neverStamped) return false;
    state.followUpdatedAt = nextFacetStamp(state.followUpdatedAt, now);
    state.followYouEnabled = enabled;
    state.followUpdatedBy = localDevice.deviceId;
    return true;
}

void PetPresence::recordLocalActivity(std::int64_t score, PresenceDate now) {
    const PresenceDate stamp = roundedToWholeMilliseconds(now);
    localDevice.activeScore = std::clamp<std::int64_t>(score, 0, DeviceRegistry::kMaxActiveScore);
    localDevice.seenAt = stamp;
    // A zero score refreshes seenAt but leaves the time of last use, which the choice of a
    // fallback holder depends on.
    if (score > 0) localDevice.lastActiveAt = stamp;
    registry.upsert(localDevice, stamp);
}

}  // namespace nappaw
