// The clips the cat plays on a web page: pushing and swatting a word on the line it sits
// on, watching something move, a startle, a cheek rub on a corner, a pounce and a peek
// over an edge. Each is played through its active window only: the window opens and
// closes on the clip's hub poses (the frames are locked there), so the clips before and
// after it cut in without a jump; the few frames outside the window let the pose breathe
// when the clip is played whole.
#include <algorithm>
#include <cmath>

#include "ClipKit.hpp"
#include "Clips.hpp"
#include "HubPoses.hpp"
#include "Motion.hpp"

namespace artgen {
namespace {

// The active window and the exits at its ends and at the clip's last frame.
void activeWindow(ClipSpec& c, int start, int end, bool startIsExit = true) {
    c.fields["activeStart"] = start;
    c.fields["activeEnd"] = end;
    if (startIsExit)
        c.fields["exits"] = {start, end, c.frames - 1};
    else
        c.fields["exits"] = {end, c.frames - 1};
}

// Seated and alert: leaning a little towards the line in front of the paws.
Pose intent(const Pose& s) {
    Pose p = s;
    p.chest = {28, -110};
    p.head = {40, -164};
    p.hip = {-20, -66};
    p.turn = 0.55;
    p.pitch = -0.3;
    p.gaze = {0.6, 0.75};
    p.pupil = 0.85;
    p.ears = -0.25;
    return p;
}

// The near front paw reaching along the line ahead (x forward, y up from the floor).
Pose reachingTo(const Pose& from, Vec paw, double rot) {
    Pose p = from;
    p.fn.paw = paw;
    p.fn.pawRot = rot;
    const double lean = std::clamp((paw.x - 42) / 100, 0.0, 1.0);
    p.chest = {28 + 16 * lean, -110 + 8 * lean};
    p.head = {40 + 20 * lean, -164 + 14 * lean};
    p.hip = {-20 + 2 * lean, -66};
    return p;
}

// A push: the paw goes out along the line and shoves the word away, then the cat watches
// it fall. `hesitant` adds a first touch and a pull back before the shove.
ClipSpec push(const char* id, const char* file, bool hesitant) {
    const Pose s = hub::sit();
    const Pose look = intent(s);
    const int start = 6;
    Timeline t;
    t.key(0, s).key(start, s);
    int at = start;
    if (hesitant) {
        Pose lift = reachingTo(look, {74, -44}, -30);
        lift.headTilt = 8;
        Pose touch = reachingTo(look, {108, -22}, 10);
        touch.headTilt = 6;
        Pose back = reachingTo(look, {70, -48}, -36);
        back.headTilt = 12;
        back.ears = -0.1;
        back.pupil = 1;
        t.key(at + 8, lift).key(at + 14, touch).key(at + 22, back, Ease::out).hold(at + 34);
        at += 34;
    } else {
        t.key(at + 6, look).key(at + 12, reachingTo(look, {92, -34}, -20));
        at += 12;
    }
    Pose shove = reachingTo(look, {140, -18}, 22);
    shove.reach = 1.08;
    shove.ears = -0.35;
    Pose follow = shove;
    follow.fn.paw = {148, -16};
    Pose watch = reachingTo(look, {86, -10.5}, 0);
    watch.pitch = -0.45;
    watch.gaze = {0.9, 1};
    watch.pupil = 1;
    watch.headTilt = 10;
    Pose after = watch;
    after.headTilt = -4;
    after.gaze = {0.7, 0.9};
    const int end = at + 86;
    t.key(at + 6, shove, Ease::out).key(at + 14, follow).key(at + 32, watch).key(at + 50, after).key(at + 68, look)
        .key(end, s);
    const int frames = end + 12;
    const std::vector<int> locks{0, start, end, frames - 1};
    auto fn = [=](int f) {
        Pose p = t.at(f);
        const double w = lockWindow(f, locks, 10);
        addLife(p, f, w);
        p.tailWave += 10 * pulse(f, at + 10, 14);
        p.tailPhase = 2 * kPi * f / 22;
        p.eyeOpen *= lerp(1, blink(f, at + 60), w);
        return p;
    };
    ClipSpec c = make(id, file, Library::v5, frames, locked(fn, {{0, s}, {start, s}, {end, s}, {frames - 1, s}}));
    hubs(c, kSit, kSit);
    activeWindow(c, start, end);
    c.fields["endsInSit"] = true;
    c.sheetFrames = {start, at, at + 6, at + 14, at + 32, end};
    return c;
}

// A quick swat at the word ahead, a lighter second one, the paw back on the floor.
ClipSpec swat() {
    const Pose s = hub::sit();
    Pose ready = intent(s);
    ready.pupil = 1;
    ready.ears = -0.4;
    Pose raised = reachingTo(ready, {78, -74}, -45);
    Pose strike = reachingTo(ready, {126, -22}, 18);
    strike.pitch = -0.4;
    Pose rebound = reachingTo(ready, {98, -62}, -30);
    Pose strike2 = reachingTo(ready, {120, -24}, 14);
    Pose down = reachingTo(ready, {60, -10.5}, 0);
    down.gaze = {0.8, 0.9};
    const int start = 10, end = 80, frames = 92;
    Timeline t;
    t.key(0, s).key(start, s).key(16, raised).key(22, strike, Ease::out).key(30, rebound).key(38, raised)
        .key(44, strike2, Ease::out).key(52, rebound).key(64, down).key(end, s);
    const std::vector<int> locks{0, start, end, frames - 1};
    auto fn = [=](int f) {
        Pose p = t.at(f);
        const double w = lockWindow(f, locks, 8);
        addLife(p, f, w);
        p.tailWave += 14 * pulse(f, 40, 26);
        p.tailPhase = 2 * kPi * f / 16;
        p.earTwitchN += 10 * pulse(f, 24, 4);
        return p;
    };
    ClipSpec c = make("wswat", "raz77_wswat", Library::v5, frames, locked(fn, {{0, s}, {start, s}, {end, s}, {frames - 1, s}}));
    hubs(c, kSit, kSit);
    activeWindow(c, start, end);
    c.fields["endsInSit"] = true;
    c.sheetFrames = {start, 16, 22, 30, 44, 64, end};
    return c;
}

// Watching something move: the head follows it across and back, then a long squint.
ClipSpec watchTrack() {
    const Pose s = hub::sit();
    Pose alert = s;
    alert.pupil = 0.9;
    alert.ears = -0.25;
    alert.turn = 0.5;
    alert.gaze = {0.8, -0.1};
    Pose right = alert;
    right.turn = 0.8;
    right.gaze = {0.95, 0.15};
    right.pitch = -0.1;
    right.head = {36, -168};
    Pose left = alert;
    left.turn = 0.05;
    left.gaze = {-0.7, 0};
    left.headTilt = 7;
    left.head = {30, -170};
    Pose up = alert;
    up.turn = 0.65;
    up.gaze = {0.8, -0.4};
    up.pitch = 0.25;
    up.headTilt = -4;
    Pose squint = up;
    squint.eyeOpen = 0.4;
    squint.pupil = 0.45;
    squint.headTilt = -8;
    squint.head = {34, -164};
    squint.ears = -0.1;
    const int start = 10, end = 170, frames = 182;
    Timeline t;
    t.key(0, s).key(start, s).key(26, alert).key(46, right).key(76, left).key(102, up).key(112, up).key(126, squint)
        .hold(146).key(end, s);
    const std::vector<int> locks{0, start, end, frames - 1};
    auto fn = [=](int f) {
        Pose p = t.at(f);
        const double w = lockWindow(f, locks, 12);
        addLife(p, f, w);
        // The tail tip keeps time with the watching; the ears flick after the target.
        p.tailTip += 26 * std::sin(2 * kPi * f / 30) * pulse(f, 80, 50) * w;
        p.earTwitchN += 14 * pulse(f, 60, 5);
        p.earTwitchF += 14 * pulse(f, 90, 5);
        p.eyeOpen *= lerp(1, blink(f, 158), w);
        return p;
    };
    ClipSpec c = make("wwatch", "raz77_wwatch", Library::v5, frames, locked(fn, {{0, s}, {start, s}, {end, s}, {frames - 1, s}}));
    hubs(c, kSit, kSit);
    activeWindow(c, start, end);
    c.fields["endsInSit"] = true;
    c.sheetFrames = {start, 46, 76, 102, 132, end};
    return c;
}

// Startled: a jolt up and back, ears flat and fur up, a wary hold, then settling again.
ClipSpec startleRecoil() {
    const Pose s = hub::sit();
    const Pose tailBack = tailSweptBack(s, true);  // the tail's layer swap is hidden here
    const Pose tailBackRear = tailSweptBack(s, false);
    Pose jolt = hub::startled(tailBackRear);
    jolt.root = {0, -16};
    jolt.hip = {-30, -70};
    jolt.chest = {8, -120};
    jolt.head = {12, -184};
    jolt.back = 14;
    jolt.turn = 0.45;
    jolt.fn.paw = {30, -26};
    jolt.fn.pawRot = -20;
    jolt.ff.paw = {46, -20};
    jolt.tailBase = 185;
    jolt.tailA = 250;
    jolt.tailCurl = 40;
    jolt.tailSpan = 1;
    jolt.tailTip = 20;
    jolt.tailFlat = 0;
    jolt.tailLen = 150;
    Pose wary = hub::startled(tailBackRear);
    wary.hip = {-28, -64};
    wary.chest = {12, -108};
    wary.head = {18, -170};
    wary.back = 10;
    wary.fluff = 0.6;
    wary.tailA = 240;
    wary.tailCurl = 30;
    Pose settle = tailBackRear;
    settle.ears = 0.35;
    settle.eyeOpen = 1.05;
    settle.pupil = 0.5;
    settle.fluff = 0.2;
    Pose relax = tailBack;
    relax.ears = 0.2;
    const int start = 8, end = 130, frames = 142;
    Timeline t;
    t.key(0, s).key(start, s).key(start + 3, tailBack, Ease::linear).key(start + 4, tailBackRear, Ease::linear)
        .key(start + 10, jolt, Ease::out).key(start + 20, wary, Ease::in).hold(start + 56).key(start + 82, settle)
        .key(start + 104, [&] { Pose r = tailBackRear; r.ears = 0.2; return r; }())
        .key(start + 105, relax, Ease::linear).key(end, s);
    auto fn = [=](int f) {
        Pose p = t.at(f);
        const double q = pulse(f, start + 40, 22);
        p.earTwitchN += 5 * std::sin(2 * kPi * f / 5) * q;
        p.earTwitchF += 5 * std::sin(2 * kPi * f / 5 + 1) * q;
        p.tailWave += 10 * q;
        p.tailPhase = 2 * kPi * f / 8;
        p.root.x += 1.2 * std::sin(2 * kPi * f / 4) * q;
        p.gaze.x += 0.5 * std::sin(2 * kPi * f / 40) * q;
        if (f > end) addLife(p, f, lockWindow(f, {end, frames - 1}, 8));
        return p;
    };
    ClipSpec c = make("wstartle", "raz77_wstartle", Library::v5, frames,
                      locked(fn, {{0, s}, {start, s}, {end, s}, {frames - 1, s}}));
    hubs(c, kSit, kSit);
    activeWindow(c, start, end);
    c.fields["endsInSit"] = true;
    c.sheetFrames = {start, start + 10, start + 30, start + 82, end};
    return c;
}

// A cheek rub along a corner in front: the head leans in and rubs up and down, eyes shut.
ClipSpec cornerRub() {
    const Pose s = hub::sit();
    Pose lean = s;
    lean.chest = {32, -112};
    lean.hip = {-18, -66};
    lean.head = {56, -162};
    lean.headTilt = -16;
    lean.turn = 0.6;
    lean.pitch = 0.05;
    lean.eyeOpen = 0.35;
    lean.ears = 0.25;
    lean.blush = 0.3;
    Pose rub = hub::happyFace(lean);
    rub.head = {60, -158};
    rub.headTilt = -24;
    Pose after = hub::happyFace(s);
    after.headTilt = -4;
    const int start = 10, end = 150, frames = 162;
    Timeline t;
    t.key(0, s).key(start, s).key(26, lean).key(36, rub).hold(112).key(126, after).key(140, after).key(end, s);
    const std::vector<int> locks{0, start, end, frames - 1};
    auto fn = [=](int f) {
        Pose p = t.at(f);
        const double w = lockWindow(f, locks, 10);
        addLife(p, f, w);
        // Rubbing strokes: the cheek slides up and down the corner, the body follows.
        const double r = pulse(f, 74, 40);
        const double stroke = std::sin(2 * kPi * (f - 34) / 26);
        p.head.y += 7 * stroke * r;
        p.head.x += 2.5 * stroke * r;
        p.headTilt += 7 * stroke * r;
        p.chest.y += 2 * stroke * r;
        p.tailWave += 8 * r;
        p.tailPhase = 2 * kPi * f / 34;
        p.earTwitchF += 8 * stroke * r;
        return p;
    };
    ClipSpec c = make("wrub", "raz77_wrub", Library::v5, frames, locked(fn, {{0, s}, {start, s}, {end, s}, {frames - 1, s}}));
    hubs(c, kSit, kSit);
    activeWindow(c, start, end);
    c.fields["endsInSit"] = true;
    c.sheetFrames = {start, 26, 48, 61, 100, 132, end};
    return c;
}

// A pounce from the sit: down low, a wiggle of the rear, a short leap with the paws out,
// the paws pinning the prey, and down into the loaf where it landed.
ClipSpec pounce() {
    const Pose s = hub::sit();
    const Pose l = hub::loaf();
    const Pose tailBack = tailSweptBack(s, true);
    const Pose tailBackRear = tailSweptBack(s, false);
    Pose stalk = tailBackRear;
    stalk.hip = {-26, -70};
    stalk.chest = {40, -76};
    stalk.head = {72, -120};
    stalk.turn = 0.6;
    stalk.pitch = 0.05;
    stalk.pupil = 1;
    stalk.eyeOpen = 1.1;
    stalk.ears = -0.35;
    stalk.fn.paw = {66, -9.5};
    stalk.ff.paw = {80, -10.5};
    stalk.tailA = 190;
    stalk.tailCurl = 20;
    stalk.tailTip = 30;
    Pose push = stalk;
    push.squash = -0.06;
    push.hip = {-34, -88};
    push.chest = {52, -98};
    push.head = {90, -140};
    push.fn.paw = {86, -30};
    push.ff.paw = {98, -36};
    push.fn.pawRot = -20;
    push.ff.pawRot = -20;
    push.hn.hock = 20;
    push.hf.hock = 20;
    push.haunch = 0.4;
    Pose air = push;
    air.squash = 0;
    air.root = {6, -42};
    air.rot = -6;
    air.pivot = {0, -100};
    air.hip = {-46, -98};
    air.chest = {52, -108};
    air.back = -8;
    air.head = {100, -150};
    air.fn.paw = {118, -68};
    air.ff.paw = {132, -76};
    air.fn.pawRot = 10;
    air.ff.pawRot = 10;
    air.hn.paw = {-84, -34};
    air.hf.paw = {-72, -44};
    air.hn.hock = -30;
    air.hf.hock = -30;
    air.haunch = 0.1;
    air.fluff = 0.15;
    Pose pin = l;
    pin.squash = 0.1;
    pin.hip = {-38, -58};
    pin.chest = {46, -50};
    pin.head = {90, -96};
    pin.pitch = -0.35;
    pin.gaze = {0.5, 0.9};
    pin.pupil = 1;
    pin.eyeOpen = 1.1;
    pin.ears = -0.3;
    pin.fn = {{106, -8}, 12, 0, 1, 0.8};
    pin.ff = {{118, -8}, 12, 0, 1, 0.8};
    pin.hn.paw = {-30, -9};
    pin.hf.paw = {-18, -9};
    pin = tailSweptBack(pin, false);
    Pose proud = pin;
    proud.squash = 0;
    proud.hip = {-40, -50};
    proud.chest = {34, -52};
    proud.head = {78, -104};
    proud.pitch = 0;
    proud.gaze = {0.3, 0.2};
    proud.eyeOpen = 0.9;
    proud.ears = 0;
    proud.fn = l.fn;
    proud.ff = l.ff;
    proud.hn = l.hn;
    proud.hf = l.hf;
    Pose proudFront = proud;
    proudFront.tailFront = 1;
    const int start = 10, end = 140, frames = 152;
    const int lift = 66, land = 80;
    Timeline t;
    t.key(0, s).key(start, s).key(start + 6, tailBack).key(start + 7, tailBackRear, Ease::linear).key(30, stalk)
        .hold(58).key(lift, push, Ease::in).key(72, air, Ease::out).key(land, pin, Ease::in).key(96, pin)
        .key(118, proud).key(119, proudFront, Ease::linear).key(end, l);
    auto fn = [=](int f) {
        Pose p = t.at(f);
        // The wiggle before the leap.
        const double q = pulse(f, 46, 14);
        p.hip.x += 4 * std::sin(2 * kPi * f / 9) * q;
        p.tailWave += 16 * q;
        p.tailPhase = 2 * kPi * f / 9;
        p.eyeOpen *= blink(f, 128);
        if (f > end) {
            const double w = lockWindow(f, {end, frames - 1}, 8);
            p.breathe += std::sin(2 * kPi * (f - end) / (frames - 1 - end)) * w;
        }
        return p;
    };
    ClipSpec c = make("wpounce", "raz77_wpounce", Library::v5, frames, locked(fn, {{0, s}, {start, s}, {end, l}, {frames - 1, l}}));
    hubs(c, kSit, kLoaf);
    // The window opens on the sit, which is no exit: the clip's exits are loaf frames.
    activeWindow(c, start, end, false);
    c.sheetFrames = {start, 30, lift, 72, land, 118, end};
    return c;
}

// From the loaf, the head stretches forward and down to peek over the edge below, twice.
ClipSpec peekOver() {
    const Pose l = hub::loaf();
    Pose peek = l;
    peek.chest = {40, -52};
    peek.head = {100, -90};
    peek.pitch = -0.45;
    peek.gaze = {0.6, 0.9};
    peek.eyeOpen = 1.15;
    peek.pupil = 0.95;
    peek.ears = -0.35;
    peek.fn.paw = {78, -8};
    peek.ff.paw = {88, -8};
    peek.fn.show = 0.5;
    peek.ff.show = 0.5;
    Pose tilt = peek;
    tilt.headTilt = 12;
    tilt.gaze = {0.3, 1};
    Pose up = l;
    up.eyeOpen = 1;
    up.head = {74, -106};
    up.gaze = {0.4, 0.2};
    Pose peek2 = peek;
    peek2.head = {96, -92};
    peek2.headTilt = -8;
    peek2.gaze = {0.8, 0.8};
    const int start = 10, end = 160, frames = 172;
    Timeline t;
    t.key(0, l).key(start, l).key(34, peek).key(50, peek).key(64, tilt).hold(74).key(92, up).key(104, up).key(120, peek2)
        .hold(134).key(end, l);
    const std::vector<int> locks{0, start, end, frames - 1};
    auto fn = [=](int f) {
        Pose p = t.at(f);
        const double w = lockWindow(f, locks, 10);
        const double ph = 2 * kPi * f / 60;
        p.breathe += std::sin(ph) * w;
        p.head.y += std::sin(ph) * 0.6 * w;
        p.earTwitchN += 16 * pulse(f, 56, 5);
        p.earTwitchF += 12 * pulse(f, 126, 5);
        p.tailTip += 30 * pulse(f, 80, 14);
        p.eyeOpen *= lerp(1, blink(f, 98), w);
        return p;
    };
    ClipSpec c = make("wpeek", "raz77_wpeek", Library::v5, frames, locked(fn, {{0, l}, {start, l}, {end, l}, {frames - 1, l}}));
    hubs(c, kLoaf, kLoaf);
    activeWindow(c, start, end);
    c.sheetFrames = {start, 34, 64, 98, 124, end};
    return c;
}

}  // namespace

std::vector<ClipSpec> webPlayClips() {
    std::vector<ClipSpec> out;
    out.push_back(push("wpush", "raz77_wpush", false));
    out.push_back(push("wpush2", "raz77_wpush2", true));
    out.push_back(swat());
    out.push_back(watchTrack());
    out.push_back(startleRecoil());
    out.push_back(cornerRub());
    out.push_back(pounce());
    out.push_back(peekOver());
    for (ClipSpec& c : out) c.tierA = true;  // newer clips, on the contact sheet
    return out;
}

}  // namespace artgen
