#pragma once
// The user's head calibration: how a relative head rotation becomes yaw, pitch and roll,
// which way the pet mirrors the user, and how far the user comfortably turns, nods and
// tilts. Only read here: stored under "airpods.calibration.v1" in the standard defaults,
// the built-in default otherwise.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "stretch/HeadQuaternion.hpp"

namespace nappaw {

class Defaults;

struct AirPodsCalibrationProfile {
    static constexpr std::string_view kDefaultsKey = "airpods.calibration.v1";

    // Rows give yaw, pitch and roll from the headphones' rotation vector. Not orthonormal
    // on purpose: it is what calibration produced for an average head.
    static const std::vector<std::vector<double>>& defaultInverseAxisMatrix();

    std::optional<std::int64_t> calibratedAtMillis;  // epoch milliseconds
    std::optional<HeadQuaternion> neutralQuaternion;
    std::vector<std::vector<double>> inverseAxisMatrix = defaultInverseAxisMatrix();
    double pitchUpPeakDeg = 24;
    double pitchDownPeakDeg = 26;
    double yawPeakDeg = 30;
    double rollPeakDeg = 25;
    bool mirroredFollow = true;
    bool pitchFlippedFollow = false;

    friend bool operator==(const AirPodsCalibrationProfile&, const AirPodsCalibrationProfile&) = default;

    // The shared default profile, built once.
    static const AirPodsCalibrationProfile& defaultProfile();

    // The stored profile, or a copy of the default when none is stored or it does not
    // decode. Never fails; values of a decoded profile are taken as they are.
    static AirPodsCalibrationProfile load(const Defaults& standardDefaults);

    // Strict decoding of the stored JSON form: nullopt on any missing required key or
    // wrong type. Hostile input gives nullopt, never an exception.
    static std::optional<AirPodsCalibrationProfile> fromJson(const nlohmann::json& json);
    nlohmann::json toJson() const;

    // (yaw, pitch, roll) in degrees from a rotation vector in degrees. A stored matrix
    // that is not 3 rows of 3 maps with the default matrix.
    std::array<double, 3> headAngles(const std::array<double, 3>& rotationVector) const;
};

}  // namespace nappaw
