// Construction, the published fields and their change effects, the activity change, the
// execution power state and the hit-geometry invalidation.
#include "world/PlaygroundWorld.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/MacGlobalHotKey.hpp"
#include "characters/PetIdleLife.hpp"
#include "characters/PetMarkLog.hpp"
#include "characters/PetMotionSlot.hpp"
#include "characters/SkinCatalog.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/stage/PlaygroundMotionConductorBox.hpp"
#include "platform/ReduceMotionSetting.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorldConductorLink.hpp"
#include "world/ReminderNotifier.hpp"
#include "world/ambient/IdleShift.hpp"
#include "world/commands/Commands.hpp"
#include "world/cursorplay/CursorPlay.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/desktopplays/DockPatrol.hpp"
#include "world/desktopplays/FollowWindow.hpp"
#include "world/desktopplays/IconPush.hpp"
#include "world/desktopplays/IconStroll.hpp"
#include "world/desktopplays/TypingClimb.hpp"
#include "world/desktopplays/UiStepping.hpp"
#include "world/desktopplays/WatchWriting.hpp"
#include "world/desktopplays/ProgressWatch.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/presence/DepartureRunOff.hpp"
#include "world/presence/Presence.hpp"
#include "world/props/TreeBall.hpp"
#include "world/reactions/Reactions.hpp"
#include "world/rowperch/RowPerch.hpp"
#include "world/stretch/StretchCall.hpp"
#include "world/falls/Falls.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/clips/ClipDirection.hpp"
#include "world/clips/FlowClips.hpp"
#include "world/hit/HitTesting.hpp"
#include "world/hit/PaperRects.hpp"
#include "world/touch/Touch.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/wand/PlaygroundWandChase.hpp"
#include "world/wand/WandChase.hpp"
#include "world/webplay/WebPlay.hpp"
#include "world/windows/WindowPlays.hpp"
#include "world/windows/WindowStroll.hpp"
#include "world/props/Props.hpp"
#include "world/gaze/Gaze.hpp"
#include "world/shadow/ContactShadow.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;

namespace {

// Used when there is no catalog service or it returns null, so the clip stage still gets a catalog
// object and `petProfile` has a skin ID to read.
std::shared_ptr<const Diz77ClipCatalog> emptyCatalog() {
    return std::make_shared<Diz77ClipCatalog>(std::string(Diz77ClipCatalog::kCatSkinID),
                                              Diz77ClipRoster::emptyRoster(), Diz77ClipManifest{}, std::nullopt);
}

}  // namespace

std::shared_ptr<PlaygroundWorld> PlaygroundWorld::make(const PlaygroundWorldServices& services,
                                                       PlaygroundWorldNeighbours neighbours, PlaygroundWorldMode mode) {
    // Construction has two stages because weak_from_this gives nothing until a shared_ptr owns the
    // world. Whatever captures the world weakly is therefore wired in finishConstruction, after
    // make_shared has returned, and not in the constructor.
    auto world = std::make_shared<PlaygroundWorld>(Token{}, services, neighbours, mode);
    world->finishConstruction();
    return world;
}

PlaygroundWorld::PlaygroundWorld(Token, const PlaygroundWorldServices& services, PlaygroundWorldNeighbours neighbours,
                                 PlaygroundWorldMode mode)
    : WorldHub(services),
      mode_(mode),
      driver_(services.runLoop, services.frameLinks ? services.frameLinks : runLoopFrameLinks(services.runLoop)) {
    RunLoop& loop = services_.runLoop;
    auto catalog = services_.catalogForSkin ? services_.catalogForSkin(Diz77ClipCatalog::kCatSkinID) : nullptr;
    if (!catalog) catalog = emptyCatalog();
    clipStage_ = Diz77ClipStage::make({loop, services_.movies, services_.params, services_.imageLoader}, catalog);
    idleLife_ = std::make_unique<PetIdleLife>(loop, services_.params, services_.random);
    eventLog_ = std::make_unique<PetMarkLog>(loop);

    // Idle timing: the first idle clip 20 … 40 s after construction, the first micro-idle from
    // the tuning keys (both the clip direction's); the first idle shift, a fixed 26 s on, is the
    // idle shift family's. All on the uptime clock.
    const double t = loop.uptimeSeconds();
    lastActivityChangeAt_ = t;
    lastMotionStep_ = t;
    // The families are built before presence_, wandInput_ and idleMonitor_ are set below, so a
    // family's constructor must not reach for them through the world.
    buildFamilies(*this);

    if (!neighbours.presence) ownPresence_ = std::make_unique<HerePresence>();
    presence_ = neighbours.presence ? neighbours.presence : ownPresence_.get();
    // A world given no monitor has no pointer or keys to read, and stores no key choice.
    if (!neighbours.wandInput) ownWandInput_ = std::make_unique<WandInputMonitor>(loop, nullptr, nullptr);
    wandInput_ = neighbours.wandInput ? neighbours.wandInput : ownWandInput_.get();
    if (!neighbours.idleMonitor) ownIdleMonitor_ = std::make_unique<MacIdleMonitor>(loop, services_.systemIdle);
    idleMonitor_ = neighbours.idleMonitor ? neighbours.idleMonitor : ownIdleMonitor_.get();

    readSettings();
}

