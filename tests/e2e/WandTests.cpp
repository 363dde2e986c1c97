// The real lumaro on a private desktop (Xvfb, openbox, xcompmgr), played with the wand toy as
// a person would: Alt held alone through xdotool while the pointer moves, and the pet menu's
// ten-second wand ended with Escape. Seen through screenshots of the root window and the key
// presses a test window receives; every wait is on a condition.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <nlohmann/json.hpp>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "e2e/DesktopChecks.hpp"
#include "e2e/DesktopSession.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/PetPixels.hpp"
#include "e2e/RootShot.hpp"

using namespace nappaw;
using namespace nappaw::e2e;
using nappaw::testing::PrivateDesktop;

namespace {

// A leap down, a walk along the floor, the way back and the leap home, on a busy machine.
constexpr double kWandChaseSeconds = 90;
// The pet menu as the log lists it, the wand entry first.
constexpr const char* kWandPetMenu = "菜单：逗 ta 10 秒 ";
// The menu's wand runs this long: Escape must end it sooner to be seen ending it.
constexpr double kWandMenuSeconds = 10;
// The wand chosen in the settings: the felt fish, its picture from the bundle
// (MacPropWand2.png) hung with the fish on the pointer.
constexpr const char* kChosenWand = "wand2";
// The fish's green felt, opaque inside its outline (a sitting cat's eyes have far fewer).
constexpr int kWandFishPixels = 120;
// Where the fish hangs around the pointer: its tail to the right.
constexpr int kWandFishLeftPt = 30;
constexpr int kWandFishRightPt = 40;
constexpr int kWandFishAbovePt = 25;
constexpr int kWandFishBelowPt = 25;
// The drawn stand-in wand's two feathers (blush and butter): never drawn while the chosen
// wand's picture loads.
constexpr int kWandFeatherPixels = 60;
// The room around the pointer where the drawn stand-in would lie.
constexpr int kWandAsidePt = 40;
// The low wand: this far above the floor the tree stands on, and this far left of the tree.
constexpr int kWandLowLiftPt = 30;
constexpr int kWandFirstAsidePt = 150;
constexpr int kWandFarAsidePt = 360;
// A cat this close to the floor line stands on it; this close to its home spot sits there.
constexpr int kWandFloorSlackPt = 24;
constexpr int kWandHomeSlackPt = 16;
// Up on its tree after the wand: near the spot it sat on (its reactions change its outline).
constexpr int kWandTreeTopSlackPt = 40;

bool isWandBlush(QRgb p) { return std::abs(qRed(p) - 255) <= 3 && std::abs(qGreen(p) - 201) <= 4 && std::abs(qBlue(p) - 211) <= 4; }
bool isWandButter(QRgb p) { return std::abs(qRed(p) - 255) <= 3 && std::abs(qGreen(p) - 213) <= 4 && std::abs(qBlue(p) - 140) <= 4; }
bool isWandFish(QRgb p) { return std::abs(qRed(p) - 150) <= 4 && std::abs(qGreen(p) - 196) <= 4 && std::abs(qBlue(p) - 70) <= 4; }

// Key presses a window receives, read on a connection of the test's own (the desktop's
// connection handles the window's other events).
class WandKeyWatch {
public:
    WandKeyWatch(const std::string& display, xcb_window_t window) : c_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        const std::uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
        xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &mask);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        ok_ = true;
    }
    ~WandKeyWatch() { xcb_disconnect(c_); }
    WandKeyWatch(const WandKeyWatch&) = delete;
    WandKeyWatch& operator=(const WandKeyWatch&) = delete;

    bool ok() const { return ok_; }
    // How often the key went down on the window so far.
    int pressesOf(std::uint8_t keycode) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS) pressed_.push_back(reinterpret_cast<xcb_key_press_event_t*>(event)->detail);
            std::free(event);
        }
        return static_cast<int>(std::ranges::count(pressed_, keycode));
    }

private:
    xcb_connection_t* c_;
    bool ok_ = false;
    std::vector<std::uint8_t> pressed_;
};

