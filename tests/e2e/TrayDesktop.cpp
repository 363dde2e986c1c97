#include "e2e/TrayDesktop.hpp"

#include <QDBusMessage>
#include <QDBusVariant>

#include <atspi/atspi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>

#include "support/TestTrayWatcher.hpp"

namespace nappaw::e2e {

namespace support = nappaw::testing;

namespace {

// A breadth-first walk of the app's accessibility tree stops after this many elements.
constexpr int kTreeLimit = 3000;
// One call on the accessibility bus waits at most this long.
constexpr int kAtspiCallMs = 3000;
// How long one look at the watcher's items may take: the wait around it keeps its deadline.
constexpr int kWatcherCallMs = 2000;
// Clicks on the icon until the popover opens, each waited on this long.
constexpr int kActivateAttempts = 6;
constexpr int kActivateWaitMs = 4000;

std::optional<std::uint32_t> windowPid(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pidAtom) {
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<std::uint32_t> pid;
    if (reply && xcb_get_property_value_length(reply) == 4)
        pid = *static_cast<std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return pid;
}

std::string windowTitle(xcb_connection_t* c, xcb_window_t w, xcb_atom_t nameAtom, xcb_atom_t utf8) {
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, nameAtom, utf8, 0, 256), nullptr);
    std::string title;
    if (reply)
        title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return title;
}

class AtspiError {
public:
    ~AtspiError() {
        if (error_) g_error_free(error_);
    }
    GError** out() {
        if (error_) g_error_free(error_);
        error_ = nullptr;
        return &error_;
    }

private:
    GError* error_ = nullptr;
};

// Windows the accessibility bus announced (shown, activated, focus inside): Qt leaves its
// popups out of the application's children, so the popover is met only through its events.
std::vector<AtspiAccessible*>& announcedWindows() {
    static std::vector<AtspiAccessible*> windows;
    return windows;
}

void rememberAnnouncedWindow(AtspiEvent* event, void*) {
    AtspiAccessible* node = event->source ? static_cast<AtspiAccessible*>(g_object_ref(event->source)) : nullptr;
    // Up to the top-level element under the application.
    for (int step = 0; node && step < 64; ++step) {
        AtspiAccessible* parent = atspi_accessible_get_parent(node, nullptr);
        if (!parent) break;
        const AtspiRole role = atspi_accessible_get_role(parent, nullptr);
        if (role == ATSPI_ROLE_APPLICATION || role == ATSPI_ROLE_DESKTOP_FRAME) {
            g_object_unref(parent);
            break;
        }
        g_object_unref(node);
        node = parent;
    }
    auto& windows = announcedWindows();
    if (node && std::find(windows.begin(), windows.end(), node) == windows.end()) {
        windows.push_back(node);
    } else if (node) {
        g_object_unref(node);
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// Events reach this program through GLib's default context, which nothing else runs here.
void takeAccessibilityEvents() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

}  // namespace

nlohmann::json readJson(const std::filesystem::path& path) {
    std::ifstream in(path);
    nlohmann::json value = nlohmann::json::parse(in, nullptr, false);
    return value.is_discarded() ? nlohmann::json() : value;
}

nlohmann::json standardDefaults(const std::filesystem::path& home) {
    return readJson(home / "config" / "lumaro" / "standard.json");
}

// MARK: - X11

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

std::vector<XWindowInfo> viewableWindowsOf(xcb_connection_t* c, xcb_window_t root, std::uint32_t pid) {
    const xcb_atom_t pidAtom = internAtom(c, "_NET_WM_PID");
    const xcb_atom_t nameAtom = internAtom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING");
    std::vector<XWindowInfo> found;
    std::deque<xcb_window_t> pending{root};
    int depth = 0;
    while (!pending.empty() && depth < 4) {
        std::deque<xcb_window_t> next;
        for (const xcb_window_t parent : pending) {
            auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
            if (!tree) continue;
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                const xcb_window_t w = children[i];
                auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
                const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
                const bool overrideRedirect = attributes && attributes->override_redirect;
                std::free(attributes);
                if (!viewable) continue;
                next.push_back(w);
                if (windowPid(c, w, pidAtom) != pid) continue;
                auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
                auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
                if (geometry && at) {
                    found.push_back({w, QRect(at->dst_x, at->dst_y, geometry->width, geometry->height), overrideRedirect,
                                     windowTitle(c, w, nameAtom, utf8)});
                }
                std::free(geometry);
                std::free(at);
            }
            std::free(tree);
        }
        pending = std::move(next);
        ++depth;
    }
    return found;
}

