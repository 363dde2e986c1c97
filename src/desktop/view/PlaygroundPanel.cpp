#include "desktop/view/PlaygroundPanel.hpp"

#include <QBackingStore>
#include <QCursor>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QGraphicsEffect>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>

#include "desktop/view/PlaygroundContainerView.hpp"
#include "desktop/view/PlaygroundPanelWindowSystem.hpp"

namespace nappaw {

namespace {

QRect qrect(const Rect& r) {
    return {static_cast<int>(std::lround(r.minX())), static_cast<int>(std::lround(r.minY())),
            static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height()))};
}

Rect toRect(const QRect& r) { return {static_cast<double>(r.x()), static_cast<double>(r.y()),
                                    static_cast<double>(r.width()), static_cast<double>(r.height())}; }

// Shows what the panel paints opaque where its window's shape keeps it (no compositing
// manager blends the half-covered pixels with the desktop), and hands each repaint to the
// panel while it is drawn, before the toolkit sends it to the screen: the window must be cut
// to a picture before the picture shows, or the pixels the pet has just left show their new,
// transparent state (black) until the window below repaints them. Only the part being
// repainted is drawn, once, into a picture of its own.
class PanelOpaqueEffect final : public QGraphicsEffect {
public:
    // `picture` holds `area`'s bounding rectangle; device pixels of `device`.
    using Repainted =
        std::function<void(const QPaintDevice* device, const QImage& picture, const QRect& bounds, const QRegion& area)>;
    PanelOpaqueEffect(QWidget* source, Repainted repainted)
        : QGraphicsEffect(source), source_(source), repainted_(std::move(repainted)) {}

protected:
    void draw(QPainter* painter) override {
        QPaintDevice* device = painter->device();
        if (!device || !source_) return;
        const qreal ratio = device->devicePixelRatio() > 0 ? device->devicePixelRatio() : 1;
        // The toolkit clips this paint to the part being repainted (device pixels).
        QRegion area = painter->paintEngine() ? painter->paintEngine()->systemClip() : QRegion();
        if (area.isEmpty()) area = QRegion(sourceBoundingRect(Qt::DeviceCoordinates).toAlignedRect());
        const QRect bounds = area.boundingRect();
        if (bounds.isEmpty()) return;
        QImage picture(bounds.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        picture.setDevicePixelRatio(ratio);
        const QRegion logical = painter->deviceTransform().inverted().map(area);
        source_->render(&picture, QPoint(), logical, QWidget::DrawChildren);
        // ARGB32 holds alpha in the top byte: byte 3 on this little-endian machine.
        PaintedRegion::showOpaque(picture.bits(), static_cast<std::size_t>(picture.bytesPerLine()), picture.width(),
                                  picture.height(), Rect(0, 0, picture.width(), picture.height()), 3);
        if (repainted_) repainted_(device, picture, bounds, area);
        painter->save();
        painter->setWorldTransform(QTransform());
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(QPointF(bounds.topLeft()) / ratio, picture);
        painter->restore();
    }

private:
    QWidget* source_;
    Repainted repainted_;
};

Qt::WindowFlags panelWindowFlags(const PlaygroundPanelWindowSystem& system) {
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
    if (system.bypassesWindowManager()) flags |= Qt::BypassWindowManagerHint;
    return flags;
}

}  // namespace

PlaygroundPanel::PlaygroundPanel(PlaygroundPanelWindowSystem& system, PlaygroundHitProviders providers, Rect frame)
    : QWidget(nullptr, panelWindowFlags(system)),
      system_(system),
      providers_(std::move(providers)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Lumaro"));
    setGeometry(qrect(frame));
    container_ = new PlaygroundContainerView(providers_, this);
    container_->setGeometry(QWidget::rect());

    // The native window exists from here on: hints and the empty input region go on before
    // it is ever mapped.
    const WId id = winId();
    system_.applyPanelHints(id);
    applyInputRegion({}, true);
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
    compositorSubscription_ =
        system_.compositorRunning().observe([this](const bool& running) { setShapedToPaint(!running); });
    // The pet and its furniture never cover the controls of the app's own windows (the den at
    // its largest reaches the tree): while one of them is active the panel goes below it.
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow*) { followAppFocus(); });
}

void PlaygroundPanel::followAppFocus() {
    const QWindow* focus = QGuiApplication::focusWindow();
    bool below = false;
    if (focus && focus != windowHandle() && focus->isVisible()) {
        switch (focus->type()) {
            case Qt::Window:
            case Qt::Dialog:
            case Qt::Sheet:
            case Qt::Tool: below = true; break;
            // Popups (the tray's popover, menus) stand above everything anyway.
            default: below = false; break;
        }
    }
    if (below == keptBelow_ || !QWidget::isVisible()) return;
    keptBelow_ = below;
    system_.setKeptBelow(winId(), below);
    if (!below) raise();
}

PlaygroundPanel::~PlaygroundPanel() {
    compositorSubscription_.reset();
    if (alphaAnimation_) alphaAnimation_->stop();
}

