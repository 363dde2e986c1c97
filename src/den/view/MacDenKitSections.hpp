#pragma once
// The den's real regions: the strip, the sidebar and the category pages from the sections
// kit, the item profile page of the fish store, and the settings page with its care and
// devices tabs (each den window gets its own care settings and devices section over its
// view state, kept with its page).
#include <functional>
#include <string>

#include "den/settings/devices/view/MacDevicesQRPairingSheet.hpp"
#include "den/view/MacDenSectionFactory.hpp"
#include "fish/view/MacFishProfileView.hpp"
#include "paper/view/PaperEnvironment.hpp"
#include "world/MacHapticCue.hpp"

namespace nappaw {

class AppGroupSuite;
class Clipboard;
class LoginItem;
class MacDenSectionsKit;
class MacDevicesPresence;
class MacDirectUpdater;
class MacNotificationManager;
class RunLoop;
struct ReminderSettings;
struct WidgetContext;

// What the settings page reaches beyond the den.
struct MacDenSettingsServices {
    RunLoop& loop;
    const AppGroupSuite& suites;
    const WidgetContext& widgets;
    MacNotificationManager& notifications;
    // The presence store's pet name, its push of the reminder settings, and its pairing.
    std::function<std::string()> petName;
    std::function<void(const ReminderSettings&)> pushReminderSettings;
    MacDevicesPresence& devicesPresence;
    const Clipboard& clipboard;
    // The waiting update's red dot; none: no dot.
    const MacDirectUpdater* updater = nullptr;
    std::function<void(MacHapticCue)> playHaptic;
    // Counts a pairing made from the den.
    std::function<void()> recordDevicePaired;
    // Launch at login; none: off.
    const LoginItem* loginItem = nullptr;
    // The desk tab's section and the more tab's group with its footer, made over one den
    // (its view state and router); none: plain paper.
    std::function<QWidget*(const MacDenSectionContext& den, QWidget* parent)> makeDeskSection;
    std::function<QWidget*(const MacDenSectionContext& den, QWidget* parent)> makeMoreSection;
    // The devices tab's QR pairing sheet over one den's devices section; none: no sheet.
    DevicesQRPairingSheetMaker makeQRPairingSheet = {};
};

class MacDenKitSections final : public MacDenSectionFactory {
public:
    struct Services {
        MacDenSectionsKit& kit;
        // What an item's profile page reads and does (the fish store, the skins, the desk).
        std::function<MacFishProfileServices()> profile;
        PaperEnvironment environment;
        MacDenSettingsServices settings;
    };

    explicit MacDenKitSections(Services services) : services_(std::move(services)) {}

    QWidget* makePanoramaStrip(const MacDenSectionContext& den, QWidget* parent) override;
    QWidget* makeSidebar(const MacDenSectionContext& den, QWidget* parent) override;
    QWidget* makeCategoryPage(const MacDenSectionContext& den, MacDenCategory category, double artHeight,
                              QWidget* parent) override;
    QWidget* makeSettingsPage(const MacDenSectionContext& den, QWidget* parent) override;
    QWidget* makeProfilePage(const MacDenSectionContext& den, const std::string& itemID, std::function<void()> onBack,
                             QWidget* parent) override;

private:
    Services services_;
};

}  // namespace nappaw
