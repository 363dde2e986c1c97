#pragma once
// Whether head tracking through headphones is available and, when not, why. A pure value
// with one step: the caller passes the time and every observation and applies the result
// (stores the cache entry, runs or stops the sensor probe). No caller in the app yet.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nappaw {

struct HeadphoneAvailability {
    enum class Case : std::uint8_t {
        probing,           // name: a Bluetooth headset whose sensor is being tried
        unsupported,       // name: no head motion from the headset on the route
        ready,             // optional name: samples arrive
        unknown,
        none,              // no headphones on the route
        elsewhereLikely,   // none on the route, likely connected to another device
        permissionNeeded,
        permissionDenied,
    };
    Case kind = Case::unknown;
    std::optional<std::string> name;  // set for probing and unsupported; optional for ready

    friend bool operator==(const HeadphoneAvailability&, const HeadphoneAvailability&) = default;

    static HeadphoneAvailability probing(std::string name) { return {Case::probing, std::move(name)}; }
    static HeadphoneAvailability unsupported(std::string name) { return {Case::unsupported, std::move(name)}; }
    static HeadphoneAvailability ready(std::optional<std::string> name) { return {Case::ready, std::move(name)}; }
    static HeadphoneAvailability of(Case plain) { return {plain, std::nullopt}; }

    // "probing(<name>)", "ready(AirPods)" for a nameless ready, "none", ...
    std::string logText() const;
};

enum class HeadphoneAuthStatus : std::uint8_t { notDetermined, authorized, deniedOrRestricted };

struct HeadphoneRouteKind {
    enum class Case : std::uint8_t { bluetooth, wired, none };
    Case kind = Case::none;
    std::string name;  // bluetooth, wired
    std::string uid;   // bluetooth
    bool isSpatialAudioEnabled = false;  // bluetooth; compared, never read by the step

    friend bool operator==(const HeadphoneRouteKind&, const HeadphoneRouteKind&) = default;

    static HeadphoneRouteKind bluetooth(std::string name, std::string uid, bool isSpatialAudioEnabled) {
        return {Case::bluetooth, std::move(name), std::move(uid), isSpatialAudioEnabled};
    }
    static HeadphoneRouteKind wired(std::string name) { return {Case::wired, std::move(name), {}, false}; }
    static HeadphoneRouteKind noRoute() { return {}; }

    std::optional<std::string> routeName() const;
};

enum class HeadphoneUIDSupport : std::uint8_t { supported, unsupported };
std::string_view rawValue(HeadphoneUIDSupport support);  // "supported", "unsupported"
std::optional<HeadphoneUIDSupport> headphoneUIDSupportFromRaw(std::string_view raw);

using HeadphoneUIDCache = std::map<std::string, HeadphoneUIDSupport, std::less<>>;

struct HeadphoneAvailabilityConfig {
    double probeTimeoutSeconds = 2.0;
    double readyDowngradeGraceSeconds = 1.5;
    double minTransitionIntervalSeconds = 0.3;
    double routeChangeDebounceSeconds = 0.5;  // for the caller's own debouncing
    friend bool operator==(const HeadphoneAvailabilityConfig&, const HeadphoneAvailabilityConfig&) = default;
};

struct HeadphoneAvailabilityMachine {
    struct CacheWrite {
        std::string uid;
        HeadphoneUIDSupport support = HeadphoneUIDSupport::supported;
        friend bool operator==(const CacheWrite&, const CacheWrite&) = default;
    };
    struct StepResult {
        HeadphoneAvailability state;
        bool didChange = false;
        std::optional<CacheWrite> cacheWrite;
        bool shouldProbeSensor = false;
        friend bool operator==(const StepResult&, const StepResult&) = default;
    };
    // The observations of one step.
    struct StepInputs {
        HeadphoneAuthStatus auth = HeadphoneAuthStatus::notDetermined;
        bool sensorLive = false;  // samples arrive now
        HeadphoneRouteKind route;
        bool elsewhereHint = false;
        const HeadphoneUIDCache* uidCache = nullptr;  // none reads as empty
        bool probeActive = false;  // the caller runs a sensor probe now
        double now = 0;            // seconds
        bool skipReadyGrace = false;
    };

    HeadphoneAvailabilityConfig config;
    HeadphoneAvailability state;
    std::optional<double> lastTransitionAt;
    std::optional<double> readyLostSince;
    std::optional<std::string> probingUID;
    std::optional<double> probingStartedAt;

    explicit HeadphoneAvailabilityMachine(HeadphoneAvailabilityConfig config = {}) : config(config) {}

    StepResult step(const StepInputs& inputs);
};

// True for output names of speakers, televisions and car systems (substring match on the
// lower-cased name, so any name containing "tv" counts).
bool isSpeakerLikeOutputName(std::string_view name);

}  // namespace nappaw