std::optional<XWindowInfo> popoverWindow(xcb_connection_t* c, xcb_window_t root, pid_t pid) {
    for (const auto& w : viewableWindowsOf(c, root, static_cast<std::uint32_t>(pid)))
        if (w.overrideRedirect && std::abs(w.frame.width() - kPopoverWidth) <= kPlaceSlack) return w;
    return std::nullopt;
}

bool keyboardGrabbedByAnother(xcb_connection_t* c, xcb_window_t root) {
    // A grab on a window that is not mapped never takes the keyboard: the server answers
    // "already grabbed" while another client holds it, else "not viewable".
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, 0, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    auto* reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, probe, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    std::free(reply);
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return grabbed;
}

void sendToWindowManager(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, const char* type,
                         std::uint32_t d0, std::uint32_t d1, std::uint32_t d2, std::uint32_t d3) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom(c, type);
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[2] = d2;
    event.data.data32[3] = d3;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

void closeWindow(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    // From a pager (2): the user's own request.
    sendToWindowManager(c, root, window, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, 2, 0, 0);
}

// MARK: - The watcher

std::optional<QStringList> RegisteredItemsPoll::look() {
    if (pending_ && pending_->isFinished()) {
        const QDBusMessage reply = pending_->reply();
        pending_.reset();
        latest_.reset();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            latest_ = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toStringList();
    }
    if (!pending_) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QString::fromLatin1(support::kStatusNotifierWatcherService),
            QString::fromLatin1(support::kStatusNotifierWatcherPath), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("RegisteredStatusNotifierItems");
        pending_.emplace(bus_.asyncCall(get, kWatcherCallMs));
    }
    return latest_;
}

// MARK: - Accessibility

// The showing controls of the application with process id pid whose accessible names pass
// `wanted`, read afresh from the bus (nothing cached: the program hears of no changes),
// under its windows and the ones the bus announced.
std::vector<Control> showingControls(pid_t pid, const NameTest& wanted, const ControlTest& also, std::size_t most) {
    std::vector<Control> controls;
    AtspiError error;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return controls;
    const int apps = atspi_accessible_get_child_count(desktop, error.out());
    for (int i = 0; i < apps && controls.size() < most; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, error.out());
        if (!app) continue;
        if (atspi_accessible_get_process_id(app, error.out()) != static_cast<guint>(pid)) {
            g_object_unref(app);
            continue;
        }
        atspi_accessible_set_cache_mask(app, ATSPI_CACHE_NONE);
        atspi_accessible_clear_cache(app);
        std::deque<AtspiAccessible*> queue{app};
        for (AtspiAccessible* window : announcedWindows())
            if (atspi_accessible_get_process_id(window, error.out()) == static_cast<guint>(pid))
                queue.push_back(static_cast<AtspiAccessible*>(g_object_ref(window)));
        int seen = 0;
        while (!queue.empty()) {
            AtspiAccessible* node = queue.front();
            queue.pop_front();
            // What is not showing shows nothing inside it: a hidden window or page is not
            // walked (each read is a call to the app).
            AtspiStateSet* states = node == app ? nullptr : atspi_accessible_get_state_set(node);
            const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
            if (states) g_object_unref(states);
            if (++seen <= kTreeLimit && controls.size() < most && (showing || node == app)) {
                gchar* name = showing ? atspi_accessible_get_name(node, error.out()) : nullptr;
                if (name && wanted(name)) {
                    if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
                        if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, error.out())) {
                            gchar* description = atspi_accessible_get_description(node, error.out());
                            Control found{name, description ? description : "", QRect(r->x, r->y, r->width, r->height),
                                          atspi_accessible_get_role(node, error.out()) == ATSPI_ROLE_LABEL};
                            if (!also || also(found)) controls.push_back(std::move(found));
                            g_free(description);
                            g_free(r);
                        }
                        g_object_unref(component);
                    }
                }
                g_free(name);
                const int children = atspi_accessible_get_child_count(node, error.out());
                for (int k = 0; k < children; ++k)
                    if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, k, error.out()))
                        queue.push_back(child);
            }
            g_object_unref(node);
        }
    }
    g_object_unref(desktop);
    return controls;
}

