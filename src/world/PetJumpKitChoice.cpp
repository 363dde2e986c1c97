/*
 * Builds the clips, frames and rates of a leap by starting from a kit that needs no clips and
 * replacing each part for which the library holds usable data. Clips come from the manifest by
 * motion slot or by ID; one with missing or out-of-range frames leaves its part as an earlier step
 * set it. Later steps of the build overwrite or read what earlier ones wrote, so their order
 * matters. Whole-jump clips pass one shared check before they enter the kit. Posture routes are
 * separate from the kit and turn graph edges into playable frame ranges.
 */
#include "world/PetJumpKitChoice.hpp"

#include <algorithm>
#include <array>

#include "characters/PetMotionProfile.hpp"
#include "clips/ClipMath.hpp"
#include "clips/Diz77ClipManifest.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/PostureTransitionRouter.hpp"
#include "motion/V5MotionCatalog.hpp"

namespace nappaw {

namespace {

using Kit = Diz77LeapKit;
using GuidedFullClip = Diz77LeapKit::GuidedFullClip;
using Curve = GuidedFullClip::Curve;

// The older library's legacy walk holds a mid-stride frame that serves as an air pose.
constexpr std::int64_t kLegacyAirFrame = 160;
// A falling take-off clip plays on through the air only with this many frames after lift-off.
constexpr std::int64_t kDownAirPlayFrames = 12;
// The hop landing "j3" carries the settle step only when it runs past this frame.
constexpr std::int64_t kHopLandMinFrames = 204;
// The settle step asks for more than 204 frames, so a landing clip that gets this far has at least
// 205 and this end stays within its length.
constexpr std::int64_t kHopLandDefaultEnd = 205;
// Lift-off frames before which a whole-jump clip gives the tree its push-off kick.
constexpr std::int64_t kTakeoffRecoilLeadFrames = 8;
// Caps a whole-jump clip's rate whatever the caller asks for. The rates passed by choose stay
// below it, the highest being 2.0 for the step down.
constexpr float kMaxGuidedRate = 2.5f;

// Defaults of the older library's small hop and step-down clips.
constexpr PetJumpKitChoice::SettleDefaults kSmallHopSettle{129, -30.4};
constexpr PetJumpKitChoice::SettleDefaults kStepDownSettle{144, -34.3};

constexpr std::array<std::string_view, 4> kUpVariantIDs = {"jump.up.s", "jump.up.m", "jump.up.l", "jump.big"};
constexpr std::array<std::string_view, 3> kDownVariantIDs = {"jump.down.s", "jump.down.m", "jump.down.l"};
// The order here is the order in which the variants enter the kit's list, ahead of the hop clip
// itself.
constexpr std::array<std::string_view, 2> kSmallUpVariantIDs = {"j0h", "j0m"};

// Keeps the offset in unscaled clip pixels and sends scale and native facing along with it, so
// that it can be mirrored and scaled later. A missing offset counts as 0.
Kit::EventFootOffset footOffset(std::optional<double> raw, const Diz77ClipInfo& clip) {
    return {raw.value_or(0), clip.scale, clip.nativeFacingLeft};
}

// A result proves that the clip pointer is not null and that the frame lies before the clip's end.
// The steps in choose rely on this when they dereference the clip right after the test.
std::optional<std::int64_t> usableTakeoff(const Diz77ClipInfo* clip) {
    if (!clip || !clip->takeoffFrame || *clip->takeoffFrame >= clip->frames) return std::nullopt;
    return clip->takeoffFrame;
}

// Narrows the exit frames to int and keeps "no exit list" apart from "an empty list". Negative
// frames all become -1, and huge ones stop at 2^30 instead of overflowing.
std::optional<std::vector<int>> intExits(const Diz77ClipInfo& clip) {
    if (!clip.exits) return std::nullopt;
    std::vector<int> out;
    out.reserve(clip.exits->size());
    for (const auto frame : *clip.exits) out.push_back(static_cast<int>(std::clamp<std::int64_t>(frame, -1, 1 << 30)));
    return out;
}

// Narrows a frame count without overflow: negative values become 0, values above 2^30 become 2^30.
int asInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, 1 << 30)); }

}  // namespace

// Holds references only, so the manifest, the parameters and the notes must outlive this object.
PetJumpKitChoice::PetJumpKitChoice(const Diz77ClipManifest& manifest, const MacMotionParamsStore& params,
                                   V5FallbackNoteSet& notes)
    : manifest_(manifest), params_(params), notes_(notes) {}

