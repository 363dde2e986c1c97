/*
 * Wraps the den's care settings, devices section and sheet maker in closures that the settings
 * page can call later, with only a parent widget or a dismiss callback left to supply. Nothing is
 * built when a maker is made: each call news a fresh view, which suits a page that rebuilds its
 * column on every tab change. The by-reference and shared overloads differ only in who keeps the
 * settings objects alive.
 */
#include "den/settings/view/MacSettingsTabSections.hpp"

#include <utility>

#include "den/settings/care/view/MacDenCareSection.hpp"
#include "den/settings/devices/MacDevicesSection.hpp"
#include "den/settings/devices/view/MacDevicesSectionView.hpp"

namespace nappaw {

MacSettingsPage::SectionMaker settingsCareSectionMaker(MacDenCareSettings& care, PaperEnvironment environment) {
    // Capturing by reference binds to the caller's object, not to the parameter, so the closure
    // stays valid after this returns but only while that object lives.
    return [&care, environment](QWidget* parent) -> QWidget* {
        return new MacDenCareSection(care, environment, parent);
    };
}

MacSettingsPage::SectionMaker settingsDevicesSectionMaker(MacDevicesSection& devices, PaperEnvironment environment) {
    return [&devices, environment](QWidget* parent) -> QWidget* {
        return new MacDevicesSectionView(devices, environment, parent);
    };
}

MacSettingsPage::SheetMaker settingsQRPairingSheetMaker(MacDevicesSection& devices, DevicesQRPairingSheetMaker make) {
    // The empty case has to be passed on here: a lambda wrapped around an empty maker would itself
    // test as set, and the page could no longer tell that there is no sheet.
    if (!make) return {};
    return [&devices, make = std::move(make)](std::function<void()> onDismiss, QWidget* parent) -> QWidget* {
        // The sheet closes itself first, then the den reads the clipboard.
        return make(devices, std::move(onDismiss), parent);
    };
}

MacSettingsPage::SectionMaker settingsCareSectionMaker(std::shared_ptr<MacDenCareSettings> care,
                                                       PaperEnvironment environment) {
    // The closure holds the share, while the section gets a plain reference. A built section must
    // therefore not outlive the last copy of its maker.
    return [care = std::move(care), environment](QWidget* parent) -> QWidget* {
        return new MacDenCareSection(*care, environment, parent);
    };
}

MacSettingsPage::SectionMaker settingsDevicesSectionMaker(std::shared_ptr<MacDevicesSection> devices,
                                                          PaperEnvironment environment) {
    return [devices = std::move(devices), environment](QWidget* parent) -> QWidget* {
        return new MacDevicesSectionView(*devices, environment, parent);
    };
}

MacSettingsPage::SheetMaker settingsQRPairingSheetMaker(std::shared_ptr<MacDevicesSection> devices,
                                                        DevicesQRPairingSheetMaker make) {
    if (!make) return {};
    return [devices = std::move(devices), make = std::move(make)](std::function<void()> onDismiss,
                                                                  QWidget* parent) -> QWidget* {
        return make(*devices, std::move(onDismiss), parent);
    };
}

}  // namespace nappaw
