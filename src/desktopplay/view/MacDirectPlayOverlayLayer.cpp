/*
 * Draws the effect records of a shared state as moving pictures and soft shadows on a see-through
 * widget. A change in the state runs stateChanged, which works out the new extent and asks Qt to
 * repaint it together with the old one; paintEvent then reads the state afresh and hands it to
 * paintEffects. Nothing here advances time: each record carries its phase, and damped sine curves
 * turn that phase into an offset, positive downward. overlayBounds and the paint methods depend on
 * each other, because a drawing that reached beyond the computed extent would leave stale pixels
 * behind.
 */
#include "desktopplay/view/MacDirectPlayOverlayLayer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QColor>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

namespace nappaw {

namespace {

constexpr double kPi = std::numbers::pi;

// Smaller rectangles are not drawn (a failed scan or a sliver).
constexpr double kLeastWavePt[2] = {8, 4};   // width, height of a line or control
constexpr double kLeastDockIconPt = 8;
// The line is cut into this many strips; each is widened a little to close the seams.
constexpr int kWaveStrips = 18;
constexpr double kStripSeamPt = 0.6;
// The spread is this share of the line's width but at least the points below, so lines under about
// 93 points wide all use 26.
constexpr double kWaveSpreadShare = 0.28;
constexpr double kWaveLeastSpreadPt = 26;
constexpr double kWaveReboundShare = 0.25;
// Depress: the rebound goes at most this share of the depth up; the tilt, in degrees.
constexpr double kDepressReboundShare = 0.18;
constexpr double kDepressSide = 1.5;
// Keeps a narrow control from reaching full tilt over a tiny foot movement: one 20 points wide is
// treated as 32 wide.
constexpr double kDepressLeastHalfPt = 16;
// The faint contact shadow drawn in place of a missing picture.
constexpr double kContactOpacity = 0.11;
constexpr double kContactMostOpacity = 0.12;
// An alpha of 0.005 is barely one step of 255, so drawing it would be wasted work. The contact
// shadow gets there at a fade of about 0.045.
constexpr double kLeastOpacity = 0.005;
// The soft shadow on an icon.
constexpr double kIconShadowOpacity = 0.22;
// Takes effect once a record's intensity passes about 1.09.
constexpr double kIconShadowMostOpacity = 0.24;
// Antialiased edges reach a little beyond a drawing's rectangle.
constexpr double kEdgeRoomPt = 2;

bool overlayFiniteRect(const Rect& r) {
    return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

// std::clamp would hand a NaN back, so a non-finite phase becomes 0 first, where the sine curves
// give no offset.
double overlayPhase(double phase) { return std::isfinite(phase) ? std::clamp(phase, 0.0, 1.0) : 0.0; }

// The picture's pixels as a Qt image, sharing them (premultiplied BGRA is Qt's
// ARGB32_Premultiplied on this machine).
QImage overlayImageOf(const LayerImage& picture) {
    if (picture.empty()) return {};
    // The QImage only points at the pixels, so this heap copy has to outlive it. Qt runs the
    // cleanup function when the last QImage sharing the data goes, and that deletes the copy.
    auto* kept = new LayerImage(picture);
    return QImage(kept->bytes().data(), kept->width(), kept->height(), static_cast<qsizetype>(kept->bytesPerRow()),
                  QImage::Format_ARGB32_Premultiplied, [](void* p) { delete static_cast<LayerImage*>(p); }, kept);
}

bool overlayHasPicture(const std::optional<LayerImage>& image) { return image && !image->empty(); }

QColor overlayColor(const MacDirectRgbaColor& c) { return QColor(c.red, c.green, c.blue, c.alpha); }

// A faint ellipse where the pet's weight rests on a surface that has no picture.
void overlayContactShadow(QPainter& painter, double x, double y, double fade) {
    const double alpha = std::clamp(kContactOpacity * fade, 0.0, kContactMostOpacity);
    // Written as a negated comparison so that a NaN alpha leaves here too.
    if (!(alpha > kLeastOpacity) || !std::isfinite(x) || !std::isfinite(y)) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha)));
    // Reaches 16 points to each side, 2 up and 3 down. The extra 16 and 3 in overlayBounds stand
    // for these numbers and must change with them.
    painter.drawEllipse(QRectF(x - 16, y - 2, 32, 5));
}

