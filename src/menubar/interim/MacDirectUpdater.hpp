#pragma once
// The application's own updater as the tray and the den read it. There is no release feed
// on this build yet: the phase rests at `idle`, the periodic checks find nothing and a
// check the user asks for ends in an error that says the update service is not set up.
// The phases, the postponed version and the operations are the updater's own, so the
// tray's strip, the tab's dot and the den's update card already work as they will.
// Main actor only. The app makes one and passes it by reference.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/Defaults.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "base/Text.hpp"

namespace nappaw {

struct MacReleaseInfo {
    std::string latestVersion;
    std::optional<std::string> summary;
    bool forceUpdate = false;
    // Where the release's notes and its package live; none: not published.
    std::optional<std::string> releaseNotesURL = std::nullopt;
    std::optional<std::string> downloadURL = std::nullopt;
    friend bool operator==(const MacReleaseInfo&, const MacReleaseInfo&) = default;
};

struct MacUpdatePhase {
    struct Idle {
        friend bool operator==(Idle, Idle) = default;
    };
    struct Checking {
        friend bool operator==(Checking, Checking) = default;
    };
    struct UpToDate {
        friend bool operator==(UpToDate, UpToDate) = default;
    };
    struct Available {
        MacReleaseInfo release;
        friend bool operator==(const Available&, const Available&) = default;
    };
    struct Downloading {
        MacReleaseInfo release;
        std::int64_t percent = 0;  // 0...100
        friend bool operator==(const Downloading&, const Downloading&) = default;
    };
    struct ReadyToInstall {
        MacReleaseInfo release;
        std::string fileLocation;
        friend bool operator==(const ReadyToInstall&, const ReadyToInstall&) = default;
    };
    struct Error {
        std::string message;
        friend bool operator==(const Error&, const Error&) = default;
    };
    std::variant<Idle, Checking, UpToDate, Available, Downloading, ReadyToInstall, Error> value;

    template <class T>
    const T* as() const {
        return std::get_if<T>(&value);
    }
    friend bool operator==(const MacUpdatePhase&, const MacUpdatePhase&) = default;
};

// What the den's update card asks of an updater (the real one below; tests give their own).
class MacUpdaterControls {
public:
    virtual ~MacUpdaterControls() = default;
    virtual const Published<MacUpdatePhase>& phase() const = 0;
    virtual const Published<std::optional<std::string>>& dismissedVersion() const = 0;
    // The running application's version ("1.0.0" when unknown).
    virtual std::string currentAppVersion() const = 0;
    // Download, open, or check again, by phase (nothing while checking or downloading).
    virtual void performPrimaryAction() = 0;
    virtual void openReleaseNotes() = 0;
    // Postpones the release of the phase unless it is forced.
    virtual void dismissCurrentVersion() = 0;
    virtual void checkForUpdates(bool userInitiated) = 0;
};

class MacDirectUpdater final : public MacUpdaterControls {
public:
    static constexpr std::string_view kDismissedVersionKey = "lumaro.mac.direct.dismissedUpdateVersion.v1";
    static constexpr std::string_view kFallbackAppVersion = "1.0.0";

    struct Services {
        // The postponed version is read from here at start and stored here; none: kept in memory.
        Defaults* standard = nullptr;
        // Runs the check the primary action starts; none: the action cannot start one.
        RunLoop* loop = nullptr;
        // Opens an https page, or the downloaded package as a file:// address, in the desktop's
        // default application; none: nothing opens.
        std::function<void(const std::string& url)> openURL = {};
        // The product website's changelog, the release notes' fallback; none: no fallback.
        std::optional<std::string> changelogURL = std::nullopt;
        // The running application's version; empty: kFallbackAppVersion.
        std::string appVersion = {};
    };

    // A stand-in with no services: it never checks, stores or opens anything.
    MacDirectUpdater() = default;
    explicit MacDirectUpdater(Services services) : services_(std::move(services)) {
        if (services_.standard) {
            if (auto stored = services_.standard->string(kDismissedVersionKey); stored && !stored->empty())
                dismissedVersion_.set(std::move(*stored));
        }
    }
    MacDirectUpdater(const MacDirectUpdater&) = delete;
    MacDirectUpdater& operator=(const MacDirectUpdater&) = delete;

    const Published<MacUpdatePhase>& phase() const override { return phase_; }
    const Published<std::optional<std::string>>& dismissedVersion() const override { return dismissedVersion_; }
    // Bumped before the phase or the dismissed version changes.
    const Published<std::uint64_t>& willChange() const { return willChange_; }
    std::string currentAppVersion() const override {
        return services_.appVersion.empty() ? std::string(kFallbackAppVersion) : services_.appVersion;
    }
    // A release that is available or downloaded, forced or not dismissed.
    bool hasUpdateBadge() const { return hasUpdateBadge(phase_.value(), dismissedVersion_.value()); }
    // While downloading, and whenever the badge shows.
    bool showsUpdateStrip() const { return showsUpdateStrip(phase_.value(), dismissedVersion_.value()); }