PlaygroundWorld::~PlaygroundWorld() {
    // The box's hooks hold the box weakly and the link refers to this world: drop them first.
    conductorBox_.reset();
    // Members are destroyed after this body ends, so taking the families down here lets them still
    // reach the rest of the world while they go.
    destroyFamilies();
}

void PlaygroundWorld::finishConstruction() {
    // Every desktop play is one of the hub's families from the start.
    webPlayFamily().registerWebPlayFamily();
    uiSteppingFamily().registerUiSteppingFamily();
    directPlayHubFamily().registerDesktopEffectsFamily();
    followWindowFamily().registerFollowWindowFamily();
    watchWritingFamily().registerWatchWritingFamily();
    progressWatchFamily().registerProgressWatchFamily();
    iconPushFamily().registerIconPushFamily();
    dockPatrolFamily().registerDockPatrolFamily();
    wireObservers();
    installStageHooks();
    if (services_.notifications) {
        // The callback holds the world weakly. A strong reference would let a subscription owned
        // by the world keep that same world alive.
        std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
        subscriptions_.push_back(services_.notifications->observe(
            std::string(MacMotionParamsStore::changedNotificationName), [weak] {
                if (auto self = weak.lock()) self->applyMotionParams();
            }));
    }
}

// wireObservers: PlaygroundWorldObservers.cpp

// MARK: - Shared steps of the commands and the families

bool PlaygroundWorld::isPayloadOrStretchPrep() const {
    // isWandActive, perchTrackingMode and refreshExecutionPowerState spell out this same pair of
    // tests, so a change here has to be carried over to them.
    const Activity& a = activity_.value();
    return a.isTransit() || a.kind == K::sedentaryStretchPrep;
}

void PlaygroundWorld::acknowledgeHappily() {
    director_->send(CharacterEvent::simple(CharacterEvent::Kind::happy));
    pulseSettleSquash();
}

double PlaygroundWorld::now() const { return services_.runLoop.uptimeSeconds(); }

void PlaygroundWorld::writeDefaultsBool(std::string_view key, bool value) {
    // A bench world leaves the stored settings alone, and a world without a defaults service has
    // nowhere to write. In both cases the published switch still changes, but only for this run.
    if (isBenchMode() || !services_.standardDefaults) return;
    services_.standardDefaults->setBool(key, value);
}

// MARK: - Published pose

void PlaygroundWorld::setCanvasSize(Size size) {
    const Size old = canvasSize_.value();
    canvasSize_.set(size);
    // Written as negated equality so that a NaN side counts as different; the size test on the
    // next line then turns it away, because NaN > 100 is false.
    const bool differs = !(old.width == size.width) || !(old.height == size.height);
    // The new size is already published at this point. A canvas with a side of 100 points or less,
    // such as 100 x 800, is taken over without moving the pet.
    if (!differs || !(size.width > 100 && size.height > 100)) return;
    // Comes before the perch check and the placement, because a changed screen frame drops the
    // window perch and aborts the locomotion those steps would otherwise work with.
    refreshScreenGeometry();
    windowPlaysFamily().revalidateWindowPerch();
    presenceFamily().snapPetToFurniture(false);
    clampPetIntoCanvas();
}

void PlaygroundWorld::setPetPos(Point p) {
    if (petPos_.set(p)) markHitGeometryDirty();
}

void PlaygroundWorld::setFacingLeft(bool left) {
    if (facingLeft_.set(left)) markHitGeometryDirty();
}

void PlaygroundWorld::setSwingTilt(double tilt) {
    const double old = swingTilt_.value();
    swingTilt_.set(tilt);
    // The tilt is published in full, but only a jump of at least 0.15 between two calls touches
    // the hit geometry: 2.0 to 2.1 does not, 2.0 to 2.2 does. The negated comparison makes a NaN
    // count as a jump.
    if (!(std::abs(tilt - old) < 0.15)) markHitGeometryDirty();
}

