#pragma once
// The cat's pose: every number the rig draws from. Units are movie pixels of the main
// library, y down, origin at the foot anchor on the floor line, the cat facing right.
// Poses interpolate field by field, so every field is a plain number.
#include <algorithm>
#include <cmath>

namespace artgen {

struct Vec {
    double x = 0;
    double y = 0;
    friend Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
    friend bool operator==(const Vec&, const Vec&) = default;
};

inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
inline Vec lerp(Vec a, Vec b, double t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }
inline double len(Vec v) { return std::hypot(v.x, v.y); }
inline constexpr double kPi = 3.14159265358979323846;
inline double rad(double deg) { return deg * kPi / 180.0; }
inline Vec polar(double deg, double r) { return {std::cos(rad(deg)) * r, std::sin(rad(deg)) * r}; }

struct Leg {
    Vec paw;             // paw centre
    double pawRot = 0;   // degrees, + tips the toes down
    double hock = 20;    // hind legs: metatarsus angle from vertical, + leans the hock back
    double knee = 1;     // bend direction and strength of the middle joint (front: elbow back)
    double show = 1;     // 0 tucks the leg away (loaf, curl)
    friend bool operator==(const Leg&, const Leg&) = default;
};

struct Pose {
    // Whole cat.
    Vec root;              // shift of everything (jumps, walk-in)
    double rot = 0;        // degrees about `pivot` (relative to root)
    Vec pivot{0, -90};
    double squash = 0;     // + flattens about the floor, − stretches (landing, take-off)
    double bodySX = 1;     // horizontal foreshortening of body, legs and tail (turns)
    double mirror = 0;     // ≥ 0.5 draws the cat facing left about the anchor

    // Body: two circles joined by a back and a belly line.
    Vec hip{-20, -64};
    double hipR = 56;
    Vec chest{22, -112};
    double chestR = 44;
    double back = 0;       // bulge of the back line, + up
    double belly = 0;      // sag of the belly line, + down
    double fluff = 0;      // startled puff, 0…1
    double breathe = 0;    // −1…1 chest swell

    // Head.
    Vec head{34, -176};
    double headTilt = 0;   // degrees, + tips the crown forward (clockwise)
    double turn = 0.35;    // −1 looks back … 0 faces the viewer … 1 full profile forward
    double pitch = 0;      // + looks up
    double ears = 0;       // + flattens sideways (airplane ears), − perks forward
    double earTwitchN = 0; // near ear flick, degrees
    double earTwitchF = 0; // far ear flick, degrees
    double eyeOpen = 1;    // 0 closed … 1 open … 1.25 wide
    double happy = 0;      // 1 draws closed eyes as smiling arcs
    Vec gaze;              // pupil shift, −1…1 each
    double pupil = 0.55;   // pupil width share, 0.2 slit … 1 round
    double mouth = 0;      // 0 closed … 1 wide open (yawn)
    double tongue = 0;     // 0…1 tongue out (groom)
    double blush = 0;      // cheek blush strength

    // Legs: front near/far, hind near/far.
    Leg fn{{40, -9}, 0, 0, 1, 1};
    Leg ff{{50, -9}, 0, 0, 1, 1};
    Leg hn{{6, -9}, 0, 84, 1, 1};
    Leg hf{{16, -9}, 0, 84, 1, 1};
    double haunch = 1;     // sitting thigh bulk, 0 standing … 1 seated
    double reach = 1;      // front leg length factor (reaching for the mouse)

    // Tail: base on the hip circle, then a tapered curve.
    double tailBase = 160; // angle on the hip circle, degrees (0 = +x, 90 = down)
    double tailA = 175;    // direction at the base, degrees
    double tailCurl = 80;  // turn along the whole length, degrees
    double tailTip = 40;   // extra turn near the tip, degrees
    double tailLen = 150;
    double tailSpan = 1;   // share of the length over which tailCurl turns
    double tailFlat = 0;   // 0…1 flattens the curve onto the floor (seen from the side)
    double tailWave = 0;   // amplitude of a travelling wave, degrees
    double tailPhase = 0;  // phase of that wave, radians
    double tailFront = 0;  // ≥ 0.5 draws the tail over the body

