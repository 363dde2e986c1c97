// The real lumaro on a private desktop, looked at as a person would: screenshots of the
// root window and clicks through XTest. Every wait is on a condition with a deadline.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "e2e/DesktopChecks.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/LumaroTestWindow.hpp"
#include "e2e/PetPixels.hpp"
#include "e2e/RootShot.hpp"
#include "support/AcceptingSilentBus.hpp"
#include "support/FakeBusLauncher.hpp"
#include "support/ScopedEnvironment.hpp"
#include "support/TestTrayHost.hpp"

using namespace nappaw;
using namespace nappaw::e2e;
using nappaw::testing::PrivateDesktop;

namespace {

using Clock = std::chrono::steady_clock;

// The test window's colour: nothing the cat or its tree is drawn in.
constexpr std::uint32_t kWindowBlue = 0x2040C0;

bool isWindowBlue(QRgb p) { return qRed(p) == 0x20 && qGreen(p) == 0x40 && qBlue(p) == 0xC0; }

// What the app logs each time the pet says a reminder on the desktop.
constexpr std::string_view kSedentarySaid = "reminder: the sedentary reminder is said on the desktop";
constexpr std::string_view kDrinkSaid = "reminder: the drink reminder is said on the desktop";

int occurrences(const std::string& text, std::string_view line) {
    int n = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++n;
    return n;
}

class LumaroDesktop : public ::testing::Test {
protected:
    enum class Compositor { running, absent };

    void startDesktop(Compositor compositor, PrivateDesktop::Screen screen = {}) {
        std::string why;
        desktop = PrivateDesktop::start(PrivateDesktop::Manager::openbox, &why, screen);
        if (!desktop) GTEST_SKIP() << why;
        camera = std::make_unique<RootCamera>(desktop->display());
        ASSERT_TRUE(camera->connected()) << "no connection to the display " << desktop->display();
        if (compositor == Compositor::running) {
            if (std::system("command -v xcompmgr >/dev/null 2>&1") != 0) GTEST_SKIP() << "xcompmgr is not installed";
            desktop->spawn({"xcompmgr"});
            ASSERT_TRUE(until([&] { return compositorRunning(); }, kActSeconds)) << "xcompmgr did not start";
        }
        // An ordinary window of another program under the whole playground.
        PrivateDesktop::WindowPlan plan;
        plan.frame = {0, 0, static_cast<double>(screen.width), static_cast<double>(screen.height)};
        plan.title = "other program";
        window = desktop->createWindow(plan);
        ASSERT_NE(window, 0u);
        xcb_change_window_attributes(desktop->connection(), window, XCB_CW_BACK_PIXEL, &kWindowBlue);
        xcb_clear_area(desktop->connection(), 0, window, 0, 0, 0, 0);
        desktop->sync();
        ASSERT_TRUE(until([&] {
            auto s = shot();
            return s && findColour(*s, isWindowBlue, 10000);
        }, kActSeconds)) << "the test window never showed";
    }

    void startLumaro() {
        lumaro = std::make_unique<LumaroProcess>(desktop->display());
        ASSERT_TRUE(lumaro->start());
        ASSERT_TRUE(until([&] { return panelWindow() != 0; }, kStartSeconds)) << lumaro->log();
        ASSERT_TRUE(until([&] { return pet().has_value(); }, kStartSeconds)) << "no cat on screen\n" << lumaro->log();
    }

    void TearDown() override {
        if (lumaro && lumaro->pid() > 0) lumaro->stop(SIGKILL, kActSeconds);
    }

    // Polls pred with the desktop's events handled in between, until it holds or the time is up.
    bool until(const std::function<bool()>& pred, double seconds) { return waitUntil(*desktop, pred, seconds); }

    bool compositorRunning() { return nappaw::e2e::compositorRunning(*desktop); }

    std::optional<QImage> shot() { return camera->shot(); }

    std::optional<ColourBlob> pet() {
        auto s = shot();
        return s ? findPet(*s) : std::nullopt;
    }

    // The managed window of lumaro's process (0 while there is none).
    xcb_window_t panelWindow() { return windowOfProcess(*desktop, lumaro->pid()); }

    // Whether the panel takes a click at a root point: its frame's input region (where the
    // window manager copies the client's) covers it.
    bool panelTakesClickAt(QPoint root) { return nappaw::e2e::takesClickAt(*desktop, panelWindow(), root); }

