#include "desktop/view/PlaygroundRootView.hpp"

#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Log.hpp"
#include "base/Text.hpp"
#include "base/NotificationCenter.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetIdleLife.hpp"
#include "characters/SkinCatalog.hpp"
#include "characters/packs/CustomAvatarStore.hpp"
#include "characters/view/CharacterView.hpp"
#include "clips/view/ArtImageLibrary.hpp"
#include "clips/view/BandedImageDraw.hpp"
#include "clips/view/Diz77ArtSkin.hpp"
#include "desktop/FurnitureHitShape.hpp"
#include "desktop/PetRideAlong.hpp"
#include "desktop/PlaygroundSilhouetteCache.hpp"
#include "desktop/PlaygroundViewNeighbours.hpp"
#include "desktop/view/CatTreePlaceholderView.hpp"
#include "desktop/view/PlaygroundContextMenus.hpp"
#include "desktop/view/PlaygroundPaperStyle.hpp"
#include "paper/PaperMetrics.hpp"
#include "paper/view/PaperStyle.hpp"
#include "desktop/view/PlaygroundPointerGestures.hpp"
#include "festivals/MacFestivalOverlayState.hpp"
#include "festivals/view/MacFestivalLayers.hpp"
#include "props/MacPropPlacement.hpp"
#include "props/view/MacPropEnclosureMaskShape.hpp"
#include "props/view/MacPropFrontCoverView.hpp"
#include "props/view/MacPropImageView.hpp"
#include "props/view/MacTreeTopFrontRimView.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/ReduceMotionSetting.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "stage/view/Diz77ClipHostView.hpp"
#include "stage/view/LayerTreePainter.hpp"
#include "webplay/view/WebPlayOverlayView.hpp"
#include "desktopplay/view/MacDirectPlayOverlayLayer.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "windows/view/MacFlowLiveClipLayer.hpp"
#include "world/props/PlaygroundPropDrag.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/clips/FlowClips.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/props/TreeBall.hpp"
#include "world/touch/Touch.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/webplay/WebPlay.hpp"
#include "world/props/Props.hpp"
#include "world/hit/HitTesting.hpp"
#include "world/shadow/ContactShadow.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// Seconds from 1970-01-01 to 2001-01-01, the still art's animation epoch.
constexpr double kReferenceDateEpochSeconds = 978307200;
// Extra room around drawn things for smoothing, tilts and the breath.
constexpr double kDirtyMarginPt = 8;
// The tree may recoil this far; its repaint area allows for it.
constexpr double kTreeRecoilMarginPt = 24;
// Room around the pet's drawn pixels for their smoothed edge and the breath between two ticks.
constexpr double kBodyMarginPt = 2;

bool isRestingOnPerch(K kind) {
    return kind == K::perchedTop || kind == K::perchedMid || kind == K::scratchingPost || kind == K::windowPerched;
}

bool isDeparting(K kind) { return kind == K::departingHopDown || kind == K::departingRunOff; }

QRectF qrect(const Rect& r) { return {r.minX(), r.minY(), r.width(), r.height()}; }

// Rotation by `degrees` about the local point (0, anchorY).
void rotateAbout(QTransform& t, double anchorY, double degrees) {
    if (degrees == 0) return;
    t.translate(0, anchorY);
    t.rotate(degrees);
    t.translate(0, -anchorY);
}

void scaleAbout(QTransform& t, double anchorY, double sx, double sy) {
    if (sx == 1 && sy == 1) return;
    t.translate(0, anchorY);
    t.scale(sx, sy);
    t.translate(0, -anchorY);
}

// The still art's box: its feet 0.49 pet sizes below the pet's place.
QRectF stillArea(double petSize) { return {-0.6 * petSize, -0.49 * petSize, 1.2 * petSize, 0.98 * petSize}; }

}  // namespace

PlaygroundRootView::PlaygroundRootView(const PlaygroundRootViewServices& services, QWidget* parent)
    : QWidget(parent), services_(services), world_(services.world), propPictures_(services.images) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    // The playground is laid out left to right whatever the interface language.
    setLayoutDirection(Qt::LeftToRight);
    // The web play's effects over everything the playground draws; clicks pass through.
    webPlayOverlay_ = new WebPlayOverlayView(world_->webPlayFamily().webPlayOverlayStatePtr(), this);
    webPlayOverlay_->setGeometry(rect());
    webPlayOverlay_->raise();
    // The effects over other applications' controls and rows are drawn under the pet, which
    // stands on them: with the rest of the scene in paintEvent, not by a child on top.
    subscriptions_.push_back(world_->directPlayHubFamily().directVisualEffects().subscribeAny([this] { repaintDirectEffects(); }));
    refreshSkins();
    if (services_.notifications) {
        auto skinChanged = [this] {
            refreshSkins();
            // A pack's pictures may change under the same skin id.
            petFrames_.clear();
            worldChanged();
        };
        NotificationCenter& notes = *services_.notifications;
        skinPicked_ = notes.observe(std::string(SkinCatalog::kUserDidPickSkinNotification), skinChanged);
        packsChanged_ = notes.observe(std::string(CustomAvatarStore::didChange), skinChanged);
    }
    if (services_.neighbours) {
        neighbours_ = services_.neighbours;
    } else {
        ownNeighbours_ = std::make_unique<PlaygroundViewNeighbours>();
        neighbours_ = ownNeighbours_.get();
    }
    gestures_ = std::make_unique<PlaygroundPointerGestures>(
        PlaygroundPointerGestures::Services{*world_, *neighbours_, services_.runLoop, services_.pointer});
    seenDragResetToken_ = world_->dragResetToken().value();
    installPlaygroundAccessibility();
    installWorldHitTests();
    if (services_.movies) {
        flowLayer_ = std::make_unique<MacFlowLiveClipLayer>(world_, services_.runLoop, *services_.movies);
        flowLayer_->onChanged = [this] { repaintFlowLayer(); };
    }
    if (services_.festivalOverlay && services_.festivalClock) {
        std::shared_ptr<const ArtImageLibrary> images = services_.images;
        festival_ = std::make_unique<MacFestivalScene>(
            MacFestivalLayerServices{.overlay = *services_.festivalOverlay,
                                     .clock = *services_.festivalClock,
                                     .reduceMotion = services_.reduceMotion,
                                     .pictures = [images](std::string_view name) -> const QImage* {
                                         return images ? images->image(name) : nullptr;
                                     }},
            // The decor spans the canvas: each of its frames repaints what it asks for (where its
            // snow was and is), while it draws anything (the bare teaser's frames draw nothing)
            // and once more as it goes.
            [this](const QRegion& region) {
                const bool draws = festivalDraws();
                if (draws || festivalDrew_) update(region);
                festivalDrew_ = draws;
            });
        festival_->setCanvas(QSizeF(size()));
    }
    observeWorld();
    refreshProps();
    worldChanged();
}

PlaygroundRootView::~PlaygroundRootView() {
    if (openMenu_) delete openMenu_.data();
    world_->petSilhouetteHitTest = nullptr;
    world_->petSilhouetteShape = nullptr;
    world_->touchFamily().catTreeHitMask = nullptr;
    // Stops the festival clock this view ran; it and the overlay are the app's.
    if (festival_) festival_->setShown(false);
    festival_.reset();
    breathTick_.cancel();
    frameTick_.cancel();
    artBreathTick_.cancel();
    paperTick_.cancel();
    skinPicked_.reset();
    packsChanged_.reset();
    subscriptions_.clear();
    flowLayer_.reset();
    hostLayerChanges_.reset();
    if (clipHost_) {
        Diz77ClipStageView::dismantleView(*clipHost_);
        delete clipHost_;
        clipHost_ = nullptr;
    }
}

