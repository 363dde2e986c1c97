// The relay client and the live connection over the app's real Qt transports against the
// loopback relay, which checks every signature on its own: registration, the pet, pushes,
// intents and the event feed; the live socket's pushes, the removal close and the pong
// deadline; an http address off loopback; and the same over TLS with a certificate the
// test makes.
#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "linux/QtHttpTransport.hpp"
#include "linux/QtRunLoop.hpp"
#include "linux/QtWebSocketClient.hpp"
#include "presence/PresenceJson.hpp"
#include "presence/transport/PresenceDevicePairing.hpp"
#include "presence/transport/PresenceLiveConnection.hpp"
#include "presence/transport/RelayRequest.hpp"
#include "support/LoopbackRelay.hpp"

namespace nappaw {
namespace {

using json = nlohmann::json;
using testing::LoopbackRelay;
using testing::runEventLoopUntil;

constexpr const char* kHere = "mac-1";
constexpr std::int64_t kT0 = 1'765'000'000'000;

std::vector<std::uint8_t> rawPublicKey(const Ed25519::PrivateKey& key) {
    // Kept in a variable so that begin() and end() come from the same object; two calls to raw()
    // could give iterators into two different copies.
    const auto raw = key.publicKey().raw();
    return {raw.begin(), raw.end()};
}

RegisteredDevice thisMac() {
    RegisteredDevice device;
    device.deviceId = kHere;
    device.kind = PetDeviceKind::mac;
    device.name = "Desk";
    device.lastActiveAt = PresenceDate::fromMillis(kT0);
    device.activeScore = 3;
    return device;
}

PetEvent event(int n) {
    PetEvent e;
    // Id and time both follow from n, so calling this twice with the same n makes the same event
    // again. The duplicate check in the event upload relies on that.
    e.id = "event-" + std::to_string(n);
    e.type = PetEventType::skinChanged;
    e.deviceId = kHere;
    e.at = PresenceDate::fromMillis(kT0 + n);
    e.payload.skinId = "builtin.cat";
    return e;
}

::testing::AssertionResult isFriendsError(const ServerCallError& error, const FriendsError& expected) {
    // Null when the error is of another kind, which has to be ruled out before the comparison
    // below can dereference it.
    const FriendsError* got = friendsError(error);
    if (!got) return ::testing::AssertionFailure() << "not a FriendsError";
    if (!(*got == expected))
        return ::testing::AssertionFailure() << "FriendsError status " << got->status << " code " << got->code;
    return ::testing::AssertionSuccess();
}

// Runs one relay call to its end on the Qt event loop.
template <class T>
RelayResult<T> await(const std::function<void(RelayCompletion<T>)>& start) {
    std::optional<RelayResult<T>> result;
    // The completion may run during this call or later from the event loop. Both work, because the
    // wait below looks at the stored result before anything is taken from it. A call that never
    // finishes comes back as a transport failure instead of an empty optional being read.
    start([&](RelayResult<T> r) { result = std::move(r); });
    if (!runEventLoopUntil([&] { return result.has_value(); }))
        return std::unexpected(ServerCallError{FriendsError::transport()});
    return std::move(*result);
}

class RelayLoopbackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::ensureQtApplication(); }

    // The default argument gives gtest the constructor without arguments it needs for plain tests,
    // while the TLS fixture passes its own setting through the same constructor.
    explicit RelayLoopbackTest(LoopbackRelay::Security security = LoopbackRelay::Security::plain)
        : relay(security) {}

    void SetUp() override {
        relay.trustAccountKey(rawPublicKey(identity.signing));
        // The device key is tied to kHere, unlike the account key above, which is trusted without
        // a device id. A request signed with it is refused when it names another device.
        relay.trustDeviceKey(kHere, rawPublicKey(deviceKey.signing));
    }

