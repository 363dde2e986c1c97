/*
 * Drives the desktop scanner against an in-memory accessibility tree and a hand-cranked run loop,
 * so reads, clock and delivery order are under the test's control. A test builds elements, calls a
 * fixture helper that starts a scan and drains the loop, then compares the delivered rectangles
 * with literal numbers. Work passes through two queues: the tree's, where elements are read, and
 * the loop's, where the callback runs. Tests that switch the tree to manual dispatch must
 * therefore run the tree first and the loop second. Input rectangles are in Quartz coordinates;
 * results also carry a playground rectangle, 40 points higher up the axis.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/Published.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "platform/fake/FakeAccessibilityTree.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

using R = AccessibleUiRole;

// The two process ids must differ, because the desktop's windows and the ordinary application's
// window live in the same tree and are looked up by process.
constexpr std::int32_t kPid = 4242;
constexpr std::int32_t kDesktopPid = 77;
// The screen: the work area starts 40 points down (a top panel).
const PlaygroundQuartzSpace kSpace{Rect{0, 0, 1920, 1080}, Rect{0, 40, 1920, 1040}};
// Spans 100 to 1100 across and 100 to 900 down. Many expectations rest on these edges, so moving
// the window changes which test elements are inside, clipped or skipped.
const Rect kWindow{100, 100, 1000, 800};

AccessibleStates active() {
    AccessibleStates s;
    s.active = true;
    return s;
}

// One application with one active window; the tests build what is inside.
class DesktopScan : public ::testing::Test {
protected:
    // The declaration order matters: the scanner is built from the loop, the tree and the trust
    // flag, so they come before it and are destroyed after it. The two elements follow because
    // they are created in the tree.
    ManualRunLoop loop;
    FakeAccessibilityTree tree;
    Published<bool> granted{true};
    MacAXDesktopScanner scanner{loop, tree, granted};
    AccessibleElement app = tree.addApplication(kPid);
    // Added first, so it precedes any other window a test gives this application. The window match
    // depends on that order when it falls back to the first overlapping window.
    AccessibleElement window = tree.add(app, R::window, kWindow, active());

    // The defaults describe a scan that should succeed, so a test overrides just the argument it
    // is about. The outer optional tells a callback that never ran from one that delivered an
    // empty scan.
    MacDirectWindowUiScan scanWindow(Rect rect = kWindow, EdgeInsets frame = {}, std::int32_t pid = kPid) {
        std::optional<MacDirectWindowUiScan> out;
        // The callback writes into a local by reference, so the loop has to be drained before this
        // function returns.
        scanner.scanWindowUiSurfaces(pid, rect, kSpace, [&](MacDirectWindowUiScan s) { out = std::move(s); }, frame);
        // Holds for refused scans too: even when nothing is queued on the tree, the empty answer
        // comes through the loop and not from inside the call.
        EXPECT_FALSE(out) << "results come later, on the main actor";
        loop.runPending();
        EXPECT_TRUE(out);
        return out.value_or(MacDirectWindowUiScan{});
    }
    std::optional<MacDirectCaretRect> caret(std::int32_t pid = kPid) {
        // Two optionals with different meanings: the outer one is set once the callback has run,
        // the inner one holds its answer. A missing caret is thus a set outer value around an
        // empty inner one.
        std::optional<std::optional<MacDirectCaretRect>> out;
        scanner.scanFocusedCaretRect(pid, kSpace, [&](std::optional<MacDirectCaretRect> c) { out = c; });
        loop.runPending();
        EXPECT_TRUE(out);
        return out.value_or(std::nullopt);
    }
    // Same nesting as for the caret. The returned probe is still usable after the helper ends, and
    // tests go on asking it for the row's current top while they change the tree.
    std::optional<MacDirectRowLiveProbe> probe(Rect target, std::int32_t pid = kPid) {
        std::optional<std::optional<MacDirectRowLiveProbe>> out;
        scanner.captureRowLiveProbe(pid, target, [&](std::optional<MacDirectRowLiveProbe> p) { out = p; });
        loop.runPending();
        EXPECT_TRUE(out);
        return out.value_or(std::nullopt);
    }
    std::vector<MacDirectDesktopIcon> icons(std::vector<Rect> occluding = {}) {
        std::optional<std::vector<MacDirectDesktopIcon>> out;
        // The occluding rectangles are in playground coordinates, unlike the element frames put
        // into the tree.
        scanner.scanDesktopIcons(kSpace, std::move(occluding), [&](std::vector<MacDirectDesktopIcon> i) { out = i; });
        loop.runPending();
        EXPECT_TRUE(out);
        return out.value_or(std::vector<MacDirectDesktopIcon>{});
    }
    // Reduces a scan to its kinds in delivery order, so one comparison checks the count, the kinds
    // and the ordering together.
    static std::vector<std::string> kinds(const MacDirectWindowUiScan& scan) {
        std::vector<std::string> out;
        for (const auto& s : scan.surfaces) out.push_back(s.kind);
        return out;
    }
};

// ---- geometryHash and dockBadgeCount ----

TEST(GeometryHash, IsFnv1aOverTheSeedAndTheRectangleOnAFourPointGrid) {
    // The words of (100, 40, 16, 16) with seed 16: 16, 25, 10, 4, 4.
    std::uint64_t h = 14695981039346656037ull;
    // Recomputes the hash by hand: the seed is the first word, then x, y, width and height each
    // divided by 4 and rounded, so 100 gives 25 and 40 gives 10. For each word the xor comes
    // before the multiplication; swapping them gives another hash.
    for (const std::uint64_t w : {16ull, 25ull, 10ull, 4ull, 4ull}) h = (h ^ w) * 1099511628211ull;
    EXPECT_EQ(geometryHash(16, Rect(100, 40, 16, 16)), static_cast<std::int64_t>(h));
}

// Small jitter in a reported frame should keep the same hash, a real move should change it. Halves
// round away from zero on both sides: 102 / 4 = 25.5 becomes 26 and -2 / 4 = -0.5 becomes -1.
TEST(GeometryHash, StaysWithinTheGridAndChangesAcrossIt) {
    const Rect base{100, 40, 16, 16};
    EXPECT_EQ(geometryHash(17, base), geometryHash(17, base.offsetBy(1, 1)));        // 25.25 rounds to 25
    EXPECT_NE(geometryHash(17, base), geometryHash(17, base.offsetBy(2, 0)));        // 25.5 rounds away
    EXPECT_EQ(geometryHash(17, Rect(-1, 0, 8, 8)), geometryHash(17, Rect(0, 0, 8, 8)));  // -0.25 → 0
    EXPECT_NE(geometryHash(17, Rect(-2, 0, 8, 8)), geometryHash(17, Rect(0, 0, 8, 8)));  // -0.5 → -1
    EXPECT_NE(geometryHash(16, base), geometryHash(17, base));
}

struct BadgeCase {
    // Becomes the suffix of the test's name, for which GoogleTest accepts only letters, digits and
    // underscores and needs each one to be unique within the suite.
    const char* name;
    std::optional<std::string> label;
    int expected;
};

class DockBadgeCount : public ::testing::TestWithParam<BadgeCase> {};

TEST_P(DockBadgeCount, ReadsTheLabel) { EXPECT_EQ(dockBadgeCount(GetParam().label), GetParam().expected); }

// A label with something in it counts at least 1, even where no number can be read: a bullet, a
// non-ASCII digit, a value too large for the result, and also a plain zero. Missing, empty and
// blank labels give 0. Surrounding white space and a trailing plus do not disturb the number.
INSTANTIATE_TEST_SUITE_P(
    Labels, DockBadgeCount,
    ::testing::Values(BadgeCase{"digit", "3", 3}, BadgeCase{"spaced", " 12 \n", 12}, BadgeCase{"plus", "99+", 99},
                      BadgeCase{"bullet", "\u2022", 1}, BadgeCase{"zero", "0", 1}, BadgeCase{"none", std::nullopt, 0},
                      BadgeCase{"empty", "", 0}, BadgeCase{"blank", " \t ", 0},
                      BadgeCase{"arabicIndicThree", "\u0663", 1}, BadgeCase{"tooLarge", "99999999999999999999", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- preconditions ----

TEST_F(DesktopScan, WithoutTrustEveryScanIsEmptyAtOnceAndQueuesNothing) {
    // Withdrawn before any call, so the checks below show that trust is tested ahead of the queue.
    // The button and the desktop are there so that an empty answer cannot come from an empty tree.
    granted.set(false);
    tree.add(window, R::pushButton, Rect(200, 200, 80, 30));
    tree.desktop = AccessibleDesktop{kPid, kWindow};
    EXPECT_TRUE(scanWindow().surfaces.empty());
    EXPECT_FALSE(caret());
    EXPECT_FALSE(probe(Rect(200, 200, 80, 30)));
    EXPECT_TRUE(icons().empty());
    // Counts pieces of work handed to the tree's queue; zero after four different scans means each
    // one stopped before it.
    EXPECT_EQ(tree.submitted(), 0);
}

TEST_F(DesktopScan, ABadProcessOrAnEmptyRectangleQueuesNothing) {
    tree.add(window, R::pushButton, Rect(200, 200, 80, 30));
    // The process id 0 and a rectangle without width are each refused on their own, with the other
    // arguments left valid.
    EXPECT_TRUE(scanWindow(kWindow, {}, 0).surfaces.empty());
    EXPECT_TRUE(scanWindow(Rect(100, 100, 0, 800)).surfaces.empty());
    EXPECT_FALSE(caret(0));
    EXPECT_FALSE(probe(Rect(200, 200, 0, 0)));
    EXPECT_EQ(tree.submitted(), 0);
}

TEST_F(DesktopScan, TrustWithdrawnWhileQueuedGivesNothing) {
    tree.add(window, R::pushButton, Rect(200, 200, 80, 30));
    // From here on, submitted work waits until the tree is told to run it, which opens the gap
    // between asking and reading that this test needs.
    tree.dispatch = FakeAccessibilityTree::Dispatch::manual;
    std::optional<MacDirectWindowUiScan> out;
    scanner.scanWindowUiSurfaces(kPid, kWindow, kSpace, [&](MacDirectWindowUiScan s) { out = s; });
    // Falls between submission and execution: the check made at the call has already passed, so
    // only a second check inside the queued work can give the empty result. The callback must
    // still run, or the caller would wait forever.
    granted.set(false);
    tree.runPending();
    loop.runPending();
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->surfaces.empty());
}

TEST_F(DesktopScan, NoResultAfterTheScannerIsGone) {
    tree.add(window, R::pushButton, Rect(200, 200, 80, 30));
    tree.dispatch = FakeAccessibilityTree::Dispatch::manual;
    bool called = false;
    {
        MacAXDesktopScanner shortLived{loop, tree, granted};
        shortLived.scanWindowUiSurfaces(kPid, kWindow, kSpace, [&](MacDirectWindowUiScan) { called = true; });
    }
    // Both queues are run after the scanner is destroyed, so neither the read nor the delivery may
    // rely on it still existing.
    tree.runPending();
    loop.runPending();
    EXPECT_FALSE(called);
}

TEST_F(DesktopScan, TheDockIsUnavailableAndItsScanEmpty) {
    EXPECT_FALSE(MacAXDesktopScanner::dockAvailable());
    std::optional<std::vector<MacDirectDockBadge>> out;
    // The callback still has to run, with an empty list; a caller need not treat an unavailable
    // dock as a special case.
    scanner.scanDockBadgedIcons(kSpace, true, [&](std::vector<MacDirectDockBadge> b) { out = b; });
    loop.runPending();
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->empty());
    EXPECT_EQ(tree.submitted(), 0);
}

// ---- the role table ----

struct RoleCase {
    const char* name;
    AccessibleUiRole role;
    Size size;
    // Empty when the element must give no surface at all.
    std::optional<std::string> kind;
};

// The fixture already derives from the GoogleTest base class, so the parameter comes in through
// the interface alone; TestWithParam would add that base a second time.
class RoleTable : public DesktopScan, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(RoleTable, GivesTheKindAtTheElementsRectangle) {
    const RoleCase& c = GetParam();
    // At 300, 300 each size in the table fits inside the window, so clipping never changes a
    // result and only role and size decide.
    const Rect frame{300, 300, c.size.width, c.size.height};
    tree.add(window, c.role, frame);
    const MacDirectWindowUiScan scan = scanWindow();
    if (!c.kind) {
        // The streamed part is evaluated only when the check fails, so front() is not reached on
        // an empty list.
        EXPECT_TRUE(scan.surfaces.empty()) << scan.surfaces.front().kind;
        return;
    }
    ASSERT_EQ(scan.surfaces.size(), 1u);
    EXPECT_EQ(scan.surfaces[0].kind, *c.kind);
    EXPECT_EQ(scan.surfaces[0].quartzRect, frame);
    // The work area starts 40 points down, so an element at y 300 is at 260 in playground
    // coordinates.
    EXPECT_EQ(scan.surfaces[0].playgroundRect, frame.offsetBy(0, -40));
}

// The cases come in pairs around the limits, which are inclusive: an entry 72 high is an input
// box, one of 73 is nothing. Limits belong to the role, so a radio button 90 high is still a
// button while a push button of that height is not. Below them lies a general minimum that 23 by
// 30 and 80 by 13 both miss.
INSTANTIATE_TEST_SUITE_P(
    Roles, RoleTable,
    ::testing::Values(RoleCase{"pageTab", R::pageTab, {120, 30}, "tab"},
                      RoleCase{"pageTabList", R::pageTabList, {400, 64}, "tab"},
                      RoleCase{"pageTabTooHigh", R::pageTab, {120, 65}, std::nullopt},
                      RoleCase{"radioHighIsButton", R::radioButton, {120, 90}, "button"},
                      RoleCase{"pushButton", R::pushButton, {80, 88}, "button"},
                      RoleCase{"pushButtonTooHigh", R::pushButton, {80, 90}, std::nullopt},
                      RoleCase{"toggle", R::toggleButton, {80, 30}, "button"},
                      RoleCase{"checkBox", R::checkBox, {80, 20}, "button"},
                      RoleCase{"menuButton", R::menuButton, {80, 30}, "button"},
                      RoleCase{"comboBox", R::comboBox, {120, 30}, "button"},
                      RoleCase{"editableCombo", R::editableComboBox, {120, 30}, "inputBox"},
                      RoleCase{"entry", R::entry, {200, 72}, "inputBox"},
                      RoleCase{"entryTooHigh", R::entry, {200, 73}, std::nullopt},
                      RoleCase{"toolBar", R::toolBar, {600, 96}, "toolbar"},
                      RoleCase{"toolBarTooHigh", R::toolBar, {600, 97}, std::nullopt},
                      RoleCase{"image", R::image, {36, 28}, "mediaFrame"},
                      RoleCase{"imageNarrow", R::image, {30, 60}, std::nullopt},
                      RoleCase{"panelCard", R::panel, {200, 180}, "card"},
                      RoleCase{"panelTooHigh", R::panel, {200, 200}, std::nullopt},
                      RoleCase{"cell", R::tableCell, {48, 24}, "card"},
                      RoleCase{"listItemNarrow", R::listItem, {47, 30}, std::nullopt},
                      RoleCase{"treeItem", R::treeItem, {200, 30}, "card"},
                      RoleCase{"tooNarrowForAny", R::pushButton, {23, 30}, std::nullopt},
                      RoleCase{"tooLowForAny", R::pushButton, {80, 13}, std::nullopt},
                      RoleCase{"unknownRole", R::other, {200, 40}, std::nullopt},
                      RoleCase{"icon", R::icon, {48, 48}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- text rows ----

TEST(MergeTextRows, MergesOverMoreThanHalfTheSmallerHeight) {
    const Rect clip{0, 0, 1000, 1000};
    // Heights 16 and 18 overlapping by 12: one row.
    const auto merged = MacAXDesktopScanner::mergeTextRows({Rect(100, 100, 50, 16), Rect(160, 104, 60, 18)}, clip);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0], Rect(100, 100, 120, 22));
    // Exactly half of the smaller height (8 of 16): two rows.
    EXPECT_EQ(MacAXDesktopScanner::mergeTextRows({Rect(100, 100, 50, 16), Rect(160, 108, 60, 18)}, clip).size(), 2u);
    // Sorted by top; thin, tall and outside pieces dropped.
    const auto rows = MacAXDesktopScanner::mergeTextRows(
        {Rect(100, 300, 50, 16), Rect(100, 100, 50, 16), Rect(100, 500, 11, 16), Rect(100, 600, 50, 7),
         Rect(100, 700, 50, 121), Rect(2000, 100, 50, 16)},
        clip);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].minY(), 100);
    EXPECT_EQ(rows[1].minY(), 300);
}

TEST_F(DesktopScan, TextRowsComeFirstMergedThenTheOthersInWalkOrder) {
    tree.add(window, R::pushButton, Rect(120, 120, 80, 30));
    const AccessibleElement area = tree.add(window, R::multiLineText, Rect(120, 200, 600, 200));
    // The third line has no box and the fourth is only 8 wide, so neither gives a row; a line
    // without a box does not end the reading.
    tree.setLines(area, 10, {Rect(130, 210, 300, 16), Rect(130, 230, 280, 16), std::nullopt, Rect(130, 270, 8, 16)});
    const AccessibleElement fragment = tree.add(window, R::label, Rect(450, 211, 100, 18));
    tree.node(fragment).characterCount = 0;  // no lines: taken whole
    tree.add(window, R::checkBox, Rect(120, 450, 80, 20));
    const MacDirectWindowUiScan scan = scanWindow();
    EXPECT_EQ(kinds(scan), (std::vector<std::string>{"textLine", "textLine", "button", "button"}));
    EXPECT_EQ(scan.surfaces[0].quartzRect, Rect(130, 210, 420, 19));  // merged with the label
    EXPECT_EQ(scan.surfaces[1].quartzRect, Rect(130, 230, 280, 16));
    EXPECT_EQ(scan.surfaces[2].quartzRect, Rect(120, 120, 80, 30));
}

TEST_F(DesktopScan, RowsScrolledOutOfTheirTextAreNoSurfaces) {
    // A text area 60 high in the window: its third and fourth rows lie below it.
    const AccessibleElement area = tree.add(window, R::multiLineText, Rect(120, 200, 600, 60));
    tree.setLines(area, 10, {Rect(130, 210, 300, 16), Rect(130, 230, 300, 16), Rect(130, 262, 300, 16),
                             Rect(130, 282, 300, 16)});
    const MacDirectWindowUiScan scan = scanWindow();
    ASSERT_EQ(scan.surfaces.size(), 2u);
    EXPECT_EQ(scan.surfaces[1].quartzRect, Rect(130, 230, 300, 16));
}

TEST_F(DesktopScan, LinesBelowATextAreNotRead) {
    // 40 rows, 3 of them visible: the walk reads up to the first one below and stops, so
    // the budget is left for the elements after the text.
    const AccessibleElement area = tree.add(window, R::multiLineText, Rect(120, 200, 600, 60));
    std::vector<std::optional<Rect>> boxes;
    // Rows start at 202, 220, 238, 256 and so on. The fourth has only 4 points above the text's
    // bottom edge at 260 and gives no surface, which leaves three.
    for (int i = 0; i < 40; ++i) boxes.push_back(Rect(130, 202 + 18.0 * i, 300, 16));
    tree.setLines(area, 10, boxes);
    tree.add(window, R::pushButton, Rect(120, 300, 80, 30));
    const int before = tree.reads();
    const MacDirectWindowUiScan scan = scanWindow();
    EXPECT_EQ(kinds(scan), (std::vector<std::string>{"textLine", "textLine", "textLine", "button"}));
    // The bound covers the whole scan, window match and button included, and is still below the 40
    // lines of the text, so reading them all would break it.
    EXPECT_LT(tree.reads() - before, 30);
}

TEST_F(DesktopScan, AStaticTextWithoutRowsIsTakenWholeUpTo64High) {
    tree.add(window, R::staticText, Rect(200, 200, 300, 70));
    tree.add(window, R::paragraph, Rect(200, 400, 300, 60));
    const MacDirectWindowUiScan scan = scanWindow();
    ASSERT_EQ(scan.surfaces.size(), 1u);
    EXPECT_EQ(scan.surfaces[0].kind, "textLine");
    EXPECT_EQ(scan.surfaces[0].quartzRect, Rect(200, 400, 300, 60));
}

TEST_F(DesktopScan, LinesAreReadAtMost48PerText) {
    const AccessibleElement area = tree.add(window, R::multiLineText, Rect(120, 120, 600, 700));
    std::vector<std::optional<Rect>> boxes;
    // The last row ends at 779, inside both the text and the window, and the gap of one point
    // prevents merging. Only the cap on lines can therefore reduce 60 rows to 48.
    for (int i = 0; i < 60; ++i) boxes.push_back(Rect(130, 120 + 11.0 * i, 300, 10));
    tree.setLines(area, 5, boxes);
    EXPECT_EQ(scanWindow().surfaces.size(), 48u);
}

// A toolkit that leaves each line's break out of the line's range (Qt's widgets) answers the
// break's offset with the line before it: each line is still read once, so such a text gives
// as many rows for as many reads as one whose lines hold their breaks.
TEST_F(DesktopScan, LinesThatLeaveOutTheirBreaksAreEachReadOnce) {
    const AccessibleElement tall = tree.add(window, R::multiLineText, Rect(120, 120, 600, 700));
    std::vector<std::optional<Rect>> boxes;
    for (int i = 0; i < 60; ++i) boxes.push_back(Rect(130, 120 + 11.0 * i, 300, 10));
    tree.setLines(tall, 5, boxes, true);
    EXPECT_EQ(scanWindow().surfaces.size(), 48u);

    // An empty line between two rows, and rows below the text's frame. Read where the lines
    // hold their breaks, then where they leave them out: the same rows, one read more.
    tree.node(tall).extents = Rect(120, 120, 600, 40);
    // Lays the same text out in both styles. Offsets advance by the characters plus one break
    // either way; just the length of the range differs. The first line is 0 to 5 with its break
    // and 0 to 4 without, and the next line starts at 5 in both.
    const auto lay = [&](bool leaveOut) {
        FakeAccessibilityTree::Node& n = tree.node(tall);
        n.lines.clear();
        n.breaksLeftOut = leaveOut;
        int at = 0;
        for (int i = 0; i < 40; ++i) {
            // The empty line has length 0 when breaks are left out. A reader that steps by the
            // range's length alone would not move past it.
            const int length = i == 1 ? 0 : 4;  // characters before the break
            const std::optional<Rect> box =
                i == 1 ? std::nullopt : std::optional<Rect>(Rect(130, 122 + 13.0 * i, 300, 10));
            n.lines.push_back({AccessibleTextRange{at, leaveOut ? length : length + 1}, box});
            at += length + 1;
        }
        n.characterCount = at;
    };
    lay(false);
    // Reads are counted as differences because the counter keeps running over the scans made
    // earlier in this test.
    int before = tree.reads();
    const MacDirectWindowUiScan holding = scanWindow();
    const int holdingReads = tree.reads() - before;
    lay(true);
    before = tree.reads();
    const MacDirectWindowUiScan leaving = scanWindow();
    EXPECT_EQ(leaving.surfaces, holding.surfaces);
    EXPECT_EQ(leaving.surfaces.size(), 2u);
    EXPECT_LE(tree.reads() - before, holdingReads + 1) << "the line before each break read again";
}

// ---- the walk's bounds ----

TEST_F(DesktopScan, AnElementOutsideTheWindowIsNotEntered) {
    const AccessibleElement outside = tree.add(window, R::panel, Rect(1200, 100, 200, 100));
    // The children are placed inside the window on purpose: they would give surfaces if the walk
    // entered their parents, so an empty result shows that whole subtrees are cut off.
    tree.add(outside, R::pushButton, Rect(200, 200, 80, 30));  // would lie inside
    const AccessibleElement sliver = tree.add(window, R::panel, Rect(1097, 100, 200, 100));  // 3 wide inside
    tree.add(sliver, R::pushButton, Rect(300, 200, 80, 30));
    EXPECT_TRUE(scanWindow().surfaces.empty());
}

TEST_F(DesktopScan, SurfacesAreClippedToTheWindow) {
    tree.add(window, R::toolBar, Rect(50, 120, 600, 40));
    const MacDirectWindowUiScan scan = scanWindow();
    ASSERT_EQ(scan.surfaces.size(), 1u);
    // The bar runs from 50 to 650 and the window starts at 100, so 550 points of its width remain.
    EXPECT_EQ(scan.surfaces[0].quartzRect, Rect(100, 120, 550, 40));
}

TEST_F(DesktopScan, TheWalkStopsAt240VisitedElements) {
    // Twenty columns of buttons 40 points apart end at x 900 and y 700, all within the window; the
    // missing ones can only be due to the cap on visits.
    for (int i = 0; i < 300; ++i) tree.add(window, R::pushButton, Rect(110 + (i % 20) * 40, 110 + (i / 20) * 40, 30, 30));
    EXPECT_EQ(scanWindow().surfaces.size(), 239u);  // the window is the first visit
}

TEST_F(DesktopScan, TheWalkStopsAtItsDeadline) {
    for (int i = 0; i < 100; ++i) tree.add(window, R::pushButton, Rect(110 + (i % 20) * 40, 110 + (i / 20) * 40, 30, 30));
    // At half a millisecond a read, 0.12 s allows 240 reads, and a button costs several. With 100
    // buttons the cap on visited elements is out of reach, so the clock is what ends the walk.
    tree.secondsPerRead = 0.0005;  // a slow application: the 0.12 s pass after about 65 buttons
    const auto count = scanWindow().surfaces.size();
    EXPECT_GT(count, 10u);
    EXPECT_LT(count, 100u);
}

TEST_F(DesktopScan, AClaimedChildCountDoesNotWidenTheWalk) {
    for (int i = 0; i < 5; ++i) tree.add(window, R::pushButton, Rect(110 + i * 40, 110, 30, 30));
    // The count comes from the other application and may be far from the truth. Five children
    // exist here, and the scan must find them without asking for 4096 one after the other.
    tree.node(window).claimedChildCount = 4096;
    EXPECT_EQ(scanWindow().surfaces.size(), 5u);
    EXPECT_LT(tree.reads(), 2000) << "children are asked for only within the queue's room";
}

TEST_F(DesktopScan, ScansSetTheirMessageTimeOut) {
    scanWindow();
    EXPECT_DOUBLE_EQ(tree.lastMessageTimeout(), 0.04);
    // All reads have to happen inside work run by the tree's queue, not on the caller's side.
    EXPECT_EQ(tree.readsOutsideWork(), 0);
}

// ---- password texts ----

TEST_F(DesktopScan, APasswordTextGivesNoSurfaceIsNotEnteredAndIsReported) {
    const AccessibleElement secret = tree.add(window, R::passwordText, Rect(300, 300, 200, 30));
    // Lines and a child button are given so that either one would show up in the result if the
    // walk read the text or went into it.
    tree.setLines(secret, 8, {Rect(302, 305, 150, 20)});
    tree.add(secret, R::pushButton, Rect(460, 302, 36, 26));  // a reveal button inside it
    tree.add(window, R::entry, Rect(300, 360, 200, 30));
    const MacDirectWindowUiScan scan = scanWindow();
    EXPECT_EQ(kinds(scan), (std::vector<std::string>{"inputBox"}));
    // The element is left out of the surfaces but its place is still handed over, in both
    // coordinate systems, so a caller can know where it lies.
    ASSERT_EQ(scan.secureTexts.size(), 1u);
    EXPECT_EQ(scan.secureTexts[0].quartzRect, Rect(300, 300, 200, 30));
    EXPECT_EQ(scan.secureTexts[0].playgroundRect, Rect(300, 260, 200, 30));
}

// ---- the window match ----

class WindowMatch : public DesktopScan {
protected:
    AccessibleElement overlapping;  // listed first, overlaps the target
    AccessibleElement near;         // close to the target
    // Shifts only the x of the near window, so its score against the target equals the argument.
    // The score is the sum of the absolute differences in x, y, width and height; the overlapping
    // window scores 50 + 50 + 700 + 500 = 1300. Each window holds a different kind of element,
    // which tells the test which one was chosen.
    void build(double offBy) {
        // The active window of the fixture lies elsewhere.
        tree.node(window).extents = Rect(1300, 600, 500, 400);
        overlapping = tree.add(app, R::window, Rect(150, 150, 300, 300));
        near = tree.add(app, R::window, Rect(100 + offBy, 100, 1000, 800));
        tree.add(window, R::pushButton, Rect(1400, 700, 80, 30));
        tree.add(overlapping, R::checkBox, Rect(200, 200, 80, 20));
        tree.add(near, R::entry, Rect(600, 600, 200, 30));
    }
};

TEST_F(WindowMatch, WithinAScoreOf48TheClosestWindow) {
    // A score of 48 is still within the limit, so the near window wins although an overlapping one
    // is listed before it.
    build(48);
    EXPECT_EQ(kinds(scanWindow()), (std::vector<std::string>{"inputBox"}));
}

TEST_F(WindowMatch, BeyondItTheFirstOverlappingWindow) {
    // One point more and closeness no longer counts. The near window also overlaps the target, but
    // the other one is listed earlier and is taken.
    build(49);
    EXPECT_EQ(kinds(scanWindow()), (std::vector<std::string>{"button"}));
}

TEST_F(WindowMatch, WithoutOverlapTheActiveWindow) {
    build(49);
    tree.node(overlapping).extents = Rect(150, 150, 300, 300).offsetBy(2000, 0);
    tree.node(near).extents = Rect(1800, 100, 1000, 800);
    const MacDirectWindowUiScan scan = scanWindow(Rect(100, 100, 1000, 800));
    EXPECT_EQ(kinds(scan), std::vector<std::string>{}) << "the active window's button lies outside the target";
    // Against this target the fixture's window is off by 20 + 20 + 40 + 40 = 120, too far for a
    // close match, yet it overlaps and is listed first.
    EXPECT_EQ(scanWindow(Rect(1280, 580, 540, 440)).surfaces.size(), 1u);
}

TEST_F(WindowMatch, TheFrameIsRemovedBeforeComparing) {
    build(0);
    // The window list's rectangle holds a title bar of 30 and borders of 4 around the client:
    // compared whole it misses the client (score 76) and the first overlapping window wins.
    const Rect withFrame{96, 70, 1008, 834};
    EXPECT_EQ(kinds(scanWindow(withFrame)), (std::vector<std::string>{"button"}));
    EXPECT_EQ(kinds(scanWindow(withFrame, EdgeInsets{30, 4, 4, 4})), (std::vector<std::string>{"inputBox"}));
}

// ---- the caret ----

struct GuardCase {
    const char* name;
    int secureLevel;  // 0: the focused element is the password text; -1: none
    bool reported;
};

class CaretGuard : public DesktopScan, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(CaretGuard, NoCaretInOrJustBelowAPasswordText) {
    const GuardCase& c = GetParam();
    // A chain of four: level 3 (top) ... level 0 (focused).
    AccessibleElement parent = window;
    AccessibleElement focused;
    // Builds from the top down, since each element needs its parent first; after the last round
    // the focused variable holds level 0.
    for (int level = 3; level >= 0; --level) {
        const R role = level == c.secureLevel ? R::passwordText : (level == 0 ? R::entry : R::panel);
        focused = tree.add(parent, role, Rect(300, 300, 200, 30));
        parent = focused;
    }
    auto& n = tree.node(focused);
    n.characterCount = 4;
    n.caretOffset = 2;
    // A readable caret box is present in each case, so a missing caret can only come from the
    // password check. That check covers the focused element and two ancestors: a password text
    // three levels up no longer hides the caret.
    n.caretBoxes[2] = Rect(340, 305, 0, 20);
    if (c.secureLevel == 0) n.role = AccessibleRole::textField;  // readable, but its role is a password's
    tree.focus(focused);
    EXPECT_EQ(caret().has_value(), c.reported);
}

INSTANTIATE_TEST_SUITE_P(Levels, CaretGuard,
                         ::testing::Values(GuardCase{"none", -1, true}, GuardCase{"focused", 0, false},
                                           GuardCase{"parent", 1, false}, GuardCase{"grandparent", 2, false},
                                           GuardCase{"threeAbove", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopScan, CaretAtTheEndOfASelectionTwoPointsWide) {
    const AccessibleElement field = tree.add(window, R::entry, Rect(300, 300, 400, 30));
    auto& n = tree.node(field);
    n.characterCount = 30;
    // The range starts at 10 and holds 5 characters, so it ends at 15. The reported caret offset
    // is the start, and both places have a box; the result must come from 15, with its zero width
    // raised to 2.
    n.selection = AccessibleTextRange{10, 5};
    n.caretOffset = 10;
    n.caretBoxes[15] = Rect(420, 305, 0, 20);
    n.caretBoxes[10] = Rect(380, 305, 0, 20);
    tree.focus(field);
    const auto c = caret();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->quartzRect, Rect(420, 305, 2, 20));
    EXPECT_EQ(c->playgroundRect, Rect(420, 265, 2, 20));
}

struct CaretBoxCase {
    const char* name;
    Rect box;
    std::optional<Rect> expected;
};

class CaretBox : public DesktopScan, public ::testing::WithParamInterface<CaretBoxCase> {};

// Heights from 6 to 120 are accepted, both ends included, and widths below 2 are raised to 2 while
// larger ones are kept. The last case has a good size but lies at 10 to 30, above the work area
// that starts at 40.
TEST_P(CaretBox, KeepsOnlyCaretsOfALineOnTheScreen) {
    const AccessibleElement field = tree.add(window, R::entry, Rect(300, 300, 400, 30));
    auto& n = tree.node(field);
    n.characterCount = 3;
    n.caretOffset = 1;
    n.caretBoxes[1] = GetParam().box;
    tree.focus(field);
    const auto c = caret();
    EXPECT_EQ(c ? std::optional<Rect>(c->quartzRect) : std::nullopt, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, CaretBox,
    ::testing::Values(CaretBoxCase{"zeroWide", Rect(310, 305, 0, 20), Rect(310, 305, 2, 20)},
                      CaretBoxCase{"wide", Rect(310, 305, 7, 20), Rect(310, 305, 7, 20)},
                      CaretBoxCase{"sixHigh", Rect(310, 305, 1, 6), Rect(310, 305, 2, 6)},
                      CaretBoxCase{"fiveHigh", Rect(310, 305, 1, 5), std::nullopt},
                      CaretBoxCase{"high120", Rect(310, 305, 1, 120), Rect(310, 305, 2, 120)},
                      CaretBoxCase{"high121", Rect(310, 305, 1, 121), std::nullopt},
                      CaretBoxCase{"overThePanel", Rect(310, 10, 1, 20), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopScan, NoCaretWithoutFocus) { EXPECT_FALSE(caret()); }

// ---- the live row probe ----

TEST_F(DesktopScan, AProbeOverATextFollowsItsLine) {
    const AccessibleElement area = tree.add(window, R::multiLineText, Rect(120, 200, 600, 200));
    tree.setLines(area, 10, {Rect(130, 210, 300, 16), Rect(130, 230, 280, 16)});
    const auto p = probe(Rect(130, 230, 280, 16));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->element(), area);
    // Lines here are ten characters apart, so the second starts at 10. The probe remembers the
    // range and not the rectangle, which is what lets it find the line again after scrolling.
    EXPECT_EQ(p->lineRange(), (AccessibleTextRange{10, 9}));
    EXPECT_DOUBLE_EQ(p->capturedTopQuartz(), 230);
    // Capturing allows 0.02 s a message, the later readings only 0.008 s; the two values are
    // checked separately because each call sets its own.
    EXPECT_DOUBLE_EQ(tree.lastMessageTimeout(), 0.02);

    tree.node(area).lines[1].second = Rect(130, 190, 280, 16);  // scrolled up by 40
    EXPECT_EQ(p->currentTopQuartz(), MacDirectRowTopReading::at(190));
    EXPECT_DOUBLE_EQ(tree.lastMessageTimeout(), 0.008);

    tree.node(area).lines[1].second = std::nullopt;  // scrolled out: the element's frame does not count
    EXPECT_EQ(p->currentTopQuartz(), MacDirectRowTopReading::gone());
}

TEST_F(DesktopScan, AProbeFindsTheTextBehindItsViewport) {
    const AccessibleElement area = tree.add(window, R::multiLineText, Rect(120, 200, 600, 200));
    tree.setLines(area, 10, {Rect(130, 210, 300, 16), Rect(130, 230, 280, 16)});
    // This child covers the probed row, so a hit test lands on it first. It has no text, and the
    // probe has to settle on the parent that does.
    tree.add(area, R::other, Rect(121, 201, 580, 198));  // the viewport, without text
    const auto p = probe(Rect(130, 230, 280, 16));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->element(), area);
    EXPECT_EQ(p->lineRange(), (AccessibleTextRange{10, 9}));
}

TEST_F(DesktopScan, AProbeOverAButtonFollowsItsFrame) {
    const AccessibleElement button = tree.add(window, R::pushButton, Rect(300, 300, 80, 30));
    const auto p = probe(Rect(300, 300, 80, 30));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->element(), button);
    // Without lines to follow, the probe has no range and takes the top of the element's frame, so
    // moving the frame moves the reading.
    EXPECT_EQ(p->lineRange(), std::nullopt);
    EXPECT_DOUBLE_EQ(p->capturedTopQuartz(), 300);
    tree.node(button).extents = Rect(300, 280, 80, 30);
    EXPECT_EQ(p->currentTopQuartz(), MacDirectRowTopReading::at(280));
    tree.node(button).gone = true;
    EXPECT_EQ(p->currentTopQuartz(), MacDirectRowTopReading::gone());
}

TEST_F(DesktopScan, AProbeReadsNothingOnceTrustIsGone) {
    tree.add(window, R::pushButton, Rect(300, 300, 80, 30));
    const auto p = probe(Rect(300, 300, 80, 30));
    ASSERT_TRUE(p);
    // The probe was captured with trust and outlives it, so trust has to be looked at again on
    // each reading.
    granted.set(false);
    EXPECT_EQ(p->currentTopQuartz(), MacDirectRowTopReading::gone());
}

TEST_F(DesktopScan, AProbeThatTheQueueDoesNotAnswerInTimeKnowsNothingOfTheRow) {
    const AccessibleElement button = tree.add(window, R::pushButton, Rect(300, 300, 80, 30));
    const auto p = probe(Rect(300, 300, 80, 30));
    ASSERT_TRUE(p);
    tree.dispatch = FakeAccessibilityTree::Dispatch::manual;  // a long scan holds the queue
    // The two answers differ for a caller: gone says the row was looked for and is not there,
    // unknown says there was no answer in time. Even a vanished button must read as unknown while
    // the queue is held, since nothing has looked at it yet.
    EXPECT_EQ(p->currentTopQuartz(), MacDirectRowTopReading::unknown()) << "busy, not gone";
    tree.node(button).gone = true;
    EXPECT_EQ(p->currentTopQuartz(), MacDirectRowTopReading::unknown()) << "nor gone when it is";
    tree.runPending();  // the late reads find nobody waiting
}

TEST_F(DesktopScan, NoProbeWhereNothingLies) { EXPECT_FALSE(probe(Rect(1500, 950, 20, 10))); }

// ---- wide containers on a slow application ----

// 700 children in one container, each read 4 ms: the walks look at the clock before every
// child, so each ends within a few reads of its budget.
constexpr int kWideChildren = 700;
constexpr double kSlowRead = 0.004;
// The clock is looked at between children, so reads already begun on one child may still finish.
// Six of them allow 0.024 s past the budget.
constexpr double kReadsPastTheDeadline = 6;

TEST_F(DesktopScan, AWindowScanOfAWideContainerKeepsItsTime) {
    const AccessibleElement list = tree.add(window, R::panel, Rect(120, 120, 900, 700));
    // One point high, so too low to become surfaces; they cost time without adding results.
    for (int i = 0; i < kWideChildren; ++i) tree.add(list, R::listItem, Rect(130, 130 + i, 200, 1));
    tree.secondsPerRead = kSlowRead;
    const double start = tree.clockSeconds;
    scanWindow();
    EXPECT_LE(tree.clockSeconds - start, MacAXDesktopScanner::kWindowSurfacesSeconds + kReadsPastTheDeadline * kSlowRead);
}

TEST_F(DesktopScan, AnApplicationWithManyTopLevelChildrenKeepsTheWindowScanInTime) {
    // The window match reads the application's children one by one.
    const AccessibleElement busy = tree.addApplication(kPid + 1);
    for (int i = 0; i < kWideChildren; ++i) tree.add(busy, R::other, Rect(0, 0, 10, 10));
    // Added after the 700 other children, so a match that reads them in order runs into the
    // deadline before it gets here.
    tree.add(busy, R::window, kWindow, active());
    tree.secondsPerRead = kSlowRead;
    const double start = tree.clockSeconds;
    scanWindow(kWindow, {}, kPid + 1);
    EXPECT_LE(tree.clockSeconds - start, MacAXDesktopScanner::kWindowSurfacesSeconds + kReadsPastTheDeadline * kSlowRead);
}

// ---- desktop icons ----

class DesktopIcons : public DesktopScan {
protected:
    AccessibleElement desktopApp = tree.addApplication(kDesktopPid);
    AccessibleElement panel = tree.add(desktopApp, R::window, Rect(0, 0, 1920, 40));
    // The desktop application has two windows, and this is the one whose extents equal the
    // desktop's rectangle. Icons are looked for under it, not under the panel listed before it.
    AccessibleElement frame = tree.add(desktopApp, R::window, Rect(0, 0, 1920, 1080));
    AccessibleElement view = tree.add(frame, R::panel, Rect(0, 0, 1920, 1080));
    DesktopIcons() {
        // The base fixture and the members above are built before this body runs, so the tree and
        // the panel already exist.
        tree.desktop = AccessibleDesktop{kDesktopPid, Rect(0, 0, 1920, 1080)};
        tree.add(panel, R::icon, Rect(10, 10, 20, 20));  // a panel's icon is no desktop icon
    }
    // Places an icon two levels below the application, inside the view, so finding it requires a
    // walk and not just a look at the frame's children.
    AccessibleElement icon(Rect r, R role = R::icon) { return tree.add(view, role, r); }
};

TEST_F(DesktopIcons, FindsIconsOfTheDesktopFrame) {
    icon(Rect(20, 60, 64, 64));
    icon(Rect(20, 160, 64, 64), R::listItem);
    icon(Rect(20, 260, 64, 64), R::desktopIcon);
    // A push button of the same size is left out: four elements are added and three are found.
    icon(Rect(20, 360, 64, 64), R::pushButton);
    const auto found = icons();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].quartzRect, Rect(20, 60, 64, 64));
    EXPECT_EQ(found[0].playgroundRect, Rect(20, 20, 64, 64));
    EXPECT_FALSE(found[0].isFolder);
    // The id is derived from the Quartz rectangle with seed 17, so it stays the same between scans
    // as long as the icon keeps its place on the hash's grid.
    EXPECT_EQ(found[0].id, "icon:f:" + std::to_string(geometryHash(17, Rect(20, 60, 64, 64))));
    EXPECT_DOUBLE_EQ(tree.lastMessageTimeout(), 0.04);
}

TEST_F(DesktopIcons, SizeAndScreenTests) {
    icon(Rect(20, 60, 15, 64));     // 15 wide: skipped
    icon(Rect(120, 60, 16, 16));    // 16: kept
    // Runs from 1900 to 1964 on a screen 1920 wide. The part on the screen only decides whether
    // the icon counts; the rectangle itself is not clipped, unlike a window's surfaces.
    icon(Rect(1900, 60, 64, 64));   // 20 of 64 on the screen: kept whole
    icon(Rect(1905, 160, 64, 64));  // 15 on the screen: skipped
    const auto found = icons();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].quartzRect, Rect(120, 60, 16, 16));
    EXPECT_EQ(found[1].quartzRect, Rect(1900, 60, 64, 64));
}

TEST_F(DesktopIcons, AWindowCovering20PercentHidesAnIcon) {
    icon(Rect(100, 140, 100, 100));  // playground (100, 100, 100, 100)
    // The icon's area is 10000. The first window covers 1900 of it, 19 percent, and the icon
    // stays; the second covers 2000, exactly 20 percent, and that already hides it.
    EXPECT_EQ(icons({Rect(100, 100, 19, 100)}).size(), 1u);
    EXPECT_EQ(icons({Rect(100, 100, 20, 100)}).size(), 0u);
    EXPECT_EQ(icons({}).size(), 1u);
}

TEST_F(DesktopIcons, APartialListWhenTheBudgetRunsOut) {
    // Twenty-five columns and twelve rows end at x 1764 and y 1004, all on the screen, so no icon
    // is missing because of its place.
    for (int i = 0; i < 300; ++i) icon(Rect(20 + (i % 25) * 70, 60 + (i / 25) * 80, 64, 64));
    const auto found = icons();
    // What was found before the budget ran out is delivered, not thrown away. The upper bound
    // leaves room for the visits spent on the containers above the icons.
    EXPECT_GT(found.size(), 200u);
    EXPECT_LT(found.size(), 240u);
}

TEST_F(DesktopIcons, AWideDesktopKeepsTheScansTime) {
    // A container of 700 entries too thin to be icons: only the clock ends the reading.
    const AccessibleElement wide = tree.add(view, R::panel, Rect(0, 0, 1920, 1080));
    for (int i = 0; i < kWideChildren; ++i) tree.add(wide, R::other, Rect(0, i, 4, 1));
    tree.secondsPerRead = kSlowRead;
    const double start = tree.clockSeconds;
    icons();
    EXPECT_LE(tree.clockSeconds - start, MacAXDesktopScanner::kDesktopIconsSeconds + kReadsPastTheDeadline * kSlowRead);
}

TEST_F(DesktopIcons, EmptyWithoutADesktopWindowOrItsFrame) {
    icon(Rect(20, 60, 64, 64));
    // The frame and the panel still overlap the desktop's rectangle, but unlike the window scan
    // this one does not fall back to an overlapping window.
    tree.node(frame).extents = Rect(0, 0, 1000, 700);  // nothing matches the desktop window
    EXPECT_TRUE(icons().empty());
    // The matching frame is put back so that the second empty answer can only come from the
    // missing desktop.
    tree.node(frame).extents = Rect(0, 0, 1920, 1080);
    tree.desktop.reset();
    EXPECT_TRUE(icons().empty());
}

}  // namespace
}  // namespace nappaw
