// The catalog merged with prop definitions: overrides keep the built-in's name and the
// geometry the definition leaves out, new ids join their own family, and a definition
// folder on disk is read through the loader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "props/MacPropCatalog.hpp"

namespace nappaw {
namespace {

// Builds prop definitions in memory or as JSON files on disk, passes them to a MacPropCatalog and
// checks the styles that come out of the merge. The in-memory tests start from a plain definition,
// set just the fields under test, wrap it with catalogOf and read the result through the look-ups
// or contents(). PropCatalogFolder takes the longer way: its tests write prop files under a
// temporary root first, then construct the catalog on that root.
MacPropDefinition definition(std::string id, MacPropKind kind, std::vector<MacPropAnchor> anchors = {}) {
    MacPropDefinition d;
    d.id = std::move(id);
    d.kind = kind;
    // The prefix shows where a name came from: a new id answers "Def oak", while an overridden
    // built-in still answers with its own name.
    d.displayName = "Def " + d.id;
    d.asset = "Asset" + d.id;
    // Differs from the built-in sizes checked in these tests, and the height of 100 makes lifts
    // easy to follow: an anchor at y 0.75 gives 100 × (1 − 0.75) = 25.
    d.sizePt = {200, 100};
    d.anchors = std::move(anchors);
    return d;
}

// Fills the fields common to the anchors used here. Spans, rest points, lift, cover and image stay
// at their defaults, so a test that needs one sets it afterwards.
MacPropAnchor anchor(std::string id, MacPropAnchorKind kind, double x, double y) {
    MacPropAnchor a;
    a.id = std::move(id);
    a.kind = kind;
    a.label = "label";
    a.x = x;
    a.y = y;
    return a;
}

MacPropCatalog catalogOf(std::vector<MacPropDefinition> definitions) {
    // The lambda holds its own copy of the list, because the parameter is gone once this function
    // returns and the catalog may call the provider later.
    return MacPropCatalog([definitions] { return definitions; });
}

// Works on any list whose elements carry style.id. The order is kept, so a comparison catches a
// misplaced entry as well as an absent or doubled one.
template <class List>
std::vector<std::string> idsOf(const List& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.style.id);
    return out;
}

TEST(PropCatalogDefinitions, Tree1WithoutAnchorsKeepsItsBuiltInGeometryAndName) {
    auto d = definition("tree1", MacPropKind::tree);
    d.customImageFile = "/props/tree1/own.png";
    const auto catalog = catalogOf({d});
    const auto tree = catalog.treeStyle("tree1");
    EXPECT_EQ(tree.perchTop, (Point{0.325, 0.055}));
    EXPECT_EQ(tree.perchTopSpanU, (MacPropSpanU{0.14, 0.51}));
    EXPECT_EQ(tree.scratchU, 0.08);
    EXPECT_EQ(tree.postCenterU, 0.27);
    // Optional parts are not inherited. The built-in tree1 has a middle perch span (0.48 to 0.9)
    // and a no-ball away image, yet a definition without those anchors and layers clears them,
    // while the top perch and post above survive.
    EXPECT_FALSE(tree.perchMid);
    EXPECT_FALSE(tree.perchMidSpanU);
    EXPECT_FALSE(tree.ballAssetName);
    EXPECT_FALSE(tree.ballPivot);
    EXPECT_FALSE(tree.topRimFrontAssetName);
    EXPECT_FALSE(tree.awayNoBallAssetName);
    EXPECT_EQ(tree.style.size, (Size{200, 100}));
    EXPECT_EQ(tree.style.assetName, "Assettree1");
    EXPECT_EQ(tree.style.customImagePath, "/props/tree1/own.png");
    EXPECT_EQ(tree.style.displayName, "剑麻双层");
    // The override takes the built-in's place in the list; it is not appended as a second tree1.
    EXPECT_EQ(idsOf(catalog.contents()->trees), (std::vector<std::string>{"tree1", "tree2", "tree3", "tree4"}));
    EXPECT_EQ(catalog.definition("tree1"), d);
}

TEST(PropCatalogDefinitions, NewTreeIsAppendedWithTheFixedFallbacks) {
    const auto catalog = catalogOf({definition("oak", MacPropKind::tree)});
    const auto& trees = catalog.contents()->trees;
    ASSERT_EQ(idsOf(trees), (std::vector<std::string>{"tree1", "tree2", "tree3", "tree4", "oak"}));
    const auto& oak = trees.back();
    EXPECT_EQ(oak.perchTop, (Point{0.5, 0.15}));
    // The fallback span reaches 0.16 to either side of the perch's 0.5. The tolerance allows for
    // rounding in the computed ends.
    EXPECT_NEAR(oak.perchTopSpanU.lower, 0.34, 1e-12);
    EXPECT_NEAR(oak.perchTopSpanU.upper, 0.66, 1e-12);
    EXPECT_EQ(oak.scratchU, 0.12);
    EXPECT_EQ(oak.postCenterU, 0.5);
    EXPECT_EQ(oak.style.displayName, "Def oak");
}

TEST(PropCatalogDefinitions, TreeAnchorsAndLayersSetTheGeometry) {
    auto top = anchor("deck", MacPropAnchorKind::surface, 0.3, 0.1);
    // The ends are given in reverse on purpose: the catalog orders them, so lower is 0.1 and upper
    // 0.6.
    top.spanU = std::vector<double>{0.6, 0.1};
    auto mid = anchor("shelf", MacPropAnchorKind::surface, 0.7, 0.5);
    auto post = anchor("post", MacPropAnchorKind::post, 0.42, 0.8);
    // The post's scratch point is separate from its centre: scratchU comes from this field,
    // postCenterU from the anchor's x of 0.42.
    post.scratchU = 0.33;
    auto swing = anchor("ball", MacPropAnchorKind::swing, 0.4, 0.2);
    swing.restX = 0.41;
    swing.restY = 0.35;
    auto occluder = anchor("rim", MacPropAnchorKind::occluder, 0.1, 0.1);
    occluder.asset = "RimFromOccluder";
    // The kinds are mixed in the list, so an anchor's role follows from its kind and not its
    // index. Of the two surfaces, "deck" is both earlier and higher (y 0.1 against 0.5) and
    // becomes the top perch; "shelf" becomes the middle one.
    auto d = definition("tree2", MacPropKind::tree, {post, top, swing, occluder, mid});
    d.layers.ball = "Ball";
    d.layers.away = "Away";
    const auto tree = catalogOf({d}).treeStyle("tree2");
    EXPECT_EQ(tree.perchTop, (Point{0.3, 0.1}));
    EXPECT_EQ(tree.perchTopSpanU, (MacPropSpanU{0.1, 0.6}));
    EXPECT_EQ(tree.perchMid, (Point{0.7, 0.5}));
    EXPECT_EQ(tree.scratchU, 0.33);
    EXPECT_EQ(tree.postCenterU, 0.42);
    EXPECT_EQ(tree.ballPivot, (Point{0.4, 0.2}));
    EXPECT_EQ(tree.ballRestCenter, (Point{0.41, 0.35}));
    // The layers set here name a ball and an away image only, so the rim image comes from the
    // occluder anchor.
    EXPECT_EQ(tree.topRimFrontAssetName, "RimFromOccluder");
    EXPECT_EQ(tree.ballAssetName, "Ball");
    EXPECT_EQ(tree.awayAssetName, "Away");
    EXPECT_FALSE(tree.noBallAssetName);
    EXPECT_EQ(tree.style.displayName, "原木小树");
}

TEST(PropCatalogDefinitions, AnIDOfAnotherFamilyJoinsItsOwnKind) {
    const auto catalog = catalogOf({definition("tree1", MacPropKind::mat)});
    const auto all = catalog.contents();
    // The definition's kind picks the family, not its id, so the built-in tree of the same id
    // stays untouched.
    EXPECT_EQ(all->trees[0], MacPropCatalog().treeStyle("tree1"));
    ASSERT_EQ(idsOf(all->mats), (std::vector<std::string>{"mat1", "mat2", "mat3", "tree1"}));
    // It keeps the built-in tree's localized name all the same.
    EXPECT_EQ(all->mats[3].style.displayName, "剑麻双层");
}

TEST(PropCatalogDefinitions, MatRestFromItsAnchor) {
    const auto fromY = catalogOf({definition("rug", MacPropKind::mat, {anchor("rest", MacPropAnchorKind::surface, 0.5, 0.8)})});
    auto rug = *fromY.matStyle("rug");
    EXPECT_NEAR(rug.rest.lift, 20, 1e-9);  // 100 × (1 − 0.8)
    EXPECT_TRUE(rug.rest.lies);

    // With neither an anchor nor a built-in of this id, a mat still lies flat, with no lift and no
    // cover.
    const auto bare = catalogOf({definition("pad", MacPropKind::mat)});
    auto pad = *bare.matStyle("pad");
    EXPECT_EQ(pad.rest.lift, 0);
    EXPECT_TRUE(pad.rest.lies);
    EXPECT_EQ(pad.rest.frontCoverFraction, 0);
    EXPECT_FALSE(pad.rest.occluderRect);

    // mat3 overridden without anchors: lift, lies, cover and rectangle from the built-in,
    // its front image dropped.
    const auto mat3 = *catalogOf({definition("mat3", MacPropKind::mat)}).matStyle("mat3");
    // This is the built-in's own lift, not one worked out from the definition's height of 100.
    EXPECT_EQ(mat3.rest.lift, 20);
    EXPECT_EQ(mat3.rest.frontCoverFraction, 0.42);
    EXPECT_EQ(mat3.rest.occluderRect, Rect(0.08, 0.44, 0.84, 0.3));
    EXPECT_FALSE(mat3.rest.frontMaskAssetName);
}

TEST(PropCatalogDefinitions, OccluderCoverAndRectangle) {
    auto rest = anchor("rest", MacPropAnchorKind::surface, 0.5, 0.9);
    // An explicit lift beats the anchor's position, which would give 100 × (1 − 0.9) = 10.
    rest.liftPt = 7;
    // Must be set to show an effect, since a mat lies by default.
    rest.lies = false;
    auto occluder = anchor("front", MacPropAnchorKind::occluder, 0.2, 0.5);
    occluder.width = 0.6;
    occluder.height = 0.4;
    occluder.coverFraction = 0.5;
    occluder.asset = "Front";
    auto d = definition("basket", MacPropKind::mat, {rest, occluder});
    d.layers.frontCoverFraction = 0.9;  // the occluder's own cover wins
    const auto mat = *catalogOf({d}).matStyle("basket");
    EXPECT_EQ(mat.rest, (MacPropRest{.lift = 7,
                                     .frontCoverFraction = 0.5,
                                     .lies = false,
                                     .frontMaskAssetName = "Front",
                                     .occluderRect = Rect(0.2, 0.5, 0.6, 0.4)}));
}

TEST(PropCatalogDefinitions, AccessoryWithoutARestAnchorHasNoRestEvenAsBox) {
    const auto catalog = catalogOf({definition("box", MacPropKind::accessory)});
    ASSERT_TRUE(catalog.accessoryStyle("box"));
    // Unlike mat3, which keeps its built-in rest without anchors, an accessory loses it: the
    // surface anchor is what gives it a rest at all.
    EXPECT_FALSE(catalog.accessoryStyle("box")->rest);

    // With one, the box's built-in rest fills the gaps, and a new accessory does not lie.
    const auto withRest = catalogOf({definition("box", MacPropKind::accessory,
                                                {anchor("seat", MacPropAnchorKind::surface, 0.5, 0.5)}),
                                     definition("crate", MacPropKind::accessory,
                                                {anchor("rest", MacPropAnchorKind::surface, 0.5, 0.75)})});
    const auto box = *withRest.accessoryStyle("box")->rest;
    // The lift comes from the anchor, 100 × (1 − 0.5) = 50, while cover and rectangle come from
    // the built-in. Its front image is not carried over.
    EXPECT_EQ(box.lift, 50);
    EXPECT_EQ(box.frontCoverFraction, 0.6);
    EXPECT_EQ(box.occluderRect, Rect(0.16, 0.28, 0.63, 0.45));
    EXPECT_FALSE(box.frontMaskAssetName);
    const auto crate = *withRest.accessoryStyle("crate")->rest;
    EXPECT_FALSE(crate.lies);
    EXPECT_EQ(crate.lift, 25);
}

TEST(PropCatalogDefinitions, WandPendantFallsBackToTheBuiltInThenTheFixedPoint) {
    auto swing = anchor("toy", MacPropAnchorKind::swing, 0.1, 0.2);
    // A rest point counts only as a pair. With y absent, the 0.9 is dropped too and not mixed with
    // a fallback y: wand2 takes the built-in's pendant, rope the fixed (0.5, 0.6).
    swing.restX = 0.9;  // no "restY"
    const auto catalog = catalogOf({definition("wand2", MacPropKind::wand, {swing}),
                                    definition("rope", MacPropKind::wand, {swing}),
                                    definition("stick", MacPropKind::wand)});
    EXPECT_EQ(catalog.wandStyle("wand2").pivot, (Point{0.1, 0.2}));
    EXPECT_EQ(catalog.wandStyle("wand2").pendant, (Point{0.25, 0.79}));
    EXPECT_EQ(catalog.wandStyle("rope").pendant, (Point{0.5, 0.6}));
    EXPECT_EQ(catalog.wandStyle("stick").pivot, (Point{0.2, 0.1}));
    EXPECT_EQ(catalog.wandStyle("stick").pendant, (Point{0.5, 0.6}));
}

TEST(PropCatalogDefinitions, DefaultXIsClampedAndANonFiniteOneIgnored) {
    auto high = definition("box", MacPropKind::accessory);
    high.defaultX = 0.99;
    auto low = definition("yarn", MacPropKind::accessory);
    low.defaultX = 0.01;
    auto nan = definition("bowl", MacPropKind::accessory);
    // NaN fails every ordered comparison, so a plain clamp could let it through. The bowl is
    // expected to keep its built-in 0.46.
    nan.defaultX = std::numeric_limits<double>::quiet_NaN();
    auto tree = definition("tree2", MacPropKind::tree);  // every kind's "defaultX" is kept
    tree.defaultX = 0.5;
    const auto catalog = catalogOf({high, low, nan, tree});
    // Positions are held within 0.06 to 0.94, so 0.99 becomes 0.94 and 0.01 becomes 0.06.
    EXPECT_DOUBLE_EQ(catalog.defaultAccessoryX("box"), 0.94);
    EXPECT_DOUBLE_EQ(catalog.defaultAccessoryX("yarn"), 0.06);
    EXPECT_DOUBLE_EQ(catalog.defaultAccessoryX("bowl"), 0.46);
    EXPECT_DOUBLE_EQ(catalog.defaultAccessoryX("tree2"), 0.5);
}

// A "Props" folder on disk, read through the definition loader.
class PropCatalogFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name keeps the folders of this fixture's tests apart. The seed can repeat
        // between runs, so leftovers of an interrupted run are removed before the folder is
        // created.
        root = std::filesystem::temp_directory_path() /
               ("propcatalog-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    void write(const std::filesystem::path& relative, const std::string& text) {
        std::filesystem::create_directories((root / relative).parent_path());
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before a catalog reads it.
        std::ofstream(root / relative) << text;
    }
    static std::string propJson(const std::string& id, const std::string& kind) {
        // The id and kind are pasted in unescaped, so they must not contain quotes or backslashes.
        // The defaultX of 0.7 lies inside the clamp range and reads back unchanged.
        return R"({"schemaVersion":1,"id":")" + id + R"(","kind":")" + kind +
               R"(","displayName":"Mine","asset":"A","sizePt":{"width":100,"height":80},"defaultX":0.7,)"
               R"("layers":{},"anchors":[]})";
    }
    std::filesystem::path root;
};

TEST_F(PropCatalogFolder, ReadsTheBundleDefinitions) {
    // Needed even for the crate checks below, because the folder is read only when it defines
    // tree1.
    write("Props/tree1/prop.json", propJson("tree1", "tree"));
    write("Props/crate/prop.json", propJson("crate", "accessory"));
    const MacPropCatalog catalog(root);
    EXPECT_EQ(catalog.treeStyle("tree1").style.size, (Size{100, 80}));
    EXPECT_TRUE(catalog.accessoryStyle("crate"));
    EXPECT_DOUBLE_EQ(catalog.defaultAccessoryX("crate"), 0.7);
    EXPECT_TRUE(catalog.definition("crate"));
}

TEST_F(PropCatalogFolder, WithoutTree1TheFolderIsNotRead) {
    // The same crate file as in the test above, but with no tree1 beside it, so the catalog falls
    // back to the built-ins alone.
    write("Props/crate/prop.json", propJson("crate", "accessory"));
    const MacPropCatalog catalog(root);
    EXPECT_FALSE(catalog.accessoryStyle("crate"));
    EXPECT_FALSE(catalog.definition("crate"));
    EXPECT_EQ(catalog.contents()->accessories.size(), 6u);
}

}  // namespace
}  // namespace nappaw
