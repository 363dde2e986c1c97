// The settings page offscreen in virtual time: the header's three arrangements by width, the
// hairline by scroll offset, tab switching and the return to the top, the page's duties on
// appear, and the QR sheet's presentation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>
#include <memory>
#include <string>

#include "base/Defaults.hpp"
#include "den/MacDenRouter.hpp"
#include "den/MacDenViewState.hpp"
#include "den/settings/MacSettingsHeader.hpp"
#include "den/settings/view/MacSettingsHeaderView.hpp"
#include "den/settings/view/MacSettingsPage.hpp"
#include "den/settings/view/MacSettingsTabStrip.hpp"
#include "paper/PaperFeedback.hpp"
#include "paper/view/PaperStyle.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw {
namespace {

using test::clickMiddle;

// The pairing sheet's shape: its own size as its hint.
class SheetProbe final : public QWidget {
public:
    using QWidget::QWidget;
    // The page can size the sheet from this hint, as it would the real one.
    QSize sizeHint() const override { return {400, 470}; }
};

class SettingsPageViewTest : public ::testing::Test {
protected:
    SettingsPageViewTest()
        : suites(standard, std::make_unique<MemoryDefaults>()),
          state(MacDenViewState::Inputs{suites, 0, false}),
          feedback([] {}, [this] { ++taps; }) {
        // The clock starts at kNow, so that settings dated a little earlier read as past.
        loop.setEpochMillis(kNow);
    }

    MacSettingsPage& page(int width = 900, int height = 600) {
        // The page is built on first use, after a test has set its tab, motion setting or stored
        // settings. The width and height count on that first call alone; later calls return the
        // same page at whatever size it has.
        if (!page_) {
            // A tall care tab, so the column has room to scroll.
            auto makeCare = [](QWidget* parent) {
                auto* tall = new QWidget(parent);
                tall->setObjectName(QStringLiteral("careProbe"));
                tall->setMinimumHeight(2000);
                return tall;
            };
            // Tall as well, so that a return to the top after a tab change is a real move and not
            // the result of a column too short to scroll.
            auto makeDevices = [](QWidget* parent) {
                auto* devices = new QWidget(parent);
                devices->setObjectName(QStringLiteral("devicesProbe"));
                devices->setMinimumHeight(1500);
                return devices;
            };
            auto makeSheet = [this](std::function<void()> onDismiss, QWidget* parent) {
                // Keeps the page's own dismissal, so a test can play the sheet closing itself. A
                // sheet made later replaces it.
                dismissSheet = std::move(onDismiss);
                // The pairing sheet's size, its last action at its foot.
                auto* sheet = new SheetProbe(parent);
                sheet->setObjectName(QStringLiteral("sheetProbe"));
                sheet->setFixedSize(400, 470);
                auto* foot = new QPushButton(QStringLiteral("foot"), sheet);
                foot->setObjectName(QStringLiteral("sheetFootProbe"));
                // Ends at 448 of the sheet's 470, so a page lower than that cannot show it without
                // scrolling.
                foot->setGeometry(22, 420, 356, 28);
                return sheet;
            };
            MacSettingsPage::Services services{router,
                                               state,
                                               {&loop, &reduceMotion, &feedback, nullptr},
                                               suites,
                                               [] { return std::string("团子"); },
                                               nullptr,
                                               nullptr,
                                               [this] { ++refreshes; },
                                               makeCare,
                                               makeDevices,
                                               makeSheet,
                                               {},
                                               {}};
            page_ = std::make_unique<MacSettingsPage>(std::move(services));
            page_->resize(width, height);
            page_->show();
            // Layout has to be done before a test reads rectangles or scroll ranges.
            QApplication::processEvents();
        }
        return *page_;
    }

    QScrollBar& bar() { return *page().column().verticalScrollBar(); }
    MacSettingsTabButton& tabButton(MacSettingsTab tab) { return *page().header().strip().button(tab); }
    // Moves virtual time first and then lets Qt handle what the frames caused, so an animation's
    // geometry is up to date when it is read.
    void frames(double seconds) {
        loop.advance(seconds);
        QApplication::processEvents();
    }

