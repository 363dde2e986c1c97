// The desktop panel's real window on a private Xvfb with no compositing manager, through
// Qt's xcb platform and the application's window system: the window is cut to the pixels it
// paints, each cut together with the repaint it follows, so the screen never shows the
// window's own cleared (black) pixels where the painting was or where it goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QRegion>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <condition_variable>
#include <string>
#include <vector>

#include <poll.h>

#include <QtGui/qguiapplication_platform.h>
#include <xcb/record.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "app/X11PanelWindowSystem.hpp"
#include "desktop/view/PlaygroundContainerView.hpp"
#include "desktop/view/PlaygroundPanel.hpp"
#include "desktop/view/PlaygroundPanelWindowSystem.hpp"
#include "support/privatedesktop/PrivateDesktop.hpp"
#include "desktop/wand/QtOnOpenbox.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw::test {
namespace {

// The application's window system for the panel, with a look at the screen just before and
// just after each cut is asked for (the toolkit is drawing the repaint the cut follows).
class WatchedWindowSystem final : public PlaygroundPanelWindowSystem {
public:
    explicit WatchedWindowSystem(RunLoop& loop, const std::string& display) : inner(loop, display) {}
    void applyPanelHints(std::uintptr_t w) override { inner.applyPanelHints(w); }
    void setInputRegion(std::uintptr_t w, std::span<const Rect> rects) override { inner.setInputRegion(w, rects); }
    void setBoundingRegion(std::uintptr_t w, std::span<const Rect> rects) override {
        if (aroundCut) aroundCut();
        inner.setBoundingRegion(w, rects);
        if (aroundCut) aroundCut();
    }
    void setBoundingRegion(std::uintptr_t w, std::span<const Rect> rects, const CutPixels& changed) override {
        if (aroundCut) aroundCut();
        inner.setBoundingRegion(w, rects, changed);
        if (aroundCut) aroundCut();
    }
    void clearBoundingRegion(std::uintptr_t w) override { inner.clearBoundingRegion(w); }
    const Published<bool>& compositorRunning() const override { return inner.compositorRunning(); }

    X11PanelWindowSystem inner;
    std::function<void()> aroundCut;
};

// Paints one opaque red block.
class BlockView final : public QWidget {
public:
    explicit BlockView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }
    QRect block{40, 30, 30, 20};

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(block, Qt::red); }
};

// The requests one client sends that the server serves, in the order served: server grabs,
// pictures put and Shape requests, read through the RECORD extension on connections of
// their own.
class ServedRequests {
public:
    struct Request {
        std::uint8_t major = 0;
        std::uint8_t minor = 0;
        std::uint8_t kind = 0;         // a Shape request's destination kind
        std::uint32_t window = 0;      // a Shape request's destination, a PutImage's drawable
        std::uint32_t source = 0;      // a ShapeCombine's source window
        QRegion rectangles;            // a ShapeRectangles's
    };

