// The window list against real windows managed by openbox on a private Xvfb.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <thread>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "linux/X11WindowList.hpp"
#include "platform/fake/ManualRunLoop.hpp"

using namespace nappaw;
using nappaw::testing::PrivateDesktop;

namespace nappaw {
// Readable failures: every field of a listed window.
void PrintTo(const DesktopWindow& w, std::ostream* os) {
    *os << "{id " << w.id << ", owner \"" << w.ownerName << "\", title \"" << w.windowName << "\", pid " << w.ownerPID
        << ", layer " << w.layer << ", onscreen " << w.isOnscreen << ", alpha " << w.alpha << (w.hasAlpha ? " set" : "")
        << ", bounds " << w.bounds.minX() << "," << w.bounds.minY() << " " << w.bounds.width() << "x"
        << w.bounds.height() << ", kind " << static_cast<int>(w.kind) << "}";
}
}  // namespace nappaw

namespace {

// Keeps the numbers in list order, so one comparison checks both which windows are listed and how
// they are stacked. A missing list gives an empty vector too, so a test for "no list" looks at the
// optional itself.
std::vector<DesktopWindowId> ids(const std::optional<std::vector<DesktopWindow>>& list) {
    std::vector<DesktopWindowId> out;
    if (list)
        for (const auto& w : *list) out.push_back(w.id);
    return out;
}

// The pointer leads into the vector the list holds. When the list is a temporary, the result may
// be used only within the same full expression; a test that reads several fields keeps the list in
// a variable first.
const DesktopWindow* find(const std::optional<std::vector<DesktopWindow>>& list, DesktopWindowId id) {
    if (!list) return nullptr;
    for (const auto& w : *list)
        if (w.id == id) return &w;
    return nullptr;
}

// Each test gets a private desktop of its own with openbox on it, so windows and stacking left by
// one test cannot reach another.
class X11WindowListTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        desktop = PrivateDesktop::start(PrivateDesktop::Manager::openbox, &why);
        // A skip in SetUp keeps the test body from running, so the bodies use `desktop` without
        // checking it for null.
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
    // 0x7FFFFFFF of 0xFFFFFFFF is a little under one half (about 0.4999999999), which is why the
    // alpha is compared below with a tolerance.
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
    // Kept in a variable because `alpha` points into it further down. The expected order is
    // bottom-most first: `wa` was made before `wb` and so lies under it.
    const auto below = list.windowsBelow(panel, {});
    EXPECT_EQ(ids(below), (std::vector<DesktopWindowId>{wa, wb}));
    EXPECT_EQ(ids(list.windowsAbove(panel, {})), (std::vector<DesktopWindowId>{wc}));

    const DesktopWindow* alpha = find(below, wa);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->ownerName, "Alpha");
    EXPECT_EQ(alpha->windowName, "小猫 window");
    EXPECT_EQ(alpha->ownerPID, 4242);
    EXPECT_EQ(alpha->layer, window_layer::kNormal);
    EXPECT_TRUE(alpha->isOnscreen);
    EXPECT_NEAR(alpha->alpha, 0.5, 1e-6);
    // Window b sets no opacity, and that reads as fully opaque.
    EXPECT_EQ(find(below, wb)->alpha, 1.0);

    // The bounds are the frame openbox put around the client, in root coordinates.
    const xcb_window_t frame = desktop->topLevel(wa);
    // If the manager had not put the client into a frame, the frame's geometry would be the
    // client's own and the comparison below would prove nothing about frames.
    ASSERT_NE(frame, wa);
    auto* g = xcb_get_geometry_reply(desktop->connection(), xcb_get_geometry(desktop->connection(), frame), nullptr);
    ASSERT_NE(g, nullptr);
    // X reports width and height without the border, while x and y are the border's outer corner.
    // The border therefore counts twice: a width of 300 with a border of 1 covers 302 pixels.
    EXPECT_EQ(alpha->bounds, Rect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width));
    // An xcb reply is allocated with malloc and belongs to the caller.
    std::free(g);
    EXPECT_GT(alpha->bounds.height(), 200);  // the title bar is part of it

    // Own windows are left out when asked.
    WindowListOptions notOwn;
    // Window a carries pid 4242 and b 4343, so of the two below the panel just b is left.
    notOwn.excludeOwnerPID = 4242;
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
    // The event goes to the root with the substructure masks because that is where a window
    // manager listens. The window it is about is named inside the message, not by the destination.
    xcb_send_event(desktop->connection(), 0, desktop->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    const xcb_atom_t hidden = desktop->atom("_NET_WM_STATE_HIDDEN");
    // The hidden state and the unmapping are separate changes on the server. Waiting for both
    // keeps the list from being read halfway through the iconifying.
    ASSERT_TRUE(desktop->waitFor([&] {
        const auto states = desktop->atomList(w, "_NET_WM_STATE");
        return std::ranges::find(states, hidden) != states.end() && !desktop->viewable(w);
    }));

    EXPECT_TRUE(ids(list.windowsBelow(panel, {})).empty());
    WindowListOptions all;
    // With the on-screen filter off the same query gives the minimised window back, so it is the
    // filter that left it out above and not its place in the stack.
    all.onscreenOnly = false;
    const auto everything = list.windowsBelow(panel, all);
    ASSERT_EQ(ids(everything), (std::vector<DesktopWindowId>{w}));
    EXPECT_FALSE(everything->front().isOnscreen);
}

