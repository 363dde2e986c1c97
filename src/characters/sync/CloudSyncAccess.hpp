#pragma once
// What the avatar sync needs of the account side: whether the user paused cloud sync, and
// who signs the requests. The presence store answers both; KeyringCloudSyncAccess answers
// them straight from the keyring and the standard defaults with the same rules.
#include <optional>
#include <string>
#include <string_view>

#include "server/FriendsConfig.hpp"
#include "server/PelkoAuthSigner.hpp"

namespace nappaw {

class Defaults;
class SecretStore;

class CloudSyncAccess {
public:
    virtual ~CloudSyncAccess() = default;
    // The user left cross-device sync while this computer still holds a key.
    virtual bool isCloudSyncPaused() const = 0;
    // The device key when it has an owner, else the account identity, else none.
    virtual std::optional<PelkoAuthSigner> makeSigner(const FriendsConfig& config) const = 0;
};

class KeyringCloudSyncAccess final : public CloudSyncAccess {
public:
    static constexpr std::string_view kCloudSyncPausedKey = "mac.cloudSyncPaused.v1";

    // accessGroup: the keyring access group of the account identity, when one is set.
    KeyringCloudSyncAccess(SecretStore& keyring, const Defaults& standardDefaults,
                           std::optional<std::string> accessGroup = std::nullopt);

    // The flag counts only while a signer exists for the production configuration, so a
    // flag left behind after every key is gone reads as not paused.
    bool isCloudSyncPaused() const override;
    // Reads the keyring; never creates a key.
    std::optional<PelkoAuthSigner> makeSigner(const FriendsConfig& config) const override;

private:
    SecretStore& keyring_;
    const Defaults& defaults_;
    std::optional<std::string> accessGroup_;
};

}  // namespace nappaw
