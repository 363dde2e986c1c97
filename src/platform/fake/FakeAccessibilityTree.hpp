#pragma once
// Element trees built by the test, read like the real bus: applications by process, their
// windows, roles, states, extents, children, text lines with bounds and a selection, the
// focused element. Work runs at once inside submit() or waits for the test to run it.
// Every read can cost virtual time, so deadlines inside work are testable, and the fake
// counts reads made outside submitted work (the real bus is not thread-safe).
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/AccessibilityTree.hpp"

namespace nappaw {

class FakeAccessibilityTree final : public AccessibilityTree {
public:
    struct Node {
        AccessibleRole role = AccessibleRole::other;
        // The finer role; unset: read from `role` (see uiRoleOf).
        std::optional<AccessibleUiRole> uiRole{};
        AccessibleStates states;
        std::optional<Rect> extents;
        // Text: the character count, the lines (ranges in character order, each with its
        // on-screen box or none) and the selection with its box.
        std::optional<int> characterCount;
        std::vector<std::pair<AccessibleTextRange, std::optional<Rect>>> lines;
        // The lines' ranges leave out the break after each (as Qt's widgets report them): the
        // break's offset answers with the line before it.
        bool breaksLeftOut = false;
        std::optional<AccessibleTextRange> selection;
        std::optional<Rect> selectionBounds;
        // The caret; and insertion-point boxes by offset in place of the ones derived from
        // the lines (the caret lies on the left edge of the character's share of its line).
        std::optional<int> caretOffset{};
        std::map<int, Rect> caretBoxes{};
        // The embedded child the selection starts on (a document's paragraph): followed by
        // selectionBounds() when it holds a selection itself.
        AccessibleElement selectionHolder;
        // A count the application claims in place of the real one (hostile or stale).
        std::optional<int> claimedChildCount;
        // Set: the node is a progress bar with this reading (its role stays `other`).
        std::optional<AccessibleProgress> progress{};
        bool gone = false;  // the application dropped it: reads nothing

        // Filled by add().
        std::int32_t pid = 0;
        AccessibleElement parent;
        std::vector<AccessibleElement> children;
    };

    enum class Dispatch { immediate, manual };
    Dispatch dispatch = Dispatch::immediate;
    bool isAvailable = true;
    std::optional<std::int32_t> frontmostPID;
    double clockSeconds = 0;
    double secondsPerRead = 0;  // virtual time each read costs
    std::optional<AccessibleDesktop> desktop;  // desktopWindow()

    // --- Building ---
    AccessibleElement addApplication(std::int32_t pid);
    AccessibleElement add(AccessibleElement parent, Node node);
    Node& node(AccessibleElement element);
    const Node& node(AccessibleElement element) const;
    // A node with role, extents and states in one call.
    AccessibleElement add(AccessibleElement parent, AccessibleRole role, std::optional<Rect> extents,
                          AccessibleStates states = {});
    // A node of a finer role (and the coarse role the real backend gives it).
    AccessibleElement add(AccessibleElement parent, AccessibleUiRole role, std::optional<Rect> extents,
                          AccessibleStates states = {});
    // A progress bar with its reading.
    AccessibleElement addProgressBar(AccessibleElement parent, std::optional<Rect> extents,
                                     AccessibleProgress progress);
    // The coarse role the Linux backend reads for a finer one.
    static AccessibleRole coarseRoleOf(AccessibleUiRole role);
    // The finer role of a node built with a coarse role only.
    static AccessibleUiRole uiRoleOf(AccessibleRole role);
    // Lines of equal length (the last one shorter) at the given boxes; sets the count. With
    // `breaksLeftOut`, each line's range leaves out its last character, its break.
    void setLines(AccessibleElement element, int charactersPerLine, const std::vector<std::optional<Rect>>& boxes,
                  bool breaksLeftOut = false);

    // The application's focus event: the element becomes its focused element and the
    // desktop's focused object (secureInputFocused follows its role).
    void focus(AccessibleElement element);
    // Focus left every published application (e.g. to a program without accessibility).
    void clearDesktopFocus();

    // --- Queue ---
    std::size_t pendingWork() const { return pending_.size(); }
    // Runs the waiting work in order; false when there was none.
    bool runPending();

    // --- What the reads saw ---
    int reads() const { return reads_; }
    int readsOutsideWork() const { return readsOutsideWork_; }
    double lastMessageTimeout() const { return timeout_; }
    int submitted() const { return submitted_; }

    // --- AccessibilityTree ---
    bool available() const override { return isAvailable; }
    void submit(std::function<void()> work) override;
    double uptimeSeconds() const override { return clockSeconds; }
    void setMessageTimeout(double seconds) override;
    void setWorkDeadline(double uptimeSeconds) override { workDeadline_ = uptimeSeconds; }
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
    std::optional<std::int32_t> frontmostApplicationPID() override { return frontmostPID; }
    std::optional<AccessibleDesktop> desktopWindow() override { return desktop; }
    bool secureInputFocused() const override;
    std::optional<Rect> focusedSecureFieldRect() const override;

private:
    // Counts one read; the live node, or null when there is none to read.
    Node* read(AccessibleElement element);
    bool isText(const Node& n) const { return n.role != AccessibleRole::secureTextField; }
    void runOne(std::function<void()>& work);

    std::vector<Node> nodes_;  // element id - 1
    std::map<std::int32_t, AccessibleElement> applications_;
    std::map<std::uint64_t, AccessibleElement> focusByApplication_;
    AccessibleElement desktopFocus_;
    std::deque<std::function<void()>> pending_;
    bool insideWork_ = false;
    int reads_ = 0;
    int readsOutsideWork_ = 0;
    int submitted_ = 0;
    double timeout_ = kDefaultMessageTimeoutSeconds;
    double workDeadline_ = std::numeric_limits<double>::infinity();
};

}  // namespace nappaw
