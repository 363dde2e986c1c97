#include "desktop/view/PlaygroundRootView.hpp"

#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

#include "characters/CharacterDirector.hpp"
#include "characters/PetIdleLife.hpp"
#include "characters/SkinCatalog.hpp"
#include "characters/view/CharacterView.hpp"
#include "clips/view/ArtImageLibrary.hpp"
#include "desktop/FurnitureHitShape.hpp"
#include "desktop/PetRideAlong.hpp"
#include "desktop/PlaygroundSilhouetteCache.hpp"
#include "desktop/view/CatTreePlaceholderView.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/ReduceMotionSetting.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "stage/view/Diz77ClipHostView.hpp"
#include "stage/view/LayerTreePainter.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// Seconds from 1970-01-01 to 2001-01-01, the still art's animation epoch.
constexpr double kReferenceDateEpochSeconds = 978307200;
// Extra room around drawn things for smoothing, tilts and the breath.
constexpr double kDirtyMarginPt = 8;
// The tree may recoil this far; its repaint area allows for it.
constexpr double kTreeRecoilMarginPt = 24;

bool isRestingOnPerch(K kind) {
    return kind == K::perchedTop || kind == K::perchedMid || kind == K::scratchingPost || kind == K::windowPerched;
}

bool isDeparting(K kind) { return kind == K::departingHopDown || kind == K::departingRunOff; }

QRectF qrect(const Rect& r) { return {r.minX(), r.minY(), r.width(), r.height()}; }

// Rotation by `degrees` about the local point (0, anchorY).
void rotateAbout(QPainter& p, double anchorY, double degrees) {
    if (degrees == 0) return;
    p.translate(0, anchorY);
    p.rotate(degrees);
    p.translate(0, -anchorY);
}

void scaleAbout(QPainter& p, double anchorY, double sx, double sy) {
    if (sx == 1 && sy == 1) return;
    p.translate(0, anchorY);
    p.scale(sx, sy);
    p.translate(0, -anchorY);
}

}  // namespace

PlaygroundRootView::PlaygroundRootView(const PlaygroundRootViewServices& services, QWidget* parent)
    : QWidget(parent), services_(services), world_(services.world) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    // The playground is laid out left to right whatever the interface language.
    setLayoutDirection(Qt::LeftToRight);
    observeWorld();
    worldChanged();
}

PlaygroundRootView::~PlaygroundRootView() {
    breathTick_.cancel();
    frameTick_.cancel();
    subscriptions_.clear();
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
    on(w.treeRecoilSinkY());
    on(w.treeRecoilTiltDegrees());
    on(w.treeBallAngleDegrees());
    on(w.furnitureNormalizedX());
    on(w.furniturePosition2D());
    on(w.smoothedContactShadow());
    on(w.isShowingWandTutorial());
    on(w.isManuallyHidden());
    on(w.manualOverrideFullscreen());
    on(w.isFeedingSnack());
    on(w.isWaitingIncomingBeat());
    on(w.canvasSize());
    on(w.revision());
    on(w.presence().location());
    on(w.director().state());
    on(w.director().hitKind());
    on(w.director().presence());
    on(w.idleLife().blinkImage());
    on(w.clipStage().isVideoVisible());
    on(w.clipStage().phase());
    on(w.clipStage().catalogRevision());
    on(services_.reduceMotion.reduceMotion());
}

bool PlaygroundRootView::reduceMotion() const { return services_.reduceMotion.reduceMotion().value(); }

PlaygroundPetPose PlaygroundRootView::petPose() const { return PlaygroundPetPose::from(*world_, reduceMotion()); }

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

BreathScale PlaygroundRootView::breathScale() const { return breath_.sample(services_.runLoop.uptimeSeconds()); }

bool PlaygroundRootView::isTimelinePaused() const {
    const PlaygroundWorld& w = *world_;
    // A screen nobody sees needs no frames either.
    return w.isPlaygroundHidden() || !w.isPetBodilyHere() || !w.isScreenAvailable() ||
           isRestingOnPerch(w.activity().value().kind);
}

// MARK: - Reports and gates

void PlaygroundRootView::worldChanged() {
    updateBlinking();
    updateBreath();
    updateClipHost();
    updateTicks();
    repaintPet();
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
        .paused = w.isPlaygroundHidden() || !w.isPetBodilyHere(),
        .reduceMotion = reduceMotion(),
    };
    breath_.update(inputs, services_.params.value("idleBreathAwakeScale"),
                   services_.params.value("idleBreathAsleepScale"), services_.runLoop.uptimeSeconds());
}