    friend bool operator==(const Pose&, const Pose&) = default;
};

inline Leg lerp(const Leg& a, const Leg& b, double t) {
    return {lerp(a.paw, b.paw, t), lerp(a.pawRot, b.pawRot, t), lerp(a.hock, b.hock, t),
            lerp(a.knee, b.knee, t), lerp(a.show, b.show, t)};
}

// Field-by-field blend; the two switches (mirror, tailFront) flip at the midpoint.
inline Pose lerp(const Pose& a, const Pose& b, double t) {
    if (t <= 0) return a;
    if (t >= 1) return b;
    Pose p;
    p.root = lerp(a.root, b.root, t);
    p.rot = lerp(a.rot, b.rot, t);
    p.pivot = lerp(a.pivot, b.pivot, t);
    p.squash = lerp(a.squash, b.squash, t);
    p.bodySX = lerp(a.bodySX, b.bodySX, t);
    p.mirror = t < 0.5 ? a.mirror : b.mirror;
    p.hip = lerp(a.hip, b.hip, t);
    p.hipR = lerp(a.hipR, b.hipR, t);
    p.chest = lerp(a.chest, b.chest, t);
    p.chestR = lerp(a.chestR, b.chestR, t);
    p.back = lerp(a.back, b.back, t);
    p.belly = lerp(a.belly, b.belly, t);
    p.fluff = lerp(a.fluff, b.fluff, t);
    p.breathe = lerp(a.breathe, b.breathe, t);
    p.head = lerp(a.head, b.head, t);
    p.headTilt = lerp(a.headTilt, b.headTilt, t);
    p.turn = lerp(a.turn, b.turn, t);
    p.pitch = lerp(a.pitch, b.pitch, t);
    p.ears = lerp(a.ears, b.ears, t);
    p.earTwitchN = lerp(a.earTwitchN, b.earTwitchN, t);
    p.earTwitchF = lerp(a.earTwitchF, b.earTwitchF, t);
    p.eyeOpen = lerp(a.eyeOpen, b.eyeOpen, t);
    p.happy = lerp(a.happy, b.happy, t);
    p.gaze = lerp(a.gaze, b.gaze, t);
    p.pupil = lerp(a.pupil, b.pupil, t);
    p.mouth = lerp(a.mouth, b.mouth, t);
    p.tongue = lerp(a.tongue, b.tongue, t);
    p.blush = lerp(a.blush, b.blush, t);
    p.fn = lerp(a.fn, b.fn, t);
    p.ff = lerp(a.ff, b.ff, t);
    p.hn = lerp(a.hn, b.hn, t);
    p.hf = lerp(a.hf, b.hf, t);
    p.haunch = lerp(a.haunch, b.haunch, t);
    p.reach = lerp(a.reach, b.reach, t);
    p.tailBase = lerp(a.tailBase, b.tailBase, t);
    p.tailA = lerp(a.tailA, b.tailA, t);
    p.tailCurl = lerp(a.tailCurl, b.tailCurl, t);
    p.tailTip = lerp(a.tailTip, b.tailTip, t);
    p.tailLen = lerp(a.tailLen, b.tailLen, t);
    p.tailSpan = lerp(a.tailSpan, b.tailSpan, t);
    p.tailFlat = lerp(a.tailFlat, b.tailFlat, t);
    p.tailWave = lerp(a.tailWave, b.tailWave, t);
    p.tailPhase = lerp(a.tailPhase, b.tailPhase, t);
    p.tailFront = t < 0.5 ? a.tailFront : b.tailFront;
    return p;
}

// Easing curves for keyframes.
enum class Ease { linear, inOut, in, out, back, hold };

inline double ease(Ease e, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (e) {
    case Ease::linear: return t;
    case Ease::inOut: return t * t * (3 - 2 * t);
    case Ease::in: return t * t;
    case Ease::out: return 1 - (1 - t) * (1 - t);
    case Ease::back: {
        // Overshoots a little and settles: weight at the end of a move.
        const double s = 1.4;
        const double u = t - 1;
        return 1 + u * u * ((s + 1) * u + s);
    }
    case Ease::hold: return t < 1 ? 0 : 1;
    }
    return t;
}

}  // namespace artgen
