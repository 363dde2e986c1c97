// Clip requests through the motion conductor, their gates, and the conductor box with the
// posture sync.
#include <algorithm>

#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/MotionConductor.hpp"
#include "motion/MotionGraphLookups.hpp"
#include "motion/stage/Diz77ConductorStageLink.hpp"
#include "motion/stage/PlaygroundMotionConductorBox.hpp"
#include "platform/ReduceMotionSetting.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/clips/ClipDirection.hpp"
#include "world/PlaygroundWorldConductorLink.hpp"
#include "world/desktopplays/UiStepping.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;
using PlanKind = Diz77ClipPlan::Kind;
using P = SeamlessInterruptPriority;
using Phase = Diz77ClipStagePhase;

namespace {

// Gives the stable word written to the event log for a plan kind. The return after the switch is
// only reached by a value outside the enum, which then logs as ambient.
std::string_view caseName(PlanKind kind) {
    switch (kind) {
        case PlanKind::ambient: return "ambient";
        case PlanKind::doze: return "doze";
        case PlanKind::wake: return "wake";
        case PlanKind::mood: return "mood";
        case PlanKind::x2Stretch: return "x2Stretch";
        case PlanKind::x2Walk: return "x2Walk";
        case PlanKind::locomotion: return "locomotion";
        case PlanKind::typing: return "typing";
    }
    return "ambient";
}

// Brings the conductor's step kinds onto the stage's plan kinds, so mayPlayStep can put conductor
// steps through the same gate as direct clip requests. An unknown value becomes ambient.
PlanKind planKind(MacConductorPlanKind kind) {
    switch (kind) {
        case MacConductorPlanKind::doze: return PlanKind::doze;
        case MacConductorPlanKind::wake: return PlanKind::wake;
        case MacConductorPlanKind::ambient: return PlanKind::ambient;
        case MacConductorPlanKind::locomotion: return PlanKind::locomotion;
    }
    return PlanKind::ambient;
}

Diz77ClipPlan makePlan(PlanKind kind, const std::vector<Diz77ClipStep>& steps, const ClipPlanOptions& options) {
    Diz77ClipPlan plan;
    plan.kind = kind;
    plan.steps = steps;
    plan.underlay = options.underlay;
    plan.holdState = options.holdState;
    plan.endsInSit = options.endsInSit;
    plan.holdsLastFrame = options.holdsLastFrame;
    return plan;
}

}  // namespace

// MARK: - Gates

bool PlaygroundWorld::isReduceMotion() const { return services_.reduceMotion.reduceMotion().value(); }

// Three conditions must hold together: the catalog has clips, it was loaded for the skin now in
// use, and reduced motion is off. During a skin change the old skin's catalog therefore fails this
// gate even though it is full.
bool PlaygroundWorld::canPlayCatalogClips() const {
    const auto& catalog = clipStage_->catalog();
    return !catalog->manifest.clipsByID.empty() && catalog->skinID == clipSkinID() && !isReduceMotion();
}

// UI stepping counts as rest only while a session exists and sits in its row perch phase. The
// other listed activities count as rest whatever else is going on.
bool PlaygroundWorld::isPerchedAtRest() const {
    const K kind = activity_.value().kind;
    if (kind == K::uiStepping) {
        const auto& session = uiSteppingFamily().uiSteppingSession();
        return session && session->isRowPerchPhase();
    }
    return kind == K::perchedTop || kind == K::perchedMid || kind == K::scratchingPost || kind == K::windowPerched ||
           kind == K::groundPaused;
}

// mayPlayClipKind spells out this same test inline, so a change to what counts as resting in a
// prop has to be made in both places.
bool PlaygroundWorld::isRestingInPropVisit() const {
    return activity_.value().kind == K::propVisit && propsFamily().propVisitSession() &&
           propsFamily().propVisitSession()->phase == PlaygroundPropVisitSession::Phase::resting;
}

