// One frame of a leap flown on the procedural arc: pause or look, crouch, take-off, air,
// landing and settle, with the kit's take-off, air and landing clips; the follow-up leap of a
// stepping-stone trip.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/RandomSource.hpp"
#include "characters/PetMarkLog.hpp"
#include "characters/PetMotionProfile.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundMarkText.hpp"
#include "world/WorldHub.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/desktopplays/UiStepping.hpp"
#include "world/props/TreeBall.hpp"
#include "world/rowperch/RowPerch.hpp"

namespace nappaw {

namespace {

using Kit = Diz77LeapKit;
using PhaseKind = PetLeap::Phase::Kind;
using PlanKind = Diz77ClipPlan::Kind;

// A clip take-off not yet requested, and a clip landing, are timed like these.
constexpr double kClipCrouchSeconds = 0.26;
// Times a landing clip whose request was refused. Once such a clip is started, the land phase ends
// with the stage's plan instead, and this value just paces the fade of the squash.
constexpr double kClipLandingSeconds = 0.24;
// Durations at or below this count as none.
constexpr double kInstantSeconds = 0.001;
// Floor for divisors, so a phase of zero length gives a large share instead of a division by zero.
constexpr double kMinPhaseSeconds = 0.05;
// The arc keeps this headroom below the canvas top (bodies).
constexpr double kArcHeadroomBodies = 0.42;
// One dip of the look per this many seconds.
constexpr double kLookDipSeconds = 0.9;
constexpr double kLookTiltDegrees = 1.6;
// Squash limits of the procedural body.
constexpr double kMinScale = 0.925;
constexpr double kMaxScale = 1.075;
// Equals 1 - kMinScale, so the deepest crouch the parameter may ask for already lies inside
// clampedScale's range.
constexpr double kMaxCrouchSquash = 0.075;
// A landing clip is anticipated only while the body rides this low above its landing (bodies).
constexpr double kMaxAnticipationLiftBodies = 0.15;
constexpr float kAnticipationRate = 1.5f;
// A procedural air offset of the newer clips stays this small (bodies, share of the leap).
constexpr double kMaxAirOffsetBodies = 0.25;
// The smaller of the two limits wins: with a body of 100 and a leap 40 wide, 0.25 * 100 = 25 and
// 0.35 * 40 = 14, so the offset stays within 14 either way.
constexpr double kMaxAirOffsetShare = 0.35;
// The crouch of the take-off clip "j04" deepens up to this frame, then rises to the take-off.
constexpr double kJ04CrouchPeakFrame = 262;
constexpr double kJ04SinkPt = 1.5;

// Does not clamp its input, so callers pass 0 to 1. It gives 0.25 -> 0.156, 0.5 -> 0.5 and 1 -> 1.
double smoothstep(double u) { return (3 - 2 * u) * u * u; }
Size clampedScale(double w, double h) {
    return {std::clamp(w, kMinScale, kMaxScale), std::clamp(h, kMinScale, kMaxScale)};
}

Diz77ClipStep oneStep(const std::string& clip, std::int64_t start, std::optional<std::int64_t> end, float rate) {
    Diz77ClipStep step;
    step.clip = clip;
    step.startFrame = start;
    step.endFrame = end;
    step.rate = rate;
    return step;
}

// The last alternative is read with std::get, which throws on a mismatch. A new kind of take-off
// needs its own branch here, and a new kind of landing needs one in the overload below.
std::string describe(const Kit::Takeoff& takeoff) {
    if (const auto* c = std::get_if<Kit::ClipTakeoff>(&takeoff)) return c->id + "@" + std::to_string(c->takeoffFrame);
    return markText("蹲%.2fs", std::get<Kit::CrouchTakeoff>(takeoff).seconds);
}
std::string describe(const Kit::Air& air) {
    if (const auto* s = std::get_if<Kit::StillAir>(&air)) return s->clip + "#" + std::to_string(s->frame);
    if (const auto* p = std::get_if<Kit::PlayAir>(&air)) {
        return p->clip + "[" + std::to_string(p->startFrame) + "…" + std::to_string(p->endFrame) + "]";
    }
    return "原样";
}
std::string describe(const Kit::Landing& landing) {
    if (const auto* c = std::get_if<Kit::ClipLanding>(&landing)) return c->id + "@" + std::to_string(c->landFrame);
    if (const auto* h = std::get_if<Kit::HoldLanding>(&landing)) return h->id + "#" + std::to_string(h->frame);
    if (const auto* s = std::get_if<Kit::SinkLanding>(&landing)) return markText("沉%.1f", s->points);
    return markText("压%.2fs", std::get<Kit::SquashLanding>(landing).seconds);
}

const char* wayWord(bool goesUp) { return goesUp ? "上" : "下"; }

// How hard a landing of this kind hits what it lands on.
double landingStrength(PetLeap::Kind kind) {
    switch (kind) {
        case PetLeap::Kind::down: return 1.15;
        case PetLeap::Kind::bigUp: return 1.0;
        case PetLeap::Kind::smallUp:
        case PetLeap::Kind::stepDown: return 0.85;
    }
    return 0.85;
}

}  // namespace

Leaps::Leaps(WorldHub& hub) : hub_(hub) {}

Leaps::~Leaps() = default;

// Picks the air part by direction, lets the small-up or step-down variant replace it when the kit
// has one, and asks the stage for a clip only if the right picture is not already planned or
// showing. An air part that is neither a played clip nor a still frame leaves the stage as it is.
void Leaps::startAirClip(bool goesUp, PetLeap::Kind kind, const Diz77LeapKit::Takeoff& takeoff) {
    const Kit& kit = hub_.locomotion().leapKit;
    const Kit::Air* air = goesUp ? &kit.airUp : &kit.airDown;
    if (goesUp && kind == PetLeap::Kind::smallUp && kit.smallUp) air = &kit.smallUp->air;
    if (!goesUp && kind == PetLeap::Kind::stepDown && kit.stepDown) air = &kit.stepDown->air;
    // The last frame is held because the flight may outlast the clip; the pose then stays until
    // the landing takes over.
    const ClipPlanOptions options{.underlay = CharacterState::idle, .holdState = std::nullopt,
                                  .endsInSit = false, .holdsLastFrame = true};
    if (const auto* play = std::get_if<Kit::PlayAir>(air)) {
        const auto* clip = std::get_if<Kit::ClipTakeoff>(&takeoff);
        const auto& plan = hub_.clipStage().activePlan();
        // When take-off and air use the same clip, the running plan may already carry the air as
        // its second step. A fresh request would start that clip over in the middle of the
        // movement.
        const bool alreadyPlanned = clip && clip->id == play->clip && plan && plan->steps.size() >= 2 &&
                                    plan->steps[1].clip == play->clip;
        if (!alreadyPlanned) {
            hub_.requestClip(PlanKind::locomotion, {oneStep(play->clip, play->startFrame, play->endFrame, play->rate)},
                        options, ClipRequestStart::start());
        }
    } else if (const auto* still = std::get_if<Kit::StillAir>(air)) {
        // A playhead less than one frame away from the wanted still counts as showing it, so no
        // request is made.
        const auto head = hub_.clipStage().visiblePlayhead();
        const bool shown = head && head->clipID == still->clip &&
                           std::abs(head->frame - static_cast<double>(still->frame)) < 1;
        if (!shown) {
            hub_.requestClip(PlanKind::locomotion, {oneStep(still->clip, still->frame, still->frame + 1, 1)}, options,
                        ClipRequestStart::start());
        }
    }
}

// Called at touchdown. A clip landing plays on from its contact frame, a hold landing shows one
// frame, and a squash or sink landing has no clip, so whatever is left of the flight's clip is
// stopped and the body transform does the work.
void Leaps::startLandingClip(const Diz77LeapKit::Landing& landing) {
    // The landing plays out and ends: the land phase waits for the stage to let go.
    const ClipPlanOptions options{.underlay = CharacterState::idle, .holdState = std::nullopt,
                                  .endsInSit = false, .holdsLastFrame = false};
    const auto& plan = hub_.clipStage().activePlan();
    // Worked out before the request below, which may change the stage's plan.
    const bool locomotionPlays = plan && plan->kind == PlanKind::locomotion;
    if (const auto* clip = std::get_if<Kit::ClipLanding>(&landing)) {
        leapLandingClipStarted_ = hub_.requestClip(
            PlanKind::locomotion, {oneStep(clip->id, clip->landFrame, clip->endFrame, clip->rate)}, options,
            ClipRequestStart::start());
        // With the request refused, the held air clip would stay on screen through the landing, so
        // it is stopped. The flag stays false and the land phase runs on kClipLandingSeconds.
        if (!leapLandingClipStarted_ && locomotionPlays) hub_.stopPlannedClips();
    } else if (const auto* hold = std::get_if<Kit::HoldLanding>(&landing)) {
        hub_.requestClip(PlanKind::locomotion, {oneStep(hold->id, hold->frame, hold->frame + 1, 1)}, options,
                    ClipRequestStart::start());
    } else if (!hub_.clipStage().pendingInterrupt() && !hub_.locomotion().isSettlingSitDown && locomotionPlays) {
        // A pending interrupt or a sit-down being settled has its own claim on the stage, so the
        // clips are left alone in those cases.
        hub_.stopPlannedClips();
    }
}

LeapStepResult Leaps::followUpLeap() {
    LeapTarget next = std::move(hub_.locomotion().leapFinalTarget);
    // A moved-from callable is not guaranteed to be empty, and stepLeap tests this field to see
    // whether another leap follows. Without the explicit null the trip could appear to have one
    // more leg.
    hub_.locomotion().leapFinalTarget = nullptr;
    return startJump(false, std::nullopt, std::move(next)) ? LeapStepResult::flying : LeapStepResult::stopped;
}

// Advances the leap by one frame. It works on a copy of the leap, runs at most one phase change,
// and writes leap, position, facing, scale and tilt back together near the end. The hanging and
// giving-up exits return before that commit and must therefore leave the state complete
// themselves.
LeapStepResult Leaps::stepLeap(double dt) {
    auto& L = hub_.locomotion();
    // 1. Guards.
    const std::optional<Point> asked = L.leap && L.leapTarget ? L.leapTarget() : std::nullopt;
    // The target is asked anew on every frame, so it may move during the leap. An empty answer
    // means there is nothing left to land on, and the leap is aborted.
    if (!L.leap || !asked) {
        hub_.abortLocomotion(false);
        hub_.resetBodyTransform();
        return LeapStepResult::stopped;
    }
    if (L.leapGuidedFullClip) {
        // Clip and leap are copied, so they stay valid even if the locomotion state is reset while
        // the guided step runs.
        const Diz77LeapKit::GuidedFullClip clip = *L.leapGuidedFullClip;
        const PetLeap leapNow = *L.leap;
        return stepGuidedLeap(*asked, clip, leapNow);
    }

    const Point target = *asked;
    const auto& params = hub_.services().params;
    const double body = hub_.petSize();
    const double k = hub_.pointsPerClipPixel();
    PetLeap leap = *L.leap;
    const Kit& kit = L.leapKit;

    // 2. The kit's parts of this leap.
    const bool useSmall = leap.goesUp && leap.kind == PetLeap::Kind::smallUp && kit.smallUp;
    const bool useStep = !leap.goesUp && leap.kind == PetLeap::Kind::stepDown && kit.stepDown;
    const Kit::Takeoff takeoff = useSmall  ? kit.smallUp->takeoff
                                 : useStep ? kit.stepDown->takeoff
                                 : leap.goesUp ? kit.takeoffUp
                                               : kit.takeoffDown;
    // Landings depend on direction alone; the small-up and step-down variants bring their own
    // take-off and air but share these.
    const Kit::Landing landing = leap.goesUp ? kit.landingUp : kit.landingDown;
    const auto* clipTakeoff = std::get_if<Kit::ClipTakeoff>(&takeoff);
    const auto* clipLanding = std::get_if<Kit::ClipLanding>(&landing);
    // Read once per frame: shows() keeps answering for the picture at the start of the step, even
    // after a clip is requested further down.
    const auto head = hub_.clipStage().visiblePlayhead();
    const auto shows = [&](const std::string& id) { return head && head->clipID == id; };

    // 3. Take-off readiness.
    const double crouchSeconds = clipTakeoff ? kClipCrouchSeconds : std::get<Kit::CrouchTakeoff>(takeoff).seconds;
    // A take-off without a started clip goes by time. With one, the body leaves the ground when
    // the clip reaches its take-off frame, when the stage is holding a plan that begins with that
    // clip, or when no plan is left, since waiting on a vanished clip would never end.
    const auto takeoffReady = [&](double elapsed) {
        if (!clipTakeoff || !L.leapTakeoffClipStarted) return elapsed >= crouchSeconds;
        const auto& plan = hub_.clipStage().activePlan();
        if (!plan) return true;
        if (hub_.clipStage().phase().value() == Diz77ClipStage::Phase::holding && !plan->steps.empty() &&
            plan->steps.front().clip == clipTakeoff->id) {
            return true;
        }
        return takeoffFrameReached(leap, clipTakeoff->id, clipTakeoff->takeoffFrame);
    };

    // 4. Landing length and progress.
    double landingSeconds = kClipLandingSeconds;
    if (const auto* s = std::get_if<Kit::SquashLanding>(&landing)) landingSeconds = s->seconds;
    if (const auto* h = std::get_if<Kit::HoldLanding>(&landing)) landingSeconds = h->seconds;
    if (const auto* s = std::get_if<Kit::SinkLanding>(&landing)) landingSeconds = s->seconds;
    // On the touchdown frame this still has the value from before startLandingClip; the land phase
    // sees the new one from the next frame on.
    const bool landingByClip = clipLanding && leapLandingClipStarted_;
    // Share of the contact offset already worked off. Under a landing clip it follows the playhead
    // and completes over the first 30% of the frames after contact: with contact at 20 and end at
    // 40 that is 6 frames, so frame 23 gives 0.5. Until the clip shows it stays 0, which keeps the
    // body from sliding ahead of the picture.
    const auto landProgress = [&](double timeShare) {
        if (!landingByClip) return timeShare;
        const Diz77ClipInfo* info = hub_.clipStage().catalog()->clip(clipLanding->id);
        if (!info || !shows(clipLanding->id)) return 0.0;
        const double end = static_cast<double>(clipLanding->endFrame.value_or(info->frames - 1));
        const double land = static_cast<double>(clipLanding->landFrame);
        return std::clamp((head->frame - land) / std::max(0.3 * (end - land), 1.0), 0.0, 1.0);
    };

    // 5. The take-off lift once the take-off clip shows.
    if (pendingTakeoffLift_ > 0 && leap.phase.kind == PhaseKind::air && leap.liftAtTakeoff == 0 && clipTakeoff &&
        shows(clipTakeoff->id)) {
        // The zero test above makes this a single change per leap, and this frame's arcPose call
        // already sees it.
        leap.liftAtTakeoff = pendingTakeoffLift_;
    }
    // 6. The landing clip's contact takes over the air offsets once it shows.
    if (L.leapAnticipatingLanding && clipLanding && !L.leapAnticipateOffsetApplied &&
        leap.phase.kind == PhaseKind::air && shows(clipLanding->id)) {
        // The sum of airStartXOffset and airFootOffsetX must not change here. With an air offset
        // of 6 and a contact offset of 2, the start offset gains 4 and the air offset becomes 2,
        // still 6 together. This line has to run first, as it needs the old air offset.
        leap.airStartXOffset += leap.airFootOffsetX - leap.landContactOffsetX;
        leap.airFootOffsetX = leap.landContactOffsetX;
        L.leapAnticipateOffsetApplied = true;
    }

    // 7. The phase machine.
    Point pos = leap.start;
    Size scale{1, 1};
    double tilt = 0;
    bool facing = leap.facingLeft;
    bool ended = false;
    bool gaveUp = false;
    bool tookOff = false;
    bool touchedDown = false;
    const double e1 = leap.phase.elapsed + dt;

    // Leaves the crouch for the air within the same frame. It sets no phase itself but relies on
    // beginAir for that, so beginAir comes first; the offsets follow, and then the pose at share
    // 0, which should already include them.
    const auto takeOff = [&] {
        leap.beginAir(target.x, target.y, body, kArcHeadroomBodies * body, params);
        const double offset = kit.airOffsetPair(leap.goesUp, leap.kind).mirroredOffset(leap.facingLeft, k);
        if (params.motionLibrary() == MotionLibraryVersion::v5) {
            // Limits the sideways offset by body size and by the width of the leap, so a short hop
            // is not dominated by it. An almost vertical leap gets almost none.
            const double most =
                std::min(kMaxAirOffsetBodies * body, kMaxAirOffsetShare * std::abs(target.x - leap.start.x));
            leap.airFootOffsetX = std::clamp(offset, -most, most);
            leap.landContactOffsetX = 0;
        } else {
            leap.airFootOffsetX = offset;
            leap.landContactOffsetX = (leap.goesUp ? kit.landingUpOffsetX : kit.landingDownOffsetX)
                                          .mirroredOffset(leap.facingLeft, k);
        }
        const auto pose = leap.arcPose(0, target.x, target.y);
        pos = pose.position;
        scale = {pose.scaleX, pose.scaleY};
        tilt = pose.tiltDegrees;
        facing = pose.facingLeft;
        hub_.treeBallFamily().applyBallImpactOnTree(leap.start.x, leap.start.y);
        startAirClip(leap.goesUp, leap.kind, takeoff);
        // y grows downward, so the higher end has the smaller y. From 500 to 300 with the apex at
        // 260 and a body of 100, the logged height is (300 - 260) / 100 = 0.40 bodies.
        hub_.eventLog().append(markText(
            "跳%s 起(%.0f,%.0f) 顶y %.0f（比两端高的那头再高 %.2f 身） 终(%.0f,%.0f) 空中 %.2fs 起跳 %s 空中 %s 落地 %s",
            wayWord(leap.goesUp), leap.start.x, leap.start.y, leap.apexY,
            (std::min(leap.start.y, target.y) - leap.apexY) / std::max(body, 1.0), target.x, target.y,
            leap.airDuration, describe(takeoff).c_str(),
            describe(useSmall ? kit.smallUp->air : useStep ? kit.stepDown->air : leap.goesUp ? kit.airUp : kit.airDown)
                .c_str(),
            describe(landing).c_str()));
        // Keeps the landing anticipation below from running on the take-off frame, where it would
        // replace the air clip just requested.
        tookOff = true;
    };

    // Puts the body on the target and picks the next phase: land if the landing has a length, else
    // settle if that has one, else done. With both lengths at zero the leap ends on this very
    // frame.
    const auto touchDown = [&] {
        touchedDown = true;
        pos = target;
        // The element under the paws of an interface step reacts from this moment.
        hub_.uiSteppingFamily().fireUiStepTouchdown(hub_.now());
        if (landingSeconds <= kInstantSeconds) {
            if (leap.settleSeconds <= kInstantSeconds) {
                leap.phase = PetLeap::Phase::done();
                ended = true;
            } else {
                leap.phase = PetLeap::Phase::settle();
            }
        } else {
            leap.phase = PetLeap::Phase::land();
            if (!(leap.landingSink > 0)) {
                // The body starts beside the target by the contact offset, and the land phase
                // works that off. With a target x of 300 and an offset of 6 it goes from 294
                // through 297 at half progress to 300, without a jump at touchdown.
                pos = {target.x - leap.landContactOffsetX, target.y};
                scale = {1.06, 0.925};
            }
        }
    };

    switch (leap.phase.kind) {
        case PhaseKind::pause:
            leap.phase = e1 >= leap.preJumpSeconds ? PetLeap::Phase::crouch() : PetLeap::Phase::pause(e1);
            break;
        case PhaseKind::look: {
            const double length = std::max(leap.preJumpSeconds, kMinPhaseSeconds);
            // A whole number of dips, at least one, brings the sine back to zero at the end, so
            // the head is level when the crouch begins. A look of 2 s gives round(2.22) = 2 dips.
            const double dips = std::max(1.0, std::round(leap.preJumpSeconds / kLookDipSeconds));
            tilt = -kLookTiltDegrees * std::abs(std::sin(std::min(e1 / length, 1.0) * std::numbers::pi * dips));
            if (e1 >= leap.preJumpSeconds) {
                // Rolled once, on the frame the look ends. The order of the test matters: a leap
                // that may not give up draws no random number and leaves the sequence untouched.
                if (leap.mayGiveUp && params.value("jumpBigGiveUpChance") > hub_.services().random.nextUnit()) {
                    leap.phase = PetLeap::Phase::done();
                    ended = true;
                    gaveUp = true;
                } else {
                    leap.phase = PetLeap::Phase::crouch();
                }
            } else {
                leap.phase = PetLeap::Phase::look(e1);
            }
            break;
        }
        case PhaseKind::crouch:
            if (takeoffReady(e1)) {
                takeOff();
                break;
            }
            leap.phase = PetLeap::Phase::crouch(e1);
            if (leap.allowProceduralSquash) {
                // The squash is full after 70% of the crouch and then holds: for 0.26 s that is
                // after about 0.18 s.
                const double s = std::min(e1 / std::max(0.7 * crouchSeconds, kMinPhaseSeconds), 1.0);
                const double c = std::min(params.value("jumpCrouchMaxScale"), kMaxCrouchSquash);
                scale = clampedScale(1 + 0.06 * smoothstep(s), 1 - c * smoothstep(s));
            }
            if (clipTakeoff && clipTakeoff->id == "j04" && shows("j04")) {
                const double startFrame = static_cast<double>(clipTakeoff->startFrame);
                const double takeoffFrame = static_cast<double>(clipTakeoff->takeoffFrame);
                // Rises from 0 at the clip's start frame to 1 at the peak and falls back to 0 at
                // take-off. With a start at 242 and a take-off at 272, frames 252 and 267 both
                // give 0.5.
                const double g = head->frame <= kJ04CrouchPeakFrame
                                     ? (head->frame - startFrame) / std::max(kJ04CrouchPeakFrame - startFrame, 1.0)
                                     : 1 - (head->frame - kJ04CrouchPeakFrame) /
                                               std::max(takeoffFrame - kJ04CrouchPeakFrame, 1.0);
                const double depth = smoothstep(std::clamp(g, 0.0, 1.0));
                // This replaces the scale set by the procedural squash above. A pet whose profile
                // has no settle squash keeps its shape and is lowered by up to 1.5 points instead.
                if (hub_.petProfile().settleSquash) {
                    scale = clampedScale(1 + 0.06 * depth, 1 - 0.075 * depth);
                } else {
                    scale = {1, 1};
                    pos.y += kJ04SinkPt * depth;
                }
            }
            break;
        case PhaseKind::air: {
            const double s = e1 / std::max(leap.airDuration, kMinPhaseSeconds);
            if (s < 1) {
                leap.phase = PetLeap::Phase::air(e1);
                // The arc is evaluated against this frame's target, so the flight bends toward a
                // target that moves.
                const auto pose = leap.arcPose(s, target.x, target.y);
                pos = pose.position;
                scale = {pose.scaleX, pose.scaleY};
                tilt = pose.tiltDegrees;
                facing = pose.facingLeft;
            } else {
                touchDown();
            }
            break;
        }
        case PhaseKind::land: {
            const double share = e1 / std::max(landingSeconds, kMinPhaseSeconds);
            // After a started landing clip the phase lasts until the stage has no plan at all,
            // however long that takes; otherwise the timer decides.
            const bool over = landingByClip ? !hub_.clipStage().activePlan().has_value() : e1 >= landingSeconds;
            if (over) {
                if (leap.landingSink > 0 && leap.settleSeconds > kInstantSeconds) {
                    leap.phase = PetLeap::Phase::settle();
                } else {
                    leap.phase = PetLeap::Phase::done();
                    ended = true;
                }
            } else {
                leap.phase = PetLeap::Phase::land(e1);
            }
            if (leap.landingSink > 0) {
                // A sink landing lowers the body below the target by the eased share of
                // landingSink and leaves the scale plain.
                pos = {target.x, target.y + PetLeap::easeLanding(share) * leap.landingSink};
            } else {
                const double q = std::clamp(landProgress(share), 0.0, 1.0);
                pos = {q >= 1 ? target.x : target.x - leap.landContactOffsetX * (1 - q), target.y};
                // The squash fades with the square of the remaining time. At half time r is 0.25,
                // which gives a scale of 1.015 by 0.981; at the start it matches the 1.06 by 0.925
                // of the touchdown frame.
                const double r = std::pow(std::max(1 - share, 0.0), 2);
                scale = clampedScale(1 + 0.06 * r, 1 - 0.075 * r);
            }
            break;
        }
        case PhaseKind::settle:
            pos = target;
            if (e1 >= leap.settleSeconds) {
                leap.phase = PetLeap::Phase::done();
                ended = true;
            } else {
                leap.phase = PetLeap::Phase::settle(e1);
            }
            break;
        case PhaseKind::done:
            pos = target;
            ended = true;
            break;
    }

    // The leap that ends hanging from a window edge.
    if (touchedDown && L.leapEndsHanging && !L.leapFinalTarget) {
        // Reached on the last leap of a trip, since a pending final target skips this branch and
        // keeps the flag for later. The window edge gets no landing clip and no impact, and the
        // pet's position is set here because the commit below is not reached.
        L.leapEndsHanging = false;
        hub_.setPetPos(pos);
        L.leap.reset();
        L.leapTarget = nullptr;
        const auto& plan = hub_.clipStage().activePlan();
        if (plan && plan->kind == PlanKind::locomotion && !hub_.clipStage().pendingInterrupt() && !L.isSettlingSitDown) {
            hub_.stopPlannedClips();
        }
        hub_.resetBodyTransform();
        hub_.eventLog().append(markText("跳上 扒住窗口边 (%.0f,%.0f)", pos.x, pos.y));
        return LeapStepResult::arrived;
    }
    if (touchedDown) {
        hub_.treeBallFamily().applyTreeImpact(target.x, target.y, landingStrength(leap.kind));
        // The row perch reacts to the final landing, not to a stepping stone on the way.
        if (!L.leapFinalTarget) hub_.rowPerchFamily().stepRowPerch(hub_.now());
        // Must run before the scale check further down, which reads the flag this call sets.
        startLandingClip(landing);
        hub_.eventLog().append(markText("跳%s 落地 (%.0f,%.0f)", wayWord(leap.goesUp), pos.x, pos.y));
    }

    // Landing anticipation: the landing clip starts before touchdown.
    if (!tookOff && !touchedDown && !L.leapAnticipatingLanding && !L.leapEndsHanging && clipLanding &&
        clipLanding->landFrame > 0 && leap.isDescending(target.y) &&
        leap.liftAtLanding <= kMaxAnticipationLiftBodies * body) {
        const double reach = params.value("landAnticipateBodies") * body;
        // Height still to fall: a target at 500 with a landing lift of 5 and the body at 480
        // leaves 15. A negative value means the body is already lower than that, and a reach of
        // zero turns the anticipation off.
        const double drop = target.y - leap.liftAtLanding - pos.y;
        if (reach > 0 && drop >= 0 && drop <= reach) {
            // Plays the clip's lead-in up to the contact frame and holds there; startLandingClip
            // continues from that frame at touchdown. If the request is refused the flag stays
            // false, and the next frame in reach tries again.
            L.leapAnticipatingLanding = hub_.requestClip(
                PlanKind::locomotion, {oneStep(clipLanding->id, 0, clipLanding->landFrame, kAnticipationRate)},
                {.underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = false,
                 .holdsLastFrame = true},
                ClipRequestStart::start());
        }
    }

    // Giving up a big leap after looking.
    if (gaveUp && L.leapMayGiveUpRestore) {
        // Copied before the reset, because the settle below still needs the activity and the
        // point.
        const PlaygroundLeapRestore restore = *L.leapMayGiveUpRestore;
        L.leapMayGiveUpRestore.reset();
        L.leap.reset();
        L.leapTarget = nullptr;
        L.leapFinalTarget = nullptr;
        L.hopDestination.reset();
        hub_.resetBodyTransform();
        hub_.eventLog().append("大跳打量完放弃了");
        hub_.settleAtSpot(restore.activity, false, restore.point.x, restore.point.y);
        // The turn comes after the settle and reverses whatever facing the settle left.
        hub_.setFacingLeft(!hub_.facingLeft().value());
        // Its caller has moved on with the settle; nothing for it to do.
        return LeapStepResult::flying;
    }

    // The scale stays plain on the touchdown frame and under a landing clip.
    const bool proceduralLanding =
        std::holds_alternative<Kit::SquashLanding>(landing) || std::holds_alternative<Kit::SinkLanding>(landing);
    // A landing clip draws its own squash, so scaling on top would double it. Squash and sink
    // landings keep the computed scale, and so does the air.
    if (!ended && !proceduralLanding && leap.phase.kind != PhaseKind::air &&
        (touchedDown || leapLandingClipStarted_)) {
        scale = {1, 1};
    }

    // Commit.
    L.leap = leap;
    hub_.setPetPos(pos);
    if (facing != hub_.facingLeft().value()) hub_.setFacingLeft(facing);
    hub_.setPerchProceduralScale(scale);
    hub_.setPerchProceduralTilt(tilt);

    if (!ended) return LeapStepResult::flying;

    // The end of the leap.
    if (const auto vault = L.leapVaultPlan) {
        hub_.eventLog().append(markText("propVaultPhase: phase=%s state=end prop=%s rimY=%.2f actualX=%.2f actualY=%.2f "
                                   "clip=procedural",
                                   caseName(vault->direction), vault->propID.c_str(), vault->rimCanvasY, target.x,
                                   target.y + 0.44 * body));
        // Entering a prop makes it recoil and wiggle; a vault in another direction just clears its
        // plan.
        if (vault->direction == MacPropVaultDirection::enter) {
            hub_.treeBallFamily().applyPropRecoil(vault->propID);
            hub_.treeBallFamily().wiggleOccupiedProp(vault->propID, !hub_.facingLeft().value());
        }
        L.leapVaultPlan.reset();
    }
    // The finished leap is cleared before the follow-up starts, because startJump sets up the next
    // one in the same state and clearing afterwards would wipe it. leapFinalTarget is left alone
    // here, as followUpLeap consumes it.
    L.leap.reset();
    L.leapTarget = nullptr;
    L.leapPreStepFacing.clear();
    L.leapMayGiveUpRestore.reset();
    hub_.resetBodyTransform();
    if (L.leapFinalTarget) return followUpLeap();
    return LeapStepResult::arrived;
}

}  // namespace nappaw
