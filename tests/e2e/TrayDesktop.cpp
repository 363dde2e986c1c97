#include "e2e/TrayDesktop.hpp"

#include <signal.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QObject>

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include <xcb/shape.h>

#include "support/TestTrayWatcher.hpp"

namespace nappaw::e2e {

namespace support = nappaw::testing;

namespace {

// A breadth-first walk of the app's accessibility tree stops after this many elements.
constexpr int kTreeLimit = 3000;
// One call on the accessibility bus waits at most this long: a wait's deadline holds while
// the app is busy leaving.
constexpr int kAtspiCallMs = 3000;
// How long one look at the watcher's items may take: the wait around it keeps its deadline.
constexpr int kWatcherCallMs = 2000;
// Clicks on the icon until the popover opens, each waited on this long.
constexpr int kActivateAttempts = 6;
constexpr int kActivateWaitMs = 4000;
// A popover closed by a press outside is gone well within this, even on a busy machine.
constexpr int kClosingPopoverMs = 1500;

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

xcb_window_t topLevelOf(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    for (int step = 0; step < 8; ++step) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree) return window;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE) return window;
        window = parent;
    }
    return window;
}

bool stackedAbove(xcb_connection_t* c, xcb_window_t root, xcb_window_t upper, xcb_window_t lower) {
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return false;
    // The root's children, bottom first.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const std::vector<xcb_window_t> order(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    const auto u = std::ranges::find(order, topLevelOf(c, root, upper));
    const auto l = std::ranges::find(order, topLevelOf(c, root, lower));
    return u != order.end() && l != order.end() && u > l;
}

bool coveredAt(xcb_connection_t* c, xcb_window_t root, pid_t pid, xcb_window_t target, QPoint at) {
    for (const auto& w : viewableWindowsOf(c, root, static_cast<std::uint32_t>(pid))) {
        if (w.window == target || !w.frame.contains(at) || !stackedAbove(c, root, w.window, target)) continue;
        auto* rects =
            xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, w.window, XCB_SHAPE_SK_INPUT), nullptr);
        if (!rects) continue;
        const QPoint inside = at - w.frame.topLeft();
        const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(rects);
        bool takes = false;
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(rects); ++i)
            takes |= QRect(r[i].x, r[i].y, r[i].width, r[i].height).contains(inside);
        std::free(rects);
        if (takes) return true;
    }
    return false;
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

namespace {

constexpr const char* kAccessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* kComponentInterface = "org.a11y.atspi.Component";
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kNullPath = "/org/a11y/atspi/null";
// The events that announce a window, as a screen reader asks the registry for them.
constexpr std::array<const char*, 4> kAnnouncingEvents{"window:activate", "window:create",
                                                       "object:state-changed:showing",
                                                       "object:state-changed:focused"};

// An element of an application's tree: its owner on the accessibility bus and its path.
struct Element {
    QString bus;
    QString path;
    bool operator==(const Element&) const = default;
    bool operator<(const Element& other) const {
        return bus != other.bus ? bus < other.bus : path < other.path;
    }
};

QDBusPendingCall ask(const QDBusConnection& bus, const Element& e, const char* interface, const char* method,
                     const QVariantList& arguments = {}) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(e.bus, e.path, QString::fromLatin1(interface), QString::fromLatin1(method));
    call.setArguments(arguments);
    return bus.asyncCall(call, kAtspiCallMs);
}

// Properties are asked as the bridge answers them: Get(interface, name).
QDBusPendingCall askProperty(const QDBusConnection& bus, const Element& e, const char* property) {
    return ask(bus, e, "org.freedesktop.DBus.Properties", "Get",
               {QString::fromLatin1(kAccessibleInterface), QString::fromLatin1(property)});
}