// Decides by plan kind first, then by activity. The first three kinds are tied to specific
// activities and return inside the switch; ambient, doze, wake and mood fall through to the
// resting rules below it.
bool PlaygroundWorld::mayPlayClipKind(PlanKind kind) const {
    if (!canPlayCatalogClips()) return false;
    // A waiting interrupt lets every kind through and skips the activity rules, but not the
    // catalog gate above.
    if (clipStage_->pendingInterrupt()) return true;
    const K activity = activity_.value().kind;
    const bool moving = locomotion_.groundWalk || locomotion_.leap;
    switch (kind) {
        case PlanKind::x2Stretch: return activity == K::sedentaryStretchPrep;
        case PlanKind::x2Walk: return activity == K::departingRunOff;
        case PlanKind::locomotion:
            // Locomotion passes during any travel or settling state, whatever the activity is.
            // Fall state is the exception and counts only while the activity is still falling.
            // With none of these, only the climb in and the run off remain.
            if (moving || locomotion_.isSettlingSitDown || locomotion_.pendingGuidedHandoffTarget ||
                locomotion_.minimizePauseActive ||
                // The fall's held pose, and its landing (also after a fall without an air clip).
                ((fall_.fallHoldActive || fall_.fallLandUntil) && activity == K::falling)) {
                return true;
            }
            return activity == K::arrivingClimb || activity == K::departingRunOff;
        case PlanKind::typing:
            return isPetHere() && !isPlaygroundHidden() && !isWaitingIncomingBeat_.value() &&
                   activity == K::typingCompanion && !isWandActive();
        case PlanKind::ambient:
        case PlanKind::doze:
        case PlanKind::wake:
        case PlanKind::mood: break;
    }
    // From here on the pet must be present and not waiting for an incoming beat.
    const bool here = isPetHere() && !isWaitingIncomingBeat_.value();
    // A standing wand chase gets ambient clips only. It needs its own rule because the resting
    // test further down does not count wandChasing as rest. While the pet moves, the chase drops
    // through and is refused there.
    if (activity == K::wandChasing && kind == PlanKind::ambient && !moving) return here && !isPetPointerDown_;
    // In these activities all four remaining kinds may play while the pet stands still, but a
    // pressed pointer blocks every one, including the ambient and wake clips that the last rule
    // allows. When moving, they reach the resting test and fail it.
    if ((activity == K::iconPush || activity == K::progressWatch || activity == K::dockPatrol ||
         activity == K::webPlay) &&
        !moving) {
        return here && !isPetPointerDown_ && !isWandActive();
    }
    const bool restingInProp = activity == K::propVisit && propsFamily().propVisitSession() &&
                               propsFamily().propVisitSession()->phase == PlaygroundPropVisitSession::Phase::resting;
    // Perched activities rest regardless of movement, while cursor play and a prop visit rest only
    // with no ground walk or leap running.
    const bool resting = isPerchedAtRest() || ((activity == K::cursorPlay || restingInProp) && !moving);
    // A pressed pointer leaves only ambient and wake possible. For example, on a perched pet being
    // pressed, wake returns true, while doze and mood return false.
    return here && resting && !isWandActive() &&
           (!isPetPointerDown_ || kind == PlanKind::ambient || kind == PlanKind::wake);
}

// An override set by the clip stage wins. Otherwise the cat skin shows happy and stretchYawn as
// idle while catalog clips can play; when they can't, for instance under reduced motion, the
// director's state is shown unchanged.
CharacterState PlaygroundWorld::displayedCharacterState() const {
    if (const auto shown = clipStage_->staticStateOverride().value()) return *shown;
    const CharacterState state = director_->state().value();
    if ((state == CharacterState::happy || state == CharacterState::stretchYawn) &&
        clipSkinID() == Diz77ClipCatalog::kCatSkinID && canPlayCatalogClips()) {
        return CharacterState::idle;
    }
    return state;
}

// An empty set means that no v5 clips may be planned. submitConductorRequest relies on this to
// choose a plain move to a hub instead.
ClipIDSet PlaygroundWorld::v5ClipManifestIfEnabled() const {
    if (services_.params.motionLibrary() != MotionLibraryVersion::v5) return {};
    return clipStage_->catalog()->manifest.v5AvailableIDs;
}