void PlaygroundRootView::observeWorld() {
    PlaygroundWorld& w = *world_;
    auto on = [this](const auto& published) {
        subscriptions_.push_back(published.subscribe([this](const auto&) { worldChanged(); }));
    };
    // What places the furniture (and the size of the pet) is read again with these.
    auto onPlacement = [this](const auto& published) {
        subscriptions_.push_back(published.subscribe([this](const auto&) {
            refreshSkins();
            // The props stand on the floor, the tree and window tops, all placed from these.
            refreshProps();
            worldChanged();
        }));
    };
    subscriptions_.push_back(w.motionStepsEnded().subscribe([this](const auto&) { motionStepEnded(); }));
    on(w.activity());
    on(w.petPos());
    on(w.facingLeft());
    on(w.swingTilt());
    on(w.perchProceduralScale());
    on(w.perchProceduralTilt());
    on(w.perchProceduralOffset());
    on(w.petGaze());
    on(w.settleSquash());
    on(w.crouchPrep());
    on(w.treeBallFamily().treeRecoilSinkY());
    on(w.treeBallFamily().treeRecoilTiltDegrees());
    // The swinging ball changes only its own pixels: nothing else of the scene is read again.
    subscriptions_.push_back(
        w.treeBallFamily().treeBallAngleDegrees().subscribe([this](const auto&) { repaintFurniture(); }));
    // The audio sway tilts the drawn pet.
    on(w.directAudioSwayTiltDegrees());
    onPlacement(w.furnitureNormalizedX());
    onPlacement(w.furniturePosition2D());
    on(w.smoothedContactShadow());
    on(w.tutorialFamily().isShowingWandTutorial());
    on(w.isManuallyHidden());
    on(w.manualOverrideFullscreen());
    on(w.isFeedingSnack());
    on(w.isWaitingIncomingBeat());
    onPlacement(w.canvasSize());
    onPlacement(w.revision());
    on(w.presence().location());
    on(w.director().state());
    on(w.director().hitKind());
    on(w.director().presence());
    on(w.clipStage().isVideoVisible());
    on(w.clipStage().phase());
    // The typing props fade in and out under the movie.
    on(w.typingCompanionFamily().typingPropsOpacity());
    on(w.clipStage().isTypingFrameLayerActive());
    // The flow clip on screen stands for the pet.
    on(w.flowClipsFamily().flowOverlayReadyClipID());
    on(services_.reduceMotion.reduceMotion());
    // The screen's sleep, lock and full-screen state take the blink and the breath away.
    on(w.idleMonitor().isScreenAsleep());
    on(w.idleMonitor().isScreenLocked());
    on(w.idleMonitor().isFullscreenOrSharing());
    // A blink changes only the pet's eyes.
    subscriptions_.push_back(w.idleLife().blinkImage().subscribe([this](const auto&) { repaintPetBody(); }));
    // The skin in use follows the clip catalog.
    onPlacement(w.clipStage().catalogRevision());
    // The paper layer, the paw prints and the drags.
    on(w.spokenLine());
    on(w.spokenLineIsSleepy());
    on(w.spokenLineOpacity());
    on(w.isShowingTreeCard());
    on(w.hoveredTreeCardControlID());
    on(w.isHoveringAwayNote());
    on(w.showPawLandingMarks());
    on(w.pawLandingPoint());
    on(w.pawLandingFromBottom());
    on(w.dragResetToken());
    on(w.wandInput().modifierKey());
    // The wand toy follows the pointer: only its own area is read again and repainted.
    auto onWand = [this](const auto& published) {
        subscriptions_.push_back(published.subscribe([this](const auto&) { updateWandToy(); }));
    };
    onWand(w.wandWindowPoint());
    onWand(w.wandSwayAngle());
    onWand(w.manualWandUntil());
    onWand(w.wandInput().isModifierHeld());
    onWand(w.props());
    subscriptions_.push_back(w.treeBallFamily().propRecoilOffsets().subscribe([this](const auto&) { refreshProps(); }));
    // The placed props follow the selection and rock while occupied; the front cover follows the visit.
    subscriptions_.push_back(w.props().subscribe([this](const auto&) { refreshProps(); }));
    subscriptions_.push_back(w.treeBallFamily().propWiggleTransforms().subscribe([this](const auto&) { refreshProps(); }));
    on(w.propsFamily().visitingPropID());
    subscriptions_.push_back(
        w.propsFamily().activePropDragSnapLine().subscribe([this](const auto&) { updateSnapLine(); }));
}

void PlaygroundRootView::refreshSkins() {
    skin_ = PlaygroundSkinReadings::of(*world_);
    drawnSkinID_ = services_.skins.resolvedSavedSkinID();
}

bool PlaygroundRootView::reduceMotion() const { return services_.reduceMotion.reduceMotion().value(); }

PlaygroundPetPose PlaygroundRootView::petPose() const {
    return PlaygroundPetPose::from(*world_, reduceMotion(), skin_);
}

PetHitContext PlaygroundRootView::hitContext() const {
    std::weak_ptr<Diz77ClipStage> stage = world_->clipStagePtr();
    return PetHitContext{
        .silhouettes = services_.silhouettes,
        .catalogForSkin = [stage](std::string_view skinID) -> std::shared_ptr<const Diz77ClipCatalog> {
            auto s = stage.lock();
            if (!s || !s->catalog() || s->catalog()->skinID != skinID) return nullptr;
            return s->catalog();
        },
        .skinInUse = nullptr,
        .useNewerCatArt = services_.params.motionLibrary() == MotionLibraryVersion::v5,
    };
}

PetHitGeometry PlaygroundRootView::petHitGeometry() const {
    const PlaygroundPetPose pose = petPose();
    return pose.hitGeometry(world_->clipStage().currentDisplayRect(pose.petSize));
}

BreathScale PlaygroundRootView::breathScale() const {
    return breath_.steppedSample(std::max(services_.runLoop.uptimeSeconds(), breathDueAt_), breathStepShare());
}

bool PlaygroundRootView::isTimelinePaused() const {
    const PlaygroundWorld& w = *world_;
    // A screen nobody sees needs no frames either.
    return w.isPlaygroundHidden() || !w.presenceFamily().isPetOnDesk() || !w.idleMonitor().isScreenAvailable() ||
           isRestingOnPerch(w.activity().value().kind);
}

// MARK: - Reports and gates

void PlaygroundRootView::worldChanged() {
    // A motion step changes many things at once: they are read once, when it ends.
    if (deferToStepEnd(worldChangePending_)) return;
    worldChangePending_ = false;
    wandToyPending_ = false;
    furniturePending_ = false;
    ++worldReadings_;
    if (flowLayer_) flowLayer_->update();
    updateBlinking();
    updateBreath();
    updateClipHost();
    updateTicks();
    repaintPet();
    updateDragReset();
    updatePaper();
    updatePawMarks();
    updateSnack();
    updateWandToy();
    updateAccessibility();
}

bool PlaygroundRootView::deferToStepEnd(bool& pending) {
    if (!world_->isSteppingMotion()) return false;
    pending = true;
    return true;
}

void PlaygroundRootView::motionStepEnded() {
    if (worldChangePending_) {
        // The whole reading takes the wand toy and the furniture with it.
        worldChanged();
        return;
    }
    if (std::exchange(wandToyPending_, false)) updateWandToy();
    if (std::exchange(furniturePending_, false)) repaintFurniture();
    // While the pet is drawn at the screen's rate, a tick that moved nothing of it still draws
    // its frame, in the wake-up the clock has anyway: the frame tick then fills only the frames
    // between the clock's ticks, instead of painting at a phase of its own beside them. Not
    // within half a frame of the last paint, which drew this frame already.
    if (framesLive_ && services_.runLoop.uptimeSeconds() - petRepaintedAt_ >= kFrameIntervalSeconds / 2) repaintPet();
}

void PlaygroundRootView::updateBlinking() {
    const bool allowed = world_->canIdleBlink();
    if (blinking_ == allowed) return;
    blinking_ = allowed;
    world_->idleLife().setBlinking(allowed);
}

void PlaygroundRootView::updateBreath() {
    const PlaygroundWorld& w = *world_;
    const LivingBreathModifier::Inputs inputs{
        .weight = w.idleBreathWeight(),
        .isAsleep = w.director().state().value() == CharacterState::dozing,
        .paused = w.isPlaygroundHidden() || !w.presenceFamily().isPetOnDesk(),
        .reduceMotion = reduceMotion(),
    };
    breath_.update(inputs, services_.params.value("idleBreathAwakeScale"),
                   services_.params.value("idleBreathAsleepScale"), services_.runLoop.uptimeSeconds());
}

void PlaygroundRootView::updateTicks() {
    // Nothing of a hidden view is seen: no frames, no breath.
    const bool shown = isVisible();
    const bool live = shown && !isTimelinePaused();
    breathStepFrames_ = live && changesOnlyWithTheBreath();
    const bool frames = live && !breathStepFrames_;
    // A paused timeline keeps the date of its last frame, so the still art stands still.
    if (frames) {
        frozenTimelineMillis_.reset();
    } else if (!frozenTimelineMillis_) {
        frozenTimelineMillis_ = services_.runLoop.epochMillis();
    }
    framesLive_ = frames;
    if (frames && !frameTick_.active()) {
        armFrameTick(kFrameIntervalSeconds);
    } else if (!frames) {
        frameTick_.cancel();
    }
    const bool breathing = shown && !frames && breath_.isAnimating(services_.runLoop.uptimeSeconds());
    if (breathing && !breathTick_.active()) {
        scheduleBreathStep();
    } else if (!breathing) {
        breathTick_.cancel();
        repaintedBreath_.reset();
    }
    const bool artBreathing = breathStepFrames_ && stillArtBreathes();
    if (artBreathing && !artBreathTick_.active()) {
        scheduleStillArtBreathStep();
    } else if (!artBreathing) {
        artBreathTick_.cancel();
    }
    updateFestival();
}

bool PlaygroundRootView::changesOnlyWithTheBreath() const {
    const PlaygroundWorld& w = *world_;
    const Diz77ClipStage& stage = w.clipStage();
    if (stage.phase().value() == Diz77ClipStagePhase::playing ||
        w.typingCompanionFamily().typingPropsOpacity().value() > 0.001) {
        return false;
    }
    // A movie that shows without playing holds its frame; its changes repaint on their own.
    if (stage.isVideoVisible().value()) return true;
    if (drawnSkinID_ != SkinCatalog::kDefaultSkinID) return false;
    return !Diz77ArtCharacter::movesWithTheClockBeyondBreath(stillArtKey(petPose()).input);
}

bool PlaygroundRootView::stillArtBreathes() const {
    if (world_->clipStage().isVideoVisible().value() || drawnSkinID_ != SkinCatalog::kDefaultSkinID) return false;
    return Diz77ArtCharacter::breathesWithTheClock(stillArtKey(petPose()).input);
}