// One window type and what the list must make of it. An empty `type` stands for a window that
// declares none, and `listedWithoutDesktopElements` tells whether the default options still list
// it.
struct KindCase {
    const char* type;
    DesktopWindowKind kind;
    int layer;
    const char* owner;
    bool listedWithoutDesktopElements;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << (*c.type ? c.type : "untyped"); }


class X11WindowKindTest : public X11WindowListTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(X11WindowKindTest, TheTypeGivesKindLayerAndOwner) {
    const KindCase& c = GetParam();
    PrivateDesktop::WindowPlan plan;
    plan.type = c.type;
    // The class is the same in each case, so an owner such as "Dock" or "Wallpaper" can come only
    // from the window's type; types without an owner name of their own fall back to "Other".
    plan.className = "Other";
    const auto w = desktop->createWindow(plan);
    ASSERT_TRUE(w);
    X11WindowList list(desktop->display());

    // Both filters are off here so that the desktop window is found as well. The last check of the
    // test then asks with the default options, which leave desktop elements out.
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
        KindCase{"_NET_WM_WINDOW_TYPE_DESKTOP", DesktopWindowKind::desktop, window_layer::kDesktopIcon, "Wallpaper",
                 false}));

// One property with odd contents and the three fields read from the window afterwards. `format` is
// the size of an item in bits, and `bytes` is a std::string because its counted length lets it
// carry NULs and binary values.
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
    // The window stays unmapped until the property is on it, so the manager and the list both meet
    // it with the odd value already there.
    plan.map = false;
    const auto w = desktop->createWindow(plan);
    // xcb counts items, not bytes: the two pids are 8 bytes of format 32 and make 2 items, while
    // the text "1234" of format 8 makes 4.
    const std::uint32_t count = static_cast<std::uint32_t>(c.bytes.size() / (c.format / 8));
    desktop->setProperty(w, c.property, c.type, c.format, c.bytes.data(), count);
    xcb_map_window(desktop->connection(), w);
    // The default options list on-screen windows the manager knows, so the test waits until the
    // window is in the client list and viewable; earlier, its absence would say nothing about the
    // property.
    ASSERT_TRUE(desktop->waitFor([&] {
        const auto l = desktop->clientList();
        return std::ranges::find(l, w) != l.end() && desktop->viewable(w);
    }));
    X11WindowList list(desktop->display());
    const auto all = list.windows({});
    const DesktopWindow* record = find(all, w);
    ASSERT_NE(record, nullptr) << c.name;
    // Title, pid and alpha are checked in every case, so a bad value in one property must neither
    // drop the window from the list nor disturb the other two fields.
    EXPECT_EQ(record->windowName, c.expectedTitle) << c.name;
    EXPECT_EQ(record->ownerPID, c.expectedPID) << c.name;
    EXPECT_EQ(record->alpha, c.expectedAlpha) << c.name;
}

// Packs the value as four bytes in the machine's own order, which is how xcb takes items of format
// 32. Two results joined together make a property of two items.
std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

