/*
 * Builds the fixed poses by overwriting fields of a default Pose or of another pose made here.
 * Heights are negative upwards: planted paws lie near -9.5 and the seated head at -168. standL,
 * crouch and fallAir start from standR, and scruffHeld from hang, so a number changed in a base
 * also reaches the poses that don't override it. The expression functions work on a copy and leave
 * the caller's pose as it was.
 */
#include "HubPoses.hpp"

namespace artgen::hub {

Pose sit() {
    Pose p;  // the defaults are the seated cat
    // Hip and chest are not set here, so a change to Pose's defaults moves the seated body while
    // this head and these paws stay put.
    p.head = {32, -168};
    p.turn = 0.35;
    p.fn = {{42, -9.5}, 0, 0, 1, 1};
    p.ff = {{56, -10.5}, 0, 0, 1, 1};
    p.hn = {{8, -9.5}, 0, 84, 1, 1};
    p.hf = {{20, -10.5}, 0, 84, 1, 1};
    p.tailBase = 150;
    p.tailA = 175;
    p.tailCurl = -185;
    p.tailSpan = 0.55;
    p.tailTip = -60;
    p.tailLen = 175;
    p.tailFlat = 0.55;
    p.tailFront = 1;
    return p;
}

Pose standR() {
    Pose p;
    p.hip = {-52, -104};
    p.hipR = 44;
    p.chest = {40, -110};
    p.chestR = 42;
    p.back = -4;
    p.belly = 2;
    p.head = {96, -160};
    p.turn = 0.55;
    // The second leg of each pair stands 14 further right and 1 higher than the first, which keeps
    // both visible in side view.
    p.fn = {{50, -9.5}, 0, 0, 1, 1};
    p.ff = {{64, -10.5}, 0, 0, 1, 1};
    p.hn = {{-50, -9.5}, 0, 16, 1, 1};
    p.hf = {{-36, -10.5}, 0, 16, 1, 1};
    p.haunch = 0;
    p.tailBase = 205;
    p.tailA = 215;
    p.tailCurl = 70;
    p.tailTip = 40;
    p.tailLen = 150;
    p.tailFront = 0;
    return p;
}

Pose standL() {
    Pose p = standR();
    // The coordinates stay those of standR; only the flag differs. Code that reads the head's x
    // gets 96 for both directions.
    p.mirror = 1;
    return p;
}

Pose loaf() {
    Pose p;
    p.hip = {-40, -48};
    p.hipR = 46;
    p.chest = {30, -50};
    p.chestR = 44;
    p.back = 6;
    p.head = {72, -104};
    p.turn = 0.32;
    p.eyeOpen = 0.82;
    // The last value of each leg falls from the standing 1 to about a third here, and to 0.2 in
    // curl().
    p.fn = {{62, -8}, 0, 0, 1, 0.35};
    p.ff = {{72, -8}, 0, 0, 1, 0.35};
    p.hn = {{-14, -8}, 0, 84, 1, 0.3};
    p.hf = {{-4, -8}, 0, 84, 1, 0.3};
    p.haunch = 0.6;
    p.tailBase = 150;
    p.tailA = 165;
    p.tailCurl = -170;
    p.tailSpan = 0.5;
    p.tailTip = -50;
    p.tailLen = 170;
    p.tailFlat = 0.4;
    p.tailFront = 1;
    return p;
}

Pose curl() {
    Pose p;
    p.hip = {-22, -54};
    p.hipR = 52;
    p.chest = {18, -44};
    p.chestR = 44;
    p.back = 12;
    p.head = {50, -60};
    p.headTilt = 26;
    p.turn = 0.22;
    p.pitch = -0.3;
    p.eyeOpen = 0;
    p.ears = 0.15;
    p.fn = {{64, -8}, 0, 0, 1, 0.2};
    p.ff = {{70, -8}, 0, 0, 1, 0.2};
    p.hn = {{-10, -8}, 0, 84, 1, 0.2};
    p.hf = {{0, -8}, 0, 84, 1, 0.2};
    p.haunch = 0.5;
    p.tailBase = 160;
    p.tailA = 160;
    p.tailCurl = -200;
    p.tailSpan = 0.6;
    p.tailTip = -10;
    p.tailLen = 200;
    p.tailFlat = 0.45;
    p.tailFront = 1;
    return p;
}

// Against standR the hip sinks by 38 and the chest by 50, so the front ends up lower than the
// rear. The radii, belly, tail length and tailFront are inherited.
Pose crouch() {
    Pose p = standR();
    p.hip = {-48, -66};
    p.chest = {42, -60};
    p.back = 6;
    p.head = {100, -104};
    p.turn = 0.62;
    p.pupil = 0.85;
    p.ears = -0.25;
    p.fn = {{70, -9.5}, 0, 0, 1, 1};
    p.ff = {{84, -10.5}, 0, 0, 1, 1};
    p.hn = {{-40, -9.5}, 0, 58, 1, 1};
    p.hf = {{-28, -10.5}, 0, 58, 1, 1};
    p.haunch = 0.35;
    p.tailBase = 190;
    p.tailA = 188;
    p.tailCurl = 18;
    p.tailTip = 24;
    return p;
}

Pose fallAir() {
    // Dropping: clear of the floor, the body tipped up on end, front legs spread and
    // reaching down ahead, hind legs stretched down, tail thrown up for balance, eyes
    // wide and ears back.
    Pose p = standR();
    p.hip = {-20, -148};
    p.hipR = 46;
    p.chest = {14, -212};
    p.chestR = 42;
    p.back = -4;
    p.belly = -2;
    p.head = {48, -266};
    p.headTilt = 10;
    p.turn = 0.4;
    p.pitch = -0.25;
    p.eyeOpen = 1.22;
    p.pupil = 0.28;
    p.gaze = {0.2, 0.6};
    p.ears = 0.6;
    p.mouth = 0.14;
    p.fn = {{50, -112}, 85, 0, 1, 1};
    p.ff = {{80, -128}, 70, 0, 1, 1};
    p.hn = {{22, -46}, 75, 0, 1, 1};
    p.hf = {{-62, -56}, 60, 40, 1, 1};
    p.haunch = 0.3;
    // The tail is set anew except for tailFront, which stays at standR's 0.
    p.tailBase = 195;
    p.tailA = 228;
    p.tailCurl = 60;
    p.tailTip = 50;
    p.tailLen = 165;
    p.fluff = 0.4;
    return p;
}

Pose hang() {
    // Hanging by the front paws: the body dangles straight under them, clear of the floor.
    Pose p;
    p.hip = {-6, -134};
    p.hipR = 44;
    p.chest = {8, -206};
    p.chestR = 40;
    p.head = {22, -250};
    p.turn = 0.2;
    p.pitch = 0.2;
    p.eyeOpen = 1.1;
    p.ears = 0.2;
    p.fn = {{88, -322}, -80, 0, 1, 1};
    p.ff = {{-48, -322}, -100, 0, 1, 1};
    p.reach = 1.45;
    // Hind legs hang apart, toes down: the near one a little forward, the far one back
    // and higher, so the two never merge into one.
    p.hn = {{16, -12}, 70, 12, 1, 1};
    p.hf = {{-26, -30}, 62, 30, 1, 1};
    p.haunch = 0.1;
    p.tailBase = 150;
    p.tailA = 115;
    p.tailCurl = -30;
    p.tailTip = -50;
    p.tailLen = 120;
    p.tailFront = 0;
    return p;
}

// Hip and chest radii, reach, haunch and tailFront come from hang(); pitch is put back to 0
// because hang() tilts it by 0.2.
Pose scruffHeld() {
    Pose p = hang();
    p.hip = {-4, -100};
    p.chest = {6, -172};
    p.head = {18, -226};
    p.headTilt = -4;
    p.turn = 0.25;
    p.pitch = 0;
    p.eyeOpen = 0.55;
    p.happy = 0.2;
    p.ears = 0.35;
    p.fn = {{30, -96}, 30, 0, 1, 1};
    p.ff = {{42, -100}, 30, 0, 1, 1};
    p.hn = {{-4, -9.5}, 25, 4, 1, 1};
    p.hf = {{10, -14}, 25, 4, 1, 1};
    p.tailBase = 120;
    p.tailA = 98;
    p.tailCurl = 25;
    p.tailTip = 30;
    p.tailLen = 96;
    return p;
}

Pose happyFace(Pose p) {
    p.eyeOpen = 0;
    p.happy = 1;
    p.blush = 0.7;
    // The tilt is relative, so curl()'s 26 becomes 20 and a second call would tilt the head by
    // another 6. The other fields are simply set.
    p.headTilt -= 6;
    return p;
}

// Leaves happy and blush alone, so a pose that went through happyFace() first keeps both.
Pose startled(Pose p) {
    p.eyeOpen = 1.25;
    p.pupil = 0.22;
    p.ears = 1.0;
    p.fluff = 0.8;
    p.mouth = 0.18;
    return p;
}

// Sets just the lids; applied after happyFace() it would replace that function's closed eyes.
Pose sleepy(Pose p, double lids) {
    p.eyeOpen = lids;
    return p;
}

}  // namespace artgen::hub
