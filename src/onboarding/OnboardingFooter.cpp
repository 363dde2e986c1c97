/*
 * Carries out the decisions behind the footer's buttons and switches. Each action plays a cue
 * through the root model and then changes the act, the stored settings, the login item or the
 * browser page. Choices are edited in s_ and reach observers only through publish(), which also
 * keeps the separate launch-at-login value in step. A replay shows interval choices without
 * storing them.
 */
#include "onboarding/OnboardingFooter.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/Log.hpp"
#include "base/RunLoop.hpp"
#include "base/Text.hpp"
#include "onboarding/MacOnboardingRootModel.hpp"
#include "onboarding/OnboardingCustomPets.hpp"
#include "platform/LoginItem.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"

namespace nappaw {

namespace {

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == ':';
}

// Bytes from 0x80 up are refused whether char is signed or not: as negative values they fail the
// first comparison, as large ones the second.
bool isPathCharacter(char c) {
    // Printable ASCII without space, quotes, angle brackets, backslash, query and fragment.
    if (c <= ' ' || c >= 0x7f) return false;
    return std::string_view("\"<>\\^`{|}?#").find(c) == std::string_view::npos;
}

}  // namespace

// The list is built on the first call and lives until exit, so iterators and views into it remain
// usable. The "mid" entry has to agree with the defaults in State, which preselect 45 minutes.
std::span<const SitIntervalChoice> sitIntervalChoices() {
    static const std::vector<SitIntervalChoice> choices{
        {"short", localized("30 分钟", "开箱引导幕4：30分钟选项"), "30", 30, "raz77_lookaround",
         localized("行，半小时一到我就来盯着你。", "开箱引导幕4：30分钟台词")},
        {"mid", localized("45 分钟", "开箱引导幕4：45分钟选项"), "45", 45, "raz77_slowblink",
         localized("正好，够我先打个盹再来叫你。", "开箱引导幕4：45分钟台词")},
        {"long", localized("60 分钟", "开箱引导幕4：60分钟选项"), "60", 60, "raz77_knead",
         localized("这么能坐？那到点我可要坐你键盘上了。", "开箱引导幕4：60分钟台词")},
    };
    return choices;
}

// Accepts only a lower-case https scheme, a host and an optional path. The text is checked
// character by character and otherwise kept as configured, apart from trailing slashes.
std::optional<std::string> customPetSiteAddress(std::string_view configured) {
    constexpr std::string_view scheme = "https://";
    if (!configured.starts_with(scheme)) return std::nullopt;
    std::string_view rest = configured.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    // Without a slash, find returns npos and substr takes the whole rest as the host. A query or
    // fragment placed directly after the host therefore fails the host check, as does a user name
    // with '@'.
    const std::string_view host = rest.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    if (host.empty() || host.front() == '.' || host.front() == ':' ||
        !std::ranges::all_of(host, isHostCharacter))
        return std::nullopt;
    if (!std::ranges::all_of(path, isPathCharacter)) return std::nullopt;
    // The page paths begin with a slash, so trailing ones are removed to avoid a double slash. The
    // loop stops at the host, which is known to be non-empty and free of slashes.
    std::string address(configured);
    while (address.ends_with('/')) address.pop_back();
    return address;
}

OnboardingFooterModel::OnboardingFooterModel(MacOnboardingRootModel& model, RunLoop& runLoop,
                                             const OnboardingFooterServices& services)
    : model_(model), runLoop_(runLoop), services_(services) {
    // Both published values are seeded here, so a view reading them before any action already sees
    // the login item's status.
    s_.launchAtLogin = loginItemEnabled();
    state_.set(s_);
    launchAtLogin_.set(s_.launchAtLogin);
}

void OnboardingFooterModel::publish() {
    state_.set(s_);
    launchAtLogin_.set(s_.launchAtLogin);
}

bool OnboardingFooterModel::loginItemEnabled() const {
    return services_.loginItem && services_.loginItem->isEnabled();
}

// MARK: Buttons

void OnboardingFooterModel::releaseNow() {
    model_.playForcedCue(OnboardingCue::perchSnap);
    if (model_.state()->unboxOpened) {
        model_.enterPetTest();
    } else {
        model_.openBox();
    }
}

void OnboardingFooterModel::leaveWindowHang() {
    // The cue and the descent start only while the root model allows leaving, so a press at
    // another moment has no effect.
    if (!model_.miniFooterEnabled()) return;
    model_.playForcedCue(OnboardingCue::petCalled);
    // The callback captures the root model rather than this footer, so it does not depend on the
    // footer still existing when the descent completes.
    MacOnboardingRootModel& model = model_;
    model_.descendFromMini([&model] {
        // The act may have changed through back or skip during the descent; without this check a
        // late completion would pull the user into typing.
        if (model.state()->act == OnboardingAct::windowHang) model.enterTyping();
    });
}

