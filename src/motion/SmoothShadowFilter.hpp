#pragma once
// Frame-rate independent smoothing of the pet's contact shadow. A plain value its owner
// (the world) stores and updates on the main thread.
namespace nappaw {

struct SmoothShadowFilter {
    double centerX = 0;
    double spanWidth = 0;
    double bottomY = 0;
    bool hasSample = false;

    struct Sample {
        double centerX = 0;
        double spanWidth = 0;
        double bottomY = 0;
        friend bool operator==(const Sample&, const Sample&) = default;
    };

    // Moves towards the raw values by (1 − (1 − factor)^frames), frames = 60 × elapsed
    // clamped to 0.1 … 6; the first sample after creation or reset is taken as is.
    Sample update(double rawCenterX, double rawSpanWidth, double rawBottomY, double elapsedSeconds,
                  double smoothingFactor);
    // The next update takes its sample unsmoothed.
    void reset() { hasSample = false; }

    friend bool operator==(const SmoothShadowFilter&, const SmoothShadowFilter&) = default;
};

}  // namespace nappaw
