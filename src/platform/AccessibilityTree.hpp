#pragma once
// Other applications' user interfaces as the accessibility bus publishes them: roles,
// states, extents, child counts, character counts, text line ranges and their bounds, the
// first text selection, the focused element of an application and its windows. Never
// names and never text: a line read returns only its range and bounds.
//
// The bus connection is not thread-safe, so every read runs on one thread that owns it,
// inside work handed to submit(): the items run one at a time in submission order, so
// two scans (or a scan and a probe) never overlap. Results go back to the main actor
// through the caller's own RunLoop::post.
//
// Expectations of the Linux backend (AT-SPI 2 through libatspi):
// - role(): the role table below; states() from the object's state set.
// - extents(): screen coordinates divided by the screen's pixel ratio (points).
// - childCount(): counts come from other applications: limited to kMaxChildCount.
// - lineRange(): the Text interface at LINE granularity; the line's text it also returns
//   is dropped at once, never kept or logged.
// - selectionBounds(): a selection that starts on an embedded object character is
//   followed into that object through the Hypertext interface.
// - focusedElement(): the element of the application's last focus event (focus events are
//   followed on the queue's thread); before the first one, a bounded search of the active
//   window for an element in the focused state.
// - windows(): the application's frames and dialogs; the active one holds the focus.
// - frontmostApplicationPID(): _NET_WM_PID of the root's _NET_ACTIVE_WINDOW.
// - uiRole(): AT-SPI's role by name (the finer table below), states where they decide.
// - elementAtPoint(): the Component interface's child at a point, followed down.
// - offsetAtPoint(), caretOffset(), caretBounds(): the Text interface (offset at point,
//   caret offset, character extents beside the offset); never for a password text.
// - desktopWindow(): the EWMH desktop-type window (_NET_WM_WINDOW_TYPE_DESKTOP) with its
//   owner's _NET_WM_PID, from the window list.
// - secureInputFocused(): the desktop's focused object (from the focus events) is a
//   password text; focus leaving it, or its window losing the keyboard, ends that. A
//   program that publishes nothing on the bus cannot be seen.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/Geometry.hpp"

namespace nappaw {

// A handle of an element of another application: a small value, valid across work items
// while the backend keeps it. A handle whose element went away (or that the backend let
// go of) reads as nothing: no role, no extents, no children.
struct AccessibleElement {
    std::uint64_t id = 0;  // 0: no element
    explicit operator bool() const { return id != 0; }
    friend bool operator==(const AccessibleElement&, const AccessibleElement&) = default;
};

// What an element is, for the page scans. The Linux backend's table:
//   webArea         document-web
//   staticText      paragraph, static, heading, label
//   textArea        entry or text with the multi-line state
//   secureTextField password text
//   textField       entry (single line); combo box when editable
//   button          push button; combo box when not editable
//   image, video, link, tab (page tab), radioButton   as named
//   group           section, panel, grouping
//   application, window (frame), dialog
//   other           anything else (scroll-bar thumbs have no geometry here: never met)
enum class AccessibleRole : std::uint8_t {
    other,
    application,
    window,
    dialog,
    webArea,
    staticText,
    textArea,
    secureTextField,
    textField,
    button,
    image,
    video,
    link,
    tab,
    radioButton,
    group,
};

// The finer reading of a role, for the desktop scans of other windows (the page scans use
// AccessibleRole). Named after the Linux backend's AT-SPI roles:
enum class AccessibleUiRole : std::uint8_t {
    other,
    application,
    window,  // frame
    dialog,
    pageTab,
    pageTabList,
    radioButton,
    pushButton,
    toggleButton,
    checkBox,
    menuButton,        // push button that opens a menu
    comboBox,          // not editable
    editableComboBox,
    toolBar,
    entry,             // single-line text entry (search fields are entries too)
    passwordText,
    image,
    panel,
    section,
    grouping,
    tableCell,
    tableRow,
    listItem,
    treeItem,
    paragraph,
    staticText,        // static
    label,
    heading,
    multiLineText,     // entry or text with the multi-line state
    documentWeb,
    icon,
    desktopIcon,
};

// The desktop's own window (the one that carries the icons) and its owner.
struct AccessibleDesktop {
    std::int32_t pid = 0;
    Rect frame;  // points, screen coordinates
    friend bool operator==(const AccessibleDesktop&, const AccessibleDesktop&) = default;
};

struct AccessibleStates {
    bool focused = false;
    bool selected = false;
    bool active = false;    // a window that holds the focus
    bool editable = false;
    bool multiLine = false;
    friend bool operator==(const AccessibleStates&, const AccessibleStates&) = default;
};

// Characters [start, start + length) of an element's text.
struct AccessibleTextRange {
    int start = 0;
    int length = 0;
    friend bool operator==(const AccessibleTextRange&, const AccessibleTextRange&) = default;
};

// A progress bar's reading through the Value interface, as the application reports it
// (not normalised, possibly not finite). A part that could not be read is nothing.
struct AccessibleProgress {
    std::optional<double> current;
    std::optional<double> minimum;
    std::optional<double> maximum;
    friend bool operator==(const AccessibleProgress&, const AccessibleProgress&) = default;
};

struct AccessibleWindow {
    AccessibleElement element;
    AccessibleRole role = AccessibleRole::window;  // window (frame) or dialog
    std::optional<Rect> extents;                    // points, screen coordinates
    bool active = false;
    friend bool operator==(const AccessibleWindow&, const AccessibleWindow&) = default;
};

class AccessibilityTree {
public:
    virtual ~AccessibilityTree() = default;

