/*
 * Maps an input to a mood, a squash and a breathing flag, then paints a vector body from them.
 * makeView() goes through fromInput(), and paint() works from back to front: shadow, body,
 * highlight, face. The value from compression() ties these parts together, as it widens the
 * shadow, flattens the body and lowers the highlight and face. Lengths are mostly fractions of the
 * size, so the drawing scales with it.
 */
#include "characters/view/PelkoSkin.hpp"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "characters/view/PhotoArtGeometry.hpp"
#include "characters/view/SymbolGlyphs.hpp"

namespace nappaw {

namespace {

using S = CharacterState;
using Mood = PelkoCharacter::Mood;

constexpr double kHandle = 0.5523;  // cubic Bézier approximation of a quarter ellipse
// Squash limits beyond which an idle body counts as squished (above) or falling (below). moodFor()
// and paintFace() share them so that mood and face agree.
constexpr double kLoafAbove = 0.26;
constexpr double kStretchBelow = -0.32;

QColor srgb(double r, double g, double b, double a = 1.0) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                            static_cast<float>(a));
}

// Fills with the painter's current pen and brush. Half the shorter side as radius makes the ends
// half circles, whichever way r lies.
void fillCapsule(QPainter& p, const QRectF& r) {
    const double radius = std::min(r.width(), r.height()) / 2;
    p.drawRoundedRect(r, radius, radius);
}

}  // namespace

// Starts from an ellipse standing on the rect's bottom edge, so compression lowers the top while
// the foot stays put. For a 92 by 78 rect and compression 0.5, ry = 39 × 0.83 = 32.37 and rx = 46
// × 1.13 = 51.98: the body is 64.74 high and wider than the rect.
QPainterPath PelkoBodyShape::path(const QRectF& rect) const {
    const double W = rect.width();
    const double H = rect.height();
    // The limits keep both radii positive: at 1 the height is 0.66 of the rect's, at -0.75 it is
    // 1.255 times and the width 0.805 times.
    const double c = std::clamp(compression, -0.75, 1.0);
    const double ry = H / 2 * (1 - 0.34 * c);
    const double rx = W / 2 * (1 + 0.26 * c);
    const double bottom = rect.bottom();
    const double top = bottom - 2 * ry;
    const double cy = bottom - ry;
    const double cx = rect.center().x();

    // Taper narrows the top by 9 % and widens the bottom by as much. A positive bulge pushes the
    // right side out and pulls the left side in. Shear grows with the height above the bottom,
    // from 0 at the foot to W × lean × 0.22 at the top. The checks on ry avoid a division by zero
    // in a tiny rect.
    auto map = [&](double x, double y) {
        const double taper = ry > 1 ? 1 + 0.09 * (y - cy) / ry : 1.0;
        const double side = x >= cx ? 1.0 : -1.0;
        const double shear = W * lean * 0.22 * (bottom - y) / std::max(2 * ry, 1.0);
        return QPointF(cx + (x - cx) * taper * (1 + side * 0.08 * bulge) + shear, y);
    };
    const double hx = kHandle * rx;
    const double hy = kHandle * ry;
    QPainterPath p;
    // Runs clockwise on screen from the top, one curve per quarter.
    p.moveTo(map(cx, top));
    p.cubicTo(map(cx + hx, top), map(cx + rx, cy - hy), map(cx + rx, cy));
    p.cubicTo(map(cx + rx, cy + hy), map(cx + hx, bottom), map(cx, bottom));
    p.cubicTo(map(cx - hx, bottom), map(cx - rx, cy + hy), map(cx - rx, cy));
    p.cubicTo(map(cx - rx, cy - hy), map(cx - hx, top), map(cx, top));
    p.closeSubpath();
    return p;
}

PelkoCharacter::PelkoCharacter(Mood mood, double squash, const JellyFrame& jelly, double sizePt, bool breathing,
                               double clockT)
    : mood_(mood), squash_(squash), jelly_(jelly), size_(sizePt), breathing_(breathing), t_(clockT) {}

PelkoCharacter::Mood PelkoCharacter::moodFor(const CharacterInput& input) {
    switch (input.state) {
        case S::idle:
            if (input.frame.squash > kLoafAbove) return Mood::squished;
            if (input.frame.squash < kStretchBelow) return Mood::falling;
            return Mood::idle;
        case S::squished:
        case S::glassPress:
        case S::glassBump:
        case S::angry:
        case S::hit: return Mood::squished;
        case S::stretched:
        case S::sulk:
        case S::deflated: return Mood::falling;
        case S::happy:
        case S::visitOut:
        case S::visitIn: return Mood::happy;
        case S::dozing: return Mood::sleepy;
        case S::waking:
        case S::stretchYawn: return Mood::waking;
        case S::poke: return Mood::idle;
    }
    return Mood::idle;
}

