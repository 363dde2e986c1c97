#include "den/settings/desk/MacDenDeskSettings.hpp"

#include <utility>

#include "base/Defaults.hpp"
#include "base/Log.hpp"
#include "den/MacDenViewState.hpp"
#include "den/settings/desk/MacDeskOwners.hpp"
#include "menubar/icon/MacDockIconManager.hpp"
#include "platform/LoginItem.hpp"
#include "world/MacHapticPreferences.hpp"

namespace nappaw {

namespace {

const CategoryLogger& deskLog() {
    static const CategoryLogger logger("com.quorvel.nappaw", "den.desk");
    return logger;
}

}  // namespace

MacDenDeskSettings::MacDenDeskSettings(MacDenViewState& state, Services services)
    : state_(state), services_(std::move(services)) {}

MacDenDeskSettings::~MacDenDeskSettings() {
    // A cancelled wait clears the flag at once.
    if (pendingPetNameResets() > 0) state_.petNameSaved.set(false);
}

// MARK: Dock icon

std::optional<MacDockIconStyle> MacDenDeskSettings::dockIconStyle() const {
    if (services_.dockIcons == nullptr) return std::nullopt;
    return services_.dockIcons->style().value();
}

void MacDenDeskSettings::selectDockIconStyle(MacDockIconStyle style) {
    if (services_.dockIcons != nullptr) services_.dockIcons->setStyle(style);
}

std::string MacDenDeskSettings::dockPreviewSkinID() const {
    std::string stored(MacDockIconManager::kDefaultSkinID);
    if (services_.standard != nullptr) {
        if (auto saved = services_.standard->string(MacDockIconManager::kCurrentSkinKey); saved && !saved->empty())
            stored = std::move(*saved);
    }
    return services_.dockPets != nullptr ? services_.dockPets->displayedSkinID(stored) : stored;
}

// MARK: Pet name

void MacDenDeskSettings::savePetName() {
    MacDeskOwners& owners = services_.owners;
    owners.setPetName(state_.petNameDraft.value());
    const std::string name = owners.petName();
    state_.petNameDraft.set(name);
    state_.petNameSaved.set(true);
    state_.previewLine.set(MacDenDeskTexts::petNameSavedLine(name));

    // Each save counts down on its own: an earlier save's timer clears the flag even when a
    // later save set it again.
    for (const std::uint64_t id : firedResets_) petNameResets_.erase(id);
    firedResets_.clear();
    const std::uint64_t id = nextResetID_++;
    petNameResets_.emplace(id, services_.loop.schedule(kPetNameSavedSeconds, [this, id] {
        firedResets_.push_back(id);
        state_.petNameSaved.set(false);
    }));
}

void MacDenDeskSettings::reloadPetNameDraft() { state_.petNameDraft.set(services_.owners.petName()); }

int MacDenDeskSettings::pendingPetNameResets() const {
    return static_cast<int>(petNameResets_.size() - firedResets_.size());
}

MacDeskRowText MacDenDeskSettings::petNameRow() const {
    return MacDenDeskTexts::petNameRow(state_.petNameSaved.value());
}

// MARK: Wand key, haptics, pass-through

void MacDenDeskSettings::setWandModifierKey(WandModifierKey key) { services_.wandInput.setModifierKey(key); }

void MacDenDeskSettings::setHapticStrength(MacHapticStrength strength) { services_.haptics.setStrength(strength); }

void MacDenDeskSettings::setPassThroughModeEnabled(bool on) { services_.owners.setPassThroughModeEnabled(on); }

MacDeskRowText MacDenDeskSettings::passThroughRow() const {
    return MacDenDeskTexts::passThroughRow(services_.wandInput.modifierKey().value());
}

// MARK: Hiding

bool MacDenDeskSettings::isDesktopHidden() const { return services_.owners.isManuallyHidden().value(); }

bool MacDenDeskSettings::isHideSwitchEnabled() const {
    return services_.owners.location().value() == MacPetLocation::mac || isDesktopHidden();
}

void MacDenDeskSettings::setDesktopHidden(bool hidden) {
    MacDeskOwners& owners = services_.owners;
    if (hidden) {
        // A pet away on another device cannot be hidden here.
        if (!isHideSwitchEnabled()) return;
        owners.interruptPlayForSession();
        return;
    }
    owners.setManuallyHidden(false);
    // Shown on purpose: it stays over a full-screen window or a screen share.
    if (owners.isFullscreenOrSharing()) owners.setManualOverrideFullscreen(true);
    owners.refreshSkinMotionState();
    owners.refreshExecutionPowerState();
}

bool MacDenDeskSettings::autoHideInFullscreen() const { return services_.owners.autoHideInFullscreen().value(); }

void MacDenDeskSettings::setAutoHideInFullscreen(bool on) { services_.owners.setAutoHideInFullscreen(on); }

// MARK: Launch at login

void MacDenDeskSettings::setLaunchAtLogin(bool on) {
    state_.launchAtLoginMessage.set(std::nullopt);
    LoginItem* item = services_.loginItem;
    std::expected<void, LoginItem::Error> result =
        item == nullptr ? std::unexpected(LoginItem::Error{"no login item service"})
                        : (on ? item->registerItem() : item->unregisterItem());
    const LoginItem::Status status = item != nullptr ? item->status() : LoginItem::Status::notRegistered;
    state_.launchAtLogin.set(status == LoginItem::Status::enabled);
    if (!result) {
        deskLog().log("launch at login " + std::string(on ? "on" : "off") + " failed: " + result.error().message);
        state_.launchAtLoginMessage.set(MacDenDeskTexts::launchAtLoginFailureMessage());
        return;
    }
    // No session here asks for approval, and none has a settings page to open for it.
    if (status == LoginItem::Status::requiresApproval)
        state_.launchAtLoginMessage.set(MacDenDeskTexts::launchAtLoginApprovalMessage());
}

void MacDenDeskSettings::reloadLaunchAtLogin() {
    state_.launchAtLogin.set(services_.loginItem != nullptr && services_.loginItem->isEnabled());
}

MacDeskRowText MacDenDeskSettings::launchAtLoginRow() const {
    return MacDenDeskTexts::launchAtLoginRow(state_.launchAtLoginMessage.value());
}

MacDeskRowText MacDenDeskSettings::hapticsRow() const {
    return MacDenDeskTexts::hapticsRow(services_.haptics.isAvailable());
}

}  // namespace nappaw