    static FriendsIdentity makeIdentity() {
        auto identity = FriendsIdentity::generate();
        // Thrown, not asserted: gtest's fatal assertions work only in functions that return void,
        // and this one returns the value a member is initialized with.
        if (!identity) throw std::runtime_error("no identity");
        return std::move(*identity);
    }
    static PelkoDeviceKey makeDeviceKey() {
        auto key = Ed25519::PrivateKey::generate();
        if (!key) throw std::runtime_error("no device key");
        return PelkoDeviceKey{std::move(*key), kHere, std::string("owner-1")};
    }

    PresenceRelayClient client(PelkoAuthSigner signer, std::string baseURL = {}, HttpTransport* transport = nullptr) {
        FriendsConfig config;
        config.baseURL = ServerURL::parse(baseURL.empty() ? relay.baseURL() : baseURL);
        // A null transport means the fixture's shared one. The TLS test passes its own, so that a
        // refusal there leaves the shared one untouched.
        return PresenceRelayClient(std::move(config), std::move(signer),
                                   PresenceHTTPTransport(transport ? *transport : http), {}, loop);
    }
    PresenceRelayClient accountClient() { return client(PelkoAuthSigner::account(identity)); }
    PresenceRelayClient deviceClient() { return client(PelkoAuthSigner::device(deviceKey)); }

    ::testing::AssertionResult everyRequestSignedWell() const {
        // Covers everything the relay has recorded since it was built and holds trivially when
        // that is nothing, so the tests call it after they have sent something.
        for (const auto& request : relay.requests())
            if (!request.signatureValid)
                return ::testing::AssertionFailure() << request.method << " " << request.target << " not signed well";
        return ::testing::AssertionSuccess();
    }

    // The live connection of this Mac, with what it hands on.
    struct Live {
        std::shared_ptr<PresenceLiveConnection> connection;
        int connects = 0;
        std::vector<PetState> states;
        std::vector<std::pair<std::optional<std::int64_t>, std::optional<SyncedReminderPreferences>>> reminders;
        std::vector<std::string> removed;
    };

    std::unique_ptr<Live> startLive(const PresenceRelayClient& relayClient, PresenceLiveConnection::Timing timing = {}) {
        // On the heap so that its address stays the same: the callbacks below keep a raw pointer
        // to it. The caller therefore has to hold on to the returned pointer for as long as the
        // connection may still call back.
        auto live = std::make_unique<Live>();
        PresenceLiveConnection::Callbacks callbacks;
        // The client is captured by value, so a caller may pass a temporary, as the reconnect test
        // does with deviceClient(). The request is made inside the callback and not ahead of time,
        // which lets a reconnect carry a new timestamp and signature.
        callbacks.makeRequest = [relayClient] { return liveSocketRequest(relayClient.makeLiveRequest(kHere)); };
        callbacks.onState = [l = live.get()](PetState state) { l->states.push_back(std::move(state)); };
        callbacks.onReminders = [l = live.get()](std::optional<std::int64_t> quiet,
                                                 std::optional<SyncedReminderPreferences> prefs) {
            l->reminders.emplace_back(quiet, std::move(prefs));
        };
        callbacks.onDeviceRemoved = [l = live.get()](const std::string& id) { l->removed.push_back(id); };
        callbacks.onConnected = [l = live.get()] { ++l->connects; };
        live->connection = PresenceLiveConnection::make(loop, sockets, std::move(callbacks), timing);
        live->connection->start();
        return live;
    }

    FriendsIdentity identity = makeIdentity();
    PelkoDeviceKey deviceKey = makeDeviceKey();
    // Stands before the transports built on it and so outlives them. The relay comes last and is
    // the first to be destroyed.
    QtRunLoop loop;
    QtHttpTransport http{loop};
    QtWebSocketClient sockets{loop};
    LoopbackRelay relay;
};

