// The den's desk and more tabs end to end: the real lumaro with a panel's tray on the
// accessibility desktop, its den opened from the tray, its controls found by accessible
// name and pressed with xdotool. In the desk tab the Super chip becomes the wand key and the
// pass-through hint names Ctrl; the pass-through switch reaches the tray and the Ctrl+Alt+X
// hot key turns both back; launch at login writes and removes the autostart entry, and an
// autostart folder that cannot be written leaves the switch off with the failure line. In
// the more tab English and "立即重启" start a new process in English (its stretch tile counts
// without "次"); "查看" opens one About window and fronts it; the local erase of a day with a
// drink is cancelled with Escape and then confirmed. Every wait is on a condition.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <poll.h>

#include <QDBusConnectionInterface>
#include <QRect>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include "e2e/DenDesktop.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/TrayDesktop.hpp"

using namespace nappaw;
using namespace nappaw::e2e;

namespace {

// The sidebar row and the tabs.
constexpr const char* kSettingsRow = "桌面设置";
constexpr const char* kDeskTab = "桌面与互动";
constexpr const char* kMoreTab = "关于与更多";
// The desk tab.
constexpr const char* kSuperChip = "Super";
constexpr const char* kWandKeyKey = "mac.wand.modifier.v1";
constexpr const char* kPassThroughTitle = "专注防挡穿透（Ctrl+Alt+X）";
// The end of the pass-through row's subtitle while Super is the wand key.
constexpr const char* kPassThroughHint = "按住 Ctrl 移过去也能临时穿透。";
constexpr const char* kPassThroughKey = "mac.playground.passThroughMode.v1";
constexpr const char* kTrayPassThroughOn = "防挡穿透 · 开";
constexpr const char* kTrayPassThroughOff = "防挡穿透";
constexpr const char* kLoginSwitch = "开机自启";
constexpr const char* kLoginFailed = "没改成功，可在桌面环境的「自动启动」设置里手动开启。";
// The more tab.
constexpr const char* kLanguagePicker = "显示语言";
constexpr const char* kEnglish = "English";
constexpr const char* kRelaunch = "立即重启";
constexpr const char* kShowAbout = "查看";
constexpr const char* kAboutTitle = "关于 Lumaro";
// The erase row's button carries the row's title (local mode).
constexpr const char* kEraseButton = "重置本机记录";
constexpr const char* kConfirmErase = "确认删除";
constexpr const char* kCancelErase = "取消";
constexpr const char* kErased = "已清空账号与本机数据。";
// The tray's stretch tile and the count unit only Chinese shows.
constexpr const char* kStretchTile = "拉伸";
constexpr const char* kTimesUnit = "次";
// The tray's quick drink.
constexpr const char* kQuickDrink = "喝了 ";
// Stored keys.
constexpr const char* kLanguagesKey = "AppleLanguages";
constexpr const char* kTodayKey = "pelko.today.v1";
// The drinks this computer recorded today, by event (the account's day record the erase removes).
constexpr const char* kLocalDrinksKey = "mac.localDrinkML.v1";
// The den as tall as it goes, narrow enough to stay clear of the furniture at the screen's
// right end, and where it is put.
constexpr int kDenWidth = 1000, kDenHeight = 940;
constexpr int kDenLeft = 0, kDenTop = 40;
// _NET_ACTIVE_WINDOW's source: a pager or task bar, the user's own request.
constexpr std::uint32_t kFromPager = 2;
// The single-instance name the running app holds on the session bus.
constexpr const char* kInstanceName = "org.lumaro.Lumaro";
// The wheel turns one notch at a time, at most this many times to bring a control into view.
constexpr int kMostNotches = 40;
constexpr int kNotchWaitMs = 1500;

// The day record's water, from whichever suite of the home holds it.
// Whether any suite of the app holds `key`.
bool storedKey(const std::filesystem::path& home, const std::string& key) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(home / "config" / "lumaro", ignored)) {
        if (entry.path().extension() != ".json") continue;
        const auto suite = readJson(entry.path());
        if (suite.is_object() && suite.contains(key)) return true;
    }
    return false;
}

