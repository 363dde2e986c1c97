// The world's furniture choices the den's shelves make: tree, wand and mat checked against
// the catalog, and the accessory toggle with its limit and the cat-grass rule.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "world/WorldFixture.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "world/props/Props.hpp"

namespace nappaw::test {
namespace {

using nlohmann::json;
using Ids = std::vector<std::string>;

// Base of the suites in this group: it counts how often the selection is published, so a test can
// tell a choice that took effect from one that was refused or changed nothing.
class WorldPropChoice : public WorldTest {
protected:
    // The stored values have to be in place before build(), because the tests expect the new world
    // to start from them. An empty list or an absent stage leaves its key unwritten, so those rows
    // start with nothing stored by this method.
    void buildWith(const Ids& accessories, std::optional<std::int64_t> lilyStage = std::nullopt) {
        if (!accessories.empty()) defaults.set("mac.props.accessories.v1", json(accessories));
        if (lilyStage) defaults.setInteger("easterEgg.whiteLily.stage.v1", *lilyStage);
        build();
        sub = w().props().subscribe([this](const MacPropSelection&) { ++published; });
        // Zeroed after subscribing, so a call made by the subscription itself would not count.
        // From here on the number holds only what the test causes.
        published = 0;
    }
    void TearDown() override {
        // The callback captures this and writes to published, so the subscription is dropped
        // before the base takes the world down.
        sub.reset();
        WorldTest::TearDown();
    }
    const MacPropSelection& props() { return w().props().value(); }
    int published = 0;
    Subscription sub;
    // Held by the fixture and not by the test body: attachWellnessSuites gets it by reference, and
    // as a member it still exists while TearDown runs.
    std::unique_ptr<AppGroupSuite> suites;
};

// One call and its expected effect. The id goes unread for noMat, which passes nullopt instead.
// The flag changes stands for two things at once: one publication, and a selection that differs
// from the one before.
struct ChoiceCase {
    const char* name;
    enum class Op { tree, wand, mat, noMat } op;
    const char* id;
    bool changes;
};

class WorldFurnitureChoice : public WorldPropChoice, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(WorldFurnitureChoice, ChangesOnlyToAnotherListedStyle) {
    buildWith({});
    // This has to be a copy. props() returns a reference to the world's current value, so a kept
    // reference could change along with it and the comparison below would prove nothing.
    const MacPropSelection before = props();
    const auto& c = GetParam();
    switch (c.op) {
        case ChoiceCase::Op::tree: w().propsFamily().selectTree(c.id); break;
        case ChoiceCase::Op::wand: w().propsFamily().selectWand(c.id); break;
        case ChoiceCase::Op::mat: w().propsFamily().equipFurniture(std::string_view(c.id)); break;
        case ChoiceCase::Op::noMat: w().propsFamily().equipFurniture(std::nullopt); break;
    }
    EXPECT_EQ(published, c.changes ? 1 : 0);
    EXPECT_EQ(props() != before, c.changes);
    // A refused row ends here, since it makes no promise about what the style's key holds.
    if (!c.changes) return;
    switch (c.op) {
        case ChoiceCase::Op::tree: EXPECT_EQ(defaults.string("mac.props.tree.v1"), c.id); break;
        case ChoiceCase::Op::wand: EXPECT_EQ(defaults.string("mac.props.wand.v1"), c.id); break;
        case ChoiceCase::Op::mat: EXPECT_EQ(defaults.string("mac.props.mat.v1"), c.id); break;
        // Having no mat is stored as the word "none". The same word given as a mat id is refused,
        // as the row NoneIsNoMatStyle shows, so only nullopt leads to this value.
        case ChoiceCase::Op::noMat: EXPECT_EQ(defaults.string("mac.props.mat.v1"), "none"); break;
    }
}

// The rows for a style in use rest on the starting selection: tree1, wand3 and mat2, with no style
// stored by buildWith. If a starting style changes, its row publishes once and fails, so the two
// must be changed together. An id of another family counts as unknown: wand1 is a valid wand but
// no tree.
INSTANTIATE_TEST_SUITE_P(Table, WorldFurnitureChoice,
                         ::testing::Values(ChoiceCase{"AnotherTree", ChoiceCase::Op::tree, "tree2", true},
                                           ChoiceCase{"TheTreeInUse", ChoiceCase::Op::tree, "tree1", false},
                                           ChoiceCase{"AnUnknownTree", ChoiceCase::Op::tree, "tree9", false},
                                           ChoiceCase{"AWandIdAsTree", ChoiceCase::Op::tree, "wand1", false},
                                           ChoiceCase{"AnotherWand", ChoiceCase::Op::wand, "wand1", true},
                                           ChoiceCase{"TheWandInUse", ChoiceCase::Op::wand, "wand3", false},
                                           ChoiceCase{"ATreeIdAsWand", ChoiceCase::Op::wand, "tree2", false},
                                           ChoiceCase{"AnotherMat", ChoiceCase::Op::mat, "mat1", true},
                                           ChoiceCase{"TheMatInUse", ChoiceCase::Op::mat, "mat2", false},
                                           ChoiceCase{"NoneIsNoMatStyle", ChoiceCase::Op::mat, "none", false},
                                           ChoiceCase{"NoMat", ChoiceCase::Op::noMat, "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second call finds no mat already and must not publish again, so the count stays at 1 and not
// 2.
TEST_F(WorldPropChoice, NoMatTwiceChangesOnce) {
    buildWith({});
    w().propsFamily().equipFurniture(std::nullopt);
    w().propsFamily().equipFurniture(std::nullopt);
    EXPECT_EQ(published, 1);
    EXPECT_FALSE(props().matID);
}

// The list in placed is what is stored before the world is built, and canAdd is the answer for
// that list alone, without any id being offered.
struct CanAddCase {
    const char* name;
    Ids placed;
    std::optional<std::int64_t> stage;
    bool canAdd;
};

class WorldCanAddAccessory : public WorldPropChoice, public ::testing::WithParamInterface<CanAddCase> {};

TEST_P(WorldCanAddAccessory, CountsTheIdsThatCount) {
    buildWith(GetParam().placed, GetParam().stage);
    // Stops the row if loading dropped or reordered an id, because the answer below would then be
    // about another list.
    ASSERT_EQ(props().accessoryIDs, GetParam().placed);
    EXPECT_EQ(w().propsFamily().canAddAccessory(), GetParam().canAdd);
}

// The limit is two ids that count. Cat-grass counts from stage 4 on: at stage 3, catgrass and box
// use one place and leave room, while at stage 4 they use both. Stage 9 acts like 4, and -1 acts
// like a stage too early.
INSTANTIATE_TEST_SUITE_P(Table, WorldCanAddAccessory,
                         ::testing::Values(CanAddCase{"Empty", {}, std::nullopt, true},
                                           CanAddCase{"One", {"box"}, std::nullopt, true},
                                           CanAddCase{"Two", {"box", "yarn"}, std::nullopt, false},
                                           CanAddCase{"CatGrassBeforeItsStage", {"catgrass", "box"}, 3, true},
                                           CanAddCase{"CatGrassAtItsStage", {"catgrass", "box"}, 4, false},
                                           CanAddCase{"CatGrassPastTheRange", {"catgrass", "box"}, 9, false},
                                           CanAddCase{"NegativeStage", {"catgrass", "box"}, -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The result tells whether a new list was formed, not whether the selection changed. An unknown id
// gives true although after equals placed.
struct ToggleCase {
    const char* name;
    Ids placed;
    std::optional<std::int64_t> stage;
    const char* id;
    bool result;
    Ids after;
};

class WorldToggleAccessory : public WorldPropChoice, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(WorldToggleAccessory, FormsTheNewList) {
    const auto& c = GetParam();
    buildWith(c.placed, c.stage);
    ASSERT_EQ(props().accessoryIDs, c.placed);
    EXPECT_EQ(w().propsFamily().toggleAccessory(c.id), c.result);
    EXPECT_EQ(props().accessoryIDs, c.after);
    // Publishing follows the list that is kept: adding lamp to box returns true, yet the list
    // stays as it was and nothing is published.
    EXPECT_EQ(published, c.after == c.placed ? 0 : 1);
    // Only a changed row has a list to compare in the defaults for sure, since buildWith writes no
    // key for an empty one.
    if (c.after != c.placed) {
        EXPECT_EQ(*defaults.value("mac.props.accessories.v1"), json(c.after));
    }
}

// With catgrass and box placed at stage 3, only box counts, so yarn fits and the new list is box
// and yarn: the unearned cat-grass is dropped on the way. At stage 4 both count and yarn is
// refused. Taking an id away needs no stage, so cat-grass can go even at stage 2.
INSTANTIATE_TEST_SUITE_P(
    Table, WorldToggleAccessory,
    ::testing::Values(ToggleCase{"Adds", {"box"}, std::nullopt, "yarn", true, {"box", "yarn"}},
                      ToggleCase{"Removes", {"box", "yarn"}, std::nullopt, "box", true, {"yarn"}},
                      ToggleCase{"AFullListRefuses", {"box", "yarn"}, std::nullopt, "bowl", false, {"box", "yarn"}},
                      ToggleCase{"CatGrassBeforeItsStageRefused", {}, 3, "catgrass", false, {}},
                      ToggleCase{"CatGrassAtItsStage", {}, 4, "catgrass", true, {"catgrass"}},
                      ToggleCase{"CatGrassPastTheRange", {}, 7, "catgrass", true, {"catgrass"}},
                      // A list is formed, but the catalog keeps no such id.
                      ToggleCase{"FurnitureCatGrassIdIsDropped", {}, 4, "furn.mac.catgrass", true, {}},
                      ToggleCase{"AnUnknownIdIsDropped", {"box"}, std::nullopt, "lamp", true, {"box"}},
                      ToggleCase{"UnearnedCatGrassGivesUpItsPlace", {"catgrass", "box"}, 3, "yarn", true,
                                 {"box", "yarn"}},
                      ToggleCase{"EarnedCatGrassKeepsItsPlace", {"catgrass", "box"}, 4, "yarn", false,
                                 {"catgrass", "box"}},
                      ToggleCase{"UnearnedCatGrassCanBeTakenAway", {"catgrass"}, 2, "catgrass", true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike toggling, adding an id that is already placed returns true and leaves it there. A full
// list still refuses a third id. Once box is toggled off, bowl goes to the end, which gives yarn
// and then bowl.
TEST_F(WorldPropChoice, AddingNeverTakesAway) {
    buildWith({"box", "yarn"});
    EXPECT_TRUE(w().propsFamily().addAccessory("box"));  // already out: stays
    EXPECT_FALSE(w().propsFamily().addAccessory("bowl"));
    EXPECT_EQ(props().accessoryIDs, (Ids{"box", "yarn"}));
    EXPECT_TRUE(w().propsFamily().toggleAccessory("box"));
    EXPECT_TRUE(w().propsFamily().addAccessory("bowl"));
    EXPECT_EQ(props().accessoryIDs, (Ids{"yarn", "bowl"}));
    EXPECT_FALSE(w().propsFamily().addAccessory("catgrass"));  // the lily story is not over
}

// The two stores hold different stages, 4 and 1, so each reading shows which store it came from.
// Before the suites are attached the world reads the standard defaults, afterwards the suite's
// own.
TEST_F(WorldPropChoice, TheLilyStageComesFromTheAppGroupSuite) {
    defaults.setInteger("easterEgg.whiteLily.stage.v1", 4);  // the standard suite says claimed
    auto own = std::make_unique<MemoryDefaults>();
    own->setInteger("easterEgg.whiteLily.stage.v1", 1);
    // The move hands the store over to the suite and leaves own empty, so its stage has to be
    // written before this line.
    suites = std::make_unique<AppGroupSuite>(defaults, std::move(own));
    build();
    EXPECT_EQ(w().propsFamily().storedLilyStage(), 4);
    w().attachWellnessSuites(*suites);
    EXPECT_EQ(w().propsFamily().storedLilyStage(), 1);
    // The standard defaults still hold 4, which would allow cat-grass. The refusal shows that the
    // toggle goes by the attached suite's 1.
    EXPECT_FALSE(w().propsFamily().toggleAccessory("catgrass"));
}

}  // namespace
}  // namespace nappaw::test
