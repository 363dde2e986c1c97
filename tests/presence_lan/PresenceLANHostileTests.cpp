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
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "linux/QtRunLoop.hpp"
#include "linux/QtStreamSockets.hpp"
#include "platform/fake/FakeServiceDiscovery.hpp"
#include "platform/fake/FakeWebSocketClient.hpp"
#include "presence/coordinator/PetPresenceCoordinator.hpp"
#include "presence/lan/PresenceLANFrame.hpp"
#include "presence/lan/PresenceLANPeer.hpp"
#include "presence_lan/LANTestSupport.hpp"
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
    Victim(QtRunLoop& loop, ServiceDiscovery& discovery, StreamSockets& sockets, const std::string& id)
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
            {loop, discovery, sockets}, identityFrom(1), id,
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
};

// A host without the key captured one frame of another device and sends it back again
// and again, less than the debounce apart. One delivery, one save; no answer to the
// replays, so this computer's own broadcast is not held back by them.
TEST_F(PresenceLANHostileTest, ReplayedFramesAreDeliveredOnceAndSavedAtMostOnce) {
    Victim victim(loop, discovery, sockets, uniqueId("victim"));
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

}  // namespace
}  // namespace nappaw