// Tries the v5 id only when that library is selected and its clips are present, then falls back to
// the v4 id, also when the v5 id itself is not found. The v4 lookup has no further fallback, so
// callers must be ready for null.
const Diz77ClipInfo* PlaygroundWorld::catalogClipInfo(std::string_view v5ID, std::string_view v4ID) const {
    const auto& manifest = clipStage_->catalog()->manifest;
    if (services_.params.motionLibrary() == MotionLibraryVersion::v5 && !manifest.v5AvailableIDs.empty() &&
        !manifest.clipsByID.empty()) {
        if (const auto* clip = manifest.clip(v5ID)) return clip;
    }
    return manifest.clip(v4ID);
}

// An existing leap answers alone: a leap that is not in the air yet counts as grounded, and the
// falling activity is not consulted.
bool PlaygroundWorld::isAirborneForRequests() const {
    if (locomotion_.leap) return locomotion_.leapInAir();
    return activity_.value().kind == K::falling;
}

// Builds the log text for a plan. Two steps, "a" from 0 to 12 and "b" from 3 with no end frame,
// give "a[0…12] → b[3…末]", where 末 stands for the clip's end.
std::string PlaygroundWorld::describeSteps(const std::vector<Diz77ClipStep>& steps) const {
    std::string text;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i) text += " → ";
        text += steps[i].clip + "[" + std::to_string(steps[i].startFrame) + "…" +
                (steps[i].endFrame ? std::to_string(*steps[i].endFrame) : std::string("末")) + "]";
    }
    return text;
}

// MARK: - Requests

bool PlaygroundWorld::requestClip(PlanKind kind, const std::vector<Diz77ClipStep>& steps,
                                  const ClipPlanOptions& options, ClipRequestStart start,
                                  const std::vector<bool>& facings) {
    // Called for its side effect: the first call builds the conductor box and its link to the
    // stage.
    conductorBox();
    if (steps.empty()) return false;
    std::optional<std::string> logPrefix;
    MacCallerPlannedStart stageStart = MacCallerPlannedStart::play();
    P conductorPriority = P::system;
    // Only interrupt and start pass through the gates and set a log prefix. The play and
    // interruptDirect kinds skip both, so their callers must have checked the gates themselves,
    // and a successful start writes no log line here and leaves the hit geometry unmarked.
    switch (start.kind) {
        case ClipRequestStart::Kind::interrupt:
            if (!canPlayCatalogClips() || !mayPlayClipKind(kind)) return false;
            stageStart = MacCallerPlannedStart::interrupt(start.priority, isAirborneForRequests());
            // The conductor only sees ambient or system here. A user-priority interrupt is
            // submitted as system, while its real priority still reaches the stage through
            // stageStart.
            conductorPriority = start.priority == P::ambient ? P::ambient : P::system;
            logPrefix = "打断起片(" + std::string(nappaw::caseName(start.priority)) + ")";
            break;
        case ClipRequestStart::Kind::play: stageStart = MacCallerPlannedStart::play(start.priority); break;
        case ClipRequestStart::Kind::interruptDirect:
            // The airborne flag is fixed to false here, unlike the gated interrupt, which asks
            // isAirborneForRequests.
            stageStart = MacCallerPlannedStart::interrupt(start.priority, false);
            break;
        case ClipRequestStart::Kind::start:
            if (!canPlayCatalogClips() || !mayPlayClipKind(kind)) return false;
            logPrefix = "起片";
            break;
    }
    // Must come before currentHub is read below, so that the segment chain starts from the posture
    // the box has just prepared.
    applyConductorFacing();
    // Segments from the steps, following the hubs from where the conductor stands.
    const auto& catalog = clipStage_->catalog();
    MotionHub running = conductor().currentHub();
    std::vector<MotionClipSegment> segments;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& step = steps[i];
        // The facings list may be shorter than the steps, or empty; steps beyond its end take the
        // pet's current facing.
        const bool facing = i < facings.size() ? facings[i] : facingLeft_.value();
        const auto* clip = catalog->clip(step.clip);
        // Mirror when the drawn direction differs from the wanted one. A clip drawn facing right
        // and wanted left gives false != true, so it is mirrored. A clip missing from the catalog
        // is treated as drawn facing right.
        const bool mirror = (clip ? clip->nativeFacingLeft : false) != facing;
        MotionHub from = running;
        MotionHub to = running;
        // Known endpoints win, then a single resting hub used for both ends. With neither, the
        // segment stays on the hub reached so far: an unlisted clip after one ending in standL
        // runs from standL to standL.
        if (const auto ends = MotionGraphData::endpoints(step.clip, mirror)) {
            from = ends->first;
            to = ends->second;
        } else if (const auto rest = MotionGraphData::restingHub(step.clip, mirror)) {
            from = to = *rest;
        }
        segments.push_back({.clipID = step.clip,
                            .frames = {static_cast<int>(step.startFrame),
                                       step.endFrame ? std::optional<int>(static_cast<int>(*step.endFrame))
                                                     : std::nullopt},
                            .loops = step.loops,
                            .rate = static_cast<double>(step.rate),
                            .fromHub = from,
                            .toHub = to,
                            .facingLeft = facing,
                            .isAirborne = to == MotionHub::fallAir});
        // Carries this segment's end hub over to the next step.
        running = to;
    }
    // The plan is registered before the action is submitted, because the action carries only the
    // key by which the plan is found.
    const std::string key = clipStage_->registerCallerPlannedPlan(makePlan(kind, steps, options), stageStart);
    const MotionAction action = MotionAction::fromSegments(key, segments, std::nullopt);
    // Facing is not applied again, since it was applied before the segments were built.
    const auto result = submitConductorRequest(action, conductorPriority, false, false);
    // Only started counts as success. Any other status, even one that accepts the action for
    // later, drops the registered plan and returns false.
    if (result.status == MotionDispatchResult::Status::started) {
        if (logPrefix) {
            eventLog_->append(*logPrefix + " " + std::string(caseName(kind)) + " " + describeSteps(steps));
            markHitGeometryDirty();
        }
        return true;
    }
    // Caller-planned actions start at once or are refused: nothing may stay registered.
    clipStage_->removeCallerPlannedPlan(key);
    return false;
}

