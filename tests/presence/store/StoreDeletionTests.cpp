// Account deletion and the local wipe of the presence store.
#include "StoreFixture.hpp"

#include <nlohmann/json.hpp>

#include "presence/transport/RelayWireModels.hpp"
#include "server/FriendsIdentity.hpp"
#include "server/PelkoAuthSigner.hpp"

namespace nappaw::store_testing {
namespace {

// The slot for the account identity. Wiping alone leaves it in place, so tests check it apart from
// wiped(), which does cover the kPending slot.
const IdentityLocation kAccount = IdentityLocation::account(std::nullopt);
const IdentityLocation kPending{std::string(IdentityLocation::pendingMergeService), std::nullopt, "production"};

// One server answer: a status with a body, or (status 0) a connection that fails.
struct Reply {
    int status = 200;
    std::string body = "{}";
};

class StoreDeletionTest : public StoreFixture {
protected:
    // The store goes first and the run loop is drained after it, while the fixture's members still
    // exist, because a derived destructor body runs before the base class is torn down. Work still
    // queued by the store then runs against live fakes.
    ~StoreDeletionTest() override {
        store.reset();
        runLoop.runPending();
    }
    // Saves a fresh identity and returns it, so a test can later compare key IDs. It uses EXPECT
    // because gtest's ASSERT macros compile only in functions returning void.
    FriendsIdentity storeIdentity(const IdentityLocation& location) {
        auto identity = FriendsIdentity::generate();
        EXPECT_TRUE(identity.has_value());
        EXPECT_TRUE(identity->save(secrets, location).has_value());
        return *identity;
    }
    // The owner string decides which path the deletion takes. A value unlike the held identity's
    // keyID, such as "acct-owner", gives a computer that merely leaves the account, while the
    // matching keyID makes the account go as well.
    void storeDeviceKey(std::string owner) {
        auto signing = Ed25519::PrivateKey::generate();
        ASSERT_TRUE(signing.has_value());
        ASSERT_TRUE(PelkoDeviceKeyStore{}.save(secrets, PelkoDeviceKey{*signing, "dev-qr", std::move(owner)}).has_value());
    }
    static std::string keyID(const FriendsIdentity& identity) { return signingKeyID(identity.signing.publicKey()); }

