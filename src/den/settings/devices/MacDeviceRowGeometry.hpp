#pragma once
// Where everything of the device row is drawn, in points. Every size comes from the pixel
// geometry of the device pictures: a crop of each picture is shown, and the screen inside
// it holds a small scene. The pictures are drawn to these rectangles, so their screens must
// sit exactly where the tables below say.
#include <optional>
#include <string_view>

#include "base/Geometry.hpp"
#include "den/settings/devices/MacDevicesBlock.hpp"

namespace nappaw {

enum class MacScreenMark { none, notch, island };

// One device picture's measures, in pixels of the picture (screen: in the crop).
struct MacDeviceSpec {
    std::string_view pictureName;
    Size pictureSizePx;
    Rect cropPx;
    double pointsPerPixel = 1;
    Rect screenInCropPx;
    double screenCornerRadiusPt = 0;
    MacScreenMark mark = MacScreenMark::none;
};

struct MacDeviceFrame {
    Size frame;          // the crop, in points: the column's picture area
    Rect picture;        // the whole device picture, placed so that exactly the crop shows
    Rect screen;         // the screen, in the frame
    double screenCornerRadius = 0;
    MacScreenMark mark = MacScreenMark::none;
};

// A rounded shape at the top of a screen (in the screen's coordinates).
struct MacScreenMarkShape {
    Rect rect;
    double cornerRadius = 0;  // notch: bottom corners only; island: a capsule
};

struct MacDeskMenuBarLayout {
    double height = 0;
    Rect leftCapsule;
    Rect rightCapsule;
    double capsuleCornerRadius = 0;
    double symbolHeight = 0;  // "wifi" and "battery.75", aspect fit, trailing
    static constexpr double kInsetPt = 4;
    static constexpr double kSpacingPt = 2;
    static constexpr double kCapsuleOpacity = 0.5;
    static constexpr double kSymbolOpacity = 0.7;
    static constexpr double kBarOpacity = 0.75;  // cream
};

// The computer's desk scene in a screen W × H.
struct MacDeskSceneLayout {
    Rect wallpaper;
    Rect upperFolder;
    Rect lowerFolder;
    Rect window;
    MacDeskMenuBarLayout menuBar;
    Rect cat;  // aspect fit, only while the pet is on the computer
};

// The phone's or watch's paper scene in a screen W × H.
struct MacPaperSceneLayout {
    Rect paper;  // "Diz77PaperBG", aspect fill, bottom aligned
    Rect cat;    // the small sitting cat, only while the pet is there
};

namespace MacDeviceRowGeometry {

inline constexpr std::string_view kMacPicture = "SettingsDeviceMac";
inline constexpr std::string_view kPhonePicture = "SettingsDevicePhone";
inline constexpr std::string_view kWatchPicture = "SettingsDeviceWatch";
inline constexpr std::string_view kDeskWallpaper = "SettingsDeskWallpaperMac";
inline constexpr std::string_view kDeskFolder = "SettingsDeskFolderMac";
inline constexpr std::string_view kDeskWindow = "SettingsDeskWindowMac";
inline constexpr std::string_view kDeskCat = "SettingsDeskSit";
inline constexpr std::string_view kPaperBackground = "Diz77PaperBG";
inline constexpr std::string_view kSmallCat = "SettingsDevicePetSit";

inline constexpr double kColumnSpacingPt = 8;
inline constexpr double kLabelSpacingPt = 2;
inline constexpr double kCaptionSpacingPt = 4;
inline constexpr double kCurrentDotPt = 5;
inline constexpr double kPawSizePt = 9;
inline constexpr double kPawSpacingPt = 4;
inline constexpr double kPawBottomPaddingPt = 40;
// The trail's width: three prints and two gaps.
inline constexpr double kPawTrailWidthPt = 3 * kPawSizePt + 2 * kPawSpacingPt;

const MacDeviceSpec& spec(MacDeviceKind kind);
MacDeviceFrame frame(MacDeviceKind kind);

// The notch or island for a screen W × H; none for the watch.
std::optional<MacScreenMarkShape> screenMark(MacScreenMark mark, double width, double height);
MacDeskMenuBarLayout deskMenuBar(double width, double barHeight);
MacDeskSceneLayout deskScene(double width, double height);
MacPaperSceneLayout paperScene(MacDeviceKind kind, double width, double height);
// Print i of 0...2, left to right.
double pawOpacity(int index);

}  // namespace MacDeviceRowGeometry

}  // namespace nappaw
