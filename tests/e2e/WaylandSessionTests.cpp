// The real lumaro in a Wayland session: weston with its Xwayland, and Qt's Wayland plugin
// installed. The app shows on X11 through Xwayland: its panel at 0,0 with no frame, the cat
// on its tree on the floor of the screen, a click beside the cat reaching another program's
// window below it and one on the cat reaching the cat, also 20 ms after the pointer came.
// Without an X server it says so and leaves with 2. Input and screenshots go through the
// nested weston's Xvfb (WestonDesktop); every wait is on a condition.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "e2e/DesktopChecks.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/LumaroTestWindow.hpp"
#include "e2e/PetPixels.hpp"
#include "e2e/RootShot.hpp"
#include "e2e/WestonDesktop.hpp"

using namespace nappaw;
using namespace nappaw::e2e;

namespace {

constexpr int kWidth = WestonDesktop::kWidth;
constexpr int kHeight = WestonDesktop::kHeight;
// The pet's menu as the log lists it: a right click on the cat reached the cat.
constexpr const char* kPetMenuLine = "菜单：逗 ta 10 秒 喂点零食 一起拉伸 | 打扮和家具… | 在桌面隐藏";
// Any of the playground's menus (the cat's, its tree's, a prop's): the panel took the click.
constexpr const char* kPlaygroundMenuLine = "菜单：";
// The line each plan of clips logs as it starts: the cat set about something new.
constexpr const char* kPlanLine = "clip: ";
// How far all round a point of fur aimed at is fur too.
constexpr int kFurMargin = 2;
// Pixels by which the cat seen after a click may differ from the one aimed at and still be
// where it was (a breath).
constexpr int kStillTolerance = 2;
// A click this long after the pointer came onto the cat is the cat's: the outer X server
// holds the press back this long (milliseconds) before weston hears of it.
constexpr std::uint32_t kClickAfterArrivalMs = 20;
// A height (from the top of the screen) above the tree and the cat on the floor.
constexpr int kAboveThePlaygroundY = 100;
// The start without a display names what it needs.
constexpr const char* kNeedsX11Line = "lumaro: 桌面宠物需要 X11（Xwayland）才能显示。";

bool isWindowBlue(QRgb p) { return qRed(p) == 0x20 && qGreen(p) == 0x40 && qBlue(p) == 0xC0; }

std::string savedShot(const QImage& image) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("lumaro-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png");
    image.save(QString::fromStdString(path.string()));
    return "screenshot: " + path.string();
}

