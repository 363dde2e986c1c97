#include "linux/AtspiAccessibilityTree.hpp"

#include <atspi/atspi.h>
#include <glib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace nappaw {

namespace {

constexpr double kSecureFieldRefreshSeconds = 0.25;

// Coordinates beyond this are another application's nonsense (off-screen markers such as
// INT_MIN), not a place on any screen.
constexpr int kMaxCoordinate = 1 << 20;
// Text offsets and lengths beyond this are not believed.
constexpr int kMaxCharacterCount = 1 << 24;

// libatspi keeps one connection per process and is not thread-safe: the thread of one tree
// at a time uses it (an old tree's thread may still be leaving a silent bus). Never
// destroyed, so a thread still leaving at the process's exit finds it intact.
std::mutex& libatspiUser() {
    static auto* user = new std::mutex;
    return *user;
}

struct ErrorSlot {
    GError* error = nullptr;
    ~ErrorSlot() {
        if (error) g_error_free(error);
    }
    GError** operator&() {
        if (error) g_clear_error(&error);
        return &error;
    }
    bool failed() const { return error != nullptr; }
};

// One owned GObject reference.
template <typename T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    explicit Ref(T* owned) : p(owned) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept : p(std::exchange(o.p, nullptr)) {}
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            reset();
            p = std::exchange(o.p, nullptr);
        }
        return *this;
    }
    ~Ref() { reset(); }
    void reset() {
        if (p) g_object_unref(p);
        p = nullptr;
    }
    T* get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// The main run loop's clock.
double monotonicSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// One entry of a D-Bus address list ("unix:path=/run/x,guid=..;unix:abstract=y"): the
// socket it names, when it is a local one.
std::optional<sockaddr_un> localSocketOf(std::string_view entry) {
    const std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos || entry.substr(0, colon) != "unix") return std::nullopt;
    std::string_view rest = entry.substr(colon + 1);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = pair.substr(0, eq);
        const std::string_view value = pair.substr(eq + 1);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Escaped bytes (%xx) are not expected in these paths: such an address is not probed.
        if (value.empty() || value.find('%') != std::string_view::npos || value.size() >= sizeof(address.sun_path) - 1)
            return std::nullopt;
        if (key == "path") {
            std::memcpy(address.sun_path, value.data(), value.size());
            return address;
        }
        if (key == "abstract") {
            std::memcpy(address.sun_path + 1, value.data(), value.size());
            return address;
        }
    }
    return std::nullopt;
}

// Compared, never negated: std::abs(INT_MIN) overflows.
bool withinCoordinates(int v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; }

// A box another program reported that can be on a screen: positive, bounded sides and a
// bounded corner (unmapped widgets report INT_MIN).
bool plausibleExtents(int x, int y, int width, int height) {
    return width > 0 && height > 0 && width <= kMaxCoordinate && height <= kMaxCoordinate && withinCoordinates(x) &&
           withinCoordinates(y);
}

std::optional<Rect> pointsFrom(const AtspiRect* r, const DesktopPixelSpaceRef& space) {
    if (!r) return std::nullopt;
    // Checked in the bus's own pixels, without overflow, then converted.
    if (!plausibleExtents(r->x, r->y, r->width, r->height)) return std::nullopt;
    return currentPixelSpace(space).toPoints(Rect{static_cast<double>(r->x), static_cast<double>(r->y),
                                                  static_cast<double>(r->width), static_cast<double>(r->height)});
}

AccessibleStates statesFrom(AtspiStateSet* set) {
    AccessibleStates s;
    if (!set) return s;
    s.focused = atspi_state_set_contains(set, ATSPI_STATE_FOCUSED);
    s.selected = atspi_state_set_contains(set, ATSPI_STATE_SELECTED);
    s.active = atspi_state_set_contains(set, ATSPI_STATE_ACTIVE);
    s.editable = atspi_state_set_contains(set, ATSPI_STATE_EDITABLE);
    s.multiLine = atspi_state_set_contains(set, ATSPI_STATE_MULTI_LINE);
    return s;
}

// Roles whose reading depends on the states.
bool roleNeedsStates(AtspiRole role) {
    return role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_COMBO_BOX;
}

}  // namespace

AccessibleRole AtspiAccessibilityTree::roleFor(int atspiRole, const AccessibleStates& states) {
    if (atspiRole < 0 || atspiRole >= ATSPI_ROLE_LAST_DEFINED) return AccessibleRole::other;
    switch (static_cast<AtspiRole>(atspiRole)) {
    case ATSPI_ROLE_APPLICATION: return AccessibleRole::application;
    case ATSPI_ROLE_FRAME: return AccessibleRole::window;
    case ATSPI_ROLE_DIALOG: return AccessibleRole::dialog;
    case ATSPI_ROLE_DOCUMENT_WEB: return AccessibleRole::webArea;
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_HEADING:
    case ATSPI_ROLE_LABEL: return AccessibleRole::staticText;
    case ATSPI_ROLE_PASSWORD_TEXT: return AccessibleRole::secureTextField;
    case ATSPI_ROLE_ENTRY: return states.multiLine ? AccessibleRole::textArea : AccessibleRole::textField;
    case ATSPI_ROLE_TEXT: return states.multiLine ? AccessibleRole::textArea : AccessibleRole::other;
    case ATSPI_ROLE_COMBO_BOX: return states.editable ? AccessibleRole::textField : AccessibleRole::button;
    case ATSPI_ROLE_PUSH_BUTTON: return AccessibleRole::button;
    case ATSPI_ROLE_IMAGE: return AccessibleRole::image;
    case ATSPI_ROLE_VIDEO: return AccessibleRole::video;
    case ATSPI_ROLE_LINK: return AccessibleRole::link;
    case ATSPI_ROLE_PAGE_TAB: return AccessibleRole::tab;
    case ATSPI_ROLE_RADIO_BUTTON: return AccessibleRole::radioButton;
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_GROUPING: return AccessibleRole::group;
    default: return AccessibleRole::other;
    }
}

