// The tray end to end. With a panel's tray on the session bus (a status-notifier watcher and
// host, tests/support/TestTrayHost) the real lumaro's icon registers there with the filled
// head and the pet's tool tip; the host's Activate opens the popover at the pointer, whose
// controls are found by their accessible names (the accessibility bus) and pressed with
// xdotool: pausing reminders is stored and the button turns, a drink reaches the day record
// and the peek line answers, a click outside closes it and Ctrl+Q quits cleanly. Without a
// tray the app says why and shows its tray window, which a second start shows again.
// Every wait is on a condition.
#include <gtest/gtest.h>

#include <signal.h>

#include <QDBusConnection>
#include <QImage>
#include <QRect>

#include <atspi/atspi.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include "e2e/DesktopChecks.hpp"
#include "e2e/DesktopSession.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/RootShot.hpp"
#include "support/AccessibleDesktop.hpp"
#include "support/LoopbackServer.hpp"
#include "support/ScopedEnvironment.hpp"
#include "support/StatusNotifierProbe.hpp"

using namespace nappaw;
using namespace nappaw::e2e;
using nappaw::testing::ScopedEnvironment;
namespace support = nappaw::testing;

namespace {

constexpr int kStartMs = static_cast<int>(kStartSeconds * 1000);
constexpr int kActMs = static_cast<int>(kActSeconds * 1000);
// The pet's name the tool tip and the popover carry.
constexpr const char* kPetName = "团子";
// The popover's width in pixels (one pixel per point here).
constexpr int kPopoverWidth = 328;
// Between the pointer and the popover's top edge.
constexpr int kPopoverGap = 4;
// Window placement is exact but for rounding.
constexpr int kPlaceSlack = 2;
// Where the pointer is when the icon is clicked: upper half, room all round.
constexpr int kPointerX = 700;
constexpr int kPointerY = 300;
// Clicks on the icon until the popover opens, each waited on this long.
constexpr int kActivateAttempts = 6;
constexpr int kActivateWaitMs = 4000;
// The peek line's box in the popover: left column under the heading, beside the pet.
const QRect kPeekLineBox(30, 96, 162, 40);
// An hour's pause, stored in seconds since the epoch, seen within this much of an hour ahead.
constexpr double kPauseSlackSeconds = 120;
// The quick drink's amount.
constexpr std::int64_t kQuickDrinkML = 250;
// What the app logs once when there is no tray to show its icon in.
constexpr const char* kNoTrayLine = "tray: unavailable: ";
constexpr const char* kNoTrayTail = "; showing the tray window";
// The tray window's title.
constexpr const char* kTrayWindowTitle = "Lumaro";
// A breadth-first walk of the app's accessibility tree stops after this many elements.
constexpr int kTreeLimit = 3000;

std::int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

nlohmann::json readJson(const std::filesystem::path& path) {
    std::ifstream in(path);
    nlohmann::json value = nlohmann::json::parse(in, nullptr, false);
    return value.is_discarded() ? nlohmann::json() : value;
}

// The day record's water (the app-group suite, or the standard one when there is no group).
std::optional<std::int64_t> storedWaterML(const std::filesystem::path& home) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(home / "config" / "lumaro", ignored)) {
        if (entry.path().extension() != ".json") continue;
        const auto suite = readJson(entry.path());
        if (!suite.is_object() || !suite.contains("pelko.today.v1")) continue;
        const auto& record = suite["pelko.today.v1"];
        if (record.is_object() && record.contains("waterML") && record["waterML"].is_number_integer())
            return record["waterML"].get<std::int64_t>();
    }
    return std::nullopt;
}

