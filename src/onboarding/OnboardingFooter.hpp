#pragma once
// What the onboarding's footer cards decide without drawing: the sedentary question's
// three interval choices and what a choice stores (both suites, the widgets' state, the
// presence relay, a forced widget reload), the launch-at-login switch, the custom-pet web
// page, and the footer buttons' steps. The choices live as long as one showing of the
// window, across act changes; the acts' own state stays in MacOnboardingRootModel.
// Main actor only.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/Published.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw {

class LoginItem;
class MacOnboardingRootModel;
class RunLoop;
struct WidgetContext;

// The services the footers call, as the application hands them in. Every member may be
// missing: without a login item the switch shows off and changes nothing, without widgets
// a choice stores nothing, without a push nothing reaches the relay, without an opener or
// a usable site the custom-page button is disabled.
struct OnboardingFooterServices {
    // The application's own login item. Outlives the footers.
    LoginItem* loginItem = nullptr;
    // Both suites (the app group's is the shared store), the calendar and the widget
    // reloads. Outlives the footers.
    const WidgetContext* widgets = nullptr;
    // The presence store's push of the reminder settings to the relay; returns at once.
    std::function<void(const ReminderSettings&)> pushReminderSettings;
    // Opens a web address in the user's browser.
    std::function<void(const std::string& url)> openURL;
    // The product's web site, the custom-pet page paths are taken on it: "https://" and a
    // host, optionally a path. Anything else (empty included) disables the page's button.
    std::string customPetSite;
    // The user's first preferred language as a tag ("zh-Hant-TW"); empty: none.
    std::function<std::string()> firstPreferredLanguage;
};

// One of the sedentary question's interval choices, in display order.
struct SitIntervalChoice {
    std::string_view id;  // "short", "mid", "long"
    std::string label;
    std::string_view numberText;
    int minutes = 0;
    std::string_view clip;
    std::string line;
};

// "30 分钟", "45 分钟", "60 分钟" with their clips and lines; localized on first use.
std::span<const SitIntervalChoice> sitIntervalChoices();

// The site's address when it is a usable https address, without a trailing slash.
std::optional<std::string> customPetSiteAddress(std::string_view configured);

class OnboardingFooterModel {
public:
    struct State {
        std::optional<std::string> sitChoice = "mid";
        std::string sitNumberText = "45";
        int sitMinutes = 45;
        bool sitCommitted = false;  // a choice was stored (or the act was left) in this showing
        bool launchAtLogin = false;
        friend bool operator==(const State&, const State&) = default;
    };

    // The model, the run loop (wall-clock stamps) and the services outlive this object.
    // The switch starts from the login item's status now.
    OnboardingFooterModel(MacOnboardingRootModel& model, RunLoop& runLoop, const OnboardingFooterServices& services);
    OnboardingFooterModel(const OnboardingFooterModel&) = delete;
    OnboardingFooterModel& operator=(const OnboardingFooterModel&) = delete;

    const Published<State>& state() const { return state_; }
    const Published<bool>& launchAtLogin() const { return launchAtLogin_; }

    // Unbox: straight to the pet test once the box is open, else opens it at once.
    void releaseNow();
    // Window hang: the pet jumps down from the mini window, then the typing act starts.
    void leaveWindowHang();

    // Sedentary question. A choice shows its number, clip and line and, unless this is a
    // replay, stores its minutes; leaving stores the preselected minutes when nothing was
    // chosen yet, then starts the future act.
    void chooseSitInterval(std::string_view id);
    void finishSedentary();
    // Loads the stored settings, sets the interval and its stamp, saves them to the app
    // group's suite and the standard suite, copies them into the widgets' state, pushes
    // them to the relay and forces a widget reload. Every other setting keeps its value.
    void storeSedentaryMinutes(int minutes);

    // Registers or unregisters the login item. A change the session refuses sets the
    // switch back to the item's real status and tells the user in the pet's line.
    void setLaunchAtLogin(bool on);
    static std::string launchAtLoginFailedLine();

    // The custom-pet page for the user's language on the configured site; none when the
    // site is unusable or nothing can open it.
    std::optional<std::string> customPageURL() const;
    bool customPageAvailable() const { return customPageURL().has_value(); }
    void openCustomPage();

private:
    void publish();
    bool loginItemEnabled() const;

    MacOnboardingRootModel& model_;
    RunLoop& runLoop_;
    const OnboardingFooterServices& services_;
    State s_;
    Published<State> state_;
    Published<bool> launchAtLogin_;
};

}  // namespace nappaw
