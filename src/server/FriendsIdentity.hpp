#pragma once
// The account's key pair and this device's paired key, kept only in the desktop keyring.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/Ed25519.hpp"
#include "crypto/SecureBytes.hpp"
#include "crypto/X25519.hpp"
#include "platform/SecretStore.hpp"
#include "server/FriendsError.hpp"

namespace nappaw {

// Where one identity lives: the items "<environment>.sign" and "<environment>.box".
struct IdentityLocation {
    std::string service;
    std::optional<std::string> accessGroup;
    std::string environment;

    static constexpr std::string_view accountService = "pelko.friends.identity.v1";
    static constexpr std::string_view pendingMergeService = "pelko.friends.pending_merge.v1";
    static IdentityLocation account(std::optional<std::string> accessGroup) {
        return {std::string(accountService), std::move(accessGroup), "production"};
    }
};

// The access group named by the application's settings (the bundle key
// "PelkoKeychainGroup"): the trimmed value when it is a 10-character team prefix of
// upper-case letters and digits, a "." and a non-empty rest, with no unexpanded "$(".
std::optional<std::string> keychainAccessGroup(const std::optional<std::string>& settingValue);

struct FriendsIdentity {
    Ed25519::PrivateKey signing;
    X25519::PrivateKey box;

    // Fresh keys from the secure random generator.
    static std::expected<FriendsIdentity, CryptoError> generate();

    // Absent when missing, damaged or unreadable; may copy an identity found outside the
    // access group into it.
    static std::optional<FriendsIdentity> load(SecretStore& store, const IdentityLocation& location);
    // Like load, but a keyring that cannot be read is an error rather than "absent".
    static std::expected<std::optional<FriendsIdentity>, FriendsError> loadChecked(SecretStore& store,
                                                                                    const IdentityLocation& location);
    // The stored identity, or a new one stored first. A keyring that fails to answer is an
    // error: a new identity is made only when the items are really missing or damaged.
    static std::expected<FriendsIdentity, ServerCallError> loadOrCreate(SecretStore& store,
                                                                         const IdentityLocation& location);
    // Writes "sign" then "box". When "box" fails, the earlier "sign" is put back (removed
    // when there was none or it cannot go back), so the two halves never belong to different
    // identities. Hence a "sign" that cannot be read first fails the save with that read's
    // status before anything is written.
    std::expected<void, FriendsError> save(SecretStore& store, const IdentityLocation& location) const;
    // Removes both items inside and outside the access group; never fails.
    static void remove(SecretStore& store, const IdentityLocation& location);

    // The symmetric key shared with a friend (their id and their box key text).
    std::expected<SecureBytes, ServerCallError> sharedBoxKey(std::string_view friendID,
                                                             std::string_view friendBoxKey) const;
};

struct PelkoDeviceKey {
    Ed25519::PrivateKey signing;
    std::string deviceID;
    std::optional<std::string> ownerID;
};

struct PelkoDeviceKeyStore {
    std::string environment = "production";
    std::string service = "pelko.device.key.v2";

    // The one item of the device key; callers delete the key by removing exactly this.
    SecretItemKey baseQuery() const;
    // Absent when missing, unreadable or damaged.
    std::optional<PelkoDeviceKey> load(SecretStore& store) const;
    // Like load, but a keyring that cannot be read is an error rather than "absent".
    std::expected<std::optional<PelkoDeviceKey>, FriendsError> loadChecked(SecretStore& store) const;
    // The key a stored record holds; absent when the record is damaged.
    static std::optional<PelkoDeviceKey> decode(ByteView record);
    // Replaces the item in one step: a failed save keeps the old key.
    std::expected<void, FriendsError> save(SecretStore& store, const PelkoDeviceKey& key) const;
};

}  // namespace nappaw