// Hands the plan straight to the stage without submitting a conductor action. The log line and the
// hit geometry update follow only once the stage has taken the plan, so a refused request leaves
// no trace in the log.
bool PlaygroundWorld::startClipPlan(PlanKind kind, const std::vector<Diz77ClipStep>& steps,
                                    const ClipPlanOptions& options) {
    conductorBox();
    if (!canPlayCatalogClips() || !mayPlayClipKind(kind)) return false;
    if (!clipStage_->startPlan(makePlan(kind, steps, options), std::nullopt)) return false;
    eventLog_->append("起片 " + std::string(caseName(kind)) + " " + describeSteps(steps));
    markHitGeometryDirty();
    return true;
}

// Works like startClipPlan but may replace what is playing. The priority goes to the stage
// unchanged, together with whether the pet is in the air at this moment.
bool PlaygroundWorld::interruptWithClipPlan(PlanKind kind, const std::vector<Diz77ClipStep>& steps,
                                            const ClipPlanOptions& options, P priority) {
    conductorBox();
    if (!canPlayCatalogClips() || !mayPlayClipKind(kind)) return false;
    if (!clipStage_->interruptWithPlan(makePlan(kind, steps, options), priority, isAirborneForRequests())) {
        return false;
    }
    eventLog_->append("打断起片(" + std::string(nappaw::caseName(priority)) + ") " + std::string(caseName(kind)) +
                      " " + describeSteps(steps));
    markHitGeometryDirty();
    return true;
}

// Takes one of three routes: caller-planned actions go through as they are, conductor-planned ones
// need v5 clips, and without those the action shrinks to a move to its end hub.
MotionDispatchResult PlaygroundWorld::submitConductorRequest(const MotionAction& action, P priority,
                                                             bool reduceMotion, bool applyFacingFirst,
                                                             MotionCompletionHandler completion) {
    auto& box = conductorBox();
    if (applyFacingFirst) applyConductorFacing();
    // The box brings the available clips and the posture in before each request, and keeps
    // requests the conductor would plan itself for the landing while the pet falls.
    if (action.isCallerPlanned) {
        // No clip check is needed on this route, because the action brings its own segments.
        return box.perform(action, priority, {.reduceMotion = reduceMotion}, std::move(completion));
    }
    if (canPlayCatalogClips() && !v5ClipManifestIfEnabled().empty()) {
        return box.perform(action, priority, {.reduceMotion = reduceMotion}, std::move(completion));
    }
    // The requested facing survives only for an action that starts and ends on the same
    // non-standing hub. Sit to sit keeps it. Sit to standL drops it, as standing hubs already
    // carry a direction and a change of hub settles its own.
    std::optional<bool> facing = action.facingLeft;
    if (action.endHub == MotionHub::standR || action.endHub == MotionHub::standL || action.endHub != action.startHub) {
        facing.reset();
    }
    // Reduced motion is forced here whatever the caller passed, since there are no v5 clips to
    // play the way to the hub. A wait limit is passed on only if the action had one.
    return box.goTo(action.endHub, priority,
                    {.facingLeft = facing,
                     .reduceMotion = true,
                     .maxWaitSeconds = action.maxWaitSeconds ? MotionAction::normalizedMaxWait(action.maxWaitSeconds, true)
                                                             : std::nullopt},
                    std::move(completion));
}

