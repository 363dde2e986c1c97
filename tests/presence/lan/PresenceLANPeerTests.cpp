// The LAN peer in virtual time over the fake discovery and stream services: what it
// advertises and whom it sends to, coalescing of bursts, the limits on endpoints,
// incoming connections and frame lengths, the 5 s deadlines, and the self-filter.
#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/FakeLocalNetworks.hpp"
#include "platform/fake/FakeServiceDiscovery.hpp"
#include "platform/fake/FakeStreamSockets.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "presence/lan/PresenceLANFrame.hpp"
#include "presence/lan/PresenceLANPeer.hpp"
#include "presence/lan/LANTestSupport.hpp"

namespace nappaw {
namespace {

using namespace lan_testing;

constexpr const char* kDeviceA = "0a1b2c3d4e5f60718293-a";
constexpr const char* kDeviceB = "0a1b2c3d4e5f60718293-b";
// Both ids share their first 12 characters with kDeviceA.
constexpr const char* kTwinOfA = "0a1b2c3d4e5fzzzz";

struct Sent {
    PresenceLANMessage message;
    Bytes frame;
};

class PresenceLANPeerTest : public ::testing::Test {
protected:
    ManualRunLoop loop;
    FakeServiceDiscovery discovery{loop};
    FakeStreamSockets sockets{loop};
    // The announced peers listen at 127.0.0.1; here it stands for another host.
    FakeLocalNetworks networks{{"127.0.0.1"}};

    struct Peer {
        std::shared_ptr<PresenceLANPeer> peer;
        std::shared_ptr<std::vector<PresenceLANMessage>> received = std::make_shared<std::vector<PresenceLANMessage>>();
        std::shared_ptr<std::vector<Sent>> sent = std::make_shared<std::vector<Sent>>();
    };

    Peer makePeer(const std::string& deviceId, const FriendsIdentity& identity = identityFrom(1)) {
        Peer p;
        p.peer = PresenceLANPeer::make(
            {loop, discovery, sockets, networks}, identity, deviceId,
            [received = p.received](const PresenceLANMessage& m) { received->push_back(m); },
            [sent = p.sent](const PresenceLANMessage& m, const Bytes& frame) { sent->push_back({m, frame}); });
        return p;
    }

    Peer startedPeer(const std::string& deviceId, const FriendsIdentity& identity = identityFrom(1)) {
        auto p = makePeer(deviceId, identity);
        p.peer->start();
        loop.runPending();
        return p;
    }

    // Another device's service, listening at `port`.
    void announce(const std::string& name, std::uint16_t port) {
        discovery.announce({name, std::string(PresenceLANPeer::kServiceType), port, "127.0.0.1"});
        loop.runPending();
    }

