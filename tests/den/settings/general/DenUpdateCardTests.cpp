// The software update entry: its layout and texts per phase of the updater, its buttons'
// calls, and the interim updater the app runs (no release feed yet).
#include <gtest/gtest.h>

#include "DenGeneralFixture.hpp"
#include "den/settings/general/DenUpdateCard.hpp"

namespace nappaw::test {
namespace {

using Layout = DenUpdateCardContent::Layout;

// One row of the phase table. The text field is compared with the subtitle for the row layout and
// with the headline for the other layouts. Of the fields after it, checkEnabled is looked at only
// for the row layout, and tag, isDismissed and offersPostpone only for the available layout, so
// the downloading and ready rows check just layout and headline. The rows are filled by position,
// so a field added in the middle shifts the values behind it.
struct PhaseCase {
    const char* name;
    MacUpdatePhase phase;
    // The version the user postponed, or nullopt for none. It counts only when it equals the
    // version on offer: "1.2.0" against release 1.2.0 gives the tag 已稍后, while "1.1.0" against the
    // same release still gives NEW.
    std::optional<std::string> dismissed;
    Layout layout;
    // Row: the subtitle; cards: the headline.
    std::string text;
    // Also picks the expected button title: true expects 检查更新, false expects 检查中….
    bool checkEnabled = true;
    std::string tag = "";
    bool isDismissed = false;
    // Not simply the opposite of isDismissed: a forced release has both false, since it ignores an
    // earlier postponement and cannot be postponed again.
    bool offersPostpone = false;
};

class UpdateCardPhases : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(UpdateCardPhases, ShowTheLayoutAndTextsOfThePhase) {
    const PhaseCase& c = GetParam();
    // The version goes in bare, as "0.9.1", and the expected texts read v0.9.1, so make() adds the
    // prefix itself.
    const DenUpdateCardContent content = DenUpdateCardContent::make(c.phase, c.dismissed, "0.9.1");
    EXPECT_EQ(content.layout, c.layout) << c.name;
    EXPECT_EQ(c.layout == Layout::row ? content.subtitle : content.headline, c.text) << c.name;
    if (c.layout == Layout::row) {
        EXPECT_EQ(content.title, "软件更新");
        EXPECT_EQ(content.checkEnabled, c.checkEnabled) << c.name;
        EXPECT_EQ(content.checkTitle, c.checkEnabled ? "检查更新" : "检查中…") << c.name;
    }
    if (c.layout == Layout::available) {
        EXPECT_EQ(content.tag, c.tag) << c.name;
        EXPECT_EQ(content.isDismissed, c.isDismissed) << c.name;
        EXPECT_EQ(content.offersPostpone, c.offersPostpone) << c.name;
        EXPECT_EQ(content.currentVersion, "当前 v0.9.1");
        EXPECT_EQ(content.downloadTitle, "下载新版 (.deb)");
        EXPECT_EQ(content.notesTitle, "查看更新日志");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Phases, UpdateCardPhases,
    ::testing::Values(
        PhaseCase{"idle", {MacUpdatePhase::Idle{}}, std::nullopt, Layout::row, "当前 v0.9.1 · 官网版支持自动检测新版。"},
        PhaseCase{"checking", {MacUpdatePhase::Checking{}}, std::nullopt, Layout::row, "正在向服务器查询最新版本…",
                  false},
        PhaseCase{"up to date", {MacUpdatePhase::UpToDate{}}, std::nullopt, Layout::row, "当前 v0.9.1 已是最新版本。"},
        PhaseCase{"error", {MacUpdatePhase::Error{"暂时连不上更新服务，稍后再试。"}}, std::nullopt, Layout::row,
                  "暂时连不上更新服务，稍后再试。"},
        PhaseCase{"available", {MacUpdatePhase::Available{testRelease("1.2.0")}}, std::nullopt, Layout::available,
                  "发现新版本 v1.2.0", true, "NEW", false, true},
        PhaseCase{"postponed", {MacUpdatePhase::Available{testRelease("1.2.0")}}, "1.2.0", Layout::available,
                  "发现新版本 v1.2.0", true, "已稍后", true, false},
        PhaseCase{"older version postponed", {MacUpdatePhase::Available{testRelease("1.2.0")}}, "1.1.0",
                  Layout::available, "发现新版本 v1.2.0", true, "NEW", false, true},
        PhaseCase{"forced, its version postponed before", {MacUpdatePhase::Available{testRelease("1.2.0", true)}},
                  "1.2.0", Layout::available, "发现新版本 v1.2.0", true, "NEW", false, false},
        PhaseCase{"downloading", {MacUpdatePhase::Downloading{testRelease("1.2.0"), 9}}, std::nullopt,
                  Layout::downloading, "正在下载 v1.2.0 · 9%"},
        PhaseCase{"ready", {MacUpdatePhase::ReadyToInstall{testRelease("1.2.0"), "/tmp/x"}}, std::nullopt,
                  Layout::ready, "v1.2.0 安装包已准备好"}));

// The summary is optional all the way through: a release without one must give nullopt and not an
// empty string, so the card can tell that there is nothing to show.
TEST(UpdateCard, CarriesTheSummaryOnlyWhenTheReleaseHasOne) {
    const auto with = DenUpdateCardContent::make({MacUpdatePhase::Available{testRelease("1.2.0")}}, std::nullopt, "1");
    EXPECT_EQ(with.summary, "修好了几个小问题。");
    const auto without = DenUpdateCardContent::make(
        {MacUpdatePhase::Available{testRelease("1.2.0", false, std::nullopt)}}, std::nullopt, "1");
    EXPECT_EQ(without.summary, std::nullopt);
}

// Follows one card through a check, an available release and a postponement. FakeUpdater records
// the calls, so the test sees both what the card asked for and what its content says afterwards.
TEST(UpdateCard, ButtonsCallTheUpdaterAndTheCheckCannotRunTwice) {
    FakeUpdater updater;
    DenUpdateCard card(updater);
    card.check();
    // Comparing the whole vector checks two things at once: there was exactly one call, and it
    // passed true, the value for a check started by the user.
    EXPECT_EQ(updater.checks, std::vector<bool>{true});
    // No phase is set by hand before this line, so the check alone has to switch the button off.
    EXPECT_FALSE(card.content().checkEnabled);
    card.check();  // while checking
    EXPECT_EQ(updater.checks.size(), 1U);

    // Leaves the checking phase and puts 1.2.0 on offer, which is the version the postponement
    // below is measured against.
    updater.setPhase({MacUpdatePhase::Available{testRelease("1.2.0")}});
    card.primaryAction();
    card.openReleaseNotes();
    EXPECT_EQ(updater.primaryActions, 1);
    EXPECT_EQ(updater.releaseNotesOpens, 1);
    card.postpone();
    // The content is asked for again after postpone() and must already show the new state,
    // although no new phase was set in between.
    EXPECT_TRUE(card.content().isDismissed);
    EXPECT_FALSE(card.content().offersPostpone);
}

// --- The interim updater ---

TEST(InterimUpdater, AUserCheckEndsInTheNotConfiguredErrorAndABackgroundCheckChangesNothing) {
    // Declared before the updater, which gets the addresses of both objects, so they are destroyed
    // after it.
    MemoryDefaults standard;
    ManualRunLoop loop;
    MacDirectUpdater updater({.standard = &standard, .loop = &loop});
    std::vector<MacUpdatePhase> seen;
    const Subscription sub = updater.phase().subscribe([&seen](const MacUpdatePhase& p) { seen.push_back(p); });

    updater.checkForUpdates(false);
    // Proves two things: subscribing does not replay the current phase, and a background check
    // publishes no phase, not even a short Checking.
    EXPECT_TRUE(seen.empty());
    updater.checkForUpdates(true);
    // Both phases arrive inside the call, as the loop is never run here. The assertion stops the
    // test before the indexing below could reach past the end of a shorter vector.
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_NE(seen[0].as<MacUpdatePhase::Checking>(), nullptr);
    // An assertion and not an expectation, because the next line reads the message through this
    // pointer.
    ASSERT_NE(seen[1].as<MacUpdatePhase::Error>(), nullptr);
    EXPECT_EQ(seen[1].as<MacUpdatePhase::Error>()->message, "更新服务地址未配置。");
    EXPECT_FALSE(updater.hasUpdateBadge());
    // No appVersion was passed to this updater, so this is the default of its options.
    EXPECT_EQ(updater.currentAppVersion(), "1.0.0");
}

// Unlike checkForUpdates, which publishes its phases at once, the primary action only queues the
// check on the run loop. The phase therefore stays Idle until runPending() and has reached Error
// after it.
TEST(InterimUpdater, ThePrimaryActionChecksAfterTheCurrentWork) {
    ManualRunLoop loop;
    MacDirectUpdater updater({.loop = &loop});
    updater.performPrimaryAction();
    EXPECT_NE(updater.phase().value().as<MacUpdatePhase::Idle>(), nullptr);
    loop.runPending();
    EXPECT_NE(updater.phase().value().as<MacUpdatePhase::Error>(), nullptr);
}

TEST(InterimUpdater, ReadsThePostponedVersionAtStartAndOpensTheChangelogWithoutARelease) {
    MemoryDefaults standard;
    // Has to be stored before the updater is built, because the postponed version is read at
    // construction.
    standard.setString(MacDirectUpdater::kDismissedVersionKey, "1.1.0");
    std::vector<std::string> opened;
    MacDirectUpdater updater({.standard = &standard,
                              .openURL = [&opened](const std::string& url) { opened.push_back(url); },
                              .changelogURL = "https://lumaro.example/changelog",
                              .appVersion = "0.9.1"});
    EXPECT_EQ(updater.dismissedVersion().value(), "1.1.0");
    EXPECT_EQ(updater.currentAppVersion(), "0.9.1");
    updater.openReleaseNotes();
    EXPECT_EQ(opened, std::vector<std::string>{"https://lumaro.example/changelog"});
    // The phase is still Idle, so there is no version to postpone. The stored "1.1.0" must be
    // neither cleared nor overwritten.
    updater.dismissCurrentVersion();  // no release in the phase
    EXPECT_EQ(standard.string(MacDirectUpdater::kDismissedVersionKey), "1.1.0");
}

}  // namespace
}  // namespace nappaw::test
