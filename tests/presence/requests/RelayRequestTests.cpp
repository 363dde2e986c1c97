// The relay client's requests and answers over the recording transport, with every
// signature checked against the five-line message rebuilt here from the request.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/Log.hpp"
#include "crypto/Base64.hpp"
#include "crypto/Sha256.hpp"
#include "platform/fake/FakeHttpTransport.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "presence/transport/RelayRequest.hpp"

namespace nappaw {
namespace {

FriendsIdentity makeIdentity() {
    auto identity = FriendsIdentity::generate();
    EXPECT_TRUE(identity.has_value());
    return std::move(*identity);
}

PelkoDeviceKey makeDeviceKey() {
    auto key = Ed25519::PrivateKey::generate();
    EXPECT_TRUE(key.has_value());
    return PelkoDeviceKey{std::move(*key), "mac-device-1", std::string("owner-1")};
}

struct ParsedAuthorization {
    std::string scheme;
    std::string keyID;
    std::int64_t timestamp = 0;
    std::string signature;
};

// Stream extraction splits the header at whitespace and expects scheme, version, key id, timestamp
// and signature in that order, as in "Pelko-Sig v1 keyid 1765000123456 sig". A missing field or a
// timestamp that does not start with a number fails the stream and gives nullopt.
std::optional<ParsedAuthorization> parseAuthorization(const std::string& value) {
    std::istringstream in(value);
    ParsedAuthorization out;
    std::string version;
    if (!(in >> out.scheme >> version >> out.keyID >> out.timestamp >> out.signature)) return std::nullopt;
    if (version != "v1") return std::nullopt;
    std::string rest;
    if (in >> rest) return std::nullopt;
    return out;
}

// Our own reading of the signature: domain, method, path with query, timestamp and the
// body's digest, one per line, signed by `publicKey`.
::testing::AssertionResult signedBy(const HttpRequest& request, std::string_view path, const Ed25519::PublicKey& key,
                                    std::string_view expectedScheme) {
    const auto header = request.header("Authorization");
    if (!header) return ::testing::AssertionFailure() << "no Authorization header";
    const auto parsed = parseAuthorization(*header);
    if (!parsed) return ::testing::AssertionFailure() << "unreadable Authorization header";
    if (parsed->scheme != expectedScheme) return ::testing::AssertionFailure() << "scheme " << parsed->scheme;
    // The key id is the first 22 characters of the base64url SHA-256 of the raw public key. At 6
    // bits a character that is 132 of the digest's 256 bits.
    const Bytes rawKey = key.raw();
    if (parsed->keyID != Base64::encodeUrl(Sha256::hash(rawKey)).substr(0, 22))
        return ::testing::AssertionFailure() << "key id does not name the key";
    // An absent body is digested as the empty string, so a request without a body still has a
    // fifth line in the signed message.
    const std::string body = request.body.value_or("");
    // The path comes from the caller and not from request.url, so each test states what it expects
    // to be signed. The timestamp comes from the header, which ties the header's value to the
    // signature. There is no newline after the digest, and one added on either side would break
    // verification.
    const std::string message = "pelko-friends-v1\n" + request.method + "\n" + std::string(path) + "\n" +
                                std::to_string(parsed->timestamp) + "\n" +
                                Base64::encodeUrl(Sha256::hash(bytesOf(body)));
    const auto signature = Base64::decodeUrl(parsed->signature);
    if (!signature) return ::testing::AssertionFailure() << "signature is not base64url";
    if (!key.verify(*signature, bytesOf(message))) return ::testing::AssertionFailure() << "signature does not verify";
    return ::testing::AssertionSuccess();
}

std::int64_t headerTimestamp(const HttpRequest& request) {
    const auto parsed = parseAuthorization(request.header("Authorization").value_or(""));
    return parsed ? parsed->timestamp : -1;
}

// Clients made here read the clock member through a captured this, so a test can change the time
// after building a client, and no client may be used once the fixture is gone.
class RelayRequestTest : public ::testing::Test {
protected:
    PresenceRelayClient client(std::optional<std::string> base = "https://relay.example.test") {
        return client(PelkoAuthSigner::account(identity), std::move(base));
    }
    PresenceRelayClient client(PelkoAuthSigner signer, std::optional<std::string> base = "https://relay.example.test") {
        // A null base gives a configuration without a URL. A base that parses but breaks the URL
        // rule, such as plain http to a remote host, still goes into the configuration, so the
        // client itself has to refuse it.
        FriendsConfig config{base ? ServerURL::parse(*base) : std::nullopt, "production"};
        return PresenceRelayClient(std::move(config), std::move(signer), PresenceHTTPTransport(transport),
                                   [this] { return clock; }, runLoop);
    }