// The answer's first value (a property's unwrapped); none for an error or no answer in time.
std::optional<QVariant> answer(QDBusPendingCall& call) {
    call.waitForFinished();
    const QDBusMessage reply = call.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    QVariant value = reply.arguments().constFirst();
    if (value.userType() == qMetaTypeId<QDBusVariant>()) value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

std::optional<QDBusArgument> answeredArgument(QDBusPendingCall& call) {
    const auto value = answer(call);
    if (!value || value->userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
    return qvariant_cast<QDBusArgument>(*value);
}

std::string answeredText(QDBusPendingCall& call) {
    const auto value = answer(call);
    return value ? value->toString().toStdString() : std::string();
}

// An element's state set (au: the state bits, 32 a word); empty without an answer.
std::vector<std::uint32_t> answeredStates(QDBusPendingCall& call) {
    std::vector<std::uint32_t> words;
    const auto set = answeredArgument(call);
    if (!set) return words;
    set->beginArray();
    while (!set->atEnd()) {
        std::uint32_t word = 0;
        *set >> word;
        words.push_back(word);
    }
    set->endArray();
    return words;
}

bool holds(const std::vector<std::uint32_t>& states, AtspiStateType state) {
    const auto index = static_cast<std::size_t>(state) / 32;
    return index < states.size() && (states[index] >> (static_cast<unsigned>(state) % 32) & 1U) != 0;
}

// One reference ((so)) read from `from`; none for the null element.
std::optional<Element> readReference(const QDBusArgument& from) {
    Element e;
    QDBusObjectPath path;
    from.beginStructure();
    from >> e.bus >> path;
    from.endStructure();
    e.path = path.path();
    if (e.path.isEmpty() || e.path == QLatin1String(kNullPath)) return std::nullopt;
    return e;
}

std::optional<Element> answeredReference(QDBusPendingCall& call) {
    const auto reference = answeredArgument(call);
    return reference ? readReference(*reference) : std::nullopt;
}

// An element's children (a(so)).
std::vector<Element> answeredChildren(QDBusPendingCall& call) {
    std::vector<Element> children;
    const auto references = answeredArgument(call);
    if (!references) return children;
    references->beginArray();
    while (!references->atEnd())
        if (auto child = readReference(*references)) children.push_back(std::move(*child));
    references->endArray();
    return children;
}

// An element's rectangle on the screen ((iiii)).
std::optional<QRect> answeredExtents(QDBusPendingCall& call) {
    const auto box = answeredArgument(call);
    if (!box) return std::nullopt;
    int x = 0, y = 0, width = 0, height = 0;
    box->beginStructure();
    *box >> x >> y >> width >> height;
    box->endStructure();
    return QRect(x, y, width, height);
}

}  // namespace

// This program's own connection to the desktop's accessibility bus. Its walks send the
// questions about a whole level of a tree at once and take the answers as they come, where
// a question at a time waits out one round trip each: under the sanitizers the app answers a
// few dozen questions a second one by one, and thousands as a batch. (The bridge's bulk read,
// org.a11y.atspi.Cache GetItems, answers with an empty list in Qt's applications.)
//
// It also hears the events that announce windows, as a screen reader registers for them with
// the registry: Qt leaves its popups out of the application's children, so the popover and
// the menus are met only through their events. Their sources are kept and taken up to the
// application's top-level elements when a walk starts.
class AccessibilityWatch : public QObject {
    Q_OBJECT

public:
    explicit AccessibilityWatch(const std::string& address)
        : name_(QStringLiteral("e2e-a11y-%1").arg(++made_)),
          bus_(QDBusConnection::connectToBus(QString::fromStdString(address), name_)) {
        qRegisterMetaType<QDBusMessage>();
        if (!bus_.isConnected()) return;
        for (const auto& [interface, member] :
             {std::pair{"org.a11y.atspi.Event.Window", "Activate"}, std::pair{"org.a11y.atspi.Event.Window", "Create"},
              std::pair{"org.a11y.atspi.Event.Object", "StateChanged"}})
            bus_.connect({}, {}, QString::fromLatin1(interface), QString::fromLatin1(member), this,
                         SLOT(heard(QDBusMessage)));
        registered_ = true;
        for (const char* event : kAnnouncingEvents) {
            QDBusMessage registration = QDBusMessage::createMethodCall(
                QString::fromLatin1(kRegistry), QStringLiteral("/org/a11y/atspi/registry"),
                QString::fromLatin1(kRegistry), QStringLiteral("RegisterEvent"));
            registration << QString::fromLatin1(event) << QStringList() << QString();
            registered_ &= bus_.call(registration, QDBus::Block, kAtspiCallMs).type() == QDBusMessage::ReplyMessage;
        }
    }
    ~AccessibilityWatch() override { QDBusConnection::disconnectFromBus(name_); }

    bool connected() const { return bus_.isConnected() && registered_; }
    const QDBusConnection& bus() const { return bus_; }

    // The application with process id pid, from the registry's children.
    std::optional<Element> application(pid_t pid) {
        const Element desktop{QString::fromLatin1(kRegistry), QString::fromLatin1(kRootPath)};
        QDBusPendingCall apps = ask(bus_, desktop, kAccessibleInterface, "GetChildren");
        for (Element& app : answeredChildren(apps)) {
            const auto owner = bus_.interface()->servicePid(app.bus);
            if (owner.isValid() && static_cast<pid_t>(owner.value()) == pid) return std::move(app);
        }
        return std::nullopt;
    }

    // The top-level elements the events announced that the application on `owner` holds.
    std::vector<Element> announcedWindows(const QString& owner) {
        resolveHeard();
        std::vector<Element> windows;
        for (const Element& w : windows_)
            if (w.bus == owner) windows.push_back(w);
        return windows;
    }

private slots:
    void heard(const QDBusMessage& event) {
        if (event.member() == QLatin1String("StateChanged")) {
            const QString detail = event.arguments().value(0).toString();
            if (detail != QLatin1String("showing") && detail != QLatin1String("focused")) return;
        }
        heard_.insert({event.service(), event.path()});
    }

private:
    // Takes each heard source up to its top-level element (the one under the application),
    // a level at a time for all of them together.
    void resolveHeard() {
        std::set<Element> frontier;
        for (const Element& e : heard_)
            if (!met_.contains(e)) frontier.insert(e);
        heard_.clear();
        for (int step = 0; step < 64 && !frontier.empty(); ++step) {
            std::vector<std::pair<Element, QDBusPendingCall>> asked;
            for (const Element& e : frontier) {
                met_.insert(e);
                asked.emplace_back(e, askProperty(bus_, e, "Parent"));
            }
            std::set<Element> next;
            for (auto& [e, call] : asked) {
                const auto parent = answeredReference(call);
                if (!parent) {
                    // No answer in time (a busy app) or no parent yet: taken up again at the
                    // next walk, a few times, or a popover whose question timed out once
                    // would never be met.
                    if (++unanswered_[e] < kParentAsks) {
                        met_.erase(e);
                        heard_.insert(e);
                    }
                    continue;
                }
                if (parent->path == QLatin1String(kRootPath)) {
                    if (std::ranges::find(windows_, e) == windows_.end()) windows_.push_back(e);
                } else if (!met_.contains(*parent)) {
                    next.insert(*parent);
                }
            }
            frontier = std::move(next);
        }
    }

    static inline int made_ = 0;
    QString name_;
    QDBusConnection bus_;
    bool registered_ = false;
    std::set<Element> heard_;
    // Every element taken up already, and the top-level elements found, in the order met.
    std::set<Element> met_;
    std::vector<Element> windows_;
    // How often each element's parent went unanswered.
    std::map<Element, int> unanswered_;
    static constexpr int kParentAsks = 8;
};

namespace {

// The watch of the running test (a test program runs one test at a time).
AccessibilityWatch*& currentWatch() {
    static AccessibilityWatch* watch = nullptr;
    return watch;
}

// The walk of showingControls, a level of the tree at a time: each element's state, name and
// children asked together, then the places, descriptions and roles of the level's matches.
// The first root is the application, walked whatever its state.
std::vector<Control> walkByLevels(const QDBusConnection& bus, std::vector<Element> level, const NameTest& wanted,
                                  const ControlTest& also, std::size_t most) {
    std::vector<Control> controls;
    std::set<Element> met;
    std::erase_if(level, [&](const Element& e) { return !met.insert(e).second; });
    int seen = 0;
    bool applicationLevel = true;
    while (!level.empty() && controls.size() < most && seen < kTreeLimit) {
        struct Asked {
            QDBusPendingCall state, name, children;
        };
        std::vector<Asked> asked;
        asked.reserve(level.size());
        for (const Element& e : level)
            asked.push_back({ask(bus, e, kAccessibleInterface, "GetState"), askProperty(bus, e, "Name"),
                             ask(bus, e, kAccessibleInterface, "GetChildren")});
        struct Match {
            const Element* element;
            std::string name;
            bool checked;
        };
        std::vector<Match> matches;
        std::vector<Element> next;
        for (std::size_t i = 0; i < level.size() && ++seen <= kTreeLimit; ++i) {
            const bool application = applicationLevel && i == 0;
            const auto states = application ? std::vector<std::uint32_t>() : answeredStates(asked[i].state);
            // What is not showing shows nothing inside it: a hidden window or page is not walked.
            if (!application && !holds(states, ATSPI_STATE_SHOWING)) continue;
            if (!application) {
                std::string name = answeredText(asked[i].name);
                if (wanted(name)) matches.push_back({&level[i], std::move(name), holds(states, ATSPI_STATE_CHECKED)});
            }
            for (Element& child : answeredChildren(asked[i].children))
                if (met.insert(child).second) next.push_back(std::move(child));
        }
        struct Placed {
            QDBusPendingCall extents, description, role;
        };
        std::vector<Placed> placed;
        placed.reserve(matches.size());
        for (const Match& m : matches)
            placed.push_back({ask(bus, *m.element, kComponentInterface, "GetExtents",
                                  {QVariant::fromValue(static_cast<uint>(ATSPI_COORD_TYPE_SCREEN))}),
                              askProperty(bus, *m.element, "Description"),
                              ask(bus, *m.element, kAccessibleInterface, "GetRole")});
        for (std::size_t i = 0; i < matches.size() && controls.size() < most; ++i) {
            const auto extents = answeredExtents(placed[i].extents);
            if (!extents) continue;
            const auto role = answer(placed[i].role);
            Control found{matches[i].name, answeredText(placed[i].description), *extents,
                          role && role->toUInt() == ATSPI_ROLE_LABEL, matches[i].checked};
            if (!also || also(found)) controls.push_back(std::move(found));
        }
        level = std::move(next);
        applicationLevel = false;
    }
    return controls;
}

}  // namespace

// The showing controls of the application with process id pid whose accessible names pass
// `wanted`, read afresh from the bus (nothing cached: the program hears of no changes),
// under its windows and the ones the bus announced.
std::vector<Control> showingControls(pid_t pid, const NameTest& wanted, const ControlTest& also, std::size_t most) {
    AccessibilityWatch* watch = currentWatch();
    if (!watch) return {};
    const auto app = watch->application(pid);
    if (!app) return {};
    std::vector<Element> roots{*app};
    std::ranges::move(watch->announcedWindows(app->bus), std::back_inserter(roots));
    return walkByLevels(watch->bus(), std::move(roots), wanted, also, most);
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

TrayHostTest::TrayHostTest() = default;
TrayHostTest::~TrayHostTest() = default;

void TrayHostTest::SetUp() {
    support::AccessibleDesktop::Options options;
    if (!desktop.start(options)) {
        if (desktop.missingProgram()) GTEST_SKIP() << desktop.failure();
        FAIL() << desktop.failure();
    }
    lumaro = std::make_unique<LumaroProcess>(desktop.displayName());
    lumaro->setLeakSuppressions("lsan-tray.supp");
    if (!beforeAppStarts()) {
        FAIL() << "the desktop's services for the app did not start";
    }
    // The walks' connection to the desktop's accessibility bus, with the events that announce
    // windows registered, for this test only. Registered before the app starts: Qt's bridge
    // sends only the events registered listeners want, and reads the list once as it starts;
    // one registered later reaches it as a signal that a busy app may handle only after its
    // popover has shown unannounced.
    watch_ = std::make_unique<AccessibilityWatch>(desktop.accessibilityBus());
    ASSERT_TRUE(watch_->connected()) << "no connection to the accessibility bus " << desktop.accessibilityBus();
    currentWatch() = watch_.get();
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
    camera_ = std::make_unique<RootCamera>(desktop.displayName());
    ASSERT_TRUE(camera_->connected()) << "no connection to the display " << desktop.displayName();
    x_ = camera_->connection();
    root_ = camera_->root();
    bus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(desktop.sessionBus()), QStringLiteral("tray-e2e")));
    ASSERT_TRUE(bus_->isConnected());
}

