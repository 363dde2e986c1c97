// The page scan against a real Chromium on a local page: its paragraphs become merged text
// lines at the rectangles the page measures itself, its pictures, links, buttons, input
// box and tabs are found with their kinds, a dark and a bright picture get ordered
// brightness hints, a moving canvas in a bare group becomes a playing video, a double-
// click selection is found, and with the password field focused nothing is read and
// nothing is captured.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "linux/X11ScreenSliceSource.hpp"
#include "platform/fake/FakeAccessibilityPermission.hpp"
#include "support/AccessibilityTreeWaits.hpp"
#include "support/AtspiChromiumRig.hpp"
#include "support/PageBoxes.hpp"
#include "webplay/scan/MacScreenSliceCapturer.hpp"
#include "webplay/scan/MacWebElementScanner.hpp"
#include "webplay/scan/MacWebVisualHints.hpp"

namespace nappaw {
namespace {

using testing::AtspiChromiumRig;
using testing::boxFrom;
using testing::near;
using testing::show;

// Given to both the scan and the visual hints, so the two steps work with the same pet size.
constexpr double kPetSize = 100;
// The fixture's Xvfb screen; openbox reserves no work area.
constexpr Rect kScreen{0, 0, 1920, 1080};

// The page is its own reference: it measures its boxes and text lines and posts them to
// /report/geometry two animation frames after loading. Its numbers are relative to the viewport,
// so tests must add the document's origin on the screen. Focus and selection changes are posted
// too, which lets a test wait for the page to have reacted to a click. Changing an id here also
// means changing the list in report() and the tests that look it up.
constexpr const char* kPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Reading</title>
<style>
body { margin: 0; padding: 30px; font: 20px/30px sans-serif; background: #fff; color: #111; }
p { width: 560px; margin: 0 0 20px; }
#row > * { margin-right: 16px; }
#tabs { margin: 16px 0; }
#tabs > span { padding: 4px 10px; margin-right: 8px; }
#pictures { display: flex; gap: 24px; align-items: flex-start; }
</style></head><body>
<p id="p1">Cats sleep for most of the day and wake up when the house goes quiet, then they walk along the shelves and look at every book as if reading the titles one by one.</p>
<p id="p2">Whiskers twitch.</p>
<div id="row"><a id="link" href="#more">More stories</a><button id="button">Save</button><input id="entry" type="text" aria-label="Search" value="cats"><input id="password" type="password" aria-label="Password"></div>
<div role="tablist" id="tabs"><span role="tab" id="tab1" aria-selected="true">News</span><span role="tab" id="tab2" aria-selected="false">Sport</span></div>
<div id="pictures">
<img id="dark" alt="A dark picture" width="300" height="200" src="data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' width='300' height='200'><rect width='300' height='200' fill='rgb(20,20,30)'/></svg>">
<img id="bright" alt="A bright picture" width="300" height="200" src="data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' width='300' height='200'><rect width='300' height='200' fill='rgb(240,240,230)'/></svg>">
<div role="group" id="movie" aria-label="Clip" style="width:320px;height:180px"><canvas id="canvas" width="320" height="180"></canvas></div>
</div>
<script>
const box = (el) => { const r = el.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; };
function lineBoxes(el) {
  const range = document.createRange();
  range.selectNodeContents(el);
  return Array.from(range.getClientRects()).filter(r => r.width > 0).map(r => [r.left, r.top, r.width, r.height]);
}
function report() {
  const out = { lines: { p1: lineBoxes(document.getElementById('p1')), p2: lineBoxes(document.getElementById('p2')) },
                boxes: {} };
  for (const id of ['p1', 'p2', 'link', 'button', 'entry', 'password', 'tab1', 'tab2', 'dark', 'bright', 'movie'])
    out.boxes[id] = box(document.getElementById(id));
  fetch('/report/geometry', { method: 'POST', body: JSON.stringify(out) });
}
window.addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(report)));
// A moving picture: stripes whose grey levels run through a ramp every second, so two
// looks a fraction of a second apart always differ.
const ctx = document.getElementById('canvas').getContext('2d');
function draw(t) {
  const level = Math.floor(255 * (t % 1000) / 1000);
  for (let x = 0; x < 320; x += 40) {
    const v = (x / 40) % 2 ? level : 255 - level;
    ctx.fillStyle = `rgb(${v},${v},${v})`;
    ctx.fillRect(x, 0, 40, 180);
  }
  requestAnimationFrame(draw);
}
requestAnimationFrame(draw);
for (const id of ['password', 'entry'])
  document.getElementById(id).addEventListener('focus', () => fetch('/report/focus', { method: 'POST', body: id }));
document.addEventListener('selectionchange', () => {
  const s = document.getSelection();
  if (s.rangeCount && !s.isCollapsed)
    fetch('/report/selection', { method: 'POST', body: JSON.stringify({ box: box(s.getRangeAt(0)) }) });
});
</script></body></html>)HTML";

