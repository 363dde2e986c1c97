#pragma once
// A head attitude as a quaternion (x, y, z vector part, w scalar part) and the rotation
// between two attitudes.
#include <array>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

struct HeadQuaternion {
    double x = 0;
    double y = 0;
    double z = 0;
    double w = 1;

    static constexpr HeadQuaternion identity() { return {0, 0, 0, 1}; }

    // Component-wise equality (a NaN component never compares equal).
    friend bool operator==(const HeadQuaternion&, const HeadQuaternion&) = default;

    // Hamilton product, this on the left.
    HeadQuaternion multiplied(const HeadQuaternion& other) const;
    // This divided by its length; the identity when the length is 1e-9 or less.
    HeadQuaternion normalizedOrIdentity() const;
    // The rotation taking `reference` to this attitude, as a rotation vector in degrees
    // (headphone frame). The angle is kept within 0...180 degrees.
    std::array<double, 3> axisAngleDegrees(const HeadQuaternion& reference) const;
};

// JSON: {"x","y","z","w"}, all four required numbers; no normalisation on reading.
void to_json(nlohmann::json& j, const HeadQuaternion& q);
// Strict reading: nullopt unless an object with the four keys as finite numbers.
std::optional<HeadQuaternion> headQuaternionFromJson(const nlohmann::json& j);

}  // namespace nappaw
