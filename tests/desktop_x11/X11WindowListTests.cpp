// The window list against real windows managed by openbox on a private Xvfb.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "desktop_x11/PrivateDesktop.hpp"
#include "linux/X11WindowList.hpp"

using namespace nappaw;
using nappaw::testing::PrivateDesktop;

namespace {

// The tests create real X11 windows on a private desktop, let the window manager stack and frame
// them, and compare what X11WindowList reports with the ids and properties they set. A list comes
// back as an optional: no value means that no list could be made, which differs from a list
// without entries. This helper turns both into an empty vector, so tests that depend on the
// difference check the optional itself. Changes made through the window manager take effect later,
// so the tests wait for the new state before they read the list.
std::vector<DesktopWindowId> ids(const std::optional<std::vector<DesktopWindow>>& list) {
    std::vector<DesktopWindowId> out;
    if (list)
        for (const auto& w : *list) out.push_back(w.id);
    return out;
}

// The pointer refers into the caller's vector, so the list must outlive it. On a temporary list
// the result can be compared with nullptr in the same expression, but must not be kept.
const DesktopWindow* find(const std::optional<std::vector<DesktopWindow>>& list, DesktopWindowId id) {
    if (!list) return nullptr;
    for (const auto& w : *list)
        if (w.id == id) return &w;
    return nullptr;
}

class X11WindowListTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        desktop = PrivateDesktop::start(PrivateDesktop::Manager::openbox, &why);
        // A skip in SetUp also skips the test body, so the bodies can use desktop without a null
        // check. A machine that cannot start the private desktop reports the reason instead of a
        // failure.
        if (!desktop) GTEST_SKIP() << why;
    }
    std::unique_ptr<PrivateDesktop> desktop;
};

}  // namespace

TEST_F(X11WindowListTest, BelowAndAboveFollowTheStackingOrderWithFramesAndDescriptions) {
    PrivateDesktop::WindowPlan a;
    a.frame = {50, 60, 300, 200};
    a.pid = 4242;
    a.instance = "alpha";
    a.className = "Alpha";
    a.title = "小猫 window";
    // Opacity is a 32-bit fraction of 0xFFFFFFFF, so 0x7FFFFFFF is just under one half; that is
    // why alpha is compared with a tolerance below. Window b sets no opacity and reads exactly
    // 1.0.
    a.opacity = 0x7FFFFFFF;
    const auto wa = desktop->createWindow(a);
    PrivateDesktop::WindowPlan b;
    b.frame = {400, 100, 250, 180};
    b.pid = 4343;
    const auto wb = desktop->createWindow(b);
    const auto panel = desktop->createWindow({});
    const auto wc = desktop->createWindow({});
    ASSERT_TRUE(wa && wb && panel && wc);
    // Openbox raises each new window: a, b, panel, c from the bottom.

    X11WindowList list(desktop->display());
    ASSERT_TRUE(list.available());
    const auto below = list.windowsBelow(panel, {});
    // The comparison is ordered: the lowest window comes first, and the panel itself is in neither
    // list.
    EXPECT_EQ(ids(below), (std::vector<DesktopWindowId>{wa, wb}));
    EXPECT_EQ(ids(list.windowsAbove(panel, {})), (std::vector<DesktopWindowId>{wc}));

    const DesktopWindow* alpha = find(below, wa);
    ASSERT_NE(alpha, nullptr);
    // The owner's name comes from the class "Alpha", not from the instance "alpha"; the two differ
    // in case so that a mix-up would show.
    EXPECT_EQ(alpha->ownerName, "Alpha");
    EXPECT_EQ(alpha->windowName, "小猫 window");
    EXPECT_EQ(alpha->ownerPID, 4242);
    EXPECT_EQ(alpha->layer, window_layer::kNormal);
    EXPECT_TRUE(alpha->isOnscreen);
    EXPECT_NEAR(alpha->alpha, 0.5, 1e-6);
    EXPECT_EQ(find(below, wb)->alpha, 1.0);

    // The bounds are the frame openbox put around the client, in root coordinates.
    const xcb_window_t frame = desktop->topLevel(wa);
    // Openbox reparents the client into a frame window. If both ids were equal, the geometry below
    // would be the client's own and would prove nothing about the frame.
    ASSERT_NE(frame, wa);
    auto* g = xcb_get_geometry_reply(desktop->connection(), xcb_get_geometry(desktop->connection(), frame), nullptr);
    ASSERT_NE(g, nullptr);
    // X reports the position relative to the parent, which for a top-level window is the root, and
    // the size without the border. Hence the border is added twice to each dimension.
    EXPECT_EQ(alpha->bounds, Rect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width));
    // xcb hands over replies as malloc'ed memory that the caller frees.
    std::free(g);
    EXPECT_GT(alpha->bounds.height(), 200);  // the title bar is part of it

    // Own windows are left out when asked.
    WindowListOptions notOwn;
    notOwn.excludeOwnerPID = 4242;
    // Window a has pid 4242 and drops out; b with 4343 stays.
    EXPECT_EQ(ids(list.windowsBelow(panel, notOwn)), (std::vector<DesktopWindowId>{wb}));
}

