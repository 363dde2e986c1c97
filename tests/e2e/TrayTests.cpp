// The tray end to end. With a panel's tray on the session bus (a status-notifier watcher and
// host, tests/support/TestTrayHost) the real lumaro's icon registers there with the filled
// head, the icon theme's name of that head (whose pictures the install puts in the theme) and
// the pet's tool tip; the host's Activate opens the popover at the pointer, whose
// controls are found by their accessible names (the accessibility bus) and pressed with
// xdotool: pausing reminders is stored and the button turns, a drink reaches the day record
// and the peek line answers, a click outside closes it and Ctrl+Q quits cleanly. Without a
// tray the app says why and shows its tray window, which a second start shows again.
// Every wait is on a condition.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include "e2e/DesktopChecks.hpp"
#include "e2e/DesktopSession.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/RootShot.hpp"
#include "e2e/TrayDesktop.hpp"
#include "support/AccessibleDesktop.hpp"
#include "support/BuildTree.hpp"
#include "support/LoopbackServer.hpp"
#include "support/StatusNotifierProbe.hpp"

using namespace nappaw;
using namespace nappaw::e2e;
namespace support = nappaw::testing;

namespace {

// The pet's name the tool tip and the popover carry.
constexpr const char* kPetName = "团子";
// Between the pointer and the popover's top edge.
constexpr int kPopoverGap = 4;
// The peek line's box in the popover: left column under the heading, beside the pet.
const QRect kPeekLineBox(30, 96, 162, 40);
// An hour's pause, stored in seconds since the epoch, seen within this much of an hour ahead.
constexpr double kPauseSlackSeconds = 120;
// The quick drink's amount.
constexpr std::int64_t kQuickDrinkML = 250;
// What the app logs once when there is no tray to show its icon in.
constexpr const char* kNoTrayLine = "tray: unavailable: ";
constexpr const char* kNoTrayTail = "; showing the tray window";
// The tray window's title.
constexpr const char* kTrayWindowTitle = "Lumaro";

std::int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The day record's water (the app-group suite, or the standard one when there is no group).
std::optional<std::int64_t> storedWaterML(const std::filesystem::path& home) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(home / "config" / "lumaro", ignored)) {
        if (entry.path().extension() != ".json") continue;
        const auto suite = readJson(entry.path());
        if (!suite.is_object() || !suite.contains("pelko.today.v1")) continue;
        const auto& record = suite["pelko.today.v1"];
        if (record.is_object() && record.contains("waterML") && record["waterML"].is_number_integer())
            return record["waterML"].get<std::int64_t>();
    }
    return std::nullopt;
}