void PlaygroundWorld::setPerchProceduralScale(Size scale) {
    const Size old = perchProceduralScale_.value();
    perchProceduralScale_.set(scale);
    // One axis is enough: a width going from 1.00 to 1.01 marks the geometry even if the height
    // stays the same, while 1.000 to 1.005 on both axes does not.
    if (!(std::abs(scale.width - old.width) < 0.006) || !(std::abs(scale.height - old.height) < 0.006)) {
        markHitGeometryDirty();
    }
}

void PlaygroundWorld::setPerchProceduralTilt(double tilt) {
    const double old = perchProceduralTilt_.value();
    perchProceduralTilt_.set(tilt);
    if (!(std::abs(tilt - old) < 0.15)) markHitGeometryDirty();
}

void PlaygroundWorld::setPerchProceduralOffset(Size offset) {
    const Size old = perchProceduralOffset_.value();
    perchProceduralOffset_.set(offset);
    // Here the threshold is half a point on either axis, so an offset moving by 0.3 is drawn but
    // leaves the hit geometry as it was.
    if (!(std::abs(offset.width - old.width) < 0.5) || !(std::abs(offset.height - old.height) < 0.5)) {
        markHitGeometryDirty();
    }
}

void PlaygroundWorld::resetBodyTransform() {
    // Goes through the setters, so the hit geometry is marked only if the body was away from
    // neutral by at least one setter's threshold.
    setPerchProceduralScale({1, 1});
    setPerchProceduralTilt(0);
    setPerchProceduralOffset({0, 0});
}

void PlaygroundWorld::setPetGaze(PetCursorGaze gaze) {
    if (petGaze_.set(gaze)) markHitGeometryDirty();
}

void PlaygroundWorld::setSettleSquash(bool on) {
    if (!settleSquash_.set(on)) return;
    refreshExecutionPowerState();
    markHitGeometryDirty();
}

void PlaygroundWorld::setCrouchPrep(bool on) {
    if (!crouchPrep_.set(on)) return;
    refreshExecutionPowerState();
    markHitGeometryDirty();
}

void PlaygroundWorld::setDirectAudioSwayTilt(double degrees) {
    // Unlike the perch and swing tilts, the sway asks for no hit-geometry flush of its own.
    if (directAudioSwayTiltDegrees_.value() != degrees) directAudioSwayTiltDegrees_.set(degrees);
}

// MARK: - Activity

void PlaygroundWorld::setActivity(const Activity& activity) {
    const Activity old = activity_.value();
    // Setting an equal activity changes nothing: no clean-up runs and lastActivityChangeAt_ keeps
    // its old time.
    if (old == activity) return;
    // Published before the clean-up, since activityDidChange and the families it calls read the
    // new activity back from here.
    activity_.set(activity);
    activityDidChange(old);
}

void PlaygroundWorld::activityDidChange(const Activity& old) {
    // A copy, not a reference: if a family called below set the activity again, a reference would
    // change its meaning halfway through these tests.
    const Activity next = activity_.value();
    eventLog_->append("活动 " + old.description() + " → " + next.description());
    directPlayHubFamily().directPlaysActivityChanged(old, next);
    // Pending departure or arrival resumes, window approaches, ledge kicks, window climbs and
    // the wand chase live in their families' objects and are cleared there.
    if (next.kind != K::cursorPlay) cursorPlayFamily().dropSessionAndPose();
    // Dropped on every change, even between two moving activities, so code that starts a move has
    // to set its leg after setActivity or lose it here.
    locomotion_.moveLeg.reset();
    // The next chase never inherits an old session.
    if (next.kind != K::wandChasing && next.kind != K::wandPouncePrep) wandChaseFamily().dropSession();
    // Any one leftover, the visited prop's ID, the session or the rest task, is enough to end the
    // visit, so a half-started visit is cleared as well.
    if (next.kind != K::propVisit && (propsFamily().visitingPropID().value() || propsFamily().propVisitSession() ||
                                      propsFamily().hasPropVisitRestTask()))
        propsFamily().endPropVisit();
    if (next.kind != K::falling) {
        // The fall's hold and landing belong to the falling activity alone. Left set, they would
        // still be there when the next fall begins.
        fall_.fallHoldActive = false;
        fall_.fallLandPlayingFullClip = false;
        fall_.fallLandUntil.reset();
    }
    const bool movesItself = activityTraits(next.kind).movesItself;
    if (!movesItself) {
        bool keep = false;
        // A pending guided handoff may outlive the change that ends its own leap. With a target
        // set, arriving at perchedTop passes keep = true; groundPaused does so only when the
        // caller has said it takes over; every other activity that does not move itself passes
        // false.
        if (locomotion_.pendingGuidedHandoffTarget) {
            keep = next.kind == K::perchedTop || next.kind == K::perchedMid || next.kind == K::scratchingPost ||
                   (next.kind == K::groundPaused && locomotion_.pendingGuidedHandoffCallerTakeover);
        }
        abortLocomotion(keep);
    }
    // Stamped before the clip direction and the power refresh run, so both see the time of this
    // change rather than of the one before.
    lastActivityChangeAt_ = now();
    clipDirectionFamily().activityDidChangeForClips(old);
    refreshExecutionPowerState();
    markHitGeometryDirty();
}