    // A window's place and size on the root.
    QRect rootGeometry(xcb_window_t w) {
        xcb_connection_t* c = desktop->connection();
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, desktop->root(), 0, 0), nullptr);
        QRect r;
        if (geometry && at) r = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
        std::free(geometry);
        std::free(at);
        return r;
    }

    // Keeps a screenshot beside the log for a failure's message.
    std::string saved(const QImage& image) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("lumaro-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png");
        image.save(QString::fromStdString(path.string()));
        return "screenshot: " + path.string();
    }

    // A point of the cat's fur near the middle of its body.
    static QPoint furPoint(const QImage& image, const ColourBlob& cat) {
        const QPoint centre = cat.bounds.center();
        for (int radius = 0; radius < cat.bounds.width(); ++radius)
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    const QPoint p = centre + QPoint(dx, dy);
                    if (image.rect().contains(p) && isCatOrange(image.pixel(p))) return p;
                }
        return centre;
    }

    // Beside the cat, left of its tree: the other program's window.
    static QPoint besidePoint(const ColourBlob& cat) { return {cat.bounds.left() - 200, cat.bounds.center().y()}; }

    std::unique_ptr<PrivateDesktop> desktop;
    // Screenshots of the desktop, through a connection of their own.
    std::unique_ptr<RootCamera> camera;
    std::unique_ptr<LumaroProcess> lumaro;
    xcb_window_t window = 0;
};

TEST_F(LumaroDesktop, TheCatSitsOnItsTreeBreathesAndLetsClicksBesideItThrough) {
    startDesktop(Compositor::running);
    if (IsSkipped()) return;
    startLumaro();
    if (HasFatalFailure()) return;

    // The cat's colours sit on the tree's top; the other program shows beside it.
    auto image = shot();
    ASSERT_TRUE(image);
    const auto cat = findPet(*image);
    const auto tree = findTree(*image);
    ASSERT_TRUE(cat && tree);
    const QRect underTheCat(cat->bounds.left() - 20, cat->bounds.bottom() - 10, cat->bounds.width() + 40, 50);
    EXPECT_TRUE(findColour(*image, isTreeBrown, 200, underTheCat)) << "the cat is not on its tree; " << saved(*image);
    EXPECT_GT(tree->bounds.bottom(), cat->bounds.bottom() + 100);  // the tree stands below
    const QPoint beside = besidePoint(*cat);
    EXPECT_TRUE(isWindowBlue(image->pixel(beside)));

    // The outline rises and falls: the fur's extent changes both ways between shots.
    std::vector<int> extents;
    const auto sampleUntil = Clock::now() + std::chrono::seconds(4);
    bool rose = false, fell = false;
    while (Clock::now() < sampleUntil && !(rose && fell)) {
        if (auto s = shot(); s) {
            if (auto c = findPet(*s)) {
                if (!extents.empty()) {
                    rose |= c->pixels > extents.back();
                    fell |= c->pixels < extents.back();
                }
                extents.push_back(c->pixels);
            }
        }
    }
    EXPECT_TRUE(rose && fell) << "the cat does not breathe (" << extents.size() << " shots)";

    // A click beside the cat reaches the other program.
    desktop->movePointer(beside.x(), beside.y());
    ASSERT_TRUE(until([&] { return !panelTakesClickAt(beside); }, kActSeconds));
    desktop->click(beside.x(), beside.y());
    ASSERT_TRUE(until([&] { return !desktop->pressedWindows.empty(); }, kActSeconds));
    EXPECT_EQ(desktop->pressedWindows, std::vector<xcb_window_t>{window});

    // One on the cat does not: once the panel takes clicks there, the click is its own.
    // A second click beside it marks the end: events arrive in order.
    desktop->pressedWindows.clear();
    const QPoint fur = furPoint(*image, *cat);
    desktop->movePointer(fur.x(), fur.y());
    ASSERT_TRUE(until([&] { return panelTakesClickAt(fur); }, kActSeconds)) << "the panel never captured the cat";
    desktop->click(fur.x(), fur.y());
    desktop->movePointer(beside.x(), beside.y());
    // The cat answers the click (a slip, a pose) while the panel's shape follows; on a busy
    // machine a click beside it can land before the shape has let go again, so it is given
    // again until the other program has one. None of them may be the click on the cat.
    ASSERT_TRUE(until([&] {
        if (panelTakesClickAt(beside) || panelTakesClickAt(fur)) return false;
        desktop->click(beside.x(), beside.y());
        return until([&] { return !desktop->pressedWindows.empty(); }, 2);
    }, kActSeconds));
    EXPECT_EQ(desktop->pressedWindows, std::vector<xcb_window_t>{window});

    // The keyboard focus never went to the panel, and nothing moved it off the work area.
    const xcb_window_t panel = panelWindow();
    EXPECT_EQ(rootGeometry(panel), QRect(0, 0, 1280, 800));
    EXPECT_EQ(std::ranges::count(desktop->activeWindows, panel), 0);
    EXPECT_EQ(std::ranges::count(desktop->focusedWindows, panel), 0);
    EXPECT_NE(desktop->cardinal(desktop->root(), "_NET_ACTIVE_WINDOW"), std::optional<std::uint32_t>(panel));

    // SIGTERM stops the world and leaves with 0 (a sanitizer build fails it on a leak).
    EXPECT_EQ(lumaro->stop(SIGTERM, kActSeconds), std::optional<int>(0)) << lumaro->log();
}

