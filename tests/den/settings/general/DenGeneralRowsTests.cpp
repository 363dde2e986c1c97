// The how-to-play block, the share row's copy and confirmation, the statistics switch, the
// about row, and the build's web addresses.
#include <gtest/gtest.h>

#include "DenGeneralFixture.hpp"
#include "server/Metrics.hpp"

namespace nappaw::test {
namespace {

// --- How to play ---

struct KeyCase {
    WandModifierKey key;
    const char* wandLabel;
    const char* passThroughLabel;
};

// Runs once per wand key and checks both key names in the paragraph: the one that brings out the
// wand and the one that lets the pointer through.
class HowToPlayParagraph : public ::testing::TestWithParam<KeyCase> {};

TEST_P(HowToPlayParagraph, NamesTheChosenWandKeyAndThePassThroughKey) {
    const KeyCase& c = GetParam();
    const std::string text = DenGeneralRows::howToPlayParagraph(c.key);
    // Searching backwards from position 0 can only match at the very start, so this is a "begins
    // with" check; a match further into the text would give another result and fail.
    EXPECT_EQ(text.rfind(std::string("按住 ") + c.wandLabel + " 动鼠标出逗猫棒；", 0), 0U) << text;
    EXPECT_NE(text.find(std::string("挡住背后文字时按住 ") + c.passThroughLabel + " 移过去即极淡穿透"),
              std::string::npos)
        << text;
}

// Super is the pass-through key unless the wand already uses it, in which case Ctrl takes over.
// The two gestures therefore never share a key.
INSTANTIATE_TEST_SUITE_P(Keys, HowToPlayParagraph,
                         ::testing::Values(KeyCase{WandModifierKey::option, "Alt", "Super"},
                                           KeyCase{WandModifierKey::control, "Ctrl", "Super"},
                                           KeyCase{WandModifierKey::command, "Super", "Ctrl"},
                                           KeyCase{WandModifierKey::shift, "Shift", "Super"}));

TEST(HowToPlay, TheWholeParagraphNamesThisDesktopsKeys) {
    // Compares the full text, which also covers the middle sentences that the per-key cases skip.
    // Command is the one choice that moves the pass-through key to Ctrl.
    EXPECT_EQ(DenGeneralRows::howToPlayParagraph(WandModifierKey::command),
              "按住 Super 动鼠标出逗猫棒；按住后颈拎起来，轻点慢眨眼；右键点猫或家具可就地操作；拖动猫爬架、窝和摆件沿底边换位置；"
              "挡住背后文字时按住 Ctrl 移过去即极淡穿透（从外部拖选文字扫过也会自动让路，按 Ctrl+Alt+X 可切换长开防挡穿透）。");
}

TEST(HowToPlay, TheParagraphFollowsTheWandKey) {
    GeneralRig rig;
    EXPECT_NE(rig.rows->howToPlayParagraph().find("按住 Alt 动鼠标"), std::string::npos);
    // The same rows object has to give the new key on the next call, with no rebuild or reload in
    // between.
    rig.wandKey.set(WandModifierKey::shift);
    EXPECT_NE(rig.rows->howToPlayParagraph().find("按住 Shift 动鼠标"), std::string::npos);
}

TEST(HowToPlay, TheRepairsReachTheOnboardingTheTreeAndTheTutorial) {
    GeneralRig rig;
    rig.rows->replayOnboarding();
    EXPECT_EQ(rig.haptics, std::vector<MacHapticCue>{MacHapticCue::bodyTap});
    EXPECT_EQ(rig.onboardingReplays, 1);
    // One cue had been recorded when the replay callback ran; a 0 here would mean the replay was
    // asked for before the cue.
    EXPECT_EQ(rig.hapticsAtReplay, 1u) << "the cue plays first";

    rig.rows->resetCatTree();
    EXPECT_EQ(rig.furnitureXs, std::vector<double>{0.85});
    EXPECT_EQ(rig.state->previewLine.value(), "猫爬架搬回右下角了。");
    // Pressed again with the tree already home: the line is said again.
    rig.state->previewLine.set(std::nullopt);
    // The reset sends its fixed target without checking where the tree is, so the second press
    // adds a second entry. The line was cleared just before so that its return can be seen.
    rig.rows->resetCatTree();
    EXPECT_EQ(rig.furnitureXs.size(), 2U);
    EXPECT_EQ(rig.state->previewLine.value(), "猫爬架搬回右下角了。");

    rig.rows->showWandTutorialAgain();
    EXPECT_EQ(rig.wandTutorials, 1);
}

// --- Share ---

TEST(ShareRow, CopiesTheDownloadLinkAndSpellsItsShortForm) {
    GeneralRig rig;
    // The subtitle shows the link without its scheme, while the clipboard below gets the full
    // https form.
    EXPECT_EQ(rig.rows->shareSubtitle(), "复制下载链接 lumaro.example/go/mac 发给朋友。");
    EXPECT_EQ(rig.rows->shareButtonTitle(), "复制链接");
    rig.rows->copyShareLink();
    EXPECT_EQ(rig.clipboard, "https://lumaro.example/go/mac");
    EXPECT_EQ(rig.rows->shareButtonTitle(), "链接已复制");
}

// Each copy has to replace the running timer. If the first one survived, it would fire 3 s after
// the first copy, only 1 s after the second, and the flag would already be false at the first
// check.
TEST(ShareRow, ANewerCopyRestartsTheThreeSeconds) {
    GeneralRig rig;
    rig.rows->copyShareLink();
    rig.loop.advance(2);
    rig.rows->copyShareLink();
    rig.loop.advance(2.9);  // 4.9 s after the first copy
    EXPECT_TRUE(rig.state->recommendCopied.value());
    rig.loop.advance(0.1);
    EXPECT_FALSE(rig.state->recommendCopied.value());
    // The first copy's timer must be gone as well as the second's, or one would still be waiting
    // here.
    EXPECT_EQ(rig.loop.pendingTimers(), 0U);
}

TEST(ShareRow, RecordsTheTapOnlyWhileStatisticsAreOn) {
    GeneralRig rig;
    rig.rows->copyShareLink();
    const auto events = rig.metrics.outbox().all(static_cast<double>(rig.loop.epochMillis()) / 1000.0);
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].event, "share_tap");
    EXPECT_EQ(events[0].props.at("asset"), MetricsValue("recommend_link"));
    EXPECT_EQ(events[0].props.at("entry"), MetricsValue("mac_den_settings"));