// An overload of the rectangle's show() for a whole scan, used in failure messages to list what
// was found instead of the element looked for.
std::string show(const std::vector<WebElementRect>& elements) {
    std::string out;
    for (const WebElementRect& e : elements) out += std::string(rawValue(e.kind)) + show(e.rect()) + " ";
    return out;
}

// The document's on-screen origin, once the browser has published its page.
std::optional<Point> documentOrigin(AccessibilityTree& tree, std::int32_t pid) {
    // The browser publishes its tree some time after the window appears, so the document is polled
    // for rather than read once.
    const auto doc = testing::pollTree<testing::PublishedDocument>(
        tree, [&tree, pid] { return testing::publishedDocument(tree, pid, 800); });
    // Empty when the polling gave up; SetUp turns that into a failure with a message.
    if (!doc) return std::nullopt;
    return doc->extents.origin;
}

// One browser serves the whole suite, and the page is not reloaded between tests, so a selection
// or focus left by one test is still there for the next. The static members belong to the suite;
// geometry, pid and coordinate space are filled again by SetUp for each test.
class WebPlayChromiumScan : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        rig_ = new AtspiChromiumRig(kPage);
        // The pointers below stay null in this case. SetUp looks at the rig's skip flag and its
        // problem text before it uses any of them.
        if (!rig_->failure.empty()) return;
        page_ = &rig_->page;
        loop_ = rig_->loop.get();
        tree_ = rig_->tree.get();
        permission_ = new FakeAccessibilityPermission(true, true);
        // The pid passed here and to the slice source is the test's own process, not the
        // browser's.
        scanner_ = new MacWebElementScanner(*loop_, *tree_, *rig_->windows, *permission_, static_cast<std::int32_t>(::getpid()));
        slices_ = new X11ScreenSliceSource(*loop_, page_->displayName(), static_cast<int>(::getpid()));
        MacScreenSliceCapturer::Providers providers;
        providers.displays = [] {
            // One screen at ratio 1 with its origin at zero, so points and device pixels are the
            // same numbers throughout these tests.
            return std::vector<SliceDisplay>{{kScreen, kScreen.origin, 1}};
        };
        // Asks the tree at each call, so the capturer follows the focus as it moves. No capture is
        // needed because `tree_` is static.
        providers.focusedPasswordRect = [] { return tree_->focusedSecureFieldRect(); };
        capturer_ = new MacScreenSliceCapturer(*loop_, *slices_, providers);
    }
    // Goes in reverse order of creation, because the capturer was built on the slice source and
    // the scanner on the tree and the permission. The rig goes last, as it owns the loop, the tree
    // and the page that the short names borrow. After an early return from the setup the other
    // pointers are null, and deleting null does nothing.
    static void TearDownTestSuite() {
        delete capturer_;
        delete slices_;
        delete scanner_;
        delete permission_;
        delete rig_;
        rig_ = nullptr;
        page_ = nullptr;
        loop_ = nullptr;
        tree_ = nullptr;
    }

    void SetUp() override {
        // A rig that asks to be skipped skips the test; any other problem it reports fails the
        // test on the next lines.
        if (rig_->skip) GTEST_SKIP() << rig_->failure;
        const std::string problem = rig_->problem();
        ASSERT_TRUE(problem.empty()) << problem;
        geometry_ = nlohmann::json::parse(*rig_->geometryReport);
        pid_ = rig_->browserPid();
        // The scan reads the frontmost window, so the browser has to be seen in front before a
        // test may start.
        ASSERT_TRUE(testing::runEventLoopUntil([&] { return tree_->frontmostApplicationPID() == pid_; }, 15000));
        // The page does not move: its origin is read once.
        if (!origin_) origin_ = documentOrigin(*tree_, pid_);
        // `origin_` outlives the test, so when the document was not found the next test tries
        // again.
        ASSERT_TRUE(origin_) << "Chromium published no document on the accessibility bus";
        // Both sides of the conversion get the same screen rectangle, as there is one screen and
        // no reserved area.
        space_ = PlaygroundQuartzSpace{kScreen, kScreen};
    }

    // The page's own box of `id` in playground coordinates.
    Rect pageBox(const std::string& id) const {
        // Two steps: the page's box is moved by the document's origin to its place on the screen,
        // then converted to playground coordinates. Compare the result with snapshot elements.
        return space_.playgroundRect(boxFrom(geometry_.at("boxes").at(id), *origin_));
    }
    // The same box without the second step, for what works in screen coordinates: video
    // candidates, mouse clicks and capture requests.
    Rect quartzBox(const std::string& id) const { return boxFrom(geometry_.at("boxes").at(id), *origin_); }

    MacWebScanInputs inputs() const {
        MacWebScanInputs in;
        in.space = space_;
        in.petFootPlayground = {40, 40};
        in.petSizePt = kPetSize;
        return in;
    }

    // Runs the event loop until the scanner answers. An empty result means either that the scanner
    // had nothing to give or that no answer came within 20 seconds; the second also fails the
    // check below.
    std::optional<MacWebScanResult> scan() {
        bool done = false;
        std::optional<MacWebScanResult> result;
        scanner_->scanFrontmostWebWindowGeometry(inputs(), [&](std::optional<MacWebScanResult> r) {
            result = std::move(r);
            done = true;
        });
        EXPECT_TRUE(testing::runEventLoopUntil([&] { return done; }, 20000));
        return result;
    }

    // The scan once the page's elements are all published (the browser fills its tree in
    // after loading).
    std::optional<MacWebScanResult> scanUntil(const std::function<bool(const MacWebScanResult&)>& accept) {
        // The last scan is returned even when it was never accepted, so that the caller's own
        // checks can name what was missing. A result is therefore no proof that `accept` held.
        std::optional<MacWebScanResult> last;
        // Up to 40 scans with a quarter of a second after each, which is about 10 seconds of
        // waiting besides the scans themselves.
        for (int attempt = 0; attempt < 40; ++attempt) {
            last = scan();
            if (last && accept(*last)) return last;
            // Wait for the browser between attempts on the event loop.
            bool tick = false;
            TimerHandle t = loop_->schedule(0.25, [&] { tick = true; });
            testing::runEventLoopUntil([&] { return tick; }, 2000);
        }
        return last;
    }

    // Gives the first element that has both the kind and the place, so an element of the wrong
    // kind at the right rectangle counts as not found.
    std::optional<WebElementRect> find(const MacWebScanResult& r, WebElementKind kind, const Rect& want,
                                       double tolerance = 2.5) const {
        for (const WebElementRect& e : r.snapshot.elements)
            if (e.kind == kind && near(e.rect(), want, tolerance)) return e;
        return std::nullopt;
    }

    // The selection-only probe's answer, or nothing when it did not answer in time.
    std::optional<MacWebSelectionProbeResult> probeSelection() {
        std::optional<MacWebSelectionProbeResult> probe;
        scanner_->probeSelectionGeometryOnly(space_, [&](MacWebSelectionProbeResult p) { probe = std::move(p); });
        // The outcome of the wait is not checked here, because an empty return already tells the
        // caller that time ran out.
        testing::runEventLoopUntil([&] { return probe.has_value(); }, 20000);
        return probe;
    }

    // Runs the brightness and motion step on a scan and counts the captures it asks for. The scan
    // is taken by value, so the caller keeps the original to compare with.
    MacWebScanResult enrich(MacWebScanResult scan, int* captures) {
        bool done = false;
        MacWebScanResult out;
        MacWebVisualHintsRequest request;
        request.sampleImageBrightness = true;
        request.detectVideoMotion = true;
        request.petSize = kPetSize;
        // Wraps the real capturer, so the slices come from the actual screen and the password
        // check still applies.
        MacWebSliceCapture capture = [captures](Rect rect, std::vector<std::uint32_t> excluding,
                                                std::function<void(std::optional<LayerImage>)> completion) {
            // Counted before the capturer decides, so a request it refuses counts too. A count of
            // zero then means that nothing was even asked for.
            ++*captures;
            capturer_->captureSlice(rect, std::move(excluding), std::move(completion));
        };
        enrichVisualHints(*loop_, capture, std::move(scan), request, [&](MacWebScanResult r) {
            out = std::move(r);
            done = true;
        });
        EXPECT_TRUE(testing::runEventLoopUntil([&] { return done; }, 20000));
        return out;
    }

    static inline AtspiChromiumRig* rig_ = nullptr;
    // Short names for the rig's page, run loop and tree.
    static inline testing::ChromiumPage* page_ = nullptr;
    static inline QtRunLoop* loop_ = nullptr;
    static inline AtspiAccessibilityTree* tree_ = nullptr;
    static inline FakeAccessibilityPermission* permission_ = nullptr;
    static inline MacWebElementScanner* scanner_ = nullptr;
    static inline X11ScreenSliceSource* slices_ = nullptr;
    static inline MacScreenSliceCapturer* capturer_ = nullptr;

    // Static because the page stays where it is for the whole suite.
    static inline std::optional<Point> origin_;
    nlohmann::json geometry_;
    std::int32_t pid_ = 0;
    PlaygroundQuartzSpace space_;
};

