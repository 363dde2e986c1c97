#include "webplay/view/WebPlayOverlayView.hpp"

#include <algorithm>
#include <cmath>

#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

namespace nappaw {

namespace {

using Piece = WebPlayOverlayPiece;

// Effects at or below this opacity are not drawn.
constexpr double kLeastOpacity = 0.01;
// A swatted word tilts at most this far either way.
constexpr double kSwatMostTiltDegrees = 8;
constexpr double kSurfaceShadowMinWidth = 44;
constexpr double kSurfaceShadowHeight = 14;

struct GradientStop {
    double location;
    double alpha;  // of black
};

// A filled ellipse inscribed in the piece's rectangle, shaded from its centre.
void paintShadow(QPainter& painter, double width, double height, double startRadius, double endRadius,
                 std::initializer_list<GradientStop> stops) {
    const QPointF centre(width / 2, height / 2);
    QRadialGradient gradient(centre, endRadius, centre, startRadius);
    for (const GradientStop& stop : stops) gradient.setColorAt(stop.location, QColor::fromRgbF(0, 0, 0, stop.alpha));
    gradient.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QRectF(0, 0, width, height));
}

// The picture's pixels as a Qt image, sharing them.
QImage imageOf(const LayerImage& picture) {
    if (picture.empty()) return {};
    auto* kept = new LayerImage(picture);
    return QImage(kept->bytes().data(), kept->width(), kept->height(), static_cast<qsizetype>(kept->bytesPerRow()),
                  QImage::Format_ARGB32_Premultiplied, [](void* p) { delete static_cast<LayerImage*>(p); }, kept);
}

void paintPiece(QPainter& painter, const Piece& piece) {
    const double w = piece.size.width;
    const double h = piece.size.height;
    painter.save();
    painter.translate(piece.center.x, piece.center.y);
    painter.rotate(piece.angleDegrees);
    painter.translate(-w / 2, -h / 2);
    painter.setOpacity(std::clamp(piece.opacity, 0.0, 1.0));
    switch (piece.kind) {
        case Piece::Kind::cover:
            painter.fillRect(QRectF(0, 0, w, h),
                             QColor(piece.color.red, piece.color.green, piece.color.blue, piece.color.alpha));
            break;
        case Piece::Kind::picture:
            if (piece.image) painter.drawImage(QRectF(0, 0, w, h), imageOf(*piece.image));
            break;
        case Piece::Kind::dropShadow:
            paintShadow(painter, w, h, 1, std::max(w * 0.5, 12.0), {{0, 0.22}, {0.55, 0.06}});
            break;
        case Piece::Kind::swatShadow: paintShadow(painter, w, h, 1, std::max(w * 0.5, 14.0), {{0, 0.24}}); break;
        case Piece::Kind::surfaceShadow: {
            const double k = piece.intensity;
            paintShadow(painter, w, h, 2, std::max(w * 0.52, 22.0), {{0, 0.24 * k}, {0.55, 0.08 * k}});
            break;
        }
    }
    painter.restore();
}

// The axis-aligned box of a turned piece.
QRectF boundsOf(const Piece& piece) {
    const double a = piece.angleDegrees * 0.017453292519943295;
    const double c = std::abs(std::cos(a));
    const double s = std::abs(std::sin(a));
    const double w = piece.size.width * c + piece.size.height * s;
    const double h = piece.size.width * s + piece.size.height * c;
    return {piece.center.x - w / 2, piece.center.y - h / 2, w, h};
}

bool finite(const Piece& piece) {
    return std::isfinite(piece.center.x) && std::isfinite(piece.center.y) && std::isfinite(piece.size.width) &&
           std::isfinite(piece.size.height) && std::isfinite(piece.angleDegrees) && std::isfinite(piece.opacity);
}

}  // namespace

