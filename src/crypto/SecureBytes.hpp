#pragma once
// A fixed-size byte buffer for secrets (private keys, shared secrets, derived keys,
// opened plaintexts). Its memory is wiped when it is destroyed or overwritten, and it
// never grows, so no unwiped copy is left behind by a reallocation.
#include "crypto/Bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace nappaw {

class SecureBytes {
public:
    SecureBytes() = default;
    // `count` zero bytes.
    explicit SecureBytes(std::size_t count);
    explicit SecureBytes(ByteView bytes);
    ~SecureBytes();

    SecureBytes(const SecureBytes& other);
    SecureBytes& operator=(const SecureBytes& other);
    SecureBytes(SecureBytes&& other) noexcept;
    SecureBytes& operator=(SecureBytes&& other) noexcept;

    std::uint8_t* data() { return data_.get(); }
    const std::uint8_t* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    std::uint8_t* begin() { return data_.get(); }
    std::uint8_t* end() { return data_.get() + size_; }
    const std::uint8_t* begin() const { return data_.get(); }
    const std::uint8_t* end() const { return data_.get() + size_; }

    std::span<std::uint8_t> mutableView() { return {data_.get(), size_}; }
    ByteView view() const { return {data_.get(), size_}; }
    operator ByteView() const { return view(); }

    // Constant-time comparison of the contents.
    friend bool operator==(const SecureBytes& a, const SecureBytes& b);

    // A plain copy, for handing a secret to an API that needs a vector; the caller
    // takes over the care of it.
    Bytes unprotectedCopy() const { return Bytes(begin(), end()); }

private:
    void wipe();

    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
};

}  // namespace nappaw