// In the broken UTF-8 title, 0xFF and the unfinished 0xC3 each become U+FFFD, the bytes EF BF BD.
// The Latin-1 0xE9 becomes C3 A9. A title ends at its NUL, and one of 5000 bytes reads as empty. A
// pid is taken from a single CARDINAL that fits a signed 32-bit number: 0x80000000 is one past the
// largest and reads as 0. An opacity of 0 is a proper value, so it gives 0.0 and not the default
// of 1.0.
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
        // gtest allows just letters, digits and underscores in the name of a parameterised test,
        // so "broken UTF-8" becomes "broken_UTF_8". The cast matters because isalnum is undefined
        // for negative char values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Being available means the display was reached, not that there is something to list. With no
// manager the answer is an empty optional, which callers can tell apart from a desktop that has no
// windows.
TEST(X11WindowList, WithoutAWindowManagerThereIsNoList) {
    std::string why;
    auto desktop = PrivateDesktop::start(PrivateDesktop::Manager::none, &why);
    if (!desktop) GTEST_SKIP() << why;
    const auto w = desktop->createWindow({});
    X11WindowList list(desktop->display());
    EXPECT_TRUE(list.available());
    EXPECT_FALSE(list.windows({}));
    EXPECT_FALSE(list.windowsBelow(w, {}));
}

// A reference the manager does not list gives no answer instead of an empty one, so "nothing is
// below it" and "it is not known" stay distinct. The root is a real window, yet it is not one of
// the managed ones and is refused in the same way.
TEST_F(X11WindowListTest, AnUnknownReferenceWindowGivesNoList) {
    const auto w = desktop->createWindow({});
    ASSERT_TRUE(w);
    X11WindowList list(desktop->display());
    EXPECT_TRUE(list.windows({}));
    EXPECT_FALSE(list.windowsBelow(0x1234567, {}));
    EXPECT_FALSE(list.windowsAbove(desktop->root(), {}));
}

// Building the list without a server must not fail by itself; the lack shows in available() and in
// the empty answers.
TEST(X11WindowList, UnavailableWithoutADisplay) {
    X11WindowList list(":98765");
    EXPECT_FALSE(list.available());
    EXPECT_FALSE(list.windows({}));
}

namespace {

// An EWMH request to the window manager about `window` (or the root's own state).
void askManager(PrivateDesktop& desktop, xcb_window_t window, const char* type, std::array<std::uint32_t, 5> data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = desktop.atom(type);
    // A client message of format 32 carries exactly five 32-bit words, hence the fixed array size;
    // words a request does not use are passed as 0.
    for (std::size_t i = 0; i < data.size(); ++i) message.data.data32[i] = data[i];
    xcb_send_event(desktop.connection(), 0, desktop.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb keeps requests in a buffer. Without the flush the message could still be on this side
    // while the test waits for the manager to act on it.
    xcb_flush(desktop.connection());
}

// The action word of a _NET_WM_STATE request: 1 adds the state, where 0 would remove it and 2
// toggle it.
constexpr std::uint32_t kAddState = 1;
// The source word of an EWMH request, telling the manager that an ordinary application asks and
// not a pager.
constexpr std::uint32_t kFromApplication = 1;

// Returns the extents in the property's order: left, right, top, bottom. A missing property or one
// of another type or length gives four zeros, so callers first wait until the property exists.
std::array<std::uint32_t, 4> frameExtents(PrivateDesktop& desktop, xcb_window_t w) {
    xcb_connection_t* c = desktop.connection();
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, desktop.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::array<std::uint32_t, 4> out{};
    // The value's length is in bytes, and four 32-bit numbers make 16. The reply may be null after
    // an error, which free accepts as well.
    if (reply && xcb_get_property_value_length(reply) == 16)
        std::memcpy(out.data(), xcb_get_property_value(reply), 16);
    std::free(reply);
    return out;
}

}  // namespace

TEST_F(X11WindowListTest, BoundsAreTheClientInRootCoordinatesGrownByTheFrameExtents) {
    PrivateDesktop::WindowPlan plan;
    plan.frame = {120, 140, 320, 200};
    plan.pid = 5151;
    const auto w = desktop->createWindow(plan);
    ASSERT_TRUE(w);
    // The manager sets the extents while it takes the window over. Read too early they would be
    // zeros, and the expected bounds would lack the title bar.
    ASSERT_TRUE(desktop->waitFor([&] { return desktop->propertyExists(w, "_NET_FRAME_EXTENTS"); }));
    const auto [left, right, top, bottom] = frameExtents(*desktop, w);
    EXPECT_GT(top, 0u);  // openbox draws a title bar

    xcb_connection_t* c = desktop->connection();
    // Translating the client's own (0, 0) gives its place on the root even though its parent is
    // now the frame.
    auto* origin = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, desktop->root(), 0, 0), nullptr);
    ASSERT_NE(origin, nullptr);
    // For example, a client at (121, 160) with extents of 1 left and 20 on top has bounds from
    // (120, 140). The casts come first because the extents are unsigned: 0 minus 1 would otherwise
    // wrap to 4294967295.
    const Rect expected(origin->dst_x - double(left), origin->dst_y - double(top), 320.0 + left + right,
                        200.0 + top + bottom);
    std::free(origin);

    X11WindowList list(desktop->display());
    const auto all = list.windows({});
    const DesktopWindow* listed = find(all, w);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->bounds, expected);
    EXPECT_EQ(listed->ownerPID, 5151);
    // The single read says the same as the list, with or without the texts.
    const auto single = list.window(w, WindowText::read);
    ASSERT_TRUE(single);
    // Compares whole records, so a field read differently by the two ways of asking fails here,
    // whichever field it is.
    EXPECT_EQ(*single, *listed);
    // Skipping the texts empties the owner and window names and leaves the rest, the pid included,
    // as it was.
    const auto bare = list.window(w, WindowText::skip);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->bounds, expected);
    EXPECT_EQ(bare->ownerPID, 5151);
    EXPECT_TRUE(bare->ownerName.empty());
    EXPECT_TRUE(bare->windowName.empty());
    WindowListOptions noText;
    noText.text = WindowText::skip;
    const auto allBare = list.windows(noText);
    const DesktopWindow* listedBare = find(allBare, w);
    ASSERT_NE(listedBare, nullptr);
    EXPECT_EQ(*listedBare, *bare);
}

