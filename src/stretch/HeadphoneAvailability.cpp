/*
 * Turns permission, sample flow and the audio route into one availability state, and gives the
 * state and the cached support values their text forms. The step tries its rules in a fixed order
 * and the first that applies returns: permission, live samples, the grace after ready, then the
 * route. Between steps the machine keeps the state, the time of its last change, when ready was
 * lost and which uid has been probed since when. Cache writes and the wish to probe only travel
 * back in the result, so the caller has to apply them and pass the cache in again.
 */
#include "stretch/HeadphoneAvailability.hpp"

#include <array>

namespace nappaw {

std::string HeadphoneAvailability::logText() const {
    using C = Case;
    switch (kind) {
    case C::probing: return "probing(" + name.value_or("") + ")";
    case C::unsupported: return "unsupported(" + name.value_or("") + ")";
    case C::ready: return "ready(" + name.value_or("AirPods") + ")";
    case C::unknown: return "unknown";
    case C::none: return "none";
    case C::elsewhereLikely: return "elsewhereLikely";
    case C::permissionNeeded: return "permissionNeeded";
    case C::permissionDenied: return "permissionDenied";
    }
    return "unknown";
}

std::optional<std::string> HeadphoneRouteKind::routeName() const {
    switch (kind) {
    case Case::bluetooth:
    case Case::wired: return name;
    case Case::none: return std::nullopt;
    }
    return std::nullopt;
}

std::string_view rawValue(HeadphoneUIDSupport support) {
    switch (support) {
    case HeadphoneUIDSupport::supported: return "supported";
    case HeadphoneUIDSupport::unsupported: return "unsupported";
    }
    return "unsupported";
}

// The match is exact and case-sensitive. Other text gives nullopt, which stays distinct from a
// stored "unsupported".
std::optional<HeadphoneUIDSupport> headphoneUIDSupportFromRaw(std::string_view raw) {
    if (raw == "supported") return HeadphoneUIDSupport::supported;
    if (raw == "unsupported") return HeadphoneUIDSupport::unsupported;
    return std::nullopt;
}

HeadphoneAvailabilityMachine::StepResult HeadphoneAvailabilityMachine::step(const StepInputs& in) {
    using A = HeadphoneAvailability;
    using Route = HeadphoneRouteKind::Case;
    const double now = in.now;

    // A missing cache and an unlisted uid both give nullopt, which compares unequal to either
    // support value.
    const auto cached = [&](const std::string& uid) -> std::optional<HeadphoneUIDSupport> {
        if (!in.uidCache) return std::nullopt;
        const auto it = in.uidCache->find(uid);
        if (it == in.uidCache->end()) return std::nullopt;
        return it->second;
    };
    const auto clearProbe = [&] {
        probingUID.reset();
        probingStartedAt.reset();
    };
    // Moves to target and stamps the time. A gated change is held back until the minimum interval
    // since the last accepted change has passed, except when leaving ready or unknown. With 0.3 s,
    // a change at 10.0 blocks a gated one at 10.2 and lets one at 10.4 through. A refused change
    // leaves state and time alone, so a later step can try again.
    const auto changeTo = [&](const A& target, bool gated) {
        // Equality includes the name, so the same case under another name counts as a change.
        if (target == state) return false;
        const bool open = !gated || state.kind == A::Case::ready || state.kind == A::Case::unknown ||
                          !lastTransitionAt || now - *lastTransitionAt >= config.minTransitionIntervalSeconds;
        if (!open) return false;
        state = target;
        lastTransitionAt = now;
        return true;
    };
    // The callers' changeTo argument runs before this body, so the copied state is already the new
    // one.
    const auto result = [&](bool changed, bool probe, std::optional<CacheWrite> write = std::nullopt) {
        return StepResult{state, changed, std::move(write), probe};
    };

    // 1, 2: permission first, whatever the route and the samples.
    if (in.auth == HeadphoneAuthStatus::notDetermined || in.auth == HeadphoneAuthStatus::deniedOrRestricted) {
        readyLostSince.reset();
        clearProbe();
        const A target = A::of(in.auth == HeadphoneAuthStatus::notDetermined ? A::Case::permissionNeeded
                                                                             : A::Case::permissionDenied);
        // The gate may delay the state, but the probe is refused at once.
        return result(changeTo(target, true), false);
    }

    // 3: samples arrive.
    if (in.sensorLive) {
        readyLostSince.reset();
        clearProbe();
        std::optional<CacheWrite> write;
        // Samples prove support, so they also overturn a cached "unsupported". The comparison
        // keeps a stored entry from being written again on each live step.
        if (in.route.kind == Route::bluetooth && cached(in.route.uid) != HeadphoneUIDSupport::supported) {
            write = CacheWrite{in.route.uid, HeadphoneUIDSupport::supported};
        }
        return result(changeTo(A::ready(in.route.routeName()), false), true, std::move(write));
    }

    // 4: a short grace before leaving ready.
    if (state.kind == A::Case::ready && !in.skipReadyGrace) {
        // The first step without samples starts the clock. With 1.5 s, ready lost at 20.0 still
        // holds at 21.4 and is given up at 21.5.
        if (!readyLostSince) readyLostSince = now;
        if (now - *readyLostSince < config.readyDowngradeGraceSeconds) {
            return result(false, in.route.kind != Route::wired);
        }
    }
    // Cleared on the way out, so that the next loss of ready gets a full grace of its own.
    readyLostSince.reset();

    switch (in.route.kind) {
    case Route::bluetooth: {
        const std::string& uid = in.route.uid;
        // 5: known not to offer motion.
        if (cached(uid) == HeadphoneUIDSupport::unsupported) {
            clearProbe();
            // The probe stays wanted, so samples that do arrive can still correct the cached
            // verdict through rule 3.
            return result(changeTo(A::unsupported(in.route.name), true), true);
        }
        if (in.probeActive) {
            // Another uid restarts the clock: a headset swapped in after 1.5 s still gets its
            // whole timeout.
            if (!probingUID || *probingUID != uid || !probingStartedAt) {
                probingUID = uid;
                probingStartedAt = now;
            }
            // 6: the probe ran out without samples.
            if (now - *probingStartedAt >= config.probeTimeoutSeconds) {
                clearProbe();
                const bool changed = changeTo(A::unsupported(in.route.name), false);
                // Once the caller has stored this entry, the next step stops at rule 5 instead of
                // starting a new probe clock.
                return result(changed, true, CacheWrite{uid, HeadphoneUIDSupport::unsupported});
            }
        } else {
            // Time without a running probe must not count towards the timeout.
            clearProbe();
        }
        // 7: keep trying the sensor.
        return result(changeTo(A::probing(in.route.name), true), true);
    }
    case Route::wired:
        // 8
        clearProbe();
        return result(changeTo(A::unsupported(in.route.name), true), false);
    case Route::none:
        // 9
        clearProbe();
        return result(changeTo(A::of(in.elsewhereHint ? A::Case::elsewhereLikely : A::Case::none), true), true);
    }
    return result(false, false);
}

bool isSpeakerLikeOutputName(std::string_view name) {
    // ASCII lower-casing is enough: the Chinese markers have no case.
    std::string lower(name);
    // Bytes outside A to Z pass unchanged, so the multi-byte markers still match.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    static constexpr std::array<std::string_view, 8> kMarkers{"speaker", "homepod", "carplay", "soundbar",
                                                              "tv",      "音箱",    "音响",    "车载"};
    for (auto marker : kMarkers)
        if (lower.find(marker) != std::string::npos) return true;
    return false;
}

}  // namespace nappaw
