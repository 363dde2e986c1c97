/*
 * Reads and makes pairing links, opens sealed identity bundles, and sends the two relay requests
 * that go with them. To join, a caller parses the link, checks its key, redeems the code with
 * pairWithCode and passes the sealed text it gets, with that same key, to openBundle. To offer, it
 * calls makePairingLink and then asks pollPairingLink about the offer's code. Nothing is kept
 * between calls, so the caller holds the code and key from one step to the next.
 */
#include "presence/transport/PresenceDevicePairing.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "base/RunLoop.hpp"
#include "base/Text.hpp"
#include "crypto/Base64.hpp"
#include "crypto/ChaChaPoly.hpp"
#include "crypto/SecureBytes.hpp"
#include "crypto/SecureRandom.hpp"
#include "presence/transport/PresenceHTTPTransport.hpp"
#include "presence/transport/RelayRequest.hpp"
#include "presence/transport/RelayWireModels.hpp"

namespace nappaw {

namespace {

// Bundles older than this computer's pairing were sealed with the same label.
constexpr std::array<char, 20> kPairingBundleLabel = {'p', 'e', 'l', 'k', 'o', '.', 'p', 'a', 'i', 'r',
                                                      '.', 'b', 'u', 'n', 'd', 'l', 'e', '.', 'v', '1'};
constexpr std::string_view kOldJoinPrefix = "pelko-pair://v1/join/";
constexpr std::string_view kVersion2Prefix = "pelko-pair://v2/";
// The code is appended directly to these two paths, so each must end in a slash.
constexpr std::string_view kPairPath = "/v1/devices/pair/";
constexpr std::string_view kLinksPath = "/v1/devices/links/";
constexpr double kPairingRequestTimeoutSeconds = 15;

// Overwrites decoded key bytes that lived in a plain vector for a moment.
void wipe(Bytes& bytes) {
    // The volatile pointer makes the compiler keep the stores, which it could otherwise drop
    // because the bytes are not read again. The vector is empty afterwards, so anything needed
    // from it, such as its size, must be read first.
    volatile std::uint8_t* p = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
    bytes.clear();
}

JsonDecodeError bundleError(std::string_view what) {
    return JsonDecodeError{"pairing bundle: " + std::string(what)};
}

// The plaintext's string field `key`; the error names the key, never its content.
std::expected<std::string, JsonDecodeError> bundleString(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return std::unexpected(bundleError(std::string("missing \"") + key + "\""));
    if (!it->is_string()) return std::unexpected(bundleError(std::string("\"") + key + "\" is not a string"));
    return it->get<std::string>();
}

// The unsigned POST both pairing calls send; the code is the credential.
std::expected<HttpRequest, FriendsError> pairingRequest(std::string_view pathPrefix, std::string_view code,
                                                        const FriendsConfig& config) {
    // A missing base URL, a refused one and a path that does not resolve all end as notConfigured,
    // before any request exists.
    if (!config.baseURL || !FriendsConfig::acceptsBaseURL(*config.baseURL)) {
        return std::unexpected(FriendsError::notConfigured());
    }
    const auto url = config.baseURL->resolving(std::string(pathPrefix) + percentEncodedID(code));
    if (!url) return std::unexpected(FriendsError::notConfigured());
    HttpRequest request;
    request.method = "POST";
    request.url = url->text();
    request.timeoutSeconds = kPairingRequestTimeoutSeconds;
    // The code in the path is a credential; it must not follow a redirect to another host.
    request.redirects = HttpRedirects::answer;
    return request;
}

// Posts the failure to runLoop instead of calling done from inside the caller's own call, and
// returns an empty RelayCall because no request was started.
template <class T>
RelayCall failSoon(RunLoop& runLoop, FriendsError error, RelayCompletion<T> done) {
    runLoop.post([error = std::move(error), done = std::move(done)] { done(std::unexpected(ServerCallError{error})); });
    return {};
}

}  // namespace

ByteView PresenceDevicePairing::pairingBundleLabel() {
    // The array is spelled out character by character, so it has no terminating zero and its size
    // is exactly the label's 20 bytes. One extra byte would make authentication fail for every
    // bundle. Its static storage keeps the returned view valid.
    return {reinterpret_cast<const std::uint8_t*>(kPairingBundleLabel.data()), kPairingBundleLabel.size()};
}

std::optional<LegacyPairingLink> PresenceDevicePairing::parseLegacyLink(std::string_view text) {
    if (text.starts_with(kOldJoinPrefix) || text.starts_with(kVersion2Prefix)) return std::nullopt;
    if (!text.starts_with(legacyLinkPrefix)) return std::nullopt;
    std::string_view rest = text.substr(legacyLinkPrefix.size());
    // Split once at "#", empty pieces dropped: leading "#"s are skipped, and a later "#"
    // stays inside the key.
    while (rest.starts_with('#')) rest.remove_prefix(1);
    const std::size_t hash = rest.find('#');
    if (hash == std::string_view::npos) return std::nullopt;
    const std::string_view code = rest.substr(0, hash);
    const std::string_view key = rest.substr(hash + 1);
    if (code.empty() || key.empty()) return std::nullopt;
    return LegacyPairingLink{std::string(code), std::string(key)};
}

bool PresenceDevicePairing::isPairingKey(std::string_view key) {
    if (key.size() > maxKeyCharacters) return false;
    auto bytes = Base64::decodeUrl(key);
    if (!bytes) return false;
    const bool fits = bytes->size() == ChaChaPoly::keyLength;
    // Wiped whatever the length was; the answer had to be taken first because wipe empties the
    // vector.
    wipe(*bytes);
    return fits;
}

std::expected<OpenedPairingBundle, ServerCallError> PresenceDevicePairing::openBundle(std::string_view sealed,
                                                                                       std::string_view key) {
    if (sealed.size() > maxSealedBundleCharacters || key.size() > maxKeyCharacters) {
        return std::unexpected(FriendsError::badPayload());
    }
    auto box = Base64::decodeUrl(sealed);
    auto keyBytes = Base64::decodeUrl(key);
    // One text may decode while the other does not, so the key bytes are overwritten on this path
    // too.
    if (!box || !keyBytes || keyBytes->size() != ChaChaPoly::keyLength) {
        if (keyBytes) wipe(*keyBytes);
        return std::unexpected(FriendsError::badPayload());
    }
    // From here on the key is read through symmetricKey; keyBytes is overwritten before
    // decryption, so no later return has to deal with it.
    const SecureBytes symmetricKey{ByteView(*keyBytes)};
    wipe(*keyBytes);

    // The label must match the one used for sealing, or opening fails just as it does with a wrong
    // key.
    auto plaintext = ChaChaPoly::open(symmetricKey.view(), *box, pairingBundleLabel());
    if (!plaintext) return std::unexpected(plaintext.error());

    // Only a view into plaintext, which must therefore stay alive and unchanged until parsing is
    // done.
    const std::string_view text(reinterpret_cast<const char*>(plaintext->data()), plaintext->size());
    auto json = parseJsonChecked(text);
    if (!json) return std::unexpected(bundleError("not JSON"));
    // Checked before the field lookups, so that a valid JSON array or number gets its own error
    // and not a missing field.
    if (!json->is_object()) return std::unexpected(bundleError("not an object"));
    const auto version = json->find("v");
    if (version == json->end()) return std::unexpected(bundleError("missing \"v\""));
    if (!version->is_number_integer()) return std::unexpected(bundleError("\"v\" is not an integer"));
    auto environment = bundleString(*json, "environment");
    if (!environment) return std::unexpected(environment.error());
    auto signText = bundleString(*json, "sign");
    if (!signText) return std::unexpected(signText.error());
    auto boxText = bundleString(*json, "box");
    if (!boxText) return std::unexpected(boxText.error());

    auto signRaw = Base64::decodeUrl(*signText);
    auto boxRaw = Base64::decodeUrl(*boxText);
    // Both key texts are decoded by now, so these strings are zeroed before any of the returns
    // below.
    std::fill(signText->begin(), signText->end(), '\0');
    std::fill(boxText->begin(), boxText->end(), '\0');
    if (!signRaw || !boxRaw) {
        if (signRaw) wipe(*signRaw);
        if (boxRaw) wipe(*boxRaw);
        return std::unexpected(FriendsError::badKey());
    }
    auto signing = Ed25519::PrivateKey::fromRaw(*signRaw);
    auto agreement = X25519::PrivateKey::fromRaw(*boxRaw);
    // Both raw halves are wiped before either result is looked at, so a failure of one key cannot
    // skip the wipe of the other. If both fail, the signing key's error is the one reported.
    wipe(*signRaw);
    wipe(*boxRaw);
    if (!signing) return std::unexpected(signing.error());
    if (!agreement) return std::unexpected(agreement.error());
    return OpenedPairingBundle{FriendsIdentity{std::move(*signing), std::move(*agreement)}, std::move(*environment)};
}

std::string PresenceDevicePairing::percentEncodedQueryValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        // Where char is signed, a byte above 0x7F would be negative, and the shift below would
        // then index outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            // High half first, then low: "&" is 0x26 and becomes "%26". Text is encoded byte by
            // byte, so the three UTF-8 bytes of "电" become "%E7%94%B5".
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::expected<PairingOffer, CryptoError> PresenceDevicePairing::makePairingLink(const PelkoDeviceKey& deviceKey,
                                                                                std::string_view deviceId,
                                                                                std::string_view name,
                                                                                std::string_view kind) {
    // Drawn anew on every call, so each offer has its own code, and a failure here returns before
    // any link is built.
    auto random = SecureRandom::bytes(codeByteCount);
    if (!random) return std::unexpected(random.error());
    PairingOffer offer;
    offer.code = Base64::encodeUrl(*random);
    offer.publicKey = Base64::encodeUrl(deviceKey.signing.rawPublicKey());
    offer.deviceId = std::string(deviceId);
    offer.kind = std::string(kind);
    // Trimming comes first, so leading blanks do not use up the 32 characters and a name of blanks
    // alone reaches the fallback below.
    offer.name = truncateGraphemes(trimWhitespace(name), maxNameCharacters);
    if (offer.name.empty()) offer.name = kind == "mac" ? "电脑" : "PC";
    // Every value is encoded, so a name or id holding "&", "#" or "=" cannot add or change
    // an item of the link the phone reads.
    offer.link = std::string(offerLinkPrefix) + percentEncodedQueryValue(offer.code) +
                 "&k=" + percentEncodedQueryValue(offer.publicKey) + "&d=" + percentEncodedQueryValue(offer.deviceId) +
                 "&t=" + percentEncodedQueryValue(offer.kind) + "&n=" + percentEncodedQueryValue(offer.name);
    return offer;
}

RelayCall pairWithCode(std::string_view code, const FriendsConfig& config, PresenceHTTPTransport transport,
                       RunLoop& runLoop, RelayCompletion<std::string> done) {
    auto request = pairingRequest(kPairPath, code, config);
    // done is moved here only on the path that returns, so it is still whole for the callback
    // below.
    if (!request) return failSoon(runLoop, request.error(), std::move(done));
    // Each failing step returns straight after calling done, so one answer completes the call
    // once. The steps run in order: the relay's answer, its body, then the sealed text, which is
    // passed on unopened.
    auto task = transport.data(std::move(*request), [done = std::move(done)](auto answer) {
        auto body = relayAnswerBody(std::move(answer));
        if (!body) return done(std::unexpected(std::move(body.error())));
        auto out = decodeRelayBody<PairCodeOut>(*body);
        if (!out) return done(std::unexpected(ServerCallError{std::move(out.error())}));
        done(std::move(out->sealed));
    });
    return RelayCall(std::move(task));
}

// Sends one request per call; asking again while the link is unclaimed is up to the caller.
RelayCall pollPairingLink(std::string_view code, const FriendsConfig& config, PresenceHTTPTransport transport,
                          RunLoop& runLoop, RelayCompletion<std::optional<ClaimedPairingLink>> done) {
    auto request = pairingRequest(kLinksPath, code, config);
    if (!request) return failSoon(runLoop, request.error(), std::move(done));
    auto task = transport.data(std::move(*request), [done = std::move(done)](auto answer) {
        // Not claimed yet.
        if (answer && answer->status == 404) return done(std::optional<ClaimedPairingLink>{});
        auto body = relayAnswerBody(std::move(answer));
        if (!body) return done(std::unexpected(std::move(body.error())));
        auto out = decodeRelayBody<PairLinkOut>(*body);
        if (!out) return done(std::unexpected(ServerCallError{std::move(out.error())}));
        // A body can decode well and still hold empty strings, which name no account or device, so
        // it is refused instead of being reported as a claim.
        if (out->owner.empty() || out->deviceId.empty()) {
            return done(std::unexpected(ServerCallError{FriendsError::badPayload()}));
        }
        done(std::optional<ClaimedPairingLink>(ClaimedPairingLink{std::move(out->owner), std::move(out->deviceId)}));
    });
    return RelayCall(std::move(task));
}

}  // namespace nappaw
