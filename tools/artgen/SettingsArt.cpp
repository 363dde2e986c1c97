/*
 * Paints the settings pictures: three devices with blank screens, the pieces of a desk scene, and
 * the sitting cat at two sizes. The device functions start from a clear image and build outwards
 * from the screen and crop rectangles, so bezels and bodies follow when those constants change.
 * Painting runs from back to front, and later shapes hide the joins of earlier ones, so the order
 * of the calls matters. The list at the end pairs each painting function with its picture's name.
 */
#include "SettingsArt.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

#include "CatRig.hpp"
#include "HubPoses.hpp"

namespace artgen::settings {
namespace {

const QColor kGraphite{44, 40, 38};
const QColor kGraphiteEdge{72, 66, 62};
const QColor kDeck{206, 192, 181};
const QColor kDeckShade{176, 161, 150};
const QColor kBand{140, 104, 76};
const QColor kBandShade{110, 79, 56};
// Used only at low alpha, for the window's text bars and its outline.
const QColor kInk{28, 23, 20};
const QColor kPaper{244, 236, 223};
const QColor kTaupe{221, 205, 193};
const QColor kSky{180, 224, 247};
const QColor kHoney{255, 213, 140};
const QColor kMint{168, 224, 192};
const QColor kCoral{255, 164, 142};
// Also the lower end of the folder front's gradient, so front and back meet in one colour at the
// bottom.
const QColor kFolderBack{112, 172, 222};
const QColor kFolderFront{148, 198, 238};

// A new QImage holds undefined pixels; the fill makes whatever is left unpainted transparent.
QImage clearImage(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The screen, glazed in one flat colour right up to its rounded edge: the row draws its scene
// over exactly this shape.
void glazeScreen(QPainter& painter, const QRect& screen, double radius) {
    // Without a pen the shape keeps the exact size of the screen; an outline would spill over its
    // edge. The painter is left with no pen and the glass brush.
    painter.setPen(Qt::NoPen);
    // fromRgba keeps the alpha in the constant, which the plain QColor constructor would drop.
    painter.setBrush(QColor::fromRgba(kScreenGlass));
    painter.drawRoundedRect(QRectF(screen), radius, radius);
}

// A body in one colour with a lighter rim just inside its edge.
void drawBody(QPainter& painter, const QRectF& body, double radius, const QColor& fill, const QColor& rim) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(body, radius, radius);
    // The pen is centred on a path 4 pixels in, so the rim covers 2.5 to 5.5 pixels from the edge.
    // Taking 4 off the radius keeps its corners concentric with the body's, which needs a radius
    // above 4. The rim pen stays set, so callers choose their own pen before drawing on.
    painter.setPen(QPen(rim, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(body.adjusted(4, 4, -4, -4), radius - 4, radius - 4);
}

// The cat sitting, fitted into the picture with its paws on the bottom edge.
QImage sittingCat(QSize size, double widthShare, double heightShare) {
    QImage image = clearImage(size);
    QImage scratch(size, QImage::Format_ARGB32_Premultiplied);
    const Pose pose = hub::sit();
    const QRectF bounds = CatRig::bounds(pose);
    // The tighter side decides: a 200 by 200 picture and bounds of 100 by 188 allow 1.72 across
    // but 1.0 down at shares 0.86 and 0.94, so the scale is 1.0.
    const double scale =
        std::min(size.width() * widthShare / bounds.width(), size.height() * heightShare / bounds.height());
    QTransform toImage;
    // The scale below acts on a point first, which is why the bounds are multiplied by it here.
    // The cat's middle lands on the picture's middle and its lowest edge two pixels above the
    // bottom.
    toImage.translate(size.width() / 2.0 - bounds.center().x() * scale, size.height() - 2 - bounds.bottom() * scale);
    toImage.scale(scale, scale);
    CatRig::render(image, scratch, toImage, pose);
    return image;
}

}  // namespace

QImage deviceMac() {
    QImage image = clearImage(kDeviceMacSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The lid, its bezel around the screen: 26 at the sides, 14 on top, a deeper chin below.
    const QRectF lid(kMacScreenPx.left() - 26, kMacScreenPx.top() - 14, kMacScreenPx.width() + 52,
                     kMacScreenPx.height() + 14 + 31);
    drawBody(painter, lid, 24, kGraphite, kGraphiteEdge);
    // Has to follow the body, whose fill covers the screen area too.
    glazeScreen(painter, kMacScreenPx, kMacScreenRadiusPx);
    // The deck the lid stands on, a little wider than the lid, to the crop's bottom edge.
    const double deckTop = lid.bottom() - 2;
    // Top plus height gives the true lower edge even for an integer QRect, whose bottom() is one
    // less.
    const double deckBottom = kMacCropPx.top() + kMacCropPx.height() - 4;
    QPainterPath deck;
    deck.moveTo(kMacCropPx.left() + 3, deckTop);
    deck.lineTo(kMacCropPx.left() + kMacCropPx.width() - 3, deckTop);
    // Each side of the deck is one curve, from the top corner to a point 40 pixels in along the
    // bottom, pulled towards the corner it rounds off.
    deck.quadTo(kMacCropPx.left() + kMacCropPx.width() - 3, deckBottom, kMacCropPx.left() + kMacCropPx.width() - 40,
                deckBottom);
    deck.lineTo(kMacCropPx.left() + 40, deckBottom);
    deck.quadTo(kMacCropPx.left() + 3, deckBottom, kMacCropPx.left() + 3, deckTop);
    deck.closeSubpath();
    // The gradient is set in picture coordinates, so it has to span the deck's own top and bottom.
    // Painted after the lid, the deck covers the lid's last two pixels and leaves no gap.
    QLinearGradient deckShade(0, deckTop, 0, deckBottom);
    deckShade.setColorAt(0, kDeck);
    deckShade.setColorAt(1, kDeckShade);
    painter.setPen(Qt::NoPen);
    painter.fillPath(deck, deckShade);
    // The thumb notch at the deck's front.
    painter.setBrush(kDeckShade);
    const double notchWidth = 150;
    painter.drawRoundedRect(QRectF(lid.center().x() - notchWidth / 2, deckTop + 1, notchWidth, 9), 4.5, 4.5);
    return image;
}

// The body fills the crop itself, so only the spots outside its rounded corners stay transparent.
// The screen goes on last, since the body's fill would hide it.
QImage devicePhone() {
    QImage image = clearImage(kDevicePhoneSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The body is the row's crop, its corners following the screen's at the bezel's width.
    drawBody(painter, QRectF(kPhoneCropPx), kPhoneScreenRadiusPx + 23, kGraphite, kGraphiteEdge);
    glazeScreen(painter, kPhoneScreenPx, kPhoneScreenRadiusPx);
    return image;
}

QImage deviceWatch() {
    QImage image = clearImage(kDeviceWatchSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF kase(kWatchScreenPx.left() - 28, kWatchScreenPx.top() - 26, kWatchScreenPx.width() + 56,
                      kWatchScreenPx.height() + 52);
    // The band, from the crop's top to its bottom, behind the case.
    const double bandWidth = kase.width() * 0.66;
    const double bandLeft = kase.center().x() - bandWidth / 2;
    const double cropBottom = kWatchCropPx.top() + kWatchCropPx.height();
    painter.setPen(Qt::NoPen);
    // Both straps run 40 pixels under the case, more than their corner radius of 28, so their
    // rounded inner ends lie beneath it once the case is painted.
    for (const QRectF band : {QRectF(bandLeft, kWatchCropPx.top(), bandWidth, kase.top() + 40 - kWatchCropPx.top()),
                              QRectF(bandLeft, kase.bottom() - 40, bandWidth, cropBottom - (kase.bottom() - 40))}) {
        painter.setBrush(kBand);
        painter.drawRoundedRect(band, 28, 28);
    }
    painter.setBrush(kBandShade);
    for (int i = 0; i < 4; ++i)
        painter.drawEllipse(QPointF(kase.center().x(), kase.bottom() + 70 + i * 52), 9, 9);
    // The crown and the side button on the right of the case.
    painter.setBrush(kGraphiteEdge);
    // Starts 8 pixels inside the case, which is painted afterwards: 26 of its 34 pixels stick out,
    // and 10 of the 18 of the button below.
    painter.drawRoundedRect(QRectF(kase.right() - 8, kase.top() + 92, 34, 74), 10, 10);
    painter.drawRoundedRect(QRectF(kase.right() - 8, kase.top() + 210, 18, 96), 8, 8);
    // The radius grows by 27, between the gap of 28 at the sides and 26 at top and bottom, so the
    // bezel looks even round the corners.
    drawBody(painter, kase, kWatchScreenRadiusPx + 27, kGraphite, kGraphiteEdge);
    glazeScreen(painter, kWatchScreenPx, kWatchScreenRadiusPx);
    return image;
}

QImage deskWallpaper() {
    // Needs no clearing: the opaque sky gradient covers every pixel before anything else is drawn.
    QImage image(kWallpaperSize, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = kWallpaperSize.width();
    const double h = kWallpaperSize.height();
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, kSky);
    sky.setColorAt(0.72, QColor(236, 228, 214));
    sky.setColorAt(1, kHoney);
    painter.fillRect(image.rect(), sky);
    // A low sun, then two hills across the bottom.
    QRadialGradient sun(QPointF(w * 0.24, h * 0.36), h * 0.16);
    sun.setColorAt(0, QColor(255, 236, 190));
    // The same colour at zero alpha, reached exactly at the circle's edge, so the sun fades into
    // the sky without a rim.
    sun.setColorAt(1, QColor(255, 236, 190, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sun);
    painter.drawEllipse(QPointF(w * 0.24, h * 0.36), h * 0.16, h * 0.16);
    QPainterPath far;
    far.moveTo(0, h * 0.70);
    far.cubicTo(w * 0.25, h * 0.56, w * 0.50, h * 0.62, w * 0.70, h * 0.66);
    // Leaves the joint in the direction the first curve arrived: 0.04 over 0.20 before it and 0.03
    // over 0.15 after, both 0.2. Moving one control point alone would put a kink in the ridge.
    far.cubicTo(w * 0.85, h * 0.69, w * 0.95, h * 0.64, w, h * 0.62);
    far.lineTo(w, h);
    far.lineTo(0, h);
    far.closeSubpath();
    painter.fillPath(far, QColor(196, 226, 204));
    // Stays lower than the far ridge at both sides and is painted later, so the far hill shows as
    // a band above it.
    QPainterPath near;
    near.moveTo(0, h * 0.86);
    near.cubicTo(w * 0.30, h * 0.74, w * 0.55, h * 0.80, w, h * 0.76);
    near.lineTo(w, h);
    near.lineTo(0, h);
    near.closeSubpath();
    painter.fillPath(near, kMint);
    return image;
}

QImage deskFolder() {
    QImage image = clearImage(kFolderSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = kFolderSize.width();
    const double h = kFolderSize.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kFolderBack);
    // The tab reaches down to 0.26 of the height while the back starts at 0.14, so its lower
    // corners vanish into the back, which has the same colour.
    painter.drawRoundedRect(QRectF(w * 0.06, h * 0.06, w * 0.38, h * 0.2), 12, 12);
    painter.drawRoundedRect(QRectF(w * 0.06, h * 0.14, w * 0.88, h * 0.8), 16, 16);
    painter.setBrush(QColor(250, 246, 238));
    // The sheet spans 0.22 to 0.52 of the height, but the front painted next starts at 0.30, so
    // only its top strip peeks out.
    painter.drawRoundedRect(QRectF(w * 0.12, h * 0.22, w * 0.76, h * 0.3), 8, 8);
    QLinearGradient front(0, h * 0.3, 0, h * 0.94);
    front.setColorAt(0, kFolderFront);
    front.setColorAt(1, kFolderBack);
    painter.setBrush(front);
    painter.drawRoundedRect(QRectF(w * 0.06, h * 0.3, w * 0.88, h * 0.64), 16, 16);
    return image;
}

QImage deskWindow() {
    QImage image = clearImage(kWindowSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn in by one pixel so the outline's 2 pixel pen, centred on this edge, stays within the
    // picture.
    const QRectF frame = QRectF(QRect(QPoint(0, 0), kWindowSize)).adjusted(1, 1, -1, -1);
    constexpr double radius = 18;
    constexpr double barHeight = 46;
    QPainterPath outline;
    outline.addRoundedRect(frame, radius, radius);
    painter.fillPath(outline, kPaper);
    painter.save();
    // Cuts the square bar to the window's rounded top corners. The restore must come before the
    // outline is drawn, or the clip would take off the outer half of its stroke.
    painter.setClipPath(outline);
    painter.fillRect(QRectF(frame.left(), frame.top(), frame.width(), barHeight), kTaupe);
    painter.restore();
    // The three title-bar buttons.
    painter.setPen(Qt::NoPen);
    const QColor dots[] = {kCoral, kHoney, kMint};
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(dots[i]);
        painter.drawEllipse(QPointF(frame.left() + 30 + i * 26, frame.top() + barHeight / 2), 8, 8);
    }
    // A picture and a few lines of text.
    painter.setBrush(QColor(kSky.red(), kSky.green(), kSky.blue(), 200));
    painter.drawRoundedRect(QRectF(frame.left() + 30, barHeight + 30, frame.width() * 0.36, frame.height() * 0.42),
                            10, 10);
    QColor line = kInk;
    line.setAlpha(46);
    painter.setBrush(line);
    // The text column starts 26 pixels right of the picture and ends 30 short of the frame. A
    // window 600 wide has a frame of 598, so the text starts at 272.28 and is 296.72 wide.
    const double textLeft = frame.left() + 30 + frame.width() * 0.36 + 26;
    const double textWidth = frame.right() - 30 - textLeft;
    for (int i = 0; i < 5; ++i) {
        // Rows 0, 2 and 4 run the full width, 1 and 3 stop at 72 percent.
        const double width = textWidth * (i % 2 == 0 ? 1.0 : 0.72);
        painter.drawRoundedRect(QRectF(textLeft, barHeight + 34 + i * 30, width, 12), 6, 6);
    }
    // These lines start 30 pixels below the picture and span the window between margins of 30; the
    // last is cut to 55 percent, like a paragraph's end.
    for (int i = 0; i < 3; ++i) {
        const double width = (frame.width() - 60) * (i == 2 ? 0.55 : 1.0);
        painter.drawRoundedRect(QRectF(frame.left() + 30, barHeight + 60 + frame.height() * 0.42 + i * 30, width, 12),
                                6, 6);
    }
    // Comes last so the title bar and the paper do not cover its inner half.
    painter.setPen(QPen(QColor(kInk.red(), kInk.green(), kInk.blue(), 40), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    return image;
}

QImage deskSit() { return sittingCat(kDeskSitSize, 0.86, 0.94); }

// Uses the same shares as deskSit, so the two differ only in picture size.
QImage petSit() { return sittingCat(kPetSitSize, 0.86, 0.94); }

// Lists the functions without calling them, so building the list paints nothing.
std::vector<Picture> pictures() {
    return {
        {"SettingsDeviceMac", deviceMac},
        {"SettingsDevicePhone", devicePhone},
        {"SettingsDeviceWatch", deviceWatch},
        {"SettingsDeskWallpaperMac", deskWallpaper},
        {"SettingsDeskFolderMac", deskFolder},
        {"SettingsDeskWindowMac", deskWindow},
        {"SettingsDeskSit", deskSit},
        {"SettingsDevicePetSit", petSit},
    };
}

}  // namespace artgen::settings
