#pragma once
// The devices card of the den's settings page below its widget: what it shows (block()) and
// what its controls do. It keeps no state of its own: it reads the presence store and the
// den's pairing fields, and writes those fields and the store's operations. Main actor only.
#include <functional>
#include <memory>

#include "den/settings/devices/MacClipboardPairing.hpp"
#include "den/settings/devices/MacDevicesBlock.hpp"
#include "world/MacHapticCue.hpp"

namespace nappaw {

class Clipboard;
class MacDevicesPresence;
struct MacDenViewState;

class MacDevicesSection {
public:
    struct Inputs {
        // All three outlive the section.
        MacDevicesPresence& presence;
        const Clipboard& clipboard;
        MacDenViewState& state;
        // Plays a cue, forced (empty: nothing felt).
        std::function<void(MacHapticCue)> playHaptic = {};
        // Records "device_paired" in the usage events (empty: nothing recorded).
        std::function<void()> recordDevicePaired = {};
    };

    explicit MacDevicesSection(Inputs inputs);
    // Tasks still running when the section goes write nothing.
    ~MacDevicesSection();
    MacDevicesSection(const MacDevicesSection&) = delete;
    MacDevicesSection& operator=(const MacDevicesSection&) = delete;

    MacDevicesBlock block() const;
    MacDevicesPresence& presence() const { return inputs_.presence; }
    MacDenViewState& state() const { return inputs_.state; }

    // Either scan button: a tap, then the QR pairing sheet. Disabled while a claim runs.
    void openQRPairingSheet();
    // The sheet closed itself or was closed.
    void dismissQRPairingSheet();
    // The sheet's "from the clipboard" action (after it has dismissed itself).
    MacClipboardPairing::Start pairFromClipboard();
    void setFollowYouEnabled(bool enabled);
    // Neither is disabled while it runs; each run writes its own line when it ends.
    void exitPairing();
    void reconnect();

private:
    Inputs inputs_;
    MacClipboardPairing pairing_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nappaw
