// The choreography of every clip of the main and v5 libraries. Each clip is a pose per
// frame; the manifest fields that describe motion (walk tracks, jump offsets, frames of
// lift-off and touchdown) are measured here from the same poses. The web play's clips are
// in WebPlayClips.cpp.
#include <cmath>

#include "ClipKit.hpp"
#include "Clips.hpp"
#include "HubPoses.hpp"
#include "Motion.hpp"

namespace artgen {
namespace {

using nlohmann::json;

// ---------------------------------------------------------------- seated idles and acts

ClipSpec idleSitA() {
    // The sit pose s is both the rest the timeline returns to and the exact pose of frames 0, 75
    // and 149. A change to hub::sit() therefore reaches the seated clips together, and their joins
    // keep matching.
    const Pose s = hub::sit();
    Timeline t;
    Pose blinkPose = s;
    blinkPose.eyeOpen = 0.04;
    blinkPose.happy = 0.35;
    blinkPose.headTilt = -5;
    blinkPose.blush = 0.25;
    t.key(0, s).key(18, s).key(40, blinkPose).hold(58).key(72, s).key(149, s);
    // This list, the map given to locked() below and the "exits" field have to agree. The list
    // fades the added motion around a frame, locked() then puts the exact sit pose there, and an
    // exit lets the clip be left at it. If a frame stood in the map alone, the extra motion would
    // cut to the pose instead of easing into it.
    const std::vector<int> locks{0, 75, 149};
    auto fn = [=](int f) {
        Pose p = t.at(f);
        const double w = lockWindow(f, locks);
        addLife(p, f, w);
        p.earTwitchN += 20 * pulse(f, 98, 5) * w;
        p.tailTip += 34 * pulse(f, 116, 16) * w;
        p.headTilt += 6 * pulse(f, 130, 14) * w;
        return p;
    };
    // With 150 frames the last index is 149, which is why 149 turns up as the last key, the last
    // lock and the last exit. Changing the length means changing all of them.
    ClipSpec c = make("idle.sit.a", "raz77_slowblink", Library::v5, 150, locked(fn, {{0, s}, {75, s}, {149, s}}));
    hubs(c, kSit, kSit);
    c.fields["exits"] = {75, 149};
    c.fields["endsInSit"] = true;
    c.tierA = true;
    c.sheetFrames = {0, 30, 48, 98, 116, 149};
    return c;
}

// Looks to the front, returns to rest at 72, then glances up and aside. The rest between the two
// looks surrounds the lock at 75, so the clip can end halfway as well as at 149.
ClipSpec idleSitB() {
    const Pose s = hub::sit();
    Pose front = s;
    front.turn = 0.02;
    front.pitch = 0.05;
    Pose up = s;
    up.turn = 0.6;
    up.pitch = 0.35;
    up.gaze = {0.5, -0.6};
    up.headTilt = 4;
    Timeline t;
    t.key(0, s).key(34, front).hold(54).key(72, s).key(100, up).hold(118).key(146, s).key(149, s);
    const std::vector<int> locks{0, 75, 149};
    auto fn = [=](int f) {
        Pose p = t.at(f);
        const double w = lockWindow(f, locks);
        addLife(p, f, w);
        // The blink multiplies the opening the pose already has, and lerp sets how much of it
        // counts: at w 0 the factor is 1 and the eye stays as keyed, at w 1 the blink acts in
        // full. A blink near a lock thus cannot change the locked pose.
        p.eyeOpen *= lerp(1, blink(f, 46), w);
        p.eyeOpen *= lerp(1, blink(f, 110), w);
        return p;
    };
    ClipSpec c = make("idle.sit.b", "raz77_idle_sit_b", Library::v5, 150, locked(fn, {{0, s}, {75, s}, {149, s}}));
    hubs(c, kSit, kSit);
    c.fields["exits"] = {75, 149};
    c.fields["endsInSit"] = true;
    c.tierA = true;
    c.sheetFrames = {0, 40, 75, 108, 149};
    return c;
}

// Has no timeline: the clip is the sit pose plus tail, ear and idle motion, all scaled by one
// weight between the two locked ends.
ClipSpec idleSitTail() {
    const Pose s = hub::sit();
    auto fn = [=](int f) {
        Pose p = s;
        const double w = lockWindow(f, {0, 89}, 16);
        p.tailWave = 24 * w;
        // The period of 44.5 frames fits the length: frame 89 is exactly two turns on (89 / 44.5 =
        // 2), so phase and sine end where they began. With another frame count the period has to
        // change too.
        p.tailPhase = 2 * kPi * f / 44.5;
        p.tailTip += 20 * std::sin(2 * kPi * f / 44.5) * w;
        p.earTwitchF += 14 * pulse(f, 40, 5) * w;
        addLife(p, f, w, 150, 0);
        return p;
    };
    ClipSpec c = make("idle.sitTail", "raz77_idle_sittail", Library::v5, 90, locked(fn, {{0, s}, {89, s}}));
    hubs(c, kSit, kSit);
    // Braces round a single number still make a JSON array of one element, so "exits" has the same
    // shape here as in clips with several exits.
    c.fields["exits"] = {89};
    c.fields["endsInSit"] = true;
    c.tierA = true;
    c.sheetFrames = {0, 22, 44, 66, 89};
    return c;
}

// Two grooming bouts with a full return to sit at 104 between them: first licking and wiping with
// a raised paw, then bending down to the chest. That return is what makes 104 usable as an exit.
ClipSpec actGroom() {
    const Pose s = hub::sit();
    Pose lick = s;
    lick.fn.paw = {52, -128};
    lick.fn.pawRot = -70;
    lick.head = {32, -166};
    lick.headTilt = 12;
    lick.turn = 0.45;
    lick.pitch = -0.1;
    lick.eyeOpen = 0.25;
    Pose wipe = lick;
    wipe.fn.paw = {46, -182};
    wipe.fn.pawRot = -105;
    wipe.headTilt = 24;
    wipe.eyeOpen = 0.05;
    Pose chest = s;
    chest.head = {42, -150};
    chest.headTilt = 30;
    chest.pitch = -0.4;
    chest.eyeOpen = 0.2;
    chest.chest = {26, -108};
    Timeline t;
    t.key(0, s).key(22, lick).hold(52).key(64, wipe).hold(74).key(86, lick).key(104, s);
    t.key(124, chest).hold(176).key(199, s);
    const std::vector<int> locks{0, 104, 199};
    auto fn = [=](int f) {
        Pose p = t.at(f);
        const double w = lockWindow(f, locks, 18);
        addLife(p, f, w);
        // The two bumps cover the paw lick round frame 40 and the chest lick round frame 150. The
        // sum is capped at 1 where it is used, so the tongue and the nod keep their full size as a
        // limit even if the bumps are moved until they overlap.
        const double lickEnv = pulse(f, 40, 16) + pulse(f, 150, 30);
        // The tongue shows during the positive half of a 14-frame sine and is held at 0 in the
        // other half. The head moves on the same sine, and since y grows downwards it dips while
        // the tongue is out: at frame 45.5 the sine is 1, at 52.5 it is -1 and the tongue is in.
        p.tongue = std::max(0.0, std::sin(2 * kPi * f / 14)) * std::min(lickEnv, 1.0) * w;
        p.head.y += 3 * std::sin(2 * kPi * f / 14) * std::min(lickEnv, 1.0) * w;
        // The rocking is centred on frame 69, the middle of the wipe hold from 64 to 74, so the
        // head rubs against the raised paw and not during the licks.
        p.headTilt += 7 * std::sin(2 * kPi * f / 20) * pulse(f, 69, 9) * w;
        return p;
    };
    ClipSpec c = make("act.groom", "raz77_act_groom", Library::v5, 200, locked(fn, {{0, s}, {104, s}, {199, s}}));
    hubs(c, kSit, kSit);
    c.fields["exits"] = {104, 199};
    c.fields["endsInSit"] = true;
    c.tierA = true;
    c.sheetFrames = {0, 30, 69, 104, 150, 199};
    return c;
}

// Two bouts of kneading, each keyed into and out of the same relaxed pose, with a locked sit at
// 100 between them. The paw presses are not keyed but added by a sine in the pose function.
ClipSpec actKnead() {
    const Pose s = hub::sit();
    Pose kn = s;
    kn.eyeOpen = 0.22;
    kn.happy = 0.6;
    kn.blush = 0.45;
    kn.headTilt = -5;
    kn.chest = {26, -110};
    Timeline t;
    t.key(0, s).key(18, kn).hold(82).key(100, s).key(118, kn).hold(182).key(199, s);
    const std::vector<int> locks{0, 100, 199};
    auto fn = [=](int f) {
        Pose p = t.at(f);
        const double w = lockWindow(f, locks, 20);
        addLife(p, f, w, 60);
        // One sine drives both paws: its positive half lifts fn, its negative half ff, so the two
        // are never up together. At frame 9 it is 1 and fn is at the top of its lift, up to 15
        // units; at 27 it is -1 and ff is. The sheet frames 9, 27 and 63 show these peaks.
        const double a = std::sin(2 * kPi * f / 36);
        p.fn.paw.y -= 15 * std::max(0.0, a) * w;
        p.fn.paw.x += 4 * std::max(0.0, a) * w;
        p.fn.pawRot += 12 * std::max(0.0, a) * w;
        p.ff.paw.y -= 15 * std::max(0.0, -a) * w;
        p.ff.paw.x += 4 * std::max(0.0, -a) * w;
        p.ff.pawRot += 12 * std::max(0.0, -a) * w;
        // The chest moves at half the paw period, 18 frames against 36, so it goes up and down
        // once for each paw's press. The 0.6 radians on the next line let the head run about 1.7
        // frames ahead of the chest, which keeps the two from moving as one block.
        p.chest.y += 2.5 * std::sin(2 * kPi * f / 18) * w;
        p.head.y += 2 * std::sin(2 * kPi * f / 18 + 0.6) * w;
        return p;
    };
    ClipSpec c = make("act.knead", "raz77_knead", Library::v5, 200, locked(fn, {{0, s}, {100, s}, {199, s}}));
    hubs(c, kSit, kSit);
    c.fields["exits"] = {100, 199};
    c.fields["endsInSit"] = true;
    c.tierA = true;
    c.sheetFrames = {0, 9, 27, 63, 100, 199};
    return c;
}

// A stretch leads into the wide yawn held from 64 to 100, followed by a sleepy pose with a shake
// of the head round 132. There is no return to sit in between, so frame 179 is the sole exit.
ClipSpec actYawn() {
    const Pose s = hub::sit();
    Pose stretch = s;
    stretch.chest = {24, -118};
    stretch.head = {28, -180};
    stretch.pitch = 0.45;
    stretch.headTilt = -14;
    stretch.eyeOpen = 0.3;
    Pose wide = stretch;
    wide.mouth = 1;
    wide.eyeOpen = 0;
    wide.ears = 0.45;
    wide.head = {26, -184};
    Pose after = s;
    after.eyeOpen = 0.35;
    after.mouth = 0.05;
    Timeline t;
    t.key(0, s).key(30, stretch).key(64, wide, Ease::out).hold(100).key(120, after).hold(150).key(179, s);
    auto fn = [=](int f) {
        Pose p = t.at(f);
        const double w = lockWindow(f, {0, 179}, 16);
        addLife(p, f, w);
        p.headTilt += 6 * std::sin(2 * kPi * f / 12) * pulse(f, 132, 10) * w;
        // Taking the larger value keeps a tongue that the timeline already shows; the lick at 150
        // can push it further out but not pull it in.
        p.tongue = std::max(p.tongue, pulse(f, 150, 8) * w);
        p.fluff += 0.25 * pulse(f, 80, 30) * w;
        return p;
    };
    ClipSpec c = make("act.yawn", "raz77_act_yawn", Library::v5, 180, locked(fn, {{0, s}, {179, s}}));
    hubs(c, kSit, kSit);
    c.fields["exits"] = {179};
    c.fields["endsInSit"] = true;
    c.tierA = true;
    c.sheetFrames = {0, 30, 64, 100, 132, 179};
    return c;
}

// A look to the left, then to the right and up. The sit pose is keyed at both 80 and 94, so the
// cat is already still when the locked exit at 94 arrives.
ClipSpec actLookaround() {
    const Pose s = hub::sit();
    Pose left = s;
    left.turn = -0.45;
    left.gaze = {-0.8, 0};
    left.headTilt = 5;
    Pose right = s;
    right.turn = 0.85;
    right.gaze = {0.9, -0.1};
    right.pitch = 0.1;
    Pose up = s;
    up.turn = 0.4;
    up.pitch = 0.45;
    up.gaze = {0.3, -0.8};
    up.headTilt = -6;
    Timeline t;
    t.key(0, s).key(26, left).hold(52).key(80, s).key(94, s).key(116, right).hold(134).key(156, up).hold(168).key(187, s);
    const std::vector<int> locks{0, 94, 187};
    auto fn = [=](int f) {
        Pose p = t.at(f);
        const double w = lockWindow(f, locks);
        addLife(p, f, w);
        p.eyeOpen *= lerp(1, blink(f, 62), w);
        p.earTwitchN += 16 * pulse(f, 120, 6) * w;
        p.earTwitchF += 16 * pulse(f, 40, 6) * w;
        return p;
    };
    ClipSpec c = make("act.lookaround", "raz77_lookaround", Library::v5, 188, locked(fn, {{0, s}, {94, s}, {187, s}}));
    hubs(c, kSit, kSit);
    c.fields["exits"] = {94, 187};
    c.fields["endsInSit"] = true;
    c.tierA = true;
    c.sheetFrames = {0, 40, 94, 125, 162, 187};
    return c;
}

// Two strikes with one paw: up at 34, down at 42, up again at 50, back near the floor at 60. The
// strike poses are built from the ready pose, so body, pupils and ears stay alert in between and
// the differences lie mostly in the paw.
ClipSpec actPat() {
    const Pose s = hub::sit();
    Pose ready = s;
    ready.chest = {30, -108};
    ready.head = {40, -166};
    ready.pupil = 0.95;
    ready.ears = -0.3;
    ready.hip = {-20, -66};
    ready.turn = 0.5;
    Pose strike = ready;
    strike.fn.paw = {126, -104};
    strike.fn.pawRot = -40;
    strike.chest = {34, -116};
    strike.head = {44, -172};
    strike.pitch = 0.3;
    Pose down = ready;
    down.fn.paw = {112, -34};
    down.fn.pawRot = 10;
    Pose strike2 = strike;
    strike2.fn.paw = {130, -90};
    Pose back = ready;
    back.fn.paw = {62, -26};
    Timeline t;
    // The sit pose is held for frames 0 to 14 and again for 72 to 89. The part between is
    // published as activeStart and activeEnd, and since both borders are locked to the sit pose a
    // player can start or stop there without a jump.
    t.key(0, s).key(14, s).key(26, ready).key(34, strike, Ease::out).key(42, down, Ease::in).key(50, strike2, Ease::out)
        .key(60, back).key(72, s).key(89, s);
    const std::vector<int> locks{0, 14, 72, 89};
    auto fn = [=](int f) {
        Pose p = t.at(f);
        const double w = lockWindow(f, locks, 8);
        addLife(p, f, w);
        // This blink at 80 has little room, 8 frames after the lock at 72 and 9 before the one at
        // 89. It therefore gets its own window with width 4 instead of the 8 used for the rest.
        p.eyeOpen *= lerp(1, blink(f, 80), lockWindow(f, locks, 4));
        // The tail bump is placed at frame 40 with a half-width of 20, between the locks at 14 and
        // 72, and so is not scaled by w. Moving or widening it would bring it into the locked
        // frames.
        p.tailWave += 12 * pulse(f, 40, 20);
        p.tailPhase = 2 * kPi * f / 20;
        return p;
    };
    ClipSpec c = make("act.pat", "raz77_pat", Library::v5, 90, locked(fn, {{0, s}, {14, s}, {72, s}, {89, s}}));
    hubs(c, kSit, kSit);
    c.fields["activeStart"] = 14;
    c.fields["activeEnd"] = 72;
    c.fields["exits"] = {14, 72, 89};
    c.fields["endsInSit"] = true;
    c.tierA = true;
    c.sheetFrames = {14, 26, 34, 42, 50, 72};
    return c;
}

ClipSpec actAirplane() {
    const Pose s = hub::sit();
    Pose jolt = hub::startled(s);
    jolt.root = {0, -10};
    jolt.back = 14;
    jolt.chest = {18, -116};
    jolt.tailBase = 185;
    jolt.tailA = 250;
    jolt.tailCurl = 40;
    jolt.tailSpan = 1;
    jolt.tailTip = 20;
    jolt.tailFlat = 0;
    jolt.tailLen = 150;
    jolt.tailFront = 0;
    // These two poses differ in tailFront alone. Keyed one frame apart they change the tail's
    // layer between two neighbouring frames, with no shape change that would draw the eye.
    const Pose tailBack = tailSweptBack(s, true);  // the layer swap is hidden here
    const Pose tailBackRear = tailSweptBack(s, false);
    Pose settle = hub::startled(tailBackRear);
    settle.fluff = 0.35;
    settle.ears = 0.75;
    settle.eyeOpen = 1.1;
    settle.pupil = 0.4;
    settle.mouth = 0;
    Pose relax = tailBack;
    relax.ears = 0.3;
    Timeline t;
    // The tail goes behind the body between frames 3 and 4 and comes back to the front between 112
    // and 113. The pose at 112 sets the ears to 0.3 as relax does, so again just the layer differs
    // across that step; changing one of the two without the other would show as a twitch.
    t.key(0, s).key(3, tailBack, Ease::linear).key(4, tailBackRear, Ease::linear).key(10, jolt, Ease::out).hold(62)
        .key(86, settle).key(112, [&] { Pose r = tailBackRear; r.ears = 0.3; return r; }())
        .key(113, relax, Ease::linear).key(149, s);
    auto fn = [=](int f) {
        Pose p = t.at(f);
        const double q = pulse(f, 36, 28);
        p.earTwitchN += 5 * std::sin(2 * kPi * f / 5) * q;
        p.earTwitchF += 5 * std::sin(2 * kPi * f / 5 + 1) * q;
        p.tailWave += 8 * q;
        p.tailPhase = 2 * kPi * f / 9;
        // With a period of 4 frames the whole-numbered frames meet the sine at 0, 1, 0 and -1, so
        // the body shivers by up to 1.2 units to either side of its place. The bump q limits this
        // to the time round the held jolt.
        p.root.x += 1.2 * std::sin(2 * kPi * f / 4) * q;
        return p;
    };
    ClipSpec c = make("act.airplane", "raz77_airplane", Library::v5, 150, locked(fn, {{0, s}, {149, s}}));
    hubs(c, kSit, kSit);
    c.fields["exits"] = {149};
    c.fields["endsInSit"] = true;
    c.tierA = true;
    c.sheetFrames = {0, 10, 40, 86, 120, 149};
    return c;
}

// ---------------------------------------------------------------- resting loops

ClipSpec idleLoaf() {
    // A loop built on one angle that makes a full turn over n - 1 frames. Whole multiples of it
    // come back to their start at frame 119, so the last frame equals the first and both can serve
    // as exits.
    const Pose l = hub::loaf();
    const int n = 120;
    auto fn = [=](int f) {
        Pose p = l;
        const double ph = 2 * kPi * f / (n - 1);
        p.breathe += std::sin(2 * ph) * 1.2;
        p.head.y += std::sin(2 * ph) * 0.8;
        p.tailWave = 6 * std::sin(ph);
        p.tailPhase = ph;
        // Weighting the blink by 0.95 leaves a slit: even where blink() gives 0 the factor is 1 -
        // 0.95 = 0.05 of the loaf's own eye opening.
        p.eyeOpen = l.eyeOpen * lerp(1, blink(f, 52, 10, 14, 12), 0.95);
        p.earTwitchN += 18 * pulse(f, 88, 5);
        return p;
    };
    ClipSpec c = make("idle.loaf", "raz77_idle_loaf", Library::v5, n, locked(fn, {{0, l}, {n - 1, l}}));
    hubs(c, kLoaf, kLoaf);
    c.fields["loop"] = true;
    c.fields["exits"] = {0, n - 1};
    c.tierA = true;
    c.sheetFrames = {0, 30, 52, 88, 119};
    return c;
}

// The sleeping loop breathes twice in 180 frames. It follows the same closing rule as the loaf:
// sines of whole multiples of ph, and ear and tail twitches placed well inside the loop.
ClipSpec idleCurl() {
    const Pose k = hub::curl();
    const int n = 180;
    auto fn = [=](int f) {
        Pose p = k;
        const double ph = 2 * kPi * f / (n - 1);
        // One breath value moves several parts together, so the curled body swells as a whole: at
        // b = 1 the hip rises 1.6 units and grows by 0.8 while the head is lifted by 0.8. Signs
        // are negative for y because up is negative.
        const double b = std::sin(2 * ph);
        p.breathe += b * 2.2;
        p.hip.y -= b * 1.6;
        p.hipR += b * 0.8;
        p.head.y -= b * 0.8;
        p.earTwitchF += 16 * pulse(f, 128, 5);
        p.tailTip += 18 * pulse(f, 70, 10);
        return p;
    };
    ClipSpec c = make("idle.curl", "raz77_idle_curl", Library::v5, n, locked(fn, {{0, k}, {n - 1, k}}));
    hubs(c, kCurl, kCurl);
    c.fields["loop"] = true;
    c.fields["exits"] = {0, n - 1};
    c.tierA = true;
    c.sheetFrames = {0, 45, 90, 128, 179};
    return c;
}

// The standing loop sways tail, head and eyes once per round and breathes twice. The tail phase
// runs at twice ph, which still ends on a whole number of turns at frame 119.
ClipSpec idleStand() {
    const Pose r = hub::standR();
    const int n = 120;
    auto fn = [=](int f) {
        Pose p = r;
        const double ph = 2 * kPi * f / (n - 1);
        p.breathe += std::sin(2 * ph) * 0.8;
        p.tailWave = 12 * std::sin(ph);
        p.tailPhase = 2 * ph;
        p.pitch += 0.12 * std::sin(ph);
        // The signs of pitch and gaze.y are opposite on purpose: a positive pitch raises the head,
        // while a gaze looks up with negative y. Head and eyes therefore look up and down
        // together.
        p.gaze = {0.3 * std::sin(ph), -0.2 * std::sin(ph)};
        p.eyeOpen *= blink(f, 66);
        return p;
    };
    ClipSpec c = make("idle.stand", "raz77_idle_stand", Library::v5, n, locked(fn, {{0, r}, {n - 1, r}}));
    hubs(c, kStandR, kStandR);
    c.fields["loop"] = true;
    c.fields["exits"] = {0, n - 1};
    c.tierA = true;
    c.sheetFrames = {0, 30, 60, 90, 119};
    return c;
}

// ---------------------------------------------------------------- posture transitions

ClipSpec sitToStandR() {
    const Pose s = hub::sit();
    const Pose r = hub::standR();
    Pose lean = tailSweptBack(s, true);
    lean.chest = {32, -112};
    lean.head = {50, -168};
    lean.hip = {-18, -68};
    lean.turn = 0.45;
    Pose leanRear = tailSweptBack(lean, false);
    Pose rise = tailSweptBack(r, false);
    rise.hip = {-36, -92};
    rise.hipR = 50;
    rise.haunch = 0.5;
    rise.chest = {38, -110};
    rise.head = {72, -166};
    rise.hn.hock = 50;
    rise.hf.hock = 50;
    rise.turn = 0.5;
    Pose near = r;
    near.chest = {44, -113};
    near.head = {100, -164};
    near.hip = {-50, -107};
    Timeline t;
    // Leaning forward comes first, with the tail swept back during it; the layer changes between
    // 30 and 31, before the body rises. leanRear is made from lean, so body and head do not move
    // in that step.
    t.key(0, s).key(30, lean).key(31, leanRear, Ease::linear).key(70, rise).key(106, near, Ease::out).key(138, r);
    PawSteps st;
    // An entry names the first and last frame of a step, where the paw comes down and how high it
    // is lifted. hn and hf need two steps each, with a stop at x -20 and -8 on the way. The final
    // targets are the paws of the stand and the last step ends at 120, so nothing jumps when frame
    // 138 is replaced by the locked pose.
    st.fn = {{40, 62, r.fn.paw, 10}};
    st.ff = {{50, 72, r.ff.paw, 10}};
    st.hn = {{62, 86, {-20, -9.5}, 10}, {90, 114, r.hn.paw, 12}};
    st.hf = {{72, 96, {-8, -10.5}, 10}, {98, 120, r.hf.paw, 12}};
    auto fn = [=](int f) { return withSteps(t.at(f), s, st, f); };
    ClipSpec c = make("tr.sitToStandR", "raz77_tr_sittostandr", Library::v5, 139, locked(fn, {{0, s}, {138, r}}));
    hubs(c, kSit, kStandR);
    c.fields["exits"] = {138};
    c.tierA = true;
    c.sheetFrames = {0, 30, 60, 86, 110, 138};
    return c;
}

// Sitting down from the right-facing stand, from frame `from` (the pose there given).
struct SitDown {
    // Both members count in frames of the clip they are used in, not from 0, so they are read with
    // the clip's own f.
    Timeline t;
    PawSteps st;
};

SitDown sitDownFrom(const Pose& start, double from, double to) {
    const Pose s = hub::sit();
    const double span = to - from;
    // All timing is given as a share of the span, so one recipe serves both lengths in use: 0 to
    // 89 from the right-facing stand and 19 to 89 after a turn. The share 0.35 is frame 31.15 in
    // the first and 43.5 in the second.
    auto at = [&](double u) { return from + u * span; };
    Pose lower = tailSweptBack(start, false);
    lower.hip = {-38, -86};
    lower.chest = {38, -112};
    lower.head = {82, -166};
    lower.haunch = 0.3;
    lower.hn.hock = 40;
    lower.hf.hock = 40;
    // The start pose may come from the middle of a turn with the body narrowed to 0.34. Setting
    // full width and no mirroring here opens the body out during the first third of the sit-down.
    lower.bodySX = 1;
    lower.mirror = 0;
    lower.turn = 0.5;
    Pose down = tailSweptBack(s, false);
    down.hip = {-24, -68};
    down.chest = {26, -112};
    down.head = {42, -170};
    down.turn = 0.4;
    Pose downFront = tailSweptBack(down, true);
    SitDown d;
    // down and downFront differ only in the tail's layer, and the shares 0.68 and 0.69 lie less
    // than a frame apart: 60.52 and 61.41 for a span of 89. A much longer span would stretch the
    // swap over several frames.
    d.t.key(from, start).key(at(0.35), lower).key(at(0.68), down).key(at(0.69), downFront, Ease::linear).key(to, s);
    // Steps and keys use the same shares, so paws and body stay in time at either length. The last
    // step ends at 0.9 of the span, leaving the paws planted while the body settles into the sit
    // pose.
    d.st.hn = {{at(0.15), at(0.42), {-20, -9.5}, 10}, {at(0.45), at(0.72), s.hn.paw, 8}};
    d.st.hf = {{at(0.22), at(0.5), {-6, -10.5}, 10}, {at(0.52), at(0.8), s.hf.paw, 8}};
    d.st.fn = {{at(0.6), at(0.84), s.fn.paw, 6}};
    d.st.ff = {{at(0.66), at(0.9), s.ff.paw, 6}};
    return d;
}

ClipSpec standRToSit() {
    const Pose r = hub::standR();
    const Pose s = hub::sit();
    // Starting at 0 and ending at 89 makes the recipe's first and last keys fall on the two locked
    // frames.
    SitDown d = sitDownFrom(r, 0, 89);
    auto fn = [=](int f) { return withSteps(d.t.at(f), r, d.st, f); };
    ClipSpec c = make("tr.standRToSit", "raz77_tr_standrtosit", Library::v5, 90, locked(fn, {{0, r}, {89, s}}));
    hubs(c, kStandR, kSit);
    c.fields["exits"] = {89};
    c.fields["endsInSit"] = true;
    c.tierA = true;
    c.sheetFrames = {0, 20, 40, 60, 75, 89};
    return c;
}

// A turn on the spot: the body narrows as the cat faces the viewer and opens out the
// other way. `toLeft` turns a right-facing pose into a left-facing one and back.
Pose narrowed(Pose p, double sx) {
    // Besides the width, head turn and gaze are set to the middle. The caller flips mirror at this
    // point, and a head turned to one side would snap to the other with it.
    p.bodySX = sx;
    p.turn = 0;
    p.gaze = {0, 0};
    return p;
}

// Joins half a turn to the sit-down recipe for right-facing poses. The turn narrows the
// left-facing stand, the facing flips at the narrowest moment, and sitDownFrom() takes over from
// there.
ClipSpec standLToSit() {
    const Pose l = hub::standL();
    const Pose s = hub::sit();
    Pose midL = narrowed(l, 0.34);
    Pose midR = midL;
    midR.mirror = 0;
    SitDown d = sitDownFrom(midR, 19, 89);
    Timeline turn;
    turn.key(0, l).key(18, midL, Ease::in);
    auto fn = [=](int f) {
        // Two separate timelines meet here: frame 18 still shows midL, frame 19 is the first key
        // of the sit-down, midR. Nothing is blended across the flip, so mirror never takes a value
        // between 1 and 0.
        if (f <= 18) {
            Pose p = turn.at(f);
            p.fn.paw.y -= 7 * pulse(f, 6, 5);
            p.hf.paw.y -= 7 * pulse(f, 9, 5);
            p.ff.paw.y -= 7 * pulse(f, 12, 5);
            p.hn.paw.y -= 7 * pulse(f, 15, 5);
            return p;
        }
        // The steps start out from midR, the pose the sit-down begins with, and not from the
        // clip's first pose l.
        return withSteps(d.t.at(f), midR, d.st, f);
    };
    ClipSpec c = make("tr.standLToSit", "raz77_tr_standltosit", Library::v5, 90, locked(fn, {{0, l}, {89, s}}));
    hubs(c, kStandL, kSit);
    c.fields["exits"] = {89};
    c.fields["endsInSit"] = true;
    c.tierA = true;
    c.sheetFrames = {0, 12, 19, 40, 65, 89};
    return c;
}

// Folds down in two stages, chest first, then the whole body. fn and ff are tucked in with a small
// lift; hn and hf have a lift of 0, so they slide along the floor under the body.
ClipSpec sitToLoaf() {
    const Pose s = hub::sit();
    const Pose l = hub::loaf();
    Pose lower = s;
    lower.chest = {30, -86};
    lower.head = {50, -142};
    lower.turn = 0.35;
    lower.fn.show = 0.9;
    lower.ff.show = 0.9;
    lower.tailLen = 180;
    lower.tailA = 175;
    Pose flat = l;
    flat.hip = {-32, -54};
    flat.chest = {30, -60};
    flat.head = {66, -114};
    flat.eyeOpen = 0.9;
    Timeline t;
    t.key(0, s).key(34, lower).key(64, flat).key(89, l);
    PawSteps st;
    st.fn = {{18, 44, l.fn.paw, 6}};
    st.ff = {{26, 52, l.ff.paw, 6}};
    st.hn = {{46, 72, l.hn.paw, 0}};
    st.hf = {{50, 76, l.hf.paw, 0}};
    auto fn = [=](int f) {
        Pose p = withSteps(t.at(f), s, st, f);
        p.eyeOpen *= blink(f, 76);
        return p;
    };
    ClipSpec c = make("tr.sitToLoaf", "raz77_sittoloaf", Library::v5, 90, locked(fn, {{0, s}, {89, l}}));
    hubs(c, kSit, kLoaf);
    c.fields["exits"] = {89};
    c.tierA = true;
    c.sheetFrames = {0, 20, 40, 60, 75, 89};
    return c;
}

ClipSpec loafToCurl() {
    const Pose l = hub::loaf();
    const Pose k = hub::curl();
    // The halfway blend is only a starting point: head, tilt and eyes are set by hand, and
    // tailFront is set to 1 so that the blend cannot leave the layer at a value in between.
    Pose mid = lerp(l, k, 0.5);
    mid.head = {66, -86};
    mid.headTilt = 14;
    mid.eyeOpen = 0.35;
    mid.tailFront = 1;
    Timeline t;
    t.key(0, l).key(42, mid).key(89, k);
    auto fn = [=](int f) {
        Pose p = t.at(f);
        // Besides the keyed opening, a ramp lowers the upper limit of the eyes from the loaf's
        // value at frame 20 to 0 at frame 70; at 45 it is half. The smaller value wins, so the
        // eyes are shut well before the curl is complete at 89.
        p.eyeOpen = std::min(p.eyeOpen, lerp(l.eyeOpen, 0.0, std::clamp((f - 20) / 50.0, 0.0, 1.0)));
        return p;
    };
    ClipSpec c = make("tr.loafToCurl", "raz77_tr_loaftocurl", Library::v5, 90, locked(fn, {{0, l}, {89, k}}));
    hubs(c, kLoaf, kCurl);
    c.fields["exits"] = {89};
    c.tierA = true;
    c.sheetFrames = {0, 20, 42, 65, 89};
    return c;
}

// Waking from the curl: the head comes up, a front stretch, then the cat sits up.
ClipSpec curlToSit() {
    const Pose k = hub::curl();
    const Pose s = hub::sit();
    Pose lift = k;
    lift.head = {60, -96};
    lift.headTilt = 2;
    lift.pitch = 0;
    lift.eyeOpen = 0.5;
    Pose stretch = k;
    stretch.hip = {-34, -84};
    stretch.hipR = 48;
    stretch.chest = {40, -64};
    stretch.back = -18;
    stretch.head = {92, -112};
    stretch.headTilt = -6;
    stretch.pitch = 0.25;
    stretch.turn = 0.4;
    stretch.mouth = 0.55;
    stretch.eyeOpen = 0;
    stretch.fn.show = 1;
    stretch.ff.show = 1;
    stretch.hn.show = 1;
    stretch.hf.show = 1;
    stretch.hn.hock = 30;
    stretch.hf.hock = 30;
    stretch.haunch = 0.2;
    // The sweep is applied after the other settings and writes just the tail's fields, so body and
    // legs stay as set above. Both this pose and up keep the tail in front, so this clip has no
    // layer swap to time.
    stretch = tailSweptBack(stretch, true);
    Pose up = tailSweptBack(s, true);
    up.chest = {26, -108};
    up.head = {38, -164};
    Timeline t;
    t.key(0, k).key(30, lift).key(66, stretch).hold(78).key(100, up).key(119, s);
    PawSteps st;
    // fn and ff first reach far forward for the stretch, then return to the sit. The return begins
    // at 80, just after the hold ends at 78. Moving the hold means moving these steps too, or the
    // paws would leave while the body is still stretched.
    st.fn = {{38, 62, {96, -9.5}, 8}, {80, 100, s.fn.paw, 8}};
    st.ff = {{44, 68, {108, -10.5}, 8}, {84, 104, s.ff.paw, 8}};
    st.hn = {{40, 64, {-36, -9.5}, 0}, {86, 106, s.hn.paw, 8}};
    st.hf = {{44, 68, {-24, -10.5}, 0}, {90, 110, s.hf.paw, 8}};
    auto fn = [=](int f) {
        Pose p = withSteps(t.at(f), k, st, f);
        p.eyeOpen *= blink(f, 38);
        return p;
    };
    ClipSpec c = make("tr.curlToSit", "raz77_tr_curltosit", Library::v5, 120, locked(fn, {{0, k}, {119, s}}));
    hubs(c, kCurl, kSit);
    c.fields["exits"] = {119};
    c.fields["endsInSit"] = true;
    c.tierA = true;
    c.sheetFrames = {0, 30, 66, 88, 104, 119};
    return c;
}

// Out of the loaf with a long front stretch, then up to sit.
ClipSpec loafToSit() {
    const Pose l = hub::loaf();
    const Pose s = hub::sit();
    // The tail is unwound in front of the body first and then put behind it, before the stretch
    // raises the hip. Near the end the same swap is done in reverse, between 158 and 159, because
    // the seated tail lies in front.
    Pose unwrap = tailSweptBack(l, true);
    unwrap.eyeOpen = 1;
    Pose unwrapRear = tailSweptBack(unwrap, false);
    Pose stretch = unwrapRear;
    stretch.hip = {-42, -96};
    stretch.hipR = 48;
    stretch.haunch = 0.1;
    stretch.chest = {48, -60};
    stretch.back = -22;
    stretch.head = {108, -100};
    stretch.pitch = 0.2;
    stretch.headTilt = -4;
    stretch.turn = 0.45;
    stretch.eyeOpen = 0.15;
    stretch.mouth = 0.25;
    stretch.fn.show = 1;
    stretch.ff.show = 1;
    stretch.hn.show = 1;
    stretch.hf.show = 1;
    stretch.hn.hock = 22;
    stretch.hf.hock = 22;
    // The sweep's tail values are replaced here, so the tail has a different shape in the long
    // stretch. tailFront stays 0 as taken over from unwrapRear.
    stretch.tailA = 225;
    stretch.tailCurl = 40;
    stretch.tailBase = 190;
    Pose release = stretch;
    release.mouth = 0;
    release.eyeOpen = 0.9;
    Pose up = tailSweptBack(s, false);
    up.chest = {28, -108};
    up.head = {40, -166};
    Pose upFront = tailSweptBack(up, true);
    Timeline t;
    t.key(0, l).key(18, unwrap).key(19, unwrapRear, Ease::linear).key(64, stretch).hold(102).key(116, release)
        .key(158, up).key(159, upFront, Ease::linear).key(190, s);
    PawSteps st;
    // The first steps reach forward into the stretch, the second ones start at 118, just after the
    // release pose at 116, and end on the sit's paws. The last lands at 172, 18 frames before the
    // locked end.
    st.fn = {{22, 56, {118, -9.5}, 6}, {118, 148, s.fn.paw, 8}};
    st.ff = {{28, 62, {132, -10.5}, 6}, {124, 154, s.ff.paw, 8}};
    st.hn = {{26, 50, {-44, -9.5}, 0}, {140, 166, s.hn.paw, 8}};
    st.hf = {{30, 54, {-32, -10.5}, 0}, {146, 172, s.hf.paw, 8}};
    auto fn = [=](int f) {
        Pose p = withSteps(t.at(f), l, st, f);
        const double q = pulse(f, 84, 18);
        // A tremble of the hip at the height of the stretch: up to 1.5 units with a period of 7
        // frames, centred on 84, close to the middle of the hold from 64 to 102.
        p.hip.y += 1.5 * std::sin(2 * kPi * f / 7) * q;
        p.tailWave += 10 * q;
        p.tailPhase = 2 * kPi * f / 30;
        return p;
    };
    ClipSpec c = make("tr.loafToSit", "raz77_tr_loaftosit", Library::v5, 191, locked(fn, {{0, l}, {190, s}}));
    hubs(c, kLoaf, kSit);
    c.fields["exits"] = {190};
    c.fields["endsInSit"] = true;
    c.tierA = true;
    c.sheetFrames = {0, 30, 64, 102, 140, 190};
    return c;
}

// The whole turn runs on one timeline. It speeds up towards the narrow pose and slows down after
// it, so the flip from midR to midL between 26 and 27 falls where the motion is quickest and the
// body thinnest.
ClipSpec turnR2L() {
    const Pose r = hub::standR();
    const Pose l = hub::standL();
    Pose midR = narrowed(r, 0.34);
    Pose midL = midR;
    midL.mirror = 1;
    Timeline t;
    t.key(0, r).key(26, midR, Ease::in).key(27, midL, Ease::linear).key(56, l, Ease::out);
    auto fn = [=](int f) {
        Pose p = t.at(f);
        // The paws are lifted in place, one after the other, two before the flip and two after it.
        // The bumps at 17 and 36 with a half-width of 6 keep the flip itself at 26 and 27 free of
        // raised paws.
        p.fn.paw.y -= 8 * pulse(f, 9, 6);
        p.hf.paw.y -= 8 * pulse(f, 17, 6);
        p.ff.paw.y -= 8 * pulse(f, 36, 6);
        p.hn.paw.y -= 8 * pulse(f, 44, 6);
        p.tailWave = 10 * pulse(f, 27, 20);
        p.tailPhase = 2 * kPi * f / 40;
        return p;
    };
    ClipSpec c = make("tr.turnR2L", "raz77_tr_turnr2l", Library::v5, 57, locked(fn, {{0, r}, {56, l}}));
    hubs(c, kStandR, kStandL);
    c.fields["exits"] = {56};
    c.tierA = true;
    c.sheetFrames = {0, 12, 26, 27, 42, 56};
    return c;
}

// Into the crouch from wherever `start` stands.
Timeline crouchFrom(const Pose& start, double from, double to) {
    // The start pose is expected to face right with the tail behind the body, as the callers
    // prepare it. The halfway pose sets both outright, so a start that differs would change side
    // or layer during the blend.
    const Pose k = hub::crouch();
    Pose half = lerp(start, k, 0.55);
    half.tailFront = 0;
    half.mirror = 0;
    // The width recovers faster than the rest of the pose, by 0.7 against 0.55. After a turn that
    // left it at 0.34 it is already 0.34 + 0.7 × 0.66 = 0.80 halfway through; an unturned start
    // with width 1 stays at 1.
    half.bodySX = lerp(start.bodySX, 1.0, 0.7);
    Timeline t;
    t.key(from, start).key(from + (to - from) * 0.5, half).key(to, k, Ease::out);
    return t;
}

ClipSpec sitToCrouch() {
    const Pose s = hub::sit();
    const Pose k = hub::crouch();
    // The tail has to be behind the body before crouchFrom() may take over, so a short timeline of
    // its own unwinds it and swaps its layer between 10 and 11.
    Pose unwrap = tailSweptBack(s, true);
    Pose rear = tailSweptBack(s, false);
    Timeline pre;
    pre.key(0, s).key(10, unwrap).key(11, rear, Ease::linear);
    const Timeline t = crouchFrom(rear, 11, 59);
    PawSteps st;
    st.fn = {{12, 32, k.fn.paw, 10}};
    st.ff = {{18, 38, k.ff.paw, 10}};
    st.hn = {{22, 46, k.hn.paw, 12}};
    st.hf = {{28, 52, k.hf.paw, 12}};
    auto fn = [=](int f) {
        // Frame 11 is the last key of one timeline and the first of the other, with the same pose
        // in both, so the change-over does not show. The steps begin at 12 and start out from the
        // sit's paws, which the tail sweep leaves untouched.
        Pose p = f <= 11 ? pre.at(f) : t.at(f);
        return withSteps(p, s, st, f);
    };
    ClipSpec c = make("tr.sitToCrouch", "raz77_tr_sittocrouch", Library::v5, 60, locked(fn, {{0, s}, {59, k}}));
    hubs(c, kSit, kCrouch);
    c.fields["exits"] = {59};
    c.tierA = true;
    c.sheetFrames = {0, 12, 24, 36, 48, 59};
    return c;
}

ClipSpec standRToCrouch() {
    const Pose r = hub::standR();
    const Pose k = hub::crouch();
    const Timeline t = crouchFrom(r, 0, 59);
    // The steps overlap but start one after the other, and the last one lands at 50, so the paws
    // stand still for the final 9 frames while the body sinks into the crouch.
    PawSteps st;
    st.fn = {{14, 34, k.fn.paw, 8}};
    st.ff = {{20, 40, k.ff.paw, 8}};
    st.hn = {{26, 46, k.hn.paw, 6}};
    st.hf = {{30, 50, k.hf.paw, 6}};
    auto fn = [=](int f) { return withSteps(t.at(f), r, st, f); };
    ClipSpec c = make("tr.standRToCrouch", "raz77_tr_standrtocrouch", Library::v5, 60, locked(fn, {{0, r}, {59, k}}));
    hubs(c, kStandR, kCrouch);
    c.fields["exits"] = {59};
    c.tierA = true;
    c.sheetFrames = {0, 15, 30, 45, 59};
    return c;
}

ClipSpec standLToCrouch() {
    const Pose l = hub::standL();
    const Pose k = hub::crouch();
    // The same half turn as in standLToSit(): narrow while facing left, flip between 18 and 19,
    // then go on as a right-facing pose. The crouch gets the shorter span of 19 to 53.
    Pose midL = narrowed(l, 0.34);
    Pose midR = midL;
    midR.mirror = 0;
    Timeline turn;
    turn.key(0, l).key(18, midL, Ease::in);
    const Timeline t = crouchFrom(midR, 19, 53);
    PawSteps st;
    st.fn = {{22, 38, k.fn.paw, 8}};
    st.ff = {{26, 42, k.ff.paw, 8}};
    st.hn = {{30, 46, k.hn.paw, 6}};
    st.hf = {{34, 50, k.hf.paw, 6}};
    auto fn = [=](int f) {
        if (f <= 18) {
            Pose p = turn.at(f);
            p.fn.paw.y -= 7 * pulse(f, 6, 5);
            p.hf.paw.y -= 7 * pulse(f, 10, 5);
            p.ff.paw.y -= 7 * pulse(f, 13, 5);
            return p;
        }
        return withSteps(t.at(f), midR, st, f);
    };
    ClipSpec c = make("tr.standLToCrouch", "raz77_tr_standltocrouch", Library::v5, 54, locked(fn, {{0, l}, {53, k}}));
    hubs(c, kStandL, kCrouch);
    c.fields["exits"] = {53};
    c.tierA = true;
    c.sheetFrames = {0, 10, 19, 30, 42, 53};
    return c;
}

// ---------------------------------------------------------------- gaits

Gait walkGait() { return Gait{}; }

// Covers 144 px in 32 frames, 4.5 px a frame. The phases pair fn with hf and ff with hn, half a
// cycle apart; within a pair the offset is 0.02 of a cycle, about 0.6 of a frame, so the two paws
// do not land at exactly the same moment.
Gait trotGait() {
    Gait g;
    g.cycleFrames = 32;
    g.cyclePx = 144;
    g.duty = 0.44;
    g.phase[0] = 0.5;   // fn
    g.phase[1] = 0.02;  // ff
    g.phase[2] = 0.0;   // hn
    g.phase[3] = 0.52;  // hf
    g.lift = 15;
    g.bob = 3.5;
    return g;
}

Pose gaitBase(bool trot) {
    Pose p = hub::standR();
    if (trot) {
        p.chest = {42, -106};
        p.head = {102, -152};
        p.turn = 0.62;
        p.back = -2;
        p.tailA = 200;
        p.tailCurl = 40;
        p.ears = -0.1;
    }
    return p;
}

// Turns the distance walked per frame into the manifest's walk record. loopStart and loopEnd index
// dist directly, so dist has to reach at least to loopEnd. The cycle length is measured from dist
// rather than copied from the gait, so it agrees with the dx values next to it.
json walkBlock(const std::vector<double>& dist, int loopStart, int loopEnd, const Gait& g, bool screenX) {
    json dx = json::array();
    for (double d : dist) dx.push_back(r2(d));
    json w = {{"loopStart", loopStart},
              {"loopEnd", loopEnd},
              {"dx", dx},
              {"cyclePx", r2(dist[size_t(loopEnd)] - dist[size_t(loopStart)])},
              {"cycleFrames", g.cycleFrames}};
    if (screenX) w["screenX"] = dx;
    return w;
}

// A v5 gait: a short start from the stand (frames 0 … intro), then one cycle that loops.
ClipSpec gaitClip(const char* id, const char* file, bool trot, int intro) {
    const Gait g = trot ? trotGait() : walkGait();
    const Pose r = hub::standR();
    const Pose base = gaitBase(trot);
    // The loop's last frame is the first one a full cycle later, hence the extra frame: a trot
    // with an intro of 12 loops from 12 to 44 and has 45 frames.
    const int loopStart = intro, loopEnd = intro + g.cycleFrames, frames = loopEnd + 1;
    std::vector<double> dist;
    for (int f = 0; f < frames; ++f) dist.push_back(walkDistance(g, f, intro));
    auto fn = [=](int f) {
        // Grows from 0 in the stand to 1 at the end of the intro and stays there. It blends the
        // body into the gait's posture and is also handed to gaitPose(), so both come in together.
        // The division requires an intro above 0.
        const double amp = ease(Ease::inOut, std::min(1.0, double(f) / intro));
        // The legs are posed from the same dist values that are written to the manifest. Deriving
        // either from anything else would make the paws slide when the clip is moved by dx.
        return gaitPose(lerp(r, base, amp), g, dist[size_t(f)], amp);
    };
    ClipSpec c = make(id, file, Library::v5, frames, locked(fn, {{0, r}}));
    hubs(c, kStandR, kStandR);
    c.fields["walk"] = walkBlock(dist, loopStart, loopEnd, g, true);
    c.tierA = true;
    // Seven samples over the cycle, using whole-number division: for the trot 12, 17, 22, 28, 33,
    // 38 and 44. The stand at frame 0 is then put in front.
    for (int i = 0; i <= 6; ++i) c.sheetFrames.push_back(loopStart + i * g.cycleFrames / 6);
    c.sheetFrames.insert(c.sheetFrames.begin(), 0);
    return c;
}

// ---------------------------------------------------------------- jumps

struct JumpPlan {
    // The frame numbers have to rise in the order of the fields, with room for the keys set
    // between them: more than 5 frames from liftoff to touchdown and at least 8 from touchdown to
    // sitBy. Otherwise keys in jumpClip() would come out of order.
    const char* id;
    const char* file;
    bool up;
    int frames;
    // Height difference of the leap in body sizes, given as a positive number in both directions;
    // jumpClip() takes the sign from up.
    double reachBodies;
    double widthBodies;
    int crouchStart;  // anticipation begins
    int pushoff;      // legs start to extend
    int liftoff;
    int touchdown;
    int sitBy;        // settled into the sit pose
};

// The body of a leap in flight: stretched out level, front paws ahead, hind legs trailing.
Pose leapPose() {
    // The common base of airUpPose() and landReachPose(). A change here reaches the jumps and,
    // through landing(), the falls as well, except for the fields those two set themselves.
    Pose p = hub::standR();
    p.hip = {-56, -108};
    p.chest = {46, -114};
    p.back = -10;
    p.belly = -4;
    p.head = {102, -162};
    p.turn = 0.45;
    p.eyeOpen = 1.2;
    p.pupil = 0.3;
    p.ears = 0.35;
    p.mouth = 0.12;
    p.fn = {{108, -60}, 30, 0, 1, 1};
    p.ff = {{122, -70}, 30, 0, 1, 1};
    p.hn = {{-100, -36}, 40, -40, 1, 1};
    p.hf = {{-84, -46}, 40, -40, 1, 1};
    p.tailBase = 210;
    p.tailA = 250;
    p.tailCurl = 60;
    p.tailTip = 30;
    p.fluff = 0.3;
    return p;
}

Pose airUpPose() {
    // Used for downward leaps too; there the body's slope is what differs, set by jumpClip()
    // through rot.
    Pose p = leapPose();
    p.pupil = 0.7;
    p.eyeOpen = 1.05;
    p.ears = -0.2;
    p.mouth = 0;
    // Front legs stretched out ahead towards the target, clear of the chin: a paw
    // folded under it leaves a sliver of outline between paw, chest and head.
    p.fn.paw = {130, -62};
    p.ff.paw = {148, -74};
    p.fn.pawRot = 10;
    p.ff.pawRot = 10;
    p.hn.paw = {-92, -30};
    p.hf.paw = {-80, -40};
    p.hn.hock = -30;
    p.hf.hock = -30;
    p.tailA = 200;
    p.tailCurl = 30;
    p.fluff = 0.1;
    return p;
}

Pose landReachPose() {
    Pose p = leapPose();
    p.pupil = 0.6;
    p.eyeOpen = 1;
    p.ears = 0.1;
    p.mouth = 0;
    // At contact fn is at -9.5, the height used for paws on the floor, while ff is still slightly
    // above it and hn and hf are far up. The chest is lower than the hip, so the weight comes down
    // at the front first.
    p.fn.paw = {62, -9.5};
    p.ff.paw = {78, -13};
    p.fn.pawRot = 15;
    p.ff.pawRot = 15;
    p.hn.paw = {-82, -64};
    p.hf.paw = {-66, -72};
    p.hn.hock = -50;
    p.hf.hock = -50;
    p.chest = {40, -84};
    p.hip = {-48, -116};
    p.head = {94, -130};
    p.tailA = 215;
    p.tailCurl = 35;
    p.pitch = -0.2;
    p.fluff = 0.1;
    return p;
}

Pose squashPose() {
    // Shows the lowest point just after contact, with the paws spread on the floor. landing()
    // raises the squash from 0.13 to 0.17 for falls.
    Pose p = hub::crouch();
    p.squash = 0.13;
    p.hip = {-44, -70};
    p.chest = {38, -56};
    p.head = {88, -98};
    p.fn.paw = {66, -9.5};
    p.ff.paw = {80, -10.5};
    p.hn.paw = {-34, -9.5};
    p.hf.paw = {-22, -10.5};
    p.eyeOpen = 0.6;
    p.ears = 0.2;
    p.pupil = 0.6;
    return p;
}

ClipSpec jumpClip(const JumpPlan& j, const Scale& scale) {
    const Pose k = hub::crouch();
    const Pose r = hub::standR();
    const Pose s = hub::sit();
    const Pose start = j.up ? k : r;
    // Where the cat ends up relative to its start. Up is negative y, so a leap up gets a negative
    // ey and a leap down a positive one.
    const double ex = scale.wholePixels(j.widthBodies * scale.body());
    const double ey = scale.wholePixels((j.up ? -1 : 1) * j.reachBodies * scale.body());
    // The top of the arc lies a little above the higher of the two ends. Going up 1.2 bodies, the
    // peak is at -1.2 - 0.12 = -1.32 bodies; going down it is 0.1 bodies above the start.
    const double apex = j.up ? ey - 0.12 * scale.body() : -0.1 * scale.body();

    // Anticipation: down into the haunches, a wiggle of the rear for the big leaps.
    Pose deep = start;
    // A leap up starts from the crouch and just sinks deeper. A leap down starts standing, so its
    // deep pose is blended 60 % of the way to the crouch, with head and eyes turned down towards
    // the target.
    if (j.up) {
        deep.squash = 0.08;
        deep.hip = {-50, -60};
        deep.chest = {46, -52};
        deep.head = {104, -92};
        deep.pitch = 0.35;
        deep.pupil = 1;
        deep.tailA = 180;
    } else {
        deep = lerp(r, k, 0.6);
        deep.pitch = -0.55;
        deep.gaze = {0.3, 0.8};
        deep.head = {104, -118};
        deep.fn.paw = {62, -9.5};
        deep.ff.paw = {76, -10.5};
        deep.tailFront = 0;
    }
    // The pose at liftoff: body stretched by a negative squash and fn and ff already off the
    // floor, while hn and hf are still down to push. The root has not moved yet at this frame.
    Pose push = deep;
    push.squash = -0.1;
    push.hip = {-40, -96};
    push.chest = {48, -112};
    push.head = {104, -160};
    push.pitch = j.up ? 0.35 : 0;
    push.fn.paw = {90, -36};
    push.ff.paw = {104, -44};
    push.fn.pawRot = -20;
    push.ff.pawRot = -20;
    push.hn.paw = {-58, -9.5};
    push.hf.paw = {-46, -10.5};
    push.hn.hock = -10;
    push.hf.hock = -10;
    Pose air = airUpPose();
    air.rot = j.up ? -14 : 8;
    // Rotation turns about a point at body height. About the rig's origin at the floor line the
    // same angle would swing the whole body sideways.
    air.pivot = {0, -100};
    Pose level = airUpPose();
    level.rot = j.up ? 4 : 14;
    level.pivot = {0, -100};
    Pose reach = landReachPose();
    Pose sq = squashPose();
    Pose sitDown = s;
    sitDown.root = {ex, ey};
    // All poses from touchdown on carry the end offset in their root. A landing pose without it
    // would pull the cat back towards the start.
    for (Pose* p : {&reach, &sq}) p->root = {ex, ey};
    Pose recover = lerp(sq, sitDown, 0.55);
    recover.squash = -0.03;
    recover.root = {ex, ey};
    recover.tailFront = 0;

    const int L = j.liftoff, T = j.touchdown;
    Timeline body;
    // For jump.up.s the keys fall at 0, 4, 16, 24, 31.2, 39, 42, 46, 54.1, 64 and 71. From sitBy
    // on the sit pose is merely held, so the ending has no motion left when the clip is exited.
    body.key(0, start).key(j.crouchStart, start).key(j.pushoff, deep).key(L, push, Ease::out);
    body.key(L + (T - L) * 0.4, air).key(T - 3, level).key(T, reach, Ease::in);
    body.key(T + 4, sq, Ease::out).key(T + (j.sitBy - T) * 0.55, recover).key(j.sitBy, sitDown).key(j.frames - 1, sitDown);
    auto rootAt = [=](double f) -> Vec {
        if (f <= L) return {0, 0};
        if (f >= T) return {ex, ey};
        const double u = (f - L) / double(T - L);
        return arcPoint(ex, ey, apex, u);
    };
    // Of the plans in this file only jump.big passes, with 34 - 4 = 30 frames of anticipation. The
    // hop of j0a has 30 - 6 = 24 and just fails the comparison, so it goes without the wiggle.
    const bool bigWiggle = j.pushoff - j.crouchStart > 24;
    auto fn = [=](int f) {
        Pose p = body.at(f);
        // In flight the root comes from the arc, not from the keys. The air poses have no offset
        // while the touchdown pose has the full one, so the timeline alone would leave the cat in
        // place and then drag it over in the last 3 frames.
        if (f > L && f < T) p.root = rootAt(f);
        if (bigWiggle) {
            const double q = pulse(f, (j.crouchStart + j.pushoff) / 2.0, (j.pushoff - j.crouchStart) / 2.0);
            p.hip.x += 4 * std::sin(2 * kPi * f / 10) * q;
            p.tailWave += 14 * q;
            p.tailPhase = 2 * kPi * f / 10;
        }
        return p;
    };
    Pose endPose = s;
    endPose.root = {ex, ey};
    ClipSpec c = make(j.id, j.file, Library::v5, j.frames, locked(fn, {{0, start}, {j.frames - 1, endPose}}));
    hubs(c, j.up ? kCrouch : kStandR, kSit);
    json ft = {{"startFrame", 0}, {"stride", 1}, {"dx", json::array()}, {"dy", json::array()}};
    int apexFrame = L;
    double best = 1e9;
    for (int f = 0; f < j.frames; ++f) {
        // The foot track is read from the posed frames, so the offsets in the manifest are those
        // drawn. It holds one entry per frame from frame 0, and j0a() relies on that when it
        // extends it.
        const Vec rt = fn(f).root;
        ft["dx"].push_back(r2(rt.x));
        ft["dy"].push_back(r2(rt.y));
        // Smaller y is higher. The strict comparison keeps the first of several equally high
        // frames.
        if (rt.y < best) {
            best = rt.y;
            apexFrame = f;
        }
    }
    // Measured at liftoff, where the root is still at 0, so the bottom edge is directly the
    // distance below the foot line. For the same reason the takeoff offset in x comes out as 0.
    const QRectF hold = CatRig::bounds(fn(L));
    c.fields["takeoffFrame"] = L;
    c.fields["takeoffStartFrame"] = 0;
    c.fields["holdBottomBelowFoot"] = r2(hold.bottom());
    c.fields["takeoffFootOffsetX"] = r2(fn(L).root.x);
    c.fields["crouchStartFrame"] = j.crouchStart;
    c.fields["pushoffStartFrame"] = j.pushoff;
    c.fields["liftoffFrame"] = L;
    c.fields["apexFrame"] = apexFrame;
    c.fields["touchdownFrame"] = T;
    c.fields["fullEndFrame"] = j.frames - 1;
    c.fields["fullEndOffsetX"] = r2(ex);
    c.fields["fullEndOffsetY"] = r2(ey);
    c.fields["footTrack"] = ft;
    c.fields["exits"] = {j.frames - 1};
    c.fields["endsInSit"] = true;
    c.fields["targetRate"] = 1.0;
    c.tierA = true;
    c.sheetFrames = {0, j.pushoff, L, apexFrame, T, T + 4, j.frames - 1};
    return c;
}

// ---------------------------------------------------------------- falls

ClipSpec fallAir() {
    const Pose a = hub::fallAir();
    const int n = 60;
    auto fn = [=](int f) {
        Pose p = a;
        // One full turn over 59 frames. Paws, tail, ears and rotation use whole multiples of it,
        // so the loop closes on the locked air pose at both ends. fn and ff paddle in opposite
        // directions, as do hn and hf.
        const double ph = 2 * kPi * f / (n - 1);
        p.fn.paw = p.fn.paw + Vec{7 * std::sin(2 * ph), -6 * std::sin(2 * ph)};
        p.ff.paw = p.ff.paw + Vec{-7 * std::sin(2 * ph), 6 * std::sin(2 * ph)};
        p.hn.paw = p.hn.paw + Vec{-6 * std::sin(2 * ph), -7 * std::sin(2 * ph)};
        p.hf.paw = p.hf.paw + Vec{6 * std::sin(2 * ph), 7 * std::sin(2 * ph)};
        p.tailWave = 16 * std::sin(ph);
        p.tailPhase = 3 * ph;
        p.earTwitchN += 8 * std::sin(3 * ph);
        p.earTwitchF -= 8 * std::sin(3 * ph);
        p.rot = 3 * std::sin(ph);
        return p;
    };
    ClipSpec c = make("fall.air", "raz77_fall_air", Library::v5, n, locked(fn, {{0, a}, {n - 1, a}}));
    hubs(c, kFallAir, kFallAir);
    c.fields["loop"] = true;
    c.fields["holdFrame"] = 20;
    c.fields["exits"] = {0, n - 1};
    c.tierA = true;
    c.sheetFrames = {0, 10, 20, 30, 45, 59};
    return c;
}

// A landing from the air pose: reach, contact at `land`, squash, settle to sit.
PoseFn landing(int land, int settled, int frames) {
    // Shared by fallLand() and j3(), which differ in timing only. The body does not travel, which
    // is why both publish a contact offset of 0. settled has to be at least 9 frames after land,
    // or the recover key would come before the squash at land + 4.
    const Pose a = hub::fallAir();
    const Pose s = hub::sit();
    Pose reach = landReachPose();
    Pose sq = squashPose();
    sq.squash = 0.17;
    Pose recover = lerp(sq, s, 0.5);
    recover.tailFront = 0;
    Pose tb = tailSweptBack(s, false);
    Pose tf = tailSweptBack(s, true);
    Timeline t;
    // After the squash the keys follow as shares of the settling time: with land 6 and settled 50,
    // recover is at 25.8 and the tail changes layer between 39 and 40. recover already has the
    // tail behind, so the swap to the front happens once, in the swept-back shape.
    t.key(0, a).key(land, reach, Ease::in).key(land + 4, sq, Ease::out).key(land + (settled - land) * 0.45, recover)
        .key(land + (settled - land) * 0.75, tb).key(land + (settled - land) * 0.75 + 1, tf, Ease::linear)
        .key(settled, s).key(frames - 1, s);
    return [=](int f) {
        Pose p = t.at(f);
        // Idle motion starts only after the cat has settled, so it does not mix with the landing.
        if (f > settled) addLife(p, f, lockWindow(f, {settled, frames - 1}, 14));
        return p;
    };
}

ClipSpec fallLand() {
    const int land = 6, settled = 50, frames = 60;
    ClipSpec c = make("fall.land", "raz77_fall_land", Library::v5, frames,
                      locked(landing(land, settled, frames), {{0, hub::fallAir()}, {frames - 1, hub::sit()}}));
    hubs(c, kFallAir, kSit);
    c.fields["landFrame"] = land;
    c.fields["landEndFrame"] = settled;
    c.fields["landContactOffsetX"] = 0;
    c.fields["exits"] = {frames - 1};
    c.fields["endsInSit"] = true;
    c.tierA = true;
    c.sheetFrames = {0, 6, 10, 22, 36, 59};
    return c;
}

// ---------------------------------------------------------------- older library (tier B)

// Landing of procedural leaps; also the onboarding's landing movie.
ClipSpec j3() {
    const int land = 30, settled = 96, frames = 110;
    PoseFn fn = landing(land, settled, frames);
    auto withTail = [=](int f) {
        Pose p = fn(f);
        if (f > settled) {
            // Frame 96 is locked as well as 109, since both are exits. The blink at 103 lies
            // midway between them and is faded out towards either side.
            const double w = lockWindow(f, {settled, frames - 1}, 20);
            p.eyeOpen *= lerp(1, blink(f, 103, 3, 2, 4), w);
        }
        return p;
    };
    ClipSpec c = make("j3", "raz77j_j3", Library::main, frames,
                      locked(withTail, {{0, hub::fallAir()}, {settled, hub::sit()}, {frames - 1, hub::sit()}}));
    c.fields["landFrame"] = land;
    c.fields["landEndFrame"] = settled;
    c.fields["landContactOffsetX"] = 0;
    // The clip opens in the air pose, so the lowest point below the foot line is taken from that
    // pose and not from a liftoff frame as in jumpClip().
    c.fields["holdBottomBelowFoot"] = r2(CatRig::bounds(hub::fallAir()).bottom());
    c.fields["exits"] = {settled, frames - 1};
    c.fields["endsInSit"] = true;
    return c;
}

// The small hop of the older library (and the onboarding's hop movie): sit, crouch, hop
// up 0.8 bodies, sit.
ClipSpec j0a(const Scale& scale) {
    const Pose s = hub::sit();
    const Pose k = hub::crouch();
    // The plan is used for its poses and its measured fields; the finished clip is put together
    // below with 110 + 80 = 190 frames.
    JumpPlan plan{"j0a", "raz77j_j0a", true, 80, 0.8, 0.7, 6, 30, 44, 62, 76};
    ClipSpec hop = jumpClip(plan, scale);
    // Frames 0 … 90 of the hop follow a sit-to-crouch lead-in of 110 frames.
    const int lead = 110;
    Pose unwrap = tailSweptBack(s, true);
    Pose rear = tailSweptBack(s, false);
    Timeline pre;
    pre.key(0, s).key(40, s).key(56, unwrap).key(57, rear, Ease::linear);
    // The lead-in rests until 40, sweeps the tail back and swaps its layer between 56 and 57, then
    // sinks into the crouch by 100. pre and into share the pose at 57, so the switch between them
    // does not show.
    const Timeline into = crouchFrom(rear, 57, 100);
    PawSteps st;
    st.fn = {{60, 80, k.fn.paw, 10}};
    st.ff = {{66, 86, k.ff.paw, 10}};
    st.hn = {{70, 92, k.hn.paw, 12}};
    st.hf = {{76, 98, k.hf.paw, 12}};
    const PoseFn hopFn = hop.pose;
    auto fn = [=](int f) {
        if (f < lead) {
            Pose p = f <= 57 ? pre.at(f) : into.at(f);
            p = withSteps(p, s, st, f);
            // From 101 to 109 the exact crouch is held. The hop's own frame 0 is locked to the
            // same pose, so frame 110 joins without a jump.
            if (f > 100) p = k;
            if (f < 40) addLife(p, f, lockWindow(f, {0, 40}, 10));
            return p;
        }
        return hopFn(f - lead);
    };
    // Needs no locked() of its own: the hop part comes with its locked last frame, and the
    // lead-in's timeline starts from the sit pose.
    ClipSpec c = make("j0a", "raz77j_j0a", Library::main, lead + plan.frames, fn);
    c.fields = hop.fields;
    c.fields.erase("startHub");
    c.fields.erase("endHub");
    c.fields.erase("targetRate");
    // Frame numbers copied from the hop count from its own start and are moved by the lead:
    // liftoff goes from 44 to 154, touchdown from 62 to 172, the end from 79 to 189. A new field
    // that holds a frame number has to be added to this list.
    for (const char* key : {"takeoffFrame", "crouchStartFrame", "pushoffStartFrame", "liftoffFrame", "apexFrame",
                            "touchdownFrame", "fullEndFrame"})
        c.fields[key] = c.fields[key].get<int>() + lead;
    c.fields["takeoffStartFrame"] = 40;
    c.fields["exits"] = {lead + plan.frames - 1};
    json& ft = c.fields["footTrack"];
    json dx = json::array(), dy = json::array();
    // One zero entry for each lead-in frame keeps the track's index equal to the clip's frame,
    // since its startFrame remains 0.
    for (int f = 0; f < lead; ++f) {
        dx.push_back(0);
        dy.push_back(0);
    }
    for (const auto& v : ft["dx"]) dx.push_back(v);
    for (const auto& v : ft["dy"]) dy.push_back(v);
    ft["dx"] = dx;
    ft["dy"] = dy;
    return c;
}

// Walk-in from a screen edge (w1) and walk-out through it (w2). Stored facing left like
// every older walking clip; drawn here facing right and mirrored when written.
ClipSpec walkIn(const Scale& scale) {
    const Gait g = walkGait();
    const Pose base = gaitBase(false);
    const double entry = std::ceil(1.55 * scale.body());  // from beyond the frame's edge
    const double brisk = 1.6;                              // the entrance is a brisk walk
    // Rounding up means the last brisk frame is still short of the entry distance, so the cat does
    // not overshoot its place before the steady walk begins.
    const int intro = int(std::ceil(entry / (g.v() * brisk)));
    const int loopStart = intro, loopEnd = intro + g.cycleFrames, frames = loopEnd + 1;
    auto fn = [=](int f) {
        // The brisk part covers the entry distance, then the count goes on from exactly that value
        // at normal speed. The same d moves the legs and the root, so the paws hold their ground
        // while the cat comes in; from intro on the root offset is no longer set and the cat walks
        // on the spot.
        const double d = f < intro ? g.v() * brisk * f : entry + g.v() * (f - intro);
        Pose p = gaitPose(base, g, d, 1);
        if (f < intro) p.root = {-entry + d, 0};
        return p;
    };
    std::vector<double> dist;
    // During the entrance the movie itself carries the travel, so the recorded distance stays 0.
    // It starts counting at loopStart, where the cat begins to walk on the spot.
    for (int f = 0; f < frames; ++f) dist.push_back(f < loopStart ? 0 : g.v() * (f - loopStart));
    ClipSpec c = make("w1", "raz77_w1", Library::main, frames, fn);
    c.nativeFacingLeft = true;
    // Only the loop frames are listed; the entrance frames are shifted sideways by up to the whole
    // entry distance.
    for (int f = loopStart; f < frames; ++f) c.boundsFrames.push_back(f);
    c.fields["walk"] = walkBlock(dist, loopStart, loopEnd, g, false);
    return c;
}

ClipSpec walkOut(const Scale& scale) {
    const Gait g = walkGait();
    const Pose r = hub::standR();
    const Pose base = gaitBase(false);
    const int intro = 20;
    const int loopStart = intro, loopEnd = intro + g.cycleFrames;
    const double exit = std::ceil(1.5 * scale.body());  // until the tail has left the frame
    // Long enough after the intro to cover the exit distance at walking speed, plus one frame
    // because counting starts at 0.
    const int frames = intro + int(std::ceil(exit / g.v())) + 1;
    std::vector<double> dist;
    for (int f = 0; f < frames; ++f) dist.push_back(walkDistance(g, f, intro));
    auto fn = [=](int f) {
        const double amp = ease(Ease::inOut, std::min(1.0, double(f) / intro));
        Pose p = gaitPose(lerp(r, base, amp), g, dist[size_t(f)], amp);
        // The reverse of walkIn(): up to intro the cat starts walking in place, afterwards its
        // root moves by what has been walked since. Subtracting the distance at intro lets the
        // shift begin at 0.
        if (f > intro) p.root = {dist[size_t(f)] - dist[size_t(intro)], 0};
        return p;
    };
    ClipSpec c = make("w2", "raz77_w2", Library::main, frames, locked(fn, {{0, r}}));
    c.nativeFacingLeft = true;
    for (int f = 0; f <= intro; ++f) c.boundsFrames.push_back(f);
    // The record covers the frames up to and including loopEnd, hence the + 1. The copy requires
    // dist to be that long, which holds as long as the exit takes at least one full cycle.
    std::vector<double> tread(dist.begin(), dist.begin() + loopEnd + 1);
    c.fields["walk"] = walkBlock(tread, loopStart, loopEnd, g, false);
    c.fields["walk"]["walkStartEnd"] = intro;
    return c;
}

// Tree-ball play: swipes up at a ball hanging above; the paw meets it on the hit frames.
ClipSpec tb1() {
    const Pose s = hub::sit();
    const int hits[] = {40, 60, 202, 236, 260};
    const int frames = 282;
    Pose watch = s;
    watch.pitch = 0.55;
    watch.gaze = {0.3, -0.9};
    watch.pupil = 0.95;
    watch.turn = 0.5;
    watch.ears = -0.25;
    Pose swipe = watch;
    swipe.fn.paw = {70, -206};
    swipe.fn.pawRot = -60;
    swipe.chest = {30, -120};
    swipe.head = {38, -176};
    swipe.hip = {-18, -70};
    Timeline t;
    t.key(0, s).key(22, watch);
    // Each hit takes keys from 9 frames before to 10 after. Neighbouring hits must therefore lie
    // at least 20 frames apart, as 40 and 60 do: the first is back at 50, the second starts at 51.
    // The first hit also has to leave room after the watch key at 22.
    for (int h : hits) t.key(h - 9, watch).key(h, swipe, Ease::out).key(h + 10, watch, Ease::in);
    t.key(frames - 1, s);
    auto fn = [=](int f) {
        Pose p = t.at(f);
        const double w = lockWindow(f, {0, frames - 1}, 16);
        p.tailWave += 14 * w;
        p.tailPhase = 2 * kPi * f / 26;
        p.gaze.x += 0.3 * std::sin(2 * kPi * f / 50) * w;
        p.breathe += std::sin(2 * kPi * f / 80) * w;
        return p;
    };
    ClipSpec c = make("tb1", "raz77_tb1", Library::main, frames, locked(fn, {{0, s}, {frames - 1, s}}));
    c.fields["exits"] = {frames - 1};
    c.fields["endsInSit"] = true;
    return c;
}

}  // namespace

// Scale is passed to the clips whose travel is measured in body sizes: the jumps, the hop and the
// two edge walks. The other clips move within the rig's own units and do not need it.
std::vector<ClipSpec> mainClips(const Scale& scale) {
    std::vector<ClipSpec> out;
    out.push_back(idleSitA());
    out.push_back(idleSitB());
    out.push_back(idleSitTail());
    out.push_back(actGroom());
    out.push_back(actKnead());
    out.push_back(actYawn());
    out.push_back(actLookaround());
    out.push_back(actPat());
    out.push_back(actAirplane());
    out.push_back(idleLoaf());
    out.push_back(idleCurl());
    out.push_back(idleStand());
    out.push_back(sitToStandR());
    out.push_back(standRToSit());
    out.push_back(standLToSit());
    out.push_back(sitToLoaf());
    out.push_back(loafToCurl());
    out.push_back(curlToSit());
    out.push_back(loafToSit());
    out.push_back(turnR2L());
    out.push_back(sitToCrouch());
    out.push_back(standRToCrouch());
    out.push_back(standLToCrouch());
    out.push_back(gaitClip("loco.walkR", "raz77_loco_walkr", false, 20));
    out.push_back(gaitClip("loco.trotR", "raz77_loco_trotr", true, 12));
    // The columns after the direction are length, reach, width, then the five frame marks of
    // JumpPlan in order. Time in the air grows with the reach: 18, 22, 26 and 28 frames for the
    // leaps up.
    const JumpPlan jumps[] = {
        {"jump.up.s", "raz77_jump_up_s", true, 72, 0.8, 0.7, 4, 16, 24, 42, 64},
        {"jump.up.m", "raz77_jump_up_m", true, 80, 1.2, 0.85, 4, 18, 26, 48, 72},
        {"jump.up.l", "raz77_jump_up_l", true, 88, 1.6, 0.95, 4, 20, 28, 54, 80},
        {"jump.big", "raz77_jump_big", true, 102, 1.72, 1.0, 4, 34, 44, 72, 96},
        {"jump.down.s", "raz77_jump_down_s", false, 88, 0.8, 0.7, 6, 22, 30, 50, 80},
        {"jump.down.m", "raz77_jump_down_m", false, 80, 1.2, 0.85, 4, 16, 24, 46, 72},
        {"jump.down.l", "raz77_jump_down_l", false, 84, 1.6, 1.0, 4, 16, 24, 50, 76},
    };
    for (const JumpPlan& j : jumps) out.push_back(jumpClip(j, scale));
    out.push_back(fallAir());
    out.push_back(fallLand());
    out.push_back(j3());
    out.push_back(j0a(scale));
    out.push_back(walkIn(scale));
    out.push_back(walkOut(scale));
    out.push_back(tb1());
    // The list returned by webPlayClips() is a temporary that lives until the loop ends, so its
    // clips can be moved out instead of copied.
    for (ClipSpec& c : webPlayClips()) out.push_back(std::move(c));
    return out;
}

// Pairs an older id with the id of a clip built above. Several old ids may share one clip, as pat,
// po and wp do, and the second name has to match an id passed to make() letter for letter.
std::vector<AliasSpec> aliasClips() {
    // Older ids that the code still names, played with the newer movies.
    return {
        {"slowblink", "idle.sit.a"},  {"sitidle", "idle.sit.b"},   {"sittail", "idle.sitTail"},
        {"lookaround", "act.lookaround"}, {"groom", "act.groom"}, {"knead", "act.knead"},
        {"yawn", "act.yawn"},         {"pat", "act.pat"},          {"po", "act.pat"},
        {"wp", "act.pat"},            {"airplane", "act.airplane"}, {"sittoloaf", "tr.sitToLoaf"},
        {"loaftosit", "tr.loafToSit"}, {"loaftocurl", "tr.loafToCurl"}, {"wake", "tr.curlToSit"},
        {"loafidle", "idle.loaf"},    {"loaftwitch", "idle.loaf"}, {"run", "loco.trotR"},
    };
}

}  // namespace artgen
