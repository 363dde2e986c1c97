/*
 * Turns the world's wand state into a sprite and the centre to draw it at. read() takes the
 * numbers from the world and looks up the style's picture, then hands them to place(), which works
 * on Inputs alone and needs no world. Both return nothing when neither the wand nor the tutorial
 * shows. An active wand wins when both are set, so the hint appears only while the wand is idle.
 */
#include "desktop/view/PlaygroundWandToy.hpp"

#include <algorithm>

#include "world/PlaygroundWorld.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/wand/WandChase.hpp"

namespace nappaw {

std::optional<PlaygroundWandToy> PlaygroundWandToy::read(const PlaygroundWorld& world, bool reduceMotion,
                                                         const ImageLookup& imageFor) {
    const bool active = world.isWandActive();
    const bool tutorial = world.tutorialFamily().isShowingWandTutorial().value();
    // Nothing more is read while no wand shows: a resting pet costs nothing here.
    if (!active && !tutorial) return std::nullopt;
    Inputs in{.isWandActive = active,
              .isShowingTutorial = tutorial,
              .reduceMotion = reduceMotion,
              .wandPoint = world.wandWindowPoint().value(),
              .swayAngle = world.wandSwayAngle().value(),
              .style = world.wandChaseFamily().wandToyAssets(),
              .canvasHeight = world.canvasSize().value().height,
              .catTreeRect = world.catTreeRect(),
              .homeSpot = world.homeSpotPoint()};
    if (in.style && imageFor) in.styleImage = imageFor(in.style->style);
    return place(in);
}

std::optional<PlaygroundWandToy> PlaygroundWandToy::place(const Inputs& in) {
    if (!in.isWandActive && !in.isShowingTutorial) return std::nullopt;
    WandSpriteView sprite{.isDashedHint = !in.isWandActive,
                          .swayAngle = in.reduceMotion ? 0 : in.swayAngle,
                          .style = in.style,
                          .image = in.style ? in.styleImage : nullptr};
    const std::optional<MacWandStyle>& style = in.style;
    QPointF center;
    if (in.isWandActive) {
        const Point p = in.wandPoint;
        if (style) {
            // The picture's pendant point on the wand's point.
            const Size s = style->style.size;
            // With a picture 100 high and its pendant at y 0.9, the centre moves 40 up, so the
            // pendant still meets the point.
            center = QPointF(p.x + (0.5 - style->pendant.x) * s.width, p.y + (0.5 - style->pendant.y) * s.height);
        } else {
            // On a canvas 600 high, y stays within 48 to 552: a wand point at 30 lifts to 8 and is
            // held at 48. The outer max stops the upper bound from dropping below 48 on a canvas
            // under 96 high.
            const double y = std::min(std::max(p.y - kDrawnLiftPt, kDrawnEdgePt),
                                      std::max(in.canvasHeight - kDrawnEdgePt, kDrawnEdgePt));
            center = QPointF(p.x, y);
        }
    } else {
        const double baseX = std::max(in.catTreeRect.minX() - kHintTreeGapPt, kHintMinX);
        const double baseY = std::max(in.homeSpot.y - kHintLiftPt, kHintMinY);
        if (style) {
            const Size s = style->style.size;
            // A tree whose left edge is at 300 gives baseX 254; a picture 100 wide is then centred
            // at max(58, 244) = 244.
            center = QPointF(std::max(kHintStyleEdgePt + s.width / 2, baseX + kHintStyleShiftPt - s.width / 2),
                             baseY + (0.5 - style->pendant.y) * s.height);
        } else {
            center = QPointF(baseX, baseY);
        }
    }
    return PlaygroundWandToy{.sprite = std::move(sprite), .center = center};
}

}  // namespace nappaw
