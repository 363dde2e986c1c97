#pragma once
// The festival decor of the playground, painted by the playground's root view inside its own
// scene: the back layer before the furniture and the pet, the front layer after them (as
// children the layers would cover the whole scene). Both draw the shared overlay state over
// the canvas, from pictures drawn once. The scene also drives the festival clock: it hands it
// the canvas size and whether the playground shows, and asks its host to paint again: on each
// frame only where the snow was and is now, on any other change the whole canvas.
#include <QRegion>
#include <QSizeF>

#include <functional>
#include <vector>

#include "base/Published.hpp"
#include "festivals/view/FestivalSprites.hpp"
#include "festivals/view/MacFestivalDecor.hpp"

class QPainter;

namespace nappaw {

class FestivalClock;
class MacFestivalOverlayState;
class ReduceMotionSetting;

struct MacFestivalLayerServices {
    MacFestivalOverlayState& overlay;
    // The overlay's clock; its frames redraw both layers.
    FestivalClock& clock;
    const ReduceMotionSetting& reduceMotion;
    FestivalPictureLookup pictures;
};

class MacFestivalScene {
public:
    // `redraw`: asks the host to paint this part of its canvas again (canvas points).
    MacFestivalScene(MacFestivalLayerServices services, std::function<void(const QRegion&)> redraw);
    MacFestivalScene(const MacFestivalScene&) = delete;
    MacFestivalScene& operator=(const MacFestivalScene&) = delete;

    // The host's size, and whether it shows.
    void setCanvas(QSizeF canvas);
    void setShown(bool shown);

    // Behind the furniture: back snow, folder decorations, floor props, the window decor.
    void paintBehind(QPainter& painter) const;
    // In front of the pet: front flakes in a strong Christmas flurry, the snow clumps.
    void paintInFront(QPainter& painter) const;

    // The flake and decor pictures both layers draw from.
    const FestivalSpriteCache& sprites() const { return sprites_; }

private:
    // Under Reduce Motion the clock is paused; each redraw the overlay asks for still takes
    // one frame, so the window decor follows the front window and keeps its last swing.
    void frameWhilePaused();
    bool reduceMotion() const;
    void redrawAll();
    void redrawMoved();

    MacFestivalLayerServices services_;
    std::function<void(const QRegion&)> redraw_;
    mutable FestivalSpriteCache sprites_;
    std::vector<QRect> moving_;  // what moves, as the last redraw saw it
    QSizeF canvas_;
    bool shown_ = false;
    bool inPausedFrame_ = false;
    Subscription overlayChanges_;
    Subscription frames_;
    Subscription reduceMotionChanges_;
};

}  // namespace nappaw