    // `client`: any resource of the client to watch (its window).
    ServedRequests(const std::string& display, std::uint32_t client)
        : control_(xcb_connect(display.c_str(), nullptr)), data_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(control_) || xcb_connection_has_error(data_)) return;
        const auto* shape = xcb_get_extension_data(control_, &xcb_shape_id);
        const auto* record = xcb_get_extension_data(control_, &xcb_record_id);
        if (!shape || !shape->present || !record || !record->present) return;
        shapeMajor_ = shape->major_opcode;
        std::free(xcb_record_query_version_reply(control_, xcb_record_query_version(control_, 1, 13), nullptr));
        std::free(xcb_record_query_version_reply(data_, xcb_record_query_version(data_, 1, 13), nullptr));
        xcb_record_range_t ranges[2]{};
        ranges[0].core_requests = {XCB_GRAB_SERVER, XCB_UNGRAB_SERVER};
        ranges[1].core_requests = {XCB_PUT_IMAGE, XCB_PUT_IMAGE};
        ranges[1].ext_requests.major = {shapeMajor_, shapeMajor_};
        ranges[1].ext_requests.minor = {0, 0xFFFF};
        context_ = xcb_generate_id(control_);
        xcb_generic_error_t* error = xcb_request_check(
            control_, xcb_record_create_context_checked(control_, context_, 0, 1, 2, &client, ranges));
        if (error) {
            std::free(error);
            return;
        }
        const auto cookie = xcb_record_enable_context(data_, context_);
        xcb_flush(data_);
        reader_ = std::thread([this, cookie] { read(cookie); });
        // Recording starts once the server says so.
        std::unique_lock lock(mutex_);
        started_.wait(lock, [this] { return startedOrEnded_; });
        recording_ = dataStarted_;
    }
    ~ServedRequests() {
        stop();
        xcb_disconnect(control_);
        xcb_disconnect(data_);
    }
    bool recording() const { return recording_; }
    std::uint8_t shapeMajor() const { return shapeMajor_; }

    // Everything served until now: the recording ends behind what the server has already
    // served.
    std::vector<Request> stop() {
        if (reader_.joinable()) {
            xcb_record_disable_context(control_, context_);
            std::free(xcb_get_input_focus_reply(control_, xcb_get_input_focus(control_), nullptr));
            reader_.join();
            xcb_record_free_context(control_, context_);
            xcb_flush(control_);
        }
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    static constexpr std::uint8_t kFromClient = 1;
    static constexpr std::uint8_t kStartOfData = 4;
    static constexpr std::uint8_t kEndOfData = 5;

    void read(xcb_record_enable_context_cookie_t cookie) {
        for (;;) {
            auto* reply = xcb_record_enable_context_reply(data_, cookie, nullptr);
            if (!reply) break;
            const std::uint8_t category = reply->category;
            if (category == kFromClient) take(xcb_record_enable_context_data(reply),
                                              xcb_record_enable_context_data_length(reply));
            std::free(reply);
            if (category == kStartOfData || category == kEndOfData) {
                std::lock_guard lock(mutex_);
                dataStarted_ |= category == kStartOfData;
                startedOrEnded_ = true;
                started_.notify_all();
            }
            if (category == kEndOfData) return;
        }
        std::lock_guard lock(mutex_);
        startedOrEnded_ = true;
        started_.notify_all();
    }
    // One reply holds one or more whole requests.
    void take(const std::uint8_t* p, int length) {
        std::lock_guard lock(mutex_);
        while (length >= 4) {
            std::uint16_t units = 0;
            std::memcpy(&units, p + 2, 2);
            std::uint32_t bytes = units * 4u;
            if (units == 0 && length >= 8) {  // a big request: the length follows
                std::uint32_t big = 0;
                std::memcpy(&big, p + 4, 4);
                bytes = big * 4u;
            }
            if (bytes < 4 || static_cast<int>(bytes) > length) break;
            Request r;
            r.major = p[0];
            r.minor = p[1];
            if (r.major == XCB_PUT_IMAGE && bytes >= 8) std::memcpy(&r.window, p + 4, 4);
            if (r.major == shapeMajor_ && bytes >= 12) {
                r.kind = p[5];
                std::memcpy(&r.window, p + 8, 4);
                if (r.minor == XCB_SHAPE_COMBINE && bytes >= 20) std::memcpy(&r.source, p + 16, 4);
                for (std::uint32_t at = 16; r.minor == XCB_SHAPE_RECTANGLES && at + 8 <= bytes; at += 8) {
                    xcb_rectangle_t rect;
                    std::memcpy(&rect, p + at, 8);
                    r.rectangles += QRect(rect.x, rect.y, rect.width, rect.height);
                }
            }
            requests_.push_back(r);
            p += bytes;
            length -= static_cast<int>(bytes);
        }
    }

    xcb_connection_t* control_;
    xcb_connection_t* data_;
    std::uint8_t shapeMajor_ = 0;
    std::uint32_t context_ = 0;
    bool recording_ = false;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable started_;
    bool startedOrEnded_ = false;
    bool dataStarted_ = false;
    std::vector<Request> requests_;
};

class PanelX11 : public QtOnOpenbox {
protected:
    // Under a window manager: it frames the panel, as on the user's desktop.
    void SetUp() override {
        QtOnOpenbox::SetUp();
        if (IsSkipped()) return;
        system = std::make_unique<WatchedWindowSystem>(loop, desktop->display());
    }
    void TearDown() override {
        panel.reset();
        system.reset();
        QtOnOpenbox::TearDown();
    }

