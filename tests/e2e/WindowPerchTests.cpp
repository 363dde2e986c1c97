// The pet on another program's window, end to end: the world runs in-process in virtual time
// (manual run loop, the motion steps frame by frame) with the real X11 window list and perch
// tracker (its query thread on its own X connection) against a private desktop (Xvfb with
// openbox), beside windows of another process (lumaro_test_window), moved with xdotool and
// minimised and closed through their own protocol. The panel's root view renders the world
// offscreen for the look at the cat's pixels. Real waits are only on conditions: the window
// manager having applied a change, the tracker's thread having answered. One world reads
// Reduce Motion from the desktop's settings manager (xsettingsd), as the app does.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include "support/rootview/RootViewFixture.hpp"
#include "support/privatedesktop/PrivateDesktop.hpp"
#include "support/privatedesktop/PumpLoop.hpp"
#include "e2e/DesktopChecks.hpp"
#include "e2e/LumaroTestWindow.hpp"
#include "linux/X11ReduceMotionSetting.hpp"
#include "linux/X11WindowList.hpp"
#include "world/locomotion/GroundFixture.hpp"
#include "props/MacPropPlacement.hpp"
#include "props/MacPropSelection.hpp"
#include "windows/DesktopIconStrollSession.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/windows/WindowStroll.hpp"
#include "world/wand/WandChase.hpp"
#include "world/windows/WindowPlays.hpp"
#include "world/commands/Commands.hpp"
#include "world/desktopplays/IconStroll.hpp"
#include "world/props/Props.hpp"

namespace nappaw::test {
namespace {

using Kind = PlaygroundActivity::Kind;
using nappaw::e2e::LumaroTestWindow;
using nappaw::testing::PrivateDesktop;

constexpr double kPerchFrameSeconds = 1.0 / 60;
// Real time for the window manager to apply a change, and for a helper window to come up.
constexpr double kPerchRealWaitSeconds = 20;
// Real time one window read of the tracker's thread may take (a sanitizer build, a busy machine).
constexpr double kPerchPollWaitSeconds = 5;
// Virtual time for a reach (walk, leaps, settle stroll) and for a fall with its landing.
constexpr double kPerchReachSeconds = 30;
constexpr double kPerchFallSeconds = 8;
// The pet rests on a window when it has sat there this long.
constexpr double kPerchSettledSeconds = 0.5;
// The feet are on an edge within this many points (the pet's position is exact; the grab's
// rows are whole pixels).
constexpr double kPerchFootSlackPt = 1;
constexpr int kPerchPixelSlack = 3;
// The startled pause before a fall off a minimised window.
constexpr double kPerchStartledPauseSeconds = 0.38;
// The helper windows' client areas: wide enough for a stroll, their tops one leap from the floor.
constexpr int kPerchWindowHeight = 160;
constexpr int kPerchTopFromBottom = 175;
constexpr int kPerchMoveStepPt = 20;
constexpr int kPerchMoveSteps = 6;
// A window in front cuts its x range, widened by this on each side, out of the spans behind it.
constexpr double kPerchFrontCutPt = 28;
// The desktop widget of the icon stroll and the distances of its target from the side point.
constexpr int kPerchIconSidePt = 120;
constexpr double kPerchIconSideBodies = 0.52;
constexpr double kPerchApproachPt = 18;
constexpr double kPerchContactPt = 6;

// ---- The private desktop and the other program's windows ----

class PerchDesktop {
public:
    // Empty when the desktop runs; else why it cannot here.
    std::string start() {
        std::string why;
        x_ = PrivateDesktop::start(PrivateDesktop::Manager::openbox, &why);
        if (!x_) return why;
        list_ = std::make_unique<X11WindowList>(x_->display());
        if (!list_->available()) return "the window list cannot reach the private desktop";
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(x_->connection())).data;
        screen_ = Rect(0, 0, s->width_in_pixels, s->height_in_pixels);
        return {};
    }
    void stop() {
        windows_.clear();
        list_.reset();
        x_.reset();
    }

    PrivateDesktop& x() { return *x_; }
    X11WindowList& list() { return *list_; }
    const Rect& screen() const { return screen_; }

