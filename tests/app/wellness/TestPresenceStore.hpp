#pragma once
// A presence store as the app builds it, over the test's run loop and widget context: no
// relay, no keyring, a fake WebSocket client, the presence cache in a temporary folder and
// no maintenance loop; with the world's view of it. Shared by the tests that put a world or
// the tray over the store.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/StorePlaygroundPresence.hpp"
#include "base/NotificationCenter.hpp"
#include "platform/fake/FakeWebSocketClient.hpp"
#include "presence/coordinator/PetPresenceCoordinator.hpp"
#include "presence/store/MacPresenceStore.hpp"
#include "wellness/WidgetSnapshot.hpp"

namespace nappaw::test {

class TestPresenceStore {
public:
    TestPresenceStore(RunLoop& runLoop, const WidgetContext& widgets, NotificationCenter& notifications)
        : sockets_(runLoop) {
        static std::atomic<int> counter{0};
        folder_ = std::filesystem::temp_directory_path() /
                  ("lumaro-app-store-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        MacPresenceStore::Services services{runLoop, notifications, sockets_, widgets};
        services.storageDirectory = folder_;
        services.calendar = widgets.calendar;
        services.maintenanceIntervalSeconds = std::nullopt;
        store = std::make_unique<MacPresenceStore>(std::move(services));
        presence = std::make_unique<StorePlaygroundPresence>(*store, runLoop);
    }
    ~TestPresenceStore() {
        presence.reset();
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    // Another device of the account says it holds the pet (a same-network message); the
    // store mirrors it on the next turn.
    void moveTo(PetLocation location, const std::string& holderId, PetDeviceKind kind, std::int64_t version,
                PresenceDate at) {
        PetState state = PetPresenceCoordinator::initialState();
        state.location = location;
        state.holderDeviceId = holderId;
        state.version = version;
        state.updatedAt = at;
        RegisteredDevice holder;
        holder.deviceId = holderId;
        holder.kind = kind;
        holder.name = "Holder";
        holder.lastActiveAt = at;
        store->coordinator().applyPeerMessage(true, holderId, state, std::vector<RegisteredDevice>{holder}, {}, at);
    }

    TestPresenceStore(const TestPresenceStore&) = delete;
    TestPresenceStore& operator=(const TestPresenceStore&) = delete;

private:
    FakeWebSocketClient sockets_;
    std::filesystem::path folder_;

public:
    std::unique_ptr<MacPresenceStore> store;
    std::unique_ptr<StorePlaygroundPresence> presence;
};

}  // namespace nappaw::test
