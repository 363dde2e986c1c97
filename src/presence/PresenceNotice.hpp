/*
 * Wraps one of ten event structs in a variant, so a receiver can branch on the event and read just
 * the fields that belong to it. A notice is made by placing a nested struct in value; the receiver
 * tests it with is or fetches the fields with as. Defaulted equality runs through the wrapper and
 * the alternatives, so notices can be compared whole.
 */
#pragma once
// One-shot notices of the presence rules, acted out once by the desktop world.
#include <string>
#include <variant>

#include "presence/PresenceEnums.hpp"

namespace nappaw {

struct PresenceNotice {
    struct IncomingHere {
        PetDeviceKind from = PetDeviceKind::mac;
        PetTravelReason reason = PetTravelReason::follow;
        friend bool operator==(const IncomingHere&, const IncomingHere&) = default;
    };
    struct ArrivedHere {
        PetDeviceKind from = PetDeviceKind::mac;
        PetTravelReason reason = PetTravelReason::follow;
        friend bool operator==(const ArrivedHere&, const ArrivedHere&) = default;
    };
    struct LeftHere {
        PetDeviceKind to = PetDeviceKind::mac;
        PetTravelReason reason = PetTravelReason::follow;
        friend bool operator==(const LeftHere&, const LeftHere&) = default;
    };
    struct LostClaimWhileHere {
        PetLocation winner = PetLocation::mac;
        std::string winnerDeviceId;
        friend bool operator==(const LostClaimWhileHere&, const LostClaimWhileHere&) = default;
    };
    struct LostCallRace {
        PetLocation winner = PetLocation::mac;
        std::string winnerDeviceId;
        friend bool operator==(const LostCallRace&, const LostCallRace&) = default;
    };
    struct TravelTimedOut {
        PetDeviceKind returnedTo = PetDeviceKind::mac;
        bool returnedToOrigin = false;
        friend bool operator==(const TravelTimedOut&, const TravelTimedOut&) = default;
    };
    struct SkinSynced {
        std::string skinId;
        friend bool operator==(const SkinSynced&, const SkinSynced&) = default;
    };
    struct VisitStarted {
        std::string friendName;
        friend bool operator==(const VisitStarted&, const VisitStarted&) = default;
    };
    struct VisitEnded {
        std::string friendName;
        friend bool operator==(const VisitEnded&, const VisitEnded&) = default;
    };
    // Has no fields, so two of these compare equal whenever both notices hold this alternative.
    struct RecalledAfterRace {
        friend bool operator==(const RecalledAfterRace&, const RecalledAfterRace&) = default;
    };

    using Case = std::variant<IncomingHere, ArrivedHere, LeftHere, LostClaimWhileHere, LostCallRace,
                              TravelTimedOut, SkinSynced, VisitStarted, VisitEnded,
                              RecalledAfterRace>;
    // A default-built notice holds IncomingHere with mac and follow, because that is the first
    // alternative; reordering Case would change this.
    Case value;

    template <class C>
    bool is() const {
        return std::holds_alternative<C>(value);
    }
    // Gives null when another alternative is held. The pointer refers into this notice, so it must
    // not outlive the notice or a change of value.
    template <class C>
    const C* as() const {
        return std::get_if<C>(&value);
    }

    // The held alternative is compared before its fields: IncomingHere and ArrivedHere with the
    // same from and reason are still unequal.
    friend bool operator==(const PresenceNotice&, const PresenceNotice&) = default;
};

}  // namespace nappaw