    // Whether the round trip `cookie` on the desktop's connection comes back within `ms`;
    // false while it is still owed.
    bool answeredWithin(xcb_get_input_focus_cookie_t cookie, int ms) {
        xcb_connection_t* c = desktop->connection();
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (xcb_poll_for_reply(c, cookie.sequence, &reply, &error)) {
                std::free(reply);
                std::free(error);
                return true;
            }
            const qint64 left = ms - clock.elapsed();
            if (left <= 0 || xcb_connection_has_error(c)) return false;
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(left));
        }
    }

    // Stops the window manager at a moment it holds no grab of the server. It grabs the
    // server while it frames a window; stopped inside that grab, it would hold every other
    // client (the cut's own requests included) for good. Once the process is stopped it can
    // start no grab, so two round trips the server answers (the second after any request the
    // window manager sent before it stopped) show it holds none; else it runs on until the
    // server answers, and is stopped again.
    bool stopWindowManagerOutsideAGrab() {
        xcb_connection_t* c = desktop->connection();
        const pid_t wm = desktop->windowManager();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            desktop->kill(wm, SIGSTOP);
            if (!stopped(wm)) return false;
            bool free = true;
            for (int trip = 0; trip < 2 && free; ++trip) {
                const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(c);
                xcb_flush(c);
                if (answeredWithin(cookie, 500)) continue;
                free = false;
                desktop->kill(wm, SIGCONT);
                std::free(xcb_get_input_focus_reply(c, cookie, nullptr));  // once the grab ends
            }
            if (free) return true;
        }
        return false;
    }

    // Whether process `pid` reaches the stopped state ("T" in /proc) within a few seconds.
    static bool stopped(pid_t pid) {
        QElapsedTimer clock;
        clock.start();
        const std::string path = "/proc/" + std::to_string(pid) + "/stat";
        while (clock.elapsed() < 5000) {
            if (FILE* f = std::fopen(path.c_str(), "r")) {
                char state = 0;
                const int read = std::fscanf(f, "%*d (%*[^)]) %c", &state);
                std::fclose(f);
                if (read == 1 && state == 'T') return true;
            }
            std::this_thread::yield();
        }
        return false;
    }

    // The screen's pixels of `r` (root of depth 24: blue, green, red, unused).
    struct Pixels {
        int black = 0;
        int red = 0;
        int white = 0;
    };
    Pixels screen(QRect r) {
        xcb_connection_t* c = desktop->connection();
        auto* image = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, desktop->root(), static_cast<std::int16_t>(r.x()),
                          static_cast<std::int16_t>(r.y()), static_cast<std::uint16_t>(r.width()),
                          static_cast<std::uint16_t>(r.height()), ~0u),
            nullptr);
        Pixels p;
        if (!image) return p;
        const std::uint8_t* data = xcb_get_image_data(image);
        const int n = xcb_get_image_data_length(image) / 4;
        for (int i = 0; i < n; ++i) {
            const int b = data[4 * i], g = data[4 * i + 1], red = data[4 * i + 2];
            p.black += red < 24 && g < 24 && b < 24;
            p.red += red > 230 && g < 24 && b < 24;
            p.white += red > 230 && g > 230 && b > 230;
        }
        std::free(image);
        return p;
    }

    // A white window (its background painted by the server at once) under the panel, which
    // shows its block.
    BlockView* showPanel() {
        PrivateDesktop::WindowPlan below;
        below.frame = {0, 0, 600, 400};
        EXPECT_TRUE(desktop->createWindow(below));
        PlaygroundHitProviders providers;
        panel = std::make_unique<PlaygroundPanel>(*system, providers, Rect{0, 0, 400, 300});
        auto* view = new BlockView(nullptr);
        panel->container()->setHitTargetView(view);
        panel->show();
        EXPECT_TRUE(until([&] { return shows(view->block); })) << "the block never showed";
        return view;
    }
    bool shows(QRect block) { return screen(block).red == block.width() * block.height(); }

    ManualRunLoop loop;
    std::unique_ptr<WatchedWindowSystem> system;
    std::unique_ptr<PlaygroundPanel> panel;
};

