/*
 * Carries out the card's controls against the presence store and the den's shared view state.
 * Results come back through that state: a finished exit or reconnect writes pairStatusMessage,
 * which the next block() shows as the subtitle. The store's answers may arrive after the section
 * is destroyed, so the callbacks check alive_ before they touch it.
 */
#include "den/settings/devices/MacDevicesSection.hpp"

#include <utility>

#include "den/MacDenViewState.hpp"
#include "den/settings/devices/MacDevicesPresence.hpp"

namespace nappaw {

// pairing_ is built from inputs_, not from the moved-from parameter, so inputs_ has to stay
// declared before it.
MacDevicesSection::MacDevicesSection(Inputs inputs)
    : inputs_(std::move(inputs)),
      pairing_(inputs_.clipboard, inputs_.presence,
               MacClipboardPairing::Host{inputs_.state.isClaimingPair, inputs_.state.pairStatusMessage},
               inputs_.recordDevicePaired) {}

MacDevicesSection::~MacDevicesSection() { *alive_ = false; }

MacDevicesBlock MacDevicesSection::block() const {
    return makeMacDevicesBlock({inputs_.presence.facts(), inputs_.state.pairStatusMessage.value(),
                                inputs_.state.isClaimingPair.value()});
}

void MacDevicesSection::openQRPairingSheet() {
    if (inputs_.state.isClaimingPair.value()) return;
    if (inputs_.playHaptic) inputs_.playHaptic(MacHapticCue::bodyTap);
    inputs_.state.showQRPairingSheet.set(true);
}

void MacDevicesSection::dismissQRPairingSheet() { inputs_.state.showQRPairingSheet.set(false); }

MacClipboardPairing::Start MacDevicesSection::pairFromClipboard() { return pairing_.start(); }

void MacDevicesSection::setFollowYouEnabled(bool enabled) { inputs_.presence.setFollowYouEnabled(enabled); }

void MacDevicesSection::exitPairing() {
    std::weak_ptr<bool> alive = alive_;
    inputs_.presence.exitPairing([this, alive] {
        // A failed lock and a false flag both mean the section is gone; inputs_ must not be read
        // then.
        const auto token = alive.lock();
        if (!token || !*token) return;
        // The store always forgets the pairing here, whatever the server said.
        inputs_.state.pairStatusMessage.set(MacDevicesTexts::exitedLine());
    });
}

void MacDevicesSection::reconnect() {
    std::weak_ptr<bool> alive = alive_;
    inputs_.presence.resumeCloudSync([this, alive] {
        const auto token = alive.lock();
        if (!token || !*token) return;
        if (inputs_.presence.facts().isCloudPaired) {
            inputs_.state.pairStatusMessage.set(MacDevicesTexts::reconnectedLine());
        } else {
            // With no message set, block() falls back to the subtitle of the pairing state.
            inputs_.state.pairStatusMessage.set(std::nullopt);
        }
    });
}

}  // namespace nappaw