    static constexpr std::int64_t kNow = 1'800'000'000'000;
    ManualRunLoop loop;
    FakeReduceMotionSetting reduceMotion;
    MemoryDefaults standard;
    AppGroupSuite suites;
    MacDenRouter router;
    MacDenViewState state;
    PaperFeedbackCallbacks feedback;
    // Empty until the page has made its first sheet.
    std::function<void()> dismissSheet;
    int taps = 0;
    int refreshes = 0;
    // Last of the members, so the page is destroyed before the state, router, feedback and loop it
    // works with.
    std::unique_ptr<MacSettingsPage> page_;
};

TEST_F(SettingsPageViewTest, HeaderFallsBackThroughItsArrangementsAsThePageNarrows) {
    MacSettingsPage& p = page();
    MacSettingsHeaderView& header = p.header();
    MacSettingsTabStrip& strip = header.strip();
    // Text widths depend on the fonts at hand, so the boundaries are worked out from measured
    // widths instead of fixed numbers.
    const double title = header.titleRect().width();
    const double regular = strip.widthFor(false);
    const double compact = strip.widthFor(true);
    ASSERT_LT(compact, regular);
    using Arrangement = MacSettingsHeaderArrangement;
    using Form = MacSettingsTabStripForm;
    struct Case {
        int width;
        Arrangement arrangement;
        Form form;
    };
    // 40 is the 20 point margin on both sides and 12 the gap beside the regular strip. Rounding up
    // gives the first whole width that fits; with a title of 64 and a strip of 300 it would be
    // 416.
    const int wide = static_cast<int>(std::ceil(40 + title + 12 + regular));
    const int compactRow = static_cast<int>(std::ceil(40 + title + 8 + compact));
    // Keeps the cases apart: one below the wide row must still leave room for the compact row.
    ASSERT_LT(compactRow, wide - 1);
    for (const Case c : {Case{wide, Arrangement::row, Form::regular},
                         Case{wide - 1, Arrangement::row, Form::compact},
                         Case{compactRow, Arrangement::row, Form::compact},
                         Case{compactRow - 1, Arrangement::stacked, Form::regular},
                         Case{static_cast<int>(std::floor(40 + compact)), Arrangement::stacked, Form::compact},
                         Case{static_cast<int>(std::floor(40 + compact)) - 2, Arrangement::stacked,
                              Form::compactScrolling}}) {
        // One page is resized through the cases, so each arrangement is reached from the one
        // before it, as when a window is dragged narrower.
        p.resize(c.width, 500);
        QApplication::processEvents();
        SCOPED_TRACE(c.width);
        EXPECT_EQ(header.arrangement().arrangement, c.arrangement);
        EXPECT_EQ(header.arrangement().stripForm, c.form);
        // The scrolling form uses the compact buttons too; it differs in the room it gets, not in
        // its measures.
        EXPECT_EQ(strip.isCompact(), c.form != Form::regular);
        const QRect scroller = header.stripScroller().geometry();
        const QRectF titleRect = header.titleRect();
        if (c.arrangement == Arrangement::row) {
            // Title at the leading edge, strip at the trailing edge on the same row.
            EXPECT_DOUBLE_EQ(titleRect.left(), 20);
            // QRect::right() is the last pixel inside, one less than the edge, hence the + 1. The
            // tolerance covers rounding to whole pixels.
            EXPECT_NEAR(scroller.right() + 1, c.width - 20, 1);
            // The strip begins above the title's lower edge, so the two share a row.
            EXPECT_LT(scroller.top(), titleRect.bottom());
        } else {
            // The stacked gap is 10; the 1 taken off allows for rounding of a fractional title
            // height.
            EXPECT_GE(scroller.top(), titleRect.bottom() + 10 - 1);
            EXPECT_EQ(scroller.left(), 20);
        }
        // Only the last arrangement has to scroll the strip sideways.
        const bool scrolls = strip.width() > scroller.width();
        EXPECT_EQ(scrolls, c.form == Form::compactScrolling);
        // The column starts right under the header.
        EXPECT_EQ(p.column().geometry().top(), header.height());
    }
}

TEST_F(SettingsPageViewTest, HairlineFollowsTheScrollOffset) {
    // With reduce motion the hairline takes its end state at once, so each step can be checked
    // without running frames.
    reduceMotion.set(true);
    router.settingsTab.set(MacSettingsTab::care);
    MacSettingsPage& p = page();
    MacSettingsHeaderView& header = p.header();
    // The steps go to 80; a column with less range would clamp the value and test something else.
    ASSERT_GT(bar().maximum(), 100);
    struct Step {
        int offset;
        bool scrolled;
    };
    // Both directions across the threshold: 2 is at rest and 3 is scrolled, then 1 has to bring
    // the resting line back after 80.
    for (const Step s : {Step{2, false}, Step{3, true}, Step{80, true}, Step{1, false}, Step{0, false}}) {
        bar().setValue(s.offset);
        QApplication::processEvents();
        SCOPED_TRACE(s.offset);
        EXPECT_EQ(state.isSettingsContentScrolled.value(), s.scrolled);
        const QRectF line = header.hairlineRect();
        EXPECT_DOUBLE_EQ(line.left(), s.scrolled ? 0 : 20);
        // On a page 900 wide the line measures 860 at rest and the full 900 when scrolled.
        EXPECT_DOUBLE_EQ(line.width(), s.scrolled ? p.width() : p.width() - 40);
        EXPECT_DOUBLE_EQ(line.height(), 1.5);
        EXPECT_EQ(header.hairline().colour, s.scrolled ? PaperInk::ink.withOpacity(0.24) : PaperInk::inkHairline);
        // Pixel probe: 8 points in from the edge, the line is there only while scrolled.
        const QImage image = header.grab().toImage();
        // x = 8 lies outside the resting line, which starts at 20, and inside the scrolled one,
        // which starts at 0. The row is the one where the line begins.
        const QColor probe = image.pixelColor(8, static_cast<int>(line.top()));
        const QColor paper = paperColor(PaperInk::cream);
        if (s.scrolled) {
            // The margin of 30 asks for a line that is plainly darker than the paper, without
            // tying the test to an exact blended colour.
            EXPECT_LT(probe.red(), paper.red() - 30);
        } else {
            EXPECT_EQ(probe.rgb(), paper.rgb());
        }
    }
}

TEST_F(SettingsPageViewTest, HairlineEasesOutOverItsTime) {
    router.settingsTab.set(MacSettingsTab::care);
    MacSettingsHeaderView& header = page().header();
    bar().setValue(40);
    // The flag flips with the offset itself; just the drawing of the line takes time.
    ASSERT_TRUE(state.isSettingsContentScrolled.value());
    frames(0.08);
    // After 0.08 s the inset must be on its way from 20 to 0, so a jump and a line that has not
    // started both fail.
    const double mid = header.hairlineRect().left();
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 20);
    // 0.18 s in all, by which time the line must have arrived exactly at 0.
    frames(0.1);
    EXPECT_DOUBLE_EQ(header.hairlineRect().left(), 0);
}

