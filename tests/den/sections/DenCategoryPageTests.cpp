/*
 * Pins the rules that decide what a den page shows: its body, notes and titles per category, the
 * accessories on offer, when standing is due, and two layout sizes. Each rule is called as a
 * static function with plain values, so no widget, clock or store is needed. Most tests are tables
 * whose rows sit on both sides of a threshold. When a threshold changes, the neighbouring rows
 * have to move with it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "den/sections/DenCategoryPage.hpp"
#include "props/MacPropCatalog.hpp"

namespace nappaw {
namespace {

struct CategoryPageCase {
    MacDenCategory category;
    DenCategoryBody body;
    bool noteWithDog;
};

// The note depends on category and furniture together: dog bed and cushion behave alike, and the
// cat tree never brings it up. The lily panel needs both the accessories category and a true flag.
TEST(DenCategoryPage, BodyAndFurnitureNotePerCategory) {
    const CategoryPageCase cases[] = {
        {MacDenCategory::pets, DenCategoryBody::companionsShelf, false},
        {MacDenCategory::trees, DenCategoryBody::treeGrid, true},
        {MacDenCategory::mats, DenCategoryBody::matGrid, true},
        {MacDenCategory::accessories, DenCategoryBody::accessoriesShelf, true},
        {MacDenCategory::festival, DenCategoryBody::festivalShelf, true},
        {MacDenCategory::wands, DenCategoryBody::wandGrid, false},
        {MacDenCategory::today, DenCategoryBody::todayRecord, false},
        {MacDenCategory::settings, DenCategoryBody::none, false},
    };
    for (const CategoryPageCase& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.category)));
        EXPECT_EQ(DenCategoryPage::body(c.category), c.body);
        EXPECT_EQ(DenCategoryPage::showsFurnitureNote(c.category, MacFurnitureKind::dogBed), c.noteWithDog);
        EXPECT_EQ(DenCategoryPage::showsFurnitureNote(c.category, MacFurnitureKind::cushion), c.noteWithDog);
        EXPECT_FALSE(DenCategoryPage::showsFurnitureNote(c.category, MacFurnitureKind::catTree));
        EXPECT_EQ(DenCategoryPage::headerTitle(c.category), sidebarTitle(c.category));
        EXPECT_EQ(DenCategoryPage::headerSubtitle(c.category), subtitle(c.category));
        EXPECT_EQ(DenCategoryPage::showsLilyPanel(c.category, true), c.category == MacDenCategory::accessories);
        EXPECT_FALSE(DenCategoryPage::showsLilyPanel(c.category, false));
    }
    EXPECT_EQ(DenCategoryPage::furnitureNoteText(), "猫爬架、窝和摆件在猫形象下显示在桌面。");
}

TEST(DenCategoryPage, TheAccessoryShelfOffersTheCatGrassOnlyOnceTheLilyIsClaimed) {
    MacPropCatalog catalog;
    const auto ids = [&](std::int64_t stage) {
        std::vector<std::string> out;
        for (const auto& s : DenCategoryPage::shelfAccessoryStyles(catalog, stage)) out.push_back(s.style.id);
        return out;
    };
    const std::vector<std::string> all{"box", "scratcher", "yarn", "bowl", "blanket", "catgrass"};
    // Drops the last entry, so catgrass has to stay last in the list above. The comparisons check
    // order as well as content, and stages 3 and 4 bracket the change.
    const std::vector<std::string> withoutGrass(all.begin(), all.end() - 1);
    EXPECT_EQ(ids(0), withoutGrass);
    EXPECT_EQ(ids(3), withoutGrass);
    EXPECT_EQ(ids(4), all);
    EXPECT_EQ(ids(12), all);
}

// The limit is the larger of the interval and 15 minutes. With an interval of 10, 899 s is not due
// and 900 s is; with 45, the change falls between 2699 s and 2700 s. A huge time counts as due,
// while a negative one or NaN does not.
TEST(DenCategoryPage, StandDueAtTheIntervalNeverBefore15Minutes) {
    struct Case {
        double seconds;
        std::int64_t interval;
        bool due;
    };
    const Case cases[] = {
        {14 * 60, 10, false}, {15 * 60, 10, true},     {15 * 60 - 1, 10, false}, {44 * 60 + 59, 45, false},
        {45 * 60, 45, true},  {-30, 0, false},          {1e300, 45, true},        {std::nan(""), 45, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DenCategoryPage::isStandDue(c.seconds, c.interval), c.due) << c.seconds << " s, " << c.interval;
    // Only full minutes count: 119.9 s is just under two, so the result is 1.
    EXPECT_EQ(DenCategoryPage::minutesSeated(119.9), 1);
}

TEST(DenCategoryPage, HeroNumberGrowsTo552AndNoFurther) {
    EXPECT_DOUBLE_EQ(DenCategoryPage::todayHeroSize(46), 46);
    EXPECT_DOUBLE_EQ(DenCategoryPage::todayHeroSize(70), 55.2);
}

// n columns need 146n + 14(n - 1), so two fit from 306 and three from 466. A width of 1000 gives
// (1000 + 14) / 160 = 6.3, hence 6. Below 146 there is still one column.
TEST(DenCategoryPage, GridColumnsOfAtLeast146With14Between) {
    const std::pair<double, int> cases[] = {{100, 1}, {146, 1}, {305, 1}, {306, 2}, {466, 3}, {1000, 6}};
    for (const auto& [width, columns] : cases) EXPECT_EQ(DenCategoryPage::gridColumnCount(width), columns) << width;
}

}  // namespace
}  // namespace nappaw