    // Results are collected in a vector and not in a single slot, so a completion that runs twice
    // shows as size 2 and does not overwrite the first result.
    template <class T>
    struct Outcome {
        std::vector<RelayResult<T>> results;
    };
    template <class T>
    RelayCompletion<T> recordInto(Outcome<T>& outcome) {
        return [&outcome](RelayResult<T> result) { outcome.results.push_back(std::move(result)); };
    }

    // Declared before the transport, which is constructed from it: members are initialised in
    // declaration order.
    ManualRunLoop runLoop;
    FakeHttpTransport transport{runLoop};
    FriendsIdentity identity = makeIdentity();
    // The milliseconds, 456, are not zero, so a timestamp rounded to whole seconds would not
    // match.
    PresenceDate clock = PresenceDate::fromMillis(1'765'000'123'456);
};

// The base URL rule: TLS, or plain http only to this machine.
struct BaseURLCase {
    const char* text;
    bool accepted;
};

class BaseURLRuleTest : public ::testing::TestWithParam<BaseURLCase> {};

// The text must parse in the refused cases too, which shows that the refusal comes from the rule
// and not from the parser. The setting variant gets the same text with a space before and a
// newline after it, and has to give the same verdict.
TEST_P(BaseURLRuleTest, OnlyTlsOrLoopbackCounts) {
    const auto& c = GetParam();
    const auto url = ServerURL::parse(c.text);
    ASSERT_TRUE(url.has_value()) << c.text;
    EXPECT_EQ(FriendsConfig::acceptsBaseURL(*url), c.accepted) << c.text;
    EXPECT_EQ(FriendsConfig::baseURLFromSetting(std::string(" ") + c.text + "\n").has_value(), c.accepted) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Urls, BaseURLRuleTest,
                         ::testing::Values(BaseURLCase{"https://relay.example.test", true},
                                           BaseURLCase{"HTTPS://relay.example.test:8443/base", true},
                                           BaseURLCase{"http://127.0.0.1:4567", true},
                                           BaseURLCase{"http://127.9.8.7", true},
                                           BaseURLCase{"http://localhost:8080/x", true},
                                           BaseURLCase{"http://LocalHost", true},
                                           BaseURLCase{"http://[::1]:9000", true},
                                           BaseURLCase{"http://relay.example.test", false},
                                           BaseURLCase{"http://10.0.0.2:80", false},
                                           BaseURLCase{"http://127.0.0.1.evil.example", false},
                                           BaseURLCase{"http://localhost.evil.example", false},
                                           BaseURLCase{"http://127.1", false},
                                           BaseURLCase{"http://127.0.0.256", false},
                                           BaseURLCase{"http://[::2]:80", false}));

TEST_F(RelayRequestTest, NoUsableBaseURLFailsBeforeAnyNetworkUse) {
    for (const std::optional<std::string>& base :
         {std::optional<std::string>{}, std::optional<std::string>{"http://relay.example.test"}}) {
        auto relay = client(base);
        EXPECT_EQ(relay.makeRequest("GET", "/v1/me/pet").error(), ServerCallError{FriendsError::notConfigured()});
        Outcome<PetSyncSnapshot> outcome;
        relay.send<PetSyncSnapshot>("GET", "/v1/me/pet", recordInto(outcome));
        EXPECT_TRUE(outcome.results.empty()) << "never inside the call";
        // Even an error known at once is delivered by the loop, so the caller's completion does
        // not run while send is still on the stack.
        runLoop.runPending();
        ASSERT_EQ(outcome.results.size(), 1u);
        EXPECT_EQ(outcome.results[0].error(), ServerCallError{FriendsError::notConfigured()});
    }
    EXPECT_EQ(transport.requestCount(), 0u);
}

// Scheme, host and port of the base survive: /api/base/ is gone from the result while 8443 stays.
// The id "mac-a b/c" becomes "mac-a%20b%2Fc", and the escaped slash keeps it one path segment. The
// signature covers the escaped form, the same text that stands in the URL.
TEST_F(RelayRequestTest, PathReplacesTheBasePathAndIsSignedAsBuilt) {
    auto relay = client("https://relay.example.test:8443/api/base/");
    const std::string path = "/v1/me/devices/" + percentEncodePathSegment("mac-a b/c");
    auto request = relay.makeRequest("DELETE", path);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->url, "https://relay.example.test:8443/v1/me/devices/mac-a%20b%2Fc");
    EXPECT_EQ(request->method, "DELETE");
    EXPECT_EQ(request->timeoutSeconds, 15);
    EXPECT_EQ(request->redirects, HttpRedirects::answer);
    EXPECT_TRUE(signedBy(*request, path, identity.signing.publicKey(), "Pelko-Sig"));
}

TEST_F(RelayRequestTest, EventsQueryIsPartOfTheSignature) {
    auto relay = client();
    auto request = relay.makeRequest("GET", "/v1/me/pet/events?after=42");
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->url, "https://relay.example.test/v1/me/pet/events?after=42");
    EXPECT_TRUE(signedBy(*request, "/v1/me/pet/events?after=42", identity.signing.publicKey(), "Pelko-Sig"));
    EXPECT_FALSE(signedBy(*request, "/v1/me/pet/events", identity.signing.publicKey(), "Pelko-Sig"));
}

