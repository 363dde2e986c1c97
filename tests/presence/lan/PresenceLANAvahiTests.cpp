// The LAN peer over the real services: Avahi through a private avahi-daemon (in its own
// network namespace, on a private system bus; scripts/test starts it with
// scripts/avahi-sandbox and passes its bus in LUMARO_TEST_AVAHI_BUS) and TCP over Qt
// Network. The discovery backend publishes, browses, resolves and renames on a
// collision; two devices of one account exchange messages; another account's frame and
// a seventeenth connection at once are dropped; two presence coordinators wired to their
// peers as the presence store wires them agree on the pet after a call.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "linux/AvahiServiceDiscovery.hpp"
#include "linux/QtRunLoop.hpp"
#include "linux/QtStreamSockets.hpp"
#include "platform/fake/FakeLocalNetworks.hpp"
#include "platform/fake/FakeWebSocketClient.hpp"
#include "presence/coordinator/PetPresenceCoordinator.hpp"
#include "presence/lan/PresenceLANFrame.hpp"
#include "presence/lan/PresenceLANPeer.hpp"
#include "presence/lan/LANTestSupport.hpp"
#include "support/LoopbackServer.hpp"
#include "support/ScopedEnvironment.hpp"

namespace nappaw {
namespace {

using namespace lan_testing;

// The sandbox's daemon runs on loopback alone, so its services resolve to 127.0.0.1: here
// that address stands for another host on the local network.
const LocalNetworks& sandboxNetwork() {
    static const FakeLocalNetworks network{{"127.0.0.1"}};
    return network;
}

// Unique per run, so services of an earlier run still in the daemon's cache are other
// devices, never these.
std::string runTag() { return std::to_string(::getpid()); }

class PresenceLANAvahiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::ensureQtApplication(); }

    void SetUp() override {
        const char* bus = std::getenv("LUMARO_TEST_AVAHI_BUS");
        if (!bus || !*bus) {
            const char* skip = std::getenv("LUMARO_SKIP_AVAHI_TESTS");
            if (skip && std::string(skip) == "1") GTEST_SKIP() << "LUMARO_SKIP_AVAHI_TESTS=1";
            FAIL() << "No private avahi-daemon: these tests run under scripts/test, which starts one. By hand: "
                      "scripts/avahi-sandbox start DIR, then LUMARO_TEST_AVAHI_BUS=$(cat DIR/bus-address); or set "
                      "LUMARO_SKIP_AVAHI_TESTS=1 to skip them.";
        }
        bus_.emplace("DBUS_SYSTEM_BUS_ADDRESS", bus);
        loop_ = std::make_unique<QtRunLoop>();
        sockets_ = std::make_unique<QtStreamSockets>(*loop_);
    }

    std::unique_ptr<AvahiServiceDiscovery> makeDiscovery() {
        auto discovery = std::make_unique<AvahiServiceDiscovery>(*loop_);
        EXPECT_TRUE(testing::runEventLoopUntil([&] { return discovery->available(); }))
            << "the avahi-daemon at LUMARO_TEST_AVAHI_BUS does not answer";
        return discovery;
    }

    struct Peer {
        std::unique_ptr<AvahiServiceDiscovery> discovery;
        std::shared_ptr<PresenceLANPeer> peer;
        std::shared_ptr<std::vector<PresenceLANMessage>> received = std::make_shared<std::vector<PresenceLANMessage>>();
    };

    Peer startedPeer(const std::string& deviceId, const FriendsIdentity& identity) {
        Peer p;
        p.discovery = makeDiscovery();
        p.peer = PresenceLANPeer::make({*loop_, *p.discovery, *sockets_, sandboxNetwork()}, identity, deviceId,
                                       [received = p.received](const PresenceLANMessage& m) { received->push_back(m); });
        p.peer->start();
        EXPECT_TRUE(testing::runEventLoopUntil([&] { return p.peer->listeningPort().has_value(); }));
        return p;
    }

    static bool sees(const Peer& p, const std::string& deviceId) {
        const auto name = PresenceLANPeer::serviceName(deviceId);
        const auto& endpoints = p.peer->discoveredEndpoints();
        return std::ranges::any_of(endpoints, [&](const DiscoveredService& s) { return s.name == name; });
    }

    // A raw connection from the test to a peer's listener.
    static std::unique_ptr<QTcpSocket> dial(const Peer& p) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, *p.peer->listeningPort());
        EXPECT_TRUE(testing::runEventLoopUntil(
            [&] { return socket->state() == QAbstractSocket::ConnectedState; }));
        return socket;
    }

    static bool closedByPeer(QTcpSocket& socket) { return socket.state() == QAbstractSocket::UnconnectedState; }

    std::optional<testing::ScopedEnvironment> bus_;
    std::unique_ptr<QtRunLoop> loop_;
    std::unique_ptr<QtStreamSockets> sockets_;
};