// MARK: - Switches, speech, overlays

void PlaygroundWorld::setSpokenLine(std::optional<std::string> line) {
    if (!spokenLine_.set(std::move(line))) return;
    refreshExecutionPowerState();
    markHitGeometryDirty();
}

void PlaygroundWorld::setShowingTreeCard(bool on) {
    const bool old = isShowingTreeCard_.value();
    isShowingTreeCard_.set(on);
    // This clean-up also runs for a card that was already closed, while the refresh below waits
    // for a real change. refreshExecutionPowerState closes the card when the playground is hidden,
    // which leads back to it from here; the inner pass finds the card closed and the recursion
    // ends.
    if (!on) {
        paperRectsFamily().setTreeCardRenderedRect(std::nullopt);
        if (hoveredTreeCardControlID_.value()) hoveredTreeCardControlID_.set(std::nullopt);
    } else if (isHoveringAwayNote_.value()) {
        isHoveringAwayNote_.set(false);
    }
    if (on != old) {
        refreshExecutionPowerState();
        markHitGeometryDirty();
    }
}

void PlaygroundWorld::setPassThroughModeEnabled(bool on) {
    const bool old = isPassThroughModeEnabled_.value();
    isPassThroughModeEnabled_.set(on);
    writeDefaultsBool(kPassThroughModeKey, on);
    if (on != old) markHitGeometryDirty();
}

void PlaygroundWorld::setFlowWindowMotionEnabled(bool on) {
    const bool old = flowWindowMotionEnabled_.value();
    flowWindowMotionEnabled_.set(on);
    writeDefaultsBool(kFlowWindowMotionKey, on);
    // Goes on only when the switch turns from on to off in the middle of waking. The timer below
    // then completes the wake.
    if (!(old && !on && director_->presence().value() == PelkoPresence::waking)) return;
    // A newer switch supersedes this wake through the generation.
    const std::uint64_t generation = ++flowWakeGeneration_;
    flowWakeTask_ = services_.runLoop.schedule(0.45, weakly([generation](PlaygroundWorld& self) {
        if (self.flowWakeGeneration_ != generation) return;
        // The presence is read again because 0.45 s have passed: a pet that has left waking in the
        // meantime keeps its newer presence.
        if (self.director_->presence().value() != PelkoPresence::waking) return;
        self.director_->setPresence(PelkoPresence::awake);
    }));
}

void PlaygroundWorld::wakeOnWindowPerch() {
    director_->setPresence(PelkoPresence::waking);
    // Shares its counter with setFlowWindowMotionEnabled, so the later request wins. With wakes at
    // 0.0 s and 0.3 s the generations are 1 and 2; the first callback, if it still runs at 0.45 s,
    // finds 2 and leaves, and the pet becomes awake at 0.75 s.
    const std::uint64_t generation = ++flowWakeGeneration_;
    flowWakeTask_ = services_.runLoop.schedule(0.45, weakly([generation](PlaygroundWorld& self) {
        if (self.flowWakeGeneration_ != generation) return;
        if (self.director_->presence().value() == PelkoPresence::waking)
            self.director_->setPresence(PelkoPresence::awake);
    }));
}

void PlaygroundWorld::setManuallyHidden(bool on) {
    if (isManuallyHidden_.set(on)) refreshExecutionPowerState();
}

void PlaygroundWorld::setManualOverrideFullscreen(bool on) {
    if (manualOverrideFullscreen_.set(on)) refreshExecutionPowerState();
}

void PlaygroundWorld::setFeedingSnack(bool on) {
    if (isFeedingSnack_.set(on)) refreshExecutionPowerState();
}

void PlaygroundWorld::setWaitingIncomingBeat(bool on) {
    if (!isWaitingIncomingBeat_.set(on)) return;
    refreshExecutionPowerState();
    markHitGeometryDirty();
}

void PlaygroundWorld::setShowPawLandingMarks(bool on) {
    if (showPawLandingMarks_.set(on)) refreshExecutionPowerState();
}

void PlaygroundWorld::setManualWandUntil(std::optional<double> uptime) {
    if (manualWandUntil_.set(uptime)) refreshExecutionPowerState();
}

void PlaygroundWorld::setPetPointerDown(bool down, double at) {
    isPetPointerDown_ = down;
    lastDragTouchAt_ = at;
    refreshExecutionPowerState();
}