std::optional<Control> showingControl(pid_t pid, const NameTest& wanted, const ControlTest& also) {
    auto controls = showingControls(pid, wanted, also, 1);
    if (controls.empty()) return std::nullopt;
    return controls.front();
}

NameTest named(const std::string& name) {
    return [name](const std::string& n) { return n == name; };
}
NameTest startingWith(const std::string& prefix) {
    return [prefix](const std::string& n) { return n.rfind(prefix, 0) == 0; };
}


// MARK: - The fixture

void TrayHostTest::SetUp() {
    support::AccessibleDesktop::Options options;
    if (!desktop.start(options)) {
        if (desktop.missingProgram()) GTEST_SKIP() << desktop.failure();
        FAIL() << desktop.failure();
    }
    lumaro = std::make_unique<LumaroProcess>(desktop.displayName());
    lumaro->setLeakSuppressions("lsan-tray.supp");
    nlohmann::json defaults = initialDefaults();
    defaults["mac.wand.tutorialCompleted.v1"] = true;
    std::ofstream(lumaro->home() / "config" / "lumaro" / "standard.json") << defaults.dump();
    {
        // The desktop's bus (where its accessibility bus is found); Qt publishes the app's
        // widgets there.
        support::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", desktop.sessionBus());
        support::ScopedEnvironment always("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        support::ScopedEnvironment accessible("QT_ACCESSIBILITY", "1");
        ASSERT_TRUE(lumaro->start()) << lumaro->startFailure();
    }
    ASSERT_EQ(lumaro->busAddress(), desktop.sessionBus()) << "the tray host goes on the desktop's bus";
    x_ = xcb_connect(desktop.displayName().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x_));
    root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
    // This program's libatspi on the desktop's buses, for this test only (a later test's app
    // must not inherit them).
    useDisplay_ = std::make_unique<support::ScopedEnvironment>("DISPLAY", desktop.displayName());
    useBus_ = std::make_unique<support::ScopedEnvironment>("DBUS_SESSION_BUS_ADDRESS", desktop.sessionBus());
    useA11yBus_ = std::make_unique<support::ScopedEnvironment>("AT_SPI_BUS_ADDRESS", desktop.accessibilityBus());
    ASSERT_EQ(atspi_init(), 0);
    atspiStarted_ = true;
    // Every call on the accessibility bus bounded (libatspi waits up to 15 s for an
    // application it met lately): a wait's deadline holds while the app is busy leaving.
    atspi_set_timeout(kAtspiCallMs, kAtspiCallMs);
    listener_ = atspi_event_listener_new(rememberAnnouncedWindow, nullptr, nullptr);
    for (const char* type :
         {"window:activate", "window:create", "object:state-changed:showing", "object:state-changed:focused"})
        ASSERT_TRUE(atspi_event_listener_register(listener_, type, nullptr)) << type;
    bus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(desktop.sessionBus()), QStringLiteral("tray-e2e")));
    ASSERT_TRUE(bus_->isConnected());
}

