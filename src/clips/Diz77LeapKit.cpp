/*
 * Chooses a whole jump clip whose end lies near the target, or none, which means the procedural
 * arc. Target distances are in points and clip offsets in clip pixels; scale converts the second
 * to the first, and dividing by body length gives errors in bodies. Planning turns to the v5
 * variants when that library is on and the height difference is large enough, and to the v4 clips
 * otherwise or as a rescue. The other methods supply mirrored offsets, a random crouch start and
 * kits adapted to a skin.
 */
#include "clips/Diz77LeapKit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/RandomSource.hpp"
#include "characters/PetMotionProfile.hpp"
#include "clips/ClipMath.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/V5MotionCatalog.hpp"

namespace nappaw {

namespace {

using GuidedFullClip = Diz77LeapKit::GuidedFullClip;
using V5TierAttempt = Diz77LeapKit::V5TierAttempt;

constexpr double kDefaultMaxResidualBodies = 0.45;
// Drops and small-variant rescues must match this closely, whatever the caller allows.
constexpr double kFixedResidualBodies = 0.3;
// Frames of crouch the anticipation always leaves before lift-off.
constexpr std::int64_t kAnticipationLeadFrames = 12;

template <typename... Args>
std::string format(const char* pattern, Args... args) {
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
    if (n < 0) return {};
    // The returned length excludes the terminator, so a length of exactly 512 was already cut and
    // needs the second pass.
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
    std::string out(static_cast<std::size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, pattern, args...);
    return out;
}

ClipIDSet keysOf(const Diz77LeapKit::VariantMap& variants) {
    ClipIDSet keys;
    for (const auto& [id, clip] : variants) keys.insert(id);
    return keys;
}

// Reach of a variant in bodies: its own end offset when the scale is known, else the
// clip's nominal height, else a perfect match.
double reachBodies(const GuidedFullClip& variant, std::string_view id, std::optional<double> scale, double L,
                   double wanted) {
    // An endOffsetY of -200 at scale 0.5 is 100 points, or 1 body at L 100. The last fallback
    // returns the wanted height itself, so a variant of unknown reach is not refused for its
    // height.
    if (scale && *scale > 0) return std::abs(variant.endOffsetY) * *scale / L;
    if (const auto nominal = V5MotionCatalog::jumpReachBodies(id)) return *nominal;
    return std::abs(wanted);
}

// The variant whose vertical reach is nearest |dy| (the first on ties), with its error.
template <typename Range>
std::optional<std::pair<const GuidedFullClip*, double>> nearestByReach(const Range& variants, double dy, double scale) {
    std::optional<std::pair<const GuidedFullClip*, double>> best;
    for (const GuidedFullClip* v : variants) {
        const double error = std::abs(std::abs(v->endOffsetY) * scale - std::abs(dy));
        if (!best || error < best->second) best = std::pair{v, error};
    }
    return best;
}

}  // namespace

// The sign flips when the pet faces away from the clip's native side: 40 px at clipScale 1 and
// scale 0.5 gives 20 points, or -20 mirrored. The early return avoids a negative zero.
double Diz77LeapKit::EventFootOffset::mirroredOffset(bool facingLeft, double scale) const {
    if (rawDeltaX == 0) return 0;
    const double points = scale * clipScale * rawDeltaX;
    return facingLeft != nativeFacingLeft ? -points : points;
}

// Turns a random time between the two parameters into frames and counts back from lift-off. At 30
// fps and rate 1, 0.6 s is 18 frames, so a lift-off at 40 starts at 22; 0.3 s would start at 31
// and is pulled back to 28.
std::int64_t Diz77LeapKit::GuidedFullClip::anticipationStartFrame(double fps, const MacMotionParamsStore& params,
                                                                  RandomSource& random) const {
    double lo = params.value("jumpAnticipationMinSeconds");
    double hi = params.value("jumpAnticipationMaxSeconds");
    if (lo > hi) std::swap(lo, hi);
    const double u = random.nextUnit();
    const double playRate = clipmath::clampDouble(rate, 0.5, 2.5);
    // NaN is tested apart, since std::max(NaN, 1.0) yields NaN.
    const double frameRate = std::isnan(fps) ? 1.0 : std::max(fps, 1.0);
    const std::int64_t crouchFrames = clipmath::roundToInt((lo + (hi - lo) * u) * frameRate * playRate);

    const std::int64_t s = std::max<std::int64_t>(startFrame, 0);
    const std::int64_t lastStart = clipmath::satSub(liftoffFrame, kAnticipationLeadFrames);
    std::int64_t latest = pushoffStartFrame ? *pushoffStartFrame : std::max(s, lastStart);
    // A push-off frame can only move the limit earlier, and the clip's start wins over both when
    // there is too little room before lift-off.
    latest = std::max(std::min(latest, lastStart), s);
    return std::max(std::min(clipmath::satSub(liftoffFrame, crouchFrames), latest), s);
}

const Diz77LeapKit& Diz77LeapKit::procedural() {
    static const Diz77LeapKit kit = [] {
        Diz77LeapKit k;
        k.takeoffUp = CrouchTakeoff{0.26};
        k.takeoffDown = CrouchTakeoff{0.26};
        k.airUp = KeepCurrentAir{};
        k.airDown = KeepCurrentAir{};
        k.landingUp = SquashLanding{0.24};
        k.landingDown = SquashLanding{0.24};
        return k;
    }();
    return kit;
}

std::optional<GuidedFullClip> Diz77LeapKit::plan(const PlanRequest& request, const MacMotionParamsStore& params) const {
    const double L = std::max(request.bodyLength, 1.0);
    // At a body length of 100, a height difference under 35 points counts as too small.
    const double minOffset = request.bodyLength >= 1 ? 0.35 * request.bodyLength : 0.35;
    const bool facingLeft = request.facingLeft.value_or(request.dx && *request.dx < 0);
    const bool hasScale = request.scale && *request.scale > 0;
    const auto& dy = request.dy;

    // With height, scale and variants at hand, the nearest variant is returned however large its
    // error; lacking one of them, the small set's single clip serves.
    const auto firstLibraryUp = [&]() -> std::optional<GuidedFullClip> {
        if (request.kind != PetLeap::Kind::smallUp) return std::nullopt;
        const auto smallFull = [&]() { return smallUp ? smallUp->fullClip : std::nullopt; };
        if (!dy) return smallFull();
        if (-*dy < minOffset) return std::nullopt;
        if (smallUpVariants.empty() || !hasScale) return smallFull();
        std::vector<const GuidedFullClip*> all;
        for (const auto& v : smallUpVariants) all.push_back(&v);
        const auto best = nearestByReach(all, *dy, *request.scale);
        return best ? std::optional(*best->first) : std::nullopt;
    };
    const auto firstLibraryDown = [&]() -> std::optional<GuidedFullClip> {
        if (request.kind != PetLeap::Kind::stepDown) return std::nullopt;
        if (dy && *dy < minOffset) return std::nullopt;
        return stepDown ? stepDown->fullClip : std::nullopt;
    };

    // Once this holds, dy is present, which the dereferences below rely on.
    const bool secondLibrary =
        params.motionLibrary() == MotionLibraryVersion::v5 && dy && std::abs(*dy) >= minOffset;
    if (!secondLibrary) return request.goesUp ? firstLibraryUp() : firstLibraryDown();

    if (!request.goesUp) {
        if (v5DownVariants.empty()) return firstLibraryDown();
        const double drop = *dy / L;
        const auto keys = keysOf(v5DownVariants);
        // The catalog counts height upward, so a drop of 1.5 bodies is asked for as -1.5. Only
        // this first candidate is judged.
        const auto first = V5MotionCatalog::firstJumpCandidate(&keys, -drop);
        const auto found = first ? v5DownVariants.find(*first) : v5DownVariants.end();
        if (found == v5DownVariants.end()) return firstLibraryDown();
        const double reach = reachBodies(found->second, found->first, request.scale, L, drop);
        const double residual = std::abs(drop - reach);
        if (residual <= kFixedResidualBodies) {
            if (request.report) request.report({V5TierAttempt{found->first, true, format("ok:dy=%.3fb", residual)}});
            return found->second;
        }
        if (request.report)
            request.report({V5TierAttempt{found->first, false,
                                          format("dy=%.3fb>%.2fb", residual, kFixedResidualBodies)}});
        if (request.log)
            request.log(format("jump: v5 residual too large -> fallback v4 procedural arc "
                               "(clip=%s target=%.2f clip=%.2f residual=%.2f bodies)",
                               found->first.c_str(), drop, reach, residual));
        // A poor match ends in the procedural arc; only a missing variant leads back to the v4
        // step down.
        return std::nullopt;
    }

    if (!v5UpVariants.empty()) {
        const double rise = -*dy / L;
        const double limit = request.maxResidualBodies.value_or(kDefaultMaxResidualBodies);
        const auto keys = keysOf(v5UpVariants);
        std::vector<V5TierAttempt> attempts;
        // The first candidate that passes wins, even if a later one would land closer.
        for (const auto& id : V5MotionCatalog::jumpCandidates(&keys, rise)) {
            const auto found = v5UpVariants.find(id);
            if (found == v5UpVariants.end()) continue;
            const GuidedFullClip& variant = found->second;
            const double residual = std::abs(rise - reachBodies(variant, id, request.scale, L, rise));
            std::optional<std::string> selectedReason;
            if (residual > limit) {
                attempts.push_back({id, false, format("dy=%.3fb>%.2fb", residual, limit)});
            } else if (!request.dx || !hasScale) {
                selectedReason = format("ok:dy=%.3fb", residual);
            } else {
                // Compares the clip's landing point with the target. With L 100, scale 0.5, dx 90,
                // dy -150 and a clip ending 160 px right and 280 px up, the errors are 10 and -10
                // points, so d is 0.141 and passes 0.45.
                const double k = variant.endOffsetX.mirroredOffset(facingLeft, *request.scale);
                const double ex = *request.dx - k;
                const double ey = *dy - variant.endOffsetY * *request.scale;
                const double d = std::hypot(ex, ey) / L;
                if (d <= limit) selectedReason = format("ok:2d=%.3fb", d);
                else attempts.push_back({id, false, format("2d=%.3fb>%.2fb(dx=%.3fb,dy=%.3fb)", d, limit, ex / L, ey / L)});
            }
            if (selectedReason) {
                attempts.push_back({id, true, std::move(*selectedReason)});
                if (request.report) request.report(attempts);
                return variant;
            }
        }
        if (!attempts.empty()) {
            if (request.report) request.report(attempts);
            std::string tried;
            for (const auto& a : attempts) {
                if (!tried.empty()) tried += ',';
                tried += a.clipID + (a.selected ? "(" : "(skip:") + a.reason + ")";
            }
            if (request.log)
                request.log(format("jump: v5 residual too large -> fallback v4 procedural arc (target=%.2fb tried=[%s])",
                                   rise, tried.c_str()));
        }
    }

    // Small-variant rescue: the first library's small jumps of measured heights.
    if (request.allowsSmallVariants && !smallUpVariants.empty() && hasScale) {
        std::vector<const GuidedFullClip*> small;
        for (const auto& v : smallUpVariants)
            if (v.clip == "j0h" || v.clip == "j0m") small.push_back(&v);
        const auto best = nearestByReach(small, *dy, *request.scale);
        // The error is in points until divided by L: 25 points at L 100 is 0.25 body and passes,
        // 35 does not.
        if (best && best->second / L <= kFixedResidualBodies) return *best->first;
    }
    // Going on from here would accept the nearest v4 variant at any error, so a kit whose v5 jumps
    // all failed stops and flies the arc.
    if (!v5UpVariants.empty()) return std::nullopt;
    return firstLibraryUp();
}

double Diz77LeapKit::airBelowAnchorPair(bool goesUp, PetLeap::Kind kind) const {
    if (goesUp) return kind == PetLeap::Kind::smallUp && smallUp ? smallUp->airBelowAnchor : airUpBelowAnchor;
    return kind == PetLeap::Kind::stepDown && stepDown ? stepDown->airBelowAnchor : airDownBelowAnchor;
}

// Uses the same test as airBelowAnchorPair, so both values describe the same air entry; change the
// two together.
Diz77LeapKit::EventFootOffset Diz77LeapKit::airOffsetPair(bool goesUp, PetLeap::Kind kind) const {
    if (goesUp) return kind == PetLeap::Kind::smallUp && smallUp ? smallUp->airOffsetX : airUpOffsetX;
    return kind == PetLeap::Kind::stepDown && stepDown ? stepDown->airOffsetX : airDownOffsetX;
}

Diz77LeapKit Diz77LeapKit::forSkin(const PetMotionProfile& profile) const {
    if (profile.skinID == "builtin.77art" || profile.skinID == "builtin.77") return *this;
    Diz77LeapKit kit = *this;
    const auto adapt = [&](Landing& landing) {
        // Clip, hold and sink landings stay as they are. A squash becomes a sink for noBounce, or
        // takes the skin's own duration.
        if (!std::holds_alternative<SquashLanding>(landing)) return;
        switch (profile.landing.kind) {
            case PetLandingStyle::Kind::noBounce: landing = SinkLanding{1.5, 0.24}; break;
            case PetLandingStyle::Kind::squash: landing = SquashLanding{profile.landing.seconds}; break;
        }
    };
    adapt(kit.landingUp);
    adapt(kit.landingDown);
    return kit;
}

}  // namespace nappaw
