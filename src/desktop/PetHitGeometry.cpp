/*
 * Decides which picture stands for the pet, where it lies, and whether a point touches it. The
 * work is split over two spaces: imageLayout gives a rectangle and silhouette in the pet's own
 * space, with the origin at its centre and y downward, and displayTransform carries that space to
 * the screen. hitTest brings the point back through the inverse, hitOutline sends the outline
 * forward, and arrivalShape packs the inverse with the cells for a later test. All three must use
 * the same transform and layout to agree.
 */
#include "desktop/PetHitGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "clips/Diz77ClipCatalog.hpp"
#include "desktop/PlaygroundSilhouetteCache.hpp"

namespace nappaw {

namespace {

using S = CharacterState;

constexpr std::string_view kCatSkin = "builtin.77art";
constexpr std::string_view kNewerSit = "Diz77V5ArtSit";

// k scales the picture's base size. bias is the squash the picture is treated as already having,
// which imageLayout subtracts from the state's own squash.
struct EmojiPose {
    std::string_view image;
    double k;
    double bias;
};

EmojiPose emojiHitPose(S state) {
    switch (state) {
        case S::idle: return {"EmojiArtIdle", 1.0, 0};
        case S::squished:
        case S::deflated:
        case S::hit: return {"EmojiArtSquish", 1.22, 1};
        case S::stretched:
        case S::stretchYawn: return {"EmojiArtStretch", 1.1, -0.3};
        case S::happy:
        case S::visitOut:
        case S::visitIn: return {"EmojiArtHappy", 0.99, 0};
        case S::dozing: return {"EmojiArtDozing", 0.98, 0};
        case S::waking: return {"EmojiArtWaking", 0.98, 0};
        case S::glassPress:
        case S::glassBump: return {"EmojiArtPressFace", 1.07, 0.2};
        case S::poke: return {"EmojiArtPressFace", 1.07, 0};
        case S::sulk: return {"EmojiArtPlead", 0.98, 0};
        case S::angry: return {"EmojiArtPout", 0.98, 0};
    }
    return {"EmojiArtIdle", 1.0, 0};
}

// height is a share of the pet size; the width follows from the picture's aspect ratio.
struct PhotoPose {
    std::string_view image;
    double height;
};

PhotoPose zoduPose(S state) {
    switch (state) {
        case S::idle:
        case S::waking: return {"ZoduPhotoArtSit", 0.92};
        case S::happy:
        case S::visitOut:
        case S::visitIn: return {"ZoduPhotoArtHappy", 0.92};
        case S::squished:
        case S::deflated:
        case S::hit: return {"ZoduPhotoArtDown", 0.62};
        case S::stretched: return {"ZoduPhotoArtPlayBow", 0.95};
        case S::dozing: return {"ZoduPhotoArtCurl", 0.5};
        case S::glassPress:
        case S::glassBump:
        case S::poke: return {"ZoduPhotoArtTilt", 0.92};
        case S::sulk: return {"ZoduPhotoArtEarsBack", 0.92};
        case S::angry: return {"ZoduPhotoArtBack", 0.8};
        case S::stretchYawn: return {"ZoduPhotoArtYawn", 0.92};
    }
    return {"ZoduPhotoArtSit", 0.92};
}

PhotoPose elevenPose(S state) {
    switch (state) {
        case S::idle:
        case S::happy:
        case S::waking:
        case S::visitOut:
        case S::visitIn: return {"ElevenPhotoArtSit", 0.92};
        case S::squished:
        case S::sulk:
        case S::deflated:
        case S::hit: return {"ElevenPhotoArtLoaf", 0.8};
        case S::stretched: return {"ElevenPhotoArtStretch", 0.9};
        case S::dozing: return {"ElevenPhotoArtCurl", 0.5};
        case S::glassPress:
        case S::glassBump:
        case S::poke: return {"ElevenPhotoArtCurious", 0.92};
        case S::angry: return {"ElevenPhotoArtAirplane", 0.88};
        case S::stretchYawn: return {"ElevenPhotoArtYawn", 0.92};
    }
    return {"ElevenPhotoArtSit", 0.92};
}

Rect scaledRect(double x, double y, double w, double h) { return {x, y, w, h}; }

}  // namespace

// Positive values flatten the pose and negative ones lengthen it; 0 leaves the picture's
// proportions alone.
double PetHitGeometry::squash(CharacterState state) {
    switch (state) {
        case S::squished: return 0.45;
        case S::stretched: return -0.35;
        case S::glassPress: return 0.55;
        case S::glassBump: return 0.6;
        case S::deflated: return 0.85;
        case S::stretchYawn: return -0.25;
        case S::hit: return 0.45;
        case S::idle:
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

Size PetHitGeometry::squashFactors(double s) { return {1 + 0.26 * s, 1 - 0.34 * s}; }

// newerArt matters only for idle and waking. Height and offsets are shares of the pet size, and
// several states share one picture, some at a different height.
PetHitPlacement PetHitGeometry::diz77HitPlacement(CharacterState state, bool newerArt) {
    switch (state) {
        case S::idle:
        case S::waking:
            return newerArt ? PetHitPlacement{std::string(kNewerSit), 0.98229, -0.00114, 0.00687}
                            : PetHitPlacement{"Diz77V4ArtSit", 1.009, 0.0013, 0};
        case S::dozing: return {"Diz77V4ArtCurlSleep", 0.6, -0.0417, 0};
        case S::squished:
        case S::sulk:
        case S::angry:
        case S::deflated:
        case S::hit: return {"Diz77V4ArtLoaf", 0.8, 0, 0};
        case S::stretched: return {"Diz77V4ArtLoaf", 0.62, 0, 0};
        case S::poke: return {"Diz77V4ArtStand", 0.78, 0, 0};
        case S::happy:
        case S::glassPress:
        case S::glassBump:
        case S::stretchYawn:
        case S::visitOut:
        case S::visitIn: return {"Diz77V4ArtMaster", 0.98, 0, 0};
    }
    return {"Diz77V4ArtMaster", 0.98, 0, 0};
}

// The steps apply in the order written, and the order matters. The mirror comes after the gaze
// steps, so a gaze offset of 5 to the right shows as 5 to the left when facing left; the swing
// comes after the mirror and keeps its direction. The place comes last, because the earlier steps
// all work about points given relative to the pet's centre.
PlaygroundTransform PetHitGeometry::displayTransform(Point center) const {
    const double h = 0.98 * petSize / 2;
    PlaygroundTransform t;
    // 1. Squash and stretch about the bottom centre.
    t = t.translated(0, -h).scaled(scale.width, scale.height).translated(0, h);
    // 2. Gaze tilt about the bottom centre.
    const double g = gazeTiltDegrees * std::numbers::pi / 180;
    if (std::abs(g) > kMinTiltRadians) t = t.translated(0, -h).rotated(g).translated(0, h);
    // 3. Gaze offset.
    if (gazeOffset.width != 0 || gazeOffset.height != 0) t = t.translated(gazeOffset.width, gazeOffset.height);
    // 4. Facing: a mirror about the centre line.
    if (facingLeft) t = t.scaled(-1, 1);
    // 5. Swing about the top centre.
    const double w = swingTiltDegrees * std::numbers::pi / 180;
    if (std::abs(w) > kMinTiltRadians) t = t.translated(0, h).rotated(w).translated(0, -h);
    // 6. The pet's place.
    return t.translated(center.x, center.y);
}

// Tries sources from the most exact to the most general: the clip frame, the picture of the skin
// in use, the cat's picture, and last a plain body. A missing catalog, silhouette or picture is no
// error and just moves on to the next source.
PetHitLayout PetHitGeometry::imageLayout(const PetHitContext& context) const {
    const double p = petSize;
    // The y of the pet's bottom line. Most rectangles below are placed as b minus their height, so
    // a squashed pose stays on its feet and loses height at the top.
    const double b = 0.47 * p;
    PlaygroundSilhouetteCache& cache = context.silhouettes;

    // 1. The clip frame on screen.
    if (clip && context.catalogForSkin) {
        if (auto catalog = context.catalogForSkin(clip->skinID)) {
            if (auto silhouette = cache.clipSilhouette(clip->clipID, clip->maskIndex, *catalog))
                return {clip->rect, std::move(*silhouette)};
        }
    }
    // 2, 3. The skin drawn and the pose's squash.
    const std::string skin = context.skinInUse ? context.skinInUse(skinID) : skinID;
    // For these skins the pose's squash is left out of the rectangle, and the state shows only
    // through the choice of picture and height. Any other skin that ends in the cat's rules does
    // keep its squash.
    const bool plainSkin = skin == kCatSkin || skin == "builtin.zodu" || skin == "builtin.11";
    const double s = plainSkin ? 0.0 : squash(state);

    if (skin == "builtin.emoji3d") {
        const EmojiPose pose = emojiHitPose(state);
        const double d = s - pose.bias;
        // The allowed range depends on the bias, so a picture drawn flat is barely squashed more
        // or stretched back. For squished, 0.45 - 1 = -0.55 is held at -0.15, which gives factors
        // of 0.961 and 1.051.
        const double sc = pose.bias > 0   ? std::clamp(d, -0.15, 0.6)
                          : pose.bias < 0 ? std::clamp(d, -0.5, 0.15)
                                          : std::clamp(d, -0.5, 0.6);
        if (auto entry = cache.imageEntry(pose.image)) {
            const double a = entry->aspectRatio;
            const double base = 0.8 * p * pose.k;
            // The longer side gets the base length, whichever way the picture lies. The floor of
            // 0.1 on the aspect ratio is a guard for the division.
            Size size = a >= 1 ? Size{base, base / std::max(a, 0.1)} : Size{a * base, base};
            const Size f = squashFactors(sc);
            size = {size.width * f.width, size.height * f.height};
            return {scaledRect(-size.width / 2, b - size.height, size.width, size.height), entry->silhouette};
        }
    } else if (skin == "builtin.zodu" || skin == "builtin.11") {
        const PhotoPose pose = skin == "builtin.zodu" ? zoduPose(state) : elevenPose(state);
        if (auto entry = cache.imageEntry(pose.image)) {
            const double a = entry->aspectRatio;
            Size size{a * pose.height * p, pose.height * p};
            // Very wide pictures are limited by width and keep their proportions. With p = 100,
            // height 0.92 and aspect 2, the size 184 by 92 becomes 120 by 60.
            if (size.width > 1.2 * p) size = {1.2 * p, 1.2 * p / std::max(a, 0.1)};
            return {scaledRect(-size.width / 2, b - size.height, size.width, size.height), entry->silhouette};
        }
    } else if (skin == "builtin.pelko") {
        Size size{0.92 * p, 0.78 * p};
        // Only flattening is applied here; a stretching state keeps the plain size.
        if (s >= 0) {
            const Size f = squashFactors(s);
            size = {size.width * f.width, size.height * f.height};
        }
        return {scaledRect(-size.width / 2, 0.465 * p - size.height, size.width, size.height), cache.bodySilhouette()};
    }

    // 7, 8. The cat's rules, for every other skin and as the fallback.
    PetHitPlacement place = diz77HitPlacement(state, context.useNewerCatArt);
    auto entry = cache.imageEntry(place.name);
    // The newer sitting picture may be absent. The older one has its own height and offsets, so
    // the whole placement is looked up again, not just the name.
    if (!entry && place.name == kNewerSit) {
        place = diz77HitPlacement(state, false);
        entry = cache.imageEntry(place.name);
    }
    if (entry) {
        const Size f = squashFactors(s);
        const double height = place.height * p * f.height;
        // Starts from the unsquashed height, so that the width gets its own factor and does not
        // shrink along with the height.
        const double width = entry->aspectRatio * place.height * p * f.width;
        return {scaledRect(place.offsetX * p - width / 2, b - height + place.offsetY * p, width, height),
                entry->silhouette};
    }
    // 9. No picture at all: the blob body in a fixed rectangle.
    return {scaledRect(-0.44 * p, b - 0.84 * p, 0.88 * p, 0.84 * p), cache.bodySilhouette()};
}

bool PetHitGeometry::hitTest(Point point, Point center, const PetHitContext& context) const {
    const PlaygroundTransform t = displayTransform(center);
    const auto inverse = t.inverted(kMinDeterminant);
    // A transform flattened almost to a line has no usable inverse, and the pet then counts as
    // missed.
    if (!inverse) return false;
    // Undoing the motion on the point lets the silhouette stay an upright grid, so tilt, mirror
    // and squash need no handling in the cell lookup.
    const Point q = inverse->apply(point);
    const PetHitLayout layout = imageLayout(context);
    const Rect& r = layout.rect;
    if (!(r.width() > 1) || !(r.height() > 1) || !r.contains(q)) return false;
    const double u = (q.x - r.minX()) / r.width();
    const double v = (q.y - r.minY()) / r.height();
    const BinaryHitSilhouette& sil = layout.silhouette;
    if (u < 0 || u > 1 || v < 0 || v > 1 || sil.gridWidth <= 0 || sil.gridHeight <= 0) return false;
    // u = 1 is allowed above and would give one column too many, hence the clamp; v = 1 works the
    // same way for rows.
    const int column = std::clamp(static_cast<int>(u * sil.gridWidth), 0, sil.gridWidth - 1);
    const int row = std::clamp(static_cast<int>(v * sil.gridHeight), 0, sil.gridHeight - 1);
    return sil.cell(column, row);
}

// Yields nothing under the conditions in which hitTest could never hit: no inverse, a picture no
// larger than 1 in either direction, or an empty grid.
std::optional<ArrivalHitShape> PetHitGeometry::arrivalShape(Point center, const PetHitContext& context) const {
    const auto inverse = displayTransform(center).inverted(kMinDeterminant);
    if (!inverse) return std::nullopt;
    PetHitLayout layout = imageLayout(context);
    const BinaryHitSilhouette& sil = layout.silhouette;
    if (!(layout.rect.width() > 1) || !(layout.rect.height() > 1) || sil.gridWidth <= 0 || sil.gridHeight <= 0)
        return std::nullopt;
    // Makes the clip rectangle so large that it does not limit the shape in practice; the picture
    // and its cells decide.
    constexpr double kEverywhere = 1e9;
    return ArrivalHitShape{.clip = Rect(-kEverywhere, -kEverywhere, 2 * kEverywhere, 2 * kEverywhere),
                           .a = inverse->a,
                           .b = inverse->b,
                           .c = inverse->c,
                           .d = inverse->d,
                           .tx = inverse->tx,
                           .ty = inverse->ty,
                           .picture = layout.rect,
                           .columns = sil.gridWidth,
                           .rows = sil.gridHeight,
                           .cells = std::move(layout.silhouette.cells)};
}

// Needs no inverse, since points only go forward. A silhouette without filled cells comes out as
// the whole picture rectangle, while hitTest finds no cell in it.
HitOutline PetHitGeometry::hitOutline(Point center, const PetHitContext& context) const {
    const PetHitLayout layout = imageLayout(context);
    HitOutline outline = silhouettePath(layout.silhouette.normalizedPath, layout.rect);
    const PlaygroundTransform t = displayTransform(center);
    for (auto& loop : outline)
        for (Point& p : loop) p = t.apply(p);
    return outline;
}

}  // namespace nappaw