// The v5 setting alone is not enough: with no v5 clip available, the routes and the size variants
// stay off as if the older library were chosen.
bool PetJumpKitChoice::usesNewerLibrary() const {
    return params_.motionLibrary() == MotionLibraryVersion::v5 && !manifest_.v5AvailableIDs.empty();
}

const Diz77ClipInfo* PetJumpKitChoice::slotClip(PetMotionSlot slot, std::optional<std::string_view> fallbackID) const {
    const Diz77ClipInfo* clip = manifest_.resolvedClip(slot, params_, notes_);
    // Only a newer clip lacking a take-off frame is swapped. A slot that resolves to nothing stays
    // null, and the fallback lookup can itself yield null, so callers must test the result.
    if (clip && fallbackID && clip->isV5 && !clip->takeoffFrame) return manifest_.clip(*fallbackID);
    return clip;
}

std::optional<PetJumpKitChoice::GuidedFullClip::SettleStep> PetJumpKitChoice::hopSettleStep(
    const Diz77ClipInfo& clip, SettleDefaults defaults) const {
    // Only the two classic hops continue into the landing clip, and only when they don't already
    // end in a sit.
    if ((clip.id != "j0a" && clip.id != "j0b") || clip.endsInSit) return std::nullopt;
    const Diz77ClipInfo* land = slotClip(PetMotionSlot::jumpLand, std::nullopt);
    if (!land || land->id != "j3" || land->frames <= kHopLandMinFrames) return std::nullopt;
    // The hop clip names the frame at which the landing clip is entered, so this start counts in
    // the landing clip's frames, not the hop's.
    const std::int64_t start = clip.settleStartFrame.value_or(defaults.startFrame);
    std::int64_t end = kHopLandDefaultEnd;
    // The landing's own end is used only when it lies after the start and within the clip. With
    // start 129 and 210 frames, an end of 180 is taken, while 120 or 220 leaves the default 205.
    if (land->landEndFrame && start < *land->landEndFrame && *land->landEndFrame <= land->frames) {
        end = *land->landEndFrame;
    }
    // A start named by the clip can lie at or past the end, for example 205 against the default
    // 205; an empty range gives no settle step.
    if (!(start < end)) return std::nullopt;
    return GuidedFullClip::SettleStep{
        .clip = land->id,
        .startFrame = start,
        .endFrame = end,
        .rate = 1.45f,
        .startOffsetX = {clip.settleStartOffsetX.value_or(defaults.startOffsetX), land->scale, land->nativeFacingLeft},
    };
}

// Turns a clip into a whole-jump entry, or gives none when its end data is incomplete. Frames
// named by the clip win over the defaults passed in, so the defaults matter only for clips that
// carry no such data.
std::optional<GuidedFullClip> PetJumpKitChoice::guidedFullClipFromClip(const Diz77ClipInfo& clip, Curve curve,
                                                                       std::int64_t defaultStart,
                                                                       std::int64_t defaultLiftoff,
                                                                       std::int64_t defaultTouchdown,
                                                                       std::optional<SettleDefaults> settle,
                                                                       double rate) const {
    // The end frame and both end offsets are needed together, as they tell where the foot is when
    // the clip stops.
    if (!clip.fullEndFrame || !clip.fullEndOffsetX || !clip.fullEndOffsetY || *clip.fullEndFrame > clip.frames) {
        return std::nullopt;
    }
    std::int64_t end = *clip.fullEndFrame;
    // A newer clip that ends in a sit stops at the last settled frame. The settled end is a bound
    // one past that frame, so 90 against a full end of 95 gives 89; a settled end of 0 stays 0
    // rather than becoming -1.
    if (clip.isV5 && clip.endsInSit) {
        const int settled = V5MotionCatalog::settledEndFrame(clip.id, asInt(clip.frames), intExits(clip));
        end = settled == 0 ? 0 : std::min<std::int64_t>(settled - 1, end);
    }
    const std::int64_t liftoff = clip.liftoffFrame.value_or(defaultLiftoff);
    const std::int64_t touchdown = clip.touchdownFrame.value_or(defaultTouchdown);
    // The touchdown must be part of what is played. This test comes after the sit adjustment
    // because that can move the end forward past the touchdown.
    if (end < touchdown) return std::nullopt;

    GuidedFullClip guided;
    guided.clip = clip.id;
    guided.startFrame = clip.takeoffStartFrame.value_or(defaultStart);
    guided.endFrame = end;
    guided.rate = std::min(static_cast<float>(rate), kMaxGuidedRate);
    guided.endOffsetX = footOffset(clip.fullEndOffsetX, clip);
    // The vertical offset is scaled at once, unlike the horizontal one, which still carries its
    // scale and facing.
    guided.endOffsetY = *clip.fullEndOffsetY * clip.scale;
    guided.curve = curve;
    if (settle) guided.settleStep = hopSettleStep(clip, *settle);
    // The push-off kick comes 8 frames before lift-off: 152 gives 144, and a lift-off at frame 5
    // gives 0 instead of a negative frame.
    guided.takeoffRecoilFrame = static_cast<double>(std::max<std::int64_t>(liftoff - kTakeoffRecoilLeadFrames, 0));
    guided.landRecoilFrame = static_cast<double>(touchdown);
    guided.liftoffFrame = liftoff;
    guided.touchdownFrame = touchdown;
    guided.crouchStartFrame = clip.crouchStartFrame;
    guided.pushoffStartFrame = clip.pushoffStartFrame;
    guided.footTrack = clip.footTrack;
    guided.clipScale = clip.scale;
    guided.endsInSit = clip.endsInSit;
    return guided;
}

