#pragma once
// The non-finite numbers the planners' tests feed in (one definition for the unity batch).
#include <limits>

namespace nappaw::desktopplay_test {
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace nappaw::desktopplay_test
