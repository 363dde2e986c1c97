/*
 * Converts a calibration profile to and from its stored JSON form and applies its matrix to
 * rotation vectors. Loading is all or nothing: one bad field discards the whole record, and the
 * default profile takes its place. The matrix's shape plays no part in that decision; it is tested
 * at each conversion to angles, where an unusable matrix alone is replaced and the profile's other
 * values stay in force.
 */
#include "stretch/AirPodsCalibrationProfile.hpp"

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/JsonFields.hpp"
#include "base/JsonRead.hpp"
#include "stretch/StoredDates.hpp"

namespace nappaw {

const std::vector<std::vector<double>>& AirPodsCalibrationProfile::defaultInverseAxisMatrix() {
    static const std::vector<std::vector<double>> matrix{
        {-0.1765, 0.2763, 0.9527},
        {0.9924, 0.1019, 0.1634},
        {-0.2173, 0.9753, -0.1949},
    };
    return matrix;
}

const AirPodsCalibrationProfile& AirPodsCalibrationProfile::defaultProfile() {
    // Its matrix comes from the function above, whose local static is built on first call, so the
    // order in which other statics are set up does not matter.
    static const AirPodsCalibrationProfile profile{};
    return profile;
}

AirPodsCalibrationProfile AirPodsCalibrationProfile::load(const Defaults& standardDefaults) {
    if (const auto stored = standardDefaults.record(kDefaultsKey)) {
        if (auto decoded = fromJson(*stored)) return std::move(*decoded);
    }
    return defaultProfile();
}

namespace {

// Any shape decodes (the shape is checked where the matrix is used), but every element
// must be an array of finite numbers.
std::optional<std::vector<std::vector<double>>> matrixFromJson(const nlohmann::json& value) {
    // An empty array passes and gives a matrix without rows, which headAngles later rejects. One
    // element that is not a finite number fails the whole matrix.
    if (!value.is_array()) return std::nullopt;
    std::vector<std::vector<double>> rows;
    rows.reserve(value.size());
    for (const auto& row : value) {
        if (!row.is_array()) return std::nullopt;
        std::vector<double> numbers;
        numbers.reserve(row.size());
        for (const auto& element : row) {
            const auto number = jsonFiniteNumber(element);
            if (!number) return std::nullopt;
            numbers.push_back(*number);
        }
        rows.push_back(std::move(numbers));
    }
    return rows;
}

}  // namespace

std::optional<AirPodsCalibrationProfile> AirPodsCalibrationProfile::fromJson(const nlohmann::json& json) {
    // Failures gather here while decoding goes on, so the reads below need no early return. The
    // profile may hold unusable values until ok() is checked at the end.
    JsonFields fields(json, "calibration");
    AirPodsCalibrationProfile profile;
    // An absent key leaves the optional empty and is no failure; a value that is there but cannot
    // be read is one. The quaternion below follows the same rule.
    if (const auto* at = fields.optAny("calibratedAt")) {
        profile.calibratedAtMillis = epochMillisFromJson(*at);
        if (!profile.calibratedAtMillis) fields.fail("calibratedAt", "expected milliseconds since 1970");
    }
    if (const auto* neutral = fields.optAny("neutralQuaternion")) {
        profile.neutralQuaternion = headQuaternionFromJson(*neutral);
        if (!profile.neutralQuaternion) fields.fail("neutralQuaternion", "expected a quaternion");
    }
    if (const auto* matrix = fields.array("inverseAxisMatrix")) {
        auto rows = matrixFromJson(*matrix);
        if (rows) profile.inverseAxisMatrix = std::move(*rows);
        else fields.fail("inverseAxisMatrix", "expected arrays of numbers");
    }
    profile.pitchUpPeakDeg = fields.number("pitchUpPeakDeg");
    profile.pitchDownPeakDeg = fields.number("pitchDownPeakDeg");
    profile.yawPeakDeg = fields.number("yawPeakDeg");
    profile.rollPeakDeg = fields.number("rollPeakDeg");
    profile.mirroredFollow = fields.boolean("mirroredFollow");
    profile.pitchFlippedFollow = fields.boolean("pitchFlippedFollow");
    if (!fields.ok()) return std::nullopt;
    return profile;
}

nlohmann::json AirPodsCalibrationProfile::toJson() const {
    nlohmann::json j = nlohmann::json::object();
    // Empty optionals are left out rather than written as null, matching how fromJson takes a
    // missing key.
    if (calibratedAtMillis) j["calibratedAt"] = *calibratedAtMillis;
    if (neutralQuaternion) j["neutralQuaternion"] = *neutralQuaternion;
    j["inverseAxisMatrix"] = inverseAxisMatrix;
    j["pitchUpPeakDeg"] = pitchUpPeakDeg;
    j["pitchDownPeakDeg"] = pitchDownPeakDeg;
    j["yawPeakDeg"] = yawPeakDeg;
    j["rollPeakDeg"] = rollPeakDeg;
    j["mirroredFollow"] = mirroredFollow;
    j["pitchFlippedFollow"] = pitchFlippedFollow;
    return j;
}

std::array<double, 3> AirPodsCalibrationProfile::headAngles(const std::array<double, 3>& v) const {
    const auto& stored = inverseAxisMatrix;
    // All three rows must have three elements before anything is indexed; two rows of three, for
    // example, select the default matrix as a whole.
    bool usable = stored.size() == 3;
    for (const auto& row : stored) usable = usable && row.size() == 3;
    const auto& m = usable ? stored : defaultInverseAxisMatrix();
    std::array<double, 3> out{};
    // Each angle is one row times the vector. With the default matrix, (10, 0, 0) gives yaw
    // -1.765, pitch 9.924 and roll -2.173.
    for (std::size_t i = 0; i < 3; ++i) out[i] = (m[i][0] * v[0] + m[i][1] * v[1]) + m[i][2] * v[2];
    return out;
}

}  // namespace nappaw
