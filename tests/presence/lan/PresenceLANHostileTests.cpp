// The shared pet's same-network exchange and live socket against hostile peers, over
// loopback with Qt Network: a host without the key that replays captured frames, floods
// the browse with advertisements, points them anywhere, or holds a silent connection in
// every slot, and a relay that closes each socket right after its first pong. Each case
// is bounded in count and time and checks that the cost stays bounded: deliveries,
// saves, connections and requests.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "linux/QtLocalNetworks.hpp"
#include "linux/QtRunLoop.hpp"
#include "linux/QtWebSocketClient.hpp"
#include "linux/QtStreamSockets.hpp"
#include "platform/fake/FakeLocalNetworks.hpp"
#include "platform/fake/FakeServiceDiscovery.hpp"
#include "platform/fake/FakeWebSocketClient.hpp"
#include "presence/coordinator/PetPresenceCoordinator.hpp"
#include "presence/lan/PresenceLANFrame.hpp"
#include "presence/lan/PresenceLANPeer.hpp"
#include "presence/transport/PresenceLiveConnection.hpp"
#include "presence/lan/LANTestSupport.hpp"
#include "support/LoopbackServer.hpp"

namespace nappaw {
namespace {

using namespace lan_testing;

// Counts the writes of a suite: each save of the presence writes its widget snapshot.
class CountingDefaults final : public Defaults {
public:
    std::shared_ptr<const nlohmann::json> value(std::string_view key) const override { return inner.value(key); }
    void set(std::string_view key, const nlohmann::json& v) override {
        ++writes;
        inner.set(key, v);
    }
    void remove(std::string_view key) override { inner.remove(key); }
    std::vector<std::string> keys() const override { return inner.keys(); }
    MemoryDefaults inner;
    int writes = 0;
};

// One computer as the presence store wires it: a coordinator without a relay whose
// changes go to its LAN peer, and whose peer's messages it merges.
struct Victim {
    Victim(QtRunLoop& loop, ServiceDiscovery& discovery, StreamSockets& sockets, const LocalNetworks& networks,
           const std::string& id)
        : folder(std::filesystem::temp_directory_path() / ("lumaro-hostile-" + id)), webSockets(loop) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        RegisteredDevice self;
        self.deviceId = id;
        self.kind = PetDeviceKind::mac;
        self.name = id;
        coordinator = std::make_unique<PetPresenceCoordinator>(
            PetPresenceCoordinator::Services{loop, notifications, webSockets, {}, Calendar::fixed("UTC")}, self,
            nullptr, folder, userDefaults, widgetDefaults, nullptr, 0.6, PetPresenceCoordinator::WatchSender{},
            std::nullopt);
        peer = PresenceLANPeer::make(
            {loop, discovery, sockets, networks}, identityFrom(1), id,
            [this, &loop](const PresenceLANMessage& m) {
                ++deliveries;
                loop.post([this, m] {
                    coordinator->applyPeerMessage(true, m.senderDeviceId, m.state, std::nullopt, m.events,
                                                  std::nullopt);
                });
            },
            [this](const PresenceLANMessage&, const Bytes&) { ++flushes; });
        peer->start();
        coordinator->lanBroadcaster = [this, weak = std::weak_ptr(peer)](const PresenceLANMessage& m) {
            ++broadcasts;
            if (auto p = weak.lock()) p->broadcast(m);
        };
    }
    ~Victim() {
        peer->stop();
        coordinator.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::filesystem::path folder;
    NotificationCenter notifications;
    FakeWebSocketClient webSockets;
    MemoryDefaults userDefaults;
    CountingDefaults widgetDefaults;
    std::unique_ptr<PetPresenceCoordinator> coordinator;
    std::shared_ptr<PresenceLANPeer> peer;
    int deliveries = 0;
    int broadcasts = 0;
    int flushes = 0;
};

class PresenceLANHostileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::ensureQtApplication(); }
    // A stopped peer's last step waits on the run loop: run it while the services live.
    void TearDown() override { drain(); }

    std::string uniqueId(const std::string& role) const { return role + "-" + std::to_string(::getpid()); }