class LumaroWand : public ::testing::Test {
protected:
    void SetUp() override {
        DesktopSessionPlan plan;
        // The felt fish chosen in the settings, over whatever the home's suite holds.
        plan.prepare = [](LumaroProcess& app) {
            const auto path = app.home() / "config" / "lumaro" / "standard.json";
            nlohmann::json suite = nlohmann::json::object();
            if (std::ifstream in(path); in) suite = nlohmann::json::parse(in, nullptr, false);
            if (!suite.is_object()) suite = nlohmann::json::object();
            suite["mac.props.wand.v1"] = kChosenWand;
            std::ofstream(path, std::ios::trunc) << suite.dump(2);
        };
        startDesktopSession(plan, desktop, lumaro);
        if (IsSkipped() || HasFatalFailure()) return;
        camera = std::make_unique<RootCamera>(desktop->display());
        ASSERT_TRUE(camera->connected()) << "no connection to the display " << desktop->display();
        ASSERT_TRUE(sitsStill([](const QRect&) { return true; }, kStartSeconds)) << "the cat never sat still; " << saved()
                                                                                 << "\n" << lumaro->log();
        home = *still;
        // The tree before any wand shows: the wand's stick is as brown as the tree.
        const auto t = findTree(lastShot);
        ASSERT_TRUE(t);
        tree = t->bounds;
        // No wand anywhere before the wand.
        ASSERT_FALSE(findColour(lastShot, isWandFish, kWandFishPixels)) << saved();
        ASSERT_FALSE(findColour(lastShot, isWandBlush, kWandFeatherPixels)) << saved();
        ASSERT_FALSE(findColour(lastShot, isWandButter, kWandFeatherPixels)) << saved();
    }

    void TearDown() override {
        if (altDown) {
            [[maybe_unused]] const int released =
                std::system(("DISPLAY=" + desktop->display() + " xdotool keyup alt >/dev/null 2>&1").c_str());
        }
        if (lumaro && lumaro->pid() > 0) lumaro->stop(SIGKILL, kActSeconds);
    }

    bool until(const std::function<bool()>& pred, double seconds) { return waitUntil(*desktop, pred, seconds); }