void PlaygroundWorld::setScreenFrames(Rect visible, Rect full) {
    // The reported frames are kept apart from the adopted ones, so refreshScreenGeometry can tell
    // a repeated report from a changed one and resets motion only for the latter.
    reportedVisibleFrame_ = visible;
    reportedFullFrame_ = full;
    refreshScreenGeometry();
}

void PlaygroundWorld::refreshScreenGeometry() {
    if (reportedVisibleFrame_ == screenVisibleFrame_ && reportedFullFrame_ == screenFullFrame_) return;
    // The new frames are adopted before the reset, because the reset ends in a power refresh that
    // tests the pointer against screenFullFrame_ in isWandActive.
    screenVisibleFrame_ = reportedVisibleFrame_;
    screenFullFrame_ = reportedFullFrame_;
    resetMotionForScreenChange();
}

void PlaygroundWorld::resetMotionForScreenChange() {
    // Positions of a walk, a leap or a window perch belong to the old screen. The window
    // family's own state (strolls, hangs, climbs) joins this reset when it comes.
    activeWindowPerch_.reset();
    locomotion_.isSettlingSitDown = false;
    // No handoff is kept here, unlike on an arrival: its target is a point on the old screen.
    abortLocomotion(false);
    setPerchProceduralScale({1, 1});
    setPerchProceduralTilt(0);
    setPerchProceduralOffset({0, 0});
    refreshExecutionPowerState();
    markHitGeometryDirty();
}

// MARK: - Derived geometry

const PetMotionProfile& PlaygroundWorld::petProfile() const {
    const std::string& skin = clipStage_->catalog()->skinID;
    // The skin of the stage's current catalog is the cache key. The returned reference points at
    // the cached profile, which the next skin change overwrites, so callers should not hold on to
    // it.
    if (!cachedPetProfile_ || cachedPetProfile_->skinID != skin) cachedPetProfile_ = PetMotionProfile(skin);
    return *cachedPetProfile_;
}

void PlaygroundWorld::resetPetProfile(const std::string& skinID) {
    cachedPetProfile_ = PetMotionProfile(skinID);
    // The answers of the current step go as well, because a remembered petSize was computed with
    // the old profile's sizeScale.
    if (stepAnswers_) *stepAnswers_ = {};
}

const Diz77PostureClips& PlaygroundWorld::postureClips() const {
    const auto& catalog = *clipStage_->catalog();
    const MotionLibraryVersion library = services_.params.motionLibrary();
    // Both the skin and the motion library decide which clip a slot resolves to, so a change of
    // either one makes the cached set stale.
    if (cachedPostureClips_ && cachedPostureClips_->skinID == catalog.skinID && cachedPostureClips_->library == library) {
        return cachedPostureClips_->clips;
    }
    const auto& manifest = catalog.manifest;
    const auto resolved = [&](PetMotionSlot slot) {
        return manifest.resolvedClip(slot, services_.params, services_.fallbackNotes);
    };
    // Copies the ID out of the manifest, so the cached result holds no pointer into a catalog the
    // stage may let go.
    const auto idOf = [](const Diz77ClipInfo* clip) {
        return clip ? std::optional<std::string>(clip->id) : std::nullopt;
    };
    // The stand-up of the old sit-to-stand movie ends before its trailing frames.
    constexpr std::int64_t kSitToStandLastFrames = 342;
    Diz77PostureClips clips;
    if (const auto* standUp = resolved(PetMotionSlot::standUp)) {
        clips.standUp = standUp->id;
        if (standUp->activeEnd) {
            // The end frame lies one past the last active frame, capped at the clip's length:
            // activeEnd 89 in a clip of 120 frames gives 90, and activeEnd 119 or higher gives
            // 120.
            clips.standUpEndFrame = std::min(*standUp->activeEnd + 1, standUp->frames);
        } else if (standUp->id == "sittostand") {
            // A shorter movie keeps its own length: 300 frames end at 300, while 400 frames end at
            // 342.
            clips.standUpEndFrame = std::min(standUp->frames, kSitToStandLastFrames);
        }
    }
    clips.sitDown = idOf(resolved(PetMotionSlot::sitDown));
    clips.sitDownRight = idOf(resolved(PetMotionSlot::sitDownRight));
    const auto* walk = resolved(PetMotionSlot::walkLegacy);
    // The loop slot is resolved only when the legacy walk is absent; with neither, x2Walk stays
    // empty.
    clips.x2Walk = idOf(walk ? walk : resolved(PetMotionSlot::walkLoop));
    cachedPostureClips_ = CachedPostureClips{catalog.skinID, library, std::move(clips)};
    return cachedPostureClips_->clips;
}