void PlaygroundRootView::updateTicks() {
    const bool frames = !isTimelinePaused();
    // A paused timeline keeps the date of its last frame, so the still art stands still.
    if (frames) {
        frozenTimelineMillis_.reset();
    } else if (!frozenTimelineMillis_) {
        frozenTimelineMillis_ = services_.runLoop.epochMillis();
    }
    if (frames && !frameTick_.active()) {
        frameTick_ = services_.runLoop.scheduleRepeating(kFrameIntervalSeconds, [this] { repaintPet(); });
    } else if (!frames) {
        frameTick_.cancel();
    }
    const bool breathing = !frames && breath_.isAnimating(services_.runLoop.uptimeSeconds());
    if (breathing && !breathTick_.active()) {
        breathTick_ = services_.runLoop.scheduleRepeating(
            kBreathIntervalSeconds,
            [this] {
                repaintPet();
                // Easing back ends by itself; the tick goes with it.
                if (!breath_.isAnimating(services_.runLoop.uptimeSeconds())) breathTick_.cancel();
            },
            kBreathIntervalSeconds / 4);
    } else if (!breathing) {
        breathTick_.cancel();
    }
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
        hostLayerChanges_ = clipHost_->layer()->observeChanges([this] { repaintPet(); });
    }
    const Diz77ClipCanvas canvas = catalog->manifest.canvasSize(pose.petSize);
    const QSize size(static_cast<int>(std::ceil(canvas.width)), static_cast<int>(std::ceil(canvas.height)));
    if (clipHost_->size() != size) clipHost_->resize(size);
    const std::int64_t key =
        PetRideAlong::enclosureSyncKey(pose.petPos, world_->locomotion().leapGuidedRenderedOffset, pose.facingLeft,
                                       pose.propOffset, pose.propTiltDegrees, std::nullopt);
    Diz77ClipStageView{stage, pose.petSize, std::nullopt, key}.updateView(*clipHost_);
}

QRectF PlaygroundRootView::petDirtyRect() const {
    const PlaygroundPetPose pose = petPose();
    double half = 0.9 * pose.petSize;
    if (const auto& catalog = world_->clipStage().catalog(); catalog && clipHost_) {
        const Diz77ClipCanvas canvas = catalog->manifest.canvasSize(pose.petSize);
        half = std::max({half, canvas.anchorX, canvas.anchorY, canvas.height - canvas.anchorY});
    }
    half += kDirtyMarginPt + std::abs(pose.gazeOffset.width) + std::abs(pose.gazeOffset.height);
    const Point c{pose.petPos.x + pose.propOffset.width, pose.petPos.y + pose.propOffset.height};
    QRectF r(c.x - half, c.y - half, 2 * half, 2 * half);
    if (const auto& shadow = world_->smoothedContactShadow().value()) {
        const double sw = shadow->width / 2 + shadow->blurRadius + kDirtyMarginPt;
        const double sh = shadow->height / 2 + shadow->blurRadius + kDirtyMarginPt;
        r = r.united(QRectF(shadow->center.x - sw, shadow->center.y - sh, 2 * sw, 2 * sh));
    }
    const QRectF tree = qrect(world_->catTreeRect())
                            .adjusted(-kTreeRecoilMarginPt, -kTreeRecoilMarginPt, kTreeRecoilMarginPt,
                                      kTreeRecoilMarginPt);
    return r.united(tree);
}

void PlaygroundRootView::repaintPet() {
    const QRectF now = petDirtyRect();
    const QRectF dirty = lastPetRect_.isEmpty() ? now : lastPetRect_.united(now);
    lastPetRect_ = now;
    update(dirty.toAlignedRect());
}

void PlaygroundRootView::reportCanvasSize() { world_->setCanvasSize(Size{double(width()), double(height())}); }

void PlaygroundRootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reportCanvasSize();
    update();
}

void PlaygroundRootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reportCanvasSize();
    worldChanged();
}

// MARK: - Hit tests

bool PlaygroundRootView::hitTest(Point point) const {
    const PlaygroundWorld& w = *world_;
    if (w.isPlaygroundHidden()) return false;
    if (w.isPetBodilyHere() && w.isPetHittable()) {
        // A departing pet takes presses over its whole frame.
        if (isDeparting(w.activity().value().kind)) {
            if (w.petHitRect().contains(point)) return true;
        } else if (petHitGeometry().hitTest(point, w.petPos().value(), hitContext())) {
            return true;
        }
    }
    const Rect tree = w.catTreeRect();
    const bool rm = reduceMotion();
    const double tilt = rm ? 0 : w.treeRecoilTiltDegrees().value();
    const double sink = rm ? 0 : w.treeRecoilSinkY().value();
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
    shape.kind = w.furnitureKind();
    const Rect frame{-tree.width() / 2, -tree.height() / 2, tree.width(), tree.height()};
    return shape.contains(local, frame, services_.silhouettes);
}

std::vector<Rect> PlaygroundRootView::interactiveRects() const {
    const PlaygroundWorld& w = *world_;
    if (w.isPlaygroundHidden()) return {};
    std::vector<Rect> rects;
    if (w.isPetBodilyHere() && w.isPetHittable()) rects.push_back(w.petHitRect());
    rects.push_back(w.catTreeRect());
    return rects;
}

// MARK: - Drawing

void PlaygroundRootView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (world_->isPlaygroundHidden()) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintTree(painter);
    if (!world_->isPetBodilyHere()) return;
    paintContactShadow(painter);
    paintPet(painter);
}

