// The Qt WebSockets client against a WebSocket server in this process, over
// loopback: the request's headers reach the server, text frames go both ways,
// pings are answered, and the code the server closes with is the socket's peer
// close code. The live connection over it confirms, receives a push and stops
// on the removal close.
#include "linux/QtWebSocketClient.hpp"

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkRequest>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "linux/QtRunLoop.hpp"
#include "presence/PresenceJson.hpp"
#include "presence/transport/PresenceLiveConnection.hpp"
#include "support/LoopbackServer.hpp"

namespace nappaw {
namespace {

// Accepts connections and keeps what each one said.
class TestServer {
public:
    TestServer() : server_("live test", QWebSocketServer::NonSecureMode) {
        // Port 0 asks the system for a free port, so runs side by side do not collide. url() reads
        // the chosen port back through serverPort(), so it is of use only once listen() has
        // succeeded.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QWebSocketServer::newConnection, &server_, [this] {
            // One signal can stand for several waiting sockets, so the loop drains the queue until
            // nextPendingConnection() returns null.
            while (auto* socket = server_.nextPendingConnection()) {
                socket->setParent(&server_);
                authorization.push_back(socket->request().rawHeader("Authorization").toStdString());
                QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                                 [this](const QString& text) { received.push_back(text.toStdString()); });
                // `sockets` and `authorization` grow together, so one index names the same
                // connection in both. A closed socket stays in the vector, owned by server_, which
                // lets the tests read its size as the number of connections accepted so far.
                sockets.push_back(socket);
            }
        });
    }

    std::string url() const {
        return "ws://127.0.0.1:" + std::to_string(server_.serverPort()) + "/v1/me/live?device=mac-1";
    }

    std::vector<QWebSocket*> sockets;
    std::vector<std::string> authorization;
    std::vector<std::string> received;

private:
    // Declared last and so destroyed first: the sockets and their handlers go while the vectors
    // the handlers write to still exist.
    QWebSocketServer server_;
};

// A server on its own thread, which the test can hold still: while held it
// reads nothing, so pings go unanswered as with a peer that vanished without
// closing.
class HeldServer {
public:
    HeldServer() {
        thread_.start();
        // Made without a parent, because Qt will not move an object that has one to another
        // thread.
        server_ = new QWebSocketServer("held", QWebSocketServer::NonSecureMode);
        server_->moveToThread(&thread_);
        // Listening has to happen on the thread that owns the server. The blocking call also makes
        // the constructor wait until port_ is written, so url() can read it from the test's thread
        // without a lock.
        QMetaObject::invokeMethod(
            server_,
            [this] {
                server_->listen(QHostAddress::LocalHost, 0);
                port_ = server_->serverPort();
                QObject::connect(server_, &QWebSocketServer::newConnection, server_, [this] {
                    while (auto* socket = server_->nextPendingConnection()) {
                        socket->setParent(server_);
                        ++connections;
                    }
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~HeldServer() {
        // A held thread would never reach the blocking delete below, so the destructor would hang
        // without this release. The delete runs on the server's own thread and has to come before
        // quit(), while that thread still has an event loop to run it.
        release();
        QMetaObject::invokeMethod(
            server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    // Queued, so the call returns at once while the lambda blocks the server's event loop on the
    // future. share() makes the future copyable for the lambda. A promise gives out its future
    // once, so an object can be held once; a release that came earlier lets the lambda pass
    // straight through.
    void hold() {
        QMetaObject::invokeMethod(
            server_, [future = released_.get_future().share()] { future.wait(); }, Qt::QueuedConnection);
    }
    void release() {
        // The destructor releases again after a test already has, and a second set_value() on the
        // same promise would throw. The exchange lets just the first caller through.
        if (!isReleased_.exchange(true)) released_.set_value();
    }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/v1/me/live?device=mac-1"; }

    std::atomic<int> connections{0};

private:
    QThread thread_;
    QWebSocketServer* server_ = nullptr;
    quint16 port_ = 0;
    std::promise<void> released_;
    std::atomic<bool> isReleased_{false};
};

class QtWebSocketClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::ensureQtApplication(); }

    // Declared before the client built on it, so it is destroyed after the client.
    QtRunLoop loop;
    TestServer server;
    QtWebSocketClient client{loop};

    WebSocketRequest request() const { return {server.url(), {{"Authorization", "Signed abc"}}}; }
};

TEST_F(QtWebSocketClientTest, HeadersTextBothWaysPingAndThePeersCloseCode) {
    auto task = client.makeTask(request());
    // The outer optional says whether the callback has run, the inner one whether it reported a
    // failure. An engaged outer with an empty inner is success, which is why the wait tests `pong`
    // and the check below tests `pong->has_value()`.
    std::optional<std::optional<WebSocketFailure>> pong;
    std::optional<std::optional<WebSocketFailure>> sent;
    std::vector<std::expected<WebSocketMessage, WebSocketFailure>> messages;
    task->resume();
    // Asked before the socket is open: they wait for it.
    task->sendPing([&](std::optional<WebSocketFailure> failure) { pong = failure; });
    task->sendText("hello relay", [&](std::optional<WebSocketFailure> failure) { sent = failure; });
    task->receive([&](auto result) { messages.push_back(std::move(result)); });

    ASSERT_TRUE(testing::runEventLoopUntil([&] { return pong && sent && !server.received.empty(); }));
    EXPECT_FALSE(pong->has_value());
    EXPECT_FALSE(sent->has_value());
    ASSERT_EQ(server.authorization.size(), 1u);
    EXPECT_EQ(server.authorization[0], "Signed abc");
    EXPECT_EQ(server.received, std::vector<std::string>{"hello relay"});
    EXPECT_FALSE(task->peerCloseCode().has_value());

    server.sockets[0]->sendTextMessage(QStringLiteral("{\"type\":\"state\"}"));
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return messages.size() == 1; }));
    ASSERT_TRUE(messages[0].has_value());
    EXPECT_EQ(messages[0]->kind, WebSocketMessage::Kind::text);
    EXPECT_EQ(messages[0]->data, "{\"type\":\"state\"}");

    // One receive() hands over one message, so the next has to be asked for again. Asked before
    // the close, it is the operation that fails when the close arrives, and that failure is the
    // sign that the close code can be read.
    task->receive([&](auto result) { messages.push_back(std::move(result)); });
    // Codes from 4000 to 4999 are left to applications by the WebSocket standard, so Qt's enum has
    // no name for this one and it has to be cast.
    server.sockets[0]->close(static_cast<QWebSocketProtocol::CloseCode>(4001));
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return messages.size() == 2; }));
    EXPECT_FALSE(messages[1].has_value());
    EXPECT_EQ(task->peerCloseCode(), 4001);
}