TEST_F(RelayRequestTest, BodilessRequestCarriesNoBodyNoContentTypeAndHashesEmptyBytes) {
    auto request = client().makeRequest("GET", "/v1/me/pet");
    ASSERT_TRUE(request.has_value());
    EXPECT_FALSE(request->body.has_value());
    EXPECT_FALSE(request->header("Content-Type").has_value());
    // Only the signature header besides: nothing else is sent.
    EXPECT_EQ(request->headers.size(), 1u);
    // signedBy uses an empty string for the absent body, so this passes only if the client put the
    // digest of zero bytes in the message and did not leave the line out.
    EXPECT_TRUE(signedBy(*request, "/v1/me/pet", identity.signing.publicKey(), "Pelko-Sig"));
}

TEST_F(RelayRequestTest, BodyIsEncodedSentAsJsonAndSigned) {
    BodyIntent body{"setFollow", "mac-1", std::nullopt, false, std::nullopt};
    auto request = client().makeRequest("POST", "/v1/me/pet/intents", body);
    ASSERT_TRUE(request.has_value());
    ASSERT_TRUE(request->body.has_value());
    EXPECT_EQ(*request->body, *encodeRelayBody(body));
    EXPECT_EQ(request->header("Content-Type"), "application/json");
    EXPECT_EQ(request->headers.size(), 2u);
    EXPECT_TRUE(signedBy(*request, "/v1/me/pet/intents", identity.signing.publicKey(), "Pelko-Sig"));
    HttpRequest tampered = *request;
    // A trailing space leaves the JSON's meaning unchanged but alters its digest, so the old
    // signature no longer fits.
    tampered.body = *request->body + " ";
    EXPECT_FALSE(signedBy(tampered, "/v1/me/pet/intents", identity.signing.publicKey(), "Pelko-Sig"));
}

TEST_F(RelayRequestTest, DeviceKeySignsWithItsOwnScheme) {
    PelkoDeviceKey key = makeDeviceKey();
    // The public key is read here because the key itself is moved into the signer below.
    const auto publicKey = Ed25519::PublicKey::fromRaw(key.signing.rawPublicKey());
    ASSERT_TRUE(publicKey.has_value());
    auto relay = client(PelkoAuthSigner::device(std::move(key)));
    auto request = relay.makeRequest("PUT", "/v1/me/pet", BodyHoldIntent{"hold", "mac-device-1"});
    ASSERT_TRUE(request.has_value());
    EXPECT_TRUE(signedBy(*request, "/v1/me/pet", *publicKey, "Pelko-Dev"));
    EXPECT_FALSE(signedBy(*request, "/v1/me/pet", identity.signing.publicKey(), "Pelko-Dev"));
}

// One client builds both requests, so the clock has to be read for each of them and not once at
// construction. 2.5 seconds are 2'500 ms, which takes 123'456 at the end of the timestamp to
// 125'956.
TEST_F(RelayRequestTest, TimestampIsTheClockWhenTheRequestIsBuilt) {
    auto relay = client();
    auto first = relay.makeRequest("GET", "/v1/me/pet");
    clock = clock.plusSeconds(2.5);
    auto second = relay.makeRequest("GET", "/v1/me/pet");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(headerTimestamp(*first), 1'765'000'123'456);
    EXPECT_EQ(headerTimestamp(*second), 1'765'000'125'956);
}

