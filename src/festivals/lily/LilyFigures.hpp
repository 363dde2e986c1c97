#pragma once
// What the white-lily tile and panel show, without Qt: their texts by stage, the places the
// vase flees to, the four falling petals and the petal outline.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/Geometry.hpp"
#include "den/shelves/LilyEasterEggStage.hpp"

namespace nappaw {

// ---- Shelf tile ----

// The corner of the tile: the one-fish price while the lily is for sale, "没收了" after.
enum class LilyTileCorner { price, confiscatedBadge };

struct LilyTileFigures {
    std::string name;      // "白百合"
    std::string subtitle;  // follows the stage
    LilyTileCorner corner = LilyTileCorner::price;
    std::string badge;          // the confiscated badge's text (empty with the price)
    std::int64_t priceFish = 1;  // the price pill's amount
    double vaseOpacity = 1;      // 0.78 once the lily has left the shelf
    friend bool operator==(const LilyTileFigures&, const LilyTileFigures&) = default;
};

LilyTileFigures lilyTileFigures(LilyEasterEggStage stage, std::string_view petName);

// The tile's vase sways: hover and idle nudge angles, in degrees (positive is clockwise).
inline constexpr double kLilyTileHoverNudgeDegrees = -3.2;
inline constexpr double kLilyTileIdleNudgeDegrees = 3.2;

// ---- Petal outline (shared by the panel's falling petals) ----

// A closed outline of four quadratic curves from `start`, pointed at the top centre and
// widest at 62 % of its height; the control points reach 2 % beyond the left and right.
struct LilyPetalOutline {
    struct Quad {
        Point control;
        Point to;
    };
    Point start;
    std::array<Quad, 4> curves{};
};

LilyPetalOutline lilyPetalOutline(const Rect& rect);

// ---- Panel ----

// Where the vase may flee to, in stage points, in the order ties are broken.
inline constexpr std::array<Point, 5> kLilyDodgeSpots{
    Point{42, 68}, Point{134, 68}, Point{52, 56}, Point{124, 56}, Point{88, 74}};

struct LilyPetal {
    double x0, y0;  // start
    double dx, dy;  // travel over the whole fall
    double spin;    // degrees over the whole fall
    double w, h;
};

inline constexpr std::array<LilyPetal, 4> kLilyPetals{
    LilyPetal{72, 46, -24, 58, -68, 9, 13}, LilyPetal{94, 42, 22, 64, 75, 8, 12},
    LilyPetal{84, 52, -10, 66, -42, 7, 11}, LilyPetal{104, 50, 30, 54, 96, 8, 12}};

// Petal `index` (0...3) at fall progress p (0...1): its centre on the stage, its spin about
// that centre and its opacity.
struct LilyPetalPlacement {
    Point center;
    Size size;
    double rotationDegrees = 0;
    double opacity = 1;
};

LilyPetalPlacement lilyPetalPlacement(std::size_t index, double progress);

// The panel's texts. The current line and the main button follow the stage the panel
// draws; `claimed` has no main button.
std::string lilyPanelLine(LilyEasterEggStage visualStage, std::string_view petName);
std::optional<std::string> lilyPanelMainButtonTitle(LilyEasterEggStage visualStage);
// The two lines the panel reports to its owner: on the refund, and on the cat-grass offer.
std::string lilyConfiscatedLine(std::string_view petName);
std::string lilyOfferLine(std::string_view petName);

struct LilyPanelTexts {
    std::string title;          // "白百合"
    std::string tag;            // "没收了"
    std::string refundCaption;  // "退给你了"
    std::string grabHint;       // "试试去拿花瓶"
    std::string reminder;       // the safety reminder
    std::string swappedStatus;  // "已换猫草"
    std::string placeButton;    // "摆到桌边"
};

LilyPanelTexts lilyPanelTexts();

}  // namespace nappaw
