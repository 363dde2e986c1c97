/*
 * Builds a world over a catalog decoded from the JSON texts held here, so that tests can measure
 * against props of known size. SetUp keeps a fixed order: the catalog and its pointer, the
 * beforeBuild hook, the build, and then the canvas size and picture check, which need the finished
 * world. The selecting method only prepares a changed copy of the selection; a test applies it
 * with setProps.
 */
#include "PropWorldFixture.hpp"

namespace nappaw::test {

namespace {

// Standing on the ground line at 846, the crate's upper edge is at 756, so its top surface is at
// 756 + 9 = 765 and its lip at 841.5.
constexpr const char* kCrateFile = R"({
  "schemaVersion": 1, "id": "crate", "kind": "accessory", "displayName": "木箱", "asset": "TestCrate",
  "sizePt": {"width": 120, "height": 90},
  "layers": {"base": "TestCrate"},
  "anchors": [
    {"id": "top", "kind": "surface", "label": "top", "x": 0.5, "y": 0.1, "spanU": [0.1, 0.9], "allowedUnits": []},
    {"id": "floorLip", "kind": "surface", "label": "lip", "x": 0.5, "y": 0.95, "spanU": [0.2, 0.8], "allowedUnits": []}
  ]
})";

constexpr const char* kBasketFile = R"({
  "schemaVersion": 1, "id": "mat3", "kind": "mat", "displayName": "编织篮", "asset": "MacPropMat3",
  "sizePt": {"width": 160, "height": 115},
  "layers": {"base": "MacPropMat3"},
  "anchors": [
    {"id": "bed", "kind": "surface", "label": "bed", "x": 0.5, "y": 0.5, "spanU": [0.2, 0.8], "allowedUnits": []}
  ]
})";

// A low tree with one perch near its foot and no middle perch.
constexpr const char* kStumpFile = R"({
  "schemaVersion": 1, "id": "stump", "kind": "tree", "displayName": "树桩", "asset": "TestStump",
  "sizePt": {"width": 120, "height": 60},
  "layers": {"base": "TestStump"},
  "anchors": [
    {"id": "perchTop", "kind": "surface", "label": "top", "x": 0.5, "y": 0.8, "spanU": [0.25, 0.75], "allowedUnits": []}
  ]
})";

}  // namespace

std::vector<MacPropDefinition> propWorldDefinitions() {
    std::vector<MacPropDefinition> out;
    for (const char* file : {kCrateFile, kBasketFile, kStumpFile}) {
        auto d = MacPropDefinition::decode(file);
        // A text that does not decode fails the test and is left out; the others still load.
        EXPECT_TRUE(d) << file;
        if (d) out.push_back(std::move(*d));
    }
    return out;
}

void PropWorldTest::SetUp() {
    catalog = std::make_unique<MacPropCatalog>(MacPropCatalog::DefinitionSource([] { return propWorldDefinitions(); }));
    propCatalog = catalog.get();
    beforeBuild();
    build();
    w().setCanvasSize({1440, 860});
    // Reads missingPictures at each call, so a test may change the set after SetUp.
    w().macPropImage = [this](std::string_view asset, const std::optional<std::string>&) {
        ++pictureChecks;
        return !missingPictures.contains(std::string(asset));
    };
}

MacPropSelection PropWorldTest::selecting(std::optional<std::string> matID, std::vector<std::string> accessories) const {
    MacPropSelection selection = world->props().value();
    selection.matID = std::move(matID);
    selection.accessoryIDs = std::move(accessories);
    return selection;
}

}  // namespace nappaw::test