    // Answers each request by the first route whose method and path prefix match; anything
    // else (the relay's sync traffic) gets a 500.
    void route(std::vector<std::pair<std::string, Reply>> routes) {
        // The routes are captured by value because the responder outlives this call. Order matters
        // only where two routes can match the same request, as the first match wins.
        transport.setResponder([routes](const HttpRequest& r) -> std::optional<FakeHttpTransport::Answer> {
            for (const auto& [key, reply] : routes) {
                const auto space = key.find(' ');
                const std::string method = key.substr(0, space);
                const std::string path = key.substr(space + 1);
                const auto at = r.url.find("://");
                const auto slash = r.url.find('/', at + 3);
                const std::string requestPath = r.url.substr(slash);
                const bool exact = path.back() != '*';
                const std::string stem = exact ? path : path.substr(0, path.size() - 1);
                if (r.method != method) continue;
                if (exact ? requestPath != stem : !requestPath.starts_with(stem)) continue;
                // Status 0 becomes a transport error instead of an HTTP response, so the store
                // sees no status and no body at all.
                if (reply.status == 0) {
                    return FakeHttpTransport::Answer(
                        std::unexpected(HttpFailure{HttpFailure::Kind::connectionFailed, "down"}));
                }
                return FakeHttpTransport::Answer(HttpResponse{reply.status, {}, reply.body});
            }
            return FakeHttpTransport::Answer(HttpResponse{500, {}, R"({"error":"internal"})"});
        });
    }
    // Counts over the whole life of the transport, so tests looping over cases compare against an
    // earlier count. The match is always by prefix and knows no '*': count("DELETE", "/v1/me")
    // includes "/v1/me/devices/x" too, and callers have to allow for that.
    std::size_t count(std::string_view method, std::string_view pathPrefix) const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < transport.requestCount(); ++i) {
            const HttpRequest& r = transport.request(i);
            const auto slash = r.url.find('/', r.url.find("://") + 3);
            if (r.method == method && std::string_view(r.url).substr(slash).starts_with(pathPrefix)) ++n;
        }
        return n;
    }
    // Links the store the way the app does (the relay is wired by the refresh).
    void link() {
        // Call this after make(), and after route() so that the refresh meets the intended
        // answers. Without it the coordinator has no relay, which the "no relay" case relies on.
        store->refreshIdentityLink(true, {});
        settle();
    }
    // Runs the deletion to its end. An empty optional means the callback never ran, an error
    // inside it means the deletion was refused, and the bool is true when only this computer left
    // and the account lives on.
    std::optional<std::expected<bool, ServerCallError>> erase() {
        std::optional<std::expected<bool, ServerCallError>> result;
        int calls = 0;
        store->deleteAccountAndLocalData([&](std::expected<bool, ServerCallError> r) {
            ++calls;
            result = std::move(r);
        });
        // The answer must arrive later through the run loop, even when no server request is
        // needed, so callers never have their callback run before the call returns.
        EXPECT_EQ(calls, 0) << "answered inside the call";
        settle();
        // Zero calls pass here because the callers' own ASSERT on the returned optional catches
        // them. This line guards against a second answer.
        EXPECT_LE(calls, 1);
        return result;
    }
    // Leaves something behind for each stored trace that the wipe has to clear, plus the pet name,
    // which has to survive it. The checks in wiped() on these keys prove something only if this
    // ran beforehand.
    void seedLocalTraces() {
        standard.setBool(MacPresenceStore::kStandaloneIdentityKey, true);
        standard.setBool(MacPresenceStore::kPairedViaCodeKey, true);
        group().set(MacPresenceStore::kStandHoursKey, nlohmann::json{{"day", "2025-12-06"}, {"hours", {9, 10}}});
        group().set(MacPresenceStore::kLocalDrinkMLKey, nlohmann::json{{"day", "2025-12-06"}});
        group().setString(MacPresenceStore::kPetNameKey, "Mochi");
        storeIdentity(kPending);
    }
    bool accountKeyStored() { return FriendsIdentity::load(secrets, kAccount).has_value(); }
    bool pendingStored() { return FriendsIdentity::load(secrets, kPending).has_value(); }
    bool deviceKeyStored() { return PelkoDeviceKeyStore{}.load(secrets).has_value(); }
    // Needs a live store, so call it before store.reset(). It leaves out the account identity and
    // the pet name, whose fate differs from test to test. A new trace cleared by the wipe belongs
    // both here and in seedLocalTraces().
    bool wiped() {
        return !deviceKeyStored() && !pendingStored() && !standard.contains(MacPresenceStore::kStandaloneIdentityKey) &&
               !standard.contains(MacPresenceStore::kPairedViaCodeKey) &&
               !group().contains(MacPresenceStore::kStandHoursKey) &&
               !group().contains(MacPresenceStore::kLocalDrinkMLKey) && !store->isCloudPaired().value() &&
               store->location().value() == MacPetLocation::mac && !store->activeIdentityID() &&
               coordinator().relay == nullptr && !coordinator().lanBroadcaster;
    }
};

// A 2xx answer to the device removal, as the relay sends it.
std::string removedBody() {
    return nlohmann::json(DeviceRemoveResponse{true, PetPresenceCoordinator::initialState()}).dump();
}