AccessibleUiRole AtspiAccessibilityTree::uiRoleFor(int atspiRole, const AccessibleStates& states) {
    if (atspiRole < 0 || atspiRole >= ATSPI_ROLE_LAST_DEFINED) return AccessibleUiRole::other;
    switch (static_cast<AtspiRole>(atspiRole)) {
    case ATSPI_ROLE_APPLICATION: return AccessibleUiRole::application;
    case ATSPI_ROLE_FRAME: return AccessibleUiRole::window;
    case ATSPI_ROLE_DIALOG: return AccessibleUiRole::dialog;
    case ATSPI_ROLE_PAGE_TAB: return AccessibleUiRole::pageTab;
    case ATSPI_ROLE_PAGE_TAB_LIST: return AccessibleUiRole::pageTabList;
    case ATSPI_ROLE_RADIO_BUTTON: return AccessibleUiRole::radioButton;
    case ATSPI_ROLE_PUSH_BUTTON: return AccessibleUiRole::pushButton;
    case ATSPI_ROLE_TOGGLE_BUTTON: return AccessibleUiRole::toggleButton;
    case ATSPI_ROLE_CHECK_BOX: return AccessibleUiRole::checkBox;
    case ATSPI_ROLE_PUSH_BUTTON_MENU: return AccessibleUiRole::menuButton;
    case ATSPI_ROLE_COMBO_BOX:
        return states.editable ? AccessibleUiRole::editableComboBox : AccessibleUiRole::comboBox;
    case ATSPI_ROLE_TOOL_BAR: return AccessibleUiRole::toolBar;
    case ATSPI_ROLE_ENTRY: return states.multiLine ? AccessibleUiRole::multiLineText : AccessibleUiRole::entry;
    // Toolkits such as Qt publish their single-line entries as editable text.
    case ATSPI_ROLE_TEXT:
        if (states.multiLine) return AccessibleUiRole::multiLineText;
        return states.editable ? AccessibleUiRole::entry : AccessibleUiRole::other;
    case ATSPI_ROLE_PASSWORD_TEXT: return AccessibleUiRole::passwordText;
    case ATSPI_ROLE_IMAGE: return AccessibleUiRole::image;
    case ATSPI_ROLE_PANEL: return AccessibleUiRole::panel;
    case ATSPI_ROLE_SECTION: return AccessibleUiRole::section;
    case ATSPI_ROLE_GROUPING: return AccessibleUiRole::grouping;
    case ATSPI_ROLE_TABLE_CELL: return AccessibleUiRole::tableCell;
    case ATSPI_ROLE_TABLE_ROW: return AccessibleUiRole::tableRow;
    case ATSPI_ROLE_LIST_ITEM: return AccessibleUiRole::listItem;
    case ATSPI_ROLE_TREE_ITEM: return AccessibleUiRole::treeItem;
    case ATSPI_ROLE_PARAGRAPH: return AccessibleUiRole::paragraph;
    case ATSPI_ROLE_STATIC: return AccessibleUiRole::staticText;
    case ATSPI_ROLE_LABEL: return AccessibleUiRole::label;
    case ATSPI_ROLE_HEADING: return AccessibleUiRole::heading;
    case ATSPI_ROLE_DOCUMENT_WEB: return AccessibleUiRole::documentWeb;
    case ATSPI_ROLE_ICON: return AccessibleUiRole::icon;
    case ATSPI_ROLE_DESKTOP_ICON: return AccessibleUiRole::desktopIcon;
    default: return AccessibleUiRole::other;
    }
}

std::optional<Rect> AtspiAccessibilityTree::pointsFromExtents(int x, int y, int width, int height,
                                                             double pixelRatio) {
    if (!plausibleExtents(x, y, width, height)) return std::nullopt;
    const double ratio = pixelRatio > 0 && std::isfinite(pixelRatio) ? pixelRatio : 1.0;
    return Rect{x / ratio, y / ratio, width / ratio, height / ratio};
}

std::optional<AccessibleTextRange> AtspiAccessibilityTree::selectionFromOffsets(int start, int end) {
    // Both ends bounded before their difference is taken: another program's offsets may
    // be anything.
    if (start < 0 || end > kMaxCharacterCount || end <= start) return std::nullopt;
    return AccessibleTextRange{start, end - start};
}

bool AtspiAccessibilityTree::busAnswers(std::string_view address, double limitSeconds) {
    const std::string_view entry = address.substr(0, address.find(';'));
    const std::optional<sockaddr_un> socketAddress = localSocketOf(entry);
    if (!socketAddress) return true;  // not a local socket: left to libatspi
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    const double deadline = monotonicSeconds() + std::max(limitSeconds, 0.0);
    auto waitFor = [&](short events) {
        for (;;) {
            const double left = deadline - monotonicSeconds();
            if (left <= 0) return false;
            pollfd p{fd, events, 0};
            const int n = ::poll(&p, 1, static_cast<int>(std::ceil(left * 1000)));
            if (n > 0) return true;
            if (n == 0 || errno != EINTR) return false;
        }
    };
    bool answered = false;
    const socklen_t length = socketAddress->sun_path[0] == '\0'
                                 ? static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                                          std::strlen(socketAddress->sun_path + 1))
                                 : static_cast<socklen_t>(sizeof(sockaddr_un));
    int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&*socketAddress), length);
    if (connected != 0 && errno == EINPROGRESS && waitFor(POLLOUT)) {
        int error = 0;
        socklen_t size = sizeof(error);
        connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? 0 : -1;
    }
    if (connected == 0) {
        // The first words of the D-Bus handshake: a bus answers them at once (OK, REJECTED or
        // an error), whatever it thinks of the credentials.
        std::string hello = std::string(1, '\0') + "AUTH EXTERNAL ";
        for (const char c : std::to_string(::getuid())) {
            static constexpr char kHex[] = "0123456789abcdef";
            hello += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
            hello += kHex[static_cast<unsigned char>(c) & 0xf];
        }
        hello += "\r\n";
        const ssize_t sent = ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(hello.size()) && waitFor(POLLIN)) {
            char reply[64];
            answered = ::recv(fd, reply, sizeof(reply), 0) > 0;
        }
    }
    ::close(fd);
    return answered;
}

bool AtspiAccessibilityTree::focusIsSecure(std::optional<int> atspiRole) {
    // A role that could not be read may be a password text's.
    return !atspiRole || *atspiRole == ATSPI_ROLE_PASSWORD_TEXT;
}

// --- The thread's side ---

struct AtspiAccessibilityTree::Bus {
    explicit Bus(DesktopPixelSpaceRef space) : pixelSpace(std::move(space)) {}

    // Shared with other threads.
    std::mutex mutex;
    std::condition_variable startedSignal;
    bool started = false;                    // the connection was tried (under mutex)
    std::atomic<bool> startedFlag{false};    // the same, for available()'s quick path
    bool stopping = false;
    bool working = false;                    // submitted work is running (under mutex)
    bool finished = false;                   // the thread let go of libatspi (under mutex)
    std::condition_variable finishedSignal;  // finished or working changed
    bool drainScheduled = false;
    std::deque<std::function<void()>> queue;
    std::atomic<bool> available{false};
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;

    mutable std::mutex focusMutex;
    bool secureFocused = false;
    std::optional<Rect> secureRect;