// An alpha of 1.0 alone cannot tell a window that set full opacity from one that set none;
// hasAlpha keeps the two apart. 0x33333333 is exactly a fifth of 0xFFFFFFFF, so the tolerance can
// be much tighter than for a value near one half.
TEST_F(X11WindowListTest, OpacityIsKnownOnlyWhenTheWindowSetsIt) {
    PrivateDesktop::WindowPlan faint;
    faint.opacity = 0x33333333;  // 0.2
    const auto a = desktop->createWindow(faint);
    const auto b = desktop->createWindow({});
    ASSERT_TRUE(a && b);
    X11WindowList list(desktop->display());
    const auto ra = list.window(a, WindowText::skip);
    const auto rb = list.window(b, WindowText::skip);
    ASSERT_TRUE(ra && rb);
    EXPECT_TRUE(ra->hasAlpha);
    EXPECT_NEAR(ra->alpha, 0.2, 1e-9);
    EXPECT_FALSE(rb->hasAlpha);
    EXPECT_EQ(rb->alpha, 1.0);
}

// A window type together with a state the manager is asked to add, and the layer the two must
// give.
struct StateCase {
    const char* name;
    const char* type;   // empty: untyped
    const char* state;  // asked of the manager after mapping
    int layer;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class X11WindowStateTest : public X11WindowListTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(X11WindowStateTest, KeptAboveOrBelowGivesTheLayer) {
    const StateCase& c = GetParam();
    PrivateDesktop::WindowPlan plan;
    plan.type = c.type;
    const auto w = desktop->createWindow(plan);
    ASSERT_TRUE(w);
    const xcb_atom_t state = desktop->atom(c.state);
    // The words are the action, the state's atom, no second state, the source and an unused 0.
    askManager(*desktop, w, "_NET_WM_STATE", {kAddState, state, 0, kFromApplication, 0});
    // The request is only a wish. The layer is read once the manager has written the state to the
    // window, or it would still be that of the plain type.
    ASSERT_TRUE(desktop->waitFor([&] {
        const auto states = desktop->atomList(w, "_NET_WM_STATE");
        return std::ranges::find(states, state) != states.end();
    }));
    X11WindowList list(desktop->display());
    const auto read = list.window(w, WindowText::skip);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->layer, c.layer);
    EXPECT_TRUE(read->isOnscreen);
}