std::optional<GuidedFullClip> PetJumpKitChoice::smallUpVariant(std::string_view id) const {
    const Diz77ClipInfo* clip = manifest_.clip(id);
    if (!clip) return std::nullopt;
    // The take-off frame stands in for the lift-off, and the touchdown is assumed 35 frames later.
    // Without data that is 70 and 105; a clip of 100 frames lowers the second to 99, its last
    // frame.
    const std::int64_t liftoff = clip->takeoffFrame.value_or(70);
    return guidedFullClipFromClip(*clip, Curve::climbUp, 0, liftoff, std::min(liftoff + 35, clip->frames - 1),
                                  kSmallHopSettle, 1.25);
}

// Fills the kit in numbered steps over the procedural base. Each return goes through forSkin, so
// the skin's landing is applied with and without clips.
Diz77LeapKit PetJumpKitChoice::choose(bool useClips, const PetMotionProfile& profile) const {
    Diz77LeapKit kit = Diz77LeapKit::procedural();
    if (!useClips) return kit.forSkin(profile);

    // 1. The legacy walk's air pose.
    const Diz77ClipInfo* legacy = slotClip(PetMotionSlot::walkLegacy, std::nullopt);
    // Frame 160 exists only in a clip of at least 161 frames. Both directions get this pose first;
    // the leap steps below replace it when their own clips are usable.
    if (legacy && legacy->frames > kLegacyAirFrame) {
        kit.airUp = Kit::StillAir{legacy->id, kLegacyAirFrame};
        kit.airDown = Kit::StillAir{legacy->id, kLegacyAirFrame};
    }

    // 2. The big leap up.
    const Diz77ClipInfo* bigUp = slotClip(PetMotionSlot::jumpBigUp, "j1");
    if (const auto t = usableTakeoff(bigUp)) {
        kit.takeoffUp = Kit::ClipTakeoff{bigUp->id, *t, 1.15f, bigUp->takeoffStartFrame.value_or(0)};
        // The air pose holds the very frame named as the take-off frame, so the picture doesn't
        // change between the two phases.
        kit.airUp = Kit::StillAir{bigUp->id, *t};
        kit.airUpBelowAnchor = bigUp->holdBottomBelowFoot.value_or(0) * bigUp->scale;
        kit.airUpOffsetX = footOffset(bigUp->takeoffFootOffsetX, *bigUp);
    }

    // 3. The leap down.
    const Diz77ClipInfo* down = slotClip(PetMotionSlot::jumpDown, "j2");
    if (const auto t = usableTakeoff(down)) {
        kit.takeoffDown = Kit::ClipTakeoff{down->id, *t, 1.6f, down->takeoffStartFrame.value_or(0)};
        // With a take-off at frame 40, a clip of 53 frames plays on through the air, while one of
        // 52 holds frame 40.
        if (*t + kDownAirPlayFrames < down->frames) {
            kit.airDown = Kit::PlayAir{down->id, *t, down->frames, 1.5f};
        } else {
            kit.airDown = Kit::StillAir{down->id, *t};
        }
        kit.airDownBelowAnchor = down->holdBottomBelowFoot.value_or(0) * down->scale;
        kit.airDownOffsetX = footOffset(down->takeoffFootOffsetX, *down);
    } else if (std::holds_alternative<Kit::ClipTakeoff>(kit.takeoffUp)) {
        // Without a usable falling clip, the rising take-off serves both directions, but only if
        // step 2 really found a clip. The falling air pose stays as it was.
        kit.takeoffDown = kit.takeoffUp;
    }

    // 4. The landing.
    const Diz77ClipInfo* land = slotClip(PetMotionSlot::jumpLand, std::nullopt);
    if (land && land->landFrame && *land->landFrame < land->frames) {
        const std::int64_t f = *land->landFrame;
        std::optional<std::int64_t> end;
        // An end that is not after the contact frame, or that exceeds the clip, is dropped and the
        // landing is stored without one.
        if (land->landEndFrame && f < *land->landEndFrame && *land->landEndFrame <= land->frames) {
            end = land->landEndFrame;
        }
        kit.landingUp = Kit::ClipLanding{land->id, f, end, 1.25f};
        kit.landingDown = kit.landingUp;
        kit.landingUpOffsetX = footOffset(land->landContactOffsetX, *land);
        kit.landingDownOffsetX = kit.landingUpOffsetX;
        const bool servesAsAir = land->id == "j06" || (legacy && land->id == legacy->id);
        // When the landing clip can double as an air pose, the fall holds its first frame, so the
        // landing starts from the same clip. A falling clip that plays on through the air is left
        // alone. This needs the air pose from steps 1 and 3 to be settled already.
        if (std::holds_alternative<Kit::StillAir>(kit.airDown) && servesAsAir) {
            kit.airDown = Kit::StillAir{land->id, 0};
            kit.airDownBelowAnchor = land->holdBottomBelowFoot.value_or(0) * land->scale;
            kit.airDownOffsetX = footOffset(land->landContactOffsetX, *land);
        }
    }

    // 5. The small hop up.
    const Diz77ClipInfo* hop = slotClip(PetMotionSlot::jumpSmallUp, "j0a");
    if (const auto t = usableTakeoff(hop)) {
        // May be empty while the hop itself is usable: the set then still has its take-off and air
        // pose, just no whole-jump clip.
        const auto guided = guidedFullClipFromClip(*hop, Curve::climbUp, 30, 152, 174, kSmallHopSettle, 1.45);
        kit.smallUp = Kit::KindSet{
            .takeoff = Kit::ClipTakeoff{hop->id, *t, 1.35f, hop->takeoffStartFrame.value_or(0)},
            .air = Kit::StillAir{hop->id, *t},
            .airBelowAnchor = hop->holdBottomBelowFoot.value_or(0) * hop->scale,
            .airOffsetX = footOffset(hop->takeoffFootOffsetX, *hop),
            .fullClip = guided,
        };
        // The classic variants join only the classic hop; when the slot resolves to another clip,
        // that clip is the sole entry in the list.
        if (hop->id == "j0a") {
            for (const auto id : kSmallUpVariantIDs) {
                if (auto variant = smallUpVariant(id)) kit.smallUpVariants.push_back(std::move(*variant));
            }
        }
        if (guided) kit.smallUpVariants.push_back(*guided);
    }

    // 6. The step down.
    const Diz77ClipInfo* stepDown = slotClip(PetMotionSlot::jumpStepDown, "j0b");
    if (const auto t = usableTakeoff(stepDown)) {
        kit.stepDown = Kit::KindSet{
            .takeoff = Kit::ClipTakeoff{stepDown->id, *t, 1.0f, 0},
            .air = Kit::StillAir{stepDown->id, *t},
            .airBelowAnchor = stepDown->holdBottomBelowFoot.value_or(0) * stepDown->scale,
            .airOffsetX = footOffset(stepDown->takeoffFootOffsetX, *stepDown),
            .fullClip = guidedFullClipFromClip(*stepDown, Curve::stepDown, 15, 60, 112, kStepDownSettle, 2.0),
        };
    }

    // 7. The newer library's whole jumps by size.
    if (usesNewerLibrary()) {
        const auto addVariants = [&](const auto& ids, Curve curve, std::int64_t touchdownCap,
                                     Diz77LeapKit::VariantMap& into) {
            for (const auto id : ids) {
                const Diz77ClipInfo* clip = manifest_.clip(id);
                // A clip must be marked as v5 and also be listed as available; being known to the
                // manifest is not enough.
                if (!clip || !clip->isV5 || !manifest_.v5AvailableIDs.contains(id)) continue;
                // A clip's target rate is held between 0.8 and 1.25, so 1.6 plays at 1.25; without
                // one the rate is 1.
                const double rate = clipmath::clampDouble(clip->targetRate.value_or(1), 0.8, 1.25);
                // The assumed touchdown is the cap or the last frame, whichever is earlier: with a
                // cap of 45, a clip of 60 frames gives 45 and one of 40 gives 39.
                auto guided = guidedFullClipFromClip(*clip, curve, clip->activeStart.value_or(0), 18,
                                                     std::min(clip->frames - 1, touchdownCap), std::nullopt, rate);
                if (guided) into.emplace(std::string(id), std::move(*guided));
            }
        };
        addVariants(kUpVariantIDs, Curve::climbUp, 45, kit.v5UpVariants);
        addVariants(kDownVariantIDs, Curve::stepDown, 40, kit.v5DownVariants);
    }

    // 8. The small-up variants on their own.
    if (kit.smallUpVariants.empty()) {
        for (const auto id : kSmallUpVariantIDs) {
            if (auto variant = smallUpVariant(id)) kit.smallUpVariants.push_back(std::move(*variant));
        }
    }

    // 10. The skin's own landing.
    return kit.forSkin(profile);
}

