#pragma once
// The two non-finite numbers the bounds tests feed in.
#include <limits>

namespace nappaw::numbers {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace nappaw::numbers
