// The AT-SPI tree against a real Chromium on a local page (tests/support/ChromiumPage):
// the page's elements with their roles and on-screen rectangles, its paragraph's lines
// against the line boxes the page measures itself, the frontmost application, a double-
// click selection, and the password field's focus as secure input.
#include <gtest/gtest.h>

#include <QTimer>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/AccessibilityTreeWaits.hpp"
#include "support/AtspiChromiumRig.hpp"
#include "support/PageBoxes.hpp"

namespace nappaw {
namespace {

using testing::AtspiChromiumRig;
using testing::boxFrom;
using testing::near;
using testing::show;

constexpr const char* kPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Reading</title>
<style>
body { margin: 0; padding: 30px; font: 20px/30px sans-serif; background: #fff; color: #111; }
p { width: 560px; margin: 0 0 24px; }
#row > * { margin-right: 16px; }
#tabs > span { padding: 4px 10px; margin-right: 8px; }
img { display: block; margin-top: 16px; }
</style></head><body>
<h1 id="title">Morning reading</h1>
<p id="p1">Cats sleep for most of the day and wake up when the house goes quiet, then they walk along the shelves and look at every book as if reading the titles one by one.</p>
<p id="p2">Whiskers twitch.</p>
<div id="row"><a id="link" href="#more">More stories</a><button id="button">Save</button><input id="entry" type="text" aria-label="Search" value="cats"><input id="password" type="password" aria-label="Password"></div>
<div role="tablist" id="tabs"><span role="tab" id="tab1" aria-selected="true">News</span><span role="tab" id="tab2" aria-selected="false">Sport</span></div>
<img id="dark" alt="A dark picture" width="160" height="100" src="data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' width='160' height='100'><rect width='160' height='100' fill='black'/></svg>">
<script>
const box = (el) => { const r = el.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; };
function lineBoxes(el) {
  const range = document.createRange();
  range.selectNodeContents(el);
  return Array.from(range.getClientRects()).filter(r => r.width > 0).map(r => [r.left, r.top, r.width, r.height]);
}
function report() {
  const out = { lines: lineBoxes(document.getElementById('p1')), boxes: {}, dpr: window.devicePixelRatio };
  for (const id of ['title', 'p1', 'p2', 'link', 'button', 'entry', 'password', 'tab1', 'tab2', 'dark'])
    out.boxes[id] = box(document.getElementById(id));
  fetch('/report/geometry', { method: 'POST', body: JSON.stringify(out) });
}
window.addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(report)));
for (const id of ['password', 'entry'])
  document.getElementById(id).addEventListener('focus', () => fetch('/report/focus', { method: 'POST', body: id }));
document.addEventListener('selectionchange', () => {
  const s = document.getSelection();
  if (s.rangeCount && !s.isCollapsed)
    fetch('/report/selection', { method: 'POST', body: JSON.stringify({ box: box(s.getRangeAt(0)) }) });
});
</script></body></html>)HTML";

struct Seen {
    AccessibleElement element;
    AccessibleRole role = AccessibleRole::other;
    AccessibleStates states;
    std::optional<Rect> extents;
};

// A browser drawing in software on a loaded machine answers slowly; the tests look at what
// it publishes, not at how fast.
constexpr testing::TreeReadOptions kReads{.messageTimeoutSeconds = 2.0};

// Waits for a condition that no Qt event announces (the tree's focus tracking), looking
// again every 20 ms until the deadline.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
    QTimer tick;
    tick.start(20);
    return testing::runEventLoopUntil(done, timeoutMs);
}

// Runs fn once on the tree's queue and waits for it on the Qt event loop.
template <typename F>
auto onTree(AccessibilityTree& tree, F fn) -> decltype(fn()) {
    auto value = testing::readOnTree(tree, std::move(fn), kReads);
    EXPECT_TRUE(value) << "the read on the tree's queue did not finish";
    return value ? std::move(*value) : decltype(fn()){};
}