std::vector<PetLeapRouteStep> PetJumpKitChoice::resolveRouteSteps(const std::vector<MotionGraphEdge>& route) const {
    std::vector<PetLeapRouteStep> steps;
    for (const auto& edge : route) {
        const Diz77ClipInfo* clip = manifest_.clip(edge.clipID);
        if (!clip) continue;
        const std::int64_t start = clip->activeStart.value_or(0);
        // The active end is the last frame shown, so one is added to get an exclusive bound: 39 in
        // a clip of 60 gives 40, and no active end gives 60.
        std::int64_t end = std::min(clip->activeEnd.value_or(clip->frames - 1) + 1, clip->frames);
        end = V5MotionCatalog::settledEndFrame(clip->id, asInt(end), intExits(*clip));
        // The end is kept at least one past the start, so a step never has an empty range even if
        // the settled end falls at or before the start.
        steps.push_back({.clipID = clip->id,
                         .startFrame = start,
                         .endFrame = std::max(end, start + 1),
                         .rate = V5MotionCatalog::targetRate(clip->id, clip->targetRate, edge.targetRate),
                         .facingLeft = edge.mirrorHorizontal});
    }
    return steps;
}

std::vector<PetLeapRouteStep> PetJumpKitChoice::resolveAll(const std::vector<MotionGraphEdge>& route) const {
    auto steps = resolveRouteSteps(route);
    // A step is dropped only when its clip is missing, so equal sizes mean that the whole route
    // resolved. A partial route would leave the pet in a pose the next clip doesn't start from.
    if (steps.size() != route.size()) return {};
    return steps;
}

