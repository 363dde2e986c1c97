// The Qt Network transport against the loopback server: size limits on answers kept in
// memory and in files, and what each redirect rule does.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "linux/QtHttpTransport.hpp"
#include "linux/QtRunLoop.hpp"
#include "support/LoopbackServer.hpp"
#include "support/SecretWatch.hpp"

namespace nappaw {
namespace {

using testing::LoopbackServer;
using Reply = LoopbackServer::Reply;

// One request through send() or download(), reduced to what both report.
struct Outcome {
    // The size is body.size() for a send and the file's size on disk for a download, so one
    // assertion serves both ways.
    std::expected<std::pair<int, std::size_t>, HttpFailure> result;  // status and body size
};

// The test parameter: each TEST_P below runs once per way, and fetch() and productionLimit()
// branch on it.
enum class Way { send, download };

std::string name(Way way) { return way == Way::send ? "send" : "download"; }
// GoogleTest finds this by argument-dependent lookup and prints "send" or "download" instead of
// the enum's raw value.
void PrintTo(Way way, std::ostream* os) { *os << name(way); }

class QtHttpTransportTest : public ::testing::TestWithParam<Way> {
protected:
    // Before the members: the loopback server needs the application's event dispatcher.
    static void SetUpTestSuite() { testing::ensureQtApplication(); }

