#include "FurnitureDefinitions.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "props/MacPropCatalog.hpp"

namespace artgen::furniture {
namespace {

using nappaw::MacPropAnchor;
using nappaw::MacPropAnchorKind;
using nappaw::MacPropDefinition;
using nappaw::MacPropKind;

// Where the pet's rest of a mat or accessory lets other furniture fall off its sides when
// a window under it goes (the spans the app uses for a prop without a definition).
constexpr double kRestSpanLowerU = 0.14;
constexpr double kRestSpanUpperU = 0.86;

// Surfaces the pictures draw beyond the rest, by prop id, in U of the picture: the woven
// basket's top rim, level across its width, carries a box or a ball of yarn.
struct DrawnSurface {
    const char* id;
    double y;
    double lower;
    double upper;
};
const std::map<std::string, std::vector<DrawnSurface>, std::less<>> kDrawnSurfaces = {
    {"mat3", {{"rim", 0.03, 0.1, 0.9}}},
};

MacPropAnchor anchor(std::string id, MacPropAnchorKind kind, double x, double y) {
    MacPropAnchor a;
    a.label = id;
    a.id = std::move(id);
    a.kind = kind;
    a.x = x;
    a.y = y;
    return a;
}

MacPropAnchor surface(std::string id, double x, double y, nappaw::MacPropSpanU span) {
    MacPropAnchor a = anchor(std::move(id), MacPropAnchorKind::surface, x, y);
    a.spanU = std::vector<double>{span.lower, span.upper};
    return a;
}

MacPropDefinition base(const nappaw::MacPropStyle& style, MacPropKind kind) {
    MacPropDefinition d;
    d.schemaVersion = 1;
    d.id = style.id;
    d.kind = kind;
    d.displayName = style.displayName;
    d.asset = style.assetName;
    d.sizePt = {style.size.width, style.size.height};
    return d;
}

// The rest of a mat or accessory: where the pet's feet are (its lift from the bottom),
// lying or sitting, with its front cover; then the drawn surfaces.
void addRest(MacPropDefinition& d, const nappaw::MacPropRest& rest, bool wiggles) {
    const double height = std::max(d.sizePt.height, 1.0);
    MacPropAnchor a = surface("rest", 0.5, std::clamp(1 - rest.lift / height, 0.0, 1.0),
                              {kRestSpanLowerU, kRestSpanUpperU});
    a.liftPt = rest.lift;
    a.lies = rest.lies;
    if (wiggles) a.allowedUnits = {std::string(MacPropDefinition::kBoxWiggleUnit)};
    d.anchors.push_back(std::move(a));
    d.layers.frontMask = rest.frontMaskAssetName;
    d.layers.frontCoverFraction = rest.frontCoverFraction;
    if (const auto drawn = kDrawnSurfaces.find(d.id); drawn != kDrawnSurfaces.end()) {
        for (const DrawnSurface& s : drawn->second)
            d.anchors.push_back(surface(s.id, (s.lower + s.upper) / 2, s.y, {s.lower, s.upper}));
    }
}

}  // namespace

std::vector<MacPropDefinition> definitions() {
    const auto builtIns = nappaw::MacPropCatalog::BuiltIns::make();
    std::vector<MacPropDefinition> out;
    for (const auto& t : builtIns.trees) {
        MacPropDefinition d = base(t.style, MacPropKind::tree);
        d.anchors.push_back(surface("perchTop", t.perchTop.x, t.perchTop.y, t.perchTopSpanU));
        if (t.perchMid && t.perchMidSpanU)
            d.anchors.push_back(surface("perchMid", t.perchMid->x, t.perchMid->y, *t.perchMidSpanU));
        MacPropAnchor post = anchor("post", MacPropAnchorKind::post, t.postCenterU, 0.7);
        post.scratchU = t.scratchU;
        d.anchors.push_back(std::move(post));
        if (t.ballPivot) {
            MacPropAnchor ball = anchor("ball", MacPropAnchorKind::swing, t.ballPivot->x, t.ballPivot->y);
            if (t.ballRestCenter) {
                ball.restX = t.ballRestCenter->x;
                ball.restY = t.ballRestCenter->y;
            }
            d.anchors.push_back(std::move(ball));
        }
        d.layers.topRimFront = t.topRimFrontAssetName;
        d.layers.noBall = t.noBallAssetName;
        d.layers.ball = t.ballAssetName;
        d.layers.away = t.awayAssetName;
        d.layers.awayNoBall = t.awayNoBallAssetName;
        out.push_back(std::move(d));
    }
    for (const auto& w : builtIns.wands) {
        MacPropDefinition d = base(w.style, MacPropKind::wand);
        MacPropAnchor toy = anchor("toy", MacPropAnchorKind::swing, w.pivot.x, w.pivot.y);
        toy.restX = w.pendant.x;
        toy.restY = w.pendant.y;
        d.anchors.push_back(std::move(toy));
        out.push_back(std::move(d));
    }
    for (const auto& m : builtIns.mats) {
        MacPropDefinition d = base(m.style, MacPropKind::mat);
        addRest(d, m.rest, false);
        out.push_back(std::move(d));
    }
    for (const auto& a : builtIns.accessories) {
        MacPropDefinition d = base(a.style, MacPropKind::accessory);
        // An accessory the pet never rests in has no surface at all (its first would be its rest).
        if (a.rest) addRest(d, *a.rest, true);
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace artgen::furniture
