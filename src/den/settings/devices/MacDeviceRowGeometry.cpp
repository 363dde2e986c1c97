/*
 * Turns pixel measurements of the device pictures into point rectangles, and lays out the small
 * scenes inside their screens. frame() scales one device's spec, while screenMark, deskScene and
 * paperScene work in the coordinates of a screen whose size the caller gives. Nothing here keeps
 * state, so equal arguments give equal layouts. Most scene sizes are fractions of the screen, with
 * minimums in points where a detail would otherwise get too thin.
 */
#include "den/settings/devices/MacDeviceRowGeometry.hpp"

#include <algorithm>

namespace nappaw::MacDeviceRowGeometry {

namespace {

// Columns run: picture, its pixel size, the crop, points per pixel, the screen inside the crop,
// corner radius in points, mark. The scale makes this 451-pixel screen 76 points high.
const MacDeviceSpec kRowGeometryMac{kMacPicture,          {1264, 848},     {189, 165, 886, 527},
                                    76.0 / 451.0,         {87, 15, 712, 451},
                                    0.7077605321507761,   MacScreenMark::notch};
// Here the scale fits the whole crop, not the screen, to 76 points: 808 * 19 / 202.
const MacDeviceSpec kRowGeometryPhone{kPhonePicture,        {896, 1200},     {252, 220, 392, 808},
                                      19.0 / 202.0,         {23, 18, 347, 766},
                                      4.195049504950495,    MacScreenMark::island};
// The 1007-pixel crop comes out about 74.5 points high.
const MacDeviceSpec kRowGeometryWatch{kWatchPicture,        {896, 1200},        {257, 100, 398, 1007},
                                      0.0739622641509434,   {46, 324, 288, 354},
                                      3.8978113207547174,   MacScreenMark::none};

// The desk scene's proportions.
constexpr double kDeskFolderHeight = 0.13;
constexpr double kDeskFolderAspect = 1.2549;
constexpr double kDeskWindowWidth = 0.45;
constexpr double kDeskWindowAspect = 1.3675;
constexpr double kDeskWindowX = 0.46;
constexpr double kDeskWindowY = 0.34;
constexpr double kDeskCatHeight = 0.27;
constexpr double kDeskCatAspect = 65.0 / 57.0;
constexpr double kSmallCatAspect = 40.0 / 71.0;

// Centred at (cx, cy).
Rect rowGeometryCentred(double cx, double cy, double w, double h) { return {cx - w / 2, cy - h / 2, w, h}; }

}  // namespace

// The reference points to a constant with static lifetime, so callers may keep it. A value outside
// the enum falls back to the mac's spec.
const MacDeviceSpec& spec(MacDeviceKind kind) {
    switch (kind) {
        case MacDeviceKind::mac: return kRowGeometryMac;
        case MacDeviceKind::phone: return kRowGeometryPhone;
        case MacDeviceKind::watch: return kRowGeometryWatch;
    }
    return kRowGeometryMac;
}

MacDeviceFrame frame(MacDeviceKind kind) {
    const MacDeviceSpec& s = spec(kind);
    const double k = s.pointsPerPixel;
    MacDeviceFrame f;
    f.frame = {s.cropPx.width() * k, s.cropPx.height() * k};
    // The picture's centre at ((pw / 2 - crop x) k, (ph / 2 - crop y) k).
    const Size picture{s.pictureSizePx.width * k, s.pictureSizePx.height * k};
    // Shifts the picture so that the crop's corner lands on the frame's origin. For the mac the
    // centre x is (632 - 189) * k and half the width is 632 * k, so the left edge sits at -189 *
    // k, about -31.9 points. Whatever draws it must cut it to the frame.
    f.picture = rowGeometryCentred((s.pictureSizePx.width / 2 - s.cropPx.minX()) * k,
                                   (s.pictureSizePx.height / 2 - s.cropPx.minY()) * k, picture.width, picture.height);
    const Rect& sc = s.screenInCropPx;
    f.screen = rowGeometryCentred((sc.minX() + sc.width() / 2) * k, (sc.minY() + sc.height() / 2) * k, sc.width() * k,
                                  sc.height() * k);
    f.screenCornerRadius = s.screenCornerRadiusPt;
    f.mark = s.mark;
    return f;
}

std::optional<MacScreenMarkShape> screenMark(MacScreenMark mark, double width, double height) {
    switch (mark) {
        case MacScreenMark::none: return std::nullopt;
        case MacScreenMark::notch: {
            const double w = 0.135 * width;
            // On a 120 by 76 screen the notch is 16.2 by 3.42, starting at x 51.9. The 2-point
            // minimum takes over below a height of about 44.
            const double h = std::max(0.045 * height, 2.0);
            return MacScreenMarkShape{{(width - w) / 2, 0, w, h}, std::max(0.016 * height, 1.0)};
        }
        case MacScreenMark::island: {
            const double w = 0.3 * width;
            const double h = std::max(0.032 * height, 2.0);
            // Half the height as radius gives fully round ends. Unlike the notch, the island hangs
            // 2% of the height below the top edge.
            return MacScreenMarkShape{{(width - w) / 2, 0.02 * height, w, h}, h / 2};
        }
    }
    return std::nullopt;
}

MacDeskMenuBarLayout deskMenuBar(double width, double barHeight) {
    MacDeskMenuBarLayout bar;
    bar.height = barHeight;
    const double capsuleHeight = std::max(0.36 * barHeight, 1.2);
    const double y = (barHeight - capsuleHeight) / 2;
    const double leftWidth = std::max(0.065 * width, 4.0);
    const double rightWidth = std::max(0.05 * width, 3.0);
    bar.leftCapsule = {MacDeskMenuBarLayout::kInsetPt, y, leftWidth, capsuleHeight};
    // Placed from the left capsule's end, so it moves along when that one hits its minimum. At
    // width 120 the left runs from 4 to 11.8 and the right from 13.8 to 19.8.
    bar.rightCapsule = {bar.leftCapsule.maxX() + MacDeskMenuBarLayout::kSpacingPt, y, rightWidth, capsuleHeight};
    bar.capsuleCornerRadius = capsuleHeight / 2;
    bar.symbolHeight = std::max(0.58 * barHeight, 2.0);
    return bar;
}

MacDeskSceneLayout deskScene(double width, double height) {
    MacDeskSceneLayout scene;
    scene.wallpaper = {0, 0, width, height};
    const double folderH = kDeskFolderHeight * height;
    const double folderW = kDeskFolderAspect * folderH;
    // 0.14 is the folder's top edge, not its centre, hence the added half height. With a height of
    // 0.13 it ends at 0.27, leaving 6% of the screen before the lower folder.
    scene.upperFolder = rowGeometryCentred(0.13 * width, 0.14 * height + folderH / 2, folderW, folderH);
    scene.lowerFolder = rowGeometryCentred(0.13 * width, 0.33 * height + folderH / 2, folderW, folderH);
    const double windowW = kDeskWindowWidth * width;
    // Height follows from the width to keep the picture's proportions, so the screen's height has
    // no say in it.
    const double windowH = windowW / kDeskWindowAspect;
    scene.window = {kDeskWindowX * width, kDeskWindowY * height, windowW, windowH};
    scene.menuBar = deskMenuBar(width, std::max(0.045 * height, 2.4));
    // Sits on the window's top edge.
    const double catH = kDeskCatHeight * height;
    const double catW = kDeskCatAspect * catH;
    // The centre lies 0.42 of the cat's height above a line just inside the window, so the lowest
    // 8% of the cat overlaps below that line. On a 120 by 76 screen its bottom is about 2.6 points
    // under the window's top edge.
    scene.cat = rowGeometryCentred(kDeskWindowX * width + 0.52 * windowW, kDeskWindowY * height + 0.024 * windowH - 0.42 * catH,
                                   catW, catH);
    return scene;
}

MacPaperSceneLayout paperScene(MacDeviceKind kind, double width, double height) {
    const bool watch = kind == MacDeviceKind::watch;
    // f is the cat's height and t its top edge, both as fractions of the screen's height. Their
    // sum puts its bottom at 0.96 on the watch and 0.954 for any other kind.
    const double f = watch ? 0.808 : 0.757;
    const double t = watch ? 0.152 : 0.197;
    MacPaperSceneLayout scene;
    scene.paper = {0, 0, width, height};
    const double catH = f * height;
    const double catW = kSmallCatAspect * catH;
    // Slightly left of centre, by 1.7% of the cat's own width.
    scene.cat = rowGeometryCentred(0.5 * width - 0.017 * catW, t * height + 0.5 * catH, catW, catH);
    return scene;
}

// Gives 0.24, 0.32 and 0.40; an index outside the range takes the nearest end.
double pawOpacity(int index) { return 0.24 + 0.08 * std::clamp(index, 0, 2); }

}  // namespace nappaw::MacDeviceRowGeometry