void PlaygroundRootView::scheduleStillArtBreathStep() {
    // The first frame after the one drawn at which the art's breathing has moved a step.
    const CharacterInput drawn = stillArtKey(petPose()).input;
    const double from = Diz77ArtCharacter::breathingFactor(drawn);
    const double share = breathStepShare();
    double wait = kBreathLookAheadSeconds;
    CharacterInput probe = drawn;
    for (int frame = 1; frame * kFrameIntervalSeconds <= kBreathLookAheadSeconds; ++frame) {
        probe.t = drawn.t + frame * kFrameIntervalSeconds;
        if (std::abs(Diz77ArtCharacter::breathingFactor(probe) - from) >= share) {
            wait = frame * kFrameIntervalSeconds;
            break;
        }
    }
    artBreathTick_ = services_.runLoop.scheduleSharingWakeUp(
        wait,
        [this] {
            artBreathTick_ = TimerHandle();
            frozenTimelineMillis_ = services_.runLoop.epochMillis();
            repaintPetBody();
            updateTicks();
        },
        kBreathShareSeconds);
}

void PlaygroundRootView::updateFestival() {
    if (!festival_) return;
    const PlaygroundWorld& w = *world_;
    // Like the pet's frames: no decor ticks for a hidden playground or a sleeping screen.
    const bool shown = isVisible() && !w.isPlaygroundHidden() && w.idleMonitor().isScreenAvailable();
    if (festivalShown_ == shown) return;
    festivalShown_ = shown;
    if (shown) updateFestivalOrigin();
    festival_->setShown(shown);
    update();
}

bool PlaygroundRootView::festivalDraws() const {
    const MacFestivalOverlayState& overlay = *services_.festivalOverlay;
    return overlay.isVisible() && overlay.effectivePhase() != FestivalWarmupPhase::bareTeaser;
}

void PlaygroundRootView::updateFestivalOrigin() {
    if (!festival_) return;
    QWidget* top = window();
    if (top != festivalWindow_) {
        if (festivalWindow_) festivalWindow_->removeEventFilter(this);
        festivalWindow_ = top;
        if (top != this) top->installEventFilter(this);
    }
    // The window list speaks desktop (root) coordinates; the decor draws in canvas points.
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    services_.festivalOverlay->setCanvasOrigin(Point{double(origin.x()), double(origin.y())});
}

