#include "desktop/view/PlaygroundPanel.hpp"

#include <QCursor>
#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>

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
// manager blends the half-covered pixels with the desktop): only the part being repainted
// is read and written.
class PanelOpaqueEffect final : public QGraphicsEffect {
public:
    explicit PanelOpaqueEffect(QObject* parent) : QGraphicsEffect(parent) {}

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
        if (source.isNull()) return;
        QRect area(offset, source.size());
        if (painter->hasClipping())
            area &= painter->worldTransform().mapRect(painter->clipBoundingRect()).toAlignedRect();
        if (area.isEmpty()) return;
        QImage image = source.copy(area.translated(-offset)).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
        // ARGB32 holds alpha in the top byte: byte 3 on this little-endian machine.
        PaintedRegion::showOpaque(image.bits(), static_cast<std::size_t>(image.bytesPerLine()), image.width(),
                                  image.height(), Rect(0, 0, image.width(), image.height()), 3);
        painter->save();
        painter->setWorldTransform(QTransform());
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(area.topLeft(), image);
        painter->restore();
    }
};

}  // namespace

PlaygroundPanel::PlaygroundPanel(PlaygroundPanelWindowSystem& system, PlaygroundHitProviders providers, Rect frame)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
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
    raise();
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

void PlaygroundPanel::applyInputRegion(std::vector<Rect> rects, bool force) {
    if (!force && rects == appliedInput_) return;
    appliedInput_ = std::move(rects);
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
    }
    applyInputRegion(appliedInput_, true);
    if (shapedToPaint_ && appliedBounding_) system_.setBoundingRegion(winId(), *appliedBounding_);
}

bool PlaygroundPanel::event(QEvent* event) {
    if (event->type() == QEvent::UpdateRequest && shapedToPaint_) {
        // The repaint is flushed inside: cut the window to it at once, before anything can
        // change what the widgets would draw (a shape read later from newer state leaves
        // unpainted, black pixels inside it until the next repaint).
        const bool handled = QWidget::event(event);
        if (shapeRefreshQueued_) refreshPaintedShape();
        return handled;
    }
    switch (event->type()) {
        case QEvent::Move:
            if (QWidget::isVisible()) windowMappedOrMoved();
            break;
        case QEvent::Hide: hintsAppliedAfterMap_ = false; break;
        case QEvent::Resize:
            if (shapedToPaint_) {
                dirtyPaint_ = QRegion(QWidget::rect());
                if (!shapeRefreshQueued_) {
                    shapeRefreshQueued_ = true;
                    QTimer::singleShot(0, this, [this] { refreshPaintedShape(); });
                }
            }
            break;
        default: break;
    }
    return QWidget::event(event);
}

bool PlaygroundPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle()) {
        if (event->type() == QEvent::Expose && windowHandle()->isExposed()) windowMappedOrMoved();
        return false;
    }
    if (!shapedToPaint_) return false;
    if (event->type() == QEvent::ChildAdded) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) watchPaints(child);
        return false;
    }
    if (event->type() == QEvent::Paint && !renderingShape_) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        const QRegion region = static_cast<QPaintEvent*>(event)->region();
        dirtyPaint_ += region.translated(widget->mapTo(this, QPoint(0, 0)));
        if (!shapeRefreshQueued_) {
            // After this paint is done: read what it left.
            shapeRefreshQueued_ = true;
            QTimer::singleShot(0, this, [this] { refreshPaintedShape(); });
        }
    }
    return false;
}

void PlaygroundPanel::watchPaints(QWidget* widget) {
    if (widget != this) widget->installEventFilter(this);
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child)) watchPaints(w);
}

void PlaygroundPanel::setShapedToPaint(bool on) {
    if (on == shapedToPaint_) return;
    shapedToPaint_ = on;
    container_->setGraphicsEffect(on ? new PanelOpaqueEffect(container_) : nullptr);
    if (!on) {
        paintCopy_ = QImage();
        painted_.reset(0, 0);
        appliedBounding_.reset();
        system_.clearBoundingRegion(winId());
        return;
    }
    watchPaints(this);
    dirtyPaint_ = QRegion(QWidget::rect());
    if (!shapeRefreshQueued_) {
        shapeRefreshQueued_ = true;
        QTimer::singleShot(0, this, [this] { refreshPaintedShape(); });
    }
}

void PlaygroundPanel::refreshPaintedShape() {
    shapeRefreshQueued_ = false;
    if (!shapedToPaint_) return;
    if (paintCopy_.size() != size()) {
        paintCopy_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        paintCopy_.fill(Qt::transparent);
        painted_.reset(width(), height());
        dirtyPaint_ = QRegion(QWidget::rect());
    }
    const QRect dirty = dirtyPaint_.boundingRect() & QWidget::rect();
    dirtyPaint_ = QRegion();
    if (dirty.isEmpty()) return;
    {
        QPainter clear(&paintCopy_);
        clear.setCompositionMode(QPainter::CompositionMode_Source);
        clear.fillRect(dirty, Qt::transparent);
    }
    renderingShape_ = true;
    render(&paintCopy_, dirty.topLeft(), QRegion(dirty), QWidget::DrawChildren);
    renderingShape_ = false;
    // ARGB32 holds alpha in the top byte: byte 3 on this little-endian machine.
    painted_.update(paintCopy_.constBits(), static_cast<std::size_t>(paintCopy_.bytesPerLine()), toRect(dirty), 3);
    std::vector<Rect> rects = painted_.rects();
    if (appliedBounding_ == rects) return;
    system_.setBoundingRegion(winId(), rects);
    appliedBounding_ = std::move(rects);
}

std::vector<Rect> PlaygroundPanel::paintedDesktopRects() const {
    if (!QWidget::isVisible()) return {};
    const Rect panel = frame();
    if (!shapedToPaint_ || paintCopy_.size() != size()) return {panel};
    std::vector<Rect> rects = painted_.rects();
    if (!dirtyPaint_.isEmpty()) rects.push_back(toRect(dirtyPaint_.boundingRect() & QWidget::rect()));
    for (Rect& r : rects) r = Rect(r.minX() + panel.minX(), r.minY() + panel.minY(), r.width(), r.height());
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