std::optional<std::int64_t> storedWater(const std::filesystem::path& home) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(home / "config" / "lumaro", ignored)) {
        if (entry.path().extension() != ".json") continue;
        const auto suite = readJson(entry.path());
        if (!suite.is_object() || !suite.contains(kTodayKey)) continue;
        const auto& record = suite[kTodayKey];
        if (record.is_object() && record.contains("waterML") && record["waterML"].is_number_integer())
            return record["waterML"].get<std::int64_t>();
    }
    return std::nullopt;
}

std::filesystem::path autostartEntry(const std::filesystem::path& home) {
    return home / "config" / "autostart" / "lumaro.desktop";
}

// Whether the process still runs (it is not this program's child: pidfd_open and poll).
bool waitForGone(pid_t pid, int timeoutMs) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return true;  // gone already
    pollfd p{fd, POLLIN, 0};
    const bool gone = ::poll(&p, 1, timeoutMs) == 1;
    ::close(fd);
    return gone;
}

class DeskTabs : public DenWithHost {
protected:
    nlohmann::json initialDefaults() const override {
        return {{"mac.den.window.width.v2", kDenWidth}, {"mac.den.window.height.v2", kDenHeight}};
    }

    void TearDown() override {
        // A process the relaunch started is no child of ours: it is asked to leave first.
        if (relaunched_ > 0 && !waitForGone(relaunched_, 0)) {
            ::kill(relaunched_, SIGTERM);
            if (!waitForGone(relaunched_, kStartMs)) ::kill(relaunched_, SIGKILL);
        }
        DenWithHost::TearDown();
    }

    // The app looked at: the one the test started, or the one its relaunch started.
    pid_t appPid() const override { return relaunched_ > 0 ? relaunched_ : lumaro->pid(); }

    // The showing control inside the den whose name passes `wanted` and which passes `also`;
    // the page is scrolled with the wheel until it lies inside the den. Of a label and its
    // control with one name, the control.
    std::optional<Control> inDen(const XWindowInfo& window, const NameTest& wanted, const ControlTest& also = {}) {
        std::optional<Control> found;
        const auto look = [&] {
            auto all = showingControls(appPid(), wanted, also, 4);
            const auto pressable = std::ranges::find_if(all, [](const Control& c) { return !c.label; });
            found = pressable != all.end() ? std::optional<Control>(*pressable)
                                           : (all.empty() ? std::nullopt : std::optional<Control>(all.front()));
            return found.has_value();
        };
        if (!until(look)) return std::nullopt;
        for (int notch = 0; notch < kMostNotches && !inside(window, *found); ++notch) {
            // Below the den: the wheel turns down (button 5); above it: up (button 4).
            const bool below = found->extents.center().y() > window.frame.center().y();
            const QRect was = found->extents;
            const int x = std::clamp(found->extents.center().x(), window.frame.left() + 1, window.frame.right() - 1);
            const QPoint over(x, window.frame.center().y());
            if (!desktop.xdotool({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y()),
                                  QStringLiteral("click"), below ? QStringLiteral("5") : QStringLiteral("4")}))
                return std::nullopt;
            if (!until([&] { return look() && found->extents != was; }, kNotchWaitMs)) break;
        }
        if (!inside(window, *found)) return std::nullopt;
        return found;
    }

    static bool inside(const XWindowInfo& window, const Control& c) {
        return window.frame.adjusted(0, 0, 0, -8).contains(c.extents.center());
    }

    // Presses the control once nothing of the app (the pet's stage where the pet stands,
    // say) lies over it.
    bool pressInDen(const XWindowInfo& window, const NameTest& wanted) {
        const auto c = inDen(window, wanted);
        EXPECT_TRUE(c) << "nothing to press in the den" << context();
        if (!c) return false;
        const QPoint at = c->extents.center();
        EXPECT_TRUE(until([&] { return !coveredAt(x_, root_, appPid(), window.window, at); }))
            << "something of the app stayed over " << c->name;
        return pressAt(at);
    }
    bool pressInDen(const XWindowInfo& window, const char* name) { return pressInDen(window, named(name)); }

    // Whether a showing element in the den is named or described `line`.
    bool denShows(const std::string& line) {
        return showingControl(appPid(), [](const std::string&) { return true; }, [&](const Control& c) {
                   return c.name == line || c.description == line;
               }).has_value();
    }

    // Whether a showing switch or chip whose name passes `wanted` is on (a switch's holder
    // carries its name too); none when nothing by that name shows.
    std::optional<bool> checked(const NameTest& wanted) {
        const auto found = showingControls(appPid(), wanted);
        if (found.empty()) return std::nullopt;
        return std::ranges::any_of(found, [](const Control& c) { return c.checked; });
    }

    // The tray popover opened from the icon; false when it did not open.
    bool openTray(const nappaw::testing::StatusNotifierProbe& item) {
        const bool opened = openPopover(item, Closed::justByAPressOutside).has_value();
        EXPECT_TRUE(opened) << "the popover did not open" << context();
        return opened;
    }
    // Closes the popover with a press on the empty desktop.
    bool closeTray() {
        return desktop.xdotool({QStringLiteral("mousemove"), QStringLiteral("1900"), QStringLiteral("1060"),
                                QStringLiteral("click"), QStringLiteral("1")}) &&
               until([&] { return !popoverWindow(x_, root_, appPid()); });
    }

    std::optional<XWindowInfo> windowTitled(pid_t pid, const std::string& title, std::size_t* count = nullptr) {
        std::optional<XWindowInfo> found;
        std::size_t n = 0;
        for (auto& w : viewableWindowsOf(x_, root_, static_cast<std::uint32_t>(pid))) {
            if (w.overrideRedirect || w.title != title) continue;
            ++n;
            if (!found) found = w;
        }
        if (count) *count = n;
        return found;
    }

    bool above(xcb_window_t upper, xcb_window_t lower) { return stackedAbove(x_, root_, upper, lower); }

    // Opens the den from the tray and the settings tab `tab` in it.
    std::optional<XWindowInfo> settingsTab(const nappaw::testing::StatusNotifierProbe& item, const char* tab) {
        auto window = openDenFromTray(item);
        if (!window) return std::nullopt;
        // To the screen's left edge, clear of the furniture on the right, where the pet's
        // stage takes the clicks.
        EXPECT_TRUE(desktop.xdotool({QStringLiteral("windowmove"), QString::number(window->window),
                                     QString::number(kDenLeft), QString::number(kDenTop)}));
        EXPECT_TRUE(until([&] { return (window = den()) && window->frame.left() <= kDenLeft + kPlaceSlack; }))
            << "the den did not move";
        if (!window) return std::nullopt;
        if (!pressInDen(*window, kSettingsRow) || !pressInDen(*window, tab)) return std::nullopt;
        return window;
    }

    pid_t relaunched_ = -1;
};

