// lumaro_test_window, the other program's window the end-to-end tests place around the pet,
// driven over its protocol on a private desktop with openbox: it reports where it is and
// the clicks it gets, and moves, resizes, minimises, comes back, goes full screen and
// closes when told. Every wait is on a condition.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "e2e/DesktopChecks.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/LumaroTestWindow.hpp"

using namespace nappaw;
using namespace nappaw::e2e;
using nappaw::testing::PrivateDesktop;

namespace {

// The private desktop's screen (PrivateDesktop's Xvfb).
constexpr int kTestWindowScreenWidth = 1280;
constexpr int kTestWindowScreenHeight = 800;

// SetUp brings up the desktop first, then the window on its display, and the test body runs only
// once that window has an id and is viewable. A desktop that cannot start skips the test with the
// reason in why; a window that fails to start or show fails it.
class TestWindowProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        desktop = PrivateDesktop::start(PrivateDesktop::Manager::openbox, &why);
        if (!desktop) GTEST_SKIP() << why;
        window = std::make_unique<LumaroTestWindow>(desktop->display(), QRect(200, 150, 300, 200));
        ASSERT_TRUE(window->started());
        ASSERT_TRUE(until([&] { return window->window() != 0 && desktop->viewable(window->window()); }))
            << window->transcript();
    }

    bool until(const std::function<bool()>& pred) { return waitUntil(*desktop, pred, kActSeconds); }
    // Asks the desktop's client list, not the window's own reports, so a close can be confirmed
    // from both sides.
    bool listed() {
        const auto clients = desktop->clientList();
        return std::ranges::count(clients, window->window()) > 0;
    }

    // Declared before window, so it is destroyed after it: the window's display outlives the
    // window.
    std::unique_ptr<PrivateDesktop> desktop;
    std::unique_ptr<LumaroTestWindow> window;
};

TEST_F(TestWindowProtocol, ReportsClicksAndObeysEveryCommand) {
    EXPECT_TRUE(until([&] { return window->geometry() == QRect(200, 150, 300, 200); })) << window->transcript();

    // The point lies inside the window, 60 right of and 60 below its corner at (200, 150). The
    // expected position is (260, 210), not (60, 60), because clicks are reported in root
    // coordinates.
    desktop->click(260, 210, 3);
    ASSERT_TRUE(until([&] { return window->clicks().size() == 1; })) << window->transcript();
    EXPECT_EQ(window->clicks()[0].button, 3);
    EXPECT_EQ(window->clicks()[0].root, QPoint(260, 210));

    // Only the corner is compared here and only the size after the resize, so each wait depends on
    // its own command alone.
    window->move({420, 300});
    EXPECT_TRUE(until([&] { return window->geometry() && window->geometry()->topLeft() == QPoint(420, 300); }))
        << window->transcript();
    window->resize(250, 180);
    EXPECT_TRUE(until([&] { return window->geometry() && window->geometry()->size() == QSize(250, 180); }))
        << window->transcript();

    // The reported state and the desktop's view of the window must both change before the next
    // command goes out.
    window->minimize();
    EXPECT_TRUE(until([&] { return window->state() == "minimized" && !desktop->viewable(window->window()); }))
        << window->transcript();
    window->restore();
    EXPECT_TRUE(until([&] { return window->state() == "normal" && desktop->viewable(window->window()); }))
        << window->transcript();

    window->fullscreen();
    EXPECT_TRUE(until([&] {
        return window->state() == "fullscreen" &&
               window->geometry() == QRect(0, 0, kTestWindowScreenWidth, kTestWindowScreenHeight);
    })) << window->transcript();

    // An unknown command must be answered with an error naming it, and the close below then shows
    // that the window still obeys.
    window->send("wobble");
    EXPECT_TRUE(until([&] { return window->transcript().find("error wobble") != std::string::npos; }))
        << window->transcript();

    window->close();
    EXPECT_TRUE(until([&] { return window->closed() && !listed(); })) << window->transcript();
}

}  // namespace