TEST_F(WebPlayChromiumScan, FindsThePagesLinesAndElementsAtTheirRectangles) {
    // A scan of the whole page: its last picture and its canvas group are in (a slow browser
    // may answer a scan before the canvas is laid out).
    const auto r = scanUntil([&](const MacWebScanResult& s) {
        // The scan may come back complete in parts, so one element from the tabs, one from the
        // pictures and the canvas group must all be in before it is judged.
        return find(s, WebElementKind::activeTab, pageBox("tab1")) && find(s, WebElementKind::image, pageBox("bright")) &&
               std::any_of(s.videoCandidates.begin(), s.videoCandidates.end(),
                           [&](const AxVideoCandidate& c) { return near(c.quartz, quartzBox("movie"), 2.5); });
    });
    // Shows just that a scan answered. Whether it held everything is left to the checks below,
    // which name the missing element.
    ASSERT_TRUE(r);
    const std::string seen = show(r->snapshot.elements);
    EXPECT_EQ(r->ownerPID, pid_);
    EXPECT_FALSE(r->snapshot.isSecureInputFocused);

    // Paragraph lines, merged, where the page draws them.
    for (const char* paragraph : {"p1", "p2"}) {
        const auto& lines = geometry_.at("lines").at(paragraph);
        ASSERT_FALSE(lines.empty());
        for (const auto& line : lines) {
            const Rect want = space_.playgroundRect(boxFrom(line, *origin_));
            // The height is not compared: the left edge, the right edge and the vertical centre
            // are, with more room on the right. The page's line box and the merged line may thus
            // differ in height and still match.
            const auto found = std::find_if(r->snapshot.elements.begin(), r->snapshot.elements.end(), [&](const auto& e) {
                return e.kind == WebElementKind::textLine && std::abs(e.left - want.minX()) <= 3 &&
                       std::abs(e.right - want.maxX()) <= 6 && std::abs(e.centerY() - want.midY()) <= 4;
            });
            EXPECT_NE(found, r->snapshot.elements.end()) << paragraph << " line " << show(want) << " not in " << seen;
        }
    }
    // Guards the test itself: with a paragraph on one line, the loop above would say nothing about
    // how wrapped lines are told apart.
    EXPECT_GE(geometry_.at("lines").at("p1").size(), 3u) << "the paragraph should wrap";

    struct Want {
        const char* id;
        WebElementKind kind;
    };
    // The two tabs differ only in their text and `aria-selected`, and that attribute is what makes
    // tab1 the active tab and tab2 a plain one.
    for (const Want& w : {Want{"link", WebElementKind::link}, Want{"button", WebElementKind::button},
                          Want{"entry", WebElementKind::inputBox}, Want{"tab1", WebElementKind::activeTab},
                          Want{"tab2", WebElementKind::tab}, Want{"dark", WebElementKind::image},
                          Want{"bright", WebElementKind::image}}) {
        EXPECT_TRUE(find(*r, w.kind, pageBox(w.id))) << w.id << " " << show(pageBox(w.id)) << " not in " << seen;
    }
    // The password field is never an element, and the canvas group is a possible video.
    for (const WebElementRect& e : r->snapshot.elements) EXPECT_FALSE(near(e.rect(), pageBox("password"), 2.5)) << seen;
    // Candidates carry screen coordinates while elements carry playground ones, hence quartzBox()
    // here and pageBox() above.
    const auto movie = std::find_if(r->videoCandidates.begin(), r->videoCandidates.end(),
                                    [&](const AxVideoCandidate& c) { return near(c.quartz, quartzBox("movie"), 2.5); });
    std::string candidates;
    for (const AxVideoCandidate& c : r->videoCandidates) candidates += show(c.quartz) + " ";
    EXPECT_NE(movie, r->videoCandidates.end()) << "no video candidate at " << show(quartzBox("movie")) << " in "
                                               << candidates;
}

