/*
 * Draws square pictures in memory and hands them out as a list of names with drawing functions;
 * nothing here touches the disk. The paw tiles are plain painter work, while the close-up first
 * measures the cat's head with a trial render and then scales the rig so that the head fills a
 * fixed share of the picture. The paper texture comes from a random generator with a fixed seed,
 * so the order of its draws is part of the result.
 */
#include "AppIcons.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>
#include <vector>

#include "CatRig.hpp"
#include "HubPoses.hpp"
#include "Render.hpp"
#include "base/Lcg64.hpp"
#include "characters/view/SymbolGlyphs.hpp"

namespace artgen::appicons {
namespace {

// Used as the light tile's fill, as the paw on the dark tile and as the base colour of the paper
// texture, so a change shows in all three.
const QColor kPaper{255, 244, 224};
const QColor kInk{28, 23, 20};
const QColor kDarkTile{36, 22, 11};
const QColor kPaperShade{221, 205, 193};
constexpr int kHairlineAlpha = 41;  // the tile's edge, 16 % of its colour
constexpr double kHairlinePx = 4;
// The paw print sits a little below the tile's centre, where the eye puts the middle of
// a shape that is heavier at the bottom.
const QPointF kPawCentre{256, 262};
constexpr double kPawSizePx = 230;
// A column or row of the head counts when this share of it is filled (whiskers fill less).
constexpr double kSolidShare = 0.1;

// A new QImage holds undefined pixels; the fill makes the canvas outside the tile transparent.
QImage blank(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The head's extent in rig units, ears included: a render of the head alone, measured over
// the columns and rows it fills solidly, so thin whiskers neither widen it nor move its middle.
QRectF headBounds(const Pose& pose) {
    // The canvas is sized for the whole pose although only the head is drawn, so g.ax and g.ay are
    // the foot anchor's pixel, which the result is measured from.
    const Geometry g = geometryFor(CatRig::bounds(pose));
    QImage image(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
    QImage scratch(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    CatRig::render(image, scratch, toPixels(g), pose, PartMask{false, false, true});
    const QRect all = alphaBox(image, kHitAlpha);
    std::vector<int> columns(size_t(g.width), 0);
    std::vector<int> rows(size_t(g.height), 0);
    for (int y = all.top(); y <= all.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = all.left(); x <= all.right(); ++x) {
            if (qAlpha(row[x]) > kHitAlpha) {
                ++columns[size_t(x)];
                ++rows[size_t(y)];
            }
        }
    }
    // Finds the first and last index whose count is above the limit. A column is held against the
    // head's height and a row against its width: with a head 305 pixels high the limit is
    // int(30.5) = 30, so a column needs 31 filled pixels.
    const auto solid = [](const std::vector<int>& counts, int from, int to, int least) {
        int first = to;
        int last = from;
        for (int i = from; i <= to; ++i) {
            if (counts[size_t(i)] > least) {
                first = std::min(first, i);
                last = std::max(last, i);
            }
        }
        return std::pair{first, last};
    };
    const auto [left, right] = solid(columns, all.left(), all.right(), int(kSolidShare * all.height()));
    const auto [top, bottom] = solid(rows, all.top(), all.bottom(), int(kSolidShare * all.width()));
    // Both ends are inclusive, hence the + 1: columns 40 to 239 are 200 pixels wide. Subtracting
    // the anchor and dividing by the pixel scale turns pixels back into rig units.
    return QRectF((left - g.ax) / kPixelScale, (top - g.ay) / kPixelScale, (right + 1 - left) / kPixelScale,
                  (bottom + 1 - top) / kPixelScale);
}

}  // namespace

QImage pawTile(bool dark) {
    QImage image = blank(kIconSidePx);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    // 512 - 2 * 50 leaves a tile of 412 pixels.
    const double side = kIconSidePx - 2 * kTileInsetPx;
    tile.addRoundedRect(QRectF(kTileInsetPx, kTileInsetPx, side, side), kTileCornerRadiusPx, kTileCornerRadiusPx);
    const QColor fill = dark ? kDarkTile : kPaper;
    const QColor mark = dark ? kPaper : kInk;
    painter.fillPath(tile, fill);
    QColor hairline = mark;
    hairline.setAlpha(kHairlineAlpha);
    // The pen is centred on the tile's edge, so 2 of its 4 pixels lie inside and 2 outside. No
    // brush is set, so drawPath adds only the line and leaves the fill as it is.
    painter.setPen(QPen(hairline, kHairlinePx));
    painter.drawPath(tile);
    nappaw::glyphs::drawPawPrint(painter, kPawCentre, kPawSizePx, mark);
    return image;
}

QImage nearPicture(bool dark) {
    // Starts with undefined pixels, so each branch below has to cover the whole picture before the
    // cat is drawn over it.
    QImage image(kIconSidePx, kIconSidePx, QImage::Format_ARGB32_Premultiplied);
    if (dark) {
        QPainter painter(&image);
        QLinearGradient fall(0, 0, 0, kIconSidePx);
        fall.setColorAt(0, QColor(56, 33, 18));
        fall.setColorAt(1, QColor(18, 10, 5));
        painter.fillRect(image.rect(), fall);
    } else {
        image.fill(palette::paper);
    }
    const Pose sit = hub::sit();
    const QRectF head = headBounds(sit);
    // 512 * 0.78 is 399.36 pixels for the head; a head 100 rig units wide gives a scale of 3.9936.
    const double scale = kIconSidePx * kNearHeadWidthShare / head.width();
    QTransform toImage;
    // The scale set next applies to a point before this shift does, so the head's offsets are
    // multiplied by it here. The head's middle lands on x = 256 and its lower edge on y = 500.
    toImage.translate(kIconSidePx / 2.0 - head.center().x() * scale, kNearChinYPx - head.bottom() * scale);
    toImage.scale(scale, scale);
    QImage scratch(image.size(), QImage::Format_ARGB32_Premultiplied);
    CatRig::render(image, scratch, toImage, sit);
    return image;
}

QImage paperTexture() {
    QImage image(kPaperSidePx, kPaperSidePx, QImage::Format_ARGB32_Premultiplied);
    // The fixed seed gives the same texture on each run. Grain and flecks share this one
    // generator, so an extra draw in the first loop would move the flecks too.
    nappaw::Lcg64 random(kPaperSeed);
    for (int y = 0; y < kPaperSidePx; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kPaperSidePx; ++x) {
            const int grain = int(random.nextBelow(2 * kPaperNoise + 1)) - kPaperNoise;
            // One grain value, -3 to 3, goes to all three channels, which changes the lightness
            // and hardly the hue. The clamp matters at once: the paper's red is 255, so a grain of
            // 3 would give 258 and wrap in qRgb.
            const auto shade = [grain](int channel) { return std::clamp(channel + grain, 0, 255); };
            row[x] = qRgb(shade(kPaper.red()), shade(kPaper.green()), shade(kPaper.blue()));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fleck = kPaperShade;
    fleck.setAlpha(20);
    painter.setBrush(fleck);
    for (int i = 0; i < kPaperFlecks; ++i) {
        // x and y are drawn in separate statements because the order of evaluation inside one
        // call's arguments is not fixed, and the picture depends on it.
        const double x = random.nextUnit() * kPaperSidePx;
        const double y = random.nextUnit() * kPaperSidePx;
        const double radius = 1 + double(random.nextBelow(3));
        painter.drawEllipse(QPointF(x, y), radius, radius);
    }
    return image;
}

std::vector<Picture> pictures() {
    // Each entry draws only when its function is called, so the list is cheap to build and the
    // drawing can run on another thread. The first two names share one drawing.
    return {
        {"LumaroAppIcon", [] { return pawTile(false); }},
        {"MacDockIconPaw", [] { return pawTile(false); }},
        {"MacDockIconPawDark", [] { return pawTile(true); }},
        {"MacDockIconNear", [] { return nearPicture(false); }},
        {"MacDockIconNearDark", [] { return nearPicture(true); }},
        {"Diz77PaperBG", [] { return paperTexture(); }},
    };
}

}  // namespace artgen::appicons