    // Switching off also drops the tap queued above. The empty queue at the end therefore shows
    // two things: the old event went, and the second copy added none.
    rig.rows->setMetricsEnabled(false);
    // Cleared so that the next check proves a new copy; otherwise the text left by the first one
    // would satisfy it.
    rig.clipboard.reset();
    rig.rows->copyShareLink();
    EXPECT_EQ(rig.clipboard, "https://lumaro.example/go/mac");
    EXPECT_TRUE(rig.queuedEventNames().empty());
}

// Calls the copy directly although canShare is false: the method itself has to do nothing, without
// relying on a disabled button. No text, no confirmation and no event may come out of it.
TEST(ShareRow, WithoutAWebsiteThereIsNothingToCopy) {
    GeneralRig rig(DenWebAddresses::fromSettings("", ""));
    EXPECT_FALSE(rig.rows->canShare());
    EXPECT_EQ(rig.rows->shareSubtitle(), "复制下载链接发给朋友。");
    rig.rows->copyShareLink();
    EXPECT_EQ(rig.clipboard, std::nullopt);
    EXPECT_FALSE(rig.state->recommendCopied.value());
    EXPECT_TRUE(rig.queuedEventNames().empty());
}

// --- Usage statistics ---

TEST(StatisticsSwitch, IsOnForAFreshInstallAndStoresTheChoice) {
    GeneralRig rig;
    // Set to false by hand so the reload has something to correct. Nothing is stored yet, and a
    // store without a value reads as on.
    rig.state->metricsEnabled.set(false);
    rig.rows->reloadMetricsEnabled();
    EXPECT_TRUE(rig.state->metricsEnabled.value());

    // Puts one event in the queue first; without it the empty check below would pass even if
    // switching off dropped nothing.
    rig.metrics.track("app_active", {}, false);
    rig.rows->setMetricsEnabled(false);
    EXPECT_FALSE(rig.state->metricsEnabled.value());
    // The choice is stored as an explicit false, since a missing value would read as on again.
    EXPECT_EQ(rig.standard.boolValue(MetricsPreferences::enabledKey), false);
    EXPECT_TRUE(rig.queuedEventNames().empty());  // turning off drops the queue

    // A change made elsewhere shows the next time the switch comes on screen.
    MetricsPreferences::setEnabled(rig.standard, true, nullptr);
    // The line above writes only to the defaults, so the state still says off until this reload
    // reads them again.
    rig.rows->reloadMetricsEnabled();
    EXPECT_TRUE(rig.state->metricsEnabled.value());
}