    // A window of another process with its client area at `client`, once the window manager
    // shows it; nullptr when it never comes.
    LumaroTestWindow* open(QRect client, QColor colour = QColor(0x20, 0x40, 0xC0),
                           LumaroTestWindow::Stacking stacking = LumaroTestWindow::Stacking::normal) {
        auto window = std::make_unique<LumaroTestWindow>(x_->display(), client, colour, "perch test window", stacking);
        if (!window->started()) return nullptr;
        LumaroTestWindow* w = window.get();
        windows_.push_back(std::move(window));
        const bool shown = e2e::waitUntil(*x_, [&] {
            return w->window() != 0 && x_->viewable(w->window()) && frame(w->window()).has_value() &&
                   listed(w->window());
        }, kPerchRealWaitSeconds);
        return shown ? w : nullptr;
    }

    // The window's frame in root coordinates: its client area grown by _NET_FRAME_EXTENTS.
    std::optional<Rect> frame(xcb_window_t client) {
        xcb_connection_t* c = x_->connection();
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr);
        if (!g) return std::nullopt;
        const double w = g->width, h = g->height;
        std::free(g);
        auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, client, x_->root(), 0, 0), nullptr);
        if (!at) return std::nullopt;
        const double x = at->dst_x, y = at->dst_y;
        std::free(at);
        auto* extents = xcb_get_property_reply(
            c, xcb_get_property(c, 0, client, x_->atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
        if (!extents) return std::nullopt;
        const bool whole = extents->format == 32 && xcb_get_property_value_length(extents) == 16;
        std::uint32_t e[4] = {0, 0, 0, 0};  // left, right, top, bottom
        if (whole) std::memcpy(e, xcb_get_property_value(extents), sizeof e);
        std::free(extents);
        if (!whole) return std::nullopt;
        // A client that draws its own decorations keeps its shadow inside its window
        // (_GTK_FRAME_EXTENTS, the same order): what shows is the window less that.
        std::uint32_t s[4] = {0, 0, 0, 0};
        auto* shadow = xcb_get_property_reply(
            c, xcb_get_property(c, 0, client, x_->atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
        if (shadow && shadow->format == 32 && xcb_get_property_value_length(shadow) == 16)
            std::memcpy(s, xcb_get_property_value(shadow), sizeof s);
        std::free(shadow);
        return Rect(x - e[0] + s[0], y - e[2] + s[2], w + e[0] + e[1] - s[0] - s[1], h + e[2] + e[3] - s[2] - s[3]);
    }

    // Whether the window manager lists the window (its client list); whether its
    // _NET_WM_STATE holds the given state.
    bool listed(xcb_window_t client) {
        const auto clients = x_->clientList();
        return std::find(clients.begin(), clients.end(), client) != clients.end();
    }
    bool hasState(xcb_window_t client, const std::string& state) {
        const auto states = x_->atomList(client, "_NET_WM_STATE");
        return std::find(states.begin(), states.end(), x_->atom(state)) != states.end();
    }

    bool xdotool(const std::string& arguments) {
        const std::string command = "DISPLAY=" + x_->display() + " xdotool " + arguments + " >/dev/null 2>&1";
        const bool ran = std::system(command.c_str()) == 0;
        x_->sync();
        return ran;
    }

    // Moves the window by (dx, dy) with xdotool and waits until its frame stands there.
    // (xdotool's relative move counts the frame's decorations in; the absolute one places
    // the client area, as openbox reads the request.)
    bool moveBy(xcb_window_t client, int dx, int dy) {
        const auto before = frame(client);
        if (!before) return false;
        xcb_connection_t* c = x_->connection();
        auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, client, x_->root(), 0, 0), nullptr);
        if (!at) return false;
        const int x = at->dst_x + dx, y = at->dst_y + dy;
        std::free(at);
        if (!xdotool("windowmove " + std::to_string(client) + " " + std::to_string(x) + " " + std::to_string(y)))
            return false;
        return e2e::waitUntil(*x_, [&] {
            const auto now = frame(client);
            return now && now->minX() == before->minX() + dx && now->minY() == before->minY() + dy;
        }, kPerchRealWaitSeconds);
    }

private:
    std::unique_ptr<PrivateDesktop> x_;
    std::unique_ptr<X11WindowList> list_;
    std::vector<std::unique_ptr<LumaroTestWindow>> windows_;
    Rect screen_;
};

