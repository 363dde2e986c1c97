#pragma once
// The desk tab below its widgets: the Dock icon choice, the pet-name editor's save with its
// three-second confirmation, the wand key and haptic strength, the pass-through mode, the
// hide switch with its rule of when it may be used and what showing the pet again does,
// full-screen hiding, and launch at login over the session's login item. Every control
// writes its owner; the den's state keeps only the name draft, the flags and the messages.
// Main actor only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "den/settings/desk/MacDenDeskTexts.hpp"
#include "menubar/icon/MacDockIconStyle.hpp"
#include "platform/MacHapticPattern.hpp"
#include "world/WandInputMonitor.hpp"

namespace nappaw {

class Defaults;
class DockPetSource;
class LoginItem;
class MacDeskOwners;
class MacDockIconManager;
class MacHapticPreferences;
struct MacDenViewState;

class MacDenDeskSettings {
public:
    // How long "名字已保存。" stays after a save.
    static constexpr double kPetNameSavedSeconds = 3;

    struct Services {
        RunLoop& loop;
        MacDeskOwners& owners;
        WandInputMonitor& wandInput;
        MacHapticPreferences& haptics;
        // None: the Dock icon row offers its chips but changes nothing.
        MacDockIconManager* dockIcons = nullptr;
        // The stored skin ("character.currentSkin.v1" of the standard suite) and how it is
        // shown (resolved, the cat when it cannot walk); none: the stored id as it is.
        const Defaults* standard = nullptr;
        const DockPetSource* dockPets = nullptr;
        // None: launch at login reads off and every change fails.
        LoginItem* loginItem = nullptr;
    };

    // The den's state outlives this object.
    MacDenDeskSettings(MacDenViewState& state, Services services);
    // A confirmation still showing ends with the section.
    ~MacDenDeskSettings();
    MacDenDeskSettings(const MacDenDeskSettings&) = delete;
    MacDenDeskSettings& operator=(const MacDenDeskSettings&) = delete;

    MacDenViewState& state() const { return state_; }
    const Services& services() const { return services_; }

    // --- Dock icon ---
    // None without a manager.
    std::optional<MacDockIconStyle> dockIconStyle() const;
    // Sets the manager's style once; the manager stores and applies a different one.
    void selectDockIconStyle(MacDockIconStyle style);
    // The skin the `activePet` preview draws.
    std::string dockPreviewSkinID() const;

    // --- Pet name ---
    // The button and Return: the store keeps the draft (normalised), the field shows what
    // it kept, the confirmation shows for 3 s (each save its own timer) and the pet says
    // its new name.
    void savePetName();
    // Each time the den is shown.
    void reloadPetNameDraft();

    // --- Wand key, haptics, pass-through ---
    void setWandModifierKey(WandModifierKey key);
    // Stores the strength and, unless off, plays it as a preview.
    void setHapticStrength(MacHapticStrength strength);
    void setPassThroughModeEnabled(bool on);

    // --- Hiding ---
    bool isDesktopHidden() const;
    // Usable while the pet is on this computer, and always while it is hidden (a hidden pet
    // can always be shown again).
    bool isHideSwitchEnabled() const;
    void setDesktopHidden(bool hidden);
    bool autoHideInFullscreen() const;
    void setAutoHideInFullscreen(bool on);

    // --- Launch at login ---
    // The switch shows what the session reports after the change, never what was asked.
    void setLaunchAtLogin(bool on);
    // Each time the den is shown (the message stays).
    void reloadLaunchAtLogin();

    // --- The rows' texts now ---
    MacDeskRowText dockIconRow() const { return MacDenDeskTexts::dockIconRow(); }
    MacDeskRowText petNameRow() const;
    MacDeskRowText wandKeyRow() const { return MacDenDeskTexts::wandKeyRow(); }
    MacDeskRowText hapticsRow() const;
    MacDeskRowText passThroughRow() const;
    MacDeskRowText hideRow() const { return MacDenDeskTexts::hideRow(); }
    MacDeskRowText fullscreenRow() const { return MacDenDeskTexts::fullscreenRow(); }
    MacDeskRowText launchAtLoginRow() const;

    // Confirmations still counting down (for tests).
    int pendingPetNameResets() const;

private:
    MacDenViewState& state_;
    Services services_;
    std::uint64_t nextResetID_ = 0;
    std::map<std::uint64_t, TimerHandle> petNameResets_;
    std::vector<std::uint64_t> firedResets_;
};

}  // namespace nappaw
