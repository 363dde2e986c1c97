// Every act's footer card: it renders in its act's colour with its main button enabled when
// the model allows, the sedentary choices reach every store once, the launch-at-login switch
// shows the real status after a refused change, and the custom page opens from the future act.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include "paper/view/MacKitButtons.hpp"

#include "ActsBRig.hpp"
#include "OnboardingViewRig.hpp"
#include "onboarding/view/OnboardingFooterView.hpp"
#include "support/PlatformWords.hpp"

namespace nappaw::test {
namespace {

// Covers each act as it looks right after entering. The unbox card has no main button, only a text
// button; the pet, window and typing acts have one that stays disabled until the user has done
// something; the last three can be left at once.
TEST(ActFooterView, EveryActsFooterRendersInItsColourWithItsMainButtonState) {
    const struct {
        OnboardingAct act;
        bool hasMainButton;
        bool mainEnabled;
    } cases[] = {
        {OnboardingAct::unbox, false, false},          {OnboardingAct::petTest, true, false},
        {OnboardingAct::windowHang, true, false},      {OnboardingAct::typing, true, false},
        {OnboardingAct::sedentaryQA, true, true},      {OnboardingAct::futureAndCustom, true, true},
        {OnboardingAct::sitOnButton, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.act));
        // A new rig for each act, so that no progress from an earlier act can enable a button.
        ActsBRig rig;
        enterAct(*rig.model, c.act);
        auto& footer = rig.show<OnboardingActFooterView>(&makeActFooter, QRect(20, 420, 740, 240));
        const QImage image = render(footer);
        // The card's fill shows in its middle-left margin.
        EXPECT_EQ(image.pixelColor(10, footer.height() / 2), onboardingColor(rig.model->actPanelTint()));
        // findChild gives null when no such child exists, which is the expected result for the
        // unbox act; the enabled state is read only when the button is there.
        auto* main = footer.findChild<QWidget*>(QStringLiteral("footerMainButton"));
        EXPECT_EQ(main != nullptr, c.hasMainButton);
        if (main) {
            EXPECT_EQ(main->isEnabled(), c.mainEnabled);
        }
        // Leaves out a 20 px band on each side, so a 740 × 240 card is examined over 700 × 200 and
        // its border alone cannot satisfy the count.
        EXPECT_GT(paintedPixels(image, QRect(20, 20, footer.width() - 40, footer.height() - 40)), 200);
    }
}

// No card promises what this desktop has not (a trackpad's purr, the other desktop's bars).
TEST(ActFooterView, NoActsFooterNamesTheOtherDesktopsThings) {
    for (const OnboardingAct act : {OnboardingAct::unbox, OnboardingAct::petTest, OnboardingAct::windowHang,
                                    OnboardingAct::typing, OnboardingAct::sedentaryQA, OnboardingAct::futureAndCustom,
                                    OnboardingAct::sitOnButton}) {
        SCOPED_TRACE(static_cast<int>(act));
        ActsBRig rig;
        enterAct(*rig.model, act);
        auto& footer = rig.show<OnboardingActFooterView>(&makeActFooter, QRect(20, 420, 740, 240));
        QStringList shown;
        for (const QLabel* label : footer.findChildren<QLabel*>()) shown << label->text();
        // Accessible names count as shown too, since a screen reader speaks them. findChildren
        // also returns hidden children, so a text that is only revealed later is checked as well.
        for (const QAbstractButton* button : footer.findChildren<QAbstractButton*>())
            shown << button->text() << button->accessibleName();
        for (const QString& text : shown) {
            const std::string s = text.toStdString();
            // nullopt means that no such word was found; on failure the whole text is printed.
            EXPECT_EQ(nappaw::testing::otherPlatformWord(s), std::nullopt) << s;
        }
    }
}

TEST(ActFooterView, TheCardRebuildsForANewActAndFollowsThePetTest) {
    ActsBRig rig;
    rig.model->enterUnbox();
    auto& footer = rig.show<OnboardingActFooterView>(&makeActFooter, QRect(20, 420, 740, 240));
    auto* release = footer.findChild<QAbstractButton*>(QStringLiteral("footerTextButton"));
    ASSERT_NE(release, nullptr);
    // The first click opens the box and the second leaves the act, as with the footer model's
    // releaseNow().
    clickMiddle(*release);
    EXPECT_TRUE(rig.state().unboxOpened);
    clickMiddle(*release);
    EXPECT_EQ(rig.state().act, OnboardingAct::petTest);
    // Lets the card rebuild for the new act. The release button found above belonged to the old
    // card, so from here on widgets are looked up again.
    QApplication::processEvents();
    auto* main = footer.findChild<MacInkButton*>(QStringLiteral("footerMainButton"));
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->isEnabled());
    EXPECT_EQ(main->title(), "还没摸呢");
    // Opacity runs from 0 to 255: below 128 even the strongest pixel is at most about half opaque,
    // while above 240 the enabled button is nearly solid.
    EXPECT_LT(strongestAlpha(*main), 128);  // looks as unusable as it is
    // One tap passes the test. The button pointer is used again without a new lookup, so the card
    // must update this button in place instead of replacing it.
    rig.model->petTap();
    EXPECT_TRUE(rig.state().petPassed);
    EXPECT_TRUE(main->isEnabled());
    EXPECT_GT(strongestAlpha(*main), 240);
    EXPECT_EQ(main->title(), "看看你的新地盘");
    rig.cues.clear();
    clickMiddle(*main);
    EXPECT_EQ(rig.state().act, OnboardingAct::windowHang);
    EXPECT_EQ(rig.cues.front(), "petCalled");
}