double overlayFootOnRect(double footX, const Rect& r) {
    const double x = std::isfinite(footX) ? footX : r.midX();
    // Keeps the shadow's centre 8 points inside the ends. Under 16 points of width the two limits
    // cross and the right one wins: from 100 to 108 the result is 100. std::clamp must not be
    // given crossed limits, hence min and max.
    return std::min(std::max(x, r.minX() + 8), r.maxX() - 8);
}

// Everything a record may touch, for repainting what changed.
QRectF overlayBounds(const MacDirectVisualEffectsState& state) {
    QRectF area;
    const auto add = [&area](const Rect& r, double dx, double dy) {
        if (!overlayFiniteRect(r) || !std::isfinite(dx) || !std::isfinite(dy)) return;
        // Uniting with a null rectangle returns the other one, so the first record sets the area
        // and a state with no records gives an empty one.
        area = area.united(QRectF(r.minX() - dx, r.minY() - dy, r.width() + 2 * dx, r.height() + 2 * dy));
    };
    if (const auto& wave = state.textLineWave().value()) {
        // Uses the full maxSink, not the sink at the current phase, so the extent stays the same
        // while only the phase moves.
        const double reach = std::abs(wave->maxSink) + kEdgeRoomPt + 3;
        add(wave->playgroundRect, kEdgeRoomPt + 16, reach);
    }
    if (const auto& press = state.uiElementDepress().value()) {
        const Rect& r = press->playgroundRect;
        // A tilt of 1.5° moves the corners by under 3 % of the larger side.
        const double turn = 0.03 * std::max(std::abs(r.width()), std::abs(r.height()));
        add(r, kEdgeRoomPt + turn + 16, std::abs(press->maxDepress) + turn + kEdgeRoomPt + 3);
    }
    if (const auto& shadow = state.iconStepShadow().value()) {
        add(Rect(shadow->centerX - 24, shadow->surfaceY - 5, 48, 11), kEdgeRoomPt, kEdgeRoomPt);
    }
    if (const auto& bounce = state.dockBounce().value()) {
        add(bounce->playgroundRect, kEdgeRoomPt + 16, std::abs(bounce->maxBounce) + kEdgeRoomPt + 3);
    }
    return area;
}

}  // namespace

double MacDirectPlayOverlayLayer::waveSink(double phase, double maxSink) {
    if (!std::isfinite(maxSink)) return 0;
    const double p = overlayPhase(phase);
    // The sine makes one and a quarter turns while the exponential shrinks it. The peak is about
    // 0.52 of maxSink near phase 0.14; at phase 1 about 2 % is left.
    const double s = maxSink * std::sin(2.5 * kPi * p) * std::exp(-3.8 * p);
    return std::max(s, -kWaveReboundShare * maxSink);
}

double MacDirectPlayOverlayLayer::depressDepth(double phase, double maxDepress) {
    if (!std::isfinite(maxDepress) || !(maxDepress > 0)) return 0;
    const double p = overlayPhase(phase);
    // Dividing by 0.36 lifts the damped peak of about 0.38 to about 1.07, and the clamp below
    // trims it, so the control does reach maxDepress, near phase 0.16.
    const double d = maxDepress * std::sin(1.85 * kPi * p) * std::exp(-4.6 * p) / 0.36;
    return std::clamp(d, -kDepressReboundShare * maxDepress, maxDepress);
}

double MacDirectPlayOverlayLayer::depressTiltDegrees(double depth, double maxDepress, double footX, const Rect& r) {
    if (!std::isfinite(depth) || !std::isfinite(footX)) return 0;
    const double half = std::max(0.5 * r.width(), kDepressLeastHalfPt);
    const double v = (footX - r.midX()) / half;
    // The foot's place runs from -1 at the left edge to 1 at the right and is held there when the
    // foot is outside. With the middle at 50, a width of 100 and the foot at 75, v is 0.5 and side
    // 0.75°; at half depth the tilt is 0.375°.
    const double side = v < -1 ? -kDepressSide : v >= 1 ? kDepressSide : kDepressSide * v;
    // The floor of 0.1 keeps a zero or tiny maxDepress from blowing up the division.
    const double t = depth / (std::isfinite(maxDepress) && maxDepress >= 0.1 ? maxDepress : 0.1);
    const double tilt = std::clamp(t, -0.35, 1.0) * side;
    return std::isfinite(tilt) ? tilt : 0;
}