// No notification server and another program full screen, the pet shown over it anyway: each
// reminder is said on the desktop once, not again on every tick of the monitor. A minute of the
// reminder settings lasts 0.2 s here: the sedentary reminder (15 minutes) comes at about 4 s,
// the drink reminder (every 30 minutes) at about 6 s and 12 s.
TEST_F(LumaroDesktop, WithNoNotificationServerAFullScreenWindowGetsOneDesktopLinePerReminder) {
    std::string why;
    desktop = PrivateDesktop::start(PrivateDesktop::Manager::openbox, &why);
    if (!desktop) GTEST_SKIP() << why;
    LumaroTestWindow player(desktop->display(), QRect(100, 100, 400, 300));
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(until([&] { return player.window() != 0; }, kActSeconds)) << player.transcript();
    player.fullscreen();
    ASSERT_TRUE(until([&] { return player.state() == "fullscreen"; }, kActSeconds)) << player.transcript();

    lumaro = std::make_unique<LumaroProcess>(desktop->display());
    const auto folder = lumaro->home() / "config" / "lumaro";
    std::filesystem::create_directories(folder);
    // Reminders at any hour (the sleep window would hold them at night), and the pet not
    // hidden by the full-screen window.
    const nlohmann::json group = {
        {"remind.settings.v1",
         {{"sedentaryEnabled", true}, {"sedentaryMinutes", 15}, {"drinkEnabled", true},
          {"macDrinkReminderIntervalMinutes", 30}, {"strictMode", true}}},
        {"mac.presence.prefs.v1", {{"autoHideInFullscreen", false}}}};
    std::ofstream(folder / "lumaro.group.json", std::ios::trunc) << group.dump(2);
    lumaro->setEnvironment("LUMARO_REMINDER_MINUTE_SECONDS", "0.2");
    // The user at the computer: a fresh input, so the idle time stays short.
    desktop->movePointer(300, 300);
    ASSERT_TRUE(lumaro->start()) << lumaro->startFailure();

    // Two drink reminders, six seconds apart: between them a stream would have said both
    // reminders on every tick.
    ASSERT_TRUE(until([&] { return occurrences(lumaro->log(), kDrinkSaid) >= 2; }, kStartSeconds)) << lumaro->log();
    const std::string log = lumaro->log();
    EXPECT_EQ(occurrences(log, kSedentarySaid), 1) << log;
    EXPECT_EQ(occurrences(log, kDrinkSaid), 2) << log;
}

TEST_F(LumaroDesktop, WithoutACompositorThePanelIsCutToTheCat) {
    startDesktop(Compositor::absent);
    if (IsSkipped()) return;
    startLumaro();
    if (HasFatalFailure()) return;

    auto image = shot();
    ASSERT_TRUE(image);
    const auto cat = findPet(*image);
    ASSERT_TRUE(cat);
    // Beside the cat the other program's window shows, though nothing blends translucency:
    // the panel's window is cut to what it painted once it has painted.
    const QPoint beside = besidePoint(*cat);
    const bool shows = until([&] {
        image = shot();
        return image && isWindowBlue(image->pixel(beside)) && isWindowBlue(image->pixel(QPoint(200, 400))) &&
               findPet(*image);
    }, kActSeconds);
    EXPECT_TRUE(shows) << saved(*image);
    EXPECT_EQ(lumaro->stop(SIGTERM, kActSeconds), std::optional<int>(0)) << lumaro->log();
}

// An accessibility bus that takes the connection and never answers (a hung bus daemon's
// socket), named in the environment or given by the bus launcher on the session bus: the
// start waits on it for nothing it needs. The cat shows within a bound well short of
// libdbus's 25 s a call, the least a start that waited on the bus would take, and far above
// a start of a sanitizer build on a loaded machine.
constexpr double kStartBesideASilentBusSeconds = 20;

enum class SilentBusNamed { inTheEnvironment, byTheLauncher };

class LumaroBesideASilentBus : public LumaroDesktop, public ::testing::WithParamInterface<SilentBusNamed> {};

