#pragma once
// Pairing this computer with the account, both ways. Joining by a version-1 link: the link
// names a one-time code and a key; the relay trades the code for the account identity
// sealed under that key. Offering a version-2 link: a fresh code and this computer's new
// device key go into a link the phone scans; the relay is then polled with the code until
// the phone has claimed it. The two relay calls carry no signature: the code is the
// credential. Links, codes, keys and bundles are secrets; nothing here logs them.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <functional>

#include "crypto/Bytes.hpp"
#include "server/FriendsConfig.hpp"
#include "server/FriendsError.hpp"
#include "server/FriendsIdentity.hpp"

namespace nappaw {

// (presence/transport/RelayRequest.hpp and PresenceHTTPTransport.hpp, for the two calls.)
class PresenceHTTPTransport;
class RelayCall;
class RunLoop;

// The code and key of a version-1 link, as they stand in it.
struct LegacyPairingLink {
    std::string code;
    std::string key;
    friend bool operator==(const LegacyPairingLink&, const LegacyPairingLink&) = default;
};

// A version-2 link and each value placed in it.
struct PairingOffer {
    std::string code;
    std::string publicKey;
    std::string deviceId;
    std::string kind;
    std::string name;
    std::string link;
};

// What a sealed bundle holds: the account identity and the environment that sealed it.
struct OpenedPairingBundle {
    FriendsIdentity identity;
    std::string environment;
};

// The relay's answer to a claimed link: the owning account and the id it registered us by.
struct ClaimedPairingLink {
    std::string owner;
    std::string deviceId;
    friend bool operator==(const ClaimedPairingLink&, const ClaimedPairingLink&) = default;
};

class PresenceDevicePairing {
public:
    static constexpr std::string_view legacyLinkPrefix = "pelko-pair://v1/";
    static constexpr std::string_view offerLinkPrefix = "pelko-pair://v2/join?c=";
    // Random bytes in a code (22 characters of base64url).
    static constexpr std::size_t codeByteCount = 16;
    // Characters of the device name a link carries.
    static constexpr std::size_t maxNameCharacters = 32;
    // A bundle holds two 32-byte keys and a short environment name; anything far larger is
    // refused before it is decoded or decrypted.
    static constexpr std::size_t maxSealedBundleCharacters = 4096;
    // A pairing key is 32 bytes: 43 characters unpadded, 44 padded.
    static constexpr std::size_t maxKeyCharacters = 64;

    // "pelko-pair://v1/" + code + "#" + key, both non-empty and taken as they stand (a second
    // "#" stays in the key); none for anything else: the old "v1/join/" path, version 2, a
    // scheme in capitals, a missing "#", code or key.
    static std::optional<LegacyPairingLink> parseLegacyLink(std::string_view text);
    // Whether a link's key could open a bundle: base64url of exactly 32 bytes, at most
    // maxKeyCharacters long. Checked before the code is redeemed, so a bad link spends nothing.
    static bool isPairingKey(std::string_view key);

    // Opens a sealed bundle (base64url) with the pairing key (base64url of 32 bytes).
    // badPayload: either text is not base64url, is oversized, or the key is not 32 bytes;
    // the cipher's error unchanged for a short box or a failed authentication; the JSON
    // decoder's error for a plaintext that is not a complete bundle; badKey: "sign" or
    // "box" is not base64url; the cipher's error for keys of the wrong size.
    static std::expected<OpenedPairingBundle, ServerCallError> openBundle(std::string_view sealed,
                                                                           std::string_view key);

    // A fresh code, the public half of `deviceKey` and this device's id, kind and name
    // (trimmed, cut to 32 characters; empty gives "电脑" for kind "mac", else "PC"), as a
    // "pelko-pair://v2/join?c=…&k=…&d=…&t=…&n=…" link whose values are percent-encoded.
    // Fails only when the system's random generator does not answer (randomFailed): a code
    // that could be guessed must never go out.
    static std::expected<PairingOffer, CryptoError> makePairingLink(const PelkoDeviceKey& deviceKey, std::string_view deviceId,
                                        std::string_view name, std::string_view kind);

    // The 20 ASCII bytes authenticated with every bundle; the sealing side uses the same.
    static ByteView pairingBundleLabel();

    // A query value with every byte outside RFC 3986's unreserved set as %XX.
    static std::string percentEncodedQueryValue(std::string_view value);
};

// Redeems a version-1 link's code: POST "/v1/devices/pair/" + code, unsigned and without a
// body. Gives the sealed bundle text, or notConfigured, transport, server(status, code) or
// the decoder's error. The completion runs once, through `runLoop`.
RelayCall pairWithCode(std::string_view code, const FriendsConfig& config, PresenceHTTPTransport transport,
                       RunLoop& runLoop, std::function<void(std::expected<std::string, ServerCallError>)> done);

// Asks whether the offer's code was claimed: POST "/v1/devices/links/" + code. 404 gives
// none; a claim with an empty owner or device id is badPayload; other failures as above.
RelayCall pollPairingLink(
    std::string_view code, const FriendsConfig& config, PresenceHTTPTransport transport, RunLoop& runLoop,
    std::function<void(std::expected<std::optional<ClaimedPairingLink>, ServerCallError>)> done);

}  // namespace nappaw
