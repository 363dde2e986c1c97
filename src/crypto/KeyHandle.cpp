#include "crypto/KeyHandle.hpp"

#include <openssl/evp.h>

#include <utility>

namespace nappaw {

KeyHandle::~KeyHandle() { EVP_PKEY_free(key_); }

KeyHandle::KeyHandle(const KeyHandle& other) : key_(other.key_) {
    // Up-ref cannot fail for a live key; a null handle copies as null.
    if (key_ != nullptr && EVP_PKEY_up_ref(key_) != 1) key_ = nullptr;
}

KeyHandle& KeyHandle::operator=(const KeyHandle& other) {
    if (this != &other) {
        KeyHandle copy(other);
        *this = std::move(copy);
    }
    return *this;
}

KeyHandle& KeyHandle::operator=(KeyHandle&& other) noexcept {
    if (this != &other) {
        EVP_PKEY_free(key_);
        key_ = other.key_;
        other.key_ = nullptr;
    }
    return *this;
}

}  // namespace nappaw
