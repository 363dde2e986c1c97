// Head attitude arithmetic and the calibration profile's stored form.
#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "stretch/AirPodsCalibrationProfile.hpp"
#include "stretch/HeadQuaternion.hpp"

namespace nappaw {
namespace {

// Checks the quaternion arithmetic that turns two head attitudes into a rotation vector in
// degrees, and the profile that maps such a vector to head angles and travels through JSON.
// Relative rotations and undecodable profiles run as named cases of parameterised suites. Most
// decoding tests start from storedProfile(), change a key or two and look at what fromJson()
// returns. load() is then checked to put the whole default profile in place of a refused one.
// Tests that need a settings store build their own MemoryDefaults, so nothing stored carries over
// between them.
constexpr double kPiForTests = 3.141592653589793;

// Builds a unit quaternion from an axis and an angle. A quaternion holds the half angle, hence
// deg·π/360: 90° about z gives half = π/4 and z = w ≈ 0.7071. Dividing by len lets the axis have
// any length except zero, which would yield NaN components.
HeadQuaternion rotation(double ax, double ay, double az, double deg) {
    const double len = std::sqrt(ax * ax + ay * ay + az * az);
    const double half = deg * kPiForTests / 360.0;
    const double s = std::sin(half) / len;
    return {ax * s, ay * s, az * s, std::cos(half)};
}

// The tolerance is absolute and applies to each component on its own. A NaN component fails too,
// because its difference is never within the tolerance.
void expectVector(const std::array<double, 3>& got, const std::array<double, 3>& want, double tol = 1e-9) {
    EXPECT_NEAR(got[0], want[0], tol);
    EXPECT_NEAR(got[1], want[1], tol);
    EXPECT_NEAR(got[2], want[2], tol);
}

TEST(HeadQuaternion, HamiltonProductOfBasisUnits) {
    // Components run x, y, z, w with the real part last, so k·k = −1 reads {0, 0, 0, -1}.
    const HeadQuaternion i{1, 0, 0, 0}, j{0, 1, 0, 0}, k{0, 0, 1, 0};
    EXPECT_EQ(i.multiplied(j), k);                              // i·j = k
    EXPECT_EQ(j.multiplied(i), (HeadQuaternion{0, 0, -1, 0}));  // j·i = −k
    EXPECT_EQ(k.multiplied(k), (HeadQuaternion{0, 0, 0, -1}));
}

TEST(HeadQuaternion, NaNComponentNeverEqual) {
    const HeadQuaternion q{std::nan(""), 0, 0, 1};
    // Equality follows floating-point rules per component; comparing the bytes would call q equal
    // to itself.
    EXPECT_FALSE(q == q);
}

struct RelativeCase {
    // Becomes part of the test's name, so it must be unique in the suite and hold only letters,
    // digits and underscores.
    const char* name;
    HeadQuaternion sample;
    HeadQuaternion reference;
    // The rotation axis scaled by the angle in degrees, so a quarter turn about z is {0, 0, 90}.
    std::array<double, 3> want;
};

class RelativeRotation : public testing::TestWithParam<RelativeCase> {};

TEST_P(RelativeRotation, GivesRotationVectorInDegrees) {
    const auto& c = GetParam();
    expectVector(c.sample.axisAngleDegrees(c.reference), c.want, 1e-9);
}

const HeadQuaternion kTurn90 = rotation(0, 0, 1, 90);

// A quaternion and its negation describe the same attitude, so the sign has to be settled before
// the angle is taken. For 200° about x, w = cos 100° is negative; flipping all four signs gives
// 160° about −x, hence -160. An all-zero reference has no direction to normalise and counts as
// identity. Inputs are scaled to unit length first, so doubling the sample or passing {0, 0, 0, 5}
// changes nothing. In the last case 30° seen from −20° is 50°.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelativeRotation,
    testing::Values(
        RelativeCase{"identity", HeadQuaternion::identity(), HeadQuaternion::identity(), {0, 0, 0}},
        RelativeCase{"quarterTurnAboutZ", kTurn90, HeadQuaternion::identity(), {0, 0, 90}},
        RelativeCase{"negatedIsSameAttitude", {-kTurn90.x, -kTurn90.y, -kTurn90.z, -kTurn90.w},
                     HeadQuaternion::identity(), {0, 0, 90}},
        RelativeCase{"overHalfTurnComesOutShortWay", rotation(1, 0, 0, 200), HeadQuaternion::identity(),
                     {-160, 0, 0}},
        RelativeCase{"zeroReferenceIsIdentity", kTurn90, {0, 0, 0, 0}, {0, 0, 90}},
        RelativeCase{"unnormalisedInputs", {0, 0, 2 * kTurn90.z, 2 * kTurn90.w}, {0, 0, 0, 5}, {0, 0, 90}},
        RelativeCase{"relativeToTurnedReference", rotation(0, 0, 1, 30), rotation(0, 0, 1, -20), {0, 0, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AirPodsCalibrationProfile, DefaultMatrixMapsRotationVector) {
    // A vector with only its third entry set reads out the matrix's third column times 10, so that
    // column is 0.9527, 0.1634, -0.1949.
    const auto angles = AirPodsCalibrationProfile::defaultProfile().headAngles({0, 0, 10});
    expectVector(angles, {9.527, 1.634, -1.949}, 1e-12);
}

TEST(AirPodsCalibrationProfile, DefaultValues) {
    const auto& p = AirPodsCalibrationProfile::defaultProfile();
    // The shared default and a freshly constructed profile must agree, since the fallback is
    // compared with the former and new profiles start as the latter.
    EXPECT_EQ(p, AirPodsCalibrationProfile{});
    EXPECT_EQ(p.pitchUpPeakDeg, 24);
    EXPECT_EQ(p.pitchDownPeakDeg, 26);
    EXPECT_EQ(p.yawPeakDeg, 30);
    EXPECT_EQ(p.rollPeakDeg, 25);
    EXPECT_TRUE(p.mirroredFollow);
    EXPECT_FALSE(p.pitchFlippedFollow);
    EXPECT_FALSE(p.calibratedAtMillis);
    EXPECT_FALSE(p.neutralQuaternion);
}

TEST(AirPodsCalibrationProfile, MisshapenMatrixMapsWithDefaultButIsKept) {
    AirPodsCalibrationProfile p;
    // The second row is one entry short. headAngles() then works with the default matrix, while
    // the stored field stays as it was, which the size check below confirms.
    p.inverseAxisMatrix = {{1, 0, 0}, {0, 1}, {0, 0, 1}};
    expectVector(p.headAngles({0, 0, 10}), {9.527, 1.634, -1.949}, 1e-12);
    EXPECT_EQ(p.inverseAxisMatrix[1].size(), 2u);

    // A well-formed matrix is used as given, row times vector: (1, 2, 3) becomes (3, 1, 2). The
    // matrix is not symmetric, so reading it by columns would give (2, 3, 1) and fail.
    p.inverseAxisMatrix = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    expectVector(p.headAngles({1, 2, 3}), {3, 1, 2});
}

// A complete stored profile without the two optional keys. Its peaks and flags all differ from the
// defaults, so a value that was read cannot be mistaken for a defaulted one. The extra key must be
// ignored by decoding.
nlohmann::json storedProfile() {
    return nlohmann::json::parse(R"({
        "inverseAxisMatrix": [[0,0,1],[1,0,0],[0,1,0]],
        "pitchUpPeakDeg": 20, "pitchDownPeakDeg": 22, "yawPeakDeg": 35, "rollPeakDeg": 18,
        "mirroredFollow": false, "pitchFlippedFollow": true, "somethingNew": [1,2]
    })");
}

TEST(AirPodsCalibrationProfile, DecodesWithoutOptionalKeys) {
    const auto p = AirPodsCalibrationProfile::fromJson(storedProfile());
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->calibratedAtMillis);
    EXPECT_FALSE(p->neutralQuaternion);
    EXPECT_EQ(p->yawPeakDeg, 35);
    EXPECT_FALSE(p->mirroredFollow);
    EXPECT_TRUE(p->pitchFlippedFollow);
}

TEST(AirPodsCalibrationProfile, CalibratedAtZeroIsTheEpochAndRoundTrips) {
    auto json = storedProfile();
    // Zero is a real time here, not a sign for "never calibrated", so presence has to be judged by
    // the key and not by the value.
    json["calibratedAt"] = 0;
    json["neutralQuaternion"] = {{"x", 0.1}, {"y", 0.2}, {"z", 0.3}, {"w", 0.9}};
    const auto p = AirPodsCalibrationProfile::fromJson(json);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->calibratedAtMillis, 0);
    EXPECT_EQ(p->neutralQuaternion, (HeadQuaternion{0.1, 0.2, 0.3, 0.9}));  // not normalised
    const auto again = AirPodsCalibrationProfile::fromJson(p->toJson());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *p);
}

