#pragma once
// The layer that draws the desktop plays' effect records over other applications: the text
// line sinking in a wave (its picture cut into vertical strips, each moved down by the
// wave under the pet's foot, over a patch of the line's own background colour), the
// control dipping and tilting, the soft shadow on an icon, the bouncing Dock icon. Without
// a picture the moving surfaces show only a faint contact shadow where the pet lands.
// It fills the whole panel that hosts it, in the panel's own points, and never takes a
// click. The desktop-icon push and the progress bar records are never set by any play, so
// the layer draws nothing for them.
#include <memory>

#include <QRectF>
#include <QWidget>

#include "base/Published.hpp"
#include "desktopplay/MacDirectVisualEffectsState.hpp"

class QPainter;

namespace nappaw {

class MacDirectPlayOverlayLayer final : public QWidget {
public:
    // The layer keeps the state alive while it draws it.
    explicit MacDirectPlayOverlayLayer(std::shared_ptr<const MacDirectVisualEffectsState> state,
                                       QWidget* parent = nullptr);
    ~MacDirectPlayOverlayLayer() override;
    MacDirectPlayOverlayLayer(const MacDirectPlayOverlayLayer&) = delete;
    MacDirectPlayOverlayLayer& operator=(const MacDirectPlayOverlayLayer&) = delete;

    // Everything the state holds now, bottom to top: wave, depress, icon-step shadow, Dock
    // bounce.
    static void paintEffects(QPainter& painter, const MacDirectVisualEffectsState& state);
    static void paintTextLineWave(QPainter& painter, const MacDirectTextLineWaveEffect& effect);
    static void paintUiElementDepress(QPainter& painter, const MacDirectUiElementDepressEffect& effect);
    static void paintIconStepShadow(QPainter& painter, const MacDirectIconStepShadowEffect& effect);
    static void paintDockBounce(QPainter& painter, const MacDirectDockBounceEffect& effect);

    // The curves at a phase (clamped to 0 … 1), points downward.
    // The line's sink under the foot: a damped sine, its rebound at most a quarter of maxSink.
    static double waveSink(double phase, double maxSink);
    // The control's depth, within −0.18 … 1 × maxDepress (0 for a non-positive maxDepress).
    static double depressDepth(double phase, double maxDepress);
    // The control's tilt in degrees toward the foot's side (positive: clockwise on screen).
    static double depressTiltDegrees(double depth, double maxDepress, double footX, const Rect& rect);
    static double dockBounceOffset(double phase, double maxBounce);

    // Everything `paintEffects` may touch for the state as it is now (panel points); empty
    // when it draws nothing. The old and the new extent together hold every changed pixel.
    static QRectF effectsBounds(const MacDirectVisualEffectsState& state);

    // The area the effects cover now (panel points); empty when nothing is drawn.
    QRectF paintedBounds() const { return painted_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void stateChanged();

    std::shared_ptr<const MacDirectVisualEffectsState> state_;
    QRectF painted_;
    Subscription changes_;
};

}  // namespace nappaw
