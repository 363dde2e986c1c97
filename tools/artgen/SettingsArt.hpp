#pragma once
// The pictures of the settings page's device row: the laptop, the phone and the watch (each
// with its screen at the exact rectangle the row lays its miniature scene over), the little
// desk the laptop's screen shows (wallpaper, folder, window) with the cat sitting on the
// window, and the small sitting cat of the phone and watch screens. The cats come from the rig.
#include <QImage>
#include <QRect>

#include <functional>
#include <string>
#include <vector>

namespace artgen::settings {

// Picture sizes in pixels.
inline constexpr QSize kDeviceMacSize{1264, 848};
inline constexpr QSize kDevicePhoneSize{896, 1200};
inline constexpr QSize kDeviceWatchSize{896, 1200};

// Each device's screen in picture pixels (the row's crop origin plus the screen's place in
// the crop), and its corner radius in pixels.
inline constexpr QRect kMacScreenPx{189 + 87, 165 + 15, 712, 451};
inline constexpr double kMacScreenRadiusPx = 4.2;
inline constexpr QRect kPhoneScreenPx{252 + 23, 220 + 18, 347, 766};
inline constexpr double kPhoneScreenRadiusPx = 44.6;
inline constexpr QRect kWatchScreenPx{257 + 46, 100 + 324, 288, 354};
inline constexpr double kWatchScreenRadiusPx = 52.7;
// The part of each picture the row shows.
inline constexpr QRect kMacCropPx{189, 165, 886, 527};
inline constexpr QRect kPhoneCropPx{252, 220, 392, 808};
inline constexpr QRect kWatchCropPx{257, 100, 398, 1007};

// The desk scene's pictures: the wallpaper at twice the laptop screen, the folder at
// 1.2549 : 1, the window at 1.3675 : 1, the cat on the window at 65 : 57, and the small
// sitting cat at 40 : 71.
inline constexpr QSize kWallpaperSize{1424, 902};
inline constexpr QSize kFolderSize{256, 204};
inline constexpr QSize kWindowSize{547, 400};
inline constexpr QSize kDeskSitSize{390, 342};
inline constexpr QSize kPetSitSize{240, 426};

// The colour the screens are glazed with (the row draws its scenes over them).
inline constexpr QRgb kScreenGlass = 0xff1e2630;

QImage deviceMac();
QImage devicePhone();
QImage deviceWatch();
QImage deskWallpaper();
QImage deskFolder();
QImage deskWindow();
QImage deskSit();
QImage petSit();

struct Picture {
    std::string name;  // the bundle's file is name + ".png"
    std::function<QImage()> draw;
};

// Every picture above under its bundle name.
std::vector<Picture> pictures();

}  // namespace artgen::settings