bool PlaygroundRootView::eventFilter(QObject* watched, QEvent* event) {
    if (festival_ && watched == festivalWindow_.data() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
        updateFestivalOrigin();
    return QWidget::eventFilter(watched, event);
}

double PlaygroundRootView::breathStepShare() const {
    // About the art's height in device pixels.
    const double height = world_->petSize() * devicePixelRatioF();
    return height > 0 ? kBreathStepPixels / height : 0;
}

void PlaygroundRootView::scheduleBreathStep() {
    const double now = services_.runLoop.uptimeSeconds();
    // From the step drawn now: after a tick that came early, the step it was set for.
    const double drawnAt = std::max(now, breathDueAt_);
    const auto next =
        breath_.nextStepChange(drawnAt, breathStepShare(), kFrameIntervalSeconds, kBreathLookAheadSeconds);
    // Runs only when the drawn size changes, in the wake-up of another timer when one comes
    // soon enough; easing back ends by itself, and the tick with it.
    const double due = next ? *next : drawnAt + kBreathLookAheadSeconds;
    const double wait = due - now;
    breathTick_ = services_.runLoop.scheduleSharingWakeUp(
        wait,
        [this, due] {
            breathDueAt_ = due;
            // A tick at the look-ahead's end finds the same step: nothing to draw.
            if (const BreathScale drawn = breathScale(); drawn != repaintedBreath_) {
                repaintedBreath_ = drawn;
                repaintPetBody();
            }
            updateTicks();
        },
        kBreathShareSeconds);
}

void PlaygroundRootView::updateClipHost() {
    const auto stage = world_->clipStagePtr();
    const auto& catalog = stage->catalog();
    if (!catalog || catalog->manifest.clipsByID.empty()) return;
    const PlaygroundPetPose pose = petPose();
    if (!clipHost_) {
        clipHost_ = Diz77ClipStageView{stage, pose.petSize, std::nullopt, 0}.makeView(this);
        // Never shown itself: the root view draws its layer inside the pet's transforms.
        clipHost_->hide();
        // The movie's frames change only the pet's pixels.
        hostLayerChanges_ = clipHost_->layer()->observeChanges([this] {
            ++layerRevision_;
            // While frames are drawn at the screen's rate the next one (within a frame)
            // repaints the whole pet with the movie's area: a paint of its own would only
            // send the movie's pixels twice.
            if (!framesLive_) repaintPetBody();
        });
    }
    const Diz77ClipCanvas canvas = clipCanvas(catalog, pose.petSize);
    const QSize size(static_cast<int>(std::ceil(canvas.width)), static_cast<int>(std::ceil(canvas.height)));
    if (clipHost_->size() != size) clipHost_->resize(size);
    const std::int64_t key =
        PetRideAlong::enclosureSyncKey(pose.petPos, world_->locomotion().leapGuidedRenderedOffset, pose.facingLeft,
                                       pose.propOffset, pose.propTiltDegrees, std::nullopt);
    Diz77ClipStageView{stage, pose.petSize, std::nullopt, key}.updateView(*clipHost_);
}

Diz77ClipCanvas PlaygroundRootView::clipCanvas(const std::shared_ptr<const Diz77ClipCatalog>& catalog,
                                               double petSize) const {
    // Measuring the canvas walks every clip of the catalog: once per catalog and size.
    if (canvasFor_.lock() != catalog || canvasPetSize_ != petSize) {
        canvasFor_ = catalog;
        canvasPetSize_ = petSize;
        canvas_ = catalog->manifest.canvasSize(petSize);
    }
    return canvas_;
}

QRectF PlaygroundRootView::petSquare(const PlaygroundPetPose& pose) const {
    const double half =
        0.9 * pose.petSize + kDirtyMarginPt + std::abs(pose.gazeOffset.width) + std::abs(pose.gazeOffset.height);
    const Point c{pose.petPos.x + pose.propOffset.width, pose.petPos.y + pose.propOffset.height};
    const QRectF still(c.x - half, c.y - half, 2 * half, 2 * half);
    // The movie's frames reach beyond the still art (a leap, a long stretch) only where they
    // are drawn; the whole canvas of every clip is far larger than any one frame.
    const QRectF movie = movieArea(pose, petTransform(pose, breathScale()));
    if (movie.isEmpty()) return still;
    return still.united(movie.adjusted(-kDirtyMarginPt, -kDirtyMarginPt, kDirtyMarginPt, kDirtyMarginPt));
}

QRectF PlaygroundRootView::movieArea(const PlaygroundPetPose& pose, const QTransform& toPlayground) const {
    const auto& catalog = world_->clipStage().catalog();
    if (!catalog || !clipHost_) return {};
    const QRectF covered = paintedBounds(*clipHost_->layer());
    if (covered.isEmpty()) return {};
    const Diz77ClipCanvas canvas = clipCanvas(catalog, pose.petSize);
    QTransform toMovie = toPlayground;
    toMovie.translate(-canvas.anchorX, 0.47 * pose.petSize - canvas.anchorY);
    return toMovie.mapRect(covered);
}

QTransform PlaygroundRootView::petTransform(const PlaygroundPetPose& pose, BreathScale breath) const {
    const double p = pose.petSize;
    const double bottom = 0.49 * p;  // the still art's feet, local points
    QTransform t;
    t.translate(pose.petPos.x + pose.propOffset.width, pose.petPos.y + pose.propOffset.height);
    rotateAbout(t, 0.6 * p, pose.propTiltDegrees);
    rotateAbout(t, -bottom, pose.swingTiltDegrees);
    if (pose.facingLeft) t.scale(-1, 1);
    t.translate(pose.gazeOffset.width, pose.gazeOffset.height + pose.settleSinkY);
    rotateAbout(t, bottom, pose.gazeTiltDegrees);
    scaleAbout(t, bottom, pose.displayScale.width, pose.displayScale.height);
    scaleAbout(t, bottom, breath.x, breath.y);
    return t;
}

QRectF PlaygroundRootView::petDirtyRect() const {
    const PlaygroundPetPose pose = petPose();
    // While the clip's movie shows, the pet is its frame (and the typing props) and nothing
    // else: a walking cat repaints what its frames cover, not its whole square. The still art
    // drawn live may reach anywhere in the square.
    QRectF r = world_->clipStage().isVideoVisible().value() ? petBodyRect(pose) : petSquare(pose);
    if (const auto shadow = world_->contactShadowFamily().contactShadowSample()) {
        const double sw = shadow->width / 2 + shadow->blurRadius + kDirtyMarginPt;
        const double sh = shadow->height / 2 + shadow->blurRadius + kDirtyMarginPt;
        r = r.united(QRectF(shadow->center.x - sw, shadow->center.y - sh, 2 * sw, 2 * sh));
    }
    return r;
}

PlaygroundRootView::FurnitureLook PlaygroundRootView::furnitureLook() const {
    const PlaygroundWorld& w = *world_;
    const bool rm = reduceMotion();
    return FurnitureLook{.rect = skin_.catTreeRect,
                         .kind = skin_.furnitureKind,
                         .isPetAway = !w.isPetHere() && !w.presenceFamily().isPetOnDesk(),
                         .hidden = w.isPlaygroundHidden(),
                         .sinkY = rm ? 0 : w.treeBallFamily().treeRecoilSinkY().value(),
                         .tiltDegrees = rm ? 0 : w.treeBallFamily().treeRecoilTiltDegrees().value(),
                         .ballAngleDegrees = rm ? 0 : w.treeBallFamily().treeBallAngleDegrees().value(),
                         .treeStyle = skin_.furnitureKind == MacFurnitureKind::catTree ? w.resolvedTreeFurniture()
                                                                                        : nullptr};
}

void PlaygroundRootView::armFrameTick(double waitSeconds) {
    frameTickArmedAt_ = services_.runLoop.uptimeSeconds();
    frameTick_ = services_.runLoop.schedule(waitSeconds, [this] {
        frameTick_ = TimerHandle();
        if (!framesLive_) return;
        // The pet was repainted less than half a frame ago (a motion tick due at the same
        // moment came first): this frame is drawn; the next is due a frame after that paint.
        const double since = services_.runLoop.uptimeSeconds() - petRepaintedAt_;
        if (since < kFrameIntervalSeconds / 2) {
            armFrameTick(kFrameIntervalSeconds - since);
            return;
        }
        repaintPet();
    });
}

void PlaygroundRootView::repaintPet() {
    const double at = services_.runLoop.uptimeSeconds();
    petRepaintedAt_ = at;
    // Each repaint moves the frame tick on to a frame after it; the repaints of the tick that
    // armed it (a motion tick's several world changes) leave it where it is.
    if (framesLive_ && (!frameTick_.active() || at - frameTickArmedAt_ >= kSameTickSeconds))
        armFrameTick(kFrameIntervalSeconds);
    const QRectF now = petDirtyRect();
    // Where the pet was: its area as last repainted and what the screen shows of it (a movie
    // frame drawn between two of these repaints shows there).
    const QRectF was = lastPetRect_.united(paintedBodyRect_);
    const QRectF dirty = was.isEmpty() ? now : was.united(now);
    lastPetRect_ = now;
    // The furniture's change is a rectangle of its own: a ball still swinging at the tree while
    // the pet walks off repaints the ball and the pet, not all the screen between them.
    if (const QRectF furniture = furnitureChange(); !furniture.isEmpty()) requestRepaint(furniture.toAlignedRect());
    requestRepaint(dirty.toAlignedRect());
}

QRectF PlaygroundRootView::furnitureChange() {
    // The furniture only where it was and is when its look changed.
    const FurnitureLook look = furnitureLook();
    if (look == repaintedFurniture_) return {};
    // A swinging ball changes only its own pixels.
    FurnitureLook unswung = look;
    unswung.ballAngleDegrees = repaintedFurniture_.ballAngleDegrees;
    const QRectF ballNow = unswung == repaintedFurniture_ ? ballArea(look) : QRectF();
    const QRectF ballBefore = ballNow.isEmpty() ? QRectF() : ballArea(repaintedFurniture_);
    const QRectF changed = !ballNow.isEmpty() && !ballBefore.isEmpty() ? ballNow.united(ballBefore)
                                                                       : furnitureArea(look).united(furnitureArea(repaintedFurniture_));
    repaintedFurniture_ = look;
    return changed;
}

QRectF PlaygroundRootView::furnitureArea(const FurnitureLook& look) {
    return qrect(look.rect).adjusted(-kTreeRecoilMarginPt, -kTreeRecoilMarginPt, kTreeRecoilMarginPt,
                                     kTreeRecoilMarginPt);
}

void PlaygroundRootView::repaintFurniture() {
    if (deferToStepEnd(furniturePending_)) return;
    furniturePending_ = false;
    if (const QRectF changed = furnitureChange(); !changed.isEmpty()) requestRepaint(changed.toAlignedRect());
}

QRectF PlaygroundRootView::petBodyRect(const PlaygroundPetPose& pose) const {
    const QTransform toPlayground = petTransform(pose, breathScale());
    QRectF body;
    if (paintedFrame_) {
        body = toPlayground.mapRect(*paintedFrame_);
    } else if (!world_->clipStage().isVideoVisible().value()) {
        // Art drawn live may reach anywhere in the pet's square; the typing props beyond it.
        QRectF square = petSquare(pose);
        if (const auto props = typingPropsArea(pose.petSize)) {
            square = square.united(toPlayground.mapRect(*props).adjusted(-kBodyMarginPt, -kBodyMarginPt,
                                                                          kBodyMarginPt, kBodyMarginPt));
        }
        return square;
    }
    if (const QRectF movie = movieArea(pose, toPlayground); !movie.isEmpty())
        body = body.isEmpty() ? movie : body.united(movie);
    if (const auto props = typingPropsArea(pose.petSize)) {
        const QRectF drawn = toPlayground.mapRect(*props);
        body = body.isEmpty() ? drawn : body.united(drawn);
    }
    if (body.isEmpty()) return {};
    return body.adjusted(-kBodyMarginPt, -kBodyMarginPt, kBodyMarginPt, kBodyMarginPt);
}

void PlaygroundRootView::repaintPetBody() {
    // The pet's pixels where they are now and where they were last painted.
    const QRectF now = petBodyRect(petPose());
    const QRectF dirty = paintedBodyRect_.isEmpty() ? now
                         : now.isEmpty()              ? paintedBodyRect_
                                                      : paintedBodyRect_.united(now);
    if (dirty.isEmpty()) return;
    requestRepaint(dirty.toAlignedRect());
}

void PlaygroundRootView::repaintFlowLayer() {
    const QRectF now = flowLayer_->area();
    const QRectF dirty = now.united(flowArea_);
    flowArea_ = now;
    if (!dirty.isEmpty()) requestRepaint(dirty.adjusted(-kBodyMarginPt, -kBodyMarginPt, kBodyMarginPt, kBodyMarginPt).toAlignedRect());
}

void PlaygroundRootView::repaintDirectEffects() {
    // Only where the effects were and are: a wave redraws its row each frame, not the screen.
    const QRectF now = MacDirectPlayOverlayLayer::effectsBounds(world_->directPlayHubFamily().directVisualEffects());
    const QRectF dirty = directEffectsArea_.united(now);
    directEffectsArea_ = now;
    if (!dirty.isEmpty()) requestRepaint(dirty.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void PlaygroundRootView::requestRepaint(const QRect& rect) {
    // While the pet is drawn at the screen's rate, any other change (the wand, the ball, the
    // furniture, the effects, mostly made by a motion tick) takes the pet's frame with it:
    // one paint for both, and the frame tick moves on to a frame after it, where it would
    // otherwise paint the pet again at its own phase. Changes of the same tick as the pet's
    // last repaint (repaintPet's own requests among them) already share its paint.
    if (framesLive_ && services_.runLoop.uptimeSeconds() - petRepaintedAt_ >= kSameTickSeconds) repaintPet();
    ++repaintRequests_;
    lastRepaintRect_ = rect;
    repaintedArea_ = repaintedArea_.united(rect);
    update(rect);
}

void PlaygroundRootView::reportCanvasSize() { world_->setCanvasSize(Size{double(width()), double(height())}); }

void PlaygroundRootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    webPlayOverlay_->setGeometry(rect());
    reportCanvasSize();
    if (festival_) {
        festival_->setCanvas(QSizeF(size()));
        updateFestivalOrigin();
    }
    update();
}

void PlaygroundRootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reportCanvasSize();
    updateFestivalOrigin();
    worldChanged();
}

void PlaygroundRootView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateTicks();
    paperTick_.cancel();
}

// MARK: - Hit tests

bool PlaygroundRootView::hitTest(Point point) const {
    const PlaygroundWorld& w = *world_;
    if (w.isPlaygroundHidden()) return false;
    if (w.presenceFamily().isPetOnDesk() && w.hitTestingFamily().isPetHittable()) {
        // A departing pet takes presses over its whole frame.
        if (isDeparting(w.activity().value().kind)) {
            if (w.hitTestingFamily().petHitRect().contains(point)) return true;
        } else if (petHitGeometry().hitTest(point, w.petPos().value(), hitContext())) {
            return true;
        }
    }
    return treeHitTest(point) || propAt(point) != nullptr;
}

bool PlaygroundRootView::treeHitTest(Point point) const {
    const PlaygroundWorld& w = *world_;
    const Rect tree = skin_.catTreeRect;
    const bool rm = reduceMotion();
    const double tilt = rm ? 0 : w.treeBallFamily().treeRecoilTiltDegrees().value();
    const double sink = rm ? 0 : w.treeBallFamily().treeRecoilSinkY().value();
    // Into the tree's unrecoiled frame: undo the sink and the tilt about its bottom centre.
    const PlaygroundTransform drawn = PlaygroundTransform{}
                                          .translated(0, -tree.height() / 2)
                                          .rotated(tilt * 3.14159265358979323846 / 180)
                                          .translated(0, tree.height() / 2)
                                          .translated(tree.midX(), tree.midY() + sink);
    const auto inverse = drawn.inverted(PetHitGeometry::kMinDeterminant);
    if (!inverse) return false;
    const Point local = inverse->apply(point);
    FurnitureHitShape shape;
    shape.kind = skin_.furnitureKind;
    if (shape.kind == MacFurnitureKind::catTree) {
        if (const auto style = w.resolvedTreeFurniture()) shape.treeAssetName = style->style.assetName;
    }
    const Rect frame{-tree.width() / 2, -tree.height() / 2, tree.width(), tree.height()};
    return shape.contains(local, frame, services_.silhouettes);
}

