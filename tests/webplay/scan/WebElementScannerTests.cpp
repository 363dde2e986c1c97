#include <gtest/gtest.h>

#include "ScanFixture.hpp"
#include "platform/fake/FakeAccessibilityPermission.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "webplay/scan/MacWebElementScanner.hpp"

namespace nappaw {
namespace {

using namespace testing_scan;

constexpr std::int32_t kOwnPID = 1000;

DesktopWindow listed(std::uint32_t id, std::int32_t pid, Rect bounds) {
    DesktopWindow w;
    w.id = id;
    w.ownerPID = pid;
    w.bounds = bounds;
    return w;
}

class ScannerTest : public ::testing::Test {
protected:
    ManualRunLoop loop;
    PageTree page;
    FakeWindowList windows;
    FakeAccessibilityPermission permission{true, true};
    MacWebElementScanner scanner{loop, page.tree, windows, permission, kOwnPID};

    ScannerTest() {
        windows.stack = {listed(kBrowserWindowID, kBrowserPID, kWindowRect)};
        page.tree.frontmostPID = kBrowserPID;
    }

    MacWebScanInputs inputs() const {
        MacWebScanInputs in;
        in.space = testSpace();
        in.petFootPlayground = {500, 300};
        in.petSizePt = kPetSize;
        in.cursorPlayground = Point{10, 20};
        in.lastClickPlayground = Point{30, 40};
        in.secondsSinceLastClick = 3;
        in.secondsSinceUserInput = 4;
        in.secondsSinceTyping = 5;
        in.scrollOnlyReadingSeconds = 6;
        in.recentScrollDeltaY = -7;
        in.bodyTypingWatchActive = true;
        in.selectionStableSeconds = 1.5;
        return in;
    }

    std::optional<MacWebScanResult> scan(const MacWebScanInputs& in) {
        std::optional<std::optional<MacWebScanResult>> got;
        scanner.scanFrontmostWebWindowGeometry(in, [&](std::optional<MacWebScanResult> r) { got = std::move(r); });
        EXPECT_FALSE(got) << "the result comes later, on the main actor";
        loop.runPending();
        EXPECT_TRUE(got);
        return got ? *got : std::nullopt;
    }
    std::optional<MacWebScanResult> scan() { return scan(inputs()); }

    MacWebTargetProbeResult probe(std::optional<AccessibleElement> target, bool checkSelection) {
        std::optional<MacWebTargetProbeResult> got;
        scanner.probeActiveSession(kBrowserPID, kBrowserWindowID, target, checkSelection, testSpace(),
                                   [&](MacWebTargetProbeResult r) { got = r; });
        loop.runPending();
        EXPECT_TRUE(got);
        return got.value_or(MacWebTargetProbeResult{});
    }

    MacWebSelectionProbeResult probeSelection() {
        std::optional<MacWebSelectionProbeResult> got;
        scanner.probeSelectionGeometryOnly(testSpace(), [&](MacWebSelectionProbeResult r) { got = r; });
        loop.runPending();
        EXPECT_TRUE(got);
        return got.value_or(MacWebSelectionProbeResult{});
    }
};

TEST_F(ScannerTest, ScanCarriesTheWindowThePageAndTheCallersValues) {
    const AccessibleElement link = page.tree.add(page.page, AccessibleRole::link, Rect{200, 300, 80, 20});
    const std::optional<MacWebScanResult> r = scan();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ownerPID, kBrowserPID);
    EXPECT_EQ(r->windowID, kBrowserWindowID);
    EXPECT_EQ(r->windowQuartzRect, kWindowRect);
    EXPECT_EQ(r->windowPlaygroundRect, (Rect{100, 60, 1000, 800}));
    const WebPageSnapshot& s = r->snapshot;
    EXPECT_EQ(s.viewportLeft, 100);
    EXPECT_EQ(s.viewportTop, 60);
    EXPECT_EQ(s.viewportRight, 1100);
    EXPECT_EQ(s.viewportBottom, 860);
    const WebElementRect linkRect = playground(Rect{200, 300, 80, 20}, WebElementKind::link);
    ASSERT_EQ(s.elements, std::vector{linkRect});
    EXPECT_EQ(r->quartzByElement.at(linkRect), (Rect{200, 300, 80, 20}));
    EXPECT_EQ(r->axElementByRect.at(linkRect), link);
    EXPECT_EQ(s.petFoot, (WebGeoPoint{500, 300}));
    EXPECT_EQ(s.cursorPoint, (WebGeoPoint{10, 20}));
    EXPECT_EQ(s.lastClickPoint, (WebGeoPoint{30, 40}));
    EXPECT_EQ(s.secondsSinceLastClick, 3);
    EXPECT_EQ(s.secondsSinceUserInput, 4);
    EXPECT_EQ(s.secondsSinceTyping, 5);
    EXPECT_EQ(s.scrollOnlyReadingSeconds, 6);
    EXPECT_EQ(s.recentScrollDeltaY, -7);
    EXPECT_EQ(s.selectionStableSeconds, 1.5);
    EXPECT_TRUE(s.bodyTypingWatchActive);
    EXPECT_FALSE(s.isSecureInputFocused);
    EXPECT_FALSE(s.isBlockedByPrivacyOrFocus);
    EXPECT_TRUE(s.hasVisualSlicePermission);
    EXPECT_EQ(page.tree.readsOutsideWork(), 0);
}

TEST_F(ScannerTest, EqualElementsStayTwiceInThePageWhileTheMapsKeepTheLaterOne) {
    page.tree.add(page.page, AccessibleRole::button, Rect{200, 300, 80, 30});
    const AccessibleElement second = page.tree.add(page.page, AccessibleRole::button, Rect{200, 300, 80, 30});
    const std::optional<MacWebScanResult> r = scan();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->snapshot.elements.size(), 2u);
    EXPECT_EQ(r->snapshot.elements[0], r->snapshot.elements[1]);
    EXPECT_EQ(r->axElementByRect.size(), 1u);
    EXPECT_EQ(r->axElementByRect.at(r->snapshot.elements[0]), second);
}