std::string describe(const Rect& r) {
    std::ostringstream out;
    out << "(" << r.minX() << "," << r.minY() << " " << r.width() << "x" << r.height() << ")";
    return out.str();
}

// ---- The fixture: the world of Base (GroundTest or RootViewTest) on the private desktop ----

// Where the furniture stands: far right, so the helper windows on the left are clear of it
// and a fall from them lands on the floor.
constexpr double kPerchTreeX = 0.85;
constexpr int kPerchWindowLeft = 60;

template <class Base>
class PerchFixture : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (const auto why = desk.start(); !why.empty()) GTEST_SKIP() << why;
    }

    // After the world is built: the desktop's screen as the pet's, the real window lists.
    void attachDesktop() {
        auto& w = *Base::world;
        w.setScreenFrames(desk.screen(), desk.screen());
        w.setCanvasSize(desk.screen().size);
        const std::string display = desk.x().display();
        w.wandChaseFamily().attachWandWindows(desk.list());
        w.attachWindowList(
            desk.list(), [display]() -> std::unique_ptr<WindowList> { return std::make_unique<X11WindowList>(display); },
            static_cast<std::int32_t>(::getpid()));
    }

    void TearDown() override {
        Base::TearDown();
        desk.stop();
    }

    PlaygroundWorld& world() { return *Base::world; }
    Kind activity() { return world().activity().value().kind; }
    Point pet() { return world().petPos().value(); }
    double body() { return world().petSize(); }
    double now() { return this->loop.uptimeSeconds(); }
    double groundY() { return std::max(world().canvasSize().value().height - 14, 120.0); }
    double floorRestY() { return groundY() - 0.44 * body(); }
    // A helper window's client area on the left, its frame's top one leap from the floor.
    QRect clientArea(int left, int width, int raise = 0) const {
        return QRect(left, static_cast<int>(desk.screen().height()) - kPerchTopFromBottom - raise, width,
                     kPerchWindowHeight);
    }

    // One frame of virtual time; a window read the tracker handed its thread is waited for
    // (really) and delivered before the next frame.
    void frame() {
        this->loop.advance(kPerchFrameSeconds);
        while (world().perchTracker().isPollInFlight()) {
            if (!this->loop.waitForPost(kPerchPollWaitSeconds)) {
                ADD_FAILURE() << "the tracker's window read never came back";
                return;
            }
            this->loop.runPending();
        }
        if (seen.empty() || seen.back() != activity()) seen.push_back(activity());
        if (eachFrame) eachFrame();
    }
    // Frames until done() holds (true) or the virtual time is up.
    bool frames(const std::function<bool()>& done, double seconds) {
        for (double t = 0; t < seconds; t += kPerchFrameSeconds) {
            if (done()) return true;
            frame();
            if (::testing::Test::HasFailure()) return false;
        }
        return done();
    }
    void framesFor(double seconds) {
        frames([] { return false; }, seconds);
    }
    bool wasSeen(Kind kind) const { return std::find(seen.begin(), seen.end(), kind) != seen.end(); }
    std::string story() {
        std::ostringstream out;
        out << "activities:";
        for (const Kind k : seen) out << " " << caseName(k);
        out << "; the pet at (" << pet().x << "," << pet().y << ")";
        return out.str();
    }
    std::string strollState() {
        std::ostringstream out;
        const auto bounds = world().windowStrollFamily().windowStrollBounds();
        const auto span = world().windowStrollFamily().windowStrollSpan();
        out << "; stroll bounds ";
        if (bounds) out << bounds->first << "..." << bounds->second; else out << "none";
        out << ", span ";
        if (span) out << span->first << "..." << span->second; else out << "none";
        out << ", catalog clips " << world().canPlayCatalogClips() << ", walk gait "
            << world().walksFamily().currentWalkGait().has_value();
        return out.str();
    }
    // Sat on a window (no stroll, paw or hang running) for a while.
    bool settledOnWindow(double seconds = kPerchReachSeconds) {
        double since = -1;
        return frames([&] {
            if (activity() != Kind::windowPerched || !world().activeWindowPerch()) {
                since = -1;
                return false;
            }
            if (since < 0) since = now();
            return now() - since >= kPerchSettledSeconds;
        }, seconds);
    }
    // Down from a fall: no longer falling, or never began.
    bool landed() {
        return frames([&] { return activity() != Kind::falling; }, kPerchFallSeconds);
    }

    // Starts a reach to the window (the anchor the tracker offers near the pet) and waits until
    // the pet sits on it.
    void reachAndSettle(xcb_window_t window) {
        std::optional<WindowPerchAnchor> anchor;
        for (const auto& a : world().perchTracker().perchAnchors(pet().x))
            if (a.windowID == window) anchor = a;
        ASSERT_TRUE(anchor) << "the tracker offers no perch on the helper window " << describe(*desk.frame(window));
        world().windowPlaysFamily().planWindowReach(*anchor);
        ASSERT_TRUE(settledOnWindow()) << "the pet never came to sit on the window; " << story();
        ASSERT_EQ(world().activeWindowPerch()->windowID, window);
    }

    // The pet's feet on the window's current frame top, within the frame's width.
    void expectFeetOnTop(xcb_window_t window) {
        const auto top = desk.frame(window);
        ASSERT_TRUE(top);
        EXPECT_NEAR(pet().y + 0.44 * body(), top->minY(), kPerchFootSlackPt) << describe(*top) << "; " << story();
        EXPECT_GE(pet().x, top->minX()) << describe(*top);
        EXPECT_LE(pet().x, top->maxX()) << describe(*top);
        const auto perch = world().activeWindowPerch();
        ASSERT_TRUE(perch);
        EXPECT_EQ(perch->windowRect, *top) << "the perch holds " << describe(perch->windowRect);
    }

    PerchDesktop desk;
    std::vector<Kind> seen;
    std::function<void()> eachFrame;
};