TEST(AirPodsCalibrationProfile, EncodingLeavesOutAbsentOptionals) {
    const auto json = AirPodsCalibrationProfile{}.toJson();
    EXPECT_FALSE(json.contains("calibratedAt"));
    EXPECT_FALSE(json.contains("neutralQuaternion"));
    // The matrix, four peaks and two flags make seven keys; the absent optionals are omitted, not
    // written as null.
    EXPECT_EQ(json.size(), 7u);
    EXPECT_EQ(json["inverseAxisMatrix"][0][2], 0.9527);
}

struct BadStoredCase {
    const char* name;
    const char* key;
    nlohmann::json value;  // null: the key is removed
};

class UndecodableProfile : public testing::TestWithParam<BadStoredCase> {};

// Whatever is stored, loading gives a whole profile, never a partly defaulted one and
// never an exception.
TEST_P(UndecodableProfile, LoadsTheWholeDefault) {
    auto json = storedProfile();
    const auto& c = GetParam();
    if (c.value.is_null()) json.erase(c.key);
    else json[c.key] = c.value;
    // Decoding refuses the profile as a whole, and load() turns that refusal into the default.
    // Since storedProfile() differs from the default throughout, any field kept from it would
    // break the second comparison.
    EXPECT_FALSE(AirPodsCalibrationProfile::fromJson(json));
    MemoryDefaults defaults;
    defaults.set(AirPodsCalibrationProfile::kDefaultsKey, json);
    EXPECT_EQ(AirPodsCalibrationProfile::load(defaults), AirPodsCalibrationProfile::defaultProfile());
}