    // The thread's own.
    DesktopPixelSpaceRef pixelSpace;
    std::unordered_map<std::uint64_t, AtspiAccessible*> byId;
    std::unordered_map<AtspiAccessible*, std::uint64_t> byObject;
    std::deque<std::uint64_t> order;
    // Handles read since they were queued: they get a second turn before being let go, so
    // an element read again and again (a perch's row probe) outlives the scans around it.
    mutable std::unordered_set<std::uint64_t> readSinceQueued;
    std::uint64_t nextId = 1;
    std::map<AtspiAccessible*, Ref<AtspiAccessible>> focusByApplication;  // keys hold a ref too
    std::vector<Ref<AtspiAccessible>> applicationRefs;                      // keeps the keys alive
    Ref<AtspiAccessible> desktopFocus;
    AtspiAccessible* desktopFocusApplication = nullptr;  // a key of focusByApplication
    std::map<AtspiAccessible*, std::int32_t> pidByApplication;             // keys in applicationRefs
    AtspiEventListener* listener = nullptr;
    double timeoutSeconds = kDefaultMessageTimeoutSeconds;
    double workDeadline = std::numeric_limits<double>::infinity();  // of the running work item
    GSource* secureWatch = nullptr;  // refreshes secureRect while a password text has the focus
    bool secureRoleUnread = false;   // the focus counts as a password text for want of its role

    // What the running work item has read of an element already: its role (each read of its
    // text asks for the role again, to keep password texts out) and whether its text answers
    // only the older line call. An entry holds a reference, so no other element takes its
    // address while the item runs; the entries go when the item ends, and the next item (the
    // next scan) reads afresh.
    struct ItemRead {
        Ref<AtspiAccessible> keep;
        std::optional<AtspiRole> role;
        bool olderLineCallOnly = false;
    };
    std::unordered_map<AtspiAccessible*, ItemRead> itemReads;
    bool inWorkItem = false;

    bool pastWorkDeadline() const { return !(monotonicSeconds() < workDeadline); }

