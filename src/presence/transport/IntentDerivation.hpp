#pragma once
// What a device asks the relay to do with the shared pet, and the two pure rules that
// decide it from the state this device sees. Both know this device by its id and its
// kind, so a travel recorded only by kind still counts as this device's.
#include <optional>
#include <string>
#include <string_view>

#include "presence/PetState.hpp"
#include "presence/PresenceEnums.hpp"

namespace nappaw {

struct PetIntent {
    enum class Kind { call, leave, setFollow, setSkin, arrive };

    Kind kind = Kind::arrive;
    // call: follow or call; leave: remind, bedtime or deviceAway.
    std::optional<PetTravelReason> reason;
    bool enabled = false;  // setFollow
    std::string skinId;    // setSkin

    static PetIntent call(std::optional<PetTravelReason> reason) { return {Kind::call, reason, false, {}}; }
    static PetIntent leave(std::optional<PetTravelReason> reason) { return {Kind::leave, reason, false, {}}; }
    static PetIntent setFollow(bool enabled) { return {Kind::setFollow, std::nullopt, enabled, {}}; }
    static PetIntent setSkin(std::string skinId) { return {Kind::setSkin, std::nullopt, false, std::move(skinId)}; }
    static PetIntent arrive() { return {Kind::arrive, std::nullopt, false, {}}; }

    // The intent's name on the wire: "call", "leave", "setFollow", "setSkin", "arrive".
    std::string_view name() const;

    friend bool operator==(const PetIntent&, const PetIntent&) = default;
};

// Restates this device's own latest change: a travel to or from it, else its fresh
// follow-you or skin change, else the pet held here, else an older own change.
std::optional<PetIntent> intentForState(const PetState& state, std::string_view deviceId, PetDeviceKind kind);

// What the relay (whose view is `baseline`) must be told so that it agrees with this
// device's `state`.
std::optional<PetIntent> reconcilingIntent(const PetState& state, std::string_view deviceId,
                                           const std::optional<PetState>& baseline, PetDeviceKind kind);

}  // namespace nappaw