    // Starts the request the way the parameter says and runs the event loop until the completion
    // has filled the outcome. An empty optional means that no completion came, which is why the
    // callers assert has_value() before they look inside.
    std::optional<Outcome> fetch(QtHttpTransport& transport, HttpRequest request) {
        std::optional<Outcome> outcome;
        // Both ways end here on failure. The description also goes to the program's secret watch,
        // so a transport error that quotes a watched secret is noticed.
        auto failed = [&](const HttpFailure& failure) {
            testing::SecretWatch::shared().text("transport failure", failure.description);
            outcome = Outcome{std::unexpected(failure)};
        };
        if (GetParam() == Way::send) {
            transport.send(std::move(request), [&](std::expected<HttpResponse, HttpFailure> answer) {
                if (!answer) return failed(answer.error());
                outcome = Outcome{std::pair{answer->status, answer->body.size()}};
            });
        } else {
            transport.download(std::move(request), [&](std::expected<HttpDownload, HttpFailure> answer) {
                if (!answer) return failed(answer.error());
                std::error_code error;
                // The size has to be read before the file is removed. The error_code overloads
                // don't throw inside the completion; if the file can't be read, the size becomes
                // the largest value and fails the comparison in the test.
                const auto size = std::filesystem::file_size(answer->file, error);
                std::filesystem::remove(answer->file, error);
                outcome = Outcome{std::pair{answer->status, static_cast<std::size_t>(size)}};
            });
        }
        // Ten seconds: far beyond any answer here, so only a missing completion runs out.
        EXPECT_TRUE(testing::runEventLoopUntil([&] { return outcome.has_value(); }, 10'000)) << "no completion";
        // The check above is an EXPECT because GoogleTest's fatal ASSERT needs a function that
        // returns void; stopping is left to the caller.
        return outcome;
    }

    // The default time-out of 30 seconds is longer than fetch() waits, so a test that wants to see
    // the request's own time-out must pass a shorter one.
    HttpRequest get(const std::string& path, double timeoutSeconds = 30) const {
        HttpRequest request;
        request.url = server.baseURL() + path;
        request.timeoutSeconds = timeoutSeconds;
        return request;
    }

    std::size_t productionLimit() const {
        return GetParam() == Way::send ? QtHttpTransport::maxMemoryBodyBytes : QtHttpTransport::maxDownloadBytes;
    }

    // Outlives the transports, which are locals of the test bodies and hold on to this loop.
    QtRunLoop runLoop;
    LoopbackServer server;
};

TEST(QtHttpTransportLimits, AreTheStatedOnes) {
    // 64 << 20 is 67,108,864 bytes and 2 << 30 is 2,147,483,648. The size_t operand matters for
    // the second, which doesn't fit a 32-bit int.
    EXPECT_EQ(QtHttpTransport::maxMemoryBodyBytes, std::size_t{64} << 20);
    EXPECT_EQ(QtHttpTransport::maxDownloadBytes, std::size_t{2} << 30);
    // Default limits must equal the constants, because the tests that use productionLimit() build
    // their transport without passing any.
    EXPECT_EQ(QtHttpTransport::Limits{}.memoryBodyBytes, QtHttpTransport::maxMemoryBodyBytes);
    EXPECT_EQ(QtHttpTransport::Limits{}.downloadBytes, QtHttpTransport::maxDownloadBytes);
}

// The production limit, through the announced length: nothing that large is ever sent.
TEST_P(QtHttpTransportTest, AnAnswerAnnouncedOverTheLimitFailsAtOnce) {
    QtHttpTransport transport(runLoop);
    Reply reply{200, "first bytes", "application/octet-stream"};
    // One byte too many: 67,108,865 for a send and 2,147,483,649 for a download, while the body
    // holds just 11 bytes.
    reply.announcedLength = productionLimit() + 1;
    server.on("GET", "/big", reply);
    const auto outcome = fetch(transport, get("/big"));
    ASSERT_TRUE(outcome.has_value());
    ASSERT_FALSE(outcome->result.has_value());
    // Compares kind and description together, so a change to the wording has to be made here too.
    EXPECT_EQ(outcome->result.error(), (HttpFailure{HttpFailure::Kind::other, "answer too large"}));
}

// Right at the limit the answer is let in: this one then stalls and meets its time-out.
TEST_P(QtHttpTransportTest, AnAnswerAnnouncedAtTheLimitIsLetIn) {
    QtHttpTransport transport(runLoop);
    Reply reply{200, "first bytes", "application/octet-stream"};
    reply.announcedLength = productionLimit();
    server.on("GET", "/big", reply);
    // Half a second ends well inside fetch()'s wait; with the default, fetch() would give up first
    // and return an empty outcome.
    const auto outcome = fetch(transport, get("/big", 0.5));
    ASSERT_TRUE(outcome.has_value());
    ASSERT_FALSE(outcome->result.has_value());
    // A time-out instead of "answer too large" is the proof that the announced length passed the
    // check.
    EXPECT_EQ(outcome->result.error().kind, HttpFailure::Kind::timedOut);
}

// With no length announced the received bytes are counted; a small limit shows it cheaply.
TEST_P(QtHttpTransportTest, AnAnswerStreamedPastTheLimitFails) {
    constexpr std::size_t kLimit = 1 << 20;
    // Both limits are set to 1,048,576 bytes because the same body runs for sends and downloads.
    QtHttpTransport transport(runLoop, {kLimit, kLimit});
    server.on("GET", "/exact", Reply{200, std::string(kLimit, 'a'), "application/octet-stream", 0, Reply::Mode::chunked});
    // 1,048,577 bytes, one more than allowed; together with /exact it pins the comparison to the
    // byte.
    server.on("GET", "/over", Reply{200, std::string(kLimit + 1, 'a'), "application/octet-stream", 0, Reply::Mode::chunked});

    const auto exact = fetch(transport, get("/exact"));
    ASSERT_TRUE(exact.has_value());
    ASSERT_TRUE(exact->result.has_value()) << exact->result.error().description;
    EXPECT_EQ(exact->result->second, kLimit);

    const auto over = fetch(transport, get("/over"));
    ASSERT_TRUE(over.has_value());
    ASSERT_FALSE(over->result.has_value());
    EXPECT_EQ(over->result.error(), (HttpFailure{HttpFailure::Kind::other, "answer too large"}));
}

TEST_P(QtHttpTransportTest, RedirectsAreFollowedOrAnsweredAsTheRequestSays) {
    QtHttpTransport transport(runLoop);
    // A second server with its own request count, so a followed redirect can be told from one that
    // was merely reported.
    LoopbackServer elsewhere;
    elsewhere.on("GET", "/there", Reply{200, "moved body", "text/plain"});
    Reply redirect = Reply::json(302, "");
    redirect.headers = {{"Location", elsewhere.baseURL() + "/there"}};
    server.on("GET", "/here", redirect);

    HttpRequest answered = get("/here");
    answered.redirects = HttpRedirects::answer;
    const auto kept = fetch(transport, answered);
    ASSERT_TRUE(kept.has_value());
    ASSERT_TRUE(kept->result.has_value()) << kept->result.error().description;
    EXPECT_EQ(kept->result->first, 302);
    // The status alone wouldn't show that the target was left alone; the count does.
    EXPECT_EQ(elsewhere.requestCount(), 0u);

    // get() leaves the redirect rule at its default, so this also pins that following is the
    // default.
    const auto followed = fetch(transport, get("/here"));
    ASSERT_TRUE(followed.has_value());
    ASSERT_TRUE(followed->result.has_value()) << followed->result.error().description;
    EXPECT_EQ(followed->result->first, 200);
    EXPECT_EQ(followed->result->second, std::string("moved body").size());
    // One and not two: the answered redirect before it added nothing.
    EXPECT_EQ(elsewhere.requestCount(), 1u);
}

// The name becomes the suffix of each test, such as ".../send".
INSTANTIATE_TEST_SUITE_P(Ways, QtHttpTransportTest, ::testing::Values(Way::send, Way::download),
                         [](const auto& info) { return name(info.param); });

}  // namespace
}  // namespace nappaw