TEST_F(ScannerTest, BlockedOrWithoutAccessibilityNothingIsScanned) {
    MacWebScanInputs blocked = inputs();
    blocked.isBlockedByPrivacyOrFocus = true;
    EXPECT_FALSE(scan(blocked));
    permission.setSystemState(false);
    permission.refresh();
    EXPECT_FALSE(scan());
    EXPECT_EQ(page.tree.reads(), 0);
    EXPECT_EQ(windows.queries, 0);
}

TEST_F(ScannerTest, PasswordFocusGivesTheGeometryAndASecureEmptyPageWithoutReadingTheWindow) {
    page.tree.add(page.page, AccessibleRole::link, Rect{200, 300, 80, 20});
    const AccessibleElement password = page.tree.add(page.page, AccessibleRole::secureTextField, Rect{200, 400, 200, 30});
    page.tree.focus(password);
    const int readsBefore = page.tree.reads();
    const std::optional<MacWebScanResult> r = scan();
    ASSERT_TRUE(r);
    EXPECT_EQ(page.tree.reads(), readsBefore);
    EXPECT_EQ(page.tree.submitted(), 0);
    EXPECT_EQ(r->windowQuartzRect, kWindowRect);
    const WebPageSnapshot& s = r->snapshot;
    EXPECT_TRUE(s.isSecureInputFocused);
    EXPECT_TRUE(s.elements.empty());
    EXPECT_FALSE(s.selectionRect);
    EXPECT_FALSE(s.cursorPoint);
    EXPECT_FALSE(s.lastClickPoint);
    EXPECT_EQ(s.secondsSinceLastClick, 999);
    EXPECT_EQ(s.secondsSinceUserInput, 0);
    EXPECT_FALSE(s.bodyTypingWatchActive);
    EXPECT_TRUE(r->quartzByElement.empty());
    EXPECT_TRUE(r->videoCandidates.empty());
}

TEST_F(ScannerTest, FrontmostApplicationsWindowWinsElseTheFirstQualifyingOther) {
    const PlaygroundQuartzSpace space = testSpace();
    const std::vector<DesktopWindow> stack = {
        listed(1, 200, Rect{0, 0, 800, 600}),     // frontmost application, behind the others
        listed(2, 300, Rect{50, 50, 800, 600}),   // another application
        listed(3, kOwnPID, Rect{0, 0, 800, 600}), // ours: never
    };
    auto chosen = MacWebElementScanner::frontmostWindowCandidate(stack, 200, space, kOwnPID);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->windowID, 1u);
    chosen = MacWebElementScanner::frontmostWindowCandidate(stack, 999, space, kOwnPID);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->windowID, 2u);
    chosen = MacWebElementScanner::frontmostWindowCandidate(stack, std::nullopt, space, kOwnPID);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->windowID, 2u);
}