void PlaygroundRootView::paintTree(QPainter& painter) const {
    const PlaygroundWorld& w = *world_;
    const Rect tree = w.catTreeRect();
    const bool rm = reduceMotion();
    const CatTreePlaceholderView view{.kind = w.furnitureKind(),
                                      .isPetAway = !w.isPetHere() && !w.isPetBodilyHere(),
                                      .ballAngleDegrees = rm ? 0 : w.treeBallAngleDegrees().value()};
    painter.save();
    painter.translate(tree.midX(), tree.midY() + (rm ? 0 : w.treeRecoilSinkY().value()));
    rotateAbout(painter, tree.height() / 2, rm ? 0 : w.treeRecoilTiltDegrees().value());
    view.paint(painter, QRectF(-tree.width() / 2, -tree.height() / 2, tree.width(), tree.height()),
               services_.images.get());
    painter.restore();
}

void PlaygroundRootView::paintContactShadow(QPainter& painter) const {
    const auto& sample = world_->smoothedContactShadow().value();
    if (!sample || !(sample->width > 0) || !(sample->height > 0)) return;
    // A blurred ellipse: full opacity inside, fading out over the blur radius at the rim.
    const double blur = std::max(sample->blurRadius, 0.0);
    const double rx = sample->width / 2 + blur;
    const double ry = sample->height / 2 + blur;
    painter.save();
    painter.translate(sample->center.x, sample->center.y);
    painter.scale(rx, ry);
    QRadialGradient gradient(QPointF(0, 0), 1);
    const double solid = std::clamp((sample->width / 2 - blur) / rx, 0.0, 1.0);
    QColor dark(0, 0, 0);
    dark.setAlphaF(static_cast<float>(std::clamp(sample->opacity, 0.0, 1.0)));
    gradient.setColorAt(0, dark);
    gradient.setColorAt(solid, dark);
    gradient.setColorAt(1, QColor(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QRectF(-1, -1, 2, 2));
    painter.restore();
}

void PlaygroundRootView::paintPet(QPainter& painter) {
    PlaygroundWorld& w = *world_;
    const PlaygroundPetPose pose = petPose();
    const double p = pose.petSize;
    const double now = services_.runLoop.uptimeSeconds();
    const double bottom = 0.49 * p;  // the still art's feet, local points
    const BreathScale breath = breath_.sample(now);

    painter.save();
    painter.translate(pose.petPos.x + pose.propOffset.width, pose.petPos.y + pose.propOffset.height);
    rotateAbout(painter, 0.6 * p, pose.propTiltDegrees);
    rotateAbout(painter, -bottom, pose.swingTiltDegrees);
    if (pose.facingLeft) painter.scale(-1, 1);
    painter.translate(pose.gazeOffset.width, pose.gazeOffset.height + pose.settleSinkY);
    rotateAbout(painter, bottom, pose.gazeTiltDegrees);
    scaleAbout(painter, bottom, pose.displayScale.width, pose.displayScale.height);
    scaleAbout(painter, bottom, breath.x, breath.y);

    // The still art, hidden (without a fade) while the clip's movie shows.
    if (!w.clipStage().isVideoVisible().value()) {
        const bool rm = reduceMotion();
        const auto& gaze = w.petGaze().value();
        const std::int64_t epochMillis = frozenTimelineMillis_.value_or(services_.runLoop.epochMillis());
        const bool pausedBreathing = isTimelinePaused() && w.idleBreathWeight() > LivingBreathModifier::kMinWeight;
        CharacterInput input;
        input.frame = rm ? JellyFrame::rest() : JellyFrame::cursorGaze(gaze.normalizedX, gaze.normalizedY);
        input.state = pose.state;
        input.stateTime =
            std::max(0.0, static_cast<double>(epochMillis - w.director().stateStartMillis().value()) / 1000.0);
        input.hitKind = w.director().hitKind().value();
        input.seed = w.director().core().seed;
        input.t = pausedBreathing ? 0 : static_cast<double>(epochMillis) / 1000.0 - kReferenceDateEpochSeconds;

        const auto& catalog = w.clipStage().catalog();
        PetViewEnvironment env;
        env.eyeOverlay = w.idleLife().blinkImage().value();
        env.landingLayout = true;
        env.useV5SitArt = services_.params.motionLibrary() == MotionLibraryVersion::v5 && catalog &&
                          !catalog->manifest.v5AvailableIDs.empty();
        env.heldPose = w.activity().value().kind == K::scruffHeld && pose.skinID == SkinCatalog::kDefaultSkinID;
        env.externalContactShadow = true;
        const std::string skin = services_.skins.resolvedSkinID(services_.skins.savedSkinID());
        CharacterView::paintCharacter(painter, services_.skins, skin, input, p, QRectF(-0.6 * p, -bottom, 1.2 * p, 2 * bottom),
                                      env, PetFacing::right);
    }

    // The clip's movie: the canvas's foot line 0.02 pet sizes above the still art's bottom.
    if (clipHost_) {
        if (const auto& catalog = w.clipStage().catalog()) {
            const Diz77ClipCanvas canvas = catalog->manifest.canvasSize(p);
            painter.translate(-canvas.anchorX, 0.47 * p - canvas.anchorY);
            paintLayerTree(painter, *clipHost_->layer());
        }
    }
    painter.restore();
}

}  // namespace nappaw
