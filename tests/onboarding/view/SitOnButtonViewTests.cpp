// The last act: the pet sits over the finish button and takes its clicks until Super, the
// on-screen toggle or a scruff drag far enough lets them through; then the button launches.
#include <gtest/gtest.h>

#include <initializer_list>

#include <QAbstractButton>
#include <QPushButton>

#include "ActsBRig.hpp"
#include "onboarding/view/OnboardingFooterView.hpp"
#include "platform/PointerState.hpp"

namespace nappaw::test {
namespace {

class SitOnButtonView : public ::testing::Test {
protected:
    SitOnButtonView() {
        rig.model->enterFutureAndCustom();
        rig.model->futureAndCustomMainAction();
        rig.model->rootAppeared();  // the Super poll
    }

    OnboardingActFooterView& footer() {
        if (!footer_) footer_ = &rig.show<OnboardingActFooterView>(&makeActFooter, QRect(20, 420, 740, 220));
        return *footer_;
    }
    QAbstractButton& finish() { return *footer().findChild<QAbstractButton*>(QStringLiteral("footerMainButton")); }
    // What a click at the finish button's middle reaches.
    QWidget* underFinish() {
        const QPoint at = finish().mapTo(rig.host.get(), finish().rect().center());
        return rig.host->childAt(at);
    }
    bool finishReachable() {
        for (QWidget* w = underFinish(); w; w = w->parentWidget())
            if (w == &finish()) return true;
        return false;
    }
    // Clicks the finish button where the pointer is, if the click reaches it.
    void clickFinish() {
        if (finishReachable()) clickMiddle(finish());
    }

    // A pointer event at a screen position, as the desktop reports it while the pet moves.
    static void sendAt(QWidget& widget, QEvent::Type type, QPointF global, Qt::MouseButton button,
                       Qt::MouseButtons buttons) {
        const QPointF local = global - QPointF(widget.mapToGlobal(QPoint(0, 0)));
        QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    }
    // Presses the pet's middle, moves through `steps` (screen offsets) and lets go at the last.
    static void scruffDrag(QWidget& pet, std::initializer_list<QPointF> steps) {
        const QPointF start = QPointF(pet.mapToGlobal(pet.rect().center()));
        sendAt(pet, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        QPointF last = start;
        for (const QPointF& step : steps) {
            last = start + step;
            sendAt(pet, QEvent::MouseMove, last, Qt::NoButton, Qt::LeftButton);
        }
        sendAt(pet, QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
    }

    ActsBRig rig;
    OnboardingActFooterView* footer_ = nullptr;
};

TEST_F(SitOnButtonView, ThePetCoversTheFinishButtonUntilSuperIsHeld) {
    auto* pet = footer().seatedPet();
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->size(), QSize(220, 220));
    EXPECT_EQ(pet->clip().currentKey().find("raz77_sittoloaf") != std::string::npos, true);
    EXPECT_FALSE(finishReachable());
    clickFinish();
    EXPECT_TRUE(rig.exits.empty());

    rig.pointer.setModifiers(pointer::kCommand);
    rig.advance(0.06);
    EXPECT_EQ(rig.state().lineText, "咦？你怎么把我变透明了？");
    rig.advance(0.2);
    EXPECT_NEAR(pet->opacity(), 0.09, 1e-9);
    EXPECT_TRUE(finishReachable());

    rig.pointer.setModifiers(0);
    rig.advance(0.3);
    EXPECT_NEAR(pet->opacity(), 1, 1e-9);
    EXPECT_FALSE(finishReachable());

    rig.pointer.setModifiers(pointer::kCommand);
    rig.advance(0.3);
    clickFinish();
    EXPECT_EQ(rig.exits, (std::vector<std::string>{"launch"}));
    EXPECT_EQ(rig.cues.back(), "drinkLogged");
}

TEST_F(SitOnButtonView, TheToggleMakesThePetSeeThroughAndNamesItsState) {
    auto* toggle = footer().findChild<QPushButton*>(QStringLiteral("passThroughToggle"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), QStringLiteral("点此模拟 Super 穿透"));
    clickMiddle(*toggle);
    EXPECT_EQ(toggle->text(), QStringLiteral("已透明穿透"));
    rig.advance(0.3);
    EXPECT_TRUE(finishReachable());
    clickFinish();
    EXPECT_EQ(rig.exits, (std::vector<std::string>{"launch"}));
}

TEST_F(SitOnButtonView, AScruffDragFarEnoughGivesTheButtonUp) {
    rig.pictures["Diz77ArtScruff"] = actsBSolid(QColor(90, 60, 30));
    auto* pet = footer().seatedPet();
    ASSERT_NE(pet, nullptr);
    const QPoint before = pet->pos();

    // Too close: (90, 30) rests at (90, 20), about 92 pt away.
    const QPointF start = QPointF(pet->mapToGlobal(pet->rect().center()));
    sendAt(*pet, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    sendAt(*pet, QEvent::MouseMove, start + QPointF(5, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(rig.state().scruffDragging);  // under the 10 pt minimum
    sendAt(*pet, QEvent::MouseMove, start + QPointF(90, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(rig.state().scruffDragging);
    EXPECT_TRUE(pet->showsScruff());
    EXPECT_FALSE(pet->clip().isVisible());
    sendAt(*pet, QEvent::MouseButtonRelease, start + QPointF(90, 30), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(rig.state().catBlockingButton);
    EXPECT_EQ(pet->pos() - before, QPoint(90, 20));
    EXPECT_EQ(rig.state().lineText, "没拎远，我还在按钮上。再往旁边拖远点！");

    scruffDrag(*pet, {QPointF(50, 0), QPointF(110, 0)});
    EXPECT_FALSE(rig.state().catBlockingButton);
    EXPECT_EQ(rig.state().lineText, "……行吧，按钮还你。点吧。");
    EXPECT_NE(pet->clip().currentKey().find("raz77_slowblink"), std::string::npos);
    rig.advance(0.1);
    EXPECT_TRUE(finishReachable());
    clickFinish();
    EXPECT_EQ(rig.exits, (std::vector<std::string>{"launch"}));
}

}  // namespace
}  // namespace nappaw::test