TEST_F(SettingsPageViewTest, AnotherTabShowsItsSectionsFromTheTop) {
    router.settingsTab.set(MacSettingsTab::care);
    MacSettingsPage& p = page();
    ASSERT_EQ(p.tabContent()->objectName(), QStringLiteral("careProbe"));
    // Leaves the column well down, so the new tab has an old offset and a raised flag to clear.
    bar().setValue(300);
    ASSERT_TRUE(state.isSettingsContentScrolled.value());

    clickMiddle(tabButton(MacSettingsTab::syncPro));
    QApplication::processEvents();

    EXPECT_EQ(router.settingsTab.value(), MacSettingsTab::syncPro);
    // No virtual time has passed since the press: a new tab starts at the top at once, unlike the
    // eased return on the chosen tab.
    EXPECT_EQ(bar().value(), 0);
    EXPECT_FALSE(state.isSettingsContentScrolled.value());
    EXPECT_EQ(p.tabContent()->objectName(), QStringLiteral("devicesProbe"));
    EXPECT_TRUE(tabButton(MacSettingsTab::syncPro).isChecked());
    EXPECT_FALSE(tabButton(MacSettingsTab::care).isChecked());
    EXPECT_EQ(taps, 1);
    // The sections stand 13 below the marker and 20 in from the sides.
    const QPoint at = p.tabContent()->mapTo(p.column().widget(), QPoint(0, 0));
    EXPECT_EQ(at, QPoint(20, 1 + 13));
}

