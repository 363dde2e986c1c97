#pragma once
// The app-group suite: the defaults shared with other processes of the app (the widgets'
// data, the reminder settings, the unit preference, avatar packs, the presence record).
// It is one FileDefaults file beside the standard suite, named by the build setting
// LUMARO_APP_GROUP. A build without a usable name, or a suite that cannot be opened,
// works on the standard suite instead.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Defaults.hpp"

namespace nappaw {

// The rule applied to the configured name: none when the setting is missing or empty, or
// still holds an unexpanded build variable ("$(" anywhere); otherwise the name unchanged.
std::optional<std::string> appGroupSuiteNameFrom(std::optional<std::string_view> configured);

// This build's app-group name (the build setting read through the rule above), computed
// once per process.
const std::optional<std::string>& appGroupSuiteName();

// Opened once by the app and passed by reference: every user of the suite in the process
// shares this one object, so no two writers rewrite the file from stale copies.
class AppGroupSuite {
public:
    // Opens suiteName in folder; with no name, or one the folder refuses, there is no
    // suite of its own and appGroupDefaults() is the standard suite.
    AppGroupSuite(Defaults& standard, const std::optional<std::string>& suiteName,
                  const std::filesystem::path& folder = defaultsFolder());
    // Over an already opened suite (tests, or a suite kept in memory); null: none.
    AppGroupSuite(Defaults& standard, std::unique_ptr<Defaults> suite);
    // This build's suite in the user's configuration folder.
    static AppGroupSuite openForThisBuild(Defaults& standard) {
        return AppGroupSuite(standard, appGroupSuiteName());
    }
    AppGroupSuite(AppGroupSuite&&) noexcept = default;
    AppGroupSuite(const AppGroupSuite&) = delete;
    AppGroupSuite& operator=(const AppGroupSuite&) = delete;

    // The app-group store: its own suite, else the standard suite. Never null.
    Defaults& appGroupDefaults() const { return own_ ? *own_ : *standard_; }
    Defaults& standardDefaults() const { return *standard_; }
    // The suite of its own, or null when the standard suite stands in (for the users that
    // take an optional app-group suite).
    Defaults* ownSuite() const { return own_.get(); }
    bool hasOwnSuite() const { return own_ != nullptr; }
    // True for the standard suite itself (compared by identity).
    bool isStandard(const Defaults& defaults) const { return &defaults == standard_; }

private:
    Defaults* standard_;
    std::unique_ptr<Defaults> own_;
};

}  // namespace nappaw
