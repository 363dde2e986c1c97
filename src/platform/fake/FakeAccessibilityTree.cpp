/*
 * Keeps the built elements in one growing vector, where an element's id is its index plus one and
 * id 0 means none. Queries mostly go through read(), which counts the call, adds virtual time and
 * yields null for a dropped or unknown element, so the query answers empty. Building goes through
 * node(), which costs nothing and throws on a bad id. Submitted work runs through runOne(), which
 * resets timeout and deadline; the longer walks stop once the clock reaches that deadline. focus()
 * sets both the application's focus and the desktop focus behind the secure-input answers.
 */
#include "platform/fake/FakeAccessibilityTree.hpp"

#include <algorithm>
#include <stdexcept>

namespace nappaw {

// Adding a pid a second time keeps the old node but points the pid at the new one, so later
// lookups by pid find the newest.
AccessibleElement FakeAccessibilityTree::addApplication(std::int32_t pid) {
    Node app;
    app.role = AccessibleRole::application;
    app.pid = pid;
    nodes_.push_back(std::move(app));
    // The size after the push is the index plus one: the first node gets id 1, which leaves 0 free
    // for "none".
    const AccessibleElement element{nodes_.size()};
    applications_[pid] = element;
    return element;
}

AccessibleElement FakeAccessibilityTree::add(AccessibleElement parent, Node n) {
    // Looked up before the push, so an unknown parent throws with nothing added. This reference
    // must not be used after the push.
    Node& p = node(parent);
    n.pid = p.pid;
    n.parent = parent;
    // Children set by the caller are dropped: links are made here, one per add(), so parent and
    // child agree.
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

AccessibleElement FakeAccessibilityTree::add(AccessibleElement parent, AccessibleUiRole role,
                                             std::optional<Rect> extents, AccessibleStates states) {
    Node n;
    n.role = coarseRoleOf(role);
    n.uiRole = role;
    n.extents = extents;
    n.states = states;
    // Set even when the caller's states leave it off, so role and state agree.
    if (role == AccessibleUiRole::multiLineText) n.states.multiLine = true;
    return add(parent, std::move(n));
}

// Several finer roles share one coarse role, so the way back loses detail: heading becomes
// staticText, and uiRoleOf() would answer staticText. That is why add() stores the finer role in
// the node too.
AccessibleRole FakeAccessibilityTree::coarseRoleOf(AccessibleUiRole role) {
    switch (role) {
    case AccessibleUiRole::application: return AccessibleRole::application;
    case AccessibleUiRole::window: return AccessibleRole::window;
    case AccessibleUiRole::dialog: return AccessibleRole::dialog;
    case AccessibleUiRole::documentWeb: return AccessibleRole::webArea;
    case AccessibleUiRole::paragraph:
    case AccessibleUiRole::staticText:
    case AccessibleUiRole::label:
    case AccessibleUiRole::heading: return AccessibleRole::staticText;
    case AccessibleUiRole::multiLineText: return AccessibleRole::textArea;
    case AccessibleUiRole::passwordText: return AccessibleRole::secureTextField;
    case AccessibleUiRole::entry:
    case AccessibleUiRole::editableComboBox: return AccessibleRole::textField;
    case AccessibleUiRole::pushButton:
    case AccessibleUiRole::comboBox: return AccessibleRole::button;
    case AccessibleUiRole::image: return AccessibleRole::image;
    case AccessibleUiRole::pageTab: return AccessibleRole::tab;
    case AccessibleUiRole::radioButton: return AccessibleRole::radioButton;
    case AccessibleUiRole::panel:
    case AccessibleUiRole::section:
    case AccessibleUiRole::grouping: return AccessibleRole::group;
    case AccessibleUiRole::other:
    case AccessibleUiRole::pageTabList:
    case AccessibleUiRole::toggleButton:
    case AccessibleUiRole::checkBox:
    case AccessibleUiRole::menuButton:
    case AccessibleUiRole::toolBar:
    case AccessibleUiRole::tableCell:
    case AccessibleUiRole::tableRow:
    case AccessibleUiRole::listItem:
    case AccessibleUiRole::treeItem:
    case AccessibleUiRole::icon:
    case AccessibleUiRole::desktopIcon: return AccessibleRole::other;
    }
    return AccessibleRole::other;
}

// Picks one finer role for each coarse one. Mapping the result back with coarseRoleOf() gives the
// same coarse role, except for video and link, which end as other.
AccessibleUiRole FakeAccessibilityTree::uiRoleOf(AccessibleRole role) {
    switch (role) {
    case AccessibleRole::application: return AccessibleUiRole::application;
    case AccessibleRole::window: return AccessibleUiRole::window;
    case AccessibleRole::dialog: return AccessibleUiRole::dialog;
    case AccessibleRole::webArea: return AccessibleUiRole::documentWeb;
    case AccessibleRole::staticText: return AccessibleUiRole::staticText;
    case AccessibleRole::textArea: return AccessibleUiRole::multiLineText;
    case AccessibleRole::secureTextField: return AccessibleUiRole::passwordText;
    case AccessibleRole::textField: return AccessibleUiRole::entry;
    case AccessibleRole::button: return AccessibleUiRole::pushButton;
    case AccessibleRole::image: return AccessibleUiRole::image;
    case AccessibleRole::tab: return AccessibleUiRole::pageTab;
    case AccessibleRole::radioButton: return AccessibleUiRole::radioButton;
    case AccessibleRole::group: return AccessibleUiRole::panel;
    case AccessibleRole::video:
    case AccessibleRole::link:
    case AccessibleRole::other: return AccessibleUiRole::other;
    }
    return AccessibleUiRole::other;
}

// Throws instead of returning null, so a test that builds on a wrong id stops there. Nodes marked
// gone are still returned; callers check that themselves. The reference holds only until the next
// node is added, since the vector may move.
FakeAccessibilityTree::Node& FakeAccessibilityTree::node(AccessibleElement element) {
    if (element.id == 0 || element.id > nodes_.size()) throw std::out_of_range("no such fake element");
    return nodes_[element.id - 1];
}

const FakeAccessibilityTree::Node& FakeAccessibilityTree::node(AccessibleElement element) const {
    if (element.id == 0 || element.id > nodes_.size()) throw std::out_of_range("no such fake element");
    return nodes_[element.id - 1];
}

// Replaces earlier lines. With 10 characters per line and three boxes the ranges are (0,10),
// (10,10) and (20,9), and the count is 29. With breaksLeftOut they are (0,9), (10,9) and (20,9),
// and the count is still 29. No boxes means no lines and a count of 0.
void FakeAccessibilityTree::setLines(AccessibleElement element, int charactersPerLine,
                                     const std::vector<std::optional<Rect>>& boxes, bool breaksLeftOut) {
    Node& n = node(element);
    n.lines.clear();
    n.breaksLeftOut = breaksLeftOut;
    int start = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const bool last = i + 1 == boxes.size();
        // The last line has no break after it, hence one character fewer, but never below zero.
        const int length = last ? std::max(charactersPerLine - 1, 0) : charactersPerLine;
        n.lines.push_back({AccessibleTextRange{start, breaksLeftOut && !last ? length - 1 : length}, boxes[i]});
        // Moves on by the full length, break included, so offsets stay true to the text even when
        // the range leaves the break out.
        start += length;
    }
    n.characterCount = start;
}

// The lookup comes first, so a bad id throws before any focus changes. The map is keyed by the
// application's element id, because focusedElement() is handed an element, not a pid.
void FakeAccessibilityTree::focus(AccessibleElement element) {
    const Node& n = node(element);
    const auto app = applications_.find(n.pid);
    if (app != applications_.end()) focusByApplication_[app->second.id] = element;
    desktopFocus_ = element;
}

void FakeAccessibilityTree::clearDesktopFocus() { desktopFocus_ = {}; }

// Checks the node at each call, so a field that is dropped or changes role after the focus event
// stops counting without another event.
bool FakeAccessibilityTree::secureInputFocused() const {
    if (!desktopFocus_) return false;
    const Node& n = node(desktopFocus_);
    return !n.gone && n.role == AccessibleRole::secureTextField;
}

std::optional<Rect> FakeAccessibilityTree::focusedSecureFieldRect() const {
    if (!secureInputFocused()) return std::nullopt;
    return node(desktopFocus_).extents;
}

// Work submitted by running work is queued, not nested. If A submits B and C under immediate
// dispatch, A finishes first, then B and C run in order, all before the outer submit() returns.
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
        // Taken off the queue before it runs, because the work may push more onto the same queue.
        // This loop then runs those additions too.
        auto work = std::move(pending_.front());
        pending_.pop_front();
        runOne(work);
    }
    return true;
}