// The world with the motion graph's clips and a walk clip (fake movies), so it walks and leaps.
class WindowPerchWorld : public PerchFixture<GroundTest> {
protected:
    void SetUp() override {
        PerchFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        defaults.setNumber(PlaygroundWorld::kFurnitureNormalizedXKey, kPerchTreeX);
        addV5GraphClips();
        addWalkClip("loco.walkR", true, 71, 10, 70, 100);
        unitGeometry();
        build();
        attachDesktop();
        w().start();
        loop.advance(0.1);
    }
};

// The same world with the root view the panel shows, rendered offscreen (its fixture's cat is
// an orange oval standing on its feet).
class WindowPerchPanel : public PerchFixture<RootViewTest> {
protected:
    void SetUp() override {
        PerchFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        defaults.setNumber(PlaygroundWorld::kFurnitureNormalizedXKey, kPerchTreeX);
        build(QSize(static_cast<int>(desk.screen().width()), static_cast<int>(desk.screen().height())));
        attachDesktop();
        loop.advance(0.1);
    }
};

TEST_F(WindowPerchWorld, AReachEndsSittingOnTheWindowWithTheFeetOnItsFrameTop) {
    LumaroTestWindow* window = desk.open(clientArea(kPerchWindowLeft, 480));
    ASSERT_TRUE(window);
    reachAndSettle(window->window());
    if (HasFatalFailure()) return;
    EXPECT_TRUE(wasSeen(Kind::jumpingToWindow)) << story();
    expectFeetOnTop(window->window());
}

TEST_F(WindowPerchPanel, ThePanelDrawsTheCatOnTheWindowWithItsFeetOnTheFrameTop) {
    // Right beside the tree, a short leap down from its top.
    const Rect tree = world().catTreeRect();
    const int width = 480;
    LumaroTestWindow* window =
        desk.open(clientArea(static_cast<int>(tree.minX()) - 40 - width, width));
    ASSERT_TRUE(window);
    reachAndSettle(window->window());
    if (HasFatalFailure()) return;
    const auto top = desk.frame(window->window());
    ASSERT_TRUE(top);
    expectFeetOnTop(window->window());
    // The cat's lowest orange row, in the columns around it, rests on the edge.
    const QImage shot = render();
    const int left = std::max(0, static_cast<int>(pet().x - body()));
    const int right = std::min(shot.width() - 1, static_cast<int>(pet().x + body()));
    int lowest = -1, count = 0;
    for (int y = 0; y < std::min(shot.height(), static_cast<int>(top->minY()) + 2 * kPerchPixelSlack); ++y)
        for (int x = left; x <= right; ++x)
            if (near(shot.pixelColor(x, y), kCatOrange, 30)) {
                lowest = std::max(lowest, y);
                ++count;
            }
    ASSERT_GT(count, 100) << "no cat drawn above the window's top " << describe(*top);
    EXPECT_NEAR(lowest + 1, top->minY(), kPerchPixelSlack) << "the cat's lowest row " << lowest;
}