Rect PlaygroundPanel::frame() const { return toRect(geometry()); }

void PlaygroundPanel::setFrame(Rect frame) {
    setGeometry(qrect(frame));
    container_->setGeometry(QWidget::rect());
}

Size PlaygroundPanel::containerSize() const {
    return {static_cast<double>(container_->width()), static_cast<double>(container_->height())};
}

Size PlaygroundPanel::hostingSize() const {
    const QWidget* hosting = container_->hitTargetView();
    if (!hosting) return containerSize();
    return {static_cast<double>(hosting->width()), static_cast<double>(hosting->height())};
}

void PlaygroundPanel::orderFront() {
    if (!QWidget::isVisible()) show();
    // Not over the app's own active window.
    if (!keptBelow_) raise();
}

void PlaygroundPanel::orderOut() { hide(); }

void PlaygroundPanel::setAlpha(double alpha, double seconds) {
    if (alphaAnimation_) alphaAnimation_->stop();
    if (!(seconds > 0)) {
        setWindowOpacity(alpha);
        return;
    }
    if (!alphaAnimation_) {
        alphaAnimation_ = new QVariantAnimation(this);
        alphaAnimation_->setEasingCurve(QEasingCurve::OutQuad);
        QObject::connect(alphaAnimation_, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant& value) { setWindowOpacity(value.toDouble()); });
    }
    alphaAnimation_->setStartValue(windowOpacity());
    alphaAnimation_->setEndValue(alpha);
    alphaAnimation_->setDuration(static_cast<int>(std::lround(seconds * 1000)));
    alphaAnimation_->start();
}

std::vector<Rect> PlaygroundPanel::captureRegion() const {
    const Rect bounds(0, 0, width(), height());
    if (providers_.forceCapture && providers_.forceCapture()) return {bounds};
    std::vector<Rect> rects;
    if (providers_.hitRects) {
        for (const Rect& r : providers_.hitRects()) {
            const Rect clipped = r.intersection(bounds);
            if (!clipped.isEmpty()) rects.push_back(clipped);
        }
    }
    return rects;
}

void PlaygroundPanel::setIgnoresMouseEvents(bool ignores) {
    ignoresMouseEvents_ = ignores;
    applyInputRegion(ignores ? std::vector<Rect>{} : captureRegion(), false);
}

void PlaygroundPanel::refreshCaptureRegion() {
    if (!ignoresMouseEvents_) applyInputRegion(captureRegion(), false);
}

std::vector<Rect> PlaygroundPanel::inPixels(std::vector<Rect> rects) const {
    // The rectangles are the panel's points; the window's shape is in its device pixels.
    const double ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1;
    for (Rect& r : rects) r = Rect(r.minX() * ratio, r.minY() * ratio, r.width() * ratio, r.height() * ratio);
    return rects;
}

std::vector<Rect> PlaygroundPanel::captureRegionPixels() const { return inPixels(captureRegion()); }

void PlaygroundPanel::captureRegionSetElsewhere() {
    ignoresMouseEvents_ = false;
    inputPoints_ = captureRegion();
    appliedInputKnown_ = false;
}

void PlaygroundPanel::applyInputRegion(std::vector<Rect> rects, bool force) {
    inputPoints_ = rects;
    rects = inPixels(std::move(rects));
    if (!force && appliedInputKnown_ && rects == appliedInput_) return;
    appliedInput_ = std::move(rects);
    appliedInputKnown_ = true;
    system_.setInputRegion(winId(), appliedInput_);
}

std::optional<DesktopWindowId> PlaygroundPanel::windowNumber() const {
    if (!testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    const WId id = internalWinId();
    if (id == 0) return std::nullopt;
    return static_cast<DesktopWindowId>(id);
}

void PlaygroundPanel::windowMappedOrMoved() {
    // The window manager reads some hints only once it manages the window, and copies the
    // input region to its own frame only when told of a change: both go on again.
    if (!hintsAppliedAfterMap_) {
        system_.applyPanelHints(winId());
        hintsAppliedAfterMap_ = true;
        // The hints put it above again.
        if (keptBelow_) system_.setKeptBelow(winId(), true);
    }
    applyInputRegion(inputPoints_, true);
    if (shapedToPaint_ && appliedBounding_) system_.setBoundingRegion(winId(), *appliedBounding_);
}

bool PlaygroundPanel::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
            if (QWidget::isVisible()) windowMappedOrMoved();
            break;
        case QEvent::Hide: hintsAppliedAfterMap_ = false; break;
        default: break;
    }
    return QWidget::event(event);
}

bool PlaygroundPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
        windowMappedOrMoved();
    return false;
}