TEST_F(RelayRequestTest, BodyTheEncoderRefusesIsNotSent) {
    auto relay = client();
    Outcome<PetIntentResponse> outcome;
    // The byte 0xff cannot occur in valid UTF-8, so the encoder refuses the string and its error
    // reaches the completion.
    relay.send<PetIntentResponse>("POST", "/v1/me/pet/intents",
                                  BodyIntent{"call", std::string("mac-\xff"), std::nullopt, std::nullopt, std::nullopt},
                                  recordInto(outcome));
    runLoop.runPending();
    ASSERT_EQ(outcome.results.size(), 1u);
    ASSERT_FALSE(outcome.results[0].has_value());
    EXPECT_TRUE(std::holds_alternative<JsonEncodeError>(outcome.results[0].error()));
    EXPECT_EQ(transport.requestCount(), 0u);
}

TEST_F(RelayRequestTest, SendDecodesTheAnswerOfTheBuiltRequest) {
    auto relay = client();
    transport.setResponder([](const HttpRequest&) -> std::optional<FakeHttpTransport::Answer> {
        return HttpResponse{200, {}, R"({"accepted":2,"duplicates":1,"next":77,"extra":"ignored"})"};
    });
    Outcome<PetEventsPushResponse> outcome;
    relay.send<PetEventsPushResponse>("POST", "/v1/me/pet/events", BodyEvents{}, recordInto(outcome));
    runLoop.runPending();
    ASSERT_EQ(transport.requestCount(), 1u);
    EXPECT_EQ(transport.lastRequest().method, "POST");
    EXPECT_EQ(transport.lastRequest().url, "https://relay.example.test/v1/me/pet/events");
    EXPECT_TRUE(signedBy(transport.lastRequest(), "/v1/me/pet/events", identity.signing.publicKey(), "Pelko-Sig"));
    ASSERT_EQ(outcome.results.size(), 1u);
    ASSERT_TRUE(outcome.results[0].has_value());
    EXPECT_EQ(*outcome.results[0], (PetEventsPushResponse{2, 1, 77}));
}

// How an answer becomes a result: 2xx decodes, everything else is a server failure with
// the relay's code, or "unknown" without a readable envelope.
struct AnswerCase {
    const char* name;
    int status;
    const char* body;
    std::optional<FriendsError> failure;  // nullopt: decoded, or a decoder error when !decodes
    bool decodes;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base next to the one from the fixture.
class RelayAnswerTest : public RelayRequestTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(RelayAnswerTest, StatusAndBodyDecideTheResult) {
    const auto& c = GetParam();
    auto relay = client();
    Outcome<PetEventsPushResponse> outcome;
    relay.send<PetEventsPushResponse>("GET", "/v1/me/pet/events?after=1", recordInto(outcome));
    // Index 0 is the first request on the transport. It can be answered before the loop runs
    // because send has already put the request there.
    transport.respond(0, c.status, c.body);
    runLoop.runPending();
    ASSERT_EQ(outcome.results.size(), 1u);
    const auto& result = outcome.results[0];
    if (c.failure) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), ServerCallError{*c.failure});
    } else if (c.decodes) {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->next, 5);
    } else {
        ASSERT_FALSE(result.has_value());
        EXPECT_TRUE(std::holds_alternative<JsonDecodeError>(result.error()));
    }
}

constexpr const char* kPushAnswer = R"({"accepted":1,"duplicates":0,"next":5})";