    // Counts read from other applications are limited to this before use.
    static constexpr int kMaxChildCount = 4096;
    static constexpr int kMaxWindowCount = 64;
    // Time-out of one message at the start of every work item, until it sets its own.
    static constexpr double kDefaultMessageTimeoutSeconds = 0.25;

    // False without a bus (not running, not reachable): every read answers nothing, and
    // submitted work still runs. Any thread, and never waits: while the backend still
    // connects the answer is false.
    virtual bool available() const = 0;

    // --- The queue ---
    // Runs work on the queue's thread after everything submitted before. Any thread.
    // Work still waiting when the tree is destroyed is dropped without running.
    virtual void submit(std::function<void()> work) = 0;
    // The queue thread's monotonic clock in seconds (same origin as the main run loop's
    // uptime in the app), for deadlines inside work.
    virtual double uptimeSeconds() const = 0;

    // --- Reads: only inside submitted work ---
    // Each message to another application waits at most this long (seconds) for the rest
    // of the current work item; a message that times out reads as nothing.
    virtual void setMessageTimeout(double seconds) = 0;
    // The reads that go through many children on their own (application(), windows(),
    // focusedElement()'s search) look at the clock before each child and stop at this
    // uptime, for the rest of the current work item; unset at the start of each item.
    virtual void setWorkDeadline(double uptimeSeconds) = 0;

    // The application element of a process; none when it publishes nothing on the bus.
    virtual AccessibleElement application(std::int32_t pid) = 0;
    // The application's focused element (see above); none when nothing has the focus.
    virtual AccessibleElement focusedElement(AccessibleElement application) = 0;
    // The application's frames and dialogs, at most kMaxWindowCount, in the bus's order;
    // those read before the work's deadline.
    virtual std::vector<AccessibleWindow> windows(AccessibleElement application) = 0;

    virtual std::optional<AccessibleRole> role(AccessibleElement element) = 0;
    virtual std::optional<AccessibleStates> states(AccessibleElement element) = 0;
    // Points, screen coordinates; nothing when unknown or empty (width or height <= 0).
    virtual std::optional<Rect> extents(AccessibleElement element) = 0;
    // 0 ... kMaxChildCount; nothing when unknown.
    virtual std::optional<int> childCount(AccessibleElement element) = 0;
    virtual AccessibleElement childAt(AccessibleElement element, int index) = 0;

    // Text: nothing for an element without text, and for a password text always.
    virtual std::optional<int> characterCount(AccessibleElement element) = 0;
    // The line holding the character at offset (its range only).
    virtual std::optional<AccessibleTextRange> lineRange(AccessibleElement element, int offset) = 0;
    // Points, screen coordinates; nothing when the range has no on-screen box.
    virtual std::optional<Rect> rangeBounds(AccessibleElement element, AccessibleTextRange range) = 0;
    // The first text selection, when one with at least one character exists.
    virtual std::optional<AccessibleTextRange> firstSelection(AccessibleElement element) = 0;
    // The on-screen box of the first text selection (points, screen coordinates). Where
    // the selection starts on an embedded child (a web document holds each paragraph as
    // one embedded character), the selection inside that child, followed down to the leaf
    // that holds the selected characters; nothing without a selection or a box, and
    // nothing when the leaf lies deeper than kMaxSelectionDepth levels or past the work's
    // deadline (an enclosing block's box is not the selection's).
    virtual std::optional<Rect> selectionBounds(AccessibleElement element) = 0;
    static constexpr int kMaxSelectionDepth = 32;

    // --- Reads for the desktop scans: only inside submitted work ---
    // The finer role (see AccessibleUiRole).
    virtual std::optional<AccessibleUiRole> uiRole(AccessibleElement element) = 0;
    // The element's parent; none for an application or when unknown.
    virtual AccessibleElement parent(AccessibleElement element) = 0;
    // The deepest element under `point` (points, screen coordinates) at or below `within`,
    // followed down at most kMaxPointDepth levels; none when `within` does not hold it.
    virtual AccessibleElement elementAtPoint(AccessibleElement within, Point point) = 0;
    static constexpr int kMaxPointDepth = 32;
    // The character offset under `point`; nothing outside the text.
    virtual std::optional<int> offsetAtPoint(AccessibleElement element, Point point) = 0;
    // The text caret's offset; nothing without a caret.
    virtual std::optional<int> caretOffset(AccessibleElement element) = 0;
    // The insertion point before the character at `offset` (after the last character when
    // offset is the count): a box of width 0 or more with the line's height.
    virtual std::optional<Rect> caretBounds(AccessibleElement element, int offset) = 0;
    // The element is a progress bar: its value, minimum and maximum (each nothing when it
    // cannot be read). Nothing for any other element.
    virtual std::optional<AccessibleProgress> progressBar(AccessibleElement element) = 0;

    // --- Desktop-wide, main actor ---
    virtual std::optional<std::int32_t> frontmostApplicationPID() = 0;
    // The desktop-type window; nothing when the desktop has none or it names no process.
    virtual std::optional<AccessibleDesktop> desktopWindow() = 0;

    // --- Focus, any thread (kept up to date by the focus events) ---
    // The element with the keyboard focus on the desktop is a password text, or one whose
    // role could not be read. Also found without a focus event: a password text focused
    // before the backend started, or met by focusedElement()'s search.
    virtual bool secureInputFocused() const = 0;
    // That password text's extents (points, screen coordinates), for refusing captures of
    // it; nothing when no password text has the focus or its extents are unknown.
    virtual std::optional<Rect> focusedSecureFieldRect() const = 0;
};

}  // namespace nappaw
