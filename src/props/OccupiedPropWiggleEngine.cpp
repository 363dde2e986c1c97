/*
 * Rocks, kicks and slides an occupied prop at irregular intervals. Each step either settles the
 * prop, counts down a rest, or advances the running event; when a rest runs out an event is drawn,
 * and when a motion ends a record is appended and the next rest is drawn. Event profiles give
 * target angles and offsets: a damped spring follows the angle, while the offset is set directly.
 * Every random choice, noise included, comes from one seeded generator, so the order and number of
 * draws shape all later behaviour. The cached transform is rebuilt after each change of pose.
 */
#include "props/OccupiedPropWiggleEngine.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"

namespace nappaw {

namespace {

using Kind = OccupiedPropWiggleEventKind;

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxStepSec = 0.05;          // longer frames would make the springs unstable
constexpr double kMinPropWidthPt = 32;        // narrower props still rock visibly
constexpr double kMinKickWidthPt = 24;        // keeps the kick's asin argument sane
constexpr double kMaxKickSine = 0.92;         // never ask asin for a near-vertical tilt
constexpr double kScootSlideNorm = 0.99177025295098;  // 1 − e^(−4.8): the slide ends on target
constexpr double kPulseWidth = 0.00605;       // scratch pulses: 2σ² of a ~55 ms Gaussian
// The order matters: the weighted choice walks this list, so reordering it changes which kind a
// given seed produces.
constexpr std::array<Kind, 6> kKinds{Kind::gentleRock, Kind::kickLift, Kind::scoot,
                                     Kind::scratchBurst, Kind::bigShift, Kind::longQuiet};

double smoothstep(double x) { return x * x * (3 - 2 * x); }
double degrees(double radians) { return radians * 180 / kPi; }
double radians(double deg) { return deg * kPi / 180; }
double signOf(double v) { return v < 0 ? -1.0 : 1.0; }

}  // namespace

std::string_view rawValue(OccupiedPropWiggleEventKind kind) {
    switch (kind) {
        case Kind::gentleRock: return "gentleRock";
        case Kind::kickLift: return "kickLift";
        case Kind::scoot: return "scoot";
        case Kind::scratchBurst: return "scratchBurst";
        case Kind::bigShift: return "bigShift";
        case Kind::longQuiet: return "longQuiet";
    }
    return "gentleRock";
}

std::optional<OccupiedPropWiggleEventKind> occupiedPropWiggleEventKindFrom(std::string_view raw) {
    for (Kind kind : kKinds) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

// ---- generator and noise ----

std::uint64_t OccupiedPropWiggleRNG::next() {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double's significand holds, so the result is an exact
// multiple of 2^-53 and stays below 1. The logarithm in the rest sampler relies on that upper
// bound.
double OccupiedPropWiggleRNG::unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

double OccupiedPropWiggleRNG::range(double lo, double hi) {
    // A range whose upper end fell below its lower end (derived ranges can, with unusual
    // tuning) gives its lower end without a draw, as an equal range does; drawing from it
    // would land outside both ends.
    if (hi > lo) return lo + unit() * (hi - lo);
    return lo;
}

double OccupiedPropWiggleRNG::direction() { return (next() & 1U) != 0 ? -1.0 : 1.0; }

// Opens the noise curve at time 0 with value 0, so the first wobble grows from nothing. Takes two
// draws, the length before the end value.
void SmoothValueNoise1D::nextSegment(OccupiedPropWiggleRNG& rng) {
    t0 = 0;
    t1 = 0.13 + 0.18 * rng.unit();
    v0 = 0;
    v1 = 2 * rng.unit() - 1;
}

// The time must not run backwards, because passed segments are forgotten; an earlier time would
// just give the start value of the current segment. Each new segment starts at the old end value,
// which keeps the curve continuous.
double SmoothValueNoise1D::value(double x, OccupiedPropWiggleRNG& rng) {
    // Catches up over every segment skipped since the last call, at two draws each. The clock also
    // runs during rests while this isn't called, so the first sample after a rest may consume many
    // draws: 10 seconds are 17 noise units, at 0.11 to 0.29 units per segment.
    while (x >= t1) {
        const double start = t1;
        const double length = 0.11 + 0.18 * rng.unit();
        const double end = 2 * rng.unit() - 1;
        t0 = start;
        t1 = start + length;
        v0 = v1;
        v1 = end;
    }
    const double p = std::clamp((x - t0) / std::max(t1 - t0, 0.0001), 0.0, 1.0);
    return v0 + (v1 - v0) * smoothstep(p);
}

// ---- transform and records ----

const OccupiedPropWiggleTransform OccupiedPropWiggleTransform::identity{};

// Rotates the rider's point, which sits above the prop's middle, about the bottom corner the prop
// tips on, and returns how far it moved. A prop 100 wide at +10° with rider height 0 gives e =
// −50, so dy is about −8.7 (up) and dx about 0.8 before the slide is added.
OccupiedPropWiggleRiderOffset OccupiedPropWiggleTransform::riderOffset(double propWidth, double riderHeight) const {
    const double h = std::max(riderHeight, 0.0);
    // The middle's position relative to the pivot: left of it when the tilt is zero or positive,
    // right of it when negative. This has to agree with the pivot chosen in rebuildTransform, or
    // the rider would drift off the prop.
    const double e = tiltDegrees < 0 ? propWidth / 2 : -propWidth / 2;
    const double s = std::sin(radians(tiltDegrees));
    const double c = std::cos(radians(tiltDegrees));
    return {.dx = s * h + c * e - e + offsetX, .dy = h + s * e - c * h, .riderTiltDegrees = 0.85 * tiltDegrees};
}

// The keys must match those the decoder looks up. The prop's id must be valid UTF-8, since dump
// throws on anything else, and a number that isn't finite is written as null.
std::string encodeOccupiedPropWiggleEventRecord(const OccupiedPropWiggleEventRecord& r) {
    const nlohmann::json j{{"propID", r.propID},
                           {"kind", std::string(rawValue(r.kind))},
                           {"timestampSec", r.timestampSec},
                           {"quietGapSec", r.quietGapSec},
                           {"peakTiltDeg", r.peakTiltDeg},
                           {"peakLiftPt", r.peakLiftPt},
                           {"scootDeltaPt", r.scootDeltaPt},
                           {"maxGroundGapPt", r.maxGroundGapPt},
                           {"exceededLimit", r.exceededLimit}};
    return j.dump();
}

// All nine fields are required and unknown keys are ignored. One missing key, wrong type or
// unknown kind rejects the whole record, so a caller never gets a partly filled one.
std::optional<OccupiedPropWiggleEventRecord> decodeOccupiedPropWiggleEventRecord(std::string_view json) {
    const auto parsed = parseJsonBounded(json);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const nlohmann::json& j = *parsed;
    auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto number = [&](const char* key) -> std::optional<double> {
        const auto it = j.find(key);
        if (it == j.end()) return std::nullopt;
        return jsonFiniteNumber(*it);
    };
    OccupiedPropWiggleEventRecord r;
    const auto id = text("propID");
    const auto kindRaw = text("kind");
    if (!id || !kindRaw) return std::nullopt;
    const auto kind = occupiedPropWiggleEventKindFrom(*kindRaw);
    if (!kind) return std::nullopt;
    r.propID = *id;
    r.kind = *kind;
    const std::array<std::pair<const char*, double*>, 6> numbers{{{"timestampSec", &r.timestampSec},
                                                                   {"quietGapSec", &r.quietGapSec},
                                                                   {"peakTiltDeg", &r.peakTiltDeg},
                                                                   {"peakLiftPt", &r.peakLiftPt},
                                                                   {"scootDeltaPt", &r.scootDeltaPt},
                                                                   {"maxGroundGapPt", &r.maxGroundGapPt}}};
    for (const auto& [key, field] : numbers) {
        const auto v = number(key);
        if (!v) return std::nullopt;
        *field = *v;
    }
    const auto exceeded = j.find("exceededLimit");
    if (exceeded == j.end() || !exceeded->is_boolean()) return std::nullopt;
    r.exceededLimit = exceeded->get<bool>();
    return r;
}

// ---- engine ----

OccupiedPropWiggleEngine OccupiedPropWiggleEngine::make(std::string propID, double propWidthPt,
                                                        double minScootOffsetX, double maxScootOffsetX,
                                                        std::uint64_t seed) {
    OccupiedPropWiggleEngine engine;
    engine.propID = std::move(propID);
    engine.propWidthPt = std::max(propWidthPt, kMinPropWidthPt);
    engine.minScootOffsetX = minScootOffsetX;
    engine.maxScootOffsetX = maxScootOffsetX;
    // The seed has to be in place before the noise opens its first segment, because that already
    // takes two draws.
    engine.rng.state = seed;
    engine.noise.nextSegment(engine.rng);
    return engine;
}

// Works in two passes: each value is limited on its own, then pairs are put in order. Where a
// maximum lies below its minimum the minimum wins: a quiet range of 5 to 3 becomes 5 to 5. The
// second pass runs for defaults too, so later code can count on ordered ranges.
OccupiedPropWiggleTuning OccupiedPropWiggleEngine::loadTuning(const std::map<std::string, double, std::less<>>& values) {
    OccupiedPropWiggleTuning t;
    // Each value between 0 and its limit; one that is not a finite number keeps the default.
    auto read = [&](std::string_view key, double& field, double limit) {
        const auto it = values.find(key);
        if (it != values.end() && std::isfinite(it->second)) field = std::clamp(it->second, 0.0, limit);
    };
    read("boxWiggleQuietMinSeconds", t.quietMin, kWiggleLongestQuietSeconds);
    read("boxWiggleQuietMaxSeconds", t.quietMax, kWiggleLongestQuietSeconds);
    read("boxWiggleWeightGentleRock", t.wGentle, kWiggleWeightLimit);
    read("boxWiggleWeightKickLift", t.wKick, kWiggleWeightLimit);
    read("boxWiggleWeightScoot", t.wScoot, kWiggleWeightLimit);
    read("boxWiggleWeightScratchBurst", t.wScratch, kWiggleWeightLimit);
    read("boxWiggleWeightBigShift", t.wBig, kWiggleWeightLimit);
    read("boxWiggleWeightLongQuiet", t.wLong, kWiggleWeightLimit);
    read("boxWiggleGentleTiltMinDeg", t.gentleMin, kWiggleTiltLimitDeg);
    read("boxWiggleGentleTiltMaxDeg", t.gentleMax, kWiggleTiltLimitDeg);
    read("boxWiggleKickLiftMinPt", t.kickMin, kWiggleMoveLimitPt);
    read("boxWiggleKickLiftMaxPt", t.kickMax, kWiggleMoveLimitPt);
    read("boxWiggleScootMinPt", t.scootMin, kWiggleMoveLimitPt);
    read("boxWiggleScootMaxPt", t.scootMax, kWiggleMoveLimitPt);
    read("boxWiggleScratchDurationMinSeconds", t.scratchMin, kWiggleScratchLimitSeconds);
    read("boxWiggleScratchDurationMaxSeconds", t.scratchMax, kWiggleScratchLimitSeconds);
    read("boxWiggleBigTiltMinDeg", t.bigMin, kWiggleTiltLimitDeg);
    read("boxWiggleBigTiltMaxDeg", t.bigMax, kWiggleTiltLimitDeg);
    read("boxWiggleExitStopSeconds", t.exitStop, 1.0);
    read("boxWiggleQuietModeIntervalScale", t.quietScale, kWiggleQuietScaleLimit);
    // Floors that must come before the matching maximum is raised. They keep rests and scratches
    // from shrinking to nothing; the scale's floor of 1 means quiet mode can lengthen rests but
    // not shorten them.
    t.quietMin = std::max(t.quietMin, 0.2);
    t.quietMax = std::max(t.quietMax, t.quietMin);
    t.gentleMax = std::max(t.gentleMax, t.gentleMin);
    t.kickMax = std::max(t.kickMax, t.kickMin);
    t.scootMax = std::max(t.scootMax, t.scootMin);
    t.scratchMin = std::max(t.scratchMin, 0.15);
    t.scratchMax = std::max(t.scratchMax, t.scratchMin);
    t.bigMax = std::max(t.bigMax, t.bigMin);
    t.exitStop = std::clamp(t.exitStop, 0.1, 1.0);
    t.quietScale = std::max(t.quietScale, 1.0);
    return t;
}

// How high the free edge rises when the prop turns on its other bottom corner: width times the
// sine of the angle, so 100 wide at 5° lifts about 8.7. The pivot stays on the ground, hence the
// zero gap. A tilt beyond 180° or not a number gives no lift.
OccupiedPropWiggleEdgeLift OccupiedPropWiggleEngine::edgeLift(double tiltDegrees, double width) {
    const double w = std::max(width, 1.0);
    double lifted = 0;
    if (std::abs(tiltDegrees) <= 180) lifted = std::max(0.0, w * std::sin(radians(std::abs(tiltDegrees))));
    return {.groundGapPt = 0, .liftedEdgePt = lifted};
}

// Copies the pose into the cached transform, which is what callers see. Anything that changes
// tilt, offset or the running event must end here. A positive tilt pivots on the right bottom
// corner, a negative one on the left.
void OccupiedPropWiggleEngine::rebuildTransform() {
    const auto lift = edgeLift(tiltDegrees, propWidthPt);
    transform = {.tiltDegrees = tiltDegrees,
                 .pivotAnchorX = tiltDegrees >= 0 ? 1.0 : 0.0,
                 .pivotAnchorY = 1,
                 .offsetX = scootOffsetX,
                 .liftedEdgePt = lift.liftedEdgePt,
                 .groundGapPt = lift.groundGapPt,
                 .activeEventKind = activeEvent ? std::optional(activeEvent->kind) : std::nullopt};
}

// The wait before the first event. A quiet minimum of 2 draws from 0.9 to 3.2 seconds. With a
// minimum of 10 the ends cross (4.5 and 3.4), and the result is 4.5 with no draw. Quiet mode then
// stretches it.
double OccupiedPropWiggleEngine::firstQuietGap(const OccupiedPropWiggleTuning& t, bool quiet) {
    const double gap = rng.range(std::max(0.45 * t.quietMin, 0.5), std::min(std::max(1.6 * t.quietMin, 1.2), 3.4));
    return quiet ? gap * t.quietScale : gap;
}

// A prop that is merely waiting counts as still, even though its countdown needs further steps.
// The thresholds are wider than those at which an idle step snaps to zero, so this can turn false
// just before the pose is exactly at rest.
bool OccupiedPropWiggleEngine::isAnimating() const {
    return activeEvent.has_value() || isStopping || std::abs(tiltDegrees) > 0.02 ||
           std::abs(tiltVelocity) > 0.08 || std::abs(scootVelocityX) > 0.1;
}

// Gives the prop a push at once, on top of whatever event is running, and leaves the springs in
// step to absorb it. With a gentle maximum of 3 and a larger big maximum, the magnitude is 2.34:
// about 1.05° of tilt and 19.9°/s of speed. Only the angle is clamped, and no random draw is
// taken.
void OccupiedPropWiggleEngine::nudge(bool positive, const OccupiedPropWiggleTuning& t, bool reduceMotion) {
    if (reduceMotion) return;
    const double limit = std::max(t.gentleMax, t.bigMax);
    const double magnitude = std::min(std::clamp(0.78 * t.gentleMax, 1.2, 2.4), limit);
    const double sign = positive ? 1.0 : -1.0;
    tiltDegrees = std::clamp(tiltDegrees + 0.45 * magnitude * sign, -limit, limit);
    tiltVelocity += 8.5 * magnitude * sign;
    rebuildTransform();
}

// Weighted draw among the kinds allowed now. A kind can't come a third time in a row, a scoot
// needs at least one point of room, and a long quiet may not follow a long rest of either sort. A
// zero weight switches a kind off.
OccupiedPropWiggleEventKind OccupiedPropWiggleEngine::chooseEventKind(const OccupiedPropWiggleTuning& t, bool quiet) {
    std::array<std::pair<Kind, double>, 6> weights{};
    std::size_t count = 0;
    double total = 0;
    for (Kind kind : kKinds) {
        if (lastEventKind == kind && consecutiveSameCount >= 2) continue;
        if (kind == Kind::scoot && maxScootOffsetX - minScootOffsetX < 1) continue;
        if (kind == Kind::longQuiet && consecutiveLongQuietCount > 0) continue;
        double w = 0;
        switch (kind) {
            case Kind::gentleRock: w = t.wGentle; break;
            case Kind::kickLift: w = t.wKick * (quiet ? 0.55 : 1); break;
            case Kind::scoot: w = t.wScoot * (quiet ? 0.4 : 1); break;
            case Kind::scratchBurst: w = t.wScratch * (quiet ? 0.6 : 1); break;
            case Kind::bigShift: w = t.wBig * (quiet ? 0.2 : 1); break;
            case Kind::longQuiet: w = t.wLong * (quiet ? 1.8 : 1); break;
        }
        if (w > 0) {
            weights[count++] = {kind, w};
            total += w;
        }
    }
    // With nothing left to choose, gentleRock is the answer whatever its weight or repeat count,
    // and no draw is spent.
    if (count == 0) return Kind::gentleRock;
    // Subtracts weights until the drawn amount is used up. With weights 3 and 1, a draw of 0.8
    // gives 3.2; 0.2 remains after the first, so the second is chosen. The return after the loop
    // covers rounding that leaves a tiny remainder.
    double r = rng.unit() * total;
    for (std::size_t i = 0; i < count; ++i) {
        r -= weights[i].second;
        if (r <= 0) return weights[i].first;
    }
    return weights[count - 1].first;
}

// Called when a rest runs out. A long quiet only extends the rest and is recorded at once; every
// other kind fills in an ActiveEvent that later steps play. The repeat counters are updated first
// for both paths.
void OccupiedPropWiggleEngine::startEvent(const OccupiedPropWiggleTuning& t, bool quiet) {
    const Kind kind = chooseEventKind(t, quiet);
    if (lastEventKind != kind) {
        lastEventKind = kind;
        consecutiveSameCount = 1;
    } else {
        consecutiveSameCount += 1;
    }

    if (kind == Kind::longQuiet) {
        const double qMin = std::max(t.quietMin, 0.2);
        const double qMax = std::max(t.quietMax, qMin);
        const double span = std::max(qMax - qMin, 0.0);
        const double u1 = rng.unit();
        const double u2 = rng.unit();
        // Tops up the rest already taken to a long total. With a range of 2 to 10, both draws at
        // 0.5 and 3 seconds already rested, a is 9.72 − 3 = 6.72 and b is 3.2, so 6.72 more
        // seconds follow. The second term keeps the extension from being negative when the rest
        // was already long.
        const double a = qMin + (0.78 + 0.37 * u1) * span - accumulatedQuietSec;
        const double b = (0.25 + 0.3 * u2) * span;
        double extra = std::max(a, b);
        if (quiet) extra *= t.quietScale;
        quietRemainingSec = extra;
        accumulatedQuietSec += extra;
        consecutiveLongQuietCount = 1;
        consecutiveShortQuietCount = 0;
        quietElapsedSinceLongSec = 0;
        // Stored as the longest possible rest, so the next one is redrawn if it comes out close to
        // that.
        lastQuietIntervalSec = qMax;
        completedEvents.push_back({.propID = propID, .kind = Kind::longQuiet, .timestampSec = elapsedTotalSec,
                                   .quietGapSec = extra});
        return;
    }

    // Measured from the start of the previous motion, so it includes that motion's own length and
    // any long quiet between. Before the first motion there is no such start, and the accumulated
    // rest stands in.
    const double gap = lastMotionEventStartSec ? std::max(elapsedTotalSec - *lastMotionEventStartSec, 0.0)
                                               : accumulatedQuietSec;
    const double s = quiet ? 0.65 : 1.0;
    lastMotionEventStartSec = elapsedTotalSec;
    double d = rng.direction();
    const double o = scootOffsetX;
    const double lo = minScootOffsetX;
    const double hi = maxScootOffsetX;

    // The limits set here are the default for every kind; kickLift and bigShift widen the tilt
    // limit in their cases. Start and target offset begin equal, so a kind that doesn't slide
    // stays where it is.
    ActiveEvent e;
    e.kind = kind;
    e.startTime = elapsedTotalSec;
    e.quietGapSec = gap;
    e.scootStartOffsetX = o;
    e.scootTargetOffsetX = o;
    e.tiltLimitDeg = t.gentleMax;
    e.liftLimitPt = t.kickMax;
    e.scootLimitPt = t.scootMax;
    switch (kind) {
        case Kind::gentleRock:
            e.targetTiltDeg = rng.range(t.gentleMin, t.gentleMax) * s;
            e.duration = 0.44 + 0.38 * rng.unit();
            break;
        case Kind::kickLift: {
            const double lift = rng.range(t.kickMin, t.kickMax) * s;
            const double k = std::max(propWidthPt, kMinKickWidthPt);
            // Inverts edgeLift: the angle whose sine times the width gives the wanted lift. A lift
            // of 10 on a prop 100 wide needs about 5.7°.
            e.targetTiltDeg = degrees(std::asin(std::min(lift / k, kMaxKickSine)));
            e.duration = 0.56 + 0.22 * rng.unit();
            e.bounceFactor = 0.26 + 0.12 * rng.unit();
            // A kick may tilt as far as its largest lift needs, but not beyond the larger of the
            // gentle and big maxima. On a narrow prop that cap can hold the lift below the drawn
            // value.
            e.tiltLimitDeg = std::min(std::max(degrees(std::asin(std::min(t.kickMax / k, kMaxKickSine))), t.gentleMax),
                                      std::max(t.gentleMax, t.bigMax));
            e.targetLiftPt = lift;
            break;
        }
        case Kind::scoot: {
            const double dist = rng.range(t.scootMin, t.scootMax) * s;
            const double roomRight = hi - o;
            const double roomLeft = o - lo;
            const double half = dist / 2;
            // Turns round when over half the distance wouldn't fit and the other side has more
            // room. At offset 0 with bounds −20 and 3, a distance of 10 to the right becomes a
            // move to −10; a distance of 5 keeps its way and stops at 3.
            if (d > 0 && half > roomRight && roomLeft > roomRight) {
                d = -1;
            } else if (d < 0 && half > roomLeft && roomLeft < roomRight) {
                d = 1;
            }
            // The upper bound is raised to the lower one because std::clamp is undefined for
            // crossed bounds.
            const double target = std::clamp(o + dist * d, lo, std::max(lo, hi));
            const double f = std::abs(target - o);
            e.duration = 0.24 + 0.18 * rng.unit();
            // The lean follows the distance that is really covered after clamping, so a scoot cut
            // short by a bound also tilts less.
            e.targetTiltDeg = std::min(0.7 + 1.2 * f / std::max(t.scootMax, 1.0), t.gentleMax);
            e.targetScootPt = f;
            e.scootTargetOffsetX = target;
            break;
        }
        case Kind::scratchBurst: {
            const double duration = rng.range(t.scratchMin, t.scratchMax);
            // Two to four pulses. Their random weights are all drawn first, because each pulse's
            // share of the duration needs the sum.
            const int count = 2 + static_cast<int>(rng.next() % 3);
            std::vector<double> gaps;
            gaps.reserve(static_cast<std::size_t>(count));
            double sum = 0;
            for (int i = 0; i < count; ++i) {
                gaps.push_back(0.45 + 1.4 * rng.unit());
                sum += gaps.back();
            }
            sum = std::max(sum, 0.01);
            const double tiltLo = std::max(0.65 * t.gentleMin, 0.55);
            const double tiltHi = std::min(0.9 * t.gentleMax, 2.6);
            double sign = d;
            double earlier = 0;
            for (double g : gaps) {
                const double m = g / sum * duration;
                // Puts the pulse 18 to 48 percent into its own share, which keeps pulses in order.
                // With weights 1 and 1.5 over one second the shares are 0.4 and 0.6, so the first
                // falls between 0.072 and 0.192 and the second between 0.508 and 0.688.
                e.burstTimes.push_back(earlier + (0.18 + 0.3 * rng.unit()) * m);
                earlier += m;
                const double magnitude = rng.range(tiltLo, tiltHi);
                e.burstTilts.push_back(magnitude * s * sign);
                e.burstMicroScoots.push_back((0.3 + 1.1 * rng.unit()) * sign * s);
                if (rng.unit() < 0.78) sign = -sign;
            }
            // The extra time lets the last pulse die away before the event ends.
            e.duration = duration + 0.18;
            e.targetTiltDeg = t.gentleMax;
            break;
        }
        case Kind::bigShift: {
            e.targetTiltDeg = rng.range(t.bigMin, t.bigMax) * s;
            const double reach = std::min(0.35 * t.scootMax, 3.0);
            e.duration = 0.72 + 0.4 * rng.unit();
            // A reach below 0.8 gives exactly 0.8 without a draw. Unlike a scoot, this shift never
            // turns round: at a bound the slide is cut short or vanishes and the prop rocks in
            // place.
            const double distance = rng.range(0.8, reach);
            const double target = std::clamp(o + s * distance * d, lo, std::max(lo, hi));
            e.targetScootPt = std::abs(target - o);
            e.scootTargetOffsetX = target;
            e.tiltLimitDeg = t.bigMax;
            break;
        }
        case Kind::longQuiet: break;  // handled above
    }
    // Stored only after the switch, since a scoot may have reversed it.
    e.direction = d;
    activeEvent = std::move(e);
}

// Draws both numbers before looking at the mode, so every sample costs the same two draws. For a
// range of 2 to 10, a short rest lies in 2 to 2.96, a medium one in 4.08 to 5.68 and a long one in
// 7.92 to 10.
double OccupiedPropWiggleEngine::sampleQuietInterval(QuietMode mode, double qMin, double span) {
    const double u1 = rng.unit();
    const double u2 = rng.unit();
    switch (mode) {
        case QuietMode::shortRest: {
            // Inverse of an exponential distribution cut off at 1, so short rests crowd towards
            // the minimum. With lambda 2.2 and u2 at 0.5 the fraction is about 0.27, or 3.2
            // percent of the span after the factor 0.12.
            const double lambda = 2.2 + 2.6 * u1;
            return qMin + 0.12 * span * (-std::log(1 - u2 * (1 - std::exp(-lambda))) / lambda);
        }
        case QuietMode::mediumRest: return qMin + span * (0.26 + 0.2 * std::pow(u2, 0.8 + 0.6 * u1));
        case QuietMode::longRest: return qMin + span * (0.74 + 0.26 * std::pow(u2, 0.65 + 0.8 * u1));
    }
    return qMin;
}

// Picks a rest length in three bands so that short rests come in runs broken by long ones. A long
// rest is always followed by a short one. The counters and the remembered length use the unscaled
// value; quiet mode stretches only what is returned.
double OccupiedPropWiggleEngine::nextQuietInterval(const OccupiedPropWiggleTuning& t, bool quiet) {
    const double qMin = std::max(t.quietMin, 0.2);
    const double qMax = std::max(t.quietMax, qMin);
    const double span = qMax - qMin;
    double value = qMin;
    QuietMode mode = QuietMode::shortRest;
    if (span > 0.001) {
        double separation = 0.04;
        if (consecutiveLongQuietCount > 0) {
            mode = QuietMode::shortRest;
        } else {
            const int c = consecutiveShortQuietCount;
            // Forces a long rest after three shorter ones in a row, or once the rests since the
            // last long one add up to nearly the maximum.
            if (c > 2 || quietElapsedSinceLongSec >= qMin + 0.72 * span) {
                mode = QuietMode::longRest;
            } else {
                const double u = rng.unit();
                // The chance of a long rest grows with each shorter one: 22, 46, then 80 percent.
                // After exactly one, draws from 0.46 up to 0.54 give a medium rest, provided an
                // earlier length is known.
                const double longBelow = c == 0 ? 0.22 : (c == 1 ? 0.46 : 0.8);
                if (u < longBelow) {
                    mode = QuietMode::longRest;
                } else if (c == 1 && u < 0.54 && lastQuietIntervalSec) {
                    mode = QuietMode::mediumRest;
                } else {
                    mode = QuietMode::shortRest;
                }
            }
        }
        if (mode != QuietMode::shortRest) separation = 0.15;
        value = sampleQuietInterval(mode, qMin, span);
        if (lastQuietIntervalSec) {
            // Redraws up to four times while the length is too close to the previous one, then
            // accepts what it has. With a span of 8, too close means under 0.32 seconds for short
            // rests and under 1.2 for the others.
            for (int samples = 1; samples < 5 && std::abs(value - *lastQuietIntervalSec) < separation * span; ++samples) {
                value = sampleQuietInterval(mode, qMin, span);
            }
        }
        value = std::clamp(value, qMin, qMax);
    }
    if (mode == QuietMode::longRest) {
        consecutiveLongQuietCount += 1;
        consecutiveShortQuietCount = 0;
        quietElapsedSinceLongSec = 0;
    } else {
        // A medium rest counts as a short one here, so it also moves the next long rest closer.
        consecutiveLongQuietCount = 0;
        consecutiveShortQuietCount += 1;
        quietElapsedSinceLongSec += value;
    }
    lastQuietIntervalSec = value;
    return quiet ? value * t.quietScale : value;
}

// Maps the event's progress to a target angle and offset plus the spring that chases them. It
// changes no pose itself, only the noise and generator.
OccupiedPropWiggleEngine::Profile OccupiedPropWiggleEngine::eventProfile(const ActiveEvent& e, double time) {
    const double p = std::clamp(e.elapsed / std::max(e.duration, 0.05), 0.0, 1.0);
    // Sampled for every kind, even those that don't use it, so the noise keeps pace with the
    // clock.
    const double n = noise.value(time * 1.7, rng);
    const double a = e.targetTiltDeg;
    const double d = e.direction;
    const double start = e.scootStartOffsetX;
    const double target = e.scootTargetOffsetX;
    switch (e.kind) {
        case Kind::gentleRock: {
            // Rises over the first 34 percent, falls back by 72 percent, and leaves the rest for
            // the spring to settle at level.
            const double h = p < 0.34 ? smoothstep(p / 0.34) : (p < 0.72 ? 1 - smoothstep((p - 0.34) / 0.38) : 0);
            return {.targetTilt = 0.22 * n * h + d * a * h, .noScoot = true, .stiffness = 155, .damping = 14.5};
        }
        case Kind::kickLift: {
            // A hop and a smaller bounce: up by 22 percent, down by 50, then up again by 68 to
            // bounceFactor of the first height and down by 88. Halfway up, at 0.11, the height is
            // already 0.75.
            double h = 0;
            if (p < 0.22) {
                const double x = 1 - p / 0.22;
                h = 1 - x * x;
            } else if (p < 0.5) {
                const double x = (p - 0.22) / 0.28;
                h = std::max(0.0, 1 - x * x);
            } else if (p < 0.68) {
                const double l = (p - 0.5) / 0.18;
                h = (2 - l) * l * e.bounceFactor;
            } else if (p < 0.88) {
                const double x = (p - 0.68) / 0.2;
                h = std::max(0.0, 1 - x * x) * e.bounceFactor;
            }
            return {.targetTilt = d * a * h, .noScoot = true, .stiffness = 240, .damping = 21};
        }
        case Kind::scoot: {
            // The prop leans against the way it slides, most strongly at 18 percent, where m is
            // about 0.67, and is level again by 55 percent.
            const double m = p < 0.55 ? (1 - p / 0.55) * std::clamp(p / 0.18, 0.0, 1.0) : 0;
            return {.targetTilt = 0.15 * n * m - d * a * m,
                    .targetScoot = start + (target - start) * (1 - std::exp(-4.8 * p)) / kScootSlideNorm,
                    .noScoot = false,
                    .stiffness = 175,
                    .damping = 19};
        }
        case Kind::scratchBurst: {
            // Fades all pulses out over the last 12 percent, so the jolts, which are offsets from
            // the start and not steps, leave the prop where it began.
            const double m = p >= 0.88 ? std::max(0.0, (1 - p) / 0.12) : 1;
            double tilt = 0;
            double jolt = 0;
            for (std::size_t i = 0; i < e.burstTimes.size(); ++i) {
                const double dt = e.elapsed - e.burstTimes[i];
                const double g = std::exp(-(dt * dt) / kPulseWidth);
                tilt += g * e.burstTilts[i];
                jolt += g * e.burstMicroScoots[i];
            }
            return {.targetTilt = (tilt + 0.28 * n) * m, .targetScoot = start + m * jolt, .noScoot = false,
                    .stiffness = 260, .damping = 20};
        }
        case Kind::bigShift: {
            // Tips up by 30 percent, holds until 48, and is down by 84.
            const double h = p < 0.3 ? smoothstep(p / 0.3)
                                     : (p < 0.48 ? 1 : (p < 0.84 ? 1 - smoothstep((p - 0.48) / 0.36) : 0));
            // The slide is finished at 42 percent, while the prop is still tipped up. At 21
            // percent, m is 0.5 and three quarters of the way are done.
            const double m = 1 - std::min(p / 0.42, 1.0);
            return {.targetTilt = 0.3 * n * h + d * a * h, .targetScoot = start + (1 - m * m) * (target - start),
                    .noScoot = false, .stiffness = 125, .damping = 13.5};
        }
        case Kind::longQuiet: break;
    }
    return {.targetTilt = 0, .noScoot = true, .stiffness = 140, .damping = 18};
}

// Advances one frame in the first mode that applies: reduced motion, stopping, idle, running
// event. A zero, negative or not-a-number time changes nothing and returns the cached transform.
OccupiedPropWiggleTransform OccupiedPropWiggleEngine::step(const OccupiedPropWiggleTuning& t, bool reduceMotion,
                                                           bool quiet, double dt) {
    if (std::isnan(dt) || dt <= 0) return transform;
    // Capped before it reaches the clock, so a long stall counts as one 0.05 second step and
    // doesn't use up a rest or an event.
    dt = std::min(dt, kMaxStepSec);
    elapsedTotalSec += dt;
    propWidthPt = std::max(propWidthPt, kMinPropWidthPt);
    const double lo = minScootOffsetX;
    const double hi = std::max(minScootOffsetX, maxScootOffsetX);

    if (reduceMotion) {
        // The event is dropped without a record. The tilt shrinks exponentially, which can't swing
        // past level, while the slide offset stays and the quiet countdown stands still.
        activeEvent.reset();
        if (std::abs(tiltDegrees) > 0.005 || std::abs(tiltVelocity) > 0.01) {
            const double decay = std::exp(-14 * dt);
            tiltDegrees *= decay;
            tiltVelocity *= decay;
            if (std::abs(tiltDegrees) < 0.01) {
                tiltDegrees = 0;
                tiltVelocity = 0;
            }
        }
        scootVelocityX = 0;
        isStopping = false;
        stopRemainingSec = 0;
    } else if (isStopping) {
        stopRemainingSec = std::max(stopRemainingSec - dt, 0.0);
        // Updates speed before angle, as all springs here do; the angle must use the new speed for
        // the motion to stay damped at these step sizes. 180 with 26 is just under critical
        // damping, so the prop returns quickly with hardly any overshoot.
        tiltVelocity += (-26 * tiltVelocity - 180 * tiltDegrees) * dt;
        tiltDegrees += dt * tiltVelocity;
        // The exact comparison works because the countdown is floored at 0 above. Here the prop is
        // set level whatever the spring has reached, so a stop always ends on time.
        if (stopRemainingSec == 0) {
            scootVelocityX = 0;
            isStopping = false;
            tiltDegrees = 0;
            tiltVelocity = 0;
        } else {
            const double r = stopRemainingSec / std::max(stopTotalSec, 0.05);
            // Squeezes the last quarter towards zero so the final snap isn't seen. With 0.05 of
            // 0.4 seconds left, r is 0.125 and the tilt is halved; the factors of successive
            // frames multiply.
            if (r < 0.25) {
                tiltDegrees *= 4 * r;
                tiltVelocity *= 4 * r;
            }
        }
    } else if (!activeEvent) {
        if (std::abs(tiltDegrees) > 0.005 || std::abs(tiltVelocity) > 0.02) {
            tiltVelocity += (-140 * tiltDegrees - 18 * tiltVelocity) * dt;
            tiltDegrees += dt * tiltVelocity;
            if (std::abs(tiltDegrees) < 0.01 && std::abs(tiltVelocity) < 0.05) {
                tiltDegrees = 0;
                tiltVelocity = 0;
            }
        } else {
            tiltDegrees = 0;
            tiltVelocity = 0;
        }
        scootVelocityX *= std::exp(-16 * dt);
        if (std::abs(scootVelocityX) < 0.05) scootVelocityX = 0;
        // The countdown runs only while the prop is occupied, and otherwise keeps its remaining
        // time. An event started here first moves the prop on the following step.
        if (isOccupied) {
            quietRemainingSec -= dt;
            if (quietRemainingSec <= 0) startEvent(t, quiet);
        }
    } else {
        // A working copy: its progress and observed peaks are lost unless it is moved back at the
        // end of this branch.
        ActiveEvent e = *activeEvent;
        e.elapsed += dt;
        const Profile profile = eventProfile(e, elapsedTotalSec);
        const double h = dt / 2;
        // Two half steps follow the stiff springs more closely than one full step; the target
        // stays fixed for both.
        for (int half = 0; half < 2; ++half) {
            tiltVelocity += ((profile.targetTilt - tiltDegrees) * profile.stiffness - profile.damping * tiltVelocity) * h;
            tiltDegrees += h * tiltVelocity;
        }
        const double limit = std::min(std::max(t.gentleMax, t.bigMax), e.tiltLimitDeg);
        // Acts like a soft stop: the angle is held at the limit and a fifth of the speed is turned
        // back. Tilt 6.3 at 10°/s with limit 6 becomes 6 at −2°/s.
        if (std::abs(tiltDegrees) > limit) {
            tiltDegrees = limit * signOf(tiltDegrees);
            tiltVelocity = -0.2 * tiltVelocity;
        }
        if (profile.noScoot) {
            scootVelocityX *= std::exp(-14 * dt);
            if (std::abs(scootVelocityX) < 0.05) scootVelocityX = 0;
        } else {
            const double next = std::clamp(profile.targetScoot, lo, hi);
            // The offset jumps straight to its target; the speed is only derived from that move,
            // for isAnimating and the later fade.
            scootVelocityX = (next - scootOffsetX) / std::max(dt, 0.0001);
            scootOffsetX = next;
        }
        // Also applies to kinds that don't slide, so an offset outside the bounds is brought back
        // during any event.
        scootOffsetX = std::clamp(scootOffsetX, lo, hi);
        const auto lift = edgeLift(tiltDegrees, propWidthPt);
        // Peaks are taken after the limit is applied, so the record holds what was shown and not
        // what the spring asked for.
        e.maxObservedTiltDeg = std::max(e.maxObservedTiltDeg, std::abs(tiltDegrees));
        e.maxObservedLiftPt = std::max(e.maxObservedLiftPt, lift.liftedEdgePt);
        e.maxObservedGroundGapPt = std::max(e.maxObservedGroundGapPt, lift.groundGapPt);
        if (e.elapsed >= e.duration) {
            const double scootDelta = std::abs(scootOffsetX - e.scootStartOffsetX);
            // The small margins keep rounding from marking an event as over its limit.
            const bool exceeded = e.maxObservedTiltDeg > e.tiltLimitDeg + 0.05 ||
                                  (e.kind == Kind::scoot && scootDelta > e.scootLimitPt + 0.15) ||
                                  (e.kind == Kind::kickLift && e.maxObservedLiftPt > e.liftLimitPt + 0.15) ||
                                  e.maxObservedGroundGapPt > 0.001;
            completedEvents.push_back({.propID = propID,
                                       .kind = e.kind,
                                       .timestampSec = e.startTime,
                                       .quietGapSec = e.quietGapSec,
                                       .peakTiltDeg = e.maxObservedTiltDeg,
                                       .peakLiftPt = e.maxObservedLiftPt,
                                       .scootDeltaPt = scootDelta,
                                       .maxGroundGapPt = e.maxObservedGroundGapPt,
                                       .exceededLimit = exceeded});
            activeEvent.reset();
            // The new rest also restarts the accumulated total, which a long quiet later reads and
            // extends.
            const double q = nextQuietInterval(t, quiet);
            quietRemainingSec = q;
            accumulatedQuietSec = q;
        } else {
            activeEvent = std::move(e);
        }
    }
    // Runs after every mode, so an event that began or ended in this step already shows in the
    // returned kind.
    rebuildTransform();
    return transform;
}

}  // namespace nappaw
