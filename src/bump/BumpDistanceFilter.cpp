/*
 * Keeps a link state and three hold timers, and works out a tier from them with each sample. While
 * unlinked, a held touch makes the link; while linked, a held distance or a run of missing samples
 * breaks it. Time advances only through the now passed to update, so a hold can complete only on a
 * call, and those times must come from one clock that does not run backwards.
 */
#include "bump/BumpDistanceFilter.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

namespace {

// The proximity assumed while no distance is known: a faint first pulse.
constexpr double kUnknownDistanceProximity = 0.08;

bool isValidSample(std::optional<double> d) { return d && std::isfinite(*d) && *d >= 0; }

}  // namespace

// The floor rules out a division by zero and caps the rate at 20 pulses a second.
double BumpApproachHaptic::pulseRate() const { return 1.0 / std::max(intervalSeconds, 0.05); }

// restingTier reads the availability and link members, so tier_ must stay declared after them.
BumpDistanceFilter::BumpDistanceFilter(BumpDistanceConfig config, bool uwbAvailable)
    : config_(config), uwbAvailable_(uwbAvailable), tier_(restingTier()) {}

BumpProximityTier BumpDistanceFilter::restingTier() const {
    if (!uwbAvailable_) return BumpProximityTier::unavailable();
    return isLinked_ ? BumpProximityTier::touch() : BumpProximityTier::far();
}

void BumpDistanceFilter::setUWBAvailable(bool available) {
    uwbAvailable_ = available;
    if (available) {
        // Only an unavailable tier is replaced, so repeating the call while measuring does not
        // disturb the current one.
        if (tier_.kind == BumpProximityTier::Kind::unavailable) tier_ = restingTier();
        return;
    }
    // The holds are dropped but the link is kept: when UWB returns, a linked pair rests at touch
    // again.
    touchSince_.reset();
    separatedSince_.reset();
    nilLostSince_.reset();
    tier_ = BumpProximityTier::unavailable();
}

void BumpDistanceFilter::setLinked(bool linked) {
    isLinked_ = linked;
    touchSince_.reset();
    separatedSince_.reset();
    nilLostSince_.reset();
    tier_ = restingTier();
}

// The configuration and UWB availability survive; the link, the readings and the holds do not.
void BumpDistanceFilter::reset() {
    isLinked_ = false;
    lastDistanceMeters_.reset();
    hasEverMeasured_ = false;
    touchSince_.reset();
    separatedSince_.reset();
    nilLostSince_.reset();
    tier_ = restingTier();
}

double BumpDistanceFilter::proximityOf(double d) const {
    if (std::isnan(d)) return 0;
    // With the default settings the span is 0.65, so 0.475 m gives 0.5. The floor keeps the
    // division sound when the two distances are equal or reversed.
    const double span = std::max(config_.approachStartMeters - config_.touchMeters, 0.01);
    return std::clamp((config_.approachStartMeters - d) / span, 0.0, 1.0);
}

BumpProximityTier BumpDistanceFilter::update(std::optional<double> distanceMeters, double now) {
    if (!uwbAvailable_) {
        tier_ = BumpProximityTier::unavailable();
        return tier_;
    }

    if (!isValidSample(distanceMeters)) {
        // A gap restarts the touch hold, while a running separation hold carries on through it.
        touchSince_.reset();
        // A link set from outside is never broken by silence before the first reading.
        if (!hasEverMeasured_ || !isLinked_) return tier_;
        // Counted from the first missing sample, not the last good one: with the default 1.5
        // seconds, a gap first seen at 10.0 breaks the link at 11.5.
        if (!nilLostSince_) nilLostSince_ = now;
        if (now - *nilLostSince_ >= config_.nilLostBreakSeconds) {
            isLinked_ = false;
            tier_ = BumpProximityTier::separated();
        }
        return tier_;
    }

    const double d = *distanceMeters;
    lastDistanceMeters_ = d;
    hasEverMeasured_ = true;
    nilLostSince_.reset();

    if (isLinked_) {
        if (d > config_.separateMeters) {
            if (!separatedSince_) separatedSince_ = now;
            if (now - *separatedSince_ >= config_.separateHoldSeconds) {
                isLinked_ = false;
                separatedSince_.reset();
                touchSince_.reset();
                tier_ = BumpProximityTier::separated();
                return tier_;
            }
        } else {
            // One reading back within separateMeters restarts the separation hold, so a single far
            // outlier does not break the link.
            separatedSince_.reset();
        }
        // Hysteresis: still touching up to touchExitMeters; beyond, approaching but linked.
        tier_ = d <= config_.touchExitMeters ? BumpProximityTier::touch()
                                             : BumpProximityTier::approaching(proximityOf(d), d <= config_.lookoutMeters);
        return tier_;
    }

    separatedSince_.reset();
    if (d <= config_.touchMeters) {
        if (!touchSince_) touchSince_ = now;
        if (now - *touchSince_ >= config_.touchHoldSeconds) {
            isLinked_ = true;
            touchSince_.reset();
            tier_ = BumpProximityTier::touch();
        } else {
            // Full proximity is reported while the hold runs, though the devices are not linked
            // yet.
            tier_ = BumpProximityTier::approaching(1.0, true);
        }
        return tier_;
    }

    touchSince_.reset();
    const double p = proximityOf(d);
    // The first valid reading after a break also passes here, which is how the separated tier
    // ends.
    tier_ = p > 0 ? BumpProximityTier::approaching(p, d <= config_.lookoutMeters) : BumpProximityTier::far();
    return tier_;
}

double BumpDistanceFilter::proximity(std::optional<double> distanceMeters) const {
    if (!uwbAvailable_) return 0;
    if (!distanceMeters) return kUnknownDistanceProximity;
    return proximityOf(*distanceMeters);
}

std::optional<BumpApproachHaptic> BumpDistanceFilter::approachHaptic(bool isApproaching) const {
    if (!uwbAvailable_ || !isApproaching || isLinked_ || tier_.kind == BumpProximityTier::Kind::separated) {
        return std::nullopt;
    }
    // Uses the last valid reading, so the pulses keep their pace through missing samples.
    const double p = lastDistanceMeters_ ? proximityOf(*lastDistanceMeters_) : kUnknownDistanceProximity;
    if (!(p > config_.hapticMinProximity)) return std::nullopt;
    // Closer means faster and stronger: a proximity of 0.5 gives 0.4 seconds and intensity 0.65,
    // and 1 gives 0.1 seconds and intensity 1.
    return BumpApproachHaptic{
        .proximity = p,
        .intervalSeconds = std::max(0.7 - 0.6 * p, 0.1),
        .intensity = std::clamp(0.3 + 0.7 * p, 0.3, 1.0),
    };
}

}  // namespace nappaw