// The 32-bit values of a window's property.
std::optional<std::uint32_t> cardinalOf(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<std::uint32_t> value;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

xcb_atom_t atomOf(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

class LumaroOnWeston : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        bool skip = false;
        weston = WestonDesktop::start(WestonDesktop::Backend::nested, &why, &skip);
        if (skip) GTEST_SKIP() << why;
        ASSERT_TRUE(weston) << why;
        camera = std::make_unique<RootCamera>(weston->outer()->display());
        ASSERT_TRUE(camera->connected());
        // The test's own connection to Xwayland (weston starts it for this first client).
        int screen = 0;
        x = xcb_connect(weston->xwaylandDisplay().c_str(), &screen);
        ASSERT_EQ(xcb_connection_has_error(x), 0) << "no Xwayland at " << weston->xwaylandDisplay() << "\n" << weston->log();
        root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        weston->alignPointer();
    }

    void TearDown() override {
        if (lumaro && lumaro->pid() > 0) lumaro->stop(SIGKILL, kActSeconds);
        window.reset();
        if (x) xcb_disconnect(x);
    }

    bool until(const std::function<bool()>& pred, double seconds) {
        return waitUntil(*weston->outer(), [&] {
            weston->log();  // weston's output read as it comes: its pipe never fills
            return pred();
        }, seconds);
    }

    std::optional<QImage> shot() { return camera->shot(); }
    std::optional<ColourBlob> pet() {
        auto s = shot();
        return s ? findPet(*s) : std::nullopt;
    }

    // Another program's window, an X11 one through Xwayland; weston places it. It is taller
    // than weston's work area, so wherever it goes it reaches below the floor and the tree's
    // base is looked for over it.
    void showTestWindow() {
        window = std::make_unique<LumaroTestWindow>(weston->xwaylandDisplay(), QRect(0, 0, 1100, 760));
        ASSERT_TRUE(window->started());
        ASSERT_TRUE(until([&] {
            auto s = shot();
            const auto blue = s ? findColour(*s, isWindowBlue, 100000) : std::nullopt;
            if (blue) client = blue->bounds;
            return window->window() != 0 && blue;
        }, kActSeconds)) << "the test window never showed\n" << window->transcript() << weston->log();
    }

    // The app with Qt's Wayland plugin in reach: WAYLAND_DISPLAY and DISPLAY both set.
    void startLumaro() {
        lumaro = std::make_unique<LumaroProcess>(weston->xwaylandDisplay());
        lumaro->setEnvironment("WAYLAND_DISPLAY", weston->waylandDisplay());
        ASSERT_TRUE(lumaro->start()) << lumaro->startFailure();
        ASSERT_TRUE(until([&] { return panelWindow() != 0; }, kStartSeconds)) << "no panel window\n" << lumaro->log();
        ASSERT_TRUE(until([&] { return pet().has_value(); }, kStartSeconds))
            << "no cat on screen; " << (shot() ? savedShot(*shot()) : "") << "\n" << lumaro->log();
    }

    // The app's full-screen top-level window on Xwayland (0 while there is none). Weston's
    // window manager lists no clients, so the root's children are looked at.
    xcb_window_t panelWindow() {
        const xcb_atom_t wmPid = atomOf(x, "_NET_WM_PID");
        auto* tree = xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr);
        if (!tree) return 0;
        xcb_window_t found = 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            // A framed window's frame has no pid; its client is one level down.
            std::vector<xcb_window_t> candidates{children[i]};
            if (auto* sub = xcb_query_tree_reply(x, xcb_query_tree(x, children[i]), nullptr)) {
                const xcb_window_t* inner = xcb_query_tree_children(sub);
                candidates.insert(candidates.end(), inner, inner + xcb_query_tree_children_length(sub));
                std::free(sub);
            }
            for (const xcb_window_t w : candidates) {
                if (cardinalOf(x, w, wmPid) != static_cast<std::uint32_t>(lumaro->pid())) continue;
                auto* g = xcb_get_geometry_reply(x, xcb_get_geometry(x, w), nullptr);
                auto* a = xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, w), nullptr);
                if (g && a && g->width == kWidth && g->height == kHeight && a->map_state == XCB_MAP_STATE_VIEWABLE)
                    found = w;
                std::free(g);
                std::free(a);
                if (found) break;
            }
        }
        std::free(tree);
        return found;
    }

    bool panelTakesClickAt(QPoint at) { return takesClickAt(x, root, panelWindow(), at); }

    // Xwayland has the pointer there (weston told it of the seat's motion).
    bool pointerAt(QPoint p) {
        auto* reply = xcb_query_pointer_reply(x, xcb_query_pointer(x, root), nullptr);
        const bool there = reply && reply->root_x == p.x() && reply->root_y == p.y();
        std::free(reply);
        return there;
    }
    // How often one of the playground's menus opened so far.
    int menus() {
        const std::string log = lumaro->log();
        int n = 0;
        for (auto at = log.find(kPlaygroundMenuLine); at != std::string::npos; at = log.find(kPlaygroundMenuLine, at + 1))
            ++n;
        return n;
    }

    // The pet's menu open: Escape closes it once it holds Xwayland's keyboard.
    void closeMenu() {
        nappaw::testing::PrivateDesktop& input = *weston->outer();
        const std::uint8_t escape = input.keycodeFor(XK_Escape);
        ASSERT_NE(escape, 0);
        ASSERT_TRUE(until([&] { return keyboardGrabbedByAnother(x, root); }, kActSeconds))
            << "the menu took no keyboard";
        input.key(escape, true);
        input.key(escape, false);
        ASSERT_TRUE(until([&] { return !keyboardGrabbedByAnother(x, root); }, kActSeconds)) << "the menu stayed";
    }

    // The plans the cat has started so far (each logs its "clip: " line).
    int plans() {
        const std::string log = lumaro->log();
        int n = 0;
        for (auto at = log.find(kPlanLine); at != std::string::npos; at = log.find(kPlanLine, at + 1)) ++n;
        return n;
    }

    // The cat sitting still: two shots in a row agree on where it is. The last shot and the
    // cat in it are left in `image` and `cat`.
    bool catSittingStill(std::optional<QImage>& image, std::optional<ColourBlob>& cat) {
        cat.reset();
        return until([&] {
            const auto last = cat;
            image = shot();
            cat = image ? findPet(*image) : std::nullopt;
            return cat && last && last->bounds == cat->bounds;
        }, kStartSeconds);
    }

    // The first click on the cat under Xwayland: the seat's pointer moves onto the cat's fur
    // from high above it, and a right click follows 20 ms after Xwayland has the pointer there,
    // held back by the outer X server itself. The playground takes it at each spot (the
    // cat's menu, or its tree's should the cat have curled up off the spot meanwhile), and
    // the window below never does.
    //
    // A spot is judged only where the cat takes clicks with the pointer resting on it first:
    // a cat getting up, turning or crouching to leap takes none, and may look still between
    // two shots. Nor is a spot judged where the cat started something else before the click
    // came, or was no longer there after it (an idle walk or leap may start at any moment).
    void clickTheCatSoonAfterThePointerComes() {
        nappaw::testing::PrivateDesktop& input = *weston->outer();
        // From the cat's middle, in fifths of its size; five, so that a restless cat leaves
        // some to judge.
        const QPoint spots[] = {{0, 0}, {-1, 0}, {1, 0}, {0, 0}, {-1, 0}};
        int judged = 0;
        for (const QPoint spot : spots) {
            SCOPED_TRACE("spot " + std::to_string(spot.x()) + "," + std::to_string(spot.y()));
            std::optional<QImage> image;
            std::optional<ColourBlob> cat;
            ASSERT_TRUE(catSittingStill(image, cat)) << "the cat never sat still\n" << lumaro->log();
            const int plansBefore = plans();
            const QPoint aim = cat->bounds.center() + QPoint(spot.x() * cat->bounds.width() / 5, 0);
            const auto fur = nearestInsideColour(*image, aim, isCatOrange, cat->bounds.width(), kFurMargin);
            if (!fur) continue;  // a cat seen side on, say, as thin as its outline there
            const auto changedCourse = [&] { return plans() != plansBefore; };

            input.movePointer(fur->x(), fur->y());
            if (!until([&] { return (pointerAt(*fur) && panelTakesClickAt(*fur)) || changedCourse(); }, kActSeconds) ||
                changedCourse())
                continue;
            // High above the cat, clear of its tree (whose rectangle takes clicks with it).
            const QPoint above(fur->x(), kAboveThePlaygroundY);
            input.movePointer(above.x(), above.y());
            ASSERT_TRUE(until([&] { return pointerAt(above) && !panelTakesClickAt(*fur); }, kActSeconds))
                << "the panel kept the clicks off the cat\n" << lumaro->log();

            input.movePointer(fur->x(), fur->y());
            ASSERT_TRUE(until([&] { return pointerAt(*fur); }, kActSeconds)) << weston->log();
            const int before = menus();
            const std::size_t clicksBefore = window->clicks().size();
            xcb_connection_t* outer = input.connection();
            xcb_test_fake_input(outer, XCB_BUTTON_PRESS, 3, kClickAfterArrivalMs, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(outer, XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            input.sync();
            const bool taken =
                until([&] { return menus() > before || window->clicks().size() > clicksBefore; }, kActSeconds) &&
                menus() > before;
            if (taken) {
                closeMenu();
                if (HasFatalFailure()) return;
                ++judged;
                continue;
            }
            // The pointer's arrow off the cat for the shot that judges it.
            input.movePointer(above.x(), above.y());
            ASSERT_TRUE(until([&] { return pointerAt(above); }, kActSeconds)) << weston->log();
            const auto after = shot();
            ASSERT_TRUE(after);
            const auto catAfter = findPet(*after);
            if (changedCourse() || !catAfter || !sameSpotAndShape(*catAfter, *cat, kStillTolerance)) continue;
            ++judged;
            ADD_FAILURE() << "the click on the cat did not reach it"
                          << (window->clicks().size() > clicksBefore ? " but the window below" : "") << "; "
                          << savedShot(*after) << "\n" << lumaro->log();
        }
        EXPECT_GT(judged, 0) << "the cat never stayed on a spot that takes clicks\n" << lumaro->log();
    }

    // A point of the cat's fur near the middle of its body.
    static QPoint furPoint(const QImage& image, const ColourBlob& cat) {
        const QPoint centre = cat.bounds.center();
        return nearestOfColour(image, centre, isCatOrange, cat.bounds.width()).value_or(centre);
    }

    std::unique_ptr<WestonDesktop> weston;
    std::unique_ptr<RootCamera> camera;
    xcb_connection_t* x = nullptr;
    xcb_window_t root = 0;
    std::unique_ptr<LumaroTestWindow> window;
    // Its client area as the screen shows it (weston places it; the program is not told).
    QRect client;
    std::unique_ptr<LumaroProcess> lumaro;
};

TEST_F(LumaroOnWeston, ThePanelIsUnframedAtTheOriginTheCatOnTheFloorAndClicksGoWhereThePersonMeantThem) {
    showTestWindow();
    if (HasFatalFailure()) return;
    startLumaro();
    if (HasFatalFailure()) return;

    // The panel: a child of the root itself (no window manager's frame), at 0,0, the whole
    // screen, and left alone by the window manager.
    const xcb_window_t panel = panelWindow();
    {
        auto* tree = xcb_query_tree_reply(x, xcb_query_tree(x, panel), nullptr);
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->parent, root) << "the panel is framed";
        std::free(tree);
        auto* at = xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, panel, root, 0, 0), nullptr);
        ASSERT_TRUE(at);
        EXPECT_EQ(QPoint(at->dst_x, at->dst_y), QPoint(0, 0));
        std::free(at);
        auto* attributes = xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, panel), nullptr);
        ASSERT_TRUE(attributes);
        EXPECT_TRUE(attributes->override_redirect);
        std::free(attributes);
    }

    // The tree stands whole on the floor of the screen, as on X11, and the cat is on it or
    // on the floor beside it (an idle walk may have taken it to its den). The tree is looked
    // for over the other program's window, which reaches below its base: weston's wallpaper
    // has browns of its own, and a panel pushed down would cut the base at the window's edge.
    std::optional<QImage> image;
    ASSERT_TRUE(until([&] {
        image = shot();
        if (!image) return false;
        const auto cat = findPet(*image);
        const auto tree = findColour(*image, isTreeBrown, 1000, client);
        if (!cat || !tree || tree->bounds.bottom() < kHeight - 40 || tree->bounds.bottom() >= client.bottom())
            return false;
        const QRect underTheCat(cat->bounds.left() - 20, cat->bounds.bottom() - 10, cat->bounds.width() + 40, 50);
        return findColour(*image, isTreeBrown, 200, underTheCat) || cat->bounds.bottom() >= kHeight - 40;
    }, kActSeconds)) << "the cat and its tree are not on the floor; " << (image ? savedShot(*image) : "") << "\n"
                     << lumaro->log();

    // A click beside the cat (in the other program's window, far from the cat and its
    // furniture) reaches that window under the panel.
    const QPoint beside = client.topLeft() + QPoint(150, 150);
    ASSERT_TRUE(isWindowBlue(image->pixel(beside))) << "the test window is not there; " << savedShot(*image);
    nappaw::testing::PrivateDesktop& input = *weston->outer();
    input.movePointer(beside.x(), beside.y());
    ASSERT_TRUE(until([&] { return !panelTakesClickAt(beside); }, kActSeconds));
    input.click(beside.x(), beside.y());
    ASSERT_TRUE(until([&] { return !window->clicks().empty(); }, kActSeconds))
        << "the click beside the cat was lost\n" << window->transcript();
    EXPECT_EQ(window->clicks().front().root, beside);

    // A right click on the cat reaches the cat, now that the other window was raised and
    // holds the focus: its menu opens. It is aimed at the cat sitting still (two shots in a
    // row agree on where it is) once the panel takes clicks on its fur. A cat that left the
    // spot before the click came (an idle walk or leap may start at any moment) leaves
    // nothing to judge there: it is aimed at again, a few times at most.
    bool petMenuOpened = false;
    for (int aim = 0; aim < 3 && !petMenuOpened; ++aim) {
        SCOPED_TRACE("aim " + std::to_string(aim));
        std::optional<ColourBlob> cat;
        ASSERT_TRUE(catSittingStill(image, cat)) << "the cat never sat still\n" << lumaro->log();
        const QPoint fur = furPoint(*image, *cat);
        input.movePointer(fur.x(), fur.y());
        // A cat that left the spot is seen in a shot taken after it was given up on.
        const auto leftTheSpot = [&] {
            const auto after = shot();
            return after && !isCatOrange(after->pixel(fur));
        };
        if (!until([&] { return pointerAt(fur) && panelTakesClickAt(fur); }, kActSeconds)) {
            ASSERT_TRUE(leftTheSpot()) << "the panel never captured the cat at " << fur.x() << "," << fur.y()
                                       << (pointerAt(fur) ? "" : " (the pointer never got there)") << "; "
                                       << savedShot(*image) << "\n" << lumaro->log();
            continue;
        }
        const std::size_t clicksBefore = window->clicks().size();
        input.click(fur.x(), fur.y(), 3);
        petMenuOpened = until([&] { return lumaro->log().find(kPetMenuLine) != std::string::npos; }, kActSeconds);
        const bool below = window->clicks().size() > clicksBefore;
        if (petMenuOpened) {
            EXPECT_FALSE(below) << "the click on the cat reached the window below too\n" << window->transcript();
            break;
        }
        ASSERT_TRUE(leftTheSpot()) << "the click on the cat at " << fur.x() << "," << fur.y() << " did not reach it"
                                   << (below ? " but the window below" : "") << "\n" << lumaro->log();
    }
    ASSERT_TRUE(petMenuOpened) << "the cat never stayed on its spot for a click\n" << lumaro->log();
    closeMenu();
    if (HasFatalFailure()) return;

    // Right after the pointer comes, too.
    clickTheCatSoonAfterThePointerComes();
    if (HasFatalFailure()) return;

    EXPECT_EQ(lumaro->stop(SIGTERM, kActSeconds), std::optional<int>(0)) << lumaro->log();
}

