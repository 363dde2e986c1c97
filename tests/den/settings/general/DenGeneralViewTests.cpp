// The more tab's general rows offscreen: the update entry per phase on a fake updater, the
// how-to-play block per wand key, the share row's copy and 3 s confirmation, disabled
// buttons without a web address, and the statistics switch.
#include <gtest/gtest.h>

#include <memory>

#include <QLabel>

#include "DenGeneralFixture.hpp"
#include "den/settings/general/view/MacDenGeneralMakers.hpp"
#include "den/settings/general/view/MacDenGeneralRows.hpp"
#include "den/settings/general/view/MacDenUpdateCard.hpp"
#include "den/settings/general/view/MacGeneralControls.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/MacSquishSwitch.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw::test {
namespace {

std::string textOf(const QLabel* label) { return label ? label->text().toStdString() : std::string("<none>"); }

// Shows a widget at a usable size so clicks land on its buttons.
template <class W>
W& shown(std::unique_ptr<W>& widget) {
    // The height is taken from the hint at this moment. A widget whose content changes later may
    // need a new size before it is clicked.
    widget->resize(720, widget->sizeHint().height() + 40);
    widget->show();
    return *widget;
}

// --- Update card ---

TEST(UpdateCardView, TheRowChecksAndIsDisabledWhileChecking) {
    // Declared before the card so that it outlives it; the other card tests keep the same order.
    FakeUpdater updater;
    auto card = std::make_unique<MacDenUpdateCard>(updater, PaperEnvironment{});
    shown(card);
    ASSERT_NE(card->row(), nullptr);
    // The plain row has no card colour, unlike the phases that carry a release.
    EXPECT_EQ(card->fill(), std::nullopt);
    EXPECT_EQ(textOf(card->row()->subtitleLabel()), "当前 v0.9.1 · 官网版支持自动检测新版。");
    ASSERT_TRUE(card->checkButton()->isEnabled());
    // The fake moves to Checking inside this click, so the card must already show the new phase on
    // the next lines.
    clickMiddle(*card->checkButton());
    EXPECT_EQ(updater.checks, std::vector<bool>{true});
    // Asked for afresh after the phase change, so the test does not depend on the card keeping the
    // same button object.
    ASSERT_NE(card->checkButton(), nullptr);
    EXPECT_FALSE(card->checkButton()->isEnabled());
    EXPECT_EQ(card->checkButton()->title(), "检查中…");
    EXPECT_EQ(textOf(card->row()->subtitleLabel()), "正在向服务器查询最新版本…");

    // The error's own text becomes the subtitle, and the button has to come back on so the user
    // can try again.
    updater.setPhase({MacUpdatePhase::Error{"暂时连不上更新服务，稍后再试。"}});
    EXPECT_EQ(textOf(card->row()->subtitleLabel()), "暂时连不上更新服务，稍后再试。");
    EXPECT_TRUE(card->checkButton()->isEnabled());
}

TEST(UpdateCardView, ANewVersionIsAHoneyCardUntilPostponed) {
    FakeUpdater updater;
    // Set before the card exists, so the card must read the current phase when it is built and not
    // only follow later changes.
    updater.setPhase({MacUpdatePhase::Available{testRelease("1.2.0")}});
    auto card = std::make_unique<MacDenUpdateCard>(updater, PaperEnvironment{});
    shown(card);
    EXPECT_EQ(card->row(), nullptr);
    EXPECT_EQ(card->fill(), PaperInk::honey);
    EXPECT_EQ(textOf(card->headlineLabel()), "发现新版本 v1.2.0");
    EXPECT_EQ(card->tag()->text(), "NEW");
    EXPECT_EQ(textOf(card->summaryLabel()), "修好了几个小问题。");
    EXPECT_EQ(textOf(card->currentVersionLabel()), "当前 v0.9.1");
    clickMiddle(*card->downloadButton());
    EXPECT_EQ(updater.primaryActions, 1);
    clickMiddle(*card->notesButton());
    EXPECT_EQ(updater.releaseNotesOpens, 1);

    ASSERT_NE(card->postponeButton(), nullptr);
    // Postponing leaves the phase at Available and changes only the dismissed version, so the card
    // has to follow both values. Once "1.2.0" is dismissed the card turns from honey to paper and
    // no longer offers to postpone.
    clickMiddle(*card->postponeButton());
    EXPECT_EQ(card->fill(), PaperInk::paper);
    EXPECT_EQ(card->tag()->text(), "已稍后");
    EXPECT_EQ(card->postponeButton(), nullptr);
}

TEST(UpdateCardView, AForcedUpdateIsNeverPostponedAndASummaryIsOptional) {
    FakeUpdater updater;
    // Dismisses the very version that is then offered. For an ordinary release this would show the
    // postponed look; being forced has to win over it.
    updater.setDismissed("1.2.0");
    updater.setPhase({MacUpdatePhase::Available{testRelease("1.2.0", true, std::nullopt)}});
    auto card = std::make_unique<MacDenUpdateCard>(updater, PaperEnvironment{});
    shown(card);
    EXPECT_EQ(card->fill(), PaperInk::honey);
    EXPECT_EQ(card->tag()->text(), "NEW");
    EXPECT_EQ(card->postponeButton(), nullptr);
    // No summary means no label at all, not an empty one taking up space.
    EXPECT_EQ(card->summaryLabel(), nullptr);
}

TEST(UpdateCardView, DownloadShowsThePercentAndAReadyPackageOpens) {
    FakeUpdater updater;
    updater.setPhase({MacUpdatePhase::Downloading{testRelease("1.2.0"), 10}});
    auto card = std::make_unique<MacDenUpdateCard>(updater, PaperEnvironment{});
    shown(card);
    EXPECT_EQ(card->fill(), PaperInk::paper);
    EXPECT_EQ(textOf(card->headlineLabel()), "正在下载 v1.2.0 · 10%");
    // There is nothing to open until the package is ready, so the button is absent here and not
    // just disabled.
    EXPECT_EQ(card->openButton(), nullptr);

    updater.setPhase({MacUpdatePhase::ReadyToInstall{testRelease("1.2.0"), "/tmp/lumaro.pkg"}});
    EXPECT_EQ(card->fill(), PaperInk::mint);
    EXPECT_EQ(textOf(card->headlineLabel()), "v1.2.0 安装包已准备好");
    ASSERT_NE(card->openButton(), nullptr);
    EXPECT_EQ(card->openButton()->title(), "显示 .deb");
    // The content changed after the card was first shown, so it is sized again from its new hint
    // to bring the open button within reach of the click.
    card->resize(720, card->sizeHint().height() + 40);
    clickMiddle(*card->openButton());
    // Opening the package uses the same primary action as downloading; the updater tells them
    // apart by its phase. Nothing else was clicked in this test, hence one.
    EXPECT_EQ(updater.primaryActions, 1);
}

// --- The rows through the makers ---

struct RowsRig {
    // Builds the makers over the rig's own services, so a click on a widget lands in the same
    // recorders that the logic tests read. The paper environment gets the rig's loop too, which
    // keeps the views on the test's clock.
    explicit RowsRig(DenWebAddresses addresses = DenWebAddresses::fromSettings(GeneralRig::kWebsite, GeneralRig::kTerms))
        : rig(addresses),
          makers(denGeneralRowMakers(*rig.state, rig.rows->services(), updater, PaperEnvironment{&rig.loop})) {}

    template <class W>
    std::unique_ptr<W> make(const MacDenGeneralRowMakers::RowMaker& maker) {
        // Made without a parent, so the unique_ptr is the only owner. If the maker gives another
        // widget type the cast yields null, which is reported below and not shown.
        std::unique_ptr<W> widget(dynamic_cast<W*>(maker(nullptr)));
        EXPECT_NE(widget, nullptr);
        if (widget) shown(widget);
        return widget;
    }

    // The makers are built from the rig and the updater, so they have to stay declared after both.
    GeneralRig rig;
    FakeUpdater updater;
    MacDenGeneralRowMakers makers;
};

TEST(HowToPlayView, TheParagraphNamesTheChosenKeysAndTheButtonsRepair) {
    RowsRig r;
    auto block = r.make<MacDenHowToPlayBlock>(r.makers.makeHowToPlay);
    EXPECT_EQ(textOf(block->titleLabel()), "怎么玩");
    EXPECT_NE(textOf(block->paragraphLabel()).find("按住 Alt 动鼠标"), std::string::npos);
    EXPECT_NE(textOf(block->paragraphLabel()).find("按住 Super 移过去"), std::string::npos);
    // Changes the key while the block is on screen; its label must follow without being made
    // again. Super moves from the pass-through half of the text to the wand half, and Ctrl takes
    // its old place.
    r.rig.wandKey.set(WandModifierKey::command);
    EXPECT_NE(textOf(block->paragraphLabel()).find("按住 Super 动鼠标"), std::string::npos);
    EXPECT_NE(textOf(block->paragraphLabel()).find("按住 Ctrl 移过去"), std::string::npos);

    EXPECT_EQ(block->replayButton()->title(), "重播开箱引导");
    // From here the buttons are checked by their effects: each click must reach its own service
    // exactly once.
    clickMiddle(*block->replayButton());
    clickMiddle(*block->resetTreeButton());
    clickMiddle(*block->wandTutorialButton());
    EXPECT_EQ(r.rig.onboardingReplays, 1);
    EXPECT_EQ(r.rig.furnitureXs, std::vector<double>{0.85});
    EXPECT_EQ(r.rig.state->previewLine.value(), "猫爬架搬回右下角了。");
    EXPECT_EQ(r.rig.wandTutorials, 1);
}

// The how-to-play and desktop settings windows have no other way in on this desktop.
TEST(HowToPlayView, TheWindowButtonsOpenTheHowToPlayAndDesktopSettingsWindows) {
    RowsRig r;
    auto block = r.make<MacDenHowToPlayBlock>(r.makers.makeHowToPlay);
    ASSERT_NE(block->howToPlayWindowButton(), nullptr);
    ASSERT_NE(block->desktopSettingsWindowButton(), nullptr);
    EXPECT_EQ(block->howToPlayWindowButton()->title(), "打开怎么玩窗口");
    EXPECT_EQ(block->desktopSettingsWindowButton()->title(), "打开桌面设置窗口");
    // A child counts as visible only when its parents are shown as well, which make() has already
    // seen to.
    EXPECT_TRUE(block->howToPlayWindowButton()->isVisible());
    EXPECT_TRUE(block->desktopSettingsWindowButton()->isVisible());
    clickMiddle(*block->howToPlayWindowButton());
    clickMiddle(*block->desktopSettingsWindowButton());
    // The order of the entries also shows that the two buttons are not swapped.
    EXPECT_EQ(r.rig.windowsOpened, (std::vector<std::string>{"how-to-play", "settings"}));
}

TEST(ShareRowView, CopyConfirmsForThreeSecondsAfterTheLatestCopy) {
    RowsRig r;
    auto share = r.make<MacDenShareRow>(r.makers.makeShareRow);
    EXPECT_EQ(textOf(share->row()->subtitleLabel()), "复制下载链接 lumaro.example/go/mac 发给朋友。");
    ASSERT_TRUE(share->copyButton()->isEnabled());
    // An enabled button is painted almost solid. The missing-address test checks the opposite,
    // below 128, so the two limits leave a wide gap between the looks.
    EXPECT_GT(strongestAlpha(*share->copyButton()), 240);
    clickMiddle(*share->copyButton());
    EXPECT_EQ(r.rig.clipboard, "https://lumaro.example/go/mac");
    EXPECT_EQ(share->copyButton()->title(), "链接已复制");
    r.rig.loop.advance(2);
    clickMiddle(*share->copyButton());
    // Now 4.5 s after the first copy, past the end of its own three seconds, but only 2.5 s after
    // the second. The confirmation holds only if the second click restarted the wait.
    r.rig.loop.advance(2.5);
    EXPECT_EQ(share->copyButton()->title(), "链接已复制");
    // Completes 3 s since the second copy, and the title goes back.
    r.rig.loop.advance(0.5);
    EXPECT_EQ(share->copyButton()->title(), "复制链接");
}

TEST(GeneralRowsView, AMissingWebAddressDisablesItsButton) {
    // Only the website is missing. Privacy and the download link depend on it and go off, while
    // the terms have their own setting and stay usable.
    RowsRig r(DenWebAddresses::fromSettings("", "https://legal.example/terms"));
    auto share = r.make<MacDenShareRow>(r.makers.makeShareRow);
    EXPECT_FALSE(share->copyButton()->isEnabled());
    EXPECT_LT(strongestAlpha(*share->copyButton()), 128);  // no address: it looks off
    auto about = r.make<MacDenAboutRow>(r.makers.makeAboutRow);
    EXPECT_TRUE(about->termsLink()->isEnabled());
    EXPECT_FALSE(about->privacyLink()->isEnabled());
    EXPECT_EQ(textOf(about->row()->subtitleLabel()), "v0.9.1 (42)");
    // Clicked although it is disabled: the single entry in the opened list shows that this click
    // did nothing.
    clickMiddle(*about->privacyLink());
    clickMiddle(*about->termsLink());
    clickMiddle(*about->showAboutButton());
    EXPECT_EQ(r.rig.opened, std::vector<std::string>{"https://legal.example/terms"});
    EXPECT_EQ(r.rig.aboutShows, 1);
}

TEST(StatisticsRowView, TheSwitchShowsAndStoresTheOptIn) {
    RowsRig r;
    auto stats = r.make<MacDenStatisticsRow>(r.makers.makeStatisticsRow);
    // Nothing has been stored yet, so this is the default, and the switch has to agree with it
    // from the start.
    EXPECT_EQ(r.rig.state->metricsEnabled.value(), true);
    EXPECT_TRUE(stats->metricsSwitch()->isChecked());
    // One click has to change both the shared state and the stored value; with only the state
    // changed, the choice would be lost at the next reload.
    clickMiddle(*stats->metricsSwitch());
    EXPECT_FALSE(r.rig.state->metricsEnabled.value());
    EXPECT_EQ(r.rig.standard.boolValue(MetricsPreferences::enabledKey), false);

    // Turned back on elsewhere: shown when the row comes on screen again.
    MetricsPreferences::setEnabled(r.rig.standard, true, nullptr);
    // Showing a widget that is already visible does nothing in Qt, so it is hidden first to make
    // it really come on screen again, which is when the stored value is read.
    stats->hide();
    stats->show();
    EXPECT_TRUE(r.rig.state->metricsEnabled.value());
    EXPECT_TRUE(stats->metricsSwitch()->isChecked());
}

}  // namespace
}  // namespace nappaw::test
