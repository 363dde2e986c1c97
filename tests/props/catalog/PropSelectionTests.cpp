// Loading the chosen furniture: fallbacks, clamps, the accessory limit and toggle, resolved
// positions, and stored values from outside that are hostile or half broken.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropSelection.hpp"

namespace nappaw {
namespace {

using nlohmann::json;
using Ids = std::vector<std::string>;

// Checks how stored values become a selection, and how a selection answers questions about places.
// The load tests turn a JSON object into a memory store through loadFrom() and compare the whole
// result with the default selection plus a few edits, so an unexpected change in another field
// fails too. The toggle table and the position tests skip the store and call the selection
// directly. Across them the same rules return: horizontal places stay within 0.06 to 0.94, ids
// unknown to the catalog are dropped, and a bad value costs only itself.
const MacPropCatalog& builtIns() {
    static const MacPropCatalog catalog;
    return catalog;
}

// The argument must be a JSON object, each member becoming one stored key. Values go in unchecked,
// so wrong types reach the loader as they are.
MacPropSelection loadFrom(const json& stored) {
    MemoryDefaults d;
    for (const auto& [key, value] : stored.items()) d.set(key, value);
    return MacPropSelection::load(d, builtIns(), MacPropSelection::kAccessoryLimit);
}

MacPropPosition2D position(double x, double bottom, MacPropSupportKind kind,
                           std::optional<std::string> prop = std::nullopt,
                           std::optional<std::string> anchor = std::nullopt) {
    MacPropPosition2D p;
    p.normalizedX = x;
    p.bottomOffsetPt = bottom;
    p.surfaceKind = kind;
    p.supportPropID = std::move(prop);
    p.supportAnchorID = std::move(anchor);
    return p;
}

// Also the expected answer when a piece has no stored position: floor, offset 0 and no support.
MacPropPosition2D floorAt(double x) { return position(x, 0, MacPropSupportKind::floor); }

TEST(PropSelectionLoad, AnEmptyStoreGivesTheDefaultSelection) {
    const auto s = loadFrom(json::object());
    // The table below builds on this default, so the literal values that follow pin down what its
    // untouched fields mean.
    EXPECT_EQ(s, MacPropSelection::defaultSelection());
    EXPECT_EQ(s.treeID, "tree1");
    EXPECT_EQ(s.wandID, "wand3");
    EXPECT_EQ(s.matID, "mat2");
    EXPECT_DOUBLE_EQ(s.matX, 0.58);
}

// One stored set of keys and what it loads as. Each case carries good values for the
// other keys where it matters, to show one bad value loses no other saved place.
struct LoadCase {
    // Becomes part of the test's name, so it must be unique in the table and use only letters and
    // digits.
    const char* name;
    std::string stored;  // JSON object: key -> stored value
    std::function<void(MacPropSelection&)> expect;  // applied to the default selection
};

class PropSelectionLoadTable : public ::testing::TestWithParam<LoadCase> {};

TEST_P(PropSelectionLoadTable, LoadsAsExpected) {
    MacPropSelection expected = MacPropSelection::defaultSelection();
    // The edit describes only the difference from the default. An empty one says that nothing
    // stored was usable.
    GetParam().expect(expected);
    EXPECT_EQ(loadFrom(json::parse(GetParam().stored)), expected);
}

const char* kBoxPos = R"({"normalizedX":0.7,"bottomOffsetPt":12,"surfaceKind":"propSurface",
                          "supportPropID":"tree1","supportAnchorID":"perchMid"})";

MacPropPosition2D boxPos() { return position(0.7, 12, MacPropSupportKind::propSurface, "tree1", "perchMid"); }

// Takes further members without outer braces and puts them after the good box position. The comma
// is added only when there are some, since JSON allows no trailing comma.
std::string withBox(const std::string& keys) {
    return R"({"mac.props.accessoryPos2d.v1":{"box":)" + std::string(kBoxPos) + "}" + (keys.empty() ? "" : ",") +
           keys + "}";
}

