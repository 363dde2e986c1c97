// The tray icon through Qt's system-tray fallback: the test owns the tray selection on the
// display and docks the icon's window the way a panel does; a click on the icon opens the
// popover under it, with the icon's place on screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "linux/QtStatusItem.hpp"
#include "menubar/icon/MacMenuBarExtra.hpp"
#include "menubar/icon/view/QtMenuBarIconRenderer.hpp"
#include "platform/fake/FakeColorScheme.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "linux/tray/TraySession.hpp"

namespace nappaw {
namespace {

constexpr int kTrayX = 1000;  // on screen for a private 1280 px wide server too
constexpr int kSlotX = 10;
constexpr int kSlotY = 8;
constexpr std::uint32_t kRequestDock = 0;

class RecordingPopover final : public MenuBarPopover {
public:
    bool isShown() const override { return shown; }
    void show(const StatusItemActivation& where) override {
        shown = true;
        last = where;
    }
    void close() override { shown = false; }
    bool shown = false;
    StatusItemActivation last;
};

// A panel's tray: owns _NET_SYSTEM_TRAY_S<n> and reparents docking icons into its window.
class TestTrayManager {
public:
    explicit TestTrayManager(const std::string& display) {
        c_ = xcb_connect(display.c_str(), &screenNumber_);
        if (xcb_connection_has_error(c_)) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < screenNumber_; ++i) xcb_screen_next(&it);
        root_ = it.data->root;
        window_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {it.data->white_pixel,
                                        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root_, kTrayX, 0, 200, 40, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                          values);
        xcb_map_window(c_, window_);
        const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber_));
        opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
        xcb_set_selection_owner(c_, window_, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = root_;
        manager.type = atom("MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = window_;
        xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&manager));
        xcb_flush(c_);
        ok_ = true;
    }
    ~TestTrayManager() {
        if (c_) xcb_disconnect(c_);
    }

    bool ok() const { return ok_; }

    // The panel's colours, as a tray tells its icons: foreground (the text colour) first,
    // then error, warning and success, 16 bits a channel.
    void setColors(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
        const std::uint32_t values[12] = {r, g, b, 0xffff, 0, 0, 0xffff, 0xffff, 0, 0, 0xffff, 0};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL,
                            32, 12, values);
        // A round trip: the server has stored the colours before the icon's own connection
        // reads them (a flush alone only sends the change, which the server may take after
        // the other connection's read).
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

    // Docks every icon that asks (Qt asks again with a new window when it sees the tray
    // manager arrive); true once one is docked.
    bool poll() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == opcode_ && message->data.data32[1] == kRequestDock) {
                    icon_ = message->data.data32[2];
                    // Embedded at the corner, then laid out into its slot, as panels do.
                    xcb_reparent_window(c_, icon_, window_, 0, 0);
                    const std::uint32_t slot[] = {kSlotX, kSlotY, 22, 22};
                    xcb_configure_window(c_, icon_,
                                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                             XCB_CONFIG_WINDOW_HEIGHT,
                                         slot);
                    xcb_map_window(c_, icon_);
                    xcb_flush(c_);
                }
            }
            std::free(event);
        }
        return icon_ != 0;
    }

    void click(int x, int y) {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(x),
                            static_cast<std::int16_t>(y), 0);
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
    }

private:
    xcb_atom_t atom(const std::string& name) {
        auto cookie = xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c_, cookie, nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return value;
    }

    xcb_connection_t* c_ = nullptr;
    int screenNumber_ = 0;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
    xcb_window_t icon_ = 0;
    xcb_atom_t opcode_ = 0;
    bool ok_ = false;
};

bool xembedSpinUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(TrayXembed, DockedIconOpensThePopoverUnderItself) {
    if (tray_testing::displayName().empty()) GTEST_SKIP() << "no X server";
    TestTrayManager tray(tray_testing::displayName());
    ASSERT_TRUE(tray.ok());

    QtStatusItem item;
    ASSERT_TRUE(item.available());
    QtMenuBarIconRenderer renderer;
    FakeColorScheme scheme;
    RecordingPopover popover;
    ManualRunLoop clock;
    MacMenuBarExtra extra(item, renderer, scheme, popover, clock);
    extra.show({"● 团子", true, false});
    ASSERT_TRUE(xembedSpinUntil([&] { return tray.poll(); }));
    ASSERT_TRUE(xembedSpinUntil([&] {
        tray.poll();
        const auto g = item.iconGeometry();
        return g && g->minX() == kTrayX + kSlotX && g->minY() == kSlotY;
    })) << (item.iconGeometry() ? std::to_string(item.iconGeometry()->minX()) + "," +
                                      std::to_string(item.iconGeometry()->minY()) + " " +
                                      std::to_string(item.iconGeometry()->width())
                                : std::string("none"));

    tray.click(kTrayX + kSlotX + 11, kSlotY + 11);
    ASSERT_TRUE(xembedSpinUntil([&] { return tray.poll() && popover.shown; }));
    ASSERT_TRUE(popover.last.iconGeometry.has_value());
    EXPECT_EQ(popover.last.iconGeometry->minX(), kTrayX + kSlotX);
    EXPECT_EQ(popover.last.iconGeometry->minY(), kSlotY);
}

// The panel's text colour tells its background: light text on a dark panel gives a white
// head though the desktop's scheme is light, dark text a black one; no colours, no answer.
TEST(TrayXembed, ThePanelsTextColourChoosesTheHeadsInk) {
    if (tray_testing::displayName().empty()) GTEST_SKIP() << "no X server";
    TestTrayManager tray(tray_testing::displayName());
    ASSERT_TRUE(tray.ok());
    QtStatusItem item;
    ASSERT_TRUE(item.available());
    EXPECT_EQ(item.panelIsDark(), std::nullopt);
    tray.setColors(0xeeee, 0xeeee, 0xeeee);
    EXPECT_EQ(item.panelIsDark(), std::optional<bool>(true));
    tray.setColors(0x1111, 0x1111, 0x2222);
    EXPECT_EQ(item.panelIsDark(), std::optional<bool>(false));
}

}  // namespace
}  // namespace nappaw
