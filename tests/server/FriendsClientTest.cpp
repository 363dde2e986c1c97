/*
 * Drives the friends server client against a fake transport and a hand-turned run loop. A test
 * makes a call, inspects the request the transport recorded, scripts an answer or a failure, and
 * turns the loop so that the completion runs. Results are therefore read only after a turn, except
 * for opening a message, which answers directly. Signatures are checked with the public half of a
 * fixed identity, and the requests and error texts go to a shared secret watch.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "ClientTestSupport.hpp"
#include "ServerFixtures.hpp"
#include "crypto/Base64.hpp"
#include "crypto/ChaChaPoly.hpp"
#include "crypto/Sha256.hpp"
#include "platform/fake/FakeHttpTransport.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

using nlohmann::json;
using testing::Captured;

// The path part is there to be dropped: request URLs must consist of the host followed by the API
// path, with nothing of /base/path/ left.
constexpr std::string_view kBase = "https://api.example.test/base/path/";

// Owns the loop, the transport and the clock that every client made by client() shares. The loop
// is declared before the transport because the transport is constructed from it.
class FriendsClientTest : public ::testing::Test {
protected:
    // Runs after each test body, so requests that a test never answered are handed to the watch
    // too.
    void TearDown() override {
        for (std::size_t i = 0; i < http.requestCount(); ++i) testing::SecretWatch::shared().watchRequest(http.request(i));
    }

    ManualRunLoop loop;
    FakeHttpTransport http{loop, ::testing::TempDir()};
    // Read through the client's clock callback, so a test can change it between two calls on the
    // same client. The callback captures the fixture, which must outlive the clients.
    double clockSeconds = 1765000000.5;

    // Each call builds a new client on the same transport and loop. Passing std::nullopt as the
    // base gives an unconfigured client.
    FriendsClient client(PelkoAuthSigner signer = PelkoAuthSigner::account(testing::fixedIdentity()),
                         std::optional<ServerURL> base = ServerURL::parse(kBase)) {
        return FriendsClient(FriendsConfig{base, "production"}, std::move(signer), http, loop,
                             [this] { return clockSeconds; });
    }

    // Answers the only pending request and runs the completion.
    void answer(int status, std::string body = {}) {
        // The index is that of the latest request, so a test has to answer a call before making
        // the next one it wants answered. At least one request must exist, since the count is
        // unsigned and 0 - 1 would wrap.
        http.respond(http.requestCount() - 1, status, std::move(body));
        loop.runPending();
    }
    // The counterpart of answer() for exchanges that end without any HTTP status.
    void failWith(HttpFailure::Kind kind) {
        http.fail(http.requestCount() - 1, HttpFailure{kind, "x"});
        loop.runPending();
    }

    // The request's own signature, checked against the fixed identity's public key.
    static bool signedByFixedIdentity(const HttpRequest& request, const std::string& pathWithQuery) {
        // Splits the header at spaces and needs exactly five parts; the fourth is the timestamp
        // and the fifth the signature in URL-safe Base64. The signed message is then rebuilt from
        // the method, the path with its query, that timestamp and the body, so a change to any of
        // them makes the check fail. A missing body counts as empty bytes.
        const auto auth = request.header("Authorization");
        if (!auth) return false;
        const auto parts = [&] {
            std::vector<std::string> out;
            std::size_t start = 0;
            for (std::size_t pos; (pos = auth->find(' ', start)) != std::string::npos; start = pos + 1)
                out.push_back(auth->substr(start, pos - start));
            // The loop stops at the last space, so the tail behind it, the signature, has to be
            // added separately.
            out.push_back(auth->substr(start));
            return out;
        }();
        if (parts.size() != 5) return false;
        const std::string message = PelkoAuthSigner::canonicalMessage(request.method, pathWithQuery,
                                                                      std::stoll(parts[3]),
                                                                      bytesOf(request.body.value_or("")));
        return testing::rfcSigningKey().publicKey().verify(*Base64::decodeUrl(parts[4]), bytesOf(message));
    }
};

// Each row makes one call and compares the whole request with it. Bodies are compared as text, so
// member order and spacing count as well as values. Nothing is answered, because only the sending
// side matters here.
TEST_F(FriendsClientTest, RequestsReplaceTheBasePathKeepQueriesAndSignThePathAsGiven) {
    struct Case {
        std::function<void(FriendsClient&)> call;
        std::string method;
        std::string pathWithQuery;
        std::optional<std::string> body;
    };
    const std::vector<Case> cases{
        {[](auto& c) { c.fetchMe([](auto) {}); }, "GET", "/v1/me", std::nullopt},
        {[](auto& c) { c.fetchInbox(42, [](auto) {}); }, "GET", "/v1/inbox?after=42", std::nullopt},
        {[](auto& c) { c.fetchInbox(0, [](auto) {}); }, "GET", "/v1/inbox?after=0", std::nullopt},
        {[](auto& c) { c.fetchInbox(-5, [](auto) {}); }, "GET", "/v1/inbox?after=-5", std::nullopt},
        {[](auto& c) { c.fetchFriends([](auto) {}); }, "GET", "/v1/friends", std::nullopt},
        {[](auto& c) { c.fetchFishState(false, [](auto) {}); }, "GET", "/v1/fish", std::nullopt},
        {[](auto& c) { c.fetchFishState(true, [](auto) {}); }, "GET", "/v1/fish?settle=1", std::nullopt},
        {[](auto& c) { c.acknowledgeInbox(77, [](auto) {}); }, "POST", "/v1/inbox/ack", R"({"upTo":77})"},
        {[](auto& c) { c.send("DELETE", "/v1/me", [](auto) {}); }, "DELETE", "/v1/me", std::nullopt},
        {[](auto& c) {
             // Only the members that were set are sent. The row after this one passes an empty
             // update, which still sends the body {} and hence a Content-Type.
             FriendsClient::ProfileUpdate update;
             update.petName = "小橘";
             c.updateProfile(update, [](auto) {});
         }, "PUT", "/v1/me", R"({"petName":"小橘"})"},
        {[](auto& c) { c.updateProfile({}, [](auto) {}); }, "PUT", "/v1/me", "{}"},
        {[](auto& c) { c.spendFish("furn.mac.box", 30, "REQ-1", [](auto) {}); }, "POST", "/v1/fish/spend",
         R"({"expect":30,"item":"furn.mac.box","requestId":"REQ-1"})"},
        {[](auto& c) { c.requestAvatarDownloadTicket("pack_1-A", "mac.aar", [](auto) {}); }, "POST",
         "/v1/avatar/packs/pack_1-A/tickets", R"({"file":"mac.aar"})"},
    };
    auto c = client();
    for (const auto& testCase : cases) {
        testCase.call(c);
        const HttpRequest& request = http.lastRequest();
        SCOPED_TRACE(testCase.pathWithQuery);
        EXPECT_EQ(request.method, testCase.method);
        EXPECT_EQ(request.url, "https://api.example.test" + testCase.pathWithQuery);
        EXPECT_EQ(request.timeoutSeconds, 15);
        EXPECT_EQ(request.body, testCase.body);
        EXPECT_EQ(request.header("Content-Type").has_value(), testCase.body.has_value());
        if (testCase.body) {
            EXPECT_EQ(*request.header("Content-Type"), "application/json");
        }
        // The query is part of what is signed: a signature over /v1/inbox alone would fail for
        // /v1/inbox?after=42.
        EXPECT_TRUE(signedByFixedIdentity(request, testCase.pathWithQuery));
        EXPECT_EQ(request.redirects, HttpRedirects::answer);  // the signature never goes elsewhere
        // Authorization is on every request and Content-Type joins it only with a body, so the
        // count rules out any further header.
        EXPECT_EQ(request.headers.size(), testCase.body ? 2u : 1u);
    }
}

// Two roundings of one clock. In the header 0.1239 s is 123.9 ms and becomes 123. At 0.0016 s, or
// 1.6 ms, the header says 1 while the merge body says 2.
TEST_F(FriendsClientTest, TimestampIsTruncatedAndMergeTimeIsRounded) {
    clockSeconds = 0.1239;
    auto c = client();
    c.fetchMe([](auto) {});
    // The spaces on both sides make the search match a whole header field rather than digits
    // inside a longer number or the signature.
    EXPECT_NE(http.lastRequest().header("Authorization")->find(" 123 "), std::string::npos);

    clockSeconds = 0.0016;
    const auto standalone = testing::freshSigningKey();
    c.mergeStandalone(standalone, [](auto) {});
    const HttpRequest& request = http.lastRequest();
    EXPECT_NE(request.header("Authorization")->find(" 1 "), std::string::npos);
    const json body = json::parse(*request.body);
    EXPECT_EQ(body.at("ts"), 2);
    const std::string standaloneID = signingKeyID(standalone.publicKey());
    EXPECT_EQ(body.at("standaloneId"), standaloneID);
    EXPECT_EQ(body.at("standaloneSignKey"), Base64::encodeUrl(standalone.rawPublicKey()));
    // The signed text is four lines without a final newline: a fixed tag, the standalone key's id,
    // the account's key id and the rounded time. It must use the 2 from the body, not the 1 from
    // the header, and it verifies under the standalone key, not the account's.
    const std::string text = "pelko-merge-standalone-v1\n" + standaloneID + "\n" + std::string(testing::kRfcKeyID) + "\n2";
    EXPECT_TRUE(standalone.publicKey().verify(*Base64::decodeUrl(body.at("signature").get<std::string>()), bytesOf(text)));
    // Members in the documented order.
    EXPECT_LT(request.body->find("standaloneId"), request.body->find("standaloneSignKey"));
    // The quotes belong to the search: a bare ts could turn up by chance inside one of the encoded
    // values.
    EXPECT_LT(request.body->find("standaloneSignKey"), request.body->find("\"ts\""));
    EXPECT_LT(request.body->find("\"ts\""), request.body->find("signature"));

    // The first merge discards its result, so a second call is made to read the answer. Zero
    // merged is a valid success, not an error.
    Captured<FriendsClient::MergeStandaloneResponse> merged;
    c.mergeStandalone(standalone, merged.completion());
    answer(200, R"({"merged":0})");
    EXPECT_EQ(merged.result->value().merged, 0);
}

// Without a pet name the body has four members and with one it has five: an absent name is left
// out, not sent as null.
TEST_F(FriendsClientTest, RegistrationSendsRawPublicKeysAndOptionalPetName) {
    const auto identity = testing::fixedIdentity();
    auto c = client();
    Captured<std::string> registered;
    c.registerIdentity("nick", "builtin.77art", std::nullopt, registered.completion());
    json body = json::parse(*http.lastRequest().body);
    EXPECT_EQ(body.size(), 4u);
    for (const char* key : {"signKey", "boxKey"}) {
        const std::string text = body.at(key);
        // A raw public key is 32 bytes, or 256 bits; at 6 bits a character that takes 43
        // characters, since URL-safe Base64 is used here without padding.
        EXPECT_EQ(text.size(), 43u);
        EXPECT_EQ(text.find_first_of("+/="), std::string::npos);
    }
    EXPECT_EQ(body.at("signKey"), Base64::encodeUrl(identity.signing.rawPublicKey()));
    EXPECT_EQ(body.at("boxKey"), Base64::encodeUrl(identity.box.rawPublicKey()));
    answer(200, R"({"id":"acct-9"})");
    EXPECT_EQ(registered.result->value(), "acct-9");

    c.registerIdentity("nick", "s", "咪咪", [](auto) {});
    EXPECT_EQ(json::parse(*http.lastRequest().body).size(), 5u);

    // A 200 without an id is a decoding failure, not a registration with an empty id.
    Captured<std::string> noId;
    c.registerIdentity("nick", "s", std::nullopt, noId.completion());
    answer(200, R"({"name":"x"})");
    EXPECT_TRUE(std::holds_alternative<JsonDecodeError>(noId.error()));

    Captured<std::string> device;
    // A device signer cannot register an identity. No answer is scripted: the error reaches the
    // completion through a turn of the loop alone.
    client(PelkoAuthSigner::device({testing::rfcSigningKey(), "d", std::nullopt})).registerIdentity("n", "s", {}, device.completion());
    loop.runPending();
    EXPECT_EQ(device.error(), ServerCallError{FriendsError::badKey()});
}

TEST_F(FriendsClientTest, UnconfiguredOrUnformableURLsFailBeforeAnyNetworkUse) {
    Captured<MyProfile> noBase;
    client(PelkoAuthSigner::account(testing::fixedIdentity()), std::nullopt).fetchMe(noBase.completion());
    EXPECT_FALSE(noBase.done());  // never inside the call
    loop.runPending();
    EXPECT_EQ(noBase.error(), ServerCallError{FriendsError::notConfigured()});

    Captured<std::string> badPath;
    // A raw space is not allowed in a URL, so no request can be formed from this path.
    client().send("GET", "/v1/has space", badPath.completion());
    // A leading double slash introduces a host in a URL reference, so joining this to the base
    // could send a signed request to another server. It has to be refused like any malformed path.
    client().send("GET", "//evil.example/x", badPath.completion());
    loop.runPending();
    EXPECT_EQ(badPath.error(), ServerCallError{FriendsError::notConfigured()});
    EXPECT_EQ(http.requestCount(), 0u);

    // Starts from a value the client is not expected to report, so a completion that never ran
    // cannot pass for offline.
    FishSpendOutcome outcome = FishSpendOutcome::failed("unset");
    client(PelkoAuthSigner::account(testing::fixedIdentity()), std::nullopt)
        .spendFish("x", 1, "r", [&](FishSpendOutcome o) { outcome = std::move(o); });
    loop.runPending();
    // Spending has its own outcome type, in which a missing configuration shows as offline and not
    // as an error of its own.
    EXPECT_EQ(outcome, FishSpendOutcome::offline());
    EXPECT_EQ(http.requestCount(), 0u);
}

// One answer and the result expected from send(). The failure kind is read only when status is
// empty; rows with a status leave it at {}.
struct MappingCase {
    std::string name;
    std::optional<int> status;  // nullopt: the transport fails
    std::string body;
    HttpFailure::Kind failure = HttpFailure::Kind::other;
    ServerResult<std::string> expected;
};

// A 2xx gives the body as it is, even when empty. Any other status takes the code from a string
// member named error and falls back to "unknown" when the body is missing, is not JSON or holds
// another type there. Status 0 is still a server error. Time-outs, refusals and other failures
// share one transport error, and cancellation stays apart from them.
TEST_F(FriendsClientTest, AnswersMapToBodiesOrErrors) {
    const std::vector<MappingCase> cases{
        {"2xx", 200, R"({"a":1})", {}, std::string(R"({"a":1})")},
        {"204 empty", 204, "", {}, std::string()},
        {"envelope", 401, R"({"error":"unauthorized"})", {}, std::unexpected(FriendsError::server(401, "unauthorized"))},
        {"extra members", 409, R"({"error":"clock_skew","at":5})", {}, std::unexpected(FriendsError::server(409, "clock_skew"))},
        {"html", 500, "<html>oops</html>", {}, std::unexpected(FriendsError::server(500, "unknown"))},
        {"numeric code", 400, R"({"error":7})", {}, std::unexpected(FriendsError::server(400, "unknown"))},
        {"no body", 503, "", {}, std::unexpected(FriendsError::server(503, "unknown"))},
        {"not http", 0, "", {}, std::unexpected(FriendsError::server(0, "unknown"))},
        {"time-out", std::nullopt, "", HttpFailure::Kind::timedOut, std::unexpected(FriendsError::transport())},
        {"refused", std::nullopt, "", HttpFailure::Kind::connectionFailed, std::unexpected(FriendsError::transport())},
        {"broken", std::nullopt, "", HttpFailure::Kind::other, std::unexpected(FriendsError::transport())},
        {"cancelled", std::nullopt, "", HttpFailure::Kind::cancelled, std::unexpected(CancelledError{})},
    };
    auto c = client();
    for (const auto& testCase : cases) {
        Captured<std::string> result;
        c.send("GET", "/v1/me", result.completion());
        if (testCase.status) answer(*testCase.status, testCase.body);
        else failWith(testCase.failure);
        ASSERT_TRUE(result.done()) << testCase.name;
        EXPECT_EQ(*result.result, testCase.expected) << testCase.name;
        // The completion must run exactly once for every kind of ending.
        EXPECT_EQ(result.calls, 1);
    }
}

TEST_F(FriendsClientTest, CancellingEndsWithCancellationNeverTransport) {
    Captured<MyProfile> result;
    // The client is a temporary that is gone once this statement ends, so the returned call has to
    // stay usable without it.
    auto call = client().fetchMe(result.completion());
    call.cancel();
    // Cancelling does not run the completion from inside cancel(); it arrives in the next turn, as
    // other results do.
    EXPECT_FALSE(result.done());
    loop.runPending();
    EXPECT_TRUE(isCancellation(result.error()));
    // The cancellation also reaches the transport, so the exchange itself is stopped and not
    // merely ignored.
    EXPECT_TRUE(http.exchange(0).cancelled);
    call.cancel();  // a second cancel changes nothing
    loop.runPending();
    EXPECT_EQ(result.calls, 1);
}

TEST_F(FriendsClientTest, DecodedOperationsReportTheDecodersError) {
    auto c = client();
    // An empty 204 is a success for a plain send() but not here, because there is no JSON from
    // which to build a profile.
    Captured<MyProfile> empty;
    c.fetchMe(empty.completion());
    answer(204);
    EXPECT_TRUE(std::holds_alternative<JsonDecodeError>(empty.error()));

    // An empty friends array is a valid answer, while a body without that member is an error.
    // Treating both as an empty list would make a malformed answer look like having no friends.
    Captured<std::vector<FriendProfile>> noFriends, friends;
    c.fetchFriends(noFriends.completion());
    answer(200, R"({"people":[]})");
    EXPECT_TRUE(std::holds_alternative<JsonDecodeError>(noFriends.error()));
    c.fetchFriends(friends.completion());
    answer(200, R"({"friends":[]})");
    EXPECT_TRUE(friends.result->value().empty());

    // An operation without a result looks only at the status: any 2xx will do, even when its body
    // is not JSON.
    Captured<void> ack;
    c.acknowledgeInbox(3, ack.completion());
    answer(202, "whatever <b>");
    EXPECT_TRUE(ack.result->has_value());

    Captured<FishReportResponse> report;
    // The facts are not sent as a bare array but wrapped in an object with a version member, v, of
    // 1.
    c.reportFish({FishFact{"ID-1", FishFactKind::stand, FishFactSource::idleBreak, FishFactDevice::mac, 5, 900, {}}},
                 report.completion());
    const json body = json::parse(*http.lastRequest().body);
    EXPECT_EQ(body.at("v"), 1);
    EXPECT_EQ(body.at("facts").size(), 1u);
    // Members missing from this answer take their defaults, so an empty object is a complete
    // report response. Registration is stricter and fails without its id.
    answer(200, "{}");
    EXPECT_EQ(report.result->value(), FishReportResponse{});
}

TEST_F(FriendsClientTest, SpendAnswersBecomeOutcomes) {
    struct Case {
        std::optional<int> status;
        std::string body;
        FishSpendOutcome expected;
    };
    // The outcome expected of a success; fields not set here keep their defaults, as the answer in
    // the first row does not mention them.
    FishSpendResponse ok;
    ok.ok = true;
    ok.price = 30;
    // A 200 whose ok has the wrong type becomes bad_payload. A 402 is decided by its status alone,
    // with no body needed. A price_changed answer keeps its outcome even without the new price,
    // which is then empty.
    const std::vector<Case> cases{
        {200, R"({"ok":true,"price":30})", FishSpendOutcome::succeeded(ok)},
        {200, R"({"ok":"yes"})", FishSpendOutcome::failed("bad_payload")},
        {402, "", FishSpendOutcome::insufficient()},
        {409, R"({"error":"price_changed","price":12})", FishSpendOutcome::priceChanged(12)},
        {409, R"({"error":"price_changed"})", FishSpendOutcome::priceChanged(std::nullopt)},
        {500, "", FishSpendOutcome::failed("unknown")},
        {std::nullopt, "", FishSpendOutcome::offline()},
    };
    auto c = client();
    for (const auto& testCase : cases) {
        // New for each row and empty at first, so a completion that does not run leaves it
        // different from every expected outcome.
        std::optional<FishSpendOutcome> outcome;
        c.spendFish("furn.mac.box", 30, "R", [&](FishSpendOutcome o) {
            // Spending reports an outcome and not a ServerResult, so Captured cannot be used and
            // its reason is passed to the watch by hand.
            testing::SecretWatch::shared().text("spend outcome", o.reason);
            outcome = std::move(o);
        });
        if (testCase.status) answer(*testCase.status, testCase.body);
        else failWith(HttpFailure::Kind::connectionFailed);
        EXPECT_EQ(outcome, testCase.expected) << testCase.body;
    }
    std::optional<FishSpendOutcome> cancelled;
    // The outcome type is given no cancelled case here: a cancelled spend is reported as offline,
    // unlike fetchMe, which ends with a cancellation error.
    c.spendFish("x", 1, "r", [&](FishSpendOutcome o) { cancelled = std::move(o); }).cancel();
    loop.runPending();
    EXPECT_EQ(cancelled, FishSpendOutcome::offline());
}

TEST_F(FriendsClientTest, OpensAFriendsMessageOnlyWithItsOwnKindAndId) {
    FriendProfile friendProfile;
    friendProfile.id = "friend-123";
    friendProfile.boxKey = "VxR2nRFr92Q2rnS8eT0sMK0ZA8WaxSc4BcfiaYtBDDY";
    InboxMessage message{1, "friend-123", "tease", "msg-1",
                         "yMnKy8zNzs_Q0dLT94AFyHzWyfFonW2Pv4oAmO6Fq3zDBAfkZA3ZU4Z9RRrs-gtve_puowwoKXNCecNF", 5};
    auto c = client();
    // Opening works on data already at hand: it returns at once, without a turn of the loop, and
    // the count at the end confirms that no request was made.
    const auto payload = c.openInboxMessage(message, friendProfile);
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->note, "hi");

    // Only the kind changes while the sealed text stays the same. Authentication then fails, so
    // the kind is bound to the ciphertext and a message cannot be passed off as another sort.
    message.kind = "gift";
    EXPECT_EQ(c.openInboxMessage(message, friendProfile).error(), ServerCallError{CryptoError::authenticationFailed});
    // The message still has the altered kind, which gave an account signer an authentication
    // failure. A device signer gets badKey instead, so the missing box key is noticed before the
    // contents matter.
    EXPECT_EQ(client(PelkoAuthSigner::device({testing::rfcSigningKey(), "d", std::nullopt}))
                  .openInboxMessage(message, friendProfile)
                  .error(),
              ServerCallError{FriendsError::badKey()});
    EXPECT_EQ(http.requestCount(), 0u);
}

// MARK: avatar packs

std::string hexSha256(std::string_view bytes) {
    // Writes two lower-case digits for each byte, high half first: 0xAF becomes "af". The 32-byte
    // hash gives 64 characters.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (auto b : Sha256::hash(bytesOf(bytes))) {
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    return out;
}

// Builds a ticket that fits the given content exactly, with its length and hash. Tests get a
// mismatch by serving something else, not by altering the ticket.
AvatarDownloadTicket ticketFor(std::string_view content, std::string ticket = "tk-1-s3cret") {
    // Has to come before the return, where the text is moved out of the parameter.
    testing::SecretWatch::shared().watchTicket(ticket);
    return {std::move(ticket), 1.7e9, static_cast<std::int64_t>(content.size()), hexSha256(content)};
}

TEST_F(FriendsClientTest, PackIdsAndTicketsAreCheckedAndEscapedBeforeTheyReachAPath) {
    auto c = client();
    // Refused are an empty id, slashes, a space, 33 characters and a letter outside ASCII.
    // Letters, digits, underscore and hyphen pass, as pack_1-A does in the request table above.
    for (const std::string& bad : {std::string(), std::string("../x"), std::string("a/b"), std::string("pack id"),
                                   std::string(33, 'a'), std::string("é")}) {
        Captured<AvatarDownloadTicket> result;
        c.requestAvatarDownloadTicket(bad, "mac.aar", result.completion());
        loop.runPending();
        EXPECT_EQ(result.error(), ServerCallError{FriendsError::badPayload()}) << bad;
    }
    // Escaping leaves dots as they are, so a ticket of . or .. would still act as a path segment
    // that URL handling resolves away, and an empty one would leave no segment. These are refused
    // outright.
    for (const char* bad : {"", ".", ".."}) {
        Captured<std::string> result;
        c.downloadAvatarPack(ticketFor("x", bad), result.completion());
        loop.runPending();
        EXPECT_EQ(result.error(), ServerCallError{FriendsError::badPayload()}) << bad;
    }
    EXPECT_EQ(http.requestCount(), 0u);

    // Any other ticket is escaped as a single segment: / becomes %2F, ? becomes %3F and # becomes
    // %23, so none of them can start a new segment, a query or a fragment. The dots inside stay.
    c.downloadAvatarPack(ticketFor("x", "a/../b?c#d"), [](auto) {});
    EXPECT_EQ(http.lastRequest().url, "https://api.example.test/v1/avatar/download/a%2F..%2Fb%3Fc%23d");
}

TEST_F(FriendsClientTest, MemoryDownloadIsUnsignedAndMustMatchTheTicket) {
    auto c = client();
    const std::string content = R"({"packId":"p1"})";
    Captured<std::string> good;
    c.downloadAvatarPack(ticketFor(content), good.completion());
    const HttpRequest& request = http.lastRequest();
    EXPECT_TRUE(request.headers.empty());
    EXPECT_FALSE(request.body.has_value());
    // Longer than the 15 s of an ordinary call; a download to a file gets 300 s.
    EXPECT_EQ(request.timeoutSeconds, 60);
    EXPECT_EQ(request.redirects, HttpRedirects::follow);  // unsigned: a redirect carries nothing of ours
    EXPECT_EQ(request.url, "https://api.example.test/v1/avatar/download/tk-1-s3cret");
    answer(200, content);
    EXPECT_EQ(good.result->value(), content);

    // The first body is one byte too long. The second has the right length but different contents,
    // so only the hash can tell it apart.
    for (const std::string& served : {content + " ", std::string(R"({"packId":"p2"})")}) {
        Captured<std::string> bad;
        c.downloadAvatarPack(ticketFor(content), bad.completion());
        answer(200, served);
        EXPECT_EQ(bad.error(), ServerCallError{FriendsError::badPayload()});
    }
    Captured<std::string> missing;
    c.downloadAvatarPack(ticketFor(content), missing.completion());
    // Downloads do not pass on the server's own code: no_such_ticket is replaced by
    // download_failed and only the status is kept.
    answer(404, R"({"error":"no_such_ticket"})");
    EXPECT_EQ(missing.error(), ServerCallError{FriendsError::server(404, "download_failed")});
}

TEST_F(FriendsClientTest, FileDownloadVerifiesThenReplacesTheDestination) {
    auto c = client();
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "avatar-dl-test";
    // Clears what an earlier run may have left. The folders above the destination do not exist
    // either, so the download has to create them.
    std::filesystem::remove_all(folder);
    const auto destination = folder / "mac-avatar-1" / "mac.aar";
    const std::string archive(5000, 'z');

    Captured<void> first;
    c.downloadAvatarPackToFile(ticketFor(archive), destination, first.completion());
    EXPECT_TRUE(http.exchange(http.requestCount() - 1).isDownload);
    EXPECT_EQ(http.lastRequest().timeoutSeconds, 300);
    answer(200, archive);
    ASSERT_TRUE(first.result->has_value()) << describe(first.error());
    EXPECT_EQ(std::filesystem::file_size(destination), archive.size());

    // A shorter file for the same destination: the size has to fall from 5000 to 10, which shows
    // that the old archive was replaced and not written over in part.
    const std::string newer(10, 'n');
    Captured<void> second;
    c.downloadAvatarPackToFile(ticketFor(newer), destination, second.completion());
    answer(200, newer);
    ASSERT_TRUE(second.result->has_value());
    EXPECT_EQ(std::filesystem::file_size(destination), newer.size());

    // The first pair has the right bytes under a failing status, the second a good status with
    // wrong bytes. Those are also 10 long, so the length check alone would let them through.
    for (const auto& [status, served] : std::vector<std::pair<int, std::string>>{{500, newer}, {200, "tampered!!"}}) {
        Captured<void> failed;
        c.downloadAvatarPackToFile(ticketFor(newer), destination, failed.completion());
        answer(status, served);
        EXPECT_EQ(failed.error(), status == 500 ? ServerCallError{FriendsError::server(500, "download_failed")}
                                                : ServerCallError{FriendsError::badPayload()});
        // After either failure the destination still has the size of the last good download.
        EXPECT_EQ(std::filesystem::file_size(destination), newer.size());
    }
    // Covers the two successful downloads as well as the two failed ones: no temporary file of the
    // transport may stay behind.
    for (const auto& file : http.downloadFiles()) EXPECT_FALSE(std::filesystem::exists(file)) << file;
}

TEST_F(FriendsClientTest, ListsAreDecodedByTheCallersDecoder) {
    auto c = client();
    Captured<std::size_t> packs;
    FriendsClient::BodyDecoder<std::size_t> countPacks = [](std::string_view body) -> std::expected<std::size_t, JsonDecodeError> {
        // With exceptions turned off, unreadable text gives a discarded value, which is not an
        // object and so ends in the error below instead of a throw.
        auto parsed = json::parse(body, nullptr, false);
        if (!parsed.is_object() || !parsed.contains("packs")) return std::unexpected(JsonDecodeError{"no packs"});
        return parsed["packs"].size();
    };
    c.listAvatarPacks(countPacks, packs.completion());
    EXPECT_EQ(http.lastRequest().url, "https://api.example.test/v1/avatar/packs");
    EXPECT_TRUE(signedByFixedIdentity(http.lastRequest(), "/v1/avatar/packs"));
    answer(200, R"({"packs":[{},{}]})");
    EXPECT_EQ(packs.result->value(), 2u);

    Captured<std::size_t> orders;
    c.listAvatarOrders(countPacks, orders.completion());
    EXPECT_EQ(http.lastRequest().url, "https://api.example.test/v1/avatar/orders");
    // The status is judged before the body is decoded, so the caller gets the server's code and
    // not the decoder's complaint about missing packs.
    answer(404, R"({"error":"no_orders"})");
    EXPECT_EQ(orders.error(), ServerCallError{FriendsError::server(404, "no_orders")});

    Captured<AvatarDownloadTicket> ticket;
    c.requestAvatarDownloadTicket("p1", "pack.json", ticket.completion());
    // The answer has the ticket, its expiry and its size but no hash. Since a download could not
    // be checked against such a ticket, decoding must fail.
    answer(200, R"({"ticket":"t","expiresAt":1.5,"bytes":3})");
    EXPECT_TRUE(std::holds_alternative<JsonDecodeError>(ticket.error()));
}

TEST_F(FriendsClientTest, NoSecretReachesTheLogOrAnErrorText) {
    // The log is shared between tests, so its length is noted first and only lines added from here
    // on are searched.
    const std::size_t firstLine = testing::SecretWatch::shared().logLineCount();
    const auto identity = testing::fixedIdentity();
    // The signing key is looked for in both Base64 alphabets, because a leak could use either
    // form.
    const std::string secrets[] = {Base64::encodeUrl(identity.signing.raw()), Base64::encode(identity.signing.raw()),
                                   Base64::encodeUrl(identity.box.raw())};
    auto c = client();
    std::vector<std::string> texts;
    // Even the 200 must end in an error, as {} is not a complete profile; each round can therefore
    // add an error text to the search.
    for (int status : {200, 401, 500}) {
        Captured<MyProfile> result;
        c.fetchMe(result.completion());
        texts.push_back(*http.lastRequest().header("Authorization"));  // a signature, never a key
        answer(status, "{}");
        texts.push_back(describe(result.error()));
    }
    std::string logged;
    for (const auto& line : testing::SecretWatch::shared().logLinesSince(firstLine)) logged += line + "\n";
    for (const auto& secret : secrets) {
        EXPECT_EQ(logged.find(secret), std::string::npos);
        for (const auto& text : texts) EXPECT_EQ(text.find(secret), std::string::npos);
    }
}

}  // namespace
}  // namespace nappaw