PelkoCharacter PelkoCharacter::fromInput(const CharacterInput& input, double sizePt) {
    // A live frame already carries breath and motion; otherwise the pose adds its squash.
    const double squash = input.isLive ? 0.0 : std::max(0.0, poseSquash(input));
    // The timed swing is left out for a live frame, which would otherwise breathe twice, and for
    // dozing.
    const bool breathing = !input.isLive && input.state != S::dozing;
    return PelkoCharacter(moodFor(input), squash, input.frame, sizePt, breathing, input.t);
}

double PelkoCharacter::compression() const {
    const double jc = std::clamp(jelly_.squash, -0.75, 1.0);
    const double sc = std::clamp(squash_, 0.0, 1.0);
    return sc > 0 ? std::max(jc, sc) : jc;
}

// Matches the drop of the centre in PelkoBodyShape::path(): at size 100 and compression 0.5 it is
// 0.34 × 0.5 × 39 = 6.63, the same as 39 - 32.37 there. The factor 0.34 must change in both places
// together.
double PelkoCharacter::centreDrop() const { return 0.34 * compression() * (0.78 * size_ / 2); }

// Only compression above 0 widens the shadow; at 0.5 and size 100 it is 84, and a stretched body
// keeps 72.
double PelkoCharacter::shadowWidth() const { return (0.72 + 0.24 * std::max(compression(), 0.0)) * size_; }

