#pragma once
// The application's own updater. It asks the release service for a newer version 15 s
// after start() and then 12 hours after each check ends, publishes what it finds as a
// phase, remembers a postponed version, and on the user's word fetches the offered
// package, checks its digest, puts it in the download folder and shows it there. An
// answer counts only when the release service signed it, lately and for this platform and
// version, with the key this build pins;
// a build without a release service address or key checks nothing (a check the user asks
// for says so). Main actor only. The app makes one and passes it by reference.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Defaults.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "platform/HttpTransport.hpp"
#include "updater/InstallerTransfer.hpp"
#include "updater/MacUpdatePhase.hpp"

namespace nappaw {

struct ReleaseAnswer;

// This build's release service: its root https address and the base64url Ed25519 public
// key its answers are signed with (LUMARO_UPDATE_SERVER_URL, LUMARO_UPDATE_PUBLIC_KEY).
// Both empty in a source build.
struct UpdaterBuildSettings {
    std::string releaseServiceURL;
    std::string releasePublicKey;
    static UpdaterBuildSettings build();
};

class MacDirectUpdater final : public MacUpdaterControls {
public:
    static constexpr std::string_view kDismissedVersionKey = "lumaro.mac.direct.dismissedUpdateVersion.v1";
    static constexpr std::string_view kFallbackAppVersion = "1.0.0";
    static constexpr std::string_view kPlatform = "linux-deb";
    static constexpr std::string_view kReleasePath = "v1/releases/latest";
    static constexpr double kFirstCheckDelaySeconds = 15;
    static constexpr double kCheckIntervalSeconds = 12 * 60 * 60;
    static constexpr double kCheckTimeoutSeconds = 15;
    // A package whose release names no size may be this long; ours are a small fraction of it.
    static constexpr std::int64_t kMaxUnannouncedPackageBytes = std::int64_t{512} << 20;

    struct Services {
        // The postponed version is read from here at start and stored here; none: kept in memory.
        Defaults* standard = nullptr;
        // Timers and deferred work; none: nothing is checked or fetched.
        RunLoop* loop = nullptr;
        // Opens an https page (release notes, the changelog, the browser fallback) in the
        // desktop's browser; none: nothing opens.
        std::function<void(const std::string& url)> openURL = {};
        // The product website's changelog, the release notes' fallback; none: no fallback.
        std::optional<std::string> changelogURL = std::nullopt;
        // The running application's version; empty: kFallbackAppVersion.
        std::string appVersion = {};
        // The release check goes through here; none: no checks.
        HttpTransport* http = nullptr;
        // Fetches the package; none: the download address opens in the browser.
        InstallerTransfer* transfer = nullptr;
        // Shows a saved package in the file manager; none: nothing is shown.
        std::function<void(const std::filesystem::path& file)> showFile = {};
        // Root https address of the release service and its base64url public key; either
        // missing or unusable: no release-check address.
        std::string releaseServiceURL = {};
        std::string releasePublicKey = {};
        // The user's first preferred language ("zh-CN"); empty: "en".
        std::string preferredLanguage = {};
        // Where the saved package goes; empty: the temporary folder.
        std::filesystem::path downloadFolder = {};
    };

    // A stand-in with no services: it never checks, stores or opens anything.
    MacDirectUpdater();
    explicit MacDirectUpdater(Services services);
    ~MacDirectUpdater() override;
    MacDirectUpdater(const MacDirectUpdater&) = delete;
    MacDirectUpdater& operator=(const MacDirectUpdater&) = delete;

    // Starts the periodic checks: the first after 15 s, each next 12 hours after the last
    // ended. Later calls do nothing.
    void start();

    const Published<MacUpdatePhase>& phase() const override { return phase_; }
    const Published<std::optional<std::string>>& dismissedVersion() const override { return dismissedVersion_; }
    // Bumped before the phase or the dismissed version changes.
    const Published<std::uint64_t>& willChange() const { return willChange_; }
    std::string currentAppVersion() const override;
    // A release that is available or downloaded, forced or not dismissed.
    bool hasUpdateBadge() const { return hasUpdateBadge(phase_.value(), dismissedVersion_.value()); }
    // While downloading, and whenever the badge shows.
    bool showsUpdateStrip() const { return showsUpdateStrip(phase_.value(), dismissedVersion_.value()); }

    // The same rules over any phase (the strip and the badge are drawn from them).
    static bool hasUpdateBadge(const MacUpdatePhase& phase, const std::optional<std::string>& dismissed);
    static bool showsUpdateStrip(const MacUpdatePhase& phase, const std::optional<std::string>& dismissed);
    // The release a phase carries, if any.
    static const MacReleaseInfo* releaseOf(const MacUpdatePhase& phase);

    // The address the release check asks, or nothing when this build has none.
    std::optional<std::string> releaseCheckURL() const;
    // Where a release's package is saved.
    std::filesystem::path installerDestination(std::string_view version) const;
    // True while a check is in flight.
    bool checkInFlight() const { return checking_; }

    void performPrimaryAction() override;
    void checkForUpdates(bool userInitiated) override;
    // Fetches the release's package, or opens its notes or its address when it cannot be
    // fetched and verified here. Takes back a postponement of the same version.
    void download(const MacReleaseInfo& release);
    void dismissCurrentVersion() override;
    void openReleaseNotes() override;

private:
    enum class CheckOutcome { newer, nothingNewer, failed };
    void finishCheck(bool userInitiated, const MacUpdatePhase& start,
                     const std::expected<HttpResponse, HttpFailure>& answer);
    bool trusted(const ReleaseAnswer& answer) const;
    void schedulePeriodicCheck(double delaySeconds);
    void handleProgress(const MacReleaseInfo& release, int percent);
    void handleFinished(const MacReleaseInfo& release,
                        std::expected<InstallerTransferResult, InstallerTransferFailure> result);
    bool putInPlace(const std::filesystem::path& temporary, const std::filesystem::path& destination);
    void openReleaseNotes(const MacReleaseInfo* release);
    void open(const std::string& url);
    void setPhase(MacUpdatePhase phase);
    void setDismissed(std::optional<std::string> version);

    Services services_;
    std::optional<std::array<std::uint8_t, 32>> publicKey_;
    // When the last answer taken was signed; an earlier one is a replay.
    std::optional<std::int64_t> lastSignedAtMillis_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool started_ = false;
    bool checking_ = false;
    TimerHandle pollTimer_;
    HttpTaskHandle checkTask_;
    HttpTaskHandle downloadTask_;
    Published<MacUpdatePhase> phase_{MacUpdatePhase{MacUpdatePhase::Idle{}}};
    Published<std::optional<std::string>> dismissedVersion_{std::nullopt};
    Published<std::uint64_t> willChange_{0};
};

}  // namespace nappaw
