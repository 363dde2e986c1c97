// The outbox of unsent activity facts and the stored server snapshot, over memory suites.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "fish/FishOutbox.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"
#include "StoreRig.hpp"

namespace nappaw {
namespace {

using nlohmann::json;

using testing::kDay;
using testing::kNoon;

// Builds a fact the outbox accepts, with id and time as its two variables. A refusal in the tests
// below therefore comes from the one thing the test changes, such as a source of airpods for a
// stand.
FishFact standFact(std::string id, std::int64_t at) {
    FishFact fact;
    fact.id = std::move(id);
    fact.k = FishFactKind::stand;
    fact.src = FishFactSource::idleBreak;
    fact.dev = FishFactDevice::mac;
    fact.at = at;
    return fact;
}

// Keeps the queue's order, so one comparison checks both which facts are present and how they are
// sorted.
std::vector<std::string> ids(const std::vector<FishFact>& facts) {
    std::vector<std::string> out;
    for (const auto& fact : facts) out.push_back(fact.id);
    return out;
}

// The outbox under test writes to two memory stores, the app group's and the standard one. Tests
// go in through enqueue, save or remove, then look twice: at the facts load gives back and at the
// raw JSON left in each store.
class FishOutboxTest : public ::testing::Test {
protected:
    // Members are built in declaration order and each one below takes references to those above,
    // so standard has to come before suites and suites before outbox.
    MemoryDefaults standard;
    AppGroupSuite suites{standard, std::make_unique<MemoryDefaults>()};
    // The last argument turns on the mirroring into the standard store.
    // StandardCopyOnlyWhenTheSuiteHoldsNothingReadable shows what changes when it is false.
    FishOutbox outbox{suites.appGroupDefaults(), standard, true};
    ReminderSettings settings;  // sleeping 22:00 to 08:00
    // A fixed zone makes the hours of the sleep window equal UTC hours, whatever zone the test
    // machine is set to.
    Calendar utc = Calendar::fixed("UTC0");

