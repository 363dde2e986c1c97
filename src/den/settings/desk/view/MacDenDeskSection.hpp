#pragma once
// The settings page's desk tab: the Dock icon, the pet's name, the wand key, trackpad
// haptics, the pass-through mode, hiding the pet, hiding it in full screen and launch at
// login, stacked without dividers, then the desktop plays card 14 points below. Every row
// reads and writes its owner through the desk model and redraws when the owner publishes,
// so changes made in the tray or the desktop settings window show here at once.
#include <functional>
#include <memory>
#include <vector>

#include <QWidget>

#include "base/Published.hpp"
#include "den/settings/desk/MacDenDeskSettings.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QLineEdit;

namespace nappaw {

class MacCalmRow;
class MacDirectCapabilities;
class MacDockIconChip;
class MacHapticStrengthChips;
class MacModifierKeyChips;
class MacSettingsSwitch;
class MacTextButton;

class MacDenDeskSection final : public QWidget {
public:
    static constexpr int kPetNameFieldWidth = 112;
    static constexpr int kPlaysCardGap = 14;

    struct Services {
        PaperEnvironment environment;
        // The desktop plays card's switches and permissions; none: no card.
        MacDirectCapabilities* capabilities = nullptr;
        // Whether the system-audio meter can listen (the audio play's gate).
        std::function<bool()> systemAudioAvailable;
        // The screen-capture request; none: the capabilities' answer.
        std::function<bool()> requestScreenCapture;
    };

    // The desk model outlives the section.
    MacDenDeskSection(MacDenDeskSettings& desk, Services services, QWidget* parent = nullptr);
    // Builds its own desk model over the den's state (which outlives the section).
    MacDenDeskSection(MacDenViewState& state, MacDenDeskSettings::Services deskServices, Services services,
                      QWidget* parent = nullptr);
    ~MacDenDeskSection() override;

    MacDenDeskSettings& desk() const { return desk_; }

    // The parts, for tests and the page.
    MacCalmRow* dockIconRow() const { return dockIconRow_; }
    const std::vector<MacDockIconChip*>& dockIconChips() const { return dockIconChips_; }
    MacCalmRow* petNameRow() const { return petNameRow_; }
    QLineEdit* petNameField() const { return petNameField_; }
    MacTextButton* petNameSaveButton() const { return petNameSaveButton_; }
    MacCalmRow* wandKeyRow() const { return wandKeyRow_; }
    MacModifierKeyChips* wandKeyChips() const { return wandKeyChips_; }
    MacCalmRow* hapticsRow() const { return hapticsRow_; }
    MacHapticStrengthChips* hapticChips() const { return hapticChips_; }
    MacCalmRow* passThroughRow() const { return passThroughRow_; }
    MacSettingsSwitch* passThroughSwitch() const { return passThroughSwitch_; }
    MacCalmRow* hideRow() const { return hideRow_; }
    MacSettingsSwitch* hideSwitch() const { return hideSwitch_; }
    MacCalmRow* fullscreenRow() const { return fullscreenRow_; }
    MacSettingsSwitch* fullscreenSwitch() const { return fullscreenSwitch_; }
    MacCalmRow* launchAtLoginRow() const { return launchAtLoginRow_; }
    MacSettingsSwitch* launchAtLoginSwitch() const { return launchAtLoginSwitch_; }
    // Null without capabilities.
    QWidget* playsCard() const { return playsCard_; }

private:
    void build();
    void refreshDockChips();
    void refreshPetName();
    void refreshPassThrough();
    void refreshHiding();
    void refreshLaunchAtLogin();

    std::unique_ptr<MacDenDeskSettings> ownedDesk_;
    MacDenDeskSettings& desk_;
    Services services_;
    MacCalmRow* dockIconRow_ = nullptr;
    std::vector<MacDockIconChip*> dockIconChips_;
    MacCalmRow* petNameRow_ = nullptr;
    QLineEdit* petNameField_ = nullptr;
    MacTextButton* petNameSaveButton_ = nullptr;
    MacCalmRow* wandKeyRow_ = nullptr;
    MacModifierKeyChips* wandKeyChips_ = nullptr;
    MacCalmRow* hapticsRow_ = nullptr;
    MacHapticStrengthChips* hapticChips_ = nullptr;
    MacCalmRow* passThroughRow_ = nullptr;
    MacSettingsSwitch* passThroughSwitch_ = nullptr;
    MacCalmRow* hideRow_ = nullptr;
    MacSettingsSwitch* hideSwitch_ = nullptr;
    MacCalmRow* fullscreenRow_ = nullptr;
    MacSettingsSwitch* fullscreenSwitch_ = nullptr;
    MacCalmRow* launchAtLoginRow_ = nullptr;
    MacSettingsSwitch* launchAtLoginSwitch_ = nullptr;
    QWidget* playsCard_ = nullptr;
    std::vector<Subscription> subscriptions_;
};

}  // namespace nappaw