// Optional keys may be missing, but once present they must be well formed: a bad date or
// quaternion refuses the whole profile. Types are not converted, so "30" is no number and 1 is no
// flag. The date 1e300 is a valid JSON number that no 64-bit integer can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, UndecodableProfile,
    testing::Values(BadStoredCase{"missingRollPeak", "rollPeakDeg", nullptr},
                    BadStoredCase{"missingMatrix", "inverseAxisMatrix", nullptr},
                    BadStoredCase{"missingMirrored", "mirroredFollow", nullptr},
                    BadStoredCase{"peakAsString", "yawPeakDeg", "30"},
                    BadStoredCase{"flagAsNumber", "mirroredFollow", 1},
                    BadStoredCase{"matrixOfStrings", "inverseAxisMatrix", nlohmann::json::array({{"a"}})},
                    BadStoredCase{"matrixFlat", "inverseAxisMatrix", nlohmann::json::array({1, 2, 3})},
                    BadStoredCase{"dateAsString", "calibratedAt", "2024-01-01"},
                    BadStoredCase{"dateBeyondAnyCalendar", "calibratedAt", 1e300},
                    BadStoredCase{"quaternionMissingW", "neutralQuaternion", {{"x", 0}, {"y", 0}, {"z", 0}}},
                    BadStoredCase{"quaternionAsArray", "neutralQuaternion", nlohmann::json::array({0, 0, 0, 1})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AirPodsCalibrationProfile, AnyMatrixShapeDecodes) {
    auto json = storedProfile();
    // Decoding checks that the rows hold numbers, not how many there are; the 3×3 shape matters
    // only once headAngles() uses the matrix.
    json["inverseAxisMatrix"] = nlohmann::json::array({nlohmann::json::array(), {1, 2, 3, 4}});
    const auto p = AirPodsCalibrationProfile::fromJson(json);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->inverseAxisMatrix.size(), 2u);
}

TEST(AirPodsCalibrationProfile, LoadReadsStoredProfileOrDefault) {
    MemoryDefaults defaults;
    EXPECT_EQ(AirPodsCalibrationProfile::load(defaults), AirPodsCalibrationProfile::defaultProfile());
    // The key is spelt out here instead of taken from kDefaultsKey. Changing the constant would
    // orphan profiles already stored, and the last check would then read 30 instead of 35.
    defaults.set("airpods.calibration.v1", "not a profile");
    EXPECT_EQ(AirPodsCalibrationProfile::load(defaults), AirPodsCalibrationProfile::defaultProfile());
    defaults.set("airpods.calibration.v1", storedProfile());
    EXPECT_EQ(AirPodsCalibrationProfile::load(defaults).yawPeakDeg, 35);
}

TEST(AirPodsCalibrationProfile, NullOptionalsReadAsAbsent) {
    auto json = storedProfile();
    // An explicit null equals a missing key for these two, unlike a value of the wrong type.
    json["calibratedAt"] = nullptr;
    json["neutralQuaternion"] = nullptr;
    const auto p = AirPodsCalibrationProfile::fromJson(json);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->calibratedAtMillis);
    EXPECT_FALSE(p->neutralQuaternion);
}

}  // namespace
}  // namespace nappaw
