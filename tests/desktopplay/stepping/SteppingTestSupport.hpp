#pragma once
// What the stepping planners' tests share: a scripted random source that counts its draws,
// surface builders and the non-finite numbers.
#include <cstddef>
#include <deque>
#include <limits>
#include <span>
#include <vector>

#include "base/RandomSource.hpp"
#include "desktopplay/MacUiSurfaceModel.hpp"

namespace nappaw::stepping_test {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// Answers the scripted values in turn, then repeats the last (or `rest`), counting draws.
class CountingRandom final : public RandomSource {
public:
    explicit CountingRandom(std::deque<double> script = {}, double rest = 0.5)
        : script_(std::move(script)), rest_(rest) {}
    double nextUnit() override {
        ++draws;
        if (script_.empty()) return rest_;
        const double v = script_.front();
        script_.pop_front();
        if (script_.empty()) rest_ = v;
        return v;
    }
    std::size_t draws = 0;

private:
    std::deque<double> script_;
    double rest_;
};

// The planners' requests view their lists: keeps a list alive for the rest of the program,
// so a test can build a request from a braced list.
inline std::span<const MacUiSurfaceRect> keep(std::vector<MacUiSurfaceRect> list) {
    static std::deque<std::vector<MacUiSurfaceRect>> kept;
    kept.push_back(std::move(list));
    return kept.back();
}

inline MacUiSurfaceRect line(double left, double top, double right, double height = 20) {
    return {left, top, right, top + height, MacUiSurfaceKind::textLine};
}
inline MacUiSurfaceRect surf(MacUiSurfaceKind kind, double left, double top, double right, double height = 20) {
    return {left, top, right, top + height, kind};
}

}  // namespace nappaw::stepping_test
