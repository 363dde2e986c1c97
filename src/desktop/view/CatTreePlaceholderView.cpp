/*
 * Paints one piece of pet furniture and words its accessibility label, both chosen by kind and by
 * whether the pet is away. paint() maps a drawing made at the design size onto the given frame;
 * the cat tree prefers a cutout image and falls back to drawn shapes, while the dog bed and
 * cushion are always shapes. Pieces are placed by their bottom centre, with y running downward, so
 * heights above the base are subtracted. Later fills cover earlier ones, which makes the order of
 * the draw calls part of the picture.
 */
#include "desktop/view/CatTreePlaceholderView.hpp"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "clips/view/ArtImageLibrary.hpp"
#include "clips/view/BandedImageDraw.hpp"
#include "desktop/SquishPalette.hpp"
#include "desktop/view/ScaledArtCache.hpp"
#include "props/MacFurnitureLayout.hpp"

namespace nappaw {

namespace {

// QColor takes these three channels as integers from 0 to 255, but the opacity as a fraction from
// 0 to 1.
QColor qcolor(PaletteColor c) {
    QColor out(c.red, c.green, c.blue);
    out.setAlphaF(static_cast<float>(c.opacity));
    return out;
}

const QColor kPostColour = QColor::fromRgbF(0.79f, 0.70f, 0.60f);
constexpr double kCatTreeWidth = 184;
constexpr double kCatTreeHeight = 340;

void fillRounded(QPainter& p, const QRectF& r, double radius, const QColor& colour) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, colour);
}

void fillCapsule(QPainter& p, const QRectF& r, const QColor& colour) {
    // Half the shorter side as radius gives fully round ends: an 18 by 3 mark gets 1.5.
    fillRounded(p, r, std::min(r.width(), r.height()) / 2, colour);
}

// A rectangle of w × h whose bottom centre sits at `bottomCentre`.
QRectF bottomAt(QPointF bottomCentre, double w, double h) {
    return {bottomCentre.x() - w / 2, bottomCentre.y() - h, w, h};
}

// The pressed, empty spot of an away pet, centred at `centre`.
void pressedSpot(QPainter& p, QPointF centre, double w, double h) {
    // The painter is left with no pen and the faint brush. fillPath() ignores both, but an ellipse
    // or text drawn afterwards must set its own.
    p.setPen(Qt::NoPen);
    p.setBrush(qcolor(SquishPalette::sand));
    p.drawEllipse(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h));
    p.setBrush(qcolor(SquishPalette::inkFaint));
    const double iw = 0.68 * w, ih = 0.66 * h;
    p.drawEllipse(QRectF(centre.x() - 2 - iw / 2, centre.y() + 1 - ih / 2, iw, ih));
    constexpr double kDot = 4.5, kGap = 8;
    // The two dots and their gap are 17 wide, centred 0.24 of the width right of the middle: for w
    // = 78 the row starts 18.72 - 8.5 = 10.22 right of centre.
    const double rowX = centre.x() + 0.24 * w - (2 * kDot + kGap) / 2;
    for (int i = 0; i < 2; ++i)
        p.drawEllipse(QRectF(rowX + i * (kDot + kGap), centre.y() + 1 - kDot / 2, kDot, kDot));
}

void post(QPainter& p, QPointF bottomCentre, double height, int marks) {
    const QRectF body = bottomAt(bottomCentre, 22, height);
    fillRounded(p, body, 8, kPostColour);
    constexpr double kMarkH = 3, kSpacing = 14;
    // One gap fewer than marks: 11 marks take 33 + 140 = 173, leaving 50.5 free at each end of a
    // 274 post.
    const double stackH = marks * kMarkH + (marks - 1) * kSpacing;
    double y = body.center().y() - stackH / 2;
    for (int i = 0; i < marks; ++i, y += kMarkH + kSpacing)
        fillCapsule(p, QRectF(body.center().x() - 9, y, 18, kMarkH), qcolor(SquishPalette::inkFaint));
}

void drawnCatTree(QPainter& p, const QRectF& box, bool away) {
    const QPointF base(box.center().x(), box.bottom());
    auto at = [&](double dx, double dy) { return QPointF(base.x() + dx, base.y() + dy); };
    // Posts go first so that the platforms and plaque hide their ends. The tall one spans 18 to
    // 292 above the base, running 2 into the plaque (0 to 20) and 6 into the top lip (286 to 300).
    post(p, at(-26, -18), 274, 11);
    post(p, at(42, -18), 150, 6);
    // Middle platform: cushion over its lip.
    const QPointF mid = at(34, -164);
    fillRounded(p, bottomAt(QPointF(mid.x(), mid.y() - 12), 96, 12), 8, qcolor(SquishPalette::paper));
    fillRounded(p, bottomAt(mid, 104, 12), 8, qcolor(SquishPalette::walnut));
    // Top platform.
    const QPointF top = at(-14, -286);
    const QRectF topCushion = bottomAt(QPointF(top.x(), top.y() - 14), 124, 22);
    fillRounded(p, topCushion, 12, qcolor(SquishPalette::paper));
    if (away) pressedSpot(p, QPointF(topCushion.center().x(), topCushion.center().y() + 2), 78, 12);
    fillRounded(p, bottomAt(top, 136, 14), 10, qcolor(SquishPalette::walnut));
    // Plaque.
    const QRectF plaque = bottomAt(base, 168, 20);
    fillRounded(p, plaque, 10, qcolor(SquishPalette::walnut));
    QFont font = p.font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    QColor text = qcolor(SquishPalette::onInk);
    text.setAlphaF(0.72f);
    p.setPen(text);
    p.drawText(plaque, Qt::AlignCenter, QStringLiteral("猫爬架·占位"));
}

QRectF fitted(const QImage& image, const QRectF& box) {
    // The smaller ratio keeps the whole image inside the box: 368 by 340 in a 184 by 340 box
    // scales by 0.5 to 184 by 170, with 85 free above and below. The lower limit of 1 avoids
    // dividing by zero; an empty image yields an empty rectangle at the centre.
    const double scale = std::min(box.width() / std::max(1, image.width()), box.height() / std::max(1, image.height()));
    const double w = image.width() * scale, h = image.height() * scale;
    return {box.center().x() - w / 2, box.center().y() - h / 2, w, h};
}

}  // namespace

// paint() divides by this size, so neither side may be zero.
Size CatTreePlaceholderView::frameSize() const { return MacFurnitureLayout::placeholderSize(kind); }

void CatTreePlaceholderView::paint(QPainter& p, const QRectF& frame, const ArtImageLibrary* images,
                                   ScaledArtCache* scaled) const {
    auto picture = [&](const QRectF& target, const QImage& image) {
        if (scaled) {
            scaled->draw(p, target, image);
        } else {
            drawImageBanded(p, target, image);
        }
    };
    // Paired with the restore() at the end, so the hints, transform, pen, brush and font set on
    // the way do not reach the caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The drawing is made at the furniture's own size and stretched over the frame it is
    // given (the layout's furniture rectangle), as its hit silhouette is.
    const Size design = frameSize();
    const QRectF drawFrame(-design.width / 2, -design.height / 2, design.width, design.height);
    // Moving to the centre before scaling makes the stretch work about the frame's middle. Each
    // axis has its own factor, so proportions follow the frame; an empty frame skips the scaling.
    p.translate(frame.center());
    if (frame.width() > 0 && frame.height() > 0) p.scale(frame.width() / design.width, frame.height() / design.height);
    const QPointF c = drawFrame.center();
    switch (kind) {
        case MacFurnitureKind::catTree: {
            const QRectF box(c.x() - kCatTreeWidth / 2, c.y() - kCatTreeHeight / 2, kCatTreeWidth, kCatTreeHeight);
            // Looked up only for an away pet. If it is missing, the ordinary cutout is used with a
            // pressed spot painted on top; the away picture gets no such spot.
            const QImage* awayCutout = isPetAway && images ? images->image(kAwayCutoutName) : nullptr;
            const QImage* cutout = images ? images->image(kCutoutName) : nullptr;
            if (awayCutout) {
                picture(fitted(*awayCutout, drawFrame), *awayCutout);
            } else if (cutout) {
                picture(fitted(*cutout, box), *cutout);
                // Matches the drawn tree's spot: 14 left of centre and 309 above the bottom, which
                // is its cushion's middle at 311 lowered by 2.
                if (isPetAway) pressedSpot(p, QPointF(c.x() - 14, box.bottom() - 303 - 6), 78, 12);
            } else {
                drawnCatTree(p, box, isPetAway);
            }
            break;
        }
        case MacFurnitureKind::dogBed: {
            // The stack is as large as its largest piece and sits centred in the frame.
            const QRectF stack(c.x() - 90, c.y() - 26, 180, 52);
            const QPointF base(stack.center().x(), stack.bottom());
            fillRounded(p, bottomAt(base, 180, 52), 36, qcolor(SquishPalette::walnut));
            fillRounded(p, bottomAt(QPointF(base.x(), base.y() - 14), 148, 32), 22, qcolor(SquishPalette::paper));
            // The spot's bottom edge lies 21 above the base and half its height is 7, so its
            // centre is 28 up, on a cushion spanning 14 to 46.
            if (isPetAway) pressedSpot(p, QPointF(base.x(), base.y() - 21 - 7), 82, 14);
            p.setPen(Qt::NoPen);
            p.setBrush(qcolor(SquishPalette::butter));
            p.drawEllipse(bottomAt(QPointF(base.x() + 68, base.y() - 6), 22, 22));
            break;
        }
        case MacFurnitureKind::cushion: {
            const QRectF stack(c.x() - 82, c.y() - 21, 164, 42);
            const QPointF base(stack.center().x(), stack.bottom());
            fillCapsule(p, bottomAt(base, 164, 42), qcolor(SquishPalette::sand));
            fillCapsule(p, bottomAt(QPointF(base.x(), base.y() - 10), 140, 28), qcolor(SquishPalette::paper));
            if (isPetAway) pressedSpot(p, QPointF(base.x(), base.y() - 15 - 6), 74, 12);
            break;
        }
    }
    p.restore();
}

QString CatTreePlaceholderView::accessibilityLabel() const {
    switch (kind) {
        case MacFurnitureKind::catTree:
            return isPetAway ? QStringLiteral("猫爬架（空着，顶盘软垫上有压痕，点一下查看位置或叫 ta 过来）")
                             : QStringLiteral("猫爬架");
        case MacFurnitureKind::dogBed:
            return isPetAway ? QStringLiteral("小狗窝（空着，垫子上有压痕，点一下查看位置或叫 ta 过来）")
                             : QStringLiteral("小狗窝");
        case MacFurnitureKind::cushion:
            return isPetAway ? QStringLiteral("软垫（空着，垫子上有压痕，点一下查看位置或叫 ta 过来）")
                             : QStringLiteral("软垫");
    }
    // Reached only by a value outside the cases above. With no default case, compilers can warn
    // when a new kind lacks a label.
    return {};
}

}  // namespace nappaw
