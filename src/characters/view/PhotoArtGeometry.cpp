/*
 * Turns one CharacterInput into the numbers a view draws with: which picture to show, how far to
 * scale, tilt and shift it, and how its shadow looks. layout() brings it together: it takes the
 * picture from artChoice() and the squash from deformation(), then adds tilt, breathing and
 * dimming. The squash starts in poseSquash(), which takes live frames almost as they come but
 * gives still ones a minimum pose strength. Nothing is kept between calls, so equal inputs give
 * equal layouts.
 */
#include "characters/view/PhotoArtGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nappaw {

namespace {

using S = CharacterState;

// Idle limits shared by the nominal squash, the calm test and the three picture tables, so
// picture, squash and breathing switch at the same point. The switches are strict: exactly 0.26 or
// -0.32 still counts as calm.
constexpr double kLoafAbove = 0.26;
constexpr double kStretchBelow = -0.32;

// The pose strength a still input shows at least; the sign gives the direction, and 0 leaves the
// frame's own squash in charge.
double nominalSquash(const CharacterInput& input) {
    switch (input.state) {
        case S::idle:
            if (input.frame.squash > kLoafAbove) return 0.45;
            if (input.frame.squash < kStretchBelow) return -0.35;
            return 0;
        case S::squished:
        case S::hit: return 0.45;
        case S::stretched: return -0.35;
        case S::glassPress: return 0.55;
        case S::glassBump: return 0.6;
        case S::deflated: return 0.85;
        case S::stretchYawn: return -0.25;
        case S::happy:
        case S::dozing:
        case S::waking:
        case S::sulk:
        case S::angry:
        case S::poke:
        case S::visitOut:
        case S::visitIn: return 0;
    }
    return 0;
}

// Covers exactly the idle range in which nominalSquash() gives 0 and the tables pick the sitting
// or plain idle picture.
bool isCalmIdle(const CharacterInput& input) {
    return input.state == S::idle && input.frame.squash >= kStretchBelow && input.frame.squash <= kLoafAbove;
}

// Used for the cat and the dog alike: sized by height, with the emoji fields left at 0. face()
// does the reverse and leaves heightFactor at 0.
photoart::ArtChoice cat(std::string_view image, double h) { return {std::string(image), h, 0, 0}; }
photoart::ArtChoice face(std::string_view image, double k, double b) { return {std::string(image), 0, k, b}; }

photoart::ArtChoice elevenChoice(const CharacterInput& input) {
    switch (input.state) {
        case S::idle:
            if (input.frame.squash > kLoafAbove) return cat("ElevenPhotoArtLoaf", 0.8);
            if (input.frame.squash < kStretchBelow) return cat("ElevenPhotoArtStretch", 0.9);
            return cat("ElevenPhotoArtSit", 0.92);
        // States that share a picture can still look different, because the cat is also scaled. A
        // still sulk has a nominal squash of 0, while a still deflated cat has 0.85 on the same
        // picture.
        case S::squished:
        case S::deflated:
        case S::hit:
        case S::sulk: return cat("ElevenPhotoArtLoaf", 0.8);
        case S::stretched: return cat("ElevenPhotoArtStretch", 0.9);
        case S::happy:
        case S::visitOut:
        case S::visitIn:
        case S::waking: return cat("ElevenPhotoArtSit", 0.92);
        case S::dozing: return cat("ElevenPhotoArtCurl", 0.5);
        case S::glassPress:
        case S::glassBump:
        case S::poke: return cat("ElevenPhotoArtCurious", 0.92);
        case S::angry: return cat("ElevenPhotoArtAirplane", 0.88);
        case S::stretchYawn: return cat("ElevenPhotoArtYawn", 0.92);
    }
    return cat("ElevenPhotoArtSit", 0.92);
}

// The picture alone carries the dog's pose, as deformation() returns 0 for this kind.
photoart::ArtChoice zoduChoice(const CharacterInput& input) {
    switch (input.state) {
        case S::idle:
            if (input.frame.squash > kLoafAbove) return cat("ZoduPhotoArtDown", 0.62);
            if (input.frame.squash < kStretchBelow) return cat("ZoduPhotoArtPlayBow", 0.95);
            return cat("ZoduPhotoArtSit", 0.92);
        case S::squished:
        case S::deflated:
        case S::hit: return cat("ZoduPhotoArtDown", 0.62);
        case S::sulk: return cat("ZoduPhotoArtEarsBack", 0.92);
        case S::stretched: return cat("ZoduPhotoArtPlayBow", 0.95);
        case S::happy:
        case S::visitOut:
        case S::visitIn: return cat("ZoduPhotoArtHappy", 0.92);
        case S::waking: return cat("ZoduPhotoArtSit", 0.92);
        case S::dozing: return cat("ZoduPhotoArtCurl", 0.5);
        case S::glassPress:
        case S::glassBump:
        case S::poke: return cat("ZoduPhotoArtTilt", 0.92);
        case S::angry: return cat("ZoduPhotoArtBack", 0.8);
        case S::stretchYawn: return cat("ZoduPhotoArtYawn", 0.92);
    }
    return cat("ZoduPhotoArtSit", 0.92);
}

// The last number of each choice is the squash already visible in that picture. residualSquash()
// subtracts it, so picture and number must change together.
photoart::ArtChoice emojiChoice(const CharacterInput& input) {
    switch (input.state) {
        case S::idle:
            if (input.frame.squash > kLoafAbove) return face("EmojiArtSquish", 1.22, 1.0);
            if (input.frame.squash < kStretchBelow) return face("EmojiArtStretch", 1.1, -0.3);
            return face("EmojiArtIdle", 1.0, 0);
        case S::squished:
        case S::deflated:
        case S::hit: return face("EmojiArtSquish", 1.22, 1.0);
        case S::stretched:
        case S::stretchYawn: return face("EmojiArtStretch", 1.1, -0.3);
        case S::happy:
        case S::visitOut:
        case S::visitIn: return face("EmojiArtHappy", 0.99, 0);
        case S::dozing: return face("EmojiArtDozing", 0.98, 0);
        case S::waking: return face("EmojiArtWaking", 0.98, 0);
        case S::glassPress:
        case S::glassBump: return face("EmojiArtPressFace", 1.07, 0.2);
        case S::poke: return face("EmojiArtPressFace", 1.07, 0);
        case S::sulk: return face("EmojiArtPlead", 0.98, 0);
        case S::angry: return face("EmojiArtPout", 0.98, 0);
    }
    return face("EmojiArtIdle", 1.0, 0);
}

}  // namespace

