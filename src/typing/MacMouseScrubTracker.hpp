#pragma once
// Maps the user's pointer onto the frames of the mouse clip's scrub range while the pet holds
// the mouse prop. The pointer is followed through a sliding window `spanPt` wide that only
// moves when the pointer leaves it, so small motions anywhere use the whole range and a drift
// across the screen does not pin the paw at one end. The paw follows through a critically
// damped spring and eases back to the centre frame when asked (ease-out cubic).
//
// u is a position in the range: 0 at the first frame, 1 at the last.
#include <optional>

namespace nappaw {

class MacMouseScrubTracker {
public:
    static constexpr double kDefaultHalfLifeSeconds = 0.02;
    static constexpr double kDefaultSpanPt = 480;
    static constexpr double kDefaultReturnSeconds = 0.18;
    // x with (1 + x)·e^(−x) = 0.5: the spring covers half the remaining distance per half-life.
    static constexpr double kHalfLifeFactor = 1.6783469900166605;

    struct Step {
        int frame = 0;
        bool changed = false;
        friend bool operator==(const Step&, const Step&) = default;
    };
    struct ReturnStep {
        int frame = 0;
        bool changed = false;
        bool finished = false;
        friend bool operator==(const ReturnStep&, const ReturnStep&) = default;
    };

    // The two frames in either order. The centre is the midpoint (whole-number division)
    // with useMidpoint, else `centerFrame` held within the range. A half-life that is not
    // finite counts as 0.02 s and is held within 0.005 … 0.5 s; a span below 1 pt or not
    // finite counts as 480 pt.
    MacMouseScrubTracker(int fromFrame, int toFrame, int centerFrame, bool useMidpoint,
                         double halfLifeSeconds = kDefaultHalfLifeSeconds, double spanPt = kDefaultSpanPt);

    double omega() const { return omega_; }
    int fromFrame() const { return fromFrame_; }
    int toFrame() const { return toFrame_; }
    int centerFrame() const { return centerFrame_; }
    double spanPt() const { return spanPt_; }
    double centerU() const { return centerU_; }

    double uForFrame(int frame) const;
    // A non-finite u counts as centerU.
    int frameForU(double u) const;
    // Centres the pointer window on x (nothing for a non-finite x).
    void anchorWindow(double pointerX);
    // Slides the window to keep x inside it and returns x's place in it; centerU for a
    // non-finite x.
    double uForPointer(double pointerX);
    double uForValue(double value, double low, double high) const;

    void resetTo(int frame, bool useCenter);
    int snapToPointer(bool recenter, double pointerX);
    Step followPointer(double pointerX, double dt);
    // The value between low and high with a margin (share of the width, 0 … 0.4) kept off
    // both ends.
    Step followValue(double value, double low, double high, double dt, double margin);
    int snapToValue(double value, double low, double high, double margin);
    bool isNearCenter(double tolerance) const;

    // Starts the ease back to the centre frame; false (pos snapped to centerU) when the
    // centre frame already shows. The length scales with the distance: 0.04 s … duration.
    bool beginReturn(double durationSeconds = kDefaultReturnSeconds);
    ReturnStep returnStep(double dt);

    // Left edge of the pointer window in screen points; unset until the pointer is first seen.
    std::optional<double> winLeft;
    double pos = 0;
    double vel = 0;
    double returnStartU = 0;
    double returnElapsed = 0;
    double returnDuration = 0;
    int currentFrame = 0;
    bool returning = false;

private:
    Step springStep(double target, double dt);
    double valueTarget(double value, double low, double high, double margin) const;

    double omega_;
    int fromFrame_;
    int toFrame_;
    int centerFrame_;
    double spanPt_;
    double centerU_;
};

}  // namespace nappaw