const std::vector<LoadCase>& loadCases() {
    // In the list with two yarns, a lamp, a box and a bowl, the repeat and the unknown lamp go
    // before the limit of two counts. The result is yarn and box; cutting to two first would have
    // left yarn alone.
    static const std::vector<LoadCase> cases{
        {"MatNoneLoadsNoMat", R"({"mac.props.mat.v1":"none"})", [](auto& s) { s.matID.reset(); }},
        {"UnknownTreeFallsBack", R"({"mac.props.tree.v1":"oak","mac.props.wand.v1":"wand1"})",
         [](auto& s) { s.wandID = "wand1"; }},
        {"WrongTypesFallBack",
         R"({"mac.props.tree.v1":7,"mac.props.wand.v1":null,"mac.props.mat.v1":["mat1"],
             "mac.props.accessories.v1":"box","mac.props.matX.v1":"0.3","mac.props.accessoryX.v1":[0.2],
             "mac.props.matPos2d.v1":5,"mac.props.accessoryPos2d.v1":true})",
         [](auto&) {}},
        {"AccessoriesSanitizedToTheLimit", R"({"mac.props.accessories.v1":["yarn","yarn","lamp","box","bowl"]})",
         [](auto& s) { s.accessoryIDs = {"yarn", "box"}; }},
        {"AccessoryListSkipsNonStrings", R"({"mac.props.accessories.v1":[3,null,"bowl",{"id":"box"}]})",
         [](auto& s) { s.accessoryIDs = {"bowl"}; }},
        {"AccessoryXClampedAndUnknownDropped", R"({"mac.props.accessoryX.v1":{"box":1.5,"lamp":0.5}})",
         [](auto& s) { s.accessoryX = {{"box", 0.94}}; }},
        // Mended: one value that is not a number drops that entry alone.
        {"AccessoryXOneStringDropsOnlyIt", R"({"mac.props.accessoryX.v1":{"box":0.3,"bowl":"0.5"}})",
         [](auto& s) { s.accessoryX = {{"box", 0.3}}; }},
        {"AccessoryXNullDropsOnlyIt", R"({"mac.props.accessoryX.v1":{"yarn":null,"box":0.2,"bowl":0.5}})",
         [](auto& s) { s.accessoryX = {{"box", 0.2}, {"bowl", 0.5}}; }},
        {"MatPositionClamped",
         R"({"mac.props.matPos2d.v1":{"normalizedX":0.01,"bottomOffsetPt":-5,"surfaceKind":"floor"},
             "mac.props.matX.v1":0.5})",
         [](auto& s) {
             // 0.01 rises to 0.06 and the offset -5 to 0. The stored matX of 0.5 gives way to the
             // clamped X of the position.
             s.matPosition = floorAt(0.06);
             s.matX = 0.06;
         }},
        {"MatPositionAsJsonText",
         R"({"mac.props.matPos2d.v1":"{\"normalizedX\":0.3,\"bottomOffsetPt\":4,\"surfaceKind\":\"dock\"}"})",
         [](auto& s) {
             // The position may also be stored as a string holding JSON, which is then parsed in
             // its turn. matX follows it to 0.3 although no matX key is stored.
             s.matPosition = position(0.3, 4, MacPropSupportKind::dock);
             s.matX = 0.3;
         }},
        {"BadMatJsonKeepsStoredMatX", withBox(R"("mac.props.matPos2d.v1":"{not json","mac.props.matX.v1":3)"),
         [](auto& s) {
             // With the position text unreadable, the separate matX key counts again, and its 3 is
             // clamped to 0.94. The box beside it loads as usual.
             s.matX = 0.94;
             s.accessoryPositions = {{"box", boxPos()}};
             s.accessoryX = {{"box", 0.7}};
         }},
        {"BadMatJsonWithoutMatX", R"({"mac.props.matPos2d.v1":"[1,"})", [](auto&) {}},
        {"MatPositionUnknownSurface",
         withBox(R"("mac.props.matPos2d.v1":{"normalizedX":0.3,"bottomOffsetPt":0,"surfaceKind":"roof"})"),
         [](auto& s) {
             // An unknown surface discards the whole mat position, its X included, so matX stays
             // at the default 0.58 and does not become 0.3.
             s.accessoryPositions = {{"box", boxPos()}};
             s.accessoryX = {{"box", 0.7}};
         }},
        // Mended: one entry without "surfaceKind" drops that entry alone.
        {"AccessoryPositionOneBadEntryDropsOnlyIt",
         R"({"mac.props.accessoryPos2d.v1":{"box":{"normalizedX":0.7,"bottomOffsetPt":12,"surfaceKind":"propSurface",
             "supportPropID":"tree1","supportAnchorID":"perchMid"},"bowl":{"normalizedX":0.2,"bottomOffsetPt":0}},
             "mac.props.accessoryX.v1":{"bowl":0.25}})",
         [](auto& s) {
             s.accessoryPositions = {{"box", boxPos()}};
             // The bowl's 0.25 comes from the X map. The 0.2 in its broken position entry is not
             // used.
             s.accessoryX = {{"box", 0.7}, {"bowl", 0.25}};
         }},
        {"AccessoryPositionWrongTypesAmongGood",
         R"({"mac.props.accessoryPos2d.v1":{"yarn":"left","bowl":[0.3],"blanket":{"normalizedX":"0.2",
             "bottomOffsetPt":0,"surfaceKind":"floor"},"box":{"normalizedX":0.7,"bottomOffsetPt":12,
             "surfaceKind":"propSurface","supportPropID":"tree1","supportAnchorID":"perchMid"}}})",
         [](auto& s) {
             // A string, an array and an object whose X is text are each skipped, and none of them
             // leaves an X behind.
             s.accessoryPositions = {{"box", boxPos()}};
             s.accessoryX = {{"box", 0.7}};
         }},
        {"AccessoryPositionReplacesStoredX",
         withBox(R"("mac.props.accessoryX.v1":{"box":0.2,"yarn":0.1})"),
         [](auto& s) {
             s.accessoryPositions = {{"box", boxPos()}};
             // A position overrides the stored X of its own accessory only: the box goes from 0.2
             // to 0.7, while the yarn, without a position, keeps 0.1.
             s.accessoryX = {{"box", 0.7}, {"yarn", 0.1}};
         }},
        {"AccessoryPositionUnknownIdDropped",
         R"({"mac.props.accessoryPos2d.v1":{"lamp":{"normalizedX":0.2,"bottomOffsetPt":0,"surfaceKind":"floor"},
             "yarn":{"normalizedX":-3,"bottomOffsetPt":-1,"surfaceKind":"floor","screenID":"display-7"}}})",
         [](auto& s) {
             // -3 is clamped to 0.06 and the offset -1 to 0, while the screen id passes through
             // unchanged.
             auto yarn = floorAt(0.06);
             yarn.screenID = "display-7";
             s.accessoryPositions = {{"yarn", yarn}};
             s.accessoryX = {{"yarn", 0.06}};
         }},
        {"AccessoryPositionsBadJsonText",
         R"({"mac.props.accessoryPos2d.v1":"{\"box\":","mac.props.accessoryX.v1":{"box":0.2}})",
         [](auto& s) { s.accessoryX = {{"box", 0.2}}; }},
    };
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, PropSelectionLoadTable, ::testing::ValuesIn(loadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PropSelectionLoad, NotANumberFallsToTheLowestPlace) {
    MemoryDefaults d;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Set directly in the store because JSON text cannot express NaN, so this case does not fit
    // the table.
    d.setNumber(MacPropSelection::kMatXKey, nan);
    d.set(MacPropSelection::kAccessoryXKey, json{{"box", nan}, {"yarn", 0.5}});
    const auto s = MacPropSelection::load(d, builtIns(), 2);
    EXPECT_DOUBLE_EQ(s.matX, 0.06);
    // Being of number type, NaN is clamped and not dropped. A text value in the same place would
    // lose its entry.
    EXPECT_EQ(s.accessoryX, (std::map<std::string, double, std::less<>>{{"box", 0.06}, {"yarn", 0.5}}));
}