std::vector<Rect> PlaygroundRootView::interactiveRects() const {
    const PlaygroundWorld& w = *world_;
    if (w.isPlaygroundHidden()) return {};
    std::vector<Rect> rects;
    if (w.presenceFamily().isPetOnDesk() && w.hitTestingFamily().isPetHittable()) rects.push_back(w.hitTestingFamily().petHitRect());
    rects.push_back(skin_.catTreeRect);
    for (const PlaygroundPropRow& row : propRows_) rects.push_back(row.bounds());
    return rects;
}

// MARK: - Drawing

void PlaygroundRootView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (world_->isPlaygroundHidden()) return;
    // Pieces that keep to their own bounds are drawn only where this paint reaches them: the
    // snow's and the pet's frames repaint far smaller rectangles than the whole scene.
    const QRegion& region = event->region();
    // (A point to spare for their smoothed edges.)
    const auto reaches = [&region](const QRectF& bounds) {
        return region.intersects(bounds.toAlignedRect().adjusted(-1, -1, 1, 1));
    };
    // The furniture as its area was last repainted, which is how it is drawn now: every change
    // of its look repaints where it was and is.
    const bool reachesFurniture =
        reaches(furnitureArea(repaintedFurniture_)) || reaches(ballArea(repaintedFurniture_));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The festival's back layer behind everything else of the scene.
    if (festival_) {
        painter.save();
        festival_->paintBehind(painter);
        painter.restore();
    }
    // The drag guide lies behind the furniture it guides.
    paintSnapLine(painter);
    paintProps(painter);
    if (reachesFurniture) paintTree(painter);
    const bool bodilyHere = world_->presenceFamily().isPetOnDesk();
    // The shadow stays inside the pet's area as last repainted (its moves repaint the pet).
    if (bodilyHere && (lastPetRect_.isEmpty() || reaches(lastPetRect_))) paintContactShadow(painter);
    if (pawMarks_) {
        const Point at = world_->pawLandingPoint().value();
        pawMarks_->paint(painter, QPointF(at.x, at.y));
    }
    if (snack_ && reaches(snack_->bounds())) snack_->paint(painter);
    MacDirectPlayOverlayLayer::paintEffects(painter, world_->directPlayHubFamily().directVisualEffects());
    // The pet keeps to its body as drawn now, its square as last repainted and what the screen
    // shows of it: a paint that reaches none of them (a snow frame's far flakes) leaves it be.
    if (bodilyHere && (reaches(petBodyRect(petPose())) || reaches(lastPetRect_) || reaches(paintedBodyRect_))) {
        // While a flow clip's movie stands for the pet, the pet is drawn all but invisible
        // (it stays laid out and hit-testable).
        painter.save();
        if (world_->flowClipsFamily().isFlowClimbOverlayReady()) painter.setOpacity(0.001);
        // A pet inside an enclosing prop shows only outside the prop's front.
        if (const auto clip = petEnclosureClip()) {
            painter.setClipPath(MacPropEnclosureMaskShape{.clip = clip}.path(QRectF(rect())), Qt::IntersectClip);
        }
        paintPet(painter);
        painter.restore();
    }
    if (bodilyHere) {
        // What the screen shows of the pet: all of it when this paint covered it, else possibly
        // some of the last painted pixels too.
        const QRectF body = petBodyRect(petPose());
        paintedBodyRect_ = event->region().contains(body.toAlignedRect()) || paintedBodyRect_.isEmpty()
                               ? body
                               : paintedBodyRect_.united(body);
    }
    if (bodilyHere) {
        if (flowLayer_) flowLayer_->paint(painter);
        paintFrontCover(painter);
        if (reachesFurniture) paintTreeRim(painter);
    }
    // The wand toy over the pet, under the paper.
    if (wandToy_ && reaches(wandToy_->bounds())) wandToy_->paint(painter, &wandArt_);
    // The festival's front flakes and clumps over the pet, under the paper.
    if (festival_) {
        painter.save();
        festival_->paintInFront(painter);
        painter.restore();
    }
    // The paper layer over everything.
    if (reaches(paper_.area())) paper_.paint(painter);
}

QTransform PlaygroundRootView::treeTransform(const FurnitureLook& look) {
    const Rect& tree = look.rect;
    QTransform t;
    t.translate(tree.midX(), tree.midY() + look.sinkY);
    rotateAbout(t, tree.height() / 2, look.tiltDegrees);
    return t;
}

PlaygroundRootView::TreePictures PlaygroundRootView::treePictures(const FurnitureLook& look) const {
    TreePictures pictures;
    if (!look.treeStyle) return pictures;
    const MacTreeStyle& style = *look.treeStyle;
    auto picture = [this](const std::optional<std::string>& name) {
        return name ? propPictures_.asset(*name) : nullptr;
    };
    // The ball hangs as its own layer over the tree drawn without it, when the style has both.
    const QImage* noBall = picture(style.noBallAssetName);
    pictures.ball = noBall && style.ballPivot ? picture(style.ballAssetName) : nullptr;
    if (look.isPetAway) pictures.base = pictures.ball ? picture(style.awayNoBallAssetName) : picture(style.awayAssetName);
    if (!pictures.base) pictures.base = pictures.ball ? noBall : nullptr;
    if (!pictures.base) {
        pictures.base = propPictures_.asset(style.style.assetName);
        pictures.ball = nullptr;
    }
    return pictures;
}

std::optional<PlaygroundRootView::BallPart> PlaygroundRootView::ballPart(const FurnitureLook& look,
                                                                        const QImage& ball) const {
    if (!ballPixels_ || ballPixels_->first != ball.cacheKey()) {
        const QRect drawn = drawnPixelsOf(ball.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        // A pixel of transparent room on each side keeps the smoothed edge as a whole draw has it.
        ballPixels_ = {ball.cacheKey(), drawn.isEmpty() ? QRect() : drawn.adjusted(-1, -1, 1, 1) & ball.rect()};
    }
    const QRect source = ballPixels_->second;
    if (source.isEmpty()) return std::nullopt;
    const Rect& tree = look.rect;
    const QRectF fitted = MacPropImageView::fitted(ball, QRectF(-tree.width() / 2, -tree.height() / 2, tree.width(),
                                                                tree.height()));
    if (fitted.isEmpty()) return std::nullopt;
    const double sx = fitted.width() / ball.width();
    const double sy = fitted.height() / ball.height();
    return BallPart{.source = source,
                    .target = QRectF(fitted.left() + source.x() * sx, fitted.top() + source.y() * sy,
                                     source.width() * sx, source.height() * sy)};
}

QTransform PlaygroundRootView::ballSwing(const FurnitureLook& look) {
    // The ball's picture covers the tree's frame; it swings about its pivot.
    const Rect& tree = look.rect;
    const Point pivot = look.treeStyle && look.treeStyle->ballPivot ? *look.treeStyle->ballPivot : Point{0.5, 0};
    const QPointF at((pivot.x - 0.5) * tree.width(), (pivot.y - 0.5) * tree.height());
    QTransform t;
    t.translate(at.x(), at.y());
    t.rotate(look.ballAngleDegrees);
    t.translate(-at.x(), -at.y());
    return t;
}

QRectF PlaygroundRootView::ballArea(const FurnitureLook& look) const {
    if (look.hidden) return {};
    const TreePictures pictures = treePictures(look);
    if (!pictures.base || !pictures.ball) return {};
    const auto part = ballPart(look, *pictures.ball);
    if (!part) return {};
    return (ballSwing(look) * treeTransform(look))
        .mapRect(part->target)
        .adjusted(-kBodyMarginPt, -kBodyMarginPt, kBodyMarginPt, kBodyMarginPt);
}

void PlaygroundRootView::paintTree(QPainter& painter) {
    const FurnitureLook look = furnitureLook();
    const Rect& tree = look.rect;
    const QRectF frame(-tree.width() / 2, -tree.height() / 2, tree.width(), tree.height());
    painter.save();
    painter.setWorldTransform(treeTransform(look), true);
    const auto [base, ball] = treePictures(look);
    if (base) {
        furnitureArt_.draw(painter, MacPropImageView::fitted(*base, frame), *base);
        if (const auto part = ball ? ballPart(look, *ball) : std::nullopt) {
            painter.setWorldTransform(ballSwing(look), true);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // From the ball's picture scaled once to the tree's size: a ball at rest is a copy.
            ballArt_.draw(painter, MacPropImageView::fitted(*ball, frame), *ball, part->source);
        }
    } else {
        const CatTreePlaceholderView view{
            .kind = look.kind, .isPetAway = look.isPetAway, .ballAngleDegrees = look.ballAngleDegrees};
        view.paint(painter, frame, services_.images.get(), &furnitureArt_);
    }
    painter.restore();
}

void PlaygroundRootView::paintTreeRim(QPainter& painter) {
    if (!world_->flowClipsFamily().showsTreeTopFrontRim()) return;
    const FurnitureLook look = furnitureLook();
    if (!look.treeStyle || !look.treeStyle->topRimFrontAssetName) return;
    const Rect& tree = look.rect;
    const MacTreeTopFrontRimView rim{.assetName = *look.treeStyle->topRimFrontAssetName, .size = tree.size};
    painter.save();
    painter.setWorldTransform(treeTransform(look), true);
    rim.paint(painter, QRectF(-tree.width() / 2, -tree.height() / 2, tree.width(), tree.height()), propPictures_);
    painter.restore();
}

void PlaygroundRootView::paintFrontCover(QPainter& painter) {
    const auto& visiting = world_->propsFamily().visitingPropID().value();
    if (!visiting) return;
    for (const PlaygroundPropRow& row : propRows_) {
        if (row.placement.id != *visiting) continue;
        if (!row.placement.rest || !(row.placement.rest->frontCoverFraction > 0)) return;
        const PlaygroundTransform t = row.transform();
        const Rect frame = row.localFrame();
        const MacPropFrontCoverView cover{.placement = row.placement, .fraction = row.placement.rest->frontCoverFraction};
        painter.save();
        painter.setWorldTransform(QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty), true);
        cover.paint(painter, QRectF(frame.minX(), frame.minY(), frame.width(), frame.height()), propPictures_,
                    world_->macPropImage);
        painter.restore();
        return;
    }
}

