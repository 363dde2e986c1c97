#pragma once
// Cheap pixel measures for the page scan: the mean brightness of a picture and how much
// two samples of a video differ. Both sample a bounded number of positions.
#include <cstddef>
#include <cstdint>
#include <span>

namespace nappaw::WebLuminanceEstimator {

// A video counts as animating when two samples differ at least this much.
inline constexpr double kAnimatingDifference = 0.012;

// Mean Rec. 709 luma (0...1) over about 128 evenly strided pixels. isBGRA: the pixel's
// bytes are blue, green, red (else red, green, blue). Fewer than 3 bytes per pixel or a
// buffer shorter than one pixel: 0.5.
double meanLuminance(std::span<const std::uint8_t> bytes, int bytesPerPixel, bool isBGRA);

// Mean |a[i] - b[i]| / 255 over about 512 evenly strided positions of the common prefix;
// 0 when either is empty.
double meanAbsoluteDifference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace nappaw::WebLuminanceEstimator