TEST_F(DeskTabs, TheWandKeyPassThroughAndLaunchAtLoginReachTheirStoresAndTheTray) {
    if (IsSkipped() || HasFatalFailure()) return;
    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    const auto window = settingsTab(*registered, kDeskTab);
    ASSERT_TRUE(window);

    // The Super chip becomes the wand key; the pass-through hint then names Ctrl.
    ASSERT_TRUE(pressInDen(*window, kSuperChip));
    EXPECT_TRUE(until([&] { return storedString(kWandKeyKey) == std::optional<std::string>("command"); }))
        << standardDefaults(lumaro->home()).dump();
    const NameTest namesCtrl = [](const std::string& n) { return n.find(kPassThroughHint) != std::string::npos; };
    EXPECT_TRUE(until([&] { return showingControl(appPid(), namesCtrl).has_value(); }))
        << "the pass-through hint does not name Ctrl" << context();

    // The pass-through switch turns the tray's on; the hot key turns both back.
    ASSERT_TRUE(pressInDen(*window, kPassThroughTitle));
    EXPECT_TRUE(until([&] {
        const auto standard = standardDefaults(lumaro->home());
        return standard.is_object() && standard.value(kPassThroughKey, false) == true;
    })) << standardDefaults(lumaro->home()).dump();
    ASSERT_TRUE(openTray(*registered));
    EXPECT_TRUE(until([&] { return showingControl(appPid(), named(kTrayPassThroughOn)).has_value(); }))
        << "the tray's switch stayed off" << context();
    ASSERT_TRUE(closeTray());
    ASSERT_TRUE(desktop.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+x")}));
    EXPECT_TRUE(until([&] {
        const auto standard = standardDefaults(lumaro->home());
        return standard.is_object() && standard.value(kPassThroughKey, true) == false;
    })) << standardDefaults(lumaro->home()).dump();
    EXPECT_TRUE(until([&] { return checked(named(kPassThroughTitle)) == std::optional<bool>(false); }))
        << "the den's switch stayed on" << context();
    ASSERT_TRUE(openTray(*registered));
    EXPECT_TRUE(until([&] { return showingControl(appPid(), named(kTrayPassThroughOff)).has_value(); }))
        << "the tray's switch stayed on" << context();
    ASSERT_TRUE(closeTray());

    // Launch at login writes the autostart entry and removes it.
    const auto entry = autostartEntry(lumaro->home());
    ASSERT_TRUE(pressInDen(*window, kLoginSwitch));
    EXPECT_TRUE(until([&] { return std::filesystem::exists(entry); })) << entry << context();
    EXPECT_TRUE(until([&] { return checked(named(kLoginSwitch)) == std::optional<bool>(true); })) << context();
    ASSERT_TRUE(pressInDen(*window, kLoginSwitch));
    EXPECT_TRUE(until([&] { return !std::filesystem::exists(entry); })) << entry << context();
    EXPECT_TRUE(until([&] { return checked(named(kLoginSwitch)) == std::optional<bool>(false); })) << context();

    // A folder that cannot be written (a plain file in its place: this user may write
    // anywhere) leaves the switch off and says so.
    std::error_code ignored;
    std::filesystem::remove_all(entry.parent_path(), ignored);
    std::ofstream(entry.parent_path()) << "not a folder\n";
    ASSERT_TRUE(pressInDen(*window, kLoginSwitch));
    EXPECT_TRUE(until([&] { return denShows(kLoginFailed); })) << "no " << kLoginFailed << context();
    EXPECT_EQ(checked(named(kLoginSwitch)), std::optional<bool>(false)) << context();
}

TEST_F(DeskTabs, EnglishAndRelaunchStartANewProcessWhoseStretchTileHasNoChineseUnit) {
    if (IsSkipped() || HasFatalFailure()) return;
    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    const QString oldService = registered->service();
    const auto window = settingsTab(*registered, kMoreTab);
    ASSERT_TRUE(window);

    // The language row's picker opens its menu.
    ASSERT_TRUE(pressInDen(*window, kLanguagePicker));
    std::optional<Control> english;
    ASSERT_TRUE(until([&] { return (english = showingControl(appPid(), named(kEnglish))).has_value(); }))
        << "the language menu did not open" << context();
    ASSERT_TRUE(press(*english));
    EXPECT_TRUE(until([&] {
        const auto standard = standardDefaults(lumaro->home());
        return standard.is_object() && standard.contains(kLanguagesKey) &&
               standard[kLanguagesKey] == nlohmann::json::array({"en"});
    })) << standardDefaults(lumaro->home()).dump();
    const pid_t old = lumaro->pid();
    ASSERT_TRUE(pressInDen(*window, kRelaunch));

    // The old process leaves; a new one takes the single-instance name.
    EXPECT_TRUE(lumaro->waitForExit(kStartSeconds).has_value()) << lumaro->log();
    ASSERT_TRUE(until(
        [&] {
            const auto owner = bus_->interface()->servicePid(QString::fromLatin1(kInstanceName));
            if (owner.isValid() && static_cast<pid_t>(owner.value()) != old)
                relaunched_ = static_cast<pid_t>(owner.value());
            return relaunched_ > 0;
        },
        kStartMs))
        << "no new process took " << kInstanceName << lumaro->log();
    EXPECT_EQ(standardDefaults(lumaro->home())[kLanguagesKey], nlohmann::json::array({"en"}));

    // Its tray item (not the old one) and its stretch tile, counted without "次".
    RegisteredItemsPoll items(*bus_);
    QString newItem;
    ASSERT_TRUE(until(
        [&] {
            for (const QString& item : items.look().value_or(QStringList()))
                if (nappaw::testing::StatusNotifierProbe(*bus_, item).service() != oldService) newItem = item;
            return !newItem.isEmpty();
        },
        kStartMs))
        << "the new process registered no item";
    const nappaw::testing::StatusNotifierProbe item(*bus_, newItem);
    ASSERT_TRUE(openTray(item));
    std::optional<Control> tile;
    ASSERT_TRUE(until([&] { return (tile = showingControl(appPid(), named(kStretchTile))).has_value(); })) << context();
    EXPECT_FALSE(tile->description.empty());
    EXPECT_EQ(tile->description.find(kTimesUnit), std::string::npos) << tile->description;
    ASSERT_TRUE(closeTray());
}

TEST_F(DeskTabs, TheAboutWindowOpensOnceAndTheLocalEraseAsksFirst) {
    if (IsSkipped() || HasFatalFailure()) return;
    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    const auto window = settingsTab(*registered, kMoreTab);
    ASSERT_TRUE(window);

    // "查看" opens one About window.
    ASSERT_TRUE(pressInDen(*window, kShowAbout));
    std::optional<XWindowInfo> about;
    ASSERT_TRUE(until([&] { return (about = windowTitled(appPid(), kAboutTitle)).has_value(); }))
        << "no About window" << context();
    // The den in front again (as a task bar asks for it), then "查看" once more: the same
    // window comes to the front, and it stays the only one.
    sendToWindowManager(x_, root_, window->window, "_NET_ACTIVE_WINDOW", kFromPager, XCB_CURRENT_TIME, 0, 0);
    ASSERT_TRUE(until([&] { return above(window->window, about->window); })) << "the den stayed behind";
    ASSERT_TRUE(pressInDen(*window, kShowAbout));
    EXPECT_TRUE(until([&] { return above(about->window, window->window); })) << "the About window stayed behind";
    std::size_t abouts = 0;
    const auto again = windowTitled(appPid(), kAboutTitle, &abouts);
    EXPECT_EQ(abouts, 1U);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->window, about->window);
    closeWindow(x_, root_, about->window);
    ASSERT_TRUE(until([&] { return !windowTitled(appPid(), kAboutTitle); })) << "the About window stayed";

    // Something of today's to erase: a drink from the tray.
    const std::int64_t waterBefore = storedWater(lumaro->home()).value_or(0);
    const auto quickDrink = [&] {
        ASSERT_TRUE(openTray(*registered));
        const auto drink = control(startingWith(kQuickDrink));
        ASSERT_TRUE(drink) << "no drink button" << context();
        ASSERT_TRUE(press(*drink));
    };
    quickDrink();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(until([&] { return storedWater(lumaro->home()).value_or(0) > waterBefore; }))
        << "the drink was not stored";
    const std::int64_t drunk = *storedWater(lumaro->home());
    const std::int64_t cup = drunk - waterBefore;
    if (popover()) ASSERT_TRUE(closeTray());

    // The erase: Escape cancels, and the day keeps its water.
    ASSERT_TRUE(pressInDen(*window, kEraseButton));
    std::optional<Control> confirm;
    ASSERT_TRUE(until([&] { return (confirm = showingControl(appPid(), named(kConfirmErase))).has_value(); }))
        << "no alert" << context();
    ASSERT_TRUE(desktop.xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(until([&] { return !showingControl(appPid(), named(kCancelErase)); })) << "the alert stayed";
    EXPECT_FALSE(denShows(kErased));
    EXPECT_EQ(storedWater(lumaro->home()), std::optional<std::int64_t>(drunk));

    // Confirmed: the account's day records of this computer go and the row says so.
    ASSERT_TRUE(storedKey(lumaro->home(), kLocalDrinksKey)) << "the drink left no local record";
    ASSERT_TRUE(pressInDen(*window, kEraseButton));
    ASSERT_TRUE(until([&] { return (confirm = showingControl(appPid(), named(kConfirmErase))).has_value(); }))
        << "no alert" << context();
    ASSERT_TRUE(press(*confirm));
    EXPECT_TRUE(until([&] { return denShows(kErased); })) << "no " << kErased << context();
    EXPECT_TRUE(until([&] { return !storedKey(lumaro->home(), kLocalDrinksKey); }))
        << "the local drink record stayed after the erase";
    // Today starts again from zero: the next drink is the day's only one.
    EXPECT_TRUE(until([&] { return storedWater(lumaro->home()).value_or(0) == 0; }))
        << "today kept " << storedWater(lumaro->home()).value_or(-1) << " ml after the reset";
    quickDrink();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(until([&] { return storedWater(lumaro->home()) == std::optional<std::int64_t>(cup); }))
        << "the first drink after the reset reads " << storedWater(lumaro->home()).value_or(-1) << " ml, not " << cup;
    if (popover()) ASSERT_TRUE(closeTray());
}

}  // namespace
