#pragma once
// Where the root view draws the wand toy, from the world's numbers: at the wand's point
// while the wand drives the pet (a style's picture hangs from its pendant point there), or
// as a dashed hint beside the tree while the wand tutorial shows; nothing otherwise.
#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>

#include "desktop/view/WandSpriteView.hpp"

class QImage;
class QPainter;

namespace nappaw {

class PlaygroundWorld;

struct PlaygroundWandToy {
    // The drawn wand keeps this far from the canvas's top and bottom edges.
    static constexpr double kDrawnEdgePt = 48;
    // The drawn wand hangs this far above the wand's point, its feathers at the pointer.
    static constexpr double kDrawnLiftPt = 22;
    // The tutorial hint stands this far left of the tree, above the home spot, and no
    // further up or left than these bounds.
    static constexpr double kHintTreeGapPt = 46;
    static constexpr double kHintMinX = 80;
    static constexpr double kHintLiftPt = 16;
    static constexpr double kHintMinY = 90;
    static constexpr double kHintStyleShiftPt = 40;
    static constexpr double kHintStyleEdgePt = 8;

    WandSpriteView sprite;
    QPointF center;

    // What the placement reads of the world.
    struct Inputs {
        bool isWandActive = false;
        bool isShowingTutorial = false;
        bool reduceMotion = false;
        Point wandPoint{};
        double swayAngle = 0;
        std::optional<MacWandStyle> style{};
        const QImage* styleImage = nullptr;
        double canvasHeight = 0;
        Rect catTreeRect{};
        Point homeSpot{};
    };
    static std::optional<PlaygroundWandToy> place(const Inputs& inputs);

    // The picture of a style, or none when it is not available.
    using ImageLookup = std::function<const QImage*(const MacPropStyle&)>;
    // None when no wand toy is drawn.
    static std::optional<PlaygroundWandToy> read(const PlaygroundWorld& world, bool reduceMotion,
                                                 const ImageLookup& imageFor);

    void paint(QPainter& painter, ScaledArtCache* art = nullptr) const { sprite.paint(painter, center, art); }
    QRectF bounds() const { return sprite.bounds(center); }
    friend bool operator==(const PlaygroundWandToy&, const PlaygroundWandToy&) = default;
};

}  // namespace nappaw
