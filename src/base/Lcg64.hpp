#pragma once
// The 64-bit linear congruential generator of the pet's random choices. Its state lives
// in the value that owns it, so a choice sequence is fixed by the seed and the count of draws.
#include <cstdint>

namespace nappaw {

struct Lcg64 {
    static constexpr std::uint64_t multiplier = 6364136223846793005ULL;
    static constexpr std::uint64_t increment = 1442695040888963407ULL;

    std::uint64_t state = 0;

    constexpr Lcg64() = default;
    constexpr explicit Lcg64(std::uint64_t seed) : state(seed) {}

    // Advances one step (wrapping) and returns the new state.
    constexpr std::uint64_t next() {
        state = state * multiplier + increment;
        return state;
    }
    // Uniform double in [0, 1) from the top 53 bits of the next state.
    constexpr double nextUnit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Uniform integer in [0, bound); 0 when bound is 0.
    constexpr std::uint64_t nextBelow(std::uint64_t bound) {
        if (bound == 0) return 0;
        return static_cast<std::uint64_t>(nextUnit() * static_cast<double>(bound)) % bound;
    }

    friend constexpr bool operator==(const Lcg64&, const Lcg64&) = default;
};

}  // namespace nappaw
