// Sealed friend messages: the input opened as a sealed text never succeeds without the
// key's tag; the input sealed as a plaintext opens to exactly what the plaintext decodes
// to, and only with its own kind and id, and any changed byte of the box is refused.
#include <array>
#include <cstdint>
#include <string>

#include "crypto/Base64.hpp"
#include "crypto/ChaChaPoly.hpp"
#include "crypto/SecureBytes.hpp"
#include "fish/wire/StrictJson.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "server/SealedPayload.hpp"

using namespace nappaw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Bytes keyBytes = [] {
        Bytes key(ChaChaPoly::keyLength);
        for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 3);
        return key;
    }();
    static const SecureBytes key{ByteView(keyBytes)};
    static const std::array<std::uint8_t, ChaChaPoly::nonceLength> nonce{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const auto text = fuzz::text(data, size);

    // As a sealed text: base64url that is not canonical, a short box and a forged tag
    // are refused; nothing else can open without the key.
    (void)openSealedPayload(text, "pokeHi", "m-1", key);

    // As a plaintext sealed by the sender.
    const std::string associated = "pokeHi|m-1";
    const auto box = ChaChaPoly::sealWithNonce(keyBytes, nonce, ByteView(data, size), toBytes(associated));
    FUZZ_CHECK(box.has_value());
    const std::string sealed = Base64::encodeUrl(*box);
    const auto opened = openSealedPayload(sealed, "pokeHi", "m-1", key);
    const auto plain = decodeJson<InboxPayload>(text);
    FUZZ_CHECK(opened.has_value() == plain.has_value());
    if (opened) FUZZ_CHECK(*opened == *plain);

    // Bound to its kind and id, and to every byte of the box.
    FUZZ_CHECK(!openSealedPayload(sealed, "pokeHi", "m-2", key));
    FUZZ_CHECK(!openSealedPayload(sealed, "pokeStand", "m-1", key));
    Bytes changed = *box;
    changed[size % changed.size()] ^= 0x01;
    FUZZ_CHECK(!openSealedPayload(Base64::encodeUrl(changed), "pokeHi", "m-1", key));
    return 0;
}
