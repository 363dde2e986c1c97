#include "desktop/view/PlaygroundPaperMotion.hpp"

#include <vector>

namespace nappaw {

PlaygroundPaperOverlay PlaygroundPaperMotion::present(const PlaygroundPaperOverlay& target, Control pressed,
                                                      bool reduceMotion, double now) {
    using Slip = PlaygroundPaperOverlay::Slip;
    PlaygroundPaperOverlay out = target;

    // The note's lift: a note that just appeared, or Reduce Motion, takes its look at once.
    if (out.note) {
        const double lift = out.note->lifted() ? 1.0 : 0.0;
        if (!noteShown_ || reduceMotion) {
            noteLift_.snap(lift);
        } else {
            noteLift_.setTarget(lift, now);
        }
        out.note->liftShown = noteLift_.value(now);
    }
    noteShown_ = out.note.has_value();

    // A sleepy line eases to the opacity the world gives it, and sinks as it fades; a plain
    // line, a line just shown and Reduce Motion change at once.
    if (out.slip == Slip::speech && out.slipView) {
        const bool sleepy = out.slipView->sleepy;
        if (!speechShown_ || !sleepy || reduceMotion) {
            slipOpacity_.snap(target.slipOpacity);
        } else {
            slipOpacity_.setTarget(target.slipOpacity, now);
        }
        out.slipOpacity = slipOpacity_.value(now);
        const double sinkNow = PlaygroundPaperOverlay::sleepySinkPt(sleepy, out.slipOpacity, reduceMotion);
        const double sinkRead = PlaygroundPaperOverlay::sleepySinkPt(sleepy, target.slipOpacity, reduceMotion);
        out.slipFrame = target.slipFrame.translated(0, sinkNow - sinkRead);
        speechShown_ = true;
    } else {
        speechShown_ = false;
    }

    // Squishes: each button that shows springs toward pressed or rest; gone buttons forget.
    std::vector<Control> gone;
    for (const auto& [control, spring] : squish_) {
        if (!out.squishes(control)) gone.push_back(control);
    }
    for (const Control control : gone) squish_.erase(control);
    if (pressed != Control::none && out.squishes(pressed) && !squish_.contains(pressed)) {
        squish_.emplace(pressed, SpringValue{kSquishSpring});
    }
    out.squish.clear();
    for (auto& [control, spring] : squish_) {
        const double aim = control == pressed && !reduceMotion ? 1.0 : 0.0;
        if (reduceMotion) {
            spring.snap(aim);
        } else {
            spring.setTarget(aim, now);
        }
        if (const double v = spring.value(now); v != 0) out.squish[control] = v;
    }
    return out;
}

bool PlaygroundPaperMotion::isMoving(double now) const {
    if (noteShown_ && noteLift_.isMoving(now)) return true;
    if (speechShown_ && slipOpacity_.isMoving(now)) return true;
    for (const auto& [control, spring] : squish_) {
        if (spring.isMoving(now)) return true;
    }
    return false;
}

}  // namespace nappaw
