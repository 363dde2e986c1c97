// The real lumaro on a private desktop (Xvfb, openbox, xcompmgr), touched as a person would:
// xdotool presses, drags and clicks, and screenshots of what follows. The cat is carried by
// its scruff under the pointer, falls when let go over the floor, lands and goes home to its
// tree; a click makes it speak; a right click opens its menu, whose "在桌面隐藏" hides it;
// a click on the tree opens its card and a second one closes it; the first click after the
// pointer comes onto the cat from beside it is the cat's, not the window's below, also when it
// follows the pointer's arrival within 20 ms. Every wait is on a condition.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <X11/keysym.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "e2e/DesktopChecks.hpp"
#include "e2e/DesktopSession.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/LumaroTestWindow.hpp"
#include "e2e/PetPixels.hpp"
#include "e2e/RootShot.hpp"

using namespace nappaw;
using namespace nappaw::e2e;
using nappaw::testing::PrivateDesktop;

namespace {

using TouchClock = std::chrono::steady_clock;

// A fall, its landing, the pause on the floor, the walk back and the leap home.
constexpr double kTouchHomeSeconds = 90;
// The drag of the issue: the cat follows the pointer this far.
constexpr int kTouchDragPt = 200;
// How near a carried cat hangs to the pointer that holds it.
constexpr int kTouchCarrySlackPt = 40;
// Back home: where it sat before, give or take its settling.
constexpr int kTouchHomeSlackPt = 16;
// The cat's orange, taller than wide: sitting about 1.2 times, hanging by its scruff about
// twice (its body and legs dangle under the held neck).
constexpr double kTouchSitMaxTallness = 1.5;
constexpr double kTouchScruffMinTallness = 1.7;
// Walking back: the cat has left the spot it paused on by this much, toward its tree.
constexpr int kTouchWalkedPt = 12;
// The log line of the landing clip that ends a fall.
constexpr const char* kTouchLandClip = "clip: fall.land";
// The window under the cat reaches this far past it on three sides.
constexpr int kTouchUnderMarginPt = 150;
// Where the pointer waits before it goes onto the cat: this far above its head, or aside.
constexpr int kTouchBesidePt = 60;
// A pointer a program moves makes no input event: the panel finds it at its next timed hit
// check, which may be a resting one (a quarter second apart, and a little more, while the
// pointer stood still away from everything), and its window manager's copy of the input
// region follows: well within this (seconds).
constexpr double kTouchHitCheckReachSeconds = 0.4;
// A click this long after the pointer came onto the cat (as a mouse brings it, one motion
// event) is the cat's: the X server holds the press back this long (milliseconds).
constexpr std::uint32_t kTouchClickAfterArrivalMs = 20;
// The pet's menu as the log lists it.
constexpr const char* kTouchPetMenu = "菜单：逗 ta 10 秒 喂点零食 一起拉伸 | 打扮和家具… | 在桌面隐藏";
// Any of the playground's menus (the cat's, its tree's, a prop's): the panel took the click.
constexpr const char* kTouchPlaygroundMenu = "菜单：";

double tallness(const QRect& r) { return r.width() > 0 ? double(r.height()) / r.width() : 0; }

bool isSlipPaper(QRgb p) { return std::abs(qRed(p) - 244) <= 3 && std::abs(qGreen(p) - 236) <= 3 && std::abs(qBlue(p) - 223) <= 3; }
bool isCardCream(QRgb p) { return std::abs(qRed(p) - 255) <= 2 && std::abs(qGreen(p) - 244) <= 3 && std::abs(qBlue(p) - 224) <= 3; }

class LumaroTouch : public ::testing::Test {
protected:
    void SetUp() override {
        startDesktopSession({}, desktop, lumaro);
        if (IsSkipped() || HasFatalFailure()) return;
        camera = std::make_unique<RootCamera>(desktop->display());
        ASSERT_TRUE(camera->connected()) << "no connection to the display " << desktop->display();
        // At home: two shots in a row that agree on where the cat sits.
        std::optional<QRect> last;
        ASSERT_TRUE(until([&] {
            const auto cat = pet();
            if (!cat) return false;
            const bool same = last && *last == cat->bounds;
            last = cat->bounds;
            return same;
        }, kStartSeconds)) << "the cat never sat still\n" << lumaro->log();
        home = *last;
        const auto s = shot();
        ASSERT_TRUE(s);
        const auto t = findTree(*s);
        ASSERT_TRUE(t);
        tree = t->bounds;
    }

