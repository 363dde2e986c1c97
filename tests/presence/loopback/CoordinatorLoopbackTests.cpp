// The presence coordinator's sync pass over the real Qt transports against the loopback
// relay: it registers this device, reads the pet, pushes the state the relay lacks and
// uploads the events it holds in batches of at most 50.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "linux/QtHttpTransport.hpp"
#include "linux/QtRunLoop.hpp"
#include "linux/QtWebSocketClient.hpp"
#include "presence/coordinator/PetPresenceCoordinator.hpp"
#include "presence/coordinator/PresenceCacheFile.hpp"
#include "presence/transport/PresenceLiveConnection.hpp"
#include "presence/transport/RelayRequest.hpp"
#include "support/LoopbackRelay.hpp"

namespace nappaw {
namespace {

using testing::LoopbackRelay;
using testing::runEventLoopUntil;

constexpr const char* kHere = "mac-1";
// In milliseconds, as fromMillis() takes them. A fixed time gives the device and the events the
// same stamps in each run.
constexpr std::int64_t kT0 = 1'765'000'000'000;

class Folder {
public:
    Folder() {
        static std::atomic<int> counter{0};
        // The process id keeps test programs running at once apart, the counter keeps folders
        // within one process apart. The remove_all() below clears what an earlier process with the
        // same id may have left.
        path_ = std::filesystem::temp_directory_path() /
                ("lumaro-relay-loopback-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        // The overload with an error code does not throw on a failed removal, which in a
        // destructor would end the program.
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would name the same folder, and the first of the two destroyed would delete it under
    // the other.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

RegisteredDevice thisMac() {
    RegisteredDevice device;
    device.deviceId = kHere;
    device.kind = PetDeviceKind::mac;
    device.name = "Desk";
    device.lastActiveAt = PresenceDate::fromMillis(kT0);
    device.activeScore = 3;
    return device;
}

// A cached presence holding `count` events recorded here and not yet uploaded.
void writeCacheWithPendingEvents(const std::filesystem::path& folder, int count) {
    PetPresence presence;
    presence.localDevice = thisMac();
    presence.state = PetPresenceCoordinator::initialState();
    std::vector<PetEvent> events;
    for (int n = 0; n < count; ++n) {
        PetEvent event;
        // Starting at 1000 keeps the number four digits wide for the counts used here, event-1000
        // to event-1119 for 120 events, so the ids sort as text in the order they were made. The
        // times below follow the same order, one millisecond apart.
        event.id = "event-" + std::to_string(1000 + n);
        event.type = PetEventType::skinChanged;
        event.deviceId = kHere;
        event.at = PresenceDate::fromMillis(kT0 - 600'000 + n);
        event.payload.skinId = "builtin.cat";
        events.push_back(std::move(event));
    }
    presence.eventLog.merging(events, PetEventLog::PendingMarking::markPending);
    // A fatal assertion leaves just this function, not the test that called it. That is why the
    // tests ask HasFatalFailure() after make() and after sync().
    ASSERT_EQ(presence.eventLog.pendingUploadIDs.size(), static_cast<std::size_t>(count));
    const auto bytes = encodePresenceCache(presence);
    ASSERT_TRUE(bytes.has_value());
    // The unnamed stream is closed at the end of this statement, so the whole cache is in the file
    // before make() goes on to build the coordinator.
    std::ofstream(folder / PetPresenceCoordinator::cacheFileName(kHere), std::ios::binary) << *bytes;
}

class CoordinatorLoopbackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::ensureQtApplication(); }

    // A coordinator signing with the account identity, its cache holding `pendingEvents`.
    PetPresenceCoordinator& make(int pendingEvents) {
        auto identity = FriendsIdentity::generate();
        EXPECT_TRUE(identity.has_value());
        // Taken out first, because the identity is moved into the signer below. The relay has to
        // know this key or it could not accept what the coordinator signs.
        const auto publicKey = identity->signing.publicKey().raw();
        relay.trustAccountKey({publicKey.begin(), publicKey.end()});
        // Comes before the coordinator is built, since the events are expected in its presence as
        // soon as make() returns.
        writeCacheWithPendingEvents(folder.path(), pendingEvents);
        FriendsConfig config;
        config.baseURL = ServerURL::parse(relay.baseURL());
        auto client = std::make_shared<const PresenceRelayClient>(
            std::move(config), PelkoAuthSigner::account(std::move(*identity)), PresenceHTTPTransport(http),
            PresenceRelayClient::Clock{}, loop);
        coordinator = std::make_unique<PetPresenceCoordinator>(
            PetPresenceCoordinator::Services{loop, notifications, sockets, {}}, thisMac(), client, folder.path(),
            userDefaults, widgetDefaults, nullptr, 0.6, PetPresenceCoordinator::WatchSender{}, std::nullopt);
        return *coordinator;
    }

    void sync() {
        bool synced = false;
        coordinator->syncWithRelay(false, std::nullopt, [&] { synced = true; });
        ASSERT_TRUE(runEventLoopUntil([&] { return synced; }));
    }

    QtRunLoop loop;
    QtHttpTransport http{loop};
    QtWebSocketClient sockets{loop};
    NotificationCenter notifications;
    MemoryDefaults userDefaults;
    MemoryDefaults widgetDefaults;
    Folder folder;
    LoopbackRelay relay;
    // Declared last and so destroyed first, while the loop, the transports, the defaults and the
    // folder it was given still exist.
    std::unique_ptr<PetPresenceCoordinator> coordinator;
};

TEST_F(CoordinatorLoopbackTest, SyncPassRegistersFetchesPushesAndUploadsEventsInBatchesOfFifty) {
    make(120);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(coordinator->presence()->eventLog.pendingUploadIDs.size(), 120u);
    sync();
    ASSERT_FALSE(HasFatalFailure());

    std::vector<std::string> calls;
    for (const auto& request : relay.requests()) {
        // Drops the query so that calls compare by path alone. Without a '?' find() returns npos
        // and substr() keeps the whole target.
        calls.push_back(request.method + " " + request.target.substr(0, request.target.find('?')));
        EXPECT_TRUE(request.signatureValid) << calls.back();
    }
    const std::vector<std::string> expected = {
        "PUT /v1/me/devices/mac-1", "GET /v1/me/pet",         "PUT /v1/me/pet",
        "POST /v1/me/pet/events",   "POST /v1/me/pet/events", "POST /v1/me/pet/events",
    };
    ASSERT_GE(calls.size(), expected.size());
    // The pass may make further calls after these, so just the first six are compared. The size
    // check above has to be fatal, as begin() + 6 would otherwise run past a shorter list.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 6), expected);
    // 120 events fill two batches of 50 and leave 20, which covers both the full batch and the
    // short last one.
    EXPECT_EQ(relay.eventUploadSizes(), (std::vector<std::size_t>{50, 50, 20}));
    EXPECT_EQ(relay.events().size(), 120u);
    EXPECT_TRUE(coordinator->presence()->eventLog.pendingUploadIDs.empty());

    ASSERT_EQ(relay.devices().size(), 1u);
    EXPECT_EQ(relay.devices()[0]["deviceId"], kHere);
    // The pet nobody held is now held here, on the relay too.
    EXPECT_EQ(relay.petState()["holderDeviceId"], kHere);
    EXPECT_EQ(coordinator->presence()->state.holderDeviceId, std::optional<std::string>(kHere));
}

TEST_F(CoordinatorLoopbackTest, LivePushReachesThePresenceAndTheRemovalCloseRevokes) {
    make(0);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> revoked;
    coordinator->onRelayAuthRevoked = [&](const std::string& code, const std::string&) { revoked.push_back(code); };
    sync();
    ASSERT_FALSE(HasFatalFailure());
    coordinator->restartLive();
    // live() can be null, so the pointer is tested before it is asked anything.
    ASSERT_TRUE(runEventLoopUntil([&] { return coordinator->live() && coordinator->live()->isConnected(); }));

    // Another device changes the skin; the relay pushes the state it now holds.
    nlohmann::json state = relay.petState();
    state["activeSkinId"] = "builtin.fox";
    // The version is left alone; the skin's own stamp moves on, to one second past the state's
    // updatedAt, and names another device as its author.
    state["skinUpdatedAt"] = state["updatedAt"].get<std::int64_t>() + 1000;
    state["skinUpdatedBy"] = "iphone-2";
    relay.setPetState(state);
    ASSERT_TRUE(runEventLoopUntil([&] { return coordinator->presence()->state.activeSkinId == "builtin.fox"; }));

    relay.removeDevice(kHere);
    ASSERT_TRUE(runEventLoopUntil([&] { return !revoked.empty(); }));
    EXPECT_EQ(revoked, std::vector<std::string>{"device_removed"});
    EXPECT_EQ(coordinator->live(), nullptr);
    // Still 1 after the socket has closed, so this counts sockets opened, not those open now: the
    // coordinator made no second attempt after the removal.
    EXPECT_EQ(relay.liveConnectionCount(), 1u);
}

}  // namespace
}  // namespace nappaw