std::optional<double> storedPausedUntil(const std::filesystem::path& home) {
    const auto standard = readJson(home / "config" / "lumaro" / "standard.json");
    if (!standard.is_object() || !standard.contains("mac.reminder.pausedUntil.v1")) return std::nullopt;
    const auto& value = standard["mac.reminder.pausedUntil.v1"];
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

// MARK: - X11

struct XWindowInfo {
    xcb_window_t window = 0;
    QRect frame;
    bool overrideRedirect = false;
    std::string title;
};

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

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The viewable windows of process pid: the root's children (override-redirect popups, the
// manager's frames) and the clients inside the frames.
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

// The popover: a viewable override-redirect window of the app as wide as the popover.
std::optional<QRect> popoverFrame(xcb_connection_t* c, xcb_window_t root, pid_t pid) {
    for (const auto& w : viewableWindowsOf(c, root, static_cast<std::uint32_t>(pid)))
        if (w.overrideRedirect && std::abs(w.frame.width() - kPopoverWidth) <= kPlaceSlack) return w.frame;
    return std::nullopt;
}

// MARK: - Accessibility

struct Control {
    std::string name;
    QRect extents;
};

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

// The showing controls of the application with process id pid whose accessible names pass
// `wanted`, read afresh from the bus (nothing cached: the program hears of no changes),
// under its windows and the ones the bus announced.
std::vector<Control> showingControls(pid_t pid, const std::function<bool(const std::string&)>& wanted) {
    std::vector<Control> controls;
    AtspiError error;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return controls;
    const int apps = atspi_accessible_get_child_count(desktop, error.out());
    for (int i = 0; i < apps; ++i) {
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
            if (++seen <= kTreeLimit) {
                gchar* name = atspi_accessible_get_name(node, error.out());
                AtspiStateSet* states = atspi_accessible_get_state_set(node);
                const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
                if (states) g_object_unref(states);
                if (name && showing && wanted(name)) {
                    if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
                        if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, error.out())) {
                            controls.push_back({name, QRect(r->x, r->y, r->width, r->height)});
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

std::optional<Control> showingControl(pid_t pid, const std::function<bool(const std::string&)>& wanted) {
    auto controls = showingControls(pid, wanted);
    if (controls.empty()) return std::nullopt;
    return controls.front();
}

std::function<bool(const std::string&)> named(const std::string& name) {
    return [name](const std::string& n) { return n == name; };
}
std::function<bool(const std::string&)> startingWith(const std::string& prefix) {
    return [prefix](const std::string& n) { return n.rfind(prefix, 0) == 0; };
}

// MARK: - With a tray

class TrayWithHost : public ::testing::Test {
protected:
    void SetUp() override {
        support::AccessibleDesktop::Options options;
        if (!desktop.start(options)) {
            if (desktop.missingProgram()) GTEST_SKIP() << desktop.failure();
            FAIL() << desktop.failure();
        }
        lumaro = std::make_unique<LumaroProcess>(desktop.displayName());
        lumaro->setLeakSuppressions("lsan-tray.supp");
        std::ofstream(lumaro->home() / "config" / "lumaro" / "standard.json")
            << nlohmann::json{{"mac.wand.tutorialCompleted.v1", true}, {"pet.name.v1", kPetName}}.dump();
        {
            // The desktop's bus (where its accessibility bus is found); Qt publishes the
            // app's widgets there.
            ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", desktop.sessionBus());
            ScopedEnvironment always("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
            ScopedEnvironment accessible("QT_ACCESSIBILITY", "1");
            ASSERT_TRUE(lumaro->start()) << lumaro->startFailure();
        }
        ASSERT_EQ(lumaro->busAddress(), desktop.sessionBus()) << "the tray host goes on the desktop's bus";
        x_ = xcb_connect(desktop.displayName().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(x_));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
        // This program's libatspi on the desktop's buses, for this test only (a later test's
        // app must not inherit them).
        useDisplay_ = std::make_unique<ScopedEnvironment>("DISPLAY", desktop.displayName());
        useBus_ = std::make_unique<ScopedEnvironment>("DBUS_SESSION_BUS_ADDRESS", desktop.sessionBus());
        useA11yBus_ = std::make_unique<ScopedEnvironment>("AT_SPI_BUS_ADDRESS", desktop.accessibilityBus());
        ASSERT_EQ(atspi_init(), 0);
        atspiStarted_ = true;
        listener_ = atspi_event_listener_new(rememberAnnouncedWindow, nullptr, nullptr);
        for (const char* type : {"window:activate", "window:create", "object:state-changed:showing",
                                 "object:state-changed:focused"})
            ASSERT_TRUE(atspi_event_listener_register(listener_, type, nullptr)) << type;
        bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(desktop.sessionBus()), QStringLiteral("tray-e2e")));
        ASSERT_TRUE(bus_->isConnected());
    }

    void TearDown() override {
        lumaro.reset();
        bus_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tray-e2e"));
        if (listener_) {
            atspi_event_listener_deregister(listener_, "window:activate", nullptr);
            atspi_event_listener_deregister(listener_, "window:create", nullptr);
            atspi_event_listener_deregister(listener_, "object:state-changed:showing", nullptr);
            atspi_event_listener_deregister(listener_, "object:state-changed:focused", nullptr);
            g_object_unref(listener_);
        }
        for (AtspiAccessible* window : announcedWindows()) g_object_unref(window);
        announcedWindows().clear();
        if (atspiStarted_) atspi_exit();
        useA11yBus_.reset();
        useBus_.reset();
        useDisplay_.reset();
        if (x_) xcb_disconnect(x_);
        desktop.stop();
    }

    bool until(const std::function<bool()>& done, int timeoutMs = kActMs) {
        return support::waitOnEventLoop(
            [&] {
                takeAccessibilityEvents();
                return done();
            },
            timeoutMs);
    }

    std::optional<QRect> popover() { return popoverFrame(x_, root_, lumaro->pid()); }

    std::optional<Control> control(const std::function<bool(const std::string&)>& wanted) {
        std::optional<Control> found;
        until([&] { return (found = showingControl(lumaro->pid(), wanted)).has_value(); });
        return found;
    }

    bool press(const Control& c) {
        const QPoint centre = c.extents.center();
        return desktop.xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                                QStringLiteral("click"), QStringLiteral("1")});
    }

    // The peek line's pixels on screen now.
    std::optional<QImage> peekLine(const QRect& popoverAt) {
        const auto shot = rootShot(x_, root_);
        if (!shot) return std::nullopt;
        return shot->copy(kPeekLineBox.translated(popoverAt.topLeft()));
    }

    // Moves the pointer to (kPointerX, kPointerY) and clicks the icon there, as the host does.
    enum class Closed { longAgo, justByAPressOutside };
    std::optional<QRect> openPopover(const support::StatusNotifierProbe& item, Closed closed = Closed::longAgo) {
        const bool justClosedOutside = closed == Closed::justByAPressOutside;
        EXPECT_TRUE(desktop.xdotool(
            {QStringLiteral("mousemove"), QString::number(kPointerX), QString::number(kPointerY)}));
        // A click right after a press outside closed the popover is that press's own: the
        // icon ignores it for a moment. The host clicks again while the popover stays shut.
        std::optional<QRect> frame;
        const int attempts = justClosedOutside ? kActivateAttempts : 1;
        for (int attempt = 0; attempt < attempts && !frame; ++attempt) {
            EXPECT_TRUE(item.activate(kPointerX, kPointerY));
            until([&] { return (frame = popover()).has_value(); }, justClosedOutside ? kActivateWaitMs : kActMs);
        }
        return frame;
    }

    // The app's log and the names of its showing controls.
    std::string context() {
        std::string names;
        for (const auto& c : showingControls(lumaro->pid(), [](const std::string& n) { return !n.empty(); }))
            names += " [" + c.name + "]";
        return "\nshowing:" + names + "\n" + lumaro->log();
    }

    support::AccessibleDesktop desktop;
    std::unique_ptr<LumaroProcess> lumaro;
    std::unique_ptr<QDBusConnection> bus_;
    xcb_connection_t* x_ = nullptr;
    xcb_window_t root_ = 0;
    bool atspiStarted_ = false;
    AtspiEventListener* listener_ = nullptr;
    std::unique_ptr<ScopedEnvironment> useDisplay_, useBus_, useA11yBus_;
};

TEST_F(TrayWithHost, TheIconRegistersAndItsPopoverPausesLogsADrinkClosesOutsideAndQuits) {
    // The item registers with the watcher, with the pet here and its name in the tool tip.
    QStringList items;
    ASSERT_TRUE(until([&] { return !(items = support::registeredStatusNotifierItems(*bus_)).isEmpty(); }, kStartMs))
        << "no item registered" << context();
    const support::StatusNotifierProbe item(*bus_, items.front());
    const QString wantedTip = QStringLiteral("● ") + QString::fromUtf8(kPetName);
    std::optional<support::StatusNotifierToolTip> tip;
    EXPECT_TRUE(until([&] {
        tip = item.toolTip();
        return tip && (tip->title == wantedTip || tip->text == wantedTip);
    })) << (tip ? tip->title.toStdString() : std::string("no tool tip")) << context();
    // The filled head at 22 px: a solid face, a clear corner.
    const auto pixmaps = item.iconPixmaps();
    const auto at22 = std::find_if(pixmaps.begin(), pixmaps.end(),
                                   [](const support::StatusNotifierPixmap& p) { return p.width == 22; });
    ASSERT_NE(at22, pixmaps.end()) << "no 22 px icon";
    EXPECT_EQ(at22->alphaAt(11, 15), 255) << "face";
    EXPECT_EQ(at22->alphaAt(0, 0), 0);
    // No tray window while the icon has a tray.
    for (const auto& w : viewableWindowsOf(x_, root_, static_cast<std::uint32_t>(lumaro->pid())))
        EXPECT_FALSE(!w.overrideRedirect && w.title == kTrayWindowTitle &&
                     std::abs(w.frame.width() - kPopoverWidth) <= kPlaceSlack)
            << "the tray window showed beside a tray";

    // A click on the icon opens the popover at the pointer: centred under it.
    const auto frame = openPopover(item);
    ASSERT_TRUE(frame) << "the popover did not open" << context();
    EXPECT_LE(std::abs(frame->center().x() - kPointerX), kPlaceSlack) << frame->x();
    EXPECT_LE(std::abs(frame->top() - (kPointerY + kPopoverGap)), kPlaceSlack) << frame->y();

    // Pausing reminders: stored an hour ahead; the button turns into resuming them.
    const auto pause = control(named("暂停 1 小时"));
    ASSERT_TRUE(pause) << "no pause button" << context();
    EXPECT_TRUE(frame->contains(pause->extents.center()));
    const double pressedAt = static_cast<double>(nowMillis()) / 1000.0;
    ASSERT_TRUE(press(*pause));
    std::optional<double> pausedUntil;
    EXPECT_TRUE(until([&] { return (pausedUntil = storedPausedUntil(lumaro->home())).has_value(); }))
        << "the pause was not stored" << context();
    if (pausedUntil) {
        EXPECT_NEAR(*pausedUntil, pressedAt + 3600, kPauseSlackSeconds);
    }
    EXPECT_TRUE(control(named("恢复提醒"))) << "the button did not turn" << context();
    EXPECT_FALSE(showingControl(lumaro->pid(), named("暂停 1 小时")));

    // The quick drink: the day record gains its amount, the peek line answers.
    const auto drink = control(startingWith("喝了 "));
    ASSERT_TRUE(drink) << "no drink button" << context();
    const std::int64_t waterBefore = storedWaterML(lumaro->home()).value_or(0);
    const auto lineBefore = peekLine(*frame);
    ASSERT_TRUE(lineBefore);
    ASSERT_TRUE(press(*drink));
    EXPECT_TRUE(until([&] { return storedWaterML(lumaro->home()).value_or(0) == waterBefore + kQuickDrinkML; }))
        << "water " << storedWaterML(lumaro->home()).value_or(-1) << " after " << waterBefore << context();
    EXPECT_TRUE(until([&] {
        const auto now = peekLine(*frame);
        return now && *now != *lineBefore;
    })) << "the peek line did not change";

    // A click outside closes it.
    ASSERT_TRUE(desktop.xdotool({QStringLiteral("mousemove"), QStringLiteral("1500"), QStringLiteral("900"),
                                 QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(until([&] { return !popover(); })) << "the popover stayed open" << context();

    // Opened again, Ctrl+Q quits cleanly; the item leaves the watcher with the app.
    ASSERT_TRUE(openPopover(item, Closed::justByAPressOutside)) << "the popover did not open again" << context();
    ASSERT_TRUE(desktop.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    EXPECT_EQ(lumaro->waitForExit(kStartSeconds), std::optional<int>(0)) << context();
    EXPECT_TRUE(until([&] { return support::registeredStatusNotifierItems(*bus_).isEmpty(); }));
}

// MARK: - Every desktop session

// What every end-to-end scenario meets unless it asks otherwise: the app on a bus of its own
// with a tray there, its icon registered and no tray window on the desktop.
TEST(TrayByDefault, ADesktopSessionGivesTheAppATrayAndNoTrayWindow) {
    std::unique_ptr<support::PrivateDesktop> desktop;
    std::unique_ptr<LumaroProcess> lumaro;
    DesktopSessionPlan plan;
    plan.compositor = DesktopSessionPlan::Compositor::none;
    startDesktopSession(plan, desktop, lumaro);
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    ASSERT_FALSE(lumaro->busAddress().empty());
    const char* inherited = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_TRUE(!inherited || lumaro->busAddress() != inherited) << "the app got this program's own bus";

    support::ensureQtApplication();
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(lumaro->busAddress()),
                                                            QStringLiteral("tray-default"));
        ASSERT_TRUE(bus.isConnected());
        EXPECT_TRUE(support::waitOnEventLoop(
            [&] { return !support::registeredStatusNotifierItems(bus).isEmpty(); }, kStartMs))
            << "no item registered\n" << lumaro->log();
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-default"));
    for (const auto& w : viewableWindowsOf(desktop->connection(), desktop->root(),
                                           static_cast<std::uint32_t>(lumaro->pid())))
        EXPECT_FALSE(!w.overrideRedirect && w.title == kTrayWindowTitle &&
                     std::abs(w.frame.width() - kPopoverWidth) <= kPlaceSlack)
            << "a tray window on a desktop with a tray";
    EXPECT_EQ(lumaro->log().find(kNoTrayLine), std::string::npos) << lumaro->log();
}

// MARK: - Without a tray

class TrayWithoutHost : public ::testing::Test {
protected:
    void SetUp() override {
        DesktopSessionPlan plan;
        plan.tray = DesktopSessionPlan::Tray::none;
        plan.compositor = DesktopSessionPlan::Compositor::none;
        startDesktopSession(plan, desktop, lumaro);
    }

    std::optional<XWindowInfo> trayWindow() {
        for (const auto& w : viewableWindowsOf(desktop->connection(), desktop->root(),
                                               static_cast<std::uint32_t>(lumaro->pid())))
            // The pet's panel window is titled alike: the tray window is the popover's width.
            if (!w.overrideRedirect && w.title == kTrayWindowTitle &&
                std::abs(w.frame.width() - kPopoverWidth) <= kPlaceSlack)
                return w;
        return std::nullopt;
    }

    // Asks the window manager to close the window, as its close button does.
    void closeWindow(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = desktop->atom("_NET_CLOSE_WINDOW");
        event.data.data32[0] = XCB_CURRENT_TIME;
        event.data.data32[1] = 2;  // from a pager: the user's own request
        xcb_send_event(desktop->connection(), 0, desktop->root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(desktop->connection());
    }

    std::unique_ptr<support::PrivateDesktop> desktop;
    std::unique_ptr<LumaroProcess> lumaro;
};

TEST_F(TrayWithoutHost, TheTrayWindowShowsAtStartAndASecondStartShowsItAgain) {
    if (IsSkipped() || HasFatalFailure()) return;
    std::optional<XWindowInfo> window;
    ASSERT_TRUE(waitUntil(*desktop, [&] { return (window = trayWindow()).has_value(); }, kStartSeconds))
        << "no tray window\n" << lumaro->log();
    // On the screen under the pointer; the log says why, once.
    EXPECT_TRUE(QRect(0, 0, 1920, 1080).intersects(window->frame));
    const std::string log = lumaro->log();
    const auto line = log.find(kNoTrayLine);
    ASSERT_NE(line, std::string::npos) << log;
    EXPECT_NE(log.find(kNoTrayTail, line), std::string::npos) << log;
    EXPECT_EQ(log.find(kNoTrayLine, line + 1), std::string::npos) << "logged more than once\n" << log;

    // Closed, it hides; a second start shows it again and leaves with 0.
    closeWindow(window->window);
    ASSERT_TRUE(waitUntil(*desktop, [&] { return !trayWindow(); }, kActSeconds)) << "the window did not close";
    std::string second;
    EXPECT_EQ(lumaro->runAnother(kStartSeconds, &second), std::optional<int>(0)) << second;
    EXPECT_TRUE(waitUntil(*desktop, [&] { return trayWindow().has_value(); }, kActSeconds))
        << "the tray window did not come back\n" << lumaro->log();
    EXPECT_TRUE(lumaro->pid() > 0 && ::kill(lumaro->pid(), 0) == 0) << "the first app left";
}

}  // namespace