    void TearDown() override {
        if (lumaro && lumaro->pid() > 0) lumaro->stop(SIGKILL, kActSeconds);
    }

    bool until(const std::function<bool()>& pred, double seconds) { return waitUntil(*desktop, pred, seconds); }

    xcb_window_t panelWindow() { return windowOfProcess(*desktop, lumaro->pid()); }

    // The panel takes a click at a root point: its frame's input region covers it.
    bool takesClickAt(QPoint root) { return nappaw::e2e::takesClickAt(*desktop, panelWindow(), root); }

    // A popup window of another layer than the panel (the menu) shows.
    bool popupShown() {
        xcb_connection_t* c = desktop->connection();
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, desktop->root()), nullptr);
        if (!tree) return false;
        bool shown = false;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !shown; ++i) {
            auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
            if (!attributes) continue;
            shown = attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                    attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT && rootSize(children[i]) > 20 * 20;
            std::free(attributes);
        }
        std::free(tree);
        return shown;
    }

    int rootSize(xcb_window_t w) {
        xcb_connection_t* c = desktop->connection();
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        if (!g) return 0;
        const int area = g->width * g->height;
        std::free(g);
        return area;
    }

    // xdotool on this desktop, run to its end.
    void xdotool(const std::string& arguments) {
        const std::string command = "DISPLAY=" + desktop->display() + " xdotool " + arguments + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        desktop->sync();
    }
    void moveTo(QPoint p) { xdotool("mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y())); }
    // The pointer over a point the panel takes (its hit check turns click-through off there).
    void hover(QPoint p) {
        moveTo(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(until([&] { return takesClickAt(p); }, kActSeconds)) << "the panel never took clicks at " << p.x()
                                                                          << "," << p.y() << "\n"
                                                                          << lumaro->log();
    }
    void click(QPoint p, int button = 1) {
        hover(p);
        if (HasFatalFailure()) return;
        xdotool("click " + std::to_string(button));
    }

    std::optional<QImage> shot() { return camera->shot(); }
    std::optional<ColourBlob> pet() {
        auto s = shot();
        if (!s) return std::nullopt;
        lastShot = *s;
        return findPet(*s);
    }
    // The paper slip above the cat, or the cream card; found in a fresh shot.
    std::optional<ColourBlob> find(bool (*colour)(QRgb), int minimum, QRect within = {}) {
        auto s = shot();
        if (!s) return std::nullopt;
        lastShot = *s;
        return findColour(*s, colour, minimum, within);
    }

    std::string saved() {
        const auto path = std::filesystem::temp_directory_path() /
                          ("lumaro-e2e-" +
                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png");
        lastShot.save(QString::fromStdString(path.string()));
        return "screenshot: " + path.string();
    }

    bool logged(const std::string& text) { return lumaro->log().find(text) != std::string::npos; }

    // The X server has the pointer there.
    bool pointerAt(QPoint p) {
        xcb_connection_t* c = desktop->connection();
        auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, desktop->root()), nullptr);
        const bool there = reply && reply->root_x == p.x() && reply->root_y == p.y();
        std::free(reply);
        return there;
    }
    // How often that menu (the pet's unless told) opened so far.
    int menus(const char* line = kTouchPetMenu) {
        const std::string log = lumaro->log();
        int n = 0;
        for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    }
    // The menu open: Escape closes it once it holds the keyboard, a moment after it shows.
    void closeMenu() {
        const std::uint8_t escape = desktop->keycodeFor(XK_Escape);
        ASSERT_NE(escape, 0);
        ASSERT_TRUE(until([&] { return popupShown() && keyboardGrabbedByAnother(desktop->connection(), desktop->root()); },
                          kActSeconds))
            << "no menu on screen holding the keyboard; " << saved();
        desktop->key(escape, true);
        desktop->key(escape, false);
        ASSERT_TRUE(until([&] { return !popupShown(); }, kActSeconds)) << "the menu stayed; " << saved();
    }

    std::unique_ptr<PrivateDesktop> desktop;
    // Screenshots of the desktop, through a connection of their own.
    std::unique_ptr<RootCamera> camera;
    std::unique_ptr<LumaroProcess> lumaro;
    QRect home;
    QRect tree;
    QImage lastShot;
};

TEST_F(LumaroTouch, ADraggedCatHangsUnderThePointerFallsLandsAndGoesHome) {
    // Pressed a little above its middle, where its scruff is.
    const QPoint grip(home.center().x(), home.top() + home.height() / 3);
    hover(grip);
    if (HasFatalFailure()) return;
    xdotool("mousedown 1");
    if (HasFatalFailure()) return;
    QPoint at = grip;
    for (int step = 0; step < 10; ++step) {
        at.rx() -= kTouchDragPt / 10;
        moveTo(at);
        if (HasFatalFailure()) return;
    }
    // Carried: hanging under the pointer, 200 pt from home, in its scruff pose (tall and
    // narrow where it sat round).
    ASSERT_LT(tallness(home), kTouchSitMaxTallness) << "home " << home.width() << "x" << home.height();
    ASSERT_TRUE(until([&] {
        const auto cat = pet();
        return cat && std::abs(cat->bounds.center().x() - at.x()) < kTouchCarrySlackPt &&
               at.y() >= cat->bounds.top() - kTouchCarrySlackPt && at.y() <= cat->bounds.center().y() &&
               cat->bounds.right() < home.left() && tallness(cat->bounds) >= kTouchScruffMinTallness;
    }, kActSeconds)) << "the cat did not hang by its scruff under the pointer; " << saved() << "\n" << lumaro->log();

    // Let go over the open floor, well left of the tree and above the ground.
    const QPoint drop(std::max(120, tree.left() - 500), at.y());
    for (int step = 1; step <= 10; ++step) {
        moveTo({at.x() + (drop.x() - at.x()) * step / 10, at.y()});
        if (HasFatalFailure()) return;
    }
    xdotool("mouseup 1");
    if (HasFatalFailure()) return;

    // It falls to the floor (the ground line the tree stands on), away from the tree.
    ASSERT_TRUE(until([&] {
        const auto cat = pet();
        return cat && std::abs(cat->bounds.bottom() - tree.bottom()) < 24 && cat->bounds.right() < tree.left();
    }, kActSeconds)) << "the cat never landed on the floor; " << saved() << "\n" << lumaro->log();
    // Its landing clip played.
    ASSERT_TRUE(until([&] { return logged(kTouchLandClip); }, kActSeconds)) << lumaro->log();

    // It pauses where it landed (two shots agree on it, still on the floor) ...
    std::optional<QRect> paused;
    ASSERT_TRUE(until([&] {
        const auto cat = pet();
        if (!cat || std::abs(cat->bounds.bottom() - tree.bottom()) >= 24 || cat->bounds.right() >= tree.left()) {
            paused.reset();
            return false;
        }
        const bool same = paused && *paused == cat->bounds;
        paused = cat->bounds;
        return same;
    }, kActSeconds)) << "the cat never paused on the floor; " << saved() << "\n" << lumaro->log();
    // ... and then walks back toward its tree.
    ASSERT_TRUE(until([&] {
        const auto cat = pet();
        return cat && cat->bounds.center().x() - paused->center().x() >= kTouchWalkedPt;
    }, kActSeconds)) << "the cat never walked back; " << saved() << "\n" << lumaro->log();

    // Then it walks back and leaps up: seen at home again, in two shots that agree.
    std::optional<QRect> last;
    ASSERT_TRUE(until([&] {
        const auto cat = pet();
        if (!cat) return false;
        const bool atHome = std::abs(cat->bounds.center().x() - home.center().x()) <= kTouchHomeSlackPt &&
                            std::abs(cat->bounds.bottom() - home.bottom()) <= kTouchHomeSlackPt;
        const bool settled = atHome && last && *last == cat->bounds;
        last = atHome ? std::optional(cat->bounds) : std::nullopt;
        return settled;
    }, kTouchHomeSeconds)) << "the cat never sat at home again; " << saved() << "\n" << lumaro->log();

    EXPECT_EQ(lumaro->stop(SIGTERM, kActSeconds), std::optional<int>(0)) << lumaro->log();
}

TEST_F(LumaroTouch, AClickOnTheCatShowsASpeechSlipAboveIt) {
    const auto before = shot();
    ASSERT_TRUE(before);
    click(home.center());
    if (HasFatalFailure()) return;
    // New paper (the tree's cushions may be paper-coloured too) in the band just above the
    // cat, wherever the tap put it.
    ASSERT_TRUE(until([&] {
        auto now = shot();
        if (!now) return false;
        lastShot = *now;
        const auto cat = findPet(*now);
        if (!cat) return false;
        const QRect band = QRect(cat->bounds.left() - 200, cat->bounds.top() - 100, cat->bounds.width() + 400, 102) &
                           now->rect();
        int paper = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                paper += isSlipPaper(now->pixel(x, y)) && !isSlipPaper(before->pixel(x, y));
        return paper >= 2000;
    }, kActSeconds)) << "no speech slip above the cat; " << saved() << "\n" << lumaro->log();
}

TEST_F(LumaroTouch, ARightClickOpensTheMenuWhoseHideEntryHidesTheCat) {
    click(home.center(), 3);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(until([&] { return logged(kTouchPetMenu); }, kActSeconds)) << lumaro->log();
    // The keys reach the menu once it holds the keyboard, a moment after it shows.
    ASSERT_TRUE(until([&] { return popupShown() && keyboardGrabbedByAnother(desktop->connection(), desktop->root()); },
                      kActSeconds))
        << "no menu on screen holding the keyboard; " << saved();
    // The fifth entry, past two dividers: "在桌面隐藏".
    const std::uint8_t down = desktop->keycodeFor(XK_Down);
    const std::uint8_t enter = desktop->keycodeFor(XK_Return);
    ASSERT_NE(down, 0);
    for (int i = 0; i < 5; ++i) {
        desktop->key(down, true);
        desktop->key(down, false);
    }
    desktop->key(enter, true);
    desktop->key(enter, false);
    ASSERT_TRUE(until([&] {
        auto s = shot();
        if (!s) return false;
        lastShot = *s;
        return !findPet(*s) && !findTree(*s);
    }, kActSeconds)) << "the cat is still shown; " << saved() << "\n" << lumaro->log();
    EXPECT_FALSE(popupShown());
}

TEST_F(LumaroTouch, AClickOnTheTreeOpensItsCardAndASecondClosesIt) {
    // The tree's brown base, clear of the cat and of where the card hangs.
    ASSERT_TRUE(pet());
    std::optional<QPoint> onTree;
    const int row = tree.bottom() - 8;
    for (int dx = 0; dx <= tree.width() / 2 && !onTree; dx += 2) {
        for (const int x : {tree.center().x() - dx, tree.center().x() + dx}) {
            if (isTreeBrown(lastShot.pixel(x, row))) {
                onTree = QPoint(x, row);
                break;
            }
        }
    }
    ASSERT_TRUE(onTree) << "no tree pixel on its base; " << saved();
    ASSERT_FALSE(find(isCardCream, 5000));
    click(*onTree);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(until([&] {
        const auto card = find(isCardCream, 5000);
        return card && card->bounds.width() >= 200 && card->bounds.width() <= 216;
    }, kActSeconds)) << "no tree card; " << saved() << "\n" << lumaro->log();
    click(*onTree);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(until([&] { return !find(isCardCream, 5000).has_value(); }, kActSeconds))
        << "the card stayed; " << saved() << "\n" << lumaro->log();
}

// A pointer moved by a program (xdotool warps it) makes no input event the panel could
// follow: it learns of the move from its hit check alone. Beside the cat the panel lets
// clicks through to the window below; moved onto the cat, it takes them within a hit
// check's reach, and the first click there is the cat's (its menu), not the window's.
TEST_F(LumaroTouch, TheFirstClickAfterThePointerReachesTheCatIsTheCats) {
    const QRect under = home.adjusted(-kTouchUnderMarginPt, -kTouchUnderMarginPt, kTouchUnderMarginPt, 0);
    LumaroTestWindow window(desktop->display(), under);
    ASSERT_TRUE(window.started());
    ASSERT_TRUE(until([&] { return window.window() != 0 && desktop->viewable(window.window()); }, kActSeconds))
        << window.transcript();

    // Where the pointer waits first, from the cat's middle: above its head, clear of it and of
    // its tree; each approach twice.
    const int aboveCat = home.height() / 2 + kTouchBesidePt;
    const QPoint approaches[] = {{0, -aboveCat}, {-kTouchBesidePt, -aboveCat}, {kTouchBesidePt, -aboveCat}};
    for (int trial = 0; trial < 2 * static_cast<int>(std::size(approaches)); ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const QPoint offset = approaches[trial % std::size(approaches)];
        const auto cat = pet();
        ASSERT_TRUE(cat) << saved();
        const QPoint on = cat->bounds.center();
        const QPoint beside = on + offset;
        desktop->movePointer(beside.x(), beside.y());
        ASSERT_TRUE(until([&] { return !takesClickAt(on) && !takesClickAt(beside); }, kActSeconds))
            << "the panel kept the clicks beside the cat\n" << lumaro->log();

        moveTo(on);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(until([&] { return pointerAt(on); }, kActSeconds));
        const auto arrived = TouchClock::now();
        EXPECT_TRUE(until([&] { return takesClickAt(on); }, kTouchHitCheckReachSeconds))
            << "the panel took no clicks on the cat "
            << std::chrono::duration<double>(TouchClock::now() - arrived).count() << " s after the pointer came";
        const int before = menus();
        const std::size_t clicksBefore = window.clicks().size();
        desktop->button(3, true);
        desktop->button(3, false);
        ASSERT_TRUE(until([&] { return menus() > before || window.clicks().size() > clicksBefore; }, kActSeconds))
            << "the click went nowhere\n" << lumaro->log();
        EXPECT_EQ(window.clicks().size(), clicksBefore) << "the click on the cat reached the window below";
        if (menus() == before) continue;
        closeMenu();
        if (HasFatalFailure()) return;
    }
}

// A mouse's move onto the cat (XTest motion: one device event, as a mouse makes) and a
// right click 20 ms after the X server has the pointer there, held back by the server
// itself: the click is the playground's (the cat's menu, or its tree's should the cat have
// curled up off the spot meanwhile) each time, never the window's below. The spots lie
// across the cat's fur; from each the pointer first goes above the cat.
TEST_F(LumaroTouch, AClickTwentyMillisecondsAfterAMouseBringsThePointerOntoTheCatIsTheCats) {
    const QRect under = home.adjusted(-kTouchUnderMarginPt, -kTouchUnderMarginPt, kTouchUnderMarginPt, 0);
    LumaroTestWindow window(desktop->display(), under);
    ASSERT_TRUE(window.started());
    ASSERT_TRUE(until([&] { return window.window() != 0 && desktop->viewable(window.window()); }, kActSeconds))
        << window.transcript();
    // From the cat's middle, in fifths of its size.
    const QPoint spots[] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}};
    for (const QPoint spot : spots) {
        SCOPED_TRACE("spot " + std::to_string(spot.x()) + "," + std::to_string(spot.y()));
        const auto cat = pet();
        ASSERT_TRUE(cat) << saved();
        const QPoint aim =
            cat->bounds.center() + QPoint(spot.x() * cat->bounds.width() / 5, spot.y() * cat->bounds.height() / 5);
        const auto on = nearestOfColour(lastShot, aim, isCatOrange, cat->bounds.width());
        ASSERT_TRUE(on) << saved();
        const QPoint beside(on->x(), cat->bounds.top() - kTouchBesidePt);
        desktop->movePointer(beside.x(), beside.y());
        ASSERT_TRUE(until([&] { return !takesClickAt(*on) && !takesClickAt(beside); }, kActSeconds))
            << "the panel kept the clicks beside the cat\n" << lumaro->log();

        desktop->movePointer(on->x(), on->y());
        ASSERT_TRUE(until([&] { return pointerAt(*on); }, kActSeconds));
        const int before = menus(kTouchPlaygroundMenu);
        const std::size_t clicksBefore = window.clicks().size();
        xcb_connection_t* c = desktop->connection();
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 3, kTouchClickAfterArrivalMs, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        desktop->sync();
        ASSERT_TRUE(until([&] { return menus(kTouchPlaygroundMenu) > before || window.clicks().size() > clicksBefore; }, kActSeconds))
            << "the click went nowhere\n" << lumaro->log();
        EXPECT_EQ(window.clicks().size(), clicksBefore) << "the click on the cat reached the window below";
        if (menus(kTouchPlaygroundMenu) == before) continue;
        closeMenu();
        if (HasFatalFailure()) return;
    }
}

}  // namespace