// Once the box is open the card stops asking for a shake: it says the cat is coming out, and
// its button goes on to the next act.
TEST(ActFooterView, TheUnboxCardStopsAskingForAShakeOnceTheBoxIsOpen) {
    ActsBRig rig;
    rig.model->enterUnbox();
    auto& footer = rig.show<OnboardingActFooterView>(&makeActFooter, QRect(20, 420, 740, 240));
    // Collects the labels not hidden within the footer; isVisibleTo() does not depend on the
    // window itself being shown. The newline keeps a searched word from being formed across two
    // labels.
    const auto texts = [&] {
        std::string all;
        for (const QLabel* label : footer.findChildren<QLabel*>())
            if (label->isVisibleTo(&footer)) all += label->text().toStdString() + "\n";
        return all;
    };
    auto* release = footer.findChild<MacTextButton*>(QStringLiteral("footerTextButton"));
    ASSERT_NE(release, nullptr);
    EXPECT_NE(texts().find("摇晃"), std::string::npos);
    EXPECT_EQ(release->title(), "直接放出来");
    // Opened through the model and not by the button, so the card has to react to the state change
    // itself.
    rig.model->openBox();
    QApplication::processEvents();
    // Looked up again because the card may have replaced its widgets while events were processed.
    release = footer.findChild<MacTextButton*>(QStringLiteral("footerTextButton"));
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(texts().find("摇晃"), std::string::npos) << texts();
    EXPECT_NE(texts().find("封条开了"), std::string::npos) << texts();
    EXPECT_EQ(release->title(), "下一步");
    // A single click is enough here, where a closed box would need two.
    clickMiddle(*release);
    EXPECT_EQ(rig.state().act, OnboardingAct::petTest);
}

TEST(ActFooterView, ASedentaryChoiceReachesEachServiceOnceAndIsShown) {
    ActsBRig rig;
    rig.model->enterSedentaryQA();
    auto& footer = rig.show<OnboardingActFooterView>(&makeActFooter, QRect(20, 400, 740, 260));
    auto* shortChoice = footer.findChild<QAbstractButton*>(QStringLiteral("sitChoice_short"));
    auto* number = footer.findChild<QLabel*>(QStringLiteral("footerNumber"));
    ASSERT_TRUE(shortChoice && number);
    // The middle choice is displayed before the user picks anything.
    EXPECT_EQ(number->text(), QStringLiteral("45"));
    // Building the rig or the card may already have caused reloads, so only an increase after the
    // click is checked.
    const std::size_t reloadsBefore = rig.center.reloads.size();

    clickMiddle(*shortChoice);
    EXPECT_EQ(number->text(), QStringLiteral("30"));
    ASSERT_EQ(rig.pushes.size(), 1u);
    EXPECT_EQ(rig.pushes[0].sedentaryMinutes, 30);
    // Both suites must hold the choice, since either may be the one that is read later.
    for (const Defaults* suite : {&rig.suites.standardDefaults(), &rig.suites.appGroupDefaults()}) {
        const auto stored = ReminderSettings::decode(*suite->record(ReminderSettings::kDefaultsKey));
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->sedentaryMinutes, 30);
    }
    EXPECT_GT(rig.center.reloads.size(), reloadsBefore);
    EXPECT_EQ(rig.state().lineText, "行，半小时一到我就来盯着你。");

    // Leaving after a choice stores nothing more.
    auto* main = footer.findChild<QAbstractButton*>(QStringLiteral("footerMainButton"));
    // The choice is already stored, so this click only changes the act; the push count stays at 1.
    clickMiddle(*main);
    EXPECT_EQ(rig.pushes.size(), 1u);
    EXPECT_EQ(rig.state().act, OnboardingAct::futureAndCustom);
}

