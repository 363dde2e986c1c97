// The act stage with stand-in pictures: each act's arrangement (spacing, the picture or
// none, the window-hang scene taking the rest under the line), the line following the
// model, and the old picture surviving the handler that changed the act.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>

#include "onboarding/view/OnboardingActStage.hpp"
#include "paper/view/PaperStyle.hpp"
#include "support/QtWidgetTesting.hpp"
#include "OnboardingViewRig.hpp"

namespace nappaw::test {
namespace {

class ActStageTest : public ::testing::Test {
protected:
    ActStageTest()
        : model(MacOnboardingRootModel::Setup{
              .runLoop = rig.loop,
              .forceReplay = false,
              .windowSize = {780, 680},
              .onBreakoutLaunch = {},
              .onDismissSkip = {},
              .playCue = {},
              .trackStep = {},
              .pointer = &rig.pointer,
              .applicationIsActive = {},
          }),
          context(OnboardingViewContext::make(model, rig.services())),
          stage(context, rig.standIns()) {
        stage.resize(728, 480);
        stage.show();
        QCoreApplication::processEvents();
    }
    void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        stage.layout()->activate();
    }

    OnboardingViewRig rig;
    MacOnboardingRootModel model;
    OnboardingViewContext context;
    OnboardingActStage stage;
};

TEST_F(ActStageTest, EachActHasItsArrangement) {
    struct Case {
        OnboardingAct act;
        const char* picture;  // nullptr: none
        int spacing;
        bool pictureTakesRest;
    };
    const Case cases[] = {
        {OnboardingAct::unbox, "unbox", 12, false},
        {OnboardingAct::petTest, "petTest", 8, false},
        {OnboardingAct::windowHang, "windowHang", 4, true},
        {OnboardingAct::typing, "typing", 10, false},
        {OnboardingAct::sedentaryQA, "sedentaryQA", 14, false},
        {OnboardingAct::futureAndCustom, "futureAndCustom", 14, false},
        {OnboardingAct::sitOnButton, nullptr, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.act));
        enterAct(model, c.act);
        settle();
        EXPECT_EQ(stage.shownAct(), c.act);
        EXPECT_EQ(stage.layout()->spacing(), c.spacing);
        EXPECT_EQ(stage.lineLabel()->text(), paperText(model.state().value().lineText));
        const QRect line = stage.lineLabel()->geometry();
        if (!c.picture) {
            EXPECT_EQ(stage.picture(), nullptr);
            // The line alone, centred between its spacers.
            EXPECT_NEAR(line.center().y(), stage.height() / 2, 2);
            continue;
        }
        ASSERT_NE(stage.picture(), nullptr);
        EXPECT_EQ(stage.picture()->objectName(), QString(c.picture));
        const QRect picture = stage.picture()->geometry();
        EXPECT_EQ(picture.top() - line.bottom() - 1, c.spacing);
        EXPECT_NEAR(picture.center().x(), stage.width() / 2, 1);
        if (c.pictureTakesRest) {
            // Down to the stage's bottom, the line drawn over it.
            EXPECT_EQ(picture.bottom(), stage.height() - 1);
            EXPECT_EQ(stage.children().last(), stage.lineLabel());
        } else {
            EXPECT_EQ(picture.height(), stage.picture()->minimumHeight());
            // Centred in the stage, at least the top minimum away from its top.
            EXPECT_GE(line.top(), onboardingStageLayout(c.act).topMinimum);
            EXPECT_NEAR(line.top(), stage.height() - 1 - picture.bottom(), 12);
        }
    }
}

TEST_F(ActStageTest, TheLineFollowsTheModelWithoutRemakingThePicture) {
    ASSERT_EQ(rig.made["unbox"], 1);
    const QString before = stage.lineLabel()->text();
    // A long shake loosens the seal: the pet says so.
    for (int i = 0; i < 60; ++i) model.unboxDragChanged({i % 2 ? 40.0 : -40.0, 0}, {i % 2 ? 240.0 : 0.0, 0});
    EXPECT_NE(stage.lineLabel()->text(), before);
    EXPECT_EQ(stage.lineLabel()->text(), paperText(model.state().value().lineText));
    EXPECT_EQ(rig.made["unbox"], 1);
    // Entering the current act again keeps its picture.
    model.enterUnbox();
    EXPECT_EQ(rig.made["unbox"], 1);
}

TEST_F(ActStageTest, ThePictureWhoseHandlerMovesOnIsDroppedAfterwards) {
    model.enterPetTest();
    settle();
    QPointer<QWidget> old = stage.picture();
    ASSERT_NE(old, nullptr);
    clickMiddle(*old);  // enters the window-hang act from inside its own handler
    EXPECT_EQ(stage.shownAct(), OnboardingAct::windowHang);
    EXPECT_FALSE(old.isNull());
    EXPECT_FALSE(old->isVisible());
    settle();
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(stage.picture()->objectName(), QStringLiteral("windowHang"));
}

}  // namespace
}  // namespace nappaw::test
