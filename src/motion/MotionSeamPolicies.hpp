#pragma once
// Small boolean rules the world consults around clip seams: when a side-facing pet sits
// back, which hub pose a clip change renders, and when a guided leap hands over.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace nappaw {

namespace SideFacingSitBackPolicy {
// a, and either the flag or b < c.
inline bool shouldSitBack(bool a, bool flag, std::int64_t b, std::int64_t c) { return a && (flag || b < c); }
// |(value, or the fallback) − reference| ≤ tolerance.
inline bool isNearReference(std::optional<double> value, double fallback, double reference, double tolerance) {
    return std::abs(value.value_or(fallback) - reference) <= tolerance;
}
}  // namespace SideFacingSitBackPolicy

namespace ClipHubRenderPolicy {
// None of a, b, c.
inline bool showsHubPose(bool a, bool b, bool c) { return !a && !b && !c; }
// Not a, and b, c and d.
inline bool rendersClipHub(bool a, bool b, bool c, bool d) { return !a && b && c && d; }
// None of the six.
inline bool keepsStillFrame(bool a, bool b, bool c, bool d, bool e, bool f) {
    return !a && !b && !c && !d && !e && !f;
}
}  // namespace ClipHubRenderPolicy

namespace GuidedLeapHandoffPolicy {
// Neither a nor b, and value ≥ max(threshold, 0).
inline bool mayHandOff(bool a, bool b, double value, double threshold) {
    return !a && !b && value >= std::max(threshold, 0.0);
}
// a and e and not f, and at least one of b, c, d.
inline bool handsOffToClip(bool a, bool b, bool c, bool d, bool e, bool f) { return a && e && !f && (b || c || d); }
// The point (x, y) exists, the rule is enabled and not blocked, and (px, py) lies within radius of it.
inline bool isWithinReach(std::optional<double> x, std::optional<double> y, bool blocked, bool enabled, double px,
                          double py, double radius) {
    if (!x || !y || !enabled || blocked) return false;
    return std::hypot(px - *x, py - *y) <= radius;
}
// a, and b or c.
inline bool keepsHandoffPoint(bool a, bool b, bool c) { return a && (b || c); }
}  // namespace GuidedLeapHandoffPolicy

}  // namespace nappaw