std::vector<PetLeapRouteStep> PetJumpKitChoice::crouchRouteSteps(MotionHub hub, bool facingLeft, bool leapFacingLeft,
                                                                 const V5PendingReviewSwitch& pendingReview,
                                                                 bool reduceMotion) const {
    if (!usesNewerLibrary()) return {};
    return resolveAll(PostureTransitionRouter::crouchRoute(hub, facingLeft, leapFacingLeft,
                                                           &manifest_.v5AvailableIDs, pendingReview,
                                                           reduceMotion ? RouteMotion::reduced : RouteMotion::full));
}

std::vector<PetLeapRouteStep> PetJumpKitChoice::standRouteSteps(MotionHub hub, bool facingLeft, bool leapFacingLeft,
                                                                const V5PendingReviewSwitch& pendingReview,
                                                                bool reduceMotion) const {
    // Reduced motion skips the stand route entirely, whereas the crouch route is asked for in its
    // reduced form.
    if (!usesNewerLibrary() || reduceMotion) return {};
    return resolveAll(PostureTransitionRouter::standRoute(hub, facingLeft, leapFacingLeft, &manifest_.v5AvailableIDs,
                                                          pendingReview, RouteMotion::full));
}

std::vector<PetLeapRouteStep> PetJumpKitChoice::sitRouteSteps(MotionHub hub, const V5PendingReviewSwitch& pendingReview,
                                                              bool reduceMotion) const {
    if (!usesNewerLibrary()) return {};
    // Passes no set of available IDs, unlike the two routes above, so missing clips are filtered
    // out afterwards in resolveRouteSteps.
    return resolveRouteSteps(PostureTransitionRouter::route(hub, MotionHub::sit, nullptr, pendingReview,
                                                            reduceMotion ? RouteMotion::reduced : RouteMotion::full,
                                                            PostureTransitionRouter::defaultEdges()));
}

}  // namespace nappaw
