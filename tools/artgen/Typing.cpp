// The typing companion's art: the cat sits with its keyboard and mouse in front of it.
#include "Typing.hpp"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

#include "HubPoses.hpp"
#include "Motion.hpp"

namespace artgen {
namespace {

using nlohmann::json;

// Props geometry in rig coordinates (the cat's foot anchor at the origin).
constexpr double kKeysLeft = 56, kKeysRight = 178, kKeysTop = -21, kKeysFront = -10;
// The mouse is drawn over the keyboard's front face: its back reaches y 4 - 15 = -11 while that
// face spans -10 to 0. That is why drawProps paints it last.
constexpr double kMouseX = 150;  // centre of the mouse at rest, on the desk in front of the keys
constexpr double kMouseY = 4;    // nearer the viewer than the keyboard
constexpr double kMouseHalf = 15, kMouseH = 15;

// Frames of the paws-on clip k2 and the keys-to-mouse clip k4; each plays backwards too.
constexpr int kTransitionFrames = 48;

const QColor kCase{226, 222, 214};
const QColor kCaseDark{188, 182, 172};
const QColor kKey{250, 248, 244};

// Paints the front face first so the top plate covers its rounded upper corners. The presses run
// from 0 (key up) to 1 (key fully down).
void drawKeyboard(QPainter& g, double pressNear, double pressFar) {
    const QPen line(palette::outline, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPainterPath top;
    top.moveTo(kKeysLeft + 8, kKeysTop);
    top.lineTo(kKeysRight - 4, kKeysTop);
    top.lineTo(kKeysRight + 2, kKeysFront);
    top.lineTo(kKeysLeft - 2, kKeysFront);
    top.closeSubpath();
    QPainterPath front;
    front.addRoundedRect(QRectF(kKeysLeft - 2, kKeysFront, kKeysRight - kKeysLeft + 4, -kKeysFront), 3, 3);
    g.setPen(line);
    g.setBrush(kCaseDark);
    g.drawPath(front);
    QLinearGradient tg(0, kKeysTop, 0, kKeysFront);
    tg.setColorAt(0, kCase.lighter(104));
    tg.setColorAt(1, kCase);
    g.setBrush(tg);
    g.drawPath(top);
    // Three rows of keys; the ones under a pressing paw sink a little.
    g.setPen(QPen(QColor(150, 140, 128), 1.0));
    for (int row = 0; row < 3; ++row) {
        // The third row starts at -21 + 1.6 + 6.2 = -13.2, so a fully sunk key there ends at
        // -10.1, still just on the top plate, whose edge is at -10.
        const double y = kKeysTop + 1.6 + row * 3.1;
        const double x0 = kKeysLeft + 7 - row * 2.2;
        for (int k = 0; k < 12; ++k) {
            const double x = x0 + k * 9.4;
            double sink = 0;
            // These bands follow the paws: keysRest puts the near paw at x 88 and the far one at
            // 108. Move a paw there and its band has to move too, or the wrong keys sink.
            if (x > 76 && x < 98) sink = pressNear;
            if (x > 98 && x < 120) sink = pressFar;
            g.setBrush(kKey.darker(100 + int(10 * sink)));
            g.drawRoundedRect(QRectF(x, y + sink * 0.7, 8, 2.4), 0.8, 0.8);
        }
    }
}

// `dx` slides the mouse along the desk; `click` pushes just the button line down, in rig units.
// The translation makes y 0 the mouse's own foot, and the restore keeps it from leaking into later
// drawing.
void drawMouse(QPainter& g, double dx, double click) {
    const double x = kMouseX + dx;
    g.save();
    g.translate(0, kMouseY);
    QPainterPath body;
    body.moveTo(x - kMouseHalf, 0);
    body.cubicTo(x - kMouseHalf - 1, -kMouseH * 0.9, x - 2, -kMouseH - 1, x + 3, -kMouseH);
    body.cubicTo(x + kMouseHalf, -kMouseH + 1, x + kMouseHalf + 2, -4, x + kMouseHalf, 0);
    body.closeSubpath();
    g.setPen(QPen(palette::outline, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QLinearGradient mg(0, -kMouseH, 0, 0);
    mg.setColorAt(0, kKey);
    mg.setColorAt(1, kCaseDark);
    g.setBrush(mg);
    g.drawPath(body);
    g.setPen(QPen(QColor(140, 130, 120), 1.4));
    g.drawLine(QPointF(x + 4, -kMouseH + 1 + click), QPointF(x + 6, -kMouseH + 6 + click));
    // Shadow line on the floor.
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(60, 40, 30, 40));
    g.drawEllipse(QPointF(x, 1), kMouseHalf + 2, 2.2);
    g.restore();
}

// Paints back to front: the keyboard's floor shadow, the keyboard, then the mouse.
void drawProps(QPainter& g, double nearPress, double farPress, double mouseDx, double click) {
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(60, 40, 30, 40));
    g.drawEllipse(QPointF((kKeysLeft + kKeysRight) / 2, 1), (kKeysRight - kKeysLeft) / 2 + 6, 2.6);
    drawKeyboard(g, nearPress, farPress);
    drawMouse(g, mouseDx, click);
}

QRectF propsBounds(double mouseDx) {
    // The keyboard sets the right edge until the mouse passes it: at rest 186 beats 173, at a
    // shift of 16 the mouse wins with 189. The left edge, 50, is exactly where the keyboard's
    // shadow ends, and the bottom, 8, clears the mouse's shadow at 7.2.
    const double right = std::max(kKeysRight + 8, kMouseX + mouseDx + kMouseHalf + 8);
    return QRectF(kKeysLeft - 6, kKeysTop - 4, right - (kKeysLeft - 6), -kKeysTop + kMouseY + 8);
}

// Paws resting on the keys, looking down at them; tail behind.
Pose keysRest() {
    // The base of the typing poses: mouseRest, the ends of k2 and k4, and the layered tail and
    // head start from this pose, so a change here shifts them together.
    Pose p = hub::sit();
    p.chest = {38, -104};
    p.head = {58, -164};
    p.turn = 0.42;
    p.pitch = -0.22;
    p.gaze = {0.2, 0.55};
    p.fn = {{88, -29}, 12, 0, 1, 1};
    p.ff = {{108, -31}, 12, 0, 1, 1};
    p.tailBase = 165;
    p.tailA = 182;
    p.tailCurl = 70;
    p.tailSpan = 1;
    p.tailTip = 30;
    p.tailLen = 150;
    p.tailFlat = 0;
    p.tailFront = 0;
    return p;
}

// Near paw on the mouse.
Pose mouseRest(double mouseDx) {
    Pose p = keysRest();
    p.chest = {62, -94};
    p.head = {86, -152};
    p.hip = {-14, -64};
    p.reach = 1.12;
    p.turn = 0.5;
    p.gaze = {0.4, 0.7};
    // The near paw takes the same shift as the mouse, which keeps it on the mouse while scrubbing.
    // The far paw stays at x 112, inside the band of keys that sink under it.
    p.fn = {{kMouseX + 2 + mouseDx, kMouseY - kMouseH - 8}, 8, 0, 1, 1};
    p.ff = {{112, -31}, 12, 0, 1, 1};
    return p;
}

// Gives a pose the tail shape used while it changes sides. The two variants differ in `tailFront`
// alone, so the switch does not move the tail.
Pose tailBackFront(Pose p, bool front) {
    p.tailBase = 165;
    p.tailA = 188;
    p.tailCurl = 8;
    p.tailSpan = 1;
    p.tailTip = 12;
    p.tailFlat = 0;
    p.tailLen = 160;
    p.tailFront = front ? 1 : 0;
    return p;
}

// One frame's cat and props together. The defaults are props at rest, so a clip that moves just
// the cat can fill in the pose and leave the others.
struct Frame {
    Pose pose;
    double nearPress = 0, farPress = 0, mouseDx = 0, click = 0;
};

// Wraps one frame function as a clip. `fn` is run separately for the pose, the props and the
// bounds of a frame, so it must give the same result for the same frame number, or the paws and
// props drift apart.
ClipSpec typingClip(const char* id, const char* file, int frames, std::function<Frame(int)> fn) {
    ClipSpec c;
    c.id = id;
    c.file = file;
    c.library = Library::typing;
    c.frames = frames;
    c.masks = false;
    c.pose = [fn](int f) { return fn(f).pose; };
    c.extras = [fn](int f) {
        const Frame fr = fn(f);
        RenderExtras e;
        e.behind = [fr](QPainter& g) { drawProps(g, fr.nearPress, fr.farPress, fr.mouseDx, fr.click); };
        return e;
    };
    c.extraBounds = [fn](int f) { return propsBounds(fn(f).mouseDx); };
    return c;
}

// The nested pairs become a JSON object, since every inner list is a string key with a value. Both
// ends are frame numbers within the clip, the last one included.
json seg(int from, int to) { return {{"from", from}, {"to", to}}; }
enum class Reverse { yes };
// Played from `to` back to `from`.
json seg(int from, int to, Reverse) { return {{"from", from}, {"to", to}, {"reverse", true}}; }
// Also marks the part of the segment in which the movement happens: k5's tapKey spans 61 to 100,
// its stroke 64 to 96.
json seg(int from, int to, int activeStart, int activeEnd) {
    return {{"from", from}, {"to", to}, {"activeStart", activeStart}, {"activeEnd", activeEnd}};
}

// A key stroke of one paw between two rest frames: up, then down on the key.
void stroke(Frame& fr, double f, double a, double b, bool nearPaw, double height) {
    // Both end frames are left untouched, so strokes that share a boundary frame meet there in the
    // rest pose.
    if (f <= a || f >= b) return;
    const double u = (f - a) / (b - a);
    // The paw rises for the first 62 % of the stroke and drops faster over the rest, back to a
    // lift of 0 at the end.
    const double up = u < 0.62 ? ease(Ease::out, u / 0.62) : 1 - ease(Ease::in, (u - 0.62) / 0.38);
    Leg& leg = nearPaw ? fr.pose.fn : fr.pose.ff;
    leg.paw.y -= height * up;
    leg.paw.x -= 4 * up;
    leg.pawRot -= 25 * up;
    // The key goes down as the paw lands and is released by the end. In the stroke 326 to 355,
    // frame 351 has u = 0.86 and a press of about 0.92; frame 354 is down to about 0.23.
    const double press = u > 0.85 ? (1 - (u - 0.85) / 0.15) : 0;
    (nearPaw ? fr.nearPress : fr.farPress) = u > 0.55 ? press : 0;
    fr.pose.head.y += 1.2 * std::sin(kPi * u);
}

}  // namespace

// Builds the clips first, then the canvas that depends on all their frames, then the layered tail
// and head. The lambdas capture by value because the bundle keeps them after this function
// returns.
TypingBundle typingBundle(const Scale&) {
    TypingBundle tb;
    const Pose kr = keysRest();
    const Pose s = hub::sit();

    // k1: rest, the typing loop, a blink, sixteen onboarding strokes, single strikes, rest.
    const int strokes[] = {110, 128, 137, 154, 173, 188, 203, 212, 227, 238, 246, 258, 272, 287, 296, 313, 325};
    // The same range appears in k1's loop branch and in its "loop" segment; change them together.
    tb.loopFrom = 30;
    tb.loopTo = 90;
    auto k1 = [=](int f) {
        Frame fr{kr};
        if (f >= 30 && f <= 90) {
            // Two full cycles of 30 frames, so 30 and 90 both show the rest pose and the loop
            // closes. One paw's keys sink while the other is high: at frame 37 a is about 0.99,
            // the near paw is up and the far keys are down; at 52 it is the reverse.
            const double a = std::sin(2 * kPi * (f - 30) / 30);
            fr.pose.fn.paw.y -= 7 * std::max(0.0, a);
            fr.pose.fn.pawRot -= 10 * std::max(0.0, a);
            fr.pose.ff.paw.y -= 7 * std::max(0.0, -a);
            fr.pose.ff.pawRot -= 10 * std::max(0.0, -a);
            fr.nearPress = std::max(0.0, -a) > 0.8 ? 1 : 0;
            fr.farPress = std::max(0.0, a) > 0.8 ? 1 : 0;
        }
        if (f > 90 && f < 110) fr.pose.eyeOpen *= blink(f, 100);
        // Seventeen boundaries make sixteen strokes, near paw first: 110 to 128 near, 128 to 137
        // far, and so on to 313 to 325.
        for (size_t i = 0; i + 1 < std::size(strokes); ++i) stroke(fr, f, strokes[i], strokes[i + 1], i % 2 == 0, 16);
        stroke(fr, f, 326, 355, true, 26);
        stroke(fr, f, 356, 385, false, 26);
        if (f > 386 && f < 425) {
            // The window is 0 at 386 and 425 and full from 396 to 415. The blink lasts from 397.5
            // to 412.5, so it plays at full strength.
            const double w = lockWindow(f, {386, 425}, 10);
            fr.pose.headTilt += 6 * std::sin(2 * kPi * (f - 386) / 39) * w;
            fr.pose.eyeOpen *= lerp(1, blink(f, 404), w);
        }
        if (f < 30 || f > 425) fr.pose.breathe += std::sin(2 * kPi * f / 29) * lockWindow(f, {0, 29, 425, 431}, 6);
        return fr;
    };
    ClipSpec c1 = typingClip("k1", "riz77i_k1", 432, k1);
    c1.fields["segments"] = {
        {"restKeys", seg(0, 29)},       {"loop", seg(30, 90)},          {"blinkKeys", seg(91, 109)},
        {"strikeRight", seg(326, 355)}, {"strikeLeft", seg(356, 385)},
    };
    // The cat is back in the rest pose on each of these frames, apart from rounding, so leaving
    // there causes no jump. Retiming a movement above means checking this list.
    c1.fields["exits"] = {0, 29, 30, 90, 109, 110, 325, 355, 385, 425, 431};
    c1.sheetFrames = {0, 37, 52, 100, 118, 334, 364, 425};
    c1.tierA = true;

    // k2: the paws onto the keys. Taking them off again is the same frames backwards, so
    // the clip stage, which decodes only the paws-on frames ahead, has every frame of both.
    const Pose sFront = tailBackFront(s, true), sRear = tailBackFront(s, false);
    // Halfway between sitting and typing, with both paws raised well above the keyboard's back
    // edge at -21 so they come down onto the keys from above.
    Pose mid = lerp(s, kr, 0.5);
    mid = tailBackFront(mid, false);
    mid.fn.paw = {78, -50};
    mid.ff.paw = {96, -48};
    Timeline on;
    // The tail moves from front to back between frames 10 and 11, when its shape is the same in
    // both. The last key, 47, is kTransitionFrames - 1 written out; a new length needs a new key
    // here and in k4.
    on.key(0, s).key(10, sFront).key(11, sRear, Ease::linear).key(28, mid).key(47, kr, Ease::out);
    auto k2 = [=](int f) { return Frame{on.at(f)}; };
    ClipSpec c2 = typingClip("k2", "riz77i_k2", kTransitionFrames, k2);
    c2.fields["segments"] = {{"pawsOn", seg(0, kTransitionFrames - 1)},
                             {"retract", seg(0, kTransitionFrames - 1, Reverse::yes)}};
    c2.fields["exits"] = {0, kTransitionFrames - 1};
    c2.sheetFrames = {0, 11, 20, 28, 47};

    // k4: from the keys to the mouse; back to the keys is the same frames backwards.
    const Pose mr = mouseRest(0);
    Pose lift = lerp(kr, mr, 0.5);
    // The straight path would pass through (120, -24); raising the paw to -48 makes it arc from
    // the keys to the mouse.
    lift.fn.paw = {124, -48};
    Timeline toMouse;
    toMouse.key(0, kr).key(22, lift).key(47, mr, Ease::out);
    auto k4 = [=](int f) { return Frame{toMouse.at(f)}; };
    ClipSpec c4 = typingClip("k4", "riz77i_k4", kTransitionFrames, k4);
    c4.fields["segments"] = {{"toMouse", seg(0, kTransitionFrames - 1)},
                             {"toKeys", seg(0, kTransitionFrames - 1, Reverse::yes)}};
    c4.fields["exits"] = {0, kTransitionFrames - 1};
    c4.sheetFrames = {0, 11, 22, 35, 47};

    // k5: the mouse clip. Frames 0 … 60 scrub the mouse from left to right.
    const double scrubHalf = 16;
    auto k5 = [=](int f) {
        Frame fr;
        if (f <= 60) {
            // Frame 0 gives -16, frame 30 gives 0 and frame 60 gives 16. The head follows by 0.15
            // of that, at most 2.4 units.
            fr.mouseDx = -scrubHalf + 2 * scrubHalf * f / 60.0;
            fr.pose = mouseRest(fr.mouseDx);
            fr.pose.head.x += fr.mouseDx * 0.15;
            fr.pose.gaze.x = 0.5 + fr.mouseDx / scrubHalf * 0.3;
            return fr;
        }
        // From frame 61 the mouse is back at the centre in one step, so the scrub does not run on
        // into the tap. The far paw does the tapping while the near one stays on the mouse.
        fr.pose = mr;
        if (f <= 100) stroke(fr, f, 64, 96, false, 18);
        if (f > 100 && f <= 130) {
            // Paw, button line and eyelids share one pulse, so they move together; it is 0 by
            // frames 106 and 122, inside the mouseClick segment.
            const double u = pulse(f, 114, 8);
            fr.pose.fn.paw.y += 3 * u;
            fr.click = 2 * u;
            fr.pose.eyeOpen *= 1 - 0.15 * u;
        }
        if (f > 130) fr.pose.breathe += std::sin(2 * kPi * (f - 130) / 19) * lockWindow(f, {130, 149}, 5);
        return fr;
    };
    ClipSpec c5 = typingClip("k5", "riz77i_k5", 150, k5);
    c5.fields["segments"] = {
        {"scrub", seg(0, 60)}, {"tapKey", seg(61, 100, 64, 96)}, {"mouseClick", seg(101, 130)}};
    c5.fields["scrubCenter"] = 30;
    c5.fields["exits"] = {0, 30, 60, 100, 130, 149};
    c5.sheetFrames = {0, 30, 60, 80, 114, 149};

    tb.clips = {c1, c2, c4, c5};

    // One canvas for every typing movie and the props picture.
    QRectF canvas;
    // Uniting with the empty starting rectangle just yields the first frame's bounds. Every clip
    // in the list needs `extraBounds`, which typingClip sets, because calling an empty
    // std::function throws.
    for (const ClipSpec& c : tb.clips)
        for (int f = 0; f < c.frames; ++f) canvas |= CatRig::bounds(c.pose(f)) | c.extraBounds(f);
    tb.canvas = canvas;
    // Needs the finished union: set earlier, the clips would get different frames and the cat
    // would shift between movies.
    for (ClipSpec& c : tb.clips) c.fixedBounds = canvas;
    tb.props = [](QPainter& g) { drawProps(g, 0, 0, 0, 0); };

    // Layered set of k1: the tail sways on its own clock, the head blinks and glances.
    tb.layerBase = [k1](int f) { return k1(f).pose; };
    tb.tailFrames = 120;
    tb.tailPose = [kr](int f) {
        Pose p = kr;
        // One sway takes exactly `tailFrames` frames, so the phase after 119 comes round to that
        // of frame 0.
        const double ph = 2 * kPi * f / 120;
        p.tailWave = 16;
        p.tailPhase = ph;
        p.tailTip += 14 * std::sin(ph);
        // At frame 0 the tail matches the flat clip exactly.
        if (f == 0) p = kr;
        return p;
    };
    tb.headNeutralFrames = 12;
    tb.headSegments = {
        {"blink", 12, 25, 14, 23, 18},        {"blink2", 26, 47, 28, 45, 32},
        {"glanceDown", 48, 83, 56, 75, 66},   {"glanceScreen", 84, 119, 92, 111, 102},
        {"halfLid", 120, 155, 128, 147, 138},
    };
    // One more than the last segment's end, 155. The segment ranges above repeat the branches in
    // headPose, so the two must be kept in step.
    tb.headFrames = 156;
    tb.headPose = [kr](int f) {
        Pose p = kr;
        if (f >= 12 && f <= 25) p.eyeOpen = blink(f, 18);
        // The first blink ends at 39.5 and the second starts at 34.5. Multiplying them lets the
        // lids close again before they have fully opened.
        if (f >= 26 && f <= 47) p.eyeOpen = blink(f, 31) * blink(f, 41);
        if (f >= 48 && f <= 83) {
            // The pulse is 0 up to frame 52 and from 80 on, so the glance starts and ends in the
            // neutral pose within its 48 to 83 range. The upward glance and the half-closed lids
            // below work the same way.
            const double u = pulse(f, 66, 14);
            p.pitch = lerp(kr.pitch, -0.55, u);
            p.gaze = lerp(kr.gaze, Vec{0.1, 0.95}, u);
            p.eyeOpen = lerp(1, 0.7, u);
        }
        if (f >= 84 && f <= 119) {
            const double u = pulse(f, 102, 14);
            p.pitch = lerp(kr.pitch, 0.35, u);
            p.gaze = lerp(kr.gaze, Vec{0.25, -0.85}, u);
            p.turn = lerp(kr.turn, 0.3, u);
        }
        if (f >= 120 && f <= 155) p.eyeOpen = lerp(1, 0.42, pulse(f, 138, 14));
        return p;
    };
    tb.transitions = {{"k2", 0, kTransitionFrames - 1}, {"k4", 0, kTransitionFrames - 1}};
    return tb;
}

}  // namespace artgen
