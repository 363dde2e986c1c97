#pragma once
// An in-memory keyring for tests, with failures that a test can switch on per call kind.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/SecretStore.hpp"

namespace nappaw {

class MemorySecretStore final : public SecretStore {
public:
    // Decides whether one call fails; nullopt lets it run.
    using FailureRule = std::function<std::optional<SecretStoreError>(const SecretItemKey&)>;

    std::expected<std::optional<SecureBytes>, SecretStoreError> read(const SecretItemKey& key) override;
    std::expected<void, SecretStoreError> write(const SecretItemKey& key, ByteView data,
                                                std::string_view label) override;
    std::expected<void, SecretStoreError> remove(const SecretItemKey& key) override;

    void setReadFailure(FailureRule rule);
    void setWriteFailure(FailureRule rule);
    void setRemoveFailure(FailureRule rule);
    // Every call fails with this status (nullopt: none does), like a keyring that is gone.
    void setUnavailable(std::optional<std::int32_t> status);

    bool contains(const SecretItemKey& key) const;
    std::optional<Bytes> peek(const SecretItemKey& key) const;
    std::size_t itemCount() const;
    // Successful writes so far, in order.
    std::vector<SecretItemKey> writes() const;

private:
    using MapKey = std::tuple<std::string, std::string, bool, std::string>;
    static MapKey mapKey(const SecretItemKey& key);

    mutable std::mutex mutex_;
    std::map<MapKey, SecureBytes> items_;
    std::vector<SecretItemKey> writes_;
    FailureRule readFailure_, writeFailure_, removeFailure_;
    std::optional<std::int32_t> unavailable_;
};

}  // namespace nappaw
