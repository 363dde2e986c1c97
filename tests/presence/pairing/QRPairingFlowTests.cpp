// The QR sheet's flow in virtual time: the link it offers, the claim polling with its
// pauses, expiry, success and its delayed close, a refused key store, and stopping.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "crypto/Base64.hpp"
#include "platform/fake/FakeHostName.hpp"
#include "platform/fake/FakeHttpTransport.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "presence/view/MacQRPairingFlow.hpp"

namespace nappaw {
namespace {

// Drives the pairing flow against fakes on a clock that moves when a test advances it. A test
// queues relay answers, starts the flow, advances the loop and then compares the request count,
// the flow's observable values and what the callbacks recorded. Answers are taken from the queue
// in order, and an empty queue answers 404, which keeps the flow polling. The flow is the last
// member because its initialiser calls services(), which hands out the loop, the transport and the
// host name declared above it.
class QRPairingFlowTest : public ::testing::Test {
protected:
    QRPairingFlowTest() {
        // Unclaimed until a test says otherwise.
        http.setResponder([this](const HttpRequest&) -> std::optional<FakeHttpTransport::Answer> {
            // An empty queue means "not claimed yet", so a test queues just the answers that
            // differ from 404.
            if (answers.empty()) return HttpResponse{404, {}, R"({"error":"not_found"})"};
            // The front answer is removed as it is served, so it covers a single request and the
            // next poll falls back to 404.
            auto next = answers.front();
            answers.erase(answers.begin());
            return next;
        });
    }

    // Runs inside flow's initialiser, so it may use only members declared before flow. The lambdas
    // capture the fixture and write to its recording members.
    MacQRPairingFlow::Services services() {
        return MacQRPairingFlow::Services{
            .runLoop = loop,
            .http = http,
            .hostName = hostName,
            .config = FriendsConfig{ServerURL::parse("https://relay.example.test/"), "production"},
            .localDevice = [] { return QRPairingLocalDevice{"mac-device-1", "Registered Mac"}; },
            .adoptDeviceKey =
                [this](const PelkoDeviceKey& key, const std::string& owner) -> std::expected<void, FriendsError> {
                // Recorded before the refusal check, so a refused store leaves an entry here too.
                // The key is encoded as URL-safe Base64 to be comparable with the link's "k" item
                // as it stands.
                stored.emplace_back(Base64::encodeUrl(key.signing.rawPublicKey()), owner);
                storedDeviceIds.push_back(key.deviceID);
                if (refuseStore) return std::unexpected(FriendsError::keychain(-1));
                return {};
            },
            .finishPairing = [this] { ++activations; },
            .playCue = [this](QRPairingCue cue) { cues.push_back(cue); }};
    }

    // Cuts one item out of the link's query, still percent-encoded. "c" must come first, after
    // "?", and the others follow "&". With "?c=AB&d=x", "c" starts at 3 and the next "&" is at 5,
    // giving "AB". For the last item find() returns npos, and substr() clamps the huge length to
    // the end of the link, giving "x".
    std::string linkValue(const std::string& item) const {
        const std::string link = flow.link().value().value_or("");
        const std::string needle = (item == "c" ? "?" : "&") + item + "=";
        const std::size_t at = link.find(needle);
        if (at == std::string::npos) return "<missing>";
        const std::size_t start = at + needle.size();
        return link.substr(start, link.find('&', start) - start);
    }
    // The owner is pasted into the JSON unescaped, so it must hold no quotes or backslashes. The
    // answer's device id differs from the local "mac-device-1", which lets a test tell which of
    // the two was stored.
    void claimNext(std::string owner = "acct-7") {
        answers.push_back(HttpResponse{200, {}, R"({"owner":")" + owner + R"(","deviceId":"relay-id"})"});
    }

