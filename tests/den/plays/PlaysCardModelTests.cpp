// The desktop plays card below its widget: switches through the capabilities, the audio
// gate, the permission rows per state, the on-demand requests and the poll's lifetime.
#include <gtest/gtest.h>

#include "base/Defaults.hpp"
#include "den/plays/MacDirectPlaysCardModel.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "platform/fake/FakeAccessibilityPermission.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "support/PlatformWords.hpp"

namespace nappaw::test {
namespace {

// Holds the card's model with what it depends on. Members are built in the order they are
// declared, so defaults, permission and loop must stay above capabilities, which takes their
// addresses, and the counters above model, whose callbacks use them. The callbacks capture this,
// so a rig must not be copied or moved.
struct CardRig {
    explicit CardRig(bool audioAvailable = true) : audio(audioAvailable) {}
    MemoryDefaults defaults;
    ManualRunLoop loop;
    FakeAccessibilityPermission permission{false, false};
    MacDirectCapabilities capabilities{&defaults, &permission, &loop};
    bool audio;
    int audioProbes = 0;
    bool captureAnswer = false;
    int captureRequests = 0;
    MacDirectPlaysCardModel model{capabilities,
                                  [this] {
                                      // Reads audio at the time of the call, so a test can change
                                      // the answer after the rig is built.
                                      ++audioProbes;
                                      return audio;
                                  },
                                  [this] {
                                      // Counts the request and returns whatever the test put in
                                      // captureAnswer, so no real screen capture prompt is needed.
                                      ++captureRequests;
                                      return captureAnswer;
                                  }};
};

TEST(DenPlaysCard, NoTextNamesTheOtherDesktopsThings) {
    for (const DirectPlay play : kAllDirectPlays) {
        const DirectPlayRowText text = MacDirectPlaysCardModel::rowText(play);
        for (const std::string& shown : {text.title, text.subtitle})
            EXPECT_EQ(nappaw::testing::otherPlatformWord(shown), std::nullopt) << shown;
    }
    for (const DirectPermission permission : {DirectPermission::accessibility, DirectPermission::screenRecording}) {
        const DirectPermissionRowText text = MacDirectPlaysCardModel::permissionText(permission);
        for (const std::string& shown : {text.title, text.detail})
            EXPECT_EQ(nappaw::testing::otherPlatformWord(shown), std::nullopt) << shown;
    }
    // The Dock patrol says what it does on this desktop: it has no badge to walk to.
    EXPECT_EQ(MacDirectPlaysCardModel::rowText(DirectPlay::dockPatrol).title, "任务栏红点巡逻");
}

TEST(DenPlaysCard, FreshInstallShowsOnlyTypingOnAndBothPermissionsMissing) {
    CardRig rig;
    for (const DirectPlay play : kAllDirectPlays) {
        // The expected value is itself a comparison: true for typingCompanion and false for the
        // other plays.
        EXPECT_EQ(rig.model.isOn(play), play == DirectPlay::typingCompanion) << static_cast<int>(play);
        // The rig reports audio as available by default, so audioReact is enabled here too.
        EXPECT_TRUE(rig.model.isEnabled(play));
    }
    for (const DirectPermission permission : kAllDirectPermissions) {
        EXPECT_EQ(rig.model.statusText(permission), "未授权");
        EXPECT_TRUE(rig.model.showsGrantButton(permission));
    }
    // Nothing was asked of the desktop just by showing the card's model.
    EXPECT_EQ(rig.permission.requestCount(), 0);
    EXPECT_EQ(rig.captureRequests, 0);
}

TEST(DenPlaysCard, EachSwitchIsStoredUnderItsOwnKey) {
    const struct {
        DirectPlay play;
        std::string_view key;
    } cases[] = {
        {DirectPlay::typingCompanion, MacDirectCapabilities::kTypingCompanionEnabledKey},
        {DirectPlay::uiStepping, MacDirectCapabilities::kUiSteppingEnabledKey},
        {DirectPlay::desktopIconPlay, MacDirectCapabilities::kDesktopIconPlayEnabledKey},
        {DirectPlay::progressWatch, MacDirectCapabilities::kProgressWatchEnabledKey},
        {DirectPlay::audioReact, MacDirectCapabilities::kAudioReactEnabledKey},
        {DirectPlay::dockPatrol, MacDirectCapabilities::kDockPatrolEnabledKey},
    };
    for (const auto& c : cases) {
        // A new rig per case starts from empty defaults, so one switch's stored value cannot help
        // the next case pass.
        CardRig rig;
        // Uses the opposite of the starting value, so typingCompanion is switched off and the
        // others on. Setting a switch to the value it already has would prove nothing.
        const bool flipped = !rig.model.isOn(c.play);
        rig.model.setOn(c.play, flipped);
        EXPECT_EQ(rig.model.isOn(c.play), flipped) << c.key;
        // The fallback is the opposite of the expected value, so a missing key fails the check.
        // For dockPatrol, flipped is true and the fallback false: only a stored true passes.
        EXPECT_EQ(rig.defaults.boolOr(c.key, !flipped), flipped) << c.key;
    }
}

TEST(DenPlaysCard, AudioSwitchIsGreyedOutWithoutAMeterAndKeepsItsValueAndSubtitle) {
    CardRig rig(false);
    rig.defaults.setBool(MacDirectCapabilities::kAudioReactEnabledKey, true);
    // Built over the same defaults after the value is stored, so the switch starts from the stored
    // true, as it would on a later launch.
    MacDirectCapabilities stored(&rig.defaults, &rig.permission, &rig.loop);
    MacDirectPlaysCardModel model(stored, [] { return false; });
    EXPECT_FALSE(model.isEnabled(DirectPlay::audioReact));
    EXPECT_TRUE(model.isOn(DirectPlay::audioReact));
    EXPECT_EQ(MacDirectPlaysCardModel::rowText(DirectPlay::audioReact).subtitle,
              "放音乐时轻晃打节拍，突发巨响会竖起飞机耳。只读系统输出音量，不录音、不碰麦克风。");
    // A greyed-out switch changes nothing.
    model.setOn(DirectPlay::audioReact, false);
    // The value survives both the missing meter and the attempt to switch it off, so the user's
    // choice is still there when audio becomes available.
    EXPECT_TRUE(model.isOn(DirectPlay::audioReact));
    // The other switches stay usable.
    EXPECT_TRUE(model.isEnabled(DirectPlay::dockPatrol));
}

TEST(DenPlaysCard, AudioGateIsAskedAgainEachTimeTheCardAppears) {
    CardRig rig(false);
    EXPECT_FALSE(rig.model.isEnabled(DirectPlay::audioReact));
    // The change comes after the model has already answered false, so the model must ask again to
    // see it.
    rig.audio = true;
    rig.model.appear();
    EXPECT_TRUE(rig.model.isEnabled(DirectPlay::audioReact));
    rig.model.setOn(DirectPlay::audioReact, true);
    EXPECT_TRUE(rig.model.isOn(DirectPlay::audioReact));
    // One probe gave the first false and one the later true. setOn and isOn come after both, so
    // they add none.
    EXPECT_EQ(rig.audioProbes, 2);
}

TEST(DenPlaysCard, AccessibilityGrantTurnsTheBusOnAndTheRowToGranted) {
    CardRig rig;
    // Goes to the accessibility fake alone: its count rises by one while the screen capture count
    // stays at zero.
    rig.model.requestPermission(DirectPermission::accessibility);
    EXPECT_EQ(rig.permission.requestCount(), 1);
    EXPECT_TRUE(rig.model.isGranted(DirectPermission::accessibility));
    EXPECT_EQ(rig.model.statusText(DirectPermission::accessibility), "已授权");
    EXPECT_FALSE(rig.model.showsGrantButton(DirectPermission::accessibility));
    // The screen row is untouched.
    EXPECT_EQ(rig.captureRequests, 0);
    EXPECT_TRUE(rig.model.showsGrantButton(DirectPermission::screenRecording));
}

TEST(DenPlaysCard, ScreenRequestPublishesOnlyAChangedAnswer) {
    CardRig rig;
    int published = 0;
    // Watches the capability itself, not the card. The count is still 0 after the first request,
    // so neither subscribing nor a repeated false calls back.
    const Subscription watch = rig.capabilities.screenRecordingGranted().subscribe([&](bool) { ++published; });
    rig.captureAnswer = false;
    rig.model.requestPermission(DirectPermission::screenRecording);
    EXPECT_EQ(rig.captureRequests, 1);
    EXPECT_EQ(published, 0);
    // The answer goes from false to true, so the second request is published once and the row's
    // text follows.
    rig.captureAnswer = true;
    rig.model.requestPermission(DirectPermission::screenRecording);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(rig.model.statusText(DirectPermission::screenRecording), "已授权");
}

TEST(DenPlaysCard, PollRunsWhileShownAndPicksUpAGrantMadeElsewhere) {
    CardRig rig;
    rig.model.appear();
    EXPECT_TRUE(rig.capabilities.isSettingsPolling());
    // Taken after appear, so a refresh made by appearing is not mistaken for one made by the poll.
    const int refreshes = rig.permission.refreshCount();
    // The user turned assistive technologies on in the desktop's own settings.
    rig.permission.setSystemState(true);
    // The test moves the manual loop's time itself, so nothing really waits. This step must be
    // long enough for at least one poll.
    rig.loop.advance(1.05);
    EXPECT_GT(rig.permission.refreshCount(), refreshes);
    EXPECT_TRUE(rig.model.isGranted(DirectPermission::accessibility));
    rig.model.disappear();
    EXPECT_FALSE(rig.capabilities.isSettingsPolling());
    // The count is taken again after disappear. The loop then advances 5, well beyond the 1.05
    // that brought a refresh before, and the count must not move: a poll that outlived the card
    // would raise it.
    const int stopped = rig.permission.refreshCount();
    rig.loop.advance(5);
    EXPECT_EQ(rig.permission.refreshCount(), stopped);
}

}  // namespace
}  // namespace nappaw::test
