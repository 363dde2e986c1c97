/*
 * Puts a green page window under a red pet window on a private X display and reads slices of the
 * screen, checking colour, size or error. The fixture starts the desktop and the source,
 * pageWithPet lays out the two windows and the regions to read, and read() turns the
 * callback-style capture into a plain result by pumping the run loop. The tests differ in whether
 * the page is redirected by the Composite extension, by whom, and in which windows count as ours.
 * One test sends requests through the capturer in front of the source, and the last needs no
 * desktop at all.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "support/privatedesktop/PumpLoop.hpp"
#include "linux/X11ScreenSliceSource.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "webplay/scan/MacScreenSliceCapturer.hpp"

namespace nappaw {
namespace {

using testing::PrivateDesktop;
using Result = std::expected<LayerImage, ScreenSliceError>;

constexpr std::uint32_t kPageColour = 0x00ff00;  // green page under the pet
constexpr std::uint32_t kPetColour = 0xff0000;   // the red "pet"
// Bytes run blue, green, red, alpha, so 0x00ff00 reads back as {0, 0xff, 0, 0xff} and 0xff0000 as
// {0, 0, 0xff, 0xff}.
constexpr BgraPixel kPagePixel{0, 0xff, 0, 0xff};
constexpr BgraPixel kPetPixel{0, 0, 0xff, 0xff};

bool allPixels(const LayerImage& image, BgraPixel pixel) {
    // An empty image has no pixel that differs, so without this line it would pass for any colour.
    if (image.empty()) return false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != pixel) return false;
    return true;
}

// Counts the reads that reach the real source.
class CountingSource final : public ScreenSliceSource {
public:
    explicit CountingSource(ScreenSliceSource& inner) : inner_(inner) {}
    bool available() const override { return inner_.available(); }
    void capture(ScreenSliceRequest request, Completion completion) override {
        ++reads;
        inner_.capture(std::move(request), std::move(completion));
    }
    int reads = 0;

private:
    // Held by reference: the inner source has to outlive this wrapper.
    ScreenSliceSource& inner_;
};

class X11CaptureFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        desktop = PrivateDesktop::start(PrivateDesktop::Manager::openbox, &why);
        // A skip in SetUp keeps the test body from running, so the tests may use desktop and
        // source without checking them.
        if (!desktop) GTEST_SKIP() << why;
        source = std::make_unique<X11ScreenSliceSource>(loop, desktop->display());
        ASSERT_TRUE(source->available());
    }

    // A managed window filled with colour; its client area where asked (openbox honours it).
    xcb_window_t paintedWindow(Rect frame, std::uint32_t colour, std::optional<std::uint32_t> pid) {
        PrivateDesktop::WindowPlan plan;
        plan.frame = frame;
        plan.pid = pid;
        const xcb_window_t w = desktop->createWindow(plan);
        EXPECT_NE(w, 0u);
        // The server fills the window itself: the new background pixel shows only once the area is
        // cleared, and a width and height of 0 mean up to the window's far edges. The sync follows
        // so that the colour request is not left waiting in this connection's buffer when the
        // source reads over its own.
        xcb_change_window_attributes(desktop->connection(), w, XCB_CW_BACK_PIXEL, &colour);
        xcb_clear_area(desktop->connection(), 0, w, 0, 0, 0, 0);
        desktop->sync();
        return w;
    }

    // Where the window's client area is on the screen.
    PixelRect onScreen(xcb_window_t w) {
        auto* c = desktop->connection();
        // The window's own origin (0, 0) is translated to root coordinates, because its geometry
        // is relative to its parent, which may be a window manager's frame. A missing reply leaves
        // zeros in the rectangle.
        auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, desktop->root(), 0, 0), nullptr);
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        PixelRect r{at ? at->dst_x : 0, at ? at->dst_y : 0, g ? g->width : 0, g ? g->height : 0};
        std::free(at);
        std::free(g);
        return r;
    }

    // Starts one capture and pumps the loop until the completion has filled the local result. If
    // it never arrives, the expectation fails and the caller gets cancelled, a value none of the
    // tests expects.
    Result read(PixelRect region, std::vector<PixelRect> painted, std::vector<std::uint32_t> excluded = {}) {
        std::optional<Result> result;
        ScreenSliceRequest request{region, std::move(excluded), std::move(painted)};
        source->capture(std::move(request), [&](Result r) { result = std::move(r); });
        EXPECT_TRUE(testing::pumpUntil(loop, [&] { return result.has_value(); }));
        return result.value_or(std::unexpected(ScreenSliceError::cancelled));
    }

    // Polls a condition of the server's state for up to ten seconds.
    static bool eventually(const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            ::poll(nullptr, 0, 20);
        }
        return true;
    }

    // Asks the server for the window's off-screen pixmap, which exists only while the window is
    // redirected; an error reply therefore means it is not. The checked request waits for the
    // server's answer, and the pixmap name is released again because only the answer matters.
    bool redirected(xcb_window_t topLevel) {
        auto* c = desktop->connection();
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        auto* error = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, topLevel, pixmap));
        if (error) {
            std::free(error);
            return false;
        }
        xcb_free_pixmap(c, pixmap);
        xcb_flush(c);
        return true;
    }

    // The page, then the pet over its middle: our process's window.
    void pageWithPet(std::optional<std::uint32_t> petPid) {
        page = paintedWindow({100, 100, 500, 400}, kPageColour, 4242);
        pet = paintedWindow({300, 250, 120, 100}, kPetColour, petPid);
        pageArea = onScreen(page);
        petArea = onScreen(pet);
        ASSERT_TRUE(petArea.meets(pageArea));
        // Offset 20 and size 40 x 30 stay inside the 120 x 100 pet, spanning 20..60 across and
        // 20..50 down, so a picture of this region is all pet or all page and never a mix.
        underPet = {petArea.x + 20, petArea.y + 20, 40, 30};
        clearOfPet = {pageArea.x + 10, pageArea.y + 10, 40, 30};
        ASSERT_FALSE(clearOfPet.meets(petArea));
    }

    // Members are destroyed in reverse order, so the source goes before the desktop it reads and
    // the loop it was given.
    ManualRunLoop loop;
    std::unique_ptr<PrivateDesktop> desktop;
    std::unique_ptr<X11ScreenSliceSource> source;
    xcb_window_t page = 0;
    xcb_window_t pet = 0;
    PixelRect pageArea, petArea, underPet, clearOfPet;
};

TEST_F(X11CaptureFixture, RootReadIsRefusedWhileOurPaintedRectangleMeetsTheRegion) {
    // With our own process id on its window, the pet counts as ours without being listed in the
    // request.
    pageWithPet(static_cast<std::uint32_t>(::getpid()));
    // No compositing manager: the page cannot be read on its own.
    const auto refused = read(underPet, {petArea});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), ScreenSliceError::ownPixels);

    const auto clear = read(clearOfPet, {petArea});
    ASSERT_TRUE(clear.has_value());
    EXPECT_EQ(clear->width(), 40);
    EXPECT_EQ(clear->height(), 30);
    EXPECT_TRUE(allPixels(*clear, kPagePixel));

    // The root read really shows what is on screen: without our rectangle it sees the pet.
    const auto unguarded = read(underPet, {});
    ASSERT_TRUE(unguarded.has_value());
    EXPECT_TRUE(allPixels(*unguarded, kPetPixel));
}

TEST_F(X11CaptureFixture, RedirectedWindowUnderThePetIsReadWithoutThePet) {
    pageWithPet(static_cast<std::uint32_t>(::getpid()));
    // Redirection is asked for on the top-level window that holds the page, since that is the one
    // with a pixmap of its own. It lasts as long as the desktop's connection, which made the
    // request.
    const xcb_window_t frame = desktop->topLevel(page);
    xcb_composite_redirect_window(desktop->connection(), frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    desktop->sync();
    ASSERT_TRUE(redirected(frame));

    const auto picture = read(underPet, {petArea});
    ASSERT_TRUE(picture.has_value()) << static_cast<int>(picture.error());
    EXPECT_EQ(picture->width(), 40);
    EXPECT_EQ(picture->height(), 30);
    EXPECT_TRUE(allPixels(*picture, kPagePixel));
}

TEST_F(X11CaptureFixture, OnlyTheListedWindowsAreLeftOut) {
    pageWithPet(std::nullopt);  // the pet says no process: only the list can name it
    const xcb_window_t frame = desktop->topLevel(page);
    xcb_composite_redirect_window(desktop->connection(), frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    desktop->sync();

    // The page is redirected here too, so once the list rules out the pet, the page's own pixmap
    // can supply the pixels.
    const auto listed = read(underPet, {petArea}, {pet});
    ASSERT_TRUE(listed.has_value());
    EXPECT_TRUE(allPixels(*listed, kPagePixel));

    // Not listed and not ours: the pet's window is the window under the region; it is not
    // redirected, so only the root could be read, and our rectangle is there.
    const auto unlisted = read(underPet, {petArea}, {12345});
    ASSERT_FALSE(unlisted.has_value());
    EXPECT_EQ(unlisted.error(), ScreenSliceError::ownPixels);
}

TEST_F(X11CaptureFixture, UnderACompositingManagerThePageIsReadWithoutThePet) {
    if (std::system("command -v xcompmgr >/dev/null 2>&1") != 0) GTEST_SKIP() << "xcompmgr is not installed";
    pageWithPet(static_cast<std::uint32_t>(::getpid()));
    desktop->spawn({"xcompmgr"});
    const xcb_window_t frame = desktop->topLevel(page);
    // The manager starts as a separate process and redirects windows in its own time; reading
    // before that would end in the ownPixels refusal.
    ASSERT_TRUE(eventually([&] { return redirected(frame); })) << "xcompmgr did not redirect the windows";

    const auto picture = read(underPet, {petArea});
    ASSERT_TRUE(picture.has_value()) << static_cast<int>(picture.error());
    EXPECT_TRUE(allPixels(*picture, kPagePixel));
}

TEST_F(X11CaptureFixture, RectanglesOutsideTheLimitsAreRefusedUnread) {
    pageWithPet(static_cast<std::uint32_t>(::getpid()));
    CountingSource counting(*source);
    MacScreenSliceCapturer::Providers providers;
    providers.displays = [] { return std::vector<SliceDisplay>{{Rect{0, 0, 1280, 800}, Point{0, 0}, 1}}; };
    providers.ownPaintedRects = [&] {
        return std::vector<Rect>{Rect(petArea.x, petArea.y, petArea.width, petArea.height)};
    };
    MacScreenSliceCapturer capturer(loop, counting, std::move(providers));

    auto capture = [&](Rect rect) {
        // The outer optional says whether the callback has run, the inner one whether it brought a
        // picture, so a refusal is told apart from no answer yet.
        std::optional<std::optional<LayerImage>> out;
        capturer.captureSlice(rect, {}, [&](std::optional<LayerImage> picture) { out = std::move(picture); });
        EXPECT_TRUE(testing::pumpUntil(loop, [&] { return out.has_value(); }));
        return out.value_or(std::nullopt);
    };
    const double px = pageArea.x + 10;
    const double py = pageArea.y + 10;
    // Each of the three requests has one side out of bounds (641 wide, 7 wide, 321 high) and 100
    // for the other, so a refusal can be traced to that side.
    EXPECT_FALSE(capture({px, py, 641, 100}).has_value());
    EXPECT_FALSE(capture({px, py, 7, 100}).has_value());
    EXPECT_FALSE(capture({px, py, 100, 321}).has_value());
    // Still zero: the capturer turned the requests down itself, without asking the source.
    EXPECT_EQ(counting.reads, 0);

    const auto picture = capture({px, py, 40, 30});
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(counting.reads, 1);
    EXPECT_TRUE(allPixels(*picture, kPagePixel));
    // Under the pet with no compositing manager: refused.
    EXPECT_FALSE(capture({petArea.x + 10.0, petArea.y + 10.0, 40, 30}).has_value());
}

TEST_F(X11CaptureFixture, SourceRefusesRegionsItCannotRead) {
    // In turn: no width, wholly off the screen, and far too large although its corner is on the
    // screen.
    const PixelRect cases[] = {{0, 0, 0, 10}, {2000, 2000, 40, 30}, {0, 0, 4096, 4096}};
    for (const auto& region : cases) {
        const auto result = read(region, {});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), ScreenSliceError::badRegion);
    }
    // A region past the edge is read as far as the screen goes.
    const auto edge = read({1260, 790, 40, 30}, {});
    ASSERT_TRUE(edge.has_value());
    // On the 1280 x 800 screen, 1260 + 40 is cut at 1280 and leaves 20 columns; 790 + 30 is cut at
    // 800 and leaves 10 rows.
    EXPECT_EQ(edge->width(), 20);
    EXPECT_EQ(edge->height(), 10);
}

TEST(X11CaptureWithoutDisplayTests, NoDisplayIsUnavailable) {
    ManualRunLoop loop;
    X11ScreenSliceSource source(loop, ":65000");
    EXPECT_FALSE(source.available());
    std::optional<Result> result;
    // A source without a display still has to complete the request with an error, or a caller
    // would wait forever.
    source.capture({{0, 0, 10, 10}, {}, {}}, [&](Result r) { result = std::move(r); });
    loop.runPending();
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(), ScreenSliceError::unavailable);
}

}  // namespace
}  // namespace nappaw
