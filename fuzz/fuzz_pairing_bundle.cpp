// Pairing input from outside: a version-1 link the user pasted, a sealed bundle from the
// relay, and the relay's answer to polling a link. The input as a sealed text never opens
// without the key; sealed under the key as a plaintext it opens exactly when it is a
// complete bundle with 32-byte keys, and never with a changed byte; a parsed link's code
// and key give back the text; a claim is never empty.
#include <array>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "crypto/Base64.hpp"
#include "crypto/ChaChaPoly.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "platform/fake/FakeHttpTransport.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "presence/transport/PresenceDevicePairing.hpp"
#include "presence/transport/PresenceHTTPTransport.hpp"
#include "presence/transport/RelayRequest.hpp"

using namespace nappaw;

namespace {

// What the reader must accept: an object with an integer "v", a string "environment",
// and "sign" and "box" strings that decode to 32 bytes each.
bool isCompleteBundle(std::string_view text) {
    if (!jsonNestsWithin(text)) return false;
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return false;
    const auto has = [&](const char* key) { return json.contains(key); };
    if (!has("v") || !has("environment") || !has("sign") || !has("box")) return false;
    if (!json["v"].is_number_integer() || !json["environment"].is_string()) return false;
    if (!json["sign"].is_string() || !json["box"].is_string()) return false;
    const auto sign = Base64::decodeUrl(json["sign"].get<std::string>());
    const auto box = Base64::decodeUrl(json["box"].get<std::string>());
    return sign && box && sign->size() == 32 && box->size() == 32;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Bytes keyBytes = [] {
        Bytes key(ChaChaPoly::keyLength);
        for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 11 + 5);
        return key;
    }();
    static const std::string keyText = Base64::encodeUrl(keyBytes);
    const auto text = fuzz::text(data, size);

    // A pasted link.
    if (const auto link = PresenceDevicePairing::parseLegacyLink(text)) {
        FUZZ_CHECK(!link->code.empty() && !link->key.empty());
        FUZZ_CHECK(link->code.find('#') == std::string::npos);
        FUZZ_CHECK(text.ends_with("#" + link->key));
    }

    // As a sealed text, and as a key for a bundle it did not seal.
    FUZZ_CHECK(!PresenceDevicePairing::openBundle(text, keyText));
    (void)PresenceDevicePairing::openBundle(keyText, text);

    // As a plaintext the relay sealed.
    if (size <= 2048) {
        const auto box = ChaChaPoly::seal(keyBytes, ByteView(data, size), PresenceDevicePairing::pairingBundleLabel());
        FUZZ_CHECK(box.has_value());
        const std::string sealed = Base64::encodeUrl(*box);
        const auto opened = PresenceDevicePairing::openBundle(sealed, keyText);
        FUZZ_CHECK(opened.has_value() == isCompleteBundle(text));
        Bytes changed = *box;
        changed[size % changed.size()] ^= 0x01;
        FUZZ_CHECK(!PresenceDevicePairing::openBundle(Base64::encodeUrl(changed), keyText));
    }

    // As the relay's answer to polling a link.
    ManualRunLoop loop;
    FakeHttpTransport http{loop};
    static const FriendsConfig config{ServerURL::parse("https://relay.example.test/"), "production"};
    const std::string body(text);
    http.setResponder([&body](const HttpRequest&) -> std::optional<FakeHttpTransport::Answer> {
        return HttpResponse{200, {}, body};
    });
    bool answered = false;
    pollPairingLink("code", config, PresenceHTTPTransport(http), loop, [&answered](auto result) {
        answered = true;
        if (result && *result) FUZZ_CHECK(!(*result)->owner.empty() && !(*result)->deviceId.empty());
    });
    loop.runPending();
    FUZZ_CHECK(answered);
    return 0;
}