// The state decides for untyped windows and dialogs, so a dialog kept below lands on kBelow. A
// dock kept above stays on kDock: there the type outranks the state.
INSTANTIATE_TEST_SUITE_P(
    States, X11WindowStateTest,
    ::testing::Values(StateCase{"above", "", "_NET_WM_STATE_ABOVE", window_layer::kFloating},
                      StateCase{"below", "", "_NET_WM_STATE_BELOW", window_layer::kBelow},
                      StateCase{"dialog below", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_BELOW", window_layer::kBelow},
                      StateCase{"dock above", "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_STATE_ABOVE", window_layer::kDock}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Asking for one window by its number applies no on-screen filter: a minimised window still gives
// a record with its size, marked as not on screen.
TEST_F(X11WindowListTest, AMinimisedWindowIsStillReadByItsNumber) {
    const auto w = desktop->createWindow({});
    ASSERT_TRUE(w);
    askManager(*desktop, w, "WM_CHANGE_STATE", {3, 0, 0, 0, 0});  // IconicState
    const xcb_atom_t hidden = desktop->atom("_NET_WM_STATE_HIDDEN");
    ASSERT_TRUE(desktop->waitFor([&] {
        const auto states = desktop->atomList(w, "_NET_WM_STATE");
        return std::ranges::find(states, hidden) != states.end() && !desktop->viewable(w);
    }));
    X11WindowList list(desktop->display());
    const auto read = list.window(w, WindowText::skip);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->isOnscreen);
    EXPECT_GT(read->bounds.width(), 0);
}

TEST_F(X11WindowListTest, AWindowOnAnotherDesktopIsListedButNotOnScreenAndSwitchingTellsTheObservers) {
    // Desktops are numbered from 0, so moving a window to number 1 needs at least two of them. A
    // missing count is taken as 0 and fails here instead of in a later wait.
    ASSERT_TRUE(desktop->cardinal(desktop->root(), "_NET_NUMBER_OF_DESKTOPS").value_or(0) >= 2)
        << "openbox starts with several desktops";
    const auto here = desktop->createWindow({});
    const auto away = desktop->createWindow({});
    ASSERT_TRUE(here && away);
    askManager(*desktop, away, "_NET_WM_DESKTOP", {1, kFromApplication, 0, 0, 0});
    ASSERT_TRUE(desktop->waitFor([&] { return desktop->cardinal(away, "_NET_WM_DESKTOP") == 1u; }));

    ManualRunLoop loop;
    // This list is given a loop, which observing desktop changes needs; the observer is reached by
    // running what was posted to that loop.
    X11WindowList list(loop, desktop->display());
    int switches = 0;
    Subscription sub = list.observeSpaceChanges([&] { ++switches; });
    ASSERT_TRUE(sub);
    const auto before = list.window(away, WindowText::skip);
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->isOnscreen);
    EXPECT_TRUE(list.window(here, WindowText::skip)->isOnscreen);
    WindowListOptions everything;
    // A window on another desktop still exists for the manager, so it is found with the on-screen
    // filter off and is absent under the default options.
    everything.onscreenOnly = false;
    EXPECT_NE(find(list.windows(everything), away), nullptr);
    EXPECT_EQ(find(list.windows({}), away), nullptr);

    // This request concerns the whole desktop, so it names the root; the first word is the number
    // of the desktop to show.
    askManager(*desktop, desktop->root(), "_NET_CURRENT_DESKTOP", {1, 0, 0, 0, 0});
    ASSERT_TRUE(desktop->waitFor([&] { return desktop->cardinal(desktop->root(), "_NET_CURRENT_DESKTOP") == 1u; }));
    while (switches == 0 && loop.waitForPost(10)) loop.runPending();
    // The loop above stops at the first call or when no post comes in time. One switch must be
    // told exactly once.
    EXPECT_EQ(switches, 1);
    // The manager changes the desktop number and maps the windows in separate steps, so the number
    // alone does not mean that the window can be seen yet.
    ASSERT_TRUE(desktop->waitFor([&] { return desktop->viewable(away); }));
    EXPECT_TRUE(list.window(away, WindowText::skip)->isOnscreen);
    EXPECT_FALSE(list.window(here, WindowText::skip)->isOnscreen);
}

// The two windows go in different ways: a destroyed one no longer exists on the server, while an
// unmapped one does but has left the manager's care. Neither may give a record.
TEST_F(X11WindowListTest, AWindowThatIsGoneIsNotListed) {
    const auto destroyed = desktop->createWindow({});
    const auto withdrawn = desktop->createWindow({});
    ASSERT_TRUE(destroyed && withdrawn);
    X11WindowList list(desktop->display());
    // Both are readable first, so the empty answers at the end come from their going and not from
    // windows that were never seen.
    ASSERT_TRUE(list.window(destroyed, WindowText::skip));
    ASSERT_TRUE(list.window(withdrawn, WindowText::skip));

    xcb_destroy_window(desktop->connection(), destroyed);
    xcb_unmap_window(desktop->connection(), withdrawn);
    ASSERT_TRUE(desktop->waitFor([&] {
        const auto l = desktop->clientList();
        return std::ranges::find(l, destroyed) == l.end() && std::ranges::find(l, withdrawn) == l.end();
    }));
    EXPECT_FALSE(list.window(destroyed, WindowText::skip));  // BadWindow
    EXPECT_FALSE(list.window(withdrawn, WindowText::skip));
    EXPECT_FALSE(list.window(0x1234567, WindowText::read));
}

TEST_F(X11WindowListTest, AListMadeOnAnotherThreadReadsOnItsOwnConnection) {
    const auto w = desktop->createWindow({});
    ASSERT_TRUE(w);
    X11WindowList mainList(desktop->display());
    const auto onMain = mainList.window(w, WindowText::skip);
    std::optional<DesktopWindow> onWorker;
    // Starts as true so that the false expected at the end must have been written by the worker.
    bool workerWatches = true;
    std::thread worker([&] {
        X11WindowList own(desktop->display());
        onWorker = own.window(w, WindowText::skip);
        workerWatches = static_cast<bool>(own.observeSpaceChanges([] {}));
    });
    // The join orders the worker's writes before the reads below, so the two results need no lock.
    worker.join();
    ASSERT_TRUE(onMain && onWorker);
    EXPECT_EQ(*onWorker, *onMain);
    EXPECT_FALSE(workerWatches);  // only the main actor's list follows the desktop
}

// With a loop but no server, observing gives an empty subscription, which tells the caller that no
// change will be reported.
TEST(X11WindowList, WithoutADisplayNothingIsListedOrWatched) {
    ManualRunLoop loop;
    X11WindowList list(loop, ":98765");
    EXPECT_FALSE(list.available());
    EXPECT_FALSE(list.window(1, WindowText::read));
    EXPECT_FALSE(list.observeSpaceChanges([] {}));
}

namespace {

// `ratio` is pixels per point, and `believed` tells whether the shadow is to be cut from the
// bounds or ignored as impossible.
struct ShadowCase {
    double ratio;
    std::array<std::uint32_t, 4> shadow;  // _GTK_FRAME_EXTENTS: left, right, top, bottom
    bool believed;
    friend void PrintTo(const ShadowCase& c, std::ostream* os) {
        *os << "ratio " << c.ratio << " shadow " << c.shadow[0] << "," << c.shadow[1] << "," << c.shadow[2] << ","
            << c.shadow[3];
    }
};

class X11ClientShadowTest : public X11WindowListTest, public ::testing::WithParamInterface<ShadowCase> {};

}  // namespace

// A client that draws its own title bar draws its shadow inside its window: the window is
// where its visible part is, in points of the screen's ratio.
TEST_P(X11ClientShadowTest, BoundsAreTheVisibleWindowInPoints) {
    const ShadowCase& c = GetParam();
    PrivateDesktop::WindowPlan plan;
    plan.frame = {200, 100, 500, 300};
    const auto w = desktop->createWindow(plan);
    ASSERT_TRUE(w);
    desktop->setProperty(w, "_GTK_FRAME_EXTENTS", "CARDINAL", 32, c.shadow.data(), 4);
    ASSERT_TRUE(desktop->waitFor([&] { return desktop->propertyExists(w, "_NET_FRAME_EXTENTS"); }));
    desktop->sync();
    const auto [left, right, top, bottom] = frameExtents(*desktop, w);
    xcb_connection_t* xc = desktop->connection();
    auto* origin =
        xcb_translate_coordinates_reply(xc, xcb_translate_coordinates(xc, w, desktop->root(), 0, 0), nullptr);
    ASSERT_NE(origin, nullptr);
    const double x = origin->dst_x, y = origin->dst_y;
    std::free(origin);
    // A shadow that is not believed counts as four zeros, so the bounds expected then are the
    // whole frame.
    const auto [sl, sr, st, sb] = c.believed ? c.shadow : std::array<std::uint32_t, 4>{};
    // The manager's extents grow the rectangle outwards and the shadow shrinks it inwards. Leaving
    // the extents aside, shadows of 23 and 23 cut the width of 500 to 454 pixels, which is 363.2
    // points at a ratio of 1.25.
    const Rect pixels(x - left + sl, y - top + st, 500.0 + left + right - sl - sr, 300.0 + top + bottom - st - sb);

    auto space = std::make_shared<SharedDesktopPixelSpace>();
    // The one screen starts at (0, 0), so turning pixels into points is a plain division by the
    // ratio, with no offset to add.
    space->set(DesktopPixelSpace({PixelScreen{Rect(0, 0, 1280, 800), c.ratio}}));
    X11WindowList list(desktop->display(), space);
    const auto read = list.window(w, WindowText::skip);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bounds, Rect(pixels.minX() / c.ratio, pixels.minY() / c.ratio, pixels.width() / c.ratio,
                                 pixels.height() / c.ratio));
    // The manager's extents are reported in points without the shadow. The order changes on the
    // way: the property has left, right, top, bottom, and EdgeInsets takes top, left, bottom,
    // right.
    EXPECT_EQ(read->frameExtents, (EdgeInsets{top / c.ratio, left / c.ratio, bottom / c.ratio, right / c.ratio}));
    const auto all = list.windows({});
    const DesktopWindow* listed = find(all, w);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->bounds, read->bounds);
}

