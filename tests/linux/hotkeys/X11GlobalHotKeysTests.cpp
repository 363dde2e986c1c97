// The real X11 backend against a private X server (scripts/test starts Xvfb and names it
// in LUMARO_TEST_DISPLAY); synthetic key presses go through the XTest extension.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include "characters/MacGlobalHotKey.hpp"
#include "linux/X11GlobalHotKeys.hpp"
#include "platform/fake/ManualRunLoop.hpp"

using namespace nappaw;

namespace {

// An unset variable becomes an empty string, which the test takes as its cue to skip; building a
// std::string from the null pointer itself would be undefined.
std::string testDisplay() {
    const char* d = std::getenv("LUMARO_TEST_DISPLAY");
    return d ? d : "";
}

// A second client of the same X server, with a connection of its own, so its key presses reach the
// backend by way of the server.
class XTestKeyboard {
public:
    explicit XTestKeyboard(const std::string& display) {
        c_ = xcb_connect(display.c_str(), nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        symbols_ = xcb_key_symbols_alloc(c_);
    }
    ~XTestKeyboard() {
        // The symbol table was allocated from the connection, so it goes first.
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(c_);
    }
    // Presses in the order given and releases in reverse, so modifiers listed first are down for
    // the whole stroke of the last key: Control, Alt, X go down, then X, Alt, Control come up.
    void chord(std::initializer_list<xcb_keysym_t> keysyms) {
        std::vector<xcb_keycode_t> codes;
        for (auto sym : keysyms) {
            xcb_keycode_t* list = xcb_key_symbols_get_keycode(symbols_, sym);
            // The library allocates the list and the caller frees it. Only the first keycode is
            // used; a keysym without one becomes 0.
            codes.push_back(list ? list[0] : 0);
            std::free(list);
        }
        for (auto code : codes) xcb_test_fake_input(c_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, root_, 0, 0, 0);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            xcb_test_fake_input(c_, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, root_, 0, 0, 0);
        xcb_aux_sync();
    }

private:
    // Waiting for the reply to a harmless request flushes the queued fake input and returns only
    // after the server has handled it.
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_key_symbols_t* symbols_;
};

constexpr xcb_keysym_t kControlL = 0xffe3, kAltL = 0xffe9, kX = 0x0078, kEscape = 0xff1b;

}  // namespace

TEST(X11GlobalHotKeys, ControlAltXReachesTheAction) {
    const std::string display = testDisplay();
    if (display.empty()) GTEST_SKIP() << "no test X server (LUMARO_TEST_DISPLAY unset; scripts/test starts one)";

    ManualRunLoop loop;
    X11GlobalHotKeys backend(loop, display);
    ASSERT_TRUE(backend.available());
    MacGlobalHotKeyRegistry registry(backend, loop);
    int passThrough = 0, escape = 0;
    auto key = MacGlobalHotKey::make(registry, hotkey::kKeyCodeX, hotkey::kControl | hotkey::kOption,
                                     [&] { ++passThrough; });
    auto esc = MacGlobalHotKey::make(registry, hotkey::kKeyCodeEscape, 0, [&] { ++escape; });
    ASSERT_TRUE(key);
    ASSERT_TRUE(esc);

    XTestKeyboard keyboard(display);
    keyboard.chord({kControlL, kAltL, kX});
    // Up to 50 waits of 0.1 seconds, about five in all, ending as soon as the action has run.
    for (int i = 0; i < 50 && passThrough == 0; ++i) {
        loop.waitForPost(0.1);
        loop.runPending();
    }
    EXPECT_EQ(passThrough, 1);
    EXPECT_EQ(escape, 0);

    keyboard.chord({kX});  // without the modifiers: not the shortcut
    keyboard.chord({kEscape});
    for (int i = 0; i < 50 && escape == 0; ++i) {
        loop.waitForPost(0.1);
        loop.runPending();
    }
    EXPECT_EQ(escape, 1);
    // Escape was sent after the bare X, so its arrival ends the wait for both: a count still at 1
    // means X alone did not fire.
    EXPECT_EQ(passThrough, 1);
}

TEST(X11GlobalHotKeys, UnavailableWithoutADisplay) {
    ManualRunLoop loop;
    X11GlobalHotKeys backend(loop, ":98765");
    EXPECT_FALSE(backend.available());
    EXPECT_FALSE(backend.registerHotKey(hotkey::kKeyCodeX, hotkey::kControl, {1, 1}));
}