double PlaygroundWorld::petSize() const {
    // While stepAnswers_ is set, the first result is remembered, so later calls in the same step
    // agree with it and skip the parameter lookup. Without it each call computes afresh.
    // clipSkinID and furnitureKind work the same way.
    if (stepAnswers_ && stepAnswers_->petSize) return *stepAnswers_->petSize;
    const double size = services_.params.value("petSizePt") * petProfile().sizeScale;
    if (stepAnswers_) stepAnswers_->petSize = size;
    return size;
}

std::string PlaygroundWorld::clipSkinID() const {
    if (stepAnswers_ && stepAnswers_->clipSkinID) return *stepAnswers_->clipSkinID;
    std::string id(SkinCatalog::kDefaultSkinID);
    if (services_.skins) id = services_.skins->resolvedSavedSkinID();
    // A saved skin that cannot walk in and out gives way to the default one, which is taken
    // without a further test. furnitureKind builds on this result, so the furniture follows the
    // replacement too.
    if (!presence_->skinSupportsWalking(id)) id = std::string(SkinCatalog::kDefaultSkinID);
    if (stepAnswers_) stepAnswers_->clipSkinID = id;
    return id;
}

MacFurnitureKind PlaygroundWorld::furnitureKind() const {
    if (stepAnswers_ && stepAnswers_->furnitureKind) return *stepAnswers_->furnitureKind;
    const MacFurnitureKind kind = MacFurniture::forSkin(clipSkinID());
    if (stepAnswers_) stepAnswers_->furnitureKind = kind;
    return kind;
}

// The furniture's layout spots are in PlaygroundWorldLayoutSpots.cpp.

double PlaygroundWorld::floorY() const {
    // y grows downward, so the subtraction lifts the result above the base line. A canvas 900
    // points high with a pet of 100 gives 886 - 44 = 842; below a height of 134 the base line
    // stays at 120.
    return std::max(canvasSize_.value().height - 14, 120.0) - 0.44 * petSize();
}

// With a visible frame that starts at (0, 25), the screen point (300, 425) becomes (300, 400) on
// the canvas.
Point PlaygroundWorld::canvasPoint(Point screen) const {
    // Screen points here are the desktop's own (y downward), so only the origin moves.
    return {screen.x - screenVisibleFrame_.minX(), screen.y - screenVisibleFrame_.minY()};
}

PlaygroundQuartzSpace PlaygroundWorld::quartzSpace() const {
    // The screen frames are already in the root window's space (top-left origin, y down).
    return {screenFullFrame_, screenVisibleFrame_};
}

// MARK: - Hit geometry

void PlaygroundWorld::markHitGeometryDirty() {
    // Many marks lead to one flush: the first posts it and later ones only find it pending. During
    // a motion step nothing is posted, so whoever runs the step has to look at the flag
    // afterwards.
    hitGeometryDirty_ = true;
    if (isSteppingMotion_ || pendingHitGeometryFlushScheduled_) return;
    pendingHitGeometryFlushScheduled_ = true;
    services_.runLoop.post(weakly([](PlaygroundWorld& self) {
        // Both flags are cleared before the callback, so that a mark made inside it posts a new
        // flush instead of being lost.
        self.pendingHitGeometryFlushScheduled_ = false;
        if (!self.hitGeometryDirty_) return;
        self.hitGeometryDirty_ = false;
        if (self.onHitGeometryChanged) self.onHitGeometryChanged();
    }));
}

// MARK: - Power state

bool PlaygroundWorld::isPlaygroundHidden() const {
    // Hiding by hand wins over everything. The fullscreen override below lifts only the automatic
    // hiding.
    if (isManuallyHidden_.value()) return true;
    return presence_->autoHideInFullscreen() && idleMonitor_->isFullscreenOrSharing().value() &&
           !manualOverrideFullscreen_.value();
}

bool PlaygroundWorld::isPetHere() const { return presence_->location().value() == MacPetLocation::mac; }

bool PlaygroundWorld::isPresenceSettledHere() const {
    // Checks that no arrival, departure or stay request is under way, but not the location itself;
    // a caller that needs the pet on this computer has to ask isPetHere too.
    return !isWaitingIncomingBeat_.value() && !touch_.pendingDepartureResume && !touch_.pendingTransitArrivalReason &&
           !touch_.pendingStayRequest && !touch_.collapseStayOnRelease && !activity_.value().isTransit();
}