// Stops by submitting a stop action for the hub and facing the pet has now, so the request itself
// asks for no change of posture. The result is not reported to the caller.
void PlaygroundWorld::stopPlannedClips() {
    submitConductorRequest(MotionAction::plannedStop("planned.stop", currentMotionHub(), facingLeft_.value()), P::system,
                           false, false);
}

// MARK: - Conductor box and posture sync

PlaygroundMotionConductorBox& PlaygroundWorld::conductorBox() {
    // Built on first use. The link has to exist before the box, which is made from a reference to
    // it, and the link in turn refers back to this world.
    if (!conductorBox_) {
        conductorLink_ = std::make_unique<PlaygroundWorldConductorLink>(*this);
        conductorBox_ = PlaygroundMotionConductorBox::make(*conductorLink_,
                                                           std::make_shared<Diz77ConductorStageLink>(clipStage_),
                                                           services_.pendingReview);
    }
    return *conductorBox_;
}

MotionConductor& PlaygroundWorld::conductor() { return conductorBox().conductor(); }

// Turns the world's state into one hub, and the order is the rule: a hub shown by settling beats
// everything, then falling and hanging, then walking activities, then lying down, with sit as the
// rest. A dozing pet on a window stroll is therefore standL or standR, not curl.
MotionHub PlaygroundWorld::currentMotionHub() const {
    if (const auto shown = settlingFamily().unifiedShownHub()) return *shown;
    const K kind = activity_.value().kind;
    if (kind == K::falling) return MotionHub::fallAir;
    if (kind == K::windowHanging) return MotionHub::hang;
    if (kind == K::windowStrolling || kind == K::desktopIconStroll || kind == K::wandChasing) {
        return facingLeft_.value() ? MotionHub::standL : MotionHub::standR;
    }
    if (displayedCharacterState() == CharacterState::dozing) return MotionHub::curl;
    if (const auto& perch = activeWindowPerch_; perch && perch->restPosture == WindowRestPosture::lying) {
        return MotionHub::curl;
    }
    return MotionHub::sit;
}

// An explicit facing has effect only together with an explicit hub; without a hub no pose is
// passed and the facing is ignored. With a hub alone, the current facing fills in.
void PlaygroundWorld::applyConductorFacing(std::optional<MotionHub> explicitHub, std::optional<bool> explicitFacing) {
    std::optional<MacLegacyStageState::Pose> pose;
    if (explicitHub) pose = MacLegacyStageState::Pose{*explicitHub, explicitFacing.value_or(facingLeft_.value())};
    conductorBox().prepareForRequest(pose);
}

// Reads the activity to choose the hold, so the activity must already be falling or scruffHeld
// when this is called. In any other activity it starts nothing and returns false.
bool PlaygroundWorld::enterConductorPhysicalHold() {
    auto& box = conductorBox();
    const K kind = activity_.value().kind;
    if (kind == K::falling) box.beginFall();
    if (kind == K::scruffHeld) box.beginScruffHold();
    return kind == K::falling || kind == K::scruffHeld;
}

// Does nothing unless the conductor is in a physical hold, and keeps the hold while the pet is
// still held by the scruff. A fall does not block the release, even if the activity still says
// falling.
void PlaygroundWorld::releaseConductorPhysicalHold() {
    auto& box = conductorBox();
    if (box.conductor().phase() == MotionConductorPhase::physicalHold && activity_.value().kind != K::scruffHeld) {
        box.endPhysicalHold();
    }
}

