// The first three acts' own pictures on the real stage: each renders below the line,
// centred, with the box, the pet square or the mock window where the stage puts them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>

#include "ActPictureRig.hpp"
#include "onboarding/view/OnboardingActStage.hpp"
#include "onboarding/view/OnboardingPetTestView.hpp"
#include "onboarding/view/OnboardingUnboxView.hpp"
#include "onboarding/view/OnboardingWindowHangView.hpp"

namespace nappaw::test {
namespace {

class ActPicturesOnStage : public ::testing::Test {
protected:
    ActPicturesOnStage() {
        rig.reduceMotion.set(true);  // still pictures
        stage.resize(728, 440);
        stage.show();
        QCoreApplication::processEvents();
    }
    void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        stage.layout()->activate();
        QCoreApplication::processEvents();
    }
    // A rectangle of a child in the stage's coordinates.
    QRect onStage(const QWidget& child, const QRectF& rect) const {
        return QRect(child.mapTo(&stage, rect.toRect().topLeft()), rect.toRect().size());
    }

    ActPictureRig rig;
    OnboardingActStage stage{*rig.context, OnboardingPieceMakers::acts()};
};

TEST_F(ActPicturesOnStage, TheSealedBoxStandsCentredBelowTheLine) {
    settle();
    auto* picture = dynamic_cast<OnboardingUnboxPicture*>(stage.picture());
    ASSERT_NE(picture, nullptr);
    const QImage image = stage.grab().toImage();
    const QRect area = onStage(*picture, picture->boxArea());
    EXPECT_GE(area.top(), stage.lineLabel()->geometry().bottom());
    EXPECT_NEAR(area.center().x(), stage.width() / 2, 1);
    EXPECT_TRUE(stage.rect().contains(area));
    EXPECT_EQ(image.pixelColor(onStage(*picture, picture->boxImageRect()).center()), QColor(160, 110, 60));
    EXPECT_TRUE(stage.rect().contains(onStage(*picture, picture->chipRect())));

    // Once open, the clip takes the box's place.
    rig.model->openBox();
    settle();
    ASSERT_NE(picture->clipView(), nullptr);
    EXPECT_EQ(picture->clipView()->size(), QSize(560, 315));
    EXPECT_TRUE(stage.rect().contains(onStage(*picture, picture->clipRect())));
}

TEST_F(ActPicturesOnStage, ThePetSquareIsCentredBelowTheLine) {
    rig.model->enterPetTest();
    settle();
    auto* picture = dynamic_cast<OnboardingPetTestPicture*>(stage.picture());
    ASSERT_NE(picture, nullptr);
    const QRect square = onStage(*picture, picture->square());
    EXPECT_EQ(square.size(), QSize(310, 310));
    EXPECT_GE(square.top(), stage.lineLabel()->geometry().bottom());
    EXPECT_NEAR(square.center().x(), stage.width() / 2, 1);
    EXPECT_TRUE(stage.rect().contains(square));
    // A click on it reaches the model.
    actClick(*picture, picture->square().center());
    EXPECT_TRUE(rig.state().petPassed);
}

TEST_F(ActPicturesOnStage, TheMockWindowFloatsInTheSceneUnderTheLine) {
    rig.model->enterWindowHang();
    settle();
    auto* scene = dynamic_cast<OnboardingWindowHangScene*>(stage.picture());
    ASSERT_NE(scene, nullptr);
    const QRect window = onStage(*scene, scene->windowRect());
    EXPECT_TRUE(stage.rect().contains(window));
    EXPECT_GT(window.top(), stage.lineLabel()->geometry().bottom());
    EXPECT_NEAR(window.center().x(), stage.width() / 2, 1);
    const QImage image = stage.grab().toImage();
    EXPECT_EQ(image.pixelColor(window.topRight() + QPoint(-20, 5)), QColor(255, 213, 140));
    // The cat stands on the floor left of the window, inside the stage.
    EXPECT_TRUE(stage.rect().contains(scene->clipView()->geometry().translated(scene->pos())));
}

// A window background that counts the presses reaching it (the window drags by them).
class PressCountingBackground final : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
};

TEST(ActPicturesBackground, PressesBesideTheBoxTheSquareAndTheWindowReachTheWindowBehind) {
    struct Case {
        const char* name;
        QWidget* (*maker)(OnboardingViewContext&, QWidget*);
        void (*enter)(MacOnboardingRootModel&);
    };
    const Case cases[] = {
        {"unbox", &makeUnboxPicture, [](MacOnboardingRootModel& m) { m.enterUnbox(); }},
        {"opened", &makeUnboxPicture, [](MacOnboardingRootModel& m) { m.openBox(); }},
        {"petTest", &makePetTestPicture, [](MacOnboardingRootModel& m) { m.enterPetTest(); }},
        {"windowHang", &makeWindowHangScene, [](MacOnboardingRootModel& m) { m.enterWindowHang(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActPictureRig rig;
        c.enter(*rig.model);
        PressCountingBackground background;
        background.resize(720, 520);
        QWidget* picture = c.maker(*rig.context, &background);
        picture->setGeometry(background.rect());
        background.show();
        QApplication::processEvents();
        actPress(*picture, QPointF(3, 3));  // a corner: no box, square or window there
        actRelease(*picture, QPointF(3, 3));
        EXPECT_EQ(background.presses, 1);
        actPress(*picture, QPointF(360, 300));  // the middle: the picture's own
        actRelease(*picture, QPointF(360, 300));
        EXPECT_EQ(background.presses, 1);
    }
}

}  // namespace
}  // namespace nappaw::test