TEST_F(PresenceLANAvahiTest, PublishesBrowsesResolvesAndRenamesOnACollision) {
    auto discovery = makeDiscovery();
    const std::string type = "_lumarotest._tcp";
    const std::string name = "lumaro-test-" + runTag();
    std::vector<DiscoveredService> seen;
    auto browse = discovery->browse(type, [&](const std::vector<DiscoveredService>& results) { seen = results; });

    std::optional<std::expected<void, ServiceDiscoveryError>> first, second;
    auto publication = discovery->publish(name, type, 4242, [&](auto result) { first = result; });
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return first.has_value(); }));
    ASSERT_TRUE(first->has_value());
    // The same name again: the daemon's next name.
    auto again = discovery->publish(name, type, 4343, [&](auto result) { second = result; });
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return second.has_value(); }));
    ASSERT_TRUE(second->has_value());

    const auto named = [&](const std::string& n) {
        return std::ranges::find_if(seen, [&](const DiscoveredService& s) { return s.name == n; });
    };
    // Seen over IPv6 first, the service moves to its IPv4 sighting once that arrives too: the
    // resolve below goes where it is seen then.
    ASSERT_TRUE(testing::runEventLoopUntil([&] {
        return named(name) != seen.end() && named(name)->family == DiscoveredService::Family::ipv4 &&
               named(name + " #2") != seen.end();
    }));
    const DiscoveredService service = *named(name);
    EXPECT_EQ(service.type, type);
    EXPECT_EQ(service.domain, "local");

    std::optional<std::expected<ResolvedService, ServiceDiscoveryError>> resolved;
    auto resolving = discovery->resolve(service, [&](auto result) { resolved = result; });
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return resolved.has_value(); }, 6000));
    ASSERT_TRUE(resolved->has_value());
    EXPECT_EQ((*resolved)->port, 4242);
    EXPECT_EQ((*resolved)->addresses, std::vector<std::string>{"127.0.0.1"});

    // A withdrawn service leaves the browse results.
    publication.cancel();
    EXPECT_TRUE(testing::runEventLoopUntil([&] { return named(name) == seen.end(); }));
    EXPECT_NE(named(name + " #2"), seen.end());
}

TEST_F(PresenceLANAvahiTest, TwoDevicesOfOneAccountExchangeMessagesAndDropStrangers) {
    const std::string idA = "a" + runTag() + "-0000-lan-device";
    const std::string idB = "b" + runTag() + "-0000-lan-device";
    auto a = startedPeer(idA, identityFrom(1));
    auto b = startedPeer(idB, identityFrom(1));
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return sees(a, idB) && sees(b, idA); }));
    EXPECT_FALSE(sees(a, idA));

    // Sent now: a receiver takes only frames from within its freshness window.
    const double now = static_cast<double>(loop_->epochMillis()) / 1000.0;
    const auto fromA = messageFrom(idA, now);
    a.peer->broadcast(fromA);
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return !b.received->empty(); }));
    EXPECT_EQ(b.received->front(), fromA);

    const auto fromB = messageFrom(idB, now + 0.25);
    b.peer->broadcast(fromB);
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return !a.received->empty(); }));
    EXPECT_EQ(a.received->front(), fromB);
    EXPECT_EQ(a.received->size(), 1u);

    // Another account's frame: read, refused, and the connection closed.
    const auto stranger = *sealLANFrame(identityFrom(50), messageFrom("someone-else"));
    auto socket = dial(b);
    socket->write(reinterpret_cast<const char*>(stranger.data()), static_cast<qint64>(stranger.size()));
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return closedByPeer(*socket); }));
    EXPECT_EQ(b.received->size(), 1u);

    // Sixteen connections at once are kept waiting for their frames; the seventeenth is
    // closed at once, and once they are gone frames get through again.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (std::size_t i = 0; i < PresenceLANPeer::kMaxIncoming; ++i) {
        held.push_back(dial(b));
        held.back()->write(QByteArray("\0\0", 2));
    }
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return b.peer->activeIncomingCount() == 16; }));
    auto seventeenth = dial(b);
    const auto own = *sealLANFrame(identityFrom(1), messageFrom(idA));
    seventeenth->write(reinterpret_cast<const char*>(own.data()), static_cast<qint64>(own.size()));
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return closedByPeer(*seventeenth); }));
    EXPECT_TRUE(std::ranges::none_of(held, [](const auto& s) { return closedByPeer(*s); }));
    EXPECT_EQ(b.received->size(), 1u);

    held.clear();
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return b.peer->activeIncomingCount() == 0; }));
    a.peer->broadcast(messageFrom(idA, now + 1));
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return b.received->size() == 2; }));

    a.peer->stop();
    b.peer->stop();
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return !a.peer->listeningPort() && !b.peer->listeningPort(); }));
}