TEST_F(SettingsPageViewTest, TabsWithoutSectionsShowPlainPaper) {
    struct Case {
        MacSettingsTab tab;
        const char* name;
    };
    for (const Case c :
         {Case{MacSettingsTab::desk, "settingsBlank.desk"}, Case{MacSettingsTab::more, "settingsBlank.more"}}) {
        // The first pass sets the tab before page() builds the page, the second switches a page
        // that is already up, so both ways to an empty tab are covered.
        router.settingsTab.set(c.tab);
        QApplication::processEvents();
        EXPECT_EQ(page().tabContent()->objectName(), QString::fromLatin1(c.name));
    }
    // Without a devices section the devices tab keeps its card, with plain paper in it.
    MacSettingsPage bare(MacSettingsPage::Services{router, state, {&loop, &reduceMotion, nullptr, nullptr}, suites,
                                                   {}, nullptr, nullptr, {}, {}, {}, {}, {}, {}});
    // Set after the page is built, so it has to pick the tab up from the router.
    router.settingsTab.set(MacSettingsTab::syncPro);
    EXPECT_EQ(bare.tabContent()->objectName(), QStringLiteral("settingsDevicesCard"));
    // The placeholder sits inside the card, not in place of it, so the search goes through the
    // card's children.
    EXPECT_NE(bare.tabContent()->findChild<QWidget*>(QStringLiteral("settingsBlank.syncPro")), nullptr);
}

TEST_F(SettingsPageViewTest, TheDeskAndMoreTabsShowTheSectionsTheAppHandsIn) {
    // Makes a section maker for a given name. The inner lambda copies the pointer, which stays
    // good because string literals last as long as the program.
    auto probe = [](const char* name) {
        return [name](QWidget* parent) {
            auto* section = new QWidget(parent);
            section->setObjectName(QString::fromLatin1(name));
            return section;
        };
    };
    MacSettingsPage::Services services{router, state, {&loop, &reduceMotion, nullptr, nullptr}, suites,
                                       {}, nullptr, nullptr, {}, {}, {}, {}, {}, {}};
    // The two makers are set by name on services that are otherwise empty, so the content seen
    // below can come from nowhere else.
    services.makeDeskSection = probe("deskProbe");
    services.makeMoreSection = probe("moreProbe");
    MacSettingsPage withSections(std::move(services));
    router.settingsTab.set(MacSettingsTab::desk);
    EXPECT_EQ(withSections.tabContent()->objectName(), QStringLiteral("deskProbe"));
    router.settingsTab.set(MacSettingsTab::more);
    EXPECT_EQ(withSections.tabContent()->objectName(), QStringLiteral("moreProbe"));
}

TEST_F(SettingsPageViewTest, TheChosenTabAgainEasesBackToTheTop) {
    router.settingsTab.set(MacSettingsTab::care);
    page();
    bar().setValue(600);
    clickMiddle(tabButton(MacSettingsTab::care));
    // The press raises the token, and the page answers that with the scroll; the tab stays as it
    // is.
    EXPECT_EQ(state.settingsScrollResetToken.value(), 1);
    EXPECT_EQ(router.settingsTab.value(), MacSettingsTab::care);
    // The scroll has begun but no frame has run yet.
    EXPECT_TRUE(page().isScrollingToTop());
    frames(0.1);
    const int midway = bar().value();
    // From 600 the offset must lie between 0 and 300 after 0.1 s: under way, but past the middle.
    EXPECT_GT(midway, 0);
    // Ease-out: more than half the way is done at half the time.
    EXPECT_LT(midway, 300);
    // 0.25 s in all, enough for the scroll to finish and to report itself as ended.
    frames(0.15);
    EXPECT_EQ(bar().value(), 0);
    EXPECT_FALSE(page().isScrollingToTop());
    // The flag drops because the offset came back under the threshold, not because of the press.
    EXPECT_FALSE(state.isSettingsContentScrolled.value());
}

