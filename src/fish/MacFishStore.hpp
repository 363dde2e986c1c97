#pragma once
// The application's one store of the fish wallet on this computer. It owns the cached
// server state (FishLocalSnapshot) and the queue of unsent activity facts (FishOutbox) and
// derives every published number from the two, so fish earned offline show at once. It
// syncs with the server on request (reports, state fetches, spends), turns activities into
// facts, and shows a short hint when the server confirms fish for facts of this run.
//
// House rules:
// - Main actor only. "Later" is a RunLoop post or timer; every closure that outlives a call
//   is wrapped in guarded(...) and does nothing once the store is gone (its completion is
//   then not called either).
// - Asynchronous operations take a completion that may be empty and is called exactly once
//   when given, on the run loop.
// - The app makes one instance and passes it by reference.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/Calendar.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "fish/FishOutbox.hpp"
#include "fish/FishOwnedItems.hpp"
#include "fish/wire/FishSpendOutcome.hpp"
#include "fish/wire/FishSpendRequestTracker.hpp"
#include "fish/wire/FishWire.hpp"
#include "server/FriendsConfig.hpp"

namespace nappaw {

class AppGroupSuite;
class FriendsClient;
class HttpTransport;
class NetworkPath;
class PelkoAuthSigner;
class SecretStore;
class WidgetReloadCoordinator;

class MacFishStore {
public:
    static constexpr std::string_view kDrinkGoalReportedDayKey = "mac.fish.drinkGoalReportedDay.v1";
    static constexpr std::string_view kStandaloneIdentityKey = "mac.identity.standalone.v1";
    static constexpr std::string_view kCloudSyncPausedKey = "mac.cloudSyncPaused.v1";
    static constexpr std::string_view kRegisteredKeyPrefix = "friends.registered.";
    static constexpr std::string_view kCurrentSkinKey = "character.currentSkin.v1";
    static constexpr std::string_view kBuiltinSkinID = "builtin.77art";
    static constexpr std::size_t kReportBatchSize = 64;
    static constexpr std::int64_t kReportIntervalMillis = 3'600'000;
    static constexpr double kEarnedHintSeconds = 5;
    static constexpr double kMinimumStretchSeconds = 20;

    // What the store needs of the app. Everything referenced outlives the store.
    struct Services {
        RunLoop& runLoop;
        // The app-group suite (the outbox, the snapshot, the reminder settings, the pet's
        // name) and the standard suite (identity flags, the owned items, the drink-goal day).
        const AppGroupSuite& suites;
        // Whether this build names an app group (appGroupSuiteName()): then every write
        // also lands in the standard suite.
        bool appGroupNameConfigured = false;
        // The network path; none: always satisfied.
        NetworkPath* networkPath = nullptr;
        // The keyring of the device key and the account identity; none: no key is ever found.
        SecretStore* secrets = nullptr;
        std::optional<std::string> keychainAccessGroup{};
        // The server's requests; none: no client is ever made.
        HttpTransport* http = nullptr;
        // The production configuration; FriendsConfig::production() when empty.
        std::function<FriendsConfig()> productionConfig{};
        // The presence store's isCloudSyncPaused; empty: never paused.
        std::function<bool()> isCloudSyncPaused{};
        // The widgets' reloads; none: no reload is asked for.
        WidgetReloadCoordinator* widgetReloads = nullptr;
        // MetricsClient::trackAhaReached; empty: nothing recorded.
        std::function<void(std::string_view ahaType)> trackAhaReached{};
        // The skin catalog's resolvedSkinID; empty: the id itself.
        std::function<std::string(std::string_view)> resolveSkinID{};
        // The local calendar (day keys, GMT offsets).
        Calendar calendar = Calendar::system();
        // New fact and request ids; random upper-case UUIDs when empty.
        std::function<std::string()> makeUUID{};
    };

    explicit MacFishStore(Services services);
    ~MacFishStore();
    MacFishStore(const MacFishStore&) = delete;
    MacFishStore& operator=(const MacFishStore&) = delete;

