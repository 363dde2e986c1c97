#pragma once
// The updater's values as the tray and the den read them: the offered release, the phase
// and the operations they call. The updater itself is MacDirectUpdater.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/Published.hpp"

namespace nappaw {

struct MacReleaseInfo {
    // Never empty, trimmed.
    std::string latestVersion;
    // Not empty and trimmed when present.
    std::optional<std::string> summary;
    // The release may not be postponed.
    bool forceUpdate = false;
    // Where the release's notes and its package live; present only as https addresses.
    std::optional<std::string> releaseNotesURL = std::nullopt;
    std::optional<std::string> downloadURL = std::nullopt;
    std::optional<std::int64_t> build = std::nullopt;
    // 64 lower-case hexadecimal digits when present.
    std::optional<std::string> sha256 = std::nullopt;
    // Greater than 0 when present.
    std::optional<std::int64_t> sizeBytes = std::nullopt;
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

// What the den's update card asks of an updater (MacDirectUpdater; tests give their own).
class MacUpdaterControls {
public:
    virtual ~MacUpdaterControls() = default;
    virtual const Published<MacUpdatePhase>& phase() const = 0;
    virtual const Published<std::optional<std::string>>& dismissedVersion() const = 0;
    // The running application's version ("1.0.0" when unknown).
    virtual std::string currentAppVersion() const = 0;
    // Download, show the package, or check again, by phase (nothing while checking or downloading).
    virtual void performPrimaryAction() = 0;
    virtual void openReleaseNotes() = 0;
    // Postpones the release of the phase unless it is forced.
    virtual void dismissCurrentVersion() = 0;
    virtual void checkForUpdates(bool userInitiated) = 0;
};

}  // namespace nappaw
