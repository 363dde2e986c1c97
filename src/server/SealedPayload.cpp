/*
 * Derives the key two friends share and opens boxes sealed under a key the caller passes in.
 * sharedBoxKey runs the friend's public box key through X25519 and HKDF; openSealedPayload
 * decodes, decrypts and then parses. Each step returns its error at once, so no later step works
 * on a failed result.
 */
#include "server/SealedPayload.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "crypto/Base64.hpp"
#include "crypto/ChaChaPoly.hpp"
#include "crypto/Hkdf.hpp"
#include "fish/wire/StrictJson.hpp"
#include "server/FriendsIdentity.hpp"
#include "server/PelkoAuthSigner.hpp"

namespace nappaw {

namespace {
constexpr std::string_view kBoxInfoPrefix = "pelko-friends-v1/box|";
constexpr std::size_t kBoxKeyLength = 32;
}  // namespace

std::expected<SecureBytes, ServerCallError> FriendsIdentity::sharedBoxKey(std::string_view friendID,
                                                                          std::string_view friendBoxKey) const {
    const auto peer = Base64::decodeUrl(friendBoxKey);
    if (!peer) return std::unexpected(FriendsError::badKey());
    const auto peerKey = X25519::PublicKey::fromRaw(*peer);
    if (!peerKey) return std::unexpected(peerKey.error());
    const auto secret = box.sharedSecret(*peerKey);
    if (!secret) return std::unexpected(secret.error());

    // Sorted, so both friends build the same info text.
    std::array<std::string, 2> ids{signingKeyID(signing.publicKey()), std::string(friendID)};
    std::stable_sort(ids.begin(), ids.end());
    // Ids "aB" and "Zx" sort bytewise to "Zx", "aB", so either friend gets the prefix followed by
    // "Zx|aB".
    const std::string info = std::string(kBoxInfoPrefix) + ids[0] + "|" + ids[1];

    auto key = Hkdf::deriveKey(*secret, ByteView{}, bytesOf(info), kBoxKeyLength);
    if (!key) return std::unexpected(key.error());
    return std::move(*key);
}

std::expected<InboxPayload, ServerCallError> openSealedPayload(std::string_view sealed, std::string_view first,
                                                               std::string_view second, const SecureBytes& key) {
    const auto box = Base64::decodeUrl(sealed);
    if (!box) return std::unexpected(FriendsError::badPayload());
    // Not sorted, unlike the ids above: swapping first and second gives other associated data, and
    // the box then fails to open.
    const std::string associated = std::string(first) + "|" + std::string(second);
    const auto plaintext = ChaChaPoly::open(key, *box, bytesOf(associated));
    if (!plaintext) return std::unexpected(plaintext.error());
    // Reached only once the tag has been verified, so the JSON decoder never sees unauthenticated
    // bytes. The view borrows from plaintext, which outlives the call.
    auto payload = decodeJson<InboxPayload>(
        std::string_view(reinterpret_cast<const char*>(plaintext->data()), plaintext->size()));
    if (!payload) return std::unexpected(payload.error());
    return std::move(*payload);
}

}  // namespace nappaw