struct ToggleCase {
    const char* name;
    Ids current;
    const char* id;
    // Empty means the toggle was refused. A list equal to the current one means it went through
    // without a change.
    std::optional<Ids> expected;
};

class PropSelectionToggle : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(PropSelectionToggle, WithLimitTwo) {
    EXPECT_EQ(MacPropSelection::togglingAccessory(GetParam().current, GetParam().id, builtIns(), 2),
              GetParam().expected);
}

// CleansFirst shows the order of steps: the list is first reduced to box and yarn, within the
// limit of two, and only then is yarn taken out, leaving box. Removal works on a full list; only
// adding to one is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, PropSelectionToggle,
    ::testing::Values(ToggleCase{"Adds", {"box"}, "yarn", Ids{"box", "yarn"}},
                      ToggleCase{"FullRefuses", {"box", "yarn"}, "bowl", std::nullopt},
                      ToggleCase{"Removes", {"box", "yarn"}, "box", Ids{"yarn"}},
                      ToggleCase{"UnknownLeavesTheList", {"box"}, "lamp", Ids{"box"}},
                      ToggleCase{"CleansFirst", {"lamp", "box", "box", "yarn", "bowl"}, "yarn", Ids{"box"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PropSelectionPositions, ResolvedMatKeepsItsSupportAndTakesMatX) {
    MacPropSelection s;
    s.matPosition = position(0.3, 40, MacPropSupportKind::propSurface, "tree1");
    // Differs from the 0.3 in the position on purpose, to show which of the two wins.
    s.matX = 0.5;
    const auto p = s.resolvedMatPosition();
    EXPECT_EQ(p.normalizedX, 0.5);
    EXPECT_EQ(p.bottomOffsetPt, 40);
    EXPECT_EQ(p.surfaceKind, MacPropSupportKind::propSurface);
    EXPECT_EQ(p.supportPropID, "tree1");
    s.matPosition.reset();
    // Without a position, matX alone still gives a place, on the floor.
    EXPECT_EQ(s.resolvedMatPosition(), floorAt(0.5));
}

TEST(PropSelectionPositions, AccessoryXAndResolvedPosition) {
    MacPropSelection s;
    EXPECT_DOUBLE_EQ(s.accessoryXFor("box", builtIns()), 0.4);  // the catalog default
    EXPECT_EQ(s.resolvedAccessoryPosition("yarn", builtIns()), floorAt(0.32));
    s.accessoryX = {{"box", 0.2}};
    EXPECT_DOUBLE_EQ(s.accessoryXFor("box", builtIns()), 0.2);
    s.accessoryPositions = {{"box", boxPos()}};
    // The position now says 1.7 and the X map 0.2. accessoryXFor() prefers the position and clamps
    // it to 0.94, while the resolved position takes its X from the map.
    s.accessoryPositions["box"].normalizedX = 1.7;
    EXPECT_DOUBLE_EQ(s.accessoryXFor("box", builtIns()), 0.94);
    // The resolved position keeps its support and takes the stored X.
    const auto p = s.resolvedAccessoryPosition("box", builtIns());
    EXPECT_EQ(p.normalizedX, 0.2);
    EXPECT_EQ(p.supportAnchorID, "perchMid");
}

}  // namespace
}  // namespace nappaw