// A state for seeding before make(). Its time lies 60'000 before kT0, so it is older than what the
// tests do at kT0 or later.
PetState petAt(PetLocation location, std::optional<std::string> holder) {
    PetState s = PetPresenceCoordinator::initialState();
    s.location = location;
    s.holderDeviceId = std::move(holder);
    s.version = 3;
    s.updatedAt = at(kT0 - 60'000);
    return s;
}

// ---- the account path

TEST_F(StoreDeletionTest, AccountDeletionCountsOnlyTheServersOwnVerdictAsDone) {
    struct Case {
        const char* name;
        Reply reply;
        bool deleted;  // false: the error comes back and nothing local changes
    };
    // Besides success, a 404 and a 401 whose JSON error is "unauthorized" count as deleted, since
    // both mean the account no longer accepts this key. Any other 401 must leave local data alone:
    // wiping on a portal's login page would lose the key to an account that still exists.
    const Case cases[] = {
        {"deleted", {200, "{}"}, true},
        {"no content", {204, ""}, true},
        {"already gone", {404, R"({"error":"not_found"})"}, true},
        {"key no longer accepted", {401, R"({"error":"unauthorized"})"}, true},
        // A clock that is off says nothing about the account.
        {"clock skew", {401, R"({"error":"clock_skew"})"}, false},
        // A 401 from something between us and the server (a portal, a proxy).
        {"401 without the envelope", {401, "<html>login</html>"}, false},
        {"401 with an empty body", {401, ""}, false},
        {"server error", {500, R"({"error":"internal"})"}, false},
        {"forbidden", {403, R"({"error":"forbidden"})"}, false},
        {"network down", {0, ""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one secret store, and a refused deletion leaves its identity behind, so
        // each case starts with a new one.
        FriendsIdentity::remove(secrets, kAccount);
        storeIdentity(kAccount);
        seedLocalTraces();
        make();
        route({{"DELETE /v1/me", c.reply}});
        link();
        // Without an active identity the deletion would succeed with no request at all, and the
        // case would not test the reply.
        ASSERT_TRUE(store->activeIdentityID().has_value());
        const std::size_t before = count("DELETE", "/v1/me");

        auto result = erase();
        ASSERT_TRUE(result.has_value());
        // Exactly one request, also after a failure: the store reports the error and does not
        // retry by itself.
        EXPECT_EQ(count("DELETE", "/v1/me"), before + 1);
        if (c.deleted) {
            ASSERT_TRUE(result->has_value());
            // The first star opens the optional, the second the expected. False says the account
            // itself is gone, not just this computer's place in it.
            EXPECT_FALSE(**result);
            EXPECT_FALSE(accountKeyStored());
            EXPECT_TRUE(wiped());
            // What the user chose for the pet stays.
            EXPECT_EQ(group().string(MacPresenceStore::kPetNameKey).value_or(""), "Mochi");
        } else {
            // A refusal must change nothing, down to the wired relay, so the user can go on or try
            // again.
            ASSERT_FALSE(result->has_value());
            EXPECT_TRUE(accountKeyStored());
            EXPECT_TRUE(pendingStored());
            EXPECT_TRUE(standard.contains(MacPresenceStore::kPairedViaCodeKey));
            EXPECT_TRUE(group().contains(MacPresenceStore::kStandHoursKey));
            EXPECT_TRUE(group().contains(MacPresenceStore::kLocalDrinkMLKey));
            EXPECT_TRUE(store->activeIdentityID().has_value());
            EXPECT_NE(coordinator().relay, nullptr);
        }
        // The store is dropped before the next case seeds its data, so no old instance reacts to
        // the new values.
        store.reset();
        settle();
    }
}

TEST_F(StoreDeletionTest, WithoutAServerRequestTheIdentityGoesAndTheWipeRuns) {
    struct Case {
        const char* name;
        bool identity;
        bool configured;
    };
    const Case cases[] = {
        {"no key at all", false, true},
        {"identity but no server", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.identity) storeIdentity(kAccount);
        seedLocalTraces();
        // The loop never clears customize, so the unconfigured case stands last. A configured case
        // added after it would have to reset the hook first.
        if (!c.configured) customize = [](MacPresenceStore::Services& s) { s.productionConfig = [] { return FriendsConfig{}; }; };
        make();
        route({});
        auto result = erase();
        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(result->has_value());
        EXPECT_FALSE(**result);
        // The total can be compared with zero because link() is not called here, so no refresh
        // traffic is mixed in. The catch-all 500 from route({}) is never reached.
        EXPECT_EQ(transport.requestCount(), 0u);
        EXPECT_FALSE(accountKeyStored());
        EXPECT_TRUE(wiped());
        store.reset();
        settle();
    }
}

// ---- the device-key path

TEST_F(StoreDeletionTest, ADeviceKeyComputerLeavesTheAccountAndSendsThePetAwayOnlyFromHere) {
    struct Case {
        const char* name;
        bool linked;           // the refresh wired the relay
        Reply removal;
        bool petHere;
        std::size_t intents;   // leave intents sent
    };
    // A leave intent is due only when the relay is wired, the removal failed and the pet is here.
    // After a successful removal it is not needed, and with the pet on another computer it would
    // send away a pet this one does not hold.
    const Case cases[] = {
        {"removed", true, {200, removedBody()}, true, 0},
        {"removal fails, pet here", true, {500, R"({"error":"internal"})"}, true, 1},
        {"network down, pet here", true, {0, ""}, true, 1},
        {"removal fails, pet at another computer", true, {500, R"({"error":"internal"})"}, false, 0},
        {"no relay", false, {200, "{}"}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        secrets.remove(PelkoDeviceKeyStore{}.baseQuery());
        FriendsIdentity::remove(secrets, kAccount);
        // An identity of another account stays.
        const FriendsIdentity foreign = storeIdentity(kAccount);
        storeDeviceKey("acct-owner");
        seedLocalTraces();
        if (c.petHere) {
            // Seeded before make(), so the store starts out with this pet state. The check on
            // location() further down confirms that it took hold.
            seed(petAt(PetLocation::mac, kLocalId));
        } else {
            seed(petAt(PetLocation::windows, "pc-9"), {storeDevice("pc-9", PetDeviceKind::windows)});
        }
        make();
        // The intent itself fails as well, which shows that the local wipe does not wait for the
        // pet's departure to succeed.
        route({{"DELETE /v1/me/devices/*", c.removal}, {"POST /v1/me/pet/intents", {0, ""}}});
        if (c.linked) link();
        ASSERT_EQ(coordinator().relay != nullptr, c.linked);
        ASSERT_EQ(store->location().value() == MacPetLocation::mac, c.petHere);
        const std::size_t intentsBefore = count("POST", "/v1/me/pet/intents");
        const std::size_t removalsBefore = count("DELETE", "/v1/me/devices/" + std::string(kLocalId));
        const std::size_t deletesBefore = count("DELETE", "/v1/me");

        auto result = erase();
        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(result->has_value());
        // True even when the removal failed: leaving as a device always completes locally, unlike
        // the account deletion, which stops on an error.
        EXPECT_TRUE(**result);
        const std::size_t removals = count("DELETE", "/v1/me/devices/" + std::string(kLocalId)) - removalsBefore;
        EXPECT_EQ(removals, c.linked ? 1u : 0u);
        EXPECT_EQ(count("POST", "/v1/me/pet/intents") - intentsBefore, c.intents);
        if (c.intents) {
            // Reads the last request, so the intent must be the final thing sent, after the failed
            // removal.
            const auto body = nlohmann::json::parse(transport.lastRequest().body.value_or("{}"));
            EXPECT_EQ(body, (nlohmann::json{{"intent", "leave"}, {"deviceId", kLocalId}, {"reason", "deviceAway"}}));
        }
        // The "/v1/me" prefix also counts device removals. With a relay both sides are 1; a stray
        // account deletion would make the left side 2.
        EXPECT_EQ(count("DELETE", "/v1/me") - deletesBefore, removals) << "no account deletion";
        EXPECT_TRUE(wiped());
        auto kept = FriendsIdentity::load(secrets, kAccount);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(keyID(*kept), keyID(foreign));
        store.reset();
        settle();
        // The cached pet state would otherwise carry over into the next case, which may place the
        // pet elsewhere. It is deleted once the store is gone.
        std::filesystem::remove(folder.path() / PetPresenceCoordinator::cacheFileName(kLocalId));
    }
}

TEST_F(StoreDeletionTest, ADeviceKeyIssuedByTheHeldIdentityDeletesTheAccountToo) {
    struct Case {
        const char* name;
        Reply reply;
        bool deleted;
    };
    const Case cases[] = {
        {"deleted", {200, "{}"}, true},
        {"clock skew", {401, R"({"error":"clock_skew"})"}, false},
        {"server error", {503, ""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        secrets.remove(PelkoDeviceKeyStore{}.baseQuery());
        FriendsIdentity::remove(secrets, kAccount);
        const FriendsIdentity owner = storeIdentity(kAccount);
        // The owner equals the held identity's key ID, which is what turns leaving into deleting
        // the account.
        storeDeviceKey(keyID(owner));
        make();
        route({{"DELETE /v1/me/devices/*", {200, removedBody()}}, {"DELETE /v1/me", c.reply}});
        link();
        const std::size_t removalsBefore = count("DELETE", "/v1/me/devices/");
        // Takes the device removals out of the prefix count, leaving only account deletions. In
        // the first case the later counts are 2 and 1, so 2 - 1 - 0 gives the one deletion
        // expected.
        const std::size_t deletesBefore = count("DELETE", "/v1/me") - removalsBefore;

        auto result = erase();
        ASSERT_TRUE(result.has_value());
        // The device removal is sent in the failing cases too, so it does not depend on how the
        // account deletion turns out.
        EXPECT_EQ(count("DELETE", "/v1/me/devices/") - removalsBefore, 1u);
        EXPECT_EQ(count("DELETE", "/v1/me") - count("DELETE", "/v1/me/devices/") - deletesBefore, 1u);
        if (c.deleted) {
            ASSERT_TRUE(result->has_value());
            EXPECT_FALSE(**result);
            EXPECT_FALSE(accountKeyStored());
            EXPECT_TRUE(wiped());
        } else {
            ASSERT_FALSE(result->has_value());
            EXPECT_TRUE(accountKeyStored());
            // The device key stays although its removal was answered with 200. Local data follows
            // the account's answer alone.
            EXPECT_TRUE(deviceKeyStored());
        }
        store.reset();
        settle();
    }
}

// ---- the wipe

TEST_F(StoreDeletionTest, TheWipeLeavesTheStoreUnlinkedWithThePetHome) {
    storeIdentity(kAccount);
    seedLocalTraces();
    standard.setBool(MacPresenceStore::kCloudSyncPausedKey, true);
    seed(petAt(PetLocation::windows, "pc-9"), {storeDevice("pc-9", PetDeviceKind::windows)});
    int fishResets = 0;
    // The hook has to be set before make(), where the services are put together.
    customize = [&](MacPresenceStore::Services& s) { s.fishResetForAccountDeletion = [&] { ++fishResets; }; };
    make();
    route({});
    standard.remove(MacPresenceStore::kCloudSyncPausedKey);
    link();
    ASSERT_NE(store->lanPeer(), nullptr);
    // The pet has to start elsewhere, or the check in wiped() that it is home would hold without
    // the wipe doing anything.
    ASSERT_EQ(store->location().value(), MacPetLocation::otherMac);
    const auto recordsBefore = store->recordsChanged().value();
    const auto pairingBefore = store->pairingChanged().value();

    // Called directly and checked without settle(), so the effects have to be in place when the
    // call returns.
    store->wipeLocalAccountData();
    EXPECT_TRUE(wiped());
    EXPECT_EQ(store->lanPeer(), nullptr);
    EXPECT_FALSE(standard.contains(MacPresenceStore::kCloudSyncPausedKey));
    EXPECT_EQ(fishResets, 1);
    // Records may signal more than once during the wipe, but pairing must signal exactly once.
    EXPECT_GT(store->recordsChanged().value(), recordsBefore);
    EXPECT_EQ(store->pairingChanged().value(), pairingBefore + 1);
    // The wipe keeps the account identity itself; the deletion decides about it.
    EXPECT_TRUE(accountKeyStored());
    // The location alone is not enough: the holder must change from "pc-9" to this computer as
    // well.
    EXPECT_EQ(coordinator().presence()->state.holderDeviceId, std::optional<std::string>(kLocalId));
    EXPECT_EQ(group().string(MacPresenceStore::kPetNameKey).value_or(""), "Mochi");
}

// "重置本机记录" with no identity: today's stands, stretches and water are gone, also from
// the day record the tally reads beside the event log, and the next drink counts from zero.
TEST_F(StoreDeletionTest, TheLocalResetStartsTodaysCountsFromZero) {
    make();
    // A fixed calendar keeps the day boundary independent of the machine's time zone, so the later
    // tallies ask about the same day as the records.
    const Calendar utc = Calendar::fixed("UTC");
    store->recordDrink(DrinkSource::water, 570, at(kT0), utc);
    store->recordStandUp(at(kT0), utc);
    store->recordStretch(2, at(kT0));
    const MacTodayTally before = store->todayTally(at(kT0), utc);
    // These guard the zeros below, which would mean nothing if the records had never been counted.
    ASSERT_EQ(before.waterML, 570);
    ASSERT_EQ(before.stand, 1);
    ASSERT_GT(before.stretch, 0);

    const auto result = erase();
    ASSERT_TRUE(result.has_value() && result->has_value());
    EXPECT_FALSE(**result);
    const MacTodayTally after = store->todayTally(at(kT0 + 60'000), utc);
    EXPECT_EQ(after.waterML, 0);
    EXPECT_EQ(after.drink, 0);
    EXPECT_EQ(after.stand, 0);
    EXPECT_EQ(after.stretch, 0);
    // A leftover in either place would show here: 570 + 250 would give 820 instead of 250.
    EXPECT_EQ(store->recordDrink(DrinkSource::water, 250, at(kT0 + 120'000), utc).waterML, 250);
}

}  // namespace
}  // namespace nappaw::store_testing
