// The fish store: derivation, queries, sync, facts and hints, spending and the account
// bootstrap, over the fake transport in virtual time.
#include <algorithm>

#include "StoreRig.hpp"
#include "fish/FishRules.hpp"

namespace nappaw {
namespace {

using nlohmann::json;
using testing::kHour;
using testing::kNoon;
using testing::kNoonSeconds;

FishFact fact(std::string id, FishFactKind kind, FishFactSource source, std::int64_t at) {
    FishFact f;
    f.id = std::move(id);
    f.k = kind;
    f.src = source;
    f.at = at;
    return f;
}

// Today's facts worth `points` (stands in distinct hours, then stretches).
std::vector<FishFact> factsWorth(int points) {
    // Stands are worth 1 point and stretches 2. Up to 4 points come from stands alone. For 5 there
    // is (5 - 3) / 2 = 1 stretch and 3 stands; for 8 there are 2 stretches and 4 stands.
    std::vector<FishFact> facts;
    const int stretches = points > 4 ? (points - 3) / 2 : 0;
    int hour = 9;
    for (int i = 0; i < points - 2 * stretches; ++i, ++hour) {
        // Twelve hours before noon is midnight, so hour is the hour of the day, starting at 9. The
        // hour keeps rising into the second loop, so no two facts share one.
        facts.push_back(fact("S" + std::to_string(i), FishFactKind::stand, FishFactSource::idleBreak,
                             kNoon - 12 * kHour + hour * kHour));
    }
    for (int i = 0; i < stretches; ++i, ++hour) {
        facts.push_back(fact("T" + std::to_string(hour), FishFactKind::stretch, FishFactSource::together,
                             kNoon - 12 * kHour + hour * kHour));
    }
    return facts;
}

const char* kWallet10 = R"({"earned":10,"bought":0,"pending":0,"spendable":10,"paused":false})";

// The extra text goes in just before the closing brace, so it has to start with a comma. Without
// it the body names no catalog and no events.
std::string stateBody(const std::string& extra = {}) {
    return std::string(R"({"wallet":)") + kWallet10 +
           R"(,"today":{"day":"2025-12-06","awarded":2,"cap":8},"owned":["char.a"],"rules":3)" + extra + "}";
}

// Tests run in virtual time against scripted answers. A route, keyed by method and path, decides
// how a request is answered; one that is left pending waits for http.respond with its index.
// settle lets outstanding work finish, and sent lists the requests made to one route. State a
// store should start from is saved before make is called.
class MacFishStoreTest : public testing::StoreRig {};

TEST_F(MacFishStoreTest, DerivesTheWalletFromSnapshotAndQueuedFacts) {
    // One row holds the saved day, wallet and queue on the left and the four derived values
    // expected from them on the right.
    struct Case {
        const char* name;
        FishToday today;
        FishWallet wallet;
        int factPoints;
        std::int64_t awarded, cap, balance;
        bool paused;
    };
    // The count shown is the larger of server and local points, with the server's limited to 8
    // when no facts are queued. The balance adds what local facts have beyond the server: 20 + (5
    // - 3) = 22. Without a spendable value the wallet's parts are added up, 3 + 2 + 1, plus 2
    // local points gives 8. A sum below zero shows as 0 and paused. A negative server count is
    // taken as 0, so three facts add 3 and not a million.
    const Case cases[] = {
        {"yesterday's award is ignored", {"2025-12-05", 6, 10}, {0, 0, 20, 0, false}, 0, 0, 8, 20, false},
        {"local facts above the server count", {"2025-12-06", 3, 10}, {0, 0, 20, 0, false}, 5, 5, 10, 22, false},
        {"facts already counted", {"2025-12-06", 8, 8}, {0, 0, 20, 0, false}, 8, 8, 8, 20, false},
        {"server above the local cap", {"2025-12-06", 10, 10}, {0, 0, 20, 0, false}, 0, 8, 10, 20, false},
        {"paused", {"2025-12-06", 0, 8}, {5, 0, 20, 0, true}, 3, 3, 8, 0, true},
        {"no spendable: the sum", {"2025-12-06", 0, 8}, {3, 2, std::nullopt, 1, false}, 2, 2, 8, 8, false},
        {"negative sum", {"2025-12-06", 0, 8}, {-9, 2, std::nullopt, 1, false}, 2, 2, 8, 0, true},
        {"absurd numbers saturate", {"2025-12-06", INT64_MIN, INT64_MAX}, {INT64_MAX, INT64_MAX, std::nullopt, 0, false},
         2, 2, FishRules::kLargestShownDailyCap, INT64_MAX, false},
        // A hostile day record: a negative count is none, and its cap is bounded.
        {"a negative server count adds nothing", {"2025-12-06", -1'000'000, 8}, {5, 0, 5, 0, false}, 0, 0, 8, 5, false},
        {"a negative count with local facts", {"2025-12-06", -1'000'000, 8}, {5, 0, 5, 0, false}, 3, 3, 8, 8, false},
        {"the cap is bounded", {"2025-12-06", 2, INT64_MAX}, {5, 0, 5, 0, false}, 0, 2, FishRules::kLargestShownDailyCap,
         5, false},
        {"a cap at the bound is shown", {"2025-12-06", 2, FishRules::kLargestShownDailyCap}, {5, 0, 5, 0, false}, 0, 2,
         FishRules::kLargestShownDailyCap, 5, false},
    };
    for (const auto& c : cases) {
        FishLocalSnapshot snapshot;
        snapshot.today = c.today;
        snapshot.wallet = c.wallet;
        snapshot.save(suites, true);
        // The suites outlive each round of the loop, so snapshot and queue are both overwritten
        // every time, even when the case has no facts.
        FishOutbox::forSuites(suites, true).save(factsWorth(c.factPoints));
        auto& fish = make();
        // Read straight after construction with nothing settled, so these values come from the
        // saved state and no request is involved.
        EXPECT_EQ(fish.todayAwarded().value(), c.awarded) << c.name;
        EXPECT_EQ(fish.todayCap().value(), c.cap) << c.name;
        EXPECT_EQ(fish.displayBalance().value(), c.balance) << c.name;
        EXPECT_EQ(fish.isPaused().value(), c.paused) << c.name;
        EXPECT_FALSE(fish.packsEnabled().value());
    }
}

TEST_F(MacFishStoreTest, CatalogQueries) {
    auto& fish = make();
    const auto furniture = fish.catalogItem("furn.mac.unknown");
    // An unknown id still gives a usable item. Its kind is taken from the id's prefix, the price
    // is 0 and it is not available, so it can be shown but not bought.
    EXPECT_EQ(furniture, (FishCatalogItem{"furn.mac.unknown", "furniture", 0, false, std::nullopt, std::nullopt}));
    EXPECT_EQ(fish.catalogItem("char.nobody").kind, "character");
    const auto& builtin = FishCatalogItem::defaultCatalog();
    EXPECT_EQ(fish.catalogItem(builtin[3].id), builtin[3]);

    FishCatalogItem known = builtin[1];
    known.price = 999;
    // The server's item lacks a platform here, to check that the gap is filled from the built-in
    // item while the changed price is kept.
    known.platform.reset();
    const FishCatalogItem fresh{"furn.mac.new", "furniture", 5, true, std::nullopt, "<b>x</b>"};
    // The unknown item is passed first on purpose. The result keeps the built-in order and appends
    // it at the end, so positions in the list do not depend on the server's order.
    const auto merged = MacFishStore::mergedCatalog({fresh, known});
    ASSERT_EQ(merged.size(), builtin.size() + 1);
    EXPECT_EQ(merged[1].price, 999);
    EXPECT_EQ(merged[1].platform, builtin[1].platform);
    EXPECT_EQ(merged.back(), fresh);
    EXPECT_EQ(merged[0], builtin[0]);
    // An empty list from the server must not empty the catalog.
    EXPECT_EQ(MacFishStore::mergedCatalog({}), builtin);
}

TEST_F(MacFishStoreTest, EventQueries) {
    FishLocalSnapshot snapshot;
    const auto event = [](std::string id, std::optional<std::string> kind, std::optional<std::string> status,
                          std::optional<std::string> reward) {
        FishEventProgress e;
        e.id = std::move(id);
        e.kind = std::move(kind);
        e.status = std::move(status);
        e.rewardItem = std::move(reward);
        return e;
    };
    // The events cover four situations: no status, expired, active and not a festival. The missing
    // status of b counts as active, and two events share the reward furn.mac.a, of which one is
    // expired.
    snapshot.events = {event("b", "festival", std::nullopt, "char.11"), event("x", "festival", "expired", "furn.mac.a"),
                       event("a", "festival", "active", "furn.mac.a"), event("n", "newcomer", std::nullopt, std::nullopt)};
    snapshot.save(suites, true);
    auto& fish = make();
    std::vector<std::string> ids;
    for (const auto& e : fish.activeFestivalEvents()) ids.push_back(e.id);
    // a comes before b although b is stored first, so the result does not simply follow the stored
    // order.
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
    // Event b names char.11 as its reward and is listed as active, yet no reward event is given
    // for it.
    EXPECT_FALSE(fish.rewardEvent("char.11"));
    ASSERT_TRUE(fish.rewardEvent("furn.mac.a"));
    EXPECT_FALSE(fish.rewardEvent("furn.mac.zzz"));
}

TEST_F(MacFishStoreTest, SyncRequestsDuringASyncFoldIntoOneSettlingFetch) {
    addIdentity();
    // Leaves the fetch unanswered, so the next two calls arrive while a sync is certainly running.
    routes["GET /v1/fish"] = pending();
    auto& fish = make();
    int done = 0;
    fish.sync(false, false, [&] { ++done; });
    fish.sync(false, true, [&] { ++done; });
    fish.sync(true, false, [&] { ++done; });
    // The two callbacks counted here belong to the later calls. The first caller's has to wait for
    // an answer.
    EXPECT_EQ(done, 2) << "coalesced callers do not wait";
    EXPECT_TRUE(fish.isSyncing().value());
    ASSERT_EQ(http.requestCount(), 1u);
    http.respond(0, 200, stateBody());
    settle();
    // The wishes of both folded calls are joined into one follow-up. The settle flag from the
    // second call survives the third, which did not ask for it, and with an empty queue there is
    // no report to send.
    ASSERT_EQ(http.requestCount(), 2u);
    EXPECT_EQ(pathOf(http.request(1).url), "/v1/fish");
    EXPECT_NE(http.request(1).url.find("settle=1"), std::string::npos);
    http.respond(1, 200, stateBody());
    settle();
    // The follow-up must not start another round, or a sync would never come to an end.
    EXPECT_EQ(http.requestCount(), 2u);
    EXPECT_EQ(done, 3);
    EXPECT_FALSE(fish.isSyncing().value());
    EXPECT_EQ(fish.displayBalance().value(), 10);
    EXPECT_TRUE(fish.owns("char.a"));
}

TEST_F(MacFishStoreTest, FetchAppliesStateAndKeepsCatalogWhenEmpty) {
    addIdentity();
    FishLocalSnapshot cached;
    cached.catalog = {FishCatalogItem{"furn.mac.cached", "furniture", 3, true, "mac", std::nullopt}};
    // An arbitrary mark. If the empty catalog were taken as a new one, this time would be replaced
    // along with the items.
    cached.catalogCachedAt = 42;
    cached.save(suites, true);
    routes["GET /v1/fish"] = reply(200, stateBody(R"(,"catalog":[],"events":[],"packsEnabled":true)"));
    auto& fish = make();
    fish.sync(false, false);
    settle();
    EXPECT_EQ(fish.snapshot().catalog, cached.catalog);
    EXPECT_EQ(fish.snapshot().catalogCachedAt, 42);
    EXPECT_EQ(fish.snapshot().rules, 3);
    // The answer says true, but the stored value stays false.
    EXPECT_FALSE(fish.snapshot().packsEnabled);
    // The sync time comes from the virtual clock, which has not moved from noon.
    EXPECT_EQ(fish.snapshot().syncedAt, static_cast<double>(kNoon));
    EXPECT_EQ(fish.todayAwarded().value(), 2);
    // Memory and disk must hold the same state, since the next start reads the saved copy.
    EXPECT_EQ(FishLocalSnapshot::load(standard), fish.snapshot());
    EXPECT_EQ(center.reloads > 0, true) << "the owned set changed";

    // A transport failure leaves everything as it was.
    routes["GET /v1/fish"] = failTransport();
    // Taken after the successful fetch, so the comparison below covers the items the server
    // granted and not an empty set.
    const auto owned = fish.ownedItems().value();
    fish.sync(false, false);
    settle();
    EXPECT_TRUE(fish.isOffline().value());
    EXPECT_EQ(fish.ownedItems().value(), owned);
    EXPECT_EQ(fish.displayBalance().value(), 10);
}

TEST_F(MacFishStoreTest, FreshInstallFetchWithoutSettleCreatesNothing) {
    auto& fish = make();
    // Asks for a report but not for settling. With no identity and nothing queued there is no
    // reason to make an account, so no key is generated, and the sync still has to end.
    fish.sync(true, false);
    settle();
    EXPECT_EQ(http.requestCount(), 0u);
    EXPECT_FALSE(FriendsIdentity::load(secrets, IdentityLocation::account(std::nullopt)));
    EXPECT_FALSE(fish.isSyncing().value());
}

TEST_F(MacFishStoreTest, FirstFlushCreatesAndRegistersTheAccountOnce) {
    // Set beforehand to show that making the account removes it again.
    standard.setBool(MacFishStore::kCloudSyncPausedKey, true);
    standard.setString("pet.name.v1", "豆豆");
    routes["POST /v1/identities"] = reply(200, R"({"id":"acct"})");
    routes["POST /v1/fish/report"] = [](const HttpRequest& request) -> std::optional<FakeHttpTransport::Answer> {
        const json facts = json::parse(*request.body)["facts"];
        json ack = json::array();
        // Acknowledges whatever was sent, so the queue empties whichever ids the store generated.
        for (const auto& f : facts) ack.push_back(f["id"]);
        json body = {{"ack", ack}, {"dropped", json::array()}, {"wallet", json::parse(kWallet10)},
                     {"today", {{"day", "2025-12-06"}, {"awarded", 1}, {"cap", 8}}}};
        return FakeHttpTransport::Answer(HttpResponse{200, {}, body.dump()});
    };
    auto& fish = make();
    // The record methods take seconds while queued facts and the outbox clock use milliseconds.
    fish.recordIdleBreak(kNoonSeconds - 60);
    // No work has been settled yet, so this point can only come from the queued fact.
    EXPECT_EQ(fish.displayBalance().value(), 1) << "counted before the server answers";
    settle();
    ASSERT_EQ(sent("POST /v1/identities").size(), 1u);
    const json registration = bodyOf(sent("POST /v1/identities")[0]);
    // Built from the stored pet name, which is also sent on its own.
    EXPECT_EQ(registration["nickname"], "豆豆的家人");
    EXPECT_EQ(registration["petName"], "豆豆");
    EXPECT_EQ(registration["skin"], "resolved:builtin.77art");
    EXPECT_EQ(standard.boolValue(MacFishStore::kStandaloneIdentityKey), true);
    EXPECT_FALSE(standard.contains(MacFishStore::kCloudSyncPausedKey));
    ASSERT_EQ(sent("POST /v1/fish/report").size(), 1u);
    EXPECT_TRUE(fish.outbox().load(kNoon).empty());
    // Facts recorded in this session are tracked until they are settled, and the ack has just done
    // that.
    EXPECT_TRUE(fish.localSessionFactIDs().empty());
    EXPECT_FALSE(fish.lastEarnedHint().value()) << "no hint on the first report after installation";
    EXPECT_EQ(metrics, std::vector<std::string>{"idle_break"});

    // Two hours is well beyond the one-hour pause between reports, so the next fact is sent at
    // once and shows whether a second registration happens.
    runLoop.advance(2 * 3600);
    fish.recordIdleBreak(kNoonSeconds + 2 * 3600);
    settle();
    EXPECT_EQ(sent("POST /v1/identities").size(), 1u) << "registered once per key";
    EXPECT_EQ(sent("POST /v1/fish/report").size(), 2u);
}

// Checks in one store who signs a request: nobody while syncing is paused, the account key when
// the device key has no owner, and the device key once it has one. The choice is made per request,
// as each change takes effect without building a new store.
TEST_F(MacFishStoreTest, ClientChoice) {
    // Paused with a key present: nothing is sent.
    addIdentity();
    cloudSyncPaused = true;
    auto& fish = make();
    fish.sync(true, true);
    settle();
    EXPECT_EQ(http.requestCount(), 0u);

    // A device key without an owner falls back to the account identity.
    cloudSyncPaused = false;
    PelkoDeviceKeyStore keys;
    // The empty owner is the point here. The key exists but belongs to no account, so the
    // signature scheme must be Pelko-Sig and not Pelko-Dev.
    ASSERT_TRUE(keys.save(secrets, PelkoDeviceKey{*Ed25519::PrivateKey::generate(), "dev", std::string()}));
    routes["GET /v1/fish"] = reply(200, stateBody());
    fish.sync(false, false);
    settle();
    ASSERT_EQ(http.requestCount(), 1u);
    EXPECT_EQ(http.request(0).header("Authorization")->rfind("Pelko-Sig", 0), 0u);

    // With an owner, the device key signs and nothing is registered.
    ASSERT_TRUE(keys.save(secrets, PelkoDeviceKey{*Ed25519::PrivateKey::generate(), "dev", std::string("acct")}));
    // A settling sync would create an account on a fresh install. With a paired device key it must
    // not register anything.
    fish.sync(false, true);
    settle();
    EXPECT_EQ(http.lastRequest().header("Authorization")->rfind("Pelko-Dev", 0), 0u);
    EXPECT_TRUE(sent("POST /v1/identities").empty());
}

// A paired computer whose keyring fails one read must not make and register an account
// of its own: nothing is created until a read says the device key is absent.
TEST_F(MacFishStoreTest, AKeyringThatCannotBeReadCreatesNoAccount) {
    PelkoDeviceKeyStore keys;
    ASSERT_TRUE(keys.save(secrets, PelkoDeviceKey{*Ed25519::PrivateKey::generate(), "dev", std::string("acct")}));
    bool failing = true;
    secrets.setReadFailure([&](const SecretItemKey& key) -> std::optional<SecretStoreError> {
        // Fails for the device key's item alone. Reads of the account identity still work, so the
        // check below that none was saved gives a true answer.
        if (failing && key == keys.baseQuery()) return SecretStoreError{secret_status::ioError, "locked"};
        return std::nullopt;
    });
    // These routes would succeed, so a mistaken registration or report would go through and show
    // up in the request count.
    routes["POST /v1/identities"] = reply(200, R"({"id":"acct-new"})");
    routes["POST /v1/fish/report"] = reply(200, R"({"ack":[]})");
    routes["GET /v1/fish"] = reply(200, stateBody());
    auto& fish = make();
    // Recording a fact, a settling sync and a spend are three paths that may need an account, so
    // all of them are tried while the read fails.
    fish.recordIdleBreak(kNoonSeconds - 60);
    fish.sync(true, true);
    std::optional<FishSpendOutcome> outcome;
    fish.spend(FishCatalogItem{"furn.mac.box", "furniture", 3, true, std::nullopt, std::nullopt},
               [&](FishSpendOutcome o) { outcome = o; });
    settle();
    EXPECT_EQ(http.requestCount(), 0u);
    EXPECT_FALSE(FriendsIdentity::load(secrets, IdentityLocation::account(std::nullopt)));
    EXPECT_FALSE(standard.contains(MacFishStore::kStandaloneIdentityKey));
    ASSERT_TRUE(outcome);
    // The buyer gets an answer straight away and is told the store is offline; the call does not
    // hang until the keyring recovers.
    EXPECT_EQ(outcome->kind, FishSpendOutcome::Case::offline);

    // Once the keyring answers, the paired key signs.
    failing = false;
    fish.sync(false, true);
    settle();
    // The number is left open, since the fact queued earlier may be reported besides the fetch.
    // What matters is which key signed.
    ASSERT_GE(http.requestCount(), 1u);
    EXPECT_EQ(http.lastRequest().header("Authorization")->rfind("Pelko-Dev", 0), 0u);
    EXPECT_TRUE(sent("POST /v1/identities").empty());
}

TEST_F(MacFishStoreTest, ChangedHostRegistersAgain) {
    const auto identity = addIdentity();
    const auto key = PelkoAuthSigner::account(identity).keyID();
    // The name is made of environment, host and key id. Port 8443 and the path /x do not appear in
    // it, so changing those does not cause a new registration.
    EXPECT_EQ(MacFishStore::registrationKey({ServerURL::parse("https://a.example:8443/x"), "production"}, key),
              "friends.registered.production.a.example." + key);
    // The same key under another host gives another name. The flag is then not found, and the
    // store registers again.
    EXPECT_NE(MacFishStore::registrationKey({ServerURL::parse("https://b.example"), "production"}, key),
              MacFishStore::registrationKey({ServerURL::parse("https://a.example"), "production"}, key));
}

TEST_F(MacFishStoreTest, ReportSendsTheOldest64AndSettlesAckedAndDropped) {
    addIdentity();
    std::vector<FishFact> hundred;
    // Times rise with the index, so oldest first means F0 to F63 in the first batch.
    for (int i = 0; i < 100; ++i) {
        hundred.push_back(fact("F" + std::to_string(i), FishFactKind::stand, FishFactSource::idleBreak, kNoon - 100 + i));
    }
    FishOutbox::forSuites(suites, true).save(hundred);
    routes["POST /v1/fish/report"] = [](const HttpRequest& request) -> std::optional<FakeHttpTransport::Answer> {
        const json facts = json::parse(*request.body)["facts"];
        json ack = json::array(), dropped = json::array();
        for (std::size_t i = 0; i < facts.size(); ++i) {
            // One fact is answered as dropped. It has to leave the queue like the acknowledged
            // ones, or it would be sent again with each report.
            if (i == 0) dropped.push_back({{"id", facts[i]["id"]}, {"why", "dup"}});
            else ack.push_back(facts[i]["id"]);
        }
        return FakeHttpTransport::Answer(HttpResponse{200, {}, json({{"ack", ack}, {"dropped", dropped}}).dump()});
    };
    auto& fish = make();
    // A direct flush sends one batch. Of 100 facts 64 go out and 36 stay queued, starting with
    // F64.
    fish.flushOutbox();
    settle();
    ASSERT_EQ(sent("POST /v1/fish/report").size(), 1u);
    const json body = bodyOf(sent("POST /v1/fish/report")[0]);
    ASSERT_EQ(body["facts"].size(), 64u);
    EXPECT_EQ(body["facts"][0]["id"], "F0");
    const auto left = fish.outbox().load(kNoon);
    ASSERT_EQ(left.size(), 36u);
    EXPECT_EQ(left.front().id, "F64");
    // The time of the last report is what the hourly pause is measured from.
    EXPECT_EQ(fish.snapshot().lastReportAt, static_cast<double>(kNoon));
}

TEST_F(MacFishStoreTest, EarnedHintShowsWhatLocalFactsAddedAndFades) {
    addIdentity();
    FishLocalSnapshot synced;
    synced.syncedAt = static_cast<double>(kNoon - kHour);
    // Two things follow from this time: a report is due, as more than an hour has passed, and it
    // is not the first one, for which no hint would be shown.
    synced.lastReportAt = static_cast<double>(kNoon - 2 * kHour);
    synced.today = {"2025-12-06", 3, 8};
    synced.save(suites, true);
    // The route captures both variables by reference, so changing them later changes the server's
    // next answer.
    std::string day = "2025-12-06";
    std::int64_t awarded = 5;
    routes["POST /v1/fish/report"] = [&](const HttpRequest& request) -> std::optional<FakeHttpTransport::Answer> {
        const json facts = json::parse(*request.body)["facts"];
        json ack = json::array();
        for (const auto& f : facts) ack.push_back(f["id"]);
        json body = {{"ack", ack}, {"today", {{"day", day}, {"awarded", awarded}, {"cap", 8}}}};
        return FakeHttpTransport::Answer(HttpResponse{200, {}, body.dump()});
    };
    auto& fish = make();
    // The server goes from 3 to 5 for the day, and the queued stretch is worth 2 as well, so the
    // hint says 2.
    fish.recordStretchTogether(FishFactSource::together, 8, kNoonSeconds - 30, 60);  // worth 2
    settle();
    EXPECT_EQ(fish.lastEarnedHint().value(), "+2 颗");
    // Just short of the five seconds a hint lasts. The further 0.1 s reaches the limit exactly,
    // and the hint must be gone by then.
    runLoop.advance(4.9);
    EXPECT_EQ(fish.visibleEarnedHint(), "+2 颗");
    runLoop.advance(0.1);
    EXPECT_FALSE(fish.visibleEarnedHint());
    EXPECT_FALSE(fish.lastEarnedHint().value());

    // Two hints 3 s apart: the second replaces the first and lasts its own 5 s.
    fish.showEarnedHint(1);
    runLoop.advance(3);
    fish.showEarnedHint(4);
    EXPECT_EQ(fish.lastEarnedHint().value(), "+4 颗");
    // The first hint would have ended 2 s after the second appeared. Surviving 4.9 s shows that
    // the first one's end does not remove its successor.
    runLoop.advance(4.9);
    EXPECT_EQ(fish.lastEarnedHint().value(), "+4 颗");
    runLoop.advance(0.1);
    EXPECT_FALSE(fish.lastEarnedHint().value());

    // A new day: the count remembered is of another day, so the whole award is new and the
    // hint shows the smaller of it and what the local fact is worth.
    day = "2025-12-07";
    awarded = 5;
    // Moves the store's clock to the new day as well, so that it agrees with the day in the
    // answer.
    runLoop.advance(86'400);
    fish.recordIdleBreak(kNoonSeconds + 86'400);  // worth 1
    settle();
    // The award has risen by 5 on a day that starts from nothing, but the local fact explains 1 of
    // them, so the smaller number is shown.
    EXPECT_EQ(fish.lastEarnedHint().value(), "+1 颗");
}

TEST_F(MacFishStoreTest, StretchAndDrinkGoalRules) {
    auto& fish = make();
    // Half a second below the minimum. The same length of exactly 20 s is accepted further down,
    // so the limit is inclusive.
    fish.recordStretchTogether(FishFactSource::together, 8, kNoonSeconds, 19.5);
    // Long enough at 60 s, so it is refused for its source and not for its length.
    fish.recordStretchTogether(FishFactSource::squeeze, 8, kNoonSeconds, 60);
    EXPECT_TRUE(metrics.empty());
    EXPECT_TRUE(fish.outbox().load(kNoon).empty());
    fish.recordStretchTogether(FishFactSource::airpods, 8, kNoonSeconds, 20);
    // One metric for three calls: refused stretches must be neither counted nor queued.
    EXPECT_EQ(metrics, std::vector<std::string>{"head_follow"});
    ASSERT_EQ(fish.outbox().load(kNoon).size(), 1u);
    EXPECT_EQ(fish.outbox().load(kNoon)[0].reps, 8);

    // Inside the sleep window (23:30): refused, the day stays unwritten.
    fish.reportDrinkGoalReached(kNoonSeconds + 11.5 * 3600, utc);
    EXPECT_FALSE(standard.contains(MacFishStore::kDrinkGoalReportedDayKey));
    fish.reportDrinkGoalReached(kNoonSeconds, utc);
    // A second report on the same day adds nothing. The queue then holds the stretch and one drink
    // goal, which makes two.
    fish.reportDrinkGoalReached(kNoonSeconds + 60, utc);
    EXPECT_EQ(standard.string(MacFishStore::kDrinkGoalReportedDayKey), "2025-12-06");
    EXPECT_EQ(fish.outbox().load(kNoon).size(), 2u);
    runLoop.advance(86400);
    // The saved day no longer matches, so the goal counts again. The earlier facts are a day old,
    // well within the seven days, and three remain.
    fish.reportDrinkGoalReached(kNoonSeconds + 86400, utc);
    EXPECT_EQ(fish.outbox().load(kNoon + 86'400'000).size(), 3u);
}

TEST_F(MacFishStoreTest, FlushIfDueWaitsAnHourAndForTheNetworkPath) {
    addIdentity();
    FishLocalSnapshot recent;
    // Ten minutes since the last report, so the fact is queued and shown in the balance but not
    // sent.
    recent.lastReportAt = static_cast<double>(kNoon - 10 * 60'000);
    recent.save(suites, true);
    routes["POST /v1/fish/report"] = reply(200, R"({"ack":[]})");
    auto& fish = make();
    fish.recordIdleBreak(kNoonSeconds - 5);
    settle();
    EXPECT_TRUE(sent("POST /v1/fish/report").empty());
    EXPECT_EQ(fish.displayBalance().value(), 1);

    runLoop.advance(3600);
    // After an hour the report would be due, so from here on the missing network path is the one
    // thing holding it back.
    path.setSatisfied(false);
    settle();
    EXPECT_TRUE(fish.isOffline().value());
    fish.recordIdleBreak(kNoonSeconds + 3600);
    settle();
    EXPECT_TRUE(sent("POST /v1/fish/report").empty()) << "the path is down";
    // The facts lie in different hours, just before noon and at one o'clock, so each stand adds
    // its point.
    EXPECT_EQ(fish.displayBalance().value(), 2);

    path.setSatisfied(true);
    settle();
    EXPECT_FALSE(fish.isOffline().value());
    // Both queued facts go in one report, followed by one fetch.
    EXPECT_EQ(sent("POST /v1/fish/report").size(), 1u) << "the path's return syncs once";
    EXPECT_EQ(sent("GET /v1/fish").size(), 1u);
    // The path is already up, so repeating the news is no change and must not start another sync.
    path.setSatisfied(true);
    settle();
    EXPECT_EQ(sent("GET /v1/fish").size(), 1u);
}

// A failed request shows as offline, but it must not stop the next spend or due flush
// from trying the server; only the network path's verdict does.
TEST_F(MacFishStoreTest, TransportFailureDoesNotStopTheNextAttempt) {
    addIdentity();
    // The failure is on the request and the network path stays up. The two states have to be kept
    // apart, or one failed request would block later ones.
    routes["POST /v1/fish/report"] = failTransport();
    routes["POST /v1/fish/spend"] = failTransport();
    auto& fish = make();
    fish.start();
    const FishCatalogItem item{"furn.mac.box", "furniture", 30, true, std::nullopt, std::nullopt};
    std::vector<FishSpendOutcome> outcomes;
    fish.spend(item, [&](FishSpendOutcome o) { outcomes.push_back(o); });
    settle();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].kind, FishSpendOutcome::Case::offline);
    EXPECT_TRUE(fish.isOffline().value());
    // isOffline covers a failed request as well, while isPathOffline follows the network path.
    // Attempts are held back by the second one.
    EXPECT_FALSE(fish.isPathOffline().value());

    fish.spend(item, [&](FishSpendOutcome o) { outcomes.push_back(o); });
    settle();
    const auto spends = sent("POST /v1/fish/spend");
    ASSERT_EQ(spends.size(), 2u) << "the second spend tried the server";
    // Both attempts failed without an answer, so they are the same purchase and share one id.
    EXPECT_EQ(bodyOf(spends[0])["requestId"], bodyOf(spends[1])["requestId"]);

    fish.recordIdleBreak(kNoonSeconds);
    settle();
    // The report fails too; what counts is that it was tried while the store showed itself as
    // offline.
    EXPECT_EQ(sent("POST /v1/fish/report").size(), 1u) << "the due flush tried the server";
}

TEST_F(MacFishStoreTest, SpendOutcomes) {
    // Each row pairs one server answer with the outcome passed to the caller and the state left
    // behind: ownership, balance and whether the request id is kept for a retry.
    struct Case {
        const char* name;
        int status;
        std::string body;
        FishSpendOutcome::Case expected;
        bool ownsAfter;
        std::int64_t balanceAfter;
        bool trackerKept;
    };
    // A list of owned items in the answer replaces the store's own, so a list with just char.z
    // leaves the box unowned. Without a list the box is added. An already owned answer also grants
    // it, and a paused one shows a balance of 0. The tracker is cleared in every row, refusals
    // included, because the server has given a definite answer; an id is kept for attempts that
    // ended offline.
    const Case cases[] = {
        {"succeeded without owned", 200, R"({"ok":true,"wallet":{"earned":4,"spendable":4}})",
         FishSpendOutcome::Case::succeeded, true, 4, false},
        {"succeeded with owned", 200, R"({"ok":true,"wallet":{"earned":4,"spendable":4},"owned":["char.z"]})",
         FishSpendOutcome::Case::succeeded, false, 4, false},
        {"insufficient", 402, R"({"error":"fish_insufficient"})", FishSpendOutcome::Case::insufficient, false, 10,
         false},
        {"already owned", 409, R"({"error":"already_owned"})", FishSpendOutcome::Case::alreadyOwned, true, 10, false},
        {"paused", 403, R"({"error":"fish_paused"})", FishSpendOutcome::Case::paused, false, 0, false},
        {"price changed", 409, R"({"error":"price_changed","price":45})", FishSpendOutcome::Case::priceChanged, false,
         10, false},
    };
    for (const auto& c : cases) {
        // Owned items live in the standard store, which the rows share. Without removing them a
        // success in one row would make the box look owned in the next.
        standard.remove(FishOwnedItems::kDefaultsKey);
        FishLocalSnapshot snapshot;
        // Puts the balance back to 10 for each row, so the refusals can be recognised by an
        // unchanged 10.
        snapshot.wallet = FishWallet{10, 0, 10, 0, false};
        snapshot.save(suites, true);
        addIdentity();
        routes["POST /v1/fish/spend"] = reply(c.status, c.body);
        routes["GET /v1/fish"] = reply(200, R"({"wallet":{"earned":10,"spendable":10},"owned":[]})");
        auto& fish = make();
        const FishCatalogItem item{"furn.mac.box", "furniture", 30, true, std::nullopt, std::nullopt};
        std::optional<FishSpendOutcome> outcome;
        fish.spend(item, [&](FishSpendOutcome o) { outcome = o; });
        settle();
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_EQ(outcome->kind, c.expected) << c.name;
        EXPECT_EQ(fish.owns("furn.mac.box"), c.ownsAfter) << c.name;
        EXPECT_EQ(fish.displayBalance().value(), c.balanceAfter) << c.name;
        EXPECT_EQ(fish.spendRequestTracker().pendingByItem().contains("furn.mac.box"), c.trackerKept) << c.name;
    }
}

// Answers that come back after a purchase carry the wallet (and, for a fetch, the owned
// items) of before it; they must not put those back.
TEST_F(MacFishStoreTest, AFetchAnsweredAfterASpendKeepsThePurchase) {
    addIdentity();
    FishLocalSnapshot snapshot;
    snapshot.wallet = FishWallet{10, 0, 10, 0, false};
    snapshot.save(suites, true);
    // Held back so that it is sent before the spend and answered after it.
    routes["GET /v1/fish"] = pending();
    routes["POST /v1/fish/spend"] = reply(200, R"({"ok":true,"wallet":{"earned":10,"bought":0,"spendable":0}})");
    auto& fish = make();
    fish.sync(false, false);
    ASSERT_EQ(http.requestCount(), 1u);  // the fetch, unanswered

    const FishCatalogItem item{"furn.mac.box", "furniture", 10, true, std::nullopt, std::nullopt};
    std::optional<FishSpendOutcome> outcome;
    fish.spend(item, [&](FishSpendOutcome o) { outcome = o; });
    // The spend is answered here while the older fetch stays open as request 0.
    settle();
    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->kind, FishSpendOutcome::Case::succeeded);
    ASSERT_EQ(fish.displayBalance().value(), 0);

    // The fetch sent before the spend answers with the state of before it.
    http.respond(0, 200, R"({"wallet":{"earned":10,"spendable":10},"today":{"day":"2025-12-06","awarded":2,"cap":8},)"
                         R"("owned":[],"events":[{"id":"e1"}]})");
    settle();
    // The late answer says 10, the balance of before the purchase, and must not be applied.
    EXPECT_EQ(fish.displayBalance().value(), 0);
    EXPECT_TRUE(fish.owns("furn.mac.box"));
    // The answer is judged part by part. Wallet and owned items are out of date and are skipped,
    // while the day record and the events have not been overtaken and are still used.
    EXPECT_EQ(fish.todayAwarded().value(), 2) << "no newer day record was applied since the fetch was sent";
    ASSERT_EQ(fish.events().value().size(), 1u);
    EXPECT_FALSE(fish.isSyncing().value());
    // What is kept on disk says the same.
    auto& reopened = make();
    EXPECT_EQ(reopened.displayBalance().value(), 0);
    EXPECT_TRUE(reopened.owns("furn.mac.box"));

    // A fetch sent after the spend applies as always.
    routes["GET /v1/fish"] = reply(200, R"({"wallet":{"earned":10,"spendable":3},"owned":["furn.mac.box","char.a"]})");
    // Sent after the purchase, so its wallet and owned list are newer than the spend and replace
    // both.
    reopened.sync(false, false);
    settle();
    EXPECT_EQ(reopened.displayBalance().value(), 3);
    EXPECT_TRUE(reopened.owns("char.a"));
}

TEST_F(MacFishStoreTest, AReportAnsweredAfterASpendKeepsThePurchasesBalance) {
    addIdentity();
    FishLocalSnapshot snapshot;
    snapshot.wallet = FishWallet{10, 0, 10, 0, false};
    snapshot.save(suites, true);
    // Every fact acked, with the wallet of before the spend; the first report is held.
    const auto reportAnswer = [](const HttpRequest& request) {
        // Takes the ids from the request it answers, so the same helper serves the held report and
        // any later one.
        json ack = json::array();
        const json facts = json::parse(*request.body)["facts"];
        for (const auto& f : facts) ack.push_back(f["id"]);
        return json{{"ack", ack},
                    {"wallet", {{"earned", 11}, {"spendable", 11}}},
                    {"today", {{"day", "2025-12-06"}, {"awarded", 1}, {"cap", 8}}}}
            .dump();
    };
    int reports = 0;
    routes["POST /v1/fish/report"] = [&](const HttpRequest& request) -> std::optional<Answer> {
        // No answer for the first report, which leaves it open as request 0. Later reports are
        // answered at once.
        if (++reports == 1) return std::nullopt;
        return Answer(HttpResponse{200, {}, reportAnswer(request)});
    };
    // 11 earned minus the price of 10 leaves 1, while the report's answer still speaks of 11.
    routes["POST /v1/fish/spend"] = reply(200, R"({"ok":true,"wallet":{"earned":11,"bought":0,"spendable":1}})");
    auto& fish = make();
    fish.recordIdleBreak(kNoonSeconds - 60);
    settle();
    ASSERT_EQ(sent("POST /v1/fish/report").size(), 1u);  // held

    const FishCatalogItem item{"furn.mac.box", "furniture", 10, true, std::nullopt, std::nullopt};
    std::optional<FishSpendOutcome> outcome;
    fish.spend(item, [&](FishSpendOutcome o) { outcome = o; });
    settle();
    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->kind, FishSpendOutcome::Case::succeeded);
    ASSERT_EQ(fish.displayBalance().value(), 1);

