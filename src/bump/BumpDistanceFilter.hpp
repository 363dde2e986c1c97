#pragma once
// Turns the noisy, sometimes missing distance samples of two approaching devices into a
// proximity tier with hold times and hysteresis, and the pace of the approach haptics. A
// plain value with no clock: the owner passes every sample with its own time in seconds
// (only differences are used). Distances are in metres.
#include <optional>

namespace nappaw {

struct BumpDistanceConfig {
    double approachStartMeters = 0.8;   // proximity starts to rise above 0
    double lookoutMeters = 0.5;         // at or below, an approaching tier carries the lookout flag
    double touchMeters = 0.15;          // at or below, held long enough, the devices link
    double touchHoldSeconds = 0.3;      // how long touchMeters must hold before linking
    double touchExitMeters = 0.22;      // while linked, still touch up to here
    double separateMeters = 0.4;        // while linked, beyond here the separation hold starts
    double separateHoldSeconds = 1.0;   // how long beyond separateMeters before the link breaks
    double nilLostBreakSeconds = 1.5;   // while linked, how long samples may be missing
    double hapticMinProximity = 0.05;   // approach haptics only above this proximity

    friend bool operator==(const BumpDistanceConfig&, const BumpDistanceConfig&) = default;
};

struct BumpProximityTier {
    enum class Kind { approaching, unavailable, far, touch, separated };

    Kind kind = Kind::far;
    // Only meaningful for approaching: 0 to 1, and whether the pet may look toward the peer.
    double proximity = 0;
    bool shouldLookout = false;

    static BumpProximityTier approaching(double proximity, bool shouldLookout) {
        return {Kind::approaching, proximity, shouldLookout};
    }
    static BumpProximityTier unavailable() { return {Kind::unavailable, 0, false}; }
    static BumpProximityTier far() { return {Kind::far, 0, false}; }
    static BumpProximityTier touch() { return {Kind::touch, 0, false}; }
    static BumpProximityTier separated() { return {Kind::separated, 0, false}; }

    friend bool operator==(const BumpProximityTier& a, const BumpProximityTier& b) {
        if (a.kind != b.kind) return false;
        return a.kind != Kind::approaching || (a.proximity == b.proximity && a.shouldLookout == b.shouldLookout);
    }
};

struct BumpApproachHaptic {
    double proximity = 0;
    double intervalSeconds = 0;  // between pulses
    double intensity = 0;        // 0 to 1

    // Pulses per second: 1 / max(intervalSeconds, 0.05).
    double pulseRate() const;

    friend bool operator==(const BumpApproachHaptic&, const BumpApproachHaptic&) = default;
};

class BumpDistanceFilter {
public:
    explicit BumpDistanceFilter(BumpDistanceConfig config = {}, bool uwbAvailable = true);

    void setUWBAvailable(bool available);
    void setLinked(bool linked);
    void reset();
    // A sample that is absent, infinite, not a number or negative counts as missing.
    BumpProximityTier update(std::optional<double> distanceMeters, double now);
    // 0 without UWB, 0.08 without a distance, else the proximity of the distance.
    double proximity(std::optional<double> distanceMeters) const;
    // None unless the caller is approaching, UWB is on, the devices are not linked or just
    // separated, and the proximity is above hapticMinProximity.
    std::optional<BumpApproachHaptic> approachHaptic(bool isApproaching) const;

    const BumpDistanceConfig& config() const { return config_; }
    bool uwbAvailable() const { return uwbAvailable_; }
    bool isLinked() const { return isLinked_; }
    std::optional<double> lastDistanceMeters() const { return lastDistanceMeters_; }
    bool hasEverMeasured() const { return hasEverMeasured_; }
    const BumpProximityTier& tier() const { return tier_; }
    std::optional<double> touchSince() const { return touchSince_; }
    std::optional<double> separatedSince() const { return separatedSince_; }
    std::optional<double> nilLostSince() const { return nilLostSince_; }

    friend bool operator==(const BumpDistanceFilter&, const BumpDistanceFilter&) = default;

private:
    // (approachStart − d) / max(approachStart − touch, 0.01), within 0 to 1.
    double proximityOf(double distanceMeters) const;
    BumpProximityTier restingTier() const;

    BumpDistanceConfig config_;
    bool uwbAvailable_ = true;
    bool isLinked_ = false;
    std::optional<double> lastDistanceMeters_;
    bool hasEverMeasured_ = false;
    BumpProximityTier tier_;
    std::optional<double> touchSince_;
    std::optional<double> separatedSince_;
    std::optional<double> nilLostSince_;
};

}  // namespace nappaw