    // ---- published values
    // Fish shown as spendable, including fish earned here that the server has not counted.
    const Published<std::int64_t>& displayBalance() const { return displayBalance_; }
    const Published<std::int64_t>& todayAwarded() const { return todayAwarded_; }
    const Published<std::int64_t>& todayCap() const { return todayCap_; }
    const Published<bool>& isPaused() const { return isPaused_; }
    // The network path is down, or the last request could not reach the server.
    const Published<bool>& isOffline() const { return isOffline_; }
    // The network path's own verdict: only it holds spends and due flushes back (after a
    // failed request isOffline shows, yet the next spend still tries the server).
    const Published<bool>& isPathOffline() const { return pathOffline_; }
    const Published<bool>& packsEnabled() const { return packsEnabled_; }
    // The items fish can redeem (the server's merged into the built-in ones) and the events.
    const Published<std::vector<FishCatalogItem>>& catalog() const { return catalog_; }
    const Published<std::vector<FishEventProgress>>& events() const { return events_; }
    const Published<bool>& isSyncing() const { return isSyncing_; }
    const Published<std::optional<std::string>>& lastEarnedHint() const { return lastEarnedHint_; }
    const Published<std::optional<std::int64_t>>& lastEarnedHintAt() const { return lastEarnedHintAt_; }  // epoch ms
    // The items the account owns.
    const Published<FishOwnedItems::IDs>& ownedItems() const { return owned_.items(); }
    // Bumped before any of the values above changes (observers rebuild on a later turn).
    const Published<std::uint64_t>& willChange() const { return willChange_; }

    // ---- lifecycle
    // The first call follows the network path and re-derives the values; later calls do nothing.
    void start();
    // Re-derives every published wallet value from the snapshot and the queued facts.
    void applySnapshot();
    // Clears the wallet's stored state, the hint, the owned items and the identity flags.
    void resetForAccountDeletion();

    // ---- catalog and event queries
    // The catalog's entry, else the built-in one, else a placeholder that cannot be bought.
    FishCatalogItem catalogItem(std::string_view itemID) const;
    bool owns(std::string_view itemID) const { return owned_.contains(itemID); }
    // The running festival events, in event order.
    std::vector<FishEventProgress> activeFestivalEvents() const;
    // The first event (in event order) that rewards the item; none for "char.11".
    std::optional<FishEventProgress> rewardEvent(std::string_view itemID) const;
    // The server's catalog merged into the built-in one (the built-in one when empty).
    static std::vector<FishCatalogItem> mergedCatalog(const std::vector<FishCatalogItem>& server);

    // ---- server sync
    // Sends the queued facts first when asked, then fetches the state; `settle` also lets a
    // computer without an account create one. A request while a sync runs is folded into
    // one extra fetch after it, and `done` is called at once.
    void sync(bool flushOutbox, bool settle, std::function<void()> done = {});
    // Sends the oldest 64 queued facts and applies the answer.
    void flushOutbox(std::function<void()> done = {});
    void fetchState(bool settle, std::function<void()> done = {});

    // ---- activity facts and the earned hint (times are seconds since 1970)
    void recordIdleBreak(double atSeconds);
    // Counts only `airpods` and `together` stretches of at least 20 seconds.
    void recordStretchTogether(FishFactSource source, std::int64_t reps, double atSeconds, double durationSeconds);
    // Once a day (the calendar's day of `atSeconds`).
    void reportDrinkGoalReached(double atSeconds, const Calendar& calendar);
    // Sends the queue when the last report is an hour old and the network path is up.
    void flushIfDue();
    void showEarnedHint(std::int64_t amount);
    void clearEarnedHint();
    // The hint while it is less than 5 seconds old.
    std::optional<std::string> visibleEarnedHint() const;

    // ---- spending
    // Redeems the item at its price; `done` gets the outcome (never dropped while the store lives).
    void spend(const FishCatalogItem& item, std::function<void(FishSpendOutcome)> done);

