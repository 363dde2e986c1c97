/*
 * Connects the QR pairing sheet to the den with three free functions that keep no state: a factory
 * for sheets, a translation of the flow's cues into haptic ones, and the hookup of the services to
 * the store. The factory takes its services by value, so wire them to the store before passing
 * them in; later changes would not reach it.
 */
#include "den/settings/devices/view/MacDevicesQRPairingSheet.hpp"

#include <utility>

#include "den/settings/devices/MacDevicesSection.hpp"
#include "presence/store/MacPresenceStore.hpp"
#include "presence/view/MacQRPairingSheet.hpp"

namespace nappaw {

DevicesQRPairingSheetMaker devicesQRPairingSheetMaker(MacQRPairingFlow::Services services,
                                                      PaperEnvironment environment) {
    return [services = std::move(services), environment](MacDevicesSection& devices, std::function<void()> onDismiss,
                                                         QWidget* parent) -> QWidget* {
        // Copies services instead of moving them, so the maker can build further sheets; devices
        // is held by reference and must outlive the sheet.
        return new MacQRPairingSheet(
            services, [&devices] { devices.pairFromClipboard(); }, std::move(onDismiss), environment, parent);
    };
}

std::function<void(QRPairingCue)> qrPairingCues(std::function<void(MacHapticCue)> playHaptic) {
    // Without a player the result is an empty function, so test it before calling.
    if (!playHaptic) return {};
    return [playHaptic = std::move(playHaptic)](QRPairingCue cue) {
        switch (cue) {
            case QRPairingCue::bodyTap: return playHaptic(MacHapticCue::bodyTap);
            case QRPairingCue::drinkLogged: return playHaptic(MacHapticCue::drinkLogged);
        }
    };
}

void wireQRPairingStore(MacQRPairingFlow::Services& services, MacPresenceStore& store) {
    services.localDevice = [&store] {
        const RegisteredDevice& device = store.coordinator().presence().value().localDevice;
        return QRPairingLocalDevice{device.deviceId, device.name};
    };
    services.adoptDeviceKey = [&store](const PelkoDeviceKey& key, const std::string& ownerId) {
        return store.adoptDeviceKey(key, ownerId);
    };
    services.finishPairing = [&store] { store.finishPairing(); };
}

}  // namespace nappaw