// Starts without an X server: a Wayland session without Xwayland (weston's socket there, no
// DISPLAY), and one whose DISPLAY nothing answers at. The app prints its one line and leaves
// with 2; Qt never gets to abort.
struct NoXCase {
    const char* name;
    bool withDisplay;
};

class LumaroWithoutXwayland : public ::testing::TestWithParam<NoXCase> {};

TEST_P(LumaroWithoutXwayland, SaysItNeedsX11AndLeavesWithTwo) {
    std::string why;
    bool skip = false;
    auto weston = WestonDesktop::start(WestonDesktop::Backend::headless, &why, &skip);
    if (skip) GTEST_SKIP() << why;
    ASSERT_TRUE(weston) << why;
    // Empty: no DISPLAY at all. Else a display number no server has here.
    LumaroProcess lumaro(GetParam().withDisplay ? ":64997" : "");
    lumaro.setEnvironment("WAYLAND_DISPLAY", weston->waylandDisplay());
    std::string output;
    const auto code = lumaro.runAnother(kStartSeconds, &output);
    EXPECT_EQ(code, std::optional<int>(2)) << output;
    EXPECT_NE(output.find(kNeedsX11Line), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Cases, LumaroWithoutXwayland,
                         ::testing::Values(NoXCase{"noDisplay", false}, NoXCase{"nothingAtDisplay", true}),
                         [](const ::testing::TestParamInfo<NoXCase>& info) { return std::string(info.param.name); });

}  // namespace
