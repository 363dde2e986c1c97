#pragma once
// What the tray reads of the presence store beyond what the world's presence gives. The
// presence store of the shared pet comes later; until then the pet is here, this computer
// is not paired with a cloud account, the place label is this computer's own name for
// where the presence says the pet is, and today's tallies are the day record the local
// presence keeps in the app-group suite.
// Pairing: this computer has no watch and no other device; pairing requests are refused
// (`notConfigured`) until the presence store comes, and leaving or resuming the cloud sync
// leaves it unpaired. The QR sheet's claimed device key is stored in the keyring with its
// owner (completeLinkPairing), and the coordinator's presence is then reset without
// claiming the pet; putting the key to use waits for the presence store. Text that is not
// a version-1 pairing link is refused before any request (`badPayload`). Reminder
// settings are not sent anywhere yet.
// It owns the shared pet's presence coordinator once the app hands it one (no relay
// client yet): the coordinator keeps the presence cache and the widget's presence snapshot,
// and asks for a widget reload at once when the widget's place changes.
// Main actor only. Asynchronous results arrive once, on a later turn of the run loop.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/Published.hpp"
#include "presence/transport/PresenceDevicePairing.hpp"
#include "server/FriendsError.hpp"
#include "server/FriendsIdentity.hpp"
#include "wellness/MacTodayTally.hpp"
#include "world/PlaygroundPresence.hpp"

namespace nappaw {

class PetPresenceCoordinator;
class RunLoop;
class SecretStore;
struct ReminderSettings;
struct WidgetContext;

class MacPresenceExtras {
public:
    using PairingDone = std::function<void(std::expected<void, FriendsError>)>;

    // The code and key of a version-1 pairing link, as they stand in the link.
    using LegacyPairingLink = nappaw::LegacyPairingLink;

    // All outlive this. Without a run loop the asynchronous members answer before returning.
    MacPresenceExtras(const PlaygroundPresence& presence, const WidgetContext& widgets);
    MacPresenceExtras(const PlaygroundPresence& presence, const WidgetContext& widgets, RunLoop& runLoop);
    ~MacPresenceExtras();
    MacPresenceExtras(const MacPresenceExtras&) = delete;
    MacPresenceExtras& operator=(const MacPresenceExtras&) = delete;

    // The words for where the pet is, used after "在" and "现在在".
    std::string locationLabel() const;
    bool isCloudPaired() const { return false; }
    // Today's stands, stretch sets, drinks and water: the day record of the local day of
    // dateMillis (zeros when it holds nothing of that day).
    MacTodayTally localTallies(std::int64_t dateMillis) const;
    // The day's drink goal (ml) of the reminder settings (app-group suite, else standard).
    std::int64_t drinkGoalML(std::int64_t nowMillis) const;

    // Where the shared pet is, seen from here; `mac`: on this computer.
    const Published<MacPetLocation>& location() const { return presence_.location(); }
    std::string petName() const { return renamedTo_ ? *renamedTo_ : presence_.petName(); }  // (desk: a saved rename)
    // Bumped after any change of the pairing facts below (observers rebuild on it).
    const Published<std::uint64_t>& pairingChanged() const { return pairingChanged_; }

    // Cross-device walking, read and written.
    const Published<bool>& followYouEnabled() const { return followYouEnabled_; }
    void setFollowYouEnabled(bool enabled) { followYouEnabled_.set(enabled); }
    int registeredWatchCount() const { return 0; }
    // Paired, and the registry lists a device besides this one.
    bool hasOtherRegisteredDevice() const { return false; }
    // The sync was paused by leaving the pairing and could be taken up again.
    bool canResumeCloudSync() const { return false; }

    // Claims a pairing code the phone copied (trimmed by the caller) and joins the account.
    void claimPairingCode(std::string_view code, PairingDone done);
    // Joins through a version-1 pairing link; anything else fails with `badPayload` before
    // any request is made.
    void joinWithPairingLink(std::string_view linkText, PairingDone done);
    // Leaves the pairing; always ends unpaired and reports nothing.
    void exitPairing(std::function<void()> done);
    // Takes up a paused cloud sync; callers judge success by isCloudPaired() afterwards.
    void resumeCloudSync(std::function<void()> done);
    // Hands the synchronised part of the reminder settings on to the other devices.
    void pushReminderSettings(const ReminderSettings& settings);

