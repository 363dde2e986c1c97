#pragma once
// A presence store over memory suites (an app-group suite of its own), a temporary storage
// folder, a manual run loop (virtual time, its wall clock the store's clock), a recording
// HTTP transport, a fake WebSocket client and a fake host name. Shared by the store's test
// files; make() builds the store after the test has prepared the suites.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "platform/fake/FakeHostName.hpp"
#include "platform/fake/FakeLocalNetworks.hpp"
#include "platform/fake/FakeServiceDiscovery.hpp"
#include "platform/fake/FakeStreamSockets.hpp"
#include "platform/fake/MemorySecretStore.hpp"
#include "platform/fake/FakeHttpTransport.hpp"
#include "platform/fake/FakeWebSocketClient.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "presence/coordinator/PetPresenceCoordinator.hpp"
#include "presence/coordinator/PresenceCacheFile.hpp"
#include "presence/coordinator/WatchRouter.hpp"
#include "presence/store/MacPresenceStore.hpp"
#include "server/FriendsConfig.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "wellness/WidgetTimelineCenter.hpp"

namespace nappaw::store_testing {

inline constexpr std::int64_t kT0 = 1'765'000'000'000;
inline constexpr const char* kLocalId = "mac-1a2b";

inline PresenceDate at(std::int64_t millis) { return PresenceDate::fromMillis(millis); }

// A folder removed with everything in it when the value goes.
class StoreTempFolder {
public:
    StoreTempFolder() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("lumaro-store-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~StoreTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    StoreTempFolder(const StoreTempFolder&) = delete;
    StoreTempFolder& operator=(const StoreTempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Counts the widget reloads per kind.
class StoreTimelineCenter final : public WidgetTimelineCenter {
public:
    bool available() const override { return true; }
    void reloadTimelines(std::string_view kind) override { reloads.emplace_back(kind); }
    std::vector<std::string> reloads;
};

inline RegisteredDevice storeDevice(std::string id, PetDeviceKind kind, std::string name = "Desk") {
    RegisteredDevice d;
    d.deviceId = std::move(id);
    d.kind = kind;
    d.name = std::move(name);
    d.lastActiveAt = at(kT0);
    return d;
}

// A suite that counts writes per key (to tell "wrote nothing" from "wrote the same").
class CountingDefaults final : public Defaults {
public:
    std::shared_ptr<const nlohmann::json> value(std::string_view key) const override { return inner.value(key); }
    void set(std::string_view key, const nlohmann::json& v) override {
        ++writes[std::string(key)];
        inner.set(key, v);
    }
    void remove(std::string_view key) override { inner.remove(key); }
    std::vector<std::string> keys() const override { return inner.keys(); }
    int writesOf(std::string_view key) const {
        const auto it = writes.find(std::string(key));
        return it == writes.end() ? 0 : it->second;
    }
    MemoryDefaults inner;
    std::map<std::string, int, std::less<>> writes;
};

class StoreFixture : public ::testing::Test {
protected:
    // No app group of its own: every app-group write goes to the standard suite.
    void withoutAppGroup() {
        widgets.reset();
        reloads.reset();
        suites = std::make_unique<AppGroupSuite>(standard, nullptr);
        ownGroup = nullptr;
        rebuildWidgets();
    }

    MacPresenceStore& make() {
        store.reset();
        // The device id the coordinator takes, so tests can name this computer.
        if (!standard.contains(PetPresenceCoordinator::kDeviceIdKey)) {
            standard.setString(PetPresenceCoordinator::kDeviceIdKey, kLocalId);
        }
        MacPresenceStore::Services services{runLoop, notifications, webSockets, *widgets};
        services.hostName = &hostName;
        services.storageDirectory = folder.path();
        services.router = &router;
        services.clock = [this] { return PresenceDate::fromMillis(runLoop.epochMillis()); };
        services.calendar = Calendar::fixed("UTC");
        services.maintenanceIntervalSeconds = std::nullopt;
        services.skinClipIDs = [this](std::string_view id) {
            const auto it = skinClips.find(std::string(id));
            return it == skinClips.end() ? std::vector<std::string>{} : it->second;
        };
        services.secrets = &secrets;
        services.http = &transport;
        services.discovery = &discovery;
        services.sockets = &sockets;
        services.localNetworks = &localNetworks;
        services.productionConfig = [] {
            FriendsConfig config;
            config.baseURL = ServerURL::parse("http://127.0.0.1:9/");
            return config;
        };
        customize(services);
        store = std::make_unique<MacPresenceStore>(std::move(services));
        return *store;
    }
    // Tests of other files may add their services here before make().
    std::function<void(MacPresenceStore::Services&)> customize = [](MacPresenceStore::Services&) {};

    // Writes the presence cache the coordinator loads at make(): this computer, the given
    // other devices and events.
    void seed(const PetState& state, const std::vector<RegisteredDevice>& others = {},
              const std::vector<PetEvent>& events = {}) {
        PetPresence p;
        p.localDevice = storeDevice(kLocalId, PetDeviceKind::mac);
        p.state = state;
        p.registry.upsert(p.localDevice, at(kT0));
        for (const auto& d : others) p.registry.upsert(d, at(kT0));
        p.eventLog.events = events;
        const auto bytes = encodePresenceCache(p);
        ASSERT_TRUE(bytes.has_value());
        std::ofstream out(folder.path() / PetPresenceCoordinator::cacheFileName(kLocalId),
                          std::ios::binary | std::ios::trunc);
        out << *bytes;
    }

    PetPresenceCoordinator& coordinator() { return store->coordinator(); }
    Defaults& group() { return suites->appGroupDefaults(); }

    // Runs the posted mirrorings (and anything else due now).
    void settle() { runLoop.runPending(); }

    ManualRunLoop runLoop{1000.0, kT0};
    NotificationCenter notifications;
    FakeHttpTransport transport{runLoop};
    FakeWebSocketClient webSockets{runLoop};
    MemorySecretStore secrets;
    FakeServiceDiscovery discovery{runLoop};
    FakeStreamSockets sockets{runLoop};
    FakeLocalNetworks localNetworks{{"127.0.0.1"}};
    FakeHostName hostName{std::string("Lena's desk")};
    WatchRouter router;
    CountingDefaults standard;
    CountingDefaults* ownGroup = nullptr;
    std::unique_ptr<AppGroupSuite> suites = makeSuites();
    StoreTimelineCenter timelines;
    std::unique_ptr<WidgetReloadCoordinator> reloads;
    std::unique_ptr<WidgetContext> widgets;
    StoreTempFolder folder;
    std::map<std::string, std::vector<std::string>> skinClips;
    std::unique_ptr<MacPresenceStore> store;

    StoreFixture() { rebuildWidgets(); }
    ~StoreFixture() override { store.reset(); }

private:
    std::unique_ptr<AppGroupSuite> makeSuites() {
        auto own = std::make_unique<CountingDefaults>();
        ownGroup = own.get();
        return std::make_unique<AppGroupSuite>(standard, std::move(own));
    }
    void rebuildWidgets() {
        widgets.reset();
        reloads = std::make_unique<WidgetReloadCoordinator>(*suites, runLoop, timelines);
        widgets = std::make_unique<WidgetContext>(WidgetContext{*suites, Calendar::fixed("UTC"), *reloads});
    }
};

}  // namespace nappaw::store_testing