TEST_F(QtWebSocketClientTest, CancelSendsItsCodeButDropsAbnormallyWithoutACloseFrame) {
    std::vector<int> serverSaw;
    for (const int code : {kWebSocketCloseGoingAway, kWebSocketCloseAbnormal}) {
        auto task = client.makeTask(request());
        std::optional<std::optional<WebSocketFailure>> pong;
        task->resume();
        task->sendPing([&](std::optional<WebSocketFailure> failure) { pong = failure; });
        // The answered ping shows that the opening is finished on both sides. Then sockets.back()
        // is this round's connection, and cancel() acts on an open socket, not on one still
        // connecting.
        ASSERT_TRUE(testing::runEventLoopUntil([&] { return pong.has_value(); }));
        auto* peer = server.sockets.back();
        bool gone = false;
        QObject::connect(peer, &QWebSocket::disconnected, peer, [&] {
            gone = true;
            serverSaw.push_back(static_cast<int>(peer->closeCode()));
        });
        task->cancel(code);
        ASSERT_TRUE(testing::runEventLoopUntil([&] { return gone; }));
        // The code this side cancelled with is not reported as the peer's, so a caller can tell
        // its own close from one the server chose.
        EXPECT_FALSE(task->peerCloseCode().has_value());
    }
    ASSERT_EQ(serverSaw.size(), 2u);
    EXPECT_EQ(serverSaw[0], kWebSocketCloseGoingAway);
    // A connection dropped without a close frame carries no code to the server. The exact value
    // the server's socket then reports is left open; it just must not be the one given to
    // cancel().
    EXPECT_NE(serverSaw[1], kWebSocketCloseAbnormal);
}

TEST_F(QtWebSocketClientTest, RefusedOpeningFailsWaitingOperationsWithoutACloseCode) {
    // Relies on nothing listening on port 1 of this machine, so the connection is refused at once
    // and no WebSocket opening takes place.
    auto task = client.makeTask({"ws://127.0.0.1:1/", {}});
    std::optional<std::optional<WebSocketFailure>> pong;
    bool receiveFailed = false;
    task->resume();
    task->sendPing([&](std::optional<WebSocketFailure> failure) { pong = failure; });
    task->receive([&](auto result) { receiveFailed = !result.has_value(); });
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return pong && receiveFailed; }));
    EXPECT_TRUE(pong->has_value());
    EXPECT_FALSE(task->peerCloseCode().has_value());
}

