#pragma once
// The application's own updater as the tray reads it. Updates come with the self-updater;
// until then there is no release feed on this build, so the phase stays `idle`, no badge or
// strip shows and the primary action has nothing to do. The phase and release types are the
// updater's, so the tray's strip and badge already read them as they will.
// Main actor only. The app makes one and passes it by reference.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/Published.hpp"

namespace nappaw {

struct MacReleaseInfo {
    std::string latestVersion;
    std::optional<std::string> summary;
    bool forceUpdate = false;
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

class MacDirectUpdater {
public:
    static constexpr std::string_view kDismissedVersionKey = "lumaro.mac.direct.dismissedUpdateVersion.v1";

    MacDirectUpdater() = default;
    MacDirectUpdater(const MacDirectUpdater&) = delete;
    MacDirectUpdater& operator=(const MacDirectUpdater&) = delete;

    const Published<MacUpdatePhase>& phase() const { return phase_; }
    const Published<std::optional<std::string>>& dismissedVersion() const { return dismissedVersion_; }
    // Bumped before the phase or the dismissed version changes.
    const Published<std::uint64_t>& willChange() const { return willChange_; }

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
    // No release feed on this build: there is nothing to download, open or check.
    void performPrimaryAction() {}
    // Only a phase that carries a release can be dismissed; the interim phase never does.
    void dismissCurrentVersion() {}

private:
    Published<MacUpdatePhase> phase_{MacUpdatePhase{MacUpdatePhase::Idle{}}};
    Published<std::optional<std::string>> dismissedVersion_{std::nullopt};
    Published<std::uint64_t> willChange_{0};
};

}  // namespace nappaw