void PlaygroundPanel::setShapedToPaint(bool on) {
    if (on == shapedToPaint_) return;
    shapedToPaint_ = on;
    paintCopy_ = QImage();
    painted_.reset(0, 0);
    if (!on) {
        container_->setGraphicsEffect(nullptr);
        appliedBounding_.reset();
        system_.clearBoundingRegion(winId());
        return;
    }
    container_->setGraphicsEffect(new PanelOpaqueEffect(
        container_, [this](const QPaintDevice* device, const QImage& picture, const QRect& bounds,
                           const QRegion& area) { cutToRepaint(device, picture, bounds, area); }));
    // Nothing shows until the first repaint cuts the window to what it drew.
    appliedBounding_ = std::vector<Rect>{};
    system_.setBoundingRegion(winId(), *appliedBounding_);
    update();
}

void PlaygroundPanel::cutToRepaint(const QPaintDevice* device, const QImage& picture, const QRect& bounds,
                                   const QRegion& area) {
    // Only the window's own picture: not a grab or a render into another one.
    QBackingStore* store = backingStore();
    if (!shapedToPaint_ || !store || store->paintDevice() != device) return;
    const qreal ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1;
    const QSize pixels(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio)));
    if (paintCopy_.size() != pixels) {
        paintCopy_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        paintCopy_.fill(Qt::transparent);
        painted_.reset(pixels.width(), pixels.height());
    }
    {
        QPainter copy(&paintCopy_);
        copy.setCompositionMode(QPainter::CompositionMode_Source);
        copy.setClipRegion(area);
        copy.drawImage(bounds, picture, picture.rect());
    }
    // ARGB32 holds alpha in the top byte: byte 3 on this little-endian machine.
    painted_.update(paintCopy_.constBits(), static_cast<std::size_t>(paintCopy_.bytesPerLine()), toRect(bounds), 3);
    std::vector<Rect> rects = painted_.rects();
    if (appliedBounding_ == rects) return;
    // The window keeps its pixels where a cut takes them away and shows them again where a
    // later cut adds the place back: the cut clears the first and draws the second itself.
    QRegion before, after;
    if (appliedBounding_) {
        for (const Rect& r : *appliedBounding_) before += qrect(r);
    }
    for (const Rect& r : rects) after += qrect(r);
    if (appliedBounding_ && before == after) {
        // The same pixels, listed apart.
        appliedBounding_ = std::move(rects);
        return;
    }
    std::vector<Rect> cleared, added;
    for (const QRect& r : before.subtracted(after)) cleared.push_back(toRect(r));
    for (const QRect& r : after.subtracted(before)) added.push_back(toRect(r));
    system_.setBoundingRegion(winId(), rects,
                              {.cleared = cleared,
                               .added = added,
                               .bits = picture.constBits(),
                               .stride = static_cast<std::size_t>(picture.bytesPerLine()),
                               .picture = toRect(bounds)});
    appliedBounding_ = std::move(rects);
}

std::vector<Rect> PlaygroundPanel::paintedDesktopRects() const {
    if (!QWidget::isVisible()) return {};
    const Rect panel = frame();
    if (!shapedToPaint_) return {panel};
    // The shape is in device pixels, the desktop in points.
    const double ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1;
    std::vector<Rect> rects = painted_.rects();
    for (Rect& r : rects)
        r = Rect(panel.minX() + r.minX() / ratio, panel.minY() + r.minY() / ratio, r.width() / ratio, r.height() / ratio);
    return rects;
}

std::unique_ptr<PlaygroundPanelPort> PlaygroundPanelQtHost::makePanel(Rect frame, PlaygroundHitProviders providers) {
    auto panel = std::make_unique<PlaygroundPanel>(system_, std::move(providers), frame);
    if (makeHostedView_) {
        if (QWidget* hosted = makeHostedView_(panel->container())) panel->container()->setHitTargetView(hosted);
    }
    panel_ = panel.get();
    return panel;
}

std::optional<PlaygroundHoverCursor> PlaygroundPanelCursor::current() const {
    QWidget* panel = panel_ ? panel_() : nullptr;
    if (!panel) return std::nullopt;
    switch (panel->cursor().shape()) {
        case Qt::ArrowCursor: return PlaygroundHoverCursor::arrow;
        case Qt::PointingHandCursor: return PlaygroundHoverCursor::pointingHand;
        case Qt::OpenHandCursor: return PlaygroundHoverCursor::openHand;
        case Qt::ClosedHandCursor: return PlaygroundHoverCursor::closedHand;
        default: return std::nullopt;
    }
}

void PlaygroundPanelCursor::set(PlaygroundHoverCursor cursor) {
    QWidget* panel = panel_ ? panel_() : nullptr;
    if (!panel) return;
    switch (cursor) {
        case PlaygroundHoverCursor::arrow: panel->setCursor(Qt::ArrowCursor); return;
        case PlaygroundHoverCursor::pointingHand: panel->setCursor(Qt::PointingHandCursor); return;
        case PlaygroundHoverCursor::openHand: panel->setCursor(Qt::OpenHandCursor); return;
        case PlaygroundHoverCursor::closedHand: panel->setCursor(Qt::ClosedHandCursor); return;
    }
}

}  // namespace nappaw
