// Merging a state received from another device, facet by facet, and the notices the
// change brings to this device.
#include <algorithm>
#include <variant>

#include "presence/PetPresence.hpp"

namespace nappaw {

namespace {

// A stamp further ahead of this device's clock than this cannot win on time alone.
constexpr double kFutureStampAllowanceSeconds = 300;

// Returns 1, 0 or -1 for numbers, strings and booleans alike; true ranks above false.
int compareValues(const auto& a, const auto& b) {
    if (a == b) return 0;
    return a > b ? 1 : -1;
}

}  // namespace

// Caps the stamps that a fast clock could push ahead. With now at 1,000,000 ms the limit is
// 1,300,000, so 2,000,000 becomes 1,300,000 and earlier stamps stay. Departure and expiry times
// are left alone.
PetState PetState::clampingFutureStamps(PresenceDate now) const {
    const std::int64_t limit =
        epochMilliseconds(now) + static_cast<std::int64_t>(kFutureStampAllowanceSeconds * 1000);
    const auto clamp = [&](PresenceDate date) {
        return PresenceDate::fromMillis(std::min(epochMilliseconds(date), limit));
    };
    PetState out = *this;
    out.skinUpdatedAt = clamp(skinUpdatedAt);
    out.followUpdatedAt = clamp(followUpdatedAt);
    out.updatedAt = clamp(updatedAt);
    if (out.travel) out.travel->startedAt = clamp(travel->startedAt);
    if (out.visit) out.visit->startedAt = clamp(visit->startedAt);
    if (out.note) out.note->leftAt = clamp(note->leftAt);
    if (out.lastArrivedAt) out.lastArrivedAt = clamp(*lastArrivedAt);
    return out;
}

// The version outranks the clock: version 7 beats version 6 even with an older updatedAt. Between
// equal versions the writer's id decides, an arbitrary rule that lets both devices pick the same
// winner; time matters just between copies by one writer.
int PetState::comparePlace(const PetState& a, const PetState& b) {
    if (a.version != b.version) return compareValues(a.version, b.version);
    if (a.updatedBy != b.updatedBy) return compareValues(a.updatedBy, b.updatedBy);
    if (int c = compareValues(epochMilliseconds(a.updatedAt), epochMilliseconds(b.updatedAt))) {
        return c;
    }
    // The copy that knows the departure time still to be acted out is the fuller one.
    const bool aDeparts = a.travel && a.travel->hasDepartBy();
    const bool bDeparts = b.travel && b.travel->hasDepartBy();
    return compareValues(aDeparts, bDeparts);
}

int PetState::compareSkin(const PetState& a, const PetState& b) {
    if (int c = compareValues(epochMilliseconds(a.skinUpdatedAt), epochMilliseconds(b.skinUpdatedAt))) {
        return c;
    }
    // Two stamps capped to the same limit tie here, so the writer and then the skin id settle it
    // without regard to which copy is local.
    if (int c = compareValues(a.skinUpdatedBy, b.skinUpdatedBy)) return c;
    return compareValues(a.activeSkinId, b.activeSkinId);
}

int PetState::compareFollow(const PetState& a, const PetState& b) {
    if (int c = compareValues(epochMilliseconds(a.followUpdatedAt),
                              epochMilliseconds(b.followUpdatedAt))) {
        return c;
    }
    if (int c = compareValues(a.followUpdatedBy, b.followUpdatedBy)) return c;
    // On a full tie of time and writer, follow-you switched on wins.
    return compareValues(a.followYouEnabled, b.followYouEnabled);
}

PetState PetState::merge(const PetState& local, const PetState& received, PresenceDate now) {
    const PetState l = local.clampingFutureStamps(now);
    const PetState r = received.clampingFutureStamps(now);
    // The comparisons are strict, so a complete tie keeps the local copy. Each facet is judged by
    // itself: a received state with a newer version but an older skin stamp moves the pet and
    // leaves the local skin.
    const PetState& place = comparePlace(r, l) > 0 ? r : l;
    const PetState& skin = compareSkin(r, l) > 0 ? r : l;
    const PetState& follow = compareFollow(r, l) > 0 ? r : l;

    // Everything outside the skin and follow facets, such as travel, visit and note, comes from
    // the place winner as one piece, so these fields cannot contradict each other.
    PetState merged = place;
    merged.activeSkinId = skin.activeSkinId;
    merged.skinUpdatedAt = skin.skinUpdatedAt;
    merged.skinUpdatedBy = skin.skinUpdatedBy;
    merged.followYouEnabled = follow.followYouEnabled;
    merged.followUpdatedAt = follow.followUpdatedAt;
    merged.followUpdatedBy = follow.followUpdatedBy;
    return merged;
}

std::vector<PresenceNotice> PetPresence::applyRemoteState(const PetState& received,
                                                          PresenceDate now) {
    using View = LocalPetView;
    using Notice = PresenceNotice;

    const PetState before = state;
    // The view must be taken before the merge overwrites the state; the place notice comes from
    // comparing it with the view afterwards.
    const LocalPetView v0 = viewFromHere(now);
    state = PetState::merge(before, received, now);
    const LocalPetView v1 = viewFromHere(now);
    const PetState& merged = state;
    const std::string& localId = localDevice.deviceId;

    std::vector<Notice> notices;
    if (merged.activeSkinId != before.activeSkinId) {
        notices.push_back(Notice{Notice::SkinSynced{merged.activeSkinId}});
    }
    const bool wasVisiting = before.location == PetLocation::visiting;
    const bool isVisiting = merged.location == PetLocation::visiting;
    if (wasVisiting && !isVisiting) {
        notices.push_back(Notice{Notice::VisitEnded{before.visit ? before.visit->friendName : ""}});
    } else if (!wasVisiting && isVisiting) {
        notices.push_back(Notice{Notice::VisitStarted{merged.visit ? merged.visit->friendName : ""}});
    }
    // With follow-you off, the merged state and the skin and visit notices still stand; what
    // follows concerns the place alone.
    if (!merged.followYouEnabled) return notices;

    const auto raceLost = [&]() -> std::optional<Notice> {
        // A result last written by this device is no loss, so it stays silent.
        if (merged.updatedBy == localId) return std::nullopt;
        return Notice{Notice::LostCallRace{merged.location, merged.updatedBy}};
    };
    const auto claimLost = [&]() -> std::optional<Notice> {
        // Nothing was claimed if follow-you was off before the merge or the pet had not been
        // placed yet.
        if (!before.followYouEnabled || before.version <= 0 || merged.updatedBy == localId) {
            return std::nullopt;
        }
        return Notice{Notice::LostClaimWhileHere{merged.location, merged.updatedBy}};
    };
    const auto freshCallCheck = [&]() -> std::optional<Notice> {
        if (merged.travel && merged.travel->hasDepartBy() &&
            merged.travel->isHeadingTo(localId, localDevice.kind)) {
            return std::nullopt;  // still coming here; the departure is not acted out yet
        }
        // The window closes at its very end: now equal to freshCallUntil is already too late.
        const bool windowOpen = freshCallUntil && epochMilliseconds(now) < epochMilliseconds(*freshCallUntil);
        if (merged.updatedBy == localId || !windowOpen || retriedFreshCall.value_or(false) ||
            (merged.travel && merged.travel->reason == PetTravelReason::call)) {
            return raceLost();
        }
        // A call from here lost to a move that was not a call: try once more.
        retriedFreshCall = true;
        freshCallUntil.reset();
        // Copied first because merged refers to the live state, which beginTravel may change; the
        // notice must name the device that won.
        const PetLocation winner = merged.location;
        const std::string winnerId = merged.updatedBy;
        const auto retry = beginTravel(localDevice.kind, localId, PetTravelReason::call, now);
        if (retry.isStarted()) return Notice{Notice::RecalledAfterRace{}};
        return Notice{Notice::LostCallRace{winner, winnerId}};
    };

    const bool wasHere = v0.is<View::Here>();
    const bool wasIncoming = v0.is<View::Incoming>();
    std::optional<Notice> placeNotice;
    if (v1.is<View::Here>()) {
        // A pet that was leaving is back because another device timed the travel out. A timeout
        // resolved here already gave its notice from resolveTravelTimeout.
        if (v0.is<View::Leaving>() && merged.note &&
            merged.note->reason == PetTravelReason::timeoutFallback && merged.updatedBy != localId) {
            placeNotice = Notice{Notice::TravelTimedOut{localDevice.kind, true}};
        }
    } else if (const auto* leaving = v1.as<View::Leaving>()) {
        if (wasHere) placeNotice = Notice{Notice::LeftHere{leaving->to, leaving->reason}};
        else if (wasIncoming) placeNotice = raceLost();
    } else if (const auto* incoming = v1.as<View::Incoming>()) {
        // A travel that was already incoming is not announced again when a later copy of it is
        // merged.
        if (!wasIncoming) placeNotice = Notice{Notice::IncomingHere{incoming->from, incoming->reason}};
    } else if (v1.is<View::Window>()) {
        if (wasHere) placeNotice = claimLost();
        else if (wasIncoming) placeNotice = raceLost();
    } else if (v1.is<View::InTransitElsewhere>()) {
        if (wasHere) placeNotice = claimLost();
        else if (wasIncoming) placeNotice = freshCallCheck();
    }
    if (placeNotice) notices.push_back(std::move(*placeNotice));
    return notices;
}

}  // namespace nappaw