// The toolkit's connection, over which the app's window system has the panel's pictures go,
// takes a repaint the size of a walking cat's whole while the server reads nothing: painting
// a frame never waits on the server.
TEST_F(PanelX11, AWalkingCatsRepaintGoesOutWithoutWaitingOnTheServer) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* toolkit = x11 ? x11->connection() : nullptr;
    ASSERT_NE(toolkit, nullptr);
    constexpr std::uint16_t kWidth = 320, kHeight = 280;
    const std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 4, 0x80);
    ASSERT_GE(std::size_t{xcb_get_maximum_request_length(toolkit)} * 4, pixels.size() + 24);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(toolkit)).data;
    const std::uint32_t pixmap = xcb_generate_id(toolkit);
    xcb_create_pixmap(toolkit, screen->root_depth, pixmap, screen->root, kWidth, kHeight);
    const std::uint32_t gc = xcb_generate_id(toolkit);
    xcb_create_gc(toolkit, gc, pixmap, 0, nullptr);
    // The server has read all that went before: it answered a round trip sent after it.
    std::free(xcb_get_input_focus_reply(toolkit, xcb_get_input_focus(toolkit), nullptr));

    const pid_t server = desktop->server();
    desktop->kill(server, SIGSTOP);
    if (!stopped(server)) {
        // Never left stopped: the tests after this one share its desktop.
        desktop->kill(server, SIGCONT);
        FAIL() << "the X server did not stop";
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool sent = false;
    std::thread painting([&] {
        xcb_put_image(toolkit, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, kWidth, kHeight, 0, 0, 0, screen->root_depth,
                      static_cast<std::uint32_t>(pixels.size()), pixels.data());
        xcb_flush(toolkit);
        const std::lock_guard lock(mutex);
        sent = true;
        changed.notify_all();
    });
    bool sentWhileStopped = false;
    {
        std::unique_lock lock(mutex);
        sentWhileStopped = changed.wait_for(lock, std::chrono::seconds(10), [&] { return sent; });
    }
    // Going on, the server reads the rest of a picture still on its way.
    desktop->kill(server, SIGCONT);
    painting.join();
    xcb_free_gc(toolkit, gc);
    xcb_free_pixmap(toolkit, pixmap);
    std::free(xcb_get_input_focus_reply(toolkit, xcb_get_input_focus(toolkit), nullptr));
    EXPECT_FALSE(xcb_connection_has_error(toolkit));
    EXPECT_TRUE(sentWhileStopped) << "the picture waited on the server to read part of it";
}

TEST_F(PanelX11, ARepaintIsCutToBeforeItShowsSoTheBlockLeavesNoBlackBehind) {
    BlockView* view = showPanel();
    if (HasFailure()) return;

    // The block moves across the panel. Around each cut the screen shows the block where
    // it was or where it goes, never the window's cleared (black) pixels: not where the
    // block was (the repaint reached the screen before the cut took that place away), nor
    // where it goes (the cut added that place before the repaint reached the screen).
    int blackAroundCut = 0;
    int looks = 0;
    QRect left, next;
    system->aroundCut = [&] {
        ++looks;
        blackAroundCut += screen(left).black + screen(next).black;
    };
    for (const QRect to : {QRect(120, 60, 30, 20), QRect(200, 150, 30, 20), QRect(60, 200, 30, 20)}) {
        left = view->block;
        next = to;
        view->block = to;
        view->update();
        ASSERT_TRUE(until([&] { return shows(to) && screen(left).white == left.width() * left.height(); }))
            << "the block did not move to " << to.x() << "," << to.y();
    }
    system->aroundCut = nullptr;
    EXPECT_GE(looks, 6);
    EXPECT_EQ(blackAroundCut, 0) << "black pixels showed on the screen around a cut";
}