TEST_P(LumaroBesideASilentBus, TheCatShowsAndTheAppLeavesWhenAsked) {
    startDesktop(Compositor::absent);
    if (IsSkipped()) return;
    nappaw::testing::AcceptingSilentBus bus;
    ASSERT_TRUE(bus.listening());
    // The launcher's session bus is the app's.
    std::unique_ptr<nappaw::testing::PrivateSessionBus> session;
    std::unique_ptr<nappaw::testing::FakeBusLauncher> launcher;
    std::unique_ptr<nappaw::testing::ScopedEnvironment> sessionEnv;
    lumaro = std::make_unique<LumaroProcess>(desktop->display());
    if (GetParam() == SilentBusNamed::inTheEnvironment) {
        lumaro->setEnvironment("AT_SPI_BUS_ADDRESS", bus.address());
    } else {
        std::string why;
        session = nappaw::testing::PrivateSessionBus::start(&why);
        ASSERT_TRUE(session) << why;
        launcher = std::make_unique<nappaw::testing::FakeBusLauncher>(session->address(), bus.address());
        ASSERT_TRUE(launcher->registered());
        sessionEnv = std::make_unique<nappaw::testing::ScopedEnvironment>("DBUS_SESSION_BUS_ADDRESS", session->address());
        ::unsetenv("AT_SPI_BUS_ADDRESS");
    }
    const auto started = Clock::now();
    ASSERT_TRUE(lumaro->start());
    const bool shown = until([&] { return pet().has_value(); }, kStartBesideASilentBusSeconds);
    const double took = std::chrono::duration<double>(Clock::now() - started).count();
    ASSERT_TRUE(shown) << "no cat on screen after " << took << " s\n" << lumaro->log();
    EXPECT_GE(bus.connections(), 1u) << "the bus was never asked";
    if (launcher) EXPECT_GE(launcher->addressesGiven(), 1);
    // It runs on, and leaves when asked.
    EXPECT_EQ(lumaro->stop(SIGTERM, kActSeconds), std::optional<int>(0)) << lumaro->log();
}

INSTANTIATE_TEST_SUITE_P(Bus, LumaroBesideASilentBus,
                         ::testing::Values(SilentBusNamed::inTheEnvironment, SilentBusNamed::byTheLauncher),
                         [](const auto& info) {
                             return info.param == SilentBusNamed::inTheEnvironment ? "NamedInTheEnvironment"
                                                                                   : "GivenByTheLauncher";
                         });

// A scaled screen (Xft.dpi 120: Qt's ratio 1.25; 192: 2) of 2560 × 1600 pixels.
class LumaroScaledDesktop : public LumaroDesktop, public ::testing::WithParamInterface<int> {};

// The panel's input region lies over the cat as drawn, in the screen's pixels: the cat takes
// its click, and nothing takes clicks where the cat would be at its points unscaled.
TEST_P(LumaroScaledDesktop, TheDrawnCatTakesItsClickAndTheRestPassesThrough) {
    const int dpi = GetParam();
    const double ratio = dpi / 96.0;
    startDesktop(Compositor::running, PrivateDesktop::Screen{.width = 2560, .height = 1600, .dpi = dpi});
    if (IsSkipped()) return;
    startLumaro();
    if (HasFatalFailure()) return;

    auto image = shot();
    ASSERT_TRUE(image);
    const auto cat = findPet(*image);
    ASSERT_TRUE(cat);
    // The panel covers the screen's pixels.
    EXPECT_EQ(rootGeometry(panelWindow()), QRect(0, 0, 2560, 1600));

    const QPoint fur = furPoint(*image, *cat);
    const QPoint beside = besidePoint(*cat);
    desktop->movePointer(fur.x(), fur.y());
    ASSERT_TRUE(until([&] { return panelTakesClickAt(fur); }, kActSeconds)) << "the panel never captured the cat";
    // Where the cat's points would fall read as pixels: nothing of ours is drawn there.
    const QPoint unscaled(static_cast<int>(fur.x() / ratio), static_cast<int>(fur.y() / ratio));
    if (!cat->bounds.adjusted(-40, -40, 40, 40).contains(unscaled)) {
        EXPECT_FALSE(panelTakesClickAt(unscaled)) << "the panel captures an undrawn place";
    }
    desktop->click(fur.x(), fur.y());
    desktop->movePointer(beside.x(), beside.y());
    // A click beside the cat reaches the other program, once the shape has let go there;
    // none of the clicks that reach it is the one on the cat.
    ASSERT_TRUE(until([&] {
        if (panelTakesClickAt(beside) || panelTakesClickAt(fur)) return false;
        desktop->click(beside.x(), beside.y());
        return until([&] { return !desktop->pressedWindows.empty(); }, 2);
    }, kActSeconds));
    EXPECT_EQ(desktop->pressedWindows, std::vector<xcb_window_t>{window});
}

INSTANTIATE_TEST_SUITE_P(Dpi, LumaroScaledDesktop, ::testing::Values(96, 120, 192));

}  // namespace