TEST_F(QtWebSocketClientTest, LiveConnectionOverLoopback) {
    int connects = 0;
    std::vector<PetState> states;
    std::vector<std::string> removed;
    PresenceLiveConnection::Callbacks callbacks;
    callbacks.makeRequest = [&]() -> std::expected<WebSocketRequest, ServerCallError> { return request(); };
    callbacks.onState = [&](PetState state) { states.push_back(std::move(state)); };
    callbacks.onDeviceRemoved = [&](const std::string& id) { removed.push_back(id); };
    callbacks.onConnected = [&] { ++connects; };
    auto live = PresenceLiveConnection::make(loop, client, std::move(callbacks));
    live->start();
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return live->isConnected(); }));
    EXPECT_EQ(connects, 1);

    PetState pushed;
    pushed.version = 3;
    const nlohmann::json push = {{"type", "state"}, {"state", *encodePresenceValue(pushed)}};
    server.sockets[0]->sendTextMessage(QString::fromStdString(push.dump()));
    server.sockets[0]->sendTextMessage(QStringLiteral("{\"type\":\"deviceRemoved\",\"deviceId\":\"phone-2\"}"));
    // Both texts travel in order on one socket, so once the removal has been handled the state
    // sent before it has been too. The checks on `states` therefore need no wait of their own.
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return removed.size() == 1; }));
    EXPECT_EQ(removed[0], "phone-2");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0], pushed);

    server.sockets[0]->close(static_cast<QWebSocketProtocol::CloseCode>(4001));
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return removed.size() == 2; }));
    // A removal close names no device, so it reaches the callback as "*", where the pushed message
    // above gave the id "phone-2".
    EXPECT_EQ(removed[1], "*");
    EXPECT_EQ(live->phase(), PresenceLiveConnection::Phase::stopped);
    EXPECT_EQ(server.sockets.size(), 1u);
}

TEST_F(QtWebSocketClientTest, PeerThatStopsAnsweringPingsIsNoticedAndReconnected) {
    HeldServer held;
    int connects = 0;
    PresenceLiveConnection::Callbacks callbacks;
    callbacks.makeRequest = [&]() -> std::expected<WebSocketRequest, ServerCallError> {
        return WebSocketRequest{held.url(), {}};
    };
    callbacks.onConnected = [&] { ++connects; };
    PresenceLiveConnection::Timing timing;
    // Short times keep the test quick: with a ping every 0.2 s and 0.3 s allowed for its answer, a
    // held server should be noticed about half a second after it stops reading.
    timing.pingIntervalSeconds = 0.2;
    timing.pongDeadlineSeconds = 0.3;
    timing.initialBackoffSeconds = 0.05;
    timing.maxBackoffSeconds = 0.2;
    auto live = PresenceLiveConnection::make(loop, client, std::move(callbacks), timing);
    live->start();
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return live->isConnected(); }));

    held.hold();
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return !live->isConnected(); })) << "half-open socket kept";
    held.release();
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return connects == 2 && live->isConnected(); }));
    // At least two, not exactly two: an attempt begun while the server was held can be accepted
    // after the release and counted, although the client had given it up.
    EXPECT_GE(held.connections.load(), 2);
    live->stop();
}

// A relay (or a proxy before it) that answers the first ping and then closes: each
// confirmed socket lived far less than a ping interval, so the delay keeps doubling
// instead of starting again at the first step after every pong.
TEST_F(QtWebSocketClientTest, RelayThatClosesAfterEachPongIsRetriedWithAGrowingDelay) {
    PresenceLiveConnection::Callbacks callbacks;
    callbacks.makeRequest = [&]() -> std::expected<WebSocketRequest, ServerCallError> { return request(); };
    PresenceLiveConnection::Timing timing;
    timing.pingIntervalSeconds = 30;
    timing.initialBackoffSeconds = 0.02;
    timing.maxBackoffSeconds = 0.16;
    timing.jitterSeed = 7;
    auto live = PresenceLiveConnection::make(loop, client, std::move(callbacks), timing);
    live->start();
    std::vector<double> delays;
    for (std::size_t socket = 1; socket <= 5; ++socket) {
        // The socket count is part of the condition so that a connected state left from the
        // previous round cannot satisfy it.
        ASSERT_TRUE(testing::runEventLoopUntil([&] { return live->isConnected() && server.sockets.size() == socket; }));
        server.sockets.back()->close();
        ASSERT_TRUE(testing::runEventLoopUntil(
            [&] { return live->phase() == PresenceLiveConnection::Phase::waiting; }));
        delays.push_back(live->backoffSeconds());
    }
    // The value read while waiting is already the next delay: 0.02 has doubled to 0.04 after the
    // first close, then 0.08, then 0.16, where maxBackoffSeconds holds it. Doubling a binary
    // floating-point number loses nothing, so comparing exactly works here.
    EXPECT_EQ(delays, (std::vector<double>{0.04, 0.08, 0.16, 0.16, 0.16}));
    live->stop();
}

}  // namespace
}  // namespace nappaw
