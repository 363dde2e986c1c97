/*
 * Builds a coordinator from fakes driven by one manual run loop, so its HTTP answers, socket
 * events and timers wait for the test to move that loop. A test chains CoordinatorOptions copies,
 * hands them to make, and may then attach a relay or call wireLAN on the coordinator it gets back.
 * The folder, defaults and run loop belong to the fixture and outlast a rebuild, so a cache file
 * written before make becomes the starting state of the next coordinator. What goes out to the
 * watch or the peers is appended to vectors for the test to read.
 */
#pragma once
// A coordinator over a temporary folder, memory defaults, a manual run loop (virtual
// time, its wall clock the coordinator's clock), a recording HTTP transport behind a relay
// client and a fake WebSocket client. Shared by the coordinator's test files.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "platform/fake/FakeHttpTransport.hpp"
#include "platform/fake/FakeWebSocketClient.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "presence/coordinator/PetPresenceCoordinator.hpp"
#include "presence/coordinator/WatchRouter.hpp"
#include "presence/lan/PresenceLANMessage.hpp"
#include "presence/transport/RelayRequest.hpp"
#include "server/FriendsConfig.hpp"
#include "server/FriendsIdentity.hpp"
#include "server/PelkoAuthSigner.hpp"

namespace nappaw::coordinator_testing {

// The run loop's wall clock starts at this instant, so a test can pass at(kT0) as the present time
// for as long as it has not advanced the loop.
inline constexpr std::int64_t kT0 = 1'765'000'000'000;
inline constexpr const char* kLocalId = "mac-1a2b";

inline PresenceDate at(std::int64_t millis) { return PresenceDate::fromMillis(millis); }

// A folder removed with everything in it when the value goes.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        // The counter separates folders within one process and the process id separates test
        // binaries running side by side.
        path_ = std::filesystem::temp_directory_path() /
                ("lumaro-coordinator-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // A process id can come round again, so leftovers under the same name go first; an old
        // cache file would otherwise seed a new test.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        // Gives the owner full rights back in case a test took them away, since removal would then
        // fail. The error_code overloads report through ec instead of throwing out of the
        // destructor.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline RegisteredDevice device(std::string id, PetDeviceKind kind, std::int64_t lastActiveMillis = kT0,
                               std::string name = "Desk") {
    RegisteredDevice d;
    d.deviceId = std::move(id);
    d.kind = kind;
    d.name = std::move(name);
    d.lastActiveAt = at(lastActiveMillis);
    return d;
}

// A path that cannot be opened gives an empty string, the same as an empty file.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    // The stream closes when the function returns, so the bytes are in the file before a caller
    // builds a coordinator over it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct CoordinatorOptions {
    RegisteredDevice localDevice = device(kLocalId, PetDeviceKind::mac);
    bool withRelay = false;
    bool withRouter = true;
    double eventFlushDelaySeconds = 0.6;
    std::optional<double> maintenanceIntervalSeconds;
    std::optional<PresenceDate> now;
    bool withWatchSender = false;

    // Chainable settings: make(CoordinatorOptions().relayed().maintenance(5.0)).
    CoordinatorOptions local(RegisteredDevice d) const { auto o = *this; o.localDevice = std::move(d); return o; }
    // Like its siblings, it changes a copy, so a chain leaves the object it started from as it
    // was.
    CoordinatorOptions relayed() const { auto o = *this; o.withRelay = true; return o; }
    CoordinatorOptions withoutRouter() const { auto o = *this; o.withRouter = false; return o; }
    CoordinatorOptions flushDelay(double s) const { auto o = *this; o.eventFlushDelaySeconds = s; return o; }
    CoordinatorOptions maintenance(std::optional<double> s) const { auto o = *this; o.maintenanceIntervalSeconds = s; return o; }
    CoordinatorOptions at(PresenceDate t) const { auto o = *this; o.now = t; return o; }
    CoordinatorOptions watched() const { auto o = *this; o.withWatchSender = true; return o; }
};

class CoordinatorFixture : public ::testing::Test {
protected:
    struct WatchSend {
        WatchMessage message;
        bool guaranteed = false;
    };

    // The relay client signed with the account identity (writes the whole state).
    std::shared_ptr<const PresenceRelayClient> makeAccountRelay() {
        auto made = FriendsIdentity::generate();
        EXPECT_TRUE(made.has_value());
        return makeRelay(PelkoAuthSigner::account(std::move(*made)));
    }
    // The relay client signed with this device's key (speaks in intents).
    std::shared_ptr<const PresenceRelayClient> makeDeviceRelay() {
        auto key = Ed25519::PrivateKey::generate();
        EXPECT_TRUE(key.has_value());
        return makeRelay(PelkoAuthSigner::device(PelkoDeviceKey{std::move(*key), kLocalId, std::string("owner-1")}));
    }
    std::shared_ptr<const PresenceRelayClient> makeRelay(PelkoAuthSigner signer) {
        FriendsConfig config{ServerURL::parse("https://relay.example.test/"), "production"};
        // The client reads its time from the run loop, so whatever it dates follows virtual time.
        // The lambda captures the fixture, which must outlive any use of the client.
        return std::make_shared<const PresenceRelayClient>(
            std::move(config), std::move(signer), PresenceHTTPTransport(transport),
            [this] { return PresenceDate::fromMillis(runLoop.epochMillis()); }, runLoop);
    }

    PetPresenceCoordinator& make(CoordinatorOptions options = {}) {
        // The old coordinator goes before the new one is built, so two never share the folder and
        // services. References returned by an earlier call dangle from here on.
        coordinator.reset();
        PetPresenceCoordinator::WatchSender sender;
        if (options.withWatchSender) {
            sender = [this](const WatchMessage& message, bool guaranteed) {
                watchSends.push_back({message, guaranteed});
            };
        }
        coordinator = std::make_unique<PetPresenceCoordinator>(
            PetPresenceCoordinator::Services{runLoop, notifications, webSockets, {}, Calendar::fixed("UTC")},
            options.localDevice, options.withRelay ? makeAccountRelay() : nullptr, folder.path(), userDefaults,
            widgetDefaults, options.withRouter ? &router : nullptr, options.eventFlushDelaySeconds, std::move(sender),
            options.maintenanceIntervalSeconds, options.now);
        return *coordinator;
    }

    // Records every message the coordinator hands to the same-network peers.
    void wireLAN() {
        coordinator->lanBroadcaster = [this](const PresenceLANMessage& message) { lanSends.push_back(message); };
    }

    std::filesystem::path cacheFile(std::string_view deviceId = kLocalId) const {
        return folder.path() / PetPresenceCoordinator::cacheFileName(deviceId);
    }

    // Declaration order matters. The loop comes first because the transport and the socket client
    // are constructed from it, and the coordinator comes last so that it is destroyed while
    // everything it refers to still exists.
    ManualRunLoop runLoop{1000.0, kT0};
    NotificationCenter notifications;
    FakeHttpTransport transport{runLoop};
    FakeWebSocketClient webSockets{runLoop};
    WatchRouter router;
    MemoryDefaults userDefaults;
    MemoryDefaults widgetDefaults;
    TempFolder folder;
    std::vector<WatchSend> watchSends;
    std::vector<PresenceLANMessage> lanSends;
    std::unique_ptr<PetPresenceCoordinator> coordinator;
};

}  // namespace nappaw::coordinator_testing