    // The report sent before the spend answers now.
    http.respond(0, 200, reportAnswer(http.request(0)));
    // Processes an answer of which one half is outdated, the wallet, and the other half still
    // valid, the acks.
    settle();
    EXPECT_EQ(fish.displayBalance().value(), 1);
    // The saved copy is checked as well, since an old wallet there would return at the next start.
    EXPECT_EQ(FishLocalSnapshot::load(standard).wallet.spendable, 1);
    EXPECT_TRUE(fish.owns("furn.mac.box"));
    EXPECT_TRUE(fish.outbox().load(kNoon).empty()) << "its acks still settle the facts";
}

// Three spends are answered by the store itself, each for a different reason: item not available,
// network path down, account paused. No spend request may reach the server in any of them.
TEST_F(MacFishStoreTest, LocalSpendAnswersSendNothing) {
    addIdentity();
    auto& fish = make();
    // Starts as unavailable. The same item is switched to available below, so the later answers
    // cannot be due to the item.
    FishCatalogItem item{"furn.mac.box", "furniture", 30, false, std::nullopt, std::nullopt};
    std::vector<FishSpendOutcome::Case> kinds;
    fish.spend(item, [&](FishSpendOutcome o) { kinds.push_back(o.kind); });
    item.available = true;
    fish.start();
    path.setSatisfied(false);
    settle();
    fish.spend(item, [&](FishSpendOutcome o) { kinds.push_back(o.kind); });
    // Nothing was sent, yet the request id is already noted, so a retry would use the same one.
    EXPECT_TRUE(fish.spendRequestTracker().pendingByItem().contains("furn.mac.box")) << "kept for the retry";
    path.setSatisfied(true);
    settle();
    FishLocalSnapshot paused;
    // The pause is put into the saved snapshot, from which the second store takes it at
    // construction.
    paused.wallet.paused = true;
    paused.save(suites, true);
    auto& pausedStore = make();
    pausedStore.spend(item, [&](FishSpendOutcome o) { kinds.push_back(o.kind); });
    settle();
    // The results are compared in the order of the calls, with exactly one answer for each.
    EXPECT_EQ(kinds, (std::vector<FishSpendOutcome::Case>{FishSpendOutcome::Case::unavailable,
                                                          FishSpendOutcome::Case::offline,
                                                          FishSpendOutcome::Case::paused}));
    // A paused spend leaves no id behind, unlike the offline one, because there is no attempt to
    // repeat.
    EXPECT_TRUE(pausedStore.spendRequestTracker().pendingByItem().empty());
    // Counts the time after the path came back too, so the pending purchase was not sent without
    // the user asking again.
    EXPECT_TRUE(sent("POST /v1/fish/spend").empty());
}

// Fills each kind of state first, saved and in memory, with values that differ from the defaults.
// The checks after the reset would otherwise pass without anything having been cleared.
TEST_F(MacFishStoreTest, ResetForAccountDeletionClearsEverything) {
    FishLocalSnapshot snapshot;
    snapshot.wallet = FishWallet{10, 0, 10, 0, false};
    snapshot.today = {"2025-12-06", 3, 12};
    snapshot.catalog = {FishCatalogItem{"furn.mac.q", "furniture", 3, true, std::nullopt, std::nullopt}};
    snapshot.save(suites, true);
    standard.setString(MacFishStore::kDrinkGoalReportedDayKey, "2025-12-06");
    standard.setBool(MacFishStore::kStandaloneIdentityKey, true);
    auto& fish = make();
    // Leaves a fact in the queue and an id in the session set. Nothing is settled before the
    // reset, so both are still there when it runs.
    fish.recordIdleBreak(kNoonSeconds);
    fish.showEarnedHint(2);
    fish.resetForAccountDeletion();
    EXPECT_EQ(fish.displayBalance().value(), 0);
    // The saved cap was 12, so 8 is the default returning.
    EXPECT_EQ(fish.todayCap().value(), 8);
    EXPECT_EQ(fish.catalog().value(), FishCatalogItem::defaultCatalog());
    EXPECT_FALSE(fish.lastEarnedHint().value());
    EXPECT_TRUE(fish.localSessionFactIDs().empty());
    // Both stores are looked at, since a copy left in either could be loaded again by the next
    // start.
    for (const Defaults* defaults : {static_cast<const Defaults*>(&suites.appGroupDefaults()), static_cast<const Defaults*>(&standard)}) {
        EXPECT_FALSE(defaults->contains(FishOutbox::kDefaultsKey));
        EXPECT_FALSE(defaults->contains(FishLocalSnapshot::kDefaultsKey));
    }
    // If the day stayed, a new account could not report the drink goal until tomorrow.
    EXPECT_FALSE(standard.contains(MacFishStore::kDrinkGoalReportedDayKey));
    EXPECT_FALSE(standard.contains(MacFishStore::kStandaloneIdentityKey));
}

}  // namespace
}  // namespace nappaw