// A client-decorated window (a header bar drawn by the toolkit) with its transparent shadow
// inside its window: the pet sits on the visible top, not on the shadow's.
TEST_F(WindowPerchWorld, OnAClientDecoratedWindowThePetSitsOnTheVisibleTopNotTheShadow) {
    // Raised by the shadow's top, so what shows of it stands where the others' frames do.
    const std::uint32_t shadow[4] = {20, 20, 23, 30};  // left, right, top, bottom
    const QRect usual = clientArea(kPerchWindowLeft, 480, static_cast<int>(shadow[2]));
    LumaroTestWindow* window = desk.open(usual.adjusted(0, 0, 0, static_cast<int>(shadow[2] + shadow[3])));
    ASSERT_TRUE(window);
    desk.x().setProperty(window->window(), "_GTK_FRAME_EXTENTS", "CARDINAL", 32, shadow, 4);
    desk.x().sync();
    reachAndSettle(window->window());
    if (HasFatalFailure()) return;
    expectFeetOnTop(window->window());
}

TEST_F(WindowPerchWorld, AOnePointMoveOfTheWindowKeepsThePetOnIt) {
    LumaroTestWindow* window = desk.open(clientArea(kPerchWindowLeft, 480));
    ASSERT_TRUE(window);
    const xcb_window_t id = window->window();
    reachAndSettle(id);
    if (HasFatalFailure()) return;
    const Point before = pet();
    ASSERT_TRUE(desk.moveBy(id, 1, 0)) << "xdotool did not move the window by 1 pt";
    const Rect moved = *desk.frame(id);
    bool stayed = true;
    eachFrame = [&] { stayed = stayed && activity() == Kind::windowPerched; };
    // Read at 10 Hz: a second holds many reads, the last ones all unchanged.
    framesFor(1.0);
    EXPECT_TRUE(stayed) << story();
    const auto perch = world().activeWindowPerch();
    ASSERT_TRUE(perch) << story();
    EXPECT_EQ(perch->windowRect, moved) << describe(perch->windowRect);
    EXPECT_NEAR(pet().x, before.x + 1, 0.01);
    EXPECT_DOUBLE_EQ(pet().y, before.y);
}

TEST_F(WindowPerchWorld, TwentyPointStepsHangThePetUnderTheEdgeAndOnceTheWindowRestsItClimbsBackAndSits) {
    LumaroTestWindow* window = desk.open(clientArea(kPerchWindowLeft, 480));
    ASSERT_TRUE(window);
    const xcb_window_t id = window->window();
    reachAndSettle(id);
    if (HasFatalFailure()) return;
    bool hungUnderEdge = false;
    double edge = desk.frame(id)->minY();
    eachFrame = [&] { hungUnderEdge = hungUnderEdge || (activity() == Kind::windowHanging && pet().y > edge); };
    for (int step = 0; step < kPerchMoveSteps; ++step) {
        ASSERT_TRUE(desk.moveBy(id, kPerchMoveStepPt, 0)) << "step " << step;
        edge = desk.frame(id)->minY();
        // A tenth of a second between steps: the 10 Hz read sees each one.
        framesFor(0.1);
        ASSERT_NE(activity(), Kind::falling) << "the pet fell at step " << step << "; " << story();
    }
    EXPECT_TRUE(hungUnderEdge) << story();
    eachFrame = nullptr;
    ASSERT_TRUE(settledOnWindow()) << "the pet never sat on the window again; " << story();
    EXPECT_TRUE(wasSeen(Kind::windowClimbingUp)) << story();
    expectFeetOnTop(id);
    EXPECT_EQ(world().activeWindowPerch()->restPosture, WindowRestPosture::sitting);
}

