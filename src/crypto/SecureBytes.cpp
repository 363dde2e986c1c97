/*
 * Keeps secret bytes on the heap and overwrites them before release. Destruction and move
 * assignment call wipe directly, and copy assignment reaches it through move assignment.
 */
#include "crypto/SecureBytes.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <utility>

namespace nappaw {

bool constantTimeEqual(ByteView a, ByteView b) {
    // The length is not treated as secret; only the contents are compared in constant time.
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

SecureBytes::SecureBytes(std::size_t count)
    : data_(count > 0 ? std::make_unique<std::uint8_t[]>(count) : nullptr), size_(count) {}

SecureBytes::SecureBytes(ByteView bytes) : SecureBytes(bytes.size()) {
    std::copy(bytes.begin(), bytes.end(), data_.get());
}

SecureBytes::~SecureBytes() { wipe(); }

SecureBytes::SecureBytes(const SecureBytes& other) : SecureBytes(other.view()) {}

SecureBytes& SecureBytes::operator=(const SecureBytes& other) {
    if (this != &other) {
        // Copying first means a failed allocation leaves the old contents untouched.
        SecureBytes copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SecureBytes::SecureBytes(SecureBytes&& other) noexcept : data_(std::move(other.data_)), size_(other.size_) {
    // The moved unique_ptr nulls itself, but the size must be cleared by hand to match it.
    other.size_ = 0;
}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
    if (this != &other) {
        wipe();
        data_ = std::move(other.data_);
        size_ = other.size_;
        other.size_ = 0;
    }
    return *this;
}

void SecureBytes::wipe() {
    // A plain memset just before the release could be optimised away; OPENSSL_cleanse is not.
    if (data_ && size_ > 0) OPENSSL_cleanse(data_.get(), size_);
    data_.reset();
    size_ = 0;
}

bool operator==(const SecureBytes& a, const SecureBytes& b) { return constantTimeEqual(a.view(), b.view()); }

}  // namespace nappaw