// The window manager's frame holds the panel and copies the panel's shape only once it hears
// of a change: meanwhile the frame's own (black) background would show where the block has
// just been. Looked at all the time while the block moves a frame's step at a time.
TEST_F(PanelX11, AMovingBlockLeavesNoBlackBehindInTheWindowManagersFrame) {
    BlockView* view = showPanel();
    if (HasFailure()) return;
    // Another window of the app given its hints meanwhile (as the Dock-bounce overlay is).
    PrivateDesktop::WindowPlan other;
    other.map = false;
    const xcb_window_t second = desktop->createWindow(other);
    ASSERT_TRUE(second);
    system->applyPanelHints(second);
    constexpr int kFrames = 60;
    QTimer frames;
    int moves = 0;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        if (moves == kFrames) return;
        ++moves;
        view->block.translate(moves % 20 < 10 ? 6 : -6, moves % 30 < 15 ? 3 : -3);
        view->update();
    });
    frames.start(16);
    int black = 0, looks = 0;
    QElapsedTimer clock;
    clock.start();
    while (moves < kFrames && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        black += screen(view->block.adjusted(-24, -24, 24, 24) & QRect(0, 0, 400, 300)).black;
        ++looks;
    }
    EXPECT_EQ(moves, kFrames);
    EXPECT_GE(looks, kFrames);
    EXPECT_EQ(black, 0) << "black pixels showed beside the moving block in " << looks << " looks";
}

// The window's cut, the frame's copy of it and the pixels the cut changes are one change to
// every other client: between them, a screen read or the window manager's own copy would meet
// the frame still holding what the window has just given up (its background showing there),
// or the window's old pixels where the cut adds a place.
TEST_F(PanelX11, EachCutReachesTheWindowAndItsFrameUnderOneServerGrab) {
    BlockView* view = showPanel();
    if (HasFailure()) return;
    const auto panelWindow = static_cast<std::uint32_t>(panel->winId());
    ServedRequests served(desktop->display(), panelWindow);
    ASSERT_TRUE(served.recording()) << "the X server records no requests";
    for (int i = 1; i <= 5; ++i) {
        const QRect to = view->block.translated(20, 10);
        view->block = to;
        view->update();
        ASSERT_TRUE(until([&] { return shows(to); })) << "the block did not move";
    }
    const std::vector<ServedRequests::Request> requests = served.stop();

    // Each cut of the window, the frame's copy of it and the pixels it changes (what it takes
    // away cleared before it, what it adds drawn after) between a grab and its end.
    int cuts = 0, framed = 0, freeCuts = 0, freeCopies = 0, splitGrabs = 0, uncleared = 0, undrawn = 0;
    bool grabbed = false, frameOwed = false, clearedInGrab = false, drawnAfterCut = false, cutAdds = false,
         cutSeen = false;
    std::optional<QRegion> lastCut;
    for (const auto& r : requests) {
        const bool shape = r.major == served.shapeMajor() && r.kind == XCB_SHAPE_SK_BOUNDING;
        if (r.major == XCB_GRAB_SERVER) {
            grabbed = true;
            clearedInGrab = drawnAfterCut = cutAdds = cutSeen = false;
        } else if (r.major == XCB_UNGRAB_SERVER) {
            splitGrabs += frameOwed;
            undrawn += cutAdds && !drawnAfterCut;
            grabbed = cutAdds = false;
        } else if (r.major == XCB_PUT_IMAGE && r.window == panelWindow && grabbed) {
            (cutSeen ? drawnAfterCut : clearedInGrab) = true;
        } else if (shape && r.minor == XCB_SHAPE_RECTANGLES && r.window == panelWindow) {
            ++cuts;
            freeCuts += !grabbed;
            if (lastCut) {
                uncleared += !lastCut->subtracted(r.rectangles).isEmpty() && !clearedInGrab;
                cutAdds = !r.rectangles.subtracted(*lastCut).isEmpty();
            }
            lastCut = r.rectangles;
            cutSeen = grabbed;
            frameOwed = true;
        } else if (shape && r.minor == XCB_SHAPE_COMBINE && r.source == panelWindow && r.window != panelWindow) {
            ++framed;
            freeCopies += !(grabbed && frameOwed);
            frameOwed = false;
        }
    }
    EXPECT_GE(cuts, 5);
    EXPECT_EQ(framed, cuts) << "a cut reached the window and not its frame";
    EXPECT_EQ(freeCuts, 0) << "cuts sent with the server free, of " << cuts;
    EXPECT_EQ(freeCopies, 0) << "frame copies sent with the server free, or with no cut before them";
    EXPECT_EQ(splitGrabs, 0) << "grabs that ended between a cut and the frame's copy";
    EXPECT_EQ(uncleared, 0) << "cuts that took the block's old place away with its pixels left there";
    EXPECT_EQ(undrawn, 0) << "cuts that added the block's new place with nothing drawn there";
    EXPECT_FALSE(grabbed) << "the server was left grabbed";
}

