#pragma once
// The two small persistent stores of the fish wallet: the queue of activity facts not yet
// settled by the server ("fish.outbox.v1") and the last known server state
// ("fish.cache.v1"). Both live in the app-group suite with a copy in the standard suite;
// neither keeps anything in memory. Main actor only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "fish/wire/FishCatalogItem.hpp"
#include "fish/wire/FishWire.hpp"

namespace nappaw {

class AppGroupSuite;
class Calendar;
class Defaults;
struct ReminderSettings;

// Where the queue lives. Every operation reads and writes the defaults.
//
// A stored queue is read element by element: an element this version cannot read (a kind
// written by a newer version, say) is neither sent nor counted, but it stays in the stored
// array as it was until the age rule or the size cap removes it (an element without a
// readable time counts as expired). So one strange element never costs the other facts.
class FishOutbox {
public:
    static constexpr std::string_view kDefaultsKey = "fish.outbox.v1";
    static constexpr std::size_t kMaxFacts = 512;
    static constexpr std::int64_t kMaxAgeMillis = 604'800'000;  // 7 days

    // `defaults` is written and read first; with mirrorStandard every change also goes to
    // `standard`, which is read when `defaults` holds nothing readable.
    FishOutbox(Defaults& defaults, Defaults& standard, bool mirrorStandard)
        : defaults_(&defaults), standard_(&standard), mirrorStandard_(mirrorStandard) {}
    // The store's outbox: the suite's own store when it opened, else the standard one;
    // mirrored whenever an app-group name is configured.
    static FishOutbox forSuites(const AppGroupSuite& suites, bool appGroupNameConfigured);

    Defaults& defaults() const { return *defaults_; }
    bool mirrorStandard() const { return mirrorStandard_; }

    // The readable queued facts, oldest first, after dropping entries more than 7 days
    // old (the shortened queue is saved when that dropped anything).
    std::vector<FishFact> load(std::int64_t nowMillis) const;
    // Replaces the stored queue.
    void save(const std::vector<FishFact>& facts) const;
    // Queues one fact; false when it cannot earn, is more than 7 days old, lies in the
    // sleep window, or its id is queued already. Keeps the newest 512.
    bool enqueue(const FishFact& fact, const ReminderSettings& settings, std::int64_t nowMillis,
                 const Calendar& calendar) const;
    // Removes the facts with these ids (nothing at all for an empty set).
    void remove(const std::set<std::string, std::less<>>& ids, std::int64_t nowMillis) const;
    // Removes the key from the stores it is written to.
    void clear() const;

private:
    std::optional<nlohmann::json> readArray() const;
    // The loaded array with expired elements dropped; `changed` tells whether it dropped any.
    nlohmann::json loadRaw(std::int64_t nowMillis, bool& changed) const;
    void saveRaw(const nlohmann::json& array) const;

    Defaults* defaults_;
    Defaults* standard_;
    bool mirrorStandard_;
};

// The last known server state, as one value.
struct FishLocalSnapshot {
    static constexpr std::string_view kDefaultsKey = "fish.cache.v1";
    // Year 1 of the common era in milliseconds since 1970: "never".
    static constexpr double kDistantPastMillis = -62'135'596'800'000.0;

    FishWallet wallet;
    FishToday today;
    std::int64_t rules = 1;
    std::vector<FishCatalogItem> catalog = FishCatalogItem::defaultCatalog();
    std::vector<FishEventProgress> events;
    bool packsEnabled = false;
    std::optional<FishInviteStatus> invite;
    // Milliseconds since 1970 (fractions allowed).
    double syncedAt = kDistantPastMillis;
    double catalogCachedAt = kDistantPastMillis;
    double lastReportAt = kDistantPastMillis;

    friend bool operator==(const FishLocalSnapshot&, const FishLocalSnapshot&) = default;

    static FishLocalSnapshot empty() { return {}; }

    // From one store: its copy, or empty().
    static FishLocalSnapshot load(const Defaults& store);
    // The store's case: the suite's copy and the standard copy, the later synced one
    // (the suite's on a tie); empty() when neither reads.
    static FishLocalSnapshot load(const AppGroupSuite& suites);
    void save(Defaults& store) const;
    // To the suite's store, and to the standard one too when an app-group name is configured.
    void save(const AppGroupSuite& suites, bool appGroupNameConfigured) const;
    static void clear(const AppGroupSuite& suites, bool appGroupNameConfigured);

    // The stored form; a missing required member, a null one or a wrong type gives none.
    static std::optional<FishLocalSnapshot> decode(const nlohmann::json& stored);
    nlohmann::json toJson() const;
};

}  // namespace nappaw
