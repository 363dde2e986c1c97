// The desktop settings window below its widgets, over a headless world: which rows show,
// their texts as the owners change, the switches' rules, pairing, statistics and the reset.
#include <gtest/gtest.h>

#include "PlaysWindowRig.hpp"
#include "den/plays/WandKeyLabels.hpp"
#include "server/Metrics.hpp"
#include "support/PlatformWords.hpp"

namespace nappaw::test {
namespace {

using Row = SettingsWindowRow;

// The rule behind the table: Super lets the pointer through, unless Super is the wand key, and
// then Ctrl takes over.
TEST(DenPlaysLabels, KeysAreNamedForThisDesktopAndThePassThroughKeyAvoidsTheWandKey) {
    const struct {
        WandModifierKey key;
        std::string_view label;
        std::string_view passThrough;
    } cases[] = {
        {WandModifierKey::option, "Alt", "Super"},
        {WandModifierKey::control, "Ctrl", "Super"},
        {WandModifierKey::command, "Super", "Ctrl"},
        {WandModifierKey::shift, "Shift", "Super"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wandKeyLabel(c.key), c.label);
        EXPECT_EQ(passThroughKeyLabel(c.key), c.passThrough) << c.label;
        // If both jobs shared a key, holding it to play with the wand would also make the pet let
        // clicks through.
        EXPECT_NE(passThroughKey(c.key), c.key) << c.label;
    }
}

TEST_F(PlaysWindowTest, PassThroughSubtitleNamesTheOtherKeyAndFollowsTheWandKeyAtOnce) {
    MacSettingsWindowModel model(services());
    EXPECT_EQ(model.rowText(Row::passThrough).subtitle,
              "开启后背后有窗口时鼠标移过即变淡穿透；平时直接可摸猫，按住 Super 也能临时穿透。");
    // The revision is how a view learns that texts must be read again. The tests compare it with
    // an earlier value instead of a fixed number, since the size of the step is not promised.
    const std::uint64_t before = model.revision().value();
    // Changed through the world's monitor and not through the model, so the model must be
    // listening to it.
    w().wandInput().setModifierKey(WandModifierKey::command);
    EXPECT_GT(model.revision().value(), before);
    EXPECT_EQ(model.rowText(Row::passThrough).subtitle,
              "开启后背后有窗口时鼠标移过即变淡穿透；平时直接可摸猫，按住 Ctrl 也能临时穿透。");
    // The shortcut in the title is fixed text. It does not follow the wand key as the subtitle
    // does.
    EXPECT_EQ(model.rowText(Row::passThrough).title, "专注防挡穿透（Ctrl+Alt+X）");
}

TEST_F(PlaysWindowTest, TheHapticRowOffersStrengthsOnlyWhereTheTrackpadTakesTaps) {
    {
        // The inner block ends this model before the trackpad's availability changes, so the test
        // says nothing about a model that lives through such a change.
        MacSettingsWindowModel model(services());
        EXPECT_TRUE(model.isHapticChoiceAvailable());
        EXPECT_EQ(model.rowText(Row::haptics).subtitle, "轻摸、划吊球和拎起时的触控板震动，默认轻柔。");
    }
    pads.isAvailable = false;
    MacSettingsWindowModel model(services());
    EXPECT_FALSE(model.isHapticChoiceAvailable());
    EXPECT_EQ(model.rowText(Row::haptics).subtitle, "这台电脑的桌面不提供触控板震动，暂不支持。");
}

TEST_F(PlaysWindowTest, NoTextNamesTheOtherDesktopsThingsAndTheStretchNeedsNoHeadphones) {
    // Without a trackpad the haptics row shows its other sentence, which is the one that speaks
    // about this computer and so belongs in the scan.
    pads.isAvailable = false;
    MacSettingsWindowModel model(services());
    // The stretch texts are not part of any SettingsWindowRow, so they are added by hand before
    // the loop collects the rows. Rows that are not visible, here followYou and watch, are not
    // scanned.
    std::vector<std::string> shown{MacSettingsWindowModel::stretchTitle(), MacSettingsWindowModel::stretchSubtitle(),
                                   model.stretchButtonTitle()};
    for (const Row row : model.visibleRows()) {
        const SettingsWindowRowText text = model.rowText(row);
        shown.push_back(text.title);
        shown.push_back(text.subtitle);
    }
    // nullopt means that no word of another platform was found. The text is printed on failure
    // because the loop alone would not tell which row it came from.
    for (const std::string& text : shown) EXPECT_EQ(nappaw::testing::otherPlatformWord(text), std::nullopt) << text;
    EXPECT_EQ(MacSettingsWindowModel::stretchSubtitle(), "这台电脑不支持耳机跟头，看着 ta 做就好。不在本机时点一下会先走过来。");
}

TEST_F(PlaysWindowTest, RowsFollowTheDevicesRegistered) {
    MacSettingsWindowModel model(services());
    EXPECT_EQ(model.visibleRows(), (std::vector<Row>{Row::wandKey, Row::haptics, Row::language, Row::autoHide,
                                                     Row::passThrough, Row::hide, Row::pairing, Row::statistics}));
    devices.setPetName("团子");
    // With another device registered, followYou comes in between language and autoHide; with a
    // watch, its row comes in between hide and pairing. The rows around them keep their order.
    devices.setFacts({.isCloudPaired = true, .registeredWatchCount = 2, .hasOtherRegisteredDevice = true});
    EXPECT_EQ(model.visibleRows(),
              (std::vector<Row>{Row::wandKey, Row::haptics, Row::language, Row::followYou, Row::autoHide,
                                Row::passThrough, Row::hide, Row::watch, Row::pairing, Row::statistics}));
    EXPECT_EQ(model.rowText(Row::watch).subtitle, "久坐到点时，团子 会跳去手腕喊你站起来。");
    EXPECT_EQ(model.rowText(Row::pairing).title, "已连上手机小窝");
    // The model keeps no answer of its own that could drift: the write must arrive in the presence
    // store, and the getter must agree with it.
    model.setFollowYouEnabled(true);
    EXPECT_TRUE(devices.facts().followYouEnabled);
    EXPECT_TRUE(model.followYouEnabled());
}

TEST_F(PlaysWindowTest, FishRowSaysWhenSpendingIsPaused) {
    MacSettingsWindowModel model(services());
    balance.set(12);
    awarded.set(3);
    EXPECT_EQ(model.fishTitle(), "小鱼干 12 颗");
    EXPECT_EQ(model.fishSubtitle(), "今天拿了 3 颗");
    // The refund sentence goes in front of today's count and does not replace it. Clearing the
    // flag brings back the short form.
    paused.set(true);
    EXPECT_EQ(model.fishSubtitle(), "有一笔退款，暂时不能用小鱼干换东西 · 今天拿了 3 颗");
    paused.set(false);
    EXPECT_EQ(model.fishSubtitle(), "今天拿了 3 颗");
    model.openShelves();
    EXPECT_EQ(shelvesShown, 1);
}

TEST_F(PlaysWindowTest, LanguageSubtitlePrefersTheNoticeThenTheRelaunchHint) {
    MacSettingsWindowModel model(services());
    EXPECT_EQ(model.languageSubtitle(), "支持 14 种语言，切换后重启 Lumaro 生效。");
    // A plain field that signals nothing. The subtitle is right at once because the model asks the
    // callback whenever the text is requested.
    needsRelaunch = true;
    EXPECT_EQ(model.languageSubtitle(), "已保存语言设置，重新打开 Lumaro 后生效。");
    relaunchNotice = "没能自动重启";
    // Read after both plain fields were set, so the growth below can come from the languageChanged
    // signal alone. That signal is what makes an open window repaint.
    const std::uint64_t before = model.revision().value();
    languageChanged.set(1);
    EXPECT_GT(model.revision().value(), before);
    // needsRelaunch is still true here, so the notice of the failed relaunch wins over the general
    // hint.
    EXPECT_EQ(model.rowText(Row::language).subtitle, "没能自动重启");
}

TEST_F(PlaysWindowTest, StretchButtonWaitsForThePet) {
    MacSettingsWindowModel model(services());
    EXPECT_EQ(model.stretchButtonTitle(), "铺垫子");
    model.startStretch();
    EXPECT_EQ(stretchesOpened, 1);
    awaitingStretch.set(true);
    EXPECT_EQ(model.stretchButtonTitle(), "正在赶过来…");
    EXPECT_FALSE(model.isStretchButtonEnabled());
    // Called directly, past the greyed button. The model itself has to refuse, or a second stretch
    // would open while the first is still waiting for the pet.
    model.startStretch();
    EXPECT_EQ(stretchesOpened, 1);
}

TEST_F(PlaysWindowTest, HideSwitchIsGreyedOutWhileThePetIsAwayUnlessAlreadyHidden) {
    MacSettingsWindowModel model(services());
    EXPECT_TRUE(model.isHideSwitchEnabled());
    devices.setFacts({.location = MacPetLocation::iphone});
    EXPECT_FALSE(model.isHideSwitchEnabled());
    // The setter keeps the same rule as the switch: a pet that is on the phone cannot be hidden
    // here, even when the call does not come from the switch.
    model.setHidden(true);
    EXPECT_FALSE(model.isHidden());

    devices.setFacts({.location = MacPetLocation::mac});
    model.setHidden(true);
    EXPECT_TRUE(w().isManuallyHidden().value());
    // Hidden first and gone afterwards: the switch must stay usable, otherwise the user could not
    // undo the hiding until the pet came back.
    devices.setFacts({.location = MacPetLocation::iphone});
    EXPECT_TRUE(model.isHideSwitchEnabled());
    model.setHidden(false);
    EXPECT_FALSE(w().isManuallyHidden().value());
}

TEST_F(PlaysWindowTest, ShowingThePetOverAFullScreenWindowKeepsItVisible) {
    MacSettingsWindowModel model(services());
    model.setHidden(true);
    EXPECT_FALSE(w().manualOverrideFullscreen().value());
    // The full-screen state begins after the pet was hidden by hand. Showing it now has to clear
    // the manual flag and also set the override, because full screen is a second reason to hide
    // it.
    w().idleMonitor().setFullscreenOrSharing(true);
    model.setHidden(false);
    EXPECT_FALSE(w().isManuallyHidden().value());
    EXPECT_TRUE(w().manualOverrideFullscreen().value());

    // Without a full-screen window nothing is overridden.
    model.setHidden(true);
    w().idleMonitor().setFullscreenOrSharing(false);
    model.setHidden(false);
    // The override was true a moment ago, so it must have been cleared on the way here. The test
    // does not say whether the hiding, the end of full screen or the last show does it.
    EXPECT_FALSE(w().manualOverrideFullscreen().value());
}

TEST_F(PlaysWindowTest, PassThroughAndAutoHideWriteTheirOwners) {
    MacSettingsWindowModel model(services());
    model.setPassThroughEnabled(true);
    EXPECT_TRUE(w().isPassThroughModeEnabled().value());
    model.setAutoHideInFullscreen(false);
    // autoHide is the rig's own variable, reached through the two callbacks in services().
    // Pass-through is owned by the world instead.
    EXPECT_FALSE(autoHide);
    EXPECT_FALSE(model.autoHideInFullscreen());
}

TEST_F(PlaysWindowTest, StatisticsSwitchStoresAndRereadsTheSharedPreference) {
    MacSettingsWindowModel model(services());
    EXPECT_TRUE(model.metricsEnabled().value());
    model.setMetricsEnabled(false);
    EXPECT_FALSE(MetricsPreferences::isEnabled(defaults));
    // Turned on again in the den while the window was closed.
    MetricsPreferences::setEnabled(defaults, true, nullptr);
    // The model holds a published copy of the preference and is not told about writes made
    // elsewhere. It stays on the old value until refreshMetrics reads the defaults again.
    EXPECT_FALSE(model.metricsEnabled().value());
    model.refreshMetrics();
    EXPECT_TRUE(model.metricsEnabled().value());
}

TEST_F(PlaysWindowTest, ResetPutsTheTreeBackAndStoresItEvenWhenItStandsThere) {
    MacSettingsWindowModel model(services());
    w().setFurnitureNormalizedX(0.3);
    model.resetTree();
    EXPECT_DOUBLE_EQ(w().furnitureNormalizedX().value(), 0.85);
    // The tree already stands at 0.85 when the key is removed. A reset that skipped an unchanged
    // position would leave the key absent, and the fallback of 0 below would show it.
    defaults.remove(PlaygroundWorld::kFurnitureNormalizedXKey);
    model.resetTree();
    EXPECT_DOUBLE_EQ(defaults.numberOr(PlaygroundWorld::kFurnitureNormalizedXKey, 0), 0.85);
}

TEST_F(PlaysWindowTest, ClipboardPairingShowsItsLinesUnderThePairingRow) {
    MacSettingsWindowModel model(services());
    const std::string instructions = "在 iPhone「我的 › 我的设备」复制配对码，再点右边。";
    EXPECT_EQ(model.rowText(Row::pairing).subtitle, instructions);
    EXPECT_EQ(model.rowText(Row::pairing).title, "粘贴配对码连上手机");

    // Blanks and line breaks count as an empty clipboard: the row says so, and no claim is sent.
    clipboard.setPlainText(" \n");
    model.startPairing();
    EXPECT_EQ(model.rowText(Row::pairing).subtitle, "剪贴板里还没有配对码。");
    EXPECT_FALSE(model.isClaimingPair().value());
    EXPECT_TRUE(devices.claimedCodes.empty());

    clipboard.setPlainText("pelko-pair://v1/abc#key\n");
    model.startPairing();
    // The clipboard text ended in a line break, which has to be trimmed before the code is sent.
    EXPECT_EQ(devices.claimedCodes, (std::vector<std::string>{"pelko-pair://v1/abc#key"}));
    EXPECT_EQ(model.pairingButtonTitle(), "连接中…");
    EXPECT_FALSE(model.isPairingButtonEnabled());
    // Starting a claim takes away the line left by the last attempt, so the empty-clipboard
    // message does not stay beside a running one.
    EXPECT_EQ(model.rowText(Row::pairing).subtitle, instructions);

    // Renamed while the claim is open, so the success line must take the pet's name when the
    // answer comes and not when the claim starts.
    devices.setPetName("团子");
    devices.answerClaim({});
    EXPECT_EQ(model.rowText(Row::pairing).subtitle, "已连上同一只 团子。");
    EXPECT_EQ(model.pairingButtonTitle(), "从剪贴板配对");
    EXPECT_EQ(pairedRecords, 1);

    // The clipboard still holds the code, so this is a full second attempt. Its failure gives a
    // general line without the error's details, and the count of recorded pairings stays at 1.
    model.startPairing();
    devices.answerClaim(std::unexpected(FriendsError::notConfigured()));
    EXPECT_EQ(model.rowText(Row::pairing).subtitle, "配对没成功，可在手机上重新生成一次再试。");
    EXPECT_EQ(pairedRecords, 1);
}

}  // namespace
}  // namespace nappaw::test
