// Construction, the derivation of the published values, the network path, the catalog and
// event queries and the account reset of the fish store.
#include "fish/MacFishStore.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "base/Defaults.hpp"
#include "fish/FishRules.hpp"
#include "platform/NetworkPath.hpp"
#include "server/Metrics.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"

namespace nappaw {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    // The year is counted from March, so January and February belong to the one before. For
    // 1970-01-01 the year becomes 1969, era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080; 4
    // * 146097 + 135080 - 719468 is 0.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

// The initialisers read services_, never the parameter, which has been moved from. This relies on
// services_ being declared before the members built from it.
MacFishStore::MacFishStore(Services services)
    : services_(std::move(services)),
      outbox_(FishOutbox::forSuites(services_.suites, services_.appGroupNameConfigured)),
      snapshot_(FishLocalSnapshot::load(services_.suites)),
      owned_(services_.suites.standardDefaults()),
      spendRequestTracker_([this] { return newUUID(); }) {
    // Runs once all members exist, so the stored wallet is readable before start() is called.
    applySnapshot();
}

// Destroying alive_ expires the weak pointers inside the guarded closures, which turns callbacks
// still waiting on the run loop into no-ops.
MacFishStore::~MacFishStore() = default;

Defaults& MacFishStore::standardDefaults() const { return services_.suites.standardDefaults(); }

Defaults& MacFishStore::appGroupDefaults() const { return services_.suites.appGroupDefaults(); }

FriendsConfig MacFishStore::productionConfig() const {
    FriendsConfig config = services_.productionConfig ? services_.productionConfig() : FriendsConfig::production();
    // Set whichever source the configuration came from, so a supplied one cannot select another
    // environment.
    config.environment = "production";
    return config;
}

std::string MacFishStore::newUUID() const {
    if (services_.makeUUID) return services_.makeUUID();
    return newFishID();
}

// Reads the local clock as if it were GMT and subtracts the real instant. At epochMillis 1500 a
// clock showing 01:00:01 gives 3601 - 1 = 3600. The floor drops the milliseconds as the clock
// does, also before 1970, and a leap second of 60 is held at 59 so that it cannot shift the
// offset.
std::int64_t MacFishStore::offsetAt(std::int64_t epochMillis) const {
    const LocalDateTime local = services_.calendar.local(epochMillis);
    const std::int64_t localSeconds = daysFromCivil(local.year, local.month, local.day) * 86'400 +
                                      std::int64_t{local.hour} * 3600 + std::int64_t{local.minute} * 60 +
                                      std::min(local.second, 59);
    return localSeconds - floorDiv(epochMillis, 1000);
}

void MacFishStore::saveSnapshot() { snapshot_.save(services_.suites, services_.appGroupNameConfigured); }

void MacFishStore::reloadWidgets() {
    if (services_.widgetReloads) {
        services_.widgetReloads->reloadTimelinesIfNeeded(appGroupDefaults(), nowMillis(), true);
    }
}

// ---- derivation

void MacFishStore::applySnapshot() {
    const std::int64_t now = nowMillis();
    const std::vector<FishFact> facts = outbox_.load(now);
    // Built by the same dayKey that places the facts, so the day strings can be compared directly.
    const std::string today = FishRules::dayKey(now, FishFact::normalizedOffset(offsetAt(now))).dayKey;
    const bool snapshotIsToday = snapshot_.today.day == today;

    // The day record is the server's (or a stored file's) word: a negative count is none,
    // or the extra below would hand out the difference as fish.
    const std::int64_t serverCount = snapshotIsToday ? std::max<std::int64_t>(snapshot_.today.awarded, 0) : 0;
    // The queue's worth and the server's count are combined by taking the larger, not the sum, so
    // a fact that is both counted and still queued is not paid twice. With a server count of 3 and
    // a queue worth 5, awarded is 5 and extra is 2.
    const std::int64_t estimate = FishRules::dayPoints(FishRules::dayTally(facts, today));
    const std::int64_t awarded = std::min<std::int64_t>(std::max(serverCount, estimate), FishRules::kDailyPointsCap);
    std::int64_t extra = 0;  // saturates: the server's count may be any number
    if (__builtin_sub_overflow(awarded, serverCount, &extra)) extra = INT64_MAX;
    // A server count above the client's cap makes the difference negative: 8 - 12 is -4, and no
    // fish are taken away for it.
    extra = std::max<std::int64_t>(extra, 0);

    const FishWallet& wallet = snapshot_.wallet;
    // Saturating sums: the wallet's numbers come from the server and from a stored file.
    const auto add = [](std::int64_t a, std::int64_t b) {
        std::int64_t sum = 0;
        if (__builtin_add_overflow(a, b, &sum)) return a > 0 ? INT64_MAX : INT64_MIN;
        return sum;
    };
    const std::int64_t base = add(add(wallet.earned, wallet.bought), wallet.pending);
    std::int64_t balance = 0;
    // The server's spendable figure replaces the sum when present. A spendable of 20 with an extra
    // of 2 shows 22; a paused wallet or a negative base shows 0.
    if (!wallet.paused && base >= 0) balance = std::max<std::int64_t>(add(wallet.spendable.value_or(base), extra), 0);
    // The shown cap ends up between 8 and 999. A record from another day, or a cap below 8, gives
    // 8.
    const std::int64_t serverCap = snapshotIsToday ? std::min(snapshot_.today.cap, FishRules::kLargestShownDailyCap) : 0;
    const std::int64_t cap = std::max<std::int64_t>(FishRules::kDailyPointsCap, serverCap);

    // assign skips equal values, so deriving an unchanged state notifies nobody, and it bumps
    // willChange_ before a real change. Setting the fields directly would lose both.
    assign(displayBalance_, balance);
    assign(todayAwarded_, awarded);
    assign(todayCap_, cap);
    // Also paused when the debt exceeds the fish not yet counted: a base of -3 with an extra of 2
    // leaves -1.
    assign(isPaused_, wallet.paused || add(base, extra) < 0);
    assign(packsEnabled_, false);
    assign(events_, snapshot_.events);
    assign(catalog_, mergedCatalog(snapshot_.catalog));
}

// ---- lifecycle and the network path

void MacFishStore::start() {
    if (std::exchange(started_, true)) return;
    if (services_.networkPath) {
        // The current verdict first (as a path monitor's first update), then each change.
        auto update = guarded([this](bool satisfied) { handlePathUpdate(satisfied); });
        pathSubscription_ = services_.networkPath->satisfied().observe([this, update](const bool& satisfied) mutable {
            // Posted, so the verdict is handled on a later turn, after start() has derived the
            // values. The guard covers a store destroyed in between.
            services_.runLoop.post([update, satisfied]() mutable { update(satisfied); });
        });
    }
    applySnapshot();
}

void MacFishStore::handlePathUpdate(bool satisfied) {
    // Read before setOffline overwrites it. The flag is also raised by a failed request, so a good
    // verdict after one syncs too, while a first good verdict on a fresh store does not.
    const bool wasOffline = isOffline_.value();
    assign(pathOffline_, !satisfied);
    setOffline(!satisfied);
    // Sends the queued facts, but does not let this automatic sync create an account.
    if (wasOffline && satisfied) sync(true, false);
}

void MacFishStore::resetForAccountDeletion() {
    outbox_.clear();
    FishLocalSnapshot::clear(services_.suites, services_.appGroupNameConfigured);
    // The copy in memory has to go as well, or the next saveSnapshot would write the deleted
    // account's wallet back.
    snapshot_ = FishLocalSnapshot::empty();
    // Answers for the deleted account that are still on their way are not applied.
    ++applied_.wallet;
    ++applied_.today;
    localSessionFactIDs_.clear();
    clearEarnedHint();
    // Advances the owned generation too, which completes the two increments above.
    replaceOwned({});
    standardDefaults().remove(kDrinkGoalReportedDayKey);
    standardDefaults().remove(kStandaloneIdentityKey);
    // Comes after the queue and the snapshot are emptied, since both feed the derivation; the
    // widgets are reloaded last.
    applySnapshot();
    reloadWidgets();
}

bool MacFishStore::replaceOwned(FishOwnedItems::IDs ids) {
    // Counts even when the set is unchanged, because an answer to an earlier request must still be
    // recognised as older than this one.
    ++applied_.owned;
    if (ids == owned_.items().value()) return false;
    // owned_ publishes its own value and does not pass through assign, so observers are told here
    // by hand.
    willChange_.set(willChange_.value() + 1);
    return owned_.replace(std::move(ids));
}

// ---- catalog and event queries

FishCatalogItem MacFishStore::catalogItem(std::string_view itemID) const {
    const auto find = [itemID](const std::vector<FishCatalogItem>& items) -> const FishCatalogItem* {
        const auto found = std::ranges::find(items, itemID, &FishCatalogItem::id);
        return found == items.end() ? nullptr : &*found;
    };
    if (const FishCatalogItem* item = find(catalog_.value())) return *item;
    if (const FishCatalogItem* item = find(FishCatalogItem::defaultCatalog())) return *item;
    // Callers get an item for any id, even an unknown one: "char.99" becomes a character, any
    // other prefix furniture. Its price of 0 does not make it free, since available is false.
    FishCatalogItem placeholder;
    placeholder.id = std::string(itemID);
    placeholder.kind = itemID.starts_with("char.") ? "character" : "furniture";
    placeholder.price = 0;
    placeholder.available = false;
    return placeholder;
}

namespace {

void sortEvents(std::vector<FishEventProgress>& events) {
    // A stable sort keeps events that compare equal in the order they were received, so the choice
    // of the first one is repeatable.
    std::ranges::stable_sort(events, [](const FishEventProgress& a, const FishEventProgress& b) {
        return FishEventProgress::isOrderedBefore(a, b);
    });
}

}  // namespace

std::vector<FishEventProgress> MacFishStore::activeFestivalEvents() const {
    std::vector<FishEventProgress> active;
    for (const auto& event : events_.value()) {
        if (event.kind != "festival") continue;
        if (event.status == "expired") continue;
        active.push_back(event);
    }
    sortEvents(active);
    return active;
}

std::optional<FishEventProgress> MacFishStore::rewardEvent(std::string_view itemID) const {
    if (itemID == "char.11") return std::nullopt;
    std::vector<FishEventProgress> rewarding;
    for (const auto& event : events_.value()) {
        // Kind and status are not looked at, unlike in activeFestivalEvents, so an expired event
        // can be the answer.
        if (event.rewardItem && *event.rewardItem == itemID) rewarding.push_back(event);
    }
    if (rewarding.empty()) return std::nullopt;
    sortEvents(rewarding);
    return rewarding.front();
}

std::vector<FishCatalogItem> MacFishStore::mergedCatalog(const std::vector<FishCatalogItem>& server) {
    const auto& builtin = FishCatalogItem::defaultCatalog();
    if (server.empty()) return builtin;
    // The map holds views and pointers into the server's list, which outlives it. When an id is
    // listed twice, the later entry replaces the earlier one here.
    std::map<std::string_view, const FishCatalogItem*> byID;
    for (const auto& item : server) byID[item.id] = &item;
    std::vector<FishCatalogItem> merged;
    merged.reserve(builtin.size() + server.size());
    std::set<std::string_view> builtinIDs;
    // Built-in order comes first, then the server's additions in their own order: built-in A, B
    // with server B', C gives A, B', C. An item the server leaves out keeps its built-in entry.
    for (const auto& item : builtin) {
        builtinIDs.insert(item.id);
        const auto found = byID.find(item.id);
        if (found == byID.end()) {
            merged.push_back(item);
            continue;
        }
        FishCatalogItem entry = *found->second;
        // The server's entry wins as a whole; only a missing platform is filled in from the
        // built-in item.
        if (!entry.platform) entry.platform = item.platform;
        merged.push_back(std::move(entry));
    }
    for (const auto& item : server) {
        if (!builtinIDs.contains(item.id)) merged.push_back(item);
    }
    return merged;
}

}  // namespace nappaw
