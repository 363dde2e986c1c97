// The bundle's furniture definition files read back through the app's own catalog: every
// built-in style comes out as the catalog's tables hold it, and the basket's rim is a
// surface other furniture can stand on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "props/MacPropCatalog.hpp"
#include "props/MacPropDefinitionLoader.hpp"
#include "support/BuildTree.hpp"

namespace nappaw {
namespace {

const std::filesystem::path kFurnitureBundle{testsupport::inBuildTree(LUMARO_ART_BUNDLE_IN_TREE)};

TEST(FurnitureDefinitionArt, TheBundleShipsADefinitionForEveryBuiltIn) {
    ASSERT_TRUE(MacPropDefinitionLoader::resourcePropsFolder(kFurnitureBundle)) << "no Props/tree1/prop.json in " << kFurnitureBundle;
    const MacPropCatalog catalog(kFurnitureBundle);
    const auto contents = catalog.contents();
    const auto builtIns = MacPropCatalog::BuiltIns::make();
    const auto defined = [&](const std::string& id) { return catalog.definition(id).has_value(); };
    for (const auto& s : builtIns.trees) EXPECT_TRUE(defined(s.style.id)) << s.style.id;
    for (const auto& s : builtIns.wands) EXPECT_TRUE(defined(s.style.id)) << s.style.id;
    for (const auto& s : builtIns.mats) EXPECT_TRUE(defined(s.style.id)) << s.style.id;
    for (const auto& s : builtIns.accessories) EXPECT_TRUE(defined(s.style.id)) << s.style.id;
    // Read back, the styles are the built-ins themselves.
    EXPECT_EQ(contents->trees, builtIns.trees);
    EXPECT_EQ(contents->wands, builtIns.wands);
    EXPECT_EQ(contents->mats, builtIns.mats);
    EXPECT_EQ(contents->accessories, builtIns.accessories);
    EXPECT_EQ(contents->defaultXByID, MacPropCatalog().contents()->defaultXByID);
}

TEST(FurnitureDefinitionArt, TheBasketsRimCarriesOtherFurniture) {
    const MacPropCatalog catalog(kFurnitureBundle);
    const auto basket = catalog.definition("mat3");
    ASSERT_TRUE(basket);
    const auto surfaces = basket->surfaceAnchors();
    const auto rim = std::ranges::find(surfaces, "rim", &MacPropAnchor::id);
    ASSERT_NE(rim, surfaces.end());
    EXPECT_LT(rim->y, 0.1);  // the top of its picture
    const MacPropSpanU span = rim->horizontalSpan();
    EXPECT_GE(span.upper - span.lower, 0.5);
    // The box still wiggles with the pet in it; the basket does not.
    EXPECT_TRUE(catalog.definition("box")->supportsBoxWiggle());
    EXPECT_FALSE(basket->supportsBoxWiggle());
}

}  // namespace
}  // namespace nappaw
