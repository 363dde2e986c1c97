// The root view offscreen with stand-in pieces: the card's backdrop and rounded corners,
// the top bar per act, back and skip through the model, the step events of appearing and
// of changing acts, the footer made afresh per act, and the timers stopped on hiding.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

#include "onboarding/view/MacOnboardingRootView.hpp"
#include "paper/view/PaperStyle.hpp"
#include "support/QtWidgetTesting.hpp"
#include "OnboardingViewRig.hpp"

namespace nappaw::test {
namespace {

using Step = std::tuple<std::string, std::string, bool>;

// Views are made inside each test and their callbacks write into the fixture, so rig and exits
// outlive them.
class RootViewTest : public ::testing::Test {
protected:
    // The backdrop is handed out under its own name only and other names get a null pixmap, so
    // with the default argument the view has no picture at all.
    std::unique_ptr<MacOnboardingRootView> make(bool replay = false, QPixmap backdrop = {}) {
        auto services = rig.services();
        services.picture = [backdrop](std::string_view name) {
            return name == MacOnboardingRootView::kBackdropName ? backdrop : QPixmap();
        };
        MacOnboardingRootSetup setup{
            .forceReplay = replay,
            .windowSize = {780, 680},
            .onBreakoutLaunch = [this] { exits.push_back("breakout"); },
            .onDismissSkip = [this] { exits.push_back("skip"); },
        };
        return std::make_unique<MacOnboardingRootView>(services, std::move(setup), rig.standIns());
    }
    // Starts from a transparent image, so pixels the widget leaves unpainted keep alpha 0 and the
    // corners can be told from the card. Rendering works on a view that was not shown.
    static QImage picture(QWidget& widget) {
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        return image;
    }

    OnboardingViewRig rig;
    std::vector<std::string> exits;
};

TEST_F(RootViewTest, TheCardIsRoundedOverItsBackdrop) {
    auto plain = make();
    EXPECT_EQ(plain->size(), QSize(780, 680));
    QImage image = picture(*plain);
    // The corner's centre is at (36, 36), and (2, 2) lies about 48 away from it, beyond the radius
    // of 36. The next point is its mirror image at the opposite corner: 779 - 2 and 679 - 2.
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);  // outside the 36 pt corner
    EXPECT_EQ(qAlpha(image.pixel(777, 677)), 0);
    EXPECT_EQ(image.pixelColor(12, 340), paperColor(OnboardingInk::backdrop));

