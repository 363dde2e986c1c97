/*
 * Wires the general rows to in-memory stores and recorders, so a test can press a row and then
 * read what it handed out. GeneralRig builds the den state first and the rows over it; the service
 * callbacks write into the rig's public members, where tests look for the result. The rows, the
 * metrics client and the transport share one manual loop, so a test moves their time by advancing
 * it. The callbacks capture the rig's address, so a rig has to stay where it was built.
 */
#pragma once
// The more tab's general rows over a manual run loop, memory suites, the real metrics
// client (its server unset, so queued events stay in the outbox), a fake updater the test
// moves through its phases, and recorders of what the rows hand to the world, the
// clipboard, the browser and the About window.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Defaults.hpp"
#include "den/MacDenViewState.hpp"
#include "den/settings/general/DenGeneralRows.hpp"
#include "den/settings/general/DenWebAddresses.hpp"
#include "updater/MacDirectUpdater.hpp"
#include "platform/fake/FakeHttpTransport.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "server/MetricsClient.hpp"
#include "wellness/AppGroupSuite.hpp"

namespace nappaw::test {

// An updater whose phase the test sets; it records what the card asks of it.
class FakeUpdater final : public MacUpdaterControls {
public:
    const Published<MacUpdatePhase>& phase() const override { return phase_; }
    const Published<std::optional<std::string>>& dismissedVersion() const override { return dismissed_; }
    std::string currentAppVersion() const override { return "0.9.1"; }
    void performPrimaryAction() override { ++primaryActions; }
    void openReleaseNotes() override { ++releaseNotesOpens; }
    // Takes the version from the current phase: if releaseOf gives null, or the release is forced,
    // the dismissal is left as it was. With an unforced 1.2.0 on offer, the dismissed version
    // becomes "1.2.0".
    void dismissCurrentVersion() override {
        const MacReleaseInfo* release = MacDirectUpdater::releaseOf(phase_.value());
        if (release && !release->forceUpdate) dismissed_.set(release->latestVersion);
    }
    // Like the real one: a user check shows checking and stays there until the test answers.
    void checkForUpdates(bool userInitiated) override {
        // A background check is recorded as false and leaves the phase alone.
        checks.push_back(userInitiated);
        if (userInitiated) phase_.set(MacUpdatePhase{MacUpdatePhase::Checking{}});
    }

    // Sets the phase without any transition rule, so a test can start a card at Downloading
    // without passing through Available.
    void setPhase(MacUpdatePhase phase) { phase_.set(std::move(phase)); }
    // Can plant a dismissal that dismissCurrentVersion would refuse, such as one for a forced
    // release.
    void setDismissed(std::optional<std::string> version) { dismissed_.set(std::move(version)); }

    int primaryActions = 0;
    int releaseNotesOpens = 0;
    std::vector<bool> checks;

private:
    Published<MacUpdatePhase> phase_{MacUpdatePhase{MacUpdatePhase::Idle{}}};
    Published<std::optional<std::string>> dismissed_{std::nullopt};
};

// The summary is present unless a test passes std::nullopt, which is how it gets a release with
// nothing to summarise.
inline MacReleaseInfo testRelease(std::string version, bool forced = false,
                                  std::optional<std::string> summary = "修好了几个小问题。") {
    return MacReleaseInfo{.latestVersion = std::move(version), .summary = std::move(summary), .forceUpdate = forced};
}

struct GeneralRig {
    static constexpr const char* kWebsite = "https://lumaro.example";
    static constexpr const char* kTerms = "https://legal.example/terms";

    explicit GeneralRig(DenWebAddresses addresses = DenWebAddresses::fromSettings(kWebsite, kTerms)) {
        // The state has to exist before the rows, because the next statement dereferences it.
        state = std::make_unique<MacDenViewState>(MacDenViewState::Inputs{suites, loop.epochMillis(), false});
        rows = std::make_unique<DenGeneralRows>(
            *state, DenGeneralServices{
                        .loop = loop,
                        .standard = standard,
                        .wandKey = wandKey,
                        .addresses = std::move(addresses),
                        .version = DenAppVersion{"0.9.1", "42"},
                        .playHaptic = [this](MacHapticCue cue) { haptics.push_back(cue); },
                        .replayOnboarding =
                            [this] {
                                ++onboardingReplays;
                                // Has to be read inside the callback: after replayOnboarding
                                // returns, the size would be the same whichever of the two came
                                // first.
                                hapticsAtReplay = haptics.size();
                            },
                        .setFurnitureNormalizedX = [this](double x) { furnitureXs.push_back(x); },
                        .showWandTutorialAgain = [this] { ++wandTutorials; },
                        .copyText = [this](const std::string& text) { clipboard = text; },
                        .openURL = [this](const std::string& url) { opened.push_back(url); },
                        .metrics = &metrics,
                        .notifications = nullptr,
                        .showAbout = [this] { ++aboutShows; },
                        .openHowToPlayWindow = [this] { windowsOpened.push_back("how-to-play"); },
                        .openDesktopSettingsWindow = [this] { windowsOpened.push_back("settings"); }});
    }

    std::vector<std::string> queuedEventNames() {
        std::vector<std::string> names;
        // The loop counts milliseconds and the outbox is asked in seconds, so 2500 is passed as
        // 2.5.
        for (const MetricsEvent& e : metrics.outbox().all(static_cast<double>(loop.epochMillis()) / 1000.0))
            names.push_back(e.event);
        return names;
    }

    // Member order matters here. The suites, the transport and the metrics client are built from
    // the loop and the defaults above them; state and rows come last, so they are destroyed before
    // the things they were given.
    ManualRunLoop loop;
    MemoryDefaults standard;
    AppGroupSuite suites{standard, nullptr};
    FakeHttpTransport transport{loop};
    MetricsClient metrics{{.defaults = standard,
                           .transport = transport,
                           .runLoop = loop,
                           .baseURLProvider = [] { return std::optional<ServerURL>(); },
                           .appVersion = "0.9.1"}};
    Published<WandModifierKey> wandKey{WandModifierKey::option};
    int onboardingReplays = 0;
    std::size_t hapticsAtReplay = 0;  // cues played before the replay was asked for
    std::vector<MacHapticCue> haptics;
    std::vector<double> furnitureXs;
    int wandTutorials = 0;
    std::vector<std::string> windowsOpened;
    // Empty until something is copied, so a test can tell "no copy happened" from a copy of an
    // empty text.
    std::optional<std::string> clipboard;
    std::vector<std::string> opened;
    int aboutShows = 0;
    std::unique_ptr<MacDenViewState> state;
    std::unique_ptr<DenGeneralRows> rows;
};

}  // namespace nappaw::test
