// The client over real HTTP: Qt Network against the loopback server, which checks every
// signature with its own verification.
#include <gtest/gtest.h>

#include <QTcpServer>

#include <nlohmann/json.hpp>

#include "ClientTestSupport.hpp"
#include "ServerFixtures.hpp"
#include "crypto/Sha256.hpp"
#include "linux/QtHttpTransport.hpp"
#include "linux/QtRunLoop.hpp"
#include "support/LoopbackServer.hpp"

namespace nappaw {
namespace {

using nlohmann::json;
using testing::Captured;
using testing::LoopbackServer;
using Reply = LoopbackServer::Reply;

// Lowers every request's time-out so a time-out can be watched without a 15 s wait. Only
// a test whose server never answers uses it: every other answer gets the client's own 15 s.
class ShortTimeouts final : public HttpTransport {
public:
    // The cap is a ceiling, not a replacement: a request that already asks for less keeps its own
    // value, while one asking for 15 s under a cap of 0.5 goes out with 0.5. The wrapped transport
    // is held by reference, so it has to outlive this object.
    ShortTimeouts(HttpTransport& inner, double capSeconds) : inner_(inner), cap_(capSeconds) {}
    HttpTaskHandle send(HttpRequest request, Completion completion) override {
        request.timeoutSeconds = std::min(request.timeoutSeconds, cap_);
        return inner_.send(std::move(request), std::move(completion));
    }
    HttpTaskHandle download(HttpRequest request, DownloadCompletion completion) override {
        request.timeoutSeconds = std::min(request.timeoutSeconds, cap_);
        return inner_.download(std::move(request), std::move(completion));
    }

private:
    HttpTransport& inner_;
    double cap_;
};

// One profile answers both GET and PUT of /v1/me. Finding the id "acct" in a result therefore
// shows that the reply body was decoded, not that an update took effect.
constexpr const char* kProfile =
    R"({"id":"acct","nickname":"n","skin":"s","boxKey":"k","quietUntil":0,"hasPhoneToken":false,"hasWatchToken":true})";

// Each test gets its own server, transport and key pair, so request counts start at zero. The
// transport is built on the run loop, which is declared before it and so is destroyed after it.
class LoopbackClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt's event loop and network classes need an application object, so this comes before
        // anything else is built.
        testing::ensureQtApplication();
        runLoop = std::make_unique<QtRunLoop>();
        transport = std::make_unique<QtHttpTransport>(*runLoop);
        server = std::make_unique<LoopbackServer>();
        // The server accepts signatures only from keys it has been told of; without this line the
        // account's own requests would be recorded as having invalid signatures.
        server->trustKey(identity.signing.rawPublicKey());
    }

    // The configured URL carries a path on purpose. Requests still arrive at targets such as
    // /v1/inbox?after=42, so only the origin of the base URL is used.
    FriendsClient client(PelkoAuthSigner signer) {
        return FriendsClient(FriendsConfig{ServerURL::parse(server->baseURL() + "/ignored/base"), "production"},
                             std::move(signer), *transport, *runLoop);
    }
    FriendsClient client() { return client(PelkoAuthSigner::account(identity)); }

    template <class T>
    void wait(const Captured<T>& captured) {
        // Replies arrive through Qt's event loop, so the test has to keep running it until the
        // completion has been called; blocking the thread instead would stop the transport as
        // well.
        ASSERT_TRUE(testing::runEventLoopUntil([&] { return captured.done(); })) << "no completion";
    }

    FriendsIdentity identity = testing::freshIdentity();
    std::unique_ptr<QtRunLoop> runLoop;
    std::unique_ptr<QtHttpTransport> transport;
    std::unique_ptr<LoopbackServer> server;
};

