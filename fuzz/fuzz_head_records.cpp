// The head records: the stored head calibration and the head gesture JSON, with the
// quaternion they carry. Every input goes through each reader. They never throw; a
// record that decodes encodes to JSON, and to text, that decodes to the same record; a
// calibration that does not decode loads as the default; whatever a decoded calibration
// holds, the head angles it gives are finite and turn at most half a circle.
#include <array>
#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/JsonRead.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "stretch/AirPodsCalibrationProfile.hpp"
#include "stretch/HeadGesture.hpp"
#include "stretch/HeadQuaternion.hpp"
#include "stretch/StoredDates.hpp"

using namespace nappaw;
using nlohmann::json;

namespace {

json throughText(const json& value) {
    auto parsed = parseJsonBounded(value.dump());
    FUZZ_CHECK(parsed.has_value());
    return std::move(*parsed);
}

bool finite(const std::array<double, 3>& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// A rotation between two attitudes: finite, at most 180 degrees (with rounding slack).
void checkRotation(const HeadQuaternion& attitude, const HeadQuaternion& reference) {
    const auto v = attitude.axisAngleDegrees(reference);
    FUZZ_CHECK(finite(v));
    FUZZ_CHECK(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) <= 180.0 + 1e-6);
}

void quaternion(const json& input) {
    const auto q = headQuaternionFromJson(input);
    if (!input.is_object()) FUZZ_CHECK(!q);
    if (!q) return;
    FUZZ_CHECK(std::isfinite(q->x) && std::isfinite(q->y) && std::isfinite(q->z) && std::isfinite(q->w));
    const json encoded = *q;
    FUZZ_CHECK(headQuaternionFromJson(encoded) == q);
    FUZZ_CHECK(headQuaternionFromJson(throughText(encoded)) == q);
    const auto unit = q->normalizedOrIdentity();
    FUZZ_CHECK(std::isfinite(unit.x) && std::isfinite(unit.y) && std::isfinite(unit.z) && std::isfinite(unit.w));
    checkRotation(*q, HeadQuaternion::identity());
    checkRotation(HeadQuaternion::identity(), *q);
    checkRotation(*q, *q);
}

void gesture(const json& input) {
    const auto g = HeadGesture::fromJson(input);
    if (!input.is_object()) FUZZ_CHECK(!g);
    if (!g) return;
    // "kind" and "time" are required; the kind is one of the vocabulary's exact spellings.
    FUZZ_CHECK(input.contains("kind") && input.contains("time"));
    FUZZ_CHECK(rawValue(g->kind) == input.at("kind").get<std::string>());
    FUZZ_CHECK(headGestureKindFromRaw(rawValue(g->kind)) == g->kind);
    FUZZ_CHECK(std::fabs(static_cast<double>(g->timeMillis)) <= kMaxStoredEpochMillis);
    FUZZ_CHECK(g->timeMillis == epochMillisFromJson(input.at("time")));
    for (const double number : {g->holdSeconds, g->pitchDeg, g->yawDeg, g->rollDeg}) FUZZ_CHECK(std::isfinite(number));

    const json encoded = g->toJson();
    FUZZ_CHECK(HeadGesture::fromJson(encoded) == g);
    FUZZ_CHECK(HeadGesture::fromJson(throughText(encoded)) == g);
}

void calibration(const json& input) {
    const auto profile = AirPodsCalibrationProfile::fromJson(input);
    if (!input.is_object()) FUZZ_CHECK(!profile);

    // Loading never fails: the stored profile or the default.
    MemoryDefaults standard;
    standard.setRecord(AirPodsCalibrationProfile::kDefaultsKey, input);
    if (standard.record(AirPodsCalibrationProfile::kDefaultsKey) != nullptr) {
        const auto loaded = AirPodsCalibrationProfile::load(standard);
        FUZZ_CHECK(loaded == profile.value_or(AirPodsCalibrationProfile::defaultProfile()));
    }
    if (!profile) return;

    if (profile->calibratedAtMillis)
        FUZZ_CHECK(std::fabs(static_cast<double>(*profile->calibratedAtMillis)) <= kMaxStoredEpochMillis);
    const json encoded = profile->toJson();
    FUZZ_CHECK(AirPodsCalibrationProfile::fromJson(encoded) == profile);
    FUZZ_CHECK(AirPodsCalibrationProfile::fromJson(throughText(encoded)) == profile);

    // A matrix that is not 3 rows of 3 maps as the default one does.
    bool square = profile->inverseAxisMatrix.size() == 3;
    for (const auto& row : profile->inverseAxisMatrix) square = square && row.size() == 3;
    const std::array<double, 3> rotation{10.0, -20.0, 30.0};
    const auto angles = profile->headAngles(rotation);
    if (!square) FUZZ_CHECK(angles == AirPodsCalibrationProfile::defaultProfile().headAngles(rotation));

    if (profile->neutralQuaternion) {
        checkRotation(HeadQuaternion{0.1, 0.2, 0.3, 0.9}, *profile->neutralQuaternion);
        checkRotation(HeadQuaternion::identity(), *profile->neutralQuaternion);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = parseJsonBounded(fuzz::text(data, size));
    if (!input) return 0;
    quaternion(*input);
    gesture(*input);
    calibration(*input);
    // Records nest the quaternion; reach it where an input puts one.
    if (input->is_object()) {
        if (const auto it = input->find("neutralQuaternion"); it != input->end()) quaternion(*it);
    }
    return 0;
}
