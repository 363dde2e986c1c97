#pragma once
// Shared ownership of one OpenSSL key (EVP_PKEY) without pulling OpenSSL into headers.
// Keys never change once made, so copies share the same reference-counted key.
struct evp_pkey_st;

namespace nappaw {

class KeyHandle {
public:
    KeyHandle() = default;
    // Takes over one reference.
    explicit KeyHandle(evp_pkey_st* key) : key_(key) {}
    ~KeyHandle();

    KeyHandle(const KeyHandle& other);
    KeyHandle& operator=(const KeyHandle& other);
    KeyHandle(KeyHandle&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
    KeyHandle& operator=(KeyHandle&& other) noexcept;

    evp_pkey_st* get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

private:
    evp_pkey_st* key_ = nullptr;
};

}  // namespace nappaw