    // ---- account bootstrap
    // A signed client: the paired device key, else the account identity (created and
    // registered when allowed and missing); none when sync is paused, nothing is
    // configured, or no key can be had.
    void makeClient(bool createIfNeeded, std::function<void(std::shared_ptr<const FriendsClient>)> done);
    // "friends.registered.<environment>.<host>.<key id>".
    static std::string registrationKey(const FriendsConfig& config, std::string_view keyID);

    // For tests and diagnostics.
    const FishLocalSnapshot& snapshot() const { return snapshot_; }
    const FishOutbox& outbox() const { return outbox_; }
    const std::set<std::string, std::less<>>& localSessionFactIDs() const { return localSessionFactIDs_; }
    const FishSpendRequestTracker& spendRequestTracker() const { return spendRequestTracker_; }

private:
    template <class T>
    void assign(Published<T>& field, T value) {
        if (field.value() == value) return;
        willChange_.set(willChange_.value() + 1);
        field.set(std::move(value));
    }
    template <class F>
    auto guarded(F fn) {
        return [weak = std::weak_ptr<int>(alive_), fn = std::move(fn)](auto&&... args) mutable {
            if (weak.expired()) return;
            fn(std::forward<decltype(args)>(args)...);
        };
    }

    std::int64_t nowMillis() const { return services_.runLoop.epochMillis(); }
    std::int64_t offsetAt(std::int64_t epochMillis) const;
    Defaults& standardDefaults() const;
    Defaults& appGroupDefaults() const;
    FriendsConfig productionConfig() const;
    std::string newUUID() const;
    FishFact makeFact(FishFactKind kind, FishFactSource source, std::optional<std::int64_t> reps,
                      double atSeconds) const;
    bool queueFact(const FishFact& fact);
    void saveSnapshot();
    void reloadWidgets();
    void handlePathUpdate(bool satisfied);
    void setOffline(bool offline) { assign(isOffline_, offline); }
    // Replaces the owned set (observers are told through willChange first); true when it changed.
    bool replaceOwned(FishOwnedItems::IDs ids);
    // How often each kind of server state has been applied. An answer is applied kind by
    // kind, and only where nothing newer of that kind was applied since its request was
    // sent: a fetch or a report answered after a spend carries the wallet of before it.
    struct AppliedGenerations {
        std::uint64_t wallet = 0;
        std::uint64_t today = 0;  // the day record and the rules
        std::uint64_t owned = 0;
    };

    void finishSync(std::function<void()> done);
    void applyReport(const std::vector<FishFact>& batch, const FishReportResponse& answer, bool hadSynced,
                     const FishToday& before, const AppliedGenerations& sentAt);
    void applyOwned(const std::optional<std::vector<std::string>>& owned);
    void applySpendOutcome(const FishCatalogItem& item, const FishSpendOutcome& outcome,
                           std::function<void()> done);
    std::shared_ptr<const FriendsClient> clientWith(const FriendsConfig& config, PelkoAuthSigner signer) const;

    Services services_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    Published<std::int64_t> displayBalance_{0};
    Published<std::int64_t> todayAwarded_{0};
    Published<std::int64_t> todayCap_{8};
    Published<bool> isPaused_{false};
    Published<bool> isOffline_{false};
    Published<bool> packsEnabled_{false};
    Published<std::vector<FishCatalogItem>> catalog_{FishCatalogItem::defaultCatalog()};
    Published<std::vector<FishEventProgress>> events_;
    Published<bool> isSyncing_{false};
    Published<std::optional<std::string>> lastEarnedHint_;
    Published<std::optional<std::int64_t>> lastEarnedHintAt_;
    Published<std::uint64_t> willChange_{0};

    FishOutbox outbox_;
    FishLocalSnapshot snapshot_;
    AppliedGenerations applied_;
    FishOwnedItems owned_;
    FishSpendRequestTracker spendRequestTracker_;
    std::set<std::string, std::less<>> localSessionFactIDs_;
    TimerHandle earnedHintDismissTask_;
    bool started_ = false;
    Published<bool> pathOffline_{false};
    bool pendingFishRefresh_ = false;
    bool pendingFishRefreshSettle_ = false;
    Subscription pathSubscription_;
};

}  // namespace nappaw
