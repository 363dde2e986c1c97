// The world's chosen furniture: loaded against the catalog with the accessory limit, the
// shelves' toggle, and saving after each change.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "world/WorldFixture.hpp"
#include "world/locomotion/Leaps.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropEntryStand.hpp"
#include "world/props/Props.hpp"

namespace nappaw::test {
namespace {

using nlohmann::json;

class WorldPropSelection : public WorldTest {};

TEST_F(WorldPropSelection, LoadsTheStoredSelectionAgainstTheCatalog) {
    defaults.set("mac.props.accessories.v1", json{"lamp", "box", "box", "yarn", "bowl"});
    defaults.setString("mac.props.mat.v1", "none");
    defaults.set("mac.props.accessoryX.v1", json{{"yarn", "left"}, {"bowl", 0.7}});
    build();
    const auto& props = w().props().value();
    EXPECT_EQ(props.accessoryIDs, (std::vector<std::string>{"box", "yarn"}));
    EXPECT_FALSE(props.matID);
    EXPECT_EQ(props.accessoryX, (std::map<std::string, double, std::less<>>{{"bowl", 0.7}}));
    EXPECT_EQ(w().propCatalog().accessoryStyle("box")->style.id, "box");
}

TEST_F(WorldPropSelection, ToggleAddsRemovesAndRefusesAFullList) {
    build();
    w().propsFamily().toggleAccessory("box");
    w().propsFamily().toggleAccessory("lamp");  // no such accessory: nothing changes
    w().propsFamily().toggleAccessory("yarn");
    EXPECT_EQ(w().props().value().accessoryIDs, (std::vector<std::string>{"box", "yarn"}));
    EXPECT_EQ(*defaults.value("mac.props.accessories.v1"), (json{"box", "yarn"}));
    w().propsFamily().toggleAccessory("bowl");  // full
    EXPECT_EQ(w().props().value().accessoryIDs, (std::vector<std::string>{"box", "yarn"}));
    w().propsFamily().toggleAccessory("box");
    EXPECT_EQ(w().props().value().accessoryIDs, (std::vector<std::string>{"yarn"}));
    EXPECT_EQ(*defaults.value("mac.props.accessories.v1"), (json{"yarn"}));
    // The saved selection holds all its keys.
    EXPECT_EQ(defaults.string("mac.props.tree.v1"), "tree1");
    EXPECT_EQ(*defaults.value("mac.props.accessoryX.v1"), json::object());
}

TEST_F(WorldPropSelection, ABenchWorldReadsAndWritesNothing) {
    defaults.set("mac.props.accessories.v1", json{"box"});
    build(PlaygroundWorldMode::bench);
    EXPECT_EQ(w().props().value(), MacPropSelection::defaultSelection());
    w().propsFamily().toggleAccessory("yarn");
    EXPECT_EQ(w().props().value().accessoryIDs, (std::vector<std::string>{"yarn"}));
    EXPECT_EQ(*defaults.value("mac.props.accessories.v1"), (json{"box"}));
}

}  // namespace
}  // namespace nappaw::test

namespace nappaw::test {
namespace {

class WorldTreeStand : public WorldTest {
protected:
    void SetUp() override {
        build();
        w().setCanvasSize({1440, 900});
    }
};

TEST_F(WorldTreeStand, PlaceholderFurnitureLeapsFromWhereThePetIs) {
    // No tree picture: no style, so no stand spot.
    const double floor = w().floorY();
    const double home = w().homeSpotPoint().x;
    EXPECT_DOUBLE_EQ(w().leapsFamily().treeTakeoffX(home, floor), home);
    EXPECT_TRUE(w().leapsFamily().hasClearTreeTakeoff(home, home, floor));
}

TEST_F(WorldTreeStand, AStyledTreeSendsThePetToItsStandSpot) {
    w().macPropImage = [](std::string_view, const std::optional<std::string>&) { return true; };
    const auto tree = w().resolvedTreeFurniture();
    ASSERT_TRUE(tree);
    const double floor = w().floorY();
    const Rect rect = w().catTreeRect();
    const double home = w().homeSpotPoint().x;
    const double body = w().petSize();
    // Right under the target: too near, a spot away from it is taken.
    const auto spot = macPropEntryStandX(*tree, home, home, rect, body, 1440);
    ASSERT_TRUE(spot);
    EXPECT_GE(std::abs(*spot - home), 0.65 * body);
    EXPECT_DOUBLE_EQ(w().leapsFamily().treeTakeoffX(home, floor), *spot);
    EXPECT_FALSE(w().leapsFamily().hasClearTreeTakeoff(home, home, floor));
    // From well beside the tree the pet leaps as it stands.
    const double beside = rect.maxX() + 2 * body;
    EXPECT_DOUBLE_EQ(w().leapsFamily().treeTakeoffX(beside, floor), beside);
    EXPECT_TRUE(w().leapsFamily().hasClearTreeTakeoff(home, beside, floor));
    // Off the floor no check applies.
    EXPECT_TRUE(w().leapsFamily().hasClearTreeTakeoff(home, home, floor - 200));
}

}  // namespace
}  // namespace nappaw::test
