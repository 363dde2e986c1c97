#pragma once
// The settings page's makers over one den's care and devices sections: the care tab's
// section, the devices tab's card content, and the QR pairing sheet whose clipboard action
// runs the devices section's clipboard pairing. Given by reference, each object outlives
// the page; given shared, the page keeps it as long as its makers (one den window's care
// settings and devices section are made over that den's view state, with its page).
#include <memory>

#include "den/settings/devices/view/MacDevicesQRPairingSheet.hpp"
#include "den/settings/view/MacSettingsPage.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class MacDenCareSettings;
class MacDevicesSection;

MacSettingsPage::SectionMaker settingsCareSectionMaker(MacDenCareSettings& care, PaperEnvironment environment);
MacSettingsPage::SectionMaker settingsDevicesSectionMaker(MacDevicesSection& devices, PaperEnvironment environment);
// No maker: no sheet.
MacSettingsPage::SheetMaker settingsQRPairingSheetMaker(MacDevicesSection& devices, DevicesQRPairingSheetMaker make);

MacSettingsPage::SectionMaker settingsCareSectionMaker(std::shared_ptr<MacDenCareSettings> care,
                                                       PaperEnvironment environment);
MacSettingsPage::SectionMaker settingsDevicesSectionMaker(std::shared_ptr<MacDevicesSection> devices,
                                                          PaperEnvironment environment);
MacSettingsPage::SheetMaker settingsQRPairingSheetMaker(std::shared_ptr<MacDevicesSection> devices,
                                                        DevicesQRPairingSheetMaker make);

}  // namespace nappaw
