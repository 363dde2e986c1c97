// The typing act's keyboard clip and footer field, and the sedentary question's clip: strokes
// follow the field's changes through the model's queue, the clip takes each new segment.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "ActsBRig.hpp"
#include "onboarding/view/OnboardingFooterView.hpp"

namespace nappaw::test {
namespace {

// The clip's token works as a play counter: it goes up by one whenever a segment starts, so the
// checks on it count strokes actually played, while typingTapCount counts field changes. The two
// part ways once changes arrive faster than strokes can finish.
TEST(TypingActView, TheKeyboardRestsThenEachFieldChangePlaysOneQueuedStroke) {
    ActsBRig rig;
    rig.model->enterTyping();
    QWidget& picture = rig.show(&makeTypingPicture);
    auto& footer = rig.show<OnboardingActFooterView>(&makeActFooter, QRect(0, 400, 780, 200));
    EXPECT_EQ(picture.size(), QSize(250, 250));
    EXPECT_TRUE(picture.testAttribute(Qt::WA_TransparentForMouseEvents));
    auto* clip = picture.findChild<OnboardingVideoLayerView*>(QStringLiteral("typingClip"));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->lastToken(), rig.state().typingPlayToken);
    EXPECT_DOUBLE_EQ(rig.state().typingSegStart, 425.0 / 60);

    auto* field = footer.findChild<QLineEdit*>(QStringLiteral("typingField"));
    ASSERT_NE(field, nullptr);
    auto* main = footer.findChild<QWidget*>(QStringLiteral("footerMainButton"));
    ASSERT_NE(main, nullptr);
    // Baseline for the later token checks, read after the resting segment has been handed to the
    // clip. One stroke makes it token + 1, the queued one token + 2.
    const int token = rig.state().typingPlayToken;

    field->setText(QStringLiteral("a"));
    EXPECT_EQ(rig.state().typingTapCount, 1);
    EXPECT_EQ(rig.state().lineText, "嗯，我跟上了。");
    EXPECT_EQ(clip->lastToken(), token + 1);
    EXPECT_DOUBLE_EQ(rig.state().typingSegStart, 110.0 / 60);
    // Three more changes while the stroke plays (a paste, a deletion) queue one stroke.
    field->setText(QStringLiteral("abcdef"));
    field->setText(QStringLiteral("abcde"));
    field->setText(QStringLiteral("abcd"));
    // All four changes are counted (one, then three), yet the queue is a flag and holds a single
    // stroke. Four is also still one short of what enables the main button.
    EXPECT_EQ(rig.state().typingTapCount, 4);
    EXPECT_TRUE(rig.state().typingStrokeQueued);
    EXPECT_FALSE(main->isEnabled());

    rig.advance(0.7);  // the (missing) clip reports the segment's end
    EXPECT_EQ(clip->lastToken(), token + 2);
    EXPECT_DOUBLE_EQ(rig.state().typingSegStart, 128.0 / 60);
    EXPECT_FALSE(rig.state().typingStrokeQueued);
    // The queued stroke ends here with nothing waiting, so the busy flag drops and the token stays
    // at token + 2.
    rig.advance(0.7);
    EXPECT_FALSE(rig.state().typingStrokeBusy);
    EXPECT_EQ(clip->lastToken(), token + 2);

    // The fifth change: the count reaches 5, which enables the main button and is the number shown
    // in the footer.
    field->setText(QStringLiteral("abcdx"));
    EXPECT_EQ(rig.state().typingTapCount, 5);
    EXPECT_TRUE(main->isEnabled());
    auto* count = footer.findChild<QLabel*>(QStringLiteral("footerNumber"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QStringLiteral("5"));
    clickMiddle(*main);
    EXPECT_EQ(rig.state().act, OnboardingAct::sedentaryQA);
}

TEST(TypingActView, TheSedentaryClipRestartsWithEachChoice) {
    ActsBRig rig;
    rig.model->enterSedentaryQA();
    QWidget& picture = rig.show(&makeSedentaryPicture);
    EXPECT_EQ(picture.size(), QSize(200, 204));
    auto* clip = picture.findChild<OnboardingVideoLayerView*>(QStringLiteral("sedentaryClip"));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->lastToken(), rig.state().sitPlayToken);
    rig.footer->chooseSitInterval("long");
    EXPECT_EQ(rig.state().sitClip, "raz77_knead");
    // The view must already hold the model's current token, with no time advanced since the
    // choice.
    EXPECT_EQ(clip->lastToken(), rig.state().sitPlayToken);
    EXPECT_FALSE(picture.grab().isNull());
}

}  // namespace
}  // namespace nappaw::test