    // Connects from the test to a listener on loopback, writes the bytes and waits for the
    // listener to close the connection.
    static bool deliver(std::uint16_t port, const Bytes& bytes) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!testing::runEventLoopUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
            return false;
        socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return testing::runEventLoopUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    }

    // Runs the run loop until work posted now, and what that work posts in turn, has run.
    bool drain() {
        for (int round = 0; round < 3; ++round) {
            bool reached = false;
            loop.post([&] { reached = true; });
            if (!testing::runEventLoopUntil([&] { return reached; })) return false;
        }
        return true;
    }

    QtRunLoop loop;
    QtStreamSockets sockets{loop};
    FakeServiceDiscovery discovery{loop};
    QtLocalNetworks realNetworks;
    // Everything here listens on loopback; in this network 127.0.0.1 stands for the other
    // hosts of the local network.
    FakeLocalNetworks loopbackAsNetwork{{"127.0.0.1"}};
};

// Accepts every connection and never reads from it, counting them.
class SilentListener {
public:
    SilentListener() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (auto* socket = server_.nextPendingConnection()) {
                socket->setParent(&server_);
                ++connections;
            }
        });
    }
    std::uint16_t port() const { return server_.serverPort(); }
    int connections = 0;

private:
    QTcpServer server_;
};

// A host without the key captured one frame of another device and sends it back again
// and again, less than the debounce apart. One delivery, one save; no answer to the
// replays, so this computer's own broadcast is not held back by them.
TEST_F(PresenceLANHostileTest, ReplayedFramesAreDeliveredOnceAndSavedAtMostOnce) {
    Victim victim(loop, discovery, sockets, realNetworks, uniqueId("victim"));
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return victim.peer->listeningPort().has_value(); }));
    // This computer holds a newer pet than the captured frame, so each replay's sender
    // looks behind.
    victim.coordinator->call(false, true, std::nullopt);
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return victim.flushes == 1; }));
    const int broadcastsBefore = victim.broadcasts;

    const double now = static_cast<double>(loop.epochMillis()) / 1000.0;
    PresenceLANMessage captured = messageFrom(uniqueId("other"), now - 1);
    captured.state = stateAt(1, captured.senderDeviceId, now - 30);
    const auto frame = sealLANFrame(identityFrom(1), captured);
    ASSERT_TRUE(frame.has_value());
    ASSERT_TRUE(deliver(*victim.peer->listeningPort(), *frame));
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return victim.deliveries == 1; }));
    ASSERT_TRUE(drain());
    const int savesAfterFirst = victim.widgetDefaults.writes;
    const int broadcastsAfterFirst = victim.broadcasts;

    constexpr int kReplays = 300;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < kReplays; ++i) ASSERT_TRUE(deliver(*victim.peer->listeningPort(), *frame)) << "replay " << i;
    ASSERT_TRUE(drain());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

    EXPECT_EQ(victim.deliveries, 1);
    EXPECT_EQ(victim.widgetDefaults.writes, savesAfterFirst) << "replays saved the presence again";
    EXPECT_EQ(victim.broadcasts, broadcastsAfterFirst) << "replays were answered on the network";
    EXPECT_LE(broadcastsAfterFirst - broadcastsBefore, 1);
}


