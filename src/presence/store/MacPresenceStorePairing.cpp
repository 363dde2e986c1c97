// Joining the account by link, adopting the QR sheet's device key, and leaving the pairing.
#include <memory>
#include <string>
#include <utility>

#include "base/Defaults.hpp"
#include "platform/SecretStore.hpp"
#include "presence/store/MacPresenceStore.hpp"
#include "presence/transport/PresenceDevicePairing.hpp"
#include "presence/transport/PresenceHTTPTransport.hpp"
#include "presence/transport/RelayRequest.hpp"
#include "server/FriendsIdentity.hpp"

namespace nappaw {

namespace {

// The one environment a join accepts, and the one under which a QR key and its owner's identity
// are stored.
constexpr std::string_view kJoinEnvironment = "production";

// The account and pending places differ only in the service name, so an identity can be parked in
// one while the other is overwritten.
IdentityLocation joinAccountLocation(const std::optional<std::string>& accessGroup, const std::string& environment) {
    return {std::string(IdentityLocation::accountService), accessGroup, environment};
}

IdentityLocation joinPendingLocation(const std::optional<std::string>& accessGroup, const std::string& environment) {
    return {std::string(IdentityLocation::pendingMergeService), accessGroup, environment};
}

// Two identities count as the same account when the ids of their signing keys match; nothing else
// is compared.
std::string joinKeyID(const FriendsIdentity& identity) { return signingKeyID(identity.signing.publicKey()); }

// Returns a view into the caller's text, valid only as long as that text. For " ab\n" first is 1
// and last is 2, which gives two characters; text of nothing but spaces gives an empty view.
std::string_view trimmedLink(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\v\f";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

void callIfSet(const std::function<void()>& done) {
    if (done) done();
}

}  // namespace

// ---- joining by link

void MacPresenceStore::joinWithPairingLink(std::string_view linkText,
                                           Completion<std::expected<void, ServerCallError>> done) {
    using Result = std::expected<void, ServerCallError>;
    // done may be empty, so the paths below report through finish rather than calling it directly.
    auto finish = [done](Result result) {
        if (done) done(std::move(result));
    };
    // Errors found before any request are posted, so the caller doesn't get its callback while
    // still inside joinWithPairingLink.
    auto failLater = [this, finish](ServerCallError error) {
        services_.runLoop.post([finish, error = std::move(error)] { finish(std::unexpected(error)); });
    };

    const auto link = PresenceDevicePairing::parseLegacyLink(trimmedLink(linkText));
    // The code is good once: a key that could never open its bundle must not spend it.
    if (!link || !PresenceDevicePairing::isPairingKey(link->key)) return failLater(FriendsError::badPayload());
    if (!services_.http) return failLater(FriendsError::notConfigured());
    if (!services_.secrets) return failLater(FriendsError::keychain(secret_status::notAvailable));

    const FriendsConfig config = productionConfig();
    // Copied out because the answer arrives after link and the caller's text are gone.
    const std::string key = link->key;
    pairWithCode(link->code, config, PresenceHTTPTransport(*services_.http), services_.runLoop,
                 guarded([this, key, finish](std::expected<std::string, ServerCallError> sealed) {
                     if (!sealed) return finish(std::unexpected(std::move(sealed.error())));
                     auto opened = PresenceDevicePairing::openBundle(*sealed, key);
                     if (!opened) return finish(std::unexpected(std::move(opened.error())));
                     // This computer only ever signs for the production relay; an identity of
                     // another environment would sit unused in the keyring and break the
                     // link refresh, so it is refused before anything is parked or stored.
                     if (opened->environment != kJoinEnvironment) {
                         // Refused before the old identity is even loaded, so the account, the
                         // flags and the presence state stay as they were.
                         return finish(std::unexpected(FriendsError::badPayload()));
                     }
                     // Shared because the callbacks below outlive this one and are copied; they
                     // all read the same bundle.
                     auto received = std::make_shared<const OpenedPairingBundle>(std::move(*opened));
                     SecretStore& secrets = *services_.secrets;
                     const auto& group = services_.keychainAccessGroup;

                     // The second half of the join, run directly or after the old identity was
                     // parked. Its order matters: store the identity, set the flags, reset the
                     // presence, refresh the link, merge the parked identity, and only then
                     // announce the change and start the fish sync.
                     Done storeAndLink = guarded([this, received, finish] {
                         SecretStore& store = *services_.secrets;
                         const auto& accessGroup = services_.keychainAccessGroup;
                         const IdentityLocation account = joinAccountLocation(accessGroup, received->environment);
                         // A failed save ends the join here, before the flags and the local
                         // presence are touched.
                         if (auto saved = received->identity.save(store, account); !saved) {
                             return finish(std::unexpected(ServerCallError{saved.error()}));
                         }
                         Defaults& standard = standardDefaults();
                         standard.setBool(kStandaloneIdentityKey, false);
                         standard.setBool(kCloudSyncPausedKey, false);
                         // exitPairing reads this flag later and hands it to disconnectCloud.
                         standard.setBool(kPairedViaCodeKey, true);
                         coordinator_->resetLocalPresence(false, now());
                         // The reset stopped the live socket; a join that keeps the signer
                         // (the same account again, or a link where a QR key already pairs
                         // with it) must still link afresh rather than find it unchanged.
                         activeIdentityID_.reset();
                         refreshIdentityLink(true, guarded([this, finish] {
                             mergePendingStandaloneIdentity(guarded([this, finish] {
                                 // A counter rather than a flag, so each change of pairing gives a
                                 // value different from the last. It is raised after the merge,
                                 // when the new account is in place.
                                 pairingChanged_.set(pairingChanged_.value() + 1);
                                 if (services_.fishStart) services_.fishStart();
                                 // The join reports success even without a fish sync; with one,
                                 // finish waits for its callback.
                                 if (!services_.fishSync) return finish(Result{});
                                 services_.fishSync(true, false, guarded([finish] { finish(Result{}); }));
                             }));
                         }));
                     });

                     // Loaded before storeAndLink runs, because that saves to the same place and
                     // would replace the old identity.
                     auto previous = FriendsIdentity::load(secrets, joinAccountLocation(group, received->environment));
                     // Nothing to park on a first join or when the same account joins again, so
                     // both go straight to storing.
                     if (!previous || joinKeyID(*previous) == joinKeyID(received->identity)) {
                         return storeAndLink();
                     }
                     // This computer belonged to another account: its unsent wallet facts leave
                     // under the old key, and the old identity waits for the merge.
                     auto park = guarded([this, previous = std::make_shared<const FriendsIdentity>(std::move(*previous)),
                                          environment = received->environment, storeAndLink] {
                         (void)previous->save(*services_.secrets,
                                              joinPendingLocation(services_.keychainAccessGroup, environment));
                         storeAndLink();
                     });
                     if (!services_.fishSync) return park();
                     // The sync goes first and parking follows from its callback: once
                     // storeAndLink has run, the old key no longer sits in the account place.
                     services_.fishSync(true, false, park);
                 }));
}

// ---- QR key adoption

std::expected<void, FriendsError> MacPresenceStore::adoptDeviceKey(PelkoDeviceKey key, const std::string& ownerID) {
    if (!services_.secrets) return std::unexpected(FriendsError::keychain(secret_status::notAvailable));
    SecretStore& secrets = *services_.secrets;
    // The key was taken by value, so the owner is written into this copy before it is saved.
    key.ownerID = ownerID;
    PelkoDeviceKeyStore keyStore;
    keyStore.environment = std::string(kJoinEnvironment);
    // Saved before anything else changes; on failure the flags, the identity and the presence are
    // untouched.
    if (auto saved = keyStore.save(secrets, key); !saved) return std::unexpected(saved.error());

    Defaults& standard = standardDefaults();
    bool keepStandalone = false;
    if (standard.boolOr(kStandaloneIdentityKey, false)) {
        const auto& group = services_.keychainAccessGroup;
        const IdentityLocation account = joinAccountLocation(group, std::string(kJoinEnvironment));
        auto identity = FriendsIdentity::load(secrets, account);
        // An identity whose key id equals ownerID is already the owner's own and stays in the
        // account place. Only a different one has to make room.
        if (identity && joinKeyID(*identity) != ownerID) {
            // Removed only after the copy in the pending place was saved, so at no step is the
            // identity absent from both.
            if (identity->save(secrets, joinPendingLocation(group, std::string(kJoinEnvironment)))) {
                FriendsIdentity::remove(secrets, account);
            } else {
                // Not parked: the identity and its standalone flag stay where they are.
                keepStandalone = true;
            }
        }
    }
    standard.setBool(kCloudSyncPausedKey, false);
    // The flag is cleared in each case but a failed parking, where it must go on describing the
    // identity still stored in the account place.
    if (!keepStandalone) standard.setBool(kStandaloneIdentityKey, false);
    coordinator_->resetLocalPresence(false, now());
    pairingChanged_.set(pairingChanged_.value() + 1);
    return {};
}

// ---- leaving the pairing

void MacPresenceStore::sendLeaveIntentIfHere(const std::shared_ptr<const PresenceRelayClient>& relay,
                                             const std::string& deviceId, Done done) {
    // With the pet elsewhere there is nothing to hand over, and done runs at once, inside this
    // call.
    if (location_.value() != MacPetLocation::mac) return callIfSet(done);
    // Whatever comes back (an answer, an error code, a transport failure) is dropped.
    relay->sendIntent(PetIntent::leave(PetTravelReason::deviceAway), deviceId,
                      [relay, done](RelayResult<PetIntentResponse>) { callIfSet(done); });
}

// Three ways out. Without a relay only the local side is disconnected. With an account key the
// removal is requested and the local side disconnected whatever the answer. With a device key a
// failed removal is followed by a leave intent, if the pet is here, before disconnecting. All of
// them end by raising pairingChanged_ and calling done.
void MacPresenceStore::exitPairing(Done done) {
    // Copied up front, as the callbacks need the id after this method has returned.
    const std::string deviceId = coordinator_->presence().value().localDevice.deviceId;
    auto relay = coordinator_->relay;
    if (!relay) {
        disconnectCloud(standardDefaults().boolOr(kPairedViaCodeKey, false), false);
        pairingChanged_.set(pairingChanged_.value() + 1);
        // Posted so that done runs after the method returns, as it would after a request.
        services_.runLoop.post([done] { callIfSet(done); });
        return;
    }
    // Read before the request so the callback can choose its path without asking the signer again.
    const bool deviceKey = relay->signer().kind() == PelkoAuthSigner::Kind::device;
    relay->removeDevice(deviceId, guarded([this, relay, deviceId, deviceKey, done](
                                              RelayResult<DeviceRemoveResponse> answer) {
        if (!deviceKey) {
            disconnectCloud(standardDefaults().boolOr(kPairedViaCodeKey, false), false);
            pairingChanged_.set(pairingChanged_.value() + 1);
            return callIfSet(done);
        }
        auto disconnect = guarded([this, done] {
            disconnectCloud(false, true);
            pairingChanged_.set(pairingChanged_.value() + 1);
            callIfSet(done);
        });
        if (answer) return disconnect();
        // The disconnect is the callback of the leave intent, so the intent is sent while the
        // pairing still stands; a failure there doesn't hold the disconnect back.
        sendLeaveIntentIfHere(relay, deviceId, disconnect);
    }));
}

}  // namespace nappaw