// Shadows of 250 and 250 would leave nothing of a width of 500, and 4096 on top is more than the
// height of 300; in both cases the bounds stay those of the frame.
INSTANTIATE_TEST_SUITE_P(Ratios, X11ClientShadowTest,
                         ::testing::Values(ShadowCase{1, {23, 23, 17, 29}, true},
                                           ShadowCase{1.25, {23, 23, 17, 29}, true},
                                           ShadowCase{2, {24, 26, 18, 30}, true},
                                           // A shadow as wide as the window is not believed.
                                           ShadowCase{1, {250, 250, 0, 0}, false},
                                           ShadowCase{2, {0, 0, 4096, 1}, false}));

// The main actor's list is read once per turn of its loop: the checks of one turn share it,
// titles asked for after a list without them read again, and the next turn reads afresh.
TEST_F(X11WindowListTest, TheMainListIsReadOncePerTurnOfItsLoop) {
    PrivateDesktop::WindowPlan plan;
    plan.title = "first";
    const auto first = desktop->createWindow(plan);
    ASSERT_TRUE(first);
    ManualRunLoop loop;
    X11WindowList list(loop, desktop->display());
    WindowListOptions untitled;
    untitled.text = WindowText::skip;
    const auto before = list.windows(untitled);
    ASSERT_NE(find(before, first), nullptr);
    EXPECT_EQ(find(before, first)->windowName, "");
    EXPECT_EQ(list.listReads(), 1u);

    // Made after the turn's first read and before the loop runs, so the shared list cannot hold it
    // yet.
    const auto second = desktop->createWindow({});
    ASSERT_TRUE(second);
    EXPECT_TRUE(list.windowsBelow(first, untitled));
    EXPECT_EQ(find(list.windows(untitled), second), nullptr) << "the turn's list, read before it came";
    EXPECT_EQ(list.listReads(), 1u);
    // The list read so far has no titles and cannot answer this, hence the second read. The richer
    // list then replaces it and also serves callers that want no titles.
    const auto titled = list.windows({});
    ASSERT_NE(find(titled, first), nullptr);
    EXPECT_EQ(find(titled, first)->windowName, "first") << "titles wanted: read again";
    EXPECT_EQ(list.listReads(), 2u);
    EXPECT_EQ(find(list.windows(untitled), first)->windowName, "first") << "the titled list serves";
    EXPECT_EQ(list.listReads(), 2u);

    // Running the loop ends the turn and with it the life of the shared list; the next question
    // brings the third read, which has the second window.
    loop.runPending();
    EXPECT_NE(find(list.windows(untitled), second), nullptr) << "a new turn reads afresh";
    EXPECT_EQ(list.listReads(), 3u);

    // A list of its own (a worker's) follows no loop: every call reads.
    X11WindowList own(desktop->display());
    // The results are dropped because just the count matters: two calls, two reads.
    own.windows(untitled);
    own.windows(untitled);
    EXPECT_EQ(own.listReads(), 2u);
}
