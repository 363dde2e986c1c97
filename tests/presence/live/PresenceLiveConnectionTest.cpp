// The live socket's state machine in virtual time over the fake WebSocket
// client: confirming a socket, handing on pushes, the relay's removal close,
// back-off, the pong deadline, and stopping.
#include "presence/transport/PresenceLiveConnection.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/fake/FakeWebSocketClient.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "presence/PresenceJson.hpp"

namespace nappaw {
namespace {

using nlohmann::json;
using Phase = PresenceLiveConnection::Phase;

// Sets two fields away from their defaults, so comparing the whole state after a push shows that
// the values came through the JSON and not from a freshly built PetState.
PetState pushedState() {
    PetState state;
    state.activeSkinId = "builtin.77art";
    state.version = 12;
    return state;
}

// One onReminders call. Both fields stay optional so that a push which leaves a value out can be
// told from one that carries it.
struct Reminders {
    std::optional<std::int64_t> quietUntil;
    std::optional<SyncedReminderPreferences> reminders;
};

// The tests drive one connection by hand: calls and fake socket events queue work, and nothing
// happens until the loop runs. The loop and client are declared before live, so live is destroyed
// while both still exist, which matters because releasing a connection cancels its socket.
class LiveConnectionTest : public ::testing::Test {
protected:
    ManualRunLoop loop;
    FakeWebSocketClient client{loop};
    // Read anew at each makeRequest call, so a test can change the outcome of the next attempt
    // while the connection is already running.
    std::expected<WebSocketRequest, ServerCallError> nextRequest =
        WebSocketRequest{"wss://relay.test/v1/me/live?device=mac-1", {{"Authorization", "signed"}}};
    int requestsMade = 0;
    std::vector<PetState> states;
    std::vector<Reminders> reminders;
    std::vector<std::string> removed;
    int connects = 0;
    std::shared_ptr<PresenceLiveConnection> live;

    void SetUp() override {
        PresenceLiveConnection::Callbacks callbacks;
        callbacks.makeRequest = [this] {
            // Counts failed attempts too, so this number can grow while client.taskCount() stays
            // at 0.
            ++requestsMade;
            return nextRequest;
        };
        callbacks.onState = [this](PetState state) { states.push_back(std::move(state)); };
        callbacks.onReminders = [this](std::optional<std::int64_t> quiet,
                                       std::optional<SyncedReminderPreferences> prefs) {
            reminders.push_back({quiet, prefs});
        };
        callbacks.onDeviceRemoved = [this](const std::string& id) { removed.push_back(id); };
        callbacks.onConnected = [this] { ++connects; };
        // Copied before the move below empties the local; remake() needs the same callbacks for a
        // second connection.
        callbacks_ = callbacks;
        live = PresenceLiveConnection::make(loop, client, std::move(callbacks));
    }
    PresenceLiveConnection::Callbacks callbacks_;

    // Starts and confirms the first socket.
    FakeWebSocketTask& connected() {
        // The first run carries out the posted start and creates the task, so lastTask() must not
        // be called before it. The second run delivers the pong that turns opening into connected.
        live->start();
        loop.runPending();
        auto& task = client.lastTask();
        task.answerPing();
        loop.runPending();
        return task;
    }

    // Fails the current socket (a receive error without a removal code).
    void breakSocket() {
        // What counts here is that 1011 differs from kLiveCloseDeviceRemoved: this close leads to
        // waiting and a new socket, the removal close to stopped.
        client.lastTask().closeByPeer(1011);
        loop.runPending();
    }

    // The seconds until the next socket is made (at most 60).
    double secondsToNextSocket(double stepSeconds = 0.25) {
        // Counts sockets, not requests, and measures in whole steps, so the result may exceed the
        // real wait by up to one step: with 0.25, a wait of 0.6 s reads as 0.75. If no socket
        // comes, the result is about 60 and not an error, so callers need an upper bound to
        // notice.
        const auto before = client.taskCount();
        double waited = 0;
        while (client.taskCount() == before && waited < 60) {
            loop.advance(stepSeconds);
            waited += stepSeconds;
        }
        return waited;
    }