    // xdotool on this desktop, run to its end.
    void xdotool(const std::string& arguments) {
        const std::string command = "DISPLAY=" + desktop->display() + " xdotool " + arguments + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        desktop->sync();
    }
    void moveTo(QPoint p) {
        xdotool("mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()));
        pointer = p;
    }
    void holdAlt() {
        xdotool("keydown alt");
        altDown = true;
    }
    void releaseAlt() {
        xdotool("keyup alt");
        altDown = false;
    }

    // A fresh screenshot, kept for the failure message.
    bool shoot() {
        auto s = camera->shot();
        if (!s) return false;
        lastShot = std::move(*s);
        return true;
    }
    std::optional<QRect> cat() {
        if (!shoot()) return std::nullopt;
        const auto blob = findPet(lastShot);
        return blob ? std::optional(blob->bounds) : std::nullopt;
    }

    // The chosen wand: its fish hangs on the pointer, and no drawn stand-in is near it.
    bool wandAt(QPoint p) const {
        const QRect fish(p.x() - kWandFishLeftPt, p.y() - kWandFishAbovePt, kWandFishLeftPt + kWandFishRightPt,
                         kWandFishAbovePt + kWandFishBelowPt);
        const QRect around(p.x() - 2 * kWandAsidePt, p.y() - 3 * kWandAsidePt, 4 * kWandAsidePt, 5 * kWandAsidePt);
        return findColour(lastShot, isWandFish, kWandFishPixels, fish) &&
               !findColour(lastShot, isWandBlush, kWandFeatherPixels, around) &&
               !findColour(lastShot, isWandButter, kWandFeatherPixels, around);
    }
    bool wandShownAt(QPoint p) { return shoot() && wandAt(p); }
    bool wandGone() { return shoot() && !findColour(lastShot, isWandFish, kWandFishPixels) &&
                             !findColour(lastShot, isWandBlush, kWandFeatherPixels) &&
                             !findColour(lastShot, isWandButter, kWandFeatherPixels); }

    // A popup window (the menu) shows: override-redirect, mapped and bigger than a stray.
    bool menuShown() {
        xcb_connection_t* c = desktop->connection();
        auto* children = xcb_query_tree_reply(c, xcb_query_tree(c, desktop->root()), nullptr);
        if (!children) return false;
        bool shown = false;
        const xcb_window_t* list = xcb_query_tree_children(children);
        for (int i = 0; i < xcb_query_tree_children_length(children) && !shown; ++i) {
            auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, list[i]), nullptr);
            auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, list[i]), nullptr);
            shown = a && g && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE &&
                    a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT && g->width * g->height > 20 * 20;
            std::free(a);
            std::free(g);
        }
        std::free(children);
        return shown;
    }

    bool onFloor(const QRect& c) const { return std::abs(c.bottom() - tree.bottom()) < kWandFloorSlackPt; }
    bool atHome(const QRect& c) const {
        return std::abs(c.center().x() - home.center().x()) <= kWandHomeSlackPt &&
               std::abs(c.bottom() - home.bottom()) <= kWandHomeSlackPt;
    }

    // Two shots in a row that agree on where the cat is, and where is as asked; in still.
    bool sitsStill(const std::function<bool(const QRect&)>& where, double seconds) {
        std::optional<QRect> last;
        return until([&] {
            const auto c = cat();
            if (!c || !where(*c)) {
                last.reset();
                return false;
            }
            const bool same = last && *last == *c;
            last = c;
            if (same) still = c;
            return same;
        }, seconds);
    }

    // The low wand near the floor beside the tree, then further along it: the wand shows
    // there and the cat comes down from its tree to it.
    void chaseAlongTheFloor() {
        const int floorY = tree.bottom() - kWandLowLiftPt;
        moveTo({std::max(kWandAsidePt, tree.left() - kWandFirstAsidePt), floorY});
        if (HasFatalFailure()) return;
        holdAlt();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(until([&] { return wandShownAt(pointer); }, kActSeconds))
            << "no wand at the pointer while Alt is held; " << saved() << "\n" << lumaro->log();
        const QPoint far(std::max(kWandAsidePt, tree.left() - kWandFarAsidePt), floorY);
        const QPoint from = pointer;
        for (int step = 1; step <= 6; ++step) {
            moveTo({from.x() + (far.x() - from.x()) * step / 6, floorY});
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(until([&] { return wandShownAt(pointer); }, kActSeconds))
            << "the wand did not follow the pointer; " << saved() << "\n" << lumaro->log();
        // Off its tree, on the floor, at the wand (close enough to pat it).
        const int reach = std::max(60, home.width() * 3 / 2);
        ASSERT_TRUE(until([&] {
            const auto c = cat();
            return c && onFloor(*c) && c->right() < tree.left() && std::abs(c->center().x() - pointer.x()) <= reach;
        }, kWandChaseSeconds)) << "the cat did not come down to the wand; " << saved() << "\n" << lumaro->log();
    }

    std::string saved() {
        const auto path = std::filesystem::temp_directory_path() /
                          ("lumaro-e2e-" +
                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png");
        lastShot.save(QString::fromStdString(path.string()));
        return "screenshot: " + path.string();
    }

    bool logged(const std::string& text) const { return lumaro->log().find(text) != std::string::npos; }

    std::unique_ptr<PrivateDesktop> desktop;
    // Screenshots of the desktop, through a connection of their own.
    std::unique_ptr<RootCamera> camera;
    std::unique_ptr<LumaroProcess> lumaro;
    QRect home;
    QRect tree;
    QPoint pointer;
    std::optional<QRect> still;
    QImage lastShot;
    bool altDown = false;
};

TEST_F(LumaroWand, AltHeldNearTheFloorDrawsTheWandTheCatChasesItAndLeapsUpToAHighOne) {
    chaseAlongTheFloor();
    if (HasFatalFailure()) return;

    // High over the tree top (half a sitting cat above where its head was): the cat goes
    // back up after it, one leap or more.
    moveTo({home.center().x(), home.top() - home.height() / 2});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(until([&] { return wandShownAt(pointer); }, kActSeconds))
        << "no wand over the tree; " << saved() << "\n" << lumaro->log();
    ASSERT_TRUE(until([&] {
        const auto c = cat();
        return c && std::abs(c->center().x() - home.center().x()) <= kWandTreeTopSlackPt &&
               std::abs(c->bottom() - home.bottom()) <= kWandTreeTopSlackPt;
    }, kWandChaseSeconds)) << "the cat did not leap up to the wand; " << saved() << "\n" << lumaro->log();

    // Let go: the wand goes, and the cat sits still on its tree top.
    releaseAlt();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(until([&] { return wandGone(); }, kActSeconds)) << "the wand stayed; " << saved();
    ASSERT_TRUE(sitsStill([&](const QRect& c) { return atHome(c); }, kWandChaseSeconds))
        << "the cat never sat at home again; " << saved() << "\n" << lumaro->log();

    EXPECT_EQ(lumaro->stop(SIGTERM, kActSeconds), std::optional<int>(0)) << lumaro->log();
}

TEST_F(LumaroWand, ReleasingAltOnTheFloorLetsTheCatSettleAndGoHome) {
    chaseAlongTheFloor();
    if (HasFatalFailure()) return;
    releaseAlt();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(until([&] { return wandGone(); }, kActSeconds)) << "the wand stayed; " << saved();
    // It walks back, leaps up and sits where it sat before the wand.
    ASSERT_TRUE(sitsStill([&](const QRect& c) { return atHome(c); }, kWandChaseSeconds))
        << "the cat never sat at home again; " << saved() << "\n" << lumaro->log();

    EXPECT_EQ(lumaro->stop(SIGTERM, kActSeconds), std::optional<int>(0)) << lumaro->log();
}

TEST_F(LumaroWand, TheMenuWandEndsWithEscapeAndALaterEscapeReachesTheFocusedWindow) {
    // Another program's window, small and out of the cat's way, with the keyboard.
    PrivateDesktop::WindowPlan plan;
    plan.frame = {40, 40, 200, 120};
    plan.title = "other program";
    const xcb_window_t window = desktop->createWindow(plan);
    ASSERT_NE(window, 0u);
    WandKeyWatch keys(desktop->display(), window);
    ASSERT_TRUE(keys.ok());
    if (!until([&] { return std::ranges::count(desktop->focusedWindows, window) > 0; }, kActSeconds)) {
        desktop->click(plan.frame.minX() + 20, plan.frame.minY() + 20);
        ASSERT_TRUE(until([&] { return std::ranges::count(desktop->focusedWindows, window) > 0; }, kActSeconds))
            << "the test window never had the keyboard";
    }
    const std::uint8_t escape = desktop->keycodeFor(XK_Escape);
    ASSERT_NE(escape, 0);

    // The menu's first entry, "逗 ta 10 秒".
    moveTo(home.center());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(until([&] { return takesClickAt(*desktop, windowOfProcess(*desktop, lumaro->pid()), pointer); },
                      kActSeconds)) << "the panel never took clicks on the cat\n" << lumaro->log();
    xdotool("click 3");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(until([&] { return logged(kWandPetMenu); }, kActSeconds)) << lumaro->log();
    ASSERT_TRUE(until([&] { return menuShown(); }, kActSeconds)) << "no menu on screen; " << saved();
    const std::uint8_t down = desktop->keycodeFor(XK_Down);
    const std::uint8_t enter = desktop->keycodeFor(XK_Return);
    desktop->key(down, true);
    desktop->key(down, false);
    const auto chosenAt = std::chrono::steady_clock::now();
    desktop->key(enter, true);
    desktop->key(enter, false);
    const auto secondsLeft = [&] {
        return kWandMenuSeconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - chosenAt).count();
    };

    // The wand follows the pointer without Alt: down by the floor beside the tree.
    moveTo({std::max(kWandAsidePt, tree.left() - kWandFirstAsidePt), tree.bottom() - kWandLowLiftPt});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(until([&] { return wandShownAt(pointer); }, secondsLeft()))
        << "the menu's wand never showed in its ten seconds; " << saved() << "\n" << lumaro->log();

    // Escape belongs to the wand while it runs: it ends it, and the window never sees it.
    desktop->key(escape, true);
    desktop->key(escape, false);
    ASSERT_TRUE(until([&] { return wandGone(); }, secondsLeft()))
        << "Escape did not end the wand before its ten seconds ran out; " << saved();
    EXPECT_EQ(keys.pressesOf(escape), 0) << "the window got the Escape that ended the wand";

    // Afterwards Escape is the focused window's again.
    desktop->key(escape, true);
    desktop->key(escape, false);
    EXPECT_TRUE(until([&] { return keys.pressesOf(escape) == 1; }, kActSeconds))
        << "a later Escape never reached the focused window\n" << lumaro->log();
}

}  // namespace
