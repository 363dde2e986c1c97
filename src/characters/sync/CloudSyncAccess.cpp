/*
 * Answers who signs sync requests and whether sync is paused, reading the keyring anew on each
 * call; the pause answer depends on makeSigner finding a key.
 */
#include "characters/sync/CloudSyncAccess.hpp"

#include "base/Defaults.hpp"
#include "platform/SecretStore.hpp"
#include "server/FriendsIdentity.hpp"

namespace nappaw {

KeyringCloudSyncAccess::KeyringCloudSyncAccess(SecretStore& keyring, const Defaults& standardDefaults,
                                               std::optional<std::string> accessGroup)
    : keyring_(keyring), defaults_(standardDefaults), accessGroup_(std::move(accessGroup)) {}

bool KeyringCloudSyncAccess::isCloudSyncPaused() const {
    // The stored flag is read first, so the keyring is searched only when it is set.
    if (!defaults_.boolOr(kCloudSyncPausedKey, false)) return false;
    // The flag alone does not count as paused: with no usable key for production the answer is
    // false.
    return makeSigner(FriendsConfig::production()).has_value();
}

std::optional<PelkoAuthSigner> KeyringCloudSyncAccess::makeSigner(const FriendsConfig& config) const {
    PelkoDeviceKeyStore deviceKeys;
    deviceKeys.environment = config.environment;
    // A device key without an owner is ignored, not deleted.
    if (auto key = deviceKeys.load(keyring_); key && key->ownerID && !key->ownerID->empty())
        return PelkoAuthSigner::device(std::move(*key));
    // The fallback searches the same environment as the device key, so keys of different
    // environments never mix.
    const IdentityLocation location{std::string(IdentityLocation::accountService), accessGroup_, config.environment};
    if (auto identity = FriendsIdentity::load(keyring_, location)) return PelkoAuthSigner::account(std::move(*identity));
    return std::nullopt;
}

}  // namespace nappaw