TEST_F(WebPlayChromiumScan, PicturesGetOrderedBrightnessAndTheMovingCanvasBecomesAVideo) {
    // Waits for both pictures and for at least one video candidate, since the step under test can
    // only add hints to what the scan already found.
    const auto r = scanUntil([&](const MacWebScanResult& s) {
        return find(s, WebElementKind::image, pageBox("dark")) && find(s, WebElementKind::image, pageBox("bright")) &&
               !s.videoCandidates.empty();
    });
    ASSERT_TRUE(r);
    int captures = 0;
    const MacWebScanResult hinted = enrich(*r, &captures);
    // Without a capture there would be no pixels behind the hints checked below.
    EXPECT_GT(captures, 0);
    // Looked up again in the new result with the same kind and box, so the step must have left the
    // pictures where they were.
    const auto dark = find(hinted, WebElementKind::image, pageBox("dark"));
    const auto bright = find(hinted, WebElementKind::image, pageBox("bright"));
    ASSERT_TRUE(dark && bright) << show(hinted.snapshot.elements);
    ASSERT_TRUE(dark->brightnessHint && bright->brightnessHint);
    // The dark fill is rgb(20,20,30), so however its channels are weighted the brightness lies
    // between 20/255 = 0.08 and 30/255 = 0.12. The bright one, rgb(240,240,230), lies between 0.90
    // and 0.94. The bounds leave room on both sides.
    EXPECT_LT(*dark->brightnessHint, 0.2);
    EXPECT_GT(*bright->brightnessHint, 0.8);
    // The scan offered the canvas group as a candidate; here it has to be an element of kind
    // video, at the group's box in playground coordinates.
    const auto video = find(hinted, WebElementKind::video, pageBox("movie"));
    std::string candidates;
    for (const AxVideoCandidate& c : r->videoCandidates) candidates += show(c.quartz) + " ";
    ASSERT_TRUE(video) << show(hinted.snapshot.elements) << " candidates " << candidates;
    EXPECT_TRUE(video->isAnimatingHint);
}