std::vector<Seen> descendants(AccessibilityTree& tree, AccessibleElement root, int limit = 800) {
    std::vector<Seen> out;
    std::deque<AccessibleElement> queue{root};
    for (int visited = 0; !queue.empty() && visited < limit; ++visited) {
        const AccessibleElement e = queue.front();
        queue.pop_front();
        Seen s{e, tree.role(e).value_or(AccessibleRole::other), tree.states(e).value_or(AccessibleStates{}),
               tree.extents(e)};
        out.push_back(s);
        const int n = tree.childCount(e).value_or(0);
        for (int i = 0; i < n; ++i) {
            if (const auto child = tree.childAt(e, i)) queue.push_back(child);
        }
    }
    return out;
}

class AtspiChromium : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        rig_ = new AtspiChromiumRig(kPage);
        page_ = &rig_->page;
        tree_ = rig_->tree.get();
    }
    static void TearDownTestSuite() {
        delete rig_;
        rig_ = nullptr;
        tree_ = nullptr;
        page_ = nullptr;
    }

    void SetUp() override {
        if (rig_->skip) GTEST_SKIP() << rig_->failure;
        const std::string problem = rig_->problem();
        ASSERT_TRUE(problem.empty()) << problem;
        geometry_ = nlohmann::json::parse(*rig_->geometryReport);
        pid_ = rig_->browserPid();
        // The browser publishes its page a moment after loading it.
        const auto doc = testing::pollTree<testing::PublishedDocument>(
            *tree_, [pid = pid_] { return testing::publishedDocument(*tree_, pid); }, kReads);
        ASSERT_TRUE(doc) << "Chromium published no document on the accessibility bus";
        document_ = doc->element;
        origin_ = doc->extents.origin;
    }

    Rect pageBox(const std::string& id) const { return boxFrom(geometry_.at("boxes").at(id), origin_); }

    // The page's elements once every wanted (role, id) pair is among them; a busy browser
    // may miss a message now and then, so the tree is read again until then (bounded).
    std::vector<Seen> pageElements(const std::vector<std::pair<AccessibleRole, std::string>>& wanted) {
        auto last = std::make_shared<std::vector<Seen>>();
        const auto all = testing::pollTree<std::vector<Seen>>(
            *tree_,
            [this, wanted, last]() -> std::optional<std::vector<Seen>> {
                *last = descendants(*tree_, document_);
                for (const auto& [role, id] : wanted) {
                    if (!elementAt(*last, role, id)) return std::nullopt;
                }
                return *last;
            },
            kReads);
        return all ? *all : *last;
    }

    // The element of the role whose on-screen rectangle is the page's own box of `id`.
    std::optional<Seen> elementAt(const std::vector<Seen>& seen, AccessibleRole role, const std::string& id) const {
        const Rect want = pageBox(id);
        for (const Seen& s : seen) {
            if (s.role == role && s.extents && near(*s.extents, want, 2.5)) return s;
        }
        return std::nullopt;
    }

    static inline AtspiChromiumRig* rig_ = nullptr;
    // Short names for the rig's page and tree.
    static inline testing::ChromiumPage* page_ = nullptr;
    static inline AtspiAccessibilityTree* tree_ = nullptr;

    nlohmann::json geometry_;
    std::int32_t pid_ = 0;
    AccessibleElement document_;
    Point origin_;
};

TEST_F(AtspiChromium, PageElementsCarryTheirRolesAtThePagesOwnRectangles) {
    const std::vector<std::pair<AccessibleRole, std::string>> wanted{
        {AccessibleRole::staticText, "title"}, {AccessibleRole::staticText, "p1"},
        {AccessibleRole::staticText, "p2"},    {AccessibleRole::link, "link"},
        {AccessibleRole::button, "button"},    {AccessibleRole::textField, "entry"},
        {AccessibleRole::secureTextField, "password"}, {AccessibleRole::tab, "tab1"},
        {AccessibleRole::tab, "tab2"},         {AccessibleRole::image, "dark"}};
    const auto seen = pageElements(wanted);
    for (const auto& [role, id] : wanted) {
        EXPECT_TRUE(elementAt(seen, role, id)) << id << " not found at " << show(pageBox(id));
    }
    const auto tab1 = elementAt(seen, AccessibleRole::tab, "tab1");
    const auto tab2 = elementAt(seen, AccessibleRole::tab, "tab2");
    ASSERT_TRUE(tab1 && tab2);
    EXPECT_TRUE(tab1->states.selected);
    EXPECT_FALSE(tab2->states.selected);
}

