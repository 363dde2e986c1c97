/*
 * Pins down the panorama's layout and wording as plain values, without drawing anything. The
 * layout tests pass a furniture kind, a set of furniture and a predicate saying which pictures
 * exist, then compare the returned elements by position in the list. The text tests feed in
 * whether the pet is here, whether the wand is running and an optional preview line. Expected
 * coordinates and strings are written out in full, so a change to the layout or the wording has to
 * be made here as well.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "den/sections/DenPanoramaModel.hpp"
#include "props/MacPropCatalog.hpp"

namespace nappaw {
namespace {

// Accessory lookups are dereferenced without a check, so the ids passed in must exist in the
// built-in catalog. The bed stays empty unless asked for.
DenPanoramaFurniture panoramaFurniture(bool withBed, std::vector<std::string> accessories) {
    static MacPropCatalog catalog;
    DenPanoramaFurniture f{catalog.treeStyle("tree2"), std::nullopt, catalog.wandStyle("wand1"), {}};
    if (withBed) f.mat = catalog.matStyle("mat1");
    for (const auto& id : accessories) f.accessories.push_back(*catalog.accessoryStyle(id));
    return f;
}

// The set is captured by value, so the returned predicate stays valid after the argument is gone.
// It matches asset names such as "MacPropYarn", not style ids such as "yarn".
std::function<bool(const MacPropStyle&)> panoramaImagesExcept(std::set<std::string> missing = {}) {
    return [missing](const MacPropStyle& style) { return !missing.contains(style.assetName); };
}

// One expected element: its kind, its style id, its centre and its height as a fraction.
struct PanoramaPlace {
    DenPanoramaElementKind kind;
    const char* styleID;  // empty: the pet
    double x, y, h;
};

void expectPanoramaElements(const std::vector<DenPanoramaElement>& got, const std::vector<PanoramaPlace>& want) {
    // A fatal size check comes first because the loop indexes both lists with the same i. It
    // returns from this helper alone; the calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, want[i].kind);
        // An element without a style is read as an empty string, which matches the "" written for
        // the pet.
        EXPECT_EQ(got[i].style ? got[i].style->id : std::string(), want[i].styleID);
        EXPECT_DOUBLE_EQ(got[i].centerX, want[i].x);
        EXPECT_DOUBLE_EQ(got[i].centerY, want[i].y);
        EXPECT_DOUBLE_EQ(got[i].heightFraction, want[i].h);
    }
}

using K = DenPanoramaElementKind;

// The list order is part of the contract, since elements are compared index by index. Accessories
// come first, then the bed, the tree and the wand, with the pet at the end.
TEST(DenPanoramaElements, CatWithTwoAccessoriesBedAndTreeShowsSixPiecesInDrawingOrder) {
    const auto elements = DenPanorama::elements(MacFurnitureKind::catTree, panoramaFurniture(true, {"yarn", "box"}),
                                                panoramaImagesExcept());
    expectPanoramaElements(elements, {{K::firstAccessory, "yarn", 0.14, 0.78, 0.34},
                                      {K::secondAccessory, "box", 0.65, 0.78, 0.32},
                                      {K::bed, "mat1", 0.28, 0.74, 0.42},
                                      {K::catTree, "tree2", 0.87, 0.60, 0.74},
                                      {K::wand, "wand1", 0.72, 0.38, 0.38},
                                      {K::pet, "", 0.48, 0.60, 0.68}});
}

TEST(DenPanoramaElements, RemovingTheBedRemovesOnlyTheBed) {
    const auto elements = DenPanorama::elements(MacFurnitureKind::catTree, panoramaFurniture(false, {"yarn", "box"}),
                                                panoramaImagesExcept());
    // The remaining five keep the same centres and heights as with the bed, so pieces do not close
    // up around a gap.
    expectPanoramaElements(elements, {{K::firstAccessory, "yarn", 0.14, 0.78, 0.34},
                                      {K::secondAccessory, "box", 0.65, 0.78, 0.32},
                                      {K::catTree, "tree2", 0.87, 0.60, 0.74},
                                      {K::wand, "wand1", 0.72, 0.38, 0.38},
                                      {K::pet, "", 0.48, 0.60, 0.68}});
}

TEST(DenPanoramaElements, SkinsWithoutACatTreeShowOnlyTheWandAndThePet) {
    // Bed, tree and accessories are all supplied here, yet none come back for these two kinds. The
    // furniture kind decides that, not what the selection holds.
    for (const MacFurnitureKind kind : {MacFurnitureKind::dogBed, MacFurnitureKind::cushion}) {
        const auto elements =
            DenPanorama::elements(kind, panoramaFurniture(true, {"yarn", "box"}), panoramaImagesExcept());
        expectPanoramaElements(elements, {{K::wand, "wand1", 0.72, 0.38, 0.38}, {K::pet, "", 0.48, 0.60, 0.68}});
    }
}

TEST(DenPanoramaElements, AMissingPictureLeavesItsPlaceEmptyTheSecondAccessoryStaysAt065) {
    // With the yarn's picture missing, the box is still the second accessory at x 0.65 and does
    // not move to 0.14. Places are given out by position in the selection before missing pictures
    // are dropped.
    const auto elements = DenPanorama::elements(MacFurnitureKind::catTree, panoramaFurniture(true, {"yarn", "box"}),
                                                panoramaImagesExcept({"MacPropYarn", "MacPropWand1"}));
    expectPanoramaElements(elements, {{K::secondAccessory, "box", 0.65, 0.78, 0.32},
                                      {K::bed, "mat1", 0.28, 0.74, 0.42},
                                      {K::catTree, "tree2", 0.87, 0.60, 0.74},
                                      {K::pet, "", 0.48, 0.60, 0.68}});
}

TEST(DenPanoramaElements, OneAccessoryTakesTheFirstPlace) {
    const auto elements =
        DenPanorama::elements(MacFurnitureKind::catTree, panoramaFurniture(false, {"bowl"}), panoramaImagesExcept());
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements[0].kind, K::firstAccessory);
    // The tree follows directly, which shows that neither a second accessory nor a bed was put in
    // between.
    EXPECT_EQ(elements[1].kind, K::catTree);
}

// The first three fields after the name are the inputs, and the rest are the expected texts and
// action.
struct PanoramaTextCase {
    const char* name;
    bool here;
    bool wand;
    std::optional<std::string> preview;
    const char* place;
    const char* line;
    const char* label;
    DenPanoramaAction action;
};

TEST(DenPanoramaTexts, PlaceLineAndButtonPerState) {
    // Location is weighed before the wand: away with the wand running still offers to call the pet
    // over. A preview line replaces the standard line both here and away, and "%@ 100%" must come
    // through unchanged, so the text is not treated as a format string.
    const PanoramaTextCase cases[] = {
        {"here", true, false, std::nullopt, "在这台电脑 · 桌面实时预览", "点下面哪一件，桌面马上跟着换。", "逗 ta 10 秒",
         DenPanoramaAction::startManualWand},
        {"here with the wand", true, true, std::nullopt, "在这台电脑 · 桌面实时预览", "点下面哪一件，桌面马上跟着换。",
         "停止 (Esc)", DenPanoramaAction::stopManualWand},
        {"on the phone", false, false, std::nullopt, "在iPhone · 预览桌面布置", "现在在iPhone。叫一声我就走回来。",
         "叫 ta 过来", DenPanoramaAction::callPetOver},
        {"away, wand running", false, true, std::nullopt, "在iPhone · 预览桌面布置",
         "现在在iPhone。叫一声我就走回来。", "叫 ta 过来", DenPanoramaAction::callPetOver},
        {"preview line while away", false, false, "新窝摆好了。等会儿过去眯一下。", "在iPhone · 预览桌面布置",
         "新窝摆好了。等会儿过去眯一下。", "叫 ta 过来", DenPanoramaAction::callPetOver},
        {"preview line here", true, false, "%@ 100%", "在这台电脑 · 桌面实时预览", "%@ 100%", "逗 ta 10 秒",
         DenPanoramaAction::startManualWand},
    };
    for (const PanoramaTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DenPanorama::placeText(c.here, "iPhone"), c.place);
        EXPECT_EQ(DenPanorama::line(c.preview, c.here, "iPhone"), c.line);
        const DenPanoramaButton button = DenPanorama::button(c.here, c.wand);
        EXPECT_EQ(button.label, c.label);
        EXPECT_EQ(button.action, c.action);
    }
}

TEST(DenPanoramaTexts, APlaceMarkThatCarriesItsOwnAtIsNotDoubled) {
    // "在家" already begins with "在", so no second one is put in front. "手腕" does not, and becomes
    // "在手腕".
    EXPECT_EQ(DenPanorama::placeText(false, "在家"), "在家 · 预览桌面布置");
    EXPECT_EQ(DenPanorama::line(std::nullopt, false, "在家"), "现在在家。叫一声我就走回来。");
    EXPECT_EQ(DenPanorama::placeText(false, "手腕"), "在手腕 · 预览桌面布置");
}

TEST(DenPanoramaTexts, LineWidthIsAtLeast300) {
    // The width is 0.42 of the given width with a floor of 300. For 600 that would be 252, so 300
    // wins; 1000 gives 420.
    EXPECT_DOUBLE_EQ(DenPanorama::lineMaxWidth(600), 300);
    EXPECT_DOUBLE_EQ(DenPanorama::lineMaxWidth(1000), 420);
    EXPECT_DOUBLE_EQ(DenPanorama::lineMaxWidth(1360), 0.42 * 1360);
}

}  // namespace
}  // namespace nappaw
