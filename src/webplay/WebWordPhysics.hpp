#pragma once
// The two closed-form animations of a word knocked off the page: the drop (the word slides,
// falls, bounces, fades, and later fades back in while its cover patch fades out) and the
// swat (a damped shake). Pure functions of the time since the effect started; the runtime
// samples them every frame and stops when a sample is done. No allocation.

namespace nappaw {

struct WebWordDropSample {
    double offsetX = 0;  // points from the word's place
    double offsetY = 0;  // y grows downward
    double angleDegrees = 0;
    double opacity = 1;       // of the word image
    double coverOpacity = 1;  // of the patch over the word's place
    bool isDone = false;

    friend bool operator==(const WebWordDropSample&, const WebWordDropSample&) = default;
};

struct WebWordSwatSample {
    double offsetX = 0;
    double offsetY = 0;
    double angleDegrees = 0;
    bool isDone = false;

    friend bool operator==(const WebWordSwatSample&, const WebWordSwatSample&) = default;
};

namespace WebWordDropPhysics {

inline constexpr double kSlideSeconds = 0.28;
inline constexpr double kSlideDistance = 28;
inline constexpr double kSlideTiltDegrees = 4;
inline constexpr double kSlideEaseExponent = 2.2;
inline constexpr double kFallSeconds = 0.92;
inline constexpr double kFallEndSeconds = kSlideSeconds + kFallSeconds;  // 1.2
inline constexpr double kGravity = 1150;       // pt/s^2
inline constexpr double kDriftSpeed = 68;      // pt/s during the fall
inline constexpr double kLeastDropHeight = 24;
inline constexpr double kBounceFactor = 0.28;  // of the impact speed
inline constexpr double kFadeOutStart = 0.506;  // into the fall
inline constexpr double kFadeOutSeconds = 0.414;
inline constexpr double kLeastRestoreDelay = 2;
inline constexpr double kMostRestoreDelay = 4;
inline constexpr double kFadeInSeconds = 0.35;

// directionX: its sign gives the direction (0 and above: right); bounceDropY: how far below
// its place the word lands (at least 24); restoreDelay: seconds away (clamped to 2...4).
WebWordDropSample sample(double elapsed, double directionX, double bounceDropY, double restoreDelay);
// clamp(restoreDelay, 2, 4) + 1.2 + 0.35; NaN delay: 5.55.
double totalDuration(double restoreDelay);
// max(lead, 0) + totalDuration(restoreDelay) + max(trail, 0).
double totalDuration(double leadSeconds, double restoreDelay, double trailSeconds);

}  // namespace WebWordDropPhysics

namespace WebWordSwatPhysics {

inline constexpr double kSwatSeconds = 0.48;
inline constexpr double kDecayRate = 6.2;
inline constexpr double kHalfWaves = 3.5;
inline constexpr double kSwayX = 5;
inline constexpr double kSwayY = 2;
inline constexpr double kMostTiltDegrees = 8;
inline constexpr double kBackswingTiltFactor = 0.72;
inline constexpr double kLeastIntensity = 0.25;
inline constexpr double kMostIntensity = 1;
inline constexpr double kComboSpacingSeconds = 0.34;
inline constexpr int kMostComboSwats = 3;

WebWordSwatSample sample(double elapsed, double directionX, double intensity);
// Intensity of swat k of a combo: min(0.72 + 0.14 k, 1).
double comboIntensity(int swatIndex);
// 0.48 + 0.34 x (min(max(n, 1), 3) - 1).
double totalDuration(int swatCount);

}  // namespace WebWordSwatPhysics

}  // namespace nappaw