TEST_F(WindowPerchWorld, MinimisingTheWindowGivesAStartledPauseThenAFallToTheFloor) {
    LumaroTestWindow* window = desk.open(clientArea(kPerchWindowLeft, 480));
    ASSERT_TRUE(window);
    const xcb_window_t id = window->window();
    reachAndSettle(id);
    if (HasFatalFailure()) return;
    window->minimize();
    ASSERT_TRUE(e2e::waitUntil(desk.x(), [&] { return desk.hasState(id, "_NET_WM_STATE_HIDDEN"); },
                               kPerchRealWaitSeconds))
        << window->transcript();
    double pauseAt = -1, fallAt = -1;
    ASSERT_TRUE(frames([&] {
        if (pauseAt < 0 && activity() == Kind::windowPerched && world().perchTracker().mode().kind == WindowPerchTracker::TrackingMode::Kind::inactive) pauseAt = now();
        if (fallAt < 0 && activity() == Kind::falling) fallAt = now();
        return fallAt >= 0;
    }, kPerchFallSeconds)) << "the pet never fell; " << story();
    ASSERT_GE(pauseAt, 0) << "no startled pause before the fall; " << story();
    EXPECT_NEAR(fallAt - pauseAt, kPerchStartledPauseSeconds, 2 * kPerchFrameSeconds);
    ASSERT_TRUE(landed()) << story();
    EXPECT_NEAR(pet().y, floorRestY(), kPerchFootSlackPt) << story();
    EXPECT_FALSE(world().activeWindowPerch().has_value());
}

TEST_F(WindowPerchWorld, ClosingTheWindowDropsThePetToTheFloor) {
    LumaroTestWindow* window = desk.open(clientArea(kPerchWindowLeft, 480));
    ASSERT_TRUE(window);
    const xcb_window_t id = window->window();
    reachAndSettle(id);
    if (HasFatalFailure()) return;
    window->close();
    ASSERT_TRUE(e2e::waitUntil(desk.x(), [&] { return window->closed() && !desk.listed(id); }, kPerchRealWaitSeconds))
        << window->transcript();
    ASSERT_TRUE(frames([&] { return activity() == Kind::falling; }, kPerchFallSeconds)) << story();
    ASSERT_TRUE(landed()) << story();
    EXPECT_NEAR(pet().y, floorRestY(), kPerchFootSlackPt) << story();
    EXPECT_FALSE(world().activeWindowPerch().has_value());
}

TEST_F(WindowPerchWorld, AWindowAcrossTheTopLeavesTheStrollOnlyTheUncoveredSpan) {
    LumaroTestWindow* under = desk.open(clientArea(kPerchWindowLeft, 700));
    ASSERT_TRUE(under);
    // In front, over the right part of the first one's top.
    LumaroTestWindow* across =
        desk.open(clientArea(kPerchWindowLeft + 400, 300, 60), QColor(0xC0, 0x30, 0x30));
    ASSERT_TRUE(across);
    const xcb_window_t id = under->window();
    const Rect a = *desk.frame(id);
    const Rect b = *desk.frame(across->window());
    ASSERT_LT(b.minY(), a.minY()) << describe(b) << " does not stand over " << describe(a);
    const double covered = b.minX() - kPerchFrontCutPt;
    const auto span = world().perchTracker().strollSpan(id, a.minX() + 200);
    ASSERT_TRUE(span) << "no stroll span on " << describe(a);
    EXPECT_GE(span->lower, a.minX());
    EXPECT_LE(span->upper, covered) << "the span reaches under the window in front " << describe(b);
    reachAndSettle(id);
    if (HasFatalFailure()) return;
    // Every step of the pet on the window stays on the uncovered stretch.
    double rightmost = pet().x;
    eachFrame = [&] {
        if (world().activeWindowPerch()) rightmost = std::max(rightmost, pet().x);
    };
    ASSERT_TRUE(world().windowStrollFamily().startWindowStroll(4)) << "no stroll started; " << story() << strollState();
    ASSERT_TRUE(settledOnWindow()) << story();
    EXPECT_TRUE(wasSeen(Kind::windowStrolling)) << story();
    EXPECT_LE(rightmost, span->upper);
    EXPECT_LE(rightmost, covered);
}