bool PlaygroundWorld::isWandActive() const {
    const Activity& a = activity_.value();
    const auto until = manualWandUntil_.value();
    const Rect screen = screenFullFrame_;
    const Point pointer = wandInput_->mouseScreenLocation;
    // The pointer still counts as on the pet's screen a little beyond each edge, with the limits
    // included, so a chase does not end just because the pointer touches the border.
    const bool onScreen = pointer.x >= screen.minX() - kWandScreenSlackPt &&
                          pointer.x <= screen.maxX() + kWandScreenSlackPt &&
                          pointer.y >= screen.minY() - kWandScreenSlackPt &&
                          pointer.y <= screen.maxY() + kWandScreenSlackPt;
    // Only gathers the inputs; decideWandActive weighs them. A manual wand counts strictly before
    // its end: with an end of 50 s it runs at 49.9 s and is over at 50 s.
    return decideWandActive({.petOnThisComputer = isPetHere(),
                             .playgroundHidden = isPlaygroundHidden(),
                             .screenAsleepOrLocked = !idleMonitor_->isScreenAvailable(),
                             .payloadOrStretchPrep = a.isTransit() || a.kind == K::sedentaryStretchPrep,
                             .scruffHeld = a.kind == K::scruffHeld,
                             .manualWandRunning = until && *until > now(),
                             .modifierHeld = wandInput_->isModifierHeld().value(),
                             .chasing = a.kind == K::wandPouncePrep || a.kind == K::wandChasing,
                             .screenCount = screenCount_,
                             .pointerOnPetScreen = onScreen});
}

bool PlaygroundWorld::isActivelyDragging() const {
    return isPetPointerDown_ || activity_.value().kind == K::scruffHeld ||
           propsFamily().furnitureDragStartNormalizedX() || propsFamily().propDragStart();
}

bool PlaygroundWorld::isRestingQuietly() const {
    const CharacterState state = director_->state().value();
    return activity_.value().isRestingPerch() && (state == CharacterState::idle || state == CharacterState::dozing) &&
           !settleSquash_.value() && !crouchPrep_.value() && !isFeedingSnack_.value() &&
           !tutorialFamily().isShowingWandTutorial().value() && !isWandActive();
}

bool PlaygroundWorld::isCursorPlayAllowed() const {
    const Activity& a = activity_.value();
    // cursorPlay is accepted next to the resting perches, since otherwise the play would forbid
    // itself as soon as it began.
    return (a.isRestingPerch() || a.kind == K::cursorPlay) && isPetHere() && !isPlaygroundHidden() &&
           idleMonitor_->isScreenAvailable() && !locomotion_.minimizePauseActive &&
           director_->presence().value() != PelkoPresence::dozing && !isWandActive();
}

WindowPerchTracker::TrackingMode PlaygroundWorld::perchTrackingMode() const {
    const Activity& a = activity_.value();
    const auto& perch = activeWindowPerch_;
    // The missing-perch test in this condition protects every use of `perch` further down, so it
    // has to stay ahead of them.
    if (isPlaygroundHidden() || !idleMonitor_->isScreenAvailable() || !isPetHere() || a.isTransit() ||
        a.kind == K::sedentaryStretchPrep || locomotion_.minimizePauseActive || !perch) {
        return WindowPerchTracker::TrackingMode::inactive();
    }
    if (a.kind == K::windowPerched) {
        const bool dozing = director_->presence().value() == PelkoPresence::dozing;
        return WindowPerchTracker::TrackingMode::perched(perch->windowID, dozing);
    }
    if (a.kind == K::windowPawingEdge || a.kind == K::windowStrolling || a.kind == K::windowHanging ||
        a.kind == K::windowClimbingUp) {
        return WindowPerchTracker::TrackingMode::activeMotion(perch->windowID);
    }
    // Tracked like a perch but never as a dozing one, whatever presence the director holds.
    if (a.kind == K::typingCompanion) return WindowPerchTracker::TrackingMode::perched(perch->windowID, false);
    return WindowPerchTracker::TrackingMode::inactive();
}