TEST_F(SettingsPageViewTest, UnderReduceMotionTheTopComesAtOnceAndTabsDoNotAnimate) {
    reduceMotion.set(true);
    router.settingsTab.set(MacSettingsTab::care);
    page();
    bar().setValue(600);
    clickMiddle(tabButton(MacSettingsTab::care));
    // Read straight after the click with no frame run, so an animated return would still be at or
    // near 600.
    EXPECT_EQ(bar().value(), 0);
    EXPECT_FALSE(page().isScrollingToTop());
    clickMiddle(tabButton(MacSettingsTab::more));
    EXPECT_FALSE(tabButton(MacSettingsTab::more).isAnimating());
    // Both buttons are checked: the new one is fully selected and the old one fully released in
    // the same step.
    EXPECT_DOUBLE_EQ(tabButton(MacSettingsTab::more).selectedShare(), 1);
    EXPECT_DOUBLE_EQ(tabButton(MacSettingsTab::care).selectedShare(), 0);
}

TEST_F(SettingsPageViewTest, TabChoiceSpringsOver) {
    page();
    clickMiddle(tabButton(MacSettingsTab::care));
    // The care button starts unselected, so the press gives it a way to go.
    EXPECT_TRUE(tabButton(MacSettingsTab::care).isAnimating());
    frames(0.05);
    const double early = tabButton(MacSettingsTab::care).selectedShare();
    // Strictly between the ends after 0.05 s: the choice has started to show but has not jumped.
    EXPECT_GT(early, 0);
    EXPECT_LT(early, 1);
    // Three virtual seconds give the spring time to settle and cost no real waiting.
    frames(3);
    EXPECT_FALSE(tabButton(MacSettingsTab::care).isAnimating());
    // A spring closes in on its target, so the resting share is compared with a tolerance.
    EXPECT_NEAR(tabButton(MacSettingsTab::care).selectedShare(), 1, 1e-3);
    EXPECT_NEAR(tabButton(MacSettingsTab::desk).selectedShare(), 0, 1e-3);
}

TEST_F(SettingsPageViewTest, TabButtonsAreSpokenByTheirTitles) {
    page();
    // The expected name is built from the same title() that names the tab; the fixed text for the
    // care tab below catches a change in the titles themselves.
    for (const MacSettingsTab tab : kAllMacSettingsTabs)
        EXPECT_EQ(tabButton(tab).accessibleName(), paperText(title(tab))) << rawValue(tab);
    EXPECT_EQ(tabButton(MacSettingsTab::care).accessibleName(), QStringLiteral("提醒与喝水"));
    EXPECT_EQ(page().header().accessibleName(), QStringLiteral("桌面设置"));
}

TEST_F(SettingsPageViewTest, ComingBackRunsThePageDutiesAndStartsAtTheTop) {
    ReminderSettings stored;
    stored.sedentaryMinutes = 25;
    stored.modifiedAt = kNow - 10;
    // Saved before page() builds and shows the page, so the first appearance already has it to
    // read.
    stored.save(suites.appGroupDefaults(), suites);
    router.settingsTab.set(MacSettingsTab::care);
    MacSettingsPage& p = page();
    // One showing, one permission refresh; the second showing below brings the count to 2.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(state.petNameDraft.value(), "团子");
    EXPECT_EQ(state.reminderSettings.value().sedentaryMinutes, 25);
    bar().setValue(200);
    // An unsaved draft is dropped on return: the field goes back to the name that the service
    // gives.
    state.petNameDraft.set("改了没保存");
    p.hide();
    // Hiding alone resets the flag, before the page is shown again.
    EXPECT_FALSE(state.isSettingsContentScrolled.value());
    p.show();
    QApplication::processEvents();
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(state.petNameDraft.value(), "团子");
    // The offset of 200 is not kept over a hide and show, in step with the flag.
    EXPECT_EQ(bar().value(), 0);
    EXPECT_FALSE(state.isSettingsContentScrolled.value());
}