struct IconCase {
    const char* name;
    LumaroTestWindow::Stacking stacking;
    bool target;
};

void PrintTo(const IconCase& c, std::ostream* out) { *out << c.name; }

class WindowPerchIconTarget : public WindowPerchWorld, public ::testing::WithParamInterface<IconCase> {};

TEST_P(WindowPerchIconTarget, ASmallWindowNearTheFloorIsATargetOnlyWhenKeptBelowTheOthers) {
    const int bottom = static_cast<int>(groundY());
    LumaroTestWindow* window =
        desk.open(QRect(300, bottom - kPerchIconSidePt, kPerchIconSidePt, kPerchIconSidePt), QColor(0x30, 0xA0, 0x60),
                  GetParam().stacking);
    ASSERT_TRUE(window);
    const xcb_window_t id = window->window();
    ASSERT_EQ(desk.hasState(id, "_NET_WM_STATE_BELOW"), GetParam().stacking == LumaroTestWindow::Stacking::below);
    const Rect f = *desk.frame(id);
    const auto target = world().perchTracker().desktopIconStrollTarget(pet().x);
    if (!GetParam().target) {
        EXPECT_FALSE(target.has_value()) << "an ordinary window became a target at " << target->contactX;
        return;
    }
    ASSERT_TRUE(target) << "the window kept below " << describe(f) << " is no target; the pet at " << pet().x;
    const double side = kPerchIconSideBodies * body();
    if (target->iconSideIsLeft) {
        EXPECT_NEAR(target->approachX, f.maxX() + side + kPerchApproachPt, 0.5);
        EXPECT_NEAR(target->contactX, f.maxX() + side - kPerchContactPt, 0.5);
    } else {
        EXPECT_NEAR(target->approachX, f.minX() - side - kPerchApproachPt, 0.5);
        EXPECT_NEAR(target->contactX, f.minX() - side + kPerchContactPt, 0.5);
    }
    // The pet gets down from its tree, walks over and stands beside the window on the floor.
    world().iconStrollFamily().startDesktopIconStroll(*target);
    ASSERT_EQ(activity(), Kind::desktopIconStroll) << story();
    double nearest = std::abs(pet().x - target->approachX);
    eachFrame = [&] {
        if (activity() == Kind::desktopIconStroll && std::abs(pet().y - floorRestY()) <= kPerchFootSlackPt)
            nearest = std::min(nearest, std::abs(pet().x - target->approachX));
    };
    ASSERT_TRUE(frames([&] { return activity() != Kind::desktopIconStroll; }, kPerchReachSeconds)) << story();
    EXPECT_LE(nearest, kPerchFootSlackPt) << "the pet never stood at " << target->approachX << "; " << story();
}

INSTANTIATE_TEST_SUITE_P(Stacking, WindowPerchIconTarget,
                         ::testing::Values(IconCase{"keptBelow", LumaroTestWindow::Stacking::below, true},
                                           IconCase{"ordinary", LumaroTestWindow::Stacking::normal, false}),
                         [](const ::testing::TestParamInfo<IconCase>& info) { return std::string(info.param.name); });

TEST_F(WindowPerchWorld, TheBoxDroppedOnTheWindowTopIsStoredOnTheWindowTop) {
    w().macPropImage = [](std::string_view, const std::optional<std::string>&) { return true; };
    MacPropSelection selection = w().props().value();
    selection.accessoryIDs = {"box"};
    w().setProps(selection);
    LumaroTestWindow* window = desk.open(clientArea(kPerchWindowLeft, 480));
    ASSERT_TRUE(window);
    const Rect top = *desk.frame(window->window());
    std::optional<MacPropPlacement> box;
    for (const auto& p : w().propsFamily().propPlacements())
        if (p.id == "box") box = p;
    ASSERT_TRUE(box) << "the box is not placed";
    // Carried over the window's middle, its bottom a little below the top edge: the drag snaps.
    w().propsFamily().propDragChanged("box", top.midX() - box->rect.midX(), top.minY() + 10 - box->rect.maxY());
    const auto line = w().propsFamily().activePropDragSnapLine().value();
    ASSERT_TRUE(line) << "no snap line over the window's top " << describe(top);
    EXPECT_DOUBLE_EQ(line->y, top.minY());
    w().propsFamily().propDragEnded(true);
    const auto stored = defaults.value("mac.props.accessoryPos2d.v1");
    ASSERT_TRUE(stored && stored->is_object() && stored->contains("box")) << (stored ? stored->dump() : "nothing");
    EXPECT_EQ((*stored)["box"].value("surfaceKind", ""), "windowTop") << stored->dump();
    EXPECT_NEAR(groundY() - (*stored)["box"].value("bottomOffsetPt", -1.0), top.minY(), 0.5) << stored->dump();
}