TEST_F(LoopbackClientTest, EverySignedRequestVerifiesAtTheServer) {
    server->on("GET", "/v1/me", Reply::json(200, kProfile));
    server->on("PUT", "/v1/me", Reply::json(200, kProfile));
    server->on("GET", "/v1/inbox", Reply::json(200, R"({"messages":[],"next":9})"));
    server->on("POST", "/v1/inbox/ack", Reply::json(204, ""));
    server->on("POST", "/v1/identities", Reply::json(200, R"({"id":"new-acct"})"));
    auto c = client();

    Captured<MyProfile> me;
    c.fetchMe(me.completion());
    wait(me);
    EXPECT_EQ(me.result->value().id, "acct");

    Captured<MyProfile> updated;
    FriendsClient::ProfileUpdate update;
    update.nickname = "昵称";
    update.quietUntil = 5;
    // Only the fields that were set may travel: the skin was left alone and must not show up in
    // the body. Both sides are compared as parsed JSON, so key order and the escaping of the
    // Chinese text do not matter.
    c.updateProfile(update, updated.completion());
    wait(updated);
    EXPECT_EQ(json::parse(server->lastRequest().body), json::parse(R"({"nickname":"昵称","quietUntil":5})"));

    Captured<InboxPage> page;
    // The 42 goes out as the after cursor, and the 9 that comes back as next is what the
    // acknowledgement below passes on.
    c.fetchInbox(42, page.completion());
    wait(page);
    EXPECT_EQ(server->lastRequest().target, "/v1/inbox?after=42");
    EXPECT_EQ(page.result->value().next, 9);

    Captured<void> ack;
    c.acknowledgeInbox(9, ack.completion());
    wait(ack);
    // A 204 has no body to decode, and for a call without a result that counts as success.
    EXPECT_TRUE(ack.result->has_value());

    // A new account signs its own registration with the key it registers.
    const auto newcomer = testing::freshIdentity();
    Captured<std::string> registered;
    // The fixture never calls trustKey for this key, yet the loop below demands a valid signature
    // for this request too.
    client(PelkoAuthSigner::account(newcomer)).registerIdentity("n", "s", "咪", registered.completion());
    wait(registered);
    EXPECT_EQ(registered.result->value(), "new-acct");

    // One request for each of the five calls, with no repeats. This is an ASSERT because the
    // checks after the loop index into the list.
    ASSERT_EQ(server->requestCount(), 5u);
    for (const auto& request : server->requests()) {
        EXPECT_TRUE(request.signatureValid) << request.method << " " << request.target;
        EXPECT_EQ(request.scheme, "Pelko-Sig");
    }
    EXPECT_EQ(server->requests()[0].keyID, LoopbackServer::keyIDOf(identity.signing.rawPublicKey()));
    // The GET has no body and so names no content type; the PUT after it sends JSON and must say
    // so.
    EXPECT_FALSE(server->requests()[0].header("content-type").has_value());
    EXPECT_EQ(server->requests()[1].header("content-type"), "application/json");
}

TEST_F(LoopbackClientTest, DeviceSignaturesAndForgeriesAreToldApart) {
    server->on("GET", "/v1/fish", Reply::json(200, "{}"));
    const PelkoDeviceKey device{testing::freshSigningKey(), "dev-1", std::string("acct")};
    // A device signs with its own key, not the account's, so the server must be told of it
    // separately. The scheme name then tells the two kinds of signature apart.
    server->trustKey(device.signing.rawPublicKey());
    Captured<FishStateResponse> state;
    client(PelkoAuthSigner::device(device)).fetchFishState(true, state.completion());
    wait(state);
    ASSERT_TRUE(state.result->has_value());
    EXPECT_EQ(server->lastRequest().target, "/v1/fish?settle=1");
    EXPECT_EQ(server->lastRequest().scheme, "Pelko-Dev");
    EXPECT_TRUE(server->lastRequest().signatureValid);

    // A key the server does not know cannot pass.
    Captured<FishStateResponse> stranger;
    client(PelkoAuthSigner::account(testing::freshIdentity())).fetchFishState(false, stranger.completion());
    wait(stranger);
    // The verdict is read from the request the server recorded, not from the client's result, so
    // the test does not depend on how the server answers a bad signature.
    EXPECT_FALSE(server->lastRequest().signatureValid);
}

// The expected value holds either a body or an error, so a single comparison covers both successes
// and failures.
struct EndToEndCase {
    std::string name;
    Reply reply;
    ServerResult<std::string> expected;
};

