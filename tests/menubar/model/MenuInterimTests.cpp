// The stand-in the tray reads until the updater arrives: its badge and strip rules.
#include "MenuModelFixture.hpp"

namespace nappaw::test {
namespace {

// One row of the table: a phase and the dismissed version, if any, with the badge and strip
// expected for them. The name only labels a failure.
struct UpdateCase {
    const char* name;
    MacUpdatePhase phase;
    std::optional<std::string> dismissed;
    bool badge;
    bool strip;
};

// The version is always 1.2, so a dismissed "1.2" matches this release and "1.1" does not.
MacReleaseInfo release(bool forced) { return {.latestVersion = "1.2", .summary = std::nullopt, .forceUpdate = forced}; }

class UpdaterRules : public ::testing::TestWithParam<UpdateCase> {};

// Both rules are static functions of phase and dismissed version, so no updater has to be driven
// into each phase.
TEST_P(UpdaterRules, BadgeAndStrip) {
    const UpdateCase& c = GetParam();
    EXPECT_EQ(MacDirectUpdater::hasUpdateBadge(c.phase, c.dismissed), c.badge) << c.name;
    EXPECT_EQ(MacDirectUpdater::showsUpdateStrip(c.phase, c.dismissed), c.strip) << c.name;
}

// Dismissal counts only for the same version: "1.2" hides both signs, while "1.1" leaves both on.
// A forced update ignores it. Downloading is the one row where the two differ: with "1.2"
// dismissed and 40 as progress, the strip stays and the badge is off.
INSTANTIATE_TEST_SUITE_P(
    Phases, UpdaterRules,
    ::testing::Values(UpdateCase{"idle", {MacUpdatePhase::Idle{}}, std::nullopt, false, false},
                      UpdateCase{"checking", {MacUpdatePhase::Checking{}}, std::nullopt, false, false},
                      UpdateCase{"error", {MacUpdatePhase::Error{"x"}}, std::nullopt, false, false},
                      UpdateCase{"available", {MacUpdatePhase::Available{release(false)}}, std::nullopt, true, true},
                      UpdateCase{"dismissed", {MacUpdatePhase::Available{release(false)}}, "1.2", false, false},
                      UpdateCase{"older dismissed", {MacUpdatePhase::Available{release(false)}}, "1.1", true, true},
                      UpdateCase{"forced", {MacUpdatePhase::Available{release(true)}}, "1.2", true, true},
                      UpdateCase{"downloading", {MacUpdatePhase::Downloading{release(false), 40}}, "1.2", false, true},
                      UpdateCase{"ready", {MacUpdatePhase::ReadyToInstall{release(false), "/tmp/x.deb"}}, std::nullopt,
                                 true, true}));

// Both actions are called while there is no release to act on, and neither may move the phase away
// from Idle.
TEST(MenuInterim, TheUpdaterStaysIdleWithNothingToShow) {
    MacDirectUpdater updater;
    updater.performPrimaryAction();
    updater.dismissCurrentVersion();
    EXPECT_NE(updater.phase().value().as<MacUpdatePhase::Idle>(), nullptr);
    EXPECT_FALSE(updater.hasUpdateBadge());
    EXPECT_FALSE(updater.showsUpdateStrip());
}

}  // namespace
}  // namespace nappaw::test