    // Call this before start(). The assignment drops the previous connection, and client keeps
    // counting tasks across both.
    void remake(PresenceLiveConnection::Timing timing) {
        live = PresenceLiveConnection::make(loop, client, callbacks_, timing);
    }
};

TEST_F(LiveConnectionTest, OpensWithTheRequestAndConfirmsOnTheFirstPong) {
    live->start();
    EXPECT_EQ(client.taskCount(), 0u) << "start only posts";
    loop.runPending();
    ASSERT_EQ(client.taskCount(), 1u);
    auto& task = client.task(0);
    EXPECT_TRUE(task.resumed());
    EXPECT_EQ(task.request().url, "wss://relay.test/v1/me/live?device=mac-1");
    EXPECT_EQ(task.request().headers, (std::vector<HttpHeader>{{"Authorization", "signed"}}));
    EXPECT_LE(task.request().maxMessageBytes, kRelayMaxMessageBytes);
    // The first ping and the first receive are already out while the phase is still opening; it is
    // the pong, not the resume, that makes the socket count as connected.
    EXPECT_EQ(task.pingsSent(), 1u);
    EXPECT_EQ(task.pendingReceives(), 1u);
    EXPECT_EQ(live->phase(), Phase::opening);
    EXPECT_FALSE(live->isConnected());

    task.answerPing();
    loop.runPending();
    EXPECT_TRUE(live->isConnected());
    EXPECT_EQ(live->phase(), Phase::connected);
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(requestsMade, 1);
}

TEST_F(LiveConnectionTest, HandsOnStateReminderAndRemovalPushes) {
    auto& task = connected();
    SyncedReminderPreferences prefs;
    prefs.sedentaryMinutes = 40;
    prefs.modifiedAt = 1'700'000'000'123;

    // The unknown member "extra" must not make an otherwise good push unusable.
    task.pushText(json{{"type", "state"}, {"state", *encodePresenceValue(pushedState())}, {"extra", 1}}.dump());
    task.pushText(json{
        {"type", "reminders"}, {"quietUntil", 1'700'000'100'000}, {"reminders", json::parse(*encodeRelayValue(prefs))}}
                      .dump());
    // Absent values are valid and still reach the callback, as two empty optionals. A value of the
    // wrong type is different: the next test has "quietUntil":"soon" dropped without any call.
    task.pushText(R"({"type":"reminders"})");
    task.pushText(R"({"type":"deviceRemoved","deviceId":"phone-2"})");
    loop.runPending();

    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0], pushedState());
    ASSERT_EQ(reminders.size(), 2u);
    EXPECT_EQ(reminders[0].quietUntil, 1'700'000'100'000);
    EXPECT_EQ(reminders[0].reminders, prefs);
    EXPECT_FALSE(reminders[1].quietUntil.has_value());
    EXPECT_FALSE(reminders[1].reminders.has_value());
    EXPECT_EQ(removed, std::vector<std::string>{"phone-2"});
    EXPECT_EQ(task.pendingReceives(), 1u) << "receiving goes on";
    EXPECT_TRUE(live->isConnected());
}

TEST_F(LiveConnectionTest, DropsWhatItCannotUseAndReadsOn) {
    auto& task = connected();
    const std::vector<std::string> ignored = {
        "pong",
        R"({"type":"state"})",
        R"({"type":"deviceRemoved"})",
        R"({"type":"weather","state":{}})",
        R"({"state":{}})",
        R"([1,2])",
        "not json",
        R"({"type":"reminders","quietUntil":"soon"})",
        R"({"type":"state","state":{"location":"on the moon"}})",
        R"({"type":"deviceRemoved","deviceId":7})",
        std::string(kRelayMaxMessageBytes + 1, ' '),
    };
    // One message per run, so a failure points at its own text. A single pending receive after
    // each shows that reading was armed again exactly once; the cut to 60 characters keeps the
    // oversized entry out of the output.
    for (const auto& text : ignored) {
        task.pushText(text);
        loop.runPending();
        EXPECT_EQ(task.pendingReceives(), 1u) << text.substr(0, 60);
    }
    // The same JSON would be a valid removal push as text; as a binary message it is dropped.
    task.pushBinary(R"({"type":"deviceRemoved","deviceId":"x"})");
    loop.runPending();
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(reminders.empty());
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(task.pendingReceives(), 1u);
    EXPECT_FALSE(task.cancelCode().has_value());
    EXPECT_TRUE(live->isConnected());
}

