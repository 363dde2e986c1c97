// Signer, identity, inbox fallback, reminder sync and pushes of the presence store.
#include <memory>
#include <string>
#include <utility>

#include "base/Defaults.hpp"
#include "presence/lan/PresenceLANMessage.hpp"
#include "presence/lan/PresenceLANPeer.hpp"
#include "presence/store/MacPresenceStore.hpp"
#include "presence/transport/PresenceHTTPTransport.hpp"
#include "server/FriendsClient.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"
#include "wellness/WidgetSnapshot.hpp"

namespace nappaw {

namespace {

// Chooses the key this Mac signs its server calls with and builds or tears down the connections
// that hang on it. An owned device key wins over a stored account identity. refreshIdentityLink
// turns that choice into a relay client, plus a LAN peer and the inbox fallback for an account,
// and then syncs through the coordinator. activeIdentityID_ records what is linked, so a refresh
// with the same key leaves the connections alone. disconnectCloud removes keys first and unlinks
// afterwards, because what is left decides whether sync counts as paused.
IdentityLocation accountLocation(const std::optional<std::string>& accessGroup, const std::string& environment) {
    return {std::string(IdentityLocation::accountService), accessGroup, environment};
}

// The environment is fixed here. It matches the other lookups because productionConfig forces the
// same one.
IdentityLocation pendingMergeLocation(const std::optional<std::string>& accessGroup) {
    return {std::string(IdentityLocation::pendingMergeService), accessGroup, "production"};
}

std::optional<PelkoDeviceKey> loadDeviceKey(SecretStore* secrets, const std::string& environment) {
    if (!secrets) return std::nullopt;
    PelkoDeviceKeyStore store;
    store.environment = environment;
    return store.load(*secrets);
}

// An owner ID that is present but empty counts as no owner, so such a key falls through to the
// account identity.
bool hasOwner(const PelkoDeviceKey& key) { return key.ownerID && !key.ownerID->empty(); }

std::string identityKeyID(const FriendsIdentity& identity) { return signingKeyID(identity.signing.publicKey()); }

// True only when the server itself answered with one of the two statuses. A failure of any other
// kind gives false, which lets callers keep their data for another try.
bool isServerStatus(const ServerCallError& error, int a, int b) {
    const FriendsError* failure = friendsError(error);
    return failure && failure->kind == FriendsError::Case::server && (failure->status == a || failure->status == b);
}

// Calling an empty std::function throws, and done is optional throughout, so completions go
// through here.
void call(const std::function<void()>& done) {
    if (done) done();
}

}  // namespace

// ---- construction

void MacPresenceStore::constructIdentityParts() {
    // Must run before refreshIdentityLink or unlinkRelay, which use this pointer without a null
    // check.
    friendsInboxFallback_ = std::make_unique<MacFriendsInboxFallback>(MacFriendsInboxFallback::Services{
        .runLoop = services_.runLoop,
        .session = services_.http,
        .userDefaults = standardDefaults(),
        .wallClock = {},
        .recordLocalEvents = {},
    });
}

// ---- signer choice and the cloud-sync switch

std::optional<PelkoAuthSigner> MacPresenceStore::makeSigner(SecretStore* secrets,
                                                           const std::optional<std::string>& accessGroup,
                                                           const FriendsConfig& config) {
    // A signer therefore implies a secret store. holdsAccountIdentity relies on that when it
    // dereferences services_.secrets.
    if (!secrets) return std::nullopt;
    // The device key is tried first: with both an owned device key and an account identity stored,
    // the result is the device signer.
    if (auto key = loadDeviceKey(secrets, config.environment); key && hasOwner(*key)) {
        return PelkoAuthSigner::device(std::move(*key));
    }
    if (auto identity = FriendsIdentity::load(*secrets, accountLocation(accessGroup, config.environment))) {
        return PelkoAuthSigner::account(std::move(*identity));
    }
    return std::nullopt;
}

// The stored flag alone is not enough: without a usable key there is nothing to pause, so a
// leftover flag reads as not paused.
bool MacPresenceStore::isCloudSyncPaused(SecretStore* secrets, const std::optional<std::string>& accessGroup,
                                         const Defaults& standard, const FriendsConfig& production) {
    if (!standard.boolOr(kCloudSyncPausedKey, false)) return false;
    return makeSigner(secrets, accessGroup, production).has_value();
}

FriendsConfig MacPresenceStore::productionConfig() const {
    FriendsConfig config = services_.productionConfig ? services_.productionConfig() : FriendsConfig::production();
    // Set even on a config supplied by the services, so key lookups by config.environment reach
    // the same entries that disconnectCloud removes.
    config.environment = "production";
    return config;
}

std::optional<PelkoAuthSigner> MacPresenceStore::makeSigner(const FriendsConfig& config) const {
    return makeSigner(services_.secrets, services_.keychainAccessGroup, config);
}

bool MacPresenceStore::hasSigner() const { return makeSigner(productionConfig()).has_value(); }

bool MacPresenceStore::isCloudSyncPaused() const {
    return isCloudSyncPaused(services_.secrets, services_.keychainAccessGroup, standardDefaults(), productionConfig());
}

// True, for example, after disconnectCloud(false, false) with an account identity stored: the key
// survives, the pause flag is set and isCloudPaired_ is false.
bool MacPresenceStore::canResumeCloudSync() const {
    return isCloudSyncPaused() && hasSigner() && !isCloudPaired_.value();
}

void MacPresenceStore::resumeCloudSync(Done done) {
    // Has to be cleared before the refresh, which refuses to link while sync is paused.
    standardDefaults().setBool(kCloudSyncPausedKey, false);
    refreshIdentityLink(true, guarded([this, done] {
        // With no fishIsOffline callback the state counts as offline, so the fish sync is skipped
        // and done is still called.
        const bool offline = !services_.fishIsOffline || services_.fishIsOffline();
        if (offline || !services_.fishSync) return call(done);
        services_.fishSync(false, false, guarded([done] { call(done); }));
    }));
}

// Also true for a device signer, provided the account identity stored here is the one that owns
// the device key. An identity of another account gives false.
bool MacPresenceStore::holdsAccountIdentity() const {
    const FriendsConfig config = productionConfig();
    auto signer = makeSigner(config);
    if (!signer) return false;
    if (signer->kind() == PelkoAuthSigner::Kind::account) return true;
    auto identity = FriendsIdentity::load(*services_.secrets, accountLocation(services_.keychainAccessGroup,
                                                                              config.environment));
    if (!identity) return false;
    const auto& owner = signer->deviceKey()->ownerID;
    return owner && *owner == identityKeyID(*identity);
}

// ---- identity activation and cloud disconnect

namespace {

// The fallback holds the run loop by reference, so the run loop must outlive the relay client that
// gets this clock.
PresenceRelayClient::Clock wallClockOf(const PetPresenceCoordinator::Clock& clock, RunLoop& runLoop) {
    if (clock) return clock;
    return [&runLoop] { return PresenceDate::fromMillis(runLoop.epochMillis()); };
}

}  // namespace

void MacPresenceStore::activateDeviceIdentity(const PelkoDeviceKey& key, const std::string& ownerID,
                                              const FriendsConfig& config) {
    // Both the owner and the device key are part of the ID, so a change of either one links again.
    // An account's ID is its bare key ID.
    std::string id = std::string(kDeviceIdentityPrefix) + ownerID + ":" + signingKeyID(key.signing.publicKey());
    if (activeIdentityID_ == id) return;
    // A device identity has no LAN peer, so one left from an account identity is stopped here. The
    // member is already null while stop() runs.
    if (lanPeer_) std::exchange(lanPeer_, nullptr)->stop();
    coordinator_->lanBroadcaster = nullptr;
    activeIdentityID_ = std::move(id);
    if (services_.http) {
        coordinator_->relay = std::make_shared<const PresenceRelayClient>(
            config, PelkoAuthSigner::device(key), PresenceHTTPTransport(*services_.http),
            wallClockOf(services_.clock, services_.runLoop), services_.runLoop);
    } else {
        coordinator_->relay = nullptr;
    }
    // Comes after the relay is swapped, so the restart finds the new one.
    coordinator_->restartLive();
}

// Does nothing if this account is already active. Otherwise it replaces the relay and the LAN
// peer; the old peer is stopped first and let go once the new one is stored.
void MacPresenceStore::activateAccountIdentity(const FriendsIdentity& identity, const FriendsConfig& config) {
    std::string id = identityKeyID(identity);
    if (activeIdentityID_ == id) return;
    if (lanPeer_) lanPeer_->stop();
    activeIdentityID_ = std::move(id);
    if (services_.http) {
        coordinator_->relay = std::make_shared<const PresenceRelayClient>(
            config, PelkoAuthSigner::account(identity), PresenceHTTPTransport(*services_.http),
            wallClockOf(services_.clock, services_.runLoop), services_.runLoop);
    } else {
        coordinator_->relay = nullptr;
    }
    coordinator_->restartLive();

    std::shared_ptr<PresenceLANPeer> peer;
    // The LAN peer needs all three services. If one is missing the account works through the relay
    // alone and the broadcaster is cleared below.
    if (services_.discovery && services_.sockets && services_.localNetworks) {
        peer = PresenceLANPeer::make(
            PresenceLANPeer::Services{services_.runLoop, *services_.discovery, *services_.sockets,
                                      *services_.localNetworks},
            identity,
            coordinator_->presence().value().localDevice.deviceId,
            guarded([this](const PresenceLANMessage& message) { handleLANMessage(message); }));
        peer->start();
    }
    lanPeer_ = peer;
    if (peer) {
        // The weak pointer keeps the coordinator from owning the peer. Once the peer is gone,
        // broadcasts are dropped quietly.
        coordinator_->lanBroadcaster = [weak = std::weak_ptr<PresenceLANPeer>(peer)](const PresenceLANMessage& message) {
            if (auto live = weak.lock()) live->broadcast(message);
        };
    } else {
        coordinator_->lanBroadcaster = nullptr;
    }
}

// The two flags are independent. With both keys stored, disconnectCloud(false, true) removes the
// device key and the pending identity but keeps the account identity, so a signer remains and sync
// ends up paused.
void MacPresenceStore::disconnectCloud(bool removeAccountKeys, bool removeDeviceKey) {
    const std::optional<std::string>& group = services_.keychainAccessGroup;
    if (SecretStore* secrets = services_.secrets) {
        if (removeDeviceKey) {
            (void)secrets->remove(PelkoDeviceKeyStore{}.baseQuery());
            FriendsIdentity::remove(*secrets, pendingMergeLocation(group));
        }
        if (removeAccountKeys) {
            FriendsIdentity::remove(*secrets, accountLocation(group, "production"));
            FriendsIdentity::remove(*secrets, pendingMergeLocation(group));
        }
    }
    if (removeAccountKeys) {
        standardDefaults().remove(kPairedViaCodeKey);
        standardDefaults().remove(kStandaloneIdentityKey);
    }
    // Must follow the removals, since makeSigner reads what is still stored. A remaining key would
    // link again at the next refresh, so the pause flag holds it back; with no key left the flag
    // is dropped.
    if (makeSigner(productionConfig())) {
        standardDefaults().setBool(kCloudSyncPausedKey, true);
    } else {
        standardDefaults().remove(kCloudSyncPausedKey);
    }
    if (services_.fishResetForAccountDeletion) services_.fishResetForAccountDeletion();
    unlinkRelay();
    coordinator_->resetLocalPresence(true, now());
    isCloudPaired_.set(false);
    location_.set(MacPetLocation::mac);
    mirrorCoordinator();
}

// ---- identity link refresh and pending merge

void MacPresenceStore::unlinkRelay() {
    if (lanPeer_) std::exchange(lanPeer_, nullptr)->stop();
    activeIdentityID_.reset();
    friendsInboxFallback_->stop();
    // The relay is cleared before the restart, and the restart happens only if there was one, so
    // repeated calls do no extra work.
    if (std::exchange(coordinator_->relay, nullptr)) coordinator_->restartLive();
    coordinator_->lanBroadcaster = nullptr;
}

// Links whatever key is stored, or unlinks if none may be used, and then syncs in both cases. done
// runs after that sync.
void MacPresenceStore::refreshIdentityLink(bool force, Done done) {
    const FriendsConfig config = productionConfig();
    const bool configured = config.baseURL.has_value() && services_.http != nullptr;
    Defaults& standard = standardDefaults();

    // Returns whether an identity is now linked. Paused sync gives false even with keys present,
    // which makes the code below take down an existing link.
    auto linked = [&]() -> bool {
        if (isCloudSyncPaused()) return false;
        auto key = loadDeviceKey(services_.secrets, config.environment);
        if (key && hasOwner(*key) && configured) {
            activateDeviceIdentity(*key, *key->ownerID, config);
            friendsInboxFallback_->stop();
            standard.setBool(kStandaloneIdentityKey, false);
            isCloudPaired_.set(true);
            return true;
        }
        if (!services_.secrets) return false;
        auto identity = FriendsIdentity::load(*services_.secrets, accountLocation(services_.keychainAccessGroup,
                                                                                  config.environment));
        if (!identity || !configured) return false;
        activateAccountIdentity(*identity, config);
        friendsInboxFallback_->start(*identity, config, *coordinator_);
        const bool standalone = standard.boolOr(kStandaloneIdentityKey, false);
        const bool otherDevice = hasOtherRegisteredDevice();
        if (otherDevice && standalone) standard.setBool(kStandaloneIdentityKey, false);
        // An account counts as paired unless it is marked standalone and no other device is
        // registered. Marked standalone with only this Mac listed gives false; a second device
        // clears the mark and gives true.
        isCloudPaired_.set(!standalone || otherDevice);
        return true;
    };
    if (!linked()) {
        if (activeIdentityID_) {
            unlinkRelay();
        } else {
            friendsInboxFallback_->stop();
        }
        isCloudPaired_.set(false);
    }
    coordinator_->syncWithRelay(force, std::nullopt, guarded([this, done] {
                                    // Checked again because the sync may have brought in a newly
                                    // registered device. The sync also runs without a link, hence
                                    // the test for an active identity.
                                    if (activeIdentityID_ && hasOtherRegisteredDevice()) {
                                        standardDefaults().setBool(kStandaloneIdentityKey, false);
                                        isCloudPaired_.set(true);
                                    }
                                    mirrorCoordinator();
                                    call(done);
                                }));
}

// This Mac's own entry does not count, so an empty registry and one listing only this Mac both
// give false.
bool MacPresenceStore::hasOtherRegisteredDevice() const {
    const PetPresence& presence = coordinator_->presence().value();
    for (const RegisteredDevice& device : presence.registry.devices) {
        if (device.deviceId != presence.localDevice.deviceId) return true;
    }
    return false;
}

// Merges the identity kept under the pending location into the current signer's account. Where a
// precondition is missing or sync is paused, the pending identity stays stored for a later call,
// and done still runs.
void MacPresenceStore::mergePendingStandaloneIdentity(Done done) {
    const FriendsConfig config = productionConfig();
    if (!config.baseURL || !services_.http || !services_.secrets) return call(done);
    auto pending = FriendsIdentity::load(*services_.secrets, pendingMergeLocation(services_.keychainAccessGroup));
    if (!pending) return call(done);
    if (isCloudSyncPaused()) return call(done);
    auto signer = makeSigner(config);
    if (!signer) return call(done);
    SecretStore& secrets = *services_.secrets;
    const IdentityLocation location = pendingMergeLocation(services_.keychainAccessGroup);
    // The pending identity is the signer itself, so there is nothing to merge and only the
    // leftover entry is removed.
    if (identityKeyID(*pending) == signer->keyID()) {
        FriendsIdentity::remove(secrets, location);
        return call(done);
    }
    auto client = std::make_shared<FriendsClient>(config, std::move(*signer), *services_.http, services_.runLoop);
    client->mergeStandalone(
        pending->signing,
        guarded([this, client, location, done](ServerResult<FriendsClient::MergeStandaloneResponse> answer) {
            SecretStore& store = *services_.secrets;
            if (!answer) {
                // 409 and 404 end the attempt for good, so the entry goes. After another failure,
                // such as a 503, it stays and the next call tries again.
                if (isServerStatus(answer.error(), 409, 404)) FriendsIdentity::remove(store, location);
                return call(done);
            }
            FriendsIdentity::remove(store, location);
            if (services_.fishStart) services_.fishStart();
            if (!services_.fishSync) return call(done);
            services_.fishSync(true, true, guarded([done] { call(done); }));
        }));
}

// ---- reminder sync, quiet time, revoked authorisation, LAN receipt, pairing follow-up

void MacPresenceStore::handleRemoteRemindersSynced(std::optional<std::int64_t> quietUntilMillis,
                                                   std::optional<SyncedReminderPreferences> reminders) {
    applyRemoteReminders(quietUntilMillis, std::move(reminders));
}

void MacPresenceStore::applyRemoteReminders(std::optional<std::int64_t> quietUntilMillis,
                                            std::optional<SyncedReminderPreferences> reminders) {
    if (reminders) {
        const AppGroupSuite& suites = services_.widgets.suites;
        const std::int64_t nowMillis = epochMilliseconds(now());
        ReminderSettings settings = ReminderSettings::load(appGroupDefaults(), suites, nowMillis);
        // An empty result leaves the saved settings untouched; otherwise both defaults stores get
        // the same merged copy.
        if (auto merged = applyingRemote(settings, *reminders, nowMillis)) {
            merged->save(appGroupDefaults(), suites);
            merged->save(standardDefaults(), suites);
        }
    }
    if (quietUntilMillis && onRemoteQuietUntilChanged) {
        std::optional<PresenceDate> quietUntil;
        // Values below 1 clear the quiet time: 0, which setQuietUntil sends for that purpose,
        // reaches the callback as no date. A missing value means no news, and the callback is not
        // called.
        if (*quietUntilMillis >= 1) quietUntil = PresenceDate::fromMillis(*quietUntilMillis);
        onRemoteQuietUntilChanged(quietUntil);
    }
}

void MacPresenceStore::handleRelayAuthRevoked(const std::string& code, const std::string& signerID) {
    relayAuthorizationRevoked(code, signerID);
}

void MacPresenceStore::relayAuthorizationRevoked(const std::string& /*code*/, const std::string& signerID) {
    // The coordinator reports only the relay's own revocation codes, so a proxy's 401 or a
    // clock skew never gets here.
    services_.runLoop.post(guarded([this, signerID] {
        const auto& relay = coordinator_->relay;
        // Another signer took over before this ran (a QR adoption, a join), or none is left:
        // the revocation was of one that is gone.
        if (!relay || PetPresenceCoordinator::signerIdentity(relay->signer()) != signerID) return;
        // A revoked device key is removed. A revoked account identity is removed only if this Mac
        // was paired via a code; otherwise it stays stored and disconnectCloud pauses sync.
        if (relay->signer().kind() == PelkoAuthSigner::Kind::device) {
            disconnectCloud(false, true);
        } else {
            disconnectCloud(standardDefaults().boolOr(kPairedViaCodeKey, false), false);
        }
    }));
}

void MacPresenceStore::setQuietUntil(std::optional<PresenceDate> quietUntil, Done done) {
    if (quietUntil) {
        coordinator_->pushReminderSettings(quietUntil, std::nullopt, [done](bool) { call(done); });
        return;
    }
    // Clearing goes straight to the relay as an explicit 0, because an empty quiet time passed to
    // the coordinator is also what a push of preferences alone looks like.
    auto relay = coordinator_->relay;
    if (!relay) return services_.runLoop.post([done] { call(done); });
    relay->pushReminders(0, std::nullopt, [relay, done](RelayResult<SyncedRemindersResponse>) { call(done); });
}

void MacPresenceStore::handleLANMessage(const PresenceLANMessage& message) {
    // The message is copied into the task, as the caller's reference may be gone by the time it
    // runs.
    services_.runLoop.post(guarded([this, message] {
        coordinator_->applyPeerMessage(true, message.senderDeviceId, message.state, std::nullopt, message.events,
                                       std::nullopt);
    }));
}

// Runs strictly in sequence: link, merge the pending identity, start and sync the fish, sync
// avatars, then done. Linking comes first so that the merge follows the refresh, and a missing
// service is skipped without breaking the chain.
void MacPresenceStore::finishPairing(Done done) {
    refreshIdentityLink(true, guarded([this, done] {
        mergePendingStandaloneIdentity(guarded([this, done] {
            if (services_.fishStart) services_.fishStart();
            auto avatars = guarded([this, done] {
                if (!services_.avatarSync) return call(done);
                services_.avatarSync(guarded([done] { call(done); }));
            });
            if (!services_.fishSync) return avatars();
            services_.fishSync(true, false, avatars);
        }));
    }));
}

// ---- reminder and pet-name pushes

void MacPresenceStore::pushReminderSettings(const ReminderSettings& settings) {
    // Converted before posting, so the task does not depend on the caller's settings object.
    const SyncedReminderPreferences preferences = SyncedReminderPreferences::fromSettings(settings);
    services_.runLoop.post(
        guarded([this, preferences] { coordinator_->pushReminderSettings(std::nullopt, preferences, {}); }));
}

void MacPresenceStore::pushPetNameToProfile(const std::string& name) {
    // The checks run inside the task, so they see the pause flag and signer as they are then, not
    // at the time of the call.
    services_.runLoop.post(guarded([this, name] {
        const FriendsConfig config = productionConfig();
        if (!config.baseURL || !services_.http) return;
        if (isCloudSyncPaused()) return;
        auto signer = makeSigner(config);
        if (!signer) return;
        auto client = std::make_shared<FriendsClient>(config, std::move(*signer), *services_.http, services_.runLoop);
        FriendsClient::ProfileUpdate update;
        update.petName = name;
        // The answer is ignored; the callback exists to hold the client until the request ends.
        client->updateProfile(update, [client](ServerResult<MyProfile>) {});
    }));
}

}  // namespace nappaw