    // The running item's record of the element; nothing outside a work item (focus events).
    ItemRead* itemRead(AtspiAccessible* a) {
        if (!inWorkItem || !a) return nullptr;
        const auto [it, added] = itemReads.try_emplace(a);
        if (added) it->second.keep = Ref<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(a)));
        return &it->second;
    }

    // --- Handles ---
    AccessibleElement handleFor(AtspiAccessible* object) {  // borrows object
        if (!object) return {};
        if (const auto it = byObject.find(object); it != byObject.end()) {
            readSinceQueued.insert(it->second);
            return {it->second};
        }
        while (byId.size() >= kMaxHandles && !order.empty()) {
            const auto oldest = order.front();
            order.pop_front();
            if (readSinceQueued.erase(oldest) > 0 && byId.contains(oldest)) {
                order.push_back(oldest);
                continue;
            }
            if (const auto it = byId.find(oldest); it != byId.end()) {
                byObject.erase(it->second);
                g_object_unref(it->second);
                byId.erase(it);
            }
        }
        g_object_ref(object);
        const std::uint64_t id = nextId++;
        byId.emplace(id, object);
        byObject.emplace(object, id);
        order.push_back(id);
        return {id};
    }
    AccessibleElement adopt(AtspiAccessible* owned) {
        const AccessibleElement e = handleFor(owned);
        if (owned) g_object_unref(owned);
        return e;
    }
    AtspiAccessible* object(AccessibleElement e) const {
        if (!available || !e) return nullptr;
        const auto it = byId.find(e.id);
        if (it == byId.end()) return nullptr;
        readSinceQueued.insert(e.id);
        return it->second;
    }
    void releaseHandles() {
        for (auto& [id, object] : byId) g_object_unref(object);
        byId.clear();
        byObject.clear();
        order.clear();
        readSinceQueued.clear();
    }

    // --- Reads ---
    std::optional<AtspiRole> rawRole(AtspiAccessible* a) {
        ItemRead* read = itemRead(a);
        if (read && read->role) return read->role;
        ErrorSlot error;
        const AtspiRole r = atspi_accessible_get_role(a, &error);
        if (error.failed() || r == ATSPI_ROLE_INVALID) return std::nullopt;
        if (read) read->role = r;
        return r;
    }
    std::optional<AccessibleStates> statesOf(AtspiAccessible* a) {
        AtspiStateSet* set = atspi_accessible_get_state_set(a);
        if (!set) return std::nullopt;
        // A defunct object is gone: it reads as nothing.
        if (atspi_state_set_contains(set, ATSPI_STATE_DEFUNCT)) {
            g_object_unref(set);
            return std::nullopt;
        }
        const AccessibleStates s = statesFrom(set);
        g_object_unref(set);
        return s;
    }
    std::optional<AccessibleRole> roleOf(AtspiAccessible* a) {
        const auto raw = rawRole(a);
        if (!raw) return std::nullopt;
        AccessibleStates s;
        if (roleNeedsStates(*raw)) s = statesOf(a).value_or(AccessibleStates{});
        return roleFor(*raw, s);
    }
    std::optional<Rect> extentsOf(AtspiAccessible* a) {
        Ref<AtspiComponent> component(atspi_accessible_get_component_iface(a));
        if (!component) return std::nullopt;
        ErrorSlot error;
        AtspiRect* r = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, &error);
        const auto out = error.failed() ? std::nullopt : pointsFrom(r, pixelSpace);
        g_free(r);
        return out;
    }
    std::optional<int> childCountOf(AtspiAccessible* a) {
        ErrorSlot error;
        const int n = atspi_accessible_get_child_count(a, &error);
        if (error.failed() || n < 0) return std::nullopt;
        return std::min(n, kMaxChildCount);
    }
    AtspiAccessible* childOf(AtspiAccessible* a, int index) {  // owned result
        ErrorSlot error;
        AtspiAccessible* child = atspi_accessible_get_child_at_index(a, index, &error);
        if (error.failed()) {
            if (child) g_object_unref(child);
            return nullptr;
        }
        return child;
    }
    // The Text interface of anything but a password text.
    Ref<AtspiText> textOf(AtspiAccessible* a) {
        const auto raw = rawRole(a);
        if (!raw || *raw == ATSPI_ROLE_PASSWORD_TEXT) return {};
        return Ref<AtspiText>(atspi_accessible_get_text_iface(a));
    }
    std::optional<AccessibleTextRange> selectionOf(AtspiText* text) {
        ErrorSlot error;
        const int n = atspi_text_get_n_selections(text, &error);
        if (error.failed() || n < 1) return std::nullopt;
        AtspiRange* r = atspi_text_get_selection(text, 0, &error);
        if (!r) return std::nullopt;
        const int start = r->start_offset;
        const int end = r->end_offset;
        g_free(r);
        if (error.failed()) return std::nullopt;
        return selectionFromOffsets(start, end);
    }
    std::optional<std::int32_t> pidOf(AtspiAccessible* application) {
        if (const auto it = pidByApplication.find(application); it != pidByApplication.end()) return it->second;
        ErrorSlot error;
        const guint pid = atspi_accessible_get_process_id(application, &error);
        if (error.failed() || pid == 0 || pid > static_cast<guint>(INT32_MAX)) return std::nullopt;
        keepApplication(application);
        pidByApplication[application] = static_cast<std::int32_t>(pid);
        return static_cast<std::int32_t>(pid);
    }
    void keepApplication(AtspiAccessible* application) {
        const bool kept = std::any_of(applicationRefs.begin(), applicationRefs.end(),
                                      [&](const Ref<AtspiAccessible>& r) { return r.get() == application; });
        if (!kept) applicationRefs.emplace_back(static_cast<AtspiAccessible*>(g_object_ref(application)));
    }
    void forgetApplicationsBut(const std::vector<AtspiAccessible*>& live) {
        // Applications that left the bus: drop their focus and cached process.
        for (auto it = applicationRefs.begin(); it != applicationRefs.end();) {
            if (std::find(live.begin(), live.end(), it->get()) != live.end()) {
                ++it;
                continue;
            }
            pidByApplication.erase(it->get());
            focusByApplication.erase(it->get());
            if (desktopFocusApplication == it->get()) clearDesktopFocus();
            it = applicationRefs.erase(it);
        }
    }

    // --- Focus tracking ---
    void clearDesktopFocus() {
        desktopFocus.reset();
        desktopFocusApplication = nullptr;
        std::lock_guard lock(focusMutex);
        secureFocused = false;
        secureRect.reset();
    }
    void focusGained(AtspiAccessible* source) {
        Ref<AtspiAccessible> application(atspi_accessible_get_application(source, nullptr));
        if (!application) return;
        keepApplication(application.get());
        focusByApplication[application.get()] = Ref<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(source)));
        desktopFocus = Ref<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(source)));
        desktopFocusApplication = application.get();
        const auto raw = rawRole(source);
        const bool secure = focusIsSecure(raw ? std::optional<int>(*raw) : std::nullopt);
        secureRoleUnread = !raw;
        const auto box = secure ? extentsOf(source) : std::nullopt;
        {
            std::lock_guard lock(focusMutex);
            secureFocused = secure;
            secureRect = box;
        }
        if (secure) watchSecureField();
    }
    // A focused element found by looking (no focus event named it): a password text, or
    // one whose role cannot be read, becomes the desktop's focus as an event would.
    void focusFound(AtspiAccessible* application, AtspiAccessible* focused) {
        const auto raw = rawRole(focused);
        if (!focusIsSecure(raw ? std::optional<int>(*raw) : std::nullopt)) return;
        keepApplication(application);
        desktopFocus = Ref<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(focused)));
        desktopFocusApplication = application;
        secureRoleUnread = !raw;
        const auto box = extentsOf(focused);
        {
            std::lock_guard lock(focusMutex);
            secureFocused = true;
            secureRect = box;
        }
        watchSecureField();
    }
    // The element in the focused state inside `start`, breadth first, at most
    // kFocusSearchLimit elements, the clock looked at before every child.
    Ref<AtspiAccessible> searchFocused(AtspiAccessible* start, double deadline) {
        std::deque<Ref<AtspiAccessible>> queue;
        queue.emplace_back(static_cast<AtspiAccessible*>(g_object_ref(start)));
        int visited = 0;
        while (!queue.empty() && visited < kFocusSearchLimit && monotonicSeconds() < deadline) {
            Ref<AtspiAccessible> current = std::move(queue.front());
            queue.pop_front();
            ++visited;
            const auto s = statesOf(current.get());
            if (!s) continue;
            if (s->focused) return current;
            const int n = childCountOf(current.get()).value_or(0);
            const int room = kFocusSearchLimit - visited - static_cast<int>(queue.size());
            for (int i = 0; i < std::min(n, std::max(room, 0)); ++i) {
                if (!(monotonicSeconds() < deadline)) break;
                Ref<AtspiAccessible> child(childOf(current.get(), i));
                if (child) queue.push_back(std::move(child));
            }
        }
        return {};
    }
    // At start: a password text that had the focus before this tree was made sent no
    // event. Its application's active window holds it; bounded by kFocusSeedSeconds.
    void seedFocusFromTree() {
        const double deadline = monotonicSeconds() + kFocusSeedSeconds;
        Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
        if (!desktop) return;
        const int count = std::min(childCountOf(desktop.get()).value_or(0), kMaxApplications);
        for (int i = 0; i < count && monotonicSeconds() < deadline; ++i) {
            Ref<AtspiAccessible> app(childOf(desktop.get(), i));
            if (!app) continue;
            const int windows = std::min(childCountOf(app.get()).value_or(0), kMaxWindowCount);
            for (int w = 0; w < windows && monotonicSeconds() < deadline; ++w) {
                Ref<AtspiAccessible> window(childOf(app.get(), w));
                if (!window) continue;
                const auto raw = rawRole(window.get());
                if (!raw || (*raw != ATSPI_ROLE_FRAME && *raw != ATSPI_ROLE_DIALOG)) continue;
                if (!statesOf(window.get()).value_or(AccessibleStates{}).active) continue;
                if (Ref<AtspiAccessible> focused = searchFocused(window.get(), deadline)) {
                    focusFound(app.get(), focused.get());
                    bool secure = false;
                    {
                        std::lock_guard lock(focusMutex);
                        secure = secureFocused;
                    }
                    if (secure) return;
                }
            }
        }
    }
    // While a password text has the focus its rectangle is read again now and then: the
    // first read may have come too early or timed out, and its window may move.
    void watchSecureField() {
        if (secureWatch || !context) return;
        secureWatch = g_timeout_source_new(static_cast<guint>(kSecureFieldRefreshSeconds * 1000));
        g_source_set_callback(secureWatch, &Bus::refreshSecureField, this, nullptr);
        g_source_attach(secureWatch, context);
    }
    static gboolean refreshSecureField(gpointer self) {
        auto* bus = static_cast<Bus*>(self);
        bool secure = false;
        {
            std::lock_guard lock(bus->focusMutex);
            secure = bus->secureFocused;
        }
        if (!secure || !bus->desktopFocus) {
            g_source_unref(bus->secureWatch);
            bus->secureWatch = nullptr;
            return G_SOURCE_REMOVE;
        }
        const double workTimeout = bus->timeoutSeconds;
        bus->setTimeout(kDefaultMessageTimeoutSeconds);
        if (bus->secureRoleUnread) {
            // Taken for a password text because its role could not be read: once it can,
            // it decides.
            if (const auto raw = bus->rawRole(bus->desktopFocus.get())) {
                bus->secureRoleUnread = false;
                if (!focusIsSecure(*raw)) {
                    bus->setTimeout(workTimeout);
                    {
                        std::lock_guard lock(bus->focusMutex);
                        bus->secureFocused = false;
                        bus->secureRect.reset();
                    }
                    g_source_unref(bus->secureWatch);
                    bus->secureWatch = nullptr;
                    return G_SOURCE_REMOVE;
                }
            }
        }
        const auto box = bus->extentsOf(bus->desktopFocus.get());
        bus->setTimeout(workTimeout);
        std::lock_guard lock(bus->focusMutex);
        if (box && bus->secureFocused) bus->secureRect = box;  // a failed read keeps the last one
        return G_SOURCE_CONTINUE;
    }
    void stopSecureWatch() {
        if (!secureWatch) return;
        g_source_destroy(secureWatch);
        g_source_unref(secureWatch);
        secureWatch = nullptr;
    }
    void focusLost(AtspiAccessible* source) {
        for (auto& [application, focused] : focusByApplication) {
            if (focused.get() == source) {
                focused.reset();
                break;
            }
        }
        if (desktopFocus.get() == source) clearDesktopFocus();
    }
    void windowDeactivated(AtspiAccessible* source) {
        // The keyboard went to another window, maybe of a program that publishes nothing.
        Ref<AtspiAccessible> application(atspi_accessible_get_application(source, nullptr));
        if (application && application.get() == desktopFocusApplication) clearDesktopFocus();
    }
    static void onEvent(AtspiEvent* event, void* self) {
        auto* bus = static_cast<Bus*>(self);
        // The reads of a focus event wait no longer than usual, whatever the work set.
        const double workTimeout = bus->timeoutSeconds;
        bus->setTimeout(kDefaultMessageTimeoutSeconds);
        if (event && event->type && event->source) {
            const std::string_view type(event->type);
            if (type.starts_with("object:state-changed:focused")) {
                if (event->detail1) bus->focusGained(event->source);
                else bus->focusLost(event->source);
            } else if (type.starts_with("focus:")) {
                bus->focusGained(event->source);
            } else if (type.starts_with("window:deactivate")) {
                bus->windowDeactivated(event->source);
            }
        }
        if (event) g_boxed_free(ATSPI_TYPE_EVENT, event);
        bus->setTimeout(workTimeout);
    }

    // --- The queue ---
    static gboolean drainOne(gpointer self) {
        auto* bus = static_cast<Bus*>(self);
        std::function<void()> work;
        {
            std::lock_guard lock(bus->mutex);
            if (bus->queue.empty() || bus->stopping) {
                bus->drainScheduled = false;
                return G_SOURCE_REMOVE;
            }
            work = std::move(bus->queue.front());
            bus->queue.pop_front();
            bus->working = true;
        }
        bus->setTimeout(kDefaultMessageTimeoutSeconds);
        bus->workDeadline = std::numeric_limits<double>::infinity();
        bus->inWorkItem = true;
        work();
        work = nullptr;  // what it holds goes while the destructor still waits for it
        bus->inWorkItem = false;
        bus->itemReads.clear();
        std::lock_guard lock(bus->mutex);
        bus->working = false;
        bus->finishedSignal.notify_all();
        if (bus->queue.empty() || bus->stopping) {
            bus->drainScheduled = false;
            return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;  // one item per turn, so focus events get their turn
    }
    void setTimeout(double seconds) {
        timeoutSeconds = seconds;
        const double ms = std::clamp(std::isfinite(seconds) ? seconds * 1000.0 : 0.0, 1.0, 60000.0);
        atspi_set_timeout(static_cast<gint>(std::lround(ms)), static_cast<gint>(std::lround(ms)));
    }
};

