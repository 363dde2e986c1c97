#pragma once
// The curves that make another application's element seem to give way under the pet: the
// text row sags in a bell around the foot and springs back (drawn as vertical slices, each
// moved down by its own offset), and a control sinks, tilts toward the foot's side and
// rebounds. Stateless; playground points with y downward (a positive offset moves down).
#include <vector>

namespace nappaw {

struct MacTextStripWaveSample {
    std::vector<double> sliceOffsetsY;  // left to right
    double peakOffsetY = 0;             // the sag before the bell shape
    bool finished = false;
    friend bool operator==(const MacTextStripWaveSample&, const MacTextStripWaveSample&) = default;
};

struct MacUiElementDepressSample {
    double offsetY = 0;
    double tiltDegrees = 0;
    bool finished = false;
    friend bool operator==(const MacUiElementDepressSample&, const MacUiElementDepressSample&) = default;
};

struct MacTextStripWavePhysics {
    static constexpr int kWaveSliceCount = 18;
    static constexpr double kWaveDuration = 0.58;
    static constexpr double kDepressDuration = 0.45;
    static constexpr double kDepressMaxTiltDegrees = 1.5;
    static constexpr double kWaveMinSigmaPt = 26.0;
    static constexpr double kWaveSigmaWidthFactor = 0.28;

    // The bell's weight (0 … 1) at the centre of each slice; footX from the strip's left.
    static std::vector<double> sliceWeights(int count, double stripWidth, double footX);

    // elapsed: seconds since touchdown.
    static MacTextStripWaveSample sample(double elapsed, int sliceCount, double stripWidth, double footX,
                                         double maxSink);
    static MacUiElementDepressSample depressSample(double elapsed, double elementMidX, double elementWidth,
                                                   double footX, double maxDepress);
};

}  // namespace nappaw
