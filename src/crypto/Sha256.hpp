#pragma once
// SHA-256, one shot or streamed. Hashing cannot fail for any input; OpenSSL can fail here
// only when memory runs out, which ends the process like any other failed allocation.
#include "crypto/Bytes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

struct evp_md_ctx_st;

namespace nappaw {

class Sha256 {
public:
    static constexpr std::size_t digestLength = 32;
    using Digest = std::array<std::uint8_t, digestLength>;

    static Digest hash(ByteView data);

    // Streamed: update any number of times, then finalize once. After finalize the
    // hasher starts over, empty.
    Sha256();
    ~Sha256();
    Sha256(Sha256&& other) noexcept;
    Sha256& operator=(Sha256&& other) noexcept;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(ByteView data);
    Digest finalize();

private:
    evp_md_ctx_st* context_ = nullptr;
};

}  // namespace nappaw