TEST_F(ScannerTest, WindowsTooSmallOnTheScreenOrNotOrdinaryAreSkipped) {
    const PlaygroundQuartzSpace space = testSpace();
    DesktopWindow panel = listed(4, 300, Rect{0, 0, 800, 600});
    panel.layer = window_layer::kDock;
    const std::vector<DesktopWindow> cases = {
        listed(1, 300, Rect{1920 - 250, 100, 330, 230}),  // 250 of it on the screen
        listed(2, 300, Rect{100, 100, 319, 600}),         // narrower than 320
        listed(3, 0, Rect{100, 100, 800, 600}),           // names no process
        panel,
    };
    for (const DesktopWindow& w : cases)
        EXPECT_FALSE(MacWebElementScanner::frontmostWindowCandidate({w}, 300, space, kOwnPID)) << w.id;
    const auto clipped =
        MacWebElementScanner::frontmostWindowCandidate({listed(5, 300, Rect{1920 - 260, -20, 330, 230})}, 300, space, kOwnPID);
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->quartzRect, (Rect{1660, 0, 260, 210}));
}

TEST_F(ScannerTest, ProbeRefreshesWindowTargetAndSelection) {
    const AccessibleElement link = page.tree.add(page.page, AccessibleRole::link, Rect{200, 300, 80, 20});
    FakeAccessibilityTree::Node& area = page.tree.node(page.page);
    area.characterCount = 40;
    area.selection = AccessibleTextRange{2, 5};
    area.selectionBounds = Rect{300, 400, 60, 18};
    page.tree.focus(page.page);
    windows.stack[0].bounds = Rect{120, 100, 1000, 800};  // moved right
    const MacWebTargetProbeResult r = probe(link, true);
    EXPECT_EQ(r.windowPlaygroundRect, WebElementRect(120, 60, 1120, 860, WebElementKind::paragraphGap));
    EXPECT_EQ(r.targetPlaygroundRect, playground(Rect{200, 300, 80, 20}, WebElementKind::textLine));
    EXPECT_EQ(r.selectionPlaygroundRect, playground(Rect{300, 400, 60, 18}, WebElementKind::textLine));
    EXPECT_FALSE(r.isSecureInput);
    EXPECT_FALSE(probe(link, false).selectionPlaygroundRect);
}

TEST_F(ScannerTest, ProbeOfAFadedOrClosedWindowReportsNothing) {
    windows.stack[0].hasAlpha = true;
    windows.stack[0].alpha = 0.01;
    EXPECT_EQ(probe(std::nullopt, true), MacWebTargetProbeResult{});
    windows.stack.clear();
    EXPECT_EQ(probe(std::nullopt, true), MacWebTargetProbeResult{});
}

TEST_F(ScannerTest, ProbeTargetClippedNarrowerThanEightIsGoneWhileTheWindowStays) {
    const AccessibleElement narrow = page.tree.add(page.page, AccessibleRole::link, Rect{1092.1, 300, 80, 20});
    MacWebTargetProbeResult r = probe(narrow, false);
    EXPECT_TRUE(r.windowPlaygroundRect);
    EXPECT_FALSE(r.targetPlaygroundRect);
    page.tree.node(narrow).extents = Rect{1092, 300, 80, 20};
    r = probe(narrow, false);
    EXPECT_TRUE(r.targetPlaygroundRect);
}

TEST_F(ScannerTest, ProbesReportAFocusedPasswordFieldAsSecure) {
    const AccessibleElement password = page.tree.add(page.page, AccessibleRole::secureTextField, Rect{200, 400, 200, 30});
    page.tree.focus(password);
    const MacWebTargetProbeResult r = probe(std::nullopt, true);
    EXPECT_TRUE(r.isSecureInput);
    EXPECT_FALSE(r.selectionPlaygroundRect);
    const MacWebSelectionProbeResult s = probeSelection();
    EXPECT_TRUE(s.isSecureInput);
    EXPECT_FALSE(s.selectionRect);
}

TEST_F(ScannerTest, SelectionProbeReadsTheFocusedElementOfTheChosenWindow) {
    FakeAccessibilityTree::Node& area = page.tree.node(page.page);
    area.characterCount = 40;
    area.selection = AccessibleTextRange{2, 5};
    area.selectionBounds = Rect{300, 400, 60, 18};
    EXPECT_EQ(probeSelection(), MacWebSelectionProbeResult{});  // nothing focused
    page.tree.focus(page.page);
    EXPECT_EQ(probeSelection().selectionRect, playground(Rect{300, 400, 60, 18}, WebElementKind::textLine));
    area.selection = AccessibleTextRange{2, 0};
    EXPECT_FALSE(probeSelection().selectionRect);
}

TEST_F(ScannerTest, NoResultArrivesOnceTheScannerIsGone) {
    bool called = false;
    {
        MacWebElementScanner shortLived{loop, page.tree, windows, permission, kOwnPID};
        shortLived.scanFrontmostWebWindowGeometry(inputs(), [&](std::optional<MacWebScanResult>) { called = true; });
    }
    loop.runPending();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace nappaw
