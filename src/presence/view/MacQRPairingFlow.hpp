#pragma once
// What the QR pairing sheet does, without its widgets: it makes a fresh device key and a
// version-2 link for the phone to scan, polls the relay with the link's code every 2 s
// (15 s after a rate-limit answer) for up to 300 s, and when the phone has claimed it hands
// the key and the owner to the presence store, says so and asks to be closed 0.85 s later.
// The sheet draws the published state. Main actor only; time is the run loop's.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Published.hpp"
#include "server/FriendsConfig.hpp"
#include "server/FriendsError.hpp"
#include "server/FriendsIdentity.hpp"

namespace nappaw {

class HostName;
class HttpTransport;
class RunLoop;

// The sheet's two felt cues: any button, and success.
enum class QRPairingCue { bodyTap, drinkLogged };

// This computer as the presence store registers it.
struct QRPairingLocalDevice {
    std::string deviceId;
    std::string name;
};

class MacQRPairingFlow {
public:
    static constexpr double codeLifetimeSeconds = 300;
    static constexpr double pollIntervalSeconds = 2;
    static constexpr double rateLimitPauseSeconds = 15;
    static constexpr double closeDelaySeconds = 0.85;

    struct Services {
        // All references outlive the flow and every poll it started.
        RunLoop& runLoop;
        HttpTransport& http;
        const HostName& hostName;
        // The relay (FriendsConfig::production() in the app).
        FriendsConfig config;
        // The presence store's local device.
        std::function<QRPairingLocalDevice()> localDevice;
        // Stores the key as this computer's device key for that account (the presence
        // store's adoptDeviceKey); a failure leaves everything as it was.
        std::function<std::expected<void, FriendsError>(const PelkoDeviceKey& key, const std::string& ownerId)>
            adoptDeviceKey;
        // Puts the stored key to use (the store's finishPairing), on a later turn of its own
        // after a stored key; closing the sheet does not stop it.
        std::function<void()> finishPairing;
        // Plays a cue, forced (empty: nothing felt).
        std::function<void(QRPairingCue)> playCue;
    };

    // onDismiss must close the sheet; onClipboardFallback starts the presenter's pairing
    // from the clipboard (after onDismiss).
    MacQRPairingFlow(Services services, std::function<void()> onDismiss, std::function<void()> onClipboardFallback);
    // Stops polling; an answer already on its way is still handled (a claim is stored).
    ~MacQRPairingFlow();
    MacQRPairingFlow(const MacQRPairingFlow&) = delete;
    MacQRPairingFlow& operator=(const MacQRPairingFlow&) = delete;

    // The link the QR code shows; none until made (or when no code could be made).
    const Published<std::optional<std::string>>& link() const;
    const Published<std::string>& statusText() const;
    const Published<bool>& isPaired() const;
    const Published<bool>& isExpired() const;

    // A new key, code and link, and a new poll (the old one stops first). Run when the
    // sheet is shown.
    void startPairing();
    // Run when the sheet goes away.
    void stopPolling();

    // The buttons.
    void close();
    void regenerate();
    void pairFromClipboard();

    // The texts the status line shows.
    static std::string waitingText();
    static std::string expiredText();
    static std::string rateLimitedText();
    static std::string offlineText();
    static std::string keyStoreFailedText();
    static std::string pairedText();

private:
    struct State;
    struct Poll;
    std::shared_ptr<State> state_;
};

}  // namespace nappaw
