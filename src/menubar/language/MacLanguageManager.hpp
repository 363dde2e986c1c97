#pragma once
// The application's display language: the choice is kept as the standard suite's own
// "AppleLanguages" list (one code, or absent to follow the system), read once at start as the
// language this process runs in, and takes effect when the application is started again, which
// relaunch() does. One per process, made by the application and passed by reference. Main
// actor only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Published.hpp"

namespace nappaw {

class AppRelauncher;
class Defaults;
class RunLoop;

class MacLanguageManager {
public:
    // The list of preferred languages the choice is stored as.
    static constexpr std::string_view kAppleLanguagesKey = "AppleLanguages";
    // An older key; every choice removes it, nothing writes it.
    static constexpr std::string_view kLegacyOverrideKey = "mac.app.language.override.v1";

    struct Services {
        // The standard suite (our own domain): the choice lives there.
        Defaults& standard;
        // The relaunch's completion is handled on it.
        RunLoop& runLoop;
        // Starts the new process and quits this one; none: every relaunch fails.
        AppRelauncher* relauncher = nullptr;
    };

    explicit MacLanguageManager(Services services);
    ~MacLanguageManager();
    MacLanguageManager(const MacLanguageManager&) = delete;
    MacLanguageManager& operator=(const MacLanguageManager&) = delete;

    // The standard suite's "AppleLanguages" when it is a list of strings; anything else (absent,
    // another type, a list holding a non-string) reads as none.
    static std::optional<std::vector<std::string>> appLanguagesOverride(const Defaults& standard);

    // The chosen language, always a code of the table; none follows the system.
    const Published<std::optional<std::string>>& selectedCode() const { return selectedCode_; }
    // A relaunch was started and has not failed.
    const Published<bool>& isRelaunching() const { return isRelaunching_; }
    // The hint shown after a failed relaunch; a new choice clears it.
    const Published<std::optional<std::string>>& relaunchNotice() const { return relaunchNotice_; }
    // The language this process started with; never changes.
    const std::optional<std::string>& launchedCode() const { return launchedCode_; }

    // The choice differs from the language this process runs in.
    bool needsRelaunch() const;
    // The chosen option's native name, or "跟随系统".
    std::string currentDisplayName() const;

    // Chooses a language (none, empty or unsupported: follow the system) and stores it.
    void select(std::optional<std::string_view> code);
    // Starts the application again and quits this one once the new process runs; a second call
    // while one is under way does nothing.
    void relaunch();

    // Told after any of the published values changed (one call per change).
    [[nodiscard]] Subscription observeChanges(std::function<void()> fn) const;

    // Texts the language rows and the picker share.
    static std::string systemLanguageTitle();  // "跟随系统"
    static std::string relaunchHintText();     // "已保存语言设置，重新打开 Lumaro 后生效。"
    static std::string relaunchButtonTitle();  // "立即重启"

private:
    Services services_;
    std::optional<std::string> launchedCode_;
    Published<std::optional<std::string>> selectedCode_;
    Published<bool> isRelaunching_{false};
    Published<std::optional<std::string>> relaunchNotice_;
    // Dropped with the manager, so a relaunch answer arriving later finds nobody.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The explanation under a language row's title, the first that applies: the relaunch notice
// while it is set; the relaunch hint while the choice waits for a restart; else
// "支持 14 种语言，切换后重启 Lumaro 生效。".
std::string languageRowSubtitle(const MacLanguageManager& manager);
// The row's title, "显示语言".
std::string languageRowTitle();

// The languages the user prefers, best first: the standard suite's "AppleLanguages" when it holds a
// list of strings (the choice made here), else the system's: the LANGUAGE variable's
// colon-separated list when it names any, else `systemLanguages` (the locale's own list, from
// LC_ALL, LC_MESSAGES or LANG). Entries are written as language tags ("zh-CN", not "zh_CN.UTF-8");
// "C" and "POSIX" name no language and are skipped.
std::vector<std::string> preferredLanguages(const Defaults& standard, std::optional<std::string_view> languageVariable,
                                            const std::vector<std::string>& systemLanguages);

}  // namespace nappaw