TEST_F(SettingsPageViewTest, SheetShowsWhileAskedAndGoesWhenItDismissesItself) {
    MacSettingsPage& p = page();
    EXPECT_EQ(p.sheet(), nullptr);
    state.showQRPairingSheet.set(true);
    // The sheet is there as soon as the flag is set, with no events run in between.
    ASSERT_NE(p.sheet(), nullptr);
    EXPECT_EQ(p.sheet()->objectName(), QStringLiteral("sheetProbe"));
    EXPECT_TRUE(p.sheet()->isVisible());
    // Centred over the page, in front of the header.
    const QRect sheet(p.sheet()->mapTo(&p, QPoint(0, 0)), p.sheet()->size());
    EXPECT_NEAR(sheet.center().x(), p.width() / 2, 1);
    ASSERT_TRUE(static_cast<bool>(dismissSheet));
    // Calls what the page handed to the sheet maker. It has to clear the flag as well as the
    // sheet, or setting the flag again would be no change and bring nothing up.
    dismissSheet();
    EXPECT_FALSE(state.showQRPairingSheet.value());
    // The page lets go of the sheet at once, even if the widget itself is deleted later.
    EXPECT_EQ(p.sheet(), nullptr);
    QApplication::processEvents();
    state.showQRPairingSheet.set(true);
    // A dismissed sheet must not stand in the way of a new one.
    EXPECT_NE(p.sheet(), nullptr);
}

// At the den's smallest size (760 × 560: the page 386 high beside the sidebar) the sheet is
// taller than the page: it scrolls, so its foot (the clipboard action) can be reached.
TEST_F(SettingsPageViewTest, ASheetTallerThanThePageScrollsToItsFoot) {
    // 386 is less than the sheet's 470, while 560 leaves room for its width of 400.
    MacSettingsPage& p = page(560, 386);
    state.showQRPairingSheet.set(true);
    ASSERT_NE(p.sheet(), nullptr);
    QApplication::processEvents();
    auto* foot = p.sheet()->findChild<QPushButton*>(QStringLiteral("sheetFootProbe"));
    ASSERT_NE(foot, nullptr);
    QScrollArea* scroller = nullptr;
    // Climbs from the sheet to the page and keeps the last scroll area it meets. The stop at the
    // page leaves out areas that do not belong to the sheet's presentation.
    for (QWidget* w = p.sheet()->parentWidget(); w && w != &p; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) scroller = area;
    ASSERT_NE(scroller, nullptr) << "the sheet does not scroll";
    scroller->ensureWidgetVisible(foot);
    QApplication::processEvents();
    // The viewport's own rectangle starts at 0, 0, so the foot is mapped into the same coordinates
    // before the two are compared.
    const QRect seen = scroller->viewport()->rect();
    const QRect footInView(foot->mapTo(scroller->viewport(), QPoint(0, 0)), foot->size());
    // The whole button must be in view, not just an edge of it.
    EXPECT_TRUE(seen.contains(footInView)) << footInView.y() << " in " << seen.height();
    const QRect viewportInPage(scroller->viewport()->mapTo(&p, QPoint(0, 0)), scroller->viewport()->size());
    // A viewport reaching past the page would be cut off there, and a foot inside it could still
    // be out of sight.
    EXPECT_TRUE(p.rect().contains(viewportInPage));
    // Its whole width shows: nothing to scroll sideways.
    EXPECT_GE(scroller->viewport()->width(), p.sheet()->width());
}

TEST_F(SettingsPageViewTest, HidingAfterTheDensStateIsGoneTouchesNothing) {
    // The den view's state goes before its child widgets are torn down.
    auto own = std::make_unique<MacDenViewState>(MacDenViewState::Inputs{suites, 0, false});
    MacSettingsPage lone(MacSettingsPage::Services{router, *own, {&loop, &reduceMotion, nullptr, nullptr}, suites,
                                                   {}, nullptr, nullptr, {}, {}, {}, {}, {}, {}});
    lone.resize(500, 400);
    lone.show();
    // After this the page's reference to the state leads nowhere, so whatever it does next has to
    // notice that the state has gone.
    own.reset();
    // Hiding resets the scrolled flag, showing runs the appear duties and moving the bar reports
    // an offset. Each of these writes to the state in normal use, so each is tried without it.
    lone.hide();
    lone.show();
    lone.column().verticalScrollBar()->setValue(0);
    // There is no state left to examine; the test passes by getting here without a crash.
    SUCCEED();
}

}  // namespace
}  // namespace nappaw