// ---- Reduce Motion from the desktop's settings ----

// The same world, whose Reduce Motion is the desktop's XSETTINGS ("Net/EnableAnimations")
// read from a settings manager (xsettingsd) on the private desktop, as the app reads it.
class WindowPerchReducedMotion : public PerchFixture<GroundTest> {
protected:
    void SetUp() override {
        PerchFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (std::system("command -v xsettingsd >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xsettingsd is not installed (scripts/setup installs it)";
        settingsDir = std::filesystem::temp_directory_path() / ("lumaro-perch-xsettings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(settingsDir);
        writeAnimations(true);
        manager = desk.x().spawn({"xsettingsd", "-c", (settingsDir / "xsettingsd.conf").string()});
        setting = std::make_unique<X11ReduceMotionSetting>(loop, desk.x().display());
        customReduceMotion = setting.get();
        defaults.setNumber(PlaygroundWorld::kFurnitureNormalizedXKey, kPerchTreeX);
        addV5GraphClips();
        addWalkClip("loco.walkR", true, 71, 10, 70, 100);
        unitGeometry();
        build();
        attachDesktop();
        w().start();
        loop.advance(0.1);
    }
    void TearDown() override {
        PerchFixture::TearDown();  // the world goes before the setting it reads
        setting.reset();
        if (!settingsDir.empty()) std::filesystem::remove_all(settingsDir);
    }

    void writeAnimations(bool on) {
        std::ofstream(settingsDir / "xsettingsd.conf", std::ios::trunc)
            << "Net/EnableAnimations " << (on ? 1 : 0) << "\n";
    }
    // Rewrites the settings and has the manager read them again until the world sees the
    // new preference. (xsettingsd drops a reload signal that comes while it is busy, so the
    // signal is repeated; one that ends it starts a new manager on the file.)
    bool setAnimations(bool on) {
        writeAnimations(on);
        const auto reload = [&] {
            int status = 0;
            if (::waitpid(manager, &status, WNOHANG) == manager) {
                manager = desk.x().spawn({"xsettingsd", "-c", (settingsDir / "xsettingsd.conf").string()});
                return;
            }
            desk.x().kill(manager, SIGHUP);
        };
        return nappaw::testing::pumpUntil(loop, [&] { return w().isReduceMotion() == !on; }, reload);
    }

    std::filesystem::path settingsDir;
    pid_t manager = -1;
    std::unique_ptr<X11ReduceMotionSetting> setting;
};

TEST_F(WindowPerchReducedMotion, WithAnimationsOffTheCatCalledHomeFromAWindowTopReachesItsTree) {
    ASSERT_TRUE(nappaw::testing::pumpUntil(loop, [&] { return setting->reduceMotion().value() == false; }));
    LumaroTestWindow* window = desk.open(clientArea(kPerchWindowLeft, 480));
    ASSERT_TRUE(window);
    reachAndSettle(window->window());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(setAnimations(false)) << "the world never saw the desktop's animations go off";

    // The tree card's "叫 ta 回爬架".
    w().commandsFamily().returnToTree();
    ASSERT_TRUE(frames([&] { return activity() == Kind::perchedTop; }, kPerchFallSeconds)) << story();
    EXPECT_EQ(pet(), w().homeSpotPoint()) << story();
    EXPECT_FALSE(w().activeWindowPerch());
    framesFor(1.0);
    EXPECT_EQ(activity(), Kind::perchedTop) << story();
    EXPECT_FALSE(wasSeen(Kind::hopping)) << story();
}

}  // namespace
}  // namespace nappaw::test
