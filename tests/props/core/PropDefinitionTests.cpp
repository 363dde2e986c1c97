/*
 * Checks how prop files and the index turn from JSON into values and back. One full example file
 * is the base: it is decoded field by field, written back, and then changed one detail at a time
 * in a table that says whether the result may still decode. Numbers out of range take another
 * path, since they are accepted and pulled to a limit instead of refused. The index gets a smaller
 * set of the same checks. Edits are made on freshly parsed copies, so no test sees the changes of
 * another.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "props/MacPropDefinition.hpp"
#include "props/MacPropIndexDocument.hpp"

namespace nappaw {
namespace {

using nlohmann::json;

// Holds one anchor of each of six kinds. Tests reach them by position, 0 for the surface up to 5
// for the swing, so a new anchor belongs at the end, and the checks on counts must follow. The
// reversed spanU and the unknown futureKey are there on purpose.
constexpr const char* kBoxFile = R"({
  "schemaVersion": 2, "id": "box", "kind": "accessory", "displayName": "纸箱", "asset": "MacPropBox",
  "customImageFile": "box.png", "sizePt": {"width": 120, "height": 110}, "defaultX": 0.4,
  "layers": {"base": "MacPropBox", "frontMask": "MacPropBoxFront", "frontCoverFraction": 0.6},
  "anchors": [
    {"id": "rest", "kind": "surface", "label": "inside", "x": 0.5, "y": 0.8, "spanU": [0.8, 0.2],
     "liftPt": 16, "lies": false, "allowedUnits": ["prop.boxWiggle"]},
    {"id": "door", "kind": "entrance", "label": "top", "x": 0.5, "y": 0.3, "direction": "top", "allowedUnits": []},
    {"id": "front", "kind": "occluder", "label": "front", "x": 0.16, "y": 0.28, "width": 0.63, "height": 0.45,
     "coverFraction": 0.6, "asset": "MacPropBoxFront", "allowedUnits": []},
    {"id": "rim", "kind": "edge", "label": "rim", "x": 0.1, "y": 0.3, "x2": 0.9, "y2": 0.34, "allowedUnits": []},
    {"id": "post", "kind": "post", "label": "post", "x": 0.2, "y": 0.5, "scratchU": 0.3, "allowedUnits": []},
    {"id": "ball", "kind": "swing", "label": "ball", "x": 0.4, "y": 0.1, "restX": 0.45, "restY": 0.3, "allowedUnits": []}
  ],
  "futureKey": {"ignored": true}
})";

// Parses anew on each call, so the caller may change the result freely.
json boxJson() { return json::parse(kBoxFile); }

TEST(MacPropDefinition, DecodesEveryKeyOfAFile) {
    const auto d = MacPropDefinition::decode(kBoxFile);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->schemaVersion, 2);
    EXPECT_EQ(d->id, "box");
    EXPECT_EQ(d->kind, MacPropKind::accessory);
    EXPECT_EQ(d->displayName, "纸箱");
    EXPECT_EQ(d->customImageFile, "box.png");
    EXPECT_EQ(d->sizePt, (MacPropSizePt{120, 110}));
    EXPECT_EQ(d->defaultX, 0.4);
    EXPECT_EQ(d->layers.base, "MacPropBox");
    EXPECT_EQ(d->layers.frontCoverFraction, 0.6);
    // The file names no ball layer, so the optional stays without a value instead of becoming an
    // empty name.
    EXPECT_FALSE(d->layers.ball);
    ASSERT_EQ(d->anchors.size(), 6u);
    const MacPropAnchor& rest = d->anchors[0];
    EXPECT_EQ(rest.kind, MacPropAnchorKind::surface);
    // Decoding keeps the two ends in the order of the file; putting the lower one first is left to
    // horizontalSpan.
    EXPECT_EQ(rest.spanU, (std::vector<double>{0.8, 0.2}));
    EXPECT_EQ(rest.liftPt, 16);
    EXPECT_EQ(rest.lies, false);
    EXPECT_EQ(rest.allowedUnits, std::vector<std::string>{"prop.boxWiggle"});
    EXPECT_EQ(d->anchors[1].direction, "top");
    EXPECT_EQ(d->anchors[2].width, 0.63);
    EXPECT_EQ(d->anchors[2].coverFraction, 0.6);
    EXPECT_EQ(d->anchors[3].y2, 0.34);
    EXPECT_EQ(d->anchors[4].scratchU, 0.3);
    EXPECT_EQ(d->anchors[5].restY, 0.3);
    // Compares addresses: the lookup returns a pointer to the element inside the definition, not
    // to a copy. Such a pointer is good only as long as the definition lives and its anchors are
    // not changed. An unknown id gives null.
    EXPECT_EQ(d->anchor("front"), &d->anchors[2]);
    EXPECT_EQ(d->anchor("nothing"), nullptr);
    EXPECT_EQ(d->surfaceAnchors().size(), 1u);
    EXPECT_EQ(d->entranceAnchors().front().id, "door");
}

TEST(MacPropDefinition, EncodesBackToTheSameValueAndLeavesAbsentOptionalsOut) {
    const auto d = MacPropDefinition::decode(kBoxFile);
    ASSERT_TRUE(d);
    const json encoded = d->toJson();
    // Goes through text as well, so numbers and the Chinese name must survive printing and
    // parsing. A failed decode would give an empty optional, which does not equal d.
    EXPECT_EQ(MacPropDefinition::fromJson(json::parse(encoded.dump())), d);
    // Absent optionals are left out altogether, not written as null.
    EXPECT_FALSE(encoded["layers"].contains("ball"));
    EXPECT_FALSE(encoded["anchors"][1].contains("liftPt"));
    // Unknown keys are dropped on reading, so the round trip keeps the value, not the text of the
    // file.
    EXPECT_FALSE(encoded.contains("futureKey"));
}

// One edit to the full example, and whether the edited file may still decode. With a single edit
// per case, a refusal has one possible cause.
struct DefinitionCase {
    const char* name;
    std::function<void(json&)> change;
    bool decodes;
};

class DefinitionDecoding : public ::testing::TestWithParam<DefinitionCase> {};

// Runs each case twice, on the parsed object and on its text, and both ways in must agree. A bad
// detail refuses the whole definition; no half-filled one comes back.
TEST_P(DefinitionDecoding, AllOrNothing) {
    json file = boxJson();
    GetParam().change(file);
    EXPECT_EQ(MacPropDefinition::fromJson(file).has_value(), GetParam().decodes);
    EXPECT_EQ(MacPropDefinition::decode(file.dump()).has_value(), GetParam().decodes);
}

// Returns a reference into the given file, so the edits below change it in place.
json& anchor0(json& f) { return f["anchors"][0]; }

// An optional key may be missing or null, but a value of the wrong type refuses the file. A
// required key must be there and not null. Empty containers are fine where the key is required:
// layers may be {}, anchors and allowedUnits may be []. Kinds match by exact case, so Accessory
// fails. The schema version must be a whole number, but its value is not judged, so -40 passes and
// 1.5 does not.
INSTANTIATE_TEST_SUITE_P(
    Table, DefinitionDecoding,
    ::testing::Values(
        DefinitionCase{"unchanged", [](json&) {}, true},
        DefinitionCase{"noLayers", [](json& f) { f.erase("layers"); }, false},
        DefinitionCase{"nullLayers", [](json& f) { f["layers"] = nullptr; }, false},
        DefinitionCase{"emptyLayers", [](json& f) { f["layers"] = json::object(); }, true},
        DefinitionCase{"layersArray", [](json& f) { f["layers"] = json::array(); }, false},
        DefinitionCase{"layerOfWrongType", [](json& f) { f["layers"]["ball"] = 3; }, false},
        DefinitionCase{"anchorWithoutAllowedUnits", [](json& f) { anchor0(f).erase("allowedUnits"); }, false},
        DefinitionCase{"emptyAllowedUnits", [](json& f) { anchor0(f)["allowedUnits"] = json::array(); }, true},
        DefinitionCase{"allowedUnitNotAString", [](json& f) { anchor0(f)["allowedUnits"] = {"a", 1}; }, false},
        DefinitionCase{"unknownKind", [](json& f) { f["kind"] = "sofa"; }, false},
        DefinitionCase{"kindCapitalised", [](json& f) { f["kind"] = "Accessory"; }, false},
        DefinitionCase{"unknownAnchorKind", [](json& f) { anchor0(f)["kind"] = "ledge"; }, false},
        DefinitionCase{"treeKind", [](json& f) { f["kind"] = "tree"; }, true},
        DefinitionCase{"nullOptionals",
                       [](json& f) {
                           // These six keys are optional, so null reads the same as leaving them
                           // out.
                           f["customImageFile"] = nullptr;
                           f["defaultX"] = nullptr;
                           f["layers"]["frontMask"] = nullptr;
                           anchor0(f)["spanU"] = nullptr;
                           anchor0(f)["liftPt"] = nullptr;
                           anchor0(f)["lies"] = nullptr;
                       },
                       true},
        DefinitionCase{"nullRequiredId", [](json& f) { f["id"] = nullptr; }, false},
        DefinitionCase{"nullRequiredAnchorX", [](json& f) { anchor0(f)["x"] = nullptr; }, false},
        DefinitionCase{"missingLabel", [](json& f) { anchor0(f).erase("label"); }, false},
        DefinitionCase{"missingAnchors", [](json& f) { f.erase("anchors"); }, false},
        DefinitionCase{"emptyAnchors", [](json& f) { f["anchors"] = json::array(); }, true},
        DefinitionCase{"anchorNotAnObject", [](json& f) { f["anchors"].push_back("rest"); }, false},
        DefinitionCase{"sizeWithoutHeight", [](json& f) { f["sizePt"].erase("height"); }, false},
        DefinitionCase{"sizeAsString", [](json& f) { f["sizePt"]["width"] = "120"; }, false},
        DefinitionCase{"liesAsNumber", [](json& f) { anchor0(f)["lies"] = 1; }, false},
        DefinitionCase{"spanWithAString", [](json& f) { anchor0(f)["spanU"] = {0.1, "0.9"}; }, false},
        DefinitionCase{"anySchemaVersion", [](json& f) { f["schemaVersion"] = -40; }, true},
        DefinitionCase{"fractionalSchemaVersion", [](json& f) { f["schemaVersion"] = 1.5; }, false},
        DefinitionCase{"schemaVersionAsString", [](json& f) { f["schemaVersion"] = "1"; }, false},
        DefinitionCase{"huge number", [](json& f) { anchor0(f)["x"] = 1e308; }, true},
        DefinitionCase{"notAnObject", [](json& f) { f = json::array(); }, false}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest does not allow spaces in test names, and "huge number" has one.
        std::erase(name, ' ');
        return name;
    });

// Geometry from a file is held to the picture (U from 0 to 1) and to sizes and lifts of at
// most kMacPropMaxSidePt, so no prop, perch or home spot lies off the canvas.
TEST(MacPropDefinition, GeometryIsHeldToItsLimits) {
    // Values are put far outside on both sides, since a limit that works upwards may still fail
    // downwards.
    json file = boxJson();
    file["sizePt"] = {{"width", 1e300}, {"height", -5}};
    file["layers"]["frontCoverFraction"] = 7;
    // These references point into the anchors array. They stay valid because the test changes
    // fields but adds no anchor, which could move the elements.
    json& rest = file["anchors"][0];
    rest["x"] = 1e300;
    rest["y"] = -1e300;
    rest["spanU"] = {-3, 1e300};
    rest["liftPt"] = -1e300;
    json& front = file["anchors"][2];
    front["width"] = 40;
    front["height"] = -2;
    front["coverFraction"] = 1e300;
    json& rim = file["anchors"][3];
    rim["x2"] = 9;
    rim["y2"] = -9;
    file["anchors"][4]["scratchU"] = 1e300;
    json& ball = file["anchors"][5];
    ball["restX"] = -1e300;
    ball["restY"] = 1e300;
    const auto d = MacPropDefinition::fromJson(file);
    ASSERT_TRUE(d);
    // Width 1e300 comes down to the largest side and height -5 goes up to the smallest, so a size
    // cannot end up negative.
    EXPECT_EQ(d->sizePt, (MacPropSizePt{kMacPropMaxSidePt, kMacPropMinSidePt}));
    EXPECT_EQ(d->layers.frontCoverFraction, 1);
    const MacPropAnchor& a = d->anchors[0];
    EXPECT_EQ(a.x, 1);
    EXPECT_EQ(a.y, 0);
    // Each end is held by itself: -3 becomes 0 and 1e300 becomes 1.
    EXPECT_EQ(a.spanU, (std::vector<double>{0, 1}));
    // A lift may be negative, so its range runs from minus the largest side to plus the largest
    // side, not from 0.
    EXPECT_EQ(a.liftPt, -kMacPropMaxSidePt);
    EXPECT_EQ(d->anchors[2].width, 1);
    EXPECT_EQ(d->anchors[2].height, 0);
    EXPECT_EQ(d->anchors[2].coverFraction, 1);
    EXPECT_EQ(d->anchors[3].x2, 1);
    EXPECT_EQ(d->anchors[3].y2, 0);
    EXPECT_EQ(d->anchors[4].scratchU, 1);
    EXPECT_EQ(d->anchors[5].restX, 0);
    EXPECT_EQ(d->anchors[5].restY, 1);
    // What is held stays held when written back.
    EXPECT_EQ(MacPropDefinition::fromJson(d->toJson()), d);
}

// Broken text must give an empty result, not an exception, which would fail the test. The 100000
// open brackets also must not use up the call stack.
TEST(MacPropDefinition, TextThatIsNotJsonOrNestsTooDeeplyDoesNotDecode) {
    EXPECT_FALSE(MacPropDefinition::decode(""));
    EXPECT_FALSE(MacPropDefinition::decode("{\"id\": "));
    EXPECT_FALSE(MacPropDefinition::decode(std::string(100000, '[')));
}

// The ids are out of alphabetical order, the count of 9 does not fit the two entries, and one path
// leads nowhere. None of this makes the index invalid.
constexpr const char* kIndexFile = R"({"schemaVersion": 1, "count": 9, "props": [
  {"id": "b", "kind": "mat", "displayName": "B", "asset": "B", "path": "b/prop.json"},
  {"id": "a", "kind": "tree", "displayName": "A", "asset": "A", "path": "nowhere"}]})";

TEST(MacPropIndexDocument, KeepsTheOrderAndAcceptsAnyCount) {
    const auto index = MacPropIndexDocument::decode(kIndexFile);
    ASSERT_TRUE(index);
    // The count is kept as read, not corrected to 2.
    EXPECT_EQ(index->count, 9);
    ASSERT_EQ(index->props.size(), 2u);
    EXPECT_EQ(index->props[0].id, "b");
    EXPECT_EQ(index->props[1].kind, MacPropKind::tree);
    EXPECT_EQ(MacPropIndexDocument::fromJson(index->toJson()), index);
}

// The parameter is the edit itself, with no name beside it, so GoogleTest numbers these cases.
class IndexDecoding : public ::testing::TestWithParam<std::function<void(json&)>> {};

// One bad entry refuses the whole index, including the good entry beside it.
TEST_P(IndexDecoding, FailsAsAWhole) {
    json file = json::parse(kIndexFile);
    GetParam()(file);
    EXPECT_FALSE(MacPropIndexDocument::fromJson(file));
}

// The count must be present even though its value is not checked against the entries. Path,
// display name, kind and id are held to their types in the same way, and a null id counts as
// wrong.
INSTANTIATE_TEST_SUITE_P(Table, IndexDecoding,
                         ::testing::Values([](json& f) { f.erase("count"); },
                                           [](json& f) { f["schemaVersion"] = "1"; },
                                           [](json& f) { f["props"] = json::object(); },
                                           [](json& f) { f["props"][0].erase("path"); },
                                           [](json& f) { f["props"][1]["displayName"] = 5; },
                                           [](json& f) { f["props"][1]["kind"] = "sofa"; },
                                           [](json& f) { f["props"][0]["id"] = nullptr; }));

}  // namespace
}  // namespace nappaw