void FakeAccessibilityTree::runOne(std::function<void()>& work) {
    insideWork_ = true;
    // Each piece of work starts with the default timeout and no deadline, so settings made by one
    // do not reach the next.
    timeout_ = kDefaultMessageTimeoutSeconds;
    workDeadline_ = std::numeric_limits<double>::infinity();
    work();
    insideWork_ = false;
}

void FakeAccessibilityTree::setMessageTimeout(double seconds) { timeout_ = seconds; }

// Count and time are charged before the checks, so a read that fails costs as much as one that
// succeeds. The deadline is not looked at here; the loops that make many reads test it themselves.
FakeAccessibilityTree::Node* FakeAccessibilityTree::read(AccessibleElement element) {
    ++reads_;
    if (!insideWork_) ++readsOutsideWork_;
    clockSeconds += secondsPerRead;
    if (!isAvailable || element.id == 0 || element.id > nodes_.size()) return nullptr;
    Node& n = nodes_[element.id - 1];
    return n.gone ? nullptr : &n;
}

AccessibleElement FakeAccessibilityTree::application(std::int32_t pid) {
    // Counted by hand, since the lookup starts from a pid and read() needs an element.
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
    // A recorded focus event settles the answer: if that element is gone the result is empty, and
    // the search below is not tried.
    if (it != focusByApplication_.end()) {
        const Node& n = node(it->second);
        return n.gone ? AccessibleElement{} : it->second;
    }
    // No focus event yet: look through the active window for the focused state.
    for (const auto& w : windows(application)) {
        if (!w.active) continue;
        std::deque<AccessibleElement> queue{w.element};
        int visited = 0;
        // Breadth first, at most 512 elements per window, dropped ones included. The walk uses
        // node(), so the clock stands still inside it; the deadline test matters when windows()
        // has already used up the time.
        while (!queue.empty() && visited++ < 512 && clockSeconds < workDeadline_) {
            const AccessibleElement e = queue.front();
            queue.pop_front();
            const Node& n = node(e);
            // Its children are not queued, so everything below a dropped element is skipped too.
            if (n.gone) continue;
            if (n.states.focused) {
                // A password text found this way guards captures as a focus event would.
                if (n.role == AccessibleRole::secureTextField) desktopFocus_ = e;
                return e;
            }
            queue.insert(queue.end(), n.children.begin(), n.children.end());
        }
    }
    return {};
}

