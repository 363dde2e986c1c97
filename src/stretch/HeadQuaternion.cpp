/*
 * Expresses the rotation between two head orientations as degrees about three axes, and reads and
 * writes quaternions as JSON. The comparison normalises both orientations, multiplies the inverse
 * of the reference by the current one, and scales the resulting unit axis by the angle.
 */
#include "stretch/HeadQuaternion.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "base/JsonFields.hpp"

namespace nappaw {

namespace {
constexpr double kTinyQuaternionLength = 1e-9;
constexpr double kQuaternionPi = 3.141592653589793;
}  // namespace

// Hamilton product of this and o, scalar part last. Swapping the operands generally gives a
// different rotation.
HeadQuaternion HeadQuaternion::multiplied(const HeadQuaternion& o) const {
    return {
        w * o.x + x * o.w + y * o.z - z * o.y,
        w * o.y - x * o.z + y * o.w + z * o.x,
        w * o.z + x * o.y - y * o.x + z * o.w,
        w * o.w - x * o.x - y * o.y - z * o.z,
    };
}

HeadQuaternion HeadQuaternion::normalizedOrIdentity() const {
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    // A NaN length fails this test too and reads as the identity.
    if (!(length > kTinyQuaternionLength)) return identity();
    return {x / length, y / length, z / length, w / length};
}

std::array<double, 3> HeadQuaternion::axisAngleDegrees(const HeadQuaternion& reference) const {
    const HeadQuaternion r = reference.normalizedOrIdentity();
    const HeadQuaternion c = normalizedOrIdentity();
    // Negating x, y and z inverts a quaternion only at unit length, which is why r is normalised
    // first. The result d satisfies r * d = c.
    HeadQuaternion d = HeadQuaternion{-r.x, -r.y, -r.z, r.w}.multiplied(c);
    // d and -d are the same rotation; a non-negative w selects the shorter turn. A difference of
    // 270 degrees about z has a negative w and comes out as -90.
    if (d.w < 0) d = {-d.x, -d.y, -d.z, -d.w};
    const double s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // With almost no rotation the axis is undefined, and dividing by s below would blow up
    // rounding noise.
    if (!(s > kTinyQuaternionLength)) return {0, 0, 0};
    // atan2 stays accurate for small angles, where an arccosine of w near 1 loses digits. With s =
    // 0.5 and w = 0.866 it gives about 60 degrees.
    const double angleDeg = 2.0 * std::atan2(s, std::fabs(d.w)) * (180.0 / kQuaternionPi);
    return {d.x / s * angleDeg, d.y / s * angleDeg, d.z / s * angleDeg};
}

void to_json(nlohmann::json& j, const HeadQuaternion& q) {
    j = nlohmann::json{{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}};
}

std::optional<HeadQuaternion> headQuaternionFromJson(const nlohmann::json& j) {
    JsonFields fields(j, "quaternion");
    HeadQuaternion q;
    q.x = fields.number("x");
    q.y = fields.number("y");
    q.z = fields.number("z");
    q.w = fields.number("w");
    // All four numbers must be readable. Their length is not checked here; axisAngleDegrees()
    // normalises before use.
    if (!fields.ok()) return std::nullopt;
    return q;
}

}  // namespace nappaw
