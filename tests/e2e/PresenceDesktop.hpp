#pragma once
// The real lumaro joined to an account through the loopback relay, on the tray's
// accessibility desktop: an unlocked keyring of its own on the desktop's session bus (the
// account identity written there before the app starts, when the test wants one), the relay
// in this program with the phone registered beside the app, and what the tests read back:
// the keyring's items, the app's device id at the relay, the cat and its tree on the screen.
#include <QImage>
#include <QProcess>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e/DenDesktop.hpp"
#include "e2e/PetPixels.hpp"
#include "support/LoopbackRelay.hpp"
#include "support/ScopedEnvironment.hpp"

namespace nappaw::e2e {

// The phone of the account, as the relay lists it.
inline constexpr const char* kPhoneId = "phone-e2e-7f3a";
inline constexpr const char* kPhoneName = "iPhone";

class PresenceDen : public DenWithHost {
protected:
    ~PresenceDen() override;

    // What the test wants in place before the app starts.
    struct Start {
        // An account identity in the keyring, trusted by the relay: the app joins at start.
        bool joined = true;
        // The shared pet at the phone rather than on this computer.
        bool petAtPhone = false;
        // The phone in the account's registry (else a trip towards it that it never
        // confirms falls back to this computer, the only device that can hold the pet).
        bool phoneRegistered = true;
    };
    virtual Start start() const { return {}; }

    bool beforeAppStarts() override;

    // The account identity the app keeps in the keyring ("production"): its public signing
    // key (unpadded base64url), "none", or "error" when the keyring did not answer.
    std::string storedIdentityKey();
    // Whether the app keeps a device key in the keyring.
    bool storedDeviceKey();

    // The app's registration at the relay: its device id, once a PUT of it was signed by
    // `accountKeyId` (any trusted key when empty).
    std::optional<std::string> registeredDeviceId(const std::string& accountKeyId = {});
    // Waits until the app is registered and its live socket is open; its device id.
    std::optional<std::string> waitUntilJoined();
    // The relay's state with the pet travelling from `fromId` (kind `from`) to `toId`,
    // started now, version one ahead; pushed to the open live sockets.
    void pushTravel(const std::string& from, const std::string& fromId, const std::string& to,
                    const std::string& toId, const std::string& reason);
    // The relay's state with the pet settled at `holderId` (kind `location`), pushed.
    void pushSettled(const std::string& location, const std::string& holderId);

    // What the relay heard (each request's method and path) and holds now, for a failure's
    // message.
    std::string relayLog() const;

    // A screenshot of the whole desktop, the cat's bed painted over: its stitching is the
    // cat's orange.
    std::optional<QImage> shot();
    // Finds the bed (by its accessible name) for shot(); false when it does not show.
    bool findBed();
    // Saves `picture` in the desktop's folder for a failure's message; its path.
    std::string keep(const QImage& picture, const char* name);

    std::unique_ptr<nappaw::testing::LoopbackRelay> relay_;
    // The public key of the identity written before the app started.
    std::string seededKey_;
    std::string setupFailure_;
    bool prepared_ = false;
    std::optional<QRect> bed_;

private:
    bool startKeyring();
    // Runs the keyring tool (tests/e2e/PresenceKeyringTool.cpp) on the desktop's bus; its
    // answer, or "error".
    std::string keyring(const char* command);

    QProcess keyring_;
    std::unique_ptr<nappaw::testing::ScopedEnvironment> serverURL_;
    std::unique_ptr<nappaw::testing::ScopedEnvironment> systemBus_;
};

}  // namespace nappaw::e2e
