#pragma once
// What the settings page does below its widgets: choosing a tab (or asking the column back
// to its top by pressing the chosen one again), following whether the column is scrolled,
// and what runs when the page comes on screen and when it leaves. It reads and writes the
// den's router and view state; the page's widgets watch those. Main actor only.
#include <cstdint>
#include <functional>
#include <string>

#include "base/Published.hpp"
#include "den/MacSettingsTab.hpp"

namespace nappaw {

class AppGroupSuite;
class LoginItem;
class MacDenRouter;
class PaperFeedback;
struct MacDenViewState;

class MacSettingsPageModel {
public:
    struct Services {
        MacDenRouter& router;
        MacDenViewState& state;
        // The reminder settings are read again from the app-group suite (the standard suite
        // stands in without one) each time the page comes on screen.
        const AppGroupSuite& suites;
        // Wall-clock now, epoch milliseconds (the settings' stamps are wall-clock).
        std::function<std::int64_t()> nowMillis;
        // The presence store's pet name.
        std::function<std::string()> petName;
        // None: the login item reads as off.
        const LoginItem* loginItem = nullptr;
        // Starts a fresh read of the notification permission; the page does not wait for it.
        std::function<void()> refreshNotificationAuthorization;
        // The forced body tap of a tab press; none: nothing is felt.
        PaperFeedback* feedback = nullptr;
    };

    explicit MacSettingsPageModel(Services services);
    MacSettingsPageModel(const MacSettingsPageModel&) = delete;
    MacSettingsPageModel& operator=(const MacSettingsPageModel&) = delete;

    // A tab button's action: another tab becomes the router's; the chosen one again raises
    // the scroll reset token. Either way the body tap plays.
    void selectSettingsTab(MacSettingsTab tab);
    // Each report of the top marker's y in the column's space: the flag is written only when
    // it flips.
    void updateSettingsScrolled(double markerMinYPt);
    void settingsPageDidAppear();
    void settingsPageDidDisappear();

private:
    Services services_;
    // A new tab starts unscrolled.
    Subscription tabSub_;
};

}  // namespace nappaw