namespace {

// The guide line of a furniture drag: a mint capsule along the surface it snaps to, never
// shorter than a fingertip.
constexpr double kSnapLineHeightPt = 4;
constexpr double kSnapLineMinWidthPt = 40;

QRectF snapLineArea(const std::optional<PlaygroundPropDragSnapLine>& line) {
    if (!line) return {};
    const double width = std::max(line->maxX - line->minX, kSnapLineMinWidthPt);
    const double midX = (line->minX + line->maxX) / 2;
    return QRectF(midX - width / 2, line->y - kSnapLineHeightPt / 2, width, kSnapLineHeightPt);
}

}  // namespace

void PlaygroundRootView::paintSnapLine(QPainter& painter) {
    const QRectF area = snapLineArea(world_->propsFamily().activePropDragSnapLine().value());
    if (area.isEmpty()) return;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(PlaygroundPaperStyle::color(SquishPalette::mint));
    painter.drawRoundedRect(area, kSnapLineHeightPt / 2, kSnapLineHeightPt / 2);
    painter.restore();
}

void PlaygroundRootView::updateSnapLine() {
    const QRectF now = snapLineArea(world_->propsFamily().activePropDragSnapLine().value());
    const QRectF dirty = snapLineArea_.united(now);
    snapLineArea_ = now;
    if (!dirty.isEmpty()) requestRepaint(dirty.toAlignedRect());
}

std::optional<MacPropEnclosureClip> PlaygroundRootView::petEnclosureClip() const {
    return world_->propsFamily().propEnclosureClip(reduceMotion(), false);
}

namespace {

// A blurred ellipse centred at `centre`: full opacity inside, fading out over the blur radius
// at the rim.
void drawShadow(QPainter& painter, QPointF centre, double width, double height, double opacity, double blur) {
    const double rx = width / 2 + blur;
    const double ry = height / 2 + blur;
    painter.save();
    painter.translate(centre);
    painter.scale(rx, ry);
    QRadialGradient gradient(QPointF(0, 0), 1);
    const double solid = std::clamp((width / 2 - blur) / rx, 0.0, 1.0);
    QColor dark(0, 0, 0);
    dark.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    gradient.setColorAt(0, dark);
    gradient.setColorAt(solid, dark);
    gradient.setColorAt(1, QColor(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    // The gradient fades out at the ellipse's edge: no antialiased edge is needed, and each
    // row stays one span of the painting thread's bands.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRectF ellipse(-1, -1, 2, 2);
    paintInBands(painter, ellipse, [&] { painter.drawEllipse(ellipse); });
    painter.restore();
}

}  // namespace

void PlaygroundRootView::paintContactShadow(QPainter& painter) {
    const auto sample = world_->contactShadowFamily().contactShadowSample();
    if (!sample || !(sample->width > 0) || !(sample->height > 0)) return;
    const double blur = std::max(sample->blurRadius, 0.0);
    const QPointF centre(sample->center.x, sample->center.y);
    const QTransform toPixels = painter.deviceTransform();
    if (toPixels.type() > QTransform::TxTranslate) {
        drawShadow(painter, centre, sample->width, sample->height, sample->opacity, blur);
        return;
    }
    // A shadow is drawn once for each quarter pixel it lands on and then copied: one at rest
    // is copied from then on, and one carried along the floor with the pet cycles through
    // four pictures a pixel. The soft edge hides the eighth of a pixel it may be off by.
    const double rx = sample->width / 2 + blur;
    const double ry = sample->height / 2 + blur;
    const QPointF exact = toPixels.map(centre);
    const QPointF at(std::round(exact.x() * kShadowSteps) / kShadowSteps,
                     std::round(exact.y() * kShadowSteps) / kShadowSteps);
    const QRect pixels = QRectF(at.x() - rx, at.y() - ry, 2 * rx, 2 * ry).toAlignedRect();
    const ShadowPicture::Key key{.width = sample->width,
                                 .height = sample->height,
                                 .opacity = sample->opacity,
                                 .blur = blur,
                                 .offsetX = at.x() - pixels.x(),
                                 .offsetY = at.y() - pixels.y()};
    auto found = std::ranges::find_if(shadowPictures_, [&](const ShadowPicture& p) { return p.key == key; });
    if (found == shadowPictures_.end()) {
        QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            drawShadow(p, QPointF(key.offsetX, key.offsetY), sample->width, sample->height, sample->opacity, blur);
        }
        if (shadowPictures_.size() >= kShadowPictures) shadowPictures_.erase(shadowPictures_.begin());
        shadowPictures_.push_back(ShadowPicture{key, std::move(image)});
        found = shadowPictures_.end() - 1;
        ++shadowRenders_;
    } else {
        // Most recently used goes last.
        std::rotate(found, found + 1, shadowPictures_.end());
        found = shadowPictures_.end() - 1;
    }
    painter.save();
    // Whole pixels: a plain copy.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    drawImageBanded(painter, QRectF(toPixels.inverted().map(QPointF(pixels.topLeft())), QSizeF(pixels.size())),
                    found->image);
    painter.restore();
}

void PlaygroundRootView::paintPet(QPainter& painter) {
    const PlaygroundWorld& w = *world_;
    const PlaygroundPetPose pose = petPose();
    const double p = pose.petSize;

    painter.save();
    painter.setWorldTransform(petTransform(pose, breathScale()), true);
    paintedFrame_.reset();

    // The still art, hidden (without a fade) while the clip's movie shows.
    const std::optional<PetArtKey> art =
        w.clipStage().isVideoVisible().value() ? std::nullopt : std::optional(stillArtKey(pose));
    const auto& catalog = w.clipStage().catalog();
    const std::optional<QRectF> props = typingPropsArea(p);
    auto draw = [&](QPainter& target) {
        if (art) {
            CharacterView::paintCharacter(target, services_.skins, art->skinID, art->input, p, stillArea(p),
                                          art->environment, PetFacing::right);
        }
        if (props) {
            target.save();
            target.setOpacity(target.opacity() * w.typingCompanionFamily().typingPropsOpacity().value());
            drawImageBanded(target, *props, propsPicture_);
            target.restore();
        }
        // The clip's movie: the canvas's foot line 0.02 pet sizes above the still art's bottom.
        if (clipHost_ && catalog) {
            const Diz77ClipCanvas canvas = clipCanvas(catalog, p);
            target.save();
            target.translate(-canvas.anchorX, 0.47 * p - canvas.anchorY);
            paintLayerTree(target, *clipHost_->layer());
            target.restore();
        }
    };
    // A moving pet or a running movie changes every frame: drawn as it is. A resting pet
    // holds its picture still: each breath step's frame is drawn once.
    if ((!isTimelinePaused() && !breathStepFrames_) || w.clipStage().phase().value() == Diz77ClipStagePhase::playing ||
        props) {
        draw(painter);
        painter.restore();
        return;
    }
    // The still art's room and what the movie covers, pet-local points.
    const double half = 0.9 * p + kDirtyMarginPt;
    QRectF area(-half, -half, 2 * half, 2 * half);
    // A movie layer that draws nothing leaves the still's frames as they were.
    std::uint64_t layerRevision = 0;
    if (clipHost_ && catalog) {
        const QRectF covered = paintedBounds(*clipHost_->layer());
        if (!covered.isEmpty()) {
            const Diz77ClipCanvas canvas = clipCanvas(catalog, p);
            area = area.united(covered.translated(-canvas.anchorX, 0.47 * p - canvas.anchorY));
            layerRevision = layerRevision_;
        }
    }
    const QTransform toDevice = painter.deviceTransform();
    painter.resetTransform();
    const PetFrame& frame =
        petFrames_.paint(painter, PetFrameKey{.art = art, .layerRevision = layerRevision}, toDevice, area, draw);
    painter.restore();
    if (!frame.image.isNull()) paintedFrame_ = frame.localBounds;
}

