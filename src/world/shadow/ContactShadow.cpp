// The contact shadow under the pet's feet: the surface it stands on gives the target, sized by
// the clip's foot span; the drawn shadow eases toward it and snaps on a far jump.
#include <algorithm>
#include <cmath>

#include "clips/Diz77ClipCatalog.hpp"
#include "props/MacPropEnclosureClip.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/WorldHub.hpp"
#include "world/clips/FlowClips.hpp"
#include "world/falls/Falls.hpp"
#include "world/props/Props.hpp"
#include "world/shadow/ContactShadow.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;

namespace {

// The pet's centre stands this many bodies above its feet.
constexpr double kShadowFeetBelowCentreBodies = 0.44;
// Foot-span widths stay within these shares of the pet size.
constexpr double kMinFootSpanBodies = 0.4;
constexpr double kMaxFootSpanBodies = 0.95;
// A target farther than this is a new place: the shadow restarts there instead of sliding.
constexpr double kShadowSnapDistancePt = 40;
// Per 60 Hz frame the shadow closes this share's complement of the gap (0.78 stays).
constexpr double kShadowKeepPerFrame = 0.78;
// Frames of one step, so a stalled or very fast frame neither freezes nor overshoots.
constexpr double kMinShadowFrames = 0.1;
constexpr double kMaxShadowFrames = 6;
// Close enough to the target to let the motion loop stop.
constexpr double kShadowSettledPt = 0.25;

}  // namespace

ContactShadow::ContactShadow(WorldHub& hub) : hub_(hub) {}

bool ContactShadow::isContactShadowAirborne() const {
    const PlaygroundFallState& fall = hub_.fall();
    return hub_.fallsFamily().isMinimizePauseRunning() || hub_.locomotion().leap.has_value() ||
           (fall.fallHoldActive && !fall.fallLandUntil);
}

std::optional<DynamicContactShadow::Sample> ContactShadow::contactShadowTarget() const {
    const double s = hub_.petSize();
    const K kind = hub_.activity().value().kind;
    const bool contact = hub_.presenceFamily().isPetOnDesk() && !hub_.flowClipsFamily().isFlowOverlayCovering() &&
                         !isContactShadowAirborne() && !hub_.fallsFamily().isMinimizePauseRunning() &&
                         kind != K::windowHanging && kind != K::windowClimbingUp;
    Point p = hub_.petPos().value();
    const PlaygroundLocomotionState& locomotion = hub_.locomotion();
    if (locomotion.leapGuidedFullClip) p = p + locomotion.leapGuidedRenderedOffset;
    auto sample = DynamicContactShadow::sample(hub_.fallsFamily().fallLandingSurfaces(), contact, p.x,
                                               p.y + kShadowFeetBelowCentreBodies * s, s);
    if (!sample) return std::nullopt;

    const Diz77ClipStage& stage = hub_.clipStage();
    const auto head = stage.livePlayhead();
    const auto& catalog = stage.catalog();
    if (!head || !head->clip || !catalog) return sample;
    const Diz77ClipInfo* clip = catalog->clip(head->clip->id);
    if (!clip || !clip->footSpan || clip->footSpan->empty()) return sample;
    const auto& spans = *clip->footSpan;
    const auto last = static_cast<double>(spans.size() - 1);
    const auto i = static_cast<std::size_t>(std::clamp(std::round(head->frame), 0.0, last));
    const auto& manifest = catalog->manifest;
    if (!(manifest.sitHeight > 0)) return sample;
    const double width = clip->scale * s * (manifest.sitDisplayRatio / manifest.sitHeight) * spans[i];
    sample->width = std::min(std::max(width, kMinFootSpanBodies * s), kMaxFootSpanBodies * s);
    return sample;
}

void ContactShadow::updateContactShadow() { updateContactShadow(1.0 / 60); }

void ContactShadow::restartContactShadow() {
    forgetContactShadow();
    updateContactShadow();
}

void ContactShadow::forgetContactShadow() {
    contactShadowFilter_.hasSample = false;
    hub_.setSmoothedContactShadow(std::nullopt);
}

void ContactShadow::updateContactShadow(double dt) {
    const bool reduceMotion = hub_.isReduceMotion();
    const auto target = contactShadowTarget();
    auto& filter = contactShadowFilter_;
    if (!target || hub_.propsFamily().propEnclosureClip(reduceMotion, false)) {
        filter.hasSample = false;
        if (hub_.smoothedContactShadow().value()) hub_.setSmoothedContactShadow(std::nullopt);
        return;
    }
    if (reduceMotion || !filter.hasSample || std::abs(target->center.x - filter.centerX) > kShadowSnapDistancePt ||
        std::abs(target->center.y - filter.bottomY) > kShadowSnapDistancePt) {
        filter = {target->center.x, target->width, target->center.y, true};
    } else {
        const double frames = std::clamp(dt * 60, kMinShadowFrames, kMaxShadowFrames);
        const double k = 1 - std::pow(kShadowKeepPerFrame, frames);
        filter.spanWidth += (target->width - filter.spanWidth) * k;
        filter.centerX += (target->center.x - filter.centerX) * k;
        filter.bottomY += (target->center.y - filter.bottomY) * k;
    }
    DynamicContactShadow::Sample smoothed = *target;
    smoothed.center = {filter.centerX, filter.bottomY};
    smoothed.width = filter.spanWidth;
    hub_.setSmoothedContactShadow(smoothed);
}

bool ContactShadow::isContactShadowSettled() const {
    if (hub_.isReduceMotion() || !contactShadowFilter_.hasSample) return true;
    const auto target = contactShadowTarget();
    if (!target) return true;
    const auto& f = contactShadowFilter_;
    return std::abs(target->center.x - f.centerX) <= kShadowSettledPt &&
           std::abs(target->width - f.spanWidth) <= kShadowSettledPt &&
           std::abs(target->center.y - f.bottomY) <= kShadowSettledPt;
}

std::optional<DynamicContactShadow::Sample> ContactShadow::contactShadowSample() const {
    const auto target = contactShadowTarget();
    if (!target) return std::nullopt;
    if (hub_.isReduceMotion()) return target;
    if (const auto& smoothed = hub_.smoothedContactShadow().value()) return smoothed;
    return target;
}

}  // namespace nappaw
