/*
 * Reads the stored language list once at construction and compares later choices with it. select()
 * publishes a choice and stores it, needsRelaunch() is the comparison, and relaunch() starts the
 * new process, whose answer returns through the run loop and either quits this one or leaves a
 * notice. The row's subtitle is derived from that state on each call. preferredLanguages() works
 * without a manager, straight from the suite and the values it is given.
 */
#include "menubar/language/MacLanguageManager.hpp"

#include <utility>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/RunLoop.hpp"
#include "base/Text.hpp"
#include "menubar/language/MacAppLanguageOption.hpp"
#include "platform/AppRelauncher.hpp"

namespace nappaw {
namespace {

// Only the first entry counts, reduced to a table code: a stored ["zh-Hant-TW", "en"] gives
// "zh-Hant", so choosing "zh-Hant" later needs no restart.
std::optional<std::string> launchLanguage(const Defaults& standard) {
    const auto list = MacLanguageManager::appLanguagesOverride(standard);
    if (!list || list->empty()) return std::nullopt;
    return MacAppLanguageOption::supportedCode(list->front());
}

// "zh_CN.UTF-8@latin" → "zh-CN"; "C" and "POSIX" → empty.
std::string languageTag(std::string_view entry) {
    std::string tag(entry.substr(0, entry.find_first_of(".@")));
    for (char& c : tag)
        if (c == '_') c = '-';
    // Compared after the cut, so "C.UTF-8" is dropped as well.
    if (tag == "C" || tag == "POSIX") return {};
    return tag;
}

}  // namespace

MacLanguageManager::MacLanguageManager(Services services)
    : services_(services), launchedCode_(launchLanguage(services.standard)), selectedCode_(launchedCode_) {}

MacLanguageManager::~MacLanguageManager() = default;

std::optional<std::vector<std::string>> MacLanguageManager::appLanguagesOverride(const Defaults& standard) {
    const auto value = standard.value(kAppleLanguagesKey);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::string> codes;
    codes.reserve(value->size());
    for (const auto& entry : *value) {
        // One entry of another type voids the whole list, while an empty array comes back as an
        // empty list; callers test for that separately.
        if (!entry.is_string()) return std::nullopt;
        codes.push_back(entry.get<std::string>());
    }
    return codes;
}

bool MacLanguageManager::needsRelaunch() const {
    return selectedCode_.value() != launchedCode_;
}

std::string MacLanguageManager::currentDisplayName() const {
    const auto& selected = selectedCode_.value();
    if (auto option =
            MacAppLanguageOption::option(selected ? std::optional<std::string_view>(*selected) : std::nullopt))
        return option->nativeName;
    return systemLanguageTitle();
}

void MacLanguageManager::select(std::optional<std::string_view> code) {
    const std::optional<std::string> chosen = MacAppLanguageOption::supportedCode(code);
    selectedCode_.set(chosen);
    relaunchNotice_.set(std::nullopt);
    // One write for both keys.
    DefaultsBatch batch(services_.standard);
    services_.standard.remove(kLegacyOverrideKey);
    if (chosen)
        services_.standard.set(kAppleLanguagesKey, nlohmann::json::array({*chosen}));
    else
        services_.standard.remove(kAppleLanguagesKey);
}

void MacLanguageManager::relaunch() {
    if (isRelaunching_.value()) return;
    // Stays true after a successful start, so a further call while this process is quitting starts
    // no second instance.
    isRelaunching_.set(true);
    relaunchNotice_.set(std::nullopt);
    // The suites write every change through at once, so the choice is on disk already.
    const auto finish = [this](bool started) {
        if (started) {
            if (services_.relauncher) services_.relauncher->quit();
            return;
        }
        isRelaunching_.set(false);
        relaunchNotice_.set(relaunchHintText());
    };
    if (!services_.relauncher) {
        finish(false);
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    RunLoop& loop = services_.runLoop;
    // finish holds a bare `this`, so the weak pointer is tested inside the posted task, when it
    // runs, and not when the answer arrives. The loop is captured apart from the manager and must
    // outlive the pending answer.
    services_.relauncher->startNewInstance([alive, &loop, finish](bool started) {
        loop.post([alive, finish, started] {
            if (alive.lock()) finish(started);
        });
    });
}

Subscription MacLanguageManager::observeChanges(std::function<void()> fn) const {
    // All three subscriptions share one function, and ending the returned one clears them
    // together. select() sets two of the values, so fn can run twice for one choice and has to
    // bear repetition.
    auto shared = std::make_shared<std::function<void()>>(std::move(fn));
    auto subs = std::make_shared<std::vector<Subscription>>();
    subs->push_back(selectedCode_.subscribe([shared](const auto&) { (*shared)(); }));
    subs->push_back(isRelaunching_.subscribe([shared](const auto&) { (*shared)(); }));
    subs->push_back(relaunchNotice_.subscribe([shared](const auto&) { (*shared)(); }));
    return Subscription([subs] { subs->clear(); });
}

std::string MacLanguageManager::systemLanguageTitle() {
    return localized("跟随系统", "桌面设置语言选项：跟随系统语言");
}

std::string MacLanguageManager::relaunchHintText() {
    return localized("已保存语言设置，重新打开 Lumaro 后生效。", "语言切换自动重启失败后的兜底提示");
}

std::string MacLanguageManager::relaunchButtonTitle() {
    return localized("立即重启", "桌面设置切换语言后的重启按钮");
}

std::string languageRowTitle() {
    return localized("显示语言", "主窗口设置行：切换 14 门显示语言");
}

std::string languageRowSubtitle(const MacLanguageManager& manager) {
    if (const auto& notice = manager.relaunchNotice().value()) return *notice;
    if (manager.needsRelaunch())
        return localized("已保存语言设置，重新打开 Lumaro 后生效。", "语言切换提示：重启后生效");
    return localized("支持 14 种语言，切换后重启 Lumaro 生效。", "主窗口设置行说明：14 门语言切换");
}

std::vector<std::string> preferredLanguages(const Defaults& standard, std::optional<std::string_view> languageVariable,
                                            const std::vector<std::string>& systemLanguages) {
    // A stored list is returned as written, without passing through languageTag(); an empty one
    // falls through to the system's.
    if (auto chosen = MacLanguageManager::appLanguagesOverride(standard); chosen && !chosen->empty()) return *chosen;
    std::vector<std::string> languages;
    if (languageVariable) {
        std::string_view rest = *languageVariable;
        // For "zh_CN:en_US::C" this gives "zh-CN" and "en-US"; the empty part and "C" add nothing.
        // A variable made only of such parts leaves the list empty, and systemLanguages decides.
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            std::string tag = languageTag(rest.substr(0, colon));
            if (!tag.empty()) languages.push_back(std::move(tag));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    if (!languages.empty()) return languages;
    for (const auto& entry : systemLanguages) {
        std::string tag = languageTag(entry);
        if (!tag.empty()) languages.push_back(std::move(tag));
    }
    return languages;
}

}  // namespace nappaw
