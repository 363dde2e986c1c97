/*
 * Keeps secrets in a map behind one mutex and lets a test make calls fail on demand. Reading,
 * writing and removing pass the same gate: the store-wide status comes first, then the rule for
 * that kind of call, and only then the map, so a failed call changes nothing. The inspection
 * methods skip the gate and show the contents even while the store is set to fail.
 */
#include "platform/fake/MemorySecretStore.hpp"

namespace nappaw {

MemorySecretStore::MapKey MemorySecretStore::mapKey(const SecretItemKey& key) {
    // The flag keeps an absent access group apart from an empty one: nullopt gives (false, ""), an
    // empty string (true, "").
    return {key.service, key.account, key.accessGroup.has_value(), key.accessGroup.value_or("")};
}

std::expected<std::optional<SecureBytes>, SecretStoreError> MemorySecretStore::read(const SecretItemKey& key) {
    std::lock_guard lock(mutex_);
    if (unavailable_) return std::unexpected(SecretStoreError{*unavailable_, "keyring unavailable"});
    // The rule runs with mutex_ held, so it must not call back into this store: the mutex is not
    // recursive.
    if (readFailure_)
        if (auto error = readFailure_(key)) return std::unexpected(*error);
    auto it = items_.find(mapKey(key));
    // A missing item is a success holding nullopt, not an error.
    if (it == items_.end()) return std::optional<SecureBytes>{};
    return std::optional<SecureBytes>{it->second};
}

std::expected<void, SecretStoreError> MemorySecretStore::write(const SecretItemKey& key, ByteView data,
                                                               std::string_view) {
    std::lock_guard lock(mutex_);
    if (unavailable_) return std::unexpected(SecretStoreError{*unavailable_, "keyring unavailable"});
    if (writeFailure_)
        if (auto error = writeFailure_(key)) return std::unexpected(*error);
    items_[mapKey(key)] = SecureBytes(data);
    // Reached only once the item is stored; writing the same key twice logs it twice.
    writes_.push_back(key);
    return {};
}

std::expected<void, SecretStoreError> MemorySecretStore::remove(const SecretItemKey& key) {
    std::lock_guard lock(mutex_);
    if (unavailable_) return std::unexpected(SecretStoreError{*unavailable_, "keyring unavailable"});
    if (removeFailure_)
        if (auto error = removeFailure_(key)) return std::unexpected(*error);
    // Removing an absent key succeeds too.
    items_.erase(mapKey(key));
    return {};
}

void MemorySecretStore::setReadFailure(FailureRule rule) {
    std::lock_guard lock(mutex_);
    readFailure_ = std::move(rule);
}

void MemorySecretStore::setWriteFailure(FailureRule rule) {
    std::lock_guard lock(mutex_);
    writeFailure_ = std::move(rule);
}

void MemorySecretStore::setRemoveFailure(FailureRule rule) {
    std::lock_guard lock(mutex_);
    removeFailure_ = std::move(rule);
}

void MemorySecretStore::setUnavailable(std::optional<std::int32_t> status) {
    std::lock_guard lock(mutex_);
    unavailable_ = status;
}

bool MemorySecretStore::contains(const SecretItemKey& key) const {
    std::lock_guard lock(mutex_);
    return items_.contains(mapKey(key));
}

std::optional<Bytes> MemorySecretStore::peek(const SecretItemKey& key) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find(mapKey(key));
    if (it == items_.end()) return std::nullopt;
    return it->second.unprotectedCopy();
}

std::size_t MemorySecretStore::itemCount() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

std::vector<SecretItemKey> MemorySecretStore::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

}  // namespace nappaw