    // Much smaller than the card: the sample at (12, 340) gets this colour only if the picture is
    // stretched or repeated to cover it.
    QPixmap paper(40, 20);
    paper.fill(QColor(10, 200, 30));
    auto textured = make(false, paper);
    image = picture(*textured);
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
    EXPECT_EQ(image.pixelColor(12, 340), QColor(10, 200, 30));
}

TEST_F(RootViewTest, TheTopBarFollowsTheAct) {
    auto view = make();
    // isVisible() is false for a child of a hidden window, so the back button can only be checked
    // on a shown view.
    view->show();
    struct Case {
        OnboardingAct act;
        const char* step;
        bool back;
    };
    // The first, second and last of the seven acts; of these, only the first has nothing to go
    // back to.
    for (const Case& c : {Case{OnboardingAct::unbox, "1 / 7", false}, Case{OnboardingAct::petTest, "2 / 7", true},
                          Case{OnboardingAct::sitOnButton, "7 / 7", true}}) {
        SCOPED_TRACE(c.step);
        enterAct(view->model(), c.act);
        EXPECT_EQ(view->stepLabel()->text(), QString(c.step));
        EXPECT_EQ(view->titleLabel()->text(), paperText(onboardingActTitle(c.act)));
        EXPECT_EQ(view->backButton()->isVisible(), c.back);
    }
}

TEST_F(RootViewTest, AppearingAndChangingActsRecordSteps) {
    for (bool replay : {false, true}) {
        SCOPED_TRACE(replay);
        // The rig lasts over both passes, so the first pass's steps must go before the second is
        // compared.
        rig.steps.clear();
        auto view = make(replay);
        view->show();
        view->model().enterPetTest();
        clickMiddle(*view->backButton());
        // Showing the view records the first act without any change of act. Going back records two
        // steps: "back" under the act being left, then "view" for the one reached.
        EXPECT_EQ(rig.steps, (std::vector<Step>{{"unbox", "view", replay},
                                                {"pet", "view", replay},
                                                {"pet", "back", replay},
                                                {"unbox", "view", replay}}));
        EXPECT_EQ(view->model().state().value().act, OnboardingAct::unbox);
        EXPECT_FALSE(view->backButton()->isVisible());
    }
}

TEST_F(RootViewTest, SkipRecordsItsStepThenLeaves) {
    auto view = make();
    view->show();
    view->model().enterTyping();
    // Drops the "view" steps of opening and of entering the typing act, leaving only what the
    // click records.
    rig.steps.clear();
    clickMiddle(*view->skipButton());
    EXPECT_EQ(rig.steps, (std::vector<Step>{{"typing", "skip", false}}));
    EXPECT_EQ(exits, std::vector<std::string>{"skip"});
    // The cues were not cleared above, so this also shows that opening the view and entering the
    // act played none.
    EXPECT_EQ(rig.cues, std::vector<std::string>{"bodyTap"});
}

TEST_F(RootViewTest, EachActGetsAFreshFooter) {
    auto view = make();
    view->show();
    EXPECT_EQ(rig.made["footer"], 1);
    // A QPointer turns null when its widget is destroyed, which is how the end of the old footer
    // is seen below.
    QPointer<QWidget> first = view->footer();
    view->model().enterPetTest();
    EXPECT_EQ(rig.made["footer"], 2);
    EXPECT_NE(view->footer(), first);
    view->model().enterPetTest();  // the same act again keeps it
    EXPECT_EQ(rig.made["footer"], 2);
    // The replaced footer is deleted later, not during the change of act; the test runs no event
    // loop, so its pending deletion is delivered here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // At the bottom of the card, across the column.
    EXPECT_EQ(view->footer()->geometry().bottom(), 680 - MacOnboardingRootView::kColumnInset - 1);
    EXPECT_EQ(view->footer()->width(), 780 - 2 * MacOnboardingRootView::kColumnInset);
}

TEST_F(RootViewTest, HidingStopsTheModelsTimers) {
    auto view = make();
    // Taken after the view is made but before it is shown, so the checks count only the timers
    // that showing starts and hiding must stop.
    const std::size_t idle = rig.loop.pendingTimers();
    view->show();
    EXPECT_GT(rig.loop.pendingTimers(), idle);  // the modifier poll
    view->hide();
    EXPECT_EQ(rig.loop.pendingTimers(), idle);
    // Lets a second pass with the view hidden but still alive, when nothing left on the loop may
    // trip over it.
    rig.loop.advance(1);
}

TEST_F(RootViewTest, TheActsOwnPiecesFillEveryStage) {
    MacOnboardingRootSetup setup{
        .forceReplay = false,
        .windowSize = {780, 680},
        .onBreakoutLaunch = [this] { exits.push_back("breakout"); },
        .onDismissSkip = [this] { exits.push_back("skip"); },
    };
    MacOnboardingRootView view(rig.services(), std::move(setup));
    view.show();
    // One view goes through the acts in turn, so each is entered with the previous act's pieces
    // still in place.
    for (OnboardingAct act : kAllOnboardingActs) {
        SCOPED_TRACE(static_cast<int>(act));
        enterAct(view.model(), act);
        rig.loop.advance(0.5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The last act is the one whose stage has no picture; its footer must exist all the same.
        EXPECT_EQ(view.stage()->picture() != nullptr, act != OnboardingAct::sitOnButton);
        ASSERT_NE(view.footer(), nullptr);
        const QImage image = picture(view);
        EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
        // The middle of the 780 x 680 card, which must be fully painted in each act.
        EXPECT_EQ(qAlpha(image.pixel(390, 340)), 255);
    }
    view.hide();
}

}  // namespace
}  // namespace nappaw::test
