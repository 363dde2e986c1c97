#pragma once
// Where the festival decor goes on the playground canvas (points, origin at the top left, y
// down) and how it is painted. The layers call the painters; the placement functions are
// plain geometry so each spot can be checked without drawing.
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QRegion>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "festivals/FestivalWarmup.hpp"

namespace nappaw {

class FestivalSpriteCache;
class MacFestivalOverlayState;

// A bundle picture by asset name ("MacPropXmasTree"); null when it is missing, and then
// nothing is drawn in its place.
using FestivalPictureLookup = std::function<const QImage*(std::string_view name)>;

// One picture of the decor: its frame on the canvas, whether it keeps its aspect ratio inside
// the frame (else it fills the frame exactly), and a turn about the frame's top centre.
struct FestivalDecorPicture {
    std::string_view picture;
    QRectF frame;
    bool fitted = true;
    double angleDeg = 0;
    friend bool operator==(const FestivalDecorPicture&, const FestivalDecorPicture&) = default;
};

inline constexpr int kMaxFestivalFolderDecorations = 12;
inline constexpr double kFestivalLedgeMaxWidth = 420;
inline constexpr double kFestivalFrontFlakeFlurry = 0.45;  // front flakes only above this
// A title bar's buttons take up to this many times the bar's height at either end (three
// square buttons and their gaps): the decor keeps to the title's middle.
inline constexpr double kFestivalTitleControlsPerTitleHeight = 4;

// Every season other than Christmas is drawn as New Year.
bool festivalDrawsChristmas(FestivalSeason season);

// The two props at the bottom left, rear first; none in the bare teaser.
std::vector<FestivalDecorPicture> festivalFloorProps(FestivalSeason season, FestivalWarmupPhase phase,
                                                     QSizeF canvas);
// The snow straddling the active window's top edge (Christmas only). titleHeightPt: the
// window's title bar (0: none), whose ends it leaves clear.
std::optional<FestivalDecorPicture> festivalSnowLedge(FestivalSeason season, const Rect& window,
                                                      double titleHeightPt = 0);
// The stocking or lantern hanging inside the window's top right corner (from the interactive
// props phase on), turned by the ornament's angle; on a titled window at the right end of
// the title's middle, clear of the bar's buttons.
std::optional<FestivalDecorPicture> festivalOrnament(FestivalSeason season, FestivalWarmupPhase phase,
                                                     const Rect& window, double angleDeg, double titleHeightPt = 0);
// A drift of snow on a desktop folder's top (Christmas).
FestivalDecorPicture festivalFolderDrift(const Rect& folder);
// The centre of the 福 card on a desktop folder (New Year).
QPointF festivalFolderCardCentre(const Rect& folder);

// A picture in its frame, turned about the frame's top centre; a missing picture draws nothing.
// With `sprites`, an upright picture is copied from its scaled picture there.
void paintFestivalPicture(QPainter& painter, const FestivalDecorPicture& decor, const QImage* image,
                          FestivalSpriteCache* sprites = nullptr);

// What of both layers moves from one frame to the next, in canvas points: the rectangle of each
// flake and clump drawn now (flakes in their fixed order), and a swinging ornament's sweep.
// None while the layers draw nothing.
std::vector<QRect> festivalMovingRects(const MacFestivalOverlayState& overlay, bool reduceMotion);
// What a frame repaints: where the moving things were and where they are now.
QRegion festivalRepaintRegion(const std::vector<QRect>& was, const std::vector<QRect>& now);

// The layer behind the furniture: back snow (not under Reduce Motion), folder decorations,
// floor props and the window decor, for the overlay's effective season and phase. Draws
// nothing while the overlay is not visible or in the bare teaser.
void paintFestivalBackground(QPainter& painter, const MacFestivalOverlayState& overlay, QSizeF canvas,
                             bool reduceMotion, const FestivalPictureLookup& pictures, FestivalSpriteCache& sprites);
// The layer in front of the pet: front flakes during a strong Christmas flurry and the snow
// clumps. Draws nothing while the overlay is not visible, under Reduce Motion or in the bare
// teaser.
void paintFestivalForeground(QPainter& painter, const MacFestivalOverlayState& overlay, bool reduceMotion,
                             FestivalSpriteCache& sprites);

}  // namespace nappaw
