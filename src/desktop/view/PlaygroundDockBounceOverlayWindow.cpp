/*
 * Shows one bouncing icon in a borderless, click-through window and supplies such windows through
 * a host. A change of the published effect only schedules a repaint; painting then reads the value
 * current at that time, clears the window and draws the icon at an offset worked out from the
 * bounce's phase, or a fading shadow if there is no picture. The window keeps references to the
 * window system and the effect state, so both must outlive it.
 */
#include "desktop/view/PlaygroundDockBounceOverlayWindow.hpp"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "desktop/view/PlaygroundPanelWindowSystem.hpp"

namespace nappaw {

namespace {

// The icon is not drawn below this size (a failed snapshot).
constexpr double kMinDrawnSidePt = 8;
// The bounce: a damped sine over the bounce's age.
constexpr double kBounceCycles = 2.2;
// At the end of the bounce exp(-4.2) leaves about 1.5% of the swing, so the icon is almost at rest
// when the effect ends.
constexpr double kBounceDamping = 4.2;
// Without a picture, a faint shadow where the icon rests.
constexpr double kShadowOpacity = 0.11;
constexpr double kMaxShadowOpacity = 0.12;
constexpr double kMinShadowOpacity = 0.005;
constexpr double kShadowSink = 0.35;

QRect pixelRect(const Rect& r) {
    return {static_cast<int>(std::lround(r.minX())), static_cast<int>(std::lround(r.minY())),
            static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height()))};
}

}  // namespace

PlaygroundDockBounceOverlayWindow::PlaygroundDockBounceOverlayWindow(PlaygroundPanelWindowSystem& system,
                                                                     const MacDirectVisualEffectsState& state,
                                                                     Rect frame)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      system_(system),
      state_(state) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Lumaro Dock"));
    setGeometry(pixelRect(frame));
    // The native window exists from here on: it takes no click from its first mapping.
    clearInputRegion();
    stateChanges_ = state_.dockBounce().subscribe([this](const auto&) { update(); });
}

// Ends the subscription first, so no state change calls update() on a window being torn down.
PlaygroundDockBounceOverlayWindow::~PlaygroundDockBounceOverlayWindow() { stateChanges_.reset(); }

// winId() creates the native window if there is none yet, so this works before show(); the
// constructor sets flags, attributes and geometry ahead of it.
void PlaygroundDockBounceOverlayWindow::clearInputRegion() { system_.setInputRegion(winId(), {}); }

Rect PlaygroundDockBounceOverlayWindow::frame() const {
    const QRect g = geometry();
    return {static_cast<double>(g.x()), static_cast<double>(g.y()), static_cast<double>(g.width()),
            static_cast<double>(g.height())};
}

void PlaygroundDockBounceOverlayWindow::setFrame(Rect frame) { setGeometry(pixelRect(frame)); }

void PlaygroundDockBounceOverlayWindow::orderFront() {
    if (!QWidget::isVisible()) show();
    // No window manager stacks an override-redirect window: it goes to the top itself.
    raise();
}

// With maxBounce -20, phase 0.2 gives -20 * 0.98 * 0.43, about -8.5 (up). The sign flips near
// phase 0.45, where the sine has finished its first half wave, and a non-finite input gives 0.
double PlaygroundDockBounceOverlayWindow::bounceOffset(double phase, double maxBounce) {
    if (!std::isfinite(phase) || !std::isfinite(maxBounce)) return 0;
    const double b = std::clamp(phase, 0.0, 1.0);
    // std::clamp needs its bounds in order, which the magnitude ensures for a negative maxBounce.
    const double limit = std::abs(maxBounce);
    const double m = maxBounce * std::sin(kBounceCycles * std::numbers::pi * b) * std::exp(-kBounceDamping * b);
    return std::clamp(m, -limit, limit);
}

void PlaygroundDockBounceOverlayWindow::paintEffect(QPainter& painter, const MacDirectDockBounceEffect& effect) {
    const Rect& r = effect.playgroundRect;
    // The negated comparison also turns away a NaN side, which a plain "less than" would let
    // through.
    if (!(r.width() >= kMinDrawnSidePt) || !(r.height() >= kMinDrawnSidePt)) return;
    const double b = std::isfinite(effect.phase) ? std::clamp(effect.phase, 0.0, 1.0) : 0;
    const double m = bounceOffset(effect.phase, effect.maxBounce);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (effect.image && !effect.image->empty()) {
        // The QImage below wraps these bytes without copying them, so the effect must hold the
        // picture until drawImage returns.
        const LayerImage& picture = *effect.image;
        // The pixels are premultiplied BGRA, Qt's ARGB32_Premultiplied here: drawn in place.
        const QImage image(picture.bytes().data(), picture.width(), picture.height(),
                           static_cast<qsizetype>(picture.bytesPerRow()), QImage::Format_ARGB32_Premultiplied);
        painter.drawImage(QRectF(r.minX(), r.minY() + m, r.width(), r.height()), image);
    } else {
        // Fades evenly with age: 0.11 at phase 0, 0.055 at 0.5. Past about phase 0.95 it falls
        // under the minimum and nothing is drawn.
        const double alpha = std::clamp(kShadowOpacity * std::max(1 - b, 0.0), 0.0, kMaxShadowOpacity);
        if (alpha > kMinShadowOpacity) {
            const double x = r.midX();
            // Only a downward swing moves the shadow: m = 10 lowers it by 3.5, while a negative m
            // leaves it in place.
            const double y = r.minY() + std::max(kShadowSink * m, 0.0);
            QColor shadow(0, 0, 0);
            shadow.setAlphaF(static_cast<float>(alpha));
            painter.setPen(Qt::NoPen);
            painter.setBrush(shadow);
            painter.drawEllipse(QRectF(x - 16, y - 2, 32, 5));
        }
    }
    painter.restore();
}

void PlaygroundDockBounceOverlayWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Source mode replaces the old pixels with transparent ones; blending transparent over them
    // would leave the previous icon behind.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (const auto& effect = state_.dockBounce().value()) paintEffect(painter, *effect);
}

std::unique_ptr<DockBounceOverlayPort> PlaygroundDockBounceOverlayQtHost::makeOverlay(
    Rect frame, const MacDirectVisualEffectsState& state) {
    return std::make_unique<PlaygroundDockBounceOverlayWindow>(system_, state, frame);
}

}  // namespace nappaw
