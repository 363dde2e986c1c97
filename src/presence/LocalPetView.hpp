#pragma once
// Where the shared pet is, as one device sees it. Computed, never stored or sent.
#include <optional>
#include <string>
#include <variant>

#include "presence/PetState.hpp"

namespace nappaw {

struct LocalPetView {
    struct Here {
        // During the first 3 s after the pet's last move.
        bool arrivedRecently = false;
        friend bool operator==(const Here&, const Here&) = default;
    };
    struct Leaving {
        PetDeviceKind to = PetDeviceKind::mac;
        PetTravelReason reason = PetTravelReason::follow;
        std::optional<std::string> toDeviceId;
        friend bool operator==(const Leaving&, const Leaving&) = default;
    };
    struct Incoming {
        PetDeviceKind from = PetDeviceKind::mac;
        PetTravelReason reason = PetTravelReason::follow;
        std::optional<std::string> fromDeviceId;
        friend bool operator==(const Incoming&, const Incoming&) = default;
    };
    // Settled on another device.
    struct Window {
        PetDeviceKind at = PetDeviceKind::mac;
        std::optional<std::string> holderDeviceId;
        std::optional<PetAwayNote> note;
        friend bool operator==(const Window&, const Window&) = default;
    };
    // A travel this device only watches, or one towards it whose departure is pending.
    struct InTransitElsewhere {
        PetDeviceKind from = PetDeviceKind::mac;
        PetDeviceKind to = PetDeviceKind::mac;
        std::optional<PetAwayNote> note;
        std::optional<std::string> fromDeviceId;
        std::optional<std::string> toDeviceId;
        friend bool operator==(const InTransitElsewhere&, const InTransitElsewhere&) = default;
    };
    struct VisitingFriend {
        std::string friendName;
        std::optional<PetAwayNote> note;
        friend bool operator==(const VisitingFriend&, const VisitingFriend&) = default;
    };

    using Case = std::variant<Here, Leaving, Incoming, Window, InTransitElsewhere, VisitingFriend>;
    Case value;

    template <class C>
    bool is() const {
        return std::holds_alternative<C>(value);
    }
    template <class C>
    const C* as() const {
        return std::get_if<C>(&value);
    }

    // The short word of the place mark; `here` and `incoming` show the fallback kind's.
    std::string placeMarkLabel(PetDeviceKind fallbackKind) const;

    friend bool operator==(const LocalPetView&, const LocalPetView&) = default;
};

}  // namespace nappaw