AtspiAccessibilityTree::AtspiAccessibilityTree(Options options)
    : options_(std::move(options)), bus_(std::make_shared<Bus>(options_.pixelSpace)) {
    // The connection is made on the thread: nothing here waits for the bus.
    thread_ = std::thread([bus = bus_] { run(bus); });
}

AtspiAccessibilityTree::~AtspiAccessibilityTree() {
    std::deque<std::function<void()>> dropped;
    bool finished = false;
    {
        std::unique_lock lock(bus_->mutex);
        bus_->stopping = true;
        dropped.swap(bus_->queue);
        if (bus_->context) {
            // Quit from inside the loop: a quit asked before the loop runs would be lost.
            GSource* source = g_idle_source_new();
            g_source_set_callback(
                source,
                [](gpointer loop) -> gboolean {
                    g_main_loop_quit(static_cast<GMainLoop*>(loop));
                    return G_SOURCE_REMOVE;
                },
                bus_->loop, nullptr);
            g_source_attach(source, bus_->context);
            g_source_unref(source);
        }
        const auto wait = std::chrono::duration<double>(kStopWaitSeconds);
        finished = bus_->finishedSignal.wait_for(lock, wait, [&] { return bus_->finished; });
        if (!finished) {
            // Work still running reads its submitter's objects: it is waited for. The
            // thread's own calls on a silent bus are not.
            bus_->finishedSignal.wait(lock, [&] { return bus_->finished || !bus_->working; });
            finished = bus_->finished;
        }
    }
    if (!thread_.joinable()) return;
    if (finished) {
        thread_.join();
    } else {
        thread_.detach();  // it holds the bus state and ends by itself
    }
}