TEST_F(AtspiChromium, ParagraphLinesAreTheLinesThePageDraws) {
    const auto seen = pageElements({{AccessibleRole::staticText, "p1"}});
    const auto p1 = elementAt(seen, AccessibleRole::staticText, "p1");
    ASSERT_TRUE(p1);
    const auto lines = onTree(*tree_, [e = p1->element] {
        std::vector<Rect> out;
        const int count = tree_->characterCount(e).value_or(0);
        for (int offset = 0, guard = 0; offset < count && guard < 36; ++guard) {
            const auto range = tree_->lineRange(e, offset);
            if (!range) break;
            if (range->length > 0) {
                if (const auto box = tree_->rangeBounds(e, *range)) out.push_back(*box);
            }
            offset = std::max(offset + 1, range->start + std::max(range->length, 1));
        }
        return out;
    });
    const auto& drawn = geometry_.at("lines");
    ASSERT_GE(drawn.size(), 3u) << "the paragraph should wrap";
    ASSERT_EQ(lines.size(), drawn.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Rect want = boxFrom(drawn.at(i), origin_);
        // Line boxes and glyph boxes may differ by the line gap, not by a line.
        EXPECT_NEAR(lines[i].minX(), want.minX(), 3) << "line " << i;
        EXPECT_NEAR(lines[i].maxX(), want.maxX(), 6) << "line " << i;
        EXPECT_NEAR(lines[i].midY(), want.midY(), 4) << "line " << i << " " << show(lines[i]) << " vs " << show(want);
    }
}

TEST_F(AtspiChromium, TheBrowserIsTheFrontmostApplicationWithAnActiveFrame) {
    ASSERT_TRUE(waitUntil([&] { return tree_->frontmostApplicationPID() == pid_; }))
        << "frontmost " << tree_->frontmostApplicationPID().value_or(-1) << ", browser " << pid_;
    // The frame and its active state come a moment after the browser is frontmost (later
    // still on a busy machine): read again until an active frame is published.
    const auto windows = testing::pollTree<std::vector<AccessibleWindow>>(
                             *tree_,
                             [pid = pid_]() -> std::optional<std::vector<AccessibleWindow>> {
                                 auto all = tree_->windows(tree_->application(pid));
                                 if (std::none_of(all.begin(), all.end(), [](const AccessibleWindow& w) { return w.active; }))
                                     return std::nullopt;
                                 return all;
                             },
                             kReads)
                             .value_or(std::vector<AccessibleWindow>{});
    ASSERT_FALSE(windows.empty()) << "no active frame of the browser";
    const auto active = std::find_if(windows.begin(), windows.end(), [](const AccessibleWindow& w) { return w.active; });
    ASSERT_NE(active, windows.end());
    EXPECT_EQ(active->role, AccessibleRole::window);
    ASSERT_TRUE(active->extents);
    EXPECT_TRUE(active->extents->contains(origin_)) << show(*active->extents);
}