std::vector<AccessibleWindow> FakeAccessibilityTree::windows(AccessibleElement application) {
    Node* app = read(application);
    std::vector<AccessibleWindow> out;
    if (!app) return out;
    // One message per child, as on the bus.
    const std::vector<AccessibleElement> children = app->children;
    for (const AccessibleElement child : children) {
        // Returns what was gathered so far. With 0.5 seconds per read, a deadline of 1.0 and the
        // clock at 0, the application takes it to 0.5 and the first child to 1.0, so the second
        // child is not read.
        if (!(clockSeconds < workDeadline_)) break;
        if (!read(child)) continue;
        const Node& n = node(child);
        if (n.role != AccessibleRole::window && n.role != AccessibleRole::dialog) continue;
        if (out.size() >= static_cast<std::size_t>(kMaxWindowCount)) break;
        std::optional<Rect> box = n.extents;
        // A box without area counts as unknown, but the window stays in the list.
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

// A box without area is reported as none, as in windows().
std::optional<Rect> FakeAccessibilityTree::extents(AccessibleElement element) {
    Node* n = read(element);
    if (!n || !n->extents || n->extents->size.width <= 0 || n->extents->size.height <= 0) return std::nullopt;
    return n->extents;
}

std::optional<int> FakeAccessibilityTree::childCount(AccessibleElement element) {
    Node* n = read(element);
    if (!n) return std::nullopt;
    // The claimed count wins over the real one, while childAt() goes by the real list: a claim of
    // 5 over 2 children gives empty elements for indexes 2 to 4. The clamp turns a negative claim
    // into 0 and caps a huge one.
    const int count = n->claimedChildCount.value_or(static_cast<int>(n->children.size()));
    return std::clamp(count, 0, kMaxChildCount);
}

AccessibleElement FakeAccessibilityTree::childAt(AccessibleElement element, int index) {
    Node* n = read(element);
    if (!n || index < 0 || static_cast<std::size_t>(index) >= n->children.size()) return {};
    const AccessibleElement child = n->children[static_cast<std::size_t>(index)];
    // A dropped child keeps its slot and answers empty, so the indexes of its siblings do not
    // shift.
    return node(child).gone ? AccessibleElement{} : child;
}

std::optional<int> FakeAccessibilityTree::characterCount(AccessibleElement element) {
    Node* n = read(element);
    // isText() turns away only secure text fields, so a password's length is not told. Other roles
    // pass and answer with whatever count was set, or none.
    if (!n || !isText(*n)) return std::nullopt;
    return n->characterCount;
}

std::optional<AccessibleTextRange> FakeAccessibilityTree::lineRange(AccessibleElement element, int offset) {
    Node* n = read(element);
    if (!n || !isText(*n)) return std::nullopt;
    for (const auto& [range, box] : n->lines) {
        const int end = range.start + range.length;
        // With ranges (0,9) and (10,9) and breaks left out, offset 9 answers with the first line
        // and 10 with the second. An empty range still matches its own start. The offset just past
        // the last line matches only when breaks are left out.
        if (offset >= range.start && (offset < end || (range.length == 0 && offset == range.start) ||
                                      (n->breaksLeftOut && offset == end))) {
            return range;
        }
    }
    return std::nullopt;
}

// Answers for an exact range only: the current selection, or one whole line. Part of a line gives
// nothing, and a line without a box gives an empty result.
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
    // A selection of length zero counts as none.
    if (!n || !isText(*n) || !n->selection || n->selection->length < 1) return std::nullopt;
    return n->selection;
}

// Follows the selection down through its holders, paying one read per level. Holders that point at
// each other in a circle end at the depth limit with no result.
std::optional<Rect> FakeAccessibilityTree::selectionBounds(AccessibleElement element) {
    AccessibleElement current = element;
    for (int depth = 0; depth <= kMaxSelectionDepth; ++depth) {
        if (!(clockSeconds < workDeadline_)) return std::nullopt;
        Node* n = read(current);
        if (!n || !isText(*n) || !n->selection || n->selection->length < 1) return std::nullopt;
        const AccessibleElement holder = n->selectionHolder;
        // An element that names itself as holder is treated as the last level, otherwise the loop
        // would run to the limit and answer nothing.
        if (holder && holder != current) {
            const Node& inner = node(holder);
            // A holder that is dropped, secure or without a selection is not followed; the outer
            // element's own bounds are returned instead.
            if (!inner.gone && isText(inner) && inner.selection && inner.selection->length >= 1) {
                current = holder;
                continue;  // past the last level: no leaf, nothing
            }
        }
        return n->selectionBounds;
    }
    return std::nullopt;
}

std::optional<AccessibleUiRole> FakeAccessibilityTree::uiRole(AccessibleElement element) {
    Node* n = read(element);
    if (!n) return std::nullopt;
    return n->uiRole.value_or(uiRoleOf(n->role));
}

AccessibleElement FakeAccessibilityTree::parent(AccessibleElement element) {
    Node* n = read(element);
    // The link to a dropped parent stays in the node but reads as no parent.
    if (!n || !n->parent || node(n->parent).gone) return {};
    return n->parent;
}

// Goes down one level at a time to the first live child whose box holds the point, so the earlier
// of two overlapping siblings wins. A child without a box, or with one that misses the point,
// hides everything below it.
AccessibleElement FakeAccessibilityTree::elementAtPoint(AccessibleElement within, Point point) {
    Node* n = read(within);
    if (!n || !n->extents || !n->extents->contains(point)) return {};
    AccessibleElement current = within;
    for (int depth = 0; depth < kMaxPointDepth; ++depth) {
        AccessibleElement next;
        for (const AccessibleElement child : node(current).children) {
            const Node& c = node(child);
            if (!c.gone && c.extents && c.extents->contains(point)) {
                next = child;
                break;
            }
        }
        if (!next) break;
        // One read per level entered, however many children were tested.
        ++reads_;
        current = next;
    }
    return current;
}

std::optional<int> FakeAccessibilityTree::offsetAtPoint(AccessibleElement element, Point point) {
    Node* n = read(element);
    if (!n || !isText(*n)) return std::nullopt;
    for (const auto& [range, box] : n->lines) {
        if (!box || !box->contains(point)) continue;
        const double share = box->width() > 0 ? (point.x - box->minX()) / box->width() : 0;
        // For range (10,5) and a box from x 100 that is 50 wide, x 120 is a share of 0.4, so 2
        // characters in, offset 12. A share of 1 would give 5 and is held to 4, the line's last
        // character. An empty range gives its start.
        const int within = std::clamp(static_cast<int>(share * range.length), 0, std::max(range.length - 1, 0));
        return range.start + within;
    }
    return std::nullopt;
}

std::optional<int> FakeAccessibilityTree::caretOffset(AccessibleElement element) {
    Node* n = read(element);
    if (!n || !isText(*n)) return std::nullopt;
    return n->caretOffset;
}

std::optional<Rect> FakeAccessibilityTree::caretBounds(AccessibleElement element, int offset) {
    Node* n = read(element);
    if (!n || !isText(*n) || offset < 0) return std::nullopt;
    // A box set for this offset wins over the one worked out from the lines.
    if (const auto it = n->caretBoxes.find(offset); it != n->caretBoxes.end()) return it->second;
    for (const auto& [range, box] : n->lines) {
        const bool inside = offset >= range.start && offset < range.start + range.length;
        // A line's end normally belongs to the next line; only the end of the whole text is placed
        // here. With range (20,9) and a count of 29, offset 29 gets the right edge of the last
        // line.
        const bool atEnd = offset == range.start + range.length && n->characterCount && offset == *n->characterCount;
        if (!(inside || atEnd) || !box) continue;
        // The reverse of offsetAtPoint(): offset 12 in range (10,5) is a share of 0.4, so a box
        // from x 100 that is 50 wide puts the caret at x 120. An empty range puts it on the left
        // edge.
        const double share = range.length > 0 ? static_cast<double>(offset - range.start) / range.length : 0;
        return Rect{box->minX() + share * box->width(), box->minY(), 0, box->height()};
    }
    return std::nullopt;
}

// No role is set, so role() and uiRole() both answer other, and only progressBar() tells such a
// node apart.
AccessibleElement FakeAccessibilityTree::addProgressBar(AccessibleElement parent, std::optional<Rect> extents,
                                                      AccessibleProgress progress) {
    Node n;
    n.extents = extents;
    n.progress = progress;
    return add(parent, std::move(n));
}

std::optional<AccessibleProgress> FakeAccessibilityTree::progressBar(AccessibleElement element) {
    Node* n = read(element);
    if (!n) return std::nullopt;
    return n->progress;
}

}  // namespace nappaw