// Hundreds of advertisements at a listener that takes connections and never reads, and
// one real device behind them. Each flush costs at most 32 connections; the real device
// is reached in turn, and once its frame proved the key it hears every flush.
TEST_F(PresenceLANHostileTest, AFloodOfAdvertisementsCostsAtMost32ConnectionsAFlushAndHidesNoRealDevice) {
    SilentListener silent;
    constexpr int kFlood = 200;
    for (int i = 0; i < kFlood; ++i)
        discovery.announce({"pelko-flood" + std::to_string(i), std::string(PresenceLANPeer::kServiceType),
                            silent.port(), "127.0.0.1"});
    Victim a(loop, discovery, sockets, loopbackAsNetwork, uniqueId("a-flooded"));
    Victim b(loop, discovery, sockets, loopbackAsNetwork, uniqueId("b-flooded"));
    const auto sees = [](const Victim& v, const Victim& other) {
        const auto name = PresenceLANPeer::serviceName(other.peer->localDeviceId());
        return std::ranges::any_of(v.peer->discoveredEndpoints(),
                                   [&](const DiscoveredService& s) { return s.name == name; });
    };
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return sees(a, b) && sees(b, a); }));

    // B's changes reach A within the turns it takes to pass the flood.
    const auto started = std::chrono::steady_clock::now();
    int flushes = 0;
    while (a.deliveries == 0 && flushes < 10) {
        const int before = silent.connections;
        const int flushed = b.flushes;
        const double now = static_cast<double>(loop.epochMillis()) / 1000.0;
        b.peer->broadcast(messageFrom(b.peer->localDeviceId(), now));
        ASSERT_TRUE(testing::runEventLoopUntil([&] { return b.flushes == flushed + 1; }));
        ++flushes;
        ASSERT_TRUE(testing::runEventLoopUntil(
            [&] { return b.peer->activeOutgoingCount() == 0 && a.peer->activeIncomingCount() == 0; }));
        EXPECT_LE(silent.connections - before, static_cast<int>(PresenceLANPeer::kMaxEndpoints));
    }
    EXPECT_EQ(a.deliveries, 1);
    EXPECT_LE(flushes, kFlood / static_cast<int>(PresenceLANPeer::kMaxEndpoints) + 2);

    // A heard B, so every flush of A goes to B first.
    for (int i = 0; i < 3; ++i) {
        const int heard = b.deliveries;
        const double now = static_cast<double>(loop.epochMillis()) / 1000.0;
        a.peer->broadcast(messageFrom(a.peer->localDeviceId(), now + i));
        ASSERT_TRUE(testing::runEventLoopUntil([&] { return b.deliveries == heard + 1; })) << "flush " << i;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    ASSERT_TRUE(drain());
}

// Advertisements may point at this computer itself: its loopback and its own addresses
// are never connected to, however often the peer flushes.
TEST_F(PresenceLANHostileTest, AdvertisementsPointingAtThisComputerAreNeverConnectedTo) {
    SilentListener target;
    discovery.announce({"pelko-loopback", std::string(PresenceLANPeer::kServiceType), target.port(), "127.0.0.1"});
    discovery.announce({"pelko-loopback6", std::string(PresenceLANPeer::kServiceType), target.port(), "::1"});
    Victim victim(loop, discovery, sockets, realNetworks, uniqueId("pointed"));
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return victim.peer->discoveredEndpoints().size() >= 2; }));
    for (int i = 0; i < 5; ++i) {
        const int flushed = victim.flushes;
        victim.peer->broadcast(messageFrom(victim.peer->localDeviceId()));
        ASSERT_TRUE(testing::runEventLoopUntil([&] { return victim.flushes == flushed + 1; }));
        ASSERT_TRUE(testing::runEventLoopUntil([&] { return victim.peer->activeOutgoingCount() == 0; }));
    }
    ASSERT_TRUE(drain());
    EXPECT_EQ(target.connections, 0);
}

// This computer's networks as Qt reads them: loopback, its own addresses and text that is
// no address are not peers; another host in the subnet of an interface is.
TEST_F(PresenceLANHostileTest, TheLocalNetworksAreTheSubnetsOfThisComputersInterfaces) {
    for (const char* address : {"127.0.0.1", "127.3.4.5", "::1", "0.0.0.0", "224.0.0.251", "not-an-address", ""})
        EXPECT_FALSE(realNetworks.containsPeer(address)) << address;
    std::optional<QHostAddress> neighbour;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp) ||
            !interface.flags().testFlag(QNetworkInterface::IsRunning) ||
            interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.prefixLength() > 30) continue;
            EXPECT_FALSE(realNetworks.containsPeer(entry.ip().toString().toStdString())) << "its own address";
            const quint32 own = entry.ip().toIPv4Address();
            const quint32 mask = entry.netmask().toIPv4Address();
            const quint32 other = (own & mask) | ((own + 1) & ~mask);
            if ((other & ~mask) != 0 && (other & ~mask) != ~mask && other != own) neighbour = QHostAddress(other);
        }
    }
    if (!neighbour) GTEST_SKIP() << "no network interface other than loopback here";
    EXPECT_TRUE(realNetworks.containsPeer(neighbour->toString().toStdString())) << neighbour->toString().toStdString();
}