// The rows 199, 200, 299 and 300 pin both edges of the success range. An error code that is a
// number, an HTML page and an empty body hold no readable code and give "unknown", while status 0
// with a readable envelope keeps its code. A 204 with an empty body ends in a decoder error,
// because the expected type has required keys.
INSTANTIATE_TEST_SUITE_P(
    Answers, RelayAnswerTest,
    ::testing::Values(
        AnswerCase{"ok200", 200, kPushAnswer, std::nullopt, true},
        AnswerCase{"ok299", 299, kPushAnswer, std::nullopt, true},
        AnswerCase{"status300", 300, kPushAnswer, FriendsError::server(300, "unknown"), false},
        AnswerCase{"status199", 199, R"({"error":"early"})", FriendsError::server(199, "early"), false},
        AnswerCase{"deviceRemoved", 403, R"({"error":"device_removed"})", FriendsError::server(403, "device_removed"),
                   false},
        AnswerCase{"clockSkew", 401, R"({"error":"clock_skew","detail":1})", FriendsError::server(401, "clock_skew"),
                   false},
        AnswerCase{"htmlPage", 500, "<html><body>Bad gateway</body></html>", FriendsError::server(500, "unknown"),
                   false},
        AnswerCase{"errorNotString", 400, R"({"error":7})", FriendsError::server(400, "unknown"), false},
        AnswerCase{"emptyFailure", 502, "", FriendsError::server(502, "unknown"), false},
        AnswerCase{"notHttp", 0, R"({"error":"odd"})", FriendsError::server(0, "odd"), false},
        AnswerCase{"emptySuccess", 204, "", std::nullopt, false},
        AnswerCase{"missingKey", 200, R"({"accepted":1,"duplicates":0})", std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

class TransportFailureTest : public RelayRequestTest, public ::testing::WithParamInterface<HttpFailure::Kind> {};

TEST_P(TransportFailureTest, EveryTransportFailureIsTransport) {
    auto relay = client();
    Outcome<PetSyncSnapshot> outcome;
    relay.send<PetSyncSnapshot>("GET", "/v1/me/pet", recordInto(outcome));
    // The detail text and the kind both disappear: the result equals transport(), which takes no
    // arguments, whichever kind went in.
    transport.fail(0, HttpFailure{GetParam(), "relay.example.test: secret detail"});
    runLoop.runPending();
    ASSERT_EQ(outcome.results.size(), 1u);
    EXPECT_EQ(outcome.results[0].error(), ServerCallError{FriendsError::transport()});
}

INSTANTIATE_TEST_SUITE_P(Kinds, TransportFailureTest,
                         ::testing::Values(HttpFailure::Kind::timedOut, HttpFailure::Kind::connectionFailed,
                                           HttpFailure::Kind::other, HttpFailure::Kind::cancelled));

// Cancelling does not drop the completion. It still arrives once, as an ordinary transport
// failure, so a caller that filters on isCancellation will see it like a lost connection.
TEST_F(RelayRequestTest, CancelledCallEndsAsTransportNotCancellation) {
    auto relay = client();
    Outcome<PetSyncSnapshot> outcome;
    RelayCall call = relay.send<PetSyncSnapshot>("GET", "/v1/me/pet", recordInto(outcome));
    ASSERT_EQ(transport.pendingCount(), 1u);
    call.cancel();
    runLoop.runPending();
    EXPECT_TRUE(transport.exchange(0).cancelled);
    ASSERT_EQ(outcome.results.size(), 1u);
    ASSERT_FALSE(outcome.results[0].has_value());
    EXPECT_FALSE(isCancellation(outcome.results[0].error()));
    EXPECT_EQ(outcome.results[0].error(), ServerCallError{FriendsError::transport()});
}

// Keys, signatures and bodies stay out of the logs: the client writes none at all.
TEST_F(RelayRequestTest, NothingReachesTheLog) {
    std::vector<std::string> lines;
    // The sink holds a reference to a local vector, so it has to be replaced before the test
    // returns.
    setLogSink([&lines](std::string_view, std::string_view line) { lines.emplace_back(line); });
    auto relay = client();
    Outcome<PetIntentResponse> outcome;
    const BodyIntent body{"call", "mac-1", std::string("call"), std::nullopt, std::nullopt};
    relay.send<PetIntentResponse>("POST", "/v1/me/pet/intents", body, recordInto(outcome));
    relay.send<PetIntentResponse>("POST", "/v1/me/pet/intents", body, recordInto(outcome));
    relay.send<PetIntentResponse>("POST", "/v1/me/pet/intents", body, recordInto(outcome));
    // Four ways to end are covered: a refused status, a 200 that is not JSON, a transport failure
    // and, through the client without a URL, an error before any request. The indexes 0 to 2
    // follow the order of the three sends.
    transport.respond(0, 401, R"({"error":"bad_signature"})");
    transport.respond(1, 200, "{not json");
    transport.fail(2, HttpFailure{HttpFailure::Kind::connectionFailed, "refused"});
    client(std::nullopt).send<PetIntentResponse>("POST", "/v1/me/pet/intents", body, recordInto(outcome));
    runLoop.runPending();
    setLogSink({});
    // The count shows that all four paths ran to their end; without it an empty log would prove
    // nothing.
    EXPECT_EQ(outcome.results.size(), 4u);
    EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace nappaw
