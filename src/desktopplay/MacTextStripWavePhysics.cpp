#include "desktopplay/MacTextStripWavePhysics.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace nappaw {

namespace {

double wavePhysicsStripWidth(double stripWidth) {
    return std::isfinite(stripWidth) && stripWidth > 0.000001 ? stripWidth : 1;
}

double wavePhysicsCentre(double footX, double width) {
    if (!std::isfinite(footX)) return width / 2;
    return std::clamp(footX, 0.0, width);
}

double wavePhysicsSigma(double width) {
    return std::max(MacTextStripWavePhysics::kWaveSigmaWidthFactor * width, MacTextStripWavePhysics::kWaveMinSigmaPt);
}

// The sag before the bell shape at phase p in (0, 1).
double wavePhysicsPeak(double p, double maxSink) {
    const double m = std::isfinite(maxSink) && maxSink > 0 ? maxSink : 0;
    return std::max(-0.25 * m, m * std::exp(-3.8 * p) * std::sin(2.5 * std::numbers::pi * p));
}

// Offsets of out.size() slices at phase p in (0, 1); answers the peak.
double wavePhysicsFill(double p, double stripWidth, double footX, double maxSink, std::span<double> out) {
    const double peak = wavePhysicsPeak(p, maxSink);
    const double w = wavePhysicsStripWidth(stripWidth);
    const double c = wavePhysicsCentre(footX, w);
    const double s = w / static_cast<double>(out.size());
    const double sigma = wavePhysicsSigma(w);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double e = ((static_cast<double>(i) + 0.5) * s - c) / sigma;
        out[i] = std::exp(-e * e / 2) * peak;
    }
    return peak;
}

MacTextStripWaveSample wavePhysicsSampleAt(double p, int sliceCount, double stripWidth, double footX,
                                           double maxSink) {
    const std::size_t n = static_cast<std::size_t>(std::max(sliceCount, 1));
    MacTextStripWaveSample sample;
    sample.sliceOffsetsY.assign(n, 0.0);
    if (!std::isfinite(p) || !(p > 0)) return sample;
    if (p >= 1) {
        sample.finished = true;
        return sample;
    }
    sample.peakOffsetY = wavePhysicsFill(p, stripWidth, footX, maxSink, sample.sliceOffsetsY);
    return sample;
}

MacUiElementDepressSample wavePhysicsDepressAt(double p, double elementMidX, double elementWidth, double footX,
                                               double maxDepress) {
    if (!std::isfinite(p) || !(p > 0)) return {};
    if (p >= 1) return {0, 0, true};
    const double d = std::isfinite(maxDepress) && maxDepress > 0 ? maxDepress : 0;
    const double half = std::isfinite(elementWidth) ? std::max(elementWidth / 2, 16.0) : 16.0;
    const double off = std::isfinite(footX) && std::isfinite(elementMidX) ? footX - elementMidX : 0;
    const double ratio = off / half;
    const double maxTilt = MacTextStripWavePhysics::kDepressMaxTiltDegrees;
    const double lean = std::isnan(ratio) ? maxTilt : maxTilt * std::clamp(ratio, -1.0, 1.0);
    const double raw = d * std::exp(-4.6 * p) * std::sin(1.85 * std::numbers::pi * p) / 0.36;
    const double offsetY = std::clamp(raw, -0.18 * d, d);
    double q = d >= 0.1 ? offsetY / d : offsetY / 0.1;
    if (std::isnan(q)) q = 1;
    const double tilt = std::clamp(lean * std::clamp(q, -0.35, 1.0), -maxTilt, maxTilt);
    return {offsetY, tilt, false};
}

}  // namespace

std::vector<double> MacTextStripWavePhysics::sliceWeights(int count, double stripWidth, double footX) {
    std::vector<double> weights(static_cast<std::size_t>(std::max(count, 1)));
    const double w = wavePhysicsStripWidth(stripWidth);
    const double c = wavePhysicsCentre(footX, w);
    const double s = w / static_cast<double>(weights.size());
    const double sigma = wavePhysicsSigma(w);
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const double e = ((static_cast<double>(i) + 0.5) * s - c) / sigma;
        weights[i] = std::exp(-e * e / 2);
    }
    return weights;
}

MacTextStripWaveSample MacTextStripWavePhysics::sample(double elapsed, int sliceCount, double stripWidth,
                                                       double footX, double maxSink) {
    if (!std::isfinite(elapsed) || !(elapsed > 0)) return wavePhysicsSampleAt(0, sliceCount, stripWidth, footX, maxSink);
    return wavePhysicsSampleAt(elapsed / kWaveDuration, sliceCount, stripWidth, footX, maxSink);
}

MacUiElementDepressSample MacTextStripWavePhysics::depressSample(double elapsed, double elementMidX,
                                                                 double elementWidth, double footX,
                                                                 double maxDepress) {
    if (!std::isfinite(elapsed) || !(elapsed > 0)) return {};
    return wavePhysicsDepressAt(elapsed / kDepressDuration, elementMidX, elementWidth, footX, maxDepress);
}

}  // namespace nappaw