TEST_F(LoopbackClientTest, AnswersAndFailuresMapEndToEnd) {
    // A success hands back the raw body. A failure status takes its code from the "error" member
    // of the envelope and ignores other members such as retry; with an empty or HTML body the code
    // becomes "unknown". A connection that breaks is a transport failure even when, as in the
    // truncated case, the status was already 200.
    const std::vector<EndToEndCase> cases{
        {"2xx", Reply::json(200, R"({"ok":1})"), std::string(R"({"ok":1})")},
        {"204", Reply::json(204, ""), std::string()},
        {"4xx envelope", Reply::json(401, R"({"error":"unauthorized"})"),
         std::unexpected(FriendsError::server(401, "unauthorized"))},
        {"5xx envelope", Reply::json(503, R"({"error":"maintenance","retry":3})"),
         std::unexpected(FriendsError::server(503, "maintenance"))},
        {"4xx bare", Reply::json(404, ""), std::unexpected(FriendsError::server(404, "unknown"))},
        {"5xx html", Reply{500, "<html>boom</html>", "text/html"}, std::unexpected(FriendsError::server(500, "unknown"))},
        {"delayed", Reply{200, "late", "text/plain", 150}, std::string("late")},
        {"truncated", Reply{200, std::string(4000, 'x'), "text/plain", 0, Reply::Mode::truncatedBody},
         std::unexpected(FriendsError::transport())},
        {"closed", Reply{200, "", "", 0, Reply::Mode::closeAtOnce}, std::unexpected(FriendsError::transport())},
    };
    auto c = client();
    for (const auto& testCase : cases) {
        // Registering the same route again replaces its earlier reply, which lets one client and
        // one path serve every case.
        server->on("GET", "/v1/probe", testCase.reply);
        Captured<std::string> result;
        c.send("GET", "/v1/probe", result.completion());
        wait(result);
        EXPECT_EQ(*result.result, testCase.expected) << testCase.name;
    }
}

TEST_F(LoopbackClientTest, ASilentServerIsATransportFailureAtTheTimeOut) {
    server->on("GET", "/v1/probe", Reply{200, "", "", 0, Reply::Mode::never});
    // This wraps the fixture's real transport, so the time-out is still Qt's own and only its
    // length changes.
    ShortTimeouts shortTimeouts(*transport, 0.5);
    Captured<std::string> result;
    FriendsClient(FriendsConfig{ServerURL::parse(server->baseURL()), "production"}, PelkoAuthSigner::account(identity),
                  shortTimeouts, *runLoop)
        .send("GET", "/v1/probe", result.completion());
    wait(result);
    EXPECT_EQ(*result.result, ServerResult<std::string>(std::unexpected(FriendsError::transport())));
    // A single request shows that the client does not try again by itself after a time-out.
    EXPECT_EQ(server->requestCount(), 1u);
}

// A 302 to another origin would carry the signature there, to be replayed within the
// clock-skew window: the signed request ends with the 3xx and the other host hears nothing.
TEST_F(LoopbackClientTest, SignedRequestsNeverFollowARedirect) {
    // A second server listens on its own port, which makes it a different origin.
    LoopbackServer elsewhere;
    elsewhere.on("GET", "/v1/me", Reply::json(200, kProfile));
    for (int status : {301, 302, 307}) {
        Reply redirect = Reply::json(status, "");
        // The target would answer with a valid profile, so a followed redirect would show up as a
        // success in the check below as well as in the other server's count.
        redirect.headers = {{"Location", elsewhere.baseURL() + "/v1/me"}};
        server->on("GET", "/v1/me", redirect);
        Captured<MyProfile> me;
        // The client is a temporary that is gone by the time the answer arrives; a call under way
        // must not depend on it.
        client().fetchMe(me.completion());
        wait(me);
        ASSERT_FALSE(me.result->has_value()) << status << " was followed";
        EXPECT_EQ(me.error(), ServerCallError{FriendsError::server(status, "unknown")}) << status;
    }
    EXPECT_EQ(server->requestCount(), 3u);
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

TEST_F(LoopbackClientTest, NonJsonSuccessBodyIsTheDecodersError) {
    // The status is a success, so the failure arises only in decoding. It must reach the caller as
    // a JsonDecodeError and not be folded into a FriendsError.
    server->on("GET", "/v1/me", Reply{200, "not json at all", "text/plain"});
    Captured<MyProfile> me;
    client().fetchMe(me.completion());
    wait(me);
    EXPECT_TRUE(std::holds_alternative<JsonDecodeError>(me.error()));
}

TEST_F(LoopbackClientTest, CancellationIsNotATransportFailure) {
    server->on("GET", "/v1/me", Reply{200, kProfile, "application/json", 0, Reply::Mode::never});
    Captured<MyProfile> me;
    const ServerCall call = client().fetchMe(me.completion());
    // Waiting for the server to see the request makes sure the cancel hits a call in flight. As
    // the server never answers, no reply can race with it.
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return server->requestCount() == 1; }));
    call.cancel();
    // A cancelled call still runs its completion; without that this wait would fail.
    wait(me);
    EXPECT_TRUE(isCancellation(me.error()));
}