    // The test connects to the peer's listener and writes these bytes.
    std::shared_ptr<FakeStreamConnection> dialAndWrite(const Peer& p, const Bytes& bytes) {
        auto conn = sockets.dial(*p.peer->listeningPort());
        EXPECT_NE(conn, nullptr);
        loop.runPending();
        if (!bytes.empty()) conn->write(std::string(bytes.begin(), bytes.end()), [](auto) {});
        loop.runPending();
        return conn;
    }
};

TEST_F(PresenceLANPeerTest, AdvertisesItselfOnceAndNeverSendsToItsOwnService) {
    auto a = makePeer(kDeviceA);
    a.peer->start();
    a.peer->start();
    // Nothing runs inside start().
    EXPECT_TRUE(discovery.entries().empty());
    loop.runPending();

    ASSERT_EQ(sockets.listeningPorts().size(), 1u);
    ASSERT_EQ(discovery.entries().size(), 1u);
    EXPECT_EQ(discovery.entries()[0].name, "pelko-0a1b2c3d4e5f");
    EXPECT_EQ(discovery.entries()[0].type, "_pelkopet._tcp");
    EXPECT_EQ(discovery.entries()[0].port, *a.peer->listeningPort());
    EXPECT_EQ(discovery.activeBrowses(), 1u);
    EXPECT_TRUE(a.peer->discoveredEndpoints().empty());

    // Another device whose id starts the same way is a peer all the same.
    announce(PresenceLANPeer::serviceName(kTwinOfA) + "x", 50001);
    announce("pelko-0a1b2c3d4e5g", 50002);
    ASSERT_EQ(a.peer->discoveredEndpoints().size(), 2u);
    EXPECT_EQ(a.peer->discoveredEndpoints()[0].name, "pelko-0a1b2c3d4e5fx");
    EXPECT_EQ(a.peer->discoveredEndpoints()[1].name, "pelko-0a1b2c3d4e5g");

    // A burst goes to both, never to this device's own listener.
    a.peer->broadcast(messageFrom(kDeviceA));
    loop.advance(0.1);
    ASSERT_EQ(sockets.outgoing().size(), 2u);
    EXPECT_EQ(sockets.outgoing()[0]->port(), 50001);
    EXPECT_EQ(sockets.outgoing()[1]->port(), 50002);
}

TEST_F(PresenceLANPeerTest, ServiceNamesTakeTwelveCharacters) {
    EXPECT_EQ(PresenceLANPeer::serviceName("0123456789abcdef"), "pelko-0123456789ab");
    EXPECT_EQ(PresenceLANPeer::serviceName("short"), "pelko-short");
    EXPECT_EQ(PresenceLANPeer::serviceName(""), "pelko-");
    // Characters, not bytes: a multi-byte character is kept whole.
    EXPECT_EQ(PresenceLANPeer::serviceName("小窝小窝小窝小窝小窝小窝小窝"), "pelko-小窝小窝小窝小窝小窝小窝");
}

TEST_F(PresenceLANPeerTest, TwoDevicesOfOneAccountExchangeAMessage) {
    auto a = startedPeer(kDeviceA);
    auto b = startedPeer(kDeviceB);
    ASSERT_EQ(a.peer->discoveredEndpoints().size(), 1u);
    ASSERT_EQ(b.peer->discoveredEndpoints().size(), 1u);

    const auto message = messageFrom(kDeviceA);
    a.peer->broadcast(message);
    loop.advance(0.079);
    EXPECT_TRUE(a.sent->empty());
    loop.advance(0.002);
    ASSERT_EQ(a.sent->size(), 1u);
    loop.runPending();

    ASSERT_EQ(b.received->size(), 1u);
    EXPECT_EQ((*b.received)[0], message);
    EXPECT_TRUE(a.received->empty());
    // Every connection closed once its one frame went.
    EXPECT_EQ(a.peer->activeOutgoingCount(), 0u);
    EXPECT_EQ(b.peer->activeIncomingCount(), 0u);
    EXPECT_TRUE(sockets.outgoing()[0]->closedHere());
}

TEST_F(PresenceLANPeerTest, ABurstBecomesOneFrameWithMergedStateAndEvents) {
    auto a = startedPeer(kDeviceA);
    auto first = messageFrom(kDeviceA, 1000.0);
    first.state = stateAt(7, kDeviceA, 990.0);
    first.events = {eventAt("a", 2000), eventAt("b", 3000)};
    auto second = messageFrom(kDeviceA, 1000.0504);
    second.state = stateAt(5, "phone-1", 995.0);  // behind on place, ahead on skin
    second.state.activeSkinId = "tabby";
    auto newerB = eventAt("b", 4000);
    newerB.payload.note = "again";
    second.events = {newerB, eventAt("c", 1000)};

    a.peer->broadcast(first);
    loop.advance(0.05);
    a.peer->broadcast(second);
    loop.advance(0.079);
    EXPECT_TRUE(a.sent->empty());
    loop.advance(0.002);
    ASSERT_EQ(a.sent->size(), 1u);

    const auto& sent = (*a.sent)[0].message;
    EXPECT_EQ(sent.senderDeviceId, kDeviceA);
    EXPECT_EQ(sent.sentAt, PresenceDate::fromMillis(1000050));
    EXPECT_EQ(sent.state, PetState::merge(first.state, second.state, second.sentAt));
    EXPECT_EQ(sent.state.version, 7);
    EXPECT_EQ(sent.state.activeSkinId, "tabby");
    ASSERT_EQ(sent.events.size(), 3u);
    EXPECT_EQ(sent.events[0].id, "c");
    EXPECT_EQ(sent.events[1].id, "a");
    EXPECT_EQ(sent.events[2], newerB);
    // The frame is what the message seals to.
    EXPECT_EQ(openLANFrame(identityFrom(1), (*a.sent)[0].frame), sent);
}

TEST_F(PresenceLANPeerTest, AFrameCarriesTheFiftyLatestEvents) {
    auto a = startedPeer(kDeviceA);
    auto message = messageFrom(kDeviceA);
    message.events.clear();
    // 60 events; each pair shares a millisecond and is then ordered by id.
    for (int i = 0; i < 60; ++i) {
        auto event = eventAt("id-" + std::string(1, static_cast<char>('z' - i % 2)) + std::to_string(i), 0);
        event.at = PresenceDate::fromSeconds(1000.0 + (i / 2) * 0.01 + (i % 2) * 0.0004);
        message.events.push_back(event);
    }
    a.peer->broadcast(message);
    loop.advance(0.1);
    ASSERT_EQ(a.sent->size(), 1u);
    const auto& events = (*a.sent)[0].message.events;
    ASSERT_EQ(events.size(), 50u);
    EXPECT_EQ(events.front().id, "id-y11");
    EXPECT_EQ(events.back().id, "id-z58");
    EXPECT_EQ(events[events.size() - 2].id, "id-y59");
    EXPECT_TRUE(std::ranges::is_sorted(events, [](const PetEvent& x, const PetEvent& y) {
        const auto xt = epochMilliseconds(x.at), yt = epochMilliseconds(y.at);
        return xt != yt ? xt < yt : x.id < y.id;
    }));
}

TEST_F(PresenceLANPeerTest, FlushesWithoutPeersDropsOversizedAndStopDiscardsAPendingBurst) {
    auto a = startedPeer(kDeviceA);
    // No peers: sealed and reported, sent nowhere.
    a.peer->broadcast(messageFrom(kDeviceA));
    loop.advance(0.1);
    EXPECT_EQ(a.sent->size(), 1u);
    EXPECT_TRUE(sockets.outgoing().empty());

    announce("pelko-other", 50001);
    // Too large to seal: dropped at the flush.
    auto huge = messageFrom(kDeviceA);
    huge.state.activeSkinId = std::string(33000, 's');
    a.peer->broadcast(huge);
    loop.advance(0.1);
    EXPECT_EQ(a.sent->size(), 1u);
    EXPECT_TRUE(sockets.outgoing().empty());

    // Stopped within the debounce: nothing goes.
    a.peer->broadcast(messageFrom(kDeviceA));
    loop.advance(0.05);
    a.peer->stop();
    loop.advance(1.0);
    EXPECT_EQ(a.sent->size(), 1u);
    EXPECT_TRUE(sockets.outgoing().empty());
    EXPECT_TRUE(sockets.listeningPorts().empty());
    EXPECT_EQ(discovery.entries().size(), 1u);  // only the other device's
    EXPECT_EQ(discovery.activeBrowses(), 0u);
    EXPECT_TRUE(a.peer->discoveredEndpoints().empty());
}

// A flush sends to at most 32 services; with more on the network the slots turn through
// them, so a flood of advertisements delays a real peer's frame but never drops it for good.
TEST_F(PresenceLANPeerTest, AFlushSendsToAtMost32AndTheSlotsTurnThroughTheRest) {
    auto a = startedPeer(kDeviceA);
    for (int i = 0; i < 40; ++i) {
        discovery.announce({"pelko-peer" + std::to_string(i), "_pelkopet._tcp", static_cast<std::uint16_t>(50000 + i),
                            "127.0.0.1"});
        if (i == 3) announce(PresenceLANPeer::serviceName(kDeviceA), 1);  // a stale copy of its own
    }
    loop.runPending();
    const auto& endpoints = a.peer->discoveredEndpoints();
    ASSERT_EQ(endpoints.size(), 40u);
    EXPECT_TRUE(std::ranges::none_of(endpoints, [](const DiscoveredService& s) {
        return s.name == PresenceLANPeer::serviceName(kDeviceA);
    }));

    std::set<std::uint16_t> reached;
    for (int flush = 0; flush < 2; ++flush) {
        const auto before = sockets.outgoing().size();
        a.peer->broadcast(messageFrom(kDeviceA));
        loop.advance(0.1);
        EXPECT_EQ(sockets.outgoing().size() - before, PresenceLANPeer::kMaxEndpoints) << "flush " << flush;
        for (std::size_t i = before; i < sockets.outgoing().size(); ++i) reached.insert(sockets.outgoing()[i]->port());
        loop.advance(5.1);
    }
    EXPECT_EQ(reached.size(), 40u) << "every service had its turn within two flushes";

    // A peer that goes is forgotten at once.
    discovery.withdraw("pelko-peer0", "_pelkopet._tcp");
    loop.runPending();
    EXPECT_EQ(a.peer->discoveredEndpoints().front().name, "pelko-peer1");
}

// A device whose frame opened under the account key is sent to first, by its service
// name, even when a flood of advertisements keeps it out of the browse results.
TEST_F(PresenceLANPeerTest, ADeviceThatProvedTheKeyIsSentToFirstWhateverTheFlood) {
    constexpr const char* kOther = "ffeeddccbbaa-other";
    auto a = startedPeer(kDeviceA);
    for (std::size_t i = 0; i < ServiceDiscovery::kMaxBrowseResults; ++i)
        discovery.announce({"pelko-flood" + std::to_string(i), "_pelkopet._tcp",
                            static_cast<std::uint16_t>(40000 + i), "127.0.0.1"});
    announce(PresenceLANPeer::serviceName(kOther), 50001);
    ASSERT_TRUE(std::ranges::none_of(a.peer->discoveredEndpoints(), [](const DiscoveredService& s) {
        return s.name == PresenceLANPeer::serviceName(kOther);
    }));
    EXPECT_NE(a.peer->nextFlushEndpoints().front().name, PresenceLANPeer::serviceName(kOther));

    dialAndWrite(a, *sealLANFrame(identityFrom(1), messageFrom(kOther)));
    ASSERT_EQ(a.received->size(), 1u);
    const auto next = a.peer->nextFlushEndpoints();
    ASSERT_EQ(next.size(), PresenceLANPeer::kMaxEndpoints);
    EXPECT_EQ(next.front().name, PresenceLANPeer::serviceName(kOther));

    a.peer->broadcast(messageFrom(kDeviceA));
    loop.advance(0.1);
    EXPECT_TRUE(std::ranges::any_of(sockets.outgoing(), [](const auto& c) { return c->port() == 50001; }));
}

// Advertisers whose connects hang hold at most 32 connections at once, whatever the flush
// rate; a device that proved the key is still sent to, and the skipped services keep
// their turn.
TEST_F(PresenceLANPeerTest, HangingConnectsToUnprovenServicesAreBoundedButAProvenDeviceIsStillSentTo) {
    constexpr const char* kOther = "ffeeddccbbaa-other";
    auto a = startedPeer(kDeviceA);
    for (int i = 0; i < 40; ++i)
        discovery.announce({"pelko-hang" + std::to_string(i), "_pelkopet._tcp", static_cast<std::uint16_t>(40000 + i),
                            "127.0.0.1"});
    announce(PresenceLANPeer::serviceName(kOther), 50001);
    dialAndWrite(a, *sealLANFrame(identityFrom(1), messageFrom(kOther)));
    ASSERT_EQ(a.received->size(), 1u);

    sockets.setHoldConnects(true);
    std::set<std::uint16_t> reached;
    for (int flush = 0; flush < 10; ++flush) {
        a.peer->broadcast(messageFrom(kDeviceA));
        loop.advance(0.1);
        // The unproven ones, and one to the proven device per flush.
        EXPECT_LE(a.peer->activeOutgoingCount() - (flush + 1), PresenceLANPeer::kMaxUnprovenOutgoing) << "flush " << flush;
    }
    std::size_t toOther = 0;
    for (const auto& c : sockets.outgoing()) {
        if (c->port() == 50001) ++toOther;
        else reached.insert(c->port());
    }
    EXPECT_EQ(toOther, 10u) << "the proven device gets every flush";
    EXPECT_EQ(reached.size(), PresenceLANPeer::kMaxUnprovenOutgoing);

    // Once the hanging ones time out, the turn goes on where it stopped.
    loop.advance(5.1);
    EXPECT_EQ(a.peer->activeOutgoingCount(), 0u);
    a.peer->broadcast(messageFrom(kDeviceA));
    loop.advance(0.1);
    for (const auto& c : sockets.outgoing()) reached.insert(c->port());
    EXPECT_EQ(reached.size(), 41u) << "every service had its turn";
}

// An advertisement may point anywhere; only addresses of other hosts on this computer's
// networks are connected to.
TEST_F(PresenceLANPeerTest, ConnectsOnlyToAddressesOnTheLocalNetworks) {
    auto a = startedPeer(kDeviceA);
    struct Case {
        const char* what;
        std::string address;
        bool connected;
    };
    const Case cases[] = {
        {"another host of the network", "127.0.0.1", true},
        {"loopback elsewhere", "127.0.0.2", false},
        {"an address off the local networks", "203.0.113.9", false},
        {"no address at all", "not-an-address", false},
    };
    for (const Case& c : cases) {
        discovery.announce({"pelko-target", "_pelkopet._tcp", 50007, c.address});
        loop.runPending();
        const auto before = sockets.outgoing().size();
        a.peer->broadcast(messageFrom(kDeviceA));
        loop.advance(0.1);
        ASSERT_EQ(sockets.outgoing().size() - before, c.connected ? 1u : 0u) << c.what;
        if (c.connected) EXPECT_EQ(sockets.outgoing().back()->host(), c.address);
        loop.advance(5.1);
        discovery.withdraw("pelko-target", "_pelkopet._tcp");
    }
}

TEST_F(PresenceLANPeerTest, OutgoingConnectionsLiveAtMostFiveSecondsAndAreNotRetried) {
    auto a = startedPeer(kDeviceA);
    announce("pelko-held", 50001);

    // A resolve that never answers is given up after 5 s.
    discovery.setHoldResolves(true);
    a.peer->broadcast(messageFrom(kDeviceA));
    loop.advance(0.1);
    EXPECT_EQ(discovery.resolvesWaiting(), 1u);
    EXPECT_EQ(a.peer->activeOutgoingCount(), 1u);
    loop.advance(4.9);
    EXPECT_EQ(a.peer->activeOutgoingCount(), 1u);
    loop.advance(0.1);
    EXPECT_EQ(discovery.resolvesWaiting(), 0u);
    EXPECT_EQ(a.peer->activeOutgoingCount(), 0u);

    // A connect that never completes is closed 5 s after it began.
    discovery.setHoldResolves(false);
    sockets.setHoldConnects(true);
    a.peer->broadcast(messageFrom(kDeviceA));
    loop.advance(0.1);
    ASSERT_EQ(sockets.outgoing().size(), 1u);
    loop.advance(4.95);
    EXPECT_FALSE(sockets.outgoing()[0]->closedHere());
    loop.advance(0.1);
    EXPECT_TRUE(sockets.outgoing()[0]->closedHere());
    EXPECT_EQ(a.peer->activeOutgoingCount(), 0u);

    // A refused connect is closed at once; nothing tries again.
    sockets.setHoldConnects(false);
    a.peer->broadcast(messageFrom(kDeviceA));
    loop.advance(0.1);
    ASSERT_EQ(sockets.outgoing().size(), 2u);
    EXPECT_EQ(sockets.outgoing()[1]->state(), StreamConnection::State::failed);
    EXPECT_TRUE(sockets.outgoing()[1]->closedHere());
    EXPECT_EQ(a.peer->activeOutgoingCount(), 0u);
    loop.advance(30);
    EXPECT_EQ(sockets.outgoing().size(), 2u);
}

TEST_F(PresenceLANPeerTest, IncomingHeadersOutsideOneTo32768CloseWithoutReadingOn) {
    auto b = startedPeer(kDeviceB);
    struct Case {
        std::uint32_t announced;
        bool readsBody;
    };
    for (const Case c : {Case{0, false}, Case{32769, false}, Case{0xFFFFFFFF, false}, Case{1, true}, Case{32768, true}}) {
        const Bytes header{static_cast<std::uint8_t>(c.announced >> 24), static_cast<std::uint8_t>(c.announced >> 16),
                           static_cast<std::uint8_t>(c.announced >> 8), static_cast<std::uint8_t>(c.announced)};
        auto conn = dialAndWrite(b, header);
        const auto& accepted = sockets.accepted().back();
        if (!c.readsBody) {
            EXPECT_TRUE(accepted->closedHere()) << c.announced;
            EXPECT_TRUE(conn->ended()) << c.announced;
            continue;
        }
        EXPECT_FALSE(accepted->closedHere()) << c.announced;
        EXPECT_EQ(accepted->pendingReadCount(), c.announced);
        // The whole body arrives: junk, dropped, and the connection closed.
        conn->write(std::string(c.announced, 'j'), [](auto) {});
        loop.runPending();
        EXPECT_TRUE(accepted->closedHere()) << c.announced;
    }
    EXPECT_TRUE(b.received->empty());
    EXPECT_EQ(b.peer->activeIncomingCount(), 0u);
}

TEST_F(PresenceLANPeerTest, ShortOrSilentIncomingConnectionsAreClosed) {
    auto b = startedPeer(kDeviceB);
    const auto frame = *sealLANFrame(identityFrom(1), messageFrom(kDeviceA));

    // Fewer than 4 bytes, then the sender closes.
    auto shortHeader = dialAndWrite(b, Bytes{0, 0});
    shortHeader->close();
    loop.runPending();
    EXPECT_TRUE(sockets.accepted().back()->closedHere());

    // A body shorter than announced.
    auto shortBody = dialAndWrite(b, Bytes(frame.begin(), frame.end() - 5));
    shortBody->close();
    loop.runPending();
    EXPECT_TRUE(sockets.accepted().back()->closedHere());

    // Nothing at all: closed after 5 s.
    auto silent = dialAndWrite(b, {});
    loop.advance(4.9);
    EXPECT_FALSE(sockets.accepted().back()->closedHere());
    loop.advance(0.1);
    EXPECT_TRUE(sockets.accepted().back()->closedHere());
    EXPECT_TRUE(silent->ended());

    EXPECT_TRUE(b.received->empty());
    EXPECT_EQ(b.peer->activeIncomingCount(), 0u);
}

TEST_F(PresenceLANPeerTest, DeliversOnlyFramesOfItsAccountFromOtherDevices) {
    auto b = startedPeer(kDeviceB);
    const auto ownAccount = *sealLANFrame(identityFrom(1), messageFrom(kDeviceA));
    Bytes changed = ownAccount;
    changed[changed.size() / 2] ^= 0x40;
    struct Case {
        const char* what;
        Bytes frame;
        bool delivered;
    };
    const std::vector<Case> cases = {
        {"another account", *sealLANFrame(identityFrom(50), messageFrom(kDeviceA)), false},
        {"a changed byte", changed, false},
        {"its own device id", *sealLANFrame(identityFrom(1), messageFrom(kDeviceB)), false},
        {"no message", *sealLANFrameBytes(identityFrom(1), bytesOf("{\"state\":{}}")), false},
        {"another device of the account", ownAccount, true},
    };
    for (const auto& c : cases) {
        b.received->clear();
        auto conn = dialAndWrite(b, c.frame);
        EXPECT_EQ(b.received->size(), c.delivered ? 1u : 0u) << c.what;
        EXPECT_TRUE(sockets.accepted().back()->closedHere()) << c.what;
        EXPECT_TRUE(conn->ended()) << c.what;
    }
    EXPECT_EQ(b.received->front(), messageFrom(kDeviceA));
}

// Anyone on the network may capture a frame and send it back: each frame is taken once,
// and only when it was sent within five minutes of this computer's clock.
TEST_F(PresenceLANPeerTest, TakesEachFrameOnceAndOnlyFromWithinTheFreshnessWindow) {
    auto b = startedPeer(kDeviceB);
    const double now = static_cast<double>(loop.epochMillis()) / 1000.0;
    const auto fresh = *sealLANFrame(identityFrom(1), messageFrom(kDeviceA, now));
    struct Case {
        const char* what;
        Bytes frame;
        bool delivered;
    };
    const std::vector<Case> cases = {
        {"a fresh frame", fresh, true},
        {"the same frame again", fresh, false},
        {"the same message sealed anew", *sealLANFrame(identityFrom(1), messageFrom(kDeviceA, now)), true},
        {"sent 299 s ago", *sealLANFrame(identityFrom(1), messageFrom(kDeviceA, now - 299)), true},
        {"sent 301 s ago", *sealLANFrame(identityFrom(1), messageFrom(kDeviceA, now - 301)), false},
        {"sent 301 s ahead", *sealLANFrame(identityFrom(1), messageFrom(kDeviceA, now + 301)), false},
        {"another sender's fresh frame", *sealLANFrame(identityFrom(1), messageFrom(kTwinOfA, now)), true},
    };
    for (const auto& c : cases) {
        b.received->clear();
        auto conn = dialAndWrite(b, c.frame);
        EXPECT_EQ(b.received->size(), c.delivered ? 1u : 0u) << c.what;
        EXPECT_TRUE(conn->ended()) << c.what;
    }
}

// The memory of one sender is bounded; a frame it forgot is refused by its time, so
// pushing frames out of the memory does not make them new again.
TEST_F(PresenceLANPeerTest, AFrameForgottenFromTheBoundedMemoryIsStillRefused) {
    auto b = startedPeer(kDeviceB);
    const double now = static_cast<double>(loop.epochMillis()) / 1000.0;
    std::vector<Bytes> frames;
    for (std::size_t i = 0; i <= PresenceLANPeer::kMaxRememberedFrames; ++i)
        frames.push_back(*sealLANFrame(identityFrom(1), messageFrom(kDeviceA, now - 100 + static_cast<double>(i))));
    for (const auto& frame : frames) dialAndWrite(b, frame);
    EXPECT_EQ(b.received->size(), frames.size());
    b.received->clear();
    dialAndWrite(b, frames.front());
    dialAndWrite(b, frames.back());
    EXPECT_TRUE(b.received->empty());
    dialAndWrite(b, *sealLANFrame(identityFrom(1), messageFrom(kDeviceA, now)));
    EXPECT_EQ(b.received->size(), 1u) << "newer frames still come through";
}

TEST_F(PresenceLANPeerTest, ASeventeenthConnectionIsClosedAtOnce) {
    auto b = startedPeer(kDeviceB);
    std::vector<std::shared_ptr<FakeStreamConnection>> open;
    for (std::size_t i = 0; i < PresenceLANPeer::kMaxIncoming; ++i) open.push_back(dialAndWrite(b, Bytes{0, 0}));
    EXPECT_EQ(b.peer->activeIncomingCount(), 16u);
    EXPECT_TRUE(std::ranges::none_of(open, [](const auto& c) { return c->ended(); }));

    const auto frame = *sealLANFrame(identityFrom(1), messageFrom(kDeviceA));
    auto seventeenth = dialAndWrite(b, frame);
    EXPECT_TRUE(seventeenth->ended());
    EXPECT_TRUE(b.received->empty());

    // Once one of them goes, a new connection is served again.
    open[0]->close();
    loop.runPending();
    EXPECT_EQ(b.peer->activeIncomingCount(), 15u);
    dialAndWrite(b, frame);
    EXPECT_EQ(b.received->size(), 1u);
}

TEST_F(PresenceLANPeerTest, RunsWithoutAListenerAndWithoutADaemon) {
    sockets.setListenFails(true);
    auto a = startedPeer(kDeviceA);
    EXPECT_FALSE(a.peer->listeningPort().has_value());
    EXPECT_TRUE(discovery.entries().empty());
    announce("pelko-other", 50001);
    a.peer->broadcast(messageFrom(kDeviceA));
    loop.advance(0.1);
    EXPECT_EQ(sockets.outgoing().size(), 1u);

    // No daemon: no peers are found and nothing is sent, but broadcasting still flushes.
    FakeServiceDiscovery none{loop};
    none.setAvailable(false);
    auto c = PresenceLANPeer::make({loop, none, sockets, networks}, identityFrom(1), kDeviceB, [](const auto&) {});
    c->start();
    c->broadcast(messageFrom(kDeviceB));
    loop.advance(0.1);
    EXPECT_TRUE(c->discoveredEndpoints().empty());
}

TEST_F(PresenceLANPeerTest, ScheduledWorkOfADroppedPeerDoesNothingButStopStillRuns) {
    auto a = makePeer(kDeviceA);
    a.peer->start();
    a.peer.reset();
    loop.runPending();
    EXPECT_TRUE(discovery.entries().empty());
    EXPECT_TRUE(sockets.listeningPorts().empty());

    auto b = startedPeer(kDeviceB);
    ASSERT_EQ(sockets.listeningPorts().size(), 1u);
    b.peer->broadcast(messageFrom(kDeviceB));
    b.peer->stop();
    b.peer.reset();
    loop.advance(1.0);
    EXPECT_TRUE(sockets.listeningPorts().empty());
    EXPECT_TRUE(discovery.entries().empty());
    EXPECT_TRUE(b.sent->empty());
}

}  // namespace
}  // namespace nappaw
