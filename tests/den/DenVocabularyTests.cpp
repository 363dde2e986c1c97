/*
 * Pins the den's categories and settings tabs to their order, raw strings and displayed texts.
 * Each table lists the expected rows in display order, and a loop compares it by index with the
 * program's own list, converting raw values in both directions. Changing a text, a raw value or
 * the order therefore means changing the table here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "den/MacComingSoonPet.hpp"
#include "den/MacDenCategory.hpp"
#include "den/MacSettingsTab.hpp"

namespace nappaw {
namespace {

// One expected sidebar row. raw is also the text shown by SCOPED_TRACE when a check in that row
// fails.
struct DenCategoryRow {
    MacDenCategory category;
    const char* raw;
    const char* title;
    const char* subtitle;
};

const DenCategoryRow kDenCategoryRows[] = {
    {MacDenCategory::pets, "pets", "伙伴", "换一只常驻桌面，四端同步"},
    {MacDenCategory::trees, "trees", "猫爬架", "4 选 1 · 选了就会跳上去"},
    {MacDenCategory::mats, "mats", "猫窝", "3 选 1 或不放 · 选了就会走过去歇脚"},
    {MacDenCategory::accessories, "accessories", "桌面摆件", "最多同时放 2 个，可沿屏幕底边拖换位置"},
    {MacDenCategory::festival, "festival", "节日与限定", "节日活动领取与限定装饰上新口"},
    {MacDenCategory::wands, "wands", "逗猫棒", "按住修饰键动鼠标就会出来"},
    {MacDenCategory::today, "today", "今日记录", "与手机、手表实时同步"},
    {MacDenCategory::settings, "settings", "桌面设置", "桌面偏好、配对与玩法说明"},
};

TEST(MacDenCategoryTest, EightRowsInSidebarOrderWithTheirTexts) {
    // Must stop the test on a mismatch: the loop below uses one index for both lists and would run
    // past the shorter one.
    ASSERT_EQ(kAllMacDenCategories.size(), std::size(kDenCategoryRows));
    for (std::size_t i = 0; i < kAllMacDenCategories.size(); ++i) {
        const DenCategoryRow& row = kDenCategoryRows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(kAllMacDenCategories[i], row.category);
        EXPECT_EQ(rawValue(row.category), row.raw);
        EXPECT_EQ(macDenCategoryFromRaw(row.raw), row.category);
        EXPECT_EQ(sidebarTitle(row.category), row.title);
        EXPECT_EQ(subtitle(row.category), row.subtitle);
    }
    // The den opens on the seventh row, not on the first.
    EXPECT_EQ(kInitialMacDenCategory, MacDenCategory::today);
}

TEST(MacDenCategoryTest, RawValuesMatchExactly) {
    // Covers other letter case, spaces on either side, the empty string and a cut-off name.
    // "syncPro" is a valid raw value, but of a settings tab, so the two vocabularies must not mix.
    for (const char* raw : {"Trees", "TREES", " trees", "trees ", "", "tree", "syncPro"}) {
        EXPECT_EQ(macDenCategoryFromRaw(raw), std::nullopt) << raw;
    }
}

TEST(MacSettingsTabTest, FourSegmentsInOrderWithTheirTitles) {
    struct Row {
        MacSettingsTab tab;
        const char* raw;
        const char* title;
    };
    const Row rows[] = {
        {MacSettingsTab::desk, "desk", "桌面与互动"},
        {MacSettingsTab::care, "care", "提醒与喝水"},
        {MacSettingsTab::syncPro, "syncPro", "设备与同步"},
        {MacSettingsTab::more, "more", "关于与更多"},
    };
    ASSERT_EQ(kAllMacSettingsTabs.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(kAllMacSettingsTabs[i], rows[i].tab);
        EXPECT_EQ(rawValue(rows[i].tab), rows[i].raw);
        EXPECT_EQ(macSettingsTabFromRaw(rows[i].raw), rows[i].tab);
        EXPECT_EQ(title(rows[i].tab), rows[i].title);
    }
    // Differs from the valid "syncPro" in one letter's case, so parsing must not fold case.
    EXPECT_EQ(macSettingsTabFromRaw("syncpro"), std::nullopt);
    EXPECT_EQ(macSettingsTabFromRaw("Desk"), std::nullopt);
    EXPECT_EQ(kInitialMacSettingsTab, MacSettingsTab::desk);
    // Hashed through the raw value: the four tabs stay apart in a set.
    const std::unordered_set<MacSettingsTab> all(kAllMacSettingsTabs.begin(), kAllMacSettingsTabs.end());
    EXPECT_EQ(all.size(), 4u);
    // The tab's hash must equal the hash of its raw text. Changing a raw value thus changes the
    // hash as well.
    EXPECT_EQ(std::hash<MacSettingsTab>{}(MacSettingsTab::care), std::hash<std::string_view>{}("care"));
}

// The list is expected to be empty, so announcing a pet means changing this test.
TEST(MacComingSoonPetTest, NoCompanionIsAnnounced) { EXPECT_TRUE(announcedComingSoonPets().empty()); }

}  // namespace
}  // namespace nappaw