    // The same rules over any phase (the strip and the badge are drawn from them).
    static bool hasUpdateBadge(const MacUpdatePhase& phase, const std::optional<std::string>& dismissed) {
        const MacReleaseInfo* release = nullptr;
        if (const auto* a = phase.as<MacUpdatePhase::Available>()) release = &a->release;
        if (const auto* r = phase.as<MacUpdatePhase::ReadyToInstall>()) release = &r->release;
        if (!release) return false;
        return release->forceUpdate || !dismissed || *dismissed != release->latestVersion;
    }
    static bool showsUpdateStrip(const MacUpdatePhase& phase, const std::optional<std::string>& dismissed) {
        if (phase.as<MacUpdatePhase::Downloading>()) return true;
        return hasUpdateBadge(phase, dismissed);
    }
    // The release a phase carries, if any.
    static const MacReleaseInfo* releaseOf(const MacUpdatePhase& phase) {
        if (const auto* a = phase.as<MacUpdatePhase::Available>()) return &a->release;
        if (const auto* d = phase.as<MacUpdatePhase::Downloading>()) return &d->release;
        if (const auto* r = phase.as<MacUpdatePhase::ReadyToInstall>()) return &r->release;
        return nullptr;
    }

    void performPrimaryAction() override {
        const MacUpdatePhase now = phase_.value();
        std::visit(
            [this](const auto& p) {
                using P = std::decay_t<decltype(p)>;
                if constexpr (std::is_same_v<P, MacUpdatePhase::Available>) {
                    download(p.release);
                } else if constexpr (std::is_same_v<P, MacUpdatePhase::ReadyToInstall>) {
                    std::error_code ec;
                    if (!p.fileLocation.empty() && std::filesystem::exists(p.fileLocation, ec))
                        open("file://" + p.fileLocation);
                    else
                        download(p.release);
                } else if constexpr (std::is_same_v<P, MacUpdatePhase::Downloading> ||
                                     std::is_same_v<P, MacUpdatePhase::Checking>) {
                    // Already under way.
                } else {
                    // Idle, up to date or failed: check again as if asked, after the current work.
                    if (services_.loop) services_.loop->post([alive = std::weak_ptr<bool>(alive_), this] {
                        if (alive.lock()) checkForUpdates(true);
                    });
                }
            },
            now.value);
    }

    // Without a release feed there is nothing to ask: a check the user asked for shows
    // `checking` and ends in the not-configured error; a background check changes nothing.
    void checkForUpdates(bool userInitiated) override {
        if (phase_.value().as<MacUpdatePhase::Checking>() || phase_.value().as<MacUpdatePhase::Downloading>()) return;
        if (!userInitiated) return;
        setPhase(MacUpdatePhase{MacUpdatePhase::Checking{}});
        setPhase(MacUpdatePhase{MacUpdatePhase::Error{localized("更新服务地址未配置。", "检查更新失败：未配置更新服务")}});
    }

    // The package is not fetched here yet: a release without a package address shows its
    // notes, one with an address opens it in the browser. Either way a postponement of the
    // same version is cleared.
    void download(const MacReleaseInfo& release) {
        if (dismissedVersion_.value() == release.latestVersion) {
            willChange_.set(willChange_.value() + 1);
            dismissedVersion_.set(std::nullopt);
            if (services_.standard) services_.standard->remove(kDismissedVersionKey);
        }
        if (release.downloadURL && isWebAddress(*release.downloadURL))
            open(*release.downloadURL);
        else
            openReleaseNotes(&release);
    }

    void dismissCurrentVersion() override {
        const MacReleaseInfo* release = releaseOf(phase_.value());
        if (!release || release->forceUpdate) return;
        const std::string version = release->latestVersion;
        willChange_.set(willChange_.value() + 1);
        dismissedVersion_.set(version);
        if (services_.standard) services_.standard->setString(kDismissedVersionKey, version);
    }

    void openReleaseNotes() override { openReleaseNotes(releaseOf(phase_.value())); }

private:
    void openReleaseNotes(const MacReleaseInfo* release) {
        if (release && release->releaseNotesURL && isWebAddress(*release->releaseNotesURL))
            open(*release->releaseNotesURL);
        else if (services_.changelogURL)
            open(*services_.changelogURL);
    }
    // Addresses from the release feed are only opened as web pages: anything else could make
    // the desktop start another program or open a local file.
    static bool isWebAddress(std::string_view url) { return url.starts_with("https://") && url.size() > 8; }
    void open(const std::string& url) {
        if (services_.openURL) services_.openURL(url);
    }
    void setPhase(MacUpdatePhase phase) {
        if (phase == phase_.value()) return;
        willChange_.set(willChange_.value() + 1);
        phase_.set(std::move(phase));
    }

    Services services_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Published<MacUpdatePhase> phase_{MacUpdatePhase{MacUpdatePhase::Idle{}}};
    Published<std::optional<std::string>> dismissedVersion_{std::nullopt};
    Published<std::uint64_t> willChange_{0};
};

}  // namespace nappaw