// One device as the presence store sets it up: a coordinator without a relay, and a LAN
// peer whose messages the coordinator merges and to which it hands its changes.
struct Device {
    Device(QtRunLoop& loop, ServiceDiscovery& discovery, StreamSockets& sockets, const std::string& id)
        : folder(std::filesystem::temp_directory_path() / ("lumaro-lan-" + id)), webSockets(loop) {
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
        peer = PresenceLANPeer::make({loop, discovery, sockets, sandboxNetwork()}, identityFrom(1), id,
                                     [this, &loop](const PresenceLANMessage& m) {
                                         loop.post([this, m] {
                                             coordinator->applyPeerMessage(true, m.senderDeviceId, m.state,
                                                                           std::nullopt, m.events, std::nullopt);
                                         });
                                     });
        peer->start();
        coordinator->lanBroadcaster = [weak = std::weak_ptr(peer)](const PresenceLANMessage& m) {
            if (auto p = weak.lock()) p->broadcast(m);
        };
    }
    ~Device() {
        peer->stop();
        coordinator.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    const PetState& state() const { return coordinator->presence().value().state; }

    std::filesystem::path folder;
    NotificationCenter notifications;
    FakeWebSocketClient webSockets;
    MemoryDefaults userDefaults;
    MemoryDefaults widgetDefaults;
    std::unique_ptr<PetPresenceCoordinator> coordinator;
    std::shared_ptr<PresenceLANPeer> peer;
};

TEST_F(PresenceLANAvahiTest, TwoCoordinatorsOfOneAccountAgreeOnThePetAfterACall) {
    auto discoveryA = makeDiscovery();
    auto discoveryB = makeDiscovery();
    const std::string idA = "c" + runTag() + "-coordinator-a";
    const std::string idB = "d" + runTag() + "-coordinator-b";
    Device a(*loop_, *discoveryA, *sockets_, idA);
    Device b(*loop_, *discoveryB, *sockets_, idB);
    const auto seesOther = [](const Device& d, const std::string& other) {
        return std::ranges::any_of(d.peer->discoveredEndpoints(), [&](const DiscoveredService& s) {
            return s.name == PresenceLANPeer::serviceName(other);
        });
    };
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return seesOther(a, idB) && seesOther(b, idA); }));

    const auto before = b.state().version;
    a.coordinator->call(false, true, std::nullopt);
    ASSERT_TRUE(a.state().version > before);
    // The place of the pet, as the call left it on A, reaches B.
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return b.state().version == a.state().version; }));
    EXPECT_EQ(b.state().location, a.state().location);
    EXPECT_EQ(b.state().holderDeviceId, a.state().holderDeviceId);
    EXPECT_EQ(b.state().travel, a.state().travel);
    EXPECT_EQ(b.state().updatedBy, idA);
}

// Without a daemon the backend says so and every operation reports it; no sandbox needed.
// The bus library reads the system bus address once per process, so this runs in a
// process of its own.
int unavailableWithoutADaemon() {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/lumaro-test-bus", 1);
    testing::ensureQtApplication();
    QtRunLoop loop;
    AvahiServiceDiscovery discovery(loop);
    std::optional<std::expected<void, ServiceDiscoveryError>> published;
    std::optional<std::expected<ResolvedService, ServiceDiscoveryError>> resolved;
    int browses = 0;
    auto publication = discovery.publish("lumaro-none", "_lumarotest._tcp", 1, [&](auto r) { published = r; });
    auto browse = discovery.browse("_lumarotest._tcp", [&](const auto&) { ++browses; });
    auto resolving = discovery.resolve({"lumaro-none", "_lumarotest._tcp", "local"}, [&](auto r) { resolved = r; });
    // Nothing inside the calls.
    const bool quiet = !published && !resolved;
    const bool answered = testing::runEventLoopUntil([&] { return published && resolved; });
    const bool ok = !discovery.available() && quiet && answered &&
                    *published == std::unexpected(ServiceDiscoveryError::unavailable) &&
                    *resolved == std::unexpected(ServiceDiscoveryError::unavailable) && browses == 0;
    std::fprintf(stderr, ok ? "unavailable as expected\n" : "not as expected\n");
    return ok ? 0 : 1;
}

TEST(AvahiServiceDiscoveryTest, WithoutADaemonReportsUnavailable) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(unavailableWithoutADaemon()), ::testing::ExitedWithCode(0), "unavailable as expected");
}

}  // namespace
}  // namespace nappaw