// The window keeps its last pixels where a cut takes them away, and shows them again the
// moment a later cut adds that place back, before the repaint that follows the cut arrives:
// the cut clears what it takes away. Here the test itself adds the place back, with no
// repaint after it.
TEST_F(PanelX11, APlaceACutTookAwayShowsNoOldPixelsWhenAddedBack) {
    BlockView* view = showPanel();
    if (HasFailure()) return;
    const QRect was = view->block;
    view->block = QRect(200, 150, 30, 20);
    view->update();
    ASSERT_TRUE(until([&] { return shows(view->block) && screen(was).white == was.width() * was.height(); }))
        << "the block did not move";
    xcb_connection_t* c = desktop->connection();
    const auto w = static_cast<xcb_window_t>(panel->winId());
    const xcb_window_t frame = desktop->topLevel(w);
    ASSERT_NE(frame, w) << "the window manager did not frame the panel";
    // The place added back and looked at with the server held: no later cut of the app's,
    // nor the window manager's copy of the shape, comes in between.
    xcb_grab_server(c);
    const xcb_rectangle_t back[2] = {
        {static_cast<std::int16_t>(was.x()), static_cast<std::int16_t>(was.y()), 30, 20}, {200, 150, 30, 20}};
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, w, 0, 0, 2, back);
    xcb_shape_combine(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_BOUNDING, frame, 0, 0, w);
    const Pixels there = screen(was);
    xcb_ungrab_server(c);
    xcb_flush(c);
    EXPECT_EQ(there.red, 0) << "the block's old pixels showed where it was";
    EXPECT_EQ(there.black, was.width() * was.height()) << "the place did not show the window's cleared pixels";
}

// The hints came before the window manager framed the window (a busy window manager frames
// it late, or frames it again): a later cut still shapes the frame itself, so the frame's
// background never waits on the window manager. The window manager is stopped while the
// cut goes out, so only the cut can have shaped the frame.
TEST_F(PanelX11, ACutShapesAFrameMadeAfterTheHints) {
    PrivateDesktop::WindowPlan plan;
    plan.frame = {0, 0, 300, 200};
    plan.map = false;
    const xcb_window_t w = desktop->createWindow(plan);
    ASSERT_TRUE(w);
    system->applyPanelHints(w);  // no frame yet
    xcb_connection_t* c = desktop->connection();
    xcb_map_window(c, w);
    xcb_flush(c);
    ASSERT_TRUE(until([&] { return desktop->topLevel(w) != w && desktop->viewable(w); })) << "never framed";
    const xcb_window_t frame = desktop->topLevel(w);
    loop.advance(1.0);

    ASSERT_GT(desktop->windowManager(), 0);
    ASSERT_TRUE(stopWindowManagerOutsideAGrab()) << "the window manager never stopped with the server free";
    const std::vector<Rect> cut{{10, 10, 40, 30}};
    system->setBoundingRegion(w, cut);
    auto* toolkit = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    std::free(xcb_get_input_focus_reply(toolkit, xcb_get_input_focus(toolkit), nullptr));
    auto* shape = xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, frame, XCB_SHAPE_SK_BOUNDING), nullptr);
    desktop->kill(desktop->windowManager(), SIGCONT);
    ASSERT_TRUE(shape);
    const std::span<const xcb_rectangle_t> rects(xcb_shape_get_rectangles_rectangles(shape),
                                                 static_cast<std::size_t>(xcb_shape_get_rectangles_rectangles_length(shape)));
    int covered = 0;
    for (const auto& r : rects) covered += r.width * r.height;
    std::free(shape);
    EXPECT_EQ(covered, 40 * 30) << "the frame kept the window manager's shape";
}

}  // namespace
}  // namespace nappaw::test