void TrayHostTest::TearDown() {
    lumaro.reset();
    bus_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-e2e"));
    if (listener_) {
        for (const char* type :
             {"window:activate", "window:create", "object:state-changed:showing", "object:state-changed:focused"})
            atspi_event_listener_deregister(listener_, type, nullptr);
        g_object_unref(listener_);
        listener_ = nullptr;
    }
    for (AtspiAccessible* window : announcedWindows()) g_object_unref(window);
    announcedWindows().clear();
    if (atspiStarted_) atspi_exit();
    atspiStarted_ = false;
    useA11yBus_.reset();
    useBus_.reset();
    useDisplay_.reset();
    if (x_) xcb_disconnect(x_);
    x_ = nullptr;
    desktop.stop();
}

bool TrayHostTest::until(const std::function<bool()>& done, int timeoutMs) {
    return support::waitOnEventLoop(
        [&] {
            takeAccessibilityEvents();
            return done();
        },
        timeoutMs);
}

std::optional<QRect> TrayHostTest::popover() {
    const auto w = popoverWindow(x_, root_, lumaro->pid());
    return w ? std::optional<QRect>(w->frame) : std::nullopt;
}

std::optional<Control> TrayHostTest::control(const NameTest& wanted, std::optional<QRect> within) {
    std::optional<Control> found;
    const ControlTest inside = [&](const Control& c) { return !within || within->contains(c.extents.center()); };
    until([&] { return (found = showingControl(lumaro->pid(), wanted, inside)).has_value(); });
    return found;
}

bool TrayHostTest::press(const Control& c) { return pressAt(c.extents.center()); }

bool TrayHostTest::pressAt(QPoint at) {
    return desktop.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                            QStringLiteral("click"), QStringLiteral("1")});
}

std::optional<support::StatusNotifierProbe> TrayHostTest::registeredItem() {
    RegisteredItemsPoll registered(*bus_);
    QStringList items;
    if (!until(
            [&] {
                items = registered.look().value_or(QStringList());
                return !items.isEmpty();
            },
            kStartMs))
        return std::nullopt;
    return support::StatusNotifierProbe(*bus_, items.front());
}

std::optional<QRect> TrayHostTest::openPopover(const support::StatusNotifierProbe& item, Closed closed) {
    const bool justClosedOutside = closed == Closed::justByAPressOutside;
    EXPECT_TRUE(desktop.xdotool({QStringLiteral("mousemove"), QString::number(kPointerX), QString::number(kPointerY)}));
    // A click right after a press outside closed the popover is that press's own: the icon
    // ignores it for a moment. The host clicks again while the popover stays shut.
    std::optional<QRect> frame;
    const int attempts = justClosedOutside ? kActivateAttempts : 1;
    for (int attempt = 0; attempt < attempts && !frame; ++attempt) {
        EXPECT_TRUE(item.activate(kPointerX, kPointerY));
        until([&] { return (frame = popover()).has_value(); }, justClosedOutside ? kActivateWaitMs : kActMs);
    }
    return frame;
}

bool TrayHostTest::popoverHoldsKeyboard() {
    return until([&] {
        const auto shown = popoverWindow(x_, root_, lumaro->pid());
        return shown && keyboardGrabbedByAnother(x_, root_);
    });
}

std::string TrayHostTest::context() {
    // An app that is gone leaves stale objects on the bus, each of whose questions waits out
    // the call timeout: its controls are only read while it runs, and only the first few.
    constexpr std::size_t kMostNamed = 60;
    std::string names;
    if (lumaro->running()) {
        for (const auto& c :
             showingControls(lumaro->pid(), [](const std::string& n) { return !n.empty(); }, {}, kMostNamed))
            names += " [" + c.name + "]";
    } else {
        names = " (the app is not running)";
    }
    return "\nshowing:" + names + "\n" + lumaro->log();
}
}  // namespace nappaw::e2e
