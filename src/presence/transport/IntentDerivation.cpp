/*
 * Maps a pet state, seen from one device, to at most one PetIntent; the result depends on the
 * arguments alone. Both rules share the travel tests and reason mappings below, and a travel that
 * touches this device outranks everything else. They part when a travel is between other devices:
 * intentForState goes on to follow and skin changes, while reconcilingIntent stops with none.
 */
#include "presence/transport/IntentDerivation.hpp"

#include "presence/PresenceDate.hpp"

namespace nappaw {

namespace {

// An absent or empty id names no device.
bool sameId(const std::optional<std::string>& id, std::string_view deviceId) {
    return id && !id->empty() && *id == deviceId;
}
// Without the empty check, an unset writer id would equal an empty deviceId and its change would
// count as this device's.
bool isOwn(std::string_view id, std::string_view deviceId) { return !id.empty() && id == deviceId; }

// By the named device when the travel names one, else by kind (the model's own rule).
bool endsHere(const PetTravel& travel, std::string_view deviceId, PetDeviceKind kind) {
    return travel.isHeadingTo(deviceId, kind);
}
bool startsHere(const PetTravel& travel, std::string_view deviceId, PetDeviceKind kind) {
    return travel.isComingFrom(deviceId, kind);
}

// Every reason but follow collapses to call, so a travel recorded with bedtime that ends here is
// restated as a plain call.
PetTravelReason callReason(PetTravelReason reason) {
    return reason == PetTravelReason::follow ? PetTravelReason::follow : PetTravelReason::call;
}

// An empty optional equals neither reason, so it falls through to deviceAway.
PetTravelReason leaveReason(std::optional<PetTravelReason> reason) {
    if (reason == PetTravelReason::remind) return PetTravelReason::remind;
    if (reason == PetTravelReason::bedtime) return PetTravelReason::bedtime;
    return PetTravelReason::deviceAway;
}

// Times compare in whole milliseconds, as every presence rule does; "at or after" wins.
bool atOrAfter(PresenceDate first, PresenceDate second) {
    return epochMilliseconds(first) >= epochMilliseconds(second);
}

}  // namespace

std::string_view PetIntent::name() const {
    switch (kind) {
        case Kind::call: return "call";
        case Kind::leave: return "leave";
        case Kind::setFollow: return "setFollow";
        case Kind::setSkin: return "setSkin";
        case Kind::arrive: return "arrive";
    }
    // Reached only when kind holds a value outside the enumerators.
    return "arrive";
}

std::optional<PetIntent> intentForState(const PetState& state, std::string_view deviceId, PetDeviceKind kind) {
    if (state.travel) {
        // The destination is tested before the origin, so a travel matching both is a call.
        if (endsHere(*state.travel, deviceId, kind)) return PetIntent::call(callReason(state.travel->reason));
        if (startsHere(*state.travel, deviceId, kind)) return PetIntent::leave(leaveReason(state.travel->reason));
    }
    const bool ownFollow = isOwn(state.followUpdatedBy, deviceId);
    const bool ownSkin = isOwn(state.skinUpdatedBy, deviceId);
    // With updatedAt at 5000 ms, an own change at 5000 is fresh and one at 4999 is not.
    const bool freshFollow = ownFollow && atOrAfter(state.followUpdatedAt, state.updatedAt);
    const bool freshSkin = ownSkin && atOrAfter(state.skinUpdatedAt, state.updatedAt);
    // The later change wins, and a tie goes to follow.
    const auto followOrSkin = [&state] {
        return atOrAfter(state.followUpdatedAt, state.skinUpdatedAt) ? PetIntent::setFollow(state.followYouEnabled)
                                                                     : PetIntent::setSkin(state.activeSkinId);
    };
    if (freshFollow && freshSkin) return followOrSkin();
    if (freshFollow) return PetIntent::setFollow(state.followYouEnabled);
    if (freshSkin) return PetIntent::setSkin(state.activeSkinId);
    // Stands between fresh and older changes: an own skin change at 4000 ms under an updatedAt of
    // 5000 gives arrive if the pet is held here, setSkin if not.
    if (sameId(state.holderDeviceId, deviceId)) return PetIntent::arrive();
    if (ownFollow && ownSkin) return followOrSkin();
    if (ownFollow) return PetIntent::setFollow(state.followYouEnabled);
    if (ownSkin) return PetIntent::setSkin(state.activeSkinId);
    return std::nullopt;
}

std::optional<PetIntent> reconcilingIntent(const PetState& state, std::string_view deviceId,
                                           const std::optional<PetState>& baseline, PetDeviceKind kind) {
    if (state.travel) {
        if (endsHere(*state.travel, deviceId, kind)) return PetIntent::call(callReason(state.travel->reason));
        if (startsHere(*state.travel, deviceId, kind)) return PetIntent::leave(leaveReason(state.travel->reason));
        // The pet is moving between other devices, so even a holder id naming this device reports
        // nothing.
        return std::nullopt;
    }
    // Does not consult baseline, so arrive is given even when the relay already agrees.
    if (sameId(state.holderDeviceId, deviceId)) return PetIntent::arrive();
    // The relay still sees the pet here; this device no longer does.
    if (baseline && sameId(baseline->holderDeviceId, deviceId)) {
        return PetIntent::leave(leaveReason(state.note ? state.note->reason : std::nullopt));
    }
    return std::nullopt;
}

}  // namespace nappaw
