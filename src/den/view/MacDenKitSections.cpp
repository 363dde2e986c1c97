/*
 * Builds the den's regions for one den context at a time. The strip, sidebar and category pages
 * are passed on to the sections kit with that den's router and state, so they work on the same
 * state as the settings page. The settings page is assembled here from the long-lived services
 * plus a care and a devices object made anew on each call, and the profile page asks for its
 * services when it is made.
 */
#include "den/view/MacDenKitSections.hpp"

#include <memory>

#include "den/MacDenRouter.hpp"
#include "den/MacDenViewState.hpp"
#include "den/sections/view/MacDenSectionsKit.hpp"
#include "den/settings/care/MacDenCareSettings.hpp"
#include "den/settings/devices/MacDevicesSection.hpp"
#include "den/settings/view/MacSettingsPage.hpp"
#include "den/settings/view/MacSettingsTabSections.hpp"
#include "wellness/MacNotificationManager.hpp"
#include "den/sections/view/MacDenSidebarView.hpp"
#include "fish/view/MacFishProfileView.hpp"

namespace nappaw {

QWidget* MacDenKitSections::makePanoramaStrip(const MacDenSectionContext& den, QWidget* parent) {
    return services_.kit.makePanoramaStrip(den.router, den.state, parent);
}

QWidget* MacDenKitSections::makeSidebar(const MacDenSectionContext& den, QWidget* parent) {
    return services_.kit.makeSidebar(den.router, den.state, parent);
}

QWidget* MacDenKitSections::makeCategoryPage(const MacDenSectionContext& den, MacDenCategory category,
                                             double artHeight, QWidget* parent) {
    return services_.kit.makeCategoryPage(den.router, den.state, category, artHeight, parent);
}

QWidget* MacDenKitSections::makeSettingsPage(const MacDenSectionContext& den, QWidget* parent) {
    const MacDenSettingsServices& s = services_.settings;
    const PaperEnvironment environment = services_.environment;
    // Held by shared_ptr because the section maker handed to the page is used after this function
    // has returned. It works on den.state, so two dens do not share one care object.
    auto care = std::make_shared<MacDenCareSettings>(
        den.state, MacDenCareSettings::Services{.widgets = s.widgets,
                                                .loop = s.loop,
                                                .notifications = s.notifications,
                                                .pushReminderSettings = s.pushReminderSettings,
                                                .notificationSettingsPageAvailable = false});
    // One object goes to both the devices section maker and the QR pairing sheet maker, so the tab
    // and its sheet work on the same pairing state.
    auto devices = std::make_shared<MacDevicesSection>(MacDevicesSection::Inputs{.presence = s.devicesPresence,
                                                                                  .clipboard = s.clipboard,
                                                                                  .state = den.state,
                                                                                  .playHaptic = s.playHaptic,
                                                                                  .recordDevicePaired = s.recordDevicePaired});
    // The refresh lambda below captures this by reference, which binds to the manager itself and
    // not to this local name. The manager must therefore outlive the page.
    MacNotificationManager& notifications = s.notifications;
    // Each den's own context, kept by the page's makers for as long as the page.
    const auto overDen = [&den](const auto& maker) -> MacSettingsPage::SectionMaker {
        // An unset maker must stay empty: wrapped, it would look set to the page and throw
        // std::bad_function_call when called.
        if (!maker) return {};
        // Both the maker and the den context are captured by copy, since the page may call this
        // after the caller's context is gone.
        return [maker, den](QWidget* sectionParent) { return maker(den, sectionParent); };
    };
    return new MacSettingsPage(
        MacSettingsPage::Services{.router = den.router,
                                  .state = den.state,
                                  .environment = environment,
                                  .suites = s.suites,
                                  .petName = s.petName,
                                  .updater = s.updater,
                                  .loginItem = s.loginItem,
                                  .refreshNotificationAuthorization = [&notifications] { notifications.refreshAuthorizationStatus(); },
                                  .makeCareSection = settingsCareSectionMaker(care, environment),
                                  .makeDevicesSection = settingsDevicesSectionMaker(devices, environment),
                                  .makeQRPairingSheet = settingsQRPairingSheetMaker(devices, s.makeQRPairingSheet),
                                  .makeDeskSection = overDen(s.makeDeskSection),
                                  .makeMoreSection = overDen(s.makeMoreSection)},
        parent);
}

QWidget* MacDenKitSections::makeProfilePage(const MacDenSectionContext& den, const std::string& itemID,
                                            std::function<void()> onBack, QWidget* parent) {
    // services_.profile has to be set, as it is called here without a check. It runs once for each
    // page, so a new page gets what the function returns at that moment.
    return new MacFishProfileView(itemID, std::move(onBack), den.closeDen, services_.profile(), services_.environment,
                                  parent);
}

}  // namespace nappaw
