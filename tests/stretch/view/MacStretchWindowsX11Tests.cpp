// The stretch window on the real X server (LUMARO_TEST_DISPLAY): mapped where it was
// placed, titled, holding the keyboard, and driven by key presses that go through the X
// server (XTest), with the session's guard in virtual time.
#include <QApplication>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <memory>
#include <string>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include "StretchViewFixture.hpp"
#include "stretch/view/MacStretchView.hpp"

namespace nappaw::test {
namespace {

using Phase = MacStretchSession::Phase;

// Keysyms name the symbol, not the key; tap() asks the server's keyboard map for the matching
// keycode.
constexpr xcb_keysym_t kReturnSym = 0xff0d;
constexpr xcb_keysym_t kSpaceSym = 0x0020;

// A connection of its own beside Qt's, so the answers come from the server and not from what Qt
// believes. Replies are allocated by xcb and freed here with free().
class XConnection {
public:
    // xcb_connect returns an object even on failure, so the error has to be asked for. On failure
    // symbols_ stays null and ok() is false; the other methods need ok() to be true.
    explicit XConnection(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(c_) == 0) {
            root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
            symbols_ = xcb_key_symbols_alloc(c_);
        }
    }
    ~XConnection() {
        // The symbol table works through the connection, so it is freed first. The connection is
        // released even if it failed to open.
        if (symbols_) xcb_key_symbols_free(symbols_);
        xcb_disconnect(c_);
    }
    bool ok() const { return symbols_ != nullptr; }

    // XTest input goes to whichever window holds the focus, so the caller must wait for focus
    // first.
    void tap(xcb_keysym_t sym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, sym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_test_fake_input(c_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // xcb buffers requests; this sends both and waits until the server has handled them.
        xcb_aux_sync();
    }

    // The window's client area in root coordinates.
    std::optional<QRect> rootGeometry(xcb_window_t window) {
        auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        if (!g) return std::nullopt;
        // A window manager may put the window inside a frame, and the plain geometry is relative
        // to that parent. Translating the point 0, 0 gives the place on the root.
        auto* t = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr);
        std::optional<QRect> out;
        if (t) out = QRect(t->dst_x, t->dst_y, g->width, g->height);
        std::free(t);
        std::free(g);
        return out;
    }

    std::string utf8Property(xcb_window_t window, const char* name) {
        auto* a = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        auto* u = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 11, "UTF8_STRING"), nullptr);
        std::string out;
        if (a && u) {
            // The length is in units of four bytes, so up to 4096 bytes are read. A property of
            // another type gives an empty value.
            auto* p = xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, a->atom, u->atom, 0, 1024), nullptr);
            if (p) {
                // The value has no closing zero, so its length must be passed.
                out.assign(static_cast<const char*>(xcb_get_property_value(p)),
                           static_cast<std::size_t>(xcb_get_property_value_length(p)));
                std::free(p);
            }
        }
        std::free(a);
        std::free(u);
        return out;
    }

    xcb_window_t focus() {
        auto* f = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const xcb_window_t w = f ? f->focus : XCB_NONE;
        std::free(f);
        return w;
    }

private:
    // Asking for the focus changes nothing but needs a reply, and requests are handled in order,
    // so the reply means that the earlier ones are done.
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_NONE;
    xcb_key_symbols_t* symbols_ = nullptr;
};

class StretchWindowX11 : public StretchViewTest {
protected:
    void SetUp() override {
        StretchViewTest::SetUp();
        // A skip in SetUp keeps the test body from running, so the body can use x without checking
        // it.
        if (!onX) GTEST_SKIP() << "no test X server (LUMARO_TEST_DISPLAY unset)";
        x = std::make_unique<XConnection>(testDisplay());
        if (!x->ok()) GTEST_SKIP() << "cannot reach " << testDisplay();
    }
    // Runs Qt's events (real time, bounded) until pred holds.
    // Handles the X server's events until pred holds or ten seconds have passed (a count of
    // rounds would pass in no time when no event is pending yet).
    static bool until(const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Asked once more, so a condition met by the last round of events still counts.
        return pred();
    }

    std::unique_ptr<XConnection> x;
};

TEST_F(StretchWindowX11, MappedCentredTitledAndDrivenByTheKeyboard) {
    windows().openStretch();
    loop.runPending();
    QWidget* window = windows().stretchWindow();
    ASSERT_NE(window, nullptr);
    auto* view = window->findChild<MacStretchView*>();
    ASSERT_NE(view, nullptr);
    const auto id = static_cast<xcb_window_t>(window->winId());
    // The taps below reach the focused window, so they must wait until the view has the keyboard.
    ASSERT_TRUE(until([&] { return window->isActiveWindow() && QApplication::focusWidget() == view; }));
    EXPECT_EQ(x->rootGeometry(id), QRect(740, 236, 440, 640));
    EXPECT_EQ(x->utf8Property(id, "_NET_WM_NAME"), "一起拉伸");
    EXPECT_EQ(x->focus(), id);

    x->tap(kReturnSym);
    ASSERT_TRUE(until([&] { return *session->phase() == Phase::active; }));
    for (int i = 1; i <= 8; ++i) {
        // The guard runs on virtual time and the key events on real time, so the clock is moved on
        // before each tap.
        loop.advance(0.4);
        x->tap(kSpaceSym);
        // Each press must arrive before the clock moves again; otherwise late presses could reach
        // the session at one virtual moment and be dropped by the guard.
        ASSERT_TRUE(until([&] { return *session->reps() == i; })) << i;
        EXPECT_EQ(view->countText(), QString::asprintf("%d/8", i));
    }
    EXPECT_EQ(*session->phase(), Phase::completed);
    ASSERT_EQ(sets.size(), 1u);

    x->tap(kReturnSym);  // 收垫子
    // The view and window pointers are dangling once this holds.
    ASSERT_TRUE(until([&] { return windows().stretchWindow() == nullptr; }));
    EXPECT_FALSE(world.isPlaygroundHidden());
}

}  // namespace
}  // namespace nappaw::test
