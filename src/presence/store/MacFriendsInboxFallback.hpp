#pragma once
// Reads the friends inbox from this computer while no phone of the account does. Every
// 300 s (counted from the end of the previous cycle) it elects itself or not: a phone seen
// in the last 600 s (1800 s while this computer was not the leader) keeps the inbox, and
// among the computers seen in the last 600 s the lowest device id leads. The leader fetches
// the messages older than 300 s, records a friend's visit that nobody answered as a
// leftover note in the pet's event log, and acknowledges what it acted on.
//
// Main actor only: the cycle is a RunLoop timer whose handle this object holds, the
// requests complete on the run loop, and everything that outlives a call checks the
// liveness token and the start generation first, so a stop or a restart ends the old
// cycle silently. The coordinator is held by pointer: its owner (the presence store)
// destroys this fallback before the coordinator.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/RunLoop.hpp"
#include "presence/PetEvent.hpp"
#include "presence/PresenceDate.hpp"
#include "presence/transport/RelayRequest.hpp"
#include "server/FriendsClient.hpp"
#include "server/FriendsConfig.hpp"
#include "server/FriendsIdentity.hpp"
#include "server/FriendsModels.hpp"
#include "server/FriendsSeenMessages.hpp"

namespace nappaw {

class Defaults;
class HttpTransport;
class PetPresenceCoordinator;

class MacFriendsInboxFallback {
public:
    using Done = std::function<void()>;

    struct Services {
        RunLoop& runLoop;
        // None: the fallback never starts.
        HttpTransport* session = nullptr;
        // Cursor, seen set and leader flag live here (the standard defaults).
        Defaults& userDefaults;
        // Seconds since 1970 of the wall clock; the run loop's when empty.
        std::function<double()> wallClock{};
        // Adds events recorded here to the coordinator's log, marked for upload; true when
        // they were added. Empty: the coordinator's own mergeLocalEvents.
        std::function<bool(PetPresenceCoordinator&, const std::vector<PetEvent>&)> recordLocalEvents{};
    };

    static constexpr double kCycleIntervalSeconds = 300;
    static constexpr double kDeviceListMaxAgeSeconds = 900;
    static constexpr double kPhoneWindowWhileLeaderSeconds = 600;
    static constexpr double kPhoneWindowOtherwiseSeconds = 1800;
    static constexpr double kOtherComputerWindowSeconds = 600;
    static constexpr double kMessageAgeSeconds = 300;
    static constexpr std::size_t kFullPageCount = 100;
    static constexpr std::size_t kFlushAtPendingEvents = 50;
    static constexpr std::string_view kBarePrefix = "friends.mac.inbox";

    explicit MacFriendsInboxFallback(Services services);
    ~MacFriendsInboxFallback();
    MacFriendsInboxFallback(const MacFriendsInboxFallback&) = delete;
    MacFriendsInboxFallback& operator=(const MacFriendsInboxFallback&) = delete;

    // Starts polling with the account identity (the first cycle is posted at once); does
    // nothing while already started with the same account key, or without a session.
    void start(const FriendsIdentity& identity, const FriendsConfig& config, PetPresenceCoordinator& coordinator);
    // Cancels the cycle and any request in flight; keeps the seen set and the device-list time.
    void stop();
    bool isStarted() const { return client_ != nullptr; }

    // "friends.mac.inbox.<environment>.<host>.<key id>" while started, else the bare prefix.
    std::string keyPrefix() const;

    // One cycle: device list, election and, for the leader, the inbox pass.
    void runCycle(Done done);

    // The election alone, for a device list, this computer's id, the previous outcome and
    // the time (seconds since 1970).
    static bool electsThisComputer(const std::vector<RegisteredDevice>& devices, std::string_view ownDeviceId,
                                   bool wasLeader, double nowSeconds);

    // Observed state (tests and diagnostics).
    const std::optional<double>& devicesFetchedAt() const { return devicesFetchedAt_; }
    const std::vector<FriendProfile>& friends() const { return friends_; }
    const FriendsSeenMessages& seen() const { return seen_; }

private:
    struct Pass;
    using PassRef = std::shared_ptr<Pass>;

    template <class F>
    auto current(F fn) const {
        return [weak = std::weak_ptr<const int>(alive_), generation = generation_, self = this,
                fn = std::move(fn)](auto&&... args) mutable {
            if (weak.expired() || self->generation_ != generation) return;
            fn(std::forward<decltype(args)>(args)...);
        };
    }
    double nowSeconds() const;
    void scheduleCycle(double delaySeconds);
    void cycleWithDevices(const std::vector<RegisteredDevice>& devices, Done done);
    void drainInbox(Done done);
    void fetchPage(const PassRef& pass);
    void checkFriends(const PassRef& pass);
    void handleDue(const PassRef& pass);
    void handleNext(const PassRef& pass, std::size_t index);
    void acknowledge(const PassRef& pass);
    void endPass(const PassRef& pass);
    // True when the message left a mark in the pet's log.
    bool handleInboxMessage(const InboxMessage& message);

    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
    RunLoop& runLoop_;
    HttpTransport* session_;
    Defaults& userDefaults_;
    std::function<double()> wallClock_;
    std::function<bool(PetPresenceCoordinator&, const std::vector<PetEvent>&)> recordLocalEvents_;

    std::optional<double> devicesFetchedAt_;
    PetPresenceCoordinator* coordinator_ = nullptr;
    std::unique_ptr<FriendsClient> client_;
    std::shared_ptr<const PresenceRelayClient> relay_;
    std::vector<FriendProfile> friends_;
    FriendsSeenMessages seen_;
    TimerHandle loopTask_;
    std::uint64_t generation_ = 0;
    std::vector<ServerCall> inFlight_;
    RelayCall relayInFlight_;
};

}  // namespace nappaw
