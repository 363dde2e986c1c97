/*
 * Turns tab presses, scroll reports and the page's appearing and leaving into writes to the router
 * and the view state. A tab change goes through the router, whose subscription then clears the
 * scrolled flag, so a change made elsewhere clears it too. The services are held by reference or
 * pointer and must outlive the model.
 */
#include "den/settings/MacSettingsPageModel.hpp"

#include <utility>

#include "den/MacDenRouter.hpp"
#include "den/MacDenViewState.hpp"
#include "den/settings/MacSettingsHeader.hpp"
#include "paper/PaperFeedback.hpp"
#include "platform/LoginItem.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw {

MacSettingsPageModel::MacSettingsPageModel(Services services) : services_(std::move(services)) {
    // The callback captures this, so the model has to stay at the address where it was built.
    tabSub_ = services_.router.settingsTab.subscribe(
        [this](const MacSettingsTab&) { services_.state.isSettingsContentScrolled.set(false); });
}

void MacSettingsPageModel::selectSettingsTab(MacSettingsTab tab) {
    if (services_.router.settingsTab.value() == tab) {
        // A counter rather than a flag, so that each repeated press produces a new value to react
        // to.
        services_.state.settingsScrollResetToken.set(services_.state.settingsScrollResetToken.value() + 1);
    } else {
        services_.router.settingsTab.set(tab);
    }
    if (services_.feedback) services_.feedback->switchTapped();
}

void MacSettingsPageModel::updateSettingsScrolled(double markerMinYPt) {
    const bool scrolled = macSettingsIsScrolled(markerMinYPt);
    if (scrolled != services_.state.isSettingsContentScrolled.value())
        services_.state.isSettingsContentScrolled.set(scrolled);
}

void MacSettingsPageModel::settingsPageDidAppear() {
    MacDenViewState& state = services_.state;
    state.isSettingsContentScrolled.set(false);
    // Without a clock the settings are loaded with 0 as the current time.
    const std::int64_t now = services_.nowMillis ? services_.nowMillis() : 0;
    state.reminderSettings.set(ReminderSettings::load(services_.suites.appGroupDefaults(), services_.suites, now));
    // Without a name source the draft keeps the text it already had.
    if (services_.petName) state.petNameDraft.set(services_.petName());
    state.launchAtLogin.set(services_.loginItem != nullptr && services_.loginItem->isEnabled());
    if (services_.refreshNotificationAuthorization) services_.refreshNotificationAuthorization();
}

void MacSettingsPageModel::settingsPageDidDisappear() { services_.state.isSettingsContentScrolled.set(false); }

}  // namespace nappaw