TEST_F(X11WindowListTest, AMinimisedWindowIsNotOnScreen) {
    const auto w = desktop->createWindow({});
    const auto panel = desktop->createWindow({});
    ASSERT_TRUE(w && panel);
    X11WindowList list(desktop->display());

    // ICCCM iconify request: WM_CHANGE_STATE with IconicState.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = w;
    message.type = desktop->atom("WM_CHANGE_STATE");
    message.data.data32[0] = 3;
    // The event goes to the root window with the substructure masks, because the window manager
    // listens there; sent to the window itself it would not reach the manager as a request.
    xcb_send_event(desktop->connection(), 0, desktop->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    const xcb_atom_t hidden = desktop->atom("_NET_WM_STATE_HIDDEN");
    // The manager handles the request in its own time, and the hidden state and the unmapping are
    // separate changes. Waiting for both keeps the list from being read halfway through.
    ASSERT_TRUE(desktop->waitFor([&] {
        const auto states = desktop->atomList(w, "_NET_WM_STATE");
        return std::ranges::find(states, hidden) != states.end() && !desktop->viewable(w);
    }));

    EXPECT_TRUE(ids(list.windowsBelow(panel, {})).empty());
    WindowListOptions all;
    all.onscreenOnly = false;
    // With the on-screen filter off the same window comes back, marked as off screen. This also
    // shows that the empty result above came from the filter and not from a missing list.
    const auto everything = list.windowsBelow(panel, all);
    ASSERT_EQ(ids(everything), (std::vector<DesktopWindowId>{w}));
    EXPECT_FALSE(everything->front().isOnscreen);
}

// One window type and the record expected for it. The last field tells whether the window is still
// found under the default options, which drop the desktop window but keep the dock.
struct KindCase {
    const char* type;
    DesktopWindowKind kind;
    int layer;
    const char* owner;
    bool listedWithoutDesktopElements;
};

// GoogleTest finds PrintTo through the parameter's namespace, so it has to stay beside KindCase;
// it names the case in failure messages.
void PrintTo(const KindCase& c, std::ostream* os) { *os << (*c.type ? c.type : "untyped"); }


class X11WindowKindTest : public X11WindowListTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(X11WindowKindTest, TheTypeGivesKindLayerAndOwner) {
    const KindCase& c = GetParam();
    PrivateDesktop::WindowPlan plan;
    plan.type = c.type;
    // The class is the same for each type, so the table shows where it is overridden: dock,
    // notification and desktop windows get a fixed owner name, the others keep "Other".
    plan.className = "Other";
    const auto w = desktop->createWindow(plan);
    ASSERT_TRUE(w);
    X11WindowList list(desktop->display());

    // Both filters are off, so that the desktop window is found here too and its record can be
    // checked.
    const auto everything = list.windows({.onscreenOnly = false, .excludeDesktopElements = false, .excludeOwnerPID = {}});
    const DesktopWindow* record = find(everything, w);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, c.kind);
    EXPECT_EQ(record->layer, c.layer);
    EXPECT_EQ(record->ownerName, c.owner);
    EXPECT_EQ(find(list.windows({}), w) != nullptr, c.listedWithoutDesktopElements);
}

INSTANTIATE_TEST_SUITE_P(
    Types, X11WindowKindTest,
    ::testing::Values(
        KindCase{"", DesktopWindowKind::normal, window_layer::kNormal, "Other", true},
        KindCase{"_NET_WM_WINDOW_TYPE_DIALOG", DesktopWindowKind::dialog, window_layer::kNormal, "Other", true},
        KindCase{"_NET_WM_WINDOW_TYPE_UTILITY", DesktopWindowKind::utility, window_layer::kFloating, "Other", true},
        KindCase{"_NET_WM_WINDOW_TYPE_DOCK", DesktopWindowKind::dock, window_layer::kDock, "Dock", true},
        KindCase{"_NET_WM_WINDOW_TYPE_NOTIFICATION", DesktopWindowKind::notification, window_layer::kNotification,
                 "Notification Center", true},
        KindCase{"_NET_WM_WINDOW_TYPE_DESKTOP", DesktopWindowKind::desktop, window_layer::kDesktop, "Wallpaper",
                 false}));

// One raw property to set on a window, and the title, pid and alpha to read back. A case touches a
// single property, so the other expected values are the defaults, such as pid 0 and alpha 1.0.
struct HostileCase {
    const char* name;
    const char* property;
    const char* type;
    int format;
    std::string bytes;
    const char* expectedTitle;
    std::int32_t expectedPID;
    double expectedAlpha;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }


class X11WindowHostileTest : public X11WindowListTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(X11WindowHostileTest, OddPropertiesReadAsDefaults) {
    const HostileCase& c = GetParam();
    PrivateDesktop::WindowPlan plan;
    // The window stays unmapped until the property is set, so the window manager and the list meet
    // the odd value from the start instead of racing with it.
    plan.map = false;
    const auto w = desktop->createWindow(plan);
    // X counts property items, not bytes: two 32-bit pids are 8 bytes, and 8 / (32 / 8) = 2 items.
    const std::uint32_t count = static_cast<std::uint32_t>(c.bytes.size() / (c.format / 8));
    desktop->setProperty(w, c.property, c.type, c.format, c.bytes.data(), count);
    xcb_map_window(desktop->connection(), w);
    // Mapping is asynchronous and goes through the window manager. The window must be both in the
    // client list and viewable, or the default options could still leave it out.
    ASSERT_TRUE(desktop->waitFor([&] {
        const auto l = desktop->clientList();
        return std::ranges::find(l, w) != l.end() && desktop->viewable(w);
    }));
    X11WindowList list(desktop->display());
    const auto all = list.windows({});
    const DesktopWindow* record = find(all, w);
    ASSERT_NE(record, nullptr) << c.name;
    EXPECT_EQ(record->windowName, c.expectedTitle) << c.name;
    EXPECT_EQ(record->ownerPID, c.expectedPID) << c.name;
    EXPECT_EQ(record->alpha, c.expectedAlpha) << c.name;
}

// Copies the number as it lies in memory, because xcb takes 32-bit property items in the client's
// own byte order.
std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

// In the broken title, 0xFF and the unfinished 0xC3 each become one replacement character, EF BF
// BD. The Latin-1 byte E9 is converted to C3 A9. The title with a NUL passes its length of 9, as
// the string would otherwise end at "ok". The pid 0x80000000 is one more than a signed 32-bit
// number can hold. The transparent case guards the opposite mistake: an opacity of 0 is a valid
// value and must not be taken for a missing one, which would read as 1.0.
INSTANTIATE_TEST_SUITE_P(
    Properties, X11WindowHostileTest,
    ::testing::Values(
        HostileCase{"broken UTF-8", "_NET_WM_NAME", "UTF8_STRING", 8, "a\xff\xc3", "a\xEF\xBF\xBD\xEF\xBF\xBD", 0, 1.0},
        HostileCase{"over-long title", "_NET_WM_NAME", "UTF8_STRING", 8, std::string(5000, 'x'), "", 0, 1.0},
        HostileCase{"Latin-1 WM_NAME", "WM_NAME", "STRING", 8, "caf\xe9", "caf\xC3\xA9", 0, 1.0},
        HostileCase{"title with NUL", "_NET_WM_NAME", "UTF8_STRING", 8, std::string("ok\0hidden", 9), "ok", 0, 1.0},
        HostileCase{"pid as text", "_NET_WM_PID", "STRING", 8, "1234", "", 0, 1.0},
        HostileCase{"pid out of range", "_NET_WM_PID", "CARDINAL", 32, le32(0x80000000u), "", 0, 1.0},
        HostileCase{"two pids", "_NET_WM_PID", "CARDINAL", 32, le32(5) + le32(6), "", 0, 1.0},
        HostileCase{"opacity of format 16", "_NET_WM_WINDOW_OPACITY", "CARDINAL", 16, "\x01\x00", "", 0, 1.0},
        HostileCase{"transparent", "_NET_WM_WINDOW_OPACITY", "CARDINAL", 32, le32(0), "", 0, 0.0}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest accepts letters, digits and underscores in these names, so "broken UTF-8"
        // becomes "broken_UTF_8". Names must stay distinct after this. The cast is needed because
        // isalnum is undefined for negative char values.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(X11WindowList, WithoutAWindowManagerThereIsNoList) {
    std::string why;
    auto desktop = PrivateDesktop::start(PrivateDesktop::Manager::none, &why);
    if (!desktop) GTEST_SKIP() << why;
    const auto w = desktop->createWindow({});
    X11WindowList list(desktop->display());
    // The connection works, so available() is true; what is missing is the list, even for a window
    // that does exist.
    EXPECT_TRUE(list.available());
    EXPECT_FALSE(list.windows({}));
    EXPECT_FALSE(list.windowsBelow(w, {}));
}

TEST_F(X11WindowListTest, AnUnknownReferenceWindowGivesNoList) {
    const auto w = desktop->createWindow({});
    ASSERT_TRUE(w);
    X11WindowList list(desktop->display());
    // Shows that the list itself works here, so the two failures below are due to the reference
    // windows: an id that is not in the list, and the root, which is not a managed client.
    EXPECT_TRUE(list.windows({}));
    EXPECT_FALSE(list.windowsBelow(0x1234567, {}));
    EXPECT_FALSE(list.windowsAbove(desktop->root(), {}));
}

TEST(X11WindowList, UnavailableWithoutADisplay) {
    // Constructing on a display that cannot be opened does not fail; the object reports itself
    // unavailable and gives no list.
    X11WindowList list(":98765");
    EXPECT_FALSE(list.available());
    EXPECT_FALSE(list.windows({}));
}
