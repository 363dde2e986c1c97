#include "platform/fake/FakeAccessibilityTree.hpp"

#include <algorithm>
#include <stdexcept>

namespace nappaw {

AccessibleElement FakeAccessibilityTree::addApplication(std::int32_t pid) {
    Node app;
    app.role = AccessibleRole::application;
    app.pid = pid;
    nodes_.push_back(std::move(app));
    const AccessibleElement element{nodes_.size()};
    applications_[pid] = element;
    return element;
}

AccessibleElement FakeAccessibilityTree::add(AccessibleElement parent, Node n) {
    Node& p = node(parent);
    n.pid = p.pid;
    n.parent = parent;
    n.children.clear();
    nodes_.push_back(std::move(n));
    const AccessibleElement element{nodes_.size()};
    node(parent).children.push_back(element);  // the push may have moved the parent
    return element;
}

AccessibleElement FakeAccessibilityTree::add(AccessibleElement parent, AccessibleRole role,
                                             std::optional<Rect> extents, AccessibleStates states) {
    Node n;
    n.role = role;
    n.extents = extents;
    n.states = states;
    return add(parent, std::move(n));
}

FakeAccessibilityTree::Node& FakeAccessibilityTree::node(AccessibleElement element) {
    if (element.id == 0 || element.id > nodes_.size()) throw std::out_of_range("no such fake element");
    return nodes_[element.id - 1];
}

const FakeAccessibilityTree::Node& FakeAccessibilityTree::node(AccessibleElement element) const {
    if (element.id == 0 || element.id > nodes_.size()) throw std::out_of_range("no such fake element");
    return nodes_[element.id - 1];
}

void FakeAccessibilityTree::setLines(AccessibleElement element, int charactersPerLine,
                                     const std::vector<std::optional<Rect>>& boxes) {
    Node& n = node(element);
    n.lines.clear();
    int start = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const int length = i + 1 == boxes.size() ? std::max(charactersPerLine - 1, 0) : charactersPerLine;
        n.lines.push_back({AccessibleTextRange{start, length}, boxes[i]});
        start += length;
    }
    n.characterCount = start;
}

void FakeAccessibilityTree::focus(AccessibleElement element) {
    const Node& n = node(element);
    const auto app = applications_.find(n.pid);
    if (app != applications_.end()) focusByApplication_[app->second.id] = element;
    desktopFocus_ = element;
}

void FakeAccessibilityTree::clearDesktopFocus() { desktopFocus_ = {}; }

bool FakeAccessibilityTree::secureInputFocused() const {
    if (!desktopFocus_) return false;
    const Node& n = node(desktopFocus_);
    return !n.gone && n.role == AccessibleRole::secureTextField;
}

std::optional<Rect> FakeAccessibilityTree::focusedSecureFieldRect() const {
    if (!secureInputFocused()) return std::nullopt;
    return node(desktopFocus_).extents;
}

void FakeAccessibilityTree::submit(std::function<void()> work) {
    ++submitted_;
    if (dispatch == Dispatch::manual || insideWork_) {
        // Work submitted from inside work waits its turn, as on the real queue.
        pending_.push_back(std::move(work));
        return;
    }
    runOne(work);
    while (!pending_.empty() && dispatch == Dispatch::immediate) runPending();
}

bool FakeAccessibilityTree::runPending() {
    if (pending_.empty()) return false;
    while (!pending_.empty()) {
        auto work = std::move(pending_.front());
        pending_.pop_front();
        runOne(work);
    }
    return true;
}

void FakeAccessibilityTree::runOne(std::function<void()>& work) {
    insideWork_ = true;
    timeout_ = kDefaultMessageTimeoutSeconds;
    work();
    insideWork_ = false;
}

void FakeAccessibilityTree::setMessageTimeout(double seconds) { timeout_ = seconds; }

FakeAccessibilityTree::Node* FakeAccessibilityTree::read(AccessibleElement element) {
    ++reads_;
    if (!insideWork_) ++readsOutsideWork_;
    clockSeconds += secondsPerRead;
    if (!isAvailable || element.id == 0 || element.id > nodes_.size()) return nullptr;
    Node& n = nodes_[element.id - 1];
    return n.gone ? nullptr : &n;
}

AccessibleElement FakeAccessibilityTree::application(std::int32_t pid) {
    ++reads_;
    if (!insideWork_) ++readsOutsideWork_;
    if (!isAvailable) return {};
    const auto it = applications_.find(pid);
    if (it == applications_.end() || node(it->second).gone) return {};
    return it->second;
}

