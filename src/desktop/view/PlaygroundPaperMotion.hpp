#pragma once
// The paper layer's movements between what the world says and what is drawn: the away
// note's lift springs, a sleepy speech line fades (and sinks with it) eased in and out, and a
// pressed button squishes and springs back. The root view reads the layer as the world has it
// now, and this gives it back as it shows at a moment; Reduce Motion shows every change at once.
#include <map>

#include "desktop/view/AnimatedValue.hpp"
#include "desktop/view/PlaygroundPaperOverlay.hpp"

namespace nappaw {

class PlaygroundPaperMotion {
public:
    using Control = PlaygroundPaperOverlay::Control;

    // `target`: the layer as read; `pressed`: the button held down under the pointer, if any.
    PlaygroundPaperOverlay present(const PlaygroundPaperOverlay& target, Control pressed, bool reduceMotion,
                                   double now);
    // Something still moves at `now` (the last present's targets).
    bool isMoving(double now) const;

private:
    SpringValue noteLift_{kSquishSpring};
    bool noteShown_ = false;
    EasedValue slipOpacity_{PlaygroundPaperOverlay::kSleepyFadeSeconds, 1};
    bool speechShown_ = false;
    std::map<Control, SpringValue> squish_;
};

}  // namespace nappaw
