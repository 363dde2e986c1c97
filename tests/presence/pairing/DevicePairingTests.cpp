// The building blocks of pairing: version-1 links, opening sealed bundles, building version-2 links, and
// the two unsigned relay calls over the recording transport.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/Log.hpp"
#include "crypto/Base64.hpp"
#include "crypto/ChaChaPoly.hpp"
#include "crypto/Ed25519.hpp"
#include "platform/fake/FakeHttpTransport.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "presence/transport/PresenceDevicePairing.hpp"
#include "presence/transport/PresenceHTTPTransport.hpp"
#include "presence/transport/RelayRequest.hpp"

namespace nappaw {
namespace {

// ---- version-1 links ---------------------------------------------------------------------

struct LegacyCase {
    const char* text;
    // Holds std::nullopt when the link must be refused. On a match it holds the code, then the
    // key, exactly as they were written in the text.
    std::optional<LegacyPairingLink> expected;
};

class LegacyLinkTest : public ::testing::TestWithParam<LegacyCase> {};

// Compares whole optionals, so a link that parses to the wrong parts fails just as one that is
// wrongly refused or accepted does.
TEST_P(LegacyLinkTest, ParsesOnlyWellFormedVersion1Links) {
    EXPECT_EQ(PresenceDevicePairing::parseLegacyLink(GetParam().text), GetParam().expected);
}

// A leading "#" before the code is skipped: "#abc#key" still gives abc and key. "#key" and "abc#"
// each leave only one non-empty piece, so both are refused. The prefix is matched exactly, which
// rules out capitals, a leading space, another version or an extra path step such as "join/".
INSTANTIATE_TEST_SUITE_P(
    Cases, LegacyLinkTest,
    ::testing::Values(LegacyCase{"pelko-pair://v1/abc#key", LegacyPairingLink{"abc", "key"}},
                      // A second "#" stays in the key; nothing is decoded or trimmed.
                      LegacyCase{"pelko-pair://v1/abc#k#ey", LegacyPairingLink{"abc", "k#ey"}},
                      LegacyCase{"pelko-pair://v1/a%20b#k ", LegacyPairingLink{"a%20b", "k "}},
                      LegacyCase{"pelko-pair://v1/#abc#key", LegacyPairingLink{"abc", "key"}},
                      LegacyCase{"pelko-pair://v1/join/abc#key", std::nullopt},
                      LegacyCase{"pelko-pair://v2/abc#key", std::nullopt},
                      LegacyCase{"pelko-pair://v2/join?c=abc", std::nullopt},
                      LegacyCase{"PELKO-PAIR://v1/abc#key", std::nullopt},
                      LegacyCase{"pelko-pair://v1/abckey", std::nullopt},
                      LegacyCase{"pelko-pair://v1/abc#", std::nullopt},
                      LegacyCase{"pelko-pair://v1/#key", std::nullopt},
                      LegacyCase{"pelko-pair://v1/", std::nullopt},
                      LegacyCase{" pelko-pair://v1/abc#key", std::nullopt},
                      LegacyCase{"", std::nullopt}));

// ---- sealed bundles ----------------------------------------------------------------------

struct BundleKeys {
    // The key that seals the bundle. It is never written into the bundle's JSON, whereas sign and
    // box travel inside. The three fill bytes differ, so a mix-up between the keys shows up in a
    // comparison.
    Bytes pairingKey = Bytes(32, 0x42);
    Bytes sign = Bytes(32, 0x07);
    Bytes box = Bytes(32, 0x09);
};

// Builds what the relay would hand out: the JSON as text, sealed under the key with the label as
// associated data, then written as base64url. The label defaults to the one openBundle expects,
// and a test passes another only to provoke a failure.
std::string sealBundle(const nlohmann::json& plaintext, ByteView key,
                       ByteView label = PresenceDevicePairing::pairingBundleLabel()) {
    const std::string text = plaintext.dump();
    auto box = ChaChaPoly::seal(key, bytesOf(text), label);
    // EXPECT is used because the ASSERT macros return without a value and so can't stand in a
    // function that returns a string.
    EXPECT_TRUE(box.has_value());
    return Base64::encodeUrl(*box);
}

// A complete, valid bundle. The failure cases start from it and spoil one field each, so the error
// they get can be traced to that field.
nlohmann::json bundleJson(const BundleKeys& keys) {
    return {{"v", 1}, {"environment", "production"}, {"sign", Base64::encodeUrl(keys.sign)},
            {"box", Base64::encodeUrl(keys.box)}};
}

TEST(PairingBundleTest, OpensAGoodBundleIntoTheIdentityAndEnvironment) {
    const BundleKeys keys;
    nlohmann::json json = bundleJson(keys);
    // Differs from the "production" that bundleJson writes, so the check below shows that the
    // environment is read from the bundle and not filled in by default.
    json["environment"] = "staging";
    json["extra"] = true;  // unknown keys are ignored
    const std::string sealed = sealBundle(json, keys.pairingKey);
    auto opened = PresenceDevicePairing::openBundle(sealed, Base64::encodeUrl(keys.pairingKey));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->environment, "staging");
    // The signing keys are compared through their public halves: the same 32 raw bytes always
    // derive the same Ed25519 public key.
    EXPECT_EQ(Ed25519::PrivateKey::fromRaw(keys.sign)->rawPublicKey(), opened->identity.signing.rawPublicKey());
    // Held in a local because view() is called twice below, and both iterators have to point into
    // the same live buffer.
    const SecureBytes box = opened->identity.box.raw();
    EXPECT_EQ(Bytes(box.view().begin(), box.view().end()), keys.box);
}

// Base64::encodeUrl leaves padding off, so the loops add "=" until the length is a multiple of
// four. The 32-byte key takes 43 characters and gains one "=", while the sealed text gains as many
// as its own length needs.
TEST(PairingBundleTest, PaddedAndUnpaddedTextsOpenAlike) {
    const BundleKeys keys;
    std::string sealed = sealBundle(bundleJson(keys), keys.pairingKey);
    std::string key = Base64::encodeUrl(keys.pairingKey);
    while (sealed.size() % 4 != 0) sealed += '=';
    while (key.size() % 4 != 0) key += '=';
    EXPECT_TRUE(PresenceDevicePairing::openBundle(sealed, key).has_value());
}

using BundleOutcome = std::variant<FriendsError, CryptoError, JsonDecodeError>;

// FriendsError and CryptoError must match in value. For JsonDecodeError only the type counts, so
// the empty JsonDecodeError{} in the table stands for any decoding failure, whatever detail it
// carries.
bool sameKind(const ServerCallError& got, const BundleOutcome& want) {
    if (const auto* f = std::get_if<FriendsError>(&want)) return got == ServerCallError{*f};
    if (const auto* c = std::get_if<CryptoError>(&want)) return got == ServerCallError{*c};
    return std::holds_alternative<JsonDecodeError>(got);
}

struct BundleFailure {
    // Becomes the suffix of the test's name, so googletest needs it to be unique in the table and
    // made of letters, digits or underscores.
    const char* name;
    // Runs inside the test body and not when the table is registered, so a failed expectation in
    // sealBundle is reported against the case that caused it.
    std::function<std::pair<std::string, std::string>(const BundleKeys&)> make;  // sealed, key
    BundleOutcome expected;
};

class PairingBundleFailureTest : public ::testing::TestWithParam<BundleFailure> {};

// The errors tell the stages apart: unusable outer text or key gives badPayload, a box that can't
// be opened gives a CryptoError, and opened text of the wrong shape gives a JsonDecodeError.
// Changing the order of the checks in openBundle can change which error a caller sees.
TEST_P(PairingBundleFailureTest, FailsWithTheDocumentedError) {
    const BundleKeys keys;
    const auto [sealed, key] = GetParam().make(keys);
    auto opened = PresenceDevicePairing::openBundle(sealed, key);
    ASSERT_FALSE(opened.has_value());
    EXPECT_TRUE(sameKind(opened.error(), GetParam().expected)) << describe(opened.error());
}

std::string keyText(const BundleKeys& keys) { return Base64::encodeUrl(keys.pairingKey); }

INSTANTIATE_TEST_SUITE_P(
    Cases, PairingBundleFailureTest,
    ::testing::Values(
        BundleFailure{"WrongKey",
                      [](const BundleKeys& k) {
                          // The wrong key is still 32 bytes and valid base64url, so it passes the
                          // checks on form and is caught only by the authentication tag.
                          return std::pair{sealBundle(bundleJson(k), k.pairingKey), Base64::encodeUrl(Bytes(32, 1))};
                      },
                      CryptoError::authenticationFailed},
        BundleFailure{"OtherLabel",
                      [](const BundleKeys& k) {
                          // Key and ciphertext are both right here and only the associated data
                          // differs, which shows that a box sealed for another purpose does not
                          // open as a pairing bundle.
                          const std::string other = "another.label.20byte";
                          return std::pair{sealBundle(bundleJson(k), k.pairingKey, bytesOf(other)), keyText(k)};
                      },
                      CryptoError::authenticationFailed},
        BundleFailure{"Truncated",
                      [](const BundleKeys& k) { return std::pair{Base64::encodeUrl(Bytes(27, 3)), keyText(k)}; },
                      CryptoError::invalidParameterSize},
        BundleFailure{"CutShort",
                      [](const BundleKeys& k) {
                          // Decodes, cuts and encodes again, because the cut has to be made in
                          // bytes. What remains is still long enough to be a box, so it fails on
                          // its tag, unlike the 27-byte case above, which is too short for a
                          // 12-byte nonce and a 16-byte tag.
                          Bytes box = *Base64::decodeUrl(sealBundle(bundleJson(k), k.pairingKey));
                          box.resize(box.size() - 3);
                          return std::pair{Base64::encodeUrl(box), keyText(k)};
                      },
                      CryptoError::authenticationFailed},
        BundleFailure{"SealedNotBase64url",
                      [](const BundleKeys& k) { return std::pair{std::string("abc$def"), keyText(k)}; },
                      FriendsError::badPayload()},
        BundleFailure{"KeyNotBase64url",
                      [](const BundleKeys& k) {
                          return std::pair{sealBundle(bundleJson(k), k.pairingKey), std::string("a!b")};
                      },
                      FriendsError::badPayload()},
        BundleFailure{"Key31Bytes",
                      [](const BundleKeys& k) {
                          // Together with the 33-byte case this pins the key length to exactly 32
                          // from both sides. The error is badPayload and not a CryptoError, so the
                          // length is judged before the cipher gets the key.
                          return std::pair{sealBundle(bundleJson(k), k.pairingKey), Base64::encodeUrl(Bytes(31, 0x42))};
                      },
                      FriendsError::badPayload()},
        BundleFailure{"Key33Bytes",
                      [](const BundleKeys& k) {
                          return std::pair{sealBundle(bundleJson(k), k.pairingKey), Base64::encodeUrl(Bytes(33, 0x42))};
                      },
                      FriendsError::badPayload()},
        BundleFailure{"Oversized",
                      [](const BundleKeys& k) {
                          // "A" is a valid base64url digit, so it is the length that has to cause
                          // the refusal. Had the text been decoded and tried as a box, the error
                          // would have been a CryptoError.
                          return std::pair{std::string(PresenceDevicePairing::maxSealedBundleCharacters + 4, 'A'),
                                           keyText(k)};
                      },
                      FriendsError::badPayload()},
        BundleFailure{"MissingBox",
                      [](const BundleKeys& k) {
                          // The spoiled JSON is sealed properly, so it opens and the failure comes
                          // from decoding the fields.
                          nlohmann::json j = bundleJson(k);
                          j.erase("box");
                          return std::pair{sealBundle(j, k.pairingKey), keyText(k)};
                      },
                      JsonDecodeError{}},
        BundleFailure{"VersionNotInteger",
                      [](const BundleKeys& k) {
                          nlohmann::json j = bundleJson(k);
                          // The text "1" is not converted to the number 1; the version has to be a
                          // JSON integer.
                          j["v"] = "1";
                          return std::pair{sealBundle(j, k.pairingKey), keyText(k)};
                      },
                      JsonDecodeError{}},
        BundleFailure{"NotJson",
                      [](const BundleKeys& k) {
                          // Seals the raw bytes directly. Going through sealBundle would dump the
                          // text as a quoted JSON string, which is valid JSON and would test
                          // something else.
                          auto box = ChaChaPoly::seal(k.pairingKey, bytesOf("not json"),
                                                      PresenceDevicePairing::pairingBundleLabel());
                          return std::pair{Base64::encodeUrl(*box), keyText(k)};
                      },
                      JsonDecodeError{}},
        BundleFailure{"SignNotBase64url",
                      [](const BundleKeys& k) {
                          nlohmann::json j = bundleJson(k);
                          // A key field that isn't base64url gives FriendsError::badKey, while the
                          // next case decodes well but to 31 bytes and gives
                          // CryptoError::invalidKeyLength. The two faults stay distinguishable.
                          j["sign"] = "@@@@";
                          return std::pair{sealBundle(j, k.pairingKey), keyText(k)};
                      },
                      FriendsError::badKey()},
        BundleFailure{"BoxOfWrongSize",
                      [](const BundleKeys& k) {
                          nlohmann::json j = bundleJson(k);
                          j["box"] = Base64::encodeUrl(Bytes(31, 9));
                          return std::pair{sealBundle(j, k.pairingKey), keyText(k)};
                      },
                      CryptoError::invalidKeyLength}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- version-2 links ---------------------------------------------------------------------

PelkoDeviceKey freshKey(std::string id = "mac-1") {
    // Generates a new key on each call, so tests that need the same key for two links must keep
    // the result.
    return PelkoDeviceKey{*Ed25519::PrivateKey::generate(), std::move(id), std::nullopt};
}

// Returns the value as it stands in the link, still percent-encoded. "c" is looked up after "?"
// because it is the first item, the others after "&". For the last item find gives npos, and the
// oversized count that results makes substr run to the end: "&n=Studio" yields "Studio".
std::string queryValue(const std::string& link, const std::string& item) {
    const std::string needle = (item == "c" ? "?" : "&") + item + "=";
    const std::size_t at = link.find(needle);
    if (at == std::string::npos) return "<missing>";
    const std::size_t start = at + needle.size();
    return link.substr(start, link.find('&', start) - start);
}

TEST(PairingOfferTest, CarriesTheCodeKeyAndDeviceInOrder) {
    const PelkoDeviceKey key = freshKey();
    const auto offer = PresenceDevicePairing::makePairingLink(key, "mac-1", "  Studio  ", "mac");
    ASSERT_TRUE(offer.has_value());
    EXPECT_EQ(offer->code.size(), 22u);
    EXPECT_EQ(offer->publicKey, Base64::encodeUrl(key.signing.rawPublicKey()));
    // 32 bytes in base64url without padding: ten groups of three bytes give 40 characters, and the
    // two bytes left over give 3 more.
    EXPECT_EQ(offer->publicKey.size(), 43u);
    EXPECT_EQ(offer->name, "Studio");
    // Comparing the whole string fixes the order c, k, d, t, n. It also shows that the code and
    // the public key need no escaping, and that the trimmed name goes into the link.
    EXPECT_EQ(offer->link, "pelko-pair://v2/join?c=" + offer->code + "&k=" + offer->publicKey +
                               "&d=mac-1&t=mac&n=Studio");
}

// One key serves all the links, so the differences must come from the code itself. The set drops
// repeats, so a single duplicate among the 20 would leave its size below 20.
TEST(PairingOfferTest, EveryCodeIsFresh) {
    const PelkoDeviceKey key = freshKey();
    std::set<std::string> codes;
    for (int i = 0; i < 20; ++i) codes.insert(PresenceDevicePairing::makePairingLink(key, "d", "n", "mac")->code);
    EXPECT_EQ(codes.size(), 20u);
}

// The name is trimmed first, and if nothing is left the kind picks a fallback: "mac" gives "电脑",
// while "pc" and the unlisted "watch" both give "PC". The 40-digit name is cut to its first 32
// digits, and the five Chinese characters pass through whole.
struct NameCase {
    const char* given;
    const char* kind;
    const char* expected;
};

class PairingOfferNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PairingOfferNameTest, TrimsCutsAndFallsBack) {
    const auto offer = PresenceDevicePairing::makePairingLink(freshKey(), "d", GetParam().given, GetParam().kind);
    EXPECT_EQ(offer->name, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PairingOfferNameTest,
                         ::testing::Values(NameCase{"   ", "mac", "电脑"}, NameCase{"\n\t", "pc", "PC"},
                                           NameCase{"", "watch", "PC"},
                                           NameCase{"0123456789012345678901234567890123456789", "mac",
                                                    "01234567890123456789012345678901"},
                                           NameCase{"小明的电脑", "mac", "小明的电脑"}));

TEST(PairingOfferTest, ValuesArePercentEncodedSoTheyCannotAddItems) {
    // A name or id with "&", "=", "#", "+", "/" or a space cannot change what the phone reads.
    const auto offer =
        PresenceDevicePairing::makePairingLink(freshKey(), "id&t=pc", "A&n=evil #1+/小", "mac");
    ASSERT_TRUE(offer.has_value());
    // The offer keeps the name readable for display; only the copy inside the link is escaped.
    EXPECT_EQ(offer->name, "A&n=evil #1+/小");
    EXPECT_EQ(queryValue(offer->link, "d"), "id%26t%3Dpc");
    // queryValue finds the first "&t=". The device id stands before the real kind in the link, so
    // an unescaped "id&t=pc" would make this read "pc".
    EXPECT_EQ(queryValue(offer->link, "t"), "mac");
    // Escaping works on UTF-8 bytes, so the one character "小" becomes three escapes, %E5%B0%8F.
    EXPECT_EQ(queryValue(offer->link, "n"), "A%26n%3Devil%20%231%2B%2F%E5%B0%8F");
    EXPECT_EQ(offer->link.find('#'), std::string::npos);
    EXPECT_EQ(offer->link.find(' '), std::string::npos);
}

// ---- the two unsigned relay calls --------------------------------------------------------

class PairingRelayTest : public ::testing::Test {
protected:
    // Declared before http because members are built in order and the transport is constructed
    // with this loop.
    ManualRunLoop loop;
    FakeHttpTransport http{loop};
    // The path "/base/" is there on purpose: the URLs expected below start at "/v1/" directly
    // after the host, so the calls replace the base path and don't append to it.
    FriendsConfig config{ServerURL::parse("https://relay.example.test/base/"), "production"};

    // Starts a call, drains the loop and returns what the completion delivered, or std::nullopt if
    // it never ran. The completion writes into a local by reference, so it must run before this
    // returns. The RelayCall handle is dropped at once, and the tests still expect an answer, so
    // dropping it must not cancel the request.
    template <class T>
    std::optional<RelayResult<T>> run(std::function<RelayCall(RelayCompletion<T>)> call) {
        std::optional<RelayResult<T>> out;
        call([&out](RelayResult<T> r) { out = std::move(r); });
        loop.runPending();
        return out;
    }
    // The result has three layers: whether the completion ran, whether the call succeeded, and
    // whether the link has been claimed. Tests check them in that order before dereferencing.
    std::optional<RelayResult<std::optional<ClaimedPairingLink>>> poll(std::string_view code) {
        return run<std::optional<ClaimedPairingLink>>([&](auto done) {
            return pollPairingLink(code, config, PresenceHTTPTransport(http), loop, std::move(done));
        });
    }
    std::optional<RelayResult<std::string>> pair(std::string_view code) {
        return run<std::string>(
            [&](auto done) { return pairWithCode(code, config, PresenceHTTPTransport(http), loop, std::move(done)); });
    }
    // The status and body are captured by value because the responder runs later, when the loop
    // delivers the request. It stays in place until the next answer or setResponder.
    void answer(int status, std::string body) {
        http.setResponder([status, body](const HttpRequest&) -> std::optional<FakeHttpTransport::Answer> {
            return HttpResponse{status, {}, body};
        });
    }
};

TEST_F(PairingRelayTest, PairWithCodeSendsAnUnsignedPostAndReturnsTheSealedText) {
    answer(200, R"({"sealed":"abc"})");
    const auto result = pair("a/b c");
    ASSERT_TRUE(result && result->has_value());
    EXPECT_EQ(**result, "abc");
    const HttpRequest& request = http.lastRequest();
    EXPECT_EQ(request.method, "POST");
    // The slash and space in "a/b c" are escaped, so the code stays a single path segment.
    EXPECT_EQ(request.url, "https://relay.example.test/v1/devices/pair/a%2Fb%20c");
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    EXPECT_EQ(request.body, std::nullopt);
    EXPECT_EQ(request.timeoutSeconds, 15);
    EXPECT_EQ(request.redirects, HttpRedirects::answer);
}

TEST_F(PairingRelayTest, PairWithCodeFailures) {
    answer(410, R"({"error":"expired"})");
    EXPECT_EQ(pair("c")->error(), ServerCallError{FriendsError::server(410, "expired")});
    // The body isn't JSON, so no error code can be read from it. The status is still reported,
    // with "unknown" as the code.
    answer(500, "<html>");
    EXPECT_EQ(pair("c")->error(), ServerCallError{FriendsError::server(500, "unknown")});
    answer(200, R"({"sealed":7})");
    EXPECT_TRUE(std::holds_alternative<JsonDecodeError>(pair("c")->error()));
    // Here no response arrives at all. The transport's own text, "refused", is not carried into
    // the error.
    http.setResponder([](const HttpRequest&) -> std::optional<FakeHttpTransport::Answer> {
        return std::unexpected(HttpFailure{HttpFailure::Kind::connectionFailed, "refused"});
    });
    EXPECT_EQ(pair("c")->error(), ServerCallError{FriendsError::transport()});
    // The unchanged count shows that a missing base URL is caught before anything is sent.
    const std::size_t sent = http.requestCount();
    config.baseURL.reset();
    EXPECT_EQ(pair("c")->error(), ServerCallError{FriendsError::notConfigured()});
    EXPECT_EQ(http.requestCount(), sent);
}

// A 404 counts as a successful answer with nothing in it, which lets a caller tell "not claimed
// yet" from a real failure and keep polling.
TEST_F(PairingRelayTest, PollingAnUnclaimedLinkGivesNone) {
    answer(404, R"({"error":"not_found"})");
    const auto result = poll("code");
    ASSERT_TRUE(result && result->has_value());
    EXPECT_EQ(**result, std::nullopt);
    EXPECT_EQ(http.lastRequest().url, "https://relay.example.test/v1/devices/links/code");
    EXPECT_EQ(http.lastRequest().method, "POST");
    EXPECT_EQ(http.lastRequest().header("Authorization"), std::nullopt);
}

TEST_F(PairingRelayTest, PollingAClaimedLink) {
    answer(200, R"({"owner":"acct-9","deviceId":"mac-1"})");
    const auto result = poll("code");
    ASSERT_TRUE(result && result->has_value() && result->value().has_value());
    // The extra parentheses keep the comma inside the braces from being read as a separator
    // between macro arguments.
    EXPECT_EQ(*result->value(), (ClaimedPairingLink{"acct-9", "mac-1"}));

    // Empty strings decode without trouble but name no account or device, so they give badPayload
    // and not a JsonDecodeError. Owner and device are each tested empty in turn.
    answer(200, R"({"owner":"","deviceId":"mac-1"})");
    EXPECT_EQ(poll("code")->error(), ServerCallError{FriendsError::badPayload()});
    answer(200, R"({"owner":"a","deviceId":""})");
    EXPECT_EQ(poll("code")->error(), ServerCallError{FriendsError::badPayload()});
    // Only the 404 is softened to "not claimed"; other statuses such as 429 remain errors.
    answer(429, R"({"error":"rate_limited"})");
    EXPECT_EQ(poll("code")->error(), ServerCallError{FriendsError::server(429, "rate_limited")});
    answer(200, "");
    EXPECT_TRUE(std::holds_alternative<JsonDecodeError>(poll("code")->error()));
}

// With https this host is accepted in the tests above, so the scheme is what makes the
// configuration unusable, and no request goes out.
TEST_F(PairingRelayTest, PlainHttpOffLoopbackIsNotConfigured) {
    config.baseURL = ServerURL::parse("http://relay.example.test/");
    EXPECT_EQ(poll("code")->error(), ServerCallError{FriendsError::notConfigured()});
    EXPECT_EQ(http.requestCount(), 0u);
}

// ---- nothing secret reaches a log --------------------------------------------------------

TEST(PairingLogTest, LinksCodesKeysAndBundlesNeverReachALog) {
    std::string logged;
    // The sink writes into a local of this test, so it has to be removed before the test ends.
    setLogSink([&logged](std::string_view category, std::string_view line) {
        logged += std::string(category) + ": " + std::string(line) + "\n";
    });
    const BundleKeys keys;
    const std::string sealed = sealBundle(bundleJson(keys), keys.pairingKey);
    const std::string key = keyText(keys);
    (void)PresenceDevicePairing::openBundle(sealed, key);
    (void)PresenceDevicePairing::openBundle(sealed, Base64::encodeUrl(Bytes(32, 1)));
    (void)PresenceDevicePairing::openBundle(sealed.substr(3), key);
    const auto offer = PresenceDevicePairing::makePairingLink(freshKey(), "mac-1", "n", "mac");
    const std::string link = "pelko-pair://v1/secretcode#" + key;
    (void)PresenceDevicePairing::parseLegacyLink(link);

    ManualRunLoop loop;
    FakeHttpTransport http{loop};
    // A 500 sends both relay calls down their error paths, so what they log on failure is covered
    // too.
    http.setResponder([](const HttpRequest&) -> std::optional<FakeHttpTransport::Answer> {
        return HttpResponse{500, {}, R"({"error":"x"})"};
    });
    const FriendsConfig config{ServerURL::parse("https://relay.example.test/"), "production"};
    pairWithCode("secretcode", config, PresenceHTTPTransport(http), loop, [](auto) {});
    pollPairingLink(offer->code, config, PresenceHTTPTransport(http), loop, [](auto) {});
    // The completions run here, so the loop must be drained while the sink is still installed.
    loop.runPending();
    setLogSink({});

    for (const std::string& secret : {sealed, key, offer->code, offer->link, std::string("secretcode")}) {
        EXPECT_EQ(logged.find(secret), std::string::npos);
    }
}

}  // namespace
}  // namespace nappaw