TEST_F(LiveConnectionTest, RemovalCloseStopsForGood) {
    auto& task = connected();
    task.closeByPeer(kLiveCloseDeviceRemoved);
    loop.runPending();
    // The close carries no device id, so the callback gets "*" in place of the id that a
    // deviceRemoved push would name.
    EXPECT_EQ(removed, std::vector<std::string>{"*"});
    EXPECT_EQ(live->phase(), Phase::stopped);
    EXPECT_FALSE(live->isConnected());
    // Far longer than the 30 s cap on the back-off, so a reconnect left scheduled would have shown
    // itself. The start() after it must not revive a stopped connection either.
    loop.advance(120);
    live->start();
    loop.runPending();
    EXPECT_EQ(client.taskCount(), 1u) << "nothing reconnects after a removal close";
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

// Each wait is drawn between half the step and the whole step (1, 2, 4, ... capped at 30),
// so clients that lost one relay together come back spread out.
TEST_F(LiveConnectionTest, BacksOffWithJitterFromOneSecondDoublingToThirty) {
    live->start();
    loop.runPending();
    std::vector<double> delays;
    // No ping is answered here, so no socket is confirmed and the delay is never reset between
    // failures.
    for (int failure = 0; failure < 8; ++failure) {
        breakSocket();
        EXPECT_FALSE(live->isConnected());
        EXPECT_EQ(live->phase(), Phase::waiting);
        delays.push_back(secondsToNextSocket(0.01));
    }
    // Doubling gives 32 after 16, which the cap turns into 30. The third failure, for example,
    // must wait between 2 and 4 s; the extra 0.01 below allows for the measuring step.
    const std::vector<double> steps{1, 2, 4, 8, 16, 30, 30, 30};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_GE(delays[i], steps[i] / 2) << "failure " << i;
        EXPECT_LE(delays[i], steps[i] + 0.01) << "failure " << i;
    }
    EXPECT_EQ(client.task(0).cancelCode(), kWebSocketCloseAbnormal);
}

TEST_F(LiveConnectionTest, DifferentSeedsSpreadTheReconnects) {
    std::vector<std::vector<double>> runs;
    for (const std::uint64_t seed : {1u, 2u}) {
        PresenceLiveConnection::Timing timing;
        timing.jitterSeed = seed;
        remake(timing);
        live->start();
        loop.runPending();
        std::vector<double> delays;
        for (int failure = 0; failure < 4; ++failure) {
            breakSocket();
            delays.push_back(secondsToNextSocket(0.01));
        }
        runs.push_back(delays);
        // Stopped and run to the end before the next seed, so that lastTask() in the next round
        // belongs to the new connection. That one starts at the first step again, which leaves the
        // seed as the difference between the runs.
        live->stop();
        loop.runPending();
    }
    EXPECT_NE(runs[0], runs[1]);
}

// The first pong alone says little (a proxy may answer it and close); the delay starts
// again at the first step only for a socket that stayed up for a ping interval.
TEST_F(LiveConnectionTest, OnlyASocketThatStayedUpAPingIntervalResetsTheDelay) {
    live->start();
    loop.runPending();
    for (int failure = 0; failure < 4; ++failure) {
        breakSocket();
        secondsToNextSocket(0.01);
    }
    // backoffSeconds() is the full step for the next wait, before jitter: four failures used 1, 2,
    // 4 and 8, so 16 is next.
    EXPECT_EQ(live->backoffSeconds(), 16);
    client.lastTask().answerPing();
    loop.runPending();
    EXPECT_TRUE(live->isConnected());
    loop.advance(24.9);
    breakSocket();
    // Breaking the socket used the 16 s step and moved the stored one on to 30. The wait now
    // running is therefore drawn from 8 to 16 s, hence the lower bound of 8 on the next line.
    EXPECT_EQ(live->backoffSeconds(), 30) << "a socket that lived under a ping interval";
    EXPECT_GE(secondsToNextSocket(0.01), 8);

    client.lastTask().answerPing();
    loop.runPending();
    // The keep-alive ping sent at 25 s is not answered, yet the delay is back at 1: the time the
    // socket stayed up resets it, not a second pong.
    loop.advance(25);
    EXPECT_EQ(live->backoffSeconds(), 1);
    breakSocket();
    EXPECT_LE(secondsToNextSocket(0.01), 1.01);
}

