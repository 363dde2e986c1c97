#pragma once
// The desktop keyring: generic-password items found by service, account and an optional
// access group. Item data is secret and never leaves this interface except to its caller.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/SecureBytes.hpp"

namespace nappaw {

struct SecretItemKey {
    std::string service;
    std::string account;
    std::optional<std::string> accessGroup;  // nullopt: the item outside any group

    friend bool operator==(const SecretItemKey&, const SecretItemKey&) = default;
};

// Keychain-compatible status codes, so callers can carry one signed 32-bit status.
namespace secret_status {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t notAvailable = -25291;         // no keyring service reachable
inline constexpr std::int32_t authFailed = -25293;           // the keyring refused or stayed locked
inline constexpr std::int32_t ioError = -36;                 // the service failed the call
inline constexpr std::int32_t missingEntitlement = -34018;   // the access group is not ours
}  // namespace secret_status

struct SecretStoreError {
    std::int32_t status = secret_status::ioError;
    std::string description;  // for logs; never holds item data

    friend bool operator==(const SecretStoreError&, const SecretStoreError&) = default;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The item's data; nullopt when no such item exists. A store that cannot be asked
    // (no service, locked, failed call) is an error, never "absent".
    virtual std::expected<std::optional<SecureBytes>, SecretStoreError> read(const SecretItemKey& key) = 0;
    // Adds the item or replaces its data in one step: a failed write leaves the old data.
    virtual std::expected<void, SecretStoreError> write(const SecretItemKey& key, ByteView data,
                                                        std::string_view label) = 0;
    // Removing an item that does not exist succeeds; one that exists but stays locked is an error.
    virtual std::expected<void, SecretStoreError> remove(const SecretItemKey& key) = 0;
};

}  // namespace nappaw