TEST_F(LoopbackClientTest, RefusedConnectionIsATransportFailure) {
    QTcpServer probe;
    // Port 0 lets the system pick a free port. Closing the listener again leaves a port where
    // nothing answers, so the connection is refused.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const auto port = probe.serverPort();
    probe.close();
    Captured<MyProfile> me;
    FriendsClient(FriendsConfig{ServerURL::parse("http://127.0.0.1:" + std::to_string(port)), "production"},
                  PelkoAuthSigner::account(identity), *transport, *runLoop)
        .fetchMe(me.completion());
    wait(me);
    EXPECT_EQ(me.error(), ServerCallError{FriendsError::transport()});
}

TEST_F(LoopbackClientTest, UnconfiguredClientNeverTouchesTheNetwork) {
    Captured<MyProfile> me;
    FriendsClient(FriendsConfig{std::nullopt, "production"}, PelkoAuthSigner::account(identity), *transport, *runLoop)
        .fetchMe(me.completion());
    // The completion runs even though no request is made, so callers need no separate path for a
    // missing server URL.
    wait(me);
    EXPECT_EQ(me.error(), ServerCallError{FriendsError::notConfigured()});
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(LoopbackClientTest, PackFileDownloadIsUnsignedVerifiedAndPlaced) {
    const std::string archive(300'000, 'a');
    std::string digest;
    // Writes the digest as lower-case hex, high half of the byte first: 0xAF gives 10 and then 15,
    // so "af".
    for (auto b : Sha256::hash(bytesOf(archive))) {
        static constexpr char kHex[] = "0123456789abcdef";
        digest += kHex[b >> 4];
        digest += kHex[b & 0xF];
    }
    // The plus sign in the ticket has to be escaped as %2B in the path, or this route would not
    // match.
    server->on("GET", "/v1/avatar/download/t%2B1-ticket", Reply{200, archive, "application/octet-stream"});
    const auto destination = std::filesystem::path(::testing::TempDir()) / "loopback-pack" / "mac-avatar-x" / "mac.aar";
    // Two steps up is the loopback-pack directory. Removing it clears earlier runs and means the
    // download has to create the missing directories itself.
    std::filesystem::remove_all(destination.parent_path().parent_path());

    Captured<void> placed;
    client().downloadAvatarPackToFile({"t+1-ticket", 0, static_cast<std::int64_t>(archive.size()), digest}, destination,
                                      placed.completion());
    wait(placed);
    ASSERT_TRUE(placed.result->has_value()) << describe(placed.error());
    EXPECT_EQ(std::filesystem::file_size(destination), archive.size());
    EXPECT_FALSE(server->lastRequest().hasAuthorization);

    Captured<void> mismatch;
    // The size is right and only the digest differs, so it must be the hash check that rejects the
    // file. Nothing may be left at the destination afterwards.
    client().downloadAvatarPackToFile({"t+1-ticket", 0, static_cast<std::int64_t>(archive.size()), std::string(64, '0')},
                                      destination.parent_path() / "other.aar", mismatch.completion());
    wait(mismatch);
    EXPECT_EQ(mismatch.error(), ServerCallError{FriendsError::badPayload()});
    EXPECT_FALSE(std::filesystem::exists(destination.parent_path() / "other.aar"));
}

}  // namespace
}  // namespace nappaw