TEST_F(LiveConnectionTest, OpeningsThatNeverConfirmKeepTheGrowingDelay) {
    live->start();
    loop.runPending();
    std::vector<double> delays;
    // The 0.25 s step needs no tolerance here: the upper bounds are multiples of it, so a wait of
    // 0.8 s reads as 1.0 and still passes.
    for (int attempt = 0; attempt < 3; ++attempt) {
        client.lastTask().failPing();
        loop.runPending();
        delays.push_back(secondsToNextSocket());
    }
    ASSERT_EQ(delays.size(), 3u);
    EXPECT_GE(delays[0], 0.5);
    EXPECT_LE(delays[0], 1);
    EXPECT_GE(delays[1], 1);
    EXPECT_LE(delays[1], 2);
    EXPECT_GE(delays[2], 2);
    EXPECT_LE(delays[2], 4);
    EXPECT_EQ(connects, 0);
}

TEST_F(LiveConnectionTest, RequestFailuresRetryButNoAddressStaysIdle) {
    nextRequest = std::unexpected(ServerCallError{FriendsError::transport()});
    live->start();
    loop.runPending();
    EXPECT_EQ(client.taskCount(), 0u);
    EXPECT_EQ(live->phase(), Phase::waiting);
    // The first retry comes after 0.5 to 1 s and the next 1 to 2 s later, so exactly two requests
    // have been made at 1 s. The third falls between 1.5 and 3 s, after nextRequest has changed
    // and within the advance of 2 below.
    loop.advance(1);
    EXPECT_EQ(requestsMade, 2);

    nextRequest = std::unexpected(ServerCallError{FriendsError::notConfigured()});
    loop.advance(2);
    EXPECT_EQ(requestsMade, 3);
    // Without a configured address, waiting cannot help, so no timer is left; a transport error,
    // by contrast, is retried.
    EXPECT_EQ(live->phase(), Phase::idle);
    EXPECT_EQ(loop.pendingTimers(), 0u);
    loop.advance(600);
    EXPECT_EQ(requestsMade, 3);
    EXPECT_EQ(client.taskCount(), 0u);
    EXPECT_FALSE(live->isConnected());
}

// A peer that vanished without a close (a half-open TCP connection) never fails
// a ping: its pong just never comes. Each ping gets a deadline, so the socket
// is replaced.
TEST_F(LiveConnectionTest, MissedPongFailsTheSocketAndReconnects) {
    auto& task = connected();
    loop.advance(25);
    EXPECT_EQ(task.pingsSent(), 2u) << "keep-alive ping";
    task.answerPing();
    // This stops at 34.9 s, just before the deadline of the ping sent at 25 s. The next advance
    // passes 35 s, and the third ping at 50 s shows that the pong cancelled that deadline.
    loop.advance(9.9);
    EXPECT_TRUE(live->isConnected()) << "an answered ping keeps the socket";

    loop.advance(15.1);  // next keep-alive ping at 50 s, left unanswered
    EXPECT_EQ(task.pingsSent(), 3u);
    // 59.9 s: the ping of 50 s has 10 s to be answered, so the socket lasts until the next 0.1 s.
    loop.advance(9.9);
    EXPECT_TRUE(live->isConnected());
    loop.advance(0.1);
    EXPECT_FALSE(live->isConnected());
    EXPECT_EQ(task.cancelCode(), kWebSocketCloseAbnormal);
    EXPECT_EQ(live->phase(), Phase::waiting);
    EXPECT_LE(secondsToNextSocket(), 1);
    EXPECT_TRUE(client.lastTask().resumed());
}

