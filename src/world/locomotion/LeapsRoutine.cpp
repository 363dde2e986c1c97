// The start of every leap: stepping stones, the kind of leap, the jump kit, a whole-jump clip
// or the procedural arc, and the first clips.
#include <algorithm>
#include <cmath>

#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "characters/PetMotionProfile.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundMarkText.hpp"
#include "world/WorldHub.hpp"
#include "world/locomotion/Leaps.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using Kit = Diz77LeapKit;
using GuidedFullClip = Diz77LeapKit::GuidedFullClip;
using PlanKind = Diz77ClipPlan::Kind;

// Targets closer than this are not worth a leap (points).
constexpr double kMinLeapDistancePt = 12;
// Smaller y is higher here. A target must lie more than this far above the start before its
// sideways distance can call for a stepping stone.
constexpr double kUpThresholdPt = 4;
// Below this rise or drop (bodies) a leap is flat: no clips, an instant landing.
constexpr double kFlatLeapBodies = 0.35;
// How far a whole-jump clip may miss the target (bodies) before it is not used.
constexpr double kVaultResidualBodies = 0.65;
// Applies to rising leaps without a vault plan.
constexpr double kUpResidualBodies = 0.45;
// Applies to falling leaps without a vault plan. The clip request carries no limit for a fall, so
// the check after planning is the one that uses it.
constexpr double kDownResidualBodies = 0.3;
// A procedural air offset of the newer clips stays this small (bodies, share of the leap).
constexpr double kMaxAirOffsetBodies = 0.25;
// The smaller of this share and the body limit above wins.
constexpr double kMaxAirOffsetShare = 0.35;
// A falling leap rides above its landing point at most this share of the drop.
constexpr double kMaxLandingLiftShare = 0.8;
// The fps assumed for a clip the catalog does not hold.
constexpr double kDefaultClipFps = 60;
// Caps the playback rate of whole-jump clips and their settle steps; vaults have a narrower range
// of their own.
constexpr float kMaxGuidedRate = 2.5f;

// Accepts the bounds in either order, so a minimum set above its maximum still gives a value
// between the two. With 0.2, 0.6 and a unit draw of 0.5 the result is 0.4.
double drawBetween(RandomSource& random, double a, double b) {
    if (b < a) std::swap(a, b);
    return a + (b - a) * random.nextUnit();
}

Diz77ClipStep makeStep(std::string clip, std::int64_t start, std::optional<std::int64_t> end, float rate) {
    Diz77ClipStep step;
    step.clip = std::move(clip);
    step.startFrame = start;
    step.endFrame = end;
    step.loops = false;
    step.rate = rate;
    step.reverse = false;
    return step;
}

const char* curveWord(GuidedFullClip::Curve curve) {
    switch (curve) {
        case GuidedFullClip::Curve::climbUp: return "小跳上";
        case GuidedFullClip::Curve::stepDown: return "迈下";
    }
    return "小跳上";
}

}  // namespace

// Moves the pet to a handoff point that is still pending and clears the rendered offset along with
// it. With nothing pending it does nothing, so paths without a whole-jump clip can call it
// unconditionally. The point is copied first because the reset destroys it.
void Leaps::placeAtPendingHandoff() {
    if (!hub_.locomotion().pendingGuidedHandoffTarget) return;
    const Point handoff = *hub_.locomotion().pendingGuidedHandoffTarget;
    hub_.locomotion().pendingGuidedHandoffTarget.reset();
    hub_.stopPlannedClips();
    hub_.setPetPos(handoff);
    hub_.locomotion().leapGuidedRenderedOffset = {};
}

// The point is captured by value and stays fixed, unlike tree spots and stones, which are worked
// out on each call.
bool Leaps::startLeapTo(Point target) {
    return startJump(false, std::nullopt, [target]() -> std::optional<Point> { return target; });
}

