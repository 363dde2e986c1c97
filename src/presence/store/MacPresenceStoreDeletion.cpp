// Deleting the account (or this computer from it) and wiping the account's local traces.
#include <memory>
#include <string>
#include <utility>

#include "base/Defaults.hpp"
#include "platform/SecretStore.hpp"
#include "presence/lan/PresenceLANPeer.hpp"
#include "presence/store/MacPresenceStore.hpp"
#include "presence/transport/RelayRequest.hpp"
#include "server/FriendsClient.hpp"
#include "server/FriendsIdentity.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/WidgetSnapshot.hpp"

namespace nappaw {

namespace {

IdentityLocation erasedAccountLocation(const std::optional<std::string>& accessGroup) {
    return {std::string(IdentityLocation::accountService), accessGroup, "production"};
}

IdentityLocation erasedPendingLocation(const std::optional<std::string>& accessGroup) {
    return {std::string(IdentityLocation::pendingMergeService), accessGroup, "production"};
}

// The account counts as deleted when the server says so, no longer knows it (404), or
// no longer accepts its key (401). A 401 for a clock that is off, or one that does not come
// in the server's error envelope (a proxy or portal in between), says nothing about the
// account: wiping the only copy of its identity then would strand the account.
bool accountIsGone(const ServerCallError& error) {
    const FriendsError* failure = friendsError(error);
    if (!failure || failure->kind != FriendsError::Case::server) return false;
    if (failure->status == 404) return true;
    if (failure->status != 401) return false;
    return !failure->code.empty() && failure->code != "unknown" && failure->code != "clock_skew";
}

}  // namespace

void MacPresenceStore::deleteAccountAndLocalData(Completion<std::expected<bool, ServerCallError>> done) {
    using Result = std::expected<bool, ServerCallError>;
    auto finish = [done](Result result) {
        if (done) done(std::move(result));
    };
    const FriendsConfig config = productionConfig();
    const bool configured = config.baseURL.has_value() && services_.http != nullptr;
    auto signer = makeSigner(config);

    if (signer && signer->kind() == PelkoAuthSigner::Kind::account && configured) {
        return deleteAccountOnServer(*signer->accountIdentity(), config, finish);
    }

    if (signer && signer->kind() == PelkoAuthSigner::Kind::device) {
        const std::string deviceId = coordinator_->presence().value().localDevice.deviceId;
        const std::optional<std::string> ownerID = signer->deviceKey()->ownerID;
        Done ownerCheck = guarded([this, ownerID, config, configured, finish] {
            std::optional<FriendsIdentity> identity;
            if (services_.secrets) identity = FriendsIdentity::load(*services_.secrets,
                                                                    erasedAccountLocation(services_.keychainAccessGroup));
            if (identity && ownerID && *ownerID == signingKeyID(identity->signing.publicKey()) && configured) {
                return deleteAccountOnServer(std::move(*identity), config, finish);
            }
            // An identity of another account stays: only this computer left that account.
            wipeLocalAccountData();
            finish(true);
        });
        auto relay = coordinator_->relay;
        if (!relay) return services_.runLoop.post(ownerCheck);
        relay->removeDevice(deviceId, guarded([this, relay, deviceId, ownerCheck](
                                                  RelayResult<DeviceRemoveResponse> answer) {
            if (answer) return ownerCheck();
            sendLeaveIntentIfHere(relay, deviceId, ownerCheck);
        }));
        return;
    }

    // No key at all, or an account identity with no server to ask.
    services_.runLoop.post(guarded([this, finish] {
        if (services_.secrets) FriendsIdentity::remove(*services_.secrets, erasedAccountLocation(services_.keychainAccessGroup));
        wipeLocalAccountData();
        finish(false);
    }));
}

void MacPresenceStore::deleteAccountOnServer(FriendsIdentity identity, const FriendsConfig& config,
                                             Completion<std::expected<bool, ServerCallError>> done) {
    auto client = std::make_shared<FriendsClient>(config, PelkoAuthSigner::account(std::move(identity)),
                                                  *services_.http, services_.runLoop);
    client->send("DELETE", "/v1/me", guarded([this, client, done](ServerResult<std::string> answer) {
                     if (!answer && !accountIsGone(answer.error())) {
                         if (done) done(std::unexpected(std::move(answer.error())));
                         return;
                     }
                     if (services_.secrets) {
                         FriendsIdentity::remove(*services_.secrets, erasedAccountLocation(services_.keychainAccessGroup));
                     }
                     wipeLocalAccountData();
                     if (done) done(false);
                 }));
}

void MacPresenceStore::wipeLocalAccountData() {
    if (SecretStore* secrets = services_.secrets) {
        (void)secrets->remove(PelkoDeviceKeyStore{}.baseQuery());
        FriendsIdentity::remove(*secrets, erasedPendingLocation(services_.keychainAccessGroup));
    }
    Defaults& standard = standardDefaults();
    standard.remove(kStandaloneIdentityKey);
    standard.remove(kCloudSyncPausedKey);
    standard.remove(kPairedViaCodeKey);
    Defaults& group = appGroupDefaults();
    group.remove(kStandHoursKey);
    group.remove(kLocalDrinkMLKey);
    // Today's counts start again from zero: the tally takes the larger of the event log and
    // this record, so a record keeping the old totals would bring them back.
    WidgetSnapshot::update(services_.widgets, group, epochMilliseconds(now()), false, [](WidgetDraft& draft) {
        draft.standDone = 0;
        draft.stretchSets = 0;
        draft.drinkCups = 0;
        draft.waterML = 0;
    });

    coordinator_->clearCachedPresence(std::nullopt);
    coordinator_->resetLocalPresence(true, std::nullopt);
    if (services_.fishResetForAccountDeletion) services_.fishResetForAccountDeletion();
    unlinkRelay();
    isCloudPaired_.set(false);
    location_.set(MacPetLocation::mac);
    mirrorCoordinator();
    // The day records went: whoever shows today's counts reads them again.
    recordsChanged_.set(recordsChanged_.value() + 1);
    pairingChanged_.set(pairingChanged_.value() + 1);
}

}  // namespace nappaw
