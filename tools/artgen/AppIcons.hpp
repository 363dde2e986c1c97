#pragma once
// The application's own icon, the pictures its Dock-style tiles are made of, and the paper
// texture the paper surfaces lie on.
#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace artgen::appicons {

// Side of the icon and the tile pictures, and of the paper texture, in pixels.
inline constexpr int kIconSidePx = 512;
inline constexpr int kPaperSidePx = 1024;

// The rounded paper tile inside the icon's canvas, as the tiles drawn at run time place it.
inline constexpr double kTileInsetPx = 50;
inline constexpr double kTileCornerRadiusPx = 92.1644;

// Where the close-up places the cat: its head spans this share of the picture's width, and
// the chin rests this many pixels from the top.
inline constexpr double kNearHeadWidthShare = 0.78;
inline constexpr double kNearChinYPx = 500;

// The paper texture's grain: per-pixel luminance noise and a scatter of darker flecks.
inline constexpr std::uint64_t kPaperSeed = 77;
inline constexpr int kPaperNoise = 3;
inline constexpr int kPaperFlecks = 400;

// A paw print in ink on the paper tile ("LumaroAppIcon", "MacDockIconPaw"), or in paper on
// the dark tile ("MacDockIconPawDark").
QImage pawTile(bool dark);
// The cat's head close up, filling the picture ("MacDockIconNear", "MacDockIconNearDark").
QImage nearPicture(bool dark);
// The paper texture ("Diz77PaperBG").
QImage paperTexture();

struct Picture {
    std::string name;  // the bundle's file is name + ".png"
    std::function<QImage()> draw;
};

// Every picture above under its bundle name.
std::vector<Picture> pictures();

}  // namespace artgen::appicons
