#pragma once
// The paper style's press look: a pressed button's label squishes, wider and lower about its
// bottom centre, springing in and out (no squish with Reduce Motion). Hit tests keep the
// unsquished label.
#include <QRectF>
#include <QTransform>

namespace nappaw::MacSquishPress {

inline constexpr double kPressedScaleX = 1.06;
inline constexpr double kPressedScaleY = 0.9;

// The label's drawing at `pressed` (0 at rest, 1 fully pressed; the spring may overshoot).
inline QTransform transform(const QRectF& label, double pressed) {
    QTransform t;
    if (pressed == 0) return t;
    const QPointF anchor(label.center().x(), label.bottom());
    t.translate(anchor.x(), anchor.y());
    t.scale(1 + (kPressedScaleX - 1) * pressed, 1 + (kPressedScaleY - 1) * pressed);
    t.translate(-anchor.x(), -anchor.y());
    return t;
}

}  // namespace nappaw::MacSquishPress