std::optional<QRectF> PlaygroundRootView::typingPropsArea(double petSize) const {
    const PlaygroundWorld& w = *world_;
    const double opacity = w.typingCompanionFamily().typingPropsOpacity().value();
    if (!(opacity > 0.001)) return std::nullopt;
    const Diz77ClipStage& stage = w.clipStage();
    const auto& catalog = stage.catalog();
    // Drawn with the clip overlay, which a skin without clips does not have.
    if (!catalog || catalog->manifest.clipsByID.empty() || !catalog->manifest.typingManifest ||
        !catalog->manifest.typingManifest->propsInfo || !catalog->typingPropsImage)
        return std::nullopt;
    // The typing clip's own frames show the keyboard.
    const auto& plan = stage.activePlan();
    if (stage.isVideoVisible().value() &&
        ((plan && plan->kind == Diz77ClipPlan::Kind::typing) || stage.isTypingFrameLayerActive().value()))
        return std::nullopt;
    if (propsPictureFor_.lock() != catalog) {
        propsPictureFor_ = catalog;
        const std::string& bytes = catalog->typingPropsImage->encodedBytes;
        propsPicture_ = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    }
    if (propsPicture_.isNull()) return std::nullopt;
    const Diz77ClipManifest& manifest = catalog->manifest;
    const Diz77TypingPropsInfo& info = *manifest.typingManifest->propsInfo;
    if (!(manifest.sitHeight > 0)) return std::nullopt;
    const double o = petSize * manifest.sitDisplayRatio / manifest.sitHeight * info.scaleToRaz77;
    const QRectF area(-info.anchorX * o, 0.47 * petSize - info.footY * o, info.size.width * o, info.size.height * o);
    if (!area.isValid() || !std::isfinite(area.width()) || !std::isfinite(area.height())) return std::nullopt;
    // Its point (anchorX, footY) sits where the movie's foot line does, 0.02 pet sizes above
    // the still art's bottom.
    return area;
}

PetArtKey PlaygroundRootView::stillArtKey(const PlaygroundPetPose& pose) const {
    PlaygroundWorld& w = *world_;
    const bool rm = reduceMotion();
    const auto& gaze = w.petGaze().value();
    // A paused timeline keeps the date of its last frame, so the still art stands still.
    const std::int64_t epochMillis = frozenTimelineMillis_.value_or(services_.runLoop.epochMillis());
    const bool pausedBreathing = isTimelinePaused() && w.idleBreathWeight() > LivingBreathModifier::kMinWeight;
    CharacterDirector& director = w.director();
    CharacterInput input;
    input.frame = rm ? JellyFrame::rest() : JellyFrame::cursorGaze(gaze.normalizedX, gaze.normalizedY);
    input.state = pose.state;
    input.stateTime = std::max(0.0, static_cast<double>(epochMillis - director.stateStartMillis().value()) / 1000.0);
    input.hitKind = director.hitKind().value();
    input.seed = director.core().seed;
    input.t = pausedBreathing ? 0 : static_cast<double>(epochMillis) / 1000.0 - kReferenceDateEpochSeconds;

    const auto& catalog = w.clipStage().catalog();
    PetViewEnvironment env;
    env.eyeOverlay = w.idleLife().blinkImage().value();
    env.landingLayout = true;
    env.useV5SitArt = services_.params.motionLibrary() == MotionLibraryVersion::v5 && catalog &&
                      !catalog->manifest.v5AvailableIDs.empty();
    env.heldPose = w.activity().value().kind == K::scruffHeld && pose.skinID == SkinCatalog::kDefaultSkinID;
    env.externalContactShadow = true;
    return PetArtKey{.skinID = drawnSkinID_, .input = input, .petSize = pose.petSize, .environment = env};
}

// MARK: - Paper, paw prints and props

void PlaygroundRootView::installWorldHitTests() {
    // The world's pointer tests ask the pictures as drawn here; the view clears these when it goes.
    world_->petSilhouetteHitTest = [this](Point point) {
        return petHitGeometry().hitTest(point, world_->petPos().value(), hitContext());
    };
    world_->petSilhouetteShape = [this] { return petHitGeometry().arrivalShape(world_->petPos().value(), hitContext()); };
    world_->touchFamily().catTreeHitMask = [this] {
        const MacFurnitureKind kind = skin_.furnitureKind;
        if (!treeMask_ || treeMask_->first != kind) treeMask_.emplace(kind, services_.silhouettes.furnitureSilhouette(kind));
        const BinaryHitSilhouette& mask = treeMask_->second;
        return PlaygroundTreeHitMask{.columns = mask.gridWidth, .rows = mask.gridHeight, .cells = mask.cells};
    };
}

void PlaygroundRootView::updateDragReset() {
    const std::int64_t token = world_->dragResetToken().value();
    const bool hidden = world_->isPlaygroundHidden();
    if (token != seenDragResetToken_ || (hidden && !wasHidden_)) {
        seenDragResetToken_ = token;
        gestures_->reset();
    }
    wasHidden_ = hidden;
}

void PlaygroundRootView::updatePaper() {
    // Reporting the drawn rectangles changes the world, which asks again: one pass is enough.
    if (updatingPaper_) return;
    updatingPaper_ = true;
    paperTarget_ = PlaygroundPaperOverlay::read(*world_, reduceMotion(), services_.images.get());
    presentPaper();
    updatingPaper_ = false;
}

void PlaygroundRootView::presentPaper() {
    const double now = services_.runLoop.uptimeSeconds();
    PlaygroundPaperOverlay shown = paperMotion_.present(paperTarget_, pressedPaper_, reduceMotion(), now);
    if (!(shown == paper_)) {
        const QRectF dirty = paper_.area().united(shown.area());
        paper_ = std::move(shown);
        if (!dirty.isEmpty()) requestRepaint(dirty.toAlignedRect());
    }
    // Where the pieces stand (lifts and squishes are drawn over them) goes to the world.
    paper_.report(*world_);
    // A hidden view draws nothing: its movements are read where they are when it shows again.
    const bool moving = isVisible() && paperMotion_.isMoving(now);
    if (moving && !paperTick_.active()) {
        paperTick_ = services_.runLoop.scheduleRepeating(kFrameIntervalSeconds, [this] { presentPaper(); });
    } else if (!moving) {
        paperTick_.cancel();
    }
    if (!updatingPaper_) updateAccessibility();
}

void PlaygroundRootView::setPressedPaperControl(PlaygroundPaperOverlay::Control control) {
    if (control == pressedPaper_) return;
    pressedPaper_ = control;
    presentPaper();
}

void PlaygroundRootView::updatePawMarks() {
    const PlaygroundWorld& w = *world_;
    std::optional<PlaygroundPawLandingMarks> now;
    QRectF area;
    if (!w.isPlaygroundHidden() && w.showPawLandingMarks().value()) {
        now = PlaygroundPawLandingMarks{.fromBottom = w.pawLandingFromBottom().value(),
                                        .facingLeft = w.facingLeft().value(),
                                        .images = services_.images.get()};
        const Point at = w.pawLandingPoint().value();
        area = now->bounds(QPointF(at.x, at.y));
    }
    if (now == pawMarks_ && area == pawMarksArea_) return;
    const QRectF dirty = pawMarksArea_.united(area);
    pawMarks_ = now;
    pawMarksArea_ = area;
    if (!dirty.isEmpty()) requestRepaint(dirty.toAlignedRect());
}

void PlaygroundRootView::updateWandToy() {
    if (deferToStepEnd(wandToyPending_)) return;
    wandToyPending_ = false;
    const auto imageFor = [this](const MacPropStyle& style) -> const QImage* {
        if (style.customImagePath && !style.customImagePath->empty()) return propPictures_.file(*style.customImagePath);
        return services_.images ? services_.images->image(style.assetName) : nullptr;
    };
    std::optional<PlaygroundWandToy> now = PlaygroundWandToy::read(*world_, reduceMotion(), imageFor);
    if (now == wandToy_) return;
    QRectF dirty = wandToy_ ? wandToy_->bounds() : QRectF();
    if (now) dirty = dirty.united(now->bounds());
    wandToy_ = std::move(now);
    if (!dirty.isEmpty()) requestRepaint(dirty.toAlignedRect());
}

void PlaygroundRootView::updateSnack() {
    std::optional<PlaygroundSnack> now = PlaygroundSnack::read(*world_, services_.images.get());
    if (now == snack_) return;
    QRectF dirty = snack_ ? snack_->bounds() : QRectF();
    if (now) dirty = dirty.united(now->bounds());
    snack_ = now;
    if (!dirty.isEmpty()) requestRepaint(dirty.toAlignedRect());
}

void PlaygroundRootView::refreshProps() {
    std::vector<PlaygroundPropRow> rows;
    const auto placements = neighbours_->propPlacements();
    const auto wiggles = neighbours_->propWiggleTransforms();
    const auto& recoils = world_->treeBallFamily().propRecoilOffsets().value();
    rows.reserve(placements.size());
    for (const MacPropPlacement& placement : placements) {
        rows.push_back(PlaygroundPropRow::make(placement, wiggles, recoils, reduceMotion()));
    }
    if (rows == propRows_) return;
    QRectF dirty;
    auto add = [&](const PlaygroundPropRow& row) {
        const Rect b = row.bounds();
        dirty = dirty.united(QRectF(b.minX(), b.minY(), b.width(), b.height()).adjusted(-2, -2, 2, 2));
    };
    for (const PlaygroundPropRow& row : propRows_) add(row);
    for (const PlaygroundPropRow& row : rows) add(row);
    propRows_ = std::move(rows);
    if (!dirty.isEmpty()) requestRepaint(dirty.toAlignedRect());
    world_->markHitGeometryDirty();
}