TEST_F(WebPlayChromiumScan, DoubleClickSelectionIsFound) {
    // Clicks go to the screen, so the box is needed in screen coordinates.
    const Rect p2 = quartzBox("p2");
    // 20 pixels in from the left edge at mid height lies on the paragraph's first word, and a
    // double click selects the word under the pointer.
    ASSERT_TRUE(page_->xdotool({"mousemove", QString::number(p2.minX() + 20), QString::number(p2.midY()), "click",
                                "--repeat", "2", "--delay", "80", "1"}));
    // Any report will do, because the page posts one only when the selection is not collapsed.
    const auto report = page_->waitForReport("/report/selection", [](const std::string&) { return true; });
    ASSERT_TRUE(report);
    const Rect selected = space_.playgroundRect(boxFrom(nlohmann::json::parse(*report).at("box"), *origin_));
    // The page knows of its selection before the accessibility tree need show it, so the scan is
    // repeated until the rectangle is there.
    const auto r = scanUntil([](const MacWebScanResult& s) { return s.snapshot.selectionRect.has_value(); });
    // Both parts are needed: scanUntil() may hand back its last scan without a selection.
    ASSERT_TRUE(r && r->snapshot.selectionRect) << "no selection; page's " << show(selected);
    const Rect found = r->snapshot.selectionRect->rect();
    EXPECT_NEAR(found.minX(), selected.minX(), 3) << show(found) << " vs " << show(selected);
    EXPECT_NEAR(found.maxX(), selected.maxX(), 3) << show(found) << " vs " << show(selected);
    EXPECT_NEAR(found.midY(), selected.midY(), 4);

    const auto probe = probeSelection();
    ASSERT_TRUE(probe);
    EXPECT_FALSE(probe->isSecureInput);
    // The probe may answer without a rectangle. When it gives one, it has to agree with the full
    // scan's to within 3 points.
    if (probe->selectionRect) {
        EXPECT_TRUE(near(probe->selectionRect->rect(), found, 3)) << show(probe->selectionRect->rect());
    }
}