void TrayHostTest::TearDown() {
    lumaro.reset();
    bus_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-e2e"));
    currentWatch() = nullptr;
    watch_.reset();
    x_ = nullptr;
    root_ = 0;
    camera_.reset();
    desktop.stop();
}

bool TrayHostTest::until(const std::function<bool()>& done, int timeoutMs) {
    return support::waitOnEventLoop(done, timeoutMs);
}

std::optional<QRect> TrayHostTest::popover() {
    const auto w = popoverWindow(x_, root_, appPid());
    return w ? std::optional<QRect>(w->frame) : std::nullopt;
}

std::optional<Control> TrayHostTest::control(const NameTest& wanted, std::optional<QRect> within) {
    std::optional<Control> found;
    const ControlTest inside = [&](const Control& c) { return !within || within->contains(c.extents.center()); };
    until([&] { return (found = showingControl(appPid(), wanted, inside)).has_value(); });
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
    bool justClosedOutside = closed == Closed::justByAPressOutside;
    EXPECT_TRUE(desktop.xdotool({QStringLiteral("mousemove"), QString::number(kPointerX), QString::number(kPointerY)}));
    // The frame found below must be the popover this call opens. One still showing is either
    // on its way out (a press outside closed it; a busy machine unmaps it late) and waited
    // out, or still open: the icon closes it then (its click shuts an open popover).
    if (popover() && !until([&] { return !popover(); }, kClosingPopoverMs)) {
        EXPECT_TRUE(item.activate(kPointerX, kPointerY));
        EXPECT_TRUE(until([&] { return !popover(); })) << "the popover did not close";
        justClosedOutside = true;
    }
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
        const auto shown = popoverWindow(x_, root_, appPid());
        return shown && keyboardGrabbedByAnother(x_, root_);
    });
}

std::string TrayHostTest::context() {
    // An app that is gone leaves stale objects on the bus, each of whose questions waits out
    // the call timeout: its controls are only read while it runs, and only the first few.
    constexpr std::size_t kMostNamed = 60;
    std::string names;
    const bool running = appPid() == lumaro->pid() ? lumaro->running() : ::kill(appPid(), 0) == 0;
    if (running) {
        for (const auto& c :
             showingControls(appPid(), [](const std::string& n) { return !n.empty(); }, {}, kMostNamed))
            names += " [" + c.name + "]";
    } else {
        names = " (the app is not running)";
    }
    return "\nshowing:" + names + "\n" + lumaro->log();
}
}  // namespace nappaw::e2e

#include "TrayDesktop.moc"