// A live frame's squash passes through, except that deflated never falls below 0.85. A still input
// takes the nominal value when the frame is weaker in magnitude: squished with 0.1 gives 0.45,
// with 0.5 it stays 0.5. Signs are not compared, so a still stretched input with 0.2 gives -0.35.
double poseSquash(const CharacterInput& input) {
    const double squash = input.frame.squash;
    if (input.isLive) return input.state == S::deflated ? std::max(0.85, squash) : squash;
    const double nominal = nominalSquash(input);
    return std::abs(squash) < std::abs(nominal) ? nominal : squash;
}

namespace photoart {

ArtChoice artChoice(const CharacterInput& input, PhotoArtKind kind) {
    switch (kind) {
        case PhotoArtKind::eleven: return elevenChoice(input);
        case PhotoArtKind::zodu: return zoduChoice(input);
        case PhotoArtKind::emoji: return emojiChoice(input);
    }
    return elevenChoice(input);
}

// Subtracts the baked squash from the wanted one and limits the rest by the picture's direction.
// With a live idle squash of 0.3 the squish picture (baked 1.0) is chosen, the difference is -0.7,
// and the result is held at -0.15.
double residualSquash(const CharacterInput& input) {
    const double b = emojiChoice(input).bakedSquash;
    const double r = std::clamp(poseSquash(input), -0.75, 1.0) - b;
    // The narrow side of each range stops scaling from undoing the pose in the picture: a squished
    // face is stretched by at most 0.15, and a stretched face is squashed by at most 0.15.
    if (b > 0) return std::clamp(r, -0.15, 0.6);
    if (b < 0) return std::clamp(r, -0.5, 0.15);
    return std::clamp(r, -0.5, 0.6);
}

double deformation(const CharacterInput& input, PhotoArtKind kind) {
    switch (kind) {
        // No cat picture has a baked squash, so the whole clamped pose squash goes into scaling.
        case PhotoArtKind::eleven: return std::clamp(poseSquash(input), -0.75, 1.0);
        case PhotoArtKind::zodu: return 0;  // the dog is never squashed
        case PhotoArtKind::emoji: return residualSquash(input);
    }
    return 0;
}

double tiltDegrees(const CharacterInput& input, PhotoArtKind kind) {
    // The seed's parity picks the side, so one seed leans the same way on every call.
    const double sign = input.seed % 2 == 0 ? 1.0 : -1.0;
    switch (input.state) {
        // Swings up to 3 degrees either way, one full swing per 2π/9 (about 0.7) of t. A still
        // picture stays upright.
        case S::waking: return input.isLive ? 3.0 * std::sin(9.0 * input.t) : 0.0;
        case S::glassPress: return (kind == PhotoArtKind::emoji ? 3.0 : 4.0) * sign;
        case S::glassBump:
        case S::hit: return 8.0 * sign;
        default: return 0.0;
    }
}

// Live input gets exactly 1, leaving breathing to the frame's own breath value, which layout()
// adds. Still input in a calm state swings by 1.2 percent with a period of 1.6 in t. Happy counts
// as calm for the cat and the dog but not for the emoji.
double breathingScale(const CharacterInput& input, PhotoArtKind kind) {
    if (input.isLive) return 1.0;
    const bool calm = kind == PhotoArtKind::emoji
                          ? (input.state == S::dozing || isCalmIdle(input))
                          : (input.state == S::happy || input.state == S::dozing || isCalmIdle(input));
    return calm ? 1.0 + 0.012 * std::sin(2.0 * std::numbers::pi * input.t / 1.6) : 1.0;
}

Layout layout(const CharacterInput& input, PhotoArtKind kind, double s) {
    const JellyFrame& jelly = input.frame;
    const double d = deformation(input, kind);
    Layout out;
    out.art = artChoice(input, kind);
    // Squash widens less than it flattens: d = 0.45 with no breath gives 1.117 across and 0.847
    // up, before the breathing factor. A negative d does the opposite.
    out.scaleX = 1.0 + 0.26 * d + jelly.breath;
    out.scaleY = (1.0 - 0.34 * d - jelly.breath) * breathingScale(input, kind);
    out.rotationDegrees = 6.0 * jelly.lean + tiltDegrees(input, kind);
    out.offsetX = jelly.sway * s;
    out.offsetY = jelly.lift * s - 0.02 * s;
    // The absolute sine makes this a row of hops that only go upward (y grows downward), at most
    // 0.05 of the size each.
    if (kind == PhotoArtKind::emoji && input.isLive && input.state == S::happy)
        out.offsetY -= 0.05 * s * std::abs(std::sin(4.0 * input.t));
    // Uses the same factor as scaleX, so the shadow spreads with the body. Sway, lift and the hop
    // do not enter it.
    out.shadowWidth = (1.0 + 0.26 * d + jelly.breath) * 0.62 * s;
    out.shadowHeight = 0.07 * s;
    out.shadowOpacity = input.dimmed ? 0.08 : 0.16;
    out.opacity = input.dimmed ? 0.75 : 1.0;
    out.saturation = input.dimmed ? 0.6 : 1.0;
    return out;
}

}  // namespace photoart
}  // namespace nappaw
