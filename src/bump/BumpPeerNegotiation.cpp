#include "bump/BumpPeerNegotiation.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <utf8proc.h>

namespace nappaw::BumpPeerNegotiation {

namespace {

// The composed form of an id; bytes that are not UTF-8 are compared as they are.
std::string composed(std::string_view text) {
    std::string input(text);
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> normalized(
        utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(input.c_str())), &std::free);
    // An id holding a NUL, or invalid UTF-8, has no composed form: keep its bytes.
    if (!normalized || input.find('\0') != std::string::npos) return input;
    return std::string(reinterpret_cast<const char*>(normalized.get()));
}

}  // namespace

bool sessionIdSortsBefore(std::string_view a, std::string_view b) {
    // UTF-8 byte order is code point order.
    return composed(a) < composed(b);
}

std::string bumpPairCode(std::string_view a, std::string_view b) {
    std::string joinedIds;
    joinedIds.reserve(a.size() + b.size() + 1);
    const bool aFirst = sessionIdSortsBefore(a, b);
    joinedIds.append(aFirst ? a : b).append("|").append(aFirst ? b : a);

    // 64-bit FNV-1a with its standard offset basis and prime.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : joinedIds) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02u", static_cast<unsigned>(hash % 100));
    return std::string(digits, 2);
}

bool isCoordinator(std::string_view ownSessionId, std::string_view peerSessionId) {
    return sessionIdSortsBefore(ownSessionId, peerSessionId);
}

bool needsPairCodeConfirmation(std::int64_t discoveredPeerCount) { return discoveredPeerCount >= 2; }

}  // namespace nappaw::BumpPeerNegotiation