double MacDirectPlayOverlayLayer::dockBounceOffset(double phase, double maxBounce) {
    if (!std::isfinite(maxBounce)) return 0;
    const double b = overlayPhase(phase);
    const double limit = std::abs(maxBounce);
    // The sign of maxBounce picks the first direction: a negative value starts upward. The limits
    // use its absolute value so that they stay in order either way.
    return std::clamp(maxBounce * std::sin(2.2 * kPi * b) * std::exp(-4.2 * b), -limit, limit);
}

void MacDirectPlayOverlayLayer::paintTextLineWave(QPainter& painter, const MacDirectTextLineWaveEffect& effect) {
    const Rect& r = effect.playgroundRect;
    if (!overlayFiniteRect(r)) return;
    const double width = r.width();
    const double height = r.height();
    if (!(width >= kLeastWavePt[0]) || !(height >= kLeastWavePt[1])) return;
    const double p = overlayPhase(effect.phase);
    const double sink = waveSink(p, effect.maxSink);
    if (!overlayHasPicture(effect.image)) {
        // A rebound above the rest position is cut to 0, so the shadow never rises over the line's
        // top edge.
        overlayContactShadow(painter, overlayFootOnRect(effect.footX, r), r.minY() + std::max(0.35 * sink, 0.0),
                             std::max(1 - p, 0.0));
        return;
    }
    // Painted first and without any offset, so the strips moving over it uncover this colour and
    // not the line on the screen underneath.
    if (effect.coverColor) painter.fillRect(QRectF(r.minX(), r.minY(), width, height), overlayColor(*effect.coverColor));
    const QImage image = overlayImageOf(*effect.image);
    const int pixelWidth = image.width();
    const int pixelHeight = image.height();
    const double stripWidth = width / kWaveStrips;
    const double foot = std::isfinite(effect.footX) ? std::clamp(effect.footX - r.minX(), 0.0, width) : width / 2;
    const double spread = std::max(kWaveSpreadShare * width, kWaveLeastSpreadPt);
    // The strips stand upright: filtering the picture is enough, and edge antialiasing of
    // 18 scaled images would cost ten times the frame (the seams are closed by the overlap).
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (int i = 0; i < kWaveStrips; ++i) {
        // Strips are cut in picture pixels but placed in points. At 100 pixels strip 1 starts at 5
        // and spans 6. A picture under 18 pixels wide repeats columns, since a span is at least 1.
        const int start = static_cast<int>(std::floor(double(i) / kWaveStrips * pixelWidth));
        const int span = std::max(
            1, static_cast<int>(std::ceil((double(i + 1) / kWaveStrips - double(i) / kWaveStrips) * pixelWidth)));
        const int columns = std::min(span, pixelWidth - start);
        if (start < 0 || columns <= 0) continue;  // nothing left to cut
        // Distance from the strip's middle to the foot, in spreads. The bell curve gives the full
        // sink at 0 and about 61 % of it one spread away.
        const double e = ((i + 0.5) * stripWidth - foot) / spread;
        const double dy = sink * std::exp(-0.5 * e * e);
        painter.drawImage(QRectF(r.minX() + i * stripWidth, r.minY() + dy, stripWidth + kStripSeamPt, height), image,
                          QRectF(start, 0, columns, pixelHeight));
    }
    painter.restore();
}

void MacDirectPlayOverlayLayer::paintUiElementDepress(QPainter& painter,
                                                      const MacDirectUiElementDepressEffect& effect) {
    const Rect& r = effect.playgroundRect;
    if (!overlayFiniteRect(r)) return;
    const double width = r.width();
    const double height = r.height();
    if (!(width >= kLeastWavePt[0]) || !(height >= kLeastWavePt[1])) return;
    const double p = overlayPhase(effect.phase);
    const double depth = depressDepth(p, effect.maxDepress);
    if (!overlayHasPicture(effect.image)) {
        overlayContactShadow(painter, overlayFootOnRect(effect.footX, r), r.minY() + std::max(0.4 * depth, 0.0),
                             std::max(1 - p, 0.0));
        return;
    }
    if (effect.coverColor) painter.fillRect(QRectF(r.minX(), r.minY(), width, height), overlayColor(*effect.coverColor));
    painter.save();
    // Moving the origin to the sunken centre before rotating makes the control turn about its own
    // middle; the picture is then drawn centred on 0, 0.
    painter.translate(r.midX(), r.midY() + depth);
    painter.rotate(depressTiltDegrees(depth, effect.maxDepress, effect.footX, r));
    painter.drawImage(QRectF(-width / 2, -height / 2, width, height), overlayImageOf(*effect.image));
    painter.restore();
}

