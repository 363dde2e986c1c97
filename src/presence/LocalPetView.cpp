// The pet as this device sees it, and the registry queries the rules choose devices with.
#include "presence/LocalPetView.hpp"

#include <algorithm>

#include "presence/DeviceRegistry.hpp"
#include "presence/PetPresence.hpp"

namespace nappaw {

namespace {

constexpr double kArrivedRecentlySeconds = 3.0;
// The same span over which effectiveActiveScore fades to zero. They are separate constants, so
// changing one does not move the other.
constexpr double kActivityWindowSeconds = 600;

// A non-empty id decides alone, even when the kinds agree: a travel to Mac "a" does not match Mac
// "b". Without an id every device of the travel's kind matches.
bool matches(const std::optional<std::string>& id, std::string_view deviceId, PetDeviceKind kind,
             PetDeviceKind travelKind) {
    if (id && !id->empty()) return *id == deviceId;
    return travelKind == kind;
}

bool isExcluded(std::span<const std::string> excluded, const std::string& id) {
    return std::find(excluded.begin(), excluded.end(), id) != excluded.end();
}

}  // namespace

bool PetTravel::isHeadingTo(std::string_view deviceId, PetDeviceKind kind) const {
    return matches(toDeviceId, deviceId, kind, to);
}

bool PetTravel::isComingFrom(std::string_view deviceId, PetDeviceKind kind) const {
    return matches(fromDeviceId, deviceId, kind, from);
}

// Narrows the shared state down to one device's view. For a settled pet the evidence is tried from
// strongest to weakest: the recorded holder id, then the device list, then the bare kind. Devices
// holding the same state and list thereby agree on a single holder.
LocalPetView PetState::localView(std::string_view localDeviceId, PetDeviceKind localKind,
                                 std::span<const RegisteredDevice> devices,
                                 const std::optional<std::string>& homePhoneDeviceId,
                                 PresenceDate now) const {
    using View = LocalPetView;
    // A visit without its record still shows as a visit, with an empty friend name.
    const auto visiting = [&] {
        return View{View::VisitingFriend{visit ? visit->friendName : std::string(), note}};
    };

    // With follow-you off the pet stays put on every device, apart from a friend visit.
    if (!followYouEnabled) {
        if (location == PetLocation::visiting) return visiting();
        return View{View::Here{false}};
    }

    switch (location) {
        case PetLocation::visiting: return visiting();

        case PetLocation::traveling: {
            // Without a travel record no direction is known, so every device shows a window, with
            // the fallback holder's kind or iphone when the list is empty.
            if (!travel) {
                auto fallback = PetPresence::fallbackHolderDevice(devices);
                return View{View::Window{fallback ? fallback->kind : PetDeviceKind::iphone,
                                         holderDeviceId, note}};
            }
            const bool comingFrom = travel->isComingFrom(localDeviceId, localKind);
            const bool headingTo = travel->isHeadingTo(localDeviceId, localKind);
            // Both ends match when a travel between two devices of one kind carries no ids, such
            // as Mac to Mac seen from a Mac. This must come before the single checks, or such a
            // device would show the pet leaving.
            if (comingFrom && headingTo) return View{View::Here{false}};
            if (comingFrom) return View{View::Leaving{travel->to, travel->reason, travel->toDeviceId}};
            // A departure not yet acted out keeps the pet in transit, except on a watch.
            if (headingTo && (localKind == PetDeviceKind::watch || !travel->hasDepartBy())) {
                return View{View::Incoming{travel->from, travel->reason, travel->fromDeviceId}};
            }
            return View{View::InTransitElsewhere{travel->from, travel->to, note,
                                                 travel->fromDeviceId, travel->toDeviceId}};
        }

        case PetLocation::watch:
        case PetLocation::iphone:
        case PetLocation::mac:
        case PetLocation::windows: {
            // The dereference relies on deviceKindAt giving a kind for each location grouped in
            // this case.
            const PetDeviceKind at = *deviceKindAt(location);
            // At exactly 3.0 s the arrival is no longer recent, and without an arrival time it
            // never is.
            const bool arrivedRecently =
                lastArrivedAt && secondsBetween(*lastArrivedAt, now) < kArrivedRecentlySeconds;
            const auto hereOrWindow = [&](const std::string& holder, PetDeviceKind holderKind) {
                if (holder == localDeviceId) return View{View::Here{arrivedRecently}};
                return View{View::Window{holderKind, holder, note}};
            };
            // The recorded id is not looked up in the list, so it counts even when the list lacks
            // that device.
            if (holderDeviceId && !holderDeviceId->empty()) return hereOrWindow(*holderDeviceId, at);
            if (!devices.empty()) {
                // With Macs "a" and "b" and the pet on mac, "a" shows it here and "b" shows a
                // window onto "a".
                if (auto resolved = PetPresence::resolveDevice(at, devices)) {
                    return hereOrWindow(resolved->deviceId, at);
                }
                auto fallback = PetPresence::fallbackHolderDevice(devices);
                // The list is not empty here, so there is a fallback to dereference. Its own kind
                // replaces the location's, since no listed device has that one.
                return hereOrWindow(fallback->deviceId, fallback->kind);
            }
            // With neither holder nor list, the kind must do. An iPhone also gives way to a
            // different home phone; if no home phone is known, each iPhone claims the pet.
            const bool otherPhoneHoldsIt = localKind == PetDeviceKind::iphone && homePhoneDeviceId &&
                                           *homePhoneDeviceId != localDeviceId;
            if (at != localKind || otherPhoneHoldsIt) {
                return View{View::Window{at, holderDeviceId, note}};
            }
            return View{View::Here{arrivedRecently}};
        }
    }
    return View{View::Here{false}};
}

// The lowest id wins, whatever the list order or activity, so the choice does not jump as devices
// become active.
std::optional<RegisteredDevice> PetPresence::resolveDevice(PetDeviceKind kind,
                                                           std::span<const RegisteredDevice> devices) {
    const RegisteredDevice* best = nullptr;
    for (const auto& device : devices) {
        if (device.kind != kind) continue;
        if (!best || device.deviceId < best->deviceId) best = &device;
    }
    if (!best) return std::nullopt;
    return *best;
}

bool PetPresence::hasDevice(PetDeviceKind kind, std::span<const RegisteredDevice> devices) {
    return std::any_of(devices.begin(), devices.end(),
                       [&](const RegisteredDevice& d) { return d.kind == kind; });
}

std::optional<RegisteredDevice> PetPresence::deviceWithId(std::string_view id,
                                                          std::span<const RegisteredDevice> devices) {
    for (const auto& device : devices) {
        if (device.deviceId == id) return device;
    }
    return std::nullopt;
}

// One pass tracks the lowest id outside Windows and the lowest id overall. Windows "a", iPhone "b"
// and Mac "c" give "b"; Windows "a" alone gives "a". Only an empty list gives nullopt.
std::optional<RegisteredDevice> PetPresence::fallbackHolderDevice(
    std::span<const RegisteredDevice> devices) {
    const RegisteredDevice* best = nullptr;
    const RegisteredDevice* bestOfAll = nullptr;
    for (const auto& device : devices) {
        if (!bestOfAll || device.deviceId < bestOfAll->deviceId) bestOfAll = &device;
        if (device.kind == PetDeviceKind::windows) continue;
        if (!best || device.deviceId < best->deviceId) best = &device;
    }
    if (best) return *best;
    if (bestOfAll) return *bestOfAll;
    return std::nullopt;
}

std::optional<RegisteredDevice> PetPresence::mostRecentlyActiveDevice(
    std::optional<PetDeviceKind> kind, std::span<const std::string> excludedIds,
    std::span<const RegisteredDevice> devices) {
    // Windows computers hold the pet only when nothing else can.
    const auto pick = [&](bool allowWindows) -> const RegisteredDevice* {
        const RegisteredDevice* best = nullptr;
        for (const auto& device : devices) {
            if (isExcluded(excludedIds, device.deviceId)) continue;
            if (kind && device.kind != *kind) continue;
            if (!allowWindows && device.kind == PetDeviceKind::windows) continue;
            if (!best) {
                best = &device;
                continue;
            }
            const auto t = epochMilliseconds(device.lastActiveAt);
            const auto bestT = epochMilliseconds(best->lastActiveAt);
            // Equal times go to the lower id, so the list order does not matter.
            if (t > bestT || (t == bestT && device.deviceId < best->deviceId)) best = &device;
        }
        return best;
    };
    const RegisteredDevice* best = pick(false);
    // Also the pass that answers when the caller asks for the windows kind, as the first one skips
    // those devices.
    if (!best) best = pick(true);
    if (!best) return std::nullopt;
    return *best;
}

// When an id is given the kind is ignored, and an id not in the list counts as inactive.
bool PetPresence::hasActiveDevice(PetDeviceKind kind, const std::optional<std::string>& deviceId,
                                  PresenceDate now, std::span<const RegisteredDevice> devices) {
    if (deviceId) {
        auto device = deviceWithId(*deviceId, devices);
        return device && device->effectiveActiveScore(now) > 0;
    }
    return std::any_of(devices.begin(), devices.end(), [&](const RegisteredDevice& d) {
        // The faded score is the strictest test: a score of 1 after 400 s is inside the window but
        // rounds to 0, so the device is not active.
        return d.kind == kind && d.activeScore > 0 &&
               secondsBetween(d.lastActiveAt, now) < kActivityWindowSeconds &&
               d.effectiveActiveScore(now) > 0;
    });
}

// Ranks by faded score, not the stored one: 100 after 450 s is worth 25 and loses to 40 after 60
// s, worth 36. Windows computers are never chosen, even when nothing else is active, and then the
// result is nullopt.
std::optional<RegisteredDevice> PetPresence::mostActiveDevice(
    const std::optional<std::string>& excludedDeviceId, PresenceDate now,
    std::span<const RegisteredDevice> devices) {
    const RegisteredDevice* best = nullptr;
    std::int64_t bestScore = 0;
    for (const auto& device : devices) {
        if (excludedDeviceId && device.deviceId == *excludedDeviceId) continue;
        if (device.kind == PetDeviceKind::windows || device.activeScore <= 0) continue;
        const auto score = device.effectiveActiveScore(now);
        // A positive stored score can still have faded to zero.
        if (score <= 0) continue;
        bool better = !best || score > bestScore;
        if (best && score == bestScore) {
            const auto t = epochMilliseconds(device.lastActiveAt);
            const auto bestT = epochMilliseconds(best->lastActiveAt);
            // On a full tie the greater id wins, unlike the other queries.
            better = t > bestT || (t == bestT && device.deviceId > best->deviceId);
        }
        if (better) {
            best = &device;
            bestScore = score;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

}  // namespace nappaw