void AtspiAccessibilityTree::run(const std::shared_ptr<Bus>& shared) {
    Bus& bus = *shared;
    std::lock_guard user(libatspiUser());
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    // libdbus holds one lock of the whole process while it registers with a bus: a bus that
    // takes the connection and never answers would hold every D-Bus connection the app
    // makes meanwhile (Qt's, on the main actor) for libdbus's 25 s. The bus the environment
    // names is asked first, briefly and without libdbus.
    const char* named = std::getenv("AT_SPI_BUS_ADDRESS");
    const bool answers = !named || !*named || busAnswers(named, kBusProbeSeconds);
    const int init = answers ? atspi_init() : -1;  // 0: connected now; 1: already connected
    const bool connected = (init == 0 || init == 1) && atspi_get_a11y_bus() != nullptr;
    if (connected) {
        atspi_set_main_context(context);
        bus.listener = atspi_event_listener_new(&Bus::onEvent, &bus, nullptr);
        for (const char* type : {"object:state-changed:focused", "focus:", "window:deactivate"}) {
            GError* error = nullptr;
            atspi_event_listener_register(bus.listener, type, &error);
            if (error) g_error_free(error);
        }
    }
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    bool stopping = false;
    {
        std::lock_guard lock(bus.mutex);
        bus.context = context;
        bus.loop = loop;
        bus.available = connected;
        bus.started = true;
        bus.startedFlag = true;
        stopping = bus.stopping;
        // Before any submitted work: the focus as it was before this tree started.
        if (connected && !stopping) bus.queue.emplace_front([&bus] { bus.seedFocusFromTree(); });
        // Work submitted while the connection was being made runs now, in order.
        if (!stopping && !bus.queue.empty() && !bus.drainScheduled) {
            bus.drainScheduled = true;
            GSource* source = g_idle_source_new();
            g_source_set_callback(source, &Bus::drainOne, &bus, nullptr);
            g_source_attach(source, context);
            g_source_unref(source);
        }
    }
    bus.startedSignal.notify_all();
    // Destroyed while connecting: the quit was never queued, so the loop does not run.
    if (!stopping) g_main_loop_run(loop);

    if (bus.listener) {
        for (const char* type : {"object:state-changed:focused", "focus:", "window:deactivate"}) {
            atspi_event_listener_deregister(bus.listener, type, nullptr);
        }
        g_object_unref(bus.listener);
        bus.listener = nullptr;
    }
    bus.stopSecureWatch();
    bus.clearDesktopFocus();
    bus.focusByApplication.clear();
    bus.pidByApplication.clear();
    bus.applicationRefs.clear();
    bus.releaseHandles();
    {
        std::lock_guard lock(bus.mutex);
        bus.loop = nullptr;
        bus.context = nullptr;
        bus.available = false;
    }
    if (connected) atspi_exit();
    g_main_loop_unref(loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    std::lock_guard lock(bus.mutex);
    bus.finished = true;
    bus.finishedSignal.notify_all();
}

bool AtspiAccessibilityTree::available() const { return bus_->available; }

bool AtspiAccessibilityTree::waitForConnection(double limitSeconds) const {
    std::unique_lock lock(bus_->mutex);
    const auto limit = std::chrono::duration<double>(std::isfinite(limitSeconds) ? std::max(limitSeconds, 0.0) : 0.0);
    bus_->startedSignal.wait_for(lock, limit, [&] { return bus_->started; });
    return bus_->available;
}

bool AtspiAccessibilityTree::connectionTried() const { return bus_->startedFlag; }

void AtspiAccessibilityTree::submit(std::function<void()> work) {
    std::lock_guard lock(bus_->mutex);
    if (bus_->stopping) return;
    bus_->queue.push_back(std::move(work));
    // Before the thread's loop exists the work waits in the queue; the thread drains it
    // once the connection was tried.
    if (bus_->drainScheduled || !bus_->context) return;
    bus_->drainScheduled = true;
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, &Bus::drainOne, bus_.get(), nullptr);
    g_source_attach(source, bus_->context);
    g_source_unref(source);
}

double AtspiAccessibilityTree::uptimeSeconds() const {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);  // the main run loop's clock
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void AtspiAccessibilityTree::setMessageTimeout(double seconds) { bus_->setTimeout(seconds); }

void AtspiAccessibilityTree::setWorkDeadline(double uptimeSeconds) {
    bus_->workDeadline = std::isnan(uptimeSeconds) ? -std::numeric_limits<double>::infinity() : uptimeSeconds;
}

AccessibleElement AtspiAccessibilityTree::application(std::int32_t pid) {
    Bus& bus = *bus_;
    if (!bus.available || pid <= 0) return {};
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return {};
    const int count = std::min(bus.childCountOf(desktop.get()).value_or(0), kMaxApplications);
    std::vector<AtspiAccessible*> live;
    AccessibleElement found;
    std::vector<Ref<AtspiAccessible>> children;
    bool complete = true;
    for (int i = 0; i < count; ++i) {
        if (bus.pastWorkDeadline()) {
            complete = false;
            break;
        }
        Ref<AtspiAccessible> app(bus.childOf(desktop.get(), i));
        if (!app) continue;
        live.push_back(app.get());
        if (!found && bus.pidOf(app.get()) == pid) found = bus.handleFor(app.get());
        children.push_back(std::move(app));
    }
    // Applications not looked at are not known to have left.
    if (complete) bus.forgetApplicationsBut(live);
    return found;
}

AccessibleElement AtspiAccessibilityTree::focusedElement(AccessibleElement application) {
    Bus& bus = *bus_;
    AtspiAccessible* app = bus.object(application);
    if (!app) return {};
    if (const auto it = bus.focusByApplication.find(app); it != bus.focusByApplication.end()) {
        // The last focus event decides, also when it said the focus went away.
        return bus.handleFor(it->second.get());
    }
    // No focus event from it yet: look through its active window, breadth first, bounded.
    for (const auto& window : windows(application)) {
        if (!window.active) continue;
        AtspiAccessible* start = bus.object(window.element);
        if (!start) break;
        Ref<AtspiAccessible> focused = bus.searchFocused(start, bus.workDeadline);
        if (!focused) break;
        // A password text found this way guards the captures as a focus event would.
        bus.focusFound(app, focused.get());
        return bus.handleFor(focused.get());
    }
    return {};
}

std::vector<AccessibleWindow> AtspiAccessibilityTree::windows(AccessibleElement application) {
    Bus& bus = *bus_;
    std::vector<AccessibleWindow> out;
    AtspiAccessible* app = bus.object(application);
    if (!app) return out;
    const int count = bus.childCountOf(app).value_or(0);
    for (int i = 0; i < count && out.size() < static_cast<std::size_t>(kMaxWindowCount); ++i) {
        if (bus.pastWorkDeadline()) break;
        Ref<AtspiAccessible> child(bus.childOf(app, i));
        if (!child) continue;
        const auto raw = bus.rawRole(child.get());
        if (!raw || (*raw != ATSPI_ROLE_FRAME && *raw != ATSPI_ROLE_DIALOG)) continue;
        AccessibleWindow w;
        w.element = bus.handleFor(child.get());
        w.role = *raw == ATSPI_ROLE_DIALOG ? AccessibleRole::dialog : AccessibleRole::window;
        w.extents = bus.extentsOf(child.get());
        w.active = bus.statesOf(child.get()).value_or(AccessibleStates{}).active;
        out.push_back(w);
    }
    return out;
}

std::optional<AccessibleRole> AtspiAccessibilityTree::role(AccessibleElement element) {
    AtspiAccessible* a = bus_->object(element);
    if (!a) return std::nullopt;
    return bus_->roleOf(a);
}

std::optional<AccessibleStates> AtspiAccessibilityTree::states(AccessibleElement element) {
    AtspiAccessible* a = bus_->object(element);
    if (!a) return std::nullopt;
    return bus_->statesOf(a);
}