TEST_F(RelayLoopbackTest, AccountRegistersFetchesPushesAndSyncsEvents) {
    const auto relayClient = accountClient();

    // The response type is spelled out because await() takes a std::function, and a template
    // argument cannot be deduced for that from a lambda.
    auto registered = await<DeviceUpsertResponse>(
        [&](auto done) { relayClient.registerDevice(thisMac(), false, false, std::move(done)); });
    ASSERT_TRUE(registered.has_value());
    EXPECT_EQ(registered->device.deviceId, kHere);
    EXPECT_EQ(registered->device.name, "Desk");
    ASSERT_EQ(relay.devices().size(), 1u);

    auto snapshot = await<PetSyncSnapshot>([&](auto done) { relayClient.fetchPet(std::move(done)); });
    ASSERT_TRUE(snapshot.has_value());
    ASSERT_EQ(snapshot->devices.size(), 1u);
    EXPECT_EQ(snapshot->devices[0].deviceId, kHere);

    PetState next = snapshot->state;
    // A push has to be ahead of the state the relay holds. One step past the fetched version is
    // enough, as the applied answer below shows.
    next.version += 1;
    next.location = PetLocation::mac;
    next.holderDeviceId = kHere;
    next.updatedBy = kHere;
    next.updatedAt = PresenceDate::fromMillis(kT0);
    auto pushed = await<PetPushResponse>(
        [&](auto done) { relayClient.pushState(next, kHere, false, std::nullopt, std::move(done)); });
    ASSERT_TRUE(pushed.has_value());
    EXPECT_TRUE(pushed->applied);
    EXPECT_FALSE(pushed->conflict);
    EXPECT_EQ(pushed->state, next);
    EXPECT_EQ(relay.petState()["holderDeviceId"], kHere);

    // The same version again is no longer ahead of the relay's.
    PetState stale = next;
    stale.activeSkinId = "builtin.dog";
    auto conflicting = await<PetPushResponse>(
        [&](auto done) { relayClient.pushState(stale, kHere, false, std::nullopt, std::move(done)); });
    ASSERT_TRUE(conflicting.has_value());
    EXPECT_FALSE(conflicting->applied);
    EXPECT_TRUE(conflicting->conflict);
    // The refused push is answered with the state the relay kept, so the caller gets what it needs
    // to catch up; the "builtin.dog" skin has not got in.
    EXPECT_EQ(conflicting->state, next);

    auto uploaded = await<PetEventsPushResponse>(
        [&](auto done) { relayClient.pushEvents({event(1), event(2), event(3)}, std::move(done)); });
    ASSERT_TRUE(uploaded.has_value());
    EXPECT_EQ(uploaded->accepted, 3);
    EXPECT_EQ(uploaded->next, 3);
    // event(3) is already stored, so of these two just event(4) is new: one accepted, one
    // duplicate. The relay now holds four events.
    auto again = await<PetEventsPushResponse>(
        [&](auto done) { relayClient.pushEvents({event(3), event(4)}, std::move(done)); });
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->accepted, 1);
    EXPECT_EQ(again->duplicates, 1);

    relay.setEventPageSize(3);
    // The cursor is the last sequence number already seen. Asking after 1 with a page size of 3
    // gives events 2, 3 and 4, and `next` becomes 4; asking again after 4 gives an empty page, not
    // an error.
    auto page = await<PetEventsPage>([&](auto done) { relayClient.fetchEvents(1, std::move(done)); });
    ASSERT_TRUE(page.has_value());
    ASSERT_EQ(page->events.size(), 3u);
    EXPECT_EQ(page->events[0].id, "event-2");
    EXPECT_EQ(page->events[0].seq, 2);
    EXPECT_EQ(page->events[2].payload.skinId, "builtin.cat");
    EXPECT_EQ(page->next, 4);
    auto empty = await<PetEventsPage>([&](auto done) { relayClient.fetchEvents(page->next, std::move(done)); });
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->events.empty());

    SyncedReminderPreferences prefs;
    prefs.sedentaryEnabled = true;
    prefs.sedentaryMinutes = 45;
    prefs.modifiedAt = kT0;
    auto reminders = await<SyncedRemindersResponse>(
        [&](auto done) { relayClient.pushReminders(kT0 + 60'000, prefs, std::move(done)); });
    ASSERT_TRUE(reminders.has_value());
    EXPECT_EQ(reminders->quietUntil, kT0 + 60'000);
    EXPECT_EQ(reminders->reminders, prefs);

    // One registration, one pet read, two state pushes, two event uploads, two event pages and one
    // reminder push make nine, so no call was repeated or sent besides these.
    EXPECT_EQ(relay.requests().size(), 9u);
    EXPECT_TRUE(everyRequestSignedWell());
}

TEST_F(RelayLoopbackTest, DeviceKeyAsksThroughIntentsAndIsHeardOnlyAsItself) {
    const auto relayClient = deviceClient();
    auto registered = await<DeviceUpsertResponse>(
        [&](auto done) { relayClient.registerDevice(thisMac(), false, false, std::move(done)); });
    ASSERT_TRUE(registered.has_value());

    auto called = await<PetIntentResponse>(
        [&](auto done) { relayClient.sendIntent(PetIntent::call(PetTravelReason::call), kHere, std::move(done)); });
    ASSERT_TRUE(called.has_value());
    EXPECT_TRUE(called->applied);
    EXPECT_EQ(called->state.location, PetLocation::traveling);
    ASSERT_TRUE(called->state.travel.has_value());
    EXPECT_EQ(called->state.travel->toDeviceId, kHere);
    EXPECT_EQ(relay.requests().back().scheme, "Pelko-Dev");
    // Asked here, before the calls that are meant to be refused, because it looks at all the
    // requests the relay has recorded.
    EXPECT_TRUE(everyRequestSignedWell());

    // A device's key speaks for no other device.
    RegisteredDevice other = thisMac();
    // The request is still signed with the key trusted for mac-1, so the signature itself is in
    // order. What is refused is the device it names, hence 403 and not 401.
    other.deviceId = "mac-2";
    auto foreign = await<DeviceUpsertResponse>(
        [&](auto done) { relayClient.registerDevice(other, false, false, std::move(done)); });
    ASSERT_FALSE(foreign.has_value());
    EXPECT_TRUE(isFriendsError(foreign.error(), FriendsError::server(403, "forbidden")));

    // A key the relay does not know, and a device it removed.
    auto strangerKey = Ed25519::PrivateKey::generate();
    ASSERT_TRUE(strangerKey.has_value());
    // Claims the same device id with a key the relay was never given. The answer is 401
    // "unknown_key", so the id alone proves nothing.
    const auto stranger = client(PelkoAuthSigner::device(PelkoDeviceKey{std::move(*strangerKey), kHere, {}}));
    auto unknown = await<PetSyncSnapshot>([&](auto done) { stranger.fetchPet(std::move(done)); });
    ASSERT_FALSE(unknown.has_value());
    EXPECT_TRUE(isFriendsError(unknown.error(), FriendsError::server(401, "unknown_key")));

    relay.removeDevice(kHere);
    auto gone = await<PetSyncSnapshot>([&](auto done) { relayClient.fetchPet(std::move(done)); });
    ASSERT_FALSE(gone.has_value());
    // Differs from the stranger's answer although both are refused: the relay still recognises the
    // key of a device it removed, and the code tells the client that it was removed.
    EXPECT_TRUE(isFriendsError(gone.error(), FriendsError::server(403, "device_removed")));
}

TEST_F(RelayLoopbackTest, LiveSocketDeliversStateAndRemindersThenStopsOnTheRemovalClose) {
    const auto relayClient = deviceClient();
    auto live = startLive(relayClient);
    ASSERT_TRUE(runEventLoopUntil([&] { return live->connection->isConnected(); }));
    EXPECT_EQ(live->connects, 1);
    // This test registers nothing first, so the socket's opening is the latest request the relay
    // has recorded. It carries a signature like any other call.
    const auto& opening = relay.requests().back();
    EXPECT_EQ(opening.target, "/v1/me/live?device=mac-1");
    EXPECT_TRUE(opening.signatureValid);

    json state = relay.petState();
    state["version"] = 7;
    state["activeSkinId"] = "builtin.fox";
    state["updatedAt"] = kT0;
    relay.setPetState(state);
    const json prefs = {{"sedentaryEnabled", false}, {"sedentaryMinutes", 60}, {"sleepStartMinute", 1380},
                        {"sleepEndMinute", 420},     {"strictMode", true},     {"modifiedAt", kT0}};
    relay.pushReminders(kT0 + 5000, prefs);
    relay.pushText(R"({"type":"deviceRemoved","deviceId":"iphone-9"})");
    // The removal of another device was sent last on the same socket, so when it arrives the state
    // and the reminders before it have been delivered. The size checks that follow can then be
    // exact without a further wait.
    ASSERT_TRUE(runEventLoopUntil([&] { return !live->removed.empty(); }));
    ASSERT_EQ(live->states.size(), 1u);
    EXPECT_EQ(live->states[0].version, 7);
    EXPECT_EQ(live->states[0].activeSkinId, "builtin.fox");
    ASSERT_EQ(live->reminders.size(), 1u);
    EXPECT_EQ(live->reminders[0].first, kT0 + 5000);
    ASSERT_TRUE(live->reminders[0].second.has_value());
    EXPECT_EQ(live->reminders[0].second->sleepStartMinute, 1380);
    EXPECT_TRUE(live->reminders[0].second->strictMode);
    EXPECT_EQ(live->removed[0], "iphone-9");

    // A state the relay changes through an intent reaches the socket too.
    auto called = await<PetIntentResponse>(
        [&](auto done) { relayClient.sendIntent(PetIntent::setSkin("builtin.owl"), kHere, std::move(done)); });
    ASSERT_TRUE(called.has_value());
    // The intent's answer comes over HTTP and the push over the socket, so having the one does not
    // mean the other has arrived.
    ASSERT_TRUE(runEventLoopUntil([&] { return live->states.size() == 2; }));
    EXPECT_EQ(live->states[1].activeSkinId, "builtin.owl");

    relay.removeDevice(kHere);
    ASSERT_TRUE(runEventLoopUntil([&] { return live->removed.size() == 2; }));
    // The relay's close for this device is handed on as "*", unlike the pushed message, which gave
    // the id "iphone-9". A caller can tell by it that its own link has ended.
    EXPECT_EQ(live->removed[1], "*");
    EXPECT_EQ(live->connection->phase(), PresenceLiveConnection::Phase::stopped);
    EXPECT_FALSE(live->connection->isConnected());
    // Counts openings, and so shows that the stopped connection has not tried again.
    EXPECT_EQ(relay.liveConnectionCount(), 1u);
}

TEST_F(RelayLoopbackTest, RelayThatStopsAnsweringPingsIsNoticedAndReconnected) {
    PresenceLiveConnection::Timing timing;
    timing.pingIntervalSeconds = 0.2;
    timing.pongDeadlineSeconds = 0.3;
    timing.initialBackoffSeconds = 0.05;
    timing.maxBackoffSeconds = 0.2;
    auto live = startLive(deviceClient(), timing);
    ASSERT_TRUE(runEventLoopUntil([&] { return live->connection->isConnected(); }));

    // The socket stays open and the relay sends no close, so the missing pong is the one sign the
    // client gets.
    relay.setAnswersPings(false);
    ASSERT_TRUE(runEventLoopUntil([&] { return !live->connection->isConnected(); })) << "half-open socket kept";
    // Has to be turned back on before the wait: a new socket counts as connected only after a ping
    // on it was answered.
    relay.setAnswersPings(true);
    ASSERT_TRUE(runEventLoopUntil([&] { return live->connects == 2 && live->connection->isConnected(); }));
    EXPECT_GE(relay.liveConnectionCount(), 2u);
    // Each opening was signed anew.
    EXPECT_TRUE(everyRequestSignedWell());
    std::vector<std::string> stamps;
    for (const auto& request : relay.requests())
        if (request.target.starts_with("/v1/me/live")) stamps.push_back(request.timestamp);
    ASSERT_GE(stamps.size(), 2u);
    // The timestamp is part of what the relay records for an opening. Two different ones show that
    // the request was built again for the reconnect and not sent a second time as it was.
    EXPECT_NE(stamps.front(), stamps.back());
    live->connection->stop();
}

TEST_F(RelayLoopbackTest, PlainHttpOffLoopbackIsRefusedBeforeAnythingIsSent) {
    EXPECT_FALSE(FriendsConfig::baseURLFromSetting("http://192.0.2.10:8080").has_value());
    EXPECT_FALSE(FriendsConfig::baseURLFromSetting("http://relay.example").has_value());
    EXPECT_TRUE(FriendsConfig::baseURLFromSetting(relay.baseURL()).has_value());

    // A configuration that holds one anyway sends nothing and opens no socket.
    const auto relayClient = client(PelkoAuthSigner::device(deviceKey), "http://192.0.2.10:8080");
    auto fetched = await<PetSyncSnapshot>([&](auto done) { relayClient.fetchPet(std::move(done)); });
    ASSERT_FALSE(fetched.has_value());
    // The error is notConfigured and not transport, which tells a refusal made on this side from
    // an attempt that failed on the network.
    EXPECT_TRUE(isFriendsError(fetched.error(), FriendsError::notConfigured()));
    const auto liveRequest = relayClient.makeLiveRequest(kHere);
    ASSERT_FALSE(liveRequest.has_value());
    EXPECT_TRUE(isFriendsError(liveRequest.error(), FriendsError::notConfigured()));
    EXPECT_TRUE(relay.requests().empty());
}

TEST_F(RelayLoopbackTest, OfferedLinkIsClaimedThenItsKeySpeaksForTheDevice) {
    auto newKey = Ed25519::PrivateKey::generate();
    ASSERT_TRUE(newKey.has_value());
    // Without an owner yet: the key is made before anyone has claimed it, and the owner's id
    // becomes known through the claim.
    const PelkoDeviceKey offeredKey{std::move(*newKey), "mac-7", std::nullopt};
    const auto offer = PresenceDevicePairing::makePairingLink(offeredKey, "mac-7", "Desk", "mac");
    ASSERT_TRUE(offer.has_value());
    FriendsConfig config;
    config.baseURL = ServerURL::parse(relay.baseURL());
    // The result has two layers. The outer one says whether the poll itself worked, the inner one
    // whether the link has been claimed, so an unclaimed link is a success holding nothing.
    auto poll = [&] {
        return await<std::optional<ClaimedPairingLink>>([&](auto done) {
            pollPairingLink(offer->code, config, PresenceHTTPTransport(http), loop, std::move(done));
        });
    };

    auto unclaimed = poll();
    ASSERT_TRUE(unclaimed.has_value());
    EXPECT_FALSE(unclaimed->has_value());

    // The claim goes by the link while the poll asks by the code, the two halves of the offer.
    // After the claim the same poll returns the owner's id and the device's.
    ASSERT_TRUE(relay.claimLink(offer->link, "owner-1"));
    auto claimed = poll();
    ASSERT_TRUE(claimed.has_value());
    ASSERT_TRUE(claimed->has_value());
    EXPECT_EQ(**claimed, (ClaimedPairingLink{"owner-1", "mac-7"}));
    // Polling happens before the relay has any reason to know the key, so these requests carry no
    // authorization at all.
    for (const auto& request : relay.requests()) EXPECT_FALSE(request.hasAuthorization) << request.target;

    // The key the link carried now signs for its device.
    const auto paired = client(PelkoAuthSigner::device(PelkoDeviceKey{offeredKey.signing, "mac-7", "owner-1"}));
    auto fetched = await<PetSyncSnapshot>([&](auto done) { paired.fetchPet(std::move(done)); });
    ASSERT_TRUE(fetched.has_value());
    EXPECT_TRUE(relay.requests().back().signatureValid);
}

TEST_F(RelayLoopbackTest, PairingCodeIsRedeemedOnceUnsigned) {
    // The space and the slash are there to test the escaping. They must arrive as %20 and %2F,
    // since a bare slash would split the code into two path segments and reach another address.
    relay.offerPairCode("one time/code", "sealed-bundle-text");
    FriendsConfig config;
    config.baseURL = ServerURL::parse(relay.baseURL());
    auto redeem = [&] {
        return await<std::string>([&](auto done) {
            pairWithCode("one time/code", config, PresenceHTTPTransport(http), loop, std::move(done));
        });
    };
    auto sealed = redeem();
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(*sealed, "sealed-bundle-text");
    EXPECT_EQ(relay.requests().back().target, "/v1/devices/pair/one%20time%2Fcode");
    EXPECT_FALSE(relay.requests().back().hasAuthorization);
    EXPECT_TRUE(relay.requests().back().body.empty());

    // Redeeming uses the code up, so the second attempt gets the same answer as a code that does
    // not exist.
    auto again = redeem();
    ASSERT_FALSE(again.has_value());
    EXPECT_TRUE(isFriendsError(again.error(), FriendsError::server(404, "not_found")));
}

// Takes over the keys, the clients and startLive() unchanged; just the relay's security differs,
// so what passes here passed through the same code as the plain tests.
class RelayTlsLoopbackTest : public RelayLoopbackTest {
protected:
    RelayTlsLoopbackTest() : RelayLoopbackTest(LoopbackRelay::Security::tls) {}
};

TEST_F(RelayTlsLoopbackTest, RegistersAndGoesLiveOverTls) {
    ASSERT_TRUE(relay.baseURL().starts_with("https://127.0.0.1:"));
    const auto relayClient = deviceClient();

    {
        // Before the test trusts the certificate, the app's transport refuses the server. (A
        // transport of its own: the Qt network manager that was refused keeps refusing that host.)
        QtHttpTransport refusing{loop};
        const auto untrustingClient = client(PelkoAuthSigner::device(deviceKey), {}, &refusing);
        auto untrusted = await<DeviceUpsertResponse>(
            [&](auto done) { untrustingClient.registerDevice(thisMac(), false, false, std::move(done)); });
        ASSERT_FALSE(untrusted.has_value());
        EXPECT_TRUE(isFriendsError(untrusted.error(), FriendsError::transport()));
        // The TLS handshake fails before any HTTP is sent, so the relay has no request to record,
        // not even a refused one.
        EXPECT_TRUE(relay.requests().empty());
    }

    // Must come after the block above, which needs the certificate to be unknown still. The shared
    // transport has not been used until now, so it meets the server for the first time with the
    // certificate trusted.
    testing::trustCertificateInThisProcess(relay.certificatePem());
    auto registered = await<DeviceUpsertResponse>(
        [&](auto done) { relayClient.registerDevice(thisMac(), false, false, std::move(done)); });
    ASSERT_TRUE(registered.has_value());
    EXPECT_EQ(registered->device.deviceId, kHere);

    const auto liveRequest = relayClient.makeLiveRequest(kHere);
    ASSERT_TRUE(liveRequest.has_value());
    // The socket's scheme follows the base URL's, https giving wss, so the live link is encrypted
    // whenever the calls are.
    EXPECT_TRUE(liveRequest->url.starts_with("wss://127.0.0.1:"));
    auto live = startLive(relayClient);
    ASSERT_TRUE(runEventLoopUntil([&] { return live->connection->isConnected(); }));
    json state = relay.petState();
    state["version"] = 2;
    // Pushed only after the connection is up, so that it reaches the client over the encrypted
    // socket; the version 2 seen below shows that it did.
    relay.setPetState(state);
    ASSERT_TRUE(runEventLoopUntil([&] { return live->states.size() == 1; }));
    EXPECT_EQ(live->states[0].version, 2);
    EXPECT_TRUE(everyRequestSignedWell());
    live->connection->stop();
}

}  // namespace
}  // namespace nappaw
