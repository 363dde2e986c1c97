// The peak the PulseAudio backend takes of each fragment, over synthetic buffers.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "linux/PulseSystemAudioCapture.hpp"

namespace nappaw {
namespace {

struct FragmentCase {
    const char* name;
    std::vector<float> samples;
    std::size_t bytes;  // of the samples above; may cut the last one short
    bool hole;          // the server hands over no data
    float peak;
};

class PulseFragmentPeak : public ::testing::TestWithParam<FragmentCase> {};

TEST_P(PulseFragmentPeak, Table) {
    const FragmentCase& c = GetParam();
    const void* data = c.hole ? nullptr : static_cast<const void*>(c.samples.data());
    EXPECT_EQ(PulseSystemAudioCapture::fragmentPeak(data, c.bytes), c.peak);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Fragments, PulseFragmentPeak,
    ::testing::Values(FragmentCase{"fullScaleSquareWave", {1, -1, 1, -1}, 16, false, 1},
                      FragmentCase{"overshootIsKept", {0.2f, -1.3f, 0.5f}, 12, false, 1.3f},
                      FragmentCase{"silence", {0, 0, 0, 0}, 16, false, 0},
                      FragmentCase{"negativeHalfOnly", {-0.25f, -0.5f}, 8, false, 0.5f},
                      FragmentCase{"aHoleIsSilence", {}, 64, true, 0},
                      FragmentCase{"empty", {0.7f}, 0, false, 0},
                      FragmentCase{"notANumberNeverWins", {kNaN, 0.4f, kNaN}, 12, false, 0.4f},
                      FragmentCase{"aPartialSampleIsIgnored", {0.1f, 0.2f, 0.9f}, 10, false, 0.2f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw
