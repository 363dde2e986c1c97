// The desk tab's behaviour below its widgets: the rows' texts per state, the pet-name save
// and its confirmation, launch at login over the login item, the hide switch's rule, the
// wand key, haptics, pass-through and Dock icon choices.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "den/plays/WandKeyLabels.hpp"
#include "DenDeskFixture.hpp"
#include "support/PlatformWords.hpp"

namespace nappaw {
namespace {

using test::DeskRig;
using Status = LoginItem::Status;

// The expected wording is written out here instead of being taken from MacDenDeskTexts, so a
// change of text there fails a test.
const std::string kNameHint = "显示在系统托盘、桌面与系统通知标题里，留空默认 77。";
const std::string kLaunchHint = "登录电脑后自动出现在系统托盘和桌面。";
const std::string kLaunchFailure = "没改成功，可在桌面环境的「自动启动」设置里手动开启。";
const std::string kLaunchApproval = "需要在桌面环境的「自动启动」设置里允许 Lumaro。";

// MARK: texts

TEST(DenDeskTexts, NoRowNamesTheOtherDesktopsThings) {
    namespace T = MacDenDeskTexts;
    // Rows whose text depends on an argument appear once per variant, or a foreign word in the
    // less common one would slip through.
    const std::vector<MacDeskRowText> rows{
        T::dockIconRow(),          T::petNameRow(false),  T::petNameRow(true),
        T::wandKeyRow(),           T::hapticsRow(false),  T::passThroughRow(WandModifierKey::option),
        T::passThroughRow(WandModifierKey::command), T::hideRow(), T::fullscreenRow(),
        T::launchAtLoginRow(std::nullopt), T::launchAtLoginRow(T::launchAtLoginFailureMessage()),
        T::launchAtLoginRow(T::launchAtLoginApprovalMessage())};
    for (const MacDeskRowText& row : rows) {
        // The check returns the word it found, so nullopt means none. The row's text is printed on
        // failure to show which row it was.
        EXPECT_EQ(testing::otherPlatformWord(row.title), std::nullopt) << row.title;
        EXPECT_EQ(testing::otherPlatformWord(row.subtitle), std::nullopt) << row.subtitle;
    }
}

TEST(DenDeskTexts, TheFixedRowsReadAsWritten) {
    using T = MacDeskRowText;
    // Pairs of actual and expected rows. Comparing whole rows covers the icon name and the title
    // as well as the subtitle.
    const std::vector<std::pair<T, T>> rows{
        {MacDenDeskTexts::dockIconRow(), T{"dock.rectangle", "任务栏图标", "窗口打开出现在任务栏时显示哪一张。"}},
        {MacDenDeskTexts::wandKeyRow(), T{"command", "逗猫棒按键", "按住这个键动鼠标，才出逗猫棒。"}},
        {MacDenDeskTexts::hapticsRow(true),
         T{"hand.tap", "触控板触感", "轻摸、划吊球和拎起时的触控板震动，默认轻柔。"}},
        // A machine whose desktop gives no trackpad feedback says so instead of offering it.
        {MacDenDeskTexts::hapticsRow(false), T{"hand.tap", "触控板触感", "这台电脑的桌面不提供触控板震动，暂不支持。"}},
        {MacDenDeskTexts::hideRow(),
         T{"rectangle.slash", "在桌面隐藏",
           "录屏或共享窗口时可临时收起桌面显示；不影响久坐提醒，也不会把 ta 送去其他设备。"}},
        {MacDenDeskTexts::fullscreenRow(),
         T{"rectangle.inset.filled", "全屏时自动藏起桌面伙伴与家具",
           "看视频、演示时把 ta 连同猫爬架和摆件一起收起，提醒改走系统通知。"}},
    };
    for (const auto& [actual, expected] : rows) EXPECT_EQ(actual, expected) << expected.title;
    EXPECT_EQ(MacDenDeskTexts::petNamePlaceholder(), "77");
    EXPECT_EQ(MacDenDeskTexts::petNameSaveTitle(), "保存");
}

// The temporary pass-through key must differ from the wand key, or one key would do two things. It
// is Super, except when the wand itself uses Super; then it is Ctrl.
struct PassThroughCase {
    WandModifierKey wandKey;
    const char* wandLabel;
    const char* temporaryKey;
};

class DenDeskPassThroughTest : public ::testing::TestWithParam<PassThroughCase> {};

TEST_P(DenDeskPassThroughTest, TheSubtitleNamesTheOtherKeyAndFollowsTheWandKey) {
    const PassThroughCase& c = GetParam();
    DeskRig rig;
    // From another key, so the choice is a change that gets stored.
    rig.desk->setWandModifierKey(c.wandKey == WandModifierKey::shift ? WandModifierKey::control : WandModifierKey::shift);
    // The row below is built after this call and takes no argument, so it has to find the new wand
    // key by itself.
    rig.desk->setWandModifierKey(c.wandKey);
    EXPECT_EQ(wandKeyLabel(c.wandKey), c.wandLabel);
    const MacDeskRowText row = rig.desk->passThroughRow();
    EXPECT_EQ(row.icon, "eye.slash");
    EXPECT_EQ(row.title, "专注防挡穿透（Ctrl+Alt+X）");
    EXPECT_EQ(row.subtitle, std::string("开启后背后有窗口时鼠标移过自动极淡穿透；平时随时可摸猫，按住 ") + c.temporaryKey +
                                " 移过去也能临时穿透。");
    // Read from the suite by its raw value, to show that the choice was stored and not just held
    // by the monitor.
    EXPECT_EQ(rig.standard.string(WandInputMonitor::kModifierDefaultsKey), std::string(rawValue(c.wandKey)));
}

// Covers the four modifier keys. The third is the one where the temporary key has to switch from
// Super to Ctrl.
INSTANTIATE_TEST_SUITE_P(WandKeys, DenDeskPassThroughTest,
                         ::testing::Values(PassThroughCase{WandModifierKey::option, "Alt", "Super"},
                                           PassThroughCase{WandModifierKey::control, "Ctrl", "Super"},
                                           PassThroughCase{WandModifierKey::command, "Super", "Ctrl"},
                                           PassThroughCase{WandModifierKey::shift, "Shift", "Super"}));

TEST(DenDeskTexts, PetNameAndLaunchRowsPerState) {
    DeskRig rig;
    EXPECT_EQ(rig.desk->petNameRow(), (MacDeskRowText{"tag", "宠物名字", kNameHint}));
    // The flag is set directly, without a save, which shows that the row's text follows from the
    // state alone.
    rig.state->petNameSaved.set(true);
    EXPECT_EQ(rig.desk->petNameRow(), (MacDeskRowText{"tag", "宠物名字", "名字已保存。"}));

    EXPECT_EQ(rig.desk->launchAtLoginRow(), (MacDeskRowText{"power", "开机自启", kLaunchHint}));
    // An outcome message takes the place of the hint in the subtitle, while the icon and the title
    // stay.
    rig.state->launchAtLoginMessage.set(kLaunchFailure);
    EXPECT_EQ(rig.desk->launchAtLoginRow(), (MacDeskRowText{"power", "开机自启", kLaunchFailure}));
}

// MARK: pet name

struct PetNameCase {
    // What the user typed into the field, before trimming and shortening.
    const char* typed;
    // What is left afterwards, expected in the store, in the field and in the pet's line alike.
    const char* kept;
};

class DenDeskPetNameTest : public ::testing::TestWithParam<PetNameCase> {};

TEST_P(DenDeskPetNameTest, TheFieldShowsWhatTheStoreKeptAndThePetSaysIt) {
    DeskRig rig;
    rig.state->petNameDraft.set(GetParam().typed);
    rig.desk->savePetName();
    // The model passes the draft on untouched. Trimming and shortening belong to the owner, so
    // there is one set of rules for names.
    EXPECT_EQ(rig.owners.calls, std::vector<std::string>{std::string("setPetName(") + GetParam().typed + ")"});
    // The field is filled again with the name the owner kept. For a draft of blanks it changes to
    // 77.
    EXPECT_EQ(rig.state->petNameDraft.value(), GetParam().kept);
    EXPECT_TRUE(rig.state->petNameSaved.value());
    EXPECT_EQ(rig.desk->petNameRow().subtitle, "名字已保存。");
    // The pet speaks the kept name, not the typed one, so a shortened name is heard as it will be
    // used.
    EXPECT_EQ(rig.state->previewLine.value(), std::string("好，以后我就叫 ") + GetParam().kept + "。");
}

// Blank input falls back to 77, outer white space goes, and sixteen characters are kept: the
// letters a to t end at p. In the emoji case two places go to the emoji and fourteen remain for
// the rest, though the emoji consist of several code points. The last case shows that percent
// signs are plain text and not a format.
INSTANTIATE_TEST_SUITE_P(
    Names, DenDeskPetNameTest,
    ::testing::Values(PetNameCase{"", "77"}, PetNameCase{"   \n\t ", "77"}, PetNameCase{"  团子 \n", "团子"},
                      PetNameCase{"abcdefghijklmnopqrst", "abcdefghijklmnop"},
                      // Emoji with skin tones and a family are one character each.
                      PetNameCase{"\U0001F44D\U0001F3FD\U0001F468\u200D\U0001F469\u200D\U0001F467猫猫猫猫猫猫猫猫猫猫猫猫猫猫猫猫",
                                  "\U0001F44D\U0001F3FD\U0001F468\u200D\U0001F469\u200D\U0001F467猫猫猫猫猫猫猫猫猫猫猫猫猫猫"},
                      PetNameCase{"%@ 100%", "%@ 100%"}));

// With saves at 0 s and 2 s the timers end at 3 s and 5 s. A second save does not cancel or
// prolong the first timer, so the confirmation is still there at 2.999 s and gone at 3.001 s.
TEST(DenDeskPetName, EachSaveRunsItsOwnThreeSecondTimer) {
    DeskRig rig;
    rig.state->petNameDraft.set("豆豆");
    rig.desk->savePetName();
    rig.loop.advance(2);
    rig.desk->savePetName();
    EXPECT_EQ(rig.desk->pendingPetNameResets(), 2);
    rig.loop.advance(0.999);
    EXPECT_TRUE(rig.state->petNameSaved.value());
    // The first save's timer clears the flag, 1 s after the second save.
    rig.loop.advance(0.002);
    EXPECT_FALSE(rig.state->petNameSaved.value());
    EXPECT_EQ(rig.desk->pendingPetNameResets(), 1);
    // Now at 5.001 s the second timer has run too. It finds the flag already cleared and leaves it
    // so, and no timer is left pending.
    rig.loop.advance(2);
    EXPECT_FALSE(rig.state->petNameSaved.value());
    EXPECT_EQ(rig.desk->pendingPetNameResets(), 0);
}

// The flag lives in the state, which outlasts the model. If the model left it set, the next one
// over the same state would open with an old confirmation.
TEST(DenDeskPetName, ASectionThatGoesAwayClearsTheConfirmation) {
    DeskRig rig;
    rig.desk->savePetName();
    rig.desk.reset();
    EXPECT_FALSE(rig.state->petNameSaved.value());
    // Moves past the three seconds of the pending timer, which must not touch the destroyed model.
    rig.loop.advance(5);
}

// MARK: launch at login

struct LaunchCase {
    // Becomes the last part of the test's name, so it must be unique in the list and consist of
    // letters, digits or underscores.
    const char* name;
    Status before;
    bool wanted;
    // The error for the next call on the login item, or nothing if that call should succeed.
    std::optional<std::string> failure;
    // What the login item reports after a successful registration. It has no effect in the cases
    // that turn the setting off.
    Status afterRegister;
    // The expected switch position, which may differ from the one that was wanted.
    bool switchOn;
    std::optional<std::string> message;
};

class DenDeskLaunchTest : public ::testing::TestWithParam<LaunchCase> {};

// The switch follows the status reported afterwards, not the wish. When approval is needed the
// user asked for on but sees off, and when turning off fails while enabled the switch stays on.
TEST_P(DenDeskLaunchTest, TheSwitchShowsWhatTheSessionReportsAfterTheChange) {
    const LaunchCase& c = GetParam();
    DeskRig rig;
    rig.loginItem.setStatus(c.before);
    rig.loginItem.statusAfterRegister = c.afterRegister;
    rig.loginItem.failNext = c.failure;
    // An old message is put in place first, so the successful cases, which expect none, prove that
    // a new change clears it.
    rig.state->launchAtLoginMessage.set("an earlier outcome");
    rig.desk->setLaunchAtLogin(c.wanted);
    EXPECT_EQ(rig.state->launchAtLogin.value(), c.switchOn);
    EXPECT_EQ(rig.state->launchAtLoginMessage.value(), c.message);
    EXPECT_EQ(rig.desk->launchAtLoginRow().subtitle, c.message.value_or(kLaunchHint));
    // A failed call counts as well: OnFails still expects one registration. Asking for one
    // direction must not call the other.
    EXPECT_EQ(rig.loginItem.registerCalls, c.wanted ? 1 : 0);
    EXPECT_EQ(rig.loginItem.unregisterCalls, c.wanted ? 0 : 1);
}

// The two failing cases carry different error texts but expect the same message, so the login
// item's own wording does not reach the user. Needing approval is not a failure and has its own
// message.
INSTANTIATE_TEST_SUITE_P(
    Changes, DenDeskLaunchTest,
    ::testing::Values(
        LaunchCase{"OnSucceeds", Status::notRegistered, true, std::nullopt, Status::enabled, true, std::nullopt},
        LaunchCase{"OffSucceeds", Status::enabled, false, std::nullopt, Status::enabled, false, std::nullopt},
        LaunchCase{"OnNeedsApproval", Status::notRegistered, true, std::nullopt, Status::requiresApproval, false,
                   kLaunchApproval},
        LaunchCase{"OnFails", Status::notRegistered, true, "disk full", Status::enabled, false, kLaunchFailure},
        LaunchCase{"OffFailsWhileEnabled", Status::enabled, false, "read-only", Status::enabled, true,
                   kLaunchFailure}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DenDeskLaunch, WithoutALoginItemItReadsOffAndEveryChangeFails) {
    DeskRig rig;
    rig.withLoginItem = false;
    // Builds again because the model got its login item pointer when the rig was constructed,
    // before the flag was cleared.
    rig.build();
    rig.desk->reloadLaunchAtLogin();
    EXPECT_FALSE(rig.state->launchAtLogin.value());
    rig.desk->setLaunchAtLogin(true);
    EXPECT_FALSE(rig.state->launchAtLogin.value());
    EXPECT_EQ(rig.state->launchAtLoginMessage.value(), kLaunchFailure);
}

// Reloading updates the switch and nothing else. The message describes the last attempt, so it
// stays until the next change replaces or clears it.
TEST(DenDeskLaunch, ReloadingReadsTheStatusAndKeepsTheMessage) {
    DeskRig rig;
    rig.state->launchAtLoginMessage.set(kLaunchFailure);
    rig.loginItem.setStatus(Status::enabled);
    rig.desk->reloadLaunchAtLogin();
    EXPECT_TRUE(rig.state->launchAtLogin.value());
    EXPECT_EQ(rig.state->launchAtLoginMessage.value(), kLaunchFailure);
}

// MARK: hiding

TEST(DenDeskHide, ThePetAwayAndShownCannotBeHiddenButAHiddenPetCanAlwaysBeShown) {
    // The switch works while the pet is on this computer or is hidden. Away and shown is the one
    // state in which it is disabled.
    DeskRig rig;
    EXPECT_TRUE(rig.desk->isHideSwitchEnabled());
    rig.owners.where.set(MacPetLocation::iphone);
    EXPECT_FALSE(rig.desk->isHideSwitchEnabled());
    // The model applies the rule itself and does not rely on the switch being disabled, so the
    // call ends without reaching an owner.
    rig.desk->setDesktopHidden(true);
    EXPECT_TRUE(rig.owners.calls.empty());
    rig.owners.where.set(MacPetLocation::mac);
    EXPECT_TRUE(rig.desk->isHideSwitchEnabled());

    // Hidden at home and then moved to the watch, the pet can still be shown. Showing it leads to
    // away and shown, so the switch is disabled right after.
    rig.desk->setDesktopHidden(true);
    rig.owners.where.set(MacPetLocation::watch);
    EXPECT_TRUE(rig.desk->isHideSwitchEnabled());
    rig.desk->setDesktopHidden(false);
    EXPECT_FALSE(rig.desk->isHideSwitchEnabled());
}

// Hiding is the single call "interrupt", which in the fixture also sets the hidden flag. Showing
// clears that flag before the skin and power refreshes, so these already see a visible pet.
TEST(DenDeskHide, HidingInterruptsPlayAndShowingRunsItsStepsInOrder) {
    DeskRig rig;
    rig.desk->setDesktopHidden(true);
    EXPECT_TRUE(rig.desk->isDesktopHidden());
    rig.desk->setDesktopHidden(false);
    EXPECT_EQ(rig.owners.calls,
              (std::vector<std::string>{"interrupt", "hidden(off)", "refreshSkin", "refreshPower"}));
    // Nothing is in full screen here, so showing the pet leaves the override off.
    EXPECT_FALSE(rig.owners.fullscreenOverride.value());
}

TEST(DenDeskHide, ShowingDuringFullScreenOverridesTheAutoHideAndHidingAgainClearsIt) {
    DeskRig rig;
    rig.owners.fullscreenOrSharing = true;
    rig.desk->setDesktopHidden(true);
    // Drops the entry made by hiding, so the comparison below covers the steps of showing alone.
    rig.owners.calls.clear();
    rig.desk->setDesktopHidden(false);
    // The override comes after the pet is unhidden and before both refreshes. Without it the
    // automatic hiding in full screen would keep the pet away although the user asked for it.
    EXPECT_EQ(rig.owners.calls,
              (std::vector<std::string>{"hidden(off)", "override(on)", "refreshSkin", "refreshPower"}));
    EXPECT_TRUE(rig.owners.fullscreenOverride.value());
    rig.desk->setDesktopHidden(true);
    // Hiding again goes through the interrupt, which resets the override. Otherwise a later full
    // screen would still be overridden.
    EXPECT_FALSE(rig.owners.fullscreenOverride.value());
}

// Checks the owners' values and not the log, because the fixture writes no entry for the
// full-screen switch.
TEST(DenDeskHide, TheFullScreenAndPassThroughSwitchesWriteTheirOwners) {
    DeskRig rig;
    rig.desk->setAutoHideInFullscreen(false);
    EXPECT_FALSE(rig.owners.autoHide.value());
    EXPECT_FALSE(rig.desk->autoHideInFullscreen());
    rig.desk->setPassThroughModeEnabled(true);
    EXPECT_TRUE(rig.owners.passThrough.value());
}

// MARK: haptics and the Dock icon

TEST(DenDeskHaptics, OffPlaysNoPreviewAndTheOthersPlayOneEvenRightAfterACue) {
    DeskRig rig;
    rig.desk->setHapticStrength(MacHapticStrength::off);
    EXPECT_TRUE(rig.trackpad.taps.empty());
    EXPECT_EQ(rig.haptics.strength().value(), MacHapticStrength::off);
    rig.desk->setHapticStrength(MacHapticStrength::gentle);
    // A size is remembered instead of an exact number, so the test does not depend on how many
    // taps make up a preview.
    const std::size_t afterGentle = rig.trackpad.taps.size();
    EXPECT_GT(afterGentle, 0u);
    // The loop has not advanced since the gentle preview, so by its clock both come at the same
    // moment. The second must still play and not be dropped for following too closely.
    rig.desk->setHapticStrength(MacHapticStrength::distinct);
    EXPECT_GT(rig.trackpad.taps.size(), afterGentle);
    EXPECT_EQ(rig.standard.string(MacHapticPreferences::kStrengthKey), "distinct");
}

TEST(DenDeskDock, ChoosingAStyleStoresItOnceAndTheSameAgainWritesNothing) {
    DeskRig rig;
    // With nothing stored the style reads as the paw.
    EXPECT_EQ(rig.desk->dockIconStyle(), MacDockIconStyle::paw);
    rig.desk->selectDockIconStyle(MacDockIconStyle::near);
    EXPECT_EQ(rig.desk->dockIconStyle(), MacDockIconStyle::near);
    EXPECT_EQ(rig.standard.string(MacDockIconManager::kStyleKey), "near");
    // Both counts are taken after the first choice. The stored text would be the same after a
    // second write, so only the counters can show that choosing the same style again did nothing.
    const int writes = rig.standard.writesOf(MacDockIconManager::kStyleKey);
    const int applied = rig.target.applied;
    rig.desk->selectDockIconStyle(MacDockIconStyle::near);
    EXPECT_EQ(rig.standard.writesOf(MacDockIconManager::kStyleKey), writes);
    EXPECT_EQ(rig.target.applied, applied);
}

// With no skin stored, the preview falls back to the built-in one.
TEST(DenDeskDock, ThePreviewSkinIsTheStoredOneShownAsThePetSourceShowsIt) {
    DeskRig rig;
    EXPECT_EQ(rig.desk->dockPreviewSkinID(), "builtin.77art");
    rig.standard.setString(MacDockIconManager::kCurrentSkinKey, "custom.sitter");
    EXPECT_EQ(rig.desk->dockPreviewSkinID(), "custom.sitter");
    // The stored id stays "custom.sitter"; just the answer of the pet source changes. The preview
    // asks again at each call, so it follows without a rebuild.
    rig.pets.walkless.insert("custom.sitter");
    EXPECT_EQ(rig.desk->dockPreviewSkinID(), "builtin.77art");
}

}  // namespace
}  // namespace nappaw
