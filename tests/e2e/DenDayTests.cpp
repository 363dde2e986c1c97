// The den's day record and settings end to end: the real lumaro with a panel's tray on the
// accessibility desktop, its den opened from the tray. On the today page a coffee logged
// from the water card reaches the day record and the tray's water tile, and the stand card
// pauses and resumes the reminders; in the settings the care tab's sedentary switch and
// ounce chip reach both suites and the tray; the devices tab's clipboard pairing answers an
// empty clipboard and a plain word. One app start for the whole walk; every wait is on a
// condition.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/DenDesktop.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/TrayDesktop.hpp"

using namespace nappaw;
using namespace nappaw::e2e;

namespace {

// Sidebar rows and settings tabs.
constexpr const char* kTodayRow = "今日记录";
constexpr const char* kSettingsRow = "桌面设置";
constexpr const char* kCareTab = "提醒与喝水";
constexpr const char* kDevicesTab = "设备与同步";
// The today page.
constexpr const char* kWaterChip = "喝水";
constexpr const char* kCoffee = "咖啡";
constexpr const char* kCoffeeConfirm = "记入 · 折合 240 ml";
constexpr std::int64_t kCoffeeCreditML = 240;
constexpr const char* kStandChip = "站立";
constexpr const char* kPauseHour = "暂停提醒 1 小时";
constexpr const char* kResume = "恢复提醒";
// The care tab.
constexpr const char* kSedentarySwitch = "久坐提醒";
constexpr const char* kOunces = "oz";
constexpr const char* kRemindersOff = "下次提醒 · 提醒关着";
constexpr const char* kOunceDrink = "喝了 8 oz";
// The devices tab and its sheet.
constexpr const char* kScan = "扫码连上 iPhone";
constexpr const char* kFromClipboard = "已有配对码？从剪贴板配对";
constexpr const char* kEmptyClipboard = "剪贴板里还没有配对码。";
constexpr const char* kPairingFailed = "配对没成功，可在手机上重新生成一次再试。";
// Stored keys.
constexpr const char* kReminderSettingsKey = "remind.settings.v1";
constexpr const char* kUnitOzKey = "me.unitOz";
constexpr const char* kPausedUntilKey = "mac.reminder.pausedUntil.v1";
constexpr const char* kTodayKey = "pelko.today.v1";

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Every suite of the app's home: the standard one and the app group's.
std::vector<nlohmann::json> suites(const std::filesystem::path& home) {
    std::vector<nlohmann::json> out;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(home / "config" / "lumaro", ignored))
        if (entry.path().extension() == ".json") out.push_back(readJson(entry.path()));
    return out;
}

std::optional<std::int64_t> storedWater(const std::filesystem::path& home) {
    for (const auto& suite : suites(home)) {
        if (!suite.is_object() || !suite.contains(kTodayKey)) continue;
        const auto& record = suite[kTodayKey];
        if (record.is_object() && record.contains("waterML") && record["waterML"].is_number_integer())
            return record["waterML"].get<std::int64_t>();
    }
    return std::nullopt;
}

// The reminder settings of each suite that holds them (decoded from their stored text).
std::vector<nlohmann::json> storedReminderSettings(const std::filesystem::path& home) {
    std::vector<nlohmann::json> out;
    for (const auto& suite : suites(home)) {
        if (!suite.is_object() || !suite.contains(kReminderSettingsKey)) continue;
        const auto& value = suite[kReminderSettingsKey];
        if (value.is_object()) out.push_back(value);
        else if (value.is_string()) out.push_back(nlohmann::json::parse(value.get<std::string>(), nullptr, false));
    }
    return out;
}

class DenDay : public DenWithHost {
protected:

    // The tray popover opened from the icon and the control there whose name passes `wanted`.
    std::optional<Control> inPopover(const nappaw::testing::StatusNotifierProbe& item, const NameTest& wanted) {
        const auto frame = openPopover(item, Closed::justByAPressOutside);
        EXPECT_TRUE(frame) << "the popover did not open" << context();
        if (!frame) return std::nullopt;
        return control(wanted, *frame);
    }

    // The status line the popover paints: its own description gives the place first, then it.
    std::optional<std::string> popoverStatus() {
        static const std::string separator = "，";
        for (const auto& c : showingControls(lumaro->pid(), named("Lumaro"))) {
            const auto at = c.description.find(separator);
            if (at != std::string::npos) return c.description.substr(at + separator.size());
        }
        return std::nullopt;
    }

    // Closes the popover with a press on the empty desktop.
    bool closePopover() {
        return desktop.xdotool({QStringLiteral("mousemove"), QStringLiteral("1800"), QStringLiteral("1000"),
                                QStringLiteral("click"), QStringLiteral("1")}) &&
               until([&] { return !popover(); });
    }
};