    // Members are built in this order and destroyed in reverse: the transport needs the loop, and
    // the flow goes away before the fakes and counters its callbacks reach.
    ManualRunLoop loop;
    FakeHttpTransport http{loop};
    FakeHostName hostName{std::string("Lena 的工作站")};
    std::vector<FakeHttpTransport::Answer> answers;
    std::vector<std::pair<std::string, std::string>> stored;  // public key, owner
    std::vector<std::string> storedDeviceIds;
    bool refuseStore = false;
    int activations = 0;
    int dismissals = 0;
    int fallbacks = 0;
    std::vector<QRPairingCue> cues;
    MacQRPairingFlow flow{services(), [this] { ++dismissals; }, [this] {
                              // The sheet is gone before the clipboard is read.
                              EXPECT_EQ(dismissals, 1);
                              ++fallbacks;
                          }};
};

TEST_F(QRPairingFlowTest, OffersALinkWithTheHostNameAndPollsAtOnce) {
    EXPECT_EQ(flow.statusText().value(), "等待 iPhone 扫码…");
    // No code exists before startPairing().
    EXPECT_EQ(flow.link().value(), std::nullopt);
    flow.startPairing();
    ASSERT_TRUE(flow.link().value().has_value());
    EXPECT_TRUE(flow.link().value()->starts_with("pelko-pair://v2/join?c="));
    EXPECT_EQ(linkValue("d"), "mac-device-1");
    EXPECT_EQ(linkValue("t"), "mac");
    // The name travels as percent-encoded UTF-8: the space is %20 and each of the four Chinese
    // characters takes three bytes.
    EXPECT_EQ(linkValue("n"), "Lena%20%E7%9A%84%E5%B7%A5%E4%BD%9C%E7%AB%99");
    // The loop has not been advanced, so the first poll is sent by startPairing() itself and not
    // by a timer.
    ASSERT_EQ(http.requestCount(), 1u);
    EXPECT_EQ(http.lastRequest().url, "https://relay.example.test/v1/devices/links/" + linkValue("c"));
}

TEST_F(QRPairingFlowTest, WithoutAHostNameTheLinkCarriesTheRegisteredName) {
    // Changed after the flow was built, so this also checks that the name is read no earlier than
    // startPairing().
    hostName.set(std::nullopt);
    flow.startPairing();
    EXPECT_EQ(linkValue("n"), "Registered%20Mac");
}

TEST_F(QRPairingFlowTest, ACodeNobodyScansExpiresAfter300Seconds) {
    flow.startPairing();
    loop.advance(299);
    EXPECT_FALSE(flow.isExpired().value());
    EXPECT_EQ(http.requestCount(), 150u);  // at 0, 2, ..., 298
    // The poll that would fall due at 300 gives way to expiry, so the count below stays at 150.
    loop.advance(1);
    EXPECT_TRUE(flow.isExpired().value());
    EXPECT_EQ(flow.statusText().value(), "二维码已过期，点上面重新生成");
    loop.advance(60);
    EXPECT_EQ(http.requestCount(), 150u);
    // Expiry must leave neither a poll nor a clock behind.
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(QRPairingFlowTest, RateLimitPausesFifteenSecondsAndOfflineTwo) {
    answers.push_back(HttpResponse{429, {}, R"({"error":"rate_limited"})"});
    flow.startPairing();
    // Delivers the 429 without moving time, so the fifteen seconds are counted from 0.
    loop.runPending();
    EXPECT_EQ(flow.statusText().value(), "请求有点勤，稍等几秒再试…");
    loop.advance(14.9);
    EXPECT_EQ(http.requestCount(), 1u);
    // Queued during the pause, so the retry at 15.0 s takes it and starts the shorter offline
    // wait.
    answers.push_back(std::unexpected(HttpFailure{HttpFailure::Kind::connectionFailed, "down"}));
    loop.advance(0.1);
    EXPECT_EQ(http.requestCount(), 2u);
    EXPECT_EQ(flow.statusText().value(), "暂时连不上网络，正在重试…");
    loop.advance(1.9);
    EXPECT_EQ(http.requestCount(), 2u);
    loop.advance(0.1);
    EXPECT_EQ(http.requestCount(), 3u);
    // Recovering to 404 leaves the line as it was.
    EXPECT_EQ(flow.statusText().value(), "暂时连不上网络，正在重试…");
}

TEST_F(QRPairingFlowTest, AClaimStoresTheKeyWithItsOwnerAndClosesLater) {
    flow.startPairing();
    // Read while the code is on offer, to compare with the key handed to the store later.
    const std::string publicKey = linkValue("k");
    loop.advance(4);
    // The polls at 0, 2 and 4 s were answered 404, so the claim goes to the fourth one, at 6 s.
    claimNext();
    loop.advance(2);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], std::make_pair(publicKey, std::string("acct-7")));
    // The key keeps the local device id, although the claim's answer names "relay-id".
    EXPECT_EQ(storedDeviceIds[0], "mac-device-1");
    EXPECT_TRUE(flow.isPaired().value());
    EXPECT_EQ(flow.statusText().value(), "已连上手机小窝！");
    EXPECT_EQ(cues, std::vector<QRPairingCue>{QRPairingCue::drinkLogged});
    EXPECT_EQ(activations, 1);
    // The close is due 0.85 s after success: nothing at 0.84, one dismissal after the further
    // 0.01.
    loop.advance(0.84);
    EXPECT_EQ(dismissals, 0);
    loop.advance(0.01);
    EXPECT_EQ(dismissals, 1);
    loop.advance(30);
    EXPECT_EQ(http.requestCount(), 4u);
}

TEST_F(QRPairingFlowTest, ClosedBetweenSuccessAndTheCloseNothingMoreHappens) {
    claimNext();
    flow.startPairing();
    loop.runPending();
    ASSERT_TRUE(flow.isPaired().value());
    // Success has already set the delayed close going, so stopping must cancel that as well as the
    // polling.
    flow.stopPolling();
    loop.advance(5);
    EXPECT_EQ(dismissals, 0);
}

TEST_F(QRPairingFlowTest, ARefusedKeyStoreEndsAsExpiredWithItsLine) {
    // The claim itself succeeds here and the refusal comes from adoptDeviceKey. The flow must then
    // end without finishPairing, without another poll and without closing, so the sheet stays up
    // to show the reason.
    refuseStore = true;
    claimNext();
    flow.startPairing();
    loop.runPending();
    EXPECT_TRUE(flow.isExpired().value());
    EXPECT_FALSE(flow.isPaired().value());
    EXPECT_EQ(flow.statusText().value(), "本机密钥环保存失败，请重新生成二维码");
    EXPECT_EQ(activations, 0);
    loop.advance(60);
    EXPECT_EQ(http.requestCount(), 1u);
    EXPECT_EQ(dismissals, 0);
}

TEST_F(QRPairingFlowTest, RegeneratingMakesANewCodeAndKeyAndRestartsTheClock) {
    flow.startPairing();
    loop.advance(300);
    ASSERT_TRUE(flow.isExpired().value());
    const std::string oldCode = linkValue("c");
    const std::string oldKey = linkValue("k");
    flow.regenerate();
    // The tap is the sole cue so far, so expiry itself plays none.
    EXPECT_EQ(cues, std::vector<QRPairingCue>{QRPairingCue::bodyTap});
    EXPECT_FALSE(flow.isExpired().value());
    EXPECT_EQ(flow.statusText().value(), "等待 iPhone 扫码…");
    // Code and key must both change, so that nothing of the spent link is reused.
    EXPECT_NE(linkValue("c"), oldCode);
    EXPECT_NE(linkValue("k"), oldKey);
    // The new code gets its full 300 s: these 299 s end at 599 on the loop's clock, and the last
    // second brings expiry.
    loop.advance(299);
    EXPECT_FALSE(flow.isExpired().value());
    loop.advance(1);
    EXPECT_TRUE(flow.isExpired().value());
}

TEST_F(QRPairingFlowTest, RegeneratingWhilePollingLeavesOnePoll) {
    flow.startPairing();
    loop.advance(1);
    // Comes between two polls, while the old wait still has a second to run. Had it survived and
    // gone on polling at 2, 4, ..., 10 s, the count would be 12.
    flow.regenerate();
    loop.advance(10);
    // 1 at the start, then the new code at 0, 2, ..., 10 (the old poll's wait was dropped).
    EXPECT_EQ(http.requestCount(), 7u);
}

TEST_F(QRPairingFlowTest, StoppingWhileARequestIsUnderWayEndsWithoutExpiryOrClose) {
    http.setResponder([](const HttpRequest&) { return std::nullopt; });  // left pending
    flow.startPairing();
    flow.stopPolling();
    // The late 404 must not schedule another poll, and the 400 s that follow run past the 300 s
    // limit, so the expiry clock must have stopped too.
    http.respond(0, 404, R"({"error":"not_found"})");
    loop.advance(400);
    EXPECT_EQ(http.requestCount(), 1u);
    EXPECT_FALSE(flow.isExpired().value());
    EXPECT_EQ(dismissals, 0);
}

TEST_F(QRPairingFlowTest, AClaimArrivingAfterStoppingIsStillStoredButDoesNotClose) {
    http.setResponder([](const HttpRequest&) { return std::nullopt; });
    flow.startPairing();
    flow.stopPolling();
    // Stopping ends the polling and the close, but not the handling of an answer already on its
    // way: the key is stored and the flow counts as paired, yet no delayed close is started.
    http.respond(0, 200, R"({"owner":"acct-7","deviceId":"relay-id"})");
    loop.advance(5);
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_TRUE(flow.isPaired().value());
    EXPECT_EQ(dismissals, 0);
}

TEST_F(QRPairingFlowTest, ClipboardButtonStopsPollingClosesThenHandsOver) {
    flow.startPairing();
    // The fallback callback itself checks that one dismissal came before it, which fixes the order
    // of the two.
    flow.pairFromClipboard();
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(fallbacks, 1);
    EXPECT_EQ(cues, std::vector<QRPairingCue>{QRPairingCue::bodyTap});
    loop.advance(30);
    EXPECT_EQ(http.requestCount(), 1u);
}

TEST_F(QRPairingFlowTest, CloseButtonOnlyAsksToClose) {
    // Works without startPairing(). The flow merely calls the dismissal callback, and hiding the
    // sheet is up to whoever supplied it.
    flow.close();
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(fallbacks, 0);
    EXPECT_EQ(cues, std::vector<QRPairingCue>{QRPairingCue::bodyTap});
}

}  // namespace
}  // namespace nappaw