// Plans one leap and starts it. False means the leap was refused in step 2; past that point the
// result is true even if a clip request fails, because the procedural arc can carry the leap.
// Callers set the activity and leapMayGiveUpRestore beforehand, as both are read here.
bool Leaps::startJump(bool endsHanging, std::optional<MacPropVaultPlan> vaultPlan, LeapTarget target) {
    auto& L = hub_.locomotion();
    const auto& params = hub_.services().params;
    const double body = hub_.petSize();
    const double unit = std::max(body, 1.0);
    const bool v5 = params.motionLibrary() == MotionLibraryVersion::v5;

    // 1, 2. Start, or no leap at all.
    L.leapEndsHanging = endsHanging;
    // A pending handoff point takes precedence over petPos, so distances are measured from where
    // placeAtPendingHandoff would put the pet.
    const Point start = L.pendingGuidedHandoffTarget.value_or(hub_.petPos().value());
    const std::optional<Point> asked = target ? target() : std::nullopt;
    // The missing-target test must precede the distance test, which dereferences it. Even a
    // refused leap settles the pending handoff, so the pet does not stay between two positions.
    if (hub_.isReduceMotion() || !asked || std::hypot(asked->x - start.x, asked->y - start.y) < kMinLeapDistancePt) {
        placeAtPendingHandoff();
        L.leapEndsHanging = false;
        return false;
    }

    // 3. Stepping stones.
    L.leapFinalTarget = nullptr;
    // Both start as the real destination and are changed together if a stone is taken.
    LeapTarget leapTarget = target;
    Point to = *asked;
    if (!vaultPlan) {
        const double maxRise = params.value("maxLeapRiseBodies") * body;
        const double maxDX = maxLeapDX(start.y, to.y);
        std::optional<LeapTarget> stone;
        const char* reason = nullptr;
        // With a maximum rise of 300 and a start at y 800, a target at y 450 rises 350 and needs a
        // stone. A target within that height still needs one when it lies above the start and
        // farther sideways than maxLeapDX allows.
        if (start.y - to.y > maxRise || (to.y < start.y - kUpThresholdPt && std::abs(to.x - start.x) > maxDX)) {
            stone = steppingStone(start.x, start.y, to.x, to.y);
            reason = "跳太高 / 太远 → 先跳到垫脚 (";
        } else if (to.y - start.y > maxRise) {
            stone = middleStoneForDrop(start.x, start.y, to.y);
            reason = "往下跳太高 → 先迈下中层垫脚 (";
        }
        if (stone) {
            // The stone is resolved right away. If it yields no point, the leap heads straight for
            // the original target.
            if (const auto point = (*stone)()) {
                hub_.eventLog().append(std::string(reason) + std::to_string(static_cast<long long>(std::trunc(point->x))) +
                                  ", " + std::to_string(static_cast<long long>(std::trunc(point->y))) + ")");
                // The real destination is kept for afterwards while this leap aims at the stone. A
                // non-null final target also selects the stepping-stone pause in step 6.
                L.leapFinalTarget = target;
                leapTarget = *stone;
                to = *point;
            }
        }
    }
    // Measured to the stone if one was taken. A negative dy means up.
    const double dx = to.x - start.x;
    const double dy = to.y - start.y;

    // 4. The kind of leap.
    const bool treeHop = !vaultPlan && isCatTreeLevelHop(start, to);
    // A vault's direction decides between up and down, whatever the two points say: enter counts
    // as up.
    std::optional<bool> goesUpOverride;
    if (vaultPlan) goesUpOverride = vaultPlan->direction == MacPropVaultDirection::enter;
    PetLeap leap = PetLeap::plan(start, to, body, goesUpOverride,
                                 treeHop || vaultPlan ? PetLeap::Sizing::smallOnly : PetLeap::Sizing::any,
                                 hub_.facingLeft().value(), params, hub_.services().random);
    const bool goesUp = leap.goesUp;

    // 5. Vault and flat leaps.
    double vertical = dy;
    bool flat = false;
    if (vaultPlan) {
        // The vault's own jump height replaces dy when a clip is matched. Entering with a height
        // of 80 gives -80, leaving gives 80.
        vertical = goesUp ? -vaultPlan->effectiveJumpHeightPt : vaultPlan->effectiveJumpHeightPt;
        leap.vaultApexY = vaultPlan->apexPetCenterY;
    } else {
        // With a body of 100, a height difference of 34 is flat and one of 35 is not. Vaults skip
        // this test and are never flat.
        flat = std::abs(dy) < kFlatLeapBodies * body;
    }

    // 6. Kit and timings.
    const auto& catalog = *hub_.clipStage().catalog();
    // A flat leap asks for a kit without catalog clips even when the stage could play them.
    Diz77LeapKit kit = chooseJumpClip(catalog, hub_.canPlayCatalogClips() && !flat, hub_.petProfile());
    // For these two skins both landings of a flat leap become a squash with value 0, so the
    // direction chosen by the plan makes no difference.
    if (flat && (catalog.skinID == "builtin.77art" || catalog.skinID == "builtin.77")) {
        kit.landingUp = Kit::SquashLanding{0};
        kit.landingDown = Kit::SquashLanding{0};
    }
    // This stores a copy. A later change to the local kit has to be stored again, as step 10 does.
    L.leapKit = kit;
    const Kit::Landing& landing = goesUp ? kit.landingUp : kit.landingDown;
    if (const auto* sink = std::get_if<Kit::SinkLanding>(&landing)) leap.landingSink = sink->points;
    leap.allowProceduralSquash = hub_.petProfile().settleSquash;
    // Landing on a stone draws its pause from the stepping-stone range, landing on the real
    // destination from the settle range.
    leap.settleSeconds = L.leapFinalTarget
                             ? drawBetween(hub_.services().random, params.value("stepStoneGapMinSeconds"),
                                           params.value("stepStoneGapMaxSeconds"))
                             : drawBetween(hub_.services().random, params.value("landSettleMinSeconds"),
                                           params.value("landSettleMaxSeconds"));
    leap.mayGiveUp = L.leapMayGiveUpRestore.has_value();
    if (hub_.activity().value().kind == K::jumpingToWindow && leap.kind == PetLeap::Kind::bigUp) {
        leap.rescaleLookForWindow(params);
    }
    const double k = hub_.pointsPerClipPixel();
    // Cleared first so that a falling leap does not inherit the lift of an earlier rising one.
    pendingTakeoffLift_ = 0;
    if (goesUp) {
        pendingTakeoffLift_ = k * kit.airBelowAnchorPair(true, leap.kind);
    } else {
        // For a drop of 100 points and an air pose 95 below its anchor, the lift is held to 80.
        // When dy is negative the cap is 0, and so is the lift.
        leap.liftAtLanding = std::max(0.0, std::min(kMaxLandingLiftShare * std::max(dy, 0.0),
                                                    k * kit.airBelowAnchorPair(false, leap.kind)));
    }

    // 7. Foot offsets.
    leap.airFootOffsetX = kit.airOffsetPair(goesUp, leap.kind).mirroredOffset(leap.facingLeft, k);
    // Kit offsets are in clip pixels: k turns them into points, and the leap's facing decides the
    // mirroring.
    const auto& landingOffset = goesUp ? kit.landingUpOffsetX : kit.landingDownOffsetX;
    leap.landContactOffsetX = landingOffset.mirroredOffset(leap.facingLeft, k);

    // 8. The posture the pet shows now.
    const auto& plan = hub_.clipStage().activePlan();
    std::optional<std::string> shownClip;
    // The frame on screen is the best evidence of the posture. Without one, the last step of the
    // active plan stands in, and with neither the hub is derived from the flags alone.
    if (const auto head = hub_.clipStage().visiblePlayhead()) {
        shownClip = head->clipID;
    } else if (plan && !plan->steps.empty()) {
        shownClip = plan->steps.back().clip;
    }
    // Any one of the three signs is enough: the plan, the character state or the presence.
    const bool dozes = (plan && plan->kind == PlanKind::doze) || hub_.director().state().value() == CharacterState::dozing ||
                       hub_.director().presence().value() == PelkoPresence::dozing;
    // This posture decides which preparation steps must run before a whole-jump clip can begin.
    const MotionHub hub = Diz77PostureClips::hubForClip(
        shownClip ? std::optional<std::string_view>(*shownClip) : std::nullopt,
        {.standing = plan && plan->kind == PlanKind::locomotion && !plan->endsInSit,
         .facingLeft = hub_.facingLeft().value(),
         .dozing = dozes,
         .lying = hub_.activeWindowPerch().has_value()});

    // 9. A whole-jump clip.
    std::optional<GuidedFullClip> guided;
    std::vector<PetLeapRouteStep> preparation;
    std::map<std::string, bool, std::less<>> preparationFacings;
    std::int64_t guidedStart = 0;
    if (!endsHanging) {
        // A vault has the widest limit in both directions; otherwise the limit depends on whether
        // the leap rises or falls.
        const double limit = vaultPlan ? kVaultResidualBodies : goesUp ? kUpResidualBodies : kDownResidualBodies;
        std::weak_ptr<const void> world = hub_.lifetime();
        Kit::PlanRequest request{
            .goesUp = goesUp,
            .kind = leap.kind,
            .dy = vertical,
            .dx = goesUp ? std::optional<double>(dx) : std::nullopt,
            .bodyLength = body,
            .facingLeft = leap.facingLeft,
            .scale = k,
            .maxResidualBodies = goesUp ? std::optional<double>(limit) : std::nullopt,
            .allowsSmallVariants = treeHop,
            .log = [this, world](std::string_view line) {
                // The lifetime handle is checked before hub_ is touched, and the view is copied
                // into a string for the log.
                if (auto alive = world.lock()) hub_.eventLog().append(std::string(line));
            },
            .report = {},
        };
        guided = kit.plan(request, params);
        if (guided) {
            // The catalog may not hold the clip. newerClip is then false, which also guards the
            // info-> reads further down.
            const Diz77ClipInfo* info = catalog.clip(guided->clip);
            const bool newerClip = info && info->isV5;
            // Only an older climbing clip outside the v5 library gets a start frame computed from
            // params and the random source. The others start at the frame the plan gives.
            if (guided->curve == GuidedFullClip::Curve::climbUp && !newerClip && !v5) {
                guidedStart = guided->anticipationStartFrame(info ? info->fps : kDefaultClipFps, params,
                                                             hub_.services().random);
            } else {
                guidedStart = guided->startFrame;
            }
            // E and H are the travel the clip itself ends with, in points. The residual is what
            // remains to the target, in bodies. With body 100, dx 120, E 100, vertical -90 and H
            // -60, rx is 0.2, ry is -0.3 and mag is about 0.36, inside the rising limit of 0.45.
            const double E = guided->endOffsetX.mirroredOffset(leap.facingLeft, k);
            const double H = guided->endOffsetY * k;
            const double rx = (dx - E) / unit;
            const double ry = (vertical - H) / unit;
            const double mag = std::hypot(rx, ry);
            if (mag > limit) {
                // An older clip that misses by too much is logged but still used.
                if (!newerClip) {
                    hub_.eventLog().append(markText("jump: residual too large (clip=%s rx=%.2f ry=%.2f mag=%.2f bodies)",
                                               guided->clip.c_str(), rx, ry, mag));
                } else {
                    hub_.eventLog().append(markText("jump: v5 residual too large -> fallback v4 procedural arc "
                                               "(clip=%s rx=%.2f ry=%.2f mag=%.2f bodies)",
                                               guided->clip.c_str(), rx, ry, mag));
                    // A newer clip is dropped instead, which sends the leap through the procedural
                    // branch of step 10.
                    guided.reset();
                }
            }
            // The route must bring the pet into the clip's first pose. An empty route is accepted
            // for a standing start, but for a crouching one it drops the clip, since the pet is
            // not crouching yet.
            if (guided && newerClip && info->startHub == MotionHub::standR) {
                preparation = standRouteSteps(hub, hub_.facingLeft().value(), leap.facingLeft);
            } else if (guided && newerClip && info->startHub == MotionHub::crouch && hub != MotionHub::crouch) {
                preparation = crouchRouteSteps(hub, hub_.facingLeft().value(), leap.facingLeft);
                if (preparation.empty()) guided.reset();
            } else if (guided && !newerClip && guided->curve == GuidedFullClip::Curve::climbUp &&
                       hub != MotionHub::sit) {
                preparation = sitRouteSteps(hub);
            }
            // emplace keeps the first facing if a clip ID occurs twice in the route.
            for (const auto& step : preparation) preparationFacings.emplace(step.clipID, step.facingLeft);
        }
    }

    // 10. Procedural leap extras.
    if (!guided) {
        // The procedural arc moves the pet from its actual position, so the handoff that start was
        // measured from has to be applied now.
        placeAtPendingHandoff();
        if (v5) {
            // A falling procedural leap in v5 gives up the step-down variant and takes its lift
            // from the general downward air pose. The changed kit is stored again because
            // L.leapKit is a copy.
            if (!goesUp) {
                kit.stepDown.reset();
                L.leapKit = kit;
                leap.liftAtLanding =
                    std::max(0.0, std::min(kMaxLandingLiftShare * std::max(dy, 0.0), k * kit.airDownBelowAnchor));
            }
            // With body 100 and dx 40 the limits are 25 and 14 points, so an air offset of 20
            // becomes 14.
            const double most = std::min(kMaxAirOffsetBodies * body, kMaxAirOffsetShare * std::abs(dx));
            leap.airFootOffsetX =
                std::clamp(kit.airOffsetPair(goesUp, leap.kind).mirroredOffset(leap.facingLeft, k), -most, most);
            leap.landContactOffsetX = 0;
        }
        // A locomotion clip already on screen may stay only if it is the one this leap takes off
        // with. Otherwise it is stopped, so that it does not run on into the leap.
        if (goesUp && plan && plan->kind == PlanKind::locomotion) {
            const auto takeoff = leapTakeoffClipID(leap);
            const auto head = hub_.clipStage().visiblePlayhead();
            if (!takeoff || !head || *takeoff != head->clipID) hub_.stopPlannedClips();
        }
    }

    // 11. Store.
    L.leap = leap;
    L.leapTarget = leapTarget;
    L.leapVaultPlan = vaultPlan;
    L.leapPreStepFacing.clear();
    if (hub_.petGaze().value() != PetCursorGaze{}) hub_.setPetGaze({});
    // A whole-jump clip keeps a pending handoff and its rendered offset, as the pet has not been
    // moved to that point yet. In the other cases the offset starts from zero.
    if (!guided) {
        L.pendingGuidedHandoffTarget.reset();
        L.leapGuidedRenderedOffset = {};
    } else if (!L.pendingGuidedHandoffTarget) {
        L.leapGuidedRenderedOffset = {};
    }
    // These flags track the progress of a single leap. One left set from the previous leap would
    // make its step look already done.
    L.leapTakeoffClipStarted = false;
    leapLandingClipStarted_ = false;
    L.leapAnticipatingLanding = false;
    L.leapAnticipateOffsetApplied = false;
    L.guidedTakeoffRecoilFired = false;
    L.guidedLandRecoilFired = false;
    L.leapGuidedFullClip.reset();
    L.groundWalk.reset();

    // 12. The first clips.
    const ClipPlanOptions options{.underlay = CharacterState::idle, .holdState = std::nullopt,
                                  .endsInSit = false, .holdsLastFrame = true};
    if (!guided) {
        // Must agree with the variant choice in takeoffFrameReached, which later compares the
        // playhead with the air clip of the same kit.
        const bool useSmall = leap.kind == PetLeap::Kind::smallUp && goesUp && kit.smallUp;
        const bool useStep = leap.kind == PetLeap::Kind::stepDown && !goesUp && kit.stepDown;
        const Kit::Takeoff& takeoff = useSmall  ? kit.smallUp->takeoff
                                      : useStep ? kit.stepDown->takeoff
                                      : goesUp  ? kit.takeoffUp
                                                : kit.takeoffDown;
        const Kit::Air& air = useSmall  ? kit.smallUp->air
                              : useStep ? kit.stepDown->air
                              : goesUp  ? kit.airUp
                                        : kit.airDown;
        // A takeoff that is not a clip requests nothing, and leapTakeoffClipStarted stays false.
        if (const auto* clip = std::get_if<Kit::ClipTakeoff>(&takeoff)) {
            std::vector<Diz77ClipStep> steps;
            const auto* play = std::get_if<Kit::PlayAir>(&air);
            // If the air phase continues the same clip at or after the takeoff frame, both parts
            // go into one plan and the clip runs on without a second request.
            if (play && play->clip == clip->id && play->startFrame >= clip->takeoffFrame) {
                steps.push_back(makeStep(clip->id, clip->startFrame, clip->takeoffFrame, clip->rate));
                steps.push_back(makeStep(play->clip, play->startFrame, play->endFrame, play->rate));
            } else {
                // Otherwise the takeoff is queued alone, with its end set one frame past
                // takeoffFrame.
                steps.push_back(makeStep(clip->id, clip->startFrame, clip->takeoffFrame + 1, clip->rate));
            }
            L.leapTakeoffClipStarted = hub_.requestClip(PlanKind::locomotion, steps, options, ClipRequestStart::start());
        }
    } else {
        // Vaults play slower: a rate of 1.0 becomes 0.85, 0.9 is raised to 0.82 and 1.3 is held at
        // 1.0. Other leaps keep the clip's rate up to 2.5.
        const float rate = vaultPlan ? std::min(std::max(0.85f * guided->rate, 0.82f), 1.0f)
                                     : std::min(guided->rate, kMaxGuidedRate);
        std::vector<Diz77ClipStep> steps;
        // Order matters: preparation first, then the jump, then the optional settle step. The
        // facings below are matched to the steps by index.
        for (const auto& step : preparation) {
            steps.push_back(makeStep(step.clipID, step.startFrame, step.endFrame, static_cast<float>(step.rate)));
        }
        steps.push_back(makeStep(guided->clip, guidedStart, guided->endFrame, rate));
        if (const auto& settle = guided->settleStep) {
            steps.push_back(makeStep(settle->clip, settle->startFrame, settle->endFrame,
                                     std::min(settle->rate, kMaxGuidedRate)));
        }
        std::vector<bool> facings;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (i < preparation.size()) {
                // Preparation steps keep the facing of their route, since the pet may still be
                // turning. The jump and its settle step use the leap's facing.
                const auto found = preparationFacings.find(steps[i].clip);
                facings.push_back(found != preparationFacings.end() ? found->second : hub_.facingLeft().value());
            } else {
                facings.push_back(leap.facingLeft);
            }
        }
        ClipPlanOptions guidedOptions = options;
        guidedOptions.endsInSit = true;
        const char* way = vaultPlan ? caseName(vaultPlan->direction) : "";
        // Used only in the vault log lines, where it shifts the y values down from the pet's
        // position by 0.44 of a body.
        const double foot = 0.44 * body;
        // The guided state is stored only once the request is accepted, so a refused clip leaves
        // no trace of a whole-jump leap.
        if (hub_.requestClip(PlanKind::locomotion, steps, guidedOptions, ClipRequestStart::start(), facings)) {
            L.leapGuidedFullClip = guided;
            L.leapPreStepFacing = preparationFacings;
            L.leapTakeoffClipStarted = true;
            // While a handoff is pending the facing is left alone. Otherwise a route that begins
            // with this sit-to-stand clip turns the pet to that step's side at once, any other
            // route leaves the facing as it is, and a leap without preparation takes its own
            // facing.
            if (!L.pendingGuidedHandoffTarget) {
                if (!preparation.empty() && preparation.front().clipID == "tr.sitToStandR") {
                    hub_.setFacingLeft(preparation.front().facingLeft);
                } else if (preparation.empty()) {
                    hub_.setFacingLeft(leap.facingLeft);
                }
            }
            if (vaultPlan) {
                hub_.eventLog().append(markText("propVaultPhase: phase=%s state=start prop=%s rimY=%.2f startX=%.2f "
                                           "startY=%.2f targetX=%.2f targetY=%.2f clip=%s",
                                           way, vaultPlan->propID.c_str(), vaultPlan->rimCanvasY, start.x,
                                           start.y + foot, to.x, to.y + foot, guided->clip.c_str()));
            }
            hub_.eventLog().append(markText("%s（整段 %s %lld..%lld %.2f×）起(%.0f,%.0f) 终(%.0f,%.0f)",
                                       curveWord(guided->curve), guided->clip.c_str(),
                                       static_cast<long long>(guidedStart), static_cast<long long>(guided->endFrame),
                                       static_cast<double>(rate), start.x, start.y, to.x, to.y));
        } else {
            // The clip was refused, so the leap falls back to the procedural kit. Step 11 had left
            // the handoff pending for the clip, and it must be applied now. The lift and foot
            // offsets came from the replaced kit and are zeroed in the stored leap, as the local
            // copy is no longer read.
            placeAtPendingHandoff();
            L.leapKit = Diz77LeapKit::procedural();
            L.leap->liftAtLanding = 0;
            L.leap->airFootOffsetX = 0;
            L.leap->landContactOffsetX = 0;
            if (vaultPlan) {
                hub_.eventLog().append(markText("propVaultPhase: phase=%s state=start prop=%s rimY=%.2f startX=%.2f "
                                           "startY=%.2f targetX=%.2f targetY=%.2f clip=procedural",
                                           way, vaultPlan->propID.c_str(), vaultPlan->rimCanvasY, start.x,
                                           start.y + foot, to.x, to.y + foot));
            }
        }
    }

    // 13.
    hub_.kickMotionLoop();
    return true;
}

}  // namespace nappaw