TEST_F(WebPlayChromiumScan, WithThePasswordFieldFocusedNothingIsReadOrCaptured) {
    const Rect password = quartzBox("password");
    ASSERT_TRUE(page_->xdotool({"mousemove", QString::number(password.midX()), QString::number(password.midY()), "click", "1"}));
    // Two waits in order: first the page says the field has the focus, then the accessibility tree
    // says so as well. The scan relies on the tree, so going ahead after the first could still
    // read the page as usual.
    ASSERT_TRUE(page_->waitForReport("/report/focus", [](const std::string& b) { return b == "password"; }));
    ASSERT_TRUE(testing::runEventLoopUntil([] { return tree_->secureInputFocused(); }, 15000));

    // A single scan rather than scanUntil(): the very first answer after the focus is known must
    // already be empty.
    const auto r = scan();
    // The scan does answer; what it returns is a result with the secure flag set and nothing in
    // it, not an empty optional.
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->snapshot.isSecureInputFocused);
    EXPECT_TRUE(r->snapshot.elements.empty()) << show(r->snapshot.elements);
    EXPECT_FALSE(r->snapshot.selectionRect);
    EXPECT_TRUE(r->videoCandidates.empty());

    int captures = 0;
    const MacWebScanResult hinted = enrich(*r, &captures);
    // The scan left no picture and no video candidate, so there is no rectangle to ask a capture
    // for.
    EXPECT_EQ(captures, 0);
    // The snapshot must come through the step unchanged, including its secure flag.
    EXPECT_EQ(hinted.snapshot, r->snapshot);

    const auto probe = probeSelection();
    ASSERT_TRUE(probe);
    // The probe has to report the secure state by itself, as it does not go through the scan
    // above.
    EXPECT_TRUE(probe->isSecureInput);
    EXPECT_FALSE(probe->selectionRect);

    // Even asked directly, the capturer refuses the password field's rectangle.
    std::optional<std::optional<LayerImage>> picture;
    // The outer optional tells whether the answer came and the inner one holds the picture.
    // Assigning an empty `p` still fills the outer one, so a refusal can be told from no answer at
    // all.
    capturer_->captureSlice(password, {}, [&](std::optional<LayerImage> p) { picture = std::move(p); });
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return picture.has_value(); }, 10000));
    // Looks at the inner optional: the answer came, and there is no picture in it.
    EXPECT_FALSE(*picture);
}

}  // namespace
}  // namespace nappaw