namespace {

// The conductor's own clip is on the stage.
bool conductorClipPlays(const MacMotionStageAdapter& adapter, const Diz77ClipStage& stage) {
    // The adapter's token alone is not enough: the stage must agree that the token owns it and
    // must not be idle.
    const auto token = adapter.ownedToken();
    return token && stage.isOwnedByConductor(*token) && stage.phase().value() != Diz77ClipStagePhase::idle;
}

// An in-place action step that starts and ends sitting on the ground.
bool isInPlaceSitAction(const std::optional<MotionClipStep>& step) {
    return step && step->kind == MotionClipStep::Kind::action && !step->isAirborne &&
           step->fromHub == MotionHub::sit && step->toHub == MotionHub::sit;
}

}  // namespace

// Records the world's posture in the hub mirror when no clip is there to do so. It returns early
// while a clip is responsible for the hub, so that a running clip's record is not overwritten.
void PlaygroundWorld::syncHubMirrorToWorld() {
    auto& adapter = conductorBox().adapter();
    auto& mirror = adapter.hubMirror();
    const K kind = activity_.value().kind;
    MotionHub hub = MotionHub::sit;
    if (kind == K::falling || kind == K::windowHanging) {
        // In a fall or a hang only the conductor's own clip holds the update back. Other clips do
        // not, unlike in the branch below, where anything playing or visible does.
        if (conductorClipPlays(adapter, *clipStage_)) return;
        hub = kind == K::falling ? MotionHub::fallAir : MotionHub::hang;
    } else {
        // A clip on screen records its own hub through the stage's hooks.
        if (clipStage_->phase().value() != Phase::idle || clipStage_->isVideoVisible().value()) return;
        adapter.reconcileOwnership(std::nullopt);
        // An outside play the stage no longer shows is over: the world's posture replaces it.
        if (const auto& legacy = mirror.activeLegacy()) mirror.finishLegacyPlay(std::string(legacy->clipID), false);
        // Read only after the finished outside play has been closed, so the recorded hub comes
        // from the world's present state.
        hub = currentMotionHub();
        if (conductorClipPlays(adapter, *clipStage_)) return;
    }
    // Ownership is cleared before the new posture is recorded, so no old token stays attached to
    // it.
    adapter.reconcileOwnership(std::nullopt);
    mirror.recordLegacyPlay(hub, facingLeft_.value());
}

// The new clip set is handed over first and in every case. The posture is rewritten only if no
// conductor clip is playing. Outside the v5 library the set is empty, which leaves the conductor
// nothing to plan with.
void PlaygroundWorld::resyncConductorAfterCatalogChange() {
    auto& box = conductorBox();
    box.conductor().setAvailableClipIDs(v5ClipManifestIfEnabled());
    if (conductorClipPlays(box.adapter(), *clipStage_)) return;
    box.adapter().reconcileOwnership(std::nullopt);
    box.adapter().hubMirror().recordLegacyPlay(currentMotionHub(), facingLeft_.value());
}

// MARK: - Yielding to the user

bool PlaygroundWorld::yieldConductorActionToUser(P priority) {
    // A true result tells the caller that the conductor is dealing with the yield; false leaves
    // the interruption to the caller. Without an owned token there is nothing to yield.
    auto& box = conductorBox();
    const MotionConductorPhase phase = box.conductor().phase();
    const auto& step = box.conductor().activeStep();
    const auto token = box.adapter().ownedToken();
    if (!token) return false;
    const bool stageBusy = clipStage_->isOwnedByConductor(*token) && clipStage_->phase().value() != Phase::idle;
    const auto sitForUser = [&] {
        return box.goTo(MotionHub::sit, P::user, {.reduceMotion = true}).status;
    };
    if (stageBusy && phase == MotionConductorPhase::exiting) {
        // An exit already running is left to finish, except when the user interrupts an in-place
        // sitting action, which can go straight to sit. A walking step that is exiting thus
        // returns true without a new request.
        if (priority != P::user || !isInPlaceSitAction(step)) return true;  // the exit already runs
        return MotionDispatchResult::accepted(sitForUser());
    }
    const P stagePriority = clipStage_->currentPriority();
    // A performing action gives way only to the user, only if it starts and ends in sit, and only
    // at ambient or system stage priority. This branch returns true whatever the sit request
    // answered, while the exiting branch above reports the real result.
    if (stageBusy && phase == MotionConductorPhase::performing && priority == P::user && isInPlaceSitAction(step) &&
        (stagePriority == P::ambient || stagePriority == P::system)) {
        sitForUser();
        return true;
    }
    return false;
}