TEST_F(LiveConnectionTest, UnansweredFirstPingFailsTheOpening) {
    live->start();
    loop.runPending();
    // The opening ping has the same 10 s deadline as a keep-alive ping, so a socket that never
    // answers cannot hold the connection in opening.
    loop.advance(10);
    EXPECT_EQ(client.task(0).cancelCode(), kWebSocketCloseAbnormal);
    EXPECT_EQ(connects, 0);
    EXPECT_LE(secondsToNextSocket(), 1);
}

TEST_F(LiveConnectionTest, KeepAlivePingFailureFailsTheSocket) {
    auto& task = connected();
    loop.advance(25);
    // A ping that reports failure ends the socket at once, without waiting for the 10 s deadline.
    task.failPing();
    loop.runPending();
    EXPECT_FALSE(live->isConnected());
    EXPECT_EQ(task.cancelCode(), kWebSocketCloseAbnormal);
    EXPECT_LE(secondsToNextSocket(), 1);
    EXPECT_FALSE(live->isConnected()) << "not connected before the new socket's first pong";
    client.lastTask().answerPing();
    loop.runPending();
    EXPECT_TRUE(live->isConnected());
    // onConnected runs for each confirmed socket, so a reconnect calls it again.
    EXPECT_EQ(connects, 2);
}

TEST_F(LiveConnectionTest, StopClosesCancelsThePendingReconnectAndNeverReopens) {
    auto& task = connected();
    live->stop();
    EXPECT_TRUE(live->isConnected()) << "stop only posts";
    loop.runPending();
    // A deliberate stop closes with the going-away code, while failures in the other tests cancel
    // with the abnormal one.
    EXPECT_EQ(task.cancelCode(), kWebSocketCloseGoingAway);
    EXPECT_FALSE(live->isConnected());
    EXPECT_EQ(live->phase(), Phase::stopped);
    // Arrives after the stop, so it must not reach onDeviceRemoved, and the start() that follows
    // must not open a second socket.
    task.pushText(R"({"type":"deviceRemoved","deviceId":"phone-2"})");
    live->start();
    loop.advance(60);
    EXPECT_EQ(client.taskCount(), 1u);
    EXPECT_TRUE(removed.empty());
}

TEST_F(LiveConnectionTest, StopWhileWaitingCancelsTheReconnect) {
    connected();
    breakSocket();
    EXPECT_EQ(live->phase(), Phase::waiting);
    live->stop();
    loop.runPending();
    // The reconnect timer itself is gone, not just ignored when it fires.
    EXPECT_EQ(loop.pendingTimers(), 0u);
    loop.advance(60);
    EXPECT_EQ(client.taskCount(), 1u);
}

TEST_F(LiveConnectionTest, ReleaseClosesTheSocketAndDropsLateCompletions) {
    auto& task = connected();
    live.reset();
    // Checked without running the loop: unlike stop(), releasing the last reference closes the
    // socket right away. Completions still queued then run in the advance below and must not touch
    // the released object.
    EXPECT_EQ(task.cancelCode(), kWebSocketCloseGoingAway);
    loop.advance(60);
    EXPECT_EQ(client.taskCount(), 1u);
}

TEST(LiveSocketRequestTest, KeepsUrlAndHeadersAndPassesFailuresOn) {
    HttpRequest http;
    http.url = "wss://relay.test/v1/me/live?device=mac-1";
    http.headers = {{"Authorization", "signed"}};
    const auto socket = liveSocketRequest(http);
    ASSERT_TRUE(socket.has_value());
    EXPECT_EQ(socket->url, http.url);
    EXPECT_EQ(socket->headers, http.headers);
    // The HTTP request sets no such limit; liveSocketRequest adds it.
    EXPECT_EQ(socket->maxMessageBytes, kRelayMaxMessageBytes);

    const auto failed = liveSocketRequest(std::unexpected(ServerCallError{FriendsError::notConfigured()}));
    ASSERT_FALSE(failed.has_value());
    // The error must arrive unchanged, because the connection chooses by it between retrying and
    // going idle.
    EXPECT_EQ(failed.error(), ServerCallError{FriendsError::notConfigured()});
}

}  // namespace
}  // namespace nappaw