std::vector<WebPlayOverlayPiece> webPlayOverlayPieces(const std::optional<MacWebWordDropEffect>& drop,
                                                      const std::optional<MacWebWordSwatEffect>& swat,
                                                      const std::optional<MacWebSurfaceShadowEffect>& shadow) {
    std::vector<Piece> pieces;
    const auto add = [&pieces](Piece::Kind kind, Point center, Size size, double angleDegrees = 0,
                               double opacity = 1) -> Piece& {
        Piece& piece = pieces.emplace_back();
        piece.kind = kind;
        piece.center = center;
        piece.size = size;
        piece.angleDegrees = angleDegrees;
        piece.opacity = opacity;
        return piece;
    };
    const auto wordSize = [](const Rect& r) { return Size{std::max(r.width(), 0.0), std::max(r.height(), 0.0)}; };
    if (drop) {
        const Size size = wordSize(drop->playgroundRect);
        const Point mid{drop->playgroundRect.minX() + size.width / 2, drop->playgroundRect.minY() + size.height / 2};
        if (drop->image) {
            if (drop->coverColor && drop->coverOpacity > kLeastOpacity)
                add(Piece::Kind::cover, mid, size, 0, drop->coverOpacity).color = *drop->coverColor;
            if (drop->opacity > kLeastOpacity)
                add(Piece::Kind::picture, {mid.x + drop->offsetX, mid.y + drop->offsetY}, size, drop->angleDegrees,
                    drop->opacity)
                    .image = drop->image;
        } else if (drop->opacity > kLeastOpacity) {
            // Under the word's bottom edge.
            add(Piece::Kind::dropShadow, {mid.x + drop->offsetX, mid.y + size.height / 2 - 2 + drop->offsetY},
                {std::max(0.72 * size.width, 24.0), std::max(0.45 * size.height, 8.0)}, drop->angleDegrees,
                drop->opacity);
        }
    }
    if (swat) {
        const Size size = wordSize(swat->playgroundRect);
        const Point mid{swat->playgroundRect.minX() + size.width / 2, swat->playgroundRect.minY() + size.height / 2};
        const double angle = std::clamp(swat->angleDegrees, -kSwatMostTiltDegrees, kSwatMostTiltDegrees);
        if (swat->image) {
            if (swat->coverColor) add(Piece::Kind::cover, mid, size).color = *swat->coverColor;
            add(Piece::Kind::picture, {mid.x + swat->offsetX, mid.y + swat->offsetY}, size, angle).image = swat->image;
        } else {
            add(Piece::Kind::swatShadow, {mid.x + swat->offsetX, mid.y + size.height / 2 + swat->offsetY},
                {std::max(0.8 * size.width, 26.0), std::max(0.42 * size.height, 8.0)}, angle);
        }
    }
    if (shadow) {
        add(Piece::Kind::surfaceShadow, {shadow->centerX, shadow->surfaceY},
            {std::max(shadow->width, kSurfaceShadowMinWidth), kSurfaceShadowHeight})
            .intensity = shadow->intensity;
    }
    // Numbers that are not finite draw nothing.
    std::erase_if(pieces, [](const Piece& piece) { return !finite(piece); });
    return pieces;
}

WebPlayOverlayView::WebPlayOverlayView(std::shared_ptr<const MacWebPlayOverlayState> state, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    if (!state_) return;
    subscriptions_.push_back(state_->wordDrop.subscribe([this](const auto&) { stateChanged(); }));
    subscriptions_.push_back(state_->wordSwat.subscribe([this](const auto&) { stateChanged(); }));
    subscriptions_.push_back(state_->surfaceShadow.subscribe([this](const auto&) { stateChanged(); }));
    stateChanged();
}

WebPlayOverlayView::~WebPlayOverlayView() = default;

void WebPlayOverlayView::stateChanged() {
    pieces_ = webPlayOverlayPieces(state_->wordDrop.value(), state_->wordSwat.value(), state_->surfaceShadow.value());
    QRectF now;
    for (const Piece& piece : pieces_) now = now.united(boundsOf(piece));
    // The old and the new extent together cover every pixel that may differ; a couple of
    // pixels more take in the smoothing at the edges.
    const QRectF dirty = painted_.united(now);
    painted_ = now;
    if (!dirty.isEmpty()) update(dirty.toAlignedRect().adjusted(-2, -2, 2, 2));
}

void WebPlayOverlayView::paintEvent(QPaintEvent*) {
    if (pieces_.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Piece& piece : pieces_) paintPiece(painter, piece);
}

}  // namespace nappaw