// A host holds every incoming slot with a connection that never sends. The slots are
// bounded, a connection beyond them is closed at once, every held one ends within the
// connection time-out, and frames come through again after.
TEST_F(PresenceLANHostileTest, ASilentConnectionInEverySlotIsBoundedAndEndsInTime) {
    Victim victim(loop, discovery, sockets, loopbackAsNetwork, uniqueId("held"));
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return victim.peer->listeningPort().has_value(); }));
    const auto port = *victim.peer->listeningPort();
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (std::size_t i = 0; i < PresenceLANPeer::kMaxIncoming; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    ASSERT_TRUE(testing::runEventLoopUntil(
        [&] { return victim.peer->activeIncomingCount() == PresenceLANPeer::kMaxIncoming; }));
    const auto heldAt = std::chrono::steady_clock::now();
    QTcpSocket extra;
    extra.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return extra.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(victim.peer->activeIncomingCount(), PresenceLANPeer::kMaxIncoming);

    const auto allClosed = [&] {
        return std::ranges::all_of(held, [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
    };
    ASSERT_TRUE(testing::runEventLoopUntil(allClosed, 8000));
    EXPECT_LT(std::chrono::steady_clock::now() - heldAt,
              std::chrono::milliseconds(static_cast<int>(PresenceLANPeer::kSendTimeoutSeconds * 1000) + 1500));
    EXPECT_EQ(victim.peer->activeIncomingCount(), 0u);

    const double now = static_cast<double>(loop.epochMillis()) / 1000.0;
    ASSERT_TRUE(deliver(port, *sealLANFrame(identityFrom(1), messageFrom(uniqueId("other"), now))));
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return victim.deliveries == 1; }));
    ASSERT_TRUE(drain());
}

// A relay (or a proxy) that closes every socket right after its first pong. The socket is
// opened again with a growing, jittered delay: six openings take at least the sum of the
// lower halves of the first steps, where a delay reset by each pong would allow them
// within a fraction of that. (With the production steps of 1 to 30 s this bounds the
// openings, and the two relay fetches each one starts, to a few a minute.)
TEST_F(PresenceLANHostileTest, ARelayThatClosesAfterEachPongIsOpenedAtAGrowingInterval) {
    QWebSocketServer relay("closing relay", QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(relay.listen(QHostAddress::LocalHost, 0));
    std::vector<QWebSocket*> sockets;
    QObject::connect(&relay, &QWebSocketServer::newConnection, &relay, [&] {
        while (auto* socket = relay.nextPendingConnection()) {
            socket->setParent(&relay);
            sockets.push_back(socket);
        }
    });
    QtWebSocketClient client{loop};
    const std::string url = "ws://127.0.0.1:" + std::to_string(relay.serverPort()) + "/v1/me/live?device=mac-1";
    int confirmed = 0;
    PresenceLiveConnection::Callbacks callbacks;
    callbacks.makeRequest = [&]() -> std::expected<WebSocketRequest, ServerCallError> {
        return WebSocketRequest{url, {}};
    };
    callbacks.onConnected = [&] {
        ++confirmed;
        // The relay's side: closed as soon as the pong went out.
        if (!sockets.empty()) sockets.back()->close();
    };
    PresenceLiveConnection::Timing timing;
    timing.initialBackoffSeconds = 0.04;
    timing.maxBackoffSeconds = 0.16;
    auto live = PresenceLiveConnection::make(loop, client, std::move(callbacks), timing);
    const auto started = std::chrono::steady_clock::now();
    live->start();
    constexpr int kOpenings = 6;
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return confirmed == kOpenings; }));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Lower halves of the waits 0.04, 0.08, 0.16, 0.16, 0.16 between the six openings.
    EXPECT_GE(elapsed, (0.04 + 0.08 + 0.16 * 3) / 2);
    EXPECT_EQ(static_cast<int>(sockets.size()), kOpenings);
    live->stop();
    ASSERT_TRUE(drain());
}

}  // namespace
}  // namespace nappaw