const PlaygroundPropRow* PlaygroundRootView::propAt(Point point) const {
    // The last drawn lies on top.
    for (auto it = propRows_.rbegin(); it != propRows_.rend(); ++it) {
        if (it->contains(point, services_.silhouettes)) return &*it;
    }
    return nullptr;
}

void PlaygroundRootView::paintProps(QPainter& painter) {
    for (const PlaygroundPropRow& row : propRows_) {
        const PlaygroundTransform t = row.transform();
        const Rect frame = row.localFrame();
        painter.save();
        painter.setWorldTransform(QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty), true);
        MacPropImageView{.placement = row.placement}.paint(
            painter, QRectF(frame.minX(), frame.minY(), frame.width(), frame.height()), propPictures_);
        painter.restore();
    }
}

// MARK: - Accessibility

std::vector<PlaygroundAccessibleElement> PlaygroundRootView::accessibleElements() const {
    using Control = PlaygroundPaperOverlay::Control;
    const PlaygroundWorld& w = *world_;
    std::vector<PlaygroundAccessibleElement> out;
    if (w.isPlaygroundHidden()) return out;
    const FurnitureLook look = furnitureLook();
    out.push_back({.key = "tree",
                   .role = QAccessible::Graphic,
                   .name = CatTreePlaceholderView{.kind = look.kind, .isPetAway = look.isPetAway}.accessibilityLabel(),
                   .rect = qrect(look.rect)});
    for (const PlaygroundPropRow& row : propRows_) {
        out.push_back({.key = "prop/" + row.placement.id,
                       .role = QAccessible::Graphic,
                       .name = MacPropImageView{.placement = row.placement}.accessibilityLabel(),
                       .rect = qrect(row.bounds())});
    }
    if (w.presenceFamily().isPetOnDesk()) {
        out.push_back({.key = "pet",
                       .role = QAccessible::Graphic,
                       .name = QString::fromStdString(w.accessibilityDescription()),
                       .rect = qrect(w.hitTestingFamily().petHitRect())});
    }
    const PlaygroundPaperOverlay& paper = paper_;
    if (paper.slipView) {
        PlaygroundAccessibleElement slip{.key = "slip",
                                         .role = QAccessible::StaticText,
                                         .name = paperText(paperSlipAccessibleName(paper.slipView->speaker, paper.slipView->text)),
                                         .rect = paper.slipFrame};
        if (const auto close = paperSlipCloseHitRect(*paper.slipView, paper.slipFrame)) {
            slip.children.push_back({.key = "slip/close",
                                     .role = QAccessible::Button,
                                     .name = paperText(paperSlipCloseAccessibleName()),
                                     .rect = *close,
                                     .press = Control::tutorialDismiss});
        }
        out.push_back(std::move(slip));
    }
    if (paper.note) {
        out.push_back({.key = "note",
                       .role = QAccessible::Button,
                       .name = paper.note->accessibilityLabel(),
                       .description = paper.note->accessibilityHint(),
                       .rect = paper.noteFrame,
                       .enabled = paper.note->hasTap,
                       .press = Control::awayNote});
    }
    if (paper.card) {
        const PlaygroundTreeCard& card = *paper.card;
        const PlaygroundTreeCard::Layout layout = card.layout();
        const QPointF origin = paper.cardFrame.topLeft();
        PlaygroundAccessibleElement group{.key = "card", .role = QAccessible::Grouping, .rect = paper.cardFrame};
        group.children.push_back({.key = "card/place",
                                  .role = QAccessible::StaticText,
                                  .name = card.placeMark().accessibilityLabel(),
                                  .rect = layout.placeMark.translated(origin)});
        if (const auto side = card.headerSideText(); side && layout.headerSide) {
            group.children.push_back({.key = "card/status",
                                      .role = QAccessible::StaticText,
                                      .name = *side,
                                      .rect = layout.headerSide->translated(origin)});
        }
        if (const auto text = card.mainRowText(); text && layout.main) {
            using Row = PlaygroundTreeCard::MainRow;
            const Row row = card.mainRow();
            group.children.push_back({.key = "card/main",
                                      .role = row == Row::incomingCapsule ? QAccessible::StaticText : QAccessible::Button,
                                      .name = *text,
                                      .rect = layout.main->translated(origin),
                                      .press = row == Row::call     ? Control::cardCall
                                               : row == Row::summon ? Control::cardSummon
                                                                    : Control::none});
        }
        group.children.push_back({.key = "card/swap",
                                  .role = QAccessible::Button,
                                  .name = card.swapRowText(),
                                  .rect = layout.swapRow.translated(origin),
                                  .press = Control::cardSwap});
        out.push_back(std::move(group));
    }
    return out;
}

void PlaygroundRootView::performPaperControl(PlaygroundPaperOverlay::Control control) {
    if (world_->isPlaygroundHidden()) return;
    paper_.perform(control, *world_, *neighbours_);
}

void PlaygroundRootView::updateAccessibility() {
    if (!QAccessible::isActive()) return;
    std::vector<PlaygroundAccessibleElement> now = accessibleElements();
    announcePlaygroundAccessibility(*this, announcedElements_, now);
    announcedElements_ = std::move(now);
}

// MARK: - Presses, drags and menus

void PlaygroundRootView::mousePressEvent(QMouseEvent* event) {
    const Point p{event->position().x(), event->position().y()};
    const bool controlHeld = (event->modifiers() & Qt::ControlModifier) != 0;
    if (event->button() == Qt::RightButton || (event->button() == Qt::LeftButton && controlHeld)) {
        // The panel's monitor offered it to the world first (the card, the note, the tree).
        openContextMenu(p, event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    event->accept();
    if (world_->isPlaygroundHidden()) return;
    using Target = Press::Target;
    if (const auto control = paper_.controlAt(QPointF(p.x, p.y)); control != PlaygroundPaperOverlay::Control::none) {
        press_ = Press{.target = Target::paper, .start = p, .control = control};
        setPressedPaperControl(control);
        return;
    }
    if (world_->touchFamily().petHitTest(p)) {
        press_ = Press{.target = Target::pet, .start = p};
        gestures_->petChanged(p, p);
        return;
    }
    if (treeHitTest(p)) {
        press_ = Press{.target = Target::tree, .start = p};
        gestures_->treeChanged(p, p);
        return;
    }
    if (const PlaygroundPropRow* row = propAt(p)) {
        press_ = Press{.target = Target::prop, .start = p, .propID = row->placement.id};
        return;
    }
    press_.reset();
}

void PlaygroundRootView::mouseMoveEvent(QMouseEvent* event) {
    if (!press_ || !(event->buttons() & Qt::LeftButton)) return;
    const Point p{event->position().x(), event->position().y()};
    switch (press_->target) {
        case Press::Target::paper:
            // Squished only while the pointer stays on the pressed button.
            setPressedPaperControl(paper_.controlAt(QPointF(p.x, p.y)) == press_->control
                                       ? press_->control
                                       : PlaygroundPaperOverlay::Control::none);
            return;
        case Press::Target::pet: gestures_->petChanged(press_->start, p); return;
        case Press::Target::tree: gestures_->treeChanged(press_->start, p); return;
        case Press::Target::prop: {
            const Size translation{p.x - press_->start.x, p.y - press_->start.y};
            if (!press_->propMoving &&
                std::hypot(translation.width, translation.height) < PlaygroundPointerGestures::kPropDragMinimumPt) {
                return;
            }
            press_->propMoving = true;
            gestures_->propChanged(press_->propID, translation);
            return;
        }
    }
}

void PlaygroundRootView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !press_) return;
    const Point p{event->position().x(), event->position().y()};
    const Press press = *press_;
    press_.reset();
    switch (press.target) {
        case Press::Target::paper:
            setPressedPaperControl(PlaygroundPaperOverlay::Control::none);
            // A control acts when the release is still on it.
            if (paper_.controlAt(QPointF(p.x, p.y)) == press.control) paper_.perform(press.control, *world_, *neighbours_);
            return;
        case Press::Target::pet: gestures_->petEnded(p); return;
        case Press::Target::tree: gestures_->treeEnded(p); return;
        case Press::Target::prop:
            if (press.propMoving) gestures_->propEnded();
            return;
    }
}

bool PlaygroundRootView::openContextMenu(Point at, QPoint globalPosition) {
    std::vector<PlaygroundMenuEntry> entries;
    if (world_->touchFamily().petHitTest(at)) {
        entries = PlaygroundContextMenus::petEntries(*world_, *neighbours_);
    } else if (const PlaygroundPropRow* row = propAt(at)) {
        entries = PlaygroundContextMenus::propEntries(*world_, *neighbours_, row->placement);
    } else {
        return false;
    }
    if (openMenu_) delete openMenu_.data();
    logLine("菜单：" + PlaygroundContextMenus::describe(entries));
    QMenu* menu = PlaygroundContextMenus::makeMenu(entries, this);
    if (!menu) return true;
    openMenu_ = menu;
    menu->popup(globalPosition);
    return true;
}

}  // namespace nappaw
