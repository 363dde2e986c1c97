/*
 * Gives the den's categories and settings tabs their raw names and their localized titles. Parsing
 * a raw name walks the list of enum values and compares each one's rawValue, so both directions
 * share one spelling. Displayed text is kept apart from the raw names and can be reworded without
 * affecting parsing.
 */
#include <string>

#include "base/Text.hpp"
#include "den/MacComingSoonPet.hpp"
#include "den/MacDenCategory.hpp"
#include "den/MacSettingsTab.hpp"
#include "base/Text.hpp"

namespace nappaw {

std::string_view rawValue(MacDenCategory category) {
    // No default label, so compilers that check enum switches can warn when a new category is not
    // handled. The return after the switch covers values outside the enum.
    switch (category) {
        case MacDenCategory::pets: return "pets";
        case MacDenCategory::trees: return "trees";
        case MacDenCategory::mats: return "mats";
        case MacDenCategory::accessories: return "accessories";
        case MacDenCategory::festival: return "festival";
        case MacDenCategory::wands: return "wands";
        case MacDenCategory::today: return "today";
        case MacDenCategory::settings: return "settings";
    }
    return "today";
}

// The match is exact and case-sensitive: "pets" gives a category, "Pets" gives nullopt, and the
// caller chooses the fallback. A category must also be in kAllMacDenCategories, or its raw name
// will not parse back.
std::optional<MacDenCategory> macDenCategoryFromRaw(std::string_view raw) {
    for (const MacDenCategory category : kAllMacDenCategories) {
        if (rawValue(category) == raw) return category;
    }
    return std::nullopt;
}

std::string sidebarTitle(MacDenCategory category) {
    switch (category) {
        case MacDenCategory::pets: return localized("伙伴", "主窗口侧栏分类：伙伴形象");
        case MacDenCategory::trees: return localized("猫爬架", "主窗口侧栏分类：猫爬架");
        case MacDenCategory::mats: return localized("猫窝", "主窗口侧栏分类：猫窝");
        case MacDenCategory::accessories: return localized("桌面摆件", "主窗口侧栏分类：桌面摆件");
        case MacDenCategory::festival: return localized("节日与限定", "主窗口侧栏分类：节日与限定装饰");
        case MacDenCategory::wands: return localized("逗猫棒", "主窗口侧栏分类：逗猫棒");
        case MacDenCategory::today: return localized("今日记录", "主窗口侧栏分类：今日照护记录");
        case MacDenCategory::settings: return localized("桌面设置", "主窗口侧栏分类：桌面设置与关于");
    }
    // A value outside the enum yields an empty title here, whereas rawValue falls back to "today".
    return {};
}

std::string subtitle(MacDenCategory category) {
    switch (category) {
        case MacDenCategory::pets: return localized("换一只常驻桌面，四端同步", "主窗口分类副标题：伙伴");
        // The 4 here and the 3 in the next case are part of the text and do not follow any
        // constant.
        case MacDenCategory::trees: return localized("4 选 1 · 选了就会跳上去", "主窗口分类副标题：猫爬架");
        case MacDenCategory::mats: return localized("3 选 1 或不放 · 选了就会走过去歇脚", "主窗口分类副标题：猫窝");
        // The braces give count its own scope; without them the later case labels would jump past
        // its initialisation, which C++ forbids.
        case MacDenCategory::accessories: {
            const std::string count = std::to_string(kMaxPlacedAccessories);
            // The number is filled in after localization, so the lookup text stays the same when
            // kMaxPlacedAccessories changes.
            return fillFormat(localized("最多同时放 %lld 个，可沿屏幕底边拖换位置", "主窗口分类副标题：桌面摆件"),
                                   {count});
        }
        case MacDenCategory::festival: return localized("节日活动领取与限定装饰上新口", "主窗口分类副标题：节日与限定");
        case MacDenCategory::wands: return localized("按住修饰键动鼠标就会出来", "主窗口分类副标题：逗猫棒");
        case MacDenCategory::today: return localized("与手机、手表实时同步", "主窗口分类副标题：今日记录");
        case MacDenCategory::settings: return localized("桌面偏好、配对与玩法说明", "主窗口分类副标题：桌面设置");
    }
    return {};
}

std::string_view rawValue(MacSettingsTab tab) {
    switch (tab) {
        case MacSettingsTab::desk: return "desk";
        case MacSettingsTab::care: return "care";
        case MacSettingsTab::syncPro: return "syncPro";
        case MacSettingsTab::more: return "more";
    }
    return "desk";
}

// Works like the category lookup, so the capital in "syncPro" counts: "syncpro" finds no tab.
std::optional<MacSettingsTab> macSettingsTabFromRaw(std::string_view raw) {
    for (const MacSettingsTab tab : kAllMacSettingsTabs) {
        if (rawValue(tab) == raw) return tab;
    }
    return std::nullopt;
}

std::string title(MacSettingsTab tab) {
    switch (tab) {
        case MacSettingsTab::desk: return localized("桌面与互动", "桌面设置顶部分段：桌面与互动");
        case MacSettingsTab::care: return localized("提醒与喝水", "桌面设置顶部分段：提醒与喝水");
        case MacSettingsTab::syncPro: return localized("设备与同步", "桌面设置顶部分段：设备与同步");
        case MacSettingsTab::more: return localized("关于与更多", "桌面设置顶部分段：关于与更多");
    }
    return {};
}

// A span does not own its elements, so pets returned here would need storage that outlives the
// call, such as a static array.
std::span<const MacComingSoonPet> announcedComingSoonPets() { return {}; }

}  // namespace nappaw
