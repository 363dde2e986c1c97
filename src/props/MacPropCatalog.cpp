/*
 * Holds the built-in trees, wands, mats and accessories and merges prop definitions over them into
 * one cached Contents. The constructors only store a source; the first lookup goes through
 * contents(), which reads the definitions under lock_, hands them with the built-ins to build()
 * and keeps the result. build() runs mergeFamily() for each kind, where a builder turns a
 * definition into a style and borrows some values it leaves out from the built-in it overrides.
 * Lookups search the merged lists by id: trees, wands and mats fall back to a default style,
 * accessories to none.
 */
#include "props/MacPropCatalog.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/Text.hpp"
#include "props/MacPropDefinitionLoader.hpp"

namespace nappaw {

namespace {

// A stored default X stays this far inside the canvas edges.
constexpr double kMinDefaultX = 0.06;
// A definition asking for 0.98 is stored as 0.94, and one asking for 0 as 0.06.
constexpr double kMaxDefaultX = 0.94;
// Default X of an accessory outside the built-in table.
constexpr double kOtherAccessoryDefaultX = 0.3;
// A definition's occluder sides thinner than this (U) do not make a rectangle.
constexpr double kMinDefinitionOccluderSideU = 0.02;
// The spread of a perch span made around a lone perch point (U, either side).
constexpr double kPerchHalfSpanU = 0.16;

// These three ids are the fallback for a missing or unknown id. Each must name a built-in, or the
// first style of its family stands in.
constexpr std::string_view kDefaultTreeID = "tree1";
constexpr std::string_view kDefaultWandID = "wand3";
constexpr std::string_view kDefaultMatID = "mat2";
// A reserved id that asks for no mat at all, which differs from giving no id: that yields the
// default mat.
constexpr std::string_view kNoMatID = "none";

// The name is localized when the style is made. As contents() builds once and caches, a name stays
// in the language in force at that first build.
MacPropStyle builtInStyle(std::string_view id, std::string_view key, std::string_view comment,
                          std::string_view asset, double width, double height) {
    return MacPropStyle{.id = std::string(id),
                        .assetName = std::string(asset),
                        .displayName = localized(key, comment),
                        .size = {width, height},
                        .customImagePath = std::nullopt};
}

// Perches, spans and ball points are fractions of the tree's picture, so they scale with its size:
// tree1's top perch {0.325, 0.055} on 247 by 320 lies about 80 points from the left and 17.6 from
// the top. A tree without perchMid has no perchMidSpanU either. The order here is the order of the
// merged list.
std::vector<MacTreeStyle> makeBuiltInTrees() {
    return {
        MacTreeStyle{.style = builtInStyle("tree1", "剑麻双层", "猫爬架款式名称：剑麻双层", "MacPropTree1", 247, 320),
                     .perchTop = {0.325, 0.055},
                     .perchMid = Point{0.7, 0.44},
                     .scratchU = 0.08,
                     .topRimFrontAssetName = "MacPropTree1TopFront",
                     .perchTopSpanU = {0.14, 0.51},
                     .perchMidSpanU = MacPropSpanU{0.48, 0.9},
                     .postCenterU = 0.27,
                     .noBallAssetName = "MacPropTree1NoBall",
                     .ballAssetName = "MacPropTree1Ball",
                     .ballPivot = Point{0.46, 0.196},
                     .ballRestCenter = Point{0.459, 0.344},
                     .awayAssetName = std::nullopt,
                     .awayNoBallAssetName = "MacPropTree1NoBallAway"},
        MacTreeStyle{.style = builtInStyle("tree2", "原木小树", "猫爬架款式名称：原木小树", "MacPropTree2", 211, 360),
                     .perchTop = {0.5, 0.135},
                     .perchMid = std::nullopt,
                     .scratchU = 0.2,
                     .topRimFrontAssetName = "MacPropTree2TopFront",
                     .perchTopSpanU = {0.22, 0.78},
                     .perchMidSpanU = std::nullopt,
                     .postCenterU = 0.5,
                     .noBallAssetName = std::nullopt,
                     .ballAssetName = std::nullopt,
                     .ballPivot = std::nullopt,
                     .ballRestCenter = std::nullopt,
                     .awayAssetName = "MacPropTree2Away",
                     .awayNoBallAssetName = std::nullopt},
        MacTreeStyle{.style = builtInStyle("tree3", "纸箱塔", "猫爬架款式名称：纸箱塔", "MacPropTree3", 216, 330),
                     .perchTop = {0.65, 0.07},
                     .perchMid = Point{0.2, 0.52},
                     .scratchU = 0.62,
                     .topRimFrontAssetName = std::nullopt,
                     .perchTopSpanU = {0.42, 0.88},
                     .perchMidSpanU = MacPropSpanU{0.08, 0.36},
                     .postCenterU = 0.8,
                     .noBallAssetName = std::nullopt,
                     .ballAssetName = std::nullopt,
                     .ballPivot = std::nullopt,
                     .ballRestCenter = std::nullopt,
                     .awayAssetName = std::nullopt,
                     .awayNoBallAssetName = std::nullopt},
        MacTreeStyle{.style = builtInStyle("tree4", "矮剑麻", "猫爬架款式名称：矮剑麻", "MacPropTree4", 170, 225),
                     .perchTop = {0.5, 0.17},
                     .perchMid = std::nullopt,
                     .scratchU = 0.12,
                     .topRimFrontAssetName = "MacPropTree4TopFront",
                     .perchTopSpanU = {0.22, 0.78},
                     .perchMidSpanU = std::nullopt,
                     .postCenterU = 0.5,
                     .noBallAssetName = std::nullopt,
                     .ballAssetName = std::nullopt,
                     .ballPivot = std::nullopt,
                     .ballRestCenter = std::nullopt,
                     .awayAssetName = "MacPropTree4Away",
                     .awayNoBallAssetName = std::nullopt},
    };
}

// Both points of a wand are fractions of its picture: {0.33, 0.05} of wand3 at 112 by 74 lies
// about 37 points across and 3.7 down.
std::vector<MacWandStyle> makeBuiltInWands() {
    return {
        {builtInStyle("wand1", "羽毛", "逗猫棒款式名称：羽毛", "MacPropWand1", 115, 78), {0.58, 0.4}, {0.86, 0.75}},
        {builtInStyle("wand2", "毛毡小鱼", "逗猫棒款式名称：毛毡小鱼", "MacPropWand2", 95, 89), {0.06, 0.03},
         {0.25, 0.79}},
        {builtInStyle("wand3", "缎带", "逗猫棒款式名称：缎带", "MacPropWand3", 112, 74), {0.33, 0.05}, {0.24, 0.4}},
        {builtInStyle("wand4", "毛毡老鼠", "逗猫棒款式名称：毛毡老鼠", "MacPropWand4", 110, 79), {0.07, 0.05},
         {0.24, 0.7}},
    };
}

// Lift is in points, while the occluder rectangle is in fractions of the picture. For mat3 at 160
// by 115 the rectangle starts 12.8 across and 50.6 down and measures 134.4 by 34.5 points. Mats
// with a cover fraction of 0 carry no rectangle, the same rule restFromDefinition() follows.
std::vector<MacMatStyle> makeBuiltInMats() {
    return {
        {builtInStyle("mat1", "毛毡球垫", "猫窝款式名称：毛毡球垫", "MacPropMat1", 150, 107),
         MacPropRest{.lift = -2, .frontCoverFraction = 0, .lies = true, .frontMaskAssetName = std::nullopt,
                     .occluderRect = std::nullopt}},
        {builtInStyle("mat2", "毛毡猫洞", "猫窝款式名称：毛毡猫洞", "MacPropMat2", 150, 130),
         MacPropRest{.lift = 0, .frontCoverFraction = 0, .lies = false, .frontMaskAssetName = std::nullopt,
                     .occluderRect = std::nullopt}},
        {builtInStyle("mat3", "编织篮", "猫窝款式名称：编织篮", "MacPropMat3", 160, 115),
         MacPropRest{.lift = 20, .frontCoverFraction = 0.42, .lies = true, .frontMaskAssetName = "MacPropMat3Front",
                     .occluderRect = Rect(0.08, 0.44, 0.84, 0.3)}},
    };
}

// Only the box has a rest; the others hold none and are plain decoration.
std::vector<MacAccessoryStyle> makeBuiltInAccessories() {
    return {
        {builtInStyle("box", "纸箱", "桌面摆件名称：纸箱", "MacPropBox", 120, 110),
         MacPropRest{.lift = 16, .frontCoverFraction = 0.6, .lies = false, .frontMaskAssetName = "MacPropBoxFront",
                     .occluderRect = Rect(0.16, 0.28, 0.63, 0.45)}},
        {builtInStyle("scratcher", "猫抓板", "桌面摆件名称：猫抓板", "MacPropScratcher", 140, 63), std::nullopt},
        {builtInStyle("yarn", "毛线球", "桌面摆件名称：毛线球", "MacPropYarn", 62, 63), std::nullopt},
        {builtInStyle("bowl", "食碗", "桌面摆件名称：食碗", "MacPropBowl", 84, 64), std::nullopt},
        {builtInStyle("blanket", "毛毯", "桌面摆件名称：毛毯", "MacPropBlanket", 130, 107), std::nullopt},
        {builtInStyle("catgrass", "猫草", "桌面摆件名称：猫草", "MacPropCatGrass", 78, 74), std::nullopt},
    };
}

// The place along the canvas that a built-in accessory gets when no definition sets one.
struct BuiltInX {
    std::string_view id;
    double x;
};
// The ids must match those in makeBuiltInAccessories(); one that is missing here falls to
// kOtherAccessoryDefaultX. The array length is written out, so a new entry needs it raised.
constexpr std::array<BuiltInX, 6> kBuiltInAccessoryX{{{"box", 0.4},
                                                      {"scratcher", 0.22},
                                                      {"yarn", 0.32},
                                                      {"bowl", 0.46},
                                                      {"blanket", 0.16},
                                                      {"catgrass", 0.27}}};

// Returns the first match as a pointer into the list, or null; it holds only while the list lives
// and is not changed.
template <class Style>
const Style* findByID(const std::vector<Style>& list, std::string_view id) {
    for (const auto& s : list)
        if (s.style.id == id) return &s;
    return nullptr;
}

template <class Style>
bool hasID(const std::vector<Style>& list, std::string_view id) {
    return findByID(list, id) != nullptr;
}

// A definition that overrides a built-in keeps the built-in's localized name.
std::string builtInDisplayName(const MacPropCatalog::BuiltIns& builtIns, std::string_view id,
                               const std::string& fallback) {
    // The name is looked up by id alone through the four families, and the definition's own name
    // is used only for an id that no built-in has.
    if (const auto* s = findByID(builtIns.trees, id)) return s->style.displayName;
    if (const auto* s = findByID(builtIns.wands, id)) return s->style.displayName;
    if (const auto* s = findByID(builtIns.mats, id)) return s->style.displayName;
    if (const auto* s = findByID(builtIns.accessories, id)) return s->style.displayName;
    return fallback;
}

// The base style's picture, size and path are never used.
MacPropStyle styleFromDefinition(const MacPropDefinition& d, const MacPropCatalog::BuiltIns& builtIns) {
    return MacPropStyle{.id = d.id,
                        .assetName = d.asset,
                        .displayName = builtInDisplayName(builtIns, d.id, d.displayName),
                        .size = {d.sizePt.width, d.sizePt.height},
                        .customImagePath = d.customImageFile};
}

Point anchorPoint(const MacPropAnchor& a) { return {a.x, a.y}; }

// A rest point needs both coordinates; with only one given it counts as absent.
std::optional<Point> restPoint(const MacPropAnchor& a) {
    if (a.restX && a.restY) return Point{*a.restX, *a.restY};
    return std::nullopt;
}

// Builds a tree from a definition, with base null for a new id. Each missing value falls back in
// turn to another anchor, the base or a constant, but not every value is borrowed: the middle
// perch, the layer pictures and the ball points come from the definition alone.
MacTreeStyle treeStyleFromDefinition(const MacPropDefinition& d, const MacTreeStyle* base,
                                     const MacPropCatalog::BuiltIns& builtIns) {
    // This list must stay alive to the end of the function, because top and mid may point into it.
    const auto surfaces = d.surfaceAnchors();
    const MacPropAnchor* top = d.anchor("perchTop");
    // Named anchors win over position; without them the first surface is the top perch and the
    // second the middle one.
    if (!top && !surfaces.empty()) top = &surfaces[0];
    const MacPropAnchor* mid = d.anchor("perchMid");
    if (!mid && surfaces.size() >= 2) mid = &surfaces[1];
    const MacPropAnchor* post = d.firstAnchor(MacPropAnchorKind::post);
    const MacPropAnchor* swing = d.firstAnchor(MacPropAnchorKind::swing);
    const MacPropAnchor* occluder = d.firstAnchor(MacPropAnchorKind::occluder);

    MacTreeStyle tree;
    tree.style = styleFromDefinition(d, builtIns);
    // Set before postCenterU and the top span, which both may fall back to this point's x.
    tree.perchTop = top ? anchorPoint(*top) : base ? base->perchTop : Point{0.5, 0.15};
    if (mid) tree.perchMid = anchorPoint(*mid);
    // A post anchor without a scratchU still falls back to the base, then to 0.12.
    tree.scratchU = post && post->scratchU ? *post->scratchU : base ? base->scratchU : 0.12;
    tree.postCenterU = post ? post->x : base ? base->postCenterU : tree.perchTop.x;
    // The layer entry wins over the occluder's picture; with neither, no rim is taken from the
    // base.
    if (d.layers.topRimFront) tree.topRimFrontAssetName = d.layers.topRimFront;
    else if (occluder && occluder->asset) tree.topRimFrontAssetName = occluder->asset;
    // The span must come from the same source as the perch point above, so that the point and its
    // range belong together. With neither anchor nor base the perch is at 0.5 and the span runs
    // from 0.34 to 0.66.
    if (top) tree.perchTopSpanU = top->horizontalSpan();
    else if (base) tree.perchTopSpanU = base->perchTopSpanU;
    else {
        const double x = tree.perchTop.x;
        tree.perchTopSpanU = {std::max(0.0, x - kPerchHalfSpanU), std::min(1.0, x + kPerchHalfSpanU)};
    }
    if (mid) tree.perchMidSpanU = mid->horizontalSpan();
    // Copied even when empty, so an override that names no layer drops the built-in's, which was
    // drawn for another picture.
    tree.noBallAssetName = d.layers.noBall;
    tree.ballAssetName = d.layers.ball;
    tree.awayAssetName = d.layers.away;
    tree.awayNoBallAssetName = d.layers.awayNoBall;
    if (swing) {
        tree.ballPivot = anchorPoint(*swing);
        // Stays empty when the swing anchor lacks either rest coordinate, even if the pivot is
        // set.
        tree.ballRestCenter = restPoint(*swing);
    }
    return tree;
}

// A swing anchor gives the pivot, and its rest point the pendant. Whatever is missing comes from
// the base, or from the constants when the id is new.
MacWandStyle wandStyleFromDefinition(const MacPropDefinition& d, const MacWandStyle* base,
                                     const MacPropCatalog::BuiltIns& builtIns) {
    constexpr Point kPivot{0.2, 0.1};
    constexpr Point kPendant{0.5, 0.6};
    MacWandStyle wand;
    wand.style = styleFromDefinition(d, builtIns);
    if (const MacPropAnchor* swing = d.firstAnchor(MacPropAnchorKind::swing)) {
        wand.pivot = anchorPoint(*swing);
        // The pivot may come from the definition while the pendant comes from the base, when the
        // anchor has no complete rest point.
        wand.pendant = restPoint(*swing).value_or(base ? base->pendant : kPendant);
    } else {
        wand.pivot = base ? base->pivot : kPivot;
        wand.pendant = base ? base->pendant : kPendant;
    }
    return wand;
}

// The rest anchor of a mat or accessory: id "rest", else the first surface.
std::optional<MacPropAnchor> restAnchorOf(const MacPropDefinition& d) {
    // Returned as a copy, because the list of surfaces made below is gone once the function
    // returns.
    if (const MacPropAnchor* rest = d.anchor("rest")) return *rest;
    auto surfaces = d.surfaceAnchors();
    if (!surfaces.empty()) return surfaces.front();
    return std::nullopt;
}

// Fills in the rest one value at a time, so a definition may set the lift and still take its cover
// fraction from the base. The height is in points and turns an anchor's y into a lift;
// liesByDefault applies only when neither the anchor nor a base decides.
MacPropRest restFromDefinition(const MacPropDefinition& d, const std::optional<MacPropAnchor>& restAnchor,
                               const MacPropRest* base, bool liesByDefault, double height) {
    const MacPropAnchor* occluder = d.firstAnchor(MacPropAnchorKind::occluder);
    MacPropRest rest;
    // Without liftPt the lift is the anchor's distance from the bottom edge: y is measured from
    // the top, so height 120 and y 0.75 give 120 * 0.25 = 30 points.
    if (restAnchor) rest.lift = restAnchor->liftPt.value_or(height * (1 - restAnchor->y));
    else rest.lift = base ? base->lift : 0;
    if (d.layers.frontMask) rest.frontMaskAssetName = d.layers.frontMask;
    else if (occluder && occluder->asset) rest.frontMaskAssetName = occluder->asset;
    // The occluder's own fraction wins over the layer's, then the base's, then 0. An explicit 0
    // counts as given and ends the search.
    if (occluder && occluder->coverFraction) rest.frontCoverFraction = *occluder->coverFraction;
    else if (d.layers.frontCoverFraction) rest.frontCoverFraction = *d.layers.frontCoverFraction;
    else rest.frontCoverFraction = base ? base->frontCoverFraction : 0;
    if (restAnchor && restAnchor->lies) rest.lies = *restAnchor->lies;
    else rest.lies = base ? base->lies : liesByDefault;
    // Tested after the fraction is settled, since a rest that covers nothing needs no rectangle,
    // not even the base's.
    if (rest.frontCoverFraction > 0) {
        // Both sides must be greater than 0.02; otherwise the base's rectangle is used, and a new
        // id gets none.
        if (occluder && occluder->width && occluder->height && *occluder->width > kMinDefinitionOccluderSideU &&
            *occluder->height > kMinDefinitionOccluderSideU) {
            rest.occluderRect = Rect(occluder->x, occluder->y, *occluder->width, *occluder->height);
        } else if (base) {
            rest.occluderRect = base->occluderRect;
        }
    }
    return rest;
}

// A mat has a rest even without a rest anchor: it then takes the base's values, or for a new id
// lift 0, no base cover and a lying pet.
MacMatStyle matStyleFromDefinition(const MacPropDefinition& d, const MacMatStyle* base,
                                   const MacPropCatalog::BuiltIns& builtIns) {
    return MacMatStyle{.style = styleFromDefinition(d, builtIns),
                       .rest = restFromDefinition(d, restAnchorOf(d), base ? &base->rest : nullptr,
                                                  /*liesByDefault=*/true, d.sizePt.height)};
}

// Without a rest anchor the accessory is decoration, whatever its built-in holds.
std::optional<MacPropRest> accessoryRestFromAnchor(const std::optional<MacPropAnchor>& restAnchor,
                                                   const MacPropDefinition& d, const MacPropStyle& style,
                                                   const MacAccessoryStyle* base) {
    if (!restAnchor) return std::nullopt;
    // Null for a new id and also for a built-in that is decoration, such as the bowl; both then
    // use the plain defaults, with the pet not lying.
    const MacPropRest* baseRest = base && base->rest ? &*base->rest : nullptr;
    return restFromDefinition(d, restAnchor, baseRest, /*liesByDefault=*/false, style.size.height);
}

MacAccessoryStyle accessoryStyleFromDefinition(const MacPropDefinition& d, const MacAccessoryStyle* base,
                                               const MacPropCatalog::BuiltIns& builtIns) {
    MacAccessoryStyle accessory;
    accessory.style = styleFromDefinition(d, builtIns);
    // Needs accessory.style filled in first, as its height turns the anchor's y into a lift.
    accessory.rest = accessoryRestFromAnchor(restAnchorOf(d), d, accessory.style, base);
    return accessory;
}

// One family: built-ins in their order (overridden by a same-id definition of this kind),
// then the family's new ids in definition order.
template <class Style, class Builder>
std::vector<Style> mergeFamily(const std::vector<Style>& builtIns, MacPropKind kind,
                               const std::vector<MacPropDefinition>& definitions,
                               const std::map<std::string, const MacPropDefinition*, std::less<>>& byID,
                               Builder builder) {
    // Every built-in leaves one entry in the result, replaced or not, so a merged family is never
    // empty while its built-ins are not. firstWithIDOrFirst() depends on this.
    std::vector<Style> out;
    out.reserve(builtIns.size());
    for (const auto& builtIn : builtIns) {
        const auto it = byID.find(builtIn.style.id);
        // The kind is checked too: a wand definition with the id "tree1" leaves the tree alone and
        // joins the wands as a new style.
        if (it != byID.end() && it->second->kind == kind) out.push_back(builder(*it->second, &builtIn));
        else out.push_back(builtIn);
    }
    for (const auto& d : definitions) {
        // Ids of built-ins are skipped here because the loop above has already placed them. The
        // null base tells the builder to use its constants.
        if (d.kind == kind && !hasID(builtIns, d.id)) out.push_back(builder(d, nullptr));
    }
    return out;
}

template <class Style>
const Style& firstWithIDOrFirst(const std::vector<Style>& list, std::string_view id) {
    const Style* found = findByID(list, id);
    // The list must not be empty, since front() has no element to return then.
    return found ? *found : list.front();
}

}  // namespace

// Makes fresh lists on each call, with names localized at that moment.
MacPropCatalog::BuiltIns MacPropCatalog::BuiltIns::make() {
    return BuiltIns{.trees = makeBuiltInTrees(),
                    .wands = makeBuiltInWands(),
                    .mats = makeBuiltInMats(),
                    .accessories = makeBuiltInAccessories()};
}

// An empty source leaves the catalog with its built-ins alone.
MacPropCatalog::MacPropCatalog() : MacPropCatalog(DefinitionSource{}) {}

// The folder is moved into the source and first read when contents() runs, not here. A folder
// without a props folder gives an empty list, so the built-ins stand unchanged.
MacPropCatalog::MacPropCatalog(std::filesystem::path resourceFolder)
    : MacPropCatalog(DefinitionSource{[folder = std::move(resourceFolder)] {
          const auto props = MacPropDefinitionLoader::resourcePropsFolder(folder);
          return props ? MacPropDefinitionLoader::loadDefinitions(*props) : std::vector<MacPropDefinition>{};
      }}) {}

MacPropCatalog::MacPropCatalog(DefinitionSource source) : source_(std::move(source)) {}

// Depends only on its arguments and returns lists of its own, so neither argument has to outlive
// the call.
MacPropCatalog::Contents MacPropCatalog::build(const std::vector<MacPropDefinition>& definitions,
                                               const BuiltIns& builtIns) {
    Contents out;
    // With nothing to merge the built-ins are the result, in their own order.
    if (definitions.empty()) {
        out.trees = builtIns.trees;
        out.wands = builtIns.wands;
        out.mats = builtIns.mats;
        out.accessories = builtIns.accessories;
        return out;
    }
    out.definitions = definitions;
    // Holds pointers into the definitions argument, which must not change until the four merges
    // are done. The transparent comparison lets a string_view be looked up without making a
    // string.
    std::map<std::string, const MacPropDefinition*, std::less<>> byID;
    for (const auto& d : definitions) {
        byID[d.id] = &d;
        // The finite test comes first because std::clamp passes not-a-number through. An id
        // without a usable value stays out of the map, so defaultAccessoryX() goes on to its
        // built-in table.
        if (d.defaultX && std::isfinite(*d.defaultX))
            out.defaultXByID[d.id] = std::clamp(*d.defaultX, kMinDefaultX, kMaxDefaultX);
    }
    // The builder receives the base of its own family, and the lambda adds the full set of
    // built-ins, which is needed for the display name.
    out.trees = mergeFamily(builtIns.trees, MacPropKind::tree, definitions, byID,
                            [&](const MacPropDefinition& d, const MacTreeStyle* base) {
                                return treeStyleFromDefinition(d, base, builtIns);
                            });
    out.wands = mergeFamily(builtIns.wands, MacPropKind::wand, definitions, byID,
                            [&](const MacPropDefinition& d, const MacWandStyle* base) {
                                return wandStyleFromDefinition(d, base, builtIns);
                            });
    out.mats = mergeFamily(builtIns.mats, MacPropKind::mat, definitions, byID,
                           [&](const MacPropDefinition& d, const MacMatStyle* base) {
                               return matStyleFromDefinition(d, base, builtIns);
                           });
    out.accessories = mergeFamily(builtIns.accessories, MacPropKind::accessory, definitions, byID,
                                  [&](const MacPropDefinition& d, const MacAccessoryStyle* base) {
                                      return accessoryStyleFromDefinition(d, base, builtIns);
                                  });
    return out;
}

// Builds on the first call and returns the same object afterwards. Callers hold a shared pointer
// to const data, so they can read it after lock_ is released.
std::shared_ptr<const MacPropCatalog::Contents> MacPropCatalog::contents() const {
    std::lock_guard guard(lock_);
    if (!contents_) {
        // Built inside the lock, so concurrent first callers read the definitions once.
        const auto definitions = source_ ? source_() : std::vector<MacPropDefinition>{};
        contents_ = std::make_shared<const Contents>(build(definitions, BuiltIns::make()));
    }
    return contents_;
}

MacTreeStyle MacPropCatalog::defaultTreeStyle() const {
    // The temporary shared pointer lives until the style has been copied into the return value.
    return firstWithIDOrFirst(contents()->trees, kDefaultTreeID);
}

// Unlike the other lookups this returns a reference, so a caller can keep a pointer to the tree.
// It points into the contents that contents_ still holds after the local pointer is gone, so it
// must not be used once the catalog is destroyed.
const MacTreeStyle& MacPropCatalog::treeStyle(std::optional<std::string_view> id) const {
    const auto all = contents();
    if (id)
        if (const auto* found = findByID(all->trees, *id)) return *found;
    return firstWithIDOrFirst(all->trees, kDefaultTreeID);
}

MacWandStyle MacPropCatalog::defaultWandStyle() const {
    return firstWithIDOrFirst(contents()->wands, kDefaultWandID);
}

// No id and an unknown id give the same answer, the default wand, so this lookup has no failure to
// report.
MacWandStyle MacPropCatalog::wandStyle(std::optional<std::string_view> id) const {
    const auto all = contents();
    if (id)
        if (const auto* found = findByID(all->wands, *id)) return *found;
    return firstWithIDOrFirst(all->wands, kDefaultWandID);
}

MacMatStyle MacPropCatalog::defaultMatStyle() const { return firstWithIDOrFirst(contents()->mats, kDefaultMatID); }

std::optional<MacMatStyle> MacPropCatalog::matStyle(std::optional<std::string_view> id) const {
    // Tested before the contents are needed. A missing id does not compare equal to "none" and
    // goes on to the default mat.
    if (id == kNoMatID) return std::nullopt;
    const auto all = contents();
    if (id)
        if (const auto* found = findByID(all->mats, *id)) return *found;
    return firstWithIDOrFirst(all->mats, kDefaultMatID);
}

// No default is put in for an unknown id, so the caller must handle an empty result.
std::optional<MacAccessoryStyle> MacPropCatalog::accessoryStyle(std::string_view id) const {
    const auto all = contents();
    if (const auto* found = findByID(all->accessories, id)) return *found;
    return std::nullopt;
}

// Finds only ids that came from the source; a built-in without a definition gives none.
std::optional<MacPropDefinition> MacPropCatalog::definition(std::string_view id) const {
    const auto all = contents();
    for (const auto& d : all->definitions)
        if (d.id == id) return d;
    return std::nullopt;
}

double MacPropCatalog::defaultAccessoryX(std::string_view id) const {
    const auto all = contents();
    if (const auto it = all->defaultXByID.find(id); it != all->defaultXByID.end()) return it->second;
    for (const auto& entry : kBuiltInAccessoryX)
        if (entry.id == id) return entry.x;
    return kOtherAccessoryDefaultX;
}

}  // namespace nappaw