    // (erase) No identity exists yet: nothing can sign a request to the server.
    bool hasSigner() const { return false; }
    bool signsWithAccountIdentity() const { return false; }
    // Erases what this computer keeps: without a signer, today's counts in the app-group
    // day record and the widget snapshot (pet name, skin and settings stay), then the
    // hook below. The answer is true when only this computer was disconnected (never
    // here). Needs the run loop (the day to clear is today's); without one it fails and
    // erases nothing.
    void deleteAccountAndLocalData(std::function<void(std::expected<bool, FriendsError>)> done);
    // Runs after the local records were cleared (the app forgets the day it keeps in memory).
    void setOnLocalRecordsCleared(std::function<void()> action) { onLocalRecordsCleared_ = std::move(action); }
    // (end erase)

    // "pelko-pair://v1/" + code + "#" + key; none for anything else (other versions, the
    // old join path, capitals in the scheme, a missing code or key).
    static std::optional<LegacyPairingLink> parseLegacyLink(std::string_view text) {
        return PresenceDevicePairing::parseLegacyLink(text);
    }

    // Where this computer's device key is kept (the desktop keyring in the app); it
    // outlives this. Without one, completeLinkPairing fails as a keyring that cannot be
    // reached.
    void setDeviceKeyStore(SecretStore& store) { deviceKeyStore_ = &store; }
    // Stores `key` with `ownerAccountId` as this computer's device key (item
    // "pelko.device.key.v2", environment "production"). A refused item fails with the
    // keyring's status and changes nothing; on success the pairing facts are bumped.
    // (Putting the key to use waits for the presence store.)
    std::expected<void, FriendsError> completeLinkPairing(PelkoDeviceKey key, std::string ownerAccountId);
    // Puts the stored device key or identity to use; nothing until the presence store comes.
    void activateIdentity(bool /*rejoin*/) {}

    // Takes the shared pet's coordinator for the rest of its own life and tells it where the
    // widget reloads go; the app makes it (no relay client).
    void adoptCoordinator(std::unique_ptr<PetPresenceCoordinator> coordinator);
    PetPresenceCoordinator* coordinator() const { return coordinator_.get(); }

    // (desk) The pet's name and the full-screen hiding switch.
    static constexpr std::string_view kPetNameKey = "pet.name.v1";
    static constexpr std::size_t kPetNameMaxCharacters = 16;
    static constexpr std::string_view kDefaultPetName = "77";
    // White space and line breaks trimmed at both ends; empty gives "77"; otherwise the
    // first 16 characters as a person counts them (an emoji is one).
    static std::string normalizedPetName(std::string_view name);
    // Normalises the name; when it differs from the current one, stores it under
    // "pet.name.v1" in the app-group suite and the standard suite and hands it to the
    // widgets. petName() answers it from then on. (No server profile to send it to yet.)
    void setPetName(std::string_view name);
    // Hide the playground while a full-screen window or a screen share is up (kept for this
    // run only until the presence store keeps its preferences).
    const Published<bool>& autoHideInFullscreen() const { return autoHideInFullscreen_; }
    void setAutoHideInFullscreen(bool on) { autoHideInFullscreen_.set(on); }
    // (end desk)

private:
    void answer(std::function<void()> fn) const;

    const PlaygroundPresence& presence_;
    const WidgetContext& widgets_;
    RunLoop* runLoop_ = nullptr;
    SecretStore* deviceKeyStore_ = nullptr;
    std::unique_ptr<PetPresenceCoordinator> coordinator_;
    Published<bool> followYouEnabled_;
    Published<std::uint64_t> pairingChanged_{0};
    std::function<void()> onLocalRecordsCleared_;  // (erase)
    // (desk) The name saved in this run, and the full-screen hiding switch.
    std::optional<std::string> renamedTo_;
    Published<bool> autoHideInFullscreen_{presence_.autoHideInFullscreen()};
};

}  // namespace nappaw