std::optional<Rect> AtspiAccessibilityTree::extents(AccessibleElement element) {
    AtspiAccessible* a = bus_->object(element);
    if (!a) return std::nullopt;
    return bus_->extentsOf(a);
}

std::optional<int> AtspiAccessibilityTree::childCount(AccessibleElement element) {
    AtspiAccessible* a = bus_->object(element);
    if (!a) return std::nullopt;
    return bus_->childCountOf(a);
}

AccessibleElement AtspiAccessibilityTree::childAt(AccessibleElement element, int index) {
    AtspiAccessible* a = bus_->object(element);
    if (!a || index < 0 || index >= kMaxChildCount) return {};
    return bus_->adopt(bus_->childOf(a, index));
}

std::optional<int> AtspiAccessibilityTree::characterCount(AccessibleElement element) {
    AtspiAccessible* a = bus_->object(element);
    if (!a) return std::nullopt;
    const auto text = bus_->textOf(a);
    if (!text) return std::nullopt;
    ErrorSlot error;
    const int n = atspi_text_get_character_count(text.get(), &error);
    if (error.failed() || n < 0) return std::nullopt;
    return std::min(n, kMaxCharacterCount);
}

std::optional<AccessibleTextRange> AtspiAccessibilityTree::lineRange(AccessibleElement element, int offset) {
    AtspiAccessible* a = bus_->object(element);
    if (!a || offset < 0 || offset > kMaxCharacterCount) return std::nullopt;
    const auto text = bus_->textOf(a);
    if (!text) return std::nullopt;
    // The page's words are not ours to keep: a line's text is wiped before it is let go.
    const auto dropLine = [](AtspiTextRange* line) {
        if (!line) return;
        if (line->content) {
            std::memset(line->content, 0, std::strlen(line->content));
            g_free(line->content);
        }
        g_free(line);
    };
    Bus::ItemRead* read = bus_->itemRead(a);
    ErrorSlot error;
    AtspiTextRange* line = nullptr;
    if (!read || !read->olderLineCallOnly) {
        line = atspi_text_get_string_at_offset(text.get(), offset, ATSPI_TEXT_GRANULARITY_LINE, &error);
    }
    if (!line || error.failed()) {
        // Toolkits that answer only the older boundary call (Qt's widgets): the same line. A
        // text that answered it so is asked only that for the rest of the scan.
        dropLine(line);
        ErrorSlot older;
        line = atspi_text_get_text_at_offset(text.get(), offset, ATSPI_TEXT_BOUNDARY_LINE_START, &older);
        if (older.failed()) {
            dropLine(line);
            return std::nullopt;
        }
        if (read && line) read->olderLineCallOnly = true;
    }
    if (!line) return std::nullopt;
    const int start = line->start_offset;
    const int end = line->end_offset;
    dropLine(line);
    if (start < 0 || end < start || end > kMaxCharacterCount) return std::nullopt;
    return AccessibleTextRange{start, end - start};
}

std::optional<Rect> AtspiAccessibilityTree::rangeBounds(AccessibleElement element, AccessibleTextRange range) {
    AtspiAccessible* a = bus_->object(element);
    if (!a || range.start < 0 || range.length < 0 || range.start > kMaxCharacterCount - range.length) return std::nullopt;
    const auto text = bus_->textOf(a);
    if (!text) return std::nullopt;
    ErrorSlot error;
    AtspiRect* r = atspi_text_get_range_extents(text.get(), range.start, range.start + range.length,
                                                ATSPI_COORD_TYPE_SCREEN, &error);
    const auto out = error.failed() ? std::nullopt : pointsFrom(r, bus_->pixelSpace);
    g_free(r);
    return out;
}

std::optional<AccessibleTextRange> AtspiAccessibilityTree::firstSelection(AccessibleElement element) {
    AtspiAccessible* a = bus_->object(element);
    if (!a) return std::nullopt;
    const auto text = bus_->textOf(a);
    if (!text) return std::nullopt;
    return bus_->selectionOf(text.get());
}

std::optional<Rect> AtspiAccessibilityTree::selectionBounds(AccessibleElement element) {
    AtspiAccessible* a = bus_->object(element);
    if (!a) return std::nullopt;
    Ref<AtspiAccessible> current(static_cast<AtspiAccessible*>(g_object_ref(a)));
    for (int depth = 0; depth <= kMaxSelectionDepth; ++depth) {
        if (bus_->pastWorkDeadline()) return std::nullopt;
        const auto text = bus_->textOf(current.get());
        if (!text) return std::nullopt;
        const auto range = bus_->selectionOf(text.get());
        if (!range) return std::nullopt;
        // Does the selection start on an embedded object? Then that object holds it (past
        // the last level there is no leaf: nothing, not this level's whole block).
        Ref<AtspiAccessible> inner;
        {
            Ref<AtspiHypertext> hypertext(atspi_accessible_get_hypertext_iface(current.get()));
            if (hypertext) {
                ErrorSlot error;
                const int link = atspi_hypertext_get_link_index(hypertext.get(), range->start, &error);
                if (!error.failed() && link >= 0) {
                    Ref<AtspiHyperlink> hyperlink(atspi_hypertext_get_link(hypertext.get(), link, &error));
                    if (hyperlink && !error.failed()) inner = Ref<AtspiAccessible>(atspi_hyperlink_get_object(hyperlink.get(), 0, &error));
                    if (error.failed()) inner.reset();
                }
            }
        }
        if (inner && inner.get() != current.get()) {
            const auto innerText = bus_->textOf(inner.get());
            if (innerText && bus_->selectionOf(innerText.get())) {
                current = std::move(inner);
                continue;
            }
        }
        ErrorSlot error;
        AtspiRect* r = atspi_text_get_range_extents(text.get(), range->start, range->start + range->length,
                                                    ATSPI_COORD_TYPE_SCREEN, &error);
        const auto out = error.failed() ? std::nullopt : pointsFrom(r, bus_->pixelSpace);
        g_free(r);
        return out;
    }
    return std::nullopt;
}

std::optional<std::int32_t> AtspiAccessibilityTree::frontmostApplicationPID() {
    return options_.frontmostPID ? options_.frontmostPID() : std::nullopt;
}

bool AtspiAccessibilityTree::secureInputFocused() const {
    std::lock_guard lock(bus_->focusMutex);
    return bus_->secureFocused;
}

std::optional<Rect> AtspiAccessibilityTree::focusedSecureFieldRect() const {
    std::lock_guard lock(bus_->focusMutex);
    return bus_->secureFocused ? bus_->secureRect : std::nullopt;
}