std::optional<double> storedPausedUntil(const std::filesystem::path& home) {
    const auto standard = standardDefaults(home);
    if (!standard.is_object() || !standard.contains("mac.reminder.pausedUntil.v1")) return std::nullopt;
    const auto& value = standard["mac.reminder.pausedUntil.v1"];
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

// The icon theme's folder as installing the tray's icons leaves it (cmake --install of
// their component under a fresh prefix); empty when the install failed.
std::filesystem::path installedTrayIconTheme() {
    const auto prefix = std::filesystem::path(::testing::TempDir()) / ("lumaro-tray-icons-" + std::to_string(getpid()));
    std::error_code ignored;
    std::filesystem::remove_all(prefix, ignored);
    const std::string command = std::string("'") + LUMARO_CMAKE_COMMAND + "' --install '" + testsupport::buildTree() +
                                "' --component lumaro_tray_icons --prefix '" + prefix.string() + "' >/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return prefix / "share" / "icons" / "hicolor";
}

// MARK: - With a tray

class TrayWithHost : public TrayHostTest {
protected:
    nlohmann::json initialDefaults() const override { return {{"pet.name.v1", kPetName}}; }

    // The peek line's pixels on screen now.
    std::optional<QImage> peekLine(const QRect& popoverAt) {
        const auto shot = camera_->shot();
        if (!shot) return std::nullopt;
        return shot->copy(kPeekLineBox.translated(popoverAt.topLeft()));
    }
};

TEST_F(TrayWithHost, TheIconRegistersAndItsPopoverPausesLogsADrinkClosesOutsideAndQuits) {
    // The item registers with the watcher, with the pet here and its name in the tool tip.
    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    const support::StatusNotifierProbe& item = *registered;
    const QString wantedTip = QStringLiteral("● ") + QString::fromUtf8(kPetName);
    std::optional<support::StatusNotifierToolTip> tip;
    EXPECT_TRUE(until([&] {
        tip = item.toolTip();
        return tip && (tip->title == wantedTip || tip->text == wantedTip);
    })) << (tip ? tip->title.toStdString() : std::string("no tool tip")) << context();
    // The filled head at 22 px: a solid face, a clear corner.
    // Read until answered: a busy app may let one question time out.
    std::vector<support::StatusNotifierPixmap> pixmaps;
    const auto sized22 = [](const support::StatusNotifierPixmap& p) { return p.width == 22; };
    EXPECT_TRUE(until([&] {
        pixmaps = item.iconPixmaps();
        return std::ranges::any_of(pixmaps, sized22);
    }));
    const auto at22 = std::ranges::find_if(pixmaps, sized22);
    ASSERT_NE(at22, pixmaps.end()) << "no 22 px icon";
    EXPECT_EQ(at22->alphaAt(11, 15), 255) << "face";
    EXPECT_EQ(at22->alphaAt(0, 0), 0);
    // And the same head's name in the icon theme, whose pictures the package installs at the
    // sizes trays use.
    const std::string themeName = item.property(QStringLiteral("IconName")).toString().toStdString();
    EXPECT_EQ(themeName, "lumaro-tray-here");
    const auto theme = installedTrayIconTheme();
    ASSERT_FALSE(theme.empty()) << "the tray icons did not install";
    for (const int size : {16, 22, 24, 32, 48}) {
        const auto file = theme / (std::to_string(size) + "x" + std::to_string(size)) / "status" / (themeName + ".png");
        const QImage installed(QString::fromStdString(file.string()));
        EXPECT_EQ(installed.size(), QSize(size, size)) << file;
    }
    // No tray window while the icon has a tray.
    for (const auto& w : viewableWindowsOf(x_, root_, static_cast<std::uint32_t>(lumaro->pid())))
        EXPECT_FALSE(!w.overrideRedirect && w.title == kTrayWindowTitle &&
                     std::abs(w.frame.width() - kPopoverWidth) <= kPlaceSlack)
            << "the tray window showed beside a tray";

    // A click on the icon opens the popover at the pointer: centred under it.
    const auto frame = openPopover(item);
    ASSERT_TRUE(frame) << "the popover did not open" << context();
    EXPECT_LE(std::abs(frame->center().x() - kPointerX), kPlaceSlack) << frame->x();
    EXPECT_LE(std::abs(frame->top() - (kPointerY + kPopoverGap)), kPlaceSlack) << frame->y();

    // Pausing reminders: stored an hour ahead; the button turns into resuming them.
    const auto pause = control(named("暂停 1 小时"));
    ASSERT_TRUE(pause) << "no pause button" << context();
    EXPECT_TRUE(frame->contains(pause->extents.center()));
    const double pressedAt = static_cast<double>(nowMillis()) / 1000.0;
    ASSERT_TRUE(press(*pause));
    std::optional<double> pausedUntil;
    EXPECT_TRUE(until([&] { return (pausedUntil = storedPausedUntil(lumaro->home())).has_value(); }))
        << "the pause was not stored" << context();
    if (pausedUntil) {
        EXPECT_NEAR(*pausedUntil, pressedAt + 3600, kPauseSlackSeconds);
    }
    EXPECT_TRUE(control(named("恢复提醒"))) << "the button did not turn" << context();
    EXPECT_FALSE(showingControl(lumaro->pid(), named("暂停 1 小时")));

    // The quick drink: the day record gains its amount, the peek line answers.
    const auto drink = control(startingWith("喝了 "));
    ASSERT_TRUE(drink) << "no drink button" << context();
    const std::int64_t waterBefore = storedWaterML(lumaro->home()).value_or(0);
    const auto lineBefore = peekLine(*frame);
    ASSERT_TRUE(lineBefore);
    ASSERT_TRUE(press(*drink));
    EXPECT_TRUE(until([&] { return storedWaterML(lumaro->home()).value_or(0) == waterBefore + kQuickDrinkML; }))
        << "water " << storedWaterML(lumaro->home()).value_or(-1) << " after " << waterBefore << context();
    EXPECT_TRUE(until([&] {
        const auto now = peekLine(*frame);
        return now && *now != *lineBefore;
    })) << "the peek line did not change";

    // A click outside closes it.
    ASSERT_TRUE(desktop.xdotool({QStringLiteral("mousemove"), QStringLiteral("1500"), QStringLiteral("900"),
                                 QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(until([&] { return !popover(); })) << "the popover stayed open" << context();

    // Opened again, Ctrl+Q quits cleanly once the popover holds the keyboard (keys sent
    // before reach another window); the item leaves the watcher with the app.
    ASSERT_TRUE(openPopover(item, Closed::justByAPressOutside)) << "the popover did not open again" << context();
    EXPECT_TRUE(popoverHoldsKeyboard()) << "the popover did not take the keyboard" << context();
    ASSERT_TRUE(desktop.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    EXPECT_EQ(lumaro->waitForExit(kStartSeconds), std::optional<int>(0)) << context();
    RegisteredItemsPoll watcher(*bus_);
    EXPECT_TRUE(until([&] {
        const auto left = watcher.look();
        return left && left->isEmpty();
    })) << "the item stayed with the watcher";
}

// The icon's right-click menu opens the windows that have no other door on this desktop.
TEST_F(TrayWithHost, TheIconsMenuOpensTheHowToPlayWindow) {
    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    std::vector<support::StatusNotifierMenuEntry> entries;
    EXPECT_TRUE(until([&] { return !(entries = registered->menuEntries()).empty(); })) << "no menu" << context();
    std::vector<std::string> labels;
    for (const auto& e : entries) labels.push_back(e.label.toStdString());
    EXPECT_EQ(labels, (std::vector<std::string>{"怎么玩", "桌面设置"}));
    const auto howToPlay = std::ranges::find(labels, std::string("怎么玩"));
    ASSERT_NE(howToPlay, labels.end());
    ASSERT_TRUE(registered->clickMenuEntry(entries[static_cast<std::size_t>(howToPlay - labels.begin())].id));
    const auto window = [&] {
        for (const auto& w : viewableWindowsOf(x_, root_, static_cast<std::uint32_t>(lumaro->pid())))
            if (!w.overrideRedirect && w.title == "怎么玩") return true;
        return false;
    };
    EXPECT_TRUE(until(window)) << "the how-to-play window did not open" << context();
    // Nothing of the popover: the menu is the icon's right click, the popover its left.
    EXPECT_FALSE(popover()) << "the menu entry opened the popover" << context();
}

// MARK: - Every desktop session

// What every end-to-end scenario meets unless it asks otherwise: the app on a bus of its own
// with a tray there, its icon registered and no tray window on the desktop.
TEST(TrayByDefault, ADesktopSessionGivesTheAppATrayAndNoTrayWindow) {
    std::unique_ptr<support::PrivateDesktop> desktop;
    std::unique_ptr<LumaroProcess> lumaro;
    DesktopSessionPlan plan;
    plan.compositor = DesktopSessionPlan::Compositor::none;
    startDesktopSession(plan, desktop, lumaro);
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    ASSERT_FALSE(lumaro->busAddress().empty());
    const char* inherited = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_TRUE(!inherited || lumaro->busAddress() != inherited) << "the app got this program's own bus";

    support::ensureQtApplication();
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(lumaro->busAddress()),
                                                            QStringLiteral("tray-default"));
        ASSERT_TRUE(bus.isConnected());
        RegisteredItemsPoll registered(bus);
        EXPECT_TRUE(support::waitOnEventLoop(
            [&] { return !registered.look().value_or(QStringList()).isEmpty(); }, kStartMs))
            << "no item registered\n" << lumaro->log();
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-default"));
    for (const auto& w : viewableWindowsOf(desktop->connection(), desktop->root(),
                                           static_cast<std::uint32_t>(lumaro->pid())))
        EXPECT_FALSE(!w.overrideRedirect && w.title == kTrayWindowTitle &&
                     std::abs(w.frame.width() - kPopoverWidth) <= kPlaceSlack)
            << "a tray window on a desktop with a tray";
    EXPECT_EQ(lumaro->log().find(kNoTrayLine), std::string::npos) << lumaro->log();
}

// MARK: - Without a tray

class TrayWithoutHost : public ::testing::Test {
protected:
    void SetUp() override {
        DesktopSessionPlan plan;
        plan.tray = DesktopSessionPlan::Tray::none;
        plan.compositor = DesktopSessionPlan::Compositor::none;
        startDesktopSession(plan, desktop, lumaro);
    }

    std::optional<XWindowInfo> trayWindow() {
        for (const auto& w : viewableWindowsOf(desktop->connection(), desktop->root(),
                                               static_cast<std::uint32_t>(lumaro->pid())))
            // The pet's panel window is titled alike: the tray window is the popover's width.
            if (!w.overrideRedirect && w.title == kTrayWindowTitle &&
                std::abs(w.frame.width() - kPopoverWidth) <= kPlaceSlack)
                return w;
        return std::nullopt;
    }

    std::unique_ptr<support::PrivateDesktop> desktop;
    std::unique_ptr<LumaroProcess> lumaro;
};

// A first start without a tray: the welcome stays above every window, so the tray window
// never shows under it; it shows once the welcome closes.
class TrayWithoutHostFirstStart : public TrayWithoutHost {
protected:
    void SetUp() override {
        DesktopSessionPlan plan;
        plan.tray = DesktopSessionPlan::Tray::none;
        plan.compositor = DesktopSessionPlan::Compositor::none;
        plan.prepare = [](LumaroProcess& app) { app.setWelcome(LumaroProcess::Welcome::pending); };
        startDesktopSession(plan, desktop, lumaro);
    }

    // The welcome: the app's managed window titled "Lumaro" that is neither the desktop
    // panel (the screen's size) nor the tray window (the popover's width).
    std::optional<XWindowInfo> welcome() {
        xcb_connection_t* c = desktop->connection();
        auto* root = xcb_get_geometry_reply(c, xcb_get_geometry(c, desktop->root()), nullptr);
        const int screenWidth = root ? root->width : 0;
        std::free(root);
        for (const auto& w : viewableWindowsOf(c, desktop->root(), static_cast<std::uint32_t>(lumaro->pid())))
            if (!w.overrideRedirect && w.title == kTrayWindowTitle && w.frame.width() < screenWidth &&
                std::abs(w.frame.width() - kPopoverWidth) > kPlaceSlack)
                return w;
        return std::nullopt;
    }
};

TEST_F(TrayWithoutHostFirstStart, TheTrayWindowShowsOnlyWhereTheWelcomeDoesNotHideIt) {
    if (IsSkipped() || HasFatalFailure()) return;
    std::optional<XWindowInfo> shown;
    ASSERT_TRUE(waitUntil(*desktop, [&] { return (shown = welcome()).has_value(); }, kStartSeconds))
        << "no welcome\n" << lumaro->log();
    // The app has made its tray window by now (before the welcome): none under the welcome.
    const auto under = trayWindow();
    EXPECT_FALSE(under && under->frame.intersects(shown->frame))
        << "the tray window opened under the welcome\n" << lumaro->log();
    closeWindow(desktop->connection(), desktop->root(), shown->window);
    const auto windows = [&] {
        std::string all;
        for (const auto& w : viewableWindowsOf(desktop->connection(), desktop->root(),
                                               static_cast<std::uint32_t>(lumaro->pid())))
            all += " [" + w.title + " " + std::to_string(w.frame.width()) + "x" + std::to_string(w.frame.height()) +
                   (w.overrideRedirect ? " override" : "") + "]";
        return all;
    };
    ASSERT_TRUE(waitUntil(*desktop, [&] { return !welcome(); }, kActSeconds))
        << "the welcome did not close:" << windows() << "\n" << lumaro->log();
    EXPECT_TRUE(waitUntil(*desktop, [&] { return trayWindow().has_value(); }, kActSeconds))
        << "no tray window after the welcome\n" << lumaro->log();
}

TEST_F(TrayWithoutHost, TheTrayWindowShowsAtStartAndASecondStartShowsItAgain) {
    if (IsSkipped() || HasFatalFailure()) return;
    std::optional<XWindowInfo> window;
    ASSERT_TRUE(waitUntil(*desktop, [&] { return (window = trayWindow()).has_value(); }, kStartSeconds))
        << "no tray window\n" << lumaro->log();
    // On the screen under the pointer; the log says why, once.
    EXPECT_TRUE(QRect(0, 0, 1920, 1080).intersects(window->frame));
    const std::string log = lumaro->log();
    const auto line = log.find(kNoTrayLine);
    ASSERT_NE(line, std::string::npos) << log;
    EXPECT_NE(log.find(kNoTrayTail, line), std::string::npos) << log;
    EXPECT_EQ(log.find(kNoTrayLine, line + 1), std::string::npos) << "logged more than once\n" << log;

    // Closed, it hides; a second start shows it again and leaves with 0.
    closeWindow(desktop->connection(), desktop->root(), window->window);
    ASSERT_TRUE(waitUntil(*desktop, [&] { return !trayWindow(); }, kActSeconds)) << "the window did not close";
    std::string second;
    EXPECT_EQ(lumaro->runAnother(kStartSeconds, &second), std::optional<int>(0)) << second;
    EXPECT_TRUE(waitUntil(*desktop, [&] { return trayWindow().has_value(); }, kActSeconds))
        << "the tray window did not come back\n" << lumaro->log();
    EXPECT_TRUE(lumaro->pid() > 0 && ::kill(lumaro->pid(), 0) == 0) << "the first app left";
}

}  // namespace