// The typing variant tells three outcomes apart. The completion handler is passed on only with a
// sit request, so the early exitUnderway and notHandled returns drop it without calling it.
PlaygroundWorld::TypingYield PlaygroundWorld::yieldConductorActionForTyping(MotionCompletionHandler completion) {
    auto& box = conductorBox();
    const MotionConductorPhase phase = box.conductor().phase();
    const std::optional<MotionClipStep> step = box.conductor().activeStep();
    const auto token = box.adapter().ownedToken();
    const bool stageBusy =
        token && clipStage_->isOwnedByConductor(*token) && clipStage_->phase().value() != Phase::idle;
    // Relies on the order of the status enum: every value declared before rejected counts as
    // accepted, so a new status must be placed on the correct side of it.
    const auto accepted = [](MotionDispatchResult::Status status) {
        return status < MotionDispatchResult::Status::rejected;
    };
    if (stageBusy && phase == MotionConductorPhase::exiting) {
        if (!isInPlaceSitAction(step)) return TypingYield::exitUnderway;
        // If the sit request is refused here, the exit is still running, so the answer is
        // exitUnderway and not notHandled.
        const auto status = box.goTo(MotionHub::sit, P::user, {.reduceMotion = true}, std::move(completion)).status;
        return accepted(status) ? TypingYield::accepted : TypingYield::exitUnderway;
    }
    // Stricter than the yield to the user: only an ambient action gives way to typing, and a
    // system one is left alone.
    if (clipStage_->currentPriority() != P::ambient || !stageBusy || phase != MotionConductorPhase::performing ||
        !isInPlaceSitAction(step)) {
        return TypingYield::notHandled;
    }
    const auto status = box.goTo(MotionHub::sit, P::user, {.reduceMotion = true}, std::move(completion)).status;
    return accepted(status) ? TypingYield::accepted : TypingYield::notHandled;
}

// MARK: - The link

MotionHub PlaygroundWorldConductorLink::currentMotionHub() const { return world_.currentMotionHub(); }
const Published<bool>& PlaygroundWorldConductorLink::facingLeft() const { return world_.facingLeft(); }
void PlaygroundWorldConductorLink::setFacingLeft(bool facingLeft) { world_.setFacingLeft(facingLeft); }
bool PlaygroundWorldConductorLink::isScruffHeld() const {
    return world_.activity().value().kind == K::scruffHeld;
}
// The optional always holds a set; outside the v5 library that set is empty, not absent.
std::optional<ClipIDSet> PlaygroundWorldConductorLink::availableClipIDs() const {
    return world_.v5ClipManifestIfEnabled();
}
bool PlaygroundWorldConductorLink::mayPlayStep(const MacConductorStepSpec& spec) const {
    return world_.mayPlayClipKind(planKind(spec.kind));
}
// Presence is changed only when it differs. The director's state is read afterwards, so the clip
// direction family remembers the state that goes with the new pose. Every hub except curl counts
// as awake.
void PlaygroundWorldConductorLink::showConductorPose(MotionHub hub) {
    const PelkoPresence wanted = hub == MotionHub::curl ? PelkoPresence::dozing : PelkoPresence::awake;
    if (world_.director().presence().value() != wanted) world_.director().setPresence(wanted);
    world_.clipDirectionFamily().setLastClipDirectorState(world_.director().state().value());
    world_.markHitGeometryDirty();
}
void PlaygroundWorldConductorLink::appendMarkLog(std::string_view line) {
    world_.eventLog().append(std::string(line));
}
void PlaygroundWorldConductorLink::conductorPlanEnded(const Diz77ClipPlan& plan) {
    world_.clipDirectionFamily().conductorOwnedPlanEnded(plan);
}

}  // namespace nappaw
