#pragma once
// The desktop keyring through libsecret (the Secret Service on the session bus). Calls
// block until the service answers. Without a reachable service every call fails with
// secret_status::notAvailable; nothing is ever written anywhere else. Reads and removals
// ask a locked keyring to unlock (the desktop may prompt the user); an item that stays
// locked fails them with secret_status::authFailed, never passing for absent.
#include "platform/SecretStore.hpp"

namespace nappaw {

class LibsecretStore final : public SecretStore {
public:
    std::expected<std::optional<SecureBytes>, SecretStoreError> read(const SecretItemKey& key) override;
    std::expected<void, SecretStoreError> write(const SecretItemKey& key, ByteView data,
                                                std::string_view label) override;
    std::expected<void, SecretStoreError> remove(const SecretItemKey& key) override;
};

}  // namespace nappaw