std::optional<AccessibleUiRole> AtspiAccessibilityTree::uiRole(AccessibleElement element) {
    AtspiAccessible* a = bus_->object(element);
    if (!a) return std::nullopt;
    const auto raw = bus_->rawRole(a);
    if (!raw) return std::nullopt;
    AccessibleStates s;
    if (roleNeedsStates(*raw)) s = bus_->statesOf(a).value_or(AccessibleStates{});
    return uiRoleFor(*raw, s);
}

AccessibleElement AtspiAccessibilityTree::parent(AccessibleElement element) {
    AtspiAccessible* a = bus_->object(element);
    if (!a) return {};
    ErrorSlot error;
    AtspiAccessible* up = atspi_accessible_get_parent(a, &error);
    if (error.failed()) {
        if (up) g_object_unref(up);
        return {};
    }
    return bus_->adopt(up);
}

AccessibleElement AtspiAccessibilityTree::elementAtPoint(AccessibleElement within, Point point) {
    AtspiAccessible* a = bus_->object(within);
    if (!a || !std::isfinite(point.x) || !std::isfinite(point.y)) return {};
    const auto box = bus_->extentsOf(a);
    if (!box || !box->contains(point)) return {};
    const Point pixel = currentPixelSpace(bus_->pixelSpace).toPixels(point);
    const double px = pixel.x;
    const double py = pixel.y;
    if (std::abs(px) > kMaxCoordinate || std::abs(py) > kMaxCoordinate) return {};
    Ref<AtspiAccessible> current(static_cast<AtspiAccessible*>(g_object_ref(a)));
    // The bus answers the child at a point, one level at a time.
    for (int depth = 0; depth < kMaxPointDepth; ++depth) {
        Ref<AtspiComponent> component(atspi_accessible_get_component_iface(current.get()));
        if (!component) break;
        ErrorSlot error;
        Ref<AtspiAccessible> child(atspi_component_get_accessible_at_point(
            component.get(), static_cast<gint>(std::lround(px)), static_cast<gint>(std::lround(py)),
            ATSPI_COORD_TYPE_SCREEN, &error));
        if (error.failed() || !child || child.get() == current.get()) break;
        current = std::move(child);
    }
    return bus_->handleFor(current.get());
}

std::optional<int> AtspiAccessibilityTree::offsetAtPoint(AccessibleElement element, Point point) {
    AtspiAccessible* a = bus_->object(element);
    if (!a || !std::isfinite(point.x) || !std::isfinite(point.y)) return std::nullopt;
    const Point pixel = currentPixelSpace(bus_->pixelSpace).toPixels(point);
    const double px = pixel.x;
    const double py = pixel.y;
    if (std::abs(px) > kMaxCoordinate || std::abs(py) > kMaxCoordinate) return std::nullopt;
    const auto text = bus_->textOf(a);
    if (!text) return std::nullopt;
    ErrorSlot error;
    const int offset = atspi_text_get_offset_at_point(text.get(), static_cast<gint>(std::lround(px)),
                                                      static_cast<gint>(std::lround(py)), ATSPI_COORD_TYPE_SCREEN,
                                                      &error);
    if (error.failed() || offset < 0 || offset > kMaxCharacterCount) return std::nullopt;
    return offset;
}

std::optional<int> AtspiAccessibilityTree::caretOffset(AccessibleElement element) {
    AtspiAccessible* a = bus_->object(element);
    if (!a) return std::nullopt;
    const auto text = bus_->textOf(a);
    if (!text) return std::nullopt;
    ErrorSlot error;
    const int offset = atspi_text_get_caret_offset(text.get(), &error);
    if (error.failed() || offset < 0 || offset > kMaxCharacterCount) return std::nullopt;
    return offset;
}

std::optional<Rect> AtspiAccessibilityTree::caretBounds(AccessibleElement element, int offset) {
    AtspiAccessible* a = bus_->object(element);
    if (!a || offset < 0 || offset > kMaxCharacterCount) return std::nullopt;
    const auto text = bus_->textOf(a);
    if (!text) return std::nullopt;
    const DesktopPixelSpace space = currentPixelSpace(bus_->pixelSpace);
    // The character's box; zero-wide boxes count (some toolkits give one at the end).
    auto characterBox = [&](int at) -> std::optional<Rect> {
        ErrorSlot error;
        AtspiRect* r = atspi_text_get_character_extents(text.get(), at, ATSPI_COORD_TYPE_SCREEN, &error);
        std::optional<Rect> out;
        if (!error.failed() && r && r->width >= 0 && r->height > 0 && r->width <= kMaxCoordinate &&
            r->height <= kMaxCoordinate && withinCoordinates(r->x) && withinCoordinates(r->y)) {
            out = space.toPoints(Rect{static_cast<double>(r->x), static_cast<double>(r->y),
                                      static_cast<double>(r->width), static_cast<double>(r->height)});
        }
        g_free(r);
        return out;
    };
    ErrorSlot error;
    const int count = atspi_text_get_character_count(text.get(), &error);
    if (error.failed() || count < 0) return std::nullopt;
    // Before the character at the offset; after the last one at the end of the text.
    if (offset < count) {
        if (const auto box = characterBox(offset)) return Rect{box->minX(), box->minY(), 0, box->height()};
    }
    if (offset > 0 && offset <= count) {
        if (const auto box = characterBox(offset - 1)) return Rect{box->maxX(), box->minY(), 0, box->height()};
    }
    return std::nullopt;
}

std::optional<AccessibleDesktop> AtspiAccessibilityTree::desktopWindow() {
    return options_.desktopWindow ? options_.desktopWindow() : std::nullopt;
}

std::optional<AccessibleProgress> AtspiAccessibilityTree::progressBar(AccessibleElement element) {
    AtspiAccessible* a = bus_->object(element);
    if (!a) return std::nullopt;
    // The walk read the role already (kept for the work item): no second message for the
    // elements that are not progress bars.
    const auto raw = bus_->rawRole(a);
    if (!raw || *raw != ATSPI_ROLE_PROGRESS_BAR) return std::nullopt;
    AccessibleProgress out;
    Ref<AtspiValue> value(atspi_accessible_get_value_iface(a));
    if (!value) return out;  // a busy indicator without a value
    const auto read = [](double v, const ErrorSlot& error) -> std::optional<double> {
        if (error.failed()) return std::nullopt;
        return v;
    };
    {
        ErrorSlot error;
        const double v = atspi_value_get_current_value(value.get(), &error);
        out.current = read(v, error);
    }
    {
        ErrorSlot error;
        const double v = atspi_value_get_minimum_value(value.get(), &error);
        out.minimum = read(v, error);
    }
    {
        ErrorSlot error;
        const double v = atspi_value_get_maximum_value(value.get(), &error);
        out.maximum = read(v, error);
    }
    return out;
}

}  // namespace nappaw