TEST_F(DenDay, TheTodayPageReachesTheDayRecordTheReminderPauseAndTheTray) {
    if (IsSkipped() || HasFatalFailure()) return;
    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    auto window = openDenFromTray(*registered);
    ASSERT_TRUE(window);

    // Today: a coffee from the water card is credited to the day record.
    ASSERT_TRUE(pressInDen(*window, kTodayRow));
    ASSERT_TRUE(pressInDen(*window, kWaterChip));
    ASSERT_TRUE(pressInDen(*window, kCoffee));
    const std::int64_t waterBefore = storedWater(lumaro->home()).value_or(0);
    ASSERT_TRUE(pressInDen(*window, kCoffeeConfirm));
    EXPECT_TRUE(until([&] { return storedWater(lumaro->home()).value_or(0) == waterBefore + kCoffeeCreditML; }))
        << "water " << storedWater(lumaro->home()).value_or(-1) << " after " << waterBefore << context();

    // The stand card pauses the reminders for an hour and then offers to resume them.
    ASSERT_TRUE(pressInDen(*window, kStandChip));
    ASSERT_TRUE(pressInDen(*window, kPauseHour));
    EXPECT_TRUE(until([&] {
        const auto standard = standardDefaults(lumaro->home());
        return standard.is_object() && standard.contains(kPausedUntilKey) && standard[kPausedUntilKey].is_number();
    })) << "the pause was not stored" << standardDefaults(lumaro->home()).dump();
    ASSERT_TRUE(pressInDen(*window, kResume)) << "the card did not offer to resume";
    EXPECT_TRUE(until([&] {
        const auto standard = standardDefaults(lumaro->home());
        return standard.is_object() && (!standard.contains(kPausedUntilKey) || !standard[kPausedUntilKey].is_number() ||
                                        standard[kPausedUntilKey].get<double>() <= wallSeconds());
    })) << "the pause stayed" << standardDefaults(lumaro->home()).dump();

    // The tray's water tile shows the coffee.
    const auto waterTile = inPopover(*registered, named(kWaterChip));
    ASSERT_TRUE(waterTile) << "no water tile" << context();
    EXPECT_NE(waterTile->description.find(std::to_string(waterBefore + kCoffeeCreditML)), std::string::npos)
        << waterTile->description;
    ASSERT_TRUE(closePopover());
}

TEST_F(DenDay, TheCareAndDevicesTabsReachBothSuitesTheTrayAndTheClipboard) {
    if (IsSkipped() || HasFatalFailure()) return;
    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    auto window = openDenFromTray(*registered);
    ASSERT_TRUE(window);

    // Care: the sedentary reminder off in both suites, and the tray says so.
    ASSERT_TRUE(pressInDen(*window, kSettingsRow));
    ASSERT_TRUE(pressInDen(*window, kCareTab));
    ASSERT_TRUE(pressInDen(*window, kSedentarySwitch));
    EXPECT_TRUE(until([&] {
        const auto stored = storedReminderSettings(lumaro->home());
        if (stored.size() < 2) return false;
        for (const auto& s : stored)
            if (!s.is_object() || !s.contains("sedentaryEnabled") || s["sedentaryEnabled"] != false) return false;
        return true;
    })) << "the switch did not reach both suites" << context();
    ASSERT_TRUE(openPopover(*registered, Closed::justByAPressOutside)) << "the popover did not open" << context();
    EXPECT_TRUE(until([&] { return popoverStatus() == std::optional<std::string>(kRemindersOff); }))
        << popoverStatus().value_or("no status");
    ASSERT_TRUE(closePopover());

    // Ounces in both suites; the tray's drink button counts in them.
    ASSERT_TRUE(pressInDen(*window, kOunces));
    EXPECT_TRUE(until([&] {
        int set = 0;
        for (const auto& suite : suites(lumaro->home()))
            if (suite.is_object() && suite.contains(kUnitOzKey) && suite[kUnitOzKey] == true) ++set;
        return set >= 2;
    })) << "ounces did not reach both suites" << context();
    EXPECT_TRUE(inPopover(*registered, named(kOunceDrink))) << "no " << kOunceDrink << context();
    ASSERT_TRUE(closePopover());

    // Devices: the sheet's clipboard action with an empty clipboard, then with a plain word.
    ASSERT_TRUE(pressInDen(*window, kDevicesTab));
    ASSERT_TRUE(pressInDen(*window, kScan));
    ASSERT_TRUE(pressInDen(*window, kFromClipboard));
    EXPECT_TRUE(until([&] { return denSays(kEmptyClipboard, window->frame); })) << "no " << kEmptyClipboard << context();
    ASSERT_TRUE(setClipboard("hello"));
    ASSERT_TRUE(pressInDen(*window, kScan));
    ASSERT_TRUE(pressInDen(*window, kFromClipboard));
    EXPECT_TRUE(until([&] { return denSays(kPairingFailed, window->frame); })) << "no " << kPairingFailed << context();
}

}  // namespace