// --- About ---

TEST(AboutRow, ShowsTheVersionLineAndOpensThePages) {
    GeneralRig rig;
    EXPECT_EQ(rig.rows->versionLine(), "v0.9.1 (42)");
    rig.rows->openTerms();
    rig.rows->openPrivacy();
    rig.rows->showAbout();
    // The terms link comes from its own setting, while the privacy page is built on the website's
    // root.
    EXPECT_EQ(rig.opened, (std::vector<std::string>{"https://legal.example/terms", "https://lumaro.example/privacy/"}));
    EXPECT_EQ(rig.aboutShows, 1);
}

// Version and build fall back separately: "2.3.4" with an empty build keeps its version and takes
// build 1, while two missing parts give v1.0 (1).
TEST(AboutRow, UnknownVersionAndBuildFallBack) {
    EXPECT_EQ(DenAppVersion{}.line(), "v1.0 (1)");
    EXPECT_EQ((DenAppVersion{"2.3.4", ""}.line()), "v2.3.4 (1)");
}

// --- Web addresses ---

struct AddressCase {
    const char* name;
    const char* website;
    const char* terms;
    // Expected download link; its presence also decides whether the other website links must
    // exist.
    std::optional<std::string> download;
    // Expected terms link, as opposed to the raw setting in the field above that has no
    // underscore.
    std::optional<std::string> terms_;
};

class WebAddresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(WebAddresses, TakeOnlyWellFormedHttpsSettings) {
    const AddressCase& c = GetParam();
    const DenWebAddresses a = DenWebAddresses::fromSettings(c.website, c.terms);
    EXPECT_EQ(a.downloadLink, c.download) << c.name;
    EXPECT_EQ(a.termsLink, c.terms_) << c.name;
    // The website's links come and go together, so presence is enough here; their exact text is
    // checked in the test for the site's pages.
    EXPECT_EQ(a.privacyLink.has_value(), c.download.has_value()) << c.name;
    EXPECT_EQ(a.changelogLink.has_value(), c.download.has_value()) << c.name;
    EXPECT_EQ(a.siteLink.has_value(), c.download.has_value()) << c.name;
    EXPECT_EQ(a.downloadShortForm.has_value(), c.download.has_value()) << c.name;
}

// A website setting is cut down to its root: spaces are trimmed and "/zh/" is dropped, giving
// /go/mac and not /zh/go/mac. The terms setting keeps its path. An address with a user and
// password is refused whole, not stripped of them, and any scheme other than https listed here
// yields no link.
INSTANTIATE_TEST_SUITE_P(
    Settings, WebAddresses,
    ::testing::Values(
        AddressCase{"set", "https://lumaro.example", "https://legal.example/eula", "https://lumaro.example/go/mac",
                    "https://legal.example/eula"},
        AddressCase{"root with a path and spaces", "  https://lumaro.example/zh/  ", "", "https://lumaro.example/go/mac",
                    std::nullopt},
        AddressCase{"empty", "", "", std::nullopt, std::nullopt},
        AddressCase{"plain http", "http://lumaro.example", "http://legal.example/eula", std::nullopt, std::nullopt},
        AddressCase{"credentials", "https://user:pw@lumaro.example", "", std::nullopt, std::nullopt},
        AddressCase{"not a URL", "lumaro.example", "javascript:alert(1)", std::nullopt, std::nullopt}));

// The port belongs to the root and survives in every form, the short one included, which loses
// only the scheme.
TEST(WebAddresses, NameThePagesOfTheSite) {
    const DenWebAddresses a = DenWebAddresses::fromSettings("https://lumaro.example:8443", "");
    EXPECT_EQ(a.privacyLink, "https://lumaro.example:8443/privacy/");
    EXPECT_EQ(a.changelogLink, "https://lumaro.example:8443/changelog");
    EXPECT_EQ(a.siteLink, "https://lumaro.example:8443/");
    EXPECT_EQ(a.downloadShortForm, "lumaro.example:8443/go/mac");
}

}  // namespace
}  // namespace nappaw::test