// MARK: Sedentary question

void OnboardingFooterModel::chooseSitInterval(std::string_view id) {
    // An unknown id returns before any state changes. For "long", the state becomes 60 minutes and
    // committed, is published, then the pet's clip and line follow, and the value is stored unless
    // this is a replay.
    const auto choices = sitIntervalChoices();
    const auto it = std::ranges::find(choices, id, &SitIntervalChoice::id);
    if (it == choices.end()) return;
    s_.sitChoice = std::string(it->id);
    s_.sitNumberText = std::string(it->numberText);
    s_.sitMinutes = it->minutes;
    // This is set in a replay too, where it records a choice although nothing is saved.
    s_.sitCommitted = true;
    publish();
    model_.showSitChoice(it->clip, it->line);
    if (!model_.forceReplay()) storeSedentaryMinutes(it->minutes);
    model_.playForcedCue(OnboardingCue::ballFlick);
}

void OnboardingFooterModel::finishSedentary() {
    model_.playForcedCue(OnboardingCue::petCalled);
    // Covers leaving without a choice: the preselected 45 minutes are stored once. After an
    // explicit choice the flag is already set, so the same value is not written again.
    if (!model_.forceReplay() && !s_.sitCommitted) {
        s_.sitCommitted = true;
        publish();
        storeSedentaryMinutes(s_.sitMinutes);
    }
    model_.enterFutureAndCustom();
}

// Runs in a fixed order: load, change, save to the shared store, copy to the standard suite, then
// update widgets and push. Only a failed shared save stops the sequence; a failed standard copy is
// logged and the rest continues.
void OnboardingFooterModel::storeSedentaryMinutes(int minutes) {
    if (!services_.widgets) return;
    const WidgetContext& widgets = *services_.widgets;
    const AppGroupSuite& suites = widgets.suites;
    Defaults& shared = suites.appGroupDefaults();
    const std::int64_t now = runLoop_.epochMillis();

    // Loading first preserves the other settings, since the whole object is saved back. The same
    // timestamp serves the load, the modification stamp and the widget snapshot.
    ReminderSettings settings = ReminderSettings::load(shared, suites, now);
    settings.sedentaryMinutes = minutes;
    settings.modifiedAt = now;
    if (!settings.saveKept(shared, suites)) {
        // Nothing unsaved reaches the widgets or the other devices.
        logLine("onboarding: the reminder settings could not be saved; the stored ones stay");
        return;
    }
    if (suites.hasOwnSuite() && !settings.saveKept(suites.standardDefaults(), suites))
        logLine("onboarding: the standard copy of the reminder settings could not be saved");

    WidgetSnapshot::update(widgets, shared, now, false, [&settings](WidgetDraft& draft) { draft.apply(settings); });
    if (services_.pushReminderSettings) services_.pushReminderSettings(settings);
    widgets.reloads.reloadTimelinesIfNeeded(shared, runLoop_.epochMillis(), true);
}

// MARK: Launch at login

std::string OnboardingFooterModel::launchAtLoginFailedLine() {
    return localized("没改成功，可在桌面环境的「自动启动」设置里手动开启。", "开箱引导幕4：登录项设置失败");
}

void OnboardingFooterModel::setLaunchAtLogin(bool on) {
    model_.playForcedCue(OnboardingCue::bodyTap);
    // The requested position is published before the session is asked, so the switch follows the
    // click at once and is corrected below if the change fails.
    s_.launchAtLogin = on;
    publish();
    if (!services_.loginItem) {
        s_.launchAtLogin = false;
        publish();
        return;
    }
    const auto result = on ? services_.loginItem->registerItem() : services_.loginItem->unregisterItem();
    if (result) return;
    logLine("onboarding: the login item could not be " + std::string(on ? "registered" : "unregistered") + ": " +
            result.error().message);
    // The switch shows what the session really does, and the user learns where to set it.
    s_.launchAtLogin = loginItemEnabled();
    publish();
    model_.say(launchAtLoginFailedLine());
}

// MARK: Custom-pet page

std::optional<std::string> OnboardingFooterModel::customPageURL() const {
    if (!services_.openURL) return std::nullopt;
    auto site = customPetSiteAddress(services_.customPetSite);
    if (!site) return std::nullopt;
    const std::string language = services_.firstPreferredLanguage ? services_.firstPreferredLanguage() : std::string();
    return *site + std::string(customPagePath(language));
}

void OnboardingFooterModel::openCustomPage() {
    const auto url = customPageURL();
    // A value here also implies that openURL is set, so it can be called without another check.
    // The cue plays only when a page will be requested.
    if (!url) return;
    model_.playForcedCue(OnboardingCue::drinkLogged);
    services_.openURL(*url);
}

}  // namespace nappaw
