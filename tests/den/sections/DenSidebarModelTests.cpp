/*
 * Checks the sidebar's rules as plain functions, with no widgets or event loop. DenSidebar gets
 * its whole state as arguments, such as the selected category, the count inputs and the update
 * flag, and returns values that are compared directly. Small stub skins stand in for real
 * characters where only an id matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "characters/CharacterSkin.hpp"
#include "den/sections/DenSidebarModel.hpp"

namespace nappaw {
namespace {

// Carries nothing but an id, which also serves as display name. makeView() returns null, so the
// code under test may list these skins but not draw them.
class SidebarTestSkin final : public CharacterSkin {
public:
    explicit SidebarTestSkin(std::string id) : id_(std::move(id)) {}
    const std::string& id() const override { return id_; }
    const std::string& displayName() const override { return id_; }
    const CharacterStateSet& supportedStates() const override { return CharacterStates::basicStates(); }
    std::unique_ptr<CharacterSkinView> makeView(const CharacterInput&, double) const override { return nullptr; }

private:
    std::string id_;
};

std::vector<std::shared_ptr<const CharacterSkin>> sidebarSkins(std::initializer_list<const char*> ids) {
    std::vector<std::shared_ptr<const CharacterSkin>> out;
    for (const char* id : ids) out.push_back(std::make_shared<SidebarTestSkin>(id));
    return out;
}

std::vector<std::string> sidebarIDs(const std::vector<std::shared_ptr<const CharacterSkin>>& skins) {
    std::vector<std::string> out;
    for (const auto& s : skins) out.push_back(s->id());
    return out;
}

TEST(DenSidebarCompanions, TheCatThenInstalledPacksOtherBuiltInsLeftOff) {
    // The cat stands second on purpose: it has to be picked by id, since taking the first built-in
    // would give the wrong skin. Installed packs follow in the order given.
    const auto builtins = sidebarSkins({"builtin.pelko", "builtin.77art", "builtin.emoji3d", "builtin.11"});
    EXPECT_EQ(sidebarIDs(DenSidebar::companionSkins(builtins, {})), (std::vector<std::string>{"builtin.77art"}));
    const auto customs = sidebarSkins({"custom.fox", "custom.owl"});
    EXPECT_EQ(sidebarIDs(DenSidebar::companionSkins(builtins, customs)),
              (std::vector<std::string>{"builtin.77art", "custom.fox", "custom.owl"}));
}

struct SidebarCountCase {
    const char* name;
    MacDenCategory category;
    DenSidebarCountInputs inputs;
    // An empty optional means the row shows no count at all, which differs from a count of "0".
    std::optional<std::string> expected;
};

TEST(DenSidebarCount, EachCategorysCountText) {
    // Fields not named keep their defaults, so each case shows just the inputs that matter. Sums
    // are traced by 2 skins + 1 announced = "3" and 1 event + 2 items = "3". Today and settings
    // get a tree count to show that they ignore it.
    const SidebarCountCase cases[] = {
        {"cat only", MacDenCategory::pets, {.companionSkins = 1}, "1"},
        {"a pack installed", MacDenCategory::pets, {.companionSkins = 2}, "2"},
        {"announced companions add", MacDenCategory::pets, {.companionSkins = 2, .comingSoonPets = 1}, "3"},
        {"trees", MacDenCategory::trees, {.trees = 4}, "4"},
        {"mats", MacDenCategory::mats, {.mats = 3}, "3"},
        {"wands", MacDenCategory::wands, {.wands = 4}, "4"},
        {"none placed", MacDenCategory::accessories, {}, "0/2"},
        {"one placed", MacDenCategory::accessories, {.placedAccessories = 1}, "1/2"},
        {"no festival at all", MacDenCategory::festival, {}, std::nullopt},
        {"events and items", MacDenCategory::festival, {.activeFestivalEvents = 1, .festivalItems = 2}, "3"},
        {"items only", MacDenCategory::festival, {.festivalItems = 1}, "1"},
        {"today", MacDenCategory::today, {.trees = 4}, std::nullopt},
        {"settings", MacDenCategory::settings, {.trees = 4}, std::nullopt},
    };
    for (const SidebarCountCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DenSidebar::count(c.category, c.inputs), c.expected);
    }
}

TEST(DenSidebarSections, TwoGroupsEightRowsInOrderTheRoutersCategorySelected) {
    const auto sections = DenSidebar::sections(MacDenCategory::today, {.companionSkins = 1, .trees = 4}, false);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].header, "样子与装扮");
    EXPECT_EQ(sections[1].header, "照护与本机");
    struct Row {
        MacDenCategory category;
        const char* title;
        std::optional<std::string> count;
        bool selected;
    };
    // Inputs left at zero show the difference between rows: mats and wands print "0", accessories
    // print "0/2", and the festival row prints nothing.
    const Row expected[] = {
        {MacDenCategory::pets, "伙伴", "1", false},         {MacDenCategory::trees, "猫爬架", "4", false},
        {MacDenCategory::mats, "猫窝", "0", false},         {MacDenCategory::accessories, "桌面摆件", "0/2", false},
        {MacDenCategory::festival, "节日与限定", std::nullopt, false}, {MacDenCategory::wands, "逗猫棒", "0", false},
        {MacDenCategory::today, "今日记录", std::nullopt, true}, {MacDenCategory::settings, "桌面设置", std::nullopt, false},
    };
    std::vector<DenSidebarRow> rows = sections[0].rows;
    rows.insert(rows.end(), sections[1].rows.begin(), sections[1].rows.end());
    // Must stop the test on a mismatch, because the loop indexes expected by the position in rows.
    // Six rows from the first group and two from the second make eight.
    ASSERT_EQ(rows.size(), std::size(expected));
    EXPECT_EQ(sections[0].rows.size(), 6u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(rows[i].category, expected[i].category);
        EXPECT_EQ(rows[i].title, expected[i].title);
        EXPECT_EQ(rows[i].count, expected[i].count);
        EXPECT_EQ(rows[i].selected, expected[i].selected);
        // The opacity follows the selection alone: the today row reports 0.85 although it has no
        // count to draw.
        EXPECT_DOUBLE_EQ(rows[i].countOpacity(), expected[i].selected ? 0.85 : 0.65);
        EXPECT_FALSE(rows[i].showsRedDot);
    }
}

TEST(DenSidebarSections, RedDotOnlyInTheSettingsRowWhileAnUpdateWaits) {
    // Every category takes a turn as the selected one, so the dot depends on the row and not on
    // the selection, even when settings itself is selected.
    for (const MacDenCategory selected : kAllMacDenCategories) {
        const auto sections = DenSidebar::sections(selected, {}, true);
        for (const auto& section : sections)
            for (const auto& row : section.rows)
                EXPECT_EQ(row.showsRedDot, row.category == MacDenCategory::settings) << sidebarTitle(row.category);
    }
}

TEST(DenSidebarPress, SwitchesCategoryAndAlwaysClosesTheLilyPanel) {
    // The arguments are the pressed category, then the current one. The result holds the category
    // to switch to and whether to close the panel.
    EXPECT_EQ(DenSidebar::press(MacDenCategory::accessories, MacDenCategory::today),
              (DenSidebar::Press{MacDenCategory::accessories, true}));
    // Pressing the current row yields no category, so a caller has nothing to switch to, yet the
    // panel still closes.
    EXPECT_EQ(DenSidebar::press(MacDenCategory::accessories, MacDenCategory::accessories),
              (DenSidebar::Press{std::nullopt, true}));
}

}  // namespace
}  // namespace nappaw