    // The clock stays at noon unless a test passes another now, so a fact's age and its place in
    // the sleep window follow from its own time alone.
    bool enqueue(const FishFact& fact, std::int64_t now = kNoon) { return outbox.enqueue(fact, settings, now, utc); }
    // An absent key gives a null json, whose size is 0 and which also counts as empty. A test that
    // must tell a missing key from an empty array has to use contains instead.
    json stored(const Defaults& defaults) const {
        const auto value = defaults.value(FishOutbox::kDefaultsKey);
        return value ? *value : json();
    }
};

TEST_F(FishOutboxTest, QueuesInOrderIntoBothStores) {
    EXPECT_TRUE(enqueue(standFact("A", kNoon - 1000)));
    EXPECT_TRUE(enqueue(standFact("B", kNoon)));
    EXPECT_EQ(ids(outbox.load(kNoon)), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(stored(suites.appGroupDefaults()), stored(standard));
    // Guards the comparison above, which two absent values would also satisfy.
    EXPECT_EQ(stored(standard).size(), 2u);
}

TEST_F(FishOutboxTest, RefusesFactsThatCannotBeQueued) {
    struct Case {
        const char* name;
        FishFact fact;
    };
    FishFact ineligible = standFact("X", kNoon);
    ineligible.src = FishFactSource::airpods;
    // Each case breaks one rule. Eight days is past the seven-day limit, and the 23:00 fact is
    // refused although now is noon, so the sleep window is judged by the fact's time and not by
    // the time of queueing.
    const Case cases[] = {
        {"eight days old", standFact("X", kNoon - 8 * kDay)},
        {"not eligible on this device", ineligible},
        {"in the sleep window", standFact("X", kNoon + 11 * 3'600'000)},  // 23:00
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(enqueue(c.fact)) << c.name;
        // A refusal must not leave even an empty array behind. The cases share one outbox, so a
        // fact let in by one case would also fail those after it.
        EXPECT_FALSE(suites.appGroupDefaults().contains(FishOutbox::kDefaultsKey)) << c.name;
    }
}

TEST_F(FishOutboxTest, DuplicateIdIsRefusedAndTheQueueKept) {
    ASSERT_TRUE(enqueue(standFact("A", kNoon - 5000)));
    const json before = stored(standard);
    // Same id but five seconds later: replacing the queued fact would change the stored JSON,
    // which the comparison with the earlier copy would catch.
    FishFact again = standFact("A", kNoon);
    EXPECT_FALSE(enqueue(again));
    EXPECT_EQ(stored(standard), before);
}

TEST_F(FishOutboxTest, KeepsTheNewest512) {
    std::vector<FishFact> full;
    // Times rise by one millisecond per fact, so F0 is the oldest. Adding NEW makes 513 facts, one
    // over the limit, and F0 is the one that goes.
    for (int i = 0; i < 512; ++i) full.push_back(standFact("F" + std::to_string(i), kNoon - 10'000 + i));
    outbox.save(full);
    ASSERT_TRUE(enqueue(standFact("NEW", kNoon)));
    const auto facts = outbox.load(kNoon);
    ASSERT_EQ(facts.size(), 512u);
    EXPECT_EQ(facts.front().id, "F1");
    EXPECT_EQ(facts.back().id, "NEW");
}

TEST_F(FishOutboxTest, AgeLimitIsSevenDaysInclusive) {
    // OLD is exactly seven days old at noon and still counts; one second later it is over the
    // limit. FUTURE lies a day ahead, and the age rule leaves it alone.
    outbox.save({standFact("OLD", kNoon - 7 * kDay), standFact("FUTURE", kNoon + kDay)});
    EXPECT_EQ(ids(outbox.load(kNoon)), (std::vector<std::string>{"OLD", "FUTURE"}));
    EXPECT_EQ(stored(standard).size(), 2u);
    EXPECT_EQ(ids(outbox.load(kNoon + 1000)), (std::vector<std::string>{"FUTURE"}));
    EXPECT_EQ(stored(standard).size(), 1u) << "the shortened queue is written back";
    EXPECT_EQ(stored(suites.appGroupDefaults()).size(), 1u);
}

TEST_F(FishOutboxTest, StandardCopyOnlyWhenTheSuiteHoldsNothingReadable) {
    const json three = json::array({standFact("1", kNoon), standFact("2", kNoon), standFact("3", kNoon)});
    standard.set(FishOutbox::kDefaultsKey, three);
    // An empty array is a readable queue with nothing in it, so it wins over the three facts in
    // the standard store. Falling back here would bring back facts that were already settled.
    suites.appGroupDefaults().set(FishOutbox::kDefaultsKey, json::array());
    EXPECT_TRUE(outbox.load(kNoon).empty());
    suites.appGroupDefaults().set(FishOutbox::kDefaultsKey, "garbage");
    // This also shows that loading the empty queue did not overwrite the standard copy.
    EXPECT_EQ(outbox.load(kNoon).size(), 3u);
    const FishOutbox unmirrored(suites.appGroupDefaults(), standard, false);
    // The suite still holds the garbage string, so the fallback above repaired nothing there, and
    // without mirroring the standard copy is not consulted.
    EXPECT_TRUE(unmirrored.load(kNoon).empty());
}

TEST_F(FishOutboxTest, RemoveWritesOnlyForAGivenSet) {
    outbox.save({standFact("A", kNoon), standFact("B", kNoon)});
    int writes = 0;
    const auto watch = standard.observeChanges([&](std::string_view) { ++writes; });
    outbox.remove({}, kNoon);
    // Checked before the next call, because the count has to stay at zero for the empty set alone.
    EXPECT_EQ(writes, 0);
    outbox.remove({"nobody"}, kNoon);
    EXPECT_EQ(ids(outbox.load(kNoon)), (std::vector<std::string>{"A", "B"}));
    outbox.remove({"A"}, kNoon);
    EXPECT_EQ(ids(outbox.load(kNoon)), (std::vector<std::string>{"B"}));
}

// One element this version cannot read must not cost the others: it is skipped for sending
// and counting but kept in the stored array until the age rule drops it.
TEST_F(FishOutboxTest, UnreadableElementIsSkippedButKept) {
    json newer = standFact("NEWER", kNoon - 1000);
    // The unknown kind makes the element unreadable as a fact, yet its id and time are intact, so
    // the age rule can still judge it.
    newer["k"] = "teleport";
    json timeless = {{"id", "T"}, {"k", "stand"}};
    const json array = json::array({standFact("A", kNoon - 2000), newer, timeless, standFact("B", kNoon - 500)});
    suites.appGroupDefaults().set(FishOutbox::kDefaultsKey, array);

    EXPECT_EQ(ids(outbox.load(kNoon)), (std::vector<std::string>{"A", "B"}));
    // Queueing rewrites the array, which is the moment an unreadable element could get lost. Five
    // candidates (A, newer, timeless, B, C) become four, since the one without a time is dropped.
    ASSERT_TRUE(enqueue(standFact("C", kNoon)));
    const json after = stored(suites.appGroupDefaults());
    ASSERT_EQ(after.size(), 4u) << "the element without a time counts as expired";
    // The element keeps its place between A and B and its exact content, unknown kind included.
    EXPECT_EQ(after[1], newer);
    EXPECT_EQ(ids(outbox.load(kNoon)), (std::vector<std::string>{"A", "B", "C"}));

    outbox.remove({"A"}, kNoon);
    EXPECT_EQ(stored(standard)[0], newer);
    EXPECT_EQ(outbox.load(kNoon + 8 * kDay).size(), 0u);
    EXPECT_TRUE(stored(standard).empty()) << "gone with the age rule";
}

// ---- the snapshot

FishLocalSnapshot syncedAt(double millis) {
    FishLocalSnapshot snapshot;
    snapshot.syncedAt = millis;
    // Small times give different wallets as well: 5 gives earned 5 and 9 gives earned 9. For the
    // whole-hour times used further down the remainder is 0, so those snapshots differ by their
    // sync time alone.
    snapshot.wallet.earned = static_cast<std::int64_t>(millis) % 1000;
    return snapshot;
}

TEST(FishLocalSnapshotTest, RoundTripsEveryMember) {
    FishLocalSnapshot snapshot;
    snapshot.wallet = FishWallet{3, 4, 5, 1, true};
    snapshot.today = FishToday{"2025-12-06", 3, 10};
    snapshot.rules = 2;
    snapshot.catalog = {FishCatalogItem{"furn.mac.x", "furniture", 12, false, "mac", "X"}};
    FishEventProgress event;
    event.id = "ev";
    event.kind = "festival";
    snapshot.events = {event};
    snapshot.packsEnabled = true;
    snapshot.invite = FishInviteStatus{true, 1, 5};
    // The half millisecond checks that the time is kept as a floating value and not cut to an
    // integer.
    snapshot.syncedAt = 1'765'022'400'000.5;
    snapshot.catalogCachedAt = 1'765'000'000'000;
    snapshot.lastReportAt = FishLocalSnapshot::kDistantPastMillis;
    EXPECT_EQ(FishLocalSnapshot::decode(snapshot.toJson()), snapshot);
    EXPECT_FALSE(FishLocalSnapshot::empty().toJson().contains("invite"));
    EXPECT_EQ(FishLocalSnapshot::empty().catalog, FishCatalogItem::defaultCatalog());
}

TEST(FishLocalSnapshotTest, RequiredMembers) {
    const json good = FishLocalSnapshot::empty().toJson();
    for (const char* member : {"wallet", "today", "rules", "catalog", "events", "packsEnabled", "syncedAt",
                               "catalogCachedAt", "lastReportAt"}) {
        // A fresh copy for each member, so exactly one is missing or null at a time. A null counts
        // as missing here, unlike for invite below.
        json missing = good;
        missing.erase(member);
        EXPECT_FALSE(FishLocalSnapshot::decode(missing)) << member;
        json null = good;
        null[member] = nullptr;
        EXPECT_FALSE(FishLocalSnapshot::decode(null)) << member;
    }
    json wrong = good;
    wrong["syncedAt"] = "yesterday";
    EXPECT_FALSE(FishLocalSnapshot::decode(wrong));
    json walletDefaults = good;
    // The wallet must be present, but its own members may be left out and take their defaults. A
    // null invite reads the same as no invite.
    walletDefaults["wallet"] = json::object();
    walletDefaults["invite"] = nullptr;
    EXPECT_EQ(FishLocalSnapshot::decode(walletDefaults), FishLocalSnapshot::empty());
}

TEST(FishLocalSnapshotTest, LoadPicksTheLaterSyncedCopy) {
    const double ten = 1'765'015'200'000, eleven = 1'765'018'800'000;
    // This copy has the later sync time but cannot be decoded, so it has to lose even to an older
    // readable one. Comparing times before decoding would pick it.
    json lacking = syncedAt(eleven).toJson();
    lacking.erase("lastReportAt");
    struct Case {
        const char* name;
        std::optional<json> suite;
        std::optional<json> standard;
        FishLocalSnapshot expected;
    };
    const Case cases[] = {
        {"standard later", syncedAt(ten).toJson(), syncedAt(eleven).toJson(), syncedAt(eleven)},
        {"suite later", syncedAt(eleven).toJson(), syncedAt(ten).toJson(), syncedAt(eleven)},
        {"tie goes to the suite", syncedAt(ten).toJson(), [&] {
             json j = syncedAt(ten).toJson();
             // With equal sync times the wallet tells the copies apart: the suite's has earned 0,
             // the standard one 77.
             j["wallet"]["earned"] = 77;
             return j;
         }(), syncedAt(ten)},
        {"only the standard one", std::nullopt, syncedAt(ten).toJson(), syncedAt(ten)},
        {"the suite's lacks a member", lacking, syncedAt(ten).toJson(), syncedAt(ten)},
        {"both lack it", lacking, lacking, FishLocalSnapshot::empty()},
        {"one absent, other lacking", std::nullopt, lacking, FishLocalSnapshot::empty()},
        {"nothing", std::nullopt, std::nullopt, FishLocalSnapshot::empty()},
    };
    for (const auto& c : cases) {
        MemoryDefaults standard;
        AppGroupSuite suites(standard, std::make_unique<MemoryDefaults>());
        if (c.suite) suites.appGroupDefaults().set(FishLocalSnapshot::kDefaultsKey, *c.suite);
        if (c.standard) standard.set(FishLocalSnapshot::kDefaultsKey, *c.standard);
        EXPECT_EQ(FishLocalSnapshot::load(suites), c.expected) << c.name;
    }
}

TEST(FishLocalSnapshotTest, WithoutAnAppGroupOnlyTheStandardSuiteIsUsed) {
    MemoryDefaults standard;
    AppGroupSuite suites(standard, nullptr);
    syncedAt(5).save(suites, false);
    // Compares the whole key list, so any additional key written by the save would fail too.
    EXPECT_EQ(standard.keys(), std::vector<std::string>{std::string(FishLocalSnapshot::kDefaultsKey)});
    EXPECT_EQ(FishLocalSnapshot::load(suites), syncedAt(5));

    // Shares the standard store with the suite above, so the save below also has to replace the
    // snapshot of time 5 left there.
    AppGroupSuite grouped(standard, std::make_unique<MemoryDefaults>());
    syncedAt(9).save(grouped, true);
    EXPECT_EQ(FishLocalSnapshot::load(grouped.appGroupDefaults()), syncedAt(9));
    EXPECT_EQ(FishLocalSnapshot::load(standard), syncedAt(9));
    FishLocalSnapshot::clear(grouped, true);
    EXPECT_FALSE(standard.contains(FishLocalSnapshot::kDefaultsKey));
    EXPECT_FALSE(grouped.appGroupDefaults().contains(FishLocalSnapshot::kDefaultsKey));
}

}  // namespace
}  // namespace nappaw
