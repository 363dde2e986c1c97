#pragma once
// The wand toy: the chosen wand style's picture, or, without one, a small wand of two
// feathers and a bead on a stick. It swings by the sway angle the world computes; the hint
// form (while the wand tutorial shows) is faint, its stick a dashed line. It never takes
// pointer events: the root view only paints it.
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <optional>

#include "world/wand/PlaygroundWandChase.hpp"

class QImage;
class QPainter;

namespace nappaw {

class ScaledArtCache;

struct WandSpriteView {
    // The picture turns by at most this much either way: a larger swing looks torn off.
    static constexpr double kMaxImageSwayDegrees = 4;
    static constexpr double kHintImageOpacity = 0.6;
    static constexpr double kHintHeadOpacity = 0.78;
    static constexpr double kHintDashOpacity = 0.75;
    static constexpr int kHintDashCount = 6;
    static constexpr double kHintSpacingPt = 5;
    static constexpr double kHeadWidthPt = 14;
    static constexpr double kHeadHeightPt = 26;
    static constexpr double kStickWidthPt = 5;
    static constexpr double kStickHeightPt = 68;
    static constexpr double kDashWidthPt = 4;
    static constexpr double kDashHeightPt = 8;

    bool isDashedHint = false;
    double swayAngle = 0;  // degrees, clockwise on screen
    std::optional<MacWandStyle> style{};
    // The style's picture when it is available; none: the drawn wand.
    const QImage* image = nullptr;

    bool drawsImage() const { return style && image != nullptr; }
    // The unturned sprite's size, laid out around its centre.
    QSizeF size() const;
    // From the sprite's local points (origin at its centre, unturned) to the canvas.
    QTransform transform(QPointF center) const;
    // Centred at `center`. With `art`, the picture is drawn from a copy scaled once to the
    // pixels it covers; without, it is scaled on every paint.
    void paint(QPainter& painter, QPointF center, ScaledArtCache* art = nullptr) const;
    // Where it may draw around `center`, its swing and smoothing included.
    QRectF bounds(QPointF center) const;
    friend bool operator==(const WandSpriteView&, const WandSpriteView&) = default;

private:
    void paintImage(QPainter& painter, ScaledArtCache* art) const;
    void paintDrawn(QPainter& painter) const;
};

}  // namespace nappaw
