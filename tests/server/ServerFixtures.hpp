#pragma once
// Keys and small helpers shared by the server client tests.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/Bytes.hpp"
#include "server/FriendsIdentity.hpp"
#include "support/SecretWatch.hpp"

namespace nappaw::testing {

inline Bytes fromHex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

inline Bytes counting(std::uint8_t first, std::size_t count = 32) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

// The first key of RFC 8032's test vectors; its key id is "If4x36FUomFia_hUBG_SJx".
inline constexpr std::string_view kRfcSecret = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
inline constexpr std::string_view kRfcKeyID = "If4x36FUomFia_hUBG_SJx";

// Keys handed out here are put under the program's secret watch.
inline Ed25519::PrivateKey watched(Ed25519::PrivateKey key) {
    SecretWatch::shared().watchKey(key.raw().unprotectedCopy());
    return key;
}

inline FriendsIdentity watched(FriendsIdentity identity) {
    SecretWatch::shared().watchKey(identity.signing.raw().unprotectedCopy());
    SecretWatch::shared().watchKey(identity.box.raw().unprotectedCopy());
    return identity;
}

inline Ed25519::PrivateKey rfcSigningKey() { return watched(*Ed25519::PrivateKey::fromRaw(fromHex(kRfcSecret))); }
inline Ed25519::PrivateKey freshSigningKey() { return watched(*Ed25519::PrivateKey::generate()); }

// Signing key from RFC 8032, box key 01 02 ... 20.
inline FriendsIdentity fixedIdentity() {
    return watched(FriendsIdentity{rfcSigningKey(), *X25519::PrivateKey::fromRaw(counting(1))});
}

inline FriendsIdentity freshIdentity() { return watched(*FriendsIdentity::generate()); }

}  // namespace nappaw::testing