TEST_F(AtspiChromium, DoubleClickSelectionIsFoundInTheParagraphAndThroughTheDocument) {
    const Rect p2 = pageBox("p2");
    const Point word{p2.minX() + 20, p2.midY()};
    ASSERT_TRUE(page_->xdotool({"mousemove", QString::number(word.x), QString::number(word.y), "click", "--repeat", "2",
                                "--delay", "80", "1"}));
    const auto report = page_->waitForReport("/report/selection", [](const std::string&) { return true; });
    ASSERT_TRUE(report);
    const Rect selected = boxFrom(nlohmann::json::parse(*report).at("box"), origin_);
    const auto seen = pageElements({{AccessibleRole::staticText, "p2"}});
    const auto paragraph = elementAt(seen, AccessibleRole::staticText, "p2");
    ASSERT_TRUE(paragraph);
    struct Found {
        std::optional<Rect> inParagraph;   // the paragraph's own range and its bounds
        std::optional<Rect> fromDocument;  // followed from the document's embedded character
        std::optional<Rect> fromFocus;     // from the application's focused element
    };
    // The document and the focus follow the selection a moment after the paragraph does.
    auto last = std::make_shared<Found>();
    const auto found = testing::pollTree<Found>(
        *tree_,
        [p = paragraph->element, doc = document_, pid = pid_, last]() -> std::optional<Found> {
            const auto range = tree_->firstSelection(p);
            *last = Found{range ? tree_->rangeBounds(p, *range) : std::nullopt, tree_->selectionBounds(doc),
                          tree_->selectionBounds(tree_->focusedElement(tree_->application(pid)))};
            if (!last->inParagraph || !last->fromDocument || !last->fromFocus) return std::nullopt;
            return *last;
        },
        kReads);
    ASSERT_TRUE(found) << "paragraph " << bool(last->inParagraph) << ", document " << bool(last->fromDocument)
                       << ", focus " << bool(last->fromFocus);
    for (const auto& [what, box] : {std::pair{"paragraph", found->inParagraph}, std::pair{"document", found->fromDocument},
                                    std::pair{"focus", found->fromFocus}}) {
        ASSERT_TRUE(box) << what;
        EXPECT_NEAR(box->minX(), selected.minX(), 3) << what << " " << show(*box) << " vs " << show(selected);
        EXPECT_NEAR(box->maxX(), selected.maxX(), 3) << what << " " << show(*box) << " vs " << show(selected);
        EXPECT_NEAR(box->midY(), selected.midY(), 4) << what;
    }
}

TEST_F(AtspiChromium, FocusedPasswordFieldIsSecureInputAndLeavingItIsNot) {
    const Rect password = pageBox("password");
    const Point inside = password.center();
    ASSERT_TRUE(page_->xdotool({"mousemove", QString::number(inside.x), QString::number(inside.y), "click", "1"}));
    ASSERT_TRUE(page_->waitForReport("/report/focus", [](const std::string& b) { return b == "password"; }));
    ASSERT_TRUE(waitUntil([] { return tree_->secureInputFocused(); }));
    // A read of its rectangle that came too early is made again while it holds the focus.
    ASSERT_TRUE(waitUntil([] { return tree_->focusedSecureFieldRect().has_value(); }));
    const auto rect = tree_->focusedSecureFieldRect();
    ASSERT_TRUE(rect);
    EXPECT_TRUE(near(*rect, password, 2.5)) << show(*rect) << " vs " << show(password);

    struct Focus {
        std::optional<AccessibleRole> role;
        std::optional<int> characters;
        std::optional<AccessibleTextRange> line;
    };
    const auto focus = onTree(*tree_, [pid = pid_] {
        const AccessibleElement f = tree_->focusedElement(tree_->application(pid));
        return Focus{tree_->role(f), tree_->characterCount(f), tree_->lineRange(f, 0)};
    });
    EXPECT_EQ(focus.role, AccessibleRole::secureTextField);
    EXPECT_FALSE(focus.characters) << "a password text is read for its role and focus only";
    EXPECT_FALSE(focus.line);

    const Point entry = pageBox("entry").center();
    ASSERT_TRUE(page_->xdotool({"mousemove", QString::number(entry.x), QString::number(entry.y), "click", "1"}));
    ASSERT_TRUE(page_->waitForReport("/report/focus", [](const std::string& b) { return b == "entry"; }));
    ASSERT_TRUE(waitUntil([] { return !tree_->secureInputFocused(); }));
    EXPECT_FALSE(tree_->focusedSecureFieldRect());
    const auto now = onTree(*tree_, [pid = pid_] { return tree_->role(tree_->focusedElement(tree_->application(pid))); });
    EXPECT_EQ(now, AccessibleRole::textField);
}

}  // namespace
}  // namespace nappaw