AccessibleElement FakeAccessibilityTree::focusedElement(AccessibleElement application) {
    Node* app = read(application);
    if (!app) return {};
    const auto it = focusByApplication_.find(application.id);
    if (it != focusByApplication_.end()) {
        const Node& n = node(it->second);
        return n.gone ? AccessibleElement{} : it->second;
    }
    // No focus event yet: look through the active window for the focused state.
    for (const auto& w : windows(application)) {
        if (!w.active) continue;
        std::deque<AccessibleElement> queue{w.element};
        int visited = 0;
        while (!queue.empty() && visited++ < 512) {
            const AccessibleElement e = queue.front();
            queue.pop_front();
            const Node& n = node(e);
            if (n.gone) continue;
            if (n.states.focused) return e;
            queue.insert(queue.end(), n.children.begin(), n.children.end());
        }
    }
    return {};
}

std::vector<AccessibleWindow> FakeAccessibilityTree::windows(AccessibleElement application) {
    Node* app = read(application);
    std::vector<AccessibleWindow> out;
    if (!app) return out;
    for (const AccessibleElement child : app->children) {
        const Node& n = node(child);
        if (n.gone || (n.role != AccessibleRole::window && n.role != AccessibleRole::dialog)) continue;
        if (out.size() >= static_cast<std::size_t>(kMaxWindowCount)) break;
        std::optional<Rect> box = n.extents;
        if (box && (box->size.width <= 0 || box->size.height <= 0)) box.reset();
        out.push_back({child, n.role, box, n.states.active});
    }
    return out;
}

std::optional<AccessibleRole> FakeAccessibilityTree::role(AccessibleElement element) {
    Node* n = read(element);
    if (!n) return std::nullopt;
    return n->role;
}

std::optional<AccessibleStates> FakeAccessibilityTree::states(AccessibleElement element) {
    Node* n = read(element);
    if (!n) return std::nullopt;
    return n->states;
}

std::optional<Rect> FakeAccessibilityTree::extents(AccessibleElement element) {
    Node* n = read(element);
    if (!n || !n->extents || n->extents->size.width <= 0 || n->extents->size.height <= 0) return std::nullopt;
    return n->extents;
}

std::optional<int> FakeAccessibilityTree::childCount(AccessibleElement element) {
    Node* n = read(element);
    if (!n) return std::nullopt;
    const int count = n->claimedChildCount.value_or(static_cast<int>(n->children.size()));
    return std::clamp(count, 0, kMaxChildCount);
}

AccessibleElement FakeAccessibilityTree::childAt(AccessibleElement element, int index) {
    Node* n = read(element);
    if (!n || index < 0 || static_cast<std::size_t>(index) >= n->children.size()) return {};
    const AccessibleElement child = n->children[static_cast<std::size_t>(index)];
    return node(child).gone ? AccessibleElement{} : child;
}

std::optional<int> FakeAccessibilityTree::characterCount(AccessibleElement element) {
    Node* n = read(element);
    if (!n || !isText(*n)) return std::nullopt;
    return n->characterCount;
}

std::optional<AccessibleTextRange> FakeAccessibilityTree::lineRange(AccessibleElement element, int offset) {
    Node* n = read(element);
    if (!n || !isText(*n)) return std::nullopt;
    for (const auto& [range, box] : n->lines) {
        if (offset >= range.start && (offset < range.start + range.length || (range.length == 0 && offset == range.start))) {
            return range;
        }
    }
    return std::nullopt;
}

std::optional<Rect> FakeAccessibilityTree::rangeBounds(AccessibleElement element, AccessibleTextRange range) {
    Node* n = read(element);
    if (!n || !isText(*n)) return std::nullopt;
    if (n->selection && *n->selection == range && n->selectionBounds) return n->selectionBounds;
    for (const auto& [lineRange, box] : n->lines) {
        if (lineRange == range) return box;
    }
    return std::nullopt;
}

std::optional<AccessibleTextRange> FakeAccessibilityTree::firstSelection(AccessibleElement element) {
    Node* n = read(element);
    if (!n || !isText(*n) || !n->selection || n->selection->length < 1) return std::nullopt;
    return n->selection;
}

std::optional<Rect> FakeAccessibilityTree::selectionBounds(AccessibleElement element) {
    AccessibleElement current = element;
    for (int depth = 0; depth <= kMaxSelectionDepth; ++depth) {
        Node* n = read(current);
        if (!n || !isText(*n) || !n->selection || n->selection->length < 1) return std::nullopt;
        const AccessibleElement holder = n->selectionHolder;
        if (depth < kMaxSelectionDepth && holder && holder != current) {
            const Node& inner = node(holder);
            if (!inner.gone && isText(inner) && inner.selection && inner.selection->length >= 1) {
                current = holder;
                continue;
            }
        }
        return n->selectionBounds;
    }
    return std::nullopt;
}

}  // namespace nappaw
