#pragma once
// The accessibility tree of other applications through libatspi (AT-SPI 2). libatspi is
// not thread-safe, so one thread of this object owns the bus connection: it runs a GLib
// main context of its own that delivers the focus events and runs the submitted work in
// order. Handles are numbers into a table of object references kept on that thread; the
// oldest are let go once the table is full (a stale handle reads nothing).
//
// libatspi attaches the direct connection it opens to a program that offers one to GLib's
// default main context, whatever context it was given: no thread of the process may run
// that context while this object lives (Qt must run without its GLib event loop,
// QT_NO_GLIB=1), or two threads use one connection at once.
//
// A bus that does not answer can hold libatspi's calls for long (its own connection calls
// wait up to libdbus's 25 s): destruction waits for the thread a moment, and for submitted
// work that is running (its calls are bounded by the message timeout), but not for the
// thread's own connecting or leaving; the thread then ends by itself. One thread at a time
// uses libatspi in the process: a new tree's thread waits for an old one still leaving.
//
// The bus is found the way libatspi finds it: $AT_SPI_BUS_ADDRESS, else the session bus's
// org.a11y.Bus, else the X root window's AT_SPI_BUS property. Nothing found: available()
// is false and every read answers nothing. A bus named by $AT_SPI_BUS_ADDRESS that does
// not answer the handshake's first words within kBusProbeSeconds counts as none.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/AccessibilityTree.hpp"
#include "platform/DesktopPixelSpace.hpp"

namespace nappaw {

class AtspiAccessibilityTree final : public AccessibilityTree {
public:
    struct Options {
        // The desktop's root pixels and points: extents read in pixels are handed out in
        // points, points asked about are looked up in pixels. Unset: pixels are points.
        DesktopPixelSpaceRef pixelSpace;
        // The frontmost application's process (the window list's _NET_ACTIVE_WINDOW owner);
        // called on the main actor. Unset: none.
        std::function<std::optional<std::int32_t>()> frontmostPID;
        // The desktop-type window and its owner (from the window list); called on the main
        // actor. Unset: none.
        std::function<std::optional<AccessibleDesktop>()> desktopWindow{};
    };

    // Starts the thread, which connects to the bus; returns at once. Work submitted before
    // the connection was tried waits on the thread; available() is false until it was.
    explicit AtspiAccessibilityTree(Options options);
    ~AtspiAccessibilityTree() override;
    AtspiAccessibilityTree(const AtspiAccessibilityTree&) = delete;
    AtspiAccessibilityTree& operator=(const AtspiAccessibilityTree&) = delete;

    // Handles kept at most; a scan uses a few hundred.
    static constexpr std::size_t kMaxHandles = 8192;
    // Applications on the bus looked at when finding one by its process.
    static constexpr int kMaxApplications = 256;
    // Elements looked at when an application's focus is searched before any focus event.
    static constexpr int kFocusSearchLimit = 300;
    // How long the look for a password text focused before the tree started may take (on
    // the tree's thread, before submitted work).
    static constexpr double kFocusSeedSeconds = 0.5;

    // Never waits (a silent bus must not hold the main actor): false until the connection
    // was tried, then final.
    bool available() const override;
    // The connection was tried.
    bool connectionTried() const;
    // Waits up to `limitSeconds` for the connection attempt and answers available(); for
    // threads that may wait (never the main actor).
    bool waitForConnection(double limitSeconds) const;
    void submit(std::function<void()> work) override;
    double uptimeSeconds() const override;
    void setMessageTimeout(double seconds) override;
    void setWorkDeadline(double uptimeSeconds) override;
    AccessibleElement application(std::int32_t pid) override;
    AccessibleElement focusedElement(AccessibleElement application) override;
    std::vector<AccessibleWindow> windows(AccessibleElement application) override;
    std::optional<AccessibleRole> role(AccessibleElement element) override;
    std::optional<AccessibleStates> states(AccessibleElement element) override;
    std::optional<Rect> extents(AccessibleElement element) override;
    std::optional<int> childCount(AccessibleElement element) override;
    AccessibleElement childAt(AccessibleElement element, int index) override;
    std::optional<int> characterCount(AccessibleElement element) override;
    std::optional<AccessibleTextRange> lineRange(AccessibleElement element, int offset) override;
    std::optional<Rect> rangeBounds(AccessibleElement element, AccessibleTextRange range) override;
    std::optional<AccessibleTextRange> firstSelection(AccessibleElement element) override;
    std::optional<Rect> selectionBounds(AccessibleElement element) override;
    std::optional<AccessibleUiRole> uiRole(AccessibleElement element) override;
    AccessibleElement parent(AccessibleElement element) override;
    AccessibleElement elementAtPoint(AccessibleElement within, Point point) override;
    std::optional<int> offsetAtPoint(AccessibleElement element, Point point) override;
    std::optional<int> caretOffset(AccessibleElement element) override;
    std::optional<Rect> caretBounds(AccessibleElement element, int offset) override;
    std::optional<AccessibleProgress> progressBar(AccessibleElement element) override;
    std::optional<std::int32_t> frontmostApplicationPID() override;
    std::optional<AccessibleDesktop> desktopWindow() override;
    bool secureInputFocused() const override;
    std::optional<Rect> focusedSecureFieldRect() const override;

    // The role table over AT-SPI's role numbers (AtspiRole) and the element's states.
    static AccessibleRole roleFor(int atspiRole, const AccessibleStates& states);
    // The finer table of the desktop scans.
    static AccessibleUiRole uiRoleFor(int atspiRole, const AccessibleStates& states);
    // Extents in pixels as another application reports them, in points; nothing for an
    // empty box and for coordinates off any screen (GTK's INT_MIN for unmapped widgets).
    static std::optional<Rect> pointsFromExtents(int x, int y, int width, int height, double pixelRatio);
    // A selection's offsets as reported, as a range of at least one character; nothing
    // when they are out of bounds.
    static std::optional<AccessibleTextRange> selectionFromOffsets(int start, int end);
    // Whether the bus at a D-Bus address answers the first words of the handshake within
    // the limit (blocks that long at most). Addresses other than a local socket count as
    // answering: libatspi is left to find out.
    static bool busAnswers(std::string_view address, double limitSeconds);
    // How long the bus named by $AT_SPI_BUS_ADDRESS is given to answer before the tree
    // connects to it; one that does not leaves the tree unavailable.
    static constexpr double kBusProbeSeconds = 2;
    // Whether the focused object counts as a password text: its role (nothing when the
    // role could not be read, which counts as one).
    static bool focusIsSecure(std::optional<int> atspiRole);

    struct Bus;  // the thread's side: connection, handle table, focus tracker

    // How long destruction waits for the thread's last calls (leaving the registry, closing
    // the connection) before it lets the thread finish them on its own.
    static constexpr double kStopWaitSeconds = 2;

private:
    // The thread's body; it holds the bus state it shares, so it may outlive this object.
    static void run(const std::shared_ptr<Bus>& bus);

    Options options_;
    std::shared_ptr<Bus> bus_;
    std::thread thread_;
};

}  // namespace nappaw
