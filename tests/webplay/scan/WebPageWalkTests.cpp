#include <gtest/gtest.h>

#include <algorithm>

#include "ScanFixture.hpp"

namespace nappaw {
namespace {

using namespace testing_scan;

std::size_t countKind(const AXScanOutput& out, WebElementKind kind) {
    return static_cast<std::size_t>(
        std::ranges::count_if(out.elements, [kind](const AxScanElement& e) { return e.rect.kind == kind; }));
}

// ---- The role table ----

struct RoleCase {
    const char* name;
    AccessibleRole role;
    Rect frame;
    bool selected;
    std::optional<WebElementKind> kind;
};

class RoleTableTest : public ::testing::TestWithParam<RoleCase> {};

TEST_P(RoleTableTest, GivesTheKindOfTheRole) {
    const RoleCase& c = GetParam();
    PageTree page;
    AccessibleStates states;
    states.selected = c.selected;
    page.tree.add(page.page, c.role, c.frame, states);
    const AXScanOutput out = page.walk();
    if (c.kind) {
        ASSERT_EQ(out.elements.size(), 1u);
        EXPECT_EQ(out.elements[0].rect, playground(c.frame, *c.kind));
        EXPECT_EQ(out.elements[0].quartz, c.frame);
    } else {
        EXPECT_TRUE(out.elements.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roles, RoleTableTest,
    ::testing::Values(
        RoleCase{"video", AccessibleRole::video, {200, 200, 300, 200}, false, WebElementKind::video},
        RoleCase{"image", AccessibleRole::image, {200, 200, 300, 200}, false, WebElementKind::image},
        RoleCase{"pageTab", AccessibleRole::tab, {200, 200, 120, 30}, false, WebElementKind::tab},
        RoleCase{"selectedPageTab", AccessibleRole::tab, {200, 200, 120, 30}, true, WebElementKind::activeTab},
        RoleCase{"radioTabSize", AccessibleRole::radioButton, {200, 200, 40, 50}, false, WebElementKind::tab},
        RoleCase{"selectedRadioTab", AccessibleRole::radioButton, {200, 200, 40, 50}, true,
                 WebElementKind::activeTab},
        RoleCase{"radioTooNarrow", AccessibleRole::radioButton, {200, 200, 30, 50}, false, std::nullopt},
        RoleCase{"radioTooHigh", AccessibleRole::radioButton, {200, 200, 40, 60}, false, std::nullopt},
        RoleCase{"entry", AccessibleRole::textField, {200, 200, 300, 30}, false, WebElementKind::inputBox},
        RoleCase{"link", AccessibleRole::link, {200, 200, 80, 20}, false, WebElementKind::link},
        RoleCase{"button", AccessibleRole::button, {200, 200, 80, 30}, false, WebElementKind::button},
        RoleCase{"tooSmall", AccessibleRole::button, {200, 200, 9, 30}, false, std::nullopt},
        // No scroll-bar thumb on this bus: a thin tall element is nothing.
        RoleCase{"thinOther", AccessibleRole::other, {1080, 200, 12, 200}, false, std::nullopt},
        RoleCase{"group", AccessibleRole::group, {200, 200, 80, 30}, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebPageWalk, ClipsElementsToTheWindowAndConvertsToPlayground) {
    PageTree page;
    page.tree.add(page.page, AccessibleRole::button, Rect{1050, 300, 100, 40});  // sticks out on the right
    const AXScanOutput out = page.walk();
    ASSERT_EQ(out.elements.size(), 1u);
    EXPECT_EQ(out.elements[0].quartz, (Rect{1050, 300, 50, 40}));
    EXPECT_EQ(out.elements[0].rect, WebElementRect(1050, 260, 1100, 300, WebElementKind::button));
    EXPECT_EQ(out.elements[0].element, std::optional(AccessibleElement{page.tree.node(page.page).children[0]}));
}

// ---- What the walk leaves out ----

// Each page holds one element the walk keeps among others it leaves out (with what lies
// below them) and goes on past.
struct KeptCase {
    const char* name;
    void (*build)(PageTree&);
    WebElementKind kind;
    Rect quartz;  // the kept element's rectangle on the desktop
};

class KeepsOnlyTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeepsOnlyTest, TheOneElementItShouldKeep) {
    const KeptCase& c = GetParam();
    PageTree page;
    c.build(page);
    const AXScanOutput out = page.walk();
    EXPECT_FALSE(out.secureInput);
    ASSERT_EQ(out.elements.size(), 1u);
    EXPECT_EQ(out.elements[0].rect.kind, c.kind);
    EXPECT_EQ(out.elements[0].quartz, c.quartz);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, KeepsOnlyTest,
    ::testing::Values(
        KeptCase{"elementsOutOfSightWithEverythingBelowThem",
                 [](PageTree& page) {
                     const AccessibleElement offscreen =
                         page.tree.add(page.page, AccessibleRole::group, Rect{1200, 300, 200, 200});
                     page.tree.add(offscreen, AccessibleRole::button, Rect{300, 300, 80, 30});  // would be visible itself
                     const AccessibleElement sliver = page.tree.add(page.page, AccessibleRole::group, Rect{1097, 300, 200, 200});
                     page.tree.add(sliver, AccessibleRole::link, Rect{400, 300, 80, 30});
                     page.tree.add(page.page, AccessibleRole::image, Rect{200, 500, 200, 150});
                 },
                 WebElementKind::image, Rect{200, 500, 200, 150}},
        KeptCase{"unfocusedPasswordFieldWithItsSubtree",
                 [](PageTree& page) {
                     const AccessibleElement password =
                         page.tree.add(page.page, AccessibleRole::secureTextField, Rect{200, 300, 200, 30});
                     page.tree.add(password, AccessibleRole::button, Rect{210, 300, 30, 30});
                     page.tree.add(page.page, AccessibleRole::link, Rect{200, 400, 80, 20});
                 },
                 WebElementKind::link, Rect{200, 400, 80, 20}},
        KeptCase{"emptyLineRange",
                 [](PageTree& page) {
                     const AccessibleElement text =
                         page.tree.add(page.page, AccessibleRole::staticText, Rect{200, 200, 600, 100});
                     FakeAccessibilityTree::Node& n = page.tree.node(text);
                     n.characterCount = 20;
                     n.lines = {{AccessibleTextRange{0, 0}, Rect{200, 200, 500, 20}},
                                {AccessibleTextRange{1, 19}, Rect{200, 230, 400, 20}}};
                 },
                 WebElementKind::textLine, Rect{200, 230, 400, 20}},
        KeptCase{"lineBoxesOutsideTheSizeLimits",
                 [](PageTree& page) {
                     const AccessibleElement text =
                         page.tree.add(page.page, AccessibleRole::textArea, Rect{200, 200, 600, 300});
                     // Too narrow, too low, too high, one good line, and one without a box.
                     page.tree.setLines(text, 5,
                                        {Rect{200, 200, 15, 20}, Rect{200, 230, 300, 9}, Rect{200, 250, 300, 81},
                                         Rect{200, 340, 300, 80}, std::nullopt});
                 },
                 WebElementKind::textLine, Rect{200, 340, 300, 80}},
        // The walk's root is the window that overlaps the scanned rectangle most: not a
        // dialog elsewhere that is active, nor a second frame overlapping less.
        KeptCase{"windowsOtherThanTheOneOverTheScannedRectangle",
                 [](PageTree& page) {
                     const AccessibleElement dialog =
                         page.tree.add(page.app, AccessibleRole::dialog, Rect{1200, 100, 300, 200}, activeState());
                     page.tree.add(dialog, AccessibleRole::button, Rect{1210, 110, 80, 30});
                     const AccessibleElement other = page.tree.add(page.app, AccessibleRole::window, Rect{600, 100, 600, 300});
                     page.tree.add(other, AccessibleRole::link, Rect{700, 150, 80, 30});
                     page.tree.add(page.page, AccessibleRole::image, Rect{200, 500, 200, 150});
                 },
                 WebElementKind::image, Rect{200, 500, 200, 150}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebPageWalk, LeavesAreNotDescendedInto) {
    PageTree page;
    const AccessibleElement button = page.tree.add(page.page, AccessibleRole::button, Rect{200, 200, 200, 60});
    page.tree.add(button, AccessibleRole::image, Rect{210, 210, 40, 40});
    const AccessibleElement image = page.tree.add(page.page, AccessibleRole::image, Rect{200, 300, 200, 100});
    page.tree.add(image, AccessibleRole::link, Rect{210, 310, 40, 40});
    const AXScanOutput out = page.walk();
    EXPECT_EQ(countKind(out, WebElementKind::button), 1u);
    EXPECT_EQ(countKind(out, WebElementKind::image), 1u);
    EXPECT_EQ(countKind(out, WebElementKind::link), 0u);
}

// ---- Secure output ----

TEST(WebPageWalk, FocusedPasswordFieldOfTheApplicationGivesTheSecureOutputAtOnce) {
    PageTree page;
    page.tree.add(page.page, AccessibleRole::button, Rect{200, 200, 80, 30});
    const AccessibleElement password = page.tree.add(page.page, AccessibleRole::secureTextField, Rect{200, 300, 200, 30});
    page.tree.focus(password);
    const AXScanOutput out = page.walk();
    EXPECT_TRUE(out.secureInput);
    EXPECT_TRUE(out.elements.empty());
    EXPECT_TRUE(out.videoCandidates.empty());
    EXPECT_FALSE(out.selection);
}

TEST(WebPageWalk, VisitedFocusedPasswordFieldDiscardsEvenAFoundSelection) {
    PageTree page;
    // The application's focus is on a text area with a selection; the password field carries
    // the focused state itself (its focus event has not come yet).
    const AccessibleElement area = page.tree.add(page.page, AccessibleRole::textArea, Rect{200, 200, 400, 100});
    FakeAccessibilityTree::Node& n = page.tree.node(area);
    n.characterCount = 40;
    n.selection = AccessibleTextRange{0, 10};
    n.selectionBounds = Rect{210, 210, 100, 20};
    page.tree.focus(area);
    page.tree.add(page.page, AccessibleRole::button, Rect{200, 400, 80, 30});
    page.tree.add(page.page, AccessibleRole::secureTextField, Rect{200, 500, 200, 30}, focusedState());
    const AXScanOutput out = page.walk();
    EXPECT_TRUE(out.secureInput);
    EXPECT_TRUE(out.elements.empty());
    EXPECT_FALSE(out.selection);
}

// ---- Limits ----

TEST(WebPageWalk, StopsAfterTheElementBoundAndKeepsTheQueueBounded) {
    PageTree page;
    // 700 buttons in one level, and the page claims far more children than that.
    for (int i = 0; i < 700; ++i)
        page.tree.add(page.page, AccessibleRole::button, Rect{110.0 + (i % 40) * 24, 160.0 + (i / 40) * 24, 20, 20});
    page.tree.node(page.page).claimedChildCount = 100000;
    const AXScanOutput out = page.walk();
    // The window and the page are two of the 260 visits.
    EXPECT_EQ(out.elements.size(), 258u);
    // Children are fetched only while the queue (520) has room: about 520 child reads and
    // two reads per visited button, not thousands.
    EXPECT_LT(page.tree.reads(), 1300);
}

TEST(WebPageWalk, StopsAtTheDeadlineAndStillReturnsWhatItFound) {
    PageTree page;
    for (int i = 0; i < 100; ++i)
        page.tree.add(page.page, AccessibleRole::button, Rect{110.0 + (i % 40) * 24, 160.0 + (i / 40) * 24, 20, 20});
    const std::size_t all = page.walk().elements.size();
    ASSERT_EQ(all, 100u);

    // A slow application: about 180 reads use up the walk's time.
    page.tree.secondsPerRead = web_page_walk::kDeadlineSeconds / 180;
    const AXScanOutput slow = page.walk();
    EXPECT_GT(slow.elements.size(), 0u);
    EXPECT_LT(slow.elements.size(), 60u);
}

TEST(WebPageWalk, AWideContainerOfASlowPageEndsAtTheDeadline) {
    // 700 children read 4 ms each (a browser's usual pace): the clock is looked at before
    // every child, not once per container.
    constexpr double kSlowRead = 0.004;
    PageTree page;
    const AccessibleElement list = page.tree.add(page.page, AccessibleRole::group, Rect{110, 160, 900, 700});
    for (int i = 0; i < 700; ++i)
        page.tree.add(list, AccessibleRole::button, Rect{110.0 + (i % 40) * 24, 160.0 + (i / 40) * 24, 20, 20});
    page.tree.secondsPerRead = kSlowRead;
    const double start = page.tree.clockSeconds;
    page.walk();
    EXPECT_LE(page.tree.clockSeconds - start, web_page_walk::kDeadlineSeconds + 6 * kSlowRead);
}

TEST(WebPageWalk, AnApplicationWithManyTopLevelChildrenKeepsTheDeadline) {
    constexpr double kSlowRead = 0.004;
    FakeAccessibilityTree tree;
    const AccessibleElement app = tree.addApplication(kBrowserPID);
    for (int i = 0; i < 700; ++i) tree.add(app, AccessibleRole::other, Rect{0, 0, 10, 10});
    tree.add(app, AccessibleRole::window, kWindowRect, activeState());
    tree.secondsPerRead = kSlowRead;
    const double start = tree.clockSeconds;
    tree.submit([&] { walkWebWindow(tree, kBrowserPID, testSpace(), kWindowRect, kPetSize); });
    EXPECT_LE(tree.clockSeconds - start, web_page_walk::kDeadlineSeconds + 6 * kSlowRead);
}

TEST(WebPageWalk, TextReadingStopsAtTheDeadlineToo) {
    PageTree page;
    const AccessibleElement text = page.tree.add(page.page, AccessibleRole::staticText, Rect{200, 200, 600, 700});
    std::vector<std::optional<Rect>> boxes;
    for (int i = 0; i < 30; ++i) boxes.push_back(Rect{200, 200.0 + i * 22, 500, 18});
    page.tree.setLines(text, 10, boxes);
    EXPECT_EQ(countKind(page.walk(), WebElementKind::textLine), 30u);
    page.tree.secondsPerRead = web_page_walk::kDeadlineSeconds / 30;
    const std::size_t lines = countKind(page.walk(), WebElementKind::textLine);
    EXPECT_GT(lines, 0u);
    EXPECT_LT(lines, 30u);
}

TEST(WebPageWalk, AtMostThirtySixLinesOfOneElement) {
    PageTree page;
    const AccessibleElement text = page.tree.add(page.page, AccessibleRole::staticText, Rect{200, 150, 600, 740});
    std::vector<std::optional<Rect>> boxes;
    for (int i = 0; i < 40; ++i) boxes.push_back(Rect{200, 150.0 + i * 18, 500, 16});
    page.tree.setLines(text, 10, boxes);
    EXPECT_EQ(countKind(page.walk(), WebElementKind::textLine), 36u);
}

// ---- Text lines ----

TEST(WebPageWalk, FragmentsOnOneRowMergeAndKeepTheFirstSourceElement) {
    PageTree page;
    const AccessibleElement a = page.tree.add(page.page, AccessibleRole::staticText, Rect{200, 200, 100, 20});
    page.tree.setLines(a, 10, {Rect{200, 200, 100, 20}});
    const AccessibleElement b = page.tree.add(page.page, AccessibleRole::staticText, Rect{303, 200, 100, 20});
    page.tree.setLines(b, 10, {Rect{303, 200, 100, 20}});
    const AXScanOutput out = page.walk();
    ASSERT_EQ(out.elements.size(), 1u);
    EXPECT_EQ(out.elements[0].rect, WebElementRect(200, 160, 403, 180, WebElementKind::textLine));
    EXPECT_EQ(out.elements[0].quartz, (Rect{200, 200, 203, 20}));
    EXPECT_EQ(out.elements[0].element, std::optional(a));
}

TEST(WebPageWalk, LinesComeAfterTheOtherElements) {
    PageTree page;
    const AccessibleElement text = page.tree.add(page.page, AccessibleRole::staticText, Rect{200, 200, 300, 20});
    page.tree.setLines(text, 10, {Rect{200, 200, 300, 20}});
    page.tree.add(page.page, AccessibleRole::link, Rect{200, 300, 80, 20});
    const AXScanOutput out = page.walk();
    ASSERT_EQ(out.elements.size(), 2u);
    EXPECT_EQ(out.elements[0].rect.kind, WebElementKind::link);
    EXPECT_EQ(out.elements[1].rect.kind, WebElementKind::textLine);
}

TEST(WebPageWalk, StaticTextWithoutLinesCountsAsOneLineOnlyWhenLineSized) {
    for (const auto& [height, expected] : {std::pair{12.0, 1u}, std::pair{70.0, 0u}}) {
        PageTree page;
        page.tree.add(page.page, AccessibleRole::staticText, Rect{200, 200, 30, height});  // no text interface
        EXPECT_EQ(countKind(page.walk(), WebElementKind::textLine), expected) << height;
    }
}

// ---- Selection ----

TEST(WebPageWalk, SelectionOfTheFocusedElementClippedToTheWindow) {
    PageTree page;
    const AccessibleElement area = page.tree.add(page.page, AccessibleRole::textArea, Rect{200, 200, 400, 100});
    FakeAccessibilityTree::Node& n = page.tree.node(area);
    n.characterCount = 40;
    n.selection = AccessibleTextRange{3, 5};
    n.selectionBounds = Rect{1060, 210, 100, 20};  // runs past the window's right edge
    page.tree.focus(area);
    const AXScanOutput out = page.walk();
    ASSERT_TRUE(out.selection);
    EXPECT_EQ(out.selection->quartz, (Rect{1060, 210, 40, 20}));
    EXPECT_EQ(out.selection->rect, WebElementRect(1060, 170, 1100, 190, WebElementKind::textLine));
}

TEST(WebPageWalk, SelectionTooNarrowAfterClippingIsNone) {
    PageTree page;
    FakeAccessibilityTree::Node& n = page.tree.node(page.page);
    n.characterCount = 40;
    n.selection = AccessibleTextRange{3, 5};
    n.selectionBounds = Rect{1085, 210, 100, 20};  // 15 wide inside the window
    EXPECT_FALSE(page.walk().selection);
    n.selectionBounds = Rect{1084, 210, 100, 20};
    EXPECT_TRUE(page.walk().selection);
}

// ---- Video candidates ----

TEST(WebPageWalk, ContainerSelectionIsFollowedToTheChildThatHoldsTheSelectedCharacters) {
    PageTree page;
    // The page's text stands for the paragraph by one object character; the paragraph
    // holds the selected word.
    FakeAccessibilityTree::Node& doc = page.tree.node(page.page);
    doc.characterCount = 2;
    doc.selection = AccessibleTextRange{1, 1};
    doc.selectionBounds = Rect{200, 300, 400, 30};
    page.tree.add(page.page, AccessibleRole::staticText, Rect{200, 200, 400, 30});
    const AccessibleElement paragraph = page.tree.add(page.page, AccessibleRole::staticText, Rect{200, 300, 400, 30});
    page.tree.node(page.page).selectionHolder = paragraph;
    FakeAccessibilityTree::Node& p = page.tree.node(paragraph);
    p.characterCount = 30;
    p.selection = AccessibleTextRange{0, 8};
    p.selectionBounds = Rect{200, 303, 90, 24};
    page.tree.focus(page.page);
    const AXScanOutput out = page.walk();
    ASSERT_TRUE(out.selection);
    EXPECT_EQ(out.selection->quartz, (Rect{200, 303, 90, 24}));
}

TEST(WebPageWalk, ASelectionNineLevelsDownIsTheWordNotItsBlock) {
    // A word inside nine nested groups, as a browser publishes it: each level's text holds
    // the next as one object character, and the block's box is far wider than the word's.
    PageTree page;
    AccessibleElement level = page.page;
    for (int depth = 0; depth <= 9; ++depth) {
        const AccessibleElement inner = page.tree.add(level, AccessibleRole::group, Rect{200, 300, 740, 54});
        FakeAccessibilityTree::Node& n = page.tree.node(level);  // after add(): the nodes may move
        n.characterCount = 1;
        n.selection = AccessibleTextRange{0, 1};
        n.selectionBounds = Rect{200, 300, 740, 54};
        n.selectionHolder = inner;
        level = inner;
    }
    FakeAccessibilityTree::Node& word = page.tree.node(level);
    word.characterCount = 12;
    word.selection = AccessibleTextRange{3, 4};
    word.selectionBounds = Rect{420, 315, 76, 24};
    page.tree.focus(page.page);
    const AXScanOutput out = page.walk();
    ASSERT_TRUE(out.selection);
    EXPECT_EQ(out.selection->quartz, (Rect{420, 315, 76, 24}));
}

TEST(WebPageWalk, GroupsThatOnlyWrapThePageAreNoVideoCandidates) {
    FakeAccessibilityTree tree;
    const AccessibleElement app = tree.addApplication(kBrowserPID);
    const AccessibleElement window = tree.add(app, AccessibleRole::window, kWindowRect, activeState());
    const AccessibleElement outer = tree.add(window, AccessibleRole::group, Rect{100, 150, 1000, 750});
    const AccessibleElement inner = tree.add(outer, AccessibleRole::group, Rect{100, 150, 1000, 750});
    const AccessibleElement doc = tree.add(inner, AccessibleRole::webArea, Rect{100, 150, 1000, 750});
    const AccessibleElement movie = tree.add(doc, AccessibleRole::group, Rect{200, 200, 320, 180});
    tree.add(movie, AccessibleRole::other, Rect{200, 200, 320, 180});
    AXScanOutput out;
    tree.submit([&] { out = walkWebWindow(tree, kBrowserPID, testSpace(), kWindowRect, kPetSize); });
    ASSERT_EQ(out.videoCandidates.size(), 1u);
    EXPECT_EQ(out.videoCandidates[0].element, movie);
}

TEST(WebPageWalk, BareGroupsBigEnoughAreVideoCandidates) {
    PageTree page;
    const AccessibleElement bare = page.tree.add(page.page, AccessibleRole::group, Rect{150, 160, 500, 300});
    for (int i = 0; i < 3; ++i) page.tree.add(bare, AccessibleRole::image, Rect{160.0 + i * 10, 170, 5, 5});
    const AccessibleElement withLink = page.tree.add(page.page, AccessibleRole::group, Rect{150, 480, 500, 300});
    page.tree.add(withLink, AccessibleRole::link, Rect{160, 490, 5, 5});
    const AccessibleElement crowded = page.tree.add(page.page, AccessibleRole::group, Rect{660, 160, 400, 300});
    for (int i = 0; i < 13; ++i) page.tree.add(crowded, AccessibleRole::image, Rect{670, 170, 5, 5});
    const AccessibleElement small = page.tree.add(page.page, AccessibleRole::group, Rect{660, 480, 134, 300});
    const AXScanOutput out = page.walk();
    ASSERT_EQ(out.videoCandidates.size(), 1u);
    EXPECT_EQ(out.videoCandidates[0].element, bare);
    EXPECT_EQ(out.videoCandidates[0].quartz, (Rect{150, 160, 500, 300}));
    EXPECT_EQ(out.videoCandidates[0].rect, playground(Rect{150, 160, 500, 300}, WebElementKind::video));
    (void)small;
}

TEST(WebPageWalk, AtMostFourVideoCandidates) {
    PageTree page;
    for (int i = 0; i < 5; ++i) page.tree.add(page.page, AccessibleRole::group, Rect{150, 160.0 + i * 110, 300, 100});
    const AXScanOutput out = page.walk();
    ASSERT_EQ(out.videoCandidates.size(), 4u);
    EXPECT_EQ(out.videoCandidates[3].quartz.minY(), 160 + 3 * 110);
}

// ---- No window ----

TEST(WebPageWalk, ApplicationWithoutWindowsGivesAnEmptyPage) {
    FakeAccessibilityTree tree;
    tree.addApplication(kBrowserPID);
    AXScanOutput out;
    tree.submit([&] { out = walkWebWindow(tree, kBrowserPID, testSpace(), kWindowRect, kPetSize); });
    EXPECT_TRUE(out.elements.empty());
    EXPECT_FALSE(out.secureInput);
}

TEST(WebPageWalk, EveryMessageWaitsAtMostFortyMilliseconds) {
    PageTree page;
    page.walk();
    EXPECT_DOUBLE_EQ(page.tree.lastMessageTimeout(), 0.04);
    EXPECT_EQ(page.tree.readsOutsideWork(), 0);
}

}  // namespace
}  // namespace nappaw
