#pragma once
// The soft-body deformation of the drawn pet for one frame. Producers fill it each frame;
// skins read the fields they support. All doubles are unitless factors, 0 = none.
namespace nappaw {

struct JellyFrame {
    double squash = 0;  // positive squashes, negative stretches
    double lean = 0;
    double bulge = 0;
    double sway = 0;  // sideways offset, in pet sizes
    double lift = 0;  // vertical offset, in pet sizes
    double faceLagX = 0;
    double faceLagY = 0;
    double breath = 0;
    bool isHeld = false;

    // Every number 0, not held: previews, hit testing, reduce motion.
    static const JellyFrame& rest();

    // The cursor-gaze frame for a gaze vector: the rest frame for (0, 0); otherwise the face
    // lags by 0.035·|x| sideways (never negative) and 0.045·y vertically.
    static JellyFrame cursorGaze(double gazeX, double gazeY);

    // Floating-point equality per field: a frame holding NaN equals nothing, itself included.
    friend bool operator==(const JellyFrame&, const JellyFrame&) = default;
};

}  // namespace nappaw