double PelkoCharacter::breatheAmount() const {
    if (!breathing_ || !std::isfinite(t_)) return 0.0;
    // The view starts breathing when first shown; the input's clock stands in for that
    // moment, so a producer without a clock (t = 0) shows the resting body.
    const double phase = std::fmod(std::abs(t_), 2.8) / 1.4;  // 0 … 2
    // Folds the phase into a rise and a fall: t = 0.7 gives x = 0.5 and a swing of 0.5, t = 1.4
    // gives the peak of 1, and t = 2.1 folds phase 1.5 back to x = 0.5.
    const double x = phase <= 1 ? phase : 2 - phase;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

QRectF PelkoCharacter::layoutBox() const { return {-0.6 * size_, -0.98 * size_, 1.2 * size_, 0.98 * size_}; }

void PelkoCharacter::paint(QPainter& painter, const PetViewEnvironment&) const {
    const double s = size_;
    const double k = compression();
    const double d = centreDrop();
    // Shadow and body share a bottom edge; their 0.78 s stack is centred in the 0.98 s box.
    const double stackBottom = -0.98 * s / 2 + 0.78 * s / 2;

    painter.save();
    painter.setPen(Qt::NoPen);
    {
        const double w = shadowWidth();
        const double h = 0.09 * s;
        const double blur = 0.008 * s;
        // stackBottom comes to -0.1 s, so the shadow's lower edge lies at -0.09 s, just above the
        // foot point.
        const double bottom = stackBottom + 0.01 * s;
        QRadialGradient soft(QPointF(0, bottom - h / 2), w / 2);
        soft.setColorAt(0, srgb(0, 0, 0, 0.22));
        // Holds the full tone almost to the rim: at size 100 and width 72 the fade starts at 1 -
        // 1.6 / 72, about 0.978 of the radius.
        soft.setColorAt(std::max(0.0, 1.0 - 2 * blur / w), srgb(0, 0, 0, 0.22));
        soft.setColorAt(1, srgb(0, 0, 0, 0));
        painter.save();
        // Stretch the round gradient into the flat ellipse.
        painter.translate(0, bottom - h / 2);
        // The translations on either side make this scale act about the shadow's own centre, so
        // flattening does not move it.
        painter.scale(1, h / w);
        painter.translate(0, -(bottom - h / 2));
        painter.setBrush(soft);
        painter.drawEllipse(QPointF(0, bottom - h / 2), w / 2 + blur, w / 2 + blur);
        painter.restore();
    }

    // Body group, framed 0.92 s × 0.78 s with its bottom centre at (0, stackBottom).
    const double breathe = breatheAmount();
    // The transform set last acts on the points first: the body is rotated by the lean and scaled
    // by the breath, both about its bottom centre, and then moved. The shadow is already painted,
    // so it stays on the ground while the body sways or lifts. The fixed -0.025 s rests the body
    // slightly above stackBottom.
    painter.translate(jelly_.sway * s, jelly_.lift * s - 0.025 * s);
    painter.translate(0, stackBottom);
    // Width and height change in opposite directions; a full swing without jelly breath gives
    // 1.015 by 0.985.
    painter.scale(1 + 0.015 * breathe + jelly_.breath, 1 - 0.015 * breathe - jelly_.breath);
    painter.rotate(4 * jelly_.lean);

    const QRectF bodyRect(-0.46 * s, -0.78 * s, 0.92 * s, 0.78 * s);
    const QPainterPath body = PelkoBodyShape{k, jelly_.lean, jelly_.bulge}.path(bodyRect);
    const QPointF gradientCentre(bodyRect.left() + 0.4 * bodyRect.width(), bodyRect.top() + 0.3 * bodyRect.height());
    QRadialGradient fill(gradientCentre, 0.7 * s, gradientCentre, 0.05 * s);
    fill.setColorAt(0, srgb(1.0, 0.97, 0.93));
    fill.setColorAt(1, srgb(1.0, 0.84, 0.80));
    painter.fillPath(body, fill);
    // The floor of 1 keeps the outline visible on a small pet; it applies below a size of about
    // 83.
    QPen outline(srgb(0.84, 0.58, 0.54, 0.28), std::max(0.012 * s, 1.0), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    outline.setMiterLimit(10);
    painter.strokePath(body, outline);

    const QPointF groupCentre = bodyRect.center();
    {
        // Highlight: rotated about its own centre, offset, then scaled about the group centre.
        painter.save();
        painter.translate(groupCentre);
        painter.scale(1 + 0.1 * k, 1 - 0.22 * k);
        // Adding d makes the highlight follow the body's centre down; without it, a strongly
        // squashed body would leave it at the rim.
        painter.translate(-0.24 * 0.92 * s, d - 0.2 * 0.78 * s);
        painter.rotate(-25);
        painter.setBrush(srgb(1, 1, 1, 0.7));
        const double w = 0.24 * 0.92 * s;
        const double h = 0.15 * 0.78 * s;
        painter.drawEllipse(QRectF(-w / 2, -h / 2, w, h));
        painter.restore();
    }
    {
        painter.save();
        painter.translate(groupCentre);
        // The lean shifts the face sideways, by 0.14 × 92 × 0.5 = 6.44 at size 100 and lean 0.5,
        // the lag terms add their own offset, and d keeps the face on the lowered body.
        painter.translate(0.14 * 0.92 * s * jelly_.lean + jelly_.faceLagX * s, jelly_.faceLagY * s - 0.01 * s + d);
        painter.scale(1 + 0.08 * k, 1 - 0.14 * k);
        paintFace(painter, k);
        painter.restore();
    }
    painter.restore();
}

void PelkoCharacter::paintFace(QPainter& painter, double) const {
    const double s = size_;
    const double e = 0.09 * s;
    const QColor eyeColour = srgb(0.2, 0.2, 0.2);
    const QColor mouthColour = srgb(0.85, 0.35, 0.40);
    const QColor cheekColour = QColor(255, 45, 85, static_cast<int>(0.45 * 255 + 0.5));  // the system pink

    // In idle the face follows the live squash, so a squashed idle shows the squished face.
    Mood face = mood_;
    // moodFor() has already applied these limits to the idle state, so this matters for poke,
    // which it maps to the idle mood at any squash: a poke at 0.3 gets the squished face.
    if (face == Mood::idle) {
        if (jelly_.squash > kLoafAbove) face = Mood::squished;
        if (jelly_.squash < kStretchBelow) face = Mood::falling;
    }

    enum class Eye { chevronsInward, capsule, ring, chevronsUp, lid, dot };
    Eye eye = Eye::capsule;
    QSizeF eyeSize;
    QSizeF mouthSize;
    bool mouthIsEllipse = false;
    switch (face) {
        case Mood::squished:
            eye = Eye::chevronsInward;
            eyeSize = glyphs::chevronSize(glyphs::ChevronDirection::right, 1.5 * e);
            mouthSize = {0.16 * s, 0.03 * s};
            break;
        case Mood::idle:
            eye = Eye::capsule;
            eyeSize = {e, 1.4 * e};
            mouthSize = {0.1 * s, 0.04 * s};
            break;
        case Mood::falling:
            eye = Eye::ring;
            eyeSize = {1.5 * e, 1.5 * e};
            mouthSize = {0.07 * s, 0.09 * s};
            mouthIsEllipse = true;
            break;
        case Mood::happy:
            eye = Eye::chevronsUp;
            eyeSize = glyphs::chevronSize(glyphs::ChevronDirection::up, 1.5 * e);
            mouthSize = {0.1 * s, 0.07 * s};
            break;
        case Mood::sleepy:
            eye = Eye::lid;
            eyeSize = {1.5 * e, 0.32 * e};
            mouthSize = {0.06 * s, 0.025 * s};
            break;
        case Mood::waking:
            eye = Eye::dot;
            eyeSize = {1.25 * e, 1.25 * e};
            mouthSize = {0.07 * s, 0.09 * s};
            mouthIsEllipse = true;
            break;
    }

    // A column: the eye row, 0.05 s, then the mouth over the cheek row; centred on (0, 0).
    const double lowerHeight = std::max(0.07 * s, mouthSize.height());
    // Idle at size 100: the eyes are 12.6 high and the lower row max(7, 4) = 7, where 7 is the
    // cheeks' height. The total is 24.6, so eyeY = -6 and lowerY = 8.8.
    const double total = eyeSize.height() + 0.05 * s + lowerHeight;
    const double eyeY = -total / 2 + eyeSize.height() / 2;
    const double lowerY = total / 2 - lowerHeight / 2;
    // Keeps 0.18 s free between the eyes whatever their width; idle at size 100 gives 9 + 4.5 =
    // 13.5.
    const double eyeDX = 0.18 * s / 2 + eyeSize.width() / 2;

    painter.setPen(Qt::NoPen);
    painter.setBrush(cheekColour);
    // Leaves 0.38 s between the cheeks, which clears the widest mouth of 0.16 s.
    const double cheekDX = 0.38 * s / 2 + 0.14 * s / 2;
    for (double side : {-1.0, 1.0})
        painter.drawEllipse(QPointF(side * cheekDX, lowerY), 0.07 * s, 0.035 * s);

    painter.setBrush(mouthColour);
    const QRectF mouth(-mouthSize.width() / 2, lowerY - mouthSize.height() / 2, mouthSize.width(), mouthSize.height());
    if (mouthIsEllipse) {
        painter.drawEllipse(mouth);
    } else {
        fillCapsule(painter, mouth);
    }

    for (double side : {-1.0, 1.0}) {
        const QPointF c(side * eyeDX, eyeY);
        const QRectF r(c.x() - eyeSize.width() / 2, c.y() - eyeSize.height() / 2, eyeSize.width(), eyeSize.height());
        switch (eye) {
            case Eye::chevronsInward:
                // First eye points right, second left: both towards the nose.
                glyphs::drawChevron(painter, c, side < 0 ? glyphs::ChevronDirection::right : glyphs::ChevronDirection::left,
                                    1.5 * e, eyeColour);
                break;
            case Eye::chevronsUp: glyphs::drawChevron(painter, c, glyphs::ChevronDirection::up, 1.5 * e, eyeColour); break;
            case Eye::capsule:
            case Eye::lid:
                painter.setBrush(eyeColour);
                fillCapsule(painter, r);
                break;
            case Eye::dot:
                painter.setBrush(eyeColour);
                painter.drawEllipse(r);
                break;
            case Eye::ring: {
                const double line = 0.35 * e;
                painter.save();
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(eyeColour, line));
                // A pen is centred on the outline, so the rect shrinks by half a line per side to
                // keep the ring's outer edge at eyeSize. The restore then brings back the pen-less
                // state for what is drawn next.
                painter.drawEllipse(r.adjusted(line / 2, line / 2, -line / 2, -line / 2));
                painter.restore();
                break;
            }
        }
    }
}

const std::string& PelkoSkin::id() const {
    // Static, so that the returned reference stays valid after the call.
    static const std::string id = "builtin.pelko";
    return id;
}

const std::string& PelkoSkin::displayName() const {
    static const std::string name = "Tobbit";
    return name;
}

// CharacterView resolves a state against this set before it calls makeView(); moodFor() still maps
// the other states for direct callers.
const CharacterStateSet& PelkoSkin::supportedStates() const { return CharacterStates::basicStates(); }

std::unique_ptr<CharacterSkinView> PelkoSkin::makeView(const CharacterInput& input, double sizePt) const {
    return std::make_unique<PelkoCharacter>(PelkoCharacter::fromInput(input, sizePt));
}

}  // namespace nappaw