void MacDirectPlayOverlayLayer::paintIconStepShadow(QPainter& painter, const MacDirectIconStepShadowEffect& effect) {
    if (!std::isfinite(effect.intensity) || !std::isfinite(effect.centerX) || !std::isfinite(effect.surfaceY)) return;
    const double alpha = std::clamp(kIconShadowOpacity * effect.intensity, 0.0, kIconShadowMostOpacity);
    if (!(alpha > kLeastOpacity)) return;
    const QRectF area(effect.centerX - 24, effect.surfaceY - 5, 48, 11);
    // The gradient is a circle of radius 24 under an ellipse only 11 high, so it fades out
    // sideways, while the top and bottom edges still have about 77 % of the alpha.
    QRadialGradient gradient(area.center(), 24);
    gradient.setColorAt(0, QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha)));
    gradient.setColorAt(0.55, QColor::fromRgbF(0, 0, 0, static_cast<float>(0.45 * alpha)));
    gradient.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(area);
}

void MacDirectPlayOverlayLayer::paintDockBounce(QPainter& painter, const MacDirectDockBounceEffect& effect) {
    const Rect& r = effect.playgroundRect;
    if (!overlayFiniteRect(r)) return;
    if (!(r.width() >= kLeastDockIconPt) || !(r.height() >= kLeastDockIconPt)) return;
    const double b = overlayPhase(effect.phase);
    const double m = dockBounceOffset(b, effect.maxBounce);
    if (!overlayHasPicture(effect.image)) {
        overlayContactShadow(painter, r.midX(), r.minY() + std::max(0.35 * m, 0.0), std::max(1 - b, 0.0));
        return;
    }
    painter.drawImage(QRectF(r.minX(), r.minY() + m, r.width(), r.height()), overlayImageOf(*effect.image));
}

void MacDirectPlayOverlayLayer::paintEffects(QPainter& painter, const MacDirectVisualEffectsState& state) {
    // The paint methods leave their pen and brush set; the restore at the end gives the caller's
    // painter back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (const auto& wave = state.textLineWave().value()) paintTextLineWave(painter, *wave);
    if (const auto& press = state.uiElementDepress().value()) paintUiElementDepress(painter, *press);
    // The desktop-icon push would come here; no play sets it.
    if (const auto& shadow = state.iconStepShadow().value()) paintIconStepShadow(painter, *shadow);
    if (const auto& bounce = state.dockBounce().value()) paintDockBounce(painter, *bounce);
    // The progress bar would come last; no play sets it.
    painter.restore();
}

MacDirectPlayOverlayLayer::MacDirectPlayOverlayLayer(std::shared_ptr<const MacDirectVisualEffectsState> state,
                                                     QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    // Without a state there is nothing to follow, and paintEvent returns early as well.
    if (!state_) return;
    changes_ = state_->subscribeAny([this] { stateChanged(); });
    // Picks up records that were set before the subscription began.
    stateChanged();
}

MacDirectPlayOverlayLayer::~MacDirectPlayOverlayLayer() = default;

QRectF MacDirectPlayOverlayLayer::effectsBounds(const MacDirectVisualEffectsState& state) {
    return overlayBounds(state);
}

void MacDirectPlayOverlayLayer::stateChanged() {
    const QRectF now = overlayBounds(*state_);
    // The old and the new extent together hold every pixel that may differ.
    const QRectF dirty = painted_.united(now);
    painted_ = now;
    // Rounds outward to whole points and adds one more on each side for soft edges.
    if (!dirty.isEmpty()) update(dirty.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void MacDirectPlayOverlayLayer::paintEvent(QPaintEvent*) {
    if (!state_ || painted_.isEmpty()) return;
    QPainter painter(this);
    paintEffects(painter, *state_);
}

}  // namespace nappaw