TEST(ActFooterView, ARefusedLoginChangeSwitchesBackAndSaysWhereToSetIt) {
    ActsBRig rig;
    rig.model->enterSedentaryQA();
    auto& footer = rig.show<OnboardingActFooterView>(&makeActFooter, QRect(20, 400, 740, 260));
    auto* toggle = footer.findChild<QAbstractButton*>(QStringLiteral("launchAtLoginSwitch"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());

    // Refuses one change only: the next click goes through without any reset.
    rig.login.failNext = "refused";
    clickMiddle(*toggle);
    // The refused attempt is counted too, which is why the successful one below makes it 2.
    EXPECT_EQ(rig.login.registerCalls, 1);
    // A checkable Qt button flips itself when clicked, so the footer has to set it back to the
    // real status.
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(rig.state().lineText, "没改成功，可在桌面环境的「自动启动」设置里手动开启。");

    clickMiddle(*toggle);
    EXPECT_EQ(rig.login.registerCalls, 2);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(rig.login.isEnabled());
}

TEST(ActFooterView, TheCustomPageButtonOpensTheLanguagesPageOrStaysOff) {
    for (const std::string site : {"https://lumaro.example", ""}) {
        ActsBRig rig;
        // Set before the card is made, so that the card is built with the right availability.
        rig.footerServices.customPetSite = site;
        rig.model->enterFutureAndCustom();
        auto& footer = rig.show<OnboardingActFooterView>(&makeActFooter, QRect(20, 420, 740, 240));
        auto* page = footer.findChild<QAbstractButton*>(QStringLiteral("footerTextButton"));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->isEnabled(), !site.empty());
        // A source build has no page to open: the button looks off, not merely does nothing.
        const int strongest = strongestAlpha(*page);
        // The two checks together leave no middle ground: a strongest alpha of 200 is neither
        // above 240 nor below 128, so it fails with a site and without one.
        EXPECT_EQ(strongest > 240, !site.empty()) << strongest;
        EXPECT_EQ(strongest < 128, site.empty()) << strongest;
        // Clicked in both cases: the disabled button must leave the list of opened pages empty.
        clickMiddle(*page);
        EXPECT_EQ(rig.opened,
                  site.empty() ? std::vector<std::string>{} : std::vector<std::string>{"https://lumaro.example/zh/custom/"});
    }
}

}  // namespace
}  // namespace nappaw::test

namespace nappaw::test {
namespace {

// Guards the change of cards: a hidden card must not follow the model into the last act, or two
// seated pets would exist at once.
TEST(ActFooterView, ACardPutAwayBuildsNoSecondSeatedPet) {
    ActsBRig rig;
    rig.model->enterFutureAndCustom();
    auto& old = rig.show<OnboardingActFooterView>(&makeActFooter, QRect(20, 420, 740, 240));
    old.hide();  // as the root view does before it makes the next act's card
    // Moves the model to the next act while the hidden card still exists.
    rig.model->futureAndCustomMainAction();
    EXPECT_EQ(old.seatedPet(), nullptr);
    EXPECT_EQ(rig.host->findChildren<QWidget*>(QStringLiteral("seatedPet")).size(), 0);
    auto& next = rig.show<OnboardingActFooterView>(&makeActFooter, QRect(20, 420, 740, 240));
    EXPECT_NE(next.seatedPet(), nullptr);
    // Counted from the host, so a pet in the old card would be found as well; exactly one means it
    // belongs to the new card.
    EXPECT_EQ(rig.host->findChildren<QWidget*>(QStringLiteral("seatedPet")).size(), 1);
}

}  // namespace
}  // namespace nappaw::test