void PlaygroundWorld::refreshExecutionPowerState() {
    // The whole state is worked out anew from current values, so callers need not say what changed
    // and may call as often as they like; listeners hear of it only when the result differs.
    const bool hidden = isPlaygroundHidden();
    const bool screenOff = !idleMonitor_->isScreenAvailable();
    // 1. Stage and motion loop.
    if (isBenchMode() || !(hidden || screenOff)) {
        clipStage_->setSuspended(false);
        // Lifting the suspension does not by itself start the loop: with nothing to move, the
        // needed clock mode is stopped and no frames are requested.
        if (neededMotionClockMode() != MotionClockMode::stopped) kickMotionLoop();
    } else {
        clipStage_->setSuspended(true);
        touchFamily().cancelHeadPurr();
        touchFamily().resetHoverDetectors();
        driver_.stop();
    }
    // 2. A running plan that no longer fits the world.
    if (const auto& plan = clipStage_->activePlan(); plan && !mayPlayClipKind(plan->kind)) {
        // The snap comes before the stop so that it runs while the plan is still active on the
        // stage.
        leapsFamily().snapToGuidedHandoff();
        clipStage_->stop();
    }
    const bool here = isPetHere();
    const bool bodilyHere = presenceFamily().isPetOnDesk();
    // 3, 4. Rendered rects of overlays that are not drawn.
    const bool showsAway = !here && !bodilyHere;
    if (!(!hidden && showsAway && !tutorialFamily().isShowingWandTutorial().value() && !spokenLine_.value() &&
          !isShowingTreeCard_.value())) {
        paperRectsFamily().setAwayNoteRenderedRect(std::nullopt);
    }
    if (!isShowingTreeCard_.value()) paperRectsFamily().setTreeCardRenderedRect(std::nullopt);
    // 5. The tree card closes while nobody can see it.
    if ((hidden || screenOff) && isShowingTreeCard_.value()) setShowingTreeCard(false);

    ExecutionPowerState state;
    if (isBenchMode()) {
        // 6. A bench world has a fixed state.
        wasWandActive_ = false;
        if (petGaze_.value() != PetCursorGaze{}) setPetGaze({});
        // A bench world leaves the wand polling, the escape hot key, the window tracker and the
        // desktop monitors untouched; only dragging and the tree card can vary its state.
        state.isPlaygroundHidden = false;
        state.isScreenAvailable = true;
        state.isOnMac = true;
        state.shouldSuspendWand = true;
        state.isActivelyDragging = isActivelyDragging();
        state.isShowingTreeCard = isShowingTreeCard_.value();
    } else {
        // 7. Wand input and gaze.
        const Activity& a = activity_.value();
        const bool suspendWand =
            hidden || screenOff || !here || a.isTransit() || a.kind == K::sedentaryStretchPrep;
        const auto until = manualWandUntil_.value();
        const bool manualWand = !suspendWand && until && *until > now();
        const bool trackGaze = isCursorPlayAllowed() && !(locomotion_.minimizePauseActive);
        // manualWand already includes suspendWand, so the escape key is given up as soon as the
        // playground hides or the pet travels, even if the wand's time has not run out.
        commandsFamily().setManualWandEscapeHotKey(manualWand);
        wandInput_->setPollingState(suspendWand, manualWand, trackGaze);
        if (suspendWand) wasWandActive_ = false;
        if (!trackGaze && petGaze_.value() != PetCursorGaze{}) setPetGaze({});
        // 8. The window tracker.
        const WindowPerchTracker::TrackingMode perchMode = perchTrackingMode();
        const auto& perch = activeWindowPerch_;
        perchTracker_->setMode(perchMode, perch ? std::optional<Rect>(perch->windowRect) : std::nullopt);
        // 9. Desktop plays' monitors (typing, the audio poll, the web play's watchers).
        directPlayHubFamily().refreshDirectPlayMonitors();
        // 10. The value.
        state.isPlaygroundHidden = hidden;
        state.isScreenAvailable = !screenOff;
        state.isOnMac = here;
        state.showsAwayIndentAndNote = showsAway;
        state.shouldSuspendWand = suspendWand;
        state.manualWandActive = manualWand;
        state.shouldTrackCursorGaze = trackGaze;
        state.isWandActive = isWandActive();
        state.needsHitPolling = hitTestingFamily().needsEagerPointerPolling();
        state.isActivelyDragging = isActivelyDragging();
        state.isShowingWandTutorial = tutorialFamily().isShowingWandTutorial().value();
        state.isShowingTreeCard = isShowingTreeCard_.value();
        state.perchTrackingMode = perchMode;
    }
    // 11. Compare and publish.
    if (lastPowerState_ && *lastPowerState_ == state) return;
    // Stored before the callback, so a refresh made from inside it compares equal and stops
    // instead of announcing the same state again. The first refresh has nothing to compare with
    // and is always announced.
    lastPowerState_ = state;
    if (onPowerStateChanged) onPowerStateChanged();
}

// MARK: - The reactions' attachments

void PlaygroundWorld::attachAudioReactions(MacSystemAudioMeter& meter, MacDirectCapabilities& capabilities) {
    // Kept as a plain pointer without ownership, so the capabilities object has to outlive its use
    // here. Until this is called, refreshDirectPermissions does nothing.
    directCapabilities_ = &capabilities;
    reactionsFamily().attachAudioReactions(meter, capabilities);
}

void PlaygroundWorld::refreshDirectPermissions() {
    if (directCapabilities_) directCapabilities_->refreshPermissions();
}

bool PlaygroundWorld::reminderNotifierAllows(const ReminderNotifier& notifier) const {
    return notifier.shouldNotify(*this);
}

}  // namespace nappaw
