#pragma once
// The devices tab's QR pairing sheet: the sheet of presence/view over one den's devices
// section. Its clipboard action closes it and then runs the section's clipboard pairing.
#include <functional>

#include <QWidget>

#include "paper/view/PaperEnvironment.hpp"
#include "presence/view/MacQRPairingFlow.hpp"
#include "world/MacHapticCue.hpp"

namespace nappaw {

class MacDevicesSection;
class MacPresenceStore;

// Makes the sheet for a section; onDismiss must close it.
using DevicesQRPairingSheetMaker =
    std::function<QWidget*(MacDevicesSection& devices, std::function<void()> onDismiss, QWidget* parent)>;

DevicesQRPairingSheetMaker devicesQRPairingSheetMaker(MacQRPairingFlow::Services services,
                                                      PaperEnvironment environment);

// The sheet's cues as the den plays them (the button tap, the drink's cue on success).
std::function<void(QRPairingCue)> qrPairingCues(std::function<void(MacHapticCue)> playHaptic);

// The store's side of the flow: this computer's device record, the claimed key stored
// with its owner (adoptDeviceKey), and the pairing's follow-up that puts it to use
// (finishPairing). The store outlives every sheet and the follow-ups they started.
void wireQRPairingStore(MacQRPairingFlow::Services& services, MacPresenceStore& store);

}  // namespace nappaw
